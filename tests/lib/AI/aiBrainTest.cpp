// Side centres, brains and units over a world double and a recording
// network manager: names of the AI's value sets, friendship, group ids,
// fading target knowledge, exposure, brain queries, group target records,
// watch modes, needs, seats, units and saved references.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Paths/supressIdList.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/World/objectFindingWorld.hpp"

namespace {

using BrainTestWorld = worldtest::ObjectFindingWorld<>;

// A network manager that records the life states and get-in orders it is
// told of.
class BrainTestNetwork : public NetworkManager {
public:
  // SetInstance hands back the manager that was in place, and the destructor reinstalls it. The
  // fixture therefore leaves the global as it found it, even when tests with and without this
  // recorder run in one process.
  BrainTestNetwork() : _previous(NetworkManager::SetInstance(this)) {}
  ~BrainTestNetwork() override { NetworkManager::SetInstance(_previous); }
  void SetRoleLifeState(int32_t roleIndex, int32_t lifeState) override { lifeStates.push_back({roleIndex, lifeState}); }
  // Keeps only the unit and drops the flag, so a test can tell who was asked for but not whether
  // it was ordered in or out.
  void AskForGetInOrdered(AIBrain *unit, bool ordered) override { getInOrders.push_back(unit); }
  std::vector<std::pair<int, int>> lifeStates;
  std::vector<AIBrain *> getInOrders;

private:
  NetworkManager *_previous;
};

class AIBrainTest : public ::testing::Test {
public:
  // _previousWorld is read in the initializer list, before the body points GWorld at the member
  // world. The members are already built by then, so the global refers to a complete object. The
  // type is made last, after the configuration was emptied, from a null config entry.
  AIBrainTest() : _previousWorld(GWorld) {
    GWorld = &world;
    Glob().time = 0;
    Pars().Clear();
    type = new EntityAITypePlain(ParamEntryPtr());
  }
  ~AIBrainTest() override {
    // Brains go before the entities and the type, and all three while GWorld still points at the
    // test world, so a destructor that reads the global still finds it. The old world comes back
    // only afterwards.
    brains.clear();
    entities.clear();
    type = nullptr;
    Pars().Clear();
    GWorld = _previousWorld;
    Glob().time = 0;
  }
  void UseConfig(const std::string &text) {
    Pars().Clear();
    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // with whatever was parsed. The text is printed to make that easy to trace.
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK) << text;
  }
  // The returned raw pointer is owned by the entities list and stays valid until its entry is
  // erased or the fixture ends. Entries are in order of creation, which a test that erases by
  // index depends on.
  Person *NewPerson(int side = 0) {
    Ref<Person> person = new Person(nullptr, type, CreateObjectId{});
    person->SetSide(side);
    entities.push_back(person.GetRef());
    return person;
  }
  Transport *NewTransport() {
    Ref<Transport> vehicle = new Transport(nullptr, type, CreateObjectId{});
    entities.push_back(vehicle.GetRef());
    return vehicle;
  }
  // Without a person the brain is blank, which is what the save tests load into: whatever it then
  // holds must have come from the archive. The brains list owns it.
  AIBrain *NewBrain(Object *person = nullptr) {
    Ref<AIBrain> brain = new AIBrain;
    brain->SetPerson(person);
    brains.push_back(brain);
    return brain;
  }
  // Saves a part of the brain through its transfer at the archive version
  // and loads it into the other brain in both passes; the saved text.
  static std::string SaveAndLoad(AIBrain &from, AIBrain &into, int32_t version,
                                 LSError (AIBrain::*transfer)(ParamArchive &)) {
    ParamArchiveSave save(version);
    EXPECT_EQ((from.*transfer)(save), LSOK);
    QOStrStream out;
    EXPECT_TRUE(save.SaveStream(out));
    const std::string text(out.Data(), out.DataSize());
    QIStrStream in(text.data(), uint32_t(text.size()));
    ParamArchiveLoad ar(in);
    EXPECT_TRUE(ar.IsLoaded()) << text;
    EXPECT_EQ((into.*transfer)(ar), LSOK) << text;
    // The second pass runs over the same archive and the same target. A transfer that leaves the
    // linking of objects to this pass would otherwise end with unset references.
    ar.SetPass(2);
    EXPECT_EQ((into.*transfer)(ar), LSOK) << text;
    return text;
  }
  // Moves the game clock on by the seconds.
  static void Wait(float seconds) { Glob().time += int32_t(seconds * 1000.0f); }

  // Declared first, so it is built before the world and the network manager and destroyed after
  // them, and messages they cause in between can still be collected.
  banktest::FrameLines lines;
  BrainTestWorld world;
  BrainTestNetwork network;
  Ref<EntityAIType> type;
  std::vector<Ref<Object>> entities;
  std::vector<Ref<AIBrain>> brains;

private:
  World *_previousWorld;
};

