#pragma once
// Conversions between multibyte code pages and UTF-16, in place of the
// host's national language services. Output stops at a character boundary
// when the buffer is full; nothing is terminated.

#include <cstddef>
#include <cstdint>

namespace Platform {

enum CodePage : uint32_t {
  CodePageKorean = 949, // the Korean extension of EUC-KR
  CodePageJohab = 1361, // Korean, Johab
};

struct CodePageResult {
  size_t written = 0;    // units written into the output
  bool complete = false; // all input converted (false: bad input, full output or unknown page)
};

CodePageResult MultiByteToWide(uint32_t codePage, const char *in, size_t inBytes, char16_t *out,
                               size_t outCapacity);
CodePageResult WideToMultiByte(uint32_t codePage, const char16_t *in, size_t inUnits, char *out,
                               size_t outCapacity);

} // namespace Platform
