// The list box with columns: cells as items row by row, columns added and
// removed, rows deleted and sorted, selection, the wheel, drawing with the
// column offsets and the side arrows, and dragging by the key cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Ui/input.hpp"
#include "lib/Ui/listNBox.hpp"
#include "tests/lib/Engine/pixelTexture.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace {

using Call = uitest::RecordingViewport::Call;

// Keeps the list's events as short strings in one log, in the order they arrive. Tests compare the
// whole log, so an extra or repeated selection, double click or drag also fails them.
class NBoxDisplay : public ControlsContainer {
public:
  void OnLBSelChanged(IControl *, int32_t index) override { log.push_back("sel " + std::to_string(index)); }
  void OnLBDblClick(int32_t idc, int32_t index) override { log.push_back("dbl " + std::to_string(index)); }
  void OnLBDrag(int32_t idc, CListBox *list, int32_t row) override {
    log.push_back("drag " + std::to_string(row));
    // The base call stays so that logging adds to the container's own drag handling instead of
    // replacing it.
    ControlsContainer::OnLBDrag(idc, list, row);
  }
  std::vector<std::string> log;
};

// A side arrow: notes where and whether it was drawn, and its releases.
class ArrowStatic : public uitest::PlainControl {
public:
  explicit ArrowStatic(int32_t idc) : PlainControl(CTStatic, idc) {}
  // Position and visibility are copied during the draw because they can't be read afterwards: the
  // list is expected to hide the arrow again before its own Draw returns.
  void Draw(UIViewport *viewport, float alpha) override {
    ++draws;
    drawnAt = GetPosition();
    visibleWhileDrawn = IsVisible();
  }
  void OnLButtonUp(float, float) override { ++releases; }
  int draws = 0, releases = 0;
  Rect drawnAt{};
  bool visibleWhileDrawn = false;
};

// A list that picks another key column, as derived lists may.
class KeyedNBox : public CListNBox {
public:
  using CListNBox::CListNBox;
  using CListNBox::SetKeyColumn;
};

// x 0.1, y 0.1, w 0.5, h 0.4, rows 0.04 high (10 visible), columns at 0,
// 0.4 and 0.7 of the row width.
const char *const NBoxClassBody =
    "idc = 7; type = 102; x = 0.1; y = 0.1; w = 0.5; h = 0.4; font = \"f\"; sizeEx = 0.04; rowHeight = 0.04;"
    " colorText[] = {1, 1, 1, 1}; colorSelect[] = {1, 0, 0, 1}; colorSelectBackground[] = {0, 0, 1, 1};"
    " canDrag = 1; autoScrollSpeed = -1; autoScrollDelay = 5; autoScrollRewind = 0; maxHistoryDelay = 1;"
    " drawSideArrows = 1; onLBDrag = \"lbDrag = _this select 1\";";

// Every list made here has idc 7 and goes into the same display, so tests with several lists work
// through the returned pointers and share one event log.
class ListNBoxTest : public uitest::UiTest {
protected:
  void TearDown() override {
    // The drag test leaves the button pressed. Releasing it here also covers a test that a failed
    // ASSERT ended early, since TearDown still runs then.
    GInput().FeedMouseButton(0, false);
    uitest::UiTest::TearDown();
  }
  // A list of the class with extra keys holding count cells "c0", "c1", ...
  KeyedNBox *Make(int count, const std::string &extra = "columns[] = {0, 0.4, 0.7};") {
    // The extra keys come first and need their own closing semicolon. Passing an extra without
    // columns[] leaves that key out entirely, because the shared body doesn't set it.
    Config("class List { " + extra + " " + NBoxClassBody + " };");
    KeyedNBox *list = new KeyedNBox(&display, 7, *(Pars() >> "List"));
    display.AddControl(list);
    // AddString appends one cell, not a row. With three columns, a count of 7 gives two whole rows
    // and one cell left over.
    for (int i = 0; i < count; ++i) list->AddString(RString(("c" + std::to_string(i)).c_str()));
    return list;
  }
  // Called before Make, so that the arrow is already in the display when the list naming its idc
  // is built.
  ArrowStatic *Arrow(int32_t idc) {
    ArrowStatic *arrow = new ArrowStatic(idc);
    display.AddControl(arrow);
    return arrow;
  }
  // The untextured pictures: the selection bars.
  std::vector<const Call *> Bars() const {
    // Collects from everything recorded so far, so a test that draws a second time clears
    // viewport.calls first or it would count the old bars too.
    std::vector<const Call *> out;
    for (const Call *call : viewport.Of(uitest::RecordingViewport::Picture))
      if (!call->texture) out.push_back(call);
    return out;
  }
  static std::vector<std::string> Texts(const CListNBox &list) {
    std::vector<std::string> out;
    // Reads by flat item index through the base class, so the cells of an incomplete last row are
    // included.
    for (int i = 0; i < list.GetSize(); ++i) out.push_back(list.CListBoxContainer::GetText(i).Data());
    return out;
  }
  NBoxDisplay display;
};

