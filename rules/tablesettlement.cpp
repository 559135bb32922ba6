// The table logic's settlement: stakes, the result record, loss limits, fees, levels, and the
// lists that the owner of the table passes on.
//
// Silver moves zero-sum: what the losers pay, the winners and the fees receive. Every step below
// keeps the sum of the silver changes and the fees where it was (a loss cut to what the loser can
// pay is given back by the winners to the unit), and a settlement that would still create silver
// is refused as a whole rather than applied.
#include "rules/tablelogic.h"

#include <algorithm>
#include <cstring>

#include "zel/zellog.h"
#include "zel/zelutil.h"

namespace {

// Saturates a 64-bit value at the 32-bit limits. The settlement does its sums in 64 bits and
// narrows them here, so an oversized amount sticks at the limit instead of wrapping round and
// turning a win into a loss.
int32_t Clamp32(int64_t v)
{
    return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v)));
}

// The operand is widened before multiplying, so the product itself cannot overflow: 100000 x
// 100000 gives 2147483647, not a wrapped value.
int32_t Mul32(int32_t a, int32_t b) { return Clamp32(static_cast<int64_t>(a) * b); }
int32_t Add32(int32_t a, int32_t b) { return Clamp32(static_cast<int64_t>(a) + b); }

}  // namespace

// Both conditions are needed: every chair's option word has 0x4, and the table has a silver stake.
// Loss limits, fees and the writing of players' silver all depend on this answer.
bool CTableLogic::IsSilverGame() const
{
    return AllHaveBit4(m_ChairOptions, m_ChairCount) && m_SilverStake != 0;
}

// The field is zeroed first, so a null map or a level without a title leaves an empty title rather
// than old bytes.
void CTableLogic::CopyRecordTitle(const LevelTitleMap* titles, int32_t level, char* field)
{
    std::memset(field, 0, kLevelTitleBytes);
    if (!titles) return;
    char text[32] = {};
    if (!LookupLevelTitle(*titles, level, text)) return;
    // The limit of 15 bytes leaves the last of the 16 as the zero set above, which keeps the title
    // terminated.
    const size_t len = ZelGbkCutLength(text, strnlen(text, sizeof text), kLevelTitleBytes - 1);
    std::memcpy(field, text, len);
}

// A positive base is the stake as it stands. Otherwise the stake comes from the scores at the
// table, where an empty chair counts as 0.
int32_t CTableLogic::ComputeScoreStake(int32_t base)
{
    if (base > 0) return base;
    int32_t scores[kTableMaxChairs] = {};
    for (int32_t c = 0; c < m_ChairCount; ++c) scores[c] = m_Players[c] ? m_Players[c]->m_Score : 0;
    return GetLevelMultiplier(scores, m_TableNumber);
}

// Packs the silver of the seated chairs into values, with no gaps, and multiplies the base by
// their deposit multiplier. In mode 7 the reserve is taken off each amount first, so the stake
// rests on what a player can really lose.
int32_t CTableLogic::ComputeSilverStake(int32_t base)
{
    int32_t values[kTableMaxChairs] = {};
    int32_t n = 0;
    for (int32_t c = 0; c < m_ChairCount; ++c) {
        if (!m_Players[c]) continue;
        int32_t v = m_Players[c]->m_Silver;
        if (m_SettleMode == 7 && m_Reserve > 0) v = Add32(v, -m_Reserve);
        values[n++] = v;
    }
    // The deposit multiplier works on the chairs that are seated (every chair is, at a start).
    const int32_t factor = AllHaveBit2(m_ChairOptions, m_ChairCount) ? 0 : m_TableNumber;
    // With nobody seated there is no minimum to take: lowest is 0, the multiplier is 1 and the
    // base itself becomes the stake.
    int32_t lowest = n ? *std::min_element(values, values + n) : 0;
    int32_t stake = Mul32(base, n ? GetDepositMultiplierOf(values, factor, n) : 1);
    if (m_SettleMode == 0 || m_SettleMode == 1) {
        // In modes 0 and 1 the cap is an upper bound only.
        if (m_StakeCap > 0 && stake > m_StakeCap) stake = m_StakeCap;
    } else if (m_SettleMode == 7) {
        // In mode 7 the cap replaces the computed stake once the poorest chair can cover it. With
        // a cap of 1000 and a reserve of 200, a lowest silver of 1200 leaves 1000 and the stake is
        // 1000; 1199 leaves 999 and the multiplied stake stands.
        if (m_StakeCap > 0 && lowest >= m_StakeCap) stake = m_StakeCap;
    }
    return stake;
}

