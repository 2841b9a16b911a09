// The airplane's contact step against the contact double: hard landings and
// gear damage, the crash report and the explosion it schedules, pushes of
// heavy objects, terrain springs and corrections, wheel and belly
// friction, the usable flags of gear and wheels, and water damage.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "El/Math/math3dP.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/AirVehicles/airplane.hpp"
#include "lib/AirVehicles/airplaneType.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/AirVehicles/airplaneFixture.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace airplanecontactstest {

using airplanetest::AirContactDouble;
using airplanetest::TestAirplane;
using testsupport::ExpectNear;

// A plain object of a mass, passable or not.
class MassObject : public Object {
public:
  MassObject(float mass, bool passable) : Object(nullptr, CreateObjectId{}), _mass(mass), _passable(passable) {}
  float GetMass() const override { return _mass; }
  bool IsPassable() const override { return _passable; }

private:
  float _mass;
  bool _passable;
};

class AirplaneContactsTest : public airplanetest::AirplaneTest {
protected:
  // A land (or water) point under the airplane.
  GroundContactInfo Point(float depth, int water = 0, Texture *texture = nullptr) {
    GroundContactInfo info;
    info.pos = plane->Position() + Vector3P(0, -1, 0);
    info.depth = depth;
    info.water = water;
    info.texture = texture;
    return info;
  }
  // One contact step of the airplane on its own frame.
  AirplaneStepSums Contact(TestAirplane &which, Matrix4P *predictedOut = nullptr) {
    Matrix4P predicted = which.Transform();
    AirplaneStepSums sums;
    which.ContactStep(0.1f, predicted, sums);
    if (predictedOut) *predictedOut = predicted;
    return sums;
  }
  // An airplane at the ground, gear down and usable, with one land point
  // of depth 0.05 (s = 1 with three support points).
  Ref<TestAirplane> Landed(float depth = 0.05f) {
    Ref<TestAirplane> made = New("Flyer", 0);
    contacts.ground = {Point(depth)};
    contacts.support = 3;
    return made;
  }

  AirContactDouble contacts;
};

// ---- hard landings ----

TEST_F(AirplaneContactsTest, HardLandingsDamageByGearStateSinkSideAndForwardSpeed) {
  const struct {
    float gearsUp, side, sink, forward;
    bool local;
    float crash;
    bool gearDamage;
  } cases[] = {
      {0, 0, 3, 40, true, 0, false},      // all within the dead zones
      {0, 0, 4, 40, true, 0.02f, false},  //
      {0, 0, 7, 40, true, 0.32f, true},   // breaks the gear
      {0, 0, 7, 40, false, 0.32f, false}, // not on a remote airplane
      {0, 0, 3, 70, true, 0.02f, false},  // above 1.2 x landing speed
      {0, 3, 3, 40, true, 0.02f, false},  // sideways
      {1, 0, 2, 0, true, 0.18f, false},   // belly landing
      {-0.66f, 0, 3, 0, true, 0.045f, false},
  };
  for (const auto &c : cases) {
    plane = Landed();
    plane->local = c.local;
    plane->_gearsUp = c.gearsUp;
    plane->SetSpeed(Vector3P(c.side, -c.sink, c.forward));
    Contact(*plane);
    EXPECT_NEAR(plane->GetCrashVolume(), c.crash, 1e-5f) << c.gearsUp << " " << c.side << " " << c.sink << " " << c.forward;
    EXPECT_EQ(plane->GetGearDamage(), c.gearDamage) << c.gearsUp << " " << c.sink << " " << c.local;
    EXPECT_EQ(plane->GetCrashKind(), c.crash > 0 ? Transport::CrashLand : Transport::CrashNone);
  }
}

// ---- the crash report ----

