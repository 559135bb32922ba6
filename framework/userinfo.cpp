#include "framework/userinfo.h"

#include <cstring>
#include <vector>

#include "framework/freefuncs.h"
#include "framework/gbktext.h"
#include "zel/zelframe.h"

namespace {

void CopyField(char* destination, size_t size, const uint8_t* source, size_t sourceSize)
{
    char text[64];
    size_t n = sourceSize < sizeof text - 1 ? sourceSize : sizeof text - 1;
    memcpy(text, source, n);
    text[n] = 0;
    CopyGbkText(destination, size, text);
}

// Records from the hall are copied whole; their texts are terminated inside their fields, so that
// a record whose name fills its field is never read on into the next field.
void TerminateTexts(GameUserInfo& r)
{
    r.name[sizeof r.name - 1] = 0;
    r.secondName[sizeof r.secondName - 1] = 0;
    r.levelText[sizeof r.levelText - 1] = 0;
}

}  // namespace

void UserInfoToWire(uint8_t* w, const GameUserInfo& r)
{
    memset(w, 0, kUserWireSize);
    ZelPutInt(w + 0, r.userId);
    ZelPutInt(w + 4, r.status);
    ZelPutInt(w + 8, r.carried8);
    ZelPutInt(w + 12, r.tableNo);
    ZelPutInt(w + 16, r.chair);
    ZelPutInt(w + 20, r.voiceFlag);
    ZelPutInt(w + 24, r.portraitId);
    ZelPutInt(w + 28, r.carried116);
    ZelPutInt(w + 32, r.carried76);
    memcpy(w + 36, r.name, 32);
    w[67] = 0;
    memcpy(w + 68, r.secondName, 16);
    w[83] = 0;
    ZelPutInt(w + 84, r.silver);
    ZelPutInt(w + 88, r.level);
    ZelPutInt(w + 92, r.score);
    ZelPutInt(w + 96, r.carried112);
    for (int i = 0; i < 4; ++i) ZelPutInt(w + 100 + 4 * i, r.carried120[i]);
    ZelPutInt(w + 116, r.seconds);
}

GameUserTables::GameUserTables()
{
    memset(m_players, 0, sizeof m_players);
    memset(m_lookers, 0, sizeof m_lookers);
    memset(m_roomBlock, 0, sizeof m_roomBlock);
    memset(m_tableBlock, 0, sizeof m_tableBlock);
}

void GameUserTables::UserInfoFromWire(GameUserInfo& r, const uint8_t* w) const
{
    r.userId = ZelGetInt(w + 0);
    r.status = ZelGetInt(w + 4);
    r.carried8 = ZelGetInt(w + 8);
    r.tableNo = ZelGetInt(w + 12);
    r.chair = ZelGetInt(w + 16);
    r.voiceFlag = ZelGetInt(w + 20);
    r.portraitId = ZelGetInt(w + 24);
    r.carried116 = ZelGetInt(w + 28);
    r.carried76 = ZelGetInt(w + 32);
    CopyField(r.name, sizeof r.name, w + 36, 32);
    CopyField(r.secondName, sizeof r.secondName, w + 68, 16);
    r.silver = ZelGetInt(w + 84);
    r.level = ZelGetInt(w + 88);
    CopyGbkText(r.levelText, sizeof r.levelText, GetLevelText(r.level).c_str());
    r.score = ZelGetInt(w + 92);
    r.carried112 = ZelGetInt(w + 96);
    for (int i = 0; i < 4; ++i) r.carried120[i] = ZelGetInt(w + 100 + 4 * i);
    r.seconds = ZelGetInt(w + 116);
    r.minutes = r.seconds / 60;
}

const GameUserInfo* GameUserTables::FindUser(int32_t userId) const
{
    return const_cast<GameUserTables*>(this)->FindUser(userId);
}

GameUserInfo* GameUserTables::FindUser(int32_t userId)
{
    if (userId == 0) return nullptr;
    for (auto& p : m_players)
        if (p.userId == userId) return &p;
    for (auto& l : m_lookers)
        if (l.userId == userId) return &l;
    return nullptr;
}

int GameUserTables::GetUserChair(int32_t userId) const
{
    const GameUserInfo* r = FindUser(userId);
    return r ? r->chair : -1;
}

int32_t GameUserTables::GetUserPortraitId(int32_t userId) const
{
    const GameUserInfo* r = FindUser(userId);
    return r ? r->portraitId : 0;
}

int GameUserTables::IsHighlightedUser(int32_t userId) const
{
    const GameUserInfo* r = FindUser(userId);
    return r ? (r->status & kUserHighlighted) : 0;
}

int32_t GameUserTables::IsFriendUser(int32_t userId) const
{
    const GameUserInfo* r = FindUser(userId);
    return r ? r->friendMark : 0;
}

int32_t GameUserTables::IsUnwelcomeUser(int32_t userId) const
{
    const GameUserInfo* r = FindUser(userId);
    return r ? r->unwelcomeMark : 0;
}

int32_t GameUserTables::IsKnownUser(int32_t userId) const
{
    const GameUserInfo* r = FindUser(userId);
    return r ? r->knownMark : 0;
}

bool GameUserTables::IsLookerUser(int32_t userId) const
{
    if (userId == 0) return false;
    for (const auto& p : m_players)
        if (p.userId == userId) return false;
    for (const auto& l : m_lookers)
        if (l.userId == userId) return true;
    return false;
}

std::string GameUserTables::GetUserName(int32_t userId) const
{
    const GameUserInfo* r = FindUser(userId);
    return r ? std::string(r->name, strnlen(r->name, sizeof r->name)) : std::string();
}

