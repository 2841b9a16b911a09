// The gear exchange and pool messages (149 to 161): their formats and
// routes, round trips through transfer, encoding, decoding and the
// transfer back against an endpoint that knows a container (2:1), a unit
// (2:2) and a flag (2:3), the nested magazine in its replacing form, the
// magazine names a peer invents, and the refusal of a data object of
// another class.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Network/gearPoolMessages.hpp"
#include "lib/Vehicles/weaponCargoMessages.hpp"
#include "tests/El/QStream/streamTestSupport.hpp"
#include "tests/lib/Network/networkTransferFixture.hpp"

namespace gearpoolmessagestest {

// The three ids share their creator and differ in the second number, so a lookup that ignored
// either the order of the items or that number would give the wrong object.
const NetworkId IdContainer{2, 1}, IdUnit{2, 2}, IdFlag{2, 3};

// Plain carries the entries that both magazines inherit, so the two classes differ only in count,
// which the tests read back as GetMaxAmmo: 30 and 200.
const char *const GearMagazinesConfig = R"(
class CfgMagazines {
  class Plain {
    scope = 2; picture = ""; displayName = ""; nameSound = ""; class Library { libTextDesc = ""; };
    type = 0; maxLeadSpeed = 0; initSpeed = 0; reloadAction = ""; modelSpecial = ""; ammo = "";
  };
  class M_30 : Plain { count = 30; };
  class M_200 : Plain { count = 200; };
};
)";

// The AI type of the test entities: no configuration, no model.
class GearPoolEntityType : public EntityAIType {
public:
  // The entry pointer is empty, so there is nothing to load these two members from and they are
  // set by hand.
  GearPoolEntityType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};

class GearPoolMessagesTest : public ::testing::Test {
public:
  // This is public because ExpectPoolRoundTrip, a free function, calls it. The tests themselves
  // derive from the fixture and can reach the protected members.
  void RoundTrip(NetworkSimpleObject &from, NetworkSimpleObject &into) {
    transfertest::TransferRoundTrip(endpoint, from, into);
  }

protected:
  void SetUp() override {
    // The magazine bank and the configuration are shared by all tests of the process, so they are
    // emptied here and again in TearDown. The configuration must be parsed before M_30 is asked
    // for at the end, or the type would have no class to load from.
    MagazineTypes().Clear();
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(GearMagazinesConfig, strlen(GearMagazinesConfig), "config.cpp"), LSOK);
    type = new GearPoolEntityType();
    container = new EntityAI(nullptr, type, CreateObjectId{});
    Know(container.GetRef(), IdContainer);
    unit = new EntityAIFull(nullptr, type, CreateObjectId{});
    Know(unit.GetRef(), IdUnit);
    flag = new EntityAI(nullptr, type, CreateObjectId{});
    Know(flag.GetRef(), IdFlag);
    m30 = MagazineTypes().New("M_30");
  }
  void TearDown() override {
    // The order goes from users to what they use: first the endpoint's table that names the
    // entities, then the entities, then their type. The magazine type is let go before the bank is
    // cleared.
    endpoint.objects.clear();
    flag = nullptr;
    unit = nullptr;
    container = nullptr;
    type = nullptr;
    m30 = nullptr;
    MagazineTypes().Clear();
    Pars().Clear();
  }
  void Know(NetworkObject *object, const NetworkId &id) {
    // Both directions are needed: sending reads the id from the object, and receiving finds the
    // object under the id in the endpoint's table.
    object->SetNetworkId(id);
    endpoint.objects[{id.creator, id.id}] = object;
  }
  NetworkMessageContext Context(NetworkMessage *message, int32_t code, bool sending) {
    return transfertest::TransferContext(endpoint, message, code, sending);
  }
  std::unique_ptr<NetworkMessage> Send(NetworkSimpleObject &from) { return transfertest::TransferSend(endpoint, from); }
  std::unique_ptr<NetworkMessage> Wire(NetworkMessage &message, int32_t code) {
    return transfertest::TransferWire(endpoint, message, code);
  }
  int32_t Receive(NetworkSimpleObject &into, NetworkMessage &message) {
    return transfertest::TransferReceive(endpoint, into, message);
  }
  // A magazine of M_30 holding 17 rounds.
  Ref<Magazine> Rounds17() {
    // 17 is neither the full 30 rounds of the type nor the 5 of ReceivedNamed, so a magazine that
    // was refilled or mixed up on the way is noticed.
    Ref<Magazine> magazine = new Magazine(m30.GetRef());
    magazine->SetAmmo(17);
    return magazine;
  }
  // A received nested magazine whose type item is the name, through a pool
  // return or (cargo) through the vehicle cargo message, which shares the
  // magazine's receive path.
  Ref<Magazine> ReceivedNamed(const char *name, bool cargo = false) {
    // The data object is filled by hand, as a peer could fill it, since a real Magazine would not
    // supply an invented name. The nested message is moved in because its holder owns it.
    auto nested = std::make_unique<NetworkMessageMagazine>();
    nested->type = name;
    nested->ammo = 5;
    if (cargo) {
      NetworkMessageAddMagazineCargo data;
      data.magazine.message = std::move(nested);
      AddMagazineCargoMessage got;
      EXPECT_EQ(Receive(got, data), TMOK);
      return got.magazine;
    }
    NetworkMessagePoolReturnMagazine data;
    data.magazine.message = std::move(nested);
    PoolReturnMagazineMessage got;
    EXPECT_EQ(Receive(got, data), TMOK);
    return got.magazine;
  }

  transfertest::TransferEndpoint endpoint;
  Ref<GearPoolEntityType> type;
  Ref<EntityAI> container;
  Ref<EntityAIFull> unit;
  Ref<EntityAI> flag;
  Ref<MagazineType> m30;
};