int32_t CTableLogic::GetLevel(int32_t value, int32_t unit) { return GetLevelOf(value, unit); }

// Levels follow from the score after the change, so the changes must be final before this is
// called.
int32_t CTableLogic::ComputeLevels(const int32_t* values, const int32_t* changes, int32_t* out)
{
    for (int32_t c = 0; c < m_ChairCount; ++c) out[c] = GetLevel(Add32(values[c], changes[c]), m_LevelUnit);
    return 1;
}

int32_t CTableLogic::GetLevelMultiplier(const int32_t* values, int32_t ignored)
{
    return GetLevelMultiplierOf(values, ignored, m_ChairCount, m_LevelUnit);
}

// Reads one value for each chair of the table, unlike ComputeSilverStake, which passes the count
// of its packed values.
int32_t CTableLogic::GetDepositMultiplier(const int32_t* values, int32_t factor)
{
    return GetDepositMultiplierOf(values, factor, m_ChairCount);
}

// Reads m_NewLevels, so the levels must already be settled. The field of a marked chair is left as
// it was, which in SettleGame means empty.
int32_t CTableLogic::FillLevelTitles(TableResultRecord* record, int32_t, const LevelTitleMap* titles)
{
    if (!record) return 0;
    for (int32_t c = 0; c < m_ChairCount; ++c) {
        if (m_ChairMarks[c] & 0x1) continue;   // a marked chair shows no title
        CopyRecordTitle(titles, record->m_NewLevels[c], record->m_LevelTitles[c]);
    }
    return 1;
}

// Works from the silver the players hold now, so it has to run after ApplyResults to give the next
// game's stake. It writes only the record; m_SilverStake keeps the value of the game being
// settled.
int32_t CTableLogic::StoreSilverStake(TableResultRecord* record)
{
    const int32_t stake = ComputeSilverStake(m_SilverBase);
    if (record) record->m_NextSilverStake = stake;
    return stake;
}

int32_t CTableLogic::SumOverChairs(const int32_t* words)
{
    int64_t sum = 0;
    for (int32_t c = 0; c < m_ChairCount; ++c) sum += words[c];
    return Clamp32(sum);
}

