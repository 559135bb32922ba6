#include "framework/win32/gameapp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/gbktext.h"
#include "framework/halllink.h"
#include "framework/win32/chatview.h"
#include "framework/win32/commthread.h"
#include "framework/win32/formview.h"
#include "framework/win32/gameframe.h"
#include "framework/win32/freefuncs_win32.h"
#include "framework/win32/gameconnection.h"
#include "framework/win32/msgbox.h"
#include "framework/win32/skinconfig.h"
#include "zel/zelposted.h"
#include "framework/controls/win32/chatrichedit.h"
#include "framework/win32/webpage.h"
#include "framework/weburl.h"
#include "winlib/asyncsocket.h"
#include "winlib/wnd.h"
#include "zel/win32/zelconnection.h"
#include "zel/zelframe.h"
#include "zel/zellog.h"
#include "zel/zelutil.h"

namespace {

const COLORREF kPortraitMask = RGB(0, 128, 128);
const int kDefaultPortraitIcon = 151;
// The communication thread ends within a few milliseconds of its stop message, also on a busy
// machine.
const DWORD kCommThreadStopMs = 2000;

// A log that cannot be written is told to the user once, in a box on the program's own thread
// (a communication or socket thread that finds it first leaves it to that thread's next line).
bool ReportLogFailure(const char* fileName)
{
    CWinApp* app = AfxGetApp();
    if (!app || GetCurrentThreadId() != app->m_nThreadID)
        return false;
    char text[700];
    snprintf(text, sizeof text, "日志文件%s无法写入，本次运行的日志将丢失。", fileName);
    AfxMessageBox(text, MB_ICONWARNING);
    return true;
}

BOOL StartProgram(const char* program, const char* commandLine, int show)
{
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = static_cast<WORD>(show);
    PROCESS_INFORMATION pi = {};
    std::string line = commandLine ? commandLine : "";
    std::vector<char> buffer(line.begin(), line.end());
    buffer.push_back(0);
    BOOL ok = CreateProcessA(program, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    if (ok) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    return ok;
}

// The text of a failed start stays three seconds; the thread keeps handling its messages
// meanwhile (what other threads and programs send it is answered). A WM_QUIT ends the wait and is
// posted again for the loop that follows.
void WaitWithMessages(DWORD ms)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= ms)
            return;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - elapsed, QS_ALLINPUT);
    }
}

std::string ModulePath()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    return path;
}

}  // namespace

CGameApp* GetGameApp()
{
    return static_cast<CGameApp*>(AfxGetApp());
}

CGameApp::CGameApp(const char* programName, int defaultPort, int major, int minor)
    : CWinApp(programName),
      m_smallScreen(GetSystemMetrics(SM_CYSCREEN) <= 600 ? 1 : 0),
      m_requiredMajor(0),
      m_requiredMinor(0),
      m_clientMajor(major),
      m_clientMinor(minor),
      m_defaultPort(defaultPort),
      m_programName(programName ? programName : ""),
      m_inGame(0),
      m_resuming(0),
      m_largePortraits(nullptr),
      m_smallPortraits(nullptr),
      m_rankingPage(),
      m_machineId()
{
    InitializeCriticalSection(&m_signLock);
    memcpy(m_hallKey, kDefaultHallKey, sizeof m_hallKey);
    memcpy(m_packetKey, kDefaultPacketKey, sizeof m_packetKey);
    m_largePortraits = ImageList_Create(32, 32, ILC_COLORDDB | ILC_MASK, 4, 1);
    m_smallPortraits = ImageList_Create(16, 16, ILC_COLORDDB | ILC_MASK, 4, 1);
}

