// Missiles and rockets: the start of the engine, the lock and the exhaust
// effects, drag, thrust and steering as handed to the motion integration,
// the loss of the lock, the bursts (objects, ground, a passed target, the
// end of the time), the engine sound and the saved state.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/landRayQueries.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Shots/shotFixtures.hpp"
#include "tests/lib/World/recordingSound.hpp"
#include "tests/lib/archiveText.hpp"

namespace {

constexpr float MissileNaN = std::numeric_limits<float>::quiet_NaN();

// One call of the motion integration.
struct MissileForces {
  // The step length and the four values exactly as the missile handed them over. Friction is kept
  // apart from force, so a test can read thrust or gravity without drag mixed in.
  float deltaT;
  Vector3P friction, angularFriction, force, torque;
};

// A missile of mass 10 whose motion the test sets and whose forces it sees.
class TestMissile : public Missile {
public:
  using Missile::Missile;
  // The expected forces below follow from this mass: gravity is -9.8066 x 10 = -98.066 and a
  // thrust of 400 gives a force of 4000. GetInvMass has to stay its reciprocal.
  float GetMass() const override { return 10.0f; }
  float GetInvMass() const override { return 0.1f; }
  // Puts the missile in place without simulating a step. The model speed is refreshed last because
  // it has to follow the speed just set; otherwise the first step would start from an old one.
  void Launch(const Vector3P &position, const Vector3P &speed) {
    Entity::Move(position);
    SetSpeed(speed);
    UpdateModelSpeed();
  }
  // Sets the angular velocity and the momentum to the same vector, with no inertia applied. That
  // is enough to give the missile a spin whose removal a test can see.
  void Spin(const Vector3P &angular) {
    _angVelocity = angular;
    _angMomentum = angular;
  }
  // Gives the next step an acceleration to look ahead with, which a missile fresh from Fire would
  // not have from any earlier step.
  void SetAcceleration(const Vector3P &acceleration) { _acceleration = acceleration; }
  void SetThrust(float thrust) { _thrust = thrust; }
  // Forces engine and lock without simulating, so the save tests can cover states that would
  // otherwise take many steps to reach.
  void SetState(MissileEngine engine, MissileLock lock) {
    _engine = engine;
    _lock = lock;
  }
  // Needs at least one recorded call, as back() on an empty vector is undefined. Tests where the
  // step may end early check the size or emptiness of forces instead.
  const MissileForces &Last() const { return forces.back(); }
  std::vector<MissileForces> forces;

protected:
  // Records first and then passes the same values on, so the missile still moves and a test can
  // check both the forces and the resulting position.
  void IntegrateForces(float deltaT, const Vector3P &friction, const Vector3P &angularFriction, const Vector3P &force,
                       const Vector3P &torque) override {
    forces.push_back(MissileForces{deltaT, friction, angularFriction, force, torque});
    Missile::IntegrateForces(deltaT, friction, angularFriction, force, torque);
  }
};

// A target entity that takes locks unless told not to; it is aimed at its
// position.
class MissileLockTarget : public entitytest::OpenEntity {
public:
  using entitytest::OpenEntity::OpenEntity;
  // Ignores the ammunition, so one flag decides for every missile that asks.
  bool LockPossible(const AmmoType *) const override { return accepts; }
  // Aiming exactly at the position keeps the expected angles simple: a target at the missile's
  // height asks for no pitch.
  void AimingPosition(Vector3P &out, const WeaponType *) const override { out = GetPosition(); }
  bool accepts = true;
};

using MissileLandscape = shottest::HitRecordingLandscape;

// A wall across the z axis: objects met by segments that cross it.
struct MissileWall {
  float z;
  // A counted reference, so an object created just for a wall lives as long as the wall is listed.
  Ref<Object> object;
  // Handed on as it is, of any length. The burst test uses one of length 2 to see that the missile
  // normalises it.
  Vector3P normal;
  int component;
};

// Flat ground at y 0 and walls across z; the objects to ignore are reported
// all the same.
class MissileRays : public LandRayQueries {
public:
  // Returns the distance along the direction to the plane y = 0. The result starts at 1.1 x
  // maximum, beyond the range asked for, which stands for no hit; level or rising rays keep that
  // value. The hit point is optional and is written for a miss as well.
  float IntersectWithGroundOrSea(const Landscape &, Vector3P *hit, const Vector3P &from, const Vector3P &direction,
                                 float, float maximum) const override {
    float t = 1.1f * maximum;
    // From y = 1 straight down this is 1 / 1 = 1 m. The test for a falling direction also keeps
    // the divisor above 0.
    if (direction.Y() < 0) t = std::min(t, from.Y() / -direction.Y());
    if (hit) *hit = from + direction * t;
    return t;
  }
  // Reports the walls in the order of the list, not by distance, and leaves out the filtering of
  // the objects to ignore. The caller therefore has to skip the shooter by itself, which the burst
  // test relies on.
  void ObjectCollision(Landscape &, CollisionBuffer &result, const Object *, const Object *, const Vector3P &from,
                       const Vector3P &to, float, int32_t, int32_t) const override {
    for (const MissileWall &wall : walls) {
      // Counts crossings towards +z, with the start strictly in front and the end on the wall or
      // behind it. This makes to.Z() - from.Z() positive, so the division below cannot be by 0.
      if (!(from.Z() < wall.z && to.Z() >= wall.z)) continue;
      // The fraction of the segment before the wall: flying from z 0 to z 10, a wall at 2 gives
      // 0.2 and a wall at 5 gives 0.5.
      const float f = (wall.z - from.Z()) / (to.Z() - from.Z());
      CollisionInfo &info = result.Append();
      info.pos = from + (to - from) * f;
      info.under = f;
      info.normal = wall.normal;
      info.object = wall.object;
      info.component = wall.component;
    }
  }
  std::vector<MissileWall> walls;
};

// The world that finds the test's entities by their ids.
class MissileWorld : public World {
public:
  // Looks in the test's own map first and falls back to the base class, so ids that no test
  // registered behave as in a plain World.
  SoftLink<Object> FindObject(const ObjectId &id) override {
    auto found = objects.find(id.Encode());
    if (found != objects.end()) return SoftLink<Object>(found->second);
    return World::FindObject(id);
  }
  // Keyed by the encoded id. The pointers own nothing: a test keeps its own reference to a target
  // for as long as its id may be looked up. Registering an id again replaces the entry.
  std::map<int32_t, Object *> objects;
};

// An effect type whose one light shows the five start values as colours:
// diffuse (intensity, interval, fireIntensity), ambient (fireInterval,
// lifeTime, surfNormalX: a value nobody set).
const char *const MissileEffectsConfig = R"(
class CfgLights {
  class Show { color[] = {"intensity", "interval", "fireIntensity"}; ambient[] = {"fireInterval", "lifeTime", "surfNormalX"}; brightness = "1"; };
};
class MissileFx {
  class L { simulation = "light"; type = "Show"; intensity = 1; interval = 1; lifeTime = 10; position[] = {0, 0, 0}; };
};
)";

