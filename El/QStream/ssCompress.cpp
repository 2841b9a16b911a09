#include "El/QStream/ssCompress.hpp"

#include <cstring>
#include <memory>

#include "El/QStream/codecReader.hpp"
#include "Es/Framework/appFrame.hpp"

namespace {

constexpr int N = LzssRing::N;          // window size
constexpr int F = LzssRing::F;          // longest match
constexpr int Threshold = 2;            // matches of this length or less go as literals
constexpr int Nil = N;                  // "no node" in the match finder's trees
constexpr int StartPos = N - F;         // first write position of the ring

// Source position and texts of the decoders' error lines.
constexpr const char *SourceFile = "El/QStream/ssCompress";
constexpr int LineReadFailed = 212;
constexpr const char *TextReadFailed = "LZW: stream read failed";
constexpr int LineOverflow = 233;
constexpr const char *TextOverflow = "LZW overflow";
constexpr int LineEndOfStream = 261;
constexpr const char *TextEndOfStream = "LZW: end of stream";
constexpr int LineChecksum = 266;
constexpr const char *TextChecksum = "Checksum";

enum class DecodeStatus { Ok, ReadFailed, Overflow, EndOfStream, BadChecksum };

bool Report(DecodeStatus status) {
  switch (status) {
  case DecodeStatus::Ok: return true;
  case DecodeStatus::ReadFailed: FailedCheck(SourceFile, LineReadFailed, TextReadFailed); break;
  case DecodeStatus::Overflow: FailedCheck(SourceFile, LineOverflow, TextOverflow); break;
  case DecodeStatus::EndOfStream: FailedCheck(SourceFile, LineEndOfStream, TextEndOfStream); break;
  case DecodeStatus::BadChecksum: FailedCheck(SourceFile, LineChecksum, TextChecksum); break;
  }
  return false;
}

// The value a byte adds to the checksum.
template <bool SignedSum> inline uint32_t SumValue(uint8_t c) {
  if constexpr (SignedSum) return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
  else return c;
}

// Reads the 4-byte little-endian checksum and compares it.
DecodeStatus CheckSum(CodecReader &in, uint32_t sum) {
  uint32_t stored = 0;
  for (int i = 0; i < 4; i++) {
    uint8_t c;
    if (!in.Get(c)) return DecodeStatus::EndOfStream;
    stored |= uint32_t(c) << (8 * i);
  }
  return stored == sum ? DecodeStatus::Ok : DecodeStatus::BadChecksum;
}

// Decodes straight into the destination. The ring always holds the last 4096
// bytes produced, and the bytes before the first one are the spaces it starts
// with, so a match is copied from the destination itself (or is a space where
// it reaches before the start) and no ring is needed.
template <bool SignedSum>
DecodeStatus DecodeToMemory(uint8_t *dst, int32_t size, CodecByteSource &source) {
  CodecReader in(source);
  uint8_t *out = dst;
  uint8_t *const outEnd = dst + size;
  uint32_t sum = 0;
  unsigned flags = 0;
  while (out < outEnd) {
    flags >>= 1;
    if ((flags & 0x100) == 0) {
      uint8_t c;
      if (!in.Get(c)) return DecodeStatus::ReadFailed;
      flags = c | 0xFF00u;
    }
    if (flags & 1) {
      uint8_t c;
      if (!in.Get(c)) return DecodeStatus::ReadFailed;
      *out++ = c;
      sum += SumValue<SignedSum>(c);
      continue;
    }
    uint8_t b0, b1;
    if (!in.Get(b0) || !in.Get(b1)) return DecodeStatus::ReadFailed;
    int distance = b0 | ((b1 & 0xF0) << 4);
    int length = (b1 & 0x0F) + Threshold + 1;
    if (outEnd - out < length) return DecodeStatus::Overflow;
    // A distance of 0 reads the ring position about to be written, which
    // holds the byte produced 4096 bytes ago.
    ptrdiff_t back = distance ? distance : N;
    if (out - dst >= back) {
      const uint8_t *from = out - back;
      for (int i = 0; i < length; i++) {
        uint8_t c = from[i];
        out[i] = c;
        sum += SumValue<SignedSum>(c);
      }
      out += length;
    } else {
      for (int i = 0; i < length; i++) {
        ptrdiff_t at = (out - dst) - back;
        uint8_t c = at < 0 ? uint8_t(' ') : dst[at];
        *out++ = c;
        sum += SumValue<SignedSum>(c);
      }
    }
  }
  return CheckSum(in, sum);
}

// Decodes through the ring, handing every byte produced to emit; with Skip
// set a match is taken whole even when it runs past the size.
template <bool SignedSum, bool Skip, class Emit>
DecodeStatus DecodeThroughRing(LzssRing &ring, int32_t size, CodecByteSource &source, Emit &&emit) {
  CodecReader in(source);
  uint8_t *text = ring.bytes;
  memset(text, ' ', N);
  int r = StartPos;
  int32_t remaining = size;
  uint32_t sum = 0;
  unsigned flags = 0;
  while (remaining > 0) {
    flags >>= 1;
    if ((flags & 0x100) == 0) {
      uint8_t c;
      if (!in.Get(c)) return DecodeStatus::ReadFailed;
      flags = c | 0xFF00u;
    }
    if (flags & 1) {
      uint8_t c;
      if (!in.Get(c)) return DecodeStatus::ReadFailed;
      emit(c);
      text[r] = c;
      r = (r + 1) & (N - 1);
      sum += SumValue<SignedSum>(c);
      remaining--;
      continue;
    }
    uint8_t b0, b1;
    if (!in.Get(b0) || !in.Get(b1)) return DecodeStatus::ReadFailed;
    int distance = b0 | ((b1 & 0xF0) << 4);
    int length = (b1 & 0x0F) + Threshold + 1;
    if (!Skip && remaining < length) return DecodeStatus::Overflow;
    remaining -= length;
    int pos = r - distance;
    for (int i = 0; i < length; i++) {
      uint8_t c = text[(pos + i) & (N - 1)];
      emit(c);
      text[r] = c;
      r = (r + 1) & (N - 1);
      sum += SumValue<SignedSum>(c);
    }
  }
  return CheckSum(in, sum);
}

// Collects decoded bytes and hands them to a sink in chunks.
class ChunkedSinkWriter {
public:
  explicit ChunkedSinkWriter(CodecByteSink &out) : _out(out) {}
  ~ChunkedSinkWriter() { Flush(); }
  void operator()(uint8_t c) {
    _buf[_used++] = c;
    if (_used == sizeof(_buf)) Flush();
  }
  void Flush() {
    if (_used) _out.Write(_buf, _used);
    _used = 0;
  }

private:
  CodecByteSink &_out;
  size_t _used = 0;
  uint8_t _buf[4096];
};

// The binary-tree match finder over the ring: one tree per first byte, each
// node a ring position whose string of up to F bytes is the key.
struct EncoderState {
  uint8_t text[N + F - 1];  // the ring and a copy of its first F - 1 bytes
  int matchPosition = 0;
  int matchLength = 0;
  int lson[N + 1];
  int rson[N + 257];  // the last 256 are the roots of the trees
  int dad[N + 1];

