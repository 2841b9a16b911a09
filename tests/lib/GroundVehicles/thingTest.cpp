// Free physical things and light effect things: the type's keys, the
// factory and creator rows, construction, the thing's step (sinking, rest,
// substeps, impacts, crashes, limits), its crash sounds, the effect tables
// and the functions that throw effects, the light thing's step and ambient
// release, and the vehicle modules' tables. The thing's contact steps are
// watched through its own hooks; the world is a double on a flat landscape
// at height 0.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/GroundVehicles/thing.hpp"
#include "lib/GroundVehicles/thingEffectLight.hpp"
#include "lib/GroundVehicles/vehicleStatics.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/aiTypeKeys.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/World/recordingSound.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace thingtest {

using testsupport::ExpectNear;

// The AI type's keys with armour 2 and named crash sounds of volume 0.5.
std::string ThingKeys() {
  // The text is edited instead of rewritten so that the other keys stay those of the AI type. The
  // texts to replace must match the AI keys letter for letter.
  std::string keys = typetest::AITypeKeys();
  const auto replace = [&keys](const std::string &from, const std::string &to) {
    // A text that is not found leaves the keys unchanged without any report, so a change of
    // spacing in the AI keys shows up only as wrong armour or sounds in later tests. Just the
    // first match is replaced.
    const size_t at = keys.find(from);
    if (at != std::string::npos) keys.replace(at, from.size(), to);
  };
  replace("armor = 100;", "armor = 2;");
  replace("soundCrash[] = {\"\", 1, 1};", "soundCrash[] = {\"object crash\", 0.5, 1};");
  replace("soundLandCrash[] = {\"\", 1, 1};", "soundLandCrash[] = {\"land crash\", 0.5, 1};");
  replace("soundWaterCrash[] = {\"\", 1, 1};", "soundWaterCrash[] = {\"water crash\", 0.5, 1};");
  return keys;
}

// Builds one class in which the caller's keys stand before the shared ones. Since the first value
// of a key counts, "submergeSpeed = 0.25;" passed here beats the "submergeSpeed = 0" that follows
// it, while scope and simulation come even earlier and can't be overridden through the keys.
std::string ThingClass(const char *name, const char *simulation, const char *keys) {
  return std::string("  class ") + name + " { scope = 2; simulation = \"" + simulation + "\"; " + keys + " " +
         ThingKeys() + " submerged = 0; submergeSpeed = 0; timetolive = 5; disappearAtContact = 0; airFriction2[] = {0, 0, 0};"
         " airFriction1[] = {0, 0, 0}; airFriction0[] = {0, 0, 0}; airRotation = 0; gravityFactor = 1;"
         " minHeight = 1; avgHeight = 2; maxHeight = 4; };\n";
}

// A key given twice in a class keeps its first value: the body's own keys
// come first.
std::string ThingConfig() {
  // Each class differs from the defaults in what its tests need: "Floating" has no gravity, so
  // nothing but the test moves it, and "Sinking" goes down 0.25 per second. "FxExploArmor4" is a
  // plain "thing" among light effects, which lets a test see that the two kinds go into different
  // world lists.
  return "class CfgVehicles {\n" +
         ThingClass("Loaded", "thing",
                    "submerged = 0.1; submergeSpeed = 0.02; disappearAtContact = 1; airFriction2[] = {1, 2, 3};"
                    " airFriction0[] = {0.1, 0.2}; airRotation = 0.5; gravityFactor = 0.3; destrType = 2;") +
         ThingClass("Still", "thing", "airFriction2[] = {0.01, 0.01, 0.01}; airFriction1[] = {0.01, 0.01, 0.01};"
                                      " airFriction0[] = {0.01, 0.01, 0.01};") +
         ThingClass("Sinking", "thing", "submergeSpeed = 0.25;") +
         ThingClass("Floating", "thing", "gravityFactor = 0;") +
         ThingClass("HousePart", "breakablehousepart", "") +
         ThingClass("AnimatedPart", "breakablehouseanimatedpart", "") +
         ThingClass("Leaf", "thingeffect",
                    "airFriction2[] = {0.1, 0, 0}; airFriction1[] = {0.2, 0, 0}; airFriction0[] = {0.3, 0, 0};"
                    " gravityFactor = 0;") +
         ThingClass("FxCartridge", "thingeffect", "") + ThingClass("FxExploArmor1", "thingeffect", "") +
         ThingClass("FxExploArmor2", "thingeffect", "") + ThingClass("FxExploArmor3", "thingeffect", "") +
         ThingClass("FxExploArmor4", "thing", "") + "};\n";
}

// A thing of mass 10 and radius 0.5 whose contact steps the test sets and
// watches.
class WatchedThing : public Thing {
public:
  using Thing::Thing;
  // Mass and inverse mass must stay reciprocal (10 and 0.1), and ThingApplyForces below repeats
  // the 0.1 as a literal. Change all three together.
  float GetMass() const override { return 10; }
  float GetInvMass() const override { return 0.1f; }
  float GetRadius() const override { return 0.5f; }

