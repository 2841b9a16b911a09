// The tank's services: sound values, the damper wheel's lift, collision
// damage and the abilities it takes away, the indicators, the fixed
// answers, the debug text, the clutter push, the save keys, and the tank
// and tank-or-car network transfer (formats 97, 98, 99, round trips,
// errors and the refusals of a peer's bad messages).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/GroundVehicles/tankControl.hpp"
#include "lib/GroundVehicles/tankMessages.hpp"
#include "lib/GroundVehicles/tankType.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Landscape/roadwayFixtures.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/GroundVehicles/tankFixture.hpp"
#include "tests/lib/World/recordingSound.hpp"
#include "tests/lib/archiveText.hpp"
#include "tests/lib/vectorExpect.hpp"
#include "tests/lib/Vehicles/messageTransfer.hpp"
#include "tests/lib/Vehicles/unitPersons.hpp"

namespace tankservicestest {

using messagetest::Send;
using messagetest::Receive;
using messagetest::ErrorOf;

// The classes the tests load by name. Round and Heavy have the same hit of 10 and differ in their
// simulation, so the aiming test can tell a bullet from a shell by kind and not by strength. The
// string is closed and reopened to splice in the shared tracked classes, and the classes after it
// build on Tracked: Parked has no top speed, Geared adds a gear sound, Turreted adds one cargo
// place and a turret with hit points. DriverOptics and BothOptics differ in the turret's
// gunnerForceOptics, which decides a row of the turret use test.
const std::string Config = R"(
class NewTurret { TURRET_KEYS; };
class CfgAmmo {
  class Round { simulation = "shotBullet"; hit = 10; };
  class Heavy { simulation = "shotShell"; hit = 10; };
};
class CfgMagazines { class RoundMag { count = 30; ammo = "Round"; }; class HeavyMag { count = 5; ammo = "Heavy"; }; };
class CfgWeapons {
  class Rifle { type = 1; muzzles[] = {"this"}; magazines[] = {"RoundMag"}; modes[] = {"Single"}; class Single {}; };
  class Cannon { type = 1; muzzles[] = {"this"}; magazines[] = {"HeavyMag"}; modes[] = {"Single"}; class Single {}; };
};
class CfgNonAIVehicles {
  class ProxyDriverSeat { simulation = "proxycrew"; crewPosition = 0; model = "data\crewman"; };
};
class CfgVehicles {
  class Soldier { scope = 0; AI_TYPE_KEYS; };
)" + tanktest::TrackedClasses(tanktest::TrackHitPoints) + R"(  class Parked : Tracked { maxSpeed = 0; };
  class Geared : Tracked { soundGear[] = {"gearshift", 0.5, 1.25, 30}; };
  class Turreted : Tracked {
    transportSoldier = 1;
    class Turrets {
      class Main : NewTurret {
        primaryGunner = 1; gunnerForceOptics = 0;
        class HitPoints {
          class HitTurret { armor = 1; material = -1; name = ""; passThrough = 1; };
          class HitGun { armor = 1; material = -1; name = ""; passThrough = 1; };
        };
      };
    };
  };
  class DriverOptics : Turreted { driverForceOptics = 1; };
  class BothOptics : DriverOptics {
    class Turrets { class Main : NewTurret { primaryGunner = 1; gunnerForceOptics = 1; }; };
  };
};
)";

// What the last DamageCrew call was given, and how many calls there were. A damage of -1 means
// that no call has come yet, since 0 could be a real argument.
struct CrewDamage {
  EntityAI *killer = nullptr;
  float damage = -1.0f;
  std::string ammo;
  int calls = 0;
};

// The tank under test. Its overrides replace mass and armour with plain numbers and record the
// crew and turret calls, and its setters write protected state directly, so a test can reach a
// state without simulating its way there.
class TestTank : public TankWithAI {
public:
  using TankWithAI::TankWithAI;
  // GetMass and GetInvMass are separate overrides and have to stay reciprocals. Changing one alone
  // would give the tank two different masses, depending on which one a formula reads.
  float GetMass() const override { return 40000.0f; }
  float GetInvMass() const override { return 1.0f / 40000.0f; }
  // Computed from the field on each call, so a test can change the armour of a tank that already
  // exists. With armour 100, a hit of 10 weighs 10 x 1/100 = 0.1. The field must not be 0.
  float GetInvArmor() const override { return 1.0f / armour; }
  void DamageCrew(EntityAI *killer, float damage, const RString &ammo) override {
    // The old count is read while the new record is built, before the assignment replaces it, so
    // calls keeps adding up while the other fields show the last call. The null test is needed
    // because a std::string cannot be built from a null pointer.
    crew = {killer, damage, ammo.Data() ? ammo.Data() : "", crew.calls + 1};
  }
  // Records the two orientations and does not pass them on to the base class, so turrets stay as
  // they are in these tests.
  void MoveTurrets(const Matrix3P &oldOrientation, const Matrix3P &newOrientation) override {
    ++turretMoves;
    oldTurret = oldOrientation;
    newTurret = newOrientation;
  }
  void SetHitDamage(int index, float damage) {
    // An index outside the hit array is ignored without a word. Tests therefore assert that an
    // index from the type is at least 0 before they use it; otherwise a missing hit point would
    // leave the tank whole and the test would check nothing.
    if (index >= 0 && index < _hit.Size()) _hit[index] = damage;
  }
  void SetRpmWanted(float rpm) { _rpmWanted = rpm; }
  void SetLandContactForTest(bool on) { _landContact = on; }
  // Changes the shape of this one object and not that of its type. A test that needs the type's
  // view of the model as well has to set it there too.
  void UseModel(LODShapeWithShadow *model) { _shape = model; }
  // The two tracks' contact points in model space.
  void SetTrackPoints(const Vector3P &first, const Vector3P &second) {
    // Init takes two points, and giving it the same one twice leaves a single contact point for
    // each track. The cast is needed to call Init through what the accessor returns, and it is
    // allowed because the tank itself is not const.
    const_cast<TrackDraw &>(_trackMarks.Track1()).Init(first, first, nullptr, 1.0f);
    const_cast<TrackDraw &>(_trackMarks.Track2()).Init(second, second, nullptr, 1.0f);
  }
  // Raises the flag that Sound reads, as a shift of gears would, without any driving.
  void ChangeGear() { _gearChanged = true; }
  float armour = 10.0f;
  CrewDamage crew;
  int turretMoves = 0;
  Matrix3P oldTurret = M3Identity, newTurret = M3Identity;
};

// A tank-or-car that is no tank.
class PlainGround : public TankOrCar {
public:
  using TankOrCar::TankOrCar;
  // A constant is enough, because the test that makes this class asks it for message types and
  // nothing else.
  float GetThrustWanted() const override { return 0.0f; }
};

