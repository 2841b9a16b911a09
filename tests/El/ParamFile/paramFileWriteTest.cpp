// The text writer's number forms and quoting, checked against the general
// run-time formatter they must agree with byte for byte.

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <cmath>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "El/ParamFile/paramFileInternal.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Strings/crt.hpp"

namespace {

// The writers go in as plain function pointers, so a lambda passed here can't capture anything. A
// stream may hold no data pointer, and std::string must not be built from a null pointer, hence
// the empty text in its place.
std::string Written(void (*write)(QOStream &)) {
  QOStrStream out;
  write(out);
  return std::string(out.Data() ? out.Data() : "", out.DataSize());
}

// The longest result here is FLT_MAX through "%f": 39 digits, the point and six decimals, which
// fits the buffer many times over.
std::string Crt(const char *format, double value) {
  char buffer[512];
  CrtFormat(buffer, sizeof buffer, format, value);
  return buffer;
}

// Sets the behaviours for one scope, then the defaults again.
struct BehaviourScope {
  explicit BehaviourScope(const ParamFileBehaviour &b) { SetParamFileBehaviour(b); }
  // Restores a default-constructed behaviour, not the one in force before. Scopes therefore don't
  // nest: the end of an inner one also ends the settings of the outer one.
  ~BehaviourScope() { SetParamFileBehaviour(ParamFileBehaviour()); }
};

// Covers both zeros, exact and rounded fractions, values on both sides of a change to exponent
// form, denormals (3.4e-39f, 1e-45f) and the non-finite values. 99999999.f has no exact float and
// rounds to the same value as 1e8f, so both must print alike.
const float GFloats[] = {0.0f,     -0.0f,    1.0f,       -1.0f,   0.25f,     2.5f,     4.75f,
                         0.1f,     1.0f / 3, 123456789.f, 1e20f,  -1e-20f,   1e-5f,    1e-4f,
                         99999999.f, 1e8f,   FLT_MAX,    FLT_MIN, 1e-45f,    3.4e-39f, 65536.5f,
                         INFINITY, -INFINITY, NAN};

// Carries the tested value into the captureless lambdas below; it must be set before each call of
// Written.
thread_local float GValue;

TEST(ParamFileWrite, FloatsMatchTheRunTimeFormatInBothFormats) {
  for (float value : GFloats) {
    GValue = value;
    std::string engine = Written([](QOStream &out) { paramfile::WriteFloat(out, GValue); });
    // Comparing texts rather than numbers lets NaN take part, which never equals itself.
    EXPECT_EQ(engine, Crt("%.8g", value)) << value;
    // Lives until the end of this loop pass, so the next value's first write uses the default
    // format again.
    BehaviourScope scope({.floatFormat = ParamFloatFormat::Fixed6});
    std::string ostmirel = Written([](QOStream &out) { paramfile::WriteFloat(out, GValue); });
    EXPECT_EQ(ostmirel, Crt("%f", value)) << value;
  }
}

// A line feed closes the quotes, puts the word \n outside them and opens new ones, while a
// carriage return vanishes. So a, CR, LF, b becomes "a" \n "b", and a lone line feed gives two
// empty strings around the word.
TEST(ParamFileWrite, QuotedTextDoublesQuotesDropsCrAndSplitsLines) {
  struct Case {
    const char *text;
    const char *written;
  } cases[] = {
      {"", "\"\""},
      {"plain", "\"plain\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"a\r\nb", "\"a\" \\n \"b\""},
      {"\n", "\"\" \\n \"\""},
      {"back\\slash\r", "\"back\\slash\""},
  };
  for (const Case &c : cases) {
    QOStrStream out;
    paramfile::WriteQuoted(out, c.text);
    EXPECT_EQ(std::string(out.Data(), out.DataSize()), c.written) << c.text;
  }
}

TEST(ParamFileWrite, IndentBeyondOneChunkOfTabs) {
  QOStrStream out;
  paramfile::WriteIndent(out, 37);
  EXPECT_EQ(std::string(out.Data(), out.DataSize()), std::string(37, '\t'));
}

// The layout depends on what an item's text looks like, not on its type: "3" and "2.5" are strings
// and keep their quotes, yet stay on one line. One item such as "x" moves every item to a line of
// its own. 1e20 is written with a three-digit exponent, as 1e+020.
TEST(ParamFileWrite, ArraysOfNumbersStayOnOneLineUnlessAnItemIsNotANumber) {
  struct Case {
    const char *text;
    const char *written;
  } cases[] = {
      {"a[]={1,-2147483648,2147483647,2.5,1e20};", "a[]={1,-2147483648,2147483647,2.5,1e+020};\r\n"},
      {"a[]={\"3\",\"2.5\"};", "a[]={\"3\",\"2.5\"};\r\n"},
      {"a[]={1,\"x\"};", "a[]=\r\n{\r\n\t1,\r\n\t\"x\"\r\n};\r\n"},
  };
  for (const Case &c : cases) {
    ParamFile file;
    ASSERT_EQ(file.ParseText(c.text, std::char_traits<char>::length(c.text)), 0) << c.text;
    QOStrStream out;
    file.SaveStream(out, "\r\n");
    EXPECT_EQ(std::string(out.Data(), out.DataSize()), c.written) << c.text;
  }
}

TEST(ParamFileWrite, ArrayWithAnInfiniteFloatTakesTheTextCheck) {
  ParamFile file;
  ParamEntryPtr array = file.AddArray(RStringB("a"));
  array->AddValue(1.0f);
  array->AddValue(INFINITY);
  QOStrStream out;
  file.SaveStream(out, "\r\n");
  // The infinite item's text is not a whole number, so one item per line.
  std::string inf = Crt("%.8g", INFINITY);
  // The float 1.0f is written as a bare 1. The infinite item's spelling is taken from the
  // formatter, so this test checks the layout and not how infinity is spelled.
  EXPECT_EQ(std::string(out.Data(), out.DataSize()), "a[]=\r\n{\r\n\t1,\r\n\t" + inf + "\r\n};\r\n");
}

// Unquoted words become the same int or float as the number scanners give.
TEST(ParamFileRead, NumberWordsMatchTheScanners) {
  // The words sit around the edges of the scanners: the 32-bit limits and one past the upper one,
  // leading zeros, a bare sign, a missing digit before or after the point, and words that start as
  // numbers but aren't. 1.00000005960464477539 lies next to the midpoint between 1.0f and the
  // following float, where rounding is most delicate.
  const char *words[] = {"0",          "-0",         "7",           "007",        "123456789",
                         "-999999999", "1234567890", "-2147483648", "2147483648", "99999999999",
                         "0.1",        "-0.0",       "2.5",         "4.75",       "1.00000005960464477539",
                         "0.30000000000000004441",   "123456789.123456789",       "1.",
                         ".5",         "+5",         "0x1F",        "1e3",        "-",
                         "1.2.3",      "12a"};
  for (const char *word : words) {
    // Each word is read twice, as a plain value and as an array item, and both must get the same
    // type and value.
    std::string text = std::string("a=") + word + ";\nb[]={" + word + "};\n";
    ParamFile file;
    ASSERT_EQ(file.ParseText(text.data(), text.size()), 0) << word;
    ParamEntryPtr value = file >> "a";
    const IParamArrayValue &item = (*(file >> "b"))[0];
    bool valid;
    // The order matters: a word that scans as an int is settled here and never reaches the float
    // scanner. What neither scanner accepts must stay text.
    int32_t i = ScanInt(word, valid);
    if (valid) {
      ASSERT_TRUE(value->IsIntValue()) << word;
      EXPECT_EQ(value->GetInt(), i) << word;
      ASSERT_TRUE(item.IsIntValue()) << word;
      EXPECT_EQ(item.GetInt(), i) << word;
      continue;
    }
    float f = ScanFloat(word, valid);
    if (valid) {
      ASSERT_TRUE(value->IsFloatValue()) << word;
      // Comparing bits tells -0.0 from 0.0, which compare equal as floats, and shows a difference
      // in the last place.
      EXPECT_EQ(std::bit_cast<uint32_t>(value->GetFloat()), std::bit_cast<uint32_t>(f)) << word;
      ASSERT_TRUE(item.IsFloatValue()) << word;
      EXPECT_EQ(std::bit_cast<uint32_t>(item.GetFloat()), std::bit_cast<uint32_t>(f)) << word;
      continue;
    }
    EXPECT_TRUE(value->IsTextValue()) << word;
    EXPECT_STREQ(value->GetValueRaw().Data(), word);
  }
}

} // namespace
