// Firing shots: the per-shot step (fire values, last target, recoil, the
// "Fired" and "FiredNear" events, the launch hook), the default fire entry,
// the bookkeeping of one shot on its magazine, the AI's rate of fire and the
// last shot over the holders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"

namespace firingtest {

// World clock in milliseconds that SetUp installs in Glob().time. Last-shot times are set as
// offsets from it, and a booked shot must be stamped with exactly this value.
constexpr int32_t Now = 50000;

// The three fire values of "Round" differ (10, 5 and 3), so a mix-up between audibility,
// visibility and its duration would show. "Lob" is there as ammunition that is no bullet, for the
// friendly fire check.
const char *FiringConfig() {
  return R"(
class CfgAmmo {
  class Round { simulation = "shotBullet"; hit = 10; audibleFire = 10; visibleFire = 5; visibleFireTime = 3; };
  class Lob { simulation = "shotShell"; };
};
class CfgMagazines {
  class Mag { count = 30; ammo = "Round"; initSpeed = 500; };
  class MagLob { count = 5; ammo = "Lob"; };
};
class CfgRecoils {
  RecoilRifle[] = {0.1, 0.01, 0.02, 0.1, 0, 0};
};
class CfgWeapons {
  class Rifle { type = 1; muzzles[] = {"this"}; magazines[] = {"Mag"}; modes[] = {"Single"};
    class Single { recoil = "RecoilRifle"; };
  };
};
)";
}

class FiringType : public EntityAITypePlain {
public:
  FiringType() : EntityAITypePlain(ParamEntryPtr()) {}
};

// The calls a shot makes on the network.
class RecordingNetwork : public NetworkManager {
public:
  struct FireCall {
    int slot;
    const Magazine *magazine;
    Object *target;
    Vector3P aim;
  };
  // Keeps what the tests compare and sends nothing; the entity and the person are dropped.
  void FireWeapon(EntityAIFull *, Person *, int32_t slot, const Magazine *magazine, Object *target,
                  const Vector3P &aim) override {
    fires.push_back({slot, magazine, target, aim});
  }
  void AmmoSpent(EntityAIFull *, Turret *, int32_t slot, int32_t rounds) override {
    spent.push_back({slot, rounds});
  }
  std::vector<FireCall> fires;
  std::vector<std::pair<int, int>> spent;
};

