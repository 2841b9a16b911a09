#pragma once
// A large pool of page-sized blocks kept outside the process's address
// space: one anonymous shared memory object of the maximum size, divided into
// pages. Pages are handed out by index and counted; a page is addressable
// only while a view of it is mapped. Views start and grow in units of the
// allocation granularity, as the original mapping did.
//
// Not locked: callers serialise their calls.

#include <cstddef>
#include <cstdint>

#include "Es/Containers/array.hpp"

class MemoryStore {
public:
  explicit MemoryStore(size_t maximumSize);
  ~MemoryStore();
  MemoryStore(const MemoryStore &) = delete;
  MemoryStore &operator=(const MemoryStore &) = delete;

  // A page index, or -1 when every page is taken.
  int32_t AllocPage();
  void AddPageRef(int32_t page);
  // Lowers the use count; at 0 the page is given back.
  void ReleasePage(int32_t page);
  // Gives a page back without touching its use count or the pages-in-use count.
  void FreePage(int32_t page);

  // The address of the page's first byte, or null when no view can be mapped.
  void *MapPage(int32_t page, bool writable);
  // Unmaps the view that holds the address (from MapPage).
  void UnmapPage(void *address);

  size_t PageSize() const { return _pageSize; }
  size_t Granularity() const { return _granularity; }
  int32_t PageCount() const { return _pageCount; }
  int32_t PagesInUse() const { return _pagesInUse; }
  int32_t MappedViews() const { return _mappedViews; }
  int32_t HighWaterMark() const { return _nextNeverUsed; }
  int32_t FreeListSize() const { return _freePages.Size(); }
  int32_t PageUseCount(int32_t page) const { return _pageUse[page]; }

  // Where the view of a page starts in the store and how long it is.
  static void ViewOfPage(int32_t page, size_t pageSize, size_t granularity, size_t &offset,
                         size_t &size);

private:
  void GiveBack(int32_t page);

  int32_t _nextNeverUsed = 0;
  AutoArray<int32_t> _freePages;
  // Use counts of the pages, in memory that the host gives zeroed: a page
  // of counts costs nothing until a page it counts is used.
  uint8_t *_pageUse = nullptr;
  int _mapping = -1;
  size_t _pageSize = 0;
  size_t _granularity = 0;
  int32_t _pageCount = 0;
  int32_t _pagesInUse = 0;
  int32_t _mappedViews = 0;
};
