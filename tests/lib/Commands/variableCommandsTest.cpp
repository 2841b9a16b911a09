// Script variables on objects and groups: the setters' operand checks and
// storage, publishing them through a client that records what it is asked
// to send, and the save and network forms of the game's values that the
// published bytes and saved games carry.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Buildings/detector.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Network/clientSenders.hpp"
#include "lib/Network/networkClient.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkComponent.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkVariables.hpp"
#include "lib/Network/variableChatMessages.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"
#include "tests/lib/Commands/sentMessageFixture.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Network/typedValueBytes.hpp"

namespace variablecommandstest {

using gamevaluetest::ArgumentMessages;
using gamevaluetest::ScriptAIType;
using gamevaluetest::ScriptWorld;

// A manager with a client: the network objects it knows by id, and every
// message it is asked to send, encoded through the message core.
class RecordingClient : public NetworkManager {
public:
  // The method is const while callers get a pointer they may change, hence the cast. With
  // withClient off it gives null, and the manager then stands for one that has no client at all.
  NetworkClient *GetClient() const override { return withClient ? const_cast<NetworkClient *>(&client) : nullptr; }
  // Looks the id up by its creator and id pair. An id that was never registered gives null, which
  // is how a test plays an object this machine does not know yet.
  NetworkObject *GetNetworkObject(const NetworkId &id) const override {
    if (!withClient) return nullptr;
    auto it = objects.find({id.creator, id.id});
    return it == objects.end() ? nullptr : it->second;
  }
  // The message is encoded while the call runs, so the record keeps the values of that moment. An
  // object whose encoding gives null leaves no entry: an empty sent list means that nothing was
  // asked for or that the transfer refused it.
  void SendMsg(NetworkSimpleObject *object) override {
    if (std::shared_ptr<NetworkMessage> data = senttest::EncodeSent(*object))
      sent.push_back({object->GetNMType(NMCCreate), data});
  }
  // The caller must name the data type that entry i really holds, because the cast result is used
  // without a check. The default suits object variables; the group test names its own type. An
  // index past the end throws from at().
  template <class Data = NetworkMessageObjectSetVariable>
  const Data &Variable(size_t i) const {
    return *dynamic_cast<const Data *>(sent.at(i).second.get());
  }
  // Tests switch this in the middle of a run to compare the same statement with and without a
  // client.
  bool withClient = true;
  NetworkClient client;
  // Keyed by {creator, id}. The pointers own nothing, so a test must hold its own reference to
  // whatever it registers here for as long as lookups can happen.
  std::map<std::pair<int32_t, int32_t>, NetworkObject *> objects;
  std::vector<std::pair<int32_t, std::shared_ptr<NetworkMessage>>> sent;
};

// Copies into a std::vector so that two byte arrays can be compared with EXPECT_EQ and are printed
// when they differ.
std::vector<uint8_t> Bytes(const AutoArray<uint8_t> &bytes) { return std::vector<uint8_t>(bytes.begin(), bytes.end()); }
// The bytes EncodeScriptValue writes for the value.
std::vector<uint8_t> NetworkForm(const GameValue &value) { return Bytes(networktest::TypedValueBytes(value)); }

// World, evaluator and recording network come from the base class. This fixture adds four owners:
// an AI entity, a detector and a group, which have a variable space, and a plain object, which has
// none.
class VariableCommandsTest : public commandtest::ScriptWorldTest<ScriptWorld, RecordingClient> {
protected:
  void SetUp() override {
    InstallWorld(FlatLand(1, 2, 10.0f));
    InstallNetwork();
    soldier = new EntityAI(nullptr, aiType, CreateObjectId{1, ObjectId::Vehicle(1)});
    // The published messages and the network form name the soldier by this id, so the tests expect
    // {2, 17} and later register another entity under it.
    soldier->SetNetworkId(NetworkId{2, 17});
    world.Add(soldier);
    trigger = new Detector(aiType, nullptr, CreateObjectId{2, ObjectId::Vehicle(2)});
    plain = new Object(nullptr, CreateObjectId{});
    group = new AIGroup(true);
    group->SetNetworkId(NetworkId{3, 5});
    StartScripts();
    // GameValueExt is built from several pointer types in these tests. The cast to Object * picks
    // the object form for a pointer to a derived class.
    Set("u", GameValueExt(static_cast<Object *>(soldier.GetRef())));
    Set("t", GameValueExt(static_cast<Object *>(trigger.GetRef())));
    Set("h", GameValueExt(plain.GetRef()));
    Set("g", GameValueExt(group.GetRef()));
  }
  // The evaluator goes first, because its variables u, t, h and g still name the fixture's
  // objects. The world is emptied next, before the base class takes down the rest.
  void TearDown() override {
    state.reset();
    world.Clear();
    ScriptWorldTest::TearDown();
  }
  // Counts the stored entries directly. A getter could not tell an entry holding nil from a
  // missing one, so a setter that failed halfway would go unnoticed without this.
  static int Count(GameVarSpace &vars) { return vars._vars.NItems(); }

