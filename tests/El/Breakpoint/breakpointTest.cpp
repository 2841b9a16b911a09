/*
 * Checks hardware memory breakpoints by reading back the thread's debug registers after Set and
 * ClearAll. The registers outlive each test, so a CleanRegisters guard zeroes them on entry and
 * exit; it is declared before the MemoryBreakpoints object, which is therefore destroyed first.
 * Most tests compare register contents only. The last one needs real traps, so it first asks a
 * cached probe whether the host delivers them.
 */
#include "El/Breakpoint/breakpoint.hpp"

#include <gtest/gtest.h>

#include "Es/Platform/debugRegisters.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

Platform::DebugRegisters Registers() {
  Platform::DebugRegisters r;
  EXPECT_TRUE(Platform::GetThreadDebugRegisters(r));
  return r;
}

struct CleanRegisters {
  CleanRegisters() { Platform::SetThreadDebugRegisters(Platform::DebugRegisters{}); }
  ~CleanRegisters() { Platform::SetThreadDebugRegisters(Platform::DebugRegisters{}); }
};

TEST(MemoryBreakpoints, SlotKindAndLengthBits) {
  struct Case {
    int size;
    bool read;
    // Expected control value for slot 0: bit 0 enables it, bits 16-17 hold the kind (1 write, 3
    // read or write), bits 18-19 the length minus one. A 4-byte write watch gives 0x1 + 0x10000 +
    // 0xC0000 = 0xD0001.
    uint64_t control;
  } cases[] = {
      {4, true, 0x1 | (3ull << 16) | (3ull << 18)},
      {4, false, 0x1 | (1ull << 16) | (3ull << 18)},
      {2, false, 0x1 | (1ull << 16) | (1ull << 18)},
      {1, true, 0x1 | (3ull << 16)},
  };
  for (const Case &c : cases) {
    // Zeroed registers and a new object in each pass keep slot 0 free, so each case can be checked
    // there.
    CleanRegisters clean;
    int word = 0;
    MemoryBreakpoints breakpoints;
    breakpoints.Set(&word, c.size, c.read);
    Platform::DebugRegisters r = Registers();
    EXPECT_EQ(r.control, c.control) << c.size << c.read;
    EXPECT_EQ(r.address[0], reinterpret_cast<uint64_t>(&word));
  }
}

TEST(MemoryBreakpoints, OtherSizesChangeNothingAndReportNothing) {
  CleanRegisters clean;
  testsupport::DebugCapture capture;
  int word = 0;
  MemoryBreakpoints breakpoints;
  breakpoints.Set(&word, 3, true);
  breakpoints.Set(&word, 8, false);
  EXPECT_EQ(Registers().control, 0u);
  EXPECT_EQ(capture.Text(), "");
}

TEST(MemoryBreakpoints, FifthBreakpointHasNoSlot) {
  CleanRegisters clean;
  int words[5] = {};
  MemoryBreakpoints breakpoints;
  for (int i = 0; i < 4; ++i) breakpoints.Set(&words[i], 4, false);
  Platform::DebugRegisters four = Registers();
  // 0x55 is binary 01010101: one enable bit for each of the four slots.
  EXPECT_EQ(four.control & 0xFF, 0x55u);
  EXPECT_EQ(four.address[3], reinterpret_cast<uint64_t>(&words[3]));
  // Capturing starts after the four accepted calls, so the text can only come from the fifth.
  testsupport::DebugCapture capture;
  breakpoints.Set(&words[4], 4, false);
  EXPECT_TRUE(capture.Has("breakpoint(58) : No more memory breakpoints available")) << capture.Text();
  Platform::DebugRegisters after = Registers();
  EXPECT_EQ(after.control, four.control);
  breakpoints.ClearAll();
  Platform::DebugRegisters cleared = Registers();
  EXPECT_EQ(cleared.control & 0xFF, 0u);
  EXPECT_EQ(cleared.control >> 16, four.control >> 16); // kind and length bits stay
  EXPECT_EQ(cleared.address[0], 0u);
}

TEST(MemoryBreakpoints, ClearAllWithoutBreakpointsLeavesTheRegisters) {
  CleanRegisters clean;
  int word = 0;
  MemoryBreakpoints owner;
  owner.Set(&word, 4, false);
  {
    MemoryBreakpoints idle;
    // An object that set nothing must not touch the slot that owner still holds.
    idle.ClearAll();
  } // and its destructor
  EXPECT_EQ(Registers().control & 1, 1u);
  EXPECT_EQ(Registers().address[0], reinterpret_cast<uint64_t>(&word));
}

// Whether this host reports the hits of a hardware breakpoint it accepted:
// some virtual machines take the request and never deliver a hit. Probed
// once, on a word of the probe's own.
enum class BreakpointHost { Refused, Silent, Reports };

BreakpointHost ProbeBreakpointHost() {
  static const BreakpointHost host = [] {
    CleanRegisters clean;
    // Volatile makes the compiler perform the store below; a dropped store would look like a
    // silent host.
    static volatile int probe = 0;
    MemoryBreakpoints breakpoints;
    breakpoints.Set(const_cast<int *>(&probe), 4, false);
    if (!Platform::DebugRegisterArmed(0)) return BreakpointHost::Refused;
    probe = 1;
    BreakpointHost answer = Platform::DebugRegisterHits(0) > 0 ? BreakpointHost::Reports : BreakpointHost::Silent;
    breakpoints.ClearAll();
    return answer;
  }();
  return host;
}

TEST(MemoryBreakpoints, WriteToTheWatchedWordTrapsWhereTheHostAllows) {
  // GTEST_SKIP returns from the test, so the cases do not fall through.
  switch (ProbeBreakpointHost()) {
  case BreakpointHost::Refused:
    GTEST_SKIP() << "perf_event_open refused here: nothing traps";
  case BreakpointHost::Silent:
    GTEST_SKIP() << "this host accepts a hardware breakpoint but never reports its hits";
  case BreakpointHost::Reports:
    break;
  }
  CleanRegisters clean;
  static volatile int watched = 0;
  MemoryBreakpoints breakpoints;
  breakpoints.Set(const_cast<int *>(&watched), 4, false);
  ASSERT_TRUE(Platform::DebugRegisterArmed(0));
  EXPECT_EQ(Platform::DebugRegisterHits(0), 0u);
  watched = 5;
  EXPECT_EQ(Platform::DebugRegisterHits(0), 1u);
  int read = watched; // a read is not watched
  watched = read + 1;
  // Two writes give 2; if the read counted as well, this would be 3.
  EXPECT_EQ(Platform::DebugRegisterHits(0), 2u);
}

} // namespace
