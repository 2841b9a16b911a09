#include "Es/Strings/numberFormat.hpp"

#include <cstdio>
#include <cstring>

namespace {
constexpr size_t SingleNumberBuffer = 256;
}

bool IsSingleNumberFormat(const char *format) {
  if (!format) return false;
  int conversions = 0;
  for (const char *p = format; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    if (!*p || !std::strchr("fFeEgG", *p)) return false;
    ++conversions;
  }
  return conversions == 1;
}

RString FormatSingleNumber(const char *format, double value) {
  if (!format) return RString();
  char text[SingleNumberBuffer];
  if (IsSingleNumberFormat(format)) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int written = std::snprintf(text, sizeof text, format, value);
#pragma GCC diagnostic pop
    if (written >= 0) return RString(text);
  }
  {
    std::snprintf(text, sizeof text, "%s", format);
  }
  return RString(text);
}