// The shooter: records its launch hook and its reloads, and walks the
// holders the test gives it.
class Shooter : public EntityAIFull {
public:
  explicit Shooter(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
  bool LaunchWeapon(const TurretContext &, int slot, Magazine *magazine, Object *target, bool launch) override {
    launches.push_back({slot, magazine, target, launch});
    return true;
  }
  // The request is noted and answered with false, and no magazine is changed. An emptied slot
  // therefore stays as the shot left it, and the tests can look at it.
  bool ReloadSlot(WeaponsState &, int slot, bool immediate) override {
    reloads.push_back({slot, immediate});
    return false;
  }
  // Visits the holders in list order and ends with true as soon as the functor returns true, so a
  // search can stop early. False means that the whole list was walked.
  bool ForEachTurret(ITurretFunc &func) const override {
    // The functor takes a non-const entity while this method is const, hence the cast.
    for (const TurretContext &c : holders)
      if (func(const_cast<Shooter *>(this), c)) return true;
    return false;
  }
  Object *LastFireTarget() const { return _lastFireTarget.GetLink(); }
  struct Launch {
    int slot;
    Magazine *magazine;
    Object *target;
    bool launch;
  };
  // Stays empty when a shot is refused or fired without the launch flag.
  std::vector<Launch> launches;
  std::vector<std::pair<int, bool>> reloads;
  std::vector<TurretContext> holders;
};

class FiringTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    previousTime = Glob().time;
    Glob().time = Now;
    // A fixed seed makes the random factors of a shot repeatable, and a copy of the generator can
    // predict them.
    GRandGen = RandomGenerator(0, 777);
    previousNetwork = NetworkManager::SetInstance(&network);
    Use(FiringConfig());
    type = new FiringType();
    shooter = new Shooter(type);
    unit = new AIBrain();
    // An ability below full, so that reload times that depend on skill differ from the plain ones.
    unit->SetAbility(0.3f);
    gunner = new Person(nullptr, type, CreateObjectId{});
    gunner->SetBrain(unit);
    context._gunner = gunner;
    // A raw pointer to the shooter's weapons state, so the context is of use only while the
    // shooter lives.
    context._weapons = &shooter->GetWeaponsState();
  }
  void TearDown() override {
    // Takes the unit off the person before either of them is released.
    gunner->SetBrain(nullptr);
    gunner = nullptr;
    shooter = nullptr;
    others.clear();
    unit = nullptr;
    type = nullptr;
    // Weapons, magazines and modes hold configuration entries. The objects that use them go first,
    // then the banks, and the configuration last.
    modes.clear();
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    Recoils().Clear();
    ClearTypesAndConfig();
    NetworkManager::SetInstance(previousNetwork);
    GLandscape = nullptr;
    Glob().time = previousTime;
  }

  // A slot of the rifle's muzzle with a magazine of the rounds and a mode
  // of the values; its index.
  int Arm(int rounds, int burst = 0, int multiplier = 1, bool autoFire = false) {
    WeaponsState &state = shooter->GetWeaponsState();
    Ref<WeaponType> weapon = WeaponTypes().New("Rifle");
    // A fresh mode for each slot, so that a test can vary the burst or the multiplier without
    // touching the rifle's shared type.
    Ref<WeaponModeType> mode = new WeaponModeType();
    ParamEntryPtr rifle = *(Pars() >> "CfgWeapons") >> "Rifle";
    // Ties the hand-made mode to its configuration class; the "Fired" event is expected to report
    // that class's name, "Single".
    mode->_parClass = *rifle >> "Single";
    mode->_recoilName = "RecoilRifle";
    mode->_burst = burst;
    mode->_mult = multiplier;
    mode->_autoFire = autoFire;
    // Two seconds between shots from 200 m on; below that distance the wait shrinks in proportion.
    mode->_aiRateOfFire = 2;
    mode->_aiRateOfFireDistance = 200;
    // Keeps the mode within reach of the tests, one of which changes its recoil name after arming.
    modes.push_back(mode);
    Ref<Magazine> loaded = new Magazine(MagazineTypes().New("Mag"));
    loaded->SetAmmo(rounds);
    // A weapon without muzzles still gets a usable slot through an empty muzzle.
    Ref<MuzzleType> muzzle = weapon->GetMuzzles().Size() > 0 ? weapon->GetMuzzles()[0] : Ref<MuzzleType>(new MuzzleType());
    return entitytest::AddSlot(state, loaded, muzzle, mode, weapon);
  }
  // The reference holds as long as something keeps the magazine, and firing the last round of a
  // slot that is not current takes it out of the state.
  Magazine &MagazineOf(int slot) { return *shooter->GetWeaponsState()._magazineSlots[slot]._magazine; }
  GameDataNamespace *Mission() { return world.world.GetMissionNamespace(); }
  GameValue Global(const char *name) { return entitytest::MissionGlobal(world.world, name); }
  bool Has(const char *name) { return entitytest::HasMissionGlobal(world.world, name); }
  static Object *ObjectOf(const GameValue &value) { return entitytest::ObjectOf(value); }
  // The list owns the new shooter and the caller gets a plain pointer, valid until the list is
  // cleared.
  Shooter *Other() {
    others.push_back(new Shooter(type));
    return others.back();
  }

  // The engine and the world come before the entities, so they are destroyed after them, members
  // going in reverse order.
  banktest::DummyEngineScope engine;
  entitytest::EntityLines lines;
  entitytest::WorldScope world;
  RecordingNetwork network;
  Ref<FiringType> type;
  Ref<Shooter> shooter;
  Ref<AIBrain> unit;
  Ref<Person> gunner;
  std::vector<Ref<Shooter>> others;
  std::vector<Ref<WeaponModeType>> modes;
  TurretContext context;

private:
  int32_t previousTime = 0;
  NetworkManager *previousNetwork = nullptr;
};

