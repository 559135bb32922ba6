// The stand-in game hall: writes the hall's files (brnq.ini in the system folder, VevoVadi.ini in
// its folder), starts dovi.exe with CreateProcess and a command-line record, answers 0x9105 with
// the encrypted enter data, answers sign queries, reads the client's wait texts and message boxes
// (answering the boxes), and records every message and copy-data report in a file.
//
// `--help` lists the options (kUsage). The hostile options send, before the enter data,
// copy-data blocks of wrong types, lengths and contents (also from a window that is not the
// hall's) and private messages with made-up pointers to the client's frame, its communication
// thread and its wait dialog. Each is recorded.
// --looker-arrives sends a looker's record (user 7001 watching chair 2) right after the enter data;
// --hall-blocks sends, --blocks-after MS after the enter data, the blocks named in LIST: "exit"
// (the opponent 9001 on chair 3 left through the hall), "exit-other-table", "exit-other-hall",
// "game7" and "game13". The room block carries the notice web root, its period and the room flags
// given. --screenshot saves the client area of the client's frame as a BMP just before the hall
// closes it.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "framework/halllink.h"
#include "framework/userinfo.h"
#include "testbed/enginehost/window_capture.h"
#include "testbed/hall/panes.h"
#include "zel/zelframe.h"

namespace {

struct Options {
    std::string dovi, record, hallDir, cmd, levels = "新手|学徒|高手";
    std::string proxy;
    uint8_t key[16];
    int timeout = 60;
    int pollMs = 20;
    bool help = false;
    bool resetDisplay = false;
    int closeAfterEnter = -1;
    std::string closeAfterLog;  // and then only once the client's log holds this text
    int quitAfterEnter = -1;
    int players = 2;
    int boxAnswer = IDNO;
    int hostileCopyData = -1;
    bool hostilePosts = false;
    bool lookerArrives = false;
    std::string hallBlocks;
    int blocksAfter = 300;
    std::string noticeRoot;
    int noticePeriod = 0;
    int roomFlagsA = 0;
    int roomFlagsB = 0;
    std::string screenshot;
    bool layout = false;
    std::string clicks;
    int clickAfter = 1000;
    std::string taskbar;
    std::vector<std::pair<int, std::string>> chats;  // ms after the enter data, text
    int callAfter = -1;
    std::vector<std::pair<int, int32_t>> viewPermissions;  // ms after the enter data, looker-on
    int32_t callUser = 0;
    std::string readPanes;
    // The game's dialogs and pop-ups: texts typed into controls first, then the answers.
    std::vector<std::pair<int, std::string>> dialogTexts;
    std::vector<int> leaveAnswers = {IDCANCEL};
    std::vector<int> settingsToggles = {1032};
    int popupAnswer = 0;  // 0: a pop-up is left to run out
} g_o;

FILE* g_record = nullptr;
HWND g_hall = nullptr;
HWND g_frame = nullptr;
DWORD g_pid = 0;
HANDLE g_process = nullptr;
struct WaitDialogSeen {
    std::string text;
    bool visible = false;
};
std::map<HWND, WaitDialogSeen> g_seenTexts;
const UINT WM_HALL_SEND_ENTER = WM_APP + 1;
const UINT_PTR kPollTimer = 1, kCloseTimer = 2, kDeadlineTimer = 3, kQuitTimer = 4, kBlocksTimer = 5,
                kClickTimer = 6, kCallTimer = 7, kChatTimerFirst = 100,
                kViewTimerFirst = 200;
std::vector<int> g_clicks;
size_t g_nextClick = 0;
std::map<HWND, bool> g_settingsAnswered;
std::map<HWND, bool> g_gameDialogSeen;

// What the client's panes show, into the file of --read-panes (the client's own bytes).
void ReadPanesInto(const std::string& file)
{
    std::string text = hallpanes::ReadPanes(g_process, g_frame);
    FILE* f = fopen(file.c_str(), "wb");
    if (!f) return;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// Wall-clock milliseconds since 1970 (the stamps the start-up benchmark compares).
long long NowMs()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return static_cast<long long>(((static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime) -
                                  116444736000000000ull) /
           10000;
}

// When the client ended, on the clock of the "started" line (for start-up timings).
void RecordExitTime();

void Record(const char* format, ...)
{
    if (!g_record)
        return;
    va_list args;
    va_start(args, format);
    vfprintf(g_record, format, args);
    va_end(args);
    fputc('\n', g_record);
    fflush(g_record);
}

std::vector<uint8_t> BuildEnterData(int32_t userId, int32_t table, int32_t chair, int32_t looker)
{
    std::vector<uint8_t> b(620, 0);
    ZelPutInt(b.data() + 12, 5);                    // notice file key
    ZelPutInt(b.data() + 16, g_o.roomFlagsA);
    strcpy(reinterpret_cast<char*>(b.data() + 20), "测试区");
    strncpy(reinterpret_cast<char*>(b.data() + 148), g_o.noticeRoot.c_str(), 63);
    strcpy(reinterpret_cast<char*>(b.data() + 212), "测试房间");
    ZelPutInt(b.data() + 280, g_o.noticePeriod);
    ZelPutInt(b.data() + 292, g_o.roomFlagsB);
    ZelPutInt(b.data() + 304, 77);                  // enter value
    ZelPutInt(b.data() + 320, g_o.levels.empty() ? 0 : 1);
    ZelPutInt(b.data() + 444, table);
    int players = g_o.players;
    ZelPutInt(b.data() + 444 + 8, players);
    ZelPutInt(b.data() + 444 + 12, looker ? 1 : 0);
    auto add = [&](int32_t id, int32_t c, int32_t l, const char* name) {
        GameUserInfo u;
        memset(&u, 0, sizeof u);
        u.userId = id;
        u.status = 0;
        u.chair = c;
        u.tableNo = table;
        u.looker = l;
        u.portraitId = c % 8 + 1;  // one of the hall's portraits by chair
        u.level = 1;
        u.silver = 1000;
        strncpy(u.name, name, sizeof u.name - 1);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&u);
        b.insert(b.end(), p, p + sizeof u);
    };
    // A looker watches the first opponent, who sits on the looker's chair.
    int other = 0;
    for (int i = 0; i < players; ++i) {
        if (!looker && i == 0) {
            add(userId, chair, 0, "自己");
        } else {
            int c = (chair + (looker ? 0 : 1) + other) % 4;
            ++other;
            add(9000 + i, c, 0, "对手");
        }
    }
    if (looker)
        add(userId, chair, 1, "旁观者");
    if (!g_o.levels.empty()) {
        std::vector<uint8_t> t(360, 0);
        memcpy(t.data(), g_o.levels.data(), g_o.levels.size() < 359 ? g_o.levels.size() : 359);
        b.insert(b.end(), t.begin(), t.end());
    }
    return b;
}

std::string WindowText(HWND h)
{
    char text[1024] = {};
    GetWindowTextA(h, text, sizeof text);
    return text;
}

BOOL CALLBACK FindBoxText(HWND child, LPARAM param)
{
    std::string* best = reinterpret_cast<std::string*>(param);
    char cls[32] = {};
    GetClassNameA(child, cls, sizeof cls);
    if (_stricmp(cls, "Static") == 0) {
        std::string t = WindowText(child);
        if (t.size() > best->size())
            *best = t;
    }
    return TRUE;
}

// An edit control keeps its text itself: it is asked for it (the system carries the message
// across processes), where GetWindowText would read only the window's caption.
std::string ItemText(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    char text[1024] = {};
    DWORD_PTR got = 0;
    if (item)
        SendMessageTimeoutA(item, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 2000, &got);
    return text;
}

// The game's own dialogs: the leave request, another player's leave request and the card-view
// request (both slide up and answer by their links), the player details. Each is recorded once
// and answered as the options say; true when the window was one of them.
bool InspectGameDialog(HWND h)
{
    const bool leaveDialog = GetDlgItem(h, 1912) != nullptr;
    const bool leavePopup = GetDlgItem(h, 1909) != nullptr;
    const bool viewPopup = GetDlgItem(h, 1017) != nullptr;
    const bool details = GetDlgItem(h, 1040) != nullptr;
    if (!leaveDialog && !leavePopup && !viewPopup && !details)
        return false;
    // The detail dialog is recorded once it shows a user.
    if (g_gameDialogSeen[h] || (details && ItemText(h, 1040).empty()))
        return true;
    g_gameDialogSeen[h] = true;
    for (const auto& t : g_o.dialogTexts)
        if (HWND item = GetDlgItem(h, t.first))
            SetWindowTextA(item, t.second.c_str());
    if (leaveDialog) {
        HWND forced = GetDlgItem(h, IDOK);
        Record("leave dialog %s %s, forced exit %s", ItemText(h, 1912).c_str(),
               IsWindowEnabled(GetDlgItem(h, 1912)) ? "enabled" : "disabled",
               forced && IsWindowVisible(forced) ? "shown" : "hidden");
        // Enter in the reason box first: it must neither send nor close.
        if (HWND reason = GetDlgItem(h, 1911)) {
            PostMessageA(reason, WM_KEYDOWN, VK_RETURN, 0);
            PostMessageA(reason, WM_KEYUP, VK_RETURN, 0);
        }
        for (int answer : g_o.leaveAnswers)
            PostMessageA(h, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
    } else if (leavePopup) {
        Record("leave popup %s: %s", ItemText(h, 1908).c_str(), ItemText(h, 1913).c_str());
        if (g_o.popupAnswer)
            PostMessageA(h, WM_COMMAND, MAKEWPARAM(g_o.popupAnswer, STN_CLICKED), 0);
    } else if (viewPopup) {
        Record("card-view popup %s", ItemText(h, 1015).c_str());
        if (g_o.popupAnswer)
            PostMessageA(h, WM_COMMAND, MAKEWPARAM(g_o.popupAnswer, STN_CLICKED), 0);
    } else {
        Record("detail dialog %s silver %s level %s win rate %s disconnect rate %s watched %s", ItemText(h, 1040).c_str(),
               ItemText(h, 1044).c_str(), ItemText(h, 1047).c_str(), ItemText(h, 1053).c_str(),
               ItemText(h, 1048).c_str(), ItemText(h, 1056).c_str());
    }
    return true;
}

BOOL CALLBACK InspectWindow(HWND h, LPARAM)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid != g_pid)
        return TRUE;
    char cls[32] = {};
    GetClassNameA(h, cls, sizeof cls);
    if (strcmp(cls, "#32770") != 0)
        return TRUE;
    HWND waitText = GetDlgItem(h, 1009);
    if (waitText) {
        // A text stays in the dialog after it is hidden: a text shown and hidden again between
        // two looks (a quick connection) is still recorded, then the hiding.
        const std::string t = WindowText(waitText);
        const bool visible = IsWindowVisible(h) != 0;
        WaitDialogSeen& seen = g_seenTexts[h];
        if (!t.empty() && seen.text != t) {
            seen.text = t;
            Record("wait-text %s", t.c_str());
        }
        if (seen.visible && !visible)
            Record("wait-text (hidden)");
        seen.visible = visible;
        return TRUE;
    }
    if (!IsWindowVisible(h))
        return TRUE;
    // The client's settings dialog: its two check boxes are recorded, the sound effects switched
    // over, and the dialog confirmed, once.
    if (HWND sound = GetDlgItem(h, 1032)) {
        if (!g_settingsAnswered[h]) {
            g_settingsAnswered[h] = true;
            Record("settings dialog sound %d reject %d", SendMessageA(sound, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0,
                   SendMessageA(GetDlgItem(h, 1067), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0);
            for (int id : g_o.settingsToggles)
                if (HWND box = GetDlgItem(h, id))
                    PostMessageA(box, BM_CLICK, 0, 0);
            PostMessageA(h, WM_COMMAND, IDOK, 0);
        }
        return TRUE;
    }
    if (InspectGameDialog(h))
        return TRUE;
    std::string text;
    EnumChildWindows(h, FindBoxText, reinterpret_cast<LPARAM>(&text));
    Record("box %s", text.c_str());
    PostMessageA(h, WM_COMMAND, g_o.boxAnswer, 0);
    PostMessageA(h, WM_COMMAND, IDOK, 0);
    return TRUE;
}

struct CmdFields {
    int32_t userId = 0, table = 0, chair = 0, looker = 0;
} g_cmdFields;

void ParseCmdFields(const std::string& cmd)
{
    std::string s = cmd;
    if (!s.empty() && s[0] == '"')
        s = s.substr(1, s.size() >= 2 ? s.size() - 2 : 0);
    std::vector<std::string> f;
    size_t start = 0;
    for (;;) {
        size_t bar = s.find('|', start);
        f.push_back(s.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    if (f.size() >= 9) {
        g_cmdFields.userId = atoi(f[5].c_str());
        g_cmdFields.table = atoi(f[6].c_str());
        g_cmdFields.chair = atoi(f[7].c_str());
        g_cmdFields.looker = atoi(f[8].c_str());
    }
}

// ---- hostile modes -----------------------------------------------------------------------------

// The client's wait dialog (owned by its communication thread).
BOOL CALLBACK FindWaitDialog(HWND h, LPARAM param)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    char cls[32] = {};
    GetClassNameA(h, cls, sizeof cls);
    if (pid == g_pid && strcmp(cls, "#32770") == 0 && GetDlgItem(h, 1009)) {
        *reinterpret_cast<HWND*>(param) = h;
        return FALSE;
    }
    return TRUE;
}

bool SendBlock(HWND from, HWND frame, ULONG_PTR type, const std::vector<uint8_t>& bytes)
{
    COPYDATASTRUCT cds = {type, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : const_cast<uint8_t*>(bytes.data())};
    DWORD_PTR r = 0;
    LRESULT ok = SendMessageTimeoutA(frame, WM_COPYDATA, reinterpret_cast<WPARAM>(from), reinterpret_cast<LPARAM>(&cds),
                                     SMTO_NORMAL, 5000, &r);
    Record("hostile copydata type %lu size %u %s", static_cast<unsigned long>(type),
           static_cast<unsigned>(bytes.size()), ok ? "delivered" : "failed");
    return ok != 0;
}

void SendHostileCopyData(HWND hall, HWND frame)
{
    std::mt19937 random(static_cast<uint32_t>(g_o.hostileCopyData));
    auto garbage = [&](size_t n) {
        std::vector<uint8_t> b(n);
        for (auto& x : b)
            x = static_cast<uint8_t>(random());
        return b;
    };
    auto sealed = [&](const std::vector<uint8_t>& plain) {
        std::vector<uint8_t> cipher;
        EncryptHallBlock(g_o.key, plain.data(), plain.size(), cipher);
        return cipher;
    };
    // Wrong lengths of the enter block: empty, one byte, not a whole cipher block, and huge.
    const size_t lengths[] = {0, 1, 15, 17, 620, 1000000};
    for (size_t n : lengths)
        SendBlock(hall, frame, kHallDataEnter, garbage(n));
    // Types the client has no use for, and the sign answer at the frame.
    const ULONG_PTR types[] = {0, 2, 3, 5, 14, 99, 0xFFFFFFFFu};
    for (ULONG_PTR t : types)
        SendBlock(hall, frame, t, sealed(garbage(1 + random() % 700)));
    // Garbage contents that decrypt: the enter block, a looker record, the hall's other blocks.
    const ULONG_PTR decrypting[] = {kHallDataEnter, kHallDataLooker, kHallDataPlayerLeft, kHallDataGame7,
                                    kHallDataGame13, kHallDataSignAnswer};
    for (ULONG_PTR t : decrypting) {
        SendBlock(hall, frame, t, sealed(garbage(1632)));
        SendBlock(hall, frame, t, sealed(garbage(sizeof(GameUserInfo))));
    }
    // A sound enter block from a window that is not the hall.
    HWND other = CreateWindowExA(0, "STATIC", "not the hall", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    std::vector<uint8_t> plain = BuildEnterData(g_cmdFields.userId, g_cmdFields.table, g_cmdFields.chair, g_cmdFields.looker);
    SendBlock(other, frame, kHallDataEnter, sealed(plain));
    SendBlock(nullptr, frame, kHallDataEnter, sealed(plain));
    // Sign answers nobody asked for at the wait dialog (owned by the communication thread): of
    // wrong lengths, with garbage, and from the other window.
    HWND wait = nullptr;
    EnumWindows(FindWaitDialog, reinterpret_cast<LPARAM>(&wait));
    if (wait) {
        SendBlock(hall, wait, kHallDataSignAnswer, garbage(0));
        SendBlock(hall, wait, kHallDataSignAnswer, garbage(1));
        SendBlock(hall, wait, kHallDataSignAnswer, sealed(garbage(272)));
        SendBlock(other, wait, kHallDataSignAnswer, sealed(garbage(272)));
        SendBlock(hall, wait, kHallDataEnter, sealed(plain));
    }
    DestroyWindow(other);
}

std::vector<uint8_t> LookerRecord()
{
    GameUserInfo u;
    memset(&u, 0, sizeof u);
    u.userId = 7001;
    u.tableNo = g_cmdFields.table;
    u.chair = 2;
    u.looker = 1;
    strcpy(u.name, "旁观甲");
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&u);
    return std::vector<uint8_t>(p, p + sizeof u);
}

void SendSealed(HWND hall, HWND frame, ULONG_PTR type, const std::vector<uint8_t>& plain, const char* what)
{
    std::vector<uint8_t> cipher;
    EncryptHallBlock(g_o.key, plain.data(), plain.size(), cipher);
    COPYDATASTRUCT cds = {type, static_cast<DWORD>(cipher.size()), cipher.data()};
    DWORD_PTR r = 0;
    LRESULT ok = SendMessageTimeoutA(frame, WM_COPYDATA, reinterpret_cast<WPARAM>(hall), reinterpret_cast<LPARAM>(&cds),
                                     SMTO_NORMAL, 5000, &r);
    Record("block %s type %lu sent %s", what, static_cast<unsigned long>(type), ok ? "delivered" : "failed");
}

void SendHallBlocks(HWND hall, HWND frame)
{
    size_t start = 0;
    const std::string& list = g_o.hallBlocks;
    while (start < list.size()) {
        size_t end = list.find(',', start);
        std::string name = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? list.size() : end + 1;
        std::vector<uint8_t> b(16, 0);
        int32_t hallWnd = static_cast<int32_t>(reinterpret_cast<intptr_t>(hall));
        if (name == "exit" || name == "exit-other-table" || name == "exit-other-hall") {
            ZelPutInt(b.data(), name == "exit-other-hall" ? 1234 : hallWnd);
            ZelPutInt(b.data() + 4, 9001);
            ZelPutInt(b.data() + 8, g_cmdFields.table + (name == "exit-other-table" ? 1 : 0));
            ZelPutInt(b.data() + 12, 3);
            SendSealed(hall, frame, kHallDataPlayerLeft, b, name.c_str());
        } else if (name == "game7") {
            SendSealed(hall, frame, kHallDataGame7, LookerRecord(), name.c_str());
        } else if (name == "game13") {
            SendSealed(hall, frame, kHallDataGame13, std::vector<uint8_t>(32, 7), name.c_str());
        }
    }
}

void PostHostileMessages(HWND frame)
{
    HWND wait = nullptr;
    EnumWindows(FindWaitDialog, reinterpret_cast<LPARAM>(&wait));
    DWORD commThread = wait ? GetWindowThreadProcessId(wait, nullptr) : 0;
    Record("hostile posts: frame %ld, wait dialog %ld, thread %s", static_cast<long>(reinterpret_cast<intptr_t>(frame)),
           static_cast<long>(reinterpret_cast<intptr_t>(wait)), commThread ? "found" : "not found");
    // The library's delivery, the frame's own steps and the communication thread's messages, with
    // pointers that point nowhere (or into this process).
    const WPARAM bogus[] = {0x7E9, 0x12345678, 0xFFFFFFF0u};
    const UINT frameMessages[] = {0x7E9, 0x8615, 0x8616, 0x854D, 0x854E, 0x8550, 0x85B4, 0x85B5, 0x724};
    for (UINT m : frameMessages)
        for (WPARAM w : bogus)
            PostMessageA(frame, m, w, static_cast<LPARAM>(w + 8));
    if (commThread) {
        const UINT threadMessages[] = {0x7E9, 0x8550, 0x85B4};
        for (UINT m : threadMessages)
            for (WPARAM w : bogus)
                PostThreadMessageA(commThread, m, w, static_cast<LPARAM>(w + 8));
        // A frame that is not the client's, and a stop that the client did not ask for.
        PostThreadMessageA(commThread, 0x854D, reinterpret_cast<WPARAM>(g_hall), 0);
        PostThreadMessageA(commThread, 0x854D, 0x7E9, 0);
        PostThreadMessageA(commThread, 0x854E, 0, 0);
    }
    if (wait)
        for (WPARAM w : bogus)
            PostMessageA(wait, 0x85B4, w, 0);
    // The same as thread messages of the frame's own thread.
    if (DWORD mainThread = GetWindowThreadProcessId(frame, nullptr))
        for (UINT m : frameMessages)
            for (WPARAM w : bogus)
                PostThreadMessageA(mainThread, m, w, static_cast<LPARAM>(w + 8));
    Record("hostile posts done");
}

// The client's frame as it is laid out: the screen, the frame's window, and every window inside it
// with its class, id and rectangle in the frame's client coordinates.
BOOL CALLBACK RecordChild(HWND child, LPARAM param)
{
    HWND frame = reinterpret_cast<HWND>(param);
    char cls[64] = {};
    GetClassNameA(child, cls, sizeof cls);
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, frame, reinterpret_cast<POINT*>(&r), 2);
    Record("layout child %s id %d at %ld,%ld size %ldx%ld visible %d", cls, GetDlgCtrlID(child), r.left, r.top,
           r.right - r.left, r.bottom - r.top, IsWindowVisible(child) ? 1 : 0);
    return TRUE;
}

void RecordLayout(HWND frame)
{
    RECT w, c;
    GetWindowRect(frame, &w);
    GetClientRect(frame, &c);
    Record("layout screen %dx%d", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    Record("layout frame at %ld,%ld size %ldx%ld client %ldx%ld zoomed %d", w.left, w.top, w.right - w.left,
           w.bottom - w.top, c.right, c.bottom, IsZoomed(frame) ? 1 : 0);
    EnumChildWindows(frame, RecordChild, reinterpret_cast<LPARAM>(frame));
}

// The client's control with the id inside its frame.
struct FindControl {
    int id;
    HWND found;
};
BOOL CALLBACK FindControlById(HWND child, LPARAM param)
{
    FindControl* f = reinterpret_cast<FindControl*>(param);
    if (GetDlgCtrlID(child) == f->id) {
        f->found = child;
        return FALSE;
    }
    return TRUE;
}

// A taskbar of our own at an edge of the screen ("left,60"), as the client finds the system's.
void MakeTaskbar(HINSTANCE instance)
{
    if (g_o.taskbar.empty())
        return;
    const std::string edge = g_o.taskbar.substr(0, g_o.taskbar.find(','));
    const size_t comma = g_o.taskbar.find(',');
    const int size = comma == std::string::npos ? 40 : atoi(g_o.taskbar.c_str() + comma + 1);
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    RECT r = {0, h - size, w, h};
    if (edge == "top") r = {0, 0, w, size};
    else if (edge == "left") r = {0, 0, size, h};
    else if (edge == "right") r = {w - size, 0, w, h};
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance;
    wc.lpszClassName = "Shell_TrayWnd";
    RegisterClassA(&wc);
    HWND bar = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, r.left,
                               r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, nullptr);
    Record("taskbar %s at %ld,%ld size %ldx%ld %s", edge.c_str(), r.left, r.top, r.right - r.left, r.bottom - r.top,
           bar ? "made" : "failed");
}

// The client area of a window of the client as it is on the screen (with every child window),
// as a BMP.
bool SaveScreenshot(HWND window, const std::string& file)
{
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    return enginehost::CaptureClientArea(window, true, &pixels, &w, &h) && enginehost::WriteBmp(file, pixels, w, h);
}

// Whether the client's daily log (Game*.log beside the client) holds the text, as bytes.
bool ClientLogHas(const std::string& text)
{
    std::string folder = g_o.dovi.substr(0, g_o.dovi.find_last_of("\\/") + 1);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "Game*.log").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    bool has = false;
    do {
        std::ifstream in(folder + found.cFileName, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        has = bytes.find(text) != std::string::npos;
    } while (!has && FindNextFileA(search, &found));
    FindClose(search);
    return has;
}

LRESULT CALLBACK HallProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    switch (m) {
    case kHallMsgFrameReady:
        Record("msg 0x9105 frame %ld table %ld", static_cast<long>(w), static_cast<long>(l));
        g_frame = reinterpret_cast<HWND>(w);
        PostMessageA(h, WM_HALL_SEND_ENTER, w, 0);
        return 0;
    case kHallMsgPassValue:
    case kHallMsgAskPlayer:
        Record("msg 0x%X frame %ld value %ld", m, static_cast<long>(w), static_cast<long>(l));
        return 0;
    case kHallMsgSignQuery: {
        Record("msg 0x910C dialog %ld query %ld", static_cast<long>(w), static_cast<long>(l));
        std::vector<uint8_t> answer(272, 0);
        ZelPutInt(answer.data(), g_cmdFields.userId);
        strcpy(reinterpret_cast<char*>(answer.data() + 8), "signed-by-hall");
        ZelPutInt(answer.data() + 268, static_cast<int32_t>(l));
        std::vector<uint8_t> cipher;
        EncryptHallBlock(g_o.key, answer.data(), answer.size(), cipher);
        COPYDATASTRUCT cds = {kHallDataSignAnswer, static_cast<DWORD>(cipher.size()), cipher.data()};
        DWORD_PTR r = 0;
        SendMessageTimeoutA(reinterpret_cast<HWND>(w), WM_COPYDATA, reinterpret_cast<WPARAM>(h),
                            reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 5000, &r);
        return 0;
    }
    case WM_HALL_SEND_ENTER: {
        HWND frame = reinterpret_cast<HWND>(w);
        if (g_o.hostilePosts)
            PostHostileMessages(frame);
        if (g_o.hostileCopyData >= 0)
            SendHostileCopyData(h, frame);
        std::vector<uint8_t> plain =
            BuildEnterData(g_cmdFields.userId, g_cmdFields.table, g_cmdFields.chair, g_cmdFields.looker);
        std::vector<uint8_t> cipher;
        EncryptHallBlock(g_o.key, plain.data(), plain.size(), cipher);
        COPYDATASTRUCT cds = {kHallDataEnter, static_cast<DWORD>(cipher.size()), cipher.data()};
        DWORD_PTR r = 0;
        const long long sentAt = NowMs();
        LRESULT ok = SendMessageTimeoutA(frame, WM_COPYDATA, reinterpret_cast<WPARAM>(h),
                                         reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 5000, &r);
        Record("enter-data sent %u bytes %s at %lld", static_cast<unsigned>(cipher.size()), ok ? "delivered" : "failed",
               sentAt);
        if (g_o.lookerArrives)
            SendSealed(h, frame, kHallDataLooker, LookerRecord(), "looker");
        if (!g_o.hallBlocks.empty())
            SetTimer(h, kBlocksTimer, g_o.blocksAfter, nullptr);
        if (!g_o.clicks.empty()) {
            size_t start = 0;
            while (start < g_o.clicks.size()) {
                size_t end = g_o.clicks.find(',', start);
                g_clicks.push_back(atoi(g_o.clicks.c_str() + start));
                start = end == std::string::npos ? g_o.clicks.size() : end + 1;
            }
            SetTimer(h, kClickTimer, g_o.clickAfter, nullptr);
        }
        if (g_o.closeAfterEnter >= 0)
            SetTimer(h, kCloseTimer, g_o.closeAfterEnter, nullptr);
        if (g_o.quitAfterEnter >= 0)
            SetTimer(h, kQuitTimer, g_o.quitAfterEnter, nullptr);
        if (!g_o.chats.empty()) SetTimer(h, kChatTimerFirst, static_cast<UINT>(g_o.chats[0].first), nullptr);
        if (g_o.callAfter >= 0)
            SetTimer(h, kCallTimer, static_cast<UINT>(g_o.callAfter), nullptr);
        for (size_t i = 0; i < g_o.viewPermissions.size(); ++i)
            SetTimer(h, kViewTimerFirst + i, static_cast<UINT>(g_o.viewPermissions[i].first), nullptr);
        return 0;
    }
    case WM_COPYDATA: {
        const COPYDATASTRUCT* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
        if (!cds)
            return 0;
        Record("copydata type %lu size %lu from %ld", static_cast<unsigned long>(cds->dwData),
               static_cast<unsigned long>(cds->cbData), static_cast<long>(w));
        if ((cds->dwData == kExitReportNormal || cds->dwData == kExitReportInGame) &&
            cds->cbData == sizeof(int32_t) * kExitReportInts && cds->lpData) {
            const int32_t* r = static_cast<const int32_t*>(cds->lpData);
            Record("exit-report type %lu frame %d user %d table %d chair %d reqmajor %d looker %d ingame %d game %d "
                   "reqminor %d",
                   static_cast<unsigned long>(cds->dwData), r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8]);
        }
        return TRUE;
    }
    case WM_TIMER:
        if (w == kPollTimer) {
            EnumWindows(InspectWindow, 0);
            DWORD code = 0;
            if (g_process && GetExitCodeProcess(g_process, &code) && code != STILL_ACTIVE) {
                EnumWindows(InspectWindow, 0);
                Record("exited code %lu", static_cast<unsigned long>(code));
                RecordExitTime();
                PostQuitMessage(0);
            }
        } else if (w == kCloseTimer) {
            KillTimer(h, kCloseTimer);
            if (!g_o.closeAfterLog.empty() && !ClientLogHas(g_o.closeAfterLog)) {
                // The close waits for what the client is to log first (the hall's time-out ends a hang).
                SetTimer(h, kCloseTimer, 100, nullptr);
                return 0;
            }
            if (g_o.layout)
                RecordLayout(g_frame);
            if (!g_o.screenshot.empty())
                Record("screenshot %s", SaveScreenshot(g_frame, g_o.screenshot) ? "saved" : "failed");
            if (!g_o.readPanes.empty()) {
                ReadPanesInto(g_o.readPanes);
                Record("panes read");
            }
            Record("closing the client's frame");
            PostMessageA(g_frame, WM_CLOSE, 0, 0);
        } else if (w == kClickTimer) {
            if (g_nextClick >= g_clicks.size()) {
                KillTimer(h, kClickTimer);
            } else {
                FindControl f = {g_clicks[g_nextClick++], nullptr};
                EnumChildWindows(g_frame, FindControlById, reinterpret_cast<LPARAM>(&f));
                Record("click %d %s", f.id, f.found ? "posted" : "not found");
                if (f.found)
                    PostMessageA(f.found, BM_CLICK, 0, 0);
                SetTimer(h, kClickTimer, 500, nullptr);
            }
        } else if (w >= kChatTimerFirst && w < kChatTimerFirst + g_o.chats.size()) {
            KillTimer(h, w);
            const size_t i = w - kChatTimerFirst;
            const std::string& text = g_o.chats[i].second;
            Record("chat typed %s: %s", text.c_str(), hallpanes::SendChat(g_frame, text) ? "sent" : "no input");
            // The next line keeps its distance from this one as the client handled it (the
            // client's chat holds back lines that follow within two seconds: a loaded machine
            // must not move a line across that edge).
            if (i + 1 < g_o.chats.size())
                SetTimer(h, kChatTimerFirst + i + 1,
                         static_cast<UINT>(std::max(0, g_o.chats[i + 1].first - g_o.chats[i].first)), nullptr);
        } else if (w >= kViewTimerFirst && w < kViewTimerFirst + g_o.viewPermissions.size()) {
            KillTimer(h, w);
            const int32_t looker = g_o.viewPermissions[w - kViewTimerFirst].second;
            Record("card-view permission %d: %s", looker,
                   hallpanes::PickPlayerMenuItem(g_process, g_pid, g_frame, looker, 2, "permission").c_str());
        } else if (w == kCallTimer) {
            KillTimer(h, kCallTimer);
            Record("call %d: %s", g_o.callUser, hallpanes::CallPlayer(g_process, g_pid, g_frame, g_o.callUser).c_str());
        } else if (w == kBlocksTimer) {
            KillTimer(h, kBlocksTimer);
            SendHallBlocks(h, g_frame);
        } else if (w == kQuitTimer) {
            KillTimer(h, kQuitTimer);
            Record("hall goes away");
            DestroyWindow(h);
            PostQuitMessage(0);
        } else if (w == kDeadlineTimer) {
            Record("timeout: terminating the client");
            if (g_process)
                TerminateProcess(g_process, 99);
            PostQuitMessage(2);
        }
        return 0;
    case WM_DESTROY:
        g_hall = nullptr;
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

// The players' portraits the hall keeps (Share\Image\portrait\<id>_0.bmp): those beside this
// program go into the hall's folder, unless a file of the name is there already.
void CopyPortraits(const std::string& hallDir)
{
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string from = self;
    from = from.substr(0, from.find_last_of('\\') + 1) + "Share\\Image\\portrait\\";
    std::string to = hallDir;
    for (const char* part : {"Share\\", "Image\\", "portrait\\"}) {
        to += part;
        CreateDirectoryA(to.c_str(), nullptr);
    }
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((from + "*_0.bmp").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    int copied = 0;
    do {
        copied += CopyFileA((from + found.cFileName).c_str(), (to + found.cFileName).c_str(), TRUE) ? 1 : 0;
    } while (FindNextFileA(find, &found));
    FindClose(find);
    Record("portraits copied %d", copied);
}

void WriteHallFiles()
{
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, sizeof system);
    std::string brnq = std::string(system) + "\\brnq.ini";
    std::string dir = g_o.hallDir;
    if (!dir.empty() && dir.back() != '\\')
        dir += '\\';
    WritePrivateProfileStringA("SYSTEM", "ExePath", (dir + "VevoHall.exe").c_str(), brnq.c_str());
    std::string vevo = dir + "VevoVadi.ini";
    DeleteFileA(vevo.c_str());
    if (!g_o.proxy.empty()) {
        std::vector<std::string> p;
        size_t start = 0;
        for (;;) {
            size_t comma = g_o.proxy.find(',', start);
            p.push_back(g_o.proxy.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        const char* keys[] = {"Need", "Sock", "Host", "Port", "User", "pwd"};
        for (size_t i = 0; i < p.size() && i < 6; ++i)
            WritePrivateProfileStringA("PROXY", keys[i], p[i].c_str(), vevo.c_str());
    }
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, vevo.c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, brnq.c_str());
    if (!dir.empty())
        CopyPortraits(dir);
}

const char kUsage[] =
    "usage: dovi_standin_hall --dovi EXE --record FILE [options]\n"
    "The stand-in game hall for the client's tests and demo (a Windows program: run it under\n"
    "cmake/wine-run.sh). It writes the hall's files, starts the client with the command-line\n"
    "record, answers its messages and records every message and report in FILE.\n"
    "  --dovi EXE                the client to start (a Windows path, Z:\\... for a Linux one)\n"
    "  --record FILE             where the record goes\n"
    "  --hall-dir DIR            the hall's folder: VevoVadi.ini and users\\ are written there,\n"
    "                            the portraits beside this program copied to Share\\Image\\portrait\\\n"
    "  --cmd RECORD              the command-line record; {hall} stands for this hall's window:\n"
    "                            game|server|room|{hall}|x|user|table|chair|looker|restarted|\n"
    "                            title|port|flags|flags|x\n"
    "  --hall-key HEX            key of the enter data, 32 hexadecimal digits (default: built-in)\n"
    "  --proxy need,kind,host,port,user,pwd   the hall's proxy settings\n"
    "  --timeout S               give up after S seconds (default 60)\n"
    "  --poll-ms MS              look at the client's windows every MS ms (default 20; the idle\n"
    "                            benchmark looks seldom, so that the hall's own load stays small)\n"
    "  --close-after-enter MS    close the client's window MS after it entered its table\n"
    "  --close-after-log TEXT    ...and not before the client's daily log beside it holds TEXT\n"
    "  --quit-after-enter MS     end the hall MS after the client entered its table\n"
    "  --levels TEXT             the hall's level texts, separated by | (default: three)\n"
    "  --players N               players in the enter data (default 2)\n"
    "  --box-answer ID           the button that answers the client's message boxes\n"
    "  --hostile-copydata SEED   bad copy-data blocks before the enter data\n"
    "  --hostile-posts           private messages with made-up pointers before the enter data\n"
    "  --looker-arrives          a looker's record (user 7001) right after the enter data\n"
    "  --hall-blocks LIST        blocks after the enter data: exit, exit-other-table,\n"
    "                            exit-other-hall, game7, game13\n"
    "  --blocks-after MS         when to send them (default 300)\n"
    "  --notice-root TEXT        the room block's notice web root\n"
    "  --notice-period S         the room block's notice period\n"
    "  --room-flags-a N, --room-flags-b N   the room block's flags\n"
    "  --screenshot FILE         the client's frame as a BMP before the hall closes it\n"
    "  --layout                  record the client's frame and every window in it before closing it\n"
    "  --click ID,...            click the client's controls with these ids, one at a time\n"
    "  --click-after MS          from MS after the enter data on (default 1000), 500 ms apart\n"
    "  --taskbar EDGE,SIZE       a taskbar window at the screen's bottom, top, left or right edge\n"
    "  --reset-display           only puts the default desktop's display back to its own mode\n"
    "                            (a run in a Wine desktop of its own leaves its size behind)\n"
    "  --chat MS:TEXT;...        type TEXT into the client's chat input MS after the enter data (each\n"
    "                            later line as far after the last as the client handled it)\n"
    "                            and press its Enter\n"
    "  --call MS:USER            MS after the enter data, open the player list's menu on USER's\n"
    "                            row and pick the call\n"
    "  --view-permission MS:USER MS after the enter data, open the player list's menu on the\n"
    "                            looker-on's row and pick the card-view permission (repeatable)\n"
    "  --read-panes FILE         the client's chat text and player rows into FILE before the hall\n"
    "                            closes it\n"
    "  --dialog-text ID:TEXT     type TEXT into control ID of the client's game dialogs first\n"
    "  --leave-answer ID,...     the buttons that answer the leave-request dialog, in turn\n"
    "                            (default 2: 继续游戏)\n"
    "  --settings-toggle ID,...  the check boxes the settings dialog gets clicked (default 1032)\n"
    "  --popup-answer ID         the link that answers the leave and card-view pop-ups (0: none)\n"
    "  --help                    this text\n";

bool ParseArgs()
{
    memcpy(g_o.key, kDefaultHallKey, 16);
    int argc = 0;
    LPWSTR* wargv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        int n = WideCharToMultiByte(CP_ACP, 0, wargv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string a(n > 0 ? n - 1 : 0, '\0');
        WideCharToMultiByte(CP_ACP, 0, wargv[i], -1, &a[0], n, nullptr, nullptr);
        args.push_back(a);
    }
    LocalFree(wargv);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string v = i + 1 < args.size() ? args[i + 1] : "";
        bool used = true;
        if (a == "--dovi") g_o.dovi = v;
        else if (a == "--record") g_o.record = v;
        else if (a == "--hall-dir") g_o.hallDir = v;
        else if (a == "--cmd") g_o.cmd = v;
        else if (a == "--hall-key") { if (!ParseKeyHex(v.c_str(), g_o.key)) return false; }
        else if (a == "--proxy") g_o.proxy = v;
        else if (a == "--timeout") g_o.timeout = atoi(v.c_str());
        else if (a == "--poll-ms") g_o.pollMs = atoi(v.c_str());
        else if (a == "--close-after-enter") g_o.closeAfterEnter = atoi(v.c_str());
        else if (a == "--close-after-log") g_o.closeAfterLog = v;
        else if (a == "--quit-after-enter") g_o.quitAfterEnter = atoi(v.c_str());
        else if (a == "--levels") g_o.levels = v;
        else if (a == "--players") g_o.players = atoi(v.c_str());
        else if (a == "--box-answer") g_o.boxAnswer = atoi(v.c_str());
        else if (a == "--hostile-copydata") g_o.hostileCopyData = atoi(v.c_str());
        else if (a == "--hostile-posts") { g_o.hostilePosts = true; --i; }
        else if (a == "--help" || a == "-h") { g_o.help = true; --i; }
        else if (a == "--reset-display") { g_o.resetDisplay = true; --i; }
        else if (a == "--looker-arrives") { g_o.lookerArrives = true; --i; }
        else if (a == "--hall-blocks") g_o.hallBlocks = v;
        else if (a == "--blocks-after") g_o.blocksAfter = atoi(v.c_str());
        else if (a == "--notice-root") g_o.noticeRoot = v;
        else if (a == "--notice-period") g_o.noticePeriod = atoi(v.c_str());
        else if (a == "--room-flags-a") g_o.roomFlagsA = atoi(v.c_str());
        else if (a == "--room-flags-b") g_o.roomFlagsB = atoi(v.c_str());
        else if (a == "--screenshot") g_o.screenshot = v;
        else if (a == "--layout") { g_o.layout = true; --i; }
        else if (a == "--click") g_o.clicks = v;
        else if (a == "--click-after") g_o.clickAfter = atoi(v.c_str());
        else if (a == "--taskbar") g_o.taskbar = v;
        else if (a == "--chat") {
            size_t start = 0;
            while (start < v.size()) {
                size_t end = v.find(';', start);
                std::string item = v.substr(start, end == std::string::npos ? std::string::npos : end - start);
                size_t colon = item.find(':');
                if (colon == std::string::npos) return false;
                g_o.chats.push_back({atoi(item.substr(0, colon).c_str()), item.substr(colon + 1)});
                if (end == std::string::npos) break;
                start = end + 1;
            }
        } else if (a == "--call") {
            size_t colon = v.find(':');
            if (colon == std::string::npos) return false;
            g_o.callAfter = atoi(v.substr(0, colon).c_str());
            g_o.callUser = atoi(v.substr(colon + 1).c_str());
        } else if (a == "--read-panes") g_o.readPanes = v;
        else if (a == "--view-permission") {
            const size_t colon = v.find(':');
            if (colon == std::string::npos) return false;
            g_o.viewPermissions.push_back({atoi(v.substr(0, colon).c_str()), atoi(v.substr(colon + 1).c_str())});
        }
        else if (a == "--dialog-text") {
            const size_t colon = v.find(':');
            if (colon == std::string::npos) return false;
            g_o.dialogTexts.push_back({atoi(v.substr(0, colon).c_str()), v.substr(colon + 1)});
        } else if (a == "--leave-answer" || a == "--settings-toggle") {
            std::vector<int>& ids = a == "--leave-answer" ? g_o.leaveAnswers : g_o.settingsToggles;
            ids.clear();
            for (size_t start = 0; start <= v.size();) {
                const size_t comma = v.find(',', start);
                ids.push_back(atoi(v.substr(start, comma == std::string::npos ? std::string::npos : comma - start).c_str()));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        }
        else if (a == "--popup-answer") g_o.popupAnswer = atoi(v.c_str());
        else used = false;
        if (!used)
            return false;
        ++i;
    }
    return g_o.help || g_o.resetDisplay || (!g_o.dovi.empty() && !g_o.record.empty());
}

void RecordExitTime()
{
    FILETIME created, exited, kernel, user;
    if (!g_process || !GetProcessTimes(g_process, &created, &exited, &kernel, &user))
        return;
    const long long ms =
        static_cast<long long>(((static_cast<unsigned long long>(exited.dwHighDateTime) << 32) | exited.dwLowDateTime) -
                               116444736000000000ull) / 10000;
    Record("exit time %lld", ms);
}

// The default desktop takes its own mode again (set explicitly: Wine may refuse the plain reset
// to the registry's mode as a bad mode), tried for up to two seconds.
bool ResetDisplay()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        DEVMODEA mode = {};
        mode.dmSize = sizeof mode;
        if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode) &&
            ChangeDisplaySettingsA(&mode, CDS_RESET) == DISP_CHANGE_SUCCESSFUL &&
            GetSystemMetrics(SM_CXSCREEN) == static_cast<int>(mode.dmPelsWidth) &&
            GetSystemMetrics(SM_CYSCREEN) == static_cast<int>(mode.dmPelsHeight))
            return true;
        Sleep(100);
    }
    return false;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    if (!ParseArgs()) {
        fputs("dovi_standin_hall: bad arguments (--help lists the options)\n", stderr);
        return 2;
    }
    if (g_o.help) {
        fputs(kUsage, stdout);
        fflush(stdout);
        return 0;
    }
    if (g_o.resetDisplay) return ResetDisplay() ? 0 : 1;
    g_record = fopen(g_o.record.c_str(), "wb");
    if (!g_record)
        return 2;
    WriteHallFiles();
    MakeTaskbar(instance);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = HallProc;
    wc.hInstance = instance;
    wc.lpszClassName = "DoviStandInHall";
    RegisterClassA(&wc);
    g_hall = CreateWindowExA(0, wc.lpszClassName, "stand-in hall", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                             nullptr, instance, nullptr);
    if (!g_hall)
        return 2;
    std::string cmd = g_o.cmd;
    size_t at = cmd.find("{hall}");
    if (at != std::string::npos)
        cmd.replace(at, 6, std::to_string(reinterpret_cast<intptr_t>(g_hall)));
    ParseCmdFields(cmd);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    const long long startMs = NowMs();
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back(0);
    if (!CreateProcessA(g_o.dovi.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        Record("start failed %lu", GetLastError());
        return 3;
    }
    CloseHandle(pi.hThread);
    g_process = pi.hProcess;
    g_pid = pi.dwProcessId;
    Record("started pid %lu at %lld", static_cast<unsigned long>(g_pid), startMs);
    SetTimer(g_hall, kPollTimer, g_o.pollMs > 0 ? static_cast<UINT>(g_o.pollMs) : 20, nullptr);
    SetTimer(g_hall, kDeadlineTimer, g_o.timeout * 1000, nullptr);
    MSG msg;
    int code = 0;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    code = static_cast<int>(msg.wParam);
    if (!g_hall) {
        // The hall window went away on purpose: keep watching the client until it ends.
        DWORD r = WaitForSingleObject(g_process, g_o.timeout * 1000);
        DWORD exit = 0;
        GetExitCodeProcess(g_process, &exit);
        Record(r == WAIT_OBJECT_0 ? "exited code %lu" : "timeout: client still running %lu",
               static_cast<unsigned long>(exit));
        if (r != WAIT_OBJECT_0)
            TerminateProcess(g_process, 99);
    }
    CloseHandle(g_process);
    fclose(g_record);
    return code;
}

