// The airplane's fixed weapons: the lead of the forward gun, the gun
// mount's limits, the weapon directions, the fire quality of missiles,
// bombs and the gun, the attack cost, the shots by kind, the checked fire,
// the gun's muzzle effects and the AI's fire step. The airplanes fly level
// along +z over flat ground at 0.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "El/Math/math3dP.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/ballistics.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/proxyObjectTyped.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/AirVehicles/airplane.hpp"
#include "lib/AirVehicles/airplaneType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/AirVehicles/flatLandFixture.hpp"
#include "tests/lib/Vehicles/unitPersons.hpp"

namespace {

// Parsed in SetUp before any type is loaded. The ammunition classes differ in just the keys the
// weapon code branches on: a control range with thrust makes a guided missile, a control range
// without thrust a bomb, and no control range an unguided rocket. The magazines set the muzzle
// speeds that the expected flight times rest on, so 1000 m/s over 500 m gives 0.5 s. Changing a
// number here changes expected values in the tests below.
const char *const PwConfig = R"(
class CfgVehicles {
  class Soldier { scope = 0; AI_TYPE_KEYS; };
  class Pylon { scope = 0; simulation = "maverickweapon"; };
  class AirBase { scope = 2; simulation = "airplane"; VEHICLE_KEYS; };
  class Striker : AirBase {
    maxSpeed = 360; landingSpeed = 180; envelope[] = {0, 0.5, 1.0, 1.2, 1.0}; armor = 20; fuelCapacity = 100;
    maxGunTurn = 5; minGunTurn = -5; maxGunElev = 5; minGunElev = -5; gunAimDown = 0.1;
  };
};
class CfgAmmo {
  class Slug { simulation = "shotBullet"; };
  class WideSlug : Slug { indirectHitRange = 2; };
  class Homing { simulation = "shotMissile"; maxControlRange = 1000; thrustTime = 2; };
  class Bomb { simulation = "shotMissile"; maxControlRange = 1000; thrustTime = 0; };
  class Rocket { simulation = "shotMissile"; maxControlRange = 0; visibleFire = 30; audibleFire = 50; };
  class Smoke { simulation = "shotSmoke"; };
  class Dud { simulation = ""; };
};
class CfgMagazines {
  class Belt { count = 100; ammo = "Slug"; initSpeed = 1000; };
  class WideBelt { count = 100; ammo = "WideSlug"; initSpeed = 1000; };
  class StillBelt { count = 100; ammo = "Slug"; initSpeed = 0; };
  class HomingRack { count = 2; ammo = "Homing"; initSpeed = 20; };
  class BombRack { count = 2; ammo = "Bomb"; initSpeed = 0; };
  class RocketPod { count = 8; ammo = "Rocket"; initSpeed = 40; };
  class SmokeRack { count = 2; ammo = "Smoke"; initSpeed = 10; };
  class DudRack { count = 2; ammo = "Dud"; initSpeed = 10; };
};
class CfgWeapons {
  class Cannon { type = 1; muzzles[] = {"this"}; magazines[] = {"Belt"}; };
  class LitCannon : Cannon { fireLightDuration = 0.05; fireLightIntensity = 0.5; };
  class DarkCannon : Cannon { fireLightDuration = 0; fireLightIntensity = 0.5; };
};
)";

// Radians per degree. The mount limit of 5 degrees in the configuration becomes 0.0872665 as an
// expected yaw.
constexpr float PwDeg = 0.017453292f;

// A type whose model proxies the test sets.
class PwType : public AirplaneType {
public:
  using AirplaneType::AirplaneType;
  // Swaps the whole proxy table. The type lives until TearDown, so a test that installs its own
  // buffer puts nullptr back before it ends.
  void UseProxies(ProxyObjectTypedBuffer *proxies) { _proxyObjects = proxies; }
};

