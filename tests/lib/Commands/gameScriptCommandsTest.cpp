// The game's script types after registration, the module's statics, the
// registration itself on fixture tables, the command sleep in scheduled
// scripts and in plain evaluations, and sleeping items saved and loaded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/scriptVM.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/scriptSleep.hpp"
#include "lib/World/glob.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// Type names as a fixture string table gives them.
class ScriptTablesStrings : public LocalizeStringFunctions {
public:
  // Swaps itself in as the evaluator's global string table and keeps the one it replaced, which
  // the destructor puts back. Nested instances must therefore end in reverse order of their
  // creation, as locals do.
  ScriptTablesStrings() : _previous(GEvaluatorLocalizeFunctions) { GEvaluatorLocalizeFunctions = this; }
  ~ScriptTablesStrings() override { GEvaluatorLocalizeFunctions = _previous; }
  RString Localize(const char *key) override {
    const std::string k = key ? key : "";
    if (k == "STR_EVAL_TYPEOBJECT") return RString("Thing in the world");
    if (k == "STR_EVAL_TYPE") return RString("Type %s, expected %s");
    // An unlisted key comes back as its own text and a null key as an empty string, so a message
    // built from an unlisted key shows the key's name.
    return RString(key ? key : "");
  }

private:
  LocalizeStringFunctions *_previous;
};

// Writes the left operand first, so the joined text shows the order in which the operands reached
// the operator.
GameValue ScriptTablesJoinSlash(GameState *, const GameValue &a, const GameValue &b) {
  return GameValue(RString(std::string(std::string(a.GetString().Data()) + "/" + b.GetString().Data()).c_str()));
}
// The data check has to come first: it keeps IsNil from being called on a value that holds no data
// at all.
bool ScriptTablesIsNil(const GameValue &value) { return !value.GetData() || value.IsNil(); }
GameValue ScriptTablesSeven(GameState *) { return GameValue(7.0f); }
// This and the next function return different numbers, 1 for the group form and 2 for the object
// form, so the two overloads can be told apart.
GameValue ScriptTablesGroupUnits(GameState *, const GameValue &) { return GameValue(1.0f); }
GameValue ScriptTablesObjectUnits(GameState *, const GameValue &) { return GameValue(2.0f); }

// An evaluator with the core tables, registered with fixture tables.
class GameScriptTablesTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The hook must be set before the evaluator is built on the next line, which leaves the core
    // tables already in it: tests look up core functions and count core rows before they call
    // Register.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    state = std::make_unique<GameState>();
    // The default namespace and the clock are process-wide, so both are reset before and after
    // each test. A variable or time left over would otherwise reach the next one.
    GetDefaultNamespace()->Clear();
    Glob().time = 0;
  }
  void TearDown() override {
    GetDefaultNamespace()->Clear();
    Glob().time = 0;
  }
  // With no argument the tables hold no rows, yet the types and the sleep kind are still
  // registered. Tests that need rows name just the table they fill.
  void Register(const GameScriptTables &tables = {}) { RegisterGameScriptCommandsWith(*state, tables); }
  // Passes the default namespace explicitly, because after registration an evaluation without one
  // is logged.
  GameValue Eval(const char *text) { return state->Evaluate(text, nullptr, GetDefaultNamespace()); }
  // The outcome of VarGet is ignored. For a variable no script has set, the tests expect a value
  // that ScriptTablesIsNil accepts.
  static GameValue Global(const char *name) {
    GameValue value;
    GetDefaultNamespace()->VarGet(name, value);
    return value;
  }

  // Declared before the evaluator, so it is destroyed after it and the capture outlives the
  // evaluator.
  testsupport::DebugCapture log;
  std::unique_ptr<GameState> state;
};

// ---- types ----

