// The table logic: chairs, users, state, turns, the start and the end of a game, the state record.
#include "rules/tablelogic.h"

#include <algorithm>
#include <cstring>

#include "zel/zellog.h"
#include "zel/zelutil.h"

// Keeps one game table: who sits and who watches, whose turn it is, the stakes, and the state from
// one game to the next. m_Users owns the user records, while m_Players and m_Lookers hold plain
// pointers into it, so a record's pointers are dropped before the record goes. Users are inserted
// first, then seated; StartGame checks all seats and either restores what it changed or deals and
// activates the banker. SetActiveChair then adds up thinking time, and EndGame picks the next
// banker and clears the per-game state with Reset(0). A tick of 0 means "not set" throughout.
TableUser::~TableUser() = default;

CTableLogic::CTableLogic(int32_t tableId, int32_t tableNumber, int32_t levelUnit,
                         int32_t chairCount, uint32_t ruleFlags, int32_t reserved,
                         int32_t chairAllowance)
    : m_TableId(tableId),
      m_TableNumber(tableNumber),
      m_LevelUnit(levelUnit),
      m_ChairCount(chairCount),
      m_RuleFlags(ruleFlags),
      m_Reserved6(reserved),
      m_ChairAllowance(chairAllowance),
      m_KeptSize(0),
      m_KeptWordA(-1),
      m_KeptWordB(0)
{
    // Every per-chair array has eight places and every turn step divides by the count.
    if (m_ChairCount < 1 || m_ChairCount > kTableMaxChairs) {
        ZelLog::Printf("CTableLogic: chair count %d, using %d", static_cast<int>(chairCount),
                       chairCount < 1 ? 1 : static_cast<int>(kTableMaxChairs));
        m_ChairCount = chairCount < 1 ? 1 : kTableMaxChairs;
    }
    std::fill(std::begin(m_Players), std::end(m_Players), nullptr);
    NoOp();
    // The qualified name selects this class's own Reset; no derived override could run during
    // construction anyway.
    CTableLogic::Reset(1);
}

// Records still waiting in m_Released are not touched by Reset; they are freed with the member
// itself.
CTableLogic::~CTableLogic() { CTableLogic::Reset(1); }

int32_t CTableLogic::NoOp() { return 0; }

// Turns a clock reading of 0 into 1, because the tick members use 0 for "not set". A start at
// reading 0 would otherwise look like no start at all.
uint32_t CTableLogic::NowTick()
{
    const uint32_t t = GetRulesTick();
    return t ? t : 1;
}

// The logging form of ChairOk, for calls where a bad chair is a caller's mistake. The getters use
// ChairOk directly and stay silent.
bool CTableLogic::CheckChair(int32_t chair, const char* where) const
{
    if (ChairOk(chair)) return true;
    ZelLog::Printf("%s: chair %d outside the table's %d chairs", where, static_cast<int>(chair),
                   static_cast<int>(m_ChairCount));
    return false;
}

// Clears the per-game state; with full set it also drops the users, seats, options, stakes,
// counters and teams. EndGame passes 0, so the players, the next banker in m_CurrentChair and the
// games counter survive into the next game.
void CTableLogic::Reset(int32_t full)
{
    if (full) {
        // The looker lists and the seats point into m_Users, so all three are emptied together.
        for (LookerMap& m : m_Lookers) m.clear();
        m_Users.clear();
        std::fill(std::begin(m_Players), std::end(m_Players), nullptr);
        std::fill(std::begin(m_LayerWords), std::end(m_LayerWords), 0);
        std::fill(std::begin(m_ChairOptions), std::end(m_ChairOptions), 0);
        std::fill(std::begin(m_ChairMarks), std::end(m_ChairMarks), 0);
        m_AllHave2 = m_AllHave4 = m_AllHave4000 = 0;
        m_GraceSwitch = 0;
        std::fill(std::begin(m_LayerFlags), std::end(m_LayerFlags), 0);
        m_SilverBase = m_MinSilver = m_FeeRate = m_EscapeLossCap = m_EscapeShare = 0;
        m_BigWinThreshold = m_SettleMode = m_Reserve = m_StakeCap = m_DurationLimit = 0;
        m_MinScore = m_MaxScore = 0;
        m_BoutNumber = m_GamesCounter = m_CurrentChair = 0;
        m_ScoreStake = m_SilverStake = 0;
        std::fill(std::begin(m_Teams), std::end(m_Teams), -1);
        m_LastResultFlags = 0;
        std::fill(std::begin(m_ChairTicks), std::end(m_ChairTicks), 0u);
        m_ResetTick = NowTick();
    }
    // The id is zeroed after each game because StartGame asks for a new one through
    // MakeUniqueIdIfEmpty.
    std::memset(m_GameId, 0, sizeof m_GameId);
    std::fill(std::begin(m_Dice), std::end(m_Dice), 0);
    m_State = 0;
    m_StateTick = NowTick();
    m_ActiveChair = -1;
    m_ActivityTick = m_ThinkStartTick = m_StartTick = 0;
    std::fill(std::begin(m_ChairWordsX), std::end(m_ChairWordsX), 0);
    std::fill(std::begin(m_ThinkTotals), std::end(m_ThinkTotals), 0);
    std::fill(std::begin(m_ChairWordsY), std::end(m_ChairWordsY), 0);
    std::fill(std::begin(m_ChairWordsA), std::end(m_ChairWordsA), 0);
    std::fill(std::begin(m_ChairWordsB), std::end(m_ChairWordsB), 0);
    std::fill(std::begin(m_ChairFlags), std::end(m_ChairFlags), 0);
    m_EndMode = 0;
    std::fill(std::begin(m_ScoreUnitsA), std::end(m_ScoreUnitsA), 0);
    std::fill(std::begin(m_ScoreUnitsB), std::end(m_ScoreUnitsB), 0);
    std::fill(std::begin(m_AllowanceCounters), std::end(m_AllowanceCounters), 0);
    m_KeptResult.reset();
    m_KeptSize = 0;
    m_KeptWordA = -1;
    m_KeptWordB = 0;
}

