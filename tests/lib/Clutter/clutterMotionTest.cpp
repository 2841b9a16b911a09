// Clutter motion: the sine table, the wind at an item, bending by entities
// (one item, around an entity, from the world's lists) and the draw record
// of an item.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "lib/Shape/shape.hpp"
#include "lib/Clutter/clutterCache.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace clutter_motion_test {

// The frame's lines and a clock the test sets.
class ClutterClock : public banktest::FrameLines {
public:
  int32_t AppTimeMs() override { return now; }
  int32_t now = 0;
};

// An entity whose clutter answers the test gives, recording the items it
// is asked about.
class PushingEntity : public Entity {
public:
  // The tests run these entities without a shape, so what an entity does to clutter comes from the
  // fields below and not from geometry.
  explicit PushingEntity(EntityType *type) : Entity(nullptr, type, CreateObjectId{}) {}
  bool AffectsArea(const Vector3P &, float) const override { return affects; }
  // Scales before it adds, so the order of two sources shows in the result: from a wind of 2,
  // adding 1 and then doubling gives 6, while doubling first gives 5.
  Vector3P AdjustAirFlow(const Vector3P &, const Vector3P &flow) const override {
    return flow * windScale + windAdd;
  }
  float ClutterBendingSphere(const Vector3P &, float, Vector3P &center) const override {
    center = sphereCentre;
    return sphereRadius;
  }
  // The push goes out as its x and z parts, and its y is ignored. Each call is logged by item
  // position, which lets a test see which items were reached even when the push is zero and
  // nothing bends.
  float ClutterFlattening(float &a, float &b, const Vector3P &position, float) const override {
    asked.push_back(position);
    a = push.X(), b = push.Z();
    return strength;
  }
  bool affects = false;
  float windScale = 1;
  Vector3P windAdd{0, 0, 0};
  Vector3P sphereCentre{0, 0, 0};
  // Zero, the default, makes the entity one without a sphere, which BendClutter passes over.
  float sphereRadius = 0;
  Vector3P push{0, 0, 0};
  float strength = 0;
  // Mutable because the query that fills it is const.
  mutable std::vector<Vector3P> asked;
};

// Gives one shadow value for every position, so a test can follow it into the draw record without
// setting up a lit landscape.
class LandShadowScene : public SceneDouble {
public:
  float GetLandShadow(const Vector3P &) const override { return shadow; }
  float shadow = 1;
};

// A landscape of 2 x 2 squares of 64 m over 8 x 8 terrain cells of 16 m as
// GLandscape, with a world.
class ClutterMotionTest : public ::testing::Test {
protected:
  // The scale ranges set here decide the path an item takes: with these values scale 1 has full
  // bend and no sway, scale 2 has full sway as well, and scale 0.5 has neither. Tests that change
  // a start rely on the others staying as they are.
  ClutterMotionTest() {
    EXPECT_TRUE(land().SetDimensions(2, 2, 8, 8, 64));
    _previousLandscape = GLandscape;
    LandscapeTestAccess::SetWorld(land(), &world);
    drawn->_swayScaleStart = 1, drawn->_swayScaleFull = 2;
    drawn->_bendScaleStart = 0.5f, drawn->_bendScaleFull = 1;
    drawn->_object = new GroundClutter(nullptr);
    type = new entitytest::TestType();
  }
  // The cleanup has to happen in this body. Members are destroyed in reverse order, so world goes
  // before scope, and the landscape must have let go of its world pointer by then. The wind
  // sources are dropped while the entity type still exists.
  ~ClutterMotionTest() override {
    cache().ClearWindSources();
    LandscapeTestAccess::SetWorld(land(), nullptr);
    GLandscape = _previousLandscape;
  }
  Landscape &land() { return *scope.landscape; }
  // The landscape whose wind the items feel. Entities added to the world's
  // lists meanwhile would be filed in its squares.
  void UseLandscapeWind() { GLandscape = &land(); }
  GroundClutterCache &cache() { return *land().GetClutterCache(); }
  Ref<PushingEntity> NewEntity() { return new PushingEntity(type); }

