#pragma once
// The page store of the file server's page cache: one memory store of
// 512 MB, built on first use and closed at exit after the servers built
// after it. Every call takes the store's own lock, so buffers over its pages
// may be dropped on any thread.
//
// Views of the store stay mapped after their last page is unmapped, up to a
// number of unused views (oldest unused unmapped first): a view covers
// several pages, and pages read one after another lie in the same view, so
// a sequential read maps one view per view's worth of pages instead of one
// per page.

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <unordered_map>

#include "Es/Memory/memStore.hpp"

class LockedPageStore {
public:
  static constexpr size_t DefaultSize = 0x20000000;
  // Unused views kept mapped by default (64 MB of address space with 64 KB views).
  static constexpr size_t DefaultKeptViews = 1024;

  explicit LockedPageStore(size_t size, size_t keptViews = DefaultKeptViews)
      : _store(size), _keptViews(keptViews) {}
  ~LockedPageStore();
  LockedPageStore(const LockedPageStore &) = delete;
  LockedPageStore &operator=(const LockedPageStore &) = delete;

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
  // The address of the page's first byte (a view that is mapped already is
  // used again), or null when no view can be mapped.
  void *MapPage(int32_t page, bool writable);
  // Gives back the use of the view that holds the address (from MapPage).
  void UnmapPage(void *address);
  size_t PageSize() const { return _store.PageSize(); }
  // Bytes one view covers (a whole number of pages).
  size_t ViewSize() const { return _store.Granularity(); }
  int32_t PageCount() const { return _store.PageCount(); }
  int32_t PagesInUse() {
    std::lock_guard<std::mutex> lock(_lock);
    return _store.PagesInUse();
  }
  // Views of the store mapped now: in use and kept.
  int32_t MappedViews() {
    std::lock_guard<std::mutex> lock(_lock);
    return _store.MappedViews();
  }

private:
  struct View {
    char *base = nullptr;
    int32_t users = 0;
    std::list<uint64_t>::iterator unused; // valid while users == 0
  };
  // A view by its unit of the store and its access.
  static uint64_t Key(size_t unit, bool writable) { return uint64_t(unit) * 2 + (writable ? 1 : 0); }

  MemoryStore _store;
  size_t _keptViews;
  std::unordered_map<uint64_t, View> _views;
  std::unordered_map<uintptr_t, uint64_t> _keyOfBase;
  std::list<uint64_t> _unused; // oldest first
  std::mutex _lock;
};

LockedPageStore &PageStore();