void CTableLogic::ResetFull() { Reset(1); }

// Empties the seat, its looker list and its per-chair values. The user records stay in m_Users, so
// this alone does not remove anybody from the table.
void CTableLogic::ClearChair(int32_t chair)
{
    if (!CheckChair(chair, "ClearChair")) return;
    m_Players[chair] = nullptr;
    m_Lookers[chair].clear();
    m_LayerWords[chair] = m_ChairOptions[chair] = m_ChairMarks[chair] = 0;
    m_ChairTicks[chair] = 0;
    m_ChairWordsX[chair] = m_ThinkTotals[chair] = m_ChairWordsY[chair] = 0;
    m_ChairWordsA[chair] = m_ChairWordsB[chair] = m_ChairFlags[chair] = 0;
    m_ScoreUnitsA[chair] = m_ScoreUnitsB[chair] = m_AllowanceCounters[chair] = 0;
    // Team -1 takes the chair out of the team counts.
    m_Teams[chair] = -1;
}

// Takes the table back to before its first game while users, seats, lookers and chair options
// stay. With m_GamesCounter at 0 the next start counts as game 1, and StartBout then sets the bout
// number to 1.
void CTableLogic::ResetGameState()
{
    m_AllHave2 = m_AllHave4 = m_AllHave4000 = 0;
    m_GraceSwitch = 0;
    std::fill(std::begin(m_LayerFlags), std::end(m_LayerFlags), 0);
    m_ScoreStake = m_SilverStake = 0;
    m_SilverBase = m_MinSilver = m_FeeRate = m_EscapeLossCap = m_EscapeShare = 0;
    m_BigWinThreshold = m_SettleMode = m_Reserve = m_StakeCap = m_DurationLimit = 0;
    m_MinScore = m_MaxScore = 0;
    m_BoutNumber = m_GamesCounter = m_CurrentChair = 0;
    m_LastResultFlags = 0;
    m_State = 0;
    m_StateTick = NowTick();
    m_ActiveChair = -1;
    m_ActivityTick = m_ThinkStartTick = m_StartTick = 0;
    m_EndMode = 0;
    m_KeptResult.reset();
    m_KeptSize = 0;
    m_ResetTick = NowTick();
}

// Removes the user from the table altogether: after the looker entry of this chair, the seat
// pointers, the other looker entries and the record go too. A bad chair leaves everything as it
// was.
void CTableLogic::RemoveLooker(int32_t userId, int32_t chair)
{
    if (!CheckChair(chair, "RemoveLooker")) return;
    m_Lookers[chair].erase(userId);
    auto it = m_Users.find(userId);
    if (it == m_Users.end()) return;
    // The seat pointers are compared with the record's address, so this must run before the erase
    // below frees the record.
    for (int32_t c = 0; c < kTableMaxChairs; ++c)
        if (m_Players[c] == it->second.get()) m_Players[c] = nullptr;
    for (LookerMap& m : m_Lookers) m.erase(userId);
    m_Users.erase(it);
}

// Without deleteRecord this just ends the user's watching; seat and record remain. With it, the
// seats are emptied first and then the record is freed.
void CTableLogic::RemoveUserEverywhere(int32_t userId, int32_t deleteRecord)
{
    if (deleteRecord) {
        auto it = m_Users.find(userId);
        if (it != m_Users.end()) {
            for (int32_t c = 0; c < kTableMaxChairs; ++c)
                if (m_Players[c] == it->second.get()) m_Players[c] = nullptr;
            m_Users.erase(it);
        }
    }
    for (LookerMap& m : m_Lookers) m.erase(userId);
}

// Takes the user out of the seats, the looker lists and m_Users, and returns the first chair that
// held the user, or -1. A user without a seat still loses the record.
int32_t CTableLogic::TakePlayerOffChair(int32_t userId, int32_t deleteRecord)
{
    int32_t found = -1;
    for (int32_t c = 0; c < kTableMaxChairs; ++c)
        if (m_Players[c] && m_Players[c]->m_UserId == userId) {
            m_Players[c] = nullptr;
            if (found < 0) found = c;
        }
    auto it = m_Users.find(userId);
    if (it != m_Users.end()) {
        // The record is moved out before its map entry is erased, so it can outlive the entry.
        // With deleteRecord it is freed at the end of this block; otherwise ReclaimUser hands it
        // over later.
        std::unique_ptr<TableUser> record = std::move(it->second);
        for (LookerMap& m : m_Lookers) m.erase(userId);
        m_Users.erase(it);
        // Without the delete flag the record waits for its owner to take it back.
        if (!deleteRecord) m_Released.push_back(std::move(record));
    }
    // The loop above covers all array places, but ClearChair accepts just the table's own chairs,
    // hence the upper bound. It also empties the list of those watching this chair.
    if (found >= 0 && found < m_ChairCount) ClearChair(found);
    return found;
}

