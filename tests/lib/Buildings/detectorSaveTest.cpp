// Triggers in saved games and network messages, and the bounds on what
// peers and scripts hand them.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <variant>
#include <regex>
#include <string>

#include "lib/Entities/vehicleCreators.hpp"
#include "tests/lib/Buildings/detectorFixtures.hpp"
#include "tests/lib/archiveText.hpp"

namespace detectorsavetest {

using detectortest::DetectorTest;
using detectortest::ThreatTestType;
using detectortest::TriggerNetwork;

// The text without the line of the key (a "key=value;" line).
std::string WithoutKey(const std::string &text, const std::string &key) {
  // Matching from the start of a line, after any tabs, keeps a short key such as "a" from hitting
  // the end of a longer name. The newline before the key goes with it, the one after it stays. The
  // key is pasted into the pattern as it is, so it must hold no regex metacharacters.
  return std::regex_replace(text, std::regex("(^|\n)\t*" + key + "=[^\n]*;"), "");
}

// The text without the class of the name and everything in it.
std::string WithoutClass(const std::string &text, const std::string &name) {
  const size_t start = text.find("class " + name);
  // An unknown name gives the text back unchanged, so a load that is meant to miss a class would
  // then see the complete text.
  if (start == std::string::npos) return text;
  size_t at = text.find('{', start);
  int depth = 0;
  // Counts braces from the first one after the name, so classes nested inside go too. For "class X
  // { class Y { }; };" the depth runs 1, 2, 1, 0 and the loop stops at the last brace; the
  // semicolon behind it is cut as well.
  for (; at < text.size(); ++at) {
    if (text[at] == '{') ++depth;
    if (text[at] == '}' && --depth == 0) break;
  }
  const size_t end = text.find(';', at) + 1;
  return text.substr(0, start) + text.substr(end);
}

class DetectorSaveTest : public DetectorTest {
public:
  // A trigger with every member away from its default: counting down and
  // active, with a group, synchronisations, effects and a variable.
  Ref<Detector> Busy() {
    // The group joins centre 1 before the trigger refers to it, and the fixture keeps a reference
    // so that tests can compare the loaded pointer with groups[0].
    Ref<AIGroup> group = new AIGroup;
    centers[1]->AddGroup(group, 4);
    groups.push_back(group);
    Ref<Detector> trigger = NewTrigger();
    trigger->SetStatements("true", "", "");
    // Three equal timeouts leave nothing to chance: the countdown started by the next step is
    // exactly 5 s. The condition "true" starts it without any unit in the area.
    trigger->SetTimeout(5, 5, 5, true);
    Step(*trigger);
    // Activated by hand while the countdown still runs, which gives the saved trigger both states
    // at once. Stepping it to the end of the countdown would leave it active but no longer
    // counting.
    trigger->OnActivate(trigger);
    trigger->SetArea(10, 40, 30, true);
    // The group has to be assigned before the kind is set, because SetActivation refuses a group
    // kind on a trigger that has nothing assigned.
    trigger->AssignGroup(group);
    trigger->SetActivation(ASAGroup, ASATGuerrilaDetected, false);
    trigger->SetTimeout(1, 2, 3, false);
    trigger->SetAction(ASTEnd1);
    trigger->SetText(RString("gate"));
    // Set after the activation above, so "opened = 1" has not run yet when Busy returns. A test
    // that finds "opened" set knows that its own activation did it.
    trigger->SetStatements("this && true", "opened = 1", "closed = 1");
    trigger->Synchronizations().Add(2);
    trigger->Synchronizations().Add(9);
    trigger->Effects().sound = RString("hello");
    trigger->Effects().titleType = ArcadeEffects::TitleText;
    trigger->Effects().titleEffect = TitBlackIn;
    trigger->Effects().title = RString("over");
    trigger->GetVars()->VarSet("counter", GameValue(3.0f));
    return trigger;
  }
  std::vector<Ref<AIGroup>> groups;
};

TEST_F(DetectorSaveTest, EveryKeyRoundTripsAndLoadingCompilesAndRecomputes) {
  Ref<Detector> trigger = Busy();
  const std::string text = testsupport::ArchiveSaveText(*trigger);
  // The enumerations are written by name and the countdown as the seconds that remain, here 5, not
  // as a point in time.
  for (const char *line : {"activationBy=\"GROUP\";", "activationType=\"GUER D\";", "action=\"END1\";",
                           "countdown=5;", "text=\"gate\";", "expCond=\"this && true\";", "sound=\"hello\";",
                           "titleEffect=\"BLACK IN\";"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_NE(text.find("class assignedGroup"), std::string::npos);
  EXPECT_NE(text.find("class Variables"), std::string::npos);

  // Moving the clock between saving and loading shows that the countdown is relative: the 5 s left
  // are added to the new time, giving the 65000 ms expected below.
  Glob().time = 60000;
  Ref<Detector> loaded = NewTrigger(Vector3P(0, 0, 0));
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  // Busy asked for extents 10 and 40; SetArea stored the longer one as a, so 40 and 10 come back
  // and the focus is the root of 1600 - 100.
  EXPECT_FLOAT_EQ(loaded->GetA(), 40);
  EXPECT_FLOAT_EQ(loaded->GetB(), 10);
  EXPECT_FLOAT_EQ(loaded->GetFocus(), std::sqrt(1500.0f));
  EXPECT_FLOAT_EQ(loaded->GetSinAngle(), trigger->GetSinAngle());
  EXPECT_FLOAT_EQ(loaded->GetCosAngle(), trigger->GetCosAngle());
  EXPECT_TRUE(loaded->IsRectangular());
  EXPECT_EQ(loaded->GetActivationBy(), ASAGroup);
  EXPECT_EQ(loaded->GetActivationType(), ASATGuerrilaDetected);
  EXPECT_FALSE(loaded->IsRepeating());
  EXPECT_FALSE(loaded->IsInterruptable());
  EXPECT_FLOAT_EQ(loaded->GetTimeoutMid(), 2);
  EXPECT_EQ(loaded->GetAction(), ASTEnd1);
  // Compared by pointer: the reference in the text must resolve to the group that already lives in
  // the centre, not to a new one.
  EXPECT_EQ(loaded->GetAssignedGroup(), groups[0].GetRef());
  EXPECT_STREQ(loaded->GetText().Data(), "gate");
  ASSERT_EQ(loaded->Synchronizations().Size(), 2);
  EXPECT_EQ(loaded->Synchronizations()[1], 9);
  EXPECT_STREQ(loaded->Effects().sound.Data(), "hello");
  EXPECT_EQ(loaded->Effects().titleEffect, TitBlackIn);
  EXPECT_TRUE(loaded->IsActive());
  EXPECT_TRUE(loaded->IsCountdownActive());
  EXPECT_EQ(loaded->GetCountdown().Ms(), 65000);
  GameValue counter;
  ASSERT_TRUE(loaded->GetVars()->VarGet("counter", counter));
  EXPECT_FLOAT_EQ(counter.GetScalar(), 3);
  // The statements were compiled as they loaded.
  loaded->OnActivate(loaded);
  EXPECT_FLOAT_EQ(Mission("opened").GetScalar(), 1);
}

TEST_F(DetectorSaveTest, MissingAndFailingKeys) {
  Ref<Detector> trigger = Busy();
  const std::string text = testsupport::ArchiveSaveText(*trigger);

  // "cosAngle" defaults to the root of 1 - sin^2.
  Ref<Detector> noCos = NewTrigger();
  ASSERT_EQ(testsupport::ArchiveLoadText(WithoutKey(text, "cosAngle"), *noCos), LSOK);
  const float sin = trigger->GetSinAngle();
  // The expected value is built from the sine, not taken from the saved cosine: a root is not
  // negative, so the sign of the original cosine cannot be recovered.
  EXPECT_FLOAT_EQ(noCos->GetCosAngle(), std::sqrt(1 - sin * sin));
  // Without "Variables" the load succeeds; without "Effects" it fails with 3.
  Ref<Detector> noVariables = NewTrigger();
  EXPECT_EQ(testsupport::ArchiveLoadText(WithoutClass(text, "Variables"), *noVariables), LSOK);
  Ref<Detector> noEffects = NewTrigger();
  EXPECT_EQ(testsupport::ArchiveLoadText(WithoutClass(text, "Effects"), *noEffects), 3);

  // A failing key reports its statement; the entity part reports itself.
  lines.lines.clear();
  Ref<Detector> noA = NewTrigger();
  // "a" is a key of the trigger's own part, so the report below quotes the very call that failed.
  // The captured lines were cleared just before, and the later checks each count a different
  // statement, so one clearing serves them all.
  EXPECT_EQ(testsupport::ArchiveLoadFirstPass(WithoutKey(text, "a"), *noA), LSNoEntry);
  EXPECT_EQ(lines.Count("report: Error in statement: ar.Serialize(\"a\", _a, 1)"), 1)
      << (lines.lines.empty() ? "" : lines.lines.back());
  Ref<Detector> noTimeout = NewTrigger();
  EXPECT_EQ(testsupport::ArchiveLoadFirstPass(WithoutKey(text, "timeoutMid"), *noTimeout), LSNoEntry);
  EXPECT_EQ(lines.Count("report: Error in statement: ar.Serialize(\"timeoutMid\", _timeoutMid, 1)"), 1);
  Ref<Detector> noEntity = NewTrigger();
  // "oid" is read by the base class. The test asks just for a failure here, not for a particular
  // code, and the report names the call to the base, not the key.
  EXPECT_NE(testsupport::ArchiveLoadFirstPass(WithoutKey(text, "oid"), *noEntity), LSOK);
  EXPECT_EQ(lines.Count("report: Error in statement: base::Serialize(ar)"), 1);
}

// ---- network ----

constexpr const char *DetectorConfig = R"(
class CfgNonAIVehicles {
  class EmptyDetector { scope = 2; simulation = "detector"; };
  class Spinner { scope = 2; simulation = "animator"; };
};
)";

// Pairs a message with the format of its type. It owns the message and borrows the format.
// Contexts get a raw pointer to the message, so this object must outlive them. Filling it through
// a sending context and then reading it through a receiving one passes the data across without a
// real connection.
struct DetectorMessage {
  explicit DetectorMessage(int32_t type) : message(CreateNetworkMessage(type)), format(GetNetworkMessageFormat(type)) {}
  NetworkMessageContext Context(NetworkMessageClass cls, bool sending) {
    return NetworkMessageContext(message.get(), format, cls, sending);
  }
  std::unique_ptr<NetworkMessage> message;
  const NetworkMessageFormat *format;
};

TEST_F(DetectorSaveTest, TheMessageTypesAndFormatsWithTheirDefaults) {
  // The configuration must be in place before the entity is made, since "EmptyDetector" is looked
  // up there and its simulation "detector" decides that a trigger comes out.
  Use(DetectorConfig);
  Ref<Object> made = NewNonAIVehicle("EmptyDetector");
  Detector *trigger = AsDetector(made.GetRef());
  ASSERT_NE(trigger, nullptr);
  EXPECT_FLOAT_EQ(trigger->GetSimulationPrecision(), 0.5f);
  // Literal numbers instead of the enumerators, so that renumbering the message types makes the
  // test fail.
  EXPECT_EQ(trigger->GetNMType(NMCCreate), 68);
  EXPECT_EQ(trigger->GetNMType(NMCUpdateGeneric), 69);
  EXPECT_EQ(trigger->GetNMType(NMCUpdatePosition), 67);
  EXPECT_EQ(trigger->GetNMType(NMCUpdateDamage), 215);

  const NetworkMessageFormat *create = GetNetworkMessageFormat(NMTCreateDetector);
  ASSERT_NE(create, nullptr);
  // The trigger's own items start right behind the last inherited one. If "hierParent" were not
  // found, the check on first below would stop the test before the format is indexed.
  const int first = create->FindItem("hierParent") + 1;
  // The order counts: entry i is compared with the format item at first + i. The int32_t casts
  // pick the integer alternative of the variant.
  struct {
    const char *name;
    NetworkValue value;
  } const items[] = {
      {"a", 50.0f},           {"b", 50.0f},           {"sinAngle", 0.0f},       {"cosAngle", 1.0f},
      {"rectangular", false}, {"activationBy", int32_t(0)}, {"activationType", int32_t(0)}, {"repeating", false},
      {"timeoutMin", 50.0f},  {"timeoutMid", 50.0f},  {"timeoutMax", 50.0f},    {"interruptable", false},
      {"action", int32_t(0)}, {"assignedStatic", int32_t(-1)}, {"assignedVehicle", int32_t(-1)}, {"text", RString()},
      {"expCond", RString("this")}, {"expActiv", RString()}, {"expDesactiv", RString()},
  };
  ASSERT_GT(first, 0);
  for (int i = 0; i < int(std::size(items)); ++i) {
    const NetworkFormatItem &item = (*create)[first + i];
    EXPECT_STREQ(item.name.Data(), items[i].name);
    // The alternatives must agree before the values are read, because std::get throws on the wrong
    // one. Strings are then compared by their text, the other kinds by value.
    ASSERT_EQ(item.defaultValue.index(), items[i].value.index()) << items[i].name;
    if (const auto *text = std::get_if<RString>(&items[i].value)) {
      EXPECT_STREQ(std::get<RString>(item.defaultValue).Data(), text->Data()) << items[i].name;
    }
    if (const auto *number = std::get_if<float>(&items[i].value)) {
      EXPECT_EQ(std::get<float>(item.defaultValue), *number) << items[i].name;
    }
    if (const auto *whole = std::get_if<int32_t>(&items[i].value)) {
      EXPECT_EQ(std::get<int32_t>(item.defaultValue), *whole) << items[i].name;
    }
    if (const auto *flag = std::get_if<bool>(&items[i].value)) {
      EXPECT_EQ(std::get<bool>(item.defaultValue), *flag) << items[i].name;
    }
  }
  // The table has 19 entries, so the synchronisations stand at first + 19 and the effects at first
  // + 20. They are checked apart, as an array and a nested message.
  const NetworkFormatItem &syncs = (*create)[first + int(std::size(items))];
  EXPECT_STREQ(syncs.name.Data(), "synchronizations");
  EXPECT_EQ(syncs.type, NDTIntArray);
  const NetworkFormatItem &effects = (*create)[first + int(std::size(items)) + 1];
  EXPECT_STREQ(effects.name.Data(), "effects");
  EXPECT_EQ(effects.type, NDTObject);
  EXPECT_EQ(std::get<NetworkNestedMessage>(effects.defaultValue).type, 166);
  const NetworkMessageFormat *update = GetNetworkMessageFormat(NMTUpdateDetector);
  ASSERT_NE(update, nullptr);
  EXPECT_EQ(update->FindItem("assignedGroup"), update->Size() - 1);
  EXPECT_EQ((*update)[update->Size() - 1].type, NDTRef);
  EXPECT_GE(update->FindItem("targetSide"), 0);
}

TEST_F(DetectorSaveTest, ACreatedTriggerTakesEveryItemJoinsTheTriggersAndBlocksItsSynchronisations) {
  Use(DetectorConfig);
  Ref<Object> made = NewNonAIVehicle("EmptyDetector");
  Detector *original = AsDetector(made.GetRef());
  ASSERT_NE(original, nullptr);
  original->SetPosition(Vector3P(30, 0, 40));
  original->SetArea(10, 40, 0, false);
  original->SetActivation(ASAWest, ASATNotPresent, false);
  original->SetTimeout(1, 2, 3, true);
  original->SetAction(ASTLoose);
  // AssignStatic also turns the kind into ASAStatic. Setting the west kind again on the next line
  // drops the object, so 0 is sent and the copy is expected to have 0.
  original->AssignStatic(ObjectId(-9));
  original->SetActivation(ASAWest, ASATNotPresent, false);
  original->SetText(RString("gate"));
  original->SetStatements("true", "arrived = 1", "");
  original->Synchronizations().Add(3);
  original->Effects().sound = RString("hello");

  DetectorMessage message(NMTCreateDetector);
  auto send = message.Context(NMCCreate, true);
  ASSERT_EQ(original->TransferMsg(send), TMOK);
  auto &data = dynamic_cast<NetworkMessageCreateDetector &>(*message.message);
  EXPECT_STREQ(data.type.Data(), "EmptyDetector");
  EXPECT_FLOAT_EQ(data.a, 40);
  EXPECT_EQ(data.activationBy, ASAWest);
  ASSERT_NE(data.effects.message, nullptr);
  // The focus is not sent: the receiver recomputes it.
  data.sinAngle = 0;
  data.cosAngle = 1;

  // A second context over the same message, now reading: the copy is built from what the original
  // wrote, plus the two angle values changed above.
  auto receive = message.Context(NMCCreate, false);
  Ref<Entity> copy = Detector::CreateObject(receive);
  Detector *trigger = AsDetector(copy.GetRef());
  ASSERT_NE(trigger, nullptr);
  EXPECT_FLOAT_EQ(trigger->GetA(), 40);
  EXPECT_FLOAT_EQ(trigger->GetFocus(), std::sqrt(1500.0f));
  EXPECT_EQ(trigger->GetActivationBy(), ASAWest);
  EXPECT_EQ(trigger->GetActivationType(), ASATNotPresent);
  EXPECT_TRUE(trigger->IsInterruptable());
  EXPECT_EQ(trigger->GetAction(), ASTLoose);
  EXPECT_EQ(trigger->GetAssignedStatic().Encode(), 0);
  EXPECT_STREQ(trigger->GetText().Data(), "gate");
  EXPECT_STREQ(trigger->Effects().sound.Data(), "hello");
  // The original merely listed the number 3. Receiving the message has to create that entry in the
  // world, which then blocks until the copy is activated.
  ASSERT_NE(world.GetSynchronization(3), nullptr);
  EXPECT_TRUE(world.GetSynchronization(3)->IsSensorBlocking(trigger));
  // The original was made directly and did not join the triggers, so the received copy is the
  // single entry.
  ASSERT_EQ(world.SensorsMap().Size(), 1);
  EXPECT_EQ(world.SensorsMap()[0].GetLink(), trigger);
  EXPECT_FALSE(trigger->IsLocal());
  // The statements arrived compiled.
  trigger->OnActivate(trigger);
  EXPECT_FLOAT_EQ(Mission("arrived").GetScalar(), 1);
  EXPECT_FALSE(world.GetSynchronization(3)->IsSensorBlocking(trigger));

  // "assignedStatic" is taken as it comes.
  data.assignedStatic = -1;
  // The same message is read again with another static id. The second copy joins the triggers too,
  // which leaves one entry after the first is removed below.
  auto again = message.Context(NMCCreate, false);
  Ref<Entity> second = Detector::CreateObject(again);
  ASSERT_NE(AsDetector(second.GetRef()), nullptr);
  EXPECT_EQ(AsDetector(second.GetRef())->GetAssignedStatic().Encode(), -1);

  // Removing a trigger takes it out of the triggers before it goes.
  trigger->Remove();
  EXPECT_TRUE(trigger->IsMarkedForDelete());
  ASSERT_EQ(world.SensorsMap().Size(), 1);
  EXPECT_EQ(world.SensorsMap()[0].GetLink(), second.GetRef());

  // A message that makes something else gives nothing.
  data.type = RString("Spinner");
  // The "animator" simulation yields an entity that is not a trigger; the result is null and the
  // list of triggers must not grow.
  auto other = message.Context(NMCCreate, false);
  EXPECT_EQ(Detector::CreateObject(other).GetRef(), nullptr);
  EXPECT_EQ(world.SensorsMap().Size(), 1);
}

TEST_F(DetectorSaveTest, TheUpdateCarriesTheEntityAndTheGroupReference) {
  Use(DetectorConfig);
  Ref<Object> made = NewNonAIVehicle("EmptyDetector");
  Detector *trigger = AsDetector(made.GetRef());
  ASSERT_NE(trigger, nullptr);
  TriggerNetwork network;
  Ref<AIGroup> group = new AIGroup;
  // The group travels as its network id, so creator 2 and id 7 are what the message must hold.
  group->SetNetworkId(NetworkId{2, 7});
  trigger->AssignGroup(group);
  DetectorMessage message(NMTUpdateDetector);
  auto send = message.Context(NMCUpdateGeneric, true);
  EXPECT_EQ(trigger->TransferMsg(send), TMOK);
  const auto &sent = dynamic_cast<NetworkMessageUpdateDetector &>(*message.message);
  EXPECT_EQ(sent.assignedGroup.creator, 2);
  EXPECT_EQ(sent.assignedGroup.id, 7);
  // Received where the manager knows the group, the reference names it; where
  // it knows none, the trigger has no group.
  trigger->AssignGroup(nullptr);
  // The trigger's group was cleared and the manager told about the object, so the pointer found
  // afterwards can have come from the message alone.
  network.objects.push_back(group.GetRef());
  auto receive = message.Context(NMCUpdateGeneric, false);
  EXPECT_EQ(trigger->TransferMsg(receive), TMOK);
  EXPECT_EQ(trigger->GetAssignedGroup(), group.GetRef());
  network.objects.clear();
  auto receiveUnknown = message.Context(NMCUpdateGeneric, false);
  // An unknown reference is no transfer error: the call still answers TMOK and the earlier group
  // is replaced by null.
  EXPECT_EQ(trigger->TransferMsg(receiveUnknown), TMOK);
  EXPECT_EQ(trigger->GetAssignedGroup(), nullptr);
  // A creation context of another class is reported and the transfer goes
  // on with what the message has.
  DetectorMessage vehicle(NMTCreateVehicle);
  auto wrong = vehicle.Context(NMCCreate, true);
  (void)trigger->TransferMsg(wrong);
  EXPECT_TRUE(lines.Has("Assertion failed 'dynamic_cast<NetworkMessageCreateDetector *>(ctx.GetNetworkMessage())'"));
}

// ---- bounds ----

TEST_F(DetectorSaveTest, PeersSynchronisationIdsOutsideTheTableAreIgnored) {
  Use(DetectorConfig);
  Ref<Object> made = NewNonAIVehicle("EmptyDetector");
  Detector *original = AsDetector(made.GetRef());
  ASSERT_NE(original, nullptr);
  DetectorMessage message(NMTCreateDetector);
  auto send = message.Context(NMCCreate, true);
  ASSERT_EQ(original->TransferMsg(send), TMOK);
  auto &data = dynamic_cast<NetworkMessageCreateDetector &>(*message.message);
  // The three ids outside the table come first and the last valid one, 65535, at the end, so the
  // test also shows that a refused id does not stop the ones behind it. The table then has 65535 +
  // 1 entries.
  data.synchronizations.Add(2000000000);
  data.synchronizations.Add(-1);
  data.synchronizations.Add(65536);
  data.synchronizations.Add(65535);
  auto receive = message.Context(NMCCreate, false);
  Ref<Entity> copy = Detector::CreateObject(receive);
  ASSERT_NE(copy.GetRef(), nullptr);
  EXPECT_EQ(world.NSynchronizations(), 65536);
  EXPECT_TRUE(world.GetSynchronization(65535)->IsSensorBlocking(copy));
  EXPECT_EQ(world.GetSynchronization(-1), nullptr);
}

TEST_F(DetectorSaveTest, ACountdownBeyondTheClocksRangeNeverEndsOneBeforeItHasEnded) {
  NewUnit(0, Vector3P(105, 0, 100));
  Ref<Detector> late = NewTrigger();
  late->SetActivation(ASAEast, ASATPresent, true);
  // 1e10 s would be 1e13 ms, far beyond a 32-bit count. The end is held at 2147483647 ms, so
  // another 1000 s do not reach it.
  late->SetTimeout(1e10f, 1e10f, 1e10f, false);
  Step(*late);
  ASSERT_TRUE(late->IsCountdownActive());
  EXPECT_EQ(late->GetCountdown().Ms(), 2147483647);
  Step(*late, 1000);
  EXPECT_FALSE(late->IsActive());

  // A "SEIZED" delay far below the range ends at the earliest time, which
  // the next step has reached.
  Ref<EntityAIType> armed = new ThreatTestType(1, 0, 0);
  NewUnit(0, Vector3P(105, 0, 100), armed);
  Ref<Detector> early = NewTrigger();
  early->SetActivation(ASAEastSeized, ASATPresent, true);
  // With no enemy in the area the seized delay is the minimum, here -1e10 s. The maximum of 0.2 s
  // is long enough that a countdown is started instead of an activation at once.
  early->SetTimeout(-1e10f, 0.2f, 0.2f, false);
  Step(*early);
  ASSERT_TRUE(early->IsCountdownActive());
  EXPECT_EQ(early->GetCountdown().Ms(), -2147483647);
  Step(*early);
  EXPECT_TRUE(early->IsActive());
}

} // namespace detectorsavetest
