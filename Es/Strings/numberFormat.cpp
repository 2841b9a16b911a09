#include "Es/Strings/numberFormat.hpp"

#include <cstdio>

#include "Es/Strings/crt.hpp"

namespace {
constexpr size_t SingleNumberBuffer = 256;
}

RString FormatSingleNumber(const char *format, double value) {
  if (!format) return RString();
  char text[SingleNumberBuffer];
  if (IsOneFloatFormat(format)) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int written = std::snprintf(text, sizeof text, format, value);
#pragma GCC diagnostic pop
    if (written >= 0) return RString(text);
  }
  std::snprintf(text, sizeof text, "%s", format);
  return RString(text);
}
