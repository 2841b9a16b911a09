#pragma once
// Matching of names against patterns with the wildcards '?' (any one
// character) and '*' (any run of characters, also none), with ASCII letters
// compared without case.

// Whether the whole text matches the whole pattern. Every pattern character
// other than '?' is first compared with the text character, so a '*' in the
// pattern facing a '*' in the text is taken as that character.
bool WildcardMatch(const char *text, const char *pattern);

// With exact, whether the characters are equal; otherwise whether they are
// equal after folding 'A'..'Z' to 'a'..'z' (other bytes compare as they are).
bool CharEqual(char a, char b, bool exact);

// True when a ':' occurs before the first backslash of the path (a drive or
// scheme prefix); a backslash or the end of the text first gives false.
bool HasDriveColon(const char *path);
