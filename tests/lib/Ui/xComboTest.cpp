// The console-style combo: the keys of the closed and open list with their
// sounds, notifications and key-hint refreshes, the list cursor, the title,
// and the drawing of the box, the title and the open list.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Ui/xCombo.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace {

using Call = uitest::RecordingViewport::Call;
using Viewport = uitest::RecordingViewport;

// The three prefixes tell a new selection ("sel"), a commit of the row already selected ("same")
// and a move of the cursor in the open list ("list") apart in one ordered log.
class ComboDisplay : public ControlsContainer {
public:
  void OnLBSelChanged(IControl *, int32_t index) override { log.push_back("sel " + std::to_string(index)); }
  void OnLBSelUnchanged(int32_t idc, int32_t index) override { log.push_back("same " + std::to_string(index)); }
  void OnLBListSelChanged(int32_t idc, int32_t index) override { log.push_back("list " + std::to_string(index)); }
  void UpdateKeyHints() override { ++refreshes; }
  std::vector<std::string> log;
  int refreshes = 0;
};

// The box at x 0.1, y 0.1, w 0.3, h 0.04; the list at (0.5, 0.2) 0.3 x 0.3
// with rows 0.05 high (6 visible); the title at (0.1, 0.05) 0.2 x 0.04.
std::string ComboClass(int style, const std::string &rowHeight = "0.05", bool title = true) {
  // The row height is passed as text and pasted in as it is. The arrow names "ae" and "af" must
  // match the textures that the arrow test looks up, and the sound names must keep three distinct
  // first letters for Played.
  return "class CfgWrapperUI { class ListBox { line = \"ln\"; arrowEmpty = \"ae\"; arrowFull = \"af\"; }; };"
         "class Combo { idc = 9; type = 44; style = " +
         std::to_string(style) +
         "; x = 0.1; y = 0.1; w = 0.3; h = 0.04; font = \"f\"; sizeEx = 0.03;"
         " colorText[] = {1, 1, 1, 1}; colorSelect[] = {1, 0, 0, 1}; colorDisabled[] = {0.5, 0.5, 0.5, 1};"
         " soundSelect[] = {\"sel\", 1, 1}; soundExpand[] = {\"exp\", 1, 1}; soundCollapse[] = {\"col\", 1, 1};"
         " class List { x = 0.5; y = 0.2; w = 0.3; h = 0.3; rowHeight = " +
         rowHeight +
         "; sizeEx = 0.03;"
         "  colorText[] = {0, 1, 0, 1}; colorSelect[] = {0, 0, 1, 1}; colorSelect2[] = {1, 1, 0, 1};"
         "  colorBackground[] = {0.2, 0.2, 0.2, 1}; colorSelectBackground[] = {1, 0, 1, 1};"
         "  colorBorder[] = {1, 1, 1, 1}; };" +
         (title ? " class Title { text = \"T\"; x = 0.1; y = 0.05; w = 0.2; h = 0.04; size = 0.03;"
                  "  colorText[] = {1, 1, 1, 1}; colorSelect[] = {1, 1, 0, 1}; colorBackground[] = {0, 0, 0, 1};"
                  "  colorSelectBackground[] = {0, 0.5, 0, 1}; colorBorder[] = {1, 1, 1, 1};"
                  "  colorSelectBorder[] = {1, 1, 0, 1}; };"
                : "") +
         " };";
}

class XComboTest : public uitest::UiTest {
protected:
  // The key hint test loads a global string table, which would otherwise stay for the tests that
  // follow.
  void TearDown() override {
    ClearStringtables();
    uitest::UiTest::TearDown();
  }
  // The config must be in place before the combo is built from it. The first row is selected
  // without a notification, and the log and sounds are then emptied so that a test sees only its
  // own effects. The refresh count is not reset. Repeated calls add further combos with the same
  // idc, so tests work through the returned pointer.
  CXCombo *Make(int count = 3, int style = 0, const std::string &rowHeight = "0.05", bool title = true) {
    Config(ComboClass(style, rowHeight, title));
    CXCombo *combo = new CXCombo(&display, 9, *(Pars() >> "Combo"));
    display.AddControl(combo);
    for (int i = 0; i < count; ++i) combo->AddString(RString(("i" + std::to_string(i)).c_str()));
    combo->SetCurSel(0, false);
    display.log.clear();
    capture.sounds.created.clear();
    return combo;
  }
  // The sounds played, by the start of their names.
  std::vector<std::string> Played() const {
    std::vector<std::string> names;
    for (const auto &wave : capture.sounds.created) names.push_back(std::string(wave->Name().Data()).substr(0, 3));
    return names;
  }
  uitest::UiSoundCapture capture;
  ComboDisplay display;
};

