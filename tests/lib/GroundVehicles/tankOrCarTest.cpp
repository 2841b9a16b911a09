// The tank-or-car base: the type's keys and model data, the interior hint
// of the inside levels, the range factor of the mass, the emitters a
// vehicle binds, the exhaust smoke, the explosion of a dead vehicle, the
// brake lights, the stuck-path re-plan, the floating steering answers and
// the aim axes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/destructionEntities.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Ui/input.hpp"
#include "lib/GroundVehicles/tankOrCar.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/AirVehicles/airVehicleTypeFixture.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"
#include "tests/lib/World/recordingSound.hpp"
#include "tests/lib/vectorExpect.hpp"
#include "tests/lib/Vehicles/unitPersons.hpp"

namespace tankorcartest {

// Loads tank-or-car types from the classes below onto small models built in memory, then checks
// what the type reads, what a vehicle binds when it is made and what its steps do. The class names
// link the parts: a class names memory points and effects, the model supplies most of those
// points, and the type turns them into positions and directions. Vehicles size and bind their
// emitters from the type at construction, so the type must have its model first. The fixture owns
// types, vehicles and drivers and releases them in a set order, while the tests use plain pointers
// to them.
const char *const TankOrCarConfig = R"(
class CfgVehicles {
  class Soldier { scope = 0; AI_TYPE_KEYS; };
  class Ground {
    scope = 2; simulation = "car"; VEHICLE_KEYS;
    canFloat = 0; leftDustEffect = ""; rightDustEffect = ""; leftWaterEffect = ""; rightWaterEffect = "";
    selectionBrakeLights = "brake_lights"; memoryPointMissile = ""; memoryPointMissileDir = "";
    soundGear[] = {"", 1, 1}; class Exhausts {};
    memoryPointsLeftWaterEffect = ""; memoryPointsRightWaterEffect = "";
  };
  class Floater : Ground {
    canFloat = 1; leftDustEffect = "LDust"; rightDustEffect = "RDust"; leftWaterEffect = "LWater";
    rightWaterEffect = "RWater";
    inputTurnCurve[] = {{0, {0, 0, 1, 1}}, {20, {0, 0, 1, 0.3}}};
    memoryPointMissile = "missile_beg"; memoryPointMissileDir[] = {"missile_end", "missile_end_alt"};
    soundGear[] = {"gear_change", 0.5, 1};
    memoryPointsLeftWaterEffect = "water_l"; memoryPointsRightWaterEffect = "water_r";
    class Exhausts {
      class Exhaust1 { position = "ex1_pos"; direction = "ex1_dir"; effect = "ExhaustFx"; };
      class Exhaust2 { position = "ex2_pos"; direction = "ex2_dir"; effect = "ExhaustFx"; };
      class Exhaust3 { position = "ex3_pos"; direction = "ex3_dir"; effect = "ExhaustFx"; };
    };
    class HitPoints { class HitEngine { armor = 1; material = -1; name = "engine"; passThrough = 1; }; };
  };
  class NoMissilePoints : Floater { memoryPointMissile[] = {}; memoryPointMissileDir[] = {}; };
  class NumberMissileDir : Floater { memoryPointMissileDir[] = {"missile_end", 5}; };
  class MissingEffect : Floater { leftDustEffect = "NoSuchEffect"; };
  class Steer : Ground { steerAheadSimul = 0.5; steerAheadPlan = 1.2; precision = 5; brakeDistance = 2; };
  class FloatSteer : Steer { canFloat = 1; };
};
class ExhaustFx {};
class LDust {};
class RDust {};
class LWater {};
class RWater {};
)";

// Memory points by name.
struct NamedPoint {
  const char *name;
  Vector3P position;
};
// The Floater class also names missile_end, ex2_pos and water_r, which have no entry here. Tests
// depend on these gaps: the missile direction falls back to its alternative, the second exhaust is
// dropped and the right water position stays zero. Adding one of them changes those results.
const std::vector<NamedPoint> MemoryPoints = {
    {"missile_beg", {0, 2, 1}},      {"missile_end_alt", {0, 2, -1}}, {"ex1_pos", {1, 0.5f, -3}},
    {"ex1_dir", {1, 0.5f, -4}},      {"ex2_dir", {0, 0.5f, -4}},      {"ex3_pos", {-1, 0.5f, -3}},
    {"ex3_dir", {-2, 0.5f, -3}},     {"water_l", {-1.5f, 0, 2}}};

// Builds a level that holds points only, with one named selection per point. The resolution of
// 1e15 is what marks a level as the memory level.
p3dwriter::Level MemoryLevel(const std::vector<NamedPoint> &points) {
  p3dwriter::Level memory;
  memory.resolution = 1e15f;
  for (size_t i = 0; i < points.size(); ++i) {
    const Vector3P &p = points[i].position;
    memory.points.push_back({p.X(), p.Y(), p.Z()});
    // One weight per point of the level, with only the point's own set, so the selection names
    // exactly that point.
    std::vector<uint8_t> weights(points.size(), 0);
    weights[i] = 1;
    memory.tags.push_back(p3dwriter::Selection(points[i].name, weights, {}));
  }
  return memory;
}

