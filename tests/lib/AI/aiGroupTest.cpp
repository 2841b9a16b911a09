// Groups over a world double: construction and its random phase, the debug
// name and position, unit slots and their accessors, the threshold, the
// think priority, references, the save with its defaults and its repairs
// of bad unit ids, names from the world's format, and map icons.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiMission.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiSync.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/World/objectFindingWorld.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

using testsupport::DebugCapture;

using GroupTestWorld = worldtest::ObjectFindingWorld<>;

// Archives write times relative to this clock and add it back on loading, so a time survives a
// round trip only if the clock is set on both sides.
int32_t GroupTestClock() { return Glob().time; }

// Three words in Alpha times four in Beta make 12 names. NoNames holds a class without words, for
// the case of zero names, and flagIcon has values that no call in the tests passes in, so reading
// them back proves they came from here.
constexpr const char *GroupTestConfig = R"(
class CfgWorlds {
  groupNameFormat = "%Alpha-%Beta";
  class Alpha { class First { name = "Red"; }; class Second { name = "Green"; }; class Third { name = "Blue"; }; };
  class Beta { class One { name = "1"; }; class Two { name = "2"; }; class Three { name = "3"; }; class Four { name = "4"; }; };
  class Empty {};
};
class NoNames {
  groupNameFormat = "%Alpha %Empty";
  class Alpha { class First { name = "Red"; }; };
  class Empty {};
};
class cfgGroupIcons {
  class flagIcon { icon = ""; shadow = 2; size = 1.5; };
};
)";

class AIGroupTest : public ::testing::Test {
public:
  AIGroupTest() : _previousWorld(GWorld) {
    Pars().Clear();
    EXPECT_EQ(Pars().ParseText(GroupTestConfig, std::strlen(GroupTestConfig), "config.cpp"), LSOK);
    // The name tables have to be filled before the first group joins a centre, since joining is
    // what gives it its name.
    AIGroup::InitNameTables(Pars().FindEntry("CfgWorlds"));
    GWorld = &world;
    Glob().time = 100000;
    SetArchiveClock(&GroupTestClock);
    type = new EntityAITypePlain(ParamEntryPtr());
    center = new AICenter(TWest);
    world.SetCenter(TWest, center);
  }
  // Groups go before the centre, and both before the units and their persons. The name tables are
  // emptied before the parameters they were read from are cleared.
  ~AIGroupTest() override {
    groups.clear();
    world.SetCenter(TWest, nullptr);
    world.SetCenter(TLogic, nullptr);
    center = nullptr;
    units.clear();
    entities.clear();
    type = nullptr;
    SetArchiveClock(nullptr);
    GWorld = _previousWorld;
    Glob().time = 0;
    AIGroup::InitNameTables(ParamEntryPtr());
    Pars().Clear();
  }
  // With a centre the group gets the next id, from 1 on, and the name that belongs to it. Without
  // one it has neither. The fixture keeps the reference, so the bare pointer stays valid until
  // teardown.
  AIGroup *NewGroup(AICenter *in = nullptr, bool main = true) {
    Ref<AIGroup> group = new AIGroup(main);
    if (in) { EXPECT_TRUE(in->AddGroup(group)); }
    groups.push_back(group);
    return group;
  }
  // A unit on foot in the group's main subgroup at the slot.
  // A unit on foot of no group.
  AIUnit *LooseUnit(Rank rank = RankPrivate, float rating = 0.0f, EntityAIType *personType = nullptr) {
    Ref<Person> person = new Person(nullptr, personType ? personType : type.GetRef(), CreateObjectId{});
    // Both makers of units count on the size of the same vector, so the ids do not clash. Id and
    // entry in world.objects are what a loaded reference is resolved with.
    person->SetVehicleId(int32_t(entities.size()) + 1);
    entities.push_back(person.GetRef());
    world.objects.push_back(person);
    Ref<AIUnit> unit = new AIUnit(person);
    person->SetUnit(unit);
    unit->SetRank(rank);
    unit->SetExperience(rating);
    units.push_back(unit);
    return unit;
  }
  // Goes past AddUnit: the unit is put in the slot and the subgroup directly, so a test can leave
  // gaps between slots. The number the unit gets is the slot plus one.
  AIUnit *NewUnit(AIGroup *group, int slot) {
    Ref<Person> person = new Person(nullptr, type, CreateObjectId{});
    person->SetVehicleId(int32_t(entities.size()) + 1);
    entities.push_back(person.GetRef());
    world.objects.push_back(person);
    Ref<AIUnit> unit = new AIUnit(person);
    person->SetUnit(unit);
    units.push_back(unit);
    group->SetUnit(slot, unit);
    if (group->GetMainSubgroup()) group->GetMainSubgroup()->AddUnit(unit);
    return unit;
  }
  // Any object with a Serialize of its own: a group, a centre.
  template <class Saved> static std::string SaveObject(Saved &object, int32_t version = 15) {
    // Keys introduced by a later version are left out when a lower one is asked for, which a test
    // uses to produce an old save.
    ParamArchiveSave ar(version);
    EXPECT_EQ(object.Serialize(ar), LSOK);
    QOStrStream out;
    EXPECT_TRUE(ar.SaveStream(out));
    return std::string(out.Data(), out.DataSize());
  }
  template <class Loaded> static LSError LoadObject(const std::string &text, Loaded &object) {
    QIStrStream in(text.data(), uint32_t(text.size()));
    ParamArchiveLoad ar(in);
    EXPECT_TRUE(ar.IsLoaded()) << text;
    // An error in the first pass is returned at once and the second pass is not run, so a test
    // sees what the object looked like when the load stopped.
    if (LSError result = object.Serialize(ar); result != LSOK) return result;
    ar.SetPass(2);
    return object.Serialize(ar);
  }

  GroupTestWorld world;
  Ref<EntityAIType> type;
  Ref<AICenter> center;
  std::vector<Ref<AIGroup>> groups;
  std::vector<Ref<AIUnit>> units;
  std::vector<Ref<Object>> entities;

private:
  World *_previousWorld;
};

TEST_F(AIGroupTest, ConstructionDrawsItsPhaseAndSetsTheInitialValues) {
  // A fixed seed makes the random phase of the new group repeatable. The group has to be made
  // right after it, before anything else draws a number.
  GRandGen = RandomGenerator(0, 1);
  Glob().time = 123456;
  Ref<AIGroup> group = new AIGroup(false);
  const AIGroup::State &st = group->GetState();
  // Drawn 514 ms before now. The phase of the costly thinking is 175 ms, and its last time is the
  // latest full second plus that: 123000 + 175 = 123175.
  EXPECT_EQ(group->GetLastThinkTime(), Time(122942));
  EXPECT_EQ(st._expensiveThinkFrac, 175);
  EXPECT_EQ(st._expensiveThinkTime, Time(123175));
  // A minute back for both times, so the first check and the first assignment do not have to wait.
  // The threshold is already a second past its end and is drawn at the first request.
  EXPECT_EQ(st._checkCenterDBase, Time(63456));
  EXPECT_EQ(st._lastAssignTime, Time(63456));
  EXPECT_EQ(st._thresholdValid, Time(122456));
  EXPECT_EQ(group->GetSemaphore(), 3);
  EXPECT_EQ(group->GetCombatModeMinor(), 2);
  EXPECT_EQ(st._nearestEnemyDist2, 100.0f);
  EXPECT_EQ(st._disclosed, Time(-2147483647));
  EXPECT_EQ(st._forceCourage, -1.0f);
  EXPECT_EQ(st._courage, 1.0f);
  EXPECT_TRUE(group->IsAttackEnabled());
  EXPECT_EQ(st._dominantTypeIndex, -1);
  EXPECT_EQ(st._roleIndex, -1);
  EXPECT_EQ(st._supportPosition, Vector3P(0, 0, 0));
  EXPECT_EQ(group->GetRadioChannel().GetKind(), RadioChannel::KindGroup);
  // The flag decides whether the main subgroup is made at once. Without it the group stays empty
  // until its first unit, or a load, brings one.
  EXPECT_EQ(group->NSubgroups(), 0);
  EXPECT_EQ(group->GetMainSubgroup(), nullptr);
  Ref<AIGroup> withMain = new AIGroup(true);
  ASSERT_EQ(withMain->NSubgroups(), 1);
  EXPECT_EQ(withMain->GetSubgroup(0), withMain->GetMainSubgroup());
  EXPECT_EQ(withMain->GetMainSubgroup()->GetGroup(), withMain.GetRef());
}

// The name puts the centre's before the group's own, with a marker in its place when there is no
// centre.
TEST_F(AIGroupTest, TheDebugNameNamesTheCentreAndThePositionIsTheLeadersEntity) {
  center->SetDebugName("WestCenter");
  AIGroup *group = NewGroup(center);
  group->SetDebugName("Alpha 1-1");
  EXPECT_STREQ(group->GetDebugName().Data(), "WestCenter Alpha 1-1");
  Ref<AIGroup> alone = new AIGroup(false);
  alone->SetDebugName("Alpha 1-1");
  EXPECT_STREQ(alone->GetDebugName().Data(), "<No center> Alpha 1-1");

  EXPECT_EQ(group->GetPosition(), Vector3P(0, 0, 0)) << "no leader";
  AIUnit *leader = NewUnit(group, 0);
  group->SetLeader(leader);
  // The cast picks the plain object's SetPosition for the person; the group then reads its
  // position through the leader.
  static_cast<Object *>(leader->GetPerson())->SetPosition(Vector3P(5, 0, 7));
  EXPECT_EQ(group->GetPosition(), Vector3P(5, 0, 7)) << "on foot: the person";
  Ref<EntityAIFull> tank = new EntityAIFull(nullptr, type, CreateObjectId{});
  tank->SetPosition(Vector3P(20, 0, 30));
  leader->SetInVehicle(tank);
  EXPECT_EQ(group->GetPosition(), Vector3P(20, 0, 30)) << "in a vehicle: the vehicle";
  // The leader leaves the tank before the local reference to it ends.
  leader->SetInVehicle(nullptr);
}

