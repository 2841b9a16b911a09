// The mission file: the template and its records saved and loaded through
// text and binary archives, with their versions, defaults, required
// entries, the addon check, the id repairs around loading and saving, and
// the save-game forms of waypoints and effects.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Es/Platform/paths.hpp"
#include "lib/Mission/missingAddons.hpp"
#include "lib/Ui/missionSession.hpp"
#include "tests/lib/Mission/missionFileFixture.hpp"

namespace {

using missiontest::MissionFileTest;

// An empty RString can hand out a null pointer, and building a std::string from null is undefined,
// so null becomes "". Returning std::string also makes EXPECT_EQ compare the characters instead of
// two pointers.
std::string FileText(const RString &text) { return text.Data() ? text.Data() : ""; }


// The names of the value and array entries at the top of a saved record
// (lines "name=..." and "name[]=..." outside any class), "version" left out.
std::set<std::string> TopEntries(const std::string &text) {
  // The text is walked line by line with a count of open braces, and only lines met at depth 0
  // give names. The set drops the order of the entries, so callers check which entries were
  // written and not where.
  std::set<std::string> names;
  int depth = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line break ends at the end of the text; start then becomes size + 1
    // and the loop stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    line = line.substr(first);
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test.
    if (line.rfind("class ", 0) == 0) {
      // A class at depth 0 counts as an entry too, which is how "Effects" gets into the set
      // expected of a trigger.
      if (depth == 0) names.insert(line.substr(6, line.find_first_of(" {") - 6));
      // The brace may stand on the class line or on a line of its own, which is counted below. A
      // class opened and closed on one line adds one and takes one away, leaving the depth
      // unchanged.
      if (line.find('{') != std::string::npos) ++depth;
      if (line.find("};") != std::string::npos) --depth;
      continue;
    }
    if (line == "{") {
      ++depth;
      continue;
    }
    if (line == "};") {
      --depth;
      continue;
    }
    if (depth == 0) {
      std::string name = line.substr(0, line.find('='));
      // An array entry is listed without its brackets, so "position[]={1,0,2};" gives "position".
      if (name.size() > 2 && name.compare(name.size() - 2, 2, "[]") == 0) name.resize(name.size() - 2);
      if (name != "version") names.insert(name);
    }
  }
  return names;
}

// The x coordinate follows from the id, so that two units mixed up in a round trip also differ in
// position: id 3 stands at x = 13.
ArcadeUnit FileUnit(int id, const char *vehicle, int side) {
  ArcadeUnit unit;
  unit.id = id;
  unit.vehicle = vehicle;
  unit.side = side;
  unit.position = Vector3P(10.0f + float(id), 0, 20);
  return unit;
}

// Two groups (WEST: three units, two waypoints and a trigger; EAST: one
// unit), an empty vehicle, a trigger, two markers, intel, addons and unit
// synchronisations.
ArcadeTemplate RichTemplate() {
  // The ids run from 0 to 4 without a gap and each synchronisation has more than one holder, so
  // the repair that runs when saving has nothing to renumber or drop. Values are mostly chosen to
  // differ from the defaults, because a lost entry would otherwise go unnoticed.
  ArcadeTemplate mission;
  ArcadeGroup &west = mission.groups.Access(0);
  west.side = ArcadeSide::West;
  for (int i = 0; i < 3; ++i) west.units.Add(FileUnit(i, "SoldierA", ArcadeSide::West));
  west.units[0].leader = true;
  west.units[0].player = APPlayerCommander;
  west.units[0].rank = 4;
  west.units[0].skill = 0.75f;
  west.units[0].name = "alpha";
  west.units[0].init = "this setDamage 0";
  west.units[0].markers.Add(RString("m1"));
  // Unit synchronisations name the ids of other units and are set on both sides: unit 1 names 2
  // and unit 2 names 1.
  west.units[1].synchronizations = missiontest::IdList({2});
  west.units[2].synchronizations = missiontest::IdList({1});
  west.units[2].lock = LSLocked;
  for (int i = 0; i < 2; ++i) {
    ArcadeWaypoint &wp = west.waypoints.Access(i);
    wp.position = Vector3P(100.0f * float(i + 1), 0, 50);
    // The second waypoint gets a type other than MOVE. A missing type loads as MOVE, so the first
    // one alone would not show whether the type is saved.
    wp.type = WaypointInfo::TypeMove + i;
    wp.combatMode = 2;
    wp.formation = 3;
    wp.speed = 1;
    wp.combat = 4;
    wp.showWP = 2;
    wp.expActiv = "done = true";
    // For waypoints and triggers the number is a shared synchronisation id, not the id of a
    // partner. Both waypoints and the group's trigger hold 0; an id with a single holder would be
    // removed on saving.
    wp.synchronizations = missiontest::IdList({0});
    wp.effects.title = "arrived";
    wp.effects.titleType = ArcadeEffects::TitleText;
  }
  ArcadeSensor &groupTrigger = west.sensors.Access(0);
  groupTrigger.position = Vector3P(5, 0, 5);
  groupTrigger.activationBy = ASAVehicle;
  // This is the id of a unit, here the second one of the group, and so depends on the unit ids
  // staying as they are when the template is saved.
  groupTrigger.idVehicle = 1;
  groupTrigger.type = ASTSwitch;
  groupTrigger.synchronizations = missiontest::IdList({0});
  // The references into the first group are last used above this line, so nothing here depends on
  // the array keeping its elements in place while it grows.
  ArcadeGroup &east = mission.groups.Access(1);
  east.side = ArcadeSide::East;
  east.units.Add(FileUnit(3, "SoldierA", ArcadeSide::East));
  ArcadeUnit car = FileUnit(4, "ModuleA", ArcadeSide::Empty);
  car.fuel = 0.5f;
  mission.emptyVehicles.Add(car);
  ArcadeSensor &trigger = mission.sensors.Access(0);
  trigger.position = Vector3P(300, 0, 300);
  trigger.a = trigger.b = 80;
  trigger.rectangular = true;
  trigger.activationBy = ASAWest;
  trigger.type = ASTEnd1;
  trigger.expActiv = "end = true";
  trigger.effects.sound = "alarm";
  for (int i = 0; i < 2; ++i) {
    ArcadeMarker &marker = mission.markers.Access(i);
    marker.name = i == 0 ? "m1" : "area";
    marker.type = "Flag";
    marker.position = Vector3P(1, 0, float(i));
  }
  mission.markers[1].markerType = ArcadeMarker::Rectangle;
  // The colour and the brush are names of classes in the fixture's configuration; the colour value
  // and the border flag are derived from them.
  mission.markers[1].colorName = "ColorBlue";
  mission.markers[1].fillName = "Border";
  mission.intel.briefingName = "Dawn";
  // Only one half of the table is filled in. Loading supplies the mirrored values, so
  // friends[2][1] comes back as 0.25 and friends[2][0] as 0.5.
  mission.intel.friends[1][2] = 0.25f;
  mission.intel.friends[0][2] = 0.5f;
  mission.intel.fog = 0.1f;
  mission.addOns.Add(RString("PatchA"));
  mission.showGPS = true;
  mission.randomSeed = 77;
  return mission;
}