// Holds one plain tank in tank and the type that New() builds from in type. A test that loads
// another class replaces type, while tank stays the one made in SetUp.
class TankServicesTest : public tanktest::TrackedTypeTest<> {
protected:
  // The order matters: the crewman model is written before the config that names it is put to use,
  // the type is loaded from that config, and the tank comes last because New() reads type.
  void SetUp() override {
    SetUpGlobals({.time = 100000, .network = &network});
    p3dwriter::Level visual = boxmodels::Box(0.5f, 1, false, Vector3P(0, 1, 0));
    scope.dir.Write("data/crewman.p3d", p3dwriter::WriteFile("MLOD", {visual}));
    UseCrew(Config);
    type = Load("Tracked");
    tank = New();
  }
  // Undoes the set-up from the users down to what they use. The world lets go of the player and
  // the camera object first, then the seats are emptied while crewed still holds the vehicles and
  // people still holds the persons. The type banks are cleared after the objects, and the base
  // fixture goes last.
  void TearDown() override {
    world.SetPlayerOn(nullptr);
    world.SetCameraOnObject(nullptr);
    for (Transport *vehicle : crewed) crewtest::EmptySeats(*vehicle);
    crewed.clear();
    people.Release();
    soldier = nullptr;
    tank = nullptr;
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    type = nullptr;
    TrackedTypeTest::TearDown();
  }
  // Builds from whatever type holds at the moment of the call, so load the wanted class first. The
  // tank gets 100 of 100 units of fuel, so that an empty tank does not decide a result.
  Ref<TestTank> New() {
    Ref<TestTank> made = new TestTank(type, nullptr);
    made->SetFuel(100);
    made->SetFuelCapacity(100);
    return made;
  }
  // A person with a unit, sitting in the vehicle (out of the landscape)
  // when one is given.
  Person *NewPerson(Transport *in = nullptr) {
    // The soldier type is loaded on first use and then shared. Code that makes a person by other
    // means needs this to have run before it reads soldier.
    if (!soldier) soldier = typetest::LoadType<EntityAITypePlain>("Soldier");
    Person *person = people.Make(nullptr, soldier.GetRef(), CreateObjectId{});
    // The unit is told its vehicle and the person is taken out of the landscape, but no seat is
    // given. The caller follows with SetDriver, SetGunner or SetCargoMan.
    if (in) {
      person->GetBrain()->SetInVehicle(in);
      person->MoveOutDirect(in);
    }
    return person;
  }
  // A tank of the class, kept for emptying its seats.
  Ref<TestTank> Crewed(const char *name) {
    // Leaves type at the named class, so a later New() in the same test builds that class too. Use
    // this for a vehicle that gets a crew: TearDown empties the seats of those in crewed.
    type = Load(name);
    Ref<TestTank> made = New();
    crewed.push_back(made);
    return made;
  }

  NetworkManager network;
  Ref<TankType> type;
  Ref<TestTank> tank;
  Ref<EntityAITypePlain> soldier;
  std::vector<Ref<Transport>> crewed;
  crewtest::UnitPersons people;
};

// ---- sounds ----

TEST_F(TankServicesTest, EngineAndRunningSoundsFollowRevolutionsThrustsAndSpeed) {
  // The pitch factor is drawn at construction: use a known one.
  const float pitch = tank->GetEnginePitchFactor();
  tank->SetRpm(1, 1);
  float frequency = 0;
  EXPECT_NEAR(tank->GetEngineSoundPars(frequency), 0.5f, 1e-5f);
  EXPECT_NEAR(frequency, pitch * 1.2f, 1e-5f);
  // Opposite thrusts, as in a turn on the spot. The volume rises from 0.5 to 1.0, so the two must
  // count by size: a plain sum of 1 and -1 would cancel and add nothing.
  tank->SetThrusts(1, -1);
  EXPECT_NEAR(tank->GetEngineSound(frequency), 1.0f, 1e-5f);

  tank->SetSpeed(Vector3P(0, 0, 5));
  EXPECT_NEAR(tank->GetEnvironmentSoundPars(frequency), 0.3f, 1e-5f);
  EXPECT_NEAR(frequency, 0.51f, 1e-5f);

  // Parked has a maxSpeed of 0, so there is no top speed to measure the 5 m/s against. The
  // expected answer is silence at the neutral frequency 1, a finite result even though the tank
  // moves.
  type = Load("Parked");
  Ref<TestTank> parked = New();
  parked->SetSpeed(Vector3P(0, 0, 5));
  EXPECT_FLOAT_EQ(parked->GetEnvironmentSoundPars(frequency), 0.0f);
  EXPECT_FLOAT_EQ(frequency, 1.0f);
}

// The scene that opens recording waves and counts those it keeps.
class TankServicesScene : public SoundScene {
public:
  // Notes the arguments and hands back a recording wave. The scene keeps its own reference in
  // waves, so a test can still ask the wave what happened to it after the tank has dropped it.
  Ref<AbstractWave> OpenAndPlay(const char *name, Object *source, bool inside, const Vector3P &position,
                                const Vector3P &velocity, float volume, float frequency, float distance) override {
    opened.push_back({name, volume, frequency, distance});
    Ref<RecordingWave> wave = new RecordingWave(name, true);
    waves.push_back(wave);
    return wave.GetRef();
  }
  void AddSound(AbstractWave *wave) override { ++kept; }
  void AdjustForSoundDelay(AbstractWave *wave) override { ++delayed; }
  struct Opened {
    std::string name;
    float volume, frequency, distance;
  };
  std::vector<Opened> opened;
  std::vector<Ref<RecordingWave>> waves;
  int kept = 0, delayed = 0;
};

TEST_F(TankServicesTest, AGearChangePlaysTheGearSoundOnceAndItFollowsTheTank) {
  TankServicesScene sounds;
  SoundScene *previous = GSoundScene;
  GSoundScene = &sounds;
  type = Load("Geared");
  Ref<TestTank> geared = New();
  geared->ChangeGear();
  geared->Sound(true, 0.1f);
  // The expected values come from the loaded type and not from the numbers in the config, so the
  // checks hold whatever loading makes of the name and the volume.
  const SoundPars &pars = type->GetGearSound();
  ASSERT_EQ(sounds.opened.size(), 1u);
  EXPECT_EQ(sounds.opened[0].name, pars.name.Data());
  EXPECT_NEAR(sounds.opened[0].volume, pars.vol * 0.2f, 1e-7f);
  EXPECT_FLOAT_EQ(sounds.opened[0].frequency, pars.freq);
  EXPECT_FLOAT_EQ(sounds.opened[0].distance, pars.distance);
  EXPECT_EQ(sounds.kept, 1);
  // Sound has used up the flag. If it stayed set, each later call would ask for the gear sound
  // again.
  EXPECT_FALSE(geared->IsGearChanged());
  ASSERT_EQ(geared->GetGearSoundWave(), sounds.waves[0].GetRef());

  // Playing on: no second wave, and the wave moves with the tank.
  Matrix4P frame = MIdentity;
  frame.SetPosition(Vector3P(4, 0, 7));
  geared->SetTransform(frame);
  // A second shift while the first wave is still held. The count of opened waves stays at 1, and
  // the wave takes on the tank's new position in the same call.
  geared->ChangeGear();
  geared->Sound(true, 0.1f);
  EXPECT_EQ(sounds.opened.size(), 1u);
  EXPECT_EQ(sounds.waves[0]->position, Vector3P(4, 0, 7));

  geared->UnloadSound();
  EXPECT_EQ(geared->GetGearSoundWave(), nullptr);
  EXPECT_GE(sounds.waves[0]->Count("Stop"), 1);
  GSoundScene = previous;
}

