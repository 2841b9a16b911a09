// Tool boxes and check boxes: choosing and toggling with the keys, the
// mouse on the grid and calls, the reports to the display, and the grid's
// drawing.
#include "lib/Ui/toolBox.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Ui/controlFactory.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace {

using Log = std::vector<std::string>;
using uitest::RecordingViewport;

// A display double that notes the grid's reports.
class BoxDisplay : public ControlsContainer {
public:
  explicit BoxDisplay(Log *log) : _log(log) {}
  void OnToolBoxSelChanged(int32_t idc, int32_t index) override {
    _log->push_back("OnToolBoxSelChanged " + std::to_string(idc) + " " + std::to_string(index));
  }
  void OnCheckBoxesSelChanged(int32_t idc, int32_t index, bool state) override {
    _log->push_back("OnCheckBoxesSelChanged " + std::to_string(idc) + " " + std::to_string(index) + " " +
                    (state ? "1" : "0"));
  }

private:
  Log *_log;
};

constexpr int32_t BoxKeySpace = 57, BoxKeyUp = 200, BoxKeyLeft = 203, BoxKeyRight = 205, BoxKeyDown = 208;

class ToolBoxTest : public uitest::UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    uitest::AddTextNoteCommand("boxNote", uitest::NoteToLog);
    uitest::NoteLog() = &log;
  }
  void TearDown() override {
    uitest::NoteLog() = nullptr;
    UiTest::TearDown();
  }
  // A grid of the type at (0.1, 0.1) sized 0.3 x 0.1 (2 rows and 3
  // columns unless the grid says otherwise) with the strings and keys
  // given, owned by the display; its events noted.
  template <class Kind>
  Ref<Kind> Make(int32_t type, const std::string &strings, const std::string &keys = "",
                 const std::string &grid = "rows = 2; columns = 3;") {
    Config("class Box { idc = 8; x = 0.1; y = 0.1; w = 0.3; h = 0.1; " + grid + " sizeEx = 0.02;"
           " strings[] = {" + strings + "}; colorText[] = {1, 1, 1, 1}; colorTextSelect[] = {1, 1, 0, 1};"
           " coloSelectedBg[] = {0, 0, 1, 0.5};"
           " onToolBoxSelChanged = \"boxNote ('ToolBoxSelChanged ' + str (_this select 1))\";"
           " onCheckBoxesSelChanged = \"boxNote ('CheckBoxesSelChanged ' + str (_this select 1) + ' '"
           " + str (_this select 2))\"; " + keys + " };\n");
    Ref<Control> made = CreateControlOfType(&display, type, 8, *Pars().FindEntry("Box"));
    Ref<Kind> box(dynamic_cast<Kind *>(made.GetRef()));
    EXPECT_NE(box.GetRef(), nullptr);
    if (box) EXPECT_EQ(box->GetType(), type);
    return box;
  }
  Log log;
  BoxDisplay display{&log};
};

constexpr const char *FiveStrings = "\"A\", \"B\", \"C\", \"D\", \"E\"";

TEST_F(ToolBoxTest, KeysChooseInReadingOrderAndReportEveryChoice) {
  Ref<CToolBox> box = Make<CToolBox>(CTToolBox, FiveStrings);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->GetCount(), 5);
  EXPECT_EQ(box->GetCurrent(), 0);
  struct Step {
    int32_t key;
    int current;
  };
  // From 0: Down is the next item (not the next row); at either end the
  // choice is reported again with the clamped index.
  const Step steps[] = {{BoxKeyDown, 1}, {BoxKeyRight, 2}, {BoxKeyRight, 3}, {BoxKeyRight, 4}, {BoxKeyRight, 4},
                        {BoxKeyUp, 3},   {BoxKeyLeft, 2},  {BoxKeyLeft, 1},  {BoxKeyLeft, 0},  {BoxKeyLeft, 0}};
  for (const Step &step : steps) {
    log.clear();
    EXPECT_TRUE(box->OnKeyDown(step.key));
    EXPECT_EQ(box->GetCurrent(), step.current);
    const std::string index = std::to_string(step.current);
    EXPECT_EQ(log, (Log{"ToolBoxSelChanged " + index, "OnToolBoxSelChanged 8 " + index})) << step.key;
  }
  log.clear();
  EXPECT_FALSE(box->OnKeyDown(BoxKeySpace));
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(box->IsSelected(0));
  EXPECT_FALSE(box->IsSelected(1));
}

