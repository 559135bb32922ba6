// The table scene in a real window under Wine, hosted as the table view hosts it: a dealt table
// at 1024 x 768 and at 1280 x 1024 is on the screen with every card at its place and its face
// (and the names on the plates drawn with the CJK font), a hand card dragged with synthetic
// mouse messages moves to another column, and a seat's voice is heard in the captured sound.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_clock.h"
#include "engine/controls/image_button.h"
#include "engine/util/paths.h"
#include "rules/cardmodel.h"
#include "testbed/enginehost/engine_host_window.h"
#include "testbed/scenehost/scene_testbed.h"
#include "tests/common/win32/sound_capture.h"

namespace {

using scenetest::TestSceneApp;

struct Shot {
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    uint32_t At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * w + x]; }
};

class SceneWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = SetEngineClockSource([] { return static_cast<uint32_t>(GetTickCount()); });
        InstallBigCardModel();
        // The sounds are the build's top folder's, beside dovi.exe.
        app.exeDir = std::string(GetModuleFolder()) + "..\\";
    }
    void TearDown() override
    {
        host.reset();
        scene.reset();
        SetEngineClockSource(m_previous);
    }
    void Open(int32_t width, int32_t height)
    {
        scene = std::make_unique<CCardGameScene>();
        scene->SetApp(&app);
        enginehost::HostOptions options;
        options.width = width;
        options.height = height;
        options.popup = true;  // 1280 x 1024 is the whole screen of the run's display
        host = std::make_unique<enginehost::EngineHostWindow>(scene.get(), options);
        ASSERT_TRUE(host->Create("dovi table"));
        ASSERT_TRUE(Settle());
    }
    void Deal()
    {
        scene->m_StartButton->Hide();
        scenetest::DealShowcase(scene.get());
        ASSERT_TRUE(Settle());
    }
    Shot Capture(const char* name)
    {
        Shot shot;
        // The whole screen drawn again and painted, however long a loaded machine takes.
        const uint32_t drawn = host->FramesDrawn();
        scene->InvalidateScreen();
        EXPECT_TRUE(host->PumpUntil(
            [&] { return host->FramesDrawn() > drawn && !GetUpdateRect(host->Window(), nullptr, FALSE); }, 120000));
        EXPECT_TRUE(host->Capture(&shot.pixels, &shot.w, &shot.h));
        // Kept for a look at the table (the demo shows the same).
        CreateDirectoryA((std::string(GetModuleFolder()) + "..\\scene-shots").c_str(), nullptr);
        enginehost::WriteBmp(std::string(GetModuleFolder()) + "..\\scene-shots\\" + name + ".bmp", shot.pixels, shot.w,
                             shot.h);
        return shot;
    }
    void PostMouse(UINT message, WPARAM keys, int32_t x, int32_t y)
    {
        PostMessageA(host->Window(), message, keys, MAKELPARAM(x, y));
        host->PumpFor(35);
    }
    CSeatPanel* OwnSeat() { return scene->GetSeat(app.chair); }
    // Pumps until no card has moved for 200 ms (the table's own timed actions, such as the
    // banner's colour cycle, never end); the limit only catches a hang. (Capture paints first.)
    bool Settle(uint32_t limit = 120000)
    {
        const DWORD start = GetTickCount();
        DWORD quietSince = GetTickCount();
        while (GetTickCount() - start < limit) {
            host->PumpFor(20);
            bool moving = false;
            for (int32_t i = 0; i < kCardCount; ++i) {
                CCardSprite* card = scene->GetCard(i);
                if (card && card->IsMoving()) moving = true;
            }
            if (moving) quietSince = GetTickCount();
            if (GetTickCount() - quietSince >= 200) return true;
        }
        return false;
    }

    TestSceneApp app;
    std::unique_ptr<CCardGameScene> scene;
    std::unique_ptr<enginehost::EngineHostWindow> host;
    EngineClockSource m_previous = nullptr;
};

TEST_F(SceneWindowTest, ADealtTableIsOnTheScreenAtBothSizes)
{
    for (auto [w, h] : {std::pair<int32_t, int32_t>{1024, 768}, {1280, 1024}}) {
        Open(w, h);
        Deal();
        const Shot shot = Capture(("table-" + std::to_string(w) + "x" + std::to_string(h)).c_str());
        ASSERT_EQ(shot.w, w);
        ASSERT_EQ(shot.h, h);
        int32_t checked = 0;
        for (CCardSprite* card : scenetest::UncoveredCards(scene.get())) {
            EXPECT_EQ(scenetest::CardMismatches(scene.get(), card, [&](int32_t x, int32_t y) { return shot.At(x, y); }),
                      0)
                << w << "x" << h << " card " << card->m_CardId << " state " << card->m_State;
            ++checked;
        }
        EXPECT_GE(checked, 15);
        // The names on the plates: GDI's glyphs in the name colour (0x42B266 as 0xRRGGBB).
        GraphicItem* plate = OwnSeat()->BoundItem();
        int32_t inked = 0;
        for (int32_t y = plate->GetTop(); y < plate->GetBottom(); ++y) {
            for (int32_t x = plate->GetLeft(); x < plate->GetRight(); ++x) {
                if (scenetest::NearColour(shot.At(x, y), 0x66B242, 24)) ++inked;
            }
        }
        EXPECT_GE(inked, 40) << w << "x" << h;
        host.reset();
        scene.reset();
    }
}