// A missile class: the defaults of the tests unless the extra keys name
// them.
std::string MissileAmmo(const std::string &name, const std::string &extra) {
  // Appends a default line for each key that the extra text does not set, so no key appears twice
  // in the class.
  std::string body = "simulation = \"shotMissile\"; " + extra;
  const std::pair<const char *, const char *> defaults[] = {
      {"thrustTime", "thrustTime = 4;"},       {"thrust", "thrust = 400;"},
      {"maneuvrability", "maneuvrability = 2;"}, {"trackOversteer", "trackOversteer = 1;"},
      {"maxControlRange", "maxControlRange = 3000;"}, {"timeToLive", "timeToLive = 100;"},
      {"initTime", "initTime = 0;"},           {"sideAirFriction", "sideAirFriction = 0;"},
      {"effectsMissile", "effectsMissile = \"MissileFx\";"}, {"soundFly", "soundFly[] = {\"\", 1, 1};"},
      {"simulationStep", "simulationStep = 0.05;"},
  };
  // A key counts as set when a space or a bracket follows it. Extra text must therefore be written
  // "key = value". The following character also tells keys with a common start apart: "thrustTime
  // = 0;" does not hold "thrust ", so the default thrust of 400 is still added.
  for (const auto &[key, line] : defaults)
    if (extra.find(std::string(key) + " ") == std::string::npos && extra.find(std::string(key) + "[") == std::string::npos)
      body += line;
  return "class " + name + " { " + body + " };\n";
}

// Points the world, landscape and scene globals at its own members for one test and takes them
// back afterwards. The tests load their classes with UseMissiles before they call Fire, because
// Fire looks the ammunition up by name.
class MissileTest : public typetest::TypeConfigTest {
protected:
  // Remembers the world that was current before the test, so the destructor can put it back.
  MissileTest() : _previousWorld(GWorld) {
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}});
    GWorld = &world;
    Glob().time = 0;
    land = std::make_unique<MissileLandscape>(GEngine, &world, true);
    // The plain pointer is taken before the ownership moves to the landscape, so tests can still
    // add walls. It is valid until the landscape is reset.
    auto owned = std::make_unique<MissileRays>();
    rays = owned.get();
    land->SetRayQueries(std::move(owned));
    GLandscape = land.get();
    // Lies apart from the ids the tests hand out themselves: 40 and 41 for targets, 600 for saved
    // missiles.
    land->SetLastObjectId(ObjectId(500));
    GScene = &scene;
    scene.camera = VZero;
    // Drops effect types kept from an earlier test, so MissileFx is built from the config this
    // test loads.
    EffectsSourceTypes().Clear();
  }
  // Runs after TearDown, when the landscape is normally gone already; resetting the empty pointer
  // again does nothing. The globals are cleared here because the members they point to are about
  // to be destroyed.
  ~MissileTest() override {
    GScene = nullptr;
    land.reset();
    GLandscape = nullptr;
    GWorld = _previousWorld;
  }
  // The test body has ended by now, so its local references are gone. What is left is released
  // from the users down to the types: hits, landscape, held types, effect types, then the config.
  void TearDown() override {
    // A missile that crossed a land square sits in the square's list: the
    // landscape lets it go before its ammunition's class goes.
    land->hits.clear();
    land.reset();
    GLandscape = nullptr;
    // The type references must go before ClearTypesAndConfig removes the types and the config they
    // were read from.
    held.clear();
    EffectsSourceTypes().Clear();
    ClearTypesAndConfig();
    FlushModelCaches();
  }
  // Puts the effect and light classes in front of CfgAmmo, so the default effectsMissile entry of
  // MissileAmmo finds its class.
  void UseMissiles(const std::string &classes) {
    Use(std::string(MissileEffectsConfig) + "class CfgAmmo {\n" + classes + "};\n");
  }
  // Keeps a reference in held, so the returned plain pointer stays valid until TearDown. The
  // result is null if the class is no ammunition type.
  AmmoType *Ammo(const char *name) {
    held.push_back(VehicleTypes().New(name));
    return dynamic_cast<AmmoType *>(held.back().GetRef());
  }
  // Registers the target with the world under its id, which is how a loaded missile finds it
  // again. Two targets made with the default id share one entry, and the later one wins.
  Ref<MissileLockTarget> Target(const Vector3P &position, int32_t id = 40) {
    Ref<MissileLockTarget> target = new MissileLockTarget(nullptr, entityType.GetRef(), CreateObjectId{id, ObjectId::Vehicle(id)});
    target->SetPosition(position);
    world.objects[target->GetObjectIdRaw().Encode()] = target.GetRef();
    return target;
  }
  // Fired at the origin (high above the ground unless told otherwise) along
  // +z at 100 m/s.
  Ref<TestMissile> Fire(const char *ammo, Object *target, Entity *parent = nullptr,
                        const Vector3P &position = Vector3P(0, 500, 0), const Vector3P &speed = Vector3P(0, 0, 100)) {
    // The missile is constructed first and launched afterwards, so what the constructor decides,
    // such as the starting lock, cannot depend on the position or speed given here.
    Ref<TestMissile> missile = new TestMissile(parent, Ammo(ammo), target);
    missile->Launch(position, speed);
    return missile;
  }
  // Counts lines, not occurrences: a line that holds the text twice counts once.
  int Reported(const std::string &text) const {
    int n = 0;
    for (const std::string &line : lines.lines)
      if (line.find(text) != std::string::npos) ++n;
    return n;
  }

  // Declared first, so the engine exists before the members below and outlives them. The
  // constructor already needs GEngine for the landscape.
  banktest::DummyEngineScope engineScope;
  // Declared before the landscape, which gets a pointer to it, so it is also destroyed after it.
  MissileWorld world;
  std::unique_ptr<MissileLandscape> land;
  MissileRays *rays = nullptr;
  SceneDouble scene;
  entitytest::EntityLines lines;
  Ref<entitytest::TestType> entityType = new entitytest::TestType();
  std::vector<Ref<EntityType>> held;

