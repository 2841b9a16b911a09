// Prefaulting keeps the bytes that are there and touches nothing outside
// the range, whatever the range's alignment.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "Es/Platform/memoryObject.hpp"

namespace {

TEST(PrefaultMemory, KeepsTheBytesOfAnyRange) {
  const size_t page = Platform::HostPageSize();
  struct Case {
    size_t offset, size;
  };
  const Case cases[] = {
      {0, 0}, {1, 10}, {3, page}, {page - 1, 2}, {7, 5 * page + 3}, {0, 8 * page},
  };
  for (const Case &c : cases) {
    std::vector<unsigned char> memory(10 * page);
    for (size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<unsigned char>(i * 31 + 7);
    const std::vector<unsigned char> before = memory;
    Platform::PrefaultMemory(memory.data() + c.offset, c.size);
    EXPECT_TRUE(memory == before) << c.offset << "+" << c.size;
    memory[c.offset] = 1; // still writable
    EXPECT_EQ(memory[c.offset], 1);
  }
}

} // namespace
