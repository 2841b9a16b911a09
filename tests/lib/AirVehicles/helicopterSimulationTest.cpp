// The helicopter's flight step: rotor speed and autorotation, the control
// followers, gear events, lift and cyclic torque, the contacts and crash,
// the rotor strike and the burning wreck, and the queries on the step's
// state. The helicopter weighs 5000 kg with a rotor radius of 8 m over a
// flat landscape; contacts come from a double.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/AirVehicles/helicopter.hpp"
#include "lib/AirVehicles/helicopterType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/AirVehicles/flatLandFixture.hpp"
#include "tests/lib/AirVehicles/airplaneFixture.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace {

// Flyer holds the figures that the expectations below are worked from: armor 20 divides crash
// strengths, and gearUpTime 2 makes the gear travel twenty steps of 0.1 s. Hits and Rotors derive
// from it and add hit points or rotor and flash selections. Changing a value in Flyer therefore
// shifts the expected numbers in several tests.
const char *const HeliSimConfig = R"(
class CfgVehicles {
  class HeliBase { scope = 2; simulation = "helicopter"; VEHICLE_KEYS; };
  class Flyer : HeliBase {
    maxSpeed = 360; envelope[] = {2, 4, 8}; armor = 20; gearRetracting = 1; gearUpTime = 2; gearDownTime = 2;
    fuelCapacity = 100; mainRotorSpeed = 1; backRotorSpeed = 1;
  };
  class Hits : Flyer {
    class HitPoints {
      class HitHull { armor = 1; material = -1; name = ""; passThrough = 1; };
      class HitEngine { armor = 1; material = -1; name = ""; passThrough = 1; };
      class HitAvionics { armor = 1; material = -1; name = ""; passThrough = 1; };
      class HitVRotor { armor = 1; material = -1; name = ""; passThrough = 1; };
    };
  };
  class Rotors : Flyer {
    selectionHRotorStill = "main still"; selectionHRotorMove = "main move";
    selectionVRotorStill = "tail still"; selectionVRotorMove = "tail move";
    selectionFireAnim = "flash";
  };
};
)";

// Pins mass, radius and locality so that results don't depend on a model, and makes several
// inherited members public so a test can start from any rotor state instead of flying there. The
// using line for HitBy keeps the other inherited overloads visible, which the override would
// otherwise hide.
class TestHeli : public Helicopter {
public:
  using Helicopter::Helicopter;
  float GetMass() const override { return mass; }
  // A zero mass gives a zero inverse instead of a division by zero, as the massless body test
  // needs.
  float GetInvMass() const override { return mass > 0 ? 1.0f / mass : 0.0f; }
  float GetRadius() const override { return 8.0f; }
  bool IsLocal() const override { return true; }
  using Helicopter::HitBy;
  // Records the hit and applies nothing, so a crash leaves its strength to be read in hits while
  // the helicopter stays undamaged by it. Damage seen in GetTotalDamage must come by another way
  // than this overload.
  void HitBy(DamageResult &, EntityAI *, const Vector3P &position, float strength, float radius) override {
    hits.push_back({position, strength, radius});
  }
  struct Hit {
    Vector3P position;
    float strength, radius;
  };
  std::vector<Hit> hits;
  // Left writable because one test sets it to 0; the forces expected elsewhere assume 5000.
  float mass = 5000.0f;
  using Helicopter::_cyclicForward;
  using Helicopter::_mainRotor;
  using Helicopter::_rotorPosition;
  using Helicopter::_rotorSpeed;
};

// A static object of a mass.
class HeliObstacle : public Object {
public:
  // Has no shape, since the contact records are written by hand and the test gives the obstacle
  // nothing but its mass.
  explicit HeliObstacle(float mass) : Object(nullptr, CreateObjectId{}), _mass(mass) {}
  float GetMass() const override { return _mass; }

private:
  float _mass;
};

// Declared ahead of the fixture so that it can be named as a friend there; the rig reaches the
// fixture's protected members, such as helis.
class RotorSectionsRig;

