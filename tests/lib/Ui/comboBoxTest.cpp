// The combo box: geometry of the open list, selection, mouse, direction,
// drag-scrolling, wheel, keys, closing and drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/QStream/dataFileNames.hpp"
#include "lib/Ui/comboBox.hpp"
#include "lib/Ui/controlFactory.hpp"
#include "lib/Ui/input.hpp"
#include "tests/lib/Engine/pixelTexture.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace {

using Call = uitest::RecordingViewport::Call;

// Stands in for the dialog that owns the combos. It records the index in each selection
// notification it gets, so a test can check both the values and how often they came.
class ComboDisplay : public ControlsContainer {
public:
  void OnLBSelChanged(IControl *, int32_t index) override { log.push_back(index); }
  std::vector<int> log;
};

// Keeps the hook's calls apart from the container's log, so a test can tell which of the two
// routes fired. The log belongs to one combo, while the display's log is shared by the combos of a
// test.
class HookedCombo : public CCombo {
public:
  using CCombo::CCombo;
  void SelectionHook(int index) override { hooks.push_back(index); }
  std::vector<int> hooks;
};

// Combo C: x 0.1, y 0.1, w 0.2, h 0.04, whole height 0.3, text size 0.03
// (8.6667 visible rows).
class ComboTest : public uitest::UiTest {
protected:
  // The input state is global. Some tests end with the button still fed as held, and a failed
  // ASSERT can leave a test early, so the button and keys are let go here, before the base class
  // tears down.
  void TearDown() override {
    GInput().ClearKeys();
    GInput().FeedMouseButton(0, false);
    uitest::UiTest::TearDown();
  }
  // A combo of the class with extra keys first (the first of equal keys
  // holds), holding count items "item0", "item1", ...
  HookedCombo *Make(int count, const std::string &extra = "") {
    // The textures must be in the bank before the combo is built, because the class below refers
    // to them by these names in arrowEmpty and arrowFull.
    Named("ae"), Named("af");
    Config("class Combo { " + extra +
           " idc = 7; type = 4; x = 0.1; y = 0.1; w = 0.2; h = 0.04; wholeHeight = 0.3; sizeEx = 0.03;"
           " font = \"f\"; colorText[] = {1, 1, 1, 1}; colorSelect[] = {1, 0, 0, 1}; color[] = {0, 1, 0, 1};"
           " colorBackground[] = {0, 0, 0, 1}; colorSelectBackground[] = {0, 0, 1, 1};"
           " soundSelect[] = {\"sel\", 1, 1}; soundExpand[] = {\"exp\", 1, 1}; soundCollapse[] = {\"col\", 1, 1};"
           " maxHistoryDelay = 1; arrowEmpty = \"ae\"; arrowFull = \"af\"; onLBSelChanged = \"lbSel = _this select 1\"; "
           "};");
    // The raw pointer stays in use after AddControl and no test deletes it. Combos made in one
    // test share this display and the id 7, so tests work through the returned pointer, not the
    // id.
    HookedCombo *combo = new HookedCombo(&display, 7, *(Pars() >> "Combo"));
    display.AddControl(combo);
    for (int i = 0; i < count; ++i) combo->AddString(RString(("item" + std::to_string(i)).c_str()));
    return combo;
  }
  Texture *Named(const char *name) {
    // The reference is to the bank's own entry, so the assignment below fills the bank. A second
    // call with the same name gives back the same texture, which is why drawing tests can compare
    // pointers with Named().
    Ref<Texture> &texture = engine.textBank.textures[NormalizeTextureName(RString(name)).Data()];
    if (!texture) texture = new cluttertest::PixelTexture(8, 8, std::vector<uint32_t>(64));
    return texture.GetRef();
  }
  // The sounds played, by the start of their names.
  std::vector<std::string> Played() const {
    std::vector<std::string> names;
    // Three letters are enough to tell "sel", "exp" and "col" apart, and cutting there drops
    // whatever follows in the wave's name. The order is that of creation.
    for (const auto &wave : capture.sounds.created) names.push_back(std::string(wave->Name().Data()).substr(0, 3));
    return names;
  }
  void ClearPlayed() { capture.sounds.created.clear(); }
  // The pointer on the middle of row r of a downward list.
  static float RowY(float r) { return 0.14f + 0.03f * (r + 0.5f); }
  // The pointers lead into viewport.calls, so they hold only until the next draw or clear. Collect
  // again after either.
  std::vector<const Call *> Kind(uitest::RecordingViewport::Kind kind) const {
    std::vector<const Call *> out;
    for (const Call &call : viewport.calls)
      if (call.kind == kind) out.push_back(&call);
    return out;
  }
  // Sets only the button state in the global input. It does not call the combo's OnLButtonDown or
  // OnLButtonUp, so a test that needs both a press and a held button must do both.
  void Hold(bool held) { GInput().FeedMouseButton(0, held); }

