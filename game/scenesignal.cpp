#include "game/scenesignal.h"

#include <cstring>

#include "zel/zelframe.h"

namespace {

// Which chair of the data the signal's sender must be: none, the sender itself, or the chair
// after it in turn (a 不打 or a covered card names the chair asked next).
enum class Agrees { None, Sender, ChairAfterSender };

// What each sub-code's handler reads: whether it names the sender, the ints of data, and which
// of them are chairs and cards.
struct SignalShape {
    int32_t subCode;
    bool needsSender;
    int32_t ints;
    int32_t chairAt;     // index of a chair in the data, -1 none
    Agrees agrees;       // how that chair stands to a sending chair
    int32_t cardFrom;    // first index of card ids, -1 none
    int32_t cardTo;      // one past the last
    bool cardMayBeNone;  // -1 allowed among the cards
};

constexpr SignalShape kShapes[] = {
    {kSignalBack, false, 1, 0, Agrees::None, -1, -1, false},
    {kSignalOffline, false, 1, 0, Agrees::None, -1, -1, false},
    {kSignalMeldCard, false, 2, 0, Agrees::None, 1, 2, false},
    {kSignalAutoPlay, true, 1, -1, Agrees::None, -1, -1, false},
    {kSignalBroken, false, 0, -1, Agrees::None, -1, -1, false},
    {kSignalPing, true, 0, -1, Agrees::None, -1, -1, false},
    {kSignalPingIdle, true, 0, -1, Agrees::None, -1, -1, false},
    {kSignalPingList, false, 4, -1, Agrees::None, -1, -1, false},
    {kSignalPong, true, 0, -1, Agrees::None, -1, -1, false},
    {kSignalPlay, false, kPlayChoiceInts, 0, Agrees::Sender, 1, kPlayChoiceInts, true},
    {kSignalNoPlay, false, 2, 0, Agrees::ChairAfterSender, 1, 2, true},
    {kSignalReport, false, 1, 0, Agrees::Sender, -1, -1, false},
    {kSignalTurnTimeout, true, 0, -1, Agrees::None, -1, -1, false},
};

const SignalShape* FindShape(int32_t subCode)
{
    for (const auto& s : kShapes)
        if (s.subCode == subCode) return &s;
    return nullptr;
}

bool IsChair(int32_t chair)
{
    return chair >= 0 && chair < 4;
}

// The chair whose turn follows: the turn goes from chair c to (c + 3) mod 4.
int32_t ChairAfter(int32_t chair)
{
    return (chair + 3) % 4;
}

}  // namespace

int32_t SceneSignal::Int(int32_t i) const
{
    if (i < 0 || i >= IntCount()) return 0;
    return ZelGetInt(data + 4 * i);
}

bool NeedsSendingChair(int32_t subCode)
{
    const SignalShape* s = FindShape(subCode);
    return s && s->needsSender;
}

SignalCheck ReadSceneSignal(const uint8_t* record, size_t length, SceneSignal& out)
{
    out = SceneSignal{};
    if (!record || length < static_cast<size_t>(kSignalHeaderBytes)) return SignalCheck::ShortRecord;
    SignalHeader h;
    memcpy(&h, record, kSignalHeaderBytes);
    const int32_t dataLength = h.m_Length[0] | (h.m_Length[1] << 8);
    if (dataLength > kSignalMaxData) return SignalCheck::TooLong;
    if (length - kSignalHeaderBytes < static_cast<size_t>(dataLength)) return SignalCheck::ShortRecord;
    out.userId = h.m_Header.m_UserId;
    out.senderChair = h.m_Header.m_Chair;
    out.target = h.m_Target;
    out.gameId = h.m_GameId;
    out.subCode = h.m_SubCode;
    out.wait = h.m_Waits;
    out.dataLength = dataLength;
    out.data = record + kSignalHeaderBytes;

    const SignalShape* shape = FindShape(out.subCode);
    if (!shape) return SignalCheck::UnknownSubCode;
    if (!out.HasSender() && out.senderChair != kSignalServerChair) return SignalCheck::BadSender;
    if (shape->needsSender && !out.HasSender()) return SignalCheck::NotFromPlayer;
    if (out.IntCount() < shape->ints) return SignalCheck::ShortData;
    if (shape->chairAt >= 0) {
        const int32_t chair = out.Int(shape->chairAt);
        if (!IsChair(chair)) return SignalCheck::BadChair;
        if (out.HasSender()) {
            if (shape->agrees == Agrees::Sender && chair != out.senderChair) return SignalCheck::NotSender;
            if (shape->agrees == Agrees::ChairAfterSender && chair != ChairAfter(out.senderChair))
                return SignalCheck::NotSender;
        }
    }
    for (int32_t i = shape->cardFrom; i >= 0 && i < shape->cardTo; ++i) {
        const int32_t card = out.Int(i);
        if ((card < 0 || card > 79) && !(card == -1 && shape->cardMayBeNone)) return SignalCheck::BadCard;
    }
    return SignalCheck::Ok;
}

const char* SignalCheckText(SignalCheck check)
{
    switch (check) {
    case SignalCheck::Ok: return "ok";
    case SignalCheck::ShortRecord: return "record shorter than its header and data";
    case SignalCheck::TooLong: return "data length above 512";
    case SignalCheck::UnknownSubCode: return "unknown sub-code";
    case SignalCheck::BadSender: return "sending chair out of range";
    case SignalCheck::NotFromPlayer: return "player's sub-code without a sending chair";
    case SignalCheck::NotSender: return "the data's chair is not the sender's";
    case SignalCheck::ShortData: return "less data than the sub-code reads";
    case SignalCheck::BadChair: return "chair out of range";
    case SignalCheck::BadCard: return "card out of range";
    }
    return "?";
}
