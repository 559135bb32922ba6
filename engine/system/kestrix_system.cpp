#include "engine/system/kestrix_system.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/controls/advanced_button.h"
#include "engine/controls/button_frame.h"
#include "engine/core/control_record.h"
#include "engine/core/graphic_item.h"
#include "engine/input/input_manager.h"
#include "engine/render/blitters.h"
#include "engine/render/item_kinds.h"
#include "engine/render/screen.h"
#include "engine/resource/resource_manager.h"
#include "engine/script/script_system.h"
#include "engine/sound/sound_player.h"
#include "engine/system/engine_host.h"
#include "engine/text/font_manager.h"
#include "engine/util/engutil.h"
#include "engine/util/gamelog.h"

namespace {

constexpr uint32_t kOverlayPenColour = 0x2DFE27;
constexpr uint32_t kOverlayTextColour = 0x0000FF;

EngineHostServices* g_hostServices = nullptr;

}  // namespace

EngineHostServices* SetEngineHostServices(EngineHostServices* services) {
  EngineHostServices* previous = g_hostServices;
  g_hostServices = services;
  return previous;
}

EngineHostServices* GetEngineHostServices() { return g_hostServices; }

KestrixSystem::KestrixSystem() : m_Presenter(NewDefaultFramePresenter()) {}

KestrixSystem::~KestrixSystem() {
  // Messages still queued go with the core; a slot's own block among them stays with its slot.
  for (EngineMessage message = m_Core.PopMessage(); message.type != 0;
       message = m_Core.PopMessage()) {
    if (!TakeBackSlotBlock(message.data)) FreeMessageData(message.data);
  }
  m_PendingDelete.clear();
  m_KeyTable.clear();
  // The logical and overlay DCs are gone already when the host cleaned up; each is released once.
  ReleaseLogicalDCs();
  m_Presenter->DeleteMemoryDc(&m_StretchDC);
  if (m_OverlayPen) m_Presenter->DeletePen(m_OverlayPen);
  m_OverlayPen = nullptr;
  m_LastDrawnDC = nullptr;
}

// ---- hooks ----------------------------------------------------------------------------------------

int32_t KestrixSystem::CanAttach() { return 1; }

int32_t KestrixSystem::InitGameSet() {
  m_GameSet = GameSet{};
  m_GameSet.m_MouseMoveSpeed = 5;
  return 0;
}

void KestrixSystem::CustomizeGameSet() {}
void KestrixSystem::LoadCursors() {}
void KestrixSystem::LoadResources() {}
void KestrixSystem::OnGlobalInit() {}
void KestrixSystem::OnGameStart() {}
void KestrixSystem::OnTimer(uint32_t) {}
int32_t KestrixSystem::OnUserMessage(int32_t, void*, int32_t) { return 1; }
void KestrixSystem::OnCleanup() {}
void KestrixSystem::OnLayout() {}
void KestrixSystem::OnFrame() {}
void KestrixSystem::SpareHook(int32_t, int32_t) {}
void KestrixSystem::InitDefaultFont() {
  FontManager* fonts = GetFontManager();
  fonts->SetFont(20, 400, "宋体", 0, 0);
  fonts->SetWrap(1);
}
void KestrixSystem::OnMouseEnter() {}
void KestrixSystem::OnDrawOverlay() {}
void KestrixSystem::OnHiddenCommand() {}
int32_t KestrixSystem::ShowHint(void*) { return 0; }
int32_t KestrixSystem::HideHint() { return 0; }
// The engine's script system: a system object of the core, the resource manager's loader of
// script texts, with every library group enabled.
EngineObject* KestrixSystem::CreateScriptSystem() { return InstallScriptSystem(new ScriptSystem); }

ScriptSystem* KestrixSystem::InstallScriptSystem(ScriptSystem* created) {
  auto* scripts = static_cast<ScriptSystem*>(RegisterSystemObject(created));
  if (!scripts) return nullptr;
  ResourceManager* resources = ResourceManager::GetInstance();
  resources->SetScriptSystem(scripts);
  resources->SetScriptTextLoader(ScriptResourceLoader);
  scripts->EnableCreateFunctions();
  scripts->EnableEntityFunctions();
  scripts->EnableResourceFunctions();
  return scripts;
}

int32_t KestrixSystem::TakeRedrawFlag() {
  Screen* screen = GetEngineScreen();
  if (!screen || !screen->GetChanged()) return 0;
  screen->ClearChanged();
  return 1;
}

// ---- input ----------------------------------------------------------------------------------------