// The airplane under test with its two launch calls replaced by recorders. CreateShot, FireWeapon
// and Fire run their real code and end in FireMissile or FireBullet, so the tests read what would
// have left the airplane without any shot entity being made. GetAimed and Fire pass through to the
// real ones unless a test sets aimed or recordFire.
class PwPlane : public AirplaneAuto {
public:
  using AirplaneAuto::AirplaneAuto;
  bool IsLocal() const override { return true; }
  bool IsSimulationSuspended() const override { return suspended; }
  // As a target: attackable by anything, aimed at its origin, 2 m wide.
  bool IsAttackableWith(const AmmoType *) const override { return true; }
  // The expected tolerances are built on this size: the bomb's takes the full 2 m times the skill,
  // the gun's a quarter of it, 0.5 m times the skill.
  float GetAimingSize() const override { return 2.0f; }
  // With the aiming position at the origin, a test can measure lead and raise straight from
  // Position().
  void AimingPosition(Vector3P &out, const WeaponType *) const override { out = Position(); }
  // The position arrives in model coordinates: with the airplane at x = 1000 the tests still
  // expect the launcher's own -3 or 3. The entity output is left untouched though the call reports
  // success.
  bool FireMissile(const TurretContext &, int, const Vector3P &position, const Vector3P &direction,
                   const Vector3P &velocity, Object *, bool, bool, Ref<Entity> *) override {
    missiles.push_back({position, direction});
    // Only the last launch velocity is kept, unlike the positions and directions, which pile up in
    // order.
    launchSpeed = velocity;
    return true;
  }
  bool FireBullet(const TurretContext &, int, const Vector3P &position, const Vector3P &direction, Object *, bool,
                  bool, Ref<Entity> *) override {
    bullets.push_back({position, direction});
    return true;
  }
  // A fixed fire quality (when set) and a recorded Fire for the AI step.
  float GetAimed(const TurretContext &context, int weapon, const Target *target, bool exact) override {
    // Any negative value means that nothing is forced, so a forced quality of 0 is possible too.
    return aimed >= 0 ? aimed : AirplaneAuto::GetAimed(context, weapon, target, exact);
  }
  bool Fire(const TurretContext &context, int slot, Object *target) override {
    // Off by default, so that the test of Fire itself reaches the real checks. The AI test turns
    // it on to see the decision to fire apart from the shot.
    if (!recordFire) return AirplaneAuto::Fire(context, slot, target);
    firedAt.push_back(target);
    return true;
  }
  struct Shot {
    Vector3P position, direction;
  };
  // In order of launch. The tests look at back() for the newest shot and at the sizes to prove
  // that a refused one added nothing.
  std::vector<Shot> missiles, bullets;
  Vector3P launchSpeed{0, 0, 0};
  std::vector<Object *> firedAt;
  float aimed = -1;
  bool recordFire = false, suspended = false;
  using AirplaneAuto::_gunXRotWanted;
  using AirplaneAuto::_gunYRotWanted;
};

// Owns what the tests work with. New and TargetAt hand out plain pointers while the references
// stay in planes, so an airplane is valid until TearDown, whichever scope asked for it. The usual
// order in a test is New, Drive where a gunner is needed, Arm for each slot, then a context from
// Own or Crewed.
class AirplaneWeaponsTest : public airtest::FlatLandTest {
protected:
  void SetUp() override {
    // The camera starts about 5.7 km from the place where New puts an airplane. The test of the
    // gun's effects moves it to within 10 m.
    SetUpLand(PwConfig, Vector3P(5000, 0, 5000));
    // Needs the configuration from the line above, and comes before any New, which passes this
    // type to the constructor.
    type = typetest::LoadType<PwType>("Striker");
  }
  void TearDown() override {
    // The weapon and magazine types sit in global banks that outlive the fixture. Emptied here,
    // they can't hand the next test a type read from this configuration.
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    // The seats are emptied while both the airplanes and the persons still exist. Only then are
    // the persons released, then the airplanes, then the type they were made from.
    for (PwPlane *p : planes) p->SetDriver(nullptr);
    drivers.Release();
    planes.clear();
    type = nullptr;
    airtest::FlatLandTest::TearDown();
  }
  // Level, nose along +z and awake. Nothing adds it to the landscape, so the airplanes of several
  // table rows can share one place without meeting each other there.
  PwPlane *New(const Vector3P &position = Vector3P(1000, 500, 1000), const Vector3P &speed = VZero) {
    Ref<PwPlane> made = new PwPlane(type, nullptr, true);
    // Awake from the start. The tests of waking put it back to stopped themselves, so that a
    // cleared flag can only come from the call they check.
    made->SetStopped(false);
    made->SetPosition(position);
    made->SetSpeed(speed);
    planes.push_back(made);
    return made;
  }
  // A target airplane at the offset from the shooter.
  PwPlane *TargetAt(PwPlane *shooter, const Vector3P &offset, const Vector3P &speed = VZero) {
    // The offset is in world axes. For a shooter that has not been turned these are its own axes
    // as well: z ahead, x to the right, y up.
    return New(shooter->Position() + offset, speed);
  }
  AIUnit *Drive(PwPlane *plane) { return drivers.SeatDriver(plane); }
  // Adds one slot and returns its index, which is 0 for the first one on a fresh airplane. The
  // weapon may be null; the slot then has no weapon type and gets a default muzzle, which the
  // effects test uses to reach the fallback light.
  int Arm(PwPlane *plane, const char *weapon, const char *magazine) {
    Ref<WeaponType> weaponType = weapon ? WeaponTypes().New(weapon) : Ref<WeaponType>();
    Ref<Magazine> loaded = new Magazine(MagazineTypes().New(magazine));
    // Two rounds whatever the magazine's count says. The proxy test relies on it: with two
    // missiles loaded the missile index is 2.
    loaded->SetAmmo(2);
    Ref<MuzzleType> muzzle = weaponType && weaponType->GetMuzzles().Size() > 0 ? weaponType->GetMuzzles()[0]
                                                                              : Ref<MuzzleType>(new MuzzleType());
    return entitytest::AddSlot(plane->GetWeaponsState(), loaded, muzzle, nullptr, weaponType);
  }
  // A context without a gunner, enough for aiming, costs and shots. GetAimed gives 0 for it. It
  // points into the airplane's own weapons state, so slots armed later are seen through it.
  TurretContext Own(PwPlane *plane) {
    TurretContext context;
    context._weapons = &plane->GetWeaponsState();
    return context;
  }
  // Takes the driver as the gunner, so Drive has to come first for the context to have a unit
  // behind it.
  TurretContext Crewed(PwPlane *plane) {
    TurretContext context = Own(plane);
    context._gunner = plane->GetDriver();
    return context;
  }
  Magazine *MagazineOf(PwPlane *plane, int slot) { return plane->GetWeaponsState().GetSlot(slot)._magazine; }

