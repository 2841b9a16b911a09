/*
 * Fills printf formats known only at run time, after matching their conversions with the argument
 * types about to be passed. Each public function takes the same path: a null format gives the
 * empty string, a mismatch gives the format's own text, and only a match hands the arguments to
 * snprintf. The templates do the filling and check nothing themselves, so a new caller must test
 * the conversions first. They differ in where the text is built: a small stack buffer, a line
 * buffer, or a string measured beforehand.
 */
#include "Es/Strings/numberFormat.hpp"

#include <cmath>
#include <cstdio>
#include <string>

#include "Es/Strings/crt.hpp"

namespace {
constexpr size_t SingleNumberBuffer = 256;

// The format is passed as the argument of "%s", so its percent signs are copied and not
// interpreted: "%%" stays two characters.
RString SingleNumberAsItStands(const char *format) {
  char text[SingleNumberBuffer];
  std::snprintf(text, sizeof text, "%s", format);
  return RString(text);
}

bool SingleNumberIsInteger(const char *format) {
  const char c = SingleConversionOf(format);
  return c == 'd' || c == 'i';
}

// The format filled with one checked number, cut to the bounded buffer; a
// format the library refuses stands as it is.
template <class Number> RString SingleNumberBounded(const char *format, Number value) {
  char text[SingleNumberBuffer];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int written = std::snprintf(text, sizeof text, format, value);
#pragma GCC diagnostic pop
  // snprintf returns the length the full text would have, so a cut text is no failure: a
  // 300-character result returns 300 and leaves the first 255 here. Only a negative value means
  // refusal.
  return written >= 0 ? RString(text) : SingleNumberAsItStands(format);
}

// The whole text of a format whose conversions were checked against the
// arguments; a format the library refuses stands as it is.
template <class... Arguments> RString NumberFormatUnbounded(const char *format, Arguments... arguments) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  // With a null buffer of size 0 this pass writes nothing and only measures, without the
  // terminator.
  const int length = std::snprintf(nullptr, 0, format, arguments...);
  if (length < 0) return RString(format);
  // One more byte for the terminator: a measured length of 2 needs 3, or the second pass would
  // drop the last character.
  std::string out(size_t(length) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, arguments...);
#pragma GCC diagnostic pop
  return RString(out.c_str());
}
// The format filled into the line buffer; a format the library refuses
// stands as it is, cut to the buffer.
template <class... Arguments> RString NumberFormatLine(const char *format, Arguments... arguments) {
  char text[FormatLineBuffer];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  const int written = std::snprintf(text, sizeof text, format, arguments...);
#pragma GCC diagnostic pop
  if (written < 0) std::snprintf(text, sizeof text, "%s", format);
  return RString(text);
}

bool NumberFormatIsInteger(char letter) { return letter == 'd' || letter == 'i'; }
} // namespace

RString FormatSingleNumber(const char *format, double value) {
  if (!format) return RString();
  if (IsOneFloatFormat(format)) return SingleNumberBounded<double>(format, value);
  if (SingleNumberIsInteger(format)) {
    // NaN is handled first, since fmin would ignore it and return 2147483647. The clamp comes
    // before the cast because converting an out-of-range double to int is undefined. Under the
    // default rounding mode ties go to even: 2.5 gives 2, 3.5 gives 4.
    const double rounded = std::isnan(value) ? 0.0 : std::nearbyint(std::fmax(std::fmin(value, 2147483647.0), -2147483648.0));
    return SingleNumberBounded<int>(format, int(rounded));
  }
  return SingleNumberAsItStands(format);
}

RString FormatSingleInteger(const char *format, int32_t value) {
  if (!format) return RString();
  return SingleNumberIsInteger(format) ? SingleNumberBounded<int>(format, value) : SingleNumberAsItStands(format);
}

RString FormatSingleFloat(const char *format, double value) {
  if (!format) return RString();
  return IsOneFloatFormat(format) ? SingleNumberBounded<double>(format, value) : SingleNumberAsItStands(format);
}

RString FormatSingleString(const char *format, const char *value) {
  if (!format) return RString();
  if (SingleConversionOf(format) != 's') return RString(format);
  // A null text becomes an empty one, because a null pointer for "%s" is undefined.
  return NumberFormatUnbounded(format, value ? value : "");
}

RString FormatTwoStringsInteger(const char *format, const char *first, const char *second, int32_t value) {
  if (!format) return RString();
  char letters[4] = {};
  // Both count and order must match, since snprintf would read a missing or mistyped argument
  // blindly: "%d %s %s" comes back unfilled.
  if (FormatConversions(format, letters, 4) != 3 || letters[0] != 's' || letters[1] != 's' ||
      (letters[2] != 'd' && letters[2] != 'i'))
    return RString(format);
  return NumberFormatUnbounded(format, first ? first : "", second ? second : "", int(value));
}

RString FormatStringInteger(const char *format, const char *text, int32_t value) {
  if (!format) return RString();
  char letters[3] = {};
  if (FormatConversions(format, letters, 3) != 2 || letters[0] != 's' || !NumberFormatIsInteger(letters[1]))
    return RString(format);
  return NumberFormatUnbounded(format, text ? text : "", int(value));
}

RString FormatLineIntegerString(const char *format, int32_t value, const char *text) {
  if (!format) return RString();
  char letters[3] = {};
  if (FormatConversions(format, letters, 3) != 2 || !NumberFormatIsInteger(letters[0]) || letters[1] != 's')
    return NumberFormatLine("%s", format);
  return NumberFormatLine(format, int(value), text ? text : "");
}

RString FormatLineTwoIntegers(const char *format, int32_t first, int32_t second) {
  if (!format) return RString();
  char letters[3] = {};
  if (FormatConversions(format, letters, 3) != 2 || !NumberFormatIsInteger(letters[0]) ||
      !NumberFormatIsInteger(letters[1]))
    return NumberFormatLine("%s", format);
  return NumberFormatLine(format, int(first), int(second));
}

RString FormatLineString(const char *format, const char *text) {
  if (!format) return RString();
  if (SingleConversionOf(format) != 's') return NumberFormatLine("%s", format);
  return NumberFormatLine(format, text ? text : "");
}
