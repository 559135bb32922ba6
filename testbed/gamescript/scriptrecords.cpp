/*
 * Turns name=value texts into the bytes of game records, and checks or builds client requests by
 * the same kind of names. Tables of Field give each name a byte offset; Resolve and Locate look a
 * name up, ParseList reads its values, and PutWord and GetWord move 32-bit words to and from the
 * buffer. A composed record starts zeroed, gets the defaults that are not zero from its init
 * function, then the assignments in their order, so a later one wins, and is cut or padded to its
 * final size last. Matching walks the request tables the other way and stops at the first
 * difference.
 */
#include "testbed/gamescript/scriptrecords.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "framework/fwrequests.h"
#include "game/gamedata_layout.h"
#include "game/gamewire_layout.h"
#include "rules/tablerecords.h"

namespace {

// The kind decides how a value is written and what the size counts: Words are 32-bit numbers given
// as a list, Text is a quoted string stored as GBK bytes.
enum class FieldKind { Words, Text };

// A field: `words` words (or, for a text, bytes) at `offset`, with up to two indices after the
// name, each a step of `stride` bytes up to `count`.
struct Field {
    // Not owned: the characters must live as long as the table. Most tables use literals;
    // StartFields keeps its made-up names in a static vector for this reason.
    const char* name;
    int32_t offset;
    int32_t words;
    FieldKind kind;
    // A count of 0 means the name takes no such index. Resolve reads the number of indices from
    // these counts, so a field with a second index needs both counts set.
    int32_t stride1, count1, stride2, count2;
};

// A field without an index takes its words as one list from `offset` on. A list shorter than the
// field leaves the later words as they were.
constexpr Field W(const char* name, size_t offset, int32_t words)
{
    return {name, static_cast<int32_t>(offset), words, FieldKind::Words, 0, 0, 0, 0};
}
// One index: name.i starts at offset + i * stride. With a stride of kBigHandIds * 4, hand.1 begins
// one whole hand after hand.0.
constexpr Field W1(const char* name, size_t offset, int32_t words, size_t stride, int32_t count)
{
    return {name, static_cast<int32_t>(offset), words, FieldKind::Words, static_cast<int32_t>(stride), count, 0, 0};
}
// Two indices: name.i.j starts at offset + i * stride1 + j * stride2, so stride1 is the step
// between whole rows and stride2 the step inside a row.
constexpr Field W2(const char* name, size_t offset, int32_t words, size_t stride1, int32_t count1, size_t stride2,
                   int32_t count2)
{
    return {name,   static_cast<int32_t>(offset),  words, FieldKind::Words, static_cast<int32_t>(stride1),
            count1, static_cast<int32_t>(stride2), count2};
}
constexpr Field T(const char* name, size_t offset, int32_t bytes)
{
    return {name, static_cast<int32_t>(offset), bytes, FieldKind::Text, 0, 0, 0, 0};
}

// Stores the word lowest byte first whatever the host's byte order, and needs no alignment:
// 0x01020304 becomes 04 03 02 01. A word that would not fit whole is dropped without a sign, so
// callers that must report it check the range themselves.
void PutWord(std::vector<uint8_t>& b, size_t at, int32_t v)
{
    if (at + 4 > b.size()) return;
    const uint32_t u = static_cast<uint32_t>(v);
    b[at] = static_cast<uint8_t>(u);
    b[at + 1] = static_cast<uint8_t>(u >> 8);
    b[at + 2] = static_cast<uint8_t>(u >> 16);
    b[at + 3] = static_cast<uint8_t>(u >> 24);
}

// Gives 0 for a word that does not lie wholly inside the data. As 0 is also a proper value,
// MatchScriptRequest and ReadScriptRequestField test the range before they call it.
int32_t GetWord(const uint8_t* data, int32_t length, int32_t at)
{
    if (at < 0 || at + 4 > length) return 0;
    // Each byte is made unsigned 32-bit before its shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return static_cast<int32_t>(static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
                                static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24);
}

void Fill(std::vector<uint8_t>& b, size_t at, int32_t words, int32_t v)
{
    for (int32_t i = 0; i < words; ++i) PutWord(b, at + 4 * static_cast<size_t>(i), v);
}

// -- the records' fields --------------------------------------------------------------------------------

#define STATUS(t, f) offsetof(t, m_Status.m_Tile.f)

// The round-start record (211040).
const std::vector<Field>& DealFields()
{
    using R = RoundStartRecord;
    // Built at the first call and shared from then on, so callers must copy it before they add to
    // it, as RequestFields does with the header's table.
    static const std::vector<Field> f = {
        W("round", STATUS(R, m_GamesCounter), 1),
        W("silver", STATUS(R, m_SilverStake), 1),
        W("score", STATUS(R, m_ScoreStake), 1),
        W("banker", STATUS(R, m_CurrentChair), 1),
        W("streak", STATUS(R, m_BankerStreak), 1),
        W("current", STATUS(R, m_ActiveChair), 1),
        W("flags", STATUS(R, m_State), 1),
        W("wait", STATUS(R, m_ThrowWait), 1),
        W("reportwait", STATUS(R, m_ResponseWait), 1),
        W("mark", STATUS(R, m_RecordMark), 1),
        W("bout", offsetof(R, m_Status.m_BoutNumber), 1),
        W("counts", offsetof(R, m_HandCounts), kBigSeats),
        W("hand", offsetof(R, m_Hand), kBigHandIds),
        W("dealcard", offsetof(R, m_DealCard), 1),
        W("natural", offsetof(R, m_NaturalHu), kBigSeats),
        W("bankerrun", offsetof(R, m_BankerRun), 1),
        W("leavefree", offsetof(R, m_LeaveFree), 1),
    };
    return f;
}

// Expects a zeroed buffer and sets just the words whose default is not 0. The card slots become
// -1, so hand=5,6 leaves the slots after the second at -1 instead of 0.
void InitDeal(std::vector<uint8_t>& b)
{
    Fill(b, offsetof(RoundStartRecord, m_Hand), kBigHandIds, -1);
    PutWord(b, offsetof(RoundStartRecord, m_DealCard), -1);
    PutWord(b, STATUS(RoundStartRecord, m_RecordMark), kTileRecordMark);
    PutWord(b, offsetof(RoundStartRecord, m_LeaveFree), 1);
}