// Cuts each loss to its cover and takes the excess back from the winners; returns the sum of the
// results. The cover is the loser's own amount under kRuleOwnCover, otherwise the smallest amount
// at the table. With available 500, 50, 400 and results +300, -200, -100, the shared cover is 50
// and the results become +100, -50, -50; with own cover they become +150, -50, -100.
int32_t CTableLogic::LimitLosses(const int32_t* available, int32_t* results)
{
    const int32_t n = m_ChairCount;
    int32_t kept[kTableMaxChairs];
    // The original wins are kept because results shrinks as each loser is handled, while every
    // excess is shared by the same proportions.
    std::copy(results, results + n, kept);
    int64_t wins = 0;
    for (int32_t c = 0; c < n; ++c)
        if (kept[c] > 0) wins += kept[c];
    // Winners count here too, so one chair with nothing available brings the shared cover to 0.
    int32_t lowest = INT32_MAX;
    for (int32_t c = 0; c < n; ++c) lowest = std::min(lowest, std::max(0, available[c]));

    for (int32_t c = 0; c < n; ++c) {
        const int32_t cover = (m_RuleFlags & kRuleOwnCover) ? std::max(0, available[c]) : lowest;
        if (results[c] >= 0 || static_cast<int64_t>(results[c]) >= -static_cast<int64_t>(cover))
            continue;
        int64_t excess = -(static_cast<int64_t>(results[c]) + cover);
        results[c] = -cover;
        // Without a winner nobody can give anything back, and the divisions by wins below would be
        // by zero.
        if (wins <= 0) continue;
        // The winners give the excess back in proportion to what they won: the whole units
        // first, then one unit each to the largest remainders (the earlier chair on a tie), so
        // that they give back exactly the excess. No winner goes below 0.
        int64_t share[kTableMaxChairs] = {}, rest[kTableMaxChairs] = {};
        int64_t given = 0;
        for (int32_t w = 0; w < n; ++w) {
            if (kept[w] <= 0) continue;
            // Both factors fit in 32 bits, so the 64-bit product cannot overflow. For an excess of
            // 100 and wins of 200 and 100, the whole shares are 66 and 33 with rests 200 and 100;
            // the one unit left goes to the first, making 67 and 33.
            const int64_t whole = excess * kept[w];
            share[w] = whole / wins;
            rest[w] = whole % wins;
            given += share[w];
        }
        int64_t remainder = excess - given;
        while (remainder > 0) {
            int32_t best = -1;
            for (int32_t w = 0; w < n; ++w)
                if (kept[w] > 0 && rest[w] >= 0 && (best < 0 || rest[w] > rest[best])) best = w;
            if (best < 0) break;
            ++share[best];
            // The -1 marks this winner as served. The units left over are fewer than the winners,
            // so one each is enough and the loop ends.
            rest[best] = -1;
            --remainder;
        }
        int64_t left = 0;
        for (int32_t w = 0; w < n; ++w) {
            // An earlier loser's excess may already have reduced this winner, so the share is
            // capped at what is left now, and the shortfall is collected in left.
            const int64_t back = std::min<int64_t>(share[w], std::max(0, results[w]));
            left += share[w] - back;
            results[w] = static_cast<int32_t>(results[w] - back);
        }
        // What a capped winner could not give, the others give while they still have winnings.
        for (int32_t w = 0; w < n && left > 0; ++w) {
            if (kept[w] <= 0 || results[w] <= 0) continue;
            const int64_t back = std::min<int64_t>(left, results[w]);
            results[w] = static_cast<int32_t>(results[w] - back);
            left -= back;
        }
    }
    return SumOverChairs(results);
}

// Moves fees out of results into fees and returns the amount moved, so results plus the returned
// total keeps its sum. Mode 6 charges the winnings, mode 1 charges each seated chair a fixed
// reserve, and other modes take nothing here.
int32_t CTableLogic::TakeFees(int32_t* results, int32_t* fees)
{
    int64_t total = 0;
    if (m_SettleMode == 6) {
        const int64_t rate = std::max(0, m_FeeRate);
        for (int32_t c = 0; c < m_ChairCount; ++c) {
            const int64_t r = results[c];
            if (r <= 100) continue;
            // Fees count full hundreds only, so 199 is charged as one hundred.
            const int64_t k = r / 100;
            int64_t fee;
            // The rate applies once up to 10000, then once per started 20000 up to 100000, and
            // five times above that. At rate 1, 5000 pays 50, 50000 pays 3 x 500 = 1500 and 250000
            // pays 5 x 2500 = 12500.
            if (r <= 10000) fee = rate * k;
            else if (r <= 100000) fee = ((r + 19999) / 20000) * rate * k;
            else fee = 5 * rate * k;
            // At rate 2 a win of 50000 would pay 3000, but a cap of 5 per hundred brings it down
            // to 2500.
            fee = std::min<int64_t>(fee, static_cast<int64_t>(std::max(0, GetFeeCapPerHundred())) * k);
            fee = std::min<int64_t>(fee, r);
            results[c] = static_cast<int32_t>(r - fee);
            fees[c] = Clamp32(static_cast<int64_t>(fees[c]) + fee);
            total += fee;
        }
    } else if (m_SettleMode == 1 && m_Reserve > 0) {
        // A chair pays the reserve from its silver after the result, and the winners make up what
        // it cannot pay. With a reserve of 50, a loser with 100 silver and -80 can pay 20, leaving
        // 30 missing. The winner's +80 pays its own 50 and then those 30, so the results are -100
        // and 0 and the fees 20 and 80.
        int64_t missing = 0;
        for (int32_t c = 0; c < m_ChairCount; ++c) {
            if (!m_Players[c]) continue;
            const int64_t canPay =
                std::max<int64_t>(0, static_cast<int64_t>(results[c]) + std::max(0, m_Players[c]->m_Silver));
            const int64_t pay = std::min<int64_t>(m_Reserve, canPay);
            missing += m_Reserve - pay;
            results[c] = Clamp32(static_cast<int64_t>(results[c]) - pay);
            fees[c] = Clamp32(static_cast<int64_t>(fees[c]) + pay);
            total += pay;
        }
        // The missing part is taken in chair order, not in proportion, and only from what is still
        // a win after the chair's own payment. Anything that remains missing is not charged.
        for (int32_t c = 0; c < m_ChairCount && missing > 0; ++c) {
            if (results[c] <= 0) continue;
            const int64_t pay = std::min<int64_t>(missing, results[c]);
            results[c] = static_cast<int32_t>(results[c] - pay);
            fees[c] = Clamp32(static_cast<int64_t>(fees[c]) + pay);
            total += pay;
            missing -= pay;
        }
    }
    return Clamp32(total);
}