// ---- the damper wheel ----

TEST_F(TankServicesTest, TheDamperLiftIsTheGroundAboveTheWheelWithinItsTravel) {
  AnimationSourceTankDamper damper;
  damper.SetWheelPosition(Vector3P(1.2f, 0.4f, 1));
  // The value is the ground height minus the wheel's height, held between -0.1 and 0.3. The wheel
  // sits 0.4 above the tank's origin. At y 0 it hangs 0.4 over the ground, and -0.4 is cut to
  // -0.1; at -0.6 it is 0.2 under the ground and gives 0.2; at -1 it is 0.6 under and is cut to
  // 0.3.
  const struct {
    float y, value;
  } cases[] = {{0.0f, -0.1f}, {-0.6f, 0.2f}, {-1.0f, 0.3f}};
  for (const auto &c : cases) {
    Matrix4P frame = MIdentity;
    frame.SetPosition(Vector3P(0, c.y, 0));
    tank->SetTransform(frame);
    EXPECT_NEAR(damper.GetValue(tank.GetRef()), c.value, 1e-5f) << c.y;
  }
  // The tank still stands at y -1 from the last case, where a wheel at height 0.1 would be 0.9
  // under the ground and read 0.3. The expected 0 shows that a position this close to the model's
  // origin is not treated as a wheel.
  damper.SetWheelPosition(Vector3P(0.1f, 0.1f, 0.1f));
  EXPECT_FLOAT_EQ(damper.GetValue(tank.GetRef()), 0.0f);
}

// ---- damage ----

TEST_F(TankServicesTest, ACollisionDamagesALocalTankAndItsCrew) {
  Ref<TestTank> other = New();
  // Both cases use the same collision. Armour 300 keeps the tank whole where armour 10 does not,
  // yet the crew gets 0.36 in both, so the crew's share does not depend on the armour.
  const struct {
    float armour;
    bool hit;
  } cases[] = {{10.0f, true}, {300.0f, false}};
  for (const auto &c : cases) {
    // A new tank for each case, so that damage and the number of crew calls start from nothing.
    tank = New();
    tank->armour = c.armour;
    tank->CrashDamage(other, 400000.0f, Vector3P(0, 0, 0));
    SCOPED_TRACE(c.armour);
    EXPECT_EQ(tank->GetTotalDamage() > 0.0f, c.hit);
    EXPECT_EQ(tank->crew.calls, 1);
    EXPECT_NEAR(tank->crew.damage, 0.36f, 1e-5f);
    EXPECT_EQ(tank->crew.killer, other.GetRef());
    EXPECT_EQ(tank->crew.ammo, "");
  }

  // A remote tank takes nothing from a collision.
  tank = New();
  tank->SetLocal(false);
  tank->CrashDamage(other, 400000.0f, Vector3P(0, 0, 0));
  EXPECT_EQ(tank->crew.calls, 0);
  EXPECT_FLOAT_EQ(tank->GetTotalDamage(), 0.0f);

  // An impact collects the hit without applying it, also on a remote tank.
  DamageResult result;
  tank->HitBy(result, other, 400000.0f, Vector3P(0, 0, 0));
  EXPECT_GT(result.total, 0.0f);
  EXPECT_FLOAT_EQ(tank->GetTotalDamage(), 0.0f);
  // The crew's part is not put off like the hit on the tank: DamageCrew has been called once by
  // now, up from the 0 checked before the impact.
  EXPECT_EQ(tank->crew.calls, 1);
}

TEST_F(TankServicesTest, DestroyedTracksStopTheTankAndTheIndicatorsReadTheHitPoints) {
  EXPECT_TRUE(tank->CanMove());
  EXPECT_TRUE(tank->CanFire());
  // The order is that of the damage indicators 0 to 3: hull, engine, left track, right track. Each
  // gets its own value from 0.1 to 0.4, so two indicators that were swapped would show.
  const int hits[] = {type->GetHitHull(), type->GetHitEngine(), type->GetHitLTrack(), type->GetHitRTrack()};
  for (int i = 0; i < 4; ++i) {
    ASSERT_GE(hits[i], 0);
    tank->SetHitDamage(hits[i], 0.1f * float(i + 1));
  }
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(tank->GetDamageIndicator(i), 0.1f * float(i + 1), 1e-5f) << i;
  // No turret: its indicators read 0, as any other index.
  for (int index : {4, 5, 6, -1}) EXPECT_FLOAT_EQ(tank->GetDamageIndicator(index), 0.0f) << index;
  EXPECT_TRUE(tank->CanMove());
  // One track is enough. The right one is still at 0.4 and both tracks let the tank move a moment
  // ago, so the left track at 0.9 alone makes the difference.
  tank->SetHitDamage(type->GetHitLTrack(), 0.9f);
  EXPECT_FALSE(tank->CanMove());
  EXPECT_FALSE(tank->IsAbleToMove());
}

// ---- answers and texts ----

TEST_F(TankServicesTest, TheFixedAnswersAndTheUnsupportedSlot) {
  EXPECT_FLOAT_EQ(tank->GetDistanceQuery(), 25.0f);
  EXPECT_FLOAT_EQ(tank->GetRangeValue(), 80.0f);
  EXPECT_EQ(tank->IsAnimated(3), 2);
  EXPECT_TRUE(tank->GetLevelQuery(1));
  EXPECT_TRUE(tank->GetVehicleQuery());
  EXPECT_TRUE(tank->HasEquipment(1));
  EXPECT_FALSE(tank->HasEquipment(2));
  tank->SetTurnSpeedWanted(0.4f);
  tank->ResetSteering();
  EXPECT_FLOAT_EQ(tank->GetTurnSpeedWanted(), 0.0f);
  // Made before the call, because it has to be there to catch the line that the call reports.
  banktest::FrameLines lines;
  tank->NotUsedSlot();
  EXPECT_TRUE(lines.Has("Not used"));
}

TEST_F(TankServicesTest, TheDebugTextEndsWithTheSlopeTheBrakeMarkAndTheWishes) {
  tank->SetThrustsWanted(0.5f, 0.5f);
  tank->SetPilotBrake(true);
  std::string text = tank->DebugText().Data();
  const std::string braked = "  Slope 0 %, B  0.50,0.50";
  // Guards the subtraction below. The sizes are unsigned, so a text shorter than the expected
  // ending would wrap to a huge position and substr would throw.
  ASSERT_GE(text.size(), braked.size());
  EXPECT_EQ(text.substr(text.size() - braked.size()), braked);
  tank->SetPilotBrake(false);
  text = tank->DebugText().Data();
  // The length of the braked text can be used again because the two endings differ in one letter,
  // B with the brake on and E with it off.
  EXPECT_EQ(text.substr(text.size() - braked.size()), "  Slope 0 %, E  0.50,0.50");
}