// The round-end record (211080): the game-state block and the four player records. The same names
// serve the store's state block (`state.NAME`), `base` bytes further on.
std::vector<Field> EndFields(size_t base)
{
    using R = BigCardTableRecord;
    using P = BigCardPlayerResult;
// Both macros add `base`, so one field list serves the block wherever it lies. The sum has no
// brackets around it: use them as whole arguments, not inside a larger expression.
#define TABLE(f) base + offsetof(R, m_State.m_Settlement.m_Cards.m_Table.f)
#define SETTLE(f) base + offsetof(R, m_State.m_Settlement.f)
    // Returned by value because two tables are made from this list: one with base 0 for the
    // round-end record, and one with the state block's offset for the store.
    return {
        W("endmode", TABLE(m_EndMode), 1),
        W("round", TABLE(m_GamesCounter), 1),
        W("banker", TABLE(m_CurrentChair), 1),
        W("amounts", TABLE(m_Amounts), kBigSeats),
        W("scores", TABLE(m_ScoreChanges), kBigSeats),
        W("silver", TABLE(m_SilverChanges), kBigSeats),
        W("won", SETTLE(m_Won), kBigSeats),
        W("loser", SETTLE(m_Loser), 1),
        W("winner", SETTLE(m_FirstWinner), 1),
        W("card", SETTLE(m_WinningCard), 1),
        W("players", SETTLE(m_PlayerRecordCount), 1),
        W("handcounts", base + offsetof(R, m_State.m_HandCounts), kBigSeats),
        W1("hand", base + offsetof(R, m_State.m_Hands), kBigHandIds, kBigHandIds * 4, kBigSeats),
        T("patterns", base + offsetof(R, m_State.m_PatternNames), sizeof(BigCardStateRecord::m_PatternNames)),
        W("rest", base + offsetof(R, m_State.m_RestCards), kBigRestIds),
        W("restcount", base + offsetof(R, m_State.m_RestCount), 1),
        W("bankerrun", base + offsetof(R, m_State.m_BankerRun), 1),
        W("leavefree", base + offsetof(R, m_State.m_LeaveFree), 1),
        // playerNAME.C: the chair's result record.
        W1("playerchair", base + offsetof(R, m_Players) + offsetof(P, m_Chair), 1, sizeof(P), kBigSeats),
        W1("playerflags", base + offsetof(R, m_Players) + offsetof(P, m_Flags), 1, sizeof(P), kBigSeats),
        // playermeld.C.K=kind,card: the chair's K-th group as the settlement shows it.
        W2("playermeld", base + offsetof(R, m_Players) + offsetof(P, m_Groups), 2, sizeof(P), kBigSeats,
           sizeof(HuGroup), kHuMaxGroups),
        W1("playerpatterns", base + offsetof(R, m_Players) + offsetof(P, m_Scores), 32, sizeof(P), kBigSeats),
    };
#undef TABLE
#undef SETTLE
}

// Sets the defaults of the same block EndFields describes, so both must be given the same base.
// Amounts, scores and flags are left at the zero the buffer came with.
void InitEnd(std::vector<uint8_t>& b, size_t base)
{
    using R = BigCardTableRecord;
    // The hands lie one after another, so a single run of kBigSeats * kBigHandIds words covers all
    // seats.
    Fill(b, base + offsetof(R, m_State.m_Hands), kBigSeats * kBigHandIds, -1);
    Fill(b, base + offsetof(R, m_State.m_RestCards), kBigRestIds, -1);
    // The player count defaults to a full table, which agrees with the loop below that numbers a
    // record for each seat.
    PutWord(b, base + offsetof(R, m_State.m_Settlement.m_PlayerRecordCount), kBigSeats);
    PutWord(b, base + offsetof(R, m_State.m_Settlement.m_Loser), -1);
    PutWord(b, base + offsetof(R, m_State.m_Settlement.m_FirstWinner), -1);
    PutWord(b, base + offsetof(R, m_State.m_Settlement.m_WinningCard), -1);
    PutWord(b, base + offsetof(R, m_State.m_LeaveFree), 1);
    // The first word of each player record gets its seat number, so a script that names no chairs
    // has record 0 for chair 0, record 1 for chair 1 and so on.
    for (int32_t c = 0; c < kBigSeats; ++c)
        PutWord(b, base + offsetof(R, m_Players) + c * sizeof(BigCardPlayerResult), c);
}

// The game-start block of the store.
const std::vector<Field>& StartFields()
{
    using S = GameStartBlock;
    using M = BigCardMeldBlock;
    // The lambda runs once, at the first call: the table is put together from a literal list and
    // the renamed fields of EndFields, then stays unchanged.
    static const std::vector<Field> f = [] {
        std::vector<Field> v = {
            W("round", STATUS(S, m_GamesCounter), 1),
            W("silver", STATUS(S, m_SilverStake), 1),
            W("score", STATUS(S, m_ScoreStake), 1),
            W("banker", STATUS(S, m_CurrentChair), 1),
            W("streak", STATUS(S, m_BankerStreak), 1),
            W("current", STATUS(S, m_ActiveChair), 1),
            W("flags", STATUS(S, m_State), 1),
            W("wait", STATUS(S, m_ThrowWait), 1),
            W("exitbarred", STATUS(S, m_AllHave4000), 1),
            W("reportwait", STATUS(S, m_ResponseWait), 1),
            W("mark", STATUS(S, m_RecordMark), 1),
            W("bout", offsetof(S, m_Status.m_BoutNumber), 1),
            // meld.C.J = four ids, chair, kind, count (the mark value)
            W2("meld", offsetof(S, m_MeldBlock) + offsetof(M, m_Melds), 7, sizeof(MeldRecord) * kBigShownMelds,
               kBigSeats, sizeof(MeldRecord), kBigShownMelds),
            W("meldcounts", offsetof(S, m_MeldBlock) + offsetof(M, m_MeldCounts), kBigSeats),
            W1("shown", offsetof(S, m_MeldBlock) + offsetof(M, m_Shown), kBigHandIds, kBigHandIds * 4, kBigSeats),
            W("showncounts", offsetof(S, m_MeldBlock) + offsetof(M, m_ShownCounts), kBigSeats),
            W("inplaychair", offsetof(S, m_MeldBlock) + offsetof(M, m_InPlayChair), 1),
            W("inplaycard", offsetof(S, m_MeldBlock) + offsetof(M, m_InPlayCard), 1),
            W("masks", offsetof(S, m_MeldBlock) + offsetof(M, m_ClaimMasks), kBigSeats),
            W("handcounts", offsetof(S, m_HandCounts), kBigSeats),
            W("hand", offsetof(S, m_Hand), kBigHandIds),
            W("dealcard", offsetof(S, m_DealCard), 1),
            W("dealflags", offsetof(S, m_DealFlags), kBigSeats),
            W("bigmelds", offsetof(S, m_BigMelds), kBigSeats),
            W("meldpoints", offsetof(S, m_MeldPoints), kBigSeats),
            W("lastscores", offsetof(S, m_LastScores), kBigSeats),
            W("totalscores", offsetof(S, m_TotalScores), kBigSeats),
            W("leaverequests", offsetof(S, m_LeaveRequests), kBigSeats),
            W("word1600", offsetof(S, m_Word1600), 1),
            W("bankerrun", offsetof(S, m_BankerRun), 1),
            W("leavefree", offsetof(S, m_LeaveFree), 1),
        };
        // state.NAME: the state block and the player records after the start block.
        static std::vector<std::string> names;
        // The base moves the offsets on to where the state block lies in the store, so the copies
        // below need nothing but a new name.
        const std::vector<Field> end = EndFields(offsetof(GameDataBlocks, m_State));
        names.reserve(end.size());
        for (const Field& e : end) names.push_back(std::string("state.") + e.name);
        // Pointers are taken after the last name has been added. If the vector grew later, its
        // strings would move, and the characters of a short string can move with it, leaving
        // c_str() pointers dangling.
        for (size_t i = 0; i < end.size(); ++i) {
            Field s = end[i];
            // The dot of the prefix is part of the field's name. For state.hand.1, Resolve matches
            // the whole of "state.hand" first and takes what follows the next dot, 1, as the
            // index.
            s.name = names[i].c_str();
            v.push_back(s);
        }
        return v;
    }();
    return f;
}

