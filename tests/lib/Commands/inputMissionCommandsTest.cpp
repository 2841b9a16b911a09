// The input, briefing and mission flow commands through the evaluator: key
// names and the keys bound to an action, as names and as structured text,
// action values, the briefing handlers, ending and failing the mission,
// missions started from the main menu, the commanding menu, and the order
// of the steps that finish a mission's initialisation.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/HierWalker/hierWalker.hpp"
#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/inputMissionCommands.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Soldiers/movesType.hpp"
#include "lib/Ui/displayMain.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/keyNames.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/userProfile.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Engine/textFakes.hpp"

namespace inputmissioncommandstest {

// In decimal the two codes are 65536 and 57, the numbers that the scripts below pass to keyName
// and that actionKeys gives back as scalars.
constexpr int32_t LeftMouse = 0x10000;
constexpr int32_t SpaceKey = 0x39;

// An RString without text can give a null Data(), and EXPECT_STREQ counts null and "" as
// different. Mapping null to "" lets a test compare an unset field with an empty string.
const char *Text(const RString &text) { return text.Data() ? text.Data() : ""; }

// STR_OR holds the bare word "or". The spaces around it in the joined names and in the separators
// come from the commands, so a table entry with spaces of its own would break the expected texts.
const char *Strings = "LANGUAGE,English\nSTR_OR,or\nSTR_DIK_SPACE,Space\nSTR_INPUT_DEVICE_MOUSE_0,LMB\n";

// What finishMissionInit calls, in order, each with what the sensor matrix
// and the caches had seen by then.
std::vector<std::string> GSteps;

// The full updates of the sensor matrix and the resets of the four load
// caches, each counted from the start of the test.
struct StepCounters {
  int updates = 0, moves = 0, types = 0, textures = 0, loadList = 0;
  // The texture count is read through the current GEngine and is 0 without one. Two snapshots can
  // only be compared if the same engine was installed for both.
  static StepCounters Now(World &world) {
    const AbstractTextBank *textures = GEngine ? GEngine->TextBank() : nullptr;
    return {world.Sensors().GetFullUpdates(), MovesSharedDataReleases(), VehicleTypes().GetPendingClears(),
            textures ? textures->GetLoadStateResets() : 0, GlobalLoadListClears()};
  }
};
StepCounters GStart;

// Gives the change since GStart as text. The four digits after "resets" stand for moves, types,
// textures and load list in that order, so " updates 2 resets 1111" means two full updates and one
// reset of each cache.
std::string CacheState(World &world) {
  const StepCounters now = StepCounters::Now(world);
  return " updates " + std::to_string(now.updates - GStart.updates) + " resets " +
         std::to_string(now.moves - GStart.moves) + std::to_string(now.types - GStart.types) +
         std::to_string(now.textures - GStart.textures) + std::to_string(now.loadList - GStart.loadList);
}

// Like the other Step classes here, this one notes the call and then hands it to its base, so the
// command still does its real work while the order is recorded.
class StepWorld : public World {
public:
  void PrepareCentreUnits(AICenter &center) override {
    GSteps.push_back("units " + std::to_string(center.GetSide()));
    World::PrepareCentreUnits(center);
  }
};

class StepCenter : public AICenter {
public:
  StepCenter(World &world, int side) : AICenter(side), _world(world) {}
  // The entry is written before the base runs and so shows the counters as they were on entry. A
  // renewing call for side 1 after one full update gives "groups 1 renew updates 1 resets 0000".
  void PrepareGroups(bool renewStrategy) override {
    GSteps.push_back("groups " + std::to_string(GetSide()) + (renewStrategy ? " renew" : "") + CacheState(_world));
    AICenter::PrepareGroups(renewStrategy);
  }

private:
  World &_world;
};

class StepUI : public InGameUI {
public:
  explicit StepUI(World &world) : _world(world) {}
  void OnCameraChanged(EntityAI *camera) override {
    GSteps.push_back("camera" + CacheState(_world));
    InGameUI::OnCameraChanged(camera);
  }

private:
  World &_world;
};

class StepEngine : public EngineDummy {
public:
  void RestartTiming() override {
    GSteps.push_back("timing");
    EngineDummy::RestartTiming();
  }
};

class InputMissionCommandsTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { texttest::EnsureTextTypes(); }
  void SetUp() override {
    // The hook is filled only when nothing has set it, and before the GameState below is created.
    // TearDown leaves it in place for the tests that follow.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    previousWorld = GWorld;
    GWorld = &world;
    language = GLanguage;
    GLanguage = "English";
    QIStrStream table(Strings, uint32_t(std::strlen(Strings)));
    LoadIntoStringtable("Global", table, 0.0f, true, false);
    fire = FindUserAction("fire");
    // The mouse button goes in first, and the tests rely on that order: a limit of one key must
    // give "LMB", and actionKeys must list 65536 before 57.
    AutoArray<int32_t> keys;
    keys.Add(LeftMouse);
    keys.Add(SpaceKey);
    GInput().SetActionKeys(fire, keys);
    ui = new StepUI(world);
    world.SetInGameUI(ui);
    state = std::make_unique<GameState>();
    RegisterGameScriptCommandsWith(*state, GameScriptCommandTables());
    previousProfile = GPlayerName;
  }
  // Bindings, action values, profile name, string tables, config and language are global, so they
  // are put back here to keep one test from changing the next. The world lets go of the interface
  // and the menu before the fixture's members are destroyed.
  void TearDown() override {
    GInput().SetActionKeys(fire, AutoArray<int32_t>());
    GInput().FeedActionValue(fire, 0);
    SetPlayerName(previousProfile);
    world.SetInGameUI(nullptr);
    world._mainDisplay = nullptr;
    if (mainMenu) mainMenu->SetChild(nullptr);
    mainMenu = nullptr;
    state.reset();
    ClearStringtables();
    GLanguage = language;
    Pars().Clear();
    GWorld = previousWorld;
  }
  // The error is set back to EvalOK first, so a GetError after this call speaks of this expression
  // alone. Scripts run in the mission namespace of the fixture's own world.
  GameValue Eval(const std::string &text) {
    state->SetError(EvalOK);
    return state->Evaluate(text.c_str(), nullptr, world.GetMissionNamespace());
  }
  // A value without text and one with empty text both come back as "". A test that must tell
  // quoted emptiness from no name has to look for the quotes themselves.
  std::string EvalText(const std::string &text) {
    const RString result = Eval(text).GetString();
    return result.Data() ? result.Data() : "";
  }
  std::string ErrorText() const { return state->GetErrorText().Data() ? state->GetErrorText().Data() : ""; }
  // The main menu shown without a child while a profile is selected.
  DisplayMain *ShowMainMenu() {
    SetPlayerName("Tester");
    // The fixture's own reference keeps the menu alive while a test puts another display in the
    // world's _mainDisplay.
    mainMenu = new DisplayMain;
    world._mainDisplay = mainMenu.GetRef();
    return mainMenu.GetRef();
  }