TEST(AIValueNames, NamesByValue) {
  struct Case {
    const EnumNameEntry *table;
    int value;
    const char *name;
  } cases[] = {{LifeStateNames, 5, "UNCONSCIOUS"},    {LifeStateNames, 0, "ALIVE"},
               {BrainStateNames, 10, "PLANNING"},     {BrainStateNames, 0, "WAIT"},
               {PlanningModeNames, 3, "LEADER DIRECT"}, {PlanningModeNames, 5, "VEHICLE PLANNED"},
               {DisabledAINames, 4, "AUTOTARGET"},    {DisabledAINames, 16, "TEAMSWITCH"},
               {CombatModeNames, 1, "CARELESS"},      {CombatModeNames, 5, "STEALTH"},
               {WatchModeNames, 3, "POS-GLANCE"},     {WatchModeNames, 6, "TGT-GLANCE"},
               {RankNames, 0, "STR_PRIVATE"},         {RankNames, 6, "STR_COLONEL"}};
  // Each row is looked up in both directions, so a wrong number and a misspelled name both fail.
  // The names are spelled as stored, such as "POS-GLANCE" with a hyphen and "LEADER DIRECT" with a
  // space.
  for (const Case &c : cases) {
    EXPECT_STREQ(GetEnumName(c.table, c.value).Data(), c.name) << c.value;
    EXPECT_EQ(GetEnumValue(c.table, c.name), c.value) << c.name;
  }
}

TEST_F(AIBrainTest, AliveOverLifeStates) {
  AIBrain *brain = NewBrain();
  // The index is the life state. States 1 to 3 count as not alive, while 4 and 5 do, so an
  // unconscious unit (5) is still alive.
  const bool alive[] = {true, false, false, false, true, true};
  for (int state = 0; state < 6; ++state) {
    brain->SetLifeState(state);
    EXPECT_EQ(brain->IsAlive(), alive[state]) << state;
  }
}

// ---- centres ----

TEST(AICenterFriendship, FixedSidesAndSidesWithoutAValue) {
  Ref<AICenter> center = new AICenter(0);
  // The values sit on both sides of the limit: 0.59 makes an enemy and 0.6 already a friend. There
  // is no neutral band between them for sides 0 to 3. The centre's own side 0 gets no exception
  // and is an enemy at 0.59. Sides 4, 7, 9 and -1 are neither.
  const float friendship[] = {0.59f, 0.6f, 1.0f, 0.0f};
  for (int side = 0; side < 4; ++side) center->SetFriendship(side, friendship[side]);
  struct Case {
    int side;
    bool enemy, friendly;
  } cases[] = {{0, true, false}, {1, false, true}, {2, false, true}, {3, true, false}, {4, false, false},
               {5, true, false}, {6, false, true}, {7, false, false}, {9, false, false}, {-1, false, false}};
  for (const Case &c : cases) {
    EXPECT_EQ(center->IsEnemy(c.side), c.enemy) << c.side;
    EXPECT_EQ(center->IsFriendly(c.side), c.friendly) << c.side;
  }
  // Whatever the values, 5 stays an enemy and 6 a friend.
  center->SetFriendship(5, 1.0f);
  center->SetFriendship(6, 0.0f);
  EXPECT_TRUE(center->IsEnemy(5));
  EXPECT_TRUE(center->IsFriendly(6));
  EXPECT_FALSE(center->IsEnemy(6));
}

TEST(AICenterGroups, IdsSlotsAndRefusedIds) {
  Ref<AICenter> center = new AICenter(1);
  Ref<AIGroup> g = new AIGroup, h = new AIGroup, k = new AIGroup, bad = new AIGroup;
  // Id 0 asks the centre to choose. The first choice is 1, so ids start at one and 0 is never the
  // id of a group here.
  ASSERT_TRUE(center->AddGroup(g, 0));
  EXPECT_EQ(g->ID(), 1);
  // Taking 5 directly leaves 2 to 4 as empty slots that read as null. The next automatic id is 6:
  // it follows the highest slot and does not fill the gap.
  ASSERT_TRUE(center->AddGroup(h, 5));
  for (int id = 2; id <= 4; ++id) EXPECT_EQ(center->GetGroup(id), nullptr) << id;
  ASSERT_TRUE(center->AddGroup(k, 0));
  EXPECT_EQ(k->ID(), 6);
  // A negative id, one far too large and 65536 itself are refused. The refused group must keep no
  // link to the centre, and the slot count checked next shows that the table did not grow for it.
  for (int id : {-2, 70000, 65536}) {
    EXPECT_FALSE(center->AddGroup(bad, id)) << id;
    EXPECT_EQ(bad->GetCenter(), nullptr);
  }
  EXPECT_EQ(center->NGroupSlots(), 6);
  // Removal has to clear both ends, the slot in the centre and the group's link back. Otherwise
  // one side would go on pointing at the other.
  center->RemoveGroup(h);
  EXPECT_EQ(center->GetGroup(5), nullptr);
  EXPECT_EQ(h->GetCenter(), nullptr);
}

TEST(AICenterGroups, AssertValidReportsAGroupOfAnotherCentre) {
  banktest::FrameLines lines;
  Ref<AICenter> center = new AICenter(0), other = new AICenter(1);
  Ref<AIGroup> group = new AIGroup;
  ASSERT_TRUE(center->AddGroup(group));
  EXPECT_TRUE(center->AssertValid());
  // Changes only the group's link back, while the first centre still holds the group in its slot.
  // This disagreement is what the check has to find, and the null link further down gives its own
  // message.
  group->SetCenter(other);
  EXPECT_FALSE(center->AssertValid());
  EXPECT_EQ(lines.Count("report:  - group from another center"), 1);
  group->SetCenter(nullptr);
  EXPECT_FALSE(center->AssertValid());
  EXPECT_EQ(lines.Count("report:  - group with no center"), 1);
}

