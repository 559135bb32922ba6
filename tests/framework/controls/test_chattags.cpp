#include "framework/controls/chattags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ChatTags, PiecesBeforeEveryAngleBracket)
{
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    } cases[] = {
        {"", {""}},
        {"plain", {"plain"}},
        {"ab<c=255>cd<e", {"ab", "<c=255>cd", "<e"}},
        {"<s=1>x", {"", "<s=1>x"}},
        {"<<>", {"", "<", "<>"}},
        {"a<", {"a", "<"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitChatPieces(c.text), c.pieces) << c.text;

    std::string tag, text;
    EXPECT_TRUE(SplitChatTag("<c=255>cd>x", &tag, &text));
    EXPECT_EQ(tag, "<c=255>");
    EXPECT_EQ(text, "cd>x");
    EXPECT_FALSE(SplitChatTag("<e", &tag, &text));  // no '>': all text
    EXPECT_EQ(text, "<e");
    EXPECT_FALSE(SplitChatTag("x>y", &tag, &text));
    EXPECT_EQ(text, "x>y");
}

TEST(ChatTags, KeysValuesAndBounds)
{
    ChatTagFormat f;
    ParseChatTag("<>", 300, true, &f);
    EXPECT_EQ(f.height, 180);  // the tag's defaults, not the control's
    EXPECT_EQ(f.color, 0u);
    EXPECT_STREQ(f.face, "宋体");
    EXPECT_EQ(f.faceNumber, kChatNoFace);

    ParseChatTag("<s=5000,c=255>", 300, true, &f);
    EXPECT_EQ(f.height, 300);
    EXPECT_EQ(f.color, 255u);
    ParseChatTag("<s=-40 c= 65280>", 300, true, &f);  // blanks separate keys too; no lower bound
    EXPECT_EQ(f.height, -40);
    EXPECT_EQ(f.color, 65280u);

    ParseChatTag("<l=ab,c=255>", 300, true, &f);
    EXPECT_EQ(f.color, 255u);
    EXPECT_STREQ(f.link, "ab");
    ParseChatTag("<l=abc=1,c=255>", 300, true, &f);  // the first c= follows a letter: absent
    EXPECT_EQ(f.color, 0u);
    EXPECT_STREQ(f.link, "abc=1");

    ParseChatTag("<f=黑体>", 300, true, &f);
    EXPECT_STREQ(f.face, "黑体");
    ParseChatTag(std::string("<f=") + std::string(40, 'F') + ">", 300, true, &f);
    EXPECT_EQ(std::string(f.face), std::string(31, 'F'));
    ParseChatTag(std::string("<l=") + std::string(300, 'L') + ",e=l>", 300, true, &f);
    EXPECT_EQ(std::string(f.link).size(), 255u);
    // A cut never leaves half a double-byte character.
    std::string faces = "<f=";
    for (int i = 0; i < 20; ++i) faces += "黑";
    ParseChatTag(faces + ">", 300, true, &f);
    EXPECT_EQ(std::string(f.face).size(), 30u);
}

TEST(ChatTags, EffectsLinksAndFaces)
{
    ChatTagFormat f;
    ParseChatTag("<e=ul>", 300, false, &f);
    EXPECT_EQ(f.effects, static_cast<uint32_t>(kChatUnderline));  // links off: no link
    ParseChatTag("<e=ul>", 300, true, &f);
    EXPECT_EQ(f.effects, static_cast<uint32_t>(kChatUnderline | kChatLink));
    EXPECT_EQ(f.signedOpen, 0);
    ParseChatTag("<e=pbix?,l=http://a.cn/>", 300, true, &f);
    EXPECT_EQ(f.effects, static_cast<uint32_t>(kChatBold | kChatItalic));
    EXPECT_EQ(f.signedOpen, 1);
    EXPECT_STREQ(f.link, "http://a.cn/");

    ParseChatTag("<z=7>", 300, true, &f);
    EXPECT_EQ(f.faceNumber, 7);
    ParseChatTag("<z=1234>", 300, true, &f);
    EXPECT_EQ(f.faceNumber, 123);
    ParseChatTag("<c=1z=5>", 300, true, &f);  // z= after a digit is absent
    EXPECT_EQ(f.faceNumber, kChatNoFace);
    ParseChatTag("<z=", 300, true, &f);
    EXPECT_EQ(f.faceNumber, 0);
}
