// Radio messages in saved games: the factory over the type table, the
// base keys, every class's round trip through a channel's queue in text
// and binary form with its links to the group, its subgroup, units and
// targets, the defaults of missing keys, and a loaded queue spoken in its
// order. The group G of the WEST centre has units A (its leader) and B in
// its main subgroup and one target record T.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <typeinfo>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/aiRadioCommand.hpp"
#include "lib/AI/aiRadioOrders.hpp"
#include "lib/AI/aiRadioReport.hpp"
#include "lib/AI/aiRadioState.hpp"
#include "lib/AI/aiRadioSupport.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Vehicles/transportRadio.hpp"
#include "tests/lib/AI/archiveText.hpp"
#include "tests/lib/AI/radioSaidFixture.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/World/objectFindingWorld.hpp"

namespace radiosavetest {

// Well away from zero, so that a relative time can be told from an absolute one. A time-out at Now
// + 2500 has to be saved as 2.5 seconds; saved as an absolute time it would come out near 102.5.
constexpr int32_t Now = 100000;

// Gives the type bank one vehicle type to find by name. The object-destroyed message saves its
// type as vehicleType="RadioTank", and loading has to arrive at that same type object again, so
// the class name here and the name in the tests must agree.
const char *const RadioSaveConfig = "class CfgVehicles { class RadioTank { scope = 0; }; };\n";

// The message saved at the root of an archive of the version in one form.
std::string SaveMessage(RadioMessage &message, bool binary, int32_t version = 2) {
  // Version 2 is the default because a subgroup answer writes its command from that version on;
  // the test of defaults passes 1 to get a text without it. The checks are EXPECT, since the
  // ASSERT macros return without a value and can't be used in a function that returns one.
  ParamArchiveSave save(version);
  EXPECT_EQ(message.Serialize(save), LSOK);
  QOStrStream out;
  EXPECT_TRUE(save.SaveStream(out, binary));
  // The length is passed because the binary form may hold zero bytes, at which a string built from
  // the bare pointer would end.
  return std::string(out.Data(), out.DataSize());
}

// The message the root of the text names, made by the factory and loaded
// in both passes; result is the first failing code (LSOK when none).
Ref<RadioMessage> LoadMessage(const std::string &data, bool binary, LSError &result) {
  QIStrStream in(data.data(), uint32_t(data.size()));
  ParamArchiveLoad ar(in, nullptr, binary);
  EXPECT_TRUE(ar.IsLoaded());
  // The type name at the root decides the class, and the members stay unset until Serialize runs.
  // For a name without a class the pointer is null while result is LSOK, so a caller has to look
  // at both.
  Ref<RadioMessage> message = RadioMessage::CreateObject(ar);
  result = LSOK;
  if (!message) return message;
  // The same archive is read twice, and the pass number is what differs between the two calls.
  // After a failure in the first pass the second is skipped and the half-loaded message is still
  // returned, which lets a test look at what was left in it.
  result = message->Serialize(ar);
  if (result != LSOK) return message;
  ar.SetPass(2);
  result = message->Serialize(ar);
  return message;
}

// The queue counterpart of SaveMessage, fixed at version 2. The bytes depend on the clock as well
// as on the messages, since time-outs are written relative to now; two saves compare equal only
// while the clock stands still.
std::string SaveChannel(RadioChannel &channel, bool binary) {
  ParamArchiveSave save(2);
  EXPECT_EQ(channel.Serialize(save), LSOK);
  QOStrStream out;
  EXPECT_TRUE(save.SaveStream(out, binary));
  return std::string(out.Data(), out.DataSize());
}

// LSOK means that the queue as a whole was read, not that it is complete: a message that fails to
// load is dropped without failing the channel. Tests therefore check the size of the queue after
// this call. The code is returned instead of expected here, so that the caller's ASSERT can stop
// its test.
LSError LoadChannel(const std::string &data, bool binary, RadioChannel &into) {
  QIStrStream in(data.data(), uint32_t(data.size()));
  ParamArchiveLoad ar(in, nullptr, binary);
  if (!ar.IsLoaded()) return LSStructure;
  PAR_CHECK(into.Serialize(ar));
  ar.SetPass(2);
  return into.Serialize(ar);
}

// The order of the members matters. The world is declared before its installation, so it exists
// when it is installed and is still there when the previous world and clock come back. Both are in
// place before the constructor's body runs, and the destructor's body takes the group apart while
// they still are.
class RadioSaveTest : public ::testing::Test {
protected:
  RadioSaveTest() {
    // The clock is read anew at each call, so a test moves the archive's time just by assigning
    // Glob().time.
    SetArchiveClock([] { return Glob().time; });
    // The types and the config are global and may hold what another test left. Both are emptied
    // first, then the text is parsed, and after that the bank is initialised, because the lookup
    // of RadioTank needs the parsed classes.
    VehicleTypes().Clear();
    Pars().Clear();
    EXPECT_EQ(Pars().ParseText(RadioSaveConfig, std::strlen(RadioSaveConfig), "config.cpp"), LSOK);
    VehicleTypes().Init();
    Ref<EntityType> tank = VehicleTypes().New("RadioTank");
    tankType = dynamic_cast<EntityAIType *>(tank.GetRef());
    plainType = new EntityAITypePlain(ParamEntryPtr());
    center = new AICenter(TWest);
    // The centre is entered in the world and the group in the centre under the number 1, which
    // gives saved references a path back to the live group. The test that swaps the group for a
    // loaded one uses the same number for this reason.
    world.SetCenter(TWest, center);
    group = new AIGroup(true);
    EXPECT_TRUE(center->AddGroup(group, 1));
    // Has to be set before the first NewUnit, which adds the unit to this subgroup.
    subgroup = group->GetMainSubgroup();
    // A comes first and so gets vehicle id 1, B gets 2. The leader is named once both are in the
    // group.
    A = NewUnit();
    B = NewUnit();
    group->SetLeader(A);
    Ref<EntityAIFull> enemy = new EntityAIFull(nullptr, plainType, CreateObjectId{});
    entities.push_back(enemy.GetRef());
    Ref<TargetInGroup> record = new TargetInGroup(group, enemy);
    record->side = TEast;
    // Never marks a record whose delay no report has set yet. The test of the spoken queue relies
    // on it: the delay stays Never while the report is being said and becomes a real time
    // afterwards.
    record->delay = Time::Never();
    record->delaySensor = Time::Never();
    group->GetTargetList().Add(center, record);
    T = record;
    // The order that the command messages carry. Its kind, Move, differs from NoCommand, which is
    // what an answer holds when its command was not saved, so the two outcomes can be told apart.
    move._message = Command::Move;
    move._destination = Vector3P(10, 0, 20);
    move._context = Command::CtxMission;
  }
  ~RadioSaveTest() override {
    // Taking apart runs from the links to the owners. Queued messages and target records go first,
    // as they refer to units and to the group; then the units leave the subgroup, which needs the
    // group alive; then the persons let go of their units. The lists that keep units and persons
    // are emptied after that, because both loops walk over units.
    group->GetOrderChannel()->CancelAll(nullptr);
    group->GetTargetList().Clear();
    for (const Ref<AIUnit> &unit : units) subgroup->RemoveUnit(unit);
    for (const Ref<AIUnit> &unit : units) CastToPerson(unit->GetPerson())->SetUnit(nullptr);
    world.objects.clear();
    // The world lets go of the centre before the fixture drops its own references to the group and
    // the centre.
    world.SetCenter(TWest, nullptr);
    group = nullptr;
    center = nullptr;
    units.clear();
    entities.clear();
    tankType = nullptr;
    plainType = nullptr;
    VehicleTypes().Clear();
    Pars().Clear();
    // The archive clock is global too, so it is taken back at the end and later tests don't read
    // this one.
    SetArchiveClock(nullptr);
  }
  // A unit of a person the world finds by its vehicle id.
  AIUnit *NewUnit() {
    Ref<Person> person = new Person(nullptr, plainType, CreateObjectId{});
    // Numbers start at 1: the list is still empty for A, giving 0 + 1, and holds A for B, giving 1
    // + 1. The id and the entry in world.objects belong together, because a saved unit is found
    // again through its person's id.
    person->SetVehicleId(int32_t(units.size()) + 1);
    entities.push_back(person.GetRef());
    world.objects.push_back(person);
    Ref<AIUnit> unit = new AIUnit(person);
    person->SetUnit(unit);
    units.push_back(unit);
    // The slot number is worked out before the unit goes in, so A and B take successive slots.
    group->SetUnit(group->NUnits(), unit);
    subgroup->AddUnit(unit);
    // The plain pointer stays good as long as the units list holds its reference, which the
    // destructor releases near its end.
    return unit;
  }
  // Keeps the order of the arguments, which matters where a list is saved: {B, A} and {A, B} are
  // different lists.
  RadioMessageGroupOrder::UnitList Units(std::initializer_list<AIUnit *> list) const {
    RadioMessageGroupOrder::UnitList out;
    for (AIUnit *unit : list) out.Add(unit);
    return out;
  }

