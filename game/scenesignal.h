// Scene signals: the messages the clients of one table exchange through the server (229500 to
// one chair, 229510 to the table), and the notification 229500 in which the server passes them
// on, or sends its own.
//
// A received signal is checked whole before anything acts on it: the record holds its header and
// the data its length word (+36) announces; the sub-code is one the scene acts on; the signals
// only the server makes (a player back or gone, the online list, the opening's choices, ...) are
// taken only as the server's, and the players' own only from a chair of the table; every chair
// and card in the data is in range. The server marks its own signals with chair -1 in the header
// (no player sent them) and writes the sending chair into the header of every signal it relays,
// so a player cannot pose as the server. The data's ints sit at +38 and are read byte by byte.
// The sub-codes are the wire's (game/gamewire_layout.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/gamewire_layout.h"

enum : int32_t {
    kSignalTargetTable = -1,   // 229510
    kSignalTargetServer = -2,  // the one 229500 the client sends (auto-play)
    kSignalServerChair = -1,   // header chair of the server's own signals
    kPlayChoiceInts = 65,      // 19840339: data[0] chair, [1..16] four ids by chair, [17..64] four groups of three
};

enum class SignalCheck {
    Ok,
    ShortRecord,     // shorter than the header, or than the data its length word announces
    TooLong,         // a length word above 512
    UnknownSubCode,  // not a sub-code the scene acts on or ignores
    NotFromServer,   // a server's sub-code with a player's header
    NotFromPlayer,   // a player's sub-code without a chair of the table as sender
    ShortData,       // less data than the sub-code's handler reads
    BadChair,        // a chair in the data outside 0..3
    BadCard,         // a card in the data outside -1..79
};

struct SceneSignal {
    int32_t userId;
    int32_t senderChair;  // 0..3, or -1 for the server
    int32_t target;
    int32_t gameId;
    int32_t subCode;
    int32_t wait;
    int32_t dataLength;   // bytes at data
    const uint8_t* data;  // inside the record

    int32_t IntCount() const { return dataLength / 4; }
    // data[i], read unaligned-safe; 0 beyond the data.
    int32_t Int(int32_t i) const;
    bool FromServer() const { return senderChair == kSignalServerChair; }
};

// Reads and checks a 229500 notification record of `length` bytes.
SignalCheck ReadSceneSignal(const uint8_t* record, size_t length, SceneSignal& out);
// A short text for the log.
const char* SignalCheckText(SignalCheck check);
// Which origin a sub-code needs: true for the server's, false for a player's.
bool IsServerSignal(int32_t subCode);
