#pragma once
// A tick counter for short intervals: the host's high-resolution counter, or
// the millisecond clock when there is none. One global instance, built on
// first use and never changed afterwards.
#include <cstdint>

class HighResTimer {
public:
  // Where the ticks come from: a counter with its frequency (0 or less: no
  // counter) and the millisecond clock used without one.
  struct Source {
    int64_t (*counter)();
    int64_t frequency;
    uint32_t (*milliseconds)();
  };

  // The host's performance counter and millisecond clock.
  HighResTimer();
  explicit HighResTimer(const Source &source);

  int64_t GetTicks() const;
  // (now - start) in seconds.
  float GetSecondsSince(int64_t start) const;
  // Whether now >= start + frequency x seconds (rounded to a whole tick).
  bool HasTimeElapsed(int64_t start, float seconds) const;

  bool UsesPerformanceCounter() const { return _usePerformanceCounter; }
  int64_t Frequency() const { return _frequency; }
  float SecondsPerTick() const { return _secondsPerTick; }

private:
  Source _source;
  bool _usePerformanceCounter;
  int64_t _frequency;
  float _secondsPerTick;
};

const HighResTimer &GlobalHighResTimer();
int64_t GetGlobalTimerTicks();
float GetSecondsSince(int64_t start);
bool HasTimeElapsed(int64_t start, float seconds);
