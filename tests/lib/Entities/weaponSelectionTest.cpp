// Weapon and target selection: the fire state, the fire checks (best
// weapon against a record, one given weapon, whether fire is enabled), the
// ready-to-fire report, the per-holder choice of target and weapon, and
// aiming the entity at its fire target.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/fireEvaluation.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"

namespace selecttest {

// Times are in milliseconds. Ten minutes leaves room to count back: the oldest moment a test uses,
// Now - 61000, is still 539000 and not negative.
constexpr int32_t Now = 600000;
// The fixture's unit is West and a new record is East, so records count as hostile until a test
// gives them another side.
constexpr int East = 0, West = 1;

// Shell inherits from Round, so the two differ just in simulation and hit (50 against 80), and
// MagShell differs from Mag5 just in its ammo. The bullet filter can therefore tell the two slots
// apart while speed and cost stay equal. The weapon classes differ in their type value, which the
// optics test relies on.
const char *SelectConfig() {
  return R"(
class CfgAmmo {
  class Round { simulation = "shotBullet"; hit = 50; indirectHit = 0; indirectHitRange = 0; cost = 10; };
  class Shell : Round { simulation = "shotShell"; hit = 80; };
};
class CfgMagazines {
  class Mag5 { count = 5; ammo = "Round"; initSpeed = 500; maxLeadSpeed = 100; };
  class MagShell : Mag5 { ammo = "Shell"; };
};
class CfgWeapons {
  class Rifle { type = 1; muzzles[] = {"this"}; magazines[] = {"Mag5"}; modes[] = {"this"}; };
  class Pistol : Rifle { type = 2; };
  class Launcher : Rifle { type = 4; };
};
)";
}

// An AI type with the values the test sets.
class SelectType : public EntityAITypePlain {
public:
  // The base class gets an empty config entry, so cost and armor come from the arguments. The
  // inverse is set by hand and has to match: armor 10 gives 0.1. An armor of zero must not be
  // passed, because it is divided by here.
  SelectType(float cost, float armor) : EntityAITypePlain(ParamEntryPtr()) {
    _cost = cost;
    _armor = armor;
    _invArmor = 1.0f / armor;
  }
  void SetFlag(Flag flag, bool on) { _flags[flag] = on; }
  void SetMinFireTime(float seconds) { _minFireTime = seconds; }
};

// A target entity; buildings keep the static flag.
class Mark : public EntityAI {
public:
  explicit Mark(EntityAIType *type) : EntityAI(nullptr, type, CreateObjectId{}) {}
  // The bit operations promote to int, hence the cast back to the flag's own width. The other flag
  // bits are kept.
  void SetStaticFlag(bool on) { _flags = uint8_t(on ? (_flags | FlagStatic) : (_flags & ~FlagStatic)); }
  // The ammo argument is ignored, so one switch answers for all slots at once. It starts as false,
  // so a mark suits no slot in the laser test until that test turns it on.
  bool IsAttackableWith(const AmmoType *) const override { return attackable; }
  bool attackable = false;
};

// A record whose answers the test sets.
class Record : public TargetInGroup {
public:
  // By default the record was seen two seconds before Now, recent enough for a check that is not
  // limited to bullets. Tests that need an old sighting move it with SeenAgo.
  Record(EntityAI *entity, const EntityAIType *recordType, int recordSide) : TargetInGroup(nullptr, entity) {
    type = recordType;
    side = recordSide;
    position = Vector3P(0, 0, 100);
    lastSeen = Time(Now - 2000);
    subjectiveCost = 50;
  }
  int GetState(const AIBrain *) const override { return state; }
  bool IsKnownBy(const AIBrain *) const override { return known; }
  float GetPositionError() const override { return positionError; }
  bool IsPositionAccurateEnough(const AmmoType *, const AIBrain *) const override { return accurate; }
  Vector3P GetEstimatedPosition(const AIBrain *) const override { return estimated; }
  Vector3P GetAimPosition(const AIBrain *, const WeaponType *, bool, bool *) const override { return exact; }
  // The age is counted from the constant Now and not from the running clock. A test that moves the
  // clock on ages the record too: seen 2 s before Now, it is 4 s old once the clock stands at Now
  // + 2000.
  void SeenAgo(int ms) { lastSeen = Time(Now - ms); }
  void SetCost(float cost) { subjectiveCost = cost; }
  void SetDestroyed(bool on) { destroyed = on; }
  void SetVanished(bool on) { vanished = on; }
  void SetSide(int value) { side = value; }

  int state = TargetEnemyCombat;
  bool known = true;
  bool accurate = true;
  float positionError = 5;
  // The estimated and the exact position differ in X and Y, so an aim test can tell from the
  // result which of the two was used.
  Vector3P estimated{0, 0, 100};
  Vector3P exact{1, 2, 100};
};

