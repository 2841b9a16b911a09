// The message box: the layout of its three bands by the text's height, its
// buttons and keys, and its close through the owning display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/Common/clipboard.hpp"
#include "lib/Ui/controlFactory.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/staticControls.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace {

// "RscMsgBox" with a title (Top), a background and the text control 101
// (Middle) and the two buttons (Bottom); extra goes into the class.
std::string MsgBoxConfig(const std::string &extra = "", bool withText = true) {
  // Control 101 is the one whose text height drives the layout. Leaving it out gives a box with
  // nothing to measure.
  const std::string text = withText ? " class Text { type = 13; idc = 101; x = 0.3; y = 0.45; w = 0.4; h = 0.10;"
                                      " size = 0.04; };"
                                    : "";
  // The extra entries land directly in RscMsgBox, ahead of the bands, which is where a test can
  // put an event such as onLoad. The closing notAClass entry is a plain value among the classes,
  // there to be skipped when the bands are read.
  return "class RscMsgBox { soundCancel[] = {\"cancel\", 1, 1}; " + extra +
         " class Top { class Title { type = 0; idc = 100; x = 0.3; y = 0.40; w = 0.4; h = 0.05; }; };"
         " class Middle { class Background { type = 0; idc = 102; x = 0.3; y = 0.45; w = 0.4; h = 0.10; };" +
         text +
         " }; class Bottom { class B1 { type = 1; idc = 1; x = 0.3; y = 0.56; w = 0.15; h = 0.04; text = \"OK\"; };"
         " class B2 { type = 1; idc = 2; x = 0.55; y = 0.56; w = 0.15; h = 0.04; text = \"Cancel\"; }; };"
         " notAClass = 1; };\n";
}

class MsgBoxTest : public uitest::UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    // The key state is global to the program, so it is cleared on both sides of a test. A Ctrl
    // left held by one test would otherwise turn a later key press into a copy.
    GInput().ClearKeys();
  }
  void TearDown() override {
    GInput().ClearKeys();
    UiTest::TearDown();
  }
  // The flags are a bit mask of the buttons shown: 1 for the first, 2 for the second, 3 for both
  // and 0 for neither. A null description leaves a button with what its class gives it.
  Ref<MsgBox> Box(int32_t flags, const char *text, bool structured = false, const MsgBoxButton *b1 = nullptr,
                  const MsgBoxButton *b2 = nullptr) {
    return new MsgBox(nullptr, flags, RString(text), 7, structured, b1, b2);
  }
  // The idc must name a control that the box holds, because the result of the cast is used at
  // once.
  static Control::Rect At(MsgBox &box, int32_t idc) {
    return dynamic_cast<Control *>(box.GetCtrl(idc))->GetPosition();
  }
  std::vector<std::string> Played() const { return capture.Played(); }
  uitest::UiSoundCapture capture;
};

TEST_F(MsgBoxTest, BandsMoveApartByTheTextHeight) {
  Config(MsgBoxConfig());
  float heights[2] = {};
  // Two lines and ten lines (plain texts break at backslash-n).
  const char *texts[] = {"1\\n2", "1\\n2\\n3\\n4\\n5\\n6\\n7\\n8\\n9\\n10"};
  // Both heights are kept past the loop so that they can be compared with each other after each
  // layout has been checked on its own.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(texts[i]);
    Ref<MsgBox> box = Box(3, texts[i]);
    const float h = box->GetTextHeight();
    heights[i] = h;
    EXPECT_GT(h, 0);
    const Control::Rect title = At(*box, 100), background = At(*box, 102), text = At(*box, 101);
    const Control::Rect b1 = At(*box, 1), b2 = At(*box, 2);
    // The middle band grows by h around its centre while the others shift by half of it. With h =
    // 0.08 the title goes from 0.40 to 0.36, the background covers 0.41 to 0.59 and the buttons go
    // from 0.56 to 0.60, so the gap of 0.01 above the buttons stays.
    EXPECT_FLOAT_EQ(title.y, 0.40f - h / 2);
    EXPECT_FLOAT_EQ(title.h, 0.05f);
    EXPECT_FLOAT_EQ(background.y, 0.45f - h / 2);
    EXPECT_FLOAT_EQ(background.h, 0.10f + h);
    EXPECT_FLOAT_EQ(text.y, 0.45f - h / 2);
    EXPECT_FLOAT_EQ(text.h, 0.10f + h);
    EXPECT_FLOAT_EQ(b1.y, 0.56f + h / 2);
    EXPECT_FLOAT_EQ(b2.y, 0.56f + h / 2);
    EXPECT_FLOAT_EQ(b1.h, 0.04f);
    // The horizontal places must come through as configured, since the text height acts on the
    // vertical axis alone.
    EXPECT_FLOAT_EQ(title.x, 0.3f);
    EXPECT_FLOAT_EQ(title.w, 0.4f);
    EXPECT_FLOAT_EQ(b2.x, 0.55f);
    EXPECT_FLOAT_EQ(b2.w, 0.15f);
  }
  // The height counts the lines after the first: two lines give one step and ten lines give nine.
  // The configured 0.10 already has to hold the first line.
  EXPECT_NEAR(heights[1], 9 * heights[0], 1e-5f) << "nine line steps against one";
}

