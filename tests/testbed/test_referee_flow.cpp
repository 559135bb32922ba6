// The referee's table driven request by request: the opening's choices, the store a client that
// enters gets, plays out of turn, and a player who leaves.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/fwrequests.h"
#include "game/gamedata_layout.h"
#include "game/gamewire_layout.h"
#include "testbed/server/referee/clientview.h"
#include "testbed/server/referee/localtable.h"
#include "testbed/server/referee/robot.h"

namespace {

uint32_t g_Tick = 5000;
uint32_t Tick()
{
    return g_Tick;
}

struct Message {
    int32_t code, result;
    std::vector<uint8_t> bytes;
    int32_t Word(int32_t offset) const
    {
        int32_t v = 0;
        if (offset >= 0 && offset + 4 <= static_cast<int32_t>(bytes.size())) std::memcpy(&v, bytes.data() + offset, 4);
        return v;
    }
};

// Four chairs whose every message is kept, and requests built as the client builds them.
class Seats : public RefereeOutput {
public:
    explicit Seats(uint32_t seed)
    {
        SetRefereeTickSource(Tick);
        RefereeOptions o;
        o.seed = seed;
        o.check = true;
        table.reset(new RefereeTable(*this, o));
        for (int32_t c = 0; c < 4; ++c) table->Seat(c, 100 + c, "p" + std::to_string(c), false);
    }
    ~Seats() override { SetRefereeTickSource(nullptr); }
    void Reply(int32_t chair, int32_t, int32_t result, const void* data, int32_t length) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        seen[chair].push_back({0, result, p ? std::vector<uint8_t>(p, p + length) : std::vector<uint8_t>()});
    }
    void Notify(int32_t chair, int32_t code, const void* data, int32_t length) override
    {
        EXPECT_EQ(ClientRefuses(code, data, length), "") << "to chair " << chair;
        const uint8_t* p = static_cast<const uint8_t*>(data);
        seen[chair].push_back({code, 0, p ? std::vector<uint8_t>(p, p + length) : std::vector<uint8_t>()});
    }
    std::vector<uint8_t> Header(int32_t chair, size_t size) const
    {
        std::vector<uint8_t> r(size, 0);
        const int32_t h[4] = {100 + chair, 5, 3, chair};
        std::memcpy(r.data(), h, sizeof h);
        return r;
    }
    void Send(int32_t chair, int32_t code, const std::vector<uint8_t>& r, int32_t wantReply = 1)
    {
        table->OnRequest(chair, code, 1, wantReply, r.data(), static_cast<int32_t>(r.size()));
    }
    void Signal(int32_t chair, int32_t sub, int32_t word, bool hasWord, int32_t wantReply)
    {
        std::vector<uint8_t> r = Header(chair, kSignalHeaderBytes + (hasWord ? 4 : 0) + 2);
        const int32_t target = -1;
        std::memcpy(r.data() + 16, &target, 4);
        std::memcpy(r.data() + 24, &sub, 4);
        r[36] = hasWord ? 4 : 0;
        if (hasWord) std::memcpy(r.data() + kSignalHeaderBytes, &word, 4);
        Send(chair, kGameReqSignalTable, r, wantReply);
    }
    void Discard(int32_t chair, CardId card)
    {
        std::vector<uint8_t> r = Header(chair, kDiscardRequestBytes + 4);
        const int32_t one = 1;
        std::memcpy(r.data() + 100, &one, 4);
        std::memcpy(r.data() + 104, &card, 4);
        Send(chair, kGameReqDiscard, r);
    }
    void StartAll()
    {
        for (int32_t c = 0; c < 4; ++c) Send(c, kReqStartGame, Header(c, kHeaderRecordSize), 0);
    }
    const Message* Last(int32_t chair, int32_t code) const
    {
        for (auto it = seen[chair].rbegin(); it != seen[chair].rend(); ++it)
            if (it->code == code) return &*it;
        return nullptr;
    }
    // A claim of the chair on the card in play, built as the client builds it (the 吃 lays out
    // every held copy as the robots choose it); false when the chair holds no such claim.
    bool SendClaim(int32_t chair, int32_t option)
    {
        CBigCardRules& r = table->Rules();
        BigCardRequest q;
        std::memset(&q, 0, sizeof q);
        const std::vector<uint8_t> h = Header(chair, kHeaderRecordSize);
        std::memcpy(&q, h.data(), h.size());
        q.m_FromChair = r.GetShownBy();
        q.m_Card = r.GetShownCard();
        FillMinusOne(q.m_Own, 3);
        FillMinusOne(q.m_Words36, 3);
        FillMinusOne(q.m_Words48, 3);
        CardId held[32];
        const int32_t n = r.ListChairCards(chair, held, 32);
        int32_t code = kGameReqHu, length = static_cast<int32_t>(sizeof(HuRequest));
        if (option == kBigOptPeng) {
            code = kGameReqPeng;
            length = kPengRequestBytes;
            for (int32_t k = 0, own = 0; k < n && own < 2; ++k)
                if (r.GetIndexOf(held[k]) == r.GetIndexOf(q.m_Card)) q.m_Own[own++] = held[k];
        } else if (option == kBigOptChi) {
            code = kGameReqChi;
            length = kChiRequestBytes;
            const std::vector<CardId> chi = RobotPlayer::ChooseChi(q.m_Card, std::vector<CardId>(held, held + n));
            if (chi.size() < 2) return false;
            q.m_Own[0] = chi[0];
            q.m_Own[1] = chi[1];
            q.m_Own[2] = q.m_Card;
            for (size_t k = 2; k < chi.size() && k < 8; ++k) ((k - 2) / 3 ? q.m_Words48 : q.m_Words36)[(k - 2) % 3] = chi[k];
            q.m_Combinations = static_cast<int32_t>((chi.size() - 2) / 3);
        }
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&q);
        Send(chair, code, std::vector<uint8_t>(p, p + length));
        return true;
    }
    CardId APlayableCard(int32_t chair)
    {
        CardId held[32];
        const int32_t n = table->Rules().ListChairCards(chair, held, 32);
        for (int32_t k = 0; k < n; ++k)
            if (table->Rules().GetChairCounts(chair)[table->Rules().GetIndexOf(held[k])] < 3) return held[k];
        return -1;
    }

    std::unique_ptr<RefereeTable> table;
    std::vector<Message> seen[4];
};

