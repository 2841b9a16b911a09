// The title, cut, hint and objective commands through the evaluator: title
// operands and their types, resource titles of the mission and object
// titles of "CfgTitles", the preload answers, cut layers, hints with and
// without sound or structure, task hints, the mission display's hint
// dialog, the achievement notice, objective states with their hints, the
// map's animation steps, and the text readers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Commands/gameDialogCommands.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/titleCommands.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/titleEffects.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Engine/pixelTexture.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Engine/textFakes.hpp"
#include "tests/support/debugCapture.hpp"

namespace titlecommandstest {

using gamevaluetest::NumbersOf;

// Handed straight to the command functions as a ready-made GameValue, so the operand does not
// depend on how a script would spell it.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// The entries are chosen so that results reveal their source: Shared exists only here and Logo
// only in the mission's text, defaultSpeed 1.5 is the speed expected when a title names none, the
// icon has no extension, and NoPic lacks its picture entry on purpose.
const char *GlobalConfig = R"(
class CfgTitles { defaultSpeed = 1.5; defaultTime = 4; class Arrow {}; };
class RscTitles { class Shared {}; };
class CfgDiary { class TaskIcons { succeeded = "taskdone"; }; };
class CfgAchievements {
  class First { name = "First blood"; description = "You did it"; picture = "#ach1"; };
  class NoPic { name = "x"; description = "y"; };
};
)";
const char *MissionText = R"(
class RscTitles { class Logo {}; };
)";
// The first row names the language column, and the other two are the hint texts that changed
// objectives are expected to show.
const char *Strings = "LANGUAGE,English\nSTR_OBJECTIVE_DONE,Goal reached\nSTR_OBJECTIVE_UPDATED,Goal changed\n";

// A value may hold no data at all or hold data that is nil, and both count. The data pointer is
// tested first, so IsNil is not asked of a value without data.
bool Nil(const GameValue &value) { return !value.GetData() || value.IsNil(); }

// A mission display whose hint dialog is recorded by the base.
class TitleCommandsTest : public ::testing::Test {
protected:
  // The globals are saved before they are replaced, because TearDown writes the saved ones back.
  // Cadet hints start switched off, so a case that needs them must turn them on itself.
  void SetUp() override {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    previousWorld = GWorld;
    GWorld = &world;
    previousDifficulties = Glob().config.diffSettings;
    previousDifficulty = Glob().config.difficulty;
    SetCadetHints(false);
    // A failed ASSERT leaves SetUp at once with ui and state still null. The test body is then
    // skipped but TearDown still runs, so TearDown must cope with both being null.
    ASSERT_EQ(Pars().ParseText(GlobalConfig, std::strlen(GlobalConfig), "config.cpp"), LSOK);
    ASSERT_EQ(MissionConfig().ParseText(MissionText, std::strlen(MissionText), "description.ext"), LSOK);
    ui = new InGameUI();
    world.SetInGameUI(ui);
    state = std::make_unique<GameState>();
    RegisterGameScriptCommandsWith(*state, GameScriptCommandTables());
  }
  // Effects, displays and the map are dropped while state still exists, because a map may hold a
  // plain pointer to it. GWorld goes back last, so all of this happens with the fixture's world
  // still the current one.
  void TearDown() override {
    world.SetTitleEffect(nullptr);
    world.ClearCutEffects();
    world.SetInGameUI(nullptr);
    world.SetOptions(nullptr);
    world._map = nullptr;
    state.reset();
    // This runs after each case, including those that never loaded the table, so one that did
    // cannot pass its strings on to the next.
    UnloadStringtable("Mission");
    Pars().Clear();
    MissionConfig().Clear();
    Glob().config.diffSettings = previousDifficulties;
    Glob().config.difficulty = previousDifficulty;
    GWorld = previousWorld;
  }
  // The list is replaced by a single entry and difficulty is set to 0, the index of that entry, so
  // the flag given here is the one in force.
  static void SetCadetHints(bool on) {
    DifficultySettings settings;
    settings.showCadetHints = on;
    Glob().config.diffSettings.Clear();
    Glob().config.diffSettings.Add(settings);
    Glob().config.difficulty = 0;
  }
  // The error is cleared first, so what GetError and ErrorText report afterwards belongs to this
  // text alone. Evaluation uses the mission namespace, which is why variables set there with
  // VarSet can be named in the scripts.
  GameValue Eval(const std::string &text) {
    state->SetError(EvalOK);
    return state->Evaluate(text.c_str(), nullptr, world.GetMissionNamespace());
  }
  std::string ErrorText() const { return state->GetErrorText().Data() ? state->GetErrorText().Data() : ""; }
  static std::string Text(const RString &text) { return text.Data() ? text.Data() : ""; }
  // A layer past the end of the array reads as null, the same as an empty one. The lower bound is
  // not checked, so callers must pass 0 or more.
  TitleEffect *Cut(int layer) {
    return layer < world.CutEffects().Size() ? world.CutEffects()[layer].GetRef() : nullptr;
  }
  // Objective "1" is read from the variable obj_1. The result of VarGet is dropped on purpose: an
  // objective that was never stored leaves the value nil, which callers check with Nil.
  GameValue Objective(const char *id) {
    GameValue value;
    (void)world.GetMissionNamespace()->VarGet((std::string("obj_") + id).c_str(), value);
    return value;
  }
  // The returned pointer owns nothing. It stays usable because the display keeps the control and
  // the world keeps the display until TearDown clears world._map.
  CStaticMap *OpenMap() {
    Ref<DisplayMap> map = new DisplayMap();
    Ref<CStaticMap> control = new CStaticMap(CTMap, 51);
    map->SetMapControl(control);
    world._map = map;
    return control;
  }

