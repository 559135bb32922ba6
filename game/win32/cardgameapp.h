// The game's application: program name "dovi", port 21422, version 3.4. It owns the game's
// components (skin configuration, scene, connection, notification sink, data store) and hands them
// to the framework through its hooks; reads the game settings of dovi.ini [GAMESET] before the
// framework starts and writes them on exit; after the framework's start-up makes the document
// template with the main frame and shows it maximised; plays the framework's waves only with
// sound effects on; and brings the table back in step with the server after a failed game
// request (ResyncGame, on the cycle of game/gameresync.h).
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdint>

#include "framework/win32/gameapp.h"
#include "framework/win32/skinconfig.h"
#include "game/cardgamedata.h"
#include "game/gameresync.h"
#include "game/win32/cardgamenotifysink.h"
#include "game/win32/cardgameconnection.h"
#include "game/win32/cardgameskin.h"
#include "game/win32/placeholderscene.h"

class KestrixSystem;

// The settings of section GAMESET.
struct GameSettings {
    int32_t m_SoundEffect = 0;
    int32_t m_Music = 0;
    int32_t m_MusicCount = 0;
    int32_t m_RejectKanPaiAsk = 0;
};

class CCardGameApp : public CGameApp, private GameResyncHost {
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
    // The game's own.
    virtual CCardGameData* GetGameData() { return &m_data; }
    virtual KestrixSystem* GetScene() { return &m_scene; }

    BOOL InitInstance() override;
    int ExitInstance() override;
    // The document template (resource 128) with the main frame, shown maximised and in front,
    // registered with the communication thread and the hall, captioned with the hall's title.
    virtual BOOL CreateMainWindow();

    void ReadGameSettings();
    void WriteGameSettings();
    // Mutes the scene's sound player unless sound effects are on.
    void ApplySoundSetting();
    int32_t GetRejectKanPaiAsk() const { return m_settings.m_RejectKanPaiAsk; }
    GameSettings& Settings() { return m_settings; }
    // The framework's modal box with "确定" and "取消", the count-down and the icon style.
    int ShowGameMessage(const char* text, int seconds, int style);
    // The last settlement record's first 560 bytes, for the player pane's score columns.
    void ShowSettlementScores();
    uint8_t* LastSettlement() { return m_LastSettlement; }
    CCardGameConnection* GetGameConnection() { return &m_connection; }
    // The current round's leave-free flag: 1 unless the table's least number of rounds is still
    // to be played.
    virtual int32_t GetLeaveFreeFlag();
    // The leave-request dialog asked while a game runs: 1 for a forced exit, anything else stays.
    virtual int ShowLeaveRequestDialog();

    // Brings the table back in step with the server: up to three state requests 3000 ms apart,
    // on a timer; after the third failure the user is told and the program closes. A resync under
    // way takes the request in.
    void ResyncGame(int announce);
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

    CCardGameSkin m_skin;
    CPlaceholderScene m_scene;
    uint8_t m_LastSettlement[560];
    GameSettings m_settings;
    CCardGameConnection m_connection;
    CCardGameNotifySink m_sink;
    CCardGameData m_data;
    GameResync m_resync;
    UINT_PTR m_resyncTimer;
    int m_actionDepth;
};

// The application object as the game's class.
CCardGameApp* GetCardGameApp();
