#pragma once
// Text behaviours of the Windows C run-time that the system's outputs and
// parsers depend on, in one place.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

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
