// The chat pane's lines, what outside texts may carry into them, the send gate, phrases, faces
// and layout. Texts are GBK bytes (the sources are compiled with the GBK execution set).
#include "framework/chatlines.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

namespace {

// Every '<' of the text starts one of the face tags, and no line break is left.
bool OnlyFaceTags(const std::string& s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' || s[i] == '\n') return false;
        // GBK second bytes start at 0x40, so a byte equal to '<' (0x3C) or '>' (0x3E) is the sign
        // itself and not half of a character.
        if (s[i] != '<') continue;
        size_t close = s.find('>', i);
        if (close == std::string::npos) return false;
        std::string tag = s.substr(i, close - i + 1);
        if (tag == "<>") continue;
        // Five characters are the least a numbered tag can have, as in <z=5>, so <z=> is turned
        // away before its number is read.
        if (tag.size() < 5 || tag.compare(0, 3, "<z=") != 0) return false;
        int n = atoi(tag.c_str() + 3);
        // atoi stops at the first character that is no digit, so <z=5,c=255> reads as 5; what
        // rejects it is the length cap of seven, the size of <z=256>.
        if (n < 1 || n > 256 || tag.size() > 7) return false;
    }
    return true;
}

std::string TempFile(const std::string& content)
{
    // mkstemp writes the chosen name over the XXXXXX, so this has to be a writable array. The
    // caller gets that name and removes the file itself.
    char pattern[] = "/tmp/dovi-phrases-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd >= 0) {
        // The bytes go out as they are, with no line end added, so a test can have a last line
        // that is not terminated.
        ssize_t written = write(fd, content.data(), content.size());
        EXPECT_EQ(written, static_cast<ssize_t>(content.size()));
        close(fd);
    }
    return pattern;
}

}  // namespace

