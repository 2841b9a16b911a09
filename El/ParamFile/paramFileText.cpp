// The text form of configuration files: the reader over preprocessed text
// and the writer.

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "El/ParamFile/paramClassSources.hpp"
#include "El/ParamFile/paramFileInternal.hpp"
#include "El/QStream/fileBuffer.hpp"
#include "El/QStream/fileFunctions.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Memory/smallObjectPool.hpp"
#include "Es/Strings/crt.hpp"

using namespace paramfile;

namespace {

// Character classes of the C locale (the programs never change it), looked
// up in tables instead of calling the run-time per character.
struct CharClasses {
  bool space[256] = {};
  bool word[256] = {};
  constexpr CharClasses() {
    for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) space[static_cast<unsigned char>(c)] = true;
    for (int c = '0'; c <= '9'; ++c) word[c] = true;
    for (int c = 'a'; c <= 'z'; ++c) word[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) word[c] = true;
    word[static_cast<unsigned char>('_')] = true;
  }
};
constexpr CharClasses GCharClasses;

inline bool IsSpace(int c) { return c >= 0 && GCharClasses.space[c]; }
inline bool IsWordChar(int c) { return c >= 0 && GCharClasses.word[c]; }

// Moves back over the character just read (never over an end of input).
// The streams read here hold their blocks within their data, so inside the
// current block this is what SeekG would do there.
inline void UnGet(QIStream &in, int c) {
  if (c < 0) return;
  if (in.TellG() > static_cast<uint32_t>(in.CurrentBlock().start)) in.UngetInBlock();
  else in.SeekG(in.TellG() - 1);
}

// Consumes white space; returns the first other character (consumed) or -1.
inline int SkipWhite(QIStream &in) {
  int c;
  do c = in.GetChar();
  while (IsSpace(c));
  return c;
}

// Consumes white space and ';', puts the first other character back.
void SkipWhiteAndSemicolons(QIStream &in) {
  int c;
  do c = in.GetChar();
  while (IsSpace(c) || c == ';');
  UnGet(in, c);
}

void ReportParseErrorV(QIStream &in, bool warning, const char *format, va_list args) {
  char message[512];
  CrtFormatV(message, sizeof message, format, args);
  StreamSourcePosition pos = in.SourcePosition();
  const char *file = pos.fileName.Data();
  if (warning) LogReportLine("File %s, line %d: %s", file ? file : "", pos.line, message);
  else ShowErrorMessage("File %s, line %d: %s", file ? file : "", pos.line, message);
}

void ReportParseError(QIStream &in, const char *format, ...) {
  va_list args;
  va_start(args, format);
  ReportParseErrorV(in, false, format, args);
  va_end(args);
}

void ReportParseWarning(QIStream &in, const char *format, ...) {
  va_list args;
  va_start(args, format);
  ReportParseErrorV(in, true, format, args);
  va_end(args);
}

// Installs a value for the lifetime of one read as the one that current (a
// thread's pointer) names, and puts the previous one back at the end.
template <class T> class ReadScope {
public:
  explicit ReadScope(T *&current) : _current(current), _previous(current) { current = &_value; }
  ~ReadScope() { _current = _previous; }
  ReadScope(const ReadScope &) = delete;
  ReadScope &operator=(const ReadScope &) = delete;

private:
  T _value;
  T *&_current;
  T *_previous;
};

// The cache of the file being read on this thread (null outside a read).
thread_local InternCache *GInternCache = nullptr;

RStringB InternText(const std::string &text) {
  if (GInternCache) return GInternCache->Intern(text.data(), text.size());
  return RStringB(text.c_str());
}

// Lists that collect an array's items while it is read, one per nesting
// depth, kept for one read. The items go into the array at its end, so that
// the array's storage is allocated once at its final size instead of growing
// while it is read and shrinking to its size at the end.
class ArrayItemLists {
public:
  // The free list of the depth (empty), or null when it is in use.
  ParamRawArray *Take(int depth) {
    size_t at = static_cast<size_t>(depth);
    while (_lists.size() <= at) _lists.push_back(std::make_unique<List>());
    List &list = *_lists[at];
    if (list.busy) return nullptr;
    list.busy = true;
    return &list.items;
  }
  void Give(int depth) { _lists[static_cast<size_t>(depth)]->busy = false; }

private:
  struct List {
    ParamRawArray items;
    bool busy = false;
  };
  std::vector<std::unique_ptr<List>> _lists;
};

// The lists of the file being read on this thread (null outside a read).
thread_local ArrayItemLists *GArrayItemLists = nullptr;

// Appends the bytes that follow for which keep[byte] holds, as far as the
// stream's current block reaches, and passes over them: each of them would
// read through GetChar as itself, so the caller's loop goes on after them.
inline void AppendRun(QIStream &in, const bool *keep, std::string &word) {
  const StreamBlock &block = in.CurrentBlock();
  uint32_t offset = in.TellG() - static_cast<uint32_t>(block.start);
  if (offset >= block.length) return;
  const unsigned char *from = reinterpret_cast<const unsigned char *>(block.buffer->Data()) + offset;
  uint32_t available = block.length - offset, n = 0;
  while (n < available && keep[from[n]]) ++n;
  if (n == 0) return;
  word.append(reinterpret_cast<const char *>(from), n);
  in.SkipInBlock(n);
}

// The bytes a quoted text takes as they stand: all but the quote and the
// line ends.
struct QuotedPlain {
  bool is[256] = {};
  constexpr QuotedPlain() {
    for (int c = 0; c < 256; ++c) is[c] = c != '"' && c != '\n' && c != '\r';
  }
};
constexpr QuotedPlain GQuotedPlain;

