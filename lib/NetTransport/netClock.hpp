#pragma once
// The transport's clock: microseconds of the performance counter
// (GetClockUs). Every channel and message time comes through NetTimeUs, so
// that a test can step time through SetNetClock without the wall clock.
#include <cstdint>

using NetClock = uint64_t (*)();

// The current transport time in microseconds.
uint64_t NetTimeUs();
// Replaces the clock (null: the performance counter); answers the previous
// one.
NetClock SetNetClock(NetClock clock);
