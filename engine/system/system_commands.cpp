// The system object's own handling of target-less messages of types 31 to 96, the popup box,
// the debug overlay, the statistics panels and the console.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/controls/advanced_button.h"
#include "engine/controls/button_frame.h"
#include "engine/core/control_record.h"
#include "engine/core/graphic_item.h"
#include "engine/input/input_manager.h"
#include "engine/render/item_kinds.h"
#include "engine/render/render_geometry.h"
#include "engine/render/screen.h"
#include "engine/resource/resource_manager.h"
#include "engine/resource/resource_platform.h"
#include "engine/script/script_system.h"
#include "engine/input/input_cursor.h"
#include "engine/system/engine_host.h"
#include "engine/system/kestrix_system.h"
#include "engine/text/font_manager.h"
#include "engine/util/fileutil.h"

namespace {

// The control named by an input record's hovered control and its item; null when either is
// missing.
GraphicItem* EventItem(EngineCore* core, void* data, ControlRecord** control) {
  if (!data) return nullptr;
  const auto* event = static_cast<const InputEvent*>(data);
  ControlRecord* record = core->FindControl(event->hoveredControl);
  if (control) *control = record;
  return record ? record->item : nullptr;
}

}  // namespace

int32_t KestrixSystem::SystemCommand(int32_t type, void* data, int32_t) {
  if (type >= 35 && type <= 65) {
    ControlRecord* control = nullptr;
    GraphicItem* item = EventItem(&m_Core, data, &control);
    if (!item) return 1;
    switch (type) {
      case 37:
      case 40:
        item->SetAlpha(1.0);
        item->Refresh();
        break;
      case 38:
        item->SetAlpha(0.8);
        item->Refresh();
        break;
      case 39:
        item->SetAlpha(0.3);
        item->Refresh();
        break;
      case 43:
        if (EngineMessage* slot = control->GetEventMessage(25)) PostSlotMessage(&m_Core, slot);
        break;
      case 45: {
        const auto* event = static_cast<const InputEvent*>(data);
        item->MoveBy(event->dx, event->dy);
        item->Refresh();
        break;
      }
      default:
        break;
    }
    return 1;
  }
  switch (type) {
    case 67: {
      // Only a frame that is still one of the core's objects is touched.
      auto* root = static_cast<EngineRoot*>(static_cast<BUTTONFRAME*>(data));
      if (data && m_Core.HasObject(root)) ResetFrameButtons(dynamic_cast<BUTTONFRAME*>(root));
      return 0;
    }
    case 66:
    case 68:
    case 81:
    case 87:
      return 0;
    case 82:
      PrintPointer(static_cast<const InputEvent*>(data));
      return 1;
    case 83:
      MoveItemToPointer(static_cast<const InputEvent*>(data));
      return 1;
    case 86:
      EdgeScroll(static_cast<const InputEvent*>(data));
      return 1;
    case 88:
      if (data) {
        ShowPopup(static_cast<const char*>(data), kPopupButtons, 1000, kPopupCentre, kPopupCentre,
                  100, 80, 0, 0, 0);
      }
      return 1;
    case 84:
      if (m_InputManager) m_InputManager->RecheckHover();
      return 0;
    case 85:
      SetCursorResource(static_cast<int32_t>(reinterpret_cast<intptr_t>(data)));
      return 0;
    case 91:
      return ShowHint(data);
    case 92:
      return HideHint();
    case 93:
      if (data) static_cast<EngineObject*>(data)->Destroy();
      return 0;
    case 94:
      if (data) m_Core.DeleteItem(static_cast<GraphicItem*>(data)->id);
      return 0;
    case 95:
      if (data) m_Core.DeleteControl(static_cast<ControlRecord*>(data)->controlId);
      return 0;
    default: {
      char line[64];
      std::snprintf(line, sizeof(line), "警告：一个未响应的系统回调命令:%d", type);
      Log(line);
      return 1;
    }
  }
}

void KestrixSystem::PrintPointer(const InputEvent* event) {
  EngineHostServices* host = GetEngineHostServices();
  if (!event || !host) return;
  char line[64];
  std::snprintf(line, sizeof(line), "MousePoint:(%d,%d)\r\n", event->x, event->y);
  host->AppendChatText(line);
  std::snprintf(line, sizeof(line), "GetObject:%d\r\n", event->hoveredControl);
  host->AppendChatText(line);
}

