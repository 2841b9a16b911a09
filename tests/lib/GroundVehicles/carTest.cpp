// The car: its members and their first values, the drag, the steering
// wheel, and the force model of one step (drive, gravity and limits, the
// ground with springs and tyres, water, objects, damage and crash report).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/GroundVehicles/car.hpp"
#include "lib/GroundVehicles/carType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/AirVehicles/airVehicleTypeFixture.hpp"
#include "tests/lib/GroundVehicles/carFixture.hpp"
#include "tests/lib/GroundVehicles/carTestFixture.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace cartest {

// ---- members ----

TEST_F(CarTest, ANewCarStartsAtRestWithOneCompressionPerSpring) {
  // This test sets the numbers that later ones rest on: front distance 2.5, inverse rear distance
  // 0.5, eight land contact points and a half height of 1.
  OpenCar *car = Make();
  const CarType *type = car->Type();
  // An ASSERT, because the expectations below index the compressions of two springs.
  ASSERT_EQ(type->GetDampers().NDampers(), 2);
  EXPECT_FLOAT_EQ(type->GetFrontDistance(), 2.5f);
  EXPECT_FLOAT_EQ(type->GetInvRearDistance(), 0.5f);
  EXPECT_EQ(type->GetLandContactPoints(), 8);
  EXPECT_FLOAT_EQ(type->GetGeometryHalfHeight(), 1.0f);

  // Fresh cars of this type see the dampers the test bound.
  Ref<OpenCar> fresh = new OpenCar(const_cast<CarType *>(type), nullptr);
  cars.push_back(fresh);
  // With force factor 3 and damper size 0.2 both springs start at -(1 - 1/3) x 0.2 = -0.1333, so a
  // new car starts with its springs extended and not at 0.
  ASSERT_EQ(fresh->GetSpringCompression().Size(), 2);
  // -(1 - 1 / force factor) x damper size.
  for (int i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(fresh->GetSpringCompression()[i], -(1 - 1.0f / 3) * 0.2f);
  for (float value : {fresh->GetThrustWantedValue(), fresh->GetThrustValue(), fresh->GetTurnWanted(), fresh->GetTurn(),
                      fresh->GetTurnSpeedWanted(), fresh->GetTurnBySpeed(), fresh->GetTurnAverage(),
                      fresh->GetWheelPhase(), fresh->GetScudState(), fresh->GetScudStateSpeed()})
    EXPECT_EQ(value, 0.0f);
  // The two rate factors are the exception among the zeros: they start at 1.
  EXPECT_EQ(fresh->GetTurnSpeedUp(), 1.0f);
  EXPECT_EQ(fresh->GetTurnSpeedBack(), 1.0f);
  for (int i = 0; i < Car::TurnHistorySize; ++i) EXPECT_EQ(fresh->GetTurnHistory()[i], 0.0f);
  EXPECT_FALSE(fresh->GetGearChanged());
  EXPECT_FALSE(fresh->GetDrowning());
  ExpectNear(fresh->GetScudPos(), Vector3P(0, 0, 0));
  ExpectNear(fresh->GetScudSpeed(), Vector3P(0, 0, 0));
  EXPECT_EQ(fresh->GetScudSmoke(), nullptr) << "no rocket model";
  EXPECT_FLOAT_EQ(fresh->GetDamperValue(1), -(1 - 1.0f / 3) * 0.2f);
  // Index 2 lies one past the two dampers. The getter answers 0 for it, which differs from the
  // -0.1333 of a real spring.
  EXPECT_EQ(fresh->GetDamperValue(2), 0.0f);
}

TEST_F(CarTest, ACarWithARocketHasItsExhaustSmoke) {
  // The model goes to disk before Reset and Make, so that it is there when the type of the
  // launcher looks for its rocket model.
  scope.dir.Write("r/scud.p3d", p3dwriter::WriteFile("MLOD", {boxmodels::Box(0.5f, 1, false)}));
  Reset(CarForcesConfig(CarClass("Launcher", "maxSpeed = 72; scudModel = \"r\\scud\"; scudModelFire = \"\";",
                                   "scudModel")));
  OpenCar *car = Make("Launcher");
  ASSERT_NE(car->Type()->GetScudModel(), nullptr);
  ASSERT_NE(car->GetScudSmoke(), nullptr);
  // With a lifetime of FLT_MAX the smoke does not run out by its own age.
  EXPECT_EQ(car->GetScudSmoke()->GetTimeToLive(), FLT_MAX);
}

TEST_F(CarTest, FrictionAndTheSteeringWheel) {
  OpenCar *car = Make();
  // At 1 m/s the three drag terms of the forward axis add up to 129. They are scaled by Mass /
  // 1700, so with a mass of 1000 the result is about 75.9.
  ExpectNear(car->Friction(Vector3P(0, 0, 1)), Vector3P(0, 0, 129 * Mass / 1700), 1e-3f);
  // The constant drag term follows the sign of the speed and is 0 at rest. Without that a standing
  // car would be pushed by its own drag.
  ExpectNear(car->Friction(Vector3P(0, 0, 0)), Vector3P(0, 0, 0));
  // Per axis a v|v| + b v + c sign(v).
  ExpectNear(car->Friction(Vector3P(-2, 1, 0)), Vector3P(-(40 + 40 + 10), 7 + 20 + 10, 0) * (Mass / 1700), 1e-3f);
  // The wheel position is the sum of both turn values, limited to -1..1: 0.25 + 0.5 = 0.75 passes
  // unchanged, 0.75 + 0.5 = 1.25 becomes 1 and -0.5 - 0.75 = -1.25 becomes -1.
  const struct {
    float average, bySpeed, wheel;
  } cases[] = {{0.25f, 0.5f, 0.75f}, {0.75f, 0.5f, 1}, {-0.5f, -0.75f, -1}, {0, 0, 0}};
  for (const auto &c : cases) {
    car->SetTurnState(c.average, c.bySpeed);
    EXPECT_FLOAT_EQ(car->GetDrivingWheelPos(), c.wheel) << c.average << " " << c.bySpeed;
  }
  // GetThrust gives the magnitude, while GetThrustValue, used by the step tests, keeps the sign
  // for reverse.
  car->SetThrust(-0.5f);
  EXPECT_FLOAT_EQ(car->GetThrust(), 0.5f);
}

// ---- propulsion ----

TEST_F(CarTest, TheDriveFollowsSpeedWheelsEngineAndWater) {
  // One row of the drive table. The left and right columns are the accelerations that the two
  // sides contribute, so the force is Mass times their sum.
  struct Case {
    const char *what;
    float v, yawRate;
    bool land, water;
    int destroyed;  // -1: none; else a hit point kind below
    float left, right;
  };
  // k = 1.08^2 = 1.1664; c = 1.125 below 8k, else 9k / |v|.
  const float c20 = 9 * 1.1664f / 20;
  // Each side starts from 4 at full thrust, plus the yaw rate on the left and minus it on the
  // right, times c. At 5 m/s, below 8k = 9.33, this gives 4 x 1.125 = 4.5. At 20 m/s c falls to
  // about 0.525 and the side to about 2.1. A destroyed engine takes away the 4 but leaves the yaw
  // part, hence 1.125 and -1.125.
  const Case cases[] = {
      {"slow", 5, 0, true, false, -1, 4.5f, 4.5f},
      {"fast", 20, 0, true, false, -1, 4 * c20, 4 * c20},
      {"left wheel", 5, 0, true, false, 0, 0, 4.5f},
      {"engine", 5, 1, true, false, 1, 1.125f, -1.125f},
      // Only water: both times 0.2 and the yaw rate halved.
      {"water", 5, 1, false, true, -1, (4 + 0.5f) * 1.125f * 0.2f, (4 - 0.5f) * 1.125f * 0.2f},
  };
  for (const Case &c : cases) {
    // Starting over for each row keeps the damage of one row, such as the lost wheel, out of the
    // next.
    Reset();
    OpenCar *car = Make(c.water ? "Floating" : "Wheeled");
    car->SetContacts(c.land, false, c.water);
    car->SetThrust(1);
    if (c.destroyed == 0) car->SetHitDamage(car->Type()->GetHitWheel(CarType::WheelLF), 1);
    if (c.destroyed == 1) car->SetHitDamage(car->Type()->GetHitEngine(), 1);
    CarStepContext context = Context(c.v, c.yawRate);
    CarForceSums sums;
    car->ContactForces(context, sums);
    // In the water row the sides are 1.0125 and 0.7875, so the sum is 1.8 and the forward force
    // 1800.
    const float sum = c.left + c.right;
    EXPECT_NEAR(sums.force.Z(), Mass * sum, 1e-3f) << c.what;
    EXPECT_NEAR(sums.force.Y(), -Gravity * Mass, 1e-2f) << c.what;
    // The drive acts like a force applied 0.3 below the centre, which gives a torque about the x
    // axis in proportion to the total.
    EXPECT_NEAR(sums.torque.X(), -0.3f * Mass * sum, 1e-3f) << c.what;
    // The sides act like forces at 2 to the left and 2 to the right, so just their difference
    // turns the car. In the engine row it is 2.25: the yaw torque is 2 x 1000 x 2.25 = 4500
    // although the forward force is 0.
    EXPECT_NEAR(sums.torque.Y(), 2 * Mass * (c.left - c.right), 1e-3f) << c.what;
    EXPECT_NEAR(sums.torque.Z(), Mass * (c.left - c.right) * 0.5f * 0.25f, 1e-3f) << c.what;
  }
}

TEST_F(CarTest, NoDriveWithoutGroundAndTheYawCorrectionMovesThePrediction) {
  OpenCar *car = Make();
  // Full thrust with neither land, object nor water contact must give no forward force.
  car->SetContacts(false, false, false);
  car->SetThrust(1);
  CarStepContext context = Context(5);
  CarForceSums sums;
  car->ContactForces(context, sums);
  EXPECT_EQ(sums.force.Z(), 0.0f);

  car->SetContacts(true, false, false);
  car->Place(Vector3P(0, 0, 0), Vector3P(0, 0.5f, 0));
  // A new context is needed because ContactForces moves context.predicted. The expected shift is
  // 0.02 x 0.5 x 2.5 = 0.025, measured from the origin.
  context = Context(5);
  car->ContactForces(context, sums);
  // deltaT x (up . angular velocity) x front distance along the aside axis.
  ExpectNear(context.predicted.Position(), Vector3P(0.02f * 0.5f * 2.5f, 0, 0), 1e-6f);
}

// ---- gravity and limits ----

TEST_F(CarTest, GravityAndTheBrakeFactor) {
  OpenCar *car = Make();
  // With the engine off no drive mixes into the sums, so gravity is the whole force. Most later
  // tests do the same.
  car->SetEngineOff(true);
  CarStepContext context = Context();
  CarForceSums sums;
  car->ContactForces(context, sums);
  ExpectNear(sums.force, Vector3P(0, -9806.6f, 0), 1e-2f);
  EXPECT_EQ(sums.brake, 0.0f);

  car->SetPilotBrake(true);
  // New sums for the second call, so that the reading holds nothing of the first one.
  sums = CarForceSums();
  car->ContactForces(context, sums);
  EXPECT_EQ(sums.brake, 1.0f);

  // The pilot brake is released first, so the 0.25 below comes from the one destroyed wheel alone,
  // a quarter of the full brake.
  car->SetPilotBrake(false);
  car->SetHitDamage(car->Type()->GetHitWheel(CarType::WheelRB), 1);
  sums = CarForceSums();
  car->ContactForces(context, sums);
  EXPECT_EQ(sums.brake, 0.25f);
}

// ---- ground ----

TEST_F(CarTest, ASpringThatTakesTheWholeDepthAddsOnlyItsForces) {
  OpenCar *car = Make();
  car->SetEngineOff(true);
  // Of the recorded depth 0.15 the first 0.05 does not count, so the contact acts with 0.1. The
  // same holds for the rigid contacts in the tests below.
  Contact(LandLevel(car), 0, 0.15f);
  CarStepContext context = Context();
  CarForceSums sums;
  car->ContactForces(context, sums);
  ASSERT_EQ(car->GetDampedPoints().Size(), 1);
  EXPECT_TRUE(car->GetDampedPoints()[0]);
  EXPECT_TRUE(car->GetLandContact());
  // The spring of the left damper, moved by the depth 0.1 from its rest.
  const Dampers &dampers = car->Type()->GetDampers();
  // Vertex 0 of the land contact level hangs on damper 0, so this spring takes the contact.
  const DampedSpring &spring = dampers.GetSpring(0);
  // -0.1333 + 0.1 = -0.0333: the contact pushes the spring in by the whole effective depth, which
  // leaves nothing for a rigid contact.
  const float position = -(1 - 1.0f / 3) * 0.2f + 0.1f;
  EXPECT_FLOAT_EQ(car->GetSpringCompression()[0], position);
  const float force = (spring.length - (0.2f - position)) * spring.stiffness;
  // Adding the weight back isolates the spring force. The tolerance is relative to the force
  // because single precision loses absolute accuracy as the sums grow.
  EXPECT_NEAR(sums.force.Y() + Gravity * Mass, force, std::fabs(force) * 1e-5f);
  EXPECT_EQ(sums.energy, 0.0f) << "no rigid part";
  EXPECT_EQ(sums.brake, 0.0f);
}

TEST_F(CarTest, APointWithoutSpringIsRigidAndBrakes) {
  OpenCar *car = Make();
  car->SetEngineOff(true);
  // The same depth as in the spring test, but on the geometry level, whose point has no damper
  // behind it.
  Contact(GeometryLevel(car), 0, 0.15f);
  CarStepContext context = Context();
  CarForceSums sums;
  car->ContactForces(context, sums);
  EXPECT_FALSE(car->GetDampedPoints()[0]);
  // The rigid ground acts as a spring of stiffness 40 x m: 40 x 1000 x 0.1 = 4000 upwards.
  EXPECT_NEAR(sums.force.Y() + Gravity * Mass, Mass * 40 * 0.1f, 1e-2f);
  // The energy stored in that penalty spring is half the stiffness times the depth squared: 0.5 x
  // 40000 x 0.01 = 200.
  EXPECT_NEAR(sums.energy, 200, 200e-5f);
  // A rigid contact brakes by 0.8 without the pilot touching the brake, while the sprung contact
  // of the test before leaves it at 0.
  EXPECT_EQ(sums.brake, 0.8f);
}

TEST_F(CarTest, TyresRollAndSlip) {
  OpenCar *car = Make();
  car->SetEngineOff(true);
  Contact(LandLevel(car), 0, 0.15f);
  struct Case {
    Vector3P speed;
    Vector3P tyre;
  };
  // (3000 + 30 x 2) x m x 0.000025 along the rolling direction; (90000 +
  // 500) x m x 0.000025 across it (the lateral direction is -x).
  const Case cases[] = {{Vector3P(0, 0, 2), Vector3P(0, 0, 76.5f)}, {Vector3P(1, 0, 0), Vector3P(2262.5f, 0, 0)}};
  for (const Case &c : cases) {
    car->Place(c.speed);
    CarStepContext context = Context(c.speed.Z());
    CarForceSums sums;
    car->ContactForces(context, sums);
    // The friction sum also holds the drag of the body, so it is taken off to leave the tyre term:
    // 3060 x 0.025 = 76.5 when rolling, 90500 x 0.025 = 2262.5 when slipping sideways.
    const Vector3P drag = car->Friction(c.speed);
    EXPECT_NEAR(sums.friction.X() - drag.X(), c.tyre.X(), 1e-2f);
    EXPECT_NEAR(sums.friction.Z() - drag.Z(), c.tyre.Z(), 1e-2f);
  }
}

TEST_F(CarTest, TheSurfaceGivesTerrainResistanceDustAndTheMainSurface) {
  OpenCar *car = Make();
  car->SetEngineOff(true);
  // Static, because the textures and the car refer to the surfaces by address and can outlive the
  // body of this test.
  static SurfaceInfo rough, smooth;
  rough._roughness = 0.4f;
  rough._dust = 0.6f;
  Ref<Texture> field = new TextureDummy(), road = new TextureDummy();
  field->SetSurface(&rough);
  road->SetSurface(&smooth);
  // Two contacts on the rough field against one on the smooth road make the field the majority.
  Contact(LandLevel(car), 0, 0.15f).texture = field;
  Contact(LandLevel(car), 1, 0.15f).texture = field;
  Contact(LandLevel(car), 2, 0.15f).texture = road;
  car->Place(Vector3P(0, 0, 2));
  CarStepContext context = Context(2);
  CarForceSums sums;
  car->ContactForces(context, sums);
  EXPECT_EQ(car->GetSurface(), &rough) << "the most frequent surface";
  EXPECT_FLOAT_EQ(sums.dust, 1.0f) << "min(2.5 x 0.6, 1)";
  // Per contact the rolling tyre term 76.5; the two rough ones add 2 x 4500
  // x m x terrainCoef x w x 2.5 x 0.4 x 0.00002.
  const float drag = car->Friction(Vector3P(0, 0, 2)).Z();
  // The three rolling terms give 229.5. At 2 m/s a rough contact starts from 4500 x 2 = 9000, and
  // 2.5 x 0.4 = 1 leaves the factor 2 for the other coefficients: 9000 x 1000 x 2 x 0.00002 = 360.
  // Two of them bring the total to 949.5.
  EXPECT_NEAR(sums.friction.Z() - drag, 3 * 76.5f + 2 * 9000 * Mass * 2 * 0.00002f, 1e-2f);
}

TEST_F(CarTest, AHardHitOnASpringDamagesThePointAndTheCrew) {
  OpenCar *car = Make();
  car->SetEngineOff(true);
  // The whole set of eight land contact points touches down, so the share of 1/8 per point adds up
  // to one full hit.
  for (int i = 0; i < 8; ++i) Contact(LandLevel(car), i, 0.15f);
  car->Place(Vector3P(0, -12, 0));
  CarStepContext context = Context();
  CarForceSums sums;
  car->ContactForces(context, sums);
  // (12 - 10) x 3 x 0.02 x 2.5 / 8 per point, times the inverse armour.
  ASSERT_EQ(car->damage.size(), 8u);
  // Just the 2 m/s above the limit of 10 count: 2 x 3 x 0.02 x 2.5 / 8 = 0.0375, and with the
  // inverse armour 0.1 this is 0.00375 per point.
  for (const OpenCar::Damage &d : car->damage) EXPECT_NEAR(d.value, 0.0375f * 0.1f, 1e-8f);
  ASSERT_EQ(car->crew.size(), 8u);
  // The crew's share is taken before the armour: 0.066 x 0.0375 = 0.002475.
  EXPECT_NEAR(car->crew[0], 0.066f * 0.0375f, 1e-8f);
  EXPECT_EQ(sums.groundImpact, 0.0f) << "a sprung point is no hard impact";
}

TEST_F(CarTest, WaterLiftsAFloatingCarMoreThanOtherCars) {
  for (const char *name : {"Floating", "Wheeled"}) {
    Reset();
    OpenCar *car = Make(name);
    car->SetEngineOff(true);
    Contact(LandLevel(car), 0, 0.5f, true);
    CarStepContext context = Context();
    CarForceSums sums;
    car->ContactForces(context, sums);
    // A floating type gets ten times the lift of the other for the same depth of 0.5.
    const float lift = car->Type()->CanFloat() ? 333.33334f : 33.333334f;
    EXPECT_NEAR(sums.force.Y() + Gravity * Mass, lift, 1e-2f) << name;
    EXPECT_TRUE(car->GetWaterContact());
    EXPECT_FALSE(car->GetLandContact());
    EXPECT_FLOAT_EQ(sums.waterDepth, 0.5f);
    // The ground records belong to the fixture. Without this the second car would stand on two of
    // them and get twice the lift.
    ground.Clear();
  }
  // A land-contact level without points counts as eight.
  Reset();
  OpenCar *car = Make("Floating");
  // The lift below equals that of the eight-point car, so a count of 0 falls back to eight and
  // does not end in a division by zero.
  TypeOf(car)->SetLandContactPoints(0);
  car->SetEngineOff(true);
  Contact(LandLevel(car), 0, 0.5f, true);
  CarStepContext context = Context();
  CarForceSums sums;
  car->ContactForces(context, sums);
  EXPECT_NEAR(sums.force.Y() + Gravity * Mass, 333.33334f, 1e-2f);
  // A division by a zero count would show up here as infinity or NaN.
  EXPECT_TRUE(std::isfinite(sums.friction.Y()));
}

TEST_F(CarTest, MoreGroundRecordsThanTheScratchRoomAreAllTaken) {
  OpenCar *car = Make();
  car->SetEngineOff(true);
  // The scratch room holds 512 records, so this makes 612. They share one vertex, since the count
  // of records matters here and not their place.
  for (int i = 0; i < Car::GroundContactRecords + 100; ++i) Contact(GeometryLevel(car), 0, 0.15f);
  CarStepContext context = Context();
  CarForceSums sums;
  car->ContactForces(context, sums);
  EXPECT_EQ(car->GetDampedPoints().Size(), Car::GroundContactRecords + 100);
  // A single such contact pushes with 4000, so 612 of them must give 2448000. One dropped record
  // would miss that by far more than the tolerance of about 24.
  EXPECT_NEAR(sums.force.Y() + Gravity * Mass, 612 * 4000.0f, 612 * 4000.0f * 1e-5f);
}

// ---- objects ----

TEST_F(CarTest, StaticObjectsPushByPenaltyAndSoftenBeyondTenContacts) {
  OpenCar *car = Make();
  car->SetEngineOff(true);
  // With no ground contact and the engine off, the force along z comes from the objects alone.
  car->SetContacts(false, false, false);
  Ref<TestObject> wall = new TestObject(5000, true, Object::DestructBuilding, 0.0002f, 0.1f);
  ObjectContact(wall, 0.1f);
  CarStepContext context = Context();
  CarForceSums sums;
  car->ContactForces(context, sums);
  EXPECT_TRUE(car->GetObjectContact());
  // 25 x m x 0.1 along the direction.
  EXPECT_NEAR(sums.force.Z(), -2500, 2500e-5f);
  // Half the stiffness times the depth squared, as on the ground: 0.5 x 25000 x 0.01 = 125.
  EXPECT_NEAR(sums.energy, 125, 125e-5f);

  // Eleven contacts: each of the stiffness times 10 / 11.
  objects.Clear();
  // Above ten contacts the stiffness shrinks so that the total stays at the value for ten: 11 x
  // 2500 x 10 / 11 = 25000.
  for (int i = 0; i < 11; ++i) ObjectContact(wall, 0.1f);
  sums = CarForceSums();
  car->ContactForces(context, sums);
  EXPECT_NEAR(sums.force.Z(), -25000, 25000e-5f);

  // A light object is no contact, and does not count.
  objects.Clear();
  Ref<TestObject> light = new TestObject(9, true, Object::DestructBuilding, 1 / 9.0f, 1);
  ObjectContact(light, 0.1f);
  // With ten walls beside the light object the softening must not set in. Had the light one
  // counted as an eleventh, the walls would give just 10 x 2500 x 10 / 11 = 22727.
  for (int i = 0; i < 10; ++i) ObjectContact(wall, 0.1f);
  sums = CarForceSums();
  car->ContactForces(context, sums);
  EXPECT_NEAR(sums.force.Z(), -25000, 25000e-5f);
  // The light object alone now shows that it sets no contact flag either.
  objects.Clear();
  ObjectContact(light, 0.1f);
  sums = CarForceSums();
  car->ContactForces(context, sums);
  EXPECT_FALSE(car->GetObjectContact());
  EXPECT_EQ(sums.force.Z(), 0.0f);
}

TEST_F(CarTest, ALightTreeBreaksWhenTheImpulseReachesItsLimit) {
  OpenCar *car = Make();
  car->SetEngineOff(true);
  car->SetContacts(false, false, false);
  // Limit 1 / (0.1 x 0.002 x 5) = 1000; the car drives into it at 5 m/s.
  Ref<TestObject> tree = new TestObject(500, true, Object::DestructTree, 0.002f, 0.1f);
  ObjectContact(tree, 0.05f);
  car->Place(Vector3P(0, 0, 5));
  CarStepContext context = Context(5);
  CarForceSums sums;
  car->ContactForces(context, sums);
  // A broken tree receives a single damage of 1 in this call.
  ASSERT_EQ(tree->damage.size(), 1u);
  EXPECT_EQ(tree->damage[0], 1.0f);
  // The collision energy equals the limit at which the tree gave way.
  EXPECT_NEAR(sums.collisionEnergy, 1000, 1e-2f);

  // A strong tree stands.
  objects.Clear();
  // The formula above gives 1 / (0.1 x 0.00002 x 5) = 100000 here, a hundred times the limit of
  // the first tree. The push stays below it, so no damage is dealt but a collision energy is still
  // reported.
  Ref<TestObject> oak = new TestObject(500, true, Object::DestructTree, 0.00002f, 0.1f);
  ObjectContact(oak, 0.05f);
  sums = CarForceSums();
  car->ContactForces(context, sums);
  EXPECT_TRUE(oak->damage.empty());
  EXPECT_GT(sums.collisionEnergy, 0.0f);
}

TEST_F(CarTest, APersonInTheWayGetsTheCrewedVehicleResponse) {
  OpenCar *car = Make();
  car->SetEngineOff(true);
  car->SetContacts(false, false, false);
  // The mass of 80 enters the penalty spring at the end of this test: 25 x 0.1 x 80 = 200, times
  // the depth 0.05 gives 10.
  Ref<Person> walker = new Person(TestObject::Model(80).GetRef(), nullptr, CreateObjectId{});
  walker->SetPosition(Vector3P(0, 0, 3));
  ObjectContact(walker, 0.05f);
  car->Place(Vector3P(0, 0, 5));
  CarStepContext context = Context(5);
  CarForceSums sums;
  car->ContactForces(context, sums);
  EXPECT_TRUE(car->GetObjectContact());
  // The response's impulse pushes the car back and is the collision energy.
  EXPECT_LT(car->GetImpulseForce().Z(), 0.0f);
  // The impulse on the car is negative along z, so its sign is turned to compare it with the
  // energy.
  EXPECT_NEAR(sums.collisionEnergy, -car->GetImpulseForce().Z(), 1e-2f);
  // The walker gets an impulse in the opposite direction to the car, forward along its motion.
  EXPECT_GT(walker->GetImpulseForce().Z(), 0.0f);
  // The penalty spring of a person: 25 x 0.1 x its mass x depth.
  EXPECT_NEAR(sums.force.Z(), -25 * 8 * 0.05f, 1e-3f);
}

// ---- damage and crash report ----

TEST_F(CarTest, AHardLandingDamagesTheCarAndItsCrew) {
  OpenCar *car = Make();
  car->SetEngineOff(true);
  Contact(GeometryLevel(car), 0, 0.15f);
  car->Place(Vector3P(0, -12, 0));
  // The stored maximum starts below the limit of 10, so a hit at 12 m/s counts as a new hard one.
  car->SetMaxGroundDepth(5);
  CarStepContext context = Context();
  CarForceSums sums;
  car->ContactForces(context, sums);
  ASSERT_EQ(car->damage.size(), 1u);
  // (12 - 10) x 3 = 6, times the inverse armour 0.1. Unlike on the springs, neither the step
  // length nor the number of points enters here.
  EXPECT_NEAR(car->damage[0].value, 6 * 0.1f, 1e-6f);
  ExpectNear(car->damage[0].position, Vector3P(0, 0, 0));
  ASSERT_EQ(car->crew.size(), 1u);
  // The crew gets 0.066 x 6 = 0.396, again without the armour.
  EXPECT_NEAR(car->crew[0], 0.396f, 1e-6f);
  // The stored value is the largest impact speed, 12, and not the depth of 0.15. It blocks the
  // damage of the second call below.
  EXPECT_FLOAT_EQ(car->GetMaxGroundDepth(), 12);
  EXPECT_EQ(car->GetCrashKind(), Transport::CrashLand);
  // The volume is a tenth of the impact speed, limited to 1, so 12 m/s gives 1 and not 1.2.
  EXPECT_FLOAT_EQ(car->GetCrashVolume(), 1.0f);

  // Again: the largest speed was already above 10.
  car->damage.clear();
  sums = CarForceSums();
  car->ContactForces(context, sums);
  EXPECT_TRUE(car->damage.empty());
}

TEST_F(CarTest, DeepWaterDrownsACarThatCannotFloat) {
  OpenCar *car = Make();
  car->SetEngineOff(true);
  Contact(LandLevel(car), 0, 1.5f, true);
  CarStepContext context = Context();
  CarForceSums sums;
  car->ContactForces(context, sums);
  EXPECT_TRUE(car->GetDrowning());
  ASSERT_EQ(car->damage.size(), 1u);
  // Drowning damages at a rate of 0.2 per second: a step of 0.02 s gives 0.004.
  EXPECT_NEAR(car->damage[0].value, 0.02f * 0.2f, 1e-7f);

  // In shallower water the flag must go back to false, so drowning is decided anew and does not
  // stick.
  ground.Clear();
  Contact(LandLevel(car), 0, 0.5f, true);
  car->damage.clear();
  sums = CarForceSums();
  car->ContactForces(context, sums);
  EXPECT_FALSE(car->GetDrowning());
  EXPECT_TRUE(car->damage.empty());
}

TEST_F(CarTest, TheCrashReportTakesTheLargestAndIsRefinedByObjectKinds) {
  struct Case {
    std::vector<uint8_t> kinds;
    int kind;
  };
  // Where the kinds are mixed, the result is that of the kind that occurs twice: 3 reports wood, 1
  // a building and 7 armour. Kind 0 reports no crash, however strong the push.
  const Case cases[] = {{{3, 3, 1}, Transport::CrashWood},
                        {{1, 1, 3}, Transport::CrashBuilding},
                        {{0, 0, 0}, Transport::CrashNone},
                        {{7, 1, 7}, Transport::CrashArmor}};
  for (const Case &c : cases) {
    Reset();
    OpenCar *car = Make();
    car->SetEngineOff(true);
    car->SetContacts(false, false, false);
    car->Place(Vector3P(0, 0, 5));
    // The vector keeps the objects alive while the contact records refer to them.
    std::vector<Ref<TestObject>> things;
    objects.Clear();
    for (uint8_t kind : c.kinds) {
      things.push_back(new TestObject(50000, false, kind, 0.00002f, 0.1f));
      ObjectContact(things.back(), 0.05f);
    }
    CarStepContext context = Context(5);
    CarForceSums sums;
    car->ContactForces(context, sums);
    // This shows that there was a real blow. Without it the CrashNone row could pass merely
    // because nothing was hit.
    EXPECT_GT(sums.collisionEnergy / Mass, 0.01f);
    // The kinds are cast to int because a stream prints a uint8_t as a character.
    EXPECT_EQ(car->GetCrashKind(), c.kind) << int(c.kinds[0]) << int(c.kinds[1]) << int(c.kinds[2]);
  }

  // A weak land contact clears the report; a remote car reports nothing.
  Reset();
  OpenCar *car = Make();
  car->SetEngineOff(true);
  objects.Clear();
  ground.Clear();
  // A depth of 0.06 leaves an effective 0.01, and the speed is close to 0, so the contact is real
  // but far too weak for a report.
  Contact(GeometryLevel(car), 0, 0.06f);
  car->Place(Vector3P(0, -0.005f, 0));
  // The volume left over from before must be overwritten with 0 and not kept.
  car->SetCrash(Transport::CrashNone, 0.5f);
  CarStepContext context = Context();
  CarForceSums sums;
  car->ContactForces(context, sums);
  EXPECT_EQ(car->GetCrashKind(), Transport::CrashNone);
  EXPECT_EQ(car->GetCrashVolume(), 0.0f);
  car->Place(Vector3P(0, -3, 0));
  // The same landing at 3 m/s is run twice, first as a remote car and then as a local one, so that
  // locality is what makes the difference.
  car->SetLocal(false);
  sums = CarForceSums();
  car->ContactForces(context, sums);
  EXPECT_EQ(car->GetCrashKind(), Transport::CrashNone);
  car->SetLocal(true);
  sums = CarForceSums();
  car->ContactForces(context, sums);
  EXPECT_EQ(car->GetCrashKind(), Transport::CrashLand);
  // 3 m/s stays below the limit, so the volume is 3 / 10 = 0.3.
  EXPECT_NEAR(car->GetCrashVolume(), 0.3f, 1e-6f);
}


// ---- the step ----

// A car of the fixture ready to step: fuel in the tank, a live driver, and
// standing still.
class CarStepTest : public CarTest {
protected:
  // Builds a car that passes the checks for fuel and driver, so that a test spoils just the one
  // condition it is about.
  OpenCar *Ready(const char *name = "Wheeled") {
    OpenCar *car = Make(name);
    car->SetFuelCapacity(100);
    car->SetFuel(50);
    // A new brain for this car replaces the one in the fixture, so brain refers to the driver of
    // the car made last.
    brain = new AIBrain();
    car->driverBrain = brain;
    return car;
  }
  Ref<AIBrain> brain;
};

TEST_F(CarStepTest, WithoutALiveDriverTheWantedThrustDecaysThenTheBrakeHolds) {
  OpenCar *car = Ready();
  car->driverBrain = nullptr;
  car->SetThrust(0.5f);
  car->SetThrustWanted(1);
  car->Simulate(0.1f, SimulationImportance(0));
  // A step of 0.1 s takes 0.01 off the wish. The brake stays open because the thrust of 0.5 has
  // not faded yet.
  EXPECT_NEAR(car->GetThrustWantedValue(), 0.99f, 1e-5f);
  EXPECT_FALSE(car->GetPilotBrake());

  // The thrust is now almost 0, so the wish is cleared at once and the brake holds the car.
  car->SetThrust(0.001f);
  car->SetThrustWanted(1);
  car->Simulate(0.1f, SimulationImportance(0));
  EXPECT_TRUE(car->GetPilotBrake());
  EXPECT_EQ(car->GetThrustWantedValue(), 0.0f);

  // An unconscious driver keeps control, a dead one does not.
  struct Case {
    int lifeState;
    bool keeps;
  };
  for (const Case &c : {Case{LifeUnconscious, true}, Case{LifeDead, false}}) {
    OpenCar *driven = Ready();
    // This must follow Ready, since that call has just put the brain of this car into the fixture.
    brain->SetLifeState(c.lifeState);
    driven->SetThrust(0.5f);
    driven->SetThrustWanted(1);
    driven->Simulate(0.1f, SimulationImportance(0));
    EXPECT_NEAR(driven->GetThrustWantedValue(), c.keeps ? 1.0f : 0.99f, 1e-5f) << c.lifeState;
  }
}

TEST_F(CarStepTest, EngineAndBrakeRules) {
  // No fuel: the engine stops, the wanted engine speed is 0 and the
  // gearbox sits in neutral.
  OpenCar *dry = Ready();
  dry->SetFuel(0);
  dry->SetThrust(0.5f);
  dry->SetThrustWanted(1);
  dry->Simulate(0.1f, SimulationImportance(0));
  EXPECT_TRUE(dry->IsEngineOff());
  EXPECT_EQ(dry->GetRpmWanted(), 0.0f);
  EXPECT_EQ(dry->GetThrustWantedValue(), 0.0f);
  // The thrust falls towards the cleared wish by 2 per second: 0.5 - 0.2 = 0.3 after one step.
  EXPECT_NEAR(dry->GetThrustValue(), 0.3f, 1e-5f);
  EXPECT_NEAR(dry->GetGearBox().GetRatio(), 0.0f, 1e-6f);

  OpenCar *dead = Ready();
  dead->SetDead(true);
  dead->Simulate(0.1f, SimulationImportance(0));
  EXPECT_TRUE(dead->IsEngineOff());
  EXPECT_TRUE(dead->GetPilotBrake());

  OpenCar *drowned = Ready();
  // The flag is set by hand, so the engine stop is tested without water in the scene.
  drowned->SetDrowningFlag(true);
  drowned->Simulate(0.1f, SimulationImportance(0));
  EXPECT_TRUE(drowned->IsEngineOff());

  OpenCar *upsideDown = Ready();
  Matrix4P frame = MIdentity;
  // The up axis has a vertical part of only about 0.2, so the car lies nearly on its side. That is
  // already enough to count as upside down.
  frame.SetDirectionAndUp(Vector3P(0, 0, 1), Vector3P(0.98f, 0.2f, 0).Normalized());
  upsideDown->SetTransform(frame);
  upsideDown->Simulate(0.1f, SimulationImportance(0));
  EXPECT_TRUE(upsideDown->IsUpsideDown());
  EXPECT_TRUE(upsideDown->GetPilotBrake());

  // Braking against the thrust or the motion.
  struct Case {
    float thrust, speed;
    bool brakes;
  };
  // A wish of -1 brakes against a forward thrust of 0.5 or a forward speed of 2, but at 0.4 m/s
  // the car is slow enough to go over to reverse without braking.
  for (const Case &c : {Case{0.5f, 0, true}, Case{0, 2, true}, Case{0, 0.4f, false}}) {
    OpenCar *car = Ready();
    car->SetThrust(c.thrust);
    car->SetThrustWanted(-1);
    car->Place(Vector3P(0, 0, c.speed));
    car->Simulate(0.1f, SimulationImportance(0));
    EXPECT_EQ(car->GetPilotBrake(), c.brakes) << c.thrust << " " << c.speed;
  }
}

TEST_F(CarStepTest, TheLauncherStatesLockTheDriving) {
  struct Case {
    float state, speed, after, speedAfter;
  };
  // The state moves by its speed times 0.1 s: 1.5 + 0.05 = 1.55 and 3.2 + 0.05 = 3.25. On the way
  // down 1.05 - 0.1 = 0.95 falls below 1, so the state drops to 0 and its speed stops. In the
  // three rows the brake is on and the wish cleared for this step.
  for (const Case &c : {Case{1.5f, 0.5f, 1.55f, 0.5f}, Case{1.05f, -1, 0, 0}, Case{3.2f, 0.5f, 3.25f, 0.5f}}) {
    OpenCar *car = Ready();
    car->SetThrust(0.5f);
    car->SetThrustWanted(1);
    car->SetScud(c.state, c.speed);
    car->Simulate(0.1f, SimulationImportance(0));
    EXPECT_NEAR(car->GetScudState(), c.after, 1e-5f) << c.state;
    EXPECT_EQ(car->GetScudStateSpeed(), c.speedAfter) << c.state;
    EXPECT_TRUE(car->GetPilotBrake()) << c.state;
    EXPECT_EQ(car->GetThrustWantedValue(), 0.0f) << c.state;
  }
}

TEST_F(CarStepTest, TheNozzleSpeedNeedsAStepWithLength) {
  OpenCar *car = Ready();
  // From the start at the origin, (1, 2, 3) in 0.1 s gives (10, 20, 30) per second.
  car->FollowScudNozzle(Vector3P(1, 2, 3), 0.1f);
  ExpectNear(car->GetScudSpeed(), Vector3P(10, 20, 30), 1e-4f);
  // A step of length 0 would divide by zero, so the old speed is kept while the position still
  // follows the nozzle.
  car->FollowScudNozzle(Vector3P(5, 5, 5), 0);
  ExpectNear(car->GetScudSpeed(), Vector3P(10, 20, 30), 1e-4f);
  ExpectNear(car->GetScudPos(), Vector3P(5, 5, 5), 1e-6f);
}

TEST_F(CarStepTest, FuelFireAndEngineSpeed) {
  // A destroyed tank leaks on top of what the engine burns.
  OpenCar *car = Ready();
  const int fuelHit = car->Type()->GetHitFuel();
  ASSERT_GE(fuelHit, 0);
  car->SetHitDamage(fuelHit, 1);
  car->SetThrust(1);
  car->SetExplosionTime(Time::Clamped(150000));
  car->Simulate(0.1f, SimulationImportance(0));
  // The rates of 0.2 and 0.01 per second over 0.1 s take 0.02 and 0.001, which leaves 49.979.
  EXPECT_NEAR(car->GetFuel(), 50 - 0.1f * 0.2f - 0.1f * 0.01f, 1e-5f);
  // Less than 60 s ahead: the explosion keeps its time.
  EXPECT_EQ(car->GetExplosionTime().Ms(), 150000);
  // The engine speed rises towards 1 x 0.3 + 0.2 by at most 0.3 per second.
  EXPECT_NEAR(car->GetRpmWanted(), 0.5f, 1e-5f);
  EXPECT_NEAR(car->GetRpm(), 0.03f, 1e-5f);

  OpenCar *burning = Ready();
  burning->SetHitDamage(burning->Type()->GetHitEngine(), 1);
  burning->Simulate(0.1f, SimulationImportance(0));
  // Just the range of the explosion time is checked, 102000 to 120000 ms, and not one exact value.
  const int64_t at = burning->GetExplosionTime().Ms();
  EXPECT_GE(at, 102000);
  EXPECT_LE(at, 120000);

  OpenCar *falling = Ready();
  falling->SetRpm(1);
  falling->SetEngineOff(true);
  falling->Simulate(0.1f, SimulationImportance(0));
  // With the engine off its speed falls by 0.5 per second, here by 0.05, which is faster than the
  // 0.3 per second of the rise.
  EXPECT_NEAR(falling->GetRpm(), 0.95f, 1e-5f);
}

TEST_F(CarStepTest, TheWheelPhaseWrapsBothWaysAndNeedsACircumference) {
  struct Case {
    float phase, speed, after;
  };
  OpenCar *car = Ready();
  // The wheel rolls 0.5 m, which is 0.2 of a turn. 0.9 + 0.2 = 1.1 wraps to 0.1, and backwards 0.1
  // - 0.2 = -0.1 wraps to 0.9, so the phase stays within one turn.
  for (const Case &c : {Case{0.9f, 5, 0.1f}, Case{0.1f, -5, 0.9f}}) {
    car->SetWheelPhase(c.phase);
    car->AdvanceWheelPhase(0.1f, c.speed);
    EXPECT_NEAR(car->GetWheelPhase(), c.after, 1e-5f) << c.phase;
  }
  // Without a circumference there is nothing to convert distance into turns, so the phase must
  // stay exactly as it was.
  OpenCar *bare = Ready("NoCircumference");
  bare->SetWheelPhase(0.4f);
  bare->AdvanceWheelPhase(0.1f, 5);
  EXPECT_EQ(bare->GetWheelPhase(), 0.4f);
}

TEST_F(CarStepTest, SteeringFollowsItsRatesAndTheSteeringWheelDecays) {
  OpenCar *car = Ready();
  car->SetTurnWanted(1);
  car->Simulate(0.1f, SimulationImportance(0));
  EXPECT_NEAR(car->GetTurn(), 0.1f, 1e-5f);
  // The steering moves by 1 per second and reaches 0.1, while its average is only at 0.01. The
  // steering wheel therefore lags behind a sudden turn.
  EXPECT_NEAR(car->GetTurnAverage(), 0.01f, 1e-5f);
  EXPECT_NEAR(car->GetTurnHistory()[0], 0.1f, 1e-6f);

  OpenCar *wheel = Ready();
  wheel->SetTurnSpeedWanted(5);
  // Starting at 0.95 exposes the order of the steps: with the decay before the clamp, 0.95 + 0.1 -
  // 0.005 = 1.045 would end at 1 and not at 0.995.
  wheel->SetTurnBySpeed(0.95f);
  wheel->Simulate(0.1f, SimulationImportance(0));
  // Up by 0.1, clamped to 1, then down by 0.005.
  EXPECT_NEAR(wheel->GetTurnBySpeed(), 0.995f, 1e-5f);
}

TEST_F(CarStepTest, ThrustFollowsTheWishAndReverseNeedsLowSpeed) {
  struct Case {
    float thrust, wanted, speed, after;
  };
  // From a standstill the thrust gains 0.2 in one step, from 0.5 just 0.1. Already rolling back at
  // 6 m/s it gets no reverse thrust at all, at 2.5 m/s it still gains 0.1. The last row ends at
  // the limit of -1.
  for (const Case &c : {Case{0, 1, 0, 0.2f}, Case{0.5f, 1, 0, 0.6f}, Case{0, -1, -6, 0}, Case{-0.4f, -1, -2.5f, -0.5f},
                        Case{-0.9f, -1, 0, -1}}) {
    OpenCar *car = Ready();
    car->SetThrust(c.thrust);
    car->SetThrustWanted(c.wanted);
    car->Place(Vector3P(0, 0, c.speed));
    car->Simulate(0.1f, SimulationImportance(0));
    EXPECT_NEAR(car->GetThrustValue(), c.after, 1e-5f) << c.thrust << " " << c.speed;
  }
}

TEST_F(CarStepTest, ImportanceAndLocalityChooseTheQueries) {
  using Queries = std::vector<std::string>;
  struct Case {
    int prec;
    bool local;
    Queries queries;
  };
  // At importance 0 a local car asks for the full ground and the objects. Lower importance uses
  // the reduced ground query without objects, and a remote car leaves the objects out as well.
  for (const Case &c : {Case{0, true, Queries{"full", "objects"}}, Case{1, true, Queries{"reduced"}},
                        Case{2, true, Queries{"reduced"}}, Case{0, false, Queries{"full"}}}) {
    OpenCar *car = Ready();
    car->SetLocal(c.local);
    car->Simulate(0.1f, SimulationImportance(c.prec));
    EXPECT_EQ(car->queries, c.queries) << c.prec << " " << c.local;
  }
}

TEST_F(CarStepTest, AStoppedOrSuspendedCarSkipsTheMotion) {
  for (bool stopped : {true, false}) {
    OpenCar *car = Ready();
    car->SetThrustWanted(0);
    if (stopped) car->SetStopped(true);
    else car->suspended = true;
    // With no thrust wanted, a step that tracked the thrust would lower this 0.5, so an unchanged
    // value shows that the motion was skipped.
    car->SetThrust(0.5f);
    car->Simulate(0.1f, SimulationImportance(0));
    // Neither the thrust is tracked nor the ground asked.
    EXPECT_EQ(car->GetThrustValue(), 0.5f) << stopped;
    EXPECT_TRUE(car->queries.empty()) << stopped;
  }
}

TEST_F(CarStepTest, ADeepContactMovesThePredictionAndGathersAgain) {
  OpenCar *car = Ready();
  GroundContactInfo info;
  info.pos = Vector3P(1, -1, 2.5f);
  // The depth of 0.3 is enough to lift the predicted position by 0.1. The contacts gathered before
  // belong to the old position, so ground and objects are asked a second time.
  info.depth = 0.3f;
  info.level = LandLevel(car);
  info.vertex = 0;
  car->groundFeed.push_back(info);
  car->Simulate(0.1f, SimulationImportance(0));
  ASSERT_EQ(car->queries, (std::vector<std::string>{"full", "objects", "full", "objects"}));
  // Entries 0 and 2 are the two ground queries, so their difference is the lift between the
  // rounds.
  ExpectNear(car->queryPositions[2] - car->queryPositions[0], Vector3P(0, 0.1f, 0), 1e-5f);
}

TEST_F(CarStepTest, UntouchedSpringsExtendDownToTheTravel) {
  OpenCar *car = Ready();
  const Dampers &dampers = car->Type()->GetDampers();
  ASSERT_GT(car->GetSpringCompression().Size(), 0);
  const float before = car->GetSpringCompression()[0];
  car->Simulate(0.1f, SimulationImportance(0));
  // An untouched spring extends by 0.15 per second, 0.015 in this step, and the travel is the
  // lower bound.
  EXPECT_NEAR(car->GetSpringCompression()[0], std::max(before - 0.015f, -dampers.GetTravel()), 1e-5f);
  // A hundred more steps would extend it by 1.5, so the result shows that it stops at the travel.
  for (int i = 0; i < 100; ++i) car->Simulate(0.1f, SimulationImportance(0));
  EXPECT_NEAR(car->GetSpringCompression()[0], -dampers.GetTravel(), 1e-5f);
}

TEST_F(CarStepTest, TheEnergyLimitScalesOnlyWhatMoves) {
  // A resting car whose energy grew is slowed to what was there.
  OpenCar *car = Ready();
  car->Place(Vector3P(0, 0, 2));
  // The rest energy of 500 belongs to a speed of 1 m/s, while the car at 2 m/s holds 2000.
  car->SetRestEnergy(0.5f * Mass * 1.0f, true);
  car->Simulate(0.1f, SimulationImportance(0));
  EXPECT_LT(car->GetSpeed().SquareSize(), 4.0f);
  EXPECT_TRUE(car->GetSpeed().IsFinite());

  // Nothing moving: no scaling, and no division by zero.
  OpenCar *still = Ready();
  // A rest energy below 0 is less than even a motionless car has, so the limit is exceeded with no
  // motion to scale.
  still->SetRestEnergy(-1, true);
  still->Simulate(0.1f, SimulationImportance(0));
  EXPECT_TRUE(still->GetSpeed().IsFinite());
  EXPECT_TRUE(still->GetAngVelocity().IsFinite());
}

} // namespace cartest

