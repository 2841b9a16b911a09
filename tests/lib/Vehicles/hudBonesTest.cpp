// Head-up display bones and the vehicle values they read: loading of each
// bone class, the scalar and vector values, the target the instruments
// show, and the position formulas of every bone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Vehicles/hudBones.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace {

// Radians in one degree, about 0.0174533. The tests build unit vectors from it: 10 * HbDegree has
// the sine 0.1736 and the cosine 0.9848.
constexpr float HbDegree = std::numbers::pi_v<float> / 180.0f;

// A type without configuration. The capacity is assigned in the constructor body, after the base
// class has run with the null entry, so it replaces whatever the base left there.
class HbType : public EntityAITypePlain {
public:
  explicit HbType(float fuelCapacity) : EntityAITypePlain(ParamEntryPtr()) { _fuelCapacity = fuelCapacity; }
};

// The vehicle: settable engine speed, a primary gunner turret when asked,
// its weapon centre and direction.
class HbVehicle : public EntityAIFull {
public:
  // Built without a model, so what the bones show comes from the position, orientation, speed,
  // fuel, weapon state and the overrides below.
  explicit HbVehicle(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
  float GetRPM() const override { return rpm; }
  // Without a turret the caller's context is left untouched. Otherwise it is overwritten with a
  // copy of the turret member, including the gunner and weapon pointers that SetUp stores there.
  bool FindPrimaryGunnerTurret(TurretContext &context) const override {
    if (!hasTurret) return false;
    context = turret;
    return true;
  }
  // Both weapon overrides ignore the turret and the weapon index, so one value set by a test holds
  // for whichever weapon the instruments ask about. The centre is given in model space, the
  // direction in world space.
  Vector3P GetWeaponCenter(const TurretContext &) const override { return weaponCenter; }
  Vector3P GetWeaponDirection(const TurretContext &, int) const override { return weaponDirection; }
  float rpm = 0;
  bool hasTurret = true;
  TurretContext turret;
  Vector3P weaponCenter{0, 0, 0};
  Vector3P weaponDirection{0, 0, 1};
};

// A target that is aimed at at its position.
class HbMark : public EntityAI {
public:
  explicit HbMark(EntityAIType *type) : EntityAI(nullptr, type, CreateObjectId{}) {}
  // The aiming point lies 1 m above the position, so a mark placed at height 99 is aimed at level
  // with the vehicle, which SetUp puts at height 100.
  void AimingPosition(Vector3P &out, const WeaponType *) const override { out = Position() + Vector3P(0, 1, 0); }
};

// Flat terrain at a height the test sets, the sea at its own level.
class HbLandscape : public Landscape {
public:
  explicit HbLandscape(World *world) : Landscape(GEngine, world, true) {}
  float GetSeaLevel(float, float) const override { return sea; }
  void Flat(float height) {
    // The loops fill the 16 by 16 grid that SetUp creates with SetDimensions. The two sizes must
    // change together, or part of the terrain keeps another height.
    for (int z = 0; z < 16; ++z)
      for (int x = 0; x < 16; ++x) SetHeight(x, z, height);
  }
  // Far below the ground by default, so that altitudes are measured from the terrain until a test
  // raises the sea above it.
  float sea = -1000.0f;
};

// Puts a world and a landscape of its own behind the globals for each test, with one vehicle, its
// gunner and a draw context that points at the vehicle. Tests change these objects, load a bone
// with Load and read its place with At.
class HudBonesTest : public ::testing::Test {
public:
  // Also called by hand from the loop of ValuesReadFromTheVehicle, so everything set here must be
  // undone by TearDown, and the pair must be repeatable on one fixture object.
  void SetUp() override {
    previousWorld = GWorld;
    previousLand = GLandscape;
    GWorld = &world;
    land = std::make_unique<HbLandscape>(&world);
    ASSERT_TRUE(land->SetDimensions(16, 16, 16, 16, 50.0f));
    land->Flat(0);
    GLandscape = land.get();
    vehicle = new HbVehicle(type);
    vehicle->SetPosition(Vector3P(400, 100, 400));
    gunner = new Person(nullptr, type, CreateObjectId{});
    vehicle->turret._gunner = gunner;
    // The turret shares the vehicle's own weapon state. A target written to the vehicle's
    // _fireTarget is therefore the one found through the turret context.
    vehicle->turret._weapons = &vehicle->GetWeaponsState();
    context.vehicle = vehicle;
    ui = new InGameUI();
    world.SetInGameUI(ui);
    // The landscape and the entities report the keys the empty
    // configuration lacks.
    lines.lines.clear();
  }
  void TearDown() override {
    // The target is taken out of the weapon state first, while its record still exists. The
    // records go next and then the marks they were built on.
    vehicle->GetWeaponsState()._fire._fireTarget = nullptr;
    world.SetInGameUI(nullptr);
    world.SetPlayerOn(nullptr);
    ui = nullptr;
    records.clear();
    marks.clear();
    gunner = nullptr;
    vehicle = nullptr;
    // The global is put back before the landscape is destroyed, so it does not point at a deleted
    // object. GWorld follows last, because the landscape was made for the world double.
    GLandscape = previousLand;
    land.reset();
    GWorld = previousWorld;
  }
  // The bone of the class in "Bones" of the text, loaded.
  template <class Bone> Ref<Bone> Load(const std::string &body, const char *name = "b") {
    // The parsed file is kept for the life of the fixture, and on the heap, so its address stays
    // the same when the vector grows and entries taken from it remain valid.
    files.push_back(std::make_unique<ParamFile>());
    const std::string text = "class Bones { class " + std::string(name) + " { " + body + " }; };";
    // EXPECT and not ASSERT, since the fatal macros can only be used in functions that return
    // void.
    EXPECT_EQ(files.back()->ParseText(text.data(), text.size(), "hud.cpp"), LSOK);
    Ref<Bone> bone = new Bone(name);
    bone->Load(*((*files.back() >> "Bones") >> name));
    return bone;
  }
  // Turns the vehicle to the direction with the up vector.
  void Face(const Vector3P &direction, const Vector3P &up = Vector3P(0, 1, 0)) { vehicle->SetOrient(direction, up); }
  // Takes the speed in model space and turns it to world space with the present orientation. Call
  // Face first: turning the vehicle afterwards leaves the world speed as it was and so changes the
  // model speed.
  void ModelSpeed(const Vector3P &speed) { vehicle->SetSpeed(vehicle->Transform().Rotate(speed)); }
  // A target entity at the position with its minimal record.
  Target *Record(const Vector3P &at) {
    // The two vectors own the mark and its record. The returned pointer is good until TearDown
    // clears them, also when more records are added, because only the references move.
    marks.push_back(new HbMark(type));
    marks.back()->SetPosition(at);
    records.push_back(new TargetMinimal(marks.back()));
    return records.back();
  }
  Point2DFloat At(const HUDBone &bone, Point2DFloat offset = {}) const { return bone.GetPosition(context, offset); }