// A seed whose first deal has no natural hand.
std::unique_ptr<Seats> Dealt(uint32_t seed = 1)
{
    for (;; ++seed) {
        auto s = std::make_unique<Seats>(seed);
        s->StartAll();
        if (s->table->GetPhase() == RefereeTable::Phase::Opening) return s;
    }
}

}  // namespace

TEST(RefereeFlow, TheDealGoesToEveryChairAndTheBankerIsAsked)
{
    auto s = Dealt();
    const int32_t banker = s->table->Rules().GetCurrentChair();
    for (int32_t c = 0; c < 4; ++c) {
        const Message* deal = s->Last(c, kGameNoteRoundStart);
        ASSERT_NE(deal, nullptr);
        EXPECT_EQ(deal->bytes.size(), sizeof(RoundStartRecord));
        EXPECT_EQ(deal->Word(44), banker);
        int32_t held = 0;
        for (int32_t k = 0; k < 32; ++k) held += deal->Word(212 + 4 * k) >= 0;
        EXPECT_EQ(held, c == banker ? 15 : 14);
        EXPECT_NE(s->Last(c, kReqStartGame), nullptr) << "the ready marks were passed on";
    }
    // A chair that is not asked cannot open the table.
    s->Signal((banker + 1) % 4, kSignalPlay, 0, false, 1);
    EXPECT_EQ(s->table->GetPhase(), RefereeTable::Phase::Opening);
    s->Signal(banker, kSignalPlay, 0, false, 1);
    EXPECT_EQ(s->table->GetPhase(), RefereeTable::Phase::Play);
    const Message* opened = s->Last(0, kGameNoteSignal);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->Word(24), kSignalPlay);
    EXPECT_EQ(opened->Word(12), banker) << "relayed with the sending chair";
    EXPECT_EQ(opened->Word(0), 100 + banker) << "and its user";
    EXPECT_EQ(opened->Word(kSignalHeaderBytes), banker);
    EXPECT_EQ(opened->bytes.size(), static_cast<size_t>(kSignalHeaderBytes + 65 * 4 + 2));
    EXPECT_TRUE(s->table->Rules().GetState() & kGameFlagOpened);
    EXPECT_EQ(s->table->CheckTable(), "");
}

