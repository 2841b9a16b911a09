// The list box: construction, selection, keys, mouse, drag, its scroll
// bar, drawing, the automatic scroll and typing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/QStream/dataFileNames.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/listBox.hpp"
#include "tests/lib/Engine/pixelTexture.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace {

using Call = uitest::RecordingViewport::Call;

// The display holding the list: records the list notifications.
class ListDisplay : public ControlsContainer {
public:
  void OnLBSelChanged(IControl *, int32_t index) override { log.push_back("sel " + std::to_string(index)); }
  void OnLBDblClick(int32_t idc, int32_t index) override {
    log.push_back("dbl " + std::to_string(idc) + " " + std::to_string(index));
  }
  void OnLBDrag(int32_t idc, CListBox *list, int32_t row) override {
    log.push_back("drag " + std::to_string(idc) + " " + std::to_string(row));
    // The base handler still runs, so the log entry is added to the container's own handling of
    // the drag and does not replace it.
    ControlsContainer::OnLBDrag(idc, list, row);
  }
  std::vector<std::string> log;
};

// A list that notes its selection hook.
class HookedList : public CListBox {
public:
  using CListBox::CListBox;
  // Counts hook calls apart from display notifications, so a test can check that each happens once
  // per notified change.
  void SelectionHook(int index) override { hooks.push_back(index); }
  std::vector<int> hooks;
};

// The list's class: x 0.1, y 0.1, w 0.3, h 0.4, rows 0.04 high (10 rows).
const char *const ListClassBody =
    "idc = 7; type = 5; x = 0.1; y = 0.1; w = 0.3; h = 0.4; font = \"f\"; sizeEx = 0.04; rowHeight = 0.04;"
    " colorText[] = {1, 1, 1, 1}; colorSelect[] = {1, 0, 0, 1}; colorSelect2[] = {1, 1, 0, 1};"
    " colorSelectBackground[] = {0, 0, 1, 1}; colorSelectBackground2[] = {0, 1, 0, 1}; canDrag = 1;"
    " autoScrollSpeed = -1; autoScrollDelay = 5; autoScrollRewind = 0; maxHistoryDelay = 1;"
    " onLBSelChanged = \"lbSel = _this select 1\"; onLBDblClick = \"lbDbl = _this select 1\";"
    " onLBDrag = \"lbDrag = _this select 1\";";

class ListBoxTest : public uitest::UiTest {
protected:
  // Key and button states are global. A Shift or Control left held by a test would change how the
  // next one selects, so they are released before the base teardown.
  void TearDown() override {
    GInput().ClearKeys();
    GInput().FeedMouseButton(0, false);
    uitest::UiTest::TearDown();
  }
  // A list of the class with extra keys (the first of equal keys holds),
  // holding count items "i0", "i1", ...
  HookedList *Make(int count, const std::string &extra = "", int style = 0) {
    Config("class CfgWrapperUI { class ListBox { line = \"ln\"; }; };"
           "class List { " +
           extra + " style = " + std::to_string(style) + "; " + ListClassBody + " };");
    // The list is added to the fixture's display and tests keep a plain pointer to it. A test may
    // call this several times; each call loads a new config and adds another list with the same
    // id.
    HookedList *list = new HookedList(&display, 7, *(Pars() >> "List"));
    display.AddControl(list);
    // Adding items selects nothing: the current index is still -1 when this returns.
    for (int i = 0; i < count; ++i) list->AddString(RString(("i" + std::to_string(i)).c_str()));
    return list;
  }
  void Hold(int32_t key, bool held = true) { GInput().FeedKey(key, held ? 1.0f : 0.0f); }
  // The pointer on the middle of the visible row offset r.
  static float RowY(float r) { return 0.1f + 0.04f * r; }
  // The pointers refer to elements of viewport.calls, so they go stale once that vector is cleared
  // or grows. Draw first, then collect.
  std::vector<const Call *> Kind(uitest::RecordingViewport::Kind kind) const {
    std::vector<const Call *> out;
    for (const Call &call : viewport.calls)
      if (call.kind == kind) out.push_back(&call);
    return out;
  }
  // Reads the per-item flags and not the current index, so a list without the multi-selection
  // style can have a current item and still give an empty result here.
  static std::vector<int> Selected(const CListBox &list) {
    std::vector<int> out;
    for (int i = 0; i < list.GetSize(); ++i)
      if (list.IsItemSelected(i)) out.push_back(i);
    return out;
  }
  // Returns the bank's texture for the name and creates it on first use. The name is normalized
  // first so that different spellings reach the same entry. The bank's map holds the reference,
  // and the caller gets a plain pointer.
  Texture *Named(const char *name, int w = 8, int h = 8) {
    Ref<Texture> &texture = engine.textBank.textures[NormalizeTextureName(RString(name)).Data()];
    if (!texture) texture = new cluttertest::PixelTexture(w, h, std::vector<uint32_t>(size_t(w * h)));
    return texture.GetRef();
  }
  ListDisplay display;
};

