/*
 * Measures short intervals in ticks from a source chosen once at construction. Callers keep a
 * start value from GetTicks and pass it back to the same timer, since ticks of different sources
 * do not compare. The free functions at the end share one global timer.
 */
#include "El/Common/highResTimer.hpp"

#include <cmath>

#include "Es/Platform/clocks.hpp"
#include "Es/Platform/sysSync.hpp"

namespace {
int64_t HostCounter() { return Platform::PerformanceCounter(); }
uint32_t HostMilliseconds() { return Platform::TickCount(); }
} // namespace

HighResTimer::HighResTimer()
    : HighResTimer(Source{HostCounter, Platform::PerformanceFrequency(), HostMilliseconds}) {}

HighResTimer::HighResTimer(const Source &source) : _source(source) {
  if (source.counter && source.frequency > 0) {
    _usePerformanceCounter = true;
    _frequency = source.frequency;
    _secondsPerTick = float(1.0 / double(source.frequency));
  } else {
    _usePerformanceCounter = false;
    _frequency = 1000;
    _secondsPerTick = 0.001f;
  }
}

int64_t HighResTimer::GetTicks() const {
  if (_usePerformanceCounter) return _source.counter();
  return int64_t(_source.milliseconds());
}

float HighResTimer::GetSecondsSince(int64_t start) const {
  // The subtraction is done in 64-bit integers first, as a float could not hold large tick counts
  // exactly.
  return float(GetTicks() - start) * _secondsPerTick;
}

bool HighResTimer::HasTimeElapsed(int64_t start, float seconds) const {
  float ticks = float(double(_frequency) * double(seconds));
  // With 1000 ticks a second, 0.25 s gives 250 ticks, while 0.0004 s rounds to 0 and has elapsed
  // at once.
  int64_t n = std::llrint(ticks);
  return GetTicks() >= start + n;
}

const HighResTimer &GlobalHighResTimer() {
  static const HighResTimer timer;
  return timer;
}

int64_t GetGlobalTimerTicks() { return GlobalHighResTimer().GetTicks(); }
float GetSecondsSince(int64_t start) { return GlobalHighResTimer().GetSecondsSince(start); }
bool HasTimeElapsed(int64_t start, float seconds) { return GlobalHighResTimer().HasTimeElapsed(start, seconds); }
