// Firing of soldiers: the shot by ammunition kind, the player's zeroing,
// the reaction of a man who may not fire, when a soldier fires at all, the
// cues of his own shots, the recoil by posture, the weapon switch cost, the
// gun's elevation range, near misses, the reload move and the touch-off.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/ballistics.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/recoilFunction.hpp"
#include "lib/Entities/weaponObject.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landRayQueries.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/Soldiers/actionContext.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/soldier.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Soldiers/manAimFixture.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace {

// An absolute tolerance for each axis. It has to stay well below the smallest effect checked with
// it, the zeroing lift of about 0.0018.
constexpr float FiringTol = 1e-5f;

void FiringExpectNear(const Vector3P &actual, const Vector3P &expected, const std::string &what) {
  EXPECT_NEAR(actual.X(), expected.X(), FiringTol) << what;
  EXPECT_NEAR(actual.Y(), expected.Y(), FiringTol) << what;
  EXPECT_NEAR(actual.Z(), expected.Z(), FiringTol) << what;
}

// One call of a launcher: 'M' missile, 'S' shell, 'B' bullet.
struct FiringShot {
  char kind;
  int slot;
  // The position is in model space and the direction in world space. Only the missile launcher is
  // given a velocity; the others record VZero.
  Vector3P position, direction, velocity;
  bool remote, network;
};

// A soldier whose launchers record their calls and answer as told; a
// shell may hand out the shot the test made. The per-shot step can give
// the round back, so that the shot spends nothing.
class FiringSoldier : public Soldier {
public:
  using Soldier::Soldier;
  // The target and the place for the created shot are ignored, so a missile never hands a shot
  // back, even when the answer is true.
  bool FireMissile(const TurretContext &, int slot, const Vector3P &position, const Vector3P &direction,
                   const Vector3P &velocity, Object *, bool remote, bool network, Ref<Entity> *) override {
    shots.push_back({'M', slot, position, direction, velocity, remote, network});
    return answer;
  }
  bool FireShell(const TurretContext &, int slot, const Vector3P &position, const Vector3P &direction, Object *,
                 bool remote, bool network, Ref<Entity> *shot) override {
    shots.push_back({'S', slot, position, direction, VZero, remote, network});
    // The caller may pass no place for the shot. madeShot is handed out whatever the answer is,
    // and it is null unless a test set it.
    if (shot) *shot = madeShot;
    return answer;
  }
  bool FireBullet(const TurretContext &, int slot, const Vector3P &position, const Vector3P &direction, Object *,
                  bool remote, bool network, Ref<Entity> *) override {
    shots.push_back({'B', slot, position, direction, VZero, remote, network});
    return answer;
  }
  // The base step runs first and the round is put back afterwards, so the magazine ends one round
  // higher than a plain shot would leave it.
  void FireWeapon(const TurretContext &context, int slot, Magazine *magazine, Object *target, bool launch) override {
    Soldier::FireWeapon(context, slot, magazine, target, launch);
    if (refund && magazine) magazine->SetAmmo(magazine->GetAmmo() + 1);
  }
  void SetWater(bool contact, float depth) {
    _waterContact = contact;
    _waterDepth = depth;
  }
  // TouchOff stamps its time into this member, whatever the member's name suggests.
  Time LastTouchOff() const { return _lastShotAtAssignedTarget; }
  std::vector<FiringShot> shots;
  bool answer = true;
  bool refund = false;
  Ref<Entity> madeShot;
};

// A shot that counts the notices of a weapon firing without a round.
class FiringNoticedShot : public Entity {
public:
  FiringNoticedShot() : Entity(nullptr, nullptr, CreateObjectId{}) {}
  void OnFiredWithoutRound() override { ++notices; }
  int notices = 0;
};

// A scene that keeps the sounds asked for and where.
class FiringSoundScene : public SoundScene {
public:
  // The caller gets a real wave object to hold on to, so a test has to call UnloadSound on the man
  // before this scene goes out of scope.
  Ref<AbstractWave> OpenAndPlay(const char *name, Object *, bool, const Vector3P &position, const Vector3P &, float,
                                float, float) override {
    opened.push_back(name);
    positions.push_back(position);
    return new RecordingWave(name, true);
  }
  void AddSound(AbstractWave *) override {}
  void AdjustForSoundDelay(AbstractWave *) override {}
  std::vector<std::string> opened;
  std::vector<Vector3P> positions;
};

class FiringBlockingNetwork : public NetworkManager {
public:
  bool IsClientBlocked() const override { return true; }
};

// The "simulation" text picks the branch of FireByAmmoKind. Later checks rest on some numbers:
// "visibleFire" 2 and "audibleFire" 7 give a detectability of 7, and "hit" 5 and
// "indirectHitRange" 1 of FStroke give the value and the reach of a strike.
const char *const FiringAmmo = R"(
  class FBullet { simulation = "shotBullet"; hit = 5; cost = 1; visibleFire = 2; audibleFire = 7; };
  class FShell { simulation = "shotShell"; hit = 5; cost = 1; };
  class FRocket { simulation = "shotMissile"; hit = 5; cost = 1; };
  class FBomb { simulation = "shotPipeBomb"; hit = 5; cost = 1; };
  class FStroke { simulation = "shotStroke"; hit = 5; indirectHitRange = 1; cost = 1; };
  class FLaser { simulation = "laserDesignate"; hit = 0; cost = 1; };
)";
// FGrenadeMag and FMortarMag hold the same ammunition and differ in speed, 20 against 60.
// FStillMag has speed 0 for the zeroing without a correction, and FMag names the action that an AI
// man's reload plays.
const char *const FiringMagazines = R"(
  class FMag { count = 30; ammo = "FBullet"; initSpeed = 900; reloadAction = "ManActReloadMagazine"; };
  class FStillMag { count = 30; ammo = "FBullet"; initSpeed = 0; };
  class FGrenadeMag { count = 1; ammo = "FShell"; initSpeed = 20; };
  class FMortarMag { count = 1; ammo = "FShell"; initSpeed = 60; };
  class FRocketMag { count = 1; ammo = "FRocket"; initSpeed = 40; };
  class FBombMag { count = 1; ammo = "FBomb"; initSpeed = 0; };
  class FStrokeMag { count = 1; ammo = "FStroke"; };
  class FLaserMag { count = 1; ammo = "FLaser"; };
)";
// FRifle has two muzzles with one mode each and so takes two slots in a row. Its zoom and distance
// pairs feed the zeroing test, its light values the cue test, and its two recoil names the recoil
// test.
const char *const FiringWeapons = R"(
  class FRifle { type = 1; fireLightDuration = 0.1; fireLightIntensity = 0.2; muzzles[] = {"FRifleMuzzle", "FSecond"};
    class FRifleMuzzle { magazines[] = {"FMag", "FStillMag"}; modes[] = {"Single"}; opticsZoomMin = 0.1;
      opticsZoomMax = 0.5; distanceZoomMin = 300; distanceZoomMax = 100; drySound[] = {"click", 1, 1, 10};
      class Single { recoil = "kick"; recoilProne = "kickProne"; }; };
    class FSecond { magazines[] = {"FMag"}; modes[] = {"Single"}; class Single {}; }; };
  class FGrenade { type = 0; muzzles[] = {"this"}; magazines[] = {"FGrenadeMag"}; modes[] = {"this"}; };
  class FMortar { type = 1; muzzles[] = {"this"}; magazines[] = {"FMortarMag"}; modes[] = {"this"}; };
  class FLauncher { type = 4; muzzles[] = {"this"}; magazines[] = {"FRocketMag"}; modes[] = {"this"}; };
  class FPut { type = 0; muzzles[] = {"this"}; magazines[] = {"FBombMag"}; modes[] = {"this"}; };
  class FKnife { type = 0; muzzles[] = {"this"}; magazines[] = {"FStrokeMag"}; modes[] = {"this"}; };
  class FDesignator { type = 4096; muzzles[] = {"this"}; magazines[] = {"FLaserMag"}; modes[] = {"this"};
    useAsBinocular = 1; };
  class FPointer { type = 4096; muzzles[] = {"this"}; magazines[] = {"FLaserMag"}; modes[] = {"this"}; };
  class FGlasses { type = 4096; simulation = "Binocular"; muzzles[] = {"this"}; magazines[] = {}; modes[] = {"this"}; };
  class FPistol { type = 2; muzzles[] = {"this"}; magazines[] = {}; modes[] = {"this"}; };
)";
// The actions the moves' maps name.
const char *const FiringManActions = R"(  class ManActions { Default = ""; ThrowGrenade = ""; WeaponOn = ""; StrokeGun = "";
    StrokeFist = ""; BinocOn = ""; FireNotPossible = ""; HandGunOn = ""; ReloadMagazine = ""; };)";