TEST_F(ListNBoxTest, ConstructionReadsColumnsAndArrows) {
  ArrowStatic *left = Arrow(110), *right = Arrow(111);
  CListNBox *list = Make(0, "columns[] = {0, 0.4, 0.7}; idcLeft = 110; idcRight = 111;");
  EXPECT_EQ(list->GetType(), CTListNBox);
  EXPECT_EQ(list->GetColumnsCount(), 3);
  EXPECT_TRUE(list->HasSideArrows());
  EXPECT_EQ(list->GetKeyColumn(), 0);
  EXPECT_FALSE(left->IsVisible());
  EXPECT_FALSE(right->IsVisible());

  CListNBox *plain = Make(0, "");
  EXPECT_EQ(plain->GetColumnsPos().Size(), 1) << "one column at 0 without the key";
  EXPECT_FLOAT_EQ(plain->GetColumnsPos()[0], 0);
  EXPECT_FALSE(plain->HasSideArrows());
  CListNBox *half = Make(0, "idcLeft = 110; idcRight = -1;");
  EXPECT_FALSE(half->HasSideArrows()) << "both idcs are needed, whatever drawSideArrows says";
}

TEST_F(ListNBoxTest, CellsAreItemsRowByRow) {
  CListNBox *list = Make(7);
  // With two arguments SetValue takes a flat item index. Item 4 is row 4 / 3 = 1, column 4 % 3 =
  // 1, which is read back below as GetValue(1, 1).
  list->SetValue(4, 9);
  EXPECT_EQ(list->GetRows(), 2);
  // A cell is item row * 3 + column. Row 0, column 3 therefore reads item 3, the first cell of row
  // 1, and row 2, column 0 reads the leftover item 6, although GetRows counts only 7 / 3 = 2 rows.
  const struct {
    int row, column;
    const char *text;
  } cases[] = {
      {1, 2, "c5"}, {-1, 0, ""}, {2, 1, ""}, // item 7 does not exist
      {0, 3, "c3"}, {2, 0, "c6"},            // only negative or missing cells are empty
      {0, -1, ""},
  };
  for (const auto &c : cases)
    EXPECT_STREQ(list->GetText(c.row, c.column).Data(), c.text) << c.row << "," << c.column;
  EXPECT_EQ(list->GetValue(1, 1), 9);
  EXPECT_EQ(list->GetValue(5, 0), 0);
  EXPECT_EQ(list->GetSelColor(5, 0), list->GetSelectColor()) << "a missing cell has the list's colour";
  EXPECT_EQ(list->GetPicture(-1, 0), nullptr);
  list->SetText(9, 0, RString("x"));
  EXPECT_EQ(Texts(*list).size(), 7u) << "setting a missing cell adds nothing";

  list->Draw(&viewport, 1);
  EXPECT_NE(viewport.TextOf("c5"), nullptr);
  EXPECT_EQ(viewport.TextOf("c6"), nullptr) << "an incomplete row is not drawn";
}

