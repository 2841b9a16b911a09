// Binary configuration files: layout written, round trips, older versions,
// refusals and damaged input.

#include <gtest/gtest.h>

#include <memory>

#include <cstring>
#include <string>
#include <vector>

#include "El/ParamFile/paramBin.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "El/QStream/serializeBin.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/gccRestrictWarning.hpp"
#include "tests/El/QStream/smallBlockInputStream.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/tempDir.hpp"

namespace {

using testsupport::DebugCapture;

std::string TextOf(const ParamFile &file) {
  QOStrStream out;
  file.SaveStream(out, "\r\n");
  return std::string(out.Data() ? out.Data() : "", out.DataSize());
}

std::string BinaryOf(const ParamFile &file) {
  QOStrStream out;
  EXPECT_TRUE(ParamFileSaveBin(file, out));
  return std::string(out.Data() ? out.Data() : "", out.DataSize());
}

int LoadBytes(ParamFile &file, const std::string &bytes, ParamFileContext *context = nullptr) {
  QIStrStream in(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return ParamFileLoadBinFromStream(file, in, nullptr, nullptr, nullptr, context);
}

void Parse(ParamFile &file, const std::string &text) {
  ASSERT_EQ(file.ParseText(text.data(), text.size(), "test.cpp"), 0);
}

int32_t IntAt(const std::string &bytes, size_t pos) {
  int32_t v;
  std::memcpy(&v, bytes.data() + pos, 4);
  return v;
}

// Hand-built binary data.
struct Bytes {
  std::string s;
  Bytes &Byte(int b) {
    s.push_back(static_cast<char>(b));
    return *this;
  }
  Bytes &Int(int32_t v) {
    s.append(reinterpret_cast<const char *>(&v), 4);
    return *this;
  }
  Bytes &Float(float v) {
    s.append(reinterpret_cast<const char *>(&v), 4);
    return *this;
  }
  Bytes &Str(const char *text) {
    s.append(text, std::strlen(text) + 1);
    return *this;
  }
  Bytes &Compressed(uint32_t v) {
    QOStrStream out;
    ParamBinWriteCompressed(out, v);
    s.append(out.Data(), out.DataSize());
    return *this;
  }
  size_t Placeholder() {
    size_t at = s.size();
    Int(-1);
    return at;
  }
  void Patch(size_t at) { Patch(at, static_cast<int32_t>(s.size())); }
  void Patch(size_t at, int32_t value) { std::memcpy(&s[at], &value, 4); }
};

const char *const SampleText = "a=5;\r\n"
                               "class Base { x=\"hello\"; };\r\n"
                               "class Derived: Base { arr[]={1.5,\"s\",{2}}; };\r\n";

// The sample above in versions 2, 3 and 4: inline class bodies, text fields
// as table indices with new strings following an index equal to the size.
std::string OldSample(int version) {
  Bytes b;
  int next = 0;
  auto text = [&](const char *value) {
    if (version == 2) b.Int(next);
    else b.Compressed(static_cast<uint32_t>(next));
    ++next;
    b.Str(value);
  };
  auto count = [&](uint32_t n) {
    if (version >= 4) b.Compressed(n);
    else b.Int(static_cast<int32_t>(n));
  };
  b.Int(0x50617200).Int(version); // the version right after the magic
  text("root");
  b.Str("");
  count(3);
  b.Byte(1).Byte(2);
  text("a");
  b.Int(5);
  b.Byte(0);
  text("Base");
  b.Str("");
  count(1);
  b.Byte(1).Byte(0);
  text("x");
  text("hello");
  b.Byte(0);
  text("Derived");
  b.Str("Base");
  count(1);
  b.Byte(2);
  text("arr");
  count(3);
  b.Byte(1).Float(1.5f);
  b.Byte(0);
  text("s");
  b.Byte(3);
  count(1);
  b.Byte(2).Int(2);
  b.Int(0); // variables
  return b.s;
}

// The sample in version 7: a string table at its offset, class bodies at
// offsets written in their records.
std::string Version7Sample(int32_t badIndex = -1) {
  // Table: 0 "" 1 a 2 Base 3 x 4 hello 5 Derived 6 arr 7 s
  Bytes b;
  b.Int(0x50617200).Int(0).Int(7);
  size_t table = b.Placeholder();
  size_t variables = b.Placeholder();
  b.Compressed(0).Compressed(3); // root: no base, 3 entries
  b.Byte(1).Byte(2).Compressed(badIndex >= 0 ? static_cast<uint32_t>(badIndex) : 1).Int(5);
  b.Byte(0).Compressed(2);
  size_t baseAt = b.Placeholder();
  b.Byte(0).Compressed(5);
  size_t derivedAt = b.Placeholder();
  size_t rootEnd = b.Placeholder();
  b.Patch(baseAt);
  b.Compressed(0).Compressed(1).Byte(1).Byte(0).Compressed(3).Compressed(4);
  b.Patch(b.Placeholder());
  b.Patch(derivedAt);
  b.Compressed(2).Compressed(1).Byte(2).Compressed(6).Compressed(3);
  b.Byte(1).Float(1.5f).Byte(0).Compressed(7).Byte(3).Compressed(1).Byte(2).Int(2);
  b.Patch(b.Placeholder());
  b.Patch(rootEnd);
  b.Patch(table);
  b.Int(8);
  for (const char *s : {"", "a", "Base", "x", "hello", "Derived", "arr", "s"}) b.Str(s);
  b.Patch(variables);
  b.Int(0);
  return b.s;
}

} // namespace

TEST(ParamBin, HeaderAndCountEncoding) {
  ParamFile file;
  CT_GCC12_RESTRICT_OFF
  for (int i = 0; i < 300; ++i) file.Add(RStringB(("v" + std::to_string(i)).c_str()), int32_t(i));
  CT_GCC12_RESTRICT_ON
  std::string bin = BinaryOf(file);
  const unsigned char header[] = {0x00, 0x72, 0x61, 0x50, 0, 0, 0, 0, 8, 0, 0, 0};
  ASSERT_GE(bin.size(), 19u);
  EXPECT_EQ(std::memcmp(bin.data(), header, sizeof header), 0);
  // Root body at 16: empty base name, then the count 300.
  EXPECT_EQ(bin[16], '\0');
  EXPECT_EQ(static_cast<unsigned char>(bin[17]), 0xAC);
  EXPECT_EQ(static_cast<unsigned char>(bin[18]), 0x02);
  // The variables section (the base evaluator's count 0) closes the file.
  EXPECT_EQ(IntAt(bin, 12), static_cast<int32_t>(bin.size()) - 4);
  EXPECT_EQ(IntAt(bin, bin.size() - 4), 0);
}

TEST(ParamBin, CompressedCounts) {
  struct Case {
    uint32_t value;
    std::vector<unsigned char> bytes;
  };
  const Case cases[] = {{0, {0x00}},        {127, {0x7F}},
                        {128, {0x80, 0x01}}, {300, {0xAC, 0x02}},
                        {16384, {0x80, 0x80, 0x01}}, {0x7FFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x07}}};
  for (const Case &c : cases) {
    QOStrStream out;
    ParamBinWriteCompressed(out, c.value);
    std::string got(out.Data(), out.DataSize());
    EXPECT_EQ(got, std::string(c.bytes.begin(), c.bytes.end())) << c.value;
    QIStrStream in(got.data(), static_cast<uint32_t>(got.size()));
    uint32_t back = 1;
    EXPECT_TRUE(ParamBinReadCompressed(in, back));
    EXPECT_EQ(back, c.value);
    // Every proper prefix ends inside the count.
    for (size_t n = 0; n < got.size(); ++n) {
      QIStrStream cut(got.data(), static_cast<uint32_t>(n));
      EXPECT_FALSE(ParamBinReadCompressed(cut, back)) << c.value << " cut at " << n;
    }
  }
  // More than 31 bits, or a sixth byte, is refused.
  const unsigned char tooBig[] = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
  const unsigned char tooLong[] = {0x80, 0x80, 0x80, 0x80, 0x80, 0x00};
  uint32_t v;
  QIStrStream a(tooBig, sizeof tooBig), b(tooLong, sizeof tooLong);
  EXPECT_FALSE(ParamBinReadCompressed(a, v));
  EXPECT_FALSE(ParamBinReadCompressed(b, v));
}