class HelicopterSimulationTest : public airtest::FlatLandTest {
  friend class RotorSectionsRig;

protected:
  void SetUp() override {
    SetUpLand(HeliSimConfig, Vector3P(5000, 0, 5000));
    type = typetest::LoadType<HelicopterType>("Flyer");
  }
  // The helicopters and then their type are released before the base fixture takes down what they
  // were built on.
  void TearDown() override {
    helis.clear();
    type = nullptr;
    airtest::FlatLandTest::TearDown();
  }
  // Awake, in the air at 100 m, level and at rest, fuel full, engine off.
  TestHeli *New() {
    Ref<TestHeli> made = new TestHeli(type, nullptr, true);
    // A new helicopter starts stopped, as the construction test shows, so it is woken here before
    // it is stepped.
    made->SetStopped(false);
    made->SetPosition(Vector3P(1000, 100, 1000));
    made->SetFuelCapacity(100);
    made->SetFuel(100);
    made->SetContacts(false, false, false);
    helis.push_back(made);
    return made;
  }
  static void Step(TestHeli &heli, int steps = 1) {
    // Each step is 0.1 s, so a rate per second shows up as a tenth of itself per step. Only the
    // helicopter is simulated: nothing here advances Glob().time, and tests that depend on the
    // clock move it themselves.
    for (int i = 0; i < steps; ++i) heli.Simulate(0.1f, SimulationImportance(0));
  }
  // Runs the contact part of the step alone, so the returned sums hold no gravity or lift. The
  // step works on a copy of the transform, which the caller may ask for through predicted; the
  // sums start fresh on each call.
  static HelicopterStepSums Contacts(TestHeli &heli, Matrix4P *predicted = nullptr) {
    Matrix4P frame = heli.Transform();
    HelicopterStepSums sums;
    heli.ContactStep(0.1f, frame, frame.Position(), sums, SimulationImportance(0));
    if (predicted) *predicted = frame;
    return sums;
  }
  // Builds one contact for the double to report. Depth is how far the point lies under the
  // surface, in metres, and the water flag chooses between the water and the land cases.
  static GroundContactInfo Ground(float depth, bool water = false) {
    GroundContactInfo info;
    info.depth = depth;
    info.water = water ? 1 : 0;
    return info;
  }
  void Watch(TestHeli &heli, EntityEvent event) {
    // Existing handlers go first, so watching again would not count an event twice. The script
    // keeps the last arguments in seen and adds one to count, which must exist as a number before
    // the first event arrives.
    heli.GetEventHandlers(event).Clear();
    heli.GetEventHandlers(event).Add(RString("seen = _this; count = count + 1"));
    // Removing the old value keeps SeenValue from reading arguments left by an earlier event.
    world.GetMissionNamespace()->VarDelete("seen");
    world.GetMissionNamespace()->VarSet("count", GameValue(0.0f));
  }
  int SeenCount() { return int(entitytest::MissionGlobal(world, "count").GetScalar()); }
  // The event's arguments arrive as an array; element 1 is the new state, false for gear up and
  // true for gear down. Valid only after an event has been seen.
  bool SeenValue() { return entitytest::MissionGlobal(world, "seen").GetArray()[1].GetBool(); }

  // What the double reports stays set until it is changed, so within a test a later case meets the
  // contacts of an earlier one unless it replaces or clears them.
  airplanetest::AirContactDouble contacts;
  Ref<HelicopterType> type;
  std::vector<Ref<TestHeli>> helis;
};

// ---- construction ----

TEST_F(HelicopterSimulationTest, ANewHelicopterIsFrozenWithItsEffectsBound) {
  // Built directly rather than by New, which would wake the helicopter and hide the frozen state
  // under test.
  Ref<TestHeli> heli = new TestHeli(type, nullptr, true);
  helis.push_back(heli);
  EXPECT_TRUE(heli->IsStopped());
  EXPECT_FLOAT_EQ(heli->GetSimulationPrecision(), 0.05f);
  EXPECT_FLOAT_EQ(heli->GetSimulationAIPrecision(), 0.1f);
  EXPECT_TRUE(heli->GetPilotGear());
  EXPECT_TRUE(heli->IsEngineOff());
  struct Source {
    EffectsSource &source;
    const RString &name;
    int kind;
  } sources[] = {{heli->DustSource(), type->_dustEffect, 5},
                 {heli->WaterSource(), type->_waterEffect, 5},
                 {heli->DamageSource(), type->_damageEffect, 4}};
  for (const Source &s : sources) {
    EXPECT_EQ(s.source.GetEmitterOwner(), heli.GetRef());
    EXPECT_EQ(s.source.GetEmitterKind(), s.kind);
    EXPECT_STREQ(s.source.GetEmitterClass().Data(), s.name.Data());
  }
}

