// The configuration access commands evaluated as script text on an
// evaluator with the game's command tables: the three roots, ">>" and "/",
// "select", "inheritsFrom", the comparison of CONFIG values, their saved
// form, "getText" and "getArray", and the owner locks a value holds.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramBin.hpp"
#include "El/ParamFile/paramClassSources.hpp"
#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Commands/gameConfigCommands.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/support/tempDir.hpp"

namespace configcommandstest {

// Six own entries at the root, in this order.
const char *const MainConfig = R"(
class CfgVehicles {
  class Vehicle { speed = 10; };
  class Car : Vehicle { wheels = 4; };
};
num = 5;
txt = "$STR_X";
arr[] = {1, "a", {2, 3}};
none[] = {};
class Lone {};
)";

// "Lone" exists here and in the main configuration with different contents, so a test can tell
// which tree a path was followed in.
const char *const MissionText = "class Params { count = 2; };\nbriefing = \"Hello World\";\nclass Lone { side = 1; };\n";
const char *const CampaignText = "weaponPool = 1;\n";

// Each test gets fresh configurations, a fresh world and a fresh evaluator. The configurations,
// string table and language are global, so SetUp keeps the previous pointers and language and
// TearDown puts them back; a test that replaces the main configuration does not disturb the next
// one.
class ConfigCommandsTest : public ::testing::Test {
protected:
  // The world and the language are set before the string table is loaded, and the table before the
  // configurations are parsed, so "$STR_X" in MainConfig has its text by the time a script reads
  // it.
  void SetUp() override {
    // Set only when nothing has set it yet, so a hook that is already in place is kept.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    _previousWorld = GWorld;
    GWorld = &world;
    _previousLocalize = GParamLocalizeFunctions;
    GParamLocalizeFunctions = StringtableLocalizeHook();
    _previousLanguage = GLanguage;
    GLanguage = "English";
    // The column heading matches the language set above; STR_X gets the same text as the mission's
    // plain "briefing", so getText must give equal results for a localized and a literal string.
    const std::string csv = "LANGUAGE,English\nSTR_X,Hello World\n";
    QIStrStream table(csv.data(), uint32_t(csv.size()));
    LoadIntoStringtable("Global", table, 0.0f, true, false);
    Load(Pars(), MainConfig, "cfgtest.cpp");
    // Mission and campaign are parsed under the same file name, so their root path names are equal
    // and the path text alone does not tell the two trees apart.
    Load(MissionConfig(), MissionText, "description.ext");
    Load(CampaignConfig(), CampaignText, "description.ext");
    state = std::make_unique<GameState>();
    RegisterGameScriptCommandsWith(*state, GameScriptCommandTables());
    // Cleared last, so that whatever setup reported does not count in the tests that expect no
    // lines at all.
    lines.lines.clear();
  }
  // The evaluator goes first, while the configurations and the world it was used with still have
  // their contents. The world is cleared while GWorld still points to it, and only then is the
  // previous one restored.
  void TearDown() override {
    state.reset();
    Pars().Clear();
    MissionConfig().Clear();
    CampaignConfig().Clear();
    UnloadStringtable("Global");
    GLanguage = _previousLanguage;
    GParamLocalizeFunctions = _previousLocalize;
    world.Clear();
    GWorld = _previousWorld;
  }
  // Clears the file first, so a second call within a test replaces the contents instead of adding
  // to them. ASSERT_EQ needs a void function and leaves only this one: on a parse error the caller
  // goes on.
  static void Load(ParamFile &file, const char *text, const char *name) {
    file.Clear();
    ASSERT_EQ(file.ParseText(text, std::strlen(text), name), LSOK);
  }

