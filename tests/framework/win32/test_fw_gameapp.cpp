// The application's hall link, paths, portraits and sound folders.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "framework/halllink.h"
#include "framework/win32/freefuncs_win32.h"
#include "framework/win32/gameapp.h"
#include "framework/win32/gameconnection.h"
#include "tests/common/win32/loopback.h"
#include "winlib/asyncsocket.h"
#include "zel/win32/zelconnection.h"
#include "tests/common/bytes.h"
#include "zel/zelframe.h"

namespace {

// Checks the application object against a hall window, real folders and files, and a closed
// loopback port. The tests share one g_app, so its parsed command line, in-game flag and image
// lists outlast a test; portrait checks therefore compare with a count taken just before.
// Command-line text must be parsed before the hall or server calls, because it supplies the window
// handle, the user and the port. What the application sends to the hall is caught by a window
// procedure that stores it in statics for the test to read.
class TestApp : public CGameApp {
public:
    TestApp() : CGameApp("dovitest", 21422, 3, 4) {}
    CGameConnection* GetConnection() override { return connection; }
    // Not owned: it points to a local of the running test and goes back to null before that object
    // ends.
    CGameConnection* connection = nullptr;
};
TestApp g_app;

// Keeps only the latest report. The fields are static because a window procedure has no object to
// store into.
struct HallWindow {
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        if (m == WM_COPYDATA) {
            auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
            type = static_cast<int>(cds->dwData);
            const int32_t* p = static_cast<const int32_t*>(cds->lpData);
            // The sender's buffer is valid only while the message is handled, so the values are
            // copied. The division turns bytes into 32-bit values: 188 bytes give 47.
            report.assign(p, p + cds->cbData / 4);
            return TRUE;
        }
        return DefWindowProcA(h, m, w, l);
    }
    static int type;
    static std::vector<int32_t> report;
};
int HallWindow::type = 0;
std::vector<int32_t> HallWindow::report;

// The window belongs to the calling thread, which must also destroy it.
HWND MakeWindow(const char* cls, WNDPROC proc)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = cls;
    RegisterClassA(&wc);
    return CreateWindowExA(0, cls, "", 0, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
}

}  // namespace

TEST(FwGameApp, ExitReportAndCopyDataSender)
{
    HWND hall = MakeWindow("FwTestHall", HallWindow::Proc);
    // The fourth field carries the window handle as decimal text. The twelfth, the port, is 0, and
    // the port read back is then the constructor's 21422.
    std::string line = "\"7|srv|12|" + std::to_string(reinterpret_cast<intptr_t>(hall)) + "|5|1001|3|2|1|0|T|0|0|0|0\"";
    ASSERT_TRUE(g_app.ParseCommandLineText(line.c_str()));
    EXPECT_EQ(g_app.GetServerPort(), 21422);
    // With a null argument the report still reaches the window named on the command line.
    // WM_COPYDATA is sent, not posted, so the statics can be read at once without a message loop.
    g_app.SendExitReport(nullptr);
    EXPECT_EQ(HallWindow::type, 2);
    ASSERT_EQ(HallWindow::report.size(), 47u);
    EXPECT_EQ(HallWindow::report[0], 0);
    EXPECT_EQ(HallWindow::report[1], 1001);
    EXPECT_EQ(HallWindow::report[5], 1);
    EXPECT_EQ(HallWindow::report[7], 7);
    g_app.SetInGame(1);
    g_app.SendExitReport(hall);
    EXPECT_EQ(HallWindow::type, 5);
    EXPECT_EQ(HallWindow::report[6], 1);
    // Put back because later tests use the same g_app.
    g_app.SetInGame(0);

    // Copy-data only from the hall window, whole cipher blocks only.
    std::vector<uint8_t> plain(320, 0), cipher, out;
    ZelPutInt(plain.data(), 4711);
    // Encrypted with the application's own hall key, so the sender handle is all that differs
    // between the refused calls and the accepted one.
    EncryptHallBlock(g_app.HallKey(), plain.data(), plain.size(), cipher);
    COPYDATASTRUCT cds = {kHallDataLooker, static_cast<DWORD>(cipher.size()), cipher.data()};
    HWND other = MakeWindow("FwTestOther", DefWindowProcA);
    EXPECT_FALSE(g_app.DecryptHallCopyData(other, &cds, out));
    EXPECT_FALSE(g_app.DecryptHallCopyData(nullptr, &cds, out));
    EXPECT_TRUE(g_app.DecryptHallCopyData(hall, &cds, out));
    EXPECT_EQ(ZelGetInt(out.data()), 4711);
    // Only the length changes from the accepted call; sender, key and buffer stay the same, so the
    // length alone causes the refusal.
    cds.cbData = 300;
    EXPECT_FALSE(g_app.DecryptHallCopyData(hall, &cds, out));
    DestroyWindow(other);

    // Enter data: room flags come from the room block.
    std::vector<uint8_t> enter(620 + 320, 0);
    ZelPutInt(enter.data() + 16, 1 << 14);
    ZelPutInt(enter.data() + 292, 1 << 6);
    ZelPutInt(enter.data() + 444 + 8, 1);
    GameUserInfo own;
    memset(&own, 0, sizeof own);
    own.userId = 1001;
    own.chair = 2;
    own.looker = 1;
    // The own record starts at 620, with 320 bytes reserved for it; sizeof own must stay within
    // that or the copy runs past the vector. User 1001 on chair 2 matches the command line.
    memcpy(enter.data() + 620, &own, sizeof own);
    EXPECT_TRUE(g_app.ApplyEnterData(enter.data(), enter.size()));
    EXPECT_TRUE(g_app.IsLeaveInGameForbidden());
    EXPECT_TRUE(g_app.IsRandomSeatRoom());
    DestroyWindow(hall);
    g_app.SendExitReport(nullptr);  // the hall is gone: nothing is sent, nothing breaks
}

