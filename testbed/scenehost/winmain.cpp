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
//   --glide           then a card of the pile glides to and fro over the table, a step a frame
//   --full            every frame redrawn whole and the whole window painted
//   --paint-whole     the whole window painted for every drawn frame (the way before the
//                     window repainted only what a frame changed, kept to measure against)
//   --report FILE     frames drawn, paints and the client's CPU time over the --seconds run
//                     (after the deal), as key=value lines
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
    bool empty = false, glide = false, full = false;
    std::string report;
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
        } else if (o == "--report" && next) {
            a->report = argv[++i];
        } else if (o == "--glide") {
            a->glide = true;
        } else if (o == "--full") {
            a->full = true;
        } else if (o == "--paint-whole") {
            a->host.paintWhole = true;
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

// The table scene with a card that glides on every due frame, as a timed move would step it.
class GlidingScene : public CCardGameScene {
public:
    void StartGliding()
    {
        for (int32_t i = 0; i < kCardCount && !m_glider; ++i)
            if (GetCard(i)->m_State == kCardFree) m_glider = GetCard(i)->GetPicture();
        if (m_glider) {
            m_glider->Show();
            m_glider->MoveTo(150, 300);
            m_glider->Refresh();
        }
    }
    void OnFrame() override
    {
        CCardGameScene::OnFrame();
        if (!m_glider) return;
        if (m_glider->GetX() > 870 || m_glider->GetX() < 150) m_step = -m_step;
        m_glider->MoveBy(m_step, 0);
        m_glider->Refresh();
    }

private:
    GraphicItem* m_glider = nullptr;
    int32_t m_step = 6;
};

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
    auto* scene = new GlidingScene;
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
        if (args.full) {
            scene->SetFullRedraw(1);
            host.SetPaintWhole(true);
        }
        if (args.glide) scene->StartGliding();
        // Measured once the kept forms of the table's pictures are made.
        if (!args.report.empty()) host.PumpFor(500);
        const uint32_t drawn0 = host.FramesDrawn(), paints0 = host.Paints();
        const double drawUs0 = host.DrawUs(), paintUs0 = host.PaintUs();
        const double cpu0 = enginehost::ProcessCpuMs();
        const DWORD start = GetTickCount();
        if (args.seconds > 0) {
            host.PumpFor(static_cast<uint32_t>(args.seconds * 1000));
            if (FILE* report = args.report.empty() ? nullptr : std::fopen(args.report.c_str(), "w")) {
                const uint32_t drawn = host.FramesDrawn() - drawn0, paints = host.Paints() - paints0;
                std::fprintf(report, "seconds=%.2f\nframesDrawn=%u\npaints=%u\ncpuMs=%.0f\n",
                             (GetTickCount() - start) / 1000.0, drawn, paints,
                             enginehost::ProcessCpuMs() - cpu0);
                std::fprintf(report, "drawMsPerFrame=%.3f\npaintMsPerPaint=%.3f\n",
                             drawn ? (host.DrawUs() - drawUs0) / 1000.0 / drawn : 0.0,
                             paints ? (host.PaintUs() - paintUs0) / 1000.0 / paints : 0.0);
                std::fclose(report);
            }
        } else {
            while (!host.Destroyed()) host.PumpFor(1000);
        }
    }
    delete scene;
    return rc;
}