  void InitTrees() {
    for (int i = N + 1; i <= N + 256; i++) rson[i] = Nil;
    for (int i = 0; i < N; i++) dad[i] = Nil;
  }

  // Inserts the string at r and finds the longest match among the strings
  // already in its tree; a full-length match replaces the old node.
  void InsertNode(int r) {
    int cmp = 1;
    const uint8_t *key = &text[r];
    int p = N + 1 + key[0];
    rson[r] = lson[r] = Nil;
    matchLength = 0;
    for (;;) {
      if (cmp >= 0) {
        if (rson[p] != Nil) p = rson[p];
        else {
          rson[p] = r;
          dad[r] = p;
          return;
        }
      } else {
        if (lson[p] != Nil) p = lson[p];
        else {
          lson[p] = r;
          dad[r] = p;
          return;
        }
      }
      int i;
      for (i = 1; i < F; i++)
        if ((cmp = key[i] - text[p + i]) != 0) break;
      if (i > matchLength) {
        matchPosition = p;
        if ((matchLength = i) >= F) break;
      }
    }
    dad[r] = dad[p];
    lson[r] = lson[p];
    rson[r] = rson[p];
    dad[lson[p]] = r;
    dad[rson[p]] = r;
    if (rson[dad[p]] == p) rson[dad[p]] = r;
    else lson[dad[p]] = r;
    dad[p] = Nil;
  }

