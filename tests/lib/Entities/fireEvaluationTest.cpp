// Fire evaluation: one weapon against one target shot by shot (stops, lead,
// moving targets, rate, threat removal, magazines, bursts), attacks on
// target records with collateral, the best result over weapon holders, the
// attack estimate after moving, the small fire checks and the sensing
// visibility of an entity for an observer.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Entities/ammoType.hpp"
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
#include "tests/lib/Scene/sceneDouble.hpp"

namespace firetest {

constexpr int32_t FireNow = 100000;
// The shooter's "cost" 100 over the time limit 60 s.
constexpr float CostRate = 100.0f / 60.0f;

// Rounds of hit 50 and cost 10, and the magazines that hold them (5 rounds
// at 500 m/s, leading targets up to 100 m/s, unless said otherwise).
const char *FireConfig() {
  // Derived classes state only what differs, so a change to Round or Mag5 also moves the expected
  // numbers of tests that use their heirs. The basic figure is hit 50 against armour 100: 50 x
  // 0.27 / 3 = 4.5, squared 20.25, divided by 100 gives 0.2025 damage a hit.
  return R"(
class CfgAmmo {
  class Round { simulation = "shotBullet"; hit = 50; indirectHit = 0; indirectHitRange = 0; cost = 10; };
  class RoundHeavy : Round { hit = 1000; };
  class RoundLight : Round { hit = 5; };
  class RoundSplash : Round { indirectHitRange = 5; };
  class RoundIr : Round { irLock = 1; };
  class Blast : Round { simulation = "shotShell"; indirectHitRange = 10; indirectHit = 100; };
  class BlastSmall : Blast { indirectHitRange = 1; indirectHit = 50; };
};
class CfgMagazines {
  class Mag5 { count = 5; ammo = "Round"; initSpeed = 500; maxLeadSpeed = 100; };
  class Mag5Heavy : Mag5 { ammo = "RoundHeavy"; };
  class Mag5Light : Mag5 { ammo = "RoundLight"; };
  class Mag5Splash : Mag5 { ammo = "RoundSplash"; };
  class Mag5Ir : Mag5 { ammo = "RoundIr"; };
  class Mag5Blast : Mag5 { ammo = "Blast"; };
  class Mag5BlastSmall : Mag5 { ammo = "BlastSmall"; };
  class Mag5Slow : Mag5 { initSpeed = 10; };
  class Mag1 : Mag5 { count = 1; };
  class Mag30 : Mag5 { count = 30; };
  class Mag100 : Mag5 { count = 100; };
  class MagBare { count = 5; ammo = ""; };
};
)";
}

// An AI type whose values the test sets: "cost", "armor", "maxSpeed", the
// kind, the flags and the infrared range; its threat can be fixed.
class FireType : public EntityAITypePlain {
public:
  FireType(float cost, float armor, float maxSpeed = 0) : EntityAITypePlain(ParamEntryPtr()) {
    _cost = cost;
    _armor = armor;
    // Kept beside _armor because both are set by hand here; an armour changed without its inverse
    // would leave the two telling different stories.
    _invArmor = 1.0f / armor;
    _maxSpeed = maxSpeed;
  }
  void SetFlag(Flag flag, bool on) { _flags[flag] = on; }
  // The near and far ends of the scan range are made equal, so the range is the given one whatever
  // would otherwise move it between the two.
  void SetIrRange(float range) {
    _irScanToEyeFactor = 0;
    _irScanRangeMin = _irScanRangeMax = range;
  }
  void SetDamageResistance(float resistance) { _damageResistance = resistance; }
  // A fixed threat is returned for every distance and weight, which keeps the expected times
  // independent of where the target stands. While it is unset the base class answers.
  Vector3P GetThreat(float distance2, float weight) const override {
    return threat ? *threat : EntityAIType::GetThreat(distance2, weight);
  }
  bool CommandsOtherVehicles() const override { return commandsOthers; }
  std::optional<Vector3P> threat;
  bool commandsOthers = false;
};

// A target: its radius and flight set by the test.
class Mark : public EntityAI {
public:
  explicit Mark(EntityAIType *type) : EntityAI(nullptr, type, CreateObjectId{}) {}
  float GetRadius() const override { return radius; }
  bool IsAirborne() const override { return airborne; }
  float radius = 0;
  bool airborne = false;
};