  ClutterClock clock;
  landtest::LandscapeScope<> scope;
  // Declared after scope, so it is destroyed before the landscape that points to it.
  entitytest::WorldDouble world;
  std::unique_ptr<ClutterInfo> drawn = std::make_unique<ClutterInfo>();
  Ref<entitytest::TestType> type;

private:
  Landscape *_previousLandscape;
};

// ---- the sine table ----

TEST(ClutterSineTableTest, LooksUpTheFractionAndTheValueAQuarterTurnEarlier) {
  // The table splits a full turn into 256 steps, so entry 64 is a quarter turn and has to be
  // exactly 1.
  for (int i = 0; i < 256; ++i) EXPECT_FLOAT_EQ(SineTableEntry(i), float(std::sin(double(i) * 2 * M_PI / 256))) << i;
  EXPECT_EQ(SineTableEntry(64), 1.0f);
  struct Case {
    float x, value, second;
  };
  // Only the fraction of x counts, and the second value lies 64 entries earlier, wrapping below
  // zero. For 3.125 the fraction 0.125 gives entry 32, and 32 - 64 wraps to entry 224. Half a turn
  // is compared with the table's own entry, since a computed sine of pi need not be exactly 0.
  const Case cases[] = {
      {0.25f, 1, 0},   {-0.75f, 1, 0}, // the fraction wraps for negative x
      {0.5f, SineTableEntry(128), 1},  {1.0f, 0, -1}, {0.0f, 0, -1},
      {3.125f, SineTableEntry(32), SineTableEntry(224)},
  };
  for (const Case &c : cases) {
    // 99 is outside the range of a sine, so a lookup that fails to write its second result is
    // caught.
    float second = 99;
    EXPECT_EQ(SineTableLookup(c.x, second), c.value) << c.x;
    EXPECT_EQ(second, c.second) << c.x;
  }
}

// ---- the wind ----

TEST_F(ClutterMotionTest, TheWindIsTheLandscapesChangedByEachSourceInOrder) {
  UseLandscapeWind();
  land().SetWind(2, 0, 1, true);
  // Read back from the landscape so that the expectations don't depend on how SetWind turns its
  // arguments into a vector.
  const Vector3P wind = land().GetWind();
  ClutterInstance item;
  // With an empty list the landscape's wind comes through unchanged.
  EXPECT_EQ(GetClutterWind(item, cache().WindSources()), wind);

  Ref<PushingEntity> add = NewEntity(), twice = NewEntity();
  add->windAdd = Vector3P(1, 0, 0);
  twice->windScale = 2;
  cache().AddWindSource(add);
  cache().AddWindSource(twice);
  // The sum is doubled as a whole, which holds only if the sources act in the order they were
  // added; the other order would give wind * 2 + (1, 0, 0).
  EXPECT_EQ(GetClutterWind(item, cache().WindSources()), (wind + Vector3P(1, 0, 0)) * 2);
  // AddWindSource locks the links it stores, so reading them reports nothing.
  EXPECT_FALSE(clock.Has("_locked>0"));

  // An unlocked link is reported (and still read).
  ClutterWindSources unlocked;
  // Built straight from the entity and put in a list by hand, this link skips the locking done by
  // the cache.
  unlocked.Add(ClutterWindSource(add.GetRef()));
  EXPECT_EQ(GetClutterWind(item, unlocked), wind + Vector3P(1, 0, 0));
  EXPECT_TRUE(clock.Has("Assertion failed '_locked>0'"));
}

TEST_F(ClutterMotionTest, CollectWindSourcesKeepsLockedLinksToEntitiesAffectingTheArea) {
  Ref<PushingEntity> calm = NewEntity(), rotor = NewEntity(), slow = NewEntity();
  // calm keeps the default of false and is the one the collection must leave out.
  rotor->affects = slow->affects = true;
  world.Vehicles().Add(calm);
  world.Vehicles().Add(rotor);
  world.VerySlowVehicles().Add(slow);
  // The second round repeats the same call; if the list were not emptied, it would hold 4 sources
  // instead of 2.
  for (int round = 0; round < 2; ++round) {
    land().CollectWindSources(Vector3P(10, 0, 10), 50);
    const ClutterWindSources &sources = cache().WindSources();
    ASSERT_EQ(sources.Size(), 2) << "the list is emptied first";
    // Vehicles come before very slow vehicles. The order matters because each source changes the
    // wind left by the one before.
    EXPECT_EQ(sources[0].GetLink(), rotor.GetRef());
    EXPECT_EQ(sources[1].GetLink(), slow.GetRef());
    for (const ClutterWindSource &source : sources) EXPECT_GT(source.GetLockCount(), 0);
  }
}