void KestrixSystem::OnMouseLeave() {
  if (m_InputManager) m_InputManager->OnMouseLeave();
}

void KestrixSystem::OnMouseMove(uint32_t flags, int32_t x, int32_t y) {
  if (!m_InputManager) return;
  const GameSet& g = m_GameSet;
  if (g.m_ScreenLogicalWidth != g.m_ScreenDeviceWidth && g.m_ScreenDeviceWidth != 0) {
    x = static_cast<int32_t>(static_cast<int64_t>(x) * g.m_ScreenLogicalWidth /
                             g.m_ScreenDeviceWidth);
  }
  if (g.m_ScreenLogicalHeight != g.m_ScreenDeviceHeight && g.m_ScreenDeviceHeight != 0) {
    y = static_cast<int32_t>(static_cast<int64_t>(y) * g.m_ScreenLogicalHeight /
                             g.m_ScreenDeviceHeight);
  }
  m_InputManager->OnMouseMove(x, y, flags);
}

void KestrixSystem::OnMouseWheel(uint32_t flags, int32_t delta, int32_t x, int32_t y) {
  if (m_InputManager) m_InputManager->OnMouseWheel(x, y, delta, flags);
}
void KestrixSystem::OnMButtonUp(uint32_t flags, int32_t x, int32_t y) {
  if (m_InputManager) m_InputManager->OnMButtonUp(x, y, flags);
}
void KestrixSystem::OnMButtonDown(uint32_t flags, int32_t x, int32_t y) {
  if (m_InputManager) m_InputManager->OnMButtonDown(x, y, flags);
}
void KestrixSystem::OnLButtonUp(uint32_t flags, int32_t x, int32_t y) {
  if (m_InputManager) m_InputManager->OnLButtonUp(x, y, flags);
}
void KestrixSystem::OnLButtonDown(uint32_t flags, int32_t x, int32_t y) {
  if (m_InputManager) m_InputManager->OnLButtonDown(x, y, flags);
}
void KestrixSystem::OnRButtonUp(uint32_t flags, int32_t x, int32_t y) {
  if (m_InputManager) m_InputManager->OnRButtonUp(x, y, flags);
}
void KestrixSystem::OnRButtonDown(uint32_t flags, int32_t x, int32_t y) {
  if (m_InputManager) m_InputManager->OnRButtonDown(x, y, flags);
}

int32_t KestrixSystem::MapKeyCode(int32_t key) const {
  auto it = m_KeyTable.find(key);
  return it == m_KeyTable.end() ? key : it->second;
}

void KestrixSystem::OnKeyDown(int32_t key, int32_t repeatCount, uint32_t flags) {
  if (m_InputManager) m_InputManager->OnKeyDown(MapKeyCode(key), repeatCount, flags);
}
void KestrixSystem::OnKeyUp(int32_t key, int32_t repeatCount, uint32_t flags) {
  if (m_InputManager) m_InputManager->OnKeyUp(MapKeyCode(key), repeatCount, flags);
}
void KestrixSystem::OnHoverTimer(uint32_t timerId) {
  if (m_InputManager) m_InputManager->OnHoverTick(timerId);
}

// ---- start-up and shut-down -----------------------------------------------------------------------

EngineObject* KestrixSystem::RegisterSystemObject(EngineObject* object) {
  if (!object) return nullptr;
  return static_cast<EngineObject*>(m_Core.RegisterObject(object));
}

BUTTONFRAME* KestrixSystem::CreateButtonFrame(int32_t buttonCount, MemArray* pieceFrames) {
  auto* frame = static_cast<BUTTONFRAME*>(RegisterSystemObject(new BUTTONFRAME));
  if (frame) frame->Init(buttonCount, pieceFrames, 0);
  return frame;
}

AdvancedButton* KestrixSystem::CreateAdvancedButton(int32_t type, int32_t x, int32_t y,
                                                    int32_t width, int32_t height,
                                                    int32_t visible) {
  auto* button = static_cast<AdvancedButton*>(RegisterSystemObject(new AdvancedButton));
  if (button) button->Init(type, x, y, width, height, visible);
  return button;
}

void KestrixSystem::InitSystem() {
  Log("Kestrix系统初始化开始...");
  SetCore(&m_Core);
  m_InputManager = static_cast<InputManager*>(RegisterSystemObject(new InputManager));
  if (m_InputManager) m_Core.SetInputManagerControl(m_InputManager->GetControlId());
  CreateScriptSystem();
  SetActionStep(30);
  if (Screen* screen = GetEngineScreen()) {
    screen->SetPixelMode(1);
    screen->SetBackgroundMode(kBackgroundColour);
  }
  m_PendingDelete.clear();
  InitDefaultFont();
  ResourceManager::GetInstance()->AddUser();
  m_ShowFps = 0;
}

