#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "El/Common/highResTimer.hpp"
#include "El/Common/timeManager.hpp"
#include "Es/Framework/appFrame.hpp"

namespace {

int64_t FakeCounter;
uint32_t FakeMs;
int64_t ReadFakeCounter() { return FakeCounter; }
uint32_t ReadFakeMs() { return FakeMs; }

TEST(HighResTimer, FallsBackToMilliseconds) {
  HighResTimer timer({nullptr, 0, ReadFakeMs});
  EXPECT_FALSE(timer.UsesPerformanceCounter());
  EXPECT_EQ(timer.Frequency(), 1000);
  FakeMs = 0xFFFFFF00u;  // widened unsigned, never negative
  int64_t start = timer.GetTicks();
  EXPECT_EQ(start, int64_t(0xFFFFFF00u));
  FakeMs = 0xFFFFFF00u + 250u;
  EXPECT_FLOAT_EQ(timer.GetSecondsSince(start), 0.25f);
  EXPECT_TRUE(timer.HasTimeElapsed(start, 0.2f));
  EXPECT_FALSE(timer.HasTimeElapsed(start, 0.3f));
}

TEST(HighResTimer, ElapsedOnWholeTicksOfTheCounter) {
  HighResTimer timer({ReadFakeCounter, 10000000, ReadFakeMs});
  EXPECT_TRUE(timer.UsesPerformanceCounter());
  FakeCounter = 123456789;
  int64_t start = timer.GetTicks();
  EXPECT_TRUE(timer.HasTimeElapsed(start, 0));
  EXPECT_TRUE(timer.HasTimeElapsed(start, -1.0f));
  FakeCounter = start + 4999999;
  EXPECT_FALSE(timer.HasTimeElapsed(start, 0.5f));
  FakeCounter = start + 5000000;
  EXPECT_TRUE(timer.HasTimeElapsed(start, 0.5f));
  EXPECT_FLOAT_EQ(timer.GetSecondsSince(start), 0.5f);
}

TEST(HighResTimer, GlobalTimerAdvances) {
  int64_t start = GetGlobalTimerTicks();
  EXPECT_TRUE(GlobalHighResTimer().UsesPerformanceCounter());
  EXPECT_GE(GetSecondsSince(start), 0.0f);
  EXPECT_TRUE(HasTimeElapsed(start, 0));
}

// A frame whose clock and main-thread answer the test sets.
class BudgetFrame : public AppFrameFunctions {
public:
  int32_t AppTimeMs() override { return now; }
  bool CheckMainThread() override { return mainThread; }
  void ErrorLine(const char *format, va_list argptr) override {
    char buffer[512];
    std::vsnprintf(buffer, sizeof(buffer), format, argptr);
    errors += buffer;
    errors += "\n";
  }
  int32_t now = 0;
  bool mainThread = true;
  std::string errors;
};

struct FrameScope {
  BudgetFrame frame;
  AppFrameFunctions *previous = GFrameFunctions;
  FrameScope() { GFrameFunctions = &frame; }
  ~FrameScope() { GFrameFunctions = previous; }
};

TEST(GlobalBudget, ReservePoolAndShares) {
  GlobalBudget b;
  b.NewFrame(0.1f);
  EXPECT_NEAR(b.Reserve(3), 0.016f, 1e-7);
  EXPECT_NEAR(b.Pool(), 0.06f, 1e-7);
  EXPECT_NEAR(b.Share(3), 0.054f, 1e-7);
  EXPECT_NEAR(b.GetAvailable(3), 0.07f, 1e-7);
  // Category 6 is capped by its share, not by the pool.
  EXPECT_NEAR(b.GetAvailable(6), 0.004f + 0.015f, 1e-7);

  b.Consume(3, 0.02f);
  EXPECT_NEAR(b.Reserve(3), 0.0f, 1e-7);
  EXPECT_NEAR(b.Pool(), 0.056f, 1e-7);
  EXPECT_NEAR(b.Share(3), 0.05f, 1e-7);
  EXPECT_NEAR(b.Used(3), 0.02f, 1e-7);
  EXPECT_NEAR(b.GetAvailable(3), 0.05f, 1e-7);
  EXPECT_NEAR(b.Share(4), 0.054f, 1e-7);  // others' shares stay

  // Use beyond everything: recorded in full, the rest stops at 0.
  b.Consume(3, 1.0f);
  EXPECT_NEAR(b.Used(3), 1.02f, 1e-6);
  EXPECT_EQ(b.Pool(), 0.0f);
  EXPECT_EQ(b.GetAvailable(3), 0.0f);
  EXPECT_NEAR(b.GetTotalUsed(), 1.02f, 1e-6);
}

TEST(GlobalBudget, ConsumingExactlyTheReserve) {
  GlobalBudget b;
  b.NewFrame(0.1f);
  float reserve = b.Reserve(2);
  b.Consume(2, reserve);
  EXPECT_EQ(b.Reserve(2), 0.0f);
  EXPECT_NEAR(b.Pool(), 0.06f, 1e-7);
  EXPECT_NEAR(b.Share(2), 0.03f, 1e-7);
}

TEST(GlobalBudget, LimitReserveFeedsPoolAndEveryShare) {
  GlobalBudget b;
  b.NewFrame(0.1f);
  float shares[8];
  for (int i = 0; i < 8; ++i) shares[i] = b.Share(i);
  b.LimitReserve(7, 0);
  EXPECT_NEAR(b.Pool(), 0.076f, 1e-7);
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(b.Share(i), shares[i] + 0.0144f, 1e-7) << i;
  EXPECT_EQ(b.Reserve(7), 0.0f);
  b.LimitReserve(7, 0.5f);  // not lower: nothing changes
  EXPECT_EQ(b.Reserve(7), 0.0f);
  EXPECT_NEAR(b.Pool(), 0.076f, 1e-7);
}

TEST(GlobalBudget, FrameTimeFollowsTheWrappingClock) {
  FrameScope scope;
  scope.frame.now = int32_t(0xFFFFFFF0u);
  GlobalBudget b;
  b.NewFrame(0.1f);
  EXPECT_EQ(b.GetFrameTime(), 0.0f);
  scope.frame.now = 0x20;  // 48 ms later, past the wrap
  EXPECT_NEAR(b.GetFrameTime(), 0.048f, 1e-7);
}

TEST(BudgetScope, NestedScopesChargeTheOutermostOnce) {
  GlobalBudget &b = GGlobalBudget();
  b.NewFrame(10.0f);
  {
    BudgetScope outer(3);
    {
      BudgetScope inner(4);
      int64_t start = GetGlobalTimerTicks();
      while (!HasTimeElapsed(start, 0.002f)) {
      }
      EXPECT_LT(b.GetRemaining(inner), b.GetAvailable(4));
    }
    EXPECT_EQ(b.Used(4), 0.0f);
  }
  EXPECT_GE(b.Used(3), 0.002f);
  EXPECT_EQ(b.Used(4), 0.0f);
  {
    BudgetScope none(GlobalBudget::NoCategory);
    BudgetScope inner(5);
  }
  EXPECT_EQ(b.Used(5), 0.0f);
  EXPECT_EQ(b.GetTotalUsed(), b.Used(3));
}

TEST(BudgetScope, OffMainThreadIsReported) {
  FrameScope scope;
  scope.frame.mainThread = false;
  GGlobalBudget().NewFrame(1.0f);
  { BudgetScope s(1); }
  { BudgetScope s(1, BudgetScope::CheckFirst); }
  EXPECT_EQ(scope.frame.errors,
            "timeManager(162) : Assertion failed 'CheckMainThread()'\n"
            "timeManager(152) : Assertion failed 'CheckMainThread()'\n");
}

} // namespace
