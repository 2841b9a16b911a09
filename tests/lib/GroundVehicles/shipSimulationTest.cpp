// The boat's step: the engine and brake rules, the throttles with their
// trim, fuel, the drive of both engines, buoyancy and planing, sinking and
// deletion of a wreck, the water resistance, the righting torque, object
// and shore contacts with the crash sound, holding still on the brake, the
// spray and engine effects, and the AI boat's flags and network hold. The
// contacts come from a double of the collision queries and the sums are
// read by a recording integration, which leaves the motion alone.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/destructionEntities.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/GroundVehicles/carCollisionsContactResolver.hpp"
#include "lib/GroundVehicles/ship.hpp"
#include "lib/GroundVehicles/shipType.hpp"
#include "lib/Vehicles/transportContacts.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/AirVehicles/flatLandFixture.hpp"
#include "tests/lib/GroundVehicles/shipFixture.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace shipsimtest {

using testsupport::ExpectNear;

constexpr float Light = 2000;
constexpr float Heavy = 900000;
constexpr float Gravity = 9.8066f;
constexpr float Dt = 0.1f;
// The boat floats at this height over flat ground 2 m under the sea.
const Vector3P Start(1000, 1.5f, 1000);

std::string Config() {
  std::string text = "class CfgVehicles {\n";
  text += shiptest::ShipClass("Boat", "maxSpeed = 36; armor = 10; fuelCapacity = 50;");
  text += shiptest::ShipClass("Moored", "maxSpeed = 0; armor = 10; fuelCapacity = 50;");
  text += "};\n";
  return text;
}

// A boat type of shape size 10 (each engine 5 m off the keel) with its
// spray and engine points.
class SimShipType : public ShipType {
public:
  using ShipType::ShipType;
  // The values stay set when the model data are bound again.
  void InitShape() override {
    ShipType::InitShape();
    Place();
  }
  void Place() {
    _shapeSize = 10;
    _leftWaterEffectPos = Vector3P(-1, 0, 4);
    _rightWaterEffectPos = Vector3P(1, 0, 4);
    _leftEngineEffectPos = Vector3P(-0.5f, 0, -3);
    _rightEngineEffectPos = Vector3P(0.5f, 0, -3);
  }
};

// A boat of the mass and bounding radius the test gives, whose members the
// test sets and which the network may hold still.
class TestBoat : public ShipWithAI {
public:
  TestBoat(ShipType *type, float mass) : ShipWithAI(type, nullptr), mass(mass) {}
  float GetMass() const override { return mass; }
  float GetInvMass() const override { return 1 / mass; }
  float GetRadius() const override { return radius; }
  bool IsSimulationSuspended() const override { return suspended; }
  void SetThrusts(float left, float right, float leftWanted, float rightWanted) {
    _thrustL = left;
    _thrustR = right;
    _thrustLWanted = leftWanted;
    _thrustRWanted = rightWanted;
  }
  void SetTrim(float trim) { _turnSpeedWanted = trim; }
  void SetSink(float sink) { _sink = sink; }
  void SetAngVelocity(const Vector3P &value) { _angVelocity = value; }
  void SetModelSpeed(const Vector3P &speed) {
    SetSpeed(Transform().Rotate(speed));
    UpdateModelSpeed();
  }
  float mass;
  float radius = 5;
  bool suspended = false;
};

// A plain object of the mass.
class Block : public Object {
public:
  explicit Block(float mass) : Object(nullptr, CreateObjectId{}), _mass(mass) {}
  float GetMass() const override { return _mass; }
  float GetInvMass() const override { return 1 / _mass; }

private:
  float _mass;
};

// An object that answers as a car.
class CarBlock : public Block {
public:
  using Block::Block;
  bool IsKindOf(const ObjectClassToken &token) const override {
    return &token == &CarClassToken || Block::IsKindOf(token);
  }
};

