// Birds: the bird type's keys and its moves bank, the wing lift and air
// friction, the flight step's regimes, wings, actuators, ground clamp and
// collisions, the static push-out search, the camera and kind answers, the
// two sounds and the step's guards against frames that are not finite.
// The bird is a test subclass of mass 1 on a flat landscape at height 0,
// with the world double's clock and the seeded random generator.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landRayQueries.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/AirVehicles/seaGull.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/World/recordingSound.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace seagulltest {

using testsupport::ExpectNear;

// The variants inherit all of Gull and change a few keys. SameMovesGull names the moves class of
// MovedGull in other letter case, to show that the lookup ignores case; OddGull gives arrays that
// are too short, to show what the type makes of them.
const char *const GullConfig = R"(
class CfgSkeletons { class BirdSkeleton { isDiscrete = 0; skeletonBones[] = {"body", "", "wing", "body"}; }; };
class BirdMovesBase {
  skeletonName = "BirdSkeleton";
  class ManActions {};
  class Actions { class NoActions { turnSpeed = 0; upDegree = 0; limitFast = 0; useFastMove = 0; }; };
  class Interpolations {};
  transitionsInterpolated[] = {};
  transitionsSimple[] = {};
  transitionsDisabled[] = {};
  class States {};
};
class BirdMoves : BirdMovesBase {};
class OtherMoves : BirdMovesBase {};
class CfgVehicles {
  class Gull {
    scope = 2; simulation = "seagull";
    minHeight = 5; avgHeight = 20; maxHeight = 50; maxSpeed = 20; minSpeed = 5; straightDistance = 100;
    acceleration = 4; turning = 1;
    airFriction2[] = {0, 0, 0.1}; airFriction1[] = {0, 0, 0.2}; airFriction0[] = {0, 0, 0.3};
    canBeShot = 1;
    singSound[] = {"gull call", 0.8, 1.1};
    flySound[] = {"wings", 0.4, 0.9};
    Moves = "";
  };
  class MovedGull : Gull { Moves = "BirdMoves"; };
  class SameMovesGull : Gull { Moves = "birdmoves"; };
  class OtherMovesGull : Gull { Moves = "OtherMoves"; };
  class OddGull : Gull { airFriction0[] = {0.1, 0.2}; singSound[] = {"short", 1}; canBeShot = 0; flySound[] = {"", 1, 1}; };
};
)";

// A bird of mass 1 and radius 0.5 whose state the tests set.
class TestGull : public SeaGull {
public:
  using SeaGull::SeaGull;
  // The commits are emptied, so a Simulate call in these tests changes only the bird's own flight
  // state.
  void Commit(float) override {}
  void CommitPrepared(float) override {}
  float GetMass() const override { return 1; }
  // Must stay the reciprocal of GetMass; both are 1, so forces and accelerations have the same
  // numbers in the expectations.
  float GetInvMass() const override { return 1; }
  float GetRadius() const override { return radius; }
  bool TakesPartInGeometryTests() const override { return collides; }
  // With fixedPenetration set, the answers are scripted: unmovedDepth for a frame exactly at the
  // bird's present position and fixedDepth for every other, with the same push for both. This lets
  // a test decide whether the predicted frame is worse than staying. Otherwise the real search
  // runs.
  float StaticPenetration(const Matrix4P &transform, Vector3P &push) override {
    if (!fixedPenetration) return SeaGull::StaticPenetration(transform, push);
    push = fixedPush;
    // The comparison with 0 is exact on purpose: the frame the bird already has gives a distance
    // of precisely 0, and any real move does not.
    return transform.Position().Distance2(Position()) == 0 ? unmovedDepth : fixedDepth;
  }

  // The model-space speed is refreshed after the world speed is written, because the two would
  // otherwise disagree in the next step. Calling it without a momentum also clears any momentum
  // set before.
  void SetMotion(const Vector3P &speed, const Vector3P &momentum = VZero) {
    _speed = speed;
    _angMomentum = momentum;
    UpdateModelSpeed();
  }
  void SetAngularVelocity(const Vector3P &velocity) { _angVelocity = velocity; }
  void SetLand(bool land) { _landContact = land; }
  void SetAmbientOwner(Object *owner) { _ambient = owner; }

  float radius = 0.5f;
  bool collides = false;
  bool fixedPenetration = false;
  float fixedDepth = 0, unmovedDepth = 0;
  Vector3P fixedPush{0, 0, 0};
};

// An object in the bird's way, heavy or light.
class Obstacle : public Object {
public:
  // Has neither a shape nor a useful id, since the tests look at the mass alone: 100 counts as an
  // obstacle to the bird and 5 is ignored.
  explicit Obstacle(float mass) : Object(nullptr, CreateObjectId{}), mass(mass) {}
  float GetMass() const override { return mass; }
  float mass;
};

// Object collisions the test hands out for every swept query.
class ScriptedRays : public LandRayQueries {
public:
  // Adds the scripted records whatever segment is asked for, so the test decides what is hit, and
  // notes the two kinds of each query so it can check whether and how the bird asked.
  void ObjectCollision(Landscape &, CollisionBuffer &result, const Object *, const Object *, const Vector3P &from,
                       const Vector3P &to, float, int32_t kind, int32_t fallbackKind) const override {
    asked.push_back({kind, fallbackKind});
    for (const CollisionInfo &record : records) result.Add(record);
  }
  std::vector<CollisionInfo> records;
  // Mutable because the query it is written from is const.
  mutable std::vector<std::pair<int, int>> asked;
};

