// Turrets of crewed vehicles: construction, the movement step, locks and
// damage, aiming and the angle conversions, stabilisation, the hatch, the
// fire effects, the servo sound, paths and walks, the animation sources,
// the save game with its reference form, and steps without allocation.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Es/Memory/memFunctions.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportSources.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Vehicles/countingAllocator.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"
#include "tests/lib/World/recordingSound.hpp"
#include "tests/lib/archiveText.hpp"
#include "tests/lib/vectorExpect.hpp"
#include "tests/lib/World/objectFindingWorld.hpp"

namespace turrettest {

using crewtest::CountingAllocator;
using crewtest::OpenTransportType;
using testsupport::ExpectNear;

// The comparison is absolute, in radians for the angles. Floats between 2 and 4 lie about 2.4e-7
// apart, so an angle near 3.12 may be some four steps off its literal, while one near 0.03 has far
// more room.
constexpr float Tolerance = 1e-6f;
// The version handed to every archive save here, except the one case of the network id test that
// saves with 0x10005 and expects the id to be left out.
constexpr int32_t SaveVersion = 20;

// "Tank" turns freely; "Arc" is limited to -90..90 degrees; "Slope" aims
// along the slope points (neutral elevation 45 degrees); "Hidden" hides its
// crew; "Limited" locks at a vehicle speed; "Idle" does not start the
// engine on any turret; "Animated" has body animations on the model.
const char *const TurretConfig = R"(
class CfgAmmo { class PlainShell { simulation = "shotShell"; }; };
class CfgMagazines { class Rounds { count = 4; ammo = "PlainShell"; }; };
class BaseTurret { TURRET_KEYS; };
class NewTurret : BaseTurret { outGunnerMayFire = 1; };
class CfgVehicles {
  class Soldier { scope = 0; AI_TYPE_KEYS; };
  class Vehicle { scope = 2; simulation = "tank"; VEHICLE_KEYS; };
  class Tank : Vehicle {
    class Turrets {
      class Main : NewTurret { class Turrets { class Top : NewTurret { startEngine = 0; }; }; };
    };
  };
  class Idle : Vehicle {
    class Turrets {
      class Main : NewTurret { startEngine = 0; class Turrets { class Top : NewTurret { startEngine = 1; }; }; };
    };
  };
  class Started : Vehicle { class Turrets { class Main : NewTurret { initElev = 10; initTurn = 20; }; }; };
  class Arc : Vehicle { class Turrets { class Main : NewTurret { minTurn = -90; maxTurn = 90; }; }; };
  class Slope : Vehicle { class Turrets { class Main : NewTurret { gunBeg = "slope high"; gunEnd = "slope low"; }; }; };
  class Hidden : Tank { hideProxyInCombat = 1; };
  class HiddenNoFireIn : Vehicle {
    hideProxyInCombat = 1; class Turrets { class Main : NewTurret { inGunnerMayFire = 0; }; };
  };
  class Closed : Vehicle { hideProxyInCombat = 1; class Turrets { class Main : NewTurret { canHideGunner = 0; }; }; };
  class Speed5 : Vehicle { class Turrets { class Main : NewTurret { lockWhenVehicleSpeed = 5; }; }; };
  class Speed0 : Vehicle { class Turrets { class Main : NewTurret { lockWhenVehicleSpeed = 0; }; }; };
  class DriverOut : Vehicle {
    hideProxyInCombat = 1; class Turrets { class Main : NewTurret { lockWhenDriverOut = 1; }; };
  };
  class NoOutFire : Vehicle { class Turrets { class Main : NewTurret { outGunnerMayFire = 0; }; }; };
  class Damaged : Tank {
    class Turrets {
      class Main : NewTurret {
        class HitPoints {
          class HitTurret { armor = 0.5; material = 1; name = "turret"; passThrough = 1; };
          class HitGun { armor = 0.25; material = 1; name = "gun"; passThrough = 1; };
        };
        class Turrets { class Top : NewTurret {}; };
      };
    };
  };
  class DamagedLocked : Damaged {
    class Turrets {
      class Main : NewTurret {
        lockWhenVehicleSpeed = 0;
        class HitPoints {
          class HitTurret { armor = 0.5; material = 1; name = "turret"; passThrough = 1; };
          class HitGun { armor = 0.25; material = 1; name = "gun"; passThrough = 1; };
        };
      };
    };
  };
  class Animated : Vehicle {
    class Turrets {
      class Main : NewTurret { body = "onRoot"; class Turrets { class Top : NewTurret { body = "onArm"; }; }; };
    };
  };
  class AnimatedTurn : Vehicle { class Turrets { class Main : NewTurret { body = "onRoot"; stabilizedInAxes = 1; }; }; };
  class AnimatedOff : Vehicle { class Turrets { class Main : NewTurret { body = "onRoot"; stabilizedInAxes = 0; }; }; };
  class Flashing : Vehicle { class Turrets { class Main : NewTurret { selectionFireAnim = "Component01"; }; }; };
  class Armed : Vehicle { class Turrets { class Main : NewTurret { magazines[] = {"Rounds", "Rounds"}; }; }; };
  class Servo : Vehicle {
    class Turrets { class Main : NewTurret { soundServo[] = {"servo.wss", 1, 1, 50}; }; };
  };
};
)";

// A person whose action switches the tests read.
class TestPerson : public Person {
public:
  // The one number goes into both halves of the creation id, so the person can be found again by
  // it when a saved reference is loaded.
  TestPerson(EntityAIType *type, int32_t id) : Person(nullptr, type, CreateObjectId{id, ObjectId(id)}) {}
};

// A vehicle whose speeds and hit points the tests set.
class TestVehicle : public Transport {
public:
  using Transport::Transport;
  // The turret locks are tested through the speed in the model's frame. The fire effect test sets
  // the other field, _speed, so the two setters can't stand in for each other.
  void SetModelSpeedForTest(const Vector3P &speed) { _modelSpeed = speed; }
  void SetSpeedForTest(const Vector3P &speed) { _speed = speed; }
  // A negative index is ignored, so the lock test can call this for each row, whether or not the
  // row's type has such a hit point. The array grows on demand: index 3 on an empty array makes it
  // four long.
  void SetHitForTest(int index, float value) {
    if (index < 0) return;
    if (_hit.Size() <= index) _hit.Resize(index + 1);
    _hit[index] = value;
  }
};

// A world that finds the test's objects by their ids.
using FindingWorld = worldtest::ObjectFindingWorld<entitytest::WorldDouble>;

// A network manager that records the loaded objects it is given.
class LoadedNetwork : public NetworkManager {
public:
  // The constructor installs the object and keeps the manager it replaced; the destructor puts
  // that one back. Two of these must therefore end in the reverse order of their creation. The
  // list is declared before _previous and so exists before the object can receive a call.
  LoadedNetwork() : _previous(NetworkManager::SetInstance(this)) {}
  ~LoadedNetwork() override { NetworkManager::SetInstance(_previous); }
  // A copy would restore the previous manager a second time when it ends, while the first object
  // may still be installed.
  LoadedNetwork(const LoadedNetwork &) = delete;
  LoadedNetwork &operator=(const LoadedNetwork &) = delete;
  // Only the pointer is kept, without ownership: the entries are good for comparing as long as the
  // test holds the vehicles.
  void AddLoadedObject(NetworkObject *object) override { loaded.push_back(object); }
  std::vector<NetworkObject *> loaded;

private:
  NetworkManager *_previous;
};


// A positive angle turns +z towards -x, the same sense as a turret's turn: under a parent of
// RotY(0.5) a wanted turn of 0.3 becomes 0.8 in world space. Turns about this axis add up, which
// the frame checks rely on.
Matrix3P RotY(float angle) {
  Matrix3P m;
  m.SetRotationY(angle);
  return m;
}

// Elevation alone. Multiplied after RotY it gives a parent that has both turned and tilted, so
// that a correction of one axis isn't enough.
Matrix3P RotX(float angle) {
  Matrix3P m;
  m.SetRotationX(angle);
  return m;
}

