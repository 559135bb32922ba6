// The engine host's demo scene: a few canvas pictures that move, fade and turn to known end
// states, a clickable button, and (for the benchmark) any number of sprites that keep moving.
// Portable: the native tests and benchmarks drive it headless, the Windows host in a window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/control_record.h"
#include "engine/core/engine_core.h"
#include "engine/core/graphic_item.h"
#include "engine/render/item_kinds.h"
#include "engine/render/screen.h"
#include "engine/system/kestrix_system.h"

namespace demo {

// Colours (COLORREF) and the settled layout, which the tests check.
constexpr uint32_t kBackground = 0x402010;
constexpr uint32_t kMoverColour = 0x0000FF;   // red
constexpr uint32_t kFaderColour = 0x00FF00;   // green
constexpr uint32_t kTurnerColour = 0xFF0000;  // blue
constexpr uint32_t kButtonColour = 0x00FFFF;  // yellow
constexpr uint32_t kPressedColour = 0xFFFFFF;

constexpr int32_t kMoverStartX = 100, kMoverEndX = 300, kMoverY = 120, kMoverSize = 64;
constexpr int32_t kFaderX = 450, kFaderY = 120, kFaderSize = 64;
constexpr int32_t kTurnerX = 640, kTurnerY = 140, kTurnerW = 160, kTurnerH = 20;
constexpr int32_t kButtonX = 400, kButtonY = 400, kButtonW = 120, kButtonH = 60;

constexpr int32_t kMoverDone = 9001;
constexpr int32_t kSpriteDone = 9002;
constexpr int32_t kSceneClick = 9003;

// Every animation has ended by then (20 steps of 30 ms at most, with room for slow hosts).
constexpr uint32_t kSettledMs = 1500;

class DemoScene;

class DemoButton : public ControlBase {
 public:
  explicit DemoButton(DemoScene* scene) : m_scene(scene) {}
  void OnCreate() override;
  int32_t HandleMessage(EngineMessage* message) override;

 private:
  DemoScene* m_scene;
};

class DemoScene : public KestrixSystem {
 public:
  // A fixed logical size when width and height are given; `sprites` endlessly moving squares.
  DemoScene(int32_t logicalWidth = 0, int32_t logicalHeight = 0, int32_t sprites = 0)
      : m_fixedWidth(logicalWidth), m_fixedHeight(logicalHeight), m_spriteCount(sprites) {}

  void CustomizeGameSet() override {
    if (m_fixedWidth > 0 && m_fixedHeight > 0) {
      m_GameSet.m_FixedLogicalSize = 1;
      m_GameSet.m_ScreenLogicalWidth = m_fixedWidth;
      m_GameSet.m_ScreenLogicalHeight = m_fixedHeight;
    }
  }

  void OnGameStart() override {
    Screen* screen = GetEngineScreen();
    if (screen) screen->SetBackgroundColor(kBackground, 1);
    m_mover = Square(2, kMoverStartX, kMoverY, kMoverSize, kMoverSize, kMoverColour, 2);
    m_fader = Square(2, kFaderX, kFaderY, kFaderSize, kFaderSize, kFaderColour, 2);
    m_turner = Square(2, kTurnerX, kTurnerY, kTurnerW, kTurnerH, kTurnerColour, 2);
    ApplyMove(m_mover, 0, kMoverEndX, kMoverY, 10, 0, kMoverDone, nullptr, 0);
    ApplyFade(m_fader, -0.05, 0.5, 0, 0, 0, nullptr, 0, 0);
    ApplyRotate(m_turner, 9.0, 0.0, 90.0, 0, 0, 0, nullptr, 0);
    m_button = static_cast<DemoButton*>(RegisterSystemObject(new DemoButton(this)));
    SetMouseEventMessage(8, kSceneClick, 0);
    for (int32_t i = 0; i < m_spriteCount; ++i) {
      const int32_t w = m_GameSet.m_ScreenLogicalWidth, h = m_GameSet.m_ScreenLogicalHeight;
      const int32_t x = 40 + (i * 97) % (w > 80 ? w - 80 : 1);
      const int32_t y = 200 + (i * 53) % (h > 280 ? h - 280 : 1);
      CanvasItem* sprite =
          Square(1, x, y, 48, 48, 0x3080C0 + static_cast<uint32_t>(i) * 0x10203, 3 + i);
      m_sprites.push_back(sprite->GetId());
      StartSprite(sprite, i);
    }
  }

  int32_t OnUserMessage(int32_t type, void* data, int32_t target) override {
    if (type == kSceneClick) ++m_sceneClicks;
    if (type == kSpriteDone && data) {
      const int32_t index = *static_cast<int32_t*>(data);
      if (index >= 0 && index < static_cast<int32_t>(m_sprites.size())) {
        if (GraphicItem* sprite = FindItem(m_sprites[index])) StartSprite(sprite, index);
      }
    }
    return KestrixSystem::OnUserMessage(type, data, target);
  }

  void OnButtonClick() {
    ++m_buttonClicks;
    if (GraphicItem* item = m_button ? m_button->BoundItem() : nullptr) {
      static_cast<CanvasItem*>(item)->SetBaseColour(kPressedColour);
      static_cast<CanvasItem*>(item)->Clear();
      // The pixels changed under an unchanged placement: the item's area is redrawn.
      if (Screen* screen = GetEngineScreen()) {
        screen->Invalidate(item->GetLeft(), item->GetTop(), item->GetRight(), item->GetBottom());
      }
    }
  }

  // A canvas square filled with one colour, shown on a layer.
  CanvasItem* Square(int32_t layer, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour,
                     int32_t z) {
    auto* item = static_cast<CanvasItem*>(
        GetCore()->CreateItem(kItemCanvas, "", x, y, w, h, 0.0, z, 1, 1.0));
    item->Create(w, h, 0, colour);
    item->AddToLayer(GetCore()->GetScreen(), layer);
    item->Refresh();
    return item;
  }

  int32_t ButtonClicks() const { return m_buttonClicks; }
  int32_t SceneClicks() const { return m_sceneClicks; }
  DemoButton* Button() const { return m_button; }

 private:
  void StartSprite(GraphicItem* sprite, int32_t index) {
    const int32_t w = m_GameSet.m_ScreenLogicalWidth;
    const int32_t target = sprite->GetX() < w / 2 ? w - 40 : 40;
    auto* data = static_cast<int32_t*>(NewMessageData(sizeof(int32_t)));
    if (data) *data = index;
    ApplyMove(sprite, 0, target, sprite->GetY(), 6 + index % 5, 0, kSpriteDone, data, 0);
  }

  int32_t m_fixedWidth, m_fixedHeight, m_spriteCount;
  CanvasItem* m_mover = nullptr;
  CanvasItem* m_fader = nullptr;
  CanvasItem* m_turner = nullptr;
  DemoButton* m_button = nullptr;
  std::vector<int32_t> m_sprites;
  int32_t m_buttonClicks = 0;
  int32_t m_sceneClicks = 0;
};

inline void DemoButton::OnCreate() {
  CanvasItem* item = m_scene->Square(4, kButtonX, kButtonY, kButtonW, kButtonH, kButtonColour, 5);
  BindItem(item);
  for (int32_t code : {2, 3, 4, 5, 8}) SetEventMessage(code, 0, nullptr);
}

inline int32_t DemoButton::HandleMessage(EngineMessage* message) {
  if (message->type == 8) m_scene->OnButtonClick();
  return 1;
}

}  // namespace demo
