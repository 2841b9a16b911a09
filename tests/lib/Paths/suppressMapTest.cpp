// The suppression map on a flat world of 8 x 8 squares of 32 m (cells of
// 1 m) at 10 m: source lists and their ratings, the marking of lines of
// fire, cell values, the sum around a position and the shared cache.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "lib/Paths/suppressMap.hpp"
#include "lib/Landscape/roadNet.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Landscape/roadFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"

namespace suppressmaptest {

// Time stands still until a test adds to now, so the age of a source is exact: now += 3000 makes
// it 3 s older.
class ClockLines : public banktest::FrameLines {
public:
  int32_t AppTimeMs() override { return now; }
  int32_t now = 1000000;
};

class SuppressTest : public ::testing::Test {
protected:
  SuppressTest() : _previous(GLandscape) {
    land = &scope.Make(8, 256, 1.0f, [](int, int) { return 10.0f; });
    GLandscape = land;
    cache = std::make_unique<SuppressCache>(land);
  }
  // The cache goes first, while the landscape it was built on still stands; scope is destroyed
  // only after this body has run. GLandscape is then put back so that it does not keep pointing at
  // this test's landscape.
  ~SuppressTest() override {
    cache.reset();
    shooters.clear();
    GLandscape = _previous;
  }
  // The list holds a reference, so the raw pointer returned stays valid until the destructor
  // clears shooters. The default x of 60 lies in square 1 (60 / 32), one square before the lines
  // that start at x = 64.5.
  Object *Shooter(int id, const Vector3P &at = Vector3P(60, 11, 70)) {
    Ref<Object> shooter = new objlisttest::TestObject(nullptr, ObjectId::Vehicle(id));
    shooter->SetPosition(at);
    shooters.push_back(shooter);
    return shooter;
  }
  // FlagStoredOnly returns null for a square without a field instead of making one, so looking
  // does not change the field count. The cast is unchecked and relies on the cache storing full
  // fields.
  SuppressFieldFull *Field(int x, int z) {
    return static_cast<SuppressFieldFull *>(cache->GetField(x, z, SuppressCache::FlagStoredOnly));
  }
  // Bit k of a cell's mask stands for source slot k of the same field. Cells come out row by row,
  // in the order Row builds them, so the two lists compare directly. A missing field also gives an
  // empty list, which is why tests that expect no marks check Field separately.
  std::vector<std::pair<int, int>> Marked(int x, int z, int k = 0) {
    std::vector<std::pair<int, int>> cells;
    if (SuppressFieldFull *field = Field(x, z))
      for (int j = 0; j < 32; ++j)
        for (int i = 0; i < 32; ++i)
          if (field->GetMask(i, j) & (1u << k)) cells.emplace_back(i, j);
    return cells;
  }
  // Both ends are included: Row(0, 10, 6) holds eleven cells.
  static std::vector<std::pair<int, int>> Row(int from, int to, int j) {
    std::vector<std::pair<int, int>> cells;
    for (int i = from; i <= to; ++i) cells.emplace_back(i, j);
    return cells;
  }

