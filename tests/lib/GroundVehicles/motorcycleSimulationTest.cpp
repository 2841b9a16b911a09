// The bike's step: the sub-steps, engine and fuel of motorbike and bicycle,
// the control rates, the drive, the impulse damage and waking, the ground
// contacts with the dampers and the tyre friction, balance and ejection,
// penetration, drowning, crashes, object contacts and freezing. The
// contacts come from a double of the collision queries, and the sums the
// step integrates are recorded instead of integrated.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/GroundVehicles/motorcycle.hpp"
#include "lib/GroundVehicles/motorcycleType.hpp"
#include "lib/Vehicles/transportContacts.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/AirVehicles/airVehicleTypeFixture.hpp"
#include "tests/lib/GroundVehicles/carFixture.hpp"
#include "tests/lib/GroundVehicles/sprungModelFixture.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace motosimtest {

// The model mass and the GetMass override of SimBike both take this value, so a force that scales
// with the model's mass and one that scales with the bike's agree. Many worked numbers below hold
// for 200 kg alone.
constexpr float Mass = 200;
constexpr float Gravity = 9.8066f;
// Bounding radius of the fixture model. It enters the expected values directly: the speed factor S
// = 3 x 1.5 / u is 0.45 at 10 m/s, and the damage radii are 1.5 or 0.3 x 1.5 = 0.45.
constexpr float Radius = 1.5f;

// The tolerance is relative, one part in 100000, because the expected values range from
// thousandths of damage to thousands of newtons. The floor of 1e-6 keeps it usable near zero: an
// expected 0 would otherwise demand an exact match.
void ExpectRel(float actual, float expected, const std::string &what = std::string()) {
  EXPECT_NEAR(actual, expected, std::max(1e-5f * std::fabs(expected), 1e-6f)) << what;
}

// Builds the config text the bike types load from. Motorbike carries the full set of entries and
// the classes after it derive from it, changing just the entry their test is about, so an edit to
// the base string reaches all five classes.
std::string Config() {
  const char *hit = "{ armor = 1; material = -1; name = \"\"; passThrough = 1; };";
  std::string hits = "class HitPoints {";
  for (const char *name : {"HitEngine", "HitFuel", "HitFWheel", "HitBWheel"}) hits += std::string("class ") + name + hit;
  hits += "};";
  // maxSpeed is in km/h: 36 gives the 10 m/s by which the tests divide, as in 2 - u / vmax. The
  // wheelCircumference of 2 m makes the wheel phase advance by speed x dt / 2.
  const std::string bike = "isBicycle = 0; maxSpeed = 36; turnCoef = 2; wheelCircumference = 2; armor = 10;"
                           "fuelCapacity = 20;" + hits;
  // Both wheel bones hang from the body, and the damper classes select them by the same names. The
  // class names front and back must match the list given to BindDampers in AddDampers.
  std::string text =
      "class CfgSkeletons { class Frame { skeletonInherit = \"\"; isDiscrete = 0;"
      " skeletonBones[] = {\"body\", \"\", \"wheel_f\", \"body\", \"wheel_b\", \"body\"}; }; };\n"
      "class Dampers { class front { selection = \"wheel_f\"; }; class back { selection = \"wheel_b\"; }; };\n"
      "class CfgVehicles {\n";
  text += cartest::CarClass("Motorbike", bike, "HitPoints");
  text += "class Bicycle : Motorbike { isBicycle = 1; };\n";
  // These two set the maximal speed to 0, the value that would be a divisor in the engine speed
  // and drive terms.
  text += "class StillBike : Motorbike { maxSpeed = 0; };\n";
  text += "class StillBicycle : Motorbike { maxSpeed = 0; isBicycle = 1; };\n";
  text += "class GearedBike : Motorbike { soundGear[] = {\"gearshift\", 0.5, 1.25, 30}; };\n";
  text += "};\n";
  return text;
}

// A bike type whose dampers the tests bind on the fixture model.
class OpenBikeType : public MotorcycleType {
public:
  using MotorcycleType::MotorcycleType;
  // The damper array is a member of the base type that the tests reach through this derived class.
  // The model passed in must have the wheel_f and wheel_b bones the damper classes select.
  void AddDampers(LODShape *model) { sprungtest::BindDampers(_dampers, {"front", "back"}, model); }
};

// A bike whose state the tests set, and whose steps, damage, crew damage
// and ejections are recorded. It freezes as soon as it is asked to.
class SimBike : public Motorcycle {
public:
  using Motorcycle::Motorcycle;
  float GetMass() const override { return Mass; }
  float GetInvMass() const override { return 1.0f / Mass; }
  // With no delay, a bike whose still time lies in the past freezes within the very step that
  // finds it still, so one Step is enough to test freezing.
  float GetFreezeDelay() const override { return 0; }
  AIBrain *DriverBrain() const override { return driverBrain; }
  bool IsSimulationSuspended() const override { return suspended; }

  // Calls the base step by its qualified name, so it runs the real simulation once with exactly
  // this deltaT and adds nothing to steps. The recording override below is reached through
  // Simulate, which cuts the time up.
  void Step(float deltaT, SimulationImportance prec = 0) { Motorcycle::SimulateStep(deltaT, prec); }
  // Records the length before anything else, so deleteAtStep counts from one: the value 1 marks
  // the bike deleted during its first sub-step. With stepsRun off nothing is simulated and just
  // the division of the time is seen.
  void SimulateStep(float deltaT, SimulationImportance prec) override {
    steps.push_back(deltaT);
    if (int(steps.size()) == deleteAtStep) _delete = true;
    if (stepsRun) Motorcycle::SimulateStep(deltaT, prec);
  }
  // Counts the request and leaves the crew where it is, so the rider set through driverBrain stays
  // the same after an ejection.
  void EjectFallenCrew() override { ++ejected; }
  // Keeps the hit without applying it: the bike's damage state does not change, and later steps of
  // the same test start from the hits set by SetHit.
  void DirectHit(DamageResult &, const Vector3P &position, float value, float radius, const RString &,
                 const Vector3P &) override {
    local.push_back({position, value, radius});
  }
  using Motorcycle::HitBy;
  // The overload with an explicit radius is the one a crash goes through. It goes into crashes,
  // apart from the DirectHit records in local, so a test can tell a collision from a knock or
  // drowning.
  void HitBy(DamageResult &, EntityAI *, const Vector3P &position, float strength, float radius) override {
    crashes.push_back({position, strength, radius});
  }
  void DamageCrew(EntityAI *, float damage, const RString &) override { crew.push_back(damage); }