TEST_F(TankServicesTest, TheClutterPushSphereIsTheTankWithinTheRadius) {
  // A value that the function would not produce here, so the check after the first call shows that
  // a point out of reach leaves the output alone and returns 0.
  Vector3P centre(9, 9, 9);
  EXPECT_FLOAT_EQ(tank->GetClutterPushSphere(Vector3P(10, 0, 0), 5.0f, centre), 0.0f);
  EXPECT_EQ(centre, Vector3P(9, 9, 9));
  const float radius = tank->GetClutterPushSphere(Vector3P(3, 0, 0), 5.0f, centre);
  EXPECT_FLOAT_EQ(radius, tank->GetGeometryRadiusXZ() + 2.0f);
  EXPECT_EQ(centre, tank->GetPosition());
}

TEST_F(TankServicesTest, AModelWithoutGroundLevelsStandsOnTheOriginAndIsReported) {
  banktest::FrameLines lines;
  EXPECT_EQ(tank->GetLandContactPoint(), Vector3P(0, 0, 0));
  EXPECT_TRUE(lines.Has("Error: Neither Geometry nor LandContact level is present in model "));
}

// ---- save and load ----

TEST_F(TankServicesTest, TheSevenKeysRoundTripAndAnIdentityArchiveHasNone) {
  const char *const keys[] = {"invFireDustTimeTotal", "fireDustTimeLeft", "thrustLWanted", "thrustRWanted",
                              "thrustL",              "thrustR",          "turnSpeedWanted"};
  tank->SetFireDustTime(0.25f, 2.0f);
  tank->SetThrustsWanted(0.5f, -0.25f);
  tank->SetThrusts(0.4f, -0.2f);
  tank->SetTurnSpeedWanted(0.125f);
  const std::string text = testsupport::ArchiveSaveText(*tank, 1);
  // The equals sign ends the name. Without it, a search for thrustL would also be satisfied by
  // thrustLWanted.
  for (const char *key : keys) EXPECT_NE(text.find(std::string(key) + "="), std::string::npos) << key;

  Ref<TestTank> loaded = New();
  // The values are read back after the first loading pass alone, so they have to be in place by
  // then and may not wait for a later pass.
  ASSERT_EQ(testsupport::ArchiveLoadFirstPass(text, *loaded), LSOK);
  EXPECT_FLOAT_EQ(loaded->GetFireDustTimeLeft(), 0.25f);
  EXPECT_FLOAT_EQ(loaded->GetInvFireDustTimeTotal(), 2.0f);
  EXPECT_FLOAT_EQ(loaded->GetThrustLWanted(), 0.5f);
  EXPECT_FLOAT_EQ(loaded->GetThrustRWanted(), -0.25f);
  EXPECT_FLOAT_EQ(loaded->GetThrustL(), 0.4f);
  EXPECT_FLOAT_EQ(loaded->GetThrustR(), -0.2f);
  EXPECT_FLOAT_EQ(loaded->GetTurnSpeedWanted(), 0.125f);

  // The same tank is saved with its values still set, so the keys are absent because of the kind
  // of archive and not because the tank has nothing to tell.
  const std::string identity = testsupport::ArchiveSaveText(*tank, 0x10005);
  for (const char *key : keys) EXPECT_EQ(identity.find(std::string(key) + "="), std::string::npos) << key;
}

// The text with the key's statement removed.
std::string TankServicesWithout(std::string text, const std::string &key) {
  // Searching for the key with its equals sign picks the exact statement: thrustL= finds
  // thrustL=0.4; and passes over thrustLWanted. The value has to end at the first semicolon after
  // it, which holds for the plain numbers used here.
  const size_t at = text.find(key + "=");
  EXPECT_NE(at, std::string::npos) << key;
  // EXPECT_NE records the failure but does not stop the function, and erasing from npos would
  // throw.
  if (at == std::string::npos) return text;
  text.erase(at, text.find(';', at) + 1 - at);
  return text;
}

TEST_F(TankServicesTest, MissingKeysTakeTheirDefaultsOrFailAndBadValuesAreRefused) {
  tank->SetFireDustTime(0.25f, 2.0f);
  tank->SetThrusts(0.4f, -0.2f);
  const std::string text = testsupport::ArchiveSaveText(*tank, 1);

  Ref<TestTank> loaded = New();
  // The saved tank has 0.4 here, so a 0 after loading means that the statement really was left
  // out. The right thrust still arrives, so one missing key does not disturb the others.
  ASSERT_EQ(testsupport::ArchiveLoadFirstPass(TankServicesWithout(text, "thrustL"), *loaded), LSOK);
  EXPECT_FLOAT_EQ(loaded->GetThrustL(), 0.0f);
  EXPECT_FLOAT_EQ(loaded->GetThrustR(), -0.2f);

  {
    banktest::FrameLines lines;
    loaded = New();
    EXPECT_NE(testsupport::ArchiveLoadFirstPass(TankServicesWithout(text, "fireDustTimeLeft"), *loaded), LSOK);
    // The quoted statement has no default after the version, so a missing key is an error. The
    // thrustR statement further down ends in a 0, and a key of that kind may be missing.
    EXPECT_TRUE(lines.Has("Error in statement: ar.Serialize(\"fireDustTimeLeft\", _fireDustTimeLeft, 1)"));
  }
  {
    // A saved value that is not finite would make the next step NaN.
    std::string bad = text;
    const size_t at = bad.find("thrustR=");
    ASSERT_NE(at, std::string::npos);
    // The replacement stops before the semicolon, so the statement stays well formed and the
    // number alone is bad. 1e999 is too large for float and for double.
    bad.replace(at, bad.find(';', at) - at, "thrustR=1e999");
    banktest::FrameLines lines;
    loaded = New();
    EXPECT_NE(testsupport::ArchiveLoadFirstPass(bad, *loaded), LSOK);
    // The refusal also has to leave a usable number behind: the field reads 0 and not the infinite
    // value.
    EXPECT_FLOAT_EQ(loaded->GetThrustR(), 0.0f);
    EXPECT_TRUE(lines.Has("Error in statement: ar.Serialize(\"thrustR\", _thrustR, 1, 0)"));
  }
}

// ---- network ----

TEST_F(TankServicesTest, MessageTypesOfTheTankAndTheTankOrCar) {
  EXPECT_EQ(tank->GetNMType(NMCUpdateGeneric), 98);
  EXPECT_EQ(tank->GetNMType(NMCUpdatePosition), 99);
  EXPECT_EQ(tank->GetNMType(NMCUpdateDamage), 121);
  EXPECT_EQ(tank->GetNMType(NMCCreate), tank->Entity::GetNMType(NMCCreate));
  // Made from the tank's own type, so the different number for the general update comes from the
  // object's class and not from its type.
  Ref<PlainGround> ground = new PlainGround(type, nullptr);
  EXPECT_EQ(ground->GetNMType(NMCUpdateGeneric), 97);
  EXPECT_EQ(ground->GetNMType(NMCUpdateDamage), 121);
}

