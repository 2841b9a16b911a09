// Code page conversions through iconv.
#include "Es/Platform/codePages.hpp"

#include <iconv.h>

#include <cerrno>

namespace Platform {

namespace {

const char *IconvName(uint32_t codePage) {
  switch (codePage) {
  case CodePageKorean: return "CP949";
  case CodePageJohab: return "JOHAB";
  default: return nullptr;
  }
}

// Converts as much as fits; the output ends at a character boundary.
CodePageResult Convert(const char *to, const char *from, const char *in, size_t inBytes, char *out,
                       size_t outBytes) {
  CodePageResult result;
  // IconvName gives null for a page it does not list; the default result then reports nothing
  // written and not complete.
  if (!to || !from) return result;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return result;
  char *src = const_cast<char *>(in);
  size_t srcLeft = inBytes;
  char *dst = out;
  size_t dstLeft = outBytes;
  size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  if (r != static_cast<size_t>(-1)) {
    // Flush any shift state.
    r = iconv(cd, nullptr, nullptr, &dst, &dstLeft);
  }
  result.complete = r != static_cast<size_t>(-1) && srcLeft == 0;
  // Also counted after a failure: iconv moves dst past what it converted before it met bad input
  // or a full buffer, so the caller can use that part.
  result.written = outBytes - dstLeft;
  iconv_close(cd);
  return result;
}

} // namespace

CodePageResult MultiByteToWide(uint32_t codePage, const char *in, size_t inBytes, char16_t *out,
                               size_t outCapacity) {
  static_assert(sizeof(char16_t) == 2);
  // Convert counts bytes, so the capacity is doubled here and the result halved below: 10 bytes
  // written are 5 units. Naming the byte order keeps iconv from putting a byte order mark first.
  CodePageResult r = Convert("UTF-16LE", IconvName(codePage), in, inBytes, reinterpret_cast<char *>(out),
                             outCapacity * sizeof(char16_t));
  r.written /= sizeof(char16_t);
  return r;
}

CodePageResult WideToMultiByte(uint32_t codePage, const char16_t *in, size_t inUnits, char *out,
                               size_t outCapacity) {
  return Convert(IconvName(codePage), "UTF-16LE", reinterpret_cast<const char *>(in), inUnits * sizeof(char16_t),
                 out, outCapacity);
}

} // namespace Platform