// The armed entity: its own weapons are the primary holder; it counts its
// fire checks and answers the aiming quality and heading limits the test
// sets; the visibility cache entries are written by the test.
class Shooter : public EntityAIFull {
public:
  explicit Shooter(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
  // The context points at the entity's own weapons state and does not copy it, so what the
  // selection writes through it shows up in GetWeaponsState(). The cast is needed because the
  // method is const while the context holds a non-const pointer.
  TurretContext Context() const {
    TurretContext context;
    context._gunner = gunner;
    context._weapons = const_cast<WeaponsState *>(&_weaponsState);
    return context;
  }
  bool FindPrimaryTurret(TurretContext &context) const override {
    context = Context();
    return true;
  }
  // The real check runs first and its answer is logged afterwards, so the selection behaves as
  // usual while the list shows which records were evaluated, in what order and with which bullet
  // setting. BestWeaponAgainst and CheckFireAtWithWeapon, when a test calls them directly, are not
  // what is counted here.
  int CheckFireAt(FireResult &result, Target *record, const TurretContext &context, float horizon, bool bulletsOnly,
                  bool autoFireOnly) override {
    const int answer = EntityAIFull::CheckFireAt(result, record, context, horizon, bulletsOnly, autoFireOnly);
    checks.push_back({record, bulletsOnly, answer});
    return answer;
  }
  // Slots beyond the end of the quality list count as 1, so an empty list means full quality
  // everywhere. The ready delay is set to zero, which matches what Expected assumes.
  float GetAimingQuality(const TurretContext &, int weapon, const Target *, float &readyDelay) const override {
    readyDelay = 0;
    return weapon < int(quality.size()) ? quality[size_t(weapon)] : 1.0f;
  }
  // The limits are written even when the answer is false, so a caller has to go by the return
  // value and not by the numbers.
  bool GetHeadingLimits(const TurretContext &, float &minHeading, float &maxHeading) const override {
    minHeading = limits[0];
    maxHeading = limits[1];
    return hasLimits;
  }
  // A cache entry for the entity: its sight, when that was taken, and a
  // fresh fire-line result.
  void See(EntityAI *target, float fireVisibility, float visibility = 0, int checkedAgoMs = 10000) {
    // The ages are taken from the running clock, so an entry written after a test moves the time
    // is fresh at that new time. Tests that want another sight for the same entity call ClearCache
    // first, so that an older entry cannot answer instead.
    const int32_t now = Glob().time;
    VisibilityTracker entry(target, nullptr, now);
    entry._visibility = visibility;
    entry._lastCheck = Time(now - checkedAgoMs);
    entry._positionKnown = true;
    entry._fireVisibility = fireVisibility;
    entry._lastFireCheck = Time(now);
    _visibilityTrackers.Add(entry);
  }
  void ClearCache() { _visibilityTrackers.Clear(); }
  void SetCreationTimes(Time created) {
    _auxTimesRecent[1] = created;
    _auxTimesRecent[0] = created.AddSeconds(-10.0f);
  }

  // The record is a plain pointer that keeps nothing alive. Use it for comparing, and clear the
  // list before counting the checks of a further decision.
  struct Check {
    Target *record;
    bool bulletsOnly;
    int answer;
  };
  Person *gunner = nullptr;
  std::vector<Check> checks;
  // Indexed by slot number. A single 0 makes slot 0 unusable and leaves later slots at full
  // quality.
  std::vector<float> quality;
  float limits[2] = {0, 0};
  bool hasLimits = false;
};

// The world's sensor answer the test sets.
class SelectWorld : public entitytest::WorldDouble {
public:
  // The arguments are ignored and the calls are counted, so a test can show that the answer came
  // from the world and not from the cache.
  float GetVisibility(AIBrain *, Object *, float) override {
    ++sensorCalls;
    return sensor;
  }
  float sensor = 1.0f;
  int sensorCalls = 0;
};

// The fixture holds one armed entity whose gunner's brain is also its crew brain and a member of a
// group. Tests add slots with Arm, records with Enemy and sight with See, then call Select and
// read the fire state. Without a See entry the holder does not see a record, and its evaluation
// fails.
class WeaponSelectionTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    previousWorld = GWorld;
    previousTime = Glob().time;
    GWorld = &world;
    // The clock has to be set before the shooter is built. A fire state takes its three times from
    // the clock at construction, so this makes the first Select due at once.
    Glob().time = Now;
    // A fixed seed makes the random delays repeat from run to run. Tests still check them as a
    // range, not as one value.
    GRandGen = RandomGenerator(0, 12345);
    // The configuration must be loaded before Arm asks for magazine or weapon types by name.
    Use(SelectConfig());
    shooterType = new SelectType(100, 10);
    // Seconds, seen later as a hold time: 20 gives Now + 20000 for a target fired at, and a
    // shorter one for a target that is just watched.
    shooterType->SetMinFireTime(20);
    enemyType = new SelectType(1000, 100);
    group = new AIGroup();
    unit = new AIBrain();
    unit->SetSide(West);
    // Combat mode together with the red semaphore lets the unit fire at its enemies without a
    // permission for a single target. Tests on throttling or discipline change one of the two.
    unit->SetCombatModeMajor(CMCombat);
    unit->SetSemaphore(AIBrain::SemaphoreRed);
    group->AddUnit(unit);
    shooter = new Shooter(shooterType);
    gunnerPerson = new Person(nullptr, shooterType, CreateObjectId{});
    gunnerPerson->SetBrain(unit);
    shooter->gunner = gunnerPerson;
    // This is what gives the entity a unit to decide for. With all three brains null, Select
    // returns without a decision and IsFireEnabled answers false.
    shooter->SetCrewBrains(unit, nullptr, nullptr);
  }
  void TearDown() override {
    // The links go before the things they point at: first the fire target and the group's lists,
    // then the records, the brains, the entities and the types. The configuration is cleared after
    // the types that were made from it.
    shooter->GetWeaponsState()._fire._fireTarget = nullptr;
    group->GetTargetList().Clear();
    records.clear();
    gunnerPerson->SetBrain(nullptr);
    shooter->SetCrewBrains(nullptr, nullptr, nullptr);
    shooter = nullptr;
    gunnerPerson = nullptr;
    marks.clear();
    group = nullptr;
    unit = nullptr;
    shooterType = enemyType = nullptr;
    modes.clear();
    muzzles.clear();
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    ClearTypesAndConfig();
    // The test world stays installed until the entities are gone. It is a member of the fixture,
    // so leaving the global pointing at it would dangle after the test.
    GWorld = previousWorld;
    Glob().time = previousTime;
  }

  TurretContext Context() const { return shooter->Context(); }
  WeaponsState &Weapons() { return shooter->GetWeaponsState(); }
  FireState &Fire() { return shooter->GetWeaponsState()._fire; }

  // A record of an EAST entity in the group's list of known enemies (or
  // in another sublist).
  Record *Enemy(float cost = 50, int category = TgtCatEnemy) {
    // The mark is stored first because the record is built from marks.back(). Code that wants the
    // mark of a given record through marks.back() must run before the next call to Enemy.
    marks.push_back(new Mark(enemyType));
    records.push_back(new Record(marks.back(), enemyType, East));
    records.back()->SetCost(cost);
    // A negative category leaves the record out of the group's lists, so the search does not meet
    // it. The cache test uses this to get entities that merely fill cache entries. Tests that
    // depend on the walk add their records by falling cost.
    if (category >= 0) group->GetTargetList().Sublist(category).Add(records.back().GetRef());
    return records.back();
  }
  // A slot: a muzzle taking the magazine type (optics zoom as given), a mode
  // (reload time, auto fire) and a loaded magazine with the rounds; the
  // weapon type from the configuration when named.
  int Arm(const char *magazine = "Mag5", float reloadTime = 1, bool autoFire = false, float zoom = 0,
          const char *weapon = nullptr, int rounds = 5) {
    WeaponsState &state = Weapons();
    Ref<MagazineType> type = MagazineTypes().New(magazine);
    Ref<MuzzleType> muzzle = new MuzzleType();
    muzzle->_magazines.Add(type);
    muzzle->_enableAttack = true;
    muzzle->_opticsZoomMax = zoom;
    muzzles.push_back(muzzle);
    Ref<WeaponModeType> mode = new WeaponModeType();
    // The probability is 0.6 at all three ranges, so slots do not differ by distance, just by what
    // the caller passes in.
    mode->_minRange = 0, mode->_midRange = 100, mode->_maxRange = 400;
    mode->_minRangeProbab = mode->_midRangeProbab = mode->_maxRangeProbab = 0.6f;
    mode->_reloadTime = reloadTime;
    mode->_autoFire = autoFire;
    modes.push_back(mode);
    Ref<Magazine> loaded = new Magazine(type);
    loaded->SetAmmo(rounds);
    // The returned slot number is what tests compare with the selected weapon. Without a weapon
    // name the slot gets a null weapon type, which is enough except where the choice depends on
    // the type of weapon.
    return entitytest::AddSlot(state, loaded, muzzle, mode, weapon ? WeaponTypes().New(weapon) : Ref<WeaponType>());
  }
  // What EvaluateAttack gives for the slot with the arguments the checks
  // hand it (quality 1, no ready delay, full visibility unless said).
  FireResult Expected(Record *record, int slot, float wait = 0, float visibility = 1, float horizon = 3600) {
    // The expected gain comes from the same EvaluateAttack the checks use. A comparison with it
    // proves that the right slot, wait, visibility and horizon were handed over; it does not prove
    // the formula. The visibility also goes into the time limit, so both must use the same value
    // for the exact comparisons to hold.
    FireResult result;
    const float limit = shooter->GetFireTimeLimit(unit.GetRef(), record, visibility);
    shooter->EvaluateAttack(result, record, Context(), slot, 1.0f, wait, limit, visibility,
                            record->DistanceTo(shooter->GetPosition()), horizon, true, false);
    return result;
  }
  void Select() { shooter->SelectWeaponAndTarget(Context()); }
  // The fire state as new, due for a decision now.
  void ResetFire() {
    // A null target also puts the remembered state back to TargetAlive. All three times are set to
    // the running clock, so neither the decision time nor the search time holds back the next
    // Select.
    FireState &fire = Fire();
    fire.SetTarget(unit, nullptr);
    fire._gunner = nullptr;
    fire._weapon = -1;
    fire._firePrepareOnly = true;
    fire._nextDecisionTime = fire._nextSearchTime = fire._targetHoldTime = Time(Glob().time);
  }

  // Members are destroyed in reverse order, so the engine scope, declared first, outlives the
  // world and all the references below it.
  banktest::DummyEngineScope engine;
  entitytest::EntityLines lines;
  SelectWorld world;
  Ref<SelectType> shooterType, enemyType;
  Ref<AIGroup> group;
  Ref<AIBrain> unit;
  Ref<Shooter> shooter;
  Ref<Person> gunnerPerson;
  // These references keep the target entities alive. A record does not: after marks.clear() its
  // GetEntity() is null, which is how a test makes an entity vanish.
  std::vector<Ref<Mark>> marks;
  std::vector<Ref<Record>> records;
  std::vector<Ref<WeaponModeType>> modes;
  std::vector<Ref<MuzzleType>> muzzles;

