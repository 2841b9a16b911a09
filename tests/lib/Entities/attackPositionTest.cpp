// Attack positions: the attack target and its estimated places, the gates
// and costs of one candidate, the replacement of stored places, the search
// with its lead, pull-in, full-search period and start delay, the random
// refinement with its ring, boxes and heights, and whether the attack is
// worth it.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/Entities/attackPosition.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/fireEvaluation.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/vectorExpect.hpp"

namespace attacktest {

// Game time in milliseconds, put into Glob().time by SetUp. The tests form earlier moments by
// subtraction, down to AttackNow - 60000, so it has to stay large enough for those to remain
// positive.
constexpr int32_t AttackNow = 200000;
// SetUp seeds GRandGen with this for each test, so the random places and heights drawn by the
// search repeat from run to run. Another seed gives other draws; the counts and bounds tested
// below are meant to hold whatever is drawn.
constexpr int32_t AttackSeed = 12345;

// Two magazines whose ammunition differs in simulation only: Charge inherits hit and cost from
// Round, and Charges inherits the speeds from Mag30. ABombIsLaidNextToTheTarget arms the entity
// with Charges alone to get a bomb as its best result.
const char *AttackConfig() {
  return R"(
class CfgAmmo {
  class Round { simulation = "shotBullet"; hit = 50; indirectHit = 0; indirectHitRange = 0; cost = 10; };
  class Charge : Round { simulation = "shotPipeBomb"; };
};
class CfgMagazines {
  class Mag30 { count = 30; ammo = "Round"; initSpeed = 500; maxLeadSpeed = 100; };
  class Charges : Mag30 { count = 2; ammo = "Charge"; };
};
)";
}

// An AI type with the values the test sets: "cost", "armor", the kind, the
// flags, the infrared range, the terrain cost and whether it commands
// other vehicles.
class AttackType : public EntityAITypePlain {
public:
  // Built from an empty config entry, so the values come from here and not from the config text.
  // The inverse armor is a field of its own and must be set together with the armor: armor 10
  // stores 0.1, armor 100 stores 0.01.
  AttackType(float cost, float armor) : EntityAITypePlain(ParamEntryPtr()) {
    _cost = cost;
    _armor = armor;
    _invArmor = 1.0f / armor;
  }
  void SetKind(int kind) { _kind = kind; }
  void SetFlag(Flag flag, bool on) { _flags[flag] = on; }
  // Both limits get the same value and the eye factor is zero, so the range neither follows the
  // eye nor varies between a minimum and a maximum.
  void SetIrRange(float range) {
    _irScanToEyeFactor = 0;
    _irScanRangeMin = _irScanRangeMax = range;
  }
  // The same cost is answered for whatever ground is asked about. A test can therefore make the
  // whole map impassable with 2e10, or slow the way to a candidate with 1.5.
  float GetBaseCost(uint32_t, bool, bool) const override { return baseCost; }
  bool CommandsOtherVehicles() const override { return commandsOthers; }
  float baseCost = 1.0f;
  bool commandsOthers = false;
};

// The target entity.
class Mark : public EntityAI {
public:
  explicit Mark(EntityAIType *type) : EntityAI(nullptr, type, CreateObjectId{}) {}
};

// What the fire evaluation of a candidate was handed.
struct CheckArgs {
  Vector3P position{0, 0, 0};
  float extraCost = 0, aimFactor = 0, delay = 0, timeLimit = 0, visibility = 0, distance = 0;
  bool otherVehicle = false;
};

// The armed entity: one holder (its own weapons) with a gunner, the
// functor runs counted by kind, what the fire evaluation was handed, the
// up vector of the sight frame, and the answers the test fixes.
class Attacker : public EntityAIFull {
public:
  explicit Attacker(EntityAIType *type) : EntityAIFull(nullptr, type, CreateObjectId{}) {}
  // The context points at the entity's own weapons state, not at a copy, so a slot added by Arm is
  // seen by the next evaluation. The const_cast is needed because the turret walks that call this
  // are const.
  TurretContextEx Context() const {
    TurretContextEx context;
    context._gunner = gunner;
    context._weapons = const_cast<WeaponsState *>(&_weaponsState);
    return context;
  }
  // Without a gunner there is no holder: the functor is not called and the walk answers false. The
  // vehicles in VehiclesThatCommandEachOtherEndTheEvaluation are unarmed in this way.
  bool ForEachTurretEx(ITurretFuncEx &func) const override {
    return gunner && func(const_cast<Attacker *>(this), Context());
  }
  // The dynamic_cast tells which functor came in, and its arguments are noted before it runs. A
  // run is counted even when there is no gunner and the functor itself is then skipped. lastCheck
  // holds the latest evaluation alone, so a test reads it right after the call it is about.
  bool ForEachTurret(ITurretFunc &func) const override {
    if (auto *check = dynamic_cast<CheckAttackResultFunc *>(&func)) {
      ++checkRuns;
      lastCheck = {check->GetPosition(), check->GetExtraCost(), check->GetAimFactor(), check->GetDelay(),
                   check->GetTimeLimit(), check->GetVisibility(), check->GetDistance(), check->IsOtherVehicle()};
    } else if (auto *sight = dynamic_cast<VisibleFunc *>(&func)) {
      ++sightRuns;
      sightUp = sight->GetFrame().Orientation().DirectionUp();
    } else if (dynamic_cast<FireAngleInRangeFunc *>(&func)) {
      ++angleRuns;
    }
    return gunner && func(const_cast<Attacker *>(this), Context());
  }
  bool FindPrimaryTurret(TurretContext &context) const override {
    context = Context();
    return gunner != nullptr;
  }
  // A set angle is answered for any weapon and direction, which lets a test close off all firing
  // with 0. While it is empty the entity's real calculation is used.
  float FireAngleInRange(const TurretContext &context, int weapon, const Vector3P &direction) const override {
    return angle ? *angle : EntityAIFull::FireAngleInRange(context, weapon, direction);
  }
  float GetExposureCost(int, int) const override { return exposureCost; }
  // The three heights are preferred, minimum and maximum, in this order in the array. With three
  // zeros the entity has no height range of its own.
  float GetPreferredAttackHeight() const override { return heights[0]; }
  float GetMinAttackHeight() const override { return heights[1]; }
  float GetMaxAttackHeight() const override { return heights[2]; }
  int CountCommandedVehicles() const override { return int(commanded.size()); }
  // The list holds plain pointers and keeps nothing alive; the vehicles are owned by the fixture's
  // "others". The index is not checked, so it must be below CountCommandedVehicles.
  EntityAIFull *GetCommandedVehicle(int index) const override { return commanded[size_t(index)]; }

  // Writes the stored results without any evaluation. Tests use it to choose how good the present
  // places look, since a new candidate is measured against exactly these two results.
  void SetResults(const FireResult &economical, const FireResult &aggressive) {
    _attackEconomicalResult = economical;
    _attackAggressiveResult = aggressive;
  }
  // Slot 0 is the start of the attack and slot 1 the last full search. Setting them back in time
  // takes a test past the start delay or makes a full search due, without moving the clock.
  void SetAttackTimes(int32_t start, int32_t search) {
    _auxTimes[0] = Time(start);
    _auxTimes[1] = Time(search);
  }
  // Handed out by reference so that CheckAttackTest can pass them to the functor, which then
  // replaces the attacker's stored results in place.
  FireResult &EconomicalResult() { return _attackEconomicalResult; }
  FireResult &AggressiveResult() { return _attackAggressiveResult; }

