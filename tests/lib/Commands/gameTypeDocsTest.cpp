// The last binary documentation array, the type and array-format
// documentation, their registration into an evaluator and the reference
// that names types by them, and the module's start-up nodes.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "El/Evaluator/commandDocs.hpp"
#include "El/Evaluator/coreCommands.hpp"
#include "Es/Framework/appInit.hpp"
#include "lib/Commands/gameCommandDocs.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameTypeDocs.hpp"
#include "tests/lib/Commands/commandDocsFixture.hpp"
#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"

namespace gametypedocstest {

using commanddocstest::Text;
using commanddocstest::TypeText;
using commanddocstest::UseCoreCommands;

// Row n (from 1) of the last binary array.
const CommandDocRow &Row(int n) { return GameBinaryCommandDocs4()[n - 1]; }

// Pins the last binary array row by row: the names in order, the types that were filled in, and
// how many rows return which result. A row added, dropped or moved shifts the numbers that Row(n)
// uses in the later checks too, so both tests need updating together.
TEST(LastBinaryDocs, NamesAndTypesInOrder) {
  // Names repeat where an operator or command has several operand forms: "==" stands at rows 4,
  // 63, 65, 140 and 144. A name therefore does not identify a row, and the tests go by position
  // instead.
  const char *const names[] = {
      ">>", "/", "select", "==", "!=", "kbAddDatabase", "kbAddDatabaseTargets", "kbAddTopic", "kbRemoveTopic",
      "kbTell", "kbReact", "kbWasSaid", "kbHasTopic", "drawIcon", "drawLine", "drawArrow", "drawEllipse",
      "drawRectangle", "posScreenToWorld", "posWorldToScreen", "ctrlEnable", "ctrlShow", "ctrlSetText",
      "ctrlSetFont", "ctrlSetFontHeight", "ctrlSetFontH1", "ctrlSetFontH2", "ctrlSetFontH3", "ctrlSetFontH4",
      "ctrlSetFontH5", "ctrlSetFontH6", "ctrlSetFontP", "ctrlSetFontH1B", "ctrlSetFontH2B", "ctrlSetFontH3B",
      "ctrlSetFontH4B", "ctrlSetFontH5B", "ctrlSetFontH6B", "ctrlSetFontPB", "ctrlSetFontHeightH1",
      "ctrlSetFontHeightH2", "ctrlSetFontHeightH3", "ctrlSetFontHeightH4", "ctrlSetFontHeightH5",
      "ctrlSetFontHeightH6", "ctrlSetFontP", "ctrlSetPosition", "ctrlSetScale", "ctrlSetAutoScrollSpeed",
      "ctrlSetAutoScrollDelay", "ctrlSetAutoScrollRewind", "ctrlSetFade", "ctrlCommit", "displayCtrl",
      "ctrlSetBackgroundColor", "ctrlSetForegroundColor", "ctrlSetTextColor", "ctrlSetActiveColor",
      "ctrlSetTooltip", "ctrlSetTooltipColorText", "ctrlSetTooltipColorBox", "ctrlSetTooltipColorShade", "==", "!=",
      "==", "!=", "createDisplay", "closeDisplay", "htmlLoad", "ctrlSetStructuredText", "ctrlSetEventHandler",
      "displaySetEventHandler", "commandFSM", "doFSM", "execVM", "skill", "setSkill", "lbSetCurSel", "lbAdd",
      "lbDelete", "lbText", "lbData", "lbSetData", "lbValue", "lbSetValue", "lbPicture", "lbSetPicture", "lbColor",
      "lbSetColor", "lbIsSelected", "lbSetSelected", "lnbSetCurSelRow", "lnbSetColumnsPos", "lnbAddColumn",
      "lnbDeleteColumn", "lnbAddRow", "lnbDeleteRow", "lnbText", "lnbSetText", "lnbData", "lnbSetData", "lnbValue",
      "lnbSetValue", "lnbPicture", "lnbSetPicture", "lnbColor", "lnbSetColor", "buttonSetAction",
      "sliderSetPosition", "sliderSetRange", "sliderSetSpeed", "ctrlMapAnimAdd", "ctrlMapScreenToWorld",
      "ctrlMapWorldToScreen", "createMissionDisplay", "progressSetPosition", "ctrlAddEventHandler",
      "ctrlRemoveEventHandler", "ctrlRemoveAllEventHandlers", "displayAddEventHandler", "displayRemoveEventHandler",
      "displayRemoveAllEventHandlers", "saveStatus", "loadStatus", "saveIdentity", "loadIdentity", "animate",
      "animationPhase", "setSkill", "setObjectTexture", "nearestObject", "nearestObject", "saveConfig", "openClass",
      "addClass", "addClass", "deleteClass", "getValue", "addValue", "==", "!=", "addTeamMember",
      "removeTeamMember", "==", "!=", "addResources", "deleteResources", "setFormation", "setFromEditor",
      "setVariable", "getVariable", "setLeader", "forEachMember", "forEachMemberTeam", "forEachMemberAgent",
      "setCombatMode", "diag_debugFSM", "vonSay", "diag_setCombatMode",
  };
  std::span<const CommandDocRow> rows = GameBinaryCommandDocs4();
  // The sizes must agree before the loop, because names[i] is read with an index bounded by the
  // number of rows. A fatal assertion stops the test here instead of reading past the literal
  // list.
  ASSERT_EQ(rows.size(), std::size(names));
  std::map<std::string, int> results;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Failures report the row number counted from 1, the same numbering that Row(n) takes, so a
    // reported 73 can be looked up directly as Row(73).
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(Text(rows[i]._name), names[i]);
    // Every type was copied from a constant that existed when the row was made.
    EXPECT_FALSE(rows[i]._retType.IsEmpty());
    EXPECT_FALSE(rows[i]._leftType.IsEmpty());
    EXPECT_FALSE(rows[i]._rightType.IsEmpty());
    // Operator [] creates a missing counter as 0, so the map ends up with just the result types
    // that occur. An unexpected type then shows up as an extra key in the comparison below.
    ++results[TypeText(rows[i]._retType)];
    // Only the first two rows, ">>" and "/", have the "compare" priority. The "==" and "!=" rows
    // of this array are expected under "function" like the named commands.
    EXPECT_EQ(Text(rows[i]._priorityName), i < 2 ? "compare" : "function");
    EXPECT_EQ(Text(rows[i]._exampleResult), "");
    EXPECT_EQ(Text(rows[i]._changed), "");
  }
  // The counts add up to the 159 rows: 106 + 19 + 9 + 6 + 6 + 3 + 3 + 2 + 2 + 1 + 1 + 1. Changing
  // the result type of one row moves one count down and another up, so two numbers change here.
  const std::map<std::string, int> expected = {
      {"NOTHING", 106}, {"BOOL", 19}, {"SCALAR", 9}, {"ARRAY", 6},  {"STRING", 6},  {"CONFIG", 3},
      {"FILE", 3},      {"OBJECT", 2}, {"ANY", 2},   {"CONTROL", 1}, {"SCRIPT", 1}, {"DISPLAY", 1},
  };
  EXPECT_EQ(results, expected);
  // Spot checks on operand types, which the loop above only tests for being present. Rows 73 and
  // 74 are commandFSM and doFSM, 153 to 155 the three forEachMember commands, 133 saveConfig and
  // 142 addTeamMember.
  for (int n : {73, 74}) EXPECT_EQ(Row(n)._leftType, GameObjectOrArray()) << n;
  for (int n : {153, 154, 155}) EXPECT_EQ(Row(n)._leftType, GameCode) << n;
  EXPECT_EQ(Row(133)._leftType, GameFile);
  EXPECT_EQ(Row(142)._rightType, GameTeamMember);
  EXPECT_EQ(Text(Row(10)._rightName),
            "[receiver, topic, sentence id, [argument name, argument value, argument text, argument speech], ...]");
  EXPECT_EQ(Text(Row(55)._leftName), "display");
}