// Strings go through FileText, so a null and an empty one count as equal. Of the markers only the
// number is compared. The checks are EXPECT and not ASSERT, so one run reports each differing
// field.
void ExpectSameUnit(const ArcadeUnit &a, const ArcadeUnit &b) {
  EXPECT_EQ(a.id, b.id);
  EXPECT_EQ(FileText(a.vehicle), FileText(b.vehicle));
  EXPECT_EQ(a.side, b.side);
  EXPECT_EQ(a.position, b.position);
  EXPECT_EQ(a.player, b.player);
  EXPECT_EQ(a.lock, b.lock);
  EXPECT_EQ(a.rank, b.rank);
  EXPECT_FLOAT_EQ(a.skill, b.skill);
  EXPECT_FLOAT_EQ(a.fuel, b.fuel);
  EXPECT_EQ(FileText(a.name), FileText(b.name));
  EXPECT_EQ(FileText(a.init), FileText(b.init));
  EXPECT_EQ(a.markers.Size(), b.markers.Size());
  EXPECT_EQ(missiontest::Ids(a.synchronizations), missiontest::Ids(b.synchronizations));
  EXPECT_EQ(FileText(a.icon), FileText(b.icon));
  EXPECT_FLOAT_EQ(a.mapSize, b.mapSize);
  EXPECT_EQ(a.isModule, b.isModule);
}

// ---- round trips ----