private:
  World *previousWorld = nullptr;
  int32_t previousTime = 0;
};

// ---- the fire state ----

TEST_F(WeaponSelectionTest, ANewFireStateHasNothingAndItsTimesAtItsConstruction) {
  FireState fire;
  EXPECT_EQ(fire._gunner.GetLink(), nullptr);
  EXPECT_EQ(fire._weapon, -1);
  EXPECT_EQ(fire._fireTarget.GetLink(), nullptr);
  EXPECT_TRUE(fire._firePrepareOnly);
  EXPECT_EQ(fire._initState, TargetAlive);
  EXPECT_EQ(fire._nextDecisionTime.Ms(), Now);
  EXPECT_EQ(fire._nextSearchTime.Ms(), Now);
  EXPECT_EQ(fire._targetHoldTime.Ms(), Now);
}

TEST_F(WeaponSelectionTest, SetTargetKeepsTheStateOfItsChoiceAndTheDropIsSeenWhileFiring) {
  FireState fire;
  Record *record = Enemy();
  fire.SetTarget(unit, record);
  EXPECT_EQ(fire._fireTarget.GetLink(), record);
  EXPECT_EQ(fire._initState, TargetEnemyCombat);
  // The same record again changes nothing, not even the state.
  record->state = TargetEnemy;
  fire.SetTarget(unit, record);
  EXPECT_EQ(fire._initState, TargetEnemyCombat);
  // Only while firing does the fall from 4 to 3 count.
  EXPECT_FALSE(fire.TargetStateDropped(unit));
  fire._firePrepareOnly = false;
  EXPECT_TRUE(fire.TargetStateDropped(unit));
  fire.SetTarget(unit, nullptr);
  EXPECT_EQ(fire._fireTarget.GetLink(), nullptr);
  EXPECT_EQ(fire._initState, TargetAlive);
  // Firing was switched on above and stays on, so this false comes from having no target.
  EXPECT_FALSE(fire.TargetStateDropped(unit));
}

// ---- whether fire is enabled, and the ready report ----

TEST_F(WeaponSelectionTest, FireIsEnabledByTheCommandingUnitsDiscipline) {
  Record *record = Enemy(), *other = Enemy();
  EXPECT_TRUE(shooter->IsFireEnabled(record));
  unit->SetSemaphore(AIBrain::SemaphoreWhite);
  EXPECT_FALSE(shooter->IsFireEnabled(record));
  // Under the white semaphore the permission is tied to this one record: the other record and a
  // null one stay refused.
  unit->SetTargetEnableFire(record);
  EXPECT_TRUE(shooter->IsFireEnabled(record));
  EXPECT_FALSE(shooter->IsFireEnabled(other));
  EXPECT_FALSE(shooter->IsFireEnabled(nullptr));
  shooter->SetCrewBrains(nullptr, nullptr, nullptr);
  EXPECT_FALSE(shooter->IsFireEnabled(record));
}