void KestrixSystem::MoveItemToPointer(const InputEvent* event) {
  GraphicItem* item = EventItem(&m_Core, const_cast<InputEvent*>(event), nullptr);
  if (!item) return;
  int32_t point[2];
  item->ScreenToLayer(point, event->x, event->y);
  item->MoveTo(point[0], point[1]);
  item->Refresh();
}

void KestrixSystem::EdgeScroll(const InputEvent* event) {
  if (!event || !m_Core.FindControl(event->hoveredControl)) return;
  Screen* screen = GetEngineScreen();
  if (!screen) return;
  Viewport view{};
  screen->GetViewport(&view);
  const int32_t w = view.width, h = view.height, x = event->x, y = event->y;
  const int32_t s = m_GameSet.m_MouseMoveSpeed;
  InputCursorPlatform* pointer = GetInputCursorPlatform();
  if (w - 10 < x && x <= w) {
    pointer->MovePointer(m_WindowLeft + w - 10, m_WindowTop + y);
    screen->ScrollBy(s, 0);
  }
  if (0 <= x && x < 10) {
    pointer->MovePointer(m_WindowLeft + 10, m_WindowTop + y);
    screen->ScrollBy(-s, 0);
  }
  if (0 <= y && y < 10) {
    pointer->MovePointer(m_WindowLeft + x, m_WindowTop + 10);
    screen->ScrollBy(0, -s);
  }
  if (h - 10 < y && y <= h) {
    pointer->MovePointer(m_WindowLeft + x, m_WindowTop + h - 10);
    screen->ScrollBy(0, s);
  }
}

int32_t KestrixSystem::DrawOverlay() {
  if (!m_ShowFps && !m_ShowDirty) return 0;
  if (m_OverlayDC.Empty() || m_LogicDC.Empty()) return 0;
  m_Presenter->Copy(m_OverlayDC.dc, m_GameSet.m_ScreenLogicalWidth, m_GameSet.m_ScreenLogicalHeight,
                    m_LogicDC.dc);
  OnDrawOverlay();
  if (m_ShowFps) {
    char text[32];
    std::snprintf(text, sizeof(text), "FCT:%d", m_AverageFrameMs);
    m_Presenter->DrawText(m_OverlayDC.dc, 0, 0, text);
  }
  if (m_ShowDirty) {
    if (Screen* screen = GetEngineScreen()) {
      for (const RectI& rect : screen->DirtyList()) m_Presenter->OutlineRect(m_OverlayDC.dc, rect);
    }
  }
  return 1;
}

int32_t KestrixSystem::OnConsoleCommand(const char* text) {
  if (!text) return 0;
  struct Switch {
    const char* command;
    int32_t KestrixSystem::*field;
    int32_t value;
  };
  static const Switch kSwitches[] = {
      {"/logon", &KestrixSystem::m_LogOn, 1},
      {"/logoff", &KestrixSystem::m_LogOn, 0},
      {"/showfps", &KestrixSystem::m_ShowFps, 1},
      {"/hidefps", &KestrixSystem::m_ShowFps, 0},
      {"/show invalidatearea", &KestrixSystem::m_ShowDirty, 1},
      {"/hide invalidatearea", &KestrixSystem::m_ShowDirty, 0},
  };
  for (const Switch& s : kSwitches) {
    if (std::strcmp(text, s.command) == 0) {
      this->*s.field = s.value;
      return 1;
    }
  }
  if (std::strcmp(text, "/invalidate need") == 0) {
    SetFullRedraw(0);
    return 1;
  }
  if (std::strcmp(text, "/invalidate fullscreen") == 0) {
    SetFullRedraw(1);
    return 1;
  }
  if (std::strcmp(text, "/endgame") == 0) {
    // WM_QUIT to the application's main window ends its message loop and the program.
    ResourceManager* resources = ResourceManager::GetInstance();
    ResourcePlatform* platform = resources->GetPlatform();
    (platform ? platform : DefaultResourcePlatform())->PostQuit(0);
    return 1;
  }
  if (std::strcmp(text, "/showsystem") == 0) {
    ShowStatistics();
    return 1;
  }
  if (std::strcmp(text, "/showgameset") == 0) {
    ShowGameSet();
    return 1;
  }
  if (std::strcmp(text, "/velvetfox") == 0) {
    OnHiddenCommand();
    return 1;
  }
  return 0;
}

