// Configuration tree, text syntax and merging.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Memory/smallObjectPool.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/tempDir.hpp"
#include "tests/El/QStream/smallBlockInputStream.hpp"

namespace {

using testsupport::DebugCapture;

// Reads a text straight from memory and returns the result as a number: 0 is success, and 3 is
// what the broken texts in these tests give. The name is what messages and contexts show as the
// file.
int ParseString(ParamFile &file, const std::string &text, const char *name = "") {
  return file.ParseText(text.data(), text.size(), name);
}

std::string SaveString(const ParamFile &file) {
  QOStrStream out;
  // The line end is passed explicitly, so the expected texts below hold on any platform.
  file.SaveStream(out, "\r\n");
  // The data pointer may be null when nothing was written, and a std::string must not be built
  // from null.
  return std::string(out.Data() ? out.Data() : "", out.DataSize());
}

// Sets the behaviours for one scope, then the defaults again.
struct BehaviourScope {
  explicit BehaviourScope(const ParamFileBehaviour &b) { SetParamFileBehaviour(b); }
  // This sets the defaults, not the settings found on entry, so one scope inside another would end
  // the outer one's settings early.
  ~BehaviourScope() { SetParamFileBehaviour(ParamFileBehaviour()); }
};

} // namespace

TEST(ParamValues, ConversionsOfTextValues) {
  DebugCapture log;
  ParamFile file;
  file.Add(RStringB("hex"), RString("0x1F"));
  file.Add(RStringB("half"), RString("1.5"));
  file.Add(RStringB("half2"), RString("2.5"));
  file.Add(RStringB("big"), RString("3000000000"));
  file.Add(RStringB("db"), RString("db-6"));
  file.Add(RStringB("ffff"), RString("0xFFFFFFFF"));
  // The values are stored as texts and converted on each read, so the same entry can be asked for
  // as an integer and as a float.
  EXPECT_EQ((file >> "hex")->GetInt(), 31);
  EXPECT_FLOAT_EQ((file >> "hex")->GetFloat(), 31.0f);
  // An integer read of a text with a fraction rounds it and warns, since the fraction is lost.
  EXPECT_EQ((file >> "half")->GetInt(), 2);
  EXPECT_TRUE(log.Has("Warning: rounding float value 1.5"));
  EXPECT_EQ((file >> "half2")->GetInt(), 2); // halves to even
  // 3000000000 is above the largest 32-bit integer, 2147483647, and is held at that limit instead
  // of wrapping to a negative number.
  EXPECT_EQ((file >> "big")->GetInt(), 2147483647);
  // Decibels are turned into a factor: 10^(-6/20) is about 0.5012.
  EXPECT_NEAR((file >> "db")->GetFloat(), 0.5012f, 1e-4);
  // Hexadecimal digits are taken as a 32-bit pattern, so all bits set reads as -1 and is not held
  // at the upper limit as the decimal above is.
  EXPECT_EQ((file >> "ffff")->GetInt(), -1);
}

TEST(ParamValues, TrailingBlankIsEvaluatedAndNoFileReports) {
  DebugCapture log;
  ParamFile file;
  file.Add(RStringB("a"), RString(" 12"));
  file.Add(RStringB("b"), RString("12 "));
  // A blank before the number is skipped, but one after it means the text is not a plain number.
  // It then goes to the evaluator, which needs a file, and without one the value is 0.
  EXPECT_EQ((file >> "a")->GetInt(), 12);
  EXPECT_EQ((file >> "b")->GetInt(), 0);
  EXPECT_TRUE(log.Has("Cannot evaluate '12 ' - no file"));
}

TEST(ParamValues, SetInvalidFloatStoresZero) {
  DebugCapture log;
  ParamFile file;
  file.Add(RStringB("a"), RString("x"));
  (file >> "a")->SetValue(INFINITY);
  // Infinity has no text that could be read back as a number, so zero is stored in its place and
  // the call is reported.
  EXPECT_STREQ((file >> "a")->GetValueRaw().Data(), "0");
  EXPECT_TRUE(log.Has("Setting invalid value"));
}

TEST(ParamAccess, MissingMemberReportsContextAndChainsOnErrorEntry) {
  DebugCapture log;
  ParamFile file;
  // The name given here is the first part of each context in the messages below.
  ASSERT_EQ(ParseString(file, "class CfgVehicles { class Car { maxSpeed = 100; }; };", "bin\\config.cpp"), 0);
  EXPECT_EQ((file >> "CFGVEHICLES" >> "Car" >> "maxSpeed")->GetInt(), 100);
  // The message spells the class as it is stored, CfgVehicles, not as it was asked for.
  ParamEntryPtr missing = file >> "CFGVEHICLES" >> "Car" >> "nope";
  EXPECT_TRUE(log.Has("No entry 'bin\\config.cpp/CfgVehicles/Car.nope'."));
  EXPECT_TRUE(missing->IsError());
  log.Clear();
  // The failed access gave an error entry, not null, so a chain of >> can go on. Each further step
  // reports again and gives an error entry too.
  ParamEntryPtr again = missing >> "more";
  EXPECT_TRUE(again->IsError());
  EXPECT_TRUE(log.Has("No entry '"));
  // A context is the file name, the classes joined by slashes and then the member after a dot.
  EXPECT_STREQ((file >> "CfgVehicles" >> "Car")->GetContext("maxSpeed").Data(),
               "bin\\config.cpp/CfgVehicles/Car.maxSpeed");
}

TEST(ParamAccess, InheritedValueOwnersAndEnclosingClassesNotSearched) {
  ParamFile file;
  ASSERT_EQ(ParseString(file, "x = 5; class A { v = 1; }; class B: A { w = 2; };"), 0);
  ParamEntryPtr b = file >> "B";
  // Both searches find v in the base class A, but they differ in the class that the result names:
  // >> keeps the class the search began in, and FindEntry gives the class that holds the entry.
  ParamEntryPtr viaAccess = *b >> "v";
  EXPECT_EQ(viaAccess.GetClass(), b.GetPointer());
  ParamEntryPtr viaFind = b->FindEntry("v");
  EXPECT_EQ(viaFind.GetClass()->GetName(), RStringB("A"));
  // x is a member of the file around B. The search goes up through base classes, not out to the
  // enclosing ones.
  EXPECT_TRUE(b->FindEntry("x").IsNull());
  EXPECT_EQ(b->FindClassPath("A/v").GetPointer(), b.GetPointer()); // A is not a member of B
  // w is a value and no class, so the path stops at the last class it reached, B.
  EXPECT_EQ(file.FindClassPath("B/w")->GetName(), RStringB("B"));
}

