// A Windows host of the engine's system object, driving it exactly as the client's table view
// does: attach (CanAttach, InitGameSet, CustomizeGameSet, InitSystem), InitScreen with the
// window's DC and client size, cursors and resources, then a 1 ms frame timer and a 100 ms hover
// timer whose id comes from the resource manager, input forwarded only once the engine is ready,
// the parts of the window that a drawn frame changed invalidated and painted on WM_PAINT, resize,
// and cleanup when the window is destroyed. Test infrastructure: the
// host program (winmain.cpp) and the Wine tests both use it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/engine_clock.h"
#include "engine/input/input_manager.h"
#include "engine/render/render_geometry.h"
#include "engine/resource/resource_manager.h"
#include "engine/system/engine_host.h"
#include "engine/system/kestrix_system.h"
#include "testbed/enginehost/window_capture.h"

namespace enginehost {

struct HostOptions {
  int32_t width = 1024;   // client size
  int32_t height = 768;
  // Invalidate the window on every due frame, drawn or not (the way before frames that drew
  // nothing stopped being painted; kept to measure against).
  bool paintEveryDueFrame = false;
  // Invalidate the whole device rectangle for every drawn frame instead of what it changed (the
  // way before, kept to measure against).
  bool paintWhole = false;
  // A window without frame and caption at the screen's corner: a client area as large as the
  // whole screen fits.
  bool popup = false;
};

class EngineHostWindow : public EngineHostServices {
 public:
  static constexpr UINT_PTR kFrameTimer = 1;

  EngineHostWindow(KestrixSystem* system, const HostOptions& options)
      : m_system(system), m_options(options) {}
  ~EngineHostWindow() override {
    if (m_window) DestroyWindow(m_window);
    if (GetEngineHostServices() == this) SetEngineHostServices(nullptr);
  }

  // Creates the window, attaches the engine and starts its timers. False when the window
  // cannot be made or the engine refuses to attach.
  bool Create(const char* title) {
    SetEngineHostServices(this);
    if (!m_system->CanAttach()) return false;
    m_system->InitGameSet();
    m_system->CustomizeGameSet();
    m_system->InitSystem();

    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &EngineHostWindow::Proc;
    wc.hInstance = instance;
    wc.hCursor = nullptr;  // the engine sets the cursor
    wc.lpszClassName = "DoviEngineHost";
    RegisterClassA(&wc);  // a second host in the same process finds it registered
    RECT rect{0, 0, m_options.width, m_options.height};
    const DWORD style = (m_options.popup ? WS_POPUP : WS_OVERLAPPEDWINDOW) | WS_VISIBLE;
    AdjustWindowRect(&rect, style, FALSE);
    m_window = CreateWindowA("DoviEngineHost", title, style, 0, 0, rect.right - rect.left,
                             rect.bottom - rect.top, nullptr, nullptr, instance, this);
    if (!m_window) return false;

    RECT client{};
    GetClientRect(m_window, &client);
    HDC dc = GetDC(m_window);
    m_system->InitScreen(dc, client.right, client.bottom);
    ReleaseDC(m_window, dc);
    StoreWindowOrigin();
    m_system->LoadCursors();
    m_system->LoadResources();
    Start();
    return true;
  }

  HWND Window() const { return m_window; }
  void SetPaintWhole(bool whole) { m_options.paintWhole = whole; }
  bool Destroyed() const { return m_destroyed; }
  KestrixSystem* System() const { return m_system; }

  // Message pump for a while (tests and the host program's scripts); returns early when the
  // window is gone.
  void PumpFor(uint32_t ms) {
    const DWORD start = GetTickCount();
    for (;;) {
      MSG msg;
      // The 1 ms timer is due again after any longer message: the time is checked after each.
      while (GetTickCount() - start < ms && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
          m_quit = true;
          return;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      const DWORD elapsed = GetTickCount() - start;
      if (elapsed >= ms || m_destroyed) return;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - elapsed, QS_ALLINPUT);
    }
  }

  // Pumps until `done` holds (checked between slices of 20 ms), at most `limit` ms; true when it
  // held. The limit only catches a hang: a loaded machine takes as long as it takes.
  template <class Done>
  bool PumpUntil(Done done, uint32_t limit) {
    const DWORD start = GetTickCount();
    while (!m_destroyed && !done()) {
      if (GetTickCount() - start >= limit) return false;
      PumpFor(20);
    }
    return !m_destroyed;
  }

  // Nothing left to show: no timed action and no message for the engine, and the window owes no
  // paint (the frame that ran the last step drew it; its paint was the last thing pending).
  bool Settled() const {
    EngineCore* core = m_system->GetCore();
    return core->GetActionCount() == 0 && core->GetMessageCount() == 0 && core->GetPendingCount() == 0 &&
           !GetUpdateRect(m_window, nullptr, FALSE);
  }