  ComboDisplay display;
  uitest::UiSoundCapture capture;
};

TEST_F(ComboTest, GeometryOfTheOpenList) {
  CCombo *combo = Make(20);
  EXPECT_FALSE(combo->IsExpanded());
  EXPECT_FALSE(combo->IsOpeningUpward());
  EXPECT_EQ(combo->GetHighlightedRow(), -1);
  // The list gets the whole height less the box: (0.3 - 0.04) / 0.03 = 8.6667. The fraction is
  // kept, so the last row may be cut.
  EXPECT_NEAR(combo->GetVisibleRows(), 8.6667f, 1e-4);
  EXPECT_FLOAT_EQ(combo->GetPageRows(), combo->GetVisibleRows());
  // A page step is one row less than the visible rows, 8.6667 - 1, so one row of the old page
  // stays in view.
  EXPECT_NEAR(combo->GetScrollBar().GetPageStep(), 7.6667f, 1e-4);
  EXPECT_FLOAT_EQ(combo->GetScrollBar().GetArrowStep(), 1);

  combo->SetExpanded(true);
  ASSERT_TRUE(combo->IsExpanded());
  EXPECT_NEAR(combo->GetListHeight(), 0.26f, 1e-6);
  EXPECT_NEAR(combo->GetListTop(), 0.14f, 1e-6);
  EXPECT_FLOAT_EQ(combo->GetListWidth(), 0.2f) << "the box is wider than the texts";
  // The bar's place, range and visibility are checked only after a draw, here and for the short
  // list below.
  combo->Draw(&viewport, 1);
  const ScrollBar &bar = combo->GetScrollBar();
  EXPECT_TRUE(bar.IsShown());
  // The bar lies inside the list at its right edge: 0.1 + 0.2 - 0.02 = 0.28.
  EXPECT_NEAR(bar.GetX(), 0.28f, 1e-6);
  EXPECT_NEAR(bar.GetY(), 0.14f, 1e-6);
  EXPECT_NEAR(bar.GetW(), 0.02f, 1e-6);
  EXPECT_NEAR(bar.GetH(), 0.26f, 1e-6);
  EXPECT_EQ(bar.GetMin(), 0);
  // The bar counts in rows: the range is the 20 items and the page is 8.6667, so the position can
  // go up to 11.3333.
  EXPECT_EQ(bar.GetMax(), 20);
  EXPECT_NEAR(bar.GetPage(), 8.6667f, 1e-4);
  EXPECT_TRUE(combo->IsInsideExtended(0.1f, 0.14f)) << "left and top edges included";
  // The right edge, 0.1 + 0.2, is already outside, and so is a point just below the bottom at 0.14
  // + 0.26 = 0.4.
  EXPECT_FALSE(combo->IsInsideExtended(0.3f, 0.2f));
  EXPECT_FALSE(combo->IsInsideExtended(0.2f, 0.40001f));

  // Items 0.3 wide: t = 0.3 + 0.016 + 0.02 (the bar's width) sets the width.
  combo->AddString(RString(std::string(30, 'w').c_str()));
  EXPECT_NEAR(combo->GetListWidth(), 0.336f, 1e-6);

  CCombo *three = Make(3);
  three->SetExpanded(true);
  // With fewer items than fit, the list shrinks to them: 3 x 0.03. Nothing can scroll then, so the
  // bar stays hidden.
  EXPECT_NEAR(three->GetListHeight(), 0.09f, 1e-6);
  EXPECT_NEAR(three->GetListWidth(), 0.2f, 1e-6);
  three->Draw(&viewport, 1);
  EXPECT_FALSE(three->GetScrollBar().IsShown());
  three->SetExpanded(false);
  EXPECT_FALSE(three->IsInsideExtended(0.15f, 0.15f)) << "a closed combo has no list";
}

// Rows per list is a division by the text size, so zero and negative sizes need their own answer:
// no rows, and therefore a list that cannot open.
TEST_F(ComboTest, ATextSizeThatIsNotPositiveFitsNoRows) {
  for (const char *size : {"sizeEx = 0;", "sizeEx = -0.03;"}) {
    CCombo *combo = Make(5, size);
    EXPECT_EQ(combo->GetVisibleRows(), 0) << size;
    // Three ways to open are tried in turn: the press, the direct call and Space. Had one of the
    // first two opened the list, Space would have closed it again with a sound, so the empty sound
    // list at the end matters as much as IsExpanded. Space still counts as used.
    combo->OnLButtonDown(0.15f, 0.12f);
    combo->SetExpanded(true);
    EXPECT_TRUE(combo->OnKeyDown(57));
    EXPECT_FALSE(combo->IsExpanded()) << size;
  }
  EXPECT_TRUE(Played().empty());
}

