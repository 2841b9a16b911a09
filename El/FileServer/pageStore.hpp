#pragma once
// The page store of the file server's page cache: one memory store of
// 512 MB, built on first use and closed at exit after the servers built
// after it. Every call takes the store's own lock, so buffers over its pages
// may be dropped on any thread.

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "Es/Memory/memStore.hpp"

class LockedPageStore {
public:
  static constexpr size_t DefaultSize = 0x20000000;

  explicit LockedPageStore(size_t size) : _store(size) {}

  int32_t AllocPage() {
    std::lock_guard<std::mutex> lock(_lock);
    return _store.AllocPage();
  }
  void AddPageRef(int32_t page) {
    std::lock_guard<std::mutex> lock(_lock);
    _store.AddPageRef(page);
  }
  void ReleasePage(int32_t page) {
    std::lock_guard<std::mutex> lock(_lock);
    _store.ReleasePage(page);
  }
  void *MapPage(int32_t page, bool writable) {
    std::lock_guard<std::mutex> lock(_lock);
    return _store.MapPage(page, writable);
  }
  void UnmapPage(void *address) {
    std::lock_guard<std::mutex> lock(_lock);
    _store.UnmapPage(address);
  }
  size_t PageSize() const { return _store.PageSize(); }
  int32_t PageCount() const { return _store.PageCount(); }
  int32_t PagesInUse() {
    std::lock_guard<std::mutex> lock(_lock);
    return _store.PagesInUse();
  }

private:
  MemoryStore _store;
  std::mutex _lock;
};

LockedPageStore &PageStore();