TEST_F(AIGroupTest, SlotsKeepReportsDeadlinesAndResetThemWithoutLosingTheUnit) {
  AIGroup *group = NewGroup(center);
  AIUnit *first = NewUnit(group, 0);
  AIUnit *third = NewUnit(group, 2);
  // The count runs to the last used slot and includes the gap: slots 0 and 2 are taken, slot 1
  // answers null.
  ASSERT_EQ(group->NUnits(), 3);
  EXPECT_EQ(group->GetUnit(0), first);
  EXPECT_EQ(group->GetUnit(1), nullptr);
  EXPECT_EQ(third->GetUnitNumber(), 3);

  // The largest time stands for no deadline, so taking the smaller of two times needs no special
  // case: 5000 replaces it, and 9000 then changes nothing.
  EXPECT_EQ(group->GetReportBeforeTime(first), Time(AIGroup::TimeMax));
  group->SetReportDeadline(first, Time(5000));
  group->SetReportDeadline(first, Time(9000));
  EXPECT_EQ(group->GetReportBeforeTime(first), Time(5000)) << "only an earlier time";
  // For a unit reported down a deadline is dropped, since no answer is expected from it.
  group->SetReportedDown(third, true);
  group->SetReportDeadline(third, Time(1000));
  EXPECT_EQ(group->GetReportBeforeTime(third), Time(AIGroup::TimeMax)) << "never once reported down";

  group->SetHealthState(first, RSLow);
  group->SetAmmoState(first, RSNormal);
  group->SetFuelState(first, RSCritical);
  group->SetDammageState(first, RSNormal);
  // Low, normal, critical and normal: the worst of the four reports is what counts.
  EXPECT_EQ(group->GetWorstState(first), RSCritical);

  // The reset clears the reports, the deadline and the mark for being down, but the unit keeps its
  // slot. The value 4 is the state an assignment starts with.
  group->ResetSlot(first);
  group->ResetSlot(third);
  const AIGroup::UnitSlot *slot = group->GetSlot(0);
  EXPECT_EQ(slot->_unit.GetRef(), first);
  EXPECT_EQ(slot->_healthState, RSNormal);
  EXPECT_EQ(slot->_fuelState, RSNormal);
  EXPECT_EQ(slot->_reportBeforeTime, Time(AIGroup::TimeMax));
  EXPECT_EQ(slot->_assignTargetState, 4);
  EXPECT_FALSE(group->IsReportedDown(third));
}

TEST_F(AIGroupTest, TheThresholdStandsForSixtySeconds) {
  GRandGen = RandomGenerator(0, 7);
  AIGroup *group = NewGroup(center);
  const float first = group->GetThreshold();
  // Still inside the 60 s, so the number drawn first is handed out again.
  Glob().time += 59000;
  EXPECT_EQ(group->GetThreshold(), first);
  const Time valid = group->GetState()._thresholdValid;
  // Exactly at the end of the time the value no longer holds, so the limit itself belongs to the
  // next draw.
  Glob().time = valid.Ms();
  GRandGen = RandomGenerator(0, 99);
  // A second generator with the same seed foretells the one number the group is about to draw,
  // without using it up.
  const float expected = RandomGenerator(0, 99).NextFloat();
  EXPECT_EQ(group->GetThreshold(), expected) << "drawn again at the end of its time";
  EXPECT_EQ(group->GetState()._thresholdValid, Time(valid.Ms() + 60000));
}

TEST_F(AIGroupTest, ThePriorityFollowsTheMostDetailedLevelUpToFour) {
  struct Case {
    int level;
    float secondsAgo;
    float priority;
  } cases[] = {{0, 0.3f, 0.6f}, {1, 0.3f, 0.3f}, {4, 0.3f, 0.075f}, {-1, 0.3f, 0.075f}, {0, 1.0f, 1.0f}};
  for (const Case &c : cases) {
    AIGroup *group = NewGroup(center);
    if (c.level >= 0) {
      AIUnit *unit = NewUnit(group, 0);
      AsEntity(unit->GetPerson())->SetPrec(uint8_t(c.level));
    }
    group->SetLastThinkTime(Time(Glob().time - int32_t(c.secondsAgo * 1000)));
    EXPECT_NEAR(group->GetThinkPriority(), c.priority, 1e-6f) << c.level;
  }
}

TEST_F(AIGroupTest, AReferenceNamesTheSideByNameAndTheId) {
  AIGroup *west = NewGroup(center);
  Ref<AICenter> logic = new AICenter(TLogic);
  world.SetCenter(TLogic, logic);
  AIGroup *logical = NewGroup(logic);

  // A reference cannot be saved on its own, so this wrapper gives it an object to live in. It
  // passes the load as good even when no group was found, which lets the test look at the null.
  struct Holder : public SerializeClass {
    AIGroup *group = nullptr;
    LSError Serialize(ParamArchive &ar) override {
      if (ar.IsSaving()) return group->SaveRef(ar);
      group = AIGroup::LoadRef(ar);
      return LSOK;
    }
  };
  Holder holder;
  holder.group = west;
  const std::string text = SaveObject(holder);
  EXPECT_NE(text.find("side=\"WEST\""), std::string::npos) << text;
  EXPECT_NE(text.find("id=1;"), std::string::npos) << text;
  // Emptied first, so that the group found afterwards can only come from the text.
  holder.group = nullptr;
  ASSERT_EQ(LoadObject(text, holder), LSOK);
  EXPECT_EQ(holder.group, west);

  holder.group = logical;
  const std::string logicText = SaveObject(holder);
  holder.group = nullptr;
  ASSERT_EQ(LoadObject(logicText, holder), LSOK);
  EXPECT_EQ(holder.group, logical);

  // A side with no centre in the world and an id with no group in it. Both load without an error
  // and give null, and the group set beforehand must not survive.
  for (const char *changed : {"side=\"ENEMY\";\nid=1;", "side=\"WEST\";\nid=9;"}) {
    std::string other = text;
    other.replace(other.find("side"), std::strlen("side=\"WEST\";\nid=1;"), changed);
    holder.group = west;
    ASSERT_EQ(LoadObject(other, holder), LSOK);
    EXPECT_EQ(holder.group, nullptr) << changed;
  }
}

// A group saved with the archive's text, loaded again into a new group.
struct GroupSaveRoundTrip {
  std::string text;
  Ref<AIGroup> loaded;
};