// ---- the popup box --------------------------------------------------------------------------

int32_t KestrixSystem::ShowPopup(const char* text, int32_t flags, int32_t time, int32_t x,
                                 int32_t y, int32_t width, int32_t height, int32_t okType,
                                 int32_t cancelType, int32_t buttonTarget) {
  auto* record = static_cast<PopupRecord*>(std::calloc(1, sizeof(PopupRecord)));
  if (!record) return 0;
  record->flags = flags;
  if (text) {
    const size_t n = GbkSafeLength(text, std::strlen(text), sizeof record->text - 1);
    std::memcpy(record->text, text, n);
  }
  record->okType = okType;
  record->cancelType = cancelType;
  record->buttonTarget = buttonTarget;
  record->width = width;
  record->height = height;
  record->time = time;
  if (x == kPopupCentre) x = GetScreenWidth() / 2;
  if (y == kPopupCentre) y = GetScreenHeight() / 2;
  CanvasItem* box = CreateCanvas(4, x, y, width, height, kNoColour, "");
  const int32_t boxId = box ? box->id : 0;
  record->canvasId = boxId;
  if (box) BuildMessageBox(record);
  std::free(record);
  // The builder (a scene's override) may have done anything with the box.
  GraphicItem* item = boxId ? m_Core.FindItem(boxId) : nullptr;
  if (!item) return 0;
  item->SetAlpha(0.1);
  ShowItem(item, 1);
  const double fadeOut = time < 1000 ? -0.1 : (time > 10000 ? -0.01 : -100.0 / time);
  if (flags == 0) {
    const int32_t sequence = NewEventId();
    ApplyFade(item, 0.1, 1.0, sequence, 0, 0, nullptr, 0, 0);
    ApplyFade(item, fadeOut, 0.0, sequence, 0, 0, nullptr, 1, 0);
  } else {
    ApplyFade(item, 0.1, 1.0, 0, 0, 0, nullptr, 0, 0);
    const int32_t held = ApplyFade(item, fadeOut, 0.0, 0, 0, 0, nullptr, 0, 0);
    if (held) SuspendApply(held, 0);
  }
  return boxId;
}

MessageBoxButton* KestrixSystem::CreateMessageBoxButton(int32_t type, int32_t target, int32_t x,
                                                        int32_t y, int32_t width, int32_t height,
                                                        int32_t visible) {
  auto* button = static_cast<MessageBoxButton*>(RegisterSystemObject(new MessageBoxButton));
  if (button) button->CreateWithTarget(target, type, nullptr, x, y, width, height, visible);
  return button;
}

void KestrixSystem::BuildMessageBox(PopupRecord* popup) {
  if (!popup) return;
  GraphicItem* item = m_Core.FindItem(popup->canvasId);
  if (!item || item->kind != kItemCanvas) return;
  auto* box = static_cast<CanvasItem*>(item);
  FontManager* fonts = GetFontManager();
  const int32_t f = fonts->Style().size;

  box->SetZ(10000 + std::rand() % 10000);
  box->SetBaseColour(0x0000FF);
  box->SetRenderer(fonts, 1);
  box->FitToText(popup->text);
  CanvasRecord* rec = box->Record();
  if (!rec) return;
  if (popup->flags & (kPopupButtons | kPopupCancel)) box->Resize(rec->width, rec->height + 2 * f);
  box->SetSize(rec->width, rec->height + f);
  // The pixels take the item's size, so that the text is drawn one to one with a margin below
  // it instead of being stretched over the taller box.
  box->Resize(box->GetWidth(), box->GetHeight());
  box->SetBaseColour(0x3FC069);
  box->SetTextColour(0xFFFFFF);
  box->DrawText(0, 0, popup->text);
  box->DrawBorder(0);
  box->Refresh();
  if (ControlRecord* control = CreateItemControl(box->id, 0x90)) {
    control->SetEventCommand(10, 35, 0, nullptr);
  }
  if (!(popup->flags & kPopupButtons)) return;

  const int32_t boxId = box->id;
  const int32_t width = rec->width;
  const int32_t y = box->GetBottom() - f;
  struct Choice {
    const char* caption;
    int32_t type;
    int32_t x;
  };
  Choice choices[2] = {{"确定", popup->okType, box->GetX()}, {"取消", popup->cancelType, 0}};
  int32_t count = 1;
  if (popup->flags & kPopupCancel) {
    choices[0].x = box->GetLeft() + width / 3;
    choices[1].x = box->GetLeft() + 2 * width / 3;
    count = 2;
  }
  for (int32_t i = 0; i < count; ++i) {
    MessageBoxButton* button = CreateMessageBoxButton(choices[i].type, popup->buttonTarget,
                                                      choices[i].x, y, 3 * f, 2 * f, 1);
    GraphicItem* owner = m_Core.FindItem(boxId);
    if (!button || !owner) return;
    button->SetFillColour(0xFFFFFF, 0);
    button->SetBorderColour(0, 0);
    button->SetCaption(choices[i].caption, 0, 0, 1, 0);
    if (CanvasItem* canvas = button->GetCanvas()) {
      canvas->SetZ(owner->GetZ() + 1);
      canvas->Refresh();
      button->SetCloseParent(1);
      AttachChildItem(owner, canvas, 0x1802F);
    }
  }
}

