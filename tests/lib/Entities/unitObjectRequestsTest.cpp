// The unit, group and object requests (31 to 35, 114, 128 to 131, 135,
// 138, 139, 141, 142, 192, 213): their formats, the bytes of the values
// that travel in an unusual form, the defaults of items a peer's format
// lacks, unit lists, round trips through transfer, encoding, decoding and
// the transfer back, the references received (a static map object by its
// object id among them), the routes and replacement keys the server reads,
// saving, and the refusal of a data object of another class. The endpoint
// knows two groups (2:1, 2:2), a subgroup (2:3), a person (2:4), an entity
// (2:5), a fireplace (2:6) and units as brains (2:7, 2:9).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/fireplace.hpp"
#include "lib/Entities/unitObjectRequests.hpp"
#include "lib/Network/unitRequestMessages.hpp"
#include "tests/lib/Network/networkArchiveFixture.hpp"
#include "tests/lib/Network/networkTransferFixture.hpp"
#include "tests/lib/Vehicles/vehicleMessageFixture.hpp"

namespace unitobjectrequeststest {

using codectest::Bytes;
using vehiclemessagetest::RequestNullLink;
using vehiclemessagetest::RequestSame;

// Every id here has creator 2. That keeps them apart from the null reference 0:0 and from static
// map objects, whose ids carry creator 1 in the tests below. SetUp registers each of them with the
// endpoint, so a reference to one can be resolved back to its object.
const NetworkId IdJoin{2, 1}, IdGroup{2, 2}, IdSubgroup{2, 3}, IdPerson{2, 4}, IdEntity{2, 5}, IdFire{2, 6},
    IdUnit{2, 7}, IdOtherUnit{2, 9};

// Expands once per item inside a function that has `sent` and `got`. The variadic tail swallows
// the item's remaining columns, which the comparison does not need, and the streamed name tells
// which item of a message differed.
#define UNITTEST_SAME(Link, name, ...) EXPECT_TRUE(RequestSame(sent.name, got.name)) << #name;
#define UNITTEST_NULL(Link, name, ...) EXPECT_TRUE(RequestNullLink(object.name)) << #name;
// Gives each request type its own overload of both checks, so templates and macros further down
// can call one name for any message. The route and SAVE columns go unused. The attribute is needed
// because some overloads have no caller: the join units and create unit messages, for instance,
// are compared by hand.
#define UNITTEST_CHECKS(Name, ITEMS, route, SAVE)                                                            \
  [[maybe_unused]] void ExpectSameMessage(const Name##Message &sent, const Name##Message &got) {             \
    ITEMS(UNITTEST_SAME)                                                                                     \
  }                                                                                                          \
  [[maybe_unused]] void ExpectNullLinks(const Name##Message &object) { ITEMS(UNITTEST_NULL) }
// The item macros are expanded here, not where they are defined, so they must stay defined up to
// this line. A type added to the list gets its two checks without further work.
UNIT_OBJECT_REQUEST_TYPES(UNITTEST_CHECKS)
#undef UNITTEST_CHECKS
#undef UNITTEST_NULL
#undef UNITTEST_SAME

class UnitObjectRequestsTest : public vehiclemessagetest::VehicleMessageTest {
protected:
  void SetUp() override {
    // The vehicle types come first because the person, the entity and the fireplace below are all
    // constructed from `soldier`.
    UseVehicleTypes();
    join = Known(new AIGroup(), IdJoin);
    group = Known(new AIGroup(), IdGroup);
    subgroup = Known(new AISubgroup(), IdSubgroup);
    person = Known(new Person(nullptr, soldier, CreateObjectId{}), IdPerson);
    entity = Known(new EntityAI(nullptr, soldier, CreateObjectId{}), IdEntity);
    fireplace = Known(new Fireplace(soldier, false), IdFire);
    // The units go through their own helper because the endpoint finds them as brains, in a table
    // separate from the plain objects; TearDown therefore has two tables to empty.
    unit = KnownUnit(IdUnit);
    otherUnit = KnownUnit(IdOtherUnit);
  }
  void TearDown() override {
    // The endpoint's tables and the fixture's own references both hold the test's objects. Both
    // are emptied before the base TearDown runs, so that neither keeps an object alive while the
    // base takes down what those objects were built on. A new member needs its line here too.
    endpoint.objects.clear();
    endpoint.brains.clear();
    unit = nullptr;
    otherUnit = nullptr;
    join = nullptr;
    group = nullptr;
    subgroup = nullptr;
    person = nullptr;
    entity = nullptr;
    fireplace = nullptr;
    vehiclemessagetest::VehicleMessageTest::TearDown();
  }
  // Only `sent` is filled, while `got` starts from its defaults, so a value that differs from its
  // default can match only by having travelled. Fill items with non-default values for that
  // reason. The message type has to be named at the call, since it cannot be deduced from a lambda
  // passed as a std::function.
  template <class Message>
  void ExpectRoundTrip(const std::function<void(Message &)> &fill) {
    Message sent, got;
    fill(sent);
    transfertest::TransferRoundTrip(endpoint, sent, got);
    ExpectSameMessage(sent, got);
  }

  // Strong references, so the objects outlive every link the messages make to them and a null link
  // in a test means a failed lookup, not a target that was destroyed early.
  Ref<AIGroup> join, group;
  Ref<AISubgroup> subgroup;
  Ref<Person> person;
  Ref<EntityAI> entity;
  Ref<Fireplace> fireplace;
  Ref<AIUnit> unit, otherUnit;
};

// ---- formats ----

TEST_F(UnitObjectRequestsTest, FormatsHoldTheItemsCompressionsAndDefaults) {
  using transfertest::TransferFormatRow;
  // Defaults shared by many rows: the reference 0:0, the empty string and the zero vector. The
  // rows that depart from these spell their value out, such as skill 0.5, activate true, and -1
  // for both roleIndex and the id of a join.
  const NetworkValue null = NetworkId{}, empty = RString(), zero = Vector3P(0, 0, 0);
  const NetworkValue identity = Matrix3P(M3Identity);
  const std::vector<TransferFormatRow> move = {{"vehicle", NDTRef, NCTNone, null}, {"pos", NDTVector, NCTNone, zero}};
  // Request 33 is request 32 with an orientation appended, so its rows are a copy of the others
  // plus one. Changing `move` changes what is expected of both formats.
  std::vector<TransferFormatRow> moveMatrix = move;
  moveMatrix.push_back({"orient", NDTMatrix, NCTNone, identity});
  // Each row is an item's name, data type, compression and default, listed in the order the items
  // travel.
  const std::vector<std::pair<int32_t, std::vector<TransferFormatRow>>> formats = {
      {31,
       {{"vehicle", NDTRef, NCTNone, null}, {"force", NDTVector, NCTNone, zero}, {"torque", NDTVector, NCTNone, zero}}},
      {32, move},
      {33, moveMatrix},
      {34, {{"join", NDTRef, NCTNone, null}, {"group", NDTRef, NCTNone, null}, {"silent", NDTBool, NCTNone, false}}},
      {35,
       {{"join", NDTRef, NCTNone, null},
        {"units", NDTRefArray, NCTNone, AutoArray<NetworkId>()},
        {"silent", NDTBool, NCTNone, false},
        {"id", NDTInteger, NCTDefault, -1}}},
      {114, {{"vehicle", NDTRef, NCTNone, null}}},
      {128,
       {{"group", NDTRef, NCTNone, null},
        {"type", NDTString, NCTNone, empty},
        {"position", NDTVector, NCTNone, zero},
        {"init", NDTString, NCTNone, empty},
        {"skill", NDTFloat, NCTNone, 0.5f},
        {"rank", NDTInteger, NCTNone, 0}}},
      {129, {{"vehicle", NDTRef, NCTNone, null}}},
      {130, {{"from", NDTRef, NCTNone, null}, {"to", NDTRef, NCTNone, null}, {"answer", NDTInteger, NCTSmallUnsigned, 0}}},
      {131,
       {{"person", NDTRef, NCTNone, null},
        {"killer", NDTRef, NCTNone, null},
        {"group", NDTRef, NCTNone, null},
        {"from", NDTInteger, NCTNone, 0}}},
      {135, {{"mine", NDTRef, NCTNone, null}, {"activate", NDTBool, NCTNone, true}}},
      {138, {{"fireplace", NDTRef, NCTNone, null}, {"fire", NDTBool, NCTNone, false}}},
      {139,
       {{"vehicle", NDTRef, NCTNone, null}, {"animation", NDTString, NCTNone, empty}, {"phase", NDTFloat, NCTNone, 0.0f}}},
      {141, {{"object", NDTRef, NCTNone, null}}},
      {142,
       {{"dpnid", NDTInteger, NCTNone, 0},
        {"roleIndex", NDTInteger, NCTNone, -1},
        {"unit", NDTRef, NCTNone, null},
        {"group", NDTRef, NCTNone, null}}},
      {192, {{"object", NDTRef, NCTNone, null}, {"now", NDTBool, NCTNone, false}}},
      {213, {{"airportId", NDTInteger, NCTDefault, 0}, {"side", NDTInteger, NCTDefault, 0}}},
  };
  for (const auto &[code, rows] : formats) {
    transfertest::ExpectCreateFormat(code, rows);
    const std::unique_ptr<NetworkMessage> data = CreateNetworkMessage(code);
    ASSERT_NE(data, nullptr) << code;
    // Of the seventeen types just these three may be saved. They are the same three whose saved
    // bodies are checked further down, so a type that becomes savable needs an entry in both
    // places.
    EXPECT_EQ(data->CanBeSaved(), code == 139 || code == 192 || code == 213) << code;
  }
}

// ---- wire facts ----

Bytes UnitRequestFloats(std::initializer_list<float> values) {
  // Copies each float's own bytes unchanged, four per value, so three floats give twelve bytes.
  // This expects the wire to carry floats in the byte order of the machine running the test.
  Bytes bytes;
  for (const float value : values) {
    uint8_t raw[4];
    std::memcpy(raw, &value, 4);
    bytes.insert(bytes.end(), raw, raw + 4);
  }
  return bytes;
}

// The items after the type and the time, the null references two zero
// bytes each.
TEST_F(UnitObjectRequestsTest, ValuesTravelInTheirItemsCompression) {
  struct Case {
    const char *name;
    int32_t code;
    std::function<void(NetworkMessage &)> fill;
    // Holds just the bytes of the items; the type and the time in front of them are added in the
    // loop, as they are alike for every case.
    Bytes items;
  };
  // Two bytes for the null vehicle, twelve for the position and thirty-six for the orientation
  // make fifty. The case sets no orientation, so the nine floats are the identity the data object
  // starts with.
  Bytes matrix = {0, 0};
  transfertest::TransferAppend(matrix, UnitRequestFloats({1, 2, 3}));
  transfertest::TransferAppend(matrix, UnitRequestFloats({1, 0, 0, 0, 1, 0, 0, 0, 1}));
  const std::vector<Case> cases = {
      // id -1 signed: one byte; the empty unit list its count.
      {"join units", NMTAskForJoinUnits, [](NetworkMessage &) {}, {0, 0, 0, 0, 0x03}},
      // roleIndex -1 raw.
      {"join into unit", NMTJoinIntoUnit,
       [](NetworkMessage &m) { dynamic_cast<NetworkMessageJoinIntoUnit &>(m).roleIndex = -1; },
       {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
      {"airport side", NMTAskForAirportSetSide,
       [](NetworkMessage &m) {
         // Signed compression keeps small numbers to one byte. 3 gives 0x06, 1 gives 0x02, and the
         // -1 of the join case gives 0x03: the magnitude doubled, plus one for a negative value.
         auto &data = dynamic_cast<NetworkMessageAskForAirportSetSide &>(m);
         data.airportId = 3;
         data.side = 1;
       },
       {0x06, 0x02}},
      // The orientation as nine raw floats.
      {"move matrix", NMTAskForMoveMatrix,
       [](NetworkMessage &m) { dynamic_cast<NetworkMessageAskForMoveMatrix &>(m).pos = Vector3P(1, 2, 3); }, matrix},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<NetworkMessage> data = CreateNetworkMessage(c.code);
    c.fill(*data);
    const Bytes bytes = Encode(*data, c.code);
    // The expected message is the type, four zero bytes for the time, and then the items. `head`
    // remembers where the items begin, since the length of the encoded type is not fixed here.
    Bytes want = transfertest::TransferGroups(uint32_t(c.code));
    transfertest::TransferAppend(want, {0, 0, 0, 0});
    const size_t head = want.size();
    transfertest::TransferAppend(want, c.items);
    if (c.code == NMTAskForJoinUnits) {
      // The list's count lies between join and silent: compare the ends.
      ASSERT_GE(bytes.size(), head + 3);
      // The length check just above makes both looks valid: two bytes can be read from `head`, and
      // the last byte lies beyond them, so the null join and the trailing id are distinct bytes.
      EXPECT_EQ(Bytes(bytes.begin() + head, bytes.begin() + head + 2), Bytes({0, 0}));
      EXPECT_EQ(bytes.back(), 0x03);
    } else {
      EXPECT_EQ(bytes, want);
    }
    codectest::CodecReceived received = codectest::CodecDecode(endpoint, bytes);
    ASSERT_TRUE(received.decoded);
    // Encoding the decoded message again must give the same bytes. This also catches an item that
    // was read wrongly or skipped, which a successful decode alone would not show.
    EXPECT_EQ(Encode(*received.message, c.code), bytes);
  }
}

// A peer's format without the item: the receiver keeps its own default.
TEST_F(UnitObjectRequestsTest, AnItemThePeersFormatLacksReadsItsDefault) {
  struct Case {
    int32_t code;
    const char *item;
    // Puts a value other than the default into the item, and `isDefault` then tells whether the
    // default is back. Each pair must disagree before decoding, or the case would prove nothing.
    std::function<void(NetworkMessage &)> spoil;
    std::function<bool(NetworkMessage &)> isDefault;
  };
  const std::vector<Case> cases = {
      {NMTAskForCreateUnit, "skill", [](NetworkMessage &m) { dynamic_cast<NetworkMessageAskForCreateUnit &>(m).skill = 0.1f; },
       [](NetworkMessage &m) { return dynamic_cast<NetworkMessageAskForCreateUnit &>(m).skill == 0.5f; }},
      {NMTAskForActivateMine, "activate",
       [](NetworkMessage &m) { dynamic_cast<NetworkMessageAskForActivateMine &>(m).activate = false; },
       [](NetworkMessage &m) { return dynamic_cast<NetworkMessageAskForActivateMine &>(m).activate; }},
      {NMTAskForInflameFire, "fire", [](NetworkMessage &m) { dynamic_cast<NetworkMessageAskForInflameFire &>(m).fire = true; },
       [](NetworkMessage &m) { return !dynamic_cast<NetworkMessageAskForInflameFire &>(m).fire; }},
      {NMTAskForMoveMatrix, "orient",
       [](NetworkMessage &m) { dynamic_cast<NetworkMessageAskForMoveMatrix &>(m).orient = Matrix3P(VUp, VForward, VAside); },
       [](NetworkMessage &m) {
         return RequestSame(dynamic_cast<NetworkMessageAskForMoveMatrix &>(m).orient, Matrix3P(M3Identity));
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    UseFormatWithout(c.code, c.item);
    std::unique_ptr<NetworkMessage> sent = CreateNetworkMessage(c.code), received = CreateNetworkMessage(c.code);
    // Both ends are spoiled. The spoiled sender shows that its value does not get through without
    // the item, and the spoiled receiver shows that decoding writes the default instead of leaving
    // the field as it was.
    c.spoil(*sent);
    c.spoil(*received);
    ASSERT_TRUE(DecodeWithPeerFormat(*sent, *received, c.code));
    EXPECT_TRUE(c.isDefault(*received));
  }
}

// ---- unit lists ----

// The unit list of a join as links: the same length and order each way,
// a unit without a network identity reported and arriving as null.
TEST_F(UnitObjectRequestsTest, AUnitListKeepsItsLengthWithNullEntries) {
  const auto travel = [&](AutoArray<LLink<AIUnit>> &sent) {
    NetworkMessageAskForJoinUnits data;
    // A stale entry that the transfer has to replace. If the list were appended to instead, three
    // units would travel as four references and the size check after the wire would fail.
    data.units.Add(NetworkId{5, 5});
    NetworkMessageContext out = Context(&data, NMTAskForJoinUnits, true);
    EXPECT_EQ(out.TransferRefs("units", sent), TMOK);
    std::unique_ptr<NetworkMessage> wired = Wire(data, NMTAskForJoinUnits);
    AutoArray<LLink<AIUnit>> got;
    // The receiving list also starts with an entry, so an empty list that arrives must clear it;
    // the first call below expects size 0 and would otherwise get 1.
    got.Add(LLink<AIUnit>(unit.GetRef()));
    if (!wired) {
      // A fatal assertion cannot be used here because the lambda returns a value. The failure is
      // recorded and the function returns early, before the missing message is dereferenced.
      ADD_FAILURE() << "not decoded";
      return got;
    }
    EXPECT_EQ(dynamic_cast<NetworkMessageAskForJoinUnits &>(*wired).units.Size(), sent.Size());
    NetworkMessageContext in = Context(wired.get(), NMTAskForJoinUnits, false);
    EXPECT_EQ(in.TransferRefs("units", got), TMOK);
    return got;
  };
  AutoArray<LLink<AIUnit>> none;
  EXPECT_EQ(travel(none).Size(), 0);

  // Made without KnownUnit, so the endpoint has no id for it. It stands between two known units,
  // which shows that the entry after it keeps its place.
  Ref<AIUnit> loose = new AIUnit(nullptr);
  AutoArray<LLink<AIUnit>> three;
  three.Add(LLink<AIUnit>(unit.GetRef()));
  three.Add(LLink<AIUnit>(loose.GetRef()));
  three.Add(LLink<AIUnit>(otherUnit.GetRef()));
  // Drops earlier log lines, the empty list's journey included, so the count of one below belongs
  // to this list alone.
  lines.lines.clear();
  const AutoArray<LLink<AIUnit>> got = travel(three);
  EXPECT_EQ(Lines("Ref to nonnetwork object " + std::string(loose->GetDebugName().Data())), 1);
  ASSERT_EQ(got.Size(), 3);
  EXPECT_EQ(got[0].GetLink(), unit.GetRef());
  EXPECT_EQ(got[1].GetLink(), nullptr);
  EXPECT_EQ(got[2].GetLink(), otherUnit.GetRef());
}

// ---- round trips ----

TEST_F(UnitObjectRequestsTest, EveryMessageObjectComesBackEqual) {
  ExpectRoundTrip<AskForAddImpulseMessage>([&](AskForAddImpulseMessage &m) {
    m.vehicle = entity.GetRef();
    m.force = Vector3P(1, -2, 3.5f);
    m.torque = Vector3P(0, 0.25f, 0);
  });
  ExpectRoundTrip<AskForMoveVectorMessage>([&](AskForMoveVectorMessage &m) {
    m.vehicle = person.GetRef();
    m.pos = Vector3P(10, 0, 20);
  });
  ExpectRoundTrip<AskForMoveMatrixMessage>([&](AskForMoveMatrixMessage &m) {
    m.vehicle = entity.GetRef();
    m.pos = Vector3P(-4, 1, 8);
    m.orient = Matrix3P(VForward, VUp, -VAside);
  });
  ExpectRoundTrip<AskForJoinGroupMessage>([&](AskForJoinGroupMessage &m) {
    m.join = join.GetRef();
    m.group = group.GetRef();
    m.silent = true;
  });
  ExpectRoundTrip<AskForHideBodyMessage>([&](AskForHideBodyMessage &m) { m.vehicle = person.GetRef(); });
  ExpectRoundTrip<AskForDeleteVehicleMessage>([&](AskForDeleteVehicleMessage &m) { m.vehicle = fireplace.GetRef(); });
  ExpectRoundTrip<AskForReceiveUnitAnswerMessage>([&](AskForReceiveUnitAnswerMessage &m) {
    m.from = unit.GetRef();
    m.to = subgroup.GetRef();
    m.answer = 9;
  });
  ExpectRoundTrip<AskForGroupRespawnMessage>([&](AskForGroupRespawnMessage &m) {
    m.person = person.GetRef();
    m.killer = entity.GetRef();
    m.group = group.GetRef();
    m.from = 7;
  });
  // The mine is left null; the item under test is the flag, which must be false because true is
  // its default.
  ExpectRoundTrip<AskForActivateMineMessage>([&](AskForActivateMineMessage &m) { m.activate = false; });
  ExpectRoundTrip<AskForInflameFireMessage>([&](AskForInflameFireMessage &m) {
    m.fireplace = fireplace.GetRef();
    m.fire = true;
  });
  ExpectRoundTrip<AskForAnimationPhaseMessage>([&](AskForAnimationPhaseMessage &m) {
    m.vehicle = SoftLink<Entity>(entity.GetRef());
    m.animation = "door_1";
    m.phase = 0.75f;
  });
  ExpectRoundTrip<ForceDeleteObjectMessage>([&](ForceDeleteObjectMessage &m) { m.object = group.GetRef(); });
  ExpectRoundTrip<JoinIntoUnitMessage>([&](JoinIntoUnitMessage &m) {
    m.dpnid = 12345;
    m.roleIndex = 2;
    m.unit = otherUnit.GetRef();
    m.group = group.GetRef();
  });
  ExpectRoundTrip<StaticObjectDestructedMessage>([&](StaticObjectDestructedMessage &m) {
    m.object = SoftLink<Object>(entity.GetRef());
    m.now = true;
  });
  ExpectRoundTrip<AskForAirportSetSideMessage>([&](AskForAirportSetSideMessage &m) {
    m.airportId = 3;
    m.side = 1;
  });
  // The two requests that carry ids as their callers have them.
  AskForJoinUnitsMessage joinSent, joinGot;
  // This message and the next hold plain NetworkIds instead of links, so their items are checked
  // one by one. The null id in second place shows that a list entry without a unit is kept and the
  // length stays 2.
  joinSent.join = IdGroup;
  joinSent.units.Add(IdUnit);
  joinSent.units.Add(NetworkId{});
  joinSent.silent = true;
  joinSent.id = 4;
  RoundTrip(joinSent, joinGot);
  EXPECT_EQ(joinGot.join, IdGroup);
  ASSERT_EQ(joinGot.units.Size(), 2);
  EXPECT_EQ(joinGot.units[0], IdUnit);
  EXPECT_EQ(joinGot.units[1], NetworkId{});
  EXPECT_TRUE(joinGot.silent);
  EXPECT_EQ(joinGot.id, 4);
  AskForCreateUnitMessage createSent, createGot;
  createSent.group = IdGroup;
  createSent.type = "SoldierW";
  createSent.position = Vector3P(10, 0, 20);
  createSent.skill = 0.8f;
  createSent.rank = 3;
  RoundTrip(createSent, createGot);
  EXPECT_EQ(createGot.group, IdGroup);
  EXPECT_STREQ(createGot.type.Data(), "SoldierW");
  EXPECT_EQ(createGot.position, Vector3P(10, 0, 20));
  // Exact equality holds because the skill travels uncompressed, as its four raw bytes. A lossy
  // compression of this item would need a tolerance here.
  EXPECT_EQ(createGot.skill, 0.8f);
  EXPECT_EQ(createGot.rank, 3);
}

// ---- references ----

// Every type: links pointed at objects are emptied by a data object whose
// references are all 0:0.
TEST_F(UnitObjectRequestsTest, NullReferencesGiveNullLinks) {
  // Gives each link a live target chosen by the link's type, so a null found afterwards was
  // written by the receive. The choice is made at compile time because each assignment compiles
  // for its own link types alone. Items that are not links match no branch and stay as they are. A
  // new link type needs a branch, or its check would start from a null link.
  const auto point = [&](auto &link) {
    using L = std::decay_t<decltype(link)>;
    if constexpr (std::is_same_v<L, PermanentLink<AIGroup>>) link = group.GetRef();
    else if constexpr (std::is_same_v<L, PermanentLink<Person>>) link = person.GetRef();
    else if constexpr (std::is_same_v<L, PermanentLink<Entity>> || std::is_same_v<L, PermanentLink<EntityAI>> ||
                       std::is_same_v<L, PermanentLink<Object>>)
      link = entity.GetRef();
    else if constexpr (std::is_same_v<L, SoftLink<Entity>> || std::is_same_v<L, SoftLink<Object>>)
      link = L(entity.GetRef());
    else if constexpr (std::is_same_v<L, PermanentLink<AISubgroup>>) link = subgroup.GetRef();
    else if constexpr (std::is_same_v<L, PermanentLink<Fireplace>>) link = fireplace.GetRef();
    else if constexpr (std::is_same_v<L, LLink<AIUnit>> || std::is_same_v<L, LLink<AIBrain>>) link = unit.GetRef();
    else if constexpr (std::is_same_v<L, Ref<NetworkObject>>) link = join.GetRef();
  };
#define UNITTEST_POINT(Link, name, ...) point(object.name);
// One block for each request type: point the links, receive a freshly made data object whose
// references are 0:0, then check through the overload generated for that type. The trace names the
// type, since the failing line is the same for all of them.
#define UNITTEST_RECEIVE_NULL(Name, ITEMS, route, SAVE)                                                      \
  {                                                                                                          \
    SCOPED_TRACE(#Name);                                                                                     \
    Name##Message object;                                                                                    \
    ITEMS(UNITTEST_POINT)                                                                                    \
    NetworkMessage##Name data;                                                                               \
    EXPECT_EQ(Receive(object, data), TMOK);                                                                  \
    ExpectNullLinks(object);                                                                                 \
  }
  UNIT_OBJECT_REQUEST_TYPES(UNITTEST_RECEIVE_NULL)
#undef UNITTEST_RECEIVE_NULL
#undef UNITTEST_POINT
}

// The object of a forced deletion is whatever network object the id names;
// the typed links refuse an object of another class.
TEST_F(UnitObjectRequestsTest, TheDeletedObjectIsTakenWhateverItsClass) {
  // The casts bring three pointer types to one, which the braced list needs to deduce a single
  // element type.
  for (const auto &[id, expected] : {std::pair{IdJoin, static_cast<NetworkObject *>(join.GetRef())},
                                     std::pair{IdSubgroup, static_cast<NetworkObject *>(subgroup.GetRef())},
                                     std::pair{IdPerson, static_cast<NetworkObject *>(person.GetRef())}}) {
    NetworkMessageForceDeleteObject data;
    data.object = id;
    ForceDeleteObjectMessage got;
    EXPECT_EQ(Receive(got, data), TMOK);
    EXPECT_EQ(got.object.GetRef(), expected);
  }
  // The subgroup's id is known but names no group, so the join link ends null. The receive still
  // reports TMOK and binds the other link: a reference of the wrong class counts as a null one,
  // not as a broken message.
  NetworkMessageAskForJoinGroup data;
  data.join = IdSubgroup;
  data.group = IdGroup;
  AskForJoinGroupMessage got;
  EXPECT_EQ(Receive(got, data), TMOK);
  EXPECT_EQ(got.join.GetLink(), nullptr);
  EXPECT_EQ(got.group.GetLink(), group.GetRef());
}

// ---- routes ----

TEST_F(UnitObjectRequestsTest, EachTypeRoutesByItsReferenceAndKeepsItsInitKey) {
  using R = NetworkRequestRoute;
  // Ids the endpoint does not know. The routes are expected to come from the references in the
  // data, without any object being looked up.
  const NetworkId a{3, 1}, b{3, 2}, none{};
  // Sets references by item name through a sending context, so one helper serves every type
  // without a cast. The list is captured by value because the returned function is called long
  // after the argument is gone.
  const auto refs = [](std::vector<std::pair<const char *, NetworkId>> values) {
    return [values](NetworkMessage &m) {
      NetworkMessageContext context(&m, GetNetworkMessageFormat(m.GetNMType()), NMCCreate, true);
      for (auto [name, id] : values) EXPECT_EQ(context.Transfer(name, id), TMOK) << name;
    };
  };
  // `by` is the reference whose owner gets the request, and stays 0:0 where it goes to the others.
  // With two references the choice matters: a unit answer goes by `to`, a group respawn by
  // `group`, and a join into a unit by the unit, or by the group when the unit is null.
  struct Case {
    const char *name;
    int32_t code;
    std::function<void(NetworkMessage &)> fill;
    R::Kind kind;
    NetworkId by;
    std::string replaces;
  };
  const std::vector<Case> cases = {
      {"impulse", 31, refs({{"vehicle", a}}), R::ToOwner, a, ""},
      {"move", 32, refs({{"vehicle", a}}), R::ToOwner, a, ""},
      {"move matrix", 33, refs({{"vehicle", a}}), R::ToOwner, a, ""},
      {"join group", 34, refs({{"join", a}, {"group", b}}), R::ToOwner, a, ""},
      {"join units", 35, refs({{"join", a}}), R::ToOwner, a, ""},
      {"hide body", 114, refs({{"vehicle", a}}), R::ToOwner, a, ""},
      {"create unit", 128, refs({{"group", a}}), R::ToOwner, a, ""},
      {"delete vehicle", 129, refs({{"vehicle", a}}), R::ToOwner, a, ""},
      {"unit answer", 130, refs({{"from", a}, {"to", b}}), R::ToOwner, b, ""},
      {"group respawn", 131, refs({{"person", a}, {"group", b}}), R::ToOwner, b, ""},
      {"mine", 135, refs({{"mine", a}}), R::ToOwner, a, ""},
      {"fire", 138, refs({{"fireplace", a}}), R::ToOwner, a, ""},
      {"animation", 139,
       [&](NetworkMessage &m) {
         // The key is the object's id, a line break and the animation's name, so two doors of one
         // object have separate keys, while a later phase of the same door has the same key as the
         // earlier one.
         refs({{"vehicle", NetworkId{1, 44}}})(m);
         dynamic_cast<NetworkMessageAskForAnimationPhase &>(m).animation = "door_1";
       },
       R::ToOwner, NetworkId{1, 44}, "1:44\ndoor_1"},
      {"force delete", 141, refs({{"object", a}}), R::ToOthers, none, ""},
      {"into unit", 142, refs({{"unit", a}, {"group", b}}), R::ToOwner, a, ""},
      {"into unit of a group", 142, refs({{"group", b}}), R::ToOwner, b, ""},
      {"destructed", 192, refs({{"object", NetworkId{1, 45}}}), R::ToOwner, NetworkId{1, 45}, "1:45"},
      {"airport", 213, [](NetworkMessage &m) { dynamic_cast<NetworkMessageAskForAirportSetSide &>(m).airportId = 3; },
       R::ToOthers, none, "3"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const NetworkRequestRoute route = RouteOf(c.code, c.fill);
    EXPECT_EQ(route.kind, c.kind);
    EXPECT_EQ(route.by, c.by);
    // An empty RString may give a null pointer, from which a std::string must not be constructed,
    // so it is compared as empty text.
    EXPECT_EQ(std::string(route.replaces.Data() ? route.replaces.Data() : ""), c.replaces);
  }
}

// ---- saving ----

TEST_F(UnitObjectRequestsTest, TheInitRequestsSaveTheirBodiesInOrder) {
  struct Case {
    int32_t code;
    std::function<void(NetworkMessage &)> fill;
    std::vector<std::string> keys;
  };
  const std::vector<Case> cases = {
      {213,
       [](NetworkMessage &m) {
         auto &data = dynamic_cast<NetworkMessageAskForAirportSetSide &>(m);
         data.airportId = 3;
         data.side = 1;
       },
       {"airportId=3;", "side=1;"}},
      {139,
       [](NetworkMessage &m) {
         auto &data = dynamic_cast<NetworkMessageAskForAnimationPhase &>(m);
         // A reference with creator 2 is saved as a sub-class, which is why the first key opens a
         // class. The static object after the loop shows the other form.
         data.vehicle = IdEntity;
         data.animation = "door_1";
         data.phase = 0.75f;
       },
       {"classvehicle{", "animation=\"door_1\";", "phase=0.75;"}},
      {192,
       [](NetworkMessage &m) {
         auto &data = dynamic_cast<NetworkMessageStaticObjectDestructed &>(m);
         data.object = IdEntity;
         data.now = true;
       },
       {"classobject{", "now=1;"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    // Ownership passes from the unique_ptr to the Ref; without the release both would delete the
    // message.
    Ref<NetworkMessage> message(CreateNetworkMessage(c.code).release());
    c.fill(*message);
    archivetest::ExpectSavedBodyReloads(message, c.code, c.keys);
  }
  // A static map object's reference (creator 1) writes no sub-class.
  Ref<NetworkMessage> onStatic(CreateNetworkMessage(139).release());
  dynamic_cast<NetworkMessageAskForAnimationPhase &>(*onStatic).vehicle = NetworkId{1, 44};
  dynamic_cast<NetworkMessageAskForAnimationPhase &>(*onStatic).animation = "door_1";
  // The squeezed text has no spaces, so the searches below are written as "classvehicle" and not
  // as two words.
  const std::string text = archivetest::SqueezedText(archivetest::SaveMessageText(onStatic));
  EXPECT_EQ(text.find("classvehicle"), std::string::npos) << text;
  // Shows that the body was written at all; without it, an empty text would also pass the search
  // for the absent sub-class.
  EXPECT_NE(text.find("animation=\"door_1\";"), std::string::npos) << text;
}

// ---- the data class check ----

TEST_F(UnitObjectRequestsTest, ADataObjectOfAnotherClassIsRefusedAfterTheCheckLine) {
  AskForCreateUnitMessage create;
  create.type = "SoldierW";
  // Holds values unlike its defaults, as do the two messages above, so that any write from a
  // refused transfer shows in the checks at the end.
  NetworkMessageAskForJoinGroup other;
  other.join = IdJoin;
  other.silent = true;
  AskForAnimationPhaseMessage animation;
  animation.phase = 0.5f;
  // Both directions are tried because they would do different damage: sending could write into the
  // data object, receiving into the message. The log is cleared on each pass, so each count of one
  // belongs to a single direction.
  for (const bool sending : {true, false}) {
    SCOPED_TRACE(sending);
    lines.lines.clear();
    NetworkMessageContext context = Context(&other, NMTAskForJoinGroup, sending);
    EXPECT_EQ(create.TransferMsg(context), TMBadMessage);
    EXPECT_EQ(animation.TransferMsg(context), TMBadMessage);
    EXPECT_EQ(Lines("lib/network/network(1683) : Assertion failed "
                    "'dynamic_cast<NetworkMessageAskForCreateUnit *>(ctx.GetNetworkMessage())'"),
              1);
    EXPECT_EQ(Lines("dynamic_cast<NetworkMessageAskForAnimationPhase *>(ctx.GetNetworkMessage())"), 1);
  }
  EXPECT_EQ(other.join, IdJoin);
  EXPECT_TRUE(other.silent);
  EXPECT_EQ(other.group, NetworkId{});
  EXPECT_STREQ(create.type.Data(), "SoldierW");
  EXPECT_EQ(animation.phase, 0.5f);
}

// ---- static map objects ----

using UnitRequestStaticObjectTest = vehiclemessagetest::StaticObjectMessageTest;

// An animation phase and a destruction of a static map object bind their
// soft links to it by its object id; the destruction follows it after its
// square is unloaded and loaded again.
TEST_F(UnitRequestStaticObjectTest, TheStaticObjectIsFollowedByItsId) {
  // The id is built as a static object's reference travels: creator 1, with the encoded object id
  // as the number.
  const NetworkId id{1, int32_t(Id.Encode())};
  NetworkMessageAskForAnimationPhase animation;
  animation.vehicle = id;
  animation.animation = "door_1";
  AskForAnimationPhaseMessage gotAnimation;
  EXPECT_EQ(transfertest::TransferReceive(endpoint, gotAnimation, animation), TMOK);
  // A plain object is no entity: the entity link stays null.
  EXPECT_EQ(gotAnimation.vehicle.GetLink(), nullptr);
  EXPECT_STREQ(gotAnimation.animation.Data(), "door_1");
  // A static entity (a gate, say) is bound.
  const ObjectId gateId = ObjectId::Static(1, 2, 4);
  // The object id is made with the same 1 and 2 as the square the gate is added to, so a lookup
  // that starts from the id finds it there.
  Ref<Entity> gate = new Entity(model, nullptr, CreateObjectId{3, gateId});
  terrain.landscape->AddObjectToSquare(gate.GetRef(), 1, 2);
  animation.vehicle = NetworkId{1, int32_t(gateId.Encode())};
  EXPECT_EQ(transfertest::TransferReceive(endpoint, gotAnimation, animation), TMOK);
  EXPECT_EQ(gotAnimation.vehicle.GetLink(), gate.GetRef());
  // The link is emptied before the gate leaves the landscape, so the message no longer refers to
  // an object that is being removed.
  gotAnimation.vehicle = SoftLink<Entity>();
  terrain.landscape->RemoveObject(gate.GetRef());

  NetworkMessageStaticObjectDestructed destructed;
  // The same plain object that the entity link refused above. This link is to an Object, so it
  // binds, and the helper then checks it across the reload of the square.
  destructed.object = id;
  destructed.now = true;
  StaticObjectDestructedMessage got;
  EXPECT_EQ(transfertest::TransferReceive(endpoint, got, destructed), TMOK);
  EXPECT_TRUE(got.now);
  ExpectFollowedAcrossReload(got.object);
}

} // namespace unitobjectrequeststest