  terraintest::TerrainLandscapeScope scope;
  ClockLines clock;
  Landscape *land = nullptr;
  std::unique_ptr<SuppressCache> cache;
  std::vector<Ref<Object>> shooters;

private:
  Landscape *_previous;
};

// ---- sources and ratings ----

TEST_F(SuppressTest, SourcesFadeWithAgeAndAreRatedByTheUnitsWeights) {
  const struct {
    float age, factor;
  } ages[] = {{3, 1}, {5, 1}, {30, 0.55f}, {60, 0.01f}, {90, 0.01f}};
  // The expected values lie on a straight line from 1 at 5 s down to 0.01 at 60 s, and stay level
  // outside it. At 30 s that is 1 - 0.99 * 25 / 55 = 0.55.
  for (const auto &c : ages) EXPECT_NEAR(SuppressAgeFactor(c.age), c.factor, 1e-6f) << c.age;

  Object *enemy = Shooter(1), *stranger = Shooter(2);
  SuppressWeights weights;
  weights.Add(enemy->GetObjectIdRaw(), 1000);
  // A second weight for the same id is neither added to the first nor put in its place: the rating
  // below uses 1000, not 5 or 1005.
  weights.Add(enemy->GetObjectIdRaw(), 5);
  SupressIdList list;
  ASSERT_EQ(list.AddSource(enemy, Vector3P(0, 0, 0), Vector3P(1, 0, 0), 10, 100), 0);
  ASSERT_EQ(list.AddSource(stranger, Vector3P(0, 0, 0), Vector3P(1, 0, 0), 10, 100), 1);
  clock.now += 3000;
  // The value is strength times weight times age factor, here 10 * 1000 * 1. The range of 100 does
  // not enter it; it counts only in the priority.
  EXPECT_FLOAT_EQ(list.Source(0).GetValue(weights, clock.now), 10000) << "the first pair counts";
  EXPECT_EQ(list.Source(1).GetValue(weights, clock.now), 0) << "no pair";
  EXPECT_FLOAT_EQ(list.GetTotal(weights), 10000);
  // The source is now 3 + 27 = 30 s old, so the factor of 0.55 turns 10000 into 5500.
  clock.now += 27000;
  EXPECT_NEAR(list.Source(0).GetValue(weights, clock.now), 5500, 0.01f);
}

// A source matches an entry when shooter and strength are the same and position and direction are
// close. A match reuses the entry's slot; anything else needs a new one.
TEST_F(SuppressTest, AddingASourceRefreshesABurstOrTakesTheWeakestSlot) {
  Object *a = Shooter(1), *b = Shooter(2);
  const Vector3P at(60, 11, 70), ahead(1, 0, 0);
  // The angles are 10 and 20 degrees in radians. The first still counts as the same burst, the
  // second does not.
  const Vector3P off10(std::cos(0.17453292f), 0, std::sin(0.17453292f));
  const Vector3P off20(std::cos(0.34906584f), 0, std::sin(0.34906584f));
  clock.lines.clear();
  SupressIdList list;
  EXPECT_EQ(list.AddSource(nullptr, at, ahead, 10, 100), -1);
  EXPECT_TRUE(clock.Has("lib/AI/suppressMap(0) : Assertion failed '!sourceId.IsNull()'"));
  EXPECT_EQ(list.AddSource(a, at, ahead, 10, 100), 0);
  EXPECT_EQ(list.AddSource(b, at, ahead, 10, 100), 1);
  clock.now += 1000;
  // The refresh overwrites the priority even when it drops: 10 * 100 = 1000 becomes 10 * 50 = 500.
  EXPECT_EQ(list.AddSource(a, at + Vector3P(0, 0, 2), off10, 10, 50), 0);
  EXPECT_EQ(list.Source(0).time, clock.now);
  EXPECT_EQ(list.Source(0).priority, 500.0f);
  const struct {
    const char *name;
    Vector3P position, direction;
    float strength;
  } fresh[] = {
      {"20 degrees off", at, off20, 10},
      {"4 m away", at + Vector3P(0, 0, 4), ahead, 10},
      {"another strength", at, ahead, 10.0001f},
  };
  int next = 2;
  // Entry 0 keeps its first position and direction through the refresh. Had it taken the new ones,
  // the first case would be only 10 degrees off and the second only 2 m away, and both would
  // match. Strength has no such tolerance.
  for (const auto &c : fresh) EXPECT_EQ(list.AddSource(a, c.position, c.direction, c.strength, 100), next++) << c.name;
  // A spent range refreshes a match and adds nothing else.
  EXPECT_EQ(list.AddSource(b, at, ahead, 10, -1), 1);
  EXPECT_EQ(list.Source(1).priority, -10.0f);
  // Strength 20 matches no entry, and with no range left no slot is taken, so the count stays at
  // 5.
  EXPECT_EQ(list.AddSource(b, at, ahead, 20, 0), -1);
  EXPECT_EQ(list.CountInUse(), 5);
}

TEST_F(SuppressTest, AFullListGivesItsSlotOnlyToAStrongerSource) {
  SuppressFieldFull field(2, 2);
  std::vector<Object *> many;
  // A field has 32 slots, one for each bit of a cell's mask. Different shooters keep the sources
  // from being merged, and each rates 1 * 100 = 100.
  for (int i = 0; i < 32; ++i) {
    many.push_back(Shooter(10 + i));
    ASSERT_EQ(field.AddSource(many.back(), Vector3P(0, 0, 0), Vector3P(1, 0, 0), 1, 100), i);
  }
  field.Mark(3, 4, 0);
  field.Mark(3, 4, 1);
  field.Mark(9, 9, 0);
  Object *late = Shooter(99);
  // A rating of 1 * 50 is below the 100 of every entry, so the source is refused and the marks
  // stay as they were.
  EXPECT_EQ(field.AddSource(late, Vector3P(0, 0, 0), Vector3P(1, 0, 0), 1, 50), -1);
  EXPECT_EQ(field.GetMask(3, 4), 3u);
  // 150 beats 100, and among equal entries the first gives way. Its bit must be cleared in all
  // cells, or the new shooter would inherit the old one's line of fire: mask 3 becomes 2.
  EXPECT_EQ(field.AddSource(late, Vector3P(0, 0, 0), Vector3P(1, 0, 0), 1, 150), 0);
  EXPECT_EQ(field.GetMask(3, 4), 2u) << "bit 0 cleared everywhere";
  EXPECT_EQ(field.GetMask(9, 9), 0u);
  EXPECT_EQ(field.Source(0).sourceId, late->GetObjectIdRaw());

  // Entry 5 refreshed 30 s ago rates 55; the others were refreshed now.
  clock.now += 30000;
  for (int i = 0; i < 32; ++i)
    if (i != 5) field.Source(i).time = clock.now;
  // 60 lies between the aged 55 of entry 5 and the 100 or more of the others, so only slot 5 can
  // be taken.
  EXPECT_EQ(field.AddSource(Shooter(100), Vector3P(0, 0, 0), Vector3P(1, 0, 0), 1, 60), 5);
}

// ---- marking ----

TEST_F(SuppressTest, ALineMarksTheCellsItCrossesNearTheGround) {
  Object *s = Shooter(1);
  // x = 64.5 is cell 0 of square 2 (64.5 - 64), x = 74.5 is cell 10 and z = 70.5 is cell 6. Both
  // end cells are marked.
  cache->AddSuppression(s, 10, 100, Vector3P(64.5f, 11, 70.5f), Vector3P(74.5f, 11, 70.5f));
  EXPECT_EQ(Marked(2, 2), Row(0, 10, 6));
  EXPECT_EQ(cache->GetFieldCount(), 1);
  // The entry stores where the shooter stands, (60, 11, 70), and not where the line begins.
  EXPECT_EQ(Field(2, 2)->Source(0).position, s->GetPosition());
  EXPECT_EQ(Field(2, 2)->Source(0).priority, 1000.0f);

  cache.reset(new SuppressCache(land));
  // At 5 m above the ground the line marks no cell, yet the field is made and the source is
  // entered with its full priority.
  cache->AddSuppression(s, 10, 100, Vector3P(64.5f, 15, 70.5f), Vector3P(74.5f, 15, 70.5f));
  EXPECT_TRUE(Marked(2, 2).empty());
  ASSERT_NE(Field(2, 2), nullptr);
  EXPECT_TRUE(Field(2, 2)->Source(0).InUse());
  EXPECT_EQ(Field(2, 2)->Source(0).priority, 1000.0f);

  cache.reset(new SuppressCache(land));
  // The line climbs 0.5 m per metre. Cell 3 is crossed at 1.25 to 1.75 m above the ground and is
  // still marked; cell 4, from 1.75 to 2.25 m, is not.
  cache->AddSuppression(s, 10, 100, Vector3P(64.5f, 10, 70.5f), Vector3P(74.5f, 15, 70.5f));
  EXPECT_EQ(Marked(2, 2), Row(0, 3, 6));

  // Backwards along x: the same cells.
  cache.reset(new SuppressCache(land));
  cache->AddSuppression(s, 10, 100, Vector3P(74.5f, 11, 70.5f), Vector3P(64.5f, 11, 70.5f));
  EXPECT_EQ(Marked(2, 2), Row(0, 10, 6));
}

TEST_F(SuppressTest, TheRangeFallsAlongTheLineAndOutsideTheMapNothingIsMarked) {
  Object *s = Shooter(1);
  // The border at x = 96 is reached after 5.5 m, so the second field gets the remaining range: 10
  // * (100 - 5.5) = 945.
  cache->AddSuppression(s, 10, 100, Vector3P(90.5f, 11, 70.5f), Vector3P(100.5f, 11, 70.5f));
  ASSERT_NE(Field(2, 2), nullptr);
  ASSERT_NE(Field(3, 2), nullptr);
  EXPECT_EQ(Field(2, 2)->Source(0).priority, 1000.0f);
  EXPECT_EQ(Field(3, 2)->Source(0).priority, 945.0f);
  EXPECT_EQ(Marked(3, 2), Row(0, 4, 6));

  cache.reset(new SuppressCache(land));
  // The 10 m before the map's edge use up range as well, which leaves 10 * 90 = 900 on entry.
  cache->AddSuppression(s, 10, 100, Vector3P(-10, 11, 70.5f), Vector3P(10, 11, 70.5f));
  EXPECT_EQ(cache->GetFieldCount(), 1);
  ASSERT_NE(Field(0, 2), nullptr);
  EXPECT_EQ(Field(0, 2)->Source(0).priority, 900.0f);
  EXPECT_EQ(Marked(0, 2), Row(0, 9, 6)) << "the line ends on the border of cell 10";

  // A stray line across the world: only the map's squares are walked.
  cache.reset(new SuppressCache(land));
  cache->AddSuppression(s, 10, 1e30f, Vector3P(-1e20f, 11, 70.5f), Vector3P(1e20f, 11, 70.5f));
  EXPECT_EQ(cache->GetFieldCount(), 8);

  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  cache.reset(new SuppressCache(land));
  // A line with a NaN or infinite end, or one that runs straight down, has no usable course over
  // the ground and must not even create a field.
  cache->AddSuppression(s, 10, 100, Vector3P(nan, 11, 70), Vector3P(70, 11, 70));
  cache->AddSuppression(s, 10, 100, Vector3P(70, 11, 70), Vector3P(inf, 11, 70));
  cache->AddSuppression(s, 10, 100, Vector3P(70, 11, 70), Vector3P(70, 0, 70));
  EXPECT_EQ(cache->GetFieldCount(), 0);
}

TEST_F(SuppressTest, RoadElementsAlongTheLineKeepTheirOwnSources) {
  RoadNet &net = land->CreateRoadNet();
  net.Build(*land);
  Ref<LODShapeWithShadow> model = roadtest::RoadModel("road\\suppressplain.p3d");
  Matrix4P transform = MIdentity;
  transform.SetPosition(Vector3P(70, 10, 72));
  const Vector3P points[2] = {{70, 10, 67}, {70, 10, 77}};
  const int8_t dirs[2] = {RoadLink::DirBegin, RoadLink::DirEnd};
  // The net takes ownership of the link and hands back a raw pointer, which is good only until
  // DestroyRoadNet at the end of the test.
  RoadLink *near = net.AddLink(70, 72, std::make_unique<RoadLink>(nullptr, model, transform, points, dirs, 2));
  transform.SetPosition(Vector3P(70, 10, 150));
  RoadLink *far = net.AddLink(70, 150, std::make_unique<RoadLink>(nullptr, model, transform, points, dirs, 2));
  Object *s = Shooter(1);
  cache->AddSuppression(s, 10, 100, Vector3P(64.5f, 11, 70.5f), Vector3P(74.5f, 11, 70.5f));
  ASSERT_NE(near->FindSuppression(), nullptr);
  EXPECT_EQ(far->FindSuppression(), nullptr);
  SuppressWeights weights;
  weights.Add(s->GetObjectIdRaw(), 2);
  EXPECT_FLOAT_EQ(near->FindSuppression()->GetTotal(weights), 20);
  land->DestroyRoadNet();
}

// ---- values ----

TEST_F(SuppressTest, ACellRatesItsStrongestSourceAndARemovedShooterNothing) {
  Object *a = Shooter(1), *b = Shooter(2);
  cache->AddSuppression(a, 10, 100, Vector3P(64.5f, 11, 70.5f), Vector3P(74.5f, 11, 70.5f));
  cache->AddSuppression(b, 5, 100, Vector3P(70.5f, 11, 64.5f), Vector3P(70.5f, 11, 74.5f));
  SuppressWeights weights;
  weights.Add(a->GetObjectIdRaw(), 1000);
  weights.Add(b->GetObjectIdRaw(), 1);
  SuppressFieldFull *field = Field(2, 2);
  // The lines cross in cell (6, 6). The result is the larger of 10 * 1000 and 5 * 1, not their sum
  // of 10005.
  EXPECT_FLOAT_EQ(field->GetValue(6, 6, weights), 10000);
  field->RemoveSource(a);
  EXPECT_FLOAT_EQ(field->GetValue(6, 6, weights), 5);
  EXPECT_EQ(field->Source(0).sourceId, ObjectId());
  EXPECT_EQ(field->Source(0).strength, 0.0f);
  EXPECT_EQ(field->Source(0).priority, 0.0f);
  // Only the removed shooter's line ran through this cell, so nothing is left to rate.
  EXPECT_EQ(field->GetValue(2, 6, weights), 0.0f);
  EXPECT_EQ(field->GetValue(20, 20, weights), 0.0f);
}

TEST_F(SuppressTest, TheSumAroundFallsLinearlyToTheRadius) {
  Object *a = Shooter(1);
  SuppressWeights weights;
  weights.Add(a->GetObjectIdRaw(), 1);
  auto *field = static_cast<SuppressFieldFull *>(cache->GetField(2, 2, 0));
  ASSERT_EQ(field->AddSource(a, Vector3P(0, 0, 0), Vector3P(1, 0, 0), 4, 10), 0);
  const Vector3P centre(70.5f, 10, 70.5f);
  field->Mark(6, 6, 0);
  field->Mark(7, 6, 0);
  // The centre cell counts fully and its neighbour 1 m away by half, so the radius of 1.2 acts as
  // 2 whole cells: 1 - 1 / 2 = 0.5.
  EXPECT_FLOAT_EQ(cache->GetSuppressionAround(centre, 1.2f, weights), 1.5f * 4);
  field->Mark(7, 7, 0);
  // The diagonal cell is 1.4142 m away and adds 1 - 1.4142 / 2 = 0.2929 of its value. The next
  // cell marked, at exactly 2 m, adds nothing.
  EXPECT_FLOAT_EQ(cache->GetSuppressionAround(centre, 1.2f, weights), 1.5f * 4 + 4 * 0.29289323f);
  field->Mark(8, 6, 0);
  EXPECT_FLOAT_EQ(cache->GetSuppressionAround(centre, 1.2f, weights), 1.5f * 4 + 4 * 0.29289323f);
  EXPECT_EQ(cache->GetSuppressionAround(centre, 1.2f, static_cast<const AIBrain *>(nullptr)), 0.0f);
}

// ---- cache ----

TEST_F(SuppressTest, TheCacheMakesStampsAndFreesFieldsLeastRecentlyUsedFirst) {
  EXPECT_EQ(cache->GetField(-1, 0, 0), nullptr);
  EXPECT_EQ(cache->GetField(8, 0, 0), nullptr);
  EXPECT_EQ(cache->GetField(1, 1, SuppressCache::FlagNoCreate), nullptr);
  EXPECT_EQ(cache->GetField(1, 1, SuppressCache::FlagStoredOnly), nullptr);
  EXPECT_EQ(cache->GetFieldCount(), 0);
  EXPECT_EQ(cache->FreeOne(), 0u);

  SuppressField *first = cache->GetField(1, 1, 0);
  clock.now += 10;
  SuppressField *second = cache->GetField(2, 1, 0);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(cache->Fields().First(), first);
  clock.now += 10;
  // Getting a stored field stamps it with the current time and moves it to the end of the list,
  // which makes the second field the next to be freed.
  EXPECT_EQ(cache->GetField(1, 1, 0), first);
  EXPECT_EQ(first->GetLastUsed(), clock.now);
  EXPECT_EQ(cache->Fields().Last(), first);
  EXPECT_EQ(cache->MemoryControlled(), 2u * 5536u);
  EXPECT_EQ(cache->Priority(), 0.2f);
  EXPECT_EQ(std::string(cache->GetDebugName().Data()), "Suppression");

  // The extra reference keeps the object alive when FreeOne drops it from the cache; a raw pointer
  // alone would not.
  Ref<SuppressField> held = second;
  EXPECT_EQ(cache->FreeOne(), 5536u);
  EXPECT_EQ(cache->GetField(2, 1, SuppressCache::FlagStoredOnly), nullptr);
  EXPECT_EQ(held->X(), 2) << "a held field outlives its removal";
  cache->RemoveFieldAt(1, 1);
  EXPECT_EQ(cache->GetFieldCount(), 0);
  cache->GetField(3, 3, 0);
  cache->GetField(4, 3, 0);
  // The rest goes with the cache.
}

TEST(SuppressLandscape, TheLandscapeMakesItsCacheWithItsCaches) {
  terraintest::TerrainLandscapeScope scope;
  Landscape &land = scope.Make(8, 256, 1.0f, [](int, int) { return 10.0f; });
  land.CreateAICaches();
  ASSERT_NE(land.GetSuppressCache(), nullptr);
  EXPECT_NE(land.GetSuppressCache()->GetField(1, 1, 0), nullptr);
}

} // namespace suppressmaptest
