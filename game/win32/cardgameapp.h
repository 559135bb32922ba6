// The game's application: program name "dovi", port 21422, version 3.4. It owns the game's
// components (skin configuration, scene, connection, notification sink, data store) and hands them
// to the framework through its hooks; reads the game settings of dovi.ini [GAMESET] before the
// framework starts and writes them on exit; after the framework's start-up makes the document
// template with the main frame and shows it maximised; plays the framework's waves only with
// sound effects on; and brings the table back in step with the server after a failed game
// request (ResyncGame, on the cycle of game/gameresync.h). It owns the table scene and is the
// scene's one way to the program (CSceneApp): the command line's facts, the players, the
// settings, the data store, the game's requests, the chat and the windows.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdint>

#include "framework/win32/gameapp.h"
#include "framework/win32/skinconfig.h"
#include "game/cardgamedata.h"
#include "game/gameresync.h"
#include "game/scene/cardgamescene.h"
#include "game/scene/sceneapp.h"
#include "game/win32/cardgamenotifysink.h"
#include "game/win32/cardgameconnection.h"
#include "game/win32/cardgameskin.h"
#include "rules/tablerecords.h"

class KestrixSystem;

// The settings of section GAMESET.
struct GameSettings {
    int32_t m_SoundEffect = 0;
    int32_t m_Music = 0;
    int32_t m_MusicCount = 0;
    int32_t m_RejectKanPaiAsk = 0;
};

class CCardGameApp : public CGameApp, public CSceneApp, private GameResyncHost {
public:
    CCardGameApp();
    ~CCardGameApp() override;

    // The framework's hooks.
    CGameNotifySink* GetNotifySink() override { return &m_sink; }
    CSkinConfig* GetSkinConfig() override { return &m_skin; }
    CGameConnection* GetConnection() override { return &m_connection; }
    int GetEnterParam() override { return 0; }
    // The data store: the enter and state replies land in it whole.
    void* GetGameDataBuffer(int32_t* size) override;
    void PlayGameSound(int soundId, int flags) override;
    int IsTableClockRunning() override { return CGameApp::IsTableClockRunning(); }
    // The main frame's table view's clock.
    void StartTableClock() override;
    void StopTableClock() override;
    // The game's own.
    virtual CCardGameData* GetGameData() { return &m_data; }
    // The scene the table view hosts (a test program may host another engine system).
    virtual KestrixSystem* GetScene() { return &m_scene; }
    CCardGameScene* GetCardGameScene() { return &m_scene; }

    BOOL InitInstance() override;
    int ExitInstance() override;
    // The document template (resource 128) with the main frame, shown maximised and in front,
    // registered with the communication thread and the hall, captioned with the hall's title.
    virtual BOOL CreateMainWindow();

    void ReadGameSettings();
    void WriteGameSettings();
    // Mutes the scene's sound player unless sound effects are on.
    void ApplySoundSetting() override;
    int32_t GetRejectKanPaiAsk() const { return m_settings.m_RejectKanPaiAsk; }
    GameSettings& Settings() { return m_settings; }
    // The framework's modal box with "确定" and "取消", the count-down and the icon style.
    int ShowGameMessage(const char* text, int seconds, int style);
    // The last settlement record's first 560 bytes, for the player pane's score columns.
    void ShowSettlementScores() override;
    uint8_t* LastSettlement() { return reinterpret_cast<uint8_t*>(&m_LastSettlement); }
    CCardGameConnection* GetGameConnection() { return &m_connection; }
    // The current round's leave-free flag that the scene keeps: 1 unless the table's least number
    // of rounds is still to be played.
    virtual int32_t GetLeaveFreeFlag();
    // The leave-request dialog asked while a game runs: 1 for a forced exit, anything else stays.
    virtual int ShowLeaveRequestDialog();

    // Brings the table back in step with the server: up to three state requests 3000 ms apart,
    // on a timer; after the third failure the user is told and the program closes. A resync under
    // way takes the request in.
    void ResyncGame(int announce) override;
    const GameResync& Resync() const { return m_resync; }

    // Marks a scene action (or a request) as running on the stack for its lifetime: a resync
    // that falls due meanwhile waits for it to end.
    class ActionScope {
    public:
        explicit ActionScope(CCardGameApp* app) : m_app(app)
        {
            if (m_app) ++m_app->m_actionDepth;
        }
        ~ActionScope()
        {
            if (m_app) --m_app->m_actionDepth;
        }
        ActionScope(const ActionScope&) = delete;
        ActionScope& operator=(const ActionScope&) = delete;

    private:
        CCardGameApp* m_app;
    };
    bool InSceneAction() const { return m_actionDepth > 0; }

    // Set when the notice that a player left and the game ended is shown: the scene then offers
    // its start control no more.
    int32_t m_TableClosed;