TEST_F(ListBoxTest, ConstructionReadsRowsColoursAndTheScrollBar) {
  CListBox *list = Make(0, "rowHeight = 0.03;");
  EXPECT_FLOAT_EQ(list->GetRowHeight(), 0.04f) << "the larger of rowHeight and sizeEx";
  EXPECT_FLOAT_EQ(list->GetVisibleRows(), 10);
  // The class has no colorFocused, so the focus colour falls back to colorSelect.
  EXPECT_EQ(list->GetColorFocused(), PackedColor(0xFFFF0000u)) << "the container's selectColor";
  EXPECT_FLOAT_EQ(list->GetWidthScrollBar(), 0.02f);
  EXPECT_EQ(list->GetIDC(), 7);
  EXPECT_EQ(list->GetType(), CTListBox);
  EXPECT_EQ(list->GetDragRow(), -1);
  EXPECT_EQ(list->GetCurSel(), -1);
  EXPECT_TRUE(list->GetScrollBar().IsAutoScrollOn());
  // A page step is one row less than the visible rows, so one row stays in view as context: 10
  // rows give 9 and 5 give 4. A single visible row would give 0, which is raised to 1.
  EXPECT_FLOAT_EQ(list->GetScrollBar().GetPageStep(), 9);
  list->SetPos(0.1f, 0.1f, 0.3f, 0.2f);
  EXPECT_FLOAT_EQ(list->GetVisibleRows(), 5);
  EXPECT_FLOAT_EQ(list->GetScrollBar().GetArrowStep(), 1);
  EXPECT_FLOAT_EQ(list->GetScrollBar().GetPageStep(), 4);
  list->SetPos(0.1f, 0.1f, 0.3f, 0.04f);
  EXPECT_FLOAT_EQ(list->GetScrollBar().GetPageStep(), 1) << "at least one row";
}

TEST_F(ListBoxTest, RowsWithoutHeightFitNoneAndPageKeysStayOnTheItems) {
  // Both sizes must be 0, since the larger of the two becomes the row height. The visible row
  // count is then 0 and not the result of a division by zero, and a page key moves by no rows yet
  // is still consumed.
  CListBox *list = Make(5, "sizeEx = 0; rowHeight = 0;");
  EXPECT_EQ(list->GetVisibleRows(), 0);
  list->SetCurSel(2, false);
  EXPECT_TRUE(list->OnKeyDown(209));
  EXPECT_EQ(list->GetCurSel(), 2);
  EXPECT_TRUE(list->OnKeyDown(201));
  EXPECT_EQ(list->GetCurSel(), 2);
  list->Draw(&viewport, 1); // ends
}

