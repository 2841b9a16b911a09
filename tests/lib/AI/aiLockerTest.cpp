// The AI locker: the cell locks one entity adds and takes back exactly,
// across land squares, and the exits it occupies.
#include <gtest/gtest.h>

#include "lib/AI/aiLocker.hpp"

namespace {

TEST(AILocker, TakesBackExactlyItsOwnCellLocks) {
  LockCache cache(4);
  AILocker other(&cache);
  other.LockArea(31, 0, 31, 0, false); // another entity's lock stays
  {
    AILocker locker(&cache);
    locker.LockArea(30, 0, 33, 1, false); // two land squares
    locker.LockArea(31, 0, 32, 0, false);
    EXPECT_EQ(locker.GetCellLock(31, 0), 2);
    EXPECT_EQ(locker.GetCellLock(30, 1), 1);
    EXPECT_EQ(cache.IsLocked(31, 0, false), 0x30);
    EXPECT_EQ(cache.IsLocked(32, 0, false), 0x20);
    EXPECT_EQ(cache.FieldCount(), 2);
    AILockLists lifted;
    locker.UnlockArea(lifted);
    EXPECT_EQ(lifted.cells.Size(), 8);
    EXPECT_FALSE(locker.IsLocked());
    EXPECT_EQ(cache.IsLocked(31, 0, false), 0x10);
    EXPECT_EQ(cache.IsLocked(32, 0, false), 0);
    EXPECT_EQ(cache.FieldCount(), 1); // the second square's field is gone
    locker.LockArea(-3, 5, -1, 5, true); // outside the map: nothing
    EXPECT_FALSE(locker.IsLocked());
    locker.LockArea(40, 40, 40, 40, true);
  } // the locker going takes back what it still holds
  EXPECT_EQ(cache.IsLocked(40, 40, false), 0);
  EXPECT_EQ(cache.FieldCount(), 1);
}

TEST(AILocker, CountsItsOwnExitOccupations) {
  Ref<Object> house = new Object(nullptr, CreateObjectId{});
  AILocker locker;
  locker.LockExit(house, 1);
  locker.LockExit(house, 1);
  locker.LockExit(house, 2);
  locker.LockExit(nullptr, 1);
  EXPECT_EQ(locker.GetExitCount(house, 1), 2);
  EXPECT_EQ(locker.GetExitCount(house, 2), 1);
  EXPECT_EQ(locker.GetExitCount(house, 3), 0);
  AILockLists lifted;
  locker.UnlockExits(lifted);
  ASSERT_EQ(lifted.exits.Size(), 2);
  EXPECT_EQ(lifted.exits[0].count, 2);
  EXPECT_EQ(locker.GetExitCount(house, 1), 0);
}

} // namespace