// Goes by the record's looker flag and not by the seats: a user inserted with flag 0 counts as a
// player even before SeatPlayer.
int32_t CTableLogic::IsPlayer(int32_t userId)
{
    auto it = m_Users.find(userId);
    return it != m_Users.end() && it->second->m_LookerFlag == 0 ? 1 : 0;
}

int32_t CTableLogic::IsLooker(int32_t userId)
{
    auto it = m_Users.find(userId);
    return it != m_Users.end() && it->second->m_LookerFlag != 0 ? 1 : 0;
}

int32_t CTableLogic::IsValidChair(int32_t chair) { return ChairOk(chair) ? 1 : 0; }

TableUser* CTableLogic::FindPlayer(int32_t userId)
{
    auto it = m_Users.find(userId);
    return it != m_Users.end() && it->second->m_LookerFlag == 0 ? it->second.get() : nullptr;
}

TableUser* CTableLogic::FindLooker(int32_t userId)
{
    auto it = m_Users.find(userId);
    return it != m_Users.end() && it->second->m_LookerFlag != 0 ? it->second.get() : nullptr;
}

// Called by StartGame after the dice are rolled, so m_Dice is already set when PickBanker runs. A
// banker outside the table is logged and the previous m_CurrentChair stays.
int32_t CTableLogic::PrepareGame()
{
    const int32_t banker = PickBanker();
    if (CheckChair(banker, "PrepareGame")) m_CurrentChair = banker;
    return 1;
}

int32_t CTableLogic::OnCardsDealt() { return 1; }

int32_t CTableLogic::RollDice()
{
    RollTwoDice(&m_Dice[0], &m_Dice[1], 0);
    RollTwoDice(&m_Dice[2], &m_Dice[3], 1);
    return 1;
}