  // Stands in for the search of contacts: the flags come from the test's switches, and one default
  // contact is added when at least one switch is on, so that the list is not empty. The contact's
  // content doesn't matter, because ThingContactForces ignores it.
  void ScanThingContacts(EntityScannedContacts &contacts, const Matrix4P &, SimulationImportance, float offset) override {
    ++scans;
    offsets.push_back(offset);
    _landContact = land;
    _objectContact = object;
    _waterContact = water;
    if (land || object || water) contacts.Add(EntityScannedContact{});
  }
  // Reports just the test's penetration as the position correction. Force and torque keep what the
  // caller passed in, so a crash or a cut of speed seen in a test comes from the correction alone.
  void ThingContactForces(const EntityScannedContacts &, EntityWeightedContacts &, const Matrix4P &, Vector3P &offset,
                          Vector3P &, Vector3P &) override {
    offset = penetration;
  }
  // A simple integration in place of the real one. Force changes the speed by force / mass x time,
  // while impulses act at once, without the time factor.
  void ThingApplyForces(float deltaT, const Vector3P &force, const Vector3P &, const EntityWeightedContact *,
                        int) override {
    steps.push_back(deltaT);
    // Recorded before the force is added, so this is the speed the thing's step hands over after
    // its own corrections.
    speeds.push_back(_speed);
    _speed += force * (0.1f * deltaT);
    _angMomentum += _impulseTorque;
    _speed += _impulseForce * 0.1f;
    // Impulses are used up here. Left in place, they would be applied again in the next substep.
    _impulseForce = VZero;
    _impulseTorque = VZero;
  }
  // Records the request and does no damage, so the total damage of a watched thing says nothing
  // about impacts. The same holds for CrashDamage, which is why the armour test uses a plain
  // Thing.
  void ImpactDamage(const Vector3P &, float value, float range) override { impacts.push_back({value, range}); }
  void CrashDamage(float amount, const Vector3P &) override { crashes.push_back(amount); }

  // Writes the members directly and doesn't wake the thing. A test that wants a resting thing to
  // move must also call OnMoved or clear its contact.
  void SetMotion(const Vector3P &speed, const Vector3P &momentum) {
    _speed = speed;
    _angMomentum = momentum;
  }
  void SetImpulse(const Vector3P &impulse) { _impulseForce = impulse; }
  // A new thing starts with its object contact set and rests on it. Tests that need the step to
  // run clear it first.
  void ClearObjectContact() { _objectContact = false; }
  void SetCrash(int kind, float volume) {
    _crashSoundKind = kind;
    _crashVolume = volume;
  }

  // Land contact is on by default. A test of free flight must switch it off, or the next scan sets
  // the contact again.
  bool land = true, object = false, water = false;
  Vector3P penetration{0, 0, 0};
  int scans = 0;
  std::vector<float> offsets, steps;
  std::vector<Vector3P> speeds;
  std::vector<std::pair<float, float>> impacts;
  std::vector<float> crashes;
};

// A light thing of mass 1 whose integration the test watches.
class WatchedLight : public ThingEffectLight {
public:
  using ThingEffectLight::ThingEffectLight;
  float GetMass() const override { return 1; }
  float GetInvMass() const override { return 1; }
  float GetRadius() const override { return radius; }
  // The arguments are recorded before the optional forwarding. With integrate off, speed and
  // momentum are not advanced, so two steps in a row can be compared from the same state.
  void IntegrateLight(float deltaT, const Vector3P &ground, const Vector3P &damping, const Vector3P &force,
                      const Vector3P &torque) override {
    forces.push_back(force);
    grounds.push_back(ground);
    dampings.push_back(damping);
    if (integrate) ThingEffectLight::IntegrateLight(deltaT, ground, damping, force, torque);
  }
  void SetMotion(const Vector3P &speed, const Vector3P &momentum) {
    SetSpeed(speed);
    _angMomentum = momentum;
  }
  void SetLand(bool land) { _landContact = land; }
  Vector3P CurrentWind() const override { return wind; }
  Vector3P wind{0, 0, 0};
  float radius = 0.1f;
  bool integrate = true;
  std::vector<Vector3P> forces, grounds, dampings;
};

// A scene that records what it is asked to play.
class CrashSoundScene : public SoundScene {
public:
  // Returns a real wave object, so that the caller has something to hand on to AddSound and
  // AdjustForSoundDelay, where it is counted.
  Ref<AbstractWave> OpenAndPlay(const char *name, Object *source, bool, const Vector3P &, const Vector3P &,
                                float volume, float, float) override {
    played.push_back({name, volume});
    // A raw pointer that keeps nothing alive: compare it only while the thing still exists.
    sources.push_back(source);
    return new RecordingWave(name, true);
  }
  void AddSound(AbstractWave *) override { ++added; }
  void AdjustForSoundDelay(AbstractWave *) override { ++adjusted; }
  std::vector<std::pair<std::string, float>> played;
  std::vector<Object *> sources;
  int added = 0, adjusted = 0;
};

// A world whose creation of non-AI vehicles the test can watch.
class EffectWorld : public entitytest::WorldDouble {};

