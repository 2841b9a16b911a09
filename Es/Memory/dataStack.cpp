/*
 * Serves scratch blocks by moving one position up through a single buffer, and falls back to
 * malloc when a request does not fit. The saved position ties the two calls together: Alloc hands
 * it out, Free takes it back, and a negative value marks a heap block. Both calls keep the same
 * byte count, from which the peak is taken.
 */
#include "Es/Memory/dataStack.hpp"

#include <cstdlib>

#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/globalMemory.hpp"

namespace {
// Source positions of the stack's assertions, as the system reports them.
constexpr const char *DataStackSource = "Es/Memory/memAlloc";
constexpr int DataStackMainThreadLine = 121;
constexpr const char *DataStackMainThreadExpression = "CheckMainThread()";
constexpr int DataStackAlignLine = 131;
constexpr const char *DataStackAlignExpression = "(intptr_t(ret)&(align-1))==0";
constexpr int DataStackOrderLine = 160;
constexpr const char *DataStackOrderExpression = "savedPos<=position";

void DataStackCheckMainThread() {
  if (!CheckMainThread()) FailedAssertion(DataStackSource, DataStackMainThreadLine, DataStackMainThreadExpression);
}
} // namespace

unsigned char *MemAllocDataStack::Base() {
  if (!_base) _base.reset(new unsigned char[_capacity]);
  return _base.get();
}

void *MemAllocDataStack::Alloc(size_t size, size_t alignment, int32_t &savedPos) {
  DataStackCheckMainThread();
  if (alignment == 0) alignment = 1;
  unsigned char *base = Base();
  // Rounds up by masking, which needs a power of two: position 20 with alignment 16 gives 35 & ~15
  // = 32.
  const size_t aligned = (_position + alignment - 1) & ~(alignment - 1);
  // Compared without forming aligned + size, which a huge size would wrap.
  if (aligned > _capacity || size > _capacity - aligned) {
    savedPos = -1;
    void *ret = std::malloc(size ? size : 1);
    if ((reinterpret_cast<uintptr_t>(ret) & (alignment - 1)) != 0)
      FailedAssertion(DataStackSource, DataStackAlignLine, DataStackAlignExpression);
    _used += Platform::HeapBlockSize(ret);
    if (_used > _peak) _peak = _used;
    return ret;
  }
  savedPos = int32_t(_position);
  _position = aligned + size;
  // Counts the gap too: 100 bytes placed at 32 from position 20 add 112.
  _used += _position - size_t(savedPos);
  if (_used > _peak) _peak = _used;
  return base + aligned;
}

void MemAllocDataStack::Free(void *mem, int32_t savedPos) {
  DataStackCheckMainThread();
  // A heap block never moved the position, so it can be freed in any order.
  if (savedPos < 0) {
    _used -= Platform::HeapBlockSize(mem);
    std::free(mem);
    return;
  }
  if (size_t(savedPos) > _position) {
    FailedAssertion(DataStackSource, DataStackOrderLine, DataStackOrderExpression);
    return;
  }
  _used -= _position - size_t(savedPos);
  _position = size_t(savedPos);
}

MemAllocDataStack &MainDataStack() {
  static MemAllocDataStack stack;
  return stack;
}
