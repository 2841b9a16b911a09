// The mission template's derived display data, its addon update and checks,
// the mission check, and the name tables it shares with the AI, the
// vehicles and the scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "El/Enum/enumNames.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Mission/missingAddons.hpp"
#include "lib/Ui/titleEffects.hpp"
#include "tests/lib/Mission/missionFileFixture.hpp"

namespace {

using missiontest::MissionFileTest;

// A null Data() becomes "", because building a std::string from a null pointer is undefined. Both
// sides of a comparison are then plain strings.
std::string ChecksText(const RString &text) { return text.Data() ? text.Data() : ""; }

// Order and duplicates are kept, so a comparison with the result also checks the order in which
// names were added.
std::vector<std::string> ChecksNames(const AutoArray<RString> &list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.Size(); ++i) names.push_back(ChecksText(list[i]));
  return names;
}

// Names go in as given, with no check for duplicates; the missing-addon test relies on this to
// pass "PatchQ" and "patchq" together.
AutoArray<RString> ChecksList(std::initializer_list<const char *> names) {
  AutoArray<RString> list;
  for (const char *name : names) list.Add(RString(name));
  return list;
}

// Sets just the class and the player role; everything else keeps the defaults of ArcadeUnit. The
// role comes in as an int32_t and is cast, so pass one of the AP values.
ArcadeUnit ChecksUnit(const char *vehicle, int32_t player = APNonplayable) {
  ArcadeUnit unit;
  unit.vehicle = vehicle;
  unit.player = ArcadeUnitPlayer(player);
  return unit;
}

// ---- derived data ----

TEST_F(MissionFileTest, AUnitTakesItsIconAndSizeFromItsClass) {
  ArcadeUnit soldier = ChecksUnit("SoldierA");
  soldier.LoadDerivedData(true, "ctx");
  EXPECT_EQ(ChecksText(soldier.icon), "data\\soldier_icon.paa") << "through CfgVehicleIcons";
  EXPECT_FLOAT_EQ(soldier.mapSize, 6);
  EXPECT_FALSE(soldier.isModule);
  ArcadeUnit module = ChecksUnit("ModuleA");
  module.LoadDerivedData(true, "ctx");
  EXPECT_TRUE(module.isModule) << "\"MODULES\" matches without case";
  EXPECT_EQ(ChecksText(module.icon), "iconmodule.paa") << "a name CfgVehicleIcons lacks stays as it is";

  ArcadeUnit gone = ChecksUnit("GoneTank");
  // Values that differ from the reset state (empty icon, size 1) are put in first, so that "left
  // alone" and "reset" can be told apart below.
  gone.icon = "old";
  gone.mapSize = 4;
  gone.LoadDerivedData(false);
  EXPECT_EQ(ChecksText(gone.icon), "old") << "setting a unit of a removed class changes nothing";
  EXPECT_TRUE(lines.lines.empty());
  // The first argument decides what a missing class does: with false above, the unit and the log
  // stayed untouched; with true the icon is emptied, the size becomes 1, and a warning is logged
  // that starts with the context given.
  gone.LoadDerivedData(true, "Units.Item0.vehicle");
  EXPECT_TRUE(gone.icon.IsEmpty());
  EXPECT_FLOAT_EQ(gone.mapSize, 1);
  EXPECT_EQ(lines.lines, std::vector<std::string>{"warning: Units.Item0.vehicle: Vehicle class GoneTank no longer exists"});
}

