// The bird on the network: its message types and formats, round trips from
// an owner bird to a remote bird, the creation of a remote bird from a
// message, the errors message against message and bird against message,
// and what a remote bird refuses from a peer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/AirVehicles/seaGullAuto.hpp"
#include "lib/AirVehicles/seaGullNetwork.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/vectorExpect.hpp"
#include "tests/lib/Vehicles/messageTransfer.hpp"

namespace seagullnettest {

using messagetest::Send;
using messagetest::Receive;

using testsupport::ExpectNear;

// Leaves out a Moves key and any shape, so the birds here carry only the numbers the type needs;
// the values sent over the network are set by each test and do not come from this config.
const char *const NetConfig = R"(
class CfgVehicles {
  class Bird {
    scope = 2; simulation = "seagull";
    minHeight = 5; avgHeight = 20; maxHeight = 50; maxSpeed = 20; minSpeed = 5; straightDistance = 100;
    acceleration = 4; turning = 1;
    airFriction2[] = {0, 0, 0.1}; airFriction1[] = {0, 0, 0.2}; airFriction0[] = {0, 0, 0.3};
    canBeShot = 1; singSound[] = {"", 1, 1}; flySound[] = {"", 1, 1};
  };
};
)";

// Stand for the floats a peer may put in a message but a bird must not keep. NaN compares unequal
// to itself, so a range test written as "reject if below or above" would let it through.
constexpr float NetNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float NetInf = std::numeric_limits<float>::infinity();

// A world whose network creations make the configured bird for "Bird" and
// a plain entity for any other type name; the plain entities are kept.
class NetWorld : public entitytest::WorldDouble {
public:
  // The name test is exact and case-sensitive. "Bird" goes to World's own version by a qualified
  // call, so the real creation path runs; any other name skips it, and the shape name and the
  // fullCreate flag are then ignored.
  Ref<Entity> NewNonAIVehicleWithID(const char *typeName, const char *shapeName, bool fullCreate) override {
    if (std::string(typeName) == "Bird") return World::NewNonAIVehicleWithID(typeName, shapeName, fullCreate);
    Ref<entitytest::OpenEntity> entity = new entitytest::OpenEntity(nullptr, plainType);
    // Keeping a reference lets a test still read the entity's deletion state after the world has
    // dropped it; without it the pointer in the creation test could be gone by then.
    others.push_back(entity);
    return Ref<Entity>(entity.GetRef());
  }
  // One type object serves every plain entity this world makes, so they differ in identity only.
  Ref<entitytest::TestType> plainType = new entitytest::TestType();
  std::vector<Ref<entitytest::OpenEntity>> others;
};

