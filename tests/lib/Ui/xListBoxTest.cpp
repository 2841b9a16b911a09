// The console-style list box: enabling by the number of items, stepping by
// keys and clicks with and without cycling, the selection clamp, and the
// plain and textured drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Ui/xListBox.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace {

using Call = uitest::RecordingViewport::Call;
using Viewport = uitest::RecordingViewport;

// Turns each selection notice into a line such as "sel 2", so a test can check both the index sent
// and the number of notices. The log belongs to the display, which every list made in a test
// shares, so a test with several stages clears it in between.
class SelectorDisplay : public ControlsContainer {
public:
  void OnLBSelChanged(IControl *, int32_t index) override { log.push_back("sel " + std::to_string(index)); }
  std::vector<std::string> log;
};

// x 0.1, y 0.1, w 0.4, h 0.04: horizontal arrows 0.03 wide with gaps of
// 0.005, the text area from 0.135 to 0.465.
const char *const SelectorClassBody =
    "idc = 8; type = 42; x = 0.1; y = 0.1; w = 0.4; h = 0.04; font = \"f\"; sizeEx = 0.03;"
    " colorText[] = {1, 1, 1, 1}; colorSelect[] = {1, 0, 0, 1}; color[] = {0, 0, 1, 1};"
    " colorActive[] = {0, 1, 0, 1}; colorDisabled[] = {0.5, 0.5, 0.5, 1}; soundSelect[] = {\"sel\", 1, 1};"
    " arrowEmpty = \"ae\"; arrowFull = \"af\"; border = \"bd\";";

class XListBoxTest : public uitest::UiTest {
protected:
  // A selector of the style with extra keys, holding count items "i0", ...
  CXListBox *Make(int count, int style = CXListBox::StyleHorizontal, const std::string &extra = "") {
    // The class is always named Sel and its text is given anew on each call, so one test can make
    // lists of several styles in a row.
    Config("class Sel { " + extra + " style = " + std::to_string(style) + "; " + SelectorClassBody + " };");
    // Each call adds another list of idc 8 to the same display, so tests work through the returned
    // pointer and don't look the list up by idc.
    CXListBox *list = new CXListBox(&display, 8, *(Pars() >> "Sel"));
    display.AddControl(list);
    list->ClearItems();
    for (int i = 0; i < count; ++i) list->AddString(RString(("i" + std::to_string(i)).c_str()));
    // The false keeps this selection silent: the log is still empty when the test starts, and a
    // later "sel" line comes from the test's own steps.
    list->SetCurSel(0, false);
    return list;
  }
  // Matches exact coordinates, which works because the expected ends are whole pixels. Direction
  // counts: a line drawn from the other end is not found. Recorded calls pile up, so clear
  // viewport.calls before the Draw under test.
  bool HasLine(float x0, float y0, float x1, float y1) const {
    for (const Call *line : viewport.Of(Viewport::Line))
      if (line->from.x == x0 && line->from.y == y0 && line->to.x == x1 && line->to.y == y1) return true;
    return false;
  }
  SelectorDisplay display;
};

// Enabling follows the item count through all three ways of changing it: adding takes it from 1 to
// 2, deleting back to 1, and inserting at the front to 2 again.
TEST_F(XListBoxTest, ASingleChoiceIsDisabled) {
  CXListBox *list = Make(1);
  EXPECT_FALSE(list->IsEnabled());
  list->Draw(&viewport, 1);
  // The text area's outline only: no triangle reaches the control's edge.
  for (const Call *line : viewport.Of(Viewport::Line)) EXPECT_GT(line->from.x, 80) << "no arrows";
  list->AddString(RString("i1"));
  EXPECT_TRUE(list->IsEnabled());
  list->DeleteString(1);
  EXPECT_FALSE(list->IsEnabled());
  list->InsertString(0, RString("i2"));
  EXPECT_TRUE(list->IsEnabled());
}

TEST_F(XListBoxTest, StepsWithAndWithoutCycle) {
  // The capture must exist before the first key press, since the count checked below covers both
  // presses of the test.
  uitest::UiSoundCapture sounds;
  CXListBox *list = Make(3, CXListBox::StyleHorizontal, "cycle = 1;");
  // Starts on the last of three rows, so the next step forward is the one that has to wrap: 2 + 1
  // = 3 becomes 0.
  list->SetCurSel(2, false);
  EXPECT_TRUE(list->OnKeyDown(205));
  EXPECT_EQ(list->GetCurSel(), 0);
  // One entry only: the step notifies, the silent SetCurSel before it does not.
  EXPECT_EQ(display.log, std::vector<std::string>{"sel 0"});

  display.log.clear();
  list->SetCycle(false);
  list->SetCurSel(2, false);
  // The key counts as used although the selection can't move. With no change there is no notice,
  // yet the arrow is held and the sound plays.
  EXPECT_TRUE(list->OnKeyDown(205));
  EXPECT_EQ(list->GetCurSel(), 2) << "no wrap without cycle";
  EXPECT_TRUE(display.log.empty());
  EXPECT_EQ(sounds.Played().size(), 2u) << "the sound plays at the end too";
  EXPECT_TRUE(list->IsPressedNext());
  // Releasing the opposite arrow's key is taken too, but it must not let go of the arrow that is
  // held.
  EXPECT_TRUE(list->OnKeyUp(203));
  EXPECT_TRUE(list->IsPressedNext()) << "the other arrow's key";
  EXPECT_TRUE(list->OnKeyUp(205));
  EXPECT_FALSE(list->IsPressedNext());
}

