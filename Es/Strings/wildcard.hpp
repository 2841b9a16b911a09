#pragma once
// Matching of names against patterns with the wildcards '?' (any one
// character) and '*' (any run of characters, also none), with ASCII letters
// compared without case.
#include <string_view>

// Whether the whole text matches the whole pattern. Every pattern character
// other than '?' is first compared with the text character, so a '*' in the
// pattern facing a '*' in the text is taken as that character. Runs in time
// proportional to the text length times the pattern length at worst,
// however many stars the pattern holds.
bool WildcardMatch(std::string_view text, std::string_view pattern);

// As WildcardMatch, except that every '*' of the pattern is a wildcard, also
// where the text holds a '*': host file names may contain one, and a listing
// filter must not skip such a file.
bool WildcardMatchName(std::string_view text, std::string_view pattern);

// With exact, whether the characters are equal; otherwise whether they are
// equal after folding 'A'..'Z' to 'a'..'z' (other bytes compare as they are).
bool CharEqual(char a, char b, bool exact);

// True when a ':' occurs before the first backslash of the path (a drive or
// scheme prefix); a backslash or the end of the text first gives false.
bool HasDriveColon(const char *path);