int32_t CTableLogic::GetFeeCapPerHundred() { return 5; }

// The changes and fees may add up to zero or less, never more: +95 and -100 with a fee of 5
// passes, while +100 and -80 without a fee is refused. A refusal clears both columns, and its 0
// travels through FillTableRecord to SettleGame, which then discards the score changes as well.
int32_t CTableLogic::CheckNoMoneyCreated(int32_t* changes, int32_t* fees, int32_t feeTotal)
{
    int64_t sum = feeTotal;
    for (int32_t c = 0; c < m_ChairCount; ++c) sum += changes[c];
    if (sum <= 0) return 1;
    ZelLog::Printf("Settlement refused: the silver changes and fees add up to %lld",
                   static_cast<long long>(sum));
    std::fill(changes, changes + m_ChairCount, 0);
    std::fill(fees, fees + m_ChairCount, 0);
    return 0;
}

// Players are set to the record's before value plus its change, not moved from their current
// value. Applying a record twice therefore gives the same result, which ReapplySettlement relies
// on. The levels are taken from the record, so they must be filled first.
int32_t CTableLogic::ApplyResults(TableResultRecord* record)
{
    if (!record) return 0;
    const bool silver = IsSilverGame();
    for (int32_t c = 0; c < m_ChairCount; ++c) {
        TableUser* p = m_Players[c];
        if (!p) continue;
        p->m_Score = Add32(record->m_ScoresBefore[c], record->m_ScoreChanges[c]);
        p->m_Level = record->m_NewLevels[c];
        if (silver) p->m_Silver = std::max(0, Add32(record->m_SilverBefore[c], record->m_SilverChanges[c]));
    }
    return 1;
}

// Clears the changes and puts each seated player's present level back into the record, so the
// titles filled afterwards match it. The players themselves are not touched.
int32_t CTableLogic::DiscardResults(TableResultRecord* record)
{
    if (!record) return 0;
    for (int32_t c = 0; c < m_ChairCount; ++c) {
        TableUser* p = m_Players[c];
        if (!p) continue;
        record->m_ScoreChanges[c] = 0;
        record->m_SilverChanges[c] = 0;
        record->m_NewLevels[c] = p->m_Level;
    }
    return 1;
}

// Entries are indexed by chair and an empty chair's entry is skipped, so the caller has to clear
// the array first. The table id and the caller's value are not set here either;
// BuildSettlementList writes them.
int32_t CTableLogic::BuildPlayerEntries(const TableResultRecord* record, int32_t,
                                        SettlementEntry* entries)
{
    if (!record || !entries) return 0;
    int32_t seconds = 0, minutes = 0;
    GetGameDuration(&seconds, &minutes);
    for (int32_t c = 0; c < m_ChairCount; ++c) {
        const TableUser* p = m_Players[c];
        if (!p) continue;
        SettlementEntry& e = entries[c];
        e.m_UserId = p->m_UserId;
        e.m_TableNumber = m_TableNumber;
        e.m_Chair = c;
        e.m_ScoreStake = record->m_ScoreStake;
        e.m_SilverStake = record->m_SilverStake;
        e.m_ScoreBefore = record->m_ScoresBefore[c];
        e.m_SilverBefore = record->m_SilverBefore[c];
        e.m_Minutes = minutes;
        e.m_Seconds = seconds;
        e.m_One = 1;
        e.m_Zero = 0;
        const int32_t change = record->m_ScoreChanges[c];
        // Won, lost and even follow the score change, not the silver, and exactly one of them is
        // 1.
        e.m_Won = change > 0;
        e.m_Lost = change < 0;
        e.m_Even = change == 0;
        e.m_ScoreChange = change;
        e.m_SilverChange = record->m_SilverChanges[c];
        e.m_NewLevel = record->m_NewLevels[c];
        std::memcpy(e.m_LevelTitle, record->m_LevelTitles[c], kLevelTitleBytes);
        e.m_LevelTitle[kLevelTitleBytes - 1] = '\0';
        e.m_Fee = record->m_Fees[c];
    }
    return 1;
}