// The network manager's relayed sounds.
class SoundNetwork : public NetworkManager {
public:
  // Takes the place of the current network manager for as long as the object lives and puts the
  // earlier one back at the end. Such objects must therefore be destroyed in the reverse order of
  // their creation.
  SoundNetwork() : _previous(NetworkManager::SetInstance(this)) {}
  ~SoundNetwork() override { NetworkManager::SetInstance(_previous); }
  // Only records the call. The wave pointer is kept to compare it with the wave that the sound
  // system opened, which shows that the relayed sound is the one being played.
  void PlaySound(const RString &name, const Vector3P &, const Vector3P &, float volume, float frequency,
                 AbstractWave *wave) override {
    played.push_back({name.Data() ? name.Data() : "", volume, frequency, wave});
  }
  struct Played {
    std::string name;
    float volume, frequency;
    AbstractWave *wave;
  };
  std::vector<Played> played;

private:
  NetworkManager *_previous;
};

class SeaGullTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    // 16 fields of 10 m make the map 160 m wide, which puts its middle at 80, where the birds are
    // placed. The terrain is 0 everywhere, so a bird's Y is also its height over the ground.
    GLandscape = &terrain.Make(4, 16, 10.0f, [](int, int) { return 0.0f; });
    Use(GullConfig);
    previousWorld = GWorld;
    GWorld = &world;
    previousTime = Glob().time;
    Glob().time = 100000;
    previousRandom = GRandGen;
    // A fixed seed makes the drawn wing rates and call times the same in each run. The generator
    // is copied before and put back later, so other tests see their own sequence.
    GRandGen = RandomGenerator(0, 12345);
  }
  void TearDown() override {
    // The world is cleared while the landscape and the globals are still in place. The landscape
    // pointer is set to null before the landscape itself is destroyed, so the global never points
    // at freed memory.
    world.Clear();
    GRandGen = previousRandom;
    Glob().time = previousTime;
    GWorld = previousWorld;
    GLandscape = nullptr;
    terrain.landscape.reset();
    SeaGullMovesTypes().Clear();
    ClearTypesAndConfig();
  }
  Ref<SeaGullType> Type(const char *name = "Gull") {
    Ref<EntityType> type = VehicleTypes().New(name);
    auto *gull = dynamic_cast<SeaGullType *>(type.GetRef());
    // An EXPECT, since ASSERT cannot be used in a function that returns a value; on a failure the
    // caller gets a null reference. The local reference keeps the type alive until the returned
    // one holds it.
    EXPECT_NE(gull, nullptr) << name;
    return gull;
  }
  // A flying bird at the height over the middle of the map, heading +z.
  Ref<TestGull> Flying(float height = 20) {
    Ref<TestGull> gull = new TestGull(Type());
    gull->SetPosition(Vector3P(80, height, 80));
    // States the regime explicitly: with land contact set, the step would treat the bird as
    // standing.
    gull->SetLand(false);
    return gull;
  }
  static constexpr float Dt = 0.1f;

  terraintest::TerrainLandscapeScope terrain;
  entitytest::WorldDouble world;

private:
  World *previousWorld = nullptr;
  int32_t previousTime = 0;
  // The seed here has no effect; SetUp overwrites the object with the global generator before
  // anything reads it.
  RandomGenerator previousRandom{0, 1};
};

// ---- type and moves bank ----

TEST_F(SeaGullTest, TheTypeReadsItsKeysAndDerivesTheArrivalRadius) {
  Ref<SeaGullType> type = Type();
  EXPECT_FLOAT_EQ(type->_minHeight, 5);
  EXPECT_FLOAT_EQ(type->_avgHeight, 20);
  EXPECT_FLOAT_EQ(type->_maxHeight, 50);
  EXPECT_FLOAT_EQ(type->_maxSpeed, 20);
  EXPECT_FLOAT_EQ(type->_minSpeed, 5);
  EXPECT_FLOAT_EQ(type->_straightDistance, 100);
  EXPECT_FLOAT_EQ(type->_acceleration, 4);
  EXPECT_FLOAT_EQ(type->_turning, 1);
  // No key gives this value: the type computes it while loading, so it has to be checked again
  // when one of the speed or turning keys above changes.
  EXPECT_FLOAT_EQ(type->_arrivalRadius, 1.75f);
  ExpectNear(type->_airFriction2, Vector3P(0, 0, 0.1f));
  ExpectNear(type->_airFriction1, Vector3P(0, 0, 0.2f));
  ExpectNear(type->_airFriction0, Vector3P(0, 0, 0.3f));
  EXPECT_TRUE(type->_canBeShot);
  EXPECT_STREQ(type->_singSound.name.Data(), "gull call.wss");
  EXPECT_FLOAT_EQ(type->_singSound.vol, 0.8f);
  // The distance follows from the volume, as no key names it: 1000 x 0.8 gives 800 here, and the
  // wing sound's 0.4 gives the 400 expected in the sound tests.
  EXPECT_FLOAT_EQ(type->_singSound.distance, 800);
  EXPECT_STREQ(type->_flySound.name.Data(), "wings.wss");
  EXPECT_FALSE(type->IsGenericType());
  EXPECT_FALSE(type->IsAbstract());
  EXPECT_GT(type->GetScope(), 0);
  EXPECT_EQ(type->GetAnimated(), 1) << "no moves graph";

  Ref<SeaGullType> odd = Type("OddGull");
  // An array of two numbers is refused as a whole: the friction becomes zero and not (0.1, 0.2,
  // 0). The other friction arrays are still inherited from Gull.
  ExpectNear(odd->_airFriction0, Vector3P(0, 0, 0));
  ExpectNear(odd->_airFriction2, Vector3P(0, 0, 0.1f));
  // The call sound has two entries instead of three and is dropped in the same way, with its
  // volume 0 and not the 1 written in the config.
  EXPECT_TRUE(odd->_singSound.name.IsEmpty());
  EXPECT_FLOAT_EQ(odd->_singSound.vol, 0);
  EXPECT_FALSE(odd->_canBeShot);
}