void KestrixSystem::InitScreen(void* dc, int32_t deviceWidth, int32_t deviceHeight) {
  Log("Kestrix初始化屏幕...");
  m_GameSet.m_ScreenDeviceWidth = deviceWidth;
  m_GameSet.m_ScreenDeviceHeight = deviceHeight;
  if (m_GameSet.m_FixedLogicalSize == 0) {
    m_GameSet.m_ScreenLogicalWidth = deviceWidth;
    m_GameSet.m_ScreenLogicalHeight = deviceHeight;
  } else if (m_GameSet.m_ScreenLogicalWidth == 0 || m_GameSet.m_ScreenLogicalHeight == 0) {
    Log("警告，0值初始化逻辑屏幕!");
  }
  const int32_t lw = m_GameSet.m_ScreenLogicalWidth, lh = m_GameSet.m_ScreenLogicalHeight;
  if (Screen* screen = GetEngineScreen()) screen->Init(dc, lw, lh);
  BuildLogicalDCs(dc, lw, lh);
  SetDeviceSize(dc, deviceWidth, deviceHeight);
  m_Ready = 1;
  Log("Kestrix图形引擎初始化完毕...!");
}

void KestrixSystem::ReleaseLogicalDCs() {
  if (m_LastDrawnDC == &m_LogicDC || m_LastDrawnDC == &m_OverlayDC) m_LastDrawnDC = nullptr;
  m_Presenter->DeleteMemoryDc(&m_LogicDC);
  if (!m_OverlayDC.Empty()) {
    m_Presenter->SelectPen(m_OverlayDC.dc, m_PreviousPen);
    m_PreviousPen = nullptr;
  }
  m_Presenter->DeleteMemoryDc(&m_OverlayDC);
}

void KestrixSystem::CleanupSystem() {
  OnCleanup();
  if (EngineHostServices* host = GetEngineHostServices()) host->KillEngineTimers();
  m_Core.Cleanup();
  // The input manager was one of the core's objects.
  m_InputManager = nullptr;
  ResourceManager::GetInstance()->ReleaseAll();
  ReleaseLogicalDCs();
  Log("Kestrix系统清理完毕...!");
}

// ---- screen size ----------------------------------------------------------------------------------

Screen* KestrixSystem::GetEngineScreen() const {
  return dynamic_cast<Screen*>(const_cast<EngineCore&>(m_Core).GetScreen());
}

void KestrixSystem::SetLogicalSize(void* dc, int32_t width, int32_t height, int32_t fixed) {
  m_GameSet.m_FixedLogicalSize = fixed;
  if (fixed) {
    m_GameSet.m_ScreenLogicalWidth = width;
    m_GameSet.m_ScreenLogicalHeight = height;
  } else {
    m_GameSet.m_ScreenLogicalWidth = m_GameSet.m_ScreenDeviceWidth;
    m_GameSet.m_ScreenLogicalHeight = m_GameSet.m_ScreenDeviceHeight;
  }
  if (m_Ready && dc) {
    BuildLogicalDCs(dc, m_GameSet.m_ScreenLogicalWidth, m_GameSet.m_ScreenLogicalHeight);
  }
}

void KestrixSystem::SetDeviceSize(void* dc, int32_t width, int32_t height) {
  m_GameSet.m_ScreenDeviceWidth = width;
  m_GameSet.m_ScreenDeviceHeight = height;
  if (!dc) return;
  if (m_LastDrawnDC == &m_StretchDC) m_LastDrawnDC = nullptr;
  m_ChangedWhole = true;
  m_Presenter->DeleteMemoryDc(&m_StretchDC);
  if (m_Presenter->CreateMemoryDc(dc, width, height, &m_StretchDC)) {
    m_Presenter->SetHalftone(&m_StretchDC);
  }
}

int32_t KestrixSystem::OnSize(void* dc, int32_t width, int32_t height) {
  SetDeviceSize(dc, width, height);
  if (m_GameSet.m_FixedLogicalSize != 0) return m_GameSet.m_FixedLogicalSize;
  m_GameSet.m_ScreenLogicalWidth = width;
  m_GameSet.m_ScreenLogicalHeight = height;
  return BuildLogicalDCs(dc, width, height);
}

