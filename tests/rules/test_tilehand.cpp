// A tile hand played from the deal through discards, a peng, a chi, a draw and a hu to the
// settlement and the end of the game: every record the layer fills is compared with its golden
// fixture, and the fields that tell the story are checked here by name as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "rules_golden.h"
#include "rules_table_util.h"
#include "rules_test_util.h"
#include "tilehand_script.h"

using namespace tabletest;
using namespace tilehand;

namespace {

// Receives each record while PlayHand runs, compares it with the golden fixture at once and keeps
// a copy of its bytes, so that the test can look at single fields after the hand is over.
class Kept : public Recorder {
public:
    explicit Kept(GoldenFile& golden) : m_Golden(golden) {}
    void Record(const char* name, const void* record, size_t size) override
    {
        m_Golden.Check(name, record, size);
        const unsigned char* p = static_cast<const unsigned char*>(record);
        // The bytes are copied because the hand plays on after this call. A name recorded twice
        // keeps only its last record.
        m_Records[name].assign(p, p + size);
    }
    // ADD_FAILURE does not stop the test, so the hand can go on and report later steps too.
    void Fail(const char* what) override { ADD_FAILURE() << "step: " << what; }
    // The reference points into m_Copy, the one buffer shared by all calls, so the next Get
    // invalidates it, whatever its type. Finish with one record before fetching another. T must be
    // a plain record that can be read back from raw bytes.
    template <typename T>
    const T& Get(const std::string& name)
    {
        // An unknown name creates an empty entry here; the size check then fails without stopping
        // the test.
        const std::vector<unsigned char>& bytes = m_Records[name];
        EXPECT_EQ(bytes.size(), sizeof(T)) << name;
        m_Copy.assign(bytes.begin(), bytes.end());
        // A record of the wrong size is cut or padded with zeros to the size of T, so the field
        // checks that follow stay inside the buffer.
        m_Copy.resize(sizeof(T));
        return *reinterpret_cast<const T*>(m_Copy.data());
    }

private:
    GoldenFile& m_Golden;
    std::map<std::string, std::vector<unsigned char>> m_Records;
    std::vector<unsigned char> m_Copy;
};

// Drops the negative ids that mark empty slots and sorts the rest, so hands compare equal whatever
// slots their tiles lie in. Here n counts slots, not tiles.
std::vector<CardId> Sorted(const CardId* ids, size_t n)
{
    std::vector<CardId> v;
    for (size_t k = 0; k < n; ++k)
        if (ids[k] >= 0) v.push_back(ids[k]);
    std::sort(v.begin(), v.end());
    return v;
}

class TileHand : public RulesClock {
protected:
    ModelGuard m_Model{DefaultCardModel()};
};

TEST_F(TileHand, EveryRecordOfTheHandMatchesItsFixture)
{
    const std::vector<CardId> order = DeckOrder();
    // The second argument holds the same bits that FanRule3, FanRule4 and FanRule16 return in the
    // tile rules tests.
    FixedTileRules t(0, 0x800 | 0x1000 | 0x10000000);
    SetUpTable(t, order);
    GoldenFile golden("tile_hand");
    Kept kept(golden);
    ASSERT_TRUE(PlayHand(t, kept, HandTitles()));

    {
        const TileStatusRecord& s = kept.Get<TileStatusRecord>("start: status");
        EXPECT_EQ(s.m_CurrentChair, 0);
        EXPECT_EQ(s.m_Dice[0], 1);
        EXPECT_EQ(s.m_Dice[2], 0);
        EXPECT_EQ(s.m_WallStart, 72);   // (34 x (0 + 4 - 2) + 4) mod 136
        // The deal takes 14 + 3 x 13 = 53 tiles from the wall start, so the next draw is at 72 +
        // 53 = 125.
        EXPECT_EQ(s.m_DrawPos, 125);
        EXPECT_EQ(s.m_State, kStatePlaying | kStateTurn);
        EXPECT_EQ(s.m_IndicatorCard, -1);
        EXPECT_EQ(s.m_BankerHu, 0);
        EXPECT_EQ(s.m_ScoreStake, 5);
        EXPECT_EQ(s.m_SilverStake, 80);
        EXPECT_EQ(s.m_RecordMark, 2);
    }
    {
        const TileSnapshotRecord& s = kept.Get<TileSnapshotRecord>("start: snapshot for chair 0");
        std::vector<CardId> hand = HandOf(0);
        std::sort(hand.begin(), hand.end());
        EXPECT_EQ(Sorted(s.m_Cards.m_ChairCards[0], kChairListSlots), hand);
        // A player's snapshot shows that player's own hand; the lists of other chairs hold no ids.
        EXPECT_TRUE(Sorted(s.m_Cards.m_ChairCards[1], kChairListSlots).empty());
        EXPECT_EQ(s.m_Cards.m_Table.m_ActiveChair, 0);
        EXPECT_EQ(s.m_Cards.m_Table.m_GamesCounter, 1);
        EXPECT_EQ(s.m_Cards.m_DeckSize, 136);
        EXPECT_EQ(s.m_FrontTaken, 53);
        EXPECT_EQ(s.m_BankerStreak, 1);
        EXPECT_EQ(s.m_MeldBlock.m_Melds[kMeldPeng].m_Counts[0], 0);
        // This call reuses the buffer behind s, which must not be read from here on.
        const TileSnapshotRecord& h = kept.Get<TileSnapshotRecord>("start: snapshot for chair 3, hidden");
        for (const auto& list : h.m_Cards.m_ChairCards) EXPECT_TRUE(Sorted(list, kChairListSlots).empty());
    }
    {
        const TileSnapshotRecord& s = kept.Get<TileSnapshotRecord>("peng: snapshot for chair 2");
        const MeldRecord& m = s.m_MeldBlock.m_Melds[kMeldPeng].m_Records[2][0];
        EXPECT_EQ(s.m_MeldBlock.m_Melds[kMeldPeng].m_Counts[2], 1);
        EXPECT_EQ(m.m_Cards[0], Suit(0, 5, 1));
        // The claimer's own two tiles come first, the claimed one third, and -1 fills the unused
        // fourth place.
        EXPECT_EQ(m.m_Cards[2], kPengCard);
        EXPECT_EQ(m.m_Cards[3], -1);
        // The record is filed under the claimer, chair 2, while m_Chair names the chair that
        // discarded the tile. m_PengFrom below is indexed the same way: discarder first, then
        // claimer.
        EXPECT_EQ(m.m_Chair, 0);
        EXPECT_EQ(s.m_PengFrom[0][2], 1);
        EXPECT_EQ(s.m_MeldBlock.m_DiscardCounts[0], 0);   // the claimed tile left the discards
        EXPECT_EQ(s.m_Cards.m_Table.m_ActiveChair, 2);
        EXPECT_EQ(s.m_Cards.m_Table.m_State, kStatePlaying | kStateAfterPeng | kStateTurn);
        // Two of chair 2's 13 tiles went into the meld and it has not discarded yet, which leaves
        // 11.
        EXPECT_EQ(Sorted(s.m_Cards.m_ChairCards[2], kChairListSlots).size(), 11u);
    }
    {
        const TileSnapshotRecord& s = kept.Get<TileSnapshotRecord>("chi: snapshot for chair 1");
        const MeldRecord& m = s.m_MeldBlock.m_Melds[kMeldChi].m_Records[1][0];
        EXPECT_EQ(m.m_Cards[0], Suit(1, 4));
        EXPECT_EQ(m.m_Cards[2], kChiCard);
        EXPECT_EQ(m.m_Chair, 2);
        EXPECT_EQ(s.m_ChiFrom[2][1], 1);
        EXPECT_EQ(s.m_Cards.m_Table.m_State, kStatePlaying | kStateAfterChi | kStateTurn);
    }
    {
        const TileSnapshotRecord& s = kept.Get<TileSnapshotRecord>("discard: snapshot for chair 3");
        EXPECT_EQ(s.m_MeldBlock.m_DiscardCounts[1], 1);
        EXPECT_EQ(s.m_MeldBlock.m_Discards[1][0], kPassCard);
        EXPECT_EQ(s.m_MeldBlock.m_Discards[0][0], kWinCard);
        // Chair 3 may chi because it follows chair 0 in turn order, and as the only claimant it
        // also gets the seat flag.
        EXPECT_EQ(s.m_ClaimMask[3], kOpChi | kOpHu);
        EXPECT_EQ(s.m_SeatFlags[3], kSeatMayClaim);
        // One tile has left the front of the wall since the deal, moving 53 to 54 and the draw
        // position from 125 to 126; the peng and the chi took none.
        EXPECT_EQ(s.m_FrontTaken, 54);
        EXPECT_EQ(s.m_DrawPos, 126);
        EXPECT_EQ(s.m_Cards.m_Table.m_State & kStateResponse, kStateResponse);
    }
    {
        const TileSettlementRecord& s = kept.Get<TileSettlementRecord>("settlement");
        const TableResultRecord& r = s.m_Cards.m_Table;
        EXPECT_EQ(s.m_Won[3], 1);
        EXPECT_EQ(s.m_Won[0], 0);
        EXPECT_EQ(s.m_HuScore[3], 10);
        EXPECT_EQ(s.m_Loser, 0);
        EXPECT_EQ(s.m_FirstWinner, 3);
        EXPECT_EQ(s.m_WinningCard, kWinCard);
        EXPECT_EQ(s.m_NextBanker, 3);   // the banker did not win: the deal passes on
        EXPECT_EQ(s.m_WinnerCount, 1);
        EXPECT_EQ(s.m_Cards.m_BoutIncrement, 0);
        EXPECT_EQ(r.m_EndMode, kEndWonOnDiscard);
        // The amounts are multiplied by the stakes in the start status: 6 x 5 = 30 points and 6 x
        // 80 = 480 silver. The loser pays the full 480, and the winner receives 480 less the fee
        // of 4, which is 476.
        EXPECT_EQ(r.m_Amounts[0], -6);
        EXPECT_EQ(r.m_Amounts[3], 6);
        EXPECT_EQ(r.m_ScoreChanges[0], -30);
        EXPECT_EQ(r.m_ScoreChanges[3], 30);
        EXPECT_EQ(r.m_SilverChanges[0], -480);
        EXPECT_EQ(r.m_SilverChanges[3], 476);
        EXPECT_EQ(r.m_Fees[3], 4);
        EXPECT_EQ(r.m_NewLevels[0], 3);
        EXPECT_STREQ(r.m_LevelTitles[0], "\xc6\xd5\xcd\xa8");
        EXPECT_EQ(r.m_Winner, 0);
        const SettlementListHeader& h = kept.Get<SettlementListHeader>("settlement list: header");
        EXPECT_EQ(h.m_TableId, 3);
        EXPECT_EQ(h.m_CallerValue, 42);
    }
    {
        const TileStatusRecord& s = kept.Get<TileStatusRecord>("end: status");
        EXPECT_EQ(s.m_CurrentChair, 3);
        EXPECT_EQ(s.m_BankerStreak, 1);
        EXPECT_EQ(s.m_State, 0);
        EXPECT_EQ(s.m_ActiveChair, -1);
        const TileSnapshotRecord& e = kept.Get<TileSnapshotRecord>("end: snapshot for chair 0");
        EXPECT_EQ(e.m_Cards.m_Table.m_BoutNumber, 2);
        EXPECT_EQ(e.m_Cards.m_Table.m_LastResultFlags, 0);
        EXPECT_TRUE(Sorted(e.m_Cards.m_ChairCards[0], kChairListSlots).empty());
    }
    // Read from the live players, not the records, to show that the settlement was really booked:
    // 1000 + 476, 1000 - 480, and 100 - 30 points.
    EXPECT_EQ(t.GetPlayer(3)->m_Silver, 1476);
    EXPECT_EQ(t.GetPlayer(0)->m_Silver, 520);
    EXPECT_EQ(t.GetPlayer(0)->m_Score, 70);
}

}  // namespace