// An index past the end is clamped to the last item, and the list scrolls just far enough to show
// it: item 19 with 10 visible rows gives top row 10. An empty list answers -1 but still notifies
// when asked to. The hook, the display and the script event run with notify set.
TEST_F(ListBoxTest, SetCurSelClampsScrollsAndNotifies) {
  struct Case {
    int items, curSel, index;
    bool notify;
    int after;
    float topRow;
    std::vector<std::string> log;
  } cases[] = {
      {20, -1, 5, true, 5, 0, {"sel 5"}},
      {20, 5, 5, false, 5, 0, {}},
      {20, 5, 25, true, 19, 10, {"sel 19"}},
      {0, -1, 3, true, -1, 0, {"sel -1"}},
  };
  for (const Case &c : cases) {
    HookedList *list = Make(c.items);
    if (c.curSel >= 0) list->SetCurSel(c.curSel, false);
    display.log.clear();
    list->SetCurSel(c.index, c.notify);
    EXPECT_EQ(list->GetCurSel(), c.after) << c.index;
    EXPECT_FLOAT_EQ(list->GetTopRow(), c.topRow) << c.index;
    EXPECT_EQ(display.log, c.log) << c.index;
    EXPECT_EQ(list->hooks.size(), c.notify ? 1u : 0u) << c.index;
    if (c.notify) EXPECT_FLOAT_EQ(Var("lbSel").GetScalar(), float(c.after)) << c.index;
  }
  CListBox *list = Make(20);
  list->SetCurSel(3, true);
  EXPECT_EQ(list->GetAnchor(), 3);
  // Right Shift. A selection change normally takes the anchor along, but with Shift held the
  // anchor keeps marking where the range began.
  Hold(54);
  list->SetCurSel(8, true);
  EXPECT_EQ(list->GetAnchor(), 3) << "with Shift the anchor stays";
}

// Page keys move by the visible rows, here 10, and clamp: PgDn from 5 gives 15, or 7 in a list of
// 8. A move that cannot go further is consumed and notified again by default; with consuming at
// the ends off, it returns false and notifies nothing, so the caller can use the key.
TEST_F(ListBoxTest, KeysMoveTheSelection) {
  struct Case {
    const char *name;
    int items, curSel;
    int32_t key;
    bool consumeAtEnds, answer;
    int after;
    bool notified;
  } cases[] = {
      {"Down at the end", 8, 7, 208, true, true, 7, true},
      {"Down at the end, not consumed", 8, 7, 208, false, false, 7, false},
      {"PgUp", 20, 5, 201, true, true, 0, true},
      {"PgDn on 8", 8, 5, 209, true, true, 7, true},
      {"PgDn", 30, 5, 209, true, true, 15, true},
      {"Home", 20, 5, 199, true, true, 0, true},
      {"End", 20, 5, 207, true, true, 19, true},
      {"Up", 20, 5, 200, true, true, 4, true},
      {"pad up", 20, 5, 0x50004, true, true, 4, true},
      {"stick up", 20, 5, 0x50011, true, true, 4, true},
      {"stick down", 20, 5, 0x50015, true, true, 6, true},
      {"Up at the first, not consumed", 20, 0, 200, false, false, 0, false},
      {"other key", 20, 5, 30, true, false, 5, false},
  };
  for (const Case &c : cases) {
    CListBox *list = Make(c.items);
    list->SetCurSel(c.curSel, false);
    list->SetConsumeKeysAtEnds(c.consumeAtEnds);
    display.log.clear();
    EXPECT_EQ(list->OnKeyDown(c.key), c.answer) << c.name;
    EXPECT_EQ(list->GetCurSel(), c.after) << c.name;
    EXPECT_EQ(display.log.size(), c.notified ? 1u : 0u) << c.name;
    // Together these two checks say that the selected row is in view after each key, whether it
    // moved or not.
    EXPECT_LE(list->GetTopRow(), float(list->GetCurSel())) << c.name;
    EXPECT_GT(list->GetTopRow() + list->GetVisibleRows(), float(list->GetCurSel())) << c.name;
  }
  CListBox *readOnly = Make(20);
  readOnly->SetReadOnly(true);
  // A read-only list returns false for navigation and Space alike.
  for (int32_t key : {57, 199, 200, 201, 207, 208, 209}) EXPECT_FALSE(readOnly->OnKeyDown(key)) << key;
}