TEST_F(MissionFileTest, ARoundTripGivesTheSameTextAndTheSameTemplate) {
  // Text saved, loaded and saved again must be identical, which covers every entry that is
  // written. The member checks after it cover what equal text can't show, such as derived icons
  // and compiled code.
  ArcadeTemplate first = RichTemplate();
  // Derived data as a load gives it, so the saved template compares whole.
  for (int g = 0; g < first.groups.Size(); ++g)
    for (int u = 0; u < first.groups[g].units.Size(); ++u) first.groups[g].units[u].LoadDerivedData(true);
  first.emptyVehicles[0].LoadDerivedData(true);
  for (int m = 0; m < first.markers.Size(); ++m) {
    first.markers[m].LoadIcon();
    first.markers[m].LoadColor();
    first.markers[m].LoadBrush();
  }
  // Saving works on the template itself and may change its ids, counters and addon list, so the
  // comparisons below are made with the template as it is after this call.
  const std::string text = Save(first);
  ArcadeTemplate loaded;
  ASSERT_EQ(Load(text, loaded), LSOK) << text;
  // This must come before the next line: saving the loaded template fills the list again, and that
  // is also why the two texts can be equal.
  EXPECT_EQ(loaded.addOnsAuto.Size(), 0) << "never read back";
  EXPECT_EQ(Save(loaded), text);

  ASSERT_EQ(loaded.groups.Size(), 2);
  EXPECT_EQ(loaded.groups[0].side, ArcadeSide::West);
  EXPECT_EQ(loaded.groups[1].side, ArcadeSide::East);
  for (int g = 0; g < 2; ++g) {
    ASSERT_EQ(loaded.groups[g].units.Size(), first.groups[g].units.Size());
    for (int u = 0; u < first.groups[g].units.Size(); ++u)
      ExpectSameUnit(loaded.groups[g].units[u], first.groups[g].units[u]);
  }
  // The class names "iconSoldier", CfgVehicleIcons turns that into a path, and the leading
  // backslash is dropped.
  EXPECT_EQ(FileText(loaded.groups[0].units[0].icon), "data\\soldier_icon.paa");
  // The vehicle class is spelled "MODULES" in the configuration, and a ModuleA vehicle is
  // recognised as a module from it.
  EXPECT_TRUE(loaded.emptyVehicles[0].isModule);
  ExpectSameUnit(loaded.emptyVehicles[0], first.emptyVehicles[0]);
  ASSERT_EQ(loaded.groups[0].waypoints.Size(), 2);
  const ArcadeWaypoint &wp = loaded.groups[0].waypoints[1];
  EXPECT_EQ(wp.type, first.groups[0].waypoints[1].type);
  EXPECT_EQ(wp.combatMode, 2);
  EXPECT_EQ(wp.formation, 3);
  EXPECT_EQ(wp.speed, 1);
  EXPECT_EQ(wp.combat, 4);
  EXPECT_EQ(wp.showWP, 2);
  EXPECT_EQ(FileText(wp.effects.title), "arrived");
  EXPECT_GT(wp.compiledActiv.Size(), 0) << "the loaded activation is compiled";
  // The braces make a list with the single element 0, not an empty vector of size 0.
  EXPECT_EQ(missiontest::Ids(wp.synchronizations), std::vector<int>{0});
  const ArcadeSensor &trigger = loaded.sensors[0];
  EXPECT_TRUE(trigger.rectangular);
  // The template never sets this flag. It is written even when unchanged, because a file without
  // the entry loads as false.
  EXPECT_TRUE(trigger.interruptable);
  EXPECT_EQ(trigger.type, ASTEnd1);
  EXPECT_EQ(FileText(trigger.effects.sound), "alarm");
  EXPECT_EQ(loaded.groups[0].sensors[0].activationBy, ASAVehicle);
  EXPECT_EQ(loaded.groups[0].sensors[0].idVehicle, 1);
  ASSERT_EQ(loaded.markers.Size(), 2);
  // The file holds only the class names, so the equal colour and the border show that loading
  // looked up ColorBlue and Border again. In the same way the size of 32 comes from the Flag
  // class.
  EXPECT_EQ(loaded.markers[1].color.Value(), first.markers[1].color.Value());
  EXPECT_TRUE(loaded.markers[1].drawBorder);
  EXPECT_FLOAT_EQ(loaded.markers[0].size, 32);
  EXPECT_EQ(FileText(loaded.intel.briefingName), "Dawn");
  EXPECT_FLOAT_EQ(loaded.intel.friends[1][2], 0.25f);
  EXPECT_FLOAT_EQ(loaded.intel.friends[2][1], 0.25f) << "completed from WEST-GUER";
  EXPECT_FLOAT_EQ(loaded.intel.friends[2][0], 0.5f);
  EXPECT_FLOAT_EQ(loaded.intel.fog, 0.1f);
  EXPECT_TRUE(loaded.showGPS);
  EXPECT_EQ(loaded.randomSeed, 77);
  EXPECT_EQ(loaded.nextVehicleId, first.nextVehicleId);
  EXPECT_EQ(loaded.nextSyncId, first.nextSyncId);
  // The list is present in the file, so its being empty after the load means it was skipped on
  // reading, not that it was never saved.
  EXPECT_NE(text.find("addOnsAuto"), std::string::npos);

  // The binary form reads back to the same template.
  ArcadeTemplateParams params;
  // The binary load is judged by saving its result as text, which compares the whole template with
  // the text form in one step.
  const std::string binary = Save(first, params, 11, true);
  ArcadeTemplate fromBinary;
  ArcadeTemplateParams loadParams;
  ASSERT_EQ(Load(binary, fromBinary, &loadParams, true), LSOK);
  EXPECT_EQ(Save(fromBinary), text);
}

TEST_F(MissionFileTest, DefaultsAreNotWritten) {
  ArcadeTemplate mission;
  // 1 is what a file without a seed loads as, so this value, like the untouched flags and the
  // empty lists, needs no entry.
  mission.randomSeed = 1;
  const std::string text = Save(mission);
  for (const char *flag : {"showHUD", "showMap", "showWatch", "showCompass", "showNotepad", "showGPS", "randomSeed",
                           "Groups", "Markers", "Sensors", "Vehicles"})
    EXPECT_EQ(text.find(flag), std::string::npos) << flag << "\n" << text;

  struct Case {
    const char *record;
    std::string text;
    std::set<std::string> entries;
  };
  ArcadeUnit unit;
  ArcadeSensor trigger;
  ArcadeMarker marker;
  // These are the entries a record writes even when nothing was set. An entry added to the set, or
  // one missing from it, means that the file form of the record has changed.
  const Case cases[] = {
      {"unit", SaveRecord(unit), {"position", "id", "side", "vehicle", "skill"}},
      {"trigger", SaveRecord(trigger), {"position", "interruptable", "age", "Effects"}},
      {"marker", SaveRecord(marker), {"position", "name", "type"}},
  };
  for (const Case &c : cases) EXPECT_EQ(TopEntries(c.text), c.entries) << c.record << "\n" << c.text;
}

// ---- loading ----

// A file of the version whose "Mission" class holds the entries given.
std::string MissionText(int version, const std::string &body, bool withIntel = true) {
  // The Intel class is required from version 7 on, so it is added unless the caller tests its
  // absence or brings one in the body.
  return "version=" + std::to_string(version) + ";\nclass Mission\n{\n" +
         (withIntel ? "class Intel\n{\n};\n" : "") + body + "};\n";
}

// This makes one group, Item0. The strings for units and waypoints must begin with their own
// "items=N;" line, since only the enclosing class is added here. An empty string leaves the class
// out altogether.
std::string GroupText(const std::string &units, const std::string &waypoints = "", const std::string &side = "WEST") {
  std::string text = "class Groups\n{\nitems=1;\nclass Item0\n{\nside=\"" + side + "\";\n";
  if (!units.empty()) text += "class Vehicles\n{\n" + units + "};\n";
  if (!waypoints.empty()) text += "class Waypoints\n{\n" + waypoints + "};\n";
  return text + "};\n};\n";
}