// Expects a zeroed buffer of at least GameDataBlocks size; PutWord would silently skip defaults
// that lie past a shorter one.
void InitStore(std::vector<uint8_t>& b)
{
    using S = GameStartBlock;
    using M = BigCardMeldBlock;
    // Four words from the start of each meld, its ids, become -1; the chair, kind and count behind
    // them stay 0. The index c * kBigShownMelds + j walks the melds seat by seat, the same order
    // as the two strides of the `meld` field.
    for (int32_t c = 0; c < kBigSeats; ++c)
        for (int32_t j = 0; j < kBigShownMelds; ++j)
            Fill(b, offsetof(S, m_MeldBlock) + offsetof(M, m_Melds) + (c * kBigShownMelds + j) * sizeof(MeldRecord), 4,
                 -1);
    Fill(b, offsetof(S, m_MeldBlock) + offsetof(M, m_Shown), kBigSeats * kBigHandIds, -1);
    PutWord(b, offsetof(S, m_MeldBlock) + offsetof(M, m_InPlayChair), -1);
    PutWord(b, offsetof(S, m_MeldBlock) + offsetof(M, m_InPlayCard), -1);
    Fill(b, offsetof(S, m_Hand), kBigHandIds, -1);
    PutWord(b, offsetof(S, m_DealCard), -1);
    PutWord(b, STATUS(S, m_RecordMark), kTileRecordMark);
    PutWord(b, offsetof(S, m_LeaveFree), 1);
    // Must use the same base as the state.NAME fields, or the defaults would land beside the words
    // those names reach.
    InitEnd(b, offsetof(GameDataBlocks, m_State));
}

#undef STATUS

const std::vector<Field>& DiscardFields()
{
    static const std::vector<Field> f = {W("chair", offsetof(DiscardNotice, m_Chair), 1),
                                         W("options", offsetof(DiscardNotice, m_Options), kBigSeats),
                                         W("card", offsetof(DiscardNotice, m_Card), 1)};
    return f;
}

const std::vector<Field>& TurnUpFields()
{
    using N = CardTurnedUpNotice;
    static const std::vector<Field> f = {W("chair", offsetof(N, m_Chair), 1), W("card", offsetof(N, m_Card), 1),
                                         W("options", offsetof(N, m_Options), kBigSeats),
                                         W("joins", offsetof(N, m_Joins), 3), W("kind", offsetof(N, m_Kind), 1)};
    return f;
}

// The joined cards and the kind start at -1, so a script that leaves them out does not send 0
// there. Chair, card and options start at 0.
void InitTurnUp(std::vector<uint8_t>& b)
{
    Fill(b, offsetof(CardTurnedUpNotice, m_Joins), 3, -1);
    PutWord(b, offsetof(CardTurnedUpNotice, m_Kind), -1);
}

// The claim notices carry the completed claim (BigCardRequest).
const std::vector<Field>& ClaimFields()
{
    using Q = BigCardRequest;
    // One table serves peng, chi and pao, so several names share the same bytes: `own` and `joins`
    // are the same three words, and `decide`, `paopayer` and the first word of `third` are one
    // word. If a script sets two such names, the later one wins. Use the names that belong to the
    // record's kind.
    static const std::vector<Field> f = {
        W("user", offsetof(Q, m_Header.m_UserId), 1),
        W("chair", offsetof(Q, m_Header.m_Chair), 1),
        W("from", offsetof(Q, m_FromChair), 1),
        W("card", offsetof(Q, m_Card), 1),
        W("own", offsetof(Q, m_Own), 3),
        // peng: 48 a claim decision follows, 52 the chair that pays
        W("decide", offsetof(Q, m_Words48), 1),
        W("payer", offsetof(Q, m_Words48) + 4, 1),
        // chi: the further combinations, their number, the index not to play next, 72 a decision follows
        W("second", offsetof(Q, m_Words36), 3),
        W("third", offsetof(Q, m_Words48), 3),
        W("extra", offsetof(Q, m_Combinations), 1),
        W("noindex", offsetof(Q, m_NoDiscardIndex), 1),
        W("chidecide", offsetof(Q, m_TurnPasses), 1),
        // pao: 24-32 the cards it joins, 36 its flags, 48 the payer
        W("joins", offsetof(Q, m_Own), 3),
        W("paoflags", offsetof(Q, m_Words36), 1),
        W("paopayer", offsetof(Q, m_Words48), 1),
    };
    return f;
}

// For peng: the payer, the word after `decide`, starts at -1, while `decide` itself stays 0.
void InitClaim(std::vector<uint8_t>& b)
{
    Fill(b, offsetof(BigCardRequest, m_Own), 3, -1);
    PutWord(b, offsetof(BigCardRequest, m_Words48) + 4, -1);
}

void InitChi(std::vector<uint8_t>& b)
{
    // The three own cards are set apart from the further combinations below, because m_FromChair
    // and m_Card keep their zero.
    Fill(b, offsetof(BigCardRequest, m_Own), 3, -1);
    // Six words from m_Words36 cover both `second` and `third`: three words are 12 bytes, and 36 +
    // 12 = 48 is where `third` begins.
    Fill(b, offsetof(BigCardRequest, m_Words36), 6, -1);
}

// Serves both pao and paoshown. The flags at m_Words36 stay 0 here, whereas InitChi puts -1 in the
// same word.
void InitPao(std::vector<uint8_t>& b)
{
    Fill(b, offsetof(BigCardRequest, m_Own), 3, -1);
    PutWord(b, offsetof(BigCardRequest, m_Words48), -1);
}

const std::vector<Field>& HandFields()
{
    // `count` is not worked out from `cards`: a script that lists three cards must also give
    // count=3, else the record carries 0.
    static const std::vector<Field> f = {W("chair", offsetof(HandCardsNotice, m_Chair), 1),
                                         W("count", offsetof(HandCardsNotice, m_Count), 1),
                                         W("cards", offsetof(HandCardsNotice, m_Cards), kBigHandIds)};
    return f;
}