void GetAlphaWord(QIStream &in, std::string &word) {
  word.clear();
  // Mostly the blanks, the word and the byte after it lie in the block:
  // read as below, down to the step back over that byte.
  uint32_t available = 0;
  if (const char *rest = in.RestOfBlock(available)) {
    const unsigned char *from = reinterpret_cast<const unsigned char *>(rest);
    uint32_t i = 0;
    while (i < available && GCharClasses.space[from[i]]) ++i;
    uint32_t j = i;
    while (j < available && GCharClasses.word[from[j]]) ++j;
    if (j < available) {
      word.append(reinterpret_cast<const char *>(from + i), j - i);
      in.SkipInBlock(j + 1);
      in.UngetInBlock();
      return;
    }
  }
  int c = SkipWhite(in);
  while (IsWordChar(c)) {
    word.push_back(static_cast<char>(c));
    AppendRun(in, GCharClasses.word, word);
    c = in.GetChar();
  }
  UnGet(in, c);
}

// "#" already consumed: "line", a number and a file name on the same line.
// The line end after it is left in the stream so that it counts the line.
bool ParseLineDirective(QIStream &in) {
  std::string word;
  GetAlphaWord(in, word);
  if (word != "line") return false;
  int c = in.GetChar();
  while (c == ' ' || c == '\t') c = in.GetChar();
  std::string number;
  while (c >= 0 && c != ' ' && c != '\t' && c != '\n' && c != '\r') {
    number.push_back(static_cast<char>(c));
    c = in.GetChar();
  }
  bool valid;
  int line = ScanInt(number.c_str(), valid);
  if (!valid) return false;
  while (c == ' ' || c == '\t') c = in.GetChar();
  std::string name;
  if (c == '"') {
    c = in.GetChar();
    while (c >= 0 && c != '"' && c != '\n' && c != '\r') {
      name.push_back(static_cast<char>(c));
      c = in.GetChar();
    }
    if (c == '"') c = in.GetChar();
    while (c == ' ' || c == '\t') c = in.GetChar();
  } else {
    while (c >= 0 && c != '\n' && c != '\r') {
      name.push_back(static_cast<char>(c));
      c = in.GetChar();
    }
    while (!name.empty() && IsSpace(static_cast<unsigned char>(name.back()))) name.pop_back();
  }
  UnGet(in, c);
  // The directive names the next line; the line end still to come counts it.
  // (The smallest number has no predecessor: it stays as it is.)
  in.SetSourcePosition(RString(name.c_str()), line > std::numeric_limits<int>::min() ? line - 1 : line);
  return true;
}

struct Terminators {
  bool is[256] = {};
  // What an unquoted word takes as it stands: no terminator, no line end.
  bool plain[256] = {};
  explicit Terminators(const char *set) {
    for (const char *p = set; *p; ++p) is[static_cast<unsigned char>(*p)] = true;
    for (int c = 0; c < 256; ++c) plain[c] = !is[c] && c != '\n' && c != '\r';
  }
  bool operator()(int c) const { return c >= 0 && is[c]; }
};

// GetWordImpl for a word that lies whole in the stream's current block with
// what ends it: the blanks before it, a quoted text up to its closing quote
// and the blanks after that, or an unquoted word up to its terminator. Reads
// as GetWordImpl would, down to the step back over the byte after the word;
// false (nothing read) for anything else: an empty word, a line end inside
// the word, an escape after a quoted text or the block's end.
bool GetWordInBlock(QIStream &in, std::string &word, const Terminators &term, bool *quoted, bool &result) {
  uint32_t available = 0;
  const char *rest = in.RestOfBlock(available);
  if (!rest) return false;
  const unsigned char *from = reinterpret_cast<const unsigned char *>(rest);
  uint32_t i = 0;
  while (i < available && GCharClasses.space[from[i]]) ++i;
  if (i >= available) return false;
  uint32_t next; // where the byte after the word lies
  if (from[i] == '"') {
    word.clear();
    uint32_t k = i + 1;
    for (;;) {
      uint32_t m = k;
      while (m < available && GQuotedPlain.is[from[m]]) ++m;
      if (m + 1 >= available || from[m] != '"') return false;
      word.append(reinterpret_cast<const char *>(from + k), m - k);
      if (from[m + 1] == '"') {
        word.push_back('"');
        k = m + 2;
        continue;
      }
      next = m + 1;
      while (next < available && GCharClasses.space[from[next]]) ++next;
      if (next >= available || from[next] == '\\') return false;
      break;
    }
    if (quoted) *quoted = true;
    result = true;
  } else {
    if (term.is[from[i]]) return false;
    uint32_t j = i;
    while (j < available && term.plain[from[j]]) ++j;
    if (j >= available || !term.is[from[j]]) return false;
    word.clear();
    word.append(reinterpret_cast<const char *>(from + i), j - i);
    while (!word.empty() && IsSpace(static_cast<unsigned char>(word.back()))) word.pop_back();
    if (quoted) *quoted = false;
    result = !word.empty();
    next = j;
  }
  // Past the byte after the word, and back over it.
  in.SkipInBlock(next + 1);
  in.UngetInBlock();
  return true;
}