  // Collects the lines logged while the test runs. Tests clear it just before the step they look
  // at, so that a line from an earlier case can't satisfy a later check.
  banktest::FrameLines lines;
  worldtest::ObjectFindingWorld<radiotest::CameraUnitWorld> world;
  // Must stay below world, whose reference it takes.
  radiotest::InstalledWorld installed{world, Now};
  Ref<EntityAIType> tankType, plainType;
  Ref<AICenter> center;
  Ref<AIGroup> group;
  // Not an owner: the main subgroup belongs to the group, and the pointer still means the
  // fixture's group while another one is put in its place.
  AISubgroup *subgroup = nullptr;
  AIUnit *A = nullptr, *B = nullptr;
  // The record is kept by the group's target list, so this pointer is good until that list is
  // cleared.
  TargetInGroup *T = nullptr;
  Command move;
  // These two lists are what keeps the units and the persons alive between the steps of a test,
  // including the time when units are moved from one group to another.
  std::vector<Ref<AIUnit>> units;
  std::vector<Ref<Object>> entities;
};

// ---- the factory ----

TEST_F(RadioSaveTest, TheFactoryMakesEveryTypeOfTheTableWithAClass) {
  // Of the 44 numbers from 0 to 43, four have no class (37, 39, 40 and 41), which leaves 40 to be
  // made. The same four are checked below to give null.
  for (int type = 0; type <= 43; ++type) {
    if (type == 37 || (type >= 39 && type <= 41)) continue;
    SCOPED_TRACE(type);
    RadioMessage *made = CreateRadioMessage(type);
    ASSERT_NE(made, nullptr);
    // The factory hands over an object that nobody holds yet. The count is read before the Ref
    // takes it, since afterwards it would no longer be 0.
    EXPECT_EQ(made->RefCounter(), 0);
    Ref<RadioMessage> held = made;
    EXPECT_EQ(held->GetType(), type);
    // The name a message gives for itself must equal the table's name for its number. A message
    // saved under a different name would not be made again, or would come back as another class.
    EXPECT_STREQ(held->GetTypeName(), GetEnumName(RadioMessageTypeNames, type).Data());
  }
  // Two numbers outside the table share one class, so the class alone doesn't tell them apart and
  // the made object has to remember its number.
  for (const int type : {256, 267}) {
    Ref<RadioMessage> made = CreateRadioMessage(type);
    ASSERT_NE(dynamic_cast<RadioMessageVehicle *>(made.GetRef()), nullptr) << type;
    EXPECT_EQ(made->GetType(), type);
  }
  // Besides the four gaps, this tries the number just above the table (44), the one just below the
  // vehicle numbers (255) and a negative one. The result is null together with a logged line that
  // holds the number.
  for (const int type : {37, 39, 40, 41, 44, 255, -1}) {
    lines.lines.clear();
    EXPECT_EQ(CreateRadioMessage(type), nullptr) << type;
    EXPECT_TRUE(lines.Has("Uknown radio message Type " + std::to_string(type))) << type;
  }
}

TEST_F(RadioSaveTest, CreateObjectReadsTheTypeBySaveName) {
  // The cases without an object include an unknown name and a text with no type key at all; both
  // give null and not a failure. No message is serialized here, so the texts can do without the
  // other base keys.
  struct Case {
    const char *text;
    bool made;
  } cases[] = {{"type=\"TALK\";", false},
               {"type=\"COVER ME\";", true},
               {"type=\"NO SUCH TYPE\";", false},
               {"priority=1;", false},
               {"type=\"V WATCH POS\";", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = std::string("version=1;") + c.text;
    QIStrStream in(text.data(), uint32_t(text.size()));
    ParamArchiveLoad ar(in);
    ASSERT_TRUE(ar.IsLoaded());
    Ref<RadioMessage> made = RadioMessage::CreateObject(ar);
    EXPECT_EQ(bool(made), c.made);
  }
  // The loop shows just that something was made; this shows that the name leads to the right
  // class.
  const std::string text = "version=1;type=\"COVER ME\";";
  QIStrStream in(text.data(), uint32_t(text.size()));
  ParamArchiveLoad ar(in);
  Ref<RadioMessage> made = RadioMessage::CreateObject(ar);
  EXPECT_NE(dynamic_cast<RadioMessageCoverMe *>(made.GetRef()), nullptr);
}

// ---- the base keys ----

TEST_F(RadioSaveTest, TheBaseKeysSaveTheTimeOutRelativeToNow) {
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    RadioMessageClear message(A, group);
    message._priority = 3;
    // The clock stands at 100000, so the time-out is 102500 and the saved value is the 2500 ms
    // still to go, written as 2.5 seconds.
    message._timeOut = Now + 2500;
    message._playerMsg = true;
    const std::string saved = SaveMessage(message, binary);
    if (!binary) {
      const size_t type = saved.find("type=\"CLEAR\";"), priority = saved.find("priority=3;"),
                   timeout = saved.find("timeout=2.5;"), player = saved.find("playerMsg=1;");
      // Checking the last key is enough. A missing key gives npos, the largest size_t, so if type,
      // priority or timeout were absent, the comparison with the key after it would fail.
      ASSERT_NE(player, std::string::npos) << saved;
      EXPECT_LT(type, priority);
      EXPECT_LT(priority, timeout);
      EXPECT_LT(timeout, player);
      EXPECT_EQ(saved.find("transmitted"), std::string::npos) << "not written while unset";
    }
    // Loading 700 ms later must give 100700 + 2500 = 103200, so the message keeps its remaining
    // time and not its old deadline.
    Glob().time = Now + 700;
    LSError result;
    Ref<RadioMessage> loaded = LoadMessage(saved, binary, result);
    // Set back before the ASSERT, which may leave the test, and before the second round, whose
    // message again counts from Now.
    Glob().time = Now;
    ASSERT_EQ(result, LSOK);
    ASSERT_NE(dynamic_cast<RadioMessageClear *>(loaded.GetRef()), nullptr);
    EXPECT_EQ(loaded->_priority, 3);
    EXPECT_EQ(loaded->_timeOut, Now + 700 + 2500);
    EXPECT_TRUE(loaded->_playerMsg);
    EXPECT_FALSE(loaded->_transmitted);
  }
}

// ---- every class through a channel's queue ----

TEST_F(RadioSaveTest, EveryClassLoadsBackEqualWithItsLinks) {
  // Keys are pieces of the text form that must appear somewhere in it; their order and nesting are
  // not checked.
  struct Row {
    Ref<RadioMessage> message;
    std::vector<std::string> keys;
  };
  Command confirmCommand(move);
  // The position of a row is used below: 7 is the target message, 8 the subgroup answer, 22 the
  // destroyed object, 25 the target report and 27 the support request. A new row belongs at the
  // end, or these numbers have to move with it. Where a missing key has a default, a row does best
  // with another value: transmit=0 and insideGroup=0 would both read as true if their keys were
  // lost.
  const Row rows[] = {
      {new RadioMessageCommand(group, Units({A, B}), move, true, false),
       {"class Command", "toMainSubgrp=1;", "transmit=0;"}},
      {new RadioMessageFormation(group, subgroup, AI::FormWedge), {"formation=\"WEDGE\";"}},
      {new RadioMessageBehaviour(group, Units({B}), CMStealth), {"behaviour=\"STEALTH\";"}},
      {new RadioMessageOpenFire(group, Units({B}), 1), {"open=\"HOLD FIRE\";"}},
      {new RadioMessageCeaseFire(A, B, false), {"class from", "class to", "insideGroup=0;"}},
      {new RadioMessageLooseFormation(group, Units({B}), true), {"loose=1;"}},
      {new RadioMessageReportStatus(group, Units({A, B})), {"class To"}},
      {new RadioMessageTarget(group, Units({B}), T, true, true, true),
       {"class target", "engage=1;", "fire=1;", "cancelTarget=1;"}},
      {new RadioMessageSubgroupAnswer(subgroup, group, AI::AnswerCommandCompleted, &move, true, B),
       {"class Leader", "answer=\"COMM OK\";", "class cmd", "display=1;", "forceLeader=1;"}},
      {new RadioMessageReturnToFormation(subgroup, B), {"class Leader", "class To"}},
      {new RadioMessageFireStatus(B, true), {"answer=1;"}},
      {new RadioMessageUnitAnswer(B, subgroup, AI::AnswerAmmoLow), {"answer=\"AMMO LOW\";"}},
      {new RadioMessageUnitKilled(A, B), {"class from", "class who"}},
      {new RadioMessageText("TestWave", B, 2.5f), {"wave=\"TestWave\";", "ttl=2.5;", "class sender"}},
      {new RadioMessageText("TestWave", RString("HQ"), 1.0f), {"senderName=\"HQ\";"}},
      {new RadioMessageContact(B, group), {"class From", "class To"}},
      {new RadioMessageUnderFire(B, group), {"class From"}},
      {new RadioMessageClear(B, group), {"class From"}},
      {new RadioMessageRepeatCommand(B, group), {"class From"}},
      {new RadioMessageWhereAreYou(B, group), {"class From"}},
      {new RadioMessageCovering(B, group), {"class From"}},
      {new RadioMessageCoverMe(B, group), {"class From"}},
      {new RadioMessageObjectDestroyed(B, group, tankType), {"vehicleType=\"RadioTank\";"}},
      {new RadioMessageCommandConfirm(B, group, confirmCommand), {"class Command"}},
      {new RadioMessageNotifyCommand(Units({B, A}), group, move), {"class From", "class Command", "class List"}},
      {new RadioMessageReportTarget(B, group, RadioMessageReportTarget::ReportDestroy, {T}),
       {"subject=\"DESTROY\";", "x=", "z=", "class Targets", "items=1;", "class Item0", "class Target"}},
      {new RadioMessageTeam(group, Units({B}), 1), {"team=\"RED\";"}},
      {new RadioMessageSupportAsk(group, ATHeal), {"class from", "supportType=\"Heal\";"}},
      {new RadioMessageSupportConfirm(group), {"class from"}},
      {new RadioMessageSupportReady(group), {"class from"}},
      {new RadioMessageSupportDone(group), {"class from"}},
      {new RadioMessageSupportNotAvailable(group), {"class to"}},
      {new RadioMessageJoin(group, A, Units({B})), {"class Follow", "class To"}},
      {new RadioMessageJoinDone(B, group), {"class From", "class To"}},
      {new RadioMessageWatchAround(group, Units({B})), {"type=\"WATCH AROUND\";"}},
      {new RadioMessageWatchDir(group, Units({B}), Vector3P(0, 0, 1)), {"dir[]={0,0,1};"}},
      {new RadioMessageWatchPos(group, Units({B}), Vector3P(5, 1, 7)), {"pos[]={5,1,7};"}},
      {new RadioMessageWatchTgt(group, Units({B}), T), {"class tgt"}},
      {new RadioMessageWatchAuto(group, Units({B})), {"type=\"WATCH AUTO\";"}},
      {new RadioMessageUnitPos(group, Units({B}), UPMiddle), {"state=\"Middle\";"}},
      {new RadioMessageFormationPos(group, Units({B}), 3), {"state=\"FlankLeft\";"}},
  };
  // Each message alone shows its keys.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.message->GetTypeName());
    const std::string text = SaveMessage(*row.message, false);
    for (const std::string &key : row.keys) EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
  }
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    RadioChannel channel(RadioChannel::KindGroup, ParamEntryPtr());
    // The rows keep their own references, so the same messages can be queued a second time for the
    // binary form.
    for (const Row &row : rows) channel.Transmit(row.message);
    const std::string saved = SaveChannel(channel, binary);
    RadioChannel loaded(RadioChannel::KindGroup, ParamEntryPtr());
    ASSERT_EQ(LoadChannel(saved, binary, loaded), LSOK);
    // An ASSERT, because the loop and the fixed positions below index both lists, and a dropped
    // message would shift those after it.
    ASSERT_EQ(loaded.GetQueued().Size(), int(std::size(rows)));
    for (int i = 0; i < loaded.GetQueued().Size(); ++i) {
      const RadioMessage *original = rows[i].message;
      const RadioMessage *back = loaded.GetQueued()[i];
      SCOPED_TRACE(original->GetTypeName());
      // Compares the exact class; a dynamic_cast would also accept a class derived from the
      // expected one.
      EXPECT_EQ(typeid(*back), typeid(*original));
      EXPECT_EQ(back->GetSender(), original->GetSender());
      EXPECT_EQ(back->GetTo(), original->GetTo());
    }
    // Reaches members that have no reader: a value lost or changed on loading would alter the
    // second save. It works because the clock has not moved, so the relative time-outs come out
    // the same.
    EXPECT_EQ(SaveChannel(loaded, binary), saved) << "every member as it was saved";
    // The links name the same objects as the originals.
    const auto *target = dynamic_cast<const RadioMessageTarget *>(loaded.GetQueued()[7].GetRef());
    ASSERT_NE(target, nullptr);
    // Compared by address: the link has to lead to the live record, not to an equal copy.
    EXPECT_EQ(target->GetTarget(), T);
    const auto *report = dynamic_cast<const RadioMessageReportTarget *>(loaded.GetQueued()[25].GetRef());
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(report->GetTargets().Size(), 1);
    EXPECT_EQ(report->GetTargets()[0].GetLink(), T);
    const auto *answer = dynamic_cast<const RadioMessageSubgroupAnswer *>(loaded.GetQueued()[8].GetRef());
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->GetCommand()._message, int(Command::Move));
    const auto *destroyed = dynamic_cast<const RadioMessageObjectDestroyed *>(loaded.GetQueued()[22].GetRef());
    ASSERT_NE(destroyed, nullptr);
    EXPECT_EQ(destroyed->GetVehicleType(), tankType.GetRef());
    const auto *ask = dynamic_cast<const RadioMessageSupportAsk *>(loaded.GetQueued()[27].GetRef());
    ASSERT_NE(ask, nullptr);
    // The kind of support and the type of the message are separate values, saved as supportType
    // and type; checking both shows that neither was read in place of the other.
    EXPECT_EQ(ask->GetKind(), int(ATHeal));
    EXPECT_EQ(ask->GetType(), RadioMessageSupportAsk::Type);
    channel.CancelAll(nullptr);
    loaded.CancelAll(nullptr);
  }
}

