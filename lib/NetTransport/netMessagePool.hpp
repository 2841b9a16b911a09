#pragma once
// The pool messages come from: it recycles buffers of less than 512 data
// bytes through free lists keyed by data capacity, and keeps the set of
// every message it has handed out, so that it can take back those nobody
// references any more (once per 1000 messages handed out). One pool serves
// the process (GlobalMessagePool); the transport's start-up makes it.
#include <atomic>
#include <cstdint>
#include <memory>

#include "Es/Memory/freeOnDemand.hpp"
#include "Es/Threads/multisync.hpp"
#include "El/Statistics/statistics.hpp"
#include "lib/NetTransport/netMessage.hpp"
#include "lib/NetTransport/refHashTable.hpp"

// Free lists are keyed by data capacity, the handed-out set by identity.
struct NetMessageByDataCapacity {
  static uint64_t KeyOf(const NetMessage *m) { return uint64_t(m->GetDataCapacity()); }
};
struct NetMessageByIdentity {
  static uint64_t KeyOf(const NetMessage *m) { return uint64_t(reinterpret_cast<uintptr_t>(m)); }
};

// Makes a message with a buffer of the given size; null when the heap
// cannot. Tests replace it to make the heap fail.
using NetMessageMaker = NetMessage *(*)(int bufferSize);
// Sets the maker (null: the standard one); answers the previous one.
NetMessageMaker SetNetMessageMaker(NetMessageMaker maker);

class NetMessagePool : public RefCountSafe {
public:
  // Data sizes below this are recycled.
  static constexpr int RecycledDataLimit = 512;
  static constexpr int32_t CollectInterval = 1000;

  NetMessagePool();
  ~NetMessagePool() override;
  NetMessagePool(const NetMessagePool &) = delete;
  NetMessagePool &operator=(const NetMessagePool &) = delete;

  // A free message of at least n data bytes on the channel: a recycled one
  // whose data capacity lies within n .. n + max (n / 4, 32) - 1 when n is
  // below 512, else a new one. Empty when the heap fails.
  virtual Ref<NetMessage> NewMessage(int n, NetChannel *channel = nullptr);
  // Takes a handed-out message back (reset; kept in a free list when its
  // data capacity is below 512). Other messages are left alone.
  virtual void ReleaseMessage(NetMessage *message);
  // Takes back every handed-out message that only the pool references.
  virtual void Collect();
  // Capacity + 128 summed over every free message.
  virtual uint32_t GetFreeMemory();
  // Drops the free list whose first message was handed out earliest;
  // answers its capacity + 128 sum (0 without free lists).
  virtual uint32_t FreeOldestList();
  // Collects, then drops every free list; answers the bytes released. A
  // message still referenced elsewhere stops the count of its list.
  virtual uint32_t freeMemory();
  // Counts of free and of handed-out messages by capacity ("%4u").
  virtual std::unique_ptr<StatisticsByName> GetFreeStatistics();
  virtual std::unique_ptr<StatisticsByName> GetUsedStatistics();

  int32_t GetCollectCountdown() const { return _countdown; }

private:
  static uint32_t ListMemory(NetMessage *first);

  CriticalSection _lock;
  // Both tables are private and reached only under _lock, so they take no
  // lock of their own: a nested lock there would guard nothing more.
  RefHashTable<NetMessage, NetMessageByDataCapacity> _free{400, 0.5f, false};
  RefHashTable<NetMessage, NetMessageByIdentity> _handedOut{12, 0.5f, false};
  int32_t _countdown = CollectInterval;
};

// The memory-holder face of a pool: frees its oldest free lists on demand.
class RefDNetMessagePool : public MemoryFreeOnDemandHelper {
public:
  explicit RefDNetMessagePool(NetMessagePool *pool) : _pool(pool) {}
  uint32_t FreeOneItem() override { return _pool ? _pool->FreeOldestList() : 0; }
  uint32_t MemoryControlled() const override { return _pool ? _pool->GetFreeMemory() : 0; }
  RString GetDebugName() const override { return RString("NetMsg"); }
  float Priority() const override { return 0.2f; }

private:
  Ref<NetMessagePool> _pool;
};

// The process-wide pool; null before StartNetMessagePool and after
// StopNetMessagePool.
NetMessagePool *GlobalMessagePool();
// Its memory holder, while the pool exists.
RefDNetMessagePool *GlobalMessagePoolHolder();
// Makes the process-wide pool and its memory holder (once).
void StartNetMessagePool();
// Releases both.
void StopNetMessagePool();
// The statistics of the process-wide pool, null without one.
std::unique_ptr<StatisticsByName> GetNetMessageFreeStatistics();
std::unique_ptr<StatisticsByName> GetNetMessageUsedStatistics();