TEST_F(AIBrainTest, TargetInfoAccuracyFadesWithAge) {
  Ref<AICenter> center = new AICenter(0);
  Person *known = NewPerson(1);
  AITargetInfo info;
  info.idExact = SoftLink<Object>(known);
  info.sideAccuracy = 4.0f;
  center->Targets().Add(info);
  // Knowledge is found by the exact entity. Another person of the same side has no entry and gives
  // null.
  EXPECT_EQ(center->FindTargetInfo(NewPerson(1)), nullptr);
  // The clock counts milliseconds, so this is 10000 s. Ages up to 7202 s are then moments after
  // the start, while the row with 90000 s reaches back before it and must still give zero, not a
  // negative accuracy.
  Glob().time = 10000000;
  struct Case {
    float age, accuracy;
  } cases[] = {{1, 4}, {3602, 2}, {7202, 0}, {90000, 0}};
  for (const Case &c : cases) {
    center->SetTargetAge(known, c.age);
    const AITargetInfo *found = center->FindTargetInfo(known);
    ASSERT_NE(found, nullptr);
    EXPECT_FLOAT_EQ(found->GetSideAccuracy(Time(Glob().time)), c.accuracy) << c.age;
  }
}

TEST(AICenterExposure, CellSumOutsideAndWithoutAMap) {
  Ref<AICenter> center = new AICenter(0, AICenter::ModeArcade);
  center->InitExposureMap(4);
  center->SetExposureCell(1, 2, 0xFF102030u);
  EXPECT_FLOAT_EQ(center->GetExposure(1, 2), 1584.0f);
  // The same two indices swapped: a zero here shows that x and z are not mixed up between writing
  // and reading.
  EXPECT_FLOAT_EQ(center->GetExposure(2, 1), 0.0f);
  // The map has 4 by 4 cells, so valid indices run from 0 to 3. One step below or above reads as
  // zero exposure and does not touch a cell.
  for (auto [x, z] : {std::pair{-1, 0}, std::pair{4, 0}, std::pair{0, 4}}) EXPECT_EQ(center->GetExposure(x, z), 0.0f);
  // Neither a centre without a mode nor one of the logic side keeps a map.
  Ref<AICenter> idle = new AICenter(3, AICenter::ModeNone), logic = new AICenter(7, AICenter::ModeArcade);
  for (AICenter *c : {idle.GetRef(), logic.GetRef()}) {
    c->InitExposureMap(4);
    c->SetExposureCell(1, 2, 0xFF102030u);
    EXPECT_FALSE(c->HasExposureMap());
    EXPECT_EQ(c->GetExposure(1, 2), 0.0f);
  }
}

// ---- brain queries ----

TEST_F(AIBrainTest, CombatModeFireDisciplineAndTimeLimit) {
  Ref<AIGroup> group = new AIGroup;
  AIBrain *brain = NewBrain(NewPerson());
  group->AddUnit(brain);
  struct Case {
    int own, group, result;
  } modes[] = {{2, 4, 4}, {1, 5, 1}, {4, 2, 4}};
  // The higher of the two modes wins, as 2 and 4 give 4 in either order. The exception is a unit
  // whose own mode is 1, CARELESS: it stays at 1 even when the group is at 5.
  for (const Case &c : modes) {
    brain->SetCombatModeMajor(c.own);
    group->SetCombatModeMinor(c.group);
    EXPECT_EQ(brain->GetCombatMode(), c.result) << c.own << " " << c.group;
  }

  Ref<Target> allowed = new TargetMinimal(NewPerson(1)), other = new TargetMinimal(NewPerson(1));
  brain->SetTargetEnableFire(allowed);
  // At 1 the unit may engage only the target it was given leave to fire at. At 3 the other target
  // is allowed too.
  brain->SetSemaphore(1);
  EXPECT_FALSE(brain->MayEngage(other));
  EXPECT_TRUE(brain->MayEngage(allowed));
  brain->SetSemaphore(3);
  EXPECT_TRUE(brain->MayEngage(other));
  brain->SetSemaphore(9); // refused
  EXPECT_EQ(brain->GetSemaphore(), 3);

  // With the group at the lowest mode the unit's own mode decides the combined one, so the two
  // limits below belong to modes 3 and 4.
  group->SetCombatModeMinor(1);
  brain->SetCombatModeMajor(3);
  EXPECT_EQ(brain->GetExposureTimeLimit(), 86400.0f);
  brain->SetCombatModeMajor(4);
  EXPECT_EQ(brain->GetExposureTimeLimit(), 3600.0f);
}

TEST_F(AIBrainTest, LifeStateReportsForPlayerRolesAndRefusesBadValues) {
  AIBrain *brain = NewBrain(NewPerson());
  brain->SetPlayerRoleIndex(2);
  brain->SetLifeState(1);
  // Only a role index that is set leads to a report. After the index goes to -1 the count must
  // stay at one, although the life state itself still changes to 4.
  ASSERT_EQ(network.lifeStates.size(), 1u);
  EXPECT_EQ(network.lifeStates[0], std::make_pair(2, 1));
  brain->SetPlayerRoleIndex(-1);
  brain->SetLifeState(4);
  EXPECT_EQ(network.lifeStates.size(), 1u);
  // Valid states run from 0 to 5. A value just outside, 6 or -1, is ignored and the last good
  // state, 4, stays.
  for (int bad : {7, -1, 6}) {
    brain->SetLifeState(bad);
    EXPECT_EQ(brain->GetLifeState(), 4) << bad;
  }
}

