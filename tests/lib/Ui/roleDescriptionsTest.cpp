// The texts that name a role: template expansion, the role row's
// description of a session role and of a unit of the running mission.
#include <gtest/gtest.h>

#include <string>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Network/playerRole.hpp"
#include "lib/Ui/multiplayerRoles.hpp"
#include "lib/Vehicles/transport.hpp"
#include "tests/lib/Commands/controlErrorLines.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"

namespace {

// std::string cannot be built from a null pointer, so a null text becomes an empty one; the tests
// using this helper do not tell the two apart.
std::string RoleStr(const RString &text) { return text.Data() ? text.Data() : ""; }

TEST(RoleTemplateTest, PlaceholdersAreNamedWithoutCaseAndUnknownOnesVanish) {
  // The leader argument is empty, so %leader vanishes just as an unknown name does:
  // "%foo-%leader." leaves "-.".
  const RoleTemplateArgs args{RString("3"), RString("Tank"), RString("Gunner"), RString("")};
  struct Case {
    // A doubled percent gives one literal percent and the text after it stays plain, so
    // "%id%vehicle%%id" becomes "3", "Tank", "%" and "id". Digits and underscores belong to a
    // name: %Position_2 and %id_ are unknown names, not a known name with a tail. A percent at the
    // end of the text is dropped.
    const char *text, *expanded;
  } cases[] = {{"%ID: %VEHICLE 100%%", "3: Tank 100%"},
               {"%position of %id", "Gunner of 3"},
               {"%foo-%leader.", "-."},
               {"50%", "50"},
               {"", ""},
               {"%id%vehicle%%id", "3Tank%id"},
               {"%s %n %d%x", "  "},
               {"%Position_2 %id_", " "}};
  for (const Case &c : cases) EXPECT_EQ(RoleStr(ExpandRoleTemplate(c.text, args)), c.expanded) << c.text;
  EXPECT_EQ(RoleStr(ExpandRoleTemplate(nullptr, args)), "");
}

TEST(RoleTemplateTest, LongExpansionsAreCutAtACharacter) {
  std::string name;
  while (name.size() < 3000) name += "\xC3\xA9";
  // The name has 3000 bytes, so the full expansion would have 1 + 3 * 3000 = 9001.
  const RoleTemplateArgs args{RString("1"), RString(name.c_str()), RString(), RString()};
  const std::string out = RoleStr(ExpandRoleTemplate("x%vehicle%vehicle%vehicle", args));
  EXPECT_LE(out.size(), RoleTemplateLimit);
  // The cut may give up one byte below the limit, when the limit itself would split a character.
  EXPECT_GE(out.size(), RoleTemplateLimit - 1);
  EXPECT_EQ(out[0], 'x');
  // The leading x takes one byte, so whole characters after it leave an even count.
  EXPECT_EQ((out.size() - 1) % 2, 0u) << "never inside a two-byte character";
}

// LONG_NAME is a marker that SetUp replaces before the config is used. Rock stands outside
// CfgVehicles, which makes it the unexpected vehicle of the log test. Heli derives from Air, and
// its driver is expected to be named a pilot, where that of Tank is a driver.
const char *RolesConfig = R"(
class NewTurret { TURRET_KEYS; };
class CfgVehicles {
  class Vehicle { scope = 2; simulation = "car"; VEHICLE_KEYS; };
  class Tank : Vehicle {
    displayName = "Tank";
    class Turrets { class Main : NewTurret { gunnerName = "Gunner"; commanding = -1; }; };
  };
  class Air : Vehicle {};
  class Heli : Air {
    displayName = "Heli";
    class Turrets { class Main : NewTurret { gunnerName = "Door"; commanding = -1; }; };
  };
  class Soldier : Vehicle { displayName = "Soldier"; };
  class Long : Vehicle { displayName = "LONG_NAME"; };
};
class CfgNonAIVehicles { class Rock { simulation = "mark"; model = ""; }; };
)";

class RoleDescriptionTest : public commandtest::ScriptGroupTest<> {
protected:
  void SetUp() override {
    InstallWorld(FlatLand(4, 16, 10.0f));
    std::string config = RolesConfig;
    // One byte and then 300 two-byte characters, 601 bytes in all. The odd start decides on which
    // side of a character the buffer ends.
    std::string longName = "x";
    while (longName.size() < 600) longName += "\xC3\xA9";
    // The 9 is the length of the marker, so the quotes around it stay in place.
    config.replace(config.find("LONG_NAME"), 9, longName);
    UseCrew(config);
    plainType = new EntityAITypePlain(ParamEntryPtr());
    MakeGroup();
    group->SetDebugName(RString("Alpha 1-1"));
    InstallNetwork();
    // STR_ROLE is itself a template: a description of "@STR_ROLE" is looked up here first and then
    // expanded.
    const std::string csv =
        "LANGUAGE,English\nSTR_POSITION_DRIVER,Driver\nSTR_POSITION_PILOT,Pilot\nSTR_POSITION_LEADER,[L]\n"
        "STR_ROLE,%id. %vehicle\n";
    QIStrStream in(csv.data(), static_cast<uint32_t>(csv.size()));
    LoadIntoStringtable("Global", in, 0, true, false);
  }
  void Release() override {
    // The units let go of the vehicle before the fixture drops its own reference to it.
    for (AIUnit *unit : units) unit->SetInVehicle(nullptr);
    vehicle = nullptr;
    ClearStringtables();
  }
  // Role of unit 2 in the vehicle, on the turret path.
  static PlayerRole Role(const char *vehicle, std::vector<int> path = {}, bool leader = false,
                         const char *description = "") {
    PlayerRole role;
    // The index counts from zero while the text counts from one, so this role reads as 3.
    role.unitIndex = 2;
    role.vehicleType = vehicle;
    // An empty path leaves the role without a turret, which names the driver's place if the
    // vehicle has one to name.
    for (int index : path) role.turret.Add(index);
    role.leader = leader;
    role.description = description;
    return role;
  }
  static std::string Localized(const char *key) { return RoleStr(LocalizeStringByName(key)); }