// On a multi-selection list Space is consumed on press even if it changes nothing. The toggle
// itself needs Control, and it acts on the current item.
TEST_F(ListBoxTest, SpaceTogglesOnlyOnMultiSelectionListsWithControl) {
  CListBox *multi = Make(5, "", CListBox::MultiSelection);
  multi->SetCurSel(2, false);
  EXPECT_TRUE(multi->OnKeyDown(57));
  EXPECT_TRUE(Selected(*multi).empty()) << "without Control: no change";
  Hold(29);
  EXPECT_TRUE(multi->OnKeyDown(57));
  EXPECT_EQ(Selected(*multi), std::vector<int>{2});
  // Three deletions at the front leave two items while the current index stays 2. Control is still
  // held, so the next Space tries to toggle an item that does not exist; the key must still be
  // consumed.
  multi->DeleteString(0);
  multi->DeleteString(0);
  multi->DeleteString(0); // curSel 2 names no item now
  EXPECT_TRUE(multi->OnKeyDown(57));
  EXPECT_TRUE(multi->OnKeyUp(57));
  EXPECT_FALSE(multi->OnKeyUp(200));
  multi->SetReadOnly(true);
  EXPECT_FALSE(multi->OnKeyUp(57));

  CListBox *plain = Make(5);
  EXPECT_FALSE(plain->OnKeyDown(57));
  EXPECT_FALSE(plain->OnKeyUp(57));
  CListBox *empty = Make(0, "", CListBox::MultiSelection);
  EXPECT_FALSE(empty->OnKeyUp(57));
}

TEST_F(ListBoxTest, MultiSelectionByMouseAndUpDown) {
  CListBox *list = Make(10, "", CListBox::MultiSelection);
  const float x = 0.2f;
  // A plain click sets the anchor to row 6, where the Shift click below starts its range. The
  // range includes both ends and works upwards as well as downwards.
  list->OnLButtonUp(x, RowY(6.5f));
  Hold(42);
  list->OnLButtonUp(x, RowY(2.5f));
  EXPECT_EQ(Selected(*list), (std::vector<int>{2, 3, 4, 5, 6}));
  Hold(42, false);
  // Right Control; the Space test uses the left one, and either works.
  Hold(157);
  list->OnLButtonUp(x, RowY(8.5f));
  EXPECT_EQ(Selected(*list), (std::vector<int>{2, 3, 4, 5, 6, 8})) << "Control toggles one and keeps the rest";
  Hold(157, false);
  list->OnLButtonUp(x, RowY(4.5f));
  EXPECT_EQ(Selected(*list), std::vector<int>{4}) << "a plain click";
  list->OnKeyDown(208);
  EXPECT_EQ(Selected(*list), std::vector<int>{5}) << "Down moves the selection";
  Hold(42);
  list->OnKeyDown(208);
  EXPECT_EQ(Selected(*list), (std::vector<int>{5, 6})) << "Shift adds the new item";

  // An anchor past the end after a deletion: the Shift walk stays on the
  // items.
  CListBox *cut = Make(5, "", CListBox::MultiSelection);
  Hold(42, false);
  cut->OnLButtonUp(x, RowY(4.5f));
  cut->DeleteString(4); // anchor 3 now
  cut->DeleteString(0); // anchor 3 past the end of three items
  Hold(42);
  // The range runs from anchor 3 to row 1, but the last item is 2, so items 1 and 2 are selected.
  cut->OnLButtonUp(x, RowY(1.5f));
  EXPECT_EQ(Selected(*cut), (std::vector<int>{1, 2}));
}

TEST_F(ListBoxTest, MouseReleaseSelectsAndDoubleClickNotifies) {
  CListBox *list = Make(30);
  // The bar is shown by drawing. Without this call the release at x 0.39 would not be on a visible
  // bar.
  list->Draw(&viewport, 1); // shows the scroll bar
  list->SetTopRow(2);
  // Visible row 3 plus top row 2 is item 5.
  list->OnLButtonUp(0.2f, RowY(3.5f));
  EXPECT_EQ(list->GetCurSel(), 5);
  display.log.clear();
  list->OnLButtonUp(0.39f, RowY(1.5f));
  EXPECT_EQ(list->GetCurSel(), 5) << "on the scroll bar";
  // The list ends at y 0.5, so this point is below it.
  list->OnLButtonUp(0.2f, 0.6f);
  EXPECT_EQ(list->GetCurSel(), 5) << "outside";
  list->OnLButtonDblClick(0.2f, RowY(3.5f));
  // The log holds the double click alone, with the list's id and the row; no selection notice
  // comes with it.
  EXPECT_EQ(display.log, std::vector<std::string>{"dbl 7 5"});
  EXPECT_FLOAT_EQ(Var("lbDbl").GetScalar(), 5);

  CListBox *few = Make(3);
  few->OnLButtonUp(0.2f, RowY(5.5f));
  EXPECT_EQ(few->GetCurSel(), -1) << "below the last row";
  few->SetReadOnly(true);
  few->OnLButtonUp(0.2f, RowY(1.5f));
  EXPECT_EQ(few->GetCurSel(), -1);
  // Read-only blocks the mouse and the keys, but code can still set the selection.
  few->SetCurSel(1, false);
  display.log.clear();
  few->OnLButtonDblClick(0.2f, RowY(1.5f));
  EXPECT_TRUE(display.log.empty()) << "read-only";
}

