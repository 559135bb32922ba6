// Received scene signals: what passes the checks and what is refused before anything acts on it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/scenesignal.h"
#include "tests/common/bytes.h"

namespace {

using testbytes::Bytes;

// A 229500 record as the server passes it on: header, target, game id, sub-code, the length word
// and the data ints (unaligned at +38), then the two zero bytes.
Bytes Signal(int32_t chair, int32_t subCode, const std::vector<int32_t>& ints, int extraLength = 0)
{
    Bytes b;
    testbytes::Put32(b, chair < 0 ? 0 : 1000 + chair);
    testbytes::Put32(b, 12);
    testbytes::Put32(b, 3);
    testbytes::Put32(b, static_cast<uint32_t>(chair));
    testbytes::Put32(b, static_cast<uint32_t>(-1));
    testbytes::Put32(b, 77);
    testbytes::Put32(b, static_cast<uint32_t>(subCode));
    testbytes::Put32(b, 0);
    testbytes::Put32(b, 0);
    testbytes::Put16(b, static_cast<uint32_t>(4 * ints.size() + extraLength));
    for (int32_t v : ints) testbytes::Put32(b, static_cast<uint32_t>(v));
    testbytes::Put16(b, 0);
    return b;
}

SignalCheck Check(const Bytes& b, SceneSignal* out = nullptr)
{
    SceneSignal s;
    SignalCheck c = ReadSceneSignal(b.data(), b.size(), s);
    if (out) *out = s;
    return c;
}

std::vector<int32_t> PlayChosen(int32_t chair, int32_t card)
{
    std::vector<int32_t> v(kPlayChoiceInts, -1);
    v[0] = chair;
    v[5] = card;
    return v;
}

}  // namespace

TEST(SceneSignal, ReadsTheRecord)
{
    SceneSignal s;
    const Bytes autoPlay = Signal(2, kSignalAutoPlay, {1});
    ASSERT_EQ(Check(autoPlay, &s), SignalCheck::Ok);
    EXPECT_EQ(s.userId, 1002);
    EXPECT_EQ(s.senderChair, 2);
    EXPECT_TRUE(s.HasSender());
    EXPECT_EQ(s.target, -1);
    EXPECT_EQ(s.gameId, 77);
    EXPECT_EQ(s.subCode, kSignalAutoPlay);
    EXPECT_EQ(s.dataLength, 4);
    EXPECT_EQ(s.IntCount(), 1);
    EXPECT_EQ(s.Int(0), 1);
    EXPECT_EQ(s.Int(1), 0);  // beyond the data
    EXPECT_EQ(s.Int(-1), 0);

    const Bytes online = Signal(-1, kSignalPingList, {1, 0, 1, 1});
    ASSERT_EQ(Check(online, &s), SignalCheck::Ok);
    EXPECT_FALSE(s.HasSender());
    EXPECT_EQ(s.Int(3), 1);
    // The trailing zero bytes are not required.
    Bytes noTail = Signal(-1, kSignalBack, {3});
    noTail.resize(noTail.size() - 2);
    EXPECT_EQ(Check(noTail), SignalCheck::Ok);
}