// Starts a game, or returns a refusal code with the chair at fault in *outChair. The checks run in
// a fixed order (empty chair, silver, low score, high score, player's games, table's games), and
// within each check the lowest failing chair is reported.
int32_t CTableLogic::StartGame(int32_t* outChair, const TableStartParams& p)
{
    int32_t dummy = 0;
    // Lets the code below write through outChair without testing it for null.
    if (!outChair) outChair = &dummy;
    for (int32_t c = 0; c < m_ChairCount; ++c)
        if (!m_Players[c]) {
            *outChair = c;
            return kStartEmptyChair;
        }

    // The checks run on the values the start would set; only an accepted start keeps them, so
    // a refused start leaves every counter, tick and stake as it was.
    struct Saved {
        int32_t games, scoreStake, silverStake, all2, all4, all4000;
        int32_t silverBase, minSilver, feeRate, escapeCap, escapeShare, bigWin, mode, reserve,
            stakeCap, duration, minScore, maxScore;
        uint32_t startTick;
    } saved = {m_GamesCounter, m_ScoreStake, m_SilverStake, m_AllHave2, m_AllHave4,
               m_AllHave4000, m_SilverBase, m_MinSilver, m_FeeRate, m_EscapeLossCap,
               m_EscapeShare, m_BigWinThreshold, m_SettleMode, m_Reserve, m_StakeCap,
               m_DurationLimit, m_MinScore, m_MaxScore, m_StartTick};
    auto refuse = [&](int32_t code, int32_t chair) {
        m_GamesCounter = saved.games;
        m_ScoreStake = saved.scoreStake;
        m_SilverStake = saved.silverStake;
        m_AllHave2 = saved.all2;
        m_AllHave4 = saved.all4;
        m_AllHave4000 = saved.all4000;
        m_SilverBase = saved.silverBase;
        m_MinSilver = saved.minSilver;
        m_FeeRate = saved.feeRate;
        m_EscapeLossCap = saved.escapeCap;
        m_EscapeShare = saved.escapeShare;
        m_BigWinThreshold = saved.bigWin;
        m_SettleMode = saved.mode;
        m_Reserve = saved.reserve;
        m_StakeCap = saved.stakeCap;
        m_DurationLimit = saved.duration;
        m_MinScore = saved.minScore;
        m_MaxScore = saved.maxScore;
        m_StartTick = saved.startTick;
        // The table limit passes -1 because no single chair is at fault; *outChair then keeps what
        // the caller had in it.
        if (chair >= 0) *outChair = chair;
        return code;
    };

    // Stops at INT32_MAX instead of overflowing.
    m_GamesCounter = m_GamesCounter < INT32_MAX ? m_GamesCounter + 1 : m_GamesCounter;
    m_StartTick = NowTick();
    m_ScoreStake = ComputeScoreStake(p.m_ScoreBase);
    // These three words are fixed here for the whole game. A later SetChairOption does not change
    // them until the next start.
    m_AllHave2 = AllHaveBit2(m_ChairOptions, m_ChairCount);
    m_AllHave4 = AllHaveBit4(m_ChairOptions, m_ChairCount);
    m_AllHave4000 = AllHaveBit4000(m_ChairOptions, m_ChairCount);
    m_SilverBase = p.m_SilverBase;
    m_MinSilver = p.m_MinSilver;
    m_FeeRate = p.m_FeeRate;
    m_EscapeLossCap = p.m_EscapeLossCap;
    m_EscapeShare = p.m_EscapeShare;
    m_BigWinThreshold = p.m_BigWinThreshold;
    m_SettleMode = p.m_SettleMode;
    m_Reserve = p.m_Reserve;
    m_StakeCap = p.m_StakeCap;
    m_DurationLimit = p.m_DurationLimit;
    m_MinScore = p.m_MinScore;
    m_MaxScore = p.m_MaxScore;

    // Silver counts when all chairs carry option bit 4 and the table's rules do not forbid it. A
    // player with exactly m_MinSilver is admitted.
    if (m_AllHave4 && !(m_RuleFlags & kRuleNoSilverStake)) {
        m_SilverStake = ComputeSilverStake(p.m_SilverBase);
        for (int32_t c = 0; c < m_ChairCount; ++c)
            if (m_Players[c]->m_Silver < p.m_MinSilver) return refuse(kStartLowSilver, c);
    }
    for (int32_t c = 0; c < m_ChairCount; ++c)
        if (m_Players[c]->m_Score < p.m_MinScore) return refuse(kStartLowScore, c);
    for (int32_t c = 0; c < m_ChairCount; ++c)
        if (m_Players[c]->m_Score > p.m_MaxScore) return refuse(kStartHighScore, c);
    // Tests the count the player would have after this game: with a limit of 5, a player at 4
    // passes and one at 5 is refused. The 64-bit sum cannot overflow at INT32_MAX.
    for (int32_t c = 0; c < m_ChairCount; ++c)
        if (static_cast<int64_t>(m_Players[c]->m_GamesCounter) + 1 > p.m_PlayerGamesLimit)
            return refuse(kStartPlayerGames, c);
    // The counter already includes this game, so a limit of 10 admits the tenth game and refuses
    // the eleventh.
    if (m_GamesCounter > p.m_TableGamesLimit) return refuse(kStartTableGames, -1);

    // No refusal can follow from here on, so the players' own counters, which refuse does not
    // restore, may now change.
    for (int32_t c = 0; c < m_ChairCount; ++c)
        if (m_Players[c]->m_GamesCounter < INT32_MAX) ++m_Players[c]->m_GamesCounter;
    RollDice();
    // PrepareGame must come before ActivateCurrentChair, which gives the first turn to the chair
    // chosen there.
    PrepareGame();
    OnCardsDealt();
    SetPlayingState();
    ActivateCurrentChair();
    InitTeams();
    StartBout();
    MakeUniqueIdIfEmpty(m_GameId);
    return kStartOk;
}

// Closes the game. The record's flags and the end hooks come before Reset(0), which wipes the end
// mode, the think totals and the playing state; the hooks already see the next banker in
// m_CurrentChair.
int32_t CTableLogic::EndGame(TableResultRecord* record, int32_t arg)
{
    const int32_t next = PickNextBanker(record, arg);
    if (CheckChair(next, "EndGame: next banker")) m_CurrentChair = next;
    OnGameEnded(record, arg);
    AdvanceBoutNumber(record, arg);
    // A null record gives 0 here.
    m_LastResultFlags = GetRecordWord1(record);
    Reset(0);
    return 1;
}

// The bit goes into m_ChairFlags. IsAnyChairMarked and HasMarkedChair read m_ChairMarks instead
// and do not see it.
int32_t CTableLogic::MarkChair(int32_t chair)
{
    if (!CheckChair(chair, "MarkChair")) return -1;
    m_ChairFlags[chair] |= 0x2;
    return chair;
}

int32_t CTableLogic::GetResultRecordSize() { return static_cast<int32_t>(sizeof(TableStateRecord)); }