  gamevaluetest::ArgumentMessages messages;
  // Members are destroyed in reverse order, so the world, declared before the interface, outlives
  // it. StepUI holds a plain reference to the world and depends on this.
  StepWorld world;
  Ref<InGameUI> ui;
  Ref<DisplayMain> mainMenu;
  std::unique_ptr<GameState> state;
  int32_t fire = -1;
  RString language, previousProfile;
  World *previousWorld = nullptr;
};

// ---- keys ----

TEST_F(InputMissionCommandsTest, KeyNameQuotesTheCodesName) {
  EXPECT_EQ(EvalText("keyName 57"), "\"Space\"");
  EXPECT_EQ(EvalText("keyName 65536"), "\"LMB\"");
  // The number is rounded to the nearest code: 56.6 becomes 57, which is Space. Cutting off the
  // fraction would ask for 56 instead.
  EXPECT_EQ(EvalText("keyName 56.6"), "\"Space\"");
  // A code without a name: the quotes around FormatKeyName's empty name.
  ASSERT_TRUE(FormatKeyName(84).IsEmpty());
  EXPECT_EQ(EvalText("keyName 84"), "\"\"");
  // Numbers that name no code give no name at all.
  const float refused[] = {std::numeric_limits<float>::quiet_NaN(), 1e10f, -1e10f};
  // These go straight to the function, which gets a NaN in without having to spell one in script
  // text. Both 1e10 and -1e10 lie outside the int32_t range, whose upper end is 2147483647. The
  // result must lack even the quotes that code 84 gets.
  for (float number : refused) {
    SCOPED_TRACE(number);
    const RString name = GetKeyName(state.get(), GameValue(number)).GetString();
    EXPECT_TRUE(name.IsEmpty());
  }
}

