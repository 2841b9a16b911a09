// The gunnery of ground and water vehicles: the ballistic flight of the
// lead, the machine-gun flash phase, the AI's turn limits, the reach of the
// turret's elevation, where the weapons point, the aim, the firing checks
// and the shots with their recoil.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/ballistics.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/soundProbab.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/GroundVehicles/tankOrCar.hpp"
#include "lib/GroundVehicles/tankOrCarWeapons.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/AirVehicles/airVehicleTypeFixture.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace tankorcarweaponstest {

// ---- the ballistic flight ----

struct FlightCase {
  const char *what;
  // The rows fill this in the order speed, time to live, air friction, gravity coefficient.
  // Friction is negative when it brakes.
  BallisticShot shot;
  bool flies;
  // When this is false, time and drop are not compared, so the rows that fail carry zeros there.
  float time;
  float drop;
};

TEST(TankOrCarBallistics, FlightTimeAndDropToAPoint100MAhead) {
  // The line of flight is level along z, so gravity acts at right angles to it and the drop is
  // purely vertical.
  const Vector3P from(0, 0, 0), to(0, 0, 100);
  const FlightCase cases[] = {
      {"no gravity: five whole steps, nothing left over", {100, 10, 0, 0}, true, 1.0f, 0.0f},
      // 0.2 x (0 + 1.96 + 3.92 + 5.88 + 7.85) below the line after 1 s.
      {"full gravity drops the shot by the sum of the steps", {100, 10, 0, 1}, true, 1.0f, 3.92264f},
      {"a part step at the end", {80, 10, 0, 0}, true, 1.25f, 0.0f},
      {"the life runs out before the point", {100, 0.5f, 0, 0}, false, 0, 0},
      {"air friction slows the shot below 1 % of its speed", {100, 10, -0.5f, 0}, false, 0, 0},
      // A shot without speed whose life never decreases in single
      // precision: the step limit ends it.
      {"no speed and an endless life", {0, 1e30f, 0, 0}, false, 0, 0},
  };
  // The part-step row by its numbers: at 80 m/s a step of 0.2 s covers 16 m, so six steps reach 96
  // m after 1.2 s. The last 4 m take 0.05 s more, which gives 1.25 s. Rounding up to a whole
  // seventh step would give 1.4 s.
  for (const FlightCase &c : cases) {
    SCOPED_TRACE(c.what);
    BallisticLead lead;
    ASSERT_EQ(FlyBallistic(from, to, c.shot, lead), c.flies);
    if (!c.flies) continue;
    EXPECT_NEAR(lead.time, c.time, 1e-5f);
    EXPECT_NEAR(lead.drop, c.drop, 1e-4f);
  }
}

// Compares two flights that differ only in friction. The value is small enough that the braked
// shot still arrives, unlike the -0.5 row above, so both calls must succeed before the times can
// be compared.
TEST(TankOrCarBallistics, AirFrictionLengthensTheFlight) {
  BallisticLead plain, braked;
  ASSERT_TRUE(FlyBallistic({0, 0, 0}, {0, 0, 100}, {100, 10, 0, 0}, plain));
  ASSERT_TRUE(FlyBallistic({0, 0, 0}, {0, 0, 100}, {100, 10, -0.001f, 0}, braked));
  EXPECT_GT(braked.time, plain.time);
}

// ---- the flash phase ----

TEST(TankOrCarFlash, ThePhaseStaysAmongTheThreeFrames) {
  // The inputs sit on both sides of the thirds: 0.34 is just past 1/3 and 0.67 just past 2/3. The
  // input 1.0 needs care, since three times 1.0 would name a fourth frame, 3; the phase has to
  // stay at 2.
  const struct {
    float random;
    int phase;
  } cases[] = {{0.0f, 0}, {0.1f, 0}, {0.34f, 1}, {0.5f, 1}, {0.67f, 2}, {0.99f, 2}, {1.0f, 2}};
  for (const auto &c : cases) EXPECT_EQ(MachineGunFlashPhase(c.random), c.phase) << c.random;
}

// ---- the vehicle's answers ----

