// The sender designations of the chat list's messages: per channel from the
// sender's unit number, group, side, crew position and player name, cut to
// the designation buffer.
#include <gtest/gtest.h>

#include <string>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Vehicles/transport.hpp"
#include "tests/lib/Commands/controlErrorLines.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"

namespace chatdesignationtest {

// Checks the sender text that the chat list builds for a unit on each channel. The fixture sets up
// a small world with one named group and one numbered soldier, fills the string table with the
// words the expectations use, and installs a network that knows a single player. Tests change the
// soldier's state, by making him a remote player or seating him in a vehicle, and then compare the
// result of ChatList::MakeDesignation. The last test also sends a message through a list to show
// that its rows carry the same cut text.
const char *DesignationConfig = R"(
class CfgVehicles {
  class Vehicle { scope = 2; simulation = "car"; VEHICLE_KEYS; };
  class Car : Vehicle {};
  class Air : Vehicle {};
  class Helicopter : Air {};
};
)";

// Knows the identity of player 7, "Ann".
class IdentityNetwork : public gamevaluetest::ScriptNetwork {
public:
  IdentityNetwork() {
    ann.player = 7;
    ann.name = "Ann";
  }
  const PlayerIdentity *FindIdentity(int32_t player) const override { return player == 7 ? &ann : nullptr; }
  PlayerIdentity ann;
};

class ChatDesignationTest : public commandtest::ScriptGroupTest<gamevaluetest::ScriptWorld, IdentityNetwork> {
protected:
  void SetUp() override {
    InstallWorld(FlatLand(4, 16, 10.0f));
    UseCrew(DesignationConfig);
    // The crew configuration has to be in place before this type and the group are made, and the
    // group before the soldier who joins it.
    plainType = new EntityAITypePlain(ParamEntryPtr());
    MakeGroup();
    group->SetDebugName(RString("Alpha 1-1"));
    unit = Soldier(nullptr, mainSubgroup, Vector3P(100, 10, 100));
    unit->SetUnitNumber(3);
    InstallNetwork();
    const std::string csv = "LANGUAGE,English\nSTR_WEST,BLUFOR\nSTR_PILOT,Pilot\nSTR_DRIVER,Driver\n";
    QIStrStream in(csv.data(), static_cast<uint32_t>(csv.size()));
    LoadIntoStringtable("Global", in, 0, true, false);
  }
  void Release() override {
    // The soldier leaves the vehicle before the fixture's reference to it is dropped, so he isn't
    // left seated in a vehicle that this fixture no longer holds.
    unit->SetInVehicle(nullptr);
    vehicle = nullptr;
    ClearStringtables();
  }
  Person *Soldier3() { return PersonOf(unit); }
  void MakePlayer() { Soldier3()->SetRemotePlayer(7); }
  std::string Designation(ChatChannel channel) {
    return ChatList::MakeDesignation(channel, unit).Data();
  }
  // The unit in a vehicle of the type, as its driver or not.
  void Board(const char *type, bool driver) {
    vehicle = new Transport(Make(type), nullptr, true);
    unit->SetInVehicle(vehicle);
    if (driver) vehicle->GetInDriver(Soldier3(), false);
  }

  AIUnit *unit = nullptr;
  Ref<Transport> vehicle;
};

// An AI unit has no player name, so the player channel gives an empty text. The vehicle channel is
// empty too, because nobody has boarded yet.
TEST_F(ChatDesignationTest, AIUnitsAreNamedByTheirPlaceInTheGroup) {
  struct Case {
    ChatChannel channel;
    const char *from;
  } cases[] = {{CCGroup, "3"},           {CCSide, "Alpha 1-1 3"}, {CCCommand, "Alpha 1-1 3"},
               {CCGlobal, "BLUFOR"},     {CCPlayer, ""},          {CCVehicle, ""}};
  for (const Case &c : cases) EXPECT_EQ(Designation(c.channel), c.from) << int(c.channel);
  EXPECT_EQ(ChatList::MakeDesignation(CCGroup, nullptr), RString()) << "no sender";
}

// The name is added in parentheses to the AI form, so "3" becomes "3 (Ann)". The direct channel
// already uses the name as its base and shows it twice, while the player channel gives it once
// without parentheses.
TEST_F(ChatDesignationTest, APlayersNameFollowsInParentheses) {
  MakePlayer();
  struct Case {
    ChatChannel channel;
    const char *from;
  } cases[] = {{CCGroup, "3 (Ann)"},
               {CCGlobal, "BLUFOR (Ann)"},
               {CCDirect, "Ann (Ann)"},
               {CCPlayer, "Ann"},
               {CCSide, "Alpha 1-1 3 (Ann)"}};
  for (const Case &c : cases) EXPECT_EQ(Designation(c.channel), c.from) << int(c.channel);
}

// Both types have the same simulation, so "Pilot" or "Driver" follows from the class the vehicle
// descends from. A passenger without a known seat gives an empty text and a debug warning.
TEST_F(ChatDesignationTest, TheCrewPositionNamesTheVehicleChannelsSender) {
  struct Case {
    const char *type;
    bool driver;
    const char *from;
    bool unknown;
  } cases[] = {{"Helicopter", true, "Pilot", false}, {"Car", true, "Driver", false}, {"Car", false, "", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    controltest::DebugLines debug;
    Board(c.type, c.driver);
    EXPECT_EQ(Designation(CCVehicle), c.from);
    EXPECT_EQ(debug.Has("Warning: unknown position"), c.unknown);
    unit->SetInVehicle(nullptr);
    vehicle = nullptr;
  }
}

// The group name is 150 two-byte characters, 300 bytes, and fills the buffer alone, so neither the
// unit number nor "(Ann)" appears. A cut at 255 bytes would split a character, hence the even
// length.
TEST_F(ChatDesignationTest, LongDesignationsAreCutAtACharacter) {
  std::string name;
  while (name.size() < 300) name += "\xC3\xA9";
  group->SetDebugName(RString(name.c_str()));
  MakePlayer();
  const std::string from = Designation(CCSide);
  EXPECT_LE(from.size(), 255u);
  EXPECT_GE(from.size(), 250u);
  EXPECT_EQ(from.size() % 2, 0u) << "never inside a two-byte character";
  EXPECT_EQ(from, name.substr(0, from.size()));
  ChatList list;
  list.AddMessage(CCSide, unit, RString("hi"), false, true);
  EXPECT_EQ(std::string(list[0]._from.Data()), from);
}

} // namespace chatdesignationtest