TEST(ParamBin, TextBinaryTextEqualsTextText) {
  const std::string text = "num=1;\r\n"
                           "f=2.5;\r\n"
                           "empty=\"\";\r\n"
                           "s=\"with \"\"quote\"\"\";\r\n"
                           "arr[]={1,2.25,\"x\",{},{{3},\"\"}};\r\n"
                           "class Decl;\r\n"
                           "delete Gone;\r\n"
                           "class A { val=-7; class Inner { deep[]={}; }; };\r\n"
                           "class B: A { class Inner2: Inner {}; };\r\n"
                           "class C { class A: A { z=1; }; };\r\n";
  ParamFile source;
  Parse(source, text);
  // Kinds the text syntax does not make: expressions.
  source.AddEntry(new ParamValueExpression(RStringB("expr"), RStringB("1+2")));
  std::string expected = TextOf(source);

  std::string bin = BinaryOf(source);
  ParamFile loaded;
  ASSERT_EQ(LoadBytes(loaded, bin), 0);
  EXPECT_EQ(TextOf(loaded), expected);

  // Kinds survive, not only their text.
  EXPECT_TRUE((loaded >> "num")->IsIntValue());
  EXPECT_TRUE((loaded >> "f")->IsFloatValue());
  EXPECT_TRUE((loaded >> "expr")->IsExpression());
  EXPECT_TRUE((loaded >> "empty")->IsTextValue());
  const IParamArrayValue &nested = (loaded >> "arr")->operator[](4);
  EXPECT_TRUE(nested.IsArrayValue());
  EXPECT_EQ(nested.GetItemCount(), 2);
  ParamClassPtr b = loaded.GetClass("B");
  ASSERT_TRUE(b);
  ASSERT_NE(b->GetBasePointer(), nullptr);
  EXPECT_STREQ(b->GetBasePointer()->GetName().Data(), "A");
  // Inherited lookups work through the linked base.
  EXPECT_EQ((*b >> "val")->GetInt(), -7);
  // A base found in the parent's parent.
  ParamClassPtr ca = loaded.GetClass("C")->GetClass("A");
  ASSERT_NE(ca->GetBasePointer(), nullptr);
  EXPECT_EQ(ca->GetBasePointer(), loaded.GetClass("A").GetPointer());

  // Saving again gives the same bytes.
  EXPECT_EQ(BinaryOf(loaded), bin);
}

// Texts alike in length and in their first, middle and last bytes, read in
// turn, keep their own bytes; a repeated text is the bank's one block.
TEST(ParamBin, AlikeTextsStayApartAndRepeatsShareTheirBlock) {
  const char *const names[] = {"aXcYd", "aZcWd", "aXcYd", "aZcWd", "q", "aXcYd"};
  const char *const texts[] = {"kzzk", "kyyk", "kzzk", "", "kyyk", "kzzk"};
  ParamFile source;
  for (int i = 0; i < 6; ++i) {
    ParamClassPtr cls = source.AddClass(RStringB(("C" + std::to_string(i)).c_str()), true);
    cls->Add(RStringB(names[i]), RString(texts[i]));
  }
  ParamFile loaded;
  ASSERT_EQ(LoadBytes(loaded, BinaryOf(source)), 0);
  for (int i = 0; i < 6; ++i) {
    ParamClassPtr cls = loaded.GetClass(("C" + std::to_string(i)).c_str());
    ASSERT_TRUE(cls) << i;
    ASSERT_EQ(cls->GetEntryCount(), 1) << i;
    ParamEntryPtr value = cls->GetEntry(0);
    EXPECT_STREQ(value->GetName().Data(), names[i]) << i;
    EXPECT_STREQ(value->GetValueRaw().Data(), texts[i]) << i;
  }
  EXPECT_EQ(loaded.GetClass("C0")->GetEntry(0)->GetName().Data(), loaded.GetClass("C5")->GetEntry(0)->GetName().Data());
}

TEST(ParamBin, ATreeTakesItsNamesAndTextsOutOfTheBankWhenItGoes) {
  RStringBank &bank = GlobalStringBank();
  std::string bin;
  {
    ParamFile source;
    std::string text = "shared=\"kept by a holder\";\r\n";
    for (int i = 0; i < 300; ++i) {
      text += "class Unique" + std::to_string(i) + " { value=\"text" + std::to_string(i) + "\"; };\r\n";
    }
    Parse(source, text);
    bin = BinaryOf(source);
  }
  // The empty text, once interned, stays in the bank for good.
  RStringB empty("");
  const int before = bank.EntryCount();
  RStringB holder("kept by a holder");
  ParamFile loaded;
  ASSERT_EQ(LoadBytes(loaded, bin), 0);
  EXPECT_GE(bank.EntryCount(), before + 600);
  // Names of the tree are the bank's: equal to any other interned copy.
  EXPECT_EQ(loaded.GetClass("Unique7")->GetName().GetRef(), RStringB("Unique7").GetRef());
  loaded.Clear();
  EXPECT_EQ(bank.EntryCount(), before + 1);
  EXPECT_TRUE(bank.IsAbsent(bank.Find("Unique7")));
  EXPECT_TRUE(bank.IsAbsent(bank.Find("text299")));
  EXPECT_EQ(holder.RefCounter(), 2);
  // Loaded again into the same tree, the texts are interned afresh.
  ASSERT_EQ(LoadBytes(loaded, bin), 0);
  EXPECT_STREQ((*loaded.GetClass("Unique299") >> "value")->GetValue().Data(), "text299");
}

