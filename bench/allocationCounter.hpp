#pragma once
// Counts the heap requests of the system's own containers while it lives:
// it installs memory functions that count every New and Realloc and pass
// each request on to the functions that were installed before it.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Es/Memory/memFunctions.hpp"

class AllocationCounter : public MemFunctions {
public:
  AllocationCounter() : _base(GMemFunctions) { GMemFunctions = this; }
  ~AllocationCounter() { GMemFunctions = _base; }

  void *New(size_t size) override {
    Count();
    return _base->New(size);
  }
  void *New(size_t size, const char *file, int line) override {
    Count();
    return _base->New(size, file, line);
  }
  void *Realloc(void *mem, size_t size) override {
    Count();
    return _base->Realloc(mem, size);
  }
  void *Realloc(void *mem, size_t size, const char *file, int line) override {
    Count();
    return _base->Realloc(mem, size, file, line);
  }
  void Delete(void *mem) override { _base->Delete(mem); }
  void Delete(void *mem, const char *file, int line) override { _base->Delete(mem, file, line); }
  bool TryResize(void *mem, size_t size) override { return _base->TryResize(mem, size); }

  int64_t Allocations() const { return _allocations.load(std::memory_order_relaxed); }
  void Reset() { _allocations.store(0, std::memory_order_relaxed); }

private:
  void Count() { _allocations.fetch_add(1, std::memory_order_relaxed); }

  MemFunctions *_base;
  std::atomic<int64_t> _allocations{0};
};
