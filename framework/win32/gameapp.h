// The framework's application: start-up up to a connected server whose version matches, the
// shut-down, the client's paths, the command-line record and the hall's data, the user tables with
// their portraits, the wait texts, and the virtual hooks through which the framework reaches the
// game's components.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "framework/cmdline.h"
#include "framework/userinfo.h"
#include "winlib/winthread.h"

class CGameCommThread;

#ifdef GetUserName
#undef GetUserName
#endif

class CGameConnection;
class CGameNotifySink;
class CSkinConfig;

// Thread messages of the communication thread.
const UINT WM_COMM_REGISTER_FRAME = 0x854D;
const UINT WM_COMM_STOP = 0x854E;
const UINT WM_COMM_WAIT_TEXT = 0x8550;
// Sent to the chat view with a text.
const UINT WM_CHAT_APPEND_TEXT = 0x85B5;

class CGameApp : public CWinApp {
public:
    CGameApp(const char* programName, int defaultPort, int major, int minor);
    ~CGameApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // Hooks (the game overrides those from GetNotifySink to PlayGameSound).
    virtual int IsTableClockRunning();
    virtual CGameNotifySink* GetNotifySink();
    virtual CSkinConfig* GetSkinConfig();
    virtual CGameConnection* GetConnection();
    virtual int GetEnterParam();
    // The buffer that receives the game's data from the enter and state replies, and its size.
    virtual void* GetGameDataBuffer(int32_t* size);
    virtual void PlayGameSound(int soundId, int flag);
    virtual int ReservedHook();
    virtual BOOL RelaunchSelf();
    virtual BOOL RunHall();
    virtual void LeaveTableAndClose();
    virtual BOOL RunSelfWithArgs(const char* text);
    virtual void ListSoundFolders(std::list<std::string>& first, std::list<std::string>& second);
    virtual bool ApplyRandomTable(const uint8_t* block, size_t length);
    // Without the sign flag the address as it is; with it, the user id and the hall's signature
    // appended as query ("uid=%d&sign=%s"), for the platform's own hosts only.
    virtual std::string BuildSignedUrl(const std::string& address, bool sign);

    bool ConnectAndCheckVersion();
    bool StartCommThread();
    void StopCommThread();
    // The one communication thread while it runs, else null. The application object
    // (GetGameApp) is the one place that holds it, the hall's sign queries and the connection.
    CGameCommThread* GetCommThread() const { return m_commThread; }
    void CloseConnection();
    void ShowWaitText(const char* text, bool show);
    void ShowWaitTextFor(const char* text, int seconds);
    void AppendChatText(const char* text);
    // Opens an http or https address in the user's browser on a worker thread (anything else is
    // refused with a log line), signed when asked; the wait dialog shows it for 15 seconds.
    void OpenUrl(const std::string& address, bool sign);
    // A page of the platform's web site (the rules, the skins), unsigned; when the settings name
    // no web site, so that the address is none, the chat tells the player the page cannot open.
    void OpenSitePage(const std::string& address, const char* page);
    // Key WWW3 of [ADVERT], else the advert page under the room block's advert web root.
    std::string GetAdvertUrl() const;
    // The platform's web site ([WEB] Site of the settings file, a root ending in "/").
    std::string GetWebSite() const;
    // Hosts whose addresses get the hall's signature: [WEB] SignHosts and the web site's host.
    std::vector<std::string> GetSignedHosts() const;

    // The framework's message boxes, owned by the calling thread's main window. The modal box
    // returns 1 for OK and 2 for Cancel and writes back the seconds that were left (in *seconds,
    // also its start value). The modeless boxes return at once (false when the box cannot be
    // made); when one goes away it asks the application's main window to close.
    int ShowMessageBox(const char* text, const char* okCaption, const char* cancelCaption, int* seconds, int style,
                       int extraHeight, int extraWidth, int hideCancel, int focusOk);
    bool ShowMessageBoxModeless(const char* text, const char* okCaption, const char* cancelCaption, int seconds,
                                int style, int extraHeight, int extraWidth, int hideCancel, int flag);
    bool ShowLinkMessageBox(const char* text, const char* okCaption, const char* cancelCaption, const char* address,
                            int sign, int seconds, int style, int extraHeight, int extraWidth, int hideCancel,
                            int flag);

    // Paths.
    std::string GetExeDir() const;
    std::string GetTempDir() const;
    std::string GetProgramName() const { return m_programName; }
    std::string GetIniPath() const;
    std::string GetSkinPathSetting() const;
    std::string GetHallIniPath() const;
    std::string GetUserDatPath() const;
    std::string GetPortraitDir() const;
    std::string GetSkinWebUrl() const;

    // Command line and hall link.
    bool ParseCommandLine();
    bool ParseCommandLineText(const char* line);
    void RegisterMainFrame(HWND frame);
    void SendExitReport(HWND frame);
    // Checks a copy-data block from another process: only the hall window of the command line is
    // accepted as sender; the block is decrypted with the hall key. False (logged) when dropped.
    bool DecryptHallCopyData(HWND sender, const COPYDATASTRUCT* data, std::vector<uint8_t>& plain);
    // Enter data of the hall (copy-data type 1): the tables, the room flags from the room block.
    bool ApplyEnterData(const uint8_t* block, size_t length);
    // A looker arrives (copy-data type 4); the stored record, or null.
    GameUserInfo* AddLooker(const uint8_t* block, size_t length);
    // Asks the hall for this user's signature (0x910C to the hall, answer to the wait dialog) and
    // waits up to 6000 ms; empty when the hall is gone or does not answer in time.
    std::string QueryHallSign();
    // The hall's sign answer (copy-data type 14, decrypted; runs on the communication thread).
    // The reference is matched by value against the pending queries and never followed itself; an
    // answer for no pending query is dropped. The answer text is kept when the user ids match;
    // the waiting query is released either way.
    void OnHallSignAnswer(const uint8_t* block, size_t length);