// ---- bending ----

TEST_F(ClutterMotionTest, BendFollowsStrongerPushesAndRefreshesWhileTheEntityPushes) {
  Ref<PushingEntity> entity = NewEntity();
  struct Step {
    const char *what;
    int32_t now;
    Vector3P push;
    float strength;
    float bendX, bendZ;
    int32_t bendTime;
  };
  // The steps run on one item and build on each other. The first push has length 5 and is scaled
  // by 3 / 5, so (3, 4) becomes (1.8, 2.4). In the last step a push of 4 is also cut to 3, which
  // is no stronger than the bend already there, so the direction stays and just the time moves.
  const Step steps[] = {
      {"a push of length 5 bends to length 3", 1000, Vector3P(3, 0, 4), 0, 1.8f, 2.4f, 1000},
      {"a weaker push leaves it", 2000, Vector3P(0, 0, 2), 0.5f, 1.8f, 2.4f, 1000},
      {"a weaker push of a strong entity refreshes it", 3000, Vector3P(0, 0, 2), 1, 1.8f, 2.4f, 3000},
      {"a full bend pushed further is only refreshed", 4000, Vector3P(0, 0, 4), 0, 1.8f, 2.4f, 4000},
  };
  ClutterInstance item;
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    clock.now = s.now;
    entity->push = s.push;
    entity->strength = s.strength;
    item.Bend(*entity);
    EXPECT_FLOAT_EQ(item.bendX, s.bendX);
    EXPECT_FLOAT_EQ(item.bendZ, s.bendZ);
    EXPECT_EQ(item.bendTime, s.bendTime);
  }

  // Below a full bend: an equal push refreshes, a stronger one replaces.
  item.bendX = 1, item.bendZ = 0;
  clock.now = 5000;
  // Strength is still 0 from the last step, so the refresh here comes from the push matching the
  // bend's length of 1, not from a strong entity.
  entity->push = Vector3P(0, 0, 1);
  item.Bend(*entity);
  EXPECT_EQ(item.bendX, 1);
  EXPECT_EQ(item.bendTime, 5000);
  // Length 2 beats the present length of 1, so both components are replaced and the old bend along
  // x is gone.
  entity->push = Vector3P(0, 0, 2);
  clock.now = 6000;
  item.Bend(*entity);
  EXPECT_EQ(item.bendX, 0);
  EXPECT_EQ(item.bendZ, 2) << "shorter than 3: taken as it is";
  EXPECT_EQ(item.bendTime, 6000);
}