// Right (205) opens the closed list and commits in the open one, Left (203) closes without
// committing, and Down (208) moves the cursor. In the first case the cursor goes 0, 1, 2, the
// second Right selects 2, and the key hints are refreshed once for opening and once for closing.
TEST_F(XComboTest, KeySequences) {
  const struct {
    std::vector<int32_t> keys;
    int curSel;
    std::vector<std::string> log, sounds;
    int refreshes;
  } cases[] = {
      {{205, 208, 208, 205}, 2, {"list 1", "list 2", "sel 2"}, {"exp", "sel", "sel", "col"}, 2},
      // Left discards; the next Right starts the cursor at the selection.
      {{205, 208, 203, 205}, 0, {"list 1", "list 0"}, {"exp", "sel", "col", "exp"}, 3},
      // Committing the selected row tells the display it is unchanged.
      {{205, 0x50000}, 0, {"same 0"}, {"exp", "col"}, 2},
      {{205, 208, 208, 208}, 0, {"list 1", "list 2"}, {"exp", "sel", "sel", "sel"}, 1},
  };
  for (const auto &c : cases) {
    CXCombo *combo = Make();
    // Make leaves this count alone, so the cases would add up without the reset.
    display.refreshes = 0;
    for (int32_t key : c.keys) EXPECT_TRUE(combo->OnKeyDown(key)) << key;
    EXPECT_EQ(combo->GetCurSel(), c.curSel);
    // The cursor is reported only when it changes. In the second case it is still at 1 from the
    // discarded move, so reopening reports "list 0"; in the last case the third Down stays on row
    // 2 and reports nothing, though its sound still plays.
    EXPECT_EQ(display.log, c.log);
    EXPECT_EQ(Played(), c.sounds);
    EXPECT_EQ(display.refreshes, c.refreshes);
  }
  CXCombo *combo = Make();
  // A false result passes the key on to the display. The closed combo keeps Left for itself but
  // lets Up and the commit key through, and none of these keys opens the list or makes a sound.
  EXPECT_FALSE(combo->OnKeyDown(200)) << "Up while closed is the display's";
  EXPECT_FALSE(combo->OnKeyDown(0x50005));
  EXPECT_FALSE(combo->OnKeyDown(0x50000));
  EXPECT_TRUE(combo->OnKeyDown(203)) << "Left while closed is used";
  EXPECT_FALSE(combo->IsExpanded());
  EXPECT_TRUE(Played().empty());

  // Read-only blocks the program as well as the keys: SetCurSel leaves row 0 selected and sends no
  // notification.
  combo->SetReadOnly(true);
  EXPECT_FALSE(combo->OnKeyDown(205));
  combo->SetCurSel(2, true);
  EXPECT_EQ(combo->GetCurSel(), 0);
  EXPECT_TRUE(display.log.empty());
}

// The commit key has a hint only while the list is open, which is why opening and closing must
// refresh the display's hints.
TEST_F(XComboTest, KeyHintWhileOpen) {
  const std::string csv = "LANGUAGE,English\nSTR_DISP_XBOX_HINT_SELECT,Pick\n";
  QIStrStream table(csv.data(), uint32_t(csv.size()));
  LoadIntoStringtable("Global", table, 0.0f, true, false);
  CXCombo *combo = Make();
  EXPECT_STREQ(combo->GetKeyHint(0x50000).Data(), "");
  combo->SetExpanded(true);
  EXPECT_STREQ(combo->GetKeyHint(0x50000).Data(), "Pick");
}