// Every action the firing code starts has a move of its own in the
// standing map; the other maps set the postures.
const char *const FiringActions = R"(
    class StandActs { turnSpeed = 0; upDegree = 10; limitFast = 0; useFastMove = 0; Default = "Free";
      ThrowGrenade = "Throw"; WeaponOn = "Raise"; StrokeGun = "Strike"; StrokeFist = "Punch"; BinocOn = "Glass";
      FireNotPossible = "Refuse"; HandGunOn = "PistolUp"; ReloadMagazine = "Reloading"; };
    class FistActs { turnSpeed = 0; upDegree = 10; limitFast = 0; useFastMove = 0; Default = "Fists";
      StrokeFist = "Punch"; };
    class WeaponActs { turnSpeed = 0; upDegree = 1; limitFast = 0; useFastMove = 0; Default = "Aiming";
      WeaponOn = "Raise"; };
    class BinocActs { turnSpeed = 0; upDegree = 13; limitFast = 0; useFastMove = 0; Default = "Looking";
      BinocOn = "Glass"; WeaponOn = "Raise"; };
    class CombatActs { turnSpeed = 0; upDegree = 8; limitFast = 0; useFastMove = 0; Default = "Kneel";
      FireNotPossible = "Refuse"; HandGunOn = "PistolUp"; };)";
// Unarmed is repeated because AdjustConfig replaces the base fixture's line for it with this whole
// block. The moves inherit from Free and mostly differ by name alone, so that a test can tell
// which action was started; the rest change the action map or a single flag.
const char *const FiringStates = R"(
    class Unarmed : Free { disableWeapons = 1; };
    class Weary : Free { disableWeaponsLong = 1; };
    class Throw : Free {};
    class Raise : Free {};
    class Strike : Free {};
    class Punch : Free {};
    class Glass : Free {};
    class Refuse : Free {};
    class PistolUp : Free {};
    class Reloading : Free { connectFrom[] = {"Free", 1}; };
    class Fists : Free { Actions = "FistActs"; };
    class Aiming : Free { Actions = "WeaponActs"; enableMissile = 1; };
    class AimingBare : Free { Actions = "WeaponActs"; };
    class Looking : Free { Actions = "BinocActs"; };
    class Kneel : Free { Actions = "CombatActs"; aimPrecision = 0.3; };
    class Steady : Free { aimPrecision = 0.5; };)";

// The tests share one way of working: NewMan makes a recording soldier, Give and LoadInto arm him,
// Play puts him into a posture, and then ByKind, Fire, FireWeapon or ContextDone is called. The
// outcome is read from his recorded shots and from the pending move.
class ManFiringTest : public manaimtest::ManAimTest {
protected:
  // Each ReplaceOnce looks for a piece of the base configuration's text, spaces included, so a
  // change of that text has to be repeated here. The new classes go in right behind the opening
  // brace of their config class, ahead of the ones already there.
  std::string AdjustConfig(std::string text) const override {
    text = manaimtest::ReplaceOnce(
        text, "    class StandActs { turnSpeed = 0; upDegree = 10; limitFast = 0; useFastMove = 0; Default = \"Free\"; };",
        FiringActions);
    text = manaimtest::ReplaceOnce(text, "    class Unarmed : Free { disableWeapons = 1; };", FiringStates);
    text = manaimtest::ReplaceOnce(text, "  class ManActions { Default = \"\"; };", FiringManActions);
    text = manaimtest::ReplaceOnce(text, "class CfgAmmo {", std::string("class CfgAmmo {") + FiringAmmo);
    text = manaimtest::ReplaceOnce(text, "class CfgMagazines {", std::string("class CfgMagazines {") + FiringMagazines);
    text = manaimtest::ReplaceOnce(text, "class CfgWeapons {", std::string("class CfgWeapons {") + FiringWeapons);
    return manaimtest::ReplaceOnce(text, "  class BareMan : Man {}; };",
                                   "  class BareMan : Man {}; class StiffMan : Man { maxGunElev = 0; }; };");
  }
  void SetUp() override {
    ManAimTest::SetUp();
    // The generator is global, so the old state is kept for TearDown. The fixed seed makes the
    // random muzzle phases the same on each run.
    savedRandom = GRandGen;
    GRandGen = RandomGenerator(0, 2468);
  }
  void TearDown() override {
    GRandGen = savedRandom;
    // The world lets go of the player, the camera object and the interface before men releases the
    // soldiers these may point to.
    world.SetRealPlayer(nullptr);
    world.SetCameraOnObject(nullptr);
    world.SetInGameUI(nullptr);
    men.clear();
    // The shots started recoil curves read from this configuration.
    Recoils().Clear();
    ManAimTest::TearDown();
  }
  // The raw pointer stays valid until TearDown because men holds a reference. The capture only
  // keeps the lines logged during construction out of the test's output.
  FiringSoldier *NewMan(const char *move = "Free") {
    banktest::FrameLines quiet;
    Ref<FiringSoldier> man = new FiringSoldier(type, true);
    men.push_back(man);
    Play(man, move);
    return man;
  }
  int MoveOf(const char *name) const { return type->GetMovesType()->FindMove(name); }
  // The man is put into the move at once, without a transition. Tests that check the pending move
  // clear it themselves after this call and do not count on the reset for it.
  void Play(Man *man, const char *move, ActionContextBase *context = nullptr) {
    man->_moves.ResetMove(MoveOf(move), context);
  }
  // Adds the weapon; its first slot.
  static int Give(Man *man, const char *weapon) {
    banktest::FrameLines quiet;
    WeaponsState &state = man->GetWeaponsState();
    WeaponType *type = WeaponTypes().New(weapon);
    EXPECT_GE(state.AddWeapon(man, type, false, false), 0) << weapon;
    // Slots are compared by weapon type and the first match wins. For FRifle the result is the
    // slot of its first muzzle, and the result plus 1 is the second.
    for (int i = 0; i < state.CountSlots(); ++i)
      if (state.GetSlot(i)._weapon.GetRef() == type) return i;
    return -1;
  }
  // A full magazine of the name carried and loaded into the slot.
  static Magazine *LoadInto(Man *man, int slot, const char *magazine) {
    banktest::FrameLines quiet;
    WeaponsState &state = man->GetWeaponsState();
    const int index = state.AddMagazineByName(man, magazine);
    EXPECT_GE(index, 0) << magazine;
    Magazine *loaded = state.GetMagazines()[index];
    // A zero reload time lets the weapon fire right away; anything left here would make Fire
    // refuse the shot as one between shots.
    loaded->_reload = 0;
    // The magazine goes into the slot directly, past StartReloadMagazine and its move.
    state.GetSlot(slot)._magazine = loaded;
    return loaded;
  }
  // The context points into the man's own weapons state, so it must not outlive him.
  static TurretContext Own(Man *man) {
    TurretContext context;
    context._weapons = &man->GetWeaponsState();
    return context;
  }
  // Fires the slot's loaded magazine by its kind.
  static bool ByKind(FiringSoldier *man, int slot, FireReport *out = nullptr, const FireReport *given = nullptr) {
    // The branch is called directly and not through Fire, so the checks that Fire makes for the
    // network, the water and the reload time play no part. No round is booked either, and a test
    // may call this repeatedly with one magazine.
    Magazine *magazine = man->GetWeaponsState().GetSlot(slot)._magazine;
    return man->FireByAmmoKind(Own(man), slot, magazine, nullptr, given, out);
  }
  // A move of -1 means that nothing is pending, which is also what a fresh MotionPathItem holds.
  int Pending(const Man *man) const { return man->_moves._pendingMove.move; }
  const ActionContextDefault *PendingContext(const Man *man) const {
    // The cast gives null both for a pending move without a context and for a context of another
    // kind.
    return dynamic_cast<const ActionContextDefault *>(man->_moves._pendingMove.context.GetRef());
  }
  // The model direction is rotated into world space. Only the rotation applies, since a direction
  // has no place.
  static Vector3P Aim(const Man *man, int slot) {
    return man->Transform().Rotate(man->GetWeaponModelDirection(slot, true));
  }

