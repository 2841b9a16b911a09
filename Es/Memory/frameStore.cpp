#include "Es/Memory/frameStore.hpp"

#include <atomic>

namespace {
std::atomic<int32_t> frameNumber{0};
}

int32_t GlobalFrameNumber() { return frameNumber.load(std::memory_order_relaxed); }
void SetGlobalFrameNumber(int32_t frame) { frameNumber.store(frame, std::memory_order_relaxed); }