TEST_F(ListBoxTest, DragStartsAfterAMoveOfAHundredth) {
  CListBox *list = Make(10, "", 0);
  list->SetValue(4, 3);
  list->SetData(4, RString("d"));
  list->SetCurSel(0, false);
  // Rename item 4.
  list->DeleteString(4);
  // An inserted item is a new record, so its value and data have to be set again.
  list->InsertString(4, RString("Tank"));
  list->SetValue(4, 3);
  list->SetData(4, RString("d"));
  GInput().FeedMouseButton(0, true);
  const float x = 0.2f, y = RowY(4.5f);
  // The press just remembers the row. What follows decides its meaning: a movement beyond 0.01
  // starts a drag, while a release before that selects the row.
  list->OnLButtonDown(x, y);
  EXPECT_EQ(list->GetDragRow(), 4);
  EXPECT_EQ(list->GetCurSel(), 0) << "a press does not select";
  list->OnMouseMove(x + 0.005f, y);
  EXPECT_EQ(list->GetDragRow(), 4) << "no drag yet";
  list->OnMouseMove(x + 0.02f, y);
  EXPECT_EQ(display.log, std::vector<std::string>{"drag 7 4"});
  // The pressed row is forgotten once the drag begins, so further movement does not start it
  // again.
  EXPECT_EQ(list->GetDragRow(), -1);
  const GameValue dragged = Var("lbDrag");
  // The script event carries an array of rows, each holding text, value and data in that order.
  // One row was dragged here.
  ASSERT_EQ(dragged.GetArray().Size(), 1);
  const GameArrayType &row = dragged.GetArray()[0].GetArray();
  EXPECT_STREQ(row[0].GetString().Data(), "Tank");
  EXPECT_FLOAT_EQ(row[1].GetScalar(), 3);
  EXPECT_STREQ(row[2].GetString().Data(), "d");

  CListBox *small = Make(10);
  small->OnLButtonDown(x, y);
  small->OnMouseMove(x + 0.005f, y);
  small->OnLButtonUp(x + 0.005f, y);
  EXPECT_EQ(small->GetCurSel(), 4) << "the release selects the pressed row";

  CListBox *multi = Make(10, "", CListBox::MultiSelection);
  multi->SetItemSelected(2, true), multi->SetItemSelected(4, true);
  display.log.clear();
  multi->OnLButtonDown(x, y);
  // A vertical movement counts just like a horizontal one. The pressed row is among the selected
  // ones, so the drag carries the whole selection.
  multi->OnMouseMove(x, y + 0.02f);
  EXPECT_EQ(display.GetDragRows().Size(), 2) << "both selected rows";
}

