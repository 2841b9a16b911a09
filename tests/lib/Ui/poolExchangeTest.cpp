// The multiplayer pool exchange: the formats of 162-164, a unit's entry and
// the pool's halves through transfer, encoding, decoding and the transfer
// back, the client's entry points on an open briefing of two soldiers, and
// the grants applied to an entry against a recording network facade.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/Network/gearPoolMessages.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Ui/briefingDisplays.hpp"
#include "lib/Ui/displayGear.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/poolExchange.hpp"
#include "tests/El/QStream/streamTestSupport.hpp"
#include "tests/lib/Network/networkTransferFixture.hpp"
#include "tests/lib/Network/sessionTransportPair.hpp"
#include "tests/lib/Ui/poolFixture.hpp"

namespace poolexchangetest {

using transfertest::TransferFormatRow;

// The transfer endpoint that also knows the test's units by their ids.
class PoolEndpoint : public transfertest::TransferEndpoint {
public:
  // Finds a unit by both halves of its id. An id that was not entered gives null, also when it
  // belongs to the vehicle, which the endpoint knows as an object but not as a unit.
  AIBrain *GetBrain(const NetworkId &id) const override {
    const auto found = brains.find({id.creator, id.id});
    return found == brains.end() ? nullptr : found->second;
  }
  // The map does not own the units. The fixture enters the two soldiers in SetUp, and a unit
  // joined later stays unknown here unless a test adds it.
  std::map<std::pair<int32_t, int32_t>, AIBrain *> brains;
};

// The pool's own report lines among the captured ones (loading a type
// writes lines of its own).
int PoolLines(const streamtest::LineCapture &lines) {
  int count = 0;
  // The search can match only at position 0, so a line counts when it starts with the prefix. The
  // comparison adds 1 or 0.
  for (const std::string &line : lines.lines) count += line.rfind("report: Pool: ", 0) == 0;
  return count;
}

// The three ids share their creator and differ only in the second number, so a lookup that used
// the creator alone would mix them up.
const NetworkId LeaderId{2, 10}, SecondId{2, 11}, VehicleId{2, 12};

// Puts two soldiers with network ids, a vehicle and a multiplayer session in place, and wraps the
// transfer helpers so that each test works with one endpoint. Tests that need the briefing open it
// themselves, because some check what happens without it.
class PoolExchangeTest : public pooltest::PoolTest {
protected:
  void SetUp() override {
    PoolTest::SetUp();
    SetMultiplayer(true);
    world.SetCameraOnObject(persons[0]);
    MissionConfig().Clear();
    // The id is set on the unit and entered in the endpoint under the same numbers. Sending writes
    // the unit's own id and receiving looks it up in the map, so both sides must agree.
    units[0]->SetAINetworkId(LeaderId);
    units[1]->SetAINetworkId(SecondId);
    endpoint.brains[{LeaderId.creator, LeaderId.id}] = units[0];
    endpoint.brains[{SecondId.creator, SecondId.id}] = units[1];
    vehicle.id = VehicleId;
    endpoint.Know(vehicle);
    // The types are loaded before the tests count report lines and records.
    for (const char *name : {"Rifle", "Rifle2", "Launcher", "Combo", "Pistol", "Binocular", "Throw", "Put"}) W(name);
    for (const char *name : pooltest::PoolItemNames()) W(name);
    for (const char *name : {"RifleMag", "Rocket", "PistolMag", "PistolDrum", "Grenade", "LauncherMag", "NoSize"})
      M(name);
  }
  // The briefing goes first, because its entries refer to the units that the base class gives up.
  // The camera is taken off the first soldier for the same reason.
  void Release() override {
    briefing = nullptr;
    MissionConfig().Clear();
    world.SetCameraOnObject(nullptr);
    PoolTest::Release();
  }
  // The open briefing with the entries of both soldiers.
  DisplayGetReady *Briefing() {
    briefing = new DisplayGetReady();
    // The tests reach the entries by index, 0 for the leader and 1 for the second soldier. A
    // different count would make those indices meaningless.
    EXPECT_EQ(briefing->GetWeaponsInfo().GetEntries().Size(), 2);
    return briefing.GetRef();
  }
  // Needs an earlier call of Briefing(). The reference leads into the briefing's own array, so a
  // test sees changes made by a grant or a message without asking again.
  UnitWeaponsInfo &Entry(int index) { return briefing->GetWeaponsInfo().GetEntries()[index]; }
  // A gear display opened as the briefing's child.
  DisplayGear *OpenGear() {
    // The gear display gets pointers to the briefing's own entries and pool and not to copies. It
    // shows the leader, so briefing and gear must both exist before a test can count refreshes.
    gear = new DisplayGear(briefing.GetRef(), true, &briefing->GetWeaponsInfo(), &briefing->GetPool(), units[0], true,
                           "");
    briefing->SetChild(gear.GetRef());
    return gear.GetRef();
  }

  std::unique_ptr<NetworkMessage> Send(NetworkSimpleObject &from) { return transfertest::TransferSend(endpoint, from); }
  // Encodes the message and decodes it again. What the format does not carry is lost on the way,
  // so tests that go through here also cover the format.
  std::unique_ptr<NetworkMessage> Wire(NetworkMessage &message, int32_t type) {
    return transfertest::TransferWire(endpoint, message, type);
  }
  // The flag sets the direction of TransferMsg: true fills the message from the object, false
  // fills the object from the message.
  NetworkMessageContext Context(NetworkMessage *message, int32_t type, bool sending) {
    return transfertest::TransferContext(endpoint, message, type, sending);
  }
  int32_t Receive(NetworkSimpleObject &into, NetworkMessage &message) {
    return transfertest::TransferReceive(endpoint, into, message);
  }
  // The object sent, encoded, decoded and received into the other one.
  void RoundTrip(NetworkSimpleObject &from, NetworkSimpleObject &into) {
    transfertest::TransferRoundTrip(endpoint, from, into);
  }
  // The magazines as nested messages of an entry's or a pool's array.
  AutoArray<NetworkNestedMessage> Nested(const std::vector<Ref<Magazine>> &magazines) {
    // The magazines are written by the ordinary transfer into a pool message that is used only as
    // a carrier. The nested messages thus have the same form as those of a real sender, and a test
    // can put them into any message with such an array.
    RefArray<Magazine> list;
    for (const Ref<Magazine> &magazine : magazines) list.Add(magazine);
    NetworkMessageUpdateMagazinesPool carrier;
    NetworkMessageContext context = Context(&carrier, NMTUpdateMagazinesPool, true);
    EXPECT_EQ(context.TransferMagazines(carrier.magazines, list), TMOK);
    return carrier.magazines;
  }
  std::vector<std::string> Calls() const { return network.calls; }