int32_t CTableLogic::GetGameDuration(int32_t* seconds, int32_t* minutes)
{
    // A limit that is not positive is replaced in the member itself, so later calls use 60000 too.
    if (m_DurationLimit <= 0) m_DurationLimit = 60000;
    return GetElapsedSeconds(m_StartTick, seconds, minutes, m_DurationLimit);
}

// Adds to the change columns instead of setting them, so a second call on the same record would
// count the game twice.
int32_t CTableLogic::AccumulateChanges(TableResultRecord* record)
{
    if (!record) return 0;
    const bool silver = IsSilverGame();
    for (int32_t c = 0; c < m_ChairCount; ++c) {
        record->m_ScoreChanges[c] = Add32(record->m_ScoreChanges[c], record->m_ScoreResults[c]);
        if (silver)
            record->m_SilverChanges[c] = Add32(record->m_SilverChanges[c], record->m_SilverResults[c]);
    }
    return 1;
}

// A chair paired with itself gets the negated amount, with INT32_MIN saturated because it has no
// positive counterpart. Against another chair the answer is 1 for an opponent and 0 for a
// teammate, so an amount of 3 against three opponents gives -3, 1, 1, 1.
int32_t CTableLogic::GetPairShare(int32_t chair, int32_t other, int32_t amount)
{
    if (chair == other) return amount == INT32_MIN ? INT32_MAX : -amount;
    if (!ChairOk(chair) || !ChairOk(other)) return 0;
    return m_Teams[chair] != m_Teams[other] ? 1 : 0;
}

// The loss is units times the silver stake, limited first to the player's silver and then to the
// escape cap. With -8 units at stake 100, silver 500, a cap of 300 and a share of 50 percent, the
// loss goes from -800 to -500 to -300, and paid is 150.
int32_t CTableLogic::ComputeEscapeLoss(int32_t chair, int32_t units, int32_t* paid)
{
    if (paid) *paid = 0;
    if (!ChairOk(chair) || !m_Players[chair]) return 0;
    int64_t loss = static_cast<int64_t>(units) * m_SilverStake;
    const int64_t silver = std::max(0, m_Players[chair]->m_Silver);
    if ((loss < 0 ? -loss : loss) > silver) loss = -silver;
    // A cap of 0 means no cap, and its sign does not matter. The comparison is made on the loss
    // already limited by silver, so the smaller of the two limits holds.
    if (m_EscapeLossCap != 0 && (loss < 0 ? -loss : loss) > std::abs(static_cast<int64_t>(m_EscapeLossCap)))
        loss = -std::abs(static_cast<int64_t>(m_EscapeLossCap));
    // Dividing by -100 takes the percentage and turns the negative loss into a positive payment.
    if (paid) *paid = Clamp32(static_cast<int64_t>(m_EscapeShare) * loss / -100);
    return Clamp32(loss);
}

int32_t CTableLogic::ShareAmongOpponents(int32_t asking, int32_t losing, int32_t amount)
{
    if (asking == losing) return 0;
    if (!CheckChair(asking, "ShareAmongOpponents") || !CheckChair(losing, "ShareAmongOpponents"))
        return 0;
    const int32_t team = m_Teams[losing];
    const int32_t n = CountOtherTeamChairs(team);
    if (n <= 0) {
        ZelLog::Printf("ShareAmongOpponents: chair %d has no opponent", static_cast<int>(losing));
        return 0;
    }
    // Whole shares go to each opponent and the remainder to the next one after the losing chair,
    // so the shares add up to the amount: 100 among three gives 34, 33 and 33.
    int32_t share = amount / n;
    if (asking == FindNextOpponent(losing, team)) share += amount % n;
    return share;
}

