// The chat rich edit in a real window: formats of tagged pieces, the size bound, links and their
// targets, face pictures as OLE objects (and the GDI objects they leave), text that looks like
// rich text format appended as data, scrolling to the end, the colours on the screen and a click
// on a link.
#include <gtest/gtest.h>

#include <windows.h>
#include <richedit.h>

#include <string>
#include <vector>

#include "controls_gui_util.h"
#include "framework/controls/win32/chatrichedit.h"

using namespace controlstest;

namespace {

class ChatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.Create(20, 20, 420, 320));
        RECT r = {10, 10, 410, 310};
        ASSERT_TRUE(m_chat.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY | WS_VSCROLL, r, &m_parent, 100));
        m_chat.SetMaxTextSize(300);
        m_chat.SetDefaultFont();
        m_chat.SetLinkEnabled(0);
        m_chat.SendMessage(EM_SETEVENTMASK, 0, ENM_LINK);
    }
    void TearDown() override
    {
        m_chat.DestroyWindow();
        m_parent.DestroyWindow();
    }
    std::string Text()
    {
        char buf[4096] = {};
        GETTEXTEX get = {sizeof buf, GT_DEFAULT, CP_ACP, nullptr, nullptr};
        m_chat.SendMessage(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(buf));
        return buf;
    }
    CHARFORMATA FormatAt(LONG from, LONG to)
    {
        CHARRANGE range = {from, to};
        m_chat.SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        CHARFORMATA cf = {};
        cf.cbSize = sizeof cf;
        m_chat.SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
        return cf;
    }
    TestParent m_parent;
    CChatRichEdit m_chat;
};

}  // namespace

TEST_F(ChatTest, PiecesTakeTheirTagsFormats)
{
    m_chat.AppendTaggedText("ab<c=255>cd<e");
    EXPECT_EQ(Text(), "abcd<e");
    CHARFORMATA plain = FormatAt(0, 2), red = FormatAt(2, 4), rest = FormatAt(4, 6);
    EXPECT_EQ(red.crTextColor, RGB(255, 0, 0));
    EXPECT_EQ(red.yHeight, 180);  // the tag's default size
    EXPECT_STREQ(red.szFaceName, "宋体");
    EXPECT_NE(plain.crTextColor, RGB(255, 0, 0));
    EXPECT_EQ(rest.crTextColor, plain.crTextColor);  // "<e" without '>' is plain text
    EXPECT_FALSE(plain.dwEffects & (CFE_BOLD | CFE_ITALIC | CFE_UNDERLINE | CFE_LINK));

    m_chat.AppendTaggedText("<s=5000,e=bi>big<s=40>small");
    CHARFORMATA big = FormatAt(6, 9), small = FormatAt(9, 14);
    EXPECT_EQ(big.yHeight, 300);  // bounded by the pane's size limit
    EXPECT_TRUE(big.dwEffects & CFE_BOLD);
    EXPECT_TRUE(big.dwEffects & CFE_ITALIC);
    EXPECT_EQ(small.yHeight, 40);
    EXPECT_EQ(small.crTextColor, RGB(0, 0, 0));  // a tag without c= is black
    m_chat.AppendTaggedText("");
    m_chat.AppendTaggedText("<>");
    EXPECT_EQ(Text(), "abcd<ebigsmall");
}