  // Starts from the identity frame, so the bike also returns to the origin and whatever an earlier
  // step did to its position is gone. The speed is given in world space; a tilted bike needs it
  // rotated first if the test thinks in model space.
  void Place(const Matrix3P &orientation, const Vector3P &speed) {
    Matrix4P frame = MIdentity;
    frame.SetOrientation(orientation);
    SetTransform(frame);
    SetSpeed(speed);
  }
  // Sets the current values together with the wishes. Passing the same number for both holds a
  // control steady, since there is nothing left to approach; different numbers show the rate of
  // change.
  void SetDriving(float thrust, float thrustWanted, float turn, float turnWanted) {
    _thrust = thrust;
    _thrustWanted = thrustWanted;
    _turn = turn;
    _turnWanted = turnWanted;
  }
  void SetLean(float bySpeed, float wanted) {
    _turnBySpeed = bySpeed;
    _turnSpeedWanted = wanted;
  }
  // An index outside the hit array is ignored, so a type that lacks the hit point leaves the bike
  // undamaged instead of writing out of bounds.
  void SetHit(int index, float damage) {
    if (index >= 0 && index < _hit.Size()) _hit[index] = damage;
  }
  void SetImpulse(const Vector3P &force) { _impulseForce = force; }
  void SetRpm(float rpm, float wanted) {
    _rpm = rpm;
    _rpmWanted = wanted;
  }
  void SetPhases(float wheel, float support) {
    _wheelPhase = wheel;
    _supportPhase = support;
  }
  // Gives all dampers the same compression. Negative values are an extended spring, and 0.2 is the
  // end of the travel in the damper test.
  void SetCompression(float value) {
    for (int i = 0; i < _springCompression.Size(); ++i) _springCompression[i] = value;
  }
  void SetNoEjectUntil(int32_t time) { _noEjectUntil = time; }
  void SetDrowned(bool drowned) { _engineDrowned = drowned; }

  struct Damage {
    Vector3P position;
    float value, radius;
  };
  // What DriverBrain returns; null stands for a bike without a rider, which changes waking, the
  // stand, the contact query, ejection and the freezing limits.
  AIBrain *driverBrain = nullptr;
  bool suspended = false;
  bool stepsRun = true;
  // Compared with the number of recorded steps, which is at least 1 by then, so -1 matches no
  // step.
  int deleteAtStep = -1;
  int ejected = 0;
  std::vector<float> steps;
  std::vector<Damage> local, crashes;
  std::vector<float> crew;
};

// The collision double: the same records at every query; the sums handed to
// the integration are recorded and the motion is left alone.
class BikeContacts : public TransportContactHooks {
public:
  // Installs itself as the collision hooks on construction and keeps the former ones for the
  // destructor. As a member of the test fixture it is in place for the length of one test, and the
  // hooks are back as they were afterwards.
  BikeContacts() : _previous(SetTransportContactHooks(this)) {}
  ~BikeContacts() override { SetTransportContactHooks(_previous); }
  // Answers with the same records whatever frame is asked about, so moving or tilting a bike does
  // not change its contacts. The arguments are kept for the test that checks how the step asks.
  int LevelContacts(Transport &, GroundContactArray &result, const Matrix4P &, float tolerance, float factor,
                    bool allowLandContact) override {
    queries.push_back({tolerance, factor, allowLandContact});
    for (const GroundContactInfo &info : ground) result.Add(info);
    return int(ground.size());
  }
  void ObjectContacts(Transport &, CollisionBuffer &result, const Matrix4P &) override {
    ++objectQueries;
    for (const CollisionInfo &info : objects) result.Add(info);
  }
  // Takes the sums and moves nothing. What a test then sees in position and speed comes from the
  // step's direct changes, such as the lift out of the ground or the bounce off an object, not
  // from the forces.
  void Integrate(Transport &, float, const TransportContactSums &s) override { sums.push_back(s); }
  // Vertex 0 lands at z 0.7 and another vertex at z -0.7, matching the two land-contact points; y
  // -0.6 is half the 1.2 m box below the origin. The returned reference points into the vector and
  // may dangle after the next AddGround, so use it within the same statement.
  GroundContactInfo &AddGround(int level, int vertex, float depth, bool water = false) {
    GroundContactInfo &info = ground.emplace_back();
    info.pos = Vector3P(0, -0.6f, vertex == 0 ? 0.7f : -0.7f);
    info.depth = depth;
    info.level = level;
    info.vertex = vertex;
    info.water = water ? 1 : 0;
    return info;
  }
  // The default direction points back along -z, against a bike that drives in +z, as the face of a
  // wall ahead of it would.
  void AddObject(Object *object, const Vector3P &pos, float depth, const Vector3P &dir = Vector3P(0, 0, -1)) {
    CollisionInfo &info = objects.emplace_back();
    info.object = object;
    info.pos = pos;
    info.dirOut = dir;
    info.under = depth;
  }
  // Needs at least one finished step: back() on an empty vector is undefined. A frozen bike ends
  // its step early and adds no sums.
  const TransportContactSums &Last() const { return sums.back(); }

  struct Query {
    float tolerance, factor;
    bool standing;
  };
  // These records stay until a test clears them, also across bikes. Loops over cases therefore
  // clear them first, and some tests rely on a contact still being there for a second step.
  std::vector<GroundContactInfo> ground;
  std::vector<CollisionInfo> objects;
  std::vector<Query> queries;
  int objectQueries = 0;
  std::vector<TransportContactSums> sums;

private:
  TransportContactHooks *_previous;
};

Ref<LODShapeWithShadow> ObjectModel(float mass) {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->SetName("object");
  model->_mass = mass;
  // The inverse is set by hand along with the mass and must agree with it; a mass of 0 gets an
  // inverse of 0 rather than a division by zero.
  model->_invMass = mass > 0 ? 1 / mass : 0;
  model->_boundingSphere = 1;
  return model;
}

// A static object whose hits (merged per object) are recorded.
class HitObject : public Object {
public:
  // Makes a building by default, a static object. The crash test overrides the destruct type
  // afterwards to get a tree from the same class.
  HitObject(float mass, float invArmor) : Object(ObjectModel(mass).GetRef(), CreateObjectId{}), _invArmor(invArmor) {
    SetDestructType(DestructBuilding);
  }
  float GetInvArmor() const override { return _invArmor; }
  // Adds the amount to the shared result as well as to hits. That total is what DoDamage reads
  // later, so hits shows the single impacts and delivered shows the merged sum.
  void HitBy(DamageResult &result, EntityAI *, float amount, const Vector3P &) override {
    hits.push_back(amount);
    result.total += amount;
  }
  void DoDamage(DamageResult &result, EntityAI *, const RString &) override {
    delivered.push_back(result.total);
    if (deliveries) ++*deliveries;
  }
  std::vector<float> hits, delivered;
  // Counts the deliveries beyond the object's life.
  int *deliveries = nullptr;

private:
  float _invArmor;
};

// The scene that opens recording waves and counts those it keeps.
class GearScene : public SoundScene {
public:
  // Notes the parameters and hands out a recording wave. A second reference stays in waves, so the
  // wave survives and can be compared with the one the bike holds.
  Ref<AbstractWave> OpenAndPlay(const char *name, Object *, bool, const Vector3P &position, const Vector3P &,
                                float volume, float frequency, float distance) override {
    opened.push_back({name, position, volume, frequency, distance});
    Ref<RecordingWave> wave = new RecordingWave(name, true);
    waves.push_back(wave);
    return wave.GetRef();
  }
  // Only counts; the bike's own wave and the list above hold the references.
  void AddSound(AbstractWave *) override { ++kept; }
  struct Opened {
    std::string name;
    Vector3P position;
    float volume, frequency, distance;
  };
  std::vector<Opened> opened;
  std::vector<Ref<RecordingWave>> waves;
  int kept = 0;
};

// A roll about the z axis, the direction of travel, with degrees turned into radians: 90 becomes
// 1.5708. The up component of the bike's up axis is then the cosine, 0.5 at 60 degrees.
Matrix3P Rolled(float degrees) {
  Matrix3P m;
  m.SetRotationZ(degrees * 0.017453292f);
  return m;
}