TEST_F(ListBoxTest, TheScrollBarShowsWhenRowsOverflow) {
  // Eight rows fit in the ten visible ones, so drawing hides the bar and sets the top row back to
  // 0.
  CListBox *fits = Make(8);
  fits->SetTopRow(3);
  fits->Draw(&viewport, 1);
  EXPECT_FALSE(fits->GetScrollBar().IsShown());
  EXPECT_EQ(fits->GetTopRow(), 0);

  // A zero width rules the bar out even with 30 rows. The wheel can still move the list, but the
  // next draw returns it to the top.
  CListBox *thin = Make(30, "widthScrollBar = 0;");
  thin->OnMouseZChanged(-1);
  EXPECT_GT(thin->GetTopRow(), 0);
  thin->Draw(&viewport, 1);
  EXPECT_FALSE(thin->GetScrollBar().IsShown());
  EXPECT_EQ(thin->GetTopRow(), 0);

  CListBox *list = Make(30);
  list->Draw(&viewport, 1);
  const ScrollBar &bar = list->GetScrollBar();
  ASSERT_TRUE(bar.IsShown());
  // The bar sits inside the right edge: 0.1 + 0.3 - 0.02.
  EXPECT_FLOAT_EQ(bar.GetX(), 0.38f);
  EXPECT_FLOAT_EQ(bar.GetY(), 0.1f);
  EXPECT_FLOAT_EQ(bar.GetW(), 0.02f);
  EXPECT_FLOAT_EQ(bar.GetH(), 0.4f);
  EXPECT_EQ(bar.GetMin(), 0);
  EXPECT_EQ(bar.GetMax(), 30);
  EXPECT_EQ(bar.GetPage(), 10);
  list->SetTopRow(5);
  // The point is on the upper arrow. While the bar is shown, the press and its release both go to
  // it, so the list scrolls by one row and selects nothing.
  list->OnLButtonDown(0.39f, 0.105f);
  EXPECT_FLOAT_EQ(list->GetTopRow(), 4) << "the first arrow";
  list->OnLButtonUp(0.39f, 0.105f);
  EXPECT_FALSE(list->GetScrollBar().IsPressedMin());
  EXPECT_EQ(list->GetCurSel(), -1) << "the release went to the bar";
}

TEST_F(ListBoxTest, RowsDrawFromTheTopRowToTheBottomEdge) {
  CListBox *list = Make(30);
  list->Draw(&viewport, 1);
  viewport.calls.clear();
  // Half of row 1 is above the list: its top is at 0.1 - 0.5 * 0.04 = 0.08. Row 11 starts at 0.48,
  // still above the bottom edge at 0.5, so it is drawn too.
  list->SetTopRow(1.5f);
  list->Draw(&viewport, 1);
  const std::vector<const Call *> texts = Kind(uitest::RecordingViewport::Text);
  ASSERT_EQ(texts.size(), 11u) << "rows 1 .. 11; row 12 starts at the bottom";
  EXPECT_EQ(texts[0]->text, "i1");
  EXPECT_NEAR(texts[0]->from.y, 0.08f, 1e-6f);
  EXPECT_NEAR(texts[0]->from.x, 0.116f, 1e-6f);
  EXPECT_EQ(texts[0]->c0, PackedColor(0xFFFFFFFFu));
  EXPECT_EQ(texts.back()->text, "i11");

  // This height is 0.3 of a pixel on a screen 600 high. The pitch is raised to one pixel so that
  // the drawing loop moves on with each row.
  CListBox *tiny = Make(30, "sizeEx = 0.0005; rowHeight = 0.0005;");
  viewport.calls.clear();
  tiny->Draw(&viewport, 1);
  EXPECT_EQ(Kind(uitest::RecordingViewport::Text).size(), 30u) << "one-pixel pitch: every row, and the loop ends";
}