// A visual box whose first two faces carry the brake lights' texture and
// form the selection "brake_lights".
p3dwriter::Level VisualLevel(float resolution, const std::string &texture) {
  // The faces take the texture given, except the first two. Giving each level its own texture lets
  // a test see which levels received a hint.
  p3dwriter::Level level = boxmodels::Box(1, resolution, false);
  for (size_t f = 0; f < level.faces.size(); ++f) level.faces[f].texture = f < 2 ? "lights.paa" : texture;
  // The selection takes the box's eight points in full but only the first two of its twelve faces.
  std::vector<uint8_t> faces(12, 0);
  faces[0] = faces[1] = 1;
  level.tags = {p3dwriter::Selection("brake_lights", std::vector<uint8_t>(8, 1), faces)};
  return level;
}

// Visual levels 1, 1100 and 1200, a geometry level that keeps the model in
// place and, when asked for, the memory level (with the second exhaust's
// position point when asked for).
Ref<LODShapeWithShadow> VehicleModel(bool withMemory = true, bool secondExhaust = false) {
  // Without autocenter = 0 the model could be shifted to its centre, and the memory points would
  // no longer have the coordinates the tests compare with.
  p3dwriter::Level geometry = boxmodels::Box(2, 1e13f);
  geometry.tags.push_back(p3dwriter::Property("autocenter", "0"));
  std::vector<p3dwriter::Level> levels = {VisualLevel(1, "outside.paa"), VisualLevel(1100, "pilot.paa"),
                                          VisualLevel(1200, "cargo.paa"), geometry};
  std::vector<NamedPoint> points = MemoryPoints;
  // Fills the gap left in MemoryPoints, so that the model yields a third exhaust.
  if (secondExhaust) points.push_back({"ex2_pos", {0, 0.5f, -3}});
  if (withMemory) levels.push_back(MemoryLevel(points));
  Ref<LODShapeWithShadow> model = boxmodels::LoadModel(levels);
  // The three visual levels come first in the model; the geometry and memory levels have far
  // higher resolutions and are left out.
  for (int level = 0; level < 3; ++level) {
    Shape *shape = model->LevelShape(level);
    const int sel = shape->FindNamedSel("brake_lights");
    if (sel < 0) continue;
    // Ties the brake lights to section 0, the section whose hidden flag the brake light test
    // reads.
    const int section = 0;
    shape->NamedSel(sel).Sections().Init(&section, 1);
    shape->NamedSel(sel).SetNeedsSections(true);
  }
  return model;
}

// A vehicle whose thrust and wanted thrust are plain fields, so a test can set the engine's demand
// without driving. Its upkeep records what the explosion time was at that moment, which shows the
// order within a step.
class TestTankOrCar : public TankOrCar {
public:
  using TankOrCar::TankOrCar;
  float GetThrustWanted() const override { return thrustWanted; }
  float GetThrust() const override { return thrust; }
  void SetMoving(const Vector3P &speed) { SetSpeed(speed); }
  // The crewed vehicle's step ends in its upkeep: counted, with the
  // explosion's due time then.
  void Upkeep() override {
    ++upkeeps;
    if (watched) dueAtUpkeep = watched->GetExplosionTime();
  }
  float thrustWanted = 0.0f;
  float thrust = 0.0f;
  int upkeeps = 0;
  // Not owned. A test that sets it must clear it before the effects go away, because Upkeep reads
  // through it on each step.
  IExplosion *watched = nullptr;
  int32_t dueAtUpkeep = 0;
};

// A unit that records its re-plans and answers as the test says.
class ReplanUnit : public AIUnit {
public:
  using AIUnit::AIUnit;
  // Records the flags even when the answer is false, so a refused re-plan can be told from one
  // never asked for.
  bool Replan(int flags) override {
    replans.push_back(flags);
    return answer;
  }
  std::vector<int> replans;
  bool answer = true;
};

