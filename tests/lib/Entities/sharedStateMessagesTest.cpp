// The marker, flag, ownership, sound, deletion, target, detector, command,
// group, leader and waypoint messages (45 to 48, 58 to 62, 115, 125 to
// 127, 132, 168, 173, 201 to 208, 222): their formats, the bytes of the
// values that travel in an unusual form, round trips through transfer,
// encoding, decoding and the transfer back, the marker's receivers, the
// nested records, saving, the refusal of a data object of another class
// and the bounded reading of a command's bytes. The endpoint knows a unit
// (2:7) and another (2:9) as brains, a person (2:4), two groups (2:1,
// 2:2), a subgroup (2:3), an entity (2:5), a flag carrier (2:6) and a
// detector (2:8).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/AI/aiWaypointMessages.hpp"
#include "lib/Buildings/flagCarrier.hpp"
#include "lib/Entities/sharedStateMessages.hpp"
#include "lib/Mission/markerMessages.hpp"
#include "tests/lib/Network/networkArchiveFixture.hpp"
#include "tests/lib/Network/networkTransferFixture.hpp"
#include "tests/lib/Vehicles/vehicleMessageFixture.hpp"

namespace sharedstatemessagestest {

using codectest::Bytes;
using vehiclemessagetest::RequestNullLink;
using vehiclemessagetest::RequestSame;

// Sends the shared-state messages through a test endpoint and checks their data objects, bytes,
// saved text and routes. A message object is copied into a data object, which is encoded, decoded
// and copied back into a second message object. Links travel as the ids below and are looked up
// again in the endpoint on arrival, so the fixture registers an object for each id before a test
// runs. Formats, saved bodies and routes are checked from tables keyed by message code, and the
// last test reads command bytes without an endpoint.
const NetworkId IdGroup{2, 1}, IdOtherGroup{2, 2}, IdSubgroup{2, 3}, IdPerson{2, 4}, IdEntity{2, 5},
    IdCarrier{2, 6}, IdUnit{2, 7}, IdDetector{2, 8}, IdOtherUnit{2, 9};

// Compares one item of two messages. The first argument and those after the name belong to the
// shape of the item list and stay unused here; the stringized name tells in a failure which item
// differed.
#define SHAREDTEST_SAME(Link, name, ...) EXPECT_TRUE(RequestSame(sent.name, got.name)) << #name;
// Makes an ExpectSameMessage overload for a message type, which ExpectRoundTrip then finds by the
// type of its arguments. The list also hands over a route and a saving part, which this expansion
// leaves out. The attribute keeps an overload that no test calls from raising a warning.
#define SHAREDTEST_CHECKS(Name, ITEMS, route, SAVE)                                                          \
  [[maybe_unused]] void ExpectSameMessage(const Name##Message &sent, const Name##Message &got) {             \
    ITEMS(SHAREDTEST_SAME)                                                                                   \
  }
// The list macro applies its argument to the message types it names, so a type added there gets
// its comparison here without a further line.
SHARED_STATE_MESSAGE_TYPES(SHAREDTEST_CHECKS)
#undef SHAREDTEST_CHECKS
#undef SHAREDTEST_SAME

class SharedStateMessagesTest : public vehiclemessagetest::VehicleMessageTest {
protected:
  // The types come first, as soldier is handed to constructors below. Known ties a new object to
  // its id in the endpoint; a link received with that id resolves to the same object, which is why
  // the tests can compare by address.
  void SetUp() override {
    UseVehicleTypes();
    group = Known(new AIGroup(), IdGroup);
    otherGroup = Known(new AIGroup(), IdOtherGroup);
    subgroup = Known(new AISubgroup(), IdSubgroup);
    person = Known(new Person(nullptr, soldier, CreateObjectId{}), IdPerson);
    entity = Known(new EntityAI(nullptr, soldier, CreateObjectId{}), IdEntity);
    carrier = Known(new FlagCarrier(soldier, false), IdCarrier);
    detector = Known(new Detector(soldier, nullptr, CreateObjectId{}), IdDetector);
    unit = KnownUnit(IdUnit);
    otherUnit = KnownUnit(IdOtherUnit);
  }
  // The objects go before the types they were made of.
  void TearDown() override {
    // Both holders are emptied, the endpoint's tables and the fixture's own references, since an
    // object left in either could outlive its type. The base class runs last, when the objects are
    // gone.
    endpoint.objects.clear();
    endpoint.brains.clear();
    for (Ref<AIUnit> *held : {&unit, &otherUnit}) *held = nullptr;
    for (Ref<AIGroup> *held : {&group, &otherGroup}) *held = nullptr;
    subgroup = nullptr;
    person = nullptr;
    entity = nullptr;
    carrier = nullptr;
    detector = nullptr;
    vehiclemessagetest::VehicleMessageTest::TearDown();
  }
  // The caller has to write out the message type, since it cannot be deduced from a lambda passed
  // for a std::function. The second message starts with its defaults, so an item that got lost on
  // the way shows as a difference.
  template <class Message>
  void ExpectRoundTrip(const std::function<void(Message &)> &fill) {
    Message sent, got;
    fill(sent);
    transfertest::TransferRoundTrip(endpoint, sent, got);
    ExpectSameMessage(sent, got);
  }
  // The bytes after the type code and the time.
  Bytes Items(NetworkMessage &data, int32_t code) {
    const Bytes bytes = Encode(data, code);
    // The head is as long as the groups of the type code plus the four bytes of the time. Fewer
    // bytes than that give an empty result, since a range that starts past the end would be
    // undefined.
    const size_t head = transfertest::TransferGroups(uint32_t(code)).size() + 4;
    return bytes.size() < head ? Bytes() : Bytes(bytes.begin() + head, bytes.end());
  }
  // A waypoint with members away from their defaults.
  static AIWaypoint Waypoint() {
    AIWaypoint w;
    w.position = Vector3P(10, 2, 30);
    w.id = 4;
    w.description = "go";
    w.timeoutMax = 9;
    return w;
  }

