/*
 * Keeps the one frame number that cached items are stamped with; relaxed atomics prevent torn
 * reads but order no other memory.
 */
#include "Es/Memory/frameStore.hpp"

#include <atomic>

namespace {
std::atomic<int32_t> frameNumber{0};
}

int32_t GlobalFrameNumber() { return frameNumber.load(std::memory_order_relaxed); }
void SetGlobalFrameNumber(int32_t frame) { frameNumber.store(frame, std::memory_order_relaxed); }
// Wraps around as the unsigned counter it is.
void FrameCounterStep() {
  // Signed INT32_MAX + 1 would be undefined.
  const uint32_t next = static_cast<uint32_t>(frameNumber.load(std::memory_order_relaxed)) + 1u;
  frameNumber.store(static_cast<int32_t>(next), std::memory_order_relaxed);
}
