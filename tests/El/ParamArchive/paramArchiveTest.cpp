// The archive of object state over both forms of the configuration file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

using testsupport::DebugCapture;

// Odd has no entry in ShadeNames, which gives UnknownEnumValues a value that cannot be saved by
// name.
enum class Shade : int32_t { Light = 0, Dark = 1, Odd = 7 };
const EnumNameEntry ShadeNames[] = {{0, "Light"}, {1, "Dark"}, {-1, ""}};

// size has no default, so a class without it fails to load with LSNoEntry. label may be missing
// and then becomes "none", which differs from the empty label of a new Part.
struct Part : SerializeClass {
  int32_t size = 0;
  RString label;
  LSError Serialize(ParamArchive &ar) override {
    PAR_CHECK(ar.Serialize("size", size, 1));
    PAR_CHECK(ar.Serialize("label", label, 1, RString("none")));
    return LSOK;
  }
};

// Exercises SerializeDef: while IsDefaultValue returns true the whole object is left out of a
// save, and loading an archive without its class goes through LoadDefaultValues. defaultsLoaded
// records that call, because value alone is 4 either way.
struct Defaulted : SerializeClass {
  int32_t value = 4;
  bool defaultsLoaded = false;
  bool IsDefaultValue(ParamArchive &) const override { return value == 4; }
  LSError Serialize(ParamArchive &ar) override { return ar.Serialize("value", value, 1); }
  void LoadDefaultValues(ParamArchive &) override {
    value = 4;
    defaultsLoaded = true;
  }
};

struct Whole : SerializeClass {
  bool flag = false;
  uint8_t small = 0;
  int8_t negative = 0;
  int32_t count = 0;
  float ratio = 0;
  RString text;
  int32_t newer = 0;
  Shade shade = Shade::Light;
  Part part;
  Defaulted def;
  AutoArray<Part> parts;
  AutoArray<int32_t> numbers;
  AutoArray<RString> words;
  // One list serves both directions, so a change of name, minimum version or default here affects
  // saving and loading together.
  LSError Serialize(ParamArchive &ar) override {
    PAR_CHECK(ar.Serialize("flag", flag, 1));
    PAR_CHECK(ar.Serialize("small", small, 1));
    PAR_CHECK(ar.Serialize("negative", negative, 1));
    PAR_CHECK(ar.Serialize("count", count, 1));
    PAR_CHECK(ar.Serialize("ratio", ratio, 1));
    PAR_CHECK(ar.Serialize("text", text, 1));
    // The one member with a minimum above 1: an archive of version 5 leaves it out and loads 42,
    // while version 7 stores the real value.
    PAR_CHECK(ar.Serialize("newer", newer, 6, 42));
    PAR_CHECK(ar.SerializeEnum("shade", shade, 1, ShadeNames));
    PAR_CHECK(ar.SerializeObject("part", part, 1));
    PAR_CHECK(ar.SerializeDef("def", def, 1));
    PAR_CHECK(ar.SerializeArray("parts", parts, 1));
    PAR_CHECK(ar.SerializeArray("numbers", numbers, 1));
    PAR_CHECK(ar.SerializeArray("words", words, 1));
    return LSOK;
  }
};

// Fills the members with values that differ from those of a new Whole, so a round trip cannot pass
// on initial values. def is the exception: it stays at its default 4 and is therefore not written.
Whole Sample() {
  Whole w;
  w.flag = true;
  // Above 127, so a trip through a signed byte would bring back -56 instead of 200.
  w.small = 200;
  w.negative = -3;
  w.count = 123456;
  // A quarter is exact in binary floating point, so the test can compare for equality after the
  // text form too.
  w.ratio = 0.25f;
  w.text = "plain words";
  w.newer = 9;
  w.shade = Shade::Dark;
  w.part.size = 3;
  w.part.label = "first";
  w.parts.Resize(3);
  for (int i = 0; i < 3; ++i) {
    w.parts[i].size = 10 + i;
    w.parts[i].label = "none"; // the default: not written
  }
  w.numbers.Add(1);
  w.numbers.Add(-2);
  w.words.Add(RString("a"));
  return w;
}

