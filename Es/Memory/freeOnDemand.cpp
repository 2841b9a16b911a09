/*
 * Drops a cache's items one by one until enough bytes are released.
 */
#include "Es/Memory/freeOnDemand.hpp"

uint32_t MemoryFreeOnDemandHelper::Free(uint32_t amount) {
  uint32_t total = 0;
  for (;;) {
    uint32_t released = FreeOneItem();
    // FreeAll normally ends here, its target being practically unreachable.
    if (released == 0) break;
    total += released;
    if (amount <= total) break;
  }
  return total;
}

uint32_t MemoryFreeOnDemandHelper::FreeAll() { return Free(0xFFFFFFFFu); }

void RegisterFreeOnDemandMemory(IMemoryFreeOnDemand *) {}