  // The zeros are placeholders until SetUp stores the global generator's state here.
  RandomGenerator savedRandom{0, 0};
  std::vector<Ref<FiringSoldier>> men;
};

// ---- the shot by ammunition kind ----

TEST_F(ManFiringTest, BulletsFireAlongTheWeaponUnlessTheMoveForbidsAndRepeatAGivenShot) {
  FiringSoldier *man = NewMan();
  // The man is turned and moved away from the origin. With an identity transform, model space and
  // world space would agree and a mix-up of the two would go unseen.
  Matrix4P turn;
  turn.SetRotationY(0.4f);
  turn.SetPosition(Vector3P(3, 0, 4));
  man->SetTransform(turn);
  const int rifle = Give(man, "FRifle");
  LoadInto(man, rifle, "FMag");

  FireReport out;
  man->answer = true;
  EXPECT_TRUE(ByKind(man, rifle, &out));
  man->answer = false;
  EXPECT_FALSE(ByKind(man, rifle)) << "the answer is the shot's";
  ASSERT_EQ(man->shots.size(), 2u);
  const FiringShot &shot = man->shots[0];
  EXPECT_EQ(shot.kind, 'B');
  // The expected point is used as GetWeaponPosition returns it, in model space, although the
  // direction checked next is in world space.
  FiringExpectNear(shot.position, man->GetWeaponPosition(Own(man), rifle), "from the muzzle point");
  FiringExpectNear(shot.direction, Aim(man, rifle), "along the weapon");
  EXPECT_FALSE(shot.remote);
  EXPECT_FALSE(shot.network) << "bullets are not created on the network";
  FiringExpectNear(out.direction, shot.direction, "the record's direction");
  // The origin in the record is the man's place in the world and not the muzzle.
  FiringExpectNear(out.origin, Vector3P(3, 0, 4), "the record's origin");
  EXPECT_FLOAT_EQ(out.detectability, 7.0f) << "the larger of the fire's visibility and audibility";

  man->shots.clear();
  // The two moves forbid firing in different ways: Weary sets "disableWeaponsLong" and makes the
  // man react, while Unarmed sets "disableWeapons" and the call fails without a reaction.
  Play(man, "Weary");
  man->answer = true;
  EXPECT_FALSE(ByKind(man, rifle));
  EXPECT_EQ(Pending(man), MoveOf("Refuse")) << "a weary man reacts";
  Play(man, "Unarmed");
  // The reaction of the weary man is still pending and has to be cleared, or the check for -1
  // would see the old move.
  man->_moves._pendingMove = MotionPathItem();
  EXPECT_FALSE(ByKind(man, rifle));
  EXPECT_EQ(Pending(man), -1);
  EXPECT_TRUE(man->shots.empty());

  FireReport given;
  given.direction = Vector3P(0.6f, 0, 0.8f);
  // The man is still in Unarmed here. A given report passes over the move's ban, replaces the
  // weapon's direction with its own and marks the shot as remote.
  EXPECT_TRUE(ByKind(man, rifle, nullptr, &given)) << "a shot to repeat fires even so";
  ASSERT_EQ(man->shots.size(), 1u);
  FiringExpectNear(man->shots[0].direction, given.direction, "along the given direction");
  EXPECT_TRUE(man->shots[0].remote);
  EXPECT_FALSE(man->shots[0].network);
}

TEST_F(ManFiringTest, AGrenadeIsThrownByItsMoveOnceAndAMortarShellFiresAtOnce) {
  FiringSoldier *man = NewMan();
  const int grenade = Give(man, "FGrenade");
  LoadInto(man, grenade, "FGrenadeMag");
  // The answer is false because no shot exists yet. The move carries the slot in its context, and
  // the grenade leaves the hand in ContextDone when that move ends.
  EXPECT_FALSE(ByKind(man, grenade));
  EXPECT_TRUE(man->shots.empty());
  ASSERT_EQ(Pending(man), MoveOf("Throw"));
  const ActionContextDefault *context = PendingContext(man);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->function, 3);
  EXPECT_EQ(context->param, grenade);

  // While the throw plays, another call starts nothing.
  Play(man, "Throw", man->_moves._pendingMove.context);
  man->_moves._pendingMove = MotionPathItem();
  EXPECT_FALSE(ByKind(man, grenade));
  EXPECT_EQ(Pending(man), -1);
  EXPECT_TRUE(man->shots.empty());

  Play(man, "Free");
  const int mortar = Give(man, "FMortar");
  LoadInto(man, mortar, "FMortarMag");
  EXPECT_TRUE(ByKind(man, mortar));
  ASSERT_EQ(man->shots.size(), 1u);
  EXPECT_EQ(man->shots[0].kind, 'S');
  FiringExpectNear(man->shots[0].direction, Aim(man, mortar), "along the weapon");
  // Shells are created on the network, unlike bullets.
  EXPECT_TRUE(man->shots[0].network);
}

TEST_F(ManFiringTest, RocketsRaiseTheWeaponFirstAndFireOnlyWhenEveryMoveAllowsMissiles) {
  FiringSoldier *man = NewMan();
  const int launcher = Give(man, "FLauncher");
  LoadInto(man, launcher, "FRocketMag");
  EXPECT_FALSE(ByKind(man, launcher));
  EXPECT_EQ(Pending(man), MoveOf("Raise"));
  // Raising the weapon carries no context, so the end of this move fires nothing by itself and the
  // rocket needs another call once the weapon is up.
  EXPECT_EQ(man->_moves._pendingMove.context.GetRef(), nullptr);

  // AimingBare uses the same action map as Aiming and lacks only "enableMissile", so the refusal
  // comes from the flag and not from the posture.
  Play(man, "AimingBare");
  EXPECT_FALSE(ByKind(man, launcher)) << "a move without \"enableMissile\"";
  EXPECT_TRUE(man->shots.empty());

  Play(man, "Aiming");
  FireReport out;
  EXPECT_TRUE(ByKind(man, launcher, &out));
  ASSERT_EQ(man->shots.size(), 1u);
  const Vector3P d = man->GetWeaponModelDirection(launcher, true);
  EXPECT_EQ(man->shots[0].kind, 'M');
  // The launcher gets its velocity in model space, the plain model direction times the magazine's
  // 40, while the record's direction below is in world space.
  FiringExpectNear(man->shots[0].velocity, d * 40.0f, "the model-space velocity d x initSpeed");
  FiringExpectNear(out.direction, Aim(man, launcher), "the record's direction");
}