  gamevaluetest::ArgumentMessages messages;
  // Declared before ui and state, so it is destroyed after both of them.
  World world;
  // This reference keeps the interface alive independently of the world, so the cases can read
  // hints from it directly.
  Ref<InGameUI> ui;
  std::unique_ptr<GameState> state;
  AutoArray<DifficultySettings> previousDifficulties;
  int32_t previousDifficulty = 0;
  World *previousWorld = nullptr;
};

// ---- titles ----

TEST_F(TitleCommandsTest, TitleTextTakesTheTypeByNameAndTheSpeed) {
  struct Case {
    const char *operand;
    int type;
    float speed;
  };
  // An absent speed is -1, which the effect turns into the default speed.
  const Case cases[] = {{"[\"Hello\", \"plain down\"]", TitPlainDown, 1.5f},
                        {"[\"Hello\", \"PLAIN\", 2]", TitPlain, 2},
                        {"[\"Hello\", \"Black Out\", 0.5]", TitBlackOut, 0.5f}};
  // Type names match whatever their case: "plain down" gives TitPlainDown and "Black Out" gives
  // TitBlackOut. The first case names no speed and so ends at the 1.5 of defaultSpeed.
  for (const Case &c : cases) {
    // Without this, a command that showed nothing would leave the previous case's effect in place
    // and the null check below would still pass.
    world.SetTitleEffect(nullptr);
    Eval(std::string("titleText ") + c.operand);
    TitleEffect *effect = world.GetTitleEffect();
    ASSERT_NE(effect, nullptr) << c.operand;
    EXPECT_EQ(effect->GetType(), c.type);
    EXPECT_EQ(effect->GetContent(), TitleContent::Text);
    EXPECT_EQ(Text(effect->GetName()), "Hello");
    EXPECT_FLOAT_EQ(effect->GetSpeed(), c.speed) << c.operand;
  }
}

// A valid title is put up first and its pointer kept. Finding the same pointer after each bad
// command shows that the command neither replaced nor cleared it.
TEST_F(TitleCommandsTest, AMalformedTitleShowsNothing) {
  Eval("titleText [\"Before\", \"PLAIN\"]");
  TitleEffect *before = world.GetTitleEffect();
  ASSERT_NE(before, nullptr);
  struct Case {
    const char *script;
    std::string error;
  };
  // An empty error means the command must fail silently, as it does for an unknown type name or a
  // missing class. In "dim 4 2" the first number is the size given and the second the size named
  // as expected, which is 2 even though a third element, the speed, is allowed.
  const Case cases[] = {{"titleText [\"Hello\", \"nope\"]", ""},
                        {"titleText [\"Hello\"]", "dim 1 2"},
                        {"titleText [\"Hello\", \"PLAIN\", 1, 2]", "dim 4 2"},
                        {"titleText [\"Hello\", 1]", "type"},
                        {"titleText [\"Hello\", \"PLAIN\", \"fast\"]", "type"},
                        {"titleRsc [\"Missing\", \"PLAIN\"]", ""},
                        {"titleObj [\"Missing\", \"PLAIN\"]", ""}};
  for (const Case &c : cases) {
    Eval(c.script);
    if (c.error.empty()) EXPECT_EQ(state->GetError(), EvalOK) << c.script << ": " << ErrorText();
    else EXPECT_NE(ErrorText().find(c.error), std::string::npos) << c.script << ": " << ErrorText();
    EXPECT_EQ(world.GetTitleEffect(), before) << c.script;
  }
  // A speed that is not finite would leave the fades undefined.
  for (float speed : {NaN, std::numeric_limits<float>::infinity()}) {
    // Called directly with built values, so the non-finite speed reaches the command as it is. It
    // is refused without a script error.
    GameTitleText(state.get(), NumbersOf({GameValue("Hello"), GameValue("PLAIN"), GameValue(speed)}));
    EXPECT_EQ(state->GetError(), EvalOK);
    EXPECT_EQ(world.GetTitleEffect(), before) << speed;
  }
}