TEST_F(GameScriptTablesTest, TwelveTypesFollowTheCoreTypes) {
  Register();
  const AutoArray<const GameTypeType *> &types = state->GetTypes();
  const std::vector<std::string> game = {"OBJECT", "VECTOR", "TRANS",  "ORIENT", "SIDE",    "GROUP",
                                         "TEXT",   "SCRIPT", "TARGET", "CONFIG", "DISPLAY", "CONTROL"};
  ASSERT_EQ(types.Size(), CoreTypeCount + 12);
  // Compares addresses, not names: the evaluator's list must refer to the core's own records, in
  // their order.
  for (int i = 0; i < CoreTypeCount; ++i) EXPECT_EQ(types[i], &GCoreTypeRecords[i]);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(types[CoreTypeCount + i]->_name.Data(), game[i]) << i;
  // These three have type constants with records of their own, but registration does not add them,
  // so a lookup by name gives null.
  EXPECT_EQ(state->FindType("FILE"), nullptr);
  EXPECT_EQ(state->FindType("TEAM_MEMBER"), nullptr);
  EXPECT_EQ(state->FindType("HIERARCHY_ITEM"), nullptr);
}

TEST_F(GameScriptTablesTest, ValuesAreCreatedByType) {
  Register();
  EXPECT_EQ(std::string(state->CreateGameValue(GameSide).GetText()), "UNKNOWN");
  EXPECT_EQ(std::string(state->CreateGameValue(GameObject).GetText()), "<NULL-object>");
  GameValue config = state->CreateGameValue(GameConfig);
  // A config value has data even though its text is empty, so the text alone could not tell it
  // from a value that was not created.
  ASSERT_NE(config.GetData(), nullptr);
  EXPECT_EQ(std::string(config.GetText()), "");
  struct Case {
    const GameType *type;
    // The two failures differ: VECTOR is registered but has no create function, while FILE is not
    // registered at all. Both give null, and the logged message tells them apart.
    const char *message;
  } cases[] = {{&GameVector, "Missing create function"}, {&GameFile, "Unknown data type"}};
  for (const Case &c : cases) {
    // Without this, a message logged for the previous case could satisfy the check of this one.
    log.Clear();
    EXPECT_EQ(state->CreateGameData(*c.type, nullptr), nullptr) << c.message;
    EXPECT_TRUE(log.Has(c.message)) << log.Text();
  }
}

TEST_F(GameScriptTablesTest, TypesAreNamedInMessagesAndHelp) {
  // Installed before registration and kept until the test ends, so the names come from this table
  // whichever step looks them up.
  ScriptTablesStrings strings;
  Register();
  EXPECT_EQ(std::string(state->GetTypeName(GameDisplay)), "Display (dialog)");
  EXPECT_EQ(std::string(GameDisplay.GetSingle()->_readableName), "Display");
  EXPECT_EQ(std::string(state->GetTypeName(GameObject)), "Thing in the world");
  state->TypeError(GameObject, GameScalar);
  EXPECT_NE(std::string(state->GetErrorText()).find("Thing in the world"), std::string::npos)
      << state->GetErrorText().Data();
}

TEST(GameScriptTypes, UnionsAndConstantsReferToTheirRecords) {
  // A union accepts each of its member types and refuses others. No evaluator is built here, so
  // the constants must work without registration.
  const GameType &objectOrArray = GameObjectOrArray();
  EXPECT_TRUE(objectOrArray.Accepts(GameObject));
  EXPECT_TRUE(objectOrArray.Accepts(GameArray));
  EXPECT_FALSE(objectOrArray.Accepts(GameGroup));
  EXPECT_TRUE(GameNothingOrScalar().HasRecord(GameNothing.GetSingle()));
  EXPECT_TRUE(GameNothingOrScalar().HasRecord(GameScalar.GetSingle()));
  EXPECT_TRUE(GameBoolOrScalar().HasRecord(GameBool.GetSingle()));
  EXPECT_TRUE(GameTextOrString().HasRecord(GameText.GetSingle()));
  struct Case {
    const GameType *type;
    const char *name;
    const char *category;
  } cases[] = {{&GameObject, "OBJECT", "General"},
               {&GameFile, "FILE", "Files"},
               {&GameTeamMember, "TEAM_MEMBER", "Agents"},
               {&GameHierarchyItem, "HIERARCHY_ITEM", "Hierarchy"}};
  for (const Case &c : cases) {
    // Checked with ASSERT because the next lines dereference the single record, which is
    // meaningful for a simple type.
    ASSERT_TRUE(c.type->IsSimple());
    EXPECT_EQ(std::string(c.type->GetSingle()->_name.Data()), c.name);
    EXPECT_EQ(std::string(c.type->GetSingle()->_category), c.category);
  }
}

