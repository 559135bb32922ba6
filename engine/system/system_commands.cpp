// The system object's own handling of target-less messages of types 31 to 96, the debug overlay
// and the console's switches. The popup box, the statistics panels and the frame buttons' reset
// join them with their own parts of the engine.
#include <cstdio>
#include <cstring>

#include "engine/core/control_record.h"
#include "engine/core/graphic_item.h"
#include "engine/input/input_manager.h"
#include "engine/render/render_geometry.h"
#include "engine/render/screen.h"
#include "engine/resource/resource_manager.h"
#include "engine/resource/resource_platform.h"
#include "engine/input/input_cursor.h"
#include "engine/system/engine_host.h"
#include "engine/system/kestrix_system.h"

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
        if (EngineMessage* slot = control->GetEventMessage(25)) m_Core.PostMessageRecord(slot, 0);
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
    case 66:
    case 67:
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
  m_Presenter->Copy(m_OverlayDC.dc, m_GameSet.m_ScreenLogicalWidth,
                    m_GameSet.m_ScreenLogicalHeight, m_LogicDC.dc);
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
  if (std::strcmp(text, "/velvetfox") == 0) {
    OnHiddenCommand();
    return 1;
  }
  return 0;
}
