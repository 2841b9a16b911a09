/*
 * Pins down the exact results of the string, formatting and number-parsing functions, so that they
 * do not vary with the host's C library or locale. Comparison and case conversion touch only ASCII
 * letters, and the one-byte, whole-text and eight-byte forms of lower-casing must agree.
 * Formatting is checked for exponent width, padding and truncation. Parsing is checked for the
 * value, the stop position and errno, which the tests clear before each range check.
 */
#include "Es/Strings/crt.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace {
int Sign(int v) { return (v > 0) - (v < 0); }
} // namespace

// Letters fold to lower case before they are compared: '_' (95) sorts before 'A' because 'A'
// becomes 97, whereas folding upwards would give 65 and reverse the order. Bytes above 127 compare
// as signed values, so \xE4 counts as -28 and comes before 'a'.
TEST(Crt, StricmpFoldsAsciiLettersOnly) {
  struct Case { const char *a, *b; int sign; };
  for (const Case &c : {Case{"ABC", "abd", -1}, Case{"a[", "A[", 0}, Case{"_", "a", -1}, Case{"_", "A", -1},
                        Case{"abc", "ab", 1}, Case{"", "", 0}, Case{"\xE4", "a", -1},
                        Case{"\xC4", "\xE4", -1}, Case{"Zebra", "zEBRA", 0}}) {
    EXPECT_EQ(Sign(stricmp(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(Sign(strcmpi(c.a, c.b)), c.sign);
  }
  // The result is the difference of the folded bytes, here -2, and not just a sign.
  EXPECT_EQ(stricmp("_", "a"), 95 - 97);
}

TEST(Crt, StrnicmpBoundsTheCompare) {
  EXPECT_EQ(strnicmp("ABCx", "abcy", 3), 0);
  EXPECT_LT(strnicmp("ABCx", "abcy", 4), 0);
  EXPECT_EQ(strnicmp("a", "b", 0), 0);
  // A negative count compares nothing, as zero does; it must not turn into a huge unsigned length.
  EXPECT_EQ(strnicmp("a", "b", -1), 0);
  // A count beyond both texts ends at their terminators.
  EXPECT_EQ(strnicmp("ab", "AB", 10), 0);
}

TEST(Crt, CaseConversionInPlaceAsciiOnly) {
  char text[] = "Ab[\xC4\xE4]z";
  EXPECT_EQ(strlwr(text), text);
  EXPECT_STREQ(text, "ab[\xC4\xE4]z");
  strupr(text);
  EXPECT_STREQ(text, "AB[\xC4\xE4]Z");
}

TEST(Crt, AsciiLowerFoldsOnlyTheAsciiCapitalsOfAWholeText) {
  // '@' and '[' border 'A'..'Z'; a zero byte inside the text does not end it.
  const std::string text = std::string("@AZ[\xC4\xE4", 6) + std::string(1, '\0') + "Q";
  const std::string folded = std::string("@az[\xC4\xE4", 6) + std::string(1, '\0') + "q";
  EXPECT_EQ(AsciiLowerCopy(text), folded);
  std::string inPlace = text;
  AsciiLower(inPlace);
  EXPECT_EQ(inPlace, folded);
  // Being usable in a static_assert, the one-character form must stay constexpr.
  static_assert(AsciiLower('M') == 'm' && AsciiLower('m') == 'm' && AsciiLower('\xC0') == '\xC0');
}

TEST(Crt, AsciiLower8FoldsEachByteOfAWordAsAsciiLowerDoes) {
  // Every byte value in every position, beside neighbours of all kinds.
  for (int value = 0; value < 256; ++value)
    for (int position = 0; position < 8; ++position) {
      // 0xC1 and 0xDA are 'A' and 'Z' with the top bit set. They must stay unchanged, which a
      // word-wide fold that ignores the top bit would get wrong.
      unsigned char bytes[8] = {'@', 'A', 'Z', '[', 0xC1, 0xDA, '`', 'z'};
      bytes[position] = static_cast<unsigned char>(value);
      uint64_t word;
      std::memcpy(&word, bytes, 8);
      word = AsciiLower8(word);
      unsigned char folded[8];
      std::memcpy(folded, &word, 8);
      for (int i = 0; i < 8; ++i)
        ASSERT_EQ(folded[i], static_cast<unsigned char>(AsciiLower(static_cast<char>(bytes[i])))) << value << " " << i;
    }
}

TEST(Crt, FloatFormatsWriteThreeExponentDigits) {
  struct Case { const char *format; double value; const char *expected; };
  // The width counts the third exponent digit: 1e+006 takes six characters, so %12g adds six
  // spaces and %010g of -1e6 puts three zeros after the sign. -1234.5 lies exactly between two
  // results at three decimals and rounds to the even digit, 1.234.
  for (const Case &c : {Case{"%g", 1e6, "1e+006"}, Case{"%g", 1e-10, "1e-010"}, Case{"%g", 123.5, "123.5"},
                        Case{"%e", 2.5, "2.500000e+000"}, Case{"%E", 1e100, "1.000000E+100"},
                        Case{"%G", 1e-5, "1E-005"}, Case{"%.3e", -1234.5, "-1.234e+003"},
                        Case{"%12g", 1e6, "      1e+006"}, Case{"%-8g|", 1e6, "1e+006  |"},
                        Case{"%010g", -1e6, "-0001e+006"},
                        Case{"%f", 0.5, "0.500000"}}) {
    char buffer[64];
    CrtFormat(buffer, sizeof(buffer), c.format, c.value);
    EXPECT_STREQ(buffer, c.expected) << c.format;
  }
}

TEST(Crt, FormatOtherConversionsAndTruncation) {
  char buffer[64];
  CrtFormat(buffer, sizeof(buffer), "%d|%5s|%-3c|%x|%I64d|%%|%.*f", -7, "ab", 'q', 255u,
            static_cast<long long>(1) << 40, 2, 3.14159);
  EXPECT_STREQ(buffer, "-7|   ab|q  |ff|1099511627776|%|3.14");
  // A negative precision passed through * counts as none given, and a negative width means
  // left-aligned: -4 pads 7 to four characters on the right.
  CrtFormat(buffer, sizeof(buffer), "%.*g|%*d", -3, 0.5, -4, 7);
  EXPECT_STREQ(buffer, "0.5|7   ");
  // The plain %s and %d forms, written without the host's printf.
  CrtFormat(buffer, sizeof(buffer), "%s|%s|%d|%i|%d", "text", static_cast<const char *>(nullptr), INT_MIN, 0, 42);
  EXPECT_STREQ(buffer, "text|(null)|-2147483648|0|42");
  char small[5];
  // The return value is the length of the full text, 8, even though only four characters and the
  // terminator fit. A result not below the buffer size therefore signals truncation.
  EXPECT_EQ(CrtFormat(small, sizeof(small), "%s", "abcdefgh"), 8);
  EXPECT_STREQ(small, "abcd");
}

TEST(Crt, StrtodReadsDecimalFormsOnly) {
  struct Case { const char *text; double value; int consumed; };
  // An exponent without digits is given back: "1e+" consumes only the 1. Hexadecimal stops after
  // the leading 0, and where no number is found the end pointer stays at the start of the text,
  // before any sign or point.
  for (const Case &c : {Case{"1.5e3x", 1500.0, 5}, Case{"  -2.25", -2.25, 7}, Case{".5", 0.5, 2},
                        Case{"5.", 5.0, 2}, Case{"0x1p3", 0.0, 1}, Case{"inf", 0.0, 0},
                        Case{"nan", 0.0, 0}, Case{"-", 0.0, 0}, Case{".", 0.0, 0}, Case{"1e", 1.0, 1},
                        Case{"1e+", 1.0, 1}, Case{"2E-2", 0.02, 4}}) {
    char *end = nullptr;
    double v = CrtStrtod(c.text, &end);
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    EXPECT_EQ(end - c.text, c.consumed) << c.text;
  }
  errno = 0;
  EXPECT_EQ(CrtStrtod("1e999", nullptr), HUGE_VAL);
  EXPECT_EQ(errno, ERANGE);
}

TEST(Crt, StrtolClampsTo32Bits) {
  struct Case { const char *text; int base; int32_t value; bool range; };
  // The limits are those of int32_t even where the host's long is wider: 2147483648 is one too
  // many, so it clamps and sets ERANGE, while 2147483647 passes without an error. Base 0 takes the
  // base from the prefix, so 0x10 reads as 16.
  for (const Case &c : {Case{"123", 10, 123, false}, Case{"2147483647", 10, INT32_MAX, false},
                        Case{"2147483648", 10, INT32_MAX, true}, Case{"-2147483649", 0, INT32_MIN, true},
                        Case{"0x10", 0, 16, false}, Case{"99999999999999999999", 10, INT32_MAX, true},
                        Case{"-12abc", 10, -12, false}}) {
    errno = 0;
    char *end = nullptr;
    EXPECT_EQ(CrtStrtol(c.text, &end, c.base), c.value) << c.text;
    EXPECT_EQ(errno == ERANGE, c.range) << c.text;
  }
}
