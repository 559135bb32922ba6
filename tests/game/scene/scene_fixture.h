// The table scene on the engine's headless device with the shipped skin (made by the build beside
// the test programs), a hand-moved clock, a recording sound platform, a resource platform that
// records failure boxes and cursors, and the engine log of the test's own folder. The host's
// order is kept: attach, screen, cursors, resources, then the global initialisation, the game
// start and the layout.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_clock.h"
#include "engine/input/input_manager.h"
#include "engine/render/item_kinds.h"
#include "engine/render/screen_device.h"
#include "engine/resource/resource_manager.h"
#include "engine/sound/sound_platform.h"
#include "engine/system/engine_host.h"
#include "engine/util/paths.h"
#include "game/scene/cardgamescene.h"
#include "game/scene/chichoice.h"
#include "game/scene/sceneevents.h"
#include "rules/cardmodel.h"
#include "testbed/scenehost/scene_testbed.h"
#include "tests/engine/resource/res_test_util.h"
#include "tests/engine/sound/sound_test_util.h"

namespace scenetest {

inline uint32_t g_now = 0;
inline uint32_t Clock()
{
    return g_now;
}

// A scene that keeps what reaches its event dispatch.
class RecordingScene : public CCardGameScene {
public:
    int32_t OnUserMessage(int32_t type, void* data, int32_t target) override
    {
        heard.push_back(type);
        if (type == kEvChiChosen && data) {
            const auto* ids = static_cast<const int32_t*>(data);
            chosen.assign(ids, ids + kChiChoiceIds);
        }
        if (type == kEvDiscardCard || type == kEvAutoDiscard) picked.push_back(CardFromMessage(data));
        return CCardGameScene::OnUserMessage(type, data, target);
    }
    void RestoreTable(int32_t reconnect) override
    {
        restored.push_back(reconnect);
        if (realRestore) CCardGameScene::RestoreTable(reconnect);
    }
    int32_t Count(int32_t type) const
    {
        int32_t n = 0;
        for (int32_t t : heard) n += t == type;
        return n;
    }
    std::vector<int32_t> heard;
    std::vector<int32_t> chosen;
    std::vector<CCardSprite*> picked;
    std::vector<int32_t> restored;
    bool realRestore = false;  // the round's tests rebuild the table for real
};

struct NoHost : EngineHostServices {
    bool KillEngineTimers() override { return true; }
    void AppendChatText(const char*) override {}
};

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousClock = SetEngineClockSource(Clock);
        g_now = 5000;
        m_previousSound = SetSoundPlatform(&m_sound);
        ResourceManager::GetInstance()->SetPlatform(&m_resources);
        SetEngineHostServices(&m_host);
        m_log = std::make_unique<LogWatch>(m_dir.Root());
        app.exeDir = GetModuleFolder();
        // The client's rules object installs the game's card model when the program starts.
        InstallBigCardModel();
    }
    void TearDown() override
    {
        if (scene) scene->CleanupSystem();
        scene.reset();
        m_log.reset();
        SetEngineHostServices(nullptr);
        ResourceManager::GetInstance()->SetPlatform(nullptr);
        SetSoundPlatform(m_previousSound);
        SetEngineClockSource(m_previousClock);
    }

    // The host's start-up with a window of width x height; `start` also enters the table.
    void Start(int32_t width = 1024, int32_t height = 768, bool start = true)
    {
        scene = std::make_unique<RecordingScene>();
        scene->SetApp(&app);
        scene->CanAttach();
        scene->InitGameSet();
        scene->CustomizeGameSet();
        scene->InitSystem();
        window.Allocate(width, height);
        scene->InitScreen(&window, width, height);
        scene->LoadCursors();
        scene->LoadResources();
        if (!start) return;
        scene->OnGlobalInit();
        scene->OnGameStart();
        scene->OnLayout();
    }
    void Resize(int32_t width, int32_t height)
    {
        window.Allocate(width, height);
        scene->OnSize(&window, width, height);
        scene->OnLayout();
    }
    // Frame-timer ticks 30 ms apart: messages, timed actions, a frame.
    void Tick(int32_t count = 1)
    {
        for (int32_t i = 0; i < count; ++i) {
            g_now += 30;
            scene->RunFrameTick();
        }
    }
    // Ticks until no timed action has worked on the cards for three ticks (at most three
    // seconds): a glide's arrival may start the next glide one tick later.
    void Settle()
    {
        int32_t quiet = 0;
        for (int32_t i = 0; i < 100 && quiet < 3; ++i) {
            Tick();
            bool moving = false;
            for (int32_t c = 0; c < kCardCount; ++c) {
                CCardSprite* card = scene->GetCard(c);
                if (card && card->IsMoving()) moving = true;
            }
            quiet = moving ? 0 : quiet + 1;
        }
    }
    // The picture on the window now: one frame drawn and painted.
    void Paint()
    {
        scene->InvalidateScreen();
        Tick();
        scene->Paint(&window);
    }
    uint32_t PixelAt(int32_t x, int32_t y) const { return window.Pixel(x, y) & 0xFFFFFF; }

    void PointerTo(int32_t x, int32_t y)
    {
        scene->OnMouseMove(0, x, y);
        scene->ProcessMessages();
    }
    CSeatPanel* OwnSeat() { return scene->GetSeat(app.chair); }
    CSeatPanel* SeatAt(int32_t view) { return scene->GetSeat(scene->ViewSeatToChair(view)); }
    bool LogHas(const std::string& text) const { return m_log->Contains(text); }

    TestSceneApp app;
    std::unique_ptr<RecordingScene> scene;
    HeadlessTarget window;
    soundtest::RecordingPlatform m_sound;

private:
    TempDir m_dir;
    std::unique_ptr<LogWatch> m_log;
    RecordingPlatform m_resources;
    NoHost m_host;
    EngineClockSource m_previousClock = nullptr;
    SoundPlatform* m_previousSound = nullptr;
};

}  // namespace scenetest
