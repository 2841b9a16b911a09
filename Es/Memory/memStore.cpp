// The store's backing object is an anonymous memory file (a host temporary
// file when the host has none); views of it are mapped at addresses aligned
// to the allocation granularity, so a view is found again from any address
// inside it.

#include "Es/Memory/memStore.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/errors.hpp"

static const char *const NoSwapSpaceMessage = "Not enough physical memory / swap file space for %d KB";
static const char *const FailedMappingMessage =
    "Memory store: Failed mapping, already mapped %d KB, error %x";
static const char *const MemoryStatusMessage = "Virtual free %d B, page free %d B, physical free %d B";

// Views start and grow in steps of this many bytes (at least one page).
static const size_t StoreGranularity = 65536;

namespace {

int OpenBackingFile() {
  int fd = ::memfd_create("memstore", MFD_CLOEXEC);
  if (fd >= 0) return fd;
  const char *dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/memstoreXXXXXX";
  fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(pattern.c_str());
  return fd;
}

int32_t ClampToInt(uint64_t value) { return value > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(value); }

} // namespace

MemoryStore::MemoryStore(size_t maximumSize) {
  long hostPage = ::sysconf(_SC_PAGESIZE);
  _pageSize = hostPage > 0 ? size_t(hostPage) : 4096;
  _granularity = std::max(StoreGranularity, _pageSize);
  _granularity = (_granularity + _pageSize - 1) / _pageSize * _pageSize;

  // The object covers whole views, so the view of the last page is backed too.
  size_t objectSize = (maximumSize + _granularity - 1) / _granularity * _granularity;
  _mapping = OpenBackingFile();
  if (_mapping >= 0 && ::ftruncate(_mapping, off_t(objectSize)) != 0) {
    ::close(_mapping);
    _mapping = -1;
  }
  if (_mapping < 0) ShowErrorMessage(NoSwapSpaceMessage, int(maximumSize / 1024));

  _pageCount = int32_t(maximumSize / _pageSize);
  _freePages.Reserve(_pageCount, _pageCount);
  _pageUse.Reserve(_pageCount, _pageCount);
  _pageUse.Resize(_pageCount);
  std::fill(_pageUse.begin(), _pageUse.end(), uint8_t(0));
}

MemoryStore::~MemoryStore() {
  if (_mapping >= 0) ::close(_mapping);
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
  int error = 0;
  void *view = MAP_FAILED;
  if (_mapping < 0) {
    error = EBADF;
  } else if (page < 0 || page >= _pageCount) {
    // A view outside the store's object.
    error = EINVAL;
  } else {
    ViewOfPage(page, _pageSize, _granularity, offset, size);
    // Reserve room for an aligned view, put the view there, give the rest back.
    void *room = ::mmap(nullptr, size + _granularity, PROT_NONE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED) {
      error = errno;
    } else {
      uintptr_t base = reinterpret_cast<uintptr_t>(room);
      uintptr_t aligned = (base + _granularity - 1) / _granularity * _granularity;
      int prot = writable ? PROT_READ | PROT_WRITE : PROT_READ;
      view = ::mmap(reinterpret_cast<void *>(aligned), size, prot, MAP_SHARED | MAP_FIXED, _mapping,
                    off_t(offset));
      if (view == MAP_FAILED) {
        error = errno;
        ::munmap(room, size + _granularity);
      } else {
        if (aligned > base) ::munmap(room, aligned - base);
        uintptr_t end = base + size + _granularity;
        if (end > aligned + size) ::munmap(reinterpret_cast<void *>(aligned + size), end - (aligned + size));
      }
    }
  }

  if (view == MAP_FAILED) {
    LogReportLine(FailedMappingMessage, int(_pageSize / 1024 * size_t(_mappedViews)),
                  unsigned(Platform::ErrorFromErrno(error)));
    struct sysinfo info {};
    uint64_t physicalFree = 0, swapFree = 0;
    if (::sysinfo(&info) == 0) {
      physicalFree = uint64_t(info.freeram) * info.mem_unit;
      swapFree = uint64_t(info.freeswap) * info.mem_unit;
    }
    uint64_t virtualFree = UINT64_MAX;
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
      virtualFree = uint64_t(limit.rlim_cur);
    LogReportLine(MemoryStatusMessage, ClampToInt(virtualFree), ClampToInt(swapFree),
                  ClampToInt(physicalFree));
    return nullptr;
  }
  return static_cast<char *>(view) + (size_t(page) * _pageSize - offset);
}

void MemoryStore::UnmapPage(void *address) {
  uintptr_t start = reinterpret_cast<uintptr_t>(address) / _granularity * _granularity;
  // With pages no larger than the granularity every view is one unit long.
  ::munmap(reinterpret_cast<void *>(start), _granularity);
  --_mappedViews;
}