// The shooter: weapon holders that are its own state and extra ones, each
// with its gunner (or none); whether it can fire, and the vehicles it
// commands.
class Shooter : public EntityAIFull {
public:
  explicit Shooter(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
  // Index 0 is the entity's own state and index n is extra[n - 1]. Holder(0) works even before a
  // gunner is added; higher indexes need the matching AddHolder first.
  WeaponsState &Holder(int index) { return index == 0 ? _weaponsState : *extra[size_t(index - 1)]; }
  // The first call only gives the entity's own state a gunner; each later call also creates a
  // state. So extra stays one shorter than gunners, which Holder relies on. A null gunner still
  // takes an index and stands for an empty seat.
  void AddHolder(Person *gunner) {
    if (!gunners.empty()) extra.push_back(std::make_unique<WeaponsState>());
    gunners.push_back(gunner);
  }
  // Pairs the gunner and the weapons of one holder, so the index must have been added with
  // AddHolder. The cast is needed because the context carries a writable state while the turret
  // walks are const.
  TurretContextEx Context(int index) const {
    TurretContextEx context;
    context._gunner = gunners[size_t(index)];
    context._weapons = &const_cast<Shooter *>(this)->Holder(index);
    return context;
  }
  // Visits the holders in the order they were added and stops at the first one for which the
  // functor answers true, handing that answer on. Holders without a gunner are visited too, so
  // skipping them is up to the functor.
  bool ForEachTurretEx(ITurretFuncEx &func) const override {
    for (int i = 0; i < int(gunners.size()); ++i)
      if (func(const_cast<Shooter *>(this), Context(i))) return true;
    return false;
  }
  bool ForEachTurret(ITurretFunc &func) const override {
    for (int i = 0; i < int(gunners.size()); ++i)
      if (func(const_cast<Shooter *>(this), Context(i))) return true;
    return false;
  }
  // One flag speaks for all holders, whatever context is asked about.
  bool CanFireFrom(const TurretContext &) const override { return canFire; }
  int CountCommandedVehicles() const override { return int(commanded.size()); }
  EntityAIFull *GetCommandedVehicle(int index) const override { return commanded[size_t(index)]; }
  bool IsAirborne() const override { return airborne; }

  // Held by pointer so that a context's _weapons stays valid when a later AddHolder makes the
  // vector grow.
  std::vector<std::unique_ptr<WeaponsState>> extra;
  std::vector<Person *> gunners;
  // Plain pointers that own nothing: the test keeps the commanded vehicles alive through the
  // fixture's others list.
  std::vector<EntityAIFull *> commanded;
  bool canFire = true;
  bool airborne = false;
};

// A record whose answers the test sets; it keeps the observer its speed
// was asked for.
class Record : public TargetInGroup {
public:
  // The true and the estimated position start out equal. A test that wants the unit to believe
  // something else moves estimated alone.
  Record(EntityAI *entity, const EntityAIType *recordType, int recordSide, const Vector3P &at)
      : TargetInGroup(nullptr, entity), estimated(at) {
    type = recordType;
    side = recordSide;
    position = at;
  }
  Vector3P GetSpeed(const AIBrain *observer) const override {
    // Noted from a const method, hence the mutable field. It lets a test see which unit the
    // evaluation chose as observer without any other trace of that choice.
    speedAskedBy = observer;
    return velocity;
  }
  Vector3P GetEstimatedPosition(const AIBrain *) const override { return estimated; }
  bool IsKnownBy(const AIBrain *) const override { return known; }
  Vector3P velocity{0, 0, 0};
  Vector3P estimated;
  bool known = true;
  mutable const AIBrain *speedAskedBy = nullptr;
};

// The world's sensor answer (the occlusion) the test sets.
class FireWorld : public entitytest::WorldDouble {
public:
  float GetVisibility(AIBrain *, Object *, float) override { return occlusion; }
  float occlusion = 1.0f;
};

// The scene's fog value the test sets.
class FogScene : public SceneDouble {
public:
  int GetFogValue(float) const override { return fog; }
  int fog = 0;
};

// The arguments of EvaluateFire; the acceptance defaults.
struct FireArgs {
  // The base case the tests vary: a still target at 100 m, fully visible, with 30 s to fire in.
  // The time limit of 60 s sets the price of time, 100 / 60 a second, while the horizon bounds how
  // long the fire may last.
  Vector3P velocity{0, 0, 0};
  float aim = 1, delay = 0, timeLimit = 60, visibility = 1, distance = 100, horizon = 30;
  bool allowSpare = false;
};

class FireEvaluationTest : public typetest::TypeConfigTest {
protected:
  // Order matters: the globals are saved before they are replaced, the config is loaded before any
  // magazine type is looked up, and the types exist before the entities built on them. NewPerson
  // uses shooterType, so that one has to be set before the gunner is made.
  void SetUp() override {
    previousWorld = GWorld;
    previousScene = GScene;
    previousView = GViewDistance;
    previousTime = Glob().time;
    GWorld = &world;
    GScene = &scene;
    GViewDistance = 1000.0f;
    Glob().time = FireNow;
    Use(FireConfig());
    shooterType = new FireType(100, 10);
    targetType = new FireType(1000, 100);
    shooter = new Shooter(shooterType);
    gunner = NewPerson(NewUnit());
    shooter->AddHolder(gunner);
    target = NewMark(targetType);
  }
  // Releases from the users down to what they use: records before the entities they point to,
  // entities before their types, and slots' modes and muzzles before the magazine bank and the
  // config. The globals come back last, so everything is released while the doubles are still
  // installed.
  void TearDown() override {
    records.clear();
    // Cuts the link from each person to its unit while both still exist, since people and units
    // are released separately below.
    for (Person *person : people) person->SetBrain(nullptr);
    shooter = nullptr;
    others.clear();
    marks.clear();
    people.clear();
    units.clear();
    groups.clear();
    shooterType = targetType = nullptr;
    extraTypes.clear();
    modes.clear();
    muzzles.clear();
    MagazineTypes().Clear();
    ClearTypesAndConfig();
    GWorld = previousWorld;
    GScene = previousScene;
    GViewDistance = previousView;
    Glob().time = previousTime;
  }

  AIBrain *NewUnit(int side = 1) {
    units.push_back(new AIBrain());
    units.back()->SetSide(side);
    return units.back();
  }
  Person *NewPerson(AIBrain *unit) {
    people.push_back(new Person(nullptr, shooterType, CreateObjectId{}));
    people.back()->SetBrain(unit);
    return people.back();
  }
  Mark *NewMark(EntityAIType *type) {
    marks.push_back(new Mark(type));
    return marks.back();
  }
  FireType *NewType(float cost, float armor, float maxSpeed = 0) {
    extraTypes.push_back(new FireType(cost, armor, maxSpeed));
    return extraTypes.back();
  }
  // The entity may be null, which gives a record of a target that is gone. The list owns the
  // record, so the returned pointer is good until TearDown.
  Record *NewRecord(EntityAI *entity, const EntityAIType *type, int side, const Vector3P &at) {
    records.push_back(new Record(entity, type, side, at));
    return records.back();
  }
  // The mode: probabilities p at ranges 0 / 100 / 400 and the reload time.
  WeaponModeType *Mode(float reloadTime = 1, float minRange = 0, float midRange = 100, float maxRange = 400,
                       float minP = 0.6f, float midP = 0.6f, float maxP = 0.6f) {
    Ref<WeaponModeType> mode = new WeaponModeType();
    mode->_minRange = minRange, mode->_midRange = midRange, mode->_maxRange = maxRange;
    mode->_minRangeProbab = minP, mode->_midRangeProbab = midP, mode->_maxRangeProbab = maxP;
    // The slopes are derived here because the mode is filled by hand rather than loaded; they must
    // agree with the probabilities. For 0.3 / 0.6 / 0.3 at 0 / 100 / 400 they are 0.003 and -0.001
    // a metre. The lower bound on the width keeps two equal ranges from dividing by zero.
    mode->_slopeNear = (midP - minP) / std::max(midRange - minRange, 1e-10f);
    mode->_slopeFar = (maxP - midP) / std::max(maxRange - midRange, 1e-10f);
    mode->_reloadTime = reloadTime;
    modes.push_back(mode);
    return mode;
  }
  // Appends a slot to the holder: a muzzle taking the magazine type, the
  // mode, and a carried magazine of the type with the rounds loaded in it;
  // answers the slot index.
  int Arm(WeaponsState &state, const char *magazine, int rounds, WeaponModeType *mode, bool enableAttack = true) {
    Ref<MagazineType> type = MagazineTypes().New(magazine);
    Ref<MuzzleType> muzzle = new MuzzleType();
    muzzle->_magazines.Add(type);
    muzzle->_enableAttack = enableAttack;
    muzzles.push_back(muzzle);
    Ref<Magazine> loaded = new Magazine(type);
    // The load is independent of the type's count, so a test can put an empty magazine (0 rounds)
    // into a slot.
    loaded->SetAmmo(rounds);
    return entitytest::AddSlot(state, loaded, muzzle, mode);
  }
  // Arms the shooter's own state. Without a mode it makes a new one with probability 0.6 from 0 to
  // 400 m and a reload time of 1 s, the basis of most expected numbers below.
  int Arm(const char *magazine, int rounds = 5, WeaponModeType *mode = nullptr) {
    return Arm(shooter->Holder(0), magazine, rounds, mode ? mode : Mode());
  }
  bool Fire(FireResult &result, int slot, const FireArgs &args = FireArgs(), EntityAI *at = nullptr,
            const EntityAIType *type = nullptr) {
    // Without other arguments the fixture's target is hit and its own type is used. The slot is
    // passed on unchecked, so that invalid indexes can be tried as well.
    EntityAI *who = at ? at : target.GetRef();
    return shooter->EvaluateFire(result, who, type ? type : who->GetAIType(), args.velocity, shooter->Context(0), slot,
                                 args.aim, args.delay, args.timeLimit, args.visibility, args.distance, args.horizon,
                                 args.allowSpare);
  }