TEST_F(ToolBoxTest, MouseChoosesTheCellUnderThePress) {
  Ref<CToolBox> box = Make<CToolBox>(CTToolBox, FiveStrings);
  ASSERT_TRUE(box);
  // Cells are 0.1 wide and 0.05 high.
  struct Press {
    float x, y;
    int chosen;
  };
  const Press presses[] = {
      {0.15f, 0.175f, 3},  // row 1, column 0
      {0.35f, 0.125f, 2},  // row 0, column 2
      {0.35f, 0.175f, -1}, // row 1, column 2: no item there
      {0.05f, 0.125f, -1}, // left of the grid
      {0.25f, 0.25f, -1},  // below it
  };
  for (const Press &press : presses) {
    log.clear();
    box->ChooseItem(1);
    log.clear();
    box->OnLButtonDown(press.x, press.y);
    if (press.chosen < 0) {
      EXPECT_TRUE(log.empty()) << press.x << ", " << press.y;
      EXPECT_EQ(box->GetCurrent(), 1);
    } else {
      EXPECT_EQ(box->GetCurrent(), press.chosen);
      EXPECT_EQ(log.size(), 2u);
    }
  }
}

TEST_F(ToolBoxTest, CheckBoxesToggleWithSpaceAndMoveWithTheArrows) {
  Ref<CCheckBoxes> boxes = Make<CCheckBoxes>(CTCheckBoxes, FiveStrings);
  ASSERT_TRUE(boxes);
  EXPECT_EQ(boxes->GetChecked(), 0u);
  EXPECT_TRUE(boxes->OnKeyDown(BoxKeyRight));
  EXPECT_TRUE(boxes->OnKeyDown(BoxKeyDown));
  EXPECT_EQ(boxes->GetCurrent(), 2);
  EXPECT_TRUE(boxes->OnKeyDown(BoxKeyLeft));
  EXPECT_EQ(boxes->GetCurrent(), 1);
  EXPECT_TRUE(log.empty()) << "the arrows only move the focus";
  EXPECT_TRUE(boxes->OnKeyDown(BoxKeySpace));
  EXPECT_EQ(log, (Log{"CheckBoxesSelChanged 1 1", "OnCheckBoxesSelChanged 8 1 1"}));
  EXPECT_TRUE(boxes->IsSelected(1));
  log.clear();
  EXPECT_TRUE(boxes->OnKeyDown(BoxKeySpace));
  EXPECT_EQ(log, (Log{"CheckBoxesSelChanged 1 0", "OnCheckBoxesSelChanged 8 1 0"}));
  EXPECT_FALSE(boxes->IsSelected(1));
  // The arrows stop at the ends.
  for (int i = 0; i < 6; ++i) boxes->OnKeyDown(BoxKeyUp);
  EXPECT_EQ(boxes->GetCurrent(), 0);
  for (int i = 0; i < 6; ++i) boxes->OnKeyDown(BoxKeyDown);
  EXPECT_EQ(boxes->GetCurrent(), 4);
  // A press toggles the cell's item.
  log.clear();
  boxes->OnLButtonDown(0.25f, 0.125f);
  EXPECT_EQ(log, (Log{"CheckBoxesSelChanged 1 1", "OnCheckBoxesSelChanged 8 1 1"}));
}

TEST_F(ToolBoxTest, CheckBoxesShareOneBitPerThirtyTwoItems) {
  std::string strings;
  for (int i = 0; i < 40; ++i) strings += (i ? ", \"" : "\"") + std::to_string(i) + "\"";
  Ref<CCheckBoxes> boxes = Make<CCheckBoxes>(CTCheckBoxes, strings);
  ASSERT_TRUE(boxes);
  boxes->ChooseItem(33);
  EXPECT_EQ(boxes->GetCurrent(), 33);
  EXPECT_TRUE(boxes->IsSelected(1));
  EXPECT_TRUE(boxes->IsSelected(33));
  EXPECT_EQ(boxes->GetChecked(), 1u << 1);
  // Beyond the items: the index's own bit, then the last item current.
  boxes->ChooseItem(45);
  EXPECT_EQ(boxes->GetChecked(), 1u << 1 | 1u << 13);
  EXPECT_EQ(boxes->GetCurrent(), 39);
  // A negative index is the first item's.
  log.clear();
  boxes->ChooseItem(-1);
  EXPECT_EQ(boxes->GetChecked(), 1u << 0 | 1u << 1 | 1u << 13);
  EXPECT_EQ(boxes->GetCurrent(), 0);
  EXPECT_EQ(log, (Log{"CheckBoxesSelChanged 0 1", "OnCheckBoxesSelChanged 8 0 1"}));
  EXPECT_FALSE(boxes->IsSelected(-1));
}