// Looks at the silver changes in the record, after limits and fees, so a discarded settlement,
// whose changes are 0, is not a big win. A threshold of 0 or less turns the test off.
int32_t CTableLogic::IsBigWin(const TableResultRecord* record)
{
    if (!record || !(m_RuleFlags & kRuleBigWin) || m_BigWinThreshold <= 0) return 0;
    for (int32_t c = 0; c < m_ChairCount; ++c)
        if (record->m_SilverChanges[c] >= m_BigWinThreshold) return 1;
    return 0;
}

// Pays nothing here. FillTableRecord hands over the change columns before limits and fees, so
// amounts added at this point would still pass through both and through the final check.
int32_t CTableLogic::ComputePayments(TableResultRecord*, int32_t, int32_t*, int32_t*) { return 0; }

// The order matters: results are added to the changes, then scores, winner and payments are worked
// out, then losses are limited, fees taken and the sum checked, and levels come last from the
// final score changes. Returns 0 when the silver was refused; the players are only read.
int32_t CTableLogic::FillTableRecord(TableResultRecord* record, int32_t a, int32_t b)
{
    if (!record) return 0;
    TableResultRecord& r = *record;
    // Everything but the change columns is written here, so nothing of an earlier record stays.
    int32_t scoreChanges[kTableMaxChairs], silverChanges[kTableMaxChairs];
    std::memcpy(scoreChanges, r.m_ScoreChanges, sizeof scoreChanges);
    std::memcpy(silverChanges, r.m_SilverChanges, sizeof silverChanges);
    // Clears only the table logic's part. A longer derived record has the rest cleared by
    // SettleGame.
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.m_ScoreChanges, scoreChanges, sizeof scoreChanges);
    std::memcpy(r.m_SilverChanges, silverChanges, sizeof silverChanges);

    r.m_EndMode = m_EndMode;
    r.m_ChairCount = m_ChairCount;
    r.m_GamesCounter = m_GamesCounter;
    r.m_CurrentChair = m_CurrentChair;
    std::copy(std::begin(m_Teams), std::end(m_Teams), r.m_Teams);
    std::copy(std::begin(m_ScoreUnitsA), std::end(m_ScoreUnitsA), r.m_ScoreUnitsA);
    std::copy(std::begin(m_ScoreUnitsB), std::end(m_ScoreUnitsB), r.m_ScoreUnitsB);
    r.m_ScoreStake = m_ScoreStake;
    r.m_SilverStake = m_SilverStake;
    for (int32_t c = 0; c < m_ChairCount; ++c) {
        if (m_Players[c]) {
            r.m_ScoresBefore[c] = m_Players[c]->m_Score;
            r.m_SilverBefore[c] = m_Players[c]->m_Silver;
        }
        r.m_ScoreResults[c] = Mul32(m_ScoreStake, m_ScoreUnitsB[c]);
        r.m_SilverResults[c] = Mul32(m_ScoreUnitsB[c], m_SilverStake);
    }

    AccumulateChanges(record);
    ComputeScores(record, a, b, r.m_Amounts);
    // Asked after ComputeScores, so the amounts are already in the record.
    r.m_Winner = IsWinner(record, a, b);
    ComputePayments(record, a, r.m_ScoreChanges, r.m_SilverChanges);

    int32_t accepted = 1;
    if (IsSilverGame()) {
        int32_t feeTotal = 0;
        if (m_SettleMode == 7) {
            int32_t available[kTableMaxChairs] = {};
            // Mode 7 sets the reserve aside before the losses are limited, so a loss cannot eat
            // into it. With 500 silver and a reserve of 100 the fee is 100 and 400 is available; a
            // loss of 600 is cut to 400, and the total change is -500.
            const int32_t reserve = std::max(0, m_Reserve);
            for (int32_t c = 0; c < m_ChairCount; ++c) {
                const int32_t silver = std::max(0, r.m_SilverBefore[c]);
                r.m_Fees[c] = std::min(silver, reserve);
                available[c] = silver - r.m_Fees[c];
            }
            LimitLosses(available, r.m_SilverChanges);
            for (int32_t c = 0; c < m_ChairCount; ++c) {
                r.m_SilverChanges[c] = Add32(r.m_SilverChanges[c], -r.m_Fees[c]);
                feeTotal = Add32(feeTotal, r.m_Fees[c]);
            }
        } else {
            int32_t available[kTableMaxChairs] = {};
            for (int32_t c = 0; c < m_ChairCount; ++c) available[c] = std::max(0, r.m_SilverBefore[c]);
            // Outside mode 7 the whole silver covers the losses, and fees are taken from the
            // limited results afterwards.
            LimitLosses(available, r.m_SilverChanges);
            feeTotal = TakeFees(r.m_SilverChanges, r.m_Fees);
        }
        accepted = CheckNoMoneyCreated(r.m_SilverChanges, r.m_Fees, feeTotal);
    }
    ComputeLevels(r.m_ScoresBefore, r.m_ScoreChanges, r.m_NewLevels);
    r.m_ResultFlags |= GetResultFlagsA(record, a) | GetResultFlagsB(record, a);
    return accepted;
}

