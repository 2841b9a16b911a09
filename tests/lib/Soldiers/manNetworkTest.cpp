// The man's network messages: the formats of the soldier update (95) and
// the soldier position update (96), in-process round trips between an
// owner and a remote man, the move applied on receipt, the man's error
// against the last message, the error between two messages, and what a
// peer's values the man cannot take turn into.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "Es/Strings/crt.hpp"
#include "lib/Buildings/building.hpp"
#include "lib/Buildings/buildingType.hpp"
#include "lib/Buildings/flagCarrier.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manMessages.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Soldiers/manCollisionFixture.hpp"
#include "tests/lib/Soldiers/manTypeKeys.hpp"
#include "tests/lib/Soldiers/moveCommandsFixture.hpp"

namespace mannettest {

// The move-command moves with the body moves A and B named "Stand" and
// "Crouch" (Stand leads to Crouch), and the gesture "Nod".
std::string ManNetMovesText() {
  // The shared text is edited by plain text replacement, so each pattern must match its spelling
  // exactly; a pattern that is not found changes nothing and raises no error here. The lookups in
  // SetUp are what notice a rename that did not take.
  std::string text = movecmdtest::MovesText();
  const auto replaceAll = [&text](const std::string &from, const std::string &to) {
    // The search resumes behind the inserted text, so a replacement that contained its own pattern
    // could not loop for ever. A hit of "A" with its quotes at 10 puts seven characters there and
    // the search goes on at 17.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  };
  replaceAll("\"A\"", "\"Stand\"");
  replaceAll("\"B\"", "\"Crouch\"");
  // The link from Stand to Crouch is what lets a running game plan a path to a received Crouch;
  // TheReceivedMoveFollowsTheSessionState looks for that plan in the queue.
  replaceAll("class A : Default {}", "class Stand : Default { connectTo[] = {\"Crouch\", 1}; }");
  // This pattern is only the head of the class, so the body of B stays as the shared text has it,
  // whereas the line above replaces an empty body as well.
  replaceAll("class B : Default", "class Crouch : Default");
  return text;
}

// Finds network objects by id and answers the session state the test sets.
class ManNetNetwork : public NetworkManager {
public:
  // _previous is declared last, so the list of objects and the state are already constructed when
  // the instance is installed. The destructor puts the former instance back, which keeps one
  // test's network from leaking into the next.
  ManNetNetwork() : _previous(SetInstance(this)) {}
  ~ManNetNetwork() override { SetInstance(_previous); }
  // A man reading a message turns the ids in it into objects through this call. The first object
  // with an equal id wins, and an unknown id gives null, which leaves the man with an empty link.
  Object *GetObject(const NetworkId &id) const override {
    for (Object *object : objects)
      if (object->GetNetworkId() == id) return object;
    return nullptr;
  }
  // The tests use 10 for a running game and 5 for the time before it. A test that sets nothing
  // stays at 0, where a received move is also switched at once.
  int32_t GetClientState() const override { return clientState; }
  // Plain pointers that own nothing: whoever adds an object must hold a Ref to it for as long as a
  // message may still be resolved.
  std::vector<Object *> objects;
  int32_t clientState = 0;

private:
  NetworkManager *_previous;
};

// The AI type of the flag pole: no configuration, no model.
class ManNetFlagType : public EntityAIType {
public:
  ManNetFlagType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};

// The case tables reach the fixture's helpers and objects from lambdas.
class ManNetworkTest : public typetest::TypeConfigTest {
public:
  // The order matters: the files, the world and the time are in place before the types load, and
  // the types before the objects made from them. The former world and time are kept for TearDown,
  // since both are global.
  void SetUp() override {
    mancolltest::WriteCollisionFiles(scope.dir);
    previousWorld = GWorld;
    GWorld = &world;
    previousTime = Glob().time;
    Glob().time = 50000;
    std::string keys = mantypetest::ManTypeKeys;
    const std::string from = "moves = \"ManMoves\";";
    // The position is found once and serves both strings, because plainKeys is copied before keys
    // is changed. If the pattern were missing, replace would throw std::out_of_range on npos, so
    // the setup cannot go on with unchanged keys.
    const size_t at = keys.find(from);
    std::string plainKeys = keys;
    keys.replace(at, from.size(), "moves = \"CmdMoves\";");
    plainKeys.replace(at, from.size(), "moves = \"CmdPlainMoves\";");
    // The two classes differ just in the moves they name. PlainMan exists for the case of a man
    // without gestures.
    Use(ManNetMovesText() + "class RadioChannels { class DirectSpeakingChannel { level = 1; }; };"
                            "class CfgVehicles { class Man { AI_TYPE_KEYS; " +
        keys + " }; class PlainMan { AI_TYPE_KEYS; " + plainKeys + " }; };");
    type = Load("Man");
    plainType = Load("PlainMan");
    // The tests compare move indices, so the names have to resolve before anything else is
    // checked. A fatal failure in SetUp keeps the test body from running.
    ASSERT_TRUE(type->GetMovesType());
    ASSERT_TRUE(type->GetGesturesType());
    ASSERT_GE(Move("Stand"), 0);
    ASSERT_GE(Move("Crouch"), 0);
    ASSERT_GE(Gesture("Nod"), 0);

    flagType = new ManNetFlagType();
    flag = new FlagCarrier(flagType, true);
    // The creator is 2 and not 0, because an id with creator 0 counts as naming no network object
    // and would be sent and read as no link.
    flag->SetNetworkId(NetworkId{2, 11});
    buildingType = new BuildingType(ParamEntryPtr());
    building = new Building(nullptr, buildingType, CreateObjectId{});
    building->SetNetworkId(NetworkId{2, 12});
    // This one gets no network id and is not put into the network's list; it is the target that
    // cannot be sent.
    localBuilding = new Building(nullptr, buildingType, CreateObjectId{});
    network.objects = {flag.GetRef(), building.GetRef()};
  }
  // The type is read from its configuration class first and is given the collision fixture's model
  // afterwards, so no model file has to be loaded for it.
  Ref<ManType> Load(const char *name) {
    ParamEntryPtr cls = Pars() >> "CfgVehicles" >> name;
    Ref<ManType> loaded = new ManType(cls);
    loaded->Load(cls, "");
    loaded->SetShape(mancolltest::ManModel({{1, 1}, {2, 1}, {3, 1}}, mancolltest::PatternPoints()));
    return loaded;
  }
  // Objects are released before their types, and the types before the move banks and the
  // configuration they were read from. Men made in a test are locals of its body and are gone by
  // then. The global time and world come back last.
  void TearDown() override {
    flag = nullptr;
    building = localBuilding = nullptr;
    flagType = nullptr;
    buildingType = nullptr;
    type = plainType = nullptr;
    MovesTypeManBank().Clear();
    MovesTypeGestureManBank().Clear();
    ClearTypesAndConfig();
    Glob().time = previousTime;
    GWorld = previousWorld;
  }
  // A new man is put into Stand, so a test starts from a known move whatever the default would be.
  // With gestures false he is made from PlainMan.
  Ref<Man> NewMan(bool gestures = true) {
    Ref<Man> man = new Man(gestures ? type : plainType, true);
    Place(*man, "Stand");
    return man;
  }
  // The index is looked up in the moves of Man even when it is applied to a PlainMan, so both sets
  // of moves must number Stand alike.
  int Move(const char *name) const { return type->GetMovesType()->FindMove(name); }
  int Gesture(const char *name) const { return type->GetGesturesType()->FindMove(name); }
  // SwitchMove sets the move directly with no context, without going through the graph, so the man
  // is in the move as soon as the call returns.
  void Place(Man &man, const char *move) { man._moves.SwitchMove(*man.GetMovesType(), Move(move), nullptr); }

  // Just two message classes are told apart: anything but the generic update is taken as the
  // position update. The helpers below are therefore not for the create or damage classes.
  static int32_t MessageType(NetworkMessageClass cls) {
    return cls == NMCUpdateGeneric ? NMTUpdateMan : NMTUpdatePositionMan;
  }
  // The last argument of the context gives the direction: true has TransferMsg write the man's
  // state into the message, false has it read the message into the man. A failure is reported with
  // EXPECT, as the fatal ASSERT macros need a function returning void.
  static std::unique_ptr<NetworkMessage> Send(Man &from, NetworkMessageClass cls) {
    std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(MessageType(cls));
    NetworkMessageContext context(message.get(), GetNetworkMessageFormat(MessageType(cls)), cls, true);
    EXPECT_EQ(from.TransferMsg(context), TMOK);
    return message;
  }
  // The result goes back to the caller, who can stop the test on it with ASSERT_EQ; checks on a
  // man who read half a message would say little.
  static int32_t Receive(Man &to, NetworkMessage &message, NetworkMessageClass cls) {
    NetworkMessageContext context(&message, GetNetworkMessageFormat(MessageType(cls)), cls, false);
    return to.TransferMsg(context);
  }
  // The context is a reading one, yet nothing is transferred: the man compares his present state
  // with the message and returns how far apart they are.
  static float Error(Man &man, NetworkMessage &message, NetworkMessageClass cls) {
    NetworkMessageContext context(&message, GetNetworkMessageFormat(MessageType(cls)), cls, false);
    return man.CalculateError(context);
  }
  // The cast is to a reference, so a message of the wrong class throws std::bad_cast and fails the
  // test where a pointer would have come back null.
  static NetworkMessageUpdateMan &Update(NetworkMessage &message) {
    return dynamic_cast<NetworkMessageUpdateMan &>(message);
  }
  static NetworkMessageUpdatePositionMan &Position(NetworkMessage &message) {
    return dynamic_cast<NetworkMessageUpdatePositionMan &>(message);
  }

  // Members are destroyed in reverse order, so the engine scope goes last and outlives the network
  // and the world. SetUp needs its directory before anything is loaded.
  banktest::DummyEngineScope scope;
  modelcache::ModelCacheScope cache;
  ManNetNetwork network;
  Ref<ManType> type, plainType;
  Ref<EntityAIType> flagType;
  Ref<BuildingType> buildingType;
  Ref<FlagCarrier> flag;
  Ref<Building> building, localBuilding;
  World world;
  World *previousWorld = nullptr;
  int32_t previousTime = 0;
};

// ---- formats ----

TEST_F(ManNetworkTest, FormatsAppendTheMansItemsToThePersons) {
  using D = NetworkValue;
  // One expected format item. The tests below show how the error kinds work: 0 adds nothing, 1
  // adds the coefficient when the values differ, and 2 adds the coefficient times the difference.
  // So ladderPosition, kind 2 with 10, gives 5 for a difference of 0.5, while nvg, kind 1 with 10,
  // gives 10.
  struct Row {
    const char *name;
    NetworkDataType type;
    NetworkCompressionType compression;
    D def;
    int32_t errorType;
    float coef;
  };
  // The rows stand in the order of the format, because check compares them by index. An item added
  // to or moved within the man's format has to be added or moved here too.
  const Row update[] = {
      {"hideBodyWanted", NDTFloat, NCTFloat0To1, 0.0f, 2, 0.1f},
      {"tired", NDTFloat, NCTFloat0To1, 0.0f, 0, 0},
      {"walkSpeedWanted", NDTFloat, NCTNone, 0.0f, 0, 0},
      {"sideSpeedWanted", NDTFloat, NCTNone, 0.0f, 0, 0},
      {"unitPosCommanded", NDTInteger, NCTSmallUnsigned, int32_t(3), 0, 0},
      {"unitPosScripted", NDTInteger, NCTSmallUnsigned, int32_t(3), 0, 0},
      {"flagCarrier", NDTRef, NCTNone, NetworkId{}, 1, 100},
      {"nvg", NDTBool, NCTNone, false, 1, 10},
      {"ladderBuilding", NDTRef, NCTNone, NetworkId{}, 1, 100},
      {"ladderIndex", NDTInteger, NCTDefault, int32_t(-1), 1, 10},
      {"ladderPosition", NDTFloat, NCTFloat0To1, 0.0f, 2, 10},
  };
  // The eight angles share one description, so just their names are listed, again in the order of
  // the format. The lean differs from them in its compression and is pushed on its own.
  const char *const angles[] = {"gunXRotWanted",  "gunYRotWanted",  "headXRotWanted",
                                "headYRotWanted", "lookXRotWanted", "lookYRotWanted",
                                "headXRotWantedCont", "headYRotWantedCont"};
  std::vector<Row> position;
  for (const char *angle : angles) position.push_back({angle, NDTFloat, NCTFloatAngle, 0.0f, 2, 0.1f});
  position.push_back({"leanZRotWanted", NDTFloat, NCTFloatM1ToP1, 0.0f, 2, 0.1f});
  position.push_back({"move", NDTString, NCTStringMoves, RString("Stand"), 1, 100});
  position.push_back({"gesture", NDTString, NCTStringMoves, RString(""), 1, 100});

  // The person's items must come first, with the same names in the same order, and the rows
  // directly after them. An ASSERT that fails in here leaves this lambda alone, so the other
  // message type is still checked.
  const auto check = [](int32_t messageType, NetworkMessageClass cls, const Row *rows, size_t count) {
    SCOPED_TRACE(messageType);
    // The person's part is asked of Person itself, so a new item there needs no change in this
    // test.
    NetworkMessageFormat person;
    Person::DefineMessageFormat(cls, person);
    const NetworkMessageFormat &format = *GetNetworkMessageFormat(messageType);
    // The sizes must agree before the loops run, since both index into the format by position.
    ASSERT_EQ(size_t(format.Size()), person.Size() + count);
    for (int i = 0; i < person.Size(); ++i) EXPECT_STREQ(format[i].name.Data(), person[i].name.Data());
    for (size_t i = 0; i < count; ++i) {
      const NetworkFormatItem &item = format[int(person.Size() + i)];
      const Row &row = rows[i];
      SCOPED_TRACE(row.name);
      EXPECT_STREQ(item.name.Data(), row.name);
      EXPECT_EQ(item.type, row.type);
      EXPECT_EQ(item.compression, row.compression);
      EXPECT_EQ(item.errorType, row.errorType);
      EXPECT_FLOAT_EQ(item.errorCoef, row.coef);
      // Both values must hold the same alternative, for std::get below would throw on a different
      // one.
      ASSERT_EQ(item.defaultValue.index(), row.def.index());
      // The branches are chosen at compile time for the type of the expected value. A kind without
      // a comparison here fails the test, so a new sort of default cannot pass unchecked.
      std::visit(
          [&item](const auto &expected) {
            using T = std::decay_t<decltype(expected)>;
            const T &actual = std::get<T>(item.defaultValue);
            // EXPECT_STREQ tells a null pointer from an empty string, but an RString without data
            // means the same as an empty one here, so null is turned into an empty string on both
            // sides.
            if constexpr (std::is_same_v<T, RString>)
              EXPECT_STREQ(actual.Data() ? actual.Data() : "", expected.Data() ? expected.Data() : "");
            else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int32_t> || std::is_same_v<T, float> ||
                               std::is_same_v<T, NetworkId>)
              EXPECT_TRUE(actual == expected);
            else
              ADD_FAILURE() << "no default of this kind in the table";
          },
          row.def);
      EXPECT_TRUE(item.member) << "bound";
    }
  };
  check(NMTUpdateMan, NMCUpdateGeneric, update, std::size(update));
  check(NMTUpdatePositionMan, NMCUpdatePosition, position.data(), position.size());
  // The position part is the vehicle position update's.
  EXPECT_GE(GetNetworkMessageFormat(NMTUpdatePositionMan)->FindItem("prec"), 0);
  // For creation and damage the man adds no items of his own, so the sizes are equal.
  for (NetworkMessageClass cls : {NMCCreate, NMCUpdateDamage}) {
    NetworkMessageFormat person, man;
    Person::DefineMessageFormat(cls, person);
    Man::DefineMessageFormat(cls, man);
    EXPECT_EQ(man.Size(), person.Size()) << cls;
  }

  Ref<Man> man = NewMan();
  // The numbers are written out instead of the constants, so renumbering a constant fails here.
  // For damage the man keeps the person's type, which the qualified call asks for past the virtual
  // one.
  EXPECT_EQ(man->GetNMType(NMCUpdateGeneric), 95);
  EXPECT_EQ(man->GetNMType(NMCUpdatePosition), 96);
  EXPECT_EQ(man->GetNMType(NMCCreate), 65);
  EXPECT_EQ(man->GetNMType(NMCUpdateDamage), man->Person::GetNMType(NMCUpdateDamage));

  // The factories: the references null, the defaults applied.
  auto update95 = CreateNetworkMessage(95);
  auto position96 = CreateNetworkMessage(96);
  ASSERT_TRUE(dynamic_cast<NetworkMessageUpdateMan *>(update95.get()));
  ASSERT_TRUE(dynamic_cast<NetworkMessageUpdatePositionMan *>(position96.get()));
  EXPECT_EQ(Update(*update95).flagCarrier, NetworkId{});
  EXPECT_EQ(Update(*update95).ladderBuilding, NetworkId{});
  EXPECT_EQ(Update(*update95).unitPosScripted, 3);
  EXPECT_EQ(Update(*update95).ladderIndex, -1);
  EXPECT_STREQ(Position(*position96).move.Data(), "Stand");
  EXPECT_TRUE(Position(*position96).gesture.IsEmpty());
  // The size has to be that of the full derived message; the size of a base message would leave
  // out the man's own fields.
  EXPECT_EQ(update95->GetSize(), sizeof(NetworkMessageUpdateMan));
  EXPECT_EQ(position96->GetSize(), sizeof(NetworkMessageUpdatePositionMan));
}

// ---- round trips ----

TEST_F(ManNetworkTest, ADefaultManSendsTheDefaultsAndReadsThemBack) {
  Ref<Man> owner = NewMan(), remote = NewMan();
  // The remote man starts away from the defaults in these fields and in his move, because a
  // message that was never read would otherwise pass as one that was.
  remote->_unitPosScripted = UPDown;
  remote->_ladderIndex = 2;
  remote->_nvg = true;
  Place(*remote, "Crouch");
  auto update = Send(*owner, NMCUpdateGeneric);
  auto position = Send(*owner, NMCUpdatePosition);
  EXPECT_EQ(Update(*update).unitPosCommanded, 3);
  EXPECT_EQ(Update(*update).unitPosScripted, 3);
  EXPECT_EQ(Update(*update).ladderIndex, -1);
  EXPECT_FALSE(Update(*update).nvg);
  // The comparison ignores case, as a name may be sent in other letters than the configuration
  // has: the gesture Nod goes out as "nod".
  EXPECT_EQ(stricmp(Position(*position).move.Data(), "Stand"), 0) << Position(*position).move.Data();
  EXPECT_TRUE(Position(*position).gesture.IsEmpty());

  ASSERT_EQ(Receive(*remote, *update, NMCUpdateGeneric), TMOK);
  ASSERT_EQ(Receive(*remote, *position, NMCUpdatePosition), TMOK);
  EXPECT_EQ(remote->_unitPosScripted, UPAuto);
  EXPECT_EQ(remote->_unitPosCommanded, UPAuto);
  EXPECT_EQ(remote->_ladderIndex, -1);
  EXPECT_FALSE(remote->_nvg);
  EXPECT_EQ(remote->_moves._primary._move.move, Move("Stand")) << "switched back by name";
  // Sent again, the remote man's messages equal the owner's.
  auto again = Send(*remote, NMCUpdateGeneric);
  auto againPosition = Send(*remote, NMCUpdatePosition);
  // The yardstick is the error of the message against itself, so the test does not depend on that
  // being zero.
  EXPECT_FLOAT_EQ(again->CalculateError(*update), update->CalculateError(*update));
  EXPECT_FLOAT_EQ(againPosition->CalculateError(*position), position->CalculateError(*position));
}

TEST_F(ManNetworkTest, TheMansStateReadsBack) {
  // In the running game the same move plays on: a switch would zero the
  // angles.
  network.clientState = 10;
  Ref<Man> owner = NewMan(), remote = NewMan();
  owner->_hideBodyWanted = 0.5f;
  owner->_tired = 0.3f;
  // The Z speed travels as walkSpeedWanted and the X speed as sideSpeedWanted; two different
  // values with different signs would show them swapped.
  owner->_walkSpeedWantedZ = 2;
  owner->_walkSpeedWantedX = -1;
  owner->_unitPosCommanded = UPMiddle;
  owner->_unitPosScripted = UPDown;
  owner->_flagCarrier = SoftLink<EntityAI>(flag.GetRef());
  owner->_nvg = true;
  owner->_ladderBuilding = SoftLink<Object>(building.GetRef());
  // Index 0 is a real ladder and must not be mistaken for the default of -1, which means none.
  owner->_ladderIndex = 0;
  owner->_ladderPosition = 0.25f;
  float Man::*const angles[] = {&Man::_gunXRotWanted,      &Man::_gunYRotWanted,     &Man::_headXRotWanted,
                                &Man::_headYRotWanted,     &Man::_lookXRotWanted,    &Man::_lookYRotWanted,
                                &Man::_headXRotWantedCont, &Man::_headYRotWantedCont};
  float value = 0.1f;
  // The sum is kept from step to step, so the angles become 0.3, 0.5 and so on up to 1.7. As no
  // two are alike, a pair of fields mixed up in the transfer shows.
  for (float Man::*angle : angles) (owner.GetRef()->*angle) = value += 0.2f;
  owner->_leanZRotWanted = -0.5f;

  auto update = Send(*owner, NMCUpdateGeneric);
  EXPECT_EQ(Update(*update).flagCarrier, (NetworkId{2, 11}));
  EXPECT_EQ(Update(*update).ladderBuilding, (NetworkId{2, 12}));
  ASSERT_EQ(Receive(*remote, *update, NMCUpdateGeneric), TMOK);
  EXPECT_FLOAT_EQ(remote->_hideBodyWanted, 0.5f);
  EXPECT_FLOAT_EQ(remote->_tired, 0.3f);
  EXPECT_FLOAT_EQ(remote->_walkSpeedWantedZ, 2);
  EXPECT_FLOAT_EQ(remote->_walkSpeedWantedX, -1);
  EXPECT_EQ(remote->_unitPosCommanded, UPMiddle);
  EXPECT_EQ(remote->_unitPosScripted, UPDown);
  // Owner and remote man live in one process, so the id resolves through ManNetNetwork to the very
  // object the owner links to.
  EXPECT_EQ(remote->_flagCarrier.GetLink(), flag.GetRef());
  EXPECT_TRUE(remote->_nvg);
  EXPECT_EQ(remote->_ladderBuilding.GetLink(), building.GetRef());
  EXPECT_EQ(remote->_ladderIndex, 0);
  EXPECT_FLOAT_EQ(remote->_ladderPosition, 0.25f);

  auto position = Send(*owner, NMCUpdatePosition);
  ASSERT_EQ(Receive(*remote, *position, NMCUpdatePosition), TMOK);
  for (float Man::*angle : angles) EXPECT_FLOAT_EQ(remote.GetRef()->*angle, owner.GetRef()->*angle);
  EXPECT_FLOAT_EQ(remote->_leanZRotWanted, -0.5f);
  // Read back, the man measures no error of his own against the messages.
  NetworkMessageContext updateContext(update.get(), GetNetworkMessageFormat(95), NMCUpdateGeneric, false);
  // The person's part may have an error of its own; equal totals show that the man adds nothing to
  // it.
  EXPECT_FLOAT_EQ(remote->CalculateError(updateContext), remote->Person::CalculateError(updateContext));
  NetworkMessageContext positionContext(position.get(), GetNetworkMessageFormat(96), NMCUpdatePosition, false);
  EXPECT_FLOAT_EQ(remote->CalculateError(positionContext), remote->Person::CalculateError(positionContext));
}

TEST_F(ManNetworkTest, LinksToObjectsWithoutANetworkIdSendNone) {
  Ref<Man> owner = NewMan(), remote = NewMan();
  owner->_ladderBuilding = SoftLink<Object>(localBuilding.GetRef());
  // The remote link is set beforehand, so the check below proves that an empty id clears it and
  // not merely that it was never set.
  remote->_ladderBuilding = SoftLink<Object>(building.GetRef());
  // The log has to be watched before the message is sent, since the error line is written while
  // the link is turned into an id.
  banktest::FrameLines lines;
  auto update = Send(*owner, NMCUpdateGeneric);
  EXPECT_EQ(lines.Count("error: Ref to nonnetwork object " + std::string(localBuilding->GetDebugName().Data())), 1);
  EXPECT_EQ(Update(*update).ladderBuilding, NetworkId{});
  ASSERT_EQ(Receive(*remote, *update, NMCUpdateGeneric), TMOK);
  EXPECT_EQ(remote->_ladderBuilding.GetLink(), nullptr);

  // An id of creator 0 names no network object, even one the manager would
  // find by it.
  Ref<Building> unnamed = new Building(nullptr, buildingType, CreateObjectId{});
  unnamed->SetNetworkId(NetworkId{0, 7});
  // The building is made findable on purpose: the null links below then come from the creator 0
  // and not from a failed search.
  network.objects.push_back(unnamed.GetRef());
  Update(*update).ladderBuilding = NetworkId{0, 7};
  Update(*update).flagCarrier = NetworkId{0, 7};
  remote->_flagCarrier = SoftLink<EntityAI>(flag.GetRef());
  ASSERT_EQ(Receive(*remote, *update, NMCUpdateGeneric), TMOK);
  EXPECT_EQ(remote->_ladderBuilding.GetLink(), nullptr);
  EXPECT_EQ(remote->_flagCarrier.GetLink(), nullptr);
}

TEST_F(ManNetworkTest, TheGestureIsSentOnlyWhileItsLayerShows) {
  // The first case plays Nod with the layer at 0 and the third raises the factor on a man without
  // gestures; both send an empty name. Only a gesture with a layer above 0 is sent.
  struct Case {
    bool gestures;
    float factor;
    const char *sent;
  } cases[] = {{true, 0.0f, ""}, {true, 0.4f, "nod"}, {false, 0.4f, ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.factor);
    Ref<Man> man = NewMan(c.gestures);
    // A plain man is left out, as he has no gestures to switch to.
    if (c.gestures) man->_gesture.SwitchMove(*man->GetGesturesType(), Gesture("Nod"), nullptr);
    man->_gestureFactor = c.factor;
    auto position = Send(*man, NMCUpdatePosition);
    EXPECT_EQ(stricmp(Position(*position).gesture.Data() ? Position(*position).gesture.Data() : "", c.sent), 0)
        << Position(*position).gesture.Data();
  }
}

// ---- the move received ----

TEST_F(ManNetworkTest, TheReceivedMoveFollowsTheSessionState) {
  struct Case {
    const char *what;
    int32_t state;
    const char *start;
    const char *received;
    const char *primary;   // the body's move afterwards
    const char *planned;   // the last move of the plan; null: none
  } cases[] = {
      {"running: played through the graph", 10, "Stand", "Crouch", "Stand", "Crouch"},
      {"running: an unknown name changes nothing", 10, "Stand", "Nosuch", "Stand", nullptr},
      {"running: letter case does not matter", 10, "Stand", "CROUCH", "Stand", "Crouch"},
      {"before the game: switched at once", 5, "Stand", "Crouch", "Crouch", nullptr},
      {"before the game: an unknown name gives the default move", 5, "Crouch", "Nosuch", "Stand", nullptr},
      {"an empty name changes nothing", 5, "Crouch", "", "Crouch", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    network.clientState = c.state;
    Ref<Man> man = NewMan();
    Place(*man, c.start);
    // The man sends his own state and just the move's name is changed afterwards, so whatever
    // happens on receipt comes from that name.
    auto position = Send(*man, NMCUpdatePosition);
    Position(*position).move = c.received;
    ASSERT_EQ(Receive(*man, *position, NMCUpdatePosition), TMOK);
    EXPECT_EQ(man->_moves._primary._move.move, Move(c.primary));
    EXPECT_EQ(man->_moves._primary._move.context.GetRef(), nullptr);
    // In a running game the body stays in Stand and the received move is the end of a plan, so the
    // last entry is checked and its length is left open. Before the game there is no plan: Crouch
    // becomes the primary move at once and the queue stays empty.
    const MotionPath &queue = man->_moves._queue;
    if (c.planned) {
      ASSERT_GT(queue.Size(), 0);
      EXPECT_EQ(queue[queue.Size() - 1].move, Move(c.planned));
      EXPECT_EQ(queue[queue.Size() - 1].context.GetRef(), nullptr);
    } else {
      EXPECT_EQ(queue.Size(), 0);
    }
  }
}

TEST_F(ManNetworkTest, AimingAndCameraPointsFollowTheTransformOrGoToZeroInAVehicle) {
  // Before the game a move that is read takes effect at once, so the primary move alone tells
  // whether it was read: the walker ends in Crouch, the rider stays in Stand.
  network.clientState = 5;
  Ref<Man> owner = NewMan();
  auto position = Send(*owner, NMCUpdatePosition);
  Position(*position).position = Vector3P(10, 0, 20);
  Position(*position).move = "Crouch";

  Ref<Man> walker = NewMan();
  // The points start far from any expected result, so values left untouched would fail both here
  // and for the rider.
  walker->_aimingPositionWorld = walker->_cameraPositionWorld = Vector3P(99, 99, 99);
  ASSERT_EQ(Receive(*walker, *position, NMCUpdatePosition), TMOK);
  EXPECT_FLOAT_EQ(walker->Position().X(), 10);
  // The expected points are computed after the receipt, from the transform the message has set.
  // The eye position takes the aiming point as input, so that one comes first.
  const Vector3P aiming = walker->ComputeAimingPosition(walker->GetTransform());
  EXPECT_EQ(walker->_aimingPositionWorld, aiming);
  EXPECT_EQ(walker->_cameraPositionWorld, walker->ComputeEyePosition(walker->GetTransform(), aiming));
  // The checks above compare the man with his own functions; this one ties the point to the
  // message's X of 10, with room for its offset from the man.
  EXPECT_NEAR(walker->_aimingPositionWorld.X(), 10, 2) << "moved with the man";
  EXPECT_EQ(walker->_moves._primary._move.move, Move("Crouch"));

  Ref<Man> rider = NewMan();
  // The other man serves as the vehicle here. The update is still accepted, but the rider's points
  // become zero and the move in it is passed over.
  rider->MoveOutDirect(owner);
  rider->_aimingPositionWorld = rider->_cameraPositionWorld = Vector3P(99, 99, 99);
  ASSERT_EQ(Receive(*rider, *position, NMCUpdatePosition), TMOK);
  EXPECT_EQ(rider->_aimingPositionWorld, VZero);
  EXPECT_EQ(rider->_cameraPositionWorld, VZero);
  EXPECT_EQ(rider->_moves._primary._move.move, Move("Stand")) << "no move read";
}

// ---- errors ----

TEST_F(ManNetworkTest, TheMansErrorAgainstTheLastUpdate) {
  struct Case {
    const char *what;
    // These are plain function pointers, so the lambdas cannot capture; the fixture comes in as an
    // argument.
    void (*change)(Man &, ManNetworkTest &);
    // The rise over the error before the change. The man's own measure is not the format's:
    // hideBodyWanted adds nothing here though its item has a coefficient of 0.1, and
    // ladderPosition adds a flat 10 for 0.01 as well as for 0.9, where two messages would differ
    // by 0.1 and 9.
    float added;
  } cases[] = {
      {"tired", [](Man &m, ManNetworkTest &) { m._tired = 0.9f; }, 0},
      {"wanted speed", [](Man &m, ManNetworkTest &) { m._walkSpeedWantedZ = 3; }, 0},
      {"stance", [](Man &m, ManNetworkTest &) { m._unitPosScripted = UPDown; }, 0},
      {"hide body", [](Man &m, ManNetworkTest &) { m._hideBodyWanted = 1; }, 0},
      {"flag carrier", [](Man &m, ManNetworkTest &t) { m._flagCarrier = SoftLink<EntityAI>(t.flag.GetRef()); }, 100},
      {"ladder building",
       [](Man &m, ManNetworkTest &t) { m._ladderBuilding = SoftLink<Object>(t.building.GetRef()); }, 100},
      {"ladder index", [](Man &m, ManNetworkTest &) { m._ladderIndex = 1; }, 10},
      {"ladder position by 0.01", [](Man &m, ManNetworkTest &) { m._ladderPosition += 0.01f; }, 10},
      {"ladder position by 0.9", [](Man &m, ManNetworkTest &) { m._ladderPosition += 0.9f; }, 10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<Man> man = NewMan();
    auto sent = Send(*man, NMCUpdateGeneric);
    // The error right after sending is taken off, so the person's part does not enter the result.
    const float base = Error(*man, *sent, NMCUpdateGeneric);
    c.change(*man, *this);
    EXPECT_FLOAT_EQ(Error(*man, *sent, NMCUpdateGeneric) - base, c.added);
  }
  // A link that is set compares its target's id; an empty one differs from
  // an id that names an object.
  Ref<Man> man = NewMan();
  auto sent = Send(*man, NMCUpdateGeneric);
  const float base = Error(*man, *sent, NMCUpdateGeneric);
  // First the message names the flag while the man has no link, which adds 100. Once he links to
  // the flag, whose id is also {2, 11}, the two agree and the rise is 0.
  Update(*sent).flagCarrier = NetworkId{2, 11};
  EXPECT_FLOAT_EQ(Error(*man, *sent, NMCUpdateGeneric) - base, 100);
  man->_flagCarrier = SoftLink<EntityAI>(flag.GetRef());
  EXPECT_FLOAT_EQ(Error(*man, *sent, NMCUpdateGeneric) - base, 0);
}

TEST_F(ManNetworkTest, TheMansErrorAgainstTheLastPositionUpdate) {
  struct Case {
    const char *what;
    void (*change)(Man &, NetworkMessageUpdatePositionMan &, ManNetworkTest &);
    // A different move, or a different gesture while its layer shows, adds 10000 here, against the
    // 100 that the format gives for two messages. The names are compared without regard to case.
    float added;
  } cases[] = {
      {"another move", [](Man &m, NetworkMessageUpdatePositionMan &, ManNetworkTest &t) { t.Place(m, "Crouch"); },
       10000},
      {"the move's name in other letters", [](Man &, NetworkMessageUpdatePositionMan &p, ManNetworkTest &) {
         p.move = "STAND";
       }, 0},
      {"another gesture while the layer is off", [](Man &m, NetworkMessageUpdatePositionMan &p, ManNetworkTest &) {
         p.gesture = "Other";
       }, 0},
      {"another gesture while the layer shows", [](Man &m, NetworkMessageUpdatePositionMan &p, ManNetworkTest &) {
         // The message was sent with the layer at 0. With the factor raised, the man's Nod counts
         // and is compared with the name in the message; without this line any name there adds
         // nothing.
         m._gestureFactor = 0.5f;
         p.gesture = "Other";
       }, 10000},
      {"an angle off by 0.2", [](Man &m, NetworkMessageUpdatePositionMan &, ManNetworkTest &) {
         // The difference times the coefficient of 0.1: 0.2 gives 0.02, and the lean below gives
         // 0.05 for 0.5.
         m._headYRotWantedCont += 0.2f;
       }, 0.02f},
      {"the lean off by 0.5", [](Man &m, NetworkMessageUpdatePositionMan &, ManNetworkTest &) {
         m._leanZRotWanted = -0.5f;
       }, 0.05f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<Man> man = NewMan();
    // Nod plays in every case, but the layer is off when the message is sent, so the message
    // carries no gesture.
    man->_gesture.SwitchMove(*man->GetGesturesType(), Gesture("Nod"), nullptr);
    auto sent = Send(*man, NMCUpdatePosition);
    const float base = Error(*man, *sent, NMCUpdatePosition);
    c.change(*man, Position(*sent), *this);
    EXPECT_NEAR(Error(*man, *sent, NMCUpdatePosition) - base, c.added, 1e-5f);
  }
}

TEST_F(ManNetworkTest, TheErrorBetweenTwoMessages) {
  struct Case {
    const char *what;
    int32_t type;
    void (*change)(NetworkMessage &);
    // Messages compare ids as they are: an id of 3 with creator 0 differs from the empty one and
    // costs 100, although a man reading either would get no link. An RString without data equals
    // an empty name.
    float error;
  } cases[] = {
      {"ladderPosition by 0.5", 95, [](NetworkMessage &m) { Update(m).ladderPosition = 0.5f; }, 5},
      {"nvg", 95, [](NetworkMessage &m) { Update(m).nvg = true; }, 10},
      {"flagCarrier's creator", 95, [](NetworkMessage &m) { Update(m).flagCarrier.creator = 3; }, 100},
      {"ladderBuilding's id", 95, [](NetworkMessage &m) { Update(m).ladderBuilding.id = 3; }, 100},
      {"ladderIndex", 95, [](NetworkMessage &m) { Update(m).ladderIndex = 4; }, 10},
      {"hideBodyWanted by 1", 95, [](NetworkMessage &m) { Update(m).hideBodyWanted = 1; }, 0.1f},
      {"tired", 95, [](NetworkMessage &m) { Update(m).tired = 1; }, 0},
      {"move", 96, [](NetworkMessage &m) { Position(m).move = "Crouch"; }, 100},
      {"move in other letters", 96, [](NetworkMessage &m) { Position(m).move = "sTaNd"; }, 0},
      {"gesture", 96, [](NetworkMessage &m) { Position(m).gesture = "Nod"; }, 100},
      {"an empty gesture against none", 96, [](NetworkMessage &m) { Position(m).gesture = RString(); }, 0},
      {"an angle by 0.3", 96, [](NetworkMessage &m) { Position(m).lookXRotWanted = -0.3f; }, 0.03f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    auto a = CreateNetworkMessage(c.type), b = CreateNetworkMessage(c.type);
    const float base = a->CalculateError(*b);
    c.change(*a);
    // The change is made in one message and measured from both sides, so the error must not depend
    // on which message is asked.
    EXPECT_NEAR(a->CalculateError(*b) - base, c.error, 1e-5f);
    EXPECT_NEAR(b->CalculateError(*a) - base, c.error, 1e-5f);
    EXPECT_FLOAT_EQ(a->CalculateErrorDt(*b, 2.0f), b->CalculateErrorDt(*a, 2.0f));
  }
  // Over time, as the base messages.
  auto a = CreateNetworkMessage(96), b = CreateNetworkMessage(96);
  Position(*a).speed = Vector3P(1, 0, 0);
  // The qualified call is the vehicle position message's own measure, so equality shows that the
  // man's fields add nothing over time. The check after it rules out that both are merely zero.
  EXPECT_FLOAT_EQ(a->CalculateErrorDt(*b, 2.0f), Position(*a).NetworkMessageUpdatePositionVehicle::CalculateErrorDt(*b, 2.0f));
  EXPECT_GT(a->CalculateErrorDt(*b, 2.0f), 0.0f);
}

// ---- values a man cannot take ----

TEST_F(ManNetworkTest, AMessageOfAnotherClassIsReportedAndNotRead) {
  // Each message belongs to a class the person can read but the man cannot, so the man's part must
  // notice the mismatch by itself.
  struct Case {
    NetworkMessageClass cls;
    int32_t type;
    const char *line;
  } cases[] = {
      {NMCUpdateGeneric, NMTUpdateVehicleBrain,
       "error: lib/soldierOld(9287) : Assertion failed "
       "'dynamic_cast<NetworkMessageUpdateMan *>(ctx.GetNetworkMessage())'"},
      {NMCUpdatePosition, NMTUpdatePositionVehicle,
       "error: lib/soldierOld(9336) : Assertion failed "
       "'dynamic_cast<NetworkMessageUpdatePositionMan *>(ctx.GetNetworkMessage())'"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    network.clientState = 5;
    Ref<Man> man = NewMan();
    // Values other than the defaults, so that fields read from the wrong message would be seen to
    // change.
    man->_tired = 0.4f;
    man->_gunXRotWanted = 0.3f;
    auto message = CreateNetworkMessage(c.type);
    const NetworkMessageFormat *format = GetNetworkMessageFormat(c.type);
    NetworkMessageContext send(message.get(), format, c.cls, true);
    // The person's part alone fills the message through the qualified call, as the man's fields
    // have no place in it. The log is watched from after this point, so the one line counted comes
    // from receiving.
    ASSERT_EQ(man->Person::TransferMsg(send), TMOK);
    banktest::FrameLines lines;
    NetworkMessageContext receive(message.get(), format, c.cls, false);
    EXPECT_EQ(man->TransferMsg(receive), TMBadMessage);
    EXPECT_EQ(lines.Count(c.line), 1);
    EXPECT_FLOAT_EQ(man->_tired, 0.4f);
    EXPECT_FLOAT_EQ(man->_gunXRotWanted, 0.3f);
    EXPECT_EQ(man->_moves._primary._move.move, Move("Stand"));
    // The error is the person's alone.
    EXPECT_FLOAT_EQ(man->CalculateError(receive), man->Person::CalculateError(receive));
  }
}

TEST_F(ManNetworkTest, PeersValuesTheManCannotTakeAreReplaced) {
  Ref<Man> other = NewMan();
  other->SetNetworkId(NetworkId{2, 13});
  // A network object that is not an AI entity.
  Ref<Entity> plain = new Entity(nullptr, nullptr, CreateObjectId{});
  plain->SetNetworkId(NetworkId{2, 14});
  // Both objects can be found, so an empty link in the cases comes from the object being of the
  // wrong kind and not from an unknown id.
  network.objects.push_back(other.GetRef());
  network.objects.push_back(plain.GetRef());
  struct Case {
    const char *what;
    void (*change)(NetworkMessageUpdateMan &);
    // Stances outside the known ones become UPAuto, a ladder index below -1 becomes -1, and speeds
    // that are not finite become 0. An index that is too high, such as 7, is kept, as the man has
    // no bound for it at this point.
    void (*check)(const Man &, const ManNetworkTest &);
  } cases[] = {
      {"unitPosScripted 9", [](NetworkMessageUpdateMan &m) { m.unitPosScripted = 9; },
       [](const Man &m, const ManNetworkTest &) { EXPECT_EQ(m._unitPosScripted, UPAuto); }},
      {"unitPosCommanded -1", [](NetworkMessageUpdateMan &m) { m.unitPosCommanded = -1; },
       [](const Man &m, const ManNetworkTest &) { EXPECT_EQ(m._unitPosCommanded, UPAuto); }},
      {"ladderIndex -5", [](NetworkMessageUpdateMan &m) { m.ladderIndex = -5; },
       [](const Man &m, const ManNetworkTest &) { EXPECT_EQ(m._ladderIndex, -1); }},
      {"ladderIndex 7 (the ladder checks its building)", [](NetworkMessageUpdateMan &m) { m.ladderIndex = 7; },
       [](const Man &m, const ManNetworkTest &) { EXPECT_EQ(m._ladderIndex, 7); }},
      {"walkSpeedWanted NaN", [](NetworkMessageUpdateMan &m) { m.walkSpeedWanted = std::nanf(""); },
       [](const Man &m, const ManNetworkTest &) { EXPECT_EQ(m._walkSpeedWantedZ, 0.0f); }},
      {"sideSpeedWanted -inf",
       [](NetworkMessageUpdateMan &m) { m.sideSpeedWanted = -std::numeric_limits<float>::infinity(); },
       [](const Man &m, const ManNetworkTest &) { EXPECT_EQ(m._walkSpeedWantedX, 0.0f); }},
      {"flagCarrier naming an entity that is not an AI entity",
       [](NetworkMessageUpdateMan &m) { m.flagCarrier = NetworkId{2, 14}; },
       [](const Man &m, const ManNetworkTest &) { EXPECT_EQ(m._flagCarrier.GetLink(), nullptr); }},
      {"flagCarrier naming the flag", [](NetworkMessageUpdateMan &m) { m.flagCarrier = NetworkId{2, 11}; },
       [](const Man &m, const ManNetworkTest &t) { EXPECT_EQ(m._flagCarrier.GetLink(), t.flag.GetRef()); }},
      {"flagCarrier naming nothing known", [](NetworkMessageUpdateMan &m) { m.flagCarrier = NetworkId{2, 99}; },
       [](const Man &m, const ManNetworkTest &) { EXPECT_EQ(m._flagCarrier.GetLink(), nullptr); }},
      {"ladderBuilding naming a man", [](NetworkMessageUpdateMan &m) { m.ladderBuilding = NetworkId{2, 13}; },
       [](const Man &m, const ManNetworkTest &) { EXPECT_EQ(m._ladderBuilding.GetLink(), nullptr); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<Man> man = NewMan();
    // Both links start out set, so a bad id is shown to clear the old link instead of leaving it
    // in place.
    man->_flagCarrier = SoftLink<EntityAI>(other.GetRef());
    man->_ladderBuilding = SoftLink<Object>(building.GetRef());
    auto update = Send(*man, NMCUpdateGeneric);
    c.change(Update(*update));
    // A value that has to be replaced does not fail the message: the receipt still ends in TMOK.
    ASSERT_EQ(Receive(*man, *update, NMCUpdateGeneric), TMOK);
    c.check(*man, *this);
  }
}

} // namespace mannettest
