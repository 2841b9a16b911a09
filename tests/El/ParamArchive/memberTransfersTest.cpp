// The archive's defaulted transfers, string arrays and arrays of records in
// numbered subclasses, through text and binary archives.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "tests/El/ParamArchive/archiveTestRecord.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

using Transfer = std::function<LSError(ParamArchive &)>;

// Turns a callable into a SerializeClass, so one lambda stands for the body of Serialize when
// saving and in both loading passes. transfer must be assigned before Serialize runs, since
// calling an empty std::function throws.
struct MemberProbe : SerializeClass {
  Transfer transfer;
  LSError Serialize(ParamArchive &ar) override { return transfer(ar); }
};

// Runs the transfer on a saving archive of the given version, then copies the stream out by its
// length, because binary data can hold zero bytes. A failed transfer is reported but does not stop
// the function, which still returns what the stream holds.
std::string SaveMembers(int32_t version, bool binary, const Transfer &transfer) {
  ParamArchiveSave ar(version);
  MemberProbe probe;
  probe.transfer = transfer;
  EXPECT_EQ(probe.Serialize(ar), LSOK);
  QOStrStream out;
  EXPECT_TRUE(ar.SaveStream(out, binary));
  return std::string(out.Data(), out.DataSize());
}

// Both loading passes; the first failure stops.
LSError LoadMembers(const std::string &data, bool binary, const Transfer &transfer) {
  QIStrStream in(data.data(), uint32_t(data.size()));
  ParamArchiveLoad ar(in, nullptr, binary);
  EXPECT_TRUE(ar.IsLoaded());
  MemberProbe probe;
  probe.transfer = transfer;
  LSError result = probe.Serialize(ar);
  if (result != LSOK) return result;
  // The same transfer runs again on the same object, so callers check the values as they stand
  // after pass 2, not just after pass 1.
  ar.SetPass(2);
  return probe.Serialize(ar);
}

// Finds the part anywhere in the text, so an absence check needs a name that no other member or
// value contains: "one" would also be found in "none".
bool Contains(const std::string &text, const char *part) { return text.find(part) != std::string::npos; }

enum class MemberTestMode : int32_t { Slow = 0, Fast = 1, Stop = 2 };
const EnumNameEntry MemberTestModeNames[] = {
    {0, "SLOW"}, {1, "FAST"}, {2, "STOP"}, {-1, ""}};
// The parameter has no name because its type alone matters: it selects this overload.
// SerializeEnumDef and SerializeEnumOf are handed no table, so this function ties the names to the
// enum, and it must stay in the enum's namespace for argument-dependent lookup to find it.
const EnumNameEntry *EnumNamesOf(MemberTestMode) { return MemberTestModeNames; }

// ---- values with a default -------------------------------------------------------------

class DefaultedTransfers : public ::testing::TestWithParam<bool> {};