TEST_F(AIBrainTest, SkillFollowsTheCurveAndUltraAI) {
  UseConfig("class CfgAISkill { AimingSpeed[] = {0, 0.5, 1, 1}; };");
  AIBrain *brain = NewBrain(NewPerson());
  brain->SetAbility(0.5f);
  // The array holds pairs of ability and skill, with a straight line between them. Ability 0.5
  // lies halfway from 0.5 to 1, which gives 0.75.
  EXPECT_FLOAT_EQ(brain->GetSkill(0), 0.75f);
  EXPECT_FLOAT_EQ(brain->GetInvSkill(0), 1.0f / 0.75f);
  brain->SetAbility(2.0f); // unclamped ability, clamped curve
  EXPECT_FLOAT_EQ(brain->GetAbility(), 2.0f);
  EXPECT_FLOAT_EQ(brain->GetSkill(0), 1.0f);
  brain->SetAbility(0.0f); // no curve: the ability itself, at least the smallest normal float
  // The floor matters for the inverse skill, which is one divided by this value: a plain zero
  // would make that division infinite.
  EXPECT_EQ(brain->GetSkill(1), std::numeric_limits<float>::min());
}

TEST_F(AIBrainTest, SkillFollowsAReloadedOrMergedCurve) {
  // The brain gets its ability before there is any configuration and is asked again after each
  // change. A curve remembered from an earlier configuration would show up as an old value.
  AIBrain *brain = NewBrain(NewPerson());
  brain->SetAbility(0.5f);
  UseConfig("class CfgAISkill { AimingSpeed[] = {0, 0.5, 1, 1}; };");
  EXPECT_FLOAT_EQ(brain->GetSkill(0), 0.75f);
  UseConfig("class CfgAISkill { AimingSpeed[] = {0, 0.2, 1, 0.4}; };");
  // Halfway from 0.2 to 0.4 on the new curve. The former one would still give 0.75.
  EXPECT_FLOAT_EQ(brain->GetSkill(0), 0.3f);
  // A merged class replaces the curve; another kind gains one.
  const std::string text = "class CfgAISkill { AimingSpeed[] = {0, 0.6, 1, 0.8}; AimingAccuracy[] = {0, 0.1, 1, 0.1}; };";
  ParamFile extra;
  ASSERT_EQ(extra.ParseText(text.c_str(), text.size(), "extra.cpp"), LSOK);
  Pars().Update(extra);
  // Halfway from 0.6 to 0.8. The second curve is flat, so skill 1 is 0.1 at this ability as at the
  // others between its points.
  EXPECT_FLOAT_EQ(brain->GetSkill(0), 0.7f);
  EXPECT_FLOAT_EQ(brain->GetSkill(1), 0.1f);
  // No configuration: the ability itself.
  Pars().Clear();
  EXPECT_FLOAT_EQ(brain->GetSkill(0), 0.5f);
}

// ---- target knowledge ----

TEST_F(AIBrainTest, GroupTargetRecords) {
  Ref<AIGroup> group = new AIGroup;
  AIBrain *brain = NewBrain(NewPerson());
  group->AddUnit(brain);
  // This is the second person made here, so it sits at index 1 of the entities, where the later
  // erase expects it. Making another one earlier would delete the wrong entity.
  Person *enemy = NewPerson(1);
  Target *first = brain->AddTarget(enemy, 0.5f, 1.0f, 10.0f);
  ASSERT_NE(first, nullptr);
  TargetNormal *record = dynamic_cast<TargetNormal *>(first);
  ASSERT_NE(record, nullptr);
  const Time firstKnown = record->delay;
  // A second sighting updates the existing record and returns the same pointer, so the group's
  // list still holds one entry. The delay drops from that of 10 to that of 2.
  EXPECT_EQ(brain->AddTarget(enemy, 0.5f, 1.0f, 2.0f), first);
  EXPECT_EQ(group->GetTargetList().Count(), 1);
  EXPECT_LT(record->delay, firstKnown); // the shorter delay wins
  EXPECT_EQ(record->side, 1);
  EXPECT_EQ(brain->FindTarget(enemy), first);

  // A bare Object has no side to record. The call gives null and a report, and the list gains
  // nothing.
  Ref<Object> plain = new Object(nullptr, CreateObjectId{});
  EXPECT_EQ(brain->AddTarget(plain, 1, 1, 0), nullptr);
  EXPECT_EQ(lines.Count("report: No side - cannot Add target"), 1);

  brain->AssignTarget(first);
  EXPECT_EQ(brain->GetTargetAssigned(), first);
  // A vanished record is hidden from the search for active targets but not removed, as the walk
  // over the group's targets at the end still counts it.
  record->vanished = true;
  EXPECT_EQ(brain->FindActiveTarget(enemy), nullptr);
  // The entity is deleted: the record stays, the assignment reads null.
  entities.erase(entities.begin() + 1);
  // The entities list held the owning reference, so from here on the enemy pointer dangles and
  // must not be used again.
  EXPECT_EQ(brain->GetTargetAssigned(), nullptr);
  int count = 0;
  brain->ForEachGroupTarget([&](Target *) { return ++count, false; });
  EXPECT_EQ(count, 1);
}