TEST_F(ComboTest, SetCurSelClampsNotifiesAndShowsTheRow) {
  // An empty combo has no row to clamp to and ends at -1. With items, a negative index goes to row
  // 0 and does not clear the selection.
  struct Case {
    int items;
    int index;
    int selected;
  } cases[] = {{0, 5, -1}, {3, -7, 0}, {3, 9, 2}, {3, 1, 1}};
  for (const Case &c : cases) {
    HookedCombo *combo = Make(c.items);
    // The display is shared by the combos of this loop, so its log has to start empty for each
    // case.
    display.log.clear();
    combo->SetCurSel(c.index, true);
    EXPECT_EQ(combo->GetCurSel(), c.selected) << c.items << " " << c.index;
    EXPECT_EQ(combo->GetHighlightedRow(), c.selected);
    // The event script stores the second element of _this. It must see the clamped index, as the
    // hook and the container do, and the two logs show exactly one call each, even for the empty
    // combo's -1.
    EXPECT_EQ(Var("lbSel").GetScalar(), float(c.selected));
    EXPECT_EQ(combo->hooks, std::vector<int>{c.selected});
    EXPECT_EQ(display.log, std::vector<int>{c.selected});
  }
  // The same index again fires again; without notify nothing fires.
  HookedCombo *combo = Make(3);
  display.log.clear();
  combo->SetCurSel(1, true);
  combo->SetCurSel(1, true);
  combo->SetCurSel(2, false);
  EXPECT_EQ(display.log, (std::vector<int>{1, 1}));
  EXPECT_EQ(combo->GetCurSel(), 2);

  HookedCombo *twenty = Make(20);
  twenty->SetCurSel(15, false);
  // A row below the view is scrolled in just far enough to be the last whole one: the top becomes
  // 7.3333, and 7.3333 + 8.6667 = 16 is the end of row 15.
  EXPECT_NEAR(twenty->GetTopRow(), 15 - 8.6667f + 1, 1e-4);
  twenty->SetCurSel(19, false);
  EXPECT_NEAR(twenty->GetTopRow(), 20 - 8.6667f, 1e-4) << "clamped to the items that fill a page";
  twenty->SetCurSel(2, false);
  // Row 2 lies above the old top of 11.3333, so it becomes the top row itself.
  EXPECT_EQ(twenty->GetTopRow(), 2);
}

TEST_F(ComboTest, PressOpensAndReleaseOnARowSelectsAndCloses) {
  CCombo *combo = Make(20);
  // The box covers y 0.1 to 0.14, so 0.12 is its middle.
  combo->OnLButtonDown(0.15f, 0.12f);
  EXPECT_TRUE(combo->IsExpanded());
  combo->OnLButtonUp(0.15f, 0.12f);
  EXPECT_TRUE(combo->IsExpanded()) << "a release on the box leaves it open";
  EXPECT_EQ(Played(), std::vector<std::string>{"exp"});

  combo->SetTopRow(3);
  // The pointer is 2.5 rows below the list's top and the list is scrolled by 3, so the row is
  // floor(3 + 2.5) = 5.
  combo->OnLButtonDown(0.15f, RowY(2));
  EXPECT_TRUE(combo->IsExpanded()) << "a press in the list waits for the release";
  EXPECT_EQ(combo->GetCurSel(), -1);
  combo->OnLButtonUp(0.15f, RowY(2));
  EXPECT_EQ(combo->GetCurSel(), 5);
  EXPECT_FALSE(combo->IsExpanded());
  // The selection sounds before the list closes.
  EXPECT_EQ(Played(), (std::vector<std::string>{"exp", "sel", "col"}));

  // A press on the box closes an open list.
  combo->SetExpanded(true);
  combo->OnLButtonDown(0.15f, 0.12f);
  EXPECT_FALSE(combo->IsExpanded());

  // The whole height equals the box's own height, which leaves 0 for the list.
  CCombo *flat = Make(20, "wholeHeight = 0.04;");
  flat->OnLButtonDown(0.15f, 0.12f);
  EXPECT_FALSE(flat->IsExpanded()) << "no room";
}

