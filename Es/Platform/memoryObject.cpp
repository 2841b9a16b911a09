/*
 * Wraps the host's memory calls: shared objects behind a file descriptor, views of them at aligned
 * addresses, zeroed private blocks, and hints about how pages are backed. A caller creates an
 * object, maps parts of it, unmaps the views and closes the descriptor; a view stays valid after
 * the close. The hint functions return nothing and ignore a refusal by madvise, so callers can't
 * depend on their effect.
 */
#include "Es/Platform/memoryObject.hpp"

#include "Es/Platform/folderListings.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include "Es/Platform/errors.hpp"

namespace Platform {

size_t HostPageSize() {
  long page = ::sysconf(_SC_PAGESIZE);
  return page > 0 ? size_t(page) : 4096;
}

namespace {
int OpenBackingFile() {
  int fd = ::memfd_create("memstore", MFD_CLOEXEC);
  if (fd >= 0) return fd;
  const char *dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/memstoreXXXXXX";
  fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  // mkostemp has put the real name into pattern. Removing the name at once leaves the file alive
  // through its descriptor and mappings, and the host frees it after the last of them is gone.
  if (fd >= 0) ::unlink(pattern.c_str());
  NoteFileChange();
  return fd;
}
} // namespace

int CreateMemoryObject(size_t size) {
  int fd = OpenBackingFile();
  // A new file has length zero, and touching a mapped page beyond the end of the file raises
  // SIGBUS, so the size is set before the object is handed out.
  if (fd >= 0 && ::ftruncate(fd, off_t(size)) != 0) {
    ::close(fd);
    fd = -1;
  }
  return fd;
}

void CloseMemoryObject(int object) {
  if (object >= 0) ::close(object);
}

void *MapMemoryObjectAligned(int object, uint64_t offset, size_t size, size_t alignment, bool writable,
                             uint32_t &error) {
  // Reserve room for an aligned view, put the view there, give the rest back.
  void *room = ::mmap(nullptr, size + alignment, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) {
    error = ErrorFromErrno(errno);
    return nullptr;
  }
  uintptr_t base = reinterpret_cast<uintptr_t>(room);
  // Rounds up to the next multiple. With base 0x7f0000003000, size 0x20000 and alignment 0x10000
  // the view goes to 0x7f0000010000; 0xD000 bytes before it and 0x3000 after it are given back,
  // together exactly the extra alignment.
  uintptr_t aligned = (base + alignment - 1) / alignment * alignment;
  int prot = writable ? PROT_READ | PROT_WRITE : PROT_READ;
  // MAP_FIXED replaces the reserved pages in one step. Unmapping the room first would let another
  // thread's mapping take the address in between.
  void *view = ::mmap(reinterpret_cast<void *>(aligned), size, prot, MAP_SHARED | MAP_FIXED, object, off_t(offset));
  if (view == MAP_FAILED) {
    // errno is read before munmap, which could overwrite it.
    error = ErrorFromErrno(errno);
    ::munmap(room, size + alignment);
    return nullptr;
  }
  if (aligned > base) ::munmap(room, aligned - base);
  uintptr_t end = base + size + alignment;
  if (end > aligned + size) ::munmap(reinterpret_cast<void *>(aligned + size), end - (aligned + size));
  return view;
}

void UnmapMemory(void *address, size_t size) { ::munmap(address, size); }

void *MapZeroedMemory(size_t size) {
  void *block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

MemoryStatus GetMemoryStatus() {
  MemoryStatus status;
  struct sysinfo info {};
  if (::sysinfo(&info) == 0) {
    status.physicalFree = uint64_t(info.freeram) * info.mem_unit;
    status.swapFree = uint64_t(info.freeswap) * info.mem_unit;
  }
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    status.virtualFree = uint64_t(limit.rlim_cur);
  return status;
}

void AdviseLargePages(void *address, size_t size) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t stretch = uintptr_t(2) << 20;
  // Rounds inwards so that memory outside the block is not advised. For address 0x300000 and size
  // 0x500000, begin is 0x400000 and end 0x800000: two stretches. A block holding no whole stretch
  // gives end <= begin.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(address) + stretch - 1) & ~(stretch - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(address) + size) & ~(stretch - 1);
  if (end > begin) madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)address;
  (void)size;
#endif
}

void PrepareHeapForLargeTask(size_t bytes) {
#if defined(MADV_HUGEPAGE) && defined(M_TOP_PAD)
  constexpr size_t least = size_t(8) << 20;
  if (bytes < least) return;
  // The cap also keeps bytes + least within the int that mallopt takes: 1 GB plus 8 MB is below
  // 2^31.
  bytes = std::min(bytes, size_t(1) << 30);
  // The allocator takes the room in one step when it next grows its heap
  // (the pad), which an allocation it serves from the heap makes happen now;
  // the room is advised as a whole and kept (not trimmed when the probe is
  // freed). The allocator's thresholds are then fixed at their defaults.
  constexpr int defaultPad = 128 * 1024;
  constexpr int defaultMapThreshold = 128 * 1024;
  // The break before and after the probe bounds the heap's growth. The map threshold is raised to
  // 16 MB meanwhile, because an 8 MB probe above the threshold would get its own mapping and leave
  // the heap as it was.
  void *before = ::sbrk(0);
  ::mallopt(M_TRIM_THRESHOLD, int(bytes + least));
  ::mallopt(M_TOP_PAD, int(bytes));
  ::mallopt(M_MMAP_THRESHOLD, int(least * 2));
  // Kept through a volatile pointer, or the compiler drops the pair.
  void *volatile probe = std::malloc(least);
  std::free(probe);
  ::mallopt(M_MMAP_THRESHOLD, defaultMapThreshold);
  ::mallopt(M_TOP_PAD, defaultPad);
  void *after = ::sbrk(0);
  // The break stays put when the heap already had room for the probe, and then there is no new
  // range to advise.
  if (after > before) AdviseLargePages(before, size_t(static_cast<char *>(after) - static_cast<char *>(before)));
#else
  (void)bytes;
#endif
}

void PrefaultMemory(void *address, size_t size) {
#ifdef MADV_POPULATE_WRITE
  const uintptr_t page = HostPageSize();
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(address) + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(address) + size) & ~(page - 1);
  if (end > begin) madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)address;
  (void)size;
#endif
}

} // namespace Platform