// The fixture owns what a test creates through Type, Vehicle and Gunner and hands out raw pointers
// to it. Those pointers hold until TearDown, or until the test itself clears the lists.
class TurretTest : public crewtest::CrewedTypeTest {
protected:
  void SetUp() override {
    UseWorld(world, 10000);
    // The scene and the view distance are globals that the effect test replaces. They are saved
    // here and put back in TearDown, so that no later test sees this one's camera.
    _savedScene = GScene;
    _savedView = GViewDistance;
    // Without a scene no camera is in range, so a plain step runs no fire effects. A test that
    // wants them sets GScene itself.
    GScene = nullptr;
    UseCrew(TurretConfig);
    soldier = new EntityAITypePlain(*(Pars() >> "CfgVehicles") >> "Soldier");
    soldier->Load(*(Pars() >> "CfgVehicles") >> "Soldier", "");
  }
  void TearDown() override {
    // The global is cleared before its owner lets the scene go, so it never points at a destroyed
    // scene.
    GSoundScene = nullptr;
    soundScene.reset();
    // This must come while the vehicles still exist, as each servo wave is held by a turret. The
    // loop reaches the top-level turrets only; a test that starts a sound on a nested turret has
    // to stop it itself.
    for (const Ref<TestVehicle> &vehicle : vehicles)
      for (const Ref<Turret> &turret : vehicle->GetTurrets()) turret->StopSounds();
    // The order runs from the users to what they use: units before persons, vehicles before their
    // types. The base class's TearDown comes last, after the objects made from its configuration
    // have been released.
    units.clear();
    world.objects.clear();
    persons.clear();
    vehicles.clear();
    types.clear();
    soldier = nullptr;
    GScene = _savedScene;
    GViewDistance = _savedView;
    crewtest::CrewedTypeTest::TearDown();
  }
  // Without a model the type gets the plain crew model. The list keeps a reference to the type,
  // which is what makes the raw pointer returned here usable after the local reference ends.
  OpenTransportType *Type(const char *name, LODShapeWithShadow *model = nullptr) {
    Ref<OpenTransportType> type = Make(name, model ? model : crewtest::CrewModel().GetRef());
    types.push_back(type);
    return type;
  }
  // A vehicle of the type with an id (from 50 on) the world finds.
  TestVehicle *Vehicle(OpenTransportType *type) {
    // The id follows from the list's length: the first vehicle gets 50, the next 51. Gunners start
    // at 101, so the ranges stay apart for up to 51 vehicles in one test; a 52nd would share its
    // id with the first gunner.
    const int32_t id = int32_t(50 + vehicles.size());
    Ref<TestVehicle> vehicle = new TestVehicle(type->GetShape(), type, CreateObjectId{id, ObjectId(id)});
    vehicles.push_back(vehicle);
    world.objects.push_back(vehicle);
    return vehicle;
  }
  TestVehicle *Vehicle(const char *type) { return Vehicle(Type(type)); }
  // A gunner with a brain of the ability (ids from 101 on).
  TestPerson *Gunner(float ability = 1.0f) {
    // A person counts as having a brain only through its unit, so the unit is created for the
    // person and then set on it. Both lists hold a reference, and the world's list lets saved
    // references to the gunner be resolved.
    Ref<TestPerson> person = new TestPerson(soldier, int32_t(101 + persons.size()));
    Ref<AIUnit> unit = new AIUnit(person);
    unit->SetAbility(ability);
    person->SetUnit(unit);
    persons.push_back(person);
    units.push_back(unit);
    world.objects.push_back(person);
    return person;
  }
  // The vehicle must have at least one turret; the index isn't checked. MainType picks the type at
  // the same index, and the two must be used as a pair, since the turret takes its type as an
  // argument instead of holding it.
  static Turret &Main(Transport *vehicle) { return *vehicle->GetTurrets()[0]; }
  static const TurretType &MainType(Transport *vehicle) { return *vehicle->Type()->GetTurrets()[0]; }
  // One movement step of the first top-level turret, which also steps the turrets nested in it.
  // The vehicle's own simulation doesn't run, so speeds, hit points and the driver's hatch stay as
  // the test set them.
  static bool Step(Transport *vehicle, float deltaT = 0.1f, const Matrix3P &parent = M3Identity) {
    return Main(vehicle).Simulate(*vehicle, MainType(vehicle), deltaT, 0, parent);
  }
  // A sound scene over the recording back end as the game's.
  void UseSound() {
    // The fixture owns the scene and the global only borrows it. Tests that don't call this run
    // without a sound scene.
    soundScene = std::make_unique<SoundScene>();
    GSoundScene = soundScene.get();
  }

  // Members are destroyed in reverse order, so units, persons, vehicles and types go before the
  // sound back end and the world even where TearDown hasn't emptied the lists.
  FindingWorld world;
  SceneDouble camera;
  RecordingSoundScope sound;
  std::unique_ptr<SoundScene> soundScene;
  Ref<EntityAITypePlain> soldier;
  std::vector<Ref<OpenTransportType>> types;
  std::vector<Ref<TestVehicle>> vehicles;
  std::vector<Ref<TestPerson>> persons;
  std::vector<Ref<AIUnit>> units;

private:
  AbstractScene *_savedScene = nullptr;
  float _savedView = 0;
};

// ---- construction ----

TEST_F(TurretTest, ConstructionStartsAtTheTypesAnglesAndHatch) {
  // The configuration gives degrees and the turret holds radians: 10 degrees become about 0.1745
  // and 20 about 0.3491. The wanted angles must equal the current ones exactly, or a new turret
  // would start to move in its first step.
  Turret &started = Main(Vehicle("Started"));
  const float elev = 10 * 3.14159265f / 180, turn = 20 * 3.14159265f / 180;
  EXPECT_NEAR(started._xRot, elev, Tolerance);
  EXPECT_EQ(started._xRotWanted, started._xRot);
  EXPECT_NEAR(started._yRot, turn, Tolerance);
  EXPECT_EQ(started._yRotWanted, started._yRot);
  EXPECT_EQ(started._xSpeed, 0.0f);
  EXPECT_FALSE(started.IsGunStabilized());
  // The hatch: closed only where the vehicle hides its crew and the turret
  // can hide its gunner.
  EXPECT_EQ(Main(Vehicle("Hidden")).GetCrewHidden(), 1.0f);
  EXPECT_EQ(Main(Vehicle("Hidden")).GetCrewHiddenWanted(), 1.0f);
  EXPECT_EQ(Main(Vehicle("Closed")).GetCrewHidden(), 0.0f);
  EXPECT_EQ(started.GetCrewHidden(), 0.0f);
  // The fire state's initial flag is cleared; the nested turrets mirror the
  // nested types and share the owner.
  TestVehicle *tank = Vehicle("Tank");
  EXPECT_FALSE(Main(tank).GetWeaponsState()._fire._firePrepareOnly);
  ASSERT_EQ(Main(tank).GetTurrets().Size(), 1);
  EXPECT_EQ(Main(tank).GetTurrets()[0]->GetTurrets().Size(), 0);
  EXPECT_EQ(Main(tank).GetTurrets()[0]->GetOwner(), tank);
  EXPECT_STREQ(Main(tank).GetOwnerTypeName().Data(), "Tank");
  EXPECT_EQ(Main(tank).GetPosition(), tank->GetPosition());

  // A turret made without type or vehicle must still answer its getters: no owner, zero angles, an
  // open hatch, the origin as position and "unknown" as the owner's type name. The archive tests
  // below load into such a turret.
  Ref<Turret> empty = new Turret();
  EXPECT_EQ(empty->GetOwner(), nullptr);
  EXPECT_EQ(empty->GetTurrets().Size(), 0);
  EXPECT_EQ(empty->_xRot, 0.0f);
  EXPECT_EQ(empty->_yRotWanted, 0.0f);
  EXPECT_EQ(empty->GetCrewHidden(), 0.0f);
  EXPECT_EQ(empty->GetPosition(), Vector3P(0, 0, 0));
  EXPECT_STREQ(empty->GetOwnerTypeName().Data(), "unknown");
  EXPECT_STREQ(empty->GetDebugName().Data(), "Turret");
  // Resetting has to undo both calls before it: the id returns to the default one and the turret
  // counts as local again.
  empty->SetNetworkId(NetworkId{2, 7});
  empty->SetLocal(false);
  empty->ResetNetworkId();
  EXPECT_EQ(empty->GetNetworkId(), NetworkId{});
  EXPECT_TRUE(empty->IsLocal());
}

// The type lists "Rounds" twice, so two separate magazines are expected, each filled to the
// configured count of 4.
TEST_F(TurretTest, TheWeaponsStateStartsWithFullMagazines) {
  {
    TestVehicle *vehicle = Vehicle("Armed");
    const WeaponsState &weapons = Main(vehicle).GetWeaponsState();
    ASSERT_EQ(weapons.GetMagazines().Size(), 2);
    for (const Ref<Magazine> &magazine : weapons.GetMagazines()) EXPECT_EQ(magazine->GetAmmo(), 4);
    // The magazines live in the turret, so the vehicle is released before the magazine types are
    // cleared after the block. The block also ends the reference into the weapons state, which
    // would dangle from here on.
    vehicles.clear();
    world.objects.clear();
    types.clear();
  }
  MagazineTypes().Clear();
}

// ---- movement ----