private:
  World *_previousWorld;
};

// With a tolerance of 0 the components must be equal, and a NaN fails with any tolerance.
void MissileNear3(const Vector3P &actual, const Vector3P &expected, float tolerance, const char *what = "") {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " component " << i;
}

bool MissileFinite3(const Vector3P &v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// ---- construction ----

TEST_F(MissileTest, TheExhaustEffectsStartWithTheMissileFactors) {
  UseMissiles(MissileAmmo("Guided", ""));
  Ref<TestMissile> missile = Fire("Guided", nullptr);
  ASSERT_EQ(missile->GetEffects().GetLights().Size(), 1);
  EXPECT_EQ(missile->GetEffects().GetEntity(), missile.GetRef());
  const LightEffect &effect = missile->GetEffects().GetLights()[0];
  // The config gives a lifeTime of 10 and the class a thrustTime of 4: 10 x 4 = 40.
  EXPECT_FLOAT_EQ(effect.timeToLive, 40.0f) << "life time factor = the burn time";
  const LightPoint &light = *effect.light;
  EXPECT_FLOAT_EQ(light.GetDiffuse().r, 1.0f);
  EXPECT_FLOAT_EQ(light.GetDiffuse().g, 0.03f);
  EXPECT_FLOAT_EQ(light.GetDiffuse().b, 0.5f);
  EXPECT_FLOAT_EQ(light.GetAmbient().r, 0.015f);
  EXPECT_FLOAT_EQ(light.GetAmbient().g, 40.0f);
  EXPECT_TRUE(std::isnan(light.GetAmbient().b)) << "the other values are unset";
  // Although initTime is 0, construction does not start the engine; that takes a simulated step.
  EXPECT_EQ(missile->GetEngine(), MissileEngine::Init);
  EXPECT_FALSE(missile->IsControlPosValid());
  EXPECT_EQ(missile->GetThrust(), 400.0f);
}

TEST_F(MissileTest, TheLockStartsByRangeTargetAndControl) {
  UseMissiles(MissileAmmo("Guided", "") + MissileAmmo("Unguided", "maxControlRange = 0;") +
              MissileAmmo("Manual", "manualControl = 1;"));
  Ref<MissileLockTarget> target = Target(Vector3P(0, 500, 1000));
  struct Case {
    const char *ammo;
    bool withTarget;
    MissileLock lock;
  };
  // A control range of 0 rules the lock out even with a target, while manual control needs no
  // target to start locked.
  const Case cases[] = {
      {"Guided", true, MissileLock::Locked},
      {"Unguided", true, MissileLock::Lost},
      {"Guided", false, MissileLock::Lost},
      {"Manual", false, MissileLock::Locked},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.ammo << " target " << c.withTarget);
    Ref<TestMissile> missile = Fire(c.ammo, c.withTarget ? target.GetRef() : nullptr);
    EXPECT_EQ(missile->GetLock(), c.lock);
    // A lost lock does not drop the target: the unguided missile still returns the one it was
    // given.
    EXPECT_EQ(missile->GetTarget(), c.withTarget ? target.GetRef() : nullptr);
  }
}

// ---- drag ----

TEST_F(MissileTest, DragAndTheArrowTorqueOfAnUnpoweredRocket) {
  UseMissiles(MissileAmmo("Powered", "sideAirFriction = 1;") +
              MissileAmmo("Unpowered", "sideAirFriction = 1; thrustTime = 0;"));
  // A small drift to the right on top of the forward speed, so the side terms are not 0 and their
  // signs show.
  const Vector3P speed(1, 0, 100);
  const Vector3P drag(20.0004997f, 0, 310);
  const float x = 1;
  for (const char *ammo : {"Powered", "Unpowered"}) {
    SCOPED_TRACE(ammo);
    Ref<TestMissile> missile = Fire(ammo, nullptr, nullptr, Vector3P(0, 500, 0), speed);
    missile->Simulate(0.01f, 0);
    ASSERT_EQ(missile->forces.size(), 1u);
    const MissileForces &f = missile->Last();
    EXPECT_FLOAT_EQ(f.friction[0], drag[0]);
    EXPECT_EQ(f.friction[1], 0.0f);
    EXPECT_FLOAT_EQ(f.friction[2], drag[2]);
    EXPECT_FLOAT_EQ(f.force[1], -9.8066f * 10) << "gravity";
    if (std::string(ammo) == "Powered") {
      MissileNear3(f.torque, VZero, 0, "torque");
      EXPECT_EQ(f.force[0], 0.0f);
    } else {
      // The cross product of a lever (0, 0, 0.03) with the drag: 0.03 x 20.0005 is about 0.6 about
      // y, which turns the nose towards the drift, like the feathers of an arrow.
      MissileNear3(f.torque, Vector3P(-0.03f * drag[1], 0.03f * drag[0], 0), 1e-5f, "torque");
      // A side force that the powered missile does not get: for x = 1 it is 10 x -0.00533 =
      // -0.0533, against the drift.
      EXPECT_FLOAT_EQ(f.force[0], 10 * (-0.005f * x - 0.00033f * x * std::fabs(x)));
    }
    EXPECT_EQ(f.force[2], 0.0f) << "the engine waits its first step";
  }
}

// ---- the engine ----