// All or nothing: if one chair is empty or lacks flag 0x1, it returns 0 before out is touched.
int32_t CTableLogic::BuildChairList(ChairList* out, const LevelTitleMap* titles)
{
    if (!out) return 0;
    for (int32_t c = 0; c < m_ChairCount; ++c)
        if (!(m_ChairFlags[c] & 0x1) || !m_Players[c]) return 0;
    std::memset(out, 0, sizeof *out);
    out->m_ChairCount = m_ChairCount;
    for (int32_t c = 0; c < m_ChairCount; ++c) {
        const TableUser* p = m_Players[c];
        ChairListEntry& e = out->m_Entries[c];
        e.m_UserId = p->m_UserId;
        e.m_Chair = c;
        e.m_Score = p->m_Score;
        e.m_Silver = p->m_Silver;
        e.m_Level = p->m_Level;
        if (titles) LookupLevelTitle(*titles, p->m_Level, e.m_LevelTitle);
    }
    return 1;
}

// Fills the record, applies or discards it, then adds titles and the next stake and keeps a copy.
// The return value tells whether the silver was accepted, so a game discarded at the caller's wish
// still returns 1.
int32_t CTableLogic::SettleGame(TableResultRecord* record, int32_t a, int32_t b, int32_t discard,
                                const LevelTitleMap* titles)
{
    if (!record) return 0;
    // The record must have room for this many bytes: a derived class's record is longer than the
    // base's 560, and both the clearing and the kept copy cover all of it.
    const int32_t size = std::max<int32_t>(GetTableRecordSize(), sizeof(TableResultRecord));
    std::memset(record, 0, static_cast<size_t>(size));
    const int32_t accepted = FillTableRecord(record, a, b);
    if (discard || !accepted) DiscardResults(record);
    else ApplyResults(record);
    FillLevelTitles(record, a, titles);
    StoreSilverStake(record);
    // Kept for a settlement list that comes back to be applied again.
    const int32_t words = (size + 3) / 4;
    // Rounded up to whole words, so 580 bytes take 145. Allocating words rather than bytes gives
    // the alignment that ReapplySettlement needs when it reads the copy as a record.
    m_KeptResult.reset(new int32_t[static_cast<size_t>(words)]());
    std::memcpy(m_KeptResult.get(), record, static_cast<size_t>(size));
    m_KeptSize = size;
    return accepted ? 1 : 0;
}