TEST_F(AIGroupTest, ASaveRoundTripKeepsTheWholeGroup) {
  AIGroup *group = NewGroup(center);
  Ref<AISubgroup> second = new AISubgroup;
  group->AddSubgroup(second);
  AIUnit *first = NewUnit(group, 0);
  AIUnit *third = NewUnit(group, 2);
  // The third unit changes its subgroup but keeps slot 2, so the save has to carry slots and
  // subgroups apart from each other.
  group->GetMainSubgroup()->RemoveUnit(third);
  second->AddUnit(third);
  group->SetLeader(first);
  group->SetHealthState(third, RSCritical);
  group->SetReportedDown(third, true);
  group->SetReportDeadline(first, Time(Glob().time + 4000));
  group->SetSemaphore(AI::SemaphoreRed);
  group->SetCombatModeMinor(CMCombat);
  AIGroup::State &st = group->GetState();
  st._nearestEnemyDist2 = 42.5f;
  // 2.5 s before now, written as -2.5: the save holds distances in time, not points on the clock.
  st._disclosed = Time(Glob().time - 2500);
  st._guardPosition = Vector3P(1, 2, 3);
  st._maxStrength = 7.5f;
  st._courage = 0.25f;
  st._flee = true;
  st._roleIndex = 3;
  st._locksWP = 2;
  group->EnableAttack(false);
  (void)group->NextCommandId();
  for (int i = 0; i < 3; ++i) {
    AIWaypoint &wp = group->Waypoints().Access(i);
    wp.position = Vector3P(float(i) * 10, 0, 5);
    wp.type = i + 1;
    wp.expActiv = "done = true";
    wp.synchronizations.Add(i + 4);
    wp.effects.title = "done";
  }
  Ref<EntityAIFull> tank = new EntityAIFull(nullptr, type, CreateObjectId{});
  // The id and the entry in the world's objects are what lets the saved links to the two vehicles
  // find them again.
  tank->SetVehicleId(90);
  world.objects.push_back(tank);
  Ref<EntityAIFull> car = new EntityAIFull(nullptr, type, CreateObjectId{});
  car->SetVehicleId(91);
  world.objects.push_back(car);
  group->Vehicles().Add(SoftLink<Object>(tank.GetRef()));
  group->Vehicles().Add(SoftLink<Object>(car.GetRef()));
  group->GetVars().VarSet("counter", GameValue(4.0f));
  // The parts are class names, not the words themselves: Second stands for Green and Four for 4.
  const RString parts[] = {"Second", "Four"};
  group->SetName("%Alpha-%Beta", parts, 2);
  group->GetGroupMarkers().AddIcon(nullptr, "flagIcon", 0, 0, 0.5f, -0.5f);

  // Both used slots need a value that differs from the default, so that their keys appear and the
  // absence of ammo1 says something about the free slot.
  group->SetAmmoState(first, RSLow);
  group->SetAmmoState(third, RSLow);
  const std::string text = SaveObject(*group);
  for (const char *key : {"ammo0=", "ammo2=", "health2=", "down2=", "reporttime0="})
    EXPECT_NE(text.find(key), std::string::npos) << key;
  EXPECT_EQ(text.find("ammo1="), std::string::npos) << "a free slot is not written";
  EXPECT_NE(text.find("disclosed=-2.5"), std::string::npos) << "times relative to now";

  // The loaded group takes the saved one's place, where references find it.
  Ref<AIGroup> loaded = new AIGroup(false);
  // References in the text name the side and the id. The new group has to stand under id 1 before
  // the load, or they would lead to the old one.
  center->RemoveGroup(group);
  ASSERT_TRUE(center->AddGroup(loaded, 1));
  // The units come back as a fresh load makes them, of no side.
  first->SetSide(TSideUnknown);
  third->SetSide(TSideUnknown);
  ASSERT_EQ(LoadObject(text, *loaded), LSOK) << text;
  // They fight for the centre's side again, as since they joined it.
  EXPECT_EQ(first->GetSide(), center->GetSide());
  EXPECT_EQ(third->GetSide(), center->GetSide());
  // The group was made without a main subgroup; the first one loaded takes that role.
  ASSERT_EQ(loaded->NSubgroups(), 2);
  EXPECT_EQ(loaded->GetMainSubgroup(), loaded->GetSubgroup(0));
  EXPECT_EQ(loaded->GetSubgroup(1)->GetGroup(), loaded.GetRef());
  EXPECT_EQ(loaded->Leader(), first);
  EXPECT_EQ(loaded->GetCenter(), center.GetRef());
  ASSERT_EQ(loaded->NUnits(), 3);
  EXPECT_EQ(loaded->GetUnit(0), first);
  EXPECT_EQ(loaded->GetUnit(1), nullptr);
  EXPECT_EQ(loaded->GetUnit(2), third);
  EXPECT_EQ(loaded->GetHealthState(third), RSCritical);
  EXPECT_TRUE(loaded->IsReportedDown(third));
  EXPECT_EQ(loaded->GetReportBeforeTime(first), Time(Glob().time + 4000));
  EXPECT_EQ(loaded->GetSemaphore(), AI::SemaphoreRed);
  EXPECT_EQ(loaded->GetCombatModeMinor(), CMCombat);
  // The one command id that was used up before the save must not be given out a second time.
  EXPECT_EQ(loaded->PeekNextCommandId(), 1);
  const AIGroup::State &ls = loaded->GetState();
  EXPECT_EQ(ls._locksWP, 2);
  EXPECT_EQ(ls._nearestEnemyDist2, 42.5f);
  EXPECT_EQ(ls._disclosed, Time(Glob().time - 2500));
  EXPECT_EQ(ls._guardPosition, Vector3P(1, 2, 3));
  EXPECT_EQ(ls._maxStrength, 7.5f);
  EXPECT_EQ(ls._courage, 0.25f);
  EXPECT_TRUE(ls._flee);
  EXPECT_EQ(ls._roleIndex, 3);
  EXPECT_EQ(ls._expensiveThinkFrac, st._expensiveThinkFrac);
  // Equal to the saved group's time because the clock has not moved between saving and loading.
  EXPECT_EQ(ls._checkCenterDBase, st._checkCenterDBase);
  EXPECT_EQ(loaded->GetLastThinkTime(), group->GetLastThinkTime());
  EXPECT_FALSE(loaded->IsAttackEnabled());
  ASSERT_EQ(loaded->Waypoints().Size(), 3);
  EXPECT_EQ(loaded->Waypoints()[2].position, Vector3P(20, 0, 5));
  EXPECT_EQ(loaded->Waypoints()[2].type, 3);
  EXPECT_TRUE(loaded->Waypoints()[1].IsSynchronizedWith(5));
  EXPECT_STREQ(loaded->Waypoints()[0].effects.title.Data(), "done");
  EXPECT_STREQ(loaded->Waypoints()[0].expActiv.Data(), "done = true");
  EXPECT_GT(loaded->Waypoints()[0].compiledActiv.Size(), 0) << "compiled again";
  ASSERT_EQ(loaded->Vehicles().Size(), 2);
  EXPECT_EQ(loaded->Vehicles()[1].GetLink(), car.GetRef());
  GameValue counter;
  ASSERT_TRUE(loaded->GetVars().VarGet("counter", counter));
  EXPECT_EQ(counter.GetScalar(), 4.0f);
  EXPECT_STREQ(loaded->GetName().Data(), "Green-4") << "rebuilt from format and parts";
  ASSERT_EQ(loaded->GetGroupMarkers()._groupMakers.Size(), 1);
  const GroupMarkers::Icon &icon = loaded->GetGroupMarkers()._groupMakers[0];
  EXPECT_EQ(icon._ID, 1);
  EXPECT_EQ(icon._offsetY, -0.5f);
  // The icon was added with zeros in the places of these values. Shadow 2 and size 1.5 come from
  // flagIcon in the configuration, looked up by the saved name.
  EXPECT_EQ(icon.shadow, 2) << "read again from the configuration";
  EXPECT_EQ(icon.size, 1.5f);
  // Both groups share the same two units. They are handed back to the subgroups of the first one,
  // so that teardown finds them where they began.
  loaded->GetMainSubgroup()->RemoveUnit(first);
  loaded->GetSubgroup(1)->RemoveUnit(third);
  group->GetMainSubgroup()->AddUnit(first);
  second->AddUnit(third);
}

TEST_F(AIGroupTest, MissingKeysLoadTheirDefaultsAndAFailingKeyEndsTheLoad) {
  AIGroup *group = NewGroup(center);
  // Both this value and the command counter are moved away from zero, so a zero after the load
  // shows that the old version did not carry them.
  group->GetState()._locksWP = 3;
  (void)group->NextCommandId();
  std::string text = SaveObject(*group, 1);
  EXPECT_EQ(text.find("locksWP"), std::string::npos) << "a version 2 key";
  Ref<AIGroup> loaded = new AIGroup(false);
  ASSERT_EQ(LoadObject(text, *loaded), LSOK) << text;
  EXPECT_EQ(loaded->GetState()._locksWP, 0);
  EXPECT_EQ(loaded->PeekNextCommandId(), 0);

  text = SaveObject(*group);
  for (const char *key : {"nearestEnemyDist2=", "flee=", "attackEnabled=", "roleIndex="}) {
    // A key may be missing already when the value equals its default, so it is erased only if
    // found. The erase takes the line up to and including its end.
    const size_t at = text.find(key);
    if (at != std::string::npos) text.erase(at, text.find('\n', at) - at + 1);
  }
  loaded = new AIGroup(false);
  // The new group starts with the opposite of the defaults; what the load does not set would show.
  // The default of the distance is 0, while a newly constructed group has 100.
  loaded->GetState()._flee = true;
  loaded->EnableAttack(false);
  loaded->GetState()._roleIndex = 5;
  ASSERT_EQ(LoadObject(text, *loaded), LSOK) << text;
  EXPECT_EQ(loaded->GetState()._nearestEnemyDist2, 0.0f);
  EXPECT_FALSE(loaded->GetState()._flee);
  EXPECT_TRUE(loaded->IsAttackEnabled());
  EXPECT_EQ(loaded->GetState()._roleIndex, -1);

  // A key without a default must be there; the keys after it are not read.
  std::string bad = SaveObject(*group);
  const size_t at = bad.find("maxStrength=");
  ASSERT_NE(at, std::string::npos);
  bad.erase(at, bad.find('\n', at) - at + 1);
  loaded = new AIGroup(false);
  // Read after maxStrength, so it keeps the 0.5 set here when the load stops at the key before it.
  loaded->GetState()._courage = 0.5f;
  DebugCapture log;
  EXPECT_NE(LoadObject(bad, *loaded), LSOK);
  EXPECT_TRUE(log.Has("maxStrength")) << log.Text();
  EXPECT_EQ(loaded->GetState()._courage, 0.5f) << "a later key";
}

TEST_F(AIGroupTest, BadUnitIdsGetNoSlotAndTheLoadGoesOn) {
  AIGroup *group = NewGroup(center);
  AIUnit *zero = NewUnit(group, 0);
  AIUnit *huge = NewUnit(group, 1);
  AIUnit *two = NewUnit(group, 2);
  AIUnit *twin = NewUnit(group, 3);
  zero->SetDebugName("zero");
  huge->SetDebugName("huge");
  two->SetDebugName("two");
  twin->SetDebugName("twin");
  const std::string text = SaveObject(*group);
  // The text refers to the units and the load asks the units themselves for their numbers.
  // Changing them after the save is thus enough to make the ids bad: 0 and 70000 fit no slot, and
  // 2 is there twice.
  zero->SetUnitNumber(0);
  huge->SetUnitNumber(70000);
  two->SetUnitNumber(2);
  twin->SetUnitNumber(2);
  Ref<AIGroup> loaded = new AIGroup(false);
  DebugCapture log;
  ASSERT_EQ(LoadObject(text, *loaded), LSOK);
  // The highest valid number is 2, so there are two slots: the first empty, the second held by the
  // unit that came first with that id. A number like 70000 must not make the table grow.
  EXPECT_EQ(loaded->NUnits(), 2);
  EXPECT_EQ(loaded->GetUnit(0), nullptr);
  EXPECT_EQ(loaded->GetUnit(1), two) << "the first of one id keeps the slot";
  for (const char *name : {"unit zero", "unit huge", "unit twin"}) EXPECT_TRUE(log.Has(name)) << log.Text();
  EXPECT_TRUE(loaded->GetMainSubgroup()->HasUnit(twin)) << "the unit stays in its subgroup";
  for (AIUnit *unit : {zero, huge, two, twin}) loaded->GetMainSubgroup()->RemoveUnit(unit);
}

TEST_F(AIGroupTest, ReportStatesOutsideTheirTableLoadAsTheirDefault) {
  AIGroup *group = NewGroup(center);
  AIUnit *unit = NewUnit(group, 0);
  group->SetAmmoState(unit, RSLow);
  std::string text = SaveObject(*group);
  ASSERT_NE(text.find("ammo0=\"LOW\""), std::string::npos) << text;
  // The one key is replaced by two: a state that is in no table, and an assignment state just as
  // unknown.
  text.replace(text.find("ammo0=\"LOW\""), std::strlen("ammo0=\"LOW\""),
               "ammo0=\"BROKEN\";\nAssignTargetState0=\"BROKEN\"");
  Ref<AIGroup> loaded = new AIGroup(false);
  DebugCapture log;
  (void)LoadObject(text, *loaded);
  // The result of the load is dropped on purpose; what matters is that the slot is there, with
  // defaults in place of the unknown words, and that both keys are named in the log.
  ASSERT_EQ(loaded->NUnits(), 1);
  EXPECT_EQ(loaded->GetSlot(0)->_ammoState, RSNormal);
  EXPECT_EQ(loaded->GetSlot(0)->_assignTargetState, 4);
  EXPECT_TRUE(log.Has("ammo0")) << log.Text();
  EXPECT_TRUE(log.Has("AssignTargetState0")) << log.Text();
  loaded->GetMainSubgroup()->RemoveUnit(units[0]);
}