TEST_F(AIBrainTest, WatchModes) {
  AIBrain *brain = NewBrain(NewPerson());
  Ref<Target> t = new TargetMinimal(NewPerson(1)), u = new TargetMinimal(NewPerson(1));
  brain->SetWatchTarget(u, false);
  // The second argument true means a glance: it is laid over the lasting watch, so the mode
  // changes while the watch target u is kept beneath it.
  brain->SetWatchTarget(t, true);
  EXPECT_EQ(brain->GetWatchMode(), WMTgtGlance);
  EXPECT_EQ(brain->GetWatchTarget(), u.GetRef());
  EXPECT_EQ(brain->GetGlanceTarget(), t.GetRef());
  // A lasting watch replaces the old target and also ends the glance, hence the null glance
  // target. The same rule holds for positions, where the glance position goes back to zero.
  brain->SetWatchTarget(t, false);
  EXPECT_EQ(brain->GetWatchMode(), WMTgt);
  EXPECT_EQ(brain->GetGlanceTarget(), nullptr);
  brain->SetWatchPosition(Vector3P(1, 2, 3), true);
  EXPECT_EQ(brain->GetWatchMode(), WMPosGlance);
  brain->SetWatchPosition(Vector3P(4, 5, 6), false);
  EXPECT_EQ(brain->GetWatchMode(), WMPos);
  EXPECT_EQ(brain->GetGlancePos(), Vector3P(0, 0, 0));
  // Watching around drops the target as well as the mode. Otherwise a stale target would remain
  // readable under a mode that does not use it.
  brain->SetWatchAround();
  EXPECT_EQ(brain->GetWatchMode(), WMAround);
  EXPECT_EQ(brain->GetWatchTarget(), nullptr);
  brain->SetNoWatch();
  EXPECT_EQ(brain->GetWatchMode(), WMNo);
  EXPECT_EQ(brain->GetWatchDirection(), Vector3P(0, 0, 0));
}

// ---- needs and seats ----

TEST_F(AIBrainTest, NeedLevels) {
  Transport *vehicle = NewTransport();
  // A capacity of 100 makes the fuel values below read as percentages of a full tank: 5 gives need
  // 2, 20 gives 1 and 30 gives none.
  vehicle->SetFuelCapacity(100.0f);
  AIBrain *brain = NewBrain(NewPerson());
  brain->SetInVehicle(vehicle);
  struct Fuel {
    float fuel;
    int need;
  } fuels[] = {{5, 2}, {20, 1}, {30, 0}};
  for (const Fuel &c : fuels) {
    vehicle->SetFuel(c.fuel);
    EXPECT_EQ(brain->GetFuelNeed(), c.need) << c.fuel;
  }
  struct Damage {
    float damage;
    int need;
  } damages[] = {{0.6f, 2}, {0.45f, 1}, {0.3f, 0}};
  for (const Damage &c : damages) {
    // The same damage goes to the vehicle and to the person, one read through the armour need and
    // the other through the health need. Both follow the same levels, for example 0.45 gives 1 in
    // each.
    vehicle->SetDamageValue(c.damage);
    EXPECT_EQ(brain->GetArmorNeed(), c.need) << c.damage;
    brain->GetPerson()->SetDamageValue(c.damage);
    EXPECT_EQ(brain->GetHealthNeed(), c.need) << c.damage;
  }
  // The life state outweighs the damage: an unconscious person with no damage at all still has the
  // highest need.
  brain->SetLifeState(LifeUnconscious);
  brain->GetPerson()->SetDamageValue(0);
  EXPECT_EQ(brain->GetHealthNeed(), 2);
  // On foot (and as cargo) neither fuel nor damage is needed.
  vehicle->SetFuel(0);
  brain->SetInCargo(true);
  EXPECT_EQ(brain->GetFuelNeed(), 0);
  EXPECT_EQ(brain->GetArmorNeed(), 0);
  brain->SetInCargo(false);
  brain->SetInVehicle(nullptr);
  EXPECT_EQ(brain->GetFuelNeed(), 0);
  EXPECT_EQ(brain->GetArmorNeed(), 0);
}

TEST_F(AIBrainTest, CargoSeats) {
  Transport *vehicle = NewTransport(), *other = NewTransport();
  // Three seats are numbered 0 to 2. Index -1 asks for the lowest free one, so with 0 taken the
  // next two units get 1 and 2.
  vehicle->SetMaxCargo(3);
  AIBrain *holder = NewBrain(NewPerson()), *brain = NewBrain(NewPerson());
  ASSERT_TRUE(holder->AssignAsCargo(vehicle, 0));
  ASSERT_TRUE(brain->AssignAsCargo(vehicle, -1));
  EXPECT_EQ(brain->GetAssignedIndex(), 1);
  AIBrain *third = NewBrain(NewPerson());
  ASSERT_TRUE(third->AssignAsCargo(vehicle, -1));
  EXPECT_EQ(third->GetAssignedIndex(), 2);
  AIBrain *fourth = NewBrain(NewPerson());
  // The vehicle is full, so asking for any seat fails, and seat 3 does not exist. A refused
  // request leaves the unit with no assigned vehicle.
  EXPECT_FALSE(fourth->AssignAsCargo(vehicle, -1));
  EXPECT_FALSE(fourth->AssignAsCargo(vehicle, 3));
  EXPECT_EQ(fourth->GetVehicleAssigned(), nullptr);
  // A new assignment releases the old seat for others.
  ASSERT_TRUE(brain->AssignAsDriver(other));
  EXPECT_EQ(brain->GetVehicleAssigned(), other);
  EXPECT_EQ(brain->GetAssignedRole(), AIBrain::SeatDriver);
  ASSERT_TRUE(fourth->AssignAsCargo(vehicle, -1));
  // Seat 1 is the one given up when its holder became driver elsewhere, which shows that the old
  // seat was really freed.
  EXPECT_EQ(fourth->GetAssignedIndex(), 1);
}