// The pointer passed as sent is the object that the received magazine must not be. A failed ASSERT
// leaves only this helper, and the calling test goes on.
void ExpectM30With17(const Ref<Magazine> &magazine, const Magazine *sent) {
  ASSERT_NE(magazine.GetRef(), nullptr);
  EXPECT_NE(magazine.GetRef(), sent);
  ASSERT_NE(magazine->GetType(), nullptr);
  EXPECT_STREQ(magazine->GetType()->GetName().Data(), "M_30");
  EXPECT_EQ(magazine->GetAmmo(), 17);
}

// ---- formats and routes ----

using transfertest::TransferFormatRow;

TEST_F(GearPoolMessagesTest, FormatsHoldTheItemsCompressionsAndDefaults) {
  const NetworkValue null = NetworkId{}, empty = RString(), zero = int32_t(0), nested = NetworkNestedMessage{};
  const TransferFormatRow from{"from", NDTRef, NCTNone, null}, to{"to", NDTRef, NCTNone, null};
  const TransferFormatRow weapon{"weapon", NDTString, NCTDefault, empty}, typeName{"type", NDTString, NCTDefault, empty};
  const TransferFormatRow magazine{"magazine", NDTObject, NCTNone, nested};
  const TransferFormatRow creator{"creator", NDTInteger, NCTSmallUnsigned, zero},
      id{"id", NDTInteger, NCTSmallUnsigned, zero}, slot{"slot", NDTInteger, NCTSmallUnsigned, zero};
  const std::vector<std::pair<int32_t, std::vector<TransferFormatRow>>> formats = {
      {149, {from, to, weapon, {"slots", NDTInteger, NCTSmallUnsigned, zero}}},
      {150, {from, to, typeName}},
      {151, {from, to, weapon}},
      {152, {from, to, magazine, {"reload", NDTBool, NCTNone, false}}},
      {153, {from, weapon}},
      {154, {from, magazine}},
      {155, {{"flag", NDTRef, NCTNone, null}}},
      {156, {creator, id, weapon, slot}},
      {157, {creator, id, typeName, slot}},
      {158, {creator, id, weapon, slot}},
      {159, {creator, id, magazine, slot}},
      {160, {weapon}},
      {161, {magazine}},
  };
  // The rows give name, type, compression and default, but not the type of a nested message. The
  // function passed along checks that part: it has to be NMTMagazine.
  for (const auto &[code, rows] : formats)
    transfertest::ExpectCreateFormat(code, rows, [](const NetworkFormatItem &item) {
      EXPECT_EQ(item.nestedType, NMTMagazine);
    });
  // 156 and 158 are one data class apart from their type codes.
  EXPECT_NE(dynamic_cast<NetworkMessagePoolWeapon *>(CreateNetworkMessage(156).get()), nullptr);
  EXPECT_NE(dynamic_cast<NetworkMessagePoolWeapon *>(CreateNetworkMessage(158).get()), nullptr);
  EXPECT_EQ(dynamic_cast<NetworkMessagePoolAskWeapon *>(CreateNetworkMessage(158).get()), nullptr);
}

