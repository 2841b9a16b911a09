// The fire line of a person for suppression: the sweep angle over the world
// clock, the line over flat ground into the suppression cache, the cut at a
// building, and the waits after a shot, between updates and while moving.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "lib/Paths/operCache.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"

namespace firelinetest {

// World clock in milliseconds that SetUp installs in Glob().time. Expected stamps and waits are
// offsets from it: the last shot and the last fire line start 5000 ms earlier, so the first update
// at this time is past both the 1000 ms and the 200 ms wait.
constexpr int32_t Now = 50000;

// The hit of 10 is not divisible by three, so it also pins the rounding: the segment must carry 3,
// not 3.33.
const char *FireLineConfig() {
  return R"(
class CfgAmmo { class Round { simulation = "shotBullet"; hit = 10; }; };
class CfgMagazines { class Mag { count = 30; ammo = "Round"; }; };
class CfgWeapons {
  class Rifle { type = 1; muzzles[] = {"this"}; magazines[] = {"Mag"}; modes[] = {"Single"};
    class Single {};
  };
};
)";
}

class LineType : public EntityAITypePlain {
public:
  // The null entry builds the type without a configuration class behind it.
  LineType() : EntityAITypePlain(ParamEntryPtr()) {}
};

// A soldier whose weapon sits 1.5 m above its feet.
class Soldier : public Person {
public:
  explicit Soldier(EntityAIType *type) : Person(nullptr, type, CreateObjectId{}) {}
  // The offset is fixed in the soldier's own frame, so with the feet at (200, 0, 100) the line
  // starts at (200, 1.5, 100), whatever the turret or weapon.
  Vector3P GetWeaponPosition(const TurretContext &, int) const override { return Vector3P(0, 1.5f, 0); }
};

// Object hits the test lays on every segment, as fractions of its length.
class PlacedHits : public LandRayQueries {
public:
  struct Placed {
    Ref<Object> object;
    // 0.4 on a 150 m line puts the hit 60 m from the muzzle.
    float under;
  };
  // The segment and the objects to ignore are not looked at, and hits come out in the order
  // listed. Picking the nearest one and skipping moving entities is left to the caller, which is
  // what the test is after.
  void ObjectCollision(Landscape &, CollisionBuffer &result, const Object *, const Object *, const Vector3P &,
                       const Vector3P &, float, int32_t, int32_t) const override {
    for (const Placed &p : placed) {
      CollisionInfo &info = result.Append();
      info.object = p.object;
      info.under = p.under;
    }
  }
  std::vector<Placed> placed;
};

class FireLineTest : public typetest::TypeConfigTest {
protected:
  // The type bank is emptied before the landscape is made, because making it replaces the
  // configuration. The configuration is then set again before any weapon or magazine type is
  // looked up.
  void SetUp() override {
    previousTime = Glob().time;
    Glob().time = Now;
    VehicleTypes().Clear();
    land = &terrain.Make(16, 16, 25.0f, [](int, int) { return 0.0f; });
    if (!land->GetSuppressCache()) land->InitCaches();
    GLandscape = land;
    // Making the landscape replaced the configuration.
    Use(FireLineConfig());
    type = new LineType();
    soldier = new Soldier(type);
    // The grid is 16 squares of 25 m, 400 m a side, so a 150 m line from here stays over the
    // ground at either end of the sweep.
    soldier->SetPosition(Vector3P(200, 0, 100));
    WeaponsState &state = soldier->GetWeaponsState();
    Ref<WeaponType> weapon = WeaponTypes().New("Rifle");
    mode = new WeaponModeType();
    // Longer than the 150 m a line reaches by itself, so the range does not shorten it until a
    // test lowers this value.
    mode->_maxRange = 400;
    Ref<Magazine> loaded = new Magazine(MagazineTypes().New("Mag"));
    state._magazines.Add(loaded);
    // The slot is filled by hand: weapon, muzzle, mode and magazine must all be there, with the
    // same magazine listed in the state as well.
    state._magazineSlots.Resize(1);
    state._magazineSlots[0]._weapon = weapon;
    state._magazineSlots[0]._muzzle = weapon->GetMuzzles()[0];
    state._magazineSlots[0]._mode = mode;
    state._magazineSlots[0]._magazine = loaded;
    state._lastShotTime = Time(Now - 5000);
    state._lastFireLineTime = Time(Now - 5000);
    context._gunner = soldier;
    context._weapons = &state;
  }
  // The context points at the soldier's weapons state, so it is reset before the soldier goes. The
  // banks are cleared once the soldier and the mode are released, and the configuration after
  // them.
  void TearDown() override {
    // The landscape outlives this call, so hits that a test installed are taken away first.
    land->SetRayQueries(nullptr);
    context = TurretContext();
    soldier = nullptr;
    type = nullptr;
    mode = nullptr;
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    ClearTypesAndConfig();
    GLandscape = nullptr;
    Glob().time = previousTime;
  }
  const SuppressCache::SegmentRecord &Segments() const { return land->GetSuppressCache()->Segments(); }