TEST_F(ManFiringTest, APipeBombIsLaidOnTheGroundInFrontAndArmsTheTouchOffUnderAnotherWeapon) {
  Landscape land(GEngine, &world, true);
  Landscape *previous = GLandscape;
  // The height of the ground is read through the global landscape. The old one is put back at the
  // end, before the local object is destroyed.
  GLandscape = &land;
  ASSERT_TRUE(land.SetDimensions(16, 16, 16, 16, Landscape::DefaultLandGrid));
  FiringSoldier *man = NewMan();
  Matrix4P turn;
  turn.SetRotationY(0.7f);
  turn.SetPosition(Vector3P(20, 0.3f, 30));
  man->SetTransform(turn);
  const int rifle = Give(man, "FRifle");
  const int put = Give(man, "FPut");
  LoadInto(man, put, "FBombMag");
  const AmmoType *ammo = man->GetWeaponsState().GetAmmoType(put);
  ASSERT_NE(ammo, nullptr);
  // One bomb is handed out for both layings, so the list later holds the same object twice.
  man->madeShot = new PipeBomb(man, const_cast<AmmoType *>(ammo));

  man->GetWeaponsState()._currentWeapon = put;
  EXPECT_TRUE(ByKind(man, put));
  ASSERT_EQ(man->shots.size(), 1u);
  // The point starts half a metre ahead of the man and half a metre above him, at a height of 0.8.
  // That height is only where the search for the surface starts; the next line replaces it with
  // the surface itself.
  Vector3P at = Vector3P(20, 0.3f, 30) + turn.Direction() * 0.5f + Vector3P(0, 0.5f, 0);
  at[1] = land.RoadSurfaceYPos(at);
  FiringExpectNear(man->shots[0].position, man->PositionWorldToModel(at), "on the surface in model space");
  FiringExpectNear(man->shots[0].direction, turn.Direction(), "along the man");
  ASSERT_EQ(man->_pipeBombs.Size(), 1);
  EXPECT_EQ(man->_pipeBombs[0].GetRef(), man->madeShot.GetRef());
  // Laying a bomb lists it in any case, but the touch-off is armed only if another weapon is
  // current. That is why the same call with the rifle in hand sets the flag below.
  EXPECT_FALSE(man->_pipeBombsReady) << "laid with the bomb in hand";
  EXPECT_FALSE(man->CanTouchOff());

  man->GetWeaponsState()._currentWeapon = rifle;
  EXPECT_TRUE(ByKind(man, put));
  EXPECT_EQ(man->_pipeBombs.Size(), 2);
  EXPECT_TRUE(man->_pipeBombsReady);
  EXPECT_TRUE(man->CanTouchOff());

  man->answer = false;
  EXPECT_FALSE(ByKind(man, put));
  EXPECT_EQ(man->_pipeBombs.Size(), 2) << "no shot, nothing listed";
  // The bomb and the list entries are released while this landscape is still the global one.
  man->madeShot.Free();
  man->_pipeBombs.Clear();
  GLandscape = previous;
}

TEST_F(ManFiringTest, AStrikeStartsItsMoveWithTheSlotAndFallsBackToTheFist) {
  FiringSoldier *man = NewMan();
  const int knife = Give(man, "FKnife");
  LoadInto(man, knife, "FStrokeMag");
  // The standing map names both strikes and the gun strike is taken. The map of Fists has no
  // "StrokeGun", which leaves "StrokeFist" and so the Punch move.
  const struct {
    const char *move, *expected;
  } cases[] = {{"Free", "Strike"}, {"Fists", "Punch"}};
  for (const auto &c : cases) {
    Play(man, c.move);
    man->_moves._pendingMove = MotionPathItem();
    EXPECT_FALSE(ByKind(man, knife)) << c.move;
    EXPECT_EQ(Pending(man), MoveOf(c.expected)) << c.move;
    const ActionContextDefault *context = PendingContext(man);
    ASSERT_NE(context, nullptr) << c.move;
    EXPECT_EQ(context->function, 3);
    // The slot has to ride along, because ContextDone learns from this number alone which weapon
    // strikes.
    EXPECT_EQ(context->param, knife);
  }
  EXPECT_TRUE(man->shots.empty());
}

TEST_F(ManFiringTest, TheLaserSwitchFlipsOnlyInTheDesignatorsPosture) {
  FiringSoldier *man = NewMan();
  const int glass = Give(man, "FDesignator");
  const int pointer = Give(man, "FPointer");
  LoadInto(man, glass, "FLaserMag");
  LoadInto(man, pointer, "FLaserMag");
  // The designator, with "useAsBinocular" 1, works in the looking posture; the pointer, without
  // it, works with the weapon raised. In another posture the call starts the move to the right one
  // and leaves the laser as it was.
  const struct {
    int slot;
    const char *move;
    bool flips;
    const char *started;
  } cases[] = {{glass, "Looking", true, nullptr},
               {glass, "Free", false, "Glass"},
               {pointer, "Aiming", true, nullptr},
               {pointer, "Looking", false, "Raise"},
               {pointer, "Free", false, "Raise"}};
  for (const auto &c : cases) {
    Play(man, c.move);
    man->_moves._pendingMove = MotionPathItem();
    // The state is read anew for each row, because a flip in one row carries over into the next.
    const bool before = man->GetWeaponsState()._laserTargetOn;
    // The answer is false even when the laser flips, as no shot is made.
    EXPECT_FALSE(ByKind(man, c.slot)) << c.move;
    EXPECT_EQ(man->GetWeaponsState()._laserTargetOn != before, c.flips) << c.slot << " " << c.move;
    EXPECT_EQ(Pending(man), c.started ? MoveOf(c.started) : -1) << c.slot << " " << c.move;
  }
  EXPECT_TRUE(man->shots.empty());
}

TEST_F(ManFiringTest, AKindWithoutABranchIsReported) {
  FiringSoldier *man = NewMan();
  const int rifle = Give(man, "FRifle");
  LoadInto(man, rifle, "FMag");
  auto *ammo = const_cast<AmmoType *>(man->GetWeaponsState().GetAmmoType(rifle));
  // The ammunition type is shared by all magazines that use it, so the kind is put back right
  // after the call.
  ammo->simulation = AmmoShotRocket;
  banktest::FrameLines lines;
  EXPECT_FALSE(ByKind(man, rifle));
  ammo->simulation = AmmoShotBullet;
  EXPECT_EQ(lines.Count("error: lib/soldierOld(19401) : Unknown ammo used."), 1)
      << ::testing::PrintToString(lines.lines);
  EXPECT_TRUE(man->shots.empty());
}

// ---- zeroing ----

TEST_F(ManFiringTest, ThePlayersBulletsRiseByTheZeroingDistanceOfTheFieldOfView) {
  // The distance runs linearly between the two zoom limits and stops at them. For 0.3 it is 300 +
  // (0.3 - 0.1) / (0.5 - 0.1) x (100 - 300) = 200; for 0.9 it stays at 100 and for 0.01 at 300.
  // Equal limits, as in the last row, would divide by zero, and the first distance is taken.
  const struct {
    float fov, fov0, fov1, d0, d1, expected;
  } maps[] = {{0.1f, 0.1f, 0.5f, 300, 100, 300}, {0.3f, 0.1f, 0.5f, 300, 100, 200}, {0.9f, 0.1f, 0.5f, 300, 100, 100},
              {0.01f, 0.1f, 0.5f, 300, 100, 300}, {0.4f, 0.3f, 0.3f, 250, 500, 250}};
  for (const auto &m : maps)
    EXPECT_FLOAT_EQ(Soldier::ZeroingDistance(m.fov, m.fov0, m.fov1, m.d0, m.d1), m.expected) << m.fov;

  FiringSoldier *man = NewMan();
  const int rifle = Give(man, "FRifle");
  LoadInto(man, rifle, "FMag");
  // A field of view of 0.1 is the muzzle's lower zoom limit, which maps to 300 m. The first shot
  // is fired before the man is the player and serves as the uncorrected one.
  man->_zoom._camFOV = 0.1f;
  ByKind(man, rifle);
  world.SetRealPlayer(man);
  ByKind(man, rifle);
  ASSERT_EQ(man->shots.size(), 2u);
  const Vector3P lift = man->shots[1].direction - man->shots[0].direction;
  // The flight takes 300 / 900 s, in which the bullet drops by 4.9033 x (1/3)^2 = 0.545 m, half of
  // gravity times the time squared. Spread over 300 m this is a rise of 0.001816 for the
  // direction.
  FiringExpectNear(lift, man->Transform().Rotate(Vector3P(0, 0.0018160f, 0)), "4.9033 x 300 / 900^2 up");

  man->shots.clear();
  LoadInto(man, rifle, "FStillMag");
  // The man is still the player here, so the missing correction comes from the speed of 0, which
  // could not be a divisor.
  ByKind(man, rifle);
  ASSERT_EQ(man->shots.size(), 1u);
  FiringExpectNear(man->shots[0].direction, Aim(man, rifle), "no \"initSpeed\", no correction");
}