// GoogleTest builds a new fixture object for each test, so the birds, the cached type and the
// captured lines never carry over. The world, the clock and the banks are globals, and for those
// SetUp and TearDown do the same by hand.
class SeaGullNetworkTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    // The config has to be in use before the first call of Type(), which looks the bird up by
    // name; the lookup is left to the tests, so SetUp builds no type itself.
    Use(NetConfig);
    previousWorld = GWorld;
    GWorld = &world;
    previousTime = Glob().time;
    Glob().time = 100000;
  }
  void TearDown() override {
    // Releases go from the users down to what they use: birds, plain entities and the world first,
    // while GWorld still points at this world, then the cached type, the moves bank and at the end
    // the types and the config. Clearing a bank earlier would leave birds whose type is already
    // being taken apart.
    made.clear();
    world.others.clear();
    world.Clear();
    Glob().time = previousTime;
    GWorld = previousWorld;
    type = nullptr;
    SeaGullMovesTypes().Clear();
    ClearTypesAndConfig();
  }
  SeaGullType *Type() {
    // The Ref returned by New lives until the end of the statement, so the fixture takes its own
    // reference before that one goes. If the class were not a seagull type the cast would give
    // null, and the next call would look it up again.
    if (!type) type = dynamic_cast<SeaGullType *>(VehicleTypes().New("Bird").GetRef());
    return type.GetRef();
  }
  // Hands out a plain pointer that stays valid until TearDown, because the made list holds the
  // reference. Every bird starts at (80, 20, 80), so two birds do not differ in place, and a test
  // can tell whether a message moved one.
  SeaGullAuto *New(bool remote = false) {
    Ref<SeaGullAuto> bird = new SeaGullAuto(Type());
    bird->SetPosition(Vector3P(80, 20, 80));
    if (remote) bird->SetLocal(false);
    made.push_back(bird);
    return bird;
  }
  // Pairs the message with the format of the given type, which need not be the message's own type;
  // the tests on messages of another class rely on passing two that do not match.
  static float ErrorOf(SeaGullAuto &bird, NetworkMessage &message, int32_t type, NetworkMessageClass cls) {
    NetworkMessageContext context(&message, GetNetworkMessageFormat(type), cls, false);
    return bird.CalculateError(context);
  }
  // The flying body's (the entity's) error alone.
  static float BaseErrorOf(SeaGullAuto &bird, NetworkMessage &message, int32_t type, NetworkMessageClass cls) {
    NetworkMessageContext context(&message, GetNetworkMessageFormat(type), cls, false);
    // The qualified call passes by the SeaGullAuto override. ErrorOf minus this value is therefore
    // what the bird's own items add, whatever the entity's part amounts to.
    return bird.SeaGull::CalculateError(context);
  }
  // Counts the lines that contain the text, not its occurrences: each line adds 0 or 1. A result
  // of 1 so proves that a check reported once and not repeatedly.
  int Lines(const std::string &text) const {
    int n = 0;
    for (const std::string &line : lines.lines) n += line.find(text) != std::string::npos;
    return n;
  }
  // The order is that of the items in the format of type 119, and Wishes() reads back in the same
  // order, so an array set here compares directly with the vector returned there. The parameter
  // takes an array of exactly six floats; another length does not compile.
  static void SetWishes(SeaGullAuto &bird, const float (&values)[6]) {
    bird._rpmWanted = values[0];
    bird._mainRotorWanted = values[1];
    bird._cyclicForwardWanted = values[2];
    bird._cyclicAsideWanted = values[3];
    bird._wingDiveWanted = values[4];
    bird._thrustWanted = values[5];
  }
  static std::vector<float> Wishes(const SeaGullAuto &bird) {
    return {bird._rpmWanted,         bird._mainRotorWanted, bird._cyclicForwardWanted,
            bird._cyclicAsideWanted, bird._wingDiveWanted,  bird._thrustWanted};
  }

  // Holds the reported lines that Lines() searches. Loops over several cases must clear it at the
  // start of each one, or a report from an earlier case would be counted again.
  banktest::FrameLines lines;
  NetWorld world;
  Ref<SeaGullType> type;
  // Owns the birds whose plain pointers New() gives out; removing an entry during a test would
  // leave such a pointer dangling.
  std::vector<Ref<SeaGullAuto>> made;

private:
  World *previousWorld = nullptr;
  int32_t previousTime = 0;
};

// ---- types and formats ----

TEST_F(SeaGullNetworkTest, MessageTypesAndDataClasses) {
  SeaGullAuto *bird = New();
  EXPECT_EQ(bird->GetNMType(NMCCreate), 169);
  EXPECT_EQ(bird->GetNMType(NMCUpdateGeneric), 118);
  EXPECT_EQ(bird->GetNMType(NMCUpdatePosition), 119);
  EXPECT_EQ(bird->GetNMType(NMCUpdateDamage), 215);
  // 7 is a message class for which the bird has no type of its own, so the answer has to be the
  // one of the NetworkObject base.
  EXPECT_EQ(bird->GetNMType(7), bird->NetworkObject::GetNMType(7));
  EXPECT_EQ(NetworkMessageCreateSeagull().GetNMType(), 169);
  // Only the creation message knows its own number. The two update messages answer -1, so their
  // type has to be taken from the bird's GetNMType or from the number given to
  // CreateNetworkMessage.
  EXPECT_EQ(NetworkMessageUpdateSeagull().GetNMType(), -1);
  EXPECT_EQ(NetworkMessageUpdatePositionSeagull().GetNMType(), -1);
  auto create = CreateNetworkMessage(169);
  auto update = CreateNetworkMessage(118);
  auto position = CreateNetworkMessage(119);
  // These are ASSERTs because the size checks below dereference the pointers; a factory that knows
  // no such type must end the test here instead of crashing it.
  ASSERT_NE(dynamic_cast<NetworkMessageCreateSeagull *>(create.get()), nullptr);
  ASSERT_NE(dynamic_cast<NetworkMessageUpdateSeagull *>(update.get()), nullptr);
  ASSERT_NE(dynamic_cast<NetworkMessageUpdatePositionSeagull *>(position.get()), nullptr);
  // Each size must be that of the derived class. A message class that inherited the answer of its
  // base would report too few bytes, those without the bird's items.
  EXPECT_EQ(create->GetSize(), sizeof(NetworkMessageCreateSeagull));
  EXPECT_EQ(update->GetSize(), sizeof(NetworkMessageUpdateSeagull));
  EXPECT_EQ(position->GetSize(), sizeof(NetworkMessageUpdatePositionSeagull));
  EXPECT_FALSE(IsUpdateTransport(118));
}

