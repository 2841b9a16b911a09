// The player's flying of the helicopter (gear, climb rate, tail rotor and
// cyclic, the hover assistance), its actions, ejection, the launch points
// and the aim helpers. The helicopter hovers over flat ground at 0.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "El/Math/math3dP.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/aiRadioOrders.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/ballistics.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/proxyObjectTyped.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/AirVehicles/helicopter.hpp"
#include "lib/AirVehicles/helicopterType.hpp"
#include "lib/AirVehicles/planeOrHeli.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/AirVehicles/flatLandFixture.hpp"
#include "tests/lib/Vehicles/unitPersons.hpp"

namespace {

// Everything the tests look up by name comes from this text, so a new weapon, magazine or ammo
// kind must be added here first. C++ does not expand macros inside a raw string, so words such as
// VEHICLE_KEYS stay in it as plain text. Hover's maxSpeed of 360 km/h is the 100 m/s that
// WantedForwardSpeedIsClamped expects as its upper limit.
const char *const HcConfig = R"(
class CfgVehicles {
  class Soldier { scope = 0; AI_TYPE_KEYS; };
  class Pylon { scope = 0; simulation = "maverickWeapon"; };
  class Lamp { scope = 0; simulation = "alwaysshow"; };
  class HeliBase { scope = 2; simulation = "helicopter"; VEHICLE_KEYS; };
  class Hover : HeliBase {
    maxSpeed = 360; envelope[] = {2, 4, 8}; armor = 20; fuelCapacity = 100; mainRotorSpeed = 1; backRotorSpeed = 1;
  };
};
class NewTurret { TURRET_KEYS; };
class Chin : NewTurret { primaryGunner = 1; };
class CfgAmmo {
  class Dart { simulation = "shotMissile"; };
  class Pod { simulation = "shotRocket"; };
  class Round { simulation = "shotBullet"; };
  class Flare { simulation = "shotSmoke"; };
  class Seeker { simulation = "shotMissile"; maxControlRange = 500; };
  class Splash { simulation = "shotMissile"; indirectHitRange = 4; };
  class Marker { simulation = "laserDesignate"; };
};
class CfgMagazines {
  class DartMag { count = 4; ammo = "Dart"; initSpeed = 50; };
  class PodMag { count = 4; ammo = "Pod"; initSpeed = 50; };
  class RoundMag { count = 30; ammo = "Round"; initSpeed = 800; };
  class FlareMag { count = 4; ammo = "Flare"; initSpeed = 50; };
  class SeekerMag { count = 4; ammo = "Seeker"; initSpeed = 50; };
  class SplashMag { count = 4; ammo = "Splash"; initSpeed = 50; };
  class StillMag { count = 30; ammo = "Round"; initSpeed = 0; };
  class MarkerMag { count = 1; ammo = "Marker"; initSpeed = 0; };
};
class CfgWeapons {
  class Launcher { type = 1; muzzles[] = {"this"}; magazines[] = {"DartMag"}; };
  class MGun { type = 1; muzzles[] = {"this"}; magazines[] = {"RoundMag"}; };
  class LitGun : MGun { fireLightDuration = 0.05; fireLightIntensity = 0.5; };
  class DarkGun : MGun { fireLightDuration = 0; fireLightIntensity = 0.5; };
};
)";

// A type whose model proxies the test sets.
class HcType : public HelicopterType {
public:
  using HelicopterType::HelicopterType;
  // The type is shared by the helicopters of a test, so a buffer set here affects them all until
  // it is replaced. Passing null takes the proxies away again.
  void UseProxies(ProxyObjectTypedBuffer *proxies) { _proxyObjects = proxies; }
};

// The helicopter under test, with its outward effects replaced by records. The control code still
// runs in HelicopterAuto; shots end in the lists below instead of creating entities, and the
// using-declarations open the pilot state so that tests can set it before a call and read it
// after.
class HcHeli : public HelicopterAuto {
public:
  using HelicopterAuto::HelicopterAuto;
  bool IsLocal() const override { return true; }
  // Read at the time of the call, so a test can hand the same helicopter from player to AI by
  // changing the flag.
  bool IsPlayerControlled() const override { return player; }
  // Puts the surface at 0 wherever it is asked for, so a height above it is simply the Y
  // coordinate.
  float AutopilotSurfaceY(const Vector3P &) const override { return 0.0f; }
  // Stands in for the creation of a missile or rocket. The position is stored as received, and
  // tests compare it directly with the type's launch points: it is in model space, since the
  // helicopter itself stands at x = 1000.
  bool FireMissile(const TurretContext &, int, const Vector3P &position, const Vector3P &, const Vector3P &velocity,
                   Object *, bool, bool, Ref<Entity> *) override {
    launches.push_back(position);
    // Overwritten by each launch, unlike the list of positions, so it describes the last one.
    launchSpeed = velocity;
    return true;
  }
  // Records where a gun round starts, kept apart from launches so that a test can tell which of
  // the two ways a shot took. The returned true is what lets CreateShot and Fire report success.
  bool FireBullet(const TurretContext &, int, const Vector3P &position, const Vector3P &, Object *, bool remote, bool,
                  Ref<Entity> *) override {
    bullets.push_back(position);
    return true;
  }
  // As a target: attackable by anything, aimed at its origin.
  bool IsAttackableWith(const AmmoType *) const override { return true; }
  // Enters the fire quality as the miss that is still forgiven: with 2 m, a shot passing 3 m off
  // counts as 1 m too far.
  float GetAimingSize() const override { return aimingSize; }
  // Using the plain origin lets tests compute expected aim points from Position() without knowing
  // the model's shape.
  void AimingPosition(Vector3P &out, const WeaponType *) const override { out = Position(); }
  // A fixed fire quality (when set) and a recorded Fire for the AI step.
  float GetAimed(const TurretContext &context, int weapon, const Target *target, bool exact) override {
    // A negative value, the default, means the real calculation. Zero is therefore a usable forced
    // quality.
    return aimed >= 0 ? aimed : HelicopterAuto::GetAimed(context, weapon, target, exact);
  }
  bool Fire(const TurretContext &context, int slot, Object *target) override {
    // With recording off the real Fire runs and ends in FireMissile or FireBullet above. With it
    // on, nothing is launched and the target alone is kept, null included.
    if (!recordFire) return HelicopterAuto::Fire(context, slot, target);
    firedAt.push_back(target);
    return true;
  }
  float aimingSize = 2;
  float aimed = -1;
  bool recordFire = false;
  std::vector<Object *> firedAt;
  bool player = true;
  std::vector<Vector3P> launches, bullets;
  Vector3P launchSpeed{0, 0, 0};
  using HelicopterAuto::_backRotorWanted;
  using HelicopterAuto::_bankOverride;
  using HelicopterAuto::_bankWanted;
  using HelicopterAuto::_climbControl;
  using HelicopterAuto::_cyclicAsideWanted;
  using HelicopterAuto::_cyclicForwardWanted;
  using HelicopterAuto::_diveOverride;
  using HelicopterAuto::_heightAboveSurface;
  using HelicopterAuto::_hoveringAutopilot;
  using HelicopterAuto::_missileRight;
  using HelicopterAuto::_pilotDirHelper;
  using HelicopterAuto::_pilotDive;
  using HelicopterAuto::_pilotGear;
  using HelicopterAuto::_pilotHeightHelper;
  using HelicopterAuto::_pilotSpeed;
  using HelicopterAuto::_pilotSpeedHelper;
  using HelicopterAuto::_preciseControl;
  using HelicopterAuto::_rocketRight;
};

