// The engine clock: an unsigned 32-bit millisecond count that wraps after about 49.7 days.
// Every part of the engine reads time through these functions; the source behind them can be
// replaced (the Windows host installs the system tick count, tests install a clock they move
// by hand).
#pragma once

#include <cstdint>

using EngineClockSource = uint32_t (*)();

// 1: the clock is a plain millisecond tick count (the only mode the engine uses).
int GetClockMode();
// Reads the clock, keeps the value as the cached clock value and returns it.
uint32_t ReadClockMs();
// The value kept by the last ReadClockMs, without reading the clock.
uint32_t GetCachedClockMs();
// Replaces the clock source; null puts back the built-in monotonic millisecond clock.
// Returns the previous source (null when the built-in one was in use).
EngineClockSource SetEngineClockSource(EngineClockSource source);
