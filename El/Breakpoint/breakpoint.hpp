#pragma once
// Memory breakpoints: asks the processor to stop when the calling thread
// writes (or reads or writes) a memory location, through one of the four
// debug address registers of the thread. A debugger then breaks at the access.
#include <cstdint>

class MemoryBreakpoints {
public:
  MemoryBreakpoints() = default;
  // Removes the breakpoints this object placed.
  ~MemoryBreakpoints();
  MemoryBreakpoints(const MemoryBreakpoints &) = delete;
  MemoryBreakpoints &operator=(const MemoryBreakpoints &) = delete;

  // Places a breakpoint on size bytes (1, 2 or 4; other sizes do nothing) at
  // address, on writes or also on reads, in the first free slot.
  void Set(const void *address, int size, bool alsoOnRead);
  // Removes every breakpoint of the current thread; nothing when this object
  // placed none.
  void ClearAll();

private:
  bool _set[4] = {};
};