void InitHand(std::vector<uint8_t>& b)
{
    Fill(b, offsetof(HandCardsNotice, m_Cards), kBigHandIds, -1);
}

// A scene signal: the header, the data at 38 (its length word set from it), two zero bytes.
const std::vector<Field>& SignalFields()
{
    // `data` and `length` are missing here on purpose of their handling: ApplyAll catches those
    // names first, as the record's size depends on them.
    static const std::vector<Field> f = {
        W("user", offsetof(SignalHeader, m_Header.m_UserId), 1), W("from", offsetof(SignalHeader, m_Header.m_Chair), 1),
        W("target", offsetof(SignalHeader, m_Target), 1),        W("game", offsetof(SignalHeader, m_GameId), 1),
        W("sub", offsetof(SignalHeader, m_SubCode), 1),          W("waits", offsetof(SignalHeader, m_Waits), 1)};
    return f;
}

void InitSignal(std::vector<uint8_t>& b)
{
    // The server's own signals name no chair (-1): a relayed one names its sender.
    PutWord(b, offsetof(SignalHeader, m_Header.m_Chair), -1);
    PutWord(b, offsetof(SignalHeader, m_Target), -1);
}

// The header every record of a player begins with.
const std::vector<Field>& HeaderFields()
{
    // These four words fill bytes 0 to 15, which is why the fields added for single requests start
    // at 16 or later.
    static const std::vector<Field> f = {W("user", 0, 1), W("room", 4, 1), W("table", 8, 1), W("chair", 12, 1)};
    return f;
}

const std::vector<Field>& RankingFields()
{
    // The text runs to the end of the record, 32 + 256 = 288 bytes, and holds at most 255 bytes
    // besides its terminator.
    static const std::vector<Field> f = {T("text", 32, 256)};
    return f;
}

const std::vector<Field>& LeaveAskFields()
{
    // The reason ends with the record: 16 + 64 = 80, the size given in kKinds.
    static const std::vector<Field> f = {W("user", 0, 1), W("chair", 12, 1), T("reason", 16, 64)};
    return f;
}

const std::vector<Field>& LeaveAnswerFields()
{
    static const std::vector<Field> f = {W("user", 0, 1), W("chair", 12, 1), W("asker", 16, 1), W("answer", 20, 1)};
    return f;
}

// For records without named fields. They still take @N=, but where the kind's size is 0 such bytes
// reach the record just when bytes= makes it long enough, as in bytes=4 with @0=7.
const std::vector<Field>& NoFields()
{
    static const std::vector<Field> f;
    return f;
}

// One row per record a script can name: its code, its size, its field table and its defaults.
struct Kind {
    const char* name;
    int32_t code;
    // The length sent when the script gives no bytes=. A signal's length is worked out from its
    // data, and raw must be given one.
    size_t size;
    // A function, not a table, so that a field table is built when a record of its kind is first
    // needed.
    const std::vector<Field>& (*fields)();
    // May be null, which means the zeroed buffer is already the right default.
    void (*init)(std::vector<uint8_t>&);
};

// Fixes the base at 0, which gives EndFields the signature a Kind row needs and keeps the table
// for reuse.
const std::vector<Field>& EndRecordFields()
{
    static const std::vector<Field> f = EndFields(0);
    return f;
}
void InitEndRecord(std::vector<uint8_t>& b)
{
    InitEnd(b, 0);
}

// ComposeScriptRecord tells the signal by its code and raw by code 0, so no other row may have
// code 0. The two leave rows use request codes, and their fields lie where RequestFields puts
// them, so one set of names works in both directions.
const Kind kKinds[] = {
    {"ready", kGameNotePlayerReady, kHeaderRecordSize, HeaderFields, nullptr},
    {"deal", kGameNoteRoundStart, sizeof(RoundStartRecord), DealFields, InitDeal},
    {"end", kGameNoteRoundEnd, sizeof(BigCardTableRecord), EndRecordFields, InitEndRecord},
    {"rebuild", kGameNoteRebuild, 0, NoFields, nullptr},
    {"ranking", kGameNoteRankingPage, 32 + 256, RankingFields, nullptr},
    {"viewanswer", kGameNoteViewCardsAnswer, kHeaderRecordSize, HeaderFields, nullptr},
    {"discard", kGameNoteDiscard, sizeof(DiscardNotice), DiscardFields, nullptr},
    {"hand", kGameNoteHandCards, sizeof(HandCardsNotice), HandFields, InitHand},
    {"turnup", kGameNoteCardTurnedUp, sizeof(CardTurnedUpNotice), TurnUpFields, InitTurnUp},
    {"passed", kGameNotePassedOver, 0, NoFields, nullptr},
    {"peng", kGameNotePeng, kPengRequestBytes, ClaimFields, InitClaim},
    {"chi", kGameNoteChi, kChiRequestBytes, ClaimFields, InitChi},
    {"pao", kGameNotePao, kPaoRequestBytes, ClaimFields, InitPao},
    {"paoshown", kGameNotePaoShown, kPaoRequestBytes, ClaimFields, InitPao},
    {"signal", kGameNoteSignal, kSignalHeaderBytes + 2, SignalFields, InitSignal},
    {"leaveask", kGameReqLeave, 80, LeaveAskFields, nullptr},
    {"leaveanswer", kGameReqLeaveAnswer, 40, LeaveAnswerFields, nullptr},
    {"raw", 0, 0, NoFields, nullptr},
};

// Matches the exact name, upper and lower case apart, and gives null for an unknown one, which the
// callers turn into an error text.
const Kind* FindKind(const std::string& name)
{
    for (const Kind& k : kKinds)
        if (name == k.name) return &k;
    return nullptr;
}

// -- the request fields ---------------------------------------------------------------------------------