TEST_F(RadioSaveTest, AGroupSavedWithItsQueueFindsItsSubgroupUnitsAndTargetsAgain) {
  RadioChannel &channel = group->GetRadioChannel();
  // The three messages cover the different links: a unit, a target record and a subgroup, each of
  // them beside the group itself.
  channel.Transmit(new RadioMessageCommand(group, Units({B}), move, false, true));
  channel.Transmit(new RadioMessageReportTarget(B, group, RadioMessageReportTarget::ReportNew, {T}));
  channel.Transmit(new RadioMessageFormation(group, subgroup, AI::FormWedge));
  // Units are named by their persons from this version on, so that the
  // group's own queue finds them before its slots are made again.
  ParamArchiveSave save(AIBrain::PersonRefVersion);
  ASSERT_EQ(save.SerializeObject("data", *group, 1), LSOK);
  QOStrStream out;
  ASSERT_TRUE(save.SaveStream(out, false));
  const std::string text(out.Data(), out.DataSize());
  // The loaded group takes the saved one's place, where references find it.
  Ref<AIGroup> loaded = new AIGroup(false);
  // The number 1 has to be free before the new group can take it, and the new group has to be in
  // place before loading starts, since the messages look for their group there. The fixture's
  // reference keeps the old group alive meanwhile.
  center->RemoveGroup(group);
  ASSERT_TRUE(center->AddGroup(loaded, 1));
  QIStrStream in(text.data(), uint32_t(text.size()));
  ParamArchiveLoad ar(in);
  ASSERT_EQ(ar.SerializeObject("data", *loaded, 1), LSOK) << text;
  ar.SetPass(2);
  ASSERT_EQ(ar.SerializeObject("data", *loaded, 1), LSOK) << text;
  const RadioChannel &back = loaded->GetRadioChannel();
  ASSERT_EQ(back.GetQueued().Size(), 3);
  const auto *command = dynamic_cast<const RadioMessageCommand *>(back.GetQueued()[0].GetRef());
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->GetGroup(), loaded.GetRef());
  ASSERT_EQ(command->GetRecipients().Size(), 1);
  // The unit is the same object as before, because it is found through its person in the world and
  // not made from the archive.
  EXPECT_EQ(command->GetRecipients()[0].GetLink(), B);
  const auto *report = dynamic_cast<const RadioMessageReportTarget *>(back.GetQueued()[1].GetRef());
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->GetGroup(), loaded.GetRef());
  ASSERT_EQ(report->GetTargets().Size(), 1);
  ASSERT_GT(loaded->GetTargetList().Count(), 0);
  // Here the expected record is not T, which belongs to the group that was saved. A link to T
  // would mean that the reference was resolved in the old group.
  EXPECT_EQ(report->GetTargets()[0].GetLink(), loaded->GetTargetList().Get(0)) << "the loaded group's record";
  const auto *formation = dynamic_cast<const RadioMessageFormation *>(back.GetQueued()[2].GetRef());
  ASSERT_NE(formation, nullptr);
  EXPECT_EQ(formation->GetSubgroup(), loaded->GetMainSubgroup());
  EXPECT_EQ(formation->GetFormation(), int(AI::FormWedge));
  // The units go back to the fixture's group.
  loaded->GetRadioChannel().CancelAll(nullptr);
  // Both queues are emptied before the units move, and the units leave the loaded subgroup before
  // they join the old one. The destructor takes them out of the fixture's subgroup, so they have
  // to be back there when the test ends.
  channel.CancelAll(nullptr);
  loaded->GetTargetList().Clear();
  for (const Ref<AIUnit> &unit : units) loaded->GetMainSubgroup()->RemoveUnit(unit);
  for (const Ref<AIUnit> &unit : units) subgroup->AddUnit(unit);
  // Gives up the number 1 again, so that the fixture's group can return to it.
  center->RemoveGroup(loaded);
  ASSERT_TRUE(center->AddGroup(group, 1));
}