  Ref<AIGroup> group, otherGroup;
  Ref<AISubgroup> subgroup;
  Ref<Person> person;
  Ref<EntityAI> entity;
  Ref<FlagCarrier> carrier;
  Ref<Detector> detector;
  Ref<AIUnit> unit, otherUnit;
};

// ---- formats ----

TEST_F(SharedStateMessagesTest, FormatsHoldTheItemsCompressionsAndDefaults) {
  using transfertest::TransferFormatRow;
  const NetworkValue null = NetworkId{}, empty = RString(), zero = Vector3P(0, 0, 0);
  const std::vector<TransferFormatRow> flag = {{"owner", NDTRef, NCTNone, null}, {"carrier", NDTRef, NCTNone, null}};
  // Three formats open with this pair: 61 is the pair alone, 62 adds subgrp, and 58 adds the owner
  // and the disconnected flag.
  const std::vector<TransferFormatRow> object = {{"creator", NDTInteger, NCTSmallUnsigned, 0},
                                                 {"id", NDTInteger, NCTSmallUnsigned, 0}};
  std::vector<TransferFormatRow> command = object;
  command.push_back({"subgrp", NDTRef, NCTNone, null});
  // The default of a nested item names the type of its record and holds no message. The codes 201
  // to 203 share these rows and differ in the code alone.
  const std::vector<TransferFormatRow> waypoint = {
      {"group", NDTRef, NCTNone, null},
      {"index", NDTInteger, NCTSmallUnsigned, 0},
      {"waypoint", NDTObject, NCTNone, NetworkNestedMessage{NMTWaypoint, nullptr}}};
  const std::vector<TransferFormatRow> unitGroup = {{"unit", NDTRef, NCTNone, null}, {"group", NDTRef, NCTNone, null}};
  const std::vector<std::pair<int32_t, std::vector<TransferFormatRow>>> formats = {
      {45,
       {{"channel", NDTInteger, NCTDefault, 0},
        {"sender", NDTRef, NCTNone, null},
        {"units", NDTRefArray, NCTNone, AutoArray<NetworkId>()},
        {"marker", NDTObject, NCTNone, NetworkNestedMessage{NMTMarker, nullptr}}}},
      {46, {{"name", NDTString, NCTNone, empty}}},
      {47, flag},
      {48, flag},
      {58,
       {object[0], object[1], {"owner", NDTInteger, NCTNone, 1}, {"disconnected", NDTBool, NCTNone, false}}},
      {59,
       {{"name", NDTString, NCTNone, empty},
        {"position", NDTVector, NCTNone, zero},
        {"speed", NDTVector, NCTNone, zero},
        {"volume", NDTFloat, NCTNone, 0.0f},
        {"frequency", NDTFloat, NCTNone, 0.0f},
        {"creator", NDTInteger, NCTSmallUnsigned, 0},
        {"soundId", NDTInteger, NCTSmallUnsigned, 0}}},
      {60,
       {{"state", NDTInteger, NCTSmallUnsigned, 0},
        {"creator", NDTInteger, NCTSmallUnsigned, 0},
        {"soundId", NDTInteger, NCTSmallUnsigned, 0}}},
      {61, object},
      {62, command},
      {115,
       {{"type", NDTInteger, NCTSmallUnsigned, 0}, {"content", NDTRawData, NCTNone, AutoArray<uint8_t>()}}},
      {125, {{"vehicle", NDTRef, NCTNone, null}, {"target", NDTRef, NCTNone, null}}},
      {126,
       {{"group", NDTRef, NCTNone, null},
        {"synchronization", NDTInteger, NCTNone, 0},
        {"active", NDTBool, NCTNone, true}}},
      {127, {{"detector", NDTRef, NCTNone, null}, {"active", NDTBool, NCTNone, true}}},
      {132,
       {{"person", NDTRef, NCTNone, null},
        {"killer", NDTRef, NCTNone, null},
        {"respawn", NDTRef, NCTNone, null},
        {"to", NDTInteger, NCTNone, 0}}},
      {168, {{"unit", NDTRef, NCTNone, null}, {"roleIndex", NDTInteger, NCTSmallUnsigned, 0}}},
      {173, {{"to", NDTInteger, NCTNone, 0}, {"group", NDTRef, NCTNone, null}, {"target", NDTRef, NCTNone, null}}},
      {201, waypoint},
      {202, waypoint},
      {203, waypoint},
      {204,
       {unitGroup[0], unitGroup[1], {"team", NDTInteger, NCTSmallUnsigned, 0}, {"name", NDTString, NCTDefault, empty}}},
      {205, unitGroup},
      {206, {unitGroup[0]}},
      {207, unitGroup},
      {208, unitGroup},
      {222, {{"to", NDTRef, NCTNone, null}, {"from", NDTRef, NCTNone, null}}},
  };
  for (const auto &[code, rows] : formats) {
    transfertest::ExpectCreateFormat(code, rows);
    const std::unique_ptr<NetworkMessage> data = CreateNetworkMessage(code);
    ASSERT_NE(data, nullptr) << code;
    EXPECT_EQ(data->GetNMType(), code);
    // && binds before ||, so the codes that can be saved are 201 to 208 and 222, nine in all, as
    // many as the saving test below has cases.
    EXPECT_EQ(data->CanBeSaved(), code >= 201 && code <= 208 || code == 222) << code;
  }
  // The carrier's data is the owner's data class under its own code.
  EXPECT_NE(dynamic_cast<NetworkMessageSetFlagOwner *>(CreateNetworkMessage(48).get()), nullptr);
}

// ---- wire facts ----

TEST_F(SharedStateMessagesTest, ValuesTravelInTheirItemsCompression) {
  // A flag's carrier change encodes as its owner change but for the code.
  NetworkMessageSetFlagOwner owner;
  NetworkMessageSetFlagCarrier carrierData;
  owner.owner = carrierData.owner = IdPerson;
  owner.carrier = carrierData.carrier = IdCarrier;
  const Bytes ownerBytes = Encode(owner, NMTSetFlagOwner), carrierBytes = Encode(carrierData, NMTSetFlagCarrier);
  ASSERT_FALSE(ownerBytes.empty());
  ASSERT_EQ(ownerBytes.size(), carrierBytes.size());
  // 0x2F is 47 and 0x30 is 48: the type code fills just the first byte here, so the two encodings
  // can be compared from byte 1 on.
  EXPECT_EQ(ownerBytes[0], 0x2F);
  EXPECT_EQ(carrierBytes[0], 0x30);
  EXPECT_EQ(Bytes(ownerBytes.begin() + 1, ownerBytes.end()), Bytes(carrierBytes.begin() + 1, carrierBytes.end()));

  // The channel -1 signed: one byte.
  MarkerCreateMessage marker;
  marker.channel = -1;
  std::unique_ptr<NetworkMessage> markerData = Send(marker);
  const Bytes markerItems = Items(*markerData, NMTMarkerCreate);
  ASSERT_FALSE(markerItems.empty());
  // The channel is the first item of its format, so it opens the bytes once the head is cut off.
  EXPECT_EQ(markerItems[0], 0x03);

  // The owner raw, after the two small ids.
  NetworkMessageChangeOwner change;
  change.creator = 3;
  change.id = 4;
  change.owner = 2;
  // Seven bytes: creator and id take one each, the uncompressed owner takes four with the lowest
  // first (02 00 00 00), and the last 00 is disconnected, left at false.
  EXPECT_EQ(Items(change, NMTChangeOwner), Bytes({0x03, 0x04, 0x02, 0x00, 0x00, 0x00, 0x00}));
}

// ---- round trips ----

TEST_F(SharedStateMessagesTest, EveryMessageObjectComesBackEqual) {
  ExpectRoundTrip<SetFlagOwnerMessage>([&](SetFlagOwnerMessage &m) {
    m.owner = person.GetRef();
    m.carrier = carrier.GetRef();
  });
  ExpectRoundTrip<ChangeOwnerMessage>([&](ChangeOwnerMessage &m) {
    m.creator = 2;
    m.id = 77;
    m.owner = 5;
    // The flag is set away from its default of false, just as active is set away from true further
    // down. An item skipped on the way would come back with its default and be noticed.
    m.disconnected = true;
  });
  ExpectRoundTrip<PlaySoundMessage>([&](PlaySoundMessage &m) {
    m.name = "bell";
    m.position = Vector3P(1, 2, 3);
    m.speed = Vector3P(0, -1, 0.5f);
    m.volume = 0.8f;
    m.frequency = 1.25f;
    m.creator = 3;
    m.soundId = 200;
  });
  ExpectRoundTrip<SoundStateMessage>([&](SoundStateMessage &m) {
    m.state = 2;
    m.creator = 3;
    m.soundId = 200;
  });
  ExpectRoundTrip<DeleteObjectMessage>([&](DeleteObjectMessage &m) {
    m.creator = 2;
    // 300 is past the range of a single byte, so the id has to take the longer way through the
    // small-number compression.
    m.id = 300;
  });
  ExpectRoundTrip<DeleteCommandMessage>([&](DeleteCommandMessage &m) {
    m.creator = 2;
    m.id = 12;
    m.subgrp = subgroup.GetRef();
  });
  ExpectRoundTrip<ShowTargetMessage>([&](ShowTargetMessage &m) {
    m.vehicle = person.GetRef();
    m.target = SoftLink<EntityAI>(entity.GetRef());
  });
  ExpectRoundTrip<GroupSynchronizationMessage>([&](GroupSynchronizationMessage &m) {
    m.group = group.GetRef();
    // 70000 is above 65535, so a number cut to 16 bits on the way would show.
    m.synchronization = 70000;
    m.active = false;
  });
  ExpectRoundTrip<DetectorActivationMessage>([&](DetectorActivationMessage &m) {
    m.detector = detector.GetRef();
    m.active = false;
  });
  ExpectRoundTrip<GroupRespawnDoneMessage>([&](GroupRespawnDoneMessage &m) {
    m.person = person.GetRef();
    m.killer = entity.GetRef();
    m.respawn = person.GetRef();
    m.to = 9;
  });
  ExpectRoundTrip<SetRoleIndexMessage>([&](SetRoleIndexMessage &m) {
    m.unit = unit.GetRef();
    m.roleIndex = 6;
  });
  ExpectRoundTrip<RevealTargetMessage>([&](RevealTargetMessage &m) {
    m.to = 4;
    m.group = group.GetRef();
    m.target = SoftLink<EntityAI>(entity.GetRef());
  });
  ExpectRoundTrip<HCSetGroupMessage>([&](HCSetGroupMessage &m) {
    m.unit = unit.GetRef();
    m.group = group.GetRef();
    m.team = 3;
    m.name = "Alpha";
  });
  ExpectRoundTrip<HCRemoveGroupMessage>([&](HCRemoveGroupMessage &m) {
    m.unit = unit.GetRef();
    m.group = otherGroup.GetRef();
  });
  ExpectRoundTrip<HCClearGroupsMessage>([&](HCClearGroupsMessage &m) { m.unit = otherUnit.GetRef(); });
  ExpectRoundTrip<GroupSetUnconsciousLeaderMessage>([&](GroupSetUnconsciousLeaderMessage &m) {
    m.unit = otherUnit.GetRef();
    m.group = group.GetRef();
  });
  ExpectRoundTrip<GroupSelectLeaderMessage>([&](GroupSelectLeaderMessage &m) {
    m.unit = unit.GetRef();
    m.group = otherGroup.GetRef();
  });
  ExpectRoundTrip<WaypointsCopyMessage>([&](WaypointsCopyMessage &m) {
    m.to = group.GetRef();
    m.from = otherGroup.GetRef();
  });

  // The carrier change travels as 48 and comes back with the same pair.
  SetFlagCarrierMessage carrierSent, carrierGot;
  carrierSent.owner = person.GetRef();
  carrierSent.carrier = carrier.GetRef();
  std::unique_ptr<NetworkMessage> carrierData = Send(carrierSent);
  // The data class passes for that of an owner change, so the type code is what keeps the two
  // apart.
  EXPECT_EQ(carrierData->GetNMType(), NMTSetFlagCarrier);
  RoundTrip(carrierSent, carrierGot);
  EXPECT_EQ(carrierGot.owner.GetLink(), person.GetRef());
  EXPECT_EQ(carrierGot.carrier.GetLink(), carrier.GetRef());

  // A session command with one integer.
  NetworkCommandMessage commandSent, commandGot;
  commandSent.type = 24;
  // The integer 1 is written by hand as four bytes, lowest first, which is the layout Read copies
  // back into an int32_t.
  for (const uint8_t byte : {1, 0, 0, 0}) commandSent.content.Add(byte);
  RoundTrip(commandSent, commandGot);
  EXPECT_EQ(commandGot.type, 24);
  ASSERT_EQ(commandGot.content.Size(), 4);
  int32_t value = 0;
  EXPECT_TRUE(commandGot.Read(&value, 4));
  EXPECT_EQ(value, 1);

  // A marker for three receivers, one of them none.
  MarkerCreateMessage markerSent, markerGot;
  markerSent.channel = 2;
  markerSent.sender = unit.GetRef();
  markerSent.units.Add(Ref<NetworkObject>(person.GetRef()));
  // An empty reference has to keep its place: the entity added after it must still be entry 2 on
  // arrival.
  markerSent.units.Add(Ref<NetworkObject>());
  markerSent.units.Add(Ref<NetworkObject>(entity.GetRef()));
  markerSent.marker.name = "M1";
  markerSent.marker.text = "here";
  markerSent.marker.position = Vector3P(5, 0, 6);
  RoundTrip(markerSent, markerGot);
  EXPECT_EQ(markerGot.channel, 2);
  EXPECT_EQ(markerGot.sender.GetLink(), unit.GetRef());
  ASSERT_EQ(markerGot.units.Size(), 3);
  EXPECT_EQ(markerGot.units[0].GetRef(), person.GetRef());
  EXPECT_EQ(markerGot.units[1].GetRef(), nullptr);
  EXPECT_EQ(markerGot.units[2].GetRef(), entity.GetRef());
  EXPECT_STREQ(markerGot.marker.name.Data(), "M1");
  EXPECT_STREQ(markerGot.marker.text.Data(), "here");
  EXPECT_EQ(markerGot.marker.position, Vector3P(5, 0, 6));
  MarkerDeleteMessage deleteSent{RString("M1")}, deleteGot;
  RoundTrip(deleteSent, deleteGot);
  EXPECT_STREQ(deleteGot.name.Data(), "M1");

  // One waypoint at index 2, created, changed and deleted.
  const AIWaypoint waypoint = Waypoint();
  for (const int32_t code : {NMTWaypointCreate, NMTWaypointUpdate, NMTWaypointDelete}) {
    SCOPED_TRACE(code);
    // One class serves all three changes. The receiving object is built without a code, so the
    // type it reports afterwards must have come with the data.
    WaypointChangeMessage sent(code, group.GetRef(), 2, &waypoint), got;
    RoundTrip(sent, got);
    EXPECT_EQ(got.GetType(), code);
    EXPECT_EQ(got.GetGroup(), group.GetRef());
    EXPECT_EQ(got.GetIndex(), 2);
    EXPECT_EQ(got.GetWaypoint().position, waypoint.position);
    EXPECT_EQ(got.GetWaypoint().id, 4);
    EXPECT_STREQ(got.GetWaypoint().description.Data(), "go");
    EXPECT_EQ(got.GetWaypoint().timeoutMax, 9.0f);
  }
}

// ---- arrays ----

TEST_F(SharedStateMessagesTest, ArraysKeepTheirCountsAndEmptyArraysStayEmpty) {
  // No receivers: an empty id array each way.
  MarkerCreateMessage none, noneGot;
  // The receiving object starts with one entry, so an empty array must remove the old entries and
  // not merely add none.
  noneGot.units.Add(Ref<NetworkObject>(person.GetRef()));
  std::unique_ptr<NetworkMessage> noneData = Send(none);
  EXPECT_EQ(dynamic_cast<NetworkMessageMarkerCreate &>(*noneData).units.Size(), 0);
  RoundTrip(none, noneGot);
  EXPECT_EQ(noneGot.units.Size(), 0);

  // Ids that name nothing here are null entries; the count is kept, and
  // the references held before are let go.
  NetworkMessageMarkerCreate data;
  // The four ids are one the endpoint does not know, a known entity, the null id and a known
  // group. They must arrive as null, entity, null and group, at the same places.
  data.units.Add(NetworkId{7, 7});
  data.units.Add(IdEntity);
  data.units.Add(NetworkId{});
  data.units.Add(IdGroup);
  // The nested marker is filled in because a data object without it fails the transfer, as the
  // next test shows, and the receivers could then not be checked.
  data.marker.type = NMTMarker;
  data.marker.message = CreateNetworkMessage(NMTMarker);
  MarkerCreateMessage got;
  got.units.Add(Ref<NetworkObject>(person.GetRef()));
  EXPECT_EQ(Receive(got, data), TMOK);
  ASSERT_EQ(got.units.Size(), 4);
  EXPECT_EQ(got.units[0].GetRef(), nullptr);
  EXPECT_EQ(got.units[1].GetRef(), entity.GetRef());
  EXPECT_EQ(got.units[2].GetRef(), nullptr);
  // No class check: a group is taken as well.
  EXPECT_EQ(got.units[3].GetRef(), group.GetRef());

  // An empty command content comes back empty.
  NetworkCommandMessage command, commandGot;
  commandGot.content.Add(uint8_t(9));
  RoundTrip(command, commandGot);
  EXPECT_EQ(commandGot.content.Size(), 0);
}

// ---- nested records ----

// A change received without its nested waypoint fails and leaves the
// waypoint the object holds as it was.
TEST_F(SharedStateMessagesTest, AWaypointChangeWithoutItsNestedWaypointFails) {
  NetworkMessageWaypointCreate data;
  data.group = IdGroup;
  data.index = 2;
  const AIWaypoint waypoint = Waypoint();
  // The object is given a waypoint beforehand, so that a change applied in part would show in its
  // position or description. The data has a group and an index but no nested record.
  WaypointChangeMessage got(NMTWaypointCreate, nullptr, 0, &waypoint);
  const int32_t result = Receive(got, data);
  EXPECT_TRUE(TransferFailed(result)) << result;
  EXPECT_EQ(got.GetWaypoint().position, waypoint.position);
  EXPECT_STREQ(got.GetWaypoint().description.Data(), "go");
  // A marker without its nested record fails the same way.
  NetworkMessageMarkerCreate markerData;
  MarkerCreateMessage marker;
  marker.marker.name = "kept";
  EXPECT_TRUE(TransferFailed(Receive(marker, markerData)));
  EXPECT_STREQ(marker.marker.name.Data(), "kept");
}

// ---- saving ----

TEST_F(SharedStateMessagesTest, TheKeptMessagesSaveTheirBodiesInOrderAndReloadEqual) {
  const AIWaypoint waypoint = Waypoint();
  // Runs the transfer and moves the data from its unique_ptr into a counted Ref. release gives up
  // the ownership, so the data has one owner at a time and is not deleted twice.
  const auto sent = [&](NetworkSimpleObject &object) {
    std::unique_ptr<NetworkMessage> data = Send(object);
    return Ref<NetworkMessage>(data.release());
  };
  // A case holds the code, a function that makes the filled message when the loop at the end
  // reaches it, and the fragments expected in the saved text.
  struct Case {
    int32_t code;
    std::function<Ref<NetworkMessage>()> make;
    std::vector<std::string> keys;
  };
  std::vector<Case> cases;
  // The lambdas run only in the loop further down, when this loop's variable is gone, so code is
  // captured by copy. The waypoint and the other locals live until the test ends and can be
  // captured by reference.
  for (const int32_t code : {NMTWaypointCreate, NMTWaypointUpdate, NMTWaypointDelete})
    cases.push_back({code,
                     [&, code] {
                       WaypointChangeMessage change(code, group.GetRef(), 2, &waypoint);
                       return sent(change);
                     },
                     {"classgroup{creator=2;id=1;}", "index=2;", "classwaypoint{type=80;"}});
  cases.push_back({NMTHCSetGroup,
                   [&] {
                     HCSetGroupMessage m;
                     m.unit = unit.GetRef();
                     m.group = group.GetRef();
                     m.team = 3;
                     m.name = "Alpha";
                     return sent(m);
                   },
                   {"classunit{creator=2;id=7;}", "classgroup{creator=2;id=1;}", "team=3;", "name=\"Alpha\";"}});
  // Turns a maker of an empty message into a maker of a filled and transferred one, for the types
  // that have a unit and a group. The inner lambda copies make, a parameter that is gone once this
  // call returns, while sent is a local of the test and outlives the cases.
  const auto unitGroup = [&](auto make) {
    return [&, make] {
      auto m = make();
      m->unit = unit.GetRef();
      m->group = otherGroup.GetRef();
      return sent(*m);
    };
  };
  const std::vector<std::string> unitGroupKeys = {"classunit{creator=2;id=7;}", "classgroup{creator=2;id=2;}"};
  cases.push_back({NMTHCRemoveGroup, unitGroup([] { return std::make_shared<HCRemoveGroupMessage>(); }), unitGroupKeys});
  cases.push_back({NMTGroupSetUnconsciousLeader,
                   unitGroup([] { return std::make_shared<GroupSetUnconsciousLeaderMessage>(); }), unitGroupKeys});
  cases.push_back(
      {NMTGroupSelectLeader, unitGroup([] { return std::make_shared<GroupSelectLeaderMessage>(); }), unitGroupKeys});
  cases.push_back({NMTHCClearGroups,
                   [&] {
                     HCClearGroupsMessage m;
                     m.unit = unit.GetRef();
                     return sent(m);
                   },
                   {"classunit{creator=2;id=7;}"}});
  cases.push_back({NMTWaypointsCopy,
                   [&] {
                     WaypointsCopyMessage m;
                     m.to = group.GetRef();
                     m.from = otherGroup.GetRef();
                     return sent(m);
                   },
                   {"classto{creator=2;id=1;}", "classfrom{creator=2;id=2;}"}});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    Ref<NetworkMessage> message = c.make();
    archivetest::ExpectSavedBodyReloads(message, c.code, c.keys);
  }
}