  Person *gunner = nullptr;
  std::optional<float> angle;
  float exposureCost = 0;
  float heights[3] = {0, 0, 0};
  std::vector<EntityAIFull *> commanded;
  mutable int checkRuns = 0, sightRuns = 0, angleRuns = 0;
  mutable CheckArgs lastCheck;
  mutable Vector3P sightUp{0, 0, 0};
};

// A record whose aim point, speed and knowledge the test sets.
class Record : public TargetInGroup {
public:
  // The aim point starts at the given position but is a separate value. Tests that move the target
  // change "aim" alone, and the aim and estimated positions answered below follow it while
  // "position" stays.
  Record(EntityAI *entity, const EntityAIType *recordType, const Vector3P &at) : TargetInGroup(nullptr, entity) {
    type = recordType;
    side = 0;
    position = at;
    aim = at;
  }
  // The caller may pass null for "exact", hence the check. The same point is answered whoever asks
  // and whichever weapon is meant, so differences between results come from the candidate and not
  // from the record.
  Vector3P GetAimPosition(const AIBrain *, const WeaponType *, bool, bool *exact) const override {
    if (exact) *exact = true;
    return aim;
  }
  Vector3P GetEstimatedPosition(const AIBrain *) const override { return aim; }
  Vector3P GetSpeed(const AIBrain *) const override { return velocity; }
  bool IsKnownBy(const AIBrain *) const override { return known; }
  bool IsKnownBySome() const override { return knownBySome; }
  Vector3P aim, velocity{0, 0, 0};
  bool known = true, knownBySome = true;
};

// The commanding unit: its operative map's cost, and its free-place search
// moving a place by a fixed offset (the place asked for is kept).
class Unit : public AIBrain {
public:
  float GetOperativeCost(const Vector3P &) const override { return operativeCost; }
  // The position is both input and output. It is moved even when emptyFound is false, so a caller
  // has to go by the returned value and not by whether the place changed.
  bool FindNearestEmpty(Vector3P &position) const override {
    emptyAsked = position;
    position += emptyOffset;
    return emptyFound;
  }
  float operativeCost = 0;
  Vector3P emptyOffset{1, 0, 0};
  bool emptyFound = true;
  mutable Vector3P emptyAsked{0, 0, 0};
};

// The side centre's exposure the test sets.
class Center : public AICenter {
public:
  explicit Center(int side) : AICenter(side) {}
  float GetExposureAt(const Vector3P &) const override { return exposure; }
  float exposure = 0;
};

// The world: whether land is ready, with every place asked (one per
// candidate evaluated).
class AttackWorld : public entitytest::WorldDouble {
public:
  // The list of places doubles as the counter for the search: its size is the number of candidates
  // evaluated, and its order is the order in which they were drawn. Tests clear it first, because
  // setting a new target already evaluates one place.
  bool AreLandSquaresReady(const Vector3P &position, int squares) const override {
    asked.push_back(position);
    askedSquares = squares;
    return ready;
  }
  bool ready = true;
  mutable std::vector<Vector3P> asked;
  mutable int askedSquares = -1;
};

// The landscape's view test, scripted and counted.
class AttackLandscape : public Landscape {
public:
  AttackLandscape() : Landscape(GEngine, nullptr, true) {}
  // One fixed answer for any pair of objects, so the terrain between them has no say. The number
  // of calls shows whether a candidate got as far as the costly view test.
  float VisibleTarget(bool &secondPoint, const Vector3P &, const Object *, const Object *, float sizeFactor,
                      int) override {
    ++sightCalls;
    lastSizeFactor = sizeFactor;
    secondPoint = false;
    return sight;
  }
  float sight = 1.0f;
  float lastSizeFactor = 0;
  int sightCalls = 0;
};

// Sets up one armed attacker at the origin, facing a target 1000 m away along z, on flat ground of
// height 0. SetUp swaps the global world, landscape, view distance, time and random generator for
// its own, and TearDown restores them, so tests do not affect each other. Objects are created
// through the New... helpers, which hand out plain pointers and keep the owning references in the
// vectors below. A test then adjusts the public fields of these objects, calls the attacker and
// reads back the stored places, the results and the counters.
class AttackPositionTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    previousWorld = GWorld;
    previousLandscape = GLandscape;
    previousView = GViewDistance;
    previousTime = Glob().time;
    previousRandom = GRandGen;
    GWorld = &world;
    GViewDistance = 1000.0f;
    Glob().time = AttackNow;
    GRandGen = RandomGenerator(0, AttackSeed);
    landscape = std::make_unique<AttackLandscape>();
    // 64 squares of 50 m make a map 3200 m wide. The places the tests use, with z up to 1401, lie
    // well inside it.
    ASSERT_TRUE(landscape->SetDimensions(64, 64, 64, 64, 50.0f));
    GLandscape = landscape.get();
    Use(AttackConfig());
    center = new Center(1);
    // The units get side 1 in NewUnit, and the centre has to be registered under the same side for
    // its exposure to reach the time limit of a candidate.
    world.SetCenter(1, center);

    // The own cost of 100 matters later as the ceiling of a candidate's extra cost. The target
    // costs ten times as much, which makes firing at it worthwhile in the first place.
    ownType = new AttackType(100, 10);
    targetType = new AttackType(1000, 100);
    attacker = NewAttacker(ownType);
    unit = NewUnit();
    attacker->gunner = NewPerson(unit);
    attacker->SetCrewBrains(unit, nullptr, nullptr);
    // The band [50, 400]: 0.75 x 40 + 0.25 x 80 and 0.75 x max + 0.25 x 80.
    Arm(*attacker, "Mag30", Mode(40, 80, 1520.0f / 3.0f));
    target = new Mark(targetType);
    target->SetPosition(Vector3P(0, 0, 1000));
    record = new Record(target, targetType, Vector3P(0, 0, 1000));
  }
  // Teardown runs from users to used: first the record, the crews' links to their units and the
  // entities, then the entity types, then the weapon modes and muzzles, and last the magazine
  // types and the config. Keep this order when adding a member, so that nothing outlives what it
  // refers to.
  void TearDown() override {
    record = nullptr;
    // The persons let go of their units here, while both still exist; the units are released a few
    // lines further down.
    for (Person *person : people) person->SetBrain(nullptr);
    attacker = nullptr;
    others.clear();
    target = nullptr;
    people.clear();
    units.clear();
    groups.clear();
    ownType = targetType = nullptr;
    extraTypes.clear();
    modes.clear();
    muzzles.clear();
    MagazineTypes().Clear();
    ClearTypesAndConfig();
    world.SetCenter(1, nullptr);
    center = nullptr;
    // The global has to be switched back before the landscape is destroyed, otherwise GLandscape
    // would for a moment point at a deleted object.
    GLandscape = previousLandscape;
    landscape.reset();
    GWorld = previousWorld;
    GViewDistance = previousView;
    Glob().time = previousTime;
    GRandGen = previousRandom;
  }

  Unit *NewUnit() {
    units.push_back(new Unit());
    units.back()->SetSide(1);
    return units.back();
  }
  Person *NewPerson(AIBrain *brain) {
    people.push_back(new Person(nullptr, ownType, CreateObjectId{}));
    people.back()->SetBrain(brain);
    return people.back();
  }
  // The main attacker is created here too, so "others" also holds a reference to it. Clearing the
  // "attacker" member alone does not release the entity.
  Attacker *NewAttacker(EntityAIType *type) {
    others.push_back(new Attacker(type));
    return others.back();
  }
  AttackType *NewType(float cost, float armor) {
    extraTypes.push_back(new AttackType(cost, armor));
    return extraTypes.back();
  }
  // The three ranges get the same probability and zero slopes, so none of them is favoured by its
  // hit chance. The mode stays alive after the local reference is gone because "modes" holds
  // another one.
  WeaponModeType *Mode(float minRange, float midRange, float maxRange) {
    Ref<WeaponModeType> mode = new WeaponModeType();
    mode->_minRange = minRange, mode->_midRange = midRange, mode->_maxRange = maxRange;
    mode->_minRangeProbab = mode->_midRangeProbab = mode->_maxRangeProbab = 0.6f;
    mode->_slopeNear = mode->_slopeFar = 0;
    mode->_reloadTime = 1;
    modes.push_back(mode);
    return mode;
  }
  // Returns the index of the new slot, which is also the weapon number a fire result carries. The
  // magazine is loaded to its full count. The muzzle must have attacks enabled here, and the
  // fixture keeps a reference to it along with the mode.
  int Arm(Attacker &who, const char *magazine, WeaponModeType *mode) {
    Ref<MagazineType> type = MagazineTypes().New(magazine);
    Ref<MuzzleType> muzzle = new MuzzleType();
    muzzle->_magazines.Add(type);
    muzzle->_enableAttack = true;
    muzzles.push_back(muzzle);
    Ref<Magazine> loaded = new Magazine(type);
    loaded->SetAmmo(type->GetMaxAmmo());
    return entitytest::AddSlot(who.GetWeaponsState(), loaded, muzzle, mode);
  }
  // The best result of the attacker's weapons against the record.
  FireResult Best(float *minRange = nullptr, float *maxRange = nullptr) {
    // Gives the yardstick by which stored places are judged: tests scale Net() or NetOfTime() of
    // this result to make a place poor, fair or good. Both range pointers may be null when the
    // band is of no interest.
    FireResult best;
    float distance = 0, m = 0, M = 0;
    attacker->BestFireResult(best, record, distance, m, M, 30, true);
    if (minRange) *minRange = m;
    if (maxRange) *maxRange = M;
    return best;
  }
  // Clears the counters but not the last values: lastCheck, sightUp, askedSquares and
  // lastSizeFactor still show the previous evaluation after a reset.
  void ResetCounts() {
    world.asked.clear();
    attacker->checkRuns = attacker->sightRuns = attacker->angleRuns = 0;
    landscape->sightCalls = 0;
  }

  // Constructed together with the fixture and so before SetUp, where the landscape is created with
  // GEngine. As one of the first members it is also destroyed after those declared below it.
  banktest::DummyEngineScope engine;
  entitytest::EntityLines lines;
  AttackWorld world;
  std::unique_ptr<AttackLandscape> landscape;
  Ref<Center> center;
  Ref<AttackType> ownType, targetType;
  std::vector<Ref<AttackType>> extraTypes;
  Ref<Attacker> attacker;
  std::vector<Ref<Attacker>> others;
  Unit *unit = nullptr;
  Ref<Mark> target;
  Ref<Record> record;
  std::vector<Ref<Person>> people;
  std::vector<Ref<Unit>> units;
  std::vector<Ref<AIGroup>> groups;
  std::vector<Ref<WeaponModeType>> modes;
  std::vector<Ref<MuzzleType>> muzzles;