// ---- defaults and failures ----

TEST_F(RadioSaveTest, MissingKeysTakeTheirDefaults) {
  using aitest::Replaced;
  // One message, the key to cut from its saved text, the archive version to save in, and a check
  // of the loaded result. The check may use static_cast because the type key is left in the text.
  struct Case {
    Ref<RadioMessage> message;
    std::string remove;
    int32_t version;
    std::function<void(const RadioMessage &)> check;
  };
  // Each message is built with a value other than the default, or the check would pass even with
  // the key still read. For example, the fire order is saved as 0, NEVER FIRE, and has to come
  // back as 2.
  const Case cases[] = {
      {new RadioMessageCommand(group, Units({B}), move, true, false), "transmit=0;", 2,
       [](const RadioMessage &m) { EXPECT_TRUE(static_cast<const RadioMessageCommand &>(m).IsTransmit()); }},
      {new RadioMessageCommand(group, Units({B}), move, true, false), "toMainSubgrp=1;", 2,
       [](const RadioMessage &m) { EXPECT_FALSE(static_cast<const RadioMessageCommand &>(m).IsToMainSubgroup()); }},
      {new RadioMessageSubgroupAnswer(subgroup, group, AI::AnswerCommandFailed, &move, false, nullptr), "", 1,
       [](const RadioMessage &m) {
         EXPECT_EQ(static_cast<const RadioMessageSubgroupAnswer &>(m).GetCommand()._message, int(Command::NoCommand));
       }},
      {new RadioMessageCeaseFire(A, B, false), "insideGroup=0;", 2,
       [](const RadioMessage &m) { EXPECT_TRUE(static_cast<const RadioMessageCeaseFire &>(m).GetFlag()); }},
      {new RadioMessageBehaviour(group, Units({B}), CMStealth), "behaviour=\"STEALTH\";", 2,
       [](const RadioMessage &m) { EXPECT_EQ(static_cast<const RadioMessageBehaviour &>(m).GetValue(), int(CMAware)); }},
      {new RadioMessageOpenFire(group, Units({B}), 0), "open=\"NEVER FIRE\";", 2,
       [](const RadioMessage &m) { EXPECT_EQ(static_cast<const RadioMessageOpenFire &>(m).GetValue(), 2); }},
      {new RadioMessageUnitPos(group, Units({B}), UPDown), "state=\"Down\";", 2,
       [](const RadioMessage &m) { EXPECT_EQ(static_cast<const RadioMessageUnitPos &>(m).GetValue(), int(UPAuto)); }},
      {new RadioMessageSupportAsk(group, ATRepair), "supportType=\"Repair\";", 2,
       [](const RadioMessage &m) { EXPECT_EQ(static_cast<const RadioMessageSupportAsk &>(m).GetKind(), int(ATNone)); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message->GetTypeName() + (" without " + c.remove));
    std::string text = SaveMessage(*c.message, false, c.version);
    // The case with nothing to cut is the one of version 1, where the command is missing because
    // it was never written.
    if (!c.remove.empty()) text = Replaced(text, c.remove, "");
    if (c.version == 1) EXPECT_EQ(text.find("class cmd"), std::string::npos) << "not written below version 2";
    LSError result;
    Ref<RadioMessage> loaded = LoadMessage(text, false, result);
    ASSERT_EQ(result, LSOK) << text;
    ASSERT_TRUE(loaded);
    c.check(*loaded);
  }
}

TEST_F(RadioSaveTest, AMissingKeyWithoutDefaultFailsAndTheChannelDropsThatMessage) {
  using aitest::Replaced;
  // The statement is the source text of the failing check as it appears in the log. Renaming a
  // member or changing the call in Serialize therefore means changing it here too.
  struct Case {
    Ref<RadioMessage> message;
    std::string remove;
    std::string statement;
  } cases[] = {
      {new RadioMessageUnitAnswer(B, subgroup, AI::AnswerAmmoLow), "answer=\"AMMO LOW\";",
       "ar.SerializeEnum(\"answer\", _answer, 1, AnswerNames)"},
      {new RadioMessageClear(B, group), "timeout=", "ar.SerializeTime(\"timeout\", timeout, 1)"},
      {new RadioMessageText("TestWave", B, 2.5f), "ttl=2.5;", "ar.Serialize(\"ttl\", _timeToLive, 1)"},
      {new RadioMessageReportTarget(B, group, RadioMessageReportTarget::ReportNew, {T}), "\nx=",
       "ar.Serialize(\"x\", _x, 1)"},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.remove);
    std::string text = SaveMessage(*c.message, false);
    size_t at = text.find(c.remove);
    ASSERT_NE(at, std::string::npos) << text;
    // The search for x= starts with a line break so that it can't match the end of a longer key.
    // The break itself is stepped over and stays in the text.
    if (text[at] == '\n') ++at;
    // Cuts from the key through its semicolon, so a case may give the key alone when the value
    // isn't spelled out, as for timeout=. For ttl=2.5; this removes eight characters.
    text.erase(at, text.find(';', at) + 1 - at);
    lines.lines.clear();
    LSError result;
    Ref<RadioMessage> loaded = LoadMessage(text, false, result);
    EXPECT_EQ(result, LSNoEntry);
    EXPECT_TRUE(lines.Has(c.statement)) << c.statement;
  }
  // In a queue the failing message is dropped and the others stay.
  RadioChannel channel(RadioChannel::KindGroup, ParamEntryPtr());
  // The message to be broken stands in the middle, so the result shows that loading goes on after
  // it and that the neighbours keep their order.
  channel.Transmit(new RadioMessageClear(A, group));
  channel.Transmit(new RadioMessageUnitAnswer(B, subgroup, AI::AnswerAmmoLow));
  channel.Transmit(new RadioMessageCoverMe(B, group));
  const std::string saved = Replaced(SaveChannel(channel, false), "answer=\"AMMO LOW\";", "");
  RadioChannel loaded(RadioChannel::KindGroup, ParamEntryPtr());
  lines.lines.clear();
  // The channel reports success although one message failed; the log is what tells of the loss.
  ASSERT_EQ(LoadChannel(saved, false, loaded), LSOK);
  ASSERT_EQ(loaded.GetQueued().Size(), 2);
  EXPECT_EQ(loaded.GetQueued()[0]->GetType(), RadioMessageClear::Type);
  EXPECT_EQ(loaded.GetQueued()[1]->GetType(), RadioMessageCoverMe::Type);
  EXPECT_TRUE(lines.Has("arCls.Serialize(buffer, value[i], minVersion)"));
  channel.CancelAll(nullptr);
  loaded.CancelAll(nullptr);
}

