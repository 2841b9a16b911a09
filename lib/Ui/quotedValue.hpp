#pragma once
// Reading one quoted value out of a file's text without parsing it (a
// mission's briefing name from its mission file, say).
#include <cstddef>
#include <optional>

#include "Es/Strings/rString.hpp"

class QIStream;

// Reads at most the first 4096 bytes of the stream, finds the first place
// where the key occurs (compared without case over keyLength bytes), then
// expects optional spaces, "=", optional spaces and a double quote, and
// answers the text up to the next double quote, at most 1023 characters
// (the end of the bytes read also ends it). None when the key, the "=" or
// the opening quote is missing.
std::optional<RString> FindQuotedValue(QIStream &in, const char *key, size_t keyLength);
