#pragma once
// Text exchange with the clipboard: narrow texts as the platform's text
// format, wide (16-bit) texts as its Unicode text format.
#include <string>

#include "Es/Strings/rString.hpp"

// Puts length bytes of text on the clipboard; the result of closing it
// (false when it cannot be opened). When the memory cannot be had the
// clipboard is left empty.
bool CopyToClipboard(const char *text, int length);
// The same with length 16-bit characters.
bool CopyToClipboardW(const char16_t *text, int length);
// Appends length bytes of text to the file (created when missing), then
// copies the text; a file that cannot be opened is skipped.
bool SaveTextAndCopy(const char *text, int length, const char *fileName);
// The clipboard's text, empty when it cannot be opened or holds no text.
void PasteFromClipboard(RString &text);
void PasteFromClipboardW(std::u16string &text);