  // The error is reset before the evaluation, so GetError() read afterwards belongs to this script
  // and not to an earlier one. Variables live in the mission namespace, which is how a value
  // stored there with VarSet can be named in script text.
  GameValue Eval(const char *text) {
    state->SetError(EvalOK);
    return state->Evaluate(text, nullptr, world.GetMissionNamespace());
  }
  // The reference points into the value's own data, so it must not outlive the value. Used on a
  // temporary, as in Config(Eval(...)), it is good until the end of that full expression.
  const GameDataConfig &Config(const GameValue &value) {
    EXPECT_TRUE(value.GetType() == GameConfig) << value.GetDebugText().Data();
    static const GameDataConfig none;
    // For a value of another type the cast gives null and the shared empty object is returned: the
    // test has then already failed, but the checks that follow do not dereference null.
    auto *data = dynamic_cast<const GameDataConfig *>(value.GetData());
    return data ? *data : none;
  }
  std::string Text(const char *script) { return Eval(script).GetText().Data(); }
  // The value is the empty CONFIG value.
  void ExpectEmpty(const GameValue &value) {
    // Empty means a value still of type CONFIG, with a null entry and no path names. It is not
    // nil, and it differs from a loaded value whose path names nothing: that one also has a null
    // entry but keeps its path.
    const GameDataConfig &config = Config(value);
    EXPECT_TRUE(config.GetEntry().IsNull());
    EXPECT_EQ(config.GetPath().Size(), 0);
    EXPECT_FALSE(value.IsNil());
  }