TEST_F(MsgBoxTest, WithoutTheTextControlNothingMoves) {
  Config(MsgBoxConfig("", false));
  Ref<MsgBox> box = Box(3, "some text");
  EXPECT_EQ(box->GetTextHeight(), 0);
  EXPECT_FLOAT_EQ(At(*box, 100).y, 0.40f);
  EXPECT_FLOAT_EQ(At(*box, 102).h, 0.10f);
  EXPECT_FLOAT_EQ(At(*box, 1).y, 0.56f);
  // The four are the title, the background and the two buttons.
  EXPECT_EQ(box->ControlCount(), 4) << "members that are not classes are skipped";
}

TEST_F(MsgBoxTest, StructuredTextIsParsedAndMeasured) {
  Config(MsgBoxConfig());
  Ref<MsgBox> markup = Box(3, "<t>a</t><br/><t>b</t>", true);
  // One line break in each notation, so this box is the measure for the parsed one.
  Ref<MsgBox> twoLines = Box(3, "a\\nb");
  Ref<MsgBox> plain = Box(3, "<t>a</t><br/><t>b</t>");
  auto *text = dynamic_cast<CStructuredText *>(markup->GetCtrl(101));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text->GetText().Data(), "ab") << "the markup is parsed";
  EXPECT_GT(markup->GetTextHeight(), 0);
  EXPECT_NEAR(markup->GetTextHeight(), twoLines->GetTextHeight(), 1e-5f) << "two parsed lines";
  EXPECT_FLOAT_EQ(At(*markup, 1).y, 0.56f + markup->GetTextHeight() / 2);
  auto *shown = dynamic_cast<CStructuredText *>(plain->GetCtrl(101));
  // The control is a CStructuredText in both modes; the structured argument decides only whether
  // the string is parsed as markup.
  EXPECT_STREQ(shown->GetText().Data(), "<t>a</t><br/><t>b</t>") << "without structured the markup shows as it is";
}

