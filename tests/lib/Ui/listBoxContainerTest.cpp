// The list items container: items and their bounds, insertion and
// deletion with the selection, the sorts, type-ahead search, wheel
// scrolling and the selection blink.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lib/Ui/listBoxContainer.hpp"
#include "tests/lib/Engine/textFakes.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

// A container whose per-control slots record and answer what the test set.
class TestItems : public CListBoxContainer {
public:
  void SelectAtPos(float, float, bool) override {}
  // Stores the index as given, without clamping or scrolling, and logs the call. Tests can
  // therefore tell whether the container asked for a selection change and whether it wanted an
  // event sent.
  void SetCurSel(int index, bool sendEvent) override {
    _curSel = index;
    calls.push_back({index, sendEvent});
  }
  float GetPageRows() const override { return pageRows; }
  bool IsExpanded() const override { return false; }
  void Fill(std::initializer_list<const char *> texts) {
    for (const char *text : texts) AddString(RString(text));
  }
  // Writes the fields directly, so nothing is added to the call log and positions outside the
  // items can be set up on purpose.
  void Place(int curSel, int anchor, float topRow = 0) { _curSel = curSel, _anchor = anchor, _topRow = topRow; }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (int i = 0; i < GetSize(); ++i) out.push_back(GetText(i).Data());
    return out;
  }
  // The page size the container sees. With 20 items and 5 rows the largest top row is 15, the
  // limit the scrolling tests expect.
  float pageRows = 5;
  std::vector<std::pair<int, bool>> calls;
};

class ListItemsTest : public uitest::UiTest {};

// A getter called with an index outside the items returns a neutral value: empty text, 0, opaque
// black or a null picture.
TEST_F(ListItemsTest, ItemsAnswerTheirBoundsAndSettersOutsideChangeNothing) {
  TestItems items;
  items.Fill({"a", "b"});
  EXPECT_STREQ(items.GetText(-1).Data(), "");
  EXPECT_STREQ(items.GetText(2).Data(), "");
  EXPECT_EQ(items.GetValue(2), 0);
  EXPECT_EQ(items.GetFtColor(2), PackedColor(0xFF000000u));
  EXPECT_EQ(items.GetSelColor(-1), PackedColor(0xFF000000u));
  EXPECT_EQ(items.GetPicture(5), nullptr);
  EXPECT_STREQ(items.GetData(0).Data(), "");

  // Setters outside the items change nothing.
  items.SetValue(2, 7), items.SetData(-1, RString("x")), items.SetFtColor(2, PackedColor(1u));
  // Both real items are checked as well, since a setter that clamped its index would have written
  // to one of them.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(items.GetValue(i), 0);
    EXPECT_STREQ(items.GetData(i).Data(), "");
  }
  items.SetValue(1, -4), items.SetData(1, RString("d"));
  EXPECT_EQ(items.GetValue(1), -4);
  EXPECT_STREQ(items.GetData(1).Data(), "d");
}

TEST_F(ListItemsTest, RowPicturesAreHeldOnlyByRowsInsideTheList) {
  TestItems items;
  items.Fill({"a", "b", "c", "d"});
  Ref<Texture> pictures[4];
  for (int i = 0; i < 4; ++i) {
    // Reference counts are followed from here: the local Ref makes one, and the list row holding
    // the picture makes two.
    pictures[i] = new texttest::FakeTexture("row.paa", 8, 8);
    items.SetPicture(i, pictures[i]);
  }
  Ref<Texture> outside = new texttest::FakeTexture("out.paa", 8, 8);
  items.SetPicture(4, outside);
  items.SetPicture(-1, outside);
  EXPECT_EQ(outside->RefCounter(), 1) << "a row outside keeps nothing";
  EXPECT_EQ(items.GetPicture(7), nullptr);
  EXPECT_EQ(pictures[2]->RefCounter(), 2);

  // Copying the items into a separate array adds a third reference to each picture, so a deletion
  // from the copy shows as a count going from 3 back to 2.
  CListBoxItems rows;
  for (int i = 0; i < 4; ++i) rows.Add(items.GetItem(i));
  {
    testsupport::DebugCapture capture;
    // The arguments are a start and a count. Two plus three reaches past the four rows, so the
    // call reports the range error and removes nothing, not even the rows that do exist.
    rows.Delete(2, 3);
    EXPECT_NE(capture.Text().find("Array index out of range"), std::string::npos);
  }
  ASSERT_EQ(rows.Size(), 4);
  EXPECT_EQ(pictures[2]->RefCounter(), 3);
  // Removes rows 1 and 2. The last row moves down to index 1 and keeps its picture, so that count
  // stays at 3.
  rows.Delete(1, 2);
  ASSERT_EQ(rows.Size(), 2);
  EXPECT_STREQ(rows[0].text.Data(), "a");
  EXPECT_STREQ(rows[1].text.Data(), "d");
  EXPECT_EQ(pictures[1]->RefCounter(), 2) << "the removed rows let their pictures go";
  EXPECT_EQ(pictures[2]->RefCounter(), 2);
  EXPECT_EQ(pictures[3]->RefCounter(), 3);
}

