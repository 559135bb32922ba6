// The game application as the table scene sees it: the scene is the application's and reaches
// it; the settings the application keeps and the ones only the file holds; the players by
// chair; the store's values; the senders on a connection that is not connected.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "game/win32/cardgameapp.h"

namespace {
CCardGameApp theApp;
CSceneApp& Scene()
{
    return theApp;
}
}  // namespace

TEST(CardGameSceneApp, TheSceneIsTheApplicationsAndAsksIt)
{
    EXPECT_EQ(theApp.GetCardGameScene()->GetApp(), &Scene());
    EXPECT_EQ(theApp.GetScene(), theApp.GetCardGameScene());
    EXPECT_EQ(Scene().GetProgramName(), "dovi");
    const std::string dir = Scene().GetExeDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '\\');
    int32_t w = 0, h = 0;
    Scene().GetDisplaySize(&w, &h);
    EXPECT_EQ(w, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(h, GetSystemMetrics(SM_CYSCREEN));
}

TEST(CardGameSceneApp, AScreenshotMakesItsFolderWhenItIsMissing)
{
    // A folder of its own beside the program, as temp\ is on a first screenshot.
    const std::string folder = Scene().GetExeDir() + "shots-" + std::to_string(GetCurrentProcessId()) + "\\";
    const std::string file = folder + "dovi_1001_2026105_90807.jpg";
    DeleteFileA(file.c_str());
    RemoveDirectoryA(folder.c_str());
    ASSERT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(Scene().SaveDesktopJpeg(file));
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data));
    EXPECT_GT(data.nFileSizeLow, 0u);
    // A second one finds the folder there.
    EXPECT_TRUE(Scene().SaveDesktopJpeg(folder + "second.jpg"));
    DeleteFileA(file.c_str());
    DeleteFileA((folder + "second.jpg").c_str());
    EXPECT_TRUE(RemoveDirectoryA(folder.c_str()));
}

TEST(CardGameSceneApp, SettingsOfTheApplicationAndOfTheFile)
{
    // The application's own four go through its members (and so are what it writes on exit).
    Scene().WriteGameSetInt("SoundEffect", 1);
    EXPECT_EQ(theApp.Settings().m_SoundEffect, 1);
    EXPECT_EQ(Scene().ReadGameSetInt("SoundEffect", 0), 1);
    theApp.Settings().m_RejectKanPaiAsk = 1;
    EXPECT_EQ(Scene().ReadGameSetInt("RejectKanPaiAsk", 0), 1);
    // Any other key is the file's, written at once.
    const std::string ini = theApp.GetIniPath();
    WritePrivateProfileStringA("GAMESET", "SceneAppTestKey", nullptr, ini.c_str());
    EXPECT_EQ(Scene().ReadGameSetInt("SceneAppTestKey", 7), 7);
    Scene().WriteGameSetInt("SceneAppTestKey", 0);
    EXPECT_EQ(GetPrivateProfileIntA("GAMESET", "SceneAppTestKey", 5, ini.c_str()), 0);
    EXPECT_EQ(Scene().ReadGameSetInt("SceneAppTestKey", 7), 0);
    WritePrivateProfileStringA("GAMESET", "SceneAppTestKey", nullptr, ini.c_str());
    EXPECT_EQ(Scene().ReadGameSetInt(nullptr, 3), 3);
    Scene().WriteGameSetInt(nullptr, 3);  // nothing
}

TEST(CardGameSceneApp, PlayersStoreAndSettlement)
{
    for (int32_t chair : {-1, 8, 1000}) EXPECT_EQ(Scene().GetChairUser(chair), nullptr) << chair;
    theApp.Users().Player(2).userId = 4711;
    ASSERT_NE(Scene().GetChairUser(2), nullptr);
    EXPECT_EQ(Scene().GetChairUser(2)->userId, 4711);
    EXPECT_NE(Scene().GetChairUser(7), nullptr);

    CCardGameData* data = theApp.GetGameData();
    data->SetGameFlags(kGameFlagRunning);
    data->SetCurrentChair(3);
    data->GetStartBlock()->m_BankerRun = 2;
    data->m_ViewPermission = 1;
    EXPECT_EQ(Scene().IsRoundRunning(), 1);
    EXPECT_EQ(Scene().GetCurrentChair(), 3);
    EXPECT_EQ(Scene().GetBankerWinCount(), 2);
    EXPECT_EQ(Scene().GetStoreBlocks(), &data->Blocks());
    EXPECT_EQ(Scene().HasCardViewPermission(), 1);
    Scene().ClearCardViewPermission();
    EXPECT_EQ(Scene().HasCardViewPermission(), 0);
    // The round end's copy is what the scene's settlement reads.
    int32_t silver = -30;
    memcpy(theApp.LastSettlement() + 320, &silver, 4);
    EXPECT_EQ(Scene().GetLastSettlement()->m_SilverChanges[0], -30);
    EXPECT_EQ(Scene().IsTableClosed(), 0);
    theApp.m_TableClosed = 1;
    EXPECT_EQ(Scene().IsTableClosed(), 1);
}

TEST(CardGameSceneApp, TheScenesRequestsOnAConnectionThatIsNotConnected)
{
    std::string error;
    int32_t result = 0;
    const int32_t card = 5;
    const int32_t own[3] = {3, 13, 23};
    EXPECT_EQ(Scene().PostDiscardFor(error, 1), 0);
    EXPECT_EQ(Scene().PostTurnPassFor(error, 1), 0);
    EXPECT_EQ(Scene().PostPass(error, 1, 33), 0);
    EXPECT_EQ(Scene().SendStartGame(error), 0);
    EXPECT_EQ(Scene().PostViewCardsRequest(), 0);
    EXPECT_FALSE(theApp.Resync().IsActive());
    // The awaited ones fail with 10100 and have the table resynchronised.
    EXPECT_EQ(Scene().RequestDiscard(error, &card, 1), kGameResultNotMade);
    EXPECT_TRUE(theApp.Resync().IsActive());
    EXPECT_EQ(Scene().RequestPao(error, &result, 1, 33, own), 0);
    EXPECT_EQ(result, kGameResultNotMade);
    EXPECT_EQ(Scene().RequestPeng(error, &result, 1, 33, own), 0);
    EXPECT_EQ(result, kGameResultNotMade);
    EXPECT_EQ(Scene().RequestTurnPass(error), 0);
    EXPECT_EQ(Scene().RequestHu(error, 2, -1, 0), kGameResultNotMade);
    EXPECT_EQ(Scene().SendSceneSignalToAll(kSignalPing, 0, nullptr, 1), kGameResultNotMade);
    // Without a main frame the window operations do nothing.
    Scene().SetTableTimer(10000, 1000);
    Scene().KillTableTimer(10000);
    Scene().FlashMainWindow();
    Scene().BringMainWindowToFront();
    Scene().ClearChat();
    Scene().AppendLinkedChatText("<e=l>file:///C:/");
    int32_t t[6] = {};
    Scene().GetLocalTime(t);
    EXPECT_GE(t[0], 2000);
    EXPECT_TRUE(t[1] >= 1 && t[1] <= 12);
}