TEST_F(AIBrainTest, GetInOrderOfARemoteUnitGoesThroughTheNetwork) {
  AIBrain *brain = NewBrain(NewPerson());
  brain->SetGetInOrdered(true);
  EXPECT_TRUE(brain->IsGetInOrdered());
  brain->SetAILocal(false);
  brain->SetGetInOrdered(false);
  // Checked only after both orders, so a count of one also shows that the first, given while the
  // unit was local, was not sent.
  ASSERT_EQ(network.getInOrders.size(), 1u);
  EXPECT_EQ(network.getInOrders[0], brain);
}

// ---- units ----

TEST_F(AIBrainTest, UnitFormationAndRanks) {
  Person *person = NewPerson();
  person->SetPosition(Vector3P(10, 0, 20));
  Ref<AIUnit> unit = new AIUnit(person);
  // Without a subgroup there is no formation to work from. The unit reports it and falls back to
  // the position of its person.
  EXPECT_EQ(unit->GetFormationPosition(), Vector3P(10, 0, 20));
  EXPECT_EQ(lines.Count("error: aiUnit(9200) : No subgroup"), 1);
  // Setting the same kind again counts up, here to 2, while a different kind starts over at 1.
  unit->SetFormationPosition(2);
  unit->SetFormationPosition(2);
  EXPECT_EQ(unit->GetFormationPositionCount(), 2);
  unit->SetFormationPosition(3);
  EXPECT_EQ(unit->GetFormationPositionKind(), 3);
  EXPECT_EQ(unit->GetFormationPositionCount(), 1);

  UseConfig("class CfgExperience { ranks[] = {0, 500, 1500, 2500, 3500, 5000, 7500}; };");
  EXPECT_EQ(GetRankExperience(2), 1500.0f);
  // A rank below the table costs nothing. The table has seven entries, 0 to 6, so rank 7 lies past
  // its end and asks for the largest float, which no unit can exceed.
  EXPECT_EQ(GetRankExperience(-1), 0.0f);
  EXPECT_EQ(GetRankExperience(7), 3.4028235e38f);
}

TEST_F(AIBrainTest, UnitsFromSavesAndTheirIdentity) {
  // The stream and the archive live only inside this helper, so the work on them is passed in as a
  // callback. If the text does not load, the callback is not run.
  auto load = [](const std::string &text, const std::function<void(ParamArchive &)> &use) {
    QIStrStream in(text.data(), uint32_t(text.size()));
    ParamArchiveLoad ar(in);
    ASSERT_TRUE(ar.IsLoaded()) << text;
    use(ar);
  };
  Person *person = NewPerson();
  load("version=1;\r\nagentType=\"Robot\";\r\n", [&](ParamArchive &ar) {
    EXPECT_EQ(AIUnit::CreateFromSave(ar, person), nullptr);
  });
  EXPECT_EQ(lines.Count("report: Unknown agent type: Robot"), 1);
  // A save that names no agent type still makes a unit, unlike one that names an unknown type,
  // which gives null and a report.
  load("version=1;\r\n", [&](ParamArchive &ar) {
    Ref<AIUnit> unit = AIUnit::CreateFromSave(ar, person);
    ASSERT_NE(unit.GetRef(), nullptr);
    EXPECT_EQ(unit->GetPerson(), person);
    AIUnitInfo info;
    // Values that differ from the defaults are set first. Loading from an archive without those
    // keys must overwrite them, not leave them as they were.
    info.glasses = "Other";
    info.pitch = 0.5f;
    ASSERT_EQ(info.Serialize(ar), LSOK);
    EXPECT_STREQ(info.glasses.Data(), "None");
    EXPECT_EQ(info.pitch, 1.0f);
    EXPECT_EQ(info.rank, RankPrivate);
  });
}

// The brain carries its slot number through a save: the group's load
// puts each unit back in the slot of that number.
TEST_F(AIBrainTest, TheUnitNumberTravelsWithTheBrain) {
  AIBrain *brain = NewBrain(NewPerson());
  brain->SetUnitNumber(3);
  AIBrain *loaded = NewBrain();
  const std::string text = SaveAndLoad(*brain, *loaded, 15, &AIBrain::Serialize);
  EXPECT_EQ(loaded->GetUnitNumber(), 3) << text;
}