TEST_F(ListNBoxTest, SettingAMissingCellChangesNoCell) {
  CListNBox *list = Make(6);
  Texture *picture = NamedTexture("pic");
  // The places give the items -3, -1, 6 and 6 in a list of 0 to 5. INT32_MAX * 3 doesn't fit in 32
  // bits, so the range check must hold for a product that large as well.
  const struct {
    int row, column;
  } missing[] = {{-1, 0}, {0, -1}, {2, 0}, {1, 3}, {INT32_MAX, 0}};
  for (const auto &c : missing) {
    list->SetValue(c.row, c.column, 7);
    list->SetPicture(c.row, c.column, picture);
  }
  // Looks at every item, since a wrongly computed index would show up as a change in some other
  // cell.
  for (int i = 0; i < list->GetSize(); ++i) {
    EXPECT_EQ(list->GetValue(i), 0) << i;
    EXPECT_EQ(list->GetPicture(i), nullptr) << i;
  }
  // The same setters on an existing cell, 1 * 3 + 2 = 5, show that the loop above didn't pass
  // merely because they do nothing.
  list->SetValue(1, 2, 7);
  list->SetPicture(1, 2, picture);
  EXPECT_EQ(list->GetValue(5), 7);
  EXPECT_EQ(list->GetPicture(5), picture);
}

TEST_F(ListNBoxTest, ColumnsAreAddedAndDeletedInEveryRow) {
  CListNBox *list = Make(4, "columns[] = {0, 0.5};");
  // Each row gets an empty cell at its end, so the new cells are items 2 and 5 and c2 moves from
  // item 2 to item 3.
  list->AddColumn(0.9f);
  EXPECT_EQ(list->GetColumnsCount(), 3);
  EXPECT_EQ(Texts(*list), (std::vector<std::string>{"c0", "c1", "", "c2", "c3", ""}));

  CListNBox *three = Make(6);
  three->DeleteColumn(5);
  EXPECT_EQ(three->GetColumnsCount(), 3);
  // Takes c1 and c4 out together with the position 0.4, so 0.7 becomes the position at index 1.
  // The call before it named a column that doesn't exist and changed nothing.
  three->DeleteColumn(1);
  EXPECT_EQ(Texts(*three), (std::vector<std::string>{"c0", "c2", "c3", "c5"}));
  EXPECT_EQ(three->GetColumnsPos().Size(), 2);
  EXPECT_FLOAT_EQ(three->GetColumnsPos()[1], 0.7f);

  // The last column gone: no rows and no cells, without a division by zero.
  three->DeleteColumn(0);
  three->DeleteColumn(0);
  EXPECT_EQ(three->GetColumnsCount(), 0);
  EXPECT_EQ(three->GetRows(), 0);
  EXPECT_STREQ(three->GetText(0, 0).Data(), "");
  three->DeleteCell(0, 0);
  three->SetCurSel(0, true);
  EXPECT_EQ(three->AddRow(), -1);
  three->Draw(&viewport, 1);
}

TEST_F(ListNBoxTest, DeletingARowMovesTheSelection) {
  const struct {
    int row;
    int curSel;
    std::vector<std::string> left;
  } cases[] = {
      {2, 1, {"c0", "c1", "c2", "c3", "c4", "c5"}},
      // After its first cell goes, the row is past the last whole row.
      {1, 0, {"c0", "c1", "c2", "c6", "c7", "c8"}},
  };
  for (const auto &c : cases) {
    CListNBox *list = Make(9);
    list->SetCurSel(2, false);
    // Row r is the cells 3r to 3r + 2, so deleting row 1 removes c3 to c5 and the later cells
    // close up.
    list->DeleteRow(c.row);
    EXPECT_EQ(list->GetCurSel(), c.curSel) << c.row;
    EXPECT_EQ(list->GetAnchor(), c.curSel) << c.row;
    EXPECT_EQ(Texts(*list), c.left) << c.row;
  }
}

TEST_F(ListNBoxTest, SortingMovesWholeRowsByTheKeyCell) {
  const char *texts[] = {"y", "x", "w"};
  const int values[] = {2, 1, 1};
  for (bool byValue : {false, true}) {
    KeyedNBox *list = Make(0, "columns[] = {0, 0.5};");
    // The cells of column 0 are already in ascending order, so sorting by that column would leave
    // the rows as they are. Only column 1 as the key gives the expected order.
    list->SetKeyColumn(1);
    for (int r = 0; r < 3; ++r) {
      // The row has to exist before its cells are set, because setting a missing cell adds
      // nothing.
      list->AddRow();
      list->SetText(r, 0, RString(("r" + std::to_string(r)).c_str()));
      list->SetText(r, 1, RString(texts[r]));
      list->SetValue(r, 1, values[r]);
    }
    list->SetCurSel(1, false);
    byValue ? list->SortRowsByValue() : list->SortRows();
    // By text w, x, y; by value w and x (1, ties by text), then y.
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"r2", "w", "r1", "x", "r0", "y"})) << byValue;
    // The value 2 was set in row 0 beside "y" and must arrive in row 2 with it: values travel with
    // their texts.
    EXPECT_EQ(list->GetValue(2, 1), 2);
    EXPECT_EQ(list->GetCurSel(), 1) << "the selection keeps its number";
  }
}