TEST(ParamBin, WhatAMergeTookFromALoadedTreeOutlivesIt) {
  // A merge may keep entries and array items of a loaded tree; the memory
  // the tree was read into must not be reused while they live.
  std::string text;
  for (int i = 0; i < 400; ++i) {
    const std::string n = std::to_string(i);
    text += "class Part" + n + " { size=" + n + "; list[]={" + n + ",\"item" + n + "\",{1.5,\"deep\"}}; };\r\n";
  }
  ParamFile source;
  Parse(source, text);
  const std::string bin = BinaryOf(source);
  const std::string expected = TextOf(source);

  ParamFile target;
  {
    auto loaded = std::make_unique<ParamFile>();
    ASSERT_EQ(LoadBytes(*loaded, bin), 0);
    target.Update(*loaded, false, true);
  }
  // Other loads fill whatever memory the first tree gave back.
  for (int round = 0; round < 3; ++round) {
    ParamFile other;
    ASSERT_EQ(LoadBytes(other, bin), 0);
  }
  EXPECT_EQ(TextOf(target), expected);
}

TEST(ParamBin, ClassBodyReadsAloneAtItsOffset) {
  ParamFile source;
  Parse(source, "class A { x=1; class Sub { y[]={2,3}; }; };\r\nclass B { w=\"w\"; };\r\n");
  std::string bin = BinaryOf(source);
  ParamFile loaded;
  ASSERT_EQ(LoadBytes(loaded, bin), 0);
  ParamClassPtr a = loaded.GetClass("A");
  ParamClassPtr b = loaded.GetClass("B");
  // Bodies are laid out one after the other: A ends where B begins.
  EXPECT_EQ(a->GetSourceOffset() + a->GetSourceSize(), b->GetSourceOffset());

  QIStrStream in(bin.data(), static_cast<uint32_t>(bin.size()));
  SerializeBinStream f(&in);
  ParamFileContext context;
  ParamClass alone(RStringB("A"));
  EXPECT_EQ(ParamBinLoadClassBody(alone, f, context, static_cast<uint32_t>(a->GetSourceOffset()),
                                  static_cast<uint32_t>(b->GetSourceOffset())),
            0);
  EXPECT_EQ((alone >> "x")->GetInt(), 1);
  EXPECT_EQ(alone.GetClass("Sub")->GetEntryCount(), 1);
  RStringB base("unset");
  EXPECT_TRUE(ParamBinReadBaseName(f, static_cast<uint32_t>(b->GetSourceOffset()), base));
  EXPECT_TRUE(base.IsEmpty());
}

TEST(ParamBin, OldVersionsLoadAndAreReported) {
  ParamFile reference;
  Parse(reference, SampleText);
  const std::string expected = TextOf(reference);
  for (int version : {2, 3, 4, 7}) {
    DebugCapture log;
    ParamFile loaded;
    std::string bytes = version == 7 ? Version7Sample() : OldSample(version);
    ASSERT_EQ(LoadBytes(loaded, bytes), 0) << version;
    EXPECT_EQ(TextOf(loaded), expected) << version;
    EXPECT_TRUE(log.Has("Config No source uses old binary format " + std::to_string(version) +
                        " - rekovelize"))
        << version;
  }
}

TEST(ParamBin, TextIndexRules) {
  // Version 7: an index equal to the table's size is a format error.
  {
    DebugCapture log;
    ParamFile loaded;
    EXPECT_EQ(LoadBytes(loaded, Version7Sample(8)), 4);
    EXPECT_TRUE(log.Has("El/ParamFile/paramFile(") && log.Has(") : FileStructure error"));
  }
  // Version 3: an index beyond the size is one too.
  {
    Bytes b;
    b.Int(0x50617200).Int(0).Int(3).Compressed(1).Str("x").Str("").Int(0);
    ParamFile loaded;
    EXPECT_EQ(LoadBytes(loaded, b.s), 4);
  }
}

TEST(ParamBin, RefusedVersionsAndNonBinaryInput) {
  for (int version : {5, 6, 1, 9}) {
    DebugCapture log;
    Bytes b;
    b.Int(0x50617200).Int(0).Int(version).Int(16).Str("").Byte(0).Int(21).Int(0);
    ParamFile loaded;
    EXPECT_EQ(LoadBytes(loaded, b.s), 3) << version;
    EXPECT_TRUE(log.Has("Bad version " + std::to_string(version) + " in ParamFile No source"));
  }
  ParamFile loaded;
  EXPECT_EQ(LoadBytes(loaded, "class A {};"), 1);
  EXPECT_EQ(LoadBytes(loaded, "\0ra"), 1);
  EXPECT_EQ(LoadBytes(loaded, ""), 1);
}

TEST(ParamBin, FilesOnDisk) {
  testsupport::TempDir dir;
  ParamFile source;
  Parse(source, SampleText);
  const std::string binName = dir / "config.bin";
  ASSERT_TRUE(ParamFileSaveBin(source, binName.c_str()));

  ParamFile loaded;
  EXPECT_TRUE(ParamFileParseBin(loaded, binName.c_str()));
  EXPECT_EQ(TextOf(loaded), TextOf(source));
  EXPECT_STREQ(loaded.GetName().Data(), binName.c_str());

  EXPECT_EQ(ParamFileLoadBin(loaded, (dir / "missing.bin").c_str()), 5);

  // Text is recognised by its magic and parsed as text.
  const std::string textName = dir.Write("config.cpp", SampleText);
  ParamFile text;
  EXPECT_TRUE(ParamFileParseBinOrTxt(text, textName.c_str()));
  EXPECT_EQ((text >> "a")->GetInt(), 5);
  EXPECT_TRUE(ParamFileParseBinOrTxt(text, binName.c_str()));
  EXPECT_EQ(TextOf(text), TextOf(source));

  // A refused version is not parsed as text.
  Bytes b;
  b.Int(0x50617200).Int(0).Int(5);
  const std::string v5 = dir.Write("v5.bin", b.s);
  DebugCapture log;
  EXPECT_FALSE(ParamFileParseBinOrTxt(text, v5.c_str()));
  EXPECT_TRUE(log.Has("Bad version 5 in ParamFile"));
}

TEST(ParamBin, UnknownRecordsAndAccess) {
  DebugCapture log;
  Bytes b;
  b.Int(0x50617200).Int(0).Int(8);
  size_t variables = b.Placeholder();
  b.Str("").Compressed(5);
  b.Byte(9);                                  // unknown record: skipped
  b.Byte(1).Byte(7).Str("odd").Str("text");   // unknown value subtype: text
  b.Byte(2).Str("arr").Compressed(1).Byte(8).Str("item");
  b.Byte(1).Byte(2).Str("access").Int(-3);    // negative access
  b.Byte(1).Byte(2).Str("after").Int(1);
  b.Patch(b.Placeholder());
  b.Patch(variables);
  b.Int(0);
  ParamFile loaded;
  ASSERT_EQ(LoadBytes(loaded, b.s), 0);
  EXPECT_TRUE(log.Has(") : Uknown entry type"));
  EXPECT_TRUE(log.Has("Unknown value type 7"));
  EXPECT_TRUE(log.Has("Unknown array value type 8"));
  EXPECT_TRUE(log.Has(") : _access>PADefault"));
  EXPECT_TRUE((loaded >> "odd")->IsTextValue());
  EXPECT_EQ(loaded.GetEntryCount(), 4);
  EXPECT_EQ(loaded.GetAccessMode(), -3);

  // A valid access value sets the class's mode.
  ParamFile source;
  Parse(source, "class Locked { access=2; v=1; };\r\nclass Upper { ACCESS=1; };\r\n");
  ParamFile back;
  ASSERT_EQ(LoadBytes(back, BinaryOf(source)), 0);
  EXPECT_EQ(back.GetClass("Locked")->GetAccessMode(), PAReadOnly);
  // The name is matched without ASCII case.
  EXPECT_EQ(back.GetClass("Upper")->GetAccessMode(), 1);
}