std::string GameUserTables::DisplayNameOf(const GameUserInfo& r)
{
    std::string name(r.name, strnlen(r.name, sizeof r.name));
    size_t second = strnlen(r.secondName, sizeof r.secondName);
    if (second) name += "[" + std::string(r.secondName, second) + "]";
    return name;
}

std::string GameUserTables::GetUserDisplayName(int32_t userId) const
{
    const GameUserInfo* r = FindUser(userId);
    return r ? DisplayNameOf(*r) : std::string();
}

int32_t GameUserTables::GetChairUserId(int chair) const
{
    return chair >= 0 && chair < kMaxPlayers ? m_players[chair].userId : 0;
}

std::string GameUserTables::GetChairUserName(int chair) const
{
    if (chair < 0 || chair >= kMaxPlayers || m_players[chair].userId == 0) return std::string();
    const GameUserInfo& r = m_players[chair];
    return std::string(r.name, strnlen(r.name, sizeof r.name));
}

std::string GameUserTables::GetChairDisplayName(int chair) const
{
    if (chair < 0 || chair >= kMaxPlayers || m_players[chair].userId == 0) return std::string();
    return DisplayNameOf(m_players[chair]);
}

std::string GameUserTables::GetLevelText(int32_t level) const
{
    auto it = m_levelTexts.find(level);
    return it == m_levelTexts.end() ? std::string() : it->second;
}

int32_t GameUserTables::RoomInt(int offset) const
{
    if (offset < 0 || offset + 4 > kHallRoomBlockSize) return 0;
    return ZelGetInt(m_roomBlock + offset);
}

std::string GameUserTables::RoomText(int offset) const
{
    if (offset < 0 || offset + 64 > kHallRoomBlockSize) return std::string();
    const char* p = reinterpret_cast<const char*>(m_roomBlock + offset);
    return std::string(p, strnlen(p, 64));
}

bool GameUserTables::ApplyEnterData(const uint8_t* block, size_t length, int32_t ownUserId, int32_t ownLooker,
                                    int32_t ownChair, bool* loaded)
{
    if (loaded) *loaded = false;
    const size_t head = kHallRoomBlockSize + kHallTableBlockSize;
    if (!block || length < head) return false;
    int32_t players = ZelGetInt(block + kHallRoomBlockSize + 8);
    int32_t lookers = ZelGetInt(block + kHallRoomBlockSize + 12);
    if (players < 0 || players > kMaxPlayers || lookers < 0 || lookers > kMaxLookers) return false;
    bool hasLevels = ZelGetInt(block + 320) != 0;
    size_t need =
        head + static_cast<size_t>(players + lookers) * kUserRecordSize + (hasLevels ? kLevelTextBlockSize : 0);
    if (length < need) return false;

    if (loaded) *loaded = true;
    memcpy(m_roomBlock, block, kHallRoomBlockSize);
    memcpy(m_tableBlock, block + kHallRoomBlockSize, kHallTableBlockSize);
    const uint8_t* p = block + head;
    for (int i = 0; i < players; ++i, p += kUserRecordSize) {
        int32_t chair = ZelGetInt(p + offsetof(GameUserInfo, chair));
        if (chair >= 0 && chair < kMaxPlayers) {
            memcpy(&m_players[chair], p, kUserRecordSize);
            TerminateTexts(m_players[chair]);
        }
    }
    for (int i = 0; i < lookers; ++i, p += kUserRecordSize) {
        memcpy(&m_lookers[i], p, kUserRecordSize);
        TerminateTexts(m_lookers[i]);
    }
    if (hasLevels) {
        char text[kLevelTextBlockSize + 1];
        memcpy(text, p, kLevelTextBlockSize);
        text[kLevelTextBlockSize] = 0;
        char* fields[kMaxLevelTexts] = {};
        char* rest = nullptr;
        int n = SplitByBar(text, fields, kMaxLevelTexts, &rest);
        for (int i = 0; i < n && fields[i][0]; ++i) m_levelTexts[i] = fields[i];
    }
    const GameUserInfo* own = FindUser(ownUserId);
    return own && own->looker == ownLooker && own->chair == ownChair;
}

GameUserInfo* GameUserTables::AddLooker(const uint8_t* block, size_t length)
{
    if (!block || length < static_cast<size_t>(kUserRecordSize)) return nullptr;
    for (auto& l : m_lookers) {
        if (l.userId == 0) {
            memcpy(&l, block, kUserRecordSize);
            TerminateTexts(l);
            return &l;
        }
    }
    return nullptr;
}

bool GameUserTables::ApplyRandomTable(const uint8_t* block, size_t length, int32_t ownUserId, int32_t* ownChair,
                                      int32_t* ownTable)
{
    if (!block || length < 64) return false;
    int32_t n = ZelGetInt(block + 8);
    if (n < 0 || n > kMaxPlayers || length < 64 + static_cast<size_t>(n) * kUserWireSize) return false;
    int32_t table = ZelGetInt(block + 4);
    for (int i = 0; i < n; ++i)
        if (ZelGetInt(block + 12 + 4 * i) == ownUserId) *ownChair = i;
    *ownTable = table;
    ZelPutInt(m_tableBlock + 0, table);
    ZelPutInt(m_tableBlock + 8, n);
    memset(m_players, 0, sizeof m_players);
    for (int i = 0; i < n; ++i) UserInfoFromWire(m_players[i], block + 64 + i * kUserWireSize);
    return true;
}