TEST_F(InputMissionCommandsTest, ActionKeysListsTheBoundCodes) {
  // The upper-case spelling finds the action registered as "fire", so the lookup ignores case. An
  // unknown action below gives an empty array, not an error.
  const GameValue codes = Eval("actionKeys \"FIRE\"");
  ASSERT_EQ(codes.GetArray().Size(), 2);
  EXPECT_EQ(codes.GetArray()[0].GetScalar(), 65536.0f);
  EXPECT_EQ(codes.GetArray()[1].GetScalar(), 57.0f);
  EXPECT_EQ(Eval("actionKeys \"nope\"").GetArray().Size(), 0);
}

TEST_F(InputMissionCommandsTest, ActionKeysNamesJoinsTheQuotedNames) {
  struct Case {
    const char *operand;
    const char *names;
  };
  // The optional second element limits how many keys are named. With two keys bound, 1 gives the
  // first without a separator, 5 gives both, and 0 gives empty text. An unknown action also gives
  // empty text and leaves the error at EvalOK.
  const Case cases[] = {
      {"\"fire\"", "\"LMB\" or \"Space\""},
      {"[\"fire\", 1]", "\"LMB\""},
      {"[\"fire\", 5]", "\"LMB\" or \"Space\""},
      {"[\"fire\", 0]", ""},
      {"\"nope\"", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.operand);
    EXPECT_EQ(EvalText(std::string("actionKeysNames ") + c.operand), c.names);
    EXPECT_EQ(state->GetError(), EvalOK);
  }
}

TEST_F(InputMissionCommandsTest, MalformedKeyOperandsReportDimAndType) {
  for (const char *command : {"actionKeysNames", "actionKeysImages"}) {
    SCOPED_TRACE(command);
    // In "dim 1 2" the first number is the size given and the second the size wanted. An array of
    // the right size with a wrong element type, in either position, is a type error instead.
    Eval(std::string(command) + " [\"fire\"]");
    EXPECT_EQ(state->GetError(), EvalDim);
    EXPECT_NE(ErrorText().find("dim 1 2"), std::string::npos) << ErrorText();
    Eval(std::string(command) + " [\"fire\", \"a\"]");
    EXPECT_EQ(state->GetError(), EvalType);
    Eval(std::string(command) + " [1, 1]");
    EXPECT_EQ(state->GetError(), EvalType);
  }
  // Even for a malformed operand the function returns structured text with an empty root node, not
  // a null value, so whoever shows the result finds a node there.
  const GameValue empty = GetActionKeysImages(state.get(), gamevaluetest::NumbersOf({GameValue(RString("fire"))}));
  const auto *text = dynamic_cast<const GameDataText *>(empty.GetData());
  ASSERT_NE(text, nullptr);
  const auto *root = dynamic_cast<const NodeStructured *>(text->GetNode());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->NChildren(), 0);
}

TEST_F(InputMissionCommandsTest, ActionKeysImagesShowsEachKeyAndPlainSeparators) {
  // The id of an image class is the key code in decimal, which is how the two classes match the
  // keys bound in SetUp. TearDown clears the parsed config again.
  const char *images = "class RscButtonImages {"
                       " class Mouse { id = 65536; image = \"mouse.paa\"; size = 1; };"
                       " class Space { id = 57; image = \"space.paa\"; size = 2; }; };";
  ASSERT_EQ(Pars().ParseText(images, std::strlen(images)), LSOK);
  const GameValue value = Eval("actionKeysImages \"fire\"");
  const auto *text = dynamic_cast<const GameDataText *>(value.GetData());
  ASSERT_NE(text, nullptr);
  const auto *root = dynamic_cast<const NodeStructured *>(text->GetNode());
  ASSERT_NE(root, nullptr);
  // Two keys give three children: image, separator, image. The separator is plain text and carries
  // its spaces, so " or " is compared whole.
  ASSERT_EQ(root->NChildren(), 3);
  EXPECT_NE(dynamic_cast<TextImage *>(root->GetChild(0)), nullptr);
  auto *separator = dynamic_cast<TextASCII *>(root->GetChild(1));
  ASSERT_NE(separator, nullptr);
  EXPECT_STREQ(separator->GetText().Data(), " or ");
  EXPECT_NE(dynamic_cast<TextImage *>(root->GetChild(2)), nullptr);

  // The limit holds, and the shared helper gives the same for the index.
  Ref<INode> first = CreateActionKeysImage(fire, 1);
  ASSERT_NE(dynamic_cast<NodeStructured *>(first.GetRef()), nullptr);
  EXPECT_EQ(static_cast<NodeStructured *>(first.GetRef())->NChildren(), 1);
  // An index of -1, for no such action, still gives a structured node, only without children. That
  // is why the result can be used here without a null check.
  Ref<INode> unknown = CreateActionKeysImage(-1, -1);
  EXPECT_EQ(static_cast<NodeStructured *>(unknown.GetRef())->NChildren(), 0);
}