TEST(ParamBin, BaseThatIsALaterSiblingIsLost) {
  // Built by hand: text cannot name a base defined later.
  ParamFile source;
  ParamClassPtr a = source.AddClass(RStringB("A"));
  ParamClassPtr later = source.AddClass(RStringB("Later"));
  a->SetBase(later.GetPointer());
  ParamClassPtr b = source.AddClass(RStringB("B"));
  b->SetBase(later.GetPointer());
  std::string bin = BinaryOf(source);
  a->SetBase(nullptr);
  b->SetBase(nullptr);

  DebugCapture log;
  ParamFile loaded;
  ASSERT_EQ(LoadBytes(loaded, bin), 0);
  EXPECT_EQ(loaded.GetClass("A")->GetBasePointer(), nullptr);
  EXPECT_TRUE(log.Has("Cannot find base Later for ")) << log.Text();
  EXPECT_EQ(loaded.GetClass("B")->GetBasePointer(), loaded.GetClass("Later").GetPointer());
}

// Damaged offsets and counts fail with code 4 without reading outside the
// data.
TEST(ParamBin, DamagedStructureIsAFormatError) {
  ParamFile source;
  Parse(source, "class A { x=1; };\r\nclass B { y=2; };\r\n");
  const std::string good = BinaryOf(source);
  ParamFile probe;
  ASSERT_EQ(LoadBytes(probe, good), 0);
  const size_t aOffset = static_cast<size_t>(probe.GetClass("A")->GetSourceOffset());
  const size_t bOffset = static_cast<size_t>(probe.GetClass("B")->GetSourceOffset());
  // Record layout of the root: "" count, 0 "A" offset, 0 "B" offset, end.
  const size_t aRecord = 16 + 1 + 1 + 1 + 2;
  const size_t bRecord = aRecord + 4 + 1 + 2;
  const size_t endRecord = bRecord + 4;
  ASSERT_EQ(IntAt(good, aRecord), static_cast<int32_t>(aOffset));
  ASSERT_EQ(IntAt(good, bRecord), static_cast<int32_t>(bOffset));

  struct Case {
    const char *what;
    size_t at;
    int32_t value;
  };
  const Case cases[] = {
      {"body before the records", aRecord, 16},
      {"body beyond the data", aRecord, 0x7FFFFFF0},
      {"negative body offset", bRecord, -5},
      {"bodies out of order", bRecord, static_cast<int32_t>(aOffset)},
      {"end before the bodies", endRecord, static_cast<int32_t>(bOffset)},
      {"end beyond the data", endRecord, static_cast<int32_t>(good.size() + 10)},
      {"variables beyond the data", 12, static_cast<int32_t>(good.size() + 1)},
      {"variables inside the header", 12, 4},
  };
  for (const Case &c : cases) {
    Bytes b{good};
    b.Patch(c.at, c.value);
    ParamFile loaded;
    EXPECT_EQ(LoadBytes(loaded, b.s), 4) << c.what;
  }

  // A count larger than the bytes left.
  Bytes huge;
  huge.Int(0x50617200).Int(0).Int(8).Int(100).Str("").Compressed(0x7FFFFFFF).Byte(1);
  ParamFile loaded;
  EXPECT_EQ(LoadBytes(loaded, huge.s), 4);
}

TEST(ParamBin, NestingIsBounded) {
  // Nested arrays deeper than the bound.
  Bytes arrays;
  arrays.Int(0x50617200).Int(0).Int(8);
  size_t variables = arrays.Placeholder();
  arrays.Str("").Compressed(1).Byte(2).Str("deep").Compressed(1);
  for (int i = 0; i < ParamMaxNestingDepth + 10; ++i) arrays.Byte(3).Compressed(1);
  arrays.Byte(2).Int(1);
  arrays.Patch(arrays.Placeholder());
  arrays.Patch(variables);
  arrays.Int(0);
  ParamFile loaded;
  EXPECT_EQ(LoadBytes(loaded, arrays.s), 4);

  // Inline class bodies of an old version, deeper than the bound.
  Bytes classes;
  classes.Int(0x50617200).Int(4);
  int next = 0;
  for (int i = 0; i < ParamMaxNestingDepth + 10; ++i) {
    CT_GCC12_RESTRICT_OFF
    classes.Compressed(static_cast<uint32_t>(next++)).Str(("c" + std::to_string(i)).c_str());
    CT_GCC12_RESTRICT_ON
    classes.Str("").Compressed(1).Byte(0);
  }
  classes.Compressed(static_cast<uint32_t>(next)).Str("last").Str("").Compressed(0);
  EXPECT_EQ(LoadBytes(loaded, classes.s), 4);

  // Within the bound it loads.
  ParamFile source;
  std::string text;
  for (int i = 0; i < 50; ++i) text += "class C" + std::to_string(i) + " {";
  for (int i = 0; i < 50; ++i) text += "};";
  Parse(source, text);
  EXPECT_EQ(LoadBytes(loaded, BinaryOf(source)), 0);
}

// Every cut of a valid file loads or fails with a code; the sanitizer build
// shows that none reads outside the data.
TEST(ParamBin, EveryTruncationEndsCleanly) {
  ParamFile source;
  Parse(source, SampleText);
  std::vector<std::string> files = {BinaryOf(source), OldSample(2), OldSample(3), OldSample(4),
                                    Version7Sample()};
  DebugCapture quiet;
  for (const std::string &bin : files) {
    for (size_t n = 0; n < bin.size(); ++n) {
      // An own copy of the prefix, so that a read past it is seen.
      std::vector<char> cut(bin.begin(), bin.begin() + static_cast<std::ptrdiff_t>(n));
      QIStrStream in(cut.data(), static_cast<uint32_t>(n));
      ParamFile loaded;
      int code = ParamFileLoadBinFromStream(loaded, in);
      if (n < 4) { EXPECT_EQ(code, 1) << n; }
      // The version 8 reader needs every byte up to the variables section.
      if (&bin == &files[0] && n < static_cast<size_t>(IntAt(bin, 12))) { EXPECT_NE(code, 0) << n; }
    }
  }
}

