#pragma once
// Runs a call and, when longest is given, keeps there the longest time in
// seconds that any call it timed took: the slice measure of the time-sliced
// searches' benchmarks.
#include <algorithm>
#include <chrono>

template <class Call> auto TimeLongestCall(double *longest, Call call) {
  const auto begin = std::chrono::steady_clock::now();
  auto result = call();
  if (longest) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    *longest = std::max(*longest, seconds);
  }
  return result;
}