// Checks the prose of the rows by collecting the row numbers whose text is missing and comparing
// them as sets, so a failure prints which rows differ and not just that a total is off.
TEST(LastBinaryDocs, TextsAndVersions) {
  int since5501 = 0, since250 = 0;
  std::set<int> noExample, noDescription, noSince;
  // The bound is the row count that the previous test pins. Row(n) subtracts one and indexes
  // without checking n, so this number has to follow the size of the array.
  for (int n = 1; n <= 159; ++n) {
    const std::string since = Text(Row(n)._since);
    since5501 += since == "5501";
    since250 += since == "2.50";
    if (since.empty()) noSince.insert(n);
    if (Row(n)._example.IsEmpty()) noExample.insert(n);
    if (Row(n)._description.IsEmpty()) noDescription.insert(n);
  }
  // The two versions counted cover 28 + 38 = 66 rows. Two more rows have no version, which leaves
  // 91 rows with some other version that is not checked here.
  EXPECT_EQ(since5501, 28);
  EXPECT_EQ(since250, 38);
  EXPECT_EQ(noSince, (std::set<int>{156, 157}));
  // Rows that have no example: the nine listed singly plus the ranges 8 to 20, 63 to 66 and 151 to
  // 155, which makes 31 in total. Giving one of these rows an example means taking its number out
  // of this set.
  std::set<int> empty = {4, 5, 113, 114, 130, 140, 141, 158, 159};
  for (int n = 8; n <= 20; ++n) empty.insert(n);
  for (int n = 63; n <= 66; ++n) empty.insert(n);
  for (int n = 151; n <= 155; ++n) empty.insert(n);
  EXPECT_EQ(noExample, empty);
  EXPECT_EQ(noDescription, std::set<int>{130});

  // One row whose texts are compared in full. The row number is the key because the name would be
  // ambiguous: rows 32 and 46 have the same name but different implementations.
  struct Quoted {
    int row;
    const char *description;
    const char *example;
  };
  // The strings are compared exactly as stored, markup included. Row 133 therefore expects &lt;
  // and &gt; around the user name, and row 55 expects the <ar> tags to be there. Row 159 has a
  // description and an empty example.
  const Quoted quoted[] = {
      {1, "Returns subentry of config entry with given name.", "configFile >> \"CfgVehicles\""},
      {2, "Returns subentry of config entry with given name (alias for >>).", "configFile / \"CfgVehicles\""},
      {46, "Sets P font size of given HTML control.", "_control ctrlSetFontHeightP 0.05"},
      {55, "Sets background color of given control. Color is in format <ar>Color</ar>.",
       "_control ctrlSetBackgroundColor [1, 0, 0, 1]"},
      {75,
       "Compile and execute function (zxf). Argument is passed to the script as local variable _this. The function "
       "is first searched in the mission folder, then in the campaign scripts folder and finally in the global "
       "scripts folder.",
       "player execVM \"test.zxf\""},
      {133, "Save config file. Filename cannot contain any path. File is created in Users\\&lt;username&gt;\\Config.",
       "_file saveConfig \"test.cfg\""},
      {156,
       "Sets the team member's combat mode (engagement rules). Mode can be one of: \"BLUE\" (Never fire), \"GREEN\" "
       "(Hold fire - defend only), \"WHITE\" (Hold fire, engage at will), \"YELLOW\" (Fire at will) or \"RED\" (Fire "
       "at will, engage at will).",
       "(teamMember agent1) setCombatMode \"BLUE\""},
      {159, "temporary debugging command", ""},
  };
  for (const Quoted &q : quoted) {
    SCOPED_TRACE(q.row);
    EXPECT_EQ(Text(Row(q.row)._description), q.description);
    EXPECT_EQ(Text(Row(q.row)._example), q.example);
  }
  // Rows 1 and 2 share one implementation name, in line with the description of "/" as an alias
  // for ">>".
  const std::pair<int, const char *> implementations[] = {
      {1, "ConfigGetEntry"}, {2, "ConfigGetEntry"}, {32, "UICtrlSetFontP"}, {46, "UICtrlSetFontHeightP"},
      {133, "ConfigSave"}, {157, "Diag_DebugFSMToggle"}, {159, "ObjSetCombatModeMajor"}};
  for (const auto &[row, name] : implementations) EXPECT_EQ(Text(Row(row)._implementationName), name) << row;
}