TEST(ParamArrays, SetValuePastEndAndReadPastEnd) {
  DebugCapture log;
  ParamFile file;
  ParamEntryPtr arr = file.AddArray(RStringB("a"));
  arr->AddValue(RString("x"));
  arr->AddValue(RString("y"));
  // The array has two items, so setting index 4 makes it five long. The gap at 2 and 3 is filled
  // with text values.
  arr->SetValue(4, 1.0f);
  ASSERT_EQ(arr->GetSize(), 5);
  EXPECT_TRUE((*arr)[2].IsTextValue());
  EXPECT_TRUE((*arr)[4].IsFloatValue());
  // Reading past the end still returns a value to refer to. The message names the size that the
  // index would need: 5 + 1 = 6.
  const IParamArrayValue &past = (*arr)[5];
  EXPECT_TRUE(log.Has("Config: 'a' array does not have 6 entries."));
  EXPECT_STREQ(past.GetValueRaw().Data(), "");
}

TEST(ParamText, ValueKinds) {
  ParamFile file;
  // The kind follows from how a word is written. 012 is decimal 12, not octal; 1.5f has a letter
  // left over after the number and becomes a text; a quoted "12" is a text although it looks like
  // a number.
  ASSERT_EQ(ParseString(file, "a=012; b=0x1F; c=1e3; d=1.5f; e=hello world; f=\"12\"; g=db-20; h=@\"x > 1\";\n"
                              "l1[]={1,}; l2[]={,1}; l3[]={1, 2.5, \"s\", {3}, @\"e\"};"),
            0);
  struct Case {
    const char *name;
    bool isInt, isFloat, isText;
    const char *raw;
  } cases[] = {
      {"a", true, false, false, "12"},          {"b", true, false, false, "31"},
      {"c", false, true, false, "1000"},        {"d", false, false, true, "1.5f"},
      {"e", false, false, true, "hello world"}, {"f", false, false, true, "12"},
  };
  for (const Case &c : cases) {
    ParamEntryPtr e = file >> c.name;
    EXPECT_EQ(e->IsIntValue(), c.isInt) << c.name;
    EXPECT_EQ(e->IsFloatValue(), c.isFloat) << c.name;
    EXPECT_EQ(e->IsTextValue(), c.isText) << c.name;
    EXPECT_STREQ(e->GetValueRaw().Data(), c.raw) << c.name;
  }
  // The decibel form again, with a round result: 10^(-20/20) = 0.1.
  EXPECT_NEAR((file >> "g")->GetFloat(), 0.1f, 1e-6);
  // The @ before the quotes makes an expression. The raw value is the text between the quotes,
  // without the mark.
  EXPECT_TRUE((file >> "h")->IsExpression());
  EXPECT_STREQ((file >> "h")->GetValueRaw().Data(), "x > 1");
  // A comma before the closing brace adds no item, so {1,} has one. A comma right after the
  // opening brace does, so {,1} has two.
  EXPECT_EQ((file >> "l1")->GetSize(), 1);
  EXPECT_EQ((file >> "l2")->GetSize(), 2);
  ParamEntryPtr l3 = file >> "l3";
  ASSERT_EQ(l3->GetSize(), 5);
  EXPECT_TRUE((*l3)[0].IsIntValue());
  EXPECT_TRUE((*l3)[1].IsFloatValue());
  EXPECT_TRUE((*l3)[2].IsTextValue());
  EXPECT_TRUE((*l3)[3].IsArrayValue());
  EXPECT_TRUE((*l3)[4].IsExpression());
}

// Every number form a word can take, as a value and as an array item: the
// kind and the value are what ScanInt, then ScanFloat, give for the word.
TEST(ParamText, NumberWordsReadAsTheScannersReadThem) {
  // Many of these lie at an edge: -2147483649 is one below the 32-bit range, 1e39 is too large for
  // a float and 1e400 for a double. Others break off inside a number, as "1e+" and "0x" do.
  const char *words[] = {
      "7",          "-12",        "123456789",  "1234567890", "-2147483649", "0.5",     "-4.75",
      "4.75e-2",    "1e5",        "-1E+3",      "2.5e0010",   "1e39",       "1e-50",   "1e400",
      "1e-400",     "0.1e",       "1e",         "1e+",        "1.e5",       "1.",      ".5",
      "+1.5",       "5e-1x",      "0x1F",       "0XfF",       "0xFFFFFFFF", "0x123456789", "0x",
      "0xg",        "0x1g",       "-0x10",      "00x1",       "0x-1",       "0x1.5",   "1x",
      "123456789012345678901234567890.25e-20", "0.000000000000000000000000000000000000000000001",
  };
  for (const char *word : words) {
    // Each word is read three times because it ends differently each time: before a semicolon,
    // before a comma and before a closing brace.
    std::string text = std::string("v = ") + word + ";\nl[] = {" + word + ", " + word + "};\n";
    ParamFile file;
    ASSERT_EQ(ParseString(file, text), 0) << word;
    bool intValid = false, floatValid = false;
    int32_t i = ScanInt(word, intValid);
    // The order matters: a word the integer scan accepts is an integer, and the float scan is only
    // asked about the rest.
    float f = intValid ? 0 : ScanFloat(word, floatValid);
    // A word that neither scan accepts must come back unchanged as a text.
    auto check = [&](const IParamArrayValue &value, const char *where) {
      EXPECT_EQ(value.IsIntValue(), intValid) << word << where;
      EXPECT_EQ(value.IsFloatValue(), !intValid && floatValid) << word << where;
      if (intValid) EXPECT_EQ(value.GetInt(), i) << word << where;
      else if (floatValid) EXPECT_EQ(std::bit_cast<uint32_t>(value.GetFloat()), std::bit_cast<uint32_t>(f)) << word << where;
      else EXPECT_STREQ(value.GetValueRaw().Data(), word) << word << where;
    };
    ParamEntryPtr v = file >> "v";
    EXPECT_EQ(v->IsIntValue(), intValid) << word;
    EXPECT_EQ(v->IsFloatValue(), !intValid && floatValid) << word;
    if (intValid) EXPECT_EQ(v->GetInt(), i) << word;
    else if (floatValid) EXPECT_EQ(std::bit_cast<uint32_t>(v->GetFloat()), std::bit_cast<uint32_t>(f)) << word;
    else EXPECT_STREQ(v->GetValueRaw().Data(), word) << word;
    ParamEntryPtr l = file >> "l";
    ASSERT_EQ(l->GetSize(), 2) << word;
    check((*l)[0], " (item)");
    check((*l)[1], " (last item)");
  }
}