// A unit that records how it was made to leave.
class HcUnit : public AIUnit {
public:
  using AIUnit::AIUnit;
  // Counts the call and keeps its arguments without moving the unit out, so the unit stays seated
  // after an ejection and the fixture still has to unseat it.
  bool LeaveVehicle(bool eject, bool parachute, const Vector3P &offset) override {
    ++leaves;
    ejected = eject;
    byParachute = parachute;
    return true;
  }
  int leaves = 0;
  bool ejected = false, byParachute = false;
};

// Shared ground for the tests: a flat land, one loaded Hover type, and helpers that make, man and
// arm helicopters. The usual order is New, then Drive if a gunner is needed, then Arm, then a
// context from Own or Crewed.
class HelicopterControlTest : public airtest::FlatLandTest {
protected:
  void SetUp() override {
    // Must come before the type is loaded, because "Hover" is defined in the config passed here.
    SetUpLand(HcConfig, Vector3P(5000, 0, 5000));
    type = typetest::LoadType<HcType>("Hover");
    // Input values and the commanding flag are global and outlive a test, so they are reset both
    // here and in TearDown; a key left pressed would steer the next test's helicopter.
    GInput().ClearKeys();
    GForceCommandingMode = false;
  }
  void TearDown() override {
    GInput().ClearKeys();
    GForceCommandingMode = false;
    // The weapon and magazine tables are global too. Clearing them drops types a test has altered,
    // such as the ammunition whose simulation is switched to AmmoShotRocket.
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    // Taken apart from the users down to what they use: drivers leave their seats before the
    // persons are released, helicopters go before their type, and the land goes last.
    for (HcHeli *h : helis) h->SetDriver(nullptr);
    drivers.Release();
    helis.clear();
    type = nullptr;
    airtest::FlatLandTest::TearDown();
  }
  // The model's bottom at the height, level, moving at the world velocity.
  HcHeli *New(float bottom = 50.0f, const Vector3P &speed = VZero) {
    // The list in helis takes a reference before this local one ends, so the raw pointer returned
    // stays valid until TearDown.
    Ref<HcHeli> made = new HcHeli(type, nullptr, true);
    const LODShape *shape = made->GetShape();
    const Shape *geometry = shape ? shape->GeometryLevel() : nullptr;
    float low = 0;
    if (geometry) {
      Vector3P box[2];
      geometry->GetBoundingBox(box, false);
      // The lowest point of the geometry level relative to the model's origin, or 0 when there is
      // no such shape.
      low = box[0].Y();
    }
    made->SetStopped(false);
    // Lifts the origin so that the bottom, not the origin, is at the asked height. With a lowest
    // point of -2 and a bottom of 50, the origin goes to 52.
    made->SetPosition(Vector3P(1000, bottom - low, 1000));
    made->SetSpeed(speed);
    helis.push_back(made);
    return made;
  }
  HcUnit *Drive(HcHeli *heli) { return drivers.SeatDriver<HcUnit>(heli); }

  // A slot of the weapon (none for a null name) with a magazine.
  int Arm(HcHeli *heli, const char *weapon, const char *magazine) {
    // A null name gives a slot that holds a magazine but no weapon type, which
    // GunEffectsLightTheFlashAndChangePhase uses to reach the default light values.
    Ref<WeaponType> weaponType = weapon ? WeaponTypes().New(weapon) : Ref<WeaponType>();
    Ref<Magazine> loaded = new Magazine(MagazineTypes().New(magazine));
    // Replaces the count from the config: a RoundMag of 30 starts with 4 as well. The missile
    // numbering test relies on this 4.
    loaded->SetAmmo(4);
    // Takes the weapon's first muzzle. A slot without a weapon, or a weapon without muzzles, gets
    // a default-made one so that the slot still has a muzzle.
    Ref<MuzzleType> muzzle = weaponType && weaponType->GetMuzzles().Size() > 0 ? weaponType->GetMuzzles()[0]
                                                                              : Ref<MuzzleType>(new MuzzleType());
    return entitytest::AddSlot(heli->GetWeaponsState(), loaded, muzzle, nullptr, weaponType);
  }
  // Names no gunner. That is enough for creating shots and computing aim points, but GetAimed
  // answers 0 for it.
  TurretContext Own(HcHeli *heli) {
    TurretContext context;
    context._weapons = &heli->GetWeaponsState();
    return context;
  }
  Magazine *MagazineOf(HcHeli *heli, int slot) { return heli->GetWeaponsState().GetSlot(slot)._magazine; }
  // The helicopter's own weapons worked by its driver.
  TurretContext Crewed(HcHeli *heli) {
    // Needs Drive to have been called before, as the gunner is read from the driver's seat at this
    // moment.
    TurretContext context = Own(heli);
    context._gunner = heli->GetDriver();
    return context;
  }
  // A target helicopter at the offset from the shooter (level, facing +z).
  HcHeli *TargetAt(HcHeli *shooter, const Vector3P &offset, const Vector3P &speed = VZero) {
    // The height given to New does not matter, since the position is replaced at once. The offset
    // is applied in world axes; with a shooter that is level and faces +z, these match its own
    // axes.
    HcHeli *target = New(0);
    target->SetPosition(shooter->Position() + offset);
    target->SetSpeed(speed);
    return target;
  }

  Ref<HcType> type;
  // Owns the helicopters made by New, targets included, for the length of the test.
  std::vector<Ref<HcHeli>> helis;
  crewtest::UnitPersons drivers;
};

constexpr float HcDt = 0.1f;

// The gear has separate limits for raising and lowering, with a band between them where it keeps
// its state. The row at 22 m and 24 m/s is therefore run twice, once from each state, and must
// come out unchanged both times.
TEST_F(HelicopterControlTest, GearFollowsHeightAndHorizontalSpeed) {
  const struct {
    float bottom, speed;
    bool before, after;
  } cases[] = {
      {22, 26, true, false},  // above 20 m and fast: raised
      {22, 24, true, true},   // not fast enough to raise, too fast to lower
      {22, 24, false, false}, // and unchanged either way
      {4, 20, false, true},   // low and below 23 m/s: lowered
      {31, 0, true, false},   // above 30 m: raised at rest
      {24, 7, false, true},   // below 25 m and slower than 8 m/s: lowered
  };
  for (const auto &c : cases) {
    HcHeli *heli = New(c.bottom, Vector3P(0, 0, c.speed));
    // The starting state has to be set before the call, because inside the band the result depends
    // on it alone.
    heli->_pilotGear = c.before;
    heli->KeyboardPilot(nullptr, HcDt);
    EXPECT_EQ(heli->_pilotGear, c.after) << c.bottom << " m, " << c.speed << " m/s";
  }
}

