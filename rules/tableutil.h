// Table logic utilities: chance, time, levels and small array tasks of the rules classes.
//
// The random functions draw from a generator seeded from the clock (plus an offset) on every
// call, so calls with different offsets within one second draw independently and calls with the
// same offset within one second draw the same. The clock goes through a seam that tests can set.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "rules/meldrecord.h"

// -- the clock seam -------------------------------------------------------------------------------
typedef int64_t (*RulesSecondsFn)();    // calendar seconds (as time())
typedef uint32_t (*RulesTickFn)();      // millisecond tick, wrapping
// Null restores the system clock.
void SetRulesClock(RulesSecondsFn seconds, RulesTickFn tick);
int64_t GetRulesSeconds();
uint32_t GetRulesTick();

// A small generator of uniform 31-bit values; the same seed gives the same values.
class RulesRandom {
public:
    explicit RulesRandom(uint64_t seed);
    int32_t Next();                     // 0 .. 0x7fffffff
    int32_t Below(int32_t n);           // 0 .. n-1 (0 for n <= 0)
private:
    uint64_t m_State;
};

// -- chance -----------------------------------------------------------------------------------------
int32_t RandomChair(int32_t n);
int32_t RollTwoDice(int32_t* first, int32_t* second, int32_t offset);
// A random order of 0..n-1 into words[0..n-1]; every order is reachable.
int32_t ShuffleIndexes(int32_t* words, int32_t n, int32_t offset);

// -- time ---------------------------------------------------------------------------------------------
// Start tick 0: both 0 and result 0. Otherwise the whole seconds since the start tick (0 above the
// limit) and their minutes; result 1.
int32_t GetElapsedSeconds(uint32_t startTick, int32_t* seconds, int32_t* minutes, int32_t limit);

// -- levels -------------------------------------------------------------------------------------------
enum { kLevelCount = 20 };
extern const int32_t kLevelThresholds[kLevelCount];
extern const int32_t kLevelMultipliers[kLevelCount];
int32_t GetLevelOf(int32_t value, int32_t unit);
int32_t GetLevelMultiplierOf(const int32_t* values, int32_t ignored, int32_t n, int32_t unit);
int32_t GetDepositMultiplierOf(const int32_t* values, int32_t factor, int32_t n);

struct LevelTitle {
    int32_t m_Value;
    char m_Text[32];                    // zero-terminated
};
typedef std::unordered_map<int32_t, LevelTitle> LevelTitleMap;
// Copy the level's title (at most 31 characters and the zero) into text (32 bytes) when the
// level is in the map; LookupLevelTitle tells whether it was.
void CopyLevelTitle(const LevelTitleMap& map, int32_t level, char* text);
int32_t LookupLevelTitle(const LevelTitleMap& map, int32_t level, char* text);

// -- bits over per-chair words -----------------------------------------------------------------------
int32_t AllHaveBits(const int32_t* words, int32_t n, uint32_t bits);
int32_t AnyHasBits(const int32_t* words, int32_t n, uint32_t bits);
int32_t AllHaveBit2(const int32_t* words, int32_t n);
int32_t AllHaveBit4(const int32_t* words, int32_t n);
int32_t AllHaveBit4000(const int32_t* words, int32_t n);

// -- melds and the wall -------------------------------------------------------------------------------
int32_t CopyMeldArray(MeldArray& target, const MeldArray& source);
// The wall position of the next card drawn from the back of the wall (stacks of two, the upper
// card first, going backwards from the wall start), skipping the turned indicator card.
int32_t GetBackDrawPosition(int32_t wallStart, int32_t indicator, int32_t wallSize,
                            int32_t* backDraws, int32_t* skipped);