class TankOrCarTest : public crewtest::CrewedTypeTest {
protected:
  // The time of 100000 is the base for the times the tests expect, such as the last brake time and
  // the moved explosion. The fixed seed keeps random delays repeatable.
  void SetUp() override {
    globals.Set(world, scene, {.time = 100000, .seed = 1234, .viewDistance = 1000.0f});
    UseCrew(TankOrCarConfig);
  }
  // Drivers leave their vehicles before the vehicles are released, and the types go after the
  // vehicles that use them. The input is shared by the whole program, so keys fed by one test are
  // cleared here. The globals are restored only when nothing made by the test is left.
  void TearDown() override {
    for (TestTankOrCar *v : vehicles) v->SetDriver(nullptr);
    vehicles.clear();
    drivers.Release();
    types.clear();
    GInput().ClearKeys();
    globals.Restore();
    crewtest::CrewedTypeTest::TearDown();
  }
  // The type of the class on the model, every level initialised.
  TankOrCarType *Type(const char *name, LODShapeWithShadow *model) {
    // The list keeps the reference, so the plain pointer returned stays valid until types is
    // cleared. With a null model the type has its keys but no points, levels or exhausts.
    Ref<TankOrCarType> type = typetest::LoadType<TankOrCarType>(name);
    if (model) {
      type->SetShape(model);
      for (int level = 0; level < model->NLevels(); ++level) type->InitShapeLevel(level);
    }
    types.push_back(type);
    return type;
  }
  // As with Type, the list holds the reference and the caller gets a plain pointer that is good
  // until TearDown.
  TestTankOrCar *Vehicle(TankOrCarType *type) {
    Ref<TestTankOrCar> made = new TestTankOrCar(type, nullptr);
    made->SetPosition(Vector3P(10, 0, 10));
    vehicles.push_back(made);
    return made;
  }
  ReplanUnit *Driver(TestTankOrCar *v) { return drivers.SeatDriver<ReplanUnit>(v); }

  entitytest::WorldDouble world;
  SceneDouble scene;
  std::vector<Ref<TankOrCarType>> types;
  std::vector<Ref<TestTankOrCar>> vehicles;
  crewtest::UnitPersons drivers;

private:
  airtest::StepGlobals globals;
};

// ---- the type ----

TEST_F(TankOrCarTest, LoadReadsTheFlagTheCurveAndTheEffectNames) {
  TankOrCarType *plain = Type("Ground", nullptr);
  EXPECT_FALSE(plain->CanFloat());
  EXPECT_FALSE(plain->GetInputTurnCurve().IsLoaded());
  // Without a curve the input passes through unchanged, whatever the speed.
  EXPECT_EQ(plain->GetInputTurnCurve().Evaluate(10, 0.7f), 0.7f);

  TankOrCarType *type = Type("Floater", nullptr);
  EXPECT_TRUE(type->CanFloat());
  EXPECT_STREQ(type->GetLeftDustEffect().Data(), "LDust");
  EXPECT_STREQ(type->GetRightDustEffect().Data(), "RDust");
  EXPECT_STREQ(type->GetLeftWaterEffect().Data(), "LWater");
  EXPECT_STREQ(type->GetRightWaterEffect().Data(), "RWater");
  ASSERT_TRUE(type->GetInputTurnCurve().IsLoaded());
  // Speed 10 is halfway between the curve's entries at 0 and 20. Full input gives 1 in the first
  // and 0.3 in the second, so the result is 0.65.
  EXPECT_NEAR(type->GetInputTurnCurve().Evaluate(10, 1), 0.65f, 1e-6f);
}

TEST_F(TankOrCarTest, InitShapeFindsTheMissilePointsTheExhaustsTheSoundAndTheEnginePoint) {
  Ref<LODShapeWithShadow> model = VehicleModel();
  // Drops the messages logged so far, so that the search for "ex2" below sees only those of this
  // load.
  lines.lines.clear();
  TankOrCarType *type = Type("Floater", model);
  // The direction point has only its alternative in the model.
  testsupport::ExpectNear(type->GetMissilePos(), Vector3P(0, 2, 0), 1e-6f);
  // The direction runs from the end point to the begin point: (0, 2, 1) - (0, 2, -1) = (0, 0, 2),
  // brought to length 1. The position above is the middle of the two.
  testsupport::ExpectNear(type->GetMissileDir(), Vector3P(0, 0, 1), 1e-6f);

  // The second exhaust's position point is missing: skipped in silence.
  const AutoArray<ExhaustInfo> &exhausts = type->GetExhausts();
  ASSERT_EQ(exhausts.Size(), 2);
  // The smoke starts at the point named by direction, not at the one named by position. The
  // exhaust's direction leads from the second to the first: (1, 0.5, -4) - (1, 0.5, -3) = (0, 0,
  // -1).
  testsupport::ExpectNear(exhausts[0].position, Vector3P(1, 0.5f, -4), 1e-6f);
  testsupport::ExpectNear(exhausts[0].direction, Vector3P(0, 0, -1), 1e-6f);
  EXPECT_STREQ(exhausts[0].effect.Data(), "ExhaustFx");
  // The third exhaust of the class moves up to index 1, since a skipped one leaves no gap. Indices
  // into this list therefore do not follow the order in the configuration.
  testsupport::ExpectNear(exhausts[1].position, Vector3P(-2, 0.5f, -3), 1e-6f);
  testsupport::ExpectNear(exhausts[1].direction, Vector3P(-1, 0, 0), 1e-6f);
  EXPECT_EQ(Lines("ex2"), 0);

  // The configuration gives the name without an extension; the type adds ".wss".
  EXPECT_STREQ(type->GetGearSound().name.Data(), "gear_change.wss");
  EXPECT_EQ(type->GetGearSound().vol, 0.5f);
  EXPECT_EQ(type->GetGearSound().freq, 1.0f);
  EXPECT_EQ(type->GetHitEngine(), type->FindHitPoint("HitEngine"));
  EXPECT_GE(type->GetHitEngine(), 0);
  testsupport::ExpectNear(type->GetLeftWaterEffectPos(), Vector3P(-1.5f, 0, 2), 1e-6f);
  // The model has no point water_r, so the position is exactly zero, hence the tolerance of 0.
  testsupport::ExpectNear(type->GetRightWaterEffectPos(), Vector3P(0, 0, 0), 0);

  TankOrCarType *plain = Type("Ground", VehicleModel());
  EXPECT_EQ(plain->GetExhausts().Size(), 0);
  // The class has no HitEngine, and -1 stands for "none".
  EXPECT_EQ(plain->GetHitEngine(), -1);
}