TEST_F(AIGroupTest, NamesCountThroughEveryCombination) {
  EXPECT_EQ(AIGroup::GetNameCount(), 12);
  std::vector<std::string> names;
  // Each new group joins the centre with the next id, and the name follows from id - 1: the last
  // part of the format changes fastest.
  for (int i = 0; i < 12; ++i) {
    AIGroup *group = NewGroup(center);
    names.push_back(group->GetName().Data());
  }
  for (size_t i = 0; i < names.size(); ++i)
    for (size_t j = i + 1; j < names.size(); ++j) EXPECT_NE(names[i], names[j]);
  EXPECT_EQ(names[1], "Red-2") << "id 2: first word of the first part, second of the last";
  EXPECT_EQ(names[0], "Red-1");
  EXPECT_EQ(names[11], "Blue-4");
  // All 12 combinations are held by living groups, so this one gets an empty name rather than a
  // repeated one.
  AIGroup *thirteenth = NewGroup(center);
  EXPECT_TRUE(thirteenth->GetName().IsEmpty());

  AutoArray<RString> parts;
  // The parts are used up in the order of the format's words. In "%%%Alpha" the first two signs
  // make one literal percent sign, and the third begins the word, which takes the part Third and
  // gives Blue.
  parts.Add("Third");
  EXPECT_STREQ(AIGroup::FormatName("%%%Alpha", parts).Data(), "%Blue");
  EXPECT_STREQ(AIGroup::FormatName("%Alpha %Beta!", parts).Data(), "Blue !") << "a missing part is empty";
  parts[0] = "Nothing";
  EXPECT_STREQ(AIGroup::FormatName("<%Alpha>", parts).Data(), "<>") << "a missing class is empty";

  AIGroup *first = center->GetGroup(1);
  AIGroup *second = center->GetGroup(2);
  const RString taken[] = {"First", "Two"};
  // Red-2 belongs to the second group at this time. Taking it gives that group the name Red-1 in
  // return, so names stay distinct.
  first->SetName("%Alpha-%Beta", taken, 2);
  EXPECT_STREQ(first->GetName().Data(), "Red-2");
  EXPECT_STREQ(second->GetName().Data(), "Red-1") << "the two names are swapped";
}

TEST_F(AIGroupTest, AFormatWithAnEmptyClassGivesNoNames) {
  // One word in Alpha times none in Empty is zero names, and index 0 is then as far out of range
  // as -1.
  AIGroup::InitNameTables(Pars().FindEntry("NoNames"));
  EXPECT_EQ(AIGroup::GetNameCount(), 0);
  EXPECT_STREQ(AIGroup::NameFromIndex(0).Data(), "");
  EXPECT_STREQ(AIGroup::NameFromIndex(-1).Data(), "");
  AIGroup::InitNameTables(Pars().FindEntry("CfgWorlds"));
  EXPECT_STREQ(AIGroup::NameFromIndex(12).Data(), "");
  // Index 4 with four words in the last part: 4 / 4 = 1 picks Green, and the remainder 0 picks 1.
  // Index 12 is the first one past the end.
  EXPECT_STREQ(AIGroup::NameFromIndex(4).Data(), "Green-1");
}

TEST_F(AIGroupTest, IconsGetIdsThatAreNeverReusedAndSaveTheirColours) {
  GroupMarkers markers;
  EXPECT_EQ(markers.AddIcon(nullptr, "flagIcon", 1, 1, 0, 0), 1);
  EXPECT_EQ(markers.AddIcon(nullptr, "flagIcon", 1, 1, 0, 0), 2);
  // Two icons were made and one is gone. An id taken from the size of the list would be 2 again,
  // which is in use; the counter gives 3.
  markers.RemoveIcon(1);
  ASSERT_EQ(markers._groupMakers.Size(), 1);
  EXPECT_EQ(markers._groupMakers[0]._ID, 2);
  EXPECT_EQ(markers.AddIcon(nullptr, "flagIcon", 1, 1, 0, 0), 3);
  markers.RemoveIcon(9);
  EXPECT_EQ(markers._groupMakers.Size(), 2);
  // Id 3 exists, at index 1, so its icon is changed in place and the list does not grow.
  markers.SetIconWithOffset(nullptr, "other", 0, 2, 0.25f, 0.75f, 3);
  EXPECT_EQ(markers._groupMakers[1]._offsetX, 0.25f);
  EXPECT_STREQ(markers._groupMakers[1]._name.Data(), "other");

  // Colours are packed as alpha, red, green, blue. 0x80FF0000 has alpha 128 and red 255, each
  // divided by 255: (1, 0, 0, 0.502).
  markers.SetParams(0x80FF0000u, 0xFF00FF00u, "text", 2, false, true);
  EXPECT_EQ(markers._markerColor, Color(1, 0, 0, 128.0f / 255.0f));
  EXPECT_NEAR(markers._markerColor.a, 0.5019608f, 1e-7f);
  EXPECT_EQ(markers._waypointColor, Color(0, 1, 0, 1));

  GroupMarkers fresh;
  const std::string text = SaveObject(fresh);
  EXPECT_NE(text.find("showIcon=1"), std::string::npos) << text;
  // The components of a fresh object are 255 and not 1, and they are saved as they stand, without
  // scaling.
  EXPECT_NE(text.find("waypointColor[]={255,255,255,255}"), std::string::npos) << text;
  GroupMarkers back;
  // Turned off beforehand, so that the load has to turn it on.
  back._showIcon = false;
  ASSERT_EQ(LoadObject(text, back), LSOK);
  EXPECT_TRUE(back._showIcon);
  EXPECT_EQ(back._waypointColor, Color(255, 255, 255, 255));
  std::string missing = text;
  missing.erase(missing.find("waypointColor"), missing.find('\n', missing.find("waypointColor")) -
                                                   missing.find("waypointColor") + 1);
  ASSERT_EQ(LoadObject(missing, back), LSOK);
  // A missing colour turns black, while a fresh object has white. The default of the load and the
  // value of the constructor are two different things.
  EXPECT_EQ(back._waypointColor, Color(0, 0, 0, 255));
}

TEST_F(AIGroupTest, ABrainIsWhereItsVehicleIs) {
  AIUnit *unit = LooseUnit();
  unit->GetPerson()->Move(Vector3P(5, 1, 7));
  EXPECT_EQ(GetBrainPosition(unit), Vector3P(5, 1, 7)) << "on foot: its person";
  // Any entity will do as the vehicle; another person serves here, well away from the unit's own.
  Ref<Person> car = new Person(nullptr, type, CreateObjectId{});
  car->Move(Vector3P(40, 0, 60));
  unit->SetInVehicle(car);
  EXPECT_EQ(GetBrainPosition(unit), Vector3P(40, 0, 60));
  unit->SetInVehicle(nullptr);
  // A brain without a person, like no brain at all, has its place at the origin, so callers need
  // not check first.
  unit->SetPerson(nullptr);
  EXPECT_EQ(GetBrainPosition(unit), Vector3P(0, 0, 0));
  EXPECT_EQ(GetBrainPosition(nullptr), Vector3P(0, 0, 0));
}

TEST_F(AIGroupTest, MarkersOfAnEmptyClassTakeTheDefaultsAndCopiesAreEqual) {
  GroupMarkers markers;
  markers.AddIcon(nullptr, "flagIcon", 1, 2, 0.5f, -0.5f);
  markers._text = "alpha";
  markers._markerColor = Color(1, 0, 0, 1);
  // The text has no key besides the version, and the load overwrites what was set: the icons are
  // gone, the counter is back at 0, and the icon is hidden, unlike in a fresh object.
  ASSERT_EQ(LoadObject("version=15;", markers), LSOK);
  EXPECT_FALSE(markers._showIcon);
  EXPECT_EQ(markers._IDcounter, 0);
  EXPECT_EQ(markers._scale, 1.0f);
  EXPECT_FALSE(markers._waypoints);
  EXPECT_EQ(markers._markerColor, Color(255, 255, 255, 255));
  EXPECT_EQ(markers._waypointColor, Color(0, 0, 0, 255));
  // An empty string may have no buffer, so the null pointer is replaced before the comparison.
  EXPECT_STREQ(markers._text.Data() ? markers._text.Data() : "", "");
  EXPECT_EQ(markers._groupMakers.Size(), 0);

  markers.AddIcon(nullptr, "flagIcon", 1, 2, 0.5f, -0.5f);
  markers.SetParams(0x80FF0000u, 0xFF00FF00u, "bravo", 2, true, true);
  const GroupMarkers copy = markers;
  EXPECT_EQ(copy._showIcon, markers._showIcon);
  EXPECT_EQ(copy._IDcounter, markers._IDcounter);
  EXPECT_EQ(copy._scale, markers._scale);
  EXPECT_EQ(copy._waypoints, markers._waypoints);
  EXPECT_EQ(copy._markerColor, markers._markerColor);
  EXPECT_EQ(copy._waypointColor, markers._waypointColor);
  // This compares the two pointers, not the characters: the copy refers to the same buffer.
  EXPECT_EQ(copy._text.Data(), markers._text.Data()) << "the text is shared";
  ASSERT_EQ(copy._groupMakers.Size(), 1);
  EXPECT_EQ(copy._groupMakers[0]._ID, markers._groupMakers[0]._ID);
  EXPECT_EQ(copy._groupMakers[0]._offsetY, -0.5f);
}