int32_t KestrixSystem::BuildLogicalDCs(void* dc, int32_t width, int32_t height) {
  ReleaseLogicalDCs();
  m_Presenter->CreateMemoryDc(dc, width, height, &m_LogicDC);
  if (m_Presenter->CreateMemoryDc(dc, width, height, &m_OverlayDC)) {
    if (!m_OverlayPen) m_OverlayPen = m_Presenter->CreatePen(kOverlayPenColour);
    m_Presenter->SetTextMode(m_OverlayDC.dc, kOverlayTextColour);
    m_PreviousPen = m_Presenter->SelectPen(m_OverlayDC.dc, m_OverlayPen);
  }
  Screen* screen = GetEngineScreen();
  if (!screen || m_LogicDC.Empty()) return -1;
  screen->Invalidate(0, 0, m_GameSet.m_ScreenDeviceWidth, m_GameSet.m_ScreenDeviceHeight);
  const int32_t result = screen->Render(m_Core.GetCoreTime(), m_LogicDC.dc);
  if (result >= 0) m_LastDrawnDC = &m_LogicDC;
  // New pictures: the window shows none of them yet.
  m_ChangedWhole = true;
  return result;
}

RectI* KestrixSystem::GetDeviceRect(RectI* out) const {
  *out = RectI{0, 0, m_GameSet.m_ScreenDeviceWidth, m_GameSet.m_ScreenDeviceHeight};
  return out;
}

void KestrixSystem::InvalidateScreen() {
  if (Screen* screen = GetEngineScreen()) {
    screen->Invalidate(0, 0, m_GameSet.m_ScreenLogicalWidth, m_GameSet.m_ScreenLogicalHeight);
  }
}

void KestrixSystem::SetFullRedraw(int32_t flag) {
  if (Screen* screen = GetEngineScreen()) screen->SetFullRedraw(flag ? 1 : 0);
}

int32_t KestrixSystem::SetBackgroundImage(ImageFrame frame) {
  Screen* screen = GetEngineScreen();
  if (!screen) return 0;
  return screen->SetBackgroundImage(frame.imageId, frame.x, frame.y, frame.width, frame.height, 1);
}

// ---- frame cycle ----------------------------------------------------------------------------------

void KestrixSystem::ProcessMessages() {
  for (EngineMessage message = m_Core.PopMessage(); message.type != 0;
       message = m_Core.PopMessage()) {
    // A block lent by an input slot goes back to the slot, never to the allocator.
    const bool lent = TakeBackSlotBlock(message.data);
    if (message.target != 0) {
      if (lent) {
        if (ControlRecord* receiver = m_Core.FindControl(message.target)) {
          receiver->Deliver(message.type, message.data);
        }
        continue;
      }
      // A block whose receiver no longer exists has no owner left: it is freed here.
      if (m_Core.PostMessageRecord(&message, 0) == 0) FreeMessageData(message.data);
      continue;
    }
    int32_t result;
    if (message.type >= 31 && message.type <= 96) {
      result = SystemCommand(message.type, message.data, message.target);
    } else {
      result = OnUserMessage(message.type, message.data, message.target);
    }
    if (result != 0 && !lent) FreeMessageData(message.data);
  }
  m_Core.GetSoundPlayer()->UpdateMusic();
}

int32_t KestrixSystem::IsFrameDue() { return m_Core.FrameStep(); }

int32_t KestrixSystem::Render() {
  Screen* screen = GetEngineScreen();
  // Nothing changed: no frame either way, and the window system is not asked about the main
  // window (an idle table then costs its timers and nothing else).
  if (!screen || !screen->HasDirty()) return -1;
  if (!IsMainWindowVisible()) return -1;
  if (m_LogicDC.Empty()) return -1;
  const int32_t result = screen->Render(m_Core.GetCoreTime(), m_LogicDC.dc);
  if (result < 0) return result;
  const MemoryDc* before = m_LastDrawnDC;
  m_LastDrawnDC = &m_LogicDC;
  if (DrawOverlay() != 0) m_LastDrawnDC = &m_OverlayDC;
  const GameSet& g = m_GameSet;
  if ((g.m_ScreenDeviceWidth != g.m_ScreenLogicalWidth ||
       g.m_ScreenDeviceHeight != g.m_ScreenLogicalHeight) &&
      !m_StretchDC.Empty()) {
    m_Presenter->Stretch(m_StretchDC.dc, g.m_ScreenDeviceWidth, g.m_ScreenDeviceHeight,
                         m_LastDrawnDC->dc, g.m_ScreenLogicalWidth, g.m_ScreenLogicalHeight);
    m_LastDrawnDC = &m_StretchDC;
  }
  NoteChangedRects(before);
  return result;
}