// ---- statics ----

TEST(GameScriptStatics, CameraTypeNames) {
  // Two names share the value 0, so going from name to value loses the difference; going back from
  // 0 gives INTERNAL.
  EXPECT_EQ(GetEnumValue(CameraTypeNames, "cargo"), 0);
  EXPECT_EQ(GetEnumValue(CameraTypeNames, "INTERNAL"), 0);
  EXPECT_EQ(GetEnumValue(CameraTypeNames, "GROUP"), 3);
  // An unknown name gives the smallest int. It is written as a subtraction because 2147483648 does
  // not fit an int, so the negated literal would have a wider type.
  EXPECT_EQ(GetEnumValue(CameraTypeNames, "sideways"), -2147483647 - 1);
  EXPECT_EQ(std::string(GetEnumName(CameraTypeNames, 0).Data()), "INTERNAL");
  EXPECT_EQ(std::string(GetEnumName(CameraTypeNames, 2).Data()), "EXTERNAL");
}

TEST(GameScriptStatics, ResetClearsHandlersAndBriefingSounds) {
  GameValue *all[] = {&GMapOnSingleClick,     &GMapOnSingleClickParams, &GHCGroupSelectionChanged,
                      &GOnCommandModeChanged, &GGroupMarkerClicked,     &GGroupMarkerEnter,
                      &GGroupMarkerLeave,     &GOnTeamSwitch,           &GOnPlayerConnected,
                      &GOnPlayerDisconnected, &GOnPreloadStarted,       &GOnPreloadFinished};
  // The handlers are globals, so this also requires that nothing run earlier in the process left
  // one set.
  for (GameValue *handler : all) EXPECT_TRUE(ScriptTablesIsNil(*handler));
  // Sets a sample from the start, middle and end of the list, with text and with a number, before
  // the reset is checked on the whole list.
  GMapOnSingleClick = GameValue(RString("hint 'a'"));
  GOnTeamSwitch = GameValue(RString("b"));
  GOnPreloadFinished = GameValue(1.0f);
  GOnBriefingPlan = RString("plan");
  GOnBriefingNotes = RString("notes");
  GOnBriefingGroup = RString("group");
  GOnBriefingTeamSwitch = RString("switch");
  ResetGameScriptHandlers();
  for (GameValue *handler : all) EXPECT_TRUE(ScriptTablesIsNil(*handler));
  for (const RString *name : {&GOnBriefingPlan, &GOnBriefingNotes, &GOnBriefingGroup, &GOnBriefingTeamSwitch})
    EXPECT_TRUE(name->IsEmpty());
}

TEST(GameScriptStatics, SavedHandlersInSaveOrder) {
  const std::vector<std::string> keys = {"OnMapSingleClick",     "OnMapSingleClickParams", "OnHCGroupSelectionChanged",
                                         "OnCommandModeChanged", "OnGroupIconClick",       "OnGroupIconOverEnter",
                                         "OnGroupIconOverLeave", "OnTeamSwitch"};
  // Eight of the twelve handlers take part in saving; the player connection and preload handlers
  // do not. The order is compared index by index.
  const GameValue *values[] = {&GMapOnSingleClick,   &GMapOnSingleClickParams, &GHCGroupSelectionChanged,
                               &GOnCommandModeChanged, &GGroupMarkerClicked,   &GGroupMarkerEnter,
                               &GGroupMarkerLeave,   &GOnTeamSwitch};
  std::span<const SavedScriptHandler> saved = SavedScriptHandlers();
  ASSERT_EQ(saved.size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(saved[i].key, keys[i]);
    // Compares addresses: an entry must point at the static itself, so that it gives the handler's
    // current value.
    EXPECT_EQ(saved[i].value, values[i]) << keys[i];
  }
}

