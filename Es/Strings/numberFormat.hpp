#pragma once
// Formats taken from data (translated texts, configuration) that are meant
// to show one number: such a format is only handed to printf when it holds
// exactly one numeric conversion (flags, width and precision allowed, no
// '*') besides any number of "%%"; the text is written into a bounded
// buffer.
#include <cstddef>

#include "Es/Strings/rString.hpp"

// The format filled with the value when it holds one floating conversion
// (IsOneFloatFormat), or one "%d"/"%i" conversion (the value rounded and
// kept in the 32-bit range), else the format as it stands; at most 255 characters
// either way.
RString FormatSingleNumber(const char *format, double value);