TEST_P(DefaultedTransfers, EqualValuesAreNotWrittenAndMissingOnesLoadTheDefault) {
  const bool binary = GetParam();
  struct Values {
    float one = 1.0f;
    float half = 0.5f;
    RString text = "Abc";
    int32_t visitor = -1;
    MemberTestMode mode = MemberTestMode::Fast;
  } saved;
  // Returns a transfer that holds v by reference, so the Values object must outlive it. Saving and
  // loading share this one list, which keeps names, versions and defaults the same in both
  // directions.
  auto transfer = [](Values &v) {
    return [&v](ParamArchive &ar) -> LSError {
      PAR_CHECK(ar.SerializeFloatDef("one", v.one, 1, 1));
      PAR_CHECK(ar.SerializeFloatDef("half", v.half, 1, 0.5));
      PAR_CHECK(ar.SerializeStringDef("text", v.text, 1, RString("abc")));
      // The call passes no default, yet -1 acts as one: a saved -1 is left out, and a missing
      // entry loads as -1.
      PAR_CHECK(ar.SerializeVisitorId("visitor", v.visitor, 1));
      PAR_CHECK(ar.SerializeEnumDef("mode", v.mode, 1, MemberTestMode::Fast));
      return LSOK;
    };
  };
  const std::string data = SaveMembers(1, binary, transfer(saved));
  if (!binary) {
    EXPECT_FALSE(Contains(data, "one")) << data;
    EXPECT_FALSE(Contains(data, "half")) << data;
    EXPECT_FALSE(Contains(data, "visitor")) << data;
    EXPECT_FALSE(Contains(data, "mode")) << data;
    // Letter case counts.
    EXPECT_TRUE(Contains(data, "text=\"Abc\"")) << data;
  }
  Values loaded;
  // Start from values other than the defaults. half would be 0.5 from its initialiser even if the
  // load had not touched it, whereas a 7 has to be replaced.
  loaded.one = 7;
  loaded.half = 7;
  loaded.visitor = 7;
  loaded.mode = MemberTestMode::Stop;
  // Leftover text from an earlier failure: a load that fills in defaults must end with an empty
  // context, which could not be told apart if it were empty beforehand.
  ArchiveErrorContext() = RString("stale");
  ASSERT_EQ(LoadMembers(data, binary, transfer(loaded)), LSOK);
  EXPECT_EQ(loaded.one, 1.0f);
  EXPECT_EQ(loaded.half, 0.5f);
  EXPECT_EQ(loaded.visitor, -1);
  EXPECT_EQ(loaded.mode, MemberTestMode::Fast);
  EXPECT_EQ(std::string(loaded.text), "Abc");
  EXPECT_STREQ(ArchiveErrorContext().Data(), "");

  // Values that differ are written and read back.
  Values other;
  // one is now 2 against the default 1, so it must be written. back starts at 1, -1 and Fast, so
  // 2, 17 and Stop can come from the archive alone.
  other.one = 2;
  other.visitor = 17;
  other.mode = MemberTestMode::Stop;
  const std::string written = SaveMembers(1, binary, transfer(other));
  Values back;
  ASSERT_EQ(LoadMembers(written, binary, transfer(back)), LSOK);
  EXPECT_EQ(back.one, 2.0f);
  EXPECT_EQ(back.visitor, 17);
  EXPECT_EQ(back.mode, MemberTestMode::Stop);
  if (!binary) EXPECT_TRUE(Contains(written, "mode=\"STOP\"")) << written;
}

// Archive version 4 is below the minimum 5, so the version and not a match with the default keeps
// the entries out: 3 differs from 1, and "x" from "d". The load then replaces both with their
// defaults.
TEST_P(DefaultedTransfers, BelowTheMinimumVersionNothingIsWrittenAndTheDefaultLoads) {
  const bool binary = GetParam();
  float value = 3;
  RString text = "x";
  auto transfer = [&](ParamArchive &ar) -> LSError {
    PAR_CHECK(ar.SerializeFloatDef("value", value, 5, 1));
    PAR_CHECK(ar.SerializeStringDef("text", text, 5, RString("d")));
    return LSOK;
  };
  const std::string data = SaveMembers(4, binary, transfer);
  if (!binary) {
    EXPECT_FALSE(Contains(data, "value")) << data;
    EXPECT_FALSE(Contains(data, "text")) << data;
  }
  ASSERT_EQ(LoadMembers(data, binary, transfer), LSOK);
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(std::string(text), "d");
}

TEST_P(DefaultedTransfers, AnEnumWithoutDefaultMustBeThere) {
  const bool binary = GetParam();
  MemberTestMode mode = MemberTestMode::Stop;
  auto transfer = [&](ParamArchive &ar) { return ar.SerializeEnumOf("mode", mode, 1); };
  const std::string data = SaveMembers(1, binary, transfer);
  // Changed between save and load, so that Stop can come back from the archive alone.
  mode = MemberTestMode::Slow;
  ASSERT_EQ(LoadMembers(data, binary, transfer), LSOK);
  EXPECT_EQ(mode, MemberTestMode::Stop);
  // This archive has a version but no members. Version 1 passes the minimum, so the load fails for
  // the missing entry itself, and LoadMembers returns that result before pass 2.
  const std::string empty = SaveMembers(1, binary, [](ParamArchive &) { return LSOK; });
  EXPECT_EQ(LoadMembers(empty, binary, transfer), LSNoEntry);
}