// Generated decimals of every length around the exact-double limits (15
// digits, powers of ten to 22), with and without exponents and signs: each
// array item is what ScanInt, then ScanFloat, give for its word.
TEST(ParamText, GeneratedDecimalsReadAsTheScannersReadThem) {
  // The seed is fixed, so each run makes the same 6000 words and a failure can be repeated.
  uint64_t state = 12345;
  auto next = [&state](int n) {
    // The low bits of such a generator repeat after a short period, so the number is taken from
    // the high ones.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((state >> 33) % static_cast<uint64_t>(n));
  };
  std::vector<std::string> words;
  for (int n = 0; n < 6000; ++n) {
    std::string word = next(4) == 0 ? "-" : "";
    // Up to 12 digits on each side of the point give up to 24 in all, well past the 15 that a
    // double holds exactly. The exponents below run from 0 to 39, past the limit of 22.
    int intDigits = 1 + next(12), fractionDigits = next(3) == 0 ? 0 : 1 + next(12);
    for (int d = 0; d < intDigits; ++d) word += static_cast<char>('0' + next(10));
    if (fractionDigits) word += '.';
    for (int d = 0; d < fractionDigits; ++d) word += static_cast<char>('0' + next(10));
    if (next(2)) {
      word += next(2) ? 'e' : 'E';
      int sign = next(3);
      if (sign) word += sign == 1 ? '-' : '+';
      word += std::to_string(next(40));
    }
    words.push_back(word);
  }
  std::string text = "l[] = {";
  // All words go into one array. The comma after the last one adds no item, so the size must equal
  // the number of words.
  for (const std::string &word : words) text += word + ",";
  text += "};";
  ParamFile file;
  ASSERT_EQ(ParseString(file, text), 0);
  ParamEntryPtr l = file >> "l";
  ASSERT_EQ(l->GetSize(), static_cast<int>(words.size()));
  for (size_t n = 0; n < words.size(); ++n) {
    const char *word = words[n].c_str();
    const IParamArrayValue &item = (*l)[static_cast<int>(n)];
    bool valid = false;
    int32_t i = ScanInt(word, valid);
    // Only words without a point or an exponent can pass the integer scan. The others fall through
    // to the float check.
    if (valid) {
      EXPECT_TRUE(item.IsIntValue()) << word;
      EXPECT_EQ(item.GetInt(), i) << word;
      continue;
    }
    float f = ScanFloat(word, valid);
    // Each generated word is a valid number by its making. A refusal by both scanners would be an
    // error of its own, not a text value.
    ASSERT_TRUE(valid) << word;
    EXPECT_TRUE(item.IsFloatValue()) << word;
    // The bits are compared, so a result that is off in the last place, or a zero with the wrong
    // sign, is caught.
    EXPECT_EQ(std::bit_cast<uint32_t>(item.GetFloat()), std::bit_cast<uint32_t>(f)) << word;
  }
}

// Items of arrays over the growth step, nested at every depth, with sibling
// arrays at one depth, and arrays left by an error: each array holds its
// items in their order and, once read, storage for exactly those.
TEST(ParamText, ArrayItemsKeepTheirOrderAndTheArrayItsExactStorage) {
  std::string many = "many[] = {";
  // Every third number gets a fraction, so the array mixes floats and integers: 0.5, 1, 2, 3.5 and
  // so on. With the text at the end it has 71 items.
  for (int n = 0; n < 70; ++n) many += std::to_string(n) + (n % 3 == 0 ? ".5" : "") + ",";
  many += "\"end\"};\n";
  std::string text = many +
                     "nest[] = {1, {2, {3, {4, {}}, 5}, 6}, {7}, 8, {\"a\", {9, 10}}};\n"
                     "class A { first[] = {1, 2}; second[] = {{3}, {4, 5}}; };\n"
                     "empty[] = {};\n";
  ParamFile file;
  ASSERT_EQ(ParseString(file, text), 0);
  // A lambda cannot call itself by name, so it is handed to itself as the second argument to go
  // down into nested arrays.
  auto items = [](const IParamArrayValue *value, auto &self) -> std::string {
    std::string out = "{";
    for (int n = 0; n < value->GetItemCount(); ++n) {
      const IParamArrayValue *item = (*value)[n];
      if (n) out += ",";
      out += item->IsArrayValue() ? self(item, self) : std::string(item->GetValueRaw().Data());
    }
    return out + "}";
  };
  auto array = [&](ParamEntryPtr entry) {
    auto *raw = dynamic_cast<ParamArray *>(entry.GetPointer());
    EXPECT_NE(raw, nullptr);
    if (!raw) return std::string();
    // Equal capacity and size mean that no spare room from growing is left once the array has been
    // read.
    EXPECT_EQ(raw->Items().MaxSize(), raw->Items().Size());
    // The same check goes down into each nested array, since these are stored on their own and
    // could each keep spare room.
    std::function<void(const ParamRawArray &)> exact = [&](const ParamRawArray &a) {
      EXPECT_EQ(a.Items().MaxSize(), a.Items().Size());
      for (int n = 0; n < a.Size(); ++n)
        if (auto *nested = dynamic_cast<const ParamArrayValueArray *>(a.Item(n))) exact(*nested);
    };
    exact(*raw);
    std::string out = "{";
    for (int n = 0; n < raw->Size(); ++n) {
      const IParamArrayValue *item = raw->Item(n);
      if (n) out += ",";
      out += item->IsArrayValue() ? items(item, items) : std::string(item->GetValueRaw().Data());
    }
    return out + "}";
  };
  std::string expectedMany = "{";
  for (int n = 0; n < 70; ++n) expectedMany += std::to_string(n) + (n % 3 == 0 ? ".5" : "") + ",";
  // The quotes mark the last item as a text and are not part of its value.
  expectedMany += "end}";
  EXPECT_EQ(array(file >> "many"), expectedMany);
  EXPECT_EQ(array(file >> "nest"), "{1,{2,{3,{4,{}},5},6},{7},8,{a,{9,10}}}");
  EXPECT_EQ(array((file >> "A") >> "first"), "{1,2}");
  EXPECT_EQ(array((file >> "A") >> "second"), "{{3},{4,5}}");
  EXPECT_EQ(array(file >> "empty"), "{}");

  // An error inside a nested array: the read stops there with its message,
  // and a read after it reads its arrays whole.
  {
    DebugCapture log;
    ParamFile broken;
    // After {3} closes, a comma or a brace has to follow, but a 4 does. The read gives up two
    // arrays deep, with items collected at each level.
    EXPECT_EQ(ParseString(broken, "a[] = {1, {2, {3} 4}, 6};"), 3);
    EXPECT_TRUE(log.Has("'4' encountered instead of ','")) << log.Text();
  }
  ParamFile again;
  ASSERT_EQ(ParseString(again, "b[] = {1, {2, {3}}, 4};"), 0);
  EXPECT_EQ(array(again >> "b"), "{1,{2,{3}},4}");
}

// An array read on its own, outside a file's read, into an array that
// already holds items: the items follow them and the storage is exact.
TEST(ParamText, ArrayBodyReadIntoAnArrayWithItems) {
  ParamArrayValueArray array;
  array.AppendInt(1);
  array.AppendInt(2);
  std::string text = "{3, {4}, 5.5, \"six\"}";
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ASSERT_EQ(ParseArrayBody(array, in, nullptr), LSOK);
  // Two items were there and four are read, the nested {4} counting as one. The first one read is
  // therefore at index 2.
  ASSERT_EQ(array.Size(), 6);
  EXPECT_EQ(array.Items().MaxSize(), 6);
  EXPECT_EQ(array.Item(2)->GetInt(), 3);
  EXPECT_TRUE(array.Item(3)->IsArrayValue());
  EXPECT_EQ(array.Item(4)->GetFloat(), 5.5f);
  EXPECT_STREQ(array.Item(5)->GetValueRaw().Data(), "six");
}