private:
  World *previousWorld = nullptr;
  Landscape *previousLandscape = nullptr;
  float previousView = 0;
  int32_t previousTime = 0;
  RandomGenerator previousRandom;
};

// One millimetre, as places are in metres. Wide enough for the rounding in normalised directions
// and square roots, far below the distances that tell one place from another.
constexpr float Near = 1e-3f;

void ExpectPlace(const Vector3P &actual, const Vector3P &expected) {
  EXPECT_NEAR(actual.X(), expected.X(), Near);
  EXPECT_NEAR(actual.Y(), expected.Y(), Near);
  EXPECT_NEAR(actual.Z(), expected.Z(), Near);
}

// ---- the attack target ----

TEST_F(AttackPositionTest, TheFixtureGivesTheBandOfFiftyToFourHundredMetres) {
  // Many numbers further down rest on this band. If the weapon mode in SetUp changes, this test
  // fails first and shows why the others do.
  float m = 0, M = 0;
  EXPECT_GT(Best(&m, &M).Net(), 0);
  EXPECT_NEAR(m, 50, Near);
  EXPECT_NEAR(M, 400, Near);
}

TEST_F(AttackPositionTest, SettingTheTargetEstimatesBothPlacesFromTheBand) {
  struct Case {
    float at;
    Vector3P economical, aggressive;
  };
  // Beyond the band, the economical place lies on the line to the target at its far edge, 1000 -
  // 400 = 600, and the aggressive one at the middle of the band, 1000 - (50 + 400) / 2 = 775.
  // Inside it, at 200 m, the entity can stay at 0 and the aggressive place is (0 + 200) / 2 = 100.
  const Case cases[] = {
      {1000, Vector3P(0, 0, 600), Vector3P(0, 0, 775)}, // beyond the band
      {200, Vector3P(0, 0, 0), Vector3P(0, 0, 100)},    // inside it: the entity and halfway
  };
  // No line of sight: the own place evaluated does not replace them.
  landscape->sight = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.at);
    attacker->ClearAttackTarget();
    // Values other than zero, so that the zeros found afterwards prove that setting the target
    // resets both results.
    attacker->SetResults(FireResult{1, 2, 3, 4, 5}, FireResult{1, 2, 3, 4, 5});
    record->aim = Vector3P(0, 0, c.at);
    ResetCounts();
    attacker->SetAttackTarget(record);
    EXPECT_EQ(attacker->GetAttackTarget(), record.GetRef());
    ExpectPlace(attacker->GetAttackEconomicalPos(), c.economical);
    ExpectPlace(attacker->GetAttackAggressivePos(), c.aggressive);
    EXPECT_EQ(attacker->GetAttackStartTime().Ms(), AttackNow);
    // A new target puts the last full search a minute back, far past the six second period, so the
    // next search is a full one.
    EXPECT_EQ(attacker->GetAttackSearchTime().Ms(), AttackNow - 60000);
    EXPECT_EQ(attacker->GetAttackEconomicalResult().gain, 0);
    EXPECT_EQ(attacker->GetAttackAggressiveResult().weapon, 0);
    // The own place, once, with 3 squares around it.
    ASSERT_EQ(world.asked.size(), 1u);
    ExpectPlace(world.asked[0], Vector3P(0, 0, 0));
    EXPECT_EQ(world.askedSquares, 3);
  }
}

