// Card model and hand counts.
#include "rules/cardmodel.h"

#include "zel/zellog.h"

namespace {

// The six slots, constant-initialised so that they hold the defaults before any static
// constructor runs (the rules object installs its model during static construction).
CardClassFn g_Class = GetDefaultCardClass;
CardValueFn g_Value = GetDefaultCardValue;
CardIndexTestFn g_IsFlower = DefaultIsFlowerIndex;
CardIndexTestFn g_IsHonour = DefaultIsHonourIndex;
CardIndexTestFn g_IsWild = DefaultIsWildIndex;
WildSubstituteFn g_Substitute = DefaultWildSubstitute;

}  // namespace

// -- the model ----------------------------------------------------------------------------------

void SetCardModel(CardClassFn cls, CardValueFn value, CardIndexTestFn isFlower,
                  CardIndexTestFn isHonour, CardIndexTestFn isWild, WildSubstituteFn substitute)
{
    // The slots are shared by all lookups in the program, so a new model takes effect everywhere
    // at once. Each call writes all six, and a null entry means the default, so nothing of the
    // previous model remains.
    g_Class = cls ? cls : GetDefaultCardClass;
    g_Value = value ? value : GetDefaultCardValue;
    g_IsFlower = isFlower ? isFlower : DefaultIsFlowerIndex;
    g_IsHonour = isHonour ? isHonour : DefaultIsHonourIndex;
    g_IsWild = isWild ? isWild : DefaultIsWildIndex;
    g_Substitute = substitute ? substitute : DefaultWildSubstitute;
}

void SetCardModel(const CardModel& m)
{
    SetCardModel(m.m_Class, m.m_Value, m.m_IsFlower, m.m_IsHonour, m.m_IsWild, m.m_Substitute);
}

// Returns a copy of the slots, which can be passed back to SetCardModel later to restore the
// model.
CardModel GetCardModel()
{
    return CardModel{g_Class, g_Value, g_IsFlower, g_IsHonour, g_IsWild, g_Substitute};
}

CardModel DefaultCardModel()
{
    return CardModel{GetDefaultCardClass, GetDefaultCardValue, DefaultIsFlowerIndex,
                     DefaultIsHonourIndex, DefaultIsWildIndex, DefaultWildSubstitute};
}

CardModel BigCardModel()
{
    // Only class and value differ from the default model. Cards of this model have indexes 1 to
    // 20, which the default tests treat neither as flowers, from 40 up, nor as honours, 31 to 37.
    return CardModel{GetBigCardClass, GetBigCardValue, DefaultIsFlowerIndex,
                     DefaultIsHonourIndex, DefaultIsWildIndex, DefaultWildSubstitute};
}

int32_t GetCardClass(CardId id, uint32_t flags) { return g_Class(id, flags); }
int32_t GetCardValue(CardId id, uint32_t flags) { return g_Value(id, flags); }
int32_t IsFlowerIndex(int32_t index, CardId w1, CardId w2, uint32_t flags)
{
    return g_IsFlower(index, w1, w2, flags);
}
int32_t IsHonourIndex(int32_t index, CardId w1, CardId w2, uint32_t flags)
{
    return g_IsHonour(index, w1, w2, flags);
}
int32_t IsWildIndex(int32_t index, CardId w1, CardId w2, uint32_t flags)
{
    return g_IsWild(index, w1, w2, flags);
}
int32_t GetWildSubstitute(int32_t i1, int32_t i2, uint32_t flags)
{
    return g_Substitute(i1, i2, flags);
}

// -- default operations ---------------------------------------------------------------------------

int32_t GetDefaultCardClass(CardId id, uint32_t)
{
    // The ids run in blocks: three of 36 (four copies of nine values), one of 28 (four copies of
    // seven) and one of 16 single cards. Everything else has class -1.
    if (id < 0) return -1;
    if (id < 36) return 0;
    if (id < 72) return 1;
    if (id < 108) return 2;
    if (id < 136) return 3;
    if (id < 152) return 4;
    return -1;
}