CGameApp::~CGameApp()
{
    EnterCriticalSection(&m_signLock);
    for (void* q : m_hallQueries) {
        HallSignQuery* query = static_cast<HallSignQuery*>(q);
        if (query->event)
            CloseHandle(query->event);
        free(q);
    }
    m_hallQueries.clear();
    LeaveCriticalSection(&m_signLock);
    DeleteCriticalSection(&m_signLock);
    m_portraitIndex.clear();
    if (m_largePortraits)
        ImageList_Destroy(m_largePortraits);
    if (m_smallPortraits)
        ImageList_Destroy(m_smallPortraits);
    SecureZeroMemory(m_hallKey, sizeof m_hallKey);
    SecureZeroMemory(m_packetKey, sizeof m_packetKey);
}

// ---- hooks ------------------------------------------------------------------------------------

int CGameApp::IsTableClockRunning()
{
    CGameFrameWnd* frame = GetGameFrame();
    CGameTableView* table = frame ? frame->GetTableView() : nullptr;
    return table ? table->m_ClockTimerId : 0;
}
CGameNotifySink* CGameApp::GetNotifySink() { return nullptr; }
CSkinConfig* CGameApp::GetSkinConfig() { return nullptr; }
CGameConnection* CGameApp::GetConnection() { return nullptr; }
int CGameApp::GetEnterParam() { return 0; }
void* CGameApp::GetGameDataBuffer(int32_t* size)
{
    if (size)
        *size = 0;
    return nullptr;
}
void CGameApp::PlayGameSound(int, int) {}
int CGameApp::ReservedHook() { return 0; }

BOOL CGameApp::RelaunchSelf()
{
    m_cmd.looker = 0;
    m_cmd.restarted = 1;
    std::string record = FormatRelaunchRecord(m_cmd, m_cmd.serverPort);
    return StartProgram(ModulePath().c_str(), record.c_str(), SW_SHOWMAXIMIZED);
}

BOOL CGameApp::RunSelfWithArgs(const char* text)
{
    m_cmd.looker = 0;
    m_cmd.restarted = 1;
    std::string program = ModulePath();
    std::string line = program + " " + (text ? text : "");
    return StartProgram(program.c_str(), line.c_str(), SW_SHOWMAXIMIZED);
}

BOOL CGameApp::RunHall()
{
    std::string hall = GetHallExePath();
    if (hall.empty())
        return FALSE;
    return StartProgram(hall.c_str(), "", SW_SHOWNORMAL);
}

void CGameApp::LeaveTableAndClose()
{
    CGameConnection* c = GetConnection();
    if (!c)
        return;
    c->LeaveTable(GetUserId(), GetChairNo());
    CGameFrameWnd* frame = GetGameFrame();
    if (CGameTableView* table = frame ? frame->GetTableView() : nullptr)
        table->ResetTable();
    c->Disconnect();
}

void CGameApp::ListSoundFolders(std::list<std::string>& first, std::list<std::string>& second)
{
    std::string folder = GetExeDir() + "Sound\\";
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "*.*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            continue;
        if (!strcmp(fd.cFileName, ".") || !strcmp(fd.cFileName, ".."))
            continue;
        if (fd.cFileName[0] == '0')
            first.push_back(fd.cFileName);
        else if (fd.cFileName[0] == '1')
            second.push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
}

bool CGameApp::ApplyRandomTable(const uint8_t* block, size_t length)
{
    int32_t chair = m_cmd.chairNo, table = m_cmd.tableNo;
    if (!m_users.ApplyRandomTable(block, length, m_cmd.userId, &chair, &table)) {
        ZelLog::Printf("random-table block dropped: %u bytes", static_cast<unsigned>(length));
        return false;
    }
    m_cmd.chairNo = chair;
    m_cmd.tableNo = table;
    return true;
}

// ---- paths -------------------------------------------------------------------------------------

std::string CGameApp::GetExeDir() const
{
    char dir[MAX_PATH];
    GetPathParts(ModulePath().c_str(), kPathDrive | kPathDir, dir, sizeof dir);
    return dir;
}

