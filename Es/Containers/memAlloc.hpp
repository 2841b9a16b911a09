#pragma once
// Storage allocators of AutoArray. Each hands out raw blocks by byte count:
//   void *Alloc(size_t &bytes)  - a block of at least bytes; bytes is raised to
//                                 what the block really holds;
//   void Free(void *mem)        - gives a block back;
//   bool Resize(void *mem, size_t bytes) - resizes a block in place, false
//                                 when it cannot;
//   MinGrow                     - the least number of elements an array grows.
#include <cstddef>
#include <cstdint>
#include <new>

#include "Es/Memory/memFunctions.hpp"

// The global memory functions (GMemFunctions).
class MemAllocD {
public:
  static constexpr int MinGrow = 32;
  // An array may hand its block to another array of the same allocator.
  static constexpr bool CanTakeOver = true;

  void *Alloc(size_t &bytes) { return GMemFunctions->New(bytes); }
  void Free(void *mem) { GMemFunctions->Delete(mem); }
  bool Resize(void *mem, size_t bytes) { return GMemFunctions->TryResize(mem, bytes); }
};

// Scratch storage given by the caller (aligned for the element type). A
// request that fits takes the whole storage; anything else goes to the global
// memory functions. The size is negative while the storage is in use.
class MemAllocSA {
public:
  static constexpr int MinGrow = 32;
  static constexpr bool CanTakeOver = false;

  MemAllocSA() = default;
  MemAllocSA(void *storage, int32_t sizeBytes) : _storage(storage), _size(sizeBytes) {}
  // Copying hands the storage to an array (AutoArray(const Allocator &));
  // copies of whole arrays start with an allocator without storage.
  MemAllocSA(const MemAllocSA &) = default;
  MemAllocSA &operator=(const MemAllocSA &) = default;
  // Reports a storage still in use ("_size>=0"), then forgets the storage.
  ~MemAllocSA();

  void *Alloc(size_t &bytes) {
    if (_storage && _size > 0 && bytes <= size_t(_size)) {
      bytes = size_t(_size);
      _size = -_size;
      return _storage;
    }
    return GMemFunctions->New(bytes);
  }
  void Free(void *mem) {
    if (mem && mem == _storage) {
      if (_size < 0) _size = -_size;
      return;
    }
    GMemFunctions->Delete(mem);
  }
  bool Resize(void *, size_t) { return false; }

  void *Storage() const { return _storage; }
  int32_t StorageSize() const { return _size; }

private:
  void *_storage = nullptr;
  int32_t _size = 0;
};

// The storage of a ScratchArray (scratchArray.hpp): one block of the main
// thread's data stack, handed out as MemAllocSA hands out its storage. An
// array on it grows by count + max(1, capacity / 2), and resizes in place
// while it stays within the block; a heap block never resizes in place.
class MemAllocScratch : public MemAllocSA {
public:
  static constexpr int MinGrow = 1;

  using MemAllocSA::MemAllocSA;

  bool Resize(void *mem, size_t bytes) {
    if (!mem || mem != Storage()) return false;
    const int32_t size = StorageSize();
    return bytes <= size_t(size < 0 ? -size : size);
  }
};

// Storage for N elements of Type inside the array object itself.
template <class Type, int N>
class MemAllocLocal {
public:
  static constexpr int MinGrow = 1;
  static constexpr bool CanTakeOver = false;

  MemAllocLocal() = default;
  // A copy has its own (free) storage.
  MemAllocLocal(const MemAllocLocal &) {}
  MemAllocLocal &operator=(const MemAllocLocal &) { return *this; }

  // No storage for 0 bytes; the inside storage (bytes raised to its size)
  // while it is free and large enough; else the global allocator's.
  void *Alloc(size_t &bytes) {
    if (bytes == 0) return nullptr;
    if (!_inUse && bytes <= sizeof(_storage)) {
      bytes = sizeof(_storage);
      _inUse = true;
      return _storage;
    }
    return GMemFunctions->New(bytes);
  }
  void Free(void *mem) {
    if (mem == static_cast<void *>(_storage)) {
      _inUse = false;
      return;
    }
    GMemFunctions->Delete(mem);
  }
  bool Resize(void *mem, size_t bytes) {
    if (mem == static_cast<void *>(_storage)) return bytes <= sizeof(_storage);
    return GMemFunctions->TryResize(mem, bytes);
  }

private:
  alignas(Type) unsigned char _storage[sizeof(Type) * N];
  bool _inUse = false;
};