// The rate follows the key value in proportion: 1 on the up key gives 10 m/s, 0.5 on the down key
// gives -5 m/s. A climb key also takes the height, direction and speed helpers out and turns climb
// control and precise control on.
TEST_F(HelicopterControlTest, ClimbKeysSetTheClimbRateAndStartTheEngine) {
  HcHeli *heli = New(50);
  // Switched off first, so that the running engine found afterwards can only have been started by
  // the climb key.
  heli->SetEngineOff(true);
  // Any value other than 10 would do here; it shows that the call really writes both overrides.
  heli->_diveOverride = heli->_bankOverride = 0.5f;
  GInput().FeedActionValue(UAHeliUp, 1);
  heli->KeyboardPilot(nullptr, HcDt);
  EXPECT_FLOAT_EQ(heli->_pilotSpeed.Y(), 10.0f);
  EXPECT_TRUE(heli->IsEngineOn());
  EXPECT_FALSE(heli->_pilotHeightHelper);
  EXPECT_TRUE(heli->_climbControl);
  EXPECT_FALSE(heli->_heightAboveSurface);
  EXPECT_FALSE(heli->_pilotDirHelper);
  EXPECT_FALSE(heli->_pilotSpeedHelper);
  EXPECT_TRUE(heli->_preciseControl);
  EXPECT_FLOAT_EQ(heli->_diveOverride, 10.0f);
  EXPECT_FLOAT_EQ(heli->_bankOverride, 10.0f);

  // The up key would otherwise still be held and be read together with the down key.
  GInput().ClearKeys();
  GInput().FeedActionValue(UAHeliDown, 0.5f);
  heli->KeyboardPilot(nullptr, HcDt);
  EXPECT_FLOAT_EQ(heli->_pilotSpeed.Y(), -5.0f);
}

// The expected values fit a strength K = 3 split by a share r: the tail rotor gets 3 * (1 - r),
// clamped to 1, and the cyclic gets 3 * r. At r = 0.5 both are 1.5 and the tail is cut to 1.
// Banked against the turn r is 1.2, so the cyclic gets 3.6 and the tail turns the other way, 3 *
// -0.2 = -0.6.
TEST_F(HelicopterControlTest, TurnKeysUseTailRotorWhenSlowAndCyclicWhenFastOrBankedAgainst) {
  const struct {
    float forward, asideY, rudder, cyclic;
  } cases[] = {
      {4, 0, 1.0f, 0.0f},    // R = 3 clamps to 1, no cyclic
      {29, 0, 0.0f, 3.0f},   // k = 1: cyclic only
      {16.5f, 0, 1.0f, 1.5f}, // k = 0.5: half of K to each (R 1.5 clamps)
      {4, 0.2f, 1.0f, 0.0f}, // banked into the turn: tail
      {4, -0.2f, -0.6f, 3.6f}, // banked against it: r = 1.2
  };
  for (const auto &c : cases) {
    HcHeli *heli = New(50, Vector3P(0, 0, c.forward));
    if (c.asideY != 0) {
      Matrix3P m;
      // Rolls about the forward axis. With up at (-a, sqrt(1 - a * a), 0), which has unit length,
      // the aside vector becomes (sqrt(1 - a * a), a, 0), so its Y is the row's asideY.
      m.SetDirectionAndUp(Vector3P(0, 0, 1), Vector3P(-c.asideY, std::sqrt(1 - c.asideY * c.asideY), 0));
      heli->SetOrientation(m);
      // Set again after the turn so that the row's forward speed holds in the new orientation.
      heli->SetSpeed(Vector3P(0, 0, c.forward));
      // Guards the sign convention of the matrix: the other sign would swap the meaning of the two
      // banked rows.
      ASSERT_NEAR(heli->Transform().DirectionAside().Y(), c.asideY, 1e-5f);
    }
    GInput().ClearKeys();
    GInput().FeedActionValue(UAHeliLeft, 1);
    heli->KeyboardPilot(nullptr, HcDt);
    EXPECT_NEAR(heli->_backRotorWanted, c.rudder, 1e-5f) << c.forward << " " << c.asideY;
    EXPECT_NEAR(heli->_cyclicAsideWanted, c.cyclic, 1e-5f) << c.forward << " " << c.asideY;
  }
}

// The same key means two things. In free flight it asks for cyclic; under the hover assistance it
// asks for a velocity, which the speed helper then holds.
TEST_F(HelicopterControlTest, ForwardKeysDriveCyclicOrHoverVelocity) {
  HcHeli *heli = New(50);
  GInput().FeedActionValue(UAHeliForward, 1);
  GInput().FeedActionValue(UAHeliRudderLeft, 1);
  heli->KeyboardPilot(nullptr, HcDt);
  EXPECT_FLOAT_EQ(heli->_cyclicForwardWanted, 3.0f);
  EXPECT_FLOAT_EQ(heli->_backRotorWanted, 1.0f);
  EXPECT_FALSE(heli->_pilotSpeedHelper);

  // The keys are not fed again: fed values last until ClearKeys, so both modes are tested with the
  // same input.
  heli->_hoveringAutopilot = true;
  heli->_pilotDive = 0.3f;
  heli->_bankWanted = 0.2f;
  // Put back to 0 because the first call left 3 here. If hovering still wrote the cyclic, the
  // check below would see it.
  heli->_cyclicForwardWanted = 0;
  heli->KeyboardPilot(nullptr, HcDt);
  EXPECT_FLOAT_EQ(heli->_pilotSpeed.Z(), 10.5f);
  EXPECT_TRUE(heli->_pilotSpeedHelper);
  EXPECT_FLOAT_EQ(heli->_pilotDive, 0.0f);
  EXPECT_FLOAT_EQ(heli->_bankWanted, 0.0f);
  EXPECT_FLOAT_EQ(heli->_cyclicForwardWanted, 0.0f);

  GInput().ClearKeys();
  GInput().FeedActionValue(UAHeliCyclicRight, 1);
  heli->KeyboardPilot(nullptr, HcDt);
  EXPECT_FLOAT_EQ(heli->_pilotSpeed.X(), 18.0f);
}

// The limits are -10 m/s backwards and the type's top speed forwards, 360 km/h or 100 m/s. No key
// is held, so the value set by hand reaches the clamp without being replaced; 40 lies inside and
// passes unchanged.
TEST_F(HelicopterControlTest, WantedForwardSpeedIsClamped) {
  const struct {
    float wanted, clamped;
  } cases[] = {{-30, -10}, {500, 100}, {40, 40}};
  for (const auto &c : cases) {
    HcHeli *heli = New(50);
    heli->_pilotSpeed[2] = c.wanted;
    heli->KeyboardPilot(nullptr, HcDt);
    EXPECT_FLOAT_EQ(heli->_pilotSpeed.Z(), c.clamped) << c.wanted;
  }
}

