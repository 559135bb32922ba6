// The game's request records at the byte, as the server's rules read them, and the senders'
// result mapping.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/gamerequests.h"
#include "zel/zelframe.h"

namespace {

const OwnSeat kOwn = {{1001, 12, 3, 2}, "0123456789abcdef0123456789abcdefXYZ"};

const uint8_t* Bytes(const void* p)
{
    return static_cast<const uint8_t*>(p);
}
int32_t At(const void* p, int offset)
{
    return ZelGetInt(Bytes(p) + offset);
}

void ExpectHeader(const void* p, const PlayRequestHeader& h)
{
    EXPECT_EQ(At(p, 0), h.m_UserId);
    EXPECT_EQ(At(p, 4), h.m_Room);
    EXPECT_EQ(At(p, 8), h.m_Table);
    EXPECT_EQ(At(p, 12), h.m_Chair);
}

// Every byte from `from` to `to` is zero.
void ExpectZero(const void* p, int from, int to)
{
    for (int i = from; i < to; ++i) ASSERT_EQ(Bytes(p)[i], 0) << "byte " << i;
}

}  // namespace

TEST(GameRequests, Timeouts)
{
    EXPECT_EQ(GetGameRequestTimeout(221080), 5);
    EXPECT_EQ(GetGameRequestTimeout(400006), 5);
    EXPECT_EQ(GetGameRequestTimeout(220001), 5);
    // Exactly 220000 is the framework's, with its default.
    EXPECT_EQ(GetGameRequestTimeout(220000), 10);
    EXPECT_EQ(GetGameRequestTimeout(200110), 30);
    EXPECT_EQ(GetGameRequestTimeout(201140), 10);
    EXPECT_FALSE(IsGameRequestCode(220000));
    EXPECT_TRUE(IsGameRequestCode(220001));
}

TEST(GameRequests, Discard)
{
    DiscardRequest r;
    const CardId card = 47;
    ASSERT_EQ(BuildDiscardRecord(r, kOwn, kOwn.header, &card, 1), 108);
    ExpectHeader(&r, kOwn.header);
    EXPECT_EQ(At(&r, 16), 0);  // own discard
    EXPECT_EQ(At(&r, 20), 3);
    EXPECT_EQ(At(&r, 24), 2);
    EXPECT_EQ(At(&r, 28), 1001);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r) + 32), "0123456789abcdef0123456789abcde");
    ExpectZero(&r, 64, 80);
    EXPECT_EQ(At(&r, 80), 1);
    ExpectZero(&r, 84, 100);
    EXPECT_EQ(At(&r, 100), 1);
    EXPECT_EQ(At(&r, 104), 47);
    EXPECT_EQ(At(&r, 108), -1);  // the rest of the 64 places
    EXPECT_EQ(At(&r, 104 + 4 * 63), -1);

    // On behalf of the current chair: its user and chair in the header, no card: 104 bytes.
    const PlayRequestHeader other = {2002, 12, 3, 1};
    ASSERT_EQ(BuildDiscardRecord(r, kOwn, other, nullptr, 0), 104);
    ExpectHeader(&r, other);
    EXPECT_EQ(At(&r, 16), 1);
    EXPECT_EQ(At(&r, 24), 2);
    EXPECT_EQ(At(&r, 28), 1001);
    EXPECT_EQ(At(&r, 80), 0);
    EXPECT_EQ(At(&r, 100), 0);
    EXPECT_EQ(At(&r, 104), -1);

    EXPECT_EQ(BuildDiscardRecord(r, kOwn, kOwn.header, &card, 65), 0);
    EXPECT_EQ(BuildDiscardRecord(r, kOwn, kOwn.header, &card, -1), 0);
    EXPECT_EQ(BuildDiscardRecord(r, kOwn, kOwn.header, nullptr, 1), 0);
}