TEST_F(AttackPositionTest, TheSameEntityAgainOnlyRenewsTheLinkAndClearingZeroesEverything) {
  landscape->sight = 0;
  attacker->SetAttackTarget(record);
  attacker->SetAttackTimes(AttackNow - 9000, AttackNow - 1000);
  attacker->SetResults(FireResult{0, 7, 0, 0, 0}, FireResult{0, 8, 0, 0, 0});
  // A different record of the same entity, with an aim point only 300 m away. Were it treated as a
  // new target, the economical place would no longer be at 600 and the start time would jump to
  // now.
  Ref<Record> again = new Record(target, targetType, Vector3P(0, 0, 300));
  ResetCounts();
  attacker->SetAttackTarget(again);
  EXPECT_EQ(attacker->GetAttackTarget(), again.GetRef());
  EXPECT_TRUE(world.asked.empty());
  EXPECT_EQ(attacker->GetAttackStartTime().Ms(), AttackNow - 9000);
  EXPECT_EQ(attacker->GetAttackEconomicalResult().gain, 7);
  ExpectPlace(attacker->GetAttackEconomicalPos(), Vector3P(0, 0, 600));

  attacker->ClearAttackTarget();
  EXPECT_EQ(attacker->GetAttackTarget(), nullptr);
  EXPECT_EQ(attacker->GetAttackEconomicalResult().gain, 0);
  EXPECT_EQ(attacker->GetAttackAggressiveResult().gain, 0);
  ExpectPlace(attacker->GetAttackEconomicalPos(), Vector3P(0, 0, 0));
  ExpectPlace(attacker->GetAttackAggressivePos(), Vector3P(0, 0, 0));
}

// ---- one candidate ----

TEST_F(AttackPositionTest, EachCheapGateAnswersNothingBeforeAnyFireEvaluation) {
  // A second vehicle with an infrared scanner reaches the infrared target
  // at 400 m while this entity sees only as far as the view distance.
  AttackType *scannerType = NewType(100, 10);
  scannerType->SetFlag(EntityAIType::FlagIrScanGround, true);
  scannerType->SetIrRange(2000);
  Attacker *scanner = NewAttacker(scannerType);
  scanner->gunner = attacker->gunner;
  scanner->SetCrewBrains(unit, nullptr, nullptr);
  Arm(*scanner, "Mag30", Mode(40, 80, 1520.0f / 3.0f));

  struct Case {
    const char *name;
    float z;
    int expected;
    int checkRuns;
    bool ready = true, impassable = false, noUnit = false, shortSight = false;
  };
  // The target stands at z = 1000, so 700 is 300 m away and inside the band, while 970 and 550
  // fall short of 50 m and beyond 400 m. The answer is a sum of flags: 2 for a candidate tested by
  // the view test and 1 for one that replaced a stored place, so a passing candidate gives 3.
  const Case cases[] = {
      {"a candidate that passes", 700, 3, 1},
      {"land not ready", 700, 0, 0, false},
      {"impassable ground", 700, 0, 0, true, true},
      {"no commanding unit", 700, 0, 0, true, false, true},
      {"30 m from the target", 970, 0, 0},
      {"450 m from the target", 550, 0, 0},
      {"beyond the view distance without infrared reach", 650, 0, 0, true, false, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    attacker->ClearAttackTarget();
    attacker->SetAttackTarget(record);
    // From the second row on the attacker already stands at z = 690, in the band, when the target
    // is set, and that evaluation can fill the results. They are emptied so that each candidate
    // meets the same empty places.
    attacker->SetResults(FireResult(), FireResult());
    ResetCounts();
    world.ready = c.ready;
    ownType->baseCost = c.impassable ? 2e10f : 1.0f;
    attacker->SetCrewBrains(c.noUnit ? nullptr : unit, nullptr, nullptr);
    // Near the candidate, so the way there leaves time to fire.
    attacker->SetPosition(Vector3P(0, 0, 690));
    EntityAIFull *vehicle = attacker.GetRef();
    // The candidate at 650 is 350 m from the target: within the band, but beyond a view distance
    // of 300. The scanner is passed as the evaluating vehicle, and still the attacker's own
    // shorter reach decides.
    if (c.shortSight) {
      GViewDistance = 300;
      targetType->SetFlag(EntityAIType::FlagIrTarget, true);
      vehicle = scanner;
    }
    EXPECT_EQ(attacker->EvaluateAttackPosition(Vector3P(0, 0, c.z), 0, vehicle), c.expected);
    EXPECT_EQ(attacker->checkRuns + scanner->checkRuns, c.checkRuns);
    // The view test runs exactly as often as the fire evaluation here, so a rejected candidate
    // costs neither of them.
    EXPECT_EQ(landscape->sightCalls, c.checkRuns);
    scanner->checkRuns = 0;
    // Each row undoes its changes by hand, because SetUp runs once for the whole table and a
    // leftover would reject the following rows for the wrong reason.
    GViewDistance = 1000;
    targetType->SetFlag(EntityAIType::FlagIrTarget, false);
    world.ready = true;
    ownType->baseCost = 1.0f;
    attacker->SetCrewBrains(unit, nullptr, nullptr);
  }
}

TEST_F(AttackPositionTest, TheFireAngleAndTheSightDecideHowFarACandidateGoes) {
  struct Case {
    float angle, sight;
    int flags, sightCalls, checkRuns;
  };
  // Both limits are met from either side. An angle of 0.5 is just enough, whereas a visibility of
  // 0.5 is still too little and 0.55 passes. The flags show the stages: 0 means not tested, 2
  // tested, and 3 tested and stored.
  const Case cases[] = {
      {0.49f, 1.0f, 0, 0, 0}, // no holder can fire from there
      {0.5f, 0.5f, 2, 1, 0},  // tested, seen too little
      {0.5f, 0.55f, 3, 1, 1}, // tested, evaluated, kept
  };
  attacker->SetAttackTarget(record);
  attacker->SetPosition(Vector3P(0, 0, 690));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.angle);
    attacker->SetResults(FireResult(), FireResult());
    attacker->angle = c.angle;
    landscape->sight = c.sight;
    ResetCounts();
    EXPECT_EQ(attacker->EvaluateAttackPosition(Vector3P(0, 0, 700), 0), c.flags);
    EXPECT_EQ(attacker->angleRuns, 1);
    EXPECT_EQ(landscape->sightCalls, c.sightCalls);
    EXPECT_EQ(attacker->checkRuns, c.checkRuns);
  }
  // These checks read what the last row left behind. It is the one row that reaches the fire
  // evaluation, so a row added after it would change what they look at.
  EXPECT_EQ(landscape->lastSizeFactor, 1.5f);
  EXPECT_EQ(attacker->lastCheck.aimFactor, 0.5f);
  EXPECT_EQ(attacker->lastCheck.visibility, 0.55f);
  ExpectPlace(attacker->GetAttackEconomicalPos(), Vector3P(0, 0, 700));
}

TEST_F(AttackPositionTest, TheTimeLimitFollowsTheExposureOfThePlace) {
  struct Case {
    float exposure, limit;
  };
  // The limit falls as the exposure rises and is held between 5 and 120: 60 gives 20, while 0 and
  // 5 both end at the top and 1000 at the bottom. The row with 0 also shows that a place without
  // exposure gets a finite limit.
  const Case cases[] = {{60, 20}, {0, 120}, {5, 120}, {1000, 5}};
  attacker->SetAttackTarget(record);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.exposure);
    center->exposure = c.exposure;
    // The evaluation is counted even if the candidate replaces nothing. That matters here, as the
    // first row stores the place and the later rows offer the same one again.
    attacker->checkRuns = 0;
    attacker->EvaluateAttackPosition(Vector3P(0, 0, 700), 0);
    ASSERT_EQ(attacker->checkRuns, 1);
    EXPECT_EQ(attacker->lastCheck.timeLimit, c.limit);
  }
}