// The collision double: the same records at every query; the sums handed
// to the integration are recorded and the motion left alone, but for the
// angular velocity the integration may be told to give.
class ShipContacts : public TransportContactHooks {
public:
  ShipContacts() : _previous(SetTransportContactHooks(this)) {}
  ~ShipContacts() override { SetTransportContactHooks(_previous); }
  int LevelContacts(Transport &, GroundContactArray &result, const Matrix4P &, float tolerance, float factor,
                    bool allowLandContact) override {
    ++groundQueries;
    lastTolerance = tolerance;
    lastFactor = factor;
    lastAllowLandContact = allowLandContact;
    for (const GroundContactInfo &info : ground) result.Add(info);
    return int(ground.size());
  }
  void ObjectContacts(Transport &, CollisionBuffer &result, const Matrix4P &) override {
    for (const CollisionInfo &info : objects) result.Add(info);
  }
  void Integrate(Transport &vehicle, float, const TransportContactSums &s) override {
    sums.push_back(s);
    if (integratedAngVelocity)
      if (auto *boat = dynamic_cast<TestBoat *>(&vehicle)) boat->SetAngVelocity(*integratedAngVelocity);
  }
  void Clear() {
    ground.clear();
    objects.clear();
    sums.clear();
  }
  // A contact under the boat's predicted centre (its forces turn nothing).
  void Add(const TestBoat &boat, float depth, int water, Texture *texture = nullptr) {
    GroundContactInfo info;
    info.pos = boat.PredictTransform(Dt).Position() - Vector3P(0, 1, 0);
    info.depth = depth;
    info.water = water;
    info.texture = texture;
    ground.push_back(info);
  }
  void Water(const TestBoat &boat, float depth) { Add(boat, depth, 1); }
  void Land(const TestBoat &boat, float depth, Texture *texture = nullptr) { Add(boat, depth, 0, texture); }
  void Touch(Object *object, const Vector3P &normal, float depth) {
    CollisionInfo info;
    info.object = object;
    info.pos = Start;
    info.dirOut = normal;
    info.under = depth;
    objects.push_back(info);
  }
  std::vector<GroundContactInfo> ground;
  std::vector<CollisionInfo> objects;
  std::vector<TransportContactSums> sums;
  std::optional<Vector3P> integratedAngVelocity;
  int groundQueries = 0;
  float lastTolerance = 0, lastFactor = 0;
  bool lastAllowLandContact = false;

private:
  TransportContactHooks *_previous;
};

class ShipSimulationTest : public airtest::FlatLandTest {
protected:
  void SetUp() override {
    SetUpLand(Config(), Vector3P(1000, 0, 1000));
    LandscapeTestAccess::SetSeaLevel(*land, 2.0f);
    type = Load("Boat");
  }
  Ref<SimShipType> Load(const char *name) {
    Ref<SimShipType> loaded = typetest::LoadType<SimShipType>(name);
    loaded->Place();
    return loaded;
  }
  void TearDown() override {
    boats.clear();
    type = nullptr;
    airtest::FlatLandTest::TearDown();
  }
  // A running boat with fuel and the brake off, upright at the start point,
  // at rest, with no contacts from a last step.
  TestBoat &New(float mass, ShipType *of = nullptr) {
    Ref<TestBoat> made = new TestBoat(of ? of : type.GetRef(), mass);
    made->SetTransform(Matrix4P(M3Identity, Start));
    made->SetFuel(50);
    made->SetEngineOff(false);
    made->SetPilotBrake(false);
    made->SetContacts(false, false, false);
    boats.push_back(made);
    return *made;
  }
  // The boat's own step, the AI boat's flags left as the test set them.
  const TransportContactSums &Step(TestBoat &boat, float deltaT = Dt) {
    contacts.sums.clear();
    boat.Ship::Simulate(deltaT, SimulationImportance(0));
    EXPECT_EQ(contacts.sums.size(), 1u);
    static const TransportContactSums none;
    return contacts.sums.empty() ? none : contacts.sums.back();
  }
  // The buoyancy of the step: the lift over the weight.
  static float Buoyancy(const TestBoat &boat, const TransportContactSums &sums) {
    return sums.force.Y() + boat.mass * Gravity;
  }

  Ref<SimShipType> type;
  std::vector<Ref<TestBoat>> boats;
  ShipContacts contacts;
};

// ---- controls ----

TEST_F(ShipSimulationTest, AnEngineThatIsOffOrAWreckOrOverturnedBrakesAndDropsTheWishes) {
  const struct {
    bool dead, overturned, engineOff;
  } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
  for (const auto &c : cases) {
    TestBoat &boat = New(Light);
    boat.SetDead(c.dead);
    boat.SetUpsideDown(c.overturned);
    boat.SetEngineOff(c.engineOff);
    boat.SetThrusts(0, 0, 1, 1);
    Step(boat);
    EXPECT_TRUE(boat.IsEngineOff()) << c.dead << c.overturned;
    EXPECT_TRUE(boat.GetPilotBrake()) << c.dead << c.overturned;
    EXPECT_EQ(boat.GetThrustLWanted(), 0.0f);
    EXPECT_EQ(boat.GetThrustRWanted(), 0.0f);
  }
  // A running boat keeps its wishes.
  TestBoat &running = New(Light);
  running.SetThrusts(0, 0, 1, 1);
  Step(running);
  EXPECT_FALSE(running.IsEngineOff());
  EXPECT_FALSE(running.GetPilotBrake());
  EXPECT_EQ(running.GetThrustLWanted(), 1.0f);
}

TEST_F(ShipSimulationTest, TheThrottlesFollowTheWishesWithTheTrimAndStayWithinFullThrottle) {
  const struct {
    float left, right, trim, afterLeft, afterRight, afterTrim;
  } cases[] = {
      // From rest towards 0.8 and 1.2.
      {0, 0, 0.2f, 0.1f, 0.1f, 0.195f},
      // Near the target the left throttle stops on it; the right one is
      // held at full throttle.
      {0.75f, 0.95f, 0.2f, 0.8f, 1.0f, 0.195f},
      // The trim fades to 0, not past it.
      {1, 1, 0.003f, 0.997f, 1.0f, 0.0f},
      {1, 1, -0.003f, 1.0f, 0.997f, 0.0f},
  };
  for (const auto &c : cases) {
    TestBoat &boat = New(Light);
    boat.SetThrusts(c.left, c.right, 1, 1);
    boat.SetTrim(c.trim);
    Step(boat);
    EXPECT_NEAR(boat.GetThrustL(), c.afterLeft, 1e-6f) << c.left << " " << c.trim;
    EXPECT_NEAR(boat.GetThrustR(), c.afterRight, 1e-6f) << c.right << " " << c.trim;
    EXPECT_NEAR(boat.GetTurnSpeedWanted(), c.afterTrim, 1e-7f) << c.trim;
  }
}