// Copies the table's state into the caller's buffer, which must hold size bytes. All of them are
// zeroed first, so a buffer that is too short comes back blank with answer 0, and a longer one has
// a zero tail.
int32_t CTableLogic::FillResultRecord(TableStateRecord* record, int32_t size, int32_t viewer,
                                      int32_t hide)
{
    if (!record || size <= 0) return 0;
    std::memset(record, 0, static_cast<size_t>(size));
    if (size < GetResultRecordSize()) {
        ZelLog::Printf("FillResultRecord: %d bytes given, the record has %d",
                       static_cast<int>(size), static_cast<int>(GetResultRecordSize()));
        return 0;
    }
    TableStateRecord& r = *record;
    r.m_TableNumber = m_TableNumber;
    r.m_LevelUnit = m_LevelUnit;
    r.m_ChairCount = m_ChairCount;
    r.m_RuleFlags = static_cast<int32_t>(m_RuleFlags);
    r.m_ChairAllowance = m_ChairAllowance;
    std::copy(std::begin(m_LayerWords), std::end(m_LayerWords), r.m_LayerWords);
    std::copy(std::begin(m_ChairOptions), std::end(m_ChairOptions), r.m_ChairOptions);
    r.m_AllHave2 = m_AllHave2;
    r.m_AllHave4 = m_AllHave4;
    r.m_AllHave4000 = m_AllHave4000;
    r.m_SilverBase = m_SilverBase;
    r.m_MinSilver = m_MinSilver;
    r.m_FeeRate = m_FeeRate;
    r.m_EscapeLossCap = m_EscapeLossCap;
    r.m_EscapeShare = m_EscapeShare;
    r.m_BoutNumber = m_BoutNumber;
    r.m_GamesCounter = m_GamesCounter;
    r.m_CurrentChair = m_CurrentChair;
    std::copy(std::begin(m_Teams), std::end(m_Teams), r.m_Teams);
    std::copy(std::begin(m_Dice), std::end(m_Dice), r.m_Dice);
    r.m_State = m_State;
    r.m_ActiveChair = GetActiveChair();
    std::copy(std::begin(m_ThinkTotals), std::end(m_ThinkTotals), r.m_ThinkTotals);
    std::copy(std::begin(m_ChairWordsA), std::end(m_ChairWordsA), r.m_ChairWordsA);
    std::copy(std::begin(m_ChairWordsB), std::end(m_ChairWordsB), r.m_ChairWordsB);
    std::copy(std::begin(m_ChairFlags), std::end(m_ChairFlags), r.m_ChairFlags);
    r.m_ScoreStake = m_ScoreStake;
    r.m_SilverStake = m_SilverStake;
    r.m_EndMode = m_EndMode;
    std::copy(std::begin(m_ScoreUnitsA), std::end(m_ScoreUnitsA), r.m_ScoreUnitsA);
    std::copy(std::begin(m_ScoreUnitsB), std::end(m_ScoreUnitsB), r.m_ScoreUnitsB);
    std::copy(std::begin(m_AllowanceCounters), std::end(m_AllowanceCounters),
              r.m_AllowanceCounters);
    // Left at 0 when nobody is on turn. The unsigned difference survives a wrap of the tick
    // counter: from 0xFFFFFF00 to 0x100 is 512. The mask keeps the result from turning negative as
    // a signed word.
    if (m_ActiveChair >= 0 && m_ThinkStartTick)
        r.m_ThinkElapsed = static_cast<int32_t>((GetRulesTick() - m_ThinkStartTick) & 0x7fffffffu);
    r.m_LastResultFlags = m_LastResultFlags;
    r.m_HasMarkedChair = HasMarkedChair();
    return 1;
}

int32_t CTableLogic::GetStartRecordSize() { return 0; }

// This class has no start record: the size is 0, and a buffer passed in is zeroed and answered
// with 0.
int32_t CTableLogic::FillStartRecord(void* record, int32_t size, int32_t, int32_t)
{
    if (record && size > 0) std::memset(record, 0, static_cast<size_t>(size));
    return 0;
}

int32_t CTableLogic::GetPlayerRecordSize() { return 0; }

int32_t CTableLogic::FillPlayerRecord(void* record, int32_t size, int32_t, int32_t)
{
    if (record && size > 0) std::memset(record, 0, static_cast<size_t>(size));
    return 0;
}

int32_t CTableLogic::GetTableRecordSize() { return static_cast<int32_t>(sizeof(TableResultRecord)); }

int32_t CTableLogic::GetResultFlagsA(TableResultRecord*, int32_t) { return 0; }
int32_t CTableLogic::GetResultFlagsB(TableResultRecord*, int32_t) { return 0; }

int32_t CTableLogic::CanLeaveFreely() { return (m_State & kStatePlaying) ? 0 : 1; }

// Counts the distinct team numbers among the table's chairs. Teams 0, 1, 0, 1 give 2; a chair with
// team -1 adds nothing.
int32_t CTableLogic::CountTeams()
{
    bool seen[kTableMaxChairs] = {};
    int32_t n = 0;
    for (int32_t c = 0; c < m_ChairCount; ++c) {
        const int32_t t = m_Teams[c];
        if (t >= 0 && t < kTableMaxChairs && !seen[t]) {
            seen[t] = true;
            ++n;
        }
    }
    return n;
}

int32_t CTableLogic::CountTeamChairs(int32_t team)
{
    if (team < 0 || team >= kTableMaxChairs) return 0;
    int32_t n = 0;
    for (int32_t c = 0; c < m_ChairCount; ++c) n += m_Teams[c] == team;
    return n;
}

// Chairs without a team are left out, so this and CountTeamChairs need not add up to the chair
// count.
int32_t CTableLogic::CountOtherTeamChairs(int32_t team)
{
    int32_t n = 0;
    for (int32_t c = 0; c < m_ChairCount; ++c)
        n += m_Teams[c] >= 0 && m_Teams[c] < kTableMaxChairs && m_Teams[c] != team;
    return n;
}