TEST(ParamText, Errors) {
  // A null message means that only the result is compared. The others are searched for as part of
  // the log, so what stands before or after them does not matter.
  struct Case {
    const char *text;
    int result;
    const char *message;
  } cases[] = {
      {"class A { x 1; };", 3, "'/A.x': '1' encountered instead of '='"},
      {"list[] += {1};", 3, "Config: .list: '+' encountered instead of '='"},
      {"class A: B {};", 3, ".A: Undefined base class 'B'"},
      {"class A { x = 1;", 3, "/A/: Missing '}'"},
      {"a = 1 2;\n", 0, nullptr}, // "1 2" is one word: a text
      {"a = x", 3, "encountered instead of ';'"},
      {"}\nb = 1;", 3, "some input after EndOfFile."},
      {"} ; ;", 0, nullptr},
      {"l[] = {1, 2", 3, "EOF encountered."},
  };
  for (const Case &c : cases) {
    DebugCapture log;
    ParamFile file;
    // Each case reads into a new file with a new log, so neither entries nor messages of an
    // earlier case can make a later one pass.
    EXPECT_EQ(ParseString(file, c.text), c.result) << c.text;
    if (c.message) { EXPECT_TRUE(log.Has(c.message)) << c.text << "\n" << log.Text(); }
  }
}

TEST(ParamText, WarningsAndDuplicates) {
  DebugCapture log;
  ParamFile file;
  // Four slips in one text, and the result is still 0. These are reported and repaired, unlike the
  // errors in the test above.
  ASSERT_EQ(ParseString(file, "class A { x = 1 };\nclass B { y = \"q\" z = 2; };\nv = 1; v = 2;\nw = abc\n"), 0);
  EXPECT_TRUE(log.Has("'/A.x': Missing ';' prior '}'"));
  EXPECT_TRUE(log.Has("'/B.y': Missing ';' at the end of line"));
  EXPECT_TRUE(log.Has(".v: Member already defined."));
  // The second v is reported and dropped, so the first value stays.
  EXPECT_EQ((file >> "v")->GetInt(), 1);
  // The line end closes the value when its semicolon is missing.
  EXPECT_STREQ((file >> "w")->GetValueRaw().Data(), "abc");
  EXPECT_EQ((file >> "B" >> "z")->GetInt(), 2);
}

// Read classes of every size around the point where a class starts hashing
// its names: every statement kind, names repeated in another case (refused
// and reported), "access"; then the entries change through the other write
// paths. Every lookup, in any case, agrees with a linear search.
TEST(ParamText, LookupsOfReadClassesAgreeWithALinearSearch) {
  auto linear = [](const ParamClass &cls, const char *name) {
    for (int i = 0; i < cls.GetEntryCount(); ++i)
      if (stricmp(cls.EntryAt(i)->GetName().Data(), name) == 0) return i;
    return -1;
  };
  for (int size : {1, 8, 9, 10, 17, 40}) {
    std::string text = "class Sized {\n";
    int repeated = 0;
    // The kinds of statement take turns. A declared class and a delete each make an entry too, so
    // the count after reading is simply size, plus one for the access entry.
    for (int i = 0; i < size; ++i) {
      const std::string n = std::to_string(i);
      switch (i % 6) {
      case 0: text += "Name" + n + " = " + n + ";\n"; break;
      case 1: text += "name" + n + "[] = {1, \"t\"};\n"; break;
      case 2: text += "class NAME" + n + " { v = 1; };\n"; break;
      case 3: text += "class nAmE" + n + ";\n"; break;
      case 4: text += "delete Name" + n + ";\n"; break;
      default: text += "name" + n + " = \"text\";\n"; break;
      }
      // Round 3 repeats name1 and round 7 repeats name3. The name is always from an earlier round,
      // so each repeat must be refused and adds no entry.
      if (i % 4 == 3) {
        text += "NAME" + std::to_string(i / 2) + " = -1;\n";
        ++repeated;
      }
      if (i == 5) text += "Access = 0;\n";
    }
    text += "};\n";
    DebugCapture log;
    ParamFile file;
    ASSERT_EQ(ParseString(file, text), 0) << text;
    ParamClassPtr writable = file.GetClass("Sized");
    const ParamClass *cls = writable.GetPointer();
    ASSERT_NE(cls, nullptr);
    // The access line is written in round 5, so only sizes above 5 have it as an extra entry.
    EXPECT_EQ(cls->GetEntryCount(), size + (size > 5 ? 1 : 0)) << text;
    int reports = 0;
    // Counts the reports by searching on from one past the last hit. The number must match the
    // repeats exactly: none missed, and none for a name that is new.
    for (size_t at = 0; (at = log.Text().find("Member already defined.", at)) != std::string::npos; ++at) ++reports;
    EXPECT_EQ(reports, repeated) << text;
    auto agree = [&](const char *stage) {
      for (int i = 0; i <= size; ++i) {
        for (const char *prefix : {"name", "NAME", "nAmE"}) {
          // The name with number size is not in the class after reading, so that stage checks a
          // miss as well. After the changes below the same name is there.
          const std::string name = prefix + std::to_string(i);
          ASSERT_EQ(cls->FindIndex(name.c_str()), linear(*cls, name.c_str())) << size << " " << stage << " " << name;
        }
      }
      // Small classes have no access entry, and then both searches must give -1.
      ASSERT_EQ(cls->FindIndex("ACCESS"), linear(*cls, "access")) << size << " " << stage;
    };
    agree("read");
    writable->Add(RStringB("name0"), int32_t(7)); // present: set in place
    writable->Add(RStringB(("Name" + std::to_string(size)).c_str()), int32_t(8));
    writable->AddArray(RStringB(("extra" + std::to_string(size)).c_str()));
    // For size 1 this removes the entry added two lines above. For the larger sizes it removes the
    // array from round 1 and moves all entries after it.
    writable->Delete("name1");
    agree("changed");
    EXPECT_EQ((*writable >> "NAME0")->GetInt(), 7) << size;
  }
}

TEST(ParamText, LineDirectivesSetTheReportedPosition) {
  DebugCapture log;
  ParamFile file;
  EXPECT_EQ(ParseString(file, "#line 40 \"cfg\\models.hpp\"\na = 1;\nb ? 2;\n"), 3);
  EXPECT_TRUE(log.Has("File cfg\\models.hpp, line 41: '.b': '?' encountered instead of '='")) << log.Text();
}