namespace {

// Values of every kind, texts longer than a small block, an empty text,
// declarations, deletions, an access value and bases near and far.
const char *const MixedText = "access=1;\r\n"
                              "class First { n=1; t=\"one\"; };\r\n"
                              "class Gap1 {}; class Gap2 {}; class Gap3 {};\r\n"
                              "class Far: First { f=2.25; e=\"\"; };\r\n"
                              "class Near: Far { long=\"a text that runs well past any small block of the stream\";"
                              " list[]={1,-2,3.5,\"x\",{\"deep\",{4}},\"\"}; class Sub { scope=2; }; };\r\n"
                              "class Later; delete Gone;\r\n";

int LoadFrom(ParamFile &file, const std::string &bytes, uint32_t piece) {
  if (piece == 0) return LoadBytes(file, bytes);
  streamtest::SmallBlockInputStream in(bytes, piece);
  return ParamFileLoadBinFromStream(file, in);
}

} // namespace

// Texts, numbers and counts that cross the end of a block are read the
// slow way; the tree, the saved bytes and every error are those of a read
// from one block.
TEST(ParamBin, SmallBlocksReadAsOneBlockDoes) {
  ParamFile source;
  Parse(source, MixedText);
  const std::string current = BinaryOf(source);
  const std::vector<std::string> files = {current, OldSample(2), OldSample(3), OldSample(4), Version7Sample()};
  DebugCapture quiet;
  for (const std::string &bin : files) {
    ParamFile whole;
    ASSERT_EQ(LoadBytes(whole, bin), 0);
    const std::string text = TextOf(whole);
    for (uint32_t piece : {1u, 2u, 3u, 5u, 7u, 64u}) {
      SCOPED_TRACE("file " + std::to_string(&bin - files.data()) + ", blocks of " + std::to_string(piece));
      ParamFile loaded;
      ASSERT_EQ(LoadFrom(loaded, bin, piece), 0);
      EXPECT_EQ(TextOf(loaded), text);
      if (&bin == &files[0]) {
        EXPECT_EQ(BinaryOf(loaded), current);
      }
    }
  }
  // Every prefix of the current file fails (or not) alike in both reads.
  for (size_t n = 0; n < current.size(); ++n) {
    const std::string cut = current.substr(0, n);
    for (uint32_t piece : {0u, 3u, 7u}) {
      ParamFile loaded;
      EXPECT_EQ(LoadFrom(loaded, cut, piece), LoadBytes(loaded, cut)) << n << " " << piece;
    }
  }
}

// A value's name and its text may land in the reader's same slot of
// repeated texts ("alpha" and "azpza": the same length and the same first,
// middle and last bytes); the entry still gets its own name.
TEST(ParamBin, AValueKeepsItsNameWhenItsTextTakesTheSameCacheSlot) {
  ParamFile source;
  Parse(source, "alpha=\"azpza\"; azpza=\"alpha\"; class azpza_ { alpha[]={\"azpza\",\"alpha\"}; };\r\n");
  const std::string bin = BinaryOf(source);
  for (uint32_t piece : {0u, 4u}) {
    ParamFile loaded;
    ASSERT_EQ(LoadFrom(loaded, bin, piece), 0);
    EXPECT_EQ(TextOf(loaded), TextOf(source));
    ASSERT_EQ(loaded.GetEntryCount(), 3);
    EXPECT_STREQ(loaded.EntryAt(0)->GetName().Data(), "alpha");
    EXPECT_STREQ(loaded.EntryAt(0)->GetValue().Data(), "azpza");
    EXPECT_STREQ(loaded.EntryAt(1)->GetName().Data(), "azpza");
    EXPECT_STREQ(loaded.EntryAt(1)->GetValue().Data(), "alpha");
  }
}

// A base named by a binary read is an entry of the parent before the class
// itself, found however far before it; the class itself and later siblings
// are no base, and a class that is no entry of its parent takes any.
TEST(ParamBin, ABaseByNameIsAnEarlierSiblingOnly) {
  struct Case {
    const char *base;
    int self;        // the class's position among the parent's entries; -1: none
    const char *found; // null: no base
  };
  // The parent's entries: A, B, C, D, E at positions 0..4.
  const Case cases[] = {
      {"A", 4, "A"}, {"D", 4, "D"}, {"C", 2, nullptr}, {"D", 2, nullptr},
      {"E", 0, nullptr}, {"A", 0, nullptr}, {"E", -1, "E"}, {"B", -1, "B"},
      {"Missing", 3, nullptr},
  };
  DebugCapture quiet;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.base) + " from " + std::to_string(c.self));
    ParamFile file;
    std::vector<ParamClass *> classes;
    for (const char *name : {"A", "B", "C", "D", "E"}) classes.push_back(file.AddClass(RStringB(name)).GetPointer());
    ParamClass outside(RStringB("Outside"));
    ParamClass *cls = c.self >= 0 ? classes[static_cast<size_t>(c.self)] : &outside;
    if (c.self < 0) cls->SetParent(&file);
    cls->SetBaseByName(c.base);
    ParamClass *expected = nullptr;
    if (c.found) expected = file.GetClass(c.found).GetPointer();
    EXPECT_EQ(cls->GetBasePointer(), expected);
    file.ReleaseLinks();
    outside.ReleaseLinks();
  }
}

// Texts around and beyond the writer's own buffer, after other records,
// keep their place among the records: the file reads back as the tree,
// and a save to disk holds the bytes of a save to memory.
TEST(ParamBin, LongTextsKeepTheirPlaceInTheSavedRecords) {
  testsupport::TempDir dir;
  for (size_t length : {size_t(4000), size_t(4094), size_t(4095), size_t(4096), size_t(4097), size_t(70000)}) {
    SCOPED_TRACE(length);
    ParamFile source;
    source.Add(RStringB("before"), int32_t(7));
    source.Add(RStringB("long"), RString(std::string(length, 'q').c_str()));
    ParamEntryPtr array = source.AddArray(RStringB("list"));
    array->AddValue(RString(std::string(length / 2, 'r').c_str()));
    array->AddValue(1.5f);
    ParamClassPtr cls = source.AddClass(RStringB("Inner"));
    cls->Add(RStringB("t"), RString(std::string(length, 's').c_str()));
    source.Add(RStringB("after"), int32_t(9));
    const std::string bin = BinaryOf(source);
    ParamFile loaded;
    ASSERT_EQ(LoadBytes(loaded, bin), 0);
    EXPECT_EQ(TextOf(loaded), TextOf(source));
    EXPECT_EQ(BinaryOf(loaded), bin);
    const std::string path = dir / ("long" + std::to_string(length) + ".bin");
    ASSERT_TRUE(ParamFileSaveBin(source, path.c_str()));
    EXPECT_EQ(testsupport::TempDir::Read(path), bin);
  }
}