class MotorcycleSimulationTest : public airtest::AirTypeTest {
protected:
  // The clock is set to 100000 ms before any bike exists. The explosion times, the ejection block
  // and the still time in the tests are all measured against it.
  void SetUp() override {
    airtest::AirTypeTest::SetUp();
    globals.Set(world, scene, {.time = 100000});
    UseCrew(Config());
    brain = new AIBrain();
  }
  // Drops the contact records first, then the bikes, then their types, and only then restores the
  // globals, so the objects go away while the world and scene doubles are still in place.
  void TearDown() override {
    contacts.objects.clear();
    contacts.ground.clear();
    bikes.clear();
    types.clear();
    brain = nullptr;
    globals.Restore();
    airtest::AirTypeTest::TearDown();
  }

  // The land-contact level: two points under the wheels (z 0.7 and -0.7),
  // each on its wheel's bone; the geometry level: a box 1.2 m high.
  Ref<LODShapeWithShadow> Model() {
    Ref<LODShapeWithShadow> model = sprungtest::BuildSprungModel(sprungtest::FrameModel(Mass, Radius));
    EXPECT_TRUE(model != nullptr);
    return model;
  }
  // A bike of the class on the fixture model, awake, its engine running on
  // a full tank, a driver on it, upright at the origin.
  SimBike *Make(const char *name = "Motorbike") {
    // Loads a type with its own model for each call. The fixture's lists keep the type and the
    // bike alive, so the raw pointer returned stays valid until TearDown unless a test removes the
    // entry itself.
    Ref<OpenBikeType> type = sprungtest::LoadSprungType<OpenBikeType>(name, Model());
    types.push_back(type);
    Ref<SimBike> bike = new SimBike(type, nullptr);
    bike->SetStopped(false);
    bike->SetEngineOff(false);
    bike->SetFuelCapacity(20);
    bike->SetFuel(20);
    bike->SetPilotBrake(false);
    bike->driverBrain = brain;
    // Still since time 0 with the clock at 100000 and a freeze delay of 0: the waiting time has
    // passed already, and freezing depends on the other conditions alone.
    bike->SetStillSince(Time(0));
    bikes.push_back(bike);
    return bike;
  }
  // A contact record must carry the level number of the model it belongs to. Land-contact records
  // feed the dampers; geometry records are used where a test wants a contact on the body without
  // spring forces.
  static int LandLevel(const SimBike *bike) { return bike->GetShape()->SpecialIndex(SLLandContact); }
  static int GeometryLevel(const SimBike *bike) { return bike->GetShape()->SpecialIndex(SLGeometry); }
  static const MotorcycleType &TypeOf(const SimBike *bike) { return *bike->Type(); }

  entitytest::WorldDouble world;
  SceneDouble scene;
  Ref<AIBrain> brain;
  std::vector<Ref<OpenBikeType>> types;
  std::vector<Ref<SimBike>> bikes;
  BikeContacts contacts;
  airtest::StepGlobals globals;
};

// ---- sub-steps ----

TEST_F(MotorcycleSimulationTest, TheTimeIsSteppedInFixedLengthsAndTheRestLast) {
  // At importance 1 the step is 1/30 s, so 0.05 becomes 0.0333 and 0.0167. At importance 0 it is
  // 0.0125, so 0.03 leaves 0.005 for the end, and 0.01 is shorter than one step and runs whole. A
  // frozen bike takes the full 0.05 at once.
  const struct {
    float deltaT;
    int prec;
    bool frozen;
    std::vector<float> steps;
  } cases[] = {
      {0.05f, 1, false, {1.0f / 30.0f, 0.05f - 1.0f / 30.0f}},
      {0.03f, 0, false, {0.0125f, 0.0125f, 0.005f}},
      {0.01f, 0, false, {0.01f}},
      {0.05f, 0, true, {0.05f}},
  };
  for (const auto &c : cases) {
    SimBike *bike = Make();
    bike->stepsRun = false;
    bike->SetStopped(c.frozen);
    bike->Simulate(c.deltaT, c.prec);
    ASSERT_EQ(bike->steps.size(), c.steps.size()) << c.deltaT << " at " << c.prec;
    for (size_t i = 0; i < c.steps.size(); ++i) EXPECT_NEAR(bike->steps[i], c.steps[i], 1e-6f) << i;
  }
}

TEST_F(MotorcycleSimulationTest, ABikeDeletedDuringAStepRunsNoFurtherStep) {
  SimBike *bike = Make();
  bike->stepsRun = false;
  // At importance 0 the 0.05 s would take several sub-steps of 0.0125; deletion in the first must
  // end the loop there.
  bike->deleteAtStep = 1;
  bike->Simulate(0.05f, 0);
  EXPECT_EQ(bike->steps.size(), 1u);
}

// ---- engine and fuel ----

TEST_F(MotorcycleSimulationTest, ABicyclesEngineIsTheRiderAndItNeedsNoFuel) {
  SimBike *bicycle = Make("Bicycle");
  // Starts switched off with a full tank, so the checks prove that the step itself turns the
  // engine on and empties the fuel to zero.
  bicycle->SetEngineOff(true);
  bicycle->SetDriving(0.9f, 0.9f, 0, 0);
  const struct {
    float vz, rpmWanted;
  } cases[] = {
      // |vz| x ratio / vmax, at least |thrust| x 0.3 + 0.2 = 0.47.
      {5.0f, -1}, {0.5f, 0.47f}};
  // An rpmWanted of -1 marks the row whose value depends on the gear ratio and is computed here; a
  // fixed number marks the row where the lower bound wins. The ratio is read before the step
  // because the step may change gear.
  for (const auto &c : cases) {
    bicycle->Place(M3Identity, Vector3P(0, 0, c.vz));
    const float ratio = bicycle->GetGearBox().GetRatio();
    bicycle->Step(0.02f);
    const float expected = c.rpmWanted >= 0 ? c.rpmWanted : std::max(c.vz * ratio / 10.0f, 0.47f);
    ExpectRel(bicycle->GetRpmWanted(), expected, "vz " + std::to_string(c.vz));
    EXPECT_EQ(bicycle->GetFuel(), 0.0f);
    EXPECT_TRUE(bicycle->IsEngineOn());
  }
}

TEST_F(MotorcycleSimulationTest, AMaximalSpeedOfZeroGivesNoEngineSpeedTermAndNoDrive) {
  for (const char *name : {"StillBike", "StillBicycle"}) {
    SimBike *bike = Make(name);
    // The contact flag is set so that the drive would act if the speed allowed it. Without contact
    // the force would be zero anyway, and the check below would prove nothing.
    bike->SetContacts(true, false, false);
    bike->SetDriving(1, 1, 0, 0);
    bike->Step(0.02f);
    EXPECT_TRUE(std::isfinite(bike->GetRpmWanted())) << name;
    ASSERT_EQ(contacts.sums.size(), 1u) << name;
    const TransportContactSums &sums = contacts.Last();
    EXPECT_TRUE(sums.force.IsFinite() && sums.torque.IsFinite() && sums.friction.IsFinite()) << name;
    EXPECT_EQ(sums.force.Z(), 0.0f) << name << ": no drive";
    contacts.sums.clear();
  }
}

TEST_F(MotorcycleSimulationTest, ALeakingTankDrainsAndSwitchesTheEngineOff) {
  SimBike *bike = Make();
  bike->SetHit(TypeOf(bike).GetHitFuel(), 1.0f);
  bike->SetRpm(0, 0);
  bike->Step(0.1f);
  // The leak dt x 0.2, then the running engine dt x (rpm x 0.02 + 0.01).
  ExpectRel(bike->GetFuel(), 20.0f - 0.02f - 0.001f);
  // Now 0.01 is less than the 0.02 that leaks in a tenth of a second. The fuel must stop at
  // exactly zero instead of going negative, and an empty tank switches the engine off.
  bike->SetFuel(0.01f);
  bike->Step(0.1f);
  EXPECT_TRUE(bike->IsEngineOff());
  EXPECT_EQ(bike->GetFuel(), 0.0f);
}