// The class is named after the id, while a list is read by place from Item0 upwards. The text can
// thus be used as it is only where id and place agree; UnitText(5) as a first unit needs its class
// renamed.
std::string UnitText(int id, const std::string &extra = "", const char *vehicle = "SoldierA") {
  return "class Item" + std::to_string(id) + "\n{\nposition[]={1,0,2};\nid=" + std::to_string(id) +
         ";\nside=\"WEST\";\nvehicle=\"" + vehicle + "\";\n" + extra + "};\n";
}

// The position is inserted as raw text so that malformed arrays can be passed too. The empty
// Effects class is part of each waypoint because the record expects one.
std::string WaypointText(const std::string &extra, const std::string &position = "{1,0,2}", int index = 0) {
  return "class Item" + std::to_string(index) + "\n{\nposition[]=" + position + ";\n" + extra +
         "class Effects\n{\n};\n};\n";
}

// Each block loads a small file that differs in one entry or in its version, and checks which
// value wins.
TEST_F(MissionFileTest, LoadingFollowsTheVersionsAndDefaultsOfTheEntries) {
  {
    ArcadeTemplate mission;
    ASSERT_EQ(Load(MissionText(11, ""), mission), LSOK);
    EXPECT_EQ(mission.randomSeed, 1) << "a file without a seed";
  }
  {
    ArcadeTemplate mission;
    mission.intel.briefingName = "kept";
    EXPECT_EQ(Load(MissionText(6, "", false), mission), LSOK);
    EXPECT_EQ(FileText(mission.intel.briefingName), "kept") << "version 6 has no intel class";
    // The log is emptied so that the error found below can only come from the version 7 load.
    lines.lines.clear();
    EXPECT_EQ(Load(MissionText(7, "", false), mission), LSNoEntry);
    EXPECT_TRUE(lines.Has("Error in statement: ")) << lines.lines.size();
  }
  struct UnitCase {
    int version;
    std::string extra;
    LockState lock;
  };
  // Up to version 10 the lock is the flag "locked". Version 11 reads "lock" and ignores the flag,
  // so "locked=1" alone gives the default and "UNLOCKED" wins over it.
  const UnitCase locks[] = {
      {10, "locked=1;\n", LSLocked},
      {11, "locked=1;\n", LSDefault},
      {11, "lock=\"UNLOCKED\";\nlocked=1;\n", LSUnlocked},
      {6, "", LSDefault},
  };
  for (const UnitCase &c : locks) {
    SCOPED_TRACE(c.version);
    ArcadeTemplate mission;
    ASSERT_EQ(Load(MissionText(c.version, GroupText("items=1;\n" + UnitText(0, c.extra))), mission), LSOK);
    EXPECT_EQ(mission.groups[0].units[0].lock, c.lock);
  }
  {
    ArcadeTemplate mission;
    ASSERT_EQ(Load(MissionText(11, GroupText("items=1;\n" + UnitText(0, "skill=-1;\nrank=\"CAPTAIN\";\n"))), mission),
              LSOK);
    // A negative skill is replaced by one derived from the rank. CAPTAIN is rank 4, which gives
    // 0.2 + 4 * 2 / 15, about 0.733.
    EXPECT_FLOAT_EQ(mission.groups[0].units[0].skill, 0.2f + 4.0f * 2.0f / 15.0f);
    EXPECT_EQ(mission.groups[0].units[0].rank, 4);
  }
  struct ShowCase {
    int version;
    std::string extra;
    int32_t showWP;
  };
  // Version 9 has the on/off entry "show", version 11 the name "showWP". In version 11 a missing
  // name means 1, and "ALWAYS" gives 2 although "show=0" stands beside it.
  const ShowCase shows[] = {
      {9, "show=1;\n", 1},
      {9, "show=0;\n", 0},
      {11, "", 1},
      {11, "showWP=\"ALWAYS\";\nshow=0;\n", 2},
  };
  for (const ShowCase &c : shows) {
    SCOPED_TRACE(c.extra);
    ArcadeTemplate mission;
    ASSERT_EQ(Load(MissionText(c.version, GroupText("", "items=1;\n" + WaypointText(c.extra))), mission), LSOK);
    EXPECT_EQ(mission.groups[0].waypoints[0].showWP, c.showWP);
    EXPECT_EQ(mission.groups[0].waypoints[0].type, WaypointInfo::TypeMove) << "a missing type means MOVE";
  }
}