// Each step expects a type or content that the step before did not have, so an effect left over
// from the previous command could not satisfy the checks.
TEST_F(TitleCommandsTest, ResourceAndObjectTitlesComeFromTheirClasses) {
  Eval("titleRsc [\"Logo\", \"PLAIN\"]");
  ASSERT_NE(world.GetTitleEffect(), nullptr) << "the mission's class";
  EXPECT_EQ(world.GetTitleEffect()->GetContent(), TitleContent::Resource);
  EXPECT_EQ(Text(world.GetTitleEffect()->GetName()), "Logo");
  Eval("titleRsc [\"Shared\", \"BLACK\"]");
  ASSERT_NE(world.GetTitleEffect(), nullptr) << "the global class";
  EXPECT_EQ(world.GetTitleEffect()->GetType(), TitBlack);
  Eval("titleObj [\"Arrow\", \"PLAIN\"]");
  ASSERT_NE(world.GetTitleEffect(), nullptr);
  EXPECT_EQ(world.GetTitleEffect()->GetContent(), TitleContent::Object);
  EXPECT_EQ(Text(world.GetTitleEffect()->GetName()), "Arrow");
}

TEST_F(TitleCommandsTest, ThePreloadsAnswerTheEffectOrTrueOrNil) {
  struct Case {
    const char *script;
    int answer; // -1 nil, else the bool
  };
  // Only an unknown type name gives nil. A missing class still answers true, so a script waiting
  // on the preload is not held up by a class that does not exist.
  const Case cases[] = {{"preloadTitleRsc [\"Missing\", \"PLAIN\"]", 1}, {"preloadTitleRsc [\"Logo\", \"nope\"]", -1},
                        {"preloadTitleRsc [\"Logo\", \"PLAIN\"]", 1},    {"preloadTitleObj [\"Arrow\", \"PLAIN\"]", 1},
                        {"preloadTitleObj [\"Missing\", \"PLAIN\"]", 1}, {"preloadTitleObj [\"Arrow\", \"nope\"]", -1}};
  for (const Case &c : cases) {
    const GameValue value = Eval(c.script);
    if (c.answer < 0) EXPECT_TRUE(Nil(value)) << c.script;
    else EXPECT_EQ(value.GetBool(), c.answer == 1) << c.script;
  }
  EXPECT_EQ(world.GetTitleEffect(), nullptr) << "nothing is shown";
}

// ---- cuts ----

TEST_F(TitleCommandsTest, CutsGoToTheirLayers) {
  // Without a left operand the cut goes to layer 0, and titleCut writes to that same layer, so "c"
  // replaces "a".
  Eval("cutText [\"a\", \"PLAIN\"]");
  ASSERT_NE(Cut(0), nullptr);
  EXPECT_EQ(Text(Cut(0)->GetName()), "a");
  Eval("titleCut [\"c\", \"PLAIN\"]");
  EXPECT_EQ(Text(Cut(0)->GetName()), "c");
  Eval("1 cutText [\"b\", \"PLAIN\"]");
  ASSERT_NE(Cut(1), nullptr);
  EXPECT_EQ(Text(Cut(1)->GetName()), "b");
  EXPECT_EQ(Text(Cut(0)->GetName()), "c") << "layer 0 keeps its effect";
  // The layer number is rounded, not truncated: 1.6 becomes 2. Truncation would have put the
  // effect on layer 1 and left Cut(2) null.
  Eval("1.6 cutRsc [\"Logo\", \"PLAIN\"]");
  ASSERT_NE(Cut(2), nullptr);
  EXPECT_EQ(Cut(2)->GetContent(), TitleContent::Resource);
  Eval("cutObj [\"Arrow\", \"PLAIN\"]");
  EXPECT_EQ(Cut(0)->GetContent(), TitleContent::Object);
  Eval("3 cutObj [\"Arrow\", \"PLAIN\"]");
  ASSERT_NE(Cut(3), nullptr);

  // Layers that are negative, too large or not a number are refused rather than clamped: the count
  // stays as it was, and no existing layer takes over the text "x".
  const int layers = world.CutEffects().Size();
  Eval("-1 cutText [\"x\", \"PLAIN\"]");
  Eval("5000 cutText [\"x\", \"PLAIN\"]");
  CutText(state.get(), GameValue(NaN), NumbersOf({GameValue("x"), GameValue("PLAIN")}));
  EXPECT_EQ(world.CutEffects().Size(), layers);
  // Cut(i) is dereferenced unchecked here, which relies on each layer up to the count holding an
  // effect. Layers 0 to 3 were all filled above.
  for (int i = 0; i < layers; ++i) EXPECT_NE(Text(Cut(i)->GetName()), "x") << i;
}