// Both outputs are cleared first, and entries must hold one element per chair. Every entry gets
// the table id and the caller's value, those of empty chairs too.
int32_t CTableLogic::BuildSettlementList(const TableResultRecord* record, int32_t, int32_t ignored,
                                         int32_t b, SettlementListHeader* header,
                                         SettlementEntry* entries)
{
    if (!record || !header || !entries) return 0;
    std::memset(header, 0, sizeof *header);
    std::memset(entries, 0, sizeof(SettlementEntry) * static_cast<size_t>(m_ChairCount));
    header->m_ChairCount = m_ChairCount;
    header->m_TableId = m_TableId;
    header->m_CallerValue = b;
    header->m_ResetTick = m_ResetTick;
    header->m_Flags = (IsNotAllSilver() ? kSettleNotAllSilver : 0) | (IsBigWin(record) ? kSettleBigWin : 0);
    for (int32_t c = 0; c < m_ChairCount; ++c) {
        entries[c].m_TableId = m_TableId;
        entries[c].m_CallerValue = b;
    }
    return BuildPlayerEntries(record, ignored, entries);
}

int32_t CTableLogic::AddPlayedMinutes(const SettlementEntry* entries)
{
    if (!entries) return 0;
    for (int32_t c = 0; c < m_ChairCount; ++c) {
        TableUser* p = m_Players[c];
        // The user id is compared so that someone who has since taken the chair is not credited
        // with another player's minutes. Each call adds again, so a list should be passed once.
        if (p && entries[c].m_UserId == p->m_UserId && entries[c].m_Minutes > 0)
            p->m_MinutesPlayed = Add32(p->m_MinutesPlayed, entries[c].m_Minutes);
    }
    return 1;
}

// Puts a returned list into the record kept by SettleGame and applies it to the players. All
// checks come before the first write, so a refused list changes nothing; without an earlier
// SettleGame it returns 0.
int32_t CTableLogic::ReapplySettlement(const SettlementListHeader* header,
                                       const SettlementEntry* entries, const LevelTitleMap* titles)
{
    if (!m_KeptResult || !header || !entries) return 0;
    if (header->m_ChairCount != m_ChairCount) {
        ZelLog::Printf("ReapplySettlement: a list of %d chairs at a table of %d",
                       static_cast<int>(header->m_ChairCount), static_cast<int>(m_ChairCount));
        return 0;
    }
    // A list for other users would move their results onto the wrong players.
    for (int32_t c = 0; c < m_ChairCount; ++c)
        if (m_Players[c] && entries[c].m_UserId != m_Players[c]->m_UserId) {
            ZelLog::Printf("ReapplySettlement: chair %d holds user %d, the list names %d",
                           static_cast<int>(c), static_cast<int>(m_Players[c]->m_UserId),
                           static_cast<int>(entries[c].m_UserId));
            return 0;
        }
    // Nor may a list that comes back create silver.
    int64_t sum = 0;
    for (int32_t c = 0; c < m_ChairCount; ++c)
        sum += static_cast<int64_t>(entries[c].m_SilverChange) + entries[c].m_Fee;
    if (IsSilverGame() && sum > 0) {
        ZelLog::Printf("ReapplySettlement: the list's silver changes and fees add up to %lld",
                       static_cast<long long>(sum));
        return 0;
    }
    // Every kept record begins with the table logic's part, so this view holds for derived records
    // as well.
    TableResultRecord* kept = reinterpret_cast<TableResultRecord*>(m_KeptResult.get());
    for (int32_t c = 0; c < m_ChairCount; ++c) {
        const SettlementEntry& e = entries[c];
        kept->m_ScoresBefore[c] = e.m_ScoreBefore;
        kept->m_SilverBefore[c] = e.m_SilverBefore;
        kept->m_ScoreChanges[c] = e.m_ScoreChange;
        kept->m_SilverChanges[c] = e.m_SilverChange;
        kept->m_NewLevels[c] = e.m_NewLevel;
        kept->m_Fees[c] = e.m_Fee;
    }
    // Replaces what SettleGame applied instead of adding to it: with 1000 before and a listed
    // change of 30, the player ends at 1030 even if 50 had been applied earlier.
    ApplyResults(kept);
    kept->m_ResultFlags |= GetResultFlagsA(kept, 0) | GetResultFlagsB(kept, 0);
    // Runs after ApplyResults because the next stake depends on the silver just written.
    StoreSilverStake(kept);
    ComputeLevels(kept->m_ScoresBefore, kept->m_ScoreChanges, kept->m_NewLevels);
    FillLevelTitles(kept, 0, titles);
    return 1;
}