int32_t GetDefaultCardValue(CardId id, uint32_t)
{
    if (id < 0) return 0;
    // One modulo serves all three blocks, because each starts at a multiple of 9. Id 40 has class
    // 1 and value 5, so its index is 15.
    if (id < 108) return id % 9 + 1;
    // Here the count starts at the block's first id: 110 gives 2 % 7 + 1 = 3, so its index is 33.
    if (id < 136) return (id - 108) % 7 + 1;
    if (id < 152) return id - 135;
    return 0;
}

int32_t DefaultIsFlowerIndex(int32_t index, CardId, CardId, uint32_t)
{
    // Class 4 has values up to 16, so its indexes run from 41 to 56. Testing for 4 alone would
    // lose those from 50 up.
    return (index >= 0 && index / 10 >= 4) ? 1 : 0;
}

int32_t DefaultIsHonourIndex(int32_t index, CardId, CardId, uint32_t)
{
    // The two helpers return the index itself as their yes, which is reduced to 1 here.
    return (IsWindIndex(index) || IsDragonIndex(index)) ? 1 : 0;
}

namespace {
// The index of a wild card by the model in force, 0 for an id that is no card.
int32_t WildFaceIndex(CardId wild, uint32_t flags)
{
    if (wild < 0) return 0;
    return MakeCardIndex(GetCardClass(wild, flags), GetCardValue(wild, flags));
}
}  // namespace

int32_t DefaultIsWildIndex(int32_t index, CardId w1, CardId w2, uint32_t flags)
{
    // An index of 0 or less is turned away because WildFaceIndex uses 0 for no card, and the two
    // would otherwise match. A first wild of -1 switches the test off even if a second one is
    // given.
    if (index <= 0 || !(flags & kRuleWilds) || w1 == -1) return 0;
    // Compared as whole indexes, so that a face value of 10 or more (class * 10 + value crosses
    // into the next ten) is matched as well.
    if (w1 >= 0 && WildFaceIndex(w1, flags) == index) return 1;
    if (w2 >= 0 && WildFaceIndex(w2, flags) == index) return 1;
    return 0;
}

// Whatever the wilds are, the default substitute is index 37, the last one IsDragonIndex accepts.
int32_t DefaultWildSubstitute(int32_t, int32_t, uint32_t) { return 37; }

// -- the game's operations ------------------------------------------------------------------------

int32_t GetBigCardClass(CardId id, uint32_t)
{
    // There are 80 cards: two classes with four copies of ten values each. Id 45 has class 1 and
    // value 6, which makes index 16.
    if (id < 0 || id >= 80) return -1;
    return id < 40 ? 0 : 1;
}

// The value does not show whether the id is a card: 85 also gives 6, and only its class of -1
// tells the difference.
int32_t GetBigCardValue(CardId id, uint32_t) { return id % 10 + 1; }

// -- cards and indexes ----------------------------------------------------------------------------

int32_t GetCardIndex(CardId id, uint32_t flags)
{
    // Class and value are joined without a check. In both models here an id that is no card has
    // class -1 and so gets an index of 0 or less, whereas MakeCardIndex returns plain 0. A value
    // of 10 is no problem for the game's cards: class 0 ends at 10 and class 1 starts at 11.
    return GetCardClass(id, flags) * 10 + GetCardValue(id, flags);
}

int32_t MakeCardIndex(int32_t cls, int32_t value)
{
    if (cls < 0 || value <= 0) return 0;
    return cls * 10 + value;
}

CardId FindCardIdByIndex(int32_t index, uint32_t flags)
{
    // Copies of a card share one index, and the search goes upward, so the lowest id is returned.
    for (CardId id = 0; id < kModelIdLimit; ++id)
        if (GetCardIndex(id, flags) == index) return id;
    return -1;
}

int32_t IsSameCardIndex(CardId a, CardId b, uint32_t flags)
{
    return GetCardIndex(a, flags) == GetCardIndex(b, flags) ? 1 : 0;
}

