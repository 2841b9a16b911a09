// The hooks with shared bodies: the memory budget, the debug hook and the
// frame counter step.
#include "Es/Memory/memFunctions.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "Es/Memory/frameStore.hpp"

namespace {

TEST(MemoryHooks, UnlimitedMemoryAndFrameCounter) {
  EXPECT_EQ(UnlimitedMemory(), 0x7fffffff);
  EmptyDebugHook();
  SetGlobalFrameNumber(41);
  FrameCounterStep();
  EXPECT_EQ(GlobalFrameNumber(), 42);
  // The counter is unsigned: it wraps instead of overflowing.
  SetGlobalFrameNumber(INT32_MAX);
  FrameCounterStep();
  EXPECT_EQ(GlobalFrameNumber(), INT32_MIN);
  SetGlobalFrameNumber(0);
}

} // namespace