// ---- routes ----

TEST_F(SharedStateMessagesTest, EachTypeRoutesByItsItemsAndTheKeptOnesAreMarked) {
  using R = NetworkRequestRoute;
  // The fixture registers neither id, so a route cannot rest on finding the object; the ids in the
  // data have to be enough.
  const NetworkId a{3, 1}, b{3, 2};
  // The kind decides which field counts: by holds the id for ToOwner, player the number for
  // ToPlayer, and ToOthers leaves both empty. The fields that do not count are compared as well
  // and must keep their empty values.
  struct Case {
    int32_t code;
    std::function<void(NetworkMessage &)> fill;
    R::Kind kind;
    NetworkId by;
    int32_t player;
    bool kept;
    std::string replaces;
  };
  // Fills the data of 47 and 48 alike, so their rows differ only in the id that decides: 47 goes
  // to the owner of the carrier, b, and 48 to the owner of the object named in owner, a.
  const auto flag = [&](NetworkMessage &m) {
    auto &data = dynamic_cast<NetworkMessageSetFlagOwner &>(m);
    data.owner = a;
    data.carrier = b;
  };
  const std::vector<Case> cases = {
      {47, flag, R::ToOwner, b, 0, false, ""},
      {48, flag, R::ToOwner, a, 0, false, ""},
      {125, [&](NetworkMessage &m) { dynamic_cast<NetworkMessageShowTarget &>(m).vehicle = a; }, R::ToOwner, a, 0,
       false, ""},
      {132, [](NetworkMessage &m) { dynamic_cast<NetworkMessageGroupRespawnDone &>(m).to = 5; }, R::ToPlayer, {}, 5,
       false, ""},
      {173, [](NetworkMessage &m) { dynamic_cast<NetworkMessageRevealTarget &>(m).to = 6; }, R::ToPlayer, {}, 6, false,
       ""},
      {59, [](NetworkMessage &) {}, R::ToOthers, {}, 0, false, ""},
      {45, [](NetworkMessage &) {}, R::ToOthers, {}, 0, false, ""},
      {203, [](NetworkMessage &) {}, R::ToOthers, {}, 0, true, ""},
      {204, [](NetworkMessage &) {}, R::ToOthers, {}, 0, true, ""},
      {208, [](NetworkMessage &) {}, R::ToOthers, {}, 0, true, ""},
      {222, [&](NetworkMessage &m) { dynamic_cast<NetworkMessageWaypointsCopy &>(m).to = a; }, R::ToOthers, {}, 0,
       true, "3:1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    const NetworkRequestRoute route = RouteOf(c.code, c.fill);
    EXPECT_EQ(route.kind, c.kind);
    EXPECT_EQ(route.by, c.by);
    EXPECT_EQ(route.player, c.player);
    EXPECT_EQ(route.kept, c.kept);
    // Of these rows only 222 fills this text, with its destination id a written out: {3, 1}
    // becomes 3:1.
    EXPECT_EQ(std::string(route.replaces.Data()), c.replaces);
  }
}

// ---- the data class check ----

TEST_F(SharedStateMessagesTest, ADataObjectOfAnotherClassIsRefusedAfterTheCheckLine) {
  // One foreign data object is offered to three messages. Its channel of 5 and the members set on
  // the messages serve as marks: they must be unchanged at the end, so the class check has to come
  // before any item is copied.
  NetworkMessageMarkerCreate other;
  other.channel = 5;
  MarkerDeleteMessage deletion{RString("M1")};
  WaypointsCopyMessage copy;
  copy.to = group.GetRef();
  NetworkCommandMessage command;
  command.type = 3;
  // Both directions are tried, since sending would write into the data object and receiving into
  // the message. The lines are cleared in each pass, so a message must write its check line once
  // per direction.
  for (const bool sending : {true, false}) {
    SCOPED_TRACE(sending);
    lines.lines.clear();
    NetworkMessageContext context = Context(&other, NMTMarkerCreate, sending);
    EXPECT_EQ(deletion.TransferMsg(context), TMBadMessage);
    EXPECT_EQ(copy.TransferMsg(context), TMBadMessage);
    EXPECT_EQ(command.TransferMsg(context), TMBadMessage);
    EXPECT_EQ(Lines("dynamic_cast<NetworkMessageMarkerDelete *>(ctx.GetNetworkMessage())"), 1);
    EXPECT_EQ(Lines("dynamic_cast<NetworkMessageWaypointsCopy *>(ctx.GetNetworkMessage())"), 1);
    EXPECT_EQ(Lines("dynamic_cast<NetworkMessageNetworkCommand *>(ctx.GetNetworkMessage())"), 1);
  }
  EXPECT_EQ(other.channel, 5);
  EXPECT_STREQ(deletion.name.Data(), "M1");
  EXPECT_EQ(copy.to.GetLink(), group.GetRef());
  EXPECT_EQ(command.type, 3);
  // The carrier's data passes the check of the owner's message object.
  NetworkMessageSetFlagCarrier carrierData;
  carrierData.owner = IdPerson;
  SetFlagOwnerMessage owner;
  // The class check goes by the C++ type and accepts a derived class, so the data of 48 is taken
  // here although the message object is that of 47.
  EXPECT_EQ(Receive(owner, carrierData), TMOK);
  EXPECT_EQ(owner.owner.GetLink(), person.GetRef());
}

// ---- reading a command's content ----

void SharedStateFillCommand(NetworkCommandMessage &command, const Bytes &bytes) {
  for (const uint8_t byte : bytes) command.content.Add(byte);
}

TEST(SharedStateCommandReadTest, ReadsStopAtTheEndOfTheContent) {
  // Two texts, a flag and an integer, as the client appends them.
  NetworkCommandMessage command;
  // The read position moves from 0 to 3 with the first text and its zero byte, to 4 with the empty
  // text, to 5 with the flag and to 9 with the integer.
  SharedStateFillCommand(command, {'a', 'b', 0, 0, 7, 0x05, 0x01, 0, 0});
  EXPECT_STREQ(command.ReadString().Data(), "ab");
  EXPECT_STREQ(command.ReadString().Data(), "");
  EXPECT_EQ(command.GetReadPosition(), 4);
  uint8_t flag = 0;
  EXPECT_TRUE(command.Read(&flag, 1));
  EXPECT_EQ(flag, 7);
  // Four bytes asked, four left.
  int32_t value = -1;
  EXPECT_TRUE(command.Read(&value, 4));
  // The bytes 05 01 00 00, lowest first, make 0x105, which is 261.
  EXPECT_EQ(value, 0x105);
  // Nothing left: the target keeps its value and the position stays.
  EXPECT_FALSE(command.Read(&value, 1));
  EXPECT_EQ(value, 0x105);
  EXPECT_EQ(command.GetReadPosition(), 9);

  // Fewer bytes than asked: nothing copied.
  NetworkCommandMessage shortContent;
  SharedStateFillCommand(shortContent, {1, 2, 3});
  value = 42;
  // A read is all or nothing: with four bytes asked and three left it fails, copies none of them
  // and leaves the position at 0.
  EXPECT_FALSE(shortContent.Read(&value, 4));
  EXPECT_EQ(value, 42);
  EXPECT_EQ(shortContent.GetReadPosition(), 0);

  // A text without its zero byte: empty, the position unchanged.
  NetworkCommandMessage open;
  SharedStateFillCommand(open, {'x', 'y'});
  EXPECT_STREQ(open.ReadString().Data(), "");
  EXPECT_EQ(open.GetReadPosition(), 0);

  struct Case {
    Bytes content;
    uint8_t byte;
    std::string text;
    int position;
  };
  // The byte and the text are taken one after the other. In the last row the byte 9 is taken, so
  // the position is 1, but no zero byte follows the k, so the text is empty and the k stays
  // unread. Without any content the byte is 0 and the position does not move.
  const std::vector<Case> cases = {
      {{}, 0, "", 0},
      {{4}, 4, "", 1},
      {{4, 'k', 'i', 0}, 4, "ki", 4},
      {{9, 'k'}, 9, "", 1},
  };
  for (const Case &c : cases) {
    NetworkCommandMessage pair;
    SharedStateFillCommand(pair, c.content);
    const auto [byte, text] = pair.ReadByteAndString();
    EXPECT_EQ(byte, c.byte);
    EXPECT_EQ(std::string(text.Data()), c.text);
    EXPECT_EQ(pair.GetReadPosition(), c.position);
  }
}

} // namespace sharedstatemessagestest