  Ref<PwType> type;
  std::vector<Ref<PwPlane>> planes;
  crewtest::UnitPersons drivers;
};

// ---- the aim point ----

TEST_F(AirplaneWeaponsTest, AimPointLeadsTheGunAndAimsOthersAtTheTarget) {
  // The tests of the lead use a gun along the nose.
  type->_gunDir = Vector3P(0, 0, 1);
  // nearer is how far the aim point lies in front of the target along z, raise how far above it.
  // Both follow from the lead time: at 0.45 s the airplane's own 100 m/s covers 45 m, and the
  // raise for the drop is 4.9033 x 0.45 x 0.45 = 0.9929 m.
  const struct {
    const char *what;
    const char *magazine;
    Vector3P ownSpeed, targetSpeed;
    float leadTime, nearer, raise;
  } cases[] = {
      // 500 m at 1000 m/s.
      {"both at rest", "Belt", {0, 0, 0}, {0, 0, 0}, 0.5f, 0, 1.225825f},
      // (500 - 5) / 1100 s, the target 45 m nearer.
      {"flying at 100 m/s", "Belt", {0, 0, 100}, {0, 0, 0}, 0.45f, 45, 0.99291825f},
      {"a guided missile", "HomingRack", {0, 0, 100}, {0, 0, 0}, 0, 0, 0},
      // The slowest muzzle speed (0.1 m/s) matched by the target: no
      // speed along the line, no flight time.
      {"no shot speed along the line", "StillBelt", {0, 0, 0}, {0, 0, 0.1f}, 0, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    PwPlane *plane = New(Vector3P(1000, 500, 1000), c.ownSpeed);
    const int slot = Arm(plane, "Cannon", c.magazine);
    PwPlane *aimedAt = TargetAt(plane, Vector3P(0, 0, 500), c.targetSpeed);
    // The record lives on the stack and stands for the target in the aiming calls, which take a
    // target record instead of the object.
    TargetMinimal record(aimedAt);
    AimPositionData data;
    ASSERT_TRUE(plane->CalculateAimPosition(Own(plane), slot, data, &record, true));
    EXPECT_NEAR(data.leadTime, c.leadTime, 1e-5f);
    EXPECT_NEAR(aimedAt->Position().Z() - data.position.Z(), c.nearer, 1e-3f);
    EXPECT_NEAR(data.position.Y() - aimedAt->Position().Y(), c.raise, 1e-4f);
  }
  // A fresh airplane, since the first check needs one without any slot. The same index of -1 fails
  // there and works once a slot exists.
  PwPlane *plane = New();
  TargetMinimal record(TargetAt(plane, Vector3P(0, 0, 500)));
  AimPositionData data;
  EXPECT_FALSE(plane->CalculateAimPosition(Own(plane), -1, data, &record, true)) << "no weapons";
  Arm(plane, "Cannon", "Belt");
  EXPECT_TRUE(plane->CalculateAimPosition(Own(plane), -1, data, &record, true)) << "below 0: the first slot";
  EXPECT_FALSE(plane->CalculateAimPosition(Own(plane), 0, data, nullptr, true));

  // The aim direction starts at the gun point.
  type->_gunPos = Vector3P(0, -0.5f, 4);
  Vector3P direction;
  // The gun point is set after the airplane was made, because making the first one reads the
  // model's memory points and would replace it.
  ASSERT_TRUE(plane->CalculateAimDirection(Own(plane), 0, direction, data, &record, true));
  // The gun point is added without turning it, which holds only because this airplane is level and
  // faces +z. The direction keeps its full length: about 496 m ahead (500 - 4) and 1.726 m up (the
  // raise of 1.226 plus the 0.5 m by which the gun sits low).
  const Vector3P expected = data.position - (plane->Position() + type->_gunPos);
  EXPECT_NEAR(direction.Distance(expected), 0.0f, 1e-3f);
}

// ---- the gun mount ----

TEST_F(AirplaneWeaponsTest, AimWeaponClampsTheMountAndReportsTheGunOffItsLine) {
  // A wish to the right is a negative yaw. At 10 degrees the mount stops at its 5 degree limit and
  // leaves the gun 5 degrees off, so aiming fails; the guided missile gets the same held yaw but
  // still counts as aimed, as it steers itself.
  const struct {
    const char *what;
    const char *magazine;
    float degreesRight, yaw;
    bool aims;
  } cases[] = {
      {"gun, 2 degrees right", "Belt", 2, -0.034906585f, true},
      {"gun, 10 degrees right: held at 5", "Belt", 10, -5 * PwDeg, false},
      {"guided missile, 10 degrees right", "HomingRack", 10, -5 * PwDeg, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    PwPlane *plane = New();
    const int slot = Arm(plane, "Cannon", c.magazine);
    // Put to sleep first, so that the check after AimWeapon shows the changed wish waking it.
    plane->SetStopped(true);
    const Vector3P direction(std::sin(c.degreesRight * PwDeg), 0, std::cos(c.degreesRight * PwDeg));
    EXPECT_EQ(plane->AimWeapon(Own(plane), slot, direction), c.aims);
    EXPECT_NEAR(plane->_gunYRotWanted, c.yaw, 1e-6f);
    // A level direction asks for no elevation although the type's gun line points below the nose:
    // the wish is measured from the airplane's axes.
    EXPECT_NEAR(plane->_gunXRotWanted, 0.0f, 1e-6f);
    EXPECT_FALSE(plane->IsStopped()) << "the wish moved";
  }
  // Straight ahead moves nothing: the airplane stays asleep.
  PwPlane *plane = New();
  const int slot = Arm(plane, "Cannon", "Belt");
  plane->SetStopped(true);
  EXPECT_TRUE(plane->AimWeapon(Own(plane), slot, Vector3P(0, 0, 1)));
  // The wish was 0 already and stays 0. Waking on each call regardless would keep a parked
  // airplane simulated for nothing.
  EXPECT_TRUE(plane->IsStopped());
  // Aiming at a record selects the slot and makes it the fire target.
  const int second = Arm(plane, "Cannon", "HomingRack");
  // The target lies dead ahead, so the mount needs no turn and the result hangs on the slot and
  // the record alone.
  TargetMinimal record(TargetAt(plane, Vector3P(0, 0, 800)));
  EXPECT_TRUE(plane->AimWeaponAtTarget(Own(plane), second, &record));
  EXPECT_EQ(plane->GetWeaponsState().GetCurrentWeapon(), second);
  EXPECT_EQ(plane->GetWeaponsState()._fire._fireTarget.GetLink(), &record);
  PwPlane *unarmed = New();
  EXPECT_FALSE(unarmed->AimWeapon(Own(unarmed), -1, Vector3P(0, 0, 1)));
}

TEST_F(AirplaneWeaponsTest, WeaponDirectionsByKind) {
  PwPlane *plane = New();
  Matrix3P turned;
  // Turned to face +x so that model and world directions differ. A direction left in model space
  // would be (0, 0, 1), about 1.41 away from the nose, and fail.
  turned.SetDirectionAndUp(Vector3P(1, 0, 0), Vector3P(0, 1, 0));
  plane->SetOrientation(turned);
  const int rocket = Arm(plane, "Cannon", "RocketPod");
  const int gun = Arm(plane, "Cannon", "Belt");
  const int guided = Arm(plane, "Cannon", "HomingRack");
  const Vector3P nose = plane->Transform().Direction();
  const Vector3P gunLine = plane->Transform().Rotate(type->_gunDir);
  // Guards the checks below: if the gun line fell onto the nose, they couldn't tell the gun's
  // direction from the rocket's.
  ASSERT_GT(nose.Distance(gunLine), 0.05f) << "the gun aims down from the nose";
  EXPECT_NEAR(plane->GetWeaponDirection(Own(plane), rocket).Distance(nose), 0.0f, 1e-6f);
  EXPECT_NEAR(plane->GetWeaponDirection(Own(plane), gun).Distance(gunLine), 0.0f, 1e-6f);
  EXPECT_NEAR(plane->GetWeaponDirection(Own(plane), guided).Distance(nose), 0.0f, 1e-6f);
}

// ---- fire quality ----

TEST_F(AirplaneWeaponsTest, GuidedMissileQualityWithinItsForwardCone) {
  // The loss is half the sideways offset over the distance ahead. At 150 over 150 that leaves 1 -
  // 0.5 = 0.5, the least a target inside the cone can get; one step further out the quality drops
  // straight to 0 without a ramp.
  const struct {
    Vector3P offset;
    float quality;
  } cases[] = {
      {{50, 0, 200}, 0.875f}, // 1 - 0.5 x 0.25
      {{0, 0, 100}, 0},       // not more than 100 m ahead
      {{150, 0, 150}, 0.5f},  // 45 degrees off
      {{160, 0, 150}, 0},     // beyond 45 degrees
  };
  for (const auto &c : cases) {
    PwPlane *plane = New();
    // Without a driver the crewed context has no unit and each row would read 0.
    Drive(plane);
    const int slot = Arm(plane, "Cannon", "HomingRack");
    TargetMinimal record(TargetAt(plane, c.offset));
    EXPECT_NEAR(plane->GetAimed(Crewed(plane), slot, &record, true), c.quality, 1e-5f) << c.offset.X();
  }
}

TEST_F(AirplaneWeaponsTest, BombQualityFallsFromTheToleranceToTwiceIt) {
  // 500 m above the target: the bomb falls for 10.644359 s.
  const float t = std::sqrt(500.0f * 0.22660477f);
  ASSERT_NEAR(t, 10.644359f, 1e-4f);
  // Flown by the same kind of driver as the rows below, just to read the ability that widens the
  // tolerance.
  PwPlane *probe = New();
  Drive(probe);
  // Never below 1, so a low ability does not shrink the tolerance. An ability of 1.2 would give
  // 0.2 x 1.5 + 1 = 1.3.
  const float skill = std::max(1.0f, (probe->GetCommanderAbility(1) - 1.0f) * 1.5f + 1.0f);
  // Target size 2, 0.02 of the 500 m, no splash, 10 per second of fall.
  const float tolerance = 2 * skill + 0.02f * skill * 500 + 10 * t;
  // The quality is 1 up to one tolerance and falls evenly to 0 at two, hence 0.5 at 1.5. With a
  // skill of 1 the tolerance is 2 + 10 + 106.44 = 118.44 m.
  const struct {
    const char *what;
    float missInTolerances;
    float quality;
  } cases[] = {{"right beneath", 0, 1}, {"1.5 tolerances off", 1.5f, 0.5f}, {"2 tolerances off", 2, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    PwPlane *plane = New();
    Drive(plane);
    const int slot = Arm(plane, "Cannon", "BombRack");
    // A target moving sideways is missed by its way over the fall.
    const Vector3P speed(c.missInTolerances * tolerance / t, 0, 0);
    TargetMinimal record(TargetAt(plane, Vector3P(0, -500, 0), speed));
    EXPECT_NEAR(plane->GetAimed(Crewed(plane), slot, &record, true), c.quality, 2e-3f);
  }
  // Dropped from below the target, the bomb never gets there.
  PwPlane *plane = New();
  Drive(plane);
  const int slot = Arm(plane, "Cannon", "BombRack");
  // The height to fall is -50 m here, and the square root of a negative number is NaN.
  TargetMinimal above(TargetAt(plane, Vector3P(0, 50, 100)));
  const float quality = plane->GetAimed(Crewed(plane), slot, &above, true);
  // Checked by itself because NaN fails each ordered comparison, so one passed on as a quality
  // would make threshold tests behave by how they are written.
  EXPECT_FALSE(std::isnan(quality));
  EXPECT_EQ(quality, 0.0f);
}

TEST_F(AirplaneWeaponsTest, GunQualityByThePredictedMiss) {
  type->_gunDir = Vector3P(0, 0, 1);
  PwPlane *probe = New();
  Drive(probe);
  // The same skill factor as for bombs, read from a probe so that the expected tolerance follows
  // the driver's ability.
  const float skill = std::max(1.0f, (probe->GetCommanderAbility(1) - 1.0f) * 1.5f + 1.0f);
  // No dispersion: a quarter of the 2 m target by the skill, three times
  // the 2 m splash.
  const float tolerance = 0.5f * skill + 6.0f;
  // The drop over 0.5 s, tripled.
  const float drop = 3 * 4.9033f * 0.25f;
  // About 3.68 m against at least 6.5 m. The first row expects exactly 1, which holds only while
  // the drop alone stays inside the tolerance.
  ASSERT_LT(drop, tolerance);
  // One metre past the point where the quality reaches 0, 14 m at a skill of 1. For the fast
  // target the tolerance doubles to 13 m and the zero moves out to 26 m, so the same offset lies
  // on the slope.
  const float far = 2 * tolerance + 1;
  const struct {
    const char *what;
    Vector3P offset, targetSpeed;
    // Bounds instead of a value: the moving target also changes the flight time, so its row only
    // claims a quality strictly between none and full.
    float low, high;
  } cases[] = {
      {"on the line: only the drop", {0, 0, 500}, {0, 0, 0}, 1, 1},
      {"beyond twice the tolerance", {far, 0, 500}, {0, 0, 0}, 0, 0},
      {"the same, target faster than 10 m/s: within twice the doubled one", {far, 0, 500}, {0, 0, 20}, 0.3f, 0.99f},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    PwPlane *plane = New();
    Drive(plane);
    const int slot = Arm(plane, "Cannon", "WideBelt");
    TargetMinimal record(TargetAt(plane, c.offset, c.targetSpeed));
    const float quality = plane->GetAimed(Crewed(plane), slot, &record, true);
    EXPECT_GE(quality, c.low);
    EXPECT_LE(quality, c.high);
  }
  // Without a gunner unit, a record or rounds: 0.
  PwPlane *plane = New();
  const int slot = Arm(plane, "Cannon", "WideBelt");
  TargetMinimal record(TargetAt(plane, Vector3P(0, 0, 500)));
  // No gunner at first. The driver is seated right after, so that each later zero has a single
  // cause: the missing record, then the empty magazine.
  EXPECT_EQ(plane->GetAimed(Own(plane), slot, &record, true), 0.0f);
  Drive(plane);
  EXPECT_EQ(plane->GetAimed(Crewed(plane), slot, nullptr, true), 0.0f);
  MagazineOf(plane, slot)->SetAmmo(0);
  EXPECT_EQ(plane->GetAimed(Crewed(plane), slot, &record, true), 0.0f);
}

// ---- the attack cost ----

TEST_F(AirplaneWeaponsTest, AttackCostByDistanceAndAngle) {
  // The rows fit 30 x (1 - d / 1000) below 1000 m and 0.01 per metre beyond, held at 30: 3000 m
  // gives 20, while 5000 m would give 40. A quarter turn off the nose adds 15, and so does a
  // target right behind. At distance 0 there is no direction, and the cost is the 30 for distance
  // alone.
  const struct {
    Vector3P offset;
    float cost;
  } cases[] = {
      {{0, 0, 1000}, 0}, {{0, 0, 500}, 15}, {{0, 0, 3000}, 20}, {{0, 0, 5000}, 30}, {{0, 0, 0}, 30},
      {{1000, 0, 0}, 15}, // 90 degrees off the nose
      {{0, 0, -1000}, 15}, // behind: no more than 90 degrees' worth
  };
  for (const auto &c : cases) {
    PwPlane *plane = New();
    const int slot = Arm(plane, "Cannon", "Belt");
    // The slot is made the current weapon so that the first cost holds no charge for changing
    // weapons. The second slot, never selected, shows that charge of 0.25.
    plane->GetWeaponsState()._currentWeapon = slot;
    TargetMinimal record(TargetAt(plane, c.offset));
    float cost = -1;
    // The factor is 1 in each row, even far away or behind; distance and angle show in the cost
    // alone.
    EXPECT_EQ(plane->TargetAimFactor(Own(plane), slot, cost, &record), 1.0f);
    EXPECT_NEAR(cost, c.cost, 1e-3f) << c.offset.X() << " " << c.offset.Z();
    const int other = Arm(plane, "Cannon", "Belt");
    plane->TargetAimFactor(Own(plane), other, cost, &record);
    EXPECT_NEAR(cost, c.cost + 0.25f, 1e-3f) << "another weapon";
  }
}

// ---- shots ----

TEST_F(AirplaneWeaponsTest, ShotsByAmmunitionKind) {
  // No driver is seated: CreateShot works from a context without a gunner.
  PwPlane *plane = New();
  // The model's memory points are read when the first airplane is made.
  type->_lRocketPos = Vector3P(-3, -0.5f, 1);
  type->_rRocketPos = Vector3P(3, -0.5f, 1);
  type->_gunPos = Vector3P(0, -0.5f, 4);
  const int rocket = Arm(plane, "Cannon", "RocketPod");
  const int gun = Arm(plane, "Cannon", "Belt");
  const int dud = Arm(plane, "Cannon", "DudRack");
  const int smoke = Arm(plane, "Cannon", "SmokeRack");
  const TurretContext context = Own(plane);
  // Unguided rockets take the launchers in turn, along the nose.
  for (float side : {-1.0f, 1.0f, -1.0f}) {
    FireReport report;
    ASSERT_TRUE(plane->CreateShot(context, rocket, MagazineOf(plane, rocket), nullptr, false, &report));
    EXPECT_FLOAT_EQ(plane->missiles.back().position.X(), 3 * side);
    // The flag flips with each rocket: after one from the left it is true and the next leaves from
    // the right, after that it is false again.
    EXPECT_EQ(plane->GetRocketSide(), side < 0);
    EXPECT_NEAR(plane->missiles.back().direction.Distance(plane->Transform().Direction()), 0.0f, 1e-6f);
    // The report names the airplane's position, not the launcher's 3 m to the side. The
    // detectability equals the rocket's audibleFire of 50, not its visibleFire of 30.
    EXPECT_NEAR(report.origin.Distance(plane->Position()), 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(report.detectability, 50.0f);
  }
  // The magazine's initSpeed of 40 along the nose; an airplane at rest adds nothing to it.
  EXPECT_FLOAT_EQ(plane->launchSpeed.Z(), 40.0f);
  // A remote pass makes no missile.
  EXPECT_FALSE(plane->CreateShot(context, rocket, MagazineOf(plane, rocket), nullptr, true));
  EXPECT_EQ(plane->missiles.size(), 3u);
  // Bullets from the gun point along the gun, or from the caller's muzzle.
  ASSERT_TRUE(plane->CreateShot(context, gun, MagazineOf(plane, gun), nullptr, false));
  EXPECT_NEAR(plane->bullets.back().position.Distance(type->_gunPos), 0.0f, 1e-6f);
  EXPECT_NEAR(plane->bullets.back().direction.Distance(plane->Transform().Rotate(type->_gunDir)), 0.0f, 1e-6f);
  const Vector3P muzzle(1, 2, 3);
  // The same remote flag that stops a missile lets a bullet through, here from the muzzle the
  // caller passes instead of the gun point.
  ASSERT_TRUE(plane->CreateShot(context, gun, MagazineOf(plane, gun), nullptr, true, nullptr, &muzzle));
  EXPECT_NEAR(plane->bullets.back().position.Distance(muzzle), 0.0f, 1e-6f);
  // No kind, and a kind the airplane does not fire: nothing.
  EXPECT_FALSE(plane->CreateShot(context, dud, MagazineOf(plane, dud), nullptr, false));
  EXPECT_FALSE(plane->CreateShot(context, smoke, MagazineOf(plane, smoke), nullptr, false));
  // Both counts are unchanged, so the refused shots launched nothing on their way to returning
  // false.
  EXPECT_EQ(plane->missiles.size(), 3u);
  EXPECT_EQ(plane->bullets.size(), 2u);
}

TEST_F(AirplaneWeaponsTest, AGuidedMissileLeavesFromItsProxyElseFromTheRocketPoints) {
  PwPlane *plane = New();
  type->_lRocketPos = Vector3P(-3, -0.5f, 1);
  type->_rRocketPos = Vector3P(3, -0.5f, 1);
  const int slot = Arm(plane, "Cannon", "HomingRack");
  const TurretContext context = Own(plane);
  // The index the proxy's id has to match. It is checked first, since with any other index the
  // missile would leave from a rocket point and the later failures would mislead.
  ASSERT_EQ(PlaneOrHeli::GetMissileIndex(context, slot), 2);
  Ref<EntityType> pylon = typetest::LoadType<EntityType>("Pylon");
  Ref<ProxyObjectTyped> entry = new ProxyObjectTyped;
  entry->obj = new Entity(nullptr, pylon, CreateObjectId{});
  entry->id = 2;
  // Proxies face backwards: the missile leaves along the proxy turned half
  // round its up axis.
  Matrix3P tilted;
  // Tilted so that direction and up both matter. Half a turn round the up axis negates the
  // direction (0, 0.6, -0.8) to the expected (0, -0.6, 0.8).
  tilted.SetDirectionAndUp(Vector3P(0, 0.6f, -0.8f), Vector3P(0, 0.8f, 0.6f));
  entry->transform.SetOrientation(tilted);
  entry->transform.SetPosition(Vector3P(2, -1, 3));
  Ref<ProxyObjectTypedBuffer> proxies = new ProxyObjectTypedBuffer;
  proxies->Init(1);
  (*proxies)[0].Add(entry);
  type->UseProxies(proxies);
  ASSERT_TRUE(plane->CreateShot(context, slot, MagazineOf(plane, slot), nullptr, false));
  EXPECT_NEAR(plane->missiles.back().position.Distance(Vector3P(2, -1, 3)), 0.0f, 1e-6f);
  EXPECT_NEAR(plane->missiles.back().direction.Distance(Vector3P(0, -0.6f, 0.8f)), 0.0f, 1e-5f);
  // A launch from a proxy leaves the rocket side alone; the next one, from a rocket point, flips
  // it.
  EXPECT_FALSE(plane->GetRocketSide());
  // The next missile has no proxy: it leaves from the left rocket point.
  MagazineOf(plane, slot)->SetAmmo(1);
  ASSERT_TRUE(plane->CreateShot(context, slot, MagazineOf(plane, slot), nullptr, false));
  EXPECT_FLOAT_EQ(plane->missiles.back().position.X(), -3.0f);
  EXPECT_TRUE(plane->GetRocketSide());
  // Taken out before the local buffer's reference goes, as the type is used again in TearDown.
  type->UseProxies(nullptr);
}

TEST_F(AirplaneWeaponsTest, FireChecksThenShoots) {
  PwPlane *plane = New();
  const int gun = Arm(plane, "Cannon", "Belt");
  const int smoke = Arm(plane, "Cannon", "SmokeRack");
  plane->suspended = true;
  EXPECT_FALSE(plane->Fire(Own(plane), gun, nullptr)) << "suspended simulation";
  plane->suspended = false;
  EXPECT_FALSE(plane->Fire(Own(plane), 9, nullptr)) << "bad slot";
  // The slot is valid and passes the checks, but CreateShot makes nothing of smoke, and Fire hands
  // that failure on.
  EXPECT_FALSE(plane->Fire(Own(plane), smoke, nullptr)) << "no shot made";
  // Read after the three refusals together, before the one shot that must succeed.
  EXPECT_TRUE(plane->bullets.empty());
  EXPECT_TRUE(plane->Fire(Own(plane), gun, nullptr));
  EXPECT_EQ(plane->bullets.size(), 1u);
}

TEST_F(AirplaneWeaponsTest, GunEffectsLightTheFlashAndChangePhase) {
  // A duration of 0 drops the configured intensity too: DarkCannon asks for 0.5 yet gets the
  // fallback pair 0.1 and 0.06, the same as a slot without a weapon type.
  const struct {
    const char *weapon;
    float duration, intensity;
  } cases[] = {{"LitCannon", 0.05f, 0.5f}, {"DarkCannon", 0.1f, 0.06f}, {nullptr, 0.1f, 0.06f}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.weapon ? c.weapon : "no weapon type");
    PwPlane *plane = New();
    scene.camera = plane->Position() + Vector3P(0, 0, 10);
    const int slot = Arm(plane, c.weapon, "Belt");
    WeaponsState &state = plane->GetWeaponsState();
    // Taken before the first shot, which therefore has to change the phase as well.
    int previous = state._mGunFirePhase;
    // Ten shots, each compared with the one before, so a phase repeated anywhere in the row fails.
    for (int shot = 0; shot < 10; ++shot) {
      plane->FireWeapon(Own(plane), slot, MagazineOf(plane, slot), nullptr, false);
      EXPECT_NE(state._mGunFirePhase, previous);
      EXPECT_GE(state._mGunFirePhase, 0);
      EXPECT_LE(state._mGunFirePhase, 2);
      previous = state._mGunFirePhase;
    }
    EXPECT_FLOAT_EQ(state._mGunClouds.GetTimeToLive(), 0.1f);
    // The light source keeps three times the duration.
    EXPECT_FLOAT_EQ(state._mGunFire.GetTimeToLight(), 3 * c.duration);
    EXPECT_FLOAT_EQ(state._mGunFire.GetLightIntensity(), c.intensity);
    // The flash ends by frame number, not by time. The loop does not advance the frame, so the
    // last shot's limit is the present frame plus one.
    EXPECT_EQ(state._mGunFireUntilFrame, GWorld->GetFrameNumber() + 1);
  }
}

// ---- the AI's fire ----

TEST_F(AirplaneWeaponsTest, AIFireShootsAnEngageableTargetAndHoldsTheFireState) {
  // Each refused row differs from the first in one thing: the quality falls below 0.75, or the
  // unit's semaphore forbids fire.
  const struct {
    const char *what;
    float aimed;
    bool holdFire, fires;
  } cases[] = {
      {"quality 0.8, may engage", 0.8f, false, true},
      {"quality below 0.75", 0.7f, false, false},
      {"the commander holds fire", 0.8f, true, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    PwPlane *plane = New();
    AIUnit *unit = Drive(plane);
    if (c.holdFire) unit->SetSemaphore(AIBrain::SemaphoreWhite);
    const int slot = Arm(plane, "Cannon", "Belt");
    plane->aimed = c.aimed;
    plane->recordFire = true;
    PwPlane *enemy = TargetAt(plane, Vector3P(0, 0, 600));
    TargetMinimal record(enemy);
    WeaponsState &weapons = plane->GetWeaponsState();
    weapons._currentWeapon = slot;
    // The state as it stands once a target has been given with the order to fire. With these
    // fields equal in all rows, only the quality and the semaphore decide.
    weapons._fire._fireTarget = &record;
    weapons._fire._firePrepareOnly = false;
    weapons._fire._fireCommanded = true;
    plane->SetFireState(FireInit);
    plane->AIFire(Crewed(plane));
    EXPECT_EQ(weapons._fire._fireTarget.GetLink(), &record) << "aimed at";
    // An ASSERT, since the rows that fire read firedAt[0] next.
    ASSERT_EQ(plane->firedAt.size(), c.fires ? 1u : 0u);
    if (!c.fires) {
      EXPECT_EQ(plane->GetFireState(), FireInit);
      // A refusal leaves the order standing, so a later step can still carry it out once the
      // quality or the semaphore allows.
      EXPECT_TRUE(weapons._fire._fireCommanded);
      continue;
    }
    EXPECT_EQ(plane->firedAt[0], enemy);
    EXPECT_EQ(plane->GetFireState(), FireDone);
    // After the shot the state is held for 5 s from the present game time, and the order counts as
    // used up.
    EXPECT_EQ(plane->GetFireStateDelay(), Time(Glob().time).AddSeconds(5));
    EXPECT_FALSE(weapons._fire._fireCommanded);
  }
}

} // namespace