TEST_F(MotorcycleSimulationTest, ADestroyedEngineOnALocalBikeSchedulesTheExplosion) {
  for (bool local : {true, false}) {
    SimBike *bike = Make();
    bike->SetLocal(local);
    bike->SetHit(TypeOf(bike).GetHitEngine(), 1.0f);
    bike->Step(0.02f);
    // The delay is drawn at random, so the test checks bounds of 2 to 20 seconds after the clock's
    // 100000 ms. A remote copy keeps Time::Never, since scheduling is left to the local side.
    const int64_t at = int64_t(bike->GetExplosionTime().Ms());
    if (local) {
      EXPECT_GE(at, 100000 + 2000);
      EXPECT_LE(at, 100000 + 20000);
    } else {
      EXPECT_EQ(bike->GetExplosionTime(), Time::Never());
    }
  }
}

TEST_F(MotorcycleSimulationTest, TheEngineSpeedRisesAndFallsAtItsRates) {
  SimBike *bike = Make();
  bike->SetRpm(0, 0);
  // Full thrust at rest wants 1 x 0.3 + 0.2 = 0.5. In 0.1 s the engine speed climbs 0.3 x 0.1 =
  // 0.03, well short of that target, so the rate is seen and not the limit.
  bike->SetDriving(1, 1, 0, 0);
  bike->Step(0.1f);
  ExpectRel(bike->GetRpm(), 0.03f, "+0.3 dt toward 0.5");
  bike->SetEngineOff(true);
  bike->SetRpm(1, 0);
  bike->Step(0.1f);
  ExpectRel(bike->GetRpm(), 0.95f, "-0.5 dt toward 0");
}

// ---- controls ----

TEST_F(MotorcycleSimulationTest, TheThrustFollowsItsWishAtItsRatesWithinTheReverseLimit) {
  // The reverse limit shrinks linearly with the backward speed: 1 - 2.5 / 5 = 0.5 leaves -0.5 in
  // the last row. There the rate alone, 2 x 0.5 s, would already have reached -1, so the limit
  // decides.
  const struct {
    float thrust, wanted, vz, deltaT, expected;
  } cases[] = {
      {0.5f, 1, 0, 0.1f, 0.55f},  // same signs: 0.5 dt
      {0, 1, 0, 0.1f, 0.2f},      // from 0: 2 dt
      {0, -1, 0, 0.5f, -1},       // full reverse at rest
      {0, -1, -5, 0.5f, 0},       // none left at 5 m/s backwards
      {0, -1, -2.5f, 0.5f, -0.5f},
  };
  for (const auto &c : cases) {
    SimBike *bike = Make();
    bike->Place(M3Identity, Vector3P(0, 0, c.vz));
    bike->SetDriving(c.thrust, c.wanted, 0, 0);
    bike->Step(c.deltaT);
    ExpectRel(bike->GetThrustValue(), c.expected, std::to_string(c.thrust) + " to " + std::to_string(c.wanted));
  }
}

TEST_F(MotorcycleSimulationTest, SteeringAtSpeedGivesTheTurnTorqueAndLimitsTheTurn) {
  SimBike *bike = Make();
  bike->SetEngineOff(true);
  bike->SetContacts(true, false, false);
  bike->Place(M3Identity, Vector3P(0, 0, 10));
  bike->SetDriving(0, 0, 0.5f, 0.5f);
  bike->Step(0.02f);
  // P = 0.5 x 0.4 x 2 x 4.9 x 2 x 0.2 = 0.784 with the engine off; the
  // torque about y is 4 x mass x P x S, S = 3 x 1.5 / 10.
  ExpectRel(contacts.Last().torque.Y(), 4 * Mass * 0.784f * 0.45f);

  // Full turn gives 0.4 x 2 x 4.9 = 3.92, above the limit of 3, and the turn is cut back to 3 /
  // 3.92, about 0.765. The half turn before gave 1.96 and stayed as it was.
  bike->Place(M3Identity, Vector3P(0, 0, 10));
  bike->SetDriving(0, 0, 1, 1);
  bike->Step(0.02f);
  ExpectRel(bike->GetTurn(), 3.0f / 3.92f);
}

TEST_F(MotorcycleSimulationTest, TheStandAndTheWheelPhaseFollowTheSpeed) {
  // The wheel phase counts turns and must stay in [0, 1). Forwards, 0.9 + 0.2 = 1.1 becomes 0.1;
  // backwards, 0.1 - 0.2 = -0.1 becomes 0.9. Without a driver the stand holds still but the wheel
  // keeps turning, 0.2 to 0.4.
  const struct {
    float vz, support, expectedSupport;
    bool driver;
    float wheel, expectedWheel;
  } cases[] = {
      {4, 0, 0.1f, true, 0.9f, 0.1f},        // toward 1 by dt; 0.9 + 0.1 x 4 / 2
      {0.05f, 1, 0.9f, true, 0.5f, 0.5025f},  // toward 0.05 by dt
      {4, 0, 0, false, 0.2f, 0.4f},          // without a driver the stand stays
      {-4, 0.5f, 0.6f, true, 0.1f, 0.9f},    // backwards: the phase wraps below 0
  };
  for (const auto &c : cases) {
    SimBike *bike = Make();
    if (!c.driver) bike->driverBrain = nullptr;
    bike->Place(M3Identity, Vector3P(0, 0, c.vz));
    bike->SetPhases(c.wheel, c.support);
    bike->Step(0.1f);
    ExpectRel(bike->GetSupportPhase(), c.expectedSupport, "stand at vz " + std::to_string(c.vz));
    EXPECT_NEAR(bike->GetWheelPhase(), c.expectedWheel, 1e-6f) << c.vz;
    EXPECT_GE(bike->GetWheelPhase(), 0.0f);
    EXPECT_LT(bike->GetWheelPhase(), 1.0f);
  }
}

// ---- the drive ----

TEST_F(MotorcycleSimulationTest, TheDriveForceFollowsSpeedThrustAndTheWheels) {
  // At 10 m/s k is 1 and F is 4, so 200 x 4 x 0.45 = 360 N. At 2 m/s k is 1.8 and S takes its
  // low-speed value 1.125, giving 1620 N. A destroyed wheel leaves a tenth of the force, 36 N.
  const struct {
    const char *what;
    float vz;
    bool wheelDestroyed, contact;
    float force;
  } cases[] = {
      // k = 2 - u / vmax, S = 3 x 1.5 / u above 4 m/s (else 3 x 0.375),
      // F = thrust x k x 4; the force is mass x F x S.
      {"at 10 m/s", 10, false, true, Mass * 4 * 0.45f},
      {"at 2 m/s", 2, false, true, Mass * 1.8f * 4 * 1.125f},
      {"on a broken wheel", 10, true, true, Mass * 0.4f * 0.45f},
      {"without contact", 10, false, false, 0},
  };
  for (const auto &c : cases) {
    SimBike *bike = Make();
    bike->Place(M3Identity, Vector3P(0, 0, c.vz));
    bike->SetDriving(1, 1, 0, 0);
    bike->SetContacts(c.contact, false, false);
    if (c.wheelDestroyed) bike->SetHit(TypeOf(bike).GetHitBWheel(), 1.0f);
    bike->Step(0.02f);
    const TransportContactSums &sums = contacts.Last();
    ExpectRel(sums.force.Z(), c.force, c.what);
    // SetContacts sets just the flags and the double reports no ground points, so no damper pushes
    // upward and gravity stands alone in the vertical sum.
    ExpectRel(sums.force.Y(), -Mass * Gravity, c.what);
    // The body squats under the drive: -0.3 x the force about x.
    ExpectRel(sums.torque.X(), -0.3f * c.force, c.what);
  }
}