// The categories over the game's eight arrays.
TEST(LastBinaryDocs, CategoriesOverAllArrays) {
  // Counting by category text catches a misspelt or changed category in one of the arrays: it
  // would appear as a new key or as a count that is one too low.
  std::map<std::string, int> counts;
  int rows = 0;
  for (std::span<const CommandDocRow> array : GameCommandDocArrays())
    for (const CommandDocRow &row : array) ++counts[Text(row._category)], ++rows;
  // The total is checked separately from the split. The nine expected counts add up to the same
  // 1097, so moving a row between categories breaks just the map, while adding a row breaks both
  // checks.
  EXPECT_EQ(rows, 1097);
  const std::map<std::string, int> expected = {
      {"VRN", 747},  {"VRN PC", 177}, {"Vendrask", 88}, {"Agents", 30},   {"Debug", 16},
      {"Files", 12}, {"Debug PC", 12}, {"Hierarchy", 9}, {"PXM", 6},
  };
  EXPECT_EQ(counts, expected);
}

// Compares the type rows by position, so the order of the table is part of what is pinned. The
// order also matters to ListsEndWithTheGameRows, which expects the same sequence in the evaluator.
TEST(GameTypeDocs, TypeRows) {
  // What is expected of one type row. The description is reduced to whether there is one, so its
  // wording can change without touching this test, except for the row that is quoted at the end.
  struct Case {
    GameType type;
    const char *name;
    bool described;
    const char *category;
  };
  // Single types and sets of two types are both rows of this table. A set such as GameArray |
  // GameObject needs its own row to have a readable name like "Object or Array".
  const Case cases[] = {
      {GameObject, "Object", true, "VRN"},
      {GameVector, "Vector", false, "VRN"},
      {GameTrans, "Transformation", false, "VRN"},
      {GameOrient, "Orientation", false, "VRN"},
      {GameSide, "Side", true, "VRN"},
      {GameGroup, "Group", true, "VRN"},
      {GameText, "Structured text", false, "VRN"},
      {GameScript, "Script", false, "VRN"},
      {GameTarget, "Target", false, "VRN"},
      {GameArray | GameObject, "Object or Array", true, "VRN"},
      {GameString | GameObject, "Object or String", true, "VRN"},
      {GameString | GameText, "Text or String", true, "VRN"},
      {GameGroup | GameObject, "Object or Group", true, "VRN"},
      {GameConfig, "Config", true, "VRN PC"},
      {GameDisplay, "Display", true, "VRN PC"},
      {GameControl, "Control", true, "VRN PC"},
      {GameFile, "File", true, "Files"},
      {GameTeamMember, "Team member", true, "Agents"},
      {GameHierarchyItem, "Hierarchy item", true, "Hierarchy"},
  };
  std::span<const ScriptTypeEntry> rows = GameScriptTypeDocs();
  ASSERT_EQ(rows.size(), std::size(cases));
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    // Sets compare regardless of the order they were formed in.
    EXPECT_TRUE(rows[i]._type == cases[i].type);
    EXPECT_EQ(Text(rows[i]._readableName), cases[i].name);
    // Compares two truth values, so the test fails both when a described type loses its text and
    // when one marked false, such as Vector, gains one.
    EXPECT_EQ(!rows[i]._description.IsEmpty(), cases[i].described);
    EXPECT_EQ(Text(rows[i]._category), cases[i].category);
  }
  // Index 12 is the thirteenth row, "Object or Group", the last of the four sets. Inserting a row
  // before it means moving this index as well.
  EXPECT_EQ(Text(rows[12]._description), "Object or group. If you pass a group, its leader is considered.");
}