TEST_F(ComboTest, TheListOpensUpOnlyWhenItFitsAboveButNotBelow) {
  // The screen runs from 0 to 1. At y 0.8 the list would end at 0.84 + 0.26 = 1.1 below but starts
  // at 0.54 above, so it goes up. At y 0.1 it ends at 0.4 and goes down. In the last case the list
  // is 0.86 high: it would reach 1.4 below and -0.36 above, so neither side fits and down is the
  // fallback.
  struct Case {
    const char *extra;
    int items;
    float pressY;
    bool upward;
  } cases[] = {
      {"y = 0.8;", 20, 0.82f, true},
      {"", 20, 0.12f, false},
      {"y = 0.5; wholeHeight = 0.9;", 40, 0.52f, false},
  };
  for (const Case &c : cases) {
    CCombo *combo = Make(c.items, c.extra);
    combo->OnLButtonDown(0.15f, c.pressY);
    ASSERT_TRUE(combo->IsExpanded()) << c.extra;
    EXPECT_EQ(combo->IsOpeningUpward(), c.upward) << c.extra;
  }
  CCombo *combo = Make(20, "y = 0.8;");
  combo->OnLButtonDown(0.15f, 0.82f);
  // An upward list ends where the box begins, so its top is the box's y less the list's height.
  EXPECT_NEAR(combo->GetListTop(), 0.8f - 0.26f, 1e-6);
  combo->OnLButtonDown(0.15f, 0.82f);
  ASSERT_FALSE(combo->IsExpanded());
  // The press picks the direction and closing does not reset it, so Space finds the list still set
  // to open upward.
  EXPECT_TRUE(combo->OnKeyDown(57));
  EXPECT_TRUE(combo->IsExpanded());
  EXPECT_TRUE(combo->IsOpeningUpward()) << "a key keeps the direction of the last opening";
}

TEST_F(ComboTest, AReleaseOnAnUpwardListSelectsTheHighlightedRow) {
  CCombo *combo = Make(20, "y = 0.8;");
  combo->OnLButtonDown(0.15f, 0.82f);
  combo->Draw(&viewport, 1);
  // The list spans 0.54 .. 0.8: the pointer 3.5 rows below its top.
  const float y = 0.54f + 3.5f * 0.03f;
  // 3.5 rows below the top of an unscrolled list is row 3. Rows count from the list's top, not
  // from the box, in an upward list too.
  combo->OnMouseMove(0.15f, y);
  EXPECT_EQ(combo->GetHighlightedRow(), 3);
  combo->OnLButtonUp(0.15f, y);
  EXPECT_EQ(combo->GetCurSel(), 3);
  EXPECT_FALSE(combo->IsExpanded());
}

TEST_F(ComboTest, MovementHighlightsAndDragScrolls) {
  CCombo *combo = Make(20);
  combo->SetExpanded(true);
  combo->OnMouseMove(0.15f, RowY(4));
  EXPECT_EQ(combo->GetHighlightedRow(), 4);
  combo->SetTopRow(1.25f);
  combo->OnMouseHold(0.15f, RowY(4));
  EXPECT_EQ(combo->GetHighlightedRow(), 5) << "floor(1.25 + 4.5)";
  // x 0.5 is right of the list, which ends at 0.3. The highlight is kept, not cleared.
  combo->OnMouseMove(0.5f, RowY(4));
  EXPECT_EQ(combo->GetHighlightedRow(), 5) << "outside the list it stays";
  combo->SetTopRow(0);

  // Rows scrolled in half a second with the pointer this far below the list. Ten times the
  // distance gives only five times the rows, so speed does not grow in proportion.
  struct Case {
    float below;
    float rows;
  } cases[] = {{0.02f, 1.0f}, {0.2f, 5.0f}};
  for (const Case &c : cases) {
    combo->SetTopRow(0);
    // The clock is in milliseconds. The first held call only notes the time, so scrolling needs a
    // second call at a later time; here 500 ms pass between them.
    Glob().uiTime = 1000;
    Hold(true);
    const float y = 0.1f + 0.3f + c.below;
    combo->OnMouseHold(0.15f, y);
    EXPECT_TRUE(combo->IsScrollingDown());
    EXPECT_EQ(combo->GetTopRow(), 0) << "the first call only starts";
    Glob().uiTime = 1500;
    combo->OnMouseHold(0.15f, y);
    EXPECT_NEAR(combo->GetTopRow(), c.rows, 1e-4) << c.below;
    Hold(false);
    // Letting go of the button changes only the input state. The combo learns of it at its next
    // movement, which ends the scrolling.
    combo->OnMouseMove(0.15f, y);
    EXPECT_FALSE(combo->IsScrollingDown());
  }

  // Above the list, down to 0; the clock's wrap does not stop it.
  combo->SetTopRow(1);
  Hold(true);
  // As a signed number this is -256, so 0x100 comes 512 ms later. Compared as unsigned values the
  // later time would look like the earlier one.
  Glob().uiTime = int32_t(0xFFFFFF00u);
  combo->OnMouseHold(0.15f, 0.05f);
  EXPECT_TRUE(combo->IsScrollingUp());
  Glob().uiTime = 0x100; // 512 ms later
  combo->OnMouseHold(0.15f, 0.05f);
  // The single row above is used up within this step and the top stops at 0, not below it.
  EXPECT_EQ(combo->GetTopRow(), 0);
  Glob().uiTime = 0x200;
  combo->OnMouseHold(0.15f, 0.05f);
  EXPECT_EQ(combo->GetTopRow(), 0);
  EXPECT_FALSE(combo->IsScrollingUp()) << "nothing left above: no scrolling";

  // At the end of the items below the list nothing scrolls.
  combo->SetTopRow(20 - combo->GetVisibleRows());
  combo->OnMouseHold(0.15f, 0.5f);
  EXPECT_FALSE(combo->IsScrollingDown());
}