TEST_F(AIGroupTest, AnIconOfNoClassKeepsItsIdWithoutTexture) {
  GroupMarkers markers;
  markers.AddIcon(nullptr, "flagIcon", 0, 0, 0.5f, 0);
  // No class of this name exists in the configuration. The 7 and the 3 are not restored after a
  // load, so shadow and size come back as zero, while id and offset are the icon's own and stay.
  markers.AddIcon(nullptr, "gone", 7, 3, 0.25f, 0);
  const std::string text = SaveObject(markers);
  GroupMarkers back;
  DebugCapture log;
  ASSERT_EQ(LoadObject(text, back), LSOK);
  ASSERT_EQ(back._groupMakers.Size(), 2);
  EXPECT_EQ(back._groupMakers[0].shadow, 2);
  EXPECT_EQ(back._groupMakers[0].size, 1.5f);
  const GroupMarkers::Icon &gone = back._groupMakers[1];
  EXPECT_EQ(gone._ID, 2);
  EXPECT_EQ(gone._offsetX, 0.25f);
  EXPECT_EQ(gone.shadow, 0);
  EXPECT_EQ(gone.size, 0.0f);
  EXPECT_EQ(gone.texture, nullptr);
  EXPECT_TRUE(log.Has("No entry")) << log.Text();
}

// ---- membership and leadership ----

TEST_F(AIGroupTest, AddingUnitsFillsSlotsAndARequestedIdMovesItsHolder) {
  // Made without a main subgroup, so that adding the first unit has to create it.
  Ref<AIGroup> group = new AIGroup(false);
  groups.push_back(group);
  AIUnit *a = LooseUnit(), *b = LooseUnit(), *u = LooseUnit();
  for (AIUnit *unit : {a, b, u}) group->AddUnit(unit);
  ASSERT_NE(group->GetMainSubgroup(), nullptr) << "made for the first unit";
  EXPECT_EQ(group->NSubgroups(), 1);
  EXPECT_EQ(a->GetUnitNumber(), 1);
  EXPECT_EQ(b->GetUnitNumber(), 2);
  EXPECT_EQ(u->GetUnitNumber(), 3);
  EXPECT_TRUE(group->GetMainSubgroup()->HasUnit(u));
  EXPECT_EQ(u->GetGroup(), group.GetRef());

  // A mark that travels with the unit: it must be found in the slot the unit is moved to, and not
  // in the one it had to give up.
  group->SetAmmoState(u, RSLow);
  AIUnit *c = LooseUnit();
  // Number 3 is taken. The newcomer gets it all the same, and its holder moves to 4, the first
  // free one.
  group->AddUnit(c, 3);
  EXPECT_EQ(c->GetUnitNumber(), 3);
  EXPECT_EQ(group->GetUnit(2), c);
  EXPECT_EQ(group->GetAmmoState(c), RSNormal) << "the requested slot is reset";
  EXPECT_EQ(u->GetUnitNumber(), 4) << "the holder moves to the first free slot";
  EXPECT_EQ(group->GetUnit(3), u);
  EXPECT_EQ(group->GetAmmoState(u), RSLow) << "with its reports";

  {
    // A unit whose id names another unit's slot changes nothing.
    AIUnit *stray = LooseUnit();
    // The number points at the slot of another unit. Taking the unit in would leave two units
    // claiming number 2, so it is refused and logged, and it belongs to no group afterwards.
    stray->SetUnitNumber(2);
    DebugCapture log;
    group->AddUnit(stray);
    EXPECT_TRUE(log.Has("Unit ID mismatch")) << log.Text();
    EXPECT_EQ(group->GetUnit(1), b);
    EXPECT_EQ(stray->GetGroup(), nullptr);
    EXPECT_EQ(group->NUnits(), 4);
  }
  {
    // A script's huge id takes the first free slot.
    group->RemoveUnit(b);
    b->SetUnitNumber(0);
    DebugCapture log;
    AIUnit *far = LooseUnit();
    group->AddUnit(far, 70000);
    EXPECT_TRUE(log.Has("70000")) << log.Text();
    EXPECT_EQ(far->GetUnitNumber(), 2);
    EXPECT_EQ(group->NUnits(), 4);
  }
  // The last unit made is the one from the block above, whose own name is out of reach here.
  for (AIUnit *unit : {a, c, u, units.back().GetRef()}) group->RemoveUnit(unit);
}

// A unit fights for the side of its group's centre, whether it joins a
// group of the centre or its group is added to one; a group of no centre
// leaves the unit's side as it was. Without it no unit counts anyone as
// an enemy, and nobody fires.
TEST_F(AIGroupTest, UnitsTakeTheSideOfTheirGroupsCentre) {
  AIGroup *west = NewGroup(center);
  AIUnit *joining = LooseUnit();
  ASSERT_EQ(joining->GetSide(), TSideUnknown);
  west->AddUnit(joining);
  EXPECT_EQ(joining->GetSide(), TWest);
  EXPECT_TRUE(joining->IsEnemy(TEast));

  // No centre is given, so there is no side to take from it, and the unit that joins stays unknown
  // until the group is added to east.
  AIGroup *loose = NewGroup();
  AIUnit *early = LooseUnit();
  loose->AddUnit(early);
  EXPECT_EQ(early->GetSide(), TSideUnknown);
  // The centre is not entered in the world. The side comes straight from the centre the group
  // joins, with no look into the world's table.
  Ref<AICenter> east = new AICenter(TEast);
  ASSERT_TRUE(east->AddGroup(loose));
  EXPECT_EQ(early->GetSide(), TEast);
  EXPECT_TRUE(early->IsEnemy(TWest));
}

// A centre started from a mission takes its side's friendship from the
// mission's intel: without it every centre counts every side a friend, its
// groups file the enemies they see among the others, and nobody fires.
TEST_F(AIGroupTest, ACentreStartedFromAMissionTakesItsSidesFriendship) {
  ArcadeTemplate mission;
  // The one value changed from the mission's defaults. At 0.7 the side counts as a friend of east;
  // the checks on west rest on the defaults.
  mission.intel.friends[TEast][TGuerrila] = 0.7f;
  Ref<AICenter> east = new AICenter(TEast);
  Ref<AICenter> west = new AICenter(TWest);
  east->InitFromTemplate(mission);
  west->InitFromTemplate(mission);
  EXPECT_TRUE(east->IsEnemy(TWest));
  EXPECT_TRUE(east->IsFriendly(TEast));
  EXPECT_TRUE(east->IsFriendly(TGuerrila)) << "the mission's value";
  EXPECT_TRUE(west->IsEnemy(TEast));
  EXPECT_TRUE(west->IsFriendly(TGuerrila));
  EXPECT_TRUE(west->IsFriendly(TCivilian)) << "civilians stay friends";
}

TEST_F(AIGroupTest, RemovingUnitsReportsBadIdsAndElectsANewLeader) {
  AIGroup *group = NewGroup(center);
  AIUnit *first = NewUnit(group, 0);
  AIUnit *second = NewUnit(group, 1);
  AIUnit *third = NewUnit(group, 2);
  // Unequal ranks among the two who stay, so it is clear who leads and who follows him.
  first->SetRank(RankSergeant);
  second->SetRank(RankCorporal);
  group->SetLeader(first);
  {
    DebugCapture log;
    // Number 9 means slot index 8, past the end. The removal cannot clear a slot and says so, but
    // it still takes the unit out of its subgroup.
    third->SetUnitNumber(9);
    group->RemoveUnit(third);
    EXPECT_TRUE(log.Has("Unit index 8 out of range")) << log.Text();
    EXPECT_FALSE(group->GetMainSubgroup()->HasUnit(third)) << "it still leaves its subgroup";
    EXPECT_EQ(group->GetUnit(2), third) << "the slot is left alone";
  }
  {
    DebugCapture log;
    AIUnit *impostor = LooseUnit();
    // Number 2 is slot index 1, where the second unit sits. That slot must not be cleared for a
    // unit that is not in it.
    impostor->SetUnitNumber(2);
    group->GetMainSubgroup()->AddUnit(impostor);
    group->RemoveUnit(impostor);
    EXPECT_TRUE(log.Has("Wrong unit index 1 (unit is not in the slot)")) << log.Text();
    EXPECT_FALSE(group->GetMainSubgroup()->HasUnit(impostor));
  }
  // The third unit is still in its slot from the first block. It is taken out by hand, so that it
  // can neither be elected nor keep the group from running out of units.
  group->SetSlotUnit(2, nullptr);
  group->RemoveUnit(first);
  EXPECT_EQ(group->Leader(), second) << "elected at once";
  group->RemoveUnit(second);
  EXPECT_EQ(group->Leader(), nullptr);
  EXPECT_NE(group->GetMainSubgroup(), nullptr) << "the main subgroup stays";
}

TEST_F(AIGroupTest, TheLeaderCandidateWeighsRankRatingConsciousnessAndTheLimit) {
  const float previousLimit = GetExperienceLimit();
  // The limit is a global value, so the old one is kept and put back at the end. With -100 a
  // rating of -500 lies clearly below it.
  SetExperienceLimit(-100.0f);
  struct Slot {
    Rank rank;
    float rating;
    bool unconscious;
    bool withPerson;
  };
  struct Case {
    const char *name;
    std::vector<Slot> slots;
    // An index into the slots, with -1 for nobody.
    int excluded;
    int expected;
  } cases[] = {
      {"a higher rank wins", {{RankPrivate, 0, false, true}, {RankSergeant, 0, false, true}}, -1, 1},
      {"at equal rank the higher rating", {{RankCorporal, 10, false, true}, {RankCorporal, 20, false, true}}, -1, 1},
      {"at equal rating the earlier slot", {{RankCorporal, 10, false, true}, {RankCorporal, 10, false, true}}, -1, 0},
      {"unconscious loses to conscious", {{RankMajor, 0, true, true}, {RankPrivate, 0, false, true}}, -1, 1},
      {"conscious before a later unconscious", {{RankPrivate, 0, false, true}, {RankMajor, 0, true, true}}, -1, 0},
      {"unconscious when none else", {{RankPrivate, 0, true, true}}, -1, 0},
      {"below the limit loses whatever the rank", {{RankMajor, -500, false, true}, {RankPrivate, 0, false, true}}, -1, 1},
      {"below the limit after", {{RankPrivate, 0, false, true}, {RankMajor, -500, false, true}}, -1, 0},
      {"the excluded one is skipped", {{RankMajor, 0, false, true}, {RankPrivate, 0, false, true}}, 0, 1},
      {"no person is skipped", {{RankMajor, 0, false, false}, {RankPrivate, 0, false, true}}, -1, 1},
  };
  for (const Case &c : cases) {
    Ref<AIGroup> group = new AIGroup(false);
    std::vector<AIUnit *> slots;
    for (const Slot &slot : c.slots) {
      AIUnit *unit = LooseUnit(slot.rank, slot.rating);
      if (slot.unconscious) unit->SetLifeState(LifeUnconscious);
      // The unit is made with a person, because its maker needs one, and loses it afterwards.
      if (!slot.withPerson) unit->SetPerson(nullptr);
      // Put straight into the slot, so that the order of the table is the order of the search and
      // no leader is chosen on the way.
      group->SetSlotUnit(int(slots.size()), unit);
      slots.push_back(unit);
    }
    const AIBrain *excluded = c.excluded >= 0 ? slots[size_t(c.excluded)] : nullptr;
    EXPECT_EQ(group->LeaderCandidate(excluded), slots[size_t(c.expected)]) << c.name;
  }
  SetExperienceLimit(previousLimit);
}