  // Pumps for at least `minimum` ms, then until the scene has settled (at most `limit` ms in all);
  // true when it settled.
  bool PumpUntilSettled(uint32_t minimum, uint32_t limit) {
    const DWORD start = GetTickCount();
    PumpFor(minimum);
    const DWORD spent = GetTickCount() - start;
    return PumpUntil([this] { return Settled(); }, spent < limit ? limit - spent : 0);
  }

  // The client area as it is on the screen: 32-bit pixels 0x00RRGGBB, rows top first.
  bool Capture(std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) const {
    return CaptureClientArea(m_window, false, pixels, width, height);
  }

  // A left click at a client point as hardware input: the pointer is put there and the button
  // pressed and released through SendInput; `posted` sends window messages instead.
  void Click(int32_t x, int32_t y, bool posted) {
    POINT p{x, y};
    ClientToScreen(m_window, &p);
    SetCursorPos(p.x, p.y);
    const LPARAM at = MAKELPARAM(x, y);
    if (posted) {
      PostMessageA(m_window, WM_MOUSEMOVE, 0, at);
      PostMessageA(m_window, WM_LBUTTONDOWN, MK_LBUTTON, at);
      PostMessageA(m_window, WM_LBUTTONUP, 0, at);
      return;
    }
    INPUT input[2]{};
    input[0].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].type = INPUT_MOUSE;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    PostMessageA(m_window, WM_MOUSEMOVE, 0, at);
    PumpFor(20);
    SendInput(2, input, sizeof(INPUT));
  }

  // ---- counters of the run ----
  uint32_t FrameTicks() const { return m_frameTicks; }
  uint32_t FramesDue() const { return m_framesDue; }
  uint32_t FramesDrawn() const { return m_framesDrawn; }
  uint32_t Paints() const { return m_paints; }
  // Wall-clock microseconds spent in the ticks that drew a frame and in the paints.
  double DrawUs() const { return m_drawUs; }
  double PaintUs() const { return m_paintUs; }
  const std::vector<std::string>& Chat() const { return m_chat; }
  UINT_PTR HoverTimer() const { return m_hoverTimer; }

  // ---- EngineHostServices ----
  bool KillEngineTimers() override {
    if (!m_window) return false;
    KillTimer(m_window, kFrameTimer);
    if (m_hoverTimer) KillTimer(m_window, m_hoverTimer);
    m_timersRunning = false;
    return true;
  }
  void AppendChatText(const char* text) override { m_chat.push_back(text ? text : ""); }

 private:
  void Start() {
    // Clock mode 1: a 1 ms window timer drives the frames.
    if (GetClockMode() == 1) SetTimer(m_window, kFrameTimer, 1, nullptr);
    m_hoverTimer = ResourceManager::GetInstance()->AllocTimerId();
    SetTimer(m_window, m_hoverTimer, 100, nullptr);
    m_timersRunning = true;
    m_system->OnGlobalInit();
    m_system->OnGameStart();
    // The screen was initialised before the start.
    m_system->OnLayout();
    m_started = true;
  }

  void StoreWindowOrigin() {
    POINT origin{0, 0};
    ClientToScreen(m_window, &origin);
    m_system->m_WindowLeft = origin.x;
    m_system->m_WindowTop = origin.y;
  }

  void FrameTick() {
    ++m_frameTicks;
    const double start = NowUs();
    const int32_t result = m_system->RunFrameTick();
    if (result == 0) return;
    ++m_framesDue;
    if (result == 2) {
      ++m_framesDrawn;
      m_drawUs += NowUs() - start;
    }
    // Nothing drawn, nothing to paint: an idle table leaves the window (and the X server) alone.
    if (result != 2 && !m_options.paintEveryDueFrame) return;
    // A drawn frame repaints what it changed (the whole device rectangle when asked to).
    m_system->TakeChangedDeviceRects(&m_changed);
    if (m_options.paintWhole || result != 2) {
      m_changed.assign(1, RectI{});
      m_system->GetDeviceRect(&m_changed[0]);
    }
    for (const RectI& c : m_changed) {
      RECT r{c.left, c.top, c.right, c.bottom};
      InvalidateRect(m_window, &r, FALSE);
    }
  }

  void HoverTick(UINT_PTR id) {
    POINT cursor{};
    RECT window{};
    GetCursorPos(&cursor);
    GetWindowRect(m_window, &window);
    if (PtInRect(&window, cursor)) {
      if (!m_inside) m_system->OnMouseEnter();
      m_inside = true;
      m_system->OnHoverTimer(static_cast<uint32_t>(id));
    } else if (m_inside) {
      m_inside = false;
      m_system->OnMouseLeave();
    }
  }

  static int32_t X(LPARAM l) { return static_cast<int16_t>(LOWORD(l)); }
  static int32_t Y(LPARAM l) { return static_cast<int16_t>(HIWORD(l)); }

