// The group's target list and target assignment over a west group of a
// leader and three soldiers on foot and a tank commander: the report
// decisions, kills, counts, the centre's knowledge, the weighing and the
// sort, the target cost, the assignment of targets to units, hiding, and
// the reports of targets.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiRadioOrders.hpp"
#include "lib/AI/aiRadioState.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/fireEvaluation.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace grouptargetstest {

// 10,000 s in milliseconds. The tests subtract ages from it, up to 7203 s, and the result has to
// stay a positive time: 10,000,000 - 7,203,000 = 2,797,000.
constexpr int32_t TgtNow = 10000000;
// Threats reach this far (squared metres); beyond it they are zero.
constexpr float TgtReach2 = 1e6f;

// A type whose cost, armour, threat kind, danger per kind and flags the
// tests set.
class TgtType : public EntityAITypePlain {
public:
  // The base gets an empty parameter entry, so no configuration is read and the numbers the tests
  // depend on are written straight into the type's members.
  TgtType(float cost, float armor, int kind, const Vector3P &danger)
      : EntityAITypePlain(ParamEntryPtr()), danger(danger) {
    _cost = cost;
    _armor = armor;
    _kind = kind;
  }
  // The distance comes in squared, so the limit of 1e6 stands for 1000 m, and the limit itself
  // still counts as in reach. The result is a vector with one component for each kind of target.
  Vector3P GetThreat(float distance2, float weight) const override {
    return distance2 <= TgtReach2 ? danger * weight : Vector3P(0, 0, 0);
  }
  bool ScanTargets() const override { return false; }
  void SetMinFireTime(float seconds) { _minFireTime = seconds; }
  void SetFlag(Flag flag) { _flags[flag] = true; }
  // Damage per minute by the kind of the target: X against kind 0, Y against kind 1, Z against
  // kind 2. A soldier's (600, 0, 0) therefore does nothing to a target of kind 1.
  Vector3P danger;
};

// An entity of such a type whose fire results against each target the
// tests set: in place (the check answers 2) and when closing in.
class TgtEntity : public EntityAIFull {
public:
  // The one number serves as both halves of the creation id and as the object id, so a test that
  // passes an id also fixes the order of two targets of equal cost.
  TgtEntity(TgtType *type, int32_t id) : EntityAIFull(nullptr, type, CreateObjectId{id, ObjectId(id)}) {}
  Vector3P GetThreat(float distance2, float weight) const override { return GetAIType()->GetThreat(distance2, weight); }
  bool FindPrimaryTurret(TurretContext &context) const override { return true; }
  // A vehicle has no brain of its own here, so a test names its commander by hand; without one the
  // base class answers.
  AIBrain *CommanderUnit() const override { return commander ? commander : EntityAIFull::CommanderUnit(); }
  int32_t GetRemotePlayer() const override { return remotePlayer; }
  int GetTargetSide() const override { return side; }
  // A target without an entry in inPlace answers 0, which leaves the entity out as a shooter for
  // it. With an entry the gain is the test's number and the answer is 2. The other fields of the
  // result are left as the caller set them.
  int CheckFireAt(FireResult &result, Target *record, const TurretContext &, float horizon, bool, bool) override {
    horizons.push_back(horizon);
    const auto found = inPlace.find(record->GetObject());
    if (found == inPlace.end()) return 0;
    result.gain = found->second;
    return 2;
  }
  // The gain handed back is the raw one. The group weighs it down before comparing it with fire in
  // place, which is why the tests put thousands here and tens in inPlace.
  bool EstimateAttack(FireResult &result, Target *record, const TurretContext &, float) const override {
    const auto found = closing.find(record->GetObject());
    if (found == closing.end()) return false;
    result.gain = found->second;
    return true;
  }
  // The keys are bare pointers that keep nothing alive. The fixture's targets vector holds the
  // entities until teardown, so a key cannot come to name a different, newer object in the middle
  // of a test.
  std::map<const Object *, float> inPlace, closing;
  std::vector<float> horizons;
  AIBrain *commander = nullptr;
  int32_t remotePlayer = 1;
  int side = TWest;
};

// Stands in for the network and notes each shared target with the player it was meant for, so a
// test can check who was told without a connection.
class TgtNetwork : public NetworkManager {
public:
  void ShareTarget(int32_t player, AIGroup *group, Object *target) override { shared.push_back({player, target}); }
  std::vector<std::pair<int32_t, Object *>> shared;
};