std::string CGameApp::GetTempDir() const
{
    std::string dir = GetExeDir() + "temp\\";
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

std::string CGameApp::GetIniPath() const
{
    return GetExeDir() + m_programName + ".ini";
}

std::string CGameApp::GetSkinPathSetting() const
{
    char path[261] = {};
    GetPrivateProfileStringA("SKIN", "Path", "", path, 260, GetIniPath().c_str());
    return path;
}

std::string CGameApp::GetHallIniPath() const
{
    return GetHallDir() + "VevoVadi" + ".ini";
}

std::string CGameApp::GetUserDatPath() const
{
    return GetHallDir() + "users\\" + std::to_string(m_cmd.userId) + ".dat";
}

std::string CGameApp::GetPortraitDir() const
{
    return GetHallDir() + "Share\\Image\\portrait\\";
}

std::string CGameApp::GetWebSite() const
{
    char site[261] = {};
    GetPrivateProfileStringA("WEB", "Site", "", site, 260, GetIniPath().c_str());
    return site;
}

std::string CGameApp::GetSkinWebUrl() const
{
    return GetWebSite() + "skin/" + m_programName + "/";
}

void CGameApp::LoadKeys()
{
    std::string ini = GetIniPath();
    char text[80];
    GetPrivateProfileStringA("SECURITY", "HallKey", "", text, sizeof text, ini.c_str());
    if (text[0] && !ParseKeyHex(text, m_hallKey))
        ZelLog::Printf("HallKey setting is not 32 hexadecimal digits; the default key is used");
    GetPrivateProfileStringA("SECURITY", "PacketKey", "", text, sizeof text, ini.c_str());
    if (text[0] && !ParseKeyHex(text, m_packetKey))
        ZelLog::Printf("PacketKey setting is not 32 hexadecimal digits; the default key is used");
    SecureZeroMemory(text, sizeof text);
}

// ---- start-up and shut-down ---------------------------------------------------------------------

BOOL CGameApp::InitInstance()
{
    ZelLog::Init("Game", 0xA001D);
    ZelLog::SetFailureReport(&ReportLogFailure);
    ZelLog::Printf("%s %d.%d starting", m_programName.c_str(), m_clientMajor, m_clientMinor);
    // The skin first, so that every later window is created skinned.
    if (CSkinConfig* skin = GetSkinConfig())
        skin->LoadSkin();
    if (!ParseCommandLine())
        return FALSE;
    LoadKeys();
    ZelLog::Printf("user %d table %d chair %d looker %d, server %s:%d", m_cmd.userId, m_cmd.tableNo, m_cmd.chairNo,
                   m_cmd.looker, m_cmd.serverHost, m_cmd.serverPort);
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    RegisterSocketWindowClass();
    // After the command line was read every failed start-up ends with the exit report, so that
    // the hall knows the client has ended.
    if (!AfxSocketInit()) {
        AfxMessageBox("Windows通信端口初始化失败。", MB_ICONERROR);
        SendExitReport(nullptr);
        return FALSE;
    }
    InitRichEdit();
    if (!StartCommThread()) {
        AfxMessageBox("通讯线程创建失败。", MB_ICONERROR);
        SendExitReport(nullptr);
        return FALSE;
    }
    if (!ConnectAndCheckVersion())
        return FALSE;
    // The machine id goes with the requests that follow the version check (enter, chat, leave,
    // discard): it is read after the check, not on the way to it (the adapters' addresses take a
    // while to read).
    GetMachineUniqueId(m_machineId);
    m_machineId[sizeof m_machineId - 1] = 0;
    ZelLog::Printf("machine id %s", m_machineId);
    return TRUE;
}

bool CGameApp::ConnectAndCheckVersion()
{
    ShowWaitText("正在连接游戏服务器......", true);
    CGameConnection* c = GetConnection();
    if (!c) {
        ZelLog::Printf("no connection object");
        return false;
    }
    c->LoadProxySettings(GetHallIniPath().c_str());
    c->InitSecurity(m_packetKey);
    c->SetNotifyThreadId(m_commThread ? m_commThread->m_nThreadID : 0);
    int proxyFailed = 0;
    std::string text;
    if (!c->ConnectServer("", m_cmd.serverHost, m_cmd.serverPort ? m_cmd.serverPort : m_defaultPort, &proxyFailed)) {
        if (proxyFailed) {
            char line[256];
            snprintf(line, sizeof line, "无法连接代理服务器【%s】，请检查设置是否正确。", c->GetProxyHost().c_str());
            text = line;
        } else {
            text = "无法连接游戏服务器，请稍后再试。";
        }
        ZelLog::Printf("connect failed: %s", text.c_str());
        ShowWaitText(text.c_str(), true);
        WaitWithMessages(3000);
        SendExitReport(nullptr);
        return false;
    }
    ZelLog::Printf("connected");
    if (!c->CheckVersion(text, &m_requiredMajor, &m_requiredMinor)) {
        ZelLog::Printf("version check failed: %s (required %d.%d)", text.c_str(), m_requiredMajor, m_requiredMinor);
        ShowWaitText(text.c_str(), true);
        WaitWithMessages(3000);
        SendExitReport(nullptr);
        return false;
    }
    ZelLog::Printf("version %d.%d accepted", m_clientMajor, m_clientMinor);
    ShowWaitText(nullptr, false);
    return true;
}

int CGameApp::ExitInstance()
{
    // A quit that did not come through the frame's close (the hall window gone) leaves the windows
    // standing: they go here, so that the table's engine is cleaned up while the resources it
    // gives back still exist, not at the process's end in the order its static objects fall.
    if (m_pMainWnd && m_pMainWnd->m_hWnd && ::IsWindow(m_pMainWnd->m_hWnd)) {
        ZelLog::Printf("the main window is still open: closed before the end");
        m_pMainWnd->DestroyWindow();
    }
    if (CSkinConfig* skin = GetSkinConfig())
        skin->UnloadSkin();
    StopCommThread();
    ZelLog::Printf("%s ends", m_programName.c_str());
    try {
        ZelLog::Exit();
    } catch (...) {
    }
    UnregisterSocketWindowClass();
    return CWinApp::ExitInstance();
}

bool CGameApp::StartCommThread()
{
    if (m_commThread)
        return true;
    // The application owns the object and deletes it once the thread has ended (StopCommThread).
    CGameCommThread* thread = new CGameCommThread();
    thread->m_bAutoDelete = FALSE;
    m_commThread = static_cast<CGameCommThread*>(AfxBeginThread(thread));
    return m_commThread != nullptr;
}

void CGameApp::StopCommThread()
{
    CGameCommThread* t = m_commThread;
    m_commThread = nullptr;
    if (!t)
        return;
    t->PostThreadMessage(WM_COMM_STOP, 0, 0);
    // The object goes only after its thread has ended. One that does not end in time is left to
    // the process's end as it is: ended by force it could leave the heap's lock held, and deleting
    // the object of a thread that may still be ending would free it under that thread.
    if (WaitForSingleObject(t->m_hThread, kCommThreadStopMs) == WAIT_OBJECT_0)
        delete t;
    else
        ZelLog::Printf("the communication thread did not end within %lu ms: left to the process's end",
                       static_cast<unsigned long>(kCommThreadStopMs));
}

void CGameApp::CloseConnection()
{
    if (CGameConnection* c = GetConnection())
        c->Disconnect();
}

void CGameApp::ShowWaitText(const char* text, bool show)
{
    CGameCommThread* t = m_commThread;
    if (!t)
        return;
    if (!show || !text) {
        t->PostThreadMessage(WM_COMM_WAIT_TEXT, 0, 0);
        return;
    }
    ShowWaitTextFor(text, 0);
}

void CGameApp::ShowWaitTextFor(const char* text, int seconds)
{
    CGameCommThread* t = m_commThread;
    if (!t || !text)
        return;
    size_t n = strlen(text);
    char* copy = static_cast<char*>(calloc(n + 2, 1));
    if (!copy)
        return;
    memcpy(copy, text, n);
    RegisterPostedBlock(copy);
    if (!t->PostThreadMessage(WM_COMM_WAIT_TEXT, reinterpret_cast<WPARAM>(copy), seconds) && TakePostedBlock(copy))
        free(copy);
}

void CGameApp::AppendChatText(const char* text)
{
    CGameFrameWnd* frame = GetGameFrame();
    CGameChatView* chat = frame ? frame->GetChatView() : nullptr;
    if (chat && chat->m_hWnd && text)
        SendPaneText(chat->m_hWnd, WM_CHAT_APPEND_TEXT, text);
}

// ---- message boxes -------------------------------------------------------------------------------

namespace {

HWND CurrentMainWindow()
{
    CWinThread* t = AfxGetThread();
    return t && t->m_pMainWnd ? t->m_pMainWnd->m_hWnd : nullptr;
}

void FillBox(CGameMsgBox& box, const char* text, const char* okCaption, const char* cancelCaption, int style,
             int extraHeight, int extraWidth, int hideCancel)
{
    box.m_Text = text ? text : "";
    box.m_OkCaption = okCaption ? okCaption : "";
    box.m_CancelCaption = cancelCaption ? cancelCaption : "";
    box.m_Style = style;
    box.m_ExtraHeight = extraHeight;
    box.m_ExtraWidth = extraWidth;
    box.m_HideCancel = hideCancel;
    box.m_TextColor = RGB(0, 0, 0);
}

}  // namespace

int CGameApp::ShowMessageBox(const char* text, const char* okCaption, const char* cancelCaption, int* seconds,
                             int style, int extraHeight, int extraWidth, int hideCancel, int focusOk)
{
    CGameMsgBox box(IDD_GAME_MSGBOX, CurrentMainWindow());
    FillBox(box, text, okCaption, cancelCaption, style, extraHeight, extraWidth, hideCancel);
    if (seconds)
        box.m_Seconds = *seconds;
    box.m_FocusOk = focusOk;
    INT_PTR r = box.DoModal();
    if (seconds)
        *seconds = box.m_Seconds;
    if (r < 0)
        ZelLog::Printf("message box could not be shown: %s", text ? text : "");
    return static_cast<int>(r);
}

bool CGameApp::ShowMessageBoxModeless(const char* text, const char* okCaption, const char* cancelCaption,
                                      int seconds, int style, int extraHeight, int extraWidth, int hideCancel,
                                      int flag)
{
    return ShowLinkMessageBox(text, okCaption, cancelCaption, nullptr, 0, seconds, style, extraHeight, extraWidth,
                              hideCancel, flag);
}

bool CGameApp::ShowLinkMessageBox(const char* text, const char* okCaption, const char* cancelCaption,
                                  const char* address, int sign, int seconds, int style, int extraHeight,
                                  int extraWidth, int hideCancel, int)
{
    CGameMsgBoxModeless* box = new CGameMsgBoxModeless(CurrentMainWindow());
    FillBox(*box, text, okCaption, cancelCaption, style, extraHeight, extraWidth, hideCancel);
    if (seconds > 0)
        box->m_Seconds = seconds;
    box->m_Link = address ? address : "";
    box->m_SignLink = sign;
    if (!box->CreateAndShow()) {
        delete box;
        ZelLog::Printf("message box could not be shown: %s", text ? text : "");
        return false;
    }
    return true;
}

// ---- command line and hall link --------------------------------------------------------------------

bool CGameApp::ParseCommandLineText(const char* line)
{
    int fields = ParseCommandLineRecord(line, m_defaultPort, m_cmd);
    if (fields < kCmdLineMinFields) {
        ZelLog::Printf("command line of %d fields: not started by the hall", fields);
        return false;
    }
    return true;
}

bool CGameApp::ParseCommandLine()
{
    if (ParseCommandLineText(GetCommandLineA()))
        return true;
    if (AfxMessageBox("该程序必须从游戏大厅中启动,是否启动游戏大厅？", MB_YESNO | MB_ICONINFORMATION) == IDYES)
        RunHall();
    return false;
}

void CGameApp::RegisterMainFrame(HWND frame)
{
    if (m_commThread)
        m_commThread->PostThreadMessage(WM_COMM_REGISTER_FRAME, reinterpret_cast<WPARAM>(frame), 0);
    HWND hall = GetHallWnd();
    if (hall && IsWindow(hall)) {
        DWORD_PTR answer = 0;
        SendMessageTimeoutA(hall, kHallMsgFrameReady, reinterpret_cast<WPARAM>(frame), m_cmd.tableNo, SMTO_NORMAL,
                            kHallSendTimeoutMs, &answer);
    }
}

void CGameApp::SendExitReport(HWND frame)
{
    int32_t report[kExitReportInts];
    ExitReportValues v = {static_cast<int32_t>(reinterpret_cast<intptr_t>(frame)),
                          m_cmd.userId,
                          m_cmd.tableNo,
                          m_cmd.chairNo,
                          m_requiredMajor,
                          m_cmd.looker,
                          m_inGame,
                          m_cmd.gameId,
                          m_requiredMinor};
    COPYDATASTRUCT cds = {};
    cds.dwData = BuildExitReport(v, report);
    cds.cbData = sizeof report;
    cds.lpData = report;
    HWND hall = GetHallWnd();
    if (!hall || !IsWindow(hall)) {
        ZelLog::Printf("exit report lost: the hall window is gone");
        return;
    }
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(hall, WM_COPYDATA, reinterpret_cast<WPARAM>(frame), reinterpret_cast<LPARAM>(&cds),
                        SMTO_NORMAL, kHallSendTimeoutMs, &answer);
    ZelLog::Printf("exit report type %u sent", static_cast<unsigned>(cds.dwData));
}

bool CGameApp::DecryptHallCopyData(HWND sender, const COPYDATASTRUCT* data, std::vector<uint8_t>& plain)
{
    if (!data)
        return false;
    if (!sender || sender != GetHallWnd()) {
        ZelLog::Printf("copy-data type %u from window %p dropped: not the hall", static_cast<unsigned>(data->dwData),
                       static_cast<void*>(sender));
        return false;
    }
    if (!DecryptHallBlock(m_hallKey, static_cast<uint32_t>(data->dwData), data->lpData, data->cbData, plain)) {
        ZelLog::Printf("copy-data type %u of %u bytes dropped", static_cast<unsigned>(data->dwData),
                       static_cast<unsigned>(data->cbData));
        return false;
    }
    return true;
}

bool CGameApp::ApplyEnterData(const uint8_t* block, size_t length)
{
    bool loaded = false;
    bool match = m_users.ApplyEnterData(block, length, m_cmd.userId, m_cmd.looker, m_cmd.chairNo, &loaded);
    if (!loaded) {
        ZelLog::Printf("enter data of %u bytes dropped: shorter than its records or counts out of range",
                       static_cast<unsigned>(length));
        return false;
    }
    m_cmd.roomFlagsA = m_users.RoomInt(16);
    m_cmd.roomFlagsB = m_users.RoomInt(292);
    m_cmd.passThrough14 = m_users.RoomInt(308);
    ReloadPlayerPortraits();
    ZelLog::Printf("enter data: %d players, %d lookers, own record %s", ZelGetInt(m_users.TableBlock() + 8),
                   ZelGetInt(m_users.TableBlock() + 12), match ? "matches" : "does not match");
    return match;
}

GameUserInfo* CGameApp::AddLooker(const uint8_t* block, size_t length)
{
    GameUserInfo* r = m_users.AddLooker(block, length);
    if (r)
        LoadPortrait(r->portraitId);
    return r;
}

void CGameApp::OnHallSignAnswer(const uint8_t* block, size_t length)
{
    SignAnswer answer;
    if (!ReadSignAnswer(block, length, &answer))
        return;
    const uint32_t reference = answer.queryReference;
    const int32_t userId = answer.userId;
    EnterCriticalSection(&m_signLock);
    HallSignQuery* query = nullptr;
    for (void* q : m_hallQueries) {
        HallSignQuery* candidate = static_cast<HallSignQuery*>(q);
        if (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(q)) == reference && candidate->event) {
            query = candidate;
            break;
        }
    }
    if (query) {
        if (query->userId == userId) {
            CopyGbkText(query->answer, sizeof query->answer, answer.text.c_str());
        } else {
            ZelLog::Printf("sign answer for user %d, query of user %d: no signature", userId, query->userId);
        }
        SetEvent(query->event);
    }
    LeaveCriticalSection(&m_signLock);
    if (!query)
        ZelLog::Printf("sign answer for an unknown or finished query dropped");
}

