// The crew, attachment, weapon and damage requests (19, 24 to 30, 136,
// 140, 210 to 212, 223, 224): their formats, the bytes of the values that
// travel in an unusual form, the defaults of items a peer's format lacks,
// round trips through transfer, encoding, decoding and the transfer back,
// the references received, the routes the server reads, and the refusal
// of a data object of another class. The endpoint knows a person (2:1), a
// vehicle (2:2) with its turret (2:3), a full AI entity (2:4), an entity
// (2:5), a brain (2:6) and a plain object (by its object id); a static map
// object is found through the landscape by its object id (creator 1).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "lib/AI/aiUnit.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Vehicles/crewWeaponRequests.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Network/networkTransferFixture.hpp"
#include "tests/lib/Vehicles/vehicleMessageFixture.hpp"

namespace crewweaponrequeststest {

using codectest::Bytes;

// Creator 2 keeps these ids apart from objects named by their object id, which carry creator 1. A
// number not listed here, such as 2:99, is an id the endpoint does not know.
const NetworkId IdPerson{2, 1}, IdVehicle{2, 2}, IdTurret{2, 3}, IdFull{2, 4}, IdEntity{2, 5}, IdBrain{2, 6};

using vehiclemessagetest::RequestNullLink;
using vehiclemessagetest::RequestSame;

// Every member of the sent object came back equal; every link of the
// object is null.
#define CREWTEST_SAME(Link, name, ...) EXPECT_TRUE(RequestSame(sent.name, got.name)) << #name;
#define CREWTEST_NULL(Link, name, ...) EXPECT_TRUE(RequestNullLink(object.name)) << #name;
// ITEMS is the item list of one message type and is expanded twice: once comparing each member,
// once checking each link. The results are plain overloads per message class, so templates such as
// ExpectRoundTrip reach the right one by argument type. The route argument is part of the list's
// shape and is not used here.
#define CREWTEST_CHECKS(Name, ITEMS, route)                                                                  \
  [[maybe_unused]] void ExpectSameMessage(const Name##Message &sent, const Name##Message &got) {             \
    ITEMS(CREWTEST_SAME)                                                                                     \
  }                                                                                                          \
  [[maybe_unused]] void ExpectNullLinks(const Name##Message &object) { ITEMS(CREWTEST_NULL) }
// The helper macros must still be defined here, because they are expanded only when the type list
// is. A type added to the list gets both checks without further code.
CREW_WEAPON_REQUEST_TYPES(CREWTEST_CHECKS)
#undef CREWTEST_CHECKS
#undef CREWTEST_NULL
#undef CREWTEST_SAME

class CrewWeaponRequestsTest : public vehiclemessagetest::VehicleMessageTest {
protected:
  void SetUp() override {
    UseVehicleTypes();
    vehicle = Vehicle(IdVehicle, IdTurret);
    // A plain pointer, unlike the Ref members: it keeps nothing alive by itself and is taken from
    // the vehicle, so the vehicle has to be made first.
    turret = TurretOf(*vehicle);
    person = new Person(nullptr, soldier, CreateObjectId{});
    Know(person.GetRef(), IdPerson);
    full = new EntityAIFull(nullptr, soldier, CreateObjectId{});
    Know(full.GetRef(), IdFull);
    entity = new EntityAI(nullptr, soldier, CreateObjectId{});
    Know(entity.GetRef(), IdEntity);
    unit = new AIUnit(nullptr);
    unit->SetAINetworkId(IdBrain);
    // A brain is not registered through Know. The endpoint has one slot for it, and the object and
    // its id are set separately, so both must name the same unit.
    endpoint.brain = unit.GetRef();
    endpoint.brainId = IdBrain;
    // A plain object is named by its object id (creator 1).
    plain = new Object(nullptr, CreateObjectId{});
    idPlain = plain->GetNetworkId();
    // The key is the creator and number the object reports itself, so the entry can only be made
    // once the object exists.
    endpoint.objects[{idPlain.creator, idPlain.id}] = plain.GetRef();
  }
  void TearDown() override {
    // The endpoint's entries go first, then the fixture's own references, and the base class tears
    // down last, when this class no longer holds any of its objects.
    endpoint.objects.clear();
    endpoint.brain = nullptr;
    unit = nullptr;
    vehicle = nullptr;
    person = nullptr;
    full = nullptr;
    entity = nullptr;
    plain = nullptr;
    vehiclemessagetest::VehicleMessageTest::TearDown();
  }
  // The fixture's object of a link's class.
  template <class T>
  T *Sample() {
    // The match is on the exact class, not on inheritance, so the order of the branches does not
    // matter. It must be if constexpr: with a plain if, every branch would be compiled, and
    // returning a Person as a Turret pointer is an error. Any class not named gets the plain
    // object.
    if constexpr (std::is_same_v<T, Person>) return person.GetRef();
    else if constexpr (std::is_same_v<T, Transport>) return vehicle.GetRef();
    else if constexpr (std::is_same_v<T, Turret>) return turret;
    else if constexpr (std::is_same_v<T, EntityAIFull>) return full.GetRef();
    else if constexpr (std::is_same_v<T, EntityAI>) return entity.GetRef();
    else if constexpr (std::is_same_v<T, AIBrain>) return unit.GetRef();
    else return plain.GetRef();
  }
  // The Point overloads set a link of any kind to the fixture's object of its class. Overload
  // resolution picks the one that matches the link template, so a macro can call Point on a member
  // without knowing its type.
  template <class T>
  void Point(PermanentLink<T> &link) {
    link = Sample<T>();
  }
  template <class T, class Traits>
  void Point(LLink<T, Traits> &link) {
    link = Sample<T>();
  }
  template <class T, SoftLinkLocking Locking>
  void Point(SoftLink<T, Locking> &link) {
    link = SoftLink<T, Locking>(Sample<T>());
  }
  // Takes the members that are not links, such as positions, flags and strings, because the macro
  // calls Point on every item. A new kind of link without an overload of its own would also land
  // here and stay unset, and the null reference test would then show nothing about it.
  template <class T>
  void Point(T &) {}

  // The object sent, encoded, decoded and received into a fresh object,
  // which must equal it.
  template <class Message>
  void ExpectRoundTrip(const std::function<void(Message &)> &fill) {
    Message sent, got;
    // Callers have to name Message explicitly, since a lambda does not let the compiler deduce it
    // through std::function. Only the sent object is filled; the other starts as constructed, so
    // equality has to come from the transfer.
    fill(sent);
    transfertest::TransferRoundTrip(endpoint, sent, got);
    ExpectSameMessage(sent, got);
  }

  Ref<Transport> vehicle;
  Turret *turret = nullptr;
  Ref<Person> person;
  Ref<EntityAIFull> full;
  Ref<EntityAI> entity;
  Ref<AIUnit> unit;
  Ref<Object> plain;
  NetworkId idPlain;
};

// ---- formats ----

using transfertest::TransferFormatRow;

TEST_F(CrewWeaponRequestsTest, FormatsHoldTheItemsCompressionsAndDefaults) {
  const NetworkValue null = NetworkId{}, empty = RString(), zero = Vector3P(0, 0, 0);
  // The three items that types 29, 30 and 210 have in common. Type 29 has nothing more.
  const std::vector<TransferFormatRow> weapon = {
      {"vehicle", NDTRef, NCTNone, null}, {"turret", NDTRef, NCTNone, null}, {"weapon", NDTInteger, NCTDefault, 0}};
  // Works on a copy, so the shared rows stay at three for the next user.
  const auto withWeapon = [&](TransferFormatRow more) {
    std::vector<TransferFormatRow> rows = weapon;
    rows.push_back(more);
    return rows;
  };
  const std::vector<TransferFormatRow> unitFlag = {{"unit", NDTRef, NCTNone, null}, {"flag", NDTBool, NCTNone, false}};
  // Each row is an item's name, type, compression and default. The same name may differ between
  // types: cargoIndex is a small unsigned in 26 but the default signed form in 28, both with the
  // default -1, which gives them different bytes on the wire.
  const std::vector<std::pair<int32_t, std::vector<TransferFormatRow>>> formats = {
      {19, {{"person", NDTRef, NCTNone, null}, {"unit", NDTRef, NCTNone, null}}},
      {24,
       {{"who", NDTRef, NCTNone, null},
        {"owner", NDTRef, NCTNone, null},
        {"modelPos", NDTVector, NCTNone, zero},
        {"val", NDTFloat, NCTNone, 0.0f},
        {"valRange", NDTFloat, NCTNone, 0.0f},
        {"ammo", NDTString, NCTDefault, empty},
        {"originDir", NDTVector, NCTNone, zero}}},
      {25, {{"who", NDTRef, NCTNone, null}, {"dammage", NDTFloat, NCTNone, 0.0f}}},
      {26,
       {{"soldier", NDTRef, NCTNone, null},
        {"vehicle", NDTRef, NCTNone, null},
        {"position", NDTInteger, NCTSmallUnsigned, 0},
        {"turret", NDTRef, NCTNone, null},
        {"cargoIndex", NDTInteger, NCTSmallUnsigned, -1}}},
      {27,
       {{"soldier", NDTRef, NCTNone, null},
        {"vehicle", NDTRef, NCTNone, null},
        {"turret", NDTRef, NCTNone, null},
        {"parachute", NDTBool, NCTNone, false},
        {"eject", NDTBool, NCTNone, false}}},
      {28,
       {{"soldier", NDTRef, NCTNone, null},
        {"vehicle", NDTRef, NCTNone, null},
        {"type", NDTInteger, NCTSmallUnsigned, 37},
        {"turret", NDTRef, NCTNone, null},
        {"cargoIndex", NDTInteger, NCTDefault, -1}}},
      {29, weapon},
      {30, withWeapon({"burst", NDTInteger, NCTSmallUnsigned, 1})},
      {136,
       {{"damaged", NDTRef, NCTNone, null},
        {"killer", NDTRef, NCTNone, null},
        {"damage", NDTFloat, NCTNone, 0.0f},
        {"ammo", NDTString, NCTDefault, empty}}},
      {140, {{"target", NDTRef, NCTNone, null}, {"ammo", NDTString, NCTDefault, empty}, {"owner", NDTRef, NCTNone, null}}},
      {210, withWeapon({"target", NDTRef, NCTNone, null})},
      {211, unitFlag},
      {212, unitFlag},
      {223,
       {{"obj", NDTRef, NCTNone, null},
        {"attachTo", NDTRef, NCTNone, null},
        {"memIndex", NDTInteger, NCTNone, -1},
        {"pos", NDTVector, NCTNone, zero},
        {"flags", NDTInteger, NCTNone, 0}}},
      {224, {{"obj", NDTRef, NCTNone, null}}},
  };
  for (const auto &[code, rows] : formats) {
    transfertest::ExpectCreateFormat(code, rows);
    // None of these requests may be saved; they are only for sending.
    EXPECT_FALSE(CreateNetworkMessage(code)->CanBeSaved()) << code;
  }
  // The two unit flag types share a format, not a class.
  const std::unique_ptr<NetworkMessage> order = CreateNetworkMessage(211), allow = CreateNetworkMessage(212);
  // The cast is tried in both directions, so neither class can be derived from the other. Code
  // that expects the data of one therefore cannot be handed the other, although the items are
  // identical.
  EXPECT_EQ(dynamic_cast<NetworkMessageAskForAllowGetIn *>(order.get()), nullptr);
  EXPECT_EQ(dynamic_cast<NetworkMessageAskForOrderGetIn *>(allow.get()), nullptr);
}

// ---- wire facts ----

// The items after the type and the time, the null references two zero
// bytes each.
TEST_F(CrewWeaponRequestsTest, ValuesTravelInTheirItemsCompression) {
  const Bytes none = {0, 0};
  // The items member holds only the bytes that follow the type and time. The fill function gets
  // the base class and casts by reference, so a code paired with the wrong class throws instead of
  // passing unnoticed.
  struct Case {
    const char *name;
    int32_t code;
    std::function<void(NetworkMessage &)> fill;
    Bytes items;
  };
  const std::vector<Case> cases = {
      // cargoIndex -1 as a small unsigned: its 32 bits in five groups.
      {"get in", NMTAskForGetIn,
       [](NetworkMessage &m) {
         // The expected bytes are soldier 0 0, vehicle 0 0, position 4, turret 0 0, then
         // cargoIndex. Each group carries seven bits, lowest first, with the top bit set when more
         // follow: four groups of 0xFF take 28 one bits and 0x0F the last four.
         auto &data = dynamic_cast<NetworkMessageAskForGetIn &>(m);
         data.position = NetworkManager::GetInAsCargo;
         data.cargoIndex = -1;
       },
       {0, 0, 0, 0, 4, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
      // cargoIndex -1 signed: one byte.
      {"change position", NMTAskForChangePosition,
       [](NetworkMessage &m) {
         // Here the type travels as the single byte 41. The signed form keeps the sign in the
         // lowest bit with the magnitude above it, so -1 becomes 1 * 2 + 1 = 3, against five bytes
         // for the same value in the get in request.
         auto &data = dynamic_cast<NetworkMessageAskForChangePosition &>(m);
         data.type = ATMoveToCargo;
         data.cargoIndex = -1;
       },
       {0, 0, 0, 0, 41, 0, 0, 0x03}},
      // memIndex -1 raw.
      {"attach", NMTAttachObject,
       [](NetworkMessage &m) {
         // Without compression an integer takes four bytes, lowest first: memIndex is four times
         // 0xFF and flags is 2 0 0 0. The twelve zero bytes between them are the three floats of
         // pos.
         auto &data = dynamic_cast<NetworkMessageAttachObject &>(m);
         data.memIndex = -1;
         data.flags = 2;
       },
       {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0}},
      {"select weapon", NMTAskForSelectWeapon,
       [](NetworkMessage &m) { dynamic_cast<NetworkMessageAskForSelectWeapon &>(m).weapon = -1; },
       {0, 0, 0, 0, 0x03}},
      {"ammo", NMTAskForAmmo,
       [](NetworkMessage &m) {
         // Two forms side by side: weapon is signed, so 2 becomes 2 * 2 = 4, while burst is a
         // small unsigned and 1 stays 1.
         auto &data = dynamic_cast<NetworkMessageAskForAmmo &>(m);
         data.weapon = 2;
         data.burst = 1;
       },
       {0, 0, 0, 0, 0x04, 0x01}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<NetworkMessage> data = CreateNetworkMessage(c.code);
    c.fill(*data);
    const Bytes bytes = Encode(*data, c.code);
    // The header is built apart from the items: the type code in the group form, then four zero
    // bytes for the time.
    Bytes want = transfertest::TransferGroups(uint32_t(c.code));
    transfertest::TransferAppend(want, {0, 0, 0, 0});
    transfertest::TransferAppend(want, c.items);
    EXPECT_EQ(bytes, want);
    // Decoded, every value is the one sent.
    codectest::CodecReceived received = codectest::CodecDecode(endpoint, bytes);
    ASSERT_TRUE(received.decoded);
    // Encoding the decoded message again and comparing bytes covers every item of every class
    // without naming the members.
    EXPECT_EQ(Encode(*received.message, c.code), bytes);
  }
  // The member is also read directly, because equal bytes do not show what value the decoder
  // stored. The five groups must come back as -1 in the signed member.
  auto decoded = codectest::CodecDecode(endpoint, [&] {
    NetworkMessageAskForGetIn data;
    data.cargoIndex = -1;
    return Encode(data, NMTAskForGetIn);
  }());
  ASSERT_TRUE(decoded.decoded);
  EXPECT_EQ(dynamic_cast<NetworkMessageAskForGetIn &>(*decoded.message).cargoIndex, -1);
}

// A peer's format without the item: the receiver's data object, prepared
// with its own format's defaults, keeps the default.
TEST_F(CrewWeaponRequestsTest, AnItemThePeersFormatLacksReadsItsDefault) {
  // The member function returns a reference, so the same entry serves to write the value before
  // the transfer and to read it afterwards.
  struct Case {
    int32_t code;
    const char *item;
    std::function<int32_t &(NetworkMessage &)> member;
    int32_t expected;
  };
  const std::vector<Case> cases = {
      {NMTAskForAmmo, "burst", [](NetworkMessage &m) -> int32_t & { return dynamic_cast<NetworkMessageAskForAmmo &>(m).burst; }, 1},
      {NMTAskForChangePosition, "type",
       [](NetworkMessage &m) -> int32_t & { return dynamic_cast<NetworkMessageAskForChangePosition &>(m).type; },
       ATMoveToDriver},
      {NMTAskForGetIn, "cargoIndex",
       [](NetworkMessage &m) -> int32_t & { return dynamic_cast<NetworkMessageAskForGetIn &>(m).cargoIndex; }, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.item);
    UseFormatWithout(c.code, c.item);
    std::unique_ptr<NetworkMessage> sent = CreateNetworkMessage(c.code);
    // Three different values tell the outcomes apart: 77 would mean the sent value got through, 55
    // that the receiver kept its old content, and only the expected one that the default was
    // applied.
    c.member(*sent) = 77;
    std::unique_ptr<NetworkMessage> received = CreateNetworkMessage(c.code);
    c.member(*received) = 55;
    ASSERT_TRUE(DecodeWithPeerFormat(*sent, *received, c.code));
    EXPECT_EQ(c.member(*received), c.expected);
  }
  // The message object reads the default from the data object.
  NetworkMessageAskForAmmo data;
  data.burst = 99;
  // Overwrites the 99 set just before, so the 1 read by the message object can only come from the
  // format's default.
  GetNetworkMessageFormat(NMTAskForAmmo)->ApplyDefaults(data);
  AskForAmmoMessage got;
  EXPECT_EQ(Receive(got, data), TMOK);
  EXPECT_EQ(got.burst, 1);
}

// ---- round trips ----

TEST_F(CrewWeaponRequestsTest, EveryMessageObjectComesBackEqual) {
  ExpectRoundTrip<AttachPersonMessage>([&](AttachPersonMessage &m) {
    m.person = person.GetRef();
    m.unit = unit.GetRef();
  });
  // The item has no compression, so a large value must arrive as exactly as a small one.
  for (const float val : {0.5f, 1e6f}) {
    SCOPED_TRACE(val);
    ExpectRoundTrip<AskForDamageMessage>([&](AskForDamageMessage &m) {
      m.who = SoftLink<Object>(entity.GetRef());
      m.owner = full.GetRef();
      m.modelPos = Vector3P(0.25f, -1, 2);
      m.val = val;
      m.valRange = 3;
      m.ammo = "PlainShell";
      m.originDir = Vector3P(0, 0, -1);
    });
  }
  ExpectRoundTrip<AskForSetDamageMessage>([&](AskForSetDamageMessage &m) {
    m.who = SoftLink<Object>(vehicle.GetRef());
    m.dammage = 0.75f;
  });
  // Runs through the seats by number, so it relies on the enumerators from commander to turret
  // being consecutive. Each seat is tried with and without a turret, as the transfer carries the
  // turret whatever the position says. Only the cargo seat has a real cargo index; the others send
  // -1.
  for (int32_t position = NetworkManager::GetInAsCommander; position <= NetworkManager::GetInAsTurret; ++position)
    for (const bool withTurret : {false, true}) {
      SCOPED_TRACE(testing::Message() << "get in " << position << " " << withTurret);
      ExpectRoundTrip<AskForGetInMessage>([&](AskForGetInMessage &m) {
        m.soldier = person.GetRef();
        m.vehicle = vehicle.GetRef();
        m.position = position;
        if (withTurret) m.turret = turret;
        m.cargoIndex = position == NetworkManager::GetInAsCargo ? 3 : -1;
      });
    }
  for (const auto &[parachute, eject] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
    SCOPED_TRACE(testing::Message() << "get out " << parachute << eject);
    // The flags are captured by initialisers because a lambda in C++17 cannot capture a structured
    // binding by its name.
    ExpectRoundTrip<AskForGetOutMessage>([&, parachute = parachute, eject = eject](AskForGetOutMessage &m) {
      m.soldier = person.GetRef();
      m.vehicle = vehicle.GetRef();
      m.turret = turret;
      m.parachute = parachute;
      m.eject = eject;
    });
  }
  // Also a walk over consecutive enumerators. The turret is set only for the move to a turret and
  // the cargo index only for the move to cargo; the other actions leave the link null and send -1.
  for (int32_t action = ATMoveToDriver; action <= ATMoveToTurret; ++action) {
    SCOPED_TRACE(testing::Message() << "move " << action);
    ExpectRoundTrip<AskForChangePositionMessage>([&](AskForChangePositionMessage &m) {
      m.soldier = person.GetRef();
      m.vehicle = vehicle.GetRef();
      m.type = action;
      if (action == ATMoveToTurret) m.turret = turret;
      m.cargoIndex = action == ATMoveToCargo ? 1 : -1;
    });
  }
  for (const int32_t weapon : {-1, 2}) {
    SCOPED_TRACE(weapon);
    ExpectRoundTrip<AskForSelectWeaponMessage>([&](AskForSelectWeaponMessage &m) {
      m.vehicle = vehicle.GetRef();
      m.turret = turret;
      m.weapon = weapon;
    });
  }
  ExpectRoundTrip<AskForAmmoMessage>([&](AskForAmmoMessage &m) {
    // The link takes a full AI entity that is not a transport, so a request for ammo is not
    // limited to vehicles with a crew.
    m.vehicle = full.GetRef();
    m.weapon = 1;
    // More than one group can hold: 300 is 2 * 128 + 44, so it travels as 0xAC 0x02.
    m.burst = 300;
  });
  ExpectRoundTrip<VehicleDamagedMessage>([&](VehicleDamagedMessage &m) {
    m.damaged = SoftLink<EntityAI>(vehicle.GetRef());
    m.killer = entity.GetRef();
    m.damage = 0.25f;
    m.ammo = "HeavyShell";
  });
  ExpectRoundTrip<IncomingMissileMessage>([&](IncomingMissileMessage &m) {
    m.target = SoftLink<EntityAI>(full.GetRef());
    m.ammo = "GuidedMissile";
    m.owner = vehicle.GetRef();
  });
  ExpectRoundTrip<AskForFireWeaponMessage>([&](AskForFireWeaponMessage &m) {
    m.vehicle = vehicle.GetRef();
    m.turret = turret;
    m.weapon = 3;
    m.target = entity.GetRef();
  });
  ExpectRoundTrip<AskForOrderGetInMessage>([&](AskForOrderGetInMessage &m) {
    m.unit = unit.GetRef();
    // True is the opposite of the format's default, so a flag that was lost on the way could not
    // pass for the one sent.
    m.flag = true;
  });
  ExpectRoundTrip<AskForAllowGetInMessage>([&](AskForAllowGetInMessage &m) {
    m.unit = unit.GetRef();
    m.flag = true;
  });
  ExpectRoundTrip<AttachObjectMessage>([&](AttachObjectMessage &m) {
    m.obj = entity.GetRef();
    m.attachTo = vehicle.GetRef();
    m.memIndex = 2;
    m.pos = Vector3P(0.5f, 1, -2);
    m.flags = 1;
  });
  // The only round trip that uses the plain object, which travels by its object id and not by an
  // id given through Know.
  ExpectRoundTrip<DetachObjectMessage>([&](DetachObjectMessage &m) { m.obj = plain.GetRef(); });
}

// ---- references ----

// Every type: links pointed at the fixture's objects are emptied by a data
// object whose references are all 0:0.
TEST_F(CrewWeaponRequestsTest, NullReferencesGiveNullLinks) {
#define CREWTEST_POINT(Link, name, ...) Point(object.name);
// The links are pointed at real objects before the receive. On a new object they would be null
// anyway, and the check would pass even if the transfer left them alone.
#define CREWTEST_RECEIVE_NULL(Name, ITEMS, route)                                                            \
  {                                                                                                          \
    SCOPED_TRACE(#Name);                                                                                     \
    Name##Message object;                                                                                    \
    ITEMS(CREWTEST_POINT)                                                                                    \
    NetworkMessage##Name data;                                                                               \
    EXPECT_EQ(Receive(object, data), TMOK);                                                                  \
    ExpectNullLinks(object);                                                                                 \
  }
  CREW_WEAPON_REQUEST_TYPES(CREWTEST_RECEIVE_NULL)
#undef CREWTEST_RECEIVE_NULL
#undef CREWTEST_POINT
}

TEST_F(CrewWeaponRequestsTest, AnIdOfAnotherClassGivesNull) {
  // The soldier's id names a vehicle and the turret's id a person, so both objects are found but
  // have the wrong class. The vehicle id is right and must still resolve: one unusable reference
  // neither fails the message nor affects the others.
  NetworkMessageAskForGetIn data;
  data.soldier = IdVehicle;
  data.vehicle = IdVehicle;
  data.turret = IdPerson;
  AskForGetInMessage got;
  // Set beforehand, so that the null seen below is written by the receive.
  got.soldier = person.GetRef();
  EXPECT_EQ(Receive(got, data), TMOK);
  EXPECT_EQ(got.soldier.GetLink(), nullptr);
  EXPECT_EQ(got.vehicle.GetLink(), vehicle.GetRef());
  EXPECT_EQ(got.turret.GetLink(), nullptr);
  // An unknown id, and a brain's id asked as an object.
  NetworkMessageAttachPerson attach;
  attach.person = NetworkId{2, 99};
  attach.unit = IdPerson;
  AttachPersonMessage gotAttach;
  gotAttach.unit = unit.GetRef();
  EXPECT_EQ(Receive(gotAttach, attach), TMOK);
  EXPECT_EQ(gotAttach.person.GetLink(), nullptr);
  EXPECT_EQ(gotAttach.unit.GetLink(), nullptr);
}

TEST_F(CrewWeaponRequestsTest, APersonWithoutNetworkIdentityIsSentAsNone) {
  // Never passed to Know, so the endpoint has no network id for this person.
  Ref<Person> loose = new Person(nullptr, soldier, CreateObjectId{});
  AskForGetInMessage sent, got;
  sent.soldier = loose.GetRef();
  sent.vehicle = vehicle.GetRef();
  got.soldier = person.GetRef();
  // Drops what was logged during setup, so the count below covers the sending alone. It is exactly
  // 1: the soldier is reported, the vehicle is not.
  lines.lines.clear();
  std::unique_ptr<NetworkMessage> data = Send(sent);
  EXPECT_EQ(dynamic_cast<NetworkMessageAskForGetIn &>(*data).soldier.creator, 0);
  EXPECT_EQ(dynamic_cast<NetworkMessageAskForGetIn &>(*data).vehicle, IdVehicle);
  EXPECT_EQ(Lines("Ref to nonnetwork object " + std::string(loose->GetDebugName().Data())), 1);
  std::unique_ptr<NetworkMessage> received = Wire(*data, NMTAskForGetIn);
  ASSERT_NE(received, nullptr);
  EXPECT_EQ(Receive(got, *received), TMOK);
  // The reference sent as none clears the person the receiver held before; it does not leave the
  // old link in place.
  EXPECT_EQ(got.soldier.GetLink(), nullptr);
  EXPECT_EQ(got.vehicle.GetLink(), vehicle.GetRef());
}

// ---- routes ----

TEST_F(CrewWeaponRequestsTest, EachTypeRoutesByItsReference) {
  // None of these ids is known to the endpoint. The route is worked out from the ids in the data
  // object, without the objects having to exist.
  const NetworkId v{3, 1}, t{3, 2}, u{3, 3}, w{3, 4}, none{};
  using R = NetworkRequestRoute;
  struct Case {
    const char *name;
    int32_t code;
    std::function<void(NetworkMessage &)> fill;
    R::Kind kind;
    NetworkId by;
  };
  // Fills the items by name through a sending context, so one function serves types 27 to 30 and
  // 210 whatever their classes. The inner lambda captures by value because it outlives this call
  // and its parameter.
  const auto vehicleAndTurret = [=](bool withTurret) {
    return [=](NetworkMessage &m) {
      NetworkMessageContext context(&m, GetNetworkMessageFormat(m.GetNMType()), NMCCreate, true);
      // Local copies, since Transfer takes its value by a reference that is not const and the
      // captured ids cannot be changed.
      NetworkId vehicleId = v, turretId = withTurret ? t : none;
      EXPECT_EQ(context.Transfer("vehicle", vehicleId), TMOK);
      EXPECT_EQ(context.Transfer("turret", turretId), TMOK);
    };
  };
  // For get in, the seat decides and not the turret id. A turret seat goes by the turret even when
  // that is 0:0, and a gunner seat goes by the vehicle even when a turret is given.
  const auto getIn = [=](int32_t position, const NetworkId &turretId) {
    return [=](NetworkMessage &m) {
      auto &data = dynamic_cast<NetworkMessageAskForGetIn &>(m);
      data.vehicle = v;
      data.position = position;
      data.turret = turretId;
    };
  };
  const auto ofUnit = [=](NetworkMessage &m) {
    NetworkMessageContext context(&m, GetNetworkMessageFormat(m.GetNMType()), NMCCreate, true);
    NetworkId unitId = u;
    EXPECT_EQ(context.Transfer("unit", unitId), TMOK);
  };
  const auto ofWho = [=](NetworkMessage &m) {
    NetworkMessageContext context(&m, GetNetworkMessageFormat(m.GetNMType()), NMCCreate, true);
    NetworkId whoId = w;
    EXPECT_EQ(context.Transfer("who", whoId), TMOK);
  };
  // Leaves every reference null: the types sent to the others need nothing from the data to be
  // routed.
  const auto nothing = [](NetworkMessage &) {};
  // Types 27 to 30 and 210 go to the owner of the turret if its id is set, otherwise to the owner
  // of the vehicle: with t and v both filled the answer is 3:2, without t it is 3:1. Attach person
  // has its unit filled and still expects no id, since a message for the server has no owner to
  // look up.
  const std::vector<Case> cases = {
      {"turret seat", 26, getIn(NetworkManager::GetInAsTurret, t), R::ToOwner, t},
      {"turret seat without a turret", 26, getIn(NetworkManager::GetInAsTurret, none), R::ToOwner, none},
      {"gunner seat", 26, getIn(NetworkManager::GetInAsGunner, t), R::ToOwner, v},
      {"get out of a turret", 27, vehicleAndTurret(true), R::ToOwner, t},
      {"get out", 27, vehicleAndTurret(false), R::ToOwner, v},
      {"change to a turret", 28, vehicleAndTurret(true), R::ToOwner, t},
      {"change", 28, vehicleAndTurret(false), R::ToOwner, v},
      {"select on a turret", 29, vehicleAndTurret(true), R::ToOwner, t},
      {"select", 29, vehicleAndTurret(false), R::ToOwner, v},
      {"ammo of a turret", 30, vehicleAndTurret(true), R::ToOwner, t},
      {"ammo", 30, vehicleAndTurret(false), R::ToOwner, v},
      {"fire a turret", 210, vehicleAndTurret(true), R::ToOwner, t},
      {"fire", 210, vehicleAndTurret(false), R::ToOwner, v},
      {"order get in", 211, ofUnit, R::ToOwner, u},
      {"allow get in", 212, ofUnit, R::ToOwner, u},
      {"damage", 24, ofWho, R::ToOwner, w},
      {"set damage", 25, ofWho, R::ToOwner, w},
      {"vehicle damaged", 136, nothing, R::ToOthers, none},
      {"incoming missile", 140, nothing, R::ToOthers, none},
      {"attach", 223, nothing, R::ToOthers, none},
      {"detach", 224, nothing, R::ToOthers, none},
      {"attach person", 19, ofUnit, R::ToServer, none},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const NetworkRequestRoute route = RouteOf(c.code, c.fill);
    EXPECT_EQ(route.kind, c.kind);
    EXPECT_EQ(route.by, c.by);
  }
}

// ---- the data class check ----

TEST_F(CrewWeaponRequestsTest, ADataObjectOfAnotherClassIsRefusedAfterTheCheckLine) {
  AskForGetInMessage getIn;
  getIn.soldier = person.GetRef();
  getIn.position = NetworkManager::GetInAsDriver;
  // Both objects get values that differ from their defaults, so that the checks at the end would
  // notice a transfer that had copied anything either way.
  NetworkMessageAskForGetOut other;
  other.soldier = IdEntity;
  other.parachute = true;
  for (const bool sending : {true, false}) {
    SCOPED_TRACE(sending);
    lines.lines.clear();
    // The context carries the format that belongs to the other class, so the data object and its
    // format agree and only the message object is out of place.
    NetworkMessageContext context = Context(&other, NMTAskForGetOut, sending);
    EXPECT_EQ(getIn.TransferMsg(context), TMBadMessage);
    EXPECT_EQ(Lines("lib/network/network(1683) : Assertion failed "
                    "'dynamic_cast<NetworkMessageAskForGetIn *>(ctx.GetNetworkMessage())'"),
              1);
  }
  // Nothing moved in either direction: the refusal comes before the first item is transferred.
  EXPECT_EQ(other.soldier, IdEntity);
  EXPECT_TRUE(other.parachute);
  EXPECT_EQ(other.vehicle, NetworkId{});
  EXPECT_EQ(getIn.soldier.GetLink(), person.GetRef());
  EXPECT_EQ(getIn.position, NetworkManager::GetInAsDriver);
}

// ---- a static map object ----

// The hit object of a damage request is a static map object named by its
// object id; the soft link finds it again after its square is unloaded and
// loaded.
using CrewRequestStaticObjectTest = vehiclemessagetest::StaticObjectMessageTest;

TEST_F(CrewRequestStaticObjectTest, TheHitObjectIsFoundAgainAfterItsSquareReloads) {
  NetworkMessageAskForDamage data;
  // Creator 1 with the encoded object id is the name of a static map object. It was never
  // registered with the endpoint, so the receive has to find it through the landscape.
  data.who = NetworkId{1, Id.Encode()};
  data.val = 0.5f;
  AskForDamageMessage got;
  EXPECT_EQ(transfertest::TransferReceive(endpoint, got, data), TMOK);
  EXPECT_EQ(got.val, 0.5f);
  ExpectFollowedAcrossReload(got.who);
}

} // namespace crewweaponrequeststest
