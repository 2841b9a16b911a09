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
#include <mutex>
#include <unordered_map>
#include <vector>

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
  void *MapPage(int32_t page, bool writable) {
    std::lock_guard<std::mutex> lock(_lock);
    return MapLocked(page, writable);
  }
  // Gives back the use of the view that holds the address (from MapPage).
  void UnmapPage(void *address) {
    std::lock_guard<std::mutex> lock(_lock);
    UnmapLocked(address);
  }
  // AllocPage and MapPage (writable) in one step: the page or -1, and its
  // address (null when no view can be mapped; the page is allocated then).
  int32_t AllocAndMapPage(char *&address) {
    std::lock_guard<std::mutex> lock(_lock);
    int32_t page = _store.AllocPage();
    address = page == -1 ? nullptr : static_cast<char *>(MapLocked(page, true));
    return page;
  }
  // AddPageRef and MapPage in one step.
  void *AddRefAndMapPage(int32_t page, bool writable) {
    std::lock_guard<std::mutex> lock(_lock);
    _store.AddPageRef(page);
    return MapLocked(page, writable);
  }
  // UnmapPage (when the address is not null) and ReleasePage in one step.
  void UnmapAndReleasePage(void *address, int32_t page) {
    std::lock_guard<std::mutex> lock(_lock);
    if (address) UnmapLocked(address);
    _store.ReleasePage(page);
  }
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
  // A view of one unit of the store with one access; while it has no users
  // it is linked into the list of unused views by the keys of its neighbours.
  struct View {
    char *base = nullptr; // null while not mapped
    int32_t users = 0;
    int32_t older = -1;
    int32_t newer = -1;
  };
  // A view by its unit of the store and its access.
  static int32_t Key(size_t unit, bool writable) { return int32_t(unit * 2 + (writable ? 1 : 0)); }
  void *MapLocked(int32_t page, bool writable);
  void UnmapLocked(void *address);
  void LinkUnused(int32_t key);
  void UnlinkUnused(int32_t key);

  MemoryStore _store;
  size_t _keptViews;
  // Every possible view by its key (sized on the first map).
  std::vector<View> _views;
  std::unordered_map<uintptr_t, int32_t> _keyOfBase;
  int32_t _oldestUnused = -1;
  int32_t _newestUnused = -1;
  size_t _unusedCount = 0;
  std::mutex _lock;
};

LockedPageStore &PageStore();
