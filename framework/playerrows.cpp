#include "framework/playerrows.h"

#include <cstdio>
#include <cstring>

#include "framework/freefuncs.h"
#include "framework/gbktext.h"

const char kColumnName[] = "用户名";
const char kColumnLevel[] = "级别";
const char kColumnScore[] = "积分";
const char kColumnSilver[] = "银子";
const char kColumnWatched[] = "旁观对象";

namespace {

int32_t ReadInt(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

int32_t Saturated(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// A text field of a record (not always terminated), without a lead byte cut off at its end.
std::string Field(const void* text, size_t size)
{
    std::string raw(static_cast<const char*>(text), strnlen(static_cast<const char*>(text), size));
    char out[64];
    CopyGbkText(out, sizeof out, raw.c_str());
    return out;
}

}  // namespace

const char* PlayerColumnSpec(bool silverFirst)
{
    return silverFirst ? "用户名|140|0|银子|80|0|级别|60|0|积分|60|0|旁观对象|100|0|"
                       : "用户名|140|0|级别|60|0|积分|80|0|银子|60|0|旁观对象|100|0|";
}

bool IsListedUser(const GameUserInfo& record)
{
    return record.userId != 0 && record.name[0] != '\0';
}

PlayerRowCells PlayerRowOf(const GameUserInfo& record, const std::string& watchedName)
{
    PlayerRowCells cells;
    cells.name = Field(record.name, sizeof record.name);
    cells.level = Field(record.levelText, sizeof record.levelText);
    cells.score = IntToText(record.score);
    cells.silver = IntToText(record.silver);
    cells.looker = record.looker != 0;
    if (cells.looker) cells.watched = watchedName;
    return cells;
}

std::vector<RoundUpdate> ReadRoundUpdates(const uint8_t* record, size_t length, int tableChairs)
{
    std::vector<RoundUpdate> updates;
    if (!record || length < 12) return updates;
    int32_t count = ReadInt(record + 8);
    if (tableChairs > kMaxPlayers) tableChairs = kMaxPlayers;
    if (count > tableChairs) count = tableChairs;
    for (int i = 0; i < count; ++i) {
        size_t need = 416 + 16 * static_cast<size_t>(i) + 16;
        if (need > length) break;
        RoundUpdate u;
        u.chair = i;
        u.level = ReadInt(record + 384 + 4 * i);
        CopyGbkText(u.levelText, sizeof u.levelText, Field(record + 416 + 16 * i, 16).c_str());
        u.score = Saturated(int64_t(ReadInt(record + 160 + 4 * i)) + ReadInt(record + 288 + 4 * i));
        u.silver = Saturated(int64_t(ReadInt(record + 192 + 4 * i)) + ReadInt(record + 320 + 4 * i));
        updates.push_back(u);
    }
    return updates;
}

std::string LevelMenuText(const std::string& level)
{
    return "级别：" + level;
}

std::string ScoreMenuText(const std::string& score)
{
    return "积分：" + score + "分";
}

std::string SilverMenuText(const std::string& silver)
{
    return "银子：" + silver + "两";
}

bool CallItemEnabled(int32_t selectedUserId, int32_t ownUserId, bool ownIsLooker, bool selectedIsLooker)
{
    return selectedUserId != ownUserId && !ownIsLooker && !selectedIsLooker;
}

ContextMenuTarget ContextMenuTargetOf(const ContextMenuPoint& p)
{
    if (p.fromKeyboard) return {p.selectedRow >= 0 ? p.selectedRow : -1, false};
    if (!p.insideList) return {-1, true};
    if (p.reportView) {
        if (p.onHeader || p.hitRow < 0) return {-1, false};
    } else if (p.hitRow < 0 || !p.hitRowSelected) {
        return {-1, false};
    }
    return {p.hitRow, false};
}

CardViewPopupPlace PlaceCardViewPopup(int mainRight, int mainBottom, int workBottom, int dpi)
{
    CardViewPopupPlace place;
    place.width = ScaleForDpi(160, dpi);
    place.height = ScaleForDpi(80, dpi);
    place.left = mainRight - ScaleForDpi(170, dpi);
    place.raise = ScaleForDpi(10, dpi) + (workBottom - mainBottom);
    if (place.raise < 0) place.raise = 0;  // a main window reaching below the work area
    return place;
}