  banktest::DummyEngineScope engine;
  entitytest::EntityLines lines;
  entitytest::WorldDouble world;
  std::unique_ptr<HbLandscape> land;
  // Made once per fixture object and not by SetUp. In the table of values the "no tank" case
  // replaces it with a type of capacity 0, which the cases after it keep, so cases that need a
  // tank must stand before that one.
  Ref<HbType> type = new HbType(200);
  Ref<HbVehicle> vehicle;
  Ref<Person> gunner;
  Ref<InGameUI> ui;
  std::vector<Ref<HbMark>> marks;
  std::vector<Ref<Target>> records;
  std::vector<std::unique_ptr<ParamFile>> files;
  HUDDrawContext context;

private:
  World *previousWorld = nullptr;
  Landscape *previousLand = nullptr;
};

void HbExpectAt(Point2DFloat actual, float x, float y, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, x, tolerance);
  EXPECT_NEAR(actual.y, y, tolerance);
}

// ---- loading ----

TEST_F(HudBonesTest, BonesReadTheirKeysInOrder) {
  // With no keys at all, the configuration reports each missing key in
  // the order the class reads them.
  struct Case {
    // Takes the fixture as an argument because each case calls Load with another bone class, which
    // a plain value in the table could not express.
    std::function<void(HudBonesTest &)> load;
    std::vector<std::string> keys;
  };
  const std::vector<Case> cases = {
      {[](HudBonesTest &t) { t.Load<HUDBoneFixed>(""); }, {"pos"}},
      {[](HudBonesTest &t) { t.Load<HUDBoneLinear>(""); }, {"source", "min", "max", "minPos", "maxPos"}},
      {[](HudBonesTest &t) { t.Load<HUDBoneRotational>(""); },
       {"source", "min", "max", "center", "minAngle", "maxAngle"}},
      {[](HudBonesTest &t) { t.Load<HUDBoneHorizon>(""); }, {"angle", "pos0", "pos10"}},
      {[](HudBonesTest &t) { t.Load<HUDBoneVector>(""); }, {"pos0", "pos10", "source"}},
      {[](HudBonesTest &t) { t.Load<HUDBoneILS>(""); }, {"pos0", "pos3"}},
  };
  for (const Case &c : cases) {
    // Reports pile up over the loop. Without clearing, a case would also collect the keys the
    // cases before it lacked.
    lines.lines.clear();
    c.load(*this);
    std::vector<std::string> missing;
    for (const std::string &line : lines.lines) {
      const size_t at = line.find("No entry '");
      if (at == std::string::npos) continue;
      // The searched text is 10 characters long, so the name starts at + 10 and runs to the
      // closing quote. The next line keeps what follows the last dot: "x.b.pos" becomes "pos". A
      // name without a dot stays whole, as npos + 1 is 0.
      const std::string name = line.substr(at + 10, line.find('\'', at + 10) - at - 10);
      missing.push_back(name.substr(name.rfind('.') + 1));
    }
    // Comparing the whole lists makes a key that is extra, absent, repeated or read in another
    // order fail the case.
    EXPECT_EQ(missing, c.keys);
  }
}