// ---- the rotor ----

TEST_F(HelicopterSimulationTest, TheRotorSpinsUpRunsDownAndAutorotates) {
  TestHeli *heli = New();
  heli->SetRotorSpeedWanted(1);
  // The rotor gains 0.005 per step, so 199 steps give 0.995 and the 200th reaches 1: twenty
  // seconds from standstill to full speed. Checking one step short proves the rate as well as the
  // end value.
  Step(*heli, 199);
  EXPECT_LT(heli->GetRotorSpeedValue(), 1.0f);
  EXPECT_NEAR(heli->GetRotorSpeedValue(), 0.995f, 1e-4f);
  Step(*heli);
  EXPECT_NEAR(heli->GetRotorSpeedValue(), 1.0f, 1e-4f);
  EXPECT_GE(heli->_rotorPosition, 0.0f);
  EXPECT_LE(heli->_rotorPosition, 188.49556f);

  // Engine off, falling at 10 m/s: the air drives the rotor.
  TestHeli *falling = New();
  // The rotor has no wish and the engine is off, so a rise from 0.5 to 0.502 can come only from
  // the fall. It is a net gain over one step.
  falling->_rotorSpeed = 0.5f;
  falling->SetSpeed(Vector3P(0, -10, 0));
  Step(*falling);
  EXPECT_NEAR(falling->GetRotorSpeedValue(), 0.502f, 1e-5f);

  // Dead: 0.02 per step down.
  TestHeli *dead = New();
  dead->_rotorSpeed = 0.5f;
  dead->SetDamage(1);
  Step(*dead);
  EXPECT_NEAR(dead->GetRotorSpeedValue(), 0.48f, 1e-5f);
}