TEST_F(TurretTest, TheTurnAcceleratesTowardsTheWantedAngle) {
  struct Case {
    float ability;
    float speed1, rot1, servo1, speed2, rot2, servo2;
  };
  // With steps of 0.1 s and ability 1 the speed grows by 0.3 a step and moves the turret in that
  // same step: 0.03, then 0.03 + 0.06 = 0.09. At ability 0.1 the speed is already at its ceiling
  // of 0.12 after one step, giving 0.012 and 0.024. The servo level rises by 0.2 a step in both
  // cases.
  const Case cases[] = {{1.0f, 0.3f, 0.03f, 0.2f, 0.6f, 0.09f, 0.4f}, {0.1f, 0.12f, 0.012f, 0.2f, 0.12f, 0.024f, 0.4f}};
  for (const Case &c : cases) {
    TestVehicle *vehicle = Vehicle("Tank");
    Turret &turret = Main(vehicle);
    // The ability that scales the movement comes from the gunner's unit. Without a gunner the
    // turret wouldn't move at all.
    turret.SetGunner(Gunner(c.ability));
    turret._yRotWanted = 1.0f;
    EXPECT_TRUE(Step(vehicle));
    EXPECT_NEAR(turret._ySpeed, c.speed1, Tolerance) << c.ability;
    EXPECT_NEAR(turret._yRot, c.rot1, Tolerance) << c.ability;
    EXPECT_NEAR(turret._servoLevel, c.servo1, Tolerance) << c.ability;
    Step(vehicle);
    EXPECT_NEAR(turret._ySpeed, c.speed2, Tolerance) << c.ability;
    EXPECT_NEAR(turret._yRot, c.rot2, Tolerance) << c.ability;
    EXPECT_NEAR(turret._servoLevel, c.servo2, Tolerance) << c.ability;
    // Stabilisation isn't switched on by the test: a step with a brain and without a lock does it.
    EXPECT_TRUE(turret.IsGunStabilized());
  }
}

TEST_F(TurretTest, TheElevationMovesOnlyWhenTheGunnerMayFire) {
  TestVehicle *open = Vehicle("Tank");
  Main(open).SetGunner(Gunner());
  Main(open)._xRotWanted = 0.3f;
  Step(open);
  EXPECT_NEAR(Main(open)._xRot, 0.03f, Tolerance);

  // Turned in where the gunner may not fire turned in: the gun stays, the
  // body turns.
  TestVehicle *closed = Vehicle("HiddenNoFireIn");
  Turret &turret = Main(closed);
  // The precondition of the second half: with an open hatch the gunner would be turned out and the
  // gun would move as it does above.
  ASSERT_EQ(turret.GetCrewHidden(), 1.0f);
  turret.SetGunner(Gunner());
  turret._xRotWanted = 0.3f;
  // The wanted turn proves that the step did run with a brain, so the gun's stillness comes from
  // the fire rule alone.
  turret._yRotWanted = 1.0f;
  Step(closed);
  EXPECT_EQ(turret._xRot, 0.0f);
  EXPECT_EQ(turret._xSpeed, 0.0f);
  EXPECT_NEAR(turret._yRot, 0.03f, Tolerance);
}

TEST_F(TurretTest, TheTurnTakesTheShortWayAndHoldsAtItsLimits) {
  TestVehicle *free = Vehicle("Tank");
  Turret &turret = Main(free);
  turret.SetGunner(Gunner());
  // The direct way from -3.13 to 3.0 is 6.13 long, the way across the half turn only about 0.153.
  // The first step therefore goes by -0.03 to -3.16, which wraps by a full turn of 6.2831853 to
  // 3.1231853.
  turret._yRot = -3.13f;
  turret._yRotWanted = 3.0f;
  Step(free);
  EXPECT_NEAR(turret._yRot, 3.1231854f, Tolerance);
  EXPECT_LT(turret._ySpeed, 0.0f);

  // On a limited arc the wanted turn beyond the limit is held at it.
  TestVehicle *arc = Vehicle("Arc");
  Turret &limited = Main(arc);
  limited.SetGunner(Gunner());
  limited._yRotWanted = 3.0f;
  // Sixty steps are six seconds, enough to cover the quarter turn and settle. The five further
  // steps show that the turret rests at the limit and neither creeps past it nor swings back.
  for (int i = 0; i < 60; ++i) Step(arc);
  EXPECT_NEAR(limited._yRot, 1.5707964f, Tolerance);
  for (int i = 0; i < 5; ++i) Step(arc);
  EXPECT_NEAR(limited._yRot, 1.5707964f, Tolerance);
}

TEST_F(TurretTest, WithoutABrainTheTurretStopsAtOnce) {
  // Two ways to lack a brain: no gunner at all, and a gunner without a unit. Both must stop the
  // turret in the same manner.
  for (bool withPerson : {false, true}) {
    TestVehicle *vehicle = Vehicle("Tank");
    Turret &turret = Main(vehicle);
    turret.SetGunner(Gunner());
    turret._yRotWanted = 1.0f;
    Step(vehicle);
    // The turret must be moving first, or the zeros below would prove nothing.
    ASSERT_GT(turret._servoLevel, 0.0f);
    if (withPerson) {
      // The id 900 lies outside the ranges the fixture hands out. The person goes on the fixture's
      // list so that it outlives the turret's use of it, but it isn't added to the world.
      Ref<TestPerson> brainless = new TestPerson(soldier, 900);
      persons.push_back(brainless);
      turret.SetGunner(brainless);
    } else {
      turret.SetGunner(nullptr);
    }
    // The speeds drop to zero within this one step instead of running down, and the step reports
    // no movement although the wanted turn is still far away.
    EXPECT_FALSE(Step(vehicle));
    EXPECT_EQ(turret._servoLevel, 0.0f);
    EXPECT_EQ(turret._xSpeed, 0.0f);
    EXPECT_EQ(turret._ySpeed, 0.0f);
    EXPECT_FALSE(turret.IsGunStabilized());
  }
}

TEST_F(TurretTest, OnlyTypesThatStartTheEngineReportMovement) {
  // "Tank": the top-level type starts the engine, the nested one does not.
  // "Idle": the other way round.
  struct Case {
    const char *type;
    bool mainMoves, nestedMoves, result;
  };
  // Only the outer turret is stepped, so a nested turret's movement can show only through the
  // outer one's result. In the last row the outer turret rests and doesn't start the engine, yet
  // the step returns true.
  const Case cases[] = {{"Tank", true, false, true},  {"Tank", false, true, false},
                        {"Idle", true, false, false}, {"Idle", false, true, true}};
  for (const Case &c : cases) {
    TestVehicle *vehicle = Vehicle(c.type);
    Turret &turret = Main(vehicle);
    Turret &nested = *turret.GetTurrets()[0];
    turret.SetGunner(Gunner());
    nested.SetGunner(Gunner());
    if (c.mainMoves) turret._yRotWanted = 1.0f;
    if (c.nestedMoves) nested._yRotWanted = 1.0f;
    EXPECT_EQ(Step(vehicle), c.result) << c.type << c.mainMoves;
  }
}

// ---- locks and damage ----

