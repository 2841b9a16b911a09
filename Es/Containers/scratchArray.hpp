#pragma once
// ScratchArray: a growable array for the working lists of one call (contact
// points, candidates), whose first N elements live in a block of the main
// thread's data stack (dataStack.hpp) instead of the heap. It is always a
// local variable, so blocks go back in the reverse order they were taken;
// the data stack reports a block given back out of order and keeps its top,
// so no block is ever handed out twice. Growing past the block moves the
// elements to the global memory functions. The engine uses two sizes: room
// for 512 and for 128 elements.
#include <cstddef>
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Containers/memAlloc.hpp"
#include "Es/Memory/dataStack.hpp"

template <class Type, int N>
class ScratchArray : public AutoArray<Type, MemAllocScratch> {
  using Base = AutoArray<Type, MemAllocScratch>;
  static_assert(alignof(Type) <= 16, "data stack blocks are aligned to 16 bytes");
  static_assert(N > 0);

public:
  static constexpr size_t BlockBytes = sizeof(Type) * size_t(N);

  ScratchArray() : Base(MemAllocScratch(MainDataStack().Push(BlockBytes), int32_t(BlockBytes))) {}
  ~ScratchArray() {
    this->Clear();
    MainDataStack().Pop(this->_alloc.Storage(), BlockBytes);
  }
  ScratchArray(const ScratchArray &) = delete;
  ScratchArray &operator=(const ScratchArray &) = delete;

  // The data stack block the array was given.
  const void *Block() const { return this->_alloc.Storage(); }
};
