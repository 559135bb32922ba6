#include "framework/notifyrecords.h"

#include <cstdio>

#include "framework/userinfo.h"

namespace {

const NotifyRow kRows[] = {
    {kNotifyCallPlayer, NotifyHandler::CallPlayer, 20, "OnCallPlayer"},
    {kNotifyChat, NotifyHandler::Chat, 48, "OnChat"},
    {kNotifyPlayerQuit, NotifyHandler::PlayerQuit, 0, "OnPlayerQuit"},
    {kNotifyPlayerLeave, NotifyHandler::PlayerLeave, 32, "OnPlayerLeave"},
    {kNotifyPlayerEnter, NotifyHandler::PlayerEnter, kUserWireSize, "OnPlayerEnter"},
    {kNotifyLookerLeave, NotifyHandler::LookerLeave, 4, "OnLookerLeave"},
    {kNotifyPassToHall, NotifyHandler::PassToHall, 4, "OnPassToHall"},
    {kNotifyRandomTable, NotifyHandler::RandomTable, static_cast<int32_t>(kRandomTablePlayersOffset), "OnRandomTable"},
    {kNotifyScoreUpdate, NotifyHandler::ScoreUpdate, static_cast<int32_t>(kScoreItemsOffset), "OnScoreUpdate"},
    {kNotifySilverTooLow, NotifyHandler::SilverTooLow, 4, "OnSilverTooLow"},
    {kNotifyScoreTooLow, NotifyHandler::ScoreTooLow, 4, "OnScoreTooLow"},
    {kNotifyScoreTooHigh, NotifyHandler::ScoreTooHigh, 4, "OnScoreTooHigh"},
    {kNotifyUserRoundLimit, NotifyHandler::UserRoundLimit, 16, "OnUserRoundLimit"},
    {kNotifyTableRoundLimit, NotifyHandler::TableRoundLimit, 12, "OnTableRoundLimit"},
    {kNotifyOutsideOpenHours, NotifyHandler::OutsideOpenHours, 92, "OnOutsideOpenHours"},
    {kNotifyServerNotice, NotifyHandler::ServerNotice, 8, "OnServerNotice"},
    {kNotifySystemMessage, NotifyHandler::SystemMessage, 36, "OnSystemMessage"},
    {kNotifyShowResults, NotifyHandler::ShowResults, 32, "OnShowResults"},
};

}  // namespace

const NotifyRow* FindNotifyRow(int32_t code)
{
    for (const NotifyRow& row : kRows)
        if (row.code == code) return &row;
    return nullptr;
}

const NotifyRow* NotifyRows(size_t* count)
{
    if (count) *count = sizeof kRows / sizeof kRows[0];
    return kRows;
}

std::vector<ScoreItem> ReadScoreItems(const RecordReader& record)
{
    std::vector<ScoreItem> items;
    int32_t count = 0;
    if (!record.Int(0, &count) || count <= 0) return items;
    size_t fits = record.Remaining(kScoreItemsOffset) / kScoreItemSize;
    size_t n = static_cast<size_t>(count);
    if (n > fits) n = fits;
    if (n > static_cast<size_t>(kMaxScoreItems)) n = kMaxScoreItems;
    items.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        size_t at = kScoreItemsOffset + i * kScoreItemSize;
        ScoreItem item;
        item.userId = record.IntOr(at, 0);
        item.score = record.IntOr(at + 8, 0);
        item.silver = record.IntOr(at + 12, 0);
        item.level = record.IntOr(at + 16, 0);
        // 32 bytes in the item; the user record keeps 15 characters and the zero.
        item.levelText = record.From(at + 20).Text(0, 15);
        items.push_back(item);
    }
    return items;
}

bool ReadPlayerLeave(const RecordReader& record, PlayerLeaveRecord* out)
{
    return record.Int(0, &out->userId) && record.Int(4, &out->chair) && record.Int(28, &out->tableNo);
}

bool ReadOpenHours(const RecordReader& record, OpenHours* out)
{
    if (!record.Has(0, 60 + 4 * kOpenHoursWindows)) return false;
    int32_t n = record.IntOr(8, 0);
    out->windows = n < 0 ? 0 : (n > static_cast<int32_t>(kOpenHoursWindows) ? kOpenHoursWindows : n);
    for (size_t i = 0; i < kOpenHoursWindows; ++i) {
        out->starts[i] = record.IntOr(28 + 4 * i, 0);
        out->ends[i] = record.IntOr(60 + 4 * i, 0);
    }
    return true;
}

std::string OpenHoursText(const OpenHours& hours)
{
    std::string text = "已超出限定时间，不能继续游戏。";
    if (hours.windows <= 0) return text;
    text += "下列时间段开放：\r\n\r\n";
    for (int32_t i = 0; i < hours.windows && i < static_cast<int32_t>(kOpenHoursWindows); ++i) {
        char line[96];
        snprintf(line, sizeof line, "%d点%02d分 ~ %d点%02d分\r\n", hours.starts[i] / 100, hours.starts[i] % 100,
                 hours.ends[i] / 100, hours.ends[i] % 100);
        text += line;
    }
    return text;
}

std::string ReadServerNotice(const RecordReader& record)
{
    return record.Text(8, kBoxTextMax);
}

void ReadShowResults(const RecordReader& record, std::string* shown, std::string* address)
{
    std::string text = record.Text(32, 2 * kBoxTextMax);
    size_t bar = text.find('|');
    if (bar == std::string::npos) {
        shown->clear();
        *address = text;
    } else {
        *shown = text.substr(0, bar);
        *address = text.substr(bar + 1);
    }
    size_t first = address->find_first_not_of(' ');
    size_t last = address->find_last_not_of(' ');
    *address = first == std::string::npos ? std::string() : address->substr(first, last - first + 1);
}

RecordReader RandomTableGameData(const RecordReader& record)
{
    int32_t n = 0;
    if (!record.Int(8, &n) || n < 0 || n > kMaxPlayers) return RecordReader(nullptr, 0);
    size_t at = kRandomTablePlayersOffset + static_cast<size_t>(n) * kUserWireSize;
    return record.From(at);
}

std::string EndOfTableText(NotifyHandler handler, const std::string& name, int32_t limit)
{
    char text[256];
    const char* n = name.c_str();
    switch (handler) {
    case NotifyHandler::SilverTooLow: snprintf(text, sizeof text, "%s的银子不够了，这一桌游戏结束。", n); break;
    case NotifyHandler::ScoreTooLow: snprintf(text, sizeof text, "%s的积分不够了，这一桌游戏结束。", n); break;
    case NotifyHandler::ScoreTooHigh: snprintf(text, sizeof text, "%s的积分超出限制，这一桌游戏结束。", n); break;
    case NotifyHandler::UserRoundLimit:
        snprintf(text, sizeof text, "%s的总局数超出限制(%d局)，这一桌游戏结束。", n, limit);
        break;
    case NotifyHandler::TableRoundLimit:
        snprintf(text, sizeof text, "这一桌的局数超出限制(%d局)，游戏结束。", limit);
        break;
    default: return std::string();
    }
    return text;
}

std::string LookerEndText(const std::string& chairName)
{
    char text[160];
    snprintf(text, sizeof text, "%s 已经离开，旁观结束。", chairName.c_str());
    return text;
}