TEST_F(TurretTest, LocksAndDamageDecideTheWantedAngles) {
  // Neutral is the locked state: wanted angles back at the type's neutral ones and stabilisation
  // off. DroopedGun changes the elevation only, and StoppedTurn freezes the turn where it is.
  enum Expect { Neutral, Stabilised, DroopedGun, StoppedTurn };
  struct Case {
    const char *name, *type;
    Vector3P speed;
    float driverHidden, crewHidden;
    float hitGun, hitTurret;
    Expect expect;
  };
  // A crewHidden of -1 leaves the hatch as the type made it. The rows sit on both sides of each
  // limit: speed 6 and 4 around 5, hatch 0.5 and 0.6 for the gunner who may not fire turned out.
  // With a drooped gun and a lock together the lock wins.
  const Case cases[] = {
      {"speed above the lock", "Speed5", {6, 0, 0}, 1, -1, 0, 0, Neutral},
      {"speed below the lock", "Speed5", {4, 0, 0}, 1, -1, 0, 0, Stabilised},
      {"never locked", "Tank", {100, 0, 0}, 1, -1, 0, 0, Stabilised},
      {"any motion locks", "Speed0", {0.01f, 0, 0}, 1, -1, 0, 0, Neutral},
      {"driver turned out", "DriverOut", {0, 0, 0}, 0.5f, -1, 0, 0, Neutral},
      {"driver turned in", "DriverOut", {0, 0, 0}, 1, -1, 0, 0, Stabilised},
      {"gunner out may not fire", "NoOutFire", {0, 0, 0}, 1, 0.5f, 0, 0, Neutral},
      {"gunner in enough", "NoOutFire", {0, 0, 0}, 1, 0.6f, 0, 0, Stabilised},
      {"drooped gun", "Damaged", {0, 0, 0}, 1, -1, 0.9f, 0, DroopedGun},
      {"drooped gun and locked", "DamagedLocked", {0.01f, 0, 0}, 1, -1, 0.9f, 0, Neutral},
      {"destroyed turret", "Damaged", {0, 0, 0}, 1, -1, 0, 0.9f, StoppedTurn},
  };
  for (const Case &c : cases) {
    TestVehicle *vehicle = Vehicle(c.type);
    vehicle->SetModelSpeedForTest(c.speed);
    vehicle->SetDriverHidden(c.driverHidden);
    const TurretType &type = MainType(vehicle);
    vehicle->SetHitForTest(type.GetHitGun(), c.hitGun);
    vehicle->SetHitForTest(type.GetHitTurret(), c.hitTurret);
    Turret &turret = Main(vehicle);
    // The wanted position is set along with the current one so that the hatch rests. Otherwise a
    // step of 0.1 s could move it by 0.1, enough to carry 0.5 to the 0.6 of the next row.
    if (c.crewHidden >= 0) turret.SetCrewHidden(c.crewHidden), turret.SetCrewHiddenWanted(c.crewHidden);
    turret.SetGunner(Gunner());
    // The current turn of 0.2 and the wanted one of 0.5 differ on purpose: a stopped turret ends
    // up wanting 0.2, a stabilised one still 0.5. The nested turret's -0.3 and 0.4 serve the same
    // end.
    turret._yRot = 0.2f;
    turret._xRotWanted = 0.1f;
    turret._yRotWanted = 0.5f;
    Turret *nested = turret.GetTurrets().Size() > 0 ? turret.GetTurrets()[0].GetRef() : nullptr;
    if (nested) {
      nested->SetGunner(Gunner());
      nested->_yRot = -0.3f;
      nested->_yRotWanted = 0.4f;
    }
    Step(vehicle);
    switch (c.expect) {
    case Neutral:
      // Exact comparison is right here, as a lock assigns the neutral angles. The stabilised rows
      // compare with a tolerance because their angles went through a conversion to world space.
      EXPECT_EQ(turret._xRotWanted, type.GetNeutralXRot()) << c.name;
      EXPECT_EQ(turret._yRotWanted, type.GetNeutralYRot()) << c.name;
      EXPECT_FALSE(turret.IsGunStabilized()) << c.name;
      break;
    case Stabilised:
      EXPECT_TRUE(turret.IsGunStabilized()) << c.name;
      EXPECT_NEAR(turret._xRotWanted, 0.1f, Tolerance) << c.name;
      EXPECT_NEAR(turret._yRotWanted, 0.5f, Tolerance) << c.name;
      break;
    case DroopedGun:
      // Not locked: stabilised again with the drooped elevation.
      EXPECT_NEAR(turret._xRotWanted, type.GetMinElev(), Tolerance) << c.name;
      EXPECT_TRUE(turret.IsGunStabilized()) << c.name;
      break;
    case StoppedTurn:
      // The destroyed turret takes its current turn as the wanted one. The nested turret must stop
      // as well, at its own -0.3, although the hit was set only at the outer turret's index.
      EXPECT_EQ(turret._yRotWanted, 0.2f) << c.name;
      EXPECT_FALSE(turret.IsGunStabilized()) << c.name;
      ASSERT_NE(nested, nullptr);
      EXPECT_NEAR(nested->_yRotWanted, -0.3f, Tolerance) << c.name;
      EXPECT_FALSE(nested->IsGunStabilized()) << c.name;
      break;
    }
  }
}

// ---- aiming ----

TEST_F(TurretTest, AimAtHoldsTheLimitsAndRefusesADegenerateDirection) {
  TestVehicle *vehicle = Vehicle("Slope");
  const TurretType &type = MainType(vehicle);
  // The gun's neutral line rises by 45 degrees, so the cases below aren't the plain ones of a
  // level gun. If the slope points weren't read, the limits tested next would mean something else.
  ASSERT_NEAR(type.GetNeutralXRot(), 0.785398185f, Tolerance);
  Turret &turret = Main(vehicle);

  // The level direction asks for less elevation than the type allows, so the wanted angle is held
  // at the minimum. The call still returns true, since the gun has to move.
  EXPECT_TRUE(turret.AimAt(type, Vector3P(0, 0, 1), M3Identity));
  EXPECT_EQ(turret._xRotWanted, type.GetMinElev());
  EXPECT_EQ(turret._yRotWanted, 0.0f);

  // Turning towards +x is the negative sense, so a direction midway between +z and +x gives minus
  // 45 degrees.
  turret.AimAt(type, Vector3P(1, 0, 1), M3Identity);
  EXPECT_NEAR(turret._yRotWanted, -0.785398185f, Tolerance);

  // Straight up has no horizontal part, so the turn has no angle of its own. It still has to come
  // out as a number, because a NaN would stay in the wanted turn and spoil the steps that follow.
  EXPECT_TRUE(turret.AimAt(type, Vector3P(0, 1, 0), M3Identity));
  EXPECT_EQ(turret._xRotWanted, type.GetMaxElev());
  EXPECT_FALSE(std::isnan(turret._yRotWanted));

  // The current direction: the gun along its neutral direction.
  EXPECT_FALSE(turret.AimAt(type, Vector3P(0, 1, 1), M3Identity));

  // Known values are put in place first, so the checks in the loop can tell a refused aim from one
  // that wrote something.
  turret._xRotWanted = 0.2f;
  turret._yRotWanted = 0.3f;
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // One bad component is enough to refuse the whole direction. The call returns false and leaves
  // both wanted angles alone, not only the one the component would affect.
  for (const Vector3P &bad : {Vector3P(nan, 0, 1), Vector3P(0, inf, 1), Vector3P(0, 0, -inf)}) {
    EXPECT_FALSE(turret.AimAt(type, bad, M3Identity));
    EXPECT_EQ(turret._xRotWanted, 0.2f);
    EXPECT_EQ(turret._yRotWanted, 0.3f);
  }
}

TEST_F(TurretTest, WorldAimAndAimDeltaActOnlyWhileStabilised) {
  TestVehicle *vehicle = Vehicle("Tank");
  const TurretType &type = MainType(vehicle);
  Turret &turret = Main(vehicle);
  turret._xRotWanted = 0.2f;
  turret._yRotWanted = 0.3f;
  // World aims and deltas work on wanted angles in world space. Before stabilisation those angles
  // are relative to the parent, so both calls must leave them untouched.
  EXPECT_FALSE(turret.AimWorld(type, Vector3P(1, 0, 0)));
  turret.AimDelta(type, 1, 1, M3Identity);
  EXPECT_EQ(turret._xRotWanted, 0.2f);
  EXPECT_EQ(turret._yRotWanted, 0.3f);

  turret.SetGunStabilized(true, M3Identity);
  EXPECT_TRUE(turret.AimWorld(type, Vector3P(-1, 0, 0)));
  EXPECT_NEAR(turret._yRotWanted, 1.5707964f, Tolerance);
  EXPECT_FALSE(turret.AimWorld(type, Vector3P(0, std::numeric_limits<float>::quiet_NaN(), 1)));
  EXPECT_NEAR(turret._yRotWanted, 1.5707964f, Tolerance);

  turret._xRot = turret._yRot = 0;
  // A large delta is held at 0.45 pi, about 1.4137 or 81 degrees, to either side of the current
  // angle.
  turret.AimDelta(type, 100, -100, M3Identity);
  EXPECT_NEAR(turret._xRotWanted, 1.4137167f, Tolerance);
  EXPECT_NEAR(turret._yRotWanted, -1.4137167f, Tolerance);
  // Each unit of input moves the wanted angle 0.15 away from the current one: 2 gives 0.3 and 1
  // gives 0.15. The result starts from the current zero and not from the 1.41 wanted before, so
  // repeated calls don't add up.
  turret.AimDelta(type, 2, 1, M3Identity);
  EXPECT_NEAR(turret._xRotWanted, 0.3f, Tolerance);
  EXPECT_NEAR(turret._yRotWanted, 0.15f, Tolerance);
}

TEST_F(TurretTest, DirectionsAndAnglesRoundTrip) {
  // The awkward cases are here on purpose: straight up and down, where the turn is undefined,
  // directions pointing backwards, and vectors that aren't of unit length. The angles carry no
  // length, so the way back is compared with the normalised input.
  const Vector3P directions[] = {{0, 0, 1},  {1, 0, 0},  {0, 0, -1}, {-1, 0.5f, 0.2f}, {0.3f, -0.8f, 0.5f},
                                 {0, 1, 0},  {0, -1, 0}, {2, 1, -3}, {-0.1f, 0.05f, -1}, {0.7f, 0.7f, 0.1f}};
  for (const Vector3P &d : directions) {
    float x = 0, y = 0;
    Turret::AnglesOfDirection(d, x, y);
    ExpectNear(Turret::DirectionOfAngles(x, y), d.Normalized(), Tolerance);
  }
}