TEST_F(AttackPositionTest, TheExtraCostTheDelayAndTheDistanceOfACandidate) {
  attacker->SetAttackTarget(record);
  ownType->baseCost = 1.5f;
  attacker->EvaluateAttackPosition(Vector3P(0, 0, 700), 2);
  ASSERT_EQ(attacker->checkRuns, 1);
  // Bare ground (cover level 0): 100 x 3 x 0.33 x 0.1; no exposure and no
  // way cost for a type without a speed.
  EXPECT_FLOAT_EQ(attacker->lastCheck.extraCost, 9.9f);
  // The way runs from the origin to a point 700 m off and 2 m up, at 1.5 for each metre, plus a
  // fixed 5. The candidate's height of 2 counts, which is why 4, its square, stands under the root
  // here and in the distance below.
  EXPECT_FLOAT_EQ(attacker->lastCheck.delay, std::sqrt(700.0f * 700.0f + 4.0f) * 1.5f + 5.0f);
  EXPECT_FLOAT_EQ(attacker->lastCheck.distance, std::sqrt(300.0f * 300.0f + 4.0f));
  ExpectPlace(attacker->lastCheck.position, Vector3P(0, 2, 700));
  EXPECT_FALSE(attacker->lastCheck.otherVehicle);

  // An AI unit adds 10 x the square's exposure cost; never beyond "cost".
  attacker->exposureCost = 5;
  attacker->EvaluateAttackPosition(Vector3P(0, 0, 700), 2);
  // 9.9 for the bare ground plus 10 x 5 for the exposure. With an exposure cost of 100 the sum
  // would be 1009.9, and the own type's cost of 100 takes its place.
  EXPECT_FLOAT_EQ(attacker->lastCheck.extraCost, 59.9f);
  attacker->exposureCost = 100;
  attacker->EvaluateAttackPosition(Vector3P(0, 0, 700), 2);
  EXPECT_EQ(attacker->lastCheck.extraCost, 100.0f);
}

TEST_F(AttackPositionTest, AnAirTypeKeepsItsFrameLevelOnSlopedGround) {
  // The ground rises 0.5 m per metre along x.
  for (int z = 0; z < 64; ++z)
    for (int x = 0; x < 64; ++x) landscape->SetHeight(x, z, 25.0f * float(x));
  // Column 10 of the grid lies at x = 500 and has the height 250, so the attacker and the aim
  // point both sit on the slope. The slope runs along x, while the line of fire runs along z at a
  // constant height.
  record->aim = Vector3P(500, 250, 1000);
  attacker->SetPosition(Vector3P(500, 250, 0));
  attacker->SetAttackTarget(record);
  struct Case {
    int kind;
    Vector3P up;
  };
  // Normalises the slope's normal (-0.5, 1, 0), whose squared length is 1.25. For kind 0 the up
  // vector is thus about (-0.447, 0.894, 0), leaning with the ground, while kind 2 stays upright.
  const float s = 1.0f / std::sqrt(1.25f);
  const Case cases[] = {{0, Vector3P(-0.5f * s, s, 0)}, {2, Vector3P(0, 1, 0)}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    ownType->SetKind(c.kind);
    attacker->sightRuns = 0;
    attacker->EvaluateAttackPosition(Vector3P(500, 0, 700), 0);
    ASSERT_EQ(attacker->sightRuns, 1);
    ExpectPlace(attacker->sightUp, c.up);
  }
}

// ---- replacing the stored places ----

class CheckAttackTest : public AttackPositionTest {
protected:
  // Runs the fire evaluation of the candidate over the attacker's holder.
  int Check(const Vector3P &at, bool otherVehicle = false, float extra = 0) {
    // The functor works on references: the results go to the attacker, but the places go to this
    // fixture's own two members and leave the attacker's stored places alone. The distance of 300
    // fits the default candidate at z = 700, and another candidate does not change it.
    int flags = 0;
    CheckAttackResultFunc func(attacker->EconomicalResult(), economicalPos, attacker->AggressiveResult(),
                               aggressivePos, &flags, at, record, extra, 1.0f, 10.0f, 60.0f, 1.0f, 300.0f,
                               otherVehicle, unit);
    attacker->ForEachTurret(func);
    return flags;
  }
  // The candidate's nets as the stored ones see them.
  void Learn() {
    // The lowest possible gain lets the candidate win both places, after which the stored results
    // are its own. The economical place is compared by the net of time and the aggressive one by
    // the plain net, hence two values. A failed assertion ends only this helper, not the test that
    // called it.
    attacker->SetResults(FireResult{0, -FLT_MAX, 0, 0, 0}, FireResult{0, -FLT_MAX, 0, 0, 0});
    ASSERT_EQ(Check(candidate), 1);
    economicalNet = attacker->EconomicalResult().NetOfTime();
    aggressiveNet = attacker->AggressiveResult().Net();
    ASSERT_GT(economicalNet, 0);
  }
  Vector3P economicalPos{0, 0, 0}, aggressivePos{0, 0, 0};
  Vector3P candidate{0, 0, 700};
  float economicalNet = 0, aggressiveNet = 0;
};

