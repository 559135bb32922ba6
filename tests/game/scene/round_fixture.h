// The round's tests: a scripted case replayed against the table scene on the headless engine
// (testbed/scenehost/round_driver.h), with the helpers the tests read the table by.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/gamedata_layout.h"
#include "game/gamewire_layout.h"
#include "testbed/gamescript/replay.h"
#include "testbed/scenehost/round_driver.h"
#include "tests/game/scene/scene_fixture.h"

namespace scenetest {

class RoundTest : public SceneTest {
protected:
    static constexpr int32_t kUser = RoundDriver::kUser, kRoom = RoundDriver::kRoom, kTable = RoundDriver::kTable;

    void SetUp() override
    {
        SceneTest::SetUp();
        m_driver = std::make_unique<RoundDriver>(app, g_now);
    }
    void TearDown() override
    {
        for (const std::string& e : m_driver->composeErrors) ADD_FAILURE() << "a request not built: " << e;
        SceneTest::TearDown();
    }

    void Load(const std::string& name)
    {
        std::string error;
        ASSERT_TRUE(m_driver->Load(std::string(DOVI_GAME_CASES) + "/" + name, &error)) << error;
    }
    // The host's start-up and the table entered; then the script begins.
    void Begin(int32_t width = 1024, int32_t height = 768)
    {
        Start(width, height, false);
        scene->realRestore = true;
        scene->OnGlobalInit();
        scene->OnGameStart();
        scene->OnLayout();
        m_driver->Begin(scene.get());
    }
    void Deliver(int32_t code, const uint8_t* data, int32_t length) { m_driver->Deliver(code, data, length); }
    void Advance(uint32_t ms) { m_driver->Advance(ms); }
    bool RunToMark(const std::string& mark, uint32_t ms = 20000) { return m_driver->RunToMark(mark, ms); }
    bool RunUntilDone(uint32_t ms = 60000) { return m_driver->RunUntilDone(ms); }
    std::string ScriptLog() const { return m_driver->ScriptLog(); }
    ScriptReplay& Replay() { return m_driver->Replay(); }

    bool ChatHas(const std::string& text) const
    {
        for (const std::string& line : app.chat)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    int32_t CountRequests(const std::string& what) const
    {
        int32_t n = 0;
        for (const auto& r : app.requests) n += r.what == what;
        return n;
    }
    // An event as a control or sprite would post it, handled at the next tick.
    void Post(int32_t type, void* data = nullptr) { scene->GetCore()->PostSystemMessage(type, data); }
    CCardSprite* OwnCard(int32_t id) { return m_driver->OwnCard(id); }
    int32_t CountState(int32_t state) const
    {
        int32_t n = 0;
        for (int32_t i = 0; i < kCardCount; ++i) {
            CCardSprite* card = scene->GetCard(i);
            n += card && card->m_State == state;
        }
        return n;
    }
    bool Visible(GraphicItem* item) const { return item && item->visible; }

private:
    std::unique_ptr<RoundDriver> m_driver;
};

}  // namespace scenetest