TEST(RefereeFlow, TheBankerCoversACardAndTheNextChairPlays)
{
    auto s = Dealt();
    CBigCardRules& r = s->table->Rules();
    const int32_t banker = r.GetCurrentChair(), next = r.PrevChairIndex(banker), third = r.PrevChairIndex(next);
    s->Signal(banker, kSignalNoPlay, -1, true, 0);
    EXPECT_EQ(s->table->GetPhase(), RefereeTable::Phase::Cover);
    const CardId covered = s->APlayableCard(banker);
    s->Signal(banker, kSignalNoPlay, covered, true, 1);
    ASSERT_NE(s->Last(banker, 0), nullptr);
    EXPECT_EQ(s->Last(banker, 0)->result, kResultOk);
    const Message* told = s->Last(next, kGameNoteSignal);
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->Word(24), kSignalNoPlay);
    EXPECT_EQ(told->Word(12), banker) << "relayed with the sending chair";
    EXPECT_EQ(told->Word(kSignalHeaderBytes), next);
    EXPECT_EQ(told->Word(kSignalHeaderBytes + 4), covered);
    EXPECT_EQ(r.GetCardState(covered), kCardHeld) << "the covered card is played once a chair plays";
    s->Signal(next, kSignalNoPlay, -1, true, 0);
    EXPECT_EQ(s->Last(third, kGameNoteSignal)->Word(kSignalHeaderBytes), third);
    EXPECT_EQ(s->Last(third, kGameNoteSignal)->Word(12), next);
    s->Signal(third, kSignalPlay, 0, false, 0);
    const Message* discard = s->Last(0, kGameNoteDiscard);
    ASSERT_NE(discard, nullptr);
    EXPECT_EQ(discard->Word(4), banker);
    EXPECT_EQ(discard->Word(84), covered);
    EXPECT_EQ(s->table->GetPhase() == RefereeTable::Phase::Claims ||
                  s->table->GetPhase() == RefereeTable::Phase::Advance,
              true);
    EXPECT_EQ(s->table->CheckTable(), "");
}

TEST(RefereeFlow, ABankerThatCoversNoCardInTimePlaysAfterAll)
{
    auto s = Dealt();
    const int32_t banker = s->table->Rules().GetCurrentChair();
    s->Signal(banker, kSignalNoPlay, -1, true, 0);
    ASSERT_EQ(s->table->GetPhase(), RefereeTable::Phase::Cover);
    s->Signal((banker + 1) % 4, kSignalPlay, 0, false, 0);
    EXPECT_EQ(s->table->GetPhase(), RefereeTable::Phase::Cover) << "only the banker";
    s->Signal(banker, kSignalPlay, 0, false, 0);
    EXPECT_EQ(s->table->GetPhase(), RefereeTable::Phase::Play);
    EXPECT_EQ(s->table->Rules().GetActiveChair(), banker);
    EXPECT_EQ(s->Last(0, kGameNoteSignal)->Word(24), kSignalPlay);
}

TEST(RefereeFlow, NobodyPlaysAndTheGameIsDrawn)
{
    auto s = Dealt();
    const int32_t banker = s->table->Rules().GetCurrentChair();
    s->Signal(banker, kSignalNoPlay, -1, true, 0);
    s->Signal(banker, kSignalNoPlay, s->APlayableCard(banker), true, 1);
    for (int32_t k = 1, c = (banker + 3) % 4; k < 4; ++k, c = (c + 3) % 4) s->Signal(c, kSignalNoPlay, -1, true, 0);
    // The last no is not asked round to the banker again: the round is over.
    EXPECT_NE(s->Last(banker, kGameNoteSignal)->Word(kSignalHeaderBytes), banker);
    const Message* end = s->Last(0, kGameNoteRoundEnd);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->bytes.size(), 3288u);
    EXPECT_EQ(end->Word(0) & kGameEndDrawn, kGameEndDrawn);
    EXPECT_EQ(s->table->GetPhase(), RefereeTable::Phase::Idle);
    EXPECT_EQ(s->table->GetStats().draws, 1);
}