  // Takes a non-const value because the same Serialize serves saving and loading. The bytes are
  // copied by size, so a zero byte would not cut them short.
  std::string Save(GameValue &value) {
    ParamArchiveSave ar(1, state.get());
    EXPECT_EQ(value.Serialize(ar), LSOK);
    QOStrStream out;
    EXPECT_TRUE(ar.SaveStream(out, false));
    return std::string(out.Data(), out.DataSize());
  }
  // Loading takes two passes over the same archive and the same value: the first Serialize runs in
  // the archive's initial pass, the second after SetPass(2). A report made while the path is
  // walked therefore appears twice.
  GameValue LoadValue(const std::string &bytes) {
    QIStrStream in(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ParamArchiveLoad ar(in, state.get(), false);
    EXPECT_TRUE(ar.IsLoaded());
    GameValue loaded;
    EXPECT_EQ(loaded.Serialize(ar), LSOK);
    ar.SetPass(2);
    EXPECT_EQ(loaded.Serialize(ar), LSOK);
    return loaded;
  }
  // A saved value whose path is given.
  std::string SavedPath(const std::vector<const char *> &names) {
    // Only the path is filled in, the entry is not. This allows saved paths that no script step
    // would produce, such as one through a removed class or with an empty name in the middle.
    GameConfigValue payload;
    for (const char *name : names) payload.path.Add(RString(name));
    GameValue value = GameValueExt(payload);
    return Save(value);
  }

  // The lines reported while a test runs; many tests require it to be empty, to show that a lookup
  // which finds nothing is silent.
  banktest::FrameLines lines;
  World world;
  // Declared after the world, so it is also destroyed before it if TearDown has not released it
  // already.
  std::unique_ptr<GameState> state;

private:
  World *_previousWorld = nullptr;
  LocalizeStringFunctions *_previousLocalize = nullptr;
  RString _previousLanguage;
};

// ---- roots and steps ----

TEST_F(ConfigCommandsTest, RootsHaveTheRootNameAsTheirOnlyPathName) {
  struct Case {
    const char *script;
    ParamFile *file;
  } cases[] = {{"configFile", &Pars()}, {"missionConfigFile", &MissionConfig()}, {"campaignConfigFile", &CampaignConfig()}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    const GameValue root = Eval(c.script);
    const GameDataConfig &config = Config(root);
    // A root is its own owner: the entry and the class that holds it are both the file object.
    EXPECT_EQ(config.GetEntry().GetPointer(), c.file);
    EXPECT_EQ(config.GetEntry().GetClass(), c.file);
    ASSERT_EQ(config.GetPath().Size(), 1);
    // The first path name is the name the file was parsed under, not the command's name:
    // configFile gives "cfgtest.cpp".
    EXPECT_STREQ(config.GetPath()[0].Data(), c.file->GetName().Data());
  }
  EXPECT_EQ(Text("configFile"), "cfgtest.cpp");
  EXPECT_EQ(Text("missionConfigFile >> \"Params\" >> \"count\""), "description.ext/Params/count");
  EXPECT_EQ(Text("campaignConfigFile >> \"weaponPool\""), "description.ext/weaponPool");
  // An empty name matches no entry, and like other failed lookups it reports nothing.
  ExpectEmpty(Eval("configFile >> \"\""));
  EXPECT_TRUE(lines.lines.empty());
}

TEST_F(ConfigCommandsTest, StepsFollowMembersAndInheritedMembersByTheirStoredNames) {
  struct Case {
    const char *script;
    const char *text; // null: the empty value
    const char *entry;
  } cases[] = {
      {"configFile >> \"CfgVehicles\" >> \"Car\"", "cfgtest.cpp/CfgVehicles/Car", "Car"},
      {"configFile / \"cfgvehicles\" / \"car\"", "cfgtest.cpp/CfgVehicles/Car", "Car"},
      {"configFile / \"CfgVehicles\" >> \"Car\" >> \"WHEELS\"", "cfgtest.cpp/CfgVehicles/Car/wheels", "wheels"},
      // Found in the base class: the path goes on from the operand's path.
      {"configFile >> \"CfgVehicles\" >> \"Car\" >> \"SPEED\"", "cfgtest.cpp/CfgVehicles/Car/speed", "speed"},
      {"configFile >> \"CfgVehicles\" >> \"nothere\"", nullptr, nullptr},
      {"configFile >> \"CfgVehicles\" >> \"nothere\" >> \"Car\"", nullptr, nullptr},
      // Outer classes are not searched.
      {"configFile >> \"CfgVehicles\" >> \"Car\" >> \"num\"", nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    const GameValue value = Eval(c.script);
    // A name that is not found is no script error: the step gives the empty value, and further
    // steps from that stay empty too.
    EXPECT_EQ(state->GetError(), EvalOK);
    if (!c.text) {
      ExpectEmpty(value);
      continue;
    }
    EXPECT_EQ(std::string(value.GetText().Data()), c.text);
    // Stops the test here if the entry is null, since the next line dereferences it.
    ASSERT_FALSE(Config(value).GetEntry().IsNull());
    EXPECT_STREQ(Config(value).GetEntry()->GetName().Data(), c.entry);
  }
  EXPECT_TRUE(lines.lines.empty());
  // The inherited member is the base's entry, with the base as its owner.
  const GameValue speed = Eval("configFile >> \"CfgVehicles\" >> \"Car\" >> \"speed\"");
  // Path and owner differ for an inherited member: the path reads ".../Car/speed", but the owner
  // is Vehicle, where the entry is stored.
  EXPECT_STREQ(Config(speed).GetEntry().GetClass()->GetName().Data(), "Vehicle");
}

TEST_F(ConfigCommandsTest, StepFromAValueEntryIsReportedOnceAndGivesTheEmptyValue) {
  // Unlike a missing name, stepping into a value such as "num" is a misuse of the tree and is
  // reported, though the script error stays EvalOK.
  ExpectEmpty(Eval("configFile >> \"num\" >> \"x\""));
  int reports = 0;
  // The comparison adds 1 for each matching line, so a message reported twice would fail the check
  // below.
  for (const std::string &line : lines.lines) reports += line.find("is not a class ('x' accessed)") != std::string::npos;
  EXPECT_EQ(reports, 1) << testing::PrintToString(lines.lines);
  EXPECT_TRUE(lines.Has("'num")) << testing::PrintToString(lines.lines);
  EXPECT_EQ(state->GetError(), EvalOK);
}

// ---- select ----

TEST_F(ConfigCommandsTest, SelectTakesOwnEntriesByTheRoundedIndex) {
  // The own entries are CfgVehicles 0, num 1, txt 2, arr 3, none 4, Lone 5. Halves round to the
  // even neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2, "txt". -0.6 rounds to -1 and is
  // out of range. Selecting from a value entry or from the empty value gives the empty value
  // without an error, unlike a bad index into a class.
  struct Case {
    const char *script;
    const char *text; // null: the empty value
    bool error;
  } cases[] = {
      {"configFile select 0.5", "cfgtest.cpp/CfgVehicles", false},
      {"configFile select 1.5", "cfgtest.cpp/txt", false},
      {"configFile select 2.5", "cfgtest.cpp/txt", false},
      {"configFile select 5", "cfgtest.cpp/Lone", false},
      {"(configFile >> \"CfgVehicles\" >> \"Car\") select 0", "cfgtest.cpp/CfgVehicles/Car/wheels", false},
      // The own entries only: the inherited "speed" is not counted.
      {"(configFile >> \"CfgVehicles\" >> \"Car\") select 1", nullptr, true},
      {"configFile select 6", nullptr, true},
      {"configFile select -0.6", nullptr, true},
      {"configFile select 1e10", nullptr, true},
      {"(configFile >> \"num\") select 0", nullptr, false},
      {"(configFile >> \"nothere\") select 0", nullptr, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    const GameValue value = Eval(c.script);
    EXPECT_EQ(state->GetError(), c.error ? EvalGen : EvalOK);
    // An error ends the evaluation: its result is not the command's.
    if (c.error) continue;
    if (c.text) {
      EXPECT_EQ(std::string(value.GetText().Data()), c.text);
    } else {
      ExpectEmpty(value);
    }
  }
}

TEST_F(ConfigCommandsTest, SelectOutOfRangeSetsGenWithNoArgumentsAndGivesTheEmptyValue) {
  // Not a number names no entry either (rounded as a bit pattern it would
  // name the first).
  for (float index : {6.0f, -0.6f, 1e10f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(index);
    state->SetError(EvalOK);
    // Calls the command function directly, because a script evaluation that ends in an error does
    // not hand back the command's result. The arguments are evaluated before the call, including
    // the error reset inside Eval, so the error read next was set by ConfigSelect.
    ExpectEmpty(ConfigSelect(state.get(), Eval("configFile"), GameValue(index)));
    EXPECT_EQ(state->GetError(), EvalGen);
  }
}

// ---- inheritsFrom ----

TEST_F(ConfigCommandsTest, InheritsFromGivesTheBaseWithItsPathFromTheTree) {
  // The base's path is built from where the base stands in the tree, so it is
  // "CfgVehicles/Vehicle" and not a continuation of Car's path.
  const GameValue base = Eval("inheritsFrom (configFile >> \"CfgVehicles\" >> \"Car\")");
  const GameValue direct = Eval("configFile >> \"CfgVehicles\" >> \"Vehicle\"");
  EXPECT_EQ(std::string(base.GetText().Data()), "cfgtest.cpp/CfgVehicles/Vehicle");
  EXPECT_EQ(Config(base).GetEntry().GetPointer(), Config(direct).GetEntry().GetPointer());
  EXPECT_TRUE(base.IsEqualTo(direct));
  // A class without a base, a value entry, the empty value and a root all give the empty value,
  // and none of them is reported.
  for (const char *script : {"inheritsFrom (configFile >> \"Lone\")", "inheritsFrom (configFile >> \"num\")",
                             "inheritsFrom (configFile >> \"nothere\")", "inheritsFrom configFile"}) {
    SCOPED_TRACE(script);
    ExpectEmpty(Eval(script));
  }
  EXPECT_TRUE(lines.lines.empty());
}

// ---- comparison ----

TEST_F(ConfigCommandsTest, ValuesCompareByTheirPathsIgnoringCase) {
  EXPECT_TRUE(Eval("configFile >> \"CfgVehicles\"").IsEqualTo(Eval("configFile >> \"cfgvehicles\"")));
  EXPECT_TRUE(Eval("configFile / \"CfgVehicles\"").IsEqualTo(Eval("configFile >> \"CfgVehicles\"")));
  // A path that is only the beginning of another is not equal to it, and neither is a parent to
  // its child.
  EXPECT_FALSE(Eval("configFile >> \"CfgVehicles\"").IsEqualTo(Eval("configFile >> \"CfgVehicles\" >> \"Car\"")));
  EXPECT_FALSE(Eval("configFile >> \"CfgVehicles\"").IsEqualTo(Eval("configFile")));
}

// ---- saved values ----

TEST_F(ConfigCommandsTest, SavedValuesLoadBackWithTheirPathAndEntry) {
  // The "speed" path goes through Car although the entry belongs to Vehicle, so loading has to
  // search base classes just as the step commands do.
  for (const char *script : {"configFile >> \"CfgVehicles\" >> \"Car\"", "configFile >> \"num\"",
                             "configFile >> \"CfgVehicles\" >> \"Car\" >> \"speed\"", "configFile"}) {
    SCOPED_TRACE(script);
    GameValue value = Eval(script);
    const GameValue loaded = LoadValue(Save(value));
    ASSERT_TRUE(loaded.GetType() == GameConfig);
    EXPECT_EQ(std::string(loaded.GetText().Data()), std::string(value.GetText().Data()));
    // The same entry object, not an equal copy: loading follows the saved path in the
    // configuration currently in memory.
    EXPECT_EQ(Config(loaded).GetEntry().GetPointer(), Config(value).GetEntry().GetPointer());
  }
  EXPECT_TRUE(lines.lines.empty()) << testing::PrintToString(lines.lines);
}

TEST_F(ConfigCommandsTest, EmptyValueSavesOnlyItsTypeAndLoadsBackEmpty) {
  GameValue empty = Eval("configFile >> \"nothere\"");
  const std::string bytes = Save(empty);
  // The saved form is searched as text: the type must be written so that loading gives a CONFIG
  // value again, while an empty path is left out.
  EXPECT_EQ(bytes.find("path"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("type"), std::string::npos) << bytes;
  ExpectEmpty(LoadValue(bytes));
  EXPECT_TRUE(lines.lines.empty());
}

TEST_F(ConfigCommandsTest, RootNameIsComparedWithoutItsExtension) {
  // The complete line is compared, so a change to the reported file, number or expression text
  // fails this test.
  const std::string assertion =
      "error: lib/gameStateExt(1240) : Assertion failed 'CheckCompatibleConfigs(_value.path[0], Pars.GetName())'";
  struct Case {
    const char *root;
    bool reported;
  } cases[] = {{"cfgtest.bin", false}, {"CFGTEST", false}, {"other.cpp", true}, {"description.ext", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.root);
    // Cleared for each case, since the count below must cover only this case's two loading passes.
    lines.lines.clear();
    const GameValue loaded = LoadValue(SavedPath({c.root, "CfgVehicles", "Car"}));
    // Loading goes on against the main configuration all the same.
    ASSERT_FALSE(Config(loaded).GetEntry().IsNull());
    EXPECT_EQ(Config(loaded).GetEntry().GetPointer(), Config(Eval("configFile >> \"CfgVehicles\" >> \"Car\"")).GetEntry().GetPointer());
    // The root name is kept as it was saved, even when it does not match the main configuration's
    // name.
    EXPECT_EQ(Config(loaded).GetPath()[0], RString(c.root));
    // Both loading passes walk the path, and each reports.
    EXPECT_EQ(lines.Count(assertion), c.reported ? 2 : 0) << testing::PrintToString(lines.lines);
  }
  // A value of the mission's description restores against the main
  // configuration: its names lead to the main configuration's entry.
  GameValue mission = Eval("missionConfigFile >> \"Lone\"");
  // The path is description.ext/Lone. The root name is not used to choose a tree, so "Lone" is
  // found in the main configuration, while the text still shows the mission's file name.
  const GameValue loaded = LoadValue(Save(mission));
  EXPECT_EQ(Config(loaded).GetEntry().GetPointer(), Config(Eval("configFile >> \"Lone\"")).GetEntry().GetPointer());
  EXPECT_EQ(std::string(loaded.GetText().Data()), "description.ext/Lone");
}

TEST_F(ConfigCommandsTest, PathsNamingNothingLoadWithANullEntryAndKeepThePath) {
  const std::vector<std::vector<const char *>> paths = {
      {"cfgtest.cpp", "CfgVehicles", "Removed"},
      {"cfgtest.cpp", "CfgVehicles", "Removed", "speed"},
      // Nothing is looked up inside a value entry, and an empty name finds
      // nothing.
      {"cfgtest.cpp", "num", "x"},
      {"cfgtest.cpp", "arr", "x"},
      {"cfgtest.cpp", "", "CfgVehicles"},
  };
  for (const auto &names : paths) {
    SCOPED_TRACE(names.back());
    const GameValue loaded = LoadValue(SavedPath(names));
    EXPECT_TRUE(Config(loaded).GetEntry().IsNull());
    // All the names are kept, including those after the first one that was not found and the empty
    // one.
    EXPECT_EQ(Config(loaded).GetPath().Size(), int(names.size()));
    std::string joined;
    for (const char *name : names) joined += (joined.empty() ? "" : "/") + std::string(name);
    if (names[1][0] == 0) joined = "cfgtest.cpp//CfgVehicles";
    EXPECT_EQ(std::string(loaded.GetText().Data()), joined);
    // Every step from it stays empty.
    world.GetMissionNamespace()->VarSet("restored", loaded);
    // The step does not extend the kept path: starting from a null entry it gives the empty value,
    // with no path names at all.
    ExpectEmpty(Eval("restored >> \"speed\""));
  }
  EXPECT_TRUE(lines.lines.empty()) << testing::PrintToString(lines.lines);
}

TEST_F(ConfigCommandsTest, ArchiveErrorsAreReportedWithTheirStatementAndReturned) {
  // The saved data of a number is handed to a CONFIG object, so the archive's contents do not fit
  // the object reading them.
  GameValue number(1.0f);
  const std::string bytes = Save(number);
  QIStrStream in(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ParamArchiveLoad ar(in, state.get(), false);
  ASSERT_TRUE(ar.IsLoaded());
  ParamArchive sub;
  // Opens the value's inner data and calls the CONFIG object's Serialize on it directly, so its
  // return code and its report can be checked without GameValue in between.
  ASSERT_TRUE(ar.OpenSubclass("data", sub));
  Ref<GameDataConfig> config = new GameDataConfig();
  EXPECT_EQ(config->Serialize(sub), LSStructure);
  ar.CloseSubclass(sub);
  EXPECT_TRUE(lines.Has("Error in statement: base::Serialize(ar)")) << testing::PrintToString(lines.lines);
  EXPECT_TRUE(config->GetEntry().IsNull());
}

// Only a dot after the last folder or drive separator starts an extension: "my.folder\config" is
// not cut to "my". Folders count in the comparison, so "bin\config.cpp" differs from "config.cpp".
// Null equals the empty name, and ".cpp" is nothing but an extension, so it equals the empty name
// too.
TEST(CheckCompatibleConfigs, NamesAreComparedWithoutExtensionAndCase) {
  struct Case {
    const char *a, *b;
    bool same;
  } cases[] = {
      {"cfgtest.cpp", "cfgtest.bin", true},
      {"bin\\Config.cpp", "BIN\\config", true},
      {"my.folder\\config", "my.folder\\config.cpp", true},
      {"my.folder\\config", "my", false},
      {"c:config.cpp", "c:CONFIG.bin", true},
      {"bin\\config.cpp", "config.cpp", false},
      {"config.cpp", "configs.cpp", false},
      {"", nullptr, true},
      {".cpp", "", true},
  };
  for (const Case &c : cases) EXPECT_EQ(CheckCompatibleConfigs(c.a, c.b), c.same) << c.a << " " << (c.b ? c.b : "null");
}

// ---- reading ----

TEST_F(ConfigCommandsTest, GetTextReadsTextEntriesOnly) {
  // "$STR_X" comes back as the string table's text. Numbers, classes, arrays and missing entries
  // give an empty string rather than a conversion, an error or a report.
  struct Case {
    const char *script;
    const char *text;
  } cases[] = {
      {"getText (configFile >> \"txt\")", "Hello World"},
      {"getText (missionConfigFile >> \"briefing\")", "Hello World"},
      {"getText (configFile >> \"num\")", ""},
      {"getText (configFile >> \"Lone\")", ""},
      {"getText (configFile >> \"arr\")", ""},
      {"getText (configFile >> \"nothere\")", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    const GameValue value = Eval(c.script);
    ASSERT_TRUE(value.GetType() == GameString);
    // Guards against a null Data(), from which a std::string must not be built.
    EXPECT_EQ(std::string(value.GetString().Data() ? value.GetString().Data() : ""), c.text);
  }
  EXPECT_TRUE(lines.lines.empty()) << testing::PrintToString(lines.lines);
}

TEST_F(ConfigCommandsTest, GetArrayConvertsNestedArrays) {
  struct Case {
    // Anything that is not an array gives an empty array, the same result as for "none", which
    // really is empty.
    const char *script;
    const char *text;
  } cases[] = {
      {"getArray (configFile >> \"arr\")", "[1,\"a\",[2,3]]"},
      {"getArray (configFile >> \"none\")", "[]"},
      {"getArray (configFile >> \"txt\")", "[]"},
      {"getArray (configFile >> \"Lone\")", "[]"},
      {"getArray (configFile >> \"nothere\")", "[]"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.script);
    const GameValue value = Eval(c.script);
    ASSERT_TRUE(value.GetType() == GameArray);
    EXPECT_EQ(std::string(value.GetText().Data()), c.text);
  }
  const GameValue arr = Eval("getArray (configFile >> \"arr\")");
  ASSERT_EQ(arr.GetArray().Size(), 3);
  // The element types are checked as well as the text: numbers become scalars, and the inner
  // braces become an array of their own.
  EXPECT_TRUE(arr.GetArray()[0].GetType() == GameScalar);
  EXPECT_TRUE(arr.GetArray()[1].GetType() == GameString);
  EXPECT_TRUE(arr.GetArray()[2].GetType() == GameArray);
}

TEST_F(ConfigCommandsTest, GetArrayOfTheDeepestNestingTheReaderTakes) {
  // Builds depth pairs of braces inside the array's own pair: nested(2) gives deep[] = {{{7}}},
  // three arrays around the 7.
  auto nested = [](int depth) {
    std::string text = "deep[] = {";
    for (int i = 0; i < depth; ++i) text += "{";
    text += "7";
    for (int i = 0; i < depth; ++i) text += "}";
    return text + "};\n";
  };
  // The reader bounds the nesting: find its deepest array.
  int deepest = ParamMaxNestingDepth + 1;
  // Searches downwards from one above the limit, so the first text that parses is the deepest one.
  // The assertion ends the loop if none parses, and each attempt uses a new file, so a failed
  // parse leaves nothing behind for the next.
  for (;; --deepest) {
    ASSERT_GT(deepest, 0);
    ParamFile probe;
    const std::string text = nested(deepest);
    if (probe.ParseText(text.data(), text.size(), "deep.cpp") == LSOK) break;
  }
  EXPECT_GE(deepest, ParamMaxNestingDepth - 2);
  const std::string text = nested(deepest);
  Load(Pars(), text.c_str(), "cfgtest.cpp");
  GameValue value = Eval("getArray (configFile >> \"deep\")");
  int depth = 0;
  // Points into value's nested arrays, so value must stay alive and unchanged during the walk.
  const GameValue *at = &value;
  while (at->GetType() == GameArray && at->GetArray().Size() == 1) {
    at = &at->GetArray()[0];
    ++depth;
  }
  // One more than deepest, because the array's own braces come on top of the nested pairs.
  EXPECT_EQ(depth, deepest + 1);
  EXPECT_EQ(at->GetScalar(), 7.0f);
}

// ---- owner locks ----

TEST_F(ConfigCommandsTest, ValuesKeepAStreamedClassLockedUntilTheLastIsReleased) {
  // The main configuration in binary form, its classes loaded when first
  // reached and unloadable again while nothing locks them.
  testsupport::TempDir dir;
  // Creates an empty file to get a path; the save below fills it.
  const std::string path = dir.Write("cfgtest.bin", "");
  ASSERT_TRUE(ParamFileSaveBin(Pars(), path.c_str()));
  Pars().Clear();
  // Names the binary file again as the place to read classes from, because after loading, "Lone"
  // is still a placeholder without its contents.
  Ref<IParamClassSource> owner = new ParamClassOwnerFilename(RString("main"), &Pars(), path.c_str());
  ASSERT_EQ(ParamFileLoadBin(Pars(), path.c_str(), owner.GetRef()), LSOK);
  ASSERT_TRUE(Pars().EntryAt(Pars().FindIndex("Lone"))->IsPlaceholder());
  // A plain pointer that holds no lock, declared outside the block so that the count can still be
  // read after the values are gone.
  ParamClass *lone = nullptr;
  {
    GameValue value = Eval("configFile >> \"Lone\"");
    lone = Config(value).GetEntry().GetClass();
    ASSERT_NE(lone, nullptr);
    EXPECT_FALSE(Pars().EntryAt(Pars().FindIndex("Lone"))->IsPlaceholder());
    // Exactly one lock, the value's own: nothing left over from the evaluation keeps another.
    EXPECT_EQ(lone->GetLockCount(), 1);
    GameValue copy;
    // A duplicate takes its own lock, so either value may be released first without the class
    // becoming unloadable.
    copy.Duplicate(value);
    EXPECT_EQ(lone->GetLockCount(), 2);
    world.GetMissionNamespace()->VarSet("held", value);
    // Overwriting the variable drops what it held; a lock kept there would show in the count of 0
    // after the block.
    world.GetMissionNamespace()->VarSet("held", GameValue());
    // Locked, the class is not among those the file may unload.
    EXPECT_EQ(Pars().GetUnloadCount(), 0);
    EXPECT_EQ(Pars().FreeOneClass(), 0u);
  }
  // Both values ended with the block. The class is unlocked but still in memory, which is why lone
  // may be read here; after FreeOneClass below it may not.
  EXPECT_EQ(lone->GetLockCount(), 0);
  EXPECT_EQ(Pars().GetUnloadCount(), 1);
  EXPECT_EQ(Pars().FreeOneClass(), 200u);
  // Unloading puts the placeholder back, so the entry keeps its place in the file and the class
  // can be loaded again when it is next reached.
  EXPECT_TRUE(Pars().EntryAt(Pars().FindIndex("Lone"))->IsPlaceholder());
}

TEST_F(ConfigCommandsTest, ConfigNameIsTheEntryNameAsSpelled) {
  // Asked for as "car", the name comes back as the configuration spells it; the empty value has no
  // name and gives an empty string.
  EXPECT_EQ(Eval("configName (configFile >> \"CfgVehicles\" >> \"car\")").GetString(), RString("Car"));
  EXPECT_EQ(Eval("configName (configFile >> \"CfgVehicles\" >> \"nosuch\")").GetString(), RString(""));
}

} // namespace configcommandstest