TEST_F(MissionFileTest, RecordsLoadTheirOldFormsAndRefuseBrokenEntries) {
  {
    // The age is required: without it the load fails, even though position and effects are there.
    // The second file adds only the age and loads.
    ArcadeSensor trigger;
    EXPECT_EQ(LoadRecord("version=11;\nposition[]={1,2,3};\nclass Effects\n{\n};\n", trigger), LSNoEntry) << "no age";
    ArcadeSensor again;
    ASSERT_EQ(LoadRecord("version=11;\nposition[]={1,2,3};\nage=\"ACTUAL\";\nclass Effects\n{\n};\n", again), LSOK);
    EXPECT_FALSE(again.interruptable) << "the file's default";
    EXPECT_EQ(again.age, AAActual);
  }
  struct EffectsCase {
    std::string text;
    const char *condition;
  };
  // Version 8 takes the condition from the player flag alone: 1 gives "thisList", and 0 gives
  // "true" even with a condition in the file. Version 9 reads the condition and ignores the flag.
  const EffectsCase effects[] = {
      {"version=8;\nplayerOnly=1;\n", "thisList"},
      {"version=8;\nplayerOnly=0;\ncondition=\"x\";\n", "true"},
      {"version=9;\nplayerOnly=1;\ncondition=\"x\";\n", "x"},
  };
  for (const EffectsCase &c : effects) {
    SCOPED_TRACE(c.text);
    ArcadeEffects read;
    ASSERT_EQ(LoadRecord(c.text, read), LSOK);
    EXPECT_EQ(FileText(read.condition), c.condition);
  }
  struct IntelCase {
    std::string text;
    float westGuer, eastGuer;
  };
  // Version 9 has one number for the resistance: 0.3 is its friendship with WEST, and EAST gets
  // the rest, 1 - 0.3 = 0.7. Version 11 reads a number for each side and ignores the common one.
  const IntelCase intels[] = {
      {"version=9;\nresistance=0.3;\nresistanceWest=0.9;\n", 0.3f, 0.7f},
      {"version=11;\nresistance=0.3;\nresistanceWest=0.9;\nresistanceEast=0.2;\n", 0.9f, 0.2f},
  };
  for (const IntelCase &c : intels) {
    SCOPED_TRACE(c.text);
    ArcadeIntel intel;
    ASSERT_EQ(LoadRecord(c.text, intel), LSOK);
    EXPECT_FLOAT_EQ(intel.friends[1][2], c.westGuer);
    EXPECT_FLOAT_EQ(intel.friends[0][2], c.eastGuer);
    EXPECT_FLOAT_EQ(intel.friends[2][1], c.westGuer);
    EXPECT_FLOAT_EQ(intel.friends[2][0], c.eastGuer);
    // Whatever the file says of the resistance, each side is fully friendly to itself, giving
    // three times 1, and WEST and EAST are not friendly to each other at all.
    EXPECT_FLOAT_EQ(intel.friends[0][0] + intel.friends[1][1] + intel.friends[2][2], 3);
    EXPECT_FLOAT_EQ(intel.friends[0][1] + intel.friends[1][0], 0);
  }
  // A vector must be three numbers.
  for (const char *position : {"{}", "{1,2}", "{1,\"x\",3}", "{1,2,3,4}"}) {
    // The four cases are no elements, too few, a string among the numbers, and one too many. Each
    // must fail the whole load, not leave a partly filled position.
    SCOPED_TRACE(position);
    lines.lines.clear();
    ArcadeTemplate mission;
    EXPECT_EQ(Load(MissionText(11, GroupText("", "items=1;\n" + WaypointText("", position))), mission), LSNoEntry);
    // The log quotes the failing statement as it stands in the source, so rewording that statement
    // means changing this text as well.
    EXPECT_TRUE(lines.Has("Error in statement: SerializeMissionVector(ar, \"position\", position, 1)"));
  }
  // An unknown enum name is logged, and the member holds the no-match value.
  {
    // Unlike a broken vector, an unknown name doesn't stop the load. Code using the member has to
    // reckon with a value outside the enum, which is what the validity check detects.
    ArcadeTemplate mission;
    ASSERT_EQ(Load(MissionText(11, GroupText("items=1;\n" + UnitText(0, "special=\"HOVER\";\n"))), mission), LSOK);
    EXPECT_TRUE(lines.Has("Unknown enum value HOVER"));
    EXPECT_FALSE(IsValidArcadeUnitSpecial(mission.groups[0].units[0].special));
  }
}

TEST_F(MissionFileTest, SavingAtVersionNineWritesShowInsteadOfShowWP) {
  // Version 9 can only say shown or not, so 1 and 2 both become "show=1", and a 2 saved this way
  // can't be told from a 1 later.
  for (int32_t show : {0, 1, 2}) {
    ArcadeWaypoint wp;
    wp.showWP = show;
    const std::string text = SaveRecord(wp, 9);
    EXPECT_EQ(text.find("showWP"), std::string::npos) << text;
    // This decides the case of 0, where the entry must not say 1; the other two values are settled
    // by the next line.
    EXPECT_EQ(text.find("show=1"), show == 0 ? std::string::npos : text.find("show=1")) << text;
    if (show != 0) EXPECT_NE(text.find("show=1"), std::string::npos) << text;
  }
}

// ---- addons, params and ids ----

TEST_F(MissionFileTest, AMissingAddonFailsTheLoadWithItsName) {
  ArcadeTemplate mission;
  // Neither PatchQ nor PatchZ is in CfgPatches. Only PatchQ may be reported, because it stands in
  // "addOns"; the automatic list has no say in the check.
  const std::string text = MissionText(11, "addOns[]={\"PatchA\",\"PatchQ\"};\naddOnsAuto[]={\"PatchZ\"};\n");
  EXPECT_EQ(Load(text, mission), MissingAddOnsError);
  ASSERT_EQ(mission.missingAddOns.Size(), 1);
  EXPECT_EQ(FileText(mission.missingAddOns[0]), "PatchQ");
  EXPECT_TRUE(lines.Has("Missing addons detected:"));
  // One report is expected, although a load can go through the records in two passes.
  EXPECT_EQ(lines.Count("report:   PatchQ"), 1);

  ArcadeTemplate ok;
  ASSERT_EQ(Load(MissionText(11, "addOns[]={\"PatchA\"};\naddOnsAuto[]={\"PatchZ\"};\n"), ok), LSOK);
  EXPECT_EQ(ok.addOnsAuto.Size(), 0) << "addOnsAuto is never read back";
  EXPECT_EQ(ok.addOns.Size(), 1);
}

