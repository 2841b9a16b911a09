// The orders of the player, kill and casualty rows, the quick sort over
// many shapes of input, the tree's sort and the sensitivity names.
#include "lib/Ui/statisticsRows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/menuHelpers.hpp"

namespace statisticsrowstest {

// Turns a null Data() into "", since building a std::string from a null pointer is undefined;
// empty names and texts can then be compared like the others.
std::string RowName(const RString &text) { return text.Data() ? text.Data() : ""; }

TEST(StatisticsRows, PlayerRowsGoByScoreThenDeathsThenNameWithoutCase) {
  std::vector<PlayerRow> rows = {{"bob", 1, 5, 2}, {"Al", 2, 5, 1}, {"al", 3, 9, 4}, {"Carl", 4, 5, 2}};
  std::vector<std::string> order;
  // "al" leads with score 9. Of the three rows with 5, "Al" has 1 death against 2, and the last
  // tie falls to the names: "bob" precedes "Carl" only because case is ignored, as 'C' sorts
  // before 'b' in bytes.
  QSort(rows.data(), int(rows.size()), ComparePlayerRows);
  for (const PlayerRow &row : rows) order.push_back(RowName(row.name));
  EXPECT_EQ(order, (std::vector<std::string>{"al", "Al", "bob", "Carl"}));
}

TEST(StatisticsRows, CasualtyRowsPutFlaggedOnesFirstByCountThenNamesInByteOrder) {
  AutoArray<CasualtyRow> rows;
  for (CasualtyRow row : {CasualtyRow{false, "a", "", 9}, CasualtyRow{true, "x", "", 1}, CasualtyRow{false, "B", "", 0},
                          CasualtyRow{true, "y", "", 7}})
    rows.Add(row);
  // The flagged rows go by falling count, 7 before 1. The others ignore it: "B" with 0 precedes
  // "a" with 9, because 'B' is the smaller byte.
  SortCasualtyRows(rows);
  std::vector<std::string> order;
  for (int i = 0; i < rows.Size(); ++i) order.push_back(RowName(rows[i].name));
  EXPECT_EQ(order, (std::vector<std::string>{"y", "x", "B", "a"}));
}

TEST(StatisticsRows, KillRowsPutNamedOnesFirstAndOrderTheOthersByTheSignOfTheirValues) {
  const KillRow named{"tanks", 3, 0}, more{"men", 8, 0}, low{"", 0, 0.5f}, mid{"", 0, 1.2f}, high{"", 0, 1.9f};
  EXPECT_LT(CompareKillRows(more, named), 0);
  EXPECT_LT(CompareKillRows(named, high), 0);
  // Values closer than 1 are still ordered, so the order is transitive.
  EXPECT_LT(CompareKillRows(high, mid), 0);
  // A difference cut to int would be 0 for both 1.9 - 1.2 and 1.2 - 0.5 but 1 for 1.9 - 0.5, so
  // two "equal" pairs would contradict the third.
  EXPECT_LT(CompareKillRows(mid, low), 0);
  EXPECT_LT(CompareKillRows(high, low), 0);
  EXPECT_EQ(CompareKillRows(low, low), 0);
}

TEST(StatisticsRows, QuickSortOrdersEveryShapeAndSize) {
  // The fixed seed gives the same rows on every run.
  std::mt19937 random(7);
  for (int size : {1, 2, 8, 9, 1000}) {
    std::vector<std::vector<float>> shapes(4);
    for (int i = 0; i < size; ++i) {
      // Only 50 distinct values are possible, so 1000 rows must hold duplicates.
      shapes[0].push_back(float(random() % 50) * 0.3f);
      // Greater values sort first, so this shape arrives reversed and the next one already in
      // order.
      shapes[1].push_back(float(i));
      shapes[2].push_back(float(size - i));
      shapes[3].push_back(1);
    }
    for (const std::vector<float> &values : shapes) {
      std::vector<KillRow> rows;
      for (float value : values) rows.push_back(KillRow{"", 0, value});
      QSort(rows.data(), int(rows.size()), CompareKillRows);
      // is_sorted fails only when a row compares before its predecessor, so runs of equal rows
      // pass.
      EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(),
                                 [](const KillRow &a, const KillRow &b) { return CompareKillRows(a, b) < 0; }))
          << size;
    }
  }
}

TEST(StatisticsRows, SelectionSortMovesTheFirstOfEqualGreatestRowsToTheEnd) {
  // Named rows by count descending: "x" and "y" (count 1) are the greatest
  // under the order; "x", the first of them, goes to the end.
  std::vector<KillRow> rows = {{"x", 1, 0}, {"y", 1, 0}, {"z", 5, 0}, {"w", 3, 0}};
  // The first pass puts "x" last and the next puts "y" before it, leaving "z" (5) ahead of "w"
  // (3). A stable sort would keep "x" before "y".
  SelectionSortItems(rows.data(), int(rows.size()), CompareKillRows);
  std::vector<std::string> names;
  for (const KillRow &row : rows) names.push_back(RowName(row.name));
  EXPECT_EQ(names, (std::vector<std::string>{"z", "w", "y", "x"}));
  SelectionSortItems(rows.data(), 0, CompareKillRows);
  SelectionSortItems(rows.data(), 1, CompareKillRows);
  EXPECT_EQ(RowName(rows[0].name), "z");
}

TEST(StatisticsRows, TheTreeSortsEveryLevelWithoutCaseAndAnItemWithoutTextFirst) {
  CTree tree;
  CTreeItem *b = tree.GetRoot().AddChild("beta");
  tree.GetRoot().AddChild("Alpha");
  tree.GetRoot().AddChild("");
  b->AddChild("Zed");
  CTreeItem *leaf = b->AddChild("ant");
  // The sort reorders the children but keeps the items themselves, so b and leaf remain usable
  // below. "ant" before "Zed" shows that nested levels are sorted too, without case.
  SortTreeItems(tree.GetRoot());
  const auto &top = tree.GetRoot().children;
  EXPECT_EQ(RowName(top[0]->text), "");
  EXPECT_EQ(RowName(top[1]->text), "Alpha");
  EXPECT_EQ(RowName(top[2]->text), "beta");
  EXPECT_EQ(RowName(top[2]->children[0]->text), "ant");
  // Expanding a leaf also opens its ancestors, here b and the root.
  CTree::Expand(leaf);
  tree.SetSelected(leaf);
  EXPECT_TRUE(leaf->expanded && b->expanded && tree.GetRoot().expanded);
  tree.Clear();
  EXPECT_TRUE(tree.GetRoot().children.empty());
  EXPECT_EQ(tree.GetSelected(), nullptr);
}

TEST(StatisticsRows, SensitivityNamesOfTheTableAndEmptyOtherwise) {
  EXPECT_EQ(RowName(FindSensitivityName(2)), "High");
  EXPECT_EQ(RowName(FindSensitivityName(0)), "Low");
  // Values outside the table on either side give an empty name.
  EXPECT_EQ(RowName(FindSensitivityName(5)), "");
  EXPECT_EQ(RowName(FindSensitivityName(-1)), "");
}

TEST(StatisticsRows, AFormattedBufferKeepsItsFirst511CharactersTerminated) {
  char buffer[FormatBufferSize];
  const std::string text(600, 'x');
  FormatBuffer(buffer, "%s", text.c_str());
  EXPECT_EQ(std::string(buffer), text.substr(0, 511));
  // The shorter text gets its own terminator, which hides the x's left from the first call.
  FormatBuffer(buffer, "%d s", 15);
  EXPECT_EQ(std::string(buffer), "15 s");
}

} // namespace statisticsrowstest
