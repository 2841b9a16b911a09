/*
 * Exercises a string-keyed hash map that spreads items over buckets and compares keys within a
 * bucket. Items carry a name as key, a value to tell copies apart and, in one test, a counted
 * payload that shows when the map lets an item go. A lookup that misses returns a null item,
 * recognised by IsNull. The tests follow the table from its unallocated start through growth to
 * its release, and cover other traits, copying and walks that remove items.
 */
#include "Es/Containers/hashMap.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Strings/gccRestrictWarning.hpp"

namespace {

struct Payload : RefCount {
  static int &Live() {
    static int live = 0;
    return live;
  }
  Payload() { ++Live(); }
  ~Payload() override { --Live(); }
};

struct Item {
  RString name;
  int value = 0;
  Ref<Payload> payload;
  const char *GetKey() const { return name; }
};

using Map = MapStringToClass<Item>;

Item MakeItem(const std::string &name, int value) {
  Item item;
  item.name = RString(name.c_str());
  item.value = value;
  return item;
}

// Every key in the same bucket.
struct OneBucketTraits : MapClassTraits<Item> {
  // Hides the base function of the same name, so the map picks bucket 0 for each key while the
  // other traits stay as inherited.
  static uint32_t CalculateHashValue(const char *) { return 0; }
};

} // namespace

TEST(NextHashTableSize, FirstPrimeAtLeastN) {
  // The result is an entry of a size table, not simply the next prime: 14 gives 31, although 17 is
  // prime.
  const uint32_t cases[][2] = {{0, 5},         {1, 5},        {5, 5},   {6, 13}, {14, 31},
                               {4052, 8111},   {66507786, 66507787}, {66507787, 66507787}};
  for (const auto &c : cases) EXPECT_EQ(NextHashTableSize(c[0]), c[1]) << c[0];
  // No larger entry: the table stays at least as large as asked.
  EXPECT_EQ(NextHashTableSize(70000000), 70000000u);
}

TEST(MapStringToClass, EmptyMapFindsTheNullItemWithoutATable) {
  Map map;
  EXPECT_EQ(map.NTables(), 15);
  EXPECT_EQ(map.GetTable(0), nullptr);
  Item &found = map.Find("anything");
  EXPECT_TRUE(Map::IsNull(found));
  EXPECT_EQ(map.GetTable(0), nullptr);
}

TEST(MapStringToClass, AddFindReplaceRemove) {
  Payload::Live() = 0;
  Map map;
  Item first = MakeItem("Tree", 1);
  first.payload = new Payload;
  int bucket = map.Add(first);
  // Drops the test's own reference and leaves the map's copy as sole owner, so that replacing the
  // item below takes the live count from 1 to 0.
  first.payload.Free();
  EXPECT_GE(bucket, 0);
  EXPECT_LT(bucket, 15);
  EXPECT_EQ(bucket, int(HashString("Tree") % 15));
  map.Add(MakeItem("House", 2));
  EXPECT_EQ(map.NItems(), 2);
  EXPECT_EQ(map.Find("Tree").value, 1);
  EXPECT_TRUE(Map::IsNull(map.Find("tree")));  // byte-for-byte keys

  // Same key: replaced, the old item released, the count unchanged.
  EXPECT_EQ(Payload::Live(), 1);
  EXPECT_EQ(map.Add(MakeItem("Tree", 3)), bucket);
  EXPECT_EQ(Payload::Live(), 0);
  EXPECT_EQ(map.NItems(), 2);
  EXPECT_EQ(map.Find("Tree").value, 3);

  EXPECT_TRUE(map.Remove("Tree"));
  EXPECT_FALSE(map.Remove("Tree"));
  EXPECT_TRUE(Map::IsNull(map.Find("Tree")));
  EXPECT_EQ(map.Find("House").value, 2);
}

