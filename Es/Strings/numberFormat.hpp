#pragma once
// Formats taken from data (translated texts, configuration) that are meant
// to show one number or one text: such a format is only handed to printf
// when it holds exactly one conversion of that kind (flags, width and
// precision allowed, no '*') besides any number of "%%".
#include <cstddef>
#include <cstdint>

#include "Es/Strings/rString.hpp"

// The format filled with the value when it holds one floating conversion
// (IsOneFloatFormat), or one "%d"/"%i" conversion (the value rounded and
// kept in the 32-bit range), else the format as it stands; at most 255 characters
// either way.
RString FormatSingleNumber(const char *format, double value);

// The format filled with the text when it holds exactly one "%s"
// conversion, else the format as it stands; the whole text, unbounded.
RString FormatSingleString(const char *format, const char *value);

// The format filled with the integer when it holds one "%d"/"%i"
// conversion, and with the floating value when it holds one floating
// conversion (IsOneFloatFormat); a conversion of the other kind, or any
// other format, gives the format as it stands (at most 255 characters).
RString FormatSingleInteger(const char *format, int32_t value);
RString FormatSingleFloat(const char *format, double value);

// The format filled with two texts and an integer when its conversions
// are exactly "%s", "%s" and "%d"/"%i" in this order (flags, width and
// precision allowed), else the format as it stands; unbounded.
RString FormatTwoStringsInteger(const char *format, const char *first, const char *second, int32_t value);
// The same for one text and an integer ("%s" then "%d"/"%i").
RString FormatStringInteger(const char *format, const char *text, int32_t value);

// Lines of data formats that carry names (a 1024-byte buffer, at most 1023
// characters kept): the format filled with an integer and a text when its
// conversions are exactly "%d"/"%i" then "%s", with two integers when they
// are two "%d"/"%i", with one text when it is one "%s"; any other format as
// it stands (cut to the same length).
inline constexpr size_t FormatLineBuffer = 1024;
RString FormatLineIntegerString(const char *format, int32_t value, const char *text);
RString FormatLineTwoIntegers(const char *format, int32_t first, int32_t second);
RString FormatLineString(const char *format, const char *text);
