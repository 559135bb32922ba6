// Helpers of the rules tests: count tables built from index lists, and a guard that installs a
// card model for one test and puts the previous one back.
#pragma once

#include <cstring>
#include <initializer_list>
#include <vector>

#include "rules/cardmodel.h"

struct Table {
    CardCountTable t;
    Table() { std::memset(t, 0, sizeof t); }
    Table(std::initializer_list<int32_t> indexes) : Table()
    {
        for (int32_t i : indexes) ++t[i];
    }
    operator int32_t*() { return t; }
    operator const int32_t*() const { return t; }
    int32_t& operator[](int32_t i) { return t[i]; }
    bool operator==(const Table& o) const { return std::memcmp(t, o.t, sizeof t) == 0; }
};

class ModelGuard {
public:
    explicit ModelGuard(const CardModel& m) : m_Saved(GetCardModel()) { SetCardModel(m); }
    ~ModelGuard() { SetCardModel(m_Saved); }
private:
    CardModel m_Saved;
};

// Card ids of the game's deck: small (class 0) or capital (class 1) of a value 1..10, copy 0..3.
inline CardId Small(int32_t value, int32_t copy = 0) { return copy * 10 + value - 1; }
inline CardId Capital(int32_t value, int32_t copy = 0) { return 40 + copy * 10 + value - 1; }

// A default-model tile id of an index (the first id with that index).
inline CardId TileOf(int32_t index) { return FindCardIdByIndex(index, 0); }
