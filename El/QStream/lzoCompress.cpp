#include "El/QStream/lzoCompress.hpp"

#include <lzo/lzo1x.h>

#include <cstring>
#include <memory>
#include <utility>

#include "El/QStream/codecReader.hpp"

namespace {

// Copies a match of length bytes from distance bytes back; the copy may
// overlap the bytes it produces. The caller has checked both bounds.
inline void CopyMatch(uint8_t *op, size_t distance, size_t length, const uint8_t *outEnd) {
  const uint8_t *from = op - distance;
  if (distance >= 8 && size_t(outEnd - op) >= ((length + 7) & ~size_t(7))) {
    // Whole 8-byte words: each reads only bytes written before it, and the
    // last one stays inside the destination.
    for (size_t i = 0; i < length; i += 8) memcpy(op + i, from + i, 8);
    return;
  }
  if (length <= 8 || distance >= length) {
    for (size_t i = 0; i < length; i++) op[i] = from[i];
    return;
  }
  // A long match close behind repeats the distance bytes before op: the
  // bytes from `from` on are periodic with that distance, so each pass can
  // copy everything written since `from` at once, doubling the piece.
  while (length > 0) {
    size_t piece = size_t(op - from);
    if (piece > length) piece = length;
    memcpy(op, from, piece);
    op += piece;
    length -= piece;
  }
}

// The decoder's input over one memory block. A copy that runs out takes
// what is there, as the byte-source reader does, so that both forms leave
// the same bytes and report the same consumed count.
class LzoMemoryReader {
public:
  LzoMemoryReader(const void *data, size_t size)
      : _ip(static_cast<const uint8_t *>(data)), _ie(_ip + size) {}

  bool Get(uint8_t &c) {
    if (_ip == _ie) return false;
    c = *_ip++;
    return true;
  }
  bool Copy(uint8_t *out, size_t n) {
    const size_t have = size_t(_ie - _ip);
    if (have < n) {
      std::memcpy(out, _ip, have);
      _ip = _ie;
      return false;
    }
    std::memcpy(out, _ip, n);
    _ip += n;
    return true;
  }
  // Passes over n bytes (all that are left when fewer).
  bool Skip(size_t n) {
    const size_t have = size_t(_ie - _ip);
    if (have < n) {
      _ip = _ie;
      return false;
    }
    _ip += n;
    return true;
  }
  const uint8_t *Position() const { return _ip; }

private:
  const uint8_t *_ip;
  const uint8_t *const _ie;
};

// Decodes one LZO1X stream from in. With Store, literals and matches are
// written to dst; without, dst is not used and only the output position is
// followed, so every check (and so the result, produced and the input
// consumed) comes out as when storing.
template <bool Store, class Reader>
int32_t LzoDecodeStream(Reader &in, uint8_t *dst, size_t expected, size_t &produced) {
  size_t pos = 0;     // bytes produced
  int32_t result = LzoDecodeOk;
  size_t t = 0;       // opcode, literal count or trailing-literal count
  size_t length = 0;  // match length
  size_t distance = 0;
  uint8_t c, a, b;

#define LZO_NEED(v)                                                                                \
  do {                                                                                             \
    if (!in.Get(v)) {                                                                              \
      result = LzoDecodeInputOverrun;                                                              \
      goto done;                                                                                   \
    }                                                                                              \
  } while (0)

// A run of zero bytes (255 each) then a non-zero one extends a length field.
#define LZO_LONG_LENGTH(base)                                                                      \
  do {                                                                                             \
    size_t extra = (base);                                                                         \
    for (;;) {                                                                                     \
      LZO_NEED(c);                                                                                 \
      if (c != 0) break;                                                                           \
      extra += 255;                                                                                \
    }                                                                                              \
    t = extra + c;                                                                                 \
  } while (0)

#define LZO_LITERALS(n)                                                                            \
  do {                                                                                             \
    if (expected - pos < (n)) {                                                                    \
      result = LzoDecodeOutputOverrun;                                                             \
      goto done;                                                                                   \
    }                                                                                              \
    bool copied;                                                                                   \
    if constexpr (Store) copied = in.Copy(dst + pos, (n));                                         \
    else copied = in.Skip(n);                                                                      \
    if (!copied) {                                                                                 \
      result = LzoDecodeInputOverrun;                                                              \
      goto done;                                                                                   \
    }                                                                                              \
    pos += (n);                                                                                    \
  } while (0)

  LZO_NEED(c);
  if (c > 17) {
    // The first byte may open with a literal run of its own.
    t = size_t(c) - 17;
    if (t < 4) goto trailing_literals;
    LZO_LITERALS(t);
    goto after_literal_run;
  }
  t = c;
  goto have_opcode;

next_opcode:
  LZO_NEED(c);
  t = c;
have_opcode:
  if (t >= 16) goto match;
  // A literal run of 3 or more bytes.
  if (t == 0) LZO_LONG_LENGTH(15);
  t += 3;
  LZO_LITERALS(t);

after_literal_run:
  LZO_NEED(c);
  t = c;
  if (t >= 16) goto match;
  // Right after a literal run a short opcode is a 3-byte match from 2049 to
  // 3072 bytes back.
  LZO_NEED(a);
  distance = 1 + 0x0800 + (t >> 2) + (size_t(a) << 2);
  length = 3;
  goto copy_match;

match:
  if (t >= 64) {
    LZO_NEED(a);
    distance = 1 + ((t >> 2) & 7) + (size_t(a) << 3);
    length = (t >> 5) + 1;
  } else if (t >= 32) {
    t &= 31;
    if (t == 0) LZO_LONG_LENGTH(31);
    length = t + 2;
    LZO_NEED(a);
    LZO_NEED(b);
    distance = 1 + (a >> 2) + (size_t(b) << 6);
    t = a;  // the trailing-literal count is in the first distance byte
  } else if (t >= 16) {
    size_t high = (t & 8) << 11;
    t &= 7;
    if (t == 0) LZO_LONG_LENGTH(7);
    length = t + 2;
    LZO_NEED(a);
    LZO_NEED(b);
    distance = high + (a >> 2) + (size_t(b) << 6);
    // The end marker: a far match with a zero distance (the compressor
    // writes 11 00 00; other length fields are taken as the marker too).
    if (distance == 0) goto done;
    distance += 0x4000;
    t = a;
  } else {
    // After 1 to 3 trailing literals a short opcode is a 2-byte match up to
    // 1024 bytes back.
    LZO_NEED(a);
    distance = 1 + (t >> 2) + (size_t(a) << 2);
    length = 2;
  }
  // The low two bits of t now give the number of literals that follow the
  // match: from the opcode for the one-byte distance forms, from the first
  // distance byte for the two-byte forms.

copy_match:
  if (distance > pos) {
    result = LzoDecodeLookBehind;
    goto done;
  }
  if (length > expected - pos) {
    result = LzoDecodeOutputOverrun;
    goto done;
  }
  if constexpr (Store) CopyMatch(dst + pos, distance, length, dst + expected);
  pos += length;
  t &= 3;
  if (t == 0) goto next_opcode;

trailing_literals:
  LZO_LITERALS(t);
  LZO_NEED(c);
  t = c;
  goto match;

done:
#undef LZO_NEED
#undef LZO_LONG_LENGTH
#undef LZO_LITERALS
  produced = pos;
  return result;
}

} // namespace