TEST_F(XListBoxTest, SelectionIsClampedAndOnlyChangesNotify) {
  CXListBox *list = Make(3);
  // With three items the valid range is 0 to 2, so -5 becomes 0 and 7 becomes 2. The clamp comes
  // before the comparison with the old selection: -5 gives no notice, and 7 reports the clamped
  // index 2.
  list->SetCurSel(-5, true);
  EXPECT_EQ(list->GetCurSel(), 0);
  EXPECT_TRUE(display.log.empty()) << "already 0";
  list->SetCurSel(7, true);
  EXPECT_EQ(list->GetCurSel(), 2);
  EXPECT_EQ(display.log, std::vector<std::string>{"sel 2"});
  list->SetCurSel(2, true);
  EXPECT_EQ(display.log.size(), 1u);
}

TEST_F(XListBoxTest, KeysAndClicksByOrientation) {
  // Style 0 is the vertical list. Keys of the other orientation are left unused, so the display
  // can still act on them, and the selection stays at 1.
  const struct {
    int style;
    int32_t key;
    bool used;
    int curSel; // from 1
  } keys[] = {
      {CXListBox::StyleHorizontal, 203, true, 0},     {CXListBox::StyleHorizontal, 0x50006, true, 0},
      {CXListBox::StyleHorizontal, 205, true, 2},     {CXListBox::StyleHorizontal, 200, false, 1},
      {CXListBox::StyleHorizontal, 0x50011, false, 1}, {0, 200, true, 0},
      {0, 0x50015, true, 2},                          {0, 203, false, 1},
  };
  for (const auto &k : keys) {
    CXListBox *list = Make(3, k.style);
    // Starting in the middle leaves room for a step either way, so neither the clamp nor a wrap
    // can hide a wrong direction.
    list->SetCurSel(1, false);
    EXPECT_EQ(list->OnKeyDown(k.key), k.used) << k.style << " " << k.key;
    EXPECT_EQ(list->GetCurSel(), k.curSel) << k.style << " " << k.key;
  }

  const struct {
    int style;
    float x, y;
    int curSel; // from 1
  } clicks[] = {
      {CXListBox::StyleHorizontal, 0.11f, 0.12f, 0}, // the left arrow
      {CXListBox::StyleHorizontal, 0.3f, 0.12f, 2},  // the text steps forward
      {0, 0.2f, 0.101f, 0},                          // above the text
      {0, 0.2f, 0.12f, 1},                           // between the arrows
      {0, 0.2f, 0.139f, 2},                          // below the text
  };
  for (const auto &c : clicks) {
    CXListBox *list = Make(3, c.style);
    // The text area then runs from 0.112 to 0.128, which puts the clicks at 0.101 and 0.139 on the
    // arrows and 0.12 between them. The clicks' x of 0.2 lies outside the narrowed control and
    // doesn't matter, as the vertical list decides by y.
    if (c.style == 0) list->SetPos(0.1f, 0.1f, 0.004f, 0.04f); // arrows 0.0053 high, gaps 0.0067
    list->SetCurSel(1, false);
    list->OnLButtonDown(c.x, c.y);
    EXPECT_EQ(list->GetCurSel(), c.curSel) << c.style << " " << c.x << "," << c.y;
    list->OnLButtonUp(c.x, c.y);
    EXPECT_FALSE(list->IsPressedPrev() || list->IsPressedNext());
  }

  CXListBox *locked = Make(3);
  locked->SetReadOnly(true);
  // Read-only is set first, so this call is refused and the selection remains the 0 that Make
  // chose.
  locked->SetCurSel(1, false);
  EXPECT_FALSE(locked->OnKeyDown(205));
  locked->OnLButtonDown(0.3f, 0.12f);
  EXPECT_EQ(locked->GetCurSel(), 0) << "read-only: neither keys, clicks nor SetCurSel";
  EXPECT_FALSE(locked->OnKeyUp(205));
}

TEST_F(XListBoxTest, FrameColourFollowsState) {
  CXListBox *list = Make(3);
  // The colours are those of the class body as ARGB: colorDisabled 0.5 rounds to 0x80 per channel,
  // colorActive is green, color is blue.
  const struct {
    bool enabled, focused;
    uint32_t color;
  } cases[] = {{false, false, 0xFF808080u}, {true, true, 0xFF00FF00u}, {true, false, 0xFF0000FFu}};
  for (const auto &c : cases) {
    list->EnableCtrl(c.enabled);
    if (c.focused) list->SetFocus();
    else list->KillFocus();
    viewport.calls.clear();
    list->Draw(&viewport, 1);
    ASSERT_FALSE(viewport.Of(Viewport::Line).empty());
    // The first line belongs to the text area's outline, which is drawn before the triangles. The
    // assertion above guards the index.
    EXPECT_EQ(viewport.Of(Viewport::Line)[0]->c0.Value(), c.color) << c.enabled << c.focused;
  }
}

