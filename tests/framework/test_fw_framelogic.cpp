#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/framelogic.h"
#include "framework/noticetext.h"
#include "zel/zelframe.h"

namespace {

// The steps the frame takes for one situation, up to Finish or StayOpen.
std::vector<CloseStep> Walk(const CloseFacts& f)
{
    std::vector<CloseStep> steps;
    CloseStep s = CloseStep::Begin;
    for (int i = 0; i < 8; ++i) {
        s = NextCloseStep(s, f);
        steps.push_back(s);
        if (s == CloseStep::Finish || s == CloseStep::StayOpen) break;
    }
    return steps;
}

}  // namespace

TEST(CloseDecision, TableOfSituations)
{
    using S = CloseStep;
    struct Case {
        CloseFacts facts;  // looker, random-seat, running, confirmed, leave refused
        std::vector<CloseStep> steps;
    } cases[] = {
        // A looker is never asked and never runs the running test.
        {{true, false, true, false, false}, {S::Leave, S::Finish}},
        {{true, true, true, false, true}, {S::LeaveRandom, S::StayOpen}},
        // A player without a running game leaves at once.
        {{false, false, false, false, false}, {S::AskRunning, S::Leave, S::Finish}},
        {{false, true, false, false, false}, {S::AskRunning, S::LeaveRandom, S::Finish}},
        // A running game asks; the answer decides.
        {{false, false, true, true, false}, {S::AskRunning, S::ConfirmExit, S::Leave, S::Finish}},
        {{false, false, true, false, false}, {S::AskRunning, S::ConfirmExit, S::StayOpen}},
        // In a random-seat room the server may refuse the leave.
        {{false, true, true, true, true}, {S::AskRunning, S::ConfirmExit, S::LeaveRandom, S::StayOpen}},
        {{false, true, true, true, false}, {S::AskRunning, S::ConfirmExit, S::LeaveRandom, S::Finish}},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        EXPECT_EQ(Walk(cases[i].facts), cases[i].steps) << "case " << i;
    EXPECT_EQ(ExitQuestionFor(true), ExitQuestion::Refuse);
    EXPECT_EQ(ExitQuestionFor(false), ExitQuestion::AskDeduction);
}

TEST(EnterSequence, EachStepOnceAndInTurn)
{
    EnterSequence e;
    EXPECT_FALSE(e.TakeEnterDataOk());  // a step message before the data
    EXPECT_FALSE(e.TakeSendEnter());
    EXPECT_FALSE(e.TakeEnterData(false));  // data that does not match starts nothing
    EXPECT_FALSE(e.DataAccepted());
    EXPECT_TRUE(e.TakeEnterData(true));
    EXPECT_TRUE(e.DataAccepted());
    EXPECT_FALSE(e.TakeEnterData(true));  // a second enter data starts no second enter
    EXPECT_FALSE(e.TakeSendEnter());      // out of turn
    EXPECT_TRUE(e.TakeEnterDataOk());
    EXPECT_FALSE(e.TakeEnterDataOk());
    EXPECT_TRUE(e.TakeSendEnter());
    EXPECT_FALSE(e.TakeSendEnter());
    EXPECT_EQ(e.GetStep(), EnterSequence::kEnterSent);
}

TEST(HallPlayerExit, FilteredByFlagTableAndHall)
{
    uint8_t r[16];
    ZelPutInt(r, 0x1234);
    ZelPutInt(r + 4, 1001);
    ZelPutInt(r + 8, 3);
    ZelPutInt(r + 12, 2);
    HallPlayerExit out{};
    EXPECT_TRUE(AcceptHallPlayerExit(RecordReader(r, 16), true, 3, 0x1234, &out));
    EXPECT_EQ(out.userId, 1001);
    EXPECT_EQ(out.chair, 2);
    EXPECT_FALSE(AcceptHallPlayerExit(RecordReader(r, 16), false, 3, 0x1234, &out));  // flag cleared
    EXPECT_FALSE(AcceptHallPlayerExit(RecordReader(r, 16), true, 4, 0x1234, &out));   // another table
    EXPECT_FALSE(AcceptHallPlayerExit(RecordReader(r, 16), true, 3, 0x9999, &out));   // another hall
    EXPECT_FALSE(AcceptHallPlayerExit(RecordReader(r, 15), true, 3, 0x1234, &out));   // short
}

TEST(Notice, AddressFileAndPeriod)
{
    EXPECT_EQ(NoticeAddress("http://n.example", 7), "http://n.example//notify/game/7.txt");
    EXPECT_EQ(NoticeAddress("n.example", 7), "http://n.example//notify/game/7.txt");
    EXPECT_EQ(NoticeAddress("https://n.example", 7), "https://n.example//notify/game/7.txt");
    EXPECT_EQ(NoticeAddress("127.0.0.1:8123", 7), "http://127.0.0.1:8123//notify/game/7.txt");
    EXPECT_EQ(NoticeAddress("", 7), "");           // "http:////notify": no host
    EXPECT_EQ(NoticeAddress("evil\" -x", 7), "");  // not one argument
    EXPECT_EQ(NoticeAddress("file:///c:/x", 7), "");
    EXPECT_EQ(NoticeFileName("C:\\dovi\\temp\\", 5, 7), "C:\\dovi\\temp\\5_7.txt");
    struct Case {
        int32_t in, out;
    } periods[] = {{0, 0},     {-5, 0},        {1, 60},        {59, 60},           {60, 60},
                   {300, 300}, {86400, 86400}, {86401, 86400}, {0x7FFFFFFF, 86400}};
    for (const Case& c : periods) EXPECT_EQ(ClampNoticePeriod(c.in), c.out) << c.in;
}

TEST(Notice, CollectorDecidesOnTheMarker)
{
    struct Case {
        std::vector<std::string> pieces;
        NoticeCollector::State state;
        std::string text;
    } cases[] = {
        {{"<notify>hello"}, NoticeCollector::kNotice, "<notify>hello"},
        {{"<NOTIFY>Hi"}, NoticeCollector::kNotice, "<NOTIFY>Hi"},                // case ignored
        {{"<no", "tif", "y>x", "yz"}, NoticeCollector::kNotice, "<notify>xyz"},  // a marker split over reads
        {{"<html><body>"}, NoticeCollector::kRejected, ""},
        {{"<notif"}, NoticeCollector::kRejected, ""},  // ends before the marker is whole
        {{}, NoticeCollector::kRejected, ""},
    };
    for (const Case& c : cases) {
        NoticeCollector n;
        for (const std::string& p : c.pieces) n.Add(p.data(), p.size());
        EXPECT_EQ(n.Finish(), c.state);
        EXPECT_EQ(n.Text(), c.text);
    }
    NoticeCollector big;
    std::string piece(1023, 'a');
    big.Add("<notify>", 8);
    size_t added = 8;
    while (big.GetState() == NoticeCollector::kNotice && added < 2 * kNoticeMaxBytes) {
        big.Add(piece.data(), piece.size());
        added += piece.size();
    }
    EXPECT_EQ(big.GetState(), NoticeCollector::kRejected);
    EXPECT_STREQ(big.Reason(), "too large");
    EXPECT_LE(added, kNoticeMaxBytes + piece.size());
    EXPECT_EQ(big.Add("<notify>", 8), NoticeCollector::kRejected);  // stays rejected
}