  terraintest::TerrainLandscapeScope terrain;
  entitytest::EntityLines lines;
  Landscape *land = nullptr;
  Ref<LineType> type;
  Ref<Soldier> soldier;
  Ref<WeaponModeType> mode;
  TurretContext context;

private:
  int32_t previousTime = 0;
};

TEST_F(FireLineTest, TheSweepVisitsTheFrontInBitReversedOrder) {
  struct Case {
    int32_t time;
    float angle;
  };
  // Times 0 and 10000 give the same angle, so the sweep starts over after 10000 ms. The ends lie
  // about 30 degrees to each side, and the steps between are not even: 1000 ms is already at -0.16
  // rad, where a steady turn would be at -0.42.
  const Case cases[] = {{0, -0.524645984f}, {1000, -0.162537336f}, {2000, 0.314787686f}, {9999, 0.524646103f},
                        {10000, -0.524645984f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.time);
    EXPECT_FLOAT_EQ(Person::FireLineSweepAngle(c.time), c.angle);
  }
}

TEST_F(FireLineTest, ALineOverFlatGroundGoesIntoTheCacheWithAThirdOfTheHit) {
  // 52000 ms is 2000 ms into a sweep, so the line is turned by about 0.315 rad and not by an end
  // angle.
  Glob().time = Now + 2000;
  soldier->UpdateFireLine(context);
  ASSERT_EQ(Segments().size(), 1u);
  const SuppressCache::Segment &line = Segments()[0];
  EXPECT_EQ(line.shooter, soldier.GetRef());
  EXPECT_FLOAT_EQ(line.hit, 3.0f);
  EXPECT_NEAR(line.distance, 150.0f, 1e-3f);
  EXPECT_NEAR(line.from.X(), 200, 1e-4);
  EXPECT_NEAR(line.from.Y(), 1.5, 1e-5);
  EXPECT_NEAR(line.from.Z(), 100, 1e-4);
  const Vector3P along = line.to - line.from;
  EXPECT_NEAR(along.Size(), 150.0f, 1e-3f);
  EXPECT_NEAR(along.Y(), 0.0f, 1e-4f);
  // Turned off the soldier's own direction (+z) by the sweep angle.
  EXPECT_NEAR(std::fabs(std::atan2(along.X(), along.Z())), std::fabs(Person::FireLineSweepAngle(Now + 2000)), 1e-4);
  // A line that was added also stamps the update time, from which the next 200 ms wait counts.
  EXPECT_EQ(soldier->GetWeaponsState()._lastFireLineTime.Ms(), Now + 2000);

  // The mode's range shortens the line.
  mode->_maxRange = 60;
  // Exactly 200 ms after the last update, the earliest moment at which a second line is accepted.
  Glob().time = Now + 2200;
  soldier->UpdateFireLine(context);
  ASSERT_EQ(Segments().size(), 2u);
  EXPECT_NEAR(Segments()[1].distance, 60.0f, 1e-3f);
}

TEST_F(FireLineTest, RisingGroundLiftsTheLineAlongTheSlope) {
  // The ground rises 1 m in 5 towards +z: a level line from 1.5 m above it
  // would meet it within 8 m.
  for (int z = 0; z < 16; ++z)
    for (int x = 0; x < 16; ++x) land->SetHeight(x, z, float(z) * 5.0f);
  land->InitTerrainSynth();
  // The feet go onto the slope: z = 100 is grid row 4, which was set to 4 * 5 = 20 m.
  soldier->SetPosition(Vector3P(200, land->SurfaceY(200, 100), 100));
  ASSERT_NEAR(soldier->GetPosition().Y(), 20.0f, 1e-3f);
  soldier->UpdateFireLine(context);
  ASSERT_EQ(Segments().size(), 1u);
  const SuppressCache::Segment &line = Segments()[0];
  EXPECT_NEAR(line.distance, 150.0f, 1e-2f);
  // At this clock time the sweep is at its end, about 30 degrees off +z. 150 m of line then covers
  // some 130 m in z, and a slope of 1 in 5 lifts it by about 26 m, so 20 m leaves room.
  EXPECT_GT(line.to.Y(), line.from.Y() + 20.0f);
}