const char *const Config = R"(
class CfgVehicles {
  class Ground {
    scope = 2; simulation = "car"; VEHICLE_KEYS;
    canFloat = 0; leftDustEffect = ""; rightDustEffect = ""; leftWaterEffect = ""; rightWaterEffect = "";
    selectionBrakeLights = "brake_lights"; memoryPointMissile = ""; memoryPointMissileDir = "";
    soundGear[] = {"", 1, 1}; class Exhausts {};
    memoryPointsLeftWaterEffect = ""; memoryPointsRightWaterEffect = "";
  };
};
class NewTurret { TURRET_KEYS; };
class CfgAmmo {
  class Lob { simulation = "shotShell"; };
  class Round { simulation = "shotBullet"; };
  class Flare { simulation = "shotSmoke"; };
  class Lead { simulation = "shotShell"; timeToLive = 10; airFriction = 0; coefGravity = 0; };
  class Drop : Lead { coefGravity = 1; };
  class Short : Lead { timeToLive = 0.5; };
  class Endless : Lead { timeToLive = 1e30; };
  class Guided { simulation = "shotMissile"; timeToLive = 10; };
  class Loud { simulation = "shotShell"; hit = 520; visibleFire = 400; audibleFire = 600; };
  class Inert { simulation = ""; };
  class Fast : Lead { typicalSpeed = 900; };
  class Slow : Lead { typicalSpeed = 500; };
};
class CfgMagazines {
  class LobMag { count = 5; ammo = "Lob"; initSpeed = 100; };
  class RoundMag { count = 30; ammo = "Round"; initSpeed = 100; };
  class FlareMag { count = 5; ammo = "Flare"; initSpeed = 100; };
  class LeadMag { count = 5; ammo = "Lead"; initSpeed = 100; maxLeadSpeed = 50; };
  class DropMag : LeadMag { ammo = "Drop"; };
  class ShortMag : LeadMag { ammo = "Short"; };
  class StalledMag : LeadMag { ammo = "Endless"; initSpeed = 0; };
  class GuidedMag : LeadMag { ammo = "Guided"; };
  class LoudMag : LeadMag { ammo = "Loud"; };
  class InertMag : LeadMag { ammo = "Inert"; };
  class NoAmmoMag : LeadMag { ammo = ""; initSpeed = 0; };
  class FastMag : LeadMag { ammo = "Fast"; initSpeed = 800; };
  class SlowMag : LeadMag { ammo = "Slow"; initSpeed = 800; };
};
class CfgWeapons {
  class Cannon { type = 1; muzzles[] = {"this"}; magazines[] = {"LobMag"}; };
  class MGun { type = 1; muzzles[] = {"this"}; magazines[] = {"RoundMag"}; };
  class LitGun : MGun { fireLightDuration = 0.05; fireLightIntensity = 0.3; };
  class TurretGun : MGun { shotFromTurret = 1; };
  class Horn { type = 1; muzzles[] = {"this"}; magazines[] = {}; };
};
class Gun : NewTurret { maxElev = 26.565051; minElev = -11.309932; };
)";

// A vehicle with the thrust fixed at zero and the recoil recorded instead of applied, so a test
// can read the exact force and torque that a shot caused.
class TestTankOrCar : public TankOrCar {
public:
  using TankOrCar::TankOrCar;
  float GetThrustWanted() const override { return 0; }
  float GetThrust() const override { return 0; }
  // Sets the speed and leaves the position alone, so a target can be "moving" while its distance
  // stays the same for each row of a table.
  void SetMoving(const Vector3P &speed) { SetSpeed(speed); }
  // Answers whatever the test stored in hornAnswer, which shows whether Fire passes this result on
  // unchanged.
  bool FireWeaponWithoutAmmo(const TurretContext &, int) override { return hornAnswer; }
  // Does not call the base, so a shot leaves the vehicle's motion as it was and later expectations
  // can rely on its position.
  void AddImpulseHook(const Vector3P &force, const Vector3P &torque) override {
    impulses.push_back({force, torque});
  }
  bool hornAnswer = false;
  // Force first, torque second, in the order the shots were made. An empty list means that no shot
  // recoiled.
  std::vector<std::pair<Vector3P, Vector3P>> impulses;
};

// A network manager whose client holds shots back.
class BlockingNetwork : public NetworkManager {
public:
  bool IsClientBlocked() const override { return true; }
};

// Sets up a world, a scene, one crewless vehicle and a separate turret type for each test. The
// vehicle has no weapons until a test calls Arm, and the turret type counts only where a test puts
// it into a TurretContext.
class TankOrCarWeaponsTest : public crewtest::CrewedTypeTest {
protected:
  void SetUp() override {
    // The time comes back as the start of the machine-gun flash, and the view distance of 1000 is
    // what a camera 5000 away exceeds.
    globals.Set(world, scene, {.time = 70000, .seed = 4321, .viewDistance = 1000.0f});
    // The config has to be in place before the next lines look up "Ground" and "Gun" in it.
    UseCrew(Config);
    type = typetest::LoadType<TankOrCarType>("Ground");
    vehicle = new TestTankOrCar(type, nullptr);
    // The elevation limits are degrees whose tangents are round numbers: tan 26.565051 is 0.5 and
    // tan -11.309932 is -0.2. The reach test works with these slopes.
    turretType = new TurretType(Pars() >> "Gun");
  }
  void TearDown() override {
    // The vehicle goes first because its slots hold weapons and magazines whose types come from
    // the two banks cleared below. The globals are restored only after that, so the objects are
    // released while the test's world and scene are still in place.
    vehicle = nullptr;
    type = nullptr;
    turretType = nullptr;
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    globals.Restore();
    crewtest::CrewedTypeTest::TearDown();
  }

  // World and scene are declared ahead of globals, which is given both. Members are destroyed in
  // reverse order, so globals goes before the two objects it was given.
  entitytest::WorldDouble world;
  SceneDouble scene;
  Ref<TankOrCarType> type;
  Ref<TestTankOrCar> vehicle;
  Ref<TurretType> turretType;