TEST_F(ComboTest, TheDraggedScrollBarTakesTheMovement) {
  CCombo *combo = Make(20);
  combo->SetExpanded(true);
  // The thumb's place is read from the bar next, so the bar has to be laid out by a draw first.
  combo->Draw(&viewport, 1);
  ScrollBar &bar = combo->GetScrollBar();
  const ScrollBar::Geometry g = bar.GetGeometry();
  const float thumb = bar.GetY() + g.thumbStart + g.thumb * 0.5f;
  // x 0.29 is the middle of the bar, which spans 0.28 to 0.3. The press must land on the thumb for
  // a drag to begin.
  combo->OnLButtonDown(0.29f, thumb);
  ASSERT_TRUE(bar.IsDragging());
  EXPECT_TRUE(combo->IsExpanded());
  // The press above went straight to the combo, so the input state has to be told as well that the
  // button is down while the pointer moves.
  Hold(true);
  combo->OnMouseMove(0.29f, thumb + 0.05f);
  EXPECT_GT(combo->GetTopRow(), 0);
  EXPECT_FLOAT_EQ(combo->GetTopRow(), bar.GetPos());
  // Below the list the bar keeps the movement: no drag-scrolling.
  combo->OnMouseMove(0.29f, 0.55f);
  EXPECT_FALSE(combo->IsScrollingDown());
  EXPECT_NEAR(combo->GetTopRow(), 20 - 8.6667f, 1e-4);
  // While the bar is dragged a release only ends the drag. It selects no row.
  combo->OnLButtonUp(0.29f, 0.55f);
  EXPECT_FALSE(bar.IsDragging());
  EXPECT_TRUE(combo->IsExpanded()) << "the bar's release does not close";
}

TEST_F(ComboTest, TheWheelScrollsTheOpenList) {
  // A positive dz scrolls towards the first row. 0.05 moves half a row, the tiny 0.001 still moves
  // 0.2, and -0.5 moves no more than one whole row.
  struct Case {
    float dz;
    float change;
  } cases[] = {{0.05f, -0.5f}, {0.001f, -0.2f}, {-0.5f, 1.0f}};
  for (const Case &c : cases) {
    CCombo *combo = Make(20);
    combo->SetCurSel(1, false);
    combo->SetExpanded(true);
    combo->SetTopRow(2);
    combo->OnMouseZChanged(c.dz);
    EXPECT_NEAR(combo->GetTopRow(), 2 + c.change, 1e-5) << c.dz;
    // The wheel moves the view only; the selection stays where it was.
    EXPECT_EQ(combo->GetCurSel(), 1);
  }
  CCombo *combo = Make(20);
  combo->SetTopRow(2);
  combo->OnMouseZChanged(0.05f);
  EXPECT_EQ(combo->GetTopRow(), 2) << "closed";
  combo->SetExpanded(true);
  // 0.1 - 0.5 would fall below zero, so the top stops at 0. Further down, 11 + 1 stops at 11.3333
  // in the same way.
  combo->SetTopRow(0.1f);
  combo->OnMouseZChanged(0.05f);
  EXPECT_EQ(combo->GetTopRow(), 0);
  combo->SetTopRow(11);
  combo->OnMouseZChanged(-0.5f);
  EXPECT_NEAR(combo->GetTopRow(), 20 - 8.6667f, 1e-4);
}