TEST_F(GearPoolMessagesTest, EveryTypeRoutesByAReferenceItemOrToTheServerOrTheAskingClient) {
  // The codes 149 to 161 are thirteen, as many as the table has entries, and the loop requires a
  // route for each of them.
  ASSERT_EQ(std::size(GearPoolMessageRoutes), 13u);
  for (int32_t code = NMTAskWeapon; code <= NMTPoolReturnMagazine; ++code) {
    SCOPED_TRACE(code);
    const GearPoolRouteEntry *route = FindGearPoolRoute(code);
    ASSERT_NE(route, nullptr);
    // An item name is present exactly when the route goes to the owner of an item. The other
    // routes have no reference to look up, so the loop skips the rest of the checks for them.
    EXPECT_EQ(route->item != nullptr, route->route == GearPoolRoute::OwnerOfItem);
    if (!route->item) continue;
    // The owner is found by the item's network id.
    const NetworkMessageFormat *format = GetNetworkMessageFormat(code);
    const int index = format->FindItem(route->item);
    ASSERT_GE(index, 0);
    EXPECT_EQ((*format)[index].type, NDTRef);
  }
  EXPECT_EQ(FindGearPoolRoute(NMTPoolAskMagazine)->route, GearPoolRoute::Server);
  EXPECT_EQ(FindGearPoolRoute(NMTPoolReplaceMagazine)->route, GearPoolRoute::AskingClient);
  EXPECT_STREQ(FindGearPoolRoute(NMTReplaceMagazine)->item, "to");
  // A magazine travels nested inside other messages here, so its own type has no entry and the
  // search gives null.
  EXPECT_EQ(FindGearPoolRoute(NMTMagazine), nullptr);
}

TEST_F(GearPoolMessagesTest, NoTypeIsSavedAndNoneWeighsAnUpdateError) {
  for (int32_t code = NMTAskWeapon; code <= NMTPoolReturnMagazine; ++code) {
    SCOPED_TRACE(code);
    const std::unique_ptr<NetworkMessage> a = CreateNetworkMessage(code), b = CreateNetworkMessage(code);
    EXPECT_FALSE(a->CanBeSaved());
    // Every item of b differs where it can: the error is still 0.
    const NetworkMessageFormat &format = *GetNetworkMessageFormat(code);
    for (int i = 0; i < format.Size(); ++i) {
      // The format hands out an untyped pointer to the member, so each cast below must match the
      // item's type. Booleans and nested messages are left as they are.
      void *member = format[i].member(*b);
      if (format[i].type == NDTRef) *static_cast<NetworkId *>(member) = IdUnit;
      if (format[i].type == NDTInteger) *static_cast<int32_t *>(member) = 9;
      if (format[i].type == NDTString) *static_cast<RString *>(member) = "Other";
    }
    EXPECT_EQ(a->CalculateError(*b), 0.0f);
    EXPECT_EQ(a->CalculateErrorDt(*b, 2.0f), 0.0f);
  }
}

// ---- round trips ----