// ---- hints ----

TEST_F(TitleCommandsTest, HintsShowWithOrWithoutSoundAndStructure) {
  Eval("hint \"x\"");
  EXPECT_EQ(Text(ui->GetHint()), "x");
  EXPECT_TRUE(ui->HintSound());
  EXPECT_EQ(ui->GetStructuredHint(), nullptr);
  Eval("hintSilent \"y\"");
  EXPECT_EQ(Text(ui->GetHint()), "y");
  EXPECT_FALSE(ui->HintSound());

  // A structured hint reaches the script through a variable. The interface must hold this very
  // node, hence the pointer comparison, while GetHint still gives its plain text.
  Ref<INode> node = CreateTextASCII(nullptr, RString("structured"));
  world.GetMissionNamespace()->VarSet("formatted", GameValueExt(node.GetRef()));
  Eval("hint formatted");
  EXPECT_EQ(ui->GetStructuredHint(), node.GetRef());
  EXPECT_EQ(Text(ui->GetHint()), "structured");
  EXPECT_TRUE(ui->HintSound());

  // With cadet hints off the command leaves the earlier hint standing. The same command works once
  // the setting is on, so the setting is read at each call.
  Eval("hintCadet \"cadet\"");
  EXPECT_EQ(Text(ui->GetHint()), "structured") << "cadet hints are off";
  SetCadetHints(true);
  Eval("hintCadet \"cadet\"");
  EXPECT_EQ(Text(ui->GetHint()), "cadet");
}

TEST_F(TitleCommandsTest, TaskHintsQueueWithTheirColourAndIcon) {
  // This is a reference to the interface's own list, not a copy, so the sizes checked below add up
  // over the whole case.
  const AutoArray<TaskHint> &hints = ui->GetTaskHints();
  Eval("taskHint [\"Done\", [0, 1, 0, 1], \"succeeded\"]");
  EXPECT_EQ(state->GetError(), EvalOK) << ErrorText();
  ASSERT_EQ(hints.Size(), 1);
  EXPECT_EQ(Text(hints[0].text), "Done");
  // The operand is red, green, blue, alpha. Alpha 1 gives the FF in the top byte and green 1 the
  // FF in the second-lowest, while red and blue stay 0.
  EXPECT_EQ(hints[0].color.Value(), 0xFF00FF00u);
  // The icon name is looked up in TaskIcons, where succeeded is "taskdone", and the missing
  // extension is then added.
  EXPECT_EQ(Text(hints[0].icon), "taskdone.paa");
  EXPECT_EQ(Text(ui->GetTaskHintDisplay().GetText()), "Done") << "the first of an empty queue shows at once";

  // Without a colour the hint is opaque white; it waits behind the first.
  Eval("taskHint [\"Second\"]");
  Eval("taskHint [\"Third\", []]");
  ASSERT_EQ(hints.Size(), 3);
  for (int i : {1, 2}) {
    EXPECT_EQ(hints[i].color.Value(), 0xFFFFFFFFu) << i;
    EXPECT_TRUE(hints[i].icon.IsEmpty()) << i;
  }
  EXPECT_EQ(Text(ui->GetTaskHintDisplay().GetText()), "Done");

  // Another size or a text that is no STRING shows nothing and says nothing.
  for (const char *silent : {"taskHint [5]", "taskHint []", "taskHint [\"a\", [0, 1, 0, 1], \"succeeded\", 1]"}) {
    Eval(silent);
    EXPECT_EQ(state->GetError(), EvalOK) << silent;
  }
  EXPECT_EQ(hints.Size(), 3);
}

