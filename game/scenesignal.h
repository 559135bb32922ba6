// Scene signals: the messages the clients of one table exchange through the server (229500 to
// one chair, 229510 to the table), and the notification 229500 in which the server passes them
// on, or sends its own.
//
// The server relays a signal with the sending chair in the header's chair field and fills in the
// data of the relayed forms that carry the table's answer (the 打牌 / 不打 choices, the online
// list, the 五福报警 declaration); the signals no client sends (a player back or gone, a meld card,
// the broken connection) are the server's own, and their header's chair is none of the client's
// business: the server may leave -1 there. Which signal a player may have made is the server's to
// decide: it fills the data, and a client cannot tell a relay from the server's own.
//
// A received signal is checked whole before anything acts on it: the record holds its header and
// the data its length word (+36) announces; the sub-code is one the scene acts on or ignores; the
// sending chair is -1 or a chair of the table, and a chair of the table for the signals whose
// handling names the sender (auto-play, the pings); where the data names the sender too (打牌,
// 五福报警) it is the header's chair, and a 不打 names the chair after the sender; every chair and
// card in the data is in range. The data's ints sit at +38 and are read byte by byte. The
// sub-codes are the wire's (game/gamewire_layout.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/gamewire_layout.h"

enum : int32_t {
    kSignalTargetTable = -1,   // 229510
    kSignalTargetServer = -2,  // the one 229500 the client sends (auto-play)
    kSignalServerChair = -1,   // the header's chair of a signal no player sent
    kPlayChoiceInts = 65,      // 19840339: data[0] chair, [1..16] four ids by chair, [17..64] four groups of three
};

enum class SignalCheck {
    Ok,
    ShortRecord,     // shorter than the header, or than the data its length word announces
    TooLong,         // a length word above 512
    UnknownSubCode,  // not a sub-code the scene acts on or ignores
    BadSender,       // a header's chair that is neither -1 nor a chair of the table
    NotFromPlayer,   // a player's sub-code without a chair of the table as sender
    ShortData,       // less data than the sub-code's handler reads
    BadChair,        // a chair in the data outside 0..3
    NotSender,       // the data's chair is not the one the sender's signal names
    BadCard,         // a card in the data outside -1..79
};

struct SceneSignal {
    int32_t userId;
    int32_t senderChair;  // 0..3, or -1 when no player sent it
    int32_t target;
    int32_t gameId;
    int32_t subCode;
    int32_t wait;
    int32_t dataLength;   // bytes at data
    const uint8_t* data;  // inside the record

    int32_t IntCount() const { return dataLength / 4; }
    // data[i], read unaligned-safe; 0 beyond the data.
    int32_t Int(int32_t i) const;
    bool HasSender() const { return senderChair >= 0 && senderChair < 4; }
};

// Reads and checks a 229500 notification record of `length` bytes.
SignalCheck ReadSceneSignal(const uint8_t* record, size_t length, SceneSignal& out);
// A short text for the log.
const char* SignalCheckText(SignalCheck check);
// Whether a sub-code's handling names its sender, so that it needs a chair of the table in the
// header (auto-play, the pings and their answers, the turn time-out).
bool NeedsSendingChair(int32_t subCode);