  Ref<Transport> vehicle;
};

TEST_F(RoleDescriptionTest, RolesAreNamedByUnitVehicleAndPosition) {
  struct Case {
    PlayerRole role;
    // The leader mark follows the position, or the vehicle when there is no position, without a
    // space. Turret path 5 does not exist in Tank, so the position is left out and "3: Tank"
    // remains.
    std::string text;
  } cases[] = {
      {Role("Tank", {0}), "3: Tank Gunner"},
      {Role("Tank", {}, true), "3: Tank Driver[L]"},
      {Role("Heli"), "3: Heli Pilot"},
      {Role("Soldier"), "3: Soldier"},
      {Role("Soldier", {}, true), "3: Soldier[L]"},
      {Role("Soldier", {}, false, "@STR_ROLE"), "3. Soldier"},
      {Role("Tank", {0}, true, "%vehicle: %position%leader (%ID)"), "Tank: Gunner[L] (3)"},
      {Role("Tank", {5}), "3: Tank"},
  };
  for (const Case &c : cases) EXPECT_EQ(RoleStr(FormatRoleDescription(c.role)), c.text) << RoleStr(c.role.vehicleType);
}

TEST_F(RoleDescriptionTest, UnexpectedVehiclesGiveNoTextAndALogLine) {
  for (const char *name : {"Rock", "Nothing"}) {
    // A new recorder for each name makes the count of one line hold for that name alone.
    controltest::DebugLines debug;
    EXPECT_EQ(RoleStr(FormatRoleDescription(Role(name))), "");
    EXPECT_TRUE(debug.lines.size() == 1 && debug.lines[0] == std::string("Description of unexpected vehicle: ") + name)
        << name;
  }
}

TEST_F(RoleDescriptionTest, TheDefaultTextFitsItsBufferCutAtACharacter) {
  // "3: x" and two-byte characters: 511 bytes would end inside one.
  const std::string text = RoleStr(FormatRoleDescription(Role("Long")));
  // The prefix "3: x" takes 4 bytes and 253 characters take 506, which makes 510; one more byte
  // would be half a character.
  EXPECT_EQ(text.size(), 510u);
  EXPECT_EQ(text.substr(0, 6), "3: x\xC3\xA9");
  EXPECT_EQ(text.substr(text.size() - 2), "\xC3\xA9");
}

TEST_F(RoleDescriptionTest, UnitsAreNamedByGroupNumberVehicleAndPosition) {
  AIUnit *pilot = Soldier(nullptr, mainSubgroup, Vector3P(100, 10, 100));
  // A unit's number is shown as it is set, unlike the index of a role, which is shown one higher.
  pilot->SetUnitNumber(4);
  vehicle = new Transport(Make("Heli"), nullptr, true);
  pilot->SetInVehicle(vehicle);
  vehicle->GetInDriver(PersonOf(pilot), false);
  // The first expected text has no leader mark, so it holds only while the pilot does not lead the
  // group.
  ASSERT_FALSE(pilot->IsGroupLeader());
  EXPECT_EQ(RoleStr(FormatUnitDescription(pilot)), "Alpha 1-1 4 Heli Pilot");
  group->SetLeader(pilot);
  EXPECT_EQ(RoleStr(FormatUnitDescription(pilot)), "Alpha 1-1 4 Heli Pilot[L]");

  AIUnit *gunner = Soldier(nullptr, mainSubgroup, Vector3P(100, 10, 102));
  gunner->SetUnitNumber(5);
  gunner->SetInVehicle(vehicle);
  vehicle->GetInGunner(PersonOf(gunner), false);
  EXPECT_EQ(RoleStr(FormatUnitDescription(gunner)), "Alpha 1-1 5 Heli Door");

  EXPECT_EQ(RoleStr(FormatUnitDescription(nullptr)), "");
  gunner->SetGroup(nullptr);
  // The space after the id stays even when the id is empty, hence the leading blank.
  EXPECT_EQ(RoleStr(FormatUnitDescription(gunner)), " Heli Door") << "no group: an empty id";
  // The unit goes back to its group so that the teardown meets the state the test began with.
  gunner->SetGroup(group);
}

} // namespace
