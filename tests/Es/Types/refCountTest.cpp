#include "Es/Types/refCount.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct Tracked : RefCount
{
  int *destroyed;
  explicit Tracked(int *d) : destroyed(d) {}
  ~Tracked() override { ++*destroyed; }
};

// Holds the only reference to a child, so releasing the parent frees both.
struct Parent : Tracked
{
  Ref<Tracked> child;
  using Tracked::Tracked;
};

TEST(Ref, ReleaseRefPairsReleasesEachSecondMemberOnceAndKeepsTheKeys)
{
  int destroyed = 0;
  Ref<Tracked> kept = new Tracked(&destroyed);
  std::pair<int, Ref<Tracked>> pairs[3] = {{1, new Tracked(&destroyed)}, {2, kept}, {3, new Tracked(&destroyed)}};
  ReleaseRefPairs(pairs, 3);
  EXPECT_EQ(destroyed, 2);
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_TRUE(pairs[i].second.IsNull());
    EXPECT_EQ(pairs[i].first, i + 1);
  }
  // The object held elsewhere lost only the pair's count.
  EXPECT_EQ(kept->AddRef(), 2);
  kept->Release();
  // Released pairs release nothing again.
  ReleaseRefPairs(pairs, 3);
  EXPECT_EQ(destroyed, 2);
}

TEST(RefCount, LastReleaseDestroysAndReturnsNewCount)
{
  int destroyed = 0;
  auto *obj = new Tracked(&destroyed);
  EXPECT_EQ(obj->AddRef(), 1);
  EXPECT_EQ(obj->AddRef(), 2);
  EXPECT_EQ(obj->Release(), 1);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(obj->Release(), 0);
  EXPECT_EQ(destroyed, 1);
}

TEST(RefCount, OnUnusedOverrideDecidesWhatHappens)
{
  struct Cached : RefCount
  {
    mutable int unused = 0;
    void OnUnused() const override { ++unused; }
  } cached; // lives on the stack: the override must keep the base from deleting it
  {
    Ref<Cached> a(&cached);
    Ref<Cached> b = a;
  }
  EXPECT_EQ(cached.unused, 1);
  EXPECT_EQ(cached.RefCounter(), 0);
}

TEST(RefCount, CopyOfCountedObjectStartsUnreferenced)
{
  int destroyed = 0;
  Ref<Tracked> a(new Tracked(&destroyed));
  Tracked copy(*a);
  EXPECT_EQ(copy.RefCounter(), 0);
  EXPECT_EQ(a->RefCounter(), 1);
}

TEST(Ref, SelfAssignmentKeepsObjectAlive)
{
  int destroyed = 0;
  Ref<Tracked> a(new Tracked(&destroyed));
  Ref<Tracked> &alias = a;
  a = alias;
  a = a.GetRef();
  EXPECT_EQ(destroyed, 0);
  ASSERT_TRUE(a.NotNull());
  EXPECT_EQ(a->RefCounter(), 1);
  a.Free();
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(a.IsNull());
}

TEST(Ref, AssigningAnObjectOwnedOnlyByTheOldTargetCountsItFirst)
{
  int destroyed = 0;
  auto *parent = new Parent(&destroyed);
  Tracked *child = new Tracked(&destroyed);
  parent->child = child;
  Ref<Tracked> r(parent);
  r = child; // releasing the parent drops its reference to the child
  EXPECT_EQ(destroyed, 1);
  ASSERT_EQ(r.GetRef(), child);
  EXPECT_EQ(child->RefCounter(), 1);
  r = nullptr;
  EXPECT_EQ(destroyed, 2);
}

TEST(Ref, CopyMoveAndDerivedConversionKeepCountsBalanced)
{
  int destroyed = 0;
  Ref<Parent> p(new Parent(&destroyed));
  {
    Ref<Tracked> base = p;
    EXPECT_EQ(p->RefCounter(), 2);
    Ref<Tracked> moved(std::move(base));
    EXPECT_TRUE(base.IsNull());
    EXPECT_EQ(p->RefCounter(), 2);
    Ref<Tracked> other;
    other = moved;
    other = std::move(moved);
    EXPECT_EQ(p->RefCounter(), 2);
  }
  EXPECT_EQ(p->RefCounter(), 1);
  EXPECT_EQ(destroyed, 0);
}

TEST(Ref, ZeroBytesAreANullRef)
{
  static_assert(sizeof(Ref<Tracked>) == sizeof(void *));
  alignas(Ref<Tracked>) unsigned char raw[sizeof(Ref<Tracked>)] = {};
  auto *r = reinterpret_cast<Ref<Tracked> *>(raw);
  EXPECT_TRUE(r->IsNull());
}

TEST(RefCount, ConcurrentAddRefReleaseKeepsTheCount)
{
  int destroyed = 0;
  Ref<Tracked> keep(new Tracked(&destroyed));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) { Ref<Tracked> local = keep; }
    });
  for (auto &th : threads) th.join();
  EXPECT_EQ(keep->RefCounter(), 1);
  EXPECT_EQ(destroyed, 0);
}

TEST(RefCountSafe, LastReleaseDeletesDirectly)
{
  static int destroyed;
  destroyed = 0;
  struct Shared : RefCountSafe
  {
    ~Shared() override { ++destroyed; }
  };
  {
    Ref<Shared> a(new Shared);
    Ref<Shared> b = a;
    a.Free();
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(RefCountSafe, TwoThreadsTakeAndDropAndTheLastDropDeletesOnce)
{
  static std::atomic<int> destroyed;
  destroyed = 0;
  struct Shared : RefCountSafe
  {
    ~Shared() override { ++destroyed; }
  };
  Ref<Shared> first(new Shared);
  Ref<Shared> second = first;
  // Each thread holds one reference and drops it at its end, so the object
  // goes with whichever thread ends last.
  auto churn = [](Ref<Shared> held) {
    for (int i = 0; i < 1000000; ++i)
    {
      Ref<Shared> taken = held;
      (void)taken;
    }
  };
  std::thread a(churn, std::move(first)), b(churn, std::move(second));
  a.join();
  b.join();
  EXPECT_EQ(destroyed, 1);
}

} // namespace