// The limit is 16 items per bucket on average: 16 * 15 = 240 items fit, the 241st moves the map to
// 31 buckets, 16 * 31 = 496 fit and the 497th brings 63. Each step is twice the old count plus
// one. Removing the last item frees the table and restores the count of 15.
TEST(MapStringToClass, GrowsPast16ItemsPerBucketAndShrinksWhenEmptied) {
  Map map;
  CT_GCC12_RESTRICT_OFF
  for (int i = 0; i < 240; ++i) map.Add(MakeItem("k" + std::to_string(i), i));
  CT_GCC12_RESTRICT_ON
  EXPECT_EQ(map.NTables(), 15);
  map.Add(MakeItem("k240", 240));
  EXPECT_EQ(map.NTables(), 31);
  CT_GCC12_RESTRICT_OFF
  for (int i = 241; i < 496; ++i) map.Add(MakeItem("k" + std::to_string(i), i));
  CT_GCC12_RESTRICT_ON
  EXPECT_EQ(map.NTables(), 31);
  map.Add(MakeItem("k496", 496));  // 497 > 16 * 31
  EXPECT_EQ(map.NTables(), 63);
  EXPECT_EQ(map.NItems(), 497);
  for (int i = 0; i < 497; ++i) {
    CT_GCC12_RESTRICT_OFF
    const Item &item = map.Find(("k" + std::to_string(i)).c_str());
    CT_GCC12_RESTRICT_ON
    ASSERT_FALSE(Map::IsNull(item)) << i;
    EXPECT_EQ(item.value, i);
  }
  // Every item sits in the bucket its hash selects.
  for (int b = 0; b < map.NTables(); ++b) {
    const auto &bucket = *map.GetTable(b);
    // An item's bucket depends on the bucket count, so growth has to move items; one left in its
    // old place would fail here.
    for (int i = 0; i < bucket.Size(); ++i) EXPECT_EQ(int(HashString(bucket[i].name) % 63), b);
  }
  CT_GCC12_RESTRICT_OFF
  for (int i = 0; i < 497; ++i) ASSERT_TRUE(map.Remove(("k" + std::to_string(i)).c_str()));
  CT_GCC12_RESTRICT_ON
  EXPECT_EQ(map.NItems(), 0);
  EXPECT_EQ(map.NTables(), 15);
  EXPECT_EQ(map.GetTable(0), nullptr);
}

TEST(MapStringToClass, BucketCapacityDoublesFromOne) {
  MapStringToClass<Item, AutoArray<Item>, OneBucketTraits> map;
  // Capacity changes only when the bucket is full: the third item takes it from 2 to 4, the fourth
  // still fits, the fifth takes it to 8.
  const int expected[] = {1, 2, 4, 4, 8};
  for (int i = 0; i < 5; ++i) {
    CT_GCC12_RESTRICT_OFF
    EXPECT_EQ(map.Add(MakeItem("n" + std::to_string(i), i)), 0);
    CT_GCC12_RESTRICT_ON
    EXPECT_EQ(map.GetTable(0)->MaxSize(), expected[i]) << i;
  }
}

TEST(MapStringToClass, NoBucketsMeansAddFails) {
  for (int n : {0, -1}) {
    Map map;
    // A count without buckets is taken only while the map is empty; Add then returns -1 and stores
    // nothing.
    map.Rehash(n);
    EXPECT_EQ(map.Add(MakeItem("a", 1)), -1) << n;
    EXPECT_EQ(map.NItems(), 0);
    EXPECT_TRUE(Map::IsNull(map.Find("a")));
  }
  // A map that holds items keeps its table.
  Map map;
  map.Add(MakeItem("a", 1));
  map.Rehash(0);
  EXPECT_EQ(map.NTables(), 15);
  EXPECT_EQ(map.Find("a").value, 1);
}

// Ignoring case must cover the hash as well as the comparison, or two spellings could land in
// different buckets and both be kept.
TEST(MapStringToClass, CaseInsensitiveTraits) {
  MapStringToClass<Item, AutoArray<Item>, MapClassTraitsNoCase<Item>> map;
  map.Add(MakeItem("CfgVehicles", 1));
  EXPECT_EQ(map.Find("cfgvehicles").value, 1);
  map.Add(MakeItem("CFGVEHICLES", 2));
  EXPECT_EQ(map.NItems(), 1);
  EXPECT_EQ(map.Find("CfgVehicles").value, 2);
  EXPECT_TRUE(map.Remove("cfgVEHICLES"));
}