TEST(ChatLines, FormatsOfThePane)
{
    // Table numbers count from 0 and are shown from 1, so 4 prints as 第5桌. ServerMessageLine
    // passes kind 2 through with the line end it brought, builds a said line for kind 8, and gives
    // an empty string for kind 3 or for kind 8 without a name.
    struct Case {
        std::string got, want;
    } cases[] = {
        {OwnChatEchoLine("你好"), " 我说：<c=8421440>你好<>\r\n"},
        {OwnFaceEchoLine(7), " 我说：<><z=7>\r\n"},
        {ChatFaceCode(12), "<><z=12>"},
        {UserChatLine("张三", "大家好"), " 张三说：<c=8421440>大家好\r\n"},
        {UserChatLine("", "nobody"), ""},
        {ServerMessageLine(2, "", "<c=255>服务器将在十分钟后维护\r\n"), "<c=255>服务器将在十分钟后维护\r\n"},
        {ServerMessageLine(8, "我", "出牌快点"), " 我说：出牌快点\r\n"},
        {ServerMessageLine(8, "", "x"), ""},
        {ServerMessageLine(3, "张三", "x"), ""},
        {CallLine("张三", "李四"), " 张三呼叫 <c=32768>李四\r\n"},
        {LookerEnterLine("王五"), " <c=2906200>王五进入旁观 \r\n"},
        {LookerLeaveLine("王五"), " <c=2906200>王五退出旁观 \r\n"},
        {PlayerEnterLine("李四", 4), " <c=255>李四进入第5桌 \r\n"},
        {PlayerLeaveLine("李四", 0), " <c=255>李四离开第1桌 \r\n"},
        {RandomTableLine(11), " <c=255>您已经被随机分配到第12桌\r\n"},
        {WelcomeLine("湖南", "新手房", 2), " 欢迎来到<s=180,c=10715996,e=b>湖南\r\n<> 您的位置：新手房 第3桌\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(ChatMarkup, UserTextCarriesFacesOnly)
{
    // A refused '<' becomes the full-width ＜ and the rest of the tag stays as readable text. In
    // a<<z=3> the first sign is replaced on its own, so the face right after it survives. A \r and
    // a \n become one blank each, which with the blank already there makes three in the forged
    // line.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain", "plain"},
        {"<><z=5>", "<><z=5>"},
        {"hi<z=1>there<z=256>", "hi<z=1>there<z=256>"},
        {"<z=0>", "＜z=0>"},
        {"<z=257>", "＜z=257>"},
        {"<z=1234>", "＜z=1234>"},
        {"<z=5,c=255>", "＜z=5,c=255>"},
        {"<z=>", "＜z=>"},
        {"<c=255>red", "＜c=255>red"},
        {"<l=http://evil/,e=lp>click", "＜l=http://evil/,e=lp>click"},
        {"<s=5000>big", "＜s=5000>big"},
        {"a<b", "a＜b"},
        {"a<<z=3>", "a＜<z=3>"},
        // A forged line of its own: the line break becomes blanks, the tag text.
        {"x\r\n <c=255>您已经被随机分配到第1桌", "x   ＜c=255>您已经被随机分配到第1桌"},
        {"tab\there\x01\x7F", "tab here  "},
        // Bytes that are no GBK text are dropped: a lead byte at the end or before a '<'.
        {"好\xB0", "好"},
        {"\xB0<c=1>", "＜c=1>"},
        {"\x80\xFFok", "ok"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FilterUserChatText(c.in), c.out) << c.in;
        // Checked apart from the table, so that a mistake in an expected text cannot hide a tag or
        // a line break.
        EXPECT_TRUE(OnlyFaceTags(FilterUserChatText(c.in))) << c.in;
    }
    // Names carry no tags at all.
    EXPECT_EQ(EscapeChatText("<><z=5>王"), "＜>＜z=5>王");
    // The line builder escapes the name itself; the one tag left is the colour it adds for the
    // text.
    EXPECT_EQ(UserChatLine("<c=255>系统", "hi"), " ＜c=255>系统说：<c=8421440>hi\r\n");
    EXPECT_EQ(LookerEnterLine("a\r\nb"), " <c=2906200>a  b进入旁观 \r\n");
}

TEST(ChatMarkup, ServerNoticesKeepFormattingButNoLinks)
{
    // Line breaks stay here, unlike in user text. One part that is not accepted turns the whole
    // tag into text: <c=1,e=l> loses its colour too, while e=bu passes.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"<c=255,s=200,e=bu>公告\r\n第二行", "<c=255,s=200,e=bu>公告\r\n第二行"},
        {"<f=黑体, c=1>x<>y<z=3>", "<f=黑体, c=1>x<>y<z=3>"},
        {"<l=http://a/>x", "＜l=http://a/>x"},
        {"<c=1,e=l>x", "＜c=1,e=l>x"},
        {"<e=p>x", "＜e=p>x"},
        {"<q=1>x", "＜q=1>x"},
        {"<c=1,f=al=x>y", "＜c=1,f=al=x>y"},
        {"bell\x07", "bell "},
    };
    for (const Case& c : cases) EXPECT_EQ(FilterServerChatText(c.in), c.out) << c.in;
}

TEST(ChatMarkup, RandomBytesNeverLeaveATag)
{
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    // Mostly characters that tags are made of, plus high bytes, so that broken two-byte characters
    // land right beside the signs.
    const char alphabet[] = "<>z=0123456789c,lesp \r\n\x81\xB0\xA3\xFF";
    for (int round = 0; round < 20000; ++round) {
        std::string s;
        int n = rng() % 24;
        // The minus 1 leaves out the array's terminating zero.
        for (int i = 0; i < n; ++i) s += alphabet[rng() % (sizeof alphabet - 1)];
        std::string f = FilterUserChatText(s);
        ASSERT_TRUE(OnlyFaceTags(f)) << s;
        std::string e = EscapeChatText(s);
        ASSERT_EQ(e.find('<'), std::string::npos) << s;
    }
}

TEST(ChatSendAllowed, TwoSecondsUnsigned)
{
    // The gap is now - last in 32-bit unsigned arithmetic, so it survives the wrap of the clock:
    // from 0xFFFFFF00 to 0x6CF is 256 + 1743 = 1999, refused, and one more makes 2000, allowed. A
    // last value of 0 allows sending at once, even at 5.
    struct Case {
        uint32_t last, now;
        bool allowed;
    } cases[] = {
        {0, 5, true},        {1000, 2999, false},          {1000, 3000, true},
        {1000, 1000, false}, {0xFFFFFF00u, 0x6CFu, false}, {0xFFFFFF00u, 0x6D0u, true},
    };
    for (const Case& c : cases) EXPECT_EQ(ChatSendAllowed(c.last, c.now), c.allowed) << c.last << " " << c.now;
}

TEST(ChatInput, CutOnCharacters)
{
    std::string ascii(70, 'a');
    EXPECT_EQ(ChatInputText(ascii), std::string(61, 'a'));
    // 62 bytes in all: a plain cut at 61 would split the two-byte character, so it goes whole and
    // 60 remain.
    std::string mixed = std::string(60, 'a') + "好";
    EXPECT_EQ(ChatInputText(mixed), std::string(60, 'a'));
    EXPECT_EQ(ChatInputText("短"), "短");
}

TEST(ChatPhrases, LinesTrimmedCutAndSkipped)
{
    std::string longLine(2000, 'x');
    // Six lines with both kinds of line end; the empty one and the one of blanks are skipped,
    // which leaves four.
    std::string path = TempFile("  快点出牌  \r\n\r\n   \nhello\n" + longLine + "\nlast");
    std::vector<std::string> lines = ReadPhraseLines(path.c_str());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "快点出牌");
    EXPECT_EQ(lines[1], "hello");
    // The rest of an overlong line is dropped and does not come back as a line of its own: the
    // next entry is "last".
    EXPECT_EQ(lines[2], std::string(1023, 'x'));
    EXPECT_EQ(lines[3], "last");
    unlink(path.c_str());
    // The file is gone by now; a missing file gives an empty list, as a null path does.
    EXPECT_TRUE(ReadPhraseLines(path.c_str()).empty());
    EXPECT_TRUE(ReadPhraseLines(nullptr).empty());
}