TEST_F(MissionFileTest, AMarkerTakesItsDrawingDataFromTheMarkerClasses) {
  // markerType, colorName and fillName are the input of a row; color, drawBorder and fillTexture
  // are what the Load calls must produce from it.
  struct Case {
    const char *name;
    int32_t markerType;
    const char *colorName;
    const char *fillName;
    uint32_t color;
    bool drawBorder;
    const char *fillTexture;
  };
  // The first two rows differ in markerType alone and still expect different colours, so "Default"
  // has to be resolved by the kind of marker. The third row shows a named colour replacing that
  // default.
  const Case cases[] = {
      {"icon of the default colour", ArcadeMarker::Icon, "Default", "Solid", 0xffff0000u, false, ""},
      {"rectangle of the default colour", ArcadeMarker::Rectangle, "Default", "Solid", 0xff00ff00u, false, ""},
      {"icon of a named colour", ArcadeMarker::Icon, "ColorBlue", "Border", 0xff0000ffu, true, "data\\border.paa"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ArcadeMarker marker;
    marker.type = "Flag";
    marker.markerType = c.markerType;
    marker.colorName = c.colorName;
    marker.fillName = c.fillName;
    // Starts as the opposite of the expected value, so LoadBrush has to write the flag for both
    // "Solid" (false) and "Border" (true); leaving it alone fails in every row.
    marker.drawBorder = !c.drawBorder;
    marker.LoadIcon();
    marker.LoadColor();
    marker.LoadBrush();
    EXPECT_EQ(marker.color.Value(), c.color);
    EXPECT_EQ(marker.drawBorder, c.drawBorder) << "the brush decides";
    EXPECT_EQ(ChecksText(marker.fillTexture), c.fillTexture);
    // Size, shadow and icon are compared for icon markers; the rectangle row makes no claim about
    // them.
    if (c.markerType == ArcadeMarker::Icon) {
      EXPECT_FLOAT_EQ(marker.size, 32);
      EXPECT_TRUE(marker.shadow) << "a class without \"shadow\" casts one";
      EXPECT_EQ(ChecksText(marker.icon), "data\\flag.paa");
    }
  }
}

// ---- addons ----

TEST_F(MissionFileTest, TheAddonUpdateFollowsTheUnitsAndKeepsHandAddedNames) {
  ArcadeTemplate mission;
  // Access(0) grows the empty group list to one element, where operator[] is used further down on
  // a group that already exists.
  mission.groups.Access(0).units.Add(ChecksUnit("SoldierA"));
  mission.addOns.Add(RString("PatchZ"));
  mission.UpdateAddOns("Tiny");
  EXPECT_EQ(ChecksNames(mission.addOnsAuto), (std::vector<std::string>{"PatchA", "worldpatch"}));
  EXPECT_EQ(ChecksNames(mission.addOns), (std::vector<std::string>{"PatchZ", "PatchA", "worldpatch"}));

  // PatchA is in addOnsAuto from the first update, which marks it as found and not typed in. With
  // its unit gone, the second update can therefore take it out of addOns as well, while PatchZ was
  // not in the automatic list and stays.
  mission.groups[0].units.Clear();
  mission.UpdateAddOns("Tiny");
  EXPECT_EQ(ChecksNames(mission.addOnsAuto), std::vector<std::string>{"worldpatch"});
  EXPECT_EQ(ChecksNames(mission.addOns), (std::vector<std::string>{"PatchZ", "worldpatch"}))
      << "the name found before leaves, the hand-added one stays";
}

TEST_F(MissionFileTest, MissingAddonsAreFoundLoggedAndShown) {
  AutoArray<RString> missing;
  // PatchA is configured and drops out. "patchq" equals "PatchQ" when case is ignored, so three
  // names give one missing entry, in the spelling that came first.
  CheckMissingAddOns(ChecksList({"PatchA", "PatchQ", "patchq"}), missing);
  EXPECT_EQ(ChecksNames(missing), std::vector<std::string>{"PatchQ"});
  EXPECT_EQ(lines.lines, (std::vector<std::string>{"report: Missing addons detected:", "report:   PatchQ"}));
  EXPECT_TRUE(scope.world.GetActiveAddons().Contains("PatchA")) << "the world activates the required addons";

  EXPECT_EQ(ChecksText(FormatMissingAddOns(ChecksList({"a", "b"}))), "Addons missing: a, b");
  // The report lines of the first check would otherwise still be in the log and fail the test for
  // an empty one.
  lines.lines.clear();
  EXPECT_TRUE(CheckAddOns(ChecksList({"PatchA"})));
  EXPECT_TRUE(lines.lines.empty());
  EXPECT_FALSE(CheckAddOns(ChecksList({"PatchQ"})));
  EXPECT_TRUE(lines.Has("warning: Addons missing: PatchQ"));

  // Has to come last, since the checks above need the configured PatchA. With the configuration
  // emptied, even that name counts as missing.
  Pars().Clear();
  AutoArray<RString> all;
  CheckMissingAddOns(ChecksList({"PatchA", "PatchB"}), all);
  EXPECT_EQ(ChecksNames(all), (std::vector<std::string>{"PatchA", "PatchB"})) << "without CfgPatches";
}

// ---- the mission check ----

TEST_F(MissionFileTest, TheMissionCheckWantsAPlayerAndFewEnoughGroups) {
  // No group names are configured, so no side may hold a group.
  ASSERT_EQ(AIGroup::GetNameCount(), 0);
  // A null warning means that the row expects success and no message is counted.
  struct Case {
    const char *name;
    bool groupOfWest, playerInEmptyVehicle, playerOptional;
    bool result;
    const char *warning;
  };
  // The group limit is 0 here, so one WEST group is already too many. That row also has a player,
  // which leaves the limit as the sole reason to fail; the row before it shows that a player in an
  // empty vehicle is enough.
  const Case cases[] = {
      {"no player", false, false, false, false, "warning: No player"},
      {"no player, none needed", false, false, true, true, nullptr},
      {"the player in an empty vehicle", false, true, false, true, nullptr},
      {"too many groups", true, true, false, false, "warning: At most 0 groups"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ArcadeTemplate mission;
    // The group gets a side but no units, and still counts towards the limit of its side.
    if (c.groupOfWest) mission.groups.Access(0).side = ArcadeSide::West;
    if (c.playerInEmptyVehicle) mission.emptyVehicles.Add(ChecksUnit("ModuleA", APPlayerDriver));
    // The log is shared by all rows, so a warning of the previous row would break both the "no
    // warning" check and the count of one.
    lines.lines.clear();
    // The mission is checked twice, first silently and then with report: the second argument may
    // change what is logged but not the result.
    EXPECT_EQ(mission.CheckMission(c.playerOptional, false), c.result);
    EXPECT_FALSE(lines.Has("warning:")) << "no warning without report";
    EXPECT_EQ(mission.CheckMission(c.playerOptional, true), c.result);
    if (c.warning) EXPECT_EQ(lines.Count(c.warning), 1);
  }
}

TEST_F(MissionFileTest, TheMissionCheckReportsStrangeSidesAndTypesAndChangesNothing) {
  ArcadeTemplate mission;
  // One side is a known value that no group should have (Empty is 8), the other is outside the
  // table of sides. Both must be reported by number.
  mission.groups.Access(0).side = ArcadeSide::Empty;
  mission.groups.Access(1).side = EnumValueNotFound;
  mission.groups[0].units.Add(ChecksUnit("GoneTank", APPlayerCommander));
  // The saved text serves as a snapshot of the whole template. The log is cleared after saving, so
  // the counts below come from CheckMission alone.
  const std::string before = Save(mission);
  lines.lines.clear();
  (void)mission.CheckMission(false, false);
  // These "report:" lines appear although the second argument is false; that argument silences the
  // "warning:" lines.
  EXPECT_EQ(lines.Count("report: Side 8"), 1);
  EXPECT_EQ(lines.Count("report: Side " + std::to_string(EnumValueNotFound)), 1);
  EXPECT_TRUE(lines.Has("lib/Mission/arcadeTemplateChecks(87) : Side !!!"));
  EXPECT_EQ(lines.Count("report: Type GoneTank is not VehicleType"), 1);
  EXPECT_EQ(Save(mission), before);
}

// ---- name tables ----

// The rows of a table up to its end row, by value (the order of rows of
// different values does not matter; none of these tables has aliases).
std::vector<std::pair<int32_t, std::string>> ChecksRows(const EnumNameEntry *table) {
  std::vector<std::pair<int32_t, std::string>> rows;
  // The end row has a null or empty name, and null is tested before the pointer is read. A table
  // without such a row would be read past its end.
  for (int i = 0; table[i].name.Data() && *table[i].name.Data(); ++i)
    rows.emplace_back(table[i].value, table[i].name.Data());
  // Pairs sort by value first, so rows with value -1 come to the front and the expected lists can
  // be written in ascending order.
  std::sort(rows.begin(), rows.end());
  return rows;
}

TEST(ArcadeNameTables, TheSharedTablesHoldTheTemplatesRows) {
  using Rows = std::vector<std::pair<int32_t, std::string>>;
  // Whole row lists are compared, so an additional row fails just as a missing or renamed one
  // does.
  struct Case {
    const char *name;
    const EnumNameEntry *table;
    Rows rows;
  };
  const Case cases[] = {
      {"sides", SideNames,
       {{0, "EAST"}, {1, "WEST"}, {2, "GUER"}, {3, "CIV"}, {4, "UNKNOWN"}, {5, "ENEMY"}, {6, "FRIENDLY"},
        {7, "LOGIC"}, {8, "EMPTY"}, {9, "AMBIENT LIFE"}}},
      {"combat modes", SemaphoreNames,
       {{-1, "NO CHANGE"}, {0, "BLUE"}, {1, "GREEN"}, {2, "WHITE"}, {3, "YELLOW"}, {4, "RED"}}},
      {"formations", FormationNames,
       {{-1, "NO CHANGE"}, {0, "COLUMN"}, {1, "STAG COLUMN"}, {2, "WEDGE"}, {3, "ECH LEFT"}, {4, "ECH RIGHT"},
        {5, "VEE"}, {6, "LINE"}, {7, "DIAMOND"}, {8, "FILE"}}},
      {"title effects", TitEffectNames,
       {{0, "PLAIN"}, {1, "PLAIN DOWN"}, {2, "BLACK"}, {3, "BLACK FADED"}, {4, "BLACK OUT"}, {5, "BLACK IN"},
        {6, "WHITE OUT"}, {7, "WHITE IN"}, {8, "PLAIN NOFADE"}}},
      {"locks", LockStateNames(), {{0, "UNLOCKED"}, {1, "DEFAULT"}, {2, "LOCKED"}}},
      {"speed modes", SpeedModeNames, {{0, "UNCHANGED"}, {1, "LIMITED"}, {2, "NORMAL"}, {3, "FULL"}}},
      {"behaviours", CombatModeBehaviourNames,
       {{0, "UNCHANGED"}, {1, "CARELESS"}, {2, "SAFE"}, {3, "AWARE"}, {4, "COMBAT"}, {5, "STEALTH"}}},
      {"show", ShowWaypointNames, {{0, "NEVER"}, {1, "EASY"}, {2, "ALWAYS"}}},
      {"title types", ArcadeTitleTypeNames, {{0, "NONE"}, {1, "OBJECT"}, {2, "RES"}, {3, "TEXT"}}},
      {"speed settings", UnitSpeedSettingNames, {{0, "AUTO"}, {1, "SLOW"}, {2, "NORMAL"}, {3, "FAST"}}},
      {"surfaces", SurfaceTypeNames,
       {{0, "grass"}, {1, "rock"}, {2, "sand"}, {3, "mud"}, {4, "gravel"}, {5, "asphalt"}}},
  };
  for (const Case &c : cases) EXPECT_EQ(ChecksRows(c.table), c.rows) << c.name;

  const Rows waypointTypes = ChecksRows(ArcadeWaypointTypeNames);
  // An ASSERT, because the lines below index up to 21 and would read outside a shorter list.
  ASSERT_EQ(waypointTypes.size(), 22u);
  EXPECT_EQ(waypointTypes[11], (std::pair<int32_t, std::string>{11, "TR UNLOAD"}));
  EXPECT_EQ(waypointTypes[18], (std::pair<int32_t, std::string>{18, "GETIN NEAREST"}));
  // The rows are sorted and there are 22 of them, so matching each index proves that the values 0
  // to 21 occur once each, without gaps.
  for (int32_t v = 0; v < 22; ++v) EXPECT_EQ(waypointTypes[size_t(v)].first, v);
  // The ranks as files name them, with the old spelling read too.
  EXPECT_EQ(GetEnumValue(RankArchiveNames, "LIEUTNANT"), 3);
  // The lower-case name is found too, so the lookup ignores case.
  EXPECT_EQ(GetEnumValue(RankArchiveNames, "colonel"), 6);
  EXPECT_STREQ(GetEnumName(RankArchiveNames, -1).Data(), "UNDEFINED");
}

} // namespace