TEST(MapStringToClass, ForEachVisitsEveryItemOnce) {
  Map map;
  CT_GCC12_RESTRICT_OFF
  for (int i = 0; i < 100; ++i) map.Add(MakeItem("e" + std::to_string(i), i));
  CT_GCC12_RESTRICT_ON
  std::multiset<int> seen;
  map.ForEach([&](Item &item) { seen.insert(item.value); });
  // The multiset counts 100 visits and the set shows 100 distinct values; together they prove one
  // visit for each item.
  EXPECT_EQ(seen.size(), 100u);
  EXPECT_EQ(std::set<int>(seen.begin(), seen.end()).size(), 100u);

  // The three-argument form gets the map and the context.
  int count = 0;
  map.ForEach([](Item &, Map *m, void *context) { ++*static_cast<int *>(context); }, &count);
  EXPECT_EQ(count, 100);
}

TEST(MapStringToClass, ForEachSurvivesRemovalsByTheCallback) {
  Map map;
  CT_GCC12_RESTRICT_OFF
  for (int i = 0; i < 50; ++i) map.Add(MakeItem("r" + std::to_string(i), i));
  CT_GCC12_RESTRICT_ON
  // Removing the visited item changes its bucket: the walk goes on with the
  // next bucket. Repeat until the map is empty; removing the last item frees
  // the table mid-walk.
  for (int round = 0; round < 100 && map.NItems() > 0; ++round) {
    map.ForEach([](Item &item, Map *m, void *) {
      // Remove destroys the item that owns the name, so the key is held separately during the
      // call.
      RString key = item.name;
      m->Remove(key);
    });
  }
  EXPECT_EQ(map.NItems(), 0);
  EXPECT_EQ(map.GetTable(0), nullptr);
}

TEST(MapStringToClass, CopiesAreIndependent) {
  Map a;
  a.Add(MakeItem("x", 1));
  Map b(a);
  b.Add(MakeItem("x", 2));
  b.Add(MakeItem("y", 3));
  EXPECT_EQ(a.Find("x").value, 1);
  EXPECT_TRUE(Map::IsNull(a.Find("y")));
  a = b;
  EXPECT_EQ(a.Find("y").value, 3);
  EXPECT_EQ(a.NItems(), 2);
}

TEST(MapStringToClass, ClearWithAndWithoutReset) {
  Map map;
  CT_GCC12_RESTRICT_OFF
  for (int i = 0; i < 241; ++i) map.Add(MakeItem("c" + std::to_string(i), i));
  CT_GCC12_RESTRICT_ON
  map.Clear();
  EXPECT_EQ(map.NItems(), 0);
  // Clear without the flag keeps the grown count of 31 buckets; with it the map goes back to 15.
  EXPECT_EQ(map.NTables(), 31);
  map.Add(MakeItem("c", 1));
  map.Clear(true);
  EXPECT_EQ(map.NTables(), 15);
}

TEST(MapStringToClass, KeyComparisonOrdersAsStrcmp) {
  // Bytes above 0x7f order after ASCII, as strcmp compares them unsigned; a
  // prefix orders first.
  const char *pairs[][2] = {{"", ""},      {"", "a"},           {"abc", "abc"},      {"abc", "abd"},
                            {"ab", "abc"}, {"\xe9t\xe9", "ete"}, {"a\x80", "a\x7f"}, {"setA", "seta"}};
  for (const auto &pair : pairs) {
    SCOPED_TRACE(std::string(pair[0]) + " / " + pair[1]);
    // strcmp promises only the sign of its result, so just the signs are compared, in both
    // argument orders.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    EXPECT_EQ(sign(MapCmpKey(pair[0], pair[1])), sign(std::strcmp(pair[0], pair[1])));
    EXPECT_EQ(sign(MapCmpKey(pair[1], pair[0])), sign(std::strcmp(pair[1], pair[0])));
  }
  const char *same = "same";
  EXPECT_EQ(MapCmpKey(same, same), 0);
}
