/*
 * Follows messages through the pool: handed out, released to a free list by capacity, handed out
 * again, or freed. The pool keeps its own reference to a message in use, so one that its user
 * merely drops stays counted until a collection, which runs after a countdown of requests. The
 * tests read the pool through its statistics, whose names are total capacities, 24 header bytes
 * included. The last two cover the global pool and use from several threads at once.
 */
#include "lib/NetTransport/netMessagePool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/debugCapture.hpp"

namespace {

// Names are compared with their padding: capacities are right-aligned in four places, as in "
// 624". A name that is not listed gives 0, so 0 does not tell a missing entry from an empty one.
int32_t NetPoolStatistic(const StatisticsByName &statistics, const char *name) {
  for (int i = 0; i < statistics.Size(); ++i)
    if (std::strcmp(statistics[i].name, name) == 0) return statistics[i].count;
  return 0;
}

// A pool holding one free message of each of the given data capacities.
Ref<NetMessagePool> NetPoolWithFreeCapacities(const std::vector<int> &capacities) {
  Ref<NetMessagePool> pool = new NetMessagePool();
  // The messages are held here until each capacity has been made; if one were released earlier,
  // the next request could get it back instead of a new one.
  std::vector<Ref<NetMessage>> made;
  for (int capacity : capacities) made.push_back(pool->NewMessage(capacity));
  for (auto &m : made) pool->ReleaseMessage(m);
  return pool;
}

TEST(NetMessagePool, RecycledKeyRanges) {
  struct Case {
    int n;
    int wantDataCapacity;
  } cases[] = {{0, 31}, {200, 249}, {480, 511}, {512, 512}, {90, 100}, {250, 250}};
  // Each case needs a fresh pool, because a request takes its message off the free list. A request
  // for 200 gets 249 although 250 and 511 would fit too; 512 fits in none of them, so a message of
  // exactly that capacity is made.
  for (const Case &c : cases) {
    Ref<NetMessagePool> pool = NetPoolWithFreeCapacities({31, 32, 249, 250, 511, 100});
    Ref<NetMessage> m = pool->NewMessage(c.n);
    ASSERT_TRUE(m) << c.n;
    EXPECT_EQ(m->GetDataCapacity(), c.wantDataCapacity) << c.n;
  }
}

TEST(NetMessagePool, RecycledMessageComesBackReset) {
  Ref<NetMessagePool> pool = new NetMessagePool();
  Ref<NetMessage> first = pool->NewMessage(100);
  // Kept only to compare identity: the request for 90 below must return this same buffer of 100.
  NetMessage *buffer = first;
  std::vector<uint8_t> data(100, 1);
  first->SetData(data.data(), 100);
  first->ChangeFlags(0, 0x8003);
  first->SetAckSerial(77);
  first->SetState(NetMessageSent);
  const uint32_t sequence = first->GetPoolSequence();
  pool->ReleaseMessage(first);
  first = nullptr;

  Ref<NetMessage> again = pool->NewMessage(90);
  EXPECT_EQ(again.GetRef(), buffer);
  EXPECT_EQ(again->GetDataLength(), 0);
  EXPECT_EQ(again->GetFlags(), 0);
  // The reset value is 1, not 0.
  EXPECT_EQ(again->GetAckSerial(), 1u);
  EXPECT_EQ(again->GetState(), NetMessageFree);
  // Being handed out again gives a new sequence number; recycled and newly made messages draw from
  // the same count, as the next request shows.
  EXPECT_GT(again->GetPoolSequence(), sequence);
  Ref<NetMessage> next = pool->NewMessage(0);
  EXPECT_EQ(next->GetPoolSequence(), again->GetPoolSequence() + 1);
}

NetMessage *NetPoolFailingMaker(int) { return nullptr; }

TEST(NetMessagePool, HeapFailureAnswersEmptyAndEntersNothing) {
  Ref<NetMessagePool> pool = new NetMessagePool();
  // The maker is global, so the previous one goes back before the checks, where a failure cannot
  // leave it replaced.
  NetMessageMaker previous = SetNetMessageMaker(&NetPoolFailingMaker);
  Ref<NetMessage> m = pool->NewMessage(600);
  SetNetMessageMaker(previous);
  EXPECT_TRUE(m.IsNull());
  // The failed request must not leave an empty entry among the used messages.
  EXPECT_EQ(pool->GetUsedStatistics()->Size(), 0);
}

TEST(NetMessagePool, CollectionTakesBackUnreferencedMessages) {
  Ref<NetMessagePool> pool = new NetMessagePool();
  std::vector<Ref<NetMessage>> kept;
  for (int i = 0; i < 999; ++i) {
    Ref<NetMessage> m = pool->NewMessage(600); // never recycled: all distinct
    if (i % 100 != 0) kept.push_back(m);       // 10 dropped
  }
  // One step per request: 999 requests have brought the countdown from 1000 to 1. The 10 dropped
  // messages still count as used, since the pool refers to them.
  EXPECT_EQ(pool->GetCollectCountdown(), 1);
  EXPECT_EQ(NetPoolStatistic(*pool->GetUsedStatistics(), " 624"), 999);
  kept.push_back(pool->NewMessage(600)); // the 1000th: collects first
  // 999 less the 10 collected, plus the new one, makes 990. The 989 in kept survive because the
  // test still refers to them.
  EXPECT_EQ(NetPoolStatistic(*pool->GetUsedStatistics(), " 624"), 990);
  EXPECT_EQ(pool->GetCollectCountdown(), 1000);
}

TEST(NetMessagePool, FreeMemoryAndOldestList) {
  Ref<NetMessagePool> pool = NetPoolWithFreeCapacities({40, 40, 60});
  // Free lists: 40 (two messages, the newer first) and 60.
  EXPECT_EQ(pool->GetFreeMemory(), 2 * (64 + 128) + (84 + 128));
  auto freeStatistics = pool->GetFreeStatistics();
  EXPECT_EQ(NetPoolStatistic(*freeStatistics, "  64"), 2);
  EXPECT_EQ(NetPoolStatistic(*freeStatistics, "  84"), 1);

  RefDNetMessagePool holder(pool);
  EXPECT_EQ(std::string(holder.GetDebugName()), "NetMsg");
  EXPECT_EQ(holder.MemoryControlled(), pool->GetFreeMemory());
  EXPECT_FLOAT_EQ(holder.Priority(), 0.2f);
  // The list of 40 has the smallest first sequence (its first message is
  // the second one handed out, the 60 one the third).
  EXPECT_EQ(holder.FreeOneItem(), 2u * (64 + 128));
  EXPECT_EQ(pool->GetFreeMemory(), 84u + 128);
  EXPECT_EQ(pool->FreeOldestList(), 84u + 128);
  EXPECT_EQ(pool->FreeOldestList(), 0u);
  RefDNetMessagePool empty(nullptr);
  EXPECT_EQ(empty.FreeOneItem(), 0u);
}

TEST(NetMessagePool, FreeMemoryStopsCountingAListStillReferenced) {
  testsupport::DebugCapture capture;
  Ref<NetMessagePool> pool = new NetMessagePool();
  Ref<NetMessage> a = pool->NewMessage(40), b = pool->NewMessage(40), c = pool->NewMessage(60);
  Ref<NetMessage> held = a;
  pool->ReleaseMessage(a);
  pool->ReleaseMessage(b); // list 40: b, then a (held elsewhere)
  pool->ReleaseMessage(c);
  // Leaves b and c with the pool's reference alone, while a is still referred to by held.
  a = b = c = nullptr;
  // Only b and c are counted. The free lists end up empty all the same, and a lives on until held
  // lets go of it.
  EXPECT_EQ(pool->freeMemory(), (64u + 128) + (84u + 128));
  EXPECT_TRUE(capture.Has("NetMessagePool::freeMemory: message has RefCounter!=1")) << capture.Text();
  EXPECT_EQ(pool->GetFreeMemory(), 0u);
  EXPECT_EQ(held->RefCounter(), 1); // alive through the other reference
}

TEST(NetMessagePool, GlobalPoolAndItsHolder) {
  // Holds only while no global pool is running, so a test that starts one has to stop it again.
  EXPECT_EQ(GetNetMessageUsedStatistics(), nullptr);
  StartNetMessagePool();
  ASSERT_NE(GlobalMessagePool(), nullptr);
  Ref<NetMessage> m = GlobalMessagePool()->NewMessage(10);
  m->ReleaseToPool();
  // 10 data bytes and the header make a capacity of 34, hence the name "  34" below.
  EXPECT_EQ(GlobalMessagePoolHolder()->MemoryControlled(), uint32_t(m->GetCapacity()) + 128);
  EXPECT_EQ(NetPoolStatistic(*GetNetMessageFreeStatistics(), "  34"), 1);
  m = nullptr;
  StopNetMessagePool();
  EXPECT_EQ(GlobalMessagePool(), nullptr);
}

TEST(NetMessagePool, ThreadsShareThePool) {
  Ref<NetMessagePool> pool = new NetMessagePool();
  std::atomic<bool> stop{false};
  std::vector<std::thread> users;
  for (int t = 0; t < 4; ++t)
    users.emplace_back([&pool, t] {
      // A fixed seed per thread, so each thread asks for the same sizes in every run.
      std::mt19937 random(uint32_t(t + 1));
      std::vector<uint8_t> data(600, uint8_t(t));
      for (int i = 0; i < 100000; ++i) {
        const int n = int(random() % 601);
        Ref<NetMessage> m = pool->NewMessage(n);
        // A fatal assertion leaves only this lambda: the thread ends early and the others run on.
        ASSERT_TRUE(m);
        m->SetData(data.data(), n);
        ASSERT_EQ(m->GetDataLength(), n);
        if (i % 3) pool->ReleaseMessage(m); // else left to the collection
      }
    });
  std::thread freer([&] {
    while (!stop.load()) {
      pool->freeMemory();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (auto &u : users) u.join();
  // Set after the users have finished, so that freeing goes on alongside them for their whole run.
  stop = true;
  freer.join();
  pool = nullptr; // no leak at destruction (AddressSanitizer)
}

} // namespace