// ---- registration ----

TEST_F(GameScriptTablesTest, RegistrationTurnsTheNamespaceFallbackOffAndAddsTheSleepKind) {
  Register();
  state->Evaluate("1 + 2");
  EXPECT_TRUE(log.Has("Global namespace not passed during: 1 + 2")) << log.Text();
  const AutoArray<CallStackItemKind> &kinds = state->GetCallStackItemKinds();
  ASSERT_GT(kinds.Size(), 0);
  EXPECT_EQ(std::string(kinds[kinds.Size() - 1]._name), "sleep");
  // The sleep kind is the last in the list. The Load helper of the saving tests relies on that
  // position to find it.
  EXPECT_EQ(kinds[kinds.Size() - 1]._create, &CreateCallStackItemSleep);
}

TEST_F(GameScriptTablesTest, RowsAreFoundWithoutRegardToCase) {
  NularCommandRow row = MakeNularCommandRow(GameScalar, "SafeZoneX", ScriptTablesSeven, "", "", "", "", "", "General");
  EXPECT_EQ(std::string(row._lowerName), "safezonex");
  EXPECT_EQ(std::string(row._name), "SafeZoneX");
  {
    // Copying a row shares its operator instead of cloning it: the count goes from 1 to 2 and
    // falls back when the copy ends.
    NularCommandRow copy = row;
    EXPECT_EQ(row._operator->RefCounter(), 2);
  }
  EXPECT_EQ(row._operator->RefCounter(), 1);
  NularCommandRow nulars[] = {row, MakeNularCommandRow(GameScalar, "pi", ScriptTablesSeven, "", "", "", "", "", "General")};
  Register({.nulars = nulars});
  for (const char *text : {"safezonex", "SAFEZONEX", "SafeZoneX"}) EXPECT_EQ(Eval(text).GetScalar(), 7.0f) << text;
  // The core's pi stays; the later row is dropped without a message.
  EXPECT_NEAR(Eval("pi").GetScalar(), 3.14159f, 1e-5f);
}

TEST_F(GameScriptTablesTest, UnaryRowsJoinTheirNameInTableOrder) {
  // Taken before Register, so it counts the core's overloads alone and is also the index at which
  // the first added one must appear.
  const int coreCount = state->FindFunction("count")->_overloads.Size();
  UnaryCommandRow unaries[] = {
      MakeUnaryCommandRow(GameScalar, "units", ScriptTablesGroupUnits, GameGroup, "grp", "", "", "", "", "", "General"),
      MakeUnaryCommandRow(GameScalar, "units", ScriptTablesObjectUnits, GameObject, "unit", "", "", "", "", "", "General"),
      MakeUnaryCommandRow(GameScalar, "count", ScriptTablesObjectUnits, GameObject, "unit", "", "", "", "", "", "General"),
  };
  Register({.unaries = unaries});
  const FunctionGroup *units = state->FindFunction("units");
  ASSERT_NE(units, nullptr);
  // A new name gets one group holding both rows in table order, group before object.
  ASSERT_EQ(units->_overloads.Size(), 2);
  EXPECT_EQ(units->_overloads[0]._operator->_argType, GameGroup);
  EXPECT_EQ(units->_overloads[1]._operator->_argType, GameObject);
  const FunctionGroup *count = state->FindFunction("count");
  // A name the core already has keeps its overloads, and the new row goes behind them.
  ASSERT_EQ(count->_overloads.Size(), coreCount + 1);
  EXPECT_EQ(count->_overloads[coreCount]._operator->_argType, GameObject);
}