TEST_F(TankServicesTest, ThePositionFormatEndsWithTheWantedValuesAndTheUpdateIsTheTankOrCars) {
  const NetworkMessageFormat *position = GetNetworkMessageFormat(99);
  const NetworkMessageFormat *entityPosition = GetNetworkMessageFormat(NMTUpdatePositionVehicle);
  ASSERT_NE(position, nullptr);
  ASSERT_NE(entityPosition, nullptr);
  // The tank's format starts with the items of the vehicle position format and adds three at the
  // end, which is why the loop below counts from the size of the base format.
  ASSERT_EQ(position->Size(), entityPosition->Size() + 3);
  const struct {
    const char *name;
    NetworkCompressionType compression;
  } rows[] = {{"rpmWanted", NCTFloat0To2}, {"thrustLWanted", NCTFloatM1ToP1}, {"thrustRWanted", NCTFloatM1ToP1}};
  for (int i = 0; i < 3; ++i) {
    const NetworkFormatItem &item = (*position)[entityPosition->Size() + i];
    EXPECT_STREQ(item.name.Data(), rows[i].name);
    EXPECT_EQ(item.type, NDTFloat);
    EXPECT_EQ(item.compression, rows[i].compression);
    EXPECT_EQ(item.errorType, NetworkErrorType::AbsDif);
    EXPECT_FLOAT_EQ(item.errorCoef, 10.0f);
    EXPECT_TRUE(bool(item.member));
  }
  const NetworkMessageFormat *update = GetNetworkMessageFormat(98);
  const NetworkMessageFormat *tankOrCar = GetNetworkMessageFormat(97);
  ASSERT_NE(update, nullptr);
  ASSERT_NE(tankOrCar, nullptr);
  // Equal sizes mean that the tank's general update adds no item to the tank-or-car's, and the
  // brake is the last item of both.
  ASSERT_EQ(update->Size(), tankOrCar->Size());
  EXPECT_STREQ((*update)[update->Size() - 1].name.Data(), "pilotBrake");
  EXPECT_EQ((*update)[update->Size() - 1].errorType, NetworkErrorType::NotEqual);
  EXPECT_FLOAT_EQ((*update)[update->Size() - 1].errorCoef, 100.0f);
}

TEST_F(TankServicesTest, TheBrakeAndTheWantedValuesReachTheRemoteTank) {
  tank->SetPilotBrake(true);
  int32_t code = -1;
  std::unique_ptr<NetworkMessage> update = Send(*tank, 98, NMCUpdateGeneric, &code);
  ASSERT_EQ(code, TMOK);
  EXPECT_TRUE(dynamic_cast<NetworkMessageUpdateTank &>(*update).pilotBrake);
  Ref<TestTank> remote = New();
  remote->SetLocal(false);
  EXPECT_EQ(Receive(*remote, *update, 98, NMCUpdateGeneric), TMOK);
  EXPECT_TRUE(remote->GetPilotBrake());

  tank->SetRpmWanted(1.5f);
  tank->SetThrustsWanted(0.5f, -0.25f);
  std::unique_ptr<NetworkMessage> position = Send(*tank, 99, NMCUpdatePosition, &code);
  ASSERT_EQ(code, TMOK);
  const auto &sent = dynamic_cast<NetworkMessageUpdatePositionTank &>(*position);
  EXPECT_FLOAT_EQ(sent.rpmWanted, 1.5f);
  EXPECT_FLOAT_EQ(sent.thrustLWanted, 0.5f);
  EXPECT_FLOAT_EQ(sent.thrustRWanted, -0.25f);

  Matrix4P turned = MIdentity;
  // Up stays up and the direction turns from z to x, a quarter turn. Without it the frame before
  // and after the message would be equal, and swapped arguments of MoveTurrets would go unnoticed.
  turned.Orientation().SetUpAndDirection(Vector3P(0, 1, 0), Vector3P(1, 0, 0));
  dynamic_cast<NetworkMessageUpdatePositionTank &>(*position).orientation = turned.Orientation();
  remote->turretMoves = 0;
  EXPECT_EQ(Receive(*remote, *position, 99, NMCUpdatePosition), TMOK);
  EXPECT_FLOAT_EQ(remote->GetRpmWanted(), 1.5f);
  EXPECT_FLOAT_EQ(remote->GetThrustLWanted(), 0.5f);
  EXPECT_FLOAT_EQ(remote->GetThrustRWanted(), -0.25f);
  EXPECT_EQ(remote->turretMoves, 1);
  // The turrets are given the orientation from before the message first and the new one second,
  // and the second has to match the frame that the tank ends up with.
  EXPECT_EQ(remote->oldTurret, M3Identity);
  EXPECT_EQ(remote->newTurret, remote->Orientation());
}

TEST_F(TankServicesTest, ErrorsWeighTheBrakeAndTheWantedValues) {
  std::unique_ptr<NetworkMessage> update = Send(*tank, 98, NMCUpdateGeneric);
  // The error before the change. It is subtracted below, so what the other items add cancels out
  // and the changed ones remain.
  const float same = ErrorOf(*tank, *update, 98, NMCUpdateGeneric);
  tank->SetPilotBrake(true);
  EXPECT_NEAR(ErrorOf(*tank, *update, 98, NMCUpdateGeneric) - same, 100.0f, 1e-3f);

  std::unique_ptr<NetworkMessage> position = Send(*tank, 99, NMCUpdatePosition);
  const float base = ErrorOf(*tank, *position, 99, NMCUpdatePosition);
  tank->SetRpmWanted(tank->GetRpmWanted() + 0.5f);
  tank->SetThrustsWanted(0.25f, 0.0f);
  // Each wanted value counts ten times its difference: 0.5 x 10 for the revolutions, 0.25 x 10 for
  // the left thrust and nothing for the right one, 7.5 together.
  EXPECT_NEAR(ErrorOf(*tank, *position, 99, NMCUpdatePosition) - base, 7.5f, 1e-4f);

  // Message against message: the same sums.
  std::unique_ptr<NetworkMessage> later = Send(*tank, 99, NMCUpdatePosition);
  // Here both sides are messages, and the error of the first message against itself serves as the
  // base.
  EXPECT_NEAR(later->CalculateError(*position) - position->CalculateError(*position), 7.5f, 1e-4f);
}