// Gives each test flat ground, the config above, a fixed clock and a fixed random seed, and puts
// the changed globals back afterwards. Things made in a test take their construction time from
// this clock, so a test must move it forward by hand to leave the time in which crashes are
// ignored.
class ThingTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    GLandscape = &terrain.Make(4, 16, 10.0f, [](int, int) { return 0.0f; });
    Use(ThingConfig());
    previousWorld = GWorld;
    GWorld = &world;
    previousTime = Glob().time;
    Glob().time = 100000;
    previousRandom = GRandGen;
    // A fixed seed makes the random draws the same in each run.
    GRandGen = RandomGenerator(0, 12345);
  }
  void TearDown() override {
    // Effects thrown during a test are still held by the world's lists after the test's own
    // references have gone. They are dropped here, while their types and the landscape still
    // exist.
    world.Clear();
    GRandGen = previousRandom;
    Glob().time = previousTime;
    GWorld = previousWorld;
    // The landscape files listed entities: it goes before their types.
    GLandscape = nullptr;
    terrain.landscape.reset();
    ClearTypesAndConfig();
  }
  // Loads the type through the type bank and checks its class. A wrong class is reported but
  // doesn't end the test: the result is then an empty reference, which the caller must not use.
  Ref<ThingType> Type(const char *name) {
    Ref<EntityType> type = VehicleTypes().New(name);
    auto *thing = dynamic_cast<ThingType *>(type.GetRef());
    EXPECT_NE(thing, nullptr) << name;
    return thing;
  }
  Ref<WatchedThing> Watched(const char *name) { return new WatchedThing(Type(name)); }
  // Counts the logged lines that contain the text; a line that holds it twice counts once. Tests
  // that expect the same line from several cases compare with the count taken before the step.
  int Lines(const std::string &text) const {
    int n = 0;
    for (const std::string &line : terrain.frameLines.lines) n += line.find(text) != std::string::npos;
    return n;
  }

  terraintest::TerrainLandscapeScope terrain;
  EffectWorld world;

private:
  World *previousWorld = nullptr;
  int32_t previousTime = 0;
  RandomGenerator previousRandom{0, 1};
};

// ---- type ----

TEST_F(ThingTest, TheTypeLoadsEachKeyAndDerivesItsAirFriction) {
  Ref<ThingType> type = Type("Loaded");
  EXPECT_FLOAT_EQ(type->_submerged, 0.1f);
  EXPECT_FLOAT_EQ(type->_submergeSpeed, 0.02f);
  EXPECT_FLOAT_EQ(type->_timeToLive, 5);
  EXPECT_TRUE(type->_disappearAtContact);
  ExpectNear(type->_airFriction2, Vector3P(1, 2, 3));
  ExpectNear(type->_airFriction1, Vector3P(0, 0, 0));
  // The config gives just two numbers for this key where a vector needs three, and the whole
  // vector stays zero instead of taking the first two.
  ExpectNear(type->_airFriction0, Vector3P(0, 0, 0));
  EXPECT_FLOAT_EQ(type->_airRotation, 0.5f);
  EXPECT_FLOAT_EQ(type->_gravityFactor, 0.3f);
  EXPECT_FLOAT_EQ(type->_minHeight, 1);
  EXPECT_FLOAT_EQ(type->_avgHeight, 2);
  EXPECT_FLOAT_EQ(type->_maxHeight, 4);
  EXPECT_TRUE(type->_hasAirFriction);
  EXPECT_FALSE(type->IsAbstract());
  // The limit is compared with a squared length: 3 x 0.01 x 0.01 = 0.0003 for each of the three
  // friction vectors of this class.
  EXPECT_FALSE(Type("Still")->_hasAirFriction) << "0.0003 is not above 0.0004";
}

TEST_F(ThingTest, TheFactoryAndTheCreatorsMakeThingsOfTheirRows) {
  // Type() itself checks that each simulation name leads to a ThingType, so this loop is a test
  // too, and the one place where the animated part is covered.
  for (const char *name : {"Loaded", "HousePart", "AnimatedPart", "Leaf"}) {
    SCOPED_TRACE(name);
    Type(name);
  }
  Ref<Entity> thing = NewVehicle(Type("Loaded"), true);
  EXPECT_NE(dynamic_cast<Thing *>(thing.GetRef()), nullptr);
  Ref<Entity> part = NewVehicle(Type("HousePart"), true);
  EXPECT_NE(dynamic_cast<Thing *>(part.GetRef()), nullptr);
  Ref<Object> light = NewNonAIVehicle(Type("Leaf"), true);
  EXPECT_NE(dynamic_cast<ThingEffectLight *>(light.GetRef()), nullptr);
}

// ---- construction ----

TEST_F(ThingTest, ANewThingRestsWithContactsAndItsTypesDepthAndDestruction) {
  Ref<Thing> thing = new Thing(Type("Loaded"));
  EXPECT_TRUE(thing->IsStopped());
  EXPECT_TRUE(thing->GetObjectContact());
  EXPECT_TRUE(thing->GetLandContact());
  EXPECT_FLOAT_EQ(thing->GetSimulationPrecision(), 0.06666667f);
  EXPECT_FLOAT_EQ(thing->GetSubmerged(), 0.1f);
  EXPECT_EQ(thing->GetDestructType(), 2);
  EXPECT_TRUE(thing->IsKindOf(ThingClassToken));
  EXPECT_EQ(thing->IsAnimated(0), 0);
  // Same type, but without the object contact that puts a new Thing to rest.
  Ref<ThingEffect> effect = new ThingEffect(Type("Loaded"));
  EXPECT_FALSE(effect->GetObjectContact());
  EXPECT_TRUE(effect->IsKindOf(ThingEffectClassToken));
  EXPECT_TRUE(effect->IsKindOf(ThingClassToken));
}

// ---- the thing's step ----

TEST_F(ThingTest, AThingRestingOnLandStaysFrozenAndScansNothing) {
  Ref<WatchedThing> thing = Watched("Floating");
  // Ten seconds in all, twice the class's timetolive of 5: a thing at rest is not deleted by age.
  for (int i = 0; i < 100; ++i) thing->Simulate(0.1f, 0);
  EXPECT_TRUE(thing->IsStopped());
  EXPECT_EQ(thing->scans, 0);
  EXPECT_FALSE(thing->IsDeleted());
}