TEST(RefereeFlow, PlaysOutOfTurnAreRefusedAndChangeNothing)
{
    auto s = Dealt();
    CBigCardRules& r = s->table->Rules();
    const int32_t banker = r.GetCurrentChair(), other = (banker + 1) % 4;
    s->Signal(banker, kSignalPlay, 0, false, 0);
    s->Discard(other, s->APlayableCard(other));
    EXPECT_EQ(s->seen[other].back().result, 10000);
    CardId notHeld = -1;
    for (CardId id = 0; id < 80 && notHeld < 0; ++id)
        if (r.GetCardOwner(id) == other) notHeld = id;
    s->Discard(banker, notHeld);
    EXPECT_EQ(s->seen[banker].back().result, 10000) << "a card the banker does not hold";
    EXPECT_EQ(s->table->GetPhase(), RefereeTable::Phase::Play);
    const CardId card = s->APlayableCard(banker);
    const size_t before = s->seen[banker].size();
    s->Discard(banker, card);
    ASSERT_GE(s->seen[banker].size(), before + 2);
    EXPECT_EQ(s->seen[banker][before].code, 0) << "the reply comes before what the discard caused";
    EXPECT_EQ(s->seen[banker][before].result, kResultOk);
    EXPECT_EQ(s->seen[banker][before + 1].code, kGameNoteDiscard);
    EXPECT_EQ(r.GetCardState(card), kCardPlayed);
    EXPECT_EQ(s->Last(other, kGameNoteDiscard)->Word(84), card);
}

TEST(RefereeFlow, AClientThatEntersMidGameGetsTheWholeStore)
{
    auto s = Dealt();
    const int32_t banker = s->table->Rules().GetCurrentChair();
    s->Signal(banker, kSignalPlay, 0, false, 0);
    const int32_t c = (banker + 2) % 4;
    s->Send(c, kReqEnterGame, std::vector<uint8_t>(kEnterHeaderSize, 0));
    const Message& reply = *s->Last(c, 0);
    EXPECT_EQ(s->Last(c, 211011)->bytes.size(), static_cast<size_t>(kUserWireSize)) << "who sits at the table";
    EXPECT_EQ(reply.result, kResultEntered);
    ASSERT_EQ(reply.bytes.size(), sizeof(GameDataBlocks));
    EXPECT_EQ(reply.Word(44), banker);
    EXPECT_EQ(reply.Word(56) & kGameFlagOpened, kGameFlagOpened);
    int32_t held = 0;
    for (int32_t k = 0; k < 32; ++k) held += reply.Word(1372 + 4 * k) >= 0;
    EXPECT_EQ(held, s->table->Rules().CountChairCards(c));
    s->Send(c, kReqFetchGameData, s->Header(c, kHeaderRecordSize));
    EXPECT_EQ(s->seen[c].back().result, kResultOk);
    EXPECT_EQ(s->seen[c].back().bytes, reply.bytes);
    s->Send(c, kReqIsGameRunning, s->Header(c, kHeaderRecordSize));
    EXPECT_EQ(s->seen[c].back().result, kResultGameRunning);
}

TEST(RefereeFlow, APlayerWhoLeavesIsPlayedByTheReferee)
{
    RefereeOptions o;
    o.seed = 9;
    o.games = 3;
    o.check = true;
    LocalTable t(o);
    ASSERT_FALSE(t.Run(60, false)) << "the first game is under way";
    t.Leave(2);
    ASSERT_TRUE(t.Run(2000000, true)) << t.GetFault();
    EXPECT_EQ(t.GetStats().games, 3);
}

TEST(RefereeFlow, SignalsArePassedOnWithWhatTheServerFillsIn)
{
    auto s = Dealt();
    s->Signal(1, kSignalReport, 0, false, 1);
    const Message* report = s->Last(3, kGameNoteSignal);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->Word(24), kSignalReport);
    EXPECT_EQ(report->Word(kSignalHeaderBytes), 1) << "the server names the chair that reported";
    EXPECT_EQ(report->Word(12), 1) << "relayed with the sending chair";
    EXPECT_EQ(report->Word(0), 101) << "and its user";
    s->Signal(2, kSignalPingList, 0, false, 0);
    const Message* list = s->Last(2, kGameNoteSignal);
    EXPECT_EQ(list->Word(24), kSignalPingList);
    EXPECT_EQ(list->Word(12), 2) << "the asking chair's signal, answered";
    for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(list->Word(kSignalHeaderBytes + 4 * c), 1);
    EXPECT_NE(s->Last(0, kGameNoteSignal)->Word(24), kSignalPingList) << "only the chair that asked";
    s->Signal(0, kSignalPing, 0, false, 0);
    EXPECT_EQ(s->Last(1, kGameNoteSignal)->Word(24), kSignalPing);
    EXPECT_EQ(s->Last(1, kGameNoteSignal)->Word(12), 0) << "a relayed signal names its sender";
    // A signal no player sends is not passed on: the clients could not tell it from the server's.
    const size_t before = s->seen[1].size();
    for (int32_t sub : {kSignalBroken, kSignalMeldCard, kSignalOffline, kSignalBack}) {
        s->Signal(0, sub, 1, true, 1);
        EXPECT_EQ(s->seen[0].back().result, 10000);
    }
    EXPECT_EQ(s->seen[1].size(), before);
}

