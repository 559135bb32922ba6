// dovi_scenehost: the table scene in a real window, hosted as the table view hosts it, with the
// shipped skin and a dealt table (until the client's main frame shows it after a real deal).
// Options:
//   --size WxH        client size (1024x768)
//   --empty           the table before the deal (start button and pile)
//   --popup           a window without frame (a client area as large as the screen)
//   --seconds S       close the window after S seconds (default: run until closed)
//   --screenshot FILE a BMP of the client area once the table has settled
//   --language L      the voices' language (1 the dialect, 0 Mandarin)
//   --voice FILE      then the left seat speaks FILE of its voice folder
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/controls/image_button.h"
#include "engine/core/engine_clock.h"
#include "engine/util/paths.h"
#include "rules/cardmodel.h"
#include "testbed/enginehost/engine_host_window.h"
#include "testbed/scenehost/scene_testbed.h"

namespace {

struct Args {
    enginehost::HostOptions host;
    bool empty = false;
    double seconds = 0;
    int32_t language = 1;
    std::string screenshot, voice;
};

bool Parse(int argc, char** argv, Args* a)
{
    for (int i = 1; i < argc; ++i) {
        const std::string o = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (o == "--size" && next && std::sscanf(next, "%dx%d", &a->host.width, &a->host.height) == 2 &&
            a->host.width > 0 && a->host.height > 0 && a->host.width <= 8192 && a->host.height <= 8192) {
            ++i;
        } else if (o == "--seconds" && next) {
            a->seconds = std::atof(argv[++i]);
        } else if (o == "--screenshot" && next) {
            a->screenshot = argv[++i];
        } else if (o == "--language" && next) {
            a->language = std::atoi(argv[++i]) ? 1 : 0;
        } else if (o == "--voice" && next) {
            a->voice = argv[++i];
        } else if (o == "--popup") {
            a->host.popup = true;
        } else if (o == "--empty") {
            a->empty = true;
        } else {
            std::fprintf(stderr, "dovi_scenehost: unknown or incomplete option %s\n", o.c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Args args;
    if (!Parse(argc, argv, &args)) return 2;
    SetEngineClockSource([] { return static_cast<uint32_t>(GetTickCount()); });
    // The client's rules object installs the game's card model as the program starts.
    InstallBigCardModel();

    scenetest::TestSceneApp app;
    app.exeDir = GetModuleFolder();
    app.settings["Language"] = args.language;
    app.displayWidth = GetSystemMetrics(SM_CXSCREEN);
    app.displayHeight = GetSystemMetrics(SM_CYSCREEN);
    auto* scene = new CCardGameScene;
    scene->SetApp(&app);
    int rc = 0;
    {
        enginehost::EngineHostWindow host(scene, args.host);
        if (!host.Create("dovi 字牌桌")) {
            std::fprintf(stderr, "dovi_scenehost: the window could not be made\n");
            delete scene;
            return 1;
        }
        host.PumpFor(300);
        if (!args.empty) {
            scene->m_StartButton->Hide();
            scenetest::DealShowcase(scene);
        }
        // The deal puts every card at its place at once: a few frames draw it.
        host.PumpFor(800);
        if (!args.screenshot.empty()) {
            std::vector<uint32_t> pixels;
            int32_t w = 0, h = 0;
            scene->InvalidateScreen();
            host.PumpFor(150);
            if (!host.Capture(&pixels, &w, &h) || !enginehost::WriteBmp(args.screenshot, pixels, w, h)) {
                std::fprintf(stderr, "dovi_scenehost: no screenshot %s\n", args.screenshot.c_str());
                rc = 1;
            }
        }
        if (!args.voice.empty()) {
            if (CSeatPanel* seat = scene->GetSeat(scene->ViewSeatToChair(0))) seat->PlayVoice(args.voice.c_str());
        }
        if (args.seconds > 0) {
            host.PumpFor(static_cast<uint32_t>(args.seconds * 1000));
        } else {
            while (!host.Destroyed()) host.PumpFor(1000);
        }
    }
    delete scene;
    return rc;
}