TEST_F(MsgBoxTest, ButtonsAndKeys) {
  Config(MsgBoxConfig());
  // An exitCode of -1 means that the box has not been closed. Escape plays the cancel sound in
  // both of its cases, but gives code 2 only when the second button is shown. A click on a button
  // that the flags hide is ignored.
  struct Case {
    const char *what;
    int32_t flags;
    int32_t key;    // a key down, 0 for none
    int32_t button; // a click, 0 for none
    int32_t exitCode;
    bool cancelSound;
  } cases[] = {
      {"one button, Escape", 1, 1, 0, -1, true},
      {"one button, its click", 1, 0, 1, 1, false},
      {"two buttons, Escape", 3, 1, 0, 2, true},
      {"second button only, the first clicked", 2, 0, 1, -1, false},
      {"no buttons, the second clicked", 0, 0, 2, -1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The capture belongs to the fixture and gathers sounds across the cases, so without this a
    // later case would still see the cancel sound of an earlier one.
    capture.sounds.created.clear();
    Ref<MsgBox> box = Box(c.flags, "text");
    if (c.key) EXPECT_TRUE(box->OnKeyDown(c.key));
    if (c.button) box->OnButtonClicked(c.button);
    EXPECT_EQ(box->GetExitCode(), c.exitCode);
    EXPECT_EQ(Played(), c.cancelSound ? std::vector<std::string>{"cancel.wss"} : std::vector<std::string>{});
  }
  Ref<MsgBox> closed = Box(3, "text");
  closed->OnButtonClicked(1);
  closed->OnButtonClicked(2);
  EXPECT_EQ(closed->GetExitCode(), 1) << "the first code stays";
}

TEST_F(MsgBoxTest, LeftControlCopiesTheText) {
  Config(MsgBoxConfig());
  Ref<MsgBox> box = Box(3, "Message text");
  // A known content lets the test tell an untouched clipboard from a copy. The 6 is the length of
  // the word without its terminator.
  ASSERT_TRUE(CopyToClipboard("before", 6));
  GInput().FeedKey(157, 1);
  EXPECT_FALSE(box->OnKeyDown(46)) << "with the right Ctrl the key goes to the container";
  RString clip;
  PasteFromClipboard(clip);
  EXPECT_STREQ(clip.Data(), "before");
  // The right Ctrl is released before the left one goes down, so the copies below can be owed to
  // the left one alone.
  GInput().FeedKey(157, 0);
  GInput().FeedKey(29, 1);
  for (int32_t key : {46, 210}) {
    // Filled again for each key, or the second key would pass on the text copied by the first.
    ASSERT_TRUE(CopyToClipboard("before", 6));
    EXPECT_TRUE(box->OnKeyDown(key));
    PasteFromClipboard(clip);
    EXPECT_STREQ(clip.Data(), "Message text");
  }
  EXPECT_EQ(box->GetExitCode(), -1);
}

TEST_F(MsgBoxTest, ButtonDescriptions) {
  Config(MsgBoxConfig());
  // A shortcut of 0 stands for none and leaves the button's list empty. The box gets the addresses
  // of both, and they are declared before it so that they outlive it.
  MsgBoxButton yes{RString("Yes"), 21}, no{RString("No"), 0};
  Ref<MsgBox> box = Box(1, "text", false, &yes, &no);
  IControl *first = box->GetCtrl(1), *second = box->GetCtrl(2);
  EXPECT_STREQ(GetTextContainer(first)->GetText().Data(), "Yes");
  ASSERT_EQ(first->GetShortcuts().Size(), 1);
  EXPECT_EQ(first->GetShortcuts()[0], 21);
  EXPECT_STREQ(GetTextContainer(second)->GetText().Data(), "No");
  EXPECT_EQ(second->GetShortcuts().Size(), 0);
  EXPECT_TRUE(first->IsVisible());
  EXPECT_FALSE(second->IsVisible()) << "flags 1: the second button is hidden";
  // A hidden button is still found by its idc and keeps its caption.
  Ref<MsgBox> plain = Box(2, "text");
  EXPECT_STREQ(GetTextContainer(plain->GetCtrl(1))->GetText().Data(), "OK") << "no description keeps the caption";
  EXPECT_FALSE(plain->GetCtrl(1)->IsVisible());
}

// A control that notes whether the Load event had run when it got the
// focus.
class FocusProbe : public Control {
public:
  FocusProbe(ControlsContainer *parent, int32_t idc, const ParamEntry &cls) : Control(parent, CTStatic, cls) {
    _idc = idc;
  }
  void Draw(UIViewport *, float) override {}
  bool SetFocus(int direction, bool vertical) override {
    // Each call overwrites the flag, so it tells of the latest focus given to a probe.
    loadedBefore = GlobalGameState().VarGet("boxLoaded").GetScalar() == 1;
    return Control::SetFocus(direction, vertical);
  }
  // Static because the box creates the probes itself and the test holds no pointer to them; the
  // test resets it before building the box.
  inline static bool loadedBefore = false;
};
Control *CreateFocusProbe(ControlsContainer *parent, int32_t idc, const ParamEntry &cls) {
  return new FocusProbe(parent, idc, cls);
}

TEST_F(MsgBoxTest, LoadFiresBeforeTheFirstFocus) {
  Config(MsgBoxConfig("onLoad = \"boxLoaded = 1\";"));
  // Starting from 0 means that a 1 can only have come from the onLoad handler.
  GlobalGameState().VarSet("boxLoaded", GameValue(0.0f));
  const ControlCreator previous = SetControlCreator(CTStatic, CreateFocusProbe);
  FocusProbe::loadedBefore = false;
  Ref<MsgBox> box = Box(3, "text");
  // The creator table is shared, so the earlier entry goes back as soon as the box has built its
  // controls.
  SetControlCreator(CTStatic, previous);
  EXPECT_NE(box->GetFocused(), nullptr);
  EXPECT_TRUE(FocusProbe::loadedBefore);
  GlobalGameState().VarDelete("boxLoaded");
}

// The owner of the box: notes the closed box it is told of.
class BoxOwner : public Display {
public:
  // The script variable is read at the moment of the call, before the base class acts, which is
  // what makes the order of event and call visible.
  void OnChildDestroyed(int32_t idd, int32_t exitCode) override {
    closed.push_back({idd, exitCode, GlobalGameState().VarGet("childCode")});
    Display::OnChildDestroyed(idd, exitCode);
  }
  struct Closed {
    int32_t idd, exitCode;
    GameValue codeSeen;
  };
  std::vector<Closed> closed;
};

TEST_F(MsgBoxTest, TheOwnerLearnsTheExitCode) {
  Config(MsgBoxConfig());
  // A value left from before would look as if the event had already fired.
  GlobalGameState().VarDelete("childCode");
  Ref<BoxOwner> owner = new BoxOwner;
  // The index counts from zero, so this takes the third argument of the event, the exit code.
  owner->GetEventHandlers(DEChildDestroyed).Set(RString("childCode = _this select 2"));
  owner->CreateMsgBox(3, RString("Sure?"), 55, false);
  ASSERT_NE(owner->GetMsgBox(), nullptr);
  EXPECT_STREQ(owner->GetMsgBox()->text.Data(), "Sure?");
  // The display hands out a const box, hence the cast. Escape with both buttons shown sets code 2.
  EXPECT_TRUE(const_cast<MsgBox *>(owner->GetMsgBox())->OnKeyDown(1));
  // This step of the owner is where the closed box is let go and reported, once.
  owner->SimulateHUD(nullptr);
  EXPECT_EQ(owner->GetMsgBox(), nullptr);
  ASSERT_EQ(owner->closed.size(), 1u);
  EXPECT_EQ(owner->closed[0].idd, 55);
  EXPECT_EQ(owner->closed[0].exitCode, 2);
  EXPECT_FLOAT_EQ(owner->closed[0].codeSeen.GetScalar(), 2) << "the event fires before OnChildDestroyed";
  GlobalGameState().VarDelete("childCode");
}

} // namespace