TEST_F(GearPoolMessagesTest, UnitToUnitTypesRoundTrip) {
  {
    // The received entities are compared by pointer. Only their ids are sent, so equality proves
    // that the receiving side looked them up in the endpoint's table.
    AskWeaponMessage sent, got;
    sent.from = container.GetRef();
    sent.to = unit.GetRef();
    sent.weapon = "Rifle";
    sent.slots = 3;
    RoundTrip(sent, got);
    EXPECT_EQ(got.from.GetLink(), container.GetRef());
    EXPECT_EQ(got.to.GetLink(), unit.GetRef());
    EXPECT_STREQ(got.weapon.Data(), "Rifle");
    EXPECT_EQ(got.slots, 3);
  }
  {
    AskMagazineMessage sent, got;
    sent.from = container.GetRef();
    sent.to = unit.GetRef();
    sent.type = "M_200";
    RoundTrip(sent, got);
    EXPECT_EQ(got.from.GetLink(), container.GetRef());
    EXPECT_EQ(got.to.GetLink(), unit.GetRef());
    EXPECT_STREQ(got.type.Data(), "M_200");
  }
  {
    ReplaceWeaponMessage sent, got;
    sent.from = container.GetRef();
    sent.to = unit.GetRef();
    sent.weapon = "Launcher";
    RoundTrip(sent, got);
    EXPECT_EQ(got.from.GetLink(), container.GetRef());
    EXPECT_EQ(got.to.GetLink(), unit.GetRef());
    EXPECT_STREQ(got.weapon.Data(), "Launcher");
  }
  {
    ReturnWeaponMessage sent, got;
    sent.from = container.GetRef();
    sent.weapon = "Pistol";
    RoundTrip(sent, got);
    EXPECT_EQ(got.from.GetLink(), container.GetRef());
    EXPECT_STREQ(got.weapon.Data(), "Pistol");
  }
  {
    CancelTakeFlagMessage sent, got;
    sent.flag = flag.GetRef();
    RoundTrip(sent, got);
    EXPECT_EQ(got.flag.GetLink(), flag.GetRef());
  }
}

// A pool message of the unit {3, 9} and slot 2 with the name in its name
// member, sent and received into a fresh object.
template <class Message, class Name>
void ExpectPoolRoundTrip(GearPoolMessagesTest &test, Name Message::*member, const char *name) {
  // The pointer to member lets one body serve messages that call their name weapon and others that
  // call it type. The message class must also have creator, id and slot.
  SCOPED_TRACE(name);
  Message sent, got;
  sent.creator = 3;
  sent.id = 9;
  sent.*member = name;
  sent.slot = 2;
  test.RoundTrip(sent, got);
  EXPECT_EQ(got.creator, 3);
  EXPECT_EQ(got.id, 9);
  EXPECT_EQ(got.slot, 2);
  EXPECT_STREQ((got.*member).Data(), name);
}

TEST_F(GearPoolMessagesTest, PoolQuestionsAndAnswersRoundTrip) {
  ExpectPoolRoundTrip(*this, &PoolAskWeaponMessage::weapon, "Rifle");
  ExpectPoolRoundTrip(*this, &PoolReplaceWeaponMessage::weapon, "Launcher");
  ExpectPoolRoundTrip(*this, &PoolAskMagazineMessage::type, "M_200");
  // This message carries nothing but the weapon, with no unit and no slot, so the helper above
  // cannot be used for it.
  PoolReturnWeaponMessage back, returned;
  back.weapon = "Rifle";
  RoundTrip(back, returned);
  EXPECT_STREQ(returned.weapon.Data(), "Rifle");
}

TEST_F(GearPoolMessagesTest, TheFourMagazineTypesRoundTripTheirMagazine) {
  // One magazine serves all four messages. Each block checks that a separate object arrives with
  // the same type and rounds.
  const Ref<Magazine> magazine = Rounds17();
  {
    ReplaceMagazineMessage sent, got;
    sent.from = container.GetRef();
    sent.to = unit.GetRef();
    sent.magazine = magazine;
    sent.reload = true;
    RoundTrip(sent, got);
    EXPECT_EQ(got.from.GetLink(), container.GetRef());
    EXPECT_EQ(got.to.GetLink(), unit.GetRef());
    ExpectM30With17(got.magazine, magazine.GetRef());
    EXPECT_TRUE(got.reload);
  }
  {
    ReturnMagazineMessage sent, got;
    sent.from = container.GetRef();
    sent.magazine = magazine;
    RoundTrip(sent, got);
    EXPECT_EQ(got.from.GetLink(), container.GetRef());
    ExpectM30With17(got.magazine, magazine.GetRef());
  }
  {
    PoolReplaceMagazineMessage sent, got;
    sent.creator = 3;
    sent.id = 9;
    sent.magazine = magazine;
    sent.slot = 2;
    RoundTrip(sent, got);
    EXPECT_EQ(got.creator, 3);
    EXPECT_EQ(got.id, 9);
    EXPECT_EQ(got.slot, 2);
    ExpectM30With17(got.magazine, magazine.GetRef());
  }
  {
    PoolReturnMagazineMessage sent, got;
    sent.magazine = magazine;
    RoundTrip(sent, got);
    ExpectM30With17(got.magazine, magazine.GetRef());
  }
}