TEST_F(HelicopterSimulationTest, TheControlsFollowTheWishesAtTheirRates) {
  TestHeli *heli = New();
  heli->_rotorSpeed = 0.5f;
  // The wish equals the current speed, which keeps the rotor steady while the other controls are
  // measured.
  heli->SetRotorSpeedWanted(0.5f);
  heli->SetMainRotorWanted(1);
  heli->SetCyclicAsideWanted(1.8f);
  heli->SetBackRotorWanted(1);
  heli->SetRotorDiveWanted(0.5f);
  Step(*heli);
  // One step shows each control's own rate from 0: the collective moves 0.025, the dive 0.015 and
  // the sideways cyclic 0.4, while the back rotor covers its whole way to 1 at once.
  EXPECT_NEAR(heli->GetMainRotor(), 0.025f, 1e-6f);
  EXPECT_NEAR(heli->GetBackRotor(), 1.0f, 1e-6f);
  EXPECT_NEAR(heli->GetRotorDive(), 0.015f, 1e-6f);
  EXPECT_NEAR(heli->GetCyclicAside(), 0.4f, 1e-6f);
  Step(*heli, 29);
  // Thirty steps of 0.025 would make 0.75, but the collective ends at 0.5 although 1 is wished: it
  // is held below its wish while the rotor turns at half speed.
  EXPECT_NEAR(heli->GetMainRotor(), 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(heli->GetCyclicAsideWanted(), 1.8f);
  // The wish may exceed what the control can reach: 1.8 is kept as wished while the control stops
  // at 1. The wish itself is cut at 2, which the wish of 3 below shows.
  EXPECT_FLOAT_EQ(heli->GetCyclicAside(), 1.0f);
  heli->SetCyclicAsideWanted(3);
  Step(*heli);
  EXPECT_FLOAT_EQ(heli->GetCyclicAsideWanted(), 2.0f);
}

TEST_F(HelicopterSimulationTest, TheGearRaisesItsEventOnceEachWay) {
  TestHeli *heli = New();
  Watch(*heli, EEGear);
  heli->SetPilotGear(false);
  int raisedAt = 0;
  // Twenty-five steps are more than the whole travel of twenty, so a second event from reaching
  // the end stop would be counted too.
  for (int step = 1; step <= 25; ++step) {
    Step(*heli);
    if (!raisedAt && SeenCount() > 0) raisedAt = step;
  }
  // At 0.05 of the travel per step, step 19 stands at 0.95: the event comes shortly before the
  // gear is fully up, not at the end stop.
  EXPECT_EQ(raisedAt, 19);
  EXPECT_EQ(SeenCount(), 1);
  EXPECT_FALSE(SeenValue());
  heli->SetPilotGear(true);
  Step(*heli, 25);
  EXPECT_EQ(SeenCount(), 2);
  EXPECT_TRUE(SeenValue());
}

// ---- forces ----

TEST_F(HelicopterSimulationTest, LiftAndCyclicFollowTheRotor) {
  const struct {
    float collective, altitude;
  } cases[] = {{0.5f, 0}, {0, 0}, {0.5f, 2000}, {0, 2000}};
  for (const auto &c : cases) {
    TestHeli *heli = New();
    heli->SetPosition(Vector3P(1000, c.altitude, 1000));
    heli->_rotorSpeed = 1;
    heli->SetRotorSpeedWanted(1);
    // Value and wish are set alike, so the follower leaves the collective where it is and the
    // step's lift belongs to exactly this setting.
    heli->_mainRotor = c.collective;
    heli->SetMainRotorWanted(c.collective);
    Step(*heli);
    // The summed force already contains the weight of 5000 x 9.8066 = 49033 N, so adding it back
    // leaves the lift. The helicopter is at rest, which keeps air drag out of the sum.
    const float lift = heli->GetLastSums().force.Y() + 9.8066f * 5000;
    // The type's lift is stated for 3000 and scales with mass, hence the factor 5000 / 3000; a
    // type value of -10000 becomes -16666.667 in the check below.
    EXPECT_NEAR(lift, type->GetLift(Vector3P(0, 0, 0), c.collective, c.altitude).Y() * 5000 / 3000, 1.0f);
  }
  // Collective 0 pushes down; at 2000 m half of it.
  EXPECT_NEAR(type->GetLift(Vector3P(0, 0, 0), 0, 0).Y() * 5000 / 3000, -16666.667f, 0.01f);
  EXPECT_NEAR(type->GetLift(Vector3P(0, 0, 0), 0, 2000).Y() * 5000 / 3000, -8333.333f, 0.01f);

  TestHeli *cyclic = New();
  cyclic->SetPosition(Vector3P(1000, 0, 1000));
  cyclic->_rotorSpeed = 1;
  cyclic->SetRotorSpeedWanted(1);
  // As with the collective, the control and its wish are both 1, so the torque is that of full
  // forward cyclic.
  cyclic->_cyclicForward = 1;
  cyclic->SetCyclicForwardWanted(1);
  Step(*cyclic);
  EXPECT_NEAR(cyclic->GetLastSums().torque.X(), 135040.0f, 1.0f);
}

TEST_F(HelicopterSimulationTest, ABodyWithoutMassSkipsThePhysics) {
  TestHeli *heli = New();
  heli->mass = 0;
  heli->SetRotorSpeedWanted(1);
  // A contact is on offer, so the zero count of ground queries below shows that the step never got
  // as far as asking for it.
  contacts.ground = {Ground(0.05f)};
  Step(*heli);
  // Even the rotor stays at 0 despite its wish, so the skip comes before the rotor is driven.
  EXPECT_EQ(heli->GetRotorSpeedValue(), 0.0f);
  EXPECT_TRUE(std::isfinite(heli->Position().Y()));
  EXPECT_EQ(contacts.groundQueries, 0);
}

// ---- contacts ----

TEST_F(HelicopterSimulationTest, ContactsPushOutOfObjectsAndGround) {
  // Both obstacles get the same contact record and differ only in mass: 1000 kg pushes back, while
  // 50 kg is too light to push a 5000 kg helicopter at all.
  Ref<HeliObstacle> wall = new HeliObstacle(1000), light = new HeliObstacle(50);
  const struct {
    HeliObstacle *object;
    float push;
  } cases[] = {{wall.GetRef(), -10000}, {light.GetRef(), 0}};
  for (const auto &c : cases) {
    TestHeli *heli = New();
    CollisionInfo record;
    record.object = c.object;
    record.pos = heli->Position();
    // The push follows dirOut, so a direction of -Z gives a force with negative Z.
    record.dirOut = Vector3P(0, 0, -1);
    record.under = 0.05f;
    contacts.objects = {record};
    testsupport::ExpectNear(Contacts(*heli).force, Vector3P(0, 0, c.push), 1e-2f);
    // The light object exerts no force but still counts as touched.
    EXPECT_TRUE(heli->GetObjectContact());
  }

  // Ground: one contact weighs three times.
  contacts.objects.clear();
  contacts.ground = {Ground(0.05f)};
  contacts.support = 1;
  testsupport::ExpectNear(Contacts(*New()).force, Vector3P(0, 30000, 0), 1e-2f);
  // A count of 0 with contacts weighs as one, not infinitely.
  contacts.support = 0;
  testsupport::ExpectNear(Contacts(*New()).force, Vector3P(0, 30000, 0), 1e-2f);
}

TEST_F(HelicopterSimulationTest, AHardLandingDamagesOnceAndStrongCrashesExplode) {
  TestHeli *heli = New();
  contacts.ground = {Ground(0.05f)};
  contacts.support = 1;
  heli->SetSpeed(Vector3P(0, -6, 0));
  Contacts(*heli);
  ASSERT_EQ(heli->hits.size(), 1u);
  // The strength is the squared speed less 25, over the armor: 6 x 6 - 25 = 11, then 11 / 20 =
  // 0.55. At 5 m/s or below this gives nothing.
  EXPECT_NEAR(heli->hits[0].strength, 11.0f / 20.0f, 1e-5f);
  EXPECT_FLOAT_EQ(heli->hits[0].radius, 2);
  EXPECT_EQ(heli->GetCrashKind(), Transport::CrashLand);
  // A strength of 11 is a crash but sets no explosion; the cases below reach strengths that do.
  EXPECT_EQ(heli->GetExplosionTime(), Time::Never());
  // The clock is in milliseconds. The helicopter still falls at 6 m/s, so without a pause after
  // the first hit this second contact 0.4 s later would hit again.
  Glob().time += 400;
  Contacts(*heli);
  EXPECT_EQ(heli->hits.size(), 1u);

  const struct {
    float strength, within;
  } cases[] = {{200, 3.0f}, {600, 0.5f}};
  for (const auto &c : cases) {
    TestHeli *crash = New();
    // Inverts the strength formula, giving 15 m/s for 200 and 25 m/s for 600. The ground contact
    // set above is still in place.
    crash->SetSpeed(Vector3P(0, -std::sqrt(c.strength + 25), 0));
    Contacts(*crash);
    ASSERT_EQ(crash->hits.size(), 1u);
    // Signed 64-bit values make a time in the past come out negative instead of wrapping to a huge
    // number. The delay is checked as a range: up to 3 s for the weaker crash, up to 0.5 s for the
    // stronger.
    const int64_t due = int64_t(crash->GetExplosionTime().Ms()) - int64_t(Glob().time);
    EXPECT_GE(due, 0) << c.strength;
    EXPECT_LE(due, int64_t(c.within * 1000)) << c.strength;
  }
}

TEST_F(HelicopterSimulationTest, DeepWaterDamagesAndAFastSplashIsAWaterCrash) {
  const struct {
    float depth;
    bool damaged;
  } cases[] = {{0.5f, false}, {1.5f, true}};
  // The helicopters are at rest, so the damage at 1.5 m comes from the depth alone, and half a
  // metre does none. HitBy only records here, so this damage is applied directly.
  for (const auto &c : cases) {
    TestHeli *heli = New();
    contacts.ground = {Ground(c.depth, true)};
    Contacts(*heli);
    EXPECT_TRUE(heli->GetWaterContact());
    EXPECT_FALSE(heli->GetLandContact());
    EXPECT_EQ(heli->GetTotalDamage() > 0, c.damaged) << c.depth;
  }
  TestHeli *splash = New();
  splash->SetSpeed(Vector3P(0, 0, 9));
  contacts.ground = {Ground(0.2f, true)};
  Contacts(*splash);
  EXPECT_EQ(splash->GetCrashKind(), Transport::CrashWater);
  ASSERT_EQ(splash->hits.size(), 1u);
  // The land formula would give (81 - 25) / 20 = 2.8 for 9 m/s; the splash gives 1, so water has a
  // scale of its own and counts level speed too.
  EXPECT_NEAR(splash->hits[0].strength, 1.0f, 1e-5f);
}

TEST_F(HelicopterSimulationTest, UpsideDownOnTheGroundTheRotorStrikesAndTheWreckBurns) {
  TestHeli *heli = New();
  heli->_rotorSpeed = 0.5f;
  heli->SetRotorSpeedWanted(0.5f);
  Matrix3P flipped;
  // Rolls the helicopter by about 143 degrees, which turns the vertical part of its up axis to
  // -0.8.
  flipped.SetRotationZ(std::acos(-0.8f));
  heli->SetOrientation(flipped);
  // The contact flag is set by hand so that the step begins with the helicopter already on the
  // ground, instead of finding that out during it.
  heli->SetContacts(true, false, false);
  contacts.ground = {Ground(0.01f)};
  Step(*heli);
  EXPECT_TRUE(heli->IsDead());
  EXPECT_GT(heli->GetTotalDamage(), 0.0f);
  EXPECT_TRUE(heli->GetIsDestroyed());
}

// ---- drawing ----

// A helicopter of the "Rotors" type on a one-level box whose faces come in
// pairs, each pair its own texture and section, covered by one selection:
// the four rotor selections, then the gun's flash.
class RotorSectionsRig {
public:
  static constexpr int Parts = 5;
  explicit RotorSectionsRig(HelicopterSimulationTest &test) : _test(test) {
    p3dwriter::Level level = boxmodels::Box(2, 1, false);
    EXPECT_EQ(level.faces.size(), 12u);
    // Faces 0 and 1 get texture 0, faces 2 and 3 texture 1, and so on. The twelve faces make six
    // pairs, so the last pair belongs to no part and stays out of every selection.
    for (size_t f = 0; f < level.faces.size(); ++f) level.faces[f].texture = Texture(int(f / 2));
    for (int k = 0; k < Parts; ++k) {
      std::vector<uint8_t> faces(12, 0);
      for (int f = 2 * k; f < 2 * k + 2; ++f) faces[size_t(f)] = 1;
      level.tags.push_back(p3dwriter::Selection(Names[k], std::vector<uint8_t>(8, 1), faces));
    }
    model = boxmodels::LoadModel({level});
    // Each selection covers the section of its texture, as the model's
    // sections list would make it.
    shape = model->LevelShape(0);
    for (int k = 0; k < Parts; ++k) {
      const int sel = shape->FindNamedSel(Names[k]);
      EXPECT_GE(sel, 0) << Names[k];
      // The failed expectation does not end the constructor, so this keeps a missing name from
      // being used as a negative index.
      if (sel < 0) continue;
      for (int i = 0; i < shape->NSections(); ++i)
        if (shape->GetSection(i).GetTexture() == test.engine.bank.Find(Texture(k))) {
          shape->NamedSel(sel).Sections().Init(&i, 1);
          // Marks the selection as working on whole sections, as hiding a part sets a flag on its
          // section.
          shape->NamedSel(sel).SetNeedsSections(true);
        }
    }
    type = typetest::LoadType<HelicopterType>("Rotors");
    // The shape and each of its levels must be set on the type before it can resolve the rotor
    // selections, and this is done before the helicopter is made.
    type->SetShape(model);
    for (int l = 0; l < model->NLevels(); ++l) type->InitShapeLevel(l);
    heli = new TestHeli(type, nullptr, true);
    test.helis.push_back(heli);
  }
  static std::string Texture(int part) { return "data\\part" + std::to_string(part) + ".pac"; }
  // Which parts are hidden after drawing, in the order of the names.
  std::vector<bool> Hidden() {
    AnimationContext context(storage);
    heli->Animate(context, 0, false, nullptr, 0);
    std::vector<bool> result(Parts, false);
    for (int i = 0; i < context.NSections(); ++i)
      for (int k = 0; k < Parts; ++k)
        if (context.Section(i).GetTexture() == _test.engine.bank.Find(Texture(k)))
          result[size_t(k)] = result[size_t(k)] || (context.Section(i).Special() & SectionFlags::IsHidden) != 0;
    heli->Deanimate(0, false);
    return result;
  }

  static constexpr const char *Names[Parts] = {"main still", "main move", "tail still", "tail move", "flash"};
  Ref<LODShapeWithShadow> model;
  Shape *shape = nullptr;
  Ref<HelicopterType> type;
  Ref<TestHeli> heli;
  AnimationContextStorage storage;

private:
  HelicopterSimulationTest &_test;
};

TEST_F(HelicopterSimulationTest, TheRotorSectionsFollowTheRotorSpeedAndTheBoundsGrow) {
  RotorSectionsRig rig(*this);
  TestHeli *heli = rig.heli;
  Shape *shape = rig.shape;
  AnimationContextStorage &storage = rig.storage;
  const auto hidden = [&](float rotor) {
    heli->_rotorSpeed = rotor;
    std::vector<bool> parts = rig.Hidden();
    // Drops the flash, leaving the four rotor parts in the order of Names.
    parts.resize(4);
    return parts;
  };
  // True means hidden. At 0.5 both still rotors are drawn and both moving ones hidden; at 0.7 this
  // is reversed, so the change lies between the two speeds.
  EXPECT_EQ(hidden(0.5f), (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(hidden(0.7f), (std::vector<bool>{true, false, true, false}));

  // The box the drawing starts from grows by a tenth around its centre,
  // the radius by a tenth.
  heli->_rotorSpeed = 0.7f;
  AnimationContext plain(storage);
  plain.Init(*shape);
  // Calls the base class's version by name to get the bounds before the helicopter enlarges them;
  // the normal call below starts from the same shape and speed.
  heli->PlaneOrHeli::Animate(plain, 0, false, nullptr, 0);
  const Vector3P min = plain.MinBox(), max = plain.MaxBox();
  const float radius = plain.BoundingSphere();
  // A box or sphere of no size would pass the comparisons whatever the growth, so both are checked
  // first.
  ASSERT_GT((max - min).SquareSize(), 0.0f);
  ASSERT_GT(radius, 0.0f);
  heli->Deanimate(0, false);
  AnimationContext grown(storage);
  grown.Init(*shape);
  heli->Animate(grown, 0, false, nullptr, 0);
  const Vector3P middle = (min + max) * 0.5f;
  testsupport::ExpectNear(grown.MinBox(), middle + (min - middle) * 1.1f, 1e-4f);
  testsupport::ExpectNear(grown.MaxBox(), middle + (max - middle) * 1.1f, 1e-4f);
  EXPECT_NEAR(grown.BoundingSphere(), radius * 1.1f, 1e-4f);
  heli->Deanimate(0, false);
}

TEST_F(HelicopterSimulationTest, TheGunsFlashShowsItsVariantWhileTheLastFlashIsRecent) {
  RotorSectionsRig rig(*this);
  WeaponsState &weapons = rig.heli->GetWeaponsState();
  const int flash = RotorSectionsRig::Parts - 1;
  EXPECT_TRUE(rig.Hidden()[flash]) << "no shot fired";
  weapons._mGunFireTime = Time(Glob().time);
  EXPECT_FALSE(rig.Hidden()[flash]) << "a shot this instant";
  // Exactly MuzzleFlashMs after the shot the flash is already hidden, so the end of the interval
  // is not part of it.
  weapons._mGunFireTime = Time(Glob().time - WeaponsState::MuzzleFlashMs);
  EXPECT_TRUE(rig.Hidden()[flash]) << "a shot 50 ms ago";
  // The rotor sections are not touched by the flash.
  rig.heli->_rotorSpeed = 0.7f;
  weapons._mGunFireTime = Time(Glob().time);
  EXPECT_EQ(rig.Hidden(), (std::vector<bool>{true, false, true, false, false}));
}

// ---- hit points ----

TEST_F(HelicopterSimulationTest, ADestroyedEngineAndDamagedAvionicsTakeEffect) {
  Ref<LODShapeWithShadow> model = crewtest::CrewModel();
  Ref<HelicopterType> hits = typetest::LoadType<HelicopterType>("Hits");
  hits->SetShape(model);
  // A negative index would mean the hit point was not found in the model; stop here rather than
  // use it below.
  ASSERT_GE(hits->_engineHit, 0);
  ASSERT_GE(hits->_avionicsHit, 0);
  // New builds on Flyer, which has no hit points, so its steps are repeated here with the Hits
  // type.
  Ref<TestHeli> heli = new TestHeli(hits, nullptr, true);
  helis.push_back(heli);
  heli->SetStopped(false);
  heli->SetPosition(Vector3P(1000, 100, 1000));
  heli->SetFuelCapacity(100);
  heli->SetFuel(100);
  heli->SetContacts(false, false, false);

  // The wish for the rotor is cut to nothing once the engine is destroyed.
  heli->SetRotorSpeedWanted(1);
  // 0.95 already counts as destroyed; damage need not reach 1.
  heli->SetHitPartDamage(nullptr, hits->_engineHit, 0.95f, false);
  Step(*heli);
  EXPECT_EQ(heli->GetRotorSpeedWanted(), 0.0f);
  EXPECT_FALSE(heli->IsAbleToMove());
  EXPECT_FALSE(heli->CanMove());

  // Avionics destroyed: the display is always out; intact: never.
  heli->SetEngineOff(false);
  const struct {
    float damage;
    bool out;
  } cases[] = {{1.0f, true}, {0.0f, false}};
  for (const auto &c : cases) {
    heli->SetHitPartDamage(nullptr, hits->_avionicsHit, c.damage, false);
    // Samples the clock every 0.1 s for 10 s, since a single moment could not tell a display that
    // is always out from one that flickers.
    for (int32_t t = 0; t < 10000; t += 100) {
      Glob().time = 20000 + t;
      int32_t flags = 0;
      EXPECT_EQ(heli->GetHUDConditions(flags) == nullptr, c.out) << c.damage << " at " << t;
    }
  }

  // A tail rotor half broken: 1.3 x 0.5 to the fourth power.
  heli->SetHitPartDamage(nullptr, hits->_rotorVHit, 0.5f, false);
  EXPECT_NEAR(heli->GetTailRotorDamage(), 0.17850625f, 1e-6f);
}

// ---- queries ----

TEST_F(HelicopterSimulationTest, TheDisplayAndMotionQueriesFollowTheState) {
  TestHeli *heli = New();
  // Starts from a nonzero value to show that the flags are cleared even when no display is
  // returned.
  int32_t flags = 7;
  EXPECT_EQ(heli->GetHUDConditions(flags), nullptr);
  EXPECT_EQ(flags, 0);
  heli->SetEngineOff(false);
  const char *const *names = heli->GetHUDConditions(flags);
  ASSERT_NE(names, nullptr);
  // The value 2 within the 3 goes with the lowered gear: raising it below leaves 1.
  EXPECT_EQ(flags, 3);
  EXPECT_STREQ(names[2], "mgun");
  heli->SetPilotGear(false);
  heli->GetHUDConditions(flags);
  EXPECT_EQ(flags, 1);

  EXPECT_TRUE(heli->CanMove());
  // Two units left of a capacity of 100 is already too little to count as able to move, well
  // before the tank is empty.
  heli->SetFuel(2);
  EXPECT_FALSE(heli->CanMove());
  EXPECT_TRUE(heli->IsMajorVehicle());
  EXPECT_FLOAT_EQ(heli->GetImpulseCoefficient(), 0.3f);
  heli->_mainRotor = 0.5f;
  heli->_rotorSpeed = 1;
  EXPECT_FLOAT_EQ(heli->GetRPM(), 9.5f);
  // The downwash through the entity's air-flow slot.
  heli->SetPosition(Vector3P(0, 0, 0));
  heli->_mainRotor = 0.2f;
  // Calling through the base class checks that the helicopter's own air flow is reached there. The
  // point lies 8 m below the rotor; the wind of 1 along X passes through unchanged and the
  // downwash adds -15 along Y.
  const Entity &entity = *heli;
  testsupport::ExpectNear(entity.AirFlowAt(Vector3P(0, -8, 0), Vector3P(1, 0, 0)), Vector3P(1, -15, 0), 1e-3f);
}

TEST_F(HelicopterSimulationTest, EngineOffStopsTheRotorWishAndTellsOnce) {
  TestHeli *heli = New();
  heli->SetEngineOff(false);
  heli->SetRotorSpeedWanted(1);
  // Watching begins after the engine is switched on, so only events from the two EngineOff calls
  // are counted, and the second finds the engine already off.
  Watch(*heli, EEEngine);
  heli->EngineOff();
  heli->EngineOff();
  EXPECT_EQ(heli->GetRotorSpeedWanted(), 0.0f);
  EXPECT_TRUE(heli->IsEngineOff());
  EXPECT_EQ(SeenCount(), 1);
  // Out of fuel with the rotor wanted: the report is due in 5 s.
  TestHeli *dry = New();
  dry->SetFuel(0);
  dry->SetRotorSpeedWanted(1);
  Step(*dry);
  EXPECT_TRUE(dry->IsOutOfFuelReported());
  // The clock stands at 10000 ms in this test, and the delay of 5 s brings the report to 15000.
  EXPECT_EQ(dry->GetOutOfFuelReportTime().Ms(), 15000);
  // The step that finds the tank empty also withdraws the wish.
  EXPECT_EQ(dry->GetRotorSpeedWanted(), 0.0f);
}

} // namespace