// These mistakes are reported but do not drop the hint: each command still adds one entry, so the
// list grows to 1, 2 and then 3.
TEST_F(TitleCommandsTest, TaskHintErrorsKeepTheRestOfTheHint) {
  const AutoArray<TaskHint> &hints = ui->GetTaskHints();
  // The colour has 3 numbers where 4 are needed, which is what "dim 3 4" says.
  Eval("taskHint [\"x\", [1, 0, 0]]");
  EXPECT_NE(ErrorText().find("dim 3 4"), std::string::npos) << ErrorText();
  // The number 5 is no icon name, so the error names the STRING type. The colour before it was
  // valid and is kept.
  Eval("taskHint [\"x\", [0, 1, 0, 1], 5]");
  EXPECT_EQ(state->GetError(), EvalType);
  EXPECT_NE(ErrorText().find(Text(state->GetTypeName(GameString))), std::string::npos) << ErrorText();
  ASSERT_EQ(hints.Size(), 2);
  EXPECT_TRUE(hints[1].icon.IsEmpty()) << "no icon";
  EXPECT_EQ(hints[1].color.Value(), 0xFF00FF00u);

  // Created only now, so the log is captured for the unknown icon alone. That mistake appears in
  // the debug log as a missing config entry, and the hint is queued without an icon.
  testsupport::DebugCapture log;
  Eval("taskHint [\"x\", [0, 1, 0, 1], \"nosuch\"]");
  EXPECT_TRUE(log.Has("No entry")) << log.Text();
  EXPECT_TRUE(log.Has("nosuch")) << log.Text();
  ASSERT_EQ(hints.Size(), 3);
  EXPECT_TRUE(hints[2].icon.IsEmpty());
}

// The mission display is a child of the options display, so the command has to look down the chain
// to find it. The local reference keeps it alive after SetOptions(nullptr), which lets the last
// check see that nothing was added.
TEST_F(TitleCommandsTest, HintCReachesAnOpenMissionDisplay) {
  Eval("hintC \"closed\"");
  Ref<Display> top = new Display();
  Ref<DisplayMission> mission = new DisplayMission();
  top->SetChild(mission);
  world.SetOptions(top);
  Eval("hintC \"open\"");
  ASSERT_EQ(mission->GetHintsC().size(), 1u);
  EXPECT_EQ(Text(mission->GetHintsC()[0]), "open");
  world.SetOptions(nullptr);
  Eval("hintC \"closed again\"");
  EXPECT_EQ(mission->GetHintsC().size(), 1u);
}

TEST_F(TitleCommandsTest, HintCWithATitleOpensAConfirmedHintOverTheMissionDisplay) {
  texttest::EnsureTextTypes();
  Ref<Display> top = new Display();
  Ref<DisplayMission> mission = new DisplayMission();
  top->SetChild(mission);
  world.SetOptions(top);
  // The child is looked up again at each call, and the cast gives null both when there is no child
  // and when the child is another kind of display. The dialog must be closed with
  // SetChild(nullptr) between steps, or a later check could find the old one.
  auto shown = [&]() { return dynamic_cast<DisplayHintCEx *>(mission->GetChild()); };
  // Only direct children are counted, and a null or unstructured node gives 0.
  auto breaks = [](INode *node) {
    auto *text = dynamic_cast<NodeStructured *>(node);
    int n = 0;
    for (int i = 0; text && i < text->NChildren(); ++i) n += dynamic_cast<TextBreak *>(text->GetChild(i)) != nullptr;
    return n;
  };

  Eval(R"("Title" hintC "a\nb")");
  ASSERT_NE(shown(), nullptr);
  EXPECT_EQ(Text(shown()->GetTitle()), "Title");
  ASSERT_EQ(shown()->GetTexts().Size(), 1);
  EXPECT_EQ(breaks(shown()->GetTexts()[0]), 1) << "two lines";
  mission->SetChild(nullptr);

  const GameValue t = Eval(R"(parseText "<t>y</t>")");
  world.GetMissionNamespace()->VarSet("t", t);
  // A plain pointer, valid because the local value t holds the node to the end of the case.
  INode *node = dynamic_cast<const GameDataText *>(t.GetData())->GetNode();
  // The string "x" gets a new node, while the text value hands over the node it already has. Only
  // the second entry may therefore equal node.
  Eval(R"("T" hintC ["x", t])");
  ASSERT_NE(shown(), nullptr);
  ASSERT_EQ(shown()->GetTexts().Size(), 2);
  EXPECT_NE(shown()->GetTexts()[0], node);
  EXPECT_EQ(shown()->GetTexts()[1], node) << "in order, the value's own node";
  mission->SetChild(nullptr);
  Eval(R"("T" hintC t)");
  ASSERT_NE(shown(), nullptr);
  ASSERT_EQ(shown()->GetTexts().Size(), 1);
  EXPECT_EQ(shown()->GetTexts()[0], node);
  mission->SetChild(nullptr);

  // One node held twice is released twice, once per entry.
  const int32_t references = node->RefCounter();
  // The baseline was taken with no dialog open, so the rise of exactly 2 comes from the dialog's
  // two entries. A count that did not return to the baseline after closing would mean a leak or a
  // double release.
  Eval(R"("T" hintC [t, t])");
  ASSERT_NE(shown(), nullptr);
  ASSERT_EQ(shown()->GetTexts().Size(), 2);
  EXPECT_EQ(node->RefCounter(), references + 2);
  mission->SetChild(nullptr);
  EXPECT_EQ(node->RefCounter(), references);

  // The first element is valid, yet the wrong second one stops the whole dialog, so no partly
  // filled hint appears.
  Eval(R"("T" hintC ["x", 5])");
  EXPECT_EQ(state->GetError(), EvalType);
  EXPECT_EQ(shown(), nullptr) << "nothing shown after a wrong element";
  // The mission display is recognised by its IDD and not by its class: the same object with
  // another number is passed over, without an error.
  mission->SetIDD(12);
  Eval(R"("T" hintC "x")");
  EXPECT_EQ(state->GetError(), EvalOK);
  EXPECT_EQ(shown(), nullptr);
  mission->SetIDD(DisplayMission::IDD);
  world.SetOptions(nullptr);
  Eval(R"("T" hintC "x")");
  EXPECT_EQ(state->GetError(), EvalOK);
  EXPECT_EQ(shown(), nullptr);
}