// The writer gathers its output in chunks of 2 MiB. A text of about that
// size before a class record puts the record's offset on every place around
// the end of the first chunk, and a text of several chunks runs over whole
// chunks. The saved bytes must read back as the tree and save again to the
// same bytes, in memory and on disk.
TEST(ParamBin, OffsetsAroundAndAcrossTheWritersChunksArePatched) {
  testsupport::TempDir dir;
  constexpr size_t Chunk = size_t(2) << 20;
  bool straddled = false;
  std::vector<size_t> lengths;
  for (size_t length = Chunk - 40; length <= Chunk - 26; ++length) lengths.push_back(length);
  lengths.push_back(2 * Chunk + 5);
  for (size_t length : lengths) {
    SCOPED_TRACE(length);
    ParamFile source;
    source.Add(RStringB("pad"), RString(std::string(length, 'p').c_str()));
    ParamClassPtr inner = source.AddClass(RStringB("Inner"));
    inner->Add(RStringB("v"), int32_t(3));
    ParamClassPtr deeper = inner->AddClass(RStringB("Deeper"));
    deeper->Add(RStringB("t"), RString(std::string(length / 3, 't').c_str()));
    source.AddClass(RStringB("Last"))->Add(RStringB("w"), 1.5f);
    const std::string bin = BinaryOf(source);

    // Where the offset of the first class record lies.
    const size_t record = bin.find(std::string("Inner", 6));
    ASSERT_NE(record, std::string::npos);
    const size_t offsetAt = record + 6;
    if (offsetAt < Chunk && offsetAt + 4 > Chunk) straddled = true;
    EXPECT_GT(IntAt(bin, offsetAt), static_cast<int32_t>(offsetAt));

    ParamFile loaded;
    ASSERT_EQ(LoadBytes(loaded, bin), 0);
    EXPECT_EQ(TextOf(loaded), TextOf(source));
    EXPECT_EQ(BinaryOf(loaded), bin);
    const std::string path = dir / ("mega" + std::to_string(length) + ".bin");
    ASSERT_TRUE(ParamFileSaveBin(source, path.c_str()));
    EXPECT_TRUE(testsupport::TempDir::Read(path) == bin);
  }
  // The table holds a record offset split by the chunk's end.
  EXPECT_TRUE(straddled);
}

namespace {

// Output into memory that cannot write bytes again once handed on, as a pipe:
// the writer then holds the whole file until its end.
class HeldWholeStream : public QOStrStream {
public:
  bool CanRewrite() const override { return false; }
};

} // namespace

// A file of several of the writer's chunks is handed to a stream that can
// write bytes again in pieces, while the offsets of the outermost classes
// (over more than a chunk of records) and of the class around everything
// wait for their bodies: the bytes are those of the file held whole, in
// memory and on disk, and they read back as the tree.
TEST(ParamBin, AFileHandedOnInPiecesIsTheFileHeldWhole) {
  ParamFile source;
  ParamClassPtr around = source.AddClass(RStringB("Around"));
  for (int c = 0; c < 150000; ++c) {
    ParamClassPtr cls = around->AddClass(RStringB(("Outer" + std::to_string(c)).c_str()));
    cls->Add(RStringB("v"), int32_t(c));
    cls->AddClass(RStringB("Sub"))->Add(RStringB("t"), RString(c % 7 ? "text" : "a longer text of the sub"));
  }
  source.Add(RStringB("after"), 2.5f);
  HeldWholeStream whole;
  ASSERT_TRUE(ParamFileSaveBin(source, whole));
  const std::string expected(whole.Data(), whole.DataSize());
  ASSERT_GT(expected.size(), size_t(6) << 20);
  EXPECT_TRUE(BinaryOf(source) == expected);
  testsupport::TempDir dir;
  const std::string path = (dir.Path() / "pieces.bin").string();
  ASSERT_TRUE(ParamFileSaveBin(source, path.c_str()));
  EXPECT_TRUE(testsupport::TempDir::Read(path) == expected);
  ParamFile loaded;
  ASSERT_EQ(LoadBytes(loaded, expected), 0);
  EXPECT_EQ(TextOf(loaded), TextOf(source));
}

namespace {

// The file of every text and expression, among the values and the array
// items below the class, in tree order.
void CollectValueFiles(const ParamRawArray &array, std::vector<const ParamFile *> &files) {
  for (int i = 0; i < array.Size(); ++i) {
    const IParamArrayValue *item = array.Item(i);
    if (auto *text = dynamic_cast<const ParamRawValue *>(item)) files.push_back(text->GetFile());
    else if (auto *expr = dynamic_cast<const ParamRawValueExpression *>(item)) files.push_back(expr->GetFile());
    else if (auto *nested = dynamic_cast<const ParamRawArray *>(item)) CollectValueFiles(*nested, files);
  }
}

void CollectValueFiles(const ParamClass &cls, std::vector<const ParamFile *> &files) {
  for (int i = 0; i < cls.ParamClass::GetEntryCount(); ++i) {
    const ParamEntry *entry = cls.EntryAt(i);
    if (const ParamClass *sub = entry->GetClassInterface()) CollectValueFiles(*sub, files);
    else if (auto *text = dynamic_cast<const ParamRawValue *>(entry)) files.push_back(text->GetFile());
    else if (auto *expr = dynamic_cast<const ParamRawValueExpression *>(entry)) files.push_back(expr->GetFile());
    else if (auto *array = dynamic_cast<const ParamRawArray *>(entry)) CollectValueFiles(*array, files);
  }
}

} // namespace

// Values read into an empty file take the file as they are made instead of
// by a walk after the load: every text and expression, in values, arrays
// and nested arrays, must have the file a walk gives; a file that held
// entries before is still walked; a failed load leaves its values without
// a file, as before.
TEST(ParamBin, ReadValuesHaveTheFileAWalkAfterTheLoadGives) {
  ParamFile source;
  source.Add(RStringB("text"), RString("word"));
  source.AddEntry(new ParamValueExpression(RStringB("expr"), RStringB("1+2")));
  source.Add(RStringB("number"), int32_t(4));
  ParamEntryPtr list = source.AddArray(RStringB("list"));
  list->AddValue(RString("item"));
  list->AddValue(2.5f);
  auto *raw = dynamic_cast<ParamArray *>(list.GetPointer());
  ASSERT_NE(raw, nullptr);
  raw->Append(new ParamArrayValueExpression(RStringB("2*3")));
  IParamArrayValue *nested = list->AddArrayValue();
  nested->AddValue(RString("inner"));
  nested->AddArrayValue()->AddValue(RString("deepest"));
  ParamClassPtr cls = source.AddClass(RStringB("Group"));
  cls->Add(RStringB("name"), RString("member"));
  cls->AddClass(RStringB("Sub"))->Add(RStringB("t"), RString("below"));
  const std::string bin = BinaryOf(source);
  constexpr size_t ValueCount = 8; // text, expr, four items, name, t

  {
    ParamFile loaded;
    ASSERT_EQ(LoadBytes(loaded, bin), 0);
    std::vector<const ParamFile *> files;
    CollectValueFiles(loaded, files);
    ASSERT_EQ(files.size(), ValueCount);
    for (const ParamFile *file : files) EXPECT_EQ(file, &loaded);
  }
  {
    // Held entries before the load: the walk after it gives them the file.
    ParamFile held;
    Parse(held, "old=\"x\";\r\nolder[]={\"y\"};\r\n");
    held.SetFile(nullptr);
    ASSERT_EQ(LoadBytes(held, bin), 0);
    std::vector<const ParamFile *> files;
    CollectValueFiles(held, files);
    ASSERT_EQ(files.size(), ValueCount + 2);
    for (const ParamFile *file : files) EXPECT_EQ(file, &held);
  }
  {
    // The innermost body's offset points past the end: the values read
    // before it stay, without a file.
    std::string damaged = bin;
    const size_t record = damaged.find(std::string("Sub", 4));
    ASSERT_NE(record, std::string::npos);
    const int32_t past = 0x7FFFFFF0;
    std::memcpy(&damaged[record + 4], &past, 4);
    ParamFile failed;
    ASSERT_NE(LoadBytes(failed, damaged), 0);
    std::vector<const ParamFile *> files;
    CollectValueFiles(failed, files);
    ASSERT_EQ(files.size(), ValueCount - 1);
    for (const ParamFile *file : files) EXPECT_EQ(file, nullptr);
  }
}