bool GetWordImpl(QIStream &in, std::string &word, const Terminators &term, bool *quoted) {
  bool found;
  if (GetWordInBlock(in, word, term, quoted, found)) return found;
  word.clear();
  int c = SkipWhite(in);
  if (c == '"') {
    if (quoted) *quoted = true;
    for (;;) {
      c = in.GetChar();
      if (c < 0) return true; // the input ended inside the string
      if (c == '"') {
        c = in.GetChar();
        if (c == '"') {
          word.push_back('"');
          continue;
        }
        while (IsSpace(c)) c = in.GetChar();
        if (c != '\\') {
          UnGet(in, c);
          return true;
        }
        c = in.GetChar();
        if (c != 'n')
          ReportParseError(in, "Config: Unsupported escape sequence \\%c after %s", c, word.c_str());
        c = SkipWhite(in);
        if (c != '"') {
          ReportParseError(in, "Config: '\"' expected after %s", word.c_str());
          UnGet(in, c);
        }
        word.push_back('\n');
        continue;
      }
      if (c == '\n' || c == '\r')
        ReportParseError(in, "Config: End of line encountered after %s", word.c_str());
      word.push_back(static_cast<char>(c));
      AppendRun(in, GQuotedPlain.is, word);
    }
  }
  if (quoted) *quoted = false;
  if (c < 0) return false;
  if (term(c)) {
    UnGet(in, c);
    return false;
  }
  for (;;) {
    if (c < 0) break;
    if (c == '\n' || c == '\r') {
      c = SkipWhite(in);
      bool directiveFailed = false;
      while (c == '#') {
        if (!ParseLineDirective(in)) {
          ReportParseError(in, "Config: Wrong # directive");
          directiveFailed = true;
          break;
        }
        c = SkipWhite(in);
      }
      if (directiveFailed) {
        while (!word.empty() && IsSpace(static_cast<unsigned char>(word.back()))) word.pop_back();
        return false;
      }
      if (term(c)) UnGet(in, c);
      else if (c >= 0) ReportParseError(in, "Config: '%c' after %s", c, word.c_str());
      break;
    }
    word.push_back(static_cast<char>(c));
    AppendRun(in, term.plain, word);
    c = in.GetChar();
    if (term(c)) {
      UnGet(in, c);
      break;
    }
  }
  while (!word.empty() && IsSpace(static_cast<unsigned char>(word.back()))) word.pop_back();
  return !word.empty();
}

const Terminators &ValueTerminators() {
  static const Terminators withBrace(";}\n\r");
  static const Terminators withoutBrace(";\n\r");
  return GetParamFileBehaviour().valueEndsAtBrace ? withBrace : withoutBrace;
}

const Terminators &ItemTerminators() {
  static const Terminators items(",;}");
  return items;
}

// The word is exactly the keyword (the lengths are compared first).
template <size_t N>
inline bool IsWord(const std::string &word, const char (&keyword)[N]) {
  return word.size() == N - 1 && std::memcmp(word.data(), keyword, N - 1) == 0;
}

// The word starts with "__EVAL".
inline bool StartsWithEval(const std::string &word) {
  return word.size() >= 6 && std::memcmp(word.data(), "__EVAL", 6) == 0;
}

// An unquoted word: "__EVAL" replaced by the evaluator's text, then an
// integer, a float or a text.
template <class MakeInt, class MakeFloat, class MakeText>
void ClassifyWord(std::string &word, ParamFile *file, MakeInt makeInt, MakeFloat makeFloat,
                  MakeText makeText) {
  if (StartsWithEval(word)) {
    Evaluator *evaluator = file ? file->GetEvaluator() : nullptr;
    word = evaluator ? evaluator->EvaluateString(word.c_str() + 6).Data() : "";
  }
  // Plain decimals ("-12", "4.75", "4.75e-2") and hexadecimal integers
  // ("0x1F") are the common case: read them directly. They give what
  // ScanInt / ScanFloat give (a short integer never clamps; from_chars rounds
  // as strtod does and leaves a result out of range to the full path; a
  // hexadecimal integer wraps as ScanInt's does); every other form takes the
  // full path.
  {
    const char *p = word.data();
    const char *end = p + word.size();
    const char *digits = p + (p < end && *p == '-' ? 1 : 0);
    const char *q = digits;
    while (q < end && *q >= '0' && *q <= '9') ++q;
    size_t intDigits = static_cast<size_t>(q - digits);
    if (intDigits > 0 && q == end && intDigits <= 9) {
      int32_t value = 0;
      for (const char *d = digits; d < q; ++d) value = value * 10 + (*d - '0');
      return makeInt(*p == '-' ? -value : value);
    }
    if (intDigits == 1 && digits == p && *p == '0' && end - q > 1 && (*q == 'x' || *q == 'X')) {
      uint32_t acc = 0;
      const char *h = q + 1;
      for (; h < end; ++h) {
        unsigned c = static_cast<unsigned char>(*h);
        unsigned digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else break;
        acc = acc * 16 + digit;
      }
      if (h == end) return makeInt(static_cast<int32_t>(acc));
    }
    if (intDigits > 0 && q < end) {
      bool number = true;
      const char *fraction = q, *fractionEnd = q;
      if (*q == '.') {
        fraction = ++q;
        while (q < end && *q >= '0' && *q <= '9') ++q;
        fractionEnd = q;
        number = q > fraction;
      }
      const char *exponent = q, *exponentEnd = q;
      bool exponentNegative = false;
      if (number && q < end && (*q == 'e' || *q == 'E')) {
        ++q;
        if (q < end && (*q == '+' || *q == '-')) exponentNegative = *q++ == '-';
        exponent = q;
        while (q < end && *q >= '0' && *q <= '9') ++q;
        exponentEnd = q;
        number = q > exponent;
      }
      if (number && q == end) {
        // Up to 15 digits and a power of ten up to 22 are exact doubles, and
        // their one product or quotient is the correctly rounded value of
        // the text: the double from_chars gives.
        size_t fractionDigits = static_cast<size_t>(fractionEnd - fraction);
        if (intDigits + fractionDigits <= 15 && exponentEnd - exponent <= 3) {
          int power = 0;
          for (const char *d = exponent; d < exponentEnd; ++d) power = power * 10 + (*d - '0');
          power = (exponentNegative ? -power : power) - static_cast<int>(fractionDigits);
          if (power >= -22 && power <= 22) {
            static constexpr double Powers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
            uint64_t mantissa = 0;
            for (const char *d = digits; d < digits + intDigits; ++d) mantissa = mantissa * 10 + uint64_t(*d - '0');
            for (const char *d = fraction; d < fractionEnd; ++d) mantissa = mantissa * 10 + uint64_t(*d - '0');
            double value = static_cast<double>(mantissa);
            value = power < 0 ? value / Powers[-power] : value * Powers[power];
            return makeFloat(static_cast<float>(*p == '-' ? -value : value));
          }
        }
        double value = 0;
        auto result = std::from_chars(p, end, value);
        if (result.ec == std::errc() && result.ptr == end) return makeFloat(static_cast<float>(value));
      }
    }
  }
  bool valid;
  int32_t i = ScanInt(word.c_str(), valid);
  if (valid) return makeInt(i);
  float f = ScanFloat(word.c_str(), valid);
  if (valid) return makeFloat(f);
  makeText(word);
}

} // namespace