TEST_F(MotorcycleSimulationTest, AGearChangeStopsTheLastGearSoundAndPlaysTheTypesAtOnce) {
  GearScene sounds;
  // The scene is a global pointer and the recording one lives on this test's stack, so the former
  // pointer is kept and put back at the end.
  SoundScene *previous = GSoundScene;
  GSoundScene = &sounds;
  SimBike *bike = Make("GearedBike");
  Ref<RecordingWave> last = new RecordingWave("last");
  bike->SetGearSoundWave(last);
  // Rolling forward out of neutral engages the first gear at once.
  bike->Place(M3Identity, Vector3P(0, 0, 3));
  bike->SetDriving(1, 1, 0, 0);
  bike->Step(0.02f);
  EXPECT_TRUE(last->stopped);
  ASSERT_EQ(sounds.opened.size(), 1u);
  // Compared with the type's loaded parameters rather than the config text, so the test covers
  // what the step passes on and not how the entry is parsed.
  const SoundPars &pars = TypeOf(bike).GetGearSound();
  EXPECT_EQ(sounds.opened[0].name, pars.name.Data());
  EXPECT_FLOAT_EQ(sounds.opened[0].volume, pars.vol);
  EXPECT_FLOAT_EQ(sounds.opened[0].frequency, pars.freq);
  EXPECT_FLOAT_EQ(sounds.opened[0].distance, pars.distance);
  EXPECT_EQ(sounds.opened[0].position, Vector3P(0, 0, 0)) << "at the bike";
  EXPECT_EQ(sounds.kept, 1);
  EXPECT_EQ(bike->GetGearSoundWave(), sounds.waves[0].GetRef());
  // No change, no sound.
  bike->Place(M3Identity, Vector3P(0, 0, 3));
  bike->Step(0.02f);
  EXPECT_EQ(sounds.opened.size(), 1u);
  GSoundScene = previous;
}

// ---- impulses and waking ----

TEST_F(MotorcycleSimulationTest, AHardKnockDamagesTheBike) {
  // 1000 gives d = 0.5 and a hit of a tenth of that. 500 gives d = 0.25 and no hit at all, so the
  // threshold lies between the two. The third row has the strong knock but on a remote copy, which
  // does not damage itself.
  const struct {
    float impulse;
    bool local;
    size_t damages;
  } cases[] = {{1000, true, 1}, {500, true, 0}, {1000, false, 0}};
  for (const auto &c : cases) {
    SimBike *bike = Make();
    bike->SetLocal(c.local);
    bike->SetImpulse(Vector3P(0, 0, c.impulse));
    bike->Step(0.02f);
    ASSERT_EQ(bike->local.size(), c.damages) << c.impulse;
    if (!c.damages) continue;
    // d = 1000 / (10 x 200) = 0.5.
    ExpectRel(bike->local[0].value, 0.05f);
    ExpectRel(bike->local[0].radius, 0.3f * Radius);
    EXPECT_EQ(bike->local[0].position, Vector3P(0, 0, 0));
  }
}

TEST_F(MotorcycleSimulationTest, AFrozenBikeLeaningUnderItsRiderWakesUp) {
  for (bool driver : {true, false}) {
    SimBike *bike = Make();
    if (!driver) bike->driverBrain = nullptr;
    bike->Place(Rolled(20), Vector3P(0, 0, 0));
    bike->SetStopped(true);
    bike->Step(0.02f);
    EXPECT_EQ(bike->IsStopped(), !driver) << driver;
    // The recorded sums show how far the step got: waking lets it run through to the integration,
    // while a bike that stays frozen returns before that.
    EXPECT_EQ(contacts.sums.empty(), !driver) << "a frozen bike ends its step early";
    contacts.sums.clear();
  }
}

// ---- ground, dampers and balance ----

TEST_F(MotorcycleSimulationTest, TheDampersTakeTheCompressionAndTheExcessPushesTheBikeOut) {
  // With a tolerance of 0.02, a depth of 0.05 counts 0.03. From -0.1 this gives -0.07, all of it
  // taken by the spring. From 0.19 it would give 0.22, so the spring stops at 0.2 and 0.02 remains
  // as push.
  const struct {
    float compression, expected, term;
  } cases[] = {
      // 0.05 deep, 0.03 beyond the tolerance: from the rest it fits.
      {-0.1f, -0.07f, 0},
      // Near the end of the travel the excess beyond 0.2 pushes.
      {0.19f, 0.2f, 0.02f},
  };
  for (const auto &c : cases) {
    SimBike *bike = Make();
    bike->SetCompression(c.compression);
    contacts.ground.clear();
    contacts.AddGround(LandLevel(bike), 0, 0.05f);
    contacts.AddGround(LandLevel(bike), 1, 0.05f);
    bike->Step(0.02f);
    const Dampers &dampers = TypeOf(bike).GetDampers();
    float springs = 0;
    // Adds up the expected spring forces from the compression after the step. The spring's present
    // length is the travel less the compression, and its force is the unloaded length minus that,
    // times the stiffness.
    for (int d = 0; d < 2; ++d) {
      ExpectRel(bike->GetSpringCompression()[d], c.expected, "damper " + std::to_string(d));
      const DampedSpring &spring = dampers.GetSpring(d);
      springs += (spring.length - (dampers.GetTravel() - c.expected)) * spring.stiffness;
    }
    // w = 8 / 2; each point's excess pushes mass x 80 x w x term.
    ExpectRel(contacts.Last().force.Y(), -Mass * Gravity + springs + 2 * Mass * 80 * 4 * c.term);
    EXPECT_TRUE(bike->GetLandContact());
  }
}

TEST_F(MotorcycleSimulationTest, TheContactQueryStandsTheBikeOnlyUprightAndRidden) {
  SimBike *bike = Make();
  bike->Step(0.02f);
  // The second step differs from the first in the missing rider alone, so the change of the
  // standing flag is due to that.
  bike->driverBrain = nullptr;
  bike->Step(0.02f);
  ASSERT_EQ(contacts.queries.size(), 2u);
  EXPECT_FLOAT_EQ(contacts.queries[0].tolerance, 0.02f);
  // 1000 / 200 would be 5, so the upper bound of 0.5 applies.
  EXPECT_FLOAT_EQ(contacts.queries[0].factor, 0.5f) << "min(1000 / mass, 0.5)";
  EXPECT_TRUE(contacts.queries[0].standing);
  EXPECT_FALSE(contacts.queries[1].standing);
}