TEST_F(XListBoxTest, PlainLookGathersOutlineAndTriangles) {
  // Pixels: L 80, T 60, R 400, B 84, M 72, A round(800 x 0.03) = 24.
  CXListBox *list = Make(3);
  list->KillFocus();
  list->SetCurSel(1, false);
  // Does two things the checks rely on: it moves the selection from 1 to 2, hence the text "i2",
  // and it leaves the next arrow pressed, hence the fill.
  list->OnKeyDown(205); // the next arrow held
  viewport.calls.clear();
  list->Draw(&viewport, 1);
  EXPECT_TRUE(HasLine(80, 72, 104, 60)) << "previous: from the apex to the base's top";
  EXPECT_TRUE(HasLine(104, 60, 104, 84));
  EXPECT_TRUE(HasLine(104, 84, 80, 72));
  EXPECT_TRUE(HasLine(400, 72, 376, 60)) << "next: pointing right";
  EXPECT_TRUE(HasLine(376, 60, 376, 84));
  EXPECT_TRUE(HasLine(376, 84, 400, 72));
  // The held arrow is filled: a line at each column from its base to the apex.
  int fills = 0;
  // Column 376 is left out because the triangle's own base edge is a vertical line there. Columns
  // 377 to 400 remain, which makes 24.
  for (const Call *line : viewport.Of(Viewport::Line))
    if (line->from.x == line->to.x && line->from.x > 376 && line->from.x <= 400) ++fills;
  EXPECT_EQ(fills, 24);
  // The outline of the text area (108 .. 372) before the triangles.
  EXPECT_TRUE(HasLine(108, 60, 371, 60));

  // The text in textColor, or selectColor while focused, in the narrowed area.
  const std::vector<const Call *> texts = viewport.Of(Viewport::Text);
  // Only the selected item is drawn, not the whole list.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text, "i2");
  EXPECT_EQ(texts[0]->c0.Value(), 0xFFFFFFFFu);
  EXPECT_NEAR(texts[0]->clip.x, 0.135f + 0.008f, 1e-5f);
  EXPECT_NEAR(texts[0]->clip.x + texts[0]->clip.w, 0.465f - 0.008f, 1e-5f);
  EXPECT_NEAR(texts[0]->from.x, 0.135f + 0.016f, 1e-5f);
  // Focus changes the text from white colorText to red colorSelect; nothing else about the list is
  // altered between the two draws.
  list->SetFocus();
  viewport.calls.clear();
  list->Draw(&viewport, 1);
  EXPECT_EQ(viewport.Of(Viewport::Text)[0]->c0.Value(), 0xFFFF0000u);
}

TEST_F(XListBoxTest, TexturedLook) {
  Texture *empty = NamedTexture("ae"), *full = NamedTexture("af"), *border = NamedTexture("bd");
  CXListBox *list = Make(3, CXListBox::StyleHorizontal | CXListBox::StyleTextured);
  list->SetCurSel(1, false);
  // Only the held arrow gets the full picture; the other keeps the empty one. The pictures come in
  // the order previous arrow, next arrow, border.
  list->OnKeyDown(203); // the previous arrow held
  viewport.calls.clear();
  list->Draw(&viewport, 1);
  std::vector<const Call *> pictures = viewport.Of(Viewport::Picture);
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_EQ(pictures[0]->texture, full);
  EXPECT_FLOAT_EQ(pictures[0]->rect.x, 80);
  EXPECT_FLOAT_EQ(pictures[0]->uv[0], 0);
  EXPECT_EQ(pictures[1]->texture, empty);
  EXPECT_FLOAT_EQ(pictures[1]->rect.x, 376);
  // One arrow picture serves both sides: for the next arrow u runs from 1 to 0 instead of 0 to 1.
  EXPECT_FLOAT_EQ(pictures[1]->uv[0], 1) << "the next arrow mirrored";
  EXPECT_FLOAT_EQ(pictures[1]->uv[2], 0);
  EXPECT_EQ(pictures[2]->texture, border);
  EXPECT_FLOAT_EQ(pictures[2]->rect.x, 108);
  EXPECT_TRUE(viewport.Of(Viewport::Line).empty());

  // Without the horizontal bit the textured list is vertical and draws just the border, over the
  // full 0.4 x 800 = 320 pixels.
  CXListBox *vertical = Make(3, CXListBox::StyleTextured);
  viewport.calls.clear();
  vertical->Draw(&viewport, 1);
  pictures = viewport.Of(Viewport::Picture);
  ASSERT_EQ(pictures.size(), 1u) << "no arrows";
  EXPECT_EQ(pictures[0]->texture, border);
  EXPECT_FLOAT_EQ(pictures[0]->rect.x, 80) << "the text area is the whole control";
  EXPECT_FLOAT_EQ(pictures[0]->rect.w, 320);
}

} // namespace
