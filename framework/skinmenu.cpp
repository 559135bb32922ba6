#include "framework/skinmenu.h"

#include "zel/zelutil.h"

std::vector<SkinMenuItem> BuildSkinMenu(const std::vector<SkinMenuEntry>& skins, const std::string& currentPath)
{
    std::vector<SkinMenuItem> items;
    for (const SkinMenuEntry& skin : skins)
        items.insert(items.begin(), SkinMenuItem{false, kSkinCommandFirst + skin.index, skin.name,
                                                 SameSkinPath(skin.path, currentPath)});
    if (!items.empty()) items.push_back(SkinMenuItem{true, 0, std::string(), false});
    items.push_back(SkinMenuItem{false, kSkinCommandMore, "更多皮肤...", false});
    return items;
}

int SkinIndexOfCommand(int command)
{
    int index = command - kSkinCommandFirst;
    return index >= 0 && index < kSkinCommandCount ? index : -1;
}

bool SameSkinPath(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (IsGbkLead(x) && i + 1 < a.size()) {
            if (x != y || a[i + 1] != b[i + 1]) return false;
            ++i;
            continue;
        }
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string SkinDirOf(const std::string& iniPath)
{
    if (iniPath.empty()) return std::string();
    char dir[kZelMaxPath];
    GetPathParts(iniPath.c_str(), kPathDrive | kPathDir, dir, sizeof dir);
    return dir;
}

std::string SkinFilePath(const std::string& skinDir, const std::string& value)
{
    size_t first = value.find_first_not_of(' ');
    if (first == std::string::npos) return skinDir;
    size_t last = value.find_last_not_of(' ');
    return skinDir + value.substr(first, last - first + 1);
}