  // A slot of the weapon with a full magazine of the magazine type; its
  // index in the vehicle's own weapons.
  int Arm(const char *weapon, const char *magazine) {
    // This local hides the fixture's member of the same name; within Arm it is the weapon's type,
    // not the vehicle's.
    Ref<WeaponType> type = WeaponTypes().New(weapon);
    Ref<Magazine> loaded = new Magazine(MagazineTypes().New(magazine));
    // Five rounds whatever the count of the magazine type, which is 30 for RoundMag. The firing
    // checks need only a magazine that is not empty.
    loaded->SetAmmo(5);
    // A weapon without muzzles gets a blank muzzle type, so the slot never receives a null one.
    Ref<MuzzleType> muzzle = type->GetMuzzles().Size() > 0 ? type->GetMuzzles()[0] : Ref<MuzzleType>(new MuzzleType());
    return entitytest::AddSlot(vehicle->GetWeaponsState(), loaded, muzzle, nullptr, type);
  }
  // A context without a turret type. It points into the vehicle's own weapons state, so changes
  // made through it show on the vehicle, and it must not outlive the vehicle. Tests that need the
  // turret set _turretType on the result.
  TurretContext Own() {
    TurretContext context;
    context._weapons = &vehicle->GetWeaponsState();
    return context;
  }
  // The slot keeps the magazine; the pointer is borrowed and is of no use once the slots are
  // cleared. The index must be one that Arm returned.
  Magazine *MagazineOf(int slot) { return vehicle->GetWeaponsState().GetSlot(slot)._magazine; }

private:
  airtest::StepGlobals globals;
};

TEST_F(TankOrCarWeaponsTest, TheGunTurnsAllTheWayRound) {
  float minimal = 0, maximal = 0;
  vehicle->GetAIGunTurnLimits(minimal, maximal, TurretContext{}, 0);
  // The limits are radians, a full turn of 2 pi to each side, and are compared exactly.
  EXPECT_EQ(minimal, -6.2831855f);
  EXPECT_EQ(maximal, 6.2831855f);
}

TEST_F(TankOrCarWeaponsTest, TheElevationReachFallsOffInTheLastSixthBeforeTheLimits) {
  TurretContext context;
  context._turretType = turretType;
  // Limits: slope 0.5 up, -0.2 down.
  const struct {
    Vector3P direction;
    float factor;
  } cases[] = {{{0, 0.4f, 1}, 1.0f},   {{0, 0.45f, 1}, 0.6f}, {{0, 0.6f, 1}, 0.0f},
               {{0, -0.19f, 1}, 0.3f}, {{0, -0.3f, 1}, 0.0f}, {{0, 1, 0}, 0.0f},
               {{0, 0, 1}, 1.0f}};
  // The factor is six times the share of the limit still unused, held between 0 and 1. Slope 0.45
  // uses 0.9 of the limit 0.5, so 6 x 0.1 = 0.6; slope -0.19 uses 0.95 of -0.2, so 6 x 0.05 = 0.3.
  // Slope 0.4 would give 1.2 and is held at 1. Straight up has no slope to measure and gives 0.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.direction.Y());
    EXPECT_NEAR(vehicle->FireAngleInRange(context, 0, c.direction), c.factor, 2e-3f);
  }
}

TEST_F(TankOrCarWeaponsTest, WithoutATurretTypeTheBaseJudgesTheSlope) {
  TurretContext context;
  // The base: 1 - 2 x slope.
  EXPECT_NEAR(vehicle->FireAngleInRange(context, 0, {0, 0.25f, 1}), 0.5f, 1e-5f);
  // Straight up has no horizontal part to divide by, so the answer must be 0 and not the result of
  // a division by zero.
  EXPECT_EQ(vehicle->FireAngleInRange(context, 0, {0, 1, 0}), 0.0f);
}

// ---- where the weapon points ----

TEST_F(TankOrCarWeaponsTest, TheWeaponPointsAlongTheGunTurnedByTheVehicle) {
  // Turned a quarter to the right: forward is +x.
  vehicle->SetOrient(Vector3P(1, 0, 0), Vector3P(0, 1, 0));
  const int shell = Arm("Cannon", "LobMag");
  const int bullet = Arm("MGun", "RoundMag");
  TurretContext bare = Own();
  TurretContext turreted = Own();
  turreted._turretType = turretType;
  const struct {
    const char *what;
    const TurretContext *context;
    int slot;
  } cases[] = {{"no turret type: the vehicle's forward", &bare, shell},
               {"shell: the gun", &turreted, shell},
               {"bullet: the gun", &turreted, bullet},
               {"a bad slot: the gun", &turreted, 9}};
  // Each row expects world +x, because the gun's +z in the model is turned there with the vehicle.
  // A direction left in model space would show up as z = 1. Index 9 is bad because only two slots
  // are armed.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const Vector3P direction = vehicle->GetWeaponDirection(*c.context, c.slot);
    EXPECT_NEAR(direction.X(), 1.0f, 1e-5f);
    EXPECT_NEAR(direction.Y(), 0.0f, 1e-5f);
    EXPECT_NEAR(direction.Z(), 0.0f, 1e-5f);
  }
}

// ---- the lead ----