// One group of west with id 1: units[0] leads, units[1] to units[3] are soldiers on foot, units[4]
// commands the tank. Entities, units and slots share these indices, so Soldier(i), units[i] and
// Slot(i) speak of the same man. The leader gets no fire results in the tests, so he takes no
// targets.
class AIGroupTargetsTest : public ::testing::Test {
protected:
  AIGroupTargetsTest() : _previousWorld(GWorld) {
    GWorld = &world;
    // SetInstance hands back the manager that was in place, which the destructor needs to put it
    // back for the tests that follow.
    _previousNetwork = NetworkManager::SetInstance(&network);
    Glob().time = TgtNow;
    // The numbers are picked for easy sums. A soldier deals 600 per minute to kind 0, so the
    // enemy's armour of 2 lasts 2 / 600 of a minute, or 0.2 s.
    soldierType = new TgtType(100, 10, 0, Vector3P(600, 0, 0));
    tankType = new TgtType(2000, 500, 1, Vector3P(900, 900, 0));
    enemyType = new TgtType(1000, 2, 0, Vector3P(50, 50, 0));
    center = new AICenter(TWest);
    // A friendship of zero makes east an enemy. Without it the records of east would not be filed
    // among the enemies, and there would be nothing to report or to assign.
    center->SetFriendship(TEast, 0.0f);
    world.SetCenter(TWest, center);
    group = new AIGroup(true);
    EXPECT_TRUE(center->AddGroup(group, 1));
    for (int i = 0; i < 4; ++i) Unit(soldierType, Vector3P(float(i) * 2, 0, 0));
    tank = new TgtEntity(tankType, 50);
    tank->Move(Vector3P(10, 0, 0));
    AIUnit *commander = Unit(soldierType, Vector3P(10, 0, 0));
    commander->SetInVehicle(tank);
    // Both directions are needed: the unit knows its vehicle through SetInVehicle, and the tank
    // finds its commander through this member.
    tank->commander = commander;
    group->SetLeader(units[0]);
    for (AIUnit *unit : units) unit->SetState(BrainOK);
    // A minute in the past is more than the 20 s between two looks into the centre's database, so
    // the first update of a test does look there.
    State()._checkCenterDBase = Time(TgtNow - 60000);
    State()._lastAssignTime = Time(TgtNow - 60000);
  }
  // The channel and the target list are emptied first, since their messages and records point at
  // units, entities and the group. Then the group, the centre, the units and the entities go, and
  // last the globals are put back.
  ~AIGroupTargetsTest() override {
    group->GetOrderChannel()->CancelAll(nullptr);
    group->GetTargetList().Clear();
    group = nullptr;
    world.SetCenter(TWest, nullptr);
    center = nullptr;
    units.clear();
    entities.clear();
    targets.clear();
    tank = nullptr;
    NetworkManager::SetInstance(_previousNetwork);
    GWorld = _previousWorld;
    Glob().time = 0;
  }
  // Ids run from 1 to 5 in the order of creation, clear of the tank's 50 and of the targets, which
  // start at 100. The vectors hold the references; the caller gets a bare pointer.
  AIUnit *Unit(TgtType *type, const Vector3P &position) {
    Ref<TgtEntity> person = new TgtEntity(type, int32_t(entities.size()) + 1);
    person->Move(position);
    entities.push_back(person);
    Ref<AIUnit> unit = new AIUnit(person);
    person->SetBrain(unit);
    units.push_back(unit);
    group->AddUnit(unit, int(units.size()));
    return unit;
  }
  TgtEntity *Soldier(int i) { return entities[size_t(i)].GetRef(); }
  // A known record of a new entity of the type at the position, seen now
  // by soldier 1.
  TargetInGroup *Record(TgtType *type, int side, const Vector3P &position, int32_t id = 0) {
    // An id of 0 means the next free one from 100 on. Tests that check the order of equal costs
    // pass their own.
    Ref<TgtEntity> entity = new TgtEntity(type, id ? id : 100 + int32_t(targets.size()));
    entity->Move(position);
    // The entity itself still needs a side when the record's is unknown; it gets civilian, while
    // the record keeps the unknown one.
    entity->side = side == TSideUnknown ? int(TCivilian) : side;
    targets.push_back(entity);
    Ref<TargetInGroup> record = new TargetInGroup(group, entity);
    record->side = side;
    record->type = type;
    record->position = position;
    // Reported right here and right now, so a fresh record is not due for a report. A test that
    // wants one moves posReported or timeReported back.
    record->posReported = position;
    record->timeReported = Time(TgtNow);
    record->isKnown = true;
    record->lastSeen = Time(TgtNow);
    record->delay = Time(0);
    record->accuracy = record->sideAccuracy = 4.0f;
    record->posAccuracy = 0.0f;
    // Soldier 1 is the one who sees the target, so his combat mode is the one a test changes to
    // switch the report rules.
    record->idSensor = units[1].GetRef();
    // The list has to keep the record alive, since the local reference ends with this function.
    // The pointer returned must not be used after the list is cleared.
    group->GetTargetList().Add(center, record);
    return record;
  }
  // A record of unknown side (accuracy 1) whose entity the centre holds
  // for east with accuracy 3, learnt at the time.
  TargetInGroup *UnknownKnownToCentre(const Vector3P &position, Time learnt) {
    TargetInGroup *r = Record(enemyType, TSideUnknown, position);
    // Lower than the centre's 3, so the centre's entry can win, but only while its faded accuracy
    // is still above 1.
    r->sideAccuracy = 1.0f;
    AITargetInfo info;
    info.idExact = SoftLink<Object>(r->GetObject());
    info.side = TEast;
    info.sideAccuracy = 3.0f;
    info.sideTime = learnt;
    center->Targets().Add(info);
    return r;
  }
  // The slot is dereferenced unchecked, so the unit has to be in the group.
  AIGroup::UnitSlot &Slot(int i) { return *group->FindSlot(units[size_t(i)]); }
  AIGroup::State &State() { return group->GetState(); }
  // The target orders queued on the group's channel.
  std::vector<RadioMessageTarget *> Orders() {
    // Kill reports and other messages share the channel, hence the selection by type.
    std::vector<RadioMessageTarget *> out;
    const AutoArray<Ref<RadioMessage>> &queued = group->GetOrderChannel()->GetQueued();
    for (int i = 0; i < queued.Size(); ++i)
      if (auto *order = dynamic_cast<RadioMessageTarget *>(queued[i].GetRef())) out.push_back(order);
    return out;
  }
  bool Marked(TargetNormal *record) {
    return group->GetTargetList().GetAggregatedTargets().FindCluster(record) >= 0;
  }