TEST_F(GearPoolMessagesTest, PoolAskWeaponForNoUnitCarriesCreatorAndIdZero) {
  // The sender leaves creator and id unset, while the receiver starts with 5 and 6. The zeros at
  // the end must therefore have been written by the transfer and are not just untouched members.
  PoolAskWeaponMessage sent, got;
  sent.weapon = "Rifle";
  got.creator = 5;
  got.id = 6;
  std::unique_ptr<NetworkMessage> data = Wire(*Send(sent), NMTPoolAskWeapon);
  ASSERT_NE(data, nullptr);
  const auto &ask = dynamic_cast<const NetworkMessagePoolAskWeapon &>(*data);
  EXPECT_EQ(ask.creator, 0);
  EXPECT_EQ(ask.id, 0);
  EXPECT_EQ(Receive(got, *data), TMOK);
  EXPECT_EQ(got.creator, 0);
  EXPECT_EQ(got.id, 0);
}

TEST_F(GearPoolMessagesTest, UnitsWithoutANetworkIdOrOfAnotherClassArriveAsNull) {
  // The stranger never goes through Know, so it has no network id. Sending it reports one line and
  // puts a null reference into the message.
  Ref<EntityAI> stranger = new EntityAI(nullptr, type, CreateObjectId{});
  AskWeaponMessage sent, got;
  sent.from = stranger.GetRef();
  sent.to = unit.GetRef();
  std::unique_ptr<NetworkMessage> data;
  {
    // The capture covers only the sending, so that its single line can be counted without anything
    // the receiving side might write.
    streamtest::LineCapture lines;
    data = Wire(*Send(sent), NMTAskWeapon);
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_NE(lines.lines[0].find("Ref to nonnetwork object"), std::string::npos);
  }
  ASSERT_NE(data, nullptr);
  // The container is known, but is no EntityAIFull.
  dynamic_cast<NetworkMessageAskWeapon &>(*data).to = IdContainer;
  // Both members are filled before the receive, so the null links show that a reference that
  // cannot be resolved clears the member and does not leave the old entity in it.
  got.from = container.GetRef();
  got.to = unit.GetRef();
  EXPECT_EQ(Receive(got, *data), TMOK);
  EXPECT_EQ(got.from.GetLink(), nullptr);
  EXPECT_EQ(got.to.GetLink(), nullptr);
}

// ---- the replacing form ----

TEST_F(GearPoolMessagesTest, AReceivedMagazineIsAlwaysANewObjectOfTheNestedState) {
  ReplaceMagazineMessage sent;
  sent.magazine = Rounds17();
  std::unique_ptr<NetworkMessage> data = Wire(*Send(sent), NMTReplaceMagazine);
  ASSERT_NE(data, nullptr);
  // The member holds a magazine of another type with other rounds.
  ReplaceMagazineMessage got;
  // The test keeps its own reference to this magazine. After the receive has replaced the member,
  // it can still check that the old object was not written over: type M_200 and 150 rounds.
  const Ref<Magazine> held = new Magazine(MagazineTypes().New("M_200").GetRef());
  held->SetAmmo(150);
  got.magazine = held;
  EXPECT_EQ(Receive(got, *data), TMOK);
  ExpectM30With17(got.magazine, held.GetRef());
  EXPECT_STREQ(held->GetType()->GetName().Data(), "M_200");
  EXPECT_EQ(held->GetAmmo(), 150);
}

TEST_F(GearPoolMessagesTest, NoMagazineSendsTheItemEmptyAndClearsTheReceiversMember) {
  ReplaceMagazineMessage sent, got;
  sent.to = unit.GetRef();
  // The message goes straight from sending to receiving without the wire step, so the check below
  // sees the nested item just as the sender left it: empty.
  std::unique_ptr<NetworkMessage> data = Send(sent);
  EXPECT_EQ(dynamic_cast<NetworkMessageReplaceMagazine &>(*data).magazine.message, nullptr);
  got.magazine = Rounds17();
  EXPECT_EQ(Receive(got, *data), TMOK);
  EXPECT_EQ(got.magazine.GetRef(), nullptr);
  EXPECT_EQ(got.to.GetLink(), unit.GetRef());
}