bool GetParamWord(QIStream &in, std::string &word, const char *terminators, bool *quoted) {
  return GetWordImpl(in, word, Terminators(terminators), quoted);
}

// ---- arrays ------------------------------------------------------------------------------

namespace {

// Where ParseArrayBody puts the items it reads: a list of the read's when
// one is free, else the array itself. The items go into the array, in their
// order, when the array ends (its storage then holds exactly its items, as
// after growing and shrinking) or before anything else can look at it: an
// error, or an "__EVAL" word, whose evaluator runs with the items in place.
class ArrayItemTarget {
public:
  ArrayItemTarget(ParamRawArray &array, int depth) : _array(array), _depth(depth) {
    if (GArrayItemLists) _list = GArrayItemLists->Take(depth);
  }
  ~ArrayItemTarget() { Flush(); }
  ArrayItemTarget(const ArrayItemTarget &) = delete;
  ArrayItemTarget &operator=(const ArrayItemTarget &) = delete;

  ParamRawArray &Items() { return _list ? *_list : _array; }
  // Moves the collected items into the array as its Add would; later items
  // go to the array directly.
  void Flush() {
    if (!_list) return;
    ParamItemArray &from = _list->Items();
    ParamItemArray &to = _array.Items();
    for (auto &item : from) to.Add(std::move(item));
    Release();
  }
  // The array's end: its storage becomes exactly its items.
  void Finish() {
    ParamItemArray &to = _array.Items();
    if (!_list) {
      to.Realloc(to.Size());
      return;
    }
    ParamItemArray &from = _list->Items();
    to.Realloc(to.Size() + from.Size());
    for (auto &item : from) to.AddFast(std::move(item));
    Release();
  }

private:
  void Release() {
    _list->Items().Resize(0);
    GArrayItemLists->Give(_depth);
    _list = nullptr;
  }

  ParamRawArray &_array;
  ParamRawArray *_list = nullptr;
  int _depth;
};

} // namespace

LSError ParseArrayBody(ParamRawArray &array, QIStream &in, ParamFile *file, int depth) {
  int c = SkipWhite(in);
  if (c != '{') {
    ReportParseError(in, "Config: '%c' encountered instead of '{'", c);
    return LSStructure;
  }
  if (depth > ParamMaxNestingDepth) {
    ReportParseError(in, "Config: Nesting too deep");
    return LSStructure;
  }
  std::string word;
  ArrayItemTarget target(array, depth);
  for (;;) {
    c = SkipWhite(in);
    int d;
    if (c == '{') {
      UnGet(in, c);
      auto *nested = static_cast<ParamArrayValueArray *>(target.Items().AppendArray());
      LSError result = ParseArrayBody(*nested, in, file, depth + 1);
      if (result) return result;
      d = in.GetChar();
    } else if (c == '#') {
      if (!ParseLineDirective(in)) {
        ReportParseError(in, "Config: Wrong # directive");
        return LSStructure;
      }
      continue;
    } else if (c == '@') {
      GetWordImpl(in, word, ItemTerminators(), nullptr);
      d = in.GetChar();
      if (d == ',' || d == ';' || !word.empty())
        target.Items().Append(new ParamArrayValueExpression(InternText(word)));
    } else {
      UnGet(in, c);
      bool quoted = false;
      GetWordImpl(in, word, ItemTerminators(), &quoted);
      d = in.GetChar();
      // A quoted empty string is an item too, so that the writer's output
      // of an empty text item reads back.
      if (d == ',' || d == ';' || !word.empty() || quoted) {
        if (quoted) {
          target.Items().Append(new ParamArrayValueText(InternText(word)));
        } else {
          if (StartsWithEval(word)) target.Flush();
          ParamRawArray &items = target.Items();
          ClassifyWord(
              word, file, [&](int32_t i) { items.AppendInt(i); }, [&](float f) { items.AppendFloat(f); },
              [&](const std::string &s) { items.Append(new ParamArrayValueText(InternText(s))); });
        }
      }
    }
    if (d < 0) {
      ReportParseError(in, "EOF encountered.");
      return LSStructure;
    }
    if (IsSpace(d)) d = SkipWhite(in);
    if (d == ',' || d == ';') continue;
    if (d == '}') {
      int e = SkipWhite(in);
      UnGet(in, e);
      target.Finish();
      return LSOK;
    }
    if (d < 0) ReportParseError(in, "EOF encountered.");
    else ReportParseError(in, "Config: '%c' encountered instead of ','", d);
    return LSStructure;
  }
}