TEST_F(TitleCommandsTest, AnAchievementShowsItsNoticeOnTheMissionDisplayEveryTime) {
  texttest::EnsureTextTypes();
  // The picture is a procedural name, which the bank is asked for as it is.
  enginetest::RecordingEngine engine;
  engine.textBank.textures["#ach1"] = cluttertest::PixelTexture::Plain(0xFFFFFFFFu);
  // Restoring in the destructor also covers an ASSERT that returns early. The scope is declared
  // after engine and so destroyed before it, which keeps GEngine from pointing at a dead object.
  struct EngineScope {
    Engine *previous;
    explicit EngineScope(Engine *engine) : previous(GEngine) { GEngine = engine; }
    ~EngineScope() { GEngine = previous; }
  } engineScope(&engine);
  EXPECT_FALSE(Eval("unlockAchievement \"First\"").GetBool()) << "no display";
  Ref<Display> top = new Display();
  Ref<DisplayMission> mission = new DisplayMission();
  top->SetChild(mission);
  world.SetOptions(top);
  // Whether the notice's text has the nodes of the structured text of the
  // markup, each alike.
  std::function<bool(INode *, INode *)> same = [&](INode *a, INode *b) {
    // Two nulls count as different too, so markup that yields no node can never match by accident.
    if (!a || !b || !a->IsEqual(b)) return false;
    auto *sa = dynamic_cast<NodeStructured *>(a), *sb = dynamic_cast<NodeStructured *>(b);
    // If neither node is structured, the IsEqual above has already settled the match and the
    // recursion ends here. One structured and one plain node never match.
    if (!sa || !sb) return !sa && !sb;
    if (sa->NChildren() != sb->NChildren()) return false;
    for (int i = 0; i < sa->NChildren(); ++i)
      if (!same(sa->GetChild(i), sb->GetChild(i))) return false;
    return true;
  };
  // The expected text is parsed afresh, so it shares no nodes with the notice and has to be
  // compared by structure, not by pointer.
  auto madeOf = [&](INode *text, const char *markup) {
    Ref<INode> node = CreateTextStructured(nullptr, RString(markup));
    return same(text, node);
  };
  auto notice = [&]() { return dynamic_cast<DisplayHintCEx *>(mission->GetChild()); };

  // The second round shows that an unlocked achievement is not remembered as done: the same
  // command opens the notice again.
  for (int shown = 0; shown < 2; ++shown) {
    SCOPED_TRACE(shown ? "again" : "first");
    // Clearing the counts makes the 1 expected below apply to this round alone, so the picture is
    // asked for exactly once per notice.
    engine.textBank.loads.clear();
    // The class is First in the config and "first" here, so the lookup ignores case.
    EXPECT_TRUE(Eval("unlockAchievement \"first\"").GetBool());
    EXPECT_EQ(engine.textBank.loads["#ach1"], 1);
    ASSERT_NE(notice(), nullptr);
    EXPECT_EQ(Text(notice()->GetTitle()), "Achievement unlocked: First blood");
    ASSERT_EQ(notice()->GetTexts().Size(), 1);
    EXPECT_TRUE(madeOf(notice()->GetTexts()[0], "You did it <br/> <img image=\"#ach1\" align=\"center\"/>"));
    // These two negative checks show that the comparison is strict enough to notice another
    // picture name or a missing line break.
    EXPECT_FALSE(madeOf(notice()->GetTexts()[0], "You did it <br/> <img image=\"#ach2\" align=\"center\"/>"));
    EXPECT_FALSE(madeOf(notice()->GetTexts()[0], "You did it <img image=\"#ach1\" align=\"center\"/>"));
    // The notice is now the topmost display: no second one opens on it.
    EXPECT_FALSE(Eval("unlockAchievement \"first\"").GetBool());
    mission->SetChild(nullptr);
  }

  EXPECT_FALSE(Eval("unlockAchievement \"None\"").GetBool());
  EXPECT_EQ(mission->GetChild(), nullptr);
  mission->SetIDD(12);
  EXPECT_FALSE(Eval("unlockAchievement \"First\"").GetBool());
  EXPECT_EQ(mission->GetChild(), nullptr);
  mission->SetIDD(DisplayMission::IDD);

  // A missing picture is logged but does not stop the notice. The image node is still made, with
  // an empty name, and the command answers true.
  testsupport::DebugCapture log;
  EXPECT_TRUE(Eval("unlockAchievement \"NoPic\"").GetBool());
  EXPECT_TRUE(log.Has("No entry")) << log.Text();
  EXPECT_TRUE(log.Has("picture")) << log.Text();
  ASSERT_NE(notice(), nullptr);
  EXPECT_EQ(Text(notice()->GetTitle()), "Achievement unlocked: x");
  EXPECT_TRUE(madeOf(notice()->GetTexts()[0], "y <br/> <img image=\"\" align=\"center\"/>"));
  mission->SetChild(nullptr);
}