// Texts of every length up to 40 that agree in the bytes the reader's cache
// of repeated texts chooses a slot by (length, first, middle and last) and
// differ in one other byte, one after the other as names and as texts: each
// must read back as written, whether it is compared in words or in full and
// whether its terminator lies within the first 16 bytes or beyond.
TEST(ParamBin, TextsAlikeInTheirCacheSlotBytesReadBackApart) {
  for (size_t n = 1; n <= 40; ++n) {
    SCOPED_TRACE(n);
    std::vector<std::string> texts;
    const std::string plain(n, 'm');
    texts.push_back(plain);
    for (size_t i = 0; i < n; ++i) {
      if (i == 0 || i == n / 2 || i == n - 1) continue;
      std::string other = plain;
      other[i] = 'q';
      texts.push_back(other);
      texts.push_back(plain);
    }
    ParamFile source;
    for (size_t i = 0; i < texts.size(); ++i) {
      ParamClassPtr cls = source.AddClass(RStringB(("C" + std::to_string(i)).c_str()), true);
      cls->Add(RStringB(texts[i].c_str()), RString(texts[texts.size() - 1 - i].c_str()));
    }
    ParamFile loaded;
    ASSERT_EQ(LoadBytes(loaded, BinaryOf(source)), 0);
    for (size_t i = 0; i < texts.size(); ++i) {
      ParamClassPtr cls = loaded.GetClass(("C" + std::to_string(i)).c_str());
      ASSERT_TRUE(cls) << i;
      ASSERT_EQ(cls->GetEntryCount(), 1) << i;
      ParamEntryPtr value = cls->GetEntry(0);
      EXPECT_EQ(std::string(value->GetName().Data()), texts[i]) << i;
      EXPECT_EQ(std::string(value->GetValueRaw().Data()), texts[texts.size() - 1 - i]) << i;
    }
  }
}

// Only the first empty text of a load goes through the bank of interned
// texts; it must leave the empty text there as every empty text did, and
// every empty text and base name must read back empty.
TEST(ParamBin, EmptyTextsReadBackEmptyAndTheFirstEntersTheBank) {
  ParamFile source;
  for (int i = 0; i < 5; ++i) {
    ParamClassPtr cls = source.AddClass(RStringB(("E" + std::to_string(i)).c_str()), true);
    cls->Add(RStringB("blank"), RString(""));
    cls->Add(RStringB("word"), RString("full"));
    ParamEntryPtr list = cls->AddArray(RStringB("list"));
    list->AddValue(RString(""));
    list->AddValue(RString("x"));
  }
  const std::string bin = BinaryOf(source);
  RStringBank &bank = GlobalStringBank();
  bank.Remove("");
  ASSERT_TRUE(bank.IsAbsent(bank.Find("")));
  ParamFile loaded;
  ASSERT_EQ(LoadBytes(loaded, bin), 0);
  EXPECT_FALSE(bank.IsAbsent(bank.Find("")));
  for (int i = 0; i < 5; ++i) {
    ParamClassPtr cls = loaded.GetClass(("E" + std::to_string(i)).c_str());
    ASSERT_TRUE(cls) << i;
    EXPECT_EQ(cls->GetBasePointer(), nullptr);
    EXPECT_TRUE((*cls >> "blank")->GetValueRaw().IsEmpty());
    EXPECT_EQ((*cls >> "blank")->GetValueRaw().GetRef(), nullptr);
    EXPECT_STREQ((*cls >> "word")->GetValueRaw().Data(), "full");
    ParamEntryPtr list = *cls >> "list";
    ASSERT_EQ(list->GetSize(), 2);
    EXPECT_TRUE((*list)[0].GetValueRaw().IsEmpty());
    EXPECT_STREQ((*list)[1].GetValueRaw().Data(), "x");
  }
  EXPECT_EQ(TextOf(loaded), TextOf(source));
}

namespace {

// A value type of its own beside the tree's: an integer that reads doubled.
class DoubledInt : public ParamValueInt {
public:
  using ParamValueInt::ParamValueInt;
  int32_t GetInt() const override { return 2 * ParamValueInt::GetInt(); }
  size_t GetOwnSize() const override { return sizeof(*this); }
};

} // namespace

// The writer knows the tree's own types by their type; every other type,
// derived ones and declarations and deletions among them, must still be
// written by what the entry answers.
TEST(ParamBin, EntriesOfOtherTypesAreWrittenByWhatTheyAnswer) {
  ParamFile source;
  source.AddEntry(new DoubledInt(RStringB("twice"), int32_t(21)));
  source.Add(RStringB("plain"), int32_t(21));
  source.Add(RStringB("ratio"), 0.5f);
  source.Add(RStringB("word"), RString("text"));
  source.AddEntry(new ParamValueExpression(RStringB("expr"), RStringB("1+2")));
  source.AddEntry(new ParamClassDecl(RStringB("Declared")));
  source.AddEntry(new ParamClassDelete(RStringB("Deleted")));
  source.AddClass(RStringB("Defined"))->Add(RStringB("inner"), int32_t(5));
  ParamFile loaded;
  ASSERT_EQ(LoadBytes(loaded, BinaryOf(source)), 0);
  ASSERT_EQ(loaded.GetEntryCount(), 8);
  EXPECT_TRUE((loaded >> "twice")->IsIntValue());
  EXPECT_EQ((loaded >> "twice")->GetInt(), 42);
  EXPECT_EQ((loaded >> "plain")->GetInt(), 21);
  EXPECT_TRUE((loaded >> "ratio")->IsFloatValue());
  EXPECT_EQ((loaded >> "ratio")->GetFloat(), 0.5f);
  EXPECT_STREQ((loaded >> "word")->GetValueRaw().Data(), "text");
  EXPECT_TRUE((loaded >> "expr")->IsExpression());
  EXPECT_STREQ((loaded >> "expr")->GetValueRaw().Data(), "1+2");
  const ParamEntry *declared = loaded.EntryAt(5);
  EXPECT_TRUE(declared->IsClass() && !declared->IsDefined() && !declared->IsDelete());
  const ParamEntry *deleted = loaded.EntryAt(6);
  EXPECT_TRUE(deleted->IsClass() && deleted->IsDelete());
  ParamClassPtr defined = loaded.GetClass("Defined");
  ASSERT_TRUE(defined);
  EXPECT_TRUE(defined->IsDefined());
  EXPECT_EQ((*defined >> "inner")->GetInt(), 5);
}