TEST_F(ThingTest, ASinkingThingIsKeptAwakeAndDeletedOnceDeeperThanItsSize) {
  Ref<WatchedThing> thing = Watched("Sinking");
  thing->ClearObjectContact();
  // Steps of 0.25 are exact in binary, so the fourth call gives exactly 1.0, equal to 2 x 0.5. The
  // limit is exclusive, hence the deletion comes only with the fifth call at 1.25.
  const float depths[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.25f};
  for (int call = 0; call < 5; ++call) {
    SCOPED_TRACE(call + 1);
    thing->Simulate(1.0f, 0);
    EXPECT_FLOAT_EQ(thing->GetSubmerged(), depths[call]);
    EXPECT_EQ(thing->IsDeleted(), call == 4) << "1.0 is not above 2 x radius";
  }
  EXPECT_GT(thing->scans, 0) << "kept awake";
  // The first scan already sees the depth of the whole call: 0.05 less 0.25 gives -0.2. Sinking is
  // therefore done before the substeps begin.
  EXPECT_FLOAT_EQ(thing->offsets.front(), 0.05f - 0.25f) << "the contacts sink with it";

  // With its object contact the new thing rests, but sinks all the same.
  Ref<WatchedThing> fresh = Watched("Sinking");
  for (int call = 0; call < 5; ++call) fresh->Simulate(1.0f, 0);
  EXPECT_TRUE(fresh->IsStopped());
  EXPECT_EQ(fresh->scans, 0);
  EXPECT_TRUE(fresh->IsDeleted());
}

TEST_F(ThingTest, SubstepsTakeAWholeStepOffEvenAfterAShorterOne) {
  Ref<WatchedThing> thing = Watched("Floating");
  thing->ClearObjectContact();
  thing->land = false;
  thing->OnMoved();
  // 0.12 seconds are split into 0.05, 0.05 and the rest of 0.02. The last one is compared with a
  // tolerance, because repeated subtraction leaves a rounding error.
  thing->Simulate(0.12f, 0);
  ASSERT_EQ(thing->steps.size(), 3u);
  EXPECT_FLOAT_EQ(thing->steps[0], 0.05f);
  EXPECT_FLOAT_EQ(thing->steps[1], 0.05f);
  EXPECT_NEAR(thing->steps[2], 0.02f, 1e-6f);

  Ref<WatchedThing> still = Watched("Sinking");
  still->SetDamage(1.0f);
  // With no time to pass there is no substep and no sinking (0.25 x 0), but the flags must still
  // follow the damage set just before.
  still->Simulate(0, 0);
  EXPECT_TRUE(still->steps.empty());
  EXPECT_FLOAT_EQ(still->GetSubmerged(), 0.0f);
  EXPECT_TRUE(still->IsDead()) << "the dead flag is updated without a substep";
}

TEST_F(ThingTest, HardImpulsesWakeAndDamageALocalThing) {
  struct Case {
    float impulse;
    bool damaged;
    float value;
  };
  // The damage is not proportional over the whole range: 200 is five times 40, yet gives 0.5 and
  // not 0.667. An impulse of 25 wakes the thing but does no damage.
  for (const Case &c : {Case{40, true, 0.13333334f}, Case{200, true, 0.5f}, Case{25, false, 0}}) {
    SCOPED_TRACE(c.impulse);
    Ref<WatchedThing> thing = Watched("Floating");
    thing->SetImpulse(Vector3P(c.impulse, 0, 0));
    // The thing is still at rest and OnMoved is not called, so it is the impulse itself that must
    // wake it. The time is one substep long, which gives at most one impact.
    thing->Simulate(0.05f, 0);
    EXPECT_FALSE(thing->IsStopped() && c.impulse > 0.01f) << "woken";
    ASSERT_EQ(thing->impacts.size(), c.damaged ? 1u : 0u);
    if (c.damaged) {
      EXPECT_FLOAT_EQ(thing->impacts[0].first, c.value);
      EXPECT_FLOAT_EQ(thing->impacts[0].second, 0.15f);
    }
  }
  Ref<WatchedThing> remote = Watched("Floating");
  remote->SetLocal(false);
  remote->SetImpulse(Vector3P(200, 0, 0));
  remote->Simulate(0.05f, 0);
  EXPECT_TRUE(remote->impacts.empty()) << "a remote thing is damaged by its owner";
}