  World world;
  TgtNetwork network;
  Ref<TgtType> soldierType, tankType, enemyType;
  Ref<AICenter> center;
  Ref<AIGroup> group;
  Ref<TgtEntity> tank;
  std::vector<Ref<AIUnit>> units;
  std::vector<Ref<TgtEntity>> entities, targets;

private:
  World *_previousWorld;
  NetworkManager *_previousNetwork;
};

// ---- the report decision ----

TEST_F(AIGroupTargetsTest, ReportDecisionWeighsTheAgeOfTheLastReportAgainstTheDistanceMoved) {
  struct Case {
    const char *what;
    int32_t reportedAgo;  // ms; INT32_MIN for never reported
    float moved;          // metres from posReported (the origin when never reported)
    bool stealth;
    bool reported;
  };
  // Most rows come in pairs that sit just on either side of a limit, such as 601 m and 599 m after
  // 100 s. The row of 1000 s shows that age alone is not enough: at 39 m the report still waits.
  const Case cases[] = {
      {"100 s ago, beyond 600 m", 100000, 601, false, true},
      {"100 s ago, within 600 m", 100000, 599, false, false},
      {"240 s ago, beyond 40 m", 240000, 41, false, true},
      {"1000 s ago, within 40 m", 1000000, 39, false, false},
      {"never, 50 m from the origin", INT32_MIN, 50, false, true},
      {"never, 30 m from the origin", INT32_MIN, 30, false, false},
      {"30 s ago, far off", 30000, 800, false, false},
      {"stealthy, 240 s ago, beyond 5 m", 240000, 6, true, true},
      {"stealthy, 240 s ago, within 5 m", 240000, 4, true, false},
      {"stealthy, 30 s ago, far off", 30000, 800, true, true},
      {"stealthy, 5 s ago, far off", 5000, 800, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The record of the row before would otherwise stay in the list and be updated again along
    // with the new one.
    group->GetTargetList().Clear();
    units[1]->SetCombatModeMajor(c.stealth ? CMStealth : CMAware);
    const bool never = c.reportedAgo == INT32_MIN;
    TargetInGroup *r = Record(enemyType, TEast, Vector3P(c.moved, 0, 0));
    // With the last reported place at the origin, the record's X is exactly the distance moved.
    r->posReported = Vector3P(0, 0, 0);
    r->timeReported = never ? Time(Time::EarliestMs) : Time(TgtNow - c.reportedAgo);
    // A record that is not reported must keep its old time. If it were refreshed anyway, the age
    // would start again at each update and the report would be put off for good.
    const Time before = r->timeReported;
    group->UpdateTargetList(false, true);
    EXPECT_EQ(Marked(r), c.reported);
    EXPECT_EQ(r->timeReported, c.reported ? Time(TgtNow) : before);
  }
}

// The record is 300 m from its reported place and was not reported before, which for an enemy is
// enough to be marked. So side and type alone hold the radio back here, while time and place are
// still stamped as if it had been said.
TEST_F(AIGroupTargetsTest, FriendsNeutralsAndStaticsCountAsReportedWithoutARadioReport) {
  Ref<TgtType> staticType = new TgtType(0, 1, 0, Vector3P(0, 0, 0));
  world.SetStaticType(staticType);
  struct Case {
    const char *what;
    TgtType *type;
    int side;
  };
  for (const Case &c : {Case{"friendly", soldierType, TWest}, Case{"civilian", soldierType, TCivilian},
                        Case{"static enemy", staticType.GetRef(), TEast}}) {
    SCOPED_TRACE(c.what);
    group->GetTargetList().Clear();
    TargetInGroup *r = Record(c.type, c.side, Vector3P(300, 0, 0));
    r->posReported = Vector3P(0, 0, 0);
    r->timeReported = Time(Time::EarliestMs);
    group->UpdateTargetList(false, true);
    EXPECT_FALSE(Marked(r));
    EXPECT_EQ(r->timeReported, Time(TgtNow));
    EXPECT_EQ(r->posReported, Vector3P(300, 0, 0));
  }
  // The world outlives the local type, so its pointer to the type is withdrawn before the type
  // goes.
  world.SetStaticType(nullptr);
}

TEST_F(AIGroupTargetsTest, EnemiesAndUnknownsAreMarkedWithTheirKindsReportWeightAndResetForgetsTheReport) {
  // The second number, 3, is the weight the enemy's type gets in a report. The soldier's type has
  // no entry in the table, and the unknown target falls back to a weight of 1.
  world.VehicleKinds().Add(World::VehicleKind{enemyType.GetRef(), 1.0f, 3.0f});
  TargetInGroup *enemy = Record(enemyType, TEast, Vector3P(300, 0, 0));
  TargetInGroup *unknown = Record(soldierType, TSideUnknown, Vector3P(0, 0, 300));
  for (TargetInGroup *r : {enemy, unknown}) {
    r->timeReported = Time(Time::EarliestMs);
    r->posReported = Vector3P(0, 0, 0);
  }
  group->UpdateTargetList(false, true);
  ASSERT_TRUE(Marked(enemy));
  ASSERT_TRUE(Marked(unknown));
  EXPECT_FLOAT_EQ(enemy->aggrGroupCost, 3.0f);
  EXPECT_FLOAT_EQ(unknown->aggrGroupCost, 1.0f);

  // Five minutes on and 500 m further the enemy is due for a report again. The reset, asked for by
  // the first argument, wins over that: the record ends as if it had not been reported at all.
  Glob().time = TgtNow + 300000;
  enemy->lastSeen = Time(Glob().time);
  enemy->position = Vector3P(800, 0, 0);
  group->UpdateTargetList(true, true);
  EXPECT_EQ(enemy->timeReported, Time(Time::EarliestMs));
  EXPECT_EQ(enemy->posReported, Vector3P(0, 0, 0));
  world.VehicleKinds().Clear();
}

// ---- kills ----

TEST_F(AIGroupTargetsTest, ALocalAIKillerReportsTheKillAndAPlayerKillerDoesNot) {
  struct Case {
    const char *what;
    bool player;
    size_t reports;
  };
  for (const Case &c : {Case{"AI killer", false, 1}, Case{"player killer", true, 0}}) {
    SCOPED_TRACE(c.what);
    world.SetRealPlayer(c.player ? Soldier(2) : nullptr);
    // The kill reports waiting on the group's order channel.
    auto kills = [&] {
      std::vector<const RadioMessageObjectDestroyed *> said;
      for (const Ref<RadioMessage> &message : group->GetOrderChannel()->GetQueued())
        if (auto *kill = dynamic_cast<const RadioMessageObjectDestroyed *>(message.GetRef())) said.push_back(kill);
      return said;
    };
    // Messages stay queued between the two cases, so the new ones are told by the difference, and
    // the new kill stands at index before.
    const size_t before = kills().size();
    TargetInGroup *r = Record(enemyType, TEast, Vector3P(300, 0, 0));
    r->destroyed = true;
    // Not yet reported, otherwise the kill would count as old news and neither case would say a
    // thing.
    r->timeReported = Time(Time::EarliestMs);
    r->idKiller = Soldier(2);
    group->UpdateTargetList(false, true);
    ASSERT_EQ(kills().size() - before, c.reports);
    if (c.reports) {
      EXPECT_EQ(kills()[before]->GetSender(), units[2].GetRef());
      EXPECT_EQ(kills()[before]->GetVehicleType(), enemyType.GetRef());
    }
    // The stamp is set for the player's kill too. The silence is about the radio message, not
    // about the record, which counts as dealt with either way.
    EXPECT_EQ(r->timeReported, Time(TgtNow));
    EXPECT_EQ(r->posReported, Vector3P(300, 0, 0));
    // Reported once: a second update says nothing more.
    group->UpdateTargetList(false, true);
    EXPECT_EQ(kills().size() - before, c.reports);
  }
  world.SetRealPlayer(nullptr);
}

// ---- counting ----

TEST_F(AIGroupTargetsTest, KnownThreateningEnemiesAndUnknownsAreCountedAfreshOnEveryUpdate) {
  Ref<TgtType> harmless = new TgtType(10, 1, 0, Vector3P(0, 0, 0));
  // A leftover count that the update has to throw away. With an empty list the answer is false,
  // and 1e10 as the nearest squared distance means no enemy.
  State()._enemiesDetected = 7;
  EXPECT_FALSE(group->UpdateTargetList(false, true));
  EXPECT_EQ(State()._enemiesDetected, 0);
  EXPECT_FLOAT_EQ(State()._nearestEnemyDist2, 1e10f);

  Record(enemyType, TEast, Vector3P(300, 0, 0));
  // Of the four records two are left out: this one because it is no danger to anybody, and the
  // late one because its delay ends 5 s from now. What remains is one enemy and one unknown.
  Record(harmless, TEast, Vector3P(0, 0, 300));
  TargetInGroup *late = Record(enemyType, TEast, Vector3P(300, 0, 300));
  late->delay = Time(TgtNow + 5000);
  late->delaySensor = Time(TgtNow + 5000);
  Record(soldierType, TSideUnknown, Vector3P(-300, 0, 0));
  // The second pass would give 2 and 2 if the counts were added to rather than begun again.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_TRUE(group->UpdateTargetList(false, true));
    EXPECT_EQ(State()._enemiesDetected, 1);
    EXPECT_EQ(State()._unknownsDetected, 1);
  }
}