TEST(ParamText, LineDirectivesAtTheLimitsOfTheNumberRange) {
  // Numbers beyond 32 bits clamp; neither end may overflow the line count.
  DebugCapture log;
  ParamFile low;
  EXPECT_EQ(ParseString(low, "#line -99999999999 \"a.hpp\"\nb ? 2;\n"), 3);
  // b stands on the line right after the directive. Its number is reported as one above the lowest
  // 32-bit integer, -2147483648, so the count has not wrapped to the positive end.
  EXPECT_TRUE(log.Has("File a.hpp, line -2147483647: ")) << log.Text();
  ParamFile high;
  // b is two lines below the directive here. The count was already at the largest number and has
  // to stay there, as one more step would wrap it to a negative line.
  EXPECT_EQ(ParseString(high, "#line 99999999999 \"a.hpp\"\nx = 1;\nb ? 2;\n"), 3);
  EXPECT_TRUE(log.Has("File a.hpp, line 2147483647: ")) << log.Text();
}

TEST(ParamText, StringsWithQuotesAndLineContinuation) {
  ParamFile file;
  // Two quotes inside a string stand for one. Outside the quotes, a backslash and n between two
  // strings join them with a line feed.
  ASSERT_EQ(ParseString(file, "t = \"He said \"\"hi\"\"\"; u = \"one\" \\n \"two\";"), 0);
  EXPECT_STREQ((file >> "t")->GetValueRaw().Data(), "He said \"hi\"");
  EXPECT_STREQ((file >> "u")->GetValueRaw().Data(), "one\ntwo");
  // Saving writes the line feed back in the joined form, so the saved text can be read again and
  // stays on one line.
  EXPECT_NE(SaveString(file).find("u=\"one\" \\n \"two\";"), std::string::npos);
}

// Words are taken in runs: each run ends where the byte-by-byte reading
// would have stopped (terminators, quotes, line ends).
TEST(ParamText, WordsEndAtTheirTerminatorsAndLineEnds) {
  DebugCapture log;
  ParamFile file;
  // Blanks inside an unquoted word belong to it and those at its end do not: "one two", a tab and
  // a blank before the semicolon read as "one two".
  ASSERT_EQ(ParseString(file, "a = one two\t ;\nb[] = {x y , \"q\"\"r\",z};\nName_1 = \"s t\";\n"
                              "c = \"ab\ncd\";\nd = e f\n"),
            0);
  EXPECT_STREQ((file >> "a")->GetValueRaw().Data(), "one two");
  ParamEntryPtr b = file >> "b";
  ASSERT_EQ(b->GetSize(), 3);
  EXPECT_STREQ((*b)[0].GetValueRaw().Data(), "x y");
  EXPECT_STREQ((*b)[1].GetValueRaw().Data(), "q\"r");
  EXPECT_STREQ((*b)[2].GetValueRaw().Data(), "z");
  EXPECT_STREQ((file >> "Name_1")->GetValueRaw().Data(), "s t");
  // A line end inside quotes is reported but does not end the string. It stays in the text, and
  // the read goes on to the closing quote.
  EXPECT_TRUE(log.Has("Config: End of line encountered after ab")) << log.Text();
  EXPECT_STREQ((file >> "c")->GetValueRaw().Data(), "ab\ncd");
  // Without quotes the line end does stop the word, and the missing semicolon is reported.
  EXPECT_TRUE(log.Has("'.d': Missing ';' at the end of line")) << log.Text();
  EXPECT_STREQ((file >> "d")->GetValueRaw().Data(), "e f");
}

TEST(ParamText, WordsReadFromOneBlockAsFromSmallBlocks) {
  // A word read whole from the stream's block must read as the same bytes
  // handed out a few at a time: word, quoting, result, messages, where the
  // read stops and what follows.
  const char *texts[] = {
      "  one two\t ;rest",   "\"s \"\"t\"\" \"  ;x", "\"a\" \\n \"b\";", "\"a\" \\t \"b\";", "\"ab\ncd\";",
      "\"ab\rcd\";",        "x y\n;",             "x y\r\n;",            "\"x\"",              "x",
      ";",                    "",                    "\n\t y ,z",           "\"q\"  \n  x",      "\"\"",
      "\"\"\"\"}",            "1, 2",                "{1}",                  "a}b",                  "\"open",
      "\"x\" \\",            "\x01\xff;",           "  \"\"\"q\"\"\"\t\n;", "w\tw\t;",            "e\n#line 5 \"f\"\n;"};
  // The set of terminators decides where an unquoted word ends, so the same bytes can give
  // different words. "1, 2" is one word for the first set and stops at the comma for the second.
  const char *terminators[] = {";}\n\r", ",;}", ";\n\r"};
  for (const char *text : texts) {
    const std::string bytes(text);
    for (const char *term : terminators) {
      DebugCapture log;
      QIStrStream whole(bytes.data(), static_cast<uint32_t>(bytes.size()));
      std::string word;
      bool quoted = false;
      bool found = GetParamWord(whole, word, term, &quoted);
      const std::string messages = log.Text();
      // The position and the next byte are part of the result. A read from a whole block that went
      // too far would spoil the statement after the word, even if the word itself were right.
      const uint32_t end = whole.TellG();
      const int next = whole.GetChar();
      for (uint32_t blockSize : {1u, 2u, 3u}) {
        // The messages of the first read have been copied already. The log is emptied so that each
        // block size is compared by its own messages only.
        log.Clear();
        // Blocks of one to three bytes split what belongs together, such as a doubled quote, a
        // backslash with its letter or a carriage return with its line feed, so the reader has to
        // look across the end of a block.
        streamtest::SmallBlockInputStream pieces(bytes, blockSize);
        std::string pieceWord;
        bool pieceQuoted = false;
        EXPECT_EQ(GetParamWord(pieces, pieceWord, term, &pieceQuoted), found) << text << blockSize;
        EXPECT_EQ(pieceWord, word) << text << blockSize;
        EXPECT_EQ(pieceQuoted, quoted) << text << blockSize;
        EXPECT_EQ(log.Text(), messages) << text << blockSize;
        EXPECT_EQ(pieces.TellG(), end) << text << blockSize;
        EXPECT_EQ(pieces.GetChar(), next) << text << blockSize;
      }
    }
  }
}