TEST_F(XComboTest, CursorFollowsItsItem) {
  CXCombo *combo = Make();
  combo->SetListCursor(2);
  EXPECT_EQ(combo->GetListCursor(), 0) << "closed: the cursor does not move";
  combo->SetCurSel(1, false);
  // Opening puts the cursor on the selected row, 1.
  combo->SetExpanded(true);
  EXPECT_EQ(combo->GetListCursor(), 1);
  EXPECT_TRUE(Played().empty()) << "opening by program is silent";
  // The new row goes in before the cursor's item, so the cursor moves from 1 to 2 to stay on it.
  // Deleting the last row, 3, takes that item away, and the cursor falls back to 2.
  combo->InsertString(0, RString("new"));
  EXPECT_EQ(combo->GetListCursor(), 2);
  combo->SetListCursor(3);
  combo->DeleteString(3);
  EXPECT_EQ(combo->GetListCursor(), 2) << "the new last item";

  CXCombo *tall = Make(20);
  tall->SetExpanded(true);
  tall->SetListCursor(10);
  // Six rows of 0.05 fit into the height of 0.3. To show row 10 as the last of them, the list
  // starts at 10 - 6 + 1 = 5.
  EXPECT_FLOAT_EQ(tall->GetTopRow(), 5);

  // Losing the focus closes the list.
  combo->KillFocus();
  EXPECT_FALSE(combo->IsExpanded());
  combo->SetComboText(RString("Map"));
  EXPECT_STREQ(combo->GetTitleText().Data(), "Map");
  CXCombo *untitled = Make(3, 0, "0.05", false);
  // Without a Title class the text has nowhere to go: the call is ignored and does not create a
  // title.
  untitled->SetComboText(RString("Map"));
  EXPECT_FALSE(untitled->HasTitle());
  EXPECT_STREQ(untitled->GetTitleText().Data(), "");
}

TEST_F(XComboTest, ArrowFlashesAfterRightOnly) {
  Texture *empty = NamedTexture("ae"), *full = NamedTexture("af");
  CXCombo *combo = Make(3, 0x10);
  combo->SetFocus();
  ASSERT_TRUE(combo->IsFocused());
  // Draws afresh and returns the arrow texture in use. The old calls are cleared first, or the
  // arrow of an earlier drawing would be found.
  auto arrow = [&]() -> Texture * {
    viewport.calls.clear();
    combo->Draw(&viewport, 1);
    for (const Call *call : viewport.Of(Viewport::Picture))
      if (call->texture == empty || call->texture == full) return call->texture;
    return nullptr;
  };
  // Opening by program does not flash the arrow; only the key does.
  combo->SetExpanded(true);
  EXPECT_EQ(arrow(), empty);
  combo->SetExpanded(false);
  combo->OnKeyDown(205);
  EXPECT_EQ(arrow(), full);
  // The flash lasts 500 ms of interface time: at 499 the full arrow still shows, and at 500 it is
  // the empty one again.
  Glob().uiTime += 499;
  EXPECT_EQ(arrow(), full);
  Glob().uiTime += 1;
  EXPECT_EQ(arrow(), empty);
}

TEST_F(XComboTest, ClosedDrawingPulsesTheSelectedText) {
  CXCombo *combo = Make();
  combo->SetFocus();
  combo->Draw(&viewport, 1);
  // The title: filled in its selection background, its text inset.
  const std::vector<const Call *> pictures = viewport.Of(Viewport::Picture);
  ASSERT_FALSE(pictures.empty());
  // The viewport measures 800 by 600 pixels, so the title's corner at 0.1, 0.05 lands on 80, 30.
  EXPECT_FLOAT_EQ(pictures[0]->rect.x, 80);
  EXPECT_FLOAT_EQ(pictures[0]->rect.y, 30);
  // The shift drops the blue byte of the packed colour; alpha, red and green remain, with the
  // green of 0.5 as 0x80.
  EXPECT_EQ(pictures[0]->colors.a >> 8, 0xFF0080u) << "the selection background";
  const Call *title = viewport.TextOf("T");
  ASSERT_NE(title, nullptr);
  // The text starts 0.008 inside the title and is centred in its height: (0.04 - 0.03) / 2 =
  // 0.005.
  EXPECT_NEAR(title->from.x, 0.108f, 1e-6f);
  EXPECT_NEAR(title->from.y, 0.05f + 0.005f, 1e-6f);
  // The box's item at k = 0: the list's second selected colour.
  const Call *item = viewport.TextOf("i0");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->c0.Value(), 0xFFFFFF00u);
  // All outlines come last and unclipped: title, box and arrow.
  const std::vector<const Call *> lines = viewport.Of(Viewport::Line);
  // Each outline is four lines, so title, box and arrow make 12. The disabled combo below draws no
  // arrow and has 8.
  ASSERT_EQ(lines.size(), 12u);
  for (const Call *line : lines) EXPECT_TRUE(line->unclipped);
  EXPECT_EQ(viewport.calls.back().kind, Viewport::Line);

  // A period (2 s) later, k = 1: the box's selected colour.
  Glob().uiTime += 2000;
  viewport.calls.clear();
  combo->Draw(&viewport, 1);
  EXPECT_EQ(viewport.TextOf("i0")->c0.Value(), 0xFFFF0000u);

  combo->EnableCtrl(false);
  viewport.calls.clear();
  combo->Draw(&viewport, 1);
  EXPECT_EQ(viewport.TextOf("i0")->c0.Value(), 0xFF808080u);
  EXPECT_EQ(viewport.Of(Viewport::Line).size(), 8u) << "title and box, no arrow";
}