TEST_F(AirplaneContactsTest, CrashReportsAreHalfASecondApartAndNamedByWhatWasHit) {
  plane = Landed();
  plane->SetSpeed(Vector3P(0, -4, 40));
  Contact(*plane);
  // Damage 0.4 (armor 20 x 0.02) at 10000.
  EXPECT_EQ(plane->GetCrashTime(), 10500);
  EXPECT_EQ(plane->GetCrashKind(), Transport::CrashLand);
  ASSERT_EQ(plane->hits.size(), 1u);
  EXPECT_NEAR(plane->hits[0].strength, 0.4f / 20, 1e-6f);
  ExpectNear(plane->hits[0].position, Vector3P(0, 0, 0), 0);
  EXPECT_EQ(plane->hits[0].radius, 6.0f);
  Glob().time = 10400;
  plane->SetSpeed(Vector3P(0, -4, 40));
  Contact(*plane);
  EXPECT_EQ(plane->hits.size(), 1u);
  Glob().time = 10500;
  plane->SetSpeed(Vector3P(0, -4, 40));
  Contact(*plane);
  EXPECT_EQ(plane->hits.size(), 2u);
  EXPECT_EQ(plane->GetCrashTime(), 11000);

  // In water: kind 2; touching an object: kind 3.
  Ref<TestAirplane> wet = New("Flyer", 0);
  contacts.ground = {Point(0.5f, 1)};
  wet->SetSpeed(Vector3P(0, 0, 10));
  Contact(*wet);
  EXPECT_EQ(wet->GetCrashKind(), Transport::CrashWater);
  Ref<TestAirplane> bumped = New("Flyer", 100);
  Ref<MassObject> wall = new MassObject(1000, false);
  CollisionInfo record;
  record.object = wall.GetRef();
  record.pos = bumped->Position();
  record.dirOut = Vector3P(0, 0, -1);
  record.under = 0.1f;
  contacts.objects = {record};
  bumped->SetSpeed(Vector3P(0, 0, 10));
  Contact(*bumped);
  EXPECT_EQ(bumped->GetCrashKind(), Transport::CrashDefault);
}

TEST_F(AirplaneContactsTest, HeavyDamageSchedulesTheExplosionSoon) {
  const struct {
    float speed2;
    bool scheduled;
  } cases[] = {{1e4f, true}, {460, false}};  // capped at 200; 99
  for (const auto &c : cases) {
    Ref<TestAirplane> p = New("Flyer", 0);
    contacts.ground = {Point(0.5f, 1)};
    contacts.support = 3;
    p->SetExplosionTime(Time::Never());
    p->SetSpeed(Vector3P(0, 0, std::sqrt(c.speed2)));
    Contact(*p);
    ASSERT_EQ(p->hits.size(), 1u);
    const float damage = p->hits[0].strength * 20;
    EXPECT_LE(damage, 200.0f * (1 + 1e-6f));
    const int32_t at = p->GetExplosionTime().Ms();
    if (c.scheduled) {
      EXPECT_NEAR(damage, 200.0f, 1e-3f);
      EXPECT_GE(at, 10000);
      EXPECT_LE(at, 13000);
    } else {
      EXPECT_NEAR(damage, 99.0f, 1e-3f);
      EXPECT_TRUE(p->GetExplosionTime().IsNever());
    }
  }
}

// ---- objects ----

TEST_F(AirplaneContactsTest, HeavyObjectsPushSlowAndRubTheAirplane) {
  Ref<MassObject> wall = new MassObject(1000, false);
  CollisionInfo record;
  record.object = wall.GetRef();
  record.pos = plane->Position() + Vector3P(0, 1, 5);
  record.dirOut = Vector3P(0, 0, -1);
  record.under = 0.1f;
  contacts.objects = {record};
  plane->SetSpeed(Vector3P(0, 0, 10));
  plane->SetAngMomentum(Vector3P(0, 100, 0));
  AirplaneStepSums sums = Contact(*plane);
  ExpectNear(sums.force, Vector3P(0, 0, -30000), 0.01f);
  ExpectNear(sums.torque, Vector3P(-30000, 0, 0), 0.01f);
  EXPECT_NEAR(plane->GetCrashVolume(), 3.0f, 1e-5f);
  ASSERT_EQ(plane->hits.size(), 1u);
  EXPECT_NEAR(plane->hits[0].strength * 20, 3.0f, 1e-5f);
  ExpectNear(plane->GetSpeed(), Vector3P(0, 0, 5), 1e-5f);
  // Friction from the speed the step began with: (150 x 10 + 250) x 10 +
  // 2000, x mass x 0.1 x 0.001.
  EXPECT_NEAR(sums.drag.Z(), 19500.0f, 0.05f);
  ExpectNear(sums.angularFriction, Vector3P(0, 15, 0), 1e-4f);
  // A deep contact moves the predicted frame.
  contacts.objects[0].under = 0.5f;
  Ref<TestAirplane> deep = New("Flyer", 100);
  Matrix4P predicted;
  Contact(*deep, &predicted);
  ExpectNear(predicted.Position() - deep->Position(), Vector3P(0, 0, -0.01f), 1e-5f);
}