    int32_t GetGameId() const { return m_cmd.gameId; }
    const char* GetServerHost() const { return m_cmd.serverHost; }
    int32_t GetRoomId() const { return m_cmd.roomId; }
    HWND GetHallWnd() const { return reinterpret_cast<HWND>(static_cast<intptr_t>(m_cmd.hallWnd)); }
    int32_t GetUserId() const { return m_cmd.userId; }
    int32_t GetTableNo() const { return m_cmd.tableNo; }
    int32_t GetChairNo() const { return m_cmd.chairNo; }
    int32_t IsLooker() const { return m_cmd.looker; }
    int32_t IsRestarted() const { return m_cmd.restarted; }
    const char* GetWindowTitle() const { return m_cmd.windowTitle; }
    int32_t GetServerPort() const { return m_cmd.serverPort; }
    bool IsLeaveInGameForbidden() const { return (m_cmd.roomFlagsA & (1 << 14)) != 0; }
    bool IsSilverColumnFirst() const { return (m_cmd.roomFlagsA & (1 << 2)) != 0; }
    bool IsRandomSeatRoom() const { return (m_cmd.roomFlagsB & (1 << 6)) != 0; }
    bool IsAutoStartRoom() const { return (m_cmd.roomFlagsB & (1 << 1)) != 0; }
    void SetRoomFlagsA(int32_t flags) { m_cmd.roomFlagsA = flags; }
    std::string GetAreaName() const { return m_users.RoomText(20); }
    std::string GetRoomName() const { return m_users.RoomText(212); }
    std::string GetNoticeWebRoot() const { return m_users.RoomText(148); }
    int32_t GetNoticeFileKey() const { return m_users.RoomInt(12); }
    int32_t GetHallEnterValue() const { return m_users.RoomInt(304); }
    const GameCommandLine& CommandLine() const { return m_cmd; }

    // User tables.
    GameUserTables& Users() { return m_users; }
    const GameUserInfo* FindUser(int32_t userId) const { return m_users.FindUser(userId); }
    int GetUserChair(int32_t userId) const { return m_users.GetUserChair(userId); }
    std::string GetUserName(int32_t userId) const { return m_users.GetUserName(userId); }
    std::string GetUserDisplayName(int32_t userId) const { return m_users.GetUserDisplayName(userId); }
    std::string GetChairDisplayName(int chair) const { return m_users.GetChairDisplayName(chair); }
    std::string GetLevelText(int32_t level) const { return m_users.GetLevelText(level); }
    void LoadPortrait(int32_t portraitId);
    int GetPortraitIndex(int32_t portraitId) const;
    void ReloadPlayerPortraits();
    HIMAGELIST LargePortraits() const { return m_largePortraits; }
    HIMAGELIST SmallPortraits() const { return m_smallPortraits; }

    bool IsSmallScreen() const { return m_smallScreen != 0; }
    int GetVersionMajor() const { return m_clientMajor; }
    int GetVersionMinor() const { return m_clientMinor; }
    int GetRequiredMajor() const { return m_requiredMajor; }
    int GetRequiredMinor() const { return m_requiredMinor; }
    bool IsResumingGame() const { return m_resuming != 0; }
    void SetResumingGame(int flag) { m_resuming = flag; }
    void SetInGame(int flag) { m_inGame = flag; }
    int IsInGame() const { return m_inGame; }
    const char* GetMachineId() const { return m_machineId; }
    const uint8_t* HallKey() const { return m_hallKey; }
    const uint8_t* PacketKey() const { return m_packetKey; }
    char* RankingPageAddress() { return m_rankingPage; }

protected:
    // Reads the keys from the settings file ([SECURITY] HallKey and PacketKey, 32 hexadecimal
    // digits each); a missing or malformed value keeps the default.
    void LoadKeys();

private:
    int m_smallScreen;
    int m_requiredMajor;
    int m_requiredMinor;
    int m_clientMajor;
    int m_clientMinor;
    int m_defaultPort;
    std::string m_programName;
    int m_inGame;
    int m_resuming;
    GameCommandLine m_cmd;
    GameUserTables m_users;
    HIMAGELIST m_largePortraits;
    HIMAGELIST m_smallPortraits;
    std::map<int32_t, int> m_portraitIndex;
    // Sign query blocks handed to the hall (HallSignQuery), kept until destruction so that a late
    // answer never writes into freed memory; guarded by m_signLock (the answer arrives on the
    // communication thread).
    std::list<void*> m_hallQueries;
    CGameCommThread* volatile m_commThread = nullptr;
    CRITICAL_SECTION m_signLock;
    char m_rankingPage[256];
    char m_machineId[32];
    uint8_t m_hallKey[16];
    uint8_t m_packetKey[16];
};

// A sign query block as the hall sees it (280 bytes, zeroed): the event is null once the asking
// side has stopped waiting.
struct HallSignQuery {
    int32_t userId;
    HANDLE event;
    char answer[272];
};
#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(HallSignQuery) == 280, "sign query block of 280 bytes");
#endif

// The application object as the framework's class.
CGameApp* GetGameApp();