TEST_F(ShipSimulationTest, TheRotorPhasesGrowWithTheThrottles) {
  TestBoat &boat = New(Light);
  boat.SetThrusts(0.5f, -0.2f, 0.5f, -0.2f);
  Step(boat);
  Step(boat);
  EXPECT_NEAR(boat.GetRotorPhase(), 2 * Dt * 0.3f, 1e-6f);
  EXPECT_NEAR(boat.GetRotorLPhase(), 2 * Dt * 0.5f, 1e-6f);
  EXPECT_NEAR(boat.GetRotorRPhase(), 2 * Dt * -0.2f, 1e-6f);
}

TEST_F(ShipSimulationTest, FuelBurnsWithTheThrottlesAndTheEngineStopsWhenItRunsOut) {
  TestBoat &boat = New(Light);
  boat.SetThrusts(0.5f, 0.5f, 0.5f, 0.5f);
  Step(boat, 1.0f);
  EXPECT_NEAR(boat.GetFuel(), 50 - 0.02f, 1e-5f);
  EXPECT_FALSE(boat.IsEngineOff());

  TestBoat &dry = New(Light);
  dry.SetFuel(0.0005f);
  Step(dry);
  EXPECT_EQ(dry.GetFuel(), 0.0f);
  EXPECT_TRUE(dry.IsEngineOff());

  // A stopped engine burns nothing.
  TestBoat &off = New(Light);
  off.SetEngineOff(true);
  Step(off, 1.0f);
  EXPECT_EQ(off.GetFuel(), 50.0f);
}

// ---- drive ----

TEST_F(ShipSimulationTest, TheEnginesDriveByTheContactsOfTheLastStep) {
  const struct {
    float mass, vz, left, right;
    bool land, water;
    float force, torque;
  } cases[] = {
      // k = 36 x 0.0026 x 3 = 0.2808, v = 1: both engines 2.
      {Light, 5, 1, 1, false, true, 2246.4f, 0},
      // Left 2, right -1: the boat turns left.
      {Light, 5, 1, 0, false, true, 561.6f, -8424},
      // On the shore only: k x 0.3.
      {Light, 5, 1, 1, true, false, 673.92f, 0},
      // Without the planing factor.
      {Heavy, 5, 1, 1, false, true, 336960, 0},
      // Beyond the speed the engines hold it back; full astern is limited.
      {Light, 20, 1, 1, false, true, -1123.2f, 0},
      {Light, 5, -1, -1, false, true, -3369.6f, 0},
      // No contact: no drive.
      {Light, 5, 1, 1, false, false, 0, 0},
  };
  for (const auto &c : cases) {
    // The drive is what the contacts add to the same step without them.
    TestBoat &free = New(c.mass);
    free.SetThrusts(c.left, c.right, c.left, c.right);
    free.SetModelSpeed(Vector3P(0, 0, c.vz));
    const float base = Step(free).force.Z();

    TestBoat &boat = New(c.mass);
    boat.SetThrusts(c.left, c.right, c.left, c.right);
    boat.SetModelSpeed(Vector3P(0, 0, c.vz));
    boat.SetContacts(c.land, false, c.water);
    const TransportContactSums &sums = Step(boat);
    const float tolerance = std::fabs(c.force) * 1e-5f + 1e-3f;
    EXPECT_NEAR(sums.force.Z() - base, c.force, tolerance) << c.mass << " " << c.vz << " " << c.left;
    EXPECT_NEAR(sums.torque.Y(), c.torque, std::fabs(c.torque) * 1e-5f + 1e-3f) << c.left << " " << c.right;
  }
}

TEST_F(ShipSimulationTest, ABoatWithoutTopSpeedGetsNoDriveAndNoUndefinedForce) {
  Ref<SimShipType> moored = Load("Moored");
  TestBoat &boat = New(Light, moored);
  boat.SetThrusts(1, 1, 1, 1);
  boat.SetContacts(false, false, true);
  const TransportContactSums &sums = Step(boat);
  EXPECT_TRUE(sums.force.IsFinite());
  EXPECT_TRUE(sums.torque.IsFinite());
  EXPECT_EQ(sums.force.Z(), 0.0f);
}

// ---- buoyancy ----