// Walks down through the chair numbers: from chair 1 of 4 it looks at 0, 3, 2. The starting chair
// itself is not an answer, so a single teammate sitting there gives -1.
int32_t CTableLogic::FindNextTeammate(int32_t chair, int32_t team)
{
    if (!CheckChair(chair, "FindNextTeammate")) return -1;
    for (int32_t c = PrevChairIndex(chair); c != chair; c = PrevChairIndex(c))
        if (m_Teams[c] == team) return c;
    return -1;
}

// Same walk as FindNextTeammate. A differing team number is enough, so a chair with team -1
// matches as well when team is 0 or more.
int32_t CTableLogic::FindNextOpponent(int32_t chair, int32_t team)
{
    if (!CheckChair(chair, "FindNextOpponent")) return -1;
    for (int32_t c = PrevChairIndex(chair); c != chair; c = PrevChairIndex(c))
        if (m_Teams[c] != team) return c;
    return -1;
}

// Puts each chair in a team of its own, so at the start all players are opponents.
int32_t CTableLogic::InitTeams()
{
    for (int32_t c = 0; c < m_ChairCount; ++c) m_Teams[c] = c;
    return 1;
}

int32_t CTableLogic::OnGameEnded(TableResultRecord*, int32_t) { return 0; }

int32_t CTableLogic::IsSameValue(int32_t a, int32_t b) { return a == b ? 1 : 0; }

// StartGame has raised the games counter before this call, so 1 means the table's first game.
// Later games keep the number as AdvanceBoutNumber left it.
int32_t CTableLogic::StartBout()
{
    if (m_GamesCounter == 1) m_BoutNumber = 1;
    return m_BoutNumber;
}

int32_t CTableLogic::AdvanceBoutNumber(TableResultRecord*, int32_t) { return m_BoutNumber; }

int32_t CTableLogic::GetActiveChair() { return m_ActiveChair; }

// Hands the turn to a chair, or to nobody with -1. Returns the chair active afterwards, which is
// the old one when the argument is out of range.
int32_t CTableLogic::SetActiveChair(int32_t chair)
{
    // Naming the chair already on turn leaves its clock running; StampActivity is the way to
    // refresh the activity tick without a change of turn.
    if (chair == m_ActiveChair) return chair;
    if (chair != -1 && !CheckChair(chair, "SetActiveChair")) return m_ActiveChair;
    const uint32_t now = NowTick();
    // The outgoing chair is charged for its turn before the clock restarts. With a total of 4000
    // and a turn of 2500 ticks it now has 6500; the 64-bit sum is capped at INT32_MAX.
    if (ChairOk(m_ActiveChair) && m_ThinkStartTick) {
        const int64_t total = static_cast<int64_t>(m_ThinkTotals[m_ActiveChair]) +
                              static_cast<int64_t>(now - m_ThinkStartTick);
        m_ThinkTotals[m_ActiveChair] = static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
    }
    m_ActiveChair = chair;
    m_ActivityTick = now;
    m_ThinkStartTick = now;
    return chair;
}

int32_t CTableLogic::StampActivity()
{
    m_ActivityTick = NowTick();
    return 1;
}

// One step down with wrap-around: chair 0 of 4 gives 3. The second remainder brings negative input
// into range, so -6 gives 1, and the 64-bit sum avoids overflow near the int limits.
int32_t CTableLogic::PrevChairIndex(int32_t chair)
{
    const int32_t n = m_ChairCount;
    return static_cast<int32_t>(((static_cast<int64_t>(chair) + n - 1) % n + n) % n);
}

// One step up with wrap-around: chair 3 of 4 gives 0, and -3 gives 2.
int32_t CTableLogic::NextChairIndex(int32_t chair)
{
    const int32_t n = m_ChairCount;
    return static_cast<int32_t>(((static_cast<int64_t>(chair) + 1) % n + n) % n);
}

int32_t CTableLogic::ActivateCurrentChair()
{
    SetActiveChair(m_CurrentChair);
    return GetActiveChair();
}

// This and PickNextBanker draw a random chair, so by default the result of a game has no influence
// on the next banker.
int32_t CTableLogic::PickBanker() { return RandomChair(m_ChairCount); }

int32_t CTableLogic::PickNextBanker(TableResultRecord*, int32_t) { return RandomChair(m_ChairCount); }

int32_t CTableLogic::GetRecordWord0(const TableResultRecord* record)
{
    return record ? record->m_EndMode : 0;
}

int32_t CTableLogic::GetRecordWord1(const TableResultRecord* record)
{
    return record ? record->m_ResultFlags : 0;
}

// Changing the state also stamps m_StateTick, even when the bits were set before. TouchState
// relies on this: it passes 0 to renew the tick and leave the state alone.
int32_t CTableLogic::SetStateFlags(int32_t bits)
{
    m_State |= bits;
    m_StateTick = NowTick();
    return m_State;
}

int32_t CTableLogic::ClearStateFlags(int32_t bits)
{
    m_State &= ~bits;
    m_StateTick = NowTick();
    return m_State;
}

// Replaces the whole word, so playing and waiting bits missing from the argument are lost.
int32_t CTableLogic::SetStateWord(int32_t state)
{
    m_State = state;
    m_StateTick = NowTick();
    return m_State;
}