TEST(SceneSignal, RefusedBeforeAnythingActs)
{
    struct Case {
        const char* what;
        Bytes record;
        SignalCheck expected;
    } cases[] = {
        // Relayed with the sending chair in the header, the data filled in by the server.
        {"play chosen by the sender", Signal(3, kSignalPlay, PlayChosen(3, 40)), SignalCheck::Ok},
        {"no play: the chair after the sender is asked", Signal(2, kSignalNoPlay, {1, -1}), SignalCheck::Ok},
        {"the banker covered a card", Signal(0, kSignalNoPlay, {3, 17}), SignalCheck::Ok},
        {"alarm by the sender", Signal(1, kSignalReport, {1}), SignalCheck::Ok},
        {"online list for the asking chair", Signal(2, kSignalPingList, {1, 1, 0, 1}), SignalCheck::Ok},
        {"the players' own", Signal(0, kSignalPing, {}), SignalCheck::Ok},
        {"ping answer", Signal(3, kSignalPong, {}), SignalCheck::Ok},
        {"turn time-out", Signal(1, kSignalTurnTimeout, {}), SignalCheck::Ok},
        // The server's own, whatever chair it leaves in the header.
        {"offline, no sender", Signal(-1, kSignalOffline, {0}), SignalCheck::Ok},
        {"back, with a chair", Signal(0, kSignalBack, {1}), SignalCheck::Ok},
        {"meld card", Signal(-1, kSignalMeldCard, {1, 79}), SignalCheck::Ok},
        {"broken", Signal(-1, kSignalBroken, {}), SignalCheck::Ok},
        {"broken, with a chair", Signal(2, kSignalBroken, {}), SignalCheck::Ok},
        {"play chosen, no sender", Signal(-1, kSignalPlay, PlayChosen(3, 40)), SignalCheck::Ok},
        {"no play, no sender", Signal(-1, kSignalNoPlay, {2, -1}), SignalCheck::Ok},
        {"alarm, no sender", Signal(-1, kSignalReport, {0}), SignalCheck::Ok},

        {"play chosen for another chair", Signal(2, kSignalPlay, PlayChosen(3, 40)), SignalCheck::NotSender},
        {"no play naming the sender", Signal(2, kSignalNoPlay, {2, -1}), SignalCheck::NotSender},
        {"no play naming the chair before", Signal(2, kSignalNoPlay, {3, -1}), SignalCheck::NotSender},
        {"alarm for another chair", Signal(1, kSignalReport, {0}), SignalCheck::NotSender},
        {"a server's auto-play", Signal(-1, kSignalAutoPlay, {1}), SignalCheck::NotFromPlayer},
        {"a ping without a sender", Signal(-1, kSignalPing, {}), SignalCheck::NotFromPlayer},
        {"sender chair 4", Signal(4, kSignalPing, {}), SignalCheck::BadSender},
        {"sender chair -2", Signal(-2, kSignalBroken, {}), SignalCheck::BadSender},
        {"sender chair 255 relaying 打牌", Signal(255, kSignalPlay, PlayChosen(3, 40)), SignalCheck::BadSender},
        {"unknown in the range", Signal(-1, 19840330, {}), SignalCheck::UnknownSubCode},
        {"below the range", Signal(-1, 19840323, {}), SignalCheck::UnknownSubCode},
        {"chair 4 in the data", Signal(-1, kSignalOffline, {4}), SignalCheck::BadChair},
        {"chair -1 in the data", Signal(-1, kSignalReport, {-1}), SignalCheck::BadChair},
        {"chair 9 in a relayed alarm", Signal(1, kSignalReport, {9}), SignalCheck::BadChair},
        {"meld card 80", Signal(-1, kSignalMeldCard, {1, 80}), SignalCheck::BadCard},
        {"meld card none", Signal(-1, kSignalMeldCard, {1, -1}), SignalCheck::BadCard},
        {"play chosen card -2", Signal(0, kSignalPlay, PlayChosen(0, -2)), SignalCheck::BadCard},
        {"play chosen card 80", Signal(3, kSignalPlay, PlayChosen(3, 80)), SignalCheck::BadCard},
        {"covered card 80", Signal(0, kSignalNoPlay, {3, 80}), SignalCheck::BadCard},
        {"play chosen chair 9", Signal(-1, kSignalPlay, PlayChosen(9, 1)), SignalCheck::BadChair},
        {"play chosen short", Signal(3, kSignalPlay, std::vector<int32_t>(64, 3)), SignalCheck::ShortData},
        {"no data for the back notice", Signal(-1, kSignalBack, {}), SignalCheck::ShortData},
        {"three of four online ints", Signal(-1, kSignalPingList, {1, 1, 1}), SignalCheck::ShortData},
        {"length word beyond the record", Signal(-1, kSignalBack, {1}, 8), SignalCheck::ShortRecord},
        {"header only", Bytes(37, 0), SignalCheck::ShortRecord},
    };
    for (const auto& c : cases) EXPECT_EQ(Check(c.record), c.expected) << c.what;

    // A length word above 512, even with the bytes there.
    std::vector<int32_t> many(130, 0);
    EXPECT_EQ(Check(Signal(-1, kSignalPingList, many)), SignalCheck::TooLong);
    SceneSignal s;
    EXPECT_EQ(ReadSceneSignal(nullptr, 100, s), SignalCheck::ShortRecord);
}

TEST(SceneSignal, TheSubCodesWhoseHandlingNamesTheSender)
{
    for (int32_t code : {kSignalAutoPlay, kSignalPing, kSignalPingIdle, kSignalPong, kSignalTurnTimeout})
        EXPECT_TRUE(NeedsSendingChair(code)) << code;
    for (int32_t code : {kSignalBack, kSignalOffline, kSignalMeldCard, kSignalBroken, kSignalPingList, kSignalPlay,
                         kSignalNoPlay, kSignalReport})
        EXPECT_FALSE(NeedsSendingChair(code)) << code;
    EXPECT_FALSE(NeedsSendingChair(19840328));
}