std::vector<Field> RequestFields(int32_t code)
{
    // A copy, because the fields of the request are appended to it and the header's table is
    // shared. The header names come first and can be used with any code.
    std::vector<Field> f = HeaderFields();
    auto add = [&f](std::initializer_list<Field> more) { f.insert(f.end(), more.begin(), more.end()); };
    switch (code) {
    case kGameReqDiscard:
        // 16 acting for another chair; 20-28 the own table, chair, user; 32 the machine id; 80 the
        // own action; 100 the count and 104 the cards.
        add({W("actfor", 16, 1), W("owntable", 20, 1), W("ownchair", 24, 1), W("ownuser", 28, 1), T("machine", 32, 32),
             W("own", 80, 1), W("count", 100, 1), W("card", 104, 1)});
        break;
    case kGameReqTurnPass:
        add({W("zero", 16, 1), W("owntable", 20, 1), W("ownchair", 24, 1), W("ownuser", 28, 1)});
        break;
    // These four requests are read through one layout although their lengths differ. A name may
    // thus point past the end of a shorter request, which MatchScriptRequest reports as a
    // mismatch.
    case kGameReqPass:
    case kGameReqPeng:
    case kGameReqChi:
    case kGameReqPao:
        add({W("from", offsetof(BigCardRequest, m_FromChair), 1), W("card", offsetof(BigCardRequest, m_Card), 1),
             W("own", offsetof(BigCardRequest, m_Own), 3), W("second", offsetof(BigCardRequest, m_Words36), 3),
             W("third", offsetof(BigCardRequest, m_Words48), 3),
             W("extra", offsetof(BigCardRequest, m_Combinations), 1)});
        break;
    case kGameReqHu:
        add({W("from", offsetof(HuRequest, m_FromChair), 1), W("card", offsetof(HuRequest, m_Card), 1),
             W("natural", offsetof(HuRequest, m_Natural), 1)});
        break;
    case kGameReqSignalChair:
    case kGameReqSignalTable:
        add({W("target", offsetof(SignalHeader, m_Target), 1), W("game", offsetof(SignalHeader, m_GameId), 1),
             W("sub", offsetof(SignalHeader, m_SubCode), 1), W("waits", offsetof(SignalHeader, m_Waits), 1)});
        break;
    case kGameReqViewCardsAnswer: add({W("looker", 16, 1), W("allow", 20, 1)}); break;
    case kGameReqLeave: add({T("reason", 16, 64)}); break;
    case kGameReqLeaveAnswer: add({W("asker", 16, 1), W("answer", 20, 1)}); break;
    // A code without fields of its own is not an error: the header names and @N still reach its
    // bytes.
    default: break;
    }
    return f;
}

// -- values ---------------------------------------------------------------------------------------------

bool ParseNumber(const std::string& s, int32_t* out)
{
    // strtoll would read an empty string as 0 and stop right at its end, so without this test
    // "card=" or "1,,2" would pass as numbers.
    if (s.empty()) return false;
    // strtoll reports overflow through errno and does not reset it on success, so an old error
    // would otherwise be taken for this call's.
    errno = 0;
    char* end = nullptr;
    // Base 0 lets the prefix choose: 0x10 is 16, and 010 is octal, so 8.
    const long long v = strtoll(s.c_str(), &end, 0);
    // The upper limit is that of an unsigned word, so masks can be written in hex: 0xffffffff is
    // accepted and comes out as -1. Text left over after the number, such as "12a", is refused,
    // and *out is then untouched.
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > static_cast<long long>(UINT32_MAX)) return false;
    *out = static_cast<int32_t>(static_cast<uint32_t>(v));
    return true;
}