TEST_F(ComboTest, Keys) {
  // Each case starts at row 3 of 20. On a closed combo Up and Down are used up without effect,
  // while the pad and stick open the list. Where no list can open, pad Down steps the selection
  // instead. With the mouse button held, keys are used up but do nothing. A read-only combo leaves
  // its keys unused.
  struct Case {
    const char *name;
    const char *extra;
    bool open, held, readOnly;
    int32_t key;
    bool used;
    bool openAfter;
    int selected;
    std::vector<std::string> sounds;
  } cases[] = {
      {"closed Up", "", false, false, false, 200, true, false, 3, {}},
      {"closed Down", "", false, false, false, 208, true, false, 3, {}},
      {"closed pad Up", "", false, false, false, 0x50004, true, true, 3, {"exp"}},
      {"closed stick down", "", false, false, false, 0x50015, true, true, 3, {"exp"}},
      {"no room pad Down", "wholeHeight = 0.04;", false, false, false, 0x50005, true, false, 4, {"sel"}},
      {"open Down", "", true, false, false, 208, true, true, 4, {"sel"}},
      {"open Up held", "", true, true, false, 200, true, true, 3, {}},
      {"open Space held", "", true, true, false, 57, true, true, 3, {}},
      {"open Space", "", true, false, false, 57, true, false, 3, {"col"}},
      {"closed Space", "", false, false, false, 57, true, true, 3, {"exp"}},
      {"pad A", "", true, false, false, 0x50000, false, true, 3, {}},
      {"read-only", "", true, false, true, 208, false, true, 3, {}},
  };
  for (const Case &c : cases) {
    CCombo *combo = Make(20, c.extra);
    combo->SetCurSel(3, false);
    combo->SetExpanded(c.open);
    combo->SetReadOnly(c.readOnly);
    Hold(c.held);
    // Only the key's own sounds count, so those of the setup are dropped first.
    ClearPlayed();
    EXPECT_EQ(combo->OnKeyDown(c.key), c.used) << c.name;
    EXPECT_EQ(combo->IsExpanded(), c.openAfter) << c.name;
    EXPECT_EQ(combo->GetCurSel(), c.selected) << c.name;
    EXPECT_EQ(Played(), c.sounds) << c.name;
    // The button state is global and would carry over into the next case's setup.
    Hold(false);
  }
  CCombo *combo = Make(3);
  // Releases of the keys the combo handles are claimed even while it is closed; others are passed
  // on. Read-only passes on the release just as it does the press.
  for (int32_t key : {57, 200, 208, 0x50004, 0x50005, 0x50011, 0x50015}) EXPECT_TRUE(combo->OnKeyUp(key)) << key;
  for (int32_t key : {28, 203, 205, 0x50000, 0x50006}) EXPECT_FALSE(combo->OnKeyUp(key)) << key;
  combo->SetReadOnly(true);
  EXPECT_FALSE(combo->OnKeyUp(57));
}

TEST_F(ComboTest, KillFocusClearAndDeletingTheLastItemClose) {
  CCombo *combo = Make(3);
  combo->SetExpanded(true);
  ClearPlayed();
  // Losing the focus closes the list without the collapse sound that a selection or Space gives.
  combo->KillFocus();
  EXPECT_FALSE(combo->IsExpanded());
  EXPECT_TRUE(Played().empty()) << "silently";

  combo->SetCurSel(2, false);
  combo->SetExpanded(true);
  combo->SetTopRow(1);
  // Clear has to reset the selection, the scroll position and the open state together, since each
  // of them refers to rows that are gone.
  combo->Clear();
  EXPECT_FALSE(combo->IsExpanded());
  EXPECT_EQ(combo->GetSize(), 0);
  EXPECT_EQ(combo->GetCurSel(), -1);
  EXPECT_EQ(combo->GetTopRow(), 0);

  CCombo *two = Make(2);
  two->SetExpanded(true);
  two->DeleteString(0);
  EXPECT_TRUE(two->IsExpanded());
  // After the first deletion the other string has moved to index 0. Deleting it empties the combo,
  // and only that closes the list.
  two->DeleteString(0);
  EXPECT_FALSE(two->IsExpanded());
  // With no items left the closed box draws no text and no picture.
  two->Draw(&viewport, 1);
  EXPECT_TRUE(Kind(uitest::RecordingViewport::Text).empty());
}