TEST_F(ClutterMotionTest, BendAroundVisitsOneMoreColumnAndRowAndFiltersTheItems) {
  cache().SetGrid(0, 0, 2, 2, 4);
  const Vector3P p(40, 0, 40);
  // A copy that differs from drawn in its missing object alone, so the object is what decides
  // whether the type is skipped.
  ClutterInfo undrawn = *drawn;
  undrawn._object = nullptr;
  // Cells visited for r = 10: round(30 / 16 - 0.5) = 1 .. round(50 / 16 -
  // 0.5) + 1 = 4. Every item below is within r of p unless said otherwise.
  struct Placed {
    int cellX, cellZ;
    const ClutterInfo *type;
    float scale, bend;
    int32_t bendTime;
    float offset;
    bool bent;
  };
  const int32_t now = 100000;
  // An item's cell and its position are chosen independently: nine of the ten lie within a metre
  // of p whatever cell holds them, so cell range and distance are tested apart. Each offset is
  // unique and also serves to find the item again. The two full bends mark the age limit: 9900 ms
  // is still fresh, 9901 ms is not.
  const Placed items[] = {
      {1, 1, drawn.get(), 1, 0, ClutterInstance::NeverBent, 0.0f, true},
      {4, 4, drawn.get(), 1, 0, ClutterInstance::NeverBent, 0.1f, true},   // the extra column and row
      {0, 0, drawn.get(), 1, 0, ClutterInstance::NeverBent, 0.2f, false},  // before the first
      {5, 5, drawn.get(), 1, 0, ClutterInstance::NeverBent, 0.3f, false},  // after the extra one
      {2, 2, drawn.get(), 0.5f, 0, ClutterInstance::NeverBent, 0.4f, false}, // not above the bend start
      {2, 2, drawn.get(), 1, 0, ClutterInstance::NeverBent, 10.5f, false},   // beyond r
      {2, 3, &undrawn, 1, 0, ClutterInstance::NeverBent, 0.6f, false},      // a type not drawn
      {3, 2, drawn.get(), 1, 3, now - 9900, 0.7f, false},                    // full and fresh
      {3, 2, drawn.get(), 1, 3, now - 9901, 0.8f, true},                     // full, older than 9.9 s
      {3, 3, drawn.get(), 1, 2.9f, now - 100, 0.9f, true},                   // not full
  };
  std::vector<Ref<GroundClutterCacheItem>> cells;
  for (const Placed &placed : items) {
    GroundClutterCacheItem *cell = cache().GridCell(placed.cellX, placed.cellZ);
    // Cells (2, 2) and (3, 2) hold two items each, so an existing cell is reused; a new one would
    // lose the item placed before.
    if (!cell) {
      cell = new GroundClutterCacheItem(placed.cellX, placed.cellZ);
      cache().SetGridCell(placed.cellX, placed.cellZ, cell);
    }
    ClutterInstance item;
    item.position = p + Vector3P(placed.offset, 0, 0);
    item.scale = placed.scale;
    item.bendX = placed.bend;
    item.bendTime = placed.bendTime;
    cell->InstancesOf(placed.type).Add(item);
  }
  Ref<PushingEntity> entity = NewEntity();
  clock.now = now;
  // The entity pushes with zero strength and length, so the call changes no bend that matters
  // here; what counts is the list of items it was asked about.
  cache().BendAround(land(), *entity, p, 10);
  for (const Placed &placed : items) {
    // The same expression as in the setup, so the floats are identical and an exact search finds
    // them.
    const Vector3P at = p + Vector3P(placed.offset, 0, 0);
    const bool asked = std::find(entity->asked.begin(), entity->asked.end(), at) != entity->asked.end();
    EXPECT_EQ(asked, placed.bent) << placed.offset;
  }
}

TEST_F(ClutterMotionTest, BendClutterBendsAroundEveryEntityWithASphere) {
  cache().SetGrid(0, 0, 2, 2, 4);
  Ref<GroundClutterCacheItem> cell = new GroundClutterCacheItem(2, 2);
  cache().SetGridCell(2, 2, cell);
  ClutterInstance item;
  item.position = Vector3P(40, 0, 40);
  cell->InstancesOf(drawn.get()).Add(item);
  Ref<PushingEntity> none = NewEntity(), walker = NewEntity(), animal = NewEntity();
  // The three entities share a centre 1 m from the item, well inside radii 2 and 1.5. The radius
  // of 0 is thus the one thing that sets the first apart.
  walker->sphereCentre = animal->sphereCentre = none->sphereCentre = Vector3P(41, 0, 40);
  walker->sphereRadius = 2;
  animal->sphereRadius = 1.5f;
  world.SlowVehicles().Add(none);
  world.SlowVehicles().Add(walker);
  world.Animals().Add(animal);
  // The walker and the animal come from different world lists, and each must reach the item
  // exactly once.
  land().BendClutter(Vector3P(0, 0, 0), 100);
  EXPECT_TRUE(none->asked.empty());
  EXPECT_EQ(walker->asked.size(), 1u);
  EXPECT_EQ(animal->asked.size(), 1u);
}