TEST_F(SeaGullNetworkTest, FormatsAppendTheBirdsItemsToTheEntitys) {
  using namespace NetworkErrorType;
  struct Row {
    const char *name;
    NetworkDataType type;
    NetworkCompressionType compression;
    int32_t errorType;
    float coef;
  };
  // Pairs a bird message type with the entity type it extends, such as 118 with 66, and lists only
  // the items the bird adds.
  struct Format {
    int32_t type, base;
    std::vector<Row> rows;
  };
  const Format formats[] = {
      {169, 65, {{"player", NDTInteger, NCTNone, None, 0}}},
      {118,
       66,
       {{"pilotSpeed", NDTVector, NCTNone, AbsDif, 1},
        {"pilotHeading", NDTFloat, NCTNone, AbsDif, 10},
        {"pilotHeight", NDTFloat, NCTNone, AbsDif, 10},
        {"state", NDTInteger, NCTSmallUnsigned, NotEqual, 100}}},
      {119,
       67,
       {{"rpmWanted", NDTFloat, NCTFloat0To2, AbsDif, 10},
        {"mainRotorWanted", NDTFloat, NCTNone, AbsDif, 10},
        {"cyclicForwardWanted", NDTFloat, NCTFloatM1ToP1, AbsDif, 10},
        {"cyclicAsideWanted", NDTFloat, NCTFloatM1ToP1, AbsDif, 10},
        {"wingDiveWanted", NDTFloat, NCTFloatM1ToP1, AbsDif, 10},
        {"thrustWanted", NDTFloat, NCTFloatM1ToP1, AbsDif, 10}}},
  };
  for (const Format &f : formats) {
    const NetworkMessageFormat &base = *GetNetworkMessageFormat(f.base);
    const NetworkMessageFormat &format = *GetNetworkMessageFormat(f.type);
    // The loops below index up to this size, so a wrong one stops the test before an item is read
    // out of range. For type 118 the format must hold the items of 66 plus 4.
    ASSERT_EQ(format.Size(), base.Size() + int(f.rows.size())) << f.type;
    // The inherited items keep their names and their places from index 0 on. That order is what
    // lets code which handles the entity's part work on the bird's format too.
    for (int i = 0; i < base.Size(); ++i) EXPECT_STREQ(format[i].name.Data(), base[i].name.Data()) << f.type;
    for (size_t i = 0; i < f.rows.size(); ++i) {
      const NetworkFormatItem &item = format[base.Size() + int(i)];
      const Row &row = f.rows[i];
      EXPECT_STREQ(item.name.Data(), row.name) << f.type;
      EXPECT_EQ(item.type, row.type) << row.name;
      EXPECT_EQ(item.compression, row.compression) << row.name;
      EXPECT_EQ(item.errorType, row.errorType) << row.name;
      EXPECT_FLOAT_EQ(item.errorCoef, row.coef) << row.name;
      EXPECT_TRUE(bool(item.member)) << row.name << " is bound";
      // Every default is zero of its type.
      if (row.type == NDTFloat) { EXPECT_EQ(std::get<float>(item.defaultValue), 0) << row.name; }
      // std::get throws when the default holds another type, so this line checks the type of the
      // default as well as its value.
      if (row.type == NDTInteger) { EXPECT_EQ(std::get<int32_t>(item.defaultValue), 0) << row.name; }
      if (row.type == NDTVector) ExpectNear(std::get<Vector3P>(item.defaultValue), VZero);
    }
  }
}

// ---- round trips ----

