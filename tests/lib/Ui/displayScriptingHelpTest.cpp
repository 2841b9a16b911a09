// The scripting help screen: topics of the four forms shown in its HTML
// control, the history with back and forward, the example copied to the
// clipboard, the parent drawn under it while it is open; and CONTROL script
// values of a screen's controls once the screen closes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "El/Common/clipboard.hpp"
#include "El/Evaluator/gameState.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Ui/controlObject.hpp"
#include "lib/Ui/displayScriptingHelp.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace scriptinghelptest {

// The operators need a function to point to, but the tests only read the help about them, so these
// three return an empty value.
GameValue ScriptingHelpNothing(GameState *) { return GameValue(); }
GameValue ScriptingHelpNothing1(GameState *, const GameValue &) { return GameValue(); }
GameValue ScriptingHelpNothing2(GameState *, const GameValue &, const GameValue &) { return GameValue(); }

// A constant of the namespace, so the address given to NewType stays valid for each test's state.
// The third kind of name, "Object", is the title its page shows.
const GameTypeType ObjectTypeRecord{RStringB("OBJECT"), nullptr, RString(), RString("Object"),
                                    RString("A thing in the world."), RString("Default")};

class ScriptingHelpTest : public uitest::UiTest {
protected:
  // Registers one entry for each of the four topic forms: a type, a command without operands, a
  // function with two variants and an operator.
  void SetUp() override {
    UiTest::SetUp();
    state = std::make_unique<GameState>();
    state->NewType(&ObjectTypeRecord);
    NularCommandRow time;
    time._name = "time", time._lowerName = "time";
    time._operator = new NularOperator(ScriptingHelpNothing, GameScalar);
    time._description = "The time.", time._example = "_t = time";
    state->NewNularOp(time);
    // Two variants of "hint", told apart by their operand names.
    const char *const operands[] = {"a", "text"};
    // The order of registration gives the variant number in a topic: "function:hint:0" is the one
    // with operand a, "function:hint:1" the one with text.
    for (const char *operand : operands) {
      UnaryCommandRow hint;
      hint._name = "hint", hint._lowerName = "hint";
      hint._operator = new UnaryOperator(ScriptingHelpNothing1, GameNothing, GameString);
      hint._operandName = operand, hint._description = "Shows a hint.", hint._example = "hint \"x\"";
      state->NewFunction(hint);
    }
    // Gets no example on purpose, so that a page exists on which there is nothing to copy.
    BinaryCommandRow setPos;
    setPos._name = "setPos", setPos._lowerName = "setpos";
    setPos._operator = new BinaryOperator(ScriptingHelpNothing2, GameNothing, GameAny, GameArray);
    setPos._leftName = "obj", setPos._rightName = "pos", setPos._description = "Moves the object.";
    state->NewOperator(setPos);
  }
  // The help screen with the HTML control and the three buttons (or only
  // the buttons).
  void HelpConfig(bool withHTML = true) {
    // Simulation is on in the resource and off in the parent made by Open, so a test can see which
    // of the two the help screen takes.
    Config(std::string("class RscDisplayScriptingHelp { idd = 9; enableSimulation = 1; class controls {") +
           (withHTML ? " class Page { type = 9; idc = 101; x = 0; y = 0; w = 1; h = 0.8; };" : "") +
           " class Back { type = 1; idc = 102; x = 0; y = 0.9; w = 0.2; h = 0.05; text = \"<\"; };"
           " class Forward { type = 1; idc = 103; x = 0.3; y = 0.9; w = 0.2; h = 0.05; text = \">\"; };"
           " class Copy { type = 1; idc = 104; x = 0.6; y = 0.9; w = 0.2; h = 0.05; text = \"Copy\"; }; }; };\n");
  }
  // Makes a new parent on each call and keeps it in the fixture, where a test can look at its
  // flags or free it. The caller owns the help screen.
  Ref<DisplayScriptingHelp> Open(const char *topic) {
    parent = new Display;
    parent->SetEnableSimulation(false);
    return new DisplayScriptingHelp(parent, RString(topic), *state);
  }
  // The idc must name a control of the resource, as the result is used without a check for null.
  static bool Enabled(const Display &display, int32_t idc) { return display.GetCtrl(idc)->IsEnabled(); }
  // The buttons back, forward and copy as "1" (enabled) and "0".
  static std::string Buttons(const Display &display) {
    // On a first page with an example this gives "001", as there is nowhere to go back or forward
    // to.
    std::string flags;
    for (int32_t idc : {102, 103, 104}) flags += Enabled(display, idc) ? "1" : "0";
    return flags;
  }
  // The title of the page shown.
  static std::string Shown(const DisplayScriptingHelp &help) {
    // Gives an empty string without a control or a section, and the whole text when there is no
    // heading. For "<h1>time</h1>" from is 0 and to is 8, so the 4 characters after the tag are
    // taken: "time".
    const CHTML *html = help.GetHTML();
    if (!html || html->GetSectionCount() == 0) return "";
    const std::string text = html->GetSectionText(0).Data();
    const size_t from = text.find("<h1>"), to = text.find("</h1>");
    return from == std::string::npos || to == std::string::npos ? text : text.substr(from + 4, to - from - 4);
  }
  static std::vector<std::string> History(const DisplayScriptingHelp &help) {
    std::vector<std::string> topics;
    for (const RString &topic : help.GetHistory()) topics.push_back(topic.Data());
    return topics;
  }