namespace {
// Sets the behaviours for one scope, then the defaults again.
struct BinBehaviourScope {
  explicit BinBehaviourScope(const ParamFileBehaviour &b) { SetParamFileBehaviour(b); }
  ~BinBehaviourScope() { SetParamFileBehaviour(ParamFileBehaviour()); }
};
} // namespace

// Loaded classes of sizes around the point where a class starts hashing its
// names and around the sizes where its table grows, with names repeated in
// another case: kept, or refused and reported when the behaviour refuses
// them. Every lookup, in any case, agrees with a linear search, after the
// load and after the entries change through the other write paths.
TEST(ParamBin, LookupsOfLoadedClassesAgreeWithALinearSearch) {
  auto linear = [](const ParamClass &cls, const char *name) {
    for (int i = 0; i < cls.GetEntryCount(); ++i)
      if (stricmp(cls.EntryAt(i)->GetName().Data(), name) == 0) return i;
    return -1;
  };
  for (bool refuse : {false, true}) {
    for (int size : {1, 8, 9, 16, 17, 32, 33, 100}) {
      ParamFile source;
      ParamClassPtr built = source.AddClass(RStringB("Sized"));
      int repeated = 0;
      for (int i = 0; i < size; ++i) {
        const std::string n = std::to_string(i);
        switch (i % 4) {
        case 0: built->AddEntry(new ParamValueInt(RStringB(("Name" + n).c_str()), int32_t(i))); break;
        case 1: built->AddArray(RStringB(("name" + n).c_str()))->AddValue(int32_t(i)); break;
        case 2: built->AddClass(RStringB(("NAME" + n).c_str()), true)->Add(RStringB("v"), int32_t(i)); break;
        default: built->AddEntry(new ParamClassDecl(RStringB(("nAmE" + n).c_str()))); break;
        }
        if (i % 5 == 4) {
          built->AddEntry(new ParamValueInt(RStringB(("NAME" + std::to_string(i / 2)).c_str()), int32_t(-1)));
          ++repeated;
        }
      }
      const std::string bytes = BinaryOf(source);
      DebugCapture log;
      BinBehaviourScope scope({.refuseDuplicateEntries = refuse});
      ParamFile loaded;
      ASSERT_EQ(LoadBytes(loaded, bytes), 0);
      ParamClassPtr writable = loaded.GetClass("Sized");
      ASSERT_TRUE(writable);
      const ParamClass *cls = writable.GetPointer();
      EXPECT_EQ(cls->GetEntryCount(), size + (refuse ? 0 : repeated)) << size << " " << refuse;
      int reports = 0;
      for (size_t at = 0; (at = log.Text().find("already defined in 'Sized'", at)) != std::string::npos; ++at) ++reports;
      EXPECT_EQ(reports, refuse ? repeated : 0) << size;
      auto agree = [&](const char *stage) {
        for (int i = 0; i <= size + 1; ++i) {
          for (const char *prefix : {"name", "NAME", "nAmE", "extra"}) {
            const std::string name = prefix + std::to_string(i);
            ASSERT_EQ(cls->FindIndex(name.c_str()), linear(*cls, name.c_str()))
                << size << " " << refuse << " " << stage << " " << name;
          }
        }
      };
      agree("loaded");
      writable->Add(RStringB("name0"), int32_t(7)); // present: set in place
      writable->Add(RStringB(("Name" + std::to_string(size)).c_str()), int32_t(8));
      writable->AddArray(RStringB(("extra" + std::to_string(size)).c_str()));
      writable->AddClass(RStringB(("extra" + std::to_string(size + 1)).c_str()));
      writable->AddEntry(new ParamValueInt(RStringB(("nAmE" + std::to_string(size + 1)).c_str()), int32_t(9)));
      writable->Delete("name1");
      agree("changed");
      EXPECT_EQ((*writable >> "NAME0")->GetInt(), 7) << size;
    }
  }
}

// The objects of a tree read in a bulk scope (entries, array items, entry
// arrays and texts) take their sizes rounded to 8 bytes, so objects made one
// after another lie that far apart; a tree built so reads and frees as any.
TEST(ParamBin, ObjectsOfATreeBeingReadTakeTheirSizesInEights) {
  if (!SmallObjectPool::Pooling()) GTEST_SKIP() << "objects are heap allocations in this build";
  auto distance = [](const void *a, const void *b) {
    return static_cast<size_t>(reinterpret_cast<uintptr_t>(b) - reinterpret_cast<uintptr_t>(a));
  };
  auto sameBlock = [](const void *a, const void *b) {
    return (reinterpret_cast<uintptr_t>(a) ^ reinterpret_cast<uintptr_t>(b)) < SmallObjectPool::BlockSize;
  };
  ParamClass root(RStringB("root"));
  {
    SmallObjectPool::BulkScope bulk;
    auto *first = new ParamValueInt(RStringB("one"), 1);
    auto *second = new ParamValueFloat(RStringB("two"), 2.0f);
    auto *array = new ParamArray(RStringB("three"));
    array->ReserveValues(3);
    auto *item = new ParamArrayValueInt(4);
    auto *after = new ParamValueInt(RStringB("four"), 5);
    if (sameBlock(first, after)) {
      EXPECT_EQ(distance(first, second), sizeof(ParamValueInt));  // 24
      EXPECT_EQ(distance(second, array), (sizeof(ParamValueFloat) + 7) & ~size_t(7));
      // The item array: its size word and three items.
      EXPECT_EQ(distance(array, array->Items().Data()), ((sizeof(ParamArray) + 7) & ~size_t(7)) + 8);
      EXPECT_EQ(distance(array->Items().Data(), item), 3 * sizeof(Ref<IParamArrayValue>));
      EXPECT_EQ(distance(item, after), (sizeof(ParamArrayValueInt) + 7) & ~size_t(7));
    }
    array->Append(item);
    root.AddEntry(first);
    root.AddEntry(second);
    root.AddEntry(array);
    root.AddEntry(after);
  }
  EXPECT_EQ(root.GetEntryCount(), 4);
  EXPECT_EQ((root >> "one")->GetInt(), 1);
  EXPECT_EQ((root >> "two")->GetFloat(), 2.0f);
  EXPECT_EQ((root >> "three")->GetSize(), 1);
  EXPECT_EQ((root >> "four")->GetInt(), 5);
}