// Fractions of the screen become pixels of 800 x 600: 0.1 x 800 = 80, 0.1 x 600 = 60, 0.2 x 800 =
// 160 and 0.04 x 600 = 24.
TEST_F(ComboTest, DrawingTheClosedBox) {
  CCombo *combo = Make(3);
  combo->SetCurSel(1, false);
  combo->SetPicture(1, Named("pic"));
  combo->Draw(&viewport, 1);
  // The box in pixels: 80, 60, 160 x 24.
  const auto lines = Kind(uitest::RecordingViewport::Line);
  ASSERT_EQ(lines.size(), 4u);
  // The order is left, top, bottom, right. Lines run on the last pixel inside the box, 60 + 24 - 1
  // = 83 and 80 + 160 - 1 = 239; only the bottom line is drawn on to 240.
  const float expected[4][4] = {{80, 83, 80, 60}, {80, 60, 239, 60}, {80, 83, 240, 83}, {239, 83, 239, 60}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(lines[i]->from.x, expected[i][0]) << i;
    EXPECT_EQ(lines[i]->from.y, expected[i][1]) << i;
    EXPECT_EQ(lines[i]->to.x, expected[i][2]) << i;
    EXPECT_EQ(lines[i]->to.y, expected[i][3]) << i;
    EXPECT_EQ(lines[i]->c0, PackedColor(0xFF00FF00u));
    EXPECT_FALSE(lines[i]->unclipped);
  }
  const auto pictures = Kind(uitest::RecordingViewport::Picture);
  ASSERT_EQ(pictures.size(), 3u) << "background, item picture, arrow";
  EXPECT_EQ(pictures[0]->colors.a, 0xFF000000u) << "not focused: the background colour";
  EXPECT_EQ(pictures[1]->texture, Named("pic"));
  EXPECT_EQ(pictures[1]->rect.x, 86) << "80 + 0.008 x 800, rounded";
  // The picture is a square as high as the box, and so is the arrow, which sits at the right end.
  EXPECT_EQ(pictures[1]->rect.w, 24);
  EXPECT_EQ(pictures[1]->rect.h, 24);
  EXPECT_EQ(pictures[2]->texture, Named("ae"));
  EXPECT_EQ(pictures[2]->rect.x, 80 + 160 - 24);
  const auto texts = Kind(uitest::RecordingViewport::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text, "item1");
  // The text starts at the 0.008 indent, moved on by the box height 0.04 plus 0.004.
  EXPECT_NEAR(texts[0]->from.x, 0.1f + 0.008f + 0.044f, 1e-6) << "after the picture";
  // The 0.03 high text is centred in the 0.04 high box: (0.04 - 0.03) / 2 = 0.005.
  EXPECT_NEAR(texts[0]->from.y, 0.1f + 0.005f, 1e-6);
  EXPECT_EQ(texts[0]->c0, PackedColor(0xFFFFFFFFu));
  EXPECT_NEAR(texts[0]->clip.w, 0.2f, 1e-6);

  // Focused and closed: the selection background with the selected-text
  // colour.
  viewport.calls.clear();
  ASSERT_TRUE(display.FocusCtrl(combo));
  combo->Draw(&viewport, 0.5f);
  const auto marked = Kind(uitest::RecordingViewport::Picture);
  ASSERT_EQ(marked.size(), 3u);
  // colorSelectBackground with the draw's alpha of 0.5, which becomes 0x80. The text below takes
  // colorSelect at the same alpha.
  EXPECT_EQ(marked[0]->colors.a, 0x800000FFu);
  EXPECT_EQ(Kind(uitest::RecordingViewport::Text)[0]->c0, PackedColor(0x80FF0000u));
  EXPECT_FALSE(combo->GetScrollBar().IsShown());
  // Disabled: no arrow.
  viewport.calls.clear();
  combo->EnableCtrl(false);
  combo->Draw(&viewport, 1);
  const auto disabled = Kind(uitest::RecordingViewport::Picture);
  ASSERT_EQ(disabled.size(), 2u);
  EXPECT_EQ(disabled[1]->texture, Named("pic"));
}