TEST_F(ListItemsTest, TheResourceFormReadsItsColoursWithTheirDefaults) {
  Config("class L { colorText[] = {1, 0, 0, 1}; colorSelect[] = {0, 1, 0, 1}; canDrag = 1; period = 0; };"
         "class M { colorText[] = {1, 0, 0, 1}; colorSelect[] = {0, 1, 0, 1}; color[] = {0, 0, 1, 1};"
         " colorSelect2[] = {1, 1, 1, 1}; };");
  // Built from a config class, unlike TestItems, so that the reading of colours and flags is
  // exercised. The overrides are there to make the class concrete.
  struct Items : CListBoxContainer {
    explicit Items(const ParamEntry &cls) : CListBoxContainer(cls) {}
    void SelectAtPos(float, float, bool) override {}
    void SetCurSel(int, bool) override {}
    float GetPageRows() const override { return 0; }
    bool IsExpanded() const override { return false; }
  };
  Items l(*(Pars() >> "L")), m(*(Pars() >> "M"));
  EXPECT_EQ(l.GetTextColor(), PackedColor(0xFFFF0000u));
  EXPECT_EQ(l.GetColor(), PackedColor(0xFFFF0000u)) << "color defaults to colorText";
  EXPECT_EQ(l.GetSelectColor2(), PackedColor(0xFF00FF00u)) << "colorSelect2 defaults to colorSelect";
  EXPECT_TRUE(l.CanDrag());
  EXPECT_EQ(l.GetBlinkSpeed(), 0) << "a period of 0 does not blink";
  EXPECT_EQ(m.GetColor(), PackedColor(0xFF0000FFu));
  EXPECT_EQ(m.GetSelectColor2(), PackedColor(0xFFFFFFFFu));
  // The speed is pi divided by the period in seconds. A period of 0 is answered with speed 0
  // instead of a division.
  EXPECT_FLOAT_EQ(m.GetBlinkSpeed(), 3.14159265f / 2) << "period 2 by default";
  EXPECT_FALSE(m.CanDrag());
  EXPECT_EQ(m.GetCurSel(), -1);
  EXPECT_EQ(m.GetAnchor(), -1);

  // A new item takes its text and selection colours from the container.
  m.AddString(RString("x"));
  EXPECT_EQ(m.GetFtColor(0), PackedColor(0xFFFF0000u));
  EXPECT_EQ(m.GetSelColor(0), PackedColor(0xFF00FF00u));
  EXPECT_STREQ(m.GetData(0).Data(), "");
  EXPECT_EQ(m.GetValue(0), 0);
}

TEST_F(ListItemsTest, InsertAndClearKeepTheSelectionInStep) {
  TestItems items;
  items.Fill({"a", "b", "c"});
  // An index equal to the size appends. One past that, or a negative one, is ignored.
  items.InsertString(3, RString("d"));
  items.InsertString(5, RString("never"));
  items.InsertString(-1, RString("never"));
  EXPECT_EQ(items.Texts(), (std::vector<std::string>{"a", "b", "c", "d"}));

  // An insertion at or before the selection shifts it by one so that it stays on the same item.
  // The anchor is handled separately by the same rule: 1 and 2 become 2 and 3.
  items.Place(1, 2);
  items.InsertString(0, RString("z"));
  EXPECT_EQ(items.GetCurSel(), 2);
  EXPECT_EQ(items.GetAnchor(), 3);
  items.InsertString(4, RString("y")); // after both: they stay
  EXPECT_EQ(items.GetCurSel(), 2);
  EXPECT_EQ(items.GetAnchor(), 3);

  items.SetTopRow(2);
  items.Clear();
  EXPECT_EQ(items.GetSize(), 0);
  EXPECT_EQ(items.GetTopRow(), 0);
  EXPECT_EQ(items.GetCurSel(), -1);
  EXPECT_EQ(items.GetAnchor(), 3) << "the anchor stays";
}