namespace cartest {

TEST_F(CarStepTest, DustNearTheCameraFollowsSurfaceAndSpeed) {
  static SurfaceInfo dusty;
  // The value lies below the clamp, so the intensity of 0.5 checked later really follows the
  // surface.
  dusty._dust = 0.2f; // min(2.5 x 0.2, 1) = 0.5
  Ref<Texture> field = new TextureDummy();
  field->SetSurface(&dusty);
  struct Case {
    float speed;
    bool far, fed;
  };
  // Dust needs both speed and a near camera: 10 m/s close by feeds it, while 3 m/s or a camera
  // 1000 away does not.
  for (const Case &c : {Case{10, false, true}, Case{3, false, false}, Case{10, true, false}}) {
    scene.camera = c.far ? Vector3P(1000, 0, 0) : Vector3P(0, 0, 0);
    OpenCar *car = Ready();
    GroundContactInfo info;
    info.pos = Vector3P(1, -1, 2.5f);
    info.depth = 0.05f;
    info.level = LandLevel(car);
    info.vertex = 0;
    info.texture = field;
    car->groundFeed.push_back(info);
    car->Place(Vector3P(0, 0, c.speed));
    car->Simulate(0.1f, SimulationImportance(0));
    ASSERT_TRUE(car->GetLandContact()) << c.speed;
    // Both sides are fed once per step or not at all, although the one contact lies on a single
    // side.
    EXPECT_EQ(car->LeftDust().GetFeedCount(), c.fed ? 1 : 0) << c.speed << " " << c.far;
    EXPECT_EQ(car->RightDust().GetFeedCount(), c.fed ? 1 : 0) << c.speed << " " << c.far;
    if (!c.fed) continue;
    const AutoArray<float> &values = car->LeftDust().GetFedValues();
    ASSERT_GE(values.Size(), 2);
    EXPECT_NEAR(values[0], 0.5f, 1e-5f);
    EXPECT_NEAR(values[1], 1.0f, 1e-5f);
  }
  // The last row left the camera 1000 away, so it is put back to the origin.
  scene.camera = Vector3P(0, 0, 0);
}

} // namespace cartest