// ---- the centre's database ----

TEST_F(AIGroupTargetsTest, TheCentresFadedSideAccuracyReplacesAWeakerEntry) {
  struct Case {
    float ageSeconds;
    float accuracy;
    bool checked;
  };
  // The numbers fit a straight fade over 7200 s that starts after 2 s: at 1802 s it is 3 x (1 -
  // 1800 / 7200) = 2.25, at 3602 s 1.5. At 7203 s nothing is left, so the record keeps its own 1.0
  // and its unknown side.
  for (const Case &c : {Case{3602, 1.5f, false}, Case{1802, 2.25f, true}, Case{7203, 1.0f, false}}) {
    SCOPED_TRACE(c.ageSeconds);
    group->GetTargetList().Clear();
    center->Targets().Clear();
    // The case before stamped the check with the present time, which would block this one for 20
    // s.
    State()._checkCenterDBase = Time(TgtNow - 60000);
    TargetInGroup *r = UnknownKnownToCentre(Vector3P(300, 0, 0), Time(TgtNow - int32_t(c.ageSeconds * 1000)));
    group->UpdateTargetList(false, true);
    EXPECT_FLOAT_EQ(r->sideAccuracy, c.accuracy);
    EXPECT_EQ(r->side, c.accuracy > 1.0f ? int(TEast) : int(TSideUnknown));
    EXPECT_EQ(r->sideChecked, c.checked);
    EXPECT_EQ(State()._checkCenterDBase, Time(TgtNow));
  }
  // Within 20 s of the last check nothing is looked up.
  group->GetTargetList().Clear();
  // The entry is brand new and would win with its accuracy of 3; what stops it is the time of the
  // last check, which the loop has just set to now.
  TargetInGroup *r = UnknownKnownToCentre(Vector3P(0, 0, 300), Time(TgtNow));
  group->UpdateTargetList(false, true);
  EXPECT_EQ(r->side, int(TSideUnknown));
}

