#include "Es/Containers/array.hpp"

#include <gtest/gtest.h>

TEST(AutoArray, CapacityGrowsByHalfWithAMinimumOf32) {
  AutoArray<int> a;
  const int expected[][2] = {{1, 32}, {33, 64}, {65, 96}, {97, 144}};
  int next = 0;
  for (int i = 1; i <= 97; ++i) {
    a.Add(i);
    if (next < 4 && expected[next][0] == i) {
      EXPECT_EQ(a.MaxSize(), expected[next][1]) << "after element " << i;
      ++next;
    }
  }
  EXPECT_EQ(a.Size(), 97);
  for (int i = 0; i < 97; ++i) EXPECT_EQ(a[i], i + 1);
}