TEST_F(ListBoxTest, SelectedRowsGetTheBarAndBlinkWhileFocused) {
  struct Case {
    int style;
    float x, w;
  } cases[] = {{0, 80, 240}, {0x10, 82, 236}};
  // Positions are in pixels on an 800 by 600 screen: x 0.1 is 80, w 0.3 is 240, and row 1 starts
  // at 0.14, which is 84. Style 0x10 insets the bar by two pixels on each side, hence 82 and 236.
  for (const Case &c : cases) {
    CListBox *list = Make(3, "", c.style);
    list->SetCurSel(1, false);
    viewport.calls.clear();
    list->Draw(&viewport, 1);
    const std::vector<const Call *> bars = Kind(uitest::RecordingViewport::Picture);
    ASSERT_FALSE(bars.empty()) << c.style;
    EXPECT_FLOAT_EQ(bars[0]->rect.x, c.x) << c.style;
    EXPECT_FLOAT_EQ(bars[0]->rect.w, c.w) << c.style;
    EXPECT_FLOAT_EQ(bars[0]->rect.y, 84) << c.style;
    EXPECT_FLOAT_EQ(bars[0]->rect.h, 24) << c.style;
    EXPECT_EQ(bars[0]->colors.a, 0xFF0000FFu) << c.style;
    const std::vector<const Call *> texts = Kind(uitest::RecordingViewport::Text);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1]->c0, PackedColor(0xFFFF0000u)) << "selectColor";
  }

  CListBox *list = Make(3);
  list->SetCurSel(1, false);
  list->SetFocus();
  // The bar blinks in the opposite sense to the text. At phase 0 it has colorSelectBackground2 and
  // at phase 1 colorSelectBackground, while the text reaches colorSelect2 at phase 1. An unfocused
  // list keeps the first colour of each.
  const std::pair<int32_t, uint32_t> phases[] = {{0, 0xFF00FF00u}, {2000, 0xFF0000FFu}, {4000, 0xFF00FF00u}};
  for (const auto &[time, color] : phases) {
    Glob().uiTime = time;
    viewport.calls.clear();
    list->Draw(&viewport, 1);
    EXPECT_EQ(Kind(uitest::RecordingViewport::Picture)[0]->colors.a, color) << time;
  }
  Glob().uiTime = 2000;
  viewport.calls.clear();
  list->Draw(&viewport, 1);
  EXPECT_EQ(Kind(uitest::RecordingViewport::Text)[1]->c0, PackedColor(0xFFFFFF00u)) << "selectColor2 at t 1";
}

TEST_F(ListBoxTest, PicturesAndAlignmentPlaceTheText) {
  CListBox *list = Make(1);
  list->SetPicture(0, Named("pic", 64, 32));
  list->Draw(&viewport, 1);
  const std::vector<const Call *> pictures = Kind(uitest::RecordingViewport::Picture);
  ASSERT_EQ(pictures.size(), 1u);
  // The row is 24 pixels high, and a 64 by 32 picture keeps its shape at 48 wide. The text then
  // starts 0.068 further right than without a picture: the width 0.06 plus a gap of 0.008.
  EXPECT_FLOAT_EQ(pictures[0]->rect.x, 86);
  EXPECT_FLOAT_EQ(pictures[0]->rect.w, 48) << "0.06 wide";
  EXPECT_NEAR(Kind(uitest::RecordingViewport::Text)[0]->from.x, 0.184f, 1e-6f);

  struct Case {
    int style;
    float x;
  } cases[] = {{1, 0.4f - 0.02f - 0.008f}, {2, 0.108f + (0.4f - 0.108f - 0.02f) * 0.5f}};
  for (const Case &c : cases) {
    CListBox *aligned = Make(1, "", c.style);
    viewport.calls.clear();
    aligned->Draw(&viewport, 1);
    EXPECT_NEAR(Kind(uitest::RecordingViewport::Text)[0]->from.x, c.x, 1e-6f) << c.style;
  }
}

TEST_F(ListBoxTest, ASelectionPastTheEndAfterADeletionIsReadWithinTheItems) {
  CListBox *list = Make(3, "", CListBox::MultiSelection);
  list->SetCurSel(2, false);
  list->SetItemSelected(2, true);
  // Two items remain while the current index stays 2. The flag set on the last item moves with its
  // record to index 1, so index 2 has nothing to report.
  list->DeleteString(0);
  ASSERT_EQ(list->GetCurSel(), 2) << "kept for the scripts";
  EXPECT_FALSE(list->IsSelected(2, list->GetStyle()));
  list->Draw(&viewport, 1);
  EXPECT_EQ(Kind(uitest::RecordingViewport::Text).size(), 2u);
  // These four lines are the outline of the list. A focus frame would add four more.
  EXPECT_EQ(Kind(uitest::RecordingViewport::Line).size(), 4u) << "no focus frame for a row that is not there";
  list->OnKeyDown(200);
  EXPECT_EQ(list->GetCurSel(), 1);
}

