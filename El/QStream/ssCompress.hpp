#pragma once
// LZSS compression: a 4096-byte window, matches of 3 to 18 bytes stored as
// backward distances, groups of 8 items behind a flag byte (least significant
// bit first, 1 = literal), and a 32-bit additive checksum of the uncompressed
// bytes after the last item. The uncompressed size is never stored: every
// caller knows it and passes it to the decoder.
//
// The codecs work over plain buffers and over the small byte source and sink
// interfaces below, so that streams can feed them block by block.

#include <cstddef>
#include <cstdint>
#include <vector>

// A pull source of bytes: [next, end) holds the bytes available now. Refill
// makes more available (next/end point at them, at least one byte) and
// answers false when there is nothing more (end of data or a read failure).
// Codecs advance next as they consume and leave it just after the last byte
// they took, on success and on failure, so the owner can tell where reading
// stopped.
class CodecByteSource {
public:
  const uint8_t *next = nullptr;
  const uint8_t *end = nullptr;

  virtual ~CodecByteSource() = default;
  virtual bool Refill() = 0;

  // One byte, or false when none is left.
  bool Get(uint8_t &c) {
    if (next == end && !Refill()) return false;
    c = *next++;
    return true;
  }
};

// A source over one memory block.
class CodecMemorySource final : public CodecByteSource {
public:
  CodecMemorySource(const void *data, size_t size) {
    next = static_cast<const uint8_t *>(data);
    end = next + size;
  }
  bool Refill() override { return false; }
};

// A push sink of bytes.
class CodecByteSink {
public:
  virtual ~CodecByteSink() = default;
  virtual void Write(const void *data, size_t size) = 0;
};

// A sink that appends to a vector.
class CodecVectorSink final : public CodecByteSink {
public:
  explicit CodecVectorSink(std::vector<uint8_t> &out) : _out(out) {}
  void Write(const void *data, size_t size) override {
    const uint8_t *p = static_cast<const uint8_t *>(data);
    _out.insert(_out.end(), p, p + size);
  }

private:
  std::vector<uint8_t> &_out;
};

// How the checksum adds the uncompressed bytes: archives, serialization and
// file buffers take them as unsigned, texture files as signed bytes.
enum class LzssChecksum : uint8_t { Unsigned, SignedBytes };

// The decoders' window: every decode starts it filled with spaces, writing
// at position 4078.
struct LzssRing {
  static constexpr int N = 4096;
  static constexpr int F = 18;
  uint8_t bytes[N];
};

// Compresses every byte the source has left and writes the block (groups,
// then the checksum) to the sink. Writes nothing for an empty input.
void LzssEncode(CodecByteSink &out, CodecByteSource &in, LzssChecksum kind = LzssChecksum::Unsigned);
// The same for a memory block.
void LzssEncodeBlock(CodecByteSink &out, const void *data, size_t size,
                     LzssChecksum kind = LzssChecksum::Unsigned);
// Convenience: the compressed block of a memory block.
std::vector<uint8_t> LzssEncodeBlock(const void *data, size_t size,
                                     LzssChecksum kind = LzssChecksum::Unsigned);

// The decoders produce exactly size bytes and then check the 4-byte checksum.
// They answer true at once for a size below 1, reading nothing. A failure
// logs its error line ("LZW overflow", "LZW: end of stream", "Checksum" or
// "LZW: stream read failed") and answers false; the destination may then be
// partly written.

// The two decoders into memory read matches back from the destination itself
// (bytes before its start are the ring's spaces), so they leave the ring
// untouched; the other two work in it.

// Memory to memory; never reads past srcSize nor writes past size bytes.
bool LzssDecode(LzssRing &ring, void *dst, int32_t size, const void *src, size_t srcSize,
                LzssChecksum kind = LzssChecksum::Unsigned);
// From a byte source into memory.
bool LzssDecodeStream(LzssRing &ring, void *dst, int32_t size, CodecByteSource &in,
                      LzssChecksum kind = LzssChecksum::Unsigned);
// From a byte source into a sink.
bool LzssDecodeToStream(LzssRing &ring, CodecByteSink &out, int32_t size, CodecByteSource &in,
                        LzssChecksum kind = LzssChecksum::Unsigned);
// Passes over a block, still checking its checksum. Takes every match whole
// (no overflow check), so the last item may run past size.
bool LzssSkip(LzssRing &ring, int32_t size, CodecByteSource &in,
              LzssChecksum kind = LzssChecksum::Unsigned);