// ---- weighing and sorting ----

TEST_F(AIGroupTargetsTest, EntriesAreWeighedBySideAndTheEnemiesSortedByCostThenObjectId) {
  TargetInGroup *unknown = Record(soldierType, TSideUnknown, Vector3P(0, 0, 300));
  TargetInGroup *friendly = Record(soldierType, TWest, Vector3P(0, 0, -300));
  TargetInGroup *neutral = Record(soldierType, TCivilian, Vector3P(0, 0, -310));
  // The two enemies agree in type and place, so their costs are equal and the object id decides:
  // 209 comes before 205.
  TargetInGroup *low = Record(enemyType, TEast, Vector3P(300, 0, 0), 205);
  TargetInGroup *high = Record(enemyType, TEast, Vector3P(300, 0, 0), 209);
  // A cost that is no number compares false with everything, itself included, and can upset a
  // sort. It has to end up last.
  Ref<TgtType> nanType = new TgtType(std::numeric_limits<float>::quiet_NaN(), 2, 0, Vector3P(50, 50, 0));
  TargetInGroup *nan = Record(nanType, TEast, Vector3P(300, 0, 0), 220);
  // The assignment changes the damage the target is under but not its cost, so the tie with the
  // other enemy holds.
  Slot(1)._assignTarget = low;
  group->UpdateTargetList(false, true);

  EXPECT_FLOAT_EQ(unknown->subjectiveCost, 0.01f * unknown->GetWatchPriority());
  EXPECT_FLOAT_EQ(friendly->subjectiveCost, std::min(-1.1e6f, friendly->GetWatchPriority() - 1e7f));
  EXPECT_FLOAT_EQ(neutral->subjectiveCost, std::min(-1.0f, neutral->GetWatchPriority() - 1e6f));
  EXPECT_EQ(unknown->damagePerMinute, 0.0f);
  // Soldier 1 is assigned to the first enemy: his danger at kind 0.
  EXPECT_FLOAT_EQ(low->damagePerMinute, 600.0f);
  EXPECT_FLOAT_EQ(high->damagePerMinute, 0.0f);
  EXPECT_FLOAT_EQ(low->subjectiveCost, group->GetTargetCost(low));
  EXPECT_EQ(low->subjectiveCost, high->subjectiveCost);

  const RefArray<TargetNormal> &enemies = group->GetTargetList().Sublist(TgtCatEnemy);
  ASSERT_EQ(enemies.Size(), 3);
  EXPECT_EQ(enemies[0].GetRef(), high);
  EXPECT_EQ(enemies[1].GetRef(), low);
  EXPECT_EQ(enemies[2].GetRef(), nan);
  // The unknown, the friendly and the neutral record share this sublist. The unknown one leads,
  // since the other two are pushed below zero by their large negative weights.
  const RefArray<TargetNormal> &others = group->GetTargetList().Sublist(TgtCatFriendly);
  ASSERT_EQ(others.Size(), 3);
  EXPECT_EQ(others[0].GetRef(), unknown);
}

TEST_F(AIGroupTargetsTest, TargetCostAddsTheDearestUnitTheTargetKillsWithinItsExposureLimit) {
  struct Case {
    const char *what;
    float unitArmor, unitCost;
    int mode;
    float expected;
  };
  // 50 per minute against armour 6000: 7200 s to kill; a combat unit's
  // limit of 3600 s takes half its cost, a safe unit's 86400 s ten times.
  for (const Case &c : {Case{"limit below the time to kill", 6000, 200, CMCombat, 1000 + 200 * 0.5f},
                        Case{"ten times at most", 6000, 200, CMSafe, 1000 + 200 * 10.0f},
                        Case{"no danger to the unit", 6000, 200, CMCombat, 1000}}) {
    // The safe unit's limit allows 86400 / 7200 = 12 times the cost, cut to 10: 1000 + 2000 =
    // 3000. The combat unit gives 3600 / 7200 = 0.5: 1000 + 100 = 1100.
    SCOPED_TRACE(c.what);
    Ref<TgtType> guard = new TgtType(c.unitCost, c.unitArmor, 2, Vector3P(0, 0, 0));
    Ref<AIGroup> alone = new AIGroup(true);
    Ref<TgtEntity> person = new TgtEntity(guard, 77);
    Ref<AIUnit> unit = new AIUnit(person);
    person->SetBrain(unit);
    alone->AddUnit(unit);
    unit->SetCombatModeMajor(c.mode);
    // The guard is of kind 2, so the danger has to be in Z to reach him. The last case sets it to
    // zero, and the cost is the shooter's own 1000.
    Ref<TgtType> shooter = new TgtType(1000, 2, 0, Vector3P(0, 0, c.expected > 1000 ? 50.0f : 0.0f));
    TargetInGroup *r = Record(shooter, TEast, Vector3P(100, 0, 0));
    EXPECT_FLOAT_EQ(alone->GetTargetCost(r), c.expected);
    alone->RemoveUnit(unit);
  }
}

