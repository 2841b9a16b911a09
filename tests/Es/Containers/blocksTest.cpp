// Memory functions and the counted and owned blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "Es/Containers/buffer.hpp"
#include "Es/Containers/compactBuf.hpp"
#include "Es/Containers/ownedBytes.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Memory/memFunctions.hpp"
#include "tests/Es/Containers/tracked.hpp"
#include "tests/support/debugCapture.hpp"

TEST(MemFunctions, DefaultAnswers) {
  ASSERT_NE(GMemFunctions, nullptr);
  EXPECT_EQ(GMemFunctions, GSafeMemFunctions);
  MemFunctions &f = *DefaultMemFunctions();
  EXPECT_EQ(f.PageSize(), 4096);
  void *block = f.New(16);
  ASSERT_NE(block, nullptr);
  // Growing in place is refused, so Realloc must supply the block, and its result replaces the old
  // pointer, which is not used again.
  EXPECT_FALSE(f.TryResize(block, 32));
  block = f.Realloc(block, 64);
  ASSERT_NE(block, nullptr);
  f.Delete(block);
  EXPECT_EQ(f.HeapUsed(), 0);
  EXPECT_EQ(f.HeapCommitted(), 0);
  EXPECT_EQ(f.HeapCommittedWithReserve(), 0);
  EXPECT_EQ(f.FreeOnDemandReleasable(), 0);
  EXPECT_EQ(f.HeapIntegrityLevel(), 1);
  EXPECT_EQ(f.HeapBlockAlignment(), 1);
  EXPECT_TRUE(f.CheckIntegrity());
  EXPECT_FALSE(f.IsOutOfMemory());
}

TEST(MemFunctions, InstallSetsBothPointersAndReturnsThePrevious) {
  struct Mine : MemFunctions {
  } mine;
  // The previous functions must go back before the test ends: both globals would otherwise point
  // at a destroyed local object.
  MemFunctions *previous = InstallMemFunctions(&mine);
  EXPECT_EQ(previous, DefaultMemFunctions());
  EXPECT_EQ(GMemFunctions, &mine);
  EXPECT_EQ(GSafeMemFunctions, &mine);
  EXPECT_EQ(InstallMemFunctions(previous), &mine);
  EXPECT_EQ(GMemFunctions, DefaultMemFunctions());
}

// New returns a block with a count of zero, so two AddRef calls need two Releases: the first
// returns 1 and keeps the three elements, the second returns 0 and destroys them.
TEST(CompactBuf, ReleaseFreesAndDeleteThroughTheClassIsReported) {
  Tracked::Live() = 0;
  compactBuf<Tracked> *buf = compactBuf<Tracked>::New(3);
  EXPECT_EQ(buf->Size(), 3);
  EXPECT_EQ(buf->RefCounter(), 0);
  EXPECT_EQ(Tracked::Live(), 3);
  buf->AddRef();
  buf->AddRef();
  {
    testsupport::DebugCapture capture;
    delete buf;  // must free nothing
    EXPECT_EQ(capture.Text(), "Es/Containers/compactBuf(97) : delete: Should be never used.\n");
  }
  EXPECT_EQ(buf->Release(), 1);
  EXPECT_EQ(Tracked::Live(), 3);
  EXPECT_EQ(buf->Release(), 0);  // freed here
  EXPECT_EQ(Tracked::Live(), 0);

  compactBuf<char> *text = compactBuf<char>::New(4);
  // Four bytes include the terminating zero, which the string comparison below relies on.
  std::memcpy(text->Data(), "abc", 4);
  EXPECT_EQ(reinterpret_cast<char *>(text->Data()) - reinterpret_cast<char *>(text), 8);
  text->AddRef();
  EXPECT_STREQ(text->Data(), "abc");
  text->Release();
}

TEST(OwnedBytes, CopyAndFree) {
  OwnedBytes bytes("hello", 5);
  EXPECT_EQ(bytes.Size(), 5);
  EXPECT_EQ(std::memcmp(bytes.Data(), "hello", 5), 0);
  OwnedBytes moved(std::move(bytes));
  EXPECT_EQ(bytes.Data(), nullptr);
  EXPECT_EQ(moved.Size(), 5);
  moved.Free();
  EXPECT_EQ(moved.Data(), nullptr);
  OwnedBytes empty(0);
  EXPECT_EQ(empty.Size(), 0);
}

// Ten ints of 4 bytes give 40.0. The copy has its own elements and starts with a count of zero.
// Delete empties the contents while the Ref still holds the Buffer object, so its size can still
// be asked.
TEST(Buffer, CountedBlockReportsItsMemory) {
  Ref<Buffer<int>> buf = new Buffer<int>(10);
  EXPECT_EQ(buf->Size(), 10);
  EXPECT_EQ(buf->GetMemoryUsed(), 40.0);
  for (int i = 0; i < 10; ++i) (*buf)[i] = i;
  Buffer<int> copy(*buf);
  EXPECT_EQ(copy.RefCounter(), 0);
  EXPECT_EQ(copy[9], 9);
  EXPECT_NE(copy.Data(), buf->Data());
  buf->Delete();
  EXPECT_EQ(buf->Size(), 0);
  EXPECT_EQ(buf->Data(), nullptr);
  EXPECT_EQ(buf->GetMemoryUsed(), 0.0);
}

namespace {
// Shows through its live count when the last reference has freed an object.
struct Shared : RefCount {
  static int &Live() {
    static int live = 0;
    return live;
  }
  Shared() { ++Live(); }
  ~Shared() override { --Live(); }
};
} // namespace

TEST(RefArray, ElementsHoldReferences) {
  Shared::Live() = 0;
  {
    RefArray<Shared> a;
    a.Resize(3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(a[i].IsNull());
    Shared *one = new Shared;
    a[1] = one;
    a.Add(new Shared);
    EXPECT_EQ(a.Find(one), 1);
    // Slot 0 is the first empty one, so a search for null finds it.
    EXPECT_EQ(a.Find(static_cast<Shared *>(nullptr)), 0);
    {
      RefArray<Shared> copy(a);
      EXPECT_EQ(one->RefCounter(), 2);
    }
    EXPECT_EQ(one->RefCounter(), 1);
    // Slot 3 holds the object from Add, whose only reference is this element, so removing it
    // leaves just the one in slot 1. The end of the scope frees that.
    a.Delete(3);
    EXPECT_EQ(Shared::Live(), 1);
  }
  EXPECT_EQ(Shared::Live(), 0);
}