// ---- string arrays ------------------------------------------------------------------

TEST_P(DefaultedTransfers, StringArraysRoundTripAndAMissingEntryEmptiesThem) {
  const bool binary = GetParam();
  AutoArray<RString> names;
  auto transfer = [&](ParamArchive &ar) { return ar.SerializeStringArray("names", names, 1); };
  // The array is still empty and writes no entry; the same data serves below as the input without
  // "names".
  const std::string none = SaveMembers(1, binary, transfer);
  if (!binary) EXPECT_FALSE(Contains(none, "names")) << none;

  names.Add(RString("a"));
  names.Add(RString("b"));
  const std::string two = SaveMembers(1, binary, transfer);
  names.Clear();
  // Loading must replace the contents: appending "a" and "b" to this element would leave three
  // names after the first pass.
  names.Add(RString("stale"));
  // Both passes: the second changes nothing.
  ASSERT_EQ(LoadMembers(two, binary, transfer), LSOK);
  ASSERT_EQ(names.Size(), 2);
  EXPECT_EQ(std::string(names[0]), "a");
  EXPECT_EQ(std::string(names[1]), "b");

  // names holds "a" and "b" here. A missing array is no error, unlike the enum without a default,
  // and leaves the array empty.
  ASSERT_EQ(LoadMembers(none, binary, transfer), LSOK);
  EXPECT_EQ(names.Size(), 0);
}

// The parameter is the binary flag, so each TEST_P of this suite runs once on the text form and
// once on the binary form.
INSTANTIATE_TEST_SUITE_P(TextAndBinary, DefaultedTransfers, ::testing::Values(false, true));

// ---- arrays of records -------------------------------------------------------------

LSError TransferRecords(ParamArchive &ar, AutoArray<ArchiveTestRecord> &records, int32_t minVersion = 1) {
  return ar.SerializeArrayOfClasses("Records", records, minVersion);
}

AutoArray<ArchiveTestRecord> ThreeRecords() {
  AutoArray<ArchiveTestRecord> records;
  for (int i = 0; i < 3; ++i) {
    ArchiveTestRecord r;
    r.a = i;
    // The loading cases expect "none" for a record stored without b, so record 1 is the one whose
    // text must really come from the archive.
    r.b = i == 1 ? "one" : "none";
    records.Add(r);
  }
  return records;
}