TEST_F(ThingTest, PenetrationCorrectionsRequestCrashesByTheirKindOfContact) {
  struct Case {
    const char *what;
    float offset;
    bool object, water;
    int kind;
  };
  // Land contact is on in each case. An object contact takes precedence over it, and water over
  // both, so the order in which the kinds are tested matters. A correction of 0.35 is too small
  // for any crash, while 0.5 gives damage 0.8 and volume 0.1.
  for (const Case &c : {Case{"land", 0.5f, false, false, Thing::CrashLand},
                        Case{"object", 0.5f, true, false, Thing::CrashObject},
                        Case{"water decides last", 0.5f, true, true, Thing::CrashWater},
                        Case{"too small", 0.35f, false, false, Thing::CrashNone}}) {
    SCOPED_TRACE(c.what);
    Ref<WatchedThing> thing = Watched("Floating");
    // Moves the clock past the grace time counted from construction. It must come after the thing
    // is made, or the crash would be ignored as it is for the young thing below.
    Glob().time += Entity::DamageGraceMs;
    thing->OnMoved();
    thing->object = c.object;
    thing->water = c.water;
    thing->penetration = Vector3P(0, c.offset, 0);
    thing->Simulate(0.05f, 0);
    EXPECT_EQ(thing->GetCrashSoundKind(), c.kind);
    if (c.kind != Thing::CrashNone) {
      EXPECT_FLOAT_EQ(thing->GetCrashVolume(), 0.1f);
      ASSERT_EQ(thing->crashes.size(), 1u);
      EXPECT_FLOAT_EQ(thing->crashes[0], 0.8f);
    } else {
      EXPECT_TRUE(thing->crashes.empty());
    }
  }
  // Within the time crashes are ignored after construction.
  Ref<WatchedThing> young = Watched("Floating");
  young->OnMoved();
  young->penetration = Vector3P(0, 0.5f, 0);
  young->Simulate(0.05f, 0);
  EXPECT_EQ(young->GetCrashSoundKind(), Thing::CrashNone);
  EXPECT_TRUE(young->crashes.empty());
}

TEST_F(ThingTest, TheApproachIntoASurfaceIsCutToHalfAMetrePerSecond) {
  Ref<WatchedThing> thing = Watched("Floating");
  thing->OnMoved();
  thing->SetMotion(Vector3P(0, -3, 0), VZero);
  thing->penetration = Vector3P(0, 0.5f, 0);
  // One substep, so speeds[0] is the corrected speed: falling at 3 into a surface that pushes
  // upwards becomes falling at 0.5. It is slowed and not stopped or reversed.
  thing->Simulate(0.05f, 0);
  ASSERT_EQ(thing->speeds.size(), 1u);
  ExpectNear(thing->speeds[0], Vector3P(0, -0.5f, 0), 1e-6f);
}

TEST_F(ThingTest, TheCrashDamageOfAnEntityIsScaledByItsArmour) {
  // A plain Thing, because the watched one replaces CrashDamage and would never reach the real
  // damage.
  Ref<Thing> thing = new Thing(Type("Floating"));
  const float before = thing->GetTotalDamage();
  thing->CrashDamage(0.8f, VZero);
  EXPECT_GT(thing->GetTotalDamage(), before) << "damaged through LocalDamage";
  Ref<Thing> remote = new Thing(Type("Floating"));
  remote->SetLocal(false);
  remote->CrashDamage(0.8f, VZero);
  EXPECT_EQ(remote->GetTotalDamage(), 0.0f) << "only the owner damages";
}

