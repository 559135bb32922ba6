// The skin configuration: which skin is current (its skin.ini), the choice written to the
// program's settings file, the installed skins by index, the skin menu and the values of the
// current skin.ini. Every reader reads the file anew (nothing is cached); with no skin loaded the
// readers give their defaults.
#pragma once
#include <windows.h>

#include <map>
#include <string>

// The four colours of the frame's edges, in this order.
struct SkinFrameColors {
    COLORREF leftIn;
    COLORREF leftOut;
    COLORREF rightIn;
    COLORREF rightOut;
};

class CSkinConfig {
public:
    CSkinConfig() {}
    // Empties the map and the paths; the skin stays loaded (the application unloads it at exit).
    virtual ~CSkinConfig();

    // The skin of [SKIN] Path when that names a file, else skins\skin1\skin.ini (then written to
    // the settings), else none; scans the installed skins; loads the skin into the skin library.
    // The library's result, or 0 when there is no skin.
    virtual int LoadSkin();
    // With a skin loaded: the library's unload call, and no skin is current any more.
    virtual void UnloadSkin();
    // Puts every skins\<folder>\skin.ini beside the program into m_SkinMap under 0, 1, ... in
    // the order the folders are listed (the map is not emptied first).
    virtual void ScanSkins();
    // The path becomes the current skin and is written to [SKIN] Path of the settings file.
    virtual void SetSkinPath(const char* path);
    virtual bool HasSkin();
    // True when the path names the current skin (letter case ignored).
    virtual bool IsCurrentSkin(const char* path);
    // The index of the current skin in m_SkinMap, -1 when it is not there.
    virtual int GetCurrentSkinIndex();
    // The skin menu, right-aligned at (x, y) and owned by the window: the command chosen (not
    // sent), 0 when the menu was dismissed.
    virtual int TrackSkinMenu(int x, int y, HWND owner);
    virtual std::string GetSkinPath() { return m_SkinIniPath; }
    // Drive and folder of the current skin.ini with its backslash.
    virtual std::string GetSkinDir();
    // Skin folder + the value of the key in [JPGResource] / [BitmapResource] (the folder alone
    // when the key is missing).
    virtual std::string GetJpgResource(const char* key);
    virtual std::string GetBitmapResource(const char* key);
    // [SKIN] Name of any skin.ini, "方案" when missing.
    virtual std::string GetSkinName(const char* iniPath);
    // skin.ico beside that skin.ini at its own size; the caller destroys it; null when missing.
    virtual HICON LoadSkinIcon(const char* iniPath);
    // "r g b" of the key in the current skin.ini, or the default when the value is empty.
    virtual COLORREF GetColor(const char* section, const char* key, COLORREF defaultColor);
    virtual int GetDlgBarBkLeftWidth();
    virtual int GetAdvertLeft();
    virtual int GetAdvertTop();
    virtual int GetButtonWidth();
    virtual int GetButtonHeight();
    virtual int GetSplitterWidth();
    virtual int GetSplitterHeight();
    virtual void GetFrameColors(SkinFrameColors* colors);

    // An integer key of the current skin.ini.
    int GetSkinInt(const char* section, const char* key, int defaultValue);

    std::string m_SkinIniPath;
    std::string m_PendingSkinIniPath;
    std::map<int, std::string> m_SkinMap;
    // The folder whose skins\ holds the installed skins, with its backslash; empty for the
    // program's folder.
    std::string m_ProgramDir;

private:
    std::string GetResource(const char* section, const char* key);
};
