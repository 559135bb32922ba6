// The scripted game: records composed at the shared layouts' offsets, checks of the client's
// requests, the script's reading errors, and the player's order of steps, held replies and kept
// words.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/gamedata_layout.h"
#include "game/gamewire_layout.h"
#include "testbed/gamescript/gamescript.h"

namespace {

int32_t Word(const std::vector<uint8_t>& b, size_t at)
{
    int32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

ScriptRecord Compose(const std::string& kind, const std::vector<std::string>& fields)
{
    ScriptRecord r;
    std::string error;
    EXPECT_TRUE(ComposeScriptRecord(kind, fields, &r, &error)) << error;
    return r;
}

TEST(ScriptRecords, NotificationsSitAtTheSharedOffsets)
{
    ScriptRecord d =
        Compose("deal", {"banker=2", "hand=1,2,3", "counts=14,14,15,14", "dealcard=7", "natural=0,0,0x8000,0"});
    EXPECT_EQ(d.code, kGameNoteRoundStart);
    ASSERT_EQ(d.bytes.size(), sizeof(RoundStartRecord));
    RoundStartRecord r;
    std::memcpy(&r, d.bytes.data(), sizeof r);
    EXPECT_EQ(r.m_Status.m_Tile.m_CurrentChair, 2);
    EXPECT_EQ(r.m_Hand[2], 3);
    EXPECT_EQ(r.m_Hand[3], -1);  // the rest of the hand is empty
    EXPECT_EQ(r.m_HandCounts[2], 15);
    EXPECT_EQ(r.m_DealCard, 7);
    EXPECT_EQ(r.m_NaturalHu[2], 0x8000);
    EXPECT_EQ(r.m_LeaveFree, 1);

    ScriptRecord t = Compose("turnup", {"chair=1", "card=33", "options=0,0,0x5,0"});
    EXPECT_EQ(t.code, kGameNoteCardTurnedUp);
    EXPECT_EQ(Word(t.bytes, 4), 33);
    EXPECT_EQ(Word(t.bytes, 12 + 8), 5);
    EXPECT_EQ(Word(t.bytes, 28), -1);  // joins nothing
    EXPECT_EQ(Word(t.bytes, 40), -1);

    ScriptRecord p = Compose("peng", {"chair=2", "card=13", "own=3,23", "payer=3"});
    EXPECT_EQ(p.bytes.size(), static_cast<size_t>(kPengRequestBytes));
    EXPECT_EQ(Word(p.bytes, 12), 2);
    EXPECT_EQ(Word(p.bytes, 24), 3);
    EXPECT_EQ(Word(p.bytes, 28), 23);
    EXPECT_EQ(Word(p.bytes, 52), 3);

    ScriptRecord e = Compose("end", {"endmode=0x100000", "won=0,0,1,0", "winner=2", "loser=1", "hand.3=5,6",
                                     "playermeld.2.1=2,14", "playerpatterns.2=0,9"});
    ASSERT_EQ(e.bytes.size(), sizeof(BigCardTableRecord));
    BigCardTableRecord end;
    std::memcpy(&end, e.bytes.data(), sizeof end);
    EXPECT_EQ(end.m_State.m_Settlement.m_Cards.m_Table.m_EndMode, 0x100000);
    EXPECT_EQ(end.m_State.m_Settlement.m_Won[2], 1);
    EXPECT_EQ(end.m_State.m_Settlement.m_FirstWinner, 2);
    EXPECT_EQ(end.m_State.m_Settlement.m_PlayerRecordCount, 4);
    EXPECT_EQ(end.m_State.m_Hands[3][1], 6);
    EXPECT_EQ(end.m_State.m_Hands[3][2], -1);
    EXPECT_EQ(end.m_Players[2].m_Groups[1].m_Kind, 2);
    EXPECT_EQ(end.m_Players[2].m_Groups[1].m_Members[0], 14);
    EXPECT_EQ(end.m_Players[2].m_Scores[1], 9);
    EXPECT_EQ(end.m_Players[3].m_Chair, 3);
}

TEST(ScriptRecords, SignalsCarryTheirDataAndLength)
{
    ScriptRecord s = Compose("signal", {"sub=19840339", "data=2,-1*64"});
    EXPECT_EQ(s.code, kGameNoteSignal);
    ASSERT_EQ(s.bytes.size(), static_cast<size_t>(kSignalHeaderBytes + 65 * 4 + 2));
    EXPECT_EQ(Word(s.bytes, 12), -1);  // the server's own
    EXPECT_EQ(Word(s.bytes, 24), 19840339);
    EXPECT_EQ(s.bytes[36] | s.bytes[37] << 8, 65 * 4);
    EXPECT_EQ(Word(s.bytes, 38), 2);
    EXPECT_EQ(Word(s.bytes, 38 + 64 * 4), -1);
    // A length word that lies, for the hostile cases.
    ScriptRecord lie = Compose("signal", {"sub=19840340", "data=1", "length=400"});
    EXPECT_EQ(lie.bytes.size(), static_cast<size_t>(kSignalHeaderBytes + 4 + 2));
    EXPECT_EQ(lie.bytes[36] | lie.bytes[37] << 8, 400);
}

TEST(ScriptRecords, StoreAndRawRecords)
{
    std::vector<uint8_t> store;
    std::string error;
    ASSERT_TRUE(ComposeScriptStore({"flags=0x2101", "meld.1.0=4,14,24,-1,1,16,3", "inplaychair=1", "inplaycard=5",
                                    "state.restcount=9", "ranking=1"},
                                   &store, &error) == false);
    EXPECT_NE(error.find("ranking"), std::string::npos);
    ASSERT_TRUE(ComposeScriptStore({"flags=0x2101", "meld.1.0=4,14,24,-1,1,16,3", "inplaychair=1", "inplaycard=5",
                                    "state.restcount=9", "hand=1,2"},
                                   &store, &error))
        << error;
    ASSERT_EQ(store.size(), sizeof(GameDataBlocks));
    GameDataBlocks b;
    std::memcpy(&b, store.data(), sizeof b);
    EXPECT_EQ(b.m_Start.m_Status.m_Tile.m_State, 0x2101);
    EXPECT_EQ(b.m_Start.m_MeldBlock.m_Melds[1][0].m_Type, 16);
    EXPECT_EQ(b.m_Start.m_MeldBlock.m_Melds[1][0].m_Cards[3], -1);
    EXPECT_EQ(b.m_Start.m_MeldBlock.m_Melds[1][1].m_Cards[0], -1);
    EXPECT_EQ(b.m_Start.m_MeldBlock.m_InPlayCard, 5);
    EXPECT_EQ(b.m_Start.m_Hand[1], 2);
    EXPECT_EQ(b.m_Start.m_Hand[2], -1);
    EXPECT_EQ(b.m_State.m_RestCount, 9);

    ScriptRecord raw = Compose("raw", {"code=211000", "bytes=12", "@4=7", "@8=\"ab\""});
    EXPECT_EQ(raw.code, 211000);
    ASSERT_EQ(raw.bytes.size(), 12u);
    EXPECT_EQ(Word(raw.bytes, 4), 7);
    EXPECT_EQ(raw.bytes[8], 'a');
    ScriptRecord cut = Compose("discard", {"chair=9", "bytes=20"});
    EXPECT_EQ(cut.bytes.size(), 20u);
    EXPECT_EQ(Word(cut.bytes, 4), 9);
}

TEST(ScriptRecords, BadAssignmentsAreRefused)
{
    ScriptRecord r;
    std::string error;
    const std::vector<std::vector<std::string>> bad = {{"nosuch=1"}, {"chair=x"}, {"options=1,2,3,4,5"},
                                                       {"chair"},    {"@9999=1"}, {"card=\"text\""}};
    for (const auto& fields : bad) EXPECT_FALSE(ComposeScriptRecord("discard", fields, &r, &error)) << fields[0];
    EXPECT_FALSE(ComposeScriptRecord("end", {"hand.4=1"}, &r, &error));  // chairs 0-3
    EXPECT_FALSE(ComposeScriptRecord("nosuch", {}, &r, &error));
    EXPECT_FALSE(ComposeScriptRecord("raw", {"bytes=4"}, &r, &error));  // raw needs its code
}

TEST(ScriptRecords, RequestChecks)
{
    // A discard of card 13 by user 1001 at chair 2.
    std::vector<uint8_t> d(108, 0);
    auto put = [&d](size_t at, int32_t v) { std::memcpy(d.data() + at, &v, 4); };
    put(0, 1001);
    put(12, 2);
    put(80, 1);
    put(100, 1);
    put(104, 13);
    std::memcpy(d.data() + 32, "abc", 3);
    std::string why;
    EXPECT_TRUE(MatchScriptRequest(
        kGameReqDiscard, d.data(), 108,
        {"user=1001", "chair=2", "card=13", "count=1", "own=1", "machine=\"abc\"", "bytes=108"}, &why))
        << why;
    EXPECT_FALSE(MatchScriptRequest(kGameReqDiscard, d.data(), 108, {"card=14"}, &why));
    EXPECT_NE(why.find("card is 13, not 14"), std::string::npos) << why;
    // A discard of no card (104 bytes): a wild word matches, a card beyond the request does not.
    EXPECT_TRUE(MatchScriptRequest(kGameReqDiscard, d.data(), 104, {"card=*", "count=1"}, &why)) << why;
    EXPECT_FALSE(MatchScriptRequest(kGameReqDiscard, d.data(), 104, {"card=13"}, &why));
    EXPECT_NE(why.find("beyond"), std::string::npos) << why;
    int32_t card = 0;
    EXPECT_TRUE(ReadScriptRequestField(kGameReqDiscard, d.data(), 108, "card", &card));
    EXPECT_EQ(card, 13);
    EXPECT_FALSE(ReadScriptRequestField(kGameReqDiscard, d.data(), 104, "card", &card));
    std::string error;
    EXPECT_FALSE(CheckScriptRequestFields(kGameReqDiscard, {"natural=1"}, &error));
    EXPECT_TRUE(CheckScriptRequestFields(kGameReqHu, {"natural=0x8000", "from=2"}, &error)) << error;
}

struct FakePort : ScriptPort {
    struct Sent {
        int32_t code;
        std::vector<uint8_t> bytes;
    };
    std::vector<Sent> notes;
    std::vector<std::pair<int32_t, int32_t>> replies;  // sequence, result
    std::vector<size_t> replyBytes;
    std::vector<std::string> log;
    void Notify(int32_t code, const uint8_t* data, int32_t length) override
    {
        notes.push_back({code, std::vector<uint8_t>(data, data + length)});
    }
    void Reply(int32_t sequence, int32_t result, const uint8_t*, int32_t length) override
    {
        replies.push_back({sequence, result});
        replyBytes.push_back(static_cast<size_t>(length));
    }
    void Log(const std::string& line) override { log.push_back(line); }
    bool Logged(const std::string& text) const
    {
        for (const std::string& l : log)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

std::vector<uint8_t> DiscardOf(int32_t card)
{
    std::vector<uint8_t> d(108, 0);
    int32_t chair = 2, one = 1;
    std::memcpy(d.data() + 12, &chair, 4);
    std::memcpy(d.data() + 100, &one, 4);
    std::memcpy(d.data() + 104, &card, 4);
    return d;
}

const char kScript[] = R"(# a discard that the notice repeats
store table
  banker=2 current=2 \
    flags=0x2101
  hand=1,2,3
end
notify deal banker=2 hand=1,2,3   # the deal
wait 100
mark dealt
expect 221080 chair=2 keep=played:card
notify discard chair=2 card=$played options=0,0,0,0
expect 201140 store=table
)";

TEST(GameScriptPlayer, StepsInOrderWithHeldRepliesAndKeptWords)
{
    GameScript script;
    std::string error;
    ASSERT_TRUE(script.Parse(kScript, &error)) << error;
    ASSERT_EQ(script.Steps().size(), 6u);
    FakePort port;
    GameScriptPlayer player(script, port, GameScriptPlayer::Options());
    player.Start(1000);
    ASSERT_EQ(port.notes.size(), 1u);  // the deal; then the wait
    EXPECT_EQ(port.notes[0].code, kGameNoteRoundStart);
    // The discard comes during the wait: it is held, not answered by default.
    const std::vector<uint8_t> d = DiscardOf(27);
    player.OnRequest(kGameReqDiscard, 5, true, d.data(), 108, 1050);
    EXPECT_TRUE(port.replies.empty());
    player.Run(1100);
    EXPECT_TRUE(port.Logged("mark dealt"));
    ASSERT_EQ(port.replies.size(), 1u);
    EXPECT_EQ(port.replies[0], std::make_pair(5, 10));
    ASSERT_EQ(port.notes.size(), 2u);
    EXPECT_EQ(Word(port.notes[1].bytes, 84), 27);  // the card the client played
    EXPECT_EQ(player.AwaitedCode(), 201140);
    // A request nobody expects that wants a reply is answered 10 after the hold.
    player.OnRequest(kGameReqHu, 6, true, d.data(), 48, 1200);
    player.Run(1200 + 2999);
    EXPECT_EQ(port.replies.size(), 1u);
    player.Run(1200 + 3000);
    ASSERT_EQ(port.replies.size(), 2u);
    EXPECT_EQ(port.replies[1], std::make_pair(6, 10));
    // The state request gets the store.
    player.OnRequest(201140, 7, true, nullptr, 16, 5000);
    ASSERT_EQ(port.replies.size(), 3u);
    EXPECT_EQ(port.replyBytes[2], sizeof(GameDataBlocks));
    EXPECT_TRUE(player.IsDone());
    EXPECT_EQ(player.Failures(), 0);
    EXPECT_TRUE(port.Logged("done, 0 failed"));
}

TEST(GameScriptPlayer, FailuresAreLoggedAndTheScriptGoesOn)
{
    GameScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("expect 221080 card=5 within=1000\nexpect 229080 within=1000\nmark end\n", &error));
    FakePort port;
    GameScriptPlayer::Options o;
    o.holdMs = 0;  // the replay: every reply at once
    GameScriptPlayer player(script, port, o);
    player.Start(0);
    const std::vector<uint8_t> d = DiscardOf(6);
    player.OnRequest(kGameReqDiscard, 1, true, d.data(), 108, 10);
    EXPECT_TRUE(port.Logged("FAILED line 1: request 221080: card is 6, not 5"));
    ASSERT_EQ(port.replies.size(), 1u);
    // A request the script does not await now is answered at once in the replay.
    player.OnRequest(kGameReqPass, 2, true, d.data(), 40, 20);
    EXPECT_EQ(port.replies.size(), 2u);
    player.Run(1010);
    EXPECT_TRUE(port.Logged("FAILED line 2: request 229080 did not come within 1000 ms"));
    EXPECT_TRUE(port.Logged("mark end"));
    EXPECT_EQ(player.Failures(), 2);
}

TEST(GameScript, ReadingErrorsNameTheLine)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"wait\n", "line 1"},
        {"\n\nnotify nosuch\n", "line 3"},
        {"expect x\n", "expect needs a request code"},
        {"expect 221080 store=none\n", "no store named none"},
        {"store a\nflags=1\n", "has no end"},
        {"notify discard card=$x\n", "$x is kept by no expect"},
        {"expect 221080 keep=x:natural\n", "no field natural"},
        {"notify ranking text=\"open\n", "unterminated quote"},
        {"frobnicate\n", "unknown step"},
    };
    for (const auto& c : cases) {
        GameScript script;
        std::string error;
        EXPECT_FALSE(script.Parse(c.first, &error)) << c.first;
        EXPECT_NE(error.find(c.second), std::string::npos) << c.first << " -> " << error;
    }
}

TEST(GameScript, TheCodesItExpectsAreKnown)
{
    GameScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("wait 10\nexpect 201130 reply=210030\nnotify deal banker=1\n", &error)) << error;
    EXPECT_TRUE(script.Expects(201130));
    EXPECT_FALSE(script.Expects(201120));
    EXPECT_FALSE(script.Expects(211040));  // sent, not expected
}

}  // namespace

#ifdef DOVI_GAME_CASES
#include <dirent.h>

// Every case the end-to-end tests and the replay play reads without error.
TEST(GameScript, EveryCaseReads)
{
    DIR* dir = opendir(DOVI_GAME_CASES);
    ASSERT_NE(dir, nullptr);
    int cases = 0;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() < 7 || name.compare(name.size() - 6, 6, ".round") != 0) continue;
        GameScript script;
        std::string error;
        EXPECT_TRUE(script.LoadFile(std::string(DOVI_GAME_CASES) + "/" + name, &error)) << name << ": " << error;
        EXPECT_FALSE(script.Steps().empty()) << name;
        ++cases;
    }
    closedir(dir);
    EXPECT_GT(cases, 0);
}
#endif