TEST_F(ThingTest, SpeedAndMomentumAreClampedAndNotFiniteValuesStopTheThing) {
  struct Case {
    Vector3P speed, momentum;
    const char *line;
    Vector3P speedAfter, momentumAfter;
    bool stopped;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Without contacts, gravity or air friction nothing else changes the motion, so the results show
  // the limits alone: 150 becomes 100 and 2000 becomes 900, both with the direction kept. A speed
  // that is not a number logs the same line as one too high, but the thing is zeroed and put to
  // rest.
  for (const Case &c : {Case{Vector3P(0, 0, 150), VZero, "Patch: high speed Thing", Vector3P(0, 0, 100), VZero, false},
                        Case{VZero, Vector3P(0, 2000, 0), "Patch: high momentum Thing", VZero, Vector3P(0, 900, 0), false},
                        Case{Vector3P(nan, 0, 0), VZero, "Patch: high speed Thing", VZero, VZero, true}}) {
    SCOPED_TRACE(c.line);
    Ref<WatchedThing> thing = Watched("Floating");
    thing->ClearObjectContact();
    thing->land = false;
    thing->OnMoved();
    thing->SetMotion(c.speed, c.momentum);
    // The first and the third case log the same text, hence the comparison with the count before
    // the step.
    const int before = Lines(c.line);
    thing->Simulate(0.05f, 0);
    EXPECT_EQ(Lines(c.line), before + 1);
    ExpectNear(thing->GetSpeed(), c.speedAfter, 1e-4f);
    ExpectNear(thing->GetAngMomentum(), c.momentumAfter, 1e-3f);
    EXPECT_EQ(thing->IsStopped(), c.stopped);
  }
}

TEST_F(ThingTest, AnAttachedThingOnlySinksAndUpdatesItsFlags) {
  Ref<WatchedThing> thing = Watched("Sinking");
  Ref<Thing> parent = new Thing(Type("Floating"));
  thing->AttachTo(parent, VZero, -1);
  ASSERT_TRUE(thing->IsAttached());
  thing->ClearObjectContact();
  thing->Simulate(1.0f, 0);
  EXPECT_FLOAT_EQ(thing->GetSubmerged(), 0.25f);
  EXPECT_TRUE(thing->steps.empty());
  EXPECT_EQ(thing->scans, 0);
  // Locals go in reverse order, so the parent's reference would be released first, with the thing
  // still attached to it.
  thing->Detach();
}

// ---- crash sounds ----

TEST_F(ThingTest, CrashSoundsPlayByKindAtMostEveryThreeSeconds) {
  CrashSoundScene scene;
  SoundScene *previous = GSoundScene;
  GSoundScene = &scene;
  struct Case {
    int kind;
    const char *name;
  };
  // The config names have no extension, and the scene receives them with ".wss" added. The volume
  // is 0.1 x 0.5 = 0.05. The clock stands still over the three cases, and each new thing still
  // plays, so the three seconds are counted per thing.
  for (const Case &c : {Case{1, "land crash.wss"}, Case{2, "water crash.wss"}, Case{3, "object crash.wss"}}) {
    SCOPED_TRACE(c.kind);
    scene.played.clear();
    Ref<WatchedThing> thing = Watched("Floating");
    thing->SetCrash(c.kind, 0.1f);
    thing->Sound(false, 0.1f);
    ASSERT_EQ(scene.played.size(), 1u);
    EXPECT_EQ(scene.played[0].first, c.name);
    EXPECT_FLOAT_EQ(scene.played[0].second, 0.05f) << "the crash volume times the parameters'";
    EXPECT_EQ(scene.sources.back(), thing.GetRef());
    EXPECT_EQ(thing->GetCrashSoundKind(), 0);
  }
  EXPECT_EQ(scene.added, 3);
  EXPECT_EQ(scene.adjusted, 3);

  scene.played.clear();
  Ref<WatchedThing> thing = Watched("Floating");
  thing->SetCrash(1, 0.1f);
  thing->Sound(false, 0.1f);
  Glob().time += 2000;
  // The request comes too early: it is dropped and not kept for later, so nothing is played once
  // the time is up unless a new crash asks for it.
  thing->SetCrash(1, 0.1f);
  thing->Sound(false, 0.1f);
  EXPECT_EQ(scene.played.size(), 1u) << "2000 ms later";
  EXPECT_EQ(thing->GetCrashSoundKind(), 0) << "the request is cleared";
  // 2000 + 1001 ms since the first sound. The refused request in between has not restarted the
  // interval.
  Glob().time += 1001;
  thing->SetCrash(1, 0.1f);
  thing->Sound(false, 0.1f);
  EXPECT_EQ(scene.played.size(), 2u) << "3001 ms after the first";
  thing->SetCrash(0, 0.1f);
  Glob().time += 5000;
  thing->Sound(false, 0.1f);
  EXPECT_EQ(scene.played.size(), 2u) << "kind 0 plays nothing";
  // The scene is a local of this test, so the global pointer must not outlive it.
  GSoundScene = previous;
}

// ---- effect tables and effects ----

TEST_F(ThingTest, EffectNamesArePickedByWeight) {
  struct Case {
    float x;
    const char *name;
  };
  // The number is matched against the weights in table order. 0.8 falls exactly on the start of
  // the last entry and belongs to it.
  for (const Case &c : {Case{0.1f, "FxExploArmor1"}, Case{0.3f, "FxExploArmor2"}, Case{0.8f, "FxExploArmor4"}}) {
    SCOPED_TRACE(c.x);
    const EffectTableEntry *entry = PickEffectName(ArmorDebrisEffects(), c.x);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->name, c.name);
  }
  // A number beyond the sum of the weights finds no entry. The result is null with one logged
  // line, so callers have to check it.
  EXPECT_EQ(PickEffectName(ArmorDebrisEffects(), 10.75f), nullptr);
  EXPECT_EQ(Lines("lib/thing(400) : No corresponding effect"), 1);
  EXPECT_STREQ(PickEffectName(CartridgeEffects(), 0.99f)->name, "FxCartridge");
}

TEST_F(ThingTest, EffectsOfAKindGoIntoTheirWorldLists) {
  EXPECT_EQ(CreateEffectByKind(EffectNone, MIdentity, VZero), nullptr);
  EXPECT_EQ(Lines("Bad effect kind"), 0) << "kind 0 is silent";
  // An unknown kind also gives null, but unlike EffectNone it is logged.
  EXPECT_EQ(CreateEffectByKind(2, MIdentity, VZero), nullptr);
  EXPECT_EQ(Lines("lib/thing(421) : Bad effect kind"), 1);

  const Matrix4P frame(M3Identity, Vector3P(3, 4, 5));
  Ref<Entity> cartridge = CreateEffectByKind(EffectCartridge, frame, Vector3P(1, 2, 0));
  auto *light = dynamic_cast<ThingEffectLight *>(cartridge.GetRef());
  ASSERT_NE(light, nullptr);
  EXPECT_STREQ(light->GetEntityType()->GetName().Data(), "FxCartridge");
  EXPECT_TRUE(light->IsInEffectList());
  EXPECT_TRUE((world.Cloudlets().Find(light) >= 0));
  ExpectNear(light->Position(), Vector3P(3, 4, 5));
  ExpectNear(light->GetSpeed(), Vector3P(1, 2, 0));

  // Debris of 0.8 and more is the last entry, here a "thing": an animal.
  GRandGen = RandomGenerator(0, 0);
  Ref<Entity> debris;
  // The kind of debris is drawn at random, so effects are thrown until a plain thing turns up. On
  // the first pass the reference is empty and the cast gives null, which lets the loop start.
  // Effects thrown on the way stay in the world's lists until TearDown.
  for (int i = 0; i < 50 && !dynamic_cast<Thing *>(debris.GetRef()); ++i)
    debris = CreateEffectByKind(EffectArmorDebris, frame, VZero);
  ASSERT_NE(dynamic_cast<Thing *>(debris.GetRef()), nullptr);
  EXPECT_TRUE(world.Animals().IsPresent(debris));

  // An unknown type name gives null instead of an entity, and callers must expect it.
  EXPECT_EQ(CreateEffectThing("NoSuchType", frame, VZero), nullptr);
  Ref<Entity> thrown = CreateEffectThing("FxCartridge", frame, Vector3P(0, 1, 0));
  ASSERT_NE(dynamic_cast<ThingEffectLight *>(thrown.GetRef()), nullptr);
  EXPECT_TRUE((world.Cloudlets().Find(thrown) >= 0));
  ExpectNear(thrown->GetSpeed(), Vector3P(0, 1, 0));
}