TEST_F(SeaGullNetworkTest, TheUpdateMovesThePilotValuesAndTheState) {
  SeaGullAuto *owner = New();
  owner->_pilotSpeed = Vector3P(1, -2, 15);
  owner->_pilotHeading = 0.75f;
  owner->_pilotHeight = 33;
  owner->_state = SeaGullAuto::StateClose;
  // Starts at a value other than the expected one, so TMOK can only come from Send having written
  // it.
  int32_t code = -1;
  auto sent = Send(*owner, 118, NMCUpdateGeneric, &code);
  EXPECT_EQ(code, TMOK);
  const auto &m = dynamic_cast<NetworkMessageUpdateSeagull &>(*sent);
  ExpectNear(m.pilotSpeed, Vector3P(1, -2, 15));
  EXPECT_EQ(m.state, SeaGullAuto::StateClose);

  SeaGullAuto *remote = New(true);
  EXPECT_EQ(Receive(*remote, *sent, 118, NMCUpdateGeneric), TMOK);
  ExpectNear(remote->_pilotSpeed, Vector3P(1, -2, 15));
  EXPECT_EQ(remote->_pilotHeading, 0.75f);
  EXPECT_EQ(remote->_pilotHeight, 33);
  EXPECT_EQ(remote->_state, SeaGullAuto::StateClose);
}

TEST_F(SeaGullNetworkTest, APositionUpdateMovesTheSixWishes) {
  SeaGullAuto *owner = New();
  const float wishes[6] = {1.3f, 0.9f, -0.4f, 0.6f, -0.2f, 0.8f};
  SetWishes(*owner, wishes);
  auto sent = Send(*owner, 119, NMCUpdatePosition);
  SeaGullAuto *remote = New(true);
  EXPECT_EQ(Receive(*remote, *sent, 119, NMCUpdatePosition), TMOK);
  // Compared exactly, although 1.3 and 0.9 have no exact binary form: the float must come through
  // unchanged, so neither Send nor Receive may round it to the compression that the format names.
  EXPECT_EQ(Wishes(*remote), std::vector<float>(std::begin(wishes), std::end(wishes)));
  // The pilot values travel in the update only.
  EXPECT_EQ(remote->_pilotHeight, 0);
}

TEST_F(SeaGullNetworkTest, ACreationMessageMakesARemoteBirdForItsPlayer) {
  SeaGullAuto *owner = New();
  owner->_player = 7;
  auto sent = Send(*owner, 169, NMCCreate);
  auto &m = dynamic_cast<NetworkMessageCreateSeagull &>(*sent);
  EXPECT_EQ(m.player, 7);
  EXPECT_EQ(m.type, RString("Bird")) << "the entity part is sent first";
  // The test fills in the place and the identity itself, with values the owner bird does not have,
  // so the checks below prove that they were read from the message.
  m.position = Vector3P(10, 20, 30);
  m.objectCreator = 2;
  m.objectId = 9;
  NetworkMessageContext context(sent.get(), GetNetworkMessageFormat(169), NMCCreate, false);
  Ref<Entity> created = SeaGullAuto::CreateFromMessage(context);
  auto *bird = dynamic_cast<SeaGullAuto *>(created.GetRef());
  ASSERT_NE(bird, nullptr);
  EXPECT_EQ(bird->_player, 7);
  EXPECT_FALSE(bird->IsLocal());
  // The identity is the pair of creator and object number, here 2 and 9, in that order.
  EXPECT_EQ(bird->GetNetworkId(), (NetworkId{2, 9}));
  ExpectNear(bird->Position(), Vector3P(10, 20, 30));

  // A receiver's own transfer of a creation reads the player alone.
  SeaGullAuto *remote = New(true);
  m.player = 4;
  m.position = Vector3P(500, 500, 500);
  // The bird already exists at this point, so the changed position of (500, 500, 500) is ignored
  // and only player 4 arrives; placing the bird is the work of CreateFromMessage.
  EXPECT_EQ(Receive(*remote, *sent, 169, NMCCreate), TMOK);
  EXPECT_EQ(remote->_player, 4);
  ExpectNear(remote->Position(), Vector3P(80, 20, 80));

  // A bird's creation naming another kind of entity makes no bird, and the
  // entity made for it leaves the world again.
  m.type = "Crate";
  NetworkMessageContext other(sent.get(), GetNetworkMessageFormat(169), NMCCreate, false);
  EXPECT_EQ(SeaGullAuto::CreateFromMessage(other).GetRef(), nullptr);
  // One plain entity, for "Crate" alone. The creation of "Bird" above added none, which shows that
  // it took the world's real path.
  ASSERT_EQ(world.others.size(), 1u);
  EXPECT_TRUE(world.others[0]->IsDeleted());
  // Exactly one deletion: the failed creation must neither leave the entity behind nor delete it
  // twice.
  EXPECT_EQ(world.others[0]->deletes, 1);
}