TEST(GameTypeDocs, ArrayFormats) {
  const std::pair<const char *, const char *> formats[] = {
      {"Position", "[x,z] or [x,z,y]"}, {"PositionASL", "[x,z,y]"}, {"Position2D", "[x,z]"},
      {"Waypoint", "[group,index]"},    {"Color", "[r, g, b, a]"},   {"ParticleArray", nullptr},
  };
  std::span<const CompoundTypeRow> rows = GameArrayFormatDocs();
  ASSERT_EQ(rows.size(), std::size(formats));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(Text(rows[i]._name), formats[i].first);
    // The null format belongs to ParticleArray, whose long text is not repeated in the table. It
    // is checked by its beginning at the end of the test instead.
    if (formats[i].second) EXPECT_EQ(Text(rows[i]._format), formats[i].second);
    EXPECT_EQ(Text(rows[i]._category), "VRN");
  }
  const std::string particle = Text(rows[5]._description);
  // The long description is pinned by its length, its beginning, its end and one piece from the
  // middle, which avoids quoting it whole. An edit that changes its length has to update this
  // number.
  EXPECT_EQ(particle.size(), 1907u);
  // rfind with position 0 can match only at the very start, so a result of 0 means that the text
  // begins with this phrase.
  EXPECT_EQ(particle.rfind("Global parameters: ShapeName", 0), 0u);
  // The quoted ending is 41 characters long, so the comparison starts at 1907 - 41 = 1866. The
  // number must change along with the quoted text.
  EXPECT_EQ(particle.substr(particle.size() - 41), "Object - Object to bind this particle to.");
  EXPECT_NE(particle.find("&lt;0, RandomDirectionIntensity&gt;"), std::string::npos);
  EXPECT_EQ(Text(rows[5]._format).rfind("[ShapeName, AnimationName, Type,", 0), 0u);
}