TEST(ParamText, TextsReadFromOneBlockAsFromSmallBlocks) {
  // Whole configurations, good and broken: names, keywords and values read
  // from one block must give the tree, result and messages that the same
  // bytes handed out a few at a time give.
  const char *texts[] = {
      "class A\n{\n\tx = 1;\n\ts = \"t \"\"u\"\"\";\n\tl[] = {1, 2.5, \"v\", {w, 3}};\n};\nclass B: A { y = z q; };\n",
      "class A { delete b; class C; enum { E, F = 4 }; n = E; };\n",
      "a = 1\nb = 2;\nc = \"x\"\nd = \"p\" \\n \"q\";\n",
      "class A { x = 1; x = 2; };\nclass A : Missing {};",
      "class A { v[] = {1, 2,\n 3,}; w[]= {};\n",
      "class _1 {\r\n\tk_2 = 3;\r\n\tm = \"n\";\r\n};\r\n",
      "x = @1+2;\nclass Q { access = 1; y[] = {@2, \"\"}; };\n#line 7 \"o.cpp\"\nz = 1 }",
      "class A { b = \"unterminated\n; };",
      "class { x = 1; };",
      "v = 1;; ;\n  class  Spaced\t:\tv { };",
  };
  for (const char *text : texts) {
    const std::string bytes(text);
    DebugCapture log;
    ParamFile whole;
    QIStrStream wholeIn(bytes.data(), static_cast<uint32_t>(bytes.size()));
    const LSError result = whole.ParseStream(wholeIn);
    // The tree is compared through its saved text. For the broken texts this is the part read
    // before the error, which must not depend on the blocks either.
    const std::string messages = log.Text(), saved = SaveString(whole);
    // With blocks of 1, 3 and 7 bytes, keywords such as "class" and "delete" are cut at different
    // places.
    for (uint32_t blockSize : {1u, 3u, 7u}) {
      log.Clear();
      ParamFile pieces;
      streamtest::SmallBlockInputStream piecesIn(bytes, blockSize);
      EXPECT_EQ(pieces.ParseStream(piecesIn), result) << text << blockSize;
      EXPECT_EQ(log.Text(), messages) << text << blockSize;
      EXPECT_EQ(SaveString(pieces), saved) << text << blockSize;
    }
  }
}

TEST(ParamText, SaveFormatAndFloatFormats) {
  const char *text = "class A { x = 1; s = \"He said \"\"hi\"\"\"; f = 0.1; l[] = {1,2,3}; };";
  {
    ParamFile file;
    ASSERT_EQ(ParseString(file, text), 0);
    // The saved form is fixed byte for byte: a tab for each level, no blanks around the equals
    // sign or after commas, and inner quotes doubled again.
    EXPECT_EQ(SaveString(file),
              "class A\r\n{\r\n\tx=1;\r\n\ts=\"He said \"\"hi\"\"\";\r\n\tf=0.1;\r\n\tl[]={1,2,3};\r\n};\r\n");
  }
  {
    // The default writes the short form 0.1, and this setting always writes six decimals. The
    // scope ends with the block, so the setting does not reach other tests.
    BehaviourScope scope({.floatFormat = ParamFloatFormat::Fixed6});
    ParamFile file;
    ASSERT_EQ(ParseString(file, text), 0);
    EXPECT_NE(SaveString(file).find("\tf=0.100000;\r\n"), std::string::npos);
  }
}

TEST(ParamText, ValueEndAndEndOfInputBehaviours) {
  struct Case {
    bool valueEndsAtBrace;
    bool endOfInputClosesClasses;
    const char *text;
    LSError result;
    const char *value; // of A.x as written
    bool missingBrace; // "Missing '}'" reported (as an error or a warning)
  } cases[] = {
      {true, false, "class A { x = 1 };", LSOK, "x=1;", false},
      {false, false, "class A { x = 1 };", LSStructure, "x=\"1 }\";", true},
      {false, true, "class A { x = 1 };", LSOK, "x=\"1 }\";", true},
      {true, false, "class A { x = 1;", LSStructure, "x=1;", true},
      {true, true, "class A { x = 1;", LSOK, "x=1;", true},
  };
  // When the brace does not end a value, "1 }" up to the semicolon is the text and the class has
  // lost its brace. The end of input then either fails the read or, with the second setting,
  // closes the class. The missing brace is reported in both cases.
  for (const Case &c : cases) {
    DebugCapture log;
    BehaviourScope scope({.valueEndsAtBrace = c.valueEndsAtBrace, .endOfInputClosesClasses = c.endOfInputClosesClasses});
    ParamFile file;
    EXPECT_EQ(ParseString(file, c.text), c.result) << c.text << " " << c.valueEndsAtBrace << c.endOfInputClosesClasses;
    // The entry is looked for even when the read fails: what was read before the error stays in
    // the file. The tab in front makes sure that it was saved inside the class.
    EXPECT_NE(SaveString(file).find(std::string("\t") + c.value), std::string::npos) << c.text << "\n"
                                                                                      << SaveString(file);
    EXPECT_EQ(log.Has("A/: Missing '}'"), c.missingBrace) << c.text << " " << c.endOfInputClosesClasses;
  }
}

TEST(ParamClassTree, RefusingRepeatedNamesKeepsTheFirstEntry) {
  // Without the setting two classes whose names differ in case only can both be added. With it the
  // second AddClass gives null and a message, so callers have to check what they get back.
  for (bool refuse : {false, true}) {
    DebugCapture log;
    BehaviourScope scope({.refuseDuplicateEntries = refuse});
    ParamFile file;
    ParamClassPtr first = file.AddClass("Hints", true);
    ParamClassPtr second = file.AddClass("hints", true);
    ASSERT_TRUE(first);
    EXPECT_EQ(file.GetEntryCount(), refuse ? 1 : 2);
    EXPECT_EQ(second.IsNull(), refuse) << "a refused class is not handed out";
    EXPECT_EQ(log.Has("Config: 'hints' already defined in"), refuse) << log.Text();
  }
}

TEST(ParamText, ParseSaveParseGivesAnEqualTree) {
  const char *text =
      "enum { Red, Green = 5, Blue };\n"
      "class Base { access = 1; };\n"
      "class CfgX { class Base2; delete Old; class D: Base { a = 1; b = 2.5; c = \"t\"; e = @\"1+2\";\n"
      "  l[] = {1, \"s\", {2, {3, \"\"}}, @\"x\"}; empty[] = {}; }; };\n";
  ParamFile first;
  ASSERT_EQ(ParseString(first, text), 0);
  std::string saved = SaveString(first);
  // Equal trees are shown by a round trip: the saved text is read into a new file, and saving that
  // one must give the same text again.
  ParamFile second;
  ASSERT_EQ(ParseString(second, saved), 0) << saved;
  EXPECT_EQ(SaveString(second), saved);
  // The four items are a number, a text, a nested array and an expression. The nested one counts
  // once, whatever it holds.
  EXPECT_EQ((second >> "CfgX" >> "D" >> "l")->GetSize(), 4);
  EXPECT_EQ((second >> "CfgX" >> "D")->GetAccessMode(), PAAddOnly); // from its base
}

TEST(ParamText, DeepNestingFailsAsSyntaxError) {
  DebugCapture log;
  std::string classes, arrays = "a[]=";
  // A reader that calls itself for each level would run out of stack on 100000 of them. The depth
  // limit turns this into an ordinary error with a message, for classes and for arrays alike.
  for (int i = 0; i < 100000; ++i) classes += "class C{";
  for (int i = 0; i < 100000; ++i) arrays += "{";
  ParamFile file;
  EXPECT_EQ(ParseString(file, classes), 3);
  EXPECT_EQ(ParseString(file, arrays), 3);
  EXPECT_TRUE(log.Has("Nesting too deep"));
}