// ---- objectives ----

TEST_F(TitleCommandsTest, ObjectiveStatesAreStoredAndAnnounced) {
  QIStrStream in(Strings, static_cast<uint32_t>(std::strlen(Strings)));
  LoadIntoStringtable("Mission", in, 0, true, false);
  SetCadetHints(true);
  struct Step {
    const char *script;
    const char *id;
    float stored;
    const char *hint; // null: no new hint
  };
  // The stored numbers are 1 for DONE, 2 for FAILED and 3 for HIDDEN. The second row repeats the
  // first in lower case: the state is the same, so there is no new hint. HIDDEN changes the state
  // but announces nothing.
  const Step steps[] = {{"\"1\" objStatus \"DONE\"", "1", 1, "Goal reached"},
                        {"\"1\" objStatus \"done\"", "1", 1, nullptr},
                        {"\"2\" objStatus \"FAILED\"", "2", 2, "Goal changed"},
                        {"\"3\" objStatus \"HIDDEN\"", "3", 3, nullptr}};
  for (const Step &s : steps) {
    // The marker text shows whether a step replaced the hint. It is set without sound, so a
    // HintSound of true afterwards must come from the command.
    ui->ShowHint(RString("none"), false);
    Eval(s.script);
    EXPECT_FLOAT_EQ(Objective(s.id).GetScalar(), s.stored) << s.script;
    EXPECT_EQ(Text(ui->GetHint()), s.hint ? s.hint : "none") << s.script;
    if (s.hint) { EXPECT_TRUE(ui->HintSound()); }
  }
  // An unknown state reads as ACTIVE, which a fresh objective already is.
  Eval("\"4\" objStatus \"nope\"");
  // Nil shows that nothing was written to obj_4, not even the value for ACTIVE.
  EXPECT_TRUE(Nil(Objective("4")));
  EXPECT_EQ(Text(ui->GetHint()), "none");
  // Without cadet hints the state still changes, silently.
  SetCadetHints(false);
  Eval("\"1\" objStatus \"FAILED\"");
  EXPECT_FLOAT_EQ(Objective("1").GetScalar(), 2);
  EXPECT_EQ(Text(ui->GetHint()), "none");
}

// A map that notes how deep the evaluator's contexts go while it refreshes.
class RecordingMap : public DisplayMap {
public:
  // The state is not owned and must outlive the map. TearDown keeps to this by clearing world._map
  // before it resets state.
  explicit RecordingMap(GameState *state) : _state(state) {}
  // The depth is read before the base method runs. The base must still be called, since the count
  // behind ObjectiveUpdates is kept there.
  void UpdateObjectives() override {
    depthSeen = _state->GetContextDepth();
    DisplayMap::UpdateObjectives();
  }
  // Stays -1 if no refresh ever ran, a value that no real depth can match.
  int depthSeen = -1;

private:
  GameState *_state;
};

TEST_F(TitleCommandsTest, AnOpenMapRefreshesItsObjectives) {
  Ref<RecordingMap> map = new RecordingMap(state.get());
  world._map = map;
  const int depth = state->GetContextDepth();
  // Called directly instead of through Eval, so the one extra level seen during the refresh is the
  // command's own context and not one of a running script.
  SetObjectiveStatus(state.get(), GameValue("1"), GameValue("DONE"));
  EXPECT_EQ(map->ObjectiveUpdates(), 1);
  EXPECT_EQ(map->depthSeen, depth + 1) << "inside a context of its own";
  Eval("\"1\" objStatus \"DONE\"");
  EXPECT_EQ(map->ObjectiveUpdates(), 1) << "no change, no refresh";
  EXPECT_EQ(state->GetContextDepth(), depth) << "the refresh's context is ended";
}