TEST_F(InputMissionCommandsTest, InputActionGivesTheAnalogValue) {
  GInput().FeedActionValue(fire, 0.75f);
  EXPECT_FLOAT_EQ(Eval("inputAction \"fire\"").GetScalar(), 0.75f);
  EXPECT_EQ(Eval("inputAction \"nope\"").GetScalar(), 0.0f);
}

// ---- briefing ----

TEST_F(InputMissionCommandsTest, BriefingHandlersReplaceTheirPagesStatement) {
  struct Case {
    const char *command;
    World::BriefingSound page;
  };
  const Case cases[] = {
      {"onBriefingPlan", World::BriefingPlan},
      {"onBriefingNotes", World::BriefingNotes},
      {"onBriefingGroup", World::BriefingGroup},
      {"onBriefingTeamSwitch", World::BriefingTeamSwitch},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    // The second statement must replace the first and not be appended to it, so the page is
    // compared with the whole text after both calls.
    Eval(std::string(c.command) + " \"hint 'p'\"");
    EXPECT_STREQ(world._briefingSounds[c.page].Data(), "hint 'p'");
    Eval(std::string(c.command) + " \"hint 'q'\"");
    EXPECT_STREQ(world._briefingSounds[c.page].Data(), "hint 'q'");
  }
  EXPECT_STREQ(world._briefingSounds[World::BriefingPlan].Data(), "hint 'q'");
}

// ---- mission end ----

TEST_F(InputMissionCommandsTest, EndMissionSetsANamedEndAndForcesIt) {
  // Numbered ends are stored two above their number: END2 gives 4 and END6 gives 8. The lower-case
  // "end6" further down shows that the names ignore case.
  Eval("endMission \"END2\"");
  EXPECT_EQ(world._endMission, 4);
  EXPECT_TRUE(world._forceEnd);
  EXPECT_FALSE(world._missionFailed);

  // Nothing undoes or replaces an end with a name outside the table.
  for (const char *operand : {"\"continue\"", "\"nope\"", "5"}) {
    SCOPED_TRACE(operand);
    // The flag is lowered by hand so that a refused operand which raised it again would be
    // noticed. The stored end must stay 4 from the earlier END2, also for the operand 5, which is
    // not a text at all.
    world._forceEnd = false;
    Eval(std::string("endMission ") + operand);
    EXPECT_EQ(world._endMission, 4);
    EXPECT_FALSE(world._forceEnd);
  }
  Eval("endMission \"end6\"");
  EXPECT_EQ(world._endMission, 8);
}

TEST_F(InputMissionCommandsTest, FailMissionAlsoAllowsTheDialogAndMarksTheFailure) {
  // Starts as false so that the change made by a real failure can be seen. "CONTINUE" gives end 0
  // and does not mark the mission as failed, while "LOSER" gives end 2 and sets the three flags
  // checked below.
  world._enableEndDialog = false;
  Eval("failMission \"CONTINUE\"");
  EXPECT_EQ(world._endMission, 0);
  EXPECT_FALSE(world._missionFailed);

  Eval("failMission \"LOSER\"");
  EXPECT_EQ(world._endMission, 2);
  EXPECT_TRUE(world._forceEnd);
  EXPECT_TRUE(world._enableEndDialog);
  EXPECT_TRUE(world._missionFailed);
}

