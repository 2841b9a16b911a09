/*
 * Hands out malloc blocks whose sizes sit in a header just before the address the caller gets.
 * That address is always one header past the malloc pointer, so resizing, freeing and asking the
 * size all step back through HeaderOf first. An atomic limit is checked before a block is made or
 * moved to a larger one.
 */
#include "Es/Platform/globalMemory.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

#include "Es/Platform/errors.hpp"

namespace Platform {

namespace {

std::atomic<size_t> Limit{DefaultGlobalMemoryLimit};

// Kept in front of every block; 16 bytes keep the block aligned.
struct alignas(16) BlockHeader {
  size_t size;     // bytes asked for
  // Stays at its old value when a block shrinks, so the block can grow back in place.
  size_t capacity; // bytes usable
};

BlockHeader *HeaderOf(const void *block) {
  return const_cast<BlockHeader *>(static_cast<const BlockHeader *>(block) - 1);
}


} // namespace

void *GlobalAlloc(uint32_t flags, size_t size) {
  if (size > Limit.load()) {
    SetLastError(ErrorNotEnoughMemory);
    return nullptr;
  }
  auto *header = static_cast<BlockHeader *>(std::malloc(sizeof(BlockHeader) + size));
  if (!header) {
    SetLastError(ErrorNotEnoughMemory);
    return nullptr;
  }
  header->size = header->capacity = size;
  void *block = header + 1;
  if (flags & GmemZeroInit) std::memset(block, 0, size);
  return block;
}

void *GlobalReAlloc(void *block, size_t size, uint32_t flags) {
  if (!block) return nullptr;
  BlockHeader *header = HeaderOf(block);
  if (size <= header->capacity) {
    // Only bytes past the current size are cleared: a block of 100 shrunk to 40 and grown to 80
    // has bytes 40 to 79 zeroed.
    if ((flags & GmemZeroInit) && size > header->size) std::memset(static_cast<char *>(block) + header->size, 0, size - header->size);
    header->size = size;
    return block;
  }
  if (!(flags & GmemMoveable) || size > Limit.load()) {
    SetLastError(ErrorNotEnoughMemory);
    return nullptr;
  }
  size_t old = header->size;
  // When realloc fails, the old block and its header stay valid and still belong to the caller.
  auto *moved = static_cast<BlockHeader *>(std::realloc(header, sizeof(BlockHeader) + size));
  if (!moved) {
    SetLastError(ErrorNotEnoughMemory);
    return nullptr;
  }
  moved->size = moved->capacity = size;
  void *result = moved + 1;
  if (flags & GmemZeroInit) std::memset(static_cast<char *>(result) + old, 0, size - old);
  return result;
}

void *GlobalFree(void *block) {
  if (block) std::free(HeaderOf(block));
  return nullptr;
}

size_t GlobalSize(const void *block) { return block ? HeaderOf(block)->size : 0; }

void *GlobalLock(void *block) { return block; }

bool GlobalUnlock(void *) { return true; }

void SetGlobalMemoryLimit(size_t bytes) { Limit.store(bytes); }

size_t GetGlobalMemoryLimit() { return Limit.load(); }

} // namespace Platform

namespace Platform {
// Takes a pointer straight from malloc; a GlobalAlloc block starts past its header and does not
// qualify.
size_t HeapBlockSize(void *block) { return block ? malloc_usable_size(block) : 0; }
} // namespace Platform