TEST_F(ComboTest, DrawingTheOpenList) {
  CCombo *combo = Make(20);
  // Row 3 gets a picture and row 2 a colour of its own; both rows are in view after the scrolling
  // below.
  combo->SetPicture(3, Named("pic"));
  combo->SetFtColor(2, PackedColor(0xFF123456u));
  combo->SetExpanded(true);
  combo->SetTopRow(2.5f);
  combo->OnMouseMove(0.15f, RowY(1)); // floor(2.5 + 1.5): row 4
  ASSERT_EQ(combo->GetHighlightedRow(), 4);
  combo->Draw(&viewport, 1);

  // The closed box's calls come first: four lines, background, arrow.
  const auto pictures = Kind(uitest::RecordingViewport::Picture);
  ASSERT_GE(pictures.size(), 5u);
  EXPECT_EQ(pictures[1]->texture, Named("af")) << "the open arrow";
  const Call &fill = *pictures[2];
  EXPECT_TRUE(fill.unclipped);
  EXPECT_EQ(fill.rect.x, 80);
  // The list starts right under the box, 60 + 24, and is 0.26 x 600 = 156 pixels high.
  EXPECT_EQ(fill.rect.y, 84);
  EXPECT_EQ(fill.rect.w, 160);
  EXPECT_EQ(fill.rect.h, 156);
  EXPECT_EQ(fill.colors.a, 0xFF000000u);

  // Rows from 2, the first half hidden; row 4's highlight fill.
  const auto texts = Kind(uitest::RecordingViewport::Text);
  // Nothing is selected, so the closed box adds no text and the first one is already a row of the
  // list.
  ASSERT_GE(texts.size(), 9u);
  EXPECT_EQ(texts[0]->text, "item2");
  EXPECT_NEAR(texts[0]->from.y, 0.14f - 0.015f, 1e-6);
  EXPECT_EQ(texts[0]->c0, PackedColor(0xFFFFFFFFu)) << "item colours are not used";
  EXPECT_TRUE(texts[0]->unclipped);
  EXPECT_NEAR(texts[0]->clip.y, 0.14f, 1e-6) << "clipped to the list";
  EXPECT_NEAR(texts[0]->clip.h, 0.26f, 1e-6);
  // As in the closed box, but with the row height: 0.03 plus 0.004.
  EXPECT_NEAR(texts[1]->from.x, 0.1f + 0.008f + 0.034f, 1e-6) << "row 3's picture moves its text";
  EXPECT_EQ(texts[2]->text, "item4");
  EXPECT_EQ(texts[2]->c0, PackedColor(0xFFFF0000u));
  // The view ends at 2.5 + 8.6667 = 11.1667, so a sixth of row 11 still shows.
  EXPECT_EQ(texts.back()->text, "item11") << "the last row partly shown";
  const Call *highlight = nullptr, *picture = nullptr;
  for (const Call *call : pictures) {
    // The highlight can be found by its colour because the combo has no focus: its box is filled
    // with the plain background, not with this one.
    if (call->colors.a == 0xFF0000FFu) highlight = call;
    if (call->texture == Named("pic")) picture = call;
  }
  ASSERT_TRUE(highlight && picture);
  EXPECT_TRUE(highlight->unclipped);
  EXPECT_EQ(highlight->rect.y, 84 + 27) << "0.14 + 1.5 x 0.03 in pixels";
  // The bar takes 0.02 x 800 = 16 of the 160 pixels.
  EXPECT_EQ(highlight->rect.w, 144) << "the rows less the bar";
  // Row 3 starts half a row below the list's top, 0.5 x 18 = 9 pixels, and its picture is a square
  // of one row height, 0.03 x 600 = 18.
  EXPECT_EQ(picture->rect.y, 84 + 9);
  EXPECT_EQ(picture->rect.w, 18);

  // The list's frame and the scroll bar's plain lines are unclipped.
  const auto lines = Kind(uitest::RecordingViewport::Line);
  ASSERT_GT(lines.size(), 8u);
  for (size_t i = 0; i < 4; ++i) EXPECT_FALSE(lines[i]->unclipped);
  for (size_t i = 4; i < lines.size(); ++i) EXPECT_TRUE(lines[i]->unclipped) << i;
  EXPECT_EQ(lines[5]->from.y, 84);
  EXPECT_EQ(lines[5]->to.x, 239);
  EXPECT_TRUE(combo->GetScrollBar().IsShown());
  EXPECT_NEAR(combo->GetScrollBar().GetPos(), 2.5f, 1e-6);

  combo->SetExpanded(false);
  combo->Draw(&viewport, 1);
  EXPECT_FALSE(combo->GetScrollBar().IsShown());
}

TEST_F(ComboTest, TypingSelectsAndTheFactoryMakesCombos) {
  CCombo *combo = Make(20);
  EXPECT_TRUE(combo->OnChar('i', 1, 0));
  EXPECT_TRUE(combo->OnChar('t', 1, 0));
  // Typed characters add up to a prefix. "it" fits each item, and the first match is taken.
  EXPECT_EQ(combo->GetCurSel(), 0);
  Glob().uiTime = 5000;
  // A character that leads to no item is reported as unused; no item begins with x.
  EXPECT_FALSE(combo->OnChar('x', 1, 0));

  // The class is the one Make left in the config. It says idc 7, but the id passed to the factory
  // wins.
  Ref<Control> made = CreateControlOfType(&display, CTCombo, 9, *(Pars() >> "Combo"));
  auto *fromFactory = dynamic_cast<CCombo *>(made.GetRef());
  ASSERT_TRUE(fromFactory);
  EXPECT_EQ(fromFactory->GetIDC(), 9);
  EXPECT_EQ(fromFactory->GetType(), CTCombo);
  // The helper finds the list box side of a control, and for a combo that is the combo itself.
  EXPECT_EQ(GetListBoxContainer(fromFactory), fromFactory);
}

} // namespace