TEST_F(MotorcycleSimulationTest, ABikeLyingWithoutRiderSlidesAlikeEveryWayWithoutRollingResistance) {
  // Static because the texture is given its address, and the surface must outlive the texture and
  // the contact records that refer to it.
  static SurfaceInfo rough;
  rough._roughness = 0.4f;
  Ref<Texture> field = new TextureDummy();
  field->SetSurface(&rough);
  // The speed in model space, with a different positive value on each axis, so a mix-up of axes or
  // a sign would show in the results.
  const Vector3P m(0.1f, 0.2f, 0.3f);
  // The drag of the air in model space (x 10, y 7, z 5 quadratic).
  const Vector3P drag = Vector3P(10 + 0.1f + 2, 10 + 0.28f + 4, 10 + 0.45f + 6) * (Mass / 4500.0f);
  // The weight of one contact, 8 divided by the number of points; with two points, as in the
  // damper test, it is 4.
  const float w = 8;
  SimBike *lying = Make();
  lying->driverBrain = nullptr;
  // Rotates m into world space along with the bike, so the speed along the bike's own axes is
  // still m and the friction, turned back below, can be compared per axis.
  lying->Place(Rolled(90), Rolled(90) * m);
  contacts.AddGround(GeometryLevel(lying), 0, 0.03f).texture = field;
  lying->Step(0.02f);
  const Vector3P friction = lying->VectorWorldToModel(contacts.Last().friction) - drag;
  // One formula with the same constants serves all three axes, which is the point of the test: a
  // bike on its side has no rolling direction. On x it gives (22000 + 700) x 0.04 = 908.
  const auto slide = [&](float v) { return (22000 + v * 7000) * Mass * w * 0.000025f; };
  ExpectRel(friction.X(), slide(m.X()), "x");
  ExpectRel(friction.Y(), slide(m.Y()), "y");
  ExpectRel(friction.Z(), slide(m.Z()), "z");

  // Upright and braked the tyres grip sideways and the terrain resists.
  SimBike *upright = Make();
  upright->driverBrain = nullptr;
  upright->Place(M3Identity, m);
  // The contact record added for the lying bike is still there, so both bikes are measured on the
  // same rough surface.
  upright->Step(0.02f);
  const Vector3P grip = upright->VectorWorldToModel(contacts.Last().friction) - drag;
  const float scale = Mass * w * 0.000025f;
  const float rolling = Mass * 2 * w * 1.0f * 0.00005f;
  // Sideways the tyre term is 220700 x 0.04 = 8828 and forwards 30060 x 0.04 = 1202.4, so the
  // wheels roll far more easily than they slide. The rolling factor 0.16 adds 72 on x and 24 on z.
  ExpectRel(grip.X(), (220000 + 700) * scale + 0.1f * 4500 * rolling, "x");
  ExpectRel(grip.Y(), (10000 + 1600) * scale, "y");
  ExpectRel(grip.Z(), (30000 + 60) * scale + 0.3f * 500 * rolling, "z");
}

TEST_F(MotorcycleSimulationTest, NearTheCameraTheWheelsRaiseDustFromTheSurfaceOnceFastEnough) {
  static SurfaceInfo dusty;
  dusty._dust = 0.4f;
  Ref<Texture> field = new TextureDummy();
  field->SetSurface(&dusty);
  const struct {
    const char *what;
    float vz;
    bool nearCamera;
    int feeds;
    float intensity;
  } cases[] = {
      // dust = min(0.4 x 2.5, 1) = 1; intensity = dust x |vz| x 0.1.
      {"fast", 10, true, 1, 1.0f},
      {"moderate", 3, true, 1, 0.3f},
      {"too slow", 1.5f, true, 0, 0},
      {"far from the camera", 10, false, 0, 0},
  };
  for (const auto &c : cases) {
    // The camera is the switch here: at the origin the bike is close, at 400 m the same speed
    // raises no dust.
    scene.camera = c.nearCamera ? Vector3P(0, 0, 0) : Vector3P(400, 0, 0);
    SimBike *bike = Make();
    bike->Place(M3Identity, Vector3P(0, 0, c.vz));
    // With the engine off there is no drive, so the speed and the contacts alone decide about the
    // dust.
    bike->SetEngineOff(true);
    contacts.ground.clear();
    contacts.AddGround(LandLevel(bike), 0, 0.03f).texture = field;
    contacts.AddGround(LandLevel(bike), 1, 0.03f).texture = field;
    bike->Step(0.02f);
    const EffectsSource &dust = bike->GetLeftDust();
    EXPECT_EQ(dust.GetFeedCount(), c.feeds) << c.what;
    // Without a feed there are no values to look at, and indexing them would run past the end.
    if (c.feeds == 0) continue;
    const AutoArray<float> &v = dust.GetFedValues();
    ASSERT_EQ(v.Size(), 8) << c.what;
    EXPECT_NEAR(v[0], c.intensity, 1e-4f) << c.what << ": intensity";
    EXPECT_NEAR(v[1], 1.0f, 1e-6f) << c.what << ": density, dust x 8 held to 1";
    // The point lies ahead of the wheels' middle by 0.2 s of the speed and
    // 0.1 m up; the dust flies at half the bike's speed.
    EXPECT_NEAR(v[4], c.vz * 0.2f, 0.05f) << c.what << ": point z";
    EXPECT_NEAR(v[7], bike->GetSpeed().Z() * 0.5f, 0.5f) << c.what << ": speed z";
  }
}

TEST_F(MotorcycleSimulationTest, TheBalanceLeansIntoTheTurnAndTheLeanBySpeedDecays) {
  SimBike *bike = Make();
  bike->Place(M3Identity, Vector3P(0, 0, 10));
  // Turn and wish are equal, so the turn does not move during the 0.1 s and the lean target is
  // that of a steady 0.5.
  bike->SetDriving(0, 0, 0.5f, 0.5f);
  bike->SetLean(0.2f, 0);
  bike->SetEngineOff(true);
  // A geometry point instead of a land-contact one gives the balance its ground contact without
  // loading the dampers.
  contacts.AddGround(GeometryLevel(bike), 0, 0.03f);
  bike->Step(0.1f);
  EXPECT_NEAR(bike->GetTurnBySpeed(), 0.2f - 0.1f * 0.05f, 1e-6f);
  // The target up (0.15, 1, 0) normalised against the upright up: the
  // torque about z rolls the bike toward the turn, F = mass x 30 x d.
  const Vector3P target = Vector3P(0.15f, 1, 0).Normalized();
  // The normalised target is about (0.148, 0.989, 0), so d.X is 0.148 and the force 200 x 30 x
  // 0.148 = 890 N. Crossed with the up vector this gives a torque of -890 about z.
  const Vector3P d = target - Vector3P(0, 1, 0);
  const float rollTorque = Vector3P(0, 1, 0).CrossProduct(Vector3P(d.X(), d.Y(), 0) * (Mass * 30)).Z();
  // The drive's turn torque is about y only, and the contact under the
  // wheels' line adds no roll.
  EXPECT_LT(rollTorque, 0.0f);
  EXPECT_NEAR(contacts.Last().torque.Z(), rollTorque, 1e-2f);
}