TEST_F(TankServicesTest, APeersMessageOfAnotherClassOrWithBadWishesIsRefused) {
  Ref<TestTank> remote = New();
  remote->SetLocal(false);
  // Set beforehand so that a refused message which still wrote its default to the brake would
  // show.
  remote->SetPilotBrake(true);
  std::unique_ptr<NetworkMessage> object = CreateNetworkMessage(NMTUpdateObject);
  {
    banktest::FrameLines lines;
    EXPECT_NE(Receive(*remote, *object, 98, NMCUpdateGeneric), TMOK);
    EXPECT_TRUE(remote->GetPilotBrake());
  }
  {
    remote->SetThrustsWanted(0.1f, 0.2f);
    banktest::FrameLines lines;
    EXPECT_NE(Receive(*remote, *object, 99, NMCUpdatePosition), TMOK);
    EXPECT_TRUE(lines.Has("dynamic_cast<NetworkMessageUpdatePositionTank *>(ctx.GetNetworkMessage())"));
    EXPECT_FLOAT_EQ(remote->GetThrustLWanted(), 0.1f);
  }

  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each value is judged by itself. One that is not finite makes the message fail and leaves its
  // own field alone, while the others are still taken: with a NaN left thrust the revolutions go
  // to 1.0 and the left thrust stays 0.1. Finite values out of range are no error but are cut to
  // the limits, so 5, -3 and 3 become 2, -1 and 1.
  const struct {
    float rpm, left, right;
    bool refused;
    float rpmAfter, leftAfter, rightAfter;
  } cases[] = {
      {1.0f, nan, 0.5f, true, 1.0f, 0.1f, 0.5f},
      {std::numeric_limits<float>::infinity(), 0.5f, 0.5f, true, 0.3f, 0.5f, 0.5f},
      {5.0f, -3.0f, 3.0f, false, 2.0f, -1.0f, 1.0f},
  };
  for (const auto &c : cases) {
    std::unique_ptr<NetworkMessage> position = Send(*tank, 99, NMCUpdatePosition);
    auto &m = dynamic_cast<NetworkMessageUpdatePositionTank &>(*position);
    m.rpmWanted = c.rpm;
    m.thrustLWanted = c.left;
    m.thrustRWanted = c.right;
    // Set again for each case, because the case before has already written to the same tank.
    remote->SetRpmWanted(0.3f);
    remote->SetThrustsWanted(0.1f, 0.2f);
    const int32_t code = Receive(*remote, *position, 99, NMCUpdatePosition);
    SCOPED_TRACE(c.rpm);
    EXPECT_EQ(code != TMOK, c.refused);
    EXPECT_FLOAT_EQ(remote->GetRpmWanted(), c.rpmAfter);
    EXPECT_FLOAT_EQ(remote->GetThrustLWanted(), c.leftAfter);
    EXPECT_FLOAT_EQ(remote->GetThrustRWanted(), c.rightAfter);
    // One step with the values just received, since a bad wish would show up in the thrust and
    // from there in the position.
    remote->Simulate(0.1f, SimulationImportance(0));
    EXPECT_TRUE(std::isfinite(remote->GetThrustL()));
    EXPECT_TRUE(std::isfinite(remote->Position().X()));
  }
}

TEST_F(TankServicesTest, HugeReceivedSpeedsStopTheRemoteTankInsteadOfMakingItsFrameNaN) {
  Matrix3P turned;
  // Tilted and turned, so that changing into model space mixes the components. A speed of 3e38
  // along both x and z has a length of about 4.2e38, more than a float can hold, although each
  // component fits.
  turned.SetUpAndDirection(Vector3P(0.2f, 1, 0.1f).Normalized(), Vector3P(1, 0, 1).Normalized());
  const struct {
    Vector3P speed, angVelocity;
    bool turn;
  } cases[] = {
      // The drag of this speed overflows; it used to leave the speed as it was.
      {Vector3P(0, 0, 1e19f), Vector3P(0, 0, 0), false},
      // Turned into model space this speed is not finite at all.
      {Vector3P(3e38f, 0, 3e38f), Vector3P(0, 0, 0), true},
      // A turn too fast for the predicted frame.
      {Vector3P(0, 0, 0), Vector3P(1e30f, 5e29f, 0), false},
      {Vector3P(0, 0, 0), Vector3P(3e38f, 1.5e38f, 0), true},
  };
  for (const auto &c : cases) {
    Ref<TestTank> remote = New();
    remote->SetLocal(false);
    std::unique_ptr<NetworkMessage> position = Send(*tank, 99, NMCUpdatePosition);
    auto &m = dynamic_cast<NetworkMessageUpdatePositionTank &>(*position);
    m.speed = c.speed;
    m.angVelocity = c.angVelocity;
    if (c.turn) m.orientation = turned;
    // The numbers are finite, so the message itself is accepted. Dealing with their size is left
    // to the simulation steps that follow.
    ASSERT_EQ(Receive(*remote, *position, 99, NMCUpdatePosition), TMOK);
    SCOPED_TRACE(c.speed.Z() + c.angVelocity.X());
    // Several steps, because the result of one is the input of the next, and a number that is
    // still finite after the first can overflow in the second.
    for (int step = 0; step < 3; ++step) {
      remote->Simulate(0.05f, SimulationImportance(0));
      ASSERT_TRUE(remote->Position().IsFinite()) << step;
      ASSERT_TRUE(remote->Orientation().Direction().IsFinite()) << step;
      ASSERT_TRUE(remote->Orientation().DirectionUp().IsFinite()) << step;
      ASSERT_TRUE(remote->GetSpeed().IsFinite()) << step;
      ASSERT_TRUE(remote->GetAngVelocity().IsFinite()) << step;
    }
    // Stopped: what remains is a few steps of falling.
    EXPECT_LT(remote->GetSpeed().Size(), 10.0f);
  }
}

// ---- the turret, the crew and the clutter ----

TEST_F(TankServicesTest, ADestroyedTurretOrGunStopsTheFireAndTheIndicatorsReadThem) {
  Ref<TestTank> turreted = Crewed("Turreted");
  TurretContext context;
  ASSERT_TRUE(turreted->GetPrimaryGunnerTurret(context));
  ASSERT_NE(context._turretType, nullptr);
  const int hitTurret = context._turretType->GetHitTurret(), hitGun = context._turretType->GetHitGun();
  ASSERT_GE(hitTurret, 0);
  ASSERT_GE(hitGun, 0);
  // The limit lies at 0.9: a turret at 0.89 still fires and one at 0.9 does not. Either the turret
  // or the gun alone is enough to stop the fire.
  const struct {
    float turret, gun;
    bool canFire;
  } cases[] = {{0.0f, 0.0f, true}, {0.89f, 0.5f, true}, {0.9f, 0.0f, false}, {0.0f, 0.9f, false}};
  for (const auto &c : cases) {
    turreted->SetHitDamage(hitTurret, c.turret);
    turreted->SetHitDamage(hitGun, c.gun);
    EXPECT_EQ(turreted->CanFire(), c.canFire) << c.turret << " " << c.gun;
    // The same through the holder test scripts ask with the primary weapons.
    TurretContext primary;
    ASSERT_TRUE(turreted->GetPrimaryTurret(primary));
    EXPECT_EQ(static_cast<const EntityAI &>(*turreted).CanFire(primary), c.canFire) << c.turret << " " << c.gun;
    // Indicators 4 and 5 read the turret and the gun, the same indices that give 0 on a tank
    // without a turret.
    EXPECT_NEAR(turreted->GetDamageIndicator(4), c.turret, 1e-6f);
    EXPECT_NEAR(turreted->GetDamageIndicator(5), c.gun, 1e-6f);
    EXPECT_TRUE(turreted->CanMove()) << "the tracks are whole";
  }
}

