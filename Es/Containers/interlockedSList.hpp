#pragma once
// An interlocked singly linked list (a stack) of entries embedded in their
// objects: any thread may push; one consumer takes entries off. Taking the
// whole list at once with one exchange keeps pushes and the consumer free of
// locks and of the reuse problem of single compare-and-swap pops.
#include <atomic>

struct alignas(8) SListEntry {
  SListEntry *next = nullptr;
};

class InterlockedSList {
public:
  InterlockedSList() = default;
  InterlockedSList(const InterlockedSList &) = delete;
  InterlockedSList &operator=(const InterlockedSList &) = delete;

  void Push(SListEntry *entry) {
    SListEntry *head = _head.load(std::memory_order_relaxed);
    do {
      entry->next = head;
    } while (!_head.compare_exchange_weak(head, entry, std::memory_order_release, std::memory_order_relaxed));
  }
  // Takes every entry; the result is the newest, linked through next.
  SListEntry *Flush() { return _head.exchange(nullptr, std::memory_order_acquire); }
  bool Empty() const { return _head.load(std::memory_order_acquire) == nullptr; }

private:
  std::atomic<SListEntry *> _head{nullptr};
};