TEST_F(MotorcycleSimulationTest, AFallenBikeThrowsItsCrewOffOnceTheyMayBe) {
  // With a rider the bike counts as fallen when it is nearly flat: the cosine of 81.37 degrees is
  // 0.15. Without one, 30 degrees on the stand is accepted and 60 is not. The block until 200000
  // lies ahead of the clock's 100000; 0 is long past.
  const struct {
    const char *what;
    float roll;
    bool driver, destroyed, local;
    int32_t noEjectUntil;
    float support;
    int ejected;
  } cases[] = {
      {"up . n = 0.15 with a rider", 81.37f, true, false, true, 0, 1, 1},
      {"too soon after getting on", 81.37f, true, false, true, 200000, 1, 0},
      {"on a remote copy", 81.37f, true, false, false, 0, 1, 0},
      {"destroyed", 0, true, true, true, 0, 1, 1},
      {"upright with a rider", 0, true, false, true, 0, 1, 0},
      {"on its stand without rider", 30, false, false, true, 0, 1, 0},
      {"fallen without rider", 60, false, false, true, 0, 1, 1},
  };
  for (const auto &c : cases) {
    SimBike *bike = Make();
    if (!c.driver) bike->driverBrain = nullptr;
    bike->SetLocal(c.local);
    bike->SetNoEjectUntil(c.noEjectUntil);
    bike->SetPhases(0, c.support);
    if (c.destroyed) bike->SetDamage(1.0f);
    bike->Place(Rolled(c.roll), Vector3P(0, 0, 0));
    // The bikes differ from row to row but the double keeps its records, so the previous row's
    // contact is removed first.
    contacts.ground.clear();
    contacts.AddGround(GeometryLevel(bike), 0, 0.03f);
    bike->Step(0.02f);
    EXPECT_EQ(bike->ejected, c.ejected) << c.what;
  }
}

// ---- penetration, drowning, crash ----

TEST_F(MotorcycleSimulationTest, ADeepContactLiftsThePredictionAndCostsSpeed) {
  SimBike *bike = Make();
  bike->Place(M3Identity, Vector3P(0, 0, 3));
  // The depth of 0.52 less the tolerance of 0.02 gives the 0.5 named below; 0.1 of it is allowed
  // and the rest, 0.4, is lifted.
  contacts.AddGround(GeometryLevel(bike), 0, 0.52f);
  bike->Step(0.02f);
  // Largest depth 0.5: lifted by 0.4; E = 900, f = max(2.5, 0.4 + 1.5),
  // E' = (900 - 2.5 x 200 x 0.4) x 2 / 200 = 7.
  const float predictedY = 0.4f;
  // The double does not move the bike, so this height is the step's own correction of the
  // predicted position.
  EXPECT_NEAR(bike->GetPosition().Y(), predictedY, 1e-4f);
  ExpectRel(bike->GetSpeed().Size(), std::sqrt(7.0f));

  // Back at the origin with the contact still present, the bike is lifted by 0.4 again at a cost
  // of 200 J. At 1 m/s it has only 100 J, so the speed must become exactly zero and not the root
  // of a negative number.
  bike->Place(M3Identity, Vector3P(0, 0, 1));
  bike->Step(0.02f);
  EXPECT_EQ(bike->GetSpeed(), Vector3P(0, 0, 0)) << "the lift takes all the energy";
}

TEST_F(MotorcycleSimulationTest, DeepWaterDrownsTheEngineForGood) {
  SimBike *bike = Make();
  // Water depth is measured against the limit without a solid contact: 0.5 - 0.36 = 0.14, and half
  // of that, 0.07 per second, stays below the cap of 0.2. Over 0.1 s the damage is 0.007.
  contacts.AddGround(GeometryLevel(bike), 0, 0.5f, true);
  bike->Step(0.1f);
  // Against the limit 0.3 x 1.2 = 0.36: dt x min(0.14 x 0.5, 0.2).
  ASSERT_EQ(bike->local.size(), 1u);
  ExpectRel(bike->local[0].value, 0.1f * 0.07f);
  ExpectRel(bike->local[0].radius, Radius);
  EXPECT_TRUE(bike->GetEngineDrowned());
  EXPECT_TRUE(bike->GetWaterContact());

  contacts.ground.clear();
  // Switches the engine on by hand after the water is gone. The drowned flag is what makes the
  // next step switch it off again.
  bike->SetEngineOff(false);
  bike->Step(0.1f);
  EXPECT_TRUE(bike->IsEngineOff()) << "out of the water the engine stays off";

  SimBike *shallow = Make();
  // 0.3 m is below the limit of 0.36 m, so the engine neither drowns nor takes damage.
  contacts.AddGround(GeometryLevel(shallow), 0, 0.3f, true);
  shallow->Step(0.1f);
  EXPECT_TRUE(shallow->local.empty());
  EXPECT_FALSE(shallow->GetEngineDrowned());
}

TEST_F(MotorcycleSimulationTest, AFastHitOnAWallIsACrashThatDamagesBikeAndCrew) {
  // speed2 is the square of the approach speed, as the limits are on the square: 10 crashes and
  // 7.8 does not. deep is a ground contact that lets the bike sink in, and ratio and extra are
  // what the row expects from mass and sinking.
  const struct {
    const char *what;
    float speed2;
    bool water;
    float mass;
    uint8_t destruct;
    float deep, ratio, extra;
    int kind;
  } cases[] = {
      // The ratio 2 (400 kg against 200) counts 1.
      {"a wall", 10, false, 400, Object::DestructBuilding, 0, 1, 0, Transport::CrashDefault},
      {"a wall in water", 10, true, 400, Object::DestructBuilding, 0, 1, 0, Transport::CrashWater},
      {"too slow", 7.8f, false, 400, Object::DestructBuilding, 0, 1, 0, Transport::CrashNone},
      // A tree of 50 kg: the ratio 0.25; sinking 0.4 beyond the allowed
      // 0.1 adds 0.1 to the crash and makes the ratio count 1.
      {"a tree", 10, false, 50, Object::DestructTree, 0, 0.25f, 0, Transport::CrashDefault},
      {"a tree, sunk in", 10, false, 50, Object::DestructTree, 0.52f, 1, 0.1f, Transport::CrashDefault},
  };
  for (const auto &c : cases) {
    Ref<HitObject> wall = new HitObject(c.mass, 0);
    wall->SetDestructType(c.destruct);
    contacts.objects.clear();
    contacts.ground.clear();
    SimBike *bike = Make();
    contacts.AddObject(wall, Vector3P(0, 0, 1), 0.01f);
    if (c.water) contacts.AddGround(GeometryLevel(bike), 0, 0.1f, true);
    if (c.deep > 0) contacts.AddGround(GeometryLevel(bike), 0, c.deep);
    const float v = std::sqrt(c.speed2);
    bike->Place(M3Identity, Vector3P(0, 0, v));
    bike->Step(0.02f);
    EXPECT_EQ(bike->GetCrashKind(), c.kind) << c.what;
    if (c.kind == Transport::CrashNone) {
      EXPECT_TRUE(bike->crashes.empty()) << c.what;
      EXPECT_TRUE(bike->crew.empty()) << c.what;
      continue;
    }
    // The crash amount (|u| - 2) x 0.3 (+ the sinking); h = (u^2 - 3) / 49.
    const float crash = (v - 2) * 0.3f + c.extra;
    // At speed2 = 10 the first amount is 0.349 and h is 7 / 49 = 0.143, so h is the smaller and
    // sets the damage. The 50 kg tree takes a quarter of it, 0.036. The volume above follows the
    // first amount without this cap.
    const float amount = std::min(crash, (c.speed2 - 3) / 49) * c.ratio;
    ExpectRel(bike->GetCrashVolume(), crash * 0.2f, c.what);
    ASSERT_EQ(bike->crashes.size(), 1u) << c.what;
    ExpectRel(bike->crashes[0].value, amount * TypeOf(bike).GetInvArmor(), c.what);
    ASSERT_EQ(bike->crew.size(), 1u) << c.what;
    ExpectRel(bike->crew[0], amount * 0.03f, c.what);
    // The bike bounces off: 0.5 m/s back along its approach.
    if (c.deep == 0) ExpectRel(bike->GetSpeed().Z(), 0.5f, c.what);
  }
}