// ---- class bodies -------------------------------------------------------------------------

void ParamClass::InsertParsed(ParamEntry *entry, QIStream &in) {
  const char *name = entry->GetName().Data();
  uint32_t hash;
  bool hashed = false;
  // A small class without an index or a finder is walked here, as
  // FindIndexHashed would walk it.
  const bool small = !_index && _entries.Size() <= LinearFindEntryCount && !_finder.load(std::memory_order_acquire);
  if ((small ? paramfile::FindEntryLinear(_entries, name) : FindIndexHashed(name, hash, hashed)) >= 0) {
    ReportParseError(in, "%s: Member already defined.", GetContext(name).Data());
    delete entry;
    return;
  }
  if (AsciiLower(name[0]) == 'a' && stricmp(name, "access") == 0) {
    entry->SetFile(GetFile() ? GetFile() : nullptr);
    _access = entry->GetIntValue();
    AddEntry(entry, true);
    return;
  }
  // The name was just not found and nothing has changed the entries since:
  // AddEntry's own search (with refuseDuplicateEntries) would not find it
  // either, and the finder takes the hash the search made.
  _entries.Add(entry);
  if (_index) _index->Add(entry->GetName(), _entries.Size() - 1);
  if (ParamEntryFinder *finder = _finder.load(std::memory_order_relaxed)) {
    if (hashed) finder->AddAbsent(_entries.Size() - 1, hash);
    else finder->Add(_entries.Size() - 1, [this](int i) { return _entries[i]->GetName().Data(); });
  }
}