TEST_F(ShipSimulationTest, WaterCarriesTheBoatByDepthAndAPlaningBoatByItsSpeed) {
  const float plain = Heavy * 0.1397787f;
  const struct {
    float mass, vz, depth, sink, lift;
    bool water;
  } cases[] = {
      // 1.5 m deep is 1 m after the tolerance.
      {Heavy, 0, 1.5f, 0, plain, true},
      {Heavy, 10, 1.5f, 0, plain, true},
      // A sunk wreck lies lower in the water (it had no water contact
      // before, so it sinks no further in this step).
      {Heavy, 0, 1.5f, 0.4f, plain * 0.6f, true},
      {Heavy, 0, 0.7f, 0.4f, 0, false},
      // A light boat: 20 times at rest, up to 120 times planing.
      {Light, 0, 1.5f, 0, Light * 0.1397787f * 20, true},
      {Light, 10, 1.5f, 0, Light * 0.1397787f * 80, true},
      {Light, 20, 1.5f, 0, Light * 0.1397787f * 120, true},
      // Going astern counts as at rest.
      {Light, -5, 1.5f, 0, Light * 0.1397787f * 20, true},
      // Above the tolerance the point does not touch.
      {Light, 0, 0.4f, 0, 0, false},
  };
  for (const auto &c : cases) {
    TestBoat &boat = New(c.mass);
    boat.SetEngineOff(true);
    boat.SetModelSpeed(Vector3P(0, 0, c.vz));
    boat.SetDead(c.sink > 0);
    boat.SetSink(c.sink);
    contacts.Clear();
    contacts.Water(boat, c.depth);
    const TransportContactSums &sums = Step(boat);
    EXPECT_NEAR(Buoyancy(boat, sums), c.lift, c.lift * 1e-5f + c.mass * 1e-6f) << c.mass << " " << c.vz;
    EXPECT_EQ(boat.GetWaterContact(), c.water) << c.depth << " " << c.sink;
  }
  // The query: tolerance 0.5, factor 1, the land-contact level allowed.
  EXPECT_EQ(contacts.lastTolerance, 0.5f);
  EXPECT_EQ(contacts.lastFactor, 1.0f);
  EXPECT_TRUE(contacts.lastAllowLandContact);
}

// ---- sinking ----

TEST_F(ShipSimulationTest, AWreckInWaterSinksAndLosesItsSmokeOnceDeep) {
  TestBoat &boat = New(Light);
  boat.radius = 30;
  boat.SetDead(true);
  boat.SetContacts(false, false, true);
  Ref<DestructionEffects> wreck = new DestructionEffects();
  boat.SetDestructionEntity(wreck);
  // Deep enough to stay in contact however deep the wreck has sunk.
  contacts.Water(boat, 60);
  Step(boat);
  EXPECT_NEAR(boat.GetSink(), 0.033f, 1e-6f);
  // The wreck's effects started at once; it is drawn destroyed.
  EXPECT_EQ(wreck->GetExplosionTime(), IExplosion::TimeEarliest);
  EXPECT_TRUE(boat.GetIsDestroyed());
  EXPECT_FALSE(wreck->IsDeleted());

  boat.SetSink(2.99f);
  Step(boat);
  EXPECT_NEAR(boat.GetSink(), 3.023f, 1e-5f);
  EXPECT_TRUE(wreck->IsDeleted());

  // It sinks no deeper than 50 m.
  boat.radius = 100;
  boat.SetSink(49.99f);
  Step(boat);
  EXPECT_EQ(boat.GetSink(), 50.0f);
}

TEST_F(ShipSimulationTest, AWreckGoneUnderIsDeletedAndItsStepEndsThereUnlessItLiesOnTheShore) {
  const struct {
    bool land;
    bool deleted;
  } cases[] = {{false, true}, {true, false}};
  for (const auto &c : cases) {
    TestBoat &boat = New(Light);
    boat.SetDead(true);
    boat.SetModelSpeed(Vector3P(0, 0, 5));
    boat.SetContacts(c.land, false, true);
    // Twice the bounding radius of 5 m.
    boat.SetSink(9.98f);
    contacts.Clear();
    contacts.Water(boat, 20);
    boat.Ship::Simulate(Dt, SimulationImportance(0));
    EXPECT_NEAR(boat.GetSink(), 10.013f, 1e-5f);
    EXPECT_EQ(boat.IsDeleted(), c.deleted) << c.land;
    // A deleted boat is neither integrated nor moved, and shows nothing.
    EXPECT_EQ(contacts.sums.size(), c.deleted ? 0u : 1u) << c.land;
    EXPECT_EQ(boat.GetPosition() == Start, c.deleted) << c.land;
    EXPECT_EQ(boat.GetLeftWater().GetFeedCount(), c.deleted ? 0 : 1) << c.land;
  }
  // Without water contact in the last step the wreck does not sink.
  TestBoat &dry = New(Light);
  dry.SetDead(true);
  dry.SetSink(1);
  Step(dry);
  EXPECT_EQ(dry.GetSink(), 1.0f);
}