void KestrixSystem::NoteChangedRects(const MemoryDc* drawnBefore) {
  // More pieces than this are taken as the whole device rectangle.
  constexpr size_t kMostPieces = 32;
  const GameSet& g = m_GameSet;
  const RectI device{0, 0, g.m_ScreenDeviceWidth, g.m_ScreenDeviceHeight};
  Screen* screen = GetEngineScreen();
  // Only the logical frame itself, at the device's size, changes where the screen drew.
  const bool plain = m_LastDrawnDC == &m_LogicDC && drawnBefore == &m_LogicDC && screen &&
                     g.m_ScreenDeviceWidth == g.m_ScreenLogicalWidth &&
                     g.m_ScreenDeviceHeight == g.m_ScreenLogicalHeight && !screen->LastFrameWhole();
  if (m_ChangedWhole || !plain ||
      m_ChangedRects.size() + screen->ComposedRegion().size() > kMostPieces) {
    m_ChangedWhole = true;
    return;
  }
  for (const RectI& r : screen->ComposedRegion()) {
    RectI c;
    if (IntersectRects(&c, r, device)) m_ChangedRects.push_back(c);
  }
}

void KestrixSystem::TakeChangedDeviceRects(std::vector<RectI>* out) {
  out->clear();
  if (m_ChangedWhole) {
    RectI device;
    out->push_back(*GetDeviceRect(&device));
  } else {
    out->swap(m_ChangedRects);
  }
  m_ChangedRects.clear();
  m_ChangedWhole = false;
}

int32_t KestrixSystem::Paint(void* dc) {
  if (!m_Ready || !m_LastDrawnDC || m_LastDrawnDC->Empty() || !dc) return 0;
  m_Presenter->Copy(dc, m_GameSet.m_ScreenDeviceWidth, m_GameSet.m_ScreenDeviceHeight,
                    m_LastDrawnDC->dc);
  return 0;
}

void KestrixSystem::RecordFrameTime(uint32_t ms) {
  m_FrameTimes[m_FrameTimePos] = ms;
  m_FrameTimePos = (m_FrameTimePos + 1) % 100;
  uint64_t sum = 0;
  for (uint32_t t : m_FrameTimes) sum += t;
  m_AverageFrameMs = static_cast<int32_t>(sum / 100);
}

int32_t KestrixSystem::RunFrameTick() {
  ProcessMessages();
  if (!IsFrameDue()) return 0;
  const uint32_t start = ReadClockMs();
  OnFrame();
  if (m_Core.HasWork()) m_Core.Tick();
  const int32_t drawn = Render();
  TakeRedrawFlag();
  RecordFrameTime(ReadClockMs() - start);
  return drawn >= 0 ? 2 : 1;
}

// ---- logging and lookups --------------------------------------------------------------------------

void KestrixSystem::Log(const char* text) {
  if (m_LogOn && text) WriteGameLog("%s", text);
}

GraphicItem* KestrixSystem::FindItem(int32_t itemId) { return m_Core.FindItem(itemId); }

void KestrixSystem::SetActionStep(int32_t ms) {
  m_ActionStep = ms;
  m_Core.SetActionStep(ms);
}

// ---- items and controls ---------------------------------------------------------------------------

ControlRecord* KestrixSystem::CreateItemControl(int32_t itemId, uint32_t recordFlags) {
  return m_Core.CreateBoundControl(itemId, recordFlags);
}

uint32_t KestrixSystem::AttachChildItem(GraphicItem* parent, GraphicItem* child,
                                        uint32_t linkFlags) {
  return m_Core.AttachChildItem(parent, child, linkFlags);
}

bool KestrixSystem::PointerInside(GraphicItem* item) const {
  if (!m_InputManager) return false;
  const InputEvent& e = m_InputManager->Event();
  return PointerInsidePlacement(item->placement, e.x, e.y);
}

void KestrixSystem::ShowItem(GraphicItem* item, int32_t show) {
  if (!item) {
    Log("物体隐藏错误，一个不存在的物体");
    return;
  }
  if (show) {
    item->Show();
    item->Refresh();
    if (item->takesInput && PointerInside(item) && m_InputManager) m_InputManager->RecheckHover();
  } else {
    item->Hide();
    item->Refresh();
    if (item->takesInput && m_InputManager &&
        m_InputManager->Event().hoveredItem == item->id) {
      m_InputManager->RecheckHover();
    }
  }
}

