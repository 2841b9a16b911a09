/*
 * Checks an open-addressing hash table of reference-counted items: its slots, its growth, its
 * tombstones and the references it holds. A key's slot is its remainder by the capacity, so the
 * tests choose small keys whose positions, collisions and iteration order can be worked out by
 * hand. The items carry their own key, which the table reads through a separate key type.
 */
#include "lib/NetTransport/refHashTable.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct KeyedItem : RefCountSafe {
  explicit KeyedItem(uint64_t k, int v = 0) : key(k), value(v) {}
  uint64_t key;
  int value;
};
struct KeyedItemKey {
  static uint64_t KeyOf(const KeyedItem *item) { return item->key; }
};
using KeyedTable = RefHashTable<KeyedItem, KeyedItemKey>;

TEST(RefHashTable, InsertReplacesTheSameKeyAndHandsOutThePrevious) {
  KeyedTable table;
  Ref<KeyedItem> a = new KeyedItem(7, 1), b = new KeyedItem(7, 2);
  EXPECT_FALSE(table.Insert(nullptr));
  EXPECT_FALSE(table.Insert(a));
  EXPECT_EQ(table.Capacity(), 5u); // Resize (2) on the first insert
  // One count is held by the local reference and one by the table; the count of 1 further down
  // shows that the table has let go.
  EXPECT_EQ(a->RefCounter(), 2);
  Ref<KeyedItem> previous;
  EXPECT_TRUE(table.Insert(b, &previous));
  EXPECT_EQ(previous.GetRef(), a.GetRef());
  EXPECT_EQ(table.Find(7)->value, 2);
  EXPECT_EQ(table.Used(), 1u);
  previous = nullptr;
  EXPECT_EQ(a->RefCounter(), 1);

  Ref<KeyedItem> removed;
  EXPECT_TRUE(table.Remove(7, &removed));
  EXPECT_EQ(removed.GetRef(), b.GetRef());
  EXPECT_FALSE(table.Contains(7));
  EXPECT_FALSE(table.Remove(7));
  // A removed entry leaves a mark in its slot, so that a search for a key placed further on does
  // not stop there.
  EXPECT_EQ(table.Tombstones(), 1u);
}

TEST(RefHashTable, GrowthTombstonesAndClear) {
  // At capacity 5, keys 1 and 6 both start at slot 1. Removing 1 leaves a tombstone there, and 11,
  // again with remainder 1, reuses it, so two entries and no tombstone remain. The two 64-bit keys
  // also share remainder 1.
  struct Case {
    const char *name;
    std::vector<uint64_t> inserts, removes, insertsAfter;
    uint32_t capacity, used, tombstones;
  } cases[] = {
      {"third key at capacity 5 grows to 13", {1, 2, 3}, {}, {}, 13, 3, 0},
      {"colliding key takes the tombstone", {1, 6}, {1}, {11}, 5, 2, 0},
      {"64-bit keys by remainder", {0x100000000ull, 0x100000005ull}, {}, {}, 5, 2, 0},
  };
  for (const Case &c : cases) {
    KeyedTable table;
    for (uint64_t k : c.inserts) table.Insert(new KeyedItem(k));
    for (uint64_t k : c.removes) table.Remove(k);
    for (uint64_t k : c.insertsAfter) table.Insert(new KeyedItem(k));
    EXPECT_EQ(table.Capacity(), c.capacity) << c.name;
    EXPECT_EQ(table.Used(), c.used) << c.name;
    EXPECT_EQ(table.Tombstones(), c.tombstones) << c.name;
    for (uint64_t k : c.insertsAfter) EXPECT_TRUE(table.Contains(k)) << c.name;
  }

  // Twelve entries at a load of 0.5 need at least 24 slots, and the table takes 31. Clear drops
  // the entries but keeps that capacity.
  KeyedTable table(12, 0.5f);
  EXPECT_EQ(table.Capacity(), 31u);
  Ref<KeyedItem> kept = new KeyedItem(3);
  table.Insert(kept);
  table.Clear();
  EXPECT_EQ(table.Capacity(), 31u);
  EXPECT_EQ(table.Used(), 0u);
  EXPECT_EQ(kept->RefCounter(), 1);
}

TEST(RefHashTable, IterationAndRoundRobin) {
  KeyedTable table(5, 0.5f); // capacity 13
  // With 13 slots these keys sit in slots 2, 5 and 9, so iteration in slot order gives them
  // sorted.
  for (uint64_t k : {2, 5, 9}) table.Insert(new KeyedItem(k));
  std::vector<uint64_t> seen;
  int position = 0;
  for (Ref<KeyedItem> e = table.First(position); e; e = table.Next(position)) seen.push_back(e->key);
  EXPECT_EQ(seen, (std::vector<uint64_t>{2, 5, 9}));
  EXPECT_EQ(position, -1);

  // A position of -1 starts at the first slot; the caller keeps the position between turns.
  int saved = -1;
  std::vector<uint64_t> turns;
  for (int i = 0; i < 5; ++i) turns.push_back(table.NextRoundRobin(saved)->key);
  EXPECT_EQ(turns, (std::vector<uint64_t>{2, 5, 9, 2, 5}));
  saved = 6; // from the slot after 5: 9, then around
  EXPECT_EQ(table.NextRoundRobin(saved)->key, 9u);
  EXPECT_EQ(table.NextRoundRobin(saved)->key, 2u);
  // An entry in the last slot: the turn after it begins at slot 0, so the
  // other entry is not starved.
  KeyedTable edge(5, 0.5f);
  // Key 12 takes slot 12, the last of 13.
  for (uint64_t k : {12, 3}) edge.Insert(new KeyedItem(k));
  saved = -1;
  turns.clear();
  for (int i = 0; i < 4; ++i) turns.push_back(edge.NextRoundRobin(saved)->key);
  EXPECT_EQ(turns, (std::vector<uint64_t>{3, 12, 3, 12}));
  KeyedTable empty;
  // An empty table ends the search with a null reference, even with a position left from another
  // table.
  EXPECT_TRUE(empty.NextRoundRobin(saved).IsNull());
}

} // namespace