TEST_F(SeaGullTest, TypesNamingOneMovesClassShareItsMovesTypeAndSkeleton) {
  Ref<SeaGullType> moved = Type("MovedGull");
  Ref<SeaGullType> same = Type("SameMovesGull");
  // The type already answers that it is skinned before it has a shape; the moves themselves are
  // fetched only by SetShape below.
  EXPECT_EQ(moved->GetAnimated(), int(Object::AnimationSkinned));
  Ref<LODShapeWithShadow> first = new LODShapeWithShadow;
  Ref<LODShapeWithShadow> second = new LODShapeWithShadow;
  moved->SetShape(first);
  same->SetShape(second);
  ASSERT_TRUE(moved->_moves.NotNull());
  // The pointers are compared, so this shows one shared object and not two equal ones, although
  // the two configs spell the name differently.
  EXPECT_EQ(moved->_moves.GetRef(), same->_moves.GetRef());
  EXPECT_EQ(SeaGullMovesTypes().Size(), 1);
  ASSERT_NE(moved->_moves->GetSkeleton(), nullptr);
  EXPECT_EQ(first->_skeleton.GetRef(), moved->_moves->GetSkeleton());
  EXPECT_EQ(second->_skeleton.GetRef(), moved->_moves->GetSkeleton());

  // Gives up the type's hold on the moves and takes the skeleton off its shape. Each SetShape in
  // this test is matched by one DeinitShape, which is what brings the user count down to zero.
  moved->DeinitShape();
  EXPECT_TRUE(moved->_moves.IsNull());
  EXPECT_EQ(first->_skeleton.GetRef(), nullptr);
  // The bank itself does not keep an entry alive: slot 0 stays filled only while a type uses it
  // and reads as null after the last one has let go.
  EXPECT_NE(SeaGullMovesTypes().Get(0), nullptr) << "the second type still uses it";
  same->DeinitShape();
  EXPECT_EQ(second->_skeleton.GetRef(), nullptr);
  EXPECT_EQ(SeaGullMovesTypes().Get(0), nullptr) << "gone with its last user";

  Ref<SeaGullType> other = Type("OtherMovesGull");
  other->SetShape(new LODShapeWithShadow);
  // A new moves class goes into the empty slot instead of growing the bank, so an index stays
  // valid only as long as its entry has a user.
  EXPECT_EQ(SeaGullMovesTypes().Size(), 1) << "the dead slot is taken again";
  EXPECT_EQ(SeaGullMovesTypes().Get(0), other->_moves.GetRef());
  other->DeinitShape();
}

// ---- lift and friction ----

TEST_F(SeaGullTest, WingLiftAndAirFrictionFollowTheirFormulas) {
  struct Case {
    Vector3P speed;
    float lift, dive;
    Vector3P expected;
  };
  // The first value follows the formula written out in the second case, with 48 in place of 48.16:
  // 1.2 x (160000 + 48 x (50 x 48 + 5000)) = 618240, straight up because there is no dive.
  const Case cases[] = {
      {{0, 0, 10}, 1.5f, 0, {0, 618240, 0}},
      // The dive is clamped to 0.4: u = (0, 0.92, -0.4).
      {{0, 0, 10}, 1.5f, 0.5f, Vector3P(0, 0.92f, -0.4f) * (1.2f * (160000 + 48.16f * (50 * 48.16f + 5000)))},
      {{0, 0, 2}, 0, 0, {0, -38160, 0}},
  };
  for (const Case &c : cases) {
    const Vector3P lift = SeaGull::WingLift(c.speed, c.lift, c.dive);
    // The tolerance grows with the force. Near 618240 neighbouring floats are 0.0625 apart, so a
    // fixed small tolerance could not hold; 1e-5 of the size allows about 6. The added 1e-3 covers
    // components that should be 0.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(lift[i], c.expected[i], 1e-5f * std::fabs(c.expected.Size()) + 1e-3f);
  }
  Ref<TestGull> gull = Flying();
  ExpectNear(gull->AirFriction(Vector3P(0, 0, 2)), Vector3P(0, 0, 25.8f));
  // Reversing the speed reverses the result with the same size. At no speed the result is zero
  // even though airFriction0 is not, so the constant part cannot set a still bird in motion.
  ExpectNear(gull->AirFriction(Vector3P(0, 0, -2)), Vector3P(0, 0, -25.8f));
  ExpectNear(gull->AirFriction(VZero), VZero);
}

// ---- regimes ----

TEST_F(SeaGullTest, ARestingBirdStaysStillWithFoldedWings) {
  Ref<TestGull> gull = new TestGull(Type());
  gull->SetPosition(Vector3P(80, 0.005f, 80));
  gull->SetLand(true);
  // Land contact together with a readiness and a wish of 0 is what puts the bird into the resting
  // regime.
  gull->_rpm = gull->_rpmWanted = 0;
  // Every wish and both motions start away from zero, so the zeros checked below have to be
  // written by the step itself.
  gull->_thrustWanted = gull->_wingDiveWanted = gull->_cyclicAsideWanted = gull->_cyclicForwardWanted = 0.5f;
  gull->SetMotion(Vector3P(1, 0, 1), Vector3P(0, 1, 0));
  gull->Simulate(Dt, 0);
  ExpectNear(gull->GetSpeed(), VZero);
  ExpectNear(gull->GetAngMomentum(), VZero);
  EXPECT_TRUE(gull->GetLandContact());
  EXPECT_FLOAT_EQ(gull->_landPose, 1);
  EXPECT_FLOAT_EQ(gull->_wingPhase, 0.5f);
  for (float wish : {gull->_thrustWanted, gull->_wingDiveWanted, gull->_cyclicAsideWanted, gull->_cyclicForwardWanted,
                     gull->_mainRotorWanted})
    EXPECT_EQ(wish, 0);
}

