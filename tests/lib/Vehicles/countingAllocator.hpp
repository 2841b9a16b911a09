/*
 * Makes itself the global allocator while it lives, passes each request to the allocator it
 * replaced, and counts the allocations and reallocations among them. Frees and TryResize are not
 * counted. The replaced allocator does the real work, so blocks may outlive the counter.
 */
#pragma once
// Counts the requests of the system's own allocator while it lives.
#include <atomic>
#include <cstddef>

#include "Es/Memory/memFunctions.hpp"

namespace crewtest {

class CountingAllocator : public MemFunctions {
public:
  // Counting starts here, so create it after the test's own setup; nested counters must end in
  // reverse order.
  CountingAllocator() : _base(GMemFunctions) { GMemFunctions = this; }
  ~CountingAllocator() override { GMemFunctions = _base; }
  CountingAllocator(const CountingAllocator &) = delete;
  CountingAllocator &operator=(const CountingAllocator &) = delete;
  void *New(size_t size) override {
    ++count;
    return _base->New(size);
  }
  void *New(size_t size, const char *file, int line) override {
    ++count;
    return _base->New(size, file, line);
  }
  void *Realloc(void *mem, size_t size) override {
    ++count;
    return _base->Realloc(mem, size);
  }
  void *Realloc(void *mem, size_t size, const char *file, int line) override {
    ++count;
    return _base->Realloc(mem, size, file, line);
  }
  void Delete(void *mem) override { _base->Delete(mem); }
  void Delete(void *mem, const char *file, int line) override { _base->Delete(mem, file, line); }
  bool TryResize(void *mem, size_t size) override { return _base->TryResize(mem, size); }
  std::atomic<int> count{0};

private:
  MemFunctions *_base;
};

} // namespace crewtest