TEST_F(GameScriptTablesTest, BinaryNamesKeepTheirFirstPriority) {
  BinaryCommandRow binaries[] = {
      MakeBinaryCommandRow(GameString, ">>", 3, ScriptTablesJoinSlash, GameString, GameString, "a", "b", "", "", "",
                           "", "", "General"),
      MakeBinaryCommandRow(GameString, "/", 3, ScriptTablesJoinSlash, GameString, GameString, "a", "b", "", "", "",
                           "", "", "General"),
  };
  Register({.binaries = binaries});
  // The name ">>" is new and takes the row's 3. The core already has "/" at 7, so the row adds its
  // overload and its 3 is ignored.
  EXPECT_EQ(state->FindOperator(">>")->_priority, 3);
  EXPECT_EQ(state->FindOperator("/")->_priority, 7);
  EXPECT_EQ(std::string(Eval("\"a\" >> \"b\" >> \"c\"").GetString()), "a/b/c");
  EXPECT_EQ(state->GetError(), EvalOK);
  // Grouped as ("a" >> "b") == "a/b", which compares two strings.
  EXPECT_TRUE(Eval("\"a\" >> \"b\" == \"a/b\"").GetBool());
  EXPECT_EQ(state->GetError(), EvalOK);
  EXPECT_TRUE(Eval("\"a\" / \"b\" == \"a/b\"").GetBool());
  EXPECT_EQ(state->GetError(), EvalOK);
  // Equal priorities group from the left, giving ("x" == "a") >> "b", a bool where a string is
  // required. Were == weaker than >>, this would compare "x" with "a/b" and raise no error.
  Eval("\"x\" == \"a\" >> \"b\"");
  EXPECT_EQ(state->GetError(), EvalType);
}

TEST_F(GameScriptTablesTest, DocumentationRowsFollowTheCoreRows) {
  CommandDocRow first[] = {MakeCommandDocRow(GameNothing, "alpha", "", "Alpha", GameType(), GameType(), "", "", "",
                                             "", "", "", "", "General")};
  CommandDocRow second[] = {
      MakeCommandDocRow(GameNothing, "beta", "", "Beta", GameType(), GameScalar, "", "x", "", "", "", "", "", "General"),
      MakeCommandDocRow(GameNothing, "gamma", "", "Gamma", GameType(), GameScalar, "", "x", "", "", "", "", "", "General")};
  // The arrays are appended in this order and their rows in order within each, so 1 + 2 rows land
  // directly behind the core's.
  std::span<const CommandDocRow> arrays[] = {first, second};
  ASSERT_EQ(state->GetCommandDocs().Size(), CoreCommandDocCount);
  Register({.commandDocs = arrays});
  const AutoArray<CommandDocRow> &docs = state->GetCommandDocs();
  ASSERT_EQ(docs.Size(), CoreCommandDocCount + 3);
  EXPECT_EQ(std::string(docs[CoreCommandDocCount]._name), "alpha");
  EXPECT_EQ(std::string(docs[CoreCommandDocCount + 1]._name), "beta");
  EXPECT_EQ(std::string(docs[CoreCommandDocCount + 2]._name), "gamma");
}

// ---- sleep ----

class ScriptSleepTest : public GameScriptTablesTest {
protected:
  void SetUp() override {
    // Must run first, since it creates the evaluator that Register below uses.
    GameScriptTablesTest::SetUp();
    // Static, so the row is built once and registered again with each test's new evaluator.
    static UnaryCommandRow sleepRow[] = {
        MakeUnaryCommandRow(GameNothing, "sleep", VMSleep, GameScalar, "delay", "", "", "", "", "", "General")};
    Register({.unaries = sleepRow});
  }
  Ref<ScriptVM> Start(const std::string &text) {
    return new ScriptVM(*state, dir.Write("sleeper.zxs", text).c_str(), GetDefaultNamespace());
  }
  // The wake-up time of a sleep made now.
  int32_t WakeUpOf(float seconds) {
    // The constructor works out the wake-up time from the current clock, so a temporary item with
    // no parent is enough to read it. Set Glob().time before calling.
    return CallStackItemSleep(nullptr, nullptr, 0, state.get(), seconds, false)._waitUntil;
  }
  testsupport::TempDir dir;
};