TEST(ChatFaces, NumbersCellsAndPicker)
{
    // 0 means that the name is no face file. Leading zeros are fine, and a number too long for an
    // int must not wrap into the range 1 to 256.
    struct Case {
        const char* name;
        int number;
    } cases[] = {{"1.bmp", 1},   {"12.bmp", 12}, {"007.bmp", 7}, {"256.bmp", 256},
                 {"257.bmp", 0}, {"0.bmp", 0},   {"a1.bmp", 0},  {"99999999999.bmp", 0}};
    for (const Case& c : cases) EXPECT_EQ(FaceNumberOfFileName(c.name), c.number) << c.name;

    // Cells are 24 pixels square, ten to a row, so eleven faces need two rows: 240 by 48.
    PaneRect eleven = FacePickerSize(11);
    EXPECT_EQ(eleven.width, 240);
    EXPECT_EQ(eleven.height, 48);
    EXPECT_EQ(FacePickerSize(0).height, 0);
    EXPECT_EQ(FacePickerSize(10).height, 24);
    EXPECT_EQ(FacePickerSize(1000).height, 26 * 24);  // never more than the 256 buttons
    // Cells count from 0: 23 is row 2, column 3, hence y = 2 * 24 and x = 3 * 24.
    PaneRect cell = FaceCellRect(23);
    EXPECT_EQ(cell.x, 72);
    EXPECT_EQ(cell.y, 48);
    EXPECT_EQ(cell.width, 24);
}

