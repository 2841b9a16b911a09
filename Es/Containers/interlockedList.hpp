#pragma once
// An intrusive singly linked stack that any thread may push onto while one
// thread (the owner, e.g. the main thread's frame step) pops. Pushes are
// lock-free; with a single popping thread a node cannot leave and come back
// between a pop's read and its exchange, so the pop is free of the ABA fault.
#include <atomic>

class InterlockedListEntry {
public:
  InterlockedListEntry() = default;
  InterlockedListEntry(const InterlockedListEntry &) = delete;
  InterlockedListEntry &operator=(const InterlockedListEntry &) = delete;

private:
  friend class InterlockedList;
  InterlockedListEntry *_next = nullptr;
};

class InterlockedList {
public:
  InterlockedList() = default;
  InterlockedList(const InterlockedList &) = delete;
  InterlockedList &operator=(const InterlockedList &) = delete;

  // Any thread.
  void Push(InterlockedListEntry *entry) {
    InterlockedListEntry *head = _head.load(std::memory_order_relaxed);
    do {
      entry->_next = head;
    } while (!_head.compare_exchange_weak(head, entry, std::memory_order_release, std::memory_order_relaxed));
  }
  // The owning thread only; null when empty.
  InterlockedListEntry *Pop() {
    InterlockedListEntry *head = _head.load(std::memory_order_acquire);
    while (head && !_head.compare_exchange_weak(head, head->_next, std::memory_order_acquire,
                                                std::memory_order_acquire)) {
    }
    if (head) head->_next = nullptr;
    return head;
  }
  bool IsEmpty() const { return _head.load(std::memory_order_acquire) == nullptr; }

private:
  std::atomic<InterlockedListEntry *> _head{nullptr};
};
