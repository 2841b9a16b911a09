#pragma once
// A moment of the game clock: whole milliseconds, where the largest 32-bit
// value means never. Targets of timed effects are now + seconds x 1000,
// rounded; a target in the past counts as reached.
#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdint>

class Time {
public:
  // Never; and the earliest time a target can be (one above the most
  // negative 32-bit value, so that the range is symmetric).
  static constexpr int32_t NeverMs = 2147483647;
  static constexpr int32_t EarliestMs = -2147483647;

  constexpr Time() = default;
  constexpr explicit Time(int32_t ms) : _ms(ms) {}
  static constexpr Time Never() { return Time(NeverMs); }

  constexpr int32_t Ms() const { return _ms; }
  constexpr bool IsNever() const { return _ms == NeverMs; }

  // Whole milliseconds clamped to the range of a time: above it gives
  // never, below it the earliest time.
  static constexpr Time Clamped(int64_t ms) {
    if (ms >= NeverMs) return Never();
    if (ms <= EarliestMs) return Time(EarliestMs);
    return Time(int32_t(ms));
  }
  // This time plus seconds, rounded to the nearest millisecond (ties to
  // even) and clamped; seconds that are not a number give never.
  Time AddSeconds(float seconds) const {
    const float ms = seconds * 1000.0f;
    if (std::isnan(ms)) return Never();
    // Bounded first so that the sum fits 64 bits; the sum decides, so a
    // large step back from a late time can still land inside the range.
    const double whole = std::clamp(std::nearbyint(double(ms)), -8589934592.0, 8589934592.0);
    return Clamped(int64_t(_ms) + int64_t(whole));
  }
  // This time minus the other, in seconds.
  constexpr float SecondsSince(Time other) const { return float(int64_t(_ms) - int64_t(other._ms)) * 0.001f; }

  constexpr auto operator<=>(const Time &) const = default;

private:
  int32_t _ms = 0;
};