LSError ParamClass::ParseBody(QIStream &in, ParamFile *file, int depth) {
  const ParamFileBehaviour &behaviour = GetParamFileBehaviour();
  const bool isFile = static_cast<ParamClass *>(file) == this;
  std::string name, word;
  for (;;) {
    int c = SkipWhite(in);
    if (in.Failed()) {
      if (!behaviour.endOfInputClosesClasses) ReportParseError(in, "%s: File read error", GetContext().Data());
      return LSBadFile;
    }
    if (c < 0) {
      if (isFile) return LSOK;
      if (behaviour.endOfInputClosesClasses) {
        ReportParseWarning(in, "%s: Missing '}'", GetContext().Data());
        return LSOK;
      }
      ReportParseError(in, "%s: Missing '}'", GetContext().Data());
      return LSStructure;
    }
    if (c == '#') {
      if (!ParseLineDirective(in)) {
        ReportParseError(in, "%s: Wrong # directive", GetContext().Data());
        return LSStructure;
      }
      continue;
    }
    if (c == '}') {
      SkipWhiteAndSemicolons(in);
      Compact();
      ResolveAccess();
      return LSOK;
    }
    UnGet(in, c);
    GetAlphaWord(in, name);

    if (IsWord(name, "delete")) {
      GetAlphaWord(in, name);
      c = SkipWhite(in);
      if (c != ';') {
        ReportParseError(in, "%s: '%c' encountered instead of ';'", GetContext().Data(), c);
        return LSStructure;
      }
      auto *entry = new ParamClassDelete(InternText(name));
      entry->SetParent(this);
      InsertParsed(entry, in);
      continue;
    }

    if (IsWord(name, "class")) {
      GetAlphaWord(in, name);
      c = SkipWhite(in);
      if (c == ';') {
        auto *decl = new ParamClassDecl(InternText(name));
        decl->SetParent(this);
        InsertParsed(decl, in);
        continue;
      }
      auto *cls = new ParamClass(InternText(name));
      cls->SetParent(this);
      if (c == ':') {
        std::string base;
        GetAlphaWord(in, base);
        ParamEntryPtr found = Find(base.c_str(), true, true);
        if (!found || !found->IsClass()) {
          ReportParseError(in, found ? "%s: '%s' is not class" : "%s: Undefined base class '%s'",
                           GetContext(name.c_str()).Data(), base.c_str());
          found = ParamEntryPtr();
          delete cls;
          return LSStructure;
        }
        cls->SetBase(found->GetClassInterface());
        c = SkipWhite(in);
      }
      if (c != '{') {
        ReportParseError(in, "%s: '%c' encountered instead of '{'", GetContext().Data(), c);
        delete cls;
        return LSStructure;
      }
      if (depth >= ParamMaxNestingDepth) {
        ReportParseError(in, "%s: Nesting too deep", GetContext(name.c_str()).Data());
        delete cls;
        return LSStructure;
      }
      LSError result = cls->ParseBody(in, file, depth + 1);
      // The class keeps what was read up to an error in its body.
      InsertParsed(cls, in);
      if (result) return result;
      continue;
    }

    if (IsWord(name, "enum")) {
      GetAlphaWord(in, name);
      c = SkipWhite(in);
      if (c != '{') {
        ReportParseError(in, "%s: '%c' encountered instead of '{'", GetContext().Data(), c);
        return LSStructure;
      }
      int32_t value = 0;
      for (;;) {
        GetAlphaWord(in, name);
        c = SkipWhite(in);
        if (c == '=') {
          c = SkipWhite(in);
          UnGet(in, c);
          GetParamWord(in, word, ",}");
          c = in.GetChar();
          value = file ? RoundToInt(file->EvaluateFloat(word.c_str())) : 0;
        }
        if (file) file->SetVariable(name.c_str(), static_cast<float>(value), true, true);
        ++value;
        if (c != ',') break;
      }
      if (c != '}') {
        ReportParseError(in, "%s: '%c' encountered instead of '}'", GetContext().Data(), c);
        return LSStructure;
      }
      SkipWhiteAndSemicolons(in);
      continue;
    }

    if (IsWord(name, "__EXEC")) {
      c = SkipWhite(in);
      if (c != '(') {
        ReportParseError(in, "%s: '%c' encountered instead of '('", GetContext().Data(), c);
        return LSStructure;
      }
      GetParamWord(in, word, ")");
      c = in.GetChar();
      if (c != ')') {
        ReportParseError(in, "%s: '%c' encountered instead of ')'", GetContext().Data(), c);
        return LSStructure;
      }
      SkipWhiteAndSemicolons(in);
      if (file) file->Execute(word.c_str());
      continue;
    }

    c = in.GetChar();
    if (c == '[') {
      auto *array = new ParamArray(InternText(name));
      c = SkipWhite(in);
      if (c != ']') {
        ReportParseError(in, "Config: %s: '%c' encountered instead of ']'",
                         GetContext(name.c_str()).Data(), c);
        delete array;
        return LSStructure;
      }
      c = SkipWhite(in);
      if (c != '=') {
        ReportParseError(in, "Config: %s: '%c' encountered instead of '='",
                         GetContext(name.c_str()).Data(), c);
        delete array;
        return LSStructure;
      }
      LSError result = ParseArrayBody(*array, in, file, depth + 1);
      if (result) {
        delete array;
        return result;
      }
      c = SkipWhite(in);
      if (c != ';') {
        ReportParseError(in, "%s: '%c' encountered instead of ';'", GetContext(name.c_str()).Data(), c);
        delete array;
        return LSStructure;
      }
      InsertParsed(array, in);
      continue;
    }

    // A value member.
    if (IsSpace(c)) c = SkipWhite(in);
    if (c != '=') {
      GetParamWord(in, word, "\n");
      LogReportLine("Error context %s", word.c_str());
      ReportParseError(in, "'%s': '%c' encountered instead of '='", GetContext(name.c_str()).Data(), c);
      return LSStructure;
    }
    c = SkipWhite(in);
    bool expression = c == '@';
    if (!expression) UnGet(in, c);
    bool quoted = false;
    GetWordImpl(in, word, ValueTerminators(), &quoted);
    c = in.GetChar();
    if (c == '}' && behaviour.valueEndsAtBrace) {
      UnGet(in, c);
      ReportParseWarning(in, "'%s': Missing ';' prior '}'", GetContext(name.c_str()).Data());
    } else if (c == ';') {
    } else if (c == '\n' || c == '\r') {
      ReportParseWarning(in, "'%s': Missing ';' at the end of line", GetContext(name.c_str()).Data());
    } else if (quoted) {
      UnGet(in, c);
      ReportParseWarning(in, "'%s': Missing ';' at the end of line", GetContext(name.c_str()).Data());
    } else {
      ReportParseError(in, "'%s': '%c' encountered instead of ';'", GetContext(name.c_str()).Data(), c);
      return LSStructure;
    }
    RStringB entryName = InternText(name);
    ParamEntry *entry = nullptr;
    if (expression) {
      entry = new ParamValueExpression(entryName, InternText(word));
    } else if (quoted) {
      entry = new ParamValueText(entryName, InternText(word));
    } else {
      ClassifyWord(
          word, file, [&](int32_t i) { entry = new ParamValueInt(entryName, i); },
          [&](float f) { entry = new ParamValueFloat(entryName, f); },
          [&](const std::string &s) { entry = new ParamValueText(entryName, InternText(s)); });
    }
    InsertParsed(entry, in);
  }
}

// ---- whole files -----------------------------------------------------------------------------

LSError ParamFile::ParseStream(QIStream &in, IParamClassSource *source, GameVarSpace *parentVars,
                           GameDataNamespace *globals) {
  RStringB name = _name;
  Clear();
  // The name stays during the read so that messages name the file.
  _name = name;
  SetEvaluator(GParamEvaluatorFunctions->CreateEvaluator(parentVars, globals, true));
  _evaluator->BeginContext();
  LSError result;
  {
    ReadScope<InternCache> interning(GInternCache);
    ReadScope<ArrayItemLists> arrayItems(GArrayItemLists);
    // The entries of one file are made together and mostly go together.
    SmallObjectPool::BulkScope bulk;
    result = ParseBody(in, this, 0);
  }
  _evaluator->EndContext();
  SetFile(this);
  // Text cannot be read again by class: a source that could unload is
  // wrapped so that the classes stay.
  Ref<IParamClassSource> owner(source);
  if (source && source->CanUnload()) {
    LogDebugLine("Strange - source %s of .cpp file can unload", source->GetDescription().Data());
    owner = new ParamClassOwnerIndirectNoUnload(source);
  }
  // Clear left no source anywhere and the read sets none: only a real
  // source needs the walk over every class.
  if (owner) SetSource(owner.GetRef(), true);
  if (in.Failed()) return LSBadFile;
  if (!in.AtEnd()) {
    ShowErrorMessage("Config %s: some input after EndOfFile.", _name.Data());
    return LSStructure;
  }
  return result;
}