int32_t CTableLogic::SetPlayingState() { return SetStateFlags(kStatePlaying); }
int32_t CTableLogic::TouchState() { return SetStateFlags(0); }
int32_t CTableLogic::SetWaitFlag() { return SetStateFlags(kStateWaiting); }
int32_t CTableLogic::ClearWaitFlag() { return ClearStateFlags(kStateWaiting); }

int32_t CTableLogic::ComputeScores(TableResultRecord*, int32_t, int32_t, int32_t*) { return 0; }

// Judges chair a by its team against that of m_CurrentChair. End bit 0x1 makes the current chair's
// team the winners and is tested first; either decided bit makes the other teams the winners.
// Reset clears m_EndMode, after which the answer is 0.
int32_t CTableLogic::IsWinner(TableResultRecord*, int32_t a, int32_t)
{
    if (!ChairOk(a) || !ChairOk(m_CurrentChair)) return 0;
    if (m_EndMode & 0x1) return m_Teams[a] == m_Teams[m_CurrentChair] ? 1 : 0;
    if (m_EndMode & (kEndDecided | kEndDecidedB)) return m_Teams[a] != m_Teams[m_CurrentChair] ? 1 : 0;
    return 0;
}

int32_t CTableLogic::ReturnOneA() { return 1; }
int32_t CTableLogic::ReturnOneB() { return 1; }

// Grants one use and counts it. With an allowance of 2 a chair gets 1, 1, then 0. EndGame's Reset
// zeroes the counters, so the allowance holds for one game.
int32_t CTableLogic::UseChairAllowance(int32_t chair)
{
    if (!CheckChair(chair, "UseChairAllowance")) return 0;
    if (m_AllowanceCounters[chair] >= m_ChairAllowance) return 0;
    ++m_AllowanceCounters[chair];
    return 1;
}

// Overwrites the end mode, so a later call, or SetDrawEnd, replaces an earlier outcome.
int32_t CTableLogic::SetEndMode(int32_t flag)
{
    m_EndMode = flag ? kEndDecidedB : kEndDecided;
    return m_EndMode;
}

int32_t CTableLogic::SetDrawEnd()
{
    m_EndMode = kEndDraw;
    return m_EndMode;
}

int32_t CTableLogic::IsLeavingPenalised(int32_t, int32_t) { return (m_State & kStatePlaying) ? 1 : 0; }

// The grace holds before the table's first game, when m_GraceSwitch is on and the chair has a
// tick. For 30 seconds, 29999 ms after the tick still counts and 30000 does not.
int32_t CTableLogic::IsWithinLeaveGrace(int32_t chair, int32_t seconds)
{
    if ((m_State & kStatePlaying) || m_GamesCounter > 0 || m_GraceSwitch == 0) return 0;
    if (!CheckChair(chair, "IsWithinLeaveGrace")) return 0;
    const uint32_t tick = m_ChairTicks[chair];
    if (!tick || seconds <= 0) return 0;
    return (GetRulesTick() - tick) < static_cast<uint32_t>(seconds) * 1000u ? 1 : 0;
}

// Returns the chair that has run out of time, or the chair passed in when none has. Asking about
// the active chair returns it at once, so a caller learns something when the answer differs from
// its argument. The wait is measured from m_ActivityTick and must exceed the limit.
int32_t CTableLogic::GetTimedOutChair(int32_t chair, int32_t seconds)
{
    if (chair == m_ActiveChair) return chair;
    // A negative limit counts as 0, and the 64-bit product cannot overflow.
    const uint64_t limit = static_cast<uint64_t>(seconds < 0 ? 0 : seconds) * 1000u;
    return static_cast<uint64_t>(GetRulesTick() - m_ActivityTick) > limit ? m_ActiveChair : chair;
}

// Negating INT32_MIN would overflow, so it becomes INT32_MAX.
int32_t CTableLogic::GetEscapePenalty(int32_t value)
{
    return value == INT32_MIN ? INT32_MAX : -value;
}

// The table's rule flag turns this on for everybody; otherwise one chair with the option bit is
// enough.
int32_t CTableLogic::TestOption100000()
{
    return (m_RuleFlags & kRuleOption100000) || AnyHasBits(m_ChairOptions, m_ChairCount, 0x100000)
               ? 1
               : 0;
}

// Reads the chair options as they are now, unlike m_AllHave4, which keeps what StartGame found.
int32_t CTableLogic::IsNotAllSilver() { return AllHaveBit4(m_ChairOptions, m_ChairCount) ? 0 : 1; }
int32_t CTableLogic::TestOption400() { return AnyHasBits(m_ChairOptions, m_ChairCount, 0x400); }
int32_t CTableLogic::TestOption80000() { return AnyHasBits(m_ChairOptions, m_ChairCount, 0x80000); }
int32_t CTableLogic::TestOption200() { return AnyHasBits(m_ChairOptions, m_ChairCount, 0x200); }
int32_t CTableLogic::IsAnyChairMarked() { return AnyHasBits(m_ChairMarks, m_ChairCount, 0x1); }
int32_t CTableLogic::HasMarkedChair() { return AnyHasBits(m_ChairMarks, m_ChairCount, 0x1); }
int32_t CTableLogic::HasUsers() { return m_Users.empty() ? 0 : 1; }
int32_t CTableLogic::IsBeforeFirstGame() { return m_GamesCounter == 0 ? 1 : 0; }
int32_t CTableLogic::ReturnOneC() { return 1; }