// Every text the reference writes as it is, and every example, stands as an
// XML fragment.
TEST(GameTypeDocs, EveryTextIsWellFormedMarkup) {
  testsupport::TempDir dir;
  // An XML document must have exactly one root element, so the many fragments are wrapped in a
  // common one before they are handed to the parser.
  std::string document = "<texts>\n";
  // The text goes in without escaping on purpose of the check: a bare "<" or "&" or an unclosed
  // tag in a row makes the whole document malformed, while &lt; and balanced tags pass.
  auto add = [&](const RString &text) { document += "<text>" + Text(text) + "</text>\n"; };
  for (const CommandDocRow &row : GameBinaryCommandDocs4()) add(row._description), add(row._example);
  for (const ScriptTypeEntry &row : GameScriptTypeDocs()) add(row._description);
  for (const CompoundTypeRow &row : GameArrayFormatDocs()) add(row._format), add(row._description);
  document += "</texts>\n";
  const std::string file = dir.Write("texts.xml", document);
  testsupport::RunResult lint = testsupport::RunProgram("/usr/bin/xmllint", {"--noout", file}, dir / "");
  // An exit code of -1 is taken as the program not having run, and the test is skipped. Other
  // nonzero codes count as a failure, with the parser's messages printed.
  if (lint.exitCode == -1) GTEST_SKIP() << "xmllint is not installed";
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
}

// Gives a test an evaluator with the game's tables registered, and remembers how many type and
// format rows it had before that. Those counts are the indexes at which the game's own rows begin.
class GameDocRegistration : public ::testing::Test {
protected:
  void SetUp() override {
    UseCoreCommands();
    state = std::make_unique<GameState>();
    // Both sizes have to be read between making the evaluator and registering the tables. Read
    // later, they would include the game's rows, and ownTypes + i would point past them.
    ownTypes = state->GetTypeDocs().Size();
    ownFormats = state->GetCompoundTypeRows().Size();
    RegisterGameScriptCommandsWith(*state, GameScriptCommandTables());
  }
  std::unique_ptr<GameState> state;
  int ownTypes = 0, ownFormats = 0;
};