// ---- the map's animation ----

TEST_F(TitleCommandsTest, MapAnimAddAppendsAFiniteStep) {
  Eval("mapAnimAdd [1, 0.5, [100, 200]]");
  EXPECT_EQ(state->GetError(), EvalOK) << "without a map nothing happens";
  CStaticMap *control = OpenMap();
  Eval("mapAnimAdd [1, 0.5, [100, 200]]");
  // Added steps are committed before the keys are read, here and again after the refused ones
  // below.
  control->AnimCommit();
  ASSERT_EQ(control->GetAnimationKeys().Size(), 1);
  const CStaticMap::AnimStep &step = control->GetAnimationKeys()[0];
  // The time is given in seconds and kept in milliseconds as a point on the interface clock, so 1
  // becomes uiTime + 1000. The exact match holds only while uiTime stands still between the
  // command and this check.
  EXPECT_EQ(step.time, Glob().uiTime + 1000) << "one second after the interface clock";
  EXPECT_FLOAT_EQ(step.zoom, 0.5f);
  EXPECT_FLOAT_EQ(step.x, 100);
  EXPECT_FLOAT_EQ(step.y, 200);

  struct Case {
    const char *script;
    std::string error;
  };
  // In the last case the position has one number and the message names 3 as the expected size,
  // although the two numbers used above are accepted.
  const Case cases[] = {{"mapAnimAdd [1, 0.5]", "dim 2 3"},
                        {"mapAnimAdd [1, \"a\", [0, 0]]", "type"},
                        {"mapAnimAdd [1, 0.5, [0]]", "dim 1 3"}};
  for (const Case &c : cases) {
    Eval(c.script);
    EXPECT_NE(ErrorText().find(c.error), std::string::npos) << c.script << ": " << ErrorText();
  }
  MapAnimAdd(state.get(), NumbersOf({GameValue(NaN), GameValue(1.0f), NumbersOf({GameValue(0.0f), GameValue(0.0f)})}));
  MapAnimAdd(state.get(), NumbersOf({GameValue(1.0f), GameValue(1.0f), NumbersOf({GameValue(NaN), GameValue(0.0f)})}));
  // Committing again would bring out any bad step that had been queued. With nothing new to
  // commit, the one earlier key remains.
  control->AnimCommit();
  EXPECT_EQ(control->GetAnimationKeys().Size(), 1) << "malformed and non-finite steps are not queued";
}

// ---- the text readers ----

TEST_F(TitleCommandsTest, TheTextReadersMakeOrPassNodes) {
  Ref<INode> plain = GetTextASCII(GameValue("run"));
  ASSERT_NE(dynamic_cast<TextASCII *>(plain.GetRef()), nullptr);
  EXPECT_EQ(Text(GetPlainText(plain, nullptr)), "run");
  Ref<INode> node = CreateTextASCII(nullptr, RString("kept"));
  // A value that already holds text passes through both readers unchanged: they return the same
  // node, not a copy. Nil gives null from both, and so does a number given to GetTextASCII.
  EXPECT_EQ(GetTextASCII(GameValueExt(node.GetRef())).GetRef(), node.GetRef());
  EXPECT_EQ(GetTextStructured(GameValueExt(node.GetRef())).GetRef(), node.GetRef());
  EXPECT_EQ(GetTextASCII(GameValue()).GetRef(), nullptr);
  EXPECT_EQ(GetTextASCII(GameValue(1.0f)).GetRef(), nullptr);
  EXPECT_EQ(GetTextStructured(GameValue()).GetRef(), nullptr);

  // A script's line break is the two characters \ and n.
  Ref<INode> lines = GetTextStructured(GameValue("a\\nb"));
  auto *structured = dynamic_cast<NodeStructured *>(lines.GetRef());
  ASSERT_NE(structured, nullptr);
  std::vector<std::string> runs;
  // Only the text runs are collected and other children are skipped, so "a" and "b" as separate
  // entries show that the text was split at the break and that the two characters themselves are
  // gone.
  for (int i = 0; i < structured->NChildren(); ++i)
    if (auto *run = dynamic_cast<TextASCII *>(structured->GetChild(i))) runs.push_back(Text(GetPlainText(run, nullptr)));
  EXPECT_EQ(runs, (std::vector<std::string>{"a", "b"}));
}

} // namespace titlecommandstest