// Counts are added to what the table already holds, so several lists can be counted together and a
// fresh count needs a cleared table. Negative ids are empty places and are passed over silently.
int32_t CountCardsIntoTable(const CardId* list, int32_t length, int32_t* table, uint32_t flags)
{
    if (!list || !table) return 0;
    int32_t counted = 0, skipped = 0;
    CardId firstSkipped = -1;
    for (int32_t i = 0; i < length; ++i) {
        if (list[i] < 0) continue;
        int32_t index = GetCardIndex(list[i], flags);
        if (!IsCardTableIndex(index)) {
            // Only the first bad id is kept, so a list full of them produces a single log line.
            if (!skipped++) firstSkipped = list[i];
            continue;
        }
        ++table[index];
        ++counted;
    }
    if (skipped)
        ZelLog::Printf("CountCardsIntoTable: %d ids are no cards of the model (first %d), skipped",
                       static_cast<int>(skipped), static_cast<int>(firstSkipped));
    return counted;
}

int32_t CollectSameCards(const CardId* list, int32_t length, CardId id, CardId* out,
                         int32_t maximum, uint32_t flags)
{
    return CollectCardsOfIndex(list, length, GetCardIndex(id, flags), out, maximum, flags);
}

// Stops at the maximum and leaves the rest of the output as it was, so only the returned number of
// entries is valid.
int32_t CollectCardsOfIndex(const CardId* list, int32_t length, int32_t index, CardId* out,
                            int32_t maximum, uint32_t flags)
{
    if (!list || !out) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < length && n < maximum; ++i)
        if (list[i] >= 0 && GetCardIndex(list[i], flags) == index) out[n++] = list[i];
    return n;
}

int32_t IsWildCard(CardId id, CardId w1, CardId w2, uint32_t flags)
{
    if (id < 0) return 0;
    return IsWildIndex(GetCardIndex(id, flags), w1, w2, flags);
}

// Returns how many wilds are given, even if an output pointer is null. The output of a missing
// wild is not written, so the caller should set it beforehand.
int32_t GetWildIndexes(CardId w1, CardId w2, uint32_t flags, int32_t* out1, int32_t* out2)
{
    int32_t n = 0;
    if (w1 >= 0) {
        if (out1) *out1 = MakeCardIndex(GetCardClass(w1, flags), GetCardValue(w1, flags));
        ++n;
    }
    if (w2 >= 0) {
        if (out2) *out2 = MakeCardIndex(GetCardClass(w2, flags), GetCardValue(w2, flags));
        ++n;
    }
    return n;
}

// Returns the count of the first wild and adds that of the second to extra. Since extra is added
// to and not set, the caller must initialise it.
int32_t CountWildsInTable(const int32_t* table, CardId w1, CardId w2, uint32_t flags,
                          int32_t* extra)
{
    if (!table || !(flags & kRuleWilds) || w1 == -1) return 0;
    int32_t result = 0;
    int32_t c1 = GetCardClass(w1, flags), v1 = GetCardValue(w1, flags);
    if (c1 >= 0 && v1 >= 1) {
        int32_t index = c1 * 10 + v1;
        if (IsTableIndex(index)) result = table[index];
    }
    int32_t c2 = GetCardClass(w2, flags), v2 = GetCardValue(w2, flags);
    if (extra && c2 >= 0 && v2 >= 1) {
        int32_t index = c2 * 10 + v2;
        if (IsTableIndex(index)) *extra += table[index];
    }
    return result;
}

int32_t GetSubstituteIndex(CardId w1, CardId w2, uint32_t flags)
{
    // A missing wild is passed to the substitute function as index 0.
    int32_t i1 = 0, i2 = 0;
    if (w1 >= 0) i1 = MakeCardIndex(GetCardClass(w1, flags), GetCardValue(w1, flags));
    if (w2 >= 0) i2 = MakeCardIndex(GetCardClass(w2, flags), GetCardValue(w2, flags));
    return GetWildSubstitute(i1, i2, flags);
}

int32_t IsSubstituteIndex(int32_t index, CardId w1, CardId w2, uint32_t flags)
{
    // A match returns the index itself, which serves as true for any real card.
    return index == GetSubstituteIndex(w1, w2, flags) ? index : 0;
}