int32_t LzoStreamDecode(CodecByteSource &source, void *dst, size_t expected, size_t &produced) {
  CodecReader in(source);
  return LzoDecodeStream<true>(in, static_cast<uint8_t *>(dst), expected, produced);
}

int32_t LzoDecode(const void *src, size_t srcSize, void *dst, size_t expected, size_t &produced,
                  size_t *consumed) {
  LzoMemoryReader in(src, srcSize);
  int32_t result = LzoDecodeStream<true>(in, static_cast<uint8_t *>(dst), expected, produced);
  if (consumed) *consumed = size_t(in.Position() - static_cast<const uint8_t *>(src));
  return result;
}

int32_t LzoSkip(const void *src, size_t srcSize, size_t expected, size_t &produced, size_t *consumed) {
  LzoMemoryReader in(src, srcSize);
  int32_t result = LzoDecodeStream<false>(in, nullptr, expected, produced);
  if (consumed) *consumed = size_t(in.Position() - static_cast<const uint8_t *>(src));
  return result;
}

bool LzoLibraryReady() {
  static const bool ready = lzo_init() == LZO_E_OK;
  return ready;
}

namespace {
// LZO1X-999 of n bytes into room of LzoCompressBound(n) bytes; the size
// written, or false.
bool Compress999(const void *src, size_t n, uint8_t *room, int level, size_t &written) {
  if (level < LzoLevelFastest || level > LzoLevelMost || !LzoLibraryReady()) return false;
  // The work area of LZO1X-999, aligned for the library's tables.
  constexpr size_t workWords = (LZO1X_999_MEM_COMPRESS + sizeof(uint64_t) - 1) / sizeof(uint64_t);
  std::unique_ptr<uint64_t[]> work(new uint64_t[workWords]);
  lzo_uint outLen = lzo_uint(LzoCompressBound(n));
  int rc = lzo1x_999_compress_level(static_cast<const lzo_bytep>(src), lzo_uint(n), room, &outLen, work.get(),
                                    nullptr, 0, nullptr, level);
  written = outLen;
  return rc == LZO_E_OK;
}
} // namespace

bool LzoCompress(const void *src, size_t n, std::vector<uint8_t> &out, int level) {
  out.clear();
  if (level < LzoLevelFastest || level > LzoLevelMost || !LzoLibraryReady()) return false;
  out.resize(LzoCompressBound(n));
  size_t written = 0;
  if (!Compress999(src, n, out.data(), level, written)) {
    out.clear();
    return false;
  }
  out.resize(written);
  return true;
}

bool LzoCompress(const void *src, size_t n, LzoPacked &out, int level) {
  out = LzoPacked();
  if (level < LzoLevelFastest || level > LzoLevelMost || !LzoLibraryReady()) return false;
  // Left uninitialised on purpose (see LzoPacked).
  std::unique_ptr<uint8_t[]> room(new uint8_t[LzoCompressBound(n)]);
  size_t written = 0;
  if (!Compress999(src, n, room.get(), level, written)) return false;
  out.bytes = std::move(room);
  out.size = written;
  return true;
}