  PoolEndpoint endpoint;
  transfertest::TransferTestObject vehicle;
  Ref<DisplayGetReady> briefing;
  Ref<DisplayGear> gear;
};

// ---- formats ----

TEST(PoolExchangeFormatsTest, TheEntryAndThePoolHalvesHaveTheirItemsAndEmptyMembers) {
  // The expected defaults are held as network values, so that the format's rows can be compared
  // with them. The entry's message is the two pool halves with a unit in front.
  const NetworkValue null = NetworkId{}, none = AutoArray<RString>(), nested = NetworkNestedMessage{};
  const TransferFormatRow unit{"unit", NDTRef, NCTNone, null}, weapons{"weapons", NDTStringArray, NCTDefault, none},
      magazines{"magazines", NDTObjectArray, NCTNone, nested};
  // Called for the nested item, whose row cannot say which message type it contains. The array
  // must hold magazines.
  const auto magazineNested = [](const NetworkFormatItem &item) { EXPECT_EQ(item.nestedType, NMTMagazine); };
  const std::pair<int32_t, std::vector<TransferFormatRow>> table[] = {
      {NMTUpdateWeaponsInfo, {unit, weapons, magazines}},
      {NMTUpdateWeaponsPool, {weapons}},
      {NMTUpdateMagazinesPool, {magazines}},
  };
  for (const auto &[code, rows] : table) {
    transfertest::ExpectCreateFormat(code, rows, magazineNested);
    // Two fresh messages of one type must not differ, neither at once nor after a time step of 5.
    // A nonzero error would mean that empty members are not equal to each other.
    const std::unique_ptr<NetworkMessage> a = CreateNetworkMessage(code), b = CreateNetworkMessage(code);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->CalculateError(*b), 0.0f) << code;
    EXPECT_EQ(a->CalculateErrorDt(*b, 5.0f), 0.0f) << code;
  }
  const std::unique_ptr<NetworkMessage> made = CreateNetworkMessage(NMTUpdateWeaponsInfo);
  const auto *info = dynamic_cast<const NetworkMessageUpdateWeaponsInfo *>(made.get());
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->unit, NetworkId{});
  EXPECT_EQ(info->weapons.Size(), 0);
  EXPECT_EQ(info->magazines.Size(), 0);
  // The entry object must name the same message type as the format above, since the sender picks
  // the message by asking the object.
  EXPECT_EQ(UnitWeaponsInfo().GetNMType(NMCCreate), NMTUpdateWeaponsInfo);
}

// ---- the entry ----

TEST_F(PoolExchangeTest, AnEntryTravelsWithEachMagazineOnceAndArrivesWithNewMagazines) {
  UnitWeaponsInfo sent = Info();
  // This weapon covers slots 0 and 1, and both point to the same object. It must travel under one
  // name, with an empty name for slot 1, and fill both slots again on arrival.
  sent.weapons[0] = sent.weapons[1] = W("Combo");
  sent.weapons[3] = W("Binocular");
  // The rocket takes slots 0 and 1 and the rifle magazine slot 2. Of the 20 slots, the rocket's
  // second is not sent, which leaves 2 magazines and 17 empty entries, 19 in all.
  const std::vector<Ref<Magazine>> laid = Lay(sent, 0, {"Rocket", "RifleMag"});
  laid[1]->SetAmmo(17);

  const std::unique_ptr<NetworkMessage> message = Send(sent);
  const auto *data = dynamic_cast<const NetworkMessageUpdateWeaponsInfo *>(message.get());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->unit, LeaderId);
  ASSERT_EQ(data->weapons.Size(), GearWeaponSlots);
  EXPECT_STREQ(data->weapons[0].Data(), "Combo");
  EXPECT_STREQ(data->weapons[1].Data(), "") << "slot 1 holds slot 0's weapon";
  EXPECT_STREQ(data->weapons[3].Data(), "Binocular");
  ASSERT_EQ(data->magazines.Size(), 19) << "the two magazines and 17 empty slots";
  EXPECT_NE(data->magazines[0].message, nullptr);
  EXPECT_NE(data->magazines[1].message, nullptr);
  for (int i = 2; i < 19; ++i) EXPECT_EQ(data->magazines[i].message, nullptr) << i;

  const std::unique_ptr<NetworkMessage> wire = Wire(*message, NMTUpdateWeaponsInfo);
  ASSERT_NE(wire, nullptr);
  UnitWeaponsInfo received;
  // A leftover in the last slot shows whether the empty entries are applied. The rocket advances
  // by two slots and the other 18 entries by one each, so the list ends exactly at slot 19 and
  // clears it.
  received.magazines[19] = Full("PistolMag");
  ASSERT_EQ(Receive(received, *wire), TMOK);
  EXPECT_EQ(received.unit.GetLink(), units[0].GetRef());
  EXPECT_EQ(WeaponSlotNames(received)[0], "Combo");
  EXPECT_EQ(WeaponSlotNames(received)[1], "Combo");
  EXPECT_EQ(WeaponSlotNames(received)[3], "Binocular");
  EXPECT_EQ(MagazineSlotNames(received, 0, 4), (std::vector<std::string>{"Rocket", "Rocket", "RifleMag", ""}));
  // The identity matters and not just the type: two separate objects here would count as two
  // magazines. The next checks show that neither object is the sender's own.
  EXPECT_EQ(received.magazines[0], received.magazines[1]) << "one object over both slots";
  EXPECT_NE(received.magazines[0], laid[0]);
  EXPECT_NE(received.magazines[2], laid[1]);
  EXPECT_EQ(received.magazines[2]->GetAmmo(), 17);
  EXPECT_EQ(MagazineSlotNames(received, 19, 20), (std::vector<std::string>{""})) << "the empty entries reach slot 19";

  // A shorter list leaves the slots after the last placed one as they were.
  NetworkMessageUpdateWeaponsInfo shorter;
  // One grenade replaces slot 0 and the list ends there. The rocket that was in slots 0 and 1 is
  // still found in slot 1, because nothing clears the rest of a magazine it overwrites on
  // receiving.
  shorter.magazines = Nested({Full("Grenade")});
  NetworkMessageContext context = Context(&shorter, NMTUpdateWeaponsInfo, false);
  ASSERT_EQ(received.TransferMsg(context), TMOK);
  EXPECT_EQ(MagazineSlotNames(received, 0, 3), (std::vector<std::string>{"Grenade", "Rocket", "RifleMag"}));
}

