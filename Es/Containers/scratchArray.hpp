#pragma once
// ScratchArray: a growable array for the working lists of one call (contact
// points, candidates), whose first N elements live in a block of the main
// thread's data stack (dataStack.hpp) instead of the heap. It is always a
// local variable, so blocks go back in the reverse order they were taken;
// the data stack reports a block given back out of order and keeps its
// position, so no block is ever handed out twice. Growing past the block moves the
// elements to the global memory functions. The engine uses two sizes: room
// for 512 and for 128 elements.
#include <cstddef>
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Containers/memAlloc.hpp"
#include "Es/Memory/dataStack.hpp"

// The data stack block of a scratch array; a base made before the array.
struct ScratchArrayBlock {
  explicit ScratchArrayBlock(size_t bytes) : block(MainDataStack().Alloc(bytes, 16, savedPos)) {}
  int32_t savedPos = -1;
  void *block;
};

template <class Type, int N>
class ScratchArray : private ScratchArrayBlock, public AutoArray<Type, MemAllocScratch> {
  using Base = AutoArray<Type, MemAllocScratch>;
  static_assert(alignof(Type) <= 16, "data stack blocks are aligned to 16 bytes");
  static_assert(N > 0);

public:
  static constexpr size_t BlockBytes = sizeof(Type) * size_t(N);

  ScratchArray() : ScratchArrayBlock(BlockBytes), Base(MemAllocScratch(block, int32_t(BlockBytes))) {}
  ~ScratchArray() {
    this->Clear();
    MainDataStack().Free(block, savedPos);
  }
  ScratchArray(const ScratchArray &) = delete;
  ScratchArray &operator=(const ScratchArray &) = delete;

  // The data stack block the array was given.
  const void *Block() const { return this->_alloc.Storage(); }
};