TEST_F(FiringTest, ABadSlotOrAForeignMagazineChangesNothing) {
  const int slot = Arm(10);
  // Running the handler would leave the global "seen" behind, so its absence shows that no event
  // was raised.
  shooter->GetEventHandlers(EEFired).Add(RString("seen = _this"));
  // Of the same type as the loaded one but a different object: the shot is refused because the
  // slot does not hold this very magazine.
  Ref<Magazine> foreign = new Magazine(MagazineTypes().New("Mag"));
  Shooter *target = Other();
  shooter->FireWeapon(context, -1, &MagazineOf(slot), target, true);
  // Index 1 is one past the single slot.
  shooter->FireWeapon(context, 1, &MagazineOf(slot), target, true);
  shooter->FireWeapon(context, slot, foreign, target, true);
  // The starting value of an entity that has not fired, so no fire values were written.
  EXPECT_EQ(shooter->GetFireVisibilityTime(), 1e10f);
  EXPECT_EQ(shooter->LastFireTarget(), nullptr);
  EXPECT_TRUE(shooter->launches.empty());
  EXPECT_EQ(shooter->GetStartedRecoil(), nullptr);
  EXPECT_FALSE(Has("seen"));
}

TEST_F(FiringTest, AShotSetsTheFireValuesTheTargetTheRecoilAndRunsTheLaunchHook) {
  const int slot = Arm(10);
  Shooter *target = Other();
  shooter->FireWeapon(context, slot, &MagazineOf(slot), target, true);
  // The values come from the ammunition "Round" and not from the weapon or its mode.
  EXPECT_EQ(shooter->GetFireAudibility(), 10.0f);
  EXPECT_EQ(shooter->GetFireVisibility(), 5.0f);
  EXPECT_EQ(shooter->GetFireVisibilityTime(), 3.0f);
  EXPECT_EQ(shooter->LastFireTarget(), target);
  ASSERT_EQ(shooter->launches.size(), 1u);
  EXPECT_EQ(shooter->launches[0].slot, slot);
  EXPECT_EQ(shooter->launches[0].magazine, &MagazineOf(slot));
  EXPECT_EQ(shooter->launches[0].target, target);
  ASSERT_NE(shooter->GetStartedRecoil(), nullptr);
  EXPECT_STREQ(shooter->GetStartedRecoil()->GetName().Data(), "RecoilRifle");
  EXPECT_EQ(shooter->GetStartedRecoilFactor(), 0.5f);

  // Without the launch flag the hook stays quiet; an unknown curve starts
  // nothing.
  Ref<Shooter> second = Other();
  // Both shooters are to use this mode object, so the new name applies to the second one through
  // the slot copied below.
  const_cast<WeaponModeType *>(modes[0].GetRef())->_recoilName = "NoSuchRecoil";
  TurretContext own = context;
  own._weapons = &second->GetWeaponsState();
  second->GetWeaponsState()._magazineSlots.Resize(1);
  // The copied slot shares the magazine, so the check for the slot's own magazine passes and the
  // shot does go through.
  second->GetWeaponsState()._magazineSlots[0] = shooter->GetWeaponsState()._magazineSlots[slot];
  second->FireWeapon(own, 0, &MagazineOf(slot), nullptr, false);
  EXPECT_TRUE(second->launches.empty());
  EXPECT_EQ(second->GetStartedRecoil(), nullptr);
}