// ---- the draw record ----

TEST_F(ClutterMotionTest, ABendHoldsThirtySecondsAndFadesOverAMinute) {
  // Scale 1: no sway (not above the sway start), full bend.
  const int32_t refreshed = 1000000;
  struct Case {
    int32_t now, bendTime;
    float share;
  };
  // The share is 1 up to an age of 30 s, then (90000 - age) / 60000: at 60 s that is 30000 / 60000
  // = 0.5, and at 89999 ms one sixty-thousandth is left. The last case puts the clock 15 ms below
  // the int32_t limit, where an item never bent must still count as unbent.
  const Case cases[] = {
      {refreshed + 10000, refreshed, 1},    {refreshed + 30000, refreshed, 1},
      {refreshed + 60000, refreshed, 0.5f}, {refreshed + 89999, refreshed, 1.0f / 60000},
      {refreshed + 90000, refreshed, 0},    {refreshed, ClutterInstance::NeverBent, 0},
      {int32_t(0x7FFFFFF0), ClutterInstance::NeverBent, 0},
  };
  ClutterInstance item;
  item.scale = 1;
  item.orientation = M3Identity;
  item.bendX = 0.3f, item.bendZ = 0.4f;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.now - refreshed);
    clock.now = c.now;
    item.bendTime = c.bendTime;
    ClutterDrawInstance out;
    item.MakeDrawInstance(out, 0, *drawn, cache().WindSources(), 1);
    const Vector3P up = out.transform.DirectionUp();
    // Dividing by the up component gives the bend itself, free of the length that normalizing
    // leaves.
    EXPECT_NEAR(up.X() / up.Y(), 0.3f * c.share, 1e-5f);
    EXPECT_NEAR(up.Z() / up.Y(), 0.4f * c.share, 1e-5f);
    if (c.share == 0) {
      // An upright item comes out slightly short of 1, because the length is corrected with an
      // approximate inverse square root.
      EXPECT_EQ(up, Vector3P(0, 0.99830717f, 0));
    }
  }
}

TEST_F(ClutterMotionTest, AnItemAtTheSwayStartTakesTheBentPathWithNoOffset) {
  // The item never moves (scale 1 is not above either start): it was
  // stored sheared to the slope.
  drawn->_bendScaleStart = 1;
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->_boundingCenter = Vector3P(0, 0.5f, 0);
  drawn->_shape = model;
  ClutterInstance item;
  item.position = Vector3P(10, 2, 20);
  item.scale = 1;
  item.slopeX = 0.25f, item.slopeZ = -0.5f;
  // The alpha of 7 must not reach the record, whose alpha comes from the fade: 1 - 0.25 = 0.75.
  item.tint = Color(0.5f, 2, 1, 7);
  Matrix3P rotation;
  rotation.SetRotationY(0.7f);
  // The shear puts the slopes into the y of the aside and forward columns and leaves up vertical.
  // The turn about y comes first, so the item follows the slope whichever way it faces.
  item.orientation = Matrix3P(Vector3P(1, 0.25f, 0), VUp, Vector3P(0, -0.5f, 1)) * rotation;
  LandShadowScene scene;
  scene.shadow = 0.5f;
  // The scene is a local object, so the global pointer is put back right after the call that needs
  // it.
  AbstractScene *previous = GScene;
  GScene = &scene;
  clock.now = 123456;
  ClutterDrawInstance out;
  // A marker value to show that the call does not write this field.
  out.reducedQuality = 9;
  item.MakeDrawInstance(out, 0.25f, *drawn, cache().WindSources(), 0.8f);
  GScene = previous;

  const float q = 0.99830717f;
  EXPECT_EQ(WindFastInvSqrt(1), q) << "the fast inverse square root of 1";
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(out.transform.DirectionAside()[i], item.orientation.DirectionAside()[i]);
    EXPECT_FLOAT_EQ(out.transform.Direction()[i], item.orientation.Direction()[i]);
  }
  EXPECT_EQ(out.transform.DirectionUp(), Vector3P(0, q, 0));
  // The centre (0, 0.5, 0) goes through the new transform, whose up column has length q, so the
  // height is 2 + 0.5 q and not 2.5.
  EXPECT_EQ(out.transform.Position(), Vector3P(10, 2 + q * 0.5f, 20)) << "plus the turned bounding centre";
  EXPECT_EQ(out.shadowIntensity, 0.5f * 0.8f);
  EXPECT_EQ(out.color.r, 0.5f);
  EXPECT_EQ(out.color.g, 2.0f);
  EXPECT_EQ(out.color.b, 1.0f);
  EXPECT_EQ(out.color.a, 0.75f);
  EXPECT_EQ(out.object, drawn->_object.GetRef());
  EXPECT_EQ(out.stateObject, drawn->_object.GetRef());
  EXPECT_EQ(out.reducedQuality, 9) << "left as it was";

  // A still item below both starts keeps its stored orientation; a negative
  // fade is opaque.
  item.scale = 0.9f;
  // At 0.9 the item is below the start of 1, not equal to it, so the orientation is copied exactly
  // and the factor q is absent. A fade of -1 would give alpha 2 without the upper limit.
  item.MakeDrawInstance(out, -1, *drawn, cache().WindSources(), 1);
  EXPECT_EQ(out.transform.Orientation(), item.orientation);
  EXPECT_EQ(out.color.a, 1.0f);
}