TEST(RefereeFlow, TheClientsReadersJudgeWhatTheTablesHear)
{
    // The check every notification of these tests and the soak passes through.
    DiscardNotice d;
    std::memset(&d, 0, sizeof d);
    d.m_Chair = 1;
    d.m_Card = 12;
    EXPECT_EQ(ClientRefuses(kGameNoteDiscard, &d, sizeof d), "");
    EXPECT_NE(ClientRefuses(kGameNoteDiscard, &d, 40), "") << "shorter than the client reads";
    d.m_Chair = 4;
    EXPECT_NE(ClientRefuses(kGameNoteDiscard, &d, sizeof d), "") << "no such chair";
}

TEST(RefereeFlow, ARobotTakesItsThinkTimeAndLetsTheDealBeShown)
{
    struct Sent : RobotOutput {
        std::vector<int32_t> codes;
        void Request(int32_t code, const void*, int32_t, bool) override { codes.push_back(code); }
    } sent;
    g_Tick = 0xFFFFFF00u;  // across the tick's wrap
    ThinkingOutput think(sent, Tick, 700, 4000);
    const uint8_t none[4] = {};
    think.Request(1, none, 4, false);
    EXPECT_TRUE(sent.codes.empty());
    g_Tick += 700;
    think.Flush();
    EXPECT_EQ(sent.codes, std::vector<int32_t>({1}));
    think.OnDeal();
    think.Request(2, none, 4, false);
    think.Request(3, none, 4, true);
    g_Tick += 3999;
    think.Flush();
    EXPECT_EQ(sent.codes.size(), 1u) << "the deal is still being shown";
    g_Tick += 1;
    think.Flush();
    EXPECT_EQ(sent.codes.size(), 2u);
    g_Tick += 700;
    think.Flush();
    EXPECT_EQ(sent.codes, std::vector<int32_t>({1, 2, 3})) << "one think time after the other, in order";
    EXPECT_TRUE(think.Idle());
    ThinkingOutput none0(sent, Tick, 0, 0);
    none0.Request(4, none, 4, false);
    EXPECT_EQ(sent.codes.back(), 4) << "no think time: at once";
    g_Tick = 5000;
}

TEST(RefereeFlow, ALeaveRequestReachesTheOthersInTheSendersNameAndRobotsLetItGo)
{
    auto s = Dealt();
    std::vector<uint8_t> ask = s->Header(1, 80);
    const int32_t forged = 555;
    std::memcpy(ask.data(), &forged, 4);
    std::memcpy(ask.data() + 16, "有事", sizeof "有事");
    s->Send(1, kGameReqLeave, ask);
    EXPECT_EQ(s->Last(1, 0)->result, kResultOk);
    EXPECT_EQ(s->Last(1, kGameReqLeave), nullptr) << "not back to the asker";
    for (int32_t c : {0, 2, 3}) {
        const Message* heard = s->Last(c, kGameReqLeave);
        ASSERT_NE(heard, nullptr);
        EXPECT_EQ(heard->bytes.size(), 80u);
        EXPECT_EQ(heard->Word(0), 101) << "the sender's own user id";
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(heard->bytes.data() + 16)), "有事");
    }
    std::vector<uint8_t> yes = s->Header(2, 40);
    const int32_t asker = 101, agree = 1;
    std::memcpy(yes.data() + 16, &asker, 4);
    std::memcpy(yes.data() + 20, &agree, 4);
    s->Send(2, kGameReqLeaveAnswer, yes);
    EXPECT_EQ(s->Last(1, kGameReqLeaveAnswer)->Word(16), 101);
    EXPECT_EQ(s->Last(1, kGameReqLeaveAnswer)->Word(20), 1);
    s->Send(2, kGameReqLeaveAnswer, std::vector<uint8_t>(20, 0));
    EXPECT_EQ(s->Last(2, 0)->result, 10000) << "too short for the answer's words";

    struct Sent : RobotOutput {
        std::vector<std::vector<uint8_t>> answers;
        void Request(int32_t code, const void* data, int32_t length, bool) override
        {
            const uint8_t* p = static_cast<const uint8_t*>(data);
            if (code == kGameReqLeaveAnswer) answers.emplace_back(p, p + length);
        }
    } out;
    RobotPlayer robot(3, 9003, 5, 3, 1, out);
    robot.OnNotify(kGameReqLeave, s->Last(3, kGameReqLeave)->bytes.data(), 80);
    ASSERT_EQ(out.answers.size(), 1u);
    int32_t words[6];
    std::memcpy(words, out.answers[0].data(), sizeof words);
    EXPECT_EQ(words[0], 9003);
    EXPECT_EQ(words[4], 101) << "the asker";
    EXPECT_EQ(words[5], 1) << "agreed";
}

