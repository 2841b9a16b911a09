/*
 * Keeps the clock function in one atomic pointer, so that a swap cannot tear a concurrent
 * NetTimeUs call.
 */
#include "lib/NetTransport/netClock.hpp"

#include <atomic>

#include "Es/Framework/appFrame.hpp"

namespace {

std::atomic<NetClock> GNetClock{&GetClockUs};

} // namespace

uint64_t NetTimeUs() { return GNetClock.load(std::memory_order_relaxed)(); }

NetClock SetNetClock(NetClock clock) { return GNetClock.exchange(clock ? clock : &GetClockUs); }