TEST_F(MissionFileTest, SavingUpdatesTheAddonsUnlessTheParamsSayNot) {
  // The addon list is left empty here, so what the file lists must have been found from the
  // vehicle in use and from the world. The fixture has set the owners of both classes.
  ArcadeTemplate mission;
  ArcadeGroup &group = mission.groups.Access(0);
  group.units.Add(FileUnit(0, "SoldierA", ArcadeSide::West));
  ArcadeTemplateParams params;
  const std::string saved = Save(mission, params);
  const size_t autoAt = saved.find("addOnsAuto[]=");
  ASSERT_NE(autoAt, std::string::npos) << saved;
  // The text is cut from the start of the automatic list to its closing brace, so a name standing
  // in another entry can't satisfy the checks.
  const std::string listed = saved.substr(autoAt, saved.find("};", autoAt) - autoAt);
  EXPECT_NE(listed.find("\"PatchA\""), std::string::npos) << saved;
  // Owner names are kept in lower case.
  EXPECT_NE(listed.find("\"worldpatch\""), std::string::npos) << "the world class's owner";
  // A fresh template is needed, because the save above has already changed the first one. With the
  // update turned off its automatic list stays empty and is not written.
  ArcadeTemplate other;
  other.groups.Access(0).units.Add(FileUnit(0, "SoldierA", ArcadeSide::West));
  params.noAddOnsUpdate = true;
  EXPECT_EQ(Save(other, params).find("addOnsAuto"), std::string::npos);
}

TEST_F(MissionFileTest, ALoadWithoutParamsIsRefused) {
  ArcadeTemplate mission;
  // The archive itself opens without params, which Load has checked by then; it is the template
  // that refuses them being null.
  EXPECT_EQ(Load(MissionText(11, ""), mission, nullptr), LSStructure);
  // The message is matched with its file name and number, so a change to either in the logged text
  // must be carried over here.
  EXPECT_TRUE(lines.Has("lib/Mission/missionTemplate(258) : Params needed"));
}

TEST_F(MissionFileTest, LoadingRepairsAndCompactsTheIdsUnlessTheParamsSayNot) {
  // Units 5, 2, 9; sync ids 3 and 9 each held by a waypoint of each group.
  const std::string wps = "items=2;\n" + WaypointText("synchronizations[]={3};\n", "{1,0,2}", 0) +
                          WaypointText("synchronizations[]={9};\n", "{1,0,2}", 1);
  std::string groups = "class Groups\n{\nitems=2;\n";
  for (int g = 0; g < 2; ++g) {
    std::string units = g == 0 ? "items=2;\n" + UnitText(5) + UnitText(2) : "items=1;\n" + UnitText(9);
    // UnitText names each class by its id: give them the numbers of their
    // places.
    if (g == 0) {
      // 11 is the length of "class Item5". Only the class name changes and the entry "id=5;"
      // stays, giving a unit whose id differs from its place.
      units.replace(units.find("class Item5"), 11, "class Item0");
      units.replace(units.find("class Item2"), 11, "class Item1");
    } else {
      units.replace(units.find("class Item9"), 11, "class Item0");
    }
    groups += "class Item" + std::to_string(g) + "\n{\nside=\"WEST\";\nclass Vehicles\n{\n" + units +
              "};\nclass Waypoints\n{\n" + wps + "};\n};\n";
  }
  groups += "};\n";
  const std::string text = MissionText(11, groups);
  {
    ArcadeTemplate mission;
    ASSERT_EQ(Load(text, mission), LSOK) << text;
    // The new ids follow the order of the old ones, not the order in the file: 2, 5 and 9 become
    // 0, 1 and 2 across both groups. Synchronisations 3 and 9 become 0 and 1 likewise, and each
    // counter ends one past the highest id in use.
    EXPECT_EQ(mission.groups[0].units[0].id, 1);
    EXPECT_EQ(mission.groups[0].units[1].id, 0);
    EXPECT_EQ(mission.groups[1].units[0].id, 2);
    EXPECT_EQ(missiontest::Ids(mission.groups[0].waypoints[0].synchronizations), std::vector<int>{0});
    EXPECT_EQ(missiontest::Ids(mission.groups[1].waypoints[1].synchronizations), std::vector<int>{1});
    EXPECT_EQ(mission.nextVehicleId, 3);
    EXPECT_EQ(mission.nextSyncId, 2);
  }
  {
    ArcadeTemplate mission;
    ArcadeTemplateParams params;
    params.noSyncRepair = true;
    ASSERT_EQ(Load(text, mission, &params), LSOK);
    EXPECT_EQ(mission.groups[0].units[0].id, 5);
    // Without the repair the ids stay as read, but the counters are still set past the highest: 9
    // + 1 = 10 for the units and for the synchronisations.
    EXPECT_EQ(mission.nextVehicleId, 10);
    EXPECT_EQ(mission.nextSyncId, 10);
  }
}