TEST_F(MissileTest, TheEngineWaitsBurnsAndFliesOn) {
  // The second class has the same delay but no burn time, to show the way from Init to Fly.
  UseMissiles(MissileAmmo("Delayed", "initTime = 0.5;") + MissileAmmo("NoBurn", "initTime = 0.5; thrustTime = 0;"));
  Ref<TestMissile> missile = Fire("Delayed", nullptr);
  // A quarter is exact in binary, so the countdowns reach exactly 0 and the comparisons at that
  // border do not depend on rounding.
  const float dt = 0.25f;
  const LightEffect &light = missile->GetEffects().GetLights()[0];
  std::vector<MissileEngine> engines;
  std::vector<float> thrusts, lights;
  // Twenty steps make 5 s. Even in free fall that costs about 123 m of the 500 m of height, so the
  // ground does not end the flight early.
  for (int step = 0; step < 20; ++step) {
    missile->Simulate(dt, 0);
    engines.push_back(missile->GetEngine());
    // Drag is handed over separately, so the z component of the force shows the thrust alone.
    thrusts.push_back(missile->Last().force[2]);
    lights.push_back(light.timeToLive);
  }
  // The delay left after the first three steps is 0.25, 0 and -0.25 s, and the engine starts once
  // it is below 0.
  EXPECT_EQ(engines[0], MissileEngine::Init);
  EXPECT_EQ(engines[1], MissileEngine::Init) << "0.5 - 0.5 is not below 0";
  EXPECT_EQ(engines[2], MissileEngine::Thrust);
  EXPECT_EQ(thrusts[2], 0.0f) << "the burn starts with the next step";
  EXPECT_FLOAT_EQ(lights[2], 40.0f) << "stepped only while burning";
  // 3.75 s left: full thrust; 0.5 s left (14 steps later): half.
  EXPECT_FLOAT_EQ(thrusts[3], 4000.0f);
  EXPECT_FLOAT_EQ(lights[3], 40.0f - dt);
  EXPECT_FLOAT_EQ(missile->GetThrustTimeLeft() + 0, -0.25f) << "ran out";
  // By step 16 the burn has been counted down 14 times: 4 - 14 x 0.25 = 0.5 s left, and the thrust
  // fades with it to half.
  EXPECT_FLOAT_EQ(thrusts[16], 2000.0f);
  EXPECT_EQ(thrusts[18], 0.0f) << "0 s left";
  EXPECT_EQ(engines[18], MissileEngine::Thrust);
  // Step 18 leaves exactly 0 s, which still counts as burning without thrust. Step 19 leaves -0.25
  // s and ends the burn.
  EXPECT_EQ(engines[19], MissileEngine::Fly);
  EXPECT_EQ(thrusts[19], 0.0f);
  EXPECT_FLOAT_EQ(lights[19], 40.0f - 17 * dt) << "stepped in the step that ended the burn, then no more";

  Ref<TestMissile> unpowered = Fire("NoBurn", nullptr);
  // The third step takes the delay below 0, as above, but with no burn time the engine goes to Fly
  // in that same step.
  for (int step = 0; step < 3; ++step) unpowered->Simulate(dt, 0);
  EXPECT_EQ(unpowered->GetEngine(), MissileEngine::Fly);
}

// ---- guidance ----

TEST_F(MissileTest, SteeringTowardsTheTarget) {
  UseMissiles(MissileAmmo("Guided", "") + MissileAmmo("Gentle", "trackOversteer = 0.1;") +
              MissileAmmo("Lead", "trackOversteer = 0.02; trackLead = 1;") +
              MissileAmmo("LeadFast", "trackOversteer = 0.02; trackLead = 1; maxSpeed = 200;"));
  const float a = 10.0f * 3.14159265f / 180.0f;
  // k = clamp(0.3 x 2, 0.5, 0.95); s = 2 at 100 m/s and the limit L = 0.5.
  const float k = 0.6f;
  // The torque expected for a yaw error. For 20 x sin(10 degrees) = 3.47 the inner value 5.2 is
  // cut to 0.5, which gives 0.8.
  auto torqueOf = [](float yaw) { return 0.04f * 2 * std::clamp(1.5f * yaw, -0.5f, 0.5f) * 2 * 10; };
  // Blends the flight direction (weight k) with the nose direction +z (weight 1 - k) and
  // normalises again. For a speed of (10, 0, 100) the x part is about 0.06, so with an oversteer
  // of 0.1 the yaw is -0.12 and the torque about -0.29, inside the clamp.
  auto heading = [k](const Vector3P &v) { return (v.Normalized() * k + Vector3P(0, 0, 1) * (1 - k)).Normalized(); };
  // The target is 1000 m away and the missile makes 100 m/s: 10 s of flight at 30 m/s put the aim
  // 300 m aside.
  const Vector3P aside = Vector3P(300, 0, 1000).Normalized();
  // With a maxSpeed of 200 the time to go is 1000 / 130 = 7.7 s instead of 10 s, so the aim lies
  // only about 231 m aside.
  const Vector3P asideFast = Vector3P(30 * 1000 / 130.0f, 0, 1000).Normalized();
  struct Case {
    const char *name, *ammo;
    Vector3P speed, targetAt, targetSpeed;
    float expectedTorque;
  };
  // Apart from the first two, the cases use a small trackOversteer. With a factor of 1 the clamp
  // would hide the differences between heading, lead and time to go.
  const Case cases[] = {
      {"10 degrees to the right", "Guided", Vector3P(0, 0, 100), Vector3P(1000 * std::sin(a), 0, 1000 * std::cos(a)),
       VZero, torqueOf(20 * std::sin(a))},
      {"slower than 30", "Guided", Vector3P(0, 0, 20), Vector3P(1000 * std::sin(a), 0, 1000 * std::cos(a)), VZero, 0},
      {"drifting aside, straight ahead", "Gentle", Vector3P(10, 0, 100), Vector3P(0, 0, 1000), VZero,
       torqueOf(20 * 0.1f * (0 - heading(Vector3P(10, 0, 100)).X()))},
      {"a lead of speed x 10 s", "Lead", Vector3P(0, 0, 100), Vector3P(0, 0, 1000), Vector3P(30, 0, 0),
       torqueOf(20 * 0.02f * aside.X())},
      {"the time to go from the top speed", "LeadFast", Vector3P(0, 0, 100), Vector3P(0, 0, 1000), Vector3P(30, 0, 0),
       torqueOf(20 * 0.02f * asideFast.X())},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The offsets are relative to the launch point, so every target lies at the missile's height
    // and the pitch torque is exactly 0.
    Ref<MissileLockTarget> target = Target(Vector3P(0, 500, 0) + c.targetAt);
    target->SetOwnSpeed(c.targetSpeed);
    Ref<TestMissile> missile = Fire(c.ammo, target.GetRef(), nullptr, Vector3P(0, 500, 0), c.speed);
    missile->Simulate(0.01f, 0);
    ASSERT_EQ(missile->forces.size(), 1u);
    const MissileForces &f = missile->Last();
    EXPECT_NEAR(f.torque[1], c.expectedTorque, 1e-4f);
    EXPECT_EQ(f.torque[0], 0.0f) << "no pitch";
    // Holds for the slow case as well: below 30 m/s the missile does not steer, but it keeps its
    // lock.
    EXPECT_EQ(missile->GetLock(), MissileLock::Locked);
  }
  // Checks the sign of the expected value itself, since the cases above take it from the same
  // helper.
  EXPECT_GT(torqueOf(20 * std::sin(a)), 0.0f) << "to the right is +y";
}

