/*
 * Checks that counts add up per name, that names compare by case and by their first 111
 * characters, and that entries keep the order of first use.
 */
#include "El/Statistics/statistics.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StatisticsByName, CountsAddUpPerName) {
  StatisticsByName stats;
  EXPECT_EQ(stats.Size(), 0);
  stats.Count("A", 3);
  stats.Count("a", 1); // case matters
  stats.Count("A", 2);
  ASSERT_EQ(stats.Size(), 2);
  EXPECT_STREQ(stats[0].name, "A");
  EXPECT_EQ(stats[0].count, 5);
  EXPECT_STREQ(stats[1].name, "a");
  EXPECT_EQ(stats[1].count, 1);
}

TEST(StatisticsByName, NamesMatchOnTheirFirst111Characters) {
  StatisticsByName stats;
  // Both long names agree in 111 characters and share one entry, 1 + 4 = 5; the 110-character name
  // gets its own.
  std::string base(111, 'x');
  stats.Count((base + "first").c_str(), 1);
  stats.Count((base + "second").c_str(), 4);
  stats.Count(base.substr(0, 110).c_str(), 1);
  ASSERT_EQ(stats.Size(), 2);
  EXPECT_EQ(std::string(stats[0].name), base);
  EXPECT_EQ(stats[0].count, 5);
}

TEST(StatisticsByName, GrowsPastManyItemsKeepingOrderAndCounts) {
  StatisticsByName stats;
  // The second round must find the existing entries, so item i ends at i + i.
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 200; ++i) stats.Count(("kind" + std::to_string(i)).c_str(), i);
  ASSERT_EQ(stats.Size(), 200);
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(std::string(stats[i].name), "kind" + std::to_string(i));
    EXPECT_EQ(stats[i].count, 2 * i);
  }
}

} // namespace