TEST_F(TankOrCarWeaponsTest, TheAimPointRisesByTheDropAndLeadsTheTarget) {
  Ref<TestTankOrCar> aimedAt = new TestTankOrCar(type, nullptr);
  aimedAt->SetPosition(Vector3P(0, 0, 100));
  TargetMinimal record(aimedAt);
  // Read while the target stands still and before the loop; the rows state their offsets from this
  // point. It stays valid because the loop changes the target's speed but never its position.
  const Vector3P rest = record.GetAimPosition(nullptr, nullptr, false, nullptr);
  const struct {
    const char *what;
    const char *magazine;
    Vector3P speed;
    bool aims;
    Vector3P offset;
  } cases[] = {
      {"at rest, no gravity", "LeadMag", {0, 0, 0}, true, {0, 0, 0}},
      {"gravity: five 0.2 s steps of drop", "DropMag", {0, 0, 0}, true, {0, 3.92264f, 0}},
      {"moving sideways: led over 1.1 s", "LeadMag", {10, 0, 0}, true, {11, 0, 0}},
      {"too fast: led at the magazine's 50 m/s", "LeadMag", {100, 0, 0}, true, {55, 0, 0}},
      {"a missile: no flight time, at least 0.25 s", "GuidedMag", {10, 0, 0}, true, {2.5f, 0, 0}},
      {"the shot dies before the target", "ShortMag", {0, 0, 0}, false, {0, 0, 0}},
      // Without the step limit this flight never ends.
      {"no speed and an endless life", "StalledMag", {0, 0, 0}, false, {0, 0, 0}},
  };
  // LeadMag flies at 100 m/s and needs 1 s for the 100 m, and 0.1 s is added for the lead: 10 m/s
  // x 1.1 s = 11 m. A target at 100 m/s is led as if at 50, so 55 m. The missile has no flight
  // time and takes the minimum, 10 x 0.25 = 2.5 m.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Leaves one slot per row, so no magazine from an earlier row can take part.
    vehicle->GetWeaponsState()._magazineSlots.Clear();
    const int slot = Arm("Cannon", c.magazine);
    aimedAt->SetMoving(c.speed);
    AimPositionData data;
    ASSERT_EQ(vehicle->CalculateAimPosition(Own(), slot, data, &record, true), c.aims);
    if (!c.aims) continue;
    EXPECT_NEAR(data.position.X(), rest.X() + c.offset.X(), 1e-4f);
    EXPECT_NEAR(data.position.Y(), rest.Y() + c.offset.Y(), 1e-4f);
    EXPECT_NEAR(data.position.Z(), rest.Z() + c.offset.Z(), 1e-4f);
  }
  AimPositionData data;
  vehicle->GetWeaponsState()._magazineSlots.Clear();
  // The slots are empty here. The first call has a target but a negative index, the second has
  // neither a slot nor a target; both must return false without crashing.
  EXPECT_FALSE(vehicle->CalculateAimPosition(Own(), -1, data, &record, true));
  EXPECT_FALSE(vehicle->CalculateAimPosition(Own(), 0, data, nullptr, true));
}

TEST_F(TankOrCarWeaponsTest, TheAimingQualityIsTheElevationReachWithASwitchPenalty) {
  Ref<TestTankOrCar> aimedAt = new TestTankOrCar(type, nullptr);
  aimedAt->SetPosition(Vector3P(0, 0, 10));
  TargetMinimal record(aimedAt);
  // Raise the target until its aim point lies at slope 0.45.
  const float aimHeight = record.GetAimPosition(nullptr, nullptr, false, nullptr).Y();
  // The aim height was measured with the target at y = 0, so subtracting it puts the aim point
  // itself at 4.5. Over 10 m that is slope 0.45, for which the elevation reach is 0.6.
  aimedAt->SetPosition(Vector3P(0, 4.5f - aimHeight, 10));
  TurretContext context = Own();
  context._turretType = turretType;
  const int slot = Arm("Cannon", "LeadMag");
  const int other = Arm("MGun", "RoundMag");
  // Makes the first slot the selected one, so that only a question about the other slot involves a
  // switch.
  vehicle->GetWeaponsState()._currentWeapon = slot;
  // Starts at a value that neither answer uses, so the zero expected below proves that the call
  // wrote it.
  float delay = -1;
  EXPECT_NEAR(vehicle->GetAimingQuality(context, slot, &record, delay), 0.6f, 2e-3f);
  EXPECT_EQ(delay, 0.0f);
  EXPECT_NEAR(vehicle->GetAimingQuality(context, other, &record, delay), 0.6f, 2e-3f);
  // Switching weapons costs half a second in the delay and leaves the quality itself at 0.6.
  EXPECT_EQ(delay, 0.5f);
  EXPECT_EQ(vehicle->GetAimingQuality(context, slot, nullptr, delay), 0.0f);
}

// ---- the muzzle effects ----

TEST_F(TankOrCarWeaponsTest, AShellSmokesFlashesAndRaisesTheFiringDust) {
  // Puts the camera at the vehicle, because no muzzle effects are started out of the camera's
  // range.
  scene.camera = vehicle->GetPosition();
  const int slot = Arm("Cannon", "LobMag");
  const WeaponsState &state = vehicle->GetWeaponsState();
  // The value of a cloud that was never started. The shell must leave the machine gun's cloud
  // exactly so.
  const float unstarted = state._mGunClouds.GetTimeToLive();
  vehicle->FireWeapon(Own(), slot, MagazineOf(slot), nullptr, false);
  EXPECT_EQ(state._gunClouds.GetTimeToLive(), 1.5f);
  EXPECT_EQ(state._gunFire.GetLight().GetLightIntensity(), 1.0f);
  EXPECT_FALSE(state._gunFire.GetLight().GetFlicker());
  EXPECT_EQ(vehicle->GetFireDustTimeLeft(), 1.0f);
  EXPECT_EQ(vehicle->GetInvFireDustTimeTotal(), 1.0f);
  EXPECT_EQ(state._mGunClouds.GetTimeToLive(), unstarted);
}