TEST(ParamText, ParseFromFileAndSave) {
  testsupport::TempDir dir;
  std::string path = dir.Write("My Folder/config.cpp", "class A\r\n{\r\n\tx=1;\r\n};\r\n");
  ParamFile file;
  // A file that is not there counts as success and not as an error, so a caller cannot tell from
  // the result that nothing was read.
  EXPECT_EQ(file.Parse((dir.Path().string() + "/missing.cpp").c_str()), 0);
  ASSERT_EQ(file.Parse(path.c_str()), 0);
  EXPECT_EQ((file >> "A" >> "x")->GetInt(), 1);
  std::string out = dir / "out.cpp";
  ASSERT_EQ(file.Save(out.c_str()), 0);
  // The text was written in the exact form that saving uses, so reading and saving must give back
  // the same bytes.
  EXPECT_EQ(testsupport::TempDir::Read(out), "class A\r\n{\r\n\tx=1;\r\n};\r\n");
}

TEST(ParamMerge, ReplacedValuesMoveToTheEnd) {
  ParamFile dst, src;
  ASSERT_EQ(ParseString(dst, "class A { x = 1; y = 3; };"), 0);
  ASSERT_EQ(ParseString(src, "class A { x = 2; };"), 0);
  // The merge does not change x in place. The old entry goes and the new one is added at the end,
  // so y moves from position 1 to 0.
  dst.Update(src);
  ParamEntryPtr a = dst >> "A";
  ASSERT_EQ(a->GetEntryCount(), 2);
  EXPECT_STREQ(a->GetEntry(0)->GetName().Data(), "y");
  EXPECT_STREQ(a->GetEntry(1)->GetName().Data(), "x");
  EXPECT_EQ((a >> "x")->GetInt(), 2);
  bool changed = false;
  // The two classes already agree on x by now, and merging them once more returns false.
  EXPECT_FALSE(a->GetClassInterface()->UpdateInternal(*(src >> "A")->GetClassInterface(), changed, true, false));
}

TEST(ParamMerge, ReloadsAndMergesRaiseTheChangeCount) {
  // Values derived from a file are read again when its count moved: every
  // way of replacing or merging the tree moves it.
  ParamFile file, src;
  ASSERT_EQ(ParseString(src, "class A { x = 2; };"), 0);
  // The lambdas capture nothing, so they can be kept as plain function pointers. What they need
  // comes in as arguments.
  const struct {
    const char *what;
    void (*change)(ParamFile &file, const ParamFile &src);
  } cases[] = {
      {"a parse", [](ParamFile &f, const ParamFile &) { (void)ParseString(f, "class A { x = 1; };"); }},
      {"a clear", [](ParamFile &f, const ParamFile &) { f.Clear(); }},
      {"a merge into the file", [](ParamFile &f, const ParamFile &s) { f.Update(s); }},
      {"a merge into a class of it",
       [](ParamFile &f, const ParamFile &s) {
         (f >> "A")->GetClassInterface()->Update(*(s >> "A")->GetClassInterface());
       }},
  };
  for (const auto &c : cases) {
    // The case that clears the file leaves no class A for the ones after it, so A is read again
    // whenever it is missing.
    if (!file.FindEntry("A")) {
      ASSERT_EQ(ParseString(file, "class A { x = 1; };"), 0);
    }
    // The count is taken after A has been put back, so that this read cannot pass for the change
    // under test.
    const uint32_t before = file.GetChangeCount();
    c.change(file, src);
    EXPECT_NE(file.GetChangeCount(), before) << c.what;
  }
  // Reading leaves it.
  const uint32_t before = file.GetChangeCount();
  (void)file.FindEntry("A");
  // A lookup must not move the count, or everything derived from the file would be read again for
  // nothing.
  EXPECT_EQ(file.GetChangeCount(), before);
}

TEST(ParamMerge, DeleteOfReferencedClassIsRefused) {
  DebugCapture log;
  ParamFile dst, src;
  ASSERT_EQ(ParseString(dst, "class B { v = 1; }; class C: B {}; class Free {};"), 0);
  // Both deletes are in one merge. B is the base of C and has to stay, while Free has no class
  // derived from it and goes. The refusal of one does not stop the other.
  ASSERT_EQ(ParseString(src, "delete B; delete Free;"), 0);
  dst.Update(src);
  EXPECT_TRUE(log.Has("Cannot delete class B, it is referenced somewhere (used as a base class probably)."));
  EXPECT_FALSE(dst.FindEntry("B").IsNull());
  EXPECT_TRUE(dst.FindEntry("Free").IsNull());
  // C has no v of its own. It can only be read because B is still there.
  EXPECT_EQ((dst >> "C" >> "v")->GetInt(), 1);
}

TEST(ParamMerge, ArraysShareItemsAndAccessModesProtect) {
  DebugCapture log;
  ParamFile dst, src;
  // access = 1 makes P add-only. The merge then changes no value and adds no new one, so v stays 1
  // and n is missing, but the new class Sub is let in.
  ASSERT_EQ(ParseString(dst, "class P { access = 1; v = 1; l[] = {1}; };"), 0);
  ASSERT_EQ(ParseString(src, "class P { v = 2; n = 3; class Sub { q = 1; }; };\nlist[] = {7, 8};"), 0);
  dst.Update(src);
  ParamEntryPtr p = dst >> "P";
  EXPECT_EQ((p >> "v")->GetInt(), 1);
  EXPECT_TRUE(p->FindEntry("n").IsNull());
  EXPECT_FALSE(p->FindEntry("Sub").IsNull());
  EXPECT_TRUE(log.Has("Trying to modify add-only entry"));
  // The addresses are the same: a merged array takes over the item objects of the source and does
  // not copy them. A change to such an item would show in both files.
  EXPECT_EQ(&(*(dst >> "list"))[0], &(*(src >> "list"))[0]);
}