TEST(GameRequests, TurnPass)
{
    TurnPassRequest r;
    const PlayRequestHeader other = {2002, 12, 3, 1};
    ASSERT_EQ(BuildTurnPassRecord(r, kOwn, other), 96);
    ExpectHeader(&r, other);
    EXPECT_EQ(At(&r, 16), 0);
    EXPECT_EQ(At(&r, 20), 3);
    EXPECT_EQ(At(&r, 24), 2);
    EXPECT_EQ(At(&r, 28), 1001);
    ExpectZero(&r, 32, 96);

    uint8_t reply[80], out[60];
    for (int i = 0; i < 80; ++i) reply[i] = static_cast<uint8_t>(i + 1);
    EXPECT_TRUE(TakeTurnPassReply(true, 10, reply, 60, out));
    EXPECT_EQ(memcmp(out, reply, 60), 0);
    // A short reply is not copied, but the result still counts.
    EXPECT_TRUE(TakeTurnPassReply(true, 10, reply, 59, out));
    ExpectZero(out, 0, 60);
    EXPECT_FALSE(TakeTurnPassReply(true, 1010, reply, 60, out));
    EXPECT_FALSE(TakeTurnPassReply(false, 10, nullptr, 0, out));
}

TEST(GameRequests, Claims)
{
    const CardInPlay inPlay = {1, 33};
    PassRequest pass;
    ASSERT_EQ(BuildPassRecord(pass, kOwn, inPlay), 40);
    ExpectHeader(&pass, kOwn.header);
    EXPECT_EQ(At(&pass, 16), 1);
    EXPECT_EQ(At(&pass, 20), 33);
    ExpectZero(&pass, 24, 40);

    BigCardRequest r;

    const CardId two[2] = {3, 13};
    ASSERT_EQ(BuildPengRecord(r, kOwn, inPlay, two), 64);
    EXPECT_EQ(At(&r, 24), 3);
    EXPECT_EQ(At(&r, 28), 13);
    EXPECT_EQ(At(&r, 32), -1);
    ExpectZero(&r, 36, 64);
    // The rules read the same record.
    EXPECT_EQ(r.Operation()->m_FromChair, 1);
    EXPECT_EQ(r.Operation()->m_Card, 33);
    EXPECT_EQ(r.Chair(), 2);

    const CardId three[3] = {3, 13, 23};
    ASSERT_EQ(BuildFourCardRecord(r, kOwn, inPlay, three), 64);
    EXPECT_EQ(At(&r, 24), 3);
    EXPECT_EQ(At(&r, 28), 13);
    EXPECT_EQ(At(&r, 32), 23);
    ExpectZero(&r, 36, 64);

    HuRequest hu;
    ASSERT_EQ(BuildHuRecord(hu, kOwn, 1, 33, 0), 48);
    ExpectHeader(&hu, kOwn.header);
    EXPECT_EQ(At(&hu, 16), 1);
    EXPECT_EQ(At(&hu, 20), 33);
    EXPECT_EQ(At(&hu, 24), 0);
    ExpectZero(&hu, 28, 48);
    ASSERT_EQ(BuildHuRecord(hu, kOwn, 3, -1, 0x8000), 48);
    EXPECT_EQ(At(&hu, 16), 3);
    EXPECT_EQ(At(&hu, 20), -1);
    EXPECT_EQ(At(&hu, 24), 0x8000);
}