// An unknown user, or a record whose id no longer matches its key, gives 0, which cannot be told
// from an extra value of 0.
int32_t CTableLogic::GetUserExtra(int32_t userId)
{
    auto it = m_Users.find(userId);
    if (it == m_Users.end() || it->second->m_UserId != userId) return 0;
    return it->second->m_Extra;
}

// StartGame sets the start tick and Reset clears it, so between games the answer is 0.
int32_t CTableLogic::IsWithinSecondsOfStart(int32_t seconds)
{
    if (seconds <= 0 || !m_StartTick) return 0;
    return (GetRulesTick() - m_StartTick) < static_cast<uint32_t>(seconds) * 1000u ? 1 : 0;
}

// -- the owner's side ------------------------------------------------------------------------------

bool CTableLogic::InsertUser(std::unique_ptr<TableUser> user)
{
    // Takes ownership of the record and does not seat it; SeatPlayer and AddLooker look the user
    // up afterwards.
    if (!user) return false;
    const int32_t id = user->m_UserId;
    auto it = m_Users.find(id);
    if (it != m_Users.end()) {
        // The replaced record leaves every chair and looker list it was in.
        for (int32_t c = 0; c < kTableMaxChairs; ++c)
            if (m_Players[c] == it->second.get()) m_Players[c] = nullptr;
        for (LookerMap& m : m_Lookers) m.erase(id);
    }
    // For a known id this assignment frees the old record, which is why its pointers were dropped
    // above.
    m_Users[id] = std::move(user);
    return true;
}

// Needs a user already inserted and an empty chair; nobody is displaced.
bool CTableLogic::SeatPlayer(int32_t chair, int32_t userId)
{
    if (!CheckChair(chair, "SeatPlayer") || m_Players[chair]) return false;
    auto it = m_Users.find(userId);
    if (it == m_Users.end()) return false;
    for (int32_t c = 0; c < kTableMaxChairs; ++c)
        if (m_Players[c] == it->second.get()) return false;   // one chair a player
    m_Players[chair] = it->second.get();
    return true;
}

// Stores a plain pointer, with the record still owned by m_Users. A user may be in the lists of
// several chairs, and adding the same one twice to a chair changes nothing.
bool CTableLogic::AddLooker(int32_t chair, int32_t userId)
{
    if (!CheckChair(chair, "AddLooker")) return false;
    auto it = m_Users.find(userId);
    if (it == m_Users.end()) return false;
    m_Lookers[chair][userId] = it->second.get();
    return true;
}

TableUser* CTableLogic::GetPlayer(int32_t chair) const
{
    return ChairOk(chair) ? m_Players[chair] : nullptr;
}

void CTableLogic::SetChairOption(int32_t chair, int32_t option)
{
    if (CheckChair(chair, "SetChairOption")) m_ChairOptions[chair] = option;
}

void CTableLogic::SetChairMark(int32_t chair, int32_t mark)
{
    if (CheckChair(chair, "SetChairMark")) m_ChairMarks[chair] = mark;
}

void CTableLogic::SetChairFlags(int32_t chair, int32_t flags)
{
    if (CheckChair(chair, "SetChairFlags")) m_ChairFlags[chair] = flags;
}

// The tick is compared with GetRulesTick in IsWithinLeaveGrace, so it must come from that clock; 0
// means not set.
void CTableLogic::SetChairTick(int32_t chair, uint32_t tick)
{
    if (CheckChair(chair, "SetChairTick")) m_ChairTicks[chair] = tick;
}

void CTableLogic::SetScoreUnits(int32_t chair, int32_t unitsA, int32_t unitsB)
{
    if (!CheckChair(chair, "SetScoreUnits")) return;
    m_ScoreUnitsA[chair] = unitsA;
    m_ScoreUnitsB[chair] = unitsB;
}

// Holds finished turns. The turn in progress is added when SetActiveChair moves on; until then
// FillResultRecord reports it as m_ThinkElapsed.
int32_t CTableLogic::GetThinkTotal(int32_t chair) const
{
    return ChairOk(chair) ? m_ThinkTotals[chair] : 0;
}

int32_t CTableLogic::GetTeam(int32_t chair) const { return ChairOk(chair) ? m_Teams[chair] : -1; }

// Hands over a record that TakePlayerOffChair released without deleting, and null when there is
// none for this user. The caller owns it from then on.
std::unique_ptr<TableUser> CTableLogic::ReclaimUser(int32_t userId)
{
    for (auto it = m_Released.begin(); it != m_Released.end(); ++it)
        if ((*it)->m_UserId == userId) {
            // Moved out before the erase, which would otherwise destroy the record.
            std::unique_ptr<TableUser> user = std::move(*it);
            m_Released.erase(it);
            return user;
        }
    return nullptr;
}

// The pointer remains the table's own and is good until Reset or ResetGameState drops the kept
// result.
const TableResultRecord* CTableLogic::GetKeptResult() const
{
    return m_KeptResult ? reinterpret_cast<const TableResultRecord*>(m_KeptResult.get()) : nullptr;
}