// Merged expressions are evaluated by the file they were merged into: the
// file they were read from may be gone. Items that are no expressions stay
// shared.
TEST(ParamMerge, MergedExpressionsBelongToTheMergedFile) {
  ParamFile dst;
  ASSERT_EQ(ParseString(dst, "class M { old[] = {1}; };"), 0);
  {
    // The source is on the heap and ends with this block, so all checks below run after it is
    // gone. An item that still pointed to it would show up there.
    auto src = std::make_unique<ParamFile>();
    ASSERT_EQ(ParseString(*src, "class M { e = @\"1+2\"; l[] = {@\"a\", 5, {\"t\", {@\"b\"}}}; old[] = {@\"c\"}; };"),
              0);
    dst.Update(*src);
  }
  // Gives the file that an item refers to, or null for kinds that have none, such as numbers and
  // arrays.
  auto fileOf = [](const IParamArrayValue &item) -> const ParamFile * {
    if (const auto *expression = dynamic_cast<const ParamRawValueExpression *>(&item)) return expression->GetFile();
    if (const auto *text = dynamic_cast<const ParamRawValue *>(&item)) return text->GetFile();
    return nullptr;
  };
  ParamEntryPtr m = dst >> "M";
  const auto *value = dynamic_cast<const ParamRawValueExpression *>((m >> "e").GetPointer());
  ASSERT_NE(value, nullptr);
  // A single value and the items of an array are moved to the new file separately, so both are
  // checked.
  EXPECT_EQ(value->GetFile(), &dst);
  const ParamEntry &l = *(m >> "l");
  ASSERT_EQ(l.GetSize(), 3);
  EXPECT_EQ(fileOf(l[0]), &dst);
  EXPECT_TRUE(l[1].IsIntValue());
  ASSERT_TRUE(l[2].IsArrayValue());
  // l[2] is {"t", {@"b"}}, its item 1 is {@"b"}, and item 0 of that is the expression. It lies two
  // arrays deep, so the change of file has to go down through every level.
  EXPECT_EQ(fileOf(*(*l[2][1])[0]), &dst);
  EXPECT_STREQ(l[2][0]->GetValueRaw().Data(), "t");
  // The text next to the nested expression belongs to the merged file as well, although it is no
  // expression itself.
  EXPECT_EQ(fileOf(*l[2][0]), &dst);
  // old was already in the destination. The array that replaces it has to be treated in the same
  // way as the new array l.
  EXPECT_EQ(fileOf((*(m >> "old"))[0]), &dst);
  // Reading them asks the merged file, not the one they were read from.
  (void)l[0].GetValueInterned();
  (void)(*(m >> "old"))[0].GetFloat();
  (void)(m >> "e")->GetFloat();
}

TEST(ParamMerge, BaseChangeAndMissingBase) {
  DebugCapture log;
  ParamFile dst, src;
  ASSERT_EQ(ParseString(dst, "class A { a = 1; }; class B { b = 1; }; class X: A {};"), 0);
  ASSERT_EQ(ParseString(src, "class B {}; class X: B {};"), 0);
  // X is based on A here and on B in the source. The merge moves it to the B of the destination
  // and reports the change.
  dst.Update(src);
  EXPECT_EQ((dst >> "X")->GetClassInterface()->GetBasePointer()->GetName(), RStringB("B"));
  EXPECT_TRUE(log.Has("Updating base class A->B"));

  ParamFile dst2, src2;
  ASSERT_EQ(ParseString(dst2, "class Y {};"), 0);
  ASSERT_EQ(ParseString(src2, "class Q {}; class Y: Q {};"), 0);
  ParamFile holder; // the source base Q is unknown to a destination without it
  // Classes are read in order. Z names Q as its base before Q has been read, so the base is
  // unknown at that point and the read fails.
  ASSERT_EQ(ParseString(holder, "class Y { class Z: Q {}; class Q {}; };"), 3);
}

TEST(ParamText, LookAlikeNamesAndTextsStayApart) {
  // Names and texts of one length that share their first, middle and last
  // bytes, read one after another and repeated.
  ParamFile file;
  // aXbYc and aZbWc have the same length and share a, b and c at the start, middle and end, as
  // pQrSt and pMrNt share p, r and t. A lookup that compared only those bytes would mix them up. K
  // swaps the pairs, so a mix-up gives a wrong value.
  ASSERT_EQ(ParseString(file, "aXbYc=\"pQrSt\";\naZbWc=\"pMrNt\";\naXbYc2=1;\n"
                              "class K { aZbWc=\"pQrSt\"; aXbYc=\"pMrNt\"; list[]={\"pQrSt\",\"pMrNt\",\"pQrSt\"}; };\n"),
            0);
  EXPECT_STREQ((file >> "aXbYc")->GetValue().Data(), "pQrSt");
  EXPECT_STREQ((file >> "aZbWc")->GetValue().Data(), "pMrNt");
  ParamClassPtr k = file.GetClass("K");
  EXPECT_STREQ((*k >> "aZbWc")->GetValue().Data(), "pQrSt");
  EXPECT_STREQ((*k >> "aXbYc")->GetValue().Data(), "pMrNt");
  // The first entry of K must have its own name, and not the one that was read first in the file.
  EXPECT_STREQ(k->EntryAt(0)->GetName().Data(), "aZbWc");
  EXPECT_STREQ((*k >> "list")->operator[](1).GetValueRaw().Data(), "pMrNt");
  // Repeated texts are one interned block.
  EXPECT_EQ((*k >> "list")->operator[](0).GetValueRaw().GetRef(), (file >> "aXbYc")->GetValueRaw().GetRef());
}

// A text file's tree is made in the pool's bulk blocks, as a binary file's
// is: its objects lie together in the order they are read, and a block goes
// back for reuse as soon as the tree's last object in it is freed.
TEST(ParamText, ATreeReadFromTextIsMadeInBulkBlocks) {
  if (!SmallObjectPool::Pooling()) GTEST_SKIP() << "objects are heap allocations in this build";
  std::string text;
  for (int c = 0; c < 2000; ++c) {
    text += "class Part" + std::to_string(c) + " { size = " + std::to_string(c) + "; weight = 0.5; tags[] = {1, 2, \"x" +
            std::to_string(c % 7) + "\"}; };\n";
  }
  auto inBulkBlock = [](const void *p) {
    // Clearing the low bits of an address gives the start of its block, where the header is. This
    // works because blocks are aligned to their size and that size is a power of two. The address
    // has to come from the pool, which is why the test is skipped when objects are on the heap.
    const auto *block = reinterpret_cast<const SmallObjectPool::detail::BlockHeader *>(
        reinterpret_cast<uintptr_t>(p) & ~uintptr_t(SmallObjectPool::BlockSize - 1));
    return block->kind == SmallObjectPool::detail::BulkBlock;
  };
  ParamFile file;
  ASSERT_EQ(file.ParseText(text.data(), text.size(), "parts.cpp"), LSOK);
  ParamEntryPtr part = file >> "Part1234";
  ParamEntryPtr tags = part->FindEntry("tags");
  EXPECT_EQ((part >> "size")->GetInt(), 1234);
  ASSERT_EQ(tags->GetSize(), 3);
  // 1234 % 7 is 2, as 7 * 176 = 1232, so the third tag of this class is "x2".
  EXPECT_STREQ((*tags)[2].GetValueRaw().Data(), "x2");
  // A class, a value, an array and an item inside it are each checked, since every kind of object
  // in the tree must come from the bulk blocks.
  EXPECT_TRUE(inBulkBlock(part.GetPointer()));
  EXPECT_TRUE(inBulkBlock((part >> "weight").GetPointer()));
  EXPECT_TRUE(inBulkBlock(tags.GetPointer()));
  EXPECT_TRUE(inBulkBlock(&(*tags)[2]));
}
