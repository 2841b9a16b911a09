// LZSS decoders over arbitrary blocks. Input: 2 bytes of uncompressed size,
// 1 byte whose low bit chooses the checksum kind, then the block. The
// destination is exactly the size, so any write past it is caught; the
// decoder into memory and the ring decoder fed in small pieces must agree.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "El/QStream/ssCompress.hpp"

namespace {

class LzssPieceSource final : public CodecByteSource {
public:
  LzssPieceSource(const uint8_t *data, size_t size, size_t piece) : _data(data), _size(size), _piece(piece) {}
  bool Refill() override {
    if (_pos >= _size) return false;
    size_t n = _size - _pos < _piece ? _size - _pos : _piece;
    next = _data + _pos;
    end = next + n;
    _pos += n;
    return true;
  }

private:
  const uint8_t *_data;
  size_t _size, _piece, _pos = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  int32_t outSize = data[0] | (data[1] << 8);
  LzssChecksum kind = (data[2] & 1) ? LzssChecksum::SignedBytes : LzssChecksum::Unsigned;
  size_t piece = 1 + (data[2] >> 1);
  const uint8_t *block = data + 3;
  size_t blockSize = size - 3;

  auto ring = std::make_unique<LzssRing>();
  std::unique_ptr<uint8_t[]> out(new uint8_t[outSize > 0 ? outSize : 1]);
  bool okMemory = LzssDecode(*ring, out.get(), outSize, block, blockSize, kind);

  std::vector<uint8_t> viaRing;
  CodecVectorSink sink(viaRing);
  LzssPieceSource in(block, blockSize, piece);
  bool okRing = LzssDecodeToStream(*ring, sink, outSize, in, kind);
  if (okMemory != okRing) abort();
  if (viaRing.size() > size_t(outSize > 0 ? outSize : 0)) abort();
  if (!viaRing.empty() && memcmp(viaRing.data(), out.get(), viaRing.size()) != 0) abort();
  if (okRing && viaRing.size() != size_t(outSize > 0 ? outSize : 0)) abort();

  LzssPieceSource skipIn(block, blockSize, piece);
  bool okSkip = LzssSkip(*ring, outSize, skipIn, kind);
  // The skip decoder only differs by taking an overlong last match.
  if (okMemory && !okSkip) abort();
  return 0;
}