TEST_F(ScriptSleepTest, ScriptWakesWhenTheClockReachesItsTime) {
  Glob().time = 1000;
  Ref<ScriptVM> vm = Start("sleep 2.5; done = 1;");
  // Simulate returns false while the script is suspended and true once it has finished. The
  // wake-up time is 1000 + 2.5 * 1000 = 3500 ms, so 3499 is still too early and 3500 is enough.
  EXPECT_FALSE(vm->Simulate(0, 1.0f));
  EXPECT_TRUE(ScriptTablesIsNil(Global("done")));
  // The clock standing still keeps it asleep slice after slice.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(vm->Simulate(0, 1.0f));
  Glob().time = 3499;
  EXPECT_FALSE(vm->Simulate(0, 1.0f));
  EXPECT_TRUE(ScriptTablesIsNil(Global("done")));
  Glob().time = 3500;
  EXPECT_TRUE(vm->Simulate(0, 1.0f));
  EXPECT_EQ(Global("done").GetScalar(), 1.0f);
}

TEST_F(ScriptSleepTest, NoWaitForZeroOrNegativeDurations) {
  Glob().time = 1000;
  for (const char *text : {"sleep 0; done = 1;", "sleep -1; done = 1;"}) {
    // Removes the variable set by the previous text, which would otherwise let this round pass
    // without its script running on.
    GetDefaultNamespace()->Clear();
    Ref<ScriptVM> vm = Start(text);
    EXPECT_TRUE(vm->Simulate(0, 1.0f)) << text;
    EXPECT_EQ(Global("done").GetScalar(), 1.0f) << text;
  }
}

TEST_F(ScriptSleepTest, WakeUpTimes) {
  Glob().time = 1000;
  struct Case {
    float seconds;
    int32_t wakeUp;
  } cases[] = {{0.0004f, 1000}, {0.0006f, 1001}, {1e10f, 2147483647}, {1e30f, 2147483647}, {-1e30f, -2147483647}};
  for (const Case &c : cases) EXPECT_EQ(WakeUpOf(c.seconds), c.wakeUp) << c.seconds;
  // Here the duration fits but the sum does not: 2147480000 + 10000 is past 2147483647, so the sum
  // itself must be clamped.
  Glob().time = 2147480000;
  EXPECT_EQ(WakeUpOf(10.0f), 2147483647);
}

TEST(ScriptSleepTime, NotANumberSleepsNothing) {
  // NaN fails ordinary range comparisons, so it needs a result of its own: the current time.
  // Infinity clamps like any huge duration.
  EXPECT_EQ(SleepWakeUpTime(500, std::nanf("")), 500);
  EXPECT_EQ(SleepWakeUpTime(500, 1.0f / 0.0f), 2147483647);
}

TEST_F(ScriptSleepTest, ItemNames) {
  CallStackItemSleep item(nullptr, nullptr, 0, state.get(), 1.0f, false);
  EXPECT_EQ(std::string(item.GetName()), "Sleep command");
  // This is the same name under which the kind is registered, whereas GetName gives the readable
  // one.
  EXPECT_EQ(std::string(item.GetTypeName()), "sleep");
}

TEST_F(ScriptSleepTest, UnscheduledSleepRunsOnAtOnce) {
  // Evaluated outside a script VM there is nothing to suspend, so the statement after the sleep
  // must still run.
  state->EvaluateMultiple("sleep 1; x = 2", nullptr, GetDefaultNamespace());
  EXPECT_TRUE(log.Has("Suspending not allowed in this context")) << log.Text();
  EXPECT_EQ(Global("x").GetScalar(), 2.0f);
  // The error GEN is raised and shown, then the evaluation runs on.
  EXPECT_TRUE(log.Has("Error STR_EVAL_GEN")) << log.Text();
}