TEST_F(GearPoolMessagesTest, NestedMagazineNamesGiveATypeOnlyWhenTheConfigurationHasTheClass) {
  struct Case {
    const char *name;
    int maxAmmo; // -1: a magazine of no type
  };
  // The last case is in lower case and must still find the class M_200. The first two have no
  // class in the configuration and so give a magazine without a type.
  const Case cases[] = {
      {"", -1},
      {"Nonsense_77", -1},
      {"M_30", 30},
      {"m_200", 200},
  };
  for (const bool cargo : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (cargo ? " as cargo" : ""));
      // The size is taken anew in every round, because the known names may add a record to the
      // bank. A name without a class must leave it as it was, so names sent by a peer cannot make
      // the bank grow.
      const int records = MagazineTypes().Size();
      const Ref<Magazine> magazine = ReceivedNamed(c.name, cargo);
      ASSERT_NE(magazine.GetRef(), nullptr);
      // The rounds are taken over even when the name gives no type, so the state of the magazine
      // does not depend on its type being found.
      EXPECT_EQ(magazine->GetAmmo(), 5);
      if (c.maxAmmo < 0) {
        EXPECT_EQ(magazine->GetType(), nullptr);
        EXPECT_EQ(MagazineTypes().Size(), records);
      } else {
        ASSERT_NE(magazine->GetType(), nullptr);
        EXPECT_EQ(magazine->GetType()->GetMaxAmmo(), c.maxAmmo);
      }
    }
  }
  // Names the bank already holds are found again, not loaded twice.
  const int records = MagazineTypes().Size();
  EXPECT_EQ(ReceivedNamed("M_30")->GetType(), m30.GetRef());
  EXPECT_EQ(MagazineTypes().Size(), records);
  // A local caller still gets a record for any name (and the load's
  // report of what the class lacks).
  streamtest::LineCapture lines;
  // The same name that added nothing when it was received adds one record here. The refusal of
  // unknown names thus belongs to the receive path and not to New.
  EXPECT_NE(MagazineTypes().New("Nonsense_77").GetRef(), nullptr);
  EXPECT_EQ(MagazineTypes().Size(), records + 1);
}

// ---- the data class check ----

TEST_F(GearPoolMessagesTest, ADataObjectOfAnotherClassIsRefusedAfterTheCheckLine) {
  AskWeaponMessage ask;
  ask.weapon = "Rifle";
  ask.slots = 3;
  NetworkMessageAskMagazine other;
  other.from = IdContainer;
  other.type = "M_30";
  // The check holds in both directions. When sending, the members of the message must not reach
  // the foreign data object, and when receiving, its values must not reach the message. The checks
  // after the loop confirm that both sides are unchanged.
  for (const bool sending : {true, false}) {
    streamtest::LineCapture lines;
    NetworkMessageContext context = Context(&other, NMTAskMagazine, sending);
    EXPECT_EQ(ask.TransferMsg(context), TMBadMessage);
    EXPECT_EQ(lines.lines, std::vector<std::string>{
                               "error: lib/network/network(1683) : Assertion failed "
                               "'dynamic_cast<NetworkMessageAskWeapon *>(ctx.GetNetworkMessage())'"});
  }
  EXPECT_STREQ(ask.weapon.Data(), "Rifle");
  EXPECT_EQ(ask.slots, 3);
  EXPECT_TRUE(ask.from.IsNull());
  EXPECT_EQ(other.from, IdContainer);
  EXPECT_STREQ(other.type.Data(), "M_30");
  // The two pool weapon types share a data base class, not a class.
  NetworkMessagePoolReplaceWeapon granted;
  PoolAskWeaponMessage question;
  streamtest::LineCapture lines;
  NetworkMessageContext context = Context(&granted, NMTPoolReplaceWeapon, false);
  EXPECT_EQ(question.TransferMsg(context), TMBadMessage);
}

} // namespace gearpoolmessagestest