TEST_F(FireLineTest, TheNearestBuildingCutsTheLineButMovingEntitiesDoNot) {
  auto queries = std::make_unique<PlacedHits>();
  Ref<Object> building = new Object(nullptr, CreateObjectId{});
  Ref<Object> walker = new entitytest::OpenEntity(nullptr, new entitytest::TestType());
  // The flag is what separates the two objects here, so the test checks it before relying on it.
  ASSERT_TRUE(building->GetFlags() & Object::FlagStatic);
  ASSERT_FALSE(walker->GetFlags() & Object::FlagStatic);
  // The walker is both first in the list and nearer. If it counted, the line would end at 0.1 *
  // 150 = 15 m instead of 60 m.
  queries->placed = {{walker, 0.1f}, {building, 0.4f}};
  // Ownership moves to the landscape on the next line; this pointer stays usable for changing the
  // hits while the queries are installed.
  PlacedHits *hits = queries.get();
  land->SetRayQueries(std::move(queries));
  soldier->UpdateFireLine(context);
  ASSERT_EQ(Segments().size(), 1u);
  EXPECT_NEAR(Segments()[0].distance, 60.0f, 1e-3f);

  // A building at the muzzle leaves a line too short to count.
  hits->placed = {{building, 0.001f}};
  // Well past the 200 ms wait, so the missing second segment comes from the 0.15 m length and not
  // from the timing.
  Glob().time = Now + 1000;
  soldier->UpdateFireLine(context);
  EXPECT_EQ(Segments().size(), 1u);
}

TEST_F(FireLineTest, NothingHappensSoonAfterAShotOrAnUpdateOrWhileRunning) {
  struct Case {
    const char *what;
    int32_t sinceShot, sinceUpdate;
    float speed;
    bool added;
  };
  // Each pair of rows brackets one limit while the other two conditions are clearly met. A wait is
  // over at exactly its length, and 10 m/s still allows a line.
  const Case cases[] = {
      {"999 ms after a shot", 999, 5000, 0, false},
      {"1000 ms after a shot", 1000, 5000, 0, true},
      {"199 ms after an update", 5000, 199, 0, false},
      {"200 ms after an update", 5000, 200, 0, true},
      {"at 11 m/s", 5000, 5000, 11, false},
      {"at 10 m/s", 5000, 5000, 10, true},
  };
  WeaponsState &state = soldier->GetWeaponsState();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the segments of earlier rows would be counted too.
    land->GetSuppressCache()->ClearSegments();
    state._lastShotTime = Time(Now - c.sinceShot);
    state._lastFireLineTime = Time(Now - c.sinceUpdate);
    soldier->SetSpeed(Vector3P(c.speed, 0, 0));
    soldier->UpdateFireLine(context);
    EXPECT_EQ(Segments().size(), c.added ? 1u : 0u);
    // A refused update leaves the stamp alone, so repeated refusals do not keep restarting the
    // wait.
    EXPECT_EQ(state._lastFireLineTime.Ms(), c.added ? Now : Now - c.sinceUpdate);
  }
}

TEST_F(FireLineTest, TheCacheKeepsOnlyTheNewestSegments) {
  SuppressCache &cache = *land->GetSuppressCache();
  // The hit serves as a serial number. Five more than the limit are added, so numbers 0 to 4 fall
  // out at the front and 5 becomes the oldest.
  for (int i = 0; i < SuppressCache::MaxSegments + 5; ++i)
    cache.AddSuppression(nullptr, float(i), 1, Vector3P(0, 0, 0), Vector3P(0, 0, 1));
  ASSERT_EQ(int(cache.Segments().size()), SuppressCache::MaxSegments);
  EXPECT_EQ(cache.Segments().front().hit, 5.0f);
  EXPECT_EQ(cache.Segments().back().hit, float(SuppressCache::MaxSegments + 4));
}

} // namespace firelinetest
