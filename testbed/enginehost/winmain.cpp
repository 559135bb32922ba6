// dovi_enginehost: the engine's demo scene in a real window, hosted as the client's table view
// hosts its scene. Options:
//   --size WxH        client size (1024x768)
//   --logical WxH     a fixed logical size, stretched to the window
//   --sprites N       N squares that keep moving (the benchmark load)
//   --full            full redraw instead of dirty rectangles
//   --eager           invalidate the window on every due frame, also when nothing was drawn
//   --empty           no engine: an empty window with the same 1 ms and 100 ms timers (the
//                     anchor of the idle measurement)
//   --seconds S       close the window after S seconds (default: run until closed)
//   --measure-from MS measure frames and CPU time from MS after the start to the end
//   --screenshot FILE a BMP of the client area once the scene has settled
//   --click           then click the scene's button with synthetic input
//   --report FILE     counters, frame rate and CPU time as key=value lines
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "testbed/enginehost/demo_scene.h"
#include "testbed/enginehost/engine_host_window.h"

namespace {

struct Args {
  enginehost::HostOptions host;
  int32_t logicalW = 0, logicalH = 0, sprites = 0;
  bool full = false, click = false, empty = false;
  double seconds = 0;
  uint32_t measureFrom = 0;
  std::string screenshot, report;
};

bool Size(const char* text, int32_t* w, int32_t* h) {
  return text && std::sscanf(text, "%dx%d", w, h) == 2 && *w > 0 && *h > 0 && *w <= 8192 &&
         *h <= 8192;
}

bool Parse(int argc, char** argv, Args* a) {
  for (int i = 1; i < argc; ++i) {
    const std::string o = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (o == "--size" && Size(next, &a->host.width, &a->host.height)) {
      ++i;
    } else if (o == "--logical" && Size(next, &a->logicalW, &a->logicalH)) {
      ++i;
    } else if (o == "--sprites" && next) {
      a->sprites = std::atoi(argv[++i]);
      if (a->sprites < 0 || a->sprites > 5000) return false;
    } else if (o == "--seconds" && next) {
      a->seconds = std::atof(argv[++i]);
    } else if (o == "--measure-from" && next) {
      a->measureFrom = static_cast<uint32_t>(std::atoi(argv[++i]));
    } else if (o == "--screenshot" && next) {
      a->screenshot = argv[++i];
    } else if (o == "--report" && next) {
      a->report = argv[++i];
    } else if (o == "--full") {
      a->full = true;
    } else if (o == "--eager") {
      a->host.paintEveryDueFrame = true;
    } else if (o == "--empty") {
      a->empty = true;
    } else if (o == "--click") {
      a->click = true;
    } else {
      std::fprintf(stderr, "dovi_enginehost: unknown or incomplete option %s\n", o.c_str());
      return false;
    }
  }
  return true;
}

// The anchor of the idle measurement: a window with the host's two timers whose ticks do nothing.
LRESULT CALLBACK EmptyProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_TIMER:
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    default:
      return DefWindowProcA(hwnd, message, w, l);
  }
}

int RunEmptyWindow(const Args& args) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = EmptyProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "DoviEmptyHost";
  RegisterClassA(&wc);
  RECT rect{0, 0, args.host.width, args.host.height};
  AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
  HWND window = CreateWindowA("DoviEmptyHost", "dovi empty host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                              0, 0, rect.right - rect.left, rect.bottom - rect.top, nullptr,
                              nullptr, wc.hInstance, nullptr);
  if (!window) return 1;
  SetTimer(window, 1, 1, nullptr);
  SetTimer(window, 2, 100, nullptr);
  const DWORD start = GetTickCount();
  const DWORD total = static_cast<DWORD>(args.seconds * 1000);
  MSG msg;
  while (args.seconds <= 0 || GetTickCount() - start < total) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return 0;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    const DWORD elapsed = GetTickCount() - start;
    MsgWaitForMultipleObjects(0, nullptr, FALSE,
                              args.seconds > 0 && elapsed < total ? total - elapsed : INFINITE,
                              QS_ALLINPUT);
  }
  DestroyWindow(window);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!Parse(argc, argv, &args)) return 2;
  if (args.empty) return RunEmptyWindow(args);
  SetEngineClockSource([] { return static_cast<uint32_t>(GetTickCount()); });

  auto* scene = new demo::DemoScene(args.logicalW, args.logicalH, args.sprites);
  enginehost::EngineHostWindow host(scene, args.host);
  if (!host.Create("dovi engine host")) {
    std::fprintf(stderr, "dovi_enginehost: the window could not be created\n");
    delete scene;
    return 1;
  }
  if (args.full) scene->SetFullRedraw(1);

  const DWORD start = GetTickCount();
  FILE* report = args.report.empty() ? nullptr : std::fopen(args.report.c_str(), "w");
  if (!args.screenshot.empty() || args.click) {
    host.PumpUntilSettled(demo::kSettledMs, 20000);
    if (!args.screenshot.empty()) {
      std::vector<uint32_t> pixels;
      int32_t w = 0, h = 0;
      if (host.Capture(&pixels, &w, &h)) enginehost::WriteBmp(args.screenshot, pixels, w, h);
    }
    if (args.click) {
      host.Click(demo::kButtonX, demo::kButtonY, false);
      host.PumpFor(300);
    }
  }

  uint32_t due0 = 0, drawn0 = 0, paints0 = 0;
  double cpu0 = 0;
  DWORD measureStart = start;
  if (args.measureFrom > 0) {
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed < args.measureFrom) host.PumpFor(args.measureFrom - elapsed);
  }
  due0 = host.FramesDue();
  drawn0 = host.FramesDrawn();
  paints0 = host.Paints();
  cpu0 = enginehost::ProcessCpuMs();
  measureStart = GetTickCount();

  if (args.seconds > 0) {
    const uint32_t total = static_cast<uint32_t>(args.seconds * 1000);
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed < total) host.PumpFor(total - elapsed);
  } else {
    while (!host.Destroyed()) host.PumpFor(1000);
  }
  const double wall = (GetTickCount() - measureStart) / 1000.0;
  const double cpu = enginehost::ProcessCpuMs() - cpu0;
  const uint32_t drawn = host.FramesDrawn() - drawn0;
  if (report) {
    std::fprintf(report, "buttonClicks=%d\nsceneClicks=%d\n", scene->ButtonClicks(),
                 scene->SceneClicks());
    std::fprintf(report, "seconds=%.2f\nframesDue=%u\nframesDrawn=%u\npaints=%u\n", wall,
                 host.FramesDue() - due0, drawn, host.Paints() - paints0);
    std::fprintf(report, "fps=%.1f\ncpuMs=%.0f\ncpuPercent=%.1f\ncpuMsPerFrame=%.2f\n",
                 wall > 0 ? drawn / wall : 0.0, cpu, wall > 0 ? cpu / (wall * 10.0) : 0.0,
                 drawn ? cpu / drawn : 0.0);
    std::fprintf(report, "averageFrameMs=%d\nhoverTimer=%u\n", scene->m_AverageFrameMs,
                 static_cast<unsigned>(host.HoverTimer()));
    std::fclose(report);
  }
  if (HWND window = host.Window()) DestroyWindow(window);
  host.PumpFor(50);
  delete scene;
  return 0;
}
