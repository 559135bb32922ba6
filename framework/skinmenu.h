// The skin configuration's portable share: the skin menu's items, the skin a menu command picks,
// paths of a skin's files and the comparison of skin paths.
#pragma once
#include <string>
#include <vector>

constexpr int kSkinMenuResource = 131;
constexpr int kSkinMenuResourceMore = 32781;  // "更多皮肤..." as the resource holds it
constexpr int kSkinCommandMore = 20000;       // opens the platform's skin page
constexpr int kSkinCommandFirst = 20001;      // + the skin's index
constexpr int kSkinCommandCount = 64;         // only the first 64 skins can be chosen
constexpr int kSkinNameSize = 256;
// The system-menu item that our skin library adds to a frame it dresses: the player asks for the
// skin menu with it (a system command: below 0xF000, its low four bits clear).
constexpr unsigned kSkinMenuSysCommand = 0x7240;
constexpr int kSkinTextSize = 258;

struct SkinMenuEntry {
    int index;
    std::string path;  // its skin.ini
    std::string name;  // [SKIN] Name, "方案" when missing
};

struct SkinMenuItem {
    bool separator;
    int command;
    std::string text;
    bool checked;
};

// The menu as the user sees it, top to bottom, for the skins in the map's order: every skin is
// put in front of the ones before it (so they appear in reverse order), each with command
// 20001 + index and checked when it is the current skin; a separator after them when there is
// one; "更多皮肤..." with command 20000 at the end.
std::vector<SkinMenuItem> BuildSkinMenu(const std::vector<SkinMenuEntry>& skins, const std::string& currentPath);

// The skin index a menu command chooses (commands 20001 to 20064), -1 for any other command.
int SkinIndexOfCommand(int command);

// True when the two paths name the same file: letter case ignored (ASCII letters; the second
// byte of a GBK character is compared as it stands).
bool SameSkinPath(const std::string& a, const std::string& b);

// Drive and folder of a skin.ini path, with the trailing backslash ("" for an empty path).
std::string SkinDirOf(const std::string& iniPath);
// The skin folder followed by a file name of skin.ini, blanks stripped at both ends.
std::string SkinFilePath(const std::string& skinDir, const std::string& value);