// ---- assignment ----

TEST_F(AIGroupTargetsTest, ASoftTargetGetsTheBestSoldierAndOneMoreOnFootWithTheSameChoice) {
  TargetInGroup *r = Record(enemyType, TEast, Vector3P(100, 0, 0));
  // The tank's 45 is the second best result, yet the second place goes to soldier 2 with 40,
  // because the one who joins has to be on foot.
  Soldier(1)->inPlace[r->GetObject()] = 50;
  Soldier(2)->inPlace[r->GetObject()] = 40;
  Soldier(3)->inPlace[r->GetObject()] = 30;
  tank->inPlace[r->GetObject()] = 45;
  group->AssignTargets();
  EXPECT_EQ(Slot(1)._assignTarget.GetLink(), r);
  EXPECT_EQ(Slot(2)._assignTarget.GetLink(), r);
  EXPECT_EQ(Slot(3)._assignTarget.GetLink(), nullptr);
  EXPECT_EQ(Slot(4)._assignTarget.GetLink(), nullptr);
  // Armour 2 at 600 per minute: 0.2 s; 15 x 0.2 s below the type's least
  // fire time of 0, so 3 s.
  EXPECT_EQ(Slot(1)._assignValidUntil, Time(TgtNow + 3000));
  EXPECT_FLOAT_EQ(r->damagePerMinute, 1200.0f);
  const std::vector<RadioMessageTarget *> orders = Orders();
  // One order covers both units, as they made the same choice of firing from where they stand.
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0]->GetTarget(), r);
  EXPECT_FALSE(orders[0]->GetEngage());
  EXPECT_FALSE(orders[0]->GetFire());
  EXPECT_EQ(State()._lastAssignTime, Time(TgtNow));
}

TEST_F(AIGroupTargetsTest, ATankCommanderIsOnlyEverTheFirstUnitOfATarget) {
  // The tank's 900 per minute kills it in 6667 s, below the threshold.
  Ref<TgtType> armoured = new TgtType(3000, 1e5f, 1, Vector3P(0, 0, 0));
  TargetInGroup *hard = Record(armoured, TEast, Vector3P(100, 0, 0));
  // The target is of kind 1, against which a soldier deals nothing. After soldier 1 it is still
  // untouched and wants more units; the tank with 80 is passed over and soldier 2 joins with 10.
  Soldier(1)->inPlace[hard->GetObject()] = 90;
  tank->inPlace[hard->GetObject()] = 80;
  Soldier(2)->inPlace[hard->GetObject()] = 10;
  group->AssignTargets();
  EXPECT_EQ(Slot(1)._assignTarget.GetLink(), hard);
  EXPECT_EQ(Slot(4)._assignTarget.GetLink(), nullptr);
  EXPECT_EQ(Slot(2)._assignTarget.GetLink(), hard);

  // Picked first, the tank takes the target alone.
  for (int i = 0; i < 5; ++i) Slot(i)._assignTarget = nullptr;
  tank->inPlace[hard->GetObject()] = 100;
  group->AssignTargets();
  EXPECT_EQ(Slot(4)._assignTarget.GetLink(), hard);
  EXPECT_EQ(Slot(1)._assignTarget.GetLink(), nullptr);
}

TEST_F(AIGroupTargetsTest, UnitsThatEngageAndUnitsThatFireInPlaceEndTheWalk) {
  TargetInGroup *first = Record(enemyType, TEast, Vector3P(100, 0, 0));
  TargetInGroup *second = Record(enemyType, TEast, Vector3P(0, 0, 100));
  // The costs are set by hand, because no UpdateTargetList call has weighed these records. The
  // first one is worth more and is dealt with first.
  first->subjectiveCost = 10;
  second->subjectiveCost = 5;
  Soldier(1)->inPlace[first->GetObject()] = 50;
  // Engaging: 5000 x 0.5 - 1000 = 1500 beats every other result.
  Soldier(2)->closing[first->GetObject()] = 5000;
  Soldier(3)->inPlace[second->GetObject()] = 50;
  group->AssignTargets();
  // Soldier 2 engages first; soldier 1, on foot, would join but fires in
  // place: no second pick, and the second target waits.
  EXPECT_EQ(Slot(2)._assignTarget.GetLink(), first);
  EXPECT_EQ(Slot(2)._assignValidUntil, Time(TgtNow + 60000));
  EXPECT_EQ(Slot(1)._assignTarget.GetLink(), nullptr);
  EXPECT_EQ(Slot(3)._assignTarget.GetLink(), nullptr);
  const std::vector<RadioMessageTarget *> orders = Orders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_TRUE(orders[0]->GetEngage());
}