std::string CGameApp::QueryHallSign()
{
    HWND hall = GetHallWnd();
    if (!hall || !IsWindow(hall))
        return std::string();
    // The answer comes to the wait dialog; without it none can arrive.
    CGameCommThread* t = m_commThread;
    HWND dialog = t ? t->WaitDialog().m_hWnd : nullptr;
    if (!dialog) {
        ZelLog::Printf("no wait dialog for the hall's sign answer");
        return std::string();
    }
    HCURSOR oldCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    HallSignQuery* query = static_cast<HallSignQuery*>(calloc(1, sizeof(HallSignQuery)));
    HANDLE event = query ? CreateEventA(nullptr, TRUE, FALSE, nullptr) : nullptr;
    if (!event) {
        free(query);
        SetCursor(oldCursor);
        ZelLog::Printf("sign query could not be made");
        return std::string();
    }
    query->userId = m_cmd.userId;
    query->event = event;
    EnterCriticalSection(&m_signLock);
    m_hallQueries.push_back(query);
    LeaveCriticalSection(&m_signLock);

    std::string answer;
    if (PostMessageA(hall, kHallMsgSignQuery, reinterpret_cast<WPARAM>(dialog), reinterpret_cast<LPARAM>(query)) &&
        WaitForSingleObject(event, kSignWaitMs) == WAIT_OBJECT_0) {
        EnterCriticalSection(&m_signLock);
        answer.assign(query->answer, strnlen(query->answer, sizeof query->answer));
        LeaveCriticalSection(&m_signLock);
    } else {
        ZelLog::Printf("the hall gave no signature in time");
    }
    EnterCriticalSection(&m_signLock);
    CloseHandle(query->event);
    query->event = nullptr;  // finished: a late answer is dropped
    LeaveCriticalSection(&m_signLock);
    SetCursor(oldCursor);
    return answer;
}