int32_t KestrixSystem::MoveItemTo(GraphicItem* item, int32_t x, int32_t y) {
  if (!item) {
    Log("物体移动错误，一个不存在的物体");
    return 0;
  }
  item->MoveTo(x, y);
  item->Refresh();
  if (item->takesInput && !PointerInside(item) && m_InputManager) m_InputManager->RecheckHover();
  return (m_InputManager && m_InputManager->Event().hoveredItem == item->id) ? 1 : 0;
}

int32_t KestrixSystem::MoveItemBy(GraphicItem* item, int32_t dx, int32_t dy) {
  if (!item) {
    Log("物体移动错误，一个不存在的物体");
    return 0;
  }
  item->MoveBy(dx, dy);
  item->Refresh();
  if (item->takesInput && !PointerInside(item) && m_InputManager) m_InputManager->RecheckHover();
  return (m_InputManager && m_InputManager->Event().hoveredItem == item->id) ? 1 : 0;
}

void KestrixSystem::SetMouseEventMessage(int32_t code, int32_t type, int32_t target) {
  if (code < 0 || code >= kControlEventSlots) {
    Log("鼠标控件设置错误，不合理的状态值");
    return;
  }
  if (m_InputManager && m_InputManager->m_record) {
    m_InputManager->m_record->SetEventMessage(code, type, target, nullptr);
  }
}

void KestrixSystem::SetHintDelay(uint32_t ms) {
  if (m_InputManager) m_InputManager->SetHintDelay(ms);
}

void KestrixSystem::DeletePendingItems() {
  for (int32_t id : m_PendingDelete) {
    StopItemApplies(id, 3, 1);
    if (GraphicItem* item = m_Core.FindItem(id)) ApplyDelete(item, 0, 0, 0, nullptr);
  }
  m_PendingDelete.clear();
}

int32_t KestrixSystem::DrawImageOnCanvas(int32_t canvasId, int32_t left, int32_t top,
                                         int32_t width, int32_t height, ImageFrame frame,
                                         double angle, double alpha, uint32_t matte, int32_t) {
  // Scripts hand in these numbers: the geometry is worked out in 64 bits, and a picture whose
  // centre or box does not fit the coordinate range draws nothing.
  const int64_t cx = int64_t{left} + width / 2, cy = int64_t{top} + height / 2;
  GraphicItem* item = m_Core.FindItem(canvasId);
  CanvasRecord* canvas =
      (item && item->kind == kItemCanvas) ? static_cast<CanvasItem*>(item)->Record() : nullptr;
  if (!canvas || !canvas->pixels) {
    WriteGameLog("%s", "画平面错误,目标不存在!");
    return 0;
  }
  const ImageRecord* source =
      static_cast<const ImageRecord*>(ResourceManager::GetInstance()->GetData(frame.imageId));
  if (!source) return 0;
  const ImageRecord image = *source;
  if (width == 0) width = frame.width;
  if (height == 0) height = frame.height;

  int64_t radius = 0;
  if (width > 0 && height > 0) {
    const double hw = static_cast<double>((int64_t{width} + 1) / 2);
    const double hh = static_cast<double>((int64_t{height} + 1) / 2);
    radius = static_cast<int64_t>(std::sqrt(hw * hw + hh * hh) + 0.5);
  }
  int64_t l, t, r, b;
  if (angle == 0.0) {
    l = cx - (int64_t{width} + 1) / 2;
    t = cy - (int64_t{height} + 1) / 2;
    r = l + width;
    b = t + height;
  } else {
    l = cx - radius;
    t = cy - radius;
    r = cx + radius;
    b = cy + radius;
  }
  if (r < 0 || l >= canvas->width || t >= canvas->height || b < 0) return 0;
  if (l < INT32_MIN || t < INT32_MIN || r > INT32_MAX || b > INT32_MAX) return 0;

  ItemPlacement placement{};
  placement.angle = angle;
  placement.x = placement.screenX = static_cast<int32_t>(cx);
  placement.y = placement.screenY = static_cast<int32_t>(cy);
  placement.width = width;
  placement.height = height;
  placement.radius = static_cast<int32_t>(radius);
  Blit(SurfaceView{canvas->pixels, canvas->width, canvas->height}, &placement, &image, frame.x,
       frame.y, frame.width, frame.height, alpha, matte);
  return kEngineOk;
}