// ---- errors ----

TEST_F(SeaGullNetworkTest, UpdateErrorsWeighEachItem) {
  // Both functions make the same change, one on a message and one on a bird, so a single expected
  // number serves the comparison message against message and the one bird against message.
  struct Case {
    const char *what;
    std::function<void(NetworkMessageUpdateSeagull &)> message;
    std::function<void(SeaGullAuto &)> bird;
    float expected;
  };
  // Expected is the difference times the item's coefficient: a speed off by a vector of length 3
  // gives 3 x 1, a heading off by 0.5 gives 0.5 x 10 = 5, a height off by 2 gives 2 x 10 = 20. The
  // state is compared for equality only, so any other state costs a flat 100.
  const Case cases[] = {
      {"state", [](auto &m) { m.state = 2; }, [](SeaGullAuto &b) { b._state = 2; }, 100},
      {"pilotSpeed", [](auto &m) { m.pilotSpeed = m.pilotSpeed + Vector3P(0, 3, 0); },
       [](SeaGullAuto &b) { b._pilotSpeed = b._pilotSpeed + Vector3P(0, 3, 0); }, 3},
      {"pilotHeading", [](auto &m) { m.pilotHeading += 0.5f; }, [](SeaGullAuto &b) { b._pilotHeading += 0.5f; }, 5},
      {"pilotHeight", [](auto &m) { m.pilotHeight -= 2; }, [](SeaGullAuto &b) { b._pilotHeight -= 2; }, 20},
  };
  SeaGullAuto *bird = New();
  bird->_pilotHeight = 10;
  bird->_pilotSpeed = Vector3P(0, 0, 8);
  auto sent = Send(*bird, 118, NMCUpdateGeneric);
  const auto &original = dynamic_cast<NetworkMessageUpdateSeagull &>(*sent);
  // The error of the message against itself is subtracted from each result below, so the test does
  // not depend on what the entity's part contributes.
  const float messageBase = original.CalculateError(original);
  const float birdBase = BaseErrorOf(*bird, *sent, 118, NMCUpdateGeneric);
  EXPECT_FLOAT_EQ(ErrorOf(*bird, *sent, 118, NMCUpdateGeneric), birdBase) << "equal values add nothing";
  for (const Case &c : cases) {
    NetworkMessageUpdateSeagull changed = original;
    c.message(changed);
    EXPECT_NEAR(changed.CalculateError(original) - messageBase, c.expected, 1e-4f) << c.what;
    // Swapping the two sides must give the same error: a difference counts by its size and not by
    // its sign.
    EXPECT_NEAR(original.CalculateError(changed) - messageBase, c.expected, 1e-4f) << c.what;
    // A new bird for each case keeps the changes from adding up. It repeats the height and the
    // speed that were sent, so the changed item is the only difference.
    SeaGullAuto *copy = New();
    copy->_pilotHeight = 10;
    copy->_pilotSpeed = Vector3P(0, 0, 8);
    c.bird(*copy);
    EXPECT_NEAR(ErrorOf(*copy, *sent, 118, NMCUpdateGeneric) - birdBase, c.expected, 1e-4f) << c.what;
  }
  // The creation message has no update error.
  NetworkMessageCreateSeagull a, b;
  b.player = 3;
  EXPECT_EQ(a.CalculateError(b), 0);
}