TEST_F(TankOrCarTest, MissilePointsThatNameNoPointAreZero) {
  // A value that is an empty array or holds an element that is no text
  // names no point: that point is the zero vector.
  const float r5 = 1.0f / std::sqrt(5.0f);
  // In the last row only the end point is zero. The middle of (0, 2, 1) and (0, 0, 0) is (0, 1,
  // 0.5), and the direction is (0, 2, 1) divided by the root of 5. Where both points are zero the
  // direction must stay zero too, not become NaN from dividing by a length of 0.
  struct Case {
    const char *cls;
    bool memory;
    Vector3P position, direction;
  } cases[] = {{"Floater", false, {0, 0, 0}, {0, 0, 0}},
               {"NoMissilePoints", true, {0, 0, 0}, {0, 0, 0}},
               {"NumberMissileDir", true, {0, 1, 0.5f}, {0, 2 * r5, r5}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cls);
    TankOrCarType *type = Type(c.cls, VehicleModel(c.memory));
    testsupport::ExpectNear(type->GetMissilePos(), c.position, 1e-6f);
    testsupport::ExpectNear(type->GetMissileDir(), c.direction, 1e-6f);
  }
  // Without a memory level no exhaust is found either.
  EXPECT_EQ(Type("Floater", VehicleModel(false))->GetExhausts().Size(), 0);
}

TEST_F(TankOrCarTest, TheInsideLevelsGetTheInteriorHintAndTheBrakeLightsAreBoundPerLevel) {
  // The recording engine must be in place before the model loads, since its bank is searched for
  // the textures afterwards. The inner block ends the model's life, and types is cleared, while
  // this engine is still the global one.
  landtest::RecordingTextureEngine engine;
  Engine *previous = GEngine;
  GEngine = &engine;
  {
    Ref<LODShapeWithShadow> model = VehicleModel();
    TankOrCarType *type = Type("Ground", model);
    for (const char *name : {"pilot.paa", "cargo.paa"}) {
      // Exactly one hint of value 2 per texture, although several faces of the level share it. The
      // texture of the outside level gets none.
      landtest::RecordingTexture *texture = engine.bank.Find(name);
      ASSERT_NE(texture, nullptr) << name;
      EXPECT_EQ(texture->hints, std::vector<int32_t>({2})) << name;
    }
    landtest::RecordingTexture *outside = engine.bank.Find("outside.paa");
    ASSERT_NE(outside, nullptr);
    EXPECT_TRUE(outside->hints.empty());
    // The brake lights are found in the three visual levels; the two inside levels must also hold
    // a reference to their shape.
    for (int level = 0; level < 3; ++level) {
      EXPECT_GE(type->GetBrakeLights().GetSelection(level), 0) << level;
      if (level > 0) { EXPECT_NE(model->LevelShape(level)->GetShapeRefIfAny(), nullptr) << level; }
    }
    // Releasing one level unbinds the brake lights there and must not touch the other levels.
    type->DeinitShapeLevel(1);
    EXPECT_EQ(type->GetBrakeLights().GetSelection(1), -1);
    EXPECT_GE(type->GetBrakeLights().GetSelection(0), 0);
    types.clear();
  }
  GEngine = previous;
}

TEST_F(TankOrCarTest, TheRangeGrowsWithTheMass) {
  Ref<LODShapeWithShadow> model = VehicleModel();
  TankOrCarType *type = Type("Ground", model);
  // The factor k is 1 up to a mass of 2000, 3 from 10000 on, and linear between: 6000 is halfway
  // and gives 2. Both ends of the range are scaled by it, so the maximum stays three times the
  // minimum.
  struct Case {
    float mass, k;
  } cases[] = {{1000, 1}, {2000, 1}, {6000, 2}, {10000, 3}, {50000, 3}};
  for (const Case &c : cases) {
    // Written straight into the model: the range is worked out from the mass at the time of the
    // call, so no reload is needed.
    model->_mass = c.mass;
    float minimum = 0, maximum = 0;
    type->GetDistanceRange(0, minimum, maximum);
    EXPECT_FLOAT_EQ(minimum, 0.78125f * c.k) << c.mass;
    EXPECT_FLOAT_EQ(maximum, 2.34375f * c.k) << c.mass;
  }
}

