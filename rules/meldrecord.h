// A meld of the tile rules: up to four cards, where the claimed card came from, the meld type
// and the card count. Seven little-endian 32-bit words (28 bytes) wherever it is stored.
#pragma once

#include <cstdint>
#include <vector>

#include "rules/cardmodel.h"

struct MeldRecord {
    CardId m_Cards[4];          // -1 for an empty place
    int32_t m_Chair;            // the chair the claimed card came from (or the maker)
    int32_t m_Type;             // the meld type code
    int32_t m_Count;            // number of cards
};
static_assert(sizeof(MeldRecord) == 28, "MeldRecord is seven words");

typedef std::vector<MeldRecord> MeldArray;