TEST_F(HudBonesTest, LoadsValuesAnglesAndSources) {
  // Source names match in any case, here "SPEED" and below "Target". Angles are written in degrees
  // and kept in radians: 90 becomes 1.5707963 and -45 becomes -0.7853982.
  Ref<HUDBoneRotational> rotational = Load<HUDBoneRotational>(
      R"(source = "SPEED"; min = 1; max = 2; center[] = {0.5, 0.25}; minAngle = 90; maxAngle = -45;)");
  EXPECT_EQ(rotational->GetSource(), HUDSpeed);
  EXPECT_FLOAT_EQ(rotational->GetMin(), 1.0f);
  EXPECT_FLOAT_EQ(rotational->GetMax(), 2.0f);
  HbExpectAt(rotational->GetCenter(), 0.5f, 0.25f);
  EXPECT_NEAR(rotational->GetMinAngle(), 1.5707963f, 1e-6f);
  EXPECT_NEAR(rotational->GetMaxAngle(), -0.7853982f, 1e-6f);
  EXPECT_TRUE(lines.lines.empty());

  Ref<HUDBoneHorizon> horizon = Load<HUDBoneHorizon>("angle = 10; pos0[] = {0.5, 0.5}; pos10[] = {0.5, 0.7};");
  EXPECT_NEAR(horizon->GetAngle(), 10 * 0.017453292f, 1e-7f);
  HbExpectAt(horizon->GetPos10(), 0.5f, 0.7f);

  Ref<HUDBoneVector> target = Load<HUDBoneVector>(R"(pos0[] = {0, 0}; pos10[] = {1, 1}; source = "Target";)");
  EXPECT_EQ(target->GetSource(), HUDTargetVector);
  EXPECT_TRUE(lines.lines.empty());
}

