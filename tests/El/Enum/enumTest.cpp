#include <gtest/gtest.h>

#include <string>

#include "El/Enum/dynEnum.hpp"
#include "El/Enum/enumNames.hpp"
#include "tests/support/debugCapture.hpp"
#include "Es/Strings/gccRestrictWarning.hpp"

namespace {

using testsupport::DebugCapture;

TEST(EnumNames, ValueByNameIgnoresCaseOnly) {
  struct Case {
    const EnumNameEntry *table;
    const char *name;
    int32_t expected;
  } cases[] = {
      {HorizontalAlignNames, "center", 1},
      {HorizontalAlignNames, "CENTER", 1},
      {HorizontalAlignNames, "Right", 2},
      {HorizontalAlignNames, "Centre", EnumValueNotFound},
      {HorizontalAlignNames, "", EnumValueNotFound},
      {HorizontalAlignNames, nullptr, EnumValueNotFound},
      {VerticalAlignNames, "bOtToM", 2},
      {VerticalAlignNames, "Left", EnumValueNotFound},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(GetEnumValue(c.table, c.name), c.expected) << (c.name ? c.name : "(null)");
  }
  EXPECT_EQ(EnumValueNotFound, static_cast<int32_t>(0x80000000u));
  EXPECT_EQ(GetEnumValue(HorizontalAlignNames, RStringB("LEFT")), 0);
  // Only ASCII letters fold: a byte above 127 must match exactly.
  const EnumNameEntry accented[] = {{7, "\xC9t\xE9"}, {-1, RStringB()}};
  EXPECT_EQ(GetEnumValue(accented, "\xC9T\xE9"), 7);
  EXPECT_EQ(GetEnumValue(accented, "\xE9t\xE9"), EnumValueNotFound);
}

TEST(EnumNames, NameByValueStopsAtEndRow) {
  EXPECT_STREQ(GetEnumName(VerticalAlignNames, 2).Data(), "Bottom");
  // The end row carries -1 but is never matched.
  EXPECT_TRUE(GetEnumName(VerticalAlignNames, -1).IsEmpty());
  EXPECT_EQ(&GetEnumName(VerticalAlignNames, 3), &EnumEmptyName());

  // -1 elsewhere is an ordinary row; only the empty name ends a table.
  const EnumNameEntry withNoChange[] = {{-1, "NO CHANGE"}, {0, "A"}, {-1, RStringB()}};
  EXPECT_STREQ(GetEnumName(withNoChange, -1).Data(), "NO CHANGE");

  const EnumNameEntry empty[] = {{-1, RStringB()}, {0, "Hidden"}};
  EXPECT_EQ(GetEnumValue(empty, "Hidden"), EnumValueNotFound);
  EXPECT_TRUE(GetEnumName(empty, 0).IsEmpty());

  EXPECT_STREQ(SurfaceKindNames[5].name.Data(), "asphalt");
}

// The surface kinds have no end row: the walkers must not accept them.
template <class Table>
concept WalkableEnumTable = requires(const Table &table) {
  GetEnumName(table, 0);
  GetEnumValue(table, "grass");
};
static_assert(!WalkableEnumTable<SurfaceKindTable>);
static_assert(WalkableEnumTable<decltype(VerticalAlignNames)>);

TEST(EnumNames, DisplayNamesComeFromTheRowData) {
  const EnumNameEntry table[] = {{0, "A", EnumDisplayKey("STR_A")}, {1, "B"}, {-1, RStringB()}};
  EXPECT_STREQ(GetEnumDisplayName(table, 0), "STR_A");
  EXPECT_EQ(GetEnumDisplayName(table, 1), nullptr);
  EXPECT_EQ(GetEnumDisplayName(table, 7), nullptr);
}

TEST(DynEnum, NumbersInOrderAndReportsRepeats) {
  DebugCapture capture;
  DynEnum e;
  EXPECT_EQ(e.AddValue(RStringB("a")), 0);
  EXPECT_EQ(e.AddValue(RStringB("b")), 1);
  EXPECT_EQ(e.AddValue(RStringB("c")), 2);
  EXPECT_TRUE(capture.Text().empty());
  EXPECT_EQ(e.AddValue(RStringB("b")), 1);
  EXPECT_EQ(capture.Text(), "DynEnum: value b added twice\n");
  EXPECT_EQ(e.RowCount(), 3);
  EXPECT_FALSE(e.IsClosed());

  e.Close();
  EXPECT_TRUE(e.IsClosed());
  ASSERT_EQ(e.RowCount(), 4);
  EXPECT_EQ(e.GetEnumNames()[3].value, -1);
  EXPECT_TRUE(e.GetEnumNames()[3].name.IsEmpty());
  // The closed row list is a table for the static searches.
  EXPECT_EQ(GetEnumValue(e.GetEnumNames(), "C"), 2);
  EXPECT_STREQ(e.GetName(1).Data(), "b");
}

TEST(DynEnum, PlainTextNamesAreLowerCased) {
  DebugCapture capture;
  DynEnum e;
  EXPECT_EQ(e.AddValue("Soldier"), 0);
  EXPECT_STREQ(e.GetName(0).Data(), "soldier");
  EXPECT_EQ(e.GetValue("SOLDIER"), 0);
  EXPECT_EQ(e.GetValueLowCase("Soldier"), -1);
  EXPECT_EQ(e.GetValueLowCase2("soldier"), 0);
  EXPECT_EQ(e.GetValue("tank"), -1);
  // The repeat names the text as the caller gave it.
  EXPECT_EQ(e.AddValue("SOLDIER"), 0);
  EXPECT_EQ(capture.Text(), "DynEnum: value SOLDIER added twice\n");
}

TEST(DynEnum, LongNamesAreCutTo255Characters) {
  DynEnum e;
  std::string name(255, 'x');
  e.AddValue(RStringB(name.c_str()));
  std::string longer = std::string(300, 'X');
  EXPECT_EQ(e.GetValue(longer.c_str()), 0);
  EXPECT_EQ(e.AddValue(longer.c_str()), 0);
}

TEST(DynEnum, AddingToClosedEnumReportsAndStillAdds) {
  DebugCapture capture;
  DynEnum e;
  e.AddValue(RStringB("a"));
  e.Close();
  EXPECT_EQ(e.AddValue(RStringB("late")), 2);
  EXPECT_EQ(capture.Text(),
            "dynEnum(51) : DynEnum has already been closed, cannot add more items\n");
  EXPECT_EQ(e.GetValueLowCase("late"), 2);
  // The end row keeps its place, so a table search does not see the name.
  EXPECT_EQ(GetEnumValue(e.GetEnumNames(), "late"), EnumValueNotFound);
}

TEST(DynEnum, GrowsBucketsAndKeepsNames) {
  DynEnum e;
  EXPECT_EQ(e.BucketCount(), 15);
  CT_GCC12_RESTRICT_OFF
  for (int i = 0; i < 240; ++i) e.AddValue(RStringB(("n" + std::to_string(i)).c_str()));
  CT_GCC12_RESTRICT_ON
  EXPECT_EQ(e.BucketCount(), 15);
  e.AddValue(RStringB("n240"));
  EXPECT_EQ(e.BucketCount(), 31);
  for (int i = 0; i <= 240; ++i) {
    CT_GCC12_RESTRICT_OFF
    EXPECT_EQ(e.GetValueLowCase(("n" + std::to_string(i)).c_str()), i);
    CT_GCC12_RESTRICT_ON
  }
}

TEST(DynEnum, ClearReopens) {
  DebugCapture capture;
  DynEnum e;
  CT_GCC12_RESTRICT_OFF
  for (int i = 0; i < 300; ++i) e.AddValue(RStringB(("k" + std::to_string(i)).c_str()));
  CT_GCC12_RESTRICT_ON
  e.Close();
  e.Clear();
  EXPECT_EQ(e.BucketCount(), 15);
  EXPECT_FALSE(e.IsClosed());
  EXPECT_EQ(e.AddValue(RStringB("k5")), 0);
  EXPECT_TRUE(capture.Text().empty());
}

TEST(DynEnum, ConstructedFromNamesIsClosed) {
  const RStringB names[] = {RStringB("x"), RStringB("y")};
  DynEnum e(names, 2);
  EXPECT_TRUE(e.IsClosed());
  EXPECT_EQ(e.RowCount(), 3);
  EXPECT_EQ(e.GetValueLowCase("y"), 1);
}

} // namespace