TEST_F(ListBoxTest, FramesOfThePlainAndTexturedLooks) {
  // A separate focus colour lets the test tell the focus frame from the outline, as both are drawn
  // as lines.
  CListBox *multi = Make(3, "colorFocused[] = {0, 1, 1, 1};", CListBox::MultiSelection);
  multi->SetCurSel(1, false);
  // At half alpha the outline turns to 0x80, while the focus frame stays opaque.
  multi->Draw(&viewport, 0.5f);
  int focusLines = 0, frameLines = 0;
  for (const Call *line : Kind(uitest::RecordingViewport::Line)) {
    if (line->c0 == PackedColor(0xFF00FFFFu)) ++focusLines;
    if (line->c0 == PackedColor(0x80FFFFFFu)) ++frameLines;
  }
  EXPECT_EQ(focusLines, 4) << "the focus frame without the alpha";
  EXPECT_EQ(frameLines, 4) << "the one-pixel outline with it";

  Texture *line = Named("ln");
  CListBox *textured = Make(30, "", 0x10);
  viewport.calls.clear();
  textured->Draw(&viewport, 1);
  std::vector<float> bars;
  for (const Call *picture : Kind(uitest::RecordingViewport::Picture))
    if (picture->texture == line) bars.push_back(picture->rect.x);
  // The left edge is at 80, the right edge at 320 - 4 = 316, and the third bar stands beside the
  // scroll bar: 320 - 16 - 4 = 300. Thirty rows are needed for that last one, since the scroll bar
  // has to be shown.
  EXPECT_EQ(bars, (std::vector<float>{80, 316, 300}));
}

TEST_F(ListBoxTest, AutomaticScrollRunsWhileUnfocused) {
  // The keys given here come before the class defaults and win over them: one row per second after
  // a delay of two seconds.
  CListBox *list = Make(30, "autoScrollSpeed = 1; autoScrollDelay = 2;");
  Glob().uiTime = 1000;
  list->Draw(&viewport, 1);
  EXPECT_EQ(list->GetTopRow(), 0);
  // Scrolling is advanced by drawing. The draw at the end of the delay marks the starting time
  // without moving, and the draw 500 ms later moves by half a row.
  Glob().uiTime = 2000;
  list->Draw(&viewport, 1);
  Glob().uiTime = 2500;
  list->Draw(&viewport, 1);
  EXPECT_FLOAT_EQ(list->GetTopRow(), 0.5f);
  list->SetFocus();
  Glob().uiTime = 4000;
  list->Draw(&viewport, 1);
  EXPECT_FLOAT_EQ(list->GetTopRow(), 0.5f) << "focused: it stays";
  list->KillFocus(); // next step at 6000
  Glob().uiTime = 5000;
  list->Draw(&viewport, 1);
  EXPECT_FLOAT_EQ(list->GetTopRow(), 0.5f);
  Glob().uiTime = 6000;
  list->Draw(&viewport, 1);
  Glob().uiTime = 6500;
  list->Draw(&viewport, 1);
  EXPECT_FLOAT_EQ(list->GetTopRow(), 1);
  // Row 3 is already in view at top row 1, so the selection does not scroll the list itself; it
  // just starts the delay again from 6500.
  list->SetCurSel(3, false); // restarts: next step at 8500
  Glob().uiTime = 8000;
  list->Draw(&viewport, 1);
  EXPECT_FLOAT_EQ(list->GetTopRow(), 1);
}

TEST_F(ListBoxTest, TypingSearchesWhenTypeAheadIsOn) {
  CListBox *list = Make(0);
  for (const char *text : {"alpha", "bravo", "beta"}) list->AddString(RString(text));
  EXPECT_TRUE(list->OnChar('b', 1, 0));
  // "bravo" comes before "beta" in the list, so the first match in list order is taken.
  EXPECT_EQ(list->GetCurSel(), 1);
  list->SetTypeAhead(false);
  // Past the history delay, so an active search would start afresh with "a" and find "alpha". The
  // selection staying at 1 thus shows that the switch is off.
  Glob().uiTime = 5000;
  EXPECT_FALSE(list->OnChar('a', 1, 0));
  EXPECT_EQ(list->GetCurSel(), 1);
}

} // namespace