TEST_F(HelicopterControlTest, BlockedInputGivesNoControls) {
  HcHeli *heli = New(50);
  // Hovering is switched on because in that mode the keys fed below would show in _pilotSpeed:
  // unblocked they give 10.5 forward and 18 aside, as in ForwardKeysDriveCyclicOrHoverVelocity.
  heli->_hoveringAutopilot = true;
  GWorld->DisableUserInput(true);
  GInput().FeedActionValue(UAHeliForward, 1);
  GInput().FeedActionValue(UAHeliRudderLeft, 1);
  GInput().FeedActionValue(UAHeliCyclicRight, 1);
  heli->KeyboardPilot(nullptr, HcDt);
  // Released before the checks, since the block belongs to the global world and not to this
  // helicopter.
  GWorld->DisableUserInput(false);
  EXPECT_FLOAT_EQ(heli->_backRotorWanted, 0.0f);
  EXPECT_FLOAT_EQ(heli->_pilotSpeed.X(), 0.0f);
  EXPECT_FLOAT_EQ(heli->_pilotSpeed.Z(), 0.0f);
}

// SetUp clears the flag, so finding it true shows that this call set it.
TEST_F(HelicopterControlTest, ForcedCommandingKeySetsTheWorldFlag) {
  HcHeli *heli = New(50);
  GInput().FeedActionValue(UAReserved108, 1);
  heli->KeyboardPilot(nullptr, HcDt);
  EXPECT_TRUE(GForceCommandingMode);
}

TEST_F(HelicopterControlTest, HoverActionsForThePlayersDriver) {
  HcHeli *heli = New(50);
  HcUnit *unit = Drive(heli);
  // Returns the hover action on offer, or ATNone if the list has neither kind. It collects the
  // list anew at each call and so follows changes to the hover state and the player flag.
  const auto hoverAction = [&]() {
    AutoArray<UIAction> actions;
    heli->GetActions(actions, unit, true, false);
    int found = ATNone;
    for (int i = 0; i < actions.Size(); ++i) {
      const int kind = actions[i].action ? actions[i].action->GetType() : ATNone;
      if (kind == ATAutoHover || kind == ATAutoHoverCancel) found = kind;
    }
    return found;
  };
  EXPECT_EQ(hoverAction(), ATAutoHover);
  Ref<Action> hover = new ActionBasic(ATAutoHover, heli);
  EXPECT_TRUE(heli->PerformAction(hover, unit));
  EXPECT_TRUE(heli->_hoveringAutopilot);
  EXPECT_EQ(hoverAction(), ATAutoHoverCancel);
  Ref<Action> cancel = new ActionBasic(ATAutoHoverCancel, heli);
  EXPECT_TRUE(heli->PerformAction(cancel, unit));
  EXPECT_FALSE(heli->_hoveringAutopilot);
  // The unit in the seat is the same; losing player control alone removes the hover action.
  heli->player = false;
  EXPECT_EQ(hoverAction(), ATNone);
}

TEST_F(HelicopterControlTest, TheSeatMovesManualFireAndHoverHaveTextsWithoutArguments) {
  HcHeli *heli = New(50);
  // The loop's own type hides the fixture's member of that name inside the body.
  for (UIActionType type : {ATMoveToDriver, ATMoveToPilot, ATMoveToGunner, ATMoveToCommander, ATMoveToCargo,
                            ATManualFire, ATManualFireCancel, ATAutoHover, ATAutoHoverCancel}) {
    Ref<Action> action = new ActionBasic(type, heli);
    ActionTextContext text;
    // Emptied for each kind, so that a line found afterwards belongs to the kind just asked for.
    lines.lines.clear();
    EXPECT_TRUE(heli->GetActionText(text, action, nullptr)) << int(type);
    EXPECT_EQ(text.Size(), 0) << int(type);
    EXPECT_TRUE(lines.lines.empty()) << int(type);
  }
}

// The rows lie on either side of 30 m. Both are ejections; the height decides only about the
// parachute.
TEST_F(HelicopterControlTest, EjectionUsesParachuteAboveThirtyMetres) {
  const struct {
    float height;
    bool parachute;
  } cases[] = {{40, true}, {20, false}};
  for (const auto &c : cases) {
    HcHeli *heli = New(0);
    // Places the origin itself at the row's height, without the correction for the model's bottom
    // that New makes.
    heli->SetPosition(Vector3P(1000, c.height, 1000));
    HcUnit *unit = Drive(heli);
    heli->EjectCrew(unit, VZero);
    EXPECT_EQ(unit->leaves, 1);
    EXPECT_TRUE(unit->ejected);
    EXPECT_EQ(unit->byParachute, c.parachute) << c.height;
  }
}

TEST_F(HelicopterControlTest, MissilesAndRocketsAlternateLaunchPoints) {
  const struct {
    const char *magazine;
    bool rocket;
    float x;
  } cases[] = {{"DartMag", false, 2}, {"PodMag", true, 2.5f}};
  for (const auto &c : cases) {
    HcHeli *heli = New(50);
    // The model's memory points are read when the first helicopter is made.
    type->_missileLPos = Vector3P(-2, -1, 1);
    type->_missileRPos = Vector3P(2, -1, 1);
    type->_rocketLPos = Vector3P(-2.5f, -1, 1);
    type->_rocketRPos = Vector3P(2.5f, -1, 1);
    const int slot = Arm(heli, "Launcher", c.magazine);
    // The loader reads "shotRocket" as a missile; the rocket-pod kind is
    // set on the ammunition directly.
    if (c.rocket) const_cast<AmmoType *>(MagazineOf(heli, slot)->GetType()->GetAmmo())->simulation = AmmoShotRocket;
    const TurretContext context = Own(heli);
    // Left, right, left: the third shot shows that the side returns and does not simply stay
    // right. GetWeaponPosition is asked before each shot and must name the point that shot then
    // uses, so asking does not itself change sides.
    for (float side : {-1.0f, 1.0f, -1.0f}) {
      const Vector3P next = heli->GetWeaponPosition(context, slot);
      EXPECT_FLOAT_EQ(next.X(), side * c.x) << c.magazine;
      ASSERT_TRUE(heli->CreateShot(context, slot, MagazineOf(heli, slot), nullptr, false));
      EXPECT_FLOAT_EQ(heli->launches.back().X(), side * c.x) << c.magazine;
      EXPECT_FLOAT_EQ(heli->launches.back().Y(), -1.0f);
    }
    // The helicopter is at rest, so the launch speed is the magazine's initSpeed of 50 along its
    // nose.
    EXPECT_FLOAT_EQ(heli->launchSpeed.Z(), 50.0f);
    // A remote report makes no missile or rocket and keeps the side.
    const bool right = heli->_missileRight, rocketRight = heli->_rocketRight;
    EXPECT_FALSE(heli->CreateShot(context, slot, MagazineOf(heli, slot), nullptr, true));
    EXPECT_EQ(heli->launches.size(), 3u);
    EXPECT_EQ(heli->_missileRight, right);
    EXPECT_EQ(heli->_rocketRight, rocketRight);
  }
}