// Removing the item at the last index sets the selection and the anchor to the new last item,
// wherever they were: with three items and selection 0, deleting index 2 gives 1. Removing an
// earlier item leaves both numbers alone, even if they now point past the end. When the list
// becomes empty both are -1 and the top row is 0.
TEST_F(ListItemsTest, DeleteStringMovesTheSelectionOnlyWhenTheLastItemGoes) {
  struct Case {
    int items, curSel, index;
    int curSelAfter, anchorAfter;
    float topRowAfter;
  } cases[] = {
      {3, 0, 2, 1, 1, 3},
      {3, 2, 0, 2, 2, 3}, // now past the end, kept for the scripts
      {1, 0, 0, -1, -1, 0},
      {3, 1, 5, 1, 1, 3}, // outside: nothing
  };
  for (const Case &c : cases) {
    TestItems items;
    for (int i = 0; i < c.items; ++i) items.AddString(RString(std::to_string(i).c_str()));
    items.Place(c.curSel, c.curSel, 3);
    items.DeleteString(c.index);
    EXPECT_EQ(items.GetCurSel(), c.curSelAfter) << c.items << " " << c.index;
    EXPECT_EQ(items.GetAnchor(), c.anchorAfter) << c.items << " " << c.index;
    EXPECT_EQ(items.GetTopRow(), c.topRowAfter) << c.items << " " << c.index;
  }
}

// Without the multi-selection style an item is selected when it is the current one. With the style
// its own flag decides, and the current index plays no part. Indices outside the items give false.
TEST_F(ListItemsTest, IsSelectedReadsTheFlagsOnlyWithTheMultiSelectionStyle) {
  TestItems items;
  items.Fill({"a", "b", "c"});
  items.Place(1, 1);
  items.SetItemSelected(2, true);
  EXPECT_TRUE(items.IsSelected(1, 0));
  EXPECT_FALSE(items.IsSelected(2, 0));
  EXPECT_FALSE(items.IsSelected(1, ListStyleMultiSelection));
  EXPECT_TRUE(items.IsSelected(2, ListStyleMultiSelection));
  EXPECT_FALSE(items.IsSelected(3, ListStyleMultiSelection));
  EXPECT_FALSE(items.IsSelected(-1, ListStyleMultiSelection));
}

// Sorting moves whole records but not the selection, anchor or top row, so those numbers may name
// different items afterwards: selection 0 was "b" and is "A" after the sort. Items with equal
// values are ordered by text.
TEST_F(ListItemsTest, SortsOrderTheRecordsAndLeaveTheNumbers) {
  TestItems texts;
  texts.Fill({"b", "A", "c"});
  texts.Place(0, 2, 1);
  texts.SortItems();
  EXPECT_EQ(texts.Texts(), (std::vector<std::string>{"A", "b", "c"}));
  EXPECT_EQ(texts.GetCurSel(), 0) << "the selection stays a number";
  EXPECT_EQ(texts.GetAnchor(), 2);
  EXPECT_EQ(texts.GetTopRow(), 1);

  TestItems values;
  values.Fill({"x", "b", "a"});
  values.SetValue(0, 2), values.SetValue(1, 1), values.SetValue(2, 1);
  values.SortItemsByValue();
  EXPECT_EQ(values.Texts(), (std::vector<std::string>{"a", "b", "x"}));

  // Values too far apart for their difference: the order still holds.
  TestItems far;
  far.Fill({"one", "least"});
  // 1 minus INT32_MIN does not fit in 32 bits, so a comparison by subtraction would wrap to a
  // negative number and put "one" first. INT32_MAX against -1 below overflows in the same way.
  far.SetValue(0, 1), far.SetValue(1, INT32_MIN);
  far.SortItemsByValue();
  EXPECT_EQ(far.Texts(), (std::vector<std::string>{"least", "one"}));
  far.SetValue(0, INT32_MAX), far.SetValue(1, -1);
  far.SortItemsByValue();
  EXPECT_EQ(far.GetValue(0), -1);
}

TEST_F(ListItemsTest, QuickSortPathsAgreeWithTheStandardSort) {
  // Twelve and forty items take the partition path before the selection
  // sort; values repeat so that ties go by text.
  for (int count : {12, 40}) {
    std::vector<CListBoxItem> records(static_cast<size_t>(count));
    std::vector<CListBoxItem> expected;
    for (int i = 0; i < count; ++i) {
      // For the counts used here each i gives a different k. Two records with the same number in
      // their text have k values 97 apart and so differ in value, which means no two records tie
      // completely and both sorts have just one correct result.
      const int k = (i * 7919 + 13) % 101;
      records[size_t(i)].text = RString(("t" + std::to_string(k * 31 % 97) + (i % 2 ? "A" : "b")).c_str());
      records[size_t(i)].value = (k % 5) - 2;
    }
    expected = records;
    std::sort(expected.begin(), expected.end(),
              [](const CListBoxItem &a, const CListBoxItem &b) { return CompareItemValue(a, b) < 0; });
    QSort(records.data(), count, CompareItemValue);
    for (int i = 0; i < count; ++i) {
      EXPECT_STREQ(records[size_t(i)].text.Data(), expected[size_t(i)].text.Data()) << count << " " << i;
      EXPECT_EQ(records[size_t(i)].value, expected[size_t(i)].value) << count << " " << i;
    }
  }
  // Every record equal: the partitions still end.
  std::vector<CListBoxItem> same(30);
  for (CListBoxItem &item : same) item.text = RString("same");
  QSort(same.data(), 30, CompareItemText);
  EXPECT_STREQ(same[29].text.Data(), "same");
}