TEST_F(ShipSimulationTest, ARepairedBoatFloatsUpAgain) {
  const struct {
    float sink, after;
  } cases[] = {{1.0f, 0.967f}, {0.01f, 0.0f}, {0.0f, 0.0f}};
  for (const auto &c : cases) {
    TestBoat &boat = New(Light);
    boat.SetContacts(false, false, true);
    boat.SetSink(c.sink);
    Step(boat);
    EXPECT_NEAR(boat.GetSink(), c.after, 1e-6f) << c.sink;
  }
}

// ---- resistance and righting ----

TEST_F(ShipSimulationTest, TheHullMeetsTheWaterResistanceOfItsModelSpeed) {
  TestBoat &boat = New(Light);
  boat.SetEngineOff(true);
  boat.SetModelSpeed(Vector3P(1, 0, 2));
  const TransportContactSums &sums = Step(boat);
  ExpectNear(sums.force, Vector3P(-1100, -Light * Gravity, -12.666667f), 1e-2f);
  ExpectNear(sums.friction, Vector3P(50, 0, 5) * (Light / 60000), 1e-5f);
  // Turned a quarter to the right, the same resistance acts along the
  // turned axes.
  TestBoat &turned = New(Light);
  turned.SetEngineOff(true);
  Matrix3P right;
  right.SetRotationY(-1.5707964f);
  turned.SetTransform(Matrix4P(right, Start));
  turned.SetModelSpeed(Vector3P(1, 0, 2));
  const TransportContactSums &rotated = Step(turned);
  ExpectNear(rotated.force, Vector3P(-12.666667f, -Light * Gravity, 1100), 1e-2f);
}

TEST_F(ShipSimulationTest, InWaterTheBoatIsRightedTowardsItsWantedUpVector) {
  Matrix3P pitchSmall, pitchLarge, rollSmall, rollLarge, east;
  pitchSmall.SetRotationX(0.1f);
  pitchLarge.SetRotationX(0.5f);
  rollSmall.SetRotationZ(0.1f);
  rollLarge.SetRotationZ(0.5f);
  east.SetRotationY(-1.5707964f);
  const struct {
    const char *name;
    float mass, vz;
    Matrix3P orientation;
    Vector3P torque;
  } cases[] = {
      // A planing boat lifts its bow: (0, 1, -0.08) normalised.
      {"bow up", Light, 10, M3Identity, Vector3P(-15949.044f, 0, 0)},
      // Astern the lean is held to 0.1.
      {"astern", Light, -20, M3Identity, Vector3P(19900.744f, 0, 0)},
      // The lean is taken in the frame of the heading.
      {"heading east", Light, 10, east, Vector3P(0, 0, 15949.044f)},
      {"heavy level", Heavy, 10, M3Identity, Vector3P(0, 0, 0)},
      // Pitch errors are held to 0.3 in model space; roll errors are held
      // to 0.3 and then taken at a fifth.
      {"pitched", Heavy, 0, pitchSmall, Vector3P(-8985007.5f, 0, 0)},
      {"pitched far", Heavy, 0, pitchLarge, Vector3P(-33612316, 0, 0)},
      {"rolled", Heavy, 0, rollSmall, Vector3P(0, 0, -1868642.3f)},
      {"rolled far", Heavy, 0, rollLarge, Vector3P(0, 0, -14656532)},
  };
  for (const auto &c : cases) {
    TestBoat &boat = New(c.mass);
    boat.SetEngineOff(true);
    boat.SetTransform(Matrix4P(c.orientation, Start));
    boat.SetModelSpeed(Vector3P(0, 0, c.vz));
    contacts.Clear();
    contacts.Water(boat, 1.5f);
    const TransportContactSums &sums = Step(boat);
    const float tolerance = c.torque.Size() * 1e-5f + 1e-2f;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(sums.torque[i], c.torque[i], tolerance) << c.name << " axis " << i;
  }
  // Out of the water nothing rights the boat.
  TestBoat &dry = New(Heavy);
  dry.SetEngineOff(true);
  dry.SetTransform(Matrix4P(pitchLarge, Start));
  contacts.Clear();
  EXPECT_EQ(Step(dry).torque.SquareSize(), 0.0f);
}

// ---- contacts ----