TEST(GameRequests, Chi)
{
    struct Case {
        CardId groups[9];
        int32_t further;
        CardId own0, own1;
    } cases[] = {
        {{31, 32, 33, -1, -1, -1, -1, -1, -1}, 0, 31, 32},
        {{33, 34, 35, 30, 31, 32, -1, -1, -1}, 1, 34, 35},
        {{32, 33, 34, 30, 31, 32, 35, 36, 37}, 2, 32, 34},
        // A third group without a second still counts two, as the server reads it.
        {{31, 33, 32, -1, -1, -1, 5, 6, 7}, 2, 31, 32},
    };
    const CardInPlay inPlay = {1, 33};
    for (const auto& c : cases) {
        BigCardRequest r;
        ASSERT_EQ(BuildChiRecord(r, kOwn, inPlay, c.groups), 88);
        ExpectHeader(&r, kOwn.header);
        EXPECT_EQ(At(&r, 16), 1);
        EXPECT_EQ(At(&r, 20), 33);
        EXPECT_EQ(At(&r, 24), c.own0);
        EXPECT_EQ(At(&r, 28), c.own1);
        EXPECT_EQ(At(&r, 32), 33);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(At(&r, 36 + 4 * i), c.groups[3 + i]);
        EXPECT_EQ(At(&r, 60), c.further);
        EXPECT_EQ(r.m_Combinations, c.further);
        ExpectZero(&r, 64, 88);
    }
    // A first group without the card in play makes no chi of it.
    BigCardRequest r;
    const CardId wrong[9] = {30, 31, 32, -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(BuildChiRecord(r, kOwn, inPlay, wrong), 0);
    const CardId any[9] = {-1, 31, 32, -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(BuildChiRecord(r, kOwn, CardInPlay{1, -1}, any), 0);
}

TEST(GameRequests, SmallRecords)
{
    uint8_t b[80];
    memset(b, 0xCC, sizeof b);
    ASSERT_EQ(BuildViewCardsRecord(b, kOwn), 32);
    ExpectHeader(b, kOwn.header);
    ExpectZero(b, 16, 32);

    memset(b, 0xCC, sizeof b);
    ASSERT_EQ(BuildViewAnswerRecord(b, kOwn, 3003, 5), 40);
    EXPECT_EQ(At(b, 16), 3003);
    EXPECT_EQ(At(b, 20), 1);
    ExpectZero(b, 24, 40);

    memset(b, 0xCC, sizeof b);
    ASSERT_EQ(BuildLeaveAnswerRecord(b, kOwn, 4004, 0), 40);
    EXPECT_EQ(At(b, 16), 4004);
    EXPECT_EQ(At(b, 20), 0);
    ExpectZero(b, 24, 40);

    // The reason: at most 63 bytes, never cut inside a character, zero-padded.
    memset(b, 0xCC, sizeof b);
    const std::string reason = std::string(62, 'a') + "\xb0\xa1";
    ASSERT_EQ(BuildLeaveGameRecord(b, kOwn, reason.c_str()), 80);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 16)), std::string(62, 'a'));
    ExpectZero(b, 16 + 62, 80);
    ASSERT_EQ(BuildLeaveGameRecord(b, kOwn, "\xce\xd2\xd3\xd0\xca\xc2"), 80);  // 我有事
    EXPECT_STREQ(reinterpret_cast<char*>(b + 16), "\xce\xd2\xd3\xd0\xca\xc2");
}

TEST(GameRequests, Signals)
{
    uint8_t b[kSignalRecordBase + kSignalMaxData];
    bool cut = true;
    ASSERT_EQ(BuildSignalRecord(b, kOwn, -1, 77, 19840335, nullptr, 0, 0, &cut), 40);
    EXPECT_FALSE(cut);
    ExpectHeader(b, kOwn.header);
    EXPECT_EQ(At(b, 16), -1);
    EXPECT_EQ(At(b, 20), 77);
    EXPECT_EQ(At(b, 24), 19840335);
    EXPECT_EQ(At(b, 28), 0);
    EXPECT_EQ(At(b, 32), 0);
    ExpectZero(b, 36, 40);

    const int32_t on = 1;
    ASSERT_EQ(BuildSignalRecord(b, kOwn, -2, 77, 19840327, &on, 4, 1, &cut), 44);
    EXPECT_EQ(At(b, 16), -2);
    EXPECT_EQ(At(b, 32), 1);
    EXPECT_EQ(b[36], 4);
    EXPECT_EQ(b[37], 0);
    EXPECT_EQ(At(b, 38), 1);  // unaligned, as the record has it
    ExpectZero(b, 42, 44);

    uint8_t big[600];
    memset(big, 7, sizeof big);
    ASSERT_EQ(BuildSignalRecord(b, kOwn, -1, 77, 19840340, big, 600, 0, &cut), 40 + 512);
    EXPECT_TRUE(cut);
    EXPECT_EQ(b[36] | (b[37] << 8), 512);
    EXPECT_EQ(b[38 + 511], 7);
    EXPECT_EQ(BuildSignalRecord(b, kOwn, -1, 77, 19840340, big, -5, 0, nullptr), 40);
}

TEST(GameRequests, ResultMapping)
{
    EXPECT_EQ(ResultOrNotSent(true, 10), 10);
    EXPECT_EQ(ResultOrNotSent(true, 1010), 1010);
    EXPECT_EQ(ResultOrNotSent(false, 1030), kGameResultNotMade);
    EXPECT_TRUE(IsClaimTaken(10));
    EXPECT_TRUE(IsClaimTaken(210050));
    EXPECT_FALSE(IsClaimTaken(1010));
    EXPECT_FALSE(IsClaimTaken(kGameResultNotMade));
}
