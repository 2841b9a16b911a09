#include "El/Evaluator/sourceDoc.hpp"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "Es/Strings/crt.hpp"

using namespace ScriptChars;

namespace {

// The line after this one; a "#line" directive can set the largest line
// number, after which the count stays there instead of overflowing.
int NextSourceLine(int line) { return line < INT32_MAX ? line + 1 : line; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses a "#line" directive at text (which points at the "#"). On success
// gives the line number, the file name and the offset just past the line
// feed that ends the directive's line.
bool ParseLineDirective(const char *text, int &line, std::string &file, int &length) {
  const char *p = text;
  if (std::strncmp(p, "#line", 5) != 0) return false;
  p += 5;
  if (!IsSpace(*p)) return false;
  while (IsSpace(*p)) ++p;
  if (!IsDigit(*p)) return false;
  int64_t number = 0;
  while (IsDigit(*p)) {
    if (number < INT32_MAX) number = number * 10 + (*p - '0');
    ++p;
  }
  if (number > INT32_MAX) number = INT32_MAX;
  while (IsSpace(*p)) ++p;
  if (*p != '"') return false;
  ++p;
  const char *nameStart = p;
  while (*p && *p != '"') ++p;
  if (*p != '"') return false;
  const char *nameEnd = p;
  ++p;
  while (*p && *p != '\n') ++p;
  if (*p != '\n') return false;
  ++p;
  line = static_cast<int>(number);
  file.assign(nameStart, nameEnd);
  length = static_cast<int>(p - text);
  return true;
}

} // namespace

bool SourceDocPos::SkipLineDirective() {
  int line = 0, length = 0;
  std::string file;
  if (!ParseLineDirective(Current(), line, file, length)) return false;
  _sourceLine = line;
  _sourceFile = RString(file.c_str());
  _pos += length;
  return true;
}

void SourceDocPos::SkipSpaces() {
  for (;;) {
    char c = CurrentChar();
    if (c == 0) return;
    if (c == '\n') {
      _sourceLine = NextSourceLine(_sourceLine);
      ++_pos;
    } else if (IsSpace(c)) {
      ++_pos;
    } else if (c == '#') {
      if (!SkipLineDirective()) return;
    } else {
      return;
    }
  }
}

RString SourceDocPos::ReadIdentifier() const {
  const char *start = Current();
  const char *p = start;
  while (IsIdentChar(*p)) ++p;
  RString result;
  if (p > start) result.SetPart(start, static_cast<int>(p - start));
  return result;
}

void SourceDocPos::ReadOperatorText(char *buffer, int n) const {
  const char *p = Current();
  int i = 0;
  while (i < n && p[i] != 0 && !IsSpace(p[i])) {
    buffer[i] = p[i];
    ++i;
  }
  buffer[i] = 0;
}

bool SourceDocPos::ReadNumber(float &out) {
  const char *start = Current();
  const char *p = start;
  if ((p[0] == '0' && p[1] == 'x') || p[0] == '$') {
    p += p[0] == '$' ? 1 : 2;
    if (HexValue(*p) < 0) return false;
    uint32_t value = 0;
    while (HexValue(*p) >= 0) {
      value = (value << 4) | static_cast<uint32_t>(HexValue(*p));
      ++p;
    }
    out = static_cast<float>(static_cast<int32_t>(value));
    _pos += static_cast<int>(p - start);
    return true;
  }
  // Decimal: copied into a buffer in the form the run-time reader takes (the
  // exponent letters d and D become e).
  std::string text;
  if (*p == '+' || *p == '-') text += *p++;
  bool digits = false;
  while (IsDigit(*p)) {
    text += *p++;
    digits = true;
  }
  if (*p == '.') {
    text += *p++;
    while (IsDigit(*p)) {
      text += *p++;
      digits = true;
    }
  }
  if (!digits) return false;
  if (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D') {
    const char *q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (IsDigit(*q)) {
      text += 'e';
      ++p;
      while (p < q) text += *p++;
      while (IsDigit(*p)) text += *p++;
    }
  }
  double value = CrtStrtod(text.c_str(), nullptr);
  // Converting a double beyond the float range is undefined; such a number
  // reads as an infinity of its sign.
  if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
    out = value < 0 ? -INFINITY : INFINITY;
  } else {
    out = static_cast<float>(value);
  }
  _pos += static_cast<int>(p - start);
  return true;
}

bool SourceDocPos::ReadString(RString &out) {
  SourceDocPos cur = *this;
  char quote = cur.CurrentChar();
  cur.Advance(1);
  std::string text;
  for (;;) {
    char c = cur.CurrentChar();
    if (c == 0) return false;
    if (c == quote) {
      if (cur.Current()[1] == quote) {
        text += quote;
        cur.Advance(2);
        continue;
      }
      cur.Advance(1);
      break;
    }
    if (c == '#' && cur.SkipLineDirective()) continue;
    if (c == '\n') cur._sourceLine = NextSourceLine(cur._sourceLine);
    text += c;
    cur.Advance(1);
  }
  out = RString(text.c_str());
  *this = cur;
  return true;
}

bool SourceDocPos::ReadBlock(RString &out) {
  SourceDocPos cur = *this;
  std::string text;
  int depth = 1;
  char inQuote = 0;
  for (;;) {
    char c = cur.CurrentChar();
    if (c == 0) return false;
    if (c == '#' && cur.SkipLineDirective()) continue;
    if (c == '\n') cur._sourceLine = NextSourceLine(cur._sourceLine);
    if (inQuote) {
      if (c == inQuote) inQuote = 0;
    } else if (c == '"' || c == '\'') {
      inQuote = c;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (--depth == 0) {
        cur.Advance(1);
        break;
      }
    }
    text += c;
    cur.Advance(1);
  }
  out = RString(text.c_str());
  *this = cur;
  return true;
}

const char *SourceDocPos::SkipLocalKeyword(const char *p) {
  if (strnicmp(p, "local", 5) != 0) return p;
  const char *q = p + 5;
  if (!IsSpace(*q)) return p;
  while (IsSpace(*q)) ++q;
  return *q == '_' ? q : p;
}

const char *SourceDocPos::IsAssignment(const char *p) {
  const char *q = SkipLocalKeyword(p);
  while (IsIdentChar(*q)) ++q;
  while (IsSpace(*q)) ++q;
  return q[0] == '=' && q[1] != '=' ? q : nullptr;
}
