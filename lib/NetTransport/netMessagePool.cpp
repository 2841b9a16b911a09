/*
 * Hands out messages and takes them back through two tables. NewMessage searches the free lists,
 * falls back on the maker, and enters the result in the handed-out set; ReleaseMessage resets a
 * message, puts it at the head of a free list if it is small enough, and removes it from that set.
 * Collect runs inside NewMessage and freeMemory, and ReleaseMessage inside Collect, with _lock
 * already held, so the lock has to allow nesting by one thread. The process-wide pool is held both
 * by GNetMessagePool and by its memory holder.
 */
#include "lib/NetTransport/netMessagePool.hpp"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>
#include <vector>

#include "Es/Framework/appFrame.hpp"

namespace {

constexpr uint32_t NetMessagePoolObjectSize = 128;

// Handed-out messages are numbered across every pool of the process.
std::atomic<uint32_t> GNetMessageSequence{1};

NetMessage *NetMessageMakeStandard(int bufferSize) {
  NetMessage *message = new (std::nothrow) NetMessage(bufferSize);
  if (message && !message->IsValid()) {
    delete message;
    return nullptr;
  }
  return message;
}

std::atomic<NetMessageMaker> GNetMessageMaker{&NetMessageMakeStandard};

Ref<NetMessagePool> GNetMessagePool;
RefDNetMessagePool *GNetMessagePoolHolder = nullptr;

// True when only the handed-out set and the walk hold the message. The
// count is read without ordering; taking and dropping a count then is an
// acquire, so the last other holder's writes are seen before the reset.
bool NetMessageOnlyPoolHolds(NetMessage *m) {
  if (m->RefCounter() > 2) return false;
  m->AddRef();
  m->Release();
  return true;
}

void NetMessageCapacityName(char (&name)[16], const NetMessage *m) {
  std::snprintf(name, sizeof name, "%4u", unsigned(m->GetCapacity()));
}

} // namespace

NetMessageMaker SetNetMessageMaker(NetMessageMaker maker) {
  // Null is swapped for the standard maker here, so NewMessage can call the stored pointer without
  // testing it.
  return GNetMessageMaker.exchange(maker ? maker : &NetMessageMakeStandard);
}

NetMessagePool::NetMessagePool() = default;

NetMessagePool::~NetMessagePool() {
  // Free lists hang on the queue links: unlink them one by one, so that a
  // long list is not freed by recursion.
  std::lock_guard<CriticalSection> guard(_lock);
  int position = 0;
  for (Ref<NetMessage> first = _free.First(position); first; first = _free.Next(position)) {
    Ref<NetMessage> m = first->_queueLink;
    first->_queueLink.Free();
    while (m) {
      Ref<NetMessage> next = m->_queueLink;
      m->_queueLink.Free();
      m = next;
    }
  }
  _free.Clear();
  // Messages still in use elsewhere outlive the pool; this only drops the set's counts.
  _handedOut.Clear();
}

Ref<NetMessage> NetMessagePool::NewMessage(int n, NetChannel *channel) {
  if (n < 0) n = 0;
  Ref<NetMessage> message;
  {
    std::lock_guard<CriticalSection> guard(_lock);
    // Starting at 1000, the 1000th call brings this to 0 and collects before the search below, so
    // a message just taken back can serve this very request.
    if (--_countdown <= 0) {
      _countdown = CollectInterval;
      Collect();
    }
    if (n < RecycledDataLimit) {
      // A request for 100 searches keys 100 to 131, one for 400 searches 400 to 499. Keys from 512
      // up find nothing, since ReleaseMessage keeps no such list.
      const int w = std::max(n / 4, 32);
      for (int key = n; key < n + w && !message; ++key) {
        // The counts move rather than being taken and dropped again: each
        // one is an interlocked operation, most of the cycle's cost.
        Ref<NetMessage> first = _free.Find(uint64_t(key));
        if (!first) continue;
        // The rest of the list takes the head's place under the same key, as its messages share
        // one data capacity.
        Ref<NetMessage> next = std::move(first->_queueLink);
        if (next)
          _free.Insert(next);
        else
          _free.Remove(uint64_t(key));
        first->Reset();
        message = std::move(first);
      }
    }
    if (!message) {
      message = GNetMessageMaker.load()(n + int(NetDatagram::HeaderSize));
      if (!message) return nullptr;
    }
    _handedOut.Insert(message);
    // FreeOldestList compares these numbers, so a recycled message gets a fresh one too.
    message->_poolSequence = GNetMessageSequence.fetch_add(1);
  }
  message->SetChannel(channel);
  return message;
}

// A second release finds the message gone from the set and does nothing. The reference count is
// not looked at: the caller must be done with the message, since it is reset at once and may be
// handed out again.
void NetMessagePool::ReleaseMessage(NetMessage *message) {
  if (!message) return;
  std::lock_guard<CriticalSection> guard(_lock);
  const uint64_t key = NetMessageByIdentity::KeyOf(message);
  // The handed-out set's count keeps the message alive up to its removal.
  if (!_handedOut.Contains(key)) return;
  message->Reset();
  if (message->GetDataCapacity() < RecycledDataLimit) {
    Ref<NetMessage> previous;
    // The last one released becomes the head: A then B leaves B linked to A, and NewMessage takes
    // B first.
    _free.Insert(message, &previous);
    message->_queueLink = std::move(previous);
  }
  _handedOut.Remove(key);
}