// The object is taken by non-const reference because the Serialize that saves it is the same
// method that loads it.
std::string Save(Whole &w, int32_t version, bool binary) {
  ParamArchiveSave ar(version);
  EXPECT_EQ(w.Serialize(ar), LSOK);
  QOStrStream out;
  EXPECT_TRUE(ar.SaveStream(out, binary));
  return std::string(out.Data(), out.DataSize());
}

LSError Load(const std::string &data, bool binary, Whole &w, int32_t *version = nullptr) {
  QIStrStream in(data.data(), static_cast<uint32_t>(data.size()));
  ParamArchiveLoad ar(in, nullptr, binary);
  EXPECT_TRUE(ar.IsLoaded());
  // Read before the members, so the caller gets the version even when Serialize fails.
  if (version) *version = ar.GetArVersion();
  return w.Serialize(ar);
}

class ArchiveForms : public ::testing::TestWithParam<bool> {};

TEST_P(ArchiveForms, RoundTripKeepsEveryMemberKind) {
  const bool binary = GetParam();
  Whole saved = Sample();
  std::string data = Save(saved, 7, binary);
  Whole loaded;
  int32_t version = -1;
  ASSERT_EQ(Load(data, binary, loaded, &version), LSOK);
  EXPECT_EQ(version, 7);
  EXPECT_TRUE(loaded.flag);
  EXPECT_EQ(loaded.small, 200);
  EXPECT_EQ(loaded.negative, -3);
  EXPECT_EQ(loaded.count, 123456);
  EXPECT_EQ(loaded.ratio, 0.25f);
  EXPECT_STREQ(loaded.text.Data(), "plain words");
  EXPECT_EQ(loaded.newer, 9);
  EXPECT_EQ(loaded.shade, Shade::Dark);
  EXPECT_EQ(loaded.part.size, 3);
  EXPECT_STREQ(loaded.part.label.Data(), "first");
  ASSERT_EQ(loaded.parts.Size(), 3);
  // Sample stores 10 + i, so element 2 has 10 + 2 = 12, which also shows that the order is kept.
  EXPECT_EQ(loaded.parts[2].size, 12);
  // This label was not written. A new Part has an empty one, so "none" comes from the default
  // passed in Part::Serialize.
  EXPECT_STREQ(loaded.parts[1].label.Data(), "none");
  ASSERT_EQ(loaded.numbers.Size(), 2);
  EXPECT_EQ(loaded.numbers[1], -2);
  ASSERT_EQ(loaded.words.Size(), 1);
  EXPECT_TRUE(loaded.def.defaultsLoaded);
}

TEST_P(ArchiveForms, VersionGateAndDefaults) {
  const bool binary = GetParam();
  Whole saved = Sample();
  // Version 5: the member of minimum version 6 is not written, and loads
  // its default.
  std::string data = Save(saved, 5, binary);
  Whole loaded;
  // Neither the default 42 nor the saved 9, so the load has to assign the member to pass.
  loaded.newer = 1;
  int32_t version = -1;
  ASSERT_EQ(Load(data, binary, loaded, &version), LSOK);
  EXPECT_EQ(version, 5);
  EXPECT_EQ(loaded.newer, 42);

  // Version 0: no "version" entry; loading reads 0, and every member of
  // minimum version 1 is skipped.
  std::string none = Save(saved, 0, binary);
  Whole empty;
  ASSERT_EQ(Load(none, binary, empty, &version), LSOK);
  EXPECT_EQ(version, 0);
  // Sample saved 123456, so 0 is the initial value of the new object, left alone by the skipped
  // transfer.
  EXPECT_EQ(empty.count, 0);
}

INSTANTIATE_TEST_SUITE_P(TextAndBinary, ArchiveForms, ::testing::Values(false, true));