TEST_F(ToolBoxTest, DrawsTheCurrentCellAndPlacesTheTexts) {
  struct Case {
    int style;
    float textX; // of "A" (0.01 wide) in its cell at 0.1, 0.1 wide
  };
  const Case cases[] = {{0, 0.1f + 0.008f}, {1, 0.2f - 0.01f - 0.008f}, {2, 0.1f + 0.045f}, {3, 0.1f + 0.008f}};
  for (const Case &c : cases) {
    Ref<CToolBox> box = Make<CToolBox>(CTToolBox, FiveStrings, "style = " + std::to_string(c.style) + ";");
    ASSERT_TRUE(box);
    box->ChooseItem(4);
    viewport.calls.clear();
    box->Draw(&viewport, 0.5f);
    const auto pictures = viewport.Of(RecordingViewport::Picture);
    ASSERT_EQ(pictures.size(), 1u);
    // Item 4's cell (column 1, row 1) in unrounded pixels, clipped to
    // itself, at the fill's own alpha.
    EXPECT_NEAR(pictures[0]->rect.x, 0.2 * 800, 1e-3);
    EXPECT_NEAR(pictures[0]->rect.y, 0.15 * 600, 1e-3);
    EXPECT_NEAR(pictures[0]->rect.w, 0.1 * 800, 1e-3);
    EXPECT_NEAR(pictures[0]->rect.h, 0.05 * 600, 1e-3);
    EXPECT_EQ(pictures[0]->clip.x, pictures[0]->rect.x);
    EXPECT_EQ(pictures[0]->colors.a, 0x800000FFu);
    EXPECT_EQ(pictures[0]->texture, nullptr);

    const auto texts = viewport.Of(RecordingViewport::Text);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0]->text, "A");
    EXPECT_NEAR(texts[0]->from.x, c.textX, 1e-6) << c.style;
    EXPECT_NEAR(texts[0]->from.y, 0.1 + (0.05 - 0.02) * 0.5, 1e-6);
    EXPECT_NEAR(texts[0]->clip.w, 0.1, 1e-6);
    EXPECT_FLOAT_EQ(texts[0]->size, 0.02f);
    // Row 1 starts with "D"; the chosen "E" in the select colour.
    EXPECT_NEAR(texts[3]->from.y, 0.15 + 0.015, 1e-6);
    EXPECT_EQ(texts[0]->c0.Value(), 0x80FFFFFFu);
    EXPECT_EQ(texts[4]->c0.Value(), 0x80FFFF00u);
  }
}

TEST_F(ToolBoxTest, GridsWithoutCellsOrItemsDrawNoHighlight) {
  Ref<CToolBox> noColumns = Make<CToolBox>(CTToolBox, FiveStrings, "", "rows = 2; columns = 0;");
  ASSERT_TRUE(noColumns);
  viewport.calls.clear();
  noColumns->Draw(&viewport, 1);
  EXPECT_TRUE(viewport.calls.empty());
  noColumns->OnLButtonDown(0.15f, 0.125f);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(noColumns->GetCurrent(), 0);

  Ref<CToolBox> noRows = Make<CToolBox>(CTToolBox, FiveStrings, "", "rows = -1; columns = 3;");
  ASSERT_TRUE(noRows);
  noRows->Draw(&viewport, 1);
  noRows->OnLButtonDown(0.15f, 0.125f);
  EXPECT_TRUE(viewport.calls.empty());
  EXPECT_TRUE(log.empty());

  Ref<CToolBox> empty = Make<CToolBox>(CTToolBox, "");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->GetCurrent(), -1);
  viewport.calls.clear();
  empty->Draw(&viewport, 1);
  EXPECT_TRUE(viewport.calls.empty()) << "no item: no highlight left of the grid";
}

} // namespace