TEST_F(MissionFileTest, SavingRepairsAndCompactsTheIdsFirst) {
  ArcadeTemplate mission;
  ArcadeGroup &group = mission.groups.Access(0);
  // Compacting turns 5, 2 and 9 into 1, 0 and 2. The first unit's reference to unit 9 must follow
  // and become 2, or it would point at a unit that no longer exists.
  for (int id : {5, 2, 9}) group.units.Add(FileUnit(id, "SoldierA", ArcadeSide::West));
  group.units[0].synchronizations = missiontest::IdList({9});
  group.waypoints.Access(0).synchronizations = missiontest::IdList({7});
  mission.nextVehicleId = 10;
  const std::string text = Save(mission);
  // The repair is done on the template passed in, not on a copy for the file, so ids remembered
  // from before a save may be out of date after it.
  EXPECT_EQ(mission.groups[0].units[0].id, 1);
  EXPECT_EQ(missiontest::Ids(mission.groups[0].units[0].synchronizations), std::vector<int>{2});
  EXPECT_EQ(mission.groups[0].waypoints[0].synchronizations.Size(), 0) << "a lone holder loses its id";
  EXPECT_NE(text.find("id=2;"), std::string::npos);
  EXPECT_EQ(text.find("id=9;"), std::string::npos) << text;

  ArcadeTemplate kept;
  kept.groups.Access(0).units.Add(FileUnit(9, "SoldierA", ArcadeSide::West));
  ArcadeTemplateParams params;
  params.noSyncRepair = true;
  EXPECT_NE(Save(kept, params).find("id=9;"), std::string::npos);
}

TEST_F(MissionFileTest, AStaleStaticObjectIsReboundWithAWarning) {
  Ref<objlisttest::TestObject> house =
      new objlisttest::TestObject(objlisttest::Cube("data\\house.p3d", 1), ObjectId::Static(2, 3, 0));
  // 17 is the number that idStatic refers to below, while the object id encodes the square (2, 3)
  // and the place in its list. The first can still identify the house when the second no longer
  // fits.
  house->SetId(17);
  house->SetPosition(Vector3P(125, 0, 175));
  scope.List(2, 3).Add(house);
  const int32_t rightId = ObjectId::Static(2, 3, 0).Encode();
  // The static id and the position are those of the house, but the object id is off by 5, as if
  // the landscape's lists had changed since the mission was saved.
  const std::string trigger = "class Sensors\n{\nitems=1;\nclass Item0\n{\nposition[]={125,0,175};\nage=\"ACTUAL\";\n"
                              "idStatic=17;\nidObject=" +
                              std::to_string(rightId + 5) + ";\nclass Effects\n{\n};\n};\n};\n";
  // The body brings its own Intel class, so the helper must not add one. Its briefing name is what
  // the warning puts in place of %s.
  const std::string text = MissionText(11, "class Intel\n{\nbriefingName=\"Dawn\";\n};\n" + trigger, false);
  {
    ArcadeTemplate mission;
    ASSERT_EQ(Load(text, mission), LSOK) << text;
    EXPECT_EQ(mission.sensors[0].idObject, rightId);
    EXPECT_TRUE(lines.Has("warning: Objects of Dawn were moved"));
  }
  // The warning of the first load has to go, or the check for its absence below would find it.
  lines.lines.clear();
  {
    ArcadeTemplate mission;
    ArcadeTemplateParams params;
    params.noObjectIdCheck = true;
    ASSERT_EQ(Load(text, mission, &params), LSOK);
    EXPECT_FALSE(lines.Has("were moved"));
  }
  // The check on its own: consistent, stale, and no static object.
  ArcadeTemplate mission;
  ArcadeSensor &consistent = mission.sensors.Access(0);
  consistent.idStatic = 17;
  consistent.idObject = rightId;
  consistent.position = house->Position();
  // The first check runs while the consistent trigger is the only record, so true here means that
  // nothing had to be rebound.
  EXPECT_TRUE(mission.CheckStaticObjectIds());
  ArcadeSensor &none = mission.sensors.Access(1);
  none.idObject = 99;
  ArcadeWaypoint &stale = mission.groups.Access(0).waypoints.Access(0);
  stale.idStatic = 17;
  stale.idObject = rightId + 1;
  stale.position = house->Position();
  // False reports that a stale id was found, and by the time of the return it has been corrected:
  // rightId + 1 is rightId again.
  EXPECT_FALSE(mission.CheckStaticObjectIds());
  EXPECT_EQ(stale.idObject, rightId);
  EXPECT_EQ(mission.sensors[1].idObject, 99) << "idStatic -1 is skipped";
}

TEST_F(MissionFileTest, AUnitOfARemovedClassLoadsWithAWarning) {
  ArcadeTemplate mission;
  // GoneTank is not in the configuration. The mission must still load, with an empty icon and a
  // map size of 1, and the warning gives the full path of the entry so that the unit can be found
  // in the file.
  ASSERT_EQ(Load(MissionText(11, GroupText("items=1;\n" + UnitText(0, "", "GoneTank"))), mission), LSOK);
  const ArcadeUnit &unit = mission.groups[0].units[0];
  EXPECT_TRUE(unit.icon.IsEmpty());
  EXPECT_FLOAT_EQ(unit.mapSize, 1);
  ASSERT_EQ(lines.Count("warning: /Mission/Groups/Item0/Vehicles/Item0.vehicle: Vehicle class GoneTank no longer exists"),
            1)
      << (lines.lines.empty() ? std::string() : lines.lines[0]);
}

// ---- save-game forms ----

