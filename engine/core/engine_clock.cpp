/*
 * Serves millisecond readings from the installed source or the steady clock, and keeps the latest
 * one so that callers can share it. The cached value is 0 until the first ReadClockMs.
 */
#include "engine/core/engine_clock.h"

#include <chrono>

namespace {

uint32_t g_cached = 0;
EngineClockSource g_source = nullptr;

uint32_t BuiltInClock() {
  using namespace std::chrono;
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

int GetClockMode() { return 1; }

uint32_t ReadClockMs() {
  g_cached = g_source ? g_source() : BuiltInClock();
  return g_cached;
}

uint32_t GetCachedClockMs() { return g_cached; }

EngineClockSource SetEngineClockSource(EngineClockSource source) {
  EngineClockSource previous = g_source;
  g_source = source;
  return previous;
}
