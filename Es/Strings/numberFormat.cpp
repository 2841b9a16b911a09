#include "Es/Strings/numberFormat.hpp"

#include <cmath>
#include <cstdio>
#include <string>

#include "Es/Strings/crt.hpp"

namespace {
constexpr size_t SingleNumberBuffer = 256;

} // namespace

RString FormatSingleNumber(const char *format, double value) {
  if (!format) return RString();
  char text[SingleNumberBuffer];
  if (IsOneFloatFormat(format)) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int written = std::snprintf(text, sizeof text, format, value);
#pragma GCC diagnostic pop
    if (written >= 0) return RString(text);
  } else if (const char c = SingleConversionOf(format); c == 'd' || c == 'i') {
    const double rounded = std::isnan(value) ? 0.0 : std::nearbyint(std::fmax(std::fmin(value, 2147483647.0), -2147483648.0));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int written = std::snprintf(text, sizeof text, format, int(rounded));
#pragma GCC diagnostic pop
    if (written >= 0) return RString(text);
  }
  std::snprintf(text, sizeof text, "%s", format);
  return RString(text);
}

RString FormatSingleString(const char *format, const char *value) {
  if (!format) return RString();
  if (SingleConversionOf(format) != 's') return RString(format);
  const char *text = value ? value : "";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int length = std::snprintf(nullptr, 0, format, text);
  if (length < 0) return RString(format);
  std::string out(size_t(length) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, text);
#pragma GCC diagnostic pop
  return RString(out.c_str());
}