// ---- light effect things ----

TEST_F(ThingTest, AirFrictionActsPerAxisAndNeverOvershootsStandingStill) {
  Ref<WatchedLight> light = new WatchedLight(Type("Leaf"));
  light->wind = Vector3P(2, 0, 0);
  light->Move(Matrix4P(M3Identity, Vector3P(20, 5, 20)));
  light->Simulate(0.2f, 0);
  ASSERT_EQ(light->forces.size(), 1u);
  // The thing stands still in a wind of 2, so the relative speed is 2: squared, linear and
  // constant terms add up to 0.4 + 0.4 + 0.3.
  EXPECT_NEAR(light->forces[0].X(), 1.1f, 1e-5f) << "4 x 0.1 + 2 x 0.2 + 0.3";

  Ref<WatchedLight> fast = new WatchedLight(Type("Leaf"));
  fast->Move(Matrix4P(M3Identity, Vector3P(20, 5, 20)));
  fast->SetMotion(Vector3P(0.05f, 0, 0), VZero);
  fast->Simulate(0.2f, 0);
  ASSERT_EQ(fast->forces.size(), 1u);
  // At a speed of 0.05 the constant term of 0.3 alone would take away 0.3 x 0.2 = 0.06 in this
  // step and turn the thing round. The force is limited to 0.05 / 0.2 = 0.25, which just stops it.
  EXPECT_NEAR(fast->forces[0].X(), -0.25f, 1e-5f) << "R.x = -1.0 limited to -v / deltaT";
}

// The expected values follow wind x (0.5 - height), and zero from half a metre up: 4 x (0.5 -
// 0.35) = 0.6, 4 x 0.4 = 1.6, and below the ground 4 x 0.6 = 2.4.
TEST_F(ThingTest, TheWindLiftsNearTheGround) {
  struct Case {
    float h, liftY;
  };
  // Air friction 1 on y turns the lifted wind into the vertical force.
  for (const Case &c : {Case{0.35f, 0.6f}, Case{0.6f, 0.0f}, Case{0.1f, 1.6f}, Case{-0.1f, 2.4f}}) {
    SCOPED_TRACE(c.h);
    Ref<ThingType> type = Type("Leaf");
    const Vector3P saved = type->_airFriction1;
    // With a linear factor of 1 and the other two terms zero, the vertical force equals the
    // vertical wind speed and can be compared directly.
    type->_airFriction1 = Vector3P(0, 1, 0);
    type->_airFriction2 = VZero;
    type->_airFriction0 = VZero;
    Ref<WatchedLight> light = new WatchedLight(type);
    light->wind = Vector3P(4, 0, 0);
    light->Move(Matrix4P(M3Identity, Vector3P(20, c.h, 20)));
    light->Simulate(0.2f, 0);
    ASSERT_EQ(light->forces.size(), 1u);
    EXPECT_NEAR(light->forces[0].Y(), c.liftY, 1e-5f);
    type->_airFriction1 = saved;
  }
}

TEST_F(ThingTest, DampingAndGroundFrictionFollowTheContacts) {
  Ref<WatchedLight> light = new WatchedLight(Type("Leaf"));
  light->Move(Matrix4P(M3Identity, Vector3P(20, 5, 20)));
  light->SetMotion(Vector3P(1, 0, 2), Vector3P(0, 10, 0));
  // Without integration both steps start from speed (1, 0, 2) and momentum 10, so the difference
  // lies in the contact. The first step still has land contact: damping 0.2 x 10 = 2 and ground
  // friction 1.1 x speed. At height 5 the contact is then lost, which leaves 0.05 x 10 = 0.5 and
  // no ground friction.
  light->integrate = false;
  light->Simulate(0.2f, 0);
  ExpectNear(light->dampings.back(), Vector3P(0, 2, 0), 1e-5f);
  ExpectNear(light->grounds.back(), Vector3P(1.1f, 0, 2.2f), 1e-5f);
  light->Simulate(0.2f, 0);
  ExpectNear(light->dampings.back(), Vector3P(0, 0.5f, 0), 1e-5f);
  ExpectNear(light->grounds.back(), VZero);
}

TEST_F(ThingTest, AnAmbientSourceHoldsTheThingOnTheSurfaceOtherwiseItIsDeletedUnderIt) {
  Ref<Thing> source = new Thing(Type("Floating"));
  Ref<WatchedLight> held = new WatchedLight(Type("Leaf"));
  // The qualified call bypasses the light thing's own SetAmbient, which would raise it and give it
  // the wind's speed. Here just the link to the source is wanted.
  held->Entity::SetAmbient(source, VZero);
  held->Move(Matrix4P(M3Identity, Vector3P(20, -0.05f, 20)));
  held->SetMotion(Vector3P(1, -2, 0), VZero);
  held->Simulate(0.2f, 0);
  // The ground is at 0 and the radius 0.1, so a thing at -0.05 is set to 0.1.
  EXPECT_NEAR(held->Position().Y(), 0.1f, 1e-5f) << "lifted to s + r";
  EXPECT_TRUE(held->GetLandContact());
  EXPECT_EQ(held->GetSpeed().Y(), 0.0f) << "only the downward speed goes";
  EXPECT_GT(held->GetSpeed().X(), 0.0f);
  EXPECT_FALSE(held->IsDeleted());

  Ref<WatchedLight> loose = new WatchedLight(Type("Leaf"));
  loose->Move(Matrix4P(M3Identity, Vector3P(20, -1, 20)));
  loose->Simulate(0.2f, 0);
  EXPECT_TRUE(loose->IsDeleted());
}