TEST_F(AIGroupTest, APlayerLeaderStartsWithoutCommands) {
  for (bool player : {true, false}) {
    AIGroup *group = NewGroup(center);
    AIUnit *leader = NewUnit(group, 0);
    AIUnit *other = NewUnit(group, 1);
    Ref<AISubgroup> detached = new AISubgroup;
    group->AddSubgroup(detached);
    group->GetMainSubgroup()->RemoveUnit(leader);
    // The leader sits in a subgroup of his own, so two subgroups have a command that may have to
    // be dropped: his and the main one.
    detached->AddUnit(leader);
    Command move;
    move._message = Command::Move;
    detached->ReceiveCommand(move);
    group->GetMainSubgroup()->ReceiveCommand(move);
    ASSERT_TRUE(detached->HasCommand());
    // Set before SetLeader, which looks at whether the new leader is a player at the moment he
    // takes over.
    world.SetRealPlayer(player ? leader->GetPerson() : nullptr);
    group->SetLeader(leader);
    EXPECT_EQ(detached->HasCommand(), !player) << player;
    EXPECT_EQ(group->GetMainSubgroup()->HasCommand(), !player) << player;
    EXPECT_EQ(detached->Leader(), leader) << "the subgroup chose again";
    world.SetRealPlayer(nullptr);
    detached->RemoveUnit(leader);
    group->GetMainSubgroup()->RemoveUnit(other);
  }
}

TEST_F(AIGroupTest, SortingOrdersByRankThenSeat) {
  AIGroup *group = NewGroup(center);
  Ref<EntityAIFull> car = new EntityAIFull(nullptr, type, CreateObjectId{});
  // The gunner stands first and has the commander's rank, so leaving the order as it is would not
  // pass: the seat has to move the commander ahead of him.
  AIUnit *gunner = NewUnit(group, 0);
  AIUnit *commander = NewUnit(group, 2);
  AIUnit *sergeant = NewUnit(group, 4);
  gunner->SetRank(RankCorporal);
  commander->SetRank(RankCorporal);
  sergeant->SetRank(RankSergeant);
  gunner->SetInVehicle(car);
  commander->SetInVehicle(car);
  // The commander is named first and the gunner last; the seat between them stays empty.
  car->SetCrewBrains(commander, nullptr, gunner);
  group->SortUnits();
  EXPECT_EQ(group->GetUnit(0), sergeant);
  EXPECT_EQ(group->GetUnit(1), commander);
  EXPECT_EQ(group->GetUnit(2), gunner);
  // The gaps at 1 and 3 are closed, and the units are numbered anew to match their slots.
  EXPECT_EQ(group->GetUnit(3), nullptr) << "empty slots last";
  EXPECT_EQ(sergeant->GetUnitNumber(), 1);
  EXPECT_EQ(commander->GetUnitNumber(), 2);
  EXPECT_EQ(gunner->GetUnitNumber(), 3);
  gunner->SetInVehicle(nullptr);
  commander->SetInVehicle(nullptr);
}

TEST_F(AIGroupTest, TheValidityCheckReportsEachFault) {
  // Without units a missing leader is no fault.
  Ref<AIGroup> empty = new AIGroup(true);
  EXPECT_TRUE(empty->AssertValid());

  AIGroup *group = NewGroup(center);
  group->SetDebugName("Check");
  AIUnit *first = NewUnit(group, 0);
  AIUnit *second = NewUnit(group, 1);
  {
    DebugCapture log;
    EXPECT_FALSE(group->AssertValid());
    EXPECT_TRUE(log.Has("Group WEST Check (0x")) << log.Text();
    EXPECT_TRUE(log.Has(") - network ID 0:0")) << log.Text();
    EXPECT_TRUE(log.Has(" - no leader")) << log.Text();
  }
  group->SetLeader(first);
  EXPECT_TRUE(group->AssertValid());
  {
    // The unit in slot index 1 has to carry number 2. The check does more than report: it also
    // empties the slot whose unit does not match, so it must not be taken for a mere look.
    second->SetUnitNumber(5);
    DebugCapture log;
    EXPECT_FALSE(group->AssertValid());
    EXPECT_TRUE(log.Has(" - wrong unit ID - should be 2")) << log.Text();
    EXPECT_EQ(group->GetUnit(1), nullptr) << "the slot's link is cleared";
  }
  {
    AIGroup *other = NewGroup(center);
    Ref<AISubgroup> foreign = new AISubgroup;
    group->AddSubgroup(foreign);
    // The subgroup is in this group's list but names another group as its own. It is set right
    // again below, so that teardown finds a consistent group.
    foreign->SetGroup(other);
    DebugCapture log;
    EXPECT_FALSE(group->AssertValid());
    EXPECT_TRUE(log.Has(" - subgroup from another group")) << log.Text();
    foreign->SetGroup(group);
  }
  group->GetMainSubgroup()->RemoveUnit(second);
}

TEST_F(AIGroupTest, TheCoreTakesTheNearestSeventyPercent) {
  struct Case {
    int units;
    int taken;
  } cases[] = {{1, 1}, {3, 3}, {10, 7}, {20, 14}};
  for (const Case &c : cases) {
    AIGroup *group = NewGroup(center);
    for (int i = 0; i < c.units; ++i) {
      AIUnit *unit = NewUnit(group, i);
      static_cast<Object *>(unit->GetPerson())->SetPosition(Vector3P(float(i) * 10, 0, 0));
      // The leader stands at the origin, and the nearest units are the ones with the lowest
      // numbers.
      if (i == 0) group->SetLeader(unit);
    }
    group->UpdateCore(false);
    const AIGroup::State &st = group->GetState();
    EXPECT_TRUE(st._coreValid);
    // The mean of 0, 10, ... of the n nearest.
    EXPECT_FLOAT_EQ(st._coreCenter.X(), float(c.taken - 1) * 5) << c.units;
    // The mean of 0 to 60 is 30, and the units at both ends lie 30 away from it, so for evenly
    // spaced units centre and radius are the same number: (7 - 1) x 5.
    EXPECT_FLOAT_EQ(st._coreRadius, float(c.taken - 1) * 5) << c.units;
    for (int i = 0; i < c.units; ++i) group->GetMainSubgroup()->RemoveUnit(group->GetUnit(i)->GetUnit());
  }
  AIGroup *group = NewGroup(center);
  AIUnit *leader = NewUnit(group, 0);
  AIUnit *far = NewUnit(group, 1);
  AIUnit *rider = NewUnit(group, 2);
  group->SetLeader(leader);
  static_cast<Object *>(far->GetPerson())->SetPosition(Vector3P(200, 0, 0));
  Ref<EntityAIFull> truck = new EntityAIFull(nullptr, type, CreateObjectId{});
  truck->SetPosition(Vector3P(0, 0, 5000));
  // The truck has no crew, so the unit in it is cargo. Counted in, its 5000 m would pull the
  // centre far away.
  truck->SetCrewBrains(nullptr, nullptr, nullptr);
  rider->SetInVehicle(truck);
  group->UpdateCore(false);
  EXPECT_FLOAT_EQ(group->GetState()._coreCenter.X(), 100.0f) << "cargo is not counted";
  EXPECT_FLOAT_EQ(group->GetState()._coreRadius, 100.0f);
  EXPECT_FLOAT_EQ(group->GetState()._compactness, 0.5f);
  static_cast<Object *>(far->GetPerson())->SetPosition(Vector3P(20, 0, 0));
  // With true an existing result is kept. The other unit has moved from 200 m to 20 m, and a new
  // computation would give a radius of 10.
  group->UpdateCore(true);
  EXPECT_FLOAT_EQ(group->GetState()._coreRadius, 100.0f) << "computed already";
  rider->SetInVehicle(nullptr);
}

TEST_F(AIGroupTest, TheDominantTypeIsTheFirstOfTheLargestValue) {
  Ref<EntityAIType> man = new EntityAITypePlain(ParamEntryPtr());
  Ref<EntityAIType> tank = new EntityAITypePlain(ParamEntryPtr());
  Ref<EntityAIType> car = new EntityAITypePlain(ParamEntryPtr());
  // The place in this table is the index the group stores. Tank and car share the value 5, and the
  // tank's lower index 1 decides.
  world.VehicleKinds().Add(World::VehicleKind{man.GetRef(), 1});
  world.VehicleKinds().Add(World::VehicleKind{tank.GetRef(), 5});
  world.VehicleKinds().Add(World::VehicleKind{car.GetRef(), 5});
  Ref<AIGroup> group = new AIGroup(false);
  std::vector<Ref<EntityAIFull>> vehicles;
  // On foot the person's own type counts, so this unit stands for the first entry; for the crews
  // it is the type of the vehicle.
  AIUnit *walker = LooseUnit(RankPrivate, 0, man);
  group->SetSlotUnit(0, walker);
  int slot = 1;
  for (EntityAIType *kind : {tank.GetRef(), car.GetRef()}) {
    Ref<EntityAIFull> vehicle = new EntityAIFull(nullptr, kind, CreateObjectId{});
    AIUnit *crew = LooseUnit();
    crew->SetInVehicle(vehicle);
    vehicle->SetCrewBrains(crew, nullptr, nullptr);
    group->SetSlotUnit(slot++, crew);
    vehicles.push_back(vehicle);
  }
  group->UpdateDominantType();
  EXPECT_EQ(group->GetState()._dominantTypeIndex, 1);
  // With no kinds to choose from there is no dominant type, and the index found before must not
  // remain.
  world.VehicleKinds().Clear();
  group->UpdateDominantType();
  EXPECT_EQ(group->GetState()._dominantTypeIndex, -1);
  for (int i = 1; i < 3; ++i) group->GetUnit(i)->SetInVehicle(nullptr);
}

