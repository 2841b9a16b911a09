#pragma once
// Anonymous shared memory objects and the host's memory figures: the pieces
// of the host's virtual memory service that the memory store maps its pages
// through.
#include <cstddef>
#include <cstdint>

namespace Platform {

// The host's page size in bytes.
size_t HostPageSize();

// An anonymous memory object of size bytes (a host temporary file, removed
// at once, when the host has no anonymous memory files); -1 on failure.
int CreateMemoryObject(size_t size);
void CloseMemoryObject(int object);

// Maps size bytes of the object from offset at an address that is a
// multiple of alignment (a multiple of the page size). Null on failure, with
// error set to the system's code.
void *MapMemoryObjectAligned(int object, uint64_t offset, size_t size, size_t alignment, bool writable,
                             uint32_t &error);
// Unmaps size bytes from address (from MapMemoryObjectAligned or
// MapZeroedMemory).
void UnmapMemory(void *address, size_t size);

// size bytes of private memory that read as zero, straight from the host: a
// page costs nothing until it is first touched (no allocator clears it).
// Null on failure; given back with UnmapMemory.
void *MapZeroedMemory(size_t size);

// Makes the whole pages inside [address, address + size) present and
// writable in one request, instead of one fault per page at first touch.
// Only a hint: a host that cannot do it leaves the pages to fault in later.
void PrefaultMemory(void *address, size_t size);

// Asks the host to back the whole large-page stretches (2 MB) inside
// [address, address + size) with large pages, where it gives them on
// request: a large block then costs one fault per stretch at first touch
// instead of one per page. Only a hint; smaller blocks are left alone.
void AdviseLargePages(void *address, size_t size);

// Makes the next bytes of the process's heap (malloc's) present as large
// pages where the host gives them on request, for a task about to allocate
// that much in many small pieces (a large configuration tree): its first
// touches then cost one fault per 2 MB instead of one per page. Only a hint;
// below a few megabytes it does nothing.
void PrepareHeapForLargeTask(size_t bytes);

// Free memory in bytes: physical memory, swap space, and the address space
// the process may still take (UINT64_MAX when it is not limited). A figure
// the host does not tell is 0.
struct MemoryStatus {
  uint64_t physicalFree = 0;
  uint64_t swapFree = 0;
  uint64_t virtualFree = UINT64_MAX;
};
MemoryStatus GetMemoryStatus();

} // namespace Platform