TEST_F(ChatTest, LinksAreRememberedWithTheirTargets)
{
    m_chat.AppendTaggedText("<e=ul>under");
    CHARFORMATA under = FormatAt(0, 5);
    EXPECT_TRUE(under.dwEffects & CFE_UNDERLINE);
    EXPECT_FALSE(under.dwEffects & CFE_LINK);  // links are off
    int extra = 77;
    EXPECT_EQ(m_chat.FindLink("under", &extra), "");
    EXPECT_EQ(extra, 77);

    m_chat.SetLinkEnabled(1);
    m_chat.AppendTaggedText("<e=ul>plainlink<e=lp,l=http://www.game.cn/a>target");
    EXPECT_TRUE(FormatAt(5, 14).dwEffects & CFE_LINK);
    EXPECT_EQ(m_chat.FindLink("plainlink", &extra), "");  // a link without target
    EXPECT_EQ(extra, 0);
    EXPECT_EQ(m_chat.FindLink("target", &extra), "http://www.game.cn/a");
    EXPECT_EQ(extra, 1);
    m_chat.AppendTaggedText("<e=l,l=http://second.cn/>target");  // the later record wins
    EXPECT_EQ(m_chat.FindLink("target", &extra), "http://second.cn/");
    EXPECT_EQ(extra, 0);
    EXPECT_EQ(m_chat.FindLink("Target", &extra), "");  // exact text only
}

TEST_F(ChatTest, TextFromTheNetworkIsAppendedAsData)
{
    const std::string rtf = "{\\rtf1\\ansi {\\field{\\*\\fldinst HYPERLINK \"http://evil.cn/\"}{\\fldrslt click}}}";
    m_chat.AppendTaggedText(rtf);
    EXPECT_EQ(Text(), rtf);
    m_chat.SetLinkEnabled(1);
    m_chat.AppendTaggedText("\r\n<c=255>{\\urtf1 x}");
    EXPECT_NE(Text().find("{\\urtf1 x}"), std::string::npos);
    EXPECT_TRUE(m_chat.m_mapLinks.empty());
}

TEST_F(ChatTest, FacePicturesAreOleObjectsThatLeaveNoGdiObjects)
{
    std::string faces = TempFolder("dovi_chat_faces");
    ASSERT_TRUE(WriteSolidBmp(faces + "7.bmp", 16, 16, RGB(0, 200, 0)));
    DeleteFileA((faces + "8.bmp").c_str());
    m_chat.SetFaceFolder(faces.c_str());
    m_chat.AppendTaggedText("<z=7>smile");
    IRichEditOle* ole = m_chat.GetIRichEditOle();
    ASSERT_NE(ole, nullptr);
    EXPECT_EQ(ole->GetObjectCount(), 1);
    EXPECT_EQ(Text().substr(Text().size() - 5), "smile");
    m_chat.AppendTaggedText("<z=8>none<z=1234>x");  // missing files: text only
    EXPECT_EQ(ole->GetObjectCount(), 1);
    EXPECT_NE(Text().find("nonex"), std::string::npos);

    Pump(50);
    const int before = CountGdiObjects();
    for (int i = 0; i < 20; ++i) m_chat.AppendTaggedText("<z=7>again\r\n");
    Pump(100);
    EXPECT_EQ(ole->GetObjectCount(), 21);
    // Each picture's bitmap is given up once the object holds its copy; what is left is the
    // control's own drawing state, not one bitmap per face.
    EXPECT_LT(CountGdiObjects() - before, 10);
    ole->Release();
    DeleteFileA((faces + "7.bmp").c_str());
}

