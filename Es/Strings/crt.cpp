/*
 * Reimplements comparison, formatting and number parsing so that results follow the Windows
 * run-time on this host. Formatting parses each conversion itself, rebuilds it as a host printf
 * specification and collects the pieces in a string that is cut to the caller's buffer only at the
 * end. The parsers limit what the host's strtod and strtoll accept or return. The format checks at
 * the end count a text's conversions without reading arguments, so they can run before the text is
 * used for formatting. The random generator's state is the one thing kept between calls.
 */
#include "Es/Strings/crt.hpp"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "Es/Strings/gccRestrictWarning.hpp"

namespace {
// The explicit signed type makes the order independent of whether the host's plain char is signed:
// byte 0xE9 counts as -23 and sorts before 'a', 97.
inline signed char FoldLower(char c) { return static_cast<signed char>(AsciiLower(c)); }
} // namespace

int stricmp(const char *a, const char *b) {
  for (;; ++a, ++b) {
    signed char ca = FoldLower(*a), cb = FoldLower(*b);
    if (ca != cb) return ca - cb;
    // Both bytes are equal here, so one zero means both texts ended together.
    if (ca == 0) return 0;
  }
}

int strcmpi(const char *a, const char *b) { return stricmp(a, b); }

int strnicmp(const char *a, const char *b, int n) {
  for (; n > 0; --n, ++a, ++b) {
    signed char ca = FoldLower(*a), cb = FoldLower(*b);
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;
  }
  return 0;
}

void AsciiLower(std::string &text) {
  // The argument is a char, so this picks the single-byte overload and does not recurse.
  for (char &c : text) c = AsciiLower(c);
}

std::string AsciiLowerCopy(std::string_view text) {
  std::string copy(text);
  AsciiLower(copy);
  return copy;
}

char *strlwr(char *text) {
  for (char *s = text; *s; ++s) *s = AsciiLower(*s);
  return text;
}

char *strupr(char *text) {
  for (char *s = text; *s; ++s) {
    if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
  }
  return text;
}

// Formatting ------------------------------------------------------------------