TEST_F(ListNBoxTest, SelectionAndWheelCountRows) {
  CListNBox *list = Make(7);
  // Row 9 is limited to the last whole row, 7 / 3 - 1 = 1, and the event reports the limited row
  // rather than the requested one.
  list->SetCurSel(9, true);
  EXPECT_EQ(list->GetCurSel(), 1);
  EXPECT_EQ(display.log, std::vector<std::string>{"sel 1"});

  CListNBox *tall = Make(36); // 12 rows, 10 visible
  tall->OnMouseZChanged(-0.1f);
  tall->OnMouseZChanged(-0.1f);
  tall->OnMouseZChanged(-0.1f);
  // 12 rows less 10 visible ones leave 2 as the furthest top row; counting the 36 items would
  // allow 26.
  EXPECT_FLOAT_EQ(tall->GetTopRow(), 2) << "the last page of rows, not of items";
}

TEST_F(ListNBoxTest, CellsDrawAtTheirColumnsWithinTheRowArea) {
  CListNBox *list = Make(6);
  list->SetText(0, 0, RString("a long text"));
  list->SetCurSel(0, false);
  list->Draw(&viewport, 1);
  const Call *cell = viewport.TextOf("c1");
  ASSERT_NE(cell, nullptr);
  // Column 1 starts at 0.1 + 0.008 + 0.5 * 0.4 = 0.308, and the text stands another 0.008 further
  // right, at 0.316.
  EXPECT_NEAR(cell->from.x, 0.1f + 0.008f + 0.008f + 0.5f * 0.4f, 1e-5f);
  const Call *first = viewport.TextOf("a long text");
  ASSERT_NE(first, nullptr);
  EXPECT_NEAR(first->clip.x, 0.108f, 1e-5f);
  EXPECT_NEAR(first->clip.x + first->clip.w, 0.6f, 1e-5f) << "clipped at the row area, not at column 1";
  ASSERT_EQ(Bars().size(), 1u) << "one bar for the row, with column 0";
  // Bars are in pixels of an 800 by 600 screen: 0.1 * 800 = 80, 0.5 * 800 = 400 and 0.04 * 600 =
  // 24.
  EXPECT_FLOAT_EQ(Bars()[0]->rect.x, 80);
  EXPECT_FLOAT_EQ(Bars()[0]->rect.w, 400);
  EXPECT_FLOAT_EQ(Bars()[0]->rect.h, 24);

  // Eleven rows: the bar shows, and the selection bar leaves its width.
  viewport.calls.clear();
  CListNBox *tall = Make(33);
  tall->SetCurSel(0, false);
  tall->Draw(&viewport, 1);
  ASSERT_EQ(Bars().size(), 1u);
  EXPECT_NEAR(Bars()[0]->rect.w, 800 * 0.48f, 1.0f);

  // A picture moves its cell's text.
  viewport.calls.clear();
  Ref<Texture> picture = new cluttertest::PixelTexture(64, 32, std::vector<uint32_t>(64 * 32));
  list->SetPicture(0, 1, picture.GetRef());
  list->Draw(&viewport, 1);
  cell = viewport.TextOf("c1");
  ASSERT_NE(cell, nullptr);
  // The picture is as high as the row and keeps its 64:32 shape. The factor 600 / 800 turns a
  // height fraction into a width fraction, giving 0.06.
  const float width = 0.04f * 2 * 0.75f;
  EXPECT_NEAR(cell->from.x, 0.316f + width + 0.008f, 1e-5f);
  const Call *drawn = nullptr;
  for (const Call *call : viewport.Of(uitest::RecordingViewport::Picture))
    if (call->texture == picture.GetRef()) drawn = call;
  ASSERT_NE(drawn, nullptr);
  // The column's edge 0.308 * 800 is 246.4, drawn at the whole pixel 246.
  EXPECT_FLOAT_EQ(drawn->rect.x, 246) << "at the column's left edge";
}