int32_t IsSubstituteCard(CardId id, CardId w1, CardId w2, uint32_t flags)
{
    return IsSubstituteIndex(GetCardIndex(id, flags), w1, w2, flags);
}

int32_t IsFlowerCard(CardId id, CardId w1, CardId w2, uint32_t flags)
{
    return IsFlowerIndex(GetCardIndex(id, flags), w1, w2, flags);
}

int32_t CountFlowersInTable(const int32_t* table, CardId w1, CardId w2, uint32_t flags)
{
    if (!table) return 0;
    int32_t n = 0;
    // The whole table is searched, because which indexes are flowers depends on the installed
    // model.
    for (int32_t i = 0; i < kCardTableSize; ++i)
        if (table[i] > 0 && IsFlowerIndex(i, w1, w2, flags)) n += table[i];
    return n;
}

// The index itself is the positive answer, and 0 means no.
int32_t IsWindIndex(int32_t index) { return (index >= 31 && index <= 34) ? index : 0; }
int32_t IsDragonIndex(int32_t index) { return (index >= 35 && index <= 37) ? index : 0; }

int32_t Is258Index(int32_t index)
{
    switch (index) {
    case 2: case 5: case 8: case 12: case 15: case 18: case 22: case 25: case 28: return 1;
    default: return 0;
    }
}

int32_t GetWildTotal(int32_t c1, int32_t c2)
{
    // One negative count makes the whole total 0: -1 and 3 give 0, not 2.
    if (c1 < 0 || c2 < 0) return 0;
    return c1 + c2;
}

// -- card lists -------------------------------------------------------------------------------------

void FillMinusOne(CardId* list, int32_t length)
{
    if (!list) return;
    for (int32_t i = 0; i < length; ++i) list[i] = -1;
}

int32_t CountValidIds(const CardId* list, int32_t length)
{
    if (!list) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < length; ++i)
        if (list[i] >= 0) ++n;
    return n;
}

int32_t SumInts(const int32_t* values, int32_t length)
{
    if (!values) return 0;
    int32_t sum = 0;
    for (int32_t i = 0; i < length; ++i) sum += values[i];
    return sum;
}

// Several -1 entries are empty places and not duplicates: 3, -1, -1, 7 is distinct, while 3, 7, 3
// is not. A null list counts as distinct.
int32_t AreIdsDistinct(const CardId* list, int32_t length)
{
    if (!list) return 1;
    for (int32_t i = 0; i < length; ++i) {
        if (list[i] == -1) continue;
        for (int32_t j = i + 1; j < length; ++j)
            if (list[j] == list[i]) return 0;
    }
    return 1;
}

int32_t ContainsId(const CardId* list, int32_t length, CardId id)
{
    if (!list || id < 0) return 0;
    for (int32_t i = 0; i < length; ++i)
        if (list[i] != -1 && list[i] == id) return 1;
    return 0;
}

// Empty places in the second list need no partner, and repeats are not counted: 5, 5 is contained
// in 5, 7. A null first list passes only if the second holds nothing but -1.
int32_t ContainsAllIds(const CardId* list, int32_t length, const CardId* second,
                       int32_t secondLength)
{
    if (!second) return 1;
    for (int32_t i = 0; i < secondLength; ++i) {
        if (second[i] == -1) continue;
        bool found = false;
        if (list)
            for (int32_t j = 0; j < length && !found; ++j) found = list[j] == second[i];
        if (!found) return 0;
    }
    return 1;
}

int32_t IsSameIdSet(const CardId* list, int32_t length, const CardId* second,
                    int32_t secondLength)
{
    // The lengths include empty places, so 5, 7 and 5, 7, -1 are not the same. With equal lengths
    // only membership counts, so 5, 5, 7 and 5, 7, 7 are.
    if (length != secondLength) return 0;
    return (ContainsAllIds(list, length, second, secondLength) &&
            ContainsAllIds(second, secondLength, list, length)) ? 1 : 0;
}