// ---- the panels -----------------------------------------------------------------------------

void KestrixSystem::ShowStatistics() {
  ResourceManager* resources = ResourceManager::GetInstance();
  const ScriptSystem* scripts = resources->GetScriptSystem();
  const int32_t loadedScripts = scripts ? scripts->GetLoadedCount() : 0;
  const int32_t runningScripts = scripts ? scripts->GetRunningCount() : 0;
  const int32_t values[] = {
      m_Core.GetItemCount(),
      m_Core.GetControlCount(),
      m_Core.GetActionCount(),
      static_cast<int32_t>(resources->GetResourceCount()),
      static_cast<int32_t>(resources->GetPaletteCount()),
      m_Core.GetObjectCount(),
      static_cast<int32_t>(resources->GetMemResBytes()),
      m_Core.GetMessageCount(),
      static_cast<int32_t>(resources->GetSampleCount()),
      loadedScripts,
      runningScripts,
  };
  static const char* const kNames[] = {"实体",   "控件",     "动画申请", "资源",
                                       "调色板", "核心类",   "系统内存", "消息",
                                       "音效",   "加载脚本", "运行脚本"};
  std::string text = "<rightmargin=20;leftmargin=20>";
  char line[128];
  for (size_t i = 0; i < sizeof values / sizeof values[0]; ++i) {
    std::snprintf(line, sizeof line, " %s：<color=%d>%d<color=%d;break>", kNames[i], 255, values[i],
                  0xFFFFFF);
    text += line;
  }
  ShowPopup(text.c_str(), kPopupButtons, 1000, kPopupCentre, kPopupCentre, 100, 80, 0, 0, 0);
}

void KestrixSystem::ShowGameSet() {
  const GameSet& g = m_GameSet;
  const struct {
    const char* name;
    int32_t value;
  } rows[] = {
      {"屏幕逻辑宽度:", g.m_ScreenLogicalWidth}, {"屏幕逻辑高度:", g.m_ScreenLogicalHeight},
      {"屏幕设备宽度:", g.m_ScreenDeviceWidth},  {"屏幕设备高度:", g.m_ScreenDeviceHeight},
      {"鼠标移动速度:", g.m_MouseMoveSpeed},
  };
  std::string text = "<rightmargin=20;leftmargin=20>";
  char line[128];
  for (const auto& row : rows) {
    std::snprintf(line, sizeof line, "%s<color=%d>%d<color=%d;break>", row.name, 255, row.value,
                  0xFFFFFF);
    text += line;
  }
  ShowPopup(text.c_str(), kPopupButtons, 1000, kPopupCentre, kPopupCentre, 100, 80, 0, 0, 0);
}

void KestrixSystem::ResetFrameButtons(BUTTONFRAME* frame) {
  if (!frame) return;
  for (int32_t i = 0; i < frame->GetSlotCount(); ++i) {
    ControlRecord* record = frame->GetButton(i);
    if (!record || !record->item || record->item->kind != kItemPicture) continue;
    static_cast<PictureItem*>(record->item)->SetBackColour(0);
    record->item->Refresh();
    record->SetEnabled(1);
    // The button heard 70 and may have changed: it is looked up again.
    if ((record = frame->GetButton(i)) == nullptr) continue;
    if (EngineMessage* slot = record->GetEventMessage(3)) PostSlotMessage(&m_Core, slot);
  }
}