TEST_F(SeaGullTest, RaisingTheWantedReadinessTakesOffAndResetsTheWingsAtNinetyPercent) {
  Ref<TestGull> gull = new TestGull(Type());
  gull->SetPosition(Vector3P(80, 0.005f, 80));
  gull->SetLand(true);
  gull->SetManual(true);
  gull->_rpm = gull->_rpmWanted = 0;
  // One step at rest first, so the bird starts the take-off with folded wings and a land pose of
  // 1.
  gull->Simulate(Dt, 0);
  gull->_rpmWanted = 1;
  gull->Simulate(Dt, 0);
  EXPECT_FALSE(gull->GetLandContact()) << "dropped in the same step";
  // The readiness moves at 2 per second, so a step of 0.1 s adds 0.2.
  EXPECT_NEAR(gull->_rpm, 0.2f, 1e-6f);
  // 0.2 per step: 0.8 after four steps, 1.0 after five.
  for (int step = 2; step <= 4; ++step) gull->Simulate(Dt, 0);
  EXPECT_NEAR(gull->_rpm, 0.8f, 1e-5f);
  EXPECT_FLOAT_EQ(gull->_landPose, 1);
  gull->Simulate(Dt, 0);
  EXPECT_NEAR(gull->_rpm, 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(gull->_landPose, 0);
  // Reset in this step: lift 2 moved no further; the phase counts from 0.
  EXPECT_FLOAT_EQ(gull->_mainRotor, 2);
  EXPECT_FLOAT_EQ(gull->_mainRotorWanted, 2);
  // The phase advances by lift x 2.5 x wing rate x step: 2 x 2.5 x 0.5 x 0.1 = 0.25. Any phase
  // left over from the resting pose would be added to this, so the value also proves the reset to
  // 0.
  EXPECT_NEAR(gull->_wingPhase, 2 * 2.5f * 0.5f * Dt, 1e-6f);
}

TEST_F(SeaGullTest, AFlyingBirdWithoutContactOrManualControlKeepsFlying) {
  Ref<TestGull> gull = Flying();
  gull->_rpm = 0.5f;
  gull->_rpmWanted = 0;
  gull->Simulate(Dt, 0);
  // The wish of 0 is overridden here: a bird in the air that nobody controls moves towards full
  // readiness, 0.5 + 0.2. The same wish under manual control below takes the 0.2 away again.
  EXPECT_NEAR(gull->_rpm, 0.7f, 1e-6f);
  gull->SetManual(true);
  gull->SetLand(false);
  gull->Simulate(Dt, 0);
  EXPECT_NEAR(gull->_rpm, 0.5f, 1e-6f) << "manual control follows the wish";
}

// ---- wings ----

TEST_F(SeaGullTest, TheWingPhaseAdvancesWithLiftAndGlidesAtTheEndOfTheStroke) {
  struct Case {
    float lift, phase, expected;
  };
  // With lift 1.5 the phase gains 1.5 x 2.5 x 0.5 x 0.1 = 0.1875. With no lift that product is 0,
  // yet the wing still creeps by 0.025 from the middle of the stroke, and near its end, at 0.98,
  // it stays where it is.
  const Case cases[] = {
      {1.5f, 0.5f, 0.5f + 0.1875f},
      {0, 0.98f, 0.98f},
      {0, 0.5f, 0.525f},
  };
  for (const Case &c : cases) {
    Ref<TestGull> gull = Flying();
    // Setting the wish to the same value keeps the lift from moving during the step; otherwise the
    // phase would be computed from a slightly different lift.
    gull->_mainRotor = gull->_mainRotorWanted = c.lift;
    gull->_wingPhase = c.phase;
    gull->_wingSpeed = 0.5f;
    gull->Simulate(Dt, 0);
    EXPECT_NEAR(gull->_wingPhase, c.expected, 1e-5f) << c.lift << " " << c.phase;
  }
  // Crossing 1 keeps the fraction and draws a new rate factor.
  Ref<TestGull> gull = Flying();
  gull->_mainRotor = gull->_mainRotorWanted = 1.5f;
  gull->_wingPhase = 0.9f;
  gull->_wingSpeed = 0.5f;
  gull->Simulate(Dt, 0);
  // 0.9 + 0.1875 = 1.0875, of which the fraction 0.0875 remains. The rate was 0.5, outside the
  // range checked next, so a rate within 0.9 to 1.1 can only be a new draw.
  EXPECT_NEAR(gull->_wingPhase, 0.0875f, 1e-5f);
  EXPECT_GE(gull->_wingSpeed, 0.9f);
  EXPECT_LE(gull->_wingSpeed, 1.1f);
}

TEST_F(SeaGullTest, AShotBirdOfAnAmbientAreaHoldsItsWingsAndIsSilent) {
  RecordingSoundScope sound;
  SoundScene scene;
  SoundScene *previousScene = GSoundScene;
  GSoundScene = &scene;
  Ref<TestGull> owner = new TestGull(Type());
  Ref<TestGull> gull = Flying();
  gull->SetAmbientOwner(owner);
  // Full damage and an ambient owner together select this behaviour; the owner is held by a
  // reference so that it lives through both steps.
  gull->SetDamageValue(1);
  gull->SetManual(true);
  gull->_rpm = gull->_rpmWanted = 0;
  gull->_wingPhase = 0.9f;
  gull->Simulate(Dt, 0);
  // The phase goes straight to the held value and not by the usual rate; the second step below
  // shows that it then no longer moves. The land pose stays 0, so the wings are held and not
  // folded.
  EXPECT_FLOAT_EQ(gull->_wingPhase, 0.97f);
  EXPECT_FLOAT_EQ(gull->_landPose, 0);
  gull->Simulate(Dt, 0);
  EXPECT_FLOAT_EQ(gull->_wingPhase, 0.97f);
  // Well past the first call, which is due 10000 after creation, so the silence is due to the
  // bird's state and not to the schedule.
  Glob().time += 20000;
  gull->Sound(false, Dt);
  EXPECT_TRUE(sound.system.created.empty());
  GSoundScene = previousScene;
}

// ---- actuators and forces ----

TEST_F(SeaGullTest, ActuatorsMoveAtTheirRates) {
  Ref<TestGull> gull = Flying();
  gull->_mainRotor = 0;
  gull->_mainRotorWanted = 2;
  gull->_thrustWanted = 1;
  gull->_wingDiveWanted = -1;
  gull->Simulate(Dt, 0);
  // In 0.1 s the lift moves by 0.2 and the thrust by 0.15, that is at 2 and 1.5 per second,
  // however far away the wish is.
  EXPECT_NEAR(gull->_mainRotor, 0.2f, 1e-6f);
  EXPECT_NEAR(gull->_thrust, 0.15f, 1e-6f);
  EXPECT_NEAR(gull->_wingDive, -0.4f, 1e-6f);
  // Both wishes lie outside the range, and the values start just inside it: 1.95 + 0.2 would pass
  // 2 and -0.95 - 0.15 would pass -1, so the results show the limits and not the rates.
  gull->_mainRotorWanted = 5;
  gull->_mainRotor = 1.95f;
  gull->_thrustWanted = -3;
  gull->_thrust = -0.95f;
  gull->Simulate(Dt, 0);
  EXPECT_FLOAT_EQ(gull->_mainRotor, 2);
  EXPECT_FLOAT_EQ(gull->_thrust, -1);
}

TEST_F(SeaGullTest, ThrustPushesForwardAndTheBrakeAndFoldedWingsRaiseFriction) {
  // Two birds at rest in the air differ only by thrust: the difference of
  // their accelerations is the thrust force over the mass.
  Ref<TestGull> still = Flying();
  Ref<TestGull> pushed = Flying();
  // The value and its wish are set together, so the thrust is already full in the first step and
  // does not have to build up.
  pushed->_thrust = pushed->_thrustWanted = 1;
  still->Simulate(Dt, 0);
  pushed->Simulate(Dt, 0);
  // Lift and gravity act on both birds alike and cancel in the difference, which leaves about 1.43
  // along +z.
  ExpectNear(pushed->GetAcceleration() - still->GetAcceleration(), Vector3P(0, 0, 4 / 2.8f), 1e-4f);

  // Moving forward at 2 m/s with nothing else along z, the air friction
  // (25.8 / 7000 of the mass) alone slows the bird within the step.
  struct Case {
    float brakeFactor;
    uint32_t flags;
    float rpm, factor;
  };
  // A brake factor of 3 has no effect without the pilot's flag and triples the friction with it.
  // Half-folded wings, at a readiness of 0.5, raise it five times without any brake: the loss of
  // 0.00037 m/s per step becomes 0.00184.
  const Case cases[] = {
      {3, 0, 1, 1},
      {3, SeaGull::PilotBrake, 1, 3},
      {1, 0, 0.5f, 5},
  };
  for (const Case &c : cases) {
    Ref<TestGull> gull = Flying();
    gull->SetMotion(Vector3P(0, 0, 2));
    // Without manual control the bird would raise its readiness of 0.5 again, and the third case
    // would no longer measure folded wings.
    gull->SetManual(true);
    gull->_rpm = gull->_rpmWanted = c.rpm;
    gull->_brakeFactor = c.brakeFactor;
    gull->_pilotFlags = c.flags;
    gull->Simulate(Dt, 0);
    EXPECT_NEAR(gull->GetSpeed().Z(), 2 - 25.8f / 7000 * Dt * c.factor, 2e-6f)
        << c.brakeFactor << " " << c.flags << " " << c.rpm;
  }
}

// ---- ground ----

TEST_F(SeaGullTest, TheGroundClampLiftsABirdBelowTheTerrainAndSetsContact) {
  Ref<TestGull> below = Flying(-0.5f);
  // A wish of 0 counts only under manual control, so both lines are needed to let the bird come to
  // rest on the ground instead of taking off.
  below->_rpmWanted = 0;
  below->SetManual(true);
  below->Simulate(Dt, 0);
  // The bird is put a little above the surface, at 0.005, the same height at which the resting
  // tests place it.
  EXPECT_NEAR(below->GetPosition().Y(), 0.01f * 0.5f, 1e-6f);
  EXPECT_TRUE(below->GetLandContact());

  Ref<TestGull> above = Flying(1);
  above->_rpmWanted = 0;
  above->SetManual(true);
  above->Simulate(Dt, 0);
  EXPECT_FALSE(above->GetLandContact());
  EXPECT_GT(above->GetPosition().Y(), 0.9f);
}

TEST_F(SeaGullTest, AStandingBirdIsSetUprightInPlace) {
  Ref<TestGull> gull = Flying(5);
  Matrix3P tilted;
  tilted.SetDirectionAndUp(Vector3P(0, 0.3f, 1).Normalized(), Vector3P(0.2f, 1, 0).Normalized());
  gull->SetOrientation(tilted);
  gull->SetLand(true);
  // The sideways speed would carry the bird 0.3 m in this step; with land contact the predicted
  // frame has to ignore it.
  gull->SetMotion(Vector3P(3, 0, 0));
  // PredictMove returns the new frame and leaves the bird where it is, so its present position can
  // serve as the expected value.
  const Matrix4P moved = gull->PredictMove(Dt, 0);
  ExpectNear(moved.Position(), gull->GetPosition());
  ExpectNear(moved.Orientation().DirectionUp(), VUp);
  EXPECT_NEAR(moved.Orientation().Direction().Y(), 0, 1e-6f);
  // Only the tilt is taken out: the bird still faces about +z, as it did before.
  EXPECT_GT(moved.Orientation().Direction().Z(), 0.9f);
}

// ---- collisions ----

TEST_F(SeaGullTest, OnlyAManualBirdStopsAtHeavyObjectsInItsWay) {
  auto rays = std::make_unique<ScriptedRays>();
  // The landscape takes ownership of the queries. This plain pointer is for scripting them and is
  // valid only until SetRayQueries(nullptr) at the end of the test.
  ScriptedRays *scripted = rays.get();
  GLandscape->SetRayQueries(std::move(rays));
  Ref<Obstacle> wall = new Obstacle(100);
  Ref<Obstacle> light = new Obstacle(5);
  CollisionInfo hit;
  hit.object = wall.GetRef();
  // For a swept query this field is the fraction of the path at which the contact lies. The bird
  // covers 10 m/s x 0.1 s = 1 m, so 0.25 stops it at 80.25. The light hit at 0.1 would stop it at
  // 80.1 if it counted.
  hit.under = 0.25f;
  CollisionInfo lightHit;
  lightHit.object = light.GetRef();
  lightHit.under = 0.1f;
  scripted->records = {lightHit, hit};

  struct Case {
    bool manual;
    SimulationImportance precision;
    bool withWall;
    float expectedZ;
  };
  const Case cases[] = {
      {false, 0, true, 81},    // an AI bird flies through
      {true, 0, true, 80.25f}, // stopped at the contact's fraction
      {true, 1, true, 81},     // only at full precision
      {true, 0, false, 81},    // a light object is ignored
  };
  for (const Case &c : cases) {
    scripted->records = c.withWall ? std::vector<CollisionInfo>{lightHit, hit} : std::vector<CollisionInfo>{lightHit};
    scripted->asked.clear();
    Ref<TestGull> gull = Flying();
    gull->SetManual(c.manual);
    gull->SetMotion(Vector3P(0, 0, 10));
    const Matrix4P moved = gull->PredictMove(Dt, c.precision);
    EXPECT_NEAR(moved.Position().Z(), c.expectedZ, 1e-4f) << c.manual << " " << c.precision << " " << c.withWall;
    // One query, and only for a manual bird at full precision; in the other cases the landscape
    // must not be asked at all, which a check of the position alone would not show.
    if (c.manual && c.precision == 0) EXPECT_EQ(scripted->asked, (std::vector<std::pair<int, int>>{{2, 4}}));
    else EXPECT_TRUE(scripted->asked.empty());
  }
  GLandscape->SetRayQueries(nullptr);
}

TEST_F(SeaGullTest, APushOutOfStaticObjectsMovesTheBirdAndItsSpeedFollows) {
  Ref<TestGull> gull = Flying();
  gull->SetManual(true);
  gull->SetMotion(Vector3P(0, 0, 1));
  gull->fixedPenetration = true;
  gull->fixedDepth = 0.3f;
  gull->unmovedDepth = 1;
  // If this push were taken, the bird would go from the predicted 80.1 back to 79.8, so the first
  // check below can tell the two apart.
  gull->fixedPush = Vector3P(0, 0, -0.3f);
  // The pushed frame measures as deep as the first: it is not taken, and a
  // depth not above 1.1 x the unmoved one keeps the prediction.
  Matrix4P moved = gull->PredictMove(Dt, 0);
  EXPECT_NEAR(moved.Position().Z(), 80.1f, 1e-4f);
  EXPECT_NEAR(gull->GetSpeed().Z(), 1, 1e-3f);
  // Deeper than the unmoved frame: the bird stays where it is.
  gull->unmovedDepth = 0.2f;
  moved = gull->PredictMove(Dt, 0);
  ExpectNear(moved.Position(), gull->GetPosition());
  ExpectNear(gull->GetSpeed(), VZero);
}

TEST_F(SeaGullTest, AStepOfNoLengthLeavesTheIntegratedSpeed) {
  Ref<TestGull> gull = Flying();
  gull->SetManual(true);
  gull->SetMotion(Vector3P(0, 0, 4));
  gull->fixedPenetration = true;
  gull->fixedDepth = 0.3f;
  gull->unmovedDepth = 0.1f;
  // The speed after a push is the distance covered divided by the step, which has no answer for 0.
  // Such steps must skip that calculation, or the bird would get an infinite or undefined speed;
  // the 4 m/s stay untouched both times.
  for (float dt : {0.0f, -0.1f}) {
    const Matrix4P moved = gull->PredictMove(dt, 0);
    EXPECT_TRUE(moved.IsFinite());
    ExpectNear(gull->GetSpeed(), Vector3P(0, 0, 4));
  }
}

// The contact records of the push-out search: (object, component, normal,
// depth).
CollisionInfo Contact(Object *object, int component, const Vector3P &normal, float depth) {
  CollisionInfo record;
  record.object = object;
  record.component = component;
  record.dirOut = normal;
  // Here the field is a depth in metres, unlike in the swept queries, where it is a fraction of
  // the path.
  record.under = depth;
  return record;
}

TEST_F(SeaGullTest, ThePushOutSearchesOneRecordPerComponent) {
  Ref<Obstacle> box = new Obstacle(100);
  Ref<Obstacle> other = new Obstacle(100);
  Ref<Obstacle> light = new Obstacle(5);
  CollisionBuffer contacts;
  // Two overlapping boxes: the shallow face of each is the way out.
  contacts.Add(Contact(box, 0, Vector3P(1, 0, 0), 0.3f));
  contacts.Add(Contact(box, 0, Vector3P(0, 1, 0), 0.9f));
  contacts.Add(Contact(other, 0, Vector3P(0, 0, 1), 0.2f));
  contacts.Add(Contact(other, 0, Vector3P(-1, 0, 0), 0.05f));
  // The light object and the record with no object carry by far the greatest depth, so counting
  // either of them would change both the depth and the push.
  contacts.Add(Contact(light, 0, Vector3P(0, -1, 0), 5));
  contacts.Add(Contact(nullptr, 0, Vector3P(0, -1, 0), 5));
  Vector3P push;
  const float depth = SeaGull::PushOutOfContacts(contacts, push);
  EXPECT_FLOAT_EQ(depth, 0.3f) << "the larger of the groups' least depths";
  // One face is chosen for each box so that the whole push is shortest. The shallow face of the
  // second box, -x by 0.05, works against the +x by 0.3 that the first one needs, so its z face of
  // 0.2 is taken. The extra 0.01 along the push leaves a small gap.
  const Vector3P shortest(0.3f, 0, 0.2f);
  ExpectNear(push, shortest + shortest.Normalized() * 0.01f);

  CollisionBuffer none;
  none.Add(Contact(light, 0, Vector3P(0, 1, 0), 1));
  // With nothing to leave, the depth is 0 and the push is cleared; it still held the result of the
  // search above, so the function must write it in this case too.
  EXPECT_EQ(SeaGull::PushOutOfContacts(none, push), 0);
  ExpectNear(push, VZero);
}

TEST_F(SeaGullTest, MoreThanSixComponentsTakeTheGreedyPush) {
  Ref<Obstacle> box = new Obstacle(100);
  CollisionBuffer contacts;
  // Seven components; the first two give x and z, the others are covered.
  contacts.Add(Contact(box, 0, Vector3P(1, 0, 0), 0.4f));
  contacts.Add(Contact(box, 0, Vector3P(1, 0, 0), 0.2f));
  contacts.Add(Contact(box, 1, Vector3P(0, 0, 1), 0.1f));
  // Components 2 to 6 make seven in all with the two above. Each asks for 0.05 along x, which the
  // 0.2 chosen for component 0 already covers, so they add nothing.
  for (int c = 2; c < 7; ++c) contacts.Add(Contact(box, c, Vector3P(1, 0, 0), 0.05f));
  Vector3P push;
  const float depth = SeaGull::PushOutOfContacts(contacts, push);
  // Component 0 counts with its lesser depth, 0.2 and not 0.4, and that is the largest among the
  // seven.
  EXPECT_FLOAT_EQ(depth, 0.2f);
  const Vector3P greedy(0.2f, 0, 0.1f);
  ExpectNear(push, greedy + greedy.Normalized() * 0.01f);

  // A normal against the push with too little across it abandons the push.
  CollisionBuffer opposed;
  opposed.Add(Contact(box, 0, Vector3P(1, 0, 0), 0.2f));
  opposed.Add(Contact(box, 1, Vector3P(-1, 0, 0), 0.2f));
  // The depth is still reported when no push is found, so a caller must not take a depth above 0
  // as a sign that there is a way out.
  EXPECT_FLOAT_EQ(SeaGull::PushOutOfContacts(opposed, push), 0.2f);
  ExpectNear(push, VZero);
}

// ---- answers ----

TEST_F(SeaGullTest, CameraAndKindAnswers) {
  Ref<TestGull> gull = Flying();
  ExpectNear(gull->GetExternalCameraOffset(), Vector3P(0, 0.3f, -3));
  EXPECT_FLOAT_EQ(gull->CameraFigureA(), 3);
  EXPECT_FLOAT_EQ(gull->CameraFigureB(), 100);
  EXPECT_STREQ(gull->GetControlSchemeName().Data(), "Aircraft");
  EXPECT_FLOAT_EQ(gull->GetCameraFOV(), 0.7f);
  // Until a zoom is set the bird answers its default view of 0.7; from then on the zoom's own
  // value is used.
  gull->_zoom._camFOV = 0.4f;
  EXPECT_FLOAT_EQ(gull->GetCameraFOV(), 0.4f);
  EXPECT_TRUE(gull->TakesPartInTests(IntersectFire));
  EXPECT_TRUE(gull->TakesPartInTests(IntersectIFire));
  EXPECT_FALSE(gull->TakesPartInTests(IntersectView));
  Ref<TestGull> unshootable = new TestGull(Type("OddGull"));
  EXPECT_FALSE(unshootable->TakesPartInTests(IntersectFire));
  EXPECT_FALSE(unshootable->TakesPartInTests(IntersectIFire));
  EXPECT_TRUE(gull->IsKindOf(SeaGullClassToken));
  EXPECT_TRUE(gull->IsKindOf(CameraHolderClassToken));
  EXPECT_EQ(AsSeaGull(gull.GetRef()), gull.GetRef());
  EXPECT_EQ(gull->IsAnimated(0), 2);
  EXPECT_FALSE(gull->EntitySlot22());
  // TestGull adds members but does not override this, so the answer is the size of the class that
  // defines it and not of the object at hand.
  EXPECT_EQ(gull->GetClassSize(), sizeof(SeaGull));
  // Both answers come to 15 steps a second, so a bird is simulated no more coarsely when the AI
  // flies it.
  EXPECT_NEAR(gull->GetSimulationPrecision(), 1.0f / 15, 1e-7f);
  EXPECT_NEAR(gull->GetSimulationAIPrecision(), 1.0f / 15, 1e-7f);
}

// ---- sound ----

class SeaGullSoundTest : public SeaGullTest {
protected:
  void SetUp() override {
    SeaGullTest::SetUp();
    previousScene = GSoundScene;
    GSoundScene = &scene;
  }
  void TearDown() override {
    GSoundScene = previousScene;
    SeaGullTest::TearDown();
  }
  RecordingSoundScope sound;
  SoundScene scene;
  // Stands in as the network manager from the fixture's construction on, so calls relayed by any
  // bird in these tests end up in its list.
  SoundNetwork network;
  SoundScene *previousScene = nullptr;
};

TEST_F(SeaGullSoundTest, TheWingSoundOpensOnceAndFollowsTheBird) {
  Ref<TestGull> gull = Flying();
  gull->Sound(false, Dt);
  gull->SetPosition(Vector3P(90, 20, 80));
  gull->Sound(true, Dt);
  ASSERT_EQ(sound.system.Named("wings.wss").size(), 1u);
  RecordingWave *wings = sound.system.Named("wings.wss")[0];
  // Two calls in all over both steps: the distance is first set to 0 and then to the sound's own
  // 400.
  EXPECT_EQ(wings->Calls("SetMaxDistance"), (std::vector<std::vector<float>>{{0}, {400}}));
  EXPECT_EQ(wings->Last("SetVolume"), (std::vector<float>{0.4f, 0.9f, 0}));
  EXPECT_FLOAT_EQ(wings->GetPosition().X(), 90);
  EXPECT_EQ(wings->Last("SetPositional"), (std::vector<float>{0})) << "the listener is inside";
  gull->UnloadSound();
  EXPECT_TRUE(wings->Has("Stop"));
  EXPECT_EQ(sound.system.OpenWaves(), 0);
}

TEST_F(SeaGullSoundTest, CallsComeAtTheirTimesAndAreRelayedWhenStarted) {
  Ref<TestGull> gull = Flying();
  const int32_t born = Glob().time;
  // The first call is due at a fixed time after creation; only the later ones are drawn at random.
  // One tick before that time nothing must be opened.
  EXPECT_EQ(gull->_nextSingTime, born + 10000);
  Glob().time = born + 9999;
  gull->Sound(false, Dt);
  EXPECT_TRUE(sound.system.Named("gull call.wss").empty());
  Glob().time = born + 10000;
  gull->Sound(false, Dt);
  ASSERT_EQ(sound.system.Named("gull call.wss").size(), 1u);
  RecordingWave *call = sound.system.Named("gull call.wss")[0];
  // The next call is drawn between 3000 and 33000 after this one, so the test below reads the
  // member to reach it and does not assume a time.
  EXPECT_GE(gull->_nextSingTime, Glob().time + 3000);
  EXPECT_LE(gull->_nextSingTime, Glob().time + 33000);
  // The call is played at half the configured volume, 0.8 x 0.5 = 0.4, but the distance still
  // comes from the full 0.8.
  EXPECT_EQ(call->Last("SetVolume"), (std::vector<float>{0.4f, 1.1f, 0}));
  EXPECT_EQ(call->Last("SetMaxDistance"), (std::vector<float>{800}));
  ASSERT_EQ(network.played.size(), 1u);
  EXPECT_EQ(network.played[0].name, "gull call.wss");
  EXPECT_FLOAT_EQ(network.played[0].volume, 0.4f);
  EXPECT_FLOAT_EQ(network.played[0].frequency, 1.1f);
  EXPECT_EQ(network.played[0].wave, call);

  // Still playing: the next call changes the wave and relays nothing.
  Glob().time = gull->_nextSingTime;
  gull->Sound(false, Dt);
  EXPECT_EQ(network.played.size(), 1u);
  // Stopped: started again and relayed again.
  call->stopped = true;
  Glob().time = gull->_nextSingTime;
  gull->Sound(false, Dt);
  EXPECT_TRUE(call->IsPlaying());
  EXPECT_EQ(network.played.size(), 2u);
  // The bird starts its old wave again instead of opening another, so the count stays at 1 over
  // three calls.
  EXPECT_EQ(sound.system.Named("gull call.wss").size(), 1u);
  gull->UnloadSound();
  EXPECT_EQ(sound.system.OpenWaves(), 0);
}

TEST_F(SeaGullSoundTest, RemoteOwnedAndSilentBirdsOnlyReschedule) {
  Ref<TestGull> remote = Flying();
  remote->SetLocal(false);
  Ref<TestGull> silent = new TestGull(Type("OddGull"));
  Ref<TestGull> owner = Flying();
  Ref<TestGull> owned = Flying();
  owned->SetAmbientOwner(owner);
  // Brings all birds to their first call at once, as each was created at the same clock value.
  Glob().time += 10000;
  for (TestGull *gull : {remote.GetRef(), silent.GetRef(), owned.GetRef()}) {
    const int32_t before = gull->_nextSingTime;
    gull->Sound(false, Dt);
    // Even a bird that makes no sound draws a new time; otherwise it would stay overdue and try
    // again in each step.
    EXPECT_GT(gull->_nextSingTime, before);
  }
  // The remote bird is left to its owner's machine, and the odd one has no call sound, which
  // leaves a single wave.
  EXPECT_EQ(sound.system.Named("gull call.wss").size(), 1u) << "only the owned bird calls";
  EXPECT_TRUE(sound.system.Named("short.wss").empty());
  EXPECT_TRUE(network.played.empty()) << "an owned bird's call is not relayed";
}

// ---- faults ----

TEST_F(SeaGullTest, AStepToAFrameThatIsNotFiniteLeavesTheBirdInPlaceAtRest) {
  Ref<TestGull> gull = Flying();
  gull->SetMotion(Vector3P(0, 0, 5));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  gull->SetAngularVelocity(Vector3P(nan, 0, 0));
  // The momentum is made NaN as well as the angular velocity, so the bad value reaches the
  // predicted frame whichever of the two the step turns the bird with.
  gull->SetMotion(Vector3P(0, 0, 5), Vector3P(nan, 0, 0));
  const Vector3P before = gull->GetPosition();
  gull->Simulate(Dt, 0);
  EXPECT_TRUE(terrain.frameLines.Has("lib/seaGull(1103) : Assertion failed 'moveTrans.IsFinite()'"));
  // The second check must stay quiet: the bad frame was refused before it was placed, so the
  // bird's own transform never held it.
  EXPECT_FALSE(terrain.frameLines.Has("Transform().IsFinite()"));
  ExpectNear(gull->GetPosition(), before);
  EXPECT_TRUE(gull->Transform().IsFinite());
  ExpectNear(gull->GetSpeed(), VZero);
  ExpectNear(gull->GetAngMomentum(), VZero);
  // All three motions have to be cleared. A NaN left in any of them would spoil the next
  // prediction too, and the bird would stay stuck in its place for good.
  ExpectNear(gull->GetAngVelocity(), VZero);
  // The next step flies on from there.
  gull->Simulate(Dt, 0);
  EXPECT_TRUE(gull->Transform().IsFinite());
}

} // namespace seagulltest
