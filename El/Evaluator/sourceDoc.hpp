#pragma once
// Script documents and positions in them. A SourceDocPos is both the
// compiler's cursor and the position each compiled instruction and each
// evaluator error keeps: it counts lines and obeys the "#line" directives
// that the preprocessor leaves in the text.

#include <utility>

#include "Es/Strings/rString.hpp"

// A document to compile: its name (empty for texts that are not files) and
// the whole text.
struct SourceDoc {
  RString _filename;
  RString _content;

  SourceDoc() = default;
  SourceDoc(RString filename, RString content)
      : _filename(std::move(filename)), _content(std::move(content)) {}
};

// A position in a document. Copies share the two strings.
class SourceDocPos {
public:
  RString _sourceFile;
  int _sourceLine = 1;
  RString _content;
  int _pos = 0;

  SourceDocPos() = default;
  explicit SourceDocPos(const SourceDoc &doc)
      : _sourceFile(doc._filename), _content(doc._content) {}

  // The cursor never moves past the terminating 0: every Advance passes
  // bytes that were read before, so the offset stays within the text.

  // The byte at the offset, 0 at the end.
  char CurrentChar() const { return _content.Data()[_pos]; }
  // The text from the offset on.
  const char *Current() const { return _content.Data() + _pos; }
  void Advance(int n) { _pos += n; }

  // Passes white space (counting line feeds) and "#line" directives; stops
  // at anything else, or at a "#" that does not start a valid directive.
  void SkipSpaces();
  // At a "#": applies a "#line <n> \"<file>\"" directive and moves past its
  // line; false (cursor unchanged) when the text there is no such directive.
  bool SkipLineDirective();
  // The identifier (letters, digits, "_") at the cursor; the cursor stays.
  RString ReadIdentifier() const;
  // Copies at most n bytes from the cursor into buffer (n + 1 bytes), stopping
  // before a 0 or white space, and terminates it; the cursor stays.
  void ReadOperatorText(char *buffer, int n) const;
  // A number: "0x"/"$" with hexadecimal digits (wrapping 32-bit integer) or a
  // decimal with optional fraction and exponent (e, E, d or D). On success the
  // cursor moves past it.
  bool ReadNumber(float &out);
  // A string in double or single quotes (the opening quote is at the cursor);
  // doubled quotes stand for one. On success the cursor is after the closing
  // quote.
  bool ReadString(RString &out);
  // The block text after a "{" (the cursor is just past it) up to the
  // matching "}"; on success the cursor is past that "}".
  bool ReadBlock(RString &out);

  // p itself, or the "_" after "local" and white space when p begins so.
  static const char *SkipLocalKeyword(const char *p);
  // The "=" of an assignment statement starting at p, or null.
  static const char *IsAssignment(const char *p);
};

namespace ScriptChars {
inline bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool IsIdentChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
} // namespace ScriptChars