// ---- objects ----

TEST_F(MotorcycleSimulationTest, AStaticObjectTakesTheMergedImpactOnce) {
  // The hit grows with the square of the speed, which is why the second record counts so little:
  // 25 at 5 m/s against 0.25 at 0.5 m/s. Both go into one delivery of 5.05.
  const struct {
    float invArmor;
    int records;
    std::vector<float> hits;
  } cases[] = {
      // 0.1 x 25 x 200 x 0.01 x 0.2 = 1.
      {0.1f, 1, {1}},
      // The first record bounces the bike back to 0.5 m/s: the second hits
      // with 0.5 x 0.25 x 200 x 0.01 x 0.2.
      {0.5f, 2, {5, 0.05f}},
  };
  // Declared outside the loop because the last bike is used again afterwards for the steps that
  // must not query objects.
  SimBike *bike = nullptr;
  for (const auto &c : cases) {
    Ref<HitObject> wall = new HitObject(100, c.invArmor);
    contacts.objects.clear();
    for (int i = 0; i < c.records; ++i) contacts.AddObject(wall, Vector3P(0.2f * float(i), 0, 1), 0.01f);
    bike = Make();
    bike->Place(M3Identity, Vector3P(0, 0, 5));
    bike->Step(0.02f);
    ASSERT_EQ(wall->hits.size(), c.hits.size()) << c.invArmor;
    float sum = 0;
    for (size_t i = 0; i < c.hits.size(); ++i) {
      ExpectRel(wall->hits[i], c.hits[i]);
      sum += c.hits[i];
    }
    ASSERT_EQ(wall->delivered.size(), 1u) << "merged per object";
    ExpectRel(wall->delivered[0], sum);
    EXPECT_TRUE(bike->GetObjectContact());
  }

  // No object query at coarse importance or on a remote copy.
  const int queries = contacts.objectQueries;
  bike->Step(0.02f, 2);
  bike->SetLocal(false);
  bike->Step(0.02f, 0);
  EXPECT_EQ(contacts.objectQueries, queries);
}

TEST_F(MotorcycleSimulationTest, AnEntityInContactReceivesTheSummedImpulseAndNoneFromTheSamePlace) {
  SimBike *bike = Make();
  Ref<SimBike> other = Make();
  other->driverBrain = nullptr;
  // Both bikes weigh 200 kg, so the mass ratio of 1 is held to 0.3. The first row gives 2 x 0.02 x
  // 200 x 5 x 0.15 = 6. In the second the distance is 0 and would be a divisor, so the result must
  // be zero and finite.
  const struct {
    Vector3P at;
    float share;
  } cases[] = {
      // share = clamp(-0.2 x (-v) . p / |p|^2, 0, 1) x clamp(m / m', 0, 0.3):
      // 0.2 x 5 x 2 / 4 = 0.5, x 0.3.
      {Vector3P(0, 0, 2), 0.5f * 0.3f},
      {Vector3P(0, 0, 0), 0},
  };
  for (const auto &c : cases) {
    Matrix4P frame = MIdentity;
    frame.SetPosition(c.at);
    other->SetTransform(frame);
    // Clears what the previous row left, as the impulses add up on the receiving bike.
    other->SetImpulse(Vector3P(0, 0, 0));
    contacts.objects.clear();
    contacts.AddObject(other, Vector3P(0.2f, 0, 1), 0.01f);
    contacts.AddObject(other, Vector3P(-0.2f, 0, 1), 0.01f);
    bike->Place(M3Identity, Vector3P(0, 0, 5));
    bike->SetTransform(MIdentity);
    bike->SetSpeed(Vector3P(0, 0, 5));
    bike->Step(0.02f);
    // Two records, each dt x mass x speed x share.
    EXPECT_NEAR(other->GetImpulseForce().Z(), 2 * 0.02f * Mass * 5 * c.share, 1e-4f) << c.at.Z();
    EXPECT_TRUE(other->GetImpulseForce().IsFinite());
  }
}

// The queues of merged hits and impulses hold their object by a link: one
// gone before the delivery receives nothing.
TEST_F(MotorcycleSimulationTest, AHitOrImpulseForAnObjectGoneMeanwhileIsDropped) {
  SimBike *bike = Make();
  int deliveries = 0;
  {
    ContactHitQueue hits(bike);
    Ref<HitObject> wall = new HitObject(100, 0.1f), kept = new HitObject(100, 0.1f);
    wall->deliveries = kept->deliveries = &deliveries;
    wall->HitBy(hits.For(wall), bike, 1.0f, Vector3P(0, 0, 0));
    // Drops the last reference while a hit is pending. The queue's link does not keep the wall
    // alive, so it is destroyed here and the pending hit has no receiver.
    wall = nullptr;
    kept->HitBy(hits.For(kept), bike, 1.0f, Vector3P(0, 0, 0));
    hits.Flush();
    EXPECT_EQ(kept->delivered.size(), 1u) << "the one still there takes its hit";
  }
  // Checked after the block, so a delivery made while the queue is destroyed would be counted too.
  EXPECT_EQ(deliveries, 1);
  {
    ContactImpulseQueue impulses;
    Ref<SimBike> other = Make();
    // Make has put the bike into the fixture's list; taking it out leaves other as the sole owner,
    // and setting that to null below really destroys the bike.
    bikes.pop_back();
    SimBike *kept = Make();
    kept->SetImpulse(Vector3P(0, 0, 0));
    impulses.Add(other, Vector3P(0, 0, 1), Vector3P(0, 0, 0));
    other = nullptr;
    // Switching to the next entity delivers the pending impulse to nothing.
    impulses.Add(kept, Vector3P(0, 0, 2), Vector3P(0, 1, 0));
    impulses.Flush();
    EXPECT_FLOAT_EQ(kept->GetImpulseForce().Z(), 2) << "the one still there takes its impulse";
    EXPECT_FLOAT_EQ(kept->GetImpulseTorque().Y(), 1);
  }
}

// ---- freezing ----

TEST_F(MotorcycleSimulationTest, AStillBrakedBikeOnLandFreezes) {
  // With a rider the limit on the squared speed lies between 0.4 and 0.5, without one between 1.4
  // and 1.5. The last two rows are slow enough at 0.04 but stay awake, one for the water contact,
  // the other for the released brake.
  const struct {
    float speed2;
    bool driver, water, brake;
    bool frozen;
  } cases[] = {
      {0.4f, true, false, true, true},  {0.5f, true, false, true, false}, {1.4f, false, false, true, true},
      {1.5f, false, false, true, false}, {0.04f, true, true, true, false}, {0.04f, true, false, false, false},
  };
  for (const auto &c : cases) {
    SimBike *bike = Make();
    if (!c.driver) bike->driverBrain = nullptr;
    bike->SetPilotBrake(c.brake);
    contacts.ground.clear();
    contacts.AddGround(GeometryLevel(bike), 0, 0.03f);
    if (c.water) contacts.AddGround(GeometryLevel(bike), 1, 0.05f, true);
    bike->Place(M3Identity, Vector3P(std::sqrt(c.speed2), 0, 0));
    bike->Step(0.02f);
    EXPECT_EQ(bike->IsStopped(), c.frozen) << c.speed2 << " driver " << c.driver << " water " << c.water;
  }
}

} // namespace motosimtest