// A comma-separated list; `*` (when allowed) stands for any word and reads as `wild`.
bool ParseList(const std::string& value, bool allowWild, std::vector<int32_t>* out, std::vector<bool>* wild)
{
    // `out` and `wild` grow in step, so wild[i] always speaks of out[i]. When the function returns
    // false they may hold the items read so far.
    out->clear();
    if (wild) wild->clear();
    size_t start = 0;
    while (true) {
        const size_t comma = value.find(',', start);
        const std::string item = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int32_t v = 0, times = 1;
        // The search starts at the second character, so a lone "*" is not mistaken for a repeat
        // with nothing before it.
        const size_t star = item.find('*', 1);
        if (allowWild && item == "*") {
            // The 0 is a placeholder that keeps later items in their places: 5,*,7 still compares
            // 7 with the third word.
            if (wild) wild->push_back(true);
            out->push_back(0);
        } else {
            // v*n: n words of v.
            if (star != std::string::npos && (!ParseNumber(item.substr(star + 1), &times) || times < 1 || times > 1024))
                return false;
            // Without a star, substr(0, npos) is the whole item. With one it is the part before
            // it: -1*3,7 gives -1,-1,-1,7.
            if (!ParseNumber(item.substr(0, star), &v)) return false;
            for (int32_t i = 0; i < times; ++i) {
                if (wild) wild->push_back(false);
                out->push_back(v);
            }
        }
        // Tested after the item has been read, so a value ending in a comma yields one more, empty
        // item, which ParseNumber refuses.
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

// At least two characters are needed, or a single quote mark would count as both the opening and
// the closing one. Callers take the text with substr(1, size - 2), which relies on this.
bool IsQuoted(const std::string& v)
{
    return v.size() >= 2 && v.front() == '"' && v.back() == '"';
}

// The script's UTF-8 text as the client's GBK.
std::string ToGbk(const std::string& utf8)
{
    iconv_t cd = iconv_open("GBK", "UTF-8");
    // Without a converter the text is passed on as it is; the same happens below when a character
    // has no GBK form or the UTF-8 is broken.
    if (cd == reinterpret_cast<iconv_t>(-1)) return utf8;
    // GBK takes no more bytes than UTF-8 for a character, so twice the input is ample and the
    // output can't run out of room.
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* o = &out[0];
    size_t outLeft = out.size();
    const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) return utf8;
    // outLeft is the unused room. One three-byte character gets a buffer of 3 * 2 + 4 = 10, fills
    // 2 and leaves 8, so 2 bytes are kept.
    out.resize(out.size() - outLeft);
    return out;
}

// A text that fits `bytes` with its terminator, never cut inside a double-byte character.
std::string FitText(const std::string& gbk, int32_t bytes)
{
    size_t n = 0;
    // One byte is kept back for the terminator; a field of 0 bytes gets no text at all.
    const size_t limit = bytes > 0 ? static_cast<size_t>(bytes - 1) : 0;
    while (n < gbk.size()) {
        // A byte from 0x81 up leads a two-byte character and is taken together with the next. For
        // a field of 4 bytes the limit is 3, so of two such characters the first fits and the
        // second, which would reach 4, is left out whole.
        const size_t step = (static_cast<uint8_t>(gbk[n]) >= 0x81 && n + 1 < gbk.size()) ? 2 : 1;
        if (n + step > limit) break;
        n += step;
    }
    return gbk.substr(0, n);
}

// name.i.j: the field and the byte offset its indices select. Indices follow the field's name
// after dots, as many as the field has.
const Field* Resolve(const std::vector<Field>& fields, const std::string& name, int32_t* offset, std::string* error)
{
    // The first field that fits wins. A name that fits in part, or has the wrong number of
    // indices, goes on to the next field and ends as "no field".
    for (const Field& f : fields) {
        const std::string fname = f.name;
        const int wanted = f.count2 ? 2 : f.count1 ? 1 : 0;
        if (wanted == 0) {
            if (name != fname) continue;
            *offset = f.offset;
            return &f;
        }
        // The dot right after the name is required, so handcounts is not read as hand with an odd
        // index. Something must also follow the dot.
        if (name.size() <= fname.size() + 1 || name.compare(0, fname.size(), fname) != 0 || name[fname.size()] != '.')
            continue;
        std::vector<int32_t> indices;
        const std::string rest = name.substr(fname.size() + 1);
        size_t at = 0;
        bool ok = true;
        // Splits the rest at the dots. An empty or non-numeric piece ends the loop with ok false,
        // so meld.1. is not accepted.
        while (ok) {
            const size_t next = rest.find('.', at);
            int32_t v = 0;
            ok = ParseNumber(rest.substr(at, next == std::string::npos ? std::string::npos : next - at), &v);
            indices.push_back(v);
            if (next == std::string::npos) break;
            at = next + 1;
        }
        if (!ok || static_cast<int>(indices.size()) != wanted) continue;
        // Here the field is certain, so the search ends with its own message. The limits keep the
        // offset inside the field's rows: playermeld.2.1 is the field's offset + 2 * sizeof(P) + 1
        // * sizeof(HuGroup).
        if (indices[0] < 0 || indices[0] >= f.count1 || (wanted == 2 && (indices[1] < 0 || indices[1] >= f.count2))) {
            *error = "index out of range in " + name;
            return nullptr;
        }
        *offset = f.offset + indices[0] * f.stride1 + (wanted == 2 ? indices[1] * f.stride2 : 0);
        return &f;
    }
    *error = "no field " + name;
    return nullptr;
}

bool SplitAssignment(const std::string& a, std::string* name, std::string* value, std::string* error)
{
    // Splits at the first '=', so the value may hold further ones, as a quoted text can. The name
    // is never empty afterwards, which lets callers look at name[0]; an empty value is left for
    // the parsers to refuse.
    const size_t eq = a.find('=');
    if (eq == std::string::npos || eq == 0) {
        *error = "not name=value: " + a;
        return false;
    }
    *name = a.substr(0, eq);
    *value = a.substr(eq + 1);
    return true;
}

bool WriteText(std::vector<uint8_t>& b, int32_t at, int32_t bytes, const std::string& quoted)
{
    // Takes the text with its quotes on, and expects IsQuoted to have been asked where the value
    // could be anything else.
    if (at < 0 || static_cast<size_t>(at) + static_cast<size_t>(bytes) > b.size()) return false;
    // Converted first and shortened after, because the field's size counts GBK bytes, not UTF-8
    // ones.
    const std::string text = FitText(ToGbk(quoted.substr(1, quoted.size() - 2)), bytes);
    // Clears the whole field first, so nothing of a longer earlier text is left behind and the
    // text ends in a zero.
    std::memset(b.data() + at, 0, static_cast<size_t>(bytes));
    std::memcpy(b.data() + at, text.data(), text.size());
    return true;
}

// Where an assignment or a check lands: a field by its name, or the bytes from @N (a text when the
// value is quoted, else words up to the record's end); `size` is the field's words or text bytes.
bool Locate(const std::vector<Field>& fields, const std::string& name, const std::string& value, int32_t recordBytes,
            int32_t* at, bool* text, int32_t* size, std::string* error)
{
    // The offset goes through ParseNumber, so @0x20 and @32 are the same place. A quoted value at
    // @N takes the rest of the buffer as its field, and WriteText clears that whole stretch, so
    // assignments to fields behind it have to come later in the script.
    if (name[0] == '@') {
        // An offset equal to the length is allowed and leaves a size of 0. Elsewhere words are
        // counted whole: 42 bytes from @38 give (42 - 38) / 4 = 1.
        if (!ParseNumber(name.substr(1), at) || *at < 0 || *at > recordBytes) {
            *error = "bad offset " + name;
            return false;
        }
        *text = IsQuoted(value);
        *size = *text ? recordBytes - *at : (recordBytes - *at) / 4;
        return true;
    }
    const Field* f = Resolve(fields, name, at, error);
    if (!f) return false;
    *text = f->kind == FieldKind::Text;
    *size = f->words;
    return true;
}

// One assignment into the record; `bytes=` and the signal's data are the caller's.
bool Assign(std::vector<uint8_t>& b, const std::vector<Field>& fields, const std::string& name,
            const std::string& value, std::string* error)
{
    int32_t at = 0;
    int32_t words = 0;
    bool text = false;
    // The buffer's size is the limit for @N, not the record's final length, because the record is
    // cut after the assignments.
    if (!Locate(fields, name, value, static_cast<int32_t>(b.size()), &at, &text, &words, error)) return false;
    if (text) {
        if (!IsQuoted(value) || !WriteText(b, at, words, value)) {
            *error = "bad text for " + name;
            return false;
        }
        return true;
    }
    std::vector<int32_t> list;
    // Wildcards are refused here: a record that is sent needs a value for each word, while a check
    // may leave one open.
    if (!ParseList(value, false, &list, nullptr)) {
        *error = "bad number in " + name + "=" + value;
        return false;
    }
    // The first test stops a list from running on into the next field, the second from leaving the
    // buffer. Fewer values than words are fine.
    if (static_cast<int32_t>(list.size()) > words || static_cast<size_t>(at) + 4 * list.size() > b.size()) {
        *error = "too many values for " + name;
        return false;
    }
    for (size_t i = 0; i < list.size(); ++i) PutWord(b, static_cast<size_t>(at) + 4 * i, list[i]);
    return true;
}

// Applies the assignments in order and stops at the first bad one, leaving the earlier ones in the
// buffer. A null signalData, signalLength or rawCode switches that special name off, and it is
// then looked up as an ordinary field; bytes= is caught for all kinds, so bytesOverride must not
// be null.
bool ApplyAll(std::vector<uint8_t>& b, const std::vector<Field>& fields, const std::vector<std::string>& assignments,
              std::string* error, int32_t* bytesOverride, std::vector<int32_t>* signalData, int32_t* signalLength,
              int32_t* rawCode)
{
    for (const std::string& a : assignments) {
        std::string name, value;
        if (!SplitAssignment(a, &name, &value, error)) return false;
        if (name == "bytes") {
            // The shift binds tighter than the comparison, so the limit is 1 << 20 = 1048576
            // bytes. This keeps a mistyped number from asking for a huge buffer.
            if (!ParseNumber(value, bytesOverride) || *bytesOverride < 0 || *bytesOverride > 1 << 20) {
                *error = "bad bytes=" + value;
                return false;
            }
            continue;
        }
        // The data is collected, not written, since the length word and the record's size are
        // worked out from it afterwards. A second data= replaces the first.
        if (signalData && name == "data") {
            if (!ParseList(value, false, signalData, nullptr) ||
                static_cast<int32_t>(signalData->size()) * 4 > kSignalMaxData) {
                *error = "bad signal data " + value;
                return false;
            }
            continue;
        }
        // Taken as given, without comparing it with the data, so a script can send a length word
        // that disagrees with what follows.
        if (signalLength && name == "length") {
            if (!ParseNumber(value, signalLength)) {
                *error = "bad length=" + value;
                return false;
            }
            continue;
        }
        if (rawCode && name == "code") {
            if (!ParseNumber(value, rawCode)) {
                *error = "bad code=" + value;
                return false;
            }
            continue;
        }
        if (!Assign(b, fields, name, value, error)) return false;
    }
    return true;
}

}  // namespace