// ---- missions from the main menu ----

TEST_F(InputMissionCommandsTest, PlayMissionStartsThePathFromTheMainMenu) {
  DisplayMain *menu = ShowMainMenu();
  // A plain name is taken from the missions folder, so "m1" becomes "missions\m1". With a leading
  // backslash the path is used without that folder and "\m2" becomes "m2". The third element is
  // optional and leaves skipBriefing false when absent.
  Eval("playMission [\"\", \"m1\"]");
  EXPECT_STREQ(Text(menu->GetPlayRequest().campaign), "");
  EXPECT_STREQ(Text(menu->GetPlayRequest().mission), "missions\\m1");
  EXPECT_FALSE(menu->GetPlayRequest().skipBriefing);
  Eval("playMission [\"camp\", \"\\m2\", true]");
  EXPECT_STREQ(Text(menu->GetPlayRequest().campaign), "camp");
  EXPECT_STREQ(Text(menu->GetPlayRequest().mission), "m2");
  EXPECT_TRUE(menu->GetPlayRequest().skipBriefing);
}

TEST_F(InputMissionCommandsTest, PlayMissionChecksItsOperandAndWhereItLeads) {
  DisplayMain *menu = ShowMainMenu();
  Eval("playMission [\"x\"]");
  EXPECT_EQ(state->GetError(), EvalDim);
  // The message names three as the wanted size although two elements are also accepted, as the
  // calls without a briefing flag show.
  EXPECT_NE(ErrorText().find("dim 1 3"), std::string::npos) << ErrorText();
  Eval("playMission [\"x\", 1]");
  EXPECT_EQ(state->GetError(), EvalType);
  Eval("playMission [\"x\", \"m\", 1]");
  EXPECT_EQ(state->GetError(), EvalType);

  // Paths that would start a mission outside the missions folder.
  for (const char *path : {"..\\..\\m3", "\\..\\m3", "a\\..\\..\\m3", "c:\\m3", "/tmp/m3", "\\\\m3"}) {
    SCOPED_TRACE(path);
    Eval(std::string("playMission [\"\", \"") + path + "\"]");
    EXPECT_EQ(state->GetError(), EvalOK);
  }
  EXPECT_TRUE(menu->GetPlayRequest().mission.IsEmpty());
}

TEST_F(InputMissionCommandsTest, PlayMissionNeedsTheMainMenuAndAProfile) {
  DisplayMain *menu = ShowMainMenu();
  // During a mission the main display is the mission's.
  world._mainDisplay = new Display;
  Eval("playMission [\"\", \"m1\"]");
  world._mainDisplay = menu;
  // A child over the menu.
  menu->SetChild(new Display);
  Eval("playMission [\"\", \"m1\"]");
  menu->SetChild(nullptr);
  SetPlayerName("");
  Eval("playMission [\"\", \"m1\"]");
  // One check covers the three refused calls, since a call that got through would have left its
  // path in the request. The same command succeeds right after, once menu, child and profile are
  // all in order.
  EXPECT_TRUE(menu->GetPlayRequest().mission.IsEmpty());
  SetPlayerName("Tester");
  Eval("playMission [\"\", \"m1\"]");
  EXPECT_FALSE(menu->GetPlayRequest().mission.IsEmpty());
}

TEST_F(InputMissionCommandsTest, PlayScriptedMissionHandsTheWorldAndCode) {
  DisplayMain *menu = ShowMainMenu();
  Eval("playScriptedMission [\"testWorld\", {hint \"a\"}]");
  const DisplayMain::ScriptedRequest &request = menu->GetScriptedRequest();
  EXPECT_STREQ(Text(request.world), "testWorld");
  EXPECT_EQ(request.code.GetType(), GameCode);
  EXPECT_FALSE(request.config);

  const char *config = "class CfgMissionSetup { value = 1; };";
  // Parsing under the name "config.cpp" puts the class where configFile finds it, so the operand
  // is a real config entry and not a null one.
  ASSERT_EQ(Pars().ParseText(config, std::strlen(config), "config.cpp"), LSOK);
  Eval("playScriptedMission [\"testWorld\", {}, configFile >> \"CfgMissionSetup\"]");
  EXPECT_EQ(state->GetError(), EvalOK);
  ASSERT_TRUE(menu->GetScriptedRequest().config);
  EXPECT_STREQ(menu->GetScriptedRequest().config->GetName().Data(), "CfgMissionSetup");

  // Clears the request left by the accepted calls, so that the empty world at the end proves that
  // none of the three refused calls stored anything.
  menu->SetScriptedMissionRequest(RString(), GameValue(), ParamEntryPtr());
  Eval("playScriptedMission [\"testWorld\", {}, 1, 2]");
  EXPECT_EQ(state->GetError(), EvalDim);
  EXPECT_NE(ErrorText().find("dim 4 3"), std::string::npos) << ErrorText();
  Eval("playScriptedMission [\"testWorld\", \"hint 1\"]");
  EXPECT_EQ(state->GetError(), EvalType);
  Eval("playScriptedMission [\"testWorld\", {}, 1]");
  EXPECT_EQ(state->GetError(), EvalType);
  EXPECT_TRUE(menu->GetScriptedRequest().world.IsEmpty());
}