TEST_F(MissionFileTest, TheSavedWaypointHasItsOwnForm) {
  WaypointInfo wp;
  wp.idStatic = 12;
  wp.combat = 2;
  wp.script = "go.zxs";
  wp.showWP = 2;
  wp.expCond = "ready";
  wp.effects.voice = "hello";
  // The versions lie on both sides of 9, from which showWP is stored. Below that it is left out
  // and loads as 1, so the 2 set above is lost.
  for (int version : {1, 8, 9}) {
    SCOPED_TRACE(version);
    const std::string text = SaveRecord(wp, version);
    EXPECT_EQ(text.find("idStatic"), std::string::npos);
    EXPECT_NE(text.find("combat=\"SAFE\""), std::string::npos) << text;
    EXPECT_NE(text.find("script=\"go.zxs\""), std::string::npos);
    EXPECT_EQ(text.find("showWP") != std::string::npos, version >= 9) << text;
    WaypointInfo back;
    ASSERT_EQ(LoadRecord(text, back), LSOK);
    // This form doesn't store the static id, so the 12 set above comes back as -1, the value for
    // no static object.
    EXPECT_EQ(back.idStatic, -1);
    EXPECT_EQ(back.combat, 2);
    EXPECT_EQ(FileText(back.script), "go.zxs");
    EXPECT_EQ(back.showWP, version >= 9 ? 2 : 1);
    EXPECT_EQ(FileText(back.expCond), "ready");
    EXPECT_GT(back.compiledCond.Size(), 0) << "compiled again";
    EXPECT_EQ(FileText(back.effects.voice), "hello");
  }
  WaypointInfo missing;
  lines.lines.clear();
  // A waypoint without its script and effects is refused, and without a line in the log, so the
  // return value is the only sign of it.
  EXPECT_EQ(LoadRecord("version=9;\nposition[]={1,2,3};\n", missing), LSStructure);
  // The streamed text is evaluated only if the check fails, and then there is a first line to
  // show.
  EXPECT_TRUE(lines.lines.empty()) << lines.lines[0];
  WaypointInfo broken;
  ASSERT_EQ(LoadRecord("version=9;\nposition[]={1,2,3};\nscript=\"s\";\nclass Effects\n{\ntitleType=\"BAD\";\n"
                       "class title\n{\n};\n};\n",
                       broken),
            LSOK);
  // Effects that can't be read are only logged. The waypoint counts as loaded and keeps what was
  // read outside them.
  EXPECT_EQ(FileText(broken.script), "s");
  EXPECT_TRUE(lines.Has("Error in statement: effects.SerializeSave(arEffects)"));
}

TEST_F(MissionFileTest, TheSavedEffectsReadTheOldPlayerFlagBelowVersionFive) {
  struct Case {
    std::string text;
    const char *condition;
  };
  const Case cases[] = {{"version=4;\nplayerOnly=1;\n", "thisList"}, {"version=5;\ncondition=\"c\";\n", "c"}};
  for (const Case &c : cases) {
    ArcadeEffects read;
    QIStrStream in(c.text.data(), uint32_t(c.text.size()));
    // The archive is made by hand because LoadRecord would call Serialize, the mission form, where
    // the player flag counts up to version 8. In the save-game form tested here the condition
    // takes over at version 5.
    ParamArchiveLoad ar(in);
    ASSERT_EQ(read.SerializeSave(ar), LSOK);
    EXPECT_EQ(FileText(read.condition), c.condition);
  }
}

} // namespace

namespace {

TEST_F(MissionFileTest, TheRunningMissionsTemplateLoadsFromItsFolder) {
  // The mission has to be chosen first, since the folder the file is written to is asked for
  // afterwards.
  SetMission("Tiny", "trip", "", "", "", false);
  // The class of the mission and the intro's, each with one marker.
  const auto templateClass = [](const std::string &cls, const std::string &marker) {
    return "class " + cls + "\n{\nclass Intel\n{\n};\nclass Markers\n{\nitems=1;\nclass Item0\n{\n" +
           "position[]={1,0,2};\nname=\"" + marker + "\";\ntype=\"Flag\";\n};\n};\n};\n";
  };
  const std::string file = "version=11;\n" + templateClass("Mission", "start") + templateClass("Intro", "intro");
  scope.engineScope.dir.Write(Platform::ToHostPath(FileText(GetMissionDirectory()) + "mission.zxm"), file);
  ArcadeTemplate mission;
  // A group is left in the template on purpose: the file has none, so finding no groups after the
  // parse shows that the old contents were cleared.
  mission.groups.Access(0);
  ASSERT_TRUE(ParseMissionTemplate(mission, 1));
  EXPECT_EQ(mission.groups.Size(), 0);
  // The marker is saved as "start", so finding it as "START" shows that the case of the name
  // doesn't matter.
  ASSERT_NE(mission.FindMarker("START"), nullptr);
  // The number selects the class: 1 reads "Mission" and 2 reads "Intro". The marker of the first
  // parse must be gone, as the template is replaced and not added to.
  ASSERT_TRUE(ParseMissionTemplate(mission, 2));
  EXPECT_NE(mission.FindMarker("intro"), nullptr) << "the intro's class";
  EXPECT_EQ(mission.FindMarker("start"), nullptr);
  SetMission("Tiny", "elsewhere", "", "", "", false);
  EXPECT_FALSE(ParseMissionTemplate(mission, 1)) << "no file";
  // After a failed parse the caller holds an empty template, so the earlier contents can't be
  // relied on as a fallback.
  EXPECT_EQ(mission.markers.Size(), 0) << "cleared all the same";
  // The chosen mission is global and outlives the test, so it is reset for the tests that run
  // after this one.
  SetMission("", "", "", "", "", false);
}

} // namespace