TEST(FwGameApp, PathsPortraitsAndSoundFolders)
{
    std::string exeDir = g_app.GetExeDir();
    ASSERT_FALSE(exeDir.empty());
    EXPECT_EQ(exeDir.back(), '\\');
    EXPECT_EQ(g_app.GetIniPath(), exeDir + "dovitest.ini");
    // The expected ending is 14 characters long. A shorter address would wrap the unsigned
    // subtraction and make substr throw.
    EXPECT_EQ(g_app.GetSkinWebUrl().substr(g_app.GetSkinWebUrl().size() - 14), "skin/dovitest/");

    // A portrait whose file does not exist gets the default icon; a second call adds nothing.
    int before = ImageList_GetImageCount(g_app.LargePortraits());
    g_app.LoadPortrait(987654);
    int index = g_app.GetPortraitIndex(987654);
    EXPECT_EQ(index, before);
    g_app.LoadPortrait(987654);
    EXPECT_EQ(ImageList_GetImageCount(g_app.LargePortraits()), before + 1);
    EXPECT_EQ(ImageList_GetImageCount(g_app.SmallPortraits()), before + 1);
    EXPECT_EQ(g_app.GetPortraitIndex(5), -1);

    std::string sound = exeDir + "Sound\\";
    CreateDirectoryA(sound.c_str(), nullptr);
    CreateDirectoryA((sound + "0male").c_str(), nullptr);
    CreateDirectoryA((sound + "1female").c_str(), nullptr);
    CreateDirectoryA((sound + "2other").c_str(), nullptr);
    // Starts with 0 like a wanted folder but is a file, so it must not be listed. The handle is
    // closed at once, since its share mode of 0 would block the later delete.
    HANDLE f = CreateFileA((sound + "0file.wav").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(f);
    std::list<std::string> first, second;
    g_app.ListSoundFolders(first, second);
    // The leading character picks the list: 0 the first, 1 the second; "2other" lands in neither.
    EXPECT_EQ(first, std::list<std::string>{"0male"});
    EXPECT_EQ(second, std::list<std::string>{"1female"});
    DeleteFileA((sound + "0file.wav").c_str());
    for (const char* d : {"0male", "1female", "2other"}) RemoveDirectoryA((sound + d).c_str());
    RemoveDirectoryA(sound.c_str());
}

TEST(FwGameApp, PortraitFilesOfAnySizeKeepBothListsInStep)
{
    // The hall folder comes from the channel file; it is put back as it was afterwards.
    std::string channel = GetChannelFilePath();
    char old[MAX_PATH] = {};
    // The returned length is 0 when the entry is absent or empty; the end of the test uses it to
    // choose between restoring and removing.
    DWORD had = GetPrivateProfileStringA("SYSTEM", "ExePath", "", old, sizeof old, channel.c_str());
    std::string hall = g_app.GetExeDir() + "porthall\\";
    ASSERT_TRUE(WritePrivateProfileStringA("SYSTEM", "ExePath", (hall + "hall.exe").c_str(), channel.c_str()));
    std::string dir = g_app.GetPortraitDir();
    EXPECT_EQ(dir, hall + "Share\\Image\\portrait\\");
    // Parents come first, as CreateDirectoryA makes one level per call; the removal below runs
    // deepest first because only empty folders can go.
    for (const std::string& d : {hall, hall + "Share\\", hall + "Share\\Image\\", dir})
        CreateDirectoryA(d.c_str(), nullptr);

    // A picture twice as wide as a portrait: one image in each list.
    std::string file = dir + "4242_0.bmp";
    {
        // An image list counts images by bitmap width, so 64 pixels added unchanged to a list of
        // 32-pixel images would count as two and shift later indexes.
        const testbytes::Bytes bmp = testbytes::Bmp24(64, 32, 0x80);
        FILE* f = fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bmp.data(), bmp.size(), 1, f);
        fclose(f);
    }
    int before = ImageList_GetImageCount(g_app.LargePortraits());
    g_app.LoadPortrait(4242);
    EXPECT_EQ(g_app.GetPortraitIndex(4242), before);
    EXPECT_EQ(ImageList_GetImageCount(g_app.LargePortraits()), before + 1);
    EXPECT_EQ(ImageList_GetImageCount(g_app.SmallPortraits()), before + 1);
    // A file that is no picture gets the default icon.
    file = dir + "4243_0.bmp";
    FILE* f = fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("not a bitmap", f);
    fclose(f);
    g_app.LoadPortrait(4243);
    // 4242 took the index equal to before, so the default icon for 4243 takes the next one.
    EXPECT_EQ(g_app.GetPortraitIndex(4243), before + 1);
    EXPECT_EQ(ImageList_GetImageCount(g_app.SmallPortraits()), before + 2);

    DeleteFileA((dir + "4242_0.bmp").c_str());
    DeleteFileA(file.c_str());
    for (const std::string& d : {dir, hall + "Share\\Image\\", hall + "Share\\", hall}) RemoveDirectoryA(d.c_str());
    // A null value deletes the entry, which leaves the file without one if none was there.
    WritePrivateProfileStringA("SYSTEM", "ExePath", had ? old : nullptr, channel.c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, channel.c_str());
}