// ---- a man who may not fire ----

TEST_F(ManFiringTest, FireNotPossibleUsesThePressAndPicksTheMoveOrThePrimaryWeapon) {
  FiringSoldier *man = NewMan();
  const int rifle = Give(man, "FRifle");
  const int pistol = Give(man, "FPistol");
  const int press = FindUserAction("DefaultAction");
  ASSERT_GE(press, 0);
  // The press is fed in before the call, so a later false from GetActionToDo shows that
  // FireNotPossible consumed it.
  GInput().FeedActionPress(press);
  man->FireNotPossible();
  EXPECT_FALSE(GInput().GetActionToDo(press)) << "the press is used up";
  EXPECT_EQ(Pending(man), MoveOf("Refuse"));

  man->SelectHandGun(true);
  man->GetWeaponsState()._currentWeapon = pistol;
  man->FireNotPossible();
  EXPECT_EQ(Pending(man), MoveOf("PistolUp")) << "standing with the handgun";
  EXPECT_EQ(man->GetWeaponsState()._currentWeapon, pistol);

  // The map of Kneel also names "HandGunOn", so it is the posture, "upDegree" 8 against 10, that
  // decides here and not a missing action. The handgun is given up for the rifle.
  Play(man, "Kneel");
  man->FireNotPossible();
  EXPECT_EQ(Pending(man), MoveOf("Refuse"));
  EXPECT_EQ(man->GetWeaponsState()._currentWeapon, rifle) << "the primary weapon in another posture";

  // The map of Aiming has no entry for "FireNotPossible", so there is no move to start and none
  // may be left pending.
  Play(man, "Aiming");
  man->_moves._pendingMove = MotionPathItem();
  man->FireNotPossible();
  EXPECT_EQ(Pending(man), -1) << "a map without the action";
}

// ---- when a soldier fires ----

TEST_F(ManFiringTest, FireRefusesBlockedClientsBadSlotsAndDeepWater) {
  FiringSoldier *man = NewMan();
  const int rifle = Give(man, "FRifle");
  LoadInto(man, rifle, "FMag");
  {
    FiringBlockingNetwork blocking;
    // The previous manager is put back inside this block, before the blocking one is destroyed.
    NetworkManager *previous = NetworkManager::SetInstance(&blocking);
    EXPECT_FALSE(man->Fire(Own(man), rifle, nullptr));
    NetworkManager::SetInstance(previous);
  }
  EXPECT_FALSE(man->Fire(Own(man), 99, nullptr));
  EXPECT_TRUE(man->shots.empty());

  // The depth a man can fire in depends on his posture: standing he fires at 0.5 but not at 1.0,
  // prone he fires at 0.1 but no longer at 0.3.
  const struct {
    const char *move;
    float depth;
    bool fires;
  } waters[] = {{"Free", 0.5f, true}, {"Prone", 0.3f, false}, {"Free", 1.0f, false}, {"Prone", 0.1f, true}};
  for (const auto &w : waters) {
    // A new magazine for each row starts with 30 rounds and no reload time, so one booked shot
    // leaves 29 and earlier rows have no influence.
    Magazine *magazine = LoadInto(man, rifle, "FMag");
    Play(man, w.move);
    man->SetWater(true, w.depth);
    man->shots.clear();
    EXPECT_EQ(man->Fire(Own(man), rifle, nullptr), w.fires) << w.move << " " << w.depth;
    EXPECT_EQ(man->shots.size(), w.fires ? 1u : 0u);
    EXPECT_EQ(magazine->GetAmmo(), w.fires ? 29 : 30) << "a shot is booked";
  }
}

TEST_F(ManFiringTest, ABinocularOfTheCamerasManIsTheInterfaces) {
  FiringSoldier *man = NewMan();
  const int glasses = Give(man, "FGlasses");
  const int rifle = Give(man, "FRifle");
  LoadInto(man, rifle, "FMag");
  Ref<InGameUI> ui = new InGameUI();
  world.SetInGameUI(ui);
  // Fire is asked for the rifle's slot, but the current weapon decides: with the binocular in hand
  // the call answers true and makes no shot, whether or not the interface is told.
  man->GetWeaponsState()._currentWeapon = glasses;
  EXPECT_TRUE(man->Fire(Own(man), rifle, nullptr));
  EXPECT_EQ(ui->BinocularUses(), 0) << "not the camera's man";
  world.SetCameraOnObject(man);
  EXPECT_TRUE(man->Fire(Own(man), rifle, nullptr));
  EXPECT_EQ(ui->BinocularUses(), 1);
  EXPECT_TRUE(man->shots.empty());
}

TEST_F(ManFiringTest, AShotThatSpendsNoRoundNotifiesTheLastShotOnce) {
  FiringSoldier *man = NewMan();
  const int rifle = Give(man, "FRifle");
  LoadInto(man, rifle, "FMag");
  Ref<FiringNoticedShot> last = new FiringNoticedShot();
  man->GetWeaponsState()._lastShot = last.GetRef();
  EXPECT_TRUE(man->Fire(Own(man), rifle, nullptr));
  EXPECT_EQ(last->notices, 0) << "a round was spent";
  // The first shot may have left a reload time, and with it Fire would refuse before the part
  // under test is reached.
  man->GetWeaponsState().GetSlot(rifle)._magazine->_reload = 0;
  // From here on the per-shot step gives the round back, so the magazine holds as many rounds
  // after the shot as before. That is the case in which the last shot is told.
  man->refund = true;
  EXPECT_TRUE(man->Fire(Own(man), rifle, nullptr));
  EXPECT_EQ(last->notices, 1);

  // The refund is still on, but a launcher that answers false leaves no shot to book and the
  // notice is not repeated.
  man->answer = false;
  man->GetWeaponsState().GetSlot(rifle)._magazine->_reload = 0;
  EXPECT_FALSE(man->Fire(Own(man), rifle, nullptr)) << "no shot made, none booked";
  EXPECT_EQ(last->notices, 1);
}

TEST_F(ManFiringTest, AnEmptyOrMissingMagazineClicksDryALoadedOneBetweenShotsDoesNot) {
  FiringSoundScene scene;
  SoundScene *previous = GSoundScene;
  GSoundScene = &scene;
  FiringSoldier *man = NewMan();
  const int rifle = Give(man, "FRifle");
  Magazine *magazine = LoadInto(man, rifle, "FMag");

  // The magazine is full and only the reload time has not run out. This refusal has to stay
  // silent, or holding the trigger would click between shots.
  magazine->_reload = 0.5f;
  EXPECT_FALSE(man->Fire(Own(man), rifle, nullptr));
  EXPECT_TRUE(scene.opened.empty()) << "between shots";

  magazine->_reload = 0;
  magazine->SetAmmo(0);
  EXPECT_FALSE(man->Fire(Own(man), rifle, nullptr));
  // The configuration says "click"; the sound is opened with the ".wss" ending added.
  ASSERT_EQ(scene.opened, std::vector<std::string>({"click.wss"}));
  // The weapon point comes in model space and is transformed here, because sounds are placed in
  // the world.
  FiringExpectNear(scene.positions[0], man->Transform().FastTransform(man->GetWeaponPosition(Own(man), rifle)),
                   "at the weapon point");
  // Dropping the first wave lets the next dry shot open a new one, which the count of 2 below
  // relies on.
  man->UnloadSound();

  man->GetWeaponsState().GetSlot(rifle)._magazine = nullptr;
  {
    banktest::FrameLines lines;
    EXPECT_FALSE(man->Fire(Own(man), rifle, nullptr));
    // Without a magazine the weapon, the muzzle and the mode are logged, in this order, and the
    // click follows as for an empty magazine.
    EXPECT_EQ(lines.lines, std::vector<std::string>({"log: Fire weapon FRifle", "log: Fire muzzle FRifleMuzzle",
                                                     "log: Fire mode Single"}));
  }
  EXPECT_EQ(scene.opened.size(), 2u);
  EXPECT_TRUE(man->shots.empty());
  // The man gives up his wave while the local scene is still the global one.
  man->UnloadSound();
  GSoundScene = previous;
}

