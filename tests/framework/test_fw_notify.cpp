/*
 * Checks how binary notification records are read: bounded access through RecordReader, the table
 * that maps a code to its handler and minimum length, and the functions that turn records into
 * structures or message texts. The tests build zero-filled byte vectors, place integers and texts
 * at fixed offsets and wrap them in a RecordReader with a chosen length. Passing a shorter length
 * than the vector has imitates a cut record without building a new one. Counts inside the records
 * are deliberately wrong in places, to show that the real length limits what is read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "framework/notifyrecords.h"
#include "framework/recordreader.h"
#include "zel/zelframe.h"

namespace {

// Bytes that a test does not set read as 0, which also ends any text placed in front of them.
std::vector<uint8_t> Record(size_t size)
{
    return std::vector<uint8_t>(size, 0);
}
// There is no bounds check, so the record must have at least at + 4 bytes.
void Put(std::vector<uint8_t>& r, size_t at, int32_t v)
{
    ZelPutInt(r.data() + at, v);
}
// The terminating zero is not copied. The text ends only if the byte after it is already 0; in a
// record filled with 'a' it runs on.
void PutText(std::vector<uint8_t>& r, size_t at, const char* text)
{
    memcpy(r.data() + at, text, strlen(text));
}

}  // namespace

TEST(RecordReader, ReadsOnlyWithinTheLength)
{
    // Ten bytes hold whole integers at 0 and 4 and leave two bytes over, for the reads that do not
    // fit.
    std::vector<uint8_t> r = Record(10);
    Put(r, 0, -7);
    Put(r, 4, 0x01020304);
    RecordReader reader(r.data(), r.size());
    int32_t v = 99;
    EXPECT_TRUE(reader.Int(0, &v));
    EXPECT_EQ(v, -7);
    EXPECT_TRUE(reader.Int(4, &v));
    EXPECT_EQ(v, 0x01020304);
    EXPECT_FALSE(reader.Int(7, &v));  // 7..10 would pass the end
    // A failed read sets the output to 0 instead of leaving the previous value, here 0x01020304.
    EXPECT_EQ(v, 0);
    // SIZE_MAX - 1 + 4 wraps round to 2, which would pass a simple comparison with the length 10.
    EXPECT_FALSE(reader.Int(SIZE_MAX - 1, &v));  // no overflow of offset + 4
    // An integer at 8 needs bytes 8 to 11, so the default 5 comes back.
    EXPECT_EQ(reader.IntOr(8, 5), 5);
    EXPECT_TRUE(reader.Has(6, 4));
    EXPECT_FALSE(reader.Has(6, 5));
    // An offset beyond the end is refused even for a length of 0.
    EXPECT_FALSE(reader.Has(11, 0));
    EXPECT_EQ(reader.Remaining(4), 6u);
    EXPECT_EQ(reader.Remaining(40), 0u);
    EXPECT_EQ(reader.At(10), nullptr);
    // From gives a reader over the rest of the record: 10 - 8 = 2 bytes, or an empty one when the
    // offset lies past the end.
    EXPECT_EQ(reader.From(8).Length(), 2u);
    EXPECT_EQ(reader.From(80).Length(), 0u);
    RecordReader none(nullptr, 50);  // no data means no length
    EXPECT_EQ(none.Length(), 0u);
    EXPECT_FALSE(none.Int(0, &v));
}

TEST(RecordReader, TextsAreBoundedTerminatedAndWhole)
{
    struct Case {
        std::vector<uint8_t> bytes;
        size_t offset, max;
        std::string want;
    };
    // The length is passed along because a zero inside the literal would otherwise end the sample
    // early.
    auto b = [](const char* s, size_t n) { return std::vector<uint8_t>(s, s + n); };
    const Case cases[] = {
        {b("ab\0cd", 5), 0, 100, "ab"},                // ends at its zero
        {b("abcdef", 6), 2, 100, "cdef"},              // no zero: ends at the record's end
        {b("abcdef", 6), 0, 3, "abc"},                 // the bound
        {b("\xb0\xa1\xb0\xa1", 4), 0, 3, "\xb0\xa1"},  // a GBK character is never split
        {b("a\xb0", 2), 0, 10, "a"},                   // a lone lead byte at the record's end
        {b("abc", 3), 3, 10, ""},                      // at the end
        {b("abc", 3), 9, 10, ""},                      // beyond it
    };
    for (const Case& c : cases) {
        RecordReader r(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(r.Text(c.offset, c.max), c.want);
    }
}

TEST(NotifyTable, EveryCodeHasOneRowAndItsMinimum)
{
    size_t count = 0;
    const NotifyRow* rows = NotifyRows(&count);
    ASSERT_EQ(count, 18u);
    std::set<int32_t> codes;
    std::set<int> handlers;
    for (size_t i = 0; i < count; ++i) {
        codes.insert(rows[i].code);
        handlers.insert(static_cast<int>(rows[i].handler));
        // Comparing addresses shows that the lookup returns the row of the table itself. With a
        // code listed twice, one of its rows would fail here.
        EXPECT_EQ(FindNotifyRow(rows[i].code), &rows[i]);
        EXPECT_GE(rows[i].minimum, 0);
        EXPECT_NE(rows[i].name, nullptr);
    }
    // A set drops duplicates, so a smaller size than count means a repeated code or handler.
    EXPECT_EQ(codes.size(), count);     // one row per code
    EXPECT_EQ(handlers.size(), count);  // one handler per row
    // A second copy of the table, written out by hand. A new or changed row has to be entered here
    // too, and the count of 18 above adjusted.
    struct Want {
        int32_t code;
        NotifyHandler handler;
        int32_t minimum;
    } wants[] = {
        {201200, NotifyHandler::CallPlayer, 20},       {201210, NotifyHandler::Chat, 48},
        {211000, NotifyHandler::PlayerQuit, 0},        {211010, NotifyHandler::PlayerLeave, 32},
        {211011, NotifyHandler::PlayerEnter, 136},     {211020, NotifyHandler::LookerLeave, 4},
        {211025, NotifyHandler::PassToHall, 4},        {211028, NotifyHandler::RandomTable, 64},
        {211030, NotifyHandler::ScoreUpdate, 20},      {211110, NotifyHandler::SilverTooLow, 4},
        {211130, NotifyHandler::ScoreTooLow, 4},       {211132, NotifyHandler::ScoreTooHigh, 4},
        {211134, NotifyHandler::UserRoundLimit, 16},   {211136, NotifyHandler::TableRoundLimit, 12},
        {211137, NotifyHandler::OutsideOpenHours, 92}, {211138, NotifyHandler::ServerNotice, 8},
        {211200, NotifyHandler::SystemMessage, 36},    {211410, NotifyHandler::ShowResults, 32},
    };
    for (const Want& w : wants) {
        const NotifyRow* row = FindNotifyRow(w.code);
        ASSERT_NE(row, nullptr) << w.code;
        EXPECT_EQ(row->handler, w.handler) << w.code;
        EXPECT_EQ(row->minimum, w.minimum) << w.code;
    }
    // An unknown code gives null, so callers must test the pointer before using the row.
    EXPECT_EQ(FindNotifyRow(211999), nullptr);
    EXPECT_EQ(FindNotifyRow(0), nullptr);
}

TEST(NotifyRecords, ScoreItemsAreClampedToTheRecord)
{
    // The count written at offset 0 is independent of the number of items that really follow, so
    // the two can disagree.
    auto build = [](int32_t count, size_t items) {
        std::vector<uint8_t> r = Record(kScoreItemsOffset + items * kScoreItemSize);
        Put(r, 0, count);
        for (size_t i = 0; i < items; ++i) {
            size_t at = kScoreItemsOffset + i * kScoreItemSize;
            Put(r, at, 1000 + static_cast<int32_t>(i));
            Put(r, at + 8, 50);
            Put(r, at + 12, -3);
            Put(r, at + 16, 2);
            // The fill covers bytes 20 to 51 of the item. kScoreItemSize must therefore be at
            // least 52, or the last item would write past the vector.
            memset(r.data() + at + 20, 'x', 32);  // a level text without its zero
        }
        return r;
    };
    struct Case {
        int32_t count;
        size_t items;
        size_t want;
    } cases[] = {{2, 2, 2}, {5, 2, 2}, {0x7FFFFFFF, 3, 3}, {-1, 3, 0}, {0, 3, 0}, {200, 100, kMaxScoreItems}};
    // The smallest limit wins: a count of 5 with 2 items gives 2, a negative count gives none, and
    // 200 with 100 items stops at kMaxScoreItems.
    for (const Case& c : cases) {
        std::vector<uint8_t> r = build(c.count, c.items);
        std::vector<ScoreItem> items = ReadScoreItems(RecordReader(r.data(), r.size()));
        ASSERT_EQ(items.size(), c.want) << c.count;
        if (!items.empty()) {
            EXPECT_EQ(items[0].userId, 1000);
            EXPECT_EQ(items[0].score, 50);
            EXPECT_EQ(items[0].silver, -3);
            EXPECT_EQ(items[0].level, 2);
            EXPECT_EQ(items[0].levelText, std::string(15, 'x'));
        }
    }
    // A record cut inside its last item reads only the whole items.
    std::vector<uint8_t> r = build(3, 3);
    EXPECT_EQ(ReadScoreItems(RecordReader(r.data(), r.size() - 1)).size(), 2u);
    // Three bytes cannot even hold the count, so there are no items.
    EXPECT_TRUE(ReadScoreItems(RecordReader(r.data(), 3)).empty());
}

TEST(NotifyRecords, OpenHoursText)
{
    std::vector<uint8_t> r = Record(92);
    // The number of windows is at 8, the starts at 28 + 4 * i and the ends at 60 + 4 * i. Eight
    // windows end at 60 + 32 = 92, the record's full length.
    Put(r, 8, 2);
    Put(r, 28, 830);
    Put(r, 60, 1205);
    Put(r, 32, 1900);
    Put(r, 64, 2359);
    OpenHours h;
    ASSERT_TRUE(ReadOpenHours(RecordReader(r.data(), r.size()), &h));
    EXPECT_EQ(h.windows, 2);
    // Times are hours * 100 + minutes: 830 gives 8 and 30, and 1205 gives 12 and 05. Minutes are
    // padded to two digits, but hours are not.
    EXPECT_EQ(OpenHoursText(h),
              "已超出限定时间，不能继续游戏。下列时间段开放：\r\n\r\n8点30分 ~ 12点05分\r\n19点00分 ~ 23点59分\r\n");
    // Without windows the sentence that introduces the list is left out as well.
    Put(r, 8, 0);
    ASSERT_TRUE(ReadOpenHours(RecordReader(r.data(), r.size()), &h));
    EXPECT_EQ(OpenHoursText(h), "已超出限定时间，不能继续游戏。");
    Put(r, 8, 1000);  // clamped to the eight windows the record has
    ASSERT_TRUE(ReadOpenHours(RecordReader(r.data(), r.size()), &h));
    EXPECT_EQ(h.windows, 8);
    Put(r, 8, -4);
    ASSERT_TRUE(ReadOpenHours(RecordReader(r.data(), r.size()), &h));
    EXPECT_EQ(h.windows, 0);
    EXPECT_FALSE(ReadOpenHours(RecordReader(r.data(), 91), &h));
}

TEST(NotifyRecords, ServerTextsAreDataAndBounded)
{
    std::vector<uint8_t> r = Record(8 + 2000);
    memset(r.data() + 8, 'a', 2000);  // no zero at all
    PutText(r, 8, "%s%n%x");
    std::string notice = ReadServerNotice(RecordReader(r.data(), r.size()));
    EXPECT_EQ(notice.size(), kBoxTextMax);
    EXPECT_EQ(notice.substr(0, 6), "%s%n%x");  // kept as text, never used as a format
    // The text starts at offset 8, so a record of exactly 8 bytes has an empty one.
    EXPECT_EQ(ReadServerNotice(RecordReader(r.data(), 8)), "");

    struct Case {
        const char* text;
        const char* shown;
        const char* address;
    } cases[] = {
        {"本局成绩 | http://s.example/r?id=1", "本局成绩 ", "http://s.example/r?id=1"},
        {"http://s.example/r", "", "http://s.example/r"},  // without '|' all of it is the address
        {"a|b|c", "a", "b|c"},                             // split at the first '|'
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // The text starts at offset 32, and the extra byte is its terminating zero. An empty text
        // thus makes a record of 33 bytes.
        std::vector<uint8_t> rr = Record(32 + strlen(c.text) + 1);
        PutText(rr, 32, c.text);
        std::string shown, address;
        ReadShowResults(RecordReader(rr.data(), rr.size()), &shown, &address);
        // The blank in front of '|' stays in the shown text, while the blank behind it is removed
        // from the address.
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(address, c.address);
    }
}

TEST(NotifyRecords, LeaveRandomDataAndBoxes)
{
    std::vector<uint8_t> r = Record(32);
    Put(r, 0, 1001);
    Put(r, 4, 2);
    Put(r, 28, 3);
    PlayerLeaveRecord leave;
    ASSERT_TRUE(ReadPlayerLeave(RecordReader(r.data(), r.size()), &leave));
    EXPECT_EQ(leave.userId, 1001);
    EXPECT_EQ(leave.chair, 2);
    EXPECT_EQ(leave.tableNo, 3);
    // The table number occupies bytes 28 to 31. One byte less and the whole record is refused.
    EXPECT_FALSE(ReadPlayerLeave(RecordReader(r.data(), 31), &leave));

    // The game's data after two player records.
    std::vector<uint8_t> t = Record(64 + 2 * 136 + 10);
    // The count at offset 8 decides where the game's data begins: 64 + 2 * 136 = 336, which leaves
    // 10 of the 346 bytes.
    Put(t, 8, 2);
    EXPECT_EQ(RandomTableGameData(RecordReader(t.data(), t.size())).Length(), 10u);
    EXPECT_EQ(RandomTableGameData(RecordReader(t.data(), 64 + 136)).Length(), 0u);  // ends before it
    // Nine players would put the data at 64 + 9 * 136 = 1288, past the end, so the result is
    // empty.
    Put(t, 8, 9);
    EXPECT_EQ(RandomTableGameData(RecordReader(t.data(), t.size())).Length(), 0u);

    EXPECT_EQ(EndOfTableText(NotifyHandler::SilverTooLow, "张三", 0), "张三的银子不够了，这一桌游戏结束。");
    EXPECT_EQ(EndOfTableText(NotifyHandler::ScoreTooLow, "", 0), "的积分不够了，这一桌游戏结束。");
    // A name that looks like a format instruction must come out unchanged.
    EXPECT_EQ(EndOfTableText(NotifyHandler::ScoreTooHigh, "%n", 0), "%n的积分超出限制，这一桌游戏结束。");
    EXPECT_EQ(EndOfTableText(NotifyHandler::UserRoundLimit, "李四", 30),
              "李四的总局数超出限制(30局)，这一桌游戏结束。");
    EXPECT_EQ(EndOfTableText(NotifyHandler::TableRoundLimit, "", 12), "这一桌的局数超出限制(12局)，游戏结束。");
    // A handler that does not end a table gets an empty text.
    EXPECT_EQ(EndOfTableText(NotifyHandler::Chat, "x", 0), "");
    EXPECT_EQ(LookerEndText("王五"), "王五 已经离开，旁观结束。");
}