TEST_F(TankServicesTest, TheCameraSeesTheCrewMemberUnlessHeIsTurnedIn) {
  Ref<TestTank> turreted = Crewed("Turreted");
  Person *driver = NewPerson(turreted), *gunner = NewPerson(turreted), *commander = NewPerson(turreted);
  turreted->SetDriver(driver);
  turreted->GetTurrets()[0]->SetGunner(gunner);
  // The commander has no turret of his own here. He sits in the one cargo place that the class
  // offers and is made the effective commander by hand.
  turreted->SetCargoMan(0, commander);
  turreted->SetEffCommander(commander);
  world.SetCameraOnObject(turreted);
  // The player decides which value counts: the driver's result follows the hull value and turns
  // true between 0.3 and 0.6, the gunner's follows the turret's and turns true between 0.2 and
  // 0.6. The commander in the cargo place gets true with both values low.
  const struct {
    Person *camera;
    float driverHidden, turretHidden;
    bool shown;
  } cases[] = {
      {driver, 0.3f, 0.0f, false}, {driver, 0.6f, 0.0f, true},     {commander, 0.3f, 0.2f, true},
      {gunner, 0.0f, 0.2f, false}, {gunner, 0.0f, 0.6f, true},
  };
  for (const auto &c : cases) {
    world.SetPlayerOn(c.camera);
    turreted->SetDriverHidden(c.driverHidden);
    turreted->GetTurrets()[0]->SetCrewHidden(c.turretHidden);
    EXPECT_EQ(turreted->IsCameraCrewShown(), c.shown)
        << (c.camera == driver ? "driver " : c.camera == gunner ? "gunner " : "commander ") << c.driverHidden << " "
        << c.turretHidden;
  }
}

TEST_F(TankServicesTest, ATurretIsUsedThroughTheDriversOpticsOrByATurnedOutGunner) {
  // One row is one call of CanUseTurret. With the driver at 0.5, the class with the driver's
  // optics accepts a context without a turret type, but refuses a turret whose gunnerForceOptics
  // is 0 even when its gunner is fully out. With the driver at 0.99 the gunner's value decides,
  // and its limit lies between 0.1 and 0.2.
  const struct {
    const char *type;
    float driverHidden;
    bool withTurretType, withGunner;
    float turretHidden;
    bool usable;
    bool gunnerInLandscape = false;
  } cases[] = {
      // The driver's optics while he is not fully turned in.
      {"DriverOptics", 0.5f, false, false, 1.0f, true},
      {"DriverOptics", 0.5f, true, true, 0.0f, false},
      {"BothOptics", 0.5f, true, false, 1.0f, true},
      // Turned in: the gunner's own rule.
      {"DriverOptics", 0.99f, true, true, 0.1f, true},
      // Without the driver's optics: a turned-out gunner.
      {"Turreted", 0.5f, true, true, 0.1f, true},
      {"Turreted", 0.5f, true, true, 0.2f, false},
      {"Turreted", 0.5f, true, false, 0.0f, false},
      // A gunner who also stands in the landscape fails the crew check.
      {"Turreted", 0.5f, true, true, 0.0f, false, true},
  };
  for (const auto &c : cases) {
    Ref<TestTank> vehicle = Crewed(c.type);
    Turret *turret = vehicle->GetTurrets()[0];
    // A person made without a vehicle stays in the landscape, although SetGunner below still puts
    // him in the turret. That mismatch is what the last row is about.
    Person *gunner = c.withGunner ? NewPerson(c.gunnerInLandscape ? nullptr : vehicle.GetRef()) : nullptr;
    turret->SetGunner(gunner);
    turret->SetCrewHidden(c.turretHidden);
    vehicle->SetDriverHidden(c.driverHidden);
    TurretContext context;
    ASSERT_TRUE(vehicle->GetPrimaryGunnerTurret(context));
    // The context is filled by the vehicle first and then bent to the row, so the fields that the
    // row does not name keep real values.
    if (!c.withTurretType) context._turretType = nullptr;
    context._gunner = gunner;
    EXPECT_EQ(vehicle->CanUseTurret(context), c.usable)
        << c.type << " " << c.driverHidden << " " << c.withTurretType << " " << c.withGunner << " "
        << c.turretHidden;
  }
}

TEST_F(TankServicesTest, ClutterBendsAwayFromTheNearerTrack) {
  tank->SetTrackPoints(Vector3P(1.5f, 0, 0), Vector3P(-1.5f, 0, 0));
  tank->SetLandContactForTest(true);
  // The results fit four times the gap to 0.5 m, held between 0 and 1, where the distance from the
  // track is shortened by the clutter's radius. At 0.4 m with no radius that is 4 x 0.1 = 0.4; at
  // 0.65 m with radius 0.2 it is 4 x 0.05 = 0.2; at 0.55 m nothing is left. The push points from
  // the track to the clutter, so a point on the other side gets the opposite sign.
  const struct {
    Vector3P point;
    float radius;
    float dx, dz, result;
  } cases[] = {
      {Vector3P(1.5f, 0, 0.3f), 0.1f, 0, 5, 1},    {Vector3P(1.5f, 0, 0.05f), 0, 0, 2, 1},
      {Vector3P(1.5f, 0, 0.4f), 0, 0, 2, 0.4f},    {Vector3P(1.5f, 0, 0.55f), 0, 0, 0, 0},
      {Vector3P(1.5f, 0, 0.65f), 0.2f, 0, 1, 0.2f}, {Vector3P(-1.5f, 0, -0.3f), 0.1f, 0, -5, 1},
      {Vector3P(-1.2f, 0, 0), 0.1f, 5, 0, 1},      {Vector3P(0, 0, 4), 0, 0, 0, 0},
  };
  for (const auto &c : cases) {
    // Start values that no case expects, so the rows with a 0 also prove that both outputs are
    // written when nothing bends.
    float dx = -9, dz = -9;
    const float result = tank->GetClutterBend(dx, dz, c.point, c.radius);
    SCOPED_TRACE(testing::PrintToString(c.point.X()) + " " + testing::PrintToString(c.point.Z()));
    EXPECT_NEAR(result, c.result, 1e-5f);
    EXPECT_NEAR(dx, c.dx, 1e-5f);
    EXPECT_NEAR(dz, c.dz, 1e-5f);
  }
  // Without ground contact the clutter is pressed but not pushed aside.
  tank->SetLandContactForTest(false);
  float dx = -9, dz = -9;
  EXPECT_FLOAT_EQ(tank->GetClutterBend(dx, dz, Vector3P(1.5f, 0, 0.3f), 0.1f), 1.0f);
  EXPECT_FLOAT_EQ(dx, 0.0f);
  EXPECT_FLOAT_EQ(dz, 0.0f);
}