  // The help screens are made from this state and are locals of the tests, so they are gone before
  // it is.
  std::unique_ptr<GameState> state;
  Ref<Display> parent;
};

TEST_F(ScriptingHelpTest, OpeningShowsTheTopicAndDrawsTheParentUnderIt) {
  HelpConfig();
  Ref<DisplayScriptingHelp> help = Open("nular:time");
  EXPECT_EQ(Shown(*help), "time");
  EXPECT_EQ(History(*help), std::vector<std::string>{"nular:time"});
  EXPECT_EQ(help->GetCurrent(), 0);
  EXPECT_EQ(Buttons(*help), "001") << "back and forward disabled, copy enabled";
  EXPECT_TRUE(parent->GetDrawUnderChild());
  EXPECT_FALSE(help->GetEnableSimulation()) << "the parent's flag, not the resource's";
  help.Free();
  EXPECT_FALSE(parent->GetDrawUnderChild()) << "closing gives the parent its flag back";

  // The flag was on before the help opened. Closing must bring back the old value and not simply
  // switch it off.
  parent->SetDrawUnderChild(true);
  help = new DisplayScriptingHelp(parent, RString("nular:time"), *state);
  help.Free();
  EXPECT_TRUE(parent->GetDrawUnderChild()) << "a parent that was drawn under keeps that";
}

TEST_F(ScriptingHelpTest, AHelpThatOutlivesItsParentRestoresNothing) {
  HelpConfig();
  Ref<DisplayScriptingHelp> help = Open("nular:time");
  // Drops the fixture's reference while the help is still open. The test passes if closing the
  // help afterwards does not touch the parent.
  parent.Free();
  help.Free();
  SUCCEED() << "no parent is reached once it is gone";
}

TEST_F(ScriptingHelpTest, HistoryGoesBackAndForwardAndDropsForwardEntries) {
  HelpConfig();
  // Puts a known text on the clipboard, so the end of the test can tell that the copy button left
  // it alone.
  ASSERT_TRUE(CopyToClipboard("before", 6));
  Ref<DisplayScriptingHelp> help = Open("nular:time");
  help->OnHTMLLink(101, "function:hint:1");
  EXPECT_EQ(Shown(*help), "hint text");
  help->OnHTMLLink(101, "operator:setpos:0");
  EXPECT_EQ(Shown(*help), "obj setPos pos");
  EXPECT_EQ(Buttons(*help), "100") << "back enabled; no example for setPos";

  // Going back moves the current index from 2 to 1 and keeps the later entry, which is why forward
  // becomes enabled.
  help->OnButtonClicked(102);
  EXPECT_EQ(Shown(*help), "hint text");
  EXPECT_EQ(help->GetCurrent(), 1);
  EXPECT_EQ(Buttons(*help), "111");
  help->OnButtonClicked(103);
  EXPECT_EQ(Shown(*help), "obj setPos pos");
  help->OnButtonClicked(103);
  EXPECT_EQ(help->GetCurrent(), 2) << "nothing after the last";

  // From index 1 a new topic takes the place of the entry after it, so the history stays at three
  // entries with the type last and setPos gone.
  help->OnButtonClicked(102);
  help->OnHTMLLink(101, "type:object");
  EXPECT_EQ(Shown(*help), "Object");
  EXPECT_EQ(History(*help), (std::vector<std::string>{"nular:time", "function:hint:1", "type:object"}));
  EXPECT_EQ(Buttons(*help), "100") << "forward disabled again; a type has no example";
  help->OnButtonClicked(104);
  RString clip;
  PasteFromClipboard(clip);
  EXPECT_STREQ(clip.Data(), "before") << "nothing to copy on a type page";
}