LSError ParamFile::Parse(const char *name, IParamClassSource *source, GameVarSpace *parentVars,
                     GameDataNamespace *globals) {
  if (!name) return LSOK;
  // Only a file that is not there is taken as empty: one that is there and
  // cannot be opened (a folder, a FIFO, no permission) is an error.
  if (!QIFStream::FileExists(name)) return Platform::PathExists(name) ? LSAccessDenied : LSOK;
  QOStrStream preprocessed;
  // The preprocessed text is about as long as its source: room for that at
  // once, instead of growing by copies.
  constexpr uint32_t LargestPresized = uint32_t(256) << 20;
  uint32_t sourceSize = FileSizeByName(name);
  if (sourceSize > 0 && sourceSize <= LargestPresized)
    preprocessed.MakeRoom(static_cast<int32_t>(sourceSize + sourceSize / 8 + 4096));
  PreprocessorDefines defines;
  defines.lineDirectives = true;
  if (!GParamPreprocessorFunctions->Preprocess(preprocessed, name, &defines)) return LSStructure;
  auto *inner = new QIStrStream;
  inner->InitFromOutput(preprocessed);
  QIPreprocessedStream in(inner, RString(name));
  _name = RStringB(name);
  LSError result = ParseStream(in, source, parentVars, globals);
  _name = RStringB(name);
  if (in.Failed()) return in.GetError();
  return result;
}

LSError ParamFile::ParseFromBank(QFBank &bank, const char *name, GameVarSpace *parentVars,
                                 GameDataNamespace *globals) {
  if (!name) return LSOK;
  QOStrStream preprocessed;
  PreprocessorDefines defines;
  defines.lineDirectives = true;
  if (!GParamPreprocessorFunctions->Preprocess(preprocessed, bank, name, &defines)) return LSStructure;
  auto *inner = new QIStrStream;
  inner->InitFromOutput(preprocessed);
  QIPreprocessedStream in(inner, RString(name));
  _name = RStringB(name);
  Ref<IParamClassSource> owner(new ParamClassOwnerNoUnload(RString(name)));
  LSError result = ParseStream(in, owner.GetRef(), parentVars, globals);
  _name = RStringB(name);
  if (in.Failed()) return in.GetError();
  return result;
}

LSError ParamFile::ParseText(const char *text, size_t size, const char *name) {
  auto *inner = new QIStrStream(text, static_cast<uint32_t>(size));
  QIPreprocessedStream in(inner, RString(name ? name : ""));
  _name = RStringB(name ? name : "");
  return ParseStream(in);
}

LSError ParamFile::ParseWordList(const char *name, GameVarSpace *parentVars, GameDataNamespace *globals) {
  // The words join the tree as it is: no Clear counts the change.
  NoteChanged();
  _name = RStringB(name ? name : "");
  if (!name) return LSOK;
  // Only a file that is not there is taken as empty: one that is there and
  // cannot be opened (a folder, a FIFO, no permission) is an error.
  if (!QIFStream::FileExists(name)) return Platform::PathExists(name) ? LSAccessDenied : LSOK;
  QOStrStream preprocessed;
  PreprocessorDefines defines;
  defines.lineDirectives = true;
  if (!GParamPreprocessorFunctions->Preprocess(preprocessed, name, &defines)) return LSStructure;
  auto *inner = new QIStrStream;
  inner->InitFromOutput(preprocessed);
  QIPreprocessedStream in(inner, RString(name));
  SetEvaluator(GParamEvaluatorFunctions->CreateEvaluator(parentVars, globals, true));
  std::string word;
  static const Terminators blanks(" \t\r\n");
  for (int n = 1;; ++n) {
    int c = SkipWhite(in);
    if (c < 0 || in.Failed()) break;
    UnGet(in, c);
    GetWordImpl(in, word, blanks, nullptr);
    in.GetChar();
    char entryName[32];
    CrtFormat(entryName, sizeof entryName, "Line%d", n);
    auto *entry = new ParamValueText(RStringB(entryName), InternText(word));
    InsertParsed(entry, in);
  }
  Compact();
  if (in.Failed()) return in.GetError();
  return LSOK;
}

// ---- writing -------------------------------------------------------------------------------

