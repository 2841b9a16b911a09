#pragma once
// The platform's global memory blocks (fixed and movable blocks that a
// caller owns and frees, or hands to the clipboard). Blocks are plain heap
// memory with their size kept in front; "movable" blocks never move here,
// so locking one gives the same address the allocation returned.
//
// The layer refuses blocks above its limit (256 MB by default), so data
// whose size an outside party decides (a download's body) cannot take all
// the memory of the process.
#include <cstddef>
#include <cstdint>

namespace Platform {

constexpr uint32_t GmemFixed = 0x0000;
constexpr uint32_t GmemMoveable = 0x0002;
constexpr uint32_t GmemZeroInit = 0x0040;
constexpr uint32_t GmemDdeShare = 0x2000;

constexpr size_t DefaultGlobalMemoryLimit = size_t(256) << 20;

// A block of size bytes (zeroed with GmemZeroInit); null (error 8) when the
// size is above the limit or the heap has no room.
void *GlobalAlloc(uint32_t flags, size_t size);
// Resizes a block. Without GmemMoveable only in place: a block can shrink,
// or grow within the room it was given; otherwise null and the block stays.
// With GmemMoveable the block may move (the old address is then invalid).
void *GlobalReAlloc(void *block, size_t size, uint32_t flags);
// Frees a block (null is ignored); returns null.
void *GlobalFree(void *block);
// The size asked for when the block was made or last resized.
size_t GlobalSize(const void *block);
void *GlobalLock(void *block);
bool GlobalUnlock(void *block);

// The largest block the layer hands out; tests lower it.
void SetGlobalMemoryLimit(size_t bytes);
size_t GetGlobalMemoryLimit();

} // namespace Platform

namespace Platform {
// The bytes a block of std::malloc really holds (at least what was asked
// for); 0 for null.
size_t HeapBlockSize(void *block);
} // namespace Platform