// A long evening at the table: the chat keeps its newest lines, takes the oldest out whole and
// from the start, stays read-only to the user, and the pictures of the lines it gave up go with
// them.
TEST_F(ChatTest, KeepsItsNewestLinesAndGivesUpTheOldest)
{
    std::string faces = TempFolder("dovi_chat_kept");
    ASSERT_TRUE(WriteSolidBmp(faces + "3.bmp", 16, 16, RGB(0, 0, 200)));
    m_chat.SetFaceFolder(faces.c_str());
    auto line = [](size_t i) { return "第" + std::to_string(i) + "行 大家好\r\n"; };
    m_chat.AppendTaggedText("<z=3>" + line(0));
    for (size_t i = 1; i < kChatTrimAt + 10; ++i) m_chat.AppendTaggedText("<c=255>" + line(i));
    IRichEditOle* ole = m_chat.GetIRichEditOle();
    ASSERT_NE(ole, nullptr);
    EXPECT_EQ(ole->GetObjectCount(), 0) << "the first line's picture went with it";
    ole->Release();
    EXPECT_LE(m_chat.m_Scrollback.Texts(), kChatTrimAt);
    EXPECT_GE(m_chat.m_Scrollback.Texts(), kChatKeptTexts);

    GETTEXTLENGTHEX query = {GTL_NUMCHARS | GTL_PRECISE, 1200};
    EXPECT_EQ(m_chat.SendMessage(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&query), 0),
              m_chat.m_Scrollback.Characters());
    std::vector<char> all(256 * 1024);
    GETTEXTEX get = {static_cast<DWORD>(all.size()), GT_USECRLF, CP_ACP, nullptr, nullptr};
    m_chat.SendMessage(EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(all.data()));
    const std::string text = all.data();
    const size_t first = kChatTrimAt + 10 - m_chat.m_Scrollback.Texts();
    EXPECT_EQ(text.compare(0, line(first).size(), line(first)), 0) << "a whole line first: " << text.substr(0, 40);
    EXPECT_EQ(text.substr(text.size() - line(kChatTrimAt + 10 - 1).size()), line(kChatTrimAt + 10 - 1));
    EXPECT_EQ(FormatAt(0, 3).crTextColor, RGB(255, 0, 0)) << "the kept lines keep their colours";
    EXPECT_TRUE(::GetWindowLongA(m_chat.m_hWnd, GWL_STYLE) & ES_READONLY);

    // Emptied as the pane empties it: counted afresh from there.
    m_chat.SendMessage(EM_SETREADONLY, FALSE);
    m_chat.SendMessage(EM_SETSEL, 0, -1);
    m_chat.SendMessage(WM_CLEAR);
    m_chat.SendMessage(EM_SETREADONLY, TRUE);
    m_chat.AppendTaggedText(line(7));
    EXPECT_EQ(m_chat.m_Scrollback.Texts(), 1u);
    EXPECT_EQ(m_chat.SendMessage(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&query), 0),
              m_chat.m_Scrollback.Characters());
    DeleteFileA((faces + "3.bmp").c_str());
}

TEST_F(ChatTest, ScrollsToTheEndAndShowsTheColours)
{
    for (int i = 0; i < 60; ++i) m_chat.AppendTaggedText("<c=255,s=300>红色的字 " + std::to_string(i) + "\r\n");
    Pump(100);
    EXPECT_GT(m_chat.SendMessage(EM_GETFIRSTVISIBLELINE), 30);
    Shot shot = Capture(m_chat.m_hWnd);
    int reds = 0;
    for (uint32_t p : shot.pixels)
        if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80) ++reds;
    EXPECT_GT(reds, 50);
}

TEST_F(ChatTest, AClickOnALinkReachesThePaneWithItsTarget)
{
    m_chat.SetLinkEnabled(1);
    m_chat.AppendTaggedText("see <e=lu,c=16711680,l=http://www.game.cn/rules>the rules here");
    Pump(100);
    std::string clicked;
    m_parent.onNotify = [&](NMHDR* h) -> LRESULT {
        if (h->code != EN_LINK) return 0;
        ENLINK* link = reinterpret_cast<ENLINK*>(h);
        if (link->msg != WM_LBUTTONUP) return 0;
        char text[256] = {};
        TEXTRANGEA range = {link->chrg, text};
        m_chat.SendMessage(EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
        int extra = 0;
        clicked = m_chat.FindLink(text, &extra);
        return 0;
    };
    POINTL at = {};
    m_chat.SendMessage(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), 8);
    POINT p = ScreenOf(m_chat.m_hWnd, at.x + 2, at.y + 6);
    ClickAt(p.x, p.y);
    EXPECT_TRUE(PumpUntil([&] { return !clicked.empty(); }, 2000));
    EXPECT_EQ(clicked, "http://www.game.cn/rules");
}