TEST_F(HudBonesTest, UnknownSourcesAreReportedAndReadAsZero) {
  // "airspeed" is no source: the bone reads 0, which stands halfway on
  // -10..10.
  Ref<HUDBoneLinear> linear =
      Load<HUDBoneLinear>(R"(source = "airspeed"; min = -10; max = 10; minPos[] = {0, 0}; maxPos[] = {1, 0};)");
  EXPECT_EQ(lines.Count("report: Value airspeed not recognized as a source"), 1);
  // The speed differs from 0 so that a bone that read it would show: 8 on -10..10 gives t = 0.9
  // and x = 0.1. The value 0 gives t = 0.5 and x = 0.5.
  ModelSpeed(Vector3P(0, 0, 8));
  HbExpectAt(At(*linear), 0.5f, 0);
  EXPECT_EQ(HUDValue(linear->GetSource(), context), 0.0f);

  Ref<HUDBoneVector> wind = Load<HUDBoneVector>(R"(pos0[] = {0, 0}; pos10[] = {1, 1}; source = "wind";)");
  EXPECT_EQ(lines.Count("report: Value wind not recognized as a source"), 1);
  ModelSpeed(Vector3P(0, 0, 30));
  EXPECT_EQ(HUDVector(wind->GetSource(), context).SquareSize(), 0.0f);
  // A zero vector has no direction to mark, so the bone is placed at -1000, far outside the panel,
  // whose coordinates run from 0 to 1.
  HbExpectAt(At(*wind), -1000, -1000);
}

// ---- values ----