TEST_F(FiringTest, FiredCarriesTheNamesAndFiredNearReachesListenersWithinFiftyMetres) {
  // The landscape's scope replaces the configuration: the type bank lets go
  // of the classes it holds first.
  VehicleTypes().Clear();
  terraintest::TerrainLandscapeScope terrain;
  Landscape &land = terrain.Make(16, 16, 25.0f, [](int, int) { return 0.0f; });
  GLandscape = &land;
  // Making the landscape replaced the configuration.
  Use(FiringConfig());
  // Comes after the configuration is back in place, because arming looks up the rifle, the
  // magazine and the mode class.
  const int slot = Arm(10);
  shooter->SetPosition(Vector3P(200, 0, 200));
  Shooter *near = Other();
  // The listeners stand 40 m and 60 m away, one to each side of the 50 m limit.
  near->SetPosition(Vector3P(240, 0, 200));
  Shooter *far = Other();
  far->SetPosition(Vector3P(200, 0, 260));
  for (Shooter *listener : {near, far}) {
    int sx, sz;
    land.PositionToSquare(listener->GetPosition().X(), listener->GetPosition().Z(), sx, sz);
    // A position alone does not enter an entity in the landscape; each listener is also put into
    // the square it stands on.
    land.AddObjectToSquare(listener, sx, sz);
  }
  shooter->GetEventHandlers(EEFired).Add(RString("fired = _this"));
  near->GetEventHandlers(EEFiredNear).Add(RString("nearSeen = _this"));
  far->GetEventHandlers(EEFiredNear).Add(RString("farSeen = _this"));
  // Fired without the launch flag: the events do not depend on the launch hook.
  shooter->FireWeapon(context, slot, &MagazineOf(slot), nullptr, false);

  const GameValue fired = Global("fired");
  ASSERT_EQ(fired.GetType(), GameArray);
  const GameArrayType &f = fired.GetArray();
  // Shooter, weapon, mode and ammunition are at 0, 1, 3 and 4; the entry at 2 is not compared.
  ASSERT_EQ(f.Size(), 5);
  EXPECT_EQ(ObjectOf(f[0]), shooter.GetRef());
  EXPECT_STREQ(f[1].GetString().Data(), "Rifle");
  EXPECT_STREQ(f[3].GetString().Data(), "Single");
  EXPECT_STREQ(f[4].GetString().Data(), "Round");

  // The handler wrote "nearSeen", and the global is looked up by its lower-case name.
  const GameValue heard = Global("nearseen");
  ASSERT_EQ(heard.GetType(), GameArray);
  const GameArrayType &h = heard.GetArray();
  ASSERT_EQ(h.Size(), 7);
  EXPECT_EQ(ObjectOf(h[0]), near);
  EXPECT_EQ(ObjectOf(h[1]), shooter.GetRef());
  // From x = 200 to x = 240. Listener, shooter and distance come first, and the weapon's name
  // moves from index 1 to index 3.
  EXPECT_NEAR(h[2].GetScalar(), 40.0, 1e-4);
  EXPECT_STREQ(h[3].GetString().Data(), "Rifle");
  EXPECT_STREQ(h[6].GetString().Data(), "Round");
  EXPECT_FALSE(Has("farseen"));
  // The weapons and the recoil curve hold configuration entries, which the
  // landscape's scope clears when it ends.
  shooter = nullptr;
  others.clear();
  modes.clear();
  WeaponTypes().Clear();
  MagazineTypes().Clear();
  Recoils().Clear();
  ClearTypesAndConfig();
  GLandscape = nullptr;
}

TEST_F(FiringTest, TheDefaultFireReportsAndBooksTheShotWithTheZeroAim) {
  const int slot = Arm(10);
  Shooter *target = Other();
  EXPECT_TRUE(shooter->Fire(context, slot, target));
  // The base method complains but still reports and books the shot, so a round is gone even though
  // nothing was launched.
  EXPECT_TRUE(lines.Has("Entity cannot fire unless it defines FireWeapon"));
  ASSERT_EQ(network.fires.size(), 1u);
  EXPECT_EQ(network.fires[0].slot, slot);
  EXPECT_EQ(network.fires[0].target, target);
  EXPECT_EQ(network.fires[0].aim.SquareSize(), 0.0f);
  EXPECT_EQ(MagazineOf(slot).GetAmmo(), 9);
  EXPECT_EQ(shooter->GetWeaponsState()._lastShotTime.Ms(), Now);
  // The reload value starts at 1 after a shot that leaves rounds in the magazine.
  EXPECT_EQ(MagazineOf(slot)._reload, 1.0f);
}