// ---- saving ----

class SleepSaveTest : public ScriptSleepTest {
protected:
  // The version goes into the archive and decides what the item writes: 0 leaves out the wake-up
  // time.
  std::string Save(CallStackItemSleep &item, int32_t version = 1) {
    ParamArchiveSave save(version, state.get());
    EXPECT_EQ(item.Serialize(save), LSOK);
    QOStrStream out;
    EXPECT_TRUE(save.SaveStream(out));
    return std::string(out.Data(), out.DataSize());
  }
  // Loads in two passes through the kind "sleep"; the wake-up time, or
  // the error code negated.
  int32_t Load(const std::string &text) {
    const AutoArray<CallStackItemKind> &kinds = state->GetCallStackItemKinds();
    Ref<CallStackItem> made = kinds[kinds.Size() - 1]._create(nullptr, nullptr, state.get(), true);
    // The cast holds because this kind creates sleep items. The pointer is borrowed and stays
    // valid as long as the reference above it.
    auto *item = static_cast<CallStackItemSleep *>(made.GetRef());
    QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
    ParamArchiveLoad load(in, state.get());
    // Both passes use the same item and archive, and an error in either ends the load. A negative
    // result is not proof of an error, since a clamped wake-up time can be negative too.
    if (LSError e = item->Serialize(load); e != LSOK) return -int32_t(e);
    load.SetPass(2);
    if (LSError e = item->Serialize(load); e != LSOK) return -int32_t(e);
    return item->_waitUntil;
  }
  static std::string WithWait(std::string text, const char *value) {
    const size_t at = text.find("waitUntil=");
    const size_t end = text.find(';', at);
    // Replaces the value up to, but not including, the semicolon. The text must contain the entry:
    // otherwise the position is npos and replace throws std::out_of_range.
    return text.replace(at, end - at, std::string("waitUntil=") + value);
  }
};

TEST_F(SleepSaveTest, TimeLeftIsSavedAndResumed) {
  Glob().time = 10000;
  CallStackItemSleep item(nullptr, nullptr, 0, state.get(), 2.5f, true);
  // The archive holds the time left, not the clock value: (12500 - 10000) / 1000 = 2.5 s. Loaded
  // at 50000, that gives 50000 + 2500 = 52500.
  ASSERT_EQ(item._waitUntil, 12500);
  const std::string text = Save(item);
  EXPECT_NE(text.find("waitUntil=2.5;"), std::string::npos) << text;
  Glob().time = 50000;
  EXPECT_EQ(Load(text), 52500);
  // Huge saved times load clamped.
  EXPECT_EQ(Load(WithWait(text, "1e30")), 2147483647);
  EXPECT_EQ(Load(WithWait(text, "-1e30")), -2147483647);
}

TEST_F(SleepSaveTest, OldArchiveWakesAtTheFirstStep) {
  Glob().time = 10000;
  CallStackItemSleep item(nullptr, nullptr, 0, state.get(), 2.5f, true);
  const std::string old = Save(item, 0);
  EXPECT_EQ(old.find("waitUntil"), std::string::npos) << old;
  // With no saved entry the wake-up time is 0, which the clock has already passed, so the item
  // does not wait.
  EXPECT_EQ(Load(old), 0);
}

TEST_F(SleepSaveTest, FailedBaseTransferIsReported) {
  // The archive has a version but none of the base item's entries, so loading fails in the base
  // class's transfer, before the wake-up time matters.
  const std::string text = "version=1;\r\n";
  const int32_t result = Load(text);
  EXPECT_LT(result, 0);
  EXPECT_TRUE(log.Has("Error in statement: CallStackItem::Serialize(ar)")) << log.Text();
}

} // namespace