// A proxy counts as the missile's own if both its number and its kind match. Such a proxy gives
// the launch position; otherwise the left and right points are used in turn.
TEST_F(HelicopterControlTest, AGuidedMissileOnAProxyOfItsOwnLeavesFromThere) {
  HcHeli *heli = New(50);
  type->_missileLPos = Vector3P(-2, -1, 1);
  type->_missileRPos = Vector3P(2, -1, 1);
  const int slot = Arm(heli, "Launcher", "SeekerMag");
  const TurretContext context = Own(heli);
  // The four missiles left: the next one is number 4.
  ASSERT_EQ(PlaneOrHeli::GetMissileIndex(context, slot), 4);
  // Builds one proxy entry. The type name decides the kind through its simulation, the id is the
  // missile number, and the transform's position is where a launch would start.
  const auto proxyOf = [&](const char *typeName, int id, const Vector3P &at) {
    Ref<EntityType> proxyType = typetest::LoadType<EntityType>(typeName);
    Ref<ProxyObjectTyped> entry = new ProxyObjectTyped;
    entry->obj = new Entity(nullptr, proxyType, CreateObjectId{});
    entry->id = id;
    entry->transform.SetPosition(at);
    return entry;
  };
  Ref<ProxyObjectTypedBuffer> proxies = new ProxyObjectTypedBuffer;
  // One list is enough here; the entries go into index 0.
  proxies->Init(1);
  // Another number, and the right number on a proxy of another kind, are
  // not the missile's.
  (*proxies)[0].Add(proxyOf("Pylon", 3, Vector3P(9, 9, 9)));
  (*proxies)[0].Add(proxyOf("Lamp", 4, Vector3P(8, 8, 8)));
  (*proxies)[0].Add(proxyOf("Pylon", 4, Vector3P(1.5f, -0.8f, 2)));
  type->UseProxies(proxies);
  EXPECT_FLOAT_EQ(heli->GetWeaponPosition(context, slot).X(), 1.5f);
  // Both shots leave from the same proxy because CreateShot does not take ammunition from the
  // magazine: the count stays 4, and so does the missile's number.
  for (int shot = 0; shot < 2; ++shot) {
    ASSERT_TRUE(heli->CreateShot(context, slot, MagazineOf(heli, slot), nullptr, false));
    EXPECT_FLOAT_EQ(heli->launches.back().X(), 1.5f);
    EXPECT_FLOAT_EQ(heli->launches.back().Z(), 2.0f);
  }
  EXPECT_FALSE(heli->_missileRight) << "the launch points keep their turn";
  // Without a proxy of its number the launch points take turns again.
  MagazineOf(heli, slot)->SetAmmo(2);
  // With two missiles left the number is 2, and the proxies of the right kind carry 3 and 4. The
  // launch falls back to the left point, as the flag had not moved, and switches it for the next
  // time.
  ASSERT_TRUE(heli->CreateShot(context, slot, MagazineOf(heli, slot), nullptr, false));
  EXPECT_FLOAT_EQ(heli->launches.back().X(), -2.0f);
  EXPECT_TRUE(heli->_missileRight);
  // The type outlives this function's local buffer reference, so the proxies are taken off it
  // again.
  type->UseProxies(nullptr);
}

TEST_F(HelicopterControlTest, GunFiresFromTheGunPointAndOtherKindsMakeNothing) {
  HcHeli *heli = New(50);
  // Set after New, since making the first helicopter reads the model's points and would overwrite
  // it.
  type->_gunPos = Vector3P(0, -0.5f, 3);
  const int gun = Arm(heli, "MGun", "RoundMag");
  const int flare = Arm(heli, "MGun", "FlareMag");
  const TurretContext context = Own(heli);
  EXPECT_TRUE(heli->CreateShot(context, gun, MagazineOf(heli, gun), nullptr, false));
  ASSERT_EQ(heli->bullets.size(), 1u);
  EXPECT_FLOAT_EQ(heli->bullets[0].Z(), 3.0f);
  // Smoke ammunition takes neither the missile nor the bullet path, so CreateShot returns false
  // and nothing is recorded.
  EXPECT_FALSE(heli->CreateShot(context, flare, MagazineOf(heli, flare), nullptr, false));
  EXPECT_TRUE(heli->launches.empty());
  // A slot that does not exist, with no magazine, is answered with false as well.
  EXPECT_FALSE(heli->CreateShot(context, 5, nullptr, nullptr, false));
}

TEST_F(HelicopterControlTest, GunEffectsLightTheFlashAndChangePhase) {
  scene.camera = Vector3P(1000, 50, 1010);
  const struct {
    const char *weapon;
    float duration, intensity;
  } cases[] = {{"LitGun", 0.05f, 0.5f}, {nullptr, 0.1f, 0.06f}};
  // The first row takes its light from the weapon: 0.05 s gives 0.15 s of light. The second has no
  // weapon type and shows the defaults of 0.1 s, kept as 0.3 s, and an intensity of 0.06.
  for (const auto &c : cases) {
    HcHeli *heli = New(50);
    const int slot = Arm(heli, c.weapon, "RoundMag");
    WeaponsState &state = heli->GetWeaponsState();
    heli->FireWeapon(Own(heli), slot, MagazineOf(heli, slot), nullptr, false);
    // The light source keeps three times the duration.
    EXPECT_FLOAT_EQ(state._mGunFire.GetTimeToLight(), 3 * c.duration) << (c.weapon ? c.weapon : "none");
    int previous = state._mGunFirePhase;
    // Twenty shots make an accidental pass unlikely: a phase drawn freely from three would avoid
    // any repeat with a chance of (2/3)^20, about 0.0003.
    for (int shot = 0; shot < 20; ++shot) {
      heli->FireWeapon(Own(heli), slot, MagazineOf(heli, slot), nullptr, false);
      EXPECT_NE(state._mGunFirePhase, previous);
      EXPECT_GE(state._mGunFirePhase, 0);
      EXPECT_LE(state._mGunFirePhase, 2);
      previous = state._mGunFirePhase;
    }
    // The flash is tied to frames and not to time: it is set to last until the frame after the
    // current one.
    EXPECT_EQ(state._mGunFireUntilFrame, GWorld->GetFrameNumber() + 1);
    EXPECT_FLOAT_EQ(state._mGunClouds.GetTimeToLive(), 0.1f) << (c.weapon ? c.weapon : "none");
    EXPECT_FLOAT_EQ(state._mGunFire.GetLightIntensity(), c.intensity) << (c.weapon ? c.weapon : "none");
  }
  // A gun whose light has no duration leaves the flash light as it was.
  HcHeli *heli = New(50);
  const int slot = Arm(heli, "DarkGun", "RoundMag");
  heli->FireWeapon(Own(heli), slot, MagazineOf(heli, slot), nullptr, false);
  // DarkGun's intensity is 0.5, so the 0 shows that a zero duration skips the light altogether.
  // The helicopter is new, and no earlier shot could have lit it.
  EXPECT_FLOAT_EQ(heli->GetWeaponsState()._mGunFire.GetLightIntensity(), 0.0f);
}

