// The skin configuration: which skin is current (its skin.ini), the installed skins by index and
// the skin the user has just picked. The skin menu and the readers of skin.ini come with the
// skin configuration's own share; the frame uses what is here.
#pragma once
#include <windows.h>

#include <map>
#include <string>

class CSkinConfig {
public:
    CSkinConfig() {}
    virtual ~CSkinConfig() {}

    // The path becomes the current skin and is written to [SKIN] Path of the settings file.
    virtual void SetSkinPath(const char* path);
    // True when the path names the current skin (letter case ignored).
    virtual bool IsCurrentSkin(const char* path);
    // The command chosen in the skin menu at that screen point, 0 when none was chosen.
    virtual int TrackSkinMenu(int x, int y, HWND owner);
    virtual std::string GetSkinPath() { return m_SkinIniPath; }

    std::string m_SkinIniPath;
    std::string m_PendingSkinIniPath;
    std::map<int, std::string> m_SkinMap;
};
