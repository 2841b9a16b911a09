// The frame-aged list: three generations by the frame an item was added
// in, touch within a generation, removal with the counted size, and the
// walk from the oldest item to the newest.
#include <gtest/gtest.h>

#include <vector>

#include "Es/Memory/frameStore.hpp"

namespace {

struct Item : FramedMemoryLink {
  int id = 0;
};

class FramedMemoryListTest : public ::testing::Test {
protected:
  FramedMemoryListTest() { SetGlobalFrameNumber(5); }
  ~FramedMemoryListTest() override { SetGlobalFrameNumber(0); }
  static std::vector<int> Walk(FramedMemoryList<Item> &list) {
    std::vector<int> ids;
    for (Item *item = list.First(); item; item = list.Next(item)) ids.push_back(item->id);
    return ids;
  }
  Item items[6];
  void SetUp() override {
    for (int i = 0; i < 6; ++i) items[i].id = i;
  }
};

TEST_F(FramedMemoryListTest, GenerationsAgeWithTheFrameAndTouchKeepsAnItemInItsOwn) {
  FramedMemoryList<Item> list;
  list.Add(&items[0], 10);
  list.Add(&items[1], 20);
  SetGlobalFrameNumber(6);
  list.Add(&items[2], 30);
  list.Add(&items[3], 40);
  EXPECT_EQ(Walk(list), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(list.Bytes(0), 70);
  EXPECT_EQ(list.Bytes(1), 30);
  EXPECT_EQ(list.RecentBytes(), 100);
  // Touching moves an item to the newest end of its own generation only.
  list.Touch(&items[0]);
  list.Touch(&items[2]);
  EXPECT_EQ(Walk(list), (std::vector<int>{1, 0, 3, 2}));
  EXPECT_EQ(items[0].GetGeneration(), 1);
  SetGlobalFrameNumber(7);
  list.Add(&items[4], 50);
  EXPECT_EQ(Walk(list), (std::vector<int>{1, 0, 3, 2, 4}));
  EXPECT_EQ(list.Bytes(2), 30);
  EXPECT_EQ(list.Bytes(1), 70);
  EXPECT_EQ(list.Bytes(0), 50);
  // After a gap of frames both recent generations are old.
  SetGlobalFrameNumber(10);
  EXPECT_EQ(list.RecentBytes(), 0);
  EXPECT_EQ(list.TotalBytes(), 150);
  EXPECT_EQ(Walk(list), (std::vector<int>{1, 0, 3, 2, 4}));
}

TEST_F(FramedMemoryListTest, RemoveAnswersTheCountedSizeAndAgeAllMakesEverythingOld) {
  FramedMemoryList<Item> list;
  list.Add(&items[0], 10);
  SetGlobalFrameNumber(6);
  list.Add(&items[1], 20);
  list.Add(&items[2], 30);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Remove(&items[1]), 20);
  EXPECT_EQ(list.Remove(&items[1]), 0) << "no longer in the list";
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.TotalBytes(), 40);
  list.AgeAll();
  EXPECT_EQ(list.RecentBytes(), 0);
  EXPECT_EQ(Walk(list), (std::vector<int>{0, 2}));
  EXPECT_EQ(list.First(), &items[0]);
  list.Clear();
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(items[0].GetGeneration(), -1);
}

} // namespace