// Changes a record that already exists: no defaults are set and its size stays, so fields the
// script does not name keep their bytes. On failure the assignments before the bad one have
// already been made.
bool ApplyScriptAssignments(const std::string& kind, const std::vector<std::string>& assignments,
                            std::vector<uint8_t>* bytes, std::string* error)
{
    // bytes= is still read and checked but has no effect here.
    int32_t ignored = -1;
    // The store is not a row of kKinds, so it has to be picked out before the lookup.
    if (kind == "store")
        return ApplyAll(*bytes, StartFields(), assignments, error, &ignored, nullptr, nullptr, nullptr);
    const Kind* k = FindKind(kind);
    if (!k) {
        *error = "unknown record " + kind;
        return false;
    }
    return ApplyAll(*bytes, k->fields(), assignments, error, &ignored, nullptr, nullptr, nullptr);
}

bool ComposeScriptRecord(const std::string& kind, const std::vector<std::string>& assignments, ScriptRecord* out,
                         std::string* error)
{
    // *out is written at the very end, so a failure on the way leaves it as it was.
    const Kind* k = FindKind(kind);
    if (!k) {
        *error = "unknown record " + kind;
        return false;
    }
    const bool isSignal = k->code == kGameNoteSignal;
    const bool isRaw = k->code == 0;
    // Composed at the largest size any assignment may reach; cut to the record's length after.
    std::vector<uint8_t> b(isRaw ? 1024 : std::max<size_t>(k->size, kSignalHeaderBytes + kSignalMaxData + 2), 0);
    // Before the assignments, or the defaults would wipe out what the script set.
    if (k->init) k->init(b);
    // -1 means not given. It has to differ from 0, as bytes=0 and length=0 are proper requests for
    // an empty record and a zero length word.
    int32_t bytes = -1, signalLength = -1, code = k->code;
    std::vector<int32_t> data;
    // The special names are opened per kind: data= and length= for a signal, code= for raw. For
    // other kinds they end as unknown fields.
    if (!ApplyAll(b, k->fields(), assignments, error, &bytes, isSignal ? &data : nullptr,
                  isSignal ? &signalLength : nullptr, isRaw ? &code : nullptr))
        return false;
    size_t size = k->size;
    if (isSignal) {
        const int32_t n = static_cast<int32_t>(data.size()) * 4;
        // Written after the assignments, so data= wins over an @N that reaches the same bytes.
        for (size_t i = 0; i < data.size(); ++i) PutWord(b, kSignalHeaderBytes + 4 * i, data[i]);
        // A length= from the script goes before the real number of bytes, but it changes the word
        // alone, not the record's size.
        const int32_t word = signalLength >= 0 ? signalLength : n;
        // The length is a 16-bit word, lowest byte first: 300 is stored as 2c 01.
        b[offsetof(SignalHeader, m_Length)] = static_cast<uint8_t>(word & 0xff);
        b[offsetof(SignalHeader, m_Length) + 1] = static_cast<uint8_t>((word >> 8) & 0xff);
        // Three data words give n = 12 and a record of kSignalHeaderBytes + 14; the last two bytes
        // are the closing zeros, still untouched in the buffer.
        size = static_cast<size_t>(kSignalHeaderBytes + n + 2);
    }
    if (isRaw) {
        if (code == 0) {
            *error = "raw needs code=N";
            return false;
        }
        if (bytes < 0) {
            *error = "raw needs bytes=N";
            return false;
        }
    }
    // bytes= has the last word, over a signal's worked-out size too: a smaller number cuts the
    // record and a larger one pads it with zeros.
    if (bytes >= 0) size = static_cast<size_t>(bytes);
    b.resize(size, 0);
    out->code = code;
    out->bytes.swap(b);
    return true;
}

// Builds the whole store with its defaults, then the script's values over them; *out changes on
// success only.
bool ComposeScriptStore(const std::vector<std::string>& assignments, std::vector<uint8_t>* out, std::string* error)
{
    std::vector<uint8_t> b(sizeof(GameDataBlocks), 0);
    InitStore(b);
    int32_t bytes = -1;
    if (!ApplyAll(b, StartFields(), assignments, error, &bytes, nullptr, nullptr, nullptr)) return false;
    // Cut or padded after the assignments, so a script may still name fields that a short store
    // then leaves out.
    if (bytes >= 0) b.resize(static_cast<size_t>(bytes), 0);
    out->swap(b);
    return true;
}

// Tests the names of the checks without having a request, so a wrong field name or index shows
// before the game gets that far. The values are not looked at.
bool CheckScriptRequestFields(int32_t code, const std::vector<std::string>& checks, std::string* error)
{
    const std::vector<Field> fields = RequestFields(code);
    for (const std::string& c : checks) {
        std::string name, value;
        if (!SplitAssignment(c, &name, &value, error)) return false;
        // These have no entry in a field table: bytes= is about the length, and an @N offset can
        // be judged only against a real request.
        if (name == "bytes" || name[0] == '@') continue;
        if (code == kGameReqSignalChair || code == kGameReqSignalTable) {
            if (name == "data" || name == "length") continue;
        }
        int32_t at = 0;
        // Only whether the name resolves matters; the offset is thrown away.
        if (!Resolve(fields, name, &at, error)) return false;
    }
    return true;
}