TEST_F(XComboTest, TheOpenList) {
  CXCombo *combo = Make();
  combo->SetExpanded(true);
  combo->SetListCursor(1);
  combo->Draw(&viewport, 1);
  // The list fill at (400, 120) 240 x 180.
  bool filled = false;
  for (const Call *call : viewport.Of(Viewport::Picture))
    if (call->rect.x == 400 && call->rect.y == 120 && call->rect.w == 240 && call->rect.h == 180) filled = true;
  EXPECT_TRUE(filled);
  const Call *row = viewport.TextOf("i1");
  ASSERT_NE(row, nullptr);
  // Row 1 begins at 0.2 + 0.05 = 0.25, and the text of size 0.03 is centred in the row of 0.05,
  // which adds 0.01.
  EXPECT_NEAR(row->from.y, 0.25f + 0.01f, 1e-6f);
  EXPECT_EQ(row->c0.Value(), 0xFFFFFF00u) << "the cursor row pulses";
  EXPECT_EQ(viewport.TextOf("i2")->c0.Value(), 0xFF00FF00u) << "the list's text colour";

  // Twenty items: the bar at the list's right, the rows 0.02 narrower.
  CXCombo *tall = Make(20);
  tall->SetExpanded(true);
  tall->SetListCursor(10);
  viewport.calls.clear();
  tall->Draw(&viewport, 1);
  EXPECT_TRUE(tall->GetScrollBar().IsShown());
  EXPECT_EQ(viewport.TextOf("i4"), nullptr) << "from the top row 5";
  ASSERT_NE(viewport.TextOf("i5"), nullptr);
  // The scroll bar takes 0.02 from the list's width of 0.3, so the rows are clipped to 0.28 and do
  // not run under it.
  EXPECT_NEAR(viewport.TextOf("i5")->clip.w, 0.28f, 1e-6f);

  // The cursor row of a textured list is inset by 2 pixels.
  CXCombo *textured = Make(3, 0x10);
  textured->SetExpanded(true);
  viewport.calls.clear();
  textured->Draw(&viewport, 1);
  // The inset is horizontal: the list's 400 and 240 become 402 and 236, while the top of row 0
  // stays at 120.
  bool inset = false;
  for (const Call *call : viewport.Of(Viewport::Picture))
    if (call->rect.x == 402 && call->rect.w == 236 && call->rect.y == 120) inset = true;
  EXPECT_TRUE(inset);
}

// Dividing the list's height by a row height of zero would give infinity, so the page counts as 0
// rows, and moving the cursor must still leave a finite top row. Row "i0" is not checked, because
// the box itself draws the selected item's text.
TEST_F(XComboTest, ARowHeightOfZeroDrawsNoRows) {
  CXCombo *combo = Make(3, 0, "0");
  EXPECT_FLOAT_EQ(combo->GetPageRows(), 0);
  combo->SetExpanded(true);
  combo->SetListCursor(2);
  combo->Draw(&viewport, 1);
  EXPECT_EQ(viewport.TextOf("i1"), nullptr);
  EXPECT_EQ(viewport.TextOf("i2"), nullptr);
  EXPECT_TRUE(std::isfinite(combo->GetTopRow()));
}

TEST_F(XComboTest, AlignmentOfTheBoxText) {
  // The box's text area: 0.1 .. 0.4 - 0.03 - 0.005 = 0.365, inset 0.008.
  const struct {
    // The text is 0.02 wide in these sums. Style 0 starts at the left inset, 0.116; style 1 ends
    // at the right one, so it starts at 0.329; style 2 centres the text between 0.108 and 0.357
    // and starts at 0.2225.
    int style;
    float x;
  } cases[] = {{0, 0.108f + 0.008f}, {1, 0.357f - 0.02f - 0.008f}, {2, (0.108f + 0.357f - 0.02f) * 0.5f}};
  for (const auto &c : cases) {
    CXCombo *combo = Make(3, c.style);
    viewport.calls.clear();
    combo->Draw(&viewport, 1);
    ASSERT_NE(viewport.TextOf("i0"), nullptr);
    EXPECT_NEAR(viewport.TextOf("i0")->from.x, c.x, 1e-5f) << c.style;
  }
}

} // namespace