  // Members are built in the order of declaration and destroyed in reverse, so the engine and the
  // doubles exist before the references below them and outlive them.
  banktest::DummyEngineScope engine;
  entitytest::EntityLines lines;
  FireWorld world;
  FogScene scene;
  Ref<FireType> shooterType, targetType;
  std::vector<Ref<FireType>> extraTypes;
  Ref<Shooter> shooter;
  // Not an owner: people holds the reference.
  Person *gunner = nullptr;
  Ref<Mark> target;
  std::vector<Ref<Shooter>> others;
  std::vector<Ref<Mark>> marks;
  std::vector<Ref<Person>> people;
  std::vector<Ref<AIBrain>> units;
  std::vector<Ref<AIGroup>> groups;
  std::vector<Ref<Record>> records;
  std::vector<Ref<WeaponModeType>> modes;
  std::vector<Ref<MuzzleType>> muzzles;

private:
  World *previousWorld = nullptr;
  AbstractScene *previousScene = nullptr;
  float previousView = 0;
  int32_t previousTime = 0;
};

// ---- one weapon against one target ----

TEST_F(FireEvaluationTest, FiveShotsOfAWeaponThatDefeatsTheArmour) {
  // Fills slot 0 so that the tested weapon is in slot 1. Otherwise the check of result.weapon
  // could not tell a written index from a zero.
  Arm("Mag5");
  const int slot = Arm("Mag5");
  FireResult result;
  // One shot gains 0.5 x 1000 x 0.2025 x 0.6 = 60.75 and costs 10 + 1.67, so all five are fired:
  // gain 303.75, damage 5 x 0.1215 = 0.6075, time cost 5 x 100 / 60. The best burst expects two
  // hits, worth only 202.5, and does not replace them.
  ASSERT_TRUE(Fire(result, slot));
  EXPECT_EQ(result.damage, 0.607500136f);
  EXPECT_EQ(result.gain, 303.750061f);
  EXPECT_EQ(result.ammoCost, 50.0f);
  EXPECT_EQ(result.timeCost, 8.33333302f);
  EXPECT_EQ(result.weapon, slot);
}

TEST_F(FireEvaluationTest, ABurstThatDestroysReplacesTheShotByShotResult) {
  FireResult result;
  // Hit 1000 destroys with one hit. Shot by shot the gains are 600, 240, 48 and 19.2, together
  // 907.2, and a fifth would bring 7.68 against a price of 11.67. A burst of two expects round(2 x
  // 0.6 - 0.5) = 1 hit, worth the full 1000, for 20 of ammunition and one interval of time.
  ASSERT_TRUE(Fire(result, Arm("Mag5Heavy")));
  EXPECT_EQ(result.damage, 1.0f);
  EXPECT_EQ(result.gain, 1000.0f);
  EXPECT_EQ(result.timeCost, CostRate);
  EXPECT_EQ(result.ammoCost, 20.0f);
}

TEST_F(FireEvaluationTest, StopsAnswerFalse) {
  const int plain = Arm("Mag5");
  const int ir = Arm("Mag5Ir");
  const int bare = Arm("MagBare");
  struct Case {
    const char *what;
    int slot;
    float visibility, distance, speed;
    bool canFire;
  };
  // Each case departs from an accepted shot in one respect, so a false answer has a single cause.
  // The weapons are armed before the table is built, because CountSlots is read here and must give
  // the index just past the last of them.
  const Case cases[] = {
      {"visibility 0.54", plain, 0.54f, 100, 0, true},
      {"beyond the range", plain, 1, 401, 0, true},
      {"slot -1", -1, 1, 100, 0, true},
      {"slot past the last", shooter->Holder(0).CountSlots(), 1, 100, 0, true},
      {"a magazine without ammunition", bare, 1, 100, 0, true},
      {"too fast to lead", plain, 1, 100, 120, true},
      {"cannot be locked", ir, 1, 100, 0, true},
      {"the holder cannot fire", plain, 1, 100, 0, false},
  };
  for (const Case &c : cases) {
    shooter->canFire = c.canFire;
    FireArgs args;
    args.visibility = c.visibility;
    args.distance = c.distance;
    args.velocity = Vector3P(c.speed, 0, 0);
    FireResult result;
    EXPECT_FALSE(Fire(result, c.slot, args)) << c.what;
  }
}

TEST_F(FireEvaluationTest, VisibilityAndLeadScaleTheHitProbability) {
  struct Case {
    const char *what;
    const char *magazine;
    float visibility, speed;
    float p;
  };
  // The values lie close to the limits on the passing side: visibility 0.55 is accepted where 0.54
  // is refused, and 120 m/s, too fast for Mag5, is accepted with a blast radius, only at a lower
  // probability.
  const Case cases[] = {
      {"visibility 0.55", "Mag5", 0.55f, 0, 0.33f},
      // Tolerance 0.3 x (5 + 3) over a miss of 10 m.
      {"a blast radius leads a fast target", "Mag5Splash", 1, 120, 0.6f * 0.24f},
      // A slow projectile would get 0.03 x 0.5 x 10 = 0.15 if it moved.
      {"0.5 m/s is standing", "Mag5Slow", 1, 0.5f, 0.6f},
  };
  // The weakest case has p = 0.144, so a shot gains 0.5 x 1000 x 0.2025 x 0.144 = 14.58, still
  // above its price of 11.67. That is why all cases fire the whole magazine.
  for (const Case &c : cases) {
    FireArgs args;
    args.visibility = c.visibility;
    args.velocity = Vector3P(0, 0, c.speed);
    FireResult result;
    ASSERT_TRUE(Fire(result, Arm(c.magazine), args)) << c.what;
    // Five shots, each worth more than it costs.
    EXPECT_FLOAT_EQ(result.damage, 5 * 0.2025f * c.p) << c.what;
    EXPECT_EQ(result.ammoCost, 50.0f) << c.what;
  }
}

TEST_F(FireEvaluationTest, ASlowProjectileAgainstAMovingTargetTakesOnlyItsFirstShot) {
  // 0.03 x 0.6 m/s x 10 m/s = 0.18: each shot is worth 10.9 < 11.67, so
  // only the first one, which is always taken, is fired.
  FireArgs args;
  args.velocity = Vector3P(0.6f, 0, 0);
  FireResult result;
  ASSERT_TRUE(Fire(result, Arm("Mag5Slow"), args));
  EXPECT_FLOAT_EQ(result.damage, 0.2025f * 0.6f * 0.18f);
  EXPECT_EQ(result.ammoCost, 10.0f);
}

TEST_F(FireEvaluationTest, TheRateOfFireOfTheAIGrowsWithTheDistance) {
  // The reload time of 0.1 s is below both expected intervals, so what is measured is the AI's
  // rate and not the weapon's own.
  WeaponModeType *mode = Mode(0.1f);
  mode->_aiRateOfFire = 0.5f;
  mode->_aiRateOfFireDistance = 200;
  const int slot = Arm("Mag5", 5, mode);
  // At 100 m the interval is 0.5 x 100 / 200 = 0.25 s. At 300 m, past the 200 m of the mode, it is
  // held at 0.5 s rather than growing to 0.75 s.
  const std::pair<float, float> cases[] = {{100, 0.25f}, {300, 0.5f}};
  for (const auto &[distance, interval] : cases) {
    FireArgs args;
    args.distance = distance;
    FireResult result;
    ASSERT_TRUE(Fire(result, slot, args)) << distance;
    EXPECT_FLOAT_EQ(result.timeCost, 5 * interval * CostRate) << distance;
  }
}

TEST_F(FireEvaluationTest, NoReloadTimeEvaluatesBurstsHeldToTheMagazine) {
  // Interval 0 makes time left / interval infinite: the burst count is held
  // to the 5 rounds before it becomes an integer, and the burst of two
  // rounds still replaces the four single shots (gain 907.2).
  FireResult result;
  ASSERT_TRUE(Fire(result, Arm("Mag5Heavy", 5, Mode(0))));
  EXPECT_EQ(result.gain, 1000.0f);
  EXPECT_EQ(result.ammoCost, 20.0f);
  EXPECT_EQ(result.timeCost, 0.0f);
  // A long magazine fires no more than it holds.
  ASSERT_TRUE(Fire(result, Arm("Mag100", 100, Mode(0))));
  EXPECT_TRUE(std::isfinite(result.gain));
  // The bound is 100 rounds at a cost of 10.
  EXPECT_LE(result.ammoCost, 1000.0f);
}

// The engagement of a still target walked the long way: every shot, then
// every burst of i rounds with round(i x p - 0.5) expected hits.
FireResult WalkEveryBurst(float p, float hitDamage, float startDamage, float value, float interval,
                          float roundCost, float timeLeft, int rounds) {
  // The price of going on, which a shot after the first has to earn: with interval 1 and round
  // cost 10 it is 1.67 + 10 = 11.67.
  const float shotCost = interval * CostRate + roundCost;
  FireResult r;
  // x is the damage expected so far. hitShare is the summed hit probability of the shots that
  // could each have destroyed the target; shots that only wound leave it at 0.
  float x = startDamage, hitShare = 0, t = 0;
  int left = rounds;
  // The first shot is exempt from the price test, so an engagement with time left and a target not
  // yet destroyed has at least one shot. With p above 1 a step can carry x past 1, which ends the
  // loop.
  for (bool first = true; timeLeft > t && x < 1; first = false) {
    float v;
    // From here one hit is enough to destroy. The value is the mean of the share not yet hit and
    // the health left. With hit damage 0.675 and p 0.48, x goes 0.324, 0.648; the third shot is
    // the first to land here and is worth 0.5 x (1 + 0.352) x 1000 x 0.48 = 324.48.
    if (x + hitDamage >= 1) {
      v = 0.5f * ((1 - hitShare) + (1 - x)) * value * p;
      if (!first && v < shotCost) break;
      r.damage += (1 - x) * p;
      x += (1 - x) * p;
      // Held at 1 so that the share not yet hit cannot turn negative and take value away.
      hitShare = std::min(hitShare + p, 1.0f);
    } else {
      v = 0.5f * value * hitDamage * p;
      if (!first && v < shotCost) break;
      r.damage += hitDamage * p;
      x += hitDamage * p;
    }
    r.gain += v;
    r.timeCost += interval * CostRate;
    r.ammoCost += roundCost;
    if (--left <= 0) break;
    t += interval;
    if (t >= timeLeft) break;
  }
  // The minimum is taken as a float, before the conversion, because an interval of 0 makes the
  // quotient infinite and that has no integer value. For 30 s at interval 1 and 100 rounds it is
  // 29.5, which rounds to the even 30, so bursts of 1 to 29 rounds are tried.
  const int bursts = int(std::rint(std::min(timeLeft / interval - 0.5f, float(rounds))));
  for (int i = 1; i < bursts; ++i) {
    // Expected hits are whole numbers, with halves going to the even one. At p = 0.6 one round
    // gives round(0.1) = 0 hits and two give round(0.7) = 1; at p = 1.5 two rounds give round(2.5)
    // = 2.
    const float k = float(int(std::rint(float(i) * p - 0.5f)));
    const bool destroys = !(startDamage + k * hitDamage < 1);
    // Destroying a fresh target is worth its full value, and one already damaged to 0.5 is worth
    // 0.75 of it. Short of that, the burst earns half the value times the damage done.
    const float v = destroys ? 0.5f * (2 - startDamage) * value : 0.5f * value * k * hitDamage;
    // A burst must gain strictly more to win, so on a tie the shots or the shorter burst stay.
    // Only gains are compared; the costs of the winner are taken over as they are.
    if (v > r.gain) {
      r.damage = destroys ? 1 - startDamage : k * hitDamage;
      r.gain = v;
      // The first round of a burst leaves without waiting, so i rounds take i - 1 intervals,
      // whereas the walk above charges an interval for each shot.
      r.timeCost = float(i - 1) * interval * CostRate;
      r.ammoCost = float(i) * roundCost;
    }
    // A longer burst would also destroy and gain no more than this one, so it could not win.
    if (destroys) break;
  }
  return r;
}

TEST_F(FireEvaluationTest, TheBurstsGiveWhatWalkingEveryBurstGives) {
  // Hit 50 against armour 30, 100 and 300 (hit damage 0.675, 0.2025,
  // 0.0675), hit probabilities from 0.06 to 1.5 (a burst may gain more
  // than one hit a round), long and short horizons and magazines, a fresh
  // and a damaged target: the result is the one of the walk over every
  // burst, to the bit.
  const int mag30 = Arm("Mag30", 30);
  const int mag100 = Arm("Mag100", 100);
  bool burstWon = false;
  for (float armor : {30.0f, 100.0f, 300.0f}) {
    Mark *mark = NewMark(NewType(1000, armor));
    // The same float arithmetic as the evaluation's must be kept, order included, because the
    // comparisons below are exact and a regrouped product may differ in the last bit.
    const float scaled = 50 * 0.27f / 3;
    const float hitDamage = std::min(1.0f / armor * (scaled * scaled), 4.0f);
    for (float startDamage : {0.0f, 0.5f}) {
      mark->SetDamage(startDamage);
      for (float aim : {0.1f, 0.35f, 0.8f, 1.3f, 2.5f}) {
        for (float horizon : {30.0f, 120.0f}) {
          for (const auto &[slot, rounds] : {std::pair{mag30, 30}, std::pair{mag100, 100}}) {
            FireArgs args;
            args.aim = aim;
            args.horizon = horizon;
            FireResult result;
            Fire(result, slot, args, mark);
            // Gets the probability as 0.6 x aim, since the mode is flat and visibility is 1, and
            // the horizon as the time left. The remaining constants repeat the target's cost, the
            // reload time and the cost of a round.
            const FireResult walked =
                WalkEveryBurst(0.6f * aim, hitDamage, startDamage, 1000, 1, 10, horizon, rounds);
            const std::string what = "armour " + std::to_string(armor) + ", damage " +
                                     std::to_string(startDamage) + ", aim " + std::to_string(aim) +
                                     ", horizon " + std::to_string(horizon) + ", rounds " + std::to_string(rounds);
            EXPECT_EQ(result.damage, walked.damage) << what;
            EXPECT_EQ(result.gain, walked.gain) << what;
            EXPECT_EQ(result.timeCost, walked.timeCost) << what;
            EXPECT_EQ(result.ammoCost, walked.ammoCost) << what;
            // Recognises a burst by its time. Two single shots cost 2 intervals, a burst of two
            // costs 1, and the line between them is 1.5; the half interval keeps rounding from
            // deciding. Without this check the comparison could pass on data where bursts never
            // win.
            burstWon = burstWon || walked.timeCost < (walked.ammoCost / 10 - 0.5f) * CostRate;
          }
        }
      }
    }
  }
  // Somewhere a burst replaced the shots (its time cost is one interval
  // short of its rounds).
  EXPECT_TRUE(burstWon);
}

TEST_F(FireEvaluationTest, RemovingTheTargetsThreatAddsValueUntilItIsDamaged) {
  // The target needs 10 / 1 x 60 = 600 s to destroy the shooter: extra =
  // 100 x 60 / 600 = 10.
  Ref<FireType> threatening = NewType(1000, 100);
  // Makes the target worth 1000 + 10 = 1010, so the five shots gain about 306.79 instead of
  // 303.75.
  threatening->threat = Vector3P(1, 0, 0);
  Mark *mark = NewMark(threatening);
  const int slot = Arm("Mag5");
  FireResult result;
  ASSERT_TRUE(Fire(result, slot, FireArgs(), mark));
  EXPECT_FLOAT_EQ(result.gain, 5 * 0.5f * 1010 * 0.2025f * 0.6f);
  // Damaged to 0.75 it is worth what a harmless target damaged as much is.
  mark->SetDamage(0.75f);
  ASSERT_TRUE(Fire(result, slot, FireArgs(), mark));
  FireResult fresh;
  Mark *damaged = NewMark(targetType);
  damaged->SetDamage(0.75f);
  ASSERT_TRUE(Fire(fresh, slot, FireArgs(), damaged));
  EXPECT_EQ(result.gain, fresh.gain);
}

TEST_F(FireEvaluationTest, AnEmptyMagazineIsReplacedByASpareOnlyWhenAllowed) {
  const int slot = Arm("Mag5", 0);
  Ref<Magazine> spare = new Magazine(MagazineTypes().New("Mag5"));
  spare->SetAmmo(5);
  // The spare is carried by the holder but sits in no slot, so the slot still shows its empty
  // magazine and only the search for a spare can find these rounds.
  shooter->Holder(0)._magazines.Add(spare);
  FireArgs args;
  FireResult result;
  EXPECT_FALSE(Fire(result, slot, args));
  args.allowSpare = true;
  ASSERT_TRUE(Fire(result, slot, args));
  EXPECT_EQ(result.gain, 303.750061f);
  // A spare of another type is no spare.
  const int other = Arm("Mag5Splash", 0);
  EXPECT_FALSE(Fire(result, other, args));
}

TEST_F(FireEvaluationTest, AOneRoundMagazineFiresItsShotEvenAtALoss) {
  Mark *cheap = NewMark(NewType(10, 100));
  FireResult result;
  // The gain is 0.5 x 10 x 0.2025 x 0.6 = 0.6075 against 10 for the round: being worthwhile is
  // asked only of the shots after the first.
  ASSERT_TRUE(Fire(result, Arm("Mag1", 1), FireArgs(), cheap));
  EXPECT_FLOAT_EQ(result.gain, 0.5f * 10 * 0.2025f * 0.6f);
  EXPECT_EQ(result.ammoCost, 10.0f);
  EXPECT_LT(result.gain, result.ammoCost);
}

TEST_F(FireEvaluationTest, AWeaponThatCannotDefeatTheArmourGivesNothingAgainstAnEntityWithoutCrew) {
  FireResult result;
  EXPECT_FALSE(Fire(result, Arm("Mag5Light")));
  // Against a resistant type the same holds.
  Ref<FireType> resistant = NewType(1000, 100);
  // A hit of 0.2025 stays below this resistance, so the very magazine that earns 303.75 against
  // targetType gives no result here.
  resistant->SetDamageResistance(0.3f);
  EXPECT_FALSE(Fire(result, Arm("Mag5"), FireArgs(), NewMark(resistant)));
}

// ---- attacks on records ----

class FireAttackTest : public FireEvaluationTest {
protected:
  void SetUp() override {
    // Comes first because it creates the shooter and the target and installs the globals that the
    // steps below use.
    FireEvaluationTest::SetUp();
    commander = NewUnit(1);
    groups.push_back(new AIGroup());
    groups.back()->AddUnit(commander);
    shooter->SetCrewBrains(commander, nullptr, nullptr);
    // Stands 100 m away, matching the distance that Attack passes. It is not put into the group's
    // list, so collateral finds only what Known adds.
    record = NewRecord(target, targetType, 0, Vector3P(0, 0, 100));
  }
  // A record in a sublist of the commanding unit's group's list.
  Record *Known(int side, const Vector3P &at, EntityAIType *type, int sublist = 0) {
    // Adds to the group created last, so a test that creates another group changes where later
    // records go. The record and its mark are kept by the fixture, apart from the list.
    Record *other = NewRecord(NewMark(type), type, side, at);
    groups.back()->GetTargetList().Sublist(sublist).Add(other);
    return other;
  }
  bool Attack(FireResult &result, int slot, bool collateral = true) {
    // After the horizon come two flags: whether to weigh the surroundings, then whether spares are
    // allowed. Swapping them would still compile.
    return shooter->EvaluateAttack(result, record, shooter->Context(0), slot, 1, 0, 60, 1, 100, 30, collateral,
                                   false);
  }
  AIBrain *commander = nullptr;
  Record *record = nullptr;
};

TEST_F(FireAttackTest, CollateralWeighsTheKnownRecordsAroundTheImpact) {
  FireType *neighbour = NewType(200, 50);
  const int slot = Arm("Mag5Blast");
  struct Case {
    const char *what;
    int side;
    float offset;
    bool known;
    float gain, ammoCost;
  };
  // With commanding side 1, a civilian near the impact raises the cost from 50 to 1250 and leaves
  // the gain alone, an enemy of side 0 raises the gain by 100 instead, and an unknown side adds
  // 100 to the cost. The radius is 10 m x min(100 x 0.05, 4) = 40 m, so 41 m is just outside.
  const Case cases[] = {
      {"a civilian 5 m away", EntityAI::SideCivilian, 5, true, 303.750061f, 50 + 6 * 200},
      {"an enemy 20 m away", 0, 20, true, 303.750061f + 100, 50},
      {"an unknown side 5 m away", EntityAI::SideUnknown, 5, true, 303.750061f, 50 + 0.5f * 200},
      {"a record the unit does not know", 0, 5, false, 303.750061f, 50},
      {"beyond the blast radius of 40 m", 0, 41, true, 303.750061f, 50},
  };
  // The records sit in each of the list's three sublists in turn.
  for (int i = 0; i < int(std::size(cases)); ++i) {
    const Case &c = cases[i];
    // Without this the neighbours of earlier cases would stay in the list and be added to the
    // expected sums.
    groups.back()->GetTargetList().Clear();
    Known(c.side, Vector3P(c.offset, 0, 100), neighbour, i % TgtCatCount)->known = c.known;
    FireResult result;
    ASSERT_TRUE(Attack(result, slot)) << c.what;
    EXPECT_FLOAT_EQ(result.gain, c.gain) << c.what;
    EXPECT_FLOAT_EQ(result.ammoCost, c.ammoCost) << c.what;
  }
}

TEST_F(FireAttackTest, ASmallBlastOrNoCollateralCheckCountsNothingAround) {
  // The civilian is 1 m away, well inside the 2.5 m radius below, so an unchanged cost shows that
  // the surroundings were not weighed at all, not that nobody was found.
  Known(EntityAI::SideCivilian, Vector3P(1, 0, 100), NewType(200, 50));
  FireResult result;
  // R = min(1 x 50 x 0.05, 4) = 2.5 m.
  ASSERT_TRUE(Attack(result, Arm("Mag5BlastSmall")));
  EXPECT_EQ(result.ammoCost, 50.0f);
  ASSERT_TRUE(Attack(result, Arm("Mag5Blast"), false));
  EXPECT_EQ(result.ammoCost, 50.0f);
}

TEST_F(FireAttackTest, TheGunnersUnitDecidesElseTheCommandingUnit) {
  const int slot = Arm("Mag5");
  FireResult result;
  ASSERT_TRUE(Attack(result, slot));
  // The record notes who asked for its speed, which reveals the deciding unit. It moves from the
  // gunner's unit to the commanding one when the former dies, and with both dead there is no
  // result.
  EXPECT_EQ(record->speedAskedBy, gunner->GetUnit());
  gunner->GetUnit()->SetLifeState(LifeDead);
  ASSERT_TRUE(Attack(result, slot));
  EXPECT_EQ(record->speedAskedBy, commander);
  commander->SetLifeState(LifeDead);
  EXPECT_FALSE(Attack(result, slot));
}

TEST_F(FireAttackTest, AGoneOrDestroyedRecordIsNotAttacked) {
  const int slot = Arm("Mag5");
  FireResult result;
  record->destroyed = true;
  EXPECT_FALSE(Attack(result, slot));
  record->destroyed = false;
  Record *orphan = NewRecord(nullptr, targetType, 0, Vector3P(0, 0, 100));
  EXPECT_FALSE(shooter->EvaluateAttack(result, orphan, shooter->Context(0), slot, 1, 0, 60, 1, 100, 30, true, false));
}

TEST_F(FireAttackTest, CollateralWithoutACommandingUnitIsNoResult) {
  const int slot = Arm("Mag5Blast");
  // Collateral is read from the commanding unit's group, so it cannot be judged without that unit.
  // The gunner's own unit still lives, which is why the same attack succeeds once collateral is
  // left out.
  shooter->SetCrewBrains(nullptr, nullptr, nullptr);
  FireResult result;
  EXPECT_FALSE(Attack(result, slot));
  EXPECT_TRUE(Attack(result, slot, false));
}

// ---- the best result over the holders and the attack estimate ----

TEST_F(FireAttackTest, TheBestHolderWinsAndTheBandCoversBoth) {
  Arm(shooter->Holder(0), "Mag5", 5, Mode());
  Person *second = NewPerson(NewUnit());
  shooter->AddHolder(second);
  // The second holder reaches 50..600: its band 75..487.5, its distance 75.
  Arm(shooter->Holder(1), "Mag5Light", 5, Mode());
  // The band runs from a quarter of the way between near and middle range to three quarters of the
  // way between middle and far: 50 + 25 = 75 and 150 + 337.5 = 487.5. The default mode gives 25
  // and 325, so the two together span 25 to 487.5. The last argument takes this muzzle out of
  // attack-only searches.
  const int best = Arm(shooter->Holder(1), "Mag5Heavy", 5, Mode(1, 50, 150, 600), false);
  FireResult result;
  float distance = 0, minRange = 0, maxRange = 0;
  ASSERT_TRUE(shooter->BestFireResult(result, record, distance, minRange, maxRange, 30, false));
  EXPECT_EQ(result.weapon, best);
  EXPECT_EQ(result.gain, 1000.0f);
  EXPECT_EQ(distance, 75.0f);
  EXPECT_EQ(minRange, 25.0f);
  EXPECT_EQ(maxRange, 487.5f);

  // Only attack muzzles: the second holder's best one has none.
  ASSERT_TRUE(shooter->BestFireResult(result, record, distance, minRange, maxRange, 30, true));
  // Of the second holder only the light weapon is left, which cannot defeat the armour. The first
  // holder's result remains, and its band alone.
  EXPECT_EQ(result.gain, 303.750061f);
  EXPECT_EQ(distance, 25.0f);
  EXPECT_EQ(maxRange, 325.0f);

  // A holder without a gunner is skipped.
  shooter->gunners[1] = nullptr;
  ASSERT_TRUE(shooter->BestFireResult(result, record, distance, minRange, maxRange, 30, false));
  EXPECT_EQ(result.gain, 303.750061f);
}

TEST_F(FireAttackTest, TheSightLimitsTheDistanceAndTheBand) {
  Arm("Mag5");
  GViewDistance = 20;
  FireResult result;
  float distance = 0, minRange = 0, maxRange = 0;
  // Seeing 20 m, less than the band's near end 25 m.
  EXPECT_FALSE(shooter->BestFireResult(result, record, distance, minRange, maxRange, 30, false));
  // The answers left when no weapon qualifies. The band is inside out, so merging any real range
  // into it by minimum and maximum gives that range.
  EXPECT_EQ(distance, 600.0f);
  EXPECT_EQ(minRange, FLT_MAX);
  EXPECT_EQ(maxRange, -FLT_MAX);
  // An infrared target seen by a scanner of the ground at 200 m.
  shooterType->SetIrRange(200);
  // The target is on the ground, so the scanner needs this flag as well as its range. Sight then
  // becomes 200 m, which cuts the band's far end from 325 to 200 while the near end and the
  // distance stay at 25.
  shooterType->SetFlag(EntityAIType::FlagIrScanGround, true);
  targetType->SetFlag(EntityAIType::FlagIrTarget, true);
  ASSERT_TRUE(shooter->BestFireResult(result, record, distance, minRange, maxRange, 30, false));
  EXPECT_EQ(distance, 25.0f);
  EXPECT_EQ(maxRange, 200.0f);
}

TEST_F(FireAttackTest, TheEstimateEvaluatesAfterTheTravelToThePreferredRange) {
  shooterType = NewType(100, 10, 36);
  Ref<Shooter> mover = new Shooter(shooterType);
  others.push_back(mover);
  mover->AddHolder(gunner);
  mover->SetCrewBrains(commander, nullptr, nullptr);
  commander->SetCombatModeMajor(CMCombat);
  // The preferred range is the middle one, 100 m.
  const int slot = Arm(mover->Holder(0), "Mag5", 5, Mode(1, 0, 100, 400, 0.3f, 0.6f, 0.3f));
  struct Case {
    float at;
    bool found;
  };
  const Case cases[] = {{390, true}, {410, false}};
  for (const Case &c : cases) {
    // Only the believed position moves; the record's own position stays at 100 m. From 390 m the
    // way to the preferred range is 290 m, covered in 58 s or 5 m/s. From 410 m it would be 310 m
    // and 62 s, and no result is found.
    record->estimated = Vector3P(0, 0, c.at);
    FireResult result;
    ASSERT_EQ(mover->EstimateAttack(result, record, mover->Context(0), 120), c.found) << c.at;
    if (!c.found) continue;
    // 58 s of travel + 5 s: 63 s of delay before five shots a second apart.
    EXPECT_EQ(result.weapon, slot);
    EXPECT_NEAR(result.timeCost, (63 + 5) * CostRate, 1e-3f);
  }
}

TEST_F(FireAttackTest, AnEntityThatCannotFireTakesTheResultOfAVehicleItCommands) {
  shooterType = NewType(100, 10, 36);
  shooterType->commandsOthers = true;
  Ref<Shooter> leader = new Shooter(shooterType);
  others.push_back(leader);
  leader->SetCrewBrains(commander, nullptr, nullptr);
  leader->canFire = false;
  // An empty seat, needed only so that Context(0) exists for the call below.
  leader->AddHolder(nullptr);
  Ref<Shooter> vehicle = new Shooter(targetType);
  others.push_back(vehicle);
  AIBrain *vehicleCommander = NewUnit();
  groups.back()->AddUnit(vehicleCommander);
  vehicle->SetCrewBrains(vehicleCommander, nullptr, nullptr);
  vehicle->AddHolder(NewPerson(NewUnit()));
  Arm(vehicle->Holder(0), "Mag5Heavy", 5, Mode());
  leader->commanded.push_back(vehicle);
  FireResult result;
  ASSERT_TRUE(leader->EstimateAttack(result, record, leader->Context(0), 30));
  // The result comes from another entity's weapon, so no slot of the leader can be named, while
  // the gain is passed on unchanged.
  EXPECT_EQ(result.weapon, -1);
  EXPECT_EQ(result.gain, 1000.0f);
  // A vehicle of another group is not asked.
  groups.push_back(new AIGroup());
  groups.back()->AddUnit(vehicleCommander);
  EXPECT_FALSE(leader->EstimateAttack(result, record, leader->Context(0), 30));
}

// ---- small checks ----

TEST_F(FireEvaluationTest, SuppressiveFireIntervalByTimeUnseenAndBulletsLeft) {
  // Nothing is put in a slot: the bullets are counted over the carried magazines. The 500 blast
  // rounds are present in every case, and the interval would change if they counted as bullets.
  WeaponsState &holder = shooter->Holder(0);
  struct Case {
    float unseen;
    int bullets;
    float interval;
  };
  // Beyond 300 s unseen the interval is FLT_MAX, which in practice means no more suppressive fire,
  // however many bullets are left.
  const Case cases[] = {{10, 100, 5.76923084f}, {60, 200, 16.666666f}, {301, 100, FLT_MAX}, {200, 400, 15}};
  for (const Case &c : cases) {
    holder._magazines.Clear();
    // Blasts are no bullets.
    Ref<Magazine> blast = new Magazine(MagazineTypes().New("Mag5Blast"));
    blast->SetAmmo(500);
    holder._magazines.Add(blast);
    Ref<Magazine> bullets = new Magazine(MagazineTypes().New("Mag100"));
    bullets->SetAmmo(c.bullets);
    holder._magazines.Add(bullets);
    EXPECT_FLOAT_EQ(shooter->SuppressiveFireInterval(c.unseen, shooter->Context(0)), c.interval)
        << c.unseen << " s, " << c.bullets << " bullets";
  }
}

TEST_F(FireEvaluationTest, FireAngleInRangeBySlope) {
  // The value is 1 - |slope| / 0.5, held at 0: a slope of 0.4 gives 0.2 and one of -0.3 gives 0.4,
  // so up and down count alike. Straight up has no horizontal length to divide by and still has to
  // answer 0.
  const std::pair<Vector3P, float> cases[] = {
      {Vector3P(1, 0.4f, 0), 0.2f}, {Vector3P(1, 0.6f, 0), 0}, {Vector3P(0, 1, 0), 0}, {Vector3P(0, -0.3f, 1), 0.4f}};
  for (const auto &[direction, value] : cases)
    EXPECT_FLOAT_EQ(shooter->FireAngleInRange(shooter->Context(0), 0, direction), value) << direction.Y();
  // Started at 1 so that the zeros below can only have been written by the call.
  float minimal = 1, maximal = 1;
  shooter->GetAIGunTurnLimits(minimal, maximal, shooter->Context(0), 0);
  EXPECT_EQ(minimal, 0.0f);
  EXPECT_EQ(maximal, 0.0f);
}

TEST_F(FireAttackTest, TheFireTimeLimitIsTheTimeTheRecordNeedsToDestroyUs) {
  commander->SetCombatModeMajor(CMCombat);
  Ref<FireType> threatening = NewType(1000, 100);
  Record *disclosing = NewRecord(NewMark(threatening), threatening, 0, Vector3P(0, 0, 100));
  struct Case {
    const char *what;
    float threat;
    bool disclosed;
    float limit;
  };
  // The time is the shooter's armour 10 / threat x 60 s: 600 s for threat 1, and 0.6 s for threat
  // 1000, which is raised to 5. A record that has not disclosed the shooter, or poses no threat to
  // divide by, gives 3600 s.
  const Case cases[] = {
      {"a record that disclosed us", 1, true, 600},
      {"a record that did not", 1, false, 3600},
      {"a short time is held at 5 s", 1000, true, 5},
      {"no threat", 0, true, 3600},
  };
  for (const Case &c : cases) {
    threatening->threat = Vector3P(c.threat, 0, 0);
    disclosing->hasDisclosedUs = c.disclosed;
    EXPECT_FLOAT_EQ(shooter->GetFireTimeLimit(commander, disclosing, 1), c.limit) << c.what;
  }
}

TEST_F(FireAttackTest, TheCommanderIsAwareAboveSafe) {
  const std::pair<int, bool> cases[] = {{CMCareless, false}, {CMSafe, false}, {CMAware, true}, {CMStealth, true}};
  // The group's minor mode is held at careless throughout, so the change in the answers comes from
  // the commander's major mode alone.
  groups.back()->SetCombatModeMinor(CMCareless);
  for (const auto &[mode, aware] : cases) {
    commander->SetCombatModeMajor(mode);
    EXPECT_EQ(shooter->IsCommanderAware(), aware) << mode;
  }
  shooter->SetCrewBrains(nullptr, nullptr, nullptr);
  EXPECT_FALSE(shooter->IsCommanderAware());
}

TEST_F(FireAttackTest, TheGunnerKnowsTheTargetWhenItsUnitLivesAndKnowsIt) {
  TurretContext context = shooter->Context(0);
  EXPECT_TRUE(shooter->GunnerKnowsTarget(context, record));
  record->known = false;
  EXPECT_FALSE(shooter->GunnerKnowsTarget(context, record));
  record->known = true;
  gunner->GetUnit()->SetLifeState(LifeDead);
  EXPECT_FALSE(shooter->GunnerKnowsTarget(context, record));
  // A gunner without a unit knows nothing, whereas no gunner at all counts as knowing.
  context._gunner = NewPerson(nullptr);
  EXPECT_FALSE(shooter->GunnerKnowsTarget(context, record));
  context._gunner = nullptr;
  EXPECT_TRUE(shooter->GunnerKnowsTarget(context, record));
}

TEST_F(FireAttackTest, CanDamageWithFollowsTheStopsOfTheEvaluation) {
  const int plain = Arm("Mag5");
  const int ir = Arm("Mag5Ir");
  const int light = Arm("Mag5Light");
  const int splash = Arm("Mag5Splash");
  const int bare = Arm("MagBare");
  struct Case {
    const char *what;
    int slot;
    float distance, speed;
    bool result;
  };
  // The same limits as in the evaluation, but each is asked of the record: the speed comes from it
  // and not from an argument, so it is set before each call.
  const Case cases[] = {
      {"in range", plain, 100, 0, true},
      {"beyond the range", plain, 401, 0, false},
      {"slot -1", -1, 100, 0, false},
      {"no ammunition", bare, 100, 0, false},
      {"too fast to lead", plain, 100, 120, false},
      {"a blast radius leads it", splash, 100, 120, true},
      {"cannot be locked", ir, 100, 0, false},
      {"cannot defeat the armour", light, 100, 0, false},
  };
  for (const Case &c : cases) {
    record->velocity = Vector3P(c.speed, 0, 0);
    EXPECT_EQ(shooter->CanDamageWith(record, shooter->Context(0), c.slot, c.distance), c.result) << c.what;
  }
  // Sets up a shot that was accepted as the first case, so the refusal can only come from both
  // units being dead.
  record->velocity = Vector3P(0, 0, 0);
  gunner->GetUnit()->SetLifeState(LifeDead);
  commander->SetLifeState(LifeDead);
  EXPECT_FALSE(shooter->CanDamageWith(record, shooter->Context(0), plain, 100));
}

// ---- sensing ----

TEST_F(FireAttackTest, SensingVisibilityThroughTheSensorChannelOrTheFog) {
  target->radius = 4;
  struct Case {
    const char *what;
    bool irTarget, laserTarget, scanGround, laserScanner;
    float irRange, distance2, occlusion;
    int fog;
    bool commanderDead;
    float visual, audible;
  };
  // The target is 1000 m away except in the case at no distance. Occlusion takes the visual value
  // to 0 but leaves a tenth of the audible one. A dead commanding unit, or a laser target without
  // a laser scanner, silences both. A laser target out of scan range is invisible yet still heard.
  const Case cases[] = {
      {"infrared at half the range", true, false, true, false, 2000, 1e6f, 1, 0, false, 0.25f, 0.0199999996f},
      {"closed channel in fog", false, false, true, false, 2000, 1e6f, 1, 51, false, 0.0160000008f, 0.0199999996f},
      {"occluded", false, false, true, false, 2000, 1e6f, 0, 0, false, 0, 0.00200000033f},
      {"infrared on the ground without a ground scanner", true, false, false, false, 2000, 1e6f, 1, 51, false,
       0.0160000008f, 0.0199999996f},
      {"a laser target without a laser scanner", false, true, true, false, 2000, 1e6f, 1, 0, false, 0, 0},
      {"a dead commanding unit", true, false, true, false, 2000, 1e6f, 1, 0, true, 0, 0},
      // The scanner reaches nothing, and no distance: the medium is 1, not
      // 0 / 0.
      {"a laser target at no distance", false, true, true, true, 0, 0, 1, 0, false, 40, 240},
      {"a laser target beyond the scan range", false, true, true, true, 500, 1e6f, 1, 0, false, 0, 0.0199999996f},
  };
  for (const Case &c : cases) {
    // Types and doubles are shared by the cases, so every input is set anew each time, the false
    // ones included; a flag left on would open the channel for the next case.
    targetType->SetFlag(EntityAIType::FlagIrTarget, c.irTarget);
    targetType->SetFlag(EntityAIType::FlagLaserTarget, c.laserTarget);
    shooterType->SetFlag(EntityAIType::FlagIrScanGround, c.scanGround);
    shooterType->SetFlag(EntityAIType::FlagLaserScanner, c.laserScanner);
    shooterType->SetIrRange(c.irRange);
    world.occlusion = c.occlusion;
    scene.fog = c.fog;
    commander->SetLifeState(c.commanderDead ? LifeDead : LifeAlive);
    // Starts at a value no case expects, so that an audible 0 is known to have been written.
    float audible = -1;
    const float visual = shooter->GetSensingVisibility(target, c.distance2, &audible);
    EXPECT_FLOAT_EQ(visual, c.visual) << c.what;
    EXPECT_FLOAT_EQ(audible, c.audible) << c.what;
    EXPECT_FALSE(std::isnan(visual)) << c.what;
  }
}

TEST_F(FireAttackTest, AnAirborneObserverWithALongScannerSeesFarther) {
  target->radius = 4;
  targetType->SetFlag(EntityAIType::FlagIrTarget, true);
  shooterType->SetFlag(EntityAIType::FlagIrScanGround, true);
  shooterType->SetIrRange(3000);
  shooter->airborne = true;
  // H = 25 x 3000 x 3.3333333; u = 1 - 1000 / 3000.
  const float visual = shooter->GetSensingVisibility(target, 1e6f);
  EXPECT_FLOAT_EQ(visual, std::min(40.0f, 25 * 3000 * 3.3333333f / 1e6f * 4) * (1 - 1000.0f / 3000));
}

} // namespace firetest