TEST_F(FiringTest, OneShotBooksTheBurstTheShortReloadAndTheRounds) {
  struct Case {
    const char *what;
    int rounds, burst, multiplier;
    bool autoFire;
    int burstLeftBefore;
    int burstLeftAfter;
    bool skillReload;
    int roundsAfter;
  };
  // A new burst is cut to the shots the magazine can give: 3 asked with 2 rounds makes 2, and this
  // shot leaves 1. Without a burst the count goes from 0 to -1. With multiplier 2 one round is not
  // a whole shot, so the burst starts at 0, and the rounds stop at 0 instead of going to -1. A
  // multiplier of 0 acts as 1: burst 10 is cut to 5 rounds, leaving 4.
  const Case cases[] = {
      {"burst 3, 2 rounds", 2, 3, 1, false, 0, 1, false, 1},
      {"burst 3, last of the burst", 10, 3, 1, false, 1, 0, true, 9},
      {"single shot", 10, 0, 1, false, 0, -1, true, 9},
      {"auto fire", 10, 0, 1, true, 0, -1, false, 9},
      {"multiplier 2, 1 round", 1, 3, 2, false, 0, -1, false, 0},
      {"multiplier 0 counts as 1", 5, 10, 0, false, 0, 4, false, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each row arms a new slot, and clearing first keeps it the sole one.
    shooter->GetWeaponsState()._magazineSlots.Clear();
    const int slot = Arm(c.rounds, c.burst, c.multiplier, c.autoFire);
    // In the current slot an emptied magazine stays in place, so it can still be read after the
    // row that fires the last round.
    shooter->GetWeaponsState()._currentWeapon = slot;
    Magazine &magazine = MagazineOf(slot);
    magazine._burstLeft = c.burstLeftBefore;
    // A copy taken before the shot draws the same numbers as the shot itself, which lets the test
    // compute the expected random factor.
    RandomGenerator expected = GRandGen;
    // The shot's recoil draws its three random factors first.
    for (int i = 0; i < 3; ++i) expected.NextFloat();
    ASSERT_TRUE(shooter->FireWeaponAndNotify(context, slot, nullptr, Vector3P(0, 0, 0)));
    EXPECT_EQ(magazine._burstLeft, c.burstLeftAfter);
    EXPECT_EQ(magazine.GetAmmo(), c.roundsAfter);
    // Skill applies when the shot ends a burst or is a single one, with rounds left. The factor is
    // random within 0.9 to 1.1, times the unit's ability; auto fire, a running burst and an
    // emptied magazine take the plain 1.
    const float k = c.skillReload ? expected.PlusMinus(1, 0.1f) * shooter->GetBrainAbility(unit, 7) : 1.0f;
    EXPECT_FLOAT_EQ(magazine._reloadDuration, k);
    EXPECT_EQ(magazine._reload, c.roundsAfter > 0 ? 1.0f : 0.0f);
  }
  // If the ability came out as 1, the rows with and without skill would differ by the random part
  // alone.
  EXPECT_NE(shooter->GetBrainAbility(unit, 7), 1.0f);
}

TEST_F(FiringTest, AnEmptiedMagazineStaysInTheCurrentSlotLeavesAnotherAndReloads) {
  const int current = Arm(1);
  const int other = Arm(1);
  WeaponsState &state = shooter->GetWeaponsState();
  state._currentWeapon = current;
  // These references keep both magazines alive, as the second is taken out of the state by its
  // shot and is still compared afterwards.
  Ref<Magazine> first = &MagazineOf(current), second = &MagazineOf(other);
  ASSERT_TRUE(shooter->FireWeaponAndNotify(context, current, nullptr, Vector3P(0, 0, 0)));
  ASSERT_TRUE(shooter->FireWeaponAndNotify(context, other, nullptr, Vector3P(0, 0, 0)));
  EXPECT_EQ(state.GetSlot(current)._magazine.GetRef(), first.GetRef());
  // The magazine of the current slot stays listed, while the other one is removed from the state
  // altogether.
  EXPECT_GE(state.FindMagazineIndex(first), 0);
  EXPECT_LT(state.FindMagazineIndex(second), 0);
  ASSERT_EQ(shooter->reloads.size(), 2u);
  // A reload is asked for after either shot, and not as an immediate one.
  EXPECT_EQ(shooter->reloads[0], std::make_pair(current, false));
  EXPECT_EQ(shooter->reloads[1], std::make_pair(other, false));
  // The shooter is local up to here, so there is no other owner to tell.
  EXPECT_TRUE(network.spent.empty());

  // A remote entity tells its owner the rounds it spent.
  const int remote = Arm(5, 0, 2);
  shooter->SetLocal(false);
  ASSERT_TRUE(shooter->FireWeaponAndNotify(context, remote, nullptr, Vector3P(0, 0, 0)));
  ASSERT_EQ(network.spent.size(), 1u);
  EXPECT_EQ(network.spent[0], std::make_pair(remote, 2));
  // Three slots are armed, 0 to 2, so 7 lies past the end and -1 before the start; both return
  // false.
  EXPECT_FALSE(shooter->FireWeaponAndNotify(context, 7, nullptr, Vector3P(0, 0, 0)));
  EXPECT_FALSE(shooter->FireWeaponAndNotify(context, -1, nullptr, Vector3P(0, 0, 0)));
}

TEST_F(FiringTest, TheRateOfFireShortensBelowItsDistance) {
  const int slot = Arm(10);
  WeaponsState &state = shooter->GetWeaponsState();
  Shooter *target = Other();
  struct Case {
    float distance, since;
    bool allowed;
  };
  // At 100 m, half of the mode's 200 m, the wait is half of 2 s: 1.1 s is enough and 0.9 s is not.
  // Beyond 200 m it stays at 2 s and does not grow, so at 300 m 1.5 s is too short and 2.1 s
  // passes.
  const Case cases[] = {{100, 1.1f, true}, {100, 0.9f, false}, {300, 1.5f, false}, {300, 2.1f, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.distance);
    SCOPED_TRACE(c.since);
    target->SetPosition(Vector3P(0, 0, c.distance));
    state._lastShotTime = Time(Now - int32_t(c.since * 1000));
    EXPECT_EQ(shooter->RateOfFireAllows(state, slot, target), c.allowed);
    // Without a target there is no distance and no wait applies, so this holds even in the rows
    // that refuse the target.
    EXPECT_TRUE(shooter->RateOfFireAllows(state, slot, nullptr));
  }
  state._magazineSlots[slot]._mode = nullptr;
  // A slot without a mode has no rate to go by and refuses even without a target; an index past
  // the slots does the same.
  EXPECT_FALSE(shooter->RateOfFireAllows(state, slot, nullptr));
  EXPECT_FALSE(shooter->RateOfFireAllows(state, 5, nullptr));
}

TEST_F(FiringTest, TheLastShotIsTheLatestHoldersOne) {
  WeaponsState a, b;
  // The holders have no gunner or turret, just a weapons state, which is where the search finds
  // the shot and its time.
  shooter->holders = {TurretContext{nullptr, nullptr, nullptr, &a}, TurretContext{nullptr, nullptr, nullptr, &b}};
  a._lastShotTime = b._lastShotTime = Time(Time::EarliestMs);
  // With no shot recorded in either state the search must return null.
  EXPECT_EQ(shooter->FindLastShot(), nullptr);
  Shooter *shotA = Other();
  Shooter *shotB = Other();
  a._lastShot = shotA;
  b._lastShot = shotB;
  a._lastShotTime = Time(Now - 100);
  b._lastShotTime = Time(Now - 50);
  EXPECT_EQ(shooter->FindLastShot(), shotB);
  // Now the first holder has the later shot, so the choice goes by time and not by the place in
  // the list.
  a._lastShotTime = Time(Now);
  EXPECT_EQ(shooter->FindLastShot(), shotA);
}

} // namespace firingtest