TEST_F(CheckAttackTest, ACandidateMustBeatTheStoredNetByTheFactorOneOverSevenTenths) {
  Learn();
  struct Case {
    const char *name;
    float economical, aggressive;
    bool economicalReplaced, aggressiveReplaced;
  };
  // A stored net of 70 holds against a candidate of 100, and one of 69 gives way. The comparison
  // is strict, so the rows use the exact product and the next smaller float. The margin keeps the
  // entity from running to and fro between places of nearly equal worth.
  const float e = 0.7f * economicalNet, a = 0.7f * aggressiveNet;
  const Case cases[] = {
      {"equal to 0.7 x the candidate", e, a, false, false},
      {"just below it", std::nextafter(e, -FLT_MAX), std::nextafter(a, -FLT_MAX), true, true},
      {"only the economical", std::nextafter(e, -FLT_MAX), a, true, false},
      {"only the aggressive", e, std::nextafter(a, -FLT_MAX), false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Weapon 3 serves as a mark. The candidate fires with slot 0, so the weapon number found
    // afterwards tells whether the stored result was replaced.
    attacker->SetResults(FireResult{0, c.economical, 0, 0, 3}, FireResult{0, c.aggressive, 0, 0, 3});
    economicalPos = aggressivePos = Vector3P(1, 1, 1);
    const int flags = Check(candidate);
    // The condition covers the whole "or": the flag is 1 as soon as either place was replaced and
    // does not say which. The weapon numbers and the places below settle that.
    EXPECT_EQ(flags, c.economicalReplaced || c.aggressiveReplaced ? 1 : 0);
    EXPECT_EQ(attacker->EconomicalResult().weapon, c.economicalReplaced ? 0 : 3);
    EXPECT_EQ(attacker->AggressiveResult().weapon, c.aggressiveReplaced ? 0 : 3);
    ExpectPlace(economicalPos, c.economicalReplaced ? candidate : Vector3P(1, 1, 1));
    ExpectPlace(aggressivePos, c.aggressiveReplaced ? candidate : Vector3P(1, 1, 1));
  }
}

TEST_F(CheckAttackTest, TheExtraCostIsAmmunitionAndAnotherVehicleGivesWeaponMinusOne) {
  Learn();
  const FireResult plain = attacker->EconomicalResult();
  // Learn has left the same candidate's result stored, and it could not beat itself by the
  // required factor. Resetting to the lowest gain lets it win once more, now with the extra cost.
  attacker->SetResults(FireResult{0, -FLT_MAX, 0, 0, 0}, FireResult{0, -FLT_MAX, 0, 0, 0});
  Check(candidate, true, 9.9f);
  EXPECT_EQ(attacker->EconomicalResult().weapon, -1);
  EXPECT_EQ(attacker->EconomicalResult().ammoCost, plain.ammoCost + 9.9f);
  EXPECT_EQ(attacker->EconomicalResult().gain, plain.gain);
}

TEST_F(CheckAttackTest, APlaceTheOperativeMapRefusesReplacesNothing) {
  attacker->SetResults(FireResult{0, -FLT_MAX, 0, 0, 0}, FireResult{0, -FLT_MAX, 0, 0, 0});
  // A cost of 1e20 is already refused and the next smaller float is accepted, so the limit itself
  // counts as impassable. The results must keep their old gain, which shows that the refusal comes
  // before anything is written.
  unit->operativeCost = 1e20f;
  EXPECT_EQ(Check(candidate), 0);
  EXPECT_EQ(attacker->EconomicalResult().gain, -FLT_MAX);
  EXPECT_EQ(attacker->AggressiveResult().gain, -FLT_MAX);
  unit->operativeCost = std::nextafter(1e20f, 0.0f);
  EXPECT_EQ(Check(candidate), 1);
}

// ---- the search ----

TEST_F(AttackPositionTest, TheSearchStopsAtADestroyedTargetAndWaitsForTheUnitToKnowIt) {
  attacker->SetAttackTarget(record);
  FireResult result{1, 1, 1, 1, 1};
  Vector3P position(9, 9, 9);
  // While somebody else knows the target but the unit does not, the search answers "stay here"
  // with the entity's own place. The odd starting position of (9, 9, 9) shows that it really is
  // written.
  record->known = false;
  ASSERT_TRUE(attacker->FindAttackPosition(result, position));
  ExpectPlace(position, attacker->GetPosition());

  // When nobody knows the target the answer is no, yet the target is kept, so the attack can go on
  // once it is seen again. Destruction, tested next, drops the target instead.
  record->knownBySome = false;
  EXPECT_FALSE(attacker->FindAttackPosition(result, position));
  EXPECT_EQ(attacker->GetAttackTarget(), record.GetRef());

  record->known = record->knownBySome = true;
  target->SetDamage(1.0f);
  EXPECT_FALSE(attacker->FindAttackPosition(result, position));
  EXPECT_EQ(attacker->GetAttackTarget(), nullptr);
  ExpectPlace(attacker->GetAttackEconomicalPos(), Vector3P(0, 0, 0));

  // Damage is taken back so that the dead flag alone is tested. The target has to be set anew as
  // well, since the previous call has cleared it.
  target->SetDamage(0.0f);
  target->SetDead(true);
  attacker->SetAttackTarget(record);
  EXPECT_FALSE(attacker->FindAttackPosition(result, position));
  EXPECT_EQ(attacker->GetAttackTarget(), nullptr);
}

TEST_F(AttackPositionTest, AnEmptyBandAnswersNothingUnlessACommandedVehicleOfTheGroupHasOne) {
  // An unarmed commander of an armed vehicle in its group.
  AttackType *commanderType = NewType(100, 10);
  commanderType->commandsOthers = true;
  Attacker *commander = NewAttacker(commanderType);
  commander->gunner = NewPerson(unit);
  commander->SetCrewBrains(unit, nullptr, nullptr);
  // Within the band, so its own place is one to fire from.
  commander->SetPosition(Vector3P(0, 0, 700));
  groups.push_back(new AIGroup());
  groups.back()->AddUnit(unit);
  commander->SetAttackTarget(record);
  // The attack began ten seconds ago, past the start delay, and the last full search is just as
  // old. An answer of "no" can then come from the empty band alone.
  commander->SetAttackTimes(AttackNow - 10000, AttackNow - 10000);
  FireResult result;
  Vector3P position;
  world.asked.clear();
  EXPECT_FALSE(commander->FindAttackPosition(result, position));
  EXPECT_TRUE(world.asked.empty());


  // The commander still has no weapon. The vehicle it commands has one and shares its unit and
  // thereby its group, which gives the search a band to work with.
  commander->commanded.push_back(attacker.GetRef());
  commander->FindAttackPosition(result, position);
  // The search ran: the own place, the line, both places, then rounds.
  EXPECT_GE(world.asked.size(), 4u);
  // Places found by the commanded vehicle carry weapon -1.
  EXPECT_EQ(commander->GetAttackAggressiveResult().weapon, -1);
  EXPECT_GT(commander->GetAttackAggressiveResult().gain, 0);
}

TEST_F(AttackPositionTest, VehiclesThatCommandEachOtherEndTheEvaluation) {
  // Two unarmed vehicles of one group, each commanding the other.
  AttackType *commanderType = NewType(100, 10);
  commanderType->commandsOthers = true;
  Attacker *first = NewAttacker(commanderType);
  Attacker *second = NewAttacker(commanderType);
  groups.push_back(new AIGroup());
  groups.back()->AddUnit(unit);
  // Neither vehicle gets a gunner or a weapon, so each evaluation can only pass the question on to
  // the other. Without a bound on that chain the two would call each other without end.
  for (Attacker *vehicle : {first, second}) vehicle->SetCrewBrains(unit, nullptr, nullptr);
  first->commanded.push_back(second);
  second->commanded.push_back(first);
  first->SetAttackTarget(record);
  // Setting the target has evaluated the first vehicle's own place already, and those requests
  // must not be counted below.
  world.asked.clear();
  EXPECT_EQ(first->EvaluateAttackPosition(Vector3P(0, 0, 700), 0), 0);
  // The candidate and a bounded chain of commanded evaluations.
  EXPECT_EQ(world.asked.size(), 5u);
}

TEST_F(AttackPositionTest, ABombIsLaidNextToTheTarget) {
  // Only the charge: its best result is the bomb's.
  WeaponsState &state = attacker->GetWeaponsState();
  // The slots and the magazines are cleared together, so that no slot is left without its
  // magazine. The charge then takes the first slot.
  state._magazineSlots.Clear();
  state._magazines.Clear();
  const int slot = Arm(*attacker, "Charges", Mode(40, 80, 1520.0f / 3.0f));
  attacker->heights[0] = attacker->heights[1] = attacker->heights[2] = 1.5f;
  attacker->SetAttackTarget(record);
  FireResult result;
  Vector3P position;
  unit->emptyFound = true;
  // The attack has started at this very moment, as no times were set back, and the place for the
  // bomb is answered all the same.
  ASSERT_TRUE(attacker->FindAttackPosition(result, position));
  EXPECT_EQ(result.weapon, slot);
  EXPECT_GT(result.gain, 0);
  // 3 m along the target's eyes (its direction +z), then the free place.
  ExpectPlace(unit->emptyAsked, Vector3P(0, 0, 1003));
  ExpectPlace(position, Vector3P(1, 1.5f, 1003));
  // The unit still moves the place it was given, but it reports that nothing is free, and the
  // search passes that on as "no place".
  unit->emptyFound = false;
  EXPECT_FALSE(attacker->FindAttackPosition(result, position));
}

TEST_F(AttackPositionTest, AMovingTargetLeadsThePlacesAndPullsFarOnesIn) {
  record->velocity = Vector3P(10, 0, 0);
  attacker->SetAttackTarget(record);
  // The last full search is set to now, so that none is due and the economical place is not
  // estimated afresh. What moves the stored places is then the pull alone.
  attacker->SetAttackTimes(AttackNow - 10000, AttackNow);
  // No candidate can fire: the stored places move only by the pull.
  attacker->angle = 0.0f;
  attacker->SetAttackEconomicalPos(Vector3P(50, 0, 0));
  attacker->SetAttackAggressivePos(Vector3P(50, 0, 1390));
  attacker->SetResults(FireResult{0, 5, 0, 0, 0}, FireResult{0, 5, 0, 0, 0});
  FireResult result;
  Vector3P position;
  attacker->FindAttackPosition(result, position);
  float m = 0, M = 0;
  Best(&m, &M);
  // The target moves at 10 m/s along x and is led by five seconds, to x = 50. The economical place
  // is 1000 m from there and comes in to 0.7 x 400 = 280 m, while the aggressive one, at 390 m, is
  // still within 400 m and stays.
  const Vector3P lead(50, 0, 1000);
  ExpectPlace(attacker->GetAttackEconomicalPos(), lead + Vector3P(0, 0, -0.7f * M));
  ExpectPlace(attacker->GetAttackAggressivePos(), Vector3P(50, 0, 1390));
  // A place that was pulled has lost its result, because its worth was found elsewhere. The place
  // that stayed keeps its gain of 5.
  EXPECT_EQ(attacker->GetAttackEconomicalResult().gain, 0);
  EXPECT_EQ(attacker->GetAttackAggressiveResult().gain, 5);

  // At 401 m the aggressive place is out of reach as well and comes in to 0.5 x 400 = 200 m. It
  // stays on its own side of the target, beyond it, at z = 1200.
  attacker->SetAttackAggressivePos(Vector3P(50, 0, 1401));
  attacker->FindAttackPosition(result, position);
  ExpectPlace(attacker->GetAttackAggressivePos(), lead + Vector3P(0, 0, 0.5f * M));
  EXPECT_EQ(attacker->GetAttackAggressiveResult().gain, 0);
}

TEST_F(AttackPositionTest, AFullSearchRunsAtMostEverySixSeconds) {
  attacker->SetAttackTarget(record);
  // With no angle to fire from, no candidate is tested or stored. The rounds can then not end
  // early, which makes the counts below exact despite the random places.
  attacker->angle = 0.0f;
  struct Case {
    int32_t sinceSearch;
    size_t evaluations;
  };
  // Eight wide rounds of a ring point and a point around the economical
  // place, after the four places of a full search.
  const Case cases[] = {{6000, 16}, {6001, 20}, {60000, 20}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sinceSearch);
    attacker->SetAttackTimes(AttackNow - 10000, AttackNow - c.sinceSearch);
    attacker->SetResults(FireResult(), FireResult());
    world.asked.clear();
    FireResult result;
    Vector3P position;
    attacker->FindAttackPosition(result, position);
    EXPECT_EQ(world.asked.size(), c.evaluations);
    EXPECT_EQ(attacker->GetAttackSearchTime().Ms(), c.sinceSearch > 6000 ? AttackNow : AttackNow - c.sinceSearch);
  }
}