// A claim that must wait for a better one (answered 210050) and then loses: its chair hears the
// winner's notice and no passed-over notice, which would have its client send the claim again
// to a table that could only refuse it.
TEST(RefereeFlow, AClaimThatWaitsAndLosesHearsOnlyTheWinner)
{
    int32_t found = 0;
    for (uint32_t seed = 1; seed < 60 && found < 3; ++seed) {
        auto s = Dealt(seed);
        CBigCardRules& r = s->table->Rules();
        s->Signal(r.GetCurrentChair(), kSignalPlay, 0, false, 0);
        for (int32_t step = 0; step < 300 && s->table->GetPhase() != RefereeTable::Phase::Idle; ++step) {
            const RefereeTable::Phase phase = s->table->GetPhase();
            if (phase == RefereeTable::Phase::Play) {
                const CardId card = s->APlayableCard(r.GetActiveChair());
                if (card < 0) break;
                s->Discard(r.GetActiveChair(), card);
                continue;
            }
            if (phase != RefereeTable::Phase::Claims) {
                s->table->Tick();
                continue;
            }
            // The best claim on the card, and a lesser 吃 or 碰 of another seat.
            auto kind = [&](int32_t seat) {
                const int32_t mask = r.GetClaimMask(seat);
                return mask & kBigOptHu ? kBigOptHu : mask & kBigOptPao ? kBigOptPao : mask & kBigOptPeng ? kBigOptPeng
                                                                                       : mask & kBigOptChi;
            };
            int32_t best = -1, lesser = -1;
            for (int32_t seat = 0; seat < 4; ++seat)
                if (kind(seat) && (best < 0 || r.GetClaimPriority(seat, r.GetShownBy(), kind(seat)) >
                                                   r.GetClaimPriority(best, r.GetShownBy(), kind(best))))
                    best = seat;
            for (int32_t seat = 0; seat < 4; ++seat)
                if (seat != best && (kind(seat) == kBigOptPeng || kind(seat) == kBigOptChi)) lesser = seat;
            const int32_t refused = s->table->GetStats().refused;
            const int32_t better = best >= 0 ? kind(best) : 0;
            if (better && better != kBigOptPao && lesser >= 0 && s->SendClaim(lesser, kind(lesser))) {
                ASSERT_EQ(s->seen[lesser].back().result, kGameResultClaimsAwaited) << "seed " << seed;
                const size_t heard = s->seen[lesser].size();
                ASSERT_TRUE(s->SendClaim(best, better));
                EXPECT_EQ(s->Last(best, 0)->result, kResultOk) << "seed " << seed;
                const int32_t winner = better == kBigOptHu     ? kGameNoteRoundEnd
                                       : better == kBigOptPeng ? kGameNotePeng
                                                               : kGameNoteChi;
                bool toldOfWinner = false;
                for (size_t k = heard; k < s->seen[lesser].size(); ++k) {
                    EXPECT_NE(s->seen[lesser][k].code, kGameNotePassedOver) << "seed " << seed;
                    toldOfWinner = toldOfWinner || s->seen[lesser][k].code == winner;
                }
                EXPECT_TRUE(toldOfWinner) << "seed " << seed;
                EXPECT_EQ(s->table->GetStats().refused, refused) << "seed " << seed << ": both claims taken";
                ++found;
                break;
            }
            // Nothing to see on this card: every seat passes (a 跑 is laid out all the same).
            for (int32_t seat = 0; seat < 4 && s->table->GetPhase() == RefereeTable::Phase::Claims; ++seat) {
                if (!r.GetClaimMask(seat) || r.HasAnswered(seat)) continue;
                std::vector<uint8_t> pass = s->Header(seat, sizeof(PassRequest));
                const int32_t words[2] = {r.GetShownBy(), r.GetShownCard()};
                std::memcpy(pass.data() + 16, words, sizeof words);
                s->Send(seat, kGameReqPass, pass, 0);
            }
        }
    }
    EXPECT_EQ(found, 3) << "tables where a waiting claim lost";
}