TEST_F(HudBonesTest, ValuesReadFromTheVehicle) {
  // Each setup changes a freshly built fixture, and the source is then read through the draw
  // context. The sources past the end and below 0 must give 0.
  struct Case {
    const char *name;
    std::function<void(HudBonesTest &)> setup;
    int32_t source;
    float expected;
  };
  const std::vector<Case> cases = {
      {"above ground", [](HudBonesTest &t) { t.land->Flat(20); t.vehicle->SetPosition(Vector3P(400, 120, 400)); },
       HUDAltitudeAGL, 100},
      {"above waves",
       [](HudBonesTest &t) {
         // The sea now lies above the ground, so the altitude counts from the waves: 50 - 1.5 =
         // 48.5. Measured from the terrain it would be 150.
         t.land->Flat(-100);
         t.land->sea = 1.5f;
         t.vehicle->SetPosition(Vector3P(400, 50, 400));
       },
       HUDAltitudeAGL, 48.5f},
      {"sea level", [](HudBonesTest &t) { t.land->Flat(20); t.vehicle->SetPosition(Vector3P(400, 120, 400)); },
       HUDAltitudeASL, 120},
      {"speed", [](HudBonesTest &t) { t.Face(Vector3P(1, 0, 0)); t.ModelSpeed(Vector3P(2, 0, 30)); }, HUDSpeed, 30},
      {"rpm", [](HudBonesTest &t) { t.vehicle->rpm = 7; }, HUDRPM, 7},
      {"vertical speed", [](HudBonesTest &t) { t.Face(Vector3P(0, 0.6f, 0.8f), Vector3P(0, 0.8f, -0.6f));
                                               // The speed is given in world space while the nose
                                               // points up. The result must be the world's vertical
                                               // part, -4; along the tilted up vector it would be
                                               // -3.2.
                                               t.vehicle->SetSpeed(Vector3P(0, -4, 0)); },
       HUDVSpeed, -4},
      {"fuel", [](HudBonesTest &t) { t.vehicle->SetFuel(50); }, HUDFuel, 0.25f},
      {"full tank", [](HudBonesTest &t) { t.vehicle->SetFuel(200); }, HUDFuel, 1},
      {"no tank", [](HudBonesTest &t) { t.type = new HbType(0); t.vehicle = new HbVehicle(t.type);
                                        // The context has to be pointed at the new vehicle, since
                                        // the value is read through it. With a capacity of 0 the
                                        // fuel share is 0 and not 5 / 0.
                                        t.vehicle->SetFuel(5); t.context.vehicle = t.vehicle; },
       HUDFuel, 0},
      {"west", [](HudBonesTest &t) { t.Face(Vector3P(-1, 0, 0)); }, HUDHeading, 270},
      {"east", [](HudBonesTest &t) { t.Face(Vector3P(1, 0, 0)); }, HUDHeading, 90},
      {"north", [](HudBonesTest &t) { t.Face(Vector3P(0, 0, 1)); }, HUDHeading, 0},
      {"target distance",
       [](HudBonesTest &t) {
         // The mark is aimed at 1 m above its position, level with the vehicle, so the distance is
         // just 900 - 400 = 500.
         t.vehicle->GetWeaponsState()._fire._fireTarget = t.Record(Vector3P(400, 99, 900));
       },
       HUDTargetDist, 500},
      {"no target", [](HudBonesTest &) {}, HUDTargetDist, 0},
      {"out of range", [](HudBonesTest &t) { t.vehicle->rpm = 7; }, HUDValueSourceCount, 0},
      {"negative", [](HudBonesTest &) {}, -1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The first pass undoes the SetUp that the framework has run. Each pass ends with a SetUp in
    // force, which the framework's own TearDown closes after the last one.
    TearDown();
    SetUp();
    c.setup(*this);
    // The tolerance grows with the expected value but does not fall below 1e-4: 0.05 for the
    // distance of 500, 1e-4 for an expected 0.
    EXPECT_NEAR(HUDValue(c.source, context), c.expected, 1e-4f * std::max(1.0f, std::fabs(c.expected)));
  }
}

TEST_F(HudBonesTest, TargetOfTheInstruments) {
  Target *fire = Record(Vector3P(0, 0, 100));
  Target *locked = Record(Vector3P(0, 0, 200));
  // Both targets stay set and are different records, so each check below shows which of the two
  // was chosen.
  vehicle->GetWeaponsState()._fire._fireTarget = fire;
  ui->SetLockedTarget(locked);

  // An AI gunner: the turret's fire target, also with a player elsewhere.
  EXPECT_EQ(HUDTarget(vehicle), fire);
  world.SetPlayerOn(vehicle);
  EXPECT_EQ(HUDTarget(vehicle), fire);
  // The player is the gunner: the locked target.
  world.SetPlayerOn(gunner);
  EXPECT_EQ(HUDTarget(vehicle), locked);
  ui->SetLockedTarget(nullptr);
  // With the player as gunner, a missing lock means no target. The fire target is still set but is
  // not used in its place.
  EXPECT_EQ(HUDTarget(vehicle), nullptr);
  // No primary gunner turret: none.
  world.SetPlayerOn(nullptr);
  // The vehicle's weapon state still holds the fire target, but it is reached only through the
  // primary gunner's turret.
  vehicle->hasTurret = false;
  EXPECT_EQ(HUDTarget(vehicle), nullptr);
  EXPECT_EQ(HUDTarget(nullptr), nullptr);
}

TEST_F(HudBonesTest, VectorsInModelSpace) {
  Face(Vector3P(1, 0, 0));
  // This speed is about 0.71 long and reads as no velocity at all, while the next one, about
  // 10.05, comes back in full. It keeps a nearly standing vehicle from showing a direction.
  ModelSpeed(Vector3P(0.5f, 0, 0.5f));
  EXPECT_EQ(HUDVector(HUDVelocity, context).SquareSize(), 0.0f);
  ModelSpeed(Vector3P(1, 0, 10));
  testsupport::ExpectNear(HUDVector(HUDVelocity, context), Vector3P(1, 0, 10), 1e-4f);

  // The target's aiming position (one metre above it) in model space,
  // less the weapon centre. Facing +x, world (500, 100, 400) lies 100 m
  // ahead.
  EXPECT_EQ(HUDVector(HUDTargetVector, context).SquareSize(), 0.0f);
  vehicle->GetWeaponsState()._fire._fireTarget = Record(Vector3P(500, 99, 400));
  vehicle->weaponCenter = Vector3P(0, 2, 1);
  // The mark at height 99 is aimed at in (500, 100, 400), which is (0, 0, 100) in model space.
  // Less the weapon centre (0, 2, 1) that leaves (0, -2, 99).
  testsupport::ExpectNear(HUDVector(HUDTargetVector, context), Vector3P(0, -2, 99), 1e-3f);

  // The weapon's world direction (+z, to the vehicle's left) in model
  // space; the vehicle's own direction without a turret.
  testsupport::ExpectNear(HUDVector(HUDWeaponVector, context), Vector3P(-1, 0, 0), 1e-5f);
  vehicle->hasTurret = false;
  testsupport::ExpectNear(HUDVector(HUDWeaponVector, context), Vector3P(0, 0, 1), 1e-5f);
  // The fire target is still set here. Without a turret the target vector is zero, whereas the
  // weapon vector falls back to the vehicle's own direction.
  EXPECT_EQ(HUDVector(HUDTargetVector, context).SquareSize(), 0.0f);
  EXPECT_EQ(HUDVector(HUDVectorSourceCount, context).SquareSize(), 0.0f);
}

// ---- positions ----

TEST_F(HudBonesTest, LinearBoneStandsAtMaxPosForTheMinimum) {
  Ref<HUDBoneLinear> bone =
      Load<HUDBoneLinear>(R"(source = "rpm"; min = 0; max = 100; minPos[] = {0, 0}; maxPos[] = {1, 0};)");
  const struct {
    float value, x;
  } cases[] = {{-5, 1}, {0, 1}, {50, 0.5f}, {100, 0}, {200, 0}};
  // The value is turned into t on 0..1, and the place is maxPos moved by t towards minPos. Values
  // outside the range are held at its ends: -5 stands where 0 does and 200 where 100 does.
  for (const auto &c : cases) {
    vehicle->rpm = c.value;
    HbExpectAt(At(*bone), c.x, 0);
  }
  vehicle->rpm = 50;
  HbExpectAt(At(*bone, {0.1f, 0.2f}), 0.6f, 0.2f);

  // An empty range at the value: t = 0 instead of 0/0.
  Ref<HUDBoneLinear> empty = Load<HUDBoneLinear>(R"(source = "rpm"; min = 0; max = 0; minPos[] = {0, 0}; maxPos[] = {1, 0};)");
  vehicle->rpm = 0;
  HbExpectAt(At(*empty), 1, 0);
  EXPECT_EQ(empty->Normalized(context), 0.0f);
  // Anything above an empty range counts as past its maximum, so t jumps from 0 to 1.
  vehicle->rpm = 1;
  EXPECT_EQ(empty->Normalized(context), 1.0f);
  // max below min: the minimum itself is above max.
  Ref<HUDBoneLinear> reversed =
      Load<HUDBoneLinear>(R"(source = "rpm"; min = 10; max = 0; minPos[] = {0, 0}; maxPos[] = {1, 0};)");
  vehicle->rpm = 10;
  EXPECT_EQ(reversed->Normalized(context), 1.0f);
}

TEST_F(HudBonesTest, RotationalBoneTurnsTheOffset) {
  Ref<HUDBoneRotational> bone = Load<HUDBoneRotational>(
      R"(source = "rpm"; min = 0; max = 10; center[] = {0.5, 0.4}; minAngle = 0; maxAngle = 90;)");
  vehicle->rpm = 0;
  HbExpectAt(At(*bone, {0.1f, 0.1f}), 0.6f, 0.3f);
  // The two parts of this offset differ, so it shows which axis each one goes to: (0.1, 0.2) lands
  // at (0.2, -0.1) from the centre.
  vehicle->rpm = 10;
  HbExpectAt(At(*bone, {0.1f, 0.2f}), 0.7f, 0.3f);
}

TEST_F(HudBonesTest, FixedBoneAddsTheOffset) {
  Ref<HUDBoneFixed> bone = Load<HUDBoneFixed>("pos[] = {0.25, 0.75};");
  HbExpectAt(At(*bone, {0.1f, -0.2f}), 0.35f, 0.55f);
}

TEST_F(HudBonesTest, HorizonFollowsPitchAndBank) {
  Ref<HUDBoneHorizon> bone = Load<HUDBoneHorizon>("angle = 0; pos0[] = {0.5, 0.5}; pos10[] = {0.5, 0.7};");
  Face(Vector3P(0, 0, 1));
  // Level flight leaves the line at pos0. The offset's y of 0.1 is added, but its x of 0.3 is
  // lost, because this ladder runs along y only.
  HbExpectAt(At(*bone, {0.3f, 0.1f}), 0.5f, 0.6f);
  // Pitched up 10 degrees: D = 1, the line stands at pos10.
  Face(Vector3P(0, std::sin(10 * HbDegree), std::cos(10 * HbDegree)),
       Vector3P(0, std::cos(10 * HbDegree), -std::sin(10 * HbDegree)));
  HbExpectAt(At(*bone), 0.5f, 0.7f);
  // Banked 90 degrees: the offset's y turns into x (c = 0, s = +-1).
  Face(Vector3P(0, 0, 1), Vector3P(1, 0, 0));
  const Point2DFloat banked = At(*bone, {0, 0.1f});
  EXPECT_NEAR(banked.y, 0.5f, 1e-5f);
  EXPECT_NEAR(banked.x, 0.5f, 1e-5f);  // u.x is 0: the ladder here moves along y only
  Ref<HUDBoneHorizon> wide = Load<HUDBoneHorizon>("angle = 0; pos0[] = {0.5, 0.5}; pos10[] = {0.7, 0.7};");
  const Point2DFloat turned = At(*wide, {0, 0.1f});
  // The ladder runs diagonally here, so its unit vector is (0.7071, 0.7071) and the offset of 0.1
  // shows as 0.0707 in x. The absolute value leaves the side open.
  EXPECT_NEAR(std::fabs(turned.x - 0.5f), 0.1f * std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(turned.y, 0.5f, 1e-5f);

  // pos10 on pos0: the ladder stands still at pos0 + offset.
  Ref<HUDBoneHorizon> still = Load<HUDBoneHorizon>("angle = 0; pos0[] = {0.5, 0.5}; pos10[] = {0.5, 0.5};");
  // Pitched up again, so that a ladder that did move would not stay at pos0.
  Face(Vector3P(0, std::sin(10 * HbDegree), std::cos(10 * HbDegree)),
       Vector3P(0, std::cos(10 * HbDegree), -std::sin(10 * HbDegree)));
  const Point2DFloat p = At(*still, {0.1f, 0.2f});
  HbExpectAt(p, 0.6f, 0.7f);
}

TEST_F(HudBonesTest, VectorBoneMarksTheDirection) {
  Ref<HUDBoneVector> bone = Load<HUDBoneVector>(R"(pos0[] = {0.5, 0.5}; pos10[] = {0.6, 0.6}; source = "velocity";)");
  Face(Vector3P(0, 0, 1));
  // The velocity points 10 degrees aside, the angle pos10 stands for, so x goes all the way from
  // 0.5 to 0.6. The length of 30 keeps it well clear of the speeds that read as zero.
  ModelSpeed(Vector3P(30 * std::sin(10 * HbDegree), 0, 30 * std::cos(10 * HbDegree)));
  EXPECT_NEAR(At(*bone).x, 0.6f, 1e-4f);
  EXPECT_NEAR(At(*bone).y, 0.5f, 1e-4f);
  // Flying downwards raises y, since y grows towards the bottom of the panel.
  ModelSpeed(Vector3P(0, -30 * std::sin(10 * HbDegree), 30 * std::cos(10 * HbDegree)));
  EXPECT_NEAR(At(*bone).y, 0.6f, 1e-4f);
  EXPECT_NEAR(At(*bone, {0.01f, 0.02f}).y, 0.62f, 1e-4f);
  // A direction behind the vehicle has no place on the panel. The mark goes to exactly -1000,
  // without the offset, and so does one at right angles, where the forward part is 0.
  ModelSpeed(Vector3P(5, 0, -30));
  HbExpectAt(At(*bone, {0.1f, 0.1f}), -1000, -1000);
  ModelSpeed(Vector3P(30, 0, 0));
  HbExpectAt(At(*bone), -1000, -1000);
}

TEST_F(HudBonesTest, LandingCueAlongTheApproach) {
  ParamFile airports;
  const std::string text =
      "class World { ilsPosition[] = {400, 1400}; ilsDirection[] = {0, 0, 1}; ilsTaxiOff[] = {400, 1000}; };";
  ASSERT_EQ(airports.ParseText(text.data(), text.size(), "world.cpp"), LSOK);
  world.LoadAirports(airports >> "World");
  Vector3P point(400, 0, 0), normal(0, 0, -1);
  // The point and the approach direction are taken from the world itself, so the places below
  // follow what the world reports. The values given before the call are only starting values.
  ASSERT_TRUE(world.GetILS(point, normal, 4, -1));

  Ref<HUDBoneILS> bone = Load<HUDBoneILS>("pos0[] = {0.5, 0.5}; pos3[] = {0.6, 0.6};");
  // Along the approach, 1000 m out, facing the runway.
  Face(-normal);
  Matrix3P frame;
  frame.SetDirectionAndUp(normal, Vector3P(0, 1, 0));
  // Puts the vehicle at the distance from the point, turned aside by the angle. The normal and the
  // aside vector are perpendicular unit vectors, so the distance stays exact at any angle.
  auto place = [&](float distance, float degreesAside) {
    const float a = degreesAside * HbDegree;
    vehicle->SetPosition(point + (normal * std::cos(a) + frame.DirectionAside() * std::sin(a)) * distance);
  };
  place(1000, 0);
  HbExpectAt(At(*bone, {0.01f, 0.02f}), 0.51f, 0.52f);
  place(1000, 3);
  // Three degrees would reach pos3 at 0.6, but the deflection is held at 0.99 of the way: 0.5 +
  // 0.99 * 0.1 = 0.599. The other side mirrors it at 0.401.
  EXPECT_NEAR(At(*bone).x, 0.599f, 1e-5f);
  place(1000, -3);
  EXPECT_NEAR(At(*bone).x, 0.401f, 1e-5f);
  // Just inside both limits, 3000 m and 20 degrees. The cue is still shown, and at 19.9 degrees it
  // rests at the same 0.599 as at 3.
  place(2999, 19.9f);
  const Point2DFloat inside = At(*bone);
  EXPECT_NEAR(inside.x, 0.599f, 1e-5f);
  place(3000, 0);
  // The distance limit itself already counts as outside. The hidden cue stands at exactly -1,
  // without the offset added.
  HbExpectAt(At(*bone, {0.1f, 0.1f}), -1, -1);
  place(1000, 20.1f);
  HbExpectAt(At(*bone), -1, -1);

  // A world without airports shows no cue.
  world.LoadAirports(ParamEntryPtr());
  place(1000, 0);
  HbExpectAt(At(*bone), -1, -1);
}

} // namespace