// ---- missions and waypoints ----

TEST_F(AIGroupTest, TheMainDirectionFollowsTheWaypointsOfAnAILedGroup) {
  AIGroup *group = NewGroup(center);
  AIUnit *leader = NewUnit(group, 0);
  group->SetLeader(leader);
  const Vector3P places[] = {Vector3P(0, 0, 0), Vector3P(0, 0, 10), Vector3P(10, 0, 10)};
  // Reading past the end with Access makes the list longer, so each turn adds one waypoint.
  for (const Vector3P &place : places) group->Waypoints().Access(group->Waypoints().Size()).position = place;
  // The direction to fall back on, chosen to point a way that no leg of the route does.
  group->GetMainSubgroup()->SetDirection(Vector3P(0, 0, -1));
  EXPECT_EQ(group->GetMainDirection(), Vector3P(0, 0, -1)) << "no mission";
  group->SetMission(Mission(Mission::Arcade));
  group->SetCurrentWaypoint(0);
  ASSERT_EQ(group->GetCurrentWaypoint(), 0);
  EXPECT_EQ(group->GetMainDirection(), Vector3P(0, 0, -1)) << "waypoint 0";
  group->SetCurrentWaypoint(2);
  // From waypoint 1 at (0, 0, 10) to waypoint 2 at (10, 0, 10), scaled to length 1. Waypoint 0 has
  // none before it and so gives no direction.
  EXPECT_EQ(group->GetMainDirection(), Vector3P(1, 0, 0));
  world.SetRealPlayer(leader->GetPerson());
  EXPECT_EQ(group->GetMainDirection(), Vector3P(0, 0, -1)) << "a player leads";
  world.SetRealPlayer(nullptr);
}

TEST_F(AIGroupTest, TheCurrentWaypointLivesInTheMissionsMachine) {
  AIGroup *group = NewGroup(center);
  for (int i = 0; i < 3; ++i) group->Waypoints().Access(i).position = Vector3P(float(i), 0, 0);
  // The number is kept in the machine of the mission, so without a mission there is none and the
  // answer is -1.
  EXPECT_EQ(group->GetCurrentWaypoint(), -1);
  group->SetMission(Mission(Mission::Arcade));
  FSM *fsm = group->GetCurrentMission();
  ASSERT_NE(fsm, nullptr);
  EXPECT_STREQ(fsm->GetStateName().Data(), "Init");
  // The second argument also moves the machine on to "Turn", so that it sets out for the waypoint.
  group->SetCurrentWaypoint(2, true);
  EXPECT_EQ(group->GetCurrentWaypoint(), 2);
  EXPECT_STREQ(fsm->GetStateName().Data(), "Turn");
  DebugCapture log;
  group->SetCurrentWaypoint(-1, true);
  EXPECT_EQ(group->GetCurrentWaypoint(), 2) << "refused";
  EXPECT_TRUE(log.Has("-1")) << log.Text();
  // Just negative numbers are refused. A number past the last of the three waypoints is stored as
  // it is, so code that uses it has to check the range itself.
  group->SetCurrentWaypoint(9);
  EXPECT_EQ(group->GetCurrentWaypoint(), 9) << "past the last is kept";

  AIGroup *other = NewGroup(center);
  other->Waypoints().Access(0).position = Vector3P(1, 2, 3);
  // The old three waypoints are replaced by the other group's one. The current number goes to 1,
  // after the start, although the list has nothing there yet.
  group->CopyWaypoints(*other);
  EXPECT_EQ(group->Waypoints().Size(), 1);
  EXPECT_EQ(group->GetCurrentWaypoint(), 1) << "restarts after the start";
  group->InsertStartWaypoint(Vector3P(7, 0, 7));
  EXPECT_EQ(group->Waypoints()[0].position, Vector3P(7, 0, 7));
  EXPECT_EQ(group->Waypoints()[0].type, int(AIWaypoint::TypeMove));
}

TEST_F(AIGroupTest, WaypointPositionsComeFromWhatTheyAreAttachedTo) {
  AIGroup *group = NewGroup(center);
  Ref<EntityAIFull> living = new EntityAIFull(nullptr, type, CreateObjectId{});
  Ref<EntityAIFull> dead = new EntityAIFull(nullptr, type, CreateObjectId{});
  // Full damage makes it a wreck, which a waypoint no longer follows.
  dead->SetDamageValue(1.0f);
  // The id of a waypoint is an index into this map: 0 is the living vehicle, 1 the dead one.
  world.VehiclesMap().Add(SoftLink<Object>(living.GetRef()));
  world.VehiclesMap().Add(SoftLink<Object>(dead.GetRef()));
  for (Object *vehicle : {static_cast<Object *>(living.GetRef()), static_cast<Object *>(dead.GetRef())}) {
    AITargetInfo &info = center->Targets().Access(center->Targets().Size());
    info.idExact = SoftLink<Object>(vehicle);
    // The place the centre believes the vehicles to be at, which differs from where they really
    // are. The waypoint has to take this one.
    info.position = Vector3P(50, 0, 60);
  }
  struct Case {
    int id;
    int index;
    Vector3P expected;
  } cases[] = {{0, 0, Vector3P(50, 0, 60)}, {1, 0, Vector3P(1, 0, 1)}, {-1, 0, Vector3P(1, 0, 1)},
               {-1, 1, Vector3P(0, 0, 0)}, {-1, -1, Vector3P(0, 0, 0)}};
  group->Waypoints().Access(0).position = Vector3P(1, 0, 1);
  // Attached to the living vehicle it gives the centre's (50, 0, 60); to the dead one or to none,
  // its own (1, 0, 1). An index outside the list gives the origin and a message in the log.
  for (const Case &c : cases) {
    group->Waypoints()[0].id = c.id;
    DebugCapture log;
    EXPECT_EQ(group->GetWaypointPosition(c.index), c.expected) << c.id << " " << c.index;
    if (c.index != 0) { EXPECT_TRUE(log.Has("index < _wp.Size()")) << log.Text(); }
  }
  world.VehiclesMap().Clear();
}

TEST_F(AIGroupTest, ATemplatesWaypointsFollowTheStartAndGiveTheirFirstSettings) {
  AIGroup *group = NewGroup(center);
  AIUnit *leader = NewUnit(group, 0);
  AIUnit *other = NewUnit(group, 1);
  group->SetLeader(leader);
  static_cast<Object *>(leader->GetPerson())->SetPosition(Vector3P(3, 0, 4));
  const int formation = group->GetMainSubgroup()->GetFormation();
  // Even without waypoints there is one at the end: a move waypoint where the leader stands, ahead
  // of those of the template.
  group->InitFromTemplate(AutoArray<AIWaypoint>(), false);
  ASSERT_EQ(group->Waypoints().Size(), 1);
  EXPECT_EQ(group->Waypoints()[0].position, Vector3P(3, 0, 4));
  EXPECT_EQ(group->Waypoints()[0].type, int(AIWaypoint::TypeMove));
  EXPECT_EQ(group->GetMainSubgroup()->GetFormation(), formation) << "no settings";
  EXPECT_EQ(group->StackSize(), 1) << "the waypoint mission";
  EXPECT_EQ(group->GetTopTask()->_action, int(Mission::Arcade));

  AutoArray<AIWaypoint> waypoints;
  AIWaypoint &first = waypoints.Access(0);
  first.position = Vector3P(100, 0, 100);
  first.formation = 2;
  first.combatMode = 1;
  first.speed = 3;
  first.combat = 4;
  first.synchronizations.Add(4);
  first.synchronizations.Add(7);
  // Far above the ids in use. It is skipped with a message instead of making the world's table
  // grow to that size.
  first.synchronizations.Add(70000);
  AIWaypoint &placed = waypoints.Access(1);
  placed.position = Vector3P(500, 0, 500);
  placed.placement = 50;
  DebugCapture log;
  group->InitFromTemplate(waypoints, true);
  // The start and the two of the template. The start from the call before is not kept, so the list
  // is replaced and not added to.
  ASSERT_EQ(group->Waypoints().Size(), 3);
  EXPECT_EQ(group->GetMainSubgroup()->GetFormation(), 2);
  EXPECT_EQ(group->GetMainSubgroup()->GetSpeedMode(), 3);
  EXPECT_EQ(group->GetSemaphore(), 1);
  for (AIUnit *unit : {leader, other}) {
    // The first waypoint's settings reach the leader and the other unit alike, not just the group.
    EXPECT_EQ(unit->GetSemaphore(), 1);
    EXPECT_EQ(unit->GetCombatModeMajor(), 4);
  }
  // The highest valid id is 7, so the table runs from 0 to 7.
  EXPECT_EQ(world.NSynchronizations(), 8);
  for (int id : {4, 7}) {
    ASSERT_EQ(world.GetSynchronization(id)->Groups().Size(), 1);
    EXPECT_EQ(world.GetSynchronization(id)->Groups()[0].GetLink(), group);
  }
  EXPECT_TRUE(log.Has("70000")) << "an id out of range is skipped";
  EXPECT_EQ(group->Waypoints()[1].synchronizations.Size(), 2);
  const Vector3P p = group->Waypoints()[2].position;
  const float dx = p.X() - 500, dz = p.Z() - 500;
  // The placement of 50 m is a radius: the place is drawn at random, and 50 x 50 = 2500 is the
  // largest squared distance.
  EXPECT_LE(dx * dx + dz * dz, 2500.0f);
  group->GetMainSubgroup()->RemoveUnit(other);
}