namespace cartest {

TEST_F(CarStepTest, WaterSprayOnlyForACarThatFloats) {
  scene.camera = Vector3P(0, 0, 0);
  for (const char *name : {"Floating", "Wheeled"}) {
    OpenCar *car = Ready(name);
    GroundContactInfo info;
    info.pos = Vector3P(1, -1, 2.5f);
    // Deep enough for the intensity to hit its cap: 0.3 x 5 = 1.5 is limited to 0.7.
    info.depth = 0.3f;
    info.level = LandLevel(car);
    info.vertex = 0;
    info.water = 1;
    car->groundFeed.push_back(info);
    car->Place(Vector3P(0, 0, 5));
    car->Simulate(0.1f, SimulationImportance(0));
    // Both cars do touch the water, so the missing spray of the second comes from its type and not
    // from a missing contact.
    ASSERT_TRUE(car->GetWaterContact()) << name;
    const int fed = car->Type()->CanFloat() ? 1 : 0;
    EXPECT_EQ(car->LeftWater().GetFeedCount(), fed) << name;
    EXPECT_EQ(car->RightWater().GetFeedCount(), fed) << name;
    if (!fed) continue;
    // Base intensity min(0.3 x 5, 0.7), spray size 0.1.
    const AutoArray<float> &values = car->LeftWater().GetFedValues();
    ASSERT_GE(values.Size(), 2);
    // The base intensity is a lower bound here, so the check allows a higher value.
    EXPECT_GE(values[0], 0.7f);
    EXPECT_NEAR(values[1], 0.1f, 1e-6f);
  }
}

} // namespace cartest