TEST_F(AirplaneContactsTest, LightPassableAndMissingObjectsAndRemoteAirplanesPushNothing) {
  Ref<MassObject> light = new MassObject(400, false), passable = new MassObject(5000, true);
  const struct {
    Object *object;
    bool local;
    bool contact;
  } cases[] = {{light.GetRef(), true, true}, {passable.GetRef(), true, true}, {nullptr, true, true},
               {passable.GetRef(), false, false}};
  for (const auto &c : cases) {
    Ref<TestAirplane> p = New("Flyer", 100);
    p->local = c.local;
    CollisionInfo record;
    record.object = c.object;
    record.pos = p->Position();
    record.dirOut = Vector3P(0, 0, -1);
    record.under = 0.1f;
    contacts.objects = {record};
    p->SetSpeed(Vector3P(0, 0, 10));
    const int queries = contacts.objectQueries;
    const AirplaneStepSums sums = Contact(*p);
    ExpectNear(sums.force, Vector3P(0, 0, 0), 0);
    ExpectNear(sums.drag, Vector3P(0, 0, 0), 0);
    ExpectNear(p->GetSpeed(), Vector3P(0, 0, 10), 0);
    EXPECT_EQ(p->GetObjectContact(), c.contact);
    EXPECT_EQ(contacts.objectQueries - queries, c.local ? 1 : 0);
  }
}

// ---- terrain ----

TEST_F(AirplaneContactsTest, TheGroundIsAskedNearItAndItsSpringsShareTheLoad) {
  // 25 m above the ground nothing is asked.
  Ref<TestAirplane> high = New("Flyer", 25);
  Contact(*high);
  EXPECT_EQ(contacts.groundQueries, 0);
  // Two support points and four contacts: s = 0.75; one point 0.05 deep.
  plane = New("Flyer", 0);
  contacts.ground = {Point(0.05f), Point(-1), Point(-1), Point(-1)};
  contacts.support = 2;
  const AirplaneStepSums sums = Contact(*plane);
  EXPECT_EQ(contacts.groundQueries, 1);
  EXPECT_NEAR(sums.force.Y(), 30000.0f, 0.05f);
  EXPECT_TRUE(plane->GetLandContact());
  // Deep: the frame rises by all beyond 0.1, the speed is held to 70 m/s
  // and the sink to 0.1 m/s.
  const struct {
    Vector3P speed, after;
  } cases[] = {{{0, 0, 80}, {0, 0, 70}}, {{0, -5, 0}, {0, -0.1f, 0}}};
  for (const auto &c : cases) {
    Ref<TestAirplane> p = Landed(0.3f);
    p->SetSpeed(c.speed);
    Matrix4P predicted;
    Contact(*p, &predicted);
    EXPECT_NEAR(predicted.Position().Y() - p->Position().Y(), 0.2f, 1e-5f);
    ExpectNear(p->GetSpeed(), c.after, 1e-4f);
  }
}

TEST_F(AirplaneContactsTest, WheelBrakesBellyAndWreckRubByTheirOwnRules) {
  // D.z with the brake, less the same contact without it; k = 0.5, s = 1.
  const auto dragZ = [&](float gearsUp, bool dead, float pilotBrake, float vz) {
    Ref<TestAirplane> p = Landed();
    p->_gearsUp = gearsUp;
    p->SetDead(dead);
    p->SetPilotBrake(pilotBrake);
    p->SetSpeed(Vector3P(0, 0, vz));
    return Contact(*p).drag.Z();
  };
  const struct {
    float gearsUp;
    bool dead;
    float vz, brake;
  } cases[] = {
      {0, false, 10, 10000},    // full wheel brake
      {0, false, 40, 0},        // above 36.111 m/s
      {0, false, 29.1667f, 5000},  // half way from 22.222
      {0.7f, false, 10, 10000}, // belly, gear usable
      {0, true, 2, 20000},      // a wreck slides
      {0, true, 10, 40000},
  };
  for (const auto &c : cases) {
    const float base = (500 + 300 * c.vz) * 0.5f;
    EXPECT_NEAR(dragZ(c.gearsUp, c.dead, 1, c.vz) - base, c.brake, 2.0f) << c.gearsUp << " " << c.dead << " " << c.vz;
  }
  // The friction never reverses the slow speed: at most 10 x 0.1 x mass.
  EXPECT_NEAR(dragZ(0, true, 1, 0.1f), 10000.0f, 0.05f);
  // Sideways the friction is limited the same way.
  Ref<TestAirplane> p = Landed();
  p->SetSpeed(Vector3P(0.1f, 0, 0));
  EXPECT_NEAR(Contact(*p).drag.X(), 10000.0f, 0.05f);
}