TEST(HelicopterAimHelpers, ElevationFactorForFixedForwardWeapons) {
  const float deg = 0.017453292f;
  const struct {
    float angle, factor, tolerance;
  } cases[] = {{-10, 1.7053079f, 2e-3f}, {-20, 0, 0}, {5, 0, 0}, {0, 1, 0}};
  // Angles are in degrees, positive upwards. The factor is 1 straight ahead and higher at 10
  // degrees down, but 0 at 5 degrees up and at 20 degrees down.
  for (const auto &c : cases) {
    const Vector3P d(0, std::sin(c.angle * deg), std::cos(c.angle * deg));
    EXPECT_NEAR(HelicopterAuto::ElevationAimFactor(d), c.factor, c.tolerance + 1e-6f) << c.angle;
  }
  // Straight down has no horizontal part, so a slope could not be formed from it; the factor must
  // still be a plain 0.
  EXPECT_FLOAT_EQ(HelicopterAuto::ElevationAimFactor(Vector3P(0, -1, 0)), 0.0f);
}

// Inside the cone the quality is 1 minus the miss over the distance ahead: 20 m at 100 m gives
// 0.8, 30 m gives 0.7. At 60 m it would be 0.4, which is under one half and counts as 0.
TEST(HelicopterAimHelpers, GuidedMissileQualityWithinTheForwardCone) {
  const struct {
    Vector3P offset;
    float quality;
  } cases[] = {
      {{0, 0, 40}, 0},      // too close to steer
      {{20, 0, 100}, 0.8f}, // 20 m aside at 100 m
      {{0, -30, 100}, 0.7f},
      {{60, 0, 100}, 0},    // below one half
      {{120, 0, 100}, 0},   // outside the cone
      {{0, 0, -200}, 0},    // behind
  };
  for (const auto &c : cases)
    EXPECT_FLOAT_EQ(HelicopterAuto::GuidedMissileAimQuality(c.offset), c.quality)
        << c.offset.X() << " " << c.offset.Y() << " " << c.offset.Z();
  // An estimated aim is scaled by (1 + visibility) / 2: 0.8 * 0.75 = 0.6. An exact one is not
  // scaled, and a quality as low as 0.05 is passed on as it is, even at visibility 0.
  EXPECT_FLOAT_EQ(HelicopterAuto::FireVisibilityQuality(0.8f, 0.5f, false), 0.6f);
  EXPECT_FLOAT_EQ(HelicopterAuto::FireVisibilityQuality(0.8f, 0.5f, true), 0.8f);
  EXPECT_FLOAT_EQ(HelicopterAuto::FireVisibilityQuality(0.05f, 0.0f, false), 0.05f);
}

// The factor is 1 in both cases; the difference is in cost, an in-out argument that the second
// call leaves at 0.25.
TEST(HelicopterAimHelpers, TargetFactorChargesForSwitchingWeapons) {
  float cost = 0;
  EXPECT_FLOAT_EQ(HelicopterAuto::TargetAimFactor(true, cost), 1.0f);
  EXPECT_FLOAT_EQ(cost, 0.0f);
  EXPECT_FLOAT_EQ(HelicopterAuto::TargetAimFactor(false, cost), 1.0f);
  EXPECT_FLOAT_EQ(cost, 0.25f);
}

TEST(HelicopterAimHelpers, LeadAimPointLeadsAndRaises) {
  const Vector3P target(0, 0, 400), zero(0, 0, 0);
  // 400 m at 800 m/s: 0.5 s of flight, the drop of 4.9033 * 0.25.
  const Vector3P still = HelicopterAuto::LeadAimPoint(target, zero, zero, zero, true, 800, 0);
  EXPECT_NEAR(still.Y(), 1.225825f, 1e-5f);
  EXPECT_NEAR(still.Z(), 400.0f, 1e-3f);
  // A moving target is led by the flight time plus 0.25 s: T = 0.75.
  const Vector3P moving = HelicopterAuto::LeadAimPoint(target, Vector3P(10, 0, 0), zero, zero, true, 800, 0);
  EXPECT_NEAR(moving.X(), 7.5f, 1e-5f);
  // Without a magazine type only the 0.25 s lead.
  const Vector3P untyped = HelicopterAuto::LeadAimPoint(target, Vector3P(10, 0, 0), zero, zero, false, 800, 0);
  EXPECT_NEAR(untyped.X(), 2.5f, 1e-5f);
  EXPECT_FLOAT_EQ(untyped.Y(), 0.0f);
  // A shot with no speed (none of its own, or flying backwards as fast)
  // has no flight time instead of an infinite lead.
  for (float forward : {0.0f, -800.0f}) {
    // Both rows bring the shot's total speed to 0: 0 + 0 in the first, 800 - 800 in the second.
    const float init = forward == 0 ? 0.0f : 800.0f;
    const Vector3P p = HelicopterAuto::LeadAimPoint(target, zero, zero, zero, true, init, forward);
    EXPECT_TRUE(std::isfinite(p.Y()));
    EXPECT_FLOAT_EQ(p.Y(), 0.0f) << forward;
    EXPECT_FLOAT_EQ(p.Z(), 400.0f) << forward;
  }
}


// ---- aiming with lead ----

