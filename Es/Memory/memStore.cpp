// The store's backing object is an anonymous memory file (a host temporary
// file when the host has none); views of it are mapped at addresses aligned
// to the allocation granularity, so a view is found again from any address
// inside it.

#include "Es/Memory/memStore.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>

#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/errors.hpp"
#include "Es/Platform/memoryObject.hpp"

static const char *const NoSwapSpaceMessage = "Not enough physical memory / swap file space for %d KB";
static const char *const FailedMappingMessage =
    "Memory store: Failed mapping, already mapped %d KB, error %x";
static const char *const MemoryStatusMessage = "Virtual free %d B, page free %d B, physical free %d B";

// Views start and grow in steps of this many bytes (at least one page).
static const size_t StoreGranularity = 65536;

namespace {

int32_t ClampToInt(uint64_t value) { return value > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(value); }

} // namespace

MemoryStore::MemoryStore(size_t maximumSize) {
  _pageSize = Platform::HostPageSize();
  _granularity = std::max(StoreGranularity, _pageSize);
  _granularity = (_granularity + _pageSize - 1) / _pageSize * _pageSize;

  // The object covers whole views, so the view of the last page is backed too.
  size_t objectSize = (maximumSize + _granularity - 1) / _granularity * _granularity;
  _mapping = Platform::CreateMemoryObject(objectSize);
  if (_mapping < 0) ShowErrorMessage(NoSwapSpaceMessage, int(maximumSize / 1024));

  _pageCount = int32_t(maximumSize / _pageSize);
  _freePages.Reserve(_pageCount, _pageCount);
  _pageUse = static_cast<uint8_t *>(Platform::MapZeroedMemory(size_t(std::max(_pageCount, 1))));
  if (!_pageUse) ShowErrorMessage(NoSwapSpaceMessage, int(maximumSize / 1024));
}

MemoryStore::~MemoryStore() {
  if (_pageUse) Platform::UnmapMemory(_pageUse, size_t(std::max(_pageCount, 1)));
  Platform::CloseMemoryObject(_mapping);
}

int32_t MemoryStore::AllocPage() {
  int32_t page;
  int32_t freeCount = _freePages.Size();
  if (freeCount == 0) {
    if (_nextNeverUsed >= _pageCount) return -1;
    page = _nextNeverUsed++;
  } else {
    page = _freePages[freeCount - 1];
    _freePages.Delete(freeCount - 1);
  }
  ++_pagesInUse;
  ++_pageUse[page];
  return page;
}

void MemoryStore::AddPageRef(int32_t page) { ++_pageUse[page]; }

void MemoryStore::ReleasePage(int32_t page) {
  if (--_pageUse[page] == 0) {
    GiveBack(page);
    --_pagesInUse;
  }
}

void MemoryStore::FreePage(int32_t page) { GiveBack(page); }

void MemoryStore::GiveBack(int32_t page) {
  if (page == _nextNeverUsed - 1)
    _nextNeverUsed = page;
  else
    _freePages.Add(page);
}

void MemoryStore::ViewOfPage(int32_t page, size_t pageSize, size_t granularity, size_t &offset,
                             size_t &size) {
  size_t start = size_t(page) * pageSize;
  offset = start / granularity * granularity;
  size = (start + pageSize - offset + granularity - 1) / granularity * granularity;
}

void *MemoryStore::MapPage(int32_t page, bool writable) {
  ++_mappedViews;
  size_t offset = 0, size = 0;
  uint32_t error = 0;
  void *view = nullptr;
  if (_mapping < 0) {
    error = Platform::ErrorFromErrno(EBADF);
  } else if (page < 0 || page >= _pageCount) {
    // A view outside the store's object.
    error = Platform::ErrorFromErrno(EINVAL);
  } else {
    ViewOfPage(page, _pageSize, _granularity, offset, size);
    view = Platform::MapMemoryObjectAligned(_mapping, offset, size, _granularity, writable, error);
  }

  if (!view) {
    LogReportLine(FailedMappingMessage, int(_pageSize / 1024 * size_t(_mappedViews)), unsigned(error));
    Platform::MemoryStatus status = Platform::GetMemoryStatus();
    LogReportLine(MemoryStatusMessage, ClampToInt(status.virtualFree), ClampToInt(status.swapFree),
                  ClampToInt(status.physicalFree));
    return nullptr;
  }
  return static_cast<char *>(view) + (size_t(page) * _pageSize - offset);
}

void MemoryStore::UnmapPage(void *address) {
  uintptr_t start = reinterpret_cast<uintptr_t>(address) / _granularity * _granularity;
  // With pages no larger than the granularity every view is one unit long.
  Platform::UnmapMemory(reinterpret_cast<void *>(start), _granularity);
  --_mappedViews;
}
