// The game's server notifications as the sink and the scene read them: the sink's table (one row
// per game code: its handler and the bytes the handler needs) and a reader per record, which
// checks the record's length, every chair (0-3) and every card id (0-79, or -1 where none may
// stand) and bounds every text to its field. A record a reader refuses is dropped with a log line;
// the scene only ever sees what a reader accepted.
//
// Offsets are those of game/gamewire_layout.h (the server's records); the round-start and
// round-end records go whole into the data store (game/cardgamedata.h), which checks them itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/recordreader.h"
#include "game/gamewire_layout.h"

enum class GameNotifyHandler {
    PlayerReady,       // 201160
    RoundStart,        // 211040
    RoundEnd,          // 211080
    Rebuild,           // 211300
    RankingPage,       // 211400
    ViewCardsRequest,  // 221050
    ViewCardsAnswer,   // 221160
    Discard,           // 221170
    HandCards,         // 221200
    CardTurnedUp,      // 229160
    PassedOver,        // 229165
    Peng,              // 229185
    Chi,               // 229190
    Pao,               // 229195, 229199
    SceneSignal,       // 229500
    LeaveRequest,      // 400006
    LeaveAnswer,       // 400007
};

struct GameNotifyRow {
    int32_t code;
    GameNotifyHandler handler;
    int32_t minimum;   // bytes the handler needs before it reads anything
    const char* name;  // for the log
};

// The row of a game code, null for a code the game leaves to the framework.
const GameNotifyRow* FindGameNotifyRow(int32_t code);
const GameNotifyRow* GameNotifyRows(size_t* count);

// Why a reader refused a record (for the log line).
enum class NoticeCheck { Ok, Short, BadChair, BadCard, BadCount, CardTwice };
const char* NoticeCheckText(NoticeCheck check);

// The whole check of a record by its row: the bytes the handler needs, then the row's reader (the
// records without a reader of their own pass once long enough). What the scene would say of it.
NoticeCheck CheckGameNotice(const GameNotifyRow& row, const RecordReader& r);

// 201160: a player is ready for the next round.
struct ReadyNotice {
    int32_t userId;
    int32_t chair;
};
NoticeCheck ReadReadyNotice(const RecordReader& r, ReadyNotice* out);

// 211400: the score board's address from offset 32: at most 255 bytes, never cut inside a GBK
// character (an empty address when the record holds none).
std::string ReadRankingAddress(const RecordReader& r);

// 221050: the looker-on who asks to see this player's cards.
NoticeCheck ReadViewCardsRequest(const RecordReader& r, int32_t* lookerUserId);

// 221160: a player's answer to a looker-on's request: the player, the looker-on, allowed or not.
struct ViewCardsAnswer {
    int32_t playerUserId;
    int32_t lookerUserId;
    int32_t allowed;  // 0 or 1
};
NoticeCheck ReadViewCardsAnswer(const RecordReader& r, ViewCardsAnswer* out);

// The records that have a layout of their own (game/gamewire_layout.h) are read into it: the
// record's bytes as far as they go, the rest zero; the reader checks what the handler reads.

// 221170: a chair played a card (chair 0-3, card 0-79); every chair's options on it.
NoticeCheck ReadDiscardNotice(const RecordReader& r, DiscardNotice* out);

// 221200: the cards of a hand (chair 0-3, count 0-32 and held by the record, each a card).
NoticeCheck ReadHandNotice(const RecordReader& r, HandCardsNotice* out);

// 229160: a card turned up from the pile (chair, card); the cards it joins at once (-1 none) and
// its kind (0 or more a 提 onto a 坎, -1 a 扫 with a pair).
NoticeCheck ReadTurnUpNotice(const RecordReader& r, CardTurnedUpNotice* out);

// 229185 碰, 229190 吃, 229195 跑 (the cards move onto the meld) and 229199 (跑 shown only): the
// completed claim. The chair and every card the handler reads are checked: the two own cards of
// 碰 and 吃, the further 吃 combinations (extra 0-2, an absent one all -1), the card and the three
// joined cards of 跑; a paying chair is -1 or 0-3.
NoticeCheck ReadClaimNotice(int32_t code, const RecordReader& r, BigCardRequest* out);
// What the claim notices carry beyond the request's own words.
inline int32_t PengDecides(const BigCardRequest& n)
{
    return n.m_Words48[0];
}
inline int32_t PengPayer(const BigCardRequest& n)
{
    return n.m_Words48[1];
}
inline const int32_t* ChiSecond(const BigCardRequest& n)
{
    return n.m_Words36;
}
inline const int32_t* ChiThird(const BigCardRequest& n)
{
    return n.m_Words48;
}
inline int32_t ChiDecides(const BigCardRequest& n)
{
    return n.m_TurnPasses;
}
inline int32_t PaoFlags(const BigCardRequest& n)
{
    return n.m_Words36[0];
}
inline int32_t PaoPayer(const BigCardRequest& n)
{
    return n.m_Words48[0];
}

// 400006: another player asks to leave: the asker and the reason (at most 63 bytes of the 64-byte
// field, terminated, never cut inside a character).
struct LeaveRequestNotice {
    int32_t userId;
    std::string reason;
};
NoticeCheck ReadLeaveRequest(const RecordReader& r, LeaveRequestNotice* out);

// 400007: a player answered a leave request.
struct LeaveAnswerNotice {
    int32_t userId;
    int32_t askerUserId;
    int32_t agreed;  // 0 or 1
};
NoticeCheck ReadLeaveAnswer(const RecordReader& r, LeaveAnswerNotice* out);

// 211040: the round-start record, checked whole before the store takes it: the banker and the
// current chair 0-3, every id of this client's hand -1 or 0-79 and no card in it twice, the card
// turned up at the deal -1 or 0-79.
NoticeCheck CheckRoundStart(const RecordReader& r);
// 211080: the round-end record, checked whole before the store takes it: the banker of the
// table's result 0-3, the chair that let the win and the winning chair -1 or 0-3, each chair's
// hand count 0-32 and every id of the hands -1 or 0-79, the count of the cards left 0-23 and their
// ids -1 or 0-79. (The player records that follow are read where their fields are bounded.)
NoticeCheck CheckRoundEnd(const RecordReader& r);

// 211000, as the game reads it for its notice: the chair that left, whether it was forced out,
// and what it lost (score, silver).
struct PlayerQuitNotice {
    int32_t chair;
    int32_t forced;
    int32_t score;
    int32_t silver;
};
NoticeCheck ReadPlayerQuit(const RecordReader& r, PlayerQuitNotice* out);

// 201210, as the chat bubble reads it: the speaker, its chair and the line.
struct ChatBubbleLine {
    int32_t userId;
    int32_t chair;
    std::string text;  // the record's text, bounded by the record
};
NoticeCheck ReadChatBubbleLine(const RecordReader& r, ChatBubbleLine* out);