TEST_F(ShipSimulationTest, ADeepObjectContactPushesTheBoatOutAndTakesItsSpeed) {
  Ref<Block> heavy = new Block(200), light = new Block(50);
  Ref<Block> car = new CarBlock(200);
  // Another boat drifting along x.
  TestBoat &drifting = New(300);
  drifting.SetSpeed(Vector3P(1, 0, 0));
  const Vector3P side(1, 0, 0), up(0, 1, 0);
  const struct {
    const char *name;
    Object *object;
    Vector3P normal;
    float depth;
    Vector3P speed, push, after;
    int crashKind;
    float crashVolume;
  } cases[] = {
      // The relative speed of 3 keeps its energy and is shortened to 2:
      // crash amount 0.3.
      {"wall", heavy, side, 0.3f, {-3, 0, 0}, side * 0.01f, {-2, 0, 0}, Transport::CrashDefault, 0.15f},
      // Against a moving object the relative speed counts.
      {"boat", &drifting, side, 0.3f, {-2, 0, 0}, side * 0.01f, {-1, 0, 0}, Transport::CrashDefault, 0.15f},
      // Pushed up, a slow boat has too little energy left: it takes the
      // object's speed.
      {"from below", heavy, up, 0.3f, {0, -0.2f, 0}, up * 0.01f, {0, 0, 0}, Transport::CrashNone, 0},
      // A light object holds nothing.
      {"light", light, side, 0.3f, {-3, 0, 0}, {0, 0, 0}, {-3, 0, 0}, Transport::CrashNone, 0},
      // A car is not pushed out of and keeps no speed from.
      {"car", car, side, 0.3f, {-3, 0, 0}, {0, 0, 0}, {-3, 0, 0}, Transport::CrashNone, 0},
      // A shallow contact only pushes with its spring.
      {"shallow", heavy, side, 0.15f, {-3, 0, 0}, {0, 0, 0}, {-3, 0, 0}, Transport::CrashNone, 0},
  };
  for (const auto &c : cases) {
    TestBoat &boat = New(Light);
    boat.SetEngineOff(true);
    boat.SetSpeed(c.speed);
    const Vector3P end = boat.PredictTransform(Dt).Position();
    contacts.Clear();
    contacts.Touch(c.object, c.normal, c.depth);
    Step(boat);
    EXPECT_TRUE(boat.GetObjectContact()) << c.name;
    ExpectNear(boat.GetPosition() - end, c.push, 1e-5f);
    ExpectNear(boat.GetSpeed(), c.after, 1e-5f);
    EXPECT_TRUE(boat.GetSpeed().IsFinite()) << c.name;
    EXPECT_EQ(boat.GetCrashKind(), c.crashKind) << c.name;
    EXPECT_NEAR(boat.GetCrashVolume(), c.crashVolume, 1e-6f) << c.name;
    EXPECT_EQ(boat.GetTotalDamage(), 0.0f) << c.name;
  }
}

TEST_F(ShipSimulationTest, RunningDeepAgroundLiftsTheBoatAndTakesSpeedAway) {
  const struct {
    float depth, speed, lift, after;
  } cases[] = {
      // 5 m deep is 4.5 m after the tolerance: lifted by 0.5; the speed of
      // 3 keeps (9000 - 2.5 x 2000 x 0.5) J.
      {5.0f, 3, 0.5f, 2.5495098f},
      // The lift takes more energy than there is: the boat stops.
      {5.0f, 1, 0.5f, 0},
      // Up to 4 m deep nothing lifts.
      {4.5f, 3, 0, 3},
  };
  for (const auto &c : cases) {
    TestBoat &boat = New(Light);
    boat.SetEngineOff(true);
    boat.SetModelSpeed(Vector3P(0, 0, c.speed));
    const Vector3P end = boat.PredictTransform(Dt).Position();
    contacts.Clear();
    contacts.Land(boat, c.depth);
    Step(boat);
    EXPECT_TRUE(boat.GetLandContact());
    EXPECT_NEAR(boat.GetPosition().Y() - end.Y(), c.lift, 1e-5f) << c.depth << " " << c.speed;
    EXPECT_NEAR(boat.GetSpeed().Z(), c.after, 1e-5f) << c.depth << " " << c.speed;
    EXPECT_TRUE(boat.GetSpeed().IsFinite());
  }
}

TEST_F(ShipSimulationTest, TheCrashSoundIsChosenByTheContactsAndDamagesNothing) {
  Ref<Block> block = new Block(1000);
  // Four points 7.15 m in water carry a resting light boat with 80 times
  // its mass: crash amount (80 - 30) x 0.01 = 0.5.
  const float floating = 0.5f + 1 / 0.1397787f;
  const struct {
    const char *name;
    float objectDepth;
    float landDepth;
    int waterPoints;
    float waterDepth;
    int kind;
    float volume;
  } cases[] = {
      // An object contact 1 m deep: crash amount 0.8 - 0.3.
      {"object", 1.0f, 0, 0, 0, Transport::CrashDefault, 0.25f},
      // A point 2 m aground pushes with 80 times the mass; the water the
      // boat also touches does not decide.
      {"land", 0, 2.5f, 1, 0.5f, Transport::CrashLand, 0.25f},
      {"water", 0, 0, 4, floating, Transport::CrashWater, 0.025f},
      // Crash amount 0.05: no sound.
      {"light knock", 0.55f, 0, 0, 0, Transport::CrashNone, 0},
  };
  for (const auto &c : cases) {
    TestBoat &boat = New(Light);
    boat.SetEngineOff(true);
    contacts.Clear();
    if (c.objectDepth > 0) contacts.Touch(block, Vector3P(0, 0, -1), c.objectDepth);
    if (c.landDepth > 0) contacts.Land(boat, c.landDepth);
    for (int i = 0; i < c.waterPoints; ++i) contacts.Water(boat, c.waterDepth);
    Step(boat);
    EXPECT_EQ(boat.GetCrashKind(), c.kind) << c.name;
    EXPECT_NEAR(boat.GetCrashVolume(), c.volume, c.volume * 1e-4f + 1e-7f) << c.name;
    EXPECT_EQ(boat.GetTotalDamage(), 0.0f) << c.name;
  }
}