TEST_F(TankOrCarWeaponsTest, BulletsFlashAtTheMachineGunOrSmokeAtTheMainGun) {
  scene.camera = vehicle->GetPosition();
  // The flash is shown until the next frame, so a shot in frame 41 must store 42.
  world.SetFrameNumber(41);
  const struct {
    const char *weapon;
    float gunClouds, mGunClouds, intensity;
  } cases[] = {{"MGun", 0, 0.1f, 0.012f}, {"LitGun", 0, 0.1f, 0.3f}, {"TurretGun", 0.1f, 0, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.weapon);
    // Both clouds are set back to zero, so a lifetime seen after the shot comes from this row's
    // weapon and not from the one before.
    vehicle->GetWeaponsState()._gunClouds.Start(0);
    vehicle->GetWeaponsState()._mGunClouds.Start(0);
    const int slot = Arm(c.weapon, "RoundMag");
    vehicle->FireWeapon(Own(), slot, MagazineOf(slot), nullptr, false);
    const WeaponsState &state = vehicle->GetWeaponsState();
    EXPECT_EQ(state._gunClouds.GetTimeToLive(), c.gunClouds);
    EXPECT_EQ(state._mGunClouds.GetTimeToLive(), c.mGunClouds);
    // TurretGun smokes at the main gun and has no machine-gun flash to check. The light would
    // still hold the values of the LitGun row.
    if (c.mGunClouds == 0) continue;
    // MGun configures no light and is expected to get 0.012, while LitGun brings its own 0.3.
    EXPECT_NEAR(state._mGunFire.GetLightIntensity(), c.intensity, 1e-6f);
    EXPECT_TRUE(state._mGunFire.GetFlicker());
    EXPECT_EQ(state._mGunFireUntilFrame, 42);
    EXPECT_EQ(state._mGunFireTime, Time(70000));
  }
  // Read after all three rows: no bullet raises the firing dust, not even one fired from the
  // turret's gun.
  EXPECT_EQ(vehicle->GetFireDustTimeLeft(), 0.0f);
}

TEST_F(TankOrCarWeaponsTest, EveryMachineGunShotTakesAnotherOfTheThreeFlashFrames) {
  scene.camera = vehicle->GetPosition();
  const int slot = Arm("MGun", "RoundMag");
  int previous = vehicle->GetWeaponsState().GetMuzzleFlashPhase();
  // Phases drawn independently would repeat about one time in three, so fifty shots without a
  // repeat show that the previous frame is left out of the draw. FireWeapon is called directly and
  // the five loaded rounds do not limit the loop.
  for (int shot = 0; shot < 50; ++shot) {
    vehicle->FireWeapon(Own(), slot, MagazineOf(slot), nullptr, false);
    const int phase = vehicle->GetWeaponsState().GetMuzzleFlashPhase();
    ASSERT_GE(phase, 0);
    ASSERT_LE(phase, 2);
    ASSERT_NE(phase, previous);
    previous = phase;
  }
}

TEST_F(TankOrCarWeaponsTest, NoEffectsOutOfTheCamerasRangeForAForeignMagazineOrOtherAmmunition) {
  const int shell = Arm("Cannon", "LobMag");
  const WeaponsState &state = vehicle->GetWeaponsState();
  const float unstarted = state._gunClouds.GetTimeToLive();
  // Five times the view distance away, so this shot is too far off for its effects.
  scene.camera = vehicle->GetPosition() + Vector3P(5000, 0, 0);
  vehicle->FireWeapon(Own(), shell, MagazineOf(shell), nullptr, false);
  scene.camera = vehicle->GetPosition();
  // Same type as the loaded magazine but a different object. It must start nothing, so what counts
  // is the magazine itself and not its type.
  Ref<Magazine> foreign = new Magazine(MagazineTypes().New("LobMag"));
  vehicle->FireWeapon(Own(), shell, foreign, nullptr, false);
  vehicle->FireWeapon(Own(), 7, MagazineOf(shell), nullptr, false);
  const int smoke = Arm("Cannon", "FlareMag");
  vehicle->FireWeapon(Own(), smoke, MagazineOf(smoke), nullptr, false);
  // One check covers the four calls above, since any of them starting a cloud would have changed
  // these values.
  EXPECT_EQ(state._gunClouds.GetTimeToLive(), unstarted);
  EXPECT_EQ(state._mGunClouds.GetTimeToLive(), unstarted);
  EXPECT_EQ(vehicle->GetFireDustTimeLeft(), 0.0f);
}

// ---- weapon points, directions and the turn range ----