// A loaded unit goes on where it was: its movement state, planning mode,
// wanted and planned positions, precision, forced replan, its path with
// the cost reached along it and the nearest enemy of its last target scan
// come back; a search that was under way is not (the unit searches again).
TEST_F(AIBrainTest, TheMovementAndThePathTravelWithTheBrain) {
  Glob().time = 20000;
  AIBrain *brain = NewBrain(NewPerson());
  brain->SetWantedPosition(Vector3P(40, 2, 60), 3.5f, LeaderPlanned);
  // Takes the wanted position of that moment over as the planned one. The next call then moves
  // only the wanted position, so the two differ and a mix-up of them in the save would show. Its
  // last argument forces the replan.
  brain->ResetMovePlan();
  brain->SetWantedPosition(Vector3P(50, 2, 70), 2.5f, FormationPlanned, true);
  brain->SetState(BrainBusy);
  brain->SetPlannerBusy(true);
  brain->SetNearestEnemyDist2(2500.0f);
  Path &path = brain->GetPath();
  for (const float x : {0.0f, 10.0f, 20.0f}) {
    OperInfoResult point;
    point._pos = Vector3P(x, 1, 0);
    point._cost = x * 0.5f;
    path.Add(point);
  }
  path.SetSearchTime(Time(15000));
  // The point at x = 6 lies between the first two path points, whose costs are 0 and 5. Asking
  // with true also stores the cost reached, which has to be above zero for the comparison after
  // loading to mean anything.
  brain->GetPathCostAtPosition(Vector3P(6, 1, 0), true);
  const float reached = path.GetReachedCost();
  ASSERT_GT(reached, 0.0f);
  AIBrain *loaded = NewBrain();
  const std::string text = SaveAndLoad(*brain, *loaded, 22, &AIBrain::Serialize);
  EXPECT_EQ(loaded->GetState(), BrainBusy) << text;
  EXPECT_EQ(loaded->GetPlanningMode(), FormationPlanned);
  EXPECT_TRUE(loaded->GetWantedPosition() == Vector3P(50, 2, 70));
  EXPECT_TRUE(loaded->GetPlannedPosition() == Vector3P(40, 2, 60));
  EXPECT_EQ(loaded->GetWantedPrecision(), 2.5f);
  bool forced = false;
  loaded->GetExpectedDestination(forced);
  EXPECT_TRUE(forced);
  const Path &back = loaded->GetPath();
  ASSERT_EQ(back.Size(), 3) << text;
  EXPECT_TRUE(back[2]._pos == Vector3P(20, 1, 0));
  EXPECT_EQ(back[2]._cost, 10.0f);
  EXPECT_EQ(back.GetReachedCost(), reached);
  EXPECT_EQ(back.GetSearchTime().Ms(), 15000u);
  EXPECT_FALSE(loaded->IsPlannerBusy());
  // The nearest enemy the last target scan found sets the next scan.
  EXPECT_EQ(loaded->GetNearestEnemyDist2(), 2500.0f);
  // A brain of an older save, without these keys, keeps its defaults.
  AIBrain *old = NewBrain();
  SaveAndLoad(*NewBrain(), *old, 15, &AIBrain::Serialize);
  EXPECT_EQ(old->GetState(), BrainWait);
  EXPECT_EQ(old->GetPath().Size(), 0);
}

// A loaded crew keeps its seats: the assigned vehicle, the seat there and
// the get-in flags come back, so the group's check of who gets in and out
// finds each unit where it belongs instead of ordering it out.
TEST_F(AIBrainTest, TheAssignedSeatAndTheGetInFlagsTravelWithTheBrain) {
  Transport *vehicle = NewTransport();
  vehicle->SetMaxCargo(3);
  vehicle->SetVehicleId(9);
  // The saved vehicle is found again through the world's objects by its id, so it needs both the
  // id and a place in this list before the load.
  world.objects.push_back(vehicle);
  AIBrain *brain = NewBrain(NewPerson());
  ASSERT_TRUE(brain->AssignAsCargo(vehicle, 2));
  brain->SetGetInOrdered(true);
  // The two flags get opposite values, so one loaded in place of the other would be noticed.
  brain->SetGetInAllowed(false);
  AIBrain *loaded = NewBrain();
  const std::string text = SaveAndLoad(*brain, *loaded, 22, &AIBrain::Serialize);
  EXPECT_EQ(loaded->GetVehicleAssigned(), vehicle) << text;
  EXPECT_EQ(loaded->GetAssignedRole(), AIBrain::SeatCargo);
  EXPECT_EQ(loaded->GetAssignedIndex(), 2);
  EXPECT_TRUE(loaded->IsGetInOrdered());
  EXPECT_FALSE(loaded->IsGetInAllowed());
  // A seat of a kind the brain does not know is none.
  std::string unknown = text;
  const size_t at = unknown.find("seatRole=");
  ASSERT_NE(at, std::string::npos) << text;
  // Replaces everything from the key up to its semicolon, whatever number was saved. The seat
  // index stays in the text, yet an unknown role must also bring the index back to -1.
  unknown.replace(at, unknown.find(';', at) - at, "seatRole=77");
  AIBrain *odd = NewBrain();
  QIStrStream in(unknown.data(), uint32_t(unknown.size()));
  ParamArchiveLoad ar(in);
  ASSERT_EQ(odd->Serialize(ar), LSOK) << unknown;
  EXPECT_EQ(odd->GetAssignedRole(), AIBrain::SeatNone);
  EXPECT_EQ(odd->GetAssignedIndex(), -1);
}

TEST_F(AIBrainTest, SynchronizedObjectsAreASetAndSaveUnderTheirKey) {
  AIBrain *brain = NewBrain(NewPerson());
  Person *a = NewPerson(), *b = NewPerson();
  a->SetVehicleId(3);
  b->SetVehicleId(4);
  world.objects = {a, b};
  // Adding a twice keeps one entry, and removing b a second time does nothing. Once b is added
  // again the set holds a and b, and the load must give them back in this order.
  brain->AddSynchronizedObject(a);
  brain->AddSynchronizedObject(a);
  brain->AddSynchronizedObject(b);
  brain->RemoveSynchronizedObject(b);
  brain->RemoveSynchronizedObject(b);
  brain->AddSynchronizedObject(b);
  ASSERT_EQ(brain->SynchronizedObjects().Size(), 2);
  AIBrain *loaded = NewBrain();
  const std::string text = SaveAndLoad(*brain, *loaded, 1, &AIBrain::SerializeSynchronizedObjects);
  EXPECT_NE(text.find("SynchronizedObjects"), std::string::npos) << text;
  ASSERT_EQ(loaded->SynchronizedObjects().Size(), 2) << text;
  EXPECT_EQ(loaded->SynchronizedObjects()[0].GetLink(), a);
  EXPECT_EQ(loaded->SynchronizedObjects()[1].GetLink(), b);
}

