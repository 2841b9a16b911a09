#include "El/PreprocC/preprocC.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "El/QStream/qbank.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Strings/nameParts.hpp"

namespace {
// Source position of the assertion on an empty include name.
constexpr const char *PreprocSourceFile = "El/PreprocC/preprocC";
constexpr int EmptyNameAssertLine = 42;

bool IsIdentStart(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsIdentChar(int c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

// Bytes that the tokenizer reads one by one as themselves and that the
// copying loops write unchanged: outside strings every byte that starts no
// other token (no identifier, directive, comment, line break, quote, joined
// line), inside strings every byte but the quote, line breaks, '\\', '/' and
// NUL. Runs of them are copied in one piece.
struct PlainBytes {
  bool code[256] = {};
  bool text[256] = {};
  bool ident[256] = {}; // the rest of an identifier
  // Outside strings, bytes that the main loop writes as they stand, one
  // token each: the plain ones and "#", "(", ")", ",", "<", ">".
  bool written[256] = {};
  // What SkipBlanks passes over: up to the space, but not the line feed.
  bool blank[256] = {};
  PlainBytes() {
    for (int c = 1; c < 256; ++c) {
      ident[c] = IsIdentChar(c);
      bool special = c == '\n' || c == '\r' || c == '\\' || c == '/' || c == '"';
      text[c] = !special;
      code[c] = !special && !IsIdentStart(c) && c != '#' && c != '(' && c != ')' && c != ',' && c != '<' && c != '>';
      written[c] = code[c] || c == '#' || c == '(' || c == ')' || c == ',' || c == '<' || c == '>';
    }
    for (int c = 0; c <= 32; ++c) blank[c] = c != '\n';
  }
};
const PlainBytes Plain;

// From at, the first byte before end for which in[byte] does not hold, or
// end; four bytes a step while four are left.
inline const unsigned char *SkipWhile(const unsigned char *at, const unsigned char *end, const bool *in) {
  while (end - at >= 4) {
    if (!in[at[0]]) return at;
    if (!in[at[1]]) return at + 1;
    if (!in[at[2]]) return at + 2;
    if (!in[at[3]]) return at + 3;
    at += 4;
  }
  while (at < end && in[*at]) ++at;
  return at;
}

// The plain text of a string from at: the first byte before end that is not
// PlainBytes::text, or end. Where 16 bytes are left they are tested at once.
inline const unsigned char *SkipText(const unsigned char *at, const unsigned char *end) {
#if defined(__SSE2__)
  while (end - at >= 16) {
    // NUL, line feed, carriage return, backslash, slash and quote.
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    auto equal = [v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    const __m128i ends = _mm_or_si128(_mm_or_si128(_mm_or_si128(equal(0), equal('\n')), _mm_or_si128(equal('\r'), equal('\\'))),
                                      _mm_or_si128(equal('/'), equal('"')));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(ends));
    if (mask != 0) return at + __builtin_ctz(mask);
    at += 16;
  }
#endif
  while (at < end && Plain.text[*at]) ++at;
  return at;
}

// The rest of a string whose opening quote was read, as the main loop reads
// it token by token: plain text up to the closing quote, a quote right after
// that opening the next string, which is taken too. The bytes up to the last
// closing quote among the available ones, or 0 when there is none (a line
// end, a slash or a NUL comes first, or the bytes end).
uint32_t StringRun(const unsigned char *p, uint32_t available) {
  uint32_t end = 0;
  for (uint32_t i = 0; i < available;) {
    i = static_cast<uint32_t>(SkipText(p + i, p + available) - p);
    if (i >= available) break;
    const unsigned char b = p[i];
    if (b == '"') {
      end = i + 1;
      if (i + 1 < available && p[i + 1] == '"') {
        i += 2;
        continue;
      }
      break;
    }
    if (b == '\\') {
      // A backslash reads as itself (and the byte after it as that byte)
      // unless a line feed or a carriage return follows it.
      if (i + 1 >= available || p[i + 1] == '\n' || p[i + 1] == '\r') break;
      ++i;
      continue;
    }
    break; // a line end, a slash or a NUL
  }
  return end;
}

constexpr const char *NestingTooDeepMessage = "Preprocessor: conditionals or macro calls nested more than %d deep";

// Macros that expand into calls of themselves can grow the text
// exponentially; a run stops once it has written more (output and collected
// macro arguments together) than a base amount plus a multiple of the text
// it read, and never more than the largest amount. Real configurations
// write about what they read; a few hundred bytes of self-doubling macros
// stop after the base amount, in a fraction of a second.
constexpr size_t BaseWrittenBytes = size_t(8) << 20;
constexpr size_t WrittenPerReadByte = 64;
constexpr size_t MaxWrittenBytes = size_t(256) << 20;
constexpr const char *TooMuchTextMessage = "Preprocessor: macro expansion produced more than %d MB";

// How much output is collected before it goes to the stream.
constexpr size_t OutputPieceSize = size_t(64) << 10;

// Copies n bytes (2 x sizeof(Word) >= n >= sizeof(Word)) as two words read
// from both ends, which overlap in the middle.
template <class Word>
inline void CopyBothEnds(char *to, const char *from, size_t n) {
  Word a, b;
  memcpy(&a, from, sizeof(Word));
  memcpy(&b, from + n - sizeof(Word), sizeof(Word));
  memcpy(to, &a, sizeof(Word));
  memcpy(to + n - sizeof(Word), &b, sizeof(Word));
}

// Copies n bytes (1 to 16): two overlapping words of 8, 4 or 2 bytes, or the
// single byte.
inline void CopyShort(char *to, const char *from, size_t n) {
  if (n >= 8)
    CopyBothEnds<uint64_t>(to, from, n);
  else if (n >= 4)
    CopyBothEnds<uint32_t>(to, from, n);
  else if (n >= 2)
    CopyBothEnds<uint16_t>(to, from, n);
  else
    to[0] = from[0];
}

// One more level of conditionals or macro calls while it lives.
struct NestingLevel {
  int &depth;
  explicit NestingLevel(int &d) : depth(d) { ++depth; }
  ~NestingLevel() { --depth; }
};
} // namespace

// ---- character reader -------------------------------------------------------

// Characters of one stream with a push-back stack of 10 and the count of
// lines joined by a backslash.
class Preproc::Reader {
public:
  explicit Reader(QIStream &in) : _in(in) {}

  // The next byte as it stands (push-back first), or -1.
  int GetRaw() {
    if (_pushed > 0) return _stack[--_pushed];
    return _in.GetChar();
  }
  // The next byte with carriage returns dropped.
  int GetRawNoCR() {
    int c;
    do c = GetRaw();
    while (c == '\r');
    return c;
  }
  // The next character: carriage returns dropped, backslash + line feed
  // joined away.
  int Get() {
    for (;;) {
      int c = GetRawNoCR();
      if (c != '\\') return c;
      int n = GetRawNoCR();
      if (n == '\n') {
        ++joined;
        continue;
      }
      Push(n);
      return c;
    }
  }
  void Push(int c) {
    if (c < 0) return; // the end of input reads again as the end
    if (_pushed < StackSize) _stack[_pushed++] = c;
  }
  // Takes the bytes that follow for which taken[byte] holds, as far as the
  // stream's current block reaches and nothing is pushed back, and hands
  // them to emit(text, n) in one piece. Each of those bytes reads through
  // Get as itself, so the caller treats the piece as those reads.
  template <class Emit> void TakeRun(const bool *taken, Emit &&emit, uint32_t limit = UINT32_MAX) {
    uint32_t n = 0, available = 0;
    const unsigned char *from = Peek(available);
    if (!from) return;
    if (available > limit) available = limit;
    while (n < available && taken[from[n]]) ++n;
    if (n == 0) return;
    _in.SkipInBlock(n);
    emit(reinterpret_cast<const char *>(from), n);
  }

  // Hands the bytes from the read position on, as far as the stream's
  // current block reaches (at most limit), to scan(text, n), which answers
  // how many of them it takes; those are passed over. Nothing is taken while
  // bytes are pushed back, so the bytes scanned are the ones Get would read
  // next (the scan must stop before a carriage return or a backslash).
  template <class Scan> void TakeScanned(Scan &&scan, uint32_t limit = UINT32_MAX) {
    uint32_t available = 0;
    const unsigned char *from = Peek(available);
    if (!from) return;
    if (available > limit) available = limit;
    uint32_t n = scan(from, available);
    if (n > 0) _in.SkipInBlock(n);
  }
  // The bytes from the read position to the end of the stream's current
  // block, with their count in available; null when bytes are pushed back or
  // the block is used up. Skip(n) passes over n of them.
  const unsigned char *Peek(uint32_t &available) const {
    if (_pushed > 0) return nullptr;
    return reinterpret_cast<const unsigned char *>(_in.RestOfBlock(available));
  }
  void Skip(uint32_t n) { _in.SkipInBlock(n); }
  // Nothing pushed back and the stream's current block used up.
  bool AtBlockEnd() const {
    if (_pushed > 0) return false;
    const StreamBlock &block = _in.CurrentBlock();
    return _in.TellG() - static_cast<uint32_t>(block.start) >= block.length;
  }
  // A single byte pushed back that is the byte just read from the current
  // block goes back to the stream instead (the stream then reads it again),
  // so that block scans can start at it. True when nothing is pushed back
  // afterwards.
  bool ReturnPushed() {
    if (_pushed == 0) return true;
    if (_pushed > 1) return false;
    const StreamBlock &block = _in.CurrentBlock();
    uint32_t offset = _in.TellG() - static_cast<uint32_t>(block.start);
    if (offset == 0 || offset > block.length) return false;
    if (static_cast<unsigned char>(block.buffer->Data()[offset - 1]) != _stack[0]) return false;
    _in.UngetInBlock();
    _pushed = 0;
    return true;
  }

  int joined = 0;

private:
  static constexpr int StackSize = 10;
  QIStream &_in;
  int _stack[StackSize] = {};
  int _pushed = 0;
};

// Where expanded text goes: the output stream or a macro argument.
// Where text goes; every sink of a run adds what it takes to the run's count
// of written bytes.
class Preproc::Sink {
public:
  Sink(size_t &written, const size_t &limit) : _written(written), _limit(limit) {}
  virtual ~Sink() = default;
  virtual void Write(const char *text, size_t n) = 0;
  void Write(const char *text) { Write(text, strlen(text)); }
  void Put(char c) { Write(&c, 1); }

protected:
  size_t &_written;
  const size_t &_limit;
};

// The main loop writes through this type, so that its writes are direct
// calls.
class Preproc::StreamSink final : public Preproc::Sink {
public:
  StreamSink(Preproc &owner, size_t &written, const size_t &limit) : Sink(written, limit), _owner(owner) {}
  void Write(const char *text) { Write(text, strlen(text)); }
  void Put(char c) { Write(&c, 1); }
  void Write(const char *text, size_t n) override {
    if (n == 0 || _written > _limit) return;
    _written += n;
    // Short pieces that fit go straight into the collected output.
    if (n <= 16 && _owner._pending && _owner._out && _owner._pendingUsed + n <= OutputPieceSize) {
      CopyShort(_owner._pending.get() + _owner._pendingUsed, text, n);
      _owner._pendingUsed += n;
      return;
    }
    _owner.WriteOutput(text, n);
  }

private:
  Preproc &_owner;
};

class Preproc::StringSink : public Preproc::Sink {
public:
  StringSink(size_t &written, const size_t &limit) : Sink(written, limit) {}
  using Sink::Write;
  void Write(const char *text, size_t n) override {
    if (_written > _limit) return;
    _written += n;
    value.append(text, n);
  }
  std::string value;
};

// The expansion of a macro at a call outside any other call: the body's
// text in pieces, each followed by an argument (or by none at the end).
struct Preproc::DefineSymb::PlainExpansion {
  struct Piece {
    uint32_t length;  // bytes of text before the argument
    int32_t argument; // the parameter whose argument follows, or -1
  };
  uint32_t keysVersion = 0; // the defined-name keys it was made with
  bool plain = false;       // false: calls go through Expand
  std::string text;
  std::vector<Piece> pieces;
};

// ---- Preproc ------------------------------------------------------------------

Preproc::Preproc() = default;

Preproc::~Preproc() { delete _macList; }

unsigned Preproc::MacroKey(const char *name, size_t n) {
  if (n == 0) return 0;
  unsigned first = static_cast<unsigned char>(name[0]);
  unsigned last = static_cast<unsigned char>(name[n - 1]);
  return (first * 7u + last * 31u + static_cast<unsigned>(n) * 131u) & 255u;
}

void Preproc::NoteDefined(const char *name) {
  unsigned key = MacroKey(name, strlen(name));
  const uint64_t bit = uint64_t(1) << (key & 63);
  if (_definedKeys[key >> 6] & bit) return;
  _definedKeys[key >> 6] |= bit;
  ++_definedKeysVersion;
}

bool Preproc::MayBeDefined() const { return MayBeDefined(_token, static_cast<size_t>(_tokenLength)); }

bool Preproc::MayBeDefined(const char *name, size_t n) const {
  unsigned key = MacroKey(name, n);
  return (_definedKeys[key >> 6] >> (key & 63)) & 1;
}

bool Preproc::WritesAsItStands() const {
  const bool reserved = _token[0] == '_' && _token[1] == '_';
  return !reserved && !_macList && !MayBeDefined();
}

void Preproc::CopyPlainCode(Reader &r, StreamSink &out) {
  // The stretch must fit in what the run may still write, so that the size
  // limit stops the run where the token-by-token loop would.
  if (_macList || _written > _writtenLimit || !r.ReturnPushed()) return;
  size_t room = _writtenLimit - _written;
  uint32_t limit = room < UINT32_MAX ? static_cast<uint32_t>(room) : UINT32_MAX;
  r.TakeScanned(
      [this, &r, &out](const unsigned char *from, uint32_t available) {
        const unsigned char *at = from, *start = from; // [start, at) is not written yet
        const unsigned char *const end = from + available;
        for (;;) {
          at = SkipWhile(at, end, Plain.written);
          if (at == end) break;
          const unsigned char b = *at;
          if (b == '\n') {
            // A line feed as the main loop takes it: counted, the blanks
            // after it passed over, and written once the next token is read.
            // Only when that token is plain code read without effects (no
            // directive, line feed, joined line or comment) and no joined
            // lines wait for their line feeds.
            const unsigned char *k = SkipWhile(at + 1, end, Plain.blank);
            if (r.joined != 0 || k >= end) break;
            const unsigned char next = *k;
            if (!(Plain.written[next] && next != '#') && !IsIdentStart(next)) break;
            if (at > start) out.Write(reinterpret_cast<const char *>(start), static_cast<size_t>(at - start));
            AddLines(1);
            OnNewLine();
            out.Put('\n');
            start = at = k;
            continue;
          }
          if (b == '"') {
            // A string copied whole, as the main loop copies it after its
            // opening quote (CopyStrings); the code after it is read on.
            const uint32_t n = StringRun(at + 1, static_cast<uint32_t>(end - at - 1));
            if (n == 0) break;
            at += 1 + n;
            continue;
          }
          if (!IsIdentStart(b)) break;
          // An identifier: whole in the block, not continued over a joined
          // line or a dropped carriage return, short enough to be one token,
          // and naming no macro, __FILE__ or __LINE__.
          const unsigned char *j = SkipWhile(at + 1, end, Plain.ident);
          if (j >= end || *j == '\\' || *j == '\r') break;
          const size_t n = static_cast<size_t>(j - at);
          const char *name = reinterpret_cast<const char *>(at);
          if (n >= 127 || (n >= 2 && name[0] == '_' && name[1] == '_') || MayBeDefined(name, n)) break;
          at = j;
        }
        if (at > start) out.Write(reinterpret_cast<const char *>(start), static_cast<size_t>(at - start));
        return static_cast<uint32_t>(at - from);
      },
      limit);
}

bool Preproc::CopyStrings(Reader &r, StreamSink &out) {
  uint32_t available = 0;
  const unsigned char *p = r.Peek(available);
  if (!p || _written > _writtenLimit) return false;
  const uint32_t end = StringRun(p, available);
  if (end == 0 || end > _writtenLimit - _written) return false;
  r.Skip(end);
  out.Write(reinterpret_cast<const char *>(p), end);
  return true;
}

void Preproc::Define(const char *name, const char *value) {
  NoteDefined(name ? name : "");
  DefineRef ref;
  ref.symb = new DefineSymb;
  ref.symb->name = RString(name);
  ref.symb->SetBody(value ? value : "");
  _defines.Add(ref);
}

bool Preproc::IsDefined(const char *name) const {
  return _defines.NotNull(_defines.Find(name));
}

void Preproc::RecordFailure(const RString &source, int32_t line) {
  if (_failRecorded) return;
  _failRecorded = true;
  _failSource = source;
  _failLine = line;
}

void Preproc::AddLines(int n) { _line += n; }

bool Preproc::GetTokenInBlock(Reader &r) {
  uint32_t available = 0;
  const unsigned char *p = r.Peek(available);
  if (!p) return false;
  const unsigned c = p[0];
  char *t = _token;
  if (IsIdentStart(static_cast<int>(c))) {
    // The whole name and the byte after it in the block, that byte not one
    // that Get would drop or join, and the name short enough to be one token.
    uint32_t n = 1;
    while (n < available && Plain.ident[p[n]]) ++n;
    if (n >= available || n >= 127 || p[n] == '\\' || p[n] == '\r') return false;
    memcpy(t, p, n);
    t[n] = 0;
    r.Skip(n);
    SetIdentifierKind(static_cast<int>(n));
    return true;
  }
  uint32_t n = 1;
  switch (c) {
  case '/':
  case '\\':
  case '\r': return false;
  case '#':
    // The byte after it decides; one that Get would drop or join is left to
    // the byte-by-byte path.
    if (available < 2 || p[1] == '\r' || p[1] == '\\') return false;
    if (p[1] == '#') {
      t[0] = t[1] = '#';
      t[2] = 0;
      _tokenLength = 2;
      _tokenKind = TConcat;
      r.Skip(2);
      return true;
    }
    _tokenKind = THash;
    break;
  case '\n': _tokenKind = TLineFeed; break;
  case '(': _tokenKind = TOpen; break;
  case ')': _tokenKind = TClose; break;
  case ',': _tokenKind = TComma; break;
  case '"': _tokenKind = TQuote; break;
  case '<': _tokenKind = TLess; break;
  case '>': _tokenKind = TGreater; break;
  default: _tokenKind = TChar; break;
  }
  t[0] = static_cast<char>(c);
  t[1] = 0;
  _tokenLength = c == 0 ? 0 : 1;
  r.Skip(n);
  if (c == '\n') {
    AddLines(1);
    OnNewLine();
  }
  return true;
}

void Preproc::SetIdentifierKind(int n) {
  static const struct {
    const char *word;
    TokenKind kind;
  } words[] = {{"include", TInclude}, {"define", TDefine}, {"ifdef", TIfdef},
               {"ifndef", TIfndef},   {"else", TElse},     {"endif", TEndif},
               {"undef", TUndef}};
  const char *t = _token;
  _tokenLength = n;
  _tokenKind = TIdentifier;
  // Every directive word starts with one of these and is short.
  if (n <= 7 && (t[0] == 'i' || t[0] == 'd' || t[0] == 'e' || t[0] == 'u')) {
    for (const auto &w : words) {
      if (strcmp(t, w.word) == 0) _tokenKind = w.kind;
    }
  }
}

void Preproc::GetToken(Reader &r) {
  // Most tokens lie whole in the stream's block; those are read from it
  // directly, as the byte-by-byte path below would read them.
  if (GetTokenInBlock(r)) return;
  int c = r.Get();
  char *t = _token;
  if (c < 0) {
    _tokenKind = TEnd;
    t[0] = 0;
    _tokenLength = 0;
    return;
  }
  if (IsIdentStart(c)) {
    int n = 1;
    t[0] = static_cast<char>(c);
    r.TakeRun(
        Plain.ident,
        [&n, t](const char *text, size_t k) {
          memcpy(t + 1, text, k);
          n += static_cast<int>(k);
        },
        126);
    c = n < 127 ? r.Get() : -2;
    while (IsIdentChar(c) && n < 127) {
      t[n++] = static_cast<char>(c);
      if (n < 127) c = r.Get();
      else c = -2;
    }
    if (c != -2) r.Push(c);
    t[n] = 0;
    SetIdentifierKind(n);
    return;
  }
  t[0] = static_cast<char>(c);
  t[1] = 0;
  _tokenLength = c == 0 ? 0 : 1; // a NUL byte writes as the empty text it is
  switch (c) {
  case '#': {
    int n = r.Get();
    if (n == '#') {
      t[1] = '#';
      t[2] = 0;
      _tokenLength = 2;
      _tokenKind = TConcat;
    } else {
      r.Push(n);
      _tokenKind = THash;
    }
    return;
  }
  case '/':
  case '\\': {
    int n = r.GetRawNoCR();
    TokenKind pair = TChar;
    if (c == '/' && n == '/') pair = TLineComment;
    else if (c == '/' && n == '*') pair = TBlockComment;
    else if (c == '\\' && n == '\n') pair = TJoin;
    if (pair == TChar) {
      r.Push(n);
      _tokenKind = TChar;
      return;
    }
    t[1] = static_cast<char>(n);
    t[2] = 0;
    _tokenLength = 2;
    _tokenKind = pair;
    if (pair == TJoin) {
      AddLines(1);
      OnNewLine();
    }
    return;
  }
  case '\n':
    _tokenKind = TLineFeed;
    AddLines(1);
    OnNewLine();
    return;
  case '(': _tokenKind = TOpen; return;
  case ')': _tokenKind = TClose; return;
  case ',': _tokenKind = TComma; return;
  case '"': _tokenKind = TQuote; return;
  case '<': _tokenKind = TLess; return;
  case '>': _tokenKind = TGreater; return;
  default: _tokenKind = TChar; return;
  }
}

void Preproc::SkipBlanks(Reader &r) {
  // The byte after the blanks, when it lies in the block, is left there for
  // the next read (the loop below reads it and pushes it back, which reads
  // the same).
  bool ended = false;
  r.TakeScanned([&ended](const unsigned char *from, uint32_t available) {
    uint32_t n = 0;
    while (n < available && Plain.blank[from[n]]) ++n;
    ended = n < available;
    return n;
  });
  if (ended) return;
  for (;;) {
    int c = r.GetRaw();
    if (c < 0) return;
    if (c > 32 || c == '\n') {
      r.Push(c);
      return;
    }
  }
}

void Preproc::SkipLineComment(Reader &r) {
  for (;;) {
    int c = r.GetRaw();
    if (c < 0) return;
    if (c == '\n') {
      r.Push(c);
      return;
    }
  }
}

int Preproc::SkipBlockComment(Reader &r) {
  int lines = 0;
  int prev = 0;
  for (;;) {
    int c = r.GetRaw();
    if (c < 0) break;
    if (c == '\n') ++lines;
    if (prev == '*' && c == '/') break;
    prev = c;
  }
  AddLines(lines);
  return lines;
}

void Preproc::WriteOutput(const char *text, size_t n) {
  if (!_out) return;
  if (_pendingUsed + n > OutputPieceSize) {
    FlushOutput();
    if (n > OutputPieceSize) {
      _out->Write(text, static_cast<uint32_t>(n));
      return;
    }
  }
  if (!_pending) _pending.reset(new char[OutputPieceSize]);
  std::memcpy(_pending.get() + _pendingUsed, text, n);
  _pendingUsed += n;
}

void Preproc::WriteOutput(const char *text) { WriteOutput(text, strlen(text)); }

void Preproc::FlushOutput() {
  if (_out && _pendingUsed > 0) _out->Write(_pending.get(), static_cast<uint32_t>(_pendingUsed));
  _pendingUsed = 0;
}

bool Preproc::Process(QOStream *out, const char *name) {
  if (_fileDepth == 0) {
    FlushOutput();
    _written = 0;
    _read = 0;
  }
  _out = out;
  _error = PPOK;
  if (_fileDepth >= MaxIncludeDepth) {
    LogReportLine("Include files nested more than %d deep", MaxIncludeDepth);
    LogReportLine("Cannot include file %s", name);
    _error = PPCannotOpen;
    return false;
  }
  QIStream *in = OpenInclude(name);
  if (!in) {
    LogReportLine("Cannot include file %s", name);
    _error = PPCannotOpen;
    return false;
  }
  // Every file read lets the run write more.
  _read += in->DataSize();
  _writtenLimit = std::min(MaxWrittenBytes, BaseWrittenBytes + WrittenPerReadByte * _read);
  // Opened first, so that the includer's line is still known to the variant.
  _line = 0;
  _fileName = RString(name);
  ++_fileDepth;
  Reader reader(*in);
  _tokenKind = TFileStart;
  _token[0] = 0;
  _tokenLength = 0;
  OnNewLine();
  bool ok;
  if (out) {
    StreamSink sink(*this, _written, _writtenLimit);
    ok = MainLoop(reader, &sink);
  } else {
    ok = MainLoop(reader, nullptr);
  }
  if (!ok) _failing = true;
  CloseInclude(in);
  --_fileDepth;
  if (_fileDepth == 0) FlushOutput();
  if (!ok) RecordFailure(_fileName, _line + 1);
  return ok;
}

bool Preproc::TooMuchText() {
  if (_written <= _writtenLimit) return false;
  if (!_fatal) LogReportLine(TooMuchTextMessage, int(_writtenLimit >> 20));
  _fatal = true;
  return true;
}

bool Preproc::NestingTooDeep() {
  if (_nesting < MaxNestingDepth) return false;
  LogReportLine(NestingTooDeepMessage, MaxNestingDepth);
  _fatal = true;
  return true;
}

bool Preproc::MainLoop(Reader &r, StreamSink *out) {
  if (NestingTooDeep()) return false;
  NestingLevel nest(_nesting);

  bool inString = false;
  while (_tokenKind != TEnd) {
    if (_fatal || TooMuchText()) return false;
    if (_tokenKind == TQuote) {
      inString = !inString;
      if (out) out->Put('"');
      if (inString && out && CopyStrings(r, *out)) inString = false;
      GetToken(r);
      continue;
    }
    if (inString) {
      if (out) {
        out->Write(_token, static_cast<size_t>(_tokenLength));
        if (_tokenKind == TChar) r.TakeRun(Plain.text, [out](const char *text, size_t n) { out->Write(text, n); });
      }
      GetToken(r);
      continue;
    }
    switch (_tokenKind) {
    case TFileStart:
    case TLineFeed: {
      bool lineFeed = _tokenKind == TLineFeed;
      if (out) {
        AddLines(r.joined);
        for (int i = 0; i < r.joined; ++i) out->Put('\n');
        r.joined = 0;
      }
      SkipBlanks(r);
      if (out) {
        // A line that starts with plain code in the block (a byte written
        // as it stands, not "#", or a name): its line feed is written, and
        // the code is copied as the loop copies it after its first token
        // (reading that token first has no effect).
        uint32_t available = 0;
        const unsigned char *p = r.Peek(available);
        if (p && ((Plain.written[*p] && *p != '#') || IsIdentStart(*p))) {
          if (lineFeed) out->Put('\n');
          CopyPlainCode(r, *out);
          GetToken(r);
          continue;
        }
      }
      GetToken(r);
      if (lineFeed && out) out->Put('\n');
      if (_tokenKind != THash) continue;
      GetToken(r); // the directive word, directly after '#'
      int directive = _tokenKind;
      SkipBlanks(r);
      switch (directive) {
      case TInclude:
      case TDefine:
      case TIfdef:
      case TIfndef:
      case TUndef: {
        GetToken(r);
        if (!out) continue; // inactive: the rest of the line is plain text
        bool ok = true;
        if (directive == TInclude) ok = DoInclude(r);
        else if (directive == TDefine) ok = DoDefine(r, *out);
        else if (directive == TUndef) ok = DoUndef(r);
        else ok = DoConditional(r, out, directive == TIfdef);
        if (!ok) return false;
        continue;
      }
      case TElse:
      case TEndif:
        _error = PPUnexpectedElseEndif;
        return false;
      default:
        _error = PPUnknownDirective;
        return false;
      }
      continue;
    }
    case TLineComment:
      SkipLineComment(r);
      break;
    case TBlockComment: {
      int lines = SkipBlockComment(r);
      if (out) {
        for (int i = 0; i < lines; ++i) out->Put('\n');
      }
      break;
    }
    case TIdentifier:
      if (out) {
        // A name that cannot expand is written as Expand would write it,
        // and the plain code after it with it.
        if (WritesAsItStands()) {
          out->Write(_token, static_cast<size_t>(_tokenLength));
          CopyPlainCode(r, *out);
          break;
        }
        if (!ExpandPlainCall(r, *out)) Expand(r, *out);
        continue;
      }
      break;
    default:
      if (out) {
        out->Write(_token, static_cast<size_t>(_tokenLength));
        CopyPlainCode(r, *out);
      }
      break;
    }
    GetToken(r);
  }
  return !_fatal;
}

bool Preproc::DoInclude(Reader &r) {
  char close;
  if (_tokenKind == TQuote) close = '"';
  else if (_tokenKind == TLess) close = '>';
  else {
    _error = PPIncludeSyntax;
    return false;
  }
  char name[128];
  int n = 0;
  for (;;) {
    int c = r.GetRaw();
    if (c < 0) break;
    if (c == close) {
      r.Push(c);
      break;
    }
    if (n < 127) name[n++] = static_cast<char>(c);
  }
  name[n] = 0;
  int32_t savedLine = _line;
  RString savedName = _fileName;
  if (!Process(_out, name)) {
    // The includer is the file being read again (for the failure report).
    _line = savedLine;
    _fileName = savedName;
    return false;
  }
  GetToken(r); // the closing delimiter
  _line = savedLine;
  _fileName = savedName;
  GetToken(r);
  return true;
}

bool Preproc::DoDefine(Reader &r, Sink &out) {
  Ref<DefineSymb> symb = new DefineSymb;
  symb->name = RString(_token);
  GetToken(r);
  if (_tokenKind == TOpen) {
    symb->hasParams = true;
    SkipBlanks(r);
    GetToken(r);
    while (_tokenKind == TIdentifier) {
      symb->params.Add(RString(_token));
      SkipBlanks(r);
      GetToken(r);
      if (_tokenKind == TComma) {
        SkipBlanks(r);
        GetToken(r);
      }
    }
    if (_tokenKind != TClose) {
      _error = PPDefineParams;
      return false;
    }
    SkipBlanks(r);
    GetToken(r);
  }
  if (_tokenKind == TChar && _token[0] == ' ') {
    SkipBlanks(r);
    GetToken(r);
  }
  std::string body;
  while (_tokenKind != TLineFeed && _tokenKind != TEnd) {
    if (_tokenKind == TLineComment) {
      SkipLineComment(r);
    } else if (_tokenKind == TBlockComment) {
      int lines = SkipBlockComment(r);
      for (int i = 0; i < lines; ++i) out.Put('\n');
    } else if (_tokenKind != TJoin) {
      body += _token;
    }
    GetToken(r);
  }
  symb->SetBody(body.c_str());
  NoteDefined(symb->name.Data());
  DefineRef ref;
  ref.symb = symb;
  _defines.Add(ref); // replaces a macro of the same name
  return true;
}

bool Preproc::DoUndef(Reader &r) {
  if (_tokenKind != TIdentifier) {
    _error = PPIdentifierExpected;
    return false;
  }
  _defines.Remove(_token);
  GetToken(r);
  return true;
}

bool Preproc::DoConditional(Reader &r, StreamSink *out, bool ifdef) {
  if (_tokenKind != TIdentifier) {
    _error = PPIdentifierExpected;
    return false;
  }
  bool active = IsDefined(_token) == ifdef;
  GetToken(r);
  // A branch must end at #else or #endif (error 6); the end of input or any
  // other failure fails the conditional.
  if (MainLoop(r, active ? out : nullptr) || _fatal) return false;
  if (_error != PPUnexpectedElseEndif) return false;
  _error = PPOK;
  if (_tokenKind == TElse) {
    GetToken(r);
    if (MainLoop(r, active ? nullptr : out) || _fatal) return false;
    if (_error != PPUnexpectedElseEndif) return false;
    _error = PPOK;
  }
  if (_tokenKind != TEndif) {
    _error = PPSecondElse;
    return false;
  }
  GetToken(r);
  return true;
}

Preproc::DefineSymb::~DefineSymb() = default;

void Preproc::DefineSymb::SetBody(const char *text) {
  body = RString(text);
  bodyBlock.Free();
  bodyTokens.reset();
  plain.reset();
}

void Preproc::ReleaseArguments(DefineSymb &macro, MacTableList *args, bool complete) {
  if (!args) return;
  args->next = nullptr;
  if (!complete || macro.spareArgs) {
    delete args;
    return;
  }
  // Every parameter has its entry (a repeated name shares one, whose value
  // the last of its arguments set, as adding it again replaced it).
  if (args->slots.Size() != macro.params.Size()) {
    args->slots.Clear();
    for (const RString &name : macro.params) args->slots.Add(&args->table.Find(name.Data()));
  }
  macro.spareArgs.reset(args);
}

namespace {
// Sets an argument's text as RString(text) would, writing over the value's
// own block when nothing else shares it and the text fits.
void SetArgumentText(RString &value, const std::string &text) {
  const char *s = text.c_str();
  const size_t n = strlen(s);
  RStringData *block = value.GetRef();
  if (block && block->RefCounter() == 1 && static_cast<size_t>(block->Size()) > n) {
    memcpy(block->Text(), s, n + 1);
    return;
  }
  value = RString(s);
}
} // namespace

bool Preproc::CollectArguments(Reader &r, DefineSymb &macro, MacTableList *&args) {
  // The current token follows "(" and is not ")". The table of an earlier
  // call is taken when the macro has one (a call of the same macro inside
  // these arguments then makes its own); its entries get this call's values.
  const bool reused = macro.spareArgs != nullptr;
  if (reused) {
    args = macro.spareArgs.release();
  } else {
    args = new MacTableList;
    args->table.Rehash(15);
  }
  int index = 0;
  for (;;) {
    _error = PPOK;
    StringSink text(_written, _writtenLimit);
    int depth = 0;
    bool inString = false;
    bool stopped = false;
    for (;;) {
      if (TooMuchText()) {
        stopped = true;
        break;
      }
      if (_tokenKind == TEnd) {
        _error = PPArgsEndOfInput;
        stopped = true;
        break;
      }
      if (!inString && depth == 0 && (_tokenKind == TComma || _tokenKind == TClose)) break;
      if (_tokenKind == TQuote) {
        inString = !inString;
      } else if (!inString) {
        if (_tokenKind == TOpen) ++depth;
        else if (_tokenKind == TClose) --depth;
        else if (_tokenKind == TIdentifier) {
          if (!Expand(r, text) || _fatal) {
            stopped = true; // a failed nested call ends the collection
            break;
          }
          continue;
        }
      }
      text.Write(_token, static_cast<size_t>(_tokenLength));
      if (_tokenKind == TChar)
        r.TakeRun(inString ? Plain.text : Plain.code, [&text](const char *run, size_t n) { text.Write(run, n); });
      GetToken(r);
    }
    if (stopped) return false;
    if (index >= macro.params.Size()) {
      _error = PPTooManyArgs;
      if (_tokenKind == TClose) GetToken(r);
      return false;
    }
    if (reused) {
      SetArgumentText(args->slots[index]->value, text.value);
    } else {
      MacroParam param;
      param.name = macro.params[index];
      param.value = RString(text.value.c_str());
      param.hasValue = true;
      args->table.Add(param);
    }
    ++index;
    if (_tokenKind == TClose) break;
    GetToken(r); // past ','
  }
  GetToken(r); // past ')'
  if (index < macro.params.Size()) {
    _error = PPBadCall;
    return false;
  }
  return true;
}

void Preproc::GetBodyToken(Reader &br, DefineSymb &macro) {
  uint32_t available = 0;
  const unsigned char *p = br.Peek(available);
  if (!p) {
    if (br.AtBlockEnd()) {
      // The end of the body, as GetToken reads it (the body's own stream
      // is not read again).
      _tokenKind = TEnd;
      _token[0] = 0;
      _tokenLength = 0;
      return;
    }
    GetToken(br);
    return;
  }
  if (!macro.bodyTokens) {
    GetToken(br);
    return;
  }
  DefineSymb::BodyToken &known = macro.bodyTokens[macro.bodyLength - available];
  if (known.length > 0) {
    const char *text = reinterpret_cast<const char *>(p);
    if (known.length <= 16) CopyShort(_token, text, known.length);
    else memcpy(_token, text, known.length);
    _token[known.length] = 0;
    _tokenLength = known.length;
    _tokenKind = known.kind;
    br.Skip(known.length);
    return;
  }
  GetToken(br);
  if (known.tried) return;
  known.tried = true;
  // Kept when the token is its bytes as they stand, read without effects:
  // nothing pushed back after it, no line counted or joined, no byte
  // dropped.
  uint32_t left = 0;
  const unsigned char *after = br.Peek(left);
  if (!after) {
    if (!br.AtBlockEnd()) return;
    left = 0;
  }
  const uint32_t used = available - left;
  if (used == 0 || used != static_cast<uint32_t>(_tokenLength) || used > 126) return;
  if (_tokenKind == TLineFeed || _tokenKind == TJoin || _tokenKind == TLineComment ||
      _tokenKind == TBlockComment || _tokenKind == TEnd)
    return;
  if (memcmp(_token, p, used) != 0) return;
  known.length = static_cast<uint8_t>(used);
  known.kind = static_cast<uint8_t>(_tokenKind);
}

int Preproc::OwnParameterIndex(const DefineSymb &macro, const MacTableList &args) const {
  // __FILE__ and __LINE__ are never looked up; the entries of a first call's
  // table are not known yet.
  if (_token[0] == '_' && _token[1] == '_') return -2;
  if (args.slots.Size() != macro.params.Size()) return -2;
  for (int i = 0; i < macro.params.Size(); ++i) {
    // Compared as the table compares keys: byte for byte, to the terminator.
    const char *a = macro.params[i].Data(), *b = _token;
    while (*a != 0 && *a == *b) {
      ++a;
      ++b;
    }
    if (*a == *b) return i;
  }
  return -1;
}

bool Preproc::Expand(Reader &r, Sink &out) {
  const bool reserved = _token[0] == '_' && _token[1] == '_';
  if (reserved && strcmp(_token, "__FILE__") == 0) {
    out.Put('"');
    out.Write(_fileName.Data());
    out.Put('"');
    GetToken(r);
    return true;
  }
  if (reserved && strcmp(_token, "__LINE__") == 0) {
    char buf[16];
    snprintf(buf, sizeof(buf), "%d", static_cast<int>(_line));
    out.Write(buf);
    GetToken(r);
    return true;
  }
  for (MacTableList *node = _macList; node; node = node->next) {
    const MacroParam &arg = node->table.Find(_token);
    if (node->table.NotNull(arg)) {
      out.Write(arg.value.Data());
      GetToken(r);
      return true;
    }
  }
  if (!MayBeDefined()) {
    out.Write(_token, static_cast<size_t>(_tokenLength));
    GetToken(r);
    return true;
  }
  const DefineRef &found = _defines.Find(_token);
  if (_defines.IsNull(found) || found.symb->depth > 0) {
    out.Write(_token, static_cast<size_t>(_tokenLength));
    GetToken(r);
    return true;
  }
  if (NestingTooDeep()) return false;
  NestingLevel nest(_nesting);

  Ref<DefineSymb> macro = found.symb; // held while its body is read
  GetToken(r);
  MacTableList *args = nullptr;
  if (macro->hasParams) {
    if (_tokenKind != TOpen) {
      _error = PPBadCall;
      return false;
    }
    GetToken(r);
    if (_tokenKind == TClose) {
      GetToken(r);
      if (macro->params.Size() > 0) {
        _error = PPBadCall;
        return false;
      }
    } else if (!CollectArguments(r, *macro, args)) {
      ReleaseArguments(*macro, args, false);
      return false;
    }
  }

  if (args) {
    args->next = _macList;
    _macList = args;
  }
  ++macro->depth;
  int32_t savedKind = _tokenKind, savedLength = _tokenLength;
  char savedToken[sizeof(_token)];
  memcpy(savedToken, _token, sizeof(_token));

  if (!macro->bodyBlock) {
    const char *body = macro->body.Data();
    macro->bodyLength = static_cast<uint32_t>(strlen(body));
    macro->bodyBlock = new QIStreamBufferTemp(body, static_cast<int32_t>(macro->bodyLength));
    macro->bodyTokens.reset(new DefineSymb::BodyToken[macro->bodyLength]());
  }
  QIStrStream bodyStream;
  bodyStream.InitShared(macro->bodyBlock, macro->bodyLength);
  Reader br(bodyStream);
  GetBodyToken(br, *macro);
  bool inString = false;
  bool afterHash = false;
  while (_tokenKind != TEnd && !_fatal && !TooMuchText()) {
    if (_tokenKind == TQuote) {
      inString = !inString;
      out.Put('"');
      afterHash = false;
      GetBodyToken(br, *macro);
      continue;
    }
    if (inString) {
      out.Write(_token, static_cast<size_t>(_tokenLength));
      if (_tokenKind == TChar) br.TakeRun(Plain.text, [&out](const char *run, size_t n) { out.Write(run, n); });
      GetBodyToken(br, *macro);
      continue;
    }
    if (_tokenKind == TIdentifier) {
      bool quote = afterHash;
      afterHash = false;
      if (quote) out.Put('"');
      // A parameter of this macro is found first in this call's own table,
      // which is innermost: its argument is written as Expand would write it.
      // Any other name is not in that table; with no table beyond it and no
      // macro of its key, Expand writes it as it stands.
      const int own = args ? OwnParameterIndex(*macro, *args) : -2;
      if (own >= 0) {
        out.Write(args->slots[own]->value.Data());
        GetBodyToken(br, *macro);
      } else if (own == -1 && !args->next && !MayBeDefined()) {
        out.Write(_token, static_cast<size_t>(_tokenLength));
        GetBodyToken(br, *macro);
      } else {
        Expand(br, out);
      }
      if (quote) out.Put('"');
      continue;
    }
    afterHash = _tokenKind == THash;
    if (_tokenKind != THash && _tokenKind != TConcat) out.Write(_token, static_cast<size_t>(_tokenLength));
    if (_tokenKind == TChar) br.TakeRun(Plain.code, [&out](const char *run, size_t n) { out.Write(run, n); });
    GetBodyToken(br, *macro);
  }

  _tokenKind = savedKind;
  _tokenLength = savedLength;
  memcpy(_token, savedToken, sizeof(_token));
  --macro->depth;
  if (args) {
    _macList = args->next;
    ReleaseArguments(*macro, args, true);
  }
  return _error == PPOK && !_fatal;
}

void Preproc::MakePlainExpansion(DefineSymb &macro) {
  if (!macro.plain) macro.plain.reset(new DefineSymb::PlainExpansion);
  DefineSymb::PlainExpansion &e = *macro.plain;
  e.keysVersion = _definedKeysVersion;
  e.plain = false;
  e.text.clear();
  e.pieces.clear();
  const char *body = macro.body.Data();
  const size_t length = strlen(body);
  // Bytes that the tokenizer reads with effects (lines counted or joined,
  // bytes dropped, comments) or that Expand's loop treats otherwise leave
  // the body to Expand.
  if (length > (size_t(1) << 20)) return;
  for (size_t i = 0; i < length; ++i) {
    const char b = body[i];
    if (b == '\n' || b == '\r' || b == '\\' || b == '/') return;
  }
  // The body's tokens, read as Expand's loop reads them, written where that
  // loop writes them.
  const int32_t savedKind = _tokenKind, savedLength = _tokenLength;
  char savedToken[sizeof(_token)];
  memcpy(savedToken, _token, sizeof(_token));
  QIStrStream bodyStream(body, static_cast<uint32_t>(length));
  Reader br(bodyStream);
  auto appendRun = [&e](const char *run, size_t n) { e.text.append(run, n); };
  size_t pieceStart = 0;
  bool plain = true, inString = false, afterHash = false;
  GetToken(br);
  while (_tokenKind != TEnd) {
    if (_tokenKind == TQuote) {
      inString = !inString;
      e.text.push_back('"');
      afterHash = false;
    } else if (inString) {
      e.text.append(_token, static_cast<size_t>(_tokenLength));
      if (_tokenKind == TChar) br.TakeRun(Plain.text, appendRun);
    } else if (_tokenKind == TIdentifier) {
      const bool quote = afterHash;
      afterHash = false;
      if (_token[0] == '_' && _token[1] == '_') {
        plain = false; // __FILE__, __LINE__ and other reserved names
        break;
      }
      // The argument of the last parameter of this name (a repeated name
      // gets its last argument).
      int argument = -1;
      for (int i = 0; i < macro.params.Size(); ++i) {
        if (strcmp(macro.params[i].Data(), _token) == 0) argument = i;
      }
      if (argument < 0 && MayBeDefined()) {
        plain = false; // a name that may be a macro
        break;
      }
      if (quote) e.text.push_back('"');
      if (argument >= 0) {
        e.pieces.push_back({static_cast<uint32_t>(e.text.size() - pieceStart), argument});
        pieceStart = e.text.size();
      } else {
        e.text.append(_token, static_cast<size_t>(_tokenLength));
      }
      if (quote) e.text.push_back('"');
    } else {
      afterHash = _tokenKind == THash;
      if (_tokenKind != THash && _tokenKind != TConcat) e.text.append(_token, static_cast<size_t>(_tokenLength));
      if (_tokenKind == TChar) br.TakeRun(Plain.code, appendRun);
    }
    GetToken(br);
  }
  _tokenKind = savedKind;
  _tokenLength = savedLength;
  memcpy(_token, savedToken, sizeof(_token));
  if (!plain) {
    e.text.clear();
    e.pieces.clear();
    return;
  }
  e.pieces.push_back({static_cast<uint32_t>(e.text.size() - pieceStart), -1});
  e.plain = true;
}

bool Preproc::ExpandPlainCall(Reader &r, StreamSink &out) {
  // Only a call outside any other call, whose collected arguments and
  // expansion Expand would write without a nested call or a size check
  // stopping it.
  constexpr int MaxArguments = 16;
  if (_macList || _nesting >= MaxNestingDepth || _written > _writtenLimit) return false;
  if (_token[0] == '_' && _token[1] == '_') return false;
  const DefineRef &found = _defines.Find(_token);
  if (_defines.IsNull(found)) return false;
  DefineSymb &macro = *found.symb;
  const int params = macro.params.Size();
  if (macro.depth > 0 || !macro.hasParams || params == 0 || params > MaxArguments) return false;
  if (!macro.plain || macro.plain->keysVersion != _definedKeysVersion) MakePlainExpansion(macro);
  const DefineSymb::PlainExpansion &e = *macro.plain;
  if (!e.plain) return false;

  // "(" right after the name, then the arguments up to the ")" at depth 0:
  // bytes the tokenizer reads as themselves and names that cannot expand.
  // "()" (no arguments) and anything else are left to Expand. The "(" read
  // after a name that ends a block scan is pushed back; it goes back to the
  // stream first.
  if (!r.ReturnPushed()) return false;
  uint32_t available = 0;
  const unsigned char *p = r.Peek(available);
  if (!p || available < 3 || p[0] != '(' || p[1] == ')') return false;
  uint32_t starts[MaxArguments], lengths[MaxArguments];
  int count = 0, depth = 0;
  uint32_t i = 1, start = 1;
  size_t collected = 0;
  for (;;) {
    i = static_cast<uint32_t>(SkipWhile(p + i, p + available, Plain.code) - p);
    if (i >= available) return false;
    const unsigned char b = p[i];
    if (b == ',' || b == ')') {
      if (depth > 0) {
        if (b == ')') --depth;
        ++i;
        continue;
      }
      if (count == params) return false; // too many: Expand reports it
      starts[count] = start;
      lengths[count] = i - start;
      collected += i - start;
      ++count;
      start = ++i;
      if (b == ')') break;
      continue;
    }
    if (b == '(') {
      ++depth;
      ++i;
      continue;
    }
    if (Plain.written[b]) {
      ++i;
      continue;
    }
    if (!IsIdentStart(b)) return false;
    const uint32_t j = static_cast<uint32_t>(SkipWhile(p + i + 1, p + available, Plain.ident) - p);
    if (j >= available) return false;
    const size_t n = j - i;
    const char *name = reinterpret_cast<const char *>(p + i);
    if (n >= 127 || (n >= 2 && name[0] == '_' && name[1] == '_') || MayBeDefined(name, n)) return false;
    i = j;
  }
  if (count != params) return false; // too few: Expand reports it

  size_t size = e.text.size();
  for (const DefineSymb::PlainExpansion::Piece &piece : e.pieces) {
    if (piece.argument >= 0) size += lengths[piece.argument];
  }
  if (collected + size > _writtenLimit - _written) return false;

  // The expansion is put together before the token after ")" is read (that
  // read may leave the block the arguments lie in) and written after it,
  // as Expand writes it.
  char local[512];
  std::string large;
  char *to = local;
  if (size > sizeof(local)) {
    large.resize(size);
    to = large.data();
  }
  const char *from = e.text.data();
  char *at = to;
  for (const DefineSymb::PlainExpansion::Piece &piece : e.pieces) {
    memcpy(at, from, piece.length);
    at += piece.length;
    from += piece.length;
    if (piece.argument >= 0) {
      memcpy(at, p + starts[piece.argument], lengths[piece.argument]);
      at += lengths[piece.argument];
    }
  }
  r.Skip(i);
  _error = PPOK; // as collecting the arguments sets it
  GetToken(r);
  _written += collected; // what the collected arguments took
  out.Write(to, size);
  return true;
}

// ---- FilePreprocessor ------------------------------------------------------------

FilePreprocessor::FilePreprocessor(const PreprocessorDefines &options) : _lineDirectives(options.lineDirectives) {
  if (!options.symbols) return;
  for (const char *const *s = options.symbols; s[0]; s += 2) Define(s[0], s[1]);
}

FilePreprocessor::~FilePreprocessor() {
  for (IncludeEntry &e : _include) {
    if (e.text != e.file) delete e.text;
    delete e.file;
  }
}

RString FilePreprocessor::ResolveName(const char *name) const {
  if (!name || !*name) {
    FailedAssertion(PreprocSourceFile, EmptyNameAssertLine, "filename.GetLength() > 0");
    return RString();
  }
  // The top-level name is the caller's path (a host path keeps its leading
  // '/'); names in #include are data names.
  if (_include.Size() == 0) return RString(name);
  if (name[0] == '\\' && name[1] == '\\') return RString(name);
  if (name[0] == '\\' || name[0] == '/') return RString(name + 1);
  const RString &top = _include[_include.Size() - 1].path;
  const char *text = top.Data();
  size_t folderLength = FileNameStart(text);
  if (folderLength == 0) return RString(name);
  std::string path(text, folderLength);
  path += name;
  return RString(path.c_str());
}

void FilePreprocessor::OnNewLine() {
  if (_include.Size() > 0) ++_include[_include.Size() - 1].line;
}

bool FilePreprocessor::SourceExists(const char *path) { return QIFStreamB::FileExist(path); }

QIFStreamB *FilePreprocessor::OpenSource(const char *path) {
  QIFStreamB *in = new QIFStreamB;
  in->AutoOpen(path);
  return in;
}

bool FilePreprocessor::LeadsOutside(const char *path) const {
  if (_include.Size() == 0) return false;
  // The text decides, ".." worked out against the includer's folder: the
  // file must lie in the working folder or in the folder of the file the
  // caller named (which may lie elsewhere when named by a host path).
  const std::string absolute = Platform::AbsoluteHostPath(Platform::ToHostPath(path));
  if (Platform::IsInsideHostFolder(absolute, Platform::AbsoluteHostPath("."))) return false;
  const std::string top = Platform::AbsoluteHostPath(Platform::ToHostPath(_include[0].path.Data()));
  return !Platform::IsInsideHostFolder(absolute, Platform::HostParentFolder(top));
}

QIStream *FilePreprocessor::OpenInclude(const char *name) {
  RString path = ResolveName(name);
  const bool accepted = _include.Size() == 0 || AcceptsIncludeName(name);
  if (accepted && LeadsOutside(path)) {
    ShowErrorMessage("Include file %s refused: it leads outside the working folder.", path.Data());
    return nullptr;
  }
  if (!accepted || !SourceExists(path)) {
    ShowErrorMessage("Include file %s not found.", path.Data());
    return nullptr;
  }
  // The includer's line: its line counter plus 1 (every line break counted,
  // also those of block comments and joined lines).
  if (_include.Size() > 0) _include[_include.Size() - 1].line = CurrentLineCounter() + 1;
  IncludeEntry entry;
  entry.path = path;
  entry.line = 0;
  entry.file = OpenSource(path);
  entry.text = ReadUnicodeText(*entry.file);
  _include.Add(entry);
  if (_lineDirectives) {
    WriteOutput("#line 1 \"");
    WriteOutput(path.Data());
    WriteOutput("\"\n");
  }
  return entry.text;
}

void FilePreprocessor::CloseInclude(QIStream *stream) {
  int top = _include.Size() - 1;
  if (top < 0) return;
  IncludeEntry &e = _include[top];
  if (IsFailing()) RecordFailure(e.path, CurrentLineCounter() + 1);
  if (e.text != e.file) delete e.text;
  delete e.file;
  if (_lineDirectives && Output() && !IsFailing() && top > 0) {
    const IncludeEntry &includer = _include[top - 1];
    char buf[32];
    snprintf(buf, sizeof(buf), "#line %d \"", static_cast<int>(includer.line));
    WriteOutput(buf);
    WriteOutput(includer.path.Data());
    WriteOutput("\"\n");
  }
  _include.Delete(top);
}

// ---- BankPreprocessor ----------------------------------------------------------------

bool BankPreprocessor::SourceExists(const char *path) { return _bank && _bank->FileExists(path); }

QIFStreamB *BankPreprocessor::OpenSource(const char *path) {
  QIFStreamB *in = new QIFStreamB;
  in->OpenFromBank(_bank, path);
  return in;
}

// ---- StringPreprocessor --------------------------------------------------------------

StringPreprocessor::~StringPreprocessor() { delete _stream; }

QIStream *StringPreprocessor::OpenInclude(const char *name) {
  if (_stream) {
    LogReportLine("#include directive not supported here");
    return nullptr;
  }
  _text = name ? name : "";
  _stream = new QIStrStream(_text.data(), static_cast<uint32_t>(_text.size()));
  return _stream;
}

void StringPreprocessor::CloseInclude(QIStream *stream) {
  delete _stream;
  _stream = nullptr;
}

// ---- the hook --------------------------------------------------------------------------

namespace {
bool RunPreprocessor(FilePreprocessor &pp, QOStream &out, const char *name) {
  if (pp.Process(&out, name)) return true;
  if (pp.FailedSource().IsEmpty()) {
    ShowErrorMessage("Preprocessor failed on file %s - error %d.", name,
                     static_cast<int>(pp.GetError()));
  } else {
    ShowErrorMessage("Preprocessor failed on file %s - error %d (source %s, line %d).", name,
                     static_cast<int>(pp.GetError()), pp.FailedSource().Data(),
                     static_cast<int>(pp.FailedLine()));
  }
  return false;
}
} // namespace

bool CPreprocessorFunctions::Preprocess(QOStream &out, QFBank &bank, const char *name,
                                        const PreprocessorDefines *defines) {
  BankPreprocessor pp(&bank, defines ? *defines : PreprocessorDefines{});
  return RunPreprocessor(pp, out, name);
}

bool CPreprocessorFunctions::Preprocess(QOStream &out, const char *name,
                                        const PreprocessorDefines *defines) {
  FilePreprocessor pp(defines ? *defines : PreprocessorDefines{});
  return RunPreprocessor(pp, out, name);
}

CPreprocessorFunctions *CPreprocessorHook() {
  static constinit CPreprocessorFunctions hook;
  return &hook;
}