TEST_F(PoolExchangeTest, AReceivedEntryTakesTheWeaponNamesByPositionAndIgnoresWhatDoesNotFit) {
  // The names stand for positions in the message and the slots for the entry afterwards. An empty
  // name leaves its slot empty without a report, while an unknown one costs one line.
  struct Case {
    const char *what;
    std::vector<const char *> names;
    std::vector<std::string> slots;
    int reports;
  };
  std::vector<std::string> empty(GearWeaponSlots, "");
  // Starts from an entry with all slots empty and names only the filled ones. What a case does not
  // list is therefore checked to be empty.
  const auto with = [&](std::vector<std::pair<int, const char *>> set) {
    std::vector<std::string> slots = empty;
    for (const auto &[i, name] : set) slots[i] = name;
    return slots;
  };
  // There are 17 weapon slots, 0 to 16. The names at 16 and 17 sit on both sides of the border:
  // ItemA must arrive, ItemB and the name at 19 must not, and no report is expected for them.
  std::vector<const char *> twenty(20, "");
  twenty[0] = "Rifle", twenty[16] = "ItemA", twenty[17] = "ItemB", twenty[19] = "ItemC";
  const Case cases[] = {
      {"a name at position 3", {"", "", "", "Binocular"}, with({{3, "Binocular"}}), 0},
      {"a secondary at position 0 goes to slot 1 only", {"Launcher"}, with({{1, "Launcher"}}), 0},
      {"three names: the rest empty", {"Rifle", "Launcher", "Binocular"},
       with({{0, "Rifle"}, {1, "Launcher"}, {2, "Binocular"}}), 0},
      {"twenty names: the last three ignored", twenty, with({{0, "Rifle"}, {16, "ItemA"}}), 0},
      {"an unknown name sets nothing", {"Rifle", "", "NoSuchGun"}, with({{0, "Rifle"}}), 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    NetworkMessageUpdateWeaponsInfo data;
    for (const char *name : c.names) data.weapons.Add(RString(name));
    UnitWeaponsInfo info = Info();
    // Every slot is filled first, so an empty result proves that the slot was cleared. A short
    // list of weapon names empties the remaining slots, whereas a short list of magazines leaves
    // them alone.
    for (int i = 0; i < GearWeaponSlots; ++i) info.weapons[i] = W("ItemL");
    // Counted before the transfer, because looking up a name from the network must not leave a new
    // weapon type behind.
    const int records = WeaponTypes().Size();
    streamtest::LineCapture lines;
    NetworkMessageContext context = Context(&data, NMTUpdateWeaponsInfo, false);
    EXPECT_EQ(info.TransferMsg(context), TMOK);
    EXPECT_EQ(WeaponSlotNames(info), c.slots);
    EXPECT_EQ(int(lines.lines.size()), c.reports);
    EXPECT_EQ(WeaponTypes().Size(), records) << "no record for an unknown name";
  }
}

TEST_F(PoolExchangeTest, AReceivedEntryReportsEveryMagazineSlotPastTheLastAndKeepsTheRest) {
  std::vector<Ref<Magazine>> magazines;
  // Ten rockets of two slots each fill slots 0 to 19 exactly. The rifle magazine after them would
  // need slot 20 and gives the single report.
  for (int i = 0; i < 10; ++i) magazines.push_back(Full("Rocket"));
  magazines.push_back(Full("RifleMag"));
  NetworkMessageUpdateWeaponsInfo data;
  data.magazines = Nested(magazines);
  UnitWeaponsInfo info = Info();
  streamtest::LineCapture lines;
  NetworkMessageContext context = Context(&data, NMTUpdateWeaponsInfo, false);
  EXPECT_EQ(info.TransferMsg(context), TMOK);
  ASSERT_EQ(lines.lines.size(), 1u) << "21 slots: one past slot 19";
  EXPECT_NE(lines.lines[0].find("Too much magazines in UnitWeaponsInfo::TransferMsg"), std::string::npos);
  EXPECT_EQ(MagazineSlotNames(info, 18, 20), (std::vector<std::string>{"Rocket", "Rocket"}));
  // The last rocket must still cover both of its slots with one object, so the overflow did not
  // cut into it.
  EXPECT_EQ(info.magazines[18], info.magazines[19]);
}

TEST_F(PoolExchangeTest, ATransferIntoAnotherDataClassReportsTheCheckAndChangesNothing) {
  UnitWeaponsInfo info = Info();
  info.weapons[0] = W("Rifle");
  Lay(info, 0, {"RifleMag"});
  NetworkMessageUpdateWeaponsPool other;
  other.weapons.Add(RString("Pistol"));
  // Both objects get a message of the weapons pool, which is not their own class. The weapons half
  // cannot stand in this table, since that message is the right one for it; it is tested below
  // with the magazines' message.
  const struct {
    NetworkSimpleObject *object;
    const char *check;
  } cases[] = {
      {&info, "dynamic_cast<NetworkMessageUpdateWeaponsInfo *>(ctx.GetNetworkMessage())"},
      {&pool.GetMagazines(), "dynamic_cast<NetworkMessageUpdateMagazinesPool *>(ctx.GetNetworkMessage())"},
  };
  for (const auto &c : cases) {
    // The check must come before any copying in both directions. When sending, the foreign message
    // would be changed, and when receiving, the object.
    for (const bool sending : {false, true}) {
      streamtest::LineCapture lines;
      NetworkMessageContext context = Context(&other, NMTUpdateWeaponsPool, sending);
      EXPECT_EQ(c.object->TransferMsg(context), TMBadMessage);
      ASSERT_EQ(lines.lines.size(), 1u);
      EXPECT_NE(lines.lines[0].find(c.check), std::string::npos) << lines.lines[0];
    }
  }
  NetworkMessageUpdateMagazinesPool magazines;
  streamtest::LineCapture lines;
  NetworkMessageContext context = Context(&magazines, NMTUpdateMagazinesPool, false);
  EXPECT_EQ(pool.GetWeapons().TransferMsg(context), TMBadMessage);
  EXPECT_NE(lines.lines.at(0).find("dynamic_cast<NetworkMessageUpdateWeaponsPool *>(ctx.GetNetworkMessage())"),
            std::string::npos);
  // These checks cover both sides: the entry keeps its weapon and magazine, and the foreign
  // message keeps its name.
  EXPECT_EQ(WeaponSlotNames(info)[0], "Rifle");
  EXPECT_EQ(MagazineSlotNames(info, 0, 1), (std::vector<std::string>{"RifleMag"}));
  EXPECT_STREQ(other.weapons[0].Data(), "Pistol");
}

// ---- the pool's halves ----

TEST_F(PoolExchangeTest, ThePoolTravelsInOrderAndSkipsNamesAndMagazinesOfUnknownTypes) {
  // The doubled rifle shows that the pool is a list and not a set. Both must arrive, in the same
  // order.
  for (const char *name : {"Rifle", "Rifle", "Pistol"}) pool.AddWeapon(W(name));
  // A partly used magazine, so that a copy made as a new full one would be noticed.
  const Ref<Magazine> partly = Full("RifleMag");
  partly->SetAmmo(12);
  pool.AddMagazine(partly);
  pool.AddMagazine(Full("PistolMag"));

  const std::unique_ptr<NetworkMessage> weapons = Send(pool.GetWeapons());
  const auto *names = dynamic_cast<const NetworkMessageUpdateWeaponsPool *>(weapons.get());
  ASSERT_NE(names, nullptr);
  ASSERT_EQ(names->weapons.Size(), 3);
  EXPECT_STREQ(names->weapons[0].Data(), "Rifle");
  EXPECT_STREQ(names->weapons[2].Data(), "Pistol");

  FixedItemsPool copy;
  // The copy starts with a weapon of its own. The three weapons expected after the transfer show
  // that receiving empties the pool first.
  copy.AddWeapon(W("Launcher"));
  RoundTrip(pool.GetWeapons(), copy.GetWeapons());
  RoundTrip(pool.GetMagazines(), copy.GetMagazines());
  ASSERT_EQ(copy.GetWeapons().Size(), 3) << "replaced, not added to";
  EXPECT_EQ(copy.GetWeapons()[1], W("Rifle"));
  EXPECT_EQ(PoolMagazineNames(copy), (std::vector<std::string>{"RifleMag", "PistolMag"}));
  EXPECT_NE(copy.GetMagazines()[0], partly) << "a new object";
  EXPECT_EQ(copy.GetMagazines()[0]->GetAmmo(), 12);

  // Names and types the configuration lacks are left out, one line each.
  NetworkMessageUpdateWeaponsPool invented;
  for (const char *name : {"NoSuchGun", "Pistol", ""}) invented.weapons.Add(RString(name));
  // The type is made through the type bank, so the message can be built although the configuration
  // has no such class. The bank is cleared only after that, and the receiver has to look both
  // types up again: one loads, the other fails.
  const Ref<Magazine> unknown = new Magazine(MagazineTypes().New("NoSuchMag"));
  NetworkMessageUpdateMagazinesPool strange;
  strange.magazines = Nested({unknown, Full("PistolMag")});
  MagazineTypes().Clear();
  const int weaponRecords = WeaponTypes().Size();
  streamtest::LineCapture lines;
  NetworkMessageContext weaponsContext = Context(&invented, NMTUpdateWeaponsPool, false);
  // In the pool an empty name is treated like an unknown one and reported. In an entry it stands
  // for an empty slot and is silent.
  EXPECT_EQ(copy.GetWeapons().TransferMsg(weaponsContext), TMOK);
  NetworkMessageContext magazinesContext = Context(&strange, NMTUpdateMagazinesPool, false);
  EXPECT_EQ(copy.GetMagazines().TransferMsg(magazinesContext), TMOK);
  ASSERT_EQ(copy.GetWeapons().Size(), 1);
  EXPECT_EQ(copy.GetWeapons()[0], W("Pistol"));
  EXPECT_EQ(PoolMagazineNames(copy), (std::vector<std::string>{"PistolMag"}));
  // Only the pool's own lines are counted, because the pistol magazine's type is loaded again
  // during the transfer and may write others.
  EXPECT_EQ(PoolLines(lines), 3) << "two weapon names (one empty) and one magazine";
  EXPECT_EQ(WeaponTypes().Size(), weaponRecords) << "no record for an invented name";
  EXPECT_EQ(MagazineTypes().Size(), 1) << "only the known magazine type";
}

// ---- the client's entry points ----

TEST_F(PoolExchangeTest, WithoutAnOpenBriefingThePoolMessagesChangeNothing) {
  ASSERT_EQ(CurrentGetReadyDisplay(), nullptr);
  NetworkMessageUpdateWeaponsPool weapons;
  weapons.weapons.Add(RString("Rifle"));
  NetworkMessageUpdateMagazinesPool magazines;
  magazines.magazines = Nested({Full("RifleMag")});
  NetworkMessageUpdateWeaponsInfo info;
  info.unit = SecondId;
  info.weapons.Add(RString("Rifle"));
  NetworkMessageContext a = Context(&weapons, NMTUpdateWeaponsPool, false),
                        b = Context(&magazines, NMTUpdateMagazinesPool, false),
                        c = Context(&info, NMTUpdateWeaponsInfo, false);
  ReceiveWeaponsPool(a);
  ReceiveMagazinesPool(b);
  ReceiveWeaponsInfo(c);
  // The capture starts after the three received messages, so the two lines counted belong to the
  // grants.
  streamtest::LineCapture lines;
  PoolWeaponGranted(units[0], W("Rifle"), 0);
  PoolMagazineGranted(units[0], Full("RifleMag"), 0);
  // A dropped grant does not go back to the pool either: no return call is recorded for the rifle
  // or the magazine.
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(network.sent.empty());
  EXPECT_EQ(PoolLines(lines), 2) << "each dropped grant is logged";
}

TEST_F(PoolExchangeTest, TheOpenBriefingTakesThePoolAndASoldiersEntry) {
  Briefing();
  // The launcher must be gone after the message, since the received list replaces the pool's
  // weapons.
  briefing->GetPool().AddWeapon(W("Launcher"));
  NetworkMessageUpdateWeaponsPool weapons;
  for (const char *name : {"Rifle", "Pistol"}) weapons.weapons.Add(RString(name));
  NetworkMessageContext weaponsContext = Context(&weapons, NMTUpdateWeaponsPool, false);
  ReceiveWeaponsPool(weaponsContext);
  ASSERT_EQ(briefing->GetPool().GetWeapons().Size(), 2);
  EXPECT_EQ(briefing->GetPool().GetWeapons()[0], W("Rifle"));

  DisplayGear *opened = OpenGear();
  // A separate entry for the second soldier, not the briefing's. It reaches the briefing only
  // through the message, where the unit's id selects the entry to overwrite.
  UnitWeaponsInfo changed(units[1]);
  changed.weapons[0] = W("Rifle");
  Lay(changed, 0, {"RifleMag", "RifleMag"});
  const std::unique_ptr<NetworkMessage> message = Send(changed);
  // Opening the gear may already have refreshed it, so the test compares with the count just
  // before the message. One received entry must cause exactly one refresh.
  const int refreshes = opened->GetRefreshes();
  NetworkMessageContext infoContext = Context(message.get(), NMTUpdateWeaponsInfo, false);
  ReceiveWeaponsInfo(infoContext);
  EXPECT_EQ(WeaponSlotNames(Entry(1))[0], "Rifle");
  EXPECT_EQ(MagazineSlotNames(Entry(1), 0, 3), (std::vector<std::string>{"RifleMag", "RifleMag", ""}));
  EXPECT_EQ(WeaponSlotNames(Entry(0))[0], "") << "the leader's entry is untouched";
  EXPECT_EQ(opened->GetRefreshes(), refreshes + 1);

  // A message that names no unit, or a vehicle, changes nothing.
  for (const NetworkId &id : {NetworkId{}, VehicleId, NetworkId{2, 99}}) {
    NetworkMessageUpdateWeaponsInfo data;
    data.unit = id;
    data.weapons.Add(RString("Pistol"));
    NetworkMessageContext context = Context(&data, NMTUpdateWeaponsInfo, false);
    ReceiveWeaponsInfo(context);
    EXPECT_EQ(WeaponSlotNames(Entry(0))[0], "");
    EXPECT_EQ(WeaponSlotNames(Entry(1))[0], "Rifle");
  }
  // The ignored messages must not refresh the gear either, so the count is still the one after the
  // soldier's entry.
  EXPECT_EQ(opened->GetRefreshes(), refreshes + 1);
}

// Follows a grant from the entry point through the entry to the gear display and the server. The
// gear shows the leader while the grants go to the second soldier, and it is refreshed all the
// same.
TEST_F(PoolExchangeTest, AGrantIsAppliedToTheUnitsEntryAndShownInTheGear) {
  Briefing();
  DisplayGear *opened = OpenGear();
  const int refreshes = opened->GetRefreshes();
  PoolWeaponGranted(units[1], W("Binocular"), 2);
  EXPECT_EQ(WeaponSlotNames(Entry(1))[2], "Binocular");
  EXPECT_EQ(opened->GetRefreshes(), refreshes + 1);
  ASSERT_EQ(network.sent.size(), 1u);
  // The pointers are compared, so it must be the briefing's own entry that is sent, not a copy of
  // it.
  EXPECT_EQ(network.sent[0], &Entry(1)) << "the entry goes to the server";

  PoolMagazineGranted(units[1], Full("RifleMag"), 3);
  EXPECT_EQ(MagazineSlotNames(Entry(1), 3, 4), (std::vector<std::string>{"RifleMag"}));
  EXPECT_EQ(opened->GetRefreshes(), refreshes + 2);

  // A unit without an entry: dropped, with one line.
  Ref<Person> stranger = new Person(nullptr, soldierType, CreateObjectId{});
  // The new soldier joins after the briefing has built its entries. He is a real unit of the
  // group, but the search for his entry finds nothing.
  Join(stranger, mainSubgroup, "S");
  streamtest::LineCapture lines;
  PoolWeaponGranted(units[2], W("Rifle"), 0);
  ASSERT_EQ(lines.lines.size(), 1u);
  EXPECT_NE(lines.lines[0].find("Rifle"), std::string::npos);
  // Still the two sends of the earlier grants. The dropped one sends no entry and refreshes
  // nothing.
  EXPECT_EQ(network.sent.size(), 2u);
  EXPECT_EQ(opened->GetRefreshes(), refreshes + 2);
}

// Runs the messages through a real client endpoint and its dispatch by type, where the tests above
// call the entry points directly.
TEST_F(PoolExchangeTest, TheClientHandsThePoolMessagesToTheOpenBriefing) {
  clienttest::SessionTransportPair pair;
  NetworkClientEndpoint client(nullptr, 0);
  // The client must have the formats before the first message, because feed builds and fills its
  // messages with them.
  ASSERT_EQ(clienttest::ReceiveServerFormats(client), NMTN - 4);
  // Plays the server's part: the object is written into a message made by the client, which then
  // handles it as if it had arrived from outside. An ASSERT inside leaves only the lambda, so the
  // test goes on after a failed feed.
  const auto feed = [&](int32_t type, NetworkSimpleObject &object) {
    std::unique_ptr<NetworkMessage> message = client.CreateMessage(type);
    ASSERT_NE(message, nullptr) << type;
    NetworkMessageContext context(message.get(), client.GetFormat(type), NMCCreate, true);
    context.SetComponent(&client);
    ASSERT_FALSE(TransferFailed(object.TransferMsg(context))) << type;
    client.HandleMessage(1, message.get(), type);
  };
  FixedItemsPool server;
  server.AddWeapon(W("Pistol"));
  server.AddMagazine(Full("Rocket"));
  // Fed once without a briefing and once with it. The first round must be dropped quietly, and the
  // pool checked afterwards comes from the second.
  feed(NMTUpdateWeaponsPool, server.GetWeapons());
  feed(NMTUpdateMagazinesPool, server.GetMagazines());
  EXPECT_EQ(CurrentGetReadyDisplay(), nullptr);

  Briefing();
  feed(NMTUpdateWeaponsPool, server.GetWeapons());
  feed(NMTUpdateMagazinesPool, server.GetMagazines());
  ASSERT_EQ(briefing->GetPool().GetWeapons().Size(), 1);
  EXPECT_EQ(briefing->GetPool().GetWeapons()[0], W("Pistol"));
  EXPECT_EQ(PoolMagazineNames(briefing->GetPool()), (std::vector<std::string>{"Rocket"}));

  // A grant of a name the configuration lacks grants nothing and adds no
  // record.
  PoolReplaceWeaponMessage grant;
  grant.creator = LeaderId.creator, grant.id = LeaderId.id, grant.weapon = "NoSuchGun", grant.slot = 0;
  // The grant names its weapon by text that came over the network. The number of types must stay
  // the same, and no entry may be sent for it.
  const int records = WeaponTypes().Size();
  feed(NMTPoolReplaceWeapon, grant);
  EXPECT_EQ(WeaponTypes().Size(), records);
  EXPECT_TRUE(network.sent.empty());
  EXPECT_EQ(WeaponSlotNames(Entry(0))[0], "");

  // The grants and an entry for units the manager knows reach their entries.
  network.brains = {units[0], units[1]};
  grant.weapon = "Rifle";
  feed(NMTPoolReplaceWeapon, grant);
  EXPECT_EQ(WeaponSlotNames(Entry(0))[0], "Rifle");
  // The granted rifle at once asks the pool for magazines for the six slots from 0 to 5. The
  // magazine grant that follows stands for the answer to the first of them.
  EXPECT_EQ(network.askedSlots, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
  PoolReplaceMagazineMessage magazine;
  magazine.creator = LeaderId.creator, magazine.id = LeaderId.id, magazine.magazine = Full("RifleMag"),
  magazine.slot = 0;
  feed(NMTPoolReplaceMagazine, magazine);
  EXPECT_EQ(MagazineSlotNames(Entry(0), 0, 1), (std::vector<std::string>{"RifleMag"}));
  // The magazine crosses the message like any other object, so the entry holds one made by the
  // receiver and not the one the test put in.
  EXPECT_NE(Entry(0).magazines[0], magazine.magazine) << "a new object";
  UnitWeaponsInfo relayed(units[1]);
  relayed.weapons[4] = W("Pistol");
  feed(NMTUpdateWeaponsInfo, relayed);
  EXPECT_EQ(WeaponSlotNames(Entry(1))[4], "Pistol");
  // Only a grant changes an entry on this side and has to be reported. Sending a relayed entry on
  // again would return to the server what it has just passed out.
  EXPECT_EQ(network.sent.size(), 2u) << "each grant sends the entry, the relayed entry nothing";
}

// ---- grants ----

TEST_F(PoolExchangeTest, AGrantedMagazineStartsWhereItFitsAndGivesBackWhatItCovers) {
  // The field before is laid from slot 0 on, and after lists slots 9 to 11 only, the end of the
  // main range. The calls are the requests recorded by the network facade, in order.
  struct Case {
    const char *what;
    const char *magazine;
    int slot;
    std::vector<const char *> before;
    std::vector<std::string> after;
    std::vector<std::string> calls;
  };
  // Slots 0 to 11 are the main range and the handgun's range starts at 12. A rocket of two slots
  // cannot start at 11, so it moves to 10 and pushes out the grenades in 10 and 11. A wish for
  // slot 25 is lowered to 11 in the same way, but one below 0 is not raised.
  const Case cases[] = {
      {"two slots at 11 start at 10",
       "Rocket",
       11,
       {"RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag", "RifleMag",
        "RifleMag", "Grenade", "Grenade"},
       {"RifleMag", "Rocket", "Rocket"},
       {"returnMagazine Grenade", "returnMagazine Grenade"}},
      {"one slot at 25 starts at 11", "RifleMag", 25, {}, {"", "", "RifleMag"}, {}},
      {"a slot below 0 places nothing", "RifleMag", -1, {}, {"", "", ""}, {}},
      {"size 0 places nothing", "NoSize", 10, {}, {"", "", ""}, {}},
      {"a handgun magazine stays in its range", "PistolMag", 3, {}, {"", "", ""}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The facade keeps recording over the whole test, so its lists are emptied for each case to
    // make the exact comparisons possible.
    network.calls.clear();
    network.sent.clear();
    UnitWeaponsInfo info = Info();
    Lay(info, 0, c.before);
    pool.ApplyMagazine(info, c.slot, Full(c.magazine));
    EXPECT_EQ(MagazineSlotNames(info, 9, 12), c.after);
    EXPECT_EQ(Calls(), c.calls);
    ASSERT_EQ(network.sent.size(), 1u) << "the entry is sent in every case";
    EXPECT_EQ(network.sent[0], &info);
  }
  // Too large for the unit's room.
  UnitWeaponsInfo small = Info();
  // The number of main magazine slots is stored from bit 8 upwards, so 0x100 leaves one slot. The
  // rocket needs two and is not placed at all.
  small.weaponSlots = (small.weaponSlots & ~WeaponKindMagazines) | 0x100;
  pool.ApplyMagazine(small, 0, Full("Rocket"));
  EXPECT_EQ(MagazineSlotNames(small, 0, 2), (std::vector<std::string>{"", ""}));
  UnitWeaponsInfo handGun = Info();
  // The wish for slot 3 lies outside the handgun's range and the magazine goes to slot 12, the
  // first one of it. The last case of the table could not show this, because it looks at slots 9
  // to 11.
  pool.ApplyMagazine(handGun, 3, Full("PistolMag"));
  EXPECT_EQ(MagazineSlotNames(handGun, 12, 13), (std::vector<std::string>{"PistolMag"}));
}

TEST_F(PoolExchangeTest, AGrantedWeaponTakesItsSlotsGivesBackWhatItReplacesAndAsksForMagazines) {
  // Each case gives the gear before the grant, the grant itself, and then both slot layouts, the
  // recorded calls and the slots asked for. The order of the calls counts: what is replaced goes
  // back before new magazines are requested.
  struct Case {
    const char *what;
    int magazineSlots;
    std::vector<std::pair<int, const char *>> weapons;
    std::vector<const char *> magazines;
    const char *granted;
    int slot;
    std::vector<std::string> weaponSlots;
    std::vector<std::string> magazineSlots12;
    std::vector<std::string> calls;
    std::vector<int32_t> asked;
  };
  const std::vector<std::string> six(6, "askMagazine RifleMag");
  const auto join = [](std::vector<std::string> a, const std::vector<std::string> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<std::string> noSlots(12, "");
  const auto slots = [](std::vector<std::pair<int, const char *>> set) {
    std::vector<std::string> names(GearWeaponSlots, "");
    for (const auto &[i, name] : set) names[i] = name;
    return names;
  };
  // Lists the first 12 slots, the main magazine range, and leaves out the handgun's.
  const auto layout = [](std::vector<std::pair<int, const char *>> set) {
    std::vector<std::string> names(12, "");
    for (const auto &[i, name] : set) names[i] = name;
    return names;
  };
  const std::vector<const char *> eightGrenades(8, "Grenade");
  // In the second case the rifle claims slots 0 to 5 of ten, so four of the eight grenades fit
  // into 6 to 9 and four go back. In the third the rifle's magazines keep slots 0 and 1, and the
  // launcher asks for three rockets of two slots each, at 2, 4 and 6. In the fourth the old
  // rifle's magazine goes back although the new rifle then asks for the same type.
  const Case cases[] = {
      {"a rifle for a unit without gear", 12, {}, {}, "Rifle", 0, slots({{0, "Rifle"}}), noSlots, six,
       {0, 1, 2, 3, 4, 5}},
      {"eight magazines no weapon fires in ten slots",
       10,
       {},
       eightGrenades,
       "Rifle",
       0,
       slots({{0, "Rifle"}}),
       layout({{6, "Grenade"}, {7, "Grenade"}, {8, "Grenade"}, {9, "Grenade"}}),
       join(std::vector<std::string>(4, "returnMagazine Grenade"), six),
       {0, 1, 2, 3, 4, 5}},
      {"a launcher keeps the rifle's magazines first",
       12,
       {{0, "Rifle"}},
       {"RifleMag", "RifleMag"},
       "Launcher",
       1,
       slots({{0, "Rifle"}, {1, "Launcher"}}),
       layout({{0, "RifleMag"}, {1, "RifleMag"}}),
       std::vector<std::string>(3, "askMagazine Rocket"),
       {2, 4, 6}},
      {"a replaced rifle goes back with what nothing fires",
       12,
       {{0, "Rifle"}},
       {"RifleMag", "Rocket"},
       "Rifle2",
       0,
       slots({{0, "Rifle2"}}),
       noSlots,
       join({"returnWeapon Rifle", "returnMagazine RifleMag", "returnMagazine Rocket"}, six),
       {0, 1, 2, 3, 4, 5}},
      {"an item replaces the item of its slot", 12, {{7, "ItemA"}}, {}, "ItemB", 7, slots({{7, "ItemB"}}), noSlots,
       {"returnWeapon ItemA"}, {}},
      {"an item for a slot outside the weapon slots", 12, {{7, "ItemA"}}, {}, "ItemB", 17, slots({{7, "ItemA"}}),
       noSlots, {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    network.calls.clear();
    network.askedSlots.clear();
    network.sent.clear();
    UnitWeaponsInfo info = Info();
    // Replaces just the bits that hold the number of main magazine slots; 10 becomes 0xA00. The
    // unit's other slot kinds stay as the fixture made them.
    info.weaponSlots = (info.weaponSlots & ~WeaponKindMagazines) | (c.magazineSlots << 8);
    for (const auto &[i, name] : c.weapons) info.weapons[i] = W(name);
    Lay(info, 0, c.magazines);
    pool.ApplyWeapon(info, c.slot, W(c.granted));
    EXPECT_EQ(WeaponSlotNames(info), c.weaponSlots);
    // Requested magazines are not in the entry yet. Asking only sends a request, so the slots stay
    // empty until a grant for each arrives.
    EXPECT_EQ(MagazineSlotNames(info, 0, 12), c.magazineSlots12);
    EXPECT_EQ(Calls(), c.calls);
    EXPECT_EQ(network.askedSlots, c.asked);
    // The entry is sent once in each case, also when the item's slot 17 does not exist and nothing
    // was changed.
    ASSERT_EQ(network.sent.size(), 1u);
    EXPECT_EQ(network.sent[0], &info);
    // Requests and returns are made in the name of the entry's own soldier, the leader, whose
    // entry Info() gives.
    for (EntityAIFull *taker : network.takers) EXPECT_EQ(taker, persons[0].GetRef());
  }
}

TEST_F(PoolExchangeTest, AGrantedHandgunGivesBackItsMagazinesAndAsksForEightAtMost) {
  UnitWeaponsInfo info = Info();
  // The unit may carry 9 handgun magazines, but the layout has 8 slots for them, 12 to 19. The
  // test depends on this difference, so it checks it first: without it the limit would not be
  // reached.
  ASSERT_EQ((info.weaponSlots & WeaponKindHandGunMagazines) >> 4, 9) << "more than the 8 slots of the layout";
  info.weapons[4] = W("Pistol");
  Lay(info, GearHandGunMagazineBase, {"PistolMag", "PistolDrum"});
  // The same pistol is granted again. The old one and both its magazines still go back first, and
  // then eight new ones are requested, so an equal weapon gets no short cut.
  pool.ApplyWeapon(info, 4, W("Pistol"));
  EXPECT_EQ(Calls(), (std::vector<std::string>{"returnWeapon Pistol", "returnMagazine PistolMag",
                                               "returnMagazine PistolDrum", "askMagazine PistolMag",
                                               "askMagazine PistolMag", "askMagazine PistolMag",
                                               "askMagazine PistolMag", "askMagazine PistolMag",
                                               "askMagazine PistolMag", "askMagazine PistolMag",
                                               "askMagazine PistolMag"}));
  EXPECT_EQ(network.askedSlots, (std::vector<int32_t>{12, 13, 14, 15, 16, 17, 18, 19}));
  EXPECT_EQ(MagazineSlotNames(info, 12, 20), std::vector<std::string>(8, ""));
  EXPECT_EQ(WeaponSlotNames(info)[4], "Pistol");
}

// ---- the manager's requests ----

TEST_F(PoolExchangeTest, TheManagerSendsTheRequestsWithTheUnitsIdAndSlot) {
  // The real facade's requests, each captured as the data object it sends.
  class Sending : public NetworkManager {
  public:
    // Stands in the place where the manager would hand the object to the connection. The object is
    // written into a message of the type it names itself, so what is kept is the data that would
    // go out, after the object itself is gone.
    void SendMsg(NetworkSimpleObject *object) override {
      std::unique_ptr<NetworkMessage> message = endpoint->CreateMessage(object->GetNMType(NMCCreate));
      NetworkMessageContext context = transfertest::TransferContext(*endpoint, message.get(),
                                                                    object->GetNMType(NMCCreate), true);
      EXPECT_EQ(object->TransferMsg(context), TMOK);
      sent.push_back(std::move(message));
    }
    PoolEndpoint *endpoint = nullptr;
    std::vector<std::unique_ptr<NetworkMessage>> sent;
  } manager;
  // Must be set before the first request, because SendMsg uses the pointer without checking it.
  manager.endpoint = &endpoint;
  const Ref<Magazine> magazine = Full("RifleMag");
  // The four requests are made in the order in which the results are read below. The two that ask
  // name a soldier and a slot, the two that return name neither.
  manager.PoolAskWeapon(persons[1], W("Rifle"), 1);
  manager.PoolAskMagazine(persons[1], M("Rocket"), 4);
  manager.PoolReturnWeapon(W("Pistol"));
  manager.PoolReturnMagazine(magazine);
  ASSERT_EQ(manager.sent.size(), 4u);
  const auto *weapon = dynamic_cast<const NetworkMessagePoolAskWeapon *>(manager.sent[0].get());
  const auto *ask = dynamic_cast<const NetworkMessagePoolAskMagazine *>(manager.sent[1].get());
  const auto *back = dynamic_cast<const NetworkMessagePoolReturnWeapon *>(manager.sent[2].get());
  const auto *returned = dynamic_cast<const NetworkMessagePoolReturnMagazine *>(manager.sent[3].get());
  // A request sent with another message class gives null in its cast. All four are checked
  // together before any of them is read.
  ASSERT_TRUE(weapon && ask && back && returned);
  // The manager is given the person, but the id in the message is that of his unit, which SetUp
  // assigned.
  EXPECT_EQ(NetworkId({weapon->creator, weapon->id}), SecondId);
  EXPECT_STREQ(weapon->weapon.Data(), "Rifle");
  EXPECT_EQ(weapon->slot, 1);
  EXPECT_EQ(NetworkId({ask->creator, ask->id}), SecondId);
  EXPECT_STREQ(ask->type.Data(), "Rocket");
  EXPECT_EQ(ask->slot, 4);
  EXPECT_STREQ(back->weapon.Data(), "Pistol");
  EXPECT_NE(returned->magazine.message, nullptr);
}

} // namespace poolexchangetest
