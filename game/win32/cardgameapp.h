// The game's application as far as the game is built: program name "dovi", port 21422, version
// 3.4; it owns the connection, the notification sink, the skin configuration, the data block
// that the enter and state replies fill, and the scene, and after the framework's start-up makes
// the document template with the main frame and its table view.
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <memory>

#include "framework/win32/gameapp.h"
#include "framework/win32/gameconnection.h"
#include "framework/win32/notifysink.h"
#include "framework/win32/skinconfig.h"

class KestrixSystem;

class CCardGameApp : public CGameApp {
public:
    CCardGameApp();
    ~CCardGameApp() override;

    CGameNotifySink* GetNotifySink() override { return &m_sink; }
    CSkinConfig* GetSkinConfig() override { return &m_skin; }
    CGameConnection* GetConnection() override { return &m_connection; }
    void* GetGameDataBuffer(int32_t* size) override;
    void PlayGameSound(int soundId, int flag) override;
    BOOL InitInstance() override;

    KestrixSystem* GetScene() { return m_scene.get(); }

private:
    CGameConnection m_connection;
    CGameNotifySink m_sink;
    CSkinConfig m_skin;
    std::unique_ptr<KestrixSystem> m_scene;
    // The game's data block (game-start block, game-state block and four player records).
    uint8_t m_gameData[1628 + 1752 + 4 * 384];
};

CCardGameApp* GetCardGameApp();