TEST_F(AIGroupTargetsTest, ValidityFollowsTheTimeToKillAndTheLeastFireTime) {
  struct Case {
    float armor, minFireTime;
    bool engage;
    int32_t validMs;
  };
  // 600 per minute: armour 2 takes 0.2 s, armour 40 4 s, armour 1000 100 s.
  for (const Case &c : {Case{2, 5, false, 5000}, Case{40, 5, false, 60000}, Case{1000, 5, false, 120000},
                        Case{2, 5, true, 60000}, Case{2, 30, true, 90000}}) {
    SCOPED_TRACE(c.armor);
    group->GetTargetList().Clear();
    // An assignment from the row before would still be valid, since the clock stands still, and
    // would keep the soldier busy.
    for (int i = 0; i < 5; ++i) Slot(i)._assignTarget = nullptr;
    soldierType->SetMinFireTime(c.minFireTime);
    Ref<TgtType> type = new TgtType(1000, c.armor, 0, Vector3P(0, 0, 0));
    TargetInGroup *r = Record(type, TEast, Vector3P(100, 0, 0));
    (c.engage ? Soldier(1)->closing : Soldier(1)->inPlace)[r->GetObject()] = 5000;
    group->AssignTargets();
    ASSERT_EQ(Slot(1)._assignTarget.GetLink(), r);
    // Fifteen times the time to kill, held between the least fire time and 120 s: 0.2 s gives 3,
    // raised to 5; 4 s gives 60; 100 s gives 1500, cut to 120. The engaging rows fit a floor of 60
    // s and three times the least fire time: 3 x 30 = 90.
    EXPECT_EQ(Slot(1)._assignValidUntil, Time(TgtNow + c.validMs));
  }
  soldierType->SetMinFireTime(0);
}

TEST_F(AIGroupTargetsTest, AnExpiredAssignmentIsFreedAndMayTakeTheSameTargetAgain) {
  TargetInGroup *r = Record(enemyType, TEast, Vector3P(100, 0, 0));
  Soldier(1)->inPlace[r->GetObject()] = 50;
  Slot(1)._assignTarget = r;
  Slot(1)._assignValidUntil = Time(TgtNow - 1);
  // What the record still carries from the assignment that ran out a millisecond ago: the 600 per
  // minute of soldier 1.
  r->damagePerMinute = 600;
  group->AssignTargets();
  EXPECT_EQ(Slot(1)._assignTarget.GetLink(), r);
  EXPECT_EQ(Slot(1)._assignValidUntil, Time(TgtNow + 3000));
}

TEST_F(AIGroupTargetsTest, UnitsHoldingFireOrWithoutTargetingOrWithOtherOrdersAreSkipped) {
  TargetInGroup *r = Record(enemyType, TEast, Vector3P(100, 0, 0));
  // Results of 50, 40 and 30. The two best soldiers are barred, so the target falls to the
  // weakest.
  for (int i = 1; i < 4; ++i) Soldier(i)->inPlace[r->GetObject()] = float(60 - i * 10);
  units[1]->SetSemaphore(AIBrain::SemaphoreWhite);
  units[2]->SetDisabledAI(DATarget);
  group->AssignTargets();
  EXPECT_EQ(Slot(1)._assignTarget.GetLink(), nullptr);
  EXPECT_EQ(Slot(2)._assignTarget.GetLink(), nullptr);
  EXPECT_EQ(Slot(3)._assignTarget.GetLink(), r);

  // A unit about to get in may fire but not engage, so it cannot join.
  for (int i = 0; i < 5; ++i) Slot(i)._assignTarget = nullptr;
  units[1]->SetSemaphore(AIBrain::SemaphoreYellow);
  units[2]->SetDisabledAI(0);
  // Clearing the slots by hand does not take the damage off the record, and with it the target
  // would look covered already.
  r->damagePerMinute = 0;
  Ref<AISubgroup> boarding = new AISubgroup;
  group->AddSubgroup(boarding);
  boarding->AddUnit(units[2]);
  Command getIn;
  getIn._message = Command::GetIn;
  boarding->ReceiveCommand(getIn);
  group->AssignTargets();
  EXPECT_EQ(Slot(1)._assignTarget.GetLink(), r);
  EXPECT_EQ(Slot(2)._assignTarget.GetLink(), nullptr);
  EXPECT_EQ(Slot(3)._assignTarget.GetLink(), r);
  // The unit goes back to the main subgroup with no command left, before the local subgroup ends.
  boarding->ClearCommands();
  group->GetMainSubgroup()->AddUnit(units[2]);
}