TEST_F(MissileTest, AManualMissileSteersToTheGunnersPoint) {
  // The small trackOversteer keeps the expected value inside the clamp, so the size of the
  // correction is tested and not just its direction.
  UseMissiles(MissileAmmo("Manual", "manualControl = 1; trackOversteer = 0.05;"));
  Ref<entitytest::OpenEntity> gunner = new entitytest::OpenEntity(nullptr, entityType.GetRef());
  gunner->SetPosition(Vector3P(0, 500, -10));
  Ref<TestMissile> missile = Fire("Manual", nullptr, gunner.GetRef());
  // Accelerating aside: over the horizon of 0.3 s the heading points 30 m/s
  // aside.
  missile->SetAcceleration(Vector3P(100, 0, 0));
  missile->Simulate(0.01f, 0);
  EXPECT_EQ(missile->Last().torque[1], 0.0f) << "no point yet: unguided";
  missile->SetControlPos(Vector3P(0, 500, 1500));
  EXPECT_TRUE(missile->IsControlPosValid());
  // The step without a point has already moved the missile, so position, speed and acceleration
  // are set again to get the round numbers used below.
  missile->Launch(Vector3P(0, 500, 0), Vector3P(0, 0, 100));
  missile->SetAcceleration(Vector3P(100, 0, 0));
  missile->Simulate(0.01f, 0);
  // The look-ahead adds 100 x 0.3 = 30 m/s to the side. Blended with the nose this gives an x part
  // of about 0.174, so the yaw is -0.174 and the torque about -0.42.
  const Vector3P c = (Vector3P(30, 0, 100).Normalized() * 0.6f + Vector3P(0, 0, 0.4f)).Normalized();
  const float yaw = 20 * 0.05f * (0 - c.X());
  EXPECT_NEAR(missile->Last().torque[1], 0.04f * 2 * std::clamp(1.5f * yaw, -0.5f, 0.5f) * 2 * 10, 1e-4f);
  // The point lies straight ahead while the missile is about to drift to the right, so it has to
  // steer left.
  EXPECT_LT(missile->Last().torque[1], 0.0f);
  EXPECT_EQ(missile->GetLock(), MissileLock::Locked);
}

// ---- losing the lock ----

TEST_F(MissileTest, LeavingTheConeBreaksTheLockForGood) {
  UseMissiles(MissileAmmo("Guided", ""));
  // 200 m aside and 100 m ahead is about 63 degrees off the nose.
  Ref<MissileLockTarget> target = Target(Vector3P(200, 500, 100));
  Ref<TestMissile> missile = Fire("Guided", target.GetRef());
  // Without a spin to begin with, the check that losing the lock clears the angular velocity would
  // pass for any missile.
  missile->Spin(Vector3P(0, 1, 0));
  missile->Simulate(0.01f, 0);
  EXPECT_EQ(missile->GetLock(), MissileLock::Lost);
  MissileNear3(missile->GetAngVelocity(), VZero, 0, "angular velocity");
  MissileNear3(missile->Last().torque, VZero, 0, "torque");
  MissileNear3(missile->Last().angularFriction, VZero, 0, "angular friction");

  // Back in front: the lock stays lost, no steering.
  target->SetPosition(Vector3P(20, 500, 1000));
  missile->Simulate(0.01f, 0);
  EXPECT_EQ(missile->GetLock(), MissileLock::Lost);
  MissileNear3(missile->Last().torque, VZero, 0, "torque");
}

TEST_F(MissileTest, ATargetThatRefusesTheLockBreaksItAtOnce) {
  UseMissiles(MissileAmmo("Guided", ""));
  // Inside the cone but to the right, so a missile that kept its lock would show a yaw torque.
  Ref<MissileLockTarget> target = Target(Vector3P(100, 500, 1000));
  target->accepts = false;
  Ref<TestMissile> missile = Fire("Guided", target.GetRef());
  missile->Simulate(0.01f, 0);
  EXPECT_EQ(missile->GetLock(), MissileLock::Lost);
  MissileNear3(missile->Last().torque, VZero, 0, "torque");

  // A plain object refuses.
  Ref<Object> plain = new Object(nullptr, CreateObjectId{});
  Ref<TestMissile> atPlain = Fire("Guided", plain.GetRef());
  atPlain->Simulate(0.01f, 0);
  EXPECT_EQ(atPlain->GetLock(), MissileLock::Lost);
}

TEST_F(MissileTest, AManualLockHoldsWhileTheGunnerLivesAndIsInRange) {
  UseMissiles(MissileAmmo("Manual", "manualControl = 1;"));
  struct Case {
    const char *name;
    bool withGunner;
    float gunnerZ;
    bool destroyed;
    MissileLock lock;
  };
  // Each losing case differs from the first in one condition. The gunner at -3001 is 1 m beyond
  // the default maxControlRange of 3000.
  const Case cases[] = {
      {"near and alive", true, -10, false, MissileLock::Locked},
      {"destroyed", true, -10, true, MissileLock::Lost},
      {"beyond maxControlRange", true, -3001, false, MissileLock::Lost},
      {"no gunner", false, 0, false, MissileLock::Lost},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<entitytest::OpenEntity> gunner = new entitytest::OpenEntity(nullptr, entityType.GetRef());
    gunner->SetPosition(Vector3P(0, 500, c.gunnerZ));
    gunner->SetIsDestroyed(c.destroyed);
    Ref<TestMissile> missile = Fire("Manual", nullptr, c.withGunner ? gunner.GetRef() : nullptr);
    // Lies to the right of the flight path, so a lock that holds shows as a positive yaw torque
    // and a lost one as none.
    missile->SetControlPos(Vector3P(100, 500, 1500));
    missile->Simulate(0.01f, 0);
    EXPECT_EQ(missile->GetLock(), c.lock);
    if (c.lock == MissileLock::Lost) MissileNear3(missile->Last().torque, VZero, 0, "torque");
    else EXPECT_GT(missile->Last().torque[1], 0.0f);
  }
}