    // ---- the scene's view of the program (CSceneApp) ----
    // The framework's const readers stay callable beside the scene's.
    using CGameApp::GetChairNo;
    using CGameApp::GetExeDir;
    using CGameApp::GetProgramName;
    using CGameApp::IsAutoStartRoom;
    using CGameApp::IsLooker;
    using CGameApp::IsRestarted;
    using CGameApp::IsResumingGame;
    using CGameApp::IsSmallScreen;
    int32_t IsSmallScreen() override { return CGameApp::IsSmallScreen() ? 1 : 0; }
    int32_t IsLooker() override { return CGameApp::IsLooker(); }
    int32_t GetChairNo() override { return CGameApp::GetChairNo(); }
    int32_t IsResumingGame() override { return CGameApp::IsResumingGame() ? 1 : 0; }
    int32_t IsAutoStartRoom() override { return CGameApp::IsAutoStartRoom() ? 1 : 0; }
    int32_t IsRestarted() override { return CGameApp::IsRestarted(); }
    std::string GetExeDir() override { return CGameApp::GetExeDir(); }
    void GetDisplaySize(int32_t* width, int32_t* height) override;
    const GameUserInfo* GetChairUser(int32_t chair) override;
    // GAMESET: the four settings of the application are its members (read at start, written on
    // exit, and written at once when the scene writes one); any other key is the file's.
    int32_t ReadGameSetInt(const char* key, int32_t defaultValue) override;
    void WriteGameSetInt(const char* key, int32_t value) override;
    int32_t IsRoundRunning() override { return m_data.IsRoundRunning(); }
    int32_t GetCurrentChair() override { return m_data.GetCurrentChair(); }
    int32_t GetBankerDealCount() override { return m_data.GetBankerDealCount(); }
    int32_t GetBankerWinCount() override { return m_data.GetStartBlock()->m_BankerRun; }
    void ClearCardViewPermission() override { m_data.m_ViewPermission = 0; }
    GameDataBlocks* GetStoreBlocks() override { return &m_data.Blocks(); }
    int32_t HasCardViewPermission() override { return m_data.m_ViewPermission; }
    const TableResultRecord* GetLastSettlement() override { return &m_LastSettlement; }
    int32_t IsTableClosed() override { return m_TableClosed; }
    // The game's requests, on the connection's senders (the own chair's header where the scene
    // names no other chair).
    int32_t RequestDiscard(std::string& error, const int32_t* cards, int32_t count) override;
    int32_t PostDiscardFor(std::string& error, int32_t actorChair) override;
    int32_t RequestTurnPass(std::string& error) override;
    int32_t PostTurnPassFor(std::string& error, int32_t actorChair) override;
    int32_t PostPass(std::string& error, int32_t fromChair, int32_t card) override;
    int32_t RequestPeng(std::string& error, int32_t* result, int32_t fromChair, int32_t card,
                        const int32_t own[2]) override;
    int32_t RequestChi(std::string& error, int32_t* result, int32_t fromChair, int32_t card,
                       const int32_t groups[9]) override;
    int32_t RequestPao(std::string& error, int32_t* result, int32_t fromChair, int32_t card,
                       const int32_t own[3]) override;
    int32_t RequestHu(std::string& error, int32_t chair, int32_t card, int32_t value) override;
    int32_t PostViewCardsRequest() override { return m_connection.PostViewCardsRequest(); }
    int32_t SendSceneSignalToChair(int32_t target, int32_t subCode, int32_t length, const void* data,
                                   int32_t wait) override;
    int32_t SendSceneSignalToAll(int32_t subCode, int32_t length, const void* data, int32_t wait) override;
    int32_t SendStartGame(std::string& error) override;
    // The main frame's chat pane.
    void AppendChatText(const char* text) override { CGameApp::AppendChatText(text); }
    void AppendLinkedChatText(const char* text) override;
    void ClearChat() override;
    int32_t IsLookerUser(int32_t userId) override { return Users().IsLookerUser(userId) ? 1 : 0; }
    int32_t GetOwnUserId() override { return GetUserId(); }
    // Window timers of the table view's window (they reach the scene's OnTimer).
    void SetTableTimer(uint32_t id, uint32_t ms) override;
    void KillTableTimer(uint32_t id) override;
    void FlashMainWindow() override;
    void BringMainWindowToFront() override;
    void ShowClosingBox(const char* text, int32_t seconds) override;
    // The exit report, the system box, then the main window goes from the message loop (never
    // from inside the scene's handler that asked).
    void EndAfterBrokenConnection() override;
    bool SaveDesktopJpeg(const std::string& path) override;
    void GetLocalTime(int32_t out[6]) override;
    std::string GetProgramName() override { return CGameApp::GetProgramName(); }

protected:
    // The scene stops its countdown and rebuilds the table from the data store.
    virtual void RestoreSceneTable(int announce);
    // GameResyncHost.
    bool FetchGameData() override;
    void OnResynced(int announce) override;
    void OnResyncFailed() override;
    void StartTimer(uint32_t ms) override;
    void StopTimer() override;
    bool IsBusy() override { return InSceneAction(); }

private:
    static void CALLBACK ResyncTimerProc(HWND, UINT, UINT_PTR id, DWORD);
    static void CALLBACK EndTimerProc(HWND, UINT, UINT_PTR id, DWORD);
    HWND TableViewWindow();
    int32_t* GameSetSlot(const char* key);

    CCardGameSkin m_skin;
    CCardGameScene m_scene;
    TableResultRecord m_LastSettlement;
    GameSettings m_settings;
    CCardGameConnection m_connection;
    CCardGameNotifySink m_sink;
    CCardGameData m_data;
    GameResync m_resync;
    UINT_PTR m_resyncTimer;
    int m_actionDepth;
    bool m_ending;
    UINT_PTR m_endTimer;
};

// The application object as the game's class.
CCardGameApp* GetCardGameApp();
