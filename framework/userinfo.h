// The record of one person at the client's table (the hall's 320-byte format), its 136-byte wire
// form, and the application's tables of players (by chair) and lookers-on with the hall's enter
// data and the level texts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// The system headers of Windows define GetUserName as a macro; the tables use the plain name.
#ifdef GetUserName
#undef GetUserName
#endif

struct GameUserInfo {
    int32_t userId;         // 0; 0 marks a free record
    int32_t status;         // 4; bit 12: highlighted user
    int32_t carried8;       // 8
    uint8_t hall12[8];      // 12
    char name[32];          // 20
    char secondName[16];    // 52
    int32_t voiceFlag;      // 68
    int32_t portraitId;     // 72
    int32_t carried76;      // 76
    int32_t silver;         // 80
    int32_t level;          // 84
    char levelText[16];     // 88
    int32_t score;          // 104
    int32_t minutes;        // 108
    int32_t carried112;     // 112
    int32_t carried116;     // 116
    int32_t carried120[4];  // 120
    int32_t seconds;        // 136
    int32_t tableNo;        // 140
    int32_t chair;          // 144
    int32_t looker;         // 148
    uint8_t hall152[8];     // 152
    int32_t friendMark;     // 160
    int32_t unwelcomeMark;  // 164
    int32_t knownMark;      // 168
    uint8_t hall172[148];   // 172
};
static_assert(sizeof(GameUserInfo) == 320, "GameUserInfo is the hall's 320-byte record");
static_assert(offsetof(GameUserInfo, tableNo) == 140, "table number at 140");
static_assert(offsetof(GameUserInfo, hall172) == 172, "hall data at 172");

constexpr int kUserWireSize = 136;
constexpr int kUserRecordSize = 320;
constexpr int kMaxPlayers = 8;
constexpr int kMaxLookers = 64;
constexpr int kHallRoomBlockSize = 444;
constexpr int kHallTableBlockSize = 176;
constexpr int kLevelTextBlockSize = 360;
constexpr int kMaxLevelTexts = 60;
constexpr uint32_t kUserHighlighted = 0x1000;

// The record in wire form (136 bytes, every byte the table does not name zero).
void UserInfoToWire(uint8_t* wire, const GameUserInfo& record);

class GameUserTables {
public:
    GameUserTables();

    // Fills only the record's wire fields; the level text comes from the level list. Texts of the
    // wire form are cut to their fields and always terminated.
    void UserInfoFromWire(GameUserInfo& record, const uint8_t* wire) const;

    // Lookups by user id: player records first, then looker records. 0 finds nothing.
    const GameUserInfo* FindUser(int32_t userId) const;
    GameUserInfo* FindUser(int32_t userId);
    int GetUserChair(int32_t userId) const;
    int32_t GetUserPortraitId(int32_t userId) const;
    int IsHighlightedUser(int32_t userId) const;
    int32_t IsFriendUser(int32_t userId) const;
    int32_t IsUnwelcomeUser(int32_t userId) const;
    int32_t IsKnownUser(int32_t userId) const;
    bool IsLookerUser(int32_t userId) const;
    std::string GetUserName(int32_t userId) const;
    std::string GetUserDisplayName(int32_t userId) const;
    static std::string DisplayNameOf(const GameUserInfo& record);

    // By chair 0 to 7 (other chairs: empty).
    int32_t GetChairUserId(int chair) const;
    std::string GetChairUserName(int chair) const;
    std::string GetChairDisplayName(int chair) const;

    std::string GetLevelText(int32_t level) const;
    void SetLevelText(int32_t level, const std::string& text) { m_levelTexts[level] = text; }

    // The decrypted enter data of the hall. Nothing changes when the block is shorter than the
    // records it announces or announces more than 8 players or 64 lookers; then false. Otherwise
    // the tables are loaded (*loaded set) and the result says whether this client's own record is there with
    // the looker flag and chair of its command line.
    bool ApplyEnterData(const uint8_t* block, size_t length, int32_t ownUserId, int32_t ownLooker, int32_t ownChair,
                        bool* loaded = nullptr);
    // A looker arrives (one 320-byte record): stored in the first free looker record. Returns the
    // record, or null when none is free or the block is short.
    GameUserInfo* AddLooker(const uint8_t* block, size_t length);
    // The server's random-table block: players replaced, own chair and table number updated.
    // False (nothing changed) when the block is shorter than its player records or n is not 0 to 8.
    bool ApplyRandomTable(const uint8_t* block, size_t length, int32_t ownUserId, int32_t* ownChair, int32_t* ownTable);

    GameUserInfo& Player(int chair) { return m_players[chair]; }
    const GameUserInfo& Player(int chair) const { return m_players[chair]; }
    GameUserInfo& Looker(int index) { return m_lookers[index]; }
    const GameUserInfo& Looker(int index) const { return m_lookers[index]; }

    const uint8_t* RoomBlock() const { return m_roomBlock; }
    const uint8_t* TableBlock() const { return m_tableBlock; }
    uint8_t* TableBlock() { return m_tableBlock; }
    int32_t RoomInt(int offset) const;
    // A text of the room block (64-byte field), always terminated.
    std::string RoomText(int offset) const;

private:
    GameUserInfo m_players[kMaxPlayers];
    GameUserInfo m_lookers[kMaxLookers];
    std::map<int32_t, std::string> m_levelTexts;
    uint8_t m_roomBlock[kHallRoomBlockSize];
    uint8_t m_tableBlock[kHallTableBlockSize];
};