TEST_F(TurretTest, StabilisationSwitchesConvertTheWantedAngles) {
  TestVehicle *vehicle = Vehicle("Tank");
  Turret &turret = Main(vehicle);
  const Matrix3P parent = RotY(0.5f);
  turret._xRotWanted = 0.2f;
  turret._yRotWanted = 0.3f;
  // The wanted direction in the world stays the same while its frame changes: 0.3 relative to a
  // parent turned by 0.5 becomes 0.8. The repeated call must change nothing; converting again
  // would give 1.3.
  turret.SetGunStabilized(true, parent);
  EXPECT_NEAR(turret._yRotWanted, 0.8f, Tolerance);
  turret.SetGunStabilized(true, parent);
  EXPECT_NEAR(turret._yRotWanted, 0.8f, Tolerance);
  // In world space the wanted orientation does not see the parent.
  ExpectNear(turret.GetWantedOrientation(RotY(1.0f)) * Vector3P(0, 0, 1),
             Turret::DirectionOfAngles(turret._xRotWanted, turret._yRotWanted), Tolerance);
  // Switching off converts back through the same parent, so the original 0.2 and 0.3 return. From
  // here on the wanted orientation follows the parent again.
  turret.SetGunStabilized(false, parent);
  EXPECT_NEAR(turret._xRotWanted, 0.2f, Tolerance);
  EXPECT_NEAR(turret._yRotWanted, 0.3f, Tolerance);
  ExpectNear(turret.GetWantedOrientation(parent) * Vector3P(0, 0, 1),
             parent * Turret::DirectionOfAngles(0.2f, 0.3f), Tolerance);
}

// ---- stabilisation ----

// The crew model with a skeleton of "root" and its child "arm" and a body
// animation on each, bound in the memory level.
struct AnimatedModel {
  // The checks are the non-fatal kind because a fatal one returns from its function, which a
  // constructor doesn't allow. A failed parse is reported and the construction goes on.
  AnimatedModel() {
    const std::string bones = "class CfgSkeletons { class Pair { skeletonInherit = \"\"; isDiscrete = 0;"
                              " skeletonBones[] = {\"root\", \"\", \"arm\", \"root\"}; }; };";
    EXPECT_EQ(skeletons.ParseText(bones.c_str(), bones.size(), "model.cfg"), LSOK);
    model = crewtest::CrewModel();
    model->_animationType = AnimTypeSkeletal;
    model->_skeleton = new Skeleton("Pair", (skeletons >> "CfgSkeletons").GetPointer());
    const std::string text = "class Animations { class onRoot { type = \"hide\"; selection = \"root\"; };"
                             " class onArm { type = \"hide\"; selection = \"arm\"; }; };";
    EXPECT_EQ(animations.ParseText(text.c_str(), text.size(), "model.cfg"), LSOK);
    model->SetAnimations(*(animations >> "Animations"));
    model->GetAnimationHolder()->InitLevel(model, model->FindMemoryLevel());
  }
  // The configurations are declared before the model, so the model is destroyed first and they
  // outlive whatever it was built from.
  ParamFile skeletons, animations;
  Ref<LODShapeWithShadow> model;
};

TEST_F(TurretTest, StabilisationKeepsTheGunsWorldDirection) {
  AnimatedModel rig;
  const Matrix3P turned = RotY(0.4f) * RotX(0.1f);
  {
    TestVehicle *vehicle = Vehicle(Type("Animated", rig.model));
    const TurretType &type = MainType(vehicle);
    // Without a body animation stabilisation does nothing, as the last block shows, so a type that
    // failed to bind it would make this case pointless.
    ASSERT_GE(type.GetBodyAnim(), 0);
    Turret &turret = Main(vehicle);
    Turret &nested = *turret.GetTurrets()[0];
    turret.SetGunStabilized(true, M3Identity);
    nested.SetGunStabilized(true, M3Identity);
    turret._xRot = 0.1f;
    turret._yRot = 0.3f;
    nested._xRot = 0.05f;
    nested._yRot = -0.2f;
    const Vector3P before = Turret::DirectionOfAngles(turret._xRot, turret._yRot);
    // The nested turret's frame contains the outer turret's turn but not its elevation, hence
    // RotY(0.3) alone.
    const Vector3P nestedBefore = RotY(0.3f) * Turret::DirectionOfAngles(nested._xRot, nested._yRot);
    turret.Stabilize(*vehicle, type, M3Identity, turned);
    // The parent went from the identity to the turned frame. The new angles seen through the new
    // frame must give the direction the old angles gave through the old one.
    ExpectNear(turned * Turret::DirectionOfAngles(turret._xRot, turret._yRot), before, Tolerance);
    // The nested turret keeps its own world direction with its frames.
    ExpectNear(turned * RotY(turret._yRot) * Turret::DirectionOfAngles(nested._xRot, nested._yRot), nestedBefore,
               Tolerance);
  }
  {
    // Elevation only: the turn stays.
    TestVehicle *vehicle = Vehicle(Type("AnimatedTurn", rig.model));
    Turret &turret = Main(vehicle);
    turret.SetGunStabilized(true, M3Identity);
    turret._xRot = 0.1f;
    turret._yRot = 0.3f;
    // The parent turned by 0.4 as well, yet the turn angle has to remain exactly 0.3: along that
    // axis the gun is carried round with the vehicle.
    turret.Stabilize(*vehicle, MainType(vehicle), M3Identity, turned);
    EXPECT_EQ(turret._yRot, 0.3f);
    EXPECT_NE(turret._xRot, 0.1f);
  }
  // No axis, no body animation, or not stabilised: nothing changes.
  struct Case {
    const char *type;
    bool animated, stabilised;
  };
  // Each row removes one condition and keeps the other two: the stabilised axes, the animated
  // model, the stabilisation switch. The angles must stay bit for bit the same, so they are
  // compared exactly.
  for (const Case &c : {Case{"AnimatedOff", true, true}, Case{"Tank", false, true}, Case{"Animated", true, false}}) {
    TestVehicle *vehicle = Vehicle(c.animated ? Type(c.type, rig.model) : Type(c.type));
    Turret &turret = Main(vehicle);
    turret.SetGunStabilized(c.stabilised, M3Identity);
    turret._xRot = 0.1f;
    turret._yRot = 0.3f;
    turret.Stabilize(*vehicle, MainType(vehicle), M3Identity, turned);
    EXPECT_EQ(turret._xRot, 0.1f) << c.type;
    EXPECT_EQ(turret._yRot, 0.3f) << c.type;
  }
}

// ---- hatch ----

TEST_F(TurretTest, TheHatchMovesAtOneTravelPerSecondAndSwitchesTheGunnersAction) {
  TestVehicle *vehicle = Vehicle("Hidden");
  Turret &turret = Main(vehicle);
  TestPerson *gunner = Gunner();
  turret.SetGunner(gunner);
  turret.SetCrewHiddenWanted(0);
  // Each step of 0.25 s opens the hatch by a quarter. Quarters are exact in binary, so plain
  // equality works. The action is "GunnerIn" while the hatch is on its way and turns to "Gunner"
  // at 0.
  const float expected[] = {0.75f, 0.5f, 0.25f, 0.0f, 0.0f};
  const char *actions[] = {"GunnerIn", "GunnerIn", "GunnerIn", "Gunner", "Gunner"};
  for (int i = 0; i < 5; ++i) {
    Step(vehicle, 0.25f);
    EXPECT_EQ(turret.GetCrewHidden(), expected[i]) << i;
    EXPECT_STREQ(gunner->GetSwitchedAction().Data(), actions[i]) << i;
  }
  // The hatch stopped: no switch in the last step.
  EXPECT_EQ(gunner->GetActionSwitches(), 4);
  EXPECT_EQ(turret.GetHatchOpen(), 1.0f);
}

TEST_F(TurretTest, TheFireTestFollowsTheHatch) {
  TestVehicle *vehicle = Vehicle("HiddenNoFireIn");
  Turret &turret = Main(vehicle);
  const TurretType &type = MainType(vehicle);
  TestPerson *gunner = Gunner();
  // The type forbids fire from inside. Half closed still counts as inside, while 0.1 counts as
  // turned out; without a type the answer is no.
  turret.SetCrewHidden(0.5f);
  EXPECT_FALSE(turret.GunnerMayFire(&type, gunner));
  turret.SetCrewHidden(0.1f);
  EXPECT_TRUE(turret.GunnerMayFire(&type, gunner));
  EXPECT_FALSE(turret.GunnerMayFire(nullptr, gunner));
}

// ---- effects and sound ----