TEST_F(AIGroupTargetsTest, AFlushWithoutUnitsStillKeepsTheTimeAndTeamSwitchStopsEverything) {
  // No entity has a result for this target, so the run ends without orders but still stamps its
  // time.
  Record(enemyType, TEast, Vector3P(100, 0, 0));
  group->AssignTargets();
  EXPECT_EQ(State()._lastAssignTime, Time(TgtNow));
  EXPECT_TRUE(Orders().empty());

  TargetInGroup *r = Record(enemyType, TEast, Vector3P(0, 0, 100));
  Soldier(1)->inPlace[r->GetObject()] = 50;
  units[0]->SetDisabledAI(DATeamSwitch);
  // A second later, so that a stamp left at the old time proves the run was given up before it
  // reached the clock.
  Glob().time = TgtNow + 1000;
  group->AssignTargets();
  EXPECT_EQ(Slot(1)._assignTarget.GetLink(), nullptr);
  EXPECT_EQ(State()._lastAssignTime, Time(TgtNow));
}

TEST_F(AIGroupTargetsTest, AnArmourThatIsNoNumberGivesTheLongestTimeToKill) {
  Ref<TgtType> type = new TgtType(1000, std::numeric_limits<float>::quiet_NaN(), 0, Vector3P(0, 0, 0));
  TargetInGroup *r = Record(type, TEast, Vector3P(100, 0, 0));
  // With armour 2 the same three soldiers would be cut to two. Here all three join, because a time
  // to kill that is no number must not pass for a short one.
  for (int i = 1; i < 4; ++i) Soldier(i)->inPlace[r->GetObject()] = float(60 - i * 10);
  group->AssignTargets();
  // The time stays above every threshold: every free soldier on foot
  // joins, and the validity is capped.
  EXPECT_EQ(Slot(1)._assignTarget.GetLink(), r);
  EXPECT_EQ(Slot(2)._assignTarget.GetLink(), r);
  EXPECT_EQ(Slot(3)._assignTarget.GetLink(), r);
  EXPECT_EQ(Slot(1)._assignValidUntil, Time(TgtNow + 120000));
}

// ---- hiding ----

TEST_F(AIGroupTargetsTest, ASubgroupWhoseHidingNoLongerFitsDropsItsAutomaticHide) {
  Record(enemyType, TEast, Vector3P(100, 0, 0));
  Ref<AISubgroup> hiding = new AISubgroup;
  group->AddSubgroup(hiding);
  hiding->AddUnit(units[3]);
  Command hide;
  hide._message = Command::Hide;
  hide._context = Command::CtxAuto;
  hiding->ReceiveCommand(hide);
  // While the group flees, the hiding fits and the command stays. Once the flag is off, the next
  // run takes it away, as the command was given automatically.
  State()._flee = true;
  group->AssignTargets();
  EXPECT_TRUE(hiding->HasCommand(Command::Hide));
  State()._flee = false;
  group->AssignTargets();
  EXPECT_FALSE(hiding->HasCommand(Command::Hide));
  group->GetMainSubgroup()->AddUnit(units[3]);
}

// ---- reports ----

TEST_F(AIGroupTargetsTest, AReportIsSpokenMergedIntoTheCentreAndSharedWithRemotePlayers) {
  TargetInGroup *r = Record(enemyType, TEast, Vector3P(100, 0, 0));
  // A soldier of another machine: he alone leads to a shared target, sent to his player 7. The
  // local ones bring no message.
  Soldier(3)->SetLocal(false);
  Soldier(3)->remotePlayer = 7;
  const std::vector<Ref<TargetNormal>> records{Ref<TargetNormal>(r)};

  group->ReportAggregatedTargets(nullptr, records);
  // No sender, or nothing to tell: either one ends the report before radio and network.
  group->ReportAggregatedTargets(units[1], {});
  EXPECT_TRUE(group->GetOrderChannel()->GetQueued().Size() == 0);
  EXPECT_TRUE(network.shared.empty());

  group->ReportAggregatedTargets(units[1], records);
  ASSERT_EQ(group->GetOrderChannel()->GetQueued().Size(), 1);
  ASSERT_NE(center->FindTargetInfo(r->GetObject()), nullptr);
  EXPECT_EQ(center->FindTargetInfo(r->GetObject())->side, int(TEast));
  ASSERT_EQ(network.shared.size(), 1u);
  EXPECT_EQ(network.shared[0].first, 7);
  EXPECT_EQ(network.shared[0].second, r->GetObject());

  // The switch stops the sharing over the network only: the second report is still spoken, so the
  // channel grows to 2 while the shared list stays at 1.
  world.SetTargetSharingDisabled(true);
  group->ReportAggregatedTargets(units[1], records);
  EXPECT_EQ(group->GetOrderChannel()->GetQueued().Size(), 2);
  EXPECT_EQ(network.shared.size(), 1u);
  world.SetTargetSharingDisabled(false);
  Soldier(3)->SetLocal(true);
}

// Nobody is there to listen, so nothing is put on the channel. The record belongs to the fixture's
// group, which makes no difference here.
TEST_F(AIGroupTargetsTest, AGroupOfOneUnitReportsNothing) {
  Ref<AIGroup> alone = new AIGroup(true);
  Ref<TgtEntity> person = new TgtEntity(soldierType, 88);
  Ref<AIUnit> unit = new AIUnit(person);
  person->SetBrain(unit);
  alone->AddUnit(unit);
  TargetInGroup *r = Record(enemyType, TEast, Vector3P(100, 0, 0));
  alone->ReportAggregatedTargets(unit, {Ref<TargetNormal>(r)});
  EXPECT_TRUE(alone->GetOrderChannel()->GetQueued().Size() == 0);
  alone->RemoveUnit(unit);
}

} // namespace grouptargetstest