// ---- bursts ----

TEST_F(MissileTest, AMissileThatLostItsTargetBurstsPassingIt) {
  UseMissiles(MissileAmmo("Powered", "") + MissileAmmo("Unpowered", "thrustTime = 0;"));
  for (const char *ammo : {"Powered", "Unpowered"}) {
    SCOPED_TRACE(ammo);
    // Starts each case with an empty list, so the number of hits below belongs to this missile
    // alone.
    land->hits.clear();
    // 10 m behind: out of the cone, so the lock goes in this very step.
    Ref<MissileLockTarget> target = Target(Vector3P(0, 500, -10));
    Ref<TestMissile> missile = Fire(ammo, target.GetRef());
    missile->Simulate(0.01f, 0);
    EXPECT_EQ(missile->GetLock(), MissileLock::Lost);
    // A missile without a burn time loses the lock in the same way but does not burst for a passed
    // target.
    if (std::string(ammo) == "Unpowered") {
      EXPECT_TRUE(land->hits.empty());
      EXPECT_FALSE(missile->IsDeleted()) << "flies on";
      continue;
    }
    ASSERT_EQ(land->hits.size(), 1u);
    const shottest::RecordedHit &hit = land->hits[0];
    // The position is exact because the burst comes before any movement in this step.
    MissileNear3(hit.info.position, Vector3P(0, 500, 0), 0, "at the missile");
    MissileNear3(hit.info.surfaceNormal, VZero, 0, "normal");
    MissileNear3(hit.info.velocity, Vector3P(0, 0, 100), 0, "speed");
    MissileNear3(hit.info.objectVelocity, VZero, 0, "speed after");
    EXPECT_EQ(hit.surface, nullptr);
    EXPECT_EQ(hit.hitObject, nullptr);
    EXPECT_EQ(hit.component, -1);
    EXPECT_EQ(hit.energy, 1.0f);
    EXPECT_EQ(hit.coefficient, 0.3f);
    EXPECT_EQ(hit.shot, missile.GetRef());
    EXPECT_TRUE(missile->IsDeleted());
    EXPECT_TRUE(missile->forces.empty()) << "the step ends there";
  }
}

TEST_F(MissileTest, BurstsOnTheGroundOnObjectsAndAtTheEndOfItsTime) {
  UseMissiles(MissileAmmo("Guided", "") + MissileAmmo("Short", "timeToLive = 0.05;"));
  // The ground: 1 m below, falling at 100 m/s.
  Ref<TestMissile> falling = Fire("Guided", nullptr, nullptr, Vector3P(3, 1, 4), Vector3P(0, -100, 0));
  // The step covers 100 x 0.1 = 10 m downwards but the ground is 1 m away, so the burst has to lie
  // on the ground point and not at the end of the step.
  falling->Simulate(0.1f, 0);
  ASSERT_EQ(land->hits.size(), 1u);
  MissileNear3(land->hits[0].info.position, Vector3P(3, 0, 4), 1e-4f, "ground point");
  MissileNear3(land->hits[0].info.surfaceNormal, Vector3P(0, 1, 0), 1e-6f, "terrain normal");
  EXPECT_EQ(land->hits[0].hitObject, nullptr);
  EXPECT_TRUE(falling->IsDeleted());

  // An object on the way; the shooter in front of it is passed by.
  land->hits.clear();
  Ref<entitytest::OpenEntity> shooter = new entitytest::OpenEntity(nullptr, entityType.GetRef());
  Ref<Object> wall = new Object(nullptr, CreateObjectId{});
  // The shooter is met first, at z = 2 of a path that ends at 10, and the ray double reports it. A
  // missile that failed to skip its parent would burst here and not at 5.
  rays->walls.push_back(MissileWall{2, Ref<Object>(shooter.GetRef()), Vector3P(0, 0, -1), 0});
  // The normal of length 2 and the component 3 are values that no default would produce, so the
  // checks below show that they come from this wall.
  rays->walls.push_back(MissileWall{5, wall, Vector3P(0, 0, -2), 3});
  Ref<TestMissile> missile = Fire("Guided", nullptr, shooter.GetRef());
  missile->Simulate(0.1f, 0);
  ASSERT_EQ(land->hits.size(), 1u);
  const shottest::RecordedHit &hit = land->hits[0];
  EXPECT_EQ(hit.hitObject, wall.GetRef());
  EXPECT_EQ(hit.surface, wall.GetRef());
  EXPECT_EQ(hit.component, 3);
  EXPECT_EQ(hit.energy, 1.0f);
  EXPECT_EQ(hit.coefficient, 0.3f);
  MissileNear3(hit.info.surfaceNormal, Vector3P(0, 0, -1), 1e-6f, "normalised");
  EXPECT_NEAR(hit.info.position[2], 5.0f, 1e-4f);
  MissileNear3(hit.info.objectVelocity, VZero, 0, "speed after");
  EXPECT_TRUE(missile->IsDeleted());
  rays->walls.clear();

  // The end of its time: at its position.
  land->hits.clear();
  Ref<TestMissile> old = Fire("Short", nullptr);
  // One step of 0.1 s uses up the 0.05 s it has to live.
  old->Simulate(0.1f, 0);
  ASSERT_EQ(land->hits.size(), 1u);
  MissileNear3(land->hits[0].info.position, Vector3P(0, 500, 0), 0, "position");
  MissileNear3(land->hits[0].info.surfaceNormal, VZero, 0, "normal");
  EXPECT_TRUE(old->IsDeleted());
}