// ---- construction ----

TEST_F(TankOrCarTest, ConstructionBindsEveryEmitterAndSetsTheDefaults) {
  TestTankOrCar *vehicle = Vehicle(Type("Floater", VehicleModel()));
  // Two emitters for three exhaust classes, because the type has already dropped the one without a
  // position point.
  const AutoArray<EffectsSource> &exhausts = vehicle->GetExhaustEmitters();
  ASSERT_EQ(exhausts.Size(), 2);
  for (const EffectsSource &e : exhausts) {
    EXPECT_STREQ(e.GetEmitterClass().Data(), "ExhaustFx");
    EXPECT_EQ(e.GetEmitterOwner(), vehicle);
    EXPECT_EQ(e.GetEmitterKind(), 1);
    EXPECT_TRUE(e.IsEmitterBound());
  }
  // The table holds references to the vehicle's own emitters, not copies. The kinds tell the uses
  // apart: 1 for exhausts, 2 for dust and 3 for water.
  struct Case {
    const EffectsSource &emitter;
    const char *name;
    int kind;
  } cases[] = {{vehicle->GetLeftDust(), "LDust", 2},
               {vehicle->GetRightDust(), "RDust", 2},
               {vehicle->GetLeftWater(), "LWater", 3},
               {vehicle->GetRightWater(), "RWater", 3}};
  for (const Case &c : cases) {
    EXPECT_STREQ(c.emitter.GetEmitterClass().Data(), c.name);
    EXPECT_EQ(c.emitter.GetEmitterOwner(), vehicle) << c.name;
    EXPECT_EQ(c.emitter.GetEmitterKind(), c.kind) << c.name;
  }
  // One minute before the fixture's time of 100000, far more than the 400 ms the brake lights stay
  // on, so a new vehicle does not start with them lit.
  EXPECT_EQ(vehicle->GetLastBrakeTime(), 40000);
  EXPECT_EQ(vehicle->GetRpm(), 0.0f);
  EXPECT_EQ(vehicle->GetRpmWanted(), 0.0f);
  EXPECT_EQ(vehicle->GetInvFireDustTimeTotal(), 1.0f);
  EXPECT_EQ(vehicle->GetFireDustTimeLeft(), 0.0f);
  EXPECT_FALSE(vehicle->GetPilotBrake());
  EXPECT_EQ(vehicle->GetGearSoundWave(), nullptr);

  TestTankOrCar *plain = Vehicle(Type("Ground", VehicleModel()));
  EXPECT_EQ(plain->GetExhaustEmitters().Size(), 0);
}

TEST_F(TankOrCarTest, AnEffectWithoutAClassTakesItsValuesAndEmitsNothing) {
  TestTankOrCar *vehicle = Vehicle(Type("MissingEffect", VehicleModel()));
  EffectsSource &dust = vehicle->LeftDust();
  EXPECT_FALSE(dust.IsEmitterBound());
  const float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // An emitter without a class still counts the feed and keeps the values, so the caller needs no
  // check of its own; it just creates no particle sources.
  dust.Update(0.1f, SimulationImportance(0), values, 8);
  EXPECT_EQ(dust.GetFeedCount(), 1);
  ASSERT_EQ(dust.GetFedValues().Size(), 8);
  EXPECT_EQ(dust.GetFedValues()[7], 8.0f);
  EXPECT_EQ(dust.GetEmitter().GetParticleSources().Size(), 0);
  // An emitter never bound is fed safely too.
  EffectsSource unbound;
  unbound.Update(0.1f, SimulationImportance(0), values, 8);
  EXPECT_EQ(unbound.GetFeedCount(), 1);
}

// ---- the exhaust smoke ----

class ExhaustTest : public TankOrCarTest {
protected:
  // Meets the conditions for smoke, with the engine running and the camera at the vehicle, so a
  // test changes only the one it is about. The speed of 5 along Z is part of the smoke speeds
  // expected below.
  void SetUp() override {
    TankOrCarTest::SetUp();
    model = VehicleModel();
    model->_mass = 20000;
    type = Type("Floater", model);
    vehicle = Vehicle(type);
    vehicle->SetEngineOff(false);
    vehicle->SetMoving(Vector3P(0, 0, 5));
    scene.camera = vehicle->GetPosition();
  }
  // The values exhaust 1 was last fed.
  std::vector<float> Fed(int exhaust = 0) const {
    // Copies the values, because the next step feeds the emitter again.
    const AutoArray<float> &v = vehicle->GetExhaustEmitters()[exhaust].GetFedValues();
    return std::vector<float>(v.Data(), v.Data() + v.Size());
  }
  Ref<LODShapeWithShadow> model;
  TankOrCarType *type = nullptr;
  TestTankOrCar *vehicle = nullptr;
};