TEST_F(AIBrainTest, ReferencesByVersion) {
  Ref<AICenter> center = new AICenter(1);
  world.SetCenter(1, center);
  Ref<AIGroup> group = new AIGroup;
  ASSERT_TRUE(center->AddGroup(group, 3));
  Person *person = NewPerson(1);
  person->SetVehicleId(7);
  world.objects.push_back(person);
  Ref<AIUnit> unit = new AIUnit(person);
  // The current form of a reference names the person by object id, so loading has to get from the
  // person to its unit through this link.
  person->SetUnit(unit);
  // Another unit takes the first number, so the one under test is number 2. A load that always
  // picked the first unit would fail.
  group->AddUnit(NewBrain(NewPerson(1)));
  group->AddUnit(unit);

  auto save = [&](int version) {
    ParamArchiveSave ar(version);
    EXPECT_EQ(unit->SaveRef(ar), LSOK);
    QOStrStream out;
    EXPECT_TRUE(ar.SaveStream(out));
    return std::string(out.Data(), out.DataSize());
  };
  auto load = [](const std::string &text) {
    QIStrStream in(text.data(), uint32_t(text.size()));
    ParamArchiveLoad ar(in);
    return AIBrain::LoadRef(ar);
  };
  // Version 15 writes the object id, while 14 writes side, group id and unit number. The text
  // carries its version, so the load can choose the matching form.
  const std::string current = save(15), old = save(14);
  EXPECT_NE(current.find("oid="), std::string::npos) << current;
  EXPECT_EQ(current.find("idGroup"), std::string::npos) << current;
  for (const char *key : {"side=1;", "idGroup=3;", "id=2;"}) EXPECT_NE(old.find(key), std::string::npos) << old;
  EXPECT_EQ(load(current), unit.GetRef());
  EXPECT_EQ(load(old), unit.GetRef());
  // Each text breaks one step of the old lookup: a group that does not exist, a negative group id,
  // unit number 0 where numbers start at 1, and a side without a centre. All give null.
  for (const char *text : {"version=14;\r\nside=1;\r\nidGroup=9;\r\nid=1;\r\n",
                           "version=14;\r\nside=1;\r\nidGroup=-4;\r\nid=1;\r\n",
                           "version=14;\r\nside=1;\r\nidGroup=3;\r\nid=0;\r\n",
                           "version=14;\r\nside=12;\r\nidGroup=3;\r\nid=1;\r\n"})
    EXPECT_EQ(load(text), nullptr) << text;
}

// ---- suppression weights ----

// An armed entity that counts as a combat unit. Not a crewed vehicle: an
// empty one is civilian whatever side it was given.
class ArmedEntity : public EntityAIFull {
public:
  using EntityAIFull::EntityAIFull;
  bool IsCombatUnit() const override { return true; }
};

TEST_F(AIBrainTest, SuppressionWeightsRateKnownCombatUnitsBySideAndRecency) {
  Ref<AIGroup> group = new AIGroup;
  Person *own = NewPerson(0);
  AIBrain *brain = NewBrain(own);
  brain->SetSide(0);
  group->AddUnit(brain);
  auto armed = [&](int id, int side) {
    Ref<ArmedEntity> vehicle = new ArmedEntity(nullptr, type, CreateObjectId{1, ObjectId::Vehicle(id)});
    vehicle->SetSide(side);
    entities.push_back(vehicle.GetRef());
    return vehicle.GetRef();
  };
  ArmedEntity *enemy = armed(10, 1), *tired = armed(11, 1), *friendly = armed(12, 0), *unknown = armed(13, 1);
  Transport *unarmed = NewTransport();
  for (Object *target : std::vector<Object *>{enemy, tired, friendly, unarmed})
    ASSERT_NE(brain->AddTarget(target, 1, 1, 0), nullptr);
  // The long delay makes a record that is not yet known when the weights are built one second
  // later. It exists in the group's list but must get no weight.
  ASSERT_NE(brain->AddTarget(unknown, 1, 1, 1000), nullptr);
  // The unit's own person is a target as well. The weights must still hold a single pair for it,
  // which the final count of four confirms.
  ASSERT_NE(brain->AddTarget(own, 1, 1, 0), nullptr);
  dynamic_cast<TargetNormal *>(brain->FindTarget(tired))->SetRecentWeight(0.95f);
  dynamic_cast<TargetNormal *>(brain->FindTarget(friendly))->SetRecentWeight(0.5f);
  // Moves the clock past the zero delays, so those targets count as known.
  Wait(1);

  SuppressWeights weights;
  weights.Build(brain);
  ASSERT_GE(weights.Size(), 1);
  EXPECT_EQ(weights[0].id, own->GetObjectIdRaw().Encode());
  EXPECT_EQ(weights[0].weight, 1e-7f);
  EXPECT_EQ(weights.Get(enemy->GetObjectIdRaw()), 1000.0f);
  // An enemy's weight shrinks with its recent weight: 1000 times 0.05 is about 50. The comparison
  // is exact, so the expected value is written as the same float expression instead of as 50.
  EXPECT_EQ(weights.Get(tired->GetObjectIdRaw()), 1000.0f * (1 - 0.95f));
  EXPECT_EQ(weights.Get(friendly->GetObjectIdRaw()), 1e-6f * 0.5f);
  EXPECT_EQ(weights.Get(unknown->GetObjectIdRaw()), 0.0f);
  EXPECT_EQ(weights.Size(), 4) << "the unarmed, the unknown and the unit's own vehicle get no pair";
}

} // namespace