TEST(ChatLayout, TextInputAndFaceButton)
{
    // The input row takes its 22 pixels from the bottom and the face button is as wide as that row
    // is high: 200 - 22 = 178 for the text, 300 - 22 = 278 for the input.
    ChatPaneLayout l;
    ASSERT_TRUE(LayOutChatPane(300, 200, 22, true, &l));
    EXPECT_EQ(l.text.height, 178);
    EXPECT_EQ(l.input.y, 178);
    EXPECT_EQ(l.input.width, 278);
    EXPECT_EQ(l.faceButton.x, 278);
    EXPECT_EQ(l.faceButton.width, 22);
    // An input height of 0 falls back to 20. Without the face button the input takes the full
    // width and the button shrinks to nothing in the bottom right corner.
    ASSERT_TRUE(LayOutChatPane(300, 200, 0, false, &l));
    EXPECT_EQ(l.input.height, 20);
    EXPECT_EQ(l.input.width, 300);
    EXPECT_EQ(l.faceButton.x, 300);
    EXPECT_EQ(l.faceButton.y, 200);
    EXPECT_EQ(l.faceButton.width, 0);
    EXPECT_FALSE(LayOutChatPane(0, 200, 22, true, &l));
    EXPECT_FALSE(LayOutChatPane(300, 0, 22, true, &l));
}

TEST(ChatLinks, StoredTargetOrOwnText)
{
    // An empty stored target falls back to the link's own text; either one loses its outer blanks.
    EXPECT_EQ(ChatLinkAddress("", " http://a.example/x "), "http://a.example/x");
    EXPECT_EQ(ChatLinkAddress("  http://b.example/  ", "text"), "http://b.example/");
}

// The chat keeps its newest texts: nothing goes before kChatTrimAt are held, then the oldest go,
// whole, down to kChatKeptTexts; a chat emptied or changed behind its back is counted afresh.
TEST(ChatScrollback, TheOldestTextsGoWholeOnceTooManyAreHeld)
{
    ChatScrollback kept;
    kept.Check(0);
    // Stops one text short of kChatTrimAt. The lengths run from 10 to 16, so a trim that took the
    // wrong texts would give a different sum.
    for (size_t i = 0; i + 1 < kChatTrimAt; ++i) {
        kept.Appended(static_cast<int64_t>(i % 7) + 10);
        EXPECT_EQ(kept.TakeTrim(), 0);
    }
    kept.Appended(0);  // an empty append holds nothing
    EXPECT_EQ(kept.TakeTrim(), 0);
    kept.Appended(3);
    EXPECT_EQ(kept.Texts(), kChatTrimAt);
    int64_t oldest = 0;
    // Adds up the lengths of the first texts by the same formula that appended them.
    for (size_t i = 0; i < kChatTrimAt - kChatKeptTexts; ++i) oldest += static_cast<int64_t>(i % 7) + 10;
    const int64_t before = kept.Characters();
    // The result is a number of characters, not of texts. Taking it lowers both counts, so the
    // next call gives 0.
    EXPECT_EQ(kept.TakeTrim(), oldest);
    EXPECT_EQ(kept.Texts(), kChatKeptTexts);
    EXPECT_EQ(kept.Characters(), before - oldest);
    EXPECT_EQ(kept.TakeTrim(), 0);

    // Held as counted: nothing changes.
    kept.Check(kept.Characters());
    EXPECT_EQ(kept.Texts(), kChatKeptTexts);
    // The pane emptied the chat: nothing is held; text of unknown origin counts as one text.
    kept.Check(0);
    EXPECT_EQ(kept.Texts(), 0u);
    EXPECT_EQ(kept.Characters(), 0);
    kept.Check(42);
    EXPECT_EQ(kept.Texts(), 1u);
    EXPECT_EQ(kept.Characters(), 42);
    // A negative length counts as an empty chat.
    kept.Check(-5);
    EXPECT_EQ(kept.Characters(), 0);
}