TEST_F(TurretTest, FireEffectsRunAtTheGunWhileTheCameraIsNear) {
  // The vehicle has no gunner: the effects have to run on even when nobody is left in the turret.
  TestVehicle *vehicle = Vehicle("Tank");
  vehicle->SetSpeedForTest(Vector3P(1, 0, 0));
  const TurretType &type = MainType(vehicle);
  ASSERT_EQ(type.GetGunPos(), Vector3P(0, 2, 2));
  ASSERT_EQ(type.GetGunEffectPos(), Vector3P(0, 2, 3));
  WeaponsState &weapons = Main(vehicle).GetWeaponsState();
  // Every emitter runs for a second; a step counts them down.
  weapons._gunFire.Start(1.0f, 1.0f, false);
  weapons._gunClouds.Start(1.0f);
  weapons._mGunFire.Start(1.0f, 1.0f, false);

  // No scene, so no camera in range: nothing runs.
  Step(vehicle);
  // The step above took 0.1 s, so an emitter that ran would show 0.9 here.
  EXPECT_FLOAT_EQ(weapons._gunFire.GetTimeToLive(), 1.0f);
  EXPECT_FLOAT_EQ(weapons._gunClouds.GetTimeToLive(), 1.0f);
  EXPECT_EQ(weapons._mGunFire.GetLight(), nullptr);

  // The camera stands within ten of the vehicle, well inside the view distance of 1000. TearDown
  // puts both globals back.
  GScene = &camera;
  GViewDistance = 1000;
  camera.camera = Vector3P(0, 0, 10);
  Step(vehicle, 0.05f);
  EXPECT_FLOAT_EQ(weapons._gunFire.GetTimeToLive(), 0.95f);
  EXPECT_FLOAT_EQ(weapons._gunClouds.GetTimeToLive(), 0.95f);
  // The machine-gun flash is lit at the gun's effect point.
  ASSERT_NE(weapons._mGunFire.GetLight(), nullptr);
  ExpectNear(weapons._mGunFire.GetLight()->GetPosition(), Vector3P(0, 2, 3), Tolerance);

  // Beyond the view distance nothing runs.
  camera.camera = Vector3P(0, 0, 5000);
  // At 5000 the camera is beyond the 1000, so the clouds stay at the 0.95 left by the step before.
  // The emitters pause out of range; they aren't reset.
  Step(vehicle);
  EXPECT_FLOAT_EQ(weapons._gunClouds.GetTimeToLive(), 0.95f);
}

TEST_F(TurretTest, TheServoSoundFollowsTheServoLevel) {
  UseSound();
  TestVehicle *vehicle = Vehicle("Servo");
  Turret &turret = Main(vehicle);
  const TurretType &type = MainType(vehicle);
  const Vector3P pos(0, 0, 0), speed(1, 0, 0);
  // The level is set directly and the update called by itself, so no movement step changes the
  // level between the checks.
  turret._servoLevel = 0.5f;
  turret.UpdateServoSound(*vehicle, type, true, 0.1f, pos, speed);
  ASSERT_EQ(sound.system.requests.size(), 1u);
  EXPECT_EQ(sound.system.requests[0].name, "servo.wss");
  EXPECT_TRUE(sound.system.requests[0].positional);
  auto *wave = static_cast<RecordingWave *>(turret.GetServoWave());
  ASSERT_NE(wave, nullptr);
  // The sound's volume times the servo level (a four-item sound takes
  // its volume from the distance: 50 x 0.001).
  const float volume = type.GetServoSound().vol;
  ASSERT_FLOAT_EQ(volume, 0.05f);
  EXPECT_FLOAT_EQ(wave->GetVolume(), volume * 0.5f);
  // A second update must keep the open wave: no new request, and the same pointer.
  turret.UpdateServoSound(*vehicle, type, true, 0.1f, pos, speed);
  EXPECT_EQ(sound.system.requests.size(), 1u);
  EXPECT_EQ(turret.GetServoWave(), wave);

  // With the flag false the sound is damped to 0.3 of its volume: at servo level 0.5 that gives
  // 0.5 x 0.3 = 0.15.
  turret.UpdateServoSound(*vehicle, type, false, 0.1f, pos, speed);
  EXPECT_FLOAT_EQ(wave->GetVolume(), volume * 0.15f);
  // Sixty is beyond the sound's distance of 50, so the update stops the wave and lets it go. Back
  // in range the next update opens a new one.
  sound.system.listener = Vector3P(0, 0, 60);
  turret.UpdateServoSound(*vehicle, type, false, 0.1f, pos, speed);
  EXPECT_EQ(turret.GetServoWave(), nullptr);
  EXPECT_TRUE(wave->stopped);

  sound.system.listener = Vector3P(0, 0, 0);
  turret.UpdateServoSound(*vehicle, type, true, 0.1f, pos, speed);
  ASSERT_NE(turret.GetServoWave(), nullptr);
  // A level this close to zero counts as silence: the wave is released instead of playing on at a
  // volume nobody hears.
  turret._servoLevel = 0.0005f;
  turret.UpdateServoSound(*vehicle, type, true, 0.1f, pos, speed);
  EXPECT_EQ(turret.GetServoWave(), nullptr);

  turret._servoLevel = 0.5f;
  turret.UpdateServoSound(*vehicle, type, true, 0.1f, pos, speed);
  ASSERT_NE(turret.GetServoWave(), nullptr);
  turret.StopSounds();
  EXPECT_EQ(turret.GetServoWave(), nullptr);
  EXPECT_EQ(sound.system.OpenWaves(), 0);
}

TEST_F(TurretTest, TheMuzzleFlashIsCurrentForFiftyMilliseconds) {
  TestVehicle *vehicle = Vehicle("Tank");
  WeaponsState &weapons = Main(vehicle).GetWeaponsState();
  EXPECT_FALSE(weapons.IsMuzzleFlashCurrent());
  // The times are in milliseconds, so 40 and 60 lie on either side of the limit of 50.
  weapons._mGunFireTime = Time(Glob().time - 40);
  EXPECT_TRUE(weapons.IsMuzzleFlashCurrent());
  weapons._mGunFireTime = Time(Glob().time - 60);
  EXPECT_FALSE(weapons.IsMuzzleFlashCurrent());
}

TEST_F(TurretTest, TheFireFlashShowsWhileCurrent) {
  Ref<LODShapeWithShadow> model = crewtest::CrewModel();
  TestVehicle *vehicle = Vehicle(Type("Flashing", model));
  const TurretType &type = MainType(vehicle);
  // The geometry level holds the selection.
  const int level = 1;
  ASSERT_GE(type.GetWeapons()._fireAnim.GetSelection(level), 0);
  // The lock keeps the level's shape loaded while its selection is edited and drawn from. It has
  // to last until the final check, so it is a local of the whole test.
  ShapeUsedLock locked(model, level);
  ASSERT_TRUE(locked);
  ASSERT_GT(model->LevelShape(level)->NSections(), 0);
  // The selection covers the level's first section.
  const int first = 0;
  const_cast<Shape *>(model->LevelShape(level))
      ->NamedSel(type.GetWeapons()._fireAnim.GetSelection(level))
      .Sections()
      .Init(&first, 1);
  WeaponsState &weapons = Main(vehicle).GetWeaponsState();
  // Each call uses a new animation context, so a section hidden by an earlier call can't carry
  // over. The section count is tested first because an untouched context holds no section to read.
  const auto hidden = [&](int32_t firedAgo) {
    weapons._mGunFireTime = Time(Glob().time - firedAgo);
    AnimationContextStorage storage;
    AnimationContext context(storage);
    Main(vehicle).AnimateFireFlash(type, context, model, level);
    return context.NSections() > 0 && (context.Section(0).Special() & SectionFlags::IsHidden) != 0;
  };
  EXPECT_FALSE(hidden(40));
  EXPECT_TRUE(hidden(60));
  // A level the selection was never bound in is left alone.
  AnimationContextStorage storage;
  AnimationContext context(storage);
  Main(vehicle).AnimateFireFlash(type, context, model, 0);
  EXPECT_EQ(context.NSections(), 0);
}

// ---- paths, walks and animation sources ----

class CountingTurrets : public ITurretFunc {
public:
  // Returning true ends the walk. The turret is recorded before the test, so the count is at least
  // 1 and the default stopAt of 0 never stops; stopAt = 1 stops at the first turret.
  bool operator()(EntityAI *entity, const TurretContext &context) override {
    visited.push_back(context._turret);
    return stopAt == int(visited.size());
  }
  std::vector<Turret *> visited;
  int stopAt = 0;
};

class CollectingFrames : public ITurretFuncEx {
public:
  bool operator()(EntityAI *entity, const TurretContextEx &context) override {
    // The frame is copied, so it can be compared after the walk has ended.
    frames.push_back(context._parentTrans);
    return false;
  }
  std::vector<Matrix3P> frames;
};