  banktest::FrameLines lines;
  // Declared ahead of the entities made from it: members are destroyed in reverse order, so the
  // type outlives them.
  Ref<ScriptAIType> aiType = new ScriptAIType;
  Ref<EntityAI> soldier;
  Ref<Detector> trigger;
  Ref<Object> plain;
  Ref<AIGroup> group;
};

TEST_F(VariableCommandsTest, SettersStoreUnderLowerCaseNamesAndGettersFindThemInAnyCase) {
  network.withClient = false;
  Run("u setVariable [\"MyVar\", 5]");
  // Three spellings reach the one entry, so the getter lowers its name just as the setter does.
  for (const char *name : {"myvar", "MYVAR", "MyVar"}) EXPECT_EQ(Run(std::string("u getVariable \"") + name + "\"").GetScalar(), 5) << name;
  GameValue stored;
  // Asked directly, the space tells the cases apart: "myvar" is there and "MyVar" is not. The
  // lowering is therefore the commands' work, and C++ code that reads a space must pass the
  // lower-case name.
  EXPECT_TRUE(soldier->GetVars().VarGet("myvar", stored));
  EXPECT_FALSE(soldier->GetVars().VarGet("MyVar", stored));

  Run("t setVariable [\"Level\", 3]");
  EXPECT_EQ(Run("t getVariable \"LEVEL\"").GetScalar(), 3);
  EXPECT_TRUE(trigger->GetVars()->VarGet("level", stored));
  Run("g setVariable [\"A\", 1]");
  EXPECT_EQ(Run("g getVariable \"a\"").GetScalar(), 1);
  EXPECT_TRUE(group->GetVars().VarGet("a", stored));

  // Nil stored reads back as nil.
  Run("u setVariable [\"x\", 1]");
  // The 1 stored just before matters: a variable that was never set reads as nil too, so this
  // shows that nil replaces an existing value.
  Run("u setVariable [\"x\", nil]");
  EXPECT_TRUE(Run("u getVariable \"x\"").IsNil());
  EXPECT_TRUE(network.sent.empty());
}

TEST_F(VariableCommandsTest, OwnersWithoutASpaceAndBadOperands) {
  network.withClient = false;
  struct Case {
    const char *statement;
    std::string error;
  };
  // An empty error means the statement passes silently. In "dim 1 3" the first number is the count
  // of elements given and the second the largest count taken; two elements are accepted as well.
  // TypeError takes the type given, then the type expected. The objNull row with a single element
  // stays silent, so the owner is looked at before the operand array.
  const Case cases[] = {
      // A plain object and the null values have no space: silent.
      {"h setVariable [\"x\", 1]", ""},
      {"objNull setVariable [\"x\", 1]", ""},
      {"grpNull setVariable [\"x\", 1]", ""},
      {"objNull setVariable [1]", ""},
      {"u setVariable [\"x\"]", "dim 1 3"},
      {"u setVariable [\"x\", 1, true, 2]", "dim 4 3"},
      {"g setVariable [\"x\"]", "dim 1 3"},
      {"u setVariable [\"x\", 1, 2]", TypeError(GameScalar, GameBool)},
      {"u setVariable [1, 2]", TypeError(GameScalar, GameString)},
      // The third element is checked before the first.
      {"g setVariable [1, 2, 3]", TypeError(GameScalar, GameBool)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.statement);
    EXPECT_EQ(ErrorOf(c.statement), c.error);
    // The rows share one fixture, so a count of zero after each row shows that the operands are
    // checked before anything is stored, not merely that the last statement failed.
    EXPECT_EQ(Count(soldier->GetVars()), 0);
    EXPECT_EQ(Count(group->GetVars()), 0);
  }
  // Reading from an owner without a space, or reading a name that was never set, is no error.
  for (const char *getter : {"h getVariable \"x\"", "objNull getVariable \"x\"", "grpNull getVariable \"x\"",
                             "u getVariable \"missing\""}) {
    GameValue value;
    EXPECT_EQ(ErrorOf(getter, &value), "") << getter;
    // Two forms of "nothing" are accepted here: a nil value, and a value that carries no data.
    EXPECT_TRUE(value.IsNil() || !value.GetData()) << getter;
  }
}

TEST_F(VariableCommandsTest, AValueThatCannotBeSavedIsStoredWithTheWarning) {
  Ref<Display> display = new Display;
  Set("d", GameValueExt(display.GetRef()));
  Run("u setVariable [\"d\", d]");
  // The warning does not stop the setter. The next line gets the very same display back from the
  // variable.
  EXPECT_TRUE(lines.Has("Variable 'd' does not support serialization."));
  EXPECT_EQ(GetValueDisplay(Run("u getVariable \"d\"")), display.GetRef());

  // Published, the display is refused by the transfer: nothing is sent.
  Run("u setVariable [\"d\", d, true]");
  EXPECT_TRUE(network.sent.empty());
}

TEST_F(VariableCommandsTest, PublishedValuesAreQueuedForTheServer) {
  // Not public, or without a client: stored, nothing queued.
  Run("u setVariable [\"a\", 1]");
  // An explicit false as third element acts like leaving it out.
  Run("u setVariable [\"b\", 1, false]");
  EXPECT_TRUE(network.sent.empty());
  network.withClient = false;
  Run("u setVariable [\"c\", 1, true]");
  EXPECT_TRUE(network.sent.empty());
  // Publishing without a client still stores the value on this machine.
  EXPECT_EQ(Run("u getVariable \"c\"").GetScalar(), 1);
  network.withClient = true;

  Run("u setVariable [\"Score\", 7, true]");
  // An ASSERT, because the lines below index the first entry.
  ASSERT_EQ(network.sent.size(), 1u);
  EXPECT_EQ(network.sent[0].first, 221);
  const NetworkMessageObjectSetVariable &object = network.Variable(0);
  EXPECT_EQ(object.object, (NetworkId{2, 17}));
  // The script wrote "Score". The message carries the name in the lower-case form under which the
  // value is stored.
  EXPECT_STREQ(object.name.Data(), "score");
  // The value in its network form: the type's name, then the number.
  EXPECT_EQ(Bytes(object.value), NetworkForm(GameValue(7.0f)));
  // The size is 4, plus the characters of the type's name without a closing zero, plus 4 for the
  // number. A name of six characters would make 14 bytes.
  EXPECT_EQ(object.value.Size(), 4 + int(std::strlen(GameScalar.GetSingle()->_name.Data())) + 4);

  Run("g setVariable [\"Team\", \"red\", true]");
  ASSERT_EQ(network.sent.size(), 2u);
  EXPECT_EQ(network.sent[1].first, 225);
  // Groups have a message of their own with a group id in place of the object id, so the type is
  // named explicitly. The value bytes follow the same form as for objects.
  const auto &groupVariable = network.Variable<NetworkMessageGroupSetVariable>(1);
  EXPECT_EQ(groupVariable.group, (NetworkId{3, 5}));
  EXPECT_EQ(Bytes(groupVariable.value), NetworkForm(GameValue("red")));

  // Nil travels as the name without bytes.
  Run("u setVariable [\"x\", nil, true]");
  ASSERT_EQ(network.sent.size(), 3u);
  EXPECT_STREQ(network.Variable(2).name.Data(), "x");
  // An empty value still makes a message, so a receiver can tell "set to nil" from no message at
  // all.
  EXPECT_EQ(network.Variable(2).value.Size(), 0);

  // The plain object has no space: nothing; nor does a variable it lacks.
  Run("h setVariable [\"x\", 1, true]");
  EXPECT_EQ(network.sent.size(), 3u);
  // Called directly, since setVariable puts the name into the space itself. The call takes a name
  // and no value, so it has to look the value up, and a name that is not there ends it quietly.
  network.PublicObjectVariable(soldier, RString("missing"));
  EXPECT_EQ(network.sent.size(), 3u);
}

TEST_F(VariableCommandsTest, AnArrayHoldingItselfIsNotSent) {
  GameValue array = GameValue(GameArrayType());
  // Copying a GameValue shares the array data. Adding the copy to the array therefore closes a
  // cycle: the array is [1, itself]. A deep copy would give a finite nesting and the test would
  // prove nothing, which is why the ASSERT below compares the data pointers.
  GameValue inner = array;
  array.GetArray().Add(GameValue(1.0f));
  array.GetArray().Add(inner);
  ASSERT_EQ(array.GetArray()[1].GetData(), array.GetData());
  Set("a", array);
  Run("u setVariable [\"a\", a, true]");
  EXPECT_TRUE(network.sent.empty());
  EXPECT_TRUE(lines.Has("Recursive array"));
  QOStrStream out;
  EXPECT_FALSE(EncodeScriptValue(array, out));
  // A refused value leaves no half-written bytes in the stream.
  EXPECT_EQ(out.DataSize(), 0u);
  // Saving it in a game fails the same way.
  ParamArchiveSave ar(1, state.get());
  EXPECT_NE(array.Serialize(ar), LSOK);
  // The cycle is broken so the values can go.
  array.GetArray().Clear();
}

TEST_F(VariableCommandsTest, UninitializedValuesDoNotTravel) {
  QOStrStream out;
  // GameValue() carries no data at all. Encoding it returns false, reports the reason and writes
  // nothing.
  EXPECT_FALSE(EncodeScriptValue(GameValue(), out));
  EXPECT_EQ(out.DataSize(), 0u);
  EXPECT_TRUE(lines.Has("Transfer of uninitialized variables is not supported"));
}

// ---- the network form ----

// Values inside an array travel in the network archive, objects and groups
// by their ids, and are read on a second machine whose manager knows them.
TEST_F(VariableCommandsTest, TheNetworkFormCarriesIds) {
  // Wraps the value in an array of one element, because it is the elements of an array that go
  // through the network archive.
  auto Send = [&](const GameValue &value) {
    GameArrayType items;
    items.Add(value);
    return networktest::TypedValueBytes(GameValue(items));
  };
  auto Text = [](const AutoArray<uint8_t> &bytes) {
    // The binary database holds the member names and values as written.
    std::string text;
    for (uint8_t b : bytes) text.push_back(char(b));
    return text;
  };
  const NetworkComponent reader;
  // The reverse of Send: decodes the array, checks that it holds exactly one element and unwraps
  // it. It returns false when decoding fails or the shape differs, and the value is then left as
  // it was.
  auto Receive = [&](const AutoArray<uint8_t> &bytes, GameValue &value) {
    QIStrStream in(bytes.Data(), uint32_t(bytes.Size()));
    GameValue array;
    if (!NetworkClientEndpoint::DecodeValue(in, array, reader)) return false;
    if (array.GetType() != GameArray || array.GetArray().Size() != 1) return false;
    value = array.GetArray()[0];
    return true;
  };
  // Everything is encoded while the manager's object table is still empty, so writing needs no
  // more than the id the object carries itself.
  const AutoArray<uint8_t> soldierBytes = Send(GameValueExt(static_cast<Object *>(soldier.GetRef())));
  const AutoArray<uint8_t> nullObject = Send(GameValueExt(static_cast<Object *>(nullptr)));
  const AutoArray<uint8_t> nullGroup = Send(GameValueExt(static_cast<AIGroup *>(nullptr)));
  const AutoArray<uint8_t> groupBytes = Send(GameValueExt(group.GetRef()));
  EXPECT_NE(Text(soldierBytes).find("creator"), std::string::npos);

  // The receiver: another entity under the same network id.
  Ref<EntityAI> received = new EntityAI(nullptr, aiType, CreateObjectId{9, ObjectId::Vehicle(9)});
  // The soldier itself is never registered. Finding "received" after decoding proves that the id
  // travelled and was looked up again on the reading side.
  network.objects[{2, 17}] = received;
  network.objects[{3, 5}] = group;
  GameValue value;
  ASSERT_TRUE(Receive(soldierBytes, value));
  EXPECT_EQ(GetValueObject(value), static_cast<Object *>(received.GetRef()));
  ASSERT_TRUE(Receive(nullObject, value));
  EXPECT_EQ(GetValueObject(value), nullptr);
  ASSERT_TRUE(Receive(nullGroup, value));
  EXPECT_EQ(GetValueGroup(value), nullptr);
  ASSERT_TRUE(Receive(groupBytes, value));
  EXPECT_EQ(GetValueGroup(value), group.GetRef());

  // A group's id read as an object, and an id not known yet, arrive null.
  network.objects[{2, 17}] = group;
  // Decoding succeeds although the object cannot be found. A caller must test the object for null
  // and not rely on the result of the read.
  ASSERT_TRUE(Receive(soldierBytes, value));
  EXPECT_EQ(GetValueObject(value), nullptr);
  network.objects.erase({2, 17});
  ASSERT_TRUE(Receive(soldierBytes, value));
  EXPECT_EQ(GetValueObject(value), nullptr);
  // Without a client nothing is found.
  network.objects[{2, 17}] = received;
  network.withClient = false;
  ASSERT_TRUE(Receive(soldierBytes, value));
  EXPECT_EQ(GetValueObject(value), nullptr);

  for (int32_t side = 0; side <= 9; ++side) {
    // Sides 0 to 9 survive the round trip. They travel by name, as the check for side 9 below
    // shows.
    ASSERT_TRUE(Receive(Send(GameValueExt(side)), value));
    EXPECT_EQ(GetValueSide(value), side);
  }
  EXPECT_NE(Text(Send(GameValueExt(int32_t(9)))).find("AMBIENT LIFE"), std::string::npos);
}

// ---- the save form, in text ----

class GameValueArchiveTest : public ::testing::Test {
protected:
  // Takes the value by copy, since Serialize needs an object it may change and the tests pass
  // temporaries.
  std::string Save(GameValue value, int32_t version) { return SaveData(value, version); }
  // Works on any serializable class, so a test can save bare game data without the GameValue
  // around it. A failed save is reported by the EXPECT and the text written so far still comes
  // back.
  std::string SaveData(SerializeClass &value, int32_t version) {
    ParamArchiveSave ar(version, scope.state.get());
    EXPECT_EQ(value.Serialize(ar), LSOK);
    QOStrStream out;
    EXPECT_TRUE(ar.SaveStream(out, false));
    return std::string(out.Data(), out.DataSize());
  }
  // Loads pass 1 then pass 2; the pass the archive ended in comes back.
  LSError Load(const std::string &text, SerializeClass &value, int32_t *pass = nullptr) {
    QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
    ParamArchiveLoad ar(in, scope.state.get(), false);
    EXPECT_TRUE(ar.IsLoaded()) << text;
    // The archive starts in pass 1. References to other objects are resolved in pass 2, so a value
    // is complete after both; a failure in the first pass skips the second.
    LSError result = value.Serialize(ar);
    if (result == LSOK) {
      ar.SetPass(2);
      result = value.Serialize(ar);
    }
    // Read after a failure too, so a test can tell which of the two passes went wrong.
    if (pass) *pass = ar.GetPass();
    return result;
  }
  // Changes the first match. A pattern that is not in the text fails the test, otherwise a case
  // would run on unchanged text and seem to pass.
  static std::string Replace(std::string text, const std::string &from, const std::string &to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from << " in " << text;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  }
  gamevaluetest::ScriptValueScope scope;
};

TEST_F(GameValueArchiveTest, ObjectsTargetsAndScriptsInASave) {
  const std::string none = Save(GameValueExt(static_cast<Object *>(nullptr)), 1);
  // A null object leaves its member out of the save, and loading takes the missing member as null.
  EXPECT_EQ(none.find("value"), std::string::npos) << none;
  Ref<EntityAI> entity = scope.MakeEntity(12);
  const std::string live = Save(GameValueExt(static_cast<Object *>(entity.GetRef())), 1);
  EXPECT_NE(live.find("class value"), std::string::npos) << live;
  // A save names the object by its object id. The network form seen above uses the creator and id
  // pair instead.
  EXPECT_NE(live.find("oid"), std::string::npos) << live;
  GameValue value;
  ASSERT_EQ(Load(none, value), LSOK);
  EXPECT_EQ(GetValueObject(value), nullptr);
  ASSERT_EQ(Load(live, value), LSOK);
  EXPECT_EQ(GetValueObject(value), static_cast<Object *>(entity.GetRef()));

  // A target without its "value" loads as none.
  Ref<Target> target = new TargetMinimal(entity);
  const std::string saved = Save(GameValueExt(target.GetRef()), 1);
  EXPECT_NE(saved.find("class value"), std::string::npos);
  ASSERT_EQ(Load(Save(GameValueExt(static_cast<Target *>(nullptr)), 1), value), LSOK);
  EXPECT_EQ(static_cast<GameDataTarget *>(value.GetData())->GetTarget(), nullptr);
  TargetMinimal::ForgetAll();

  // Script handles by index; outside the list none.
  GameValue code = scope.Evaluate("{waitUntil {false}}");
  // The script's condition never becomes true, so it cannot finish by itself. It is the first one
  // added to the world and gets index 0.
  Ref<ScriptVM> first = new ScriptVM(*scope.state, *static_cast<GameDataCode *>(code.GetData()), GameValue(), nullptr);
  scope.world->AddScriptVM(first, false);
  const std::string script = Save(GameValueExt(first.GetRef()), 1);
  EXPECT_NE(script.find("value=0"), std::string::npos) << script;
  // The list holds one script: index 1 is just past its end and -5 is below its start. Both load
  // without an error, as a handle to nothing.
  for (const char *index : {"value=1", "value=-5"}) {
    ASSERT_EQ(Load(Replace(script, "value=0", index), value), LSOK);
    EXPECT_EQ(GetValueScript(value).GetLink(), nullptr) << index;
  }
  ASSERT_EQ(Load(script, value), LSOK);
  EXPECT_EQ(GetValueScript(value).GetLink(), first.GetRef());
  // The network form writes the same index.
  EXPECT_NE(Save(GameValueExt(first.GetRef()), ScriptValueTransferVersion).find("value=0"), std::string::npos);
}

// Saving with version 0 writes neither the object nor the side, and loading such text leaves the
// defaults: no object, and side 4.
TEST_F(GameValueArchiveTest, AnArchiveOfVersionZeroSkipsEveryMember) {
  Ref<EntityAI> entity = scope.MakeEntity(3);
  entity->SetNetworkId(NetworkId{2, 3});
  const GameValue values[] = {GameValueExt(static_cast<Object *>(entity.GetRef())), GameValueExt(int32_t(1))};
  for (const GameValue &original : values) {
    const std::string text = Save(original, 0);
    EXPECT_EQ(text.find("value"), std::string::npos) << text;
    GameValue value;
    ASSERT_EQ(Load(text, value), LSOK);
    if (value.GetType() == GameSide) {
      // Side 4 is also what a name outside the table turns into, as the next test shows.
      EXPECT_EQ(GetValueSide(value), 4);
    } else {
      EXPECT_EQ(GetValueObject(value), nullptr);
    }
  }
}

TEST_F(GameValueArchiveTest, SideNamesFromOutsideLoadInsideTheTable) {
  const std::string saved = Save(GameValueExt(int32_t(0)), 1);
  ASSERT_NE(saved.find("value=\"EAST\""), std::string::npos) << saved;
  struct Case {
    const char *name;
    int32_t side;
    bool reported;
  };
  // "guer" is found although it is in lower case. A name that is not in the table still loads with
  // LSOK, but gives side 4 and leaves a report in the log.
  const Case cases[] = {{"guer", 2, false}, {"AMBIENT LIFE", 9, false}, {"MARTIAN", 4, true}, {"ERROR", 4, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each row, or the report caused by "MARTIAN" would count for the rows after it.
    scope.lines.lines.clear();
    GameValue value;
    ASSERT_EQ(Load(Replace(saved, "\"EAST\"", std::string("\"") + c.name + "\""), value), LSOK);
    EXPECT_EQ(GetValueSide(value), c.side);
    EXPECT_EQ(scope.lines.Has("Unknown enum value"), c.reported);
  }
  // A side outside the table is saved as "ERROR", which loads as unknown.
  const std::string outside = Save(GameValueExt(int32_t(10)), 1);
  EXPECT_NE(outside.find("\"ERROR\""), std::string::npos) << outside;
  GameValue value;
  ASSERT_EQ(Load(outside, value), LSOK);
  EXPECT_EQ(GetValueSide(value), 4);
}

TEST_F(GameValueArchiveTest, BrokenArchivesReportTheFailedStatement) {
  Ref<EntityAI> entity = scope.MakeEntity(5);
  entity->SetNetworkId(NetworkId{2, 6});
  Ref<Target> target = new TargetMinimal(entity);
  // Saved as bare side data, so that the first case can hand its text to a bare GameDataObject and
  // meet the wrong type.
  GameDataSide sideData(1);
  const std::string side = SaveData(sideData, 1);
  const std::string network = Save(GameValueExt(static_cast<Object *>(entity.GetRef())), ScriptValueTransferVersion);
  const std::string targetText = Save(GameValueExt(target.GetRef()), 1);
  struct Case {
    std::string text;
    const char *statement;
    bool asObject;
  };
  // Each row damages one member and names the source text of the read that must fail, since the
  // log quotes the failing statement. The id row matches "id=6;" because the entity above was
  // given the id {2, 6}.
  const Case cases[] = {
      // A side where an object is expected: the type does not match.
      {side, "base::Serialize(ar)", true},
      {Replace(network, "id=6;", ""), "ar.Serialize(\"id\", id.id, 1)", false},
      {Replace(targetText, "targetType=\"minimal\";", "class targetType {};"), "LoadRefT(value, arRef)", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.statement);
    scope.lines.lines.clear();
    GameValue value;
    GameDataObject object;
    int32_t pass = 0;
    // Both branches are turned into SerializeClass, so one call loads either a bare object or a
    // whole value.
    EXPECT_NE(Load(c.text, c.asObject ? static_cast<SerializeClass &>(object) : value, &pass), LSOK) << c.text;
    EXPECT_TRUE(scope.lines.Has(std::string("Error in statement: ") + c.statement));
    // The archive is in the pass the failing read ran in (the type is read
    // in the first, the references in the second).
    EXPECT_EQ(pass, c.asObject ? 1 : 2) << "the pass comes back after the failed read";
  }
  TargetMinimal::ForgetAll();
}

} // namespace variablecommandstest