// A typed character extends the prefix if it comes within the delay and otherwise starts a new
// one. The prefix is kept in lower case and stays set even when nothing matches. An event goes out
// when the selection moves, so a match on the current item makes no call.
TEST_F(ListItemsTest, TypeAheadSearchesThePrefixTypedWithinTheDelay) {
  struct Step {
    int32_t time;
    char c;
    bool found;
    int curSel;
    const char *searched;
  };
  struct Case {
    const char *name;
    std::vector<Step> steps;
    std::vector<std::pair<int, bool>> calls;
  } cases[] = {
      {"ab within the second", {{0, 'a', true, 0, "a"}, {500, 'b', true, 1, "ab"}}, {{1, true}}},
      {"b two seconds later", {{0, 'a', true, 0, "a"}, {2000, 'b', true, 2, "b"}}, {{2, true}}},
      {"the current item kept", {{0, 'A', true, 0, "a"}}, {}},
      {"no match", {{0, 'z', false, 0, "z"}}, {}},
  };
  for (const Case &c : cases) {
    TestItems items;
    items.Fill({"apple", "abacus", "banana"});
    // The delay is in seconds while uiTime is in milliseconds: the step at 500 continues the
    // prefix and the one at 2000 starts again.
    items.SetMaxHistoryDelay(1);
    items.Place(0, 0);
    for (const Step &step : c.steps) {
      Glob().uiTime = step.time;
      EXPECT_EQ(items.TypeAheadSearch(uint32_t(step.c)), step.found) << c.name;
      EXPECT_EQ(items.GetCurSel(), step.curSel) << c.name;
      EXPECT_STREQ(items.GetSearchText().Data(), step.searched) << c.name;
    }
    EXPECT_EQ(items.calls, c.calls) << c.name;
  }
}

// A positive delta scrolls towards the top. Small deltas still move a noticeable step: 0.01 takes
// 3 to 2.8. Near the top the position skips the range between 0 and 1, so 0.8 goes to 0 and a
// nudge down from 0 lands on 1.2. Results are held between 0 and 15.
TEST_F(ListItemsTest, WheelScrollingMovesTheTopRowInSteps) {
  struct Case {
    float topRow, delta, after;
  } cases[] = {
      {3, 0.01f, 2.8f}, {3, 1, 2}, {0.8f, 0.01f, 0}, {0, -0.01f, 1.2f}, {14.9f, -1, 15}, {3, 0, 3}, {0, 1, 0},
  };
  for (const Case &c : cases) {
    TestItems items;
    for (int i = 0; i < 20; ++i) items.AddString(RString("r"));
    items.SetTopRow(c.topRow);
    items.ScrollWheel(c.delta);
    EXPECT_NEAR(items.GetTopRow(), c.after, 1e-5f) << c.topRow << " " << c.delta;
  }
  TestItems items;
  for (int i = 0; i < 20; ++i) items.AddString(RString("r"));
  items.SetTopRow(30);
  items.ClampTopRow();
  EXPECT_EQ(items.GetTopRow(), 15);
  TestItems few;
  few.Fill({"a", "b", "c"});
  // Three items minus five rows is negative, so the limit becomes 0.
  few.SetTopRow(2);
  few.ClampTopRow();
  EXPECT_EQ(few.GetTopRow(), 0);
}

TEST_F(ListItemsTest, TheSelectionBlinkRunsFromZeroToOneAndBackInTwoPeriods) {
  TestItems items; // period 2
  items.SetBlinkStart(0);
  // With period 2 the phase climbs for two seconds and falls for two, so a full cycle takes 4000
  // ms.
  const std::pair<int32_t, float> phases[] = {{0, 0}, {1000, 0.5f}, {2000, 1}, {4000, 0}};
  for (const auto &[time, phase] : phases) {
    Glob().uiTime = time;
    EXPECT_NEAR(items.GetBlinkPhase(), phase, 1e-5f) << time;
  }
  // Across a wrap of the clock the phase goes on.
  items.SetBlinkStart(INT32_MAX - 999);
  // From INT32_MAX - 999 to INT32_MIN + 1000 is 2000 ms once the clock wraps, which is one period
  // and so phase 1.
  Glob().uiTime = INT32_MIN + 1000;
  EXPECT_NEAR(items.GetBlinkPhase(), 1, 1e-5f);
}

} // namespace
