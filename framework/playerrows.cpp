#include "framework/playerrows.h"

#include <cstdio>
#include <cstring>

#include "framework/freefuncs.h"
#include "framework/gbktext.h"
#include "framework/recordreader.h"

const char kColumnName[] = "用户名";
const char kColumnLevel[] = "级别";
const char kColumnScore[] = "积分";
const char kColumnSilver[] = "银子";
const char kColumnWatched[] = "旁观对象";

namespace {

int32_t Saturated(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// A text field of a record (not always terminated), without a lead byte cut off at its end.
std::string Field(const char* text, size_t size)
{
    return RecordReader(text, size).Text(0, size);
}

}  // namespace

const char* PlayerColumnLayout(bool silverFirst)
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
    RecordReader r(record, length);
    int32_t count = 0;
    if (!r.Int(8, &count)) return updates;
    if (tableChairs > kMaxPlayers) tableChairs = kMaxPlayers;
    if (count > tableChairs) count = tableChairs;
    // The level texts lie last: a record that holds chair i's text holds all its values.
    for (int i = 0; i < count && r.Has(416 + 16 * static_cast<size_t>(i), 16); ++i) {
        RoundUpdate u;
        u.chair = i;
        u.level = r.IntOr(384 + 4 * i, 0);
        CopyGbkText(u.levelText, sizeof u.levelText, r.Text(416 + 16 * i, 16).c_str());
        u.score = Saturated(int64_t(r.IntOr(160 + 4 * i, 0)) + r.IntOr(288 + 4 * i, 0));
        u.silver = Saturated(int64_t(r.IntOr(192 + 4 * i, 0)) + r.IntOr(320 + 4 * i, 0));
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