TEST_F(AIGroupTest, APlacedWaypointKeepsItsNineSquaresClearOfBlockedOnes) {
  terraintest::TerrainLandscapeScope terrain;
  // Flat ground at 10 m, above a sea at 0, so water and slopes give no reason to turn a place
  // down.
  Landscape *land = &terrain.Make(8, 128, 2.0f, [](int, int) { return 10.0f; });
  LandscapeTestAccess::SetSeaLevel(*land, 0.0f);
  Landscape *previous = GLandscape;
  GLandscape = land;
  land->CreateAICaches();
  const float grid = land->GetLandGrid();
  // Square (1, 1) blocked by its objects (geography bit 4).
  LandscapeTestAccess::SetGeography(*land, 1, 1, 4);
  const auto square = [&](float v) { return int(std::floor(v / grid)); };

  AIGroup *group = NewGroup(center);
  AIUnit *leader = NewUnit(group, 0);
  group->SetLeader(leader);
  AutoArray<AIWaypoint> waypoints;
  AIWaypoint &placed = waypoints.Access(0);
  // The middle of square (2, 2), a diagonal neighbour of the blocked one. The radius of 2.4
  // squares reaches from 0.1 to 4.9, so it stays on the map and takes in plenty of places that
  // must be refused.
  placed.position = Vector3P(2.5f * grid, 0, 2.5f * grid);
  placed.placement = 2.4f * grid;
  // The place is random, so one draw could miss the blocked part by luck; twenty fixed seeds make
  // it unlikely and stay repeatable.
  for (int32_t seed = 1; seed <= 20; ++seed) {
    GRandGen = RandomGenerator(0, seed);
    group->InitFromTemplate(waypoints, false);
    ASSERT_EQ(group->Waypoints().Size(), 2) << seed;
    const Vector3P p = group->Waypoints()[1].position;
    EXPECT_LE(std::hypot(p.X() - placed.position.X(), p.Z() - placed.position.Z()), placed.placement) << seed;
    // Forbidden are the squares 0 to 2 in both directions, since the block of nine around each of
    // them holds (1, 1).
    EXPECT_FALSE(std::abs(square(p.X()) - 1) <= 1 && std::abs(square(p.Z()) - 1) <= 1)
        << seed << ": " << p.X() << ", " << p.Z();
  }
  // The caches are given up while the terrain still exists, and the landscape of before is put
  // back.
  land->ClearCaches();
  GLandscape = previous;
}

TEST_F(AIGroupTest, TheMissionStackIsSavedWithItsMachines) {
  AIGroup *group = NewGroup(center);
  Mission mission(Mission::Arcade);
  mission._destination = Vector3P(4, 5, 6);
  mission._precision = 12.5f;
  for (int i = 0; i < 3; ++i) group->Waypoints().Access(i).position = Vector3P(float(i), 0, 0);
  group->SetMission(mission);
  group->SetCurrentWaypoint(2);
  // "Turn" took the waypoint's place; the mission's own values are saved.
  group->GetTopTask()->_destination = Vector3P(4, 5, 6);
  group->GetTopTask()->_precision = 12.5f;
  const std::string text = SaveObject(*group);
  EXPECT_NE(text.find("class Stack"), std::string::npos) << text;
  // Made without a centre or a subgroup: the stack and the states of its machines have to come
  // from the text alone.
  Ref<AIGroup> loaded = new AIGroup(false);
  ASSERT_EQ(LoadObject(text, *loaded), LSOK) << text;
  ASSERT_EQ(loaded->StackSize(), 1);
  EXPECT_EQ(loaded->GetTopTask()->_destination, Vector3P(4, 5, 6));
  EXPECT_EQ(loaded->GetTopTask()->_precision, 12.5f);
  EXPECT_EQ(loaded->GetCurrentWaypoint(), 2);
  EXPECT_STREQ(loaded->GetCurrentMission()->GetStateName().Data(), "Turn");
  // The machine that runs when the group has no mission is saved next to the stack, in its own
  // state.
  ASSERT_NE(loaded->GetNoTaskFSM(), nullptr);
  EXPECT_STREQ(loaded->GetNoTaskFSM()->GetStateName().Data(), "Wait");
}

// A centre comes back from its save with its friendship, its target
// database and its groups, each in the slot of its id (a freed slot stays
// free); groups saved out of the order of their ids fail the load.
TEST_F(AIGroupTest, ACentreSavesItsFriendshipTargetsAndGroupsUnderTheirIds) {
  AIGroup *first = NewGroup(center);
  AIGroup *second = NewGroup(center);
  AIGroup *third = NewGroup(center);
  // Leaves a hole at id 2. The third group must keep id 3 after the load and not move up.
  center->RemoveGroup(second);
  third->Waypoints().Access(0).position = Vector3P(7, 0, 9);
  center->SetFriendship(TEast, 0.25f);
  Ref<EntityAIFull> seen = new EntityAIFull(nullptr, type, CreateObjectId{});
  // The database links to the object by this id, so it has to be known to the world before the
  // load.
  seen->SetVehicleId(40);
  world.objects.push_back(seen);
  AITargetInfo &info = center->Targets().Access(0);
  info.idExact = SoftLink<Object>(seen.GetRef());
  info.side = TEast;
  info.sideAccuracy = 1.5f;
  info.position = Vector3P(1, 2, 3);
  info.lastSeen = Time(Glob().time - 2000);
  info.destroyed = true;
  const std::string text = SaveObject(*center);

  Ref<AICenter> loaded = new AICenter(TWest);
  // The new centre takes the place of the old one before the load, because the groups in the text
  // refer to their centre by its side.
  world.SetCenter(TWest, loaded);
  ASSERT_EQ(LoadObject(text, *loaded), LSOK) << text;
  // Three slots with two groups in them: the freed one is kept as an empty place.
  ASSERT_EQ(loaded->NGroupSlots(), 3) << text;
  EXPECT_EQ(loaded->CountGroups(), 2);
  EXPECT_EQ(loaded->GetGroup(2), nullptr);
  for (int id : {1, 3}) {
    AIGroup *group = loaded->GetGroup(id);
    ASSERT_NE(group, nullptr) << id;
    EXPECT_NE(group, id == 1 ? first : third) << "a new group";
    EXPECT_EQ(group->ID(), id);
    EXPECT_EQ(group->GetCenter(), loaded.GetRef());
  }
  ASSERT_EQ(loaded->GetGroup(3)->Waypoints().Size(), 1);
  EXPECT_EQ(loaded->GetGroup(3)->Waypoints()[0].position, Vector3P(7, 0, 9));
  EXPECT_EQ(loaded->GetFriendship(TEast), 0.25f);
  EXPECT_TRUE(loaded->IsEnemy(TEast));
  ASSERT_EQ(loaded->Targets().Size(), 1);
  const AITargetInfo &back = loaded->Targets()[0];
  EXPECT_EQ(back.idExact.GetLink(), seen.GetRef());
  EXPECT_EQ(back.side, TEast);
  EXPECT_EQ(back.sideAccuracy, 1.5f);
  EXPECT_EQ(back.position, Vector3P(1, 2, 3));
  EXPECT_EQ(back.lastSeen, Time(Glob().time - 2000));
  EXPECT_TRUE(back.destroyed);

  // The third group saved under the first one's id.
  std::string repeated = text;
  // Searched from the end, to hit the third group's own id. The replacement has the same length of
  // 6 characters, so the rest of the text stays as it is.
  const size_t at = repeated.rfind("\tid=3;");
  ASSERT_NE(at, std::string::npos) << text;
  repeated.replace(at, 6, "\tid=1;");
  Ref<AICenter> broken = new AICenter(TWest);
  world.SetCenter(TWest, broken);
  DebugCapture capture;
  EXPECT_EQ(LoadObject(repeated, *broken), LSStructure);
  // After the failure no group is left behind, not even the first one, whose id was good.
  EXPECT_EQ(broken->NGroupSlots(), 0);
  world.SetCenter(TWest, center);
}

TEST_F(AIGroupTest, MembershipQueriesAndLeavingTheCentre) {
  AIGroup *group = NewGroup(center);
  AIUnit *leader = NewUnit(group, 0);
  AIUnit *other = NewUnit(group, 1);
  group->SetLeader(leader);
  EXPECT_FALSE(group->IsPlayerGroup());
  EXPECT_FALSE(group->HasPlayer());
  // A player who is a member but not the leader. HasPlayer asks for the first, IsPlayerGroup and
  // IsPlayerLed for the second.
  world.SetRealPlayer(other->GetPerson());
  EXPECT_FALSE(group->IsPlayerGroup()) << "a player who does not lead";
  EXPECT_FALSE(group->IsPlayerLed());
  EXPECT_TRUE(group->HasPlayer());
  world.SetRealPlayer(leader->GetPerson());
  EXPECT_TRUE(group->IsPlayerGroup());
  EXPECT_TRUE(group->IsPlayerLed());
  world.SetRealPlayer(nullptr);

  EXPECT_FALSE(group->HasRemoteUnit());
  other->GetPerson()->SetLocal(false);
  EXPECT_TRUE(group->HasRemoteUnit());
  other->GetPerson()->SetLocal(true);
  EXPECT_FALSE(group->HasCameraVehicle());
  world.SetCameraOnObject(other->GetPerson());
  EXPECT_TRUE(group->HasCameraVehicle());
  world.SetCameraOnObject(nullptr);

  // Three ways out with different conditions: this one refuses while the group has units,
  // LeaveCenter refuses for a group that is not local, and LeaveCenterAlways asks neither.
  group->RemoveFromParent();
  EXPECT_EQ(group->GetCenter(), center.GetRef()) << "a group with units stays";
  group->SetLocal(false);
  group->LeaveCenter();
  EXPECT_EQ(group->GetCenter(), center.GetRef()) << "another machine's group stays";
  group->LeaveCenterAlways();
  EXPECT_EQ(group->GetCenter(), nullptr);
  // The slot of the centre is freed as well, so both sides of the link are gone.
  EXPECT_EQ(center->GetGroup(1), nullptr);
  group->GetMainSubgroup()->RemoveUnit(leader);
  group->GetMainSubgroup()->RemoveUnit(other);
}

} // namespace