TEST_F(MissileTest, ARemoteMissileAppliesNoHit) {
  UseMissiles(MissileAmmo("Short", "timeToLive = 0.05;"));
  rays->walls.push_back(MissileWall{5, Ref<Object>(new Object(nullptr, CreateObjectId{})), Vector3P(0, 0, -1), 0});
  // Within the step its time runs out and it crosses the wall at z = 5, so a local missile would
  // have two reasons to burst.
  Ref<TestMissile> remote = Fire("Short", nullptr, nullptr, Vector3P(0, 1, 0), Vector3P(0, -5, 100));
  remote->SetLocal(false);
  remote->Simulate(0.1f, 0);
  EXPECT_TRUE(land->hits.empty());
  EXPECT_FALSE(remote->IsDeleted());
  EXPECT_EQ(remote->forces.size(), 1u) << "it moves on";
  // 100 m/s x 0.1 s = 10 m, past the wall at 5.
  EXPECT_NEAR(remote->GetPosition()[2], 10.0f, 1e-4f);
}

// ---- flying backwards ----

TEST_F(MissileTest, ABackwardsMissileMakesNoSteeringAndFiniteForces) {
  UseMissiles(MissileAmmo("Slow", "maxSpeed = 10; sideAirFriction = 1;"));
  Ref<MissileLockTarget> target = Target(Vector3P(0, 500, 100));
  // The missile still faces +z and only its speed points backwards, so the target stays in front
  // of the nose while the distance to it grows.
  Ref<TestMissile> missile = Fire("Slow", target.GetRef(), nullptr, Vector3P(0, 500, 0), Vector3P(0, 0, -10));
  // Where the target lies the missile was heading: the cone holds.
  missile->Simulate(0.01f, 0);
  ASSERT_EQ(missile->forces.size(), 1u);
  const MissileForces &f = missile->Last();
  // Checked for all four vectors, since one NaN or infinite force would spread into the position
  // and the speed.
  EXPECT_TRUE(MissileFinite3(f.force) && MissileFinite3(f.torque) && MissileFinite3(f.friction) && MissileFinite3(f.angularFriction));
  MissileNear3(f.torque, VZero, 0, "torque");
  EXPECT_EQ(missile->GetLock(), MissileLock::Locked);
}

// ---- the engine sound ----

TEST_F(MissileTest, TheEngineSoundPlaysWhileTheEngineBurns) {
  RecordingSoundScope sound;
  SoundScene soundScene;
  // The scene is a local of this test, so the previous one is kept to be put back at the end.
  SoundScene *previous = GSoundScene;
  GSoundScene = &soundScene;
  // Three values: the volume is the one given (a fourth, the distance, would
  // set the volume to distance x 0.001).
  UseMissiles(MissileAmmo("Loud", "thrustTime = 0.4; soundEngine[] = {\"rocket\", 1, 1};") +
              MissileAmmo("Silent", "soundEngine[] = {\"\", 1, 1, 800};"));
  Ref<TestMissile> missile = Fire("Loud", nullptr);
  // No step has been simulated yet, so the engine is still in Init and must not make a sound.
  missile->Sound(false, 0.25f);
  EXPECT_EQ(missile->GetEngineSound(), nullptr) << "not before the engine starts";
  missile->Simulate(0.25f, 0);
  ASSERT_EQ(missile->GetEngine(), MissileEngine::Thrust);
  missile->Sound(false, 0.25f);
  // The cast holds because the recording sound system of this scope makes the waves.
  auto *wave = static_cast<RecordingWave *>(missile->GetEngineSound());
  ASSERT_NE(wave, nullptr);
  // The config names the sound without an extension, and the lookup adds one.
  EXPECT_STREQ(wave->Name().Data(), "rocket.wss");
  EXPECT_EQ(wave->Last("SetMaxDistance"), std::vector<float>{1000});
  // The volume follows the thrust: 1 x 400 x 0.00125 = 0.5.
  EXPECT_EQ(wave->Last("SetVolume"), (std::vector<float>{1 * 400 * 0.00125f, 1, 0}));
  EXPECT_EQ(wave->Last("SetObstruction"), (std::vector<float>{1, 1, 0.25f}));
  const Vector3P at = missile->GetPosition();
  EXPECT_EQ(wave->Last("SetPosition"), (std::vector<float>{at[0], at[1], at[2], 0, missile->GetSpeed()[1],
                                                           missile->GetSpeed()[2], 0}));
  missile->Sound(false, 0.25f);
  // The second call must update the wave it has and not create another.
  EXPECT_EQ(sound.system.created.size(), 1u) << "made once";

  // Burnt out: stopped and let go.
  missile->Simulate(0.25f, 0);
  // Of the 0.4 s burn the step before left 0.15 s. This one takes it to -0.1 s, which ends the
  // burn.
  missile->Simulate(0.25f, 0);
  ASSERT_EQ(missile->GetEngine(), MissileEngine::Fly);
  missile->Sound(false, 0.25f);
  EXPECT_EQ(missile->GetEngineSound(), nullptr);
  // The missile has let go of the wave by now. Reading it here relies on the recording sound
  // system keeping the waves it made.
  EXPECT_EQ(wave->Count("Stop"), 1);

  // Removed from the world while burning.
  Ref<TestMissile> removed = Fire("Loud", nullptr);
  removed->Simulate(0.25f, 0);
  removed->Sound(false, 0.25f);
  auto *second = static_cast<RecordingWave *>(removed->GetEngineSound());
  ASSERT_NE(second, nullptr);
  // The engine is still burning here, so it is the clean-up that has to stop the sound, not the
  // end of the burn.
  removed->CleanUp();
  EXPECT_EQ(removed->GetEngineSound(), nullptr);
  EXPECT_EQ(second->Count("Stop"), 1);

  // No name: no sound.
  Ref<TestMissile> silent = Fire("Silent", nullptr);
  silent->Simulate(0.25f, 0);
  silent->Sound(false, 0.25f);
  EXPECT_EQ(silent->GetEngineSound(), nullptr);
  // Both references are freed before the count, so a wave that a missile still held in its
  // destructor would show as open.
  missile.Free();
  removed.Free();
  EXPECT_EQ(sound.system.OpenWaves(), 0);
  GSoundScene = previous;
}

