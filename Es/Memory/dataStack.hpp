#pragma once
// The main thread's data stack: scratch blocks of one call (animation
// contexts, collision records, working lists) are taken and given back in
// reverse order, like stack frames, by moving one position. A request that
// does not fit goes to the heap, so a full stack never fails.
#include <cstddef>
#include <cstdint>
#include <memory>

class MemAllocDataStack {
public:
  static constexpr size_t DefaultCapacity = size_t(1) << 20;

  // An empty stack; its block is taken on first use. The engine uses the
  // one of MainDataStack(); tests make their own.
  explicit MemAllocDataStack(size_t capacity = DefaultCapacity) : _capacity(capacity) {}
  MemAllocDataStack(const MemAllocDataStack &) = delete;
  MemAllocDataStack &operator=(const MemAllocDataStack &) = delete;

  // A block of size bytes aligned to alignment (a power of two). savedPos
  // receives the position before the block, or -1 for a heap block. A call
  // from another thread than the main one is reported and carried out.
  void *Alloc(size_t size, size_t alignment, int32_t &savedPos);
  // Gives back the block Alloc returned with savedPos: the position returns
  // to savedPos, which releases every block taken after it as well. A saved
  // position above the current one (a block given back twice or out of
  // order) is reported and changes nothing.
  void Free(void *mem, int32_t savedPos);

  size_t Position() const { return _position; }
  size_t Capacity() const { return _capacity; }
  // Bytes handed out now, alignment gaps and heap blocks (their real size)
  // included, and the most that ever were.
  size_t Used() const { return _used; }
  size_t Peak() const { return _peak; }
  // The start of the stack's block (taken now when it was not yet).
  unsigned char *Base();

private:
  std::unique_ptr<unsigned char[]> _base;
  size_t _capacity;
  size_t _position = 0;
  size_t _used = 0;
  size_t _peak = 0;
};

// The data stack of the main thread (made on first use, freed at exit).
MemAllocDataStack &MainDataStack();

// One block of the main data stack owned by a scope: taken on construction,
// given back on destruction.
class DataStackBlock {
public:
  explicit DataStackBlock(size_t bytes, size_t alignment = 16)
      : _data(MainDataStack().Alloc(bytes, alignment, _savedPos)) {}
  ~DataStackBlock() { MainDataStack().Free(_data, _savedPos); }
  DataStackBlock(const DataStackBlock &) = delete;
  DataStackBlock &operator=(const DataStackBlock &) = delete;

  void *Data() const { return _data; }

private:
  int32_t _savedPos = -1;
  void *_data;
};