TEST_F(TurretTest, PathsAndWalksNameTheTurretsOfTheTree) {
  TestVehicle *vehicle = Vehicle("Tank");
  Turret &turret = Main(vehicle);
  Turret *nested = turret.GetTurrets()[0];
  // A path given to a turret counts from that turret, so {0} is its first nested one. A path given
  // to the vehicle starts with the top-level index, so the same nested turret is {0, 0} there.
  const int zero[] = {0}, one[] = {1}, minus[] = {-1}, deep[] = {0, 0}, far[] = {0, 5};
  EXPECT_EQ(turret.GetByPath(zero, 1), nested);
  // An empty path means the turret itself. The vehicle has no such answer: below it reports the
  // empty path and returns null.
  EXPECT_EQ(turret.GetByPath(nullptr, 0), &turret);
  lines.lines.clear();
  EXPECT_EQ(turret.GetByPath(one, 1), nullptr);
  EXPECT_EQ(turret.GetByPath(minus, 1), nullptr);
  EXPECT_EQ(Lines("Invalid turret path"), 2);
  EXPECT_EQ(vehicle->GetTurretByPath(deep, 2), nested);
  EXPECT_EQ(vehicle->GetTurretByPath(far, 2), nullptr);
  EXPECT_EQ(vehicle->GetTurretByPath(minus, 1), nullptr);
  lines.lines.clear();
  EXPECT_EQ(vehicle->GetTurretByPath(zero, 0), nullptr);
  EXPECT_EQ(Lines("Empty turret path"), 1);

  CountingTurrets all;
  EXPECT_FALSE(turret.ForEachTurret(*vehicle, MainType(vehicle), all));
  // The outer turret comes before the ones nested in it, and the walk returns false when no
  // visitor stopped it.
  EXPECT_EQ(all.visited, (std::vector<Turret *>{&turret, nested}));
  CountingTurrets first;
  first.stopAt = 1;
  EXPECT_TRUE(turret.ForEachTurret(*vehicle, MainType(vehicle), first));
  EXPECT_EQ(first.visited.size(), 1u);

  // The second frame is the one the nested turret stands in: the start frame's 0.2 and the outer
  // turret's own 0.7 make 0.9.
  turret._yRot = 0.7f;
  CollectingFrames frames;
  turret.ForEachTurretEx(*vehicle, MainType(vehicle), RotY(0.2f), frames);
  ASSERT_EQ(frames.frames.size(), 2u);
  ExpectNear(frames.frames[1] * Vector3P(0, 0, 1), RotY(0.9f) * Vector3P(0, 0, 1), Tolerance);
}

TEST_F(TurretTest, AnimationSourcesReadTheTurretOfTheirPath) {
  TestVehicle *vehicle = Vehicle("Tank");
  Turret &nested = *Main(vehicle).GetTurrets()[0];
  nested._yRot = 0.4f;
  nested._xRot = 0.2f;
  nested.SetCrewHidden(0.25f);
  // The good path leads to the nested turret; the bad one passes the first index and fails at the
  // second. A failed path has to read as phase 0, for the hatch too.
  const int path[] = {0, 0}, bad[] = {0, 3};
  const RStringB name("source");
  EXPECT_FLOAT_EQ(AnimationSourceTurretBody(name, TurretPath(path, 2)).GetPhase(vehicle), 0.4f);
  EXPECT_FLOAT_EQ(AnimationSourceTurretGun(name, TurretPath(path, 2)).GetPhase(vehicle), 0.2f);
  // The hatch source gives the open part, so a crew hidden by 0.25 reads as 0.75.
  EXPECT_FLOAT_EQ(AnimationSourceTurretHatch(name, TurretPath(path, 2)).GetPhase(vehicle), 0.75f);
  EXPECT_EQ(AnimationSourceTurretBody(name, TurretPath(bad, 2)).GetPhase(vehicle), 0.0f);
  EXPECT_EQ(AnimationSourceTurretHatch(name, TurretPath(bad, 2)).GetPhase(vehicle), 0.0f);
  // An object that is no crewed vehicle, and none.
  EXPECT_EQ(AnimationSourceTurretGun(name, TurretPath(path, 2)).GetPhase(Gunner()), 0.0f);
  EXPECT_EQ(AnimationSourceTurretGun(name, TurretPath(path, 2)).GetPhase(nullptr), 0.0f);
}

// ---- save game ----

bool Has(const std::string &text, const std::string &key) { return text.find(key) != std::string::npos; }

TEST_F(TurretTest, ATurretTreeSavesAndLoadsEveryKey) {
  TestVehicle *vehicle = Vehicle("Tank");
  Turret &turret = Main(vehicle);
  Turret &nested = *turret.GetTurrets()[0];
  TestPerson *gunner = Gunner();
  turret.SetGunner(gunner);
  turret.SetGunnerAssigned(gunner->GetUnit());
  turret.SetGunStabilized(true, M3Identity);
  // Every field gets a value of its own, so two keys swapped in saving or loading would show up.
  turret._xRot = 0.1f;
  turret._yRot = 0.2f;
  turret._xRotWanted = 0.3f;
  turret._yRotWanted = 0.4f;
  turret._xSpeed = 0.5f;
  turret._ySpeed = 0.6f;
  turret.SetLocked(true);
  turret.SetCrewHidden(0.25f);
  turret.SetCrewHiddenWanted(0.5f);
  nested._yRot = -0.7f;
  nested.SetNetworkId(NetworkId{2, 33});

  const std::string text = testsupport::ArchiveSaveText(*vehicle, SaveVersion);
  for (const char *key : {"gunStabilized=1", "yRot=0.2", "xRot=0.1", "yRotWanted=0.4", "xRotWanted=0.3",
                          "xSpeed=0.5", "ySpeed=0.6", "locked=1", "crewHidden=0.25", "crewHiddenWanted=0.5",
                          "class zoom", "class Gunner", "class GunnerAssigned", "class NetworkId"})
    EXPECT_TRUE(Has(text, key)) << key << " in\n" << text;

  // Installed only now, so that it records what the loading registers. It ends with the test's
  // body and gives the previous manager back before TearDown runs.
  LoadedNetwork network;
  TestVehicle *loaded = Vehicle("Tank");
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  Turret &back = Main(loaded);
  EXPECT_TRUE(back.IsGunStabilized());
  EXPECT_EQ(back._xRot, 0.1f);
  EXPECT_EQ(back._yRot, 0.2f);
  EXPECT_EQ(back._xRotWanted, 0.3f);
  EXPECT_EQ(back._yRotWanted, 0.4f);
  EXPECT_EQ(back._xSpeed, 0.5f);
  EXPECT_EQ(back._ySpeed, 0.6f);
  EXPECT_TRUE(back.IsLocked());
  EXPECT_EQ(back.GetCrewHidden(), 0.25f);
  EXPECT_EQ(back.GetCrewHiddenWanted(), 0.5f);
  // The gunner is saved as a reference and found again in the world by id, so the loaded turret
  // must hold the very same person and not a copy.
  EXPECT_EQ(back.GetGunner(), gunner);
  EXPECT_EQ(back.GetGunnerAssigned(), gunner->GetUnit());
  ASSERT_EQ(back.GetTurrets().Size(), 1);
  Turret &backNested = *back.GetTurrets()[0];
  EXPECT_EQ(backNested._yRot, -0.7f);
  // The owner isn't the saved vehicle but the one loaded into; a nested turret has to be tied to
  // its new parent.
  EXPECT_EQ(backNested.GetOwner(), loaded);
  EXPECT_EQ(backNested.GetNetworkId(), (NetworkId{2, 33}));
  // Registered once, after the second pass.
  EXPECT_EQ(network.loaded, std::vector<NetworkObject *>{&backNested});
}

TEST_F(TurretTest, ATurretAtRestWritesOnlyItsHatch) {
  TestVehicle *open = Vehicle("Tank");
  // Creator 1 isn't a real network creator, so even this id must not reach the text.
  Main(open).SetNetworkId(NetworkId{1, 4});
  const std::string text = testsupport::ArchiveSaveText(Main(open), SaveVersion);
  for (const char *key : {"gunStabilized", "yRot", "xRot", "xSpeed", "ySpeed", "locked", "NetworkId", "Gunner"})
    EXPECT_FALSE(Has(text, key)) << key << " in\n" << text;
  // An open hatch is written, as it differs from the default 1.
  EXPECT_TRUE(Has(text, "crewHidden=0")) << text;
  EXPECT_TRUE(Has(text, "crewHiddenWanted=0")) << text;
  const std::string hidden = testsupport::ArchiveSaveText(Main(Vehicle("Hidden")), SaveVersion);
  // The search text is also the start of "crewHiddenWanted", so this one check covers both keys.
  EXPECT_FALSE(Has(hidden, "crewHidden")) << hidden;
}