TEST_F(TankOrCarWeaponsTest, EachAmmunitionLeavesFromItsOwnPointAlongItsOwnDirection) {
  // Gun, machine gun and weapon centre each get a different place, and the machine gun points
  // sideways, so every row shows which of them was used.
  turretType->SetGunPoint({0, 2, 3}, {0, 0, 1});
  turretType->SetMachineGunPoint({0.5f, 2, 1}, {1, 0, 0});
  turretType->SetWeaponCenter({0, 2, 0});
  const int shell = Arm("Cannon", "LobMag");
  const int bullet = Arm("MGun", "RoundMag");
  // The same magazine type as the plain bullet. Only the weapon's shotFromTurret setting separates
  // the two rows.
  const int turretBullet = Arm("TurretGun", "RoundMag");
  const int missile = Arm("Cannon", "GuidedMag");
  const int smoke = Arm("Cannon", "FlareMag");
  TurretContext context = Own();
  context._turretType = turretType;
  // Missiles leave from the vehicle type's own point, so the turret's points set above must have
  // no influence on them.
  const Vector3P missilePos = type->GetMissilePos(), missileDir = type->GetMissileDir();
  const struct {
    const char *what;
    int slot;
    Vector3P position, direction;
  } cases[] = {
      {"shell: the main gun", shell, {0, 2, 3}, {0, 0, 1}},
      {"bullet: the machine gun", bullet, {0.5f, 2, 1}, {1, 0, 0}},
      // Shot from the turret's gun, but it points where the machine gun does.
      {"turret bullet", turretBullet, {0, 2, 3}, {1, 0, 0}},
      {"missile: the vehicle's launch point", missile, missilePos, missileDir},
      {"other ammunition: the main gun", smoke, {0, 2, 3}, {0, 0, 1}},
      {"a bad slot: the weapon centre and the main gun", 9, {0, 2, 0}, {0, 0, 1}},
  };
  // The vehicle has not been turned yet, so the turret's vectors can be compared as they were set.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const Vector3P position = vehicle->GetWeaponPosition(context, c.slot);
    const Vector3P direction = vehicle->GetWeaponDirection(context, c.slot);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(position[i], c.position[i], 1e-5f) << i;
      EXPECT_NEAR(direction[i], c.direction[i], 1e-5f) << i;
    }
  }
  EXPECT_EQ(vehicle->GetWeaponCenter(context).Y(), 2.0f);
  // Without a turret type there is no weapon centre to ask for, and the zero vector is returned.
  EXPECT_EQ(vehicle->GetWeaponCenter(Own()).SquareSize(), 0.0f);
  // Without a turret type the gunner looks where the vehicle does.
  vehicle->SetOrient(Vector3P(1, 0, 0), Vector3P(0, 1, 0));
  EXPECT_NEAR(vehicle->GetHolderEyeDirection(Own()).X(), 1.0f, 1e-6f);
  EXPECT_NEAR(vehicle->GetGunnerEyeDirection(context).X(), 1.0f, 1e-6f);
  EXPECT_NEAR(vehicle->GetWeaponAimDirection(context, shell).X(), 1.0f, 1e-6f);
}

// ---- the lead time and small targets ----

TEST_F(TankOrCarWeaponsTest, TheLeadTimeIsTheFlightTimeAndSmallTargetsAreAimedAtTheGround) {
  Ref<TestTankOrCar> aimedAt = new TestTankOrCar(type, nullptr);
  aimedAt->SetPosition(Vector3P(0, 1, 100));
  TargetMinimal record(aimedAt);
  const struct {
    const char *magazine;
    float leadTime;
  } cases[] = {{"LeadMag", 1.0f}, {"GuidedMag", 0.0f}, {"RoundMag", 0.0f}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.magazine);
    vehicle->GetWeaponsState()._magazineSlots.Clear();
    const int slot = Arm("Cannon", c.magazine);
    AimPositionData data;
    // No lead time is negative, so a call that succeeds without writing the field fails the
    // comparison.
    data.leadTime = -1;
    if (!vehicle->CalculateAimPosition(Own(), slot, data, &record, true)) continue;
    EXPECT_NEAR(data.leadTime, c.leadTime, 1e-4f);
  }
  // A model-less target has no size: a shell aims at the ground below it
  // (the test world's ground lies at 0).
  vehicle->GetWeaponsState()._magazineSlots.Clear();
  const int slot = Arm("Cannon", "LeadMag");
  AimPositionData data;
  ASSERT_TRUE(vehicle->CalculateAimPosition(Own(), slot, data, &record, true));
  // The ground is taken under the target, at x = 0 and z = 100. When there is no landscape, the
  // expected height is the target's own aim point instead.
  EXPECT_NEAR(data.position.Y(), GLandscape ? GLandscape->SurfaceY(0, 100) : record.GetAimPosition(nullptr, nullptr, false, nullptr).Y(), 1e-4f);
}

// ---- aiming ----