TEST_F(AttackPositionTest, AnEntityStandingOnTheLeadPointSearchesFromThatPoint) {
  // The entity and the target share one point, so the direction between them has no length and
  // cannot be normalised. The last search lies a minute back in order to draw the full search's
  // places, which use that direction.
  record->aim = attacker->GetPosition();
  attacker->SetAttackTarget(record);
  attacker->SetAttackTimes(AttackNow - 10000, AttackNow - 60000);
  world.asked.clear();
  FireResult result;
  Vector3P position;
  attacker->FindAttackPosition(result, position);
  ASSERT_GE(world.asked.size(), 4u);
  // The second place of the full search lies on the entity, not at NaN.
  ExpectPlace(world.asked[1], attacker->GetPosition());
  for (const Vector3P &asked : world.asked) EXPECT_TRUE(std::isfinite(asked.X()) && std::isfinite(asked.Z()));
}

TEST_F(AttackPositionTest, APoorPlaceIsNotAnsweredInTheFirstFiveSeconds) {
  attacker->SetAttackTarget(record);
  attacker->angle = 0.0f;
  const FireResult best = Best();
  // The economical place is poor, the aggressive one worth a tenth.
  const FireResult aggressive{0, 0.2f * best.Net(), 0, 0, 0};
  attacker->SetAttackAggressivePos(Vector3P(0, 0, 700));
  struct Case {
    int32_t sinceStart;
    bool answered;
  };
  const Case cases[] = {{4999, false}, {5000, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sinceStart);
    attacker->SetAttackTimes(AttackNow - c.sinceStart, AttackNow);
    attacker->SetResults(FireResult(), aggressive);
    FireResult result;
    Vector3P position;
    EXPECT_EQ(attacker->FindAttackPosition(result, position), c.answered);
    if (c.answered) {
      ExpectPlace(position, Vector3P(0, 0, 700));
      EXPECT_EQ(result.gain, aggressive.gain);
    }
  }
  // Without a worthwhile aggressive place there is nothing to answer.
  attacker->SetResults(FireResult(), FireResult{0, 0.05f * best.Net(), 0, 0, 0});
  FireResult result;
  Vector3P position;
  EXPECT_FALSE(attacker->FindAttackPosition(result, position));
}

// ---- refinement ----

TEST_F(AttackPositionTest, RefinementRoundsFollowHowPoorTheStoredPlacesAre) {
  attacker->SetAttackTarget(record);
  attacker->angle = 0.0f;
  const FireResult best = Best();
  const float e = best.NetOfTime(), a = best.Net();
  struct Case {
    const char *name;
    float economical, aggressive;
    size_t evaluations;
    float radius;
    bool flank;
  };
  // Each round draws a ring point and a point around the economical place, and with a good
  // aggressive place one around that as well: 8 x 2 = 16, 2 x 3 = 6 and 2 x 2 = 4. Poor places get
  // the wide box of 200 m, better ones that of 100 m.
  const Case cases[] = {
      {"both poor: eight wide rounds", 0.3f * e, 0.3f * a, 16, 200, false},
      {"a good aggressive place: two rounds with flank points", 0.3f * e, 0.5f * a, 6, 100, true},
      {"a fair economical place: two rounds", 0.5f * e, 0.3f * a, 4, 100, false},
      {"a good economical place: none", 0.95f * e, 0.3f * a, 0, 0, false},
  };
  // The two places differ in x and z, so each box can be told from the other. They lie about 351 m
  // and 224 m from the target, inside the band, and are therefore not pulled in before the rounds.
  const Vector3P economical(30, 0, 650), aggressive(-40, 0, 780);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    attacker->SetAttackTimes(AttackNow - 10000, AttackNow);
    attacker->SetResults(FireResult{0, c.economical, 0, 0, 0}, FireResult{0, c.aggressive, 0, 0, 0});
    attacker->SetAttackEconomicalPos(economical);
    attacker->SetAttackAggressivePos(aggressive);
    world.asked.clear();
    FireResult result;
    Vector3P position;
    attacker->FindAttackPosition(result, position);
    ASSERT_EQ(world.asked.size(), c.evaluations);
    // The kind of a point follows from its turn in the round: first the ring, then the economical
    // box, then the aggressive one. A change in the order of drawing would break this assignment.
    const size_t perRound = c.flank ? 3 : 2;
    for (size_t i = 0; i < world.asked.size(); ++i) {
      const Vector3P &p = world.asked[i];
      const size_t k = i % perRound;
      if (k == 0) {
        const float d = p.DistanceXZ(Vector3P(0, 0, 1000));
        EXPECT_GE(d, 50 - Near);
        EXPECT_LE(d, 400 + Near);
      } else {
        const Vector3P &around = k == 1 ? economical : aggressive;
        EXPECT_LE(std::fabs(p.X() - around.X()), c.radius);
        EXPECT_LE(std::fabs(p.Z() - around.Z()), c.radius);
      }
    }
  }
}