// The player's entity that counts the notices it gets.
class NoticedPerson : public Person {
public:
  using Person::Person;
  void OnPlayerVehicleNotice() override { ++notices; }
  int notices = 0;
};

TEST_F(TankServicesTest, ThePlayerIsNoticedWhileHisUnitIsInTheTank) {
  // Called for its side effect: it loads the soldier type that the next line needs. The person it
  // makes takes no part in the test.
  NewPerson();
  Ref<NoticedPerson> player = people.Make<NoticedPerson>(nullptr, soldier.GetRef(), CreateObjectId{});
  AIBrain *unit = player->GetBrain();
  tank->NotifyPlayer();
  EXPECT_EQ(player->notices, 0) << "no player";
  world.SetPlayerOn(player);
  tank->NotifyPlayer();
  EXPECT_EQ(player->notices, 0) << "on foot";
  // Setting the unit's vehicle is enough. The player takes no seat, so the notice depends on the
  // unit and not on who sits where.
  unit->SetInVehicle(tank);
  tank->NotifyPlayer();
  EXPECT_EQ(player->notices, 1);
  // The player is still in the first tank, so this shows that the tank compares the unit's vehicle
  // with itself and does not just ask whether there is one.
  Ref<TestTank> other = New();
  other->NotifyPlayer();
  EXPECT_EQ(player->notices, 1) << "another tank";
}

// ---- the aiming point ----

TEST_F(TankServicesTest, WeakBulletsAimAtTheTurnedOutDriverOthersAtTheAimingCentre) {
  // A model whose only level holds the driver's seat, 2 m up and turned.
  Ref<Shape> level = crewtest::CrewProxyLevel({{"data\\driverseat", 1}});
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  model->SetName(RString("data\\carrier.p3d"));
  model->AddShape(level, 1.0f);
  type = Load("Tracked");
  type->SetShape(model);
  // The shape was put into the type after loading, so its levels are prepared by hand here. The
  // check that follows makes sure the driver's seat was found, since the crew's aiming point is to
  // come from it.
  for (int i = 0; i < model->NLevels(); ++i) type->InitShapeLevel(i);
  ASSERT_NE(type->GetLevelProxies(0).driver.object, nullptr);
  Ref<TestTank> aimed = New();
  crewed.push_back(aimed);
  aimed->UseModel(model);
  Matrix4P frame;
  // Turned and moved away from the origin, so that a point left in model space would miss the
  // expected world position by far.
  frame.SetRotationY(0.3f);
  frame.SetPosition(Vector3P(100, 0, 200));
  aimed->SetTransform(frame);
  Person *driver = NewPerson(aimed);
  aimed->SetDriver(driver);
  aimed->SetDriverHidden(0.4f);
  const Vector3P crew = aimed->GetCrewAimPoint();
  Vector3P centre;
  // The base class is called by name and without a weapon, which gives the aiming centre to
  // compare with whatever the tank's own override does.
  aimed->TankOrCar::AimingPosition(centre, nullptr);
  ASSERT_GT((crew - centre).Size(), 1.0f) << "the two points must differ for the test to tell them apart";

  Ref<WeaponType> rifle = WeaponTypes().New("Rifle");
  Ref<WeaponType> cannon = WeaponTypes().New("Cannon");
  const struct {
    const WeaponType *weapon;
    float armour;
    bool atCrew;
  } cases[] = {
      // hit 10 x 1/100 = 0.1: below 0.5.
      {rifle, 100.0f, true},
      // hit 10 x 1/10 = 1.
      {rifle, 10.0f, false},
      // A shell aims at the centre however weak.
      {cannon, 100.0f, false},
      {nullptr, 100.0f, false},
  };
  for (const auto &c : cases) {
    aimed->armour = c.armour;
    Vector3P out;
    aimed->AimingPosition(out, c.weapon);
    testsupport::ExpectNear(out, c.atCrew ? crew : centre, 1e-5f);
  }
}

// ---- placement ----

// A roadway object; its class may ask a tank to sit below its surface.
class PlacementRoad : public objlisttest::TestObject {
public:
  using TestObject::TestObject;
  // Asked through the object, so the test can switch the answer between two placements without
  // adding the road to the landscape again.
  bool PlacesTanksBelowSurface() const override { return below; }
  bool below = false;
};

TEST_F(TankServicesTest, APlacedTankStandsOnItsContactPointOrSitsBelowAMarkedSurface) {
  // Flat terrain at 0 with a level deck 0.5 m high around (20, 20).
  Landscape land(GEngine, nullptr, true);
  ASSERT_TRUE(land.SetDimensions(4, 4, 16, 16, 16.0f));
  land.InitTerrainSynth();
  Ref<PlacementRoad> road =
      new PlacementRoad(roadtest::RoadwayModel({roadtest::Square(5, 0.5f)}, 10), ObjectId::Static(1, 1, 1));
  Matrix4P at = MIdentity;
  at.SetPosition(Vector3P(20, 0, 20));
  road->SetTransform(at);
  int x, z;
  land.PositionToSquare(20, 20, x, z);
  land.AddObjectToSquare(road, x, z);
  // Makes the local landscape the current one and puts the former one back when the scope ends,
  // also when an ASSERT leaves the test early. It is declared after land and so is destroyed
  // before it, which keeps the global from pointing at a dead landscape.
  struct LandscapeInUse {
    explicit LandscapeInUse(Landscape *land) : previous(GLandscape) { GLandscape = land; }
    ~LandscapeInUse() { GLandscape = previous; }
    Landscape *previous;
  } inUse(&land);
  // Checks the ground of the test first: the surface under the tank has to be the deck at 0.5 and
  // not the terrain at 0, or the heights below would mean something else.
  ASSERT_NEAR(land.RoadSurfaceYAboveWaterPos(Vector3P(20, 3, 20)), 0.5f, 1e-5f);

  // The land-contact level's box: centre (0, -1, 0), lowest y -1.5.
  Ref<LODShapeWithShadow> model =
      boxmodels::LoadModel({boxmodels::Box(2, 1, false), boxmodels::Box(0.5f, 2e15f, false, Vector3P(0, -1, 0))});
  ASSERT_NE(model->LandContactLevel(), nullptr);
  tank->UseModel(model);
  ASSERT_NEAR(tank->GetLandContactPoint().Y(), -1.5f, 1e-5f);

  for (const bool below : {false, true}) {
    road->below = below;
    Matrix4P frame = MIdentity;
    // The frame is set anew in each pass, because PlaceOnSurface changes the one it is given.
    frame.SetPosition(Vector3P(20, 3, 20));
    tank->PlaceOnSurface(frame);
    // On a normal road the lowest contact point goes to the deck: 0.5 + 1.5 = 2.0 for the origin,
    // and the expected height is 0.075 above that. On a marked road the origin ends at -0.5, which
    // is 1.0 under the deck.
    EXPECT_NEAR(frame.Position().Y(), below ? -0.5f : 2.075f, 1e-4f) << below;
    EXPECT_NEAR(frame.Position().X(), 20.0f, 1e-4f);
  }
}

} // namespace tankservicestest