TEST_F(HelicopterControlTest, AimPointLeadsUnguidedShotsAndAimsOthersAtTheTarget) {
  const struct {
    const char *what;
    const char *magazine;
    float raise, leadTime;
  } cases[] = {
      // 400 m at 800 m/s: 0.5 s of flight and the drop 4.9033 x 0.25.
      {"a bullet", "RoundMag", 1.225825f, 0.5f},
      {"a guided missile aims at the target", "SeekerMag", 0, 0},
      // No shot speed: no flight time rather than an endless lead.
      {"a magazine without speed", "StillMag", 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    HcHeli *heli = New(50);
    Drive(heli);
    const int slot = Arm(heli, "MGun", c.magazine);
    HcHeli *aimedAt = TargetAt(heli, Vector3P(0, 0, 400));
    TargetMinimal record(aimedAt);
    AimPositionData data;
    ASSERT_TRUE(heli->CalculateAimPosition(Crewed(heli), slot, data, &record, true));
    // Measured from the target's origin, which AimingPosition hands out, so the difference is the
    // allowance for the drop alone.
    EXPECT_NEAR(data.position.Y() - aimedAt->Position().Y(), c.raise, 1e-4f);
    EXPECT_NEAR(data.position.Z(), aimedAt->Position().Z(), 1e-3f);
    // This is the flight time by itself. The extra 0.25 s used for leading a moving target is not
    // part of it.
    EXPECT_NEAR(data.leadTime, c.leadTime, 1e-6f);
  }
  // A target moving across at 10 m/s is led by 0.5 + 0.25 s.
  HcHeli *heli = New(50);
  const int slot = Arm(heli, "MGun", "RoundMag");
  HcHeli *crossing = TargetAt(heli, Vector3P(0, 0, 400), Vector3P(10, 0, 0));
  TargetMinimal record(crossing);
  AimPositionData data;
  ASSERT_TRUE(heli->CalculateAimPosition(Own(heli), slot, data, &record, true));
  // 10 m/s over 0.75 s is 7.5 m. Own is enough here: an aim point needs weapons and a record, but
  // no gunner.
  EXPECT_NEAR(data.position.X() - crossing->Position().X(), 7.5f, 1e-3f);
  // A slot below 0 is the first; no weapons or no record: no aim point.
  EXPECT_TRUE(heli->CalculateAimPosition(Own(heli), -1, data, &record, true));
  EXPECT_FALSE(heli->CalculateAimPosition(Own(heli), slot, data, nullptr, true));
  HcHeli *unarmed = New(50);
  EXPECT_FALSE(unarmed->CalculateAimPosition(Own(unarmed), -1, data, &record, true));
}

TEST_F(HelicopterControlTest, AimDirectionStartsAtTheGunPointAndAimingSetsTheFireTarget) {
  HcHeli *heli = New(50);
  type->_gunPos = Vector3P(0, -0.5f, 3);
  Arm(heli, "MGun", "RoundMag");
  // A guided missile is chosen because it aims at the target itself, so the expected direction
  // needs neither lead nor drop.
  const int second = Arm(heli, "MGun", "SeekerMag");
  HcHeli *aimedAt = TargetAt(heli, Vector3P(30, 0, 400));
  TargetMinimal record(aimedAt);
  Vector3P direction;
  AimPositionData data;
  ASSERT_TRUE(heli->CalculateAimDirection(Own(heli), second, direction, data, &record, true));
  // The gun point is added without rotation, which is right only because the helicopter is level
  // and faces +z. The result is not normalised: it is about (30, 0.5, 397) and keeps the distance
  // to the target.
  const Vector3P expected = aimedAt->Position() - (heli->Position() + Vector3P(0, -0.5f, 3));
  EXPECT_NEAR(direction.X(), expected.X(), 1e-3f);
  EXPECT_NEAR(direction.Y(), expected.Y(), 1e-3f);
  EXPECT_NEAR(direction.Z(), expected.Z(), 1e-3f);

  WeaponsState &weapons = heli->GetWeaponsState();
  // Aiming does more than answer: it makes the slot the current weapon and stores the record as
  // the fire target.
  EXPECT_TRUE(heli->AimWeaponAtTarget(Own(heli), second, &record));
  EXPECT_EQ(weapons.GetCurrentWeapon(), second);
  EXPECT_EQ(weapons._fire._fireTarget.GetLink(), &record);
  // As for the aim point, a slot below 0 stands for the first, so the current weapon goes from 1
  // back to 0. Without weapons the same call fails.
  EXPECT_TRUE(heli->AimWeapon(Own(heli), -1, Vector3P(0, 0, 1)));
  EXPECT_EQ(weapons.GetCurrentWeapon(), 0);
  HcHeli *unarmed = New(50);
  EXPECT_FALSE(unarmed->AimWeapon(Own(unarmed), -1, Vector3P(0, 0, 1)));
  EXPECT_FALSE(unarmed->AimWeaponAtTarget(Own(unarmed), 0, &record));
}

// ---- fire quality ----

TEST_F(HelicopterControlTest, FireQualityByAmmunitionKind) {
  const struct {
    const char *what;
    const char *magazine;
    Vector3P offset, speed;
    bool exact;
    float quality;
  } cases[] = {
      {"guided, too close", "SeekerMag", {0, 0, 40}, {0, 0, 0}, true, 0},
      {"guided, 20 m aside at 100 m", "SeekerMag", {20, 0, 100}, {0, 0, 0}, true, 0.8f},
      // Half the miss: the drop of 1.23 m against the target's 2 m.
      {"gun on the target", "RoundMag", {0, 0, 400}, {0, 0, 0}, true, 1},
      {"gun 5 m aside: outside the allowance", "RoundMag", {5, 0, 400}, {0, 0, 0}, true, 0},
      {"gun 5 m aside, target faster than 10 m/s: doubled", "RoundMag", {5, 0, 400}, {0, 0, 20}, true, 1},
      // No line of fire known yet (visibility 0) halves an estimated aim.
      {"gun on the target, estimated", "RoundMag", {0, 0, 400}, {0, 0, 0}, false, 0.5f},
      {"unguided, within 30 m", "SplashMag", {0, 0, 25}, {0, 0, 0}, true, 0},
      // 3 m off: 1 - (3 - 2) / (4 + 2).
      {"unguided, 3 m aside", "SplashMag", {3, 0, 200}, {0, 0, 0}, true, 0.8333333f},
      {"unguided, beyond splash and size", "SplashMag", {7, 0, 200}, {0, 0, 0}, true, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    HcHeli *heli = New(50);
    Drive(heli);
    const int slot = Arm(heli, "MGun", c.magazine);
    TargetMinimal record(TargetAt(heli, c.offset, c.speed));
    EXPECT_NEAR(heli->GetAimed(Crewed(heli), slot, &record, c.exact), c.quality, 1e-4f);
  }
  // Without a gunner unit, a record or a loaded magazine: 0.
  HcHeli *heli = New(50);
  const int slot = Arm(heli, "MGun", "RoundMag");
  TargetMinimal record(TargetAt(heli, Vector3P(0, 0, 400)));
  // The requirements are met one after another, so each check fails for one reason: first no
  // gunner, then a gunner but no record, then both but an empty magazine.
  EXPECT_FLOAT_EQ(heli->GetAimed(Own(heli), slot, &record, true), 0.0f);
  Drive(heli);
  EXPECT_FLOAT_EQ(heli->GetAimed(Crewed(heli), slot, nullptr, true), 0.0f);
  MagazineOf(heli, slot)->SetAmmo(0);
  EXPECT_FLOAT_EQ(heli->GetAimed(Crewed(heli), slot, &record, true), 0.0f);
}

// ---- firing ----

TEST_F(HelicopterControlTest, FireNeedsAGoodSlotAndAShot) {
  HcHeli *heli = New(50);
  const int gun = Arm(heli, "MGun", "RoundMag");
  const int flare = Arm(heli, "MGun", "FlareMag");
  EXPECT_FALSE(heli->Fire(Own(heli), 7, nullptr));
  EXPECT_FALSE(heli->Fire(Own(heli), flare, nullptr)) << "no shot of an unknown kind";
  EXPECT_TRUE(heli->bullets.empty());
  EXPECT_TRUE(heli->Fire(Own(heli), gun, nullptr));
  EXPECT_EQ(heli->bullets.size(), 1u);
}

// CreateShot returns false here even when it has done its work, as no shot is made. Its effect
// must be read from _laserTargetOn, which a local call switches over each time.
TEST_F(HelicopterControlTest, LaserKindTogglesTheDesignatorAndMakesNoShot) {
  HcHeli *heli = New(50);
  const int slot = Arm(heli, "MGun", "MarkerMag");
  WeaponsState &weapons = heli->GetWeaponsState();
  EXPECT_FALSE(heli->CreateShot(Own(heli), slot, MagazineOf(heli, slot), nullptr, false));
  EXPECT_TRUE(weapons._laserTargetOn);
  EXPECT_FALSE(heli->CreateShot(Own(heli), slot, MagazineOf(heli, slot), nullptr, true));
  EXPECT_TRUE(weapons._laserTargetOn) << "a remote report switches nothing";
  EXPECT_FALSE(heli->CreateShot(Own(heli), slot, MagazineOf(heli, slot), nullptr, false));
  EXPECT_FALSE(weapons._laserTargetOn);
}

// ---- the AI's fire ----

TEST_F(HelicopterControlTest, AIFireShootsAnEngageableTargetAndHoldsTheFireState) {
  const struct {
    const char *what;
    float aimed;
    bool prepareOnly, holdFire, manualFire, fires;
  } cases[] = {
      {"quality 0.8, may engage", 0.8f, false, false, false, true},
      {"quality below 0.75", 0.7f, false, false, false, false},
      {"only preparing", 0.8f, true, false, false, false},
      {"the commander holds fire", 0.8f, false, true, false, false},
      {"held by manual fire on the primary gunner's turret", 0.8f, false, false, true, false},
  };
  Ref<TurretType> chin = new TurretType(Pars() >> "Chin");
  // The manual fire row depends on this: the hold is tested for the primary gunner's turret.
  ASSERT_TRUE(chin->IsPrimaryGunner());
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    HcHeli *heli = New(50);
    heli->player = false;
    HcUnit *unit = Drive(heli);
    if (c.holdFire) unit->SetSemaphore(AIBrain::SemaphoreWhite);
    heli->SetManualFire(c.manualFire);
    const int slot = Arm(heli, "MGun", "RoundMag");
    // Forces the quality so that the row's number, and not the geometry, is compared with the
    // limit of 0.75.
    heli->aimed = c.aimed;
    heli->recordFire = true;
    HcHeli *enemy = TargetAt(heli, Vector3P(0, 0, 300));
    TargetMinimal record(enemy);
    WeaponsState &weapons = heli->GetWeaponsState();
    weapons._currentWeapon = slot;
    weapons._fire._fireTarget = &record;
    weapons._fire._firePrepareOnly = c.prepareOnly;
    // Command and fire state are given starting values that a shot would change, so that the rows
    // without a shot can show them untouched.
    weapons._fire._fireCommanded = true;
    heli->SetFireState(FireInit);
    TurretContext context = Crewed(heli);
    context._turretType = chin;
    heli->AIFire(context);
    ASSERT_EQ(heli->firedAt.size(), c.fires ? 1u : 0u);
    if (!c.fires) {
      EXPECT_TRUE(weapons._fire._fireCommanded);
      EXPECT_EQ(heli->GetFireState(), FireInit);
      continue;
    }
    EXPECT_EQ(heli->firedAt[0], enemy);
    EXPECT_EQ(heli->GetFireState(), FireDone);
    // After a shot the state is held for 5 s from the current time, and the command is used up.
    EXPECT_EQ(heli->GetFireStateDelay(), Time(Glob().time).AddSeconds(5));
    EXPECT_FALSE(weapons._fire._fireCommanded);
  }
}

// With no target set, AIFire resets the chosen weapon from 0 to -1 and does not fire.
TEST_F(HelicopterControlTest, AIFireWithoutATargetClearsTheFireState) {
  HcHeli *heli = New(50);
  Drive(heli);
  Arm(heli, "MGun", "RoundMag");
  WeaponsState &weapons = heli->GetWeaponsState();
  weapons._fire._weapon = 0;
  heli->recordFire = true;
  heli->AIFire(Crewed(heli));
  EXPECT_EQ(weapons._fire._weapon, -1);
  EXPECT_EQ(weapons._fire._fireTarget.GetLink(), nullptr);
  EXPECT_TRUE(heli->firedAt.empty());
}

TEST_F(HelicopterControlTest, AIShotIsRefusedWhenTheCommanderMayNotEngage) {
  HcHeli *heli = New(50);
  HcUnit *unit = Drive(heli);
  const int slot = Arm(heli, "MGun", "RoundMag");
  heli->aimed = 0.9f;
  heli->recordFire = true;
  TargetMinimal record(TargetAt(heli, Vector3P(0, 0, 300)));
  // The quality is already a good 0.9, so the refusal can only come from the commander's
  // semaphore. Afterwards the order is turned round: engaging is allowed but 0.5 is too poor, and
  // the shot is not tried.
  unit->SetSemaphore(AIBrain::SemaphoreWhite);
  EXPECT_EQ(heli->AIShootAt(Crewed(heli), slot, &record, true), PlaneOrHeli::AIShot::Refused);
  unit->SetSemaphore(AIBrain::SemaphoreYellow);
  heli->aimed = 0.5f;
  EXPECT_EQ(heli->AIShootAt(Crewed(heli), slot, &record, true), PlaneOrHeli::AIShot::NotTried);
  heli->aimed = 0.9f;
  EXPECT_EQ(heli->AIShootAt(Crewed(heli), slot, &record, true), PlaneOrHeli::AIShot::Fired);
  // The refused and the untried call must not have reached Fire.
  EXPECT_TRUE(heli->firedAt.size() == 1u);
}

TEST_F(HelicopterControlTest, TheNoFireReportReachesTheGroupAtMostEveryFiveSeconds) {
  HcHeli *heli = New(50);
  HcUnit *unit = Drive(heli);
  heli->ReportNoFire();
  EXPECT_EQ(heli->GetNoFireReportTime().Ms(), Time::EarliestMs) << "no group to tell";
  Ref<AIGroup> group = new AIGroup();
  group->AddUnit(unit);
  // The clock is global and is moved by hand below, so its value is kept and put back at the end.
  const int32_t saved = Glob().time;
  const int32_t t0 = 100000;
  const struct {
    int32_t at, reported;
  } steps[] = {{t0, t0}, {t0 + 4999, t0}, {t0 + 5000, t0 + 5000}};
  // The second step comes 1 ms too early and keeps the old report time; the third, exactly 5000 ms
  // after the first, reports again.
  for (const auto &step : steps) {
    Glob().time = step.at;
    heli->ReportNoFire();
    EXPECT_EQ(heli->GetNoFireReportTime().Ms(), step.reported) << step.at - t0;
  }
  const AutoArray<Ref<RadioMessage>> &queued = group->GetOrderChannel()->GetQueued();
  ASSERT_GE(queued.Size(), 1);
  // The last message in the queue is examined, so others queued before it do not matter.
  const auto *status = dynamic_cast<const RadioMessageFireStatus *>(queued[queued.Size() - 1].GetRef());
  ASSERT_NE(status, nullptr);
  EXPECT_FALSE(status->GetAnswer());
  // The queued messages are dropped and the unit is detached before the local group ends, because
  // the unit lives on in drivers until TearDown and must not keep a link to it.
  group->GetOrderChannel()->CancelAll(nullptr);
  Glob().time = saved;
  group->RemoveUnit(unit);
  unit->SetGroup(nullptr);
}

} // namespace
