#pragma once
// The main thread's data stack: per-call scratch blocks are pushed and
// popped in reverse order, like stack frames. A push that does not fit
// goes to the heap.
#include <cstddef>
#include <memory>

class DataStack {
public:
  static constexpr size_t Capacity = 1u << 20;

  // A block of at least bytes (rounded up to 16).
  void *Push(size_t bytes);
  // Releases the top block (or a heap block); a block that is not the top
  // one is reported and kept.
  void Pop(void *block, size_t bytes);
  size_t Used() const { return _used; }

private:
  std::unique_ptr<unsigned char[]> _data;
  size_t _used = 0;
};

// The data stack of the main thread.
DataStack &MainDataStack();