TEST_F(GameDocRegistration, ListsEndWithTheGameRows) {
  const AutoArray<CommandDocRow> &docs = state->GetCommandDocs();
  std::span<const CommandDocRow> last = GameBinaryCommandDocs4();
  // Guards the subtraction below: with fewer rows in the evaluator than in the array, from would
  // be negative and the loop would index before the start of the list.
  ASSERT_GE(docs.Size(), int(last.size()));
  // Counts back from the end because other command rows stand in front. With 159 rows in the
  // array, the first one compared is at docs.Size() - 159.
  const int from = docs.Size() - int(last.size());
  for (size_t i = 0; i < last.size(); ++i) {
    EXPECT_EQ(Text(docs[from + int(i)]._name), Text(last[i]._name));
    EXPECT_TRUE(docs[from + int(i)]._leftType == last[i]._leftType);
  }
  const AutoArray<ScriptTypeEntry> &types = state->GetTypeDocs();
  // An exact sum, unlike the lower bound for commands: registration must add each game type row
  // once, with nothing merged into the evaluator's own rows or left out.
  ASSERT_EQ(types.Size(), ownTypes + GameScriptTypeDocCount);
  for (int i = 0; i < GameScriptTypeDocCount; ++i)
    EXPECT_EQ(Text(types[ownTypes + i]._readableName), Text(GameScriptTypeDocs()[i]._readableName));
  const AutoArray<CompoundTypeRow> &formats = state->GetCompoundTypeRows();
  ASSERT_EQ(formats.Size(), ownFormats + GameArrayFormatDocCount);
  for (int i = 0; i < GameArrayFormatDocCount; ++i)
    EXPECT_EQ(Text(formats[ownFormats + i]._name), Text(GameArrayFormatDocs()[i]._name));
}

// The evaluator keeps copies: clearing the rows handed over leaves its texts.
TEST(GameDocCopies, ClearedRowsLeaveTheListAlone) {
  UseCoreCommands();
  // Private vectors stand in for the shared tables, since the test is going to blank the rows and
  // must not do that to the tables other tests read.
  std::vector<ScriptTypeEntry> types(GameScriptTypeDocs().begin(), GameScriptTypeDocs().end());
  std::vector<CompoundTypeRow> formats(GameArrayFormatDocs().begin(), GameArrayFormatDocs().end());
  std::vector<CommandDocRow> docs(GameBinaryCommandDocs4().begin(), GameBinaryCommandDocs4().end());
  // The span points into docs, so that vector must stay alive and must not be resized while the
  // tables are in use. The test later overwrites fields in place, which keeps the span valid.
  const std::span<const CommandDocRow> arrays[] = {docs};
  GameScriptTables tables;
  tables.commandDocs = arrays;
  tables.typeDocs = types;
  tables.compoundTypeDocs = formats;
  GameState state;
  const int ownTypes = state.GetTypeDocs().Size(), ownFormats = state.GetCompoundTypeRows().Size();
  const int ownDocs = state.GetCommandDocs().Size();
  RegisterGameScriptCommandsWith(state, tables);
  // The texts are cleared after registration, when the evaluator should no longer depend on them.
  // Had it kept pointers to these rows, the checks below would find empty strings.
  for (ScriptTypeEntry &row : types) row._readableName = row._description = row._category = RString();
  for (CompoundTypeRow &row : formats) row._name = row._format = row._description = row._category = RString();
  for (CommandDocRow &row : docs) row._name = row._description = RString();
  EXPECT_EQ(Text(state.GetTypeDocs()[ownTypes]._readableName), "Object");
  // The offset 5 picks the sixth format row, ParticleArray, so the last of the added rows is
  // checked here and not just the first.
  EXPECT_EQ(Text(state.GetCompoundTypeRows()[ownFormats + 5]._name), "ParticleArray");
  EXPECT_EQ(Text(state.GetCommandDocs()[ownDocs]._name), ">>");
  EXPECT_EQ(Text(state.GetCommandDocs()[ownDocs]._description), "Returns subentry of config entry with given name.");
}

// The entry of the reference that holds all of the parts given.
std::string FindEntry(const std::string &text, std::initializer_list<std::string> parts) {
  // Visits the command entries in file order. The search resumes at at + 1 because starting again
  // at at would find the same tag forever. The entry is cut just before its closing tag, so parts
  // of the next command cannot match.
  for (size_t at = text.find("\t<command letter="); at != std::string::npos; at = text.find("\t<command letter=", at + 1)) {
    const std::string entry = text.substr(at, text.find("</command>", at) - at);
    bool all = true;
    for (const std::string &part : parts) all = all && entry.find(part) != std::string::npos;
    // The first entry that holds the parts wins. If none does, the result is an empty string, in
    // which later searches for a tag find nothing, so the checks that expect a tag fail.
    if (all) return entry;
  }
  return std::string();
}

