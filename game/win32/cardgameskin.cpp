#include "game/win32/cardgameskin.h"

#include <windows.h>

#include "framework/win32/gameapp.h"

std::string CCardGameSkin::CurrentSkinIni()
{
    if (!m_SkinIniPath.empty()) return m_SkinIniPath;
    CGameApp* app = GetGameApp();
    return app ? app->GetSkinPathSetting() : std::string();
}

int CCardGameSkin::ReadDlgBarInt(const char* key, int defaultValue)
{
    const std::string ini = CurrentSkinIni();
    if (ini.empty()) return defaultValue;
    return static_cast<int>(GetPrivateProfileIntA("DLGBAR", key, defaultValue, ini.c_str()));
}

int CCardGameSkin::GetButtonWidth()
{
    const int w = ReadDlgBarInt("BTNWidth", 0);
    return w > 0 ? w : kDefaultButtonWidth;
}

int CCardGameSkin::GetButtonHeight()
{
    const int h = ReadDlgBarInt("BTNHeight", 0);
    return h > 0 ? h : kDefaultButtonHeight;
}