// ---- the cues of a shot ----

TEST_F(ManFiringTest, ABulletLightsTheMuzzleWithANewPhaseAGrenadeShowsNothing) {
  FiringSoldier *man = NewMan();
  const int rifle = Give(man, "FRifle");
  Magazine *magazine = LoadInto(man, rifle, "FMag");
  WeaponsState &state = man->GetWeaponsState();
  // The fire shows until the frame after the shot: fired in frame 41, it ends with 42.
  world.SetFrameNumber(41);
  // The per-shot step is called directly, so the cues are checked without a launcher being
  // involved.
  man->FireWeapon(Own(man), rifle, magazine, nullptr, false);
  EXPECT_TRUE(man->_gunFlashStart);
  EXPECT_EQ(man->_weaponProxyObject.GetRef(), static_cast<Object *>(state.GetSlot(rifle)._weapon->GetObject()));
  EXPECT_FLOAT_EQ(state._mGunClouds.GetTimeToLive(), 0.1f);
  EXPECT_FLOAT_EQ(state._mGunFire.GetLightIntensity(), 0.2f);
  EXPECT_FLOAT_EQ(state._mGunFire.GetTimeToLight(), 0.3f) << "three times the duration";
  EXPECT_EQ(state._mGunFireUntilFrame, 42);

  // There are three phases, 0 to 2, and two shots in a row must differ, so that the flash visibly
  // changes. Twenty shots make a chance pass unlikely, and the fixed seed keeps the result stable.
  int last = state._mGunFirePhase;
  for (int i = 0; i < 20; ++i) {
    man->FireWeapon(Own(man), rifle, magazine, nullptr, false);
    EXPECT_NE(state._mGunFirePhase, last);
    EXPECT_GE(state._mGunFirePhase, 0);
    EXPECT_LE(state._mGunFirePhase, 2);
    last = state._mGunFirePhase;
  }

  // Without a weapon type the configured light of 0.1 and 0.2 cannot be read, and fixed values
  // take its place.
  state.GetSlot(rifle)._weapon = nullptr;
  man->FireWeapon(Own(man), rifle, magazine, nullptr, false);
  EXPECT_FLOAT_EQ(state._mGunFire.GetLightIntensity(), 0.012f) << "without a weapon type";
  EXPECT_FLOAT_EQ(state._mGunFire.GetTimeToLight(), 0.15f);

  // A second man is needed, since the flash flag of the first is still set from his bullets.
  FiringSoldier *thrower = NewMan();
  const int grenade = Give(thrower, "FGrenade");
  Magazine *thrown = LoadInto(thrower, grenade, "FGrenadeMag");
  thrower->FireWeapon(Own(thrower), grenade, thrown, nullptr, false);
  EXPECT_FALSE(thrower->_gunFlashStart);
  EXPECT_LT(thrower->GetWeaponsState()._gunClouds.GetTimeToLive(), 0);
}

TEST_F(ManFiringTest, TheRecoilCurveFollowsTheAimPrecision) {
  // Kneel is not a prone move, yet it gets the prone curve: its "aimPrecision" of 0.3 decides. At
  // 0.5 the normal curve is used, so the limit lies between the two.
  FiringSoldier *man = NewMan("Kneel");
  const int rifle = Give(man, "FRifle");
  EXPECT_EQ(std::string(man->GetRecoilName(Own(man), rifle).Data()), "kickProne");
  Play(man, "Steady");
  EXPECT_EQ(std::string(man->GetRecoilName(Own(man), rifle).Data()), "kick");
  // A slot out of range gives an empty name and is not read.
  EXPECT_TRUE(man->GetRecoilName(Own(man), 99).IsEmpty());
}

// ---- switching weapons and the elevation range ----

TEST_F(ManFiringTest, TheSwitchCostAddsTheSlotChangeAndTheMagazinesExtra) {
  FiringSoldier *man = NewMan();
  const int rifle = Give(man, "FRifle");
  const int launcher = Give(man, "FLauncher");
  const int glasses = Give(man, "FGlasses");
  const int grenade = Give(man, "FGrenade");
  const int put = Give(man, "FPut");
  LoadInto(man, launcher, "FRocketMag");
  LoadInto(man, grenade, "FGrenadeMag");
  LoadInto(man, put, "FBombMag");
  // The time is the cost of the change plus the magazine's extra. A rocket adds 2.5, a grenade 1
  // and a pipe bomb 5; changing within the same kind costs 0.3, to an item 0.7 and from rifle to
  // launcher 1.5. Rifle to launcher with rockets is therefore 1.5 + 2.5 = 4. With no current
  // weapon, the posture stands in for it.
  const struct {
    int current;
    const char *move;
    int slot;
    float seconds;
    const char *what;
  } cases[] = {{rifle, "Free", launcher, 4.0f, "rifle to launcher with rockets"},
               {rifle, "Free", glasses, 0.7f, "rifle to an item"},
               {rifle, "Free", rifle + 1, 0.3f, "the rifle's second muzzle"},
               {grenade, "Free", grenade, 1.0f, "the current weapon with a grenade"},
               {-1, "Aiming", launcher, 0.3f + 2.5f, "no current weapon in the weapon posture, the same flags"},
               {-1, "Kneel", launcher, 4.0f, "no current weapon in a rifle posture"},
               {rifle, "Free", put, 0.7f + 5.0f, "pipe bombs"}};
  for (const auto &c : cases) {
    Play(man, c.move);
    man->GetWeaponsState()._currentWeapon = c.current;
    // The start value of -1 is not a possible cost, so a call that left the time unset would be
    // noticed.
    float seconds = -1;
    // The returned factor is separate from the time: without a target it is 1, and with one it
    // depends on the angle of fire.
    EXPECT_FLOAT_EQ(man->WeaponSwitchCost(Own(man), c.slot, seconds, nullptr), 1.0f) << c.what;
    EXPECT_FLOAT_EQ(seconds, c.seconds) << c.what;
  }
  Ref<Entity> above = new Entity(nullptr, nullptr, CreateObjectId{});
  above->SetPosition(Vector3P(0, 100, 0));
  float seconds = 0;
  EXPECT_EQ(man->WeaponSwitchCost(Own(man), rifle, seconds, above), 0.0f) << "a target straight up";
}

TEST_F(ManFiringTest, TheFireAngleFactorFallsFromHalfTheSlopeToTheLimit) {
  FiringSoldier *man = NewMan();
  const TurretContext context = Own(man);
  // The slope, height over horizontal distance, is compared with a limit of about 1.0472. Up to
  // half of it, 0.5236, the factor is 1; from there it falls evenly to 0 at the limit, so 0.9425,
  // nine tenths of it, gives (1 - 0.9) / 0.5 = 0.2. The sign does not matter, nor does a turn to
  // the side. Vertical and zero directions have no horizontal part to divide by and give 0.
  const struct {
    Vector3P direction;
    float expected;
  } cases[] = {{Vector3P(0, 1, 0), 0},          {Vector3P(0, -1, 0), 0},     {Vector3P(0, 0.5236f, 1), 1},
               {Vector3P(0, 0.9425f, 1), 0.2f}, {Vector3P(0, -0.9425f, 1), 0.2f}, {Vector3P(0, 1.2f, 1), 0},
               {Vector3P(0.6f, 0, 0.8f), 1},    {Vector3P(0, 0, 0), 0}};
  for (const auto &c : cases)
    EXPECT_NEAR(man->FireAngleInRange(context, 0, c.direction), c.expected, 1e-4f) << c.direction.Y();

  // A type that cannot raise the gun still fires level, without 0 / 0.
  Ref<ManType> stiffType = Load("StiffMan", true);
  // With a limit of 0 the half and the full limit coincide, and the width of the falling part
  // would be the 0 to divide by. A level shot still gets 1, and the slightest slope gives 0.
  ASSERT_EQ(stiffType->GetMaxGunElev(), 0.0f);
  Ref<FiringSoldier> stiff = new FiringSoldier(stiffType, true);
  EXPECT_EQ(stiff->FireAngleInRange(Own(stiff), 0, Vector3P(0, 0, 1)), 1.0f);
  EXPECT_EQ(stiff->FireAngleInRange(Own(stiff), 0, Vector3P(0, 0.1f, 1)), 0.0f);
}