TEST_F(ClutterMotionTest, TallItemsSwayWithTheWindOfTheSources) {
  UseLandscapeWind();
  land().SetWind(0, 0, 0, true);
  ASSERT_EQ(land().GetWind(), VZero);
  ClutterInstance item;
  item.scale = 2; // full sway and full bend, never bent
  item.orientation = M3Identity;
  // The stored orientation carries the item's scale, which is why the calm up column is 2 q long.
  item.orientation *= 2.0f;
  // Byte 0 sets the speed of the sway, byte 1 its starting point and byte 2 how far it wobbles
  // across the wind.
  item.random[0] = 100, item.random[1] = 50, item.random[2] = 255;
  clock.now = 4321;
  ClutterDrawInstance calm;
  item.MakeDrawInstance(calm, 0, *drawn, cache().WindSources(), 1);
  EXPECT_EQ(calm.transform.DirectionUp(), Vector3P(0, 2 * 0.99830717f, 0)) << "no wind, no sway";

  Ref<PushingEntity> rotor = NewEntity();
  // With no other wind, the flow is 10 along x, so x shows the sway along the wind and z the sway
  // across it.
  rotor->windAdd = Vector3P(10, 0, 0);
  cache().AddWindSource(rotor);
  ClutterDrawInstance windy;
  item.MakeDrawInstance(windy, 0, *drawn, cache().WindSources(), 1);
  const Vector3P up = windy.transform.DirectionUp();
  // Along the wind 10 (0.125 + 0.02 sin), across it 10 * 0.02 * 0.2 cos.
  EXPECT_GE(up.X() / up.Y(), 1.05f - 1e-4f);
  // The bounds are 10 (0.125 - 0.02) = 1.05 and 10 (0.125 + 0.02) = 1.45, whatever the sine is.
  EXPECT_LE(up.X() / up.Y(), 1.45f + 1e-4f);
  EXPECT_LE(std::fabs(up.Z() / up.Y()), 0.04f + 1e-5f);
  float cosine;
  // Time is in seconds: the speed is about 0.978 turns a second, so 4.321 s plus the start of
  // 0.196 gives about 4.424 turns, and the lookup uses the fraction 0.424.
  const float sine = SineTableLookup((0.9f + 100 * 0.2f / 255) * 4321 * 0.001f + 50.0f / 255, cosine);
  EXPECT_NEAR(up.X() / up.Y(), 10 * (0.125f + 0.02f * sine), 1e-4f);
  // Byte 2 of 255 wobbles across the wind by 0.02 x 0.2 of it, with the
  // value a quarter turn earlier.
  EXPECT_NEAR(up.Z() / up.Y(), 10 * 0.02f * 0.2f * cosine, 1e-5f);
}

} // namespace clutter_motion_test
