// Hostile modes of the stand-in server: bad input for the client after the greeting, the version
// reply or the enter reply. Every mode is seeded (the same seed sends the same bytes), logs what it
// sends and finishes within a few seconds.
#pragma once
#include <cstdint>
#include <string>

#include "testbed/server/peerlink.h"

struct HostileOptions {
    std::string kind;           // empty: none; see HostileKindKnown
    std::string after = "enter";  // greeting, version, enter or running
    uint32_t seed = 1;
    const uint8_t* keyForRecord = nullptr;  // the packet key (for the hand-made record)
    int count = 200;            // notifications of a burst, bytes of a trickle (0: the whole frame)
};

bool HostileKindKnown(const std::string& kind);

// Sends the attack. `sequence` is the sequence of the request just answered (0 after the greeting).
void RunHostile(ServerPeer& peer, const HostileOptions& o, int32_t sequence);