TEST_F(RadioSaveTest, ATargetListCountAboveItsEntriesFailsWithoutSizingTheList) {
  RadioMessageReportTarget message(B, group, RadioMessageReportTarget::ReportNew, {T});
  // The text has a single entry, Item0. A count of 2 is just one too many, 2147483647 is the
  // largest int32_t and would ask for an enormous list if the count were believed, and -1 is no
  // size at all.
  for (const char *count : {"items=2;", "items=2147483647;", "items=-1;"}) {
    SCOPED_TRACE(count);
    const std::string text = aitest::Replaced(SaveMessage(message, false), "items=1;", count);
    lines.lines.clear();
    LSError result;
    Ref<RadioMessage> loaded = LoadMessage(text, false, result);
    EXPECT_EQ(result, LSNoEntry);
    EXPECT_TRUE(lines.Has("ar.SerializeArrayOfClasses(\"Targets\", items, 1)"));
    const auto *report = dynamic_cast<const RadioMessageReportTarget *>(loaded.GetRef());
    ASSERT_NE(report, nullptr);
    // The message object exists despite the failure, and its list must not have grown to the
    // claimed count.
    EXPECT_EQ(report->GetTargets().Size(), 0);
  }
}

TEST_F(RadioSaveTest, AnEnumNameOutsideItsTableLoadsAndIsLeftToTheMessagesChecks) {
  struct Case {
    Ref<RadioMessage> message;
    std::string key;
  } cases[] = {
      {new RadioMessageBehaviour(group, Units({B}), CMStealth), "behaviour="},
      {new RadioMessageOpenFire(group, Units({B}), 1), "open="},
      {new RadioMessageUnitPos(group, Units({B}), UPMiddle), "state="},
      {new RadioMessageFormationPos(group, Units({B}), 3), "state="},
      {new RadioMessageFormation(group, subgroup, AI::FormWedge), "formation="},
      {new RadioMessageTeam(group, Units({B}), 1), "team="},
      {new RadioMessageUnitAnswer(B, subgroup, AI::AnswerAmmoLow), "answer="},
      {new RadioMessageSubgroupAnswer(subgroup, group, AI::AnswerCommandFailed, &move, true, B), "answer="},
      {new RadioMessageSupportAsk(group, ATHeal), "supportType="},
      {new RadioMessageReportTarget(B, group, RadioMessageReportTarget::ReportDestroy, {T}), "subject="},
  };
  // Read before the loop, as the first case applies a behaviour order to B.
  const int behaviour = B->GetCombatModeMajor();
  for (Case &c : cases) {
    SCOPED_TRACE(c.message->GetTypeName());
    std::string text = SaveMessage(*c.message, false);
    const size_t at = text.find(c.key);
    ASSERT_NE(at, std::string::npos) << text;
    // Replaces up to the semicolon but not the semicolon itself, so behaviour="STEALTH"; becomes
    // behaviour="NO SUCH NAME"; and the text still parses.
    text.replace(at, text.find(';', at) - at, c.key + "\"NO SUCH NAME\"");
    lines.lines.clear();
    LSError result;
    Ref<RadioMessage> loaded = LoadMessage(text, false, result);
    // Unlike a missing key, an unknown name doesn't stop the loading; it is logged, and the code
    // that uses the value has to cope with it.
    ASSERT_EQ(result, LSOK);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(lines.Has("Unknown enum value NO SUCH NAME"));
    // What the channel asks of a message and its effect run on the value.
    RadioSentence sentence;
    (void)loaded->PrepareSentence(sentence);
    (void)loaded->GetCategory();
    // Called directly, without a channel speaking the message. No result is expected of these
    // calls except that they return with a value outside the table.
    loaded->OnTransmitted(RadioChannel::KindGroup);
  }
  EXPECT_EQ(B->GetCombatModeMajor(), behaviour) << "a behaviour outside the table is not applied";
  // The effects above may have queued messages on the group's own channel, and these would still
  // refer to its units.
  group->GetRadioChannel().CancelAll(nullptr);
}