TEST_F(ShipSimulationTest, AShorePointWithoutSurfaceTakesTheLastRoughnessOfTheStepAndNoneBeforeIt) {
  SurfaceInfo rough, smooth;
  rough._roughness = 0.4f;
  smooth._roughness = 0.0f;
  Ref<landtest::RecordingTexture> roughHeld = new landtest::RecordingTexture("rough.paa");
  Ref<landtest::RecordingTexture> smoothHeld = new landtest::RecordingTexture("smooth.paa");
  roughHeld->SetSurface(&rough);
  smoothHeld->SetSurface(&smooth);
  Texture *roughTexture = roughHeld.GetRef();
  Texture *smoothTexture = smoothHeld.GetRef();
  // The friction of one step over the points (nullptr: no surface), the
  // boat moving at (1, 0, 1); a step on rough ground may go first.
  const auto friction = [&](std::vector<Texture *> points, bool roughBefore) {
    TestBoat &boat = New(Light);
    boat.SetEngineOff(true);
    if (roughBefore) {
      contacts.Clear();
      boat.SetModelSpeed(Vector3P(1, 0, 1));
      contacts.Land(boat, 0.6f, roughTexture);
      Step(boat);
      boat.SetTransform(Matrix4P(M3Identity, Start));
    }
    boat.SetModelSpeed(Vector3P(1, 0, 1));
    contacts.Clear();
    for (Texture *texture : points) contacts.Land(boat, 0.6f, texture);
    return Step(boat).friction;
  };
  const Vector3P none = friction({}, false);
  const Vector3P onSmooth = friction({smoothTexture}, false);
  const Vector3P onRough = friction({roughTexture}, false);
  ASSERT_GT(onRough.X(), onSmooth.X());
  // The first point of a step has no last surface: it is smooth, also
  // after a step on rough ground.
  ExpectNear(friction({nullptr}, false), onSmooth, 1e-3f);
  ExpectNear(friction({nullptr}, true), onSmooth, 1e-3f);
  // After a rough point, one without surface rubs as rough.
  ExpectNear(friction({roughTexture, nullptr}, false) - none, (onRough - none) * 2.0f, 1e-3f);
}

// ---- holding still ----

TEST_F(ShipSimulationTest, ABrakedBoatInWaterOrAgroundStopsASlowDrift) {
  Ref<Block> block = new Block(1000);
  const struct {
    const char *name;
    bool brake, water, land, object;
    Vector3P speed, after;
  } cases[] = {
      {"braked in water", true, true, false, false, {0.3f, -0.5f, 0.2f}, {0, -0.5f, 0}},
      {"braked aground", true, false, true, false, {0.3f, -0.5f, 0.2f}, {0, -0.5f, 0}},
      {"drifting faster", true, true, false, false, {0.4f, -0.5f, 0.3f}, {0.4f, -0.5f, 0.3f}},
      {"not braked", false, true, false, false, {0.3f, -0.5f, 0.2f}, {0.3f, -0.5f, 0.2f}},
      {"no contact", true, false, false, false, {0.3f, -0.5f, 0.2f}, {0.3f, -0.5f, 0.2f}},
      {"against an object", true, true, false, true, {0.3f, -0.5f, 0.2f}, {0.3f, -0.5f, 0.2f}},
  };
  for (const auto &c : cases) {
    TestBoat &boat = New(Light);
    boat.SetEngineOff(c.brake);
    boat.SetSpeed(c.speed);
    contacts.Clear();
    if (c.water) contacts.Water(boat, 0.6f);
    if (c.land) contacts.Land(boat, 0.6f);
    if (c.object) contacts.Touch(block, Vector3P(1, 0, 0), 0.05f);
    Step(boat);
    ExpectNear(boat.GetSpeed(), c.after, 1e-6f);
  }
}

// ---- effects ----