std::vector<std::string> CGameApp::GetSignedHosts() const
{
    char list[1024] = {};
    GetPrivateProfileStringA("WEB", "SignHosts", "", list, sizeof list, GetIniPath().c_str());
    std::vector<std::string> hosts = ParseHostList(list);
    WebAddress site;
    if (ParseWebAddress(GetWebSite(), &site))
        hosts.push_back(site.host);
    return hosts;
}

std::string CGameApp::BuildSignedUrl(const std::string& address, bool sign)
{
    if (!sign)
        return address;
    // The signature vouches for this user at the platform's own web site: it goes to no other host.
    WebAddress a;
    if (!ParseWebAddress(address, &a) || !IsListedHost(a.host, GetSignedHosts())) {
        ZelLog::Printf("address not of the platform's hosts: opened without the signature");
        return address;
    }
    return AppendSignedQuery(address, m_cmd.userId, QueryHallSign());
}

void CGameApp::OpenUrl(const std::string& address, bool sign)
{
    if (!IsWebAddress(address)) {
        ZelLog::Printf("not an http or https address: not opened");
        return;
    }
    HCURSOR oldCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    ShowWaitTextFor(OpeningPageText(address).c_str(), 15);
    BrowserBlock* block = static_cast<BrowserBlock*>(calloc(1, sizeof(BrowserBlock)));
    if (block) {
        block->mainWnd = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
        std::string target = BrowserBlockAddress(BuildSignedUrl(address, sign));
        memcpy(block->address, target.data(), target.size());
        ZelLog::Printf("opening %s", address.c_str());
        HANDLE thread = ::CreateThread(nullptr, 0, BrowserThreadProc, block, 0, nullptr);
        if (thread)
            CloseHandle(thread);
        else
            free(block);
    }
    SetCursor(oldCursor);
}