namespace {

// Appends one conversion formatted by the host's printf.
template <class T> void AppendFormatted(std::string &out, const std::string &spec, T value) {
  // The specification must match the type of value. Most results fit the stack buffer; snprintf
  // returns the full length without the terminator, so 127 characters still fit and 128 take the
  // second pass.
  char small[128];
  int n = std::snprintf(small, sizeof(small), spec.c_str(), value);
  if (n < 0) return;
  if (static_cast<size_t>(n) < sizeof(small)) {
    out.append(small, static_cast<size_t>(n));
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(big.data(), big.size(), spec.c_str(), value);
  out.append(big.data(), static_cast<size_t>(n));
}

// The host writes at least two exponent digits; the Windows run-time three.
void WidenExponent(std::string &text) {
  size_t e = text.find_first_of("eE");
  if (e == std::string::npos || e + 1 >= text.size()) return;
  size_t digits = e + 1;
  if (text[digits] == '+' || text[digits] == '-') ++digits;
  size_t count = 0;
  while (digits + count < text.size() && text[digits + count] >= '0' && text[digits + count] <= '9') ++count;
  // "1e+06" has two exponent digits, so one zero goes in after the sign: "1e+006". Text without an
  // exponent, such as "inf" or "0.5", never gets this far.
  if (count > 0 && count < 3) text.insert(digits, 3 - count, '0');
}

void Pad(std::string &text, int width, bool left, bool zero) {
  if (width <= 0 || text.size() >= static_cast<size_t>(width)) return;
  size_t fill = static_cast<size_t>(width) - text.size();
  if (left) {
    // Left alignment wins over the zero flag, since zeros on the right would change the number.
    text.append(fill, ' ');
  } else if (zero && text.find_first_of("0123456789") != std::string::npos &&
             text.find_first_of("iInN") == std::string::npos) {
    // Zeros go between the sign and the digits: "-1e+006" at width 10 becomes "-0001e+006".
    // Infinities and NaNs are padded with blanks instead.
    size_t at = (!text.empty() && (text[0] == '-' || text[0] == '+' || text[0] == ' ')) ? 1 : 0;
    text.insert(at, fill, '0');
  } else {
    text.insert(0, fill, ' ');
  }
}

} // namespace

int CrtFormatV(char *buffer, size_t size, const char *format, va_list argptr) {
  va_list args;
  // Works on a copy, so the caller's argument list is not advanced.
  va_copy(args, argptr);
  std::string out;
  const char *p = format ? format : "";
  while (*p) {
    if (*p != '%') {
      out.push_back(*p++);
      continue;
    }
    const char *start = p++;
    if (*p == '%') {
      out.push_back('%');
      ++p;
      continue;
    }
    // The test for the end comes first because strchr also finds the terminating zero, which would
    // carry the loop past the text.
    std::string flags;
    while (*p && std::strchr("-+ #0", *p)) flags.push_back(*p++);
    int width = -1;
    if (*p == '*') {
      width = va_arg(args, int);
      if (width < 0) {
        // A negative width from the argument means left alignment with the absolute width.
        flags.push_back('-');
        width = -width;
      }
      ++p;
    } else if (*p >= '0' && *p <= '9') {
      width = 0;
      while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
    }
    int precision = -1;
    if (*p == '.') {
      ++p;
      // A '.' without digits means precision 0, unlike no '.' at all, which stays -1.
      precision = 0;
      if (*p == '*') {
        precision = va_arg(args, int);
        if (precision < 0) precision = -1; // a negative precision counts as omitted
        ++p;
      } else {
        while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
      }
    }
    // Size prefix, mapped onto the host's.
    enum { Int, Char, Short, Long, LongLong, Size, IntMax, PtrDiff, LongDouble } size = Int;
    // Longer prefixes are tested before the shorter ones they begin with; otherwise "I64d" would
    // match "I" and leave '6' as the conversion letter.
    if (p[0] == 'I' && p[1] == '6' && p[2] == '4') size = LongLong, p += 3;
    else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') size = Int, p += 3;
    else if (p[0] == 'I') size = Size, p += 1;
    else if (p[0] == 'h' && p[1] == 'h') size = Char, p += 2;
    else if (p[0] == 'h') size = Short, p += 1;
    else if (p[0] == 'l' && p[1] == 'l') size = LongLong, p += 2;
    else if (p[0] == 'l') size = Long, p += 1;
    else if (p[0] == 'L' || p[0] == 'q') size = (p[0] == 'L' ? LongDouble : LongLong), p += 1;
    else if (p[0] == 'z') size = Size, p += 1;
    else if (p[0] == 'j') size = IntMax, p += 1;
    else if (p[0] == 't') size = PtrDiff, p += 1;
    char conv = *p;
    if (!conv) {
      // The format ended inside a conversion: the unfinished piece is written out as text and the
      // loop stops.
      out.append(start);
      break;
    }
    ++p;
    // The plain forms, the most common ones, written without the host's printf.
    if (flags.empty() && width < 0 && precision < 0 && size == Int) {
      if (conv == 's') {
        const char *text = va_arg(args, const char *);
        out.append(text ? text : "(null)");
        continue;
      }
      if (conv == 'd' || conv == 'i') {
        // Room enough for the 11 characters of the smallest 32-bit int; to_chars writes no
        // terminator, so the end pointer gives the length.
        char digits[16];
        std::to_chars_result written = std::to_chars(digits, digits + sizeof(digits), va_arg(args, int));
        out.append(digits, written.ptr);
        continue;
      }
    }
    bool left = flags.find('-') != std::string::npos;
    bool zero = flags.find('0') != std::string::npos;
    // Holds no width, because the host would pad before the exponent grows. With "%10.2e" and
    // 1234.5 the host gives "1.23e+03", widening makes it "1.23e+003", and one blank then fills
    // the ten columns.
    std::string spec = "%" + flags;
    CT_GCC12_RESTRICT_OFF
    if (precision >= 0) spec += "." + std::to_string(precision);
    CT_GCC12_RESTRICT_ON
    switch (conv) {
    case 'e': case 'E': case 'g': case 'G': {
      // Width is applied after the exponent is widened.
      std::string text;
      if (size == LongDouble) AppendFormatted(text, spec + "L" + conv, va_arg(args, long double));
      else AppendFormatted(text, spec + conv, va_arg(args, double));
      WidenExponent(text);
      Pad(text, width, left, zero);
      out += text;
      continue;
    }
    default:
      break;
    }
    // The remaining conversions need no change afterwards, so the host applies the width itself.
    std::string full = "%" + flags;
    if (width >= 0) full += std::to_string(width);
    CT_GCC12_RESTRICT_OFF
    if (precision >= 0) full += "." + std::to_string(precision);
    CT_GCC12_RESTRICT_ON
    switch (conv) {
    case 'd': case 'i':
      switch (size) {
      // Arguments narrower than int arrive promoted to int, so char and short are read as int and
      // narrowed by the host's "hh" or "h". Each other size must be read with its exact type, or
      // the arguments after it go out of step.
      case Char: AppendFormatted(out, full + "hh" + conv, va_arg(args, int)); break;
      case Short: AppendFormatted(out, full + "h" + conv, va_arg(args, int)); break;
      case Int: AppendFormatted(out, full + conv, va_arg(args, int)); break;
      case Long: AppendFormatted(out, full + "l" + conv, va_arg(args, long)); break;
      case LongLong: case LongDouble: AppendFormatted(out, full + "ll" + conv, va_arg(args, long long)); break;
      case Size: case PtrDiff: AppendFormatted(out, full + "t" + conv, va_arg(args, ptrdiff_t)); break;
      case IntMax: AppendFormatted(out, full + "j" + conv, va_arg(args, intmax_t)); break;
      }
      break;
    case 'u': case 'o': case 'x': case 'X': {
      const char *prefix = size == Char ? "hh" : size == Short ? "h" : "";
      switch (size) {
      case Char: case Short: case Int:
        AppendFormatted(out, full + prefix + conv, va_arg(args, unsigned int));
        break;
      case Long: AppendFormatted(out, full + "l" + conv, va_arg(args, unsigned long)); break;
      case LongLong: case LongDouble:
        AppendFormatted(out, full + "ll" + conv, va_arg(args, unsigned long long));
        break;
      case Size: case PtrDiff: AppendFormatted(out, full + "z" + conv, va_arg(args, size_t)); break;
      case IntMax: AppendFormatted(out, full + "j" + conv, va_arg(args, uintmax_t)); break;
      }
      break;
    }
    case 'f': case 'F': case 'a': case 'A':
      if (size == LongDouble) AppendFormatted(out, full + "L" + conv, va_arg(args, long double));
      else AppendFormatted(out, full + conv, va_arg(args, double));
      break;
    case 'c':
      AppendFormatted(out, full + conv, va_arg(args, int));
      break;
    case 's':
      if (size == Long) AppendFormatted(out, full + "ls", va_arg(args, const wchar_t *));
      else {
        const char *text = va_arg(args, const char *);
        // The replacement text obeys width and precision too: "%.3s" with null prints "(nu".
        AppendFormatted(out, full + "s", text ? text : "(null)");
      }
      break;
    case 'p':
      AppendFormatted(out, full + "p", va_arg(args, void *));
      break;
    // The argument is still consumed, so later conversions read their own.
    case 'n':
      // Writing through an argument is refused, as the safe run-time does.
      (void)va_arg(args, void *);
      break;
    // No argument is taken for the letter itself, as its type is unknown.
    default:
      // Unknown conversion: written as it stands.
      out.append(start, static_cast<size_t>(p - start));
      break;
    }
  }
  va_end(args);
  // Here size is the parameter again, no longer the prefix variable of the loop. With size 4,
  // "hello" is stored as "hel" plus the terminator and 5 is returned; a null buffer or size 0 only
  // measures.
  if (buffer && size > 0) {
    size_t n = out.size() < size - 1 ? out.size() : size - 1;
    std::memcpy(buffer, out.data(), n);
    buffer[n] = 0;
  }
  return static_cast<int>(out.size());
}

int CrtFormat(char *buffer, size_t size, const char *format, ...) {
  va_list argptr;
  va_start(argptr, format);
  int n = CrtFormatV(buffer, size, format, argptr);
  va_end(argptr);
  return n;
}

// Numbers -----------------------------------------------------------------------

double CrtStrtod(const char *text, char **end) {
  const char *p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  const char *number = p;
  if (*p == '+' || *p == '-') ++p;
  // Counts digits on both sides of the '.', so "5." and ".5" are numbers while a lone "." is not.
  size_t digits = 0;
  while (*p >= '0' && *p <= '9') ++p, ++digits;
  if (*p == '.') {
    ++p;
    while (*p >= '0' && *p <= '9') ++p, ++digits;
  }
  if (digits == 0) {
    if (end) *end = const_cast<char *>(text);
    return 0.0;
  }
  if (*p == 'e' || *p == 'E') {
    // The exponent is looked at ahead and taken only when it has a digit: "1e+" reads as 1 with
    // *end at the 'e'.
    const char *q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (*q >= '0' && *q <= '9') {
      while (*q >= '0' && *q <= '9') ++q;
      p = q;
    }
  }
  // The host reads exactly the decimal text found above.
  std::string decimal(number, static_cast<size_t>(p - number));
  double value = std::strtod(decimal.c_str(), nullptr);
  if (end) *end = const_cast<char *>(p);
  return value;
}

namespace {
uint32_t GCrtRandState = 1;
} // namespace

int CrtRand() {
  // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on. From state 1 the next
  // state is 2745024, and its bits from 16 up give 41 as the first value.
  GCrtRandState = GCrtRandState * 214013u + 2531011u;
  return int((GCrtRandState >> 16) & 0x7FFFu);
}

// The same seed replays the same sequence.
void CrtSRand(uint32_t seed) { GCrtRandState = seed; }

int32_t CrtStrtol(const char *text, char **end, int base) {
  // Parsed in 64 bits first, so "4294967295" is seen as too large and clamps to INT32_MAX. *end
  // still lies after all the digits.
  long long value = std::strtoll(text, end, base);
  if (value > INT32_MAX) {
    errno = ERANGE;
    return INT32_MAX;
  }
  if (value < INT32_MIN) {
    errno = ERANGE;
    return INT32_MIN;
  }
  return static_cast<int32_t>(value);
}

// "%5.2f of %d%%" gives 2 with the letters 'f' and 'd'. Length modifiers are not skipped, so "%ld"
// reports 'l'; a '*' is reported likewise.
int FormatConversions(const char *text, char *letters, int capacity) {
  if (!text) return 0;
  int conversions = 0;
  for (const char *c = text; *c; ++c) {
    if (*c != '%') continue;
    ++c;
    if (*c == '%') continue;
    while (*c == '-' || *c == '+' || *c == ' ' || *c == '#' || *c == '0') ++c;
    while (*c >= '0' && *c <= '9') ++c;
    if (*c == '.') {
      ++c;
      while (*c >= '0' && *c <= '9') ++c;
    }
    // Must return here: the loop's own step would otherwise move past the terminating zero.
    if (*c == 0) return -1;
    // Counting goes on beyond capacity, so the result can exceed the number of letters stored. No
    // terminator is added.
    if (conversions < capacity) letters[conversions] = *c;
    ++conversions;
  }
  return conversions;
}

char SingleConversionOf(const char *text) {
  char letter = 0;
  // One slot is enough: a second conversion shows in the count, and the stored letter is then
  // ignored.
  return FormatConversions(text, &letter, 1) == 1 ? letter : 0;
}

bool IsOneFloatFormat(const char *text) {
  // "%lf" and "%*f" are refused, since their reported letters are 'l' and '*'.
  const char c = SingleConversionOf(text);
  return c == 'f' || c == 'F' || c == 'e' || c == 'g' || c == 'E' || c == 'G';
}