TEST_F(ShipSimulationTest, SprayAndWakesRunOnTheWaterSurfaceOfAnUprightBoat) {
  Matrix3P capsized;
  capsized.SetRotationZ(3.1415927f);
  const struct {
    const char *name;
    float vz;
    Matrix3P orientation;
    bool water;
    int waterFeeds, engineFeeds;
    float intensity, pointZ, side;
  } cases[] = {
      {"ahead", 5, M3Identity, true, 1, 1, 0.5f, 4, 1},
      // Astern the spray points move astern.
      {"astern", -2, M3Identity, true, 1, 1, 0.2f, -4, 0.1f},
      // Too slow for spray; the engine still churns.
      {"slow", 0.5f, M3Identity, true, 0, 1, 0, 0, 0},
      {"capsized", 5, capsized, true, 0, 0, 0, 0, 0},
      {"out of the water", 5, M3Identity, false, 0, 0, 0, 0, 0},
  };
  // The surface 2 m high lies 0.5 m over the boat's origin; the points
  // sit 0.1 m under it.
  const float surfaceY = 0.5f;
  for (const auto &c : cases) {
    TestBoat &boat = New(Light);
    boat.SetTransform(Matrix4P(c.orientation, Start));
    boat.SetThrusts(0.5f, 0, 0.5f, 0);
    boat.SetModelSpeed(Vector3P(0, 0, c.vz));
    const Vector3P speed = boat.GetSpeed();
    contacts.Clear();
    if (c.water) contacts.Water(boat, 1.0f);
    Step(boat);
    EXPECT_EQ(boat.GetLeftWater().GetFeedCount(), c.waterFeeds) << c.name;
    EXPECT_EQ(boat.GetRightWater().GetFeedCount(), c.waterFeeds) << c.name;
    EXPECT_EQ(boat.GetLeftEngineEffect().GetFeedCount(), c.engineFeeds) << c.name;
    // The right engine idles.
    EXPECT_EQ(boat.GetRightEngineEffect().GetFeedCount(), 0) << c.name;
    if (c.waterFeeds > 0) {
      const auto expectFed = [&](const EffectsSource &source, float x, float sideX) {
        const AutoArray<float> &v = source.GetFedValues();
        ASSERT_EQ(v.Size(), 8);
        const float expected[8] = {c.intensity, c.intensity, x,      surfaceY - 0.1f, c.pointZ,
                                   sideX,       0,           speed.Z() * 0.4f};
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(v[i], expected[i], 1e-4f) << c.name << " value " << i;
      };
      expectFed(boat.GetLeftWater(), -1, c.side);
      expectFed(boat.GetRightWater(), 1, -c.side);
    }
    if (c.engineFeeds > 0) {
      const AutoArray<float> &v = boat.GetLeftEngineEffect().GetFedValues();
      ASSERT_EQ(v.Size(), 8);
      const float expected[8] = {0.5f, 0.12f, -0.5f, surfaceY - 0.1f, -3, 0, 0, speed.Z() * 0.2f - 1.5f};
      for (int i = 0; i < 8; ++i) EXPECT_NEAR(v[i], expected[i], 1e-4f) << c.name << " engine value " << i;
    }
  }
}

// ---- the AI boat ----

TEST_F(ShipSimulationTest, TheAIBoatJudgesItsUpVectorAndDamageBeforeItsStep) {
  const struct {
    float upY, damage;
    bool overturned, destroyed;
  } cases[] = {{0.2f, 0, true, false}, {0.4f, 0, false, false}, {1, 1, false, true}, {1, 0.5f, false, false}};
  for (const auto &c : cases) {
    TestBoat &boat = New(Light);
    Matrix3P tilt;
    tilt.SetRotationZ(std::acos(c.upY));
    boat.SetTransform(Matrix4P(tilt, Start));
    boat.SetDamageValue(c.damage);
    boat.Simulate(Dt, SimulationImportance(0));
    EXPECT_EQ(boat.IsUpsideDown(), c.overturned) << c.upY;
    EXPECT_EQ(boat.IsDead(), c.destroyed) << c.damage;
    // Then the boat's step: either switches the engine off.
    EXPECT_EQ(boat.IsEngineOff(), c.overturned || c.destroyed) << c.upY << " " << c.damage;
  }
}

TEST_F(ShipSimulationTest, TheAngularVelocityBeforeTheIntegrationIsKeptForThePilot) {
  TestBoat &boat = New(Light);
  boat.SetAngVelocity(Vector3P(0, 0.2f, 0));
  contacts.Water(boat, 1.5f);
  contacts.integratedAngVelocity = Vector3P(0, 0.7f, 0);
  Step(boat);
  EXPECT_EQ(boat.GetAngVelocity(), Vector3P(0, 0.7f, 0));
  EXPECT_EQ(boat.GetLastAngVelocity(), Vector3P(0, 0.2f, 0));
}

TEST_F(ShipSimulationTest, ABoatTheNetworkHoldsStillGetsNoForcesButRunsItsControlsAndItsBaseStep) {
  TestBoat &boat = New(Light);
  boat.suspended = true;
  boat.SetThrusts(0.5f, 0.5f, 1, 1);
  boat.SetModelSpeed(Vector3P(0, 0, 5));
  boat.SetContacts(false, false, true);
  boat.SetDriverHiddenWanted(1);
  contacts.Water(boat, 1.5f);
  const TransportContactSums &sums = Step(boat);
  EXPECT_EQ(contacts.groundQueries, 0);
  EXPECT_EQ(sums.force.SquareSize(), 0.0f);
  EXPECT_EQ(sums.friction.SquareSize(), 0.0f);
  EXPECT_EQ(boat.GetFuel(), 50.0f);
  EXPECT_EQ(boat.GetPosition(), Start);
  // The throttles still follow the wishes.
  EXPECT_NEAR(boat.GetThrustL(), 0.6f, 1e-6f);
  // The crewed vehicle's step turns the driver's hatch.
  EXPECT_NEAR(boat.GetDriverHidden(), 0.1f, 1e-6f);
}

} // namespace shipsimtest