TEST_F(SeaGullNetworkTest, PositionErrorsSumTheSixWishes) {
  SeaGullAuto *bird = New();
  const float wishes[6] = {1, 1.5f, 0.1f, -0.1f, 0.2f, 0.3f};
  SetWishes(*bird, wishes);
  auto sent = Send(*bird, 119, NMCUpdatePosition);
  const auto &original = dynamic_cast<NetworkMessageUpdatePositionSeagull &>(*sent);
  const float birdBase = BaseErrorOf(*bird, *sent, 119, NMCUpdatePosition);
  EXPECT_FLOAT_EQ(ErrorOf(*bird, *sent, 119, NMCUpdatePosition), birdBase) << "equal wishes add nothing";

  // Each wish 0.1 apart, some up and some down: 10 x 0.6.
  const float moved[6] = {1.1f, 1.4f, 0.2f, -0.2f, 0.3f, 0.2f};
  SetWishes(*bird, moved);
  EXPECT_NEAR(ErrorOf(*bird, *sent, 119, NMCUpdatePosition) - birdBase, 6, 1e-4f);
  // Sends the moved wishes as a second message, so the six differences of 0.1 are now measured
  // between two messages and must again sum to 6.
  auto resent = Send(*bird, 119, NMCUpdatePosition);
  const auto &changed = dynamic_cast<NetworkMessageUpdatePositionSeagull &>(*resent);
  EXPECT_NEAR(changed.CalculateError(original) - original.CalculateError(original), 6, 1e-4f);
  EXPECT_NEAR(original.CalculateError(changed) - original.CalculateError(original), 6, 1e-4f);
}

// ---- what a peer sends ----

TEST_F(SeaGullNetworkTest, AMessageOfAnotherClassMovesNothingOfTheBirdsOwn) {
  // The message is a real one of an entity class, but it is read with the bird's format and
  // message class, as if a peer had sent the wrong type.
  struct Case {
    int32_t messageType;
    int32_t formatType;
    NetworkMessageClass cls;
    const char *check;
  } cases[] = {
      {NMTUpdateObject, 118, NMCUpdateGeneric,
       "lib/seaGull(1281) : Assertion failed 'dynamic_cast<NetworkMessageUpdateSeagull *>(ctx.GetNetworkMessage())'"},
      {NMTUpdateVehicle, 118, NMCUpdateGeneric,
       "lib/seaGull(1281) : Assertion failed 'dynamic_cast<NetworkMessageUpdateSeagull *>(ctx.GetNetworkMessage())'"},
      {NMTUpdatePositionVehicle, 119, NMCUpdatePosition,
       "lib/seaGull(1305) : Assertion failed "
       "'dynamic_cast<NetworkMessageUpdatePositionSeagull *>(ctx.GetNetworkMessage())'"},
      {NMTCreateVehicle, 169, NMCCreate,
       "lib/seaGull(1262) : Assertion failed 'dynamic_cast<NetworkMessageCreateSeagull *>(ctx.GetNetworkMessage())'"},
  };
  for (const Case &c : cases) {
    lines.lines.clear();
    SeaGullAuto *remote = New(true);
    // None of these values is what a new bird holds, so a transfer that wrote defaults into the
    // members would be noticed as well as one that wrote foreign data.
    remote->_pilotHeight = 12;
    remote->_pilotHeading = 1.5f;
    remote->_state = SeaGullAuto::StateFast;
    remote->_player = 3;
    remote->_thrustWanted = 0.25f;
    auto message = CreateNetworkMessage(c.messageType);
    ASSERT_NE(message, nullptr);
    // Leaves the error code open and asks only that the transfer does not claim success.
    EXPECT_NE(Receive(*remote, *message, c.formatType, c.cls), TMOK) << c.messageType;
    EXPECT_EQ(Lines(c.check), 1) << c.messageType;
    EXPECT_EQ(remote->_pilotHeight, 12) << c.messageType;
    EXPECT_EQ(remote->_pilotHeading, 1.5f) << c.messageType;
    EXPECT_EQ(remote->_state, SeaGullAuto::StateFast) << c.messageType;
    EXPECT_EQ(remote->_player, 3) << c.messageType;
    EXPECT_EQ(remote->_thrustWanted, 0.25f) << c.messageType;
  }
  // The errors report such a message and count the entity's part alone.
  SeaGullAuto *bird = New();
  bird->_state = SeaGullAuto::StateFast;
  struct ErrorCase {
    int32_t messageType, formatType;
    NetworkMessageClass cls;
    const char *check;
  } errors[] = {
      {NMTUpdateVehicle, 118, NMCUpdateGeneric,
       "lib/seaGull(1336) : Assertion failed 'dynamic_cast<NetworkMessageUpdateSeagull *>(ctx.GetNetworkMessage())'"},
      {NMTUpdatePositionVehicle, 119, NMCUpdatePosition,
       "lib/seaGull(1352) : Assertion failed "
       "'dynamic_cast<NetworkMessageUpdatePositionSeagull *>(ctx.GetNetworkMessage())'"},
  };
  for (const ErrorCase &c : errors) {
    lines.lines.clear();
    auto message = CreateNetworkMessage(c.messageType);
    // Both errors are computed before the lines are counted. The single report below therefore
    // belongs to the bird's override; the entity's part on its own does not print that line.
    EXPECT_FLOAT_EQ(ErrorOf(*bird, *message, c.formatType, c.cls), BaseErrorOf(*bird, *message, c.formatType, c.cls));
    EXPECT_EQ(Lines(c.check), 1) << c.messageType;
  }
}