TEST_F(ThingTest, RunawayOrNotFiniteLightThingsAreDeleted) {
  Ref<WatchedLight> fast = new WatchedLight(Type("Leaf"));
  fast->Move(Matrix4P(M3Identity, Vector3P(20, 50, 20)));
  fast->SetMotion(Vector3P(0, 2000, 0), VZero);
  // Keeps the integration from changing the speed before it is checked.
  fast->integrate = false;
  fast->Simulate(0.2f, 0);
  EXPECT_TRUE(fast->IsDeleted());
  EXPECT_EQ(Lines("Patch: high speed object"), 1);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  Ref<WatchedLight> broken = new WatchedLight(Type("Leaf"));
  broken->Move(Matrix4P(M3Identity, Vector3P(nan, 5, 20)));
  broken->Simulate(0.2f, 0);
  EXPECT_TRUE(broken->IsDeleted());
  EXPECT_EQ(Lines("Patch: infinite object"), 1);
}

TEST_F(ThingTest, AnAmbientReleaseRaisesTheThingAndBlowsItWithTheWind) {
  Ref<Thing> source = new Thing(Type("Floating"));
  Ref<WatchedLight> leaf = new WatchedLight(Type("Leaf"));
  leaf->wind = Vector3P(3, 0, 4);
  leaf->Move(Matrix4P(M3Identity, Vector3P(20, 2, 30)));
  leaf->SetAmbient(source, Vector3P(20, 2, 30));
  EXPECT_EQ(leaf->GetAmbient(), source.GetRef());
  EXPECT_FLOAT_EQ(leaf->Position().X(), 20);
  EXPECT_FLOAT_EQ(leaf->Position().Z(), 30);
  // The height gained is random between the type's minHeight of 1 and maxHeight of 4, above the
  // given point at 2. X and Z stay as given.
  EXPECT_GE(leaf->Position().Y(), 2 + 1.0f);
  EXPECT_LE(leaf->Position().Y(), 2 + 4.0f);
  // The wind (3, 0, 4) has length 5. What the speed has beyond the wind is divided by that length,
  // which leaves a random share of 0.1 to 0.3 on each axis, including the vertical one where the
  // wind is zero.
  const Vector3P gust = (leaf->GetSpeed() - Vector3P(3, 0, 4)) * (1.0f / 5.0f);
  for (int a = 0; a < 3; ++a) {
    SCOPED_TRACE(a);
    EXPECT_GE(gust[a], 0.1f - 1e-5f);
    EXPECT_LE(gust[a], 0.3f + 1e-5f);
  }
}

TEST_F(ThingTest, ALightEffectBodyIsLightAndNoPathObstacle) {
  Ref<ThingEffectLight> light = new ThingEffectLight(Type("Leaf"));
  EXPECT_TRUE(light->IsLight());
  EXPECT_FALSE(light->IsPathObstacle());
  EXPECT_EQ(light->IsAnimated(0), 0);
}

TEST_F(ThingTest, TheLiveCounterAndItsPeak) {
  // The counters are shared by the whole program run, so the test compares with their values at
  // the start and not with zero.
  const int live = ThingEffectLight::LiveCount();
  const int peak = ThingEffectLight::PeakCount();
  {
    Ref<ThingEffectLight> a = new ThingEffectLight(Type("Leaf"));
    Ref<ThingEffectLight> b = new ThingEffectLight(Type("Leaf"));
    Ref<ThingEffectLight> c = new ThingEffectLight(Type("Leaf"));
    EXPECT_EQ(ThingEffectLight::LiveCount(), live + 3);
    c = nullptr;
    EXPECT_EQ(ThingEffectLight::LiveCount(), live + 2);
    // The peak keeps the three things alive at once, although one has gone by now. An earlier test
    // may have reached more, hence the maximum of both.
    EXPECT_EQ(ThingEffectLight::PeakCount(), std::max(peak, live + 3));
  }
  EXPECT_EQ(ThingEffectLight::LiveCount(), live);
}

// ---- vehicle module tables ----

TEST(VehicleStaticsTest, TheCarTableAndTheNameTables) {
  // The values are exact in binary and are compared without tolerance. Index 256 is valid, so the
  // table has at least 257 entries.
  const float *table = CarLookupTable();
  EXPECT_EQ(table[0], 0.0f);
  EXPECT_EQ(table[40], 3.0f);
  EXPECT_EQ(table[150], 43.359375f);
  EXPECT_EQ(table[256], 140.0f);
  // The same address on a second call means that callers may keep the pointer.
  EXPECT_EQ(CarLookupTable(), table) << "built once";
  EXPECT_STREQ(GetEnumName(ShipStopStateNames(), SSStop).Data(), "STOP");
  // The names are the texts used in files, with a space here, and differ from the names in the
  // code. Both directions of the lookup are tested.
  EXPECT_EQ(GetEnumValue(ShipStopStateNames(), "FIND PATH"), SSFindPath);
  EXPECT_STREQ(GetEnumName(LevelNames(), 2).Data(), "High");
}

} // namespace thingtest