TEST_F(TankOrCarWeaponsTest, AimingSelectsTheWeaponAndNeedsOne) {
  const int first = Arm("Cannon", "LobMag");
  const int second = Arm("MGun", "RoundMag");
  vehicle->GetWeaponsState()._currentWeapon = first;
  // Aiming is also what selects: the first slot was current, and after this call the second one
  // is.
  EXPECT_TRUE(vehicle->AimWeaponDirect(Own(), second, {0, 0, 1}));
  EXPECT_EQ(vehicle->GetWeaponsState().GetCurrentWeapon(), second);
  // Below 0: the first slot.
  EXPECT_TRUE(vehicle->AimWeapon(Own(), -1, {0, 0, 1}));
  EXPECT_EQ(vehicle->GetWeaponsState().GetCurrentWeapon(), first);
  vehicle->GetWeaponsState()._magazineSlots.Clear();
  // With no slots left, index 0 names nothing, and aiming by direction and at a target both
  // refuse.
  EXPECT_FALSE(vehicle->AimWeaponDirect(Own(), 0, {0, 0, 1}));
  EXPECT_FALSE(vehicle->AimWeaponAtTarget(Own(), 0, nullptr));
}

TEST_F(TankOrCarWeaponsTest, TheAimIsDecidedEarlyWithoutASlotRecordAmmunitionOrGunner) {
  Ref<TestTankOrCar> aimedAt = new TestTankOrCar(type, nullptr);
  aimedAt->SetPosition(Vector3P(0, 0, 100));
  TargetMinimal record(aimedAt);
  const int shell = Arm("Cannon", "LeadMag");
  const int inert = Arm("Cannon", "NoAmmoMag");
  const struct {
    const char *what;
    int slot;
    const Target *target;
    float aimed;
  } cases[] = {{"a bad slot", 9, &record, 0}, {"no record", shell, nullptr, 0},
               {"no ammunition: never waits", inert, &record, 1}, {"no gunner", shell, &record, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The vehicle has no crew in any row. The row without ammunition still answers 1, so that
    // check has to come before the one for the gunner.
    EXPECT_EQ(vehicle->GetAimed(Own(), c.slot, c.target, true), c.aimed);
  }
}

// ---- firing ----

TEST_F(TankOrCarWeaponsTest, TheFirstFailingCheckStopsTheShot) {
  const int shell = Arm("Cannon", "LoudMag");
  const int horn = Arm("Horn", "LoudMag");
  WeaponsState &state = vehicle->GetWeaponsState();
  {
    BlockingNetwork blocking;
    // SetInstance hands back the manager it replaces. That one must be put back before the block
    // ends, because blocking is destroyed there.
    NetworkManager *previous = NetworkManager::SetInstance(&blocking);
    // EXPECT, not ASSERT: a failing ASSERT would leave the test here and skip the line that puts
    // the old manager back.
    EXPECT_FALSE(vehicle->Fire(Own(), shell, nullptr));
    NetworkManager::SetInstance(previous);
  }
  EXPECT_TRUE(vehicle->impulses.empty()) << "a blocked client makes no shot";
  // A weapon that takes no magazines answers for itself.
  EXPECT_FALSE(vehicle->Fire(Own(), horn, nullptr));
  // The horn has a magazine in its slot, but its weapon lists none, so Fire returns the answer of
  // FireWeaponWithoutAmmo: false before this line, true after it.
  vehicle->hornAnswer = true;
  EXPECT_TRUE(vehicle->Fire(Own(), horn, nullptr));
  EXPECT_FALSE(vehicle->Fire(Own(), 9, nullptr));
  // Reloading: not ready.
  MagazineOf(shell)->_reload = 1;
  EXPECT_FALSE(vehicle->Fire(Own(), shell, nullptr));
  // Ends the reload, so the next refusal can only come from the empty magazine.
  MagazineOf(shell)->_reload = 0;
  // An emptied magazine: not ready either.
  MagazineOf(shell)->SetAmmo(0);
  EXPECT_FALSE(vehicle->Fire(Own(), shell, nullptr));
  EXPECT_TRUE(vehicle->impulses.empty());
  // Now the slot exists but holds no magazine at all, which Fire must survive and refuse.
  state.GetSlot(shell)._magazine = nullptr;
  EXPECT_FALSE(vehicle->Fire(Own(), shell, nullptr));
}

TEST_F(TankOrCarWeaponsTest, AShellRecoilsAgainstTheShotAndReportsItsFire) {
  // The shots go into a world of their own, which takes them (and their
  // ammunition types) along when the test ends.
  entitytest::WorldScope shots;
  turretType->SetGunPoint({0, 2, 3}, {0, 0, 1});
  TurretContext context = Own();
  context._turretType = turretType;
  const int shell = Arm("Cannon", "LoudMag");
  vehicle->SetPosition(Vector3P(10, 0, 20));
  FireReport report;
  vehicle->CreateShot(context, shell, MagazineOf(shell), nullptr, nullptr, report);
  // The origin is the vehicle's position and not the muzzle, which lies 3 m further along z and
  // would give 23.
  EXPECT_EQ(report.origin.X(), 10.0f);
  EXPECT_EQ(report.origin.Z(), 20.0f);
  // This is the audibleFire of the Loud ammunition; its visibleFire is only 400.
  EXPECT_EQ(report.detectability, 600.0f);
  EXPECT_NEAR(report.direction.Z(), 1.0f, 1e-6f);
  ASSERT_EQ(vehicle->impulses.size(), 1u);
  // hit 520 x initial speed 100 / 52 against the shot.
  const Vector3P force = vehicle->impulses[0].first, torque = vehicle->impulses[0].second;
  EXPECT_NEAR(force.Z(), -1000.0f, 1e-2f);
  EXPECT_NEAR(force.X(), 0.0f, 1e-4f);
  // The lever from the centre of mass (the origin of a model-less vehicle)
  // to the gun: (0, 2, 3) x (0, 0, -1000).
  EXPECT_NEAR(torque.X(), -2000.0f, 1e-2f);
  EXPECT_NEAR(torque.Y(), 0.0f, 1e-2f);

  // A shot fired on another machine keeps the direction it was fired in.
  FireReport received;
  // A unit vector, so the recoil keeps its strength of 1000 and its y part is -600. The gun still
  // points level along z, so a y part can only come from the received report.
  received.direction = Vector3P(0, 0.6f, 0.8f);
  vehicle->CreateShot(context, shell, MagazineOf(shell), nullptr, &received, report);
  EXPECT_NEAR(report.direction.Y(), 0.6f, 1e-6f);
  EXPECT_NEAR(vehicle->impulses.back().first.Y(), -600.0f, 1e-2f);
}

TEST_F(TankOrCarWeaponsTest, AmmunitionThatMakesNoShotFiresNothing) {
  const int inert = Arm("Cannon", "InertMag");
  const int missile = Arm("Cannon", "GuidedMag");
  FireReport report;
  // Starts out along x, so the check after the call shows that the direction is written even
  // though no shot is made.
  report.direction = Vector3P(1, 0, 0);
  EXPECT_FALSE(vehicle->CreateShot(Own(), inert, MagazineOf(inert), nullptr, nullptr, report));
  EXPECT_EQ(report.direction.Z(), 1.0f);
  // A missile fired elsewhere is not made again from its report.
  FireReport received;
  EXPECT_FALSE(vehicle->CreateShot(Own(), missile, MagazineOf(missile), nullptr, &received, report));
  // The second guided kind is never loaded; here it is unknown.
  MagazineOf(inert)->GetType()->GetAmmo()->simulation = AmmoShotRocket;
  // Has to exist before the call whose message it is to catch.
  entitytest::EntityLines lines;
  EXPECT_FALSE(vehicle->CreateShot(Own(), inert, MagazineOf(inert), nullptr, nullptr, report));
  EXPECT_TRUE(lines.Has("Unknown ammo used.")) << testing::PrintToString(lines.lines);
  // The ammunition type belongs to the magazine type and not to this test, so its kind is set back
  // after the check.
  MagazineOf(inert)->GetType()->GetAmmo()->simulation = AmmoNone;
  EXPECT_TRUE(vehicle->impulses.empty());
}

// ---- fire sounds, turret input and the weapon rows ----

TEST_F(TankOrCarWeaponsTest, TheFireSoundIsDrawnFromTheFirstThirdOfItsProbabilities) {
  const int slot = Arm("Cannon", "LobMag");
  MagazineSlot &magazineSlot = vehicle->GetWeaponsState().GetSlot(slot);
  Ref<WeaponModeType> mode = new WeaponModeType();
  const char *names[] = {"first", "second", "third"};
  const float probabilities[] = {0.2f, 0.3f, 0.5f};
  for (int i = 0; i < 3; ++i) {
    SoundProbab sound;
    sound.name = names[i];
    sound.probability = probabilities[i];
    mode->_sound.Add(sound);
  }
  magazineSlot._mode = mode;
  // The running sums are 0.2, 0.5 and 1. A draw below 1/3 picks the first sound up to 0.2 and the
  // second above it, and never gets to 0.5, where the third begins. Over the full range about half
  // of the draws would be the third.
  for (int draw = 0; draw < 1000; ++draw)
    ASSERT_NE(std::string(vehicle->SelectFireSound(Own(), slot).name.Data()), "third");
  // A slot without a weapon yields a sound with an empty name instead of a crash.
  magazineSlot._weapon = nullptr;
  EXPECT_TRUE(vehicle->SelectFireSound(Own(), slot).name.IsEmpty());
  // No turret: the input moves nothing.
  vehicle->MoveTurret(Own(), 1, 1, 1);
}

TEST_F(TankOrCarWeaponsTest, TheInitialSpeedIsAtLeastATenthAndTheAmmunitionsTypicalSpeed) {
  const struct {
    const char *magazine;
    float speed;
  } cases[] = {{"NoAmmoMag", 0.1f}, {"FastMag", 900.0f}, {"SlowMag", 800.0f}, {"LeadMag", 100.0f}};
  // The result is the largest of 0.1, the configured speed and the ammunition's typical speed: 0
  // becomes 0.1, 800 against 900 becomes 900, and 800 against 500 stays 800.
  for (const auto &c : cases) EXPECT_EQ(MagazineTypes().New(c.magazine)->GetInitSpeed(), c.speed) << c.magazine;
  // The configured value stays as it was read.
  EXPECT_EQ(MagazineTypes().New("NoAmmoMag")->GetConfiguredInitSpeed(), 0.0f);
  // Without a supply the call answers the default.
  EXPECT_EQ(vehicle->CallSupply(&Supply::HasMagazine, static_cast<const Magazine *>(nullptr), true), true);
}

}  // namespace tankorcarweaponstest