  LRESULT Handle(UINT message, WPARAM w, LPARAM l) {
    KestrixSystem* s = m_system;
    const bool ready = s->IsReady() != 0 && !m_cleanedUp;
    const uint32_t flags = static_cast<uint32_t>(w);
    switch (message) {
      case WM_TIMER:
        if (w == kFrameTimer) {
          FrameTick();
        } else if (w == m_hoverTimer) {
          HoverTick(w);
        } else {
          s->OnTimer(static_cast<uint32_t>(w));
        }
        return 0;
      case WM_PAINT: {
        const double start = NowUs();
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_window, &ps);
        if (!m_cleanedUp) s->Paint(dc);
        ++m_paints;
        EndPaint(m_window, &ps);
        m_paintUs += NowUs() - start;
        return 0;
      }
      case WM_ERASEBKGND:
        return 1;
      case WM_SIZE:
        if (ready && LOWORD(l) > 0 && HIWORD(l) > 0) {
          HDC dc = GetDC(m_window);
          s->OnSize(dc, LOWORD(l), HIWORD(l));
          ReleaseDC(m_window, dc);
          StoreWindowOrigin();
          if (m_started) s->OnLayout();
        }
        return 0;
      case WM_MOVE:
        if (ready) StoreWindowOrigin();
        return 0;
      case WM_SETCURSOR:
        if (ready && LOWORD(l) == HTCLIENT && s->GetInputManager()) {
          s->GetInputManager()->ApplyCursor();
          return TRUE;
        }
        break;
      case WM_MOUSEMOVE:
        if (ready) s->OnMouseMove(flags, X(l), Y(l));
        return 0;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        if (ready) s->OnLButtonDown(flags, X(l), Y(l));
        return 0;
      case WM_LBUTTONUP:
        if (ready) s->OnLButtonUp(flags, X(l), Y(l));
        return 0;
      case WM_RBUTTONDOWN:
        if (ready) s->OnRButtonDown(flags, X(l), Y(l));
        return 0;
      case WM_RBUTTONUP:
        if (ready) s->OnRButtonUp(flags, X(l), Y(l));
        return 0;
      case WM_MBUTTONDOWN:
        if (ready) s->OnMButtonDown(flags, X(l), Y(l));
        return 0;
      case WM_MBUTTONUP:
        if (ready) s->OnMButtonUp(flags, X(l), Y(l));
        return 0;
      case WM_MOUSEWHEEL:
        if (ready) {
          s->OnMouseWheel(GET_KEYSTATE_WPARAM(w), GET_WHEEL_DELTA_WPARAM(w), X(l), Y(l));
        }
        return 0;
      case WM_KEYDOWN:
        if (ready) s->OnKeyDown(static_cast<int32_t>(w), LOWORD(l), HIWORD(l));
        return 0;
      case WM_KEYUP:
        if (ready) s->OnKeyUp(static_cast<int32_t>(w), LOWORD(l), HIWORD(l));
        return 0;
      case WM_DESTROY:
        if (!m_cleanedUp) {
          m_cleanedUp = true;
          s->CleanupSystem();
        }
        m_destroyed = true;
        m_window = nullptr;
        return 0;
      default:
        break;
    }
    return DefWindowProcA(m_window, message, w, l);
  }

  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    EngineHostWindow* self = nullptr;
    if (message == WM_NCCREATE) {
      self = static_cast<EngineHostWindow*>(reinterpret_cast<CREATESTRUCTA*>(l)->lpCreateParams);
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      self->m_window = hwnd;
    } else {
      self = reinterpret_cast<EngineHostWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    }
    if (!self || !self->m_window) return DefWindowProcA(hwnd, message, w, l);
    return self->Handle(message, w, l);
  }

  KestrixSystem* m_system;
  HostOptions m_options;
  HWND m_window = nullptr;
  UINT_PTR m_hoverTimer = 0;
  bool m_timersRunning = false;
  bool m_started = false;
  bool m_inside = false;
  bool m_cleanedUp = false;
  bool m_destroyed = false;
  bool m_quit = false;
  uint32_t m_frameTicks = 0, m_framesDue = 0, m_framesDrawn = 0, m_paints = 0;
  double m_drawUs = 0, m_paintUs = 0;
  static double NowUs() {
    LARGE_INTEGER now, rate;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&rate);
    return double(now.QuadPart) * 1e6 / double(rate.QuadPart);
  }
  std::vector<std::string> m_chat;
  std::vector<RectI> m_changed;
};

// The process's CPU time so far (user and kernel) in milliseconds.
inline double ProcessCpuMs() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0.0;
  auto ms = [](const FILETIME& t) {
    return ((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000.0;
  };
  return ms(kernel) + ms(user);
}

}  // namespace enginehost