TEST_F(SceneWindowTest, ASyntheticRightButtonDragMovesAHandCardToTheFront)
{
    Open(1024, 768);
    Deal();
    CSeatPanel* own = OwnSeat();
    const int32_t last = own->m_ColumnCount - 1;
    CCardSprite* card = own->m_Columns[last].cards[own->m_Columns[last].count - 1];
    // The card leaves its column for one of its own at the front.
    const int32_t columnsAfter = own->m_ColumnCount + (own->m_Columns[last].count == 1 ? 0 : 1);
    GraphicItem* item = card->GetPicture();
    const int32_t x = item->GetX(), y = item->GetTop() + 12;
    PostMouse(WM_MOUSEMOVE, 0, x, y);
    PostMouse(WM_RBUTTONDOWN, MK_RBUTTON, x, y);
    for (int32_t to = x - 20; to > own->m_DragBounds[0] - 40; to -= 20) PostMouse(WM_MOUSEMOVE, MK_RBUTTON, to, y);
    PostMouse(WM_RBUTTONUP, 0, own->m_DragBounds[0] - 40, y);
    PostMouse(WM_MOUSEMOVE, 0, 5, 5);  // the pointer leaves the card: its hover tint goes
    ASSERT_TRUE(Settle());
    EXPECT_EQ(card->m_Row, 0);
    EXPECT_EQ(own->m_ColumnCount, columnsAfter);
    const Shot shot = Capture("table-dragged");
    const SeatPoint p = own->GetCardPosition(card);
    EXPECT_EQ(item->GetX(), p.x);
    EXPECT_EQ(scenetest::CardMismatches(scene.get(), card, [&](int32_t px, int32_t py) { return shot.At(px, py); }), 0);
}

// The loudness of each 10 ms of a sound, from its first audible sample on.
std::vector<double> Envelope(const std::vector<double>& samples, int32_t rate)
{
    size_t first = 0;
    while (first < samples.size() && std::fabs(samples[first]) < 0.02) ++first;
    std::vector<double> out;
    const size_t window = static_cast<size_t>(rate / 100);
    for (size_t at = first; window && at + window <= samples.size(); at += window) {
        double sum = 0;
        for (size_t i = at; i < at + window; ++i) sum += samples[i] * samples[i];
        out.push_back(std::sqrt(sum / window));
    }
    return out;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b)
{
    const size_t n = std::min(a.size(), b.size());
    if (n < 10) return 0;
    double ma = 0, mb = 0;
    for (size_t i = 0; i < n; ++i) ma += a[i], mb += b[i];
    ma /= n;
    mb /= n;
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

TEST_F(SceneWindowTest, ASeatSpeaksWithTheVoiceOfItsFolder)
{
    ASSERT_FALSE(soundcapture::CaptureFolder().empty()) << "DOVI_SOUND_CAPTURE is not set";
    app.settings["Language"] = 0;  // Mandarin
    Open(1024, 768);
    CSeatPanel* seat = scene->GetSeat(1);  // voice flag 1: folder 11
    ASSERT_EQ(seat->m_VoiceFolder, app.exeDir + "sound\\11\\");
    soundcapture::Played source;
    ASSERT_TRUE(soundcapture::ReadCapture(seat->m_VoiceFolder + "碰三大.wav", &source));
    // The whole call, and this call: its loudness runs as the file's does. The scene's start may
    // have sounds of its own still on their way into the capture (the audio library beside the
    // test keeps one output open from the scene's start), so the call is found among them.
    const std::vector<double> shape = Envelope(source.samples, source.rate);
    auto isCall = [&](const soundcapture::Heard& h) {
        return std::fabs(h.SoundSeconds() - source.SoundSeconds()) < 0.15 &&
               Correlation(Envelope(h.samples, h.rate), shape) > 0.8;
    };
    const size_t before = soundcapture::Sounds().size();
    seat->PlayVoice("碰三大.wav");
    ASSERT_TRUE(soundcapture::WaitForSounds(before + 1));
    std::vector<soundcapture::Heard> heard = soundcapture::Sounds();
    for (const DWORD start = GetTickCount(); std::none_of(heard.begin(), heard.end(), isCall) && GetTickCount() - start < 60000;) {
        Sleep(20);
        heard = soundcapture::Sounds();
    }
    EXPECT_EQ(std::count_if(heard.begin(), heard.end(), isCall), 1);
    soundcapture::ClearCaptures();
}

}  // namespace
