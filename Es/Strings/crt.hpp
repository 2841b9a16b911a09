#pragma once
// Text behaviours of the Windows C run-time that the system's outputs and
// parsers depend on, in one place.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// 'A'..'Z' folded to 'a'..'z'; every other byte (also 128-255) as it is.
constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// AsciiLower of each of eight bytes packed in a word, all at once.
constexpr uint64_t AsciiLower8(uint64_t bytes) {
  constexpr uint64_t Ones = 0x0101010101010101ull;
  const uint64_t low7 = bytes & (0x7F * Ones);
  const uint64_t atLeastA = low7 + (0x80 - 'A') * Ones; // top bit: >= 'A'
  const uint64_t aboveZ = low7 + (0x7F - 'Z') * Ones;   // top bit: > 'Z'
  const uint64_t upper = (atLeastA ^ aboveZ) & ~bytes & (0x80 * Ones);
  return bytes | (upper >> 2);
}
// The same folding over a whole text, in place.
void AsciiLower(std::string &text);
// A copy of the text with the same folding.
std::string AsciiLowerCopy(std::string_view text);

// Compares after folding 'A'..'Z' to 'a'..'z' only (no other byte folds);
// the result is the difference of the first differing folded bytes taken as
// signed 8-bit values (bytes 128-255 sort before ASCII), 0 when equal.
int stricmp(const char *a, const char *b);
// The same function under its second name.
int strcmpi(const char *a, const char *b);
// As stricmp over at most n bytes; n <= 0 gives 0.
int strnicmp(const char *a, const char *b, int n);
// In place: 'A'..'Z' become 'a'..'z' (ASCII only); returns the text.
char *strlwr(char *text);
// In place: 'a'..'z' become 'A'..'Z' (ASCII only); returns the text.
char *strupr(char *text);

// printf-style formatting as the Windows C run-time prints it: %e, %E, %g
// and %G write at least three exponent digits ("1e+006", "2.5E-010"), with
// the field width applied to that text. Also accepts the size prefixes
// "I64", "I32" and "I". Writes at most size - 1 characters and always
// terminates (when size > 0); returns the length of the whole output.
// (No printf format check: the Windows size prefixes would not pass it.)
int CrtFormat(char *buffer, size_t size, const char *format, ...);
int CrtFormatV(char *buffer, size_t size, const char *format, va_list argptr);

// Whether the text can be given to printf with one double: exactly one
// conversion f, F, e, g, E or G (with flags, width and precision) besides
// "%%".
// Texts from string tables are outside data: any other conversion would
// read an argument that is not there.
bool IsOneFloatFormat(const char *text);
// The letter of the text's conversion when it holds exactly one (flags,
// width and precision allowed, no '*' or length modifier, which give
// another letter) besides any "%%"; 0 otherwise.
char SingleConversionOf(const char *text);
// The number of conversions of a printf format besides "%%" (flags, width
// and precision allowed), their letters written to letters up to capacity;
// -1 when the text ends inside a conversion.
int FormatConversions(const char *text, char *letters, int capacity);

// strtod that reads decimal forms only: optional white space and sign,
// digits with an optional '.', an optional exponent. Hexadecimal floats,
// "inf" and "nan" are not read (for "0x1p3" only the "0" is taken; for
// "inf" nothing, with *end set to text). Out of range: HUGE_VAL or 0 with
// errno ERANGE.
double CrtStrtod(const char *text, char **end);

// The run-time's integer generator: values 0..32767 from the state
// state * 214013 + 2531011 (bits 16..30), the state 1 until seeded. Main
// thread only.
int CrtRand();
void CrtSRand(uint32_t seed);

// strtol of a 32-bit long: values beyond the 32-bit range clamp to
// INT32_MAX / INT32_MIN with errno ERANGE.
int32_t CrtStrtol(const char *text, char **end, int base);
