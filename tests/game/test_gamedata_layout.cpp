// The data store's layout against what the server's rules fill: a dealt table's records copied as
// the client copies them land on the fields the client reads.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "game/gamedata_layout.h"
#include "game/gamewire_layout.h"
#include "rules/bigcardrules.h"

namespace {
int32_t WordAt(const void* base, int32_t offset)
{
    int32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(base) + offset, 4);
    return v;
}
}  // namespace

TEST(GameDataLayout, TheRulesRecordsLandWhereTheClientReads)
{
    CBigCardRules rules;
    for (int32_t c = 0; c < 4; ++c) {
        rules.InsertUser(std::make_unique<TableUser>(100 + c));
        rules.SeatPlayer(c, 100 + c);
    }
    TableStartParams p;
    p.m_PlayerGamesLimit = p.m_TableGamesLimit = 10;
    p.m_MaxScore = 1000;
    int32_t chair = 0;
    ASSERT_EQ(rules.StartGame(&chair, p), kStartOk);
    const int32_t banker = rules.GetCurrentChair();

    // The round-start record of the banker, copied into a store as the client copies it.
    GameDataBlocks store;
    std::memset(&store, 0, sizeof store);
    RoundStartRecord deal;
    ASSERT_EQ(rules.FillPlayerRecord(&deal, sizeof deal, banker, 0), 1);
    for (const RoundStartCopy& c : kRoundStartCopies)
        std::memcpy(reinterpret_cast<uint8_t*>(&store.m_Start) + c.to, reinterpret_cast<uint8_t*>(&deal) + c.from,
                    static_cast<size_t>(c.size));
    EXPECT_EQ(WordAt(&store, 44), banker) << "banker chair";
    EXPECT_EQ(WordAt(&store, 32), 1) << "round number";
    EXPECT_EQ(WordAt(&store, 56) & kGameFlagRunning, kGameFlagRunning);
    EXPECT_EQ(WordAt(&store, 72), 25) << "seconds per decision";
    EXPECT_EQ(WordAt(&store, 160), 2) << "record mark";
    EXPECT_EQ(WordAt(&store, 1356 + 4 * banker), 15);
    int32_t held = 0;
    for (int32_t k = 0; k < 32; ++k) held += WordAt(&store, 1372 + 4 * k) >= 0;
    EXPECT_EQ(held, 15);
    EXPECT_EQ(WordAt(&store, 1500), rules.GetCardIdAt(56));

    // The whole start block and a settlement as the state reply carries them.
    ASSERT_EQ(rules.FillStartRecord(&store.m_Start, sizeof store.m_Start, banker, 0), 1);
    EXPECT_EQ(WordAt(&store, 1304), -1) << "no card in play";
    std::vector<uint8_t> record(static_cast<size_t>(rules.GetTableRecordSize()));
    ASSERT_EQ(record.size(), sizeof store.m_State + sizeof store.m_Players);
    rules.SetDrawEnd();
    rules.SettleGame(reinterpret_cast<TableResultRecord*>(record.data()), 0, 0, 0, nullptr);
    std::memcpy(&store.m_State, record.data(), record.size());
    EXPECT_EQ(WordAt(&store, 1628 + 0) & kGameEndDrawn, kGameEndDrawn);
    EXPECT_EQ(WordAt(&store, 1628 + 724), 4);
    EXPECT_EQ(WordAt(&store, 3380 + 384 * 2), 2) << "the third player record is chair 2's";
    const char* names = reinterpret_cast<const char*>(&store) + 1628 + 1360;
    EXPECT_EQ(std::string(names).substr(0, 4), std::string("顺胡"));
}
