#include "Es/Platform/unicodeCase.hpp"

#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace Platform {

namespace {

// Made once; null when the host has no UTF-8 C locale (then only ASCII
// letters are mapped).
locale_t UnicodeCaseLocale() {
  static const locale_t locale = [] {
    locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if (!made) made = newlocale(LC_CTYPE_MASK, "C.utf8", locale_t(0));
    return made;
  }();
  return locale;
}

// The length of the valid UTF-8 character at text[0] (1-4) and its code
// point; 0 when the bytes there do not form one (a stray continuation
// byte, a truncated or overlong sequence, a surrogate or a value beyond
// U+10FFFF).
size_t DecodeUtf8Character(const unsigned char *text, size_t left, char32_t &code) {
  const unsigned char lead = text[0];
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  size_t length;
  char32_t min;
  if ((lead & 0xE0) == 0xC0) length = 2, code = lead & 0x1F, min = 0x80;
  else if ((lead & 0xF0) == 0xE0) length = 3, code = lead & 0x0F, min = 0x800;
  else if ((lead & 0xF8) == 0xF0) length = 4, code = lead & 0x07, min = 0x10000;
  else return 0;
  if (length > left) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((text[i] & 0xC0) != 0x80) return 0;
    code = (code << 6) | (text[i] & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

void AppendUtf8Character(std::string &out, char32_t code) {
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | (code >> 6));
    out += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += char(0xE0 | (code >> 12));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xF0 | (code >> 18));
    out += char(0x80 | ((code >> 12) & 0x3F));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

char32_t UpperCaseCharacter(char32_t code) {
  const locale_t locale = UnicodeCaseLocale();
  if (!locale) return code >= 'a' && code <= 'z' ? code - ('a' - 'A') : code;
  const wint_t upper = towupper_l(wint_t(code), locale);
  // A mapping into the surrogates or beyond the code space is not taken.
  if (upper > 0x10FFFF || (upper >= 0xD800 && upper <= 0xDFFF)) return code;
  return char32_t(upper);
}

} // namespace

std::string UpperCaseUtf8(const char *text, size_t bytes) {
  std::string out;
  if (!text) return out;
  out.reserve(bytes);
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  size_t at = 0;
  while (at < bytes) {
    char32_t code = 0;
    const size_t length = DecodeUtf8Character(p + at, bytes - at, code);
    if (length == 0) {
      out += char(p[at++]);
      continue;
    }
    AppendUtf8Character(out, UpperCaseCharacter(code));
    at += length;
  }
  return out;
}

} // namespace Platform