TEST_F(GameDocRegistration, TheReferenceNamesTypesByTheTypeRows) {
  // A set formed in the other order is named by the equal row.
  CommandDocRow extra;
  extra._retType = GameNothing;
  extra._name = "testFormation";
  extra._leftType = GameGroup | GameObject;
  extra._rightType = GameString;
  extra._category = "Test";
  // The extra row is added after the game's tables but before the reference is written, so it goes
  // through the same naming of types as the registered commands.
  state->AddCommandDoc(extra);
  testsupport::TempDir dir;
  const std::string file = dir / "comref.xml";
  ASSERT_TRUE(WriteComRef(*state, file.c_str()));
  const std::string text = testsupport::TempDir::Read(file);
  EXPECT_NE(FindEntry(text, {"<name>commandFSM</name>"}).find("<lopertype>Object or Array</lopertype>"),
            std::string::npos);
  EXPECT_NE(FindEntry(text, {"<name>testFormation</name>"}).find("<lopertype>Object or Group</lopertype>"),
            std::string::npos);
  // The element is expected even though there is no name to put in it. This differs from exResult
  // and changed, which disappear when they are empty.
  EXPECT_NE(FindEntry(text, {"<name>setCaptive</name>"}).find("<ropertype></ropertype>"), std::string::npos);
  const std::string save = FindEntry(text, {"<name>saveConfig</name>"});
  EXPECT_NE(save.find("<category>Files</category>"), std::string::npos) << save;
  EXPECT_NE(save.find("<lopertype>File</lopertype>"), std::string::npos) << save;
  const std::string debug = FindEntry(text, {"<name>diag_setCombatMode</name>"});
  EXPECT_NE(debug.find("<category>Debug</category>"), std::string::npos) << debug;
  // Empty example results and changed fields are left out.
  EXPECT_EQ(debug.find("<exResult>"), std::string::npos);
  EXPECT_EQ(debug.find("<changed>"), std::string::npos);
  EXPECT_NE(text.find("<name>ParticleArray</name>"), std::string::npos);
  testsupport::RunResult lint = testsupport::RunProgram("/usr/bin/xmllint", {"--noout", file}, dir / "");
  if (lint.exitCode == -1) GTEST_SKIP() << "xmllint is not installed";
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
}

// The module's two start-up nodes are in the global list; the late one
// changes nothing.
TEST(GameScriptStartUp, TwoNodesAndALateOneThatDoesNothing) {
  std::map<AppInitNode::Function, int32_t> found;
  const AppInitLinks *sentinel = GAppInitFunctions.Sentinel();
  // The list is circular: the walk starts after the sentinel and ends on reaching it again. The
  // test for null also ends the loop if a link has not been set.
  for (const AppInitLinks *at = sentinel->next; at && at != sentinel; at = at->next) {
    const auto *node = static_cast<const AppInitNode *>(at);
    if (node->function == &RegisterGameScriptCommands || node->function == &GameScriptCommandsLateStartUp)
      found[node->function] = node->priority;
  }
  // Looking up a function that was not found creates an entry of 0, which differs from both 2 and
  // 1000, so a missing node fails here without a separate check.
  EXPECT_EQ(found[&RegisterGameScriptCommands], 2);
  EXPECT_EQ(found[&GameScriptCommandsLateStartUp], 1000);

  UseCoreCommands();
  GameState state;
  RegisterGameScriptCommandsWith(state, GameScriptCommandTables());
  ASSERT_EQ(state.GetNamespaces().Size(), 1);
  EXPECT_EQ(state.GetNamespaces()[0], &UINamespace());
  // The sizes are taken after registration and compared again after the late function has run, so
  // a second registration of the same rows would show as larger lists.
  const int docs = state.GetCommandDocs().Size(), types = state.GetTypeDocs().Size();
  const int formats = state.GetCompoundTypeRows().Size();
  GameScriptCommandsLateStartUp();
  EXPECT_EQ(state.GetCommandDocs().Size(), docs);
  EXPECT_EQ(state.GetTypeDocs().Size(), types);
  EXPECT_EQ(state.GetCompoundTypeRows().Size(), formats);
}

} // namespace gametypedocstest