TEST(ArrayOfClasses, RecordsAreNumberedSubclassesAndLoadOnceAtTheirCount) {
  AutoArray<ArchiveTestRecord> saved = ThreeRecords();
  const std::string text = SaveMembers(1, false, [&](ParamArchive &ar) { return TransferRecords(ar, saved); });
  EXPECT_TRUE(Contains(text, "items=3;")) << text;
  for (const char *item : {"class Item0", "class Item1", "class Item2"}) EXPECT_TRUE(Contains(text, item)) << text;

  AutoArray<ArchiveTestRecord> loaded;
  ASSERT_EQ(LoadMembers(text, false, [&](ParamArchive &ar) { return TransferRecords(ar, loaded); }), LSOK);
  ASSERT_EQ(loaded.Size(), 3);
  // Capacity equals items=3, so no room was reserved beyond the stored count.
  EXPECT_EQ(loaded.MaxSize(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(loaded[i].a, i);
  EXPECT_EQ(std::string(loaded[1].b), "one");
  EXPECT_EQ(std::string(loaded[2].b), "none");
}

// The count column shows whether the array was resized before a failure. With items=4 over three
// subclasses it becomes 4 and the load stops at Item3; with 2147483647 or -1 over one subclass it
// keeps its old size and the load stops at Item1.
TEST(ArrayOfClasses, LoadingCases) {
  struct Case {
    const char *label;
    const char *text;
    LSError result;
    int count;        // the array's count afterwards
    const char *context;  // the error context, or null
  };
  const Case cases[] = {
      {"entries in order without items",
       "version=1;class Records{class Second{a=2;};class First{a=1;};};", LSOK, 2, nullptr},
      {"missing subclass", "version=1;", LSOK, 0, nullptr},
      {"items above the entries",
       "version=1;class Records{items=4;class Item0{a=0;};class Item1{a=1;};class Item2{a=2;};};", LSNoEntry, 4,
       "/Records.Item3"},
      {"huge items", "version=1;class Records{items=2147483647;class Item0{a=0;};};", LSNoEntry, 7,
       "/Records.Item1"},
      {"negative items", "version=1;class Records{items=-1;class Item0{a=0;};};", LSNoEntry, 7, "/Records.Item1"},
      {"missing field", "version=1;class Records{items=1;class Item0{b=\"x\";};};", LSNoEntry, 1, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    testsupport::DebugCapture capture;
    AutoArray<ArchiveTestRecord> records;
    // Seven differs from the sizes the loads set (0, 1, 2 and 4), so finding seven afterwards
    // means the array was not resized.
    for (int i = 0; i < 7; ++i) records.Add(ArchiveTestRecord());
    EXPECT_EQ(LoadMembers(c.text, false, [&](ParamArchive &ar) { return TransferRecords(ar, records); }), c.result);
    EXPECT_EQ(records.Size(), c.count);
    if (c.context) {
      EXPECT_STREQ(ArchiveErrorContext().Data(), c.context);
      EXPECT_TRUE(capture.Has("arCls.SerializeItem(buffer,value[i],minVersion)")) << capture.Text();
      // A loose bound that allows for spare capacity around seven records but would catch room
      // made for 2147483647.
      EXPECT_LT(records.MaxSize(), 100) << "never sized to the stored count";
    }
    // Picks out the case without items, where file order decides and the subclass names do not:
    // Second comes first, so record 0 has a=2.
    if (c.result == LSOK && c.count == 2) {
      EXPECT_EQ(records[0].a, 2);
      EXPECT_EQ(records[1].a, 1);
      EXPECT_EQ(std::string(records[0].b), "none");
    }
  }
}

TEST(ArrayOfClasses, BelowTheMinimumVersionTheArrayIsNeitherWrittenNorRead) {
  AutoArray<ArchiveTestRecord> saved = ThreeRecords();
  const std::string text = SaveMembers(1, false, [&](ParamArchive &ar) { return TransferRecords(ar, saved, 2); });
  EXPECT_FALSE(Contains(text, "Records")) << text;
  AutoArray<ArchiveTestRecord> kept = ThreeRecords();
  // The file does hold the class, with items=0, so reading it would empty the array. Minimum
  // version 2 over file version 1 skips it, and the three records stay; a skipped array is not
  // reset the way a skipped defaulted value is.
  ASSERT_EQ(LoadMembers("version=1;class Records{items=0;};", false,
                        [&](ParamArchive &ar) { return TransferRecords(ar, kept, 2); }),
            LSOK);
  EXPECT_EQ(kept.Size(), 3);
}

TEST(ArrayOfClasses, BinaryFormReadsBackEqual) {
  AutoArray<ArchiveTestRecord> saved = ThreeRecords();
  const std::string data = SaveMembers(1, true, [&](ParamArchive &ar) { return TransferRecords(ar, saved); });
  AutoArray<ArchiveTestRecord> loaded;
  ASSERT_EQ(LoadMembers(data, true, [&](ParamArchive &ar) { return TransferRecords(ar, loaded); }), LSOK);
  ASSERT_EQ(loaded.Size(), 3);
  EXPECT_EQ(std::string(loaded[1].b), "one");
}

} // namespace
