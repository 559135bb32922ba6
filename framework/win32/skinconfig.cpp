#include "framework/win32/skinconfig.h"

#include <vector>

#include "framework/controls/win32/ownerdrawmenu.h"
#include "framework/freefuncs.h"
#include "framework/skinmenu.h"
#include "framework/win32/gameapp.h"
#include "framework/win32/skinlib.h"
#include "zel/zellog.h"
#include "zel/zelutil.h"

namespace {

bool IsFile(const std::string& path)
{
    DWORD a = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ProgramDirOf(const std::string& setting)
{
    if (!setting.empty()) return setting;
    if (CGameApp* app = GetGameApp()) return app->GetExeDir();
    char dir[kZelMaxPath] = {};
    GetModuleDir(dir, sizeof dir);
    return dir;
}

// A text key, blanks stripped at both ends.
std::string ReadText(const char* section, const char* key, const std::string& file)
{
    char text[kSkinTextSize] = {};
    if (!file.empty()) GetPrivateProfileStringA(section, key, "", text, sizeof text, file.c_str());
    return TrimBlanks(text);
}

}  // namespace

CSkinConfig::~CSkinConfig()
{
    m_SkinMap.clear();
    m_SkinIniPath.clear();
    m_PendingSkinIniPath.clear();
}

int CSkinConfig::LoadSkin()
{
    char setting[kZelMaxPath + 1] = {};
    if (CGameApp* app = GetGameApp())
        GetPrivateProfileStringA("SKIN", "Path", "", setting, kZelMaxPath, app->GetIniPath().c_str());
    if (IsFile(setting)) {
        m_SkinIniPath = setting;
    } else {
        std::string fallback = ProgramDirOf(m_ProgramDir) + "skins\\skin1\\skin.ini";
        if (IsFile(fallback)) SetSkinPath(fallback.c_str());
    }
    ScanSkins();
    if (m_SkinIniPath.empty()) {
        ZelLog::Printf("no skin found: the windows are drawn unskinned");
        return 0;
    }
    int r = SkinLibrary::Load(m_SkinIniPath.c_str(), 1);
    ZelLog::Printf("skin %s loaded (%d), %d skins installed", m_SkinIniPath.c_str(), r,
                   static_cast<int>(m_SkinMap.size()));
    return r;
}

void CSkinConfig::UnloadSkin()
{
    if (m_SkinIniPath.empty()) return;
    SkinLibrary::Unload();
    m_SkinIniPath.clear();
}

void CSkinConfig::ScanSkins()
{
    std::string skins = ProgramDirOf(m_ProgramDir) + "skins\\";
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((skins + "*.*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    int next = 0;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        if (!strcmp(fd.cFileName, ".") || !strcmp(fd.cFileName, "..")) continue;
        std::string ini = skins + fd.cFileName + "\\skin.ini";
        if (IsFile(ini)) m_SkinMap[next++] = ini;
    } while (FindNextFileA(h, &fd));
    FindClose(h);
}

void CSkinConfig::SetSkinPath(const char* path)
{
    m_SkinIniPath = path ? path : "";
    if (CGameApp* app = GetGameApp())
        WritePrivateProfileStringA("SKIN", "Path", m_SkinIniPath.c_str(), app->GetIniPath().c_str());
}

bool CSkinConfig::HasSkin()
{
    return !m_SkinIniPath.empty();
}

bool CSkinConfig::IsCurrentSkin(const char* path)
{
    return path && SameSkinPath(path, m_SkinIniPath);
}

int CSkinConfig::GetCurrentSkinIndex()
{
    for (const auto& entry : m_SkinMap)
        if (SameSkinPath(entry.second, m_SkinIniPath)) return entry.first;
    return -1;
}

int CSkinConfig::TrackSkinMenu(int x, int y, HWND owner)
{
    std::vector<SkinMenuEntry> entries;
    for (const auto& entry : m_SkinMap)
        entries.push_back(SkinMenuEntry{entry.first, entry.second, GetSkinName(entry.second.c_str())});
    COwnerDrawMenu menu;
    if (!menu.LoadFromResource(kSkinMenuResource)) {
        ZelLog::Printf("skin menu resource %d missing", kSkinMenuResource);
        return 0;
    }
    COwnerDrawMenu* popup = menu.GetSubMenuObject(0);
    int command = 0;
    if (popup) {
        // The menu as it is shown: the skins (the last found on top), a separator, and the
        // resource's "更多皮肤..." again at the end with the command of the skin page.
        popup->RemoveItem(kSkinMenuResourceMore, MF_BYCOMMAND);
        std::string shown;
        for (const SkinMenuItem& item : BuildSkinMenu(entries, m_SkinIniPath)) {
            if (item.separator) {
                popup->AppendItem(MF_SEPARATOR, 0, nullptr, -1);
                shown += " |";
                continue;
            }
            shown += " " + std::to_string(item.command) + " " + item.text + (item.checked ? " (current)" : "");
            popup->AppendItem(MF_STRING, static_cast<UINT_PTR>(item.command), item.text.c_str(), -1);
            if (item.checked) CheckMenuItem(popup->m_hMenu, static_cast<UINT>(item.command), MF_BYCOMMAND | MF_CHECKED);
        }
        ZelLog::Printf("skin menu:%s", shown.c_str());
        CWnd ownerWnd;
        ownerWnd.m_hWnd = owner;
        command = popup->TrackPopupMenu(TPM_RIGHTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_NONOTIFY, x, y, &ownerWnd);
        ownerWnd.m_hWnd = nullptr;
    }
    menu.DestroyAll();
    return command;
}

std::string CSkinConfig::GetSkinDir()
{
    return SkinDirOf(m_SkinIniPath);
}

std::string CSkinConfig::GetResource(const char* section, const char* key)
{
    return SkinFilePath(GetSkinDir(), ReadText(section, key, m_SkinIniPath));
}

std::string CSkinConfig::GetJpgResource(const char* key)
{
    return GetResource("JPGResource", key);
}

std::string CSkinConfig::GetBitmapResource(const char* key)
{
    return GetResource("BitmapResource", key);
}

std::string CSkinConfig::GetSkinName(const char* iniPath)
{
    char name[kSkinNameSize] = {};
    GetPrivateProfileStringA("SKIN", "Name", "方案", name, sizeof name, iniPath ? iniPath : "");
    return name;
}

HICON CSkinConfig::LoadSkinIcon(const char* iniPath)
{
    std::string icon = SkinDirOf(iniPath ? iniPath : "") + "skin.ico";
    if (!IsFile(icon)) return nullptr;
    return static_cast<HICON>(
        LoadImageA(nullptr, icon.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
}

COLORREF CSkinConfig::GetColor(const char* section, const char* key, COLORREF defaultColor)
{
    return ParseRgbText(ReadText(section, key, m_SkinIniPath).c_str(), defaultColor);
}

int CSkinConfig::GetSkinInt(const char* section, const char* key, int defaultValue)
{
    if (m_SkinIniPath.empty()) return defaultValue;
    return static_cast<int>(GetPrivateProfileIntA(section, key, defaultValue, m_SkinIniPath.c_str()));
}

int CSkinConfig::GetDlgBarBkLeftWidth()
{
    return GetSkinInt("BitmapResource", "DlgBarBKLeftWidth", 0);
}

int CSkinConfig::GetAdvertLeft()
{
    return GetSkinInt("DLGBAR", "AdvertLeft", 3);
}

int CSkinConfig::GetAdvertTop()
{
    return GetSkinInt("DLGBAR", "AdvertTop", 3);
}

int CSkinConfig::GetButtonWidth()
{
    return GetSkinInt("DLGBAR", "BTNWidth", 0);
}

int CSkinConfig::GetButtonHeight()
{
    return GetSkinInt("DLGBAR", "BTNHeight", 0);
}

int CSkinConfig::GetSplitterWidth()
{
    return GetSkinInt("SPLITTER", "VerWidth", 8);
}

int CSkinConfig::GetSplitterHeight()
{
    return GetSkinInt("SPLITTER", "HorHeight", 6);
}

void CSkinConfig::GetFrameColors(SkinFrameColors* colors)
{
    colors->leftIn = GetColor("FRAMECOLOR", "LeftIn", RGB(0, 0, 0));
    colors->leftOut = GetColor("FRAMECOLOR", "LeftOut", RGB(128, 128, 128));
    colors->rightIn = GetColor("FRAMECOLOR", "RightIn", RGB(212, 208, 200));
    colors->rightOut = GetColor("FRAMECOLOR", "RightOut", RGB(255, 255, 255));
}