TEST_F(ExhaustTest, TheIntensityFollowsTheDemandTheDamageAndTheGearSound) {
  // The first and fourth rows have the same demand; damage of 0.5 together with the gear sound
  // triples the intensity from 0.55 to 1.65. Damage above 1 is cut, so 1.5 reaches the emitter as
  // 1. In the third row the thrust is above the wanted one and the smoke stays thin.
  struct Case {
    float thrust, wanted, damage;
    bool gear;
    float intensity, d;
  } cases[] = {{0.5f, 0.6f, 0, false, 0.55000007f, 0},
               {0.2f, 1.0f, 1.5f, false, 1.92f, 1},
               {0.8f, 0.2f, 0, false, 0.34f, 0},
               {0.5f, 0.6f, 0.5f, true, 1.65f, 0.5f},
               {0.4f, 0.4f, 0.25f, false, 0.3375f, 0.25f}};
  Ref<AbstractWave> wave = new RecordingWave("gear_change");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.intensity);
    vehicle->thrust = c.thrust;
    vehicle->thrustWanted = c.wanted;
    vehicle->SetDamageValue(c.damage);
    vehicle->SetGearSoundWave(c.gear ? wave.GetRef() : nullptr);
    vehicle->SimulateCommon(0.1f, SimulationImportance(0));
    const std::vector<float> v = Fed();
    // The order of the eight values is fixed: intensity, damage, the position's X, Y and Z, then
    // the smoke speed's X, Y and Z. Effect classes receive them by index, so a change of order
    // here changes what they are given.
    ASSERT_EQ(v.size(), 8u);
    EXPECT_NEAR(v[0], c.intensity, 1e-6f);
    EXPECT_EQ(v[1], c.d);
    EXPECT_EQ(v[2], 1.0f);
    EXPECT_EQ(v[3], 0.5f);
    EXPECT_EQ(v[4], -4.0f);
    EXPECT_NEAR(v[5], 0, 1e-6f);
    EXPECT_NEAR(v[6], 0, 1e-6f);
    EXPECT_NEAR(v[7], 1.625f, 1e-6f);
  }
  vehicle->SetGearSoundWave(nullptr);
}

TEST_F(ExhaustTest, TheSmokeSpeedFollowsTheMassAndTheOrientation) {
  // A heavier vehicle blows its smoke out faster. The exhaust points backwards, so its speed is
  // taken from the vehicle's 5: at 20000 it is 5 - 3.375 = 1.625, at 60000 it is 5 - 9 = -4.
  model->_mass = 60000;
  vehicle->SimulateCommon(0.1f, SimulationImportance(0));
  EXPECT_NEAR(Fed()[7], -4.0f, 1e-6f);

  model->_mass = 20000;
  Matrix3P orientation;
  // The vehicle now faces +X but still moves along +Z. The exhaust's share turns with the body to
  // (-3.375, 0, 0), while the vehicle's own speed stays (0, 0, 5), so the smoke speed is in world
  // space.
  orientation.SetDirectionAndUp(Vector3P(1, 0, 0), Vector3P(0, 1, 0));
  vehicle->SetOrientation(orientation);
  vehicle->SimulateCommon(0.1f, SimulationImportance(0));
  const std::vector<float> v = Fed();
  EXPECT_NEAR(v[5], -3.375f, 1e-6f);
  EXPECT_NEAR(v[6], 0, 1e-6f);
  EXPECT_NEAR(v[7], 5, 1e-6f);
  // The position stays in model space.
  EXPECT_EQ(v[2], 1.0f);
  EXPECT_EQ(v[4], -4.0f);
}

TEST_F(ExhaustTest, NoSmokeWithTheEngineOffOrOutOfTheCamerasRange) {
  vehicle->SetEngineOff(true);
  vehicle->SimulateCommon(0.1f, SimulationImportance(0));
  EXPECT_EQ(vehicle->GetExhaustEmitters()[0].GetFeedCount(), 0);
  vehicle->SetEngineOff(false);
  // The engine runs again, so the distance alone must stop the smoke here.
  scene.camera = vehicle->GetPosition() + Vector3P(2000, 0, 0);
  vehicle->SimulateCommon(0.1f, SimulationImportance(0));
  EXPECT_EQ(vehicle->GetExhaustEmitters()[0].GetFeedCount(), 0);
  scene.camera = vehicle->GetPosition();
  vehicle->SimulateCommon(0.1f, SimulationImportance(0));
  EXPECT_EQ(vehicle->GetExhaustEmitters()[0].GetFeedCount(), 1);
  // The second emitter was not checked in the two steps before; a total of 1 shows that they did
  // not feed it either.
  EXPECT_EQ(vehicle->GetExhaustEmitters()[1].GetFeedCount(), 1);
}