// ---- near misses ----

TEST_F(ManFiringTest, ANearMissTiresByTheInverseEnduranceOverTheDistance) {
  FiringSoldier *man = NewMan();
  // The distance of a miss is measured from the camera position and not from the man's origin, so
  // the misses below are placed relative to this point.
  man->_cameraPositionWorld = Vector3P(1, 2, 3);
  // The man tires by 0.25 times the amount over the distance, and a distance below 1 counts as 1:
  // at 0.5 m it is 0.25, at 10 m 0.025. The result stays between 0 and 1, so 0.9 + 0.25 ends at 1
  // and 0.3 - 2.5 ends at 0.
  const struct {
    float distance, amount, before, after;
  } cases[] = {{0.5f, 1, 0, 0.25f}, {10, 1, 0, 0.025f}, {0.5f, 1, 0.9f, 1.0f}, {0.5f, -10, 0.3f, 0}};
  for (const auto &c : cases) {
    man->_tired = c.before;
    man->OnNearMiss(Vector3P(1, 2, 3 + c.distance), c.amount);
    EXPECT_NEAR(man->_tired, c.after, 1e-6f) << c.distance << " " << c.amount;
  }
}

// ---- reloading ----

TEST_F(ManFiringTest, AnAIManReloadsWithTheMagazinesMoveThePlayerAtOnce) {
  FiringSoldier *man = NewMan();
  const int rifle = Give(man, "FRifle");
  WeaponsState &state = man->GetWeaponsState();
  // The magazine is only carried and not loaded, unlike after LoadInto, because loading it is what
  // is tested here.
  const int index = state.AddMagazineByName(man, "FMag");
  Magazine *magazine = state.GetMagazines()[index];
  // A value other than 0 is set so that the reset by the reload can be seen.
  state.GetSlot(rifle)._attachValue = 1;
  Ref<AIUnit> unit = new AIUnit(man);
  man->SetBrain(unit);

  EXPECT_TRUE(man->StartReloadMagazine(state, rifle, index));
  // The move is on its way, the context riding with it.
  ASSERT_GT(man->_moves._queue.Size(), 0);
  // The last entry is the goal; moves leading up to it may stand before it in the queue.
  const MotionPathItem &planned = man->_moves._queue[man->_moves._queue.Size() - 1];
  EXPECT_EQ(planned.move, MoveOf("Reloading"));
  // The reference is copied because planned points into the queue, and the Play below resets the
  // moves while the context is still needed.
  const Ref<ActionContextBase> held = planned.context;
  const auto *context = dynamic_cast<const ActionContextDefault *>(held.GetRef());
  ASSERT_NE(context, nullptr) << "the move plays with the reload context";
  EXPECT_EQ(context->function, 2);
  // The context names the magazine by its creator and id and not by its index, which could change
  // while the move plays.
  EXPECT_EQ(context->param, magazine->_creator);
  EXPECT_EQ(context->param2, magazine->_id);
  EXPECT_EQ(std::string(context->param3.Data()), "FRifle|FRifleMuzzle");
  EXPECT_EQ(state.GetSlot(rifle)._attachValue, 0);
  EXPECT_EQ(state.GetSlot(rifle)._magazine.GetRef(), nullptr) << "loaded when the move ends";
  Play(man, "Reloading", held);
  EXPECT_FALSE(man->StartReloadMagazine(state, rifle, index)) << "during a reload";

  // The man has to leave the reload move first, or the next call would be refused like the one
  // before it.
  Play(man, "Free");
  // Without a brain and as the real player the man takes the other path: the magazine is in its
  // slot when the call returns, and no action is in progress.
  man->SetBrain(nullptr);
  world.SetRealPlayer(man);
  EXPECT_TRUE(man->StartReloadMagazine(state, rifle, index));
  EXPECT_EQ(state.GetSlot(rifle)._magazine.GetRef(), magazine) << "the armed entity's reload";
  EXPECT_EQ(man->GetActionInProgress(), nullptr);
}

// ---- touching off ----

TEST_F(ManFiringTest, TouchOffSetsOffTheNearBombsAndDropsGoneEntries) {
  FiringSoldier *man = NewMan();
  const int put = Give(man, "FPut");
  LoadInto(man, put, "FBombMag");
  AmmoType *ammo = const_cast<AmmoType *>(man->GetWeaponsState().GetAmmoType(put));
  Ref<PipeBomb> nearBomb = new PipeBomb(man, ammo), farBomb = new PipeBomb(man, ammo), gone = new PipeBomb(man, ammo),
                 nextToGone = new PipeBomb(man, ammo);
  // The man stands at the origin, so these are the distances themselves. The bomb at 50 m goes off
  // and the one at 301 m stays, both in the world and in the list.
  nearBomb->SetPosition(Vector3P(0, 0, 50));
  farBomb->SetPosition(Vector3P(0, 0, 301));
  gone->SetPosition(Vector3P(0, 0, 5));
  nextToGone->SetPosition(Vector3P(0, 0, 6));
  // The entity is marked as gone but still referenced, so the list has to drop it by its mark and
  // not because a reference became null.
  gone->SetDelete();
  Ref<Entity> notABomb = new Entity(nullptr, nullptr, CreateObjectId{});
  // The gone bomb comes first and a live one right behind it. A loop that removed an entry and
  // still moved on would skip that neighbour. The entity that is no bomb has to leave the list
  // too.
  for (Entity *entry : {static_cast<Entity *>(gone), static_cast<Entity *>(nextToGone), notABomb.GetRef(),
                        static_cast<Entity *>(farBomb), static_cast<Entity *>(nearBomb)})
    man->_pipeBombs.Add(Ref<Entity>(entry));
  EXPECT_FALSE(man->CanTouchOff()) << "not armed";
  man->_pipeBombsReady = true;
  EXPECT_TRUE(man->CanTouchOff());
  // The time is set just before the call, so the stamp read below can only be this one.
  Glob().time = 9000;
  man->TouchOff();
  EXPECT_TRUE(nearBomb->IsTouchedOff());
  EXPECT_TRUE(nextToGone->IsTouchedOff()) << "the entry after a removed one is visited";
  EXPECT_FALSE(farBomb->IsTouchedOff());
  // Bombs that went off are taken from the list along with the gone ones, so only the far bomb can
  // be touched off later.
  ASSERT_EQ(man->_pipeBombs.Size(), 1);
  EXPECT_EQ(man->_pipeBombs[0].GetRef(), farBomb.GetRef());
  EXPECT_EQ(man->LastTouchOff().Ms(), 9000);
  man->_pipeBombs.Clear();
  EXPECT_FALSE(man->CanTouchOff());
}

// ---- the shot at the end of a throwing or striking move ----

// Segment queries that answer the hits a test sets and keep each segment.
class FiringStrikeQueries : public LandRayQueries {
public:
  void ObjectCollision(Landscape &, CollisionBuffer &result, const Object *ignore1, const Object *,
                       const Vector3P &from, const Vector3P &to, float radius, int32_t, int32_t) const override {
    asked.push_back({from, to, radius});
    ignored = ignore1;
    // The hits are handed out whatever the segment is, so a test has to check the segment itself
    // through asked.
    for (const CollisionInfo &hit : answer) result.Add(hit);
  }
  struct Segment {
    Vector3P from, to;
    float radius;
  };
  // The query is a const method, so what it records has to be mutable.
  mutable std::vector<Segment> asked;
  mutable const Object *ignored = nullptr;
  std::vector<CollisionInfo> answer;
};