TEST_F(AirplaneContactsTest, TiltUpsideDownAndRetractedGearClearTheUsableFlags) {
  const float deg = 0.017453292f;
  // Gear usable is read from the brake branch: without a pilot's brake a
  // usable gear down brakes nothing, an unusable one slides at 80000 k.
  const auto slides = [&](TestAirplane &p) {
    p.SetSpeed(p.Transform().Rotate(Vector3P(0, 0, 10)));
    p.SetPilotBrake(0);
    return Contact(p).drag.SquareSize() > 30000.0f * 30000.0f;
  };
  struct Case {
    Matrix3P orientation;
    float gearsUp;
    bool wasOnLand;
    float planeTilt;
    bool wheels, gear;
  };
  Matrix3P tilted, upsideDown;
  tilted.SetRotationX(std::acos(0.93f));
  upsideDown.SetRotationZ(3.1415927f);
  const Case cases[] = {
      {M3Identity, 0, false, 0, true, true},  {tilted, 0, false, 0, false, true},
      {upsideDown, 0, false, 0, false, false},         {M3Identity, 0.95f, false, 0, false, false},
      {M3Identity, 0, true, 10 * deg, true, true}, {M3Identity, 0, true, 20 * deg, false, true},
  };
  for (const Case &c : cases) {
    Ref<TestAirplane> p = Landed();
    p->SetOrientation(c.orientation);
    p->_gearsUp = c.gearsUp;
    p->SetContacts(c.wasOnLand, false, false);
    AirplaneType *type = const_cast<AirplaneType *>(p->Type());
    type->_contactPlaneKnown = true;
    type->_contactPlane.SetNormal(Vector3P(0, std::cos(c.planeTilt), std::sin(c.planeTilt)));
    EXPECT_EQ(slides(*p), !c.gear) << c.gearsUp << " " << c.wasOnLand << " " << c.planeTilt;
    EXPECT_EQ(contacts.lastAllowLandContact, c.wheels) << c.gearsUp << " " << c.wasOnLand << " " << c.planeTilt;
  }
}

// ---- water ----

TEST_F(AirplaneContactsTest, WaterDamagesByImpactSpeedAndDepthUpToTenTimesTheArmor) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    int points;
    float depth, speed, damage;
    bool engineStops;
  } cases[] = {
      {1, 0.5f, 10, 9, false},
      {2, 0.5f, 10, 18, false},
      {1, 2.5f, 10, 9 + 0.5f * 20 * 1 * 0.8f, true},
      {3, 0.5f, 100, 200, false},  // capped
      {40, 0.5f, 100, 200, false},   // many points
      {2, 0.5f, nan, 0, false},     // a speed that is not finite adds nothing
      {2, 0.5f, inf, 0, false},     //   (infinite: above any threshold, then capped)
  };
  for (const auto &c : cases) {
    Ref<TestAirplane> p = New("Flyer", 0);
    p->_rpm = 1;
    contacts.ground.assign(c.points, Point(c.depth, 1));
    contacts.support = 3;
    p->SetSpeed(Vector3P(0, 0, c.speed));
    Contact(*p);
    EXPECT_TRUE(p->GetWaterContact());
    const float damage = p->hits.empty() ? 0.0f : p->hits[0].strength * 20;
    EXPECT_NEAR(damage, c.damage, c.damage * 1e-5f + 1e-4f) << c.points << " " << c.depth << " " << c.speed;
    EXPECT_EQ(p->IsEngineOff(), c.engineStops) << c.depth;
    EXPECT_EQ(p->GetRpm() == 0.0f, c.engineStops) << c.depth;
  }
}

TEST_F(AirplaneContactsTest, TheSurfaceUnderTheWheelsIsKeptForItsRoughnessAndDust) {
  SurfaceInfo rough;
  rough._roughness = 0.4f;
  rough._dust = 0.2f;
  Ref<landtest::RecordingTexture> held = new landtest::RecordingTexture("ground.paa");
  Texture *texture = held.GetRef();
  texture->SetSurface(&rough);
  plane = Landed();
  contacts.ground = {Point(0.05f, 0, texture)};
  plane->SetSpeed(Vector3P(0.05f, 0, 0));
  const float drag = Contact(*plane).drag.X();
  EXPECT_NEAR(plane->GetSurfaceRoughness(), 1.0f, 1e-6f);
  EXPECT_NEAR(plane->GetSurfaceDust(), 0.5f, 1e-6f);
  // A point without a surface keeps the values.
  contacts.ground = {Point(0.05f)};
  Contact(*plane);
  EXPECT_NEAR(plane->GetSurfaceRoughness(), 1.0f, 1e-6f);
  // The sideways friction of the rough surface, limited to 10 vt.x.
  EXPECT_NEAR(drag, 10000.0f * 0.5f, 0.5f);
  texture->SetSurface(nullptr);
}

} // namespace airplanecontactstest