TEST_F(ScriptingHelpTest, TopicsThatNameNoEntryAreNotShownOrRecorded) {
  HelpConfig();
  // A null title marks a link that must fail and leave the setPos page standing. Prefix and name
  // ignore letter case, and the number ends at the first other character, so "1x" reads as 1.
  // 4294967296 is 2 to the power of 32 and would wrap to variant 0 in 32 bits, so it has to be
  // refused. The last case has a good topic but comes from a control that is not the HTML one.
  struct Case {
    int32_t idc;
    const char *link;
    const char *shown; // the title after the link; "time" when it failed
  } cases[] = {
      {101, "NULAR:Time", "time"},
      {101, "Function:HINT:0", "hint a"},
      {101, "function:hint:1x", "hint text"},
      {101, "function:hint", nullptr},
      {101, "function:hint:2", nullptr},
      {101, "function:hint:-1", nullptr},
      {101, "function:hint:99999999999", nullptr},
      {101, "function:hint:4294967296", nullptr},
      {101, "operator:setpos:1", nullptr},
      {101, "nular:nosuch", nullptr},
      {101, "type:nosuch", nullptr},
      {101, "bogus:x", nullptr},
      {101, "", nullptr},
      {102, "nular:time", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.link);
    // Opened anew for each case, so the history starts with exactly one entry. A link that works
    // makes it two.
    Ref<DisplayScriptingHelp> help = Open("operator:setpos:0");
    help->OnHTMLLink(c.idc, c.link);
    EXPECT_EQ(Shown(*help), c.shown ? c.shown : "obj setPos pos");
    EXPECT_EQ(help->GetHistory().Size(), c.shown ? 2 : 1);
  }
}

TEST_F(ScriptingHelpTest, CopyPutsTheExampleOnTheClipboard) {
  HelpConfig();
  Ref<DisplayScriptingHelp> help = Open("nular:time");
  EXPECT_STREQ(help->GetExample().Data(), "_t = time");
  help->OnButtonClicked(104);
  RString clip;
  PasteFromClipboard(clip);
  EXPECT_STREQ(clip.Data(), "_t = time");
}

TEST_F(ScriptingHelpTest, WithoutAnHTMLControlNothingIsShown) {
  HelpConfig(false);
  Ref<DisplayScriptingHelp> help = Open("nular:time");
  // Without a control to show it in, not even the opening topic is recorded. The index stays -1,
  // and the buttons must cope with that.
  EXPECT_EQ(help->GetHTML(), nullptr);
  EXPECT_EQ(help->GetHistory().Size(), 0);
  help->OnHTMLLink(101, "function:hint:0");
  EXPECT_EQ(help->GetCurrent(), -1);
  help->OnButtonClicked(102);
  help->OnButtonClicked(103);
  help->OnButtonClicked(104);
  EXPECT_EQ(help->GetCurrent(), -1);
  EXPECT_TRUE(help->GetExample().IsEmpty());
}

TEST_F(ScriptingHelpTest, ControlValuesReadEmptyOnceTheirScreenCloses) {
  HelpConfig();
  Ref<DisplayScriptingHelp> help = Open("nular:time");
  Ref<ControlObject> object = new ControlObject(nullptr, 80, 7);
  // The value only links to the control and does not keep it alive, on which the end of this test
  // rests.
  const GameValue control = help->GetCtrl(102)->CreateGameValue();
  const GameValue objectValue = object->GetInterface()->CreateGameValue();
  EXPECT_STREQ(control.GetText().Data(), "Control #102");
  EXPECT_STREQ(objectValue.GetText().Data(), "Object Control #7");
  EXPECT_STREQ(control.GetData()->GetTypeName(), "control");
  EXPECT_FALSE(control.GetData()->CanSerialize());

  // A copy links to the same control (object).
  const GameValue controlCopy(control.GetData()->Clone());
  const GameValue objectCopy(objectValue.GetData()->Clone());
  EXPECT_TRUE(controlCopy.IsEqualTo(control));
  // Compares the pointers themselves: the clone is a new value, but the control behind it is the
  // same one.
  EXPECT_EQ(static_cast<GameDataControl *>(controlCopy.GetData())->GetControl(), help->GetCtrl(102));
  EXPECT_EQ(static_cast<GameDataControl *>(objectCopy.GetData())->GetControl(), object->GetInterface());
  EXPECT_FALSE(controlCopy.IsEqualTo(objectCopy));

  // Frees the screen and the object while the four values still exist, which destroys the controls
  // they link to.
  help.Free();
  object.Free();
  // The value of a null control is the measure for all four. A control's value and an object's
  // value differed before, but once their links have ended both equal this one.
  const GameValue empty = GameValueExt(static_cast<Control *>(nullptr));
  for (const GameValue *value : {&control, &objectValue, &controlCopy, &objectCopy}) {
    EXPECT_STREQ(value->GetText().Data(), "No control");
    EXPECT_TRUE(value->IsEqualTo(empty));
  }
}

} // namespace scriptinghelptest