TEST_F(AttackPositionTest, RoundsStopOnceEnoughCandidatesWereTested) {
  attacker->SetAttackTarget(record);
  // Every candidate in the band is tested but none is seen.
  attacker->angle = 1.0f;
  // A visibility of 0 lets each candidate count as tested without ever being stored. The
  // economical result thus stays fair throughout, and the number of tests is what ends the rounds.
  landscape->sight = 0;
  attacker->SetAttackTimes(AttackNow - 10000, AttackNow);
  // A fair economical place: up to two narrow rounds, until two were tested.
  const FireResult best = Best();
  attacker->SetResults(FireResult{0, 0.5f * best.NetOfTime(), 0, 0, 0}, FireResult());
  // Every point of the 100 m box around it lies in the band.
  attacker->SetAttackEconomicalPos(Vector3P(0, 0, 775));
  world.asked.clear();
  landscape->sightCalls = 0;
  FireResult result;
  Vector3P position;
  attacker->FindAttackPosition(result, position);
  // The first round tests two: the second is not drawn.
  EXPECT_EQ(world.asked.size(), 2u);
  EXPECT_EQ(landscape->sightCalls, 2);
}

TEST_F(AttackPositionTest, ABandOfNoRangeDrawsNoRingPoint) {
  WeaponsState &state = attacker->GetWeaponsState();
  state._magazineSlots.Clear();
  state._magazines.Clear();
  Arm(*attacker, "Mag30", Mode(0, 0, 0));
  // The aim point is moved onto the attacker, since a band of 0 to 0 is met at distance zero alone
  // and the best result would otherwise be empty.
  record->aim = Vector3P(0, 0, 0);
  float m = -1, M = -1;
  ASSERT_GT(Best(&m, &M).gain, 0);
  ASSERT_EQ(M, 0.0f);
  attacker->SetAttackTarget(record);
  attacker->angle = 0.0f;
  attacker->SetAttackTimes(AttackNow - 10000, AttackNow);
  world.asked.clear();
  FireResult result;
  Vector3P position;
  attacker->FindAttackPosition(result, position);
  // Only the points around the economical place: one per round.
  EXPECT_EQ(world.asked.size(), 8u);
  for (const Vector3P &asked : world.asked) EXPECT_TRUE(std::isfinite(asked.X()) && std::isfinite(asked.Z()));

  // The generator's state shows that nothing was drawn. A maximum of zero or below is refused up
  // front, and the point passed in keeps its old value.
  const int32_t before = GRandGen.State();
  Vector3P point(7, 7, 7);
  EXPECT_FALSE(DrawAttackRingPoint(point, Vector3P(0, 0, 0), 0, 0));
  EXPECT_FALSE(DrawAttackRingPoint(point, Vector3P(0, 0, 0), 0, -1));
  EXPECT_EQ(GRandGen.State(), before);
  ExpectPlace(point, Vector3P(7, 7, 7));
}

TEST_F(AttackPositionTest, RandomHeightsOfGroundEntitiesAndHelicopters) {
  // A ground entity keeps its preferred height and draws nothing.
  attacker->heights[0] = attacker->heights[1] = attacker->heights[2] = 1.25f;
  const int32_t before = GRandGen.State();
  EXPECT_EQ(attacker->RandomAttackHeight(), 1.25f);
  EXPECT_EQ(GRandGen.State(), before);
  // A soldier attacks from the ground.
  EXPECT_EQ(attacker->gunner->GetPreferredAttackHeight(), 0.0f);
  EXPECT_EQ(attacker->gunner->RandomAttackHeight(), 0.0f);

  // A helicopter: 30 + 70 (s - 1) for s = u1 + u2 > 1, else 30.
  attacker->heights[0] = 30, attacker->heights[1] = 30, attacker->heights[2] = 100;
  int above = 0, at = 0;
  for (int i = 0; i < 200; ++i) {
    // A copy of the generator foretells the two numbers the entity is about to draw, so the height
    // can be compared exactly. The copy is used up here and the real generator moves on by itself.
    RandomGenerator copy = GRandGen;
    const float u1 = copy.NextFloat();
    // The two draws stand in separate statements because C++ does not fix the order in which the
    // operands of a sum are evaluated. A sum of 1.5 gives 30 + 70 x 0.5 = 65, and 0.8 stays at 30.
    const float s = u1 + copy.NextFloat();
    const float height = attacker->RandomAttackHeight();
    EXPECT_EQ(height, s > 1 ? 30 + 70 * (s - 1) : 30.0f);
    EXPECT_GE(height, 30.0f);
    EXPECT_LE(height, 100.0f);
    (s > 1 ? above : at) += 1;
  }
  // Both branches must have occurred, or the formula would have been tested on one side only. The
  // sum of two such numbers passes 1 about half the time, so 200 draws are plenty.
  EXPECT_GT(above, 0);
  EXPECT_GT(at, 0);
}

TEST_F(AttackPositionTest, RingPointsSpreadOverTheBand) {
  // This local hides the fixture's side centre of the same name. Its uneven height of 3 shows that
  // a ring point takes over the height of the centre.
  const Vector3P center(10, 3, -20);
  float nearest = FLT_MAX, farthest = 0;
  for (int i = 0; i < 500; ++i) {
    Vector3P point;
    ASSERT_TRUE(DrawAttackRingPoint(point, center, 50, 400));
    const float d = point.DistanceXZ(center);
    nearest = std::min(nearest, d);
    farthest = std::max(farthest, d);
    EXPECT_EQ(point.Y(), 3.0f);
  }
  EXPECT_GE(nearest, 50 - Near);
  EXPECT_LE(farthest, 400 + Near);
  // Spread over the area: most points lie beyond the middle radius.
  EXPECT_LT(nearest, 100.0f);
  // Spread evenly over the area, about 5 % of the points would lie within 100 m and about 24 %
  // beyond 350 m. Out of 500, that makes roughly 24 and 119, so both ends are reached with room to
  // spare.
  EXPECT_GT(farthest, 350.0f);
}

// ---- worth ----

TEST_F(AttackPositionTest, AnAttackIsWorthwhileWhileEitherPlaceGivesATenth) {
  attacker->SetAttackTarget(record);
  const FireResult best = Best();
  const float e = best.NetOfTime(), a = best.Net();
  struct Case {
    float economical, aggressive;
    bool worthwhile;
  };
  // Each place is measured against its own yardstick, the economical one by the net of time and
  // the aggressive one by the plain net, and exactly a tenth is enough. The last row shows that
  // the shares are not added up: twice 0.09 is still too little.
  const Case cases[] = {
      {0.1f * e, 0, true},
      {0, 0.1f * a, true},
      {0.09f * e, 0.09f * a, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.economical);
    attacker->SetResults(FireResult{0, c.economical, 0, 0, 0}, FireResult{0, c.aggressive, 0, 0, 0});
    EXPECT_EQ(attacker->IsAttackWorthwhile(), c.worthwhile);
  }
}

} // namespace attacktest