namespace paramfile {

void WriteIndent(QOStream &out, int indent) {
  static const char tabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
  constexpr int chunk = static_cast<int>(sizeof tabs) - 1;
  while (indent > 0) {
    int n = indent < chunk ? indent : chunk;
    out.Write(tabs, static_cast<uint32_t>(n));
    indent -= n;
  }
}

void WriteQuoted(QOStream &out, const char *text) {
  out.Put('"');
  // Runs of plain characters go out in one write.
  const char *run = text;
  for (const char *p = text;; ++p) {
    char c = *p;
    if (c != 0 && c != '"' && c != '\r' && c != '\n') continue;
    if (p > run) out.Write(run, static_cast<uint32_t>(p - run));
    run = p + 1;
    if (c == 0) break;
    if (c == '"') out.Write("\"\"", 2);
    else if (c == '\n') out.WriteText("\" \\n \"");
    // CR is dropped.
  }
  out.Put('"');
}

namespace {
// The host's exponent has at least two digits; the written form has three
// ("1e+020"), as CrtFormat gives.
int WidenExponent(char *text, int n, int room) {
  char *e = static_cast<char *>(std::memchr(text, 'e', static_cast<size_t>(n)));
  if (!e) return n;
  char *digits = e + 1;
  if (*digits == '+' || *digits == '-') ++digits;
  int count = static_cast<int>(text + n - digits);
  if (count <= 0 || count >= 3 || n + (3 - count) > room) return n;
  int add = 3 - count;
  std::memmove(digits + add, digits, static_cast<size_t>(count));
  std::memset(digits, '0', static_cast<size_t>(add));
  return n + add;
}
} // namespace

void WriteFloat(QOStream &out, float value) {
  const bool fixed = GetParamFileBehaviour().floatFormat == ParamFloatFormat::Fixed6;
  if (std::isfinite(value)) {
    // to_chars with a precision formats as printf does in the C locale.
    char buffer[128];
    auto result = fixed
                      ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                      std::chars_format::fixed, 6)
                      : std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                      std::chars_format::general, 8);
    if (result.ec == std::errc()) {
      int n = WidenExponent(buffer, static_cast<int>(result.ptr - buffer), static_cast<int>(sizeof buffer));
      out.Write(buffer, static_cast<uint32_t>(n));
      return;
    }
  }
  char buffer[512];
  int n = CrtFormat(buffer, sizeof buffer, fixed ? "%f" : "%.8g", static_cast<double>(value));
  if (n > static_cast<int>(sizeof buffer) - 1) n = sizeof buffer - 1;
  out.Write(buffer, static_cast<uint32_t>(n));
}

} // namespace paramfile

template <class Raw>
void ParamValueSpec<Raw>::SaveText(QOStream &out, int indent, const char *eol) const {
  WriteIndent(out, indent);
  out.WriteText(_name.Data());
  out.Put('=');
  Raw::SaveValue(out);
  out.Put(';');
  out.WriteText(eol);
}

template class ParamValueSpec<ParamRawValue>;
template class ParamValueSpec<ParamRawValueFloat>;
template class ParamValueSpec<ParamRawValueInt>;
template class ParamValueSpec<ParamRawValueExpression>;

void ParamRawArray::SaveItems(QOStream &out, int indent, const char *eol) const {
  bool oneLine = true;
  for (const auto &item : _value) {
    if (item->IsArrayValue()) {
      oneLine = false;
      break;
    }
    // Integers and finite floats always read back whole as numbers.
    if (item->IsIntValue() || (item->IsFloatValue() && std::isfinite(item->GetFloat()))) continue;
    RStringB text = item->GetValueRaw();
    char *end = nullptr;
    CrtStrtod(text.Data(), &end);
    if (text.IsEmpty() || *end != 0) {
      oneLine = false;
      break;
    }
  }
  if (oneLine) {
    out.Put('{');
    for (int i = 0; i < _value.Size(); ++i) {
      if (i > 0) out.Put(',');
      _value[i]->SaveValue(out, indent + 1, eol);
    }
    out.Put('}');
    return;
  }
  out.WriteText(eol);
  WriteIndent(out, indent);
  out.Put('{');
  out.WriteText(eol);
  for (int i = 0; i < _value.Size(); ++i) {
    WriteIndent(out, indent + 1);
    _value[i]->SaveValue(out, indent + 1, eol);
    if (i + 1 < _value.Size()) out.Put(',');
    out.WriteText(eol);
  }
  WriteIndent(out, indent);
  out.Put('}');
}

void ParamArrayValueArray::SaveValue(QOStream &out, int indent, const char *eol) const {
  SaveItems(out, indent, eol);
}

void ParamArray::SaveText(QOStream &out, int indent, const char *eol) const {
  WriteIndent(out, indent);
  out.WriteText(_name.Data());
  out.WriteText("[]=");
  SaveItems(out, indent, eol);
  out.Put(';');
  out.WriteText(eol);
}

void ParamClass::SaveText(QOStream &out, int indent, const char *eol) const {
  LoadAllPlaceholders();
  WriteIndent(out, indent);
  out.WriteText("class ");
  out.WriteText(_name.Data());
  if (_base) {
    out.WriteText(": ");
    out.WriteText(_base->GetName().Data());
  }
  out.WriteText(eol);
  WriteIndent(out, indent);
  out.Put('{');
  out.WriteText(eol);
  for (const ParamEntry *e : _entries) e->SaveText(out, indent + 1, eol);
  WriteIndent(out, indent);
  out.WriteText("};");
  out.WriteText(eol);
}

void ParamClassDecl::SaveText(QOStream &out, int indent, const char *eol) const {
  WriteIndent(out, indent);
  out.WriteText("class ");
  out.WriteText(_name.Data());
  out.Put(';');
  out.WriteText(eol);
}

void ParamClassDelete::SaveText(QOStream &out, int indent, const char *eol) const {
  WriteIndent(out, indent);
  out.WriteText("delete ");
  out.WriteText(_name.Data());
  out.Put(';');
  out.WriteText(eol);
}

void ParamFile::SaveStream(QOStream &out, const char *eol) const {
  LoadAllPlaceholders();
  for (const ParamEntry *e : _entries) e->SaveText(out, 0, eol);
}

LSError ParamFile::Save(const char *name) const {
  QOFStream out(name);
  SaveStream(out, "\r\n");
  out.Close();
  if (out.Failed()) return out.GetError() != LSOK ? out.GetError() : LSUnknownError;
  return LSOK;
}

LSError ParamFile::SaveToOwnName() const {
  if (_name.IsEmpty()) return LSNoEntry;
  return Save(_name.Data());
}
