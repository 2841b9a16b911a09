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

namespace {

// Large-page advice is a hint: a block keeps its bytes whatever stretch of it
// is advised, aligned or not, smaller than a large page or spanning several.
TEST(AdviseLargePages, KeepsTheBytesOfAnyRange) {
  constexpr size_t mb = size_t(1) << 20;
  struct Case {
    size_t offset, size;
  };
  const Case cases[] = {{0, 0}, {1, mb}, {3, 5 * mb}, {0, 8 * mb}};
  std::vector<unsigned char> memory(9 * mb);
  for (size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<unsigned char>(i * 31 + 7);
  const std::vector<unsigned char> before = memory;
  for (const Case &c : cases) {
    Platform::AdviseLargePages(memory.data() + c.offset, c.size);
    EXPECT_TRUE(memory == before) << c.offset << "+" << c.size;
  }
}

// Preparing the heap for a large task leaves every allocation working and
// its bytes kept, before and after.
TEST(PrepareHeapForLargeTask, AllocationsBeforeAndAfterKeepTheirBytes) {
  std::vector<int> early(1000, 7);
  Platform::PrepareHeapForLargeTask(size_t(64) << 20);
  std::vector<std::vector<int>> late;
  for (int i = 0; i < 1000; ++i) late.emplace_back(100, i);
  EXPECT_EQ(early, std::vector<int>(1000, 7));
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(late[size_t(i)], std::vector<int>(100, i));
  Platform::PrepareHeapForLargeTask(1000); // below the least size: nothing
}

} // namespace