// ---- commanding menu ----

TEST_F(InputMissionCommandsTest, CommandingMenuIsTheInterfacesMenu) {
  EXPECT_EQ(EvalText("commandingMenu"), "");
  Eval("showCommandingMenu \"#User:menu\"");
  EXPECT_EQ(EvalText("commandingMenu"), "#User:menu");
  Eval("showCommandingMenu \"\"");
  EXPECT_EQ(EvalText("commandingMenu"), "");
  // Without an interface, showing a menu does nothing and asking for its name gives empty text.
  // Neither command may rely on the world having one.
  world.SetInGameUI(nullptr);
  Eval("showCommandingMenu \"other\"");
  EXPECT_EQ(EvalText("commandingMenu"), "");
}

// ---- finishMissionInit ----

TEST_F(InputMissionCommandsTest, FinishMissionInitRunsItsStepsInOrder) {
  StepEngine engine;
  Engine *previousEngine = GEngine;
  // Has to be installed before GStart is taken, because the texture count is read through GEngine.
  // A snapshot without this engine would start from another count.
  GEngine = &engine;
  const int sides[] = {TEast, TWest, TGuerrila, TCivilian, TLogic};
  for (int side : sides) world.SetCenter(side, new StepCenter(world, side));
  gamevaluetest::ScriptAIType *type = new gamevaluetest::ScriptAIType;
  // Keeps the type alive for the whole test. It is declared before the camera and is therefore
  // released after the camera that uses it.
  Ref<EntityAIType> held(type);
  Ref<EntityAIFull> camera = new EntityAIFull(nullptr, type, CreateObjectId{});
  world.SetCameraOnObject(camera.GetRef());
  ASSERT_NE(engine.TextBank(), nullptr);
  // Taken after the centres and the camera are set up, so that anything counted during the setup
  // stays out of the recorded differences.
  GStart = StepCounters::Now(world);
  GSteps.clear();

  Eval("finishMissionInit");
  GEngine = previousEngine;

  // Units are prepared for all five centres, the logic one (7) included, and groups only for sides
  // 0 to 3. The first group pass sees no full update, the two renewing passes see one, and the
  // camera sees two with each cache reset once. A step moved across an update or a reset changes
  // these texts.
  std::vector<std::string> expected = {"units 0", "units 1", "units 2", "units 3", "units 7"};
  for (int side : {0, 1, 2, 3}) expected.push_back("groups " + std::to_string(side) + " updates 0 resets 0000");
  for (int pass = 0; pass < 2; ++pass)
    for (int side : {0, 1, 2, 3}) expected.push_back("groups " + std::to_string(side) + " renew updates 1 resets 0000");
  expected.push_back("camera updates 2 resets 1111");
  expected.push_back("timing");
  EXPECT_EQ(GSteps, expected);
  // The logic centre's groups do not start up here.
  EXPECT_EQ(world.GetCenter(TLogic)->GetGroupPreparations(), 0);
  EXPECT_EQ(ui->GetCamera(), camera.GetRef());

  // The camera is a local of this test while the world belongs to the fixture, so the world has to
  // let go of it here, before the local goes away.
  world.SetCameraOnObject(nullptr);
  for (int side : sides) world.SetCenter(side, nullptr);
}

} // namespace inputmissioncommandstest
