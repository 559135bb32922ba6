// The readers of the game's notification records: every row of the sink's table, records cut one
// byte short, chairs and cards outside the table, and texts that fill their fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/gamenotices.h"
#include "game/gamewire_layout.h"

namespace {

struct Rec {
    std::vector<uint8_t> b;
    explicit Rec(size_t n, uint8_t fill = 0) : b(n, fill) {}
    Rec& Int(size_t at, int32_t v)
    {
        std::memcpy(b.data() + at, &v, 4);
        return *this;
    }
    Rec& Text(size_t at, const std::string& t)
    {
        std::memcpy(b.data() + at, t.data(), t.size());
        return *this;
    }
    RecordReader Reader() const { return RecordReader(b.data(), b.size()); }
    RecordReader Short() const { return RecordReader(b.data(), b.size() - 1); }
};

TEST(GameNotices, EveryRowNamesTheBytesItsReaderNeeds)
{
    size_t n = 0;
    const GameNotifyRow* rows = GameNotifyRows(&n);
    EXPECT_EQ(n, 18u);
    for (size_t i = 0; i < n; ++i) EXPECT_EQ(FindGameNotifyRow(rows[i].code), &rows[i]);
    EXPECT_EQ(FindGameNotifyRow(211000), nullptr);  // the framework's
    EXPECT_EQ(FindGameNotifyRow(kGameNoteDiscard)->minimum, 88);
    EXPECT_EQ(FindGameNotifyRow(kGameNotePaoShown)->minimum, 40);
    EXPECT_EQ(FindGameNotifyRow(kGameNoteRoundEnd)->minimum, 1752);
}

TEST(GameNotices, DiscardAndTurnUp)
{
    Rec d(104);
    d.Int(4, 3).Int(24 + 8, 0xC).Int(84, 17);
    DiscardNotice dn;
    ASSERT_EQ(ReadDiscardNotice(d.Reader(), &dn), NoticeCheck::Ok);
    EXPECT_EQ(dn.m_Chair, 3);
    EXPECT_EQ(dn.m_Options[2], 0xC);
    EXPECT_EQ(dn.m_Card, 17);
    // The record ends at the card: 88 bytes are enough, 87 are not.
    Rec d88(88);
    d88.Int(4, 1).Int(84, 5);
    EXPECT_EQ(ReadDiscardNotice(d88.Reader(), &dn), NoticeCheck::Ok);
    EXPECT_EQ(ReadDiscardNotice(d88.Short(), &dn), NoticeCheck::Short);
    EXPECT_EQ(ReadDiscardNotice(Rec(104).Int(4, 4).Int(84, 5).Reader(), &dn), NoticeCheck::BadChair);
    EXPECT_EQ(ReadDiscardNotice(Rec(104).Int(4, -1).Int(84, 5).Reader(), &dn), NoticeCheck::BadChair);
    EXPECT_EQ(ReadDiscardNotice(Rec(104).Int(4, 1).Int(84, 80).Reader(), &dn), NoticeCheck::BadCard);
    EXPECT_EQ(ReadDiscardNotice(Rec(104).Int(4, 1).Int(84, -1).Reader(), &dn), NoticeCheck::BadCard);

    Rec t(48);
    t.Int(0, 2).Int(4, 33).Int(28, 3).Int(32, 13).Int(36, -1).Int(40, -1);
    CardTurnedUpNotice tn;
    ASSERT_EQ(ReadTurnUpNotice(t.Reader(), &tn), NoticeCheck::Ok);
    EXPECT_EQ(tn.m_Joins[1], 13);
    EXPECT_EQ(tn.m_Kind, -1);
    EXPECT_EQ(ReadTurnUpNotice(Rec(44).Reader(), &tn), NoticeCheck::Ok);
    EXPECT_EQ(ReadTurnUpNotice(Rec(44).Short(), &tn), NoticeCheck::Short);
    EXPECT_EQ(ReadTurnUpNotice(Rec(48).Int(0, 9).Reader(), &tn), NoticeCheck::BadChair);
    EXPECT_EQ(ReadTurnUpNotice(Rec(48).Int(28, 100).Reader(), &tn), NoticeCheck::BadCard);
}

TEST(GameNotices, HandCountsStayInsideTheRecord)
{
    Rec h(12 + 4 * 3);
    h.Int(4, 2).Int(8, 3).Int(12, 1).Int(16, 2).Int(20, 79);
    HandCardsNotice hn;
    ASSERT_EQ(ReadHandNotice(h.Reader(), &hn), NoticeCheck::Ok);
    EXPECT_EQ(hn.m_Cards[2], 79);
    EXPECT_EQ(hn.m_Cards[3], -1);
    // A count the record does not hold, a count above 32, a negative one, a card outside.
    EXPECT_EQ(ReadHandNotice(h.Short(), &hn), NoticeCheck::Short);
    EXPECT_EQ(ReadHandNotice(Rec(200).Int(4, 2).Int(8, 33).Reader(), &hn), NoticeCheck::BadCount);
    EXPECT_EQ(ReadHandNotice(Rec(200).Int(4, 2).Int(8, -1).Reader(), &hn), NoticeCheck::BadCount);
    EXPECT_EQ(ReadHandNotice(Rec(16).Int(4, 2).Int(8, 1).Int(12, 80).Reader(), &hn), NoticeCheck::BadCard);
    EXPECT_EQ(ReadHandNotice(Rec(12).Int(4, 2).Reader(), &hn), NoticeCheck::Ok);  // an empty hand
}

// A deal as the server sends it: chair 2 deals and holds 15 cards; and a drawn round's end.
Rec Deal()
{
    Rec d(384, 0xFF);
    for (size_t at = 0; at < 196; at += 4) d.Int(at, 0);
    d.Int(44, 2).Int(52, 2).Int(56, 1);
    for (int32_t k = 0; k < 15; ++k) d.Int(212 + 4 * k, 3 * k);
    d.Int(340, 42).Int(360, 0).Int(364, 1);
    return d;
}
Rec End()
{
    Rec e(1752 + 4 * 384);
    e.Int(0, 2).Int(16, 2).Int(676, -1).Int(680, -1).Int(724, 4).Int(1708, 0);
    for (int32_t c = 0; c < 4; ++c) {
        e.Int(832 + 4 * c, 14);
        for (int32_t k = 0; k < 32; ++k) e.Int(848 + 128 * c + 4 * k, k < 14 ? 14 * c + k : -1);
    }
    for (int32_t k = 0; k < 23; ++k) e.Int(1616 + 4 * k, -1);
    return e;
}

TEST(GameNotices, RoundRecordsAreCheckedWhole)
{
    EXPECT_EQ(CheckRoundStart(Deal().Reader()), NoticeCheck::Ok);
    const Rec deal = Deal();
    EXPECT_EQ(CheckRoundStart(RecordReader(deal.b.data(), 368)), NoticeCheck::Ok) << "the bytes read are enough";
    Rec untold = Deal();
    for (int32_t k = 0; k < 32; ++k) untold.Int(212 + 4 * k, -1);
    EXPECT_EQ(CheckRoundStart(untold.Reader()), NoticeCheck::Ok) << "a hand the client is not told";
    EXPECT_EQ(CheckRoundEnd(End().Reader()), NoticeCheck::Ok);
    const struct {
        const char* what;
        Rec record;
        NoticeCheck start;
    } starts[] = {
        {"a byte short", Rec(367), NoticeCheck::Short},
        {"banker -1", Deal().Int(44, -1), NoticeCheck::BadChair},
        {"banker 4", Deal().Int(44, 4), NoticeCheck::BadChair},
        {"banker 255", Deal().Int(44, 255), NoticeCheck::BadChair},
        {"current chair 7", Deal().Int(52, 7), NoticeCheck::BadChair},
        {"own card 80", Deal().Int(212 + 4 * 3, 80), NoticeCheck::BadCard},
        {"own card 255", Deal().Int(212 + 4 * 14, 255), NoticeCheck::BadCard},
        {"own card -2 after the last", Deal().Int(212 + 4 * 20, -2), NoticeCheck::BadCard},
        {"a card held twice", Deal().Int(212 + 4 * 5, 0), NoticeCheck::CardTwice},
        {"deal card 80", Deal().Int(340, 80), NoticeCheck::BadCard},
    };
    for (const auto& c : starts) EXPECT_EQ(CheckRoundStart(c.record.Reader()), c.start) << c.what;
    EXPECT_EQ(CheckRoundStart(Deal().Int(340, -1).Reader()), NoticeCheck::Ok) << "a deal card the client is not told";

    const struct {
        const char* what;
        Rec record;
        NoticeCheck end;
    } ends[] = {
        {"a byte short of the state block", Rec(1751), NoticeCheck::Short},
        {"banker 4", End().Int(16, 4), NoticeCheck::BadChair},
        {"the chair that let the win 7", End().Int(676, 7), NoticeCheck::BadChair},
        {"winner -2", End().Int(680, -2), NoticeCheck::BadChair},
        {"hand count 33", End().Int(832 + 8, 33), NoticeCheck::BadCount},
        {"hand count -1", End().Int(832, -1), NoticeCheck::BadCount},
        {"a hand's card 80", End().Int(848 + 128 * 3 + 4 * 2, 80), NoticeCheck::BadCard},
        {"cards left 24", End().Int(1708, 24), NoticeCheck::BadCount},
        {"a card left 255", End().Int(1616 + 4 * 22, 255), NoticeCheck::BadCard},
    };
    for (const auto& c : ends) EXPECT_EQ(CheckRoundEnd(c.record.Reader()), c.end) << c.what;
    // The sink's row check is the same.
    EXPECT_EQ(CheckGameNotice(*FindGameNotifyRow(kGameNoteRoundStart), Deal().Int(44, 4).Reader()),
              NoticeCheck::BadChair);
    EXPECT_EQ(CheckGameNotice(*FindGameNotifyRow(kGameNoteRoundEnd), End().Int(680, 9).Reader()),
              NoticeCheck::BadChair);
}

TEST(GameNotices, Claims)
{
    BigCardRequest q;
    Rec peng(64);
    peng.Int(12, 2).Int(20, 24).Int(24, 4).Int(28, 14).Int(48, 0).Int(52, 3);
    ASSERT_EQ(ReadClaimNotice(kGameNotePeng, peng.Reader(), &q), NoticeCheck::Ok);
    EXPECT_EQ(PengPayer(q), 3);
    EXPECT_EQ(ReadClaimNotice(kGameNotePeng, Rec(56).Int(24, 1).Int(28, 2).Int(52, -1).Reader(), &q), NoticeCheck::Ok);
    EXPECT_EQ(ReadClaimNotice(kGameNotePeng, Rec(56).Short(), &q), NoticeCheck::Short);
    EXPECT_EQ(ReadClaimNotice(kGameNotePeng, Rec(64).Int(24, 1).Int(28, 2).Int(52, 4).Reader(), &q),
              NoticeCheck::BadChair);
    EXPECT_EQ(ReadClaimNotice(kGameNotePeng, Rec(64).Int(12, 5).Reader(), &q), NoticeCheck::BadChair);

    // A chi with one further combination: the second is read, the third is absent whatever it holds.
    Rec chi(88, 0xFF);
    chi.Int(12, 1).Int(24, 6).Int(28, 7).Int(36, 15).Int(40, 16).Int(44, 17).Int(60, 1).Int(68, 6).Int(72, 0);
    ASSERT_EQ(ReadClaimNotice(kGameNoteChi, chi.Reader(), &q), NoticeCheck::Ok);
    EXPECT_EQ(ChiSecond(q)[2], 17);
    EXPECT_EQ(ChiThird(q)[0], -1);
    EXPECT_EQ(q.m_NoDiscardIndex, 6);
    Rec chi3 = chi;
    chi3.Int(60, 3);
    EXPECT_EQ(ReadClaimNotice(kGameNoteChi, chi3.Reader(), &q), NoticeCheck::BadCount);
    Rec chi2 = chi;
    chi2.Int(60, 2);  // the third combination then must hold cards: its words are -1 here
    EXPECT_EQ(ReadClaimNotice(kGameNoteChi, chi2.Reader(), &q), NoticeCheck::BadCard);
    Rec chiIndex = chi;
    chiIndex.Int(68, 21);
    EXPECT_EQ(ReadClaimNotice(kGameNoteChi, chiIndex.Reader(), &q), NoticeCheck::BadCount);

    Rec pao(64);
    pao.Int(12, 0).Int(20, 30).Int(24, 0).Int(28, 10).Int(32, 20).Int(36, 0x800).Int(48, -1);
    ASSERT_EQ(ReadClaimNotice(kGameNotePao, pao.Reader(), &q), NoticeCheck::Ok);
    EXPECT_EQ(PaoFlags(q), 0x800);
    EXPECT_EQ(ReadClaimNotice(kGameNotePao, Rec(52).Short(), &q), NoticeCheck::Short);
    // The shown-only 跑 reads no meld cards and no payer.
    EXPECT_EQ(ReadClaimNotice(kGameNotePaoShown, Rec(40).Int(20, 30).Int(24, 99).Reader(), &q), NoticeCheck::Ok);
    EXPECT_EQ(ReadClaimNotice(kGameNotePaoShown, Rec(40).Int(20, 80).Reader(), &q), NoticeCheck::BadCard);
    EXPECT_EQ(ReadClaimNotice(kGameNoteDiscard, pao.Reader(), &q), NoticeCheck::BadCount);  // no claim
}

TEST(GameNotices, SmallRecordsAndTexts)
{
    ReadyNotice ready;
    EXPECT_EQ(ReadReadyNotice(Rec(32).Int(0, 9001).Int(12, 3).Reader(), &ready), NoticeCheck::Ok);
    EXPECT_EQ(ready.userId, 9001);
    EXPECT_EQ(ReadReadyNotice(Rec(16).Short(), &ready), NoticeCheck::Short);
    EXPECT_EQ(ReadReadyNotice(Rec(16).Int(12, 4).Reader(), &ready), NoticeCheck::BadChair);

    // The ranking address: 255 bytes at most of a text that runs on to the end of the record.
    Rec ranking(32 + 400, 'a');
    EXPECT_EQ(ReadRankingAddress(ranking.Reader()).size(), 255u);
    EXPECT_EQ(ReadRankingAddress(Rec(32).Reader()), "");

    ViewCardsAnswer view;
    ASSERT_EQ(ReadViewCardsAnswer(Rec(40).Int(0, 1002).Int(16, 7001).Int(20, 5).Reader(), &view), NoticeCheck::Ok);
    EXPECT_EQ(view.allowed, 1);
    ASSERT_EQ(ReadViewCardsAnswer(Rec(40).Int(0, 1002).Int(16, 7001).Int(20, 0).Reader(), &view), NoticeCheck::Ok);
    EXPECT_EQ(view.allowed, 0);
    EXPECT_EQ(ReadViewCardsAnswer(Rec(24).Short(), &view), NoticeCheck::Short);

    // The leave reason: a field filled to its last byte (no terminator) is cut to 63 bytes; a
    // GBK character across the cut is left out whole.
    Rec leave(80, 'x');
    leave.Int(0, 9001);
    LeaveRequestNotice ask;
    ASSERT_EQ(ReadLeaveRequest(leave.Reader(), &ask), NoticeCheck::Ok);
    EXPECT_EQ(ask.reason.size(), 63u);
    Rec gbk(80, 0);
    gbk.Int(0, 9001);
    std::string text(62, 'y');
    text += "\xc0\xeb";  // 离 across the 63rd byte
    gbk.Text(16, text);
    ASSERT_EQ(ReadLeaveRequest(gbk.Reader(), &ask), NoticeCheck::Ok);
    EXPECT_EQ(ask.reason, std::string(62, 'y'));
    EXPECT_EQ(ReadLeaveRequest(Rec(16).Int(0, 1).Short(), &ask), NoticeCheck::Short);
    ASSERT_EQ(ReadLeaveRequest(Rec(20).Int(0, 1).Text(16, "ab").Reader(), &ask), NoticeCheck::Ok);
    EXPECT_EQ(ask.reason, "ab");

    LeaveAnswerNotice answer;
    ASSERT_EQ(ReadLeaveAnswer(Rec(40).Int(0, 9001).Int(16, 1001).Int(20, 1).Reader(), &answer), NoticeCheck::Ok);
    EXPECT_EQ(answer.askerUserId, 1001);
    EXPECT_EQ(ReadLeaveAnswer(Rec(24).Short(), &answer), NoticeCheck::Short);

    PlayerQuitNotice quit;
    ASSERT_EQ(ReadPlayerQuit(Rec(28).Int(4, 3).Int(8, 1).Int(20, 5).Int(24, 40).Reader(), &quit), NoticeCheck::Ok);
    EXPECT_EQ(quit.forced, 1);
    EXPECT_EQ(quit.silver, 40);
    EXPECT_EQ(ReadPlayerQuit(Rec(8).Int(4, 8).Reader(), &quit), NoticeCheck::BadChair);
    EXPECT_EQ(ReadPlayerQuit(Rec(8).Short(), &quit), NoticeCheck::Short);
    ASSERT_EQ(ReadPlayerQuit(Rec(12).Int(4, 1).Int(8, 1).Reader(), &quit), NoticeCheck::Ok);
    EXPECT_EQ(quit.score, 0);  // what the record does not hold reads 0

    ChatBubbleLine line;
    ASSERT_EQ(ReadChatBubbleLine(Rec(128).Int(0, 9001).Int(12, 3).Text(48, "你好").Reader(), &line), NoticeCheck::Ok);
    EXPECT_EQ(line.text, "你好");
    EXPECT_EQ(ReadChatBubbleLine(Rec(128).Int(12, 4).Reader(), &line), NoticeCheck::BadChair);
    EXPECT_EQ(ReadChatBubbleLine(Rec(48).Short(), &line), NoticeCheck::Short);
}

}  // namespace
