#include "framework/win32/skinconfig.h"

#include "framework/win32/gameapp.h"

void CSkinConfig::SetSkinPath(const char* path)
{
    m_SkinIniPath = path ? path : "";
    if (CGameApp* app = GetGameApp())
        WritePrivateProfileStringA("SKIN", "Path", m_SkinIniPath.c_str(), app->GetIniPath().c_str());
}

bool CSkinConfig::IsCurrentSkin(const char* path)
{
    return path && lstrcmpiA(path, m_SkinIniPath.c_str()) == 0;
}

int CSkinConfig::TrackSkinMenu(int, int, HWND)
{
    return 0;
}