TEST_F(ExhaustTest, AReloadedModelWithMoreExhaustsFeedsOnlyTheEmittersTheVehicleHas) {
  // The second exhaust's position point appears: the type lists three,
  // the vehicle still holds two emitters.
  Ref<LODShapeWithShadow> reloaded = VehicleModel(true, true);
  // Changes the type under a vehicle that already exists. The type rebuilds its list of exhausts,
  // but the emitters were made at construction and stay as they are.
  type->SetShape(reloaded);
  ASSERT_EQ(type->GetExhausts().Size(), 3);
  ASSERT_EQ(vehicle->GetExhaustEmitters().Size(), 2);
  // The step has to stop at the shorter of the two lists; going by the type's three would reach
  // past the vehicle's two emitters.
  vehicle->SimulateCommon(0.1f, SimulationImportance(0));
  EXPECT_EQ(vehicle->GetExhaustEmitters()[0].GetFeedCount(), 1);
  EXPECT_EQ(vehicle->GetExhaustEmitters()[1].GetFeedCount(), 1);
}

// ---- the step of a dead vehicle ----

TEST_F(TankOrCarTest, ADeadVehicleBringsItsExplosionCloseOnce) {
  TestTankOrCar *vehicle = Vehicle(Type("Ground", VehicleModel()));
  Ref<DestructionEffects> effects = new DestructionEffects();
  // Due at 160000, far outside the window checked below, so a moved time cannot be mistaken for
  // the old one.
  effects->SetExplosionTime(Glob().time + 60000);
  vehicle->SetDestructionEntity(effects);
  vehicle->watched = effects.GetRef();
  vehicle->Simulate(0.05f, SimulationImportance(0));
  EXPECT_EQ(effects->GetExplosionTime(), 160000) << "a live vehicle leaves it";
  EXPECT_FALSE(vehicle->GetIsDestroyed());
  EXPECT_EQ(vehicle->upkeeps, 1);

  // The explosion is moved before the crewed vehicle's step runs.
  vehicle->SetDead(true);
  vehicle->Simulate(0.05f, SimulationImportance(0));
  // The new time lies 200 to 1500 ms after the current 100000. It is kept so that the later checks
  // compare with the very value that was drawn.
  const int32_t due = effects->GetExplosionTime();
  EXPECT_GE(due, 100200);
  EXPECT_LE(due, 101500);
  EXPECT_EQ(vehicle->dueAtUpkeep, due);
  EXPECT_TRUE(vehicle->GetIsDestroyed());
  EXPECT_EQ(vehicle->upkeeps, 2);
  // The vehicle is already marked as destroyed, so a further step must leave the time alone;
  // otherwise the explosion would be put off again and again.
  vehicle->Simulate(0.05f, SimulationImportance(0));
  EXPECT_EQ(effects->GetExplosionTime(), due);
  EXPECT_EQ(vehicle->upkeeps, 3);
  // The plain pointer is cleared and the effects are taken off the vehicle before the local
  // reference ends.
  vehicle->watched = nullptr;
  vehicle->SetDestructionEntity(nullptr);
}

// ---- brake lights ----

TEST_F(TankOrCarTest, TheBrakeLightsStayOn400MsAfterTheBrakeWithTheEngineRunning) {
  Ref<LODShapeWithShadow> model = VehicleModel();
  TestTankOrCar *vehicle = Vehicle(Type("Ground", model));
  AnimationContextStorage storage;
  // Sets the clock, animates level 0 in a fresh context and reports whether section 0 is visible.
  // Animate also records the brake time, so the calls depend on one another and the times must go
  // forward.
  const auto lit = [&](int32_t time) {
    Glob().time = time;
    AnimationContext context(storage);
    vehicle->Animate(context, 0, false, nullptr, 0);
    return (context.Section(0).Special() & SectionFlags::IsHidden) == 0;
  };
  vehicle->SetEngineOff(false);
  vehicle->SetPilotBrake(true);
  EXPECT_TRUE(lit(10000));
  vehicle->SetPilotBrake(false);
  // The last brake was recorded at 10000. After 399 ms the lights are still on; at exactly 400 ms
  // they are off.
  EXPECT_TRUE(lit(10399));
  EXPECT_FALSE(lit(10400));

  vehicle->SetEngineOff(true);
  vehicle->SetPilotBrake(true);
  // With the engine off the brake neither lights the lamps nor moves the recorded time, which is
  // why it still reads 10000.
  EXPECT_FALSE(lit(20000));
  EXPECT_EQ(vehicle->GetLastBrakeTime(), 10000);

  // A level without a shape is left alone: not even the brake time moves.
  vehicle->SetEngineOff(false);
  // Holds the real level while its place is taken by a reference to no shape. Without this the
  // level would be lost and could not be put back below.
  Ref<ShapeRef> loaded = model->_lods[0];
  model->_lods[0] = new ShapeRefPermanent(nullptr);
  {
    Glob().time = 30000;
    AnimationContext context(storage);
    vehicle->Animate(context, 0, false, nullptr, 0);
    vehicle->Deanimate(0, false);
  }
  EXPECT_EQ(vehicle->GetLastBrakeTime(), 10000);
  model->_lods[0] = loaded;
  // The brake is still pressed and the engine is on, so with the shape back the same time now
  // lights the lamps and is recorded.
  EXPECT_TRUE(lit(30000));
  EXPECT_EQ(vehicle->GetLastBrakeTime(), 30000);
}

