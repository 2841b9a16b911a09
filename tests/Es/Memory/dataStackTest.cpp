// The main thread's data stack: aligned blocks by moving one position, heap
// blocks when full, release in reverse order, and its reports.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>

#include "Es/Framework/appFrame.hpp"
#include "Es/Memory/dataStack.hpp"
#include "Es/Platform/globalMemory.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

// AddressSanitizer's heap aborts on an impossible size instead of answering
// null. Asked at run time: the test objects may be compiled without the
// sanitizer and linked into a program that has it.
extern "C" void __asan_init() __attribute__((weak));
bool DataStackTestHeapRefusesHugeSizes() { return &__asan_init == nullptr; }

TEST(MemAllocDataStack, AlignedBlockCountsItsGapAndGoesBack) {
  MemAllocDataStack stack;
  int32_t first = -2;
  stack.Alloc(4, 1, first);
  ASSERT_EQ(stack.Position(), 4u);
  const size_t usedBefore = stack.Used();

  int32_t saved = -2;
  void *block = stack.Alloc(10, 16, saved);
  EXPECT_EQ(block, stack.Base() + 16);
  EXPECT_EQ(saved, 4);
  EXPECT_EQ(stack.Position(), 26u);
  EXPECT_EQ(stack.Used() - usedBefore, 22u);
  EXPECT_EQ(stack.Peak(), stack.Used());

  stack.Free(block, saved);
  EXPECT_EQ(stack.Position(), 4u);
  EXPECT_EQ(stack.Used(), usedBefore);
  EXPECT_EQ(stack.Peak(), usedBefore + 22);
}

TEST(MemAllocDataStack, RequestsThatDoNotFitComeFromTheHeap) {
  MemAllocDataStack stack;
  int32_t small = -2;
  void *a = stack.Alloc(100, 16, small);
  const size_t position = stack.Position();

  // Too large for the stack, and so large that aligned + size would wrap
  // (the heap then refuses it).
  for (size_t size : {size_t(2000000), SIZE_MAX - 8}) {
    SCOPED_TRACE(size);
    if (size > (size_t(1) << 40) && !DataStackTestHeapRefusesHugeSizes()) continue;
    const size_t used = stack.Used();
    int32_t saved = 0;
    void *heap = stack.Alloc(size, 16, saved);
    EXPECT_EQ(saved, -1);
    EXPECT_EQ(stack.Position(), position);
    if (!heap) continue;  // the heap refused the impossible size
    const size_t real = Platform::HeapBlockSize(heap);
    EXPECT_GE(real, size);
    EXPECT_EQ(stack.Used() - used, real);
    EXPECT_GE(stack.Peak(), stack.Used());
    stack.Free(heap, saved);
    EXPECT_EQ(stack.Used(), used);
    EXPECT_EQ(stack.Position(), position);
  }
  stack.Free(a, small);
  EXPECT_EQ(stack.Position(), 0u);
  EXPECT_EQ(stack.Used(), 0u);
}

TEST(MemAllocDataStack, FreeingAnEarlierBlockReleasesTheLaterOnesAndOutOfOrderIsRefused) {
  testsupport::DebugCapture capture;
  MemAllocDataStack stack;
  int32_t sa = 0, sb = 0, sc = 0;
  void *a = stack.Alloc(64, 16, sa);
  void *b = stack.Alloc(64, 16, sb);
  stack.Alloc(64, 16, sc);
  stack.Free(a, sa);
  EXPECT_EQ(stack.Position(), size_t(sa));
  EXPECT_EQ(stack.Used(), 0u);
  EXPECT_EQ(capture.Text(), "");

  // B was released with A: giving it back now would move the position up
  // over memory that may be handed out again.
  int32_t sd = 0;
  stack.Alloc(8, 16, sd);
  const size_t position = stack.Position();
  stack.Free(b, sb);
  EXPECT_EQ(capture.Text(), "Es/Memory/memAlloc(160) : Assertion failed 'savedPos<=position'\n");
  EXPECT_EQ(stack.Position(), position);
}

// A frame whose main thread is the one that made it.
class DataStackThreadFrame : public AppFrameFunctions {
public:
  bool CheckMainThread() override { return std::this_thread::get_id() == _main; }

private:
  std::thread::id _main = std::this_thread::get_id();
};

TEST(MemAllocDataStack, CallsFromAnotherThreadAreReportedAndCarriedOut) {
  testsupport::DebugCapture capture;
  DataStackThreadFrame frame;
  AppFrameFunctions *previous = GFrameFunctions;
  GFrameFunctions = &frame;
  MemAllocDataStack stack;
  void *block = nullptr;
  int32_t saved = -2;
  std::thread([&] {
    block = stack.Alloc(32, 16, saved);
    stack.Free(block, saved);
  }).join();
  GFrameFunctions = previous;
  EXPECT_EQ(block, stack.Base());
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(stack.Position(), 0u);
  const std::string line = "Es/Memory/memAlloc(121) : Assertion failed 'CheckMainThread()'\n";
  EXPECT_EQ(capture.Text(), line + line);
}

} // namespace