TEST_F(ListNBoxTest, SideArrowsAreShownOnlyWhileTheCurrentRowDraws) {
  ArrowStatic *left = Arrow(110), *right = Arrow(111);
  CListNBox *list = Make(6, "columns[] = {0, 0.4, 0.7}; idcLeft = 110; idcRight = 111;");
  list->SetCurSel(0, false);
  list->Draw(&viewport, 1);
  for (ArrowStatic *arrow : {left, right}) {
    EXPECT_EQ(arrow->draws, 1);
    EXPECT_TRUE(arrow->visibleWhileDrawn);
    EXPECT_FALSE(arrow->IsVisible()) << "hidden again";
    EXPECT_NEAR(arrow->drawnAt.y, 0.1f, 1e-6f);
    EXPECT_NEAR(arrow->drawnAt.w, 24.0f / 800, 1e-6f) << "a square of the row's height";
    EXPECT_NEAR(arrow->drawnAt.h, 24.0f / 600, 1e-6f);
  }
  EXPECT_NEAR(left->drawnAt.x, 0.1f, 1e-6f);
  // The right arrow ends at the list's right edge, pixel 80 + 400 = 480, so it starts at 0.6 -
  // 0.03 = 0.57.
  EXPECT_NEAR(right->drawnAt.x, 480.0f / 800 - 24.0f / 800, 1e-6f);
  ASSERT_EQ(Bars().size(), 1u);
  EXPECT_FLOAT_EQ(Bars()[0]->rect.x, 80 + 24);
  EXPECT_FLOAT_EQ(Bars()[0]->rect.w, 400 - 2 * 24 + 1);

  // A release goes to both arrows; a double click on one is not the list's.
  list->OnLButtonUp(0.3f, 0.11f);
  EXPECT_EQ(left->releases, 1);
  EXPECT_EQ(right->releases, 1);
  display.log.clear();
  // Gives the arrow a known rectangle, x 0.1 to 0.13, so that the double click at 0.11 hits it and
  // the one at 0.3 misses it and reaches row 0.
  left->SetPos(0.1f, 0.1f, 0.03f, 0.04f);
  list->OnLButtonDblClick(0.11f, 0.11f);
  EXPECT_TRUE(display.log.empty());
  list->OnLButtonDblClick(0.3f, 0.11f);
  EXPECT_EQ(display.log, std::vector<std::string>{"dbl 0"});

  // Without the right arrow none are used.
  ArrowStatic *lone = Arrow(120);
  CListNBox *half = Make(6, "columns[] = {0, 0.4, 0.7}; idcLeft = 120; idcRight = -1;");
  half->SetCurSel(0, false);
  half->Draw(&viewport, 1);
  EXPECT_EQ(lone->draws, 0);
}

TEST_F(ListNBoxTest, DragCarriesTheKeyCellOfThePressedRow) {
  KeyedNBox *list = Make(9);
  list->SetKeyColumn(2);
  list->SetValue(5, 3);
  list->SetData(5, RString("d"));
  GInput().FeedMouseButton(0, true);
  // y is one and a half rows down, so row 1 is pressed and its key cell is item 1 * 3 + 2 = 5. x
  // lies in column 0, which shows that the key column decides the cell, not the column under the
  // mouse.
  const float x = 0.2f, y = 0.1f + 0.04f * 1.5f;
  list->OnLButtonDown(x, y);
  EXPECT_EQ(list->GetDragRow(), 5);
  list->OnMouseMove(x + 0.02f, y);
  EXPECT_EQ(display.log, std::vector<std::string>{"drag 5"});
  // The handler stores its second argument, an array with one entry per dragged cell, each holding
  // text, value and data in that order.
  const GameValue dragged = Var("lbDrag");
  ASSERT_EQ(dragged.GetArray().Size(), 1);
  const GameArrayType &cell = dragged.GetArray()[0].GetArray();
  EXPECT_STREQ(cell[0].GetString().Data(), "c5");
  EXPECT_FLOAT_EQ(cell[1].GetScalar(), 3);
  EXPECT_STREQ(cell[2].GetString().Data(), "d");

  // A press below the whole rows starts nothing.
  list->OnLButtonDown(x, 0.1f + 0.04f * 3.5f);
  EXPECT_EQ(list->GetDragRow(), -1);
}

} // namespace