// True when all checks hold, so an empty list matches any request. The first check that fails ends
// the search and is described in *mismatch.
bool MatchScriptRequest(int32_t code, const uint8_t* data, int32_t length, const std::vector<std::string>& checks,
                        std::string* mismatch)
{
    const std::vector<Field> fields = RequestFields(code);
    for (const std::string& c : checks) {
        std::string name, value;
        if (!SplitAssignment(c, &name, &value, mismatch)) return false;
        // Compares the length of the request as a whole; it is the way to check that nothing
        // follows the known fields.
        if (name == "bytes") {
            int32_t want = 0;
            if (!ParseNumber(value, &want) || want != length) {
                *mismatch = "length " + std::to_string(length) + ", not " + value;
                return false;
            }
            continue;
        }
        int32_t at = 0;
        bool text = false;
        int32_t size = 0;
        const bool isSignal = code == kGameReqSignalChair || code == kGameReqSignalTable;
        if (isSignal && name == "length") {
            // Bytes 36 and 37 hold the length word, lowest first, just before the data at 38: 0c
            // 00 reads as 12. They are read only when the request holds a full header.
            const int32_t got = length >= kSignalHeaderBytes ? (data[36] | data[37] << 8) : -1;
            int32_t want = 0;
            if (!ParseNumber(value, &want) || want != got) {
                *mismatch = "length word " + std::to_string(got) + ", not " + value;
                return false;
            }
            continue;
        }
        // Looks at the data bytes themselves, apart from the length word, which has its own check.
        if (isSignal && name == "data") {
            at = kSignalHeaderBytes;
        } else if (!Locate(fields, name, value, length, &at, &text, &size, mismatch)) {
            return false;
        }
        if (text) {
            if (!IsQuoted(value)) {
                *mismatch = "a text is compared with a quoted text: " + name;
                return false;
            }
            std::string got;
            // The text ends at a zero byte, at the field's end or at the request's end, whichever
            // comes first, so one without a terminator is read within bounds.
            for (int32_t i = at; i >= 0 && i < length && i < at + size && data[i]; ++i)
                got.push_back(static_cast<char>(data[i]));
            // The wanted text is not shortened as WriteText would do it, so a text longer than the
            // field does not match.
            const std::string want = ToGbk(value.substr(1, value.size() - 2));
            if (got != want) {
                *mismatch = name + " is not " + value;
                return false;
            }
            continue;
        }
        std::vector<int32_t> list;
        std::vector<bool> wild;
        if (!ParseList(value, true, &list, &wild)) {
            *mismatch = "bad number in " + c;
            return false;
        }
        // The list is not held to the field's size: further values are compared with the words
        // that follow. In a discard, card=5,6 looks at bytes 104 and 108.
        for (size_t i = 0; i < list.size(); ++i) {
            // Skipped before the length test, so a `*` does not even ask that its word exists in
            // the request.
            if (wild[i]) continue;
            const int32_t pos = at + static_cast<int32_t>(4 * i);
            // Has to come before GetWord, which gives 0 past the end: a missing word would
            // otherwise pass for a wanted 0.
            if (pos + 4 > length) {
                *mismatch = name + " lies beyond the request's " + std::to_string(length) + " bytes";
                return false;
            }
            const int32_t got = GetWord(data, length, pos);
            if (got != list[i]) {
                *mismatch = name + (list.size() > 1 ? "[" + std::to_string(i) + "]" : std::string()) + " is " +
                            std::to_string(got) + ", not " + std::to_string(list[i]);
                return false;
            }
        }
    }
    return true;
}

// Reads one word, the first of the field. *value is set on success only, and the reason for a
// failure is not passed on.
bool ReadScriptRequestField(int32_t code, const uint8_t* data, int32_t length, const std::string& name, int32_t* value)
{
    int32_t at = 0;
    std::string error;
    if (name[0] == '@') {
        if (!ParseNumber(name.substr(1), &at)) return false;
    } else {
        const std::vector<Field> fields = RequestFields(code);
        const Field* f = Resolve(fields, name, &at, &error);
        // A text field has no number to give; its bytes can still be read as a word through @N.
        if (!f || f->kind != FieldKind::Words) return false;
    }
    // Tells a word missing from a short request apart from a real 0, which GetWord alone can't do.
    if (at < 0 || at + 4 > length) return false;
    *value = GetWord(data, length, at);
    return true;
}

// The reverse of MatchScriptRequest: makes a request from the checks meant for one, with zeros
// where they say nothing. Here too *out is written only on success.
bool ComposeScriptRequest(int32_t code, const std::vector<std::string>& checks, std::vector<uint8_t>* out,
                          std::string* error)
{
    // For codes without a case below, the request is a bare header; fields behind it are kept only
    // if bytes= asks for more.
    size_t size = kHeaderRecordSize;
    switch (code) {
    case kGameReqDiscard: size = kDiscardRequestBytes + 4; break;
    case kGameReqTurnPass: size = sizeof(TurnPassRequest); break;
    case kGameReqPass: size = sizeof(PassRequest); break;
    case kGameReqPeng: size = kPengRequestBytes; break;
    case kGameReqChi: size = kChiRequestBytes; break;
    case kGameReqPao: size = kPaoRequestBytes; break;
    case kGameReqHu: size = sizeof(HuRequest); break;
    case kGameReqSignalChair:
    case kGameReqSignalTable: size = kSignalHeaderBytes + 2; break;
    case kReqFetchGameData: size = sizeof(PlayRequestHeader); break;
    default: break;
    }
    const bool isSignal = code == kGameReqSignalChair || code == kGameReqSignalTable;
    // The room of a signal's largest data is added for all codes, so a check may write past the
    // usual size; what lies beyond the final size is cut off at the end.
    std::vector<uint8_t> b(size + kSignalMaxData, 0);
    const std::vector<Field> fields = RequestFields(code);
    int32_t bytes = -1;
    for (const std::string& c : checks) {
        std::string name, value;
        if (!SplitAssignment(c, &name, &value, error)) return false;
        if (name == "bytes") {
            // The limit is the working buffer and not the 1 << 20 of ApplyAll, so the final resize
            // never makes it longer.
            if (!ParseNumber(value, &bytes) || bytes < 0 || static_cast<size_t>(bytes) > b.size()) {
                *error = "bad bytes=" + value;
                return false;
            }
            continue;
        }
        // The length word is set from data= below, so a check on it adds nothing here.
        if (isSignal && name == "length") continue;
        std::vector<int32_t> list;
        std::vector<bool> wild;
        // A quoted value is left out of the parsing and its list stays empty; it is written by
        // WriteText instead.
        if (!IsQuoted(value) && !ParseList(value, true, &list, &wild)) {
            *error = "bad number in " + c;
            return false;
        }
        if (isSignal && name == "data") {
            // A wildcard accepts any word, so 0 will do, and the words after it keep their places.
            for (size_t i = 0; i < list.size(); ++i) PutWord(b, kSignalHeaderBytes + 4 * i, wild[i] ? 0 : list[i]);
            const size_t n = 4 * list.size();
            b[offsetof(SignalHeader, m_Length)] = static_cast<uint8_t>(n & 0xff);
            b[offsetof(SignalHeader, m_Length) + 1] = static_cast<uint8_t>(n >> 8);
            // Two data words give n = 8 and a request of kSignalHeaderBytes + 10, the last two
            // bytes being the closing zeros.
            size = kSignalHeaderBytes + n + 2;
            continue;
        }
        int32_t at = 0, words = 0;
        bool text = false;
        if (!Locate(fields, name, value, static_cast<int32_t>(b.size()), &at, &text, &words, error)) return false;
        if (text) {
            if (!WriteText(b, at, words, value)) {
                *error = "bad text for " + name;
                return false;
            }
            continue;
        }
        // A wildcard leaves its word alone: 0, or what an earlier check has put there. As in
        // matching, a list may run on past the field's own words.
        for (size_t i = 0; i < list.size(); ++i)
            if (!wild[i]) PutWord(b, static_cast<size_t>(at) + 4 * i, list[i]);
    }
    b.resize(bytes >= 0 ? static_cast<size_t>(bytes) : size);
    out->swap(b);
    return true;
}

// Lists the names in the order of kKinds. "store" is not among them, though ApplyScriptAssignments
// accepts it.
std::vector<std::string> ScriptRecordKinds()
{
    std::vector<std::string> names;
    for (const Kind& k : kKinds) names.push_back(k.name);
    return names;
}