TEST(FwGameApp, AFailedStartWaitsWithItsMessagesAnswered)
{
    // The server's port is closed: the text stays three seconds, during which a window of this
    // thread still answers what another thread sends it.
    AfxSocketInit();
    RegisterSocketWindowClass();
    CGameConnection connection(nullptr, 0, 0, 0);
    g_app.connection = &connection;
    // The fourth field is 0, so there is no hall window this time, and the twelfth holds the
    // closed port.
    std::string line = "\"7|127.0.0.1|12|0|5|1001|3|2|0|0|T|" + std::to_string(testnet::ClosedLoopbackPort()) + "|0|0|0\"";
    ASSERT_TRUE(g_app.ParseCommandLineText(line.c_str()));
    HWND window = MakeWindow("FwTestWaitAnswers", DefWindowProcA);
    bool answered = false;
    std::thread helper([&] {
        // The delay places the message well inside the three-second wait, after the connection
        // attempt has begun.
        Sleep(800);
        DWORD_PTR r = 0;
        // Answered while the text stays (the limit only catches a window that never answers).
        answered = SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &r) != 0;
    });
    DWORD start = GetTickCount();
    EXPECT_FALSE(g_app.ConnectAndCheckVersion());
    // The 100 ms of slack allow for the coarse tick counter. Unsigned subtraction also survives
    // its wrap: from 0xFFFFFFF0 to 0x00000BA8 gives 3000.
    EXPECT_GE(GetTickCount() - start, 2900u);
    // Must come before answered is read, as the helper writes it. Joining fetches no messages, so
    // if the wait had fetched none either, the send would time out and leave answered false.
    helper.join();
    EXPECT_TRUE(answered);
    g_app.connection = nullptr;
    DestroyWindow(window);
}