TEST_F(TurretTest, TheNetworkIdIsSavedForRealCreatorsOnly) {
  struct Case {
    int32_t creator, version;
    bool written;
  };
  // Only a creator of 2 at the normal version is written. The creators 0 and 1 fail for the id's
  // sake, the last row for the version's, with an id that would otherwise be saved.
  for (const Case &c : {Case{2, SaveVersion, true}, Case{0, SaveVersion, false}, Case{1, SaveVersion, false},
                        Case{2, 0x10005, false}}) {
    Ref<Turret> turret = new Turret();
    turret->SetNetworkId(NetworkId{c.creator, 9});
    const std::string text = testsupport::ArchiveSaveText(*turret, c.version);
    EXPECT_EQ(Has(text, "NetworkId"), c.written) << c.creator << " " << c.version << "\n" << text;
  }
  // The loading side guards itself too: an id with creator 0 in the text is accepted without error
  // but leaves the default id.
  const std::string zero = "class NetworkId { creator = 0; id = 5; };\n";
  Ref<Turret> loaded = new Turret();
  ASSERT_EQ(testsupport::ArchiveLoadText(zero, *loaded), LSOK);
  EXPECT_EQ(loaded->GetNetworkId(), NetworkId{});
}

// A holder of a turret reference, as other saved objects keep one.
class TurretHolder : public SerializeClass {
public:
  LSError Serialize(ParamArchive &ar) override { return ar.SerializeRef("Turret", turret, 1); }
  Ref<Turret> turret;
};

TEST_F(TurretTest, ATurretReferenceNamesTheOwnerAndThePath) {
  TestVehicle *vehicle = Vehicle("Tank");
  Turret *nested = Main(vehicle).GetTurrets()[0];
  TurretHolder holder;
  holder.turret = nested;
  const std::string text = testsupport::ArchiveSaveText(holder, SaveVersion);
  EXPECT_TRUE(Has(text, "oid=")) << text;
  EXPECT_TRUE(Has(text, "path[]={0,0}")) << text;
  TurretHolder back;
  ASSERT_EQ(testsupport::ArchiveLoadText(text, back), LSOK) << text;
  // The reference leads back through the world to the existing turret, so the pointers must be
  // equal.
  EXPECT_EQ(back.turret.GetRef(), nested);

  // A path past the nested turrets, and an owner that is no crewed vehicle.
  std::string farther = text;
  // The literal is twelve characters long, just the part that is replaced. A reference that leads
  // nowhere isn't an archive error: loading succeeds and leaves null.
  farther.replace(farther.find("path[]={0,0}"), 12, "path[]={0,5}");
  TurretHolder none;
  ASSERT_EQ(testsupport::ArchiveLoadText(farther, none), LSOK);
  EXPECT_EQ(none.turret.GetRef(), nullptr);
  TestPerson *person = Gunner();
  std::string personRef = text;
  const size_t oid = personRef.find("oid=");
  // The id is replaced up to the next semicolon, since the encoded numbers may differ in length.
  // The person is found in the world under it but has no turrets to follow the path into.
  personRef.replace(oid, personRef.find(';', oid) - oid, "oid=" + std::to_string(person->GetObjectIdRaw().Encode()));
  TurretHolder notVehicle;
  ASSERT_EQ(testsupport::ArchiveLoadText(personRef, notVehicle), LSOK) << personRef;
  EXPECT_EQ(notVehicle.turret.GetRef(), nullptr);
}

TEST_F(TurretTest, NestedTurretsBeyondTheTypeLoadAndStayUnstepped) {
  TestVehicle *vehicle = Vehicle("Tank");
  Turret &turret = Main(vehicle);
  // A save made with two nested turrets: the second copies the first's
  // class with another angle.
  turret.GetTurrets()[0]->_yRot = 0.25f;
  std::string text = testsupport::ArchiveSaveText(*vehicle, SaveVersion);
  // The first "class Turrets" is the vehicle's list and the second the outer turret's, so the
  // search for the first item starts from the second one.
  const size_t nestedAt = text.find("class Item0", text.find("class Turrets", text.find("class Turrets") + 1));
  ASSERT_NE(nestedAt, std::string::npos) << text;
  // The nested class ends at its first closing brace line ("};") at its
  // own depth: it holds only plain keys and the zoom class.
  size_t end = nestedAt;
  int depth = 0;
  // Counts braces from the item's opening one. The zoom class goes to depth 2 and back to 1, so
  // only the item's own closing brace brings the count to 0; the end is then set just past its
  // semicolon.
  for (size_t i = text.find('{', nestedAt); i < text.size(); ++i) {
    if (text[i] == '{') ++depth;
    if (text[i] == '}' && --depth == 0) {
      end = text.find(';', i) + 1;
      break;
    }
  }
  std::string second = text.substr(nestedAt, end - nestedAt);
  second.replace(0, 11, "class Item1");
  second.replace(second.find("yRot=0.25"), 9, "yRot=0.5");
  text.insert(end, "\n" + second);
  // The count is looked up after the insertion, as that has shifted the text. It must be raised to
  // match the two entries now present.
  const size_t items = text.find("items=1", text.find("class Turrets", text.find("class Turrets") + 1));
  ASSERT_NE(items, std::string::npos) << text;
  text.replace(items, 7, "items=2");

  TestVehicle *loaded = Vehicle("Tank");
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  Turret &back = Main(loaded);
  ASSERT_EQ(back.GetTurrets().Size(), 2) << text;
  Turret &extra = *back.GetTurrets()[1];
  EXPECT_EQ(extra._yRot, 0.5f);
  // The extra turret gets a gunner and a wanted angle, all that a turret with a type needs to
  // move. That it stays still can then come only from its place beyond the type's list.
  extra.SetGunner(Gunner());
  extra._yRotWanted = 1.0f;
  back.GetTurrets()[0]->SetGunner(Gunner());
  back.SetGunner(Gunner());
  for (int i = 0; i < 3; ++i) Main(loaded).Simulate(*loaded, MainType(loaded), 0.1f, 0, M3Identity);
  CountingTurrets walk;
  back.ForEachTurret(*loaded, MainType(loaded), walk);
  // The walk goes by the types, so it sees the outer turret and the first nested one. The extra
  // one is skipped but not dropped, and the save below writes it again.
  EXPECT_EQ(walk.visited.size(), 2u);
  EXPECT_EQ(extra._yRot, 0.5f);
  EXPECT_EQ(extra._ySpeed, 0.0f);
  const std::string again = testsupport::ArchiveSaveText(*loaded, SaveVersion);
  EXPECT_TRUE(Has(again, "items=2")) << again;
  EXPECT_TRUE(Has(again, "yRot=0.5")) << again;

  // A negative count is an archive error.
  std::string negative = text;
  // The vehicle's own list has one item, so the first "items=2" is the nested count.
  negative.replace(negative.find("items=2"), 7, "items=-1");
  TestVehicle *refused = Vehicle("Tank");
  EXPECT_NE(testsupport::ArchiveLoadText(negative, *refused), LSOK);
  // A count above the entries present fails without sizing for it.
  std::string huge = text;
  // Two thousand million entries would exhaust the memory if the array were sized from the count
  // before the entries were read.
  huge.replace(huge.find("items=2"), 7, "items=2000000000");
  EXPECT_NE(testsupport::ArchiveLoadText(huge, *Vehicle("Tank")), LSOK);
}

// ---- allocation ----

TEST_F(TurretTest, StepsAndAimsDoNotAllocate) {
  TestVehicle *vehicle = Vehicle("Hidden");
  Turret &turret = Main(vehicle);
  Turret &nested = *turret.GetTurrets()[0];
  turret.SetGunner(Gunner());
  nested.SetGunner(Gunner());
  const TurretType &type = MainType(vehicle);
  const Matrix3P parent = RotY(0.1f);
  // Warm: the first switches and conversions settle.
  Step(vehicle, 0.1f, parent);
  // Created after the warm step, so that what is set up once isn't counted.
  CountingAllocator counter;
  for (int i = 0; i < 100; ++i) {
    // Sine and cosine send the aim round the whole circle, and the nested turret's wanted turn
    // climbs to 4.95, past the half turn. The limits and the wrapping of angles are thus part of
    // what must not allocate.
    turret.AimAt(type, Vector3P(std::sin(float(i)), 0.2f, std::cos(float(i))), parent);
    turret.AimWorld(type, Vector3P(1, 0.1f, float(i)));
    turret.AimDelta(type, 0.1f, -0.2f, parent);
    nested._yRotWanted = float(i) * 0.05f;
    Step(vehicle, 0.1f, parent);
    turret.Stabilize(*vehicle, type, parent, RotY(0.1f + 0.01f * float(i)));
  }
  EXPECT_EQ(counter.count.load(), 0);
}

} // namespace turrettest