TEST_F(WeaponSelectionTest, AUnitRefusedFireReportsFirstAfterFiveSecondsThenEveryThirty) {
  // The first call at 4000 ms sends nothing and the one at 5000 ms does, so the five seconds do
  // not start with the first call. The next report is due at 5000 + 30000 = 35000 ms, and 34999 ms
  // is just too early.
  const int32_t t0 = Now;
  struct Step {
    int32_t at;
    size_t sent;
  } steps[] = {{t0 + 4000, 0}, {t0 + 5000, 1}, {t0 + 20000, 1}, {t0 + 34999, 1}, {t0 + 35000, 2}};
  for (const Step &step : steps) {
    Glob().time = step.at;
    shooter->ReportReadyToFire();
    EXPECT_EQ(group->GetSentFireStatus().Size(), int(step.sent)) << step.at - t0;
  }
  const AIGroup::FireStatusMessage &message = group->GetSentFireStatus()[0];
  EXPECT_EQ(message.unit.GetLink(), unit.GetRef());
  EXPECT_STREQ(message.answer, "ready");
  EXPECT_STREQ(message.sentence, "SentFireReady");
  EXPECT_EQ(shooter->GetLastReadyReportTime().Ms(), t0 + 35000);

  // Without a group only the time is set.
  group->RemoveUnit(unit);
  unit->SetGroup(nullptr);
  // This is 35 s after the last report, so the interval has passed and only the missing group
  // keeps the count at two.
  Glob().time = t0 + 70000;
  shooter->ReportReadyToFire();
  EXPECT_EQ(shooter->GetLastReadyReportTime().Ms(), t0 + 70000);
  EXPECT_EQ(group->GetSentFireStatus().Size(), 2);
}

// ---- the best weapon against a record ----