  void DeleteNode(int p) {
    if (dad[p] == Nil) return;
    int q;
    if (rson[p] == Nil) q = lson[p];
    else if (lson[p] == Nil) q = rson[p];
    else {
      q = lson[p];
      if (rson[q] != Nil) {
        do {
          q = rson[q];
        } while (rson[q] != Nil);
        rson[dad[q]] = lson[q];
        dad[lson[q]] = dad[q];
        lson[q] = lson[p];
        dad[lson[p]] = q;
      }
      rson[q] = rson[p];
      dad[rson[p]] = q;
    }
    dad[q] = dad[p];
    if (rson[dad[p]] == p) rson[dad[p]] = q;
    else lson[dad[p]] = q;
    dad[p] = Nil;
  }
};

// Collects encoded groups and hands them to the sink in chunks.
class EncoderOutput {
public:
  explicit EncoderOutput(CodecByteSink &out) : _out(out) {}
  void Put(const uint8_t *data, size_t size) {
    if (_used + size > sizeof(_buf)) Flush();
    memcpy(_buf + _used, data, size);
    _used += size;
  }
  void Flush() {
    if (_used) _out.Write(_buf, _used);
    _used = 0;
  }

private:
  CodecByteSink &_out;
  size_t _used = 0;
  uint8_t _buf[4096];
};

template <bool SignedSum> void Encode(CodecByteSink &sink, CodecByteSource &source) {
  CodecReader in(source);
  uint8_t c;
  if (!in.Get(c)) return;

  auto state = std::make_unique<EncoderState>();
  EncoderState &st = *state;
  EncoderOutput out(sink);
  st.InitTrees();
  // The whole ring and its copy start as spaces: only positions before the
  // start position are ever matched against, the rest keeps the search
  // deterministic where it looks past the end of the input.
  memset(st.text, ' ', sizeof(st.text));
  int s = 0;
  int r = StartPos;
  uint32_t sum = 0;

  int len = 0;
  for (;;) {
    st.text[r + len] = c;
    sum += SumValue<SignedSum>(c);
    if (++len >= F || !in.Get(c)) break;
  }
  for (int i = 1; i <= F; i++) st.InsertNode(r - i);
  st.InsertNode(r);

  uint8_t code[17];
  code[0] = 0;
  int codePtr = 1;
  uint8_t mask = 1;
  do {
    if (st.matchLength > len) st.matchLength = len;
    if (st.matchLength <= Threshold) {
      st.matchLength = 1;
      code[0] |= mask;
      code[codePtr++] = st.text[r];
    } else {
      int distance = (r - st.matchPosition) & (N - 1);
      code[codePtr++] = uint8_t(distance);
      code[codePtr++] = uint8_t(((distance >> 4) & 0xF0) | (st.matchLength - (Threshold + 1)));
    }
    mask = uint8_t(mask << 1);
    if (mask == 0) {
      out.Put(code, codePtr);
      code[0] = 0;
      codePtr = 1;
      mask = 1;
    }
    int lastMatchLength = st.matchLength;
    int i = 0;
    for (; i < lastMatchLength && in.Get(c); i++) {
      st.DeleteNode(s);
      st.text[s] = c;
      if (s < F - 1) st.text[s + N] = c;
      sum += SumValue<SignedSum>(c);
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      st.InsertNode(r);
    }
    while (i++ < lastMatchLength) {
      st.DeleteNode(s);
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      if (--len) st.InsertNode(r);
    }
  } while (len > 0);
  if (codePtr > 1) out.Put(code, codePtr);
  uint8_t tail[4] = {uint8_t(sum), uint8_t(sum >> 8), uint8_t(sum >> 16), uint8_t(sum >> 24)};
  out.Put(tail, 4);
  out.Flush();
}

bool IsSigned(LzssChecksum kind) { return kind == LzssChecksum::SignedBytes; }

} // namespace

void LzssEncode(CodecByteSink &out, CodecByteSource &in, LzssChecksum kind) {
  if (IsSigned(kind)) Encode<true>(out, in);
  else Encode<false>(out, in);
}

void LzssEncodeBlock(CodecByteSink &out, const void *data, size_t size, LzssChecksum kind) {
  CodecMemorySource in(data, size);
  LzssEncode(out, in, kind);
}

std::vector<uint8_t> LzssEncodeBlock(const void *data, size_t size, LzssChecksum kind) {
  std::vector<uint8_t> result;
  CodecVectorSink sink(result);
  LzssEncodeBlock(sink, data, size, kind);
  return result;
}

bool LzssDecodeStream(LzssRing &ring, void *dst, int32_t size, CodecByteSource &in, LzssChecksum kind) {
  if (size < 1) return true;
  uint8_t *out = static_cast<uint8_t *>(dst);
  return Report(IsSigned(kind) ? DecodeToMemory<true>(out, size, in) : DecodeToMemory<false>(out, size, in));
}

bool LzssDecode(LzssRing &ring, void *dst, int32_t size, const void *src, size_t srcSize, LzssChecksum kind) {
  CodecMemorySource in(src, srcSize);
  return LzssDecodeStream(ring, dst, size, in, kind);
}

bool LzssDecodeToStream(LzssRing &ring, CodecByteSink &out, int32_t size, CodecByteSource &in,
                        LzssChecksum kind) {
  if (size < 1) return true;
  ChunkedSinkWriter writer(out);
  DecodeStatus status = IsSigned(kind) ? DecodeThroughRing<true, false>(ring, size, in, writer)
                                       : DecodeThroughRing<false, false>(ring, size, in, writer);
  writer.Flush();
  return Report(status);
}

bool LzssSkip(LzssRing &ring, int32_t size, CodecByteSource &in, LzssChecksum kind) {
  if (size < 1) return true;
  auto ignore = [](uint8_t) {};
  return Report(IsSigned(kind) ? DecodeThroughRing<true, true>(ring, size, in, ignore)
                               : DecodeThroughRing<false, true>(ring, size, in, ignore));
}