// A landscape that keeps the hits it is asked to apply.
class FiringStrikeLandscape : public Landscape {
public:
  using Landscape::Landscape;
  // The hit is only recorded and the base method is not called, so nothing is damaged.
  void ApplyShotHit(EntityAI *shooter, Shot *, Object *surface, const HitInfo &info, Object *hitObject,
                    int component, float energy, float coefficient) override {
    hits.push_back({shooter, surface, hitObject, info.position, info.hit, component, energy, coefficient});
  }
  // The order has to match the braces in ApplyShotHit, where several neighbours have types that
  // convert into each other.
  struct Hit {
    EntityAI *shooter;
    Object *surface, *object;
    Vector3P position;
    float value;
    int component;
    float energy, coefficient;
  };
  std::vector<Hit> hits;
};

// Function 3 is the context that throwing and striking moves carry: when the move ends,
// ContextDone fires the slot held in param.
Ref<ActionContextDefault> FiringContext(int function, int slot) {
  Ref<ActionContextDefault> context = new ActionContextDefault(function);
  context->param = slot;
  return context;
}

TEST_F(ManFiringTest, AThrowLeavesTheHandWhenItsMoveEnds) {
  FiringSoldier *man = NewMan();
  const int rifle = Give(man, "FRifle");
  const int grenade = Give(man, "FGrenade");
  Magazine *magazine = LoadInto(man, grenade, "FGrenadeMag");
  // The extra reference keeps the magazine alive, so its count can be read after the last round is
  // spent, even if the man has let go of it.
  Ref<Magazine> hold = magazine;
  WeaponsState &state = man->GetWeaponsState();
  state._currentWeapon = grenade;
  state._forceFireWeapon = grenade;
  Glob().time = 7000;

  // Calling ContextDone stands for the end of the throwing move, so no animation has to be played.
  // Unlike the first ByKind call, this one does make the shot.
  man->ContextDone(FiringContext(3, grenade));
  ASSERT_EQ(man->shots.size(), 1u);
  EXPECT_EQ(man->shots[0].kind, 'S');
  EXPECT_EQ(man->shots[0].slot, grenade);
  FiringExpectNear(man->shots[0].direction, Aim(man, grenade), "along the muzzle");
  FiringExpectNear(man->shots[0].position, man->GetWeaponPosition(Own(man), grenade), "from the muzzle point");
  EXPECT_TRUE(man->shots[0].network);
  // The shot is booked: its time and the round it spent.
  EXPECT_EQ(state._lastShotTime, Time(7000));
  EXPECT_EQ(magazine->GetAmmo(), 0);
  // The forced slot is cleared to -1 because it is the one that was just fired. The second half
  // shows that another slot's request is kept.
  EXPECT_EQ(state._forceFireWeapon, -1) << "the slot waited for this move";

  // Another slot's forced shot stays; a launcher that makes no shot books nothing.
  LoadInto(man, grenade, "FGrenadeMag");
  state._forceFireWeapon = rifle;
  man->answer = false;
  const int ammoBefore = state.GetSlot(grenade)._magazine->GetAmmo();
  man->ContextDone(FiringContext(3, grenade));
  // The launcher was asked a second time and refused. The count shows that the attempt took place,
  // so the unchanged round count is not the result of a call that ended early.
  EXPECT_EQ(man->shots.size(), 2u);
  EXPECT_EQ(state.GetSlot(grenade)._magazine->GetAmmo(), ammoBefore);
  EXPECT_EQ(state._forceFireWeapon, rifle);
}

TEST_F(ManFiringTest, AFireContextDoesNothingWhenFrozenOrForASlotTheManHasNot) {
  FiringSoldier *man = NewMan();
  const int grenade = Give(man, "FGrenade");
  LoadInto(man, grenade, "FGrenadeMag");
  man->GetWeaponsState()._forceFireWeapon = grenade;
  man->SetNetworkFrozen(true);
  man->ContextDone(FiringContext(3, grenade));
  // The freeze is lifted before the bad slots are tried, so that their refusal comes from the slot
  // number and not from the freeze.
  man->SetNetworkFrozen(false);
  // The slot comes from a saved context: out of range, it fires nothing.
  for (int slot : {-1, 99}) man->ContextDone(FiringContext(3, slot));
  EXPECT_TRUE(man->shots.empty());
  EXPECT_EQ(man->GetWeaponsState()._forceFireWeapon, grenade);
}

TEST_F(ManFiringTest, AStrikeLandsOnTheNearestObjectWithinReach) {
  FiringStrikeLandscape land(GEngine, &world, true);
  Landscape *previous = GLandscape;
  GLandscape = &land;
  auto owned = std::make_unique<FiringStrikeQueries>();
  // The landscape takes ownership of the queries. The raw pointer is kept to set answers and read
  // segments, and it is valid as long as land exists.
  FiringStrikeQueries *queries = owned.get();
  land.SetRayQueries(std::move(owned));

  FiringSoldier *man = NewMan();
  Matrix4P turn;
  turn.SetRotationY(0.4f);
  turn.SetPosition(Vector3P(10, 0, 12));
  man->SetTransform(turn);
  // The aiming origin is kept by the man and has to follow the new transform before it is compared
  // below.
  man->UpdateAimingPositions();
  const int knife = Give(man, "FKnife");
  LoadInto(man, knife, "FStrokeMag");

  Ref<Object> farther = new Entity(nullptr, nullptr, CreateObjectId{});
  Ref<Object> nearer = new Entity(nullptr, nullptr, CreateObjectId{});
  // The nearest hit is the one with the smallest under that has an object. The farther one comes
  // first in the answer, so taking the first would fail, and the record without an object has the
  // smallest value of all, so forgetting to skip it would fail too.
  CollisionInfo a, b, empty;
  a.object = farther;
  a.under = 0.7f;
  a.component = 1;
  b.object = nearer;
  b.under = 0.25f;
  b.pos = Vector3P(10.5f, 1.4f, 13);
  b.component = 4;
  empty.under = 0.1f; // a record without object does not count
  queries->answer = {a, empty, b};

  man->ContextDone(FiringContext(3, knife));
  ASSERT_EQ(queries->asked.size(), 1u);
  Vector3P origin;
  man->AimingPosition(origin, nullptr);
  // "indirectHitRange" 1: 1 x 5 + 0.1 m along the man.
  FiringExpectNear(queries->asked[0].from, origin, "from the aiming origin");
  FiringExpectNear(queries->asked[0].to, origin + turn.Direction() * 5.1f, "5.1 m along the man");
  EXPECT_FLOAT_EQ(queries->asked[0].radius, 0.3f);
  // The man himself is left out of the query, since the segment starts inside him.
  EXPECT_EQ(queries->ignored, man);
  ASSERT_EQ(land.hits.size(), 1u);
  EXPECT_EQ(land.hits[0].shooter, man);
  // The same object is passed both as the surface and as what was hit.
  EXPECT_EQ(land.hits[0].surface, nearer.GetRef());
  EXPECT_EQ(land.hits[0].object, nearer.GetRef());
  FiringExpectNear(land.hits[0].position, b.pos, "at the contact");
  EXPECT_FLOAT_EQ(land.hits[0].value, 5.0f) << "the ammunition's hit";
  EXPECT_EQ(land.hits[0].component, 4);
  EXPECT_FLOAT_EQ(land.hits[0].energy, 1.0f);
  EXPECT_FLOAT_EQ(land.hits[0].coefficient, 1.0f);
  EXPECT_TRUE(man->shots.empty()) << "a strike makes no shot";

  // Nothing on the way: no hit.
  queries->answer.clear();
  man->ContextDone(FiringContext(3, knife));
  // The segment was asked for again, so the missing hit comes from the empty answer and not from a
  // strike that did not happen.
  EXPECT_EQ(queries->asked.size(), 2u);
  EXPECT_EQ(land.hits.size(), 1u);
  GLandscape = previous;
}

} // namespace