// ---- answers ----

TEST_F(TankOrCarTest, AnOldPathIsPlannedAgainAndTheReplanAnswers) {
  TestTankOrCar *vehicle = Vehicle(Type("Ground", VehicleModel()));
  EXPECT_FALSE(vehicle->IsPathStuck()) << "no driver";
  ReplanUnit *unit = Driver(vehicle);
  unit->SetState(BrainOK);
  Path &path = unit->GetPath();
  // The path is given two entries and a search time, so that its age is what decides in the next
  // checks.
  path.Add(OperInfoResult());
  path.Add(OperInfoResult());
  // A search 4 s old is still good and no re-plan is asked for; at 6 s, below, it is too old.
  path.SetSearchTime(Time(Glob().time - 4000));
  EXPECT_FALSE(vehicle->IsPathStuck());
  EXPECT_TRUE(unit->replans.empty());

  path.SetSearchTime(Time(Glob().time - 6000));
  unit->answer = false;
  // The unit was asked but refused, so the answer is false. The result is that of the re-plan, not
  // of the path's age alone.
  EXPECT_FALSE(vehicle->IsPathStuck());
  unit->answer = true;
  EXPECT_TRUE(vehicle->IsPathStuck());
  EXPECT_EQ(unit->replans, std::vector<int>({1, 1}));

  // From here on the path is still too old, but the planning mode, and after it the unit's state,
  // must stop the question before it reaches Replan. The count of 2 at the end proves this.
  unit->SetPlanningMode(TankOrCar::KeepPathMode);
  EXPECT_FALSE(vehicle->IsPathStuck());
  unit->SetPlanningMode(0);
  unit->SetState(BrainStopped);
  EXPECT_FALSE(vehicle->IsPathStuck());
  EXPECT_EQ(unit->replans.size(), 2u);
}

TEST_F(TankOrCarTest, PlainAnswers) {
  TestTankOrCar *vehicle = Vehicle(Type("Floater", VehicleModel()));
  EXPECT_STREQ(vehicle->GetKindName(), "Ground");
  EXPECT_TRUE(vehicle->CanFloat());
  EXPECT_FALSE(Vehicle(Type("Ground", nullptr))->CanFloat());
  EXPECT_EQ(vehicle->GetEngineRpm(), 0.0f);
  TurretContext context;
  EXPECT_FALSE(vehicle->FireWeaponWithoutAmmo(context, 0));
}

TEST_F(TankOrCarTest, AFloatingVehicleLooksFurtherAheadAndSteersLessPrecisely) {
  // Afloat, the look-ahead grows eightfold (0.5 to 4, 1.2 to 9.6) and the precision value
  // threefold (5 to 15). Touching land as well brings the look-ahead back but keeps the 15. A type
  // that cannot float is not affected by water.
  struct Case {
    const char *cls;
    bool water, land;
    float simul, plan, precision;
  } cases[] = {{"FloatSteer", true, false, 4, 9.6f, 15},
               {"FloatSteer", true, true, 0.5f, 1.2f, 15},
               {"FloatSteer", false, false, 0.5f, 1.2f, 5},
               {"Steer", true, false, 0.5f, 1.2f, 5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.cls) + (c.water ? " water" : "") + (c.land ? " land" : ""));
    TestTankOrCar *vehicle = Vehicle(Type(c.cls, nullptr));
    // Land is the first argument and water the last, the reverse of their order in the table.
    vehicle->SetContacts(c.land, false, c.water);
    EXPECT_FLOAT_EQ(vehicle->GetSteerAheadSimul(), c.simul);
    EXPECT_FLOAT_EQ(vehicle->GetSteerAheadPlan(), c.plan);
    EXPECT_FLOAT_EQ(vehicle->GetPrecision(), c.precision);
  }
}

TEST_F(TankOrCarTest, TheAimAxesAreTheDrivingKeysTimesThree) {
  TestTankOrCar *vehicle = Vehicle(Type("Ground", nullptr));
  // Opposite keys are subtracted before the scaling: (0.5 - 0.25) x 3 = 0.75 to the right, and (0
  // - 1) x 3 = -3, so aiming down is negative.
  GInput().FeedActionValue(UACarAimRight, 0.5f);
  GInput().FeedActionValue(UACarAimLeft, 0.25f);
  GInput().FeedActionValue(UACarAimUp, 0.0f);
  GInput().FeedActionValue(UACarAimDown, 1.0f);
  float heading = 0, dive = 0;
  vehicle->GetAimAxes(heading, dive);
  EXPECT_FLOAT_EQ(heading, 0.75f);
  EXPECT_FLOAT_EQ(dive, -3.0f);
}

} // namespace tankorcartest