// ---- a loaded queue is spoken ----

TEST_F(RadioSaveTest, ALoadedQueueIsSpokenInOrderAndTakesEffectWhenSaid) {
  RadioChannel channel(RadioChannel::KindGroup, ParamEntryPtr());
  channel.Transmit(new RadioMessageCommand(group, Units({B}), move, true, true));
  channel.Transmit(new RadioMessageReportTarget(B, group, RadioMessageReportTarget::ReportNew, {T}));
  channel.Transmit(new RadioMessageText("TestWave", RString("HQ"), 1.0f));
  const std::string saved = SaveChannel(channel, false);
  // The original queue is dropped unspoken, so an effect seen later can come only from the loaded
  // one.
  channel.CancelAll(nullptr);
  RadioChannel loaded(RadioChannel::KindGroup, ParamEntryPtr());
  ASSERT_EQ(LoadChannel(saved, false, loaded), LSOK);
  ASSERT_FALSE(subgroup->HasCommand(Command::Move)) << "nothing takes effect on loading";
  std::vector<int> spoken;
  // Three steps start the three messages and a fourth ends the last one. The limit keeps a queue
  // that never goes idle from hanging the test.
  for (int step = 0; step < 4 && !loaded.IsIdle(); ++step) {
    loaded.NextMessage(nullptr);
    if (const RadioMessage *current = loaded.GetActualMessage()) spoken.push_back(current->GetType());
    // True in the second step: the command has just ended and taken effect, while the report has
    // started but not ended, so the target's delay must still be Never.
    if (spoken.size() == 2) {
      EXPECT_TRUE(subgroup->HasCommand(Command::Move)) << "the command took effect once said";
      EXPECT_EQ(T->delay, Time::Never()) << "the report is being said";
    }
  }
  EXPECT_EQ(spoken, (std::vector<int>{RadioMessageCommand::Type, RadioMessageReportTarget::Type,
                                      RadioMessageText::Type}));
  // The report took effect when the text message followed it. The clock stood at Now throughout,
  // so the delay counts from there.
  EXPECT_EQ(T->delay, Time(Now + RadioMessageReportTarget::KnownAfterMs));
  loaded.CancelAll(nullptr);
}

} // namespace radiosavetest
