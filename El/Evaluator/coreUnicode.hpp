#pragma once
// UTF-8 / UTF-16 conversion and the case mapping of UTF-16 text used by the
// string commands (toUpper, toLower, toArray, toString).
//
// The conversions behave like the system's code-page conversion for UTF-8:
// a byte sequence that is not valid UTF-8 (stray continuation bytes, overlong
// forms, encoded surrogates, values above U+10FFFF, cut-off sequences) gives
// one U+FFFD per bad sequence, and a lone surrogate written back to UTF-8
// gives U+FFFD as well.
//
// The case mapping is the simple one-to-one mapping of one UTF-16 unit to
// another (no unit changes into two, no context); it covers Latin, Greek,
// Cyrillic, Armenian, Georgian capitals, Latin Extended Additional, Greek
// Extended base letters, Roman numerals, circled letters and the full-width
// forms. Units outside those blocks are left unchanged.

#include <cstdint>
#include <string>

#include "Es/Strings/rString.hpp"

namespace CoreUnicode {

// The UTF-8 text (up to its first 0 byte) as UTF-16 code units.
std::u16string Utf8ToUtf16(const char *text);
// The UTF-16 units (up to the first 0 unit) as UTF-8.
RString Utf16ToUtf8(const char16_t *units, size_t count);

char16_t ToUpper(char16_t c);
char16_t ToLower(char16_t c);

// Whole-buffer mappings in place.
void ToUpper(std::u16string &text);
void ToLower(std::u16string &text);

} // namespace CoreUnicode