void CGameApp::OpenSitePage(const std::string& address, const char* page)
{
    if (IsWebAddress(address)) {
        OpenUrl(address, false);
        return;
    }
    ZelLog::Printf("%s: no web site in the settings", address.c_str());
    char line[200];
    snprintf(line, sizeof line, "<c=255>[系统]：<c=%d>没有设置网站地址，%s打不开。\r\n", 0xff0000, page);
    AppendChatText(line);
}

std::string CGameApp::GetAdvertUrl() const
{
    char setting[261] = {};
    GetPrivateProfileStringA("ADVERT", "WWW3", "", setting, 260, GetIniPath().c_str());
    return AdvertPageAddress(setting, m_users.RoomText(84), m_cmd.gameId);
}

// ---- portraits ---------------------------------------------------------------------------------------

void CGameApp::LoadPortrait(int32_t id)
{
    if (m_portraitIndex.count(id) || !m_largePortraits || !m_smallPortraits)
        return;
    std::string file = GetPortraitDir() + std::to_string(id) + "_0.bmp";
    int index = -1;
    if (PathExists(file.c_str(), 0)) {
        // Loaded at the list's size: a wider picture would otherwise become several images of the
        // large list, and the two lists would no longer share their indexes.
        HBITMAP bmp = static_cast<HBITMAP>(LoadImageA(nullptr, file.c_str(), IMAGE_BITMAP, 32, 32, LR_LOADFROMFILE));
        if (bmp) {
            index = ImageList_AddMasked(m_largePortraits, bmp, kPortraitMask);
            DeleteObject(bmp);
        }
    }
    if (index < 0) {
        HICON icon = LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(kDefaultPortraitIcon));
        index = ImageList_AddIcon(m_largePortraits, icon);
    }
    if (index < 0)
        return;
    HICON smallIcon = ImageList_GetIcon(m_largePortraits, index, ILD_NORMAL);
    int smallIndex = smallIcon ? ImageList_AddIcon(m_smallPortraits, smallIcon) : -1;
    if (smallIcon)
        DestroyIcon(smallIcon);
    if (smallIndex != index) {
        // Keep both lists in step: without its small twin the large image goes again.
        if (smallIndex >= 0)
            ImageList_Remove(m_smallPortraits, smallIndex);
        ImageList_Remove(m_largePortraits, index);
        ZelLog::Printf("portrait %d could not be added", id);
        return;
    }
    m_portraitIndex[id] = index;
}

int CGameApp::GetPortraitIndex(int32_t id) const
{
    auto it = m_portraitIndex.find(id);
    return it == m_portraitIndex.end() ? -1 : it->second;
}

void CGameApp::ReloadPlayerPortraits()
{
    for (int i = 0; i < kMaxPlayers; ++i)
        if (m_users.Player(i).userId != 0)
            LoadPortrait(m_users.Player(i).portraitId);
}