TEST_F(SeaGullNetworkTest, ReceivedValuesABirdCannotTakeLeaveTheirMembers) {
  SeaGullAuto *owner = New();
  owner->_pilotSpeed = Vector3P(0, 0, 20);
  owner->_pilotHeading = 0.5f;
  owner->_pilotHeight = 40;
  owner->_state = SeaGullAuto::StateFast;
  auto sent = Send(*owner, 118, NMCUpdateGeneric);
  // The remote bird starts at speed z 7, heading 2, height 5 and state 2;
  // the owner sent 20, 0.5, 40 and 1. Only the spoilt member stays.
  struct Case {
    // The numbers are what the remote bird holds afterwards. For "state 9" it takes speed 20,
    // heading 0.5 and height 40 and keeps its state 2, since each member is judged on its own.
    const char *what;
    std::function<void(NetworkMessageUpdateSeagull &)> spoil;
    float speedZ, heading, height;
    int32_t state;
  } cases[] = {
      {"state 9", [](auto &m) { m.state = 9; }, 20, 0.5f, 40, 2},
      {"state -1", [](auto &m) { m.state = -1; }, 20, 0.5f, 40, 2},
      {"NaN pilotHeight", [](auto &m) { m.pilotHeight = NetNaN; }, 20, 0.5f, 5, 1},
      {"infinite pilotHeading", [](auto &m) { m.pilotHeading = -NetInf; }, 20, 2, 40, 1},
      {"NaN pilotSpeed", [](auto &m) { m.pilotSpeed = Vector3P(0, NetNaN, 0); }, 7, 0.5f, 40, 1},
  };
  for (const Case &c : cases) {
    auto message = CreateNetworkMessage(118);
    auto &m = dynamic_cast<NetworkMessageUpdateSeagull &>(*message);
    // Copies the good values into a new message before spoiling it, so each case has exactly one
    // bad value and the sent message stays whole.
    m = dynamic_cast<NetworkMessageUpdateSeagull &>(*sent);
    c.spoil(m);
    SeaGullAuto *remote = New(true);
    remote->_pilotHeight = 5;
    remote->_pilotHeading = 2;
    remote->_state = SeaGullAuto::StateClose;
    remote->_pilotSpeed = Vector3P(0, 0, 7);
    // The transfer reports the bad value even though the other members were taken, so TMBadValue
    // does not mean that nothing has changed.
    EXPECT_EQ(Receive(*remote, *message, 118, NMCUpdateGeneric), TMBadValue) << c.what;
    ExpectNear(remote->_pilotSpeed, Vector3P(0, 0, c.speedZ));
    EXPECT_EQ(remote->_pilotHeading, c.heading) << c.what;
    EXPECT_EQ(remote->_pilotHeight, c.height) << c.what;
    EXPECT_EQ(remote->_state, c.state) << c.what;
  }

  // A wish that is not finite stays; the others are taken.
  SeaGullAuto *bird = New();
  const float wishes[6] = {1, 1.5f, 0.1f, -0.1f, 0.2f, 0.3f};
  SetWishes(*bird, wishes);
  auto position = Send(*bird, 119, NMCUpdatePosition);
  dynamic_cast<NetworkMessageUpdatePositionSeagull &>(*position).cyclicAsideWanted = NetNaN;
  SeaGullAuto *remote = New(true);
  EXPECT_EQ(Receive(*remote, *position, 119, NMCUpdatePosition), TMBadValue);
  // The fourth wish was sent as -0.1 and then spoilt, so the remote bird keeps the 0 it started
  // with, while the wishes after it are still read.
  EXPECT_EQ(Wishes(*remote), (std::vector<float>{1, 1.5f, 0.1f, 0, 0.2f, 0.3f}));
}

} // namespace seagullnettest
