// Table logic utilities.
#include "rules/tableutil.h"

#include <chrono>
#include <cstring>
#include <ctime>

#include "zel/zellog.h"
#include "zel/zelutil.h"

namespace {

// Supplies the rules classes with chance draws, elapsed times, level figures, flag tests and wall
// positions through free functions. The shared state that changes is the pair of clock pointers:
// the seconds seed the dice, shuffle and chair draws, and the tick measures elapsed time. Each
// draw function builds its own short-lived RulesRandom, so no generator state carries over between
// calls. Setting a fixed clock through SetRulesClock therefore makes the draws repeatable.
int64_t SystemSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

uint32_t SystemTick()
{
    using namespace std::chrono;
    // steady_clock does not jump when the calendar time is changed. The cast keeps the low 32
    // bits, so the tick wraps after about 49.7 days.
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

RulesSecondsFn g_Seconds = SystemSeconds;
RulesTickFn g_Tick = SystemTick;

}  // namespace

void SetRulesClock(RulesSecondsFn seconds, RulesTickFn tick)
{
    // A system function stands in for null, so neither pointer is ever null and the getters can
    // call them unchecked.
    g_Seconds = seconds ? seconds : SystemSeconds;
    g_Tick = tick ? tick : SystemTick;
}

int64_t GetRulesSeconds() { return g_Seconds(); }
uint32_t GetRulesTick() { return g_Tick(); }

// -- generator ----------------------------------------------------------------------------------------

RulesRandom::RulesRandom(uint64_t seed) : m_State(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

int32_t RulesRandom::Next()
{
    // splitmix64: every seed gives its own well-mixed stream.
    uint64_t z = (m_State += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // Shifting by 33 leaves 31 bits, so the result is never negative and Below can take a plain
    // remainder.
    return static_cast<int32_t>(z >> 33);
}

int32_t RulesRandom::Below(int32_t n) { return n > 0 ? Next() % n : 0; }

namespace {
RulesRandom SeededFor(int32_t offset)
{
    // The offset moves the seed by 1000 seconds per step: in second 5000, offset 0 seeds with 5000
    // and offset 1 with 6000.
    return RulesRandom(static_cast<uint64_t>(GetRulesSeconds() + static_cast<int64_t>(offset) * 1000));
}
}  // namespace

int32_t RandomChair(int32_t n)
{
    RulesRandom r(static_cast<uint64_t>(GetRulesSeconds()));
    return r.Below(n);
}

int32_t RollTwoDice(int32_t* first, int32_t* second, int32_t offset)
{
    RulesRandom r = SeededFor(offset);
    // Both dice come from one generator in separate statements' order, a before b, so the pair is
    // stable for a given seed.
    const int32_t a = r.Below(6) + 1, b = r.Below(6) + 1;
    if (first) *first = a;
    if (second) *second = b;
    return 1;
}

int32_t ShuffleIndexes(int32_t* words, int32_t n, int32_t offset)
{
    if (!words || n <= 0) return 1;
    RulesRandom r = SeededFor(offset);
    for (int32_t k = 0; k < n; ++k) words[k] = k;
    for (int32_t k = n - 1; k > 0; --k) {
        // Fisher-Yates from the end: j may equal k, which lets an entry stay where it is. Leaving
        // k out of the range would make some orders impossible.
        const int32_t j = r.Below(k + 1);
        const int32_t x = words[k];
        words[k] = words[j];
        words[j] = x;
    }
    return 1;
}

// -- time ---------------------------------------------------------------------------------------------

int32_t GetElapsedSeconds(uint32_t startTick, int32_t* seconds, int32_t* minutes, int32_t limit)
{
    int32_t s = 0;
    int32_t result = 0;
    if (startTick != 0) {
        // Unsigned subtraction stays right across a wrap: start 0xFFFFFF00 and now 0x00000300 give
        // 0x400, that is 1024 ms or 1 second.
        const uint32_t elapsed = (GetRulesTick() - startTick) / 1000u;   // wraps with the tick
        // A time past the limit becomes 0 and is not cut down to the limit. A negative limit
        // counts as 0.
        s = elapsed > static_cast<uint32_t>(limit < 0 ? 0 : limit) ? 0 : static_cast<int32_t>(elapsed);
        result = 1;
    }
    if (seconds) *seconds = s;
    // Minutes restate the whole time and are not taken out of the seconds: 125 seconds give 125
    // and 2.
    if (minutes) *minutes = s / 60;
    return result;
}

// -- levels -------------------------------------------------------------------------------------------

const int32_t kLevelThresholds[kLevelCount] = {0,    10,   30,    60,    100,   200,  400,
                                               640,  920,  1240,  2140,  4640,  7390, 10390,
                                               13640, 20640, 35640, 51640, 68640, 86640};
// Runs parallel to kLevelThresholds, so an entry added to or moved in one table needs the same
// change in the other.
const int32_t kLevelMultipliers[kLevelCount] = {1,  2,  3,  4,  5,  10,  12,  14,  16,  18,
                                                50, 55, 60, 65, 70, 150, 160, 170, 180, 190};

// Searches from the top for the highest threshold, times unit, that value reaches. With unit 10,
// value 350 reaches 300 but not 600, so the level is 2. The product is taken in 64 bits because a
// threshold times a large unit would overflow 32.
int32_t GetLevelOf(int32_t value, int32_t unit)
{
    if (value <= 0) return 0;
    for (int32_t k = kLevelCount - 1; k >= 0; --k)
        if (static_cast<int64_t>(value) >= static_cast<int64_t>(kLevelThresholds[k]) * unit)
            return k;
    return 0;
}

namespace {
// Leaves the output untouched when it returns false, so callers set their own fallback.
bool Lowest(const int32_t* values, int32_t n, int32_t* lowest)
{
    if (!values || n <= 0) return false;
    *lowest = values[0];
    for (int32_t k = 1; k < n; ++k)
        if (values[k] < *lowest) *lowest = values[k];
    return true;
}
}  // namespace

int32_t GetLevelMultiplierOf(const int32_t* values, int32_t, int32_t n, int32_t unit)
{
    int32_t lowest = 0;
    // No values means level 0 and so multiplier 1.
    if (!Lowest(values, n, &lowest)) lowest = 0;
    return kLevelMultipliers[GetLevelOf(lowest, unit)];
}

int32_t GetDepositMultiplierOf(const int32_t* values, int32_t factor, int32_t n)
{
    int32_t lowest = 100;
    // Holding the lowest at 100 or more keeps lowest / 100 at 1 or above, so IntLog2 never
    // receives 0.
    if (!Lowest(values, n, &lowest) || lowest < 100) lowest = 100;
    const int64_t power = PowerOfTwo(IntLog2(lowest / 100));
    // Integer division makes the factor count in tens: 25 gives 3, and 9 gives 1.
    return static_cast<int32_t>(power * (factor / 10 + 1));
}

void CopyLevelTitle(const LevelTitleMap& map, int32_t level, char* text)
{
    LookupLevelTitle(map, level, text);
}

int32_t LookupLevelTitle(const LevelTitleMap& map, int32_t level, char* text)
{
    auto it = map.find(level);
    if (it == map.end()) return 0;
    if (text) {
        const char* src = it->second.m_Text;
        // The length stops at 31 even if no zero is found, so the terminator lands at index 31 at
        // the latest.
        size_t len = strnlen(src, sizeof it->second.m_Text - 1);
        std::memcpy(text, src, len);
        text[len] = '\0';
    }
    return 1;
}

// -- bits ---------------------------------------------------------------------------------------------

int32_t AllHaveBits(const int32_t* words, int32_t n, uint32_t bits)
{
    // Null and an empty array both count as "all have them", while AnyHasBits answers 0 for both.
    if (!words) return 1;
    for (int32_t k = 0; k < n; ++k)
        if ((static_cast<uint32_t>(words[k]) & bits) != bits) return 0;
    return 1;
}

int32_t AnyHasBits(const int32_t* words, int32_t n, uint32_t bits)
{
    if (!words) return 0;
    for (int32_t k = 0; k < n; ++k)
        if ((static_cast<uint32_t>(words[k]) & bits) == bits) return 1;
    return 0;
}

int32_t AllHaveBit2(const int32_t* words, int32_t n) { return AllHaveBits(words, n, 0x2); }
int32_t AllHaveBit4(const int32_t* words, int32_t n) { return AllHaveBits(words, n, 0x4); }
int32_t AllHaveBit4000(const int32_t* words, int32_t n) { return AllHaveBits(words, n, 0x4000); }

// -- melds and the wall -------------------------------------------------------------------------------

int32_t CopyMeldArray(MeldArray& target, const MeldArray& source)
{
    // Without this check, clear() would empty the source as well.
    if (&target == &source) return static_cast<int32_t>(target.size());
    target.clear();
    target.insert(target.end(), source.begin(), source.end());
    return static_cast<int32_t>(target.size());
}

int32_t GetBackDrawPosition(int32_t wallStart, int32_t indicator, int32_t wallSize,
                            int32_t* backDraws, int32_t* skipped)
{
    int32_t dummy = 0;
    if (!backDraws) backDraws = &dummy;
    if (skipped) *skipped = 0;
    if (wallSize <= 0) {
        ZelLog::Printf("GetBackDrawPosition: wall size %d", static_cast<int>(wallSize));
        return 0;
    }
    const int32_t k = *backDraws;
    // Even counts give the upper card of a stack, odd counts the lower. With start 0 and size 136,
    // counts 0, 1, 2, 3 give 134, 135, 132, 133.
    int64_t pos = static_cast<int64_t>(wallStart) - 2 + (k % 2) - 2 * static_cast<int64_t>(k / 2);
    pos %= wallSize;   // a position stays inside the wall, however far the counter went
    if (pos < 0) pos += wallSize;
    // The indicator uses up a count of its own, so the counter rises by two here. When it is the
    // upper card, the step forward lands on the lower card of the same stack.
    if (pos == indicator) {
        if (skipped) *skipped = 1;
        ++*backDraws;
        pos = (pos + 1) % wallSize;
    }
    ++*backDraws;
    return static_cast<int32_t>(pos);
}