// ---- saved state ----

TEST_F(MissileTest, SavedStateKeepsTargetThrustEngineLockAndEffects) {
  // The missile is loaded into a class with another thrust and no control range. Its own defaults
  // would be 50 and Lost, so 400 and Locked can only come from the saved text.
  UseMissiles(MissileAmmo("Guided", "") + MissileAmmo("Other", "thrust = 50; maxControlRange = 0;"));
  // The id is registered with the test world, so the loaded missile can find this same object
  // again.
  Ref<MissileLockTarget> target = Target(Vector3P(0, 500, 1000), 41);
  struct Case {
    MissileEngine engine;
    MissileLock lock;
    const char *engineName, *lockName;
  };
  const Case cases[] = {
      {MissileEngine::Init, MissileLock::Lost, "\"INIT\"", "\"LOST\""},
      {MissileEngine::Thrust, MissileLock::Locked, "\"THRUST\"", "\"LOCKED\""},
      {MissileEngine::Fly, MissileLock::Lost, "\"FLY\"", "\"LOST\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.engineName);
    Ref<TestMissile> saved = Fire("Guided", target.GetRef());
    saved->SetVehicleId(600);
    saved->SetState(c.engine, c.lock);
    // Set on purpose although it is not saved: the loaded missile must start without a valid
    // point.
    saved->SetControlPos(Vector3P(1, 2, 3));
    const std::string text = testsupport::ArchiveSaveText(*saved);
    for (const char *key : {"class Target", "thrust=", "class effects", c.engineName, c.lockName})
      EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
    // A plain search through the whole text, so these names must not turn up in any nested class
    // either.
    for (const char *key : {"initTime", "thrustTime", "controlPos"})
      EXPECT_EQ(text.find(key), std::string::npos) << key << "\n" << text;

    // Built without a target, so the one it returns after loading must have been resolved from the
    // saved id.
    Ref<TestMissile> loaded = new TestMissile(nullptr, Ammo("Other"), nullptr);
    ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK);
    EXPECT_EQ(loaded->GetTarget(), target.GetRef());
    EXPECT_EQ(loaded->GetThrust(), 400.0f);
    EXPECT_EQ(loaded->GetEngine(), c.engine);
    EXPECT_EQ(loaded->GetLock(), c.lock);
    EXPECT_FALSE(loaded->IsControlPosValid()) << "not saved";
    // Both countdowns start from the class Other, which takes the default initTime of 0 and
    // thrustTime of 4.
    EXPECT_EQ(loaded->GetInitTimeLeft(), 0.0f) << "the type's, not saved";
    EXPECT_EQ(loaded->GetThrustTimeLeft(), 4.0f);
  }
}

TEST_F(MissileTest, ANameOutsideItsTableFailsTheLoad) {
  UseMissiles(MissileAmmo("Guided", ""));
  Ref<TestMissile> saved = Fire("Guided", nullptr);
  saved->SetVehicleId(600);
  saved->SetState(MissileEngine::Thrust, MissileLock::Locked);
  const std::string text = testsupport::ArchiveSaveText(*saved);
  struct Case {
    const char *from, *to, *statement;
    LSError error;
  };
  // The first two swap a known name for one outside the table, which is a structure error. The
  // third renames the key itself, so the entry is missing.
  const Case cases[] = {
      {"\"THRUST\"", "\"BOOST\"", MissileSaveText::Engine, LSStructure},
      {"\"LOCKED\"", "\"HELD\"", MissileSaveText::Lock, LSStructure},
      {"thrust=", "power=", MissileSaveText::Thrust, LSNoEntry},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.to);
    std::string broken = text;
    const size_t at = broken.find(c.from);
    ASSERT_NE(at, std::string::npos) << text;
    // Replaces the first occurrence only, which leaves the rest of the text loadable up to the
    // changed entry.
    broken.replace(at, std::string(c.from).size(), c.to);
    // Drops the lines reported for the case before, so the count of 1 belongs to this load.
    lines.lines.clear();
    Ref<TestMissile> loaded = new TestMissile(nullptr, Ammo("Guided"), nullptr);
    EXPECT_EQ(testsupport::ArchiveLoadFirstPass(broken, *loaded), c.error);
    EXPECT_EQ(Reported(c.statement), 1) << testing::PrintToString(lines.lines);
    // Shows the order of loading: thrust, engine, lock. If the lock fails, the engine has already
    // been read as Thrust; if the thrust or the engine itself fails, it keeps the Init of the
    // constructor.
    EXPECT_EQ(loaded->GetEngine(), c.error == LSStructure && c.statement == MissileSaveText::Lock
                                       ? MissileEngine::Thrust
                                       : MissileEngine::Init)
        << "no state outside the enumeration";
    // Without a target the constructor starts with a lost lock, and a failed load must leave that
    // in place.
    EXPECT_EQ(loaded->GetLock(), MissileLock::Lost);
  }
}

TEST_F(MissileTest, ALoadedThrustThatIsNoNumberTakesTheTypes) {
  UseMissiles(MissileAmmo("Guided", ""));
  // Infinity is tested besides NaN because a check for NaN alone would let it through.
  for (float bad : {MissileNaN, std::numeric_limits<float>::infinity()}) {
    Ref<TestMissile> saved = Fire("Guided", nullptr);
    saved->SetVehicleId(600);
    saved->SetThrust(bad);
    // The binary form, where such values survive.
    ParamArchiveSave save(1);
    ASSERT_EQ(saved->Serialize(save), LSOK);
    QOStrStream out;
    ASSERT_TRUE(save.SaveStream(out, true));
    QIStrStream in(out.Data(), uint32_t(out.DataSize()));
    ParamArchiveLoad ar(in, nullptr, true);
    ASSERT_TRUE(ar.IsLoaded());
    // Made from the same class, whose thrust of 400 is the value expected to replace the bad one.
    Ref<TestMissile> loaded = new TestMissile(nullptr, Ammo("Guided"), nullptr);
    ASSERT_EQ(loaded->Serialize(ar), LSOK);
    EXPECT_EQ(loaded->GetThrust(), 400.0f);
  }
}

} // namespace