TEST_F(WeaponSelectionTest, BestWeaponNeedsTheFireVisibilityOrARecentSightForBullets) {
  // In these tests 0 means no shot and 2 means a usable one. The needed visibility lies above 0.5
  // and at most at 0.55. A remembered sight of 0.7 can stand in for a poor fire line, but just for
  // bullets and while it is recent: 30 s passes, 61 s does not.
  Arm();
  Record *record = Enemy();
  const float horizon = 3600;
  struct Case {
    const char *name;
    float fireVisibility, remembered;
    int rememberedAgoMs;
    bool bulletsOnly;
    int answer;
  } cases[] = {
      {"fire visibility 0.5", 0.5f, 0.0f, 30000, false, 0},
      {"fire visibility 0.55", 0.55f, 0.0f, 30000, false, 2},
      {"remembered 0.7 without bulletsOnly", 0.5f, 0.7f, 30000, false, 0},
      {"remembered 0.7 taken 30 s ago", 0.5f, 0.7f, 30000, true, 2},
      {"remembered 0.7 taken 61 s ago", 0.5f, 0.7f, 61000, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    shooter->ClearCache();
    shooter->See(record->GetEntity(), c.fireVisibility, c.remembered, c.rememberedAgoMs);
    FireResult result;
    EXPECT_EQ(shooter->BestWeaponAgainst(Context(), result, record, horizon, unit, c.bulletsOnly, false), c.answer);
    if (c.answer == 2) {
      // Mirrors which visibility the check should use. In the fourth case 0.7 beats 0.5 and
      // bullets are asked for, so the gain must be that of 0.7; in the second case it is that of
      // 0.55.
      const float used = c.remembered > c.fireVisibility && c.bulletsOnly ? c.remembered : c.fireVisibility;
      const FireResult expected = Expected(record, 0, 0, used);
      EXPECT_EQ(result.gain, expected.gain);
      EXPECT_EQ(result.weapon, 0);
    }
  }
}

TEST_F(WeaponSelectionTest, BestWeaponTakesTheSlotWorthMostAfterItsTime) {
  const int weak = Arm("Mag5");
  const int strong = Arm("MagShell");
  Record *record = Enemy();
  shooter->See(record->GetEntity(), 1.0f);
  const FireResult a = Expected(record, weak), b = Expected(record, strong);
  // With equal worth the choice would depend on the order of the slots and the test would show
  // nothing. Which slot wins is worked out below and not assumed, despite the two names.
  ASSERT_NE(a.NetOfTime(), b.NetOfTime());
  FireResult result;
  EXPECT_EQ(shooter->BestWeaponAgainst(Context(), result, record, 3600, unit, false, false), 2);
  const int best = a.NetOfTime() > b.NetOfTime() ? weak : strong;
  EXPECT_EQ(result.weapon, best);
  EXPECT_EQ(result.gain, (best == weak ? a : b).gain);
  EXPECT_EQ(result.timeCost, (best == weak ? a : b).timeCost);

  // The better slot's reload (8 s) outlasts the horizon of 5 s: it waits
  // past the horizon, gains nothing, and the other slot is taken.
  Magazine *magazine = Weapons().GetSlot(best)._magazine;
  magazine->_reloadMagazine = 8;
  const int other = best == weak ? strong : weak;
  EXPECT_EQ(EntityAIFull::RemainingReloadTime(Weapons(), best), 8.0f);
  EXPECT_EQ(Expected(record, best, 8, 1, 5).gain, 0.0f);
  EXPECT_EQ(shooter->BestWeaponAgainst(Context(), result, record, 5, unit, false, false), 2);
  EXPECT_EQ(result.weapon, other);
  EXPECT_EQ(result.gain, Expected(record, other, 0, 1, 5).gain);
  // A running reload within the horizon is waited for.
  magazine->_reloadMagazine = 0;
  // The two reload counters are separate: with the magazine reload back at 0, this one alone gives
  // the remaining time.
  magazine->_reload = 0.5f;
  EXPECT_EQ(EntityAIFull::RemainingReloadTime(Weapons(), best), 0.5f);
}

TEST_F(WeaponSelectionTest, BestWeaponFiltersSlotsBySightAmmunitionAndMode) {
  // The bullet slot has no auto fire and the shell slot has it. Each filter alone leaves one slot,
  // and both together leave none, as the last case shows.
  const int bullet = Arm("Mag5", 1, false);
  const int shell = Arm("MagShell", 1, true);
  Record *record = Enemy();
  shooter->See(record->GetEntity(), 1.0f);
  struct Case {
    const char *name;
    int seenAgoMs;
    bool bulletsOnly, autoFireOnly;
    int answer, weapon;
  } cases[] = {
      {"seen 11 s ago", 11000, false, false, 0, -1},
      {"seen 11 s ago, bullets only", 11000, true, false, 2, bullet},
      {"auto fire only", 2000, false, true, 2, shell},
      {"bullets and auto fire only", 2000, true, true, 0, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    record->SeenAgo(c.seenAgoMs);
    FireResult result;
    // Set before each call, so a failing case shows that no slot number was written.
    result.weapon = -1;
    EXPECT_EQ(shooter->BestWeaponAgainst(Context(), result, record, 3600, unit, c.bulletsOnly, c.autoFireOnly),
              c.answer);
    EXPECT_EQ(result.weapon, c.weapon);
  }
  // A record whose position is not accurate enough counts only for bullets.
  record->SeenAgo(2000);
  // The record is fresh again here, so its poor position is the one reason left for the refusal
  // without bullets.
  record->accurate = false;
  FireResult result;
  EXPECT_EQ(shooter->BestWeaponAgainst(Context(), result, record, 3600, unit, false, false), 0);
  EXPECT_EQ(shooter->BestWeaponAgainst(Context(), result, record, 3600, unit, true, false), 2);
}

TEST_F(WeaponSelectionTest, CheckFireAtAnswersNothingForADeadUnitAGoneEntityOrNoUsableWeapon) {
  Arm();
  Record *record = Enemy();
  shooter->See(record->GetEntity(), 1.0f);
  FireResult result;
  EXPECT_EQ(shooter->CheckFireAt(result, record, Context(), 3600, false, false), 2);
  EXPECT_EQ(result.weapon, 0);

  unit->SetLifeState(LifeDead);
  EXPECT_EQ(shooter->CheckFireAt(result, record, Context(), 3600, false, false), 0);
  // The earlier success left slot 0 in the same result, so -1 shows that a refused check also
  // resets the weapon.
  EXPECT_EQ(result.weapon, -1);
  unit->SetLifeState(LifeAlive);

  shooter->quality = {0.0f};
  EXPECT_FALSE(shooter->HasUsableWeapon(Context(), record, false));
  EXPECT_EQ(shooter->CheckFireAt(result, record, Context(), 3600, false, false), 0);
  shooter->quality.clear();
  // Auto fire only and no slot has it.
  EXPECT_EQ(shooter->CheckFireAt(result, record, Context(), 3600, false, true), 0);

  Record *gone = Enemy();
  // Dropping the marks destroys the entities while the records stay. The assertion below makes
  // sure the link really is empty, so the 0 that follows is about a gone entity and not about one
  // that is merely unseen.
  marks.clear();
  ASSERT_EQ(gone->GetEntity(), nullptr);
  EXPECT_EQ(shooter->CheckFireAt(result, gone, Context(), 3600, false, false), 0);
}

// ---- one given weapon ----

TEST_F(WeaponSelectionTest, CheckFireAtWithWeaponUsesTheCacheOrTheWorldsSensor) {
  Arm();
  // The slot asked for is 1, so a result that fell back to slot 0 would be noticed.
  const int slot = Arm("MagShell");
  Record *record = Enemy();
  FireResult result;

  // A full cache: the sensor answers; a friendly side counts 1.
  for (int i = 0; i < 5; ++i) shooter->See(Enemy(50, -1)->GetEntity(), 1.0f, 1.0f, 0);
  world.sensor = 0.6f;
  EXPECT_EQ(shooter->CheckFireAtWithWeapon(result, record, Context(), slot, 3600), 2);
  EXPECT_GT(world.sensorCalls, 0);
  EXPECT_EQ(result.weapon, slot);
  EXPECT_EQ(result.gain, Expected(record, slot, 0, 0.6f).gain);
  // The sensor now gives 0.2, too little for a hostile record. The same value no longer matters
  // once the record is on the unit's own side, where the gain is that of visibility 1.
  world.sensor = 0.2f;
  EXPECT_EQ(shooter->CheckFireAtWithWeapon(result, record, Context(), slot, 3600), 0);
  record->SetSide(West);
  EXPECT_EQ(shooter->CheckFireAtWithWeapon(result, record, Context(), slot, 3600), 2);
  EXPECT_EQ(result.gain, Expected(record, slot, 0, 1.0f).gain);
  record->SetSide(East);

  // Room in the cache: its sight answers.
  shooter->ClearCache();
  // The fire visibility is 1 here and the check still fails, so this path goes by the plain
  // visibility. 0.54 is too low and 0.8 is enough. The sensor still stands at 0.2, so a success
  // with 0.8 must come from the cache.
  shooter->See(record->GetEntity(), 1.0f, 0.54f, 0);
  EXPECT_EQ(shooter->CheckFireAtWithWeapon(result, record, Context(), slot, 3600), 0);
  shooter->ClearCache();
  shooter->See(record->GetEntity(), 1.0f, 0.8f, 0);
  // A reload of 4 s does not fit in a horizon of 3 s, so there is no shot. With a horizon of 10 s
  // the shot counts, and the 4 s go into its value as waiting time.
  Weapons().GetSlot(slot)._magazine->_reloadMagazine = 4;
  EXPECT_EQ(shooter->CheckFireAtWithWeapon(result, record, Context(), slot, 3), 0);
  EXPECT_EQ(shooter->CheckFireAtWithWeapon(result, record, Context(), slot, 10), 2);
  EXPECT_EQ(result.gain, Expected(record, slot, 4, 0.8f, 10).gain);
  // A slot the holder does not have.
  EXPECT_EQ(shooter->CheckFireAtWithWeapon(result, record, Context(), 7, 3600), 0);
  // The requested slot number is written to the result even when the answer is 0, so the return
  // value has to be checked before the weapon is used.
  EXPECT_EQ(result.weapon, 7);
}

// ---- the choice of target and weapon: throttle and forcing ----

TEST_F(WeaponSelectionTest, NothingIsDecidedForAUserStoppedEntityOrWithoutAUnit) {
  Arm();
  Record *record = Enemy();
  shooter->See(record->GetEntity(), 1.0f);
  shooter->SetUserStopped(true);
  Select();
  EXPECT_TRUE(shooter->checks.empty());
  EXPECT_EQ(Fire()._fireTarget.GetLink(), nullptr);
  shooter->SetUserStopped(false);
  shooter->SetCrewBrains(nullptr, nullptr, nullptr);
  Select();
  EXPECT_TRUE(shooter->checks.empty());
  // Returning early does not move the decision time, so the entity can decide as soon as it has a
  // unit again.
  EXPECT_EQ(Fire()._nextDecisionTime.Ms(), Now);
}

TEST_F(WeaponSelectionTest, AForcedWeaponIsSelectedOnEveryCallAndOneBeyondTheSlotsIsNone) {
  Arm();
  Arm();
  Arm();
  Record *record = Enemy();
  shooter->See(record->GetEntity(), 1.0f);
  // A target is set beforehand to show that forcing a weapon drops it.
  Fire().SetTarget(unit, record);
  Weapons()._forceFireWeapon = 1;
  for (int call = 0; call < 2; ++call) {
    // Slot 0 is selected first in each round, so finding slot 1 afterwards proves that this call
    // selected it. The second round shows that the forcing is not used up by the first.
    Weapons().SelectWeapon(shooter, 0);
    Select();
    EXPECT_EQ(Weapons()._currentWeapon, 1);
    EXPECT_EQ(Fire()._fireTarget.GetLink(), nullptr);
    EXPECT_TRUE(shooter->checks.empty());
  }
  // A forced slot 9 of three: no selection, no report, the decision runs.
  lines.lines.clear();
  Weapons().SelectWeapon(shooter, 0);
  Weapons()._forceFireWeapon = 9;
  Select();
  EXPECT_EQ(Weapons()._currentWeapon, 0);
  // The invalid request is cleared and the normal decision runs in the same call. The clock has
  // not moved, so this also shows that the two forced calls did not put the next decision off.
  EXPECT_EQ(Weapons()._forceFireWeapon, -1);
  EXPECT_FALSE(lines.Has("Wrong weapon selection"));
  EXPECT_FALSE(shooter->checks.empty());
  EXPECT_EQ(Fire()._fireTarget.GetLink(), record);
}

TEST_F(WeaponSelectionTest, ADestroyedTargetIsDroppedBeforeTheThrottle) {
  Arm();
  Record *record = Enemy();
  shooter->See(record->GetEntity(), 1.0f);
  Select();
  ASSERT_EQ(Fire()._fireTarget.GetLink(), record);
  ASSERT_FALSE(Fire()._firePrepareOnly);
  // The next decision must lie in the future, or the second Select would not be throttled and the
  // test would not show that the drop comes before the throttle.
  ASSERT_GT(Fire()._nextDecisionTime.Ms(), Now);
  record->state = TargetDestroyed;
  shooter->checks.clear();
  Select();
  EXPECT_EQ(Fire()._fireTarget.GetLink(), nullptr);
  EXPECT_TRUE(shooter->checks.empty());
}

TEST_F(WeaponSelectionTest, TheDecisionWaitsForItsTimes) {
  Arm();
  Record *record = Enemy();
  shooter->See(record->GetEntity(), 1.0f);
  // Below combat only the decision time gates.
  unit->SetCombatModeMajor(CMAware);
  Fire()._nextDecisionTime = Time(Now + 1);
  // The search time is already past, so the decision time, one millisecond ahead, is what blocks.
  // The next case swaps the two.
  Fire()._nextSearchTime = Time(Now - 1000);
  Select();
  EXPECT_TRUE(shooter->checks.empty());
  // In combat without a target the search time gates.
  unit->SetCombatModeMajor(CMCombat);
  Fire()._nextDecisionTime = Time(Now - 1000);
  Fire()._nextSearchTime = Time(Now + 1);
  Select();
  EXPECT_TRUE(shooter->checks.empty());
  // A time equal to the clock counts as due; one millisecond more blocked the call above.
  Fire()._nextSearchTime = Time(Now);
  Select();
  EXPECT_FALSE(shooter->checks.empty());
}

// ---- the search ----

TEST_F(WeaponSelectionTest, TheSearchWalksTheKnownEnemiesDownToHalfTheAssignedTarget) {
  Arm();
  // The walk stops at the first record not above the threshold: 20 itself.
  Record *first = Enemy(50), *second = Enemy(40), *third = Enemy(30), *fourth = Enemy(20), *fifth = Enemy(10);
  Record *assigned = Enemy(40);
  // Being 6 s old keeps the assigned target from being evaluated itself, while its cost of 40
  // still sets the threshold of 20.
  assigned->SeenAgo(6000);
  unit->AssignTarget(assigned);
  // All of them can be seen, so sight is not what ends the walk. Three successes also stay below
  // the limit of four, which leaves the threshold as the cause.
  for (Record *record : {first, second, third, fourth, fifth, assigned}) shooter->See(record->GetEntity(), 1.0f);
  Select();
  ASSERT_EQ(shooter->checks.size(), 3u);
  EXPECT_EQ(shooter->checks[0].record, first);
  EXPECT_EQ(shooter->checks[1].record, second);
  EXPECT_EQ(shooter->checks[2].record, third);
  // All three are equal enemies: the first one stays the best.
  EXPECT_EQ(Fire()._fireTarget.GetLink(), first);
}

TEST_F(WeaponSelectionTest, OneDecisionMakesAtMostSixteenEvaluationsOrFourSuccesses) {
  Arm();
  // Twenty records the holder cannot see: every evaluation fails.
  for (int i = 0; i < 20; ++i) Enemy(100 - i);
  Select();
  EXPECT_EQ(shooter->checks.size(), 16u);
  // Twenty it can see: four successes end the walk.
  group->GetTargetList().Clear();
  shooter->checks.clear();
  // The decision before has put both times off. Without this reset the next Select would be
  // throttled and the count would be zero for the wrong reason.
  Fire()._nextSearchTime = Fire()._nextDecisionTime = Time(Now);
  for (int i = 0; i < 20; ++i) shooter->See(Enemy(100 - i)->GetEntity(), 1.0f);
  Select();
  EXPECT_EQ(shooter->checks.size(), 4u);
  // A record seen 6 s ago is not evaluated.
  group->GetTargetList().Clear();
  shooter->checks.clear();
  Fire()._nextSearchTime = Fire()._nextDecisionTime = Time(Now);
  // The target found above is removed, so that it is not checked again and the empty list speaks
  // for the old record alone.
  Fire().SetTarget(unit, nullptr);
  Record *old = Enemy();
  old->SeenAgo(6000);
  shooter->See(old->GetEntity(), 1.0f);
  Select();
  EXPECT_TRUE(shooter->checks.empty());
}

TEST_F(WeaponSelectionTest, WithoutAutoTargetOnlyAnAlertedEntityTriesItsEnemiesWithBullets) {
  // The shell slot comes first, so choosing the other one shows the bullet filter at work and not
  // the order of slots.
  Arm("MagShell");
  const int bullet = Arm("Mag5");
  Record *record = Enemy();
  // Half a minute is too old for a normal evaluation but still allowed for bullets, so the later
  // success depends on the alerted path.
  record->SeenAgo(30000);
  shooter->See(record->GetEntity(), 1.0f);
  unit->SetDisabledAI(DAAutoTarget);
  Select();
  EXPECT_TRUE(shooter->checks.empty());
  EXPECT_EQ(Fire()._fireTarget.GetLink(), nullptr);

  shooter->SetAlertLevel(2);
  Fire()._nextSearchTime = Fire()._nextDecisionTime = Time(Now);
  Select();
  ASSERT_EQ(shooter->checks.size(), 1u);
  EXPECT_TRUE(shooter->checks[0].bulletsOnly);
  EXPECT_EQ(Fire()._fireTarget.GetLink(), record);
  EXPECT_EQ(Fire()._weapon, bullet);

  // Seen more than 60 s ago: not tried.
  Fire().SetTarget(unit, nullptr);
  shooter->checks.clear();
  record->SeenAgo(61000);
  Fire()._nextSearchTime = Fire()._nextDecisionTime = Time(Now);
  Select();
  EXPECT_TRUE(shooter->checks.empty());
}

TEST_F(WeaponSelectionTest, ALaserScannerTakesTheFirstSuitingSlotForALaserTarget) {
  Arm();
  Arm();
  Arm();
  shooterType->SetFlag(EntityAIType::FlagLaserScanner, true);
  Ref<SelectType> laserType = new SelectType(500, 10);
  laserType->SetFlag(EntityAIType::FlagLaserTarget, true);
  marks.push_back(new Mark(laserType));
  // Built by hand because Enemy gives its records enemyType, which lacks the laser flag.
  records.push_back(new Record(marks.back(), laserType, East));
  Record *laser = records.back();
  group->GetTargetList().Sublist(TgtCatEnemy).Add(laser);
  struct Case {
    const char *name;
    bool attackable;
    int current, weapon;
    // Zero checks means that the slot was taken without evaluating fire. In the last case no slot
    // suits, so the record goes through one normal check, which fails as there is no cache entry
    // for it.
    size_t checks;
  } cases[] = {
      {"no current slot: the first", true, -1, 0, 0},
      {"the current slot first", true, 2, 2, 0},
      {"nothing suits: evaluated as any record", false, -1, -1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    static_cast<Mark *>(marks.back().GetRef())->attackable = c.attackable;
    Weapons()._currentWeapon = c.current;
    ResetFire();
    shooter->checks.clear();
    Select();
    EXPECT_EQ(shooter->checks.size(), c.checks);
    EXPECT_EQ(Fire()._fireTarget.GetLink(), laser);
    if (c.weapon >= 0) {
      EXPECT_EQ(Fire()._weapon, c.weapon);
      EXPECT_FALSE(Fire()._firePrepareOnly);
    } else {
      // Not seen: only watched.
      EXPECT_TRUE(Fire()._firePrepareOnly);
    }
  }
}

// ---- the outcomes ----

TEST_F(WeaponSelectionTest, NothingFoundWithoutASearchOnlyWaits) {
  Arm();
  // A target fired at within its hold time is kept without a search; the
  // holder no longer sees it (no cache entry): nothing found.
  Record *record = Enemy();
  Fire().SetTarget(unit, record);
  Fire()._firePrepareOnly = false;
  // The hold time runs for another five seconds, which keeps the decision from searching for
  // something else.
  Fire()._targetHoldTime = Time(Now + 5000);
  Select();
  EXPECT_TRUE(Fire()._firePrepareOnly);
  EXPECT_EQ(Fire()._fireTarget.GetLink(), nullptr);
  EXPECT_EQ(Fire()._nextDecisionTime.Ms(), Now + 500);
  EXPECT_EQ(Fire()._nextSearchTime.Ms(), Now + 100);
}

TEST_F(WeaponSelectionTest, NothingFoundWatchesTheEngageTarget) {
  Arm();
  Record *engage = Enemy();
  // The engage target has no cache entry, so nothing can be fired at and the decision falls back
  // to watching it.
  unit->SetEngageTarget(engage);
  Select();
  EXPECT_EQ(Fire()._fireTarget.GetLink(), engage);
  EXPECT_TRUE(Fire()._firePrepareOnly);
  EXPECT_EQ(Fire()._initState, TargetEnemyCombat);
  // "minFireTime" 20, held at most 10 s when only watched.
  EXPECT_EQ(Fire()._targetHoldTime.Ms(), Now + 10000);
  EXPECT_EQ(Fire()._nextDecisionTime.Ms(), Now + 500);
  EXPECT_EQ(Fire()._nextSearchTime.Ms(), Now + 100);
  EXPECT_EQ(Fire()._gunner.GetLink(), gunnerPerson.GetRef());
  // Without a gunner, weapon or target before, the entity's fire state
  // restarts within 200..700 ms.
  EXPECT_EQ(shooter->GetFireState(), FireInit);
  // The delay is random within this range, so a test must not expect one exact value.
  EXPECT_GE(shooter->GetFireStateDelay().Ms(), Now + 200);
  EXPECT_LE(shooter->GetFireStateDelay().Ms(), Now + 700);
}

TEST_F(WeaponSelectionTest, AFoundTargetSetsTheWeaponTheTimesAndFires) {
  Arm();
  const int slot = Arm("MagShell");
  Record *record = Enemy();
  shooter->See(record->GetEntity(), 1.0f);
  const FireResult a = Expected(record, 0), b = Expected(record, slot);
  // The better slot is worked out from the two evaluations, so the test holds whichever ammunition
  // is worth more.
  const int best = a.NetOfTime() > b.NetOfTime() ? 0 : slot;
  // A fire cycle finished long ago.
  shooter->SetFireState(FireDone);
  Select();
  EXPECT_EQ(Fire()._weapon, best);
  EXPECT_EQ(Fire()._fireTarget.GetLink(), record);
  EXPECT_FALSE(Fire()._firePrepareOnly);
  EXPECT_EQ(Fire()._nextDecisionTime.Ms(), Now + 1500);
  EXPECT_EQ(Fire()._nextSearchTime.Ms(), Now + 1500);
  EXPECT_EQ(Fire()._targetHoldTime.Ms(), Now + 20000);
  EXPECT_EQ(shooter->GetFireState(), FireInit);
  const int32_t delay = shooter->GetFireStateDelay().Ms();
  EXPECT_GE(delay, Now + 200);
  EXPECT_LE(delay, Now + 700);

  // Kept within the hold time: the same gunner, weapon and target change no
  // time and do not restart a running fire cycle.
  Glob().time = Now + 2000;
  // The cache is written again because its fire-line results carry the old time. The new clock is
  // also past the decision time of Now + 1500, so the next Select really decides.
  shooter->ClearCache();
  shooter->See(record->GetEntity(), 1.0f);
  // A state other than FireInit, so that an unwanted restart would be visible.
  shooter->SetFireState(FireAim);
  Select();
  EXPECT_EQ(Fire()._fireTarget.GetLink(), record);
  // The kept target leaves this time in the past, so the next call decides again and is not held
  // back for another 1.5 s.
  EXPECT_EQ(Fire()._nextDecisionTime.Ms(), Now + 1500);
  EXPECT_EQ(shooter->GetFireState(), FireAim);
  EXPECT_EQ(shooter->GetFireStateDelay().Ms(), delay);
}

TEST_F(WeaponSelectionTest, AWatchedTargetKnownWellIsAimedAtWithTheWeakestOptics) {
  // The zooms are 8, 1, 2 and 0.5. The lowest two belong to the Pistol and the Launcher, which are
  // passed over; of the two Rifle slots the one with zoom 2 wins, although slot 0 comes first.
  Arm("Mag5", 1, false, 8, "Rifle");
  Arm("Mag5", 1, false, 1, "Pistol");
  const int wide = Arm("Mag5", 1, false, 2, "Rifle");
  Arm("Mag5", 1, false, 0.5f, "Launcher");
  Record *engage = Enemy();
  engage->positionError = 0.5f;
  unit->SetEngageTarget(engage);
  Select();
  EXPECT_EQ(Fire()._weapon, wide);
  // Known badly: the current slot.
  ResetFire();
  engage->positionError = 1.0f;
  // Slot 0 has the strongest zoom, so getting it shows that the optics were not compared. A
  // position error of 1.0 already counts as badly known, 0.5 does not.
  Weapons()._currentWeapon = 0;
  Select();
  EXPECT_EQ(Fire()._weapon, 0);
}

TEST_F(WeaponSelectionTest, ABuildingOfUnknownSideIsNotWatched) {
  Arm();
  Record *building = Enemy(50, TgtCatEnemyUnknown);
  building->SetSide(EntityAI::SideUnknown);
  // Must come before the next Enemy call, since marks.back() is the building's entity just until
  // then.
  static_cast<Mark *>(marks.back().GetRef())->SetStaticFlag(true);
  Record *unknown = Enemy(50, TgtCatEnemyUnknown);
  unknown->SetSide(EntityAI::SideUnknown);
  Select();
  EXPECT_EQ(Fire()._fireTarget.GetLink(), unknown);
  // With only the building there is nothing to watch.
  group->GetTargetList().Delete(unknown);
  ResetFire();
  // The weapon and gunner are filled in first so that their reset to none can be seen; ResetFire
  // has already emptied them.
  Fire()._weapon = 0;
  Fire()._gunner = gunnerPerson.GetRef();
  Select();
  EXPECT_EQ(Fire()._fireTarget.GetLink(), nullptr);
  EXPECT_EQ(Fire()._weapon, -1);
  EXPECT_EQ(Fire()._gunner.GetLink(), nullptr);
}

TEST_F(WeaponSelectionTest, AnOutOfRangeWeaponIsReportedAndStoredAsNone) {
  Arm();
  Record *engage = Enemy();
  unit->SetEngageTarget(engage);
  // A weapon from a save that the holder does not have.
  Fire()._gunner = gunnerPerson.GetRef();
  // There is one slot, so 5 is out of range. The wrong number is reported and replaced by -1, and
  // the engage target is still taken.
  Fire()._weapon = 5;
  Select();
  // This looks for the text of the checked condition itself, so rewording that condition in the
  // selection code breaks this test.
  EXPECT_TRUE(lines.Has("weapon < context._weapons->_magazineSlots.Size()"));
  EXPECT_EQ(Fire()._weapon, -1);
  EXPECT_EQ(Fire()._fireTarget.GetLink(), engage);
}

// ---- aiming the entity ----

TEST_F(WeaponSelectionTest, TheAimDirectionFollowsTheFireTarget) {
  Record *record = Enemy();
  shooter->SetPosition(Vector3P(10, 0, 0));
  Vector3P out;
  // No fire target: the given direction, or zero.
  shooter->GetAimDirection(out, Vector3P(0, 0, 3), false);
  EXPECT_EQ(out.Z(), 3.0f);
  shooter->GetAimDirection(out, Vector3P(0, 0, 0), false);
  EXPECT_EQ(out.SquareSize(), 0.0f);
  // Only preparing: the direction unless forced.
  Fire().SetTarget(unit, record);
  shooter->GetAimDirection(out, Vector3P(0, 0, 3), false);
  EXPECT_EQ(out.Z(), 3.0f);
  shooter->GetAimDirection(out, Vector3P(0, 0, 3), true);
  // The result is the estimate minus the entity's position, not normalised: (0, 0, 100) - (10, 0,
  // 0) gives (-10, 0, 100). With the exact position (1, 2, 100) the same sum gives -9 and 2,
  // checked at the end.
  EXPECT_EQ(out.X(), -10.0f);
  EXPECT_EQ(out.Z(), 100.0f);
  // Firing: the estimate, or the exact aim position with suppressive fire.
  Fire()._firePrepareOnly = false;
  shooter->GetAimDirection(out, Vector3P(0, 0, 3), false);
  EXPECT_EQ(out.X(), -10.0f);
  EXPECT_EQ(out.Y(), 0.0f);
  shooter->SetSuppressiveFire(EntityAIFull::SuppressiveFireYes);
  shooter->GetAimDirection(out, Vector3P(0, 0, 3), false);
  EXPECT_EQ(out.X(), -9.0f);
  EXPECT_EQ(out.Y(), 2.0f);
}

TEST_F(WeaponSelectionTest, TheEntityTurnsTowardsTheUnitsTargetPositionWithinItsLimits) {
  shooter->SetPosition(Vector3P(5, 0, 5));
  unit->SetTargetPosition(Vector3P(6, 0, 6));
  TurnTowardsRequest request;
  request.lateral[0] = request.lateral[1] = 0.05f;
  request.requested = true;
  // A value the turn would not produce, so the test can tell an overwritten heading from an
  // untouched one.
  request.heading = 9;
  shooter->TurnTowardsTarget(request);
  // From (5, 0, 5) to (6, 0, 6) the offset is 1 in both X and Z, which is an angle of a quarter of
  // pi, 0.785398 radians.
  EXPECT_FLOAT_EQ(request.heading, 0.785398f);
  // Outside the limits the heading is 0.
  shooter->hasLimits = true;
  shooter->limits[0] = -0.5f;
  // The wanted 0.785 lies above 0.5. The heading becomes 0 and is not clamped to the nearer limit.
  shooter->limits[1] = 0.5f;
  shooter->TurnTowardsTarget(request);
  EXPECT_EQ(request.heading, 0.0f);
  // Lateral values of 0.2, or no request: nothing changes.
  shooter->hasLimits = false;
  request.heading = 9;
  // One lateral value that is too large is enough to leave the request alone; the other is still
  // 0.05.
  request.lateral[1] = 0.2f;
  shooter->TurnTowardsTarget(request);
  EXPECT_EQ(request.heading, 9.0f);
  request.lateral[1] = 0.05f;
  request.requested = false;
  shooter->TurnTowardsTarget(request);
  EXPECT_EQ(request.heading, 9.0f);
}

} // namespace selecttest