namespace firingtest {

TEST_F(FiringTest, AFriendOnTheFireLineHoldsBulletsButNotShells) {
  // The landscape's scope replaces the configuration: the type bank lets go
  // of the classes it holds first.
  VehicleTypes().Clear();
  terraintest::TerrainLandscapeScope terrain;
  Landscape &land = terrain.Make(16, 16, 25.0f, [](int, int) { return 0.0f; });
  GLandscape = &land;
  Use(FiringConfig());
  {
    unit->SetSide(1);
    shooter->SetCrewBrains(unit, nullptr, unit);
    shooter->SetPosition(Vector3P(200, 0, 200));
    const int bullets = Arm(10);
    const int shells = Arm(10);
    // Just the magazine is exchanged, so the two slots differ in their ammunition and otherwise
    // carry equal values.
    shooter->GetWeaponsState()._magazineSlots[shells]._magazine = new Magazine(MagazineTypes().New("MagLob"));
    Shooter *target = Other();
    target->SetPosition(Vector3P(200, 0, 240));
    Ref<AIBrain> friendUnit = new AIBrain();
    friendUnit->SetSide(1);
    struct Case {
      const char *what;
      Vector3P at;
      int side;
      bool dead;
      bool clear;
    };
    // The line runs 40 m along +z from z = 200 to z = 240. The first friend stands in its middle,
    // the others 10 m to the side and 3 m behind the shooter. The last two rows use the middle
    // again, so there the side or the death alone clears the shot.
    const Case cases[] = {
        {"friend on the line", Vector3P(200, 0, 220), 1, false, false},
        {"friend 10 m beside", Vector3P(210, 0, 220), 1, false, true},
        {"friend 3 m behind", Vector3P(200, 0, 197), 1, false, true},
        {"enemy on the line", Vector3P(200, 0, 220), 0, false, true},
        {"dead friend on the line", Vector3P(200, 0, 220), 1, true, true},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      Ref<Shooter> soldier = new Shooter(type);
      soldier->SetPosition(c.at);
      soldier->SetSide(c.side);
      // The crew unit is the friendly one in all rows, so the enemy row turns on the soldier's own
      // side.
      soldier->SetCrewBrains(friendUnit, nullptr, nullptr);
      soldier->SetDead(c.dead);
      int sx, sz;
      land.PositionToSquare(c.at.X(), c.at.Z(), sx, sz);
      land.AddObjectToSquare(soldier, sx, sz);
      // Makes sure that the dead flag took effect before the result is blamed on the line check.
      ASSERT_EQ(soldier->IsAlive(), !c.dead);
      EXPECT_EQ(shooter->CheckFriendlyFire(context, bullets, target), c.clear);
      // Shells are let through in every row, even with a friend right on the line.
      EXPECT_TRUE(shooter->CheckFriendlyFire(context, shells, target));
      // Taken off the ground again, or this soldier would still stand on the line in the next row.
      land.RemoveObject(soldier);
      soldier->SetCrewBrains(nullptr, nullptr, nullptr);
    }
    // The shooter is released below, so its links to the unit are cut first.
    shooter->SetCrewBrains(nullptr, nullptr, nullptr);
  }
  // The weapons hold configuration entries, which the landscape's scope
  // clears when it ends.
  shooter = nullptr;
  others.clear();
  modes.clear();
  WeaponTypes().Clear();
  MagazineTypes().Clear();
  Recoils().Clear();
  ClearTypesAndConfig();
  GLandscape = nullptr;
}

} // namespace firingtest

namespace firingtest {

TEST_F(FiringTest, TracersComeEveryThirdRoundAndOnTheLastTwo) {
  // Replaces the fixture's configuration, as the belt alone is enough: the check needs a magazine
  // type and a round count but no shooter.
  Use(R"(class CfgMagazines { class Belt { count = 11; tracersEvery = 3; lastRoundsTracer = 2; }; };)");
  Ref<MagazineType> belt = MagazineTypes().New("Belt");
  ASSERT_EQ(belt->GetTracersEvery(), 3);
  for (int ammo = 11; ammo >= 1; --ammo) {
    SCOPED_TRACE(ammo);
    // The count is of rounds before the shot, starting from a full belt. Every third one gives 11,
    // 8, 5 and 2, and the last two give 2 and 1, so 2 qualifies both ways and 1 only by the second
    // rule.
    const bool tracer = ammo == 11 || ammo == 8 || ammo == 5 || ammo <= 2;
    EXPECT_EQ(EntityAIFull::IsTracerShot(*belt, ammo), tracer);
  }
}

} // namespace firingtest