void NetMessagePool::Collect() {
  std::lock_guard<CriticalSection> guard(_lock);
  int position = 0;
  for (Ref<NetMessage> m = _handedOut.First(position); m; m = _handedOut.Next(position))
    if (NetMessageOnlyPoolHolds(m)) ReleaseMessage(m);
}

uint32_t NetMessagePool::ListMemory(NetMessage *first) {
  uint32_t sum = 0;
  for (NetMessage *m = first; m; m = m->_queueLink) sum += uint32_t(m->GetCapacity()) + NetMessagePoolObjectSize;
  return sum;
}

uint32_t NetMessagePool::GetFreeMemory() {
  std::lock_guard<CriticalSection> guard(_lock);
  uint32_t sum = 0;
  int position = 0;
  for (Ref<NetMessage> first = _free.First(position); first; first = _free.Next(position)) sum += ListMemory(first);
  return sum;
}

uint32_t NetMessagePool::FreeOldestList() {
  std::lock_guard<CriticalSection> guard(_lock);
  Ref<NetMessage> oldest;
  int position = 0;
  // A list is judged by its head alone: with heads numbered 7 and 3, the list headed by 3 goes,
  // whatever numbers follow further down.
  for (Ref<NetMessage> first = _free.First(position); first; first = _free.Next(position))
    if (!oldest || first->_poolSequence < oldest->_poolSequence) oldest = first;
  if (!oldest) return 0;
  const uint32_t sum = ListMemory(oldest);
  _free.Remove(NetMessageByDataCapacity::KeyOf(oldest));
  // Unlinked one by one: a long list is not freed by recursion.
  while (oldest) {
    Ref<NetMessage> next = oldest->_queueLink;
    oldest->_queueLink.Free();
    oldest = next;
  }
  return sum;
}

uint32_t NetMessagePool::freeMemory() {
  std::lock_guard<CriticalSection> guard(_lock);
  _countdown = CollectInterval;
  Collect();
  // Keys are gathered first, so that no list is removed in the middle of the walk.
  std::vector<uint64_t> keys;
  int position = 0;
  for (Ref<NetMessage> first = _free.First(position); first; first = _free.Next(position))
    keys.push_back(NetMessageByDataCapacity::KeyOf(first));
  uint32_t sum = 0;
  for (uint64_t key : keys) {
    Ref<NetMessage> m;
    _free.Remove(key, &m);
    bool counting = true;
    while (m) {
      // m should be the sole holder here, as the link from the message before is already cut. Of
      // three messages with capacity 200 and the second held elsewhere, only the first counts, 328
      // bytes, though all three are unlinked.
      if (counting && m->RefCounter() != 1) {
        LogDebugLine("NetMessagePool::freeMemory: message has RefCounter!=1");
        counting = false;
      }
      if (counting) sum += uint32_t(m->GetCapacity()) + NetMessagePoolObjectSize;
      Ref<NetMessage> next = m->_queueLink;
      m->_queueLink.Free();
      m = next;
    }
  }
  return sum;
}

std::unique_ptr<StatisticsByName> NetMessagePool::GetFreeStatistics() {
  auto statistics = std::make_unique<StatisticsByName>();
  std::lock_guard<CriticalSection> guard(_lock);
  int position = 0;
  for (Ref<NetMessage> first = _free.First(position); first; first = _free.Next(position)) {
    int32_t count = 0;
    for (NetMessage *m = first; m; m = m->_queueLink) ++count;
    char name[16];
    NetMessageCapacityName(name, first);
    statistics->Count(name, count);
  }
  return statistics;
}

// The set also holds messages whose users have let go but which no Collect has taken back yet, so
// the counts can exceed what is really in use.
std::unique_ptr<StatisticsByName> NetMessagePool::GetUsedStatistics() {
  auto statistics = std::make_unique<StatisticsByName>();
  std::lock_guard<CriticalSection> guard(_lock);
  int position = 0;
  for (Ref<NetMessage> m = _handedOut.First(position); m; m = _handedOut.Next(position)) {
    char name[16];
    NetMessageCapacityName(name, m);
    statistics->Count(name, 1);
  }
  return statistics;
}

NetMessagePool *GlobalMessagePool() { return GNetMessagePool; }

RefDNetMessagePool *GlobalMessagePoolHolder() { return GNetMessagePoolHolder; }

void StartNetMessagePool() {
  if (GNetMessagePool) return;
  GNetMessagePool = new NetMessagePool();
  GNetMessagePoolHolder = new RefDNetMessagePool(GNetMessagePool);
  RegisterFreeOnDemandMemory(GNetMessagePoolHolder);
}

void StopNetMessagePool() {
  // The holder keeps its own count on the pool, so the pool dies only once both this and the
  // global are gone and nobody else holds it.
  delete GNetMessagePoolHolder;
  GNetMessagePoolHolder = nullptr;
  GNetMessagePool = nullptr;
}

std::unique_ptr<StatisticsByName> GetNetMessageFreeStatistics() {
  return GNetMessagePool ? GNetMessagePool->GetFreeStatistics() : nullptr;
}

std::unique_ptr<StatisticsByName> GetNetMessageUsedStatistics() {
  return GNetMessagePool ? GNetMessagePool->GetUsedStatistics() : nullptr;
}