TEST(ParamArchive, TextLayout) {
  Whole w = Sample();
  w.def.value = 4;
  std::string text = Save(w, 5, false);
  // "version" first, plain values as integers.
  EXPECT_EQ(text.rfind("version=5;", 0), 0u) << text;
  for (const char *expected : {"flag=1;", "small=200;", "negative=-3;", "shade=\"Dark\";", "class parts",
                               "items=3;", "class Item0", "class Item2", "numbers[]={1,-2};"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  EXPECT_EQ(text.find("class Item3"), std::string::npos);
  // Defaults are not written: the object holding its defaults, and the label.
  EXPECT_EQ(text.find("class def"), std::string::npos) << text;
  EXPECT_EQ(text.find("label=\"none\""), std::string::npos) << text;
  EXPECT_EQ(text.find("newer"), std::string::npos) << text;
}

// Loads a text archive and runs one Serialize over it.
template <class T> LSError LoadText(const char *text, T &object, int32_t pass = 1, ParamArchiveLoad *keep = nullptr) {
  QIStrStream in(text, static_cast<uint32_t>(strlen(text)));
  ParamArchiveLoad ar(in);
  EXPECT_TRUE(ar.IsLoaded());
  // The pass is set before the single Serialize, so a test can start directly in pass 2 without
  // running pass 1.
  ar.SetPass(pass);
  return object.Serialize(ar);
}

TEST(ParamArchive, MissingMemberNamesItAndDefaultsCover) {
  DebugCapture log;
  struct One : SerializeClass {
    int32_t a = 0;
    LSError Serialize(ParamArchive &ar) override { return ar.Serialize("a", a, 1); }
  } one;
  // The context outlives a single load, so it is emptied first; otherwise the text below could
  // stem from an earlier failure.
  ArchiveErrorContext() = RString();
  EXPECT_EQ(LoadText("version=1;class sub{};", one), LSNoEntry);
  EXPECT_STREQ(ArchiveErrorContext().Data(), ".a");

  struct Nested : SerializeClass {
    Part part;
    LSError Serialize(ParamArchive &ar) override { return ar.SerializeObject("sub", part, 1); }
  } nested;
  // The class is there but lacks size. The error arises in Part::Serialize and passes out through
  // SerializeObject, and the context names the path: "/sub" for the class, then ".size" for the
  // member.
  EXPECT_EQ(LoadText("version=1;class sub{label=\"x\";};", nested), LSNoEntry);
  EXPECT_STREQ(ArchiveErrorContext().Data(), "/sub.size");
  EXPECT_TRUE(log.Has("Error in statement: ar.Serialize(\"size\", size, 1)")) << log.Text();

  // With a default: set, context emptied, success.
  EXPECT_EQ(LoadText("version=1;class sub{size=2;};", nested), LSOK);
  EXPECT_STREQ(nested.part.label.Data(), "none");
  EXPECT_STREQ(ArchiveErrorContext().Data(), "");
}

TEST(ParamArchive, ClassWhereAValueBelongsIsAStructureError) {
  // Both members have defaults that differ from their initial values, 0 against 7 and "def"
  // against "kept". The checks can thus tell a member left alone from one set to its default.
  struct Two : SerializeClass {
    int32_t a = 7;
    RString b = RString("kept");
    LSError Serialize(ParamArchive &ar) override {
      if (LSError result = ar.Serialize("a", a, 1, 0); result != LSOK) return result;
      return ar.Serialize("b", b, 1, RString("def"));
    }
  } two;
  ArchiveErrorContext() = RString();
  // An entry named a exists but is a class, so this does not count as missing: the default is not
  // applied, and the early return leaves b unread.
  EXPECT_EQ(LoadText("version=1;class a{};b=\"x\";", two), LSStructure);
  EXPECT_EQ(two.a, 7) << "not read as 0";
  EXPECT_STREQ(ArchiveErrorContext().Data(), ".a");
  // Here a loads normally and the failure comes from b, which keeps its old text and does not
  // become "def".
  EXPECT_EQ(LoadText("version=1;a=1;class b{x=1;};", two), LSStructure);
  EXPECT_STREQ(two.b.Data(), "kept");
}

TEST(ParamArchive, SecondPassKeepsPlainValues) {
  struct One : SerializeClass {
    int32_t a = 0;
    LSError Serialize(ParamArchive &ar) override { return ar.Serialize("a", a, 1, -1); }
  } one;
  const char text[] = "version=1;a=5;";
  QIStrStream in(text, sizeof text - 1);
  ParamArchiveLoad ar(in);
  ASSERT_EQ(one.Serialize(ar), LSOK);
  EXPECT_EQ(one.a, 5);
  ar.SetPass(2);
  // A different value marks the pass: reading the file again would give 5 and applying the default
  // would give -1, so 6 proves that pass 2 leaves it alone.
  one.a = 6;
  ASSERT_EQ(one.Serialize(ar), LSOK);
  EXPECT_EQ(one.a, 6);
  // Missing in pass 2: still no change, no default.
  EXPECT_EQ(LoadText("version=1;", one, 2), LSOK);
  EXPECT_EQ(one.a, 6);
}

TEST(ParamArchive, UnknownEnumValues) {
  DebugCapture log;
  struct E : SerializeClass {
    Shade shade = Shade::Odd;
    LSError Serialize(ParamArchive &ar) override { return ar.SerializeEnum("shade", shade, 1, ShadeNames); }
  } e;
  ParamArchiveSave save(1);
  // A value without a name does not fail the save: it is logged, and "ERROR" is written in place
  // of a name.
  ASSERT_EQ(e.Serialize(save), LSOK);
  QOStrStream out;
  ASSERT_TRUE(save.SaveStream(out));
  std::string text(out.Data(), out.DataSize());
  EXPECT_NE(text.find("shade=\"ERROR\";"), std::string::npos) << text;
  EXPECT_TRUE(log.Has("Saving undefined enum value 7 / 2, context .shade")) << log.Text();

  E loaded;
  // The unknown name "ERROR" does not fail the load either. The member becomes INT32_MIN, so a
  // caller has to look at the value, not the result, to notice it.
  EXPECT_EQ(LoadText(text.c_str(), loaded), LSOK);
  EXPECT_EQ(static_cast<int32_t>(loaded.shade), INT32_MIN);
  EXPECT_TRUE(log.Has(".shade: Unknown enum value ERROR")) << log.Text();
}

struct Parts : SerializeClass {
  AutoArray<Part> parts;
  LSError Serialize(ParamArchive &ar) override { return ar.SerializeArray("parts", parts, 1); }
};

// Two ways of finding elements: with "items" they are looked up as Item0, Item1 and so on; without
// it they are taken in file order. Three subclasses therefore do not satisfy items=3 when one is
// called X, and the load stops at Item1.
TEST(ParamArchive, ArraysOfObjects) {
  struct Case {
    const char *text;
    LSError code;
    int size;
    const char *context;
  } cases[] = {
      // no subclass: emptied
      {"version=1;", LSOK, 0, nullptr},
      // an old file without "items": by position
      {"version=1;class parts{class A{size=1;};class B{size=2;};};", LSOK, 2, nullptr},
      {"version=1;class parts{items=2;class Item0{size=1;};class Item1{size=2;};};", LSOK, 2, nullptr},
      // a count above the entries the class holds: no allocation, the first
      // missing element named
      {"version=1;class parts{items=2000000000;class Item0{size=1;};};", LSNoEntry, 0, "parts.Item1"},
      {"version=1;class parts{items=3;class Item0{size=1;};class Item2{size=1;};class X{};};", LSNoEntry, 3,
       "parts.Item1"},
  };
  for (const Case &c : cases) {
    DebugCapture log;
    Parts p;
    // Old elements that a successful load must drop: the sizes expected are 0 and 2, not 5 or 7.
    p.parts.Resize(5);
    EXPECT_EQ(LoadText(c.text, p), c.code) << c.text;
    // Size is compared for the rows that load; the failing rows are checked by their context.
    if (c.code == LSOK) {
      EXPECT_EQ(p.parts.Size(), c.size) << c.text;
      if (c.size == 2) {
        EXPECT_EQ(p.parts[1].size, 2) << c.text;
      }
    } else {
      // A substring search, so the expected text may follow a path prefix in the full context.
      EXPECT_NE(strstr(ArchiveErrorContext().Data(), c.context), nullptr)
          << c.text << " -> " << ArchiveErrorContext().Data();
    }
  }
  // An empty array writes nothing.
  Parts empty;
  ParamArchiveSave save(1);
  ASSERT_EQ(empty.Serialize(save), LSOK);
  QOStrStream out;
  ASSERT_TRUE(save.SaveStream(out));
  EXPECT_EQ(std::string(out.Data(), out.DataSize()).find("parts"), std::string::npos);
}

TEST(ParamArchive, SaveWarningsAndEntryCount) {
  DebugCapture log;
  {
    // The inner scope destroys this archive before the check after it, which shows that an archive
    // that was saved gives no "not saved" warning. An archive destroyed without a save does give
    // it.
    ParamArchiveSave ar(1);
    EXPECT_EQ(ar.GetEntryCount(), 0);
    EXPECT_TRUE(log.Has("El/ParamArchive/paramArchive(59) : No entry count available when saving"));
    QOStrStream out;
    EXPECT_TRUE(ar.SaveStream(out));
    EXPECT_FALSE(log.Has("Warning: Archive saved twice"));
    QOStrStream again;
    // A second save still succeeds and returns true; it just adds the warning.
    EXPECT_TRUE(ar.SaveStream(again));
    EXPECT_TRUE(log.Has("Warning: Archive saved twice"));
  }
  EXPECT_FALSE(log.Has("Warning: Archive not saved"));
  { ParamArchiveSave never(1); }
  EXPECT_TRUE(log.Has("Warning: Archive not saved"));
}

TEST(ParamArchive, LoadEntryReadsItsOwnVersion) {
  ParamFile file;
  const char text[] = "class saved{version=3;a=2;};";
  ASSERT_EQ(file.ParseText(text, sizeof text - 1), LSOK);
  // The archive works on one class of a file that is already parsed. The version 3 stands inside
  // that class and not at the top of the file, so it must be read from there.
  ParamArchiveLoadEntry ar(file >> "saved");
  EXPECT_EQ(ar.GetArVersion(), 3);
  int32_t a = 0;
  EXPECT_EQ(ar.Serialize("a", a, 1), LSOK);
  EXPECT_EQ(a, 2);
}

TEST(ParamArchive, SaveExtendsALoadedBaseAndLoadsShareADatabase) {
  const char base[] = "version=2;kept=7;";
  QIStrStream in(base, sizeof base - 1);
  ParamArchiveSave save(3);
  // The base is loaded before anything is added: its kept=7 stays in the database, and the later
  // save writes it together with added. Its version 2 gives way to the archive's own 3.
  ASSERT_TRUE(save.LoadBaseStream(in));
  int32_t added = 8;
  ASSERT_EQ(save.Serialize("added", added, 1), LSOK);
  QOStrStream out;
  ASSERT_TRUE(save.SaveStream(out));
  std::string text(out.Data(), out.DataSize());

  QIStrStream back(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad first(back);
  EXPECT_EQ(first.GetArVersion(), 3);
  // Built from another archive, this one reads the same database without parsing the text again.
  ParamArchiveLoad second(first);
  int32_t kept = 0, again = 0;
  EXPECT_EQ(second.Serialize("kept", kept, 1), LSOK);
  EXPECT_EQ(second.Serialize("added", again, 1), LSOK);
  EXPECT_EQ(kept, 7);
  EXPECT_EQ(again, 8);
  // A second load starts over in a new database.
  const char other[] = "only=1;";
  QIStrStream otherIn(other, sizeof other - 1);
  // The new text replaces the database of first alone. second goes on using the old one, so it
  // still finds kept, while first reports version 0 because the new text has no version entry.
  ASSERT_TRUE(first.LoadStream(otherIn));
  EXPECT_EQ(first.GetArVersion(), 0);
  EXPECT_FALSE(first.HasMember("kept"));
  EXPECT_TRUE(second.HasMember("kept"));
}

} // namespace
