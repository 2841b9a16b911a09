// LZO1X decoder over arbitrary streams. Input: 2 bytes of expected size,
// 1 byte of refill piece size, then the stream. The destination is exactly
// the expected size; memory and piecewise decoding, and passing over the
// stream without writing, must agree, and whatever
// liblzo2's safe decoder accepts whole, ours decodes to the same bytes.
#include <lzo/lzo1x.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "El/QStream/lzoCompress.hpp"

namespace {

class LzoPieceSource final : public CodecByteSource {
public:
  LzoPieceSource(const uint8_t *data, size_t size, size_t piece) : _data(data), _size(size), _piece(piece) {}
  bool Refill() override {
    if (_pos >= _size) return false;
    size_t n = _size - _pos < _piece ? _size - _pos : _piece;
    next = _data + _pos;
    end = next + n;
    _pos += n;
    return true;
  }
  size_t Consumed() const { return _pos - size_t(end - next); }

private:
  const uint8_t *_data;
  size_t _size, _piece, _pos = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  size_t expected = data[0] | (data[1] << 8);
  size_t piece = 1 + data[2];
  const uint8_t *stream = data + 3;
  size_t streamSize = size - 3;

  std::unique_ptr<uint8_t[]> out(new uint8_t[expected ? expected : 1]);
  size_t produced = 0, consumed = 0;
  int32_t result = LzoDecode(stream, streamSize, out.get(), expected, produced, &consumed);
  if (produced > expected || consumed > streamSize) abort();

  std::unique_ptr<uint8_t[]> out2(new uint8_t[expected ? expected : 1]);
  LzoPieceSource in(stream, streamSize, piece);
  size_t produced2 = 0;
  int32_t result2 = LzoStreamDecode(in, out2.get(), expected, produced2);
  if (result != result2 || produced != produced2 || in.Consumed() != consumed) abort();
  if (produced && memcmp(out.get(), out2.get(), produced) != 0) abort();

  // Passing over the stream gives what decoding it gives.
  size_t skipProduced = 0, skipConsumed = 0;
  int32_t skipped = LzoSkip(stream, streamSize, expected, skipProduced, &skipConsumed);
  if (skipped != result || skipProduced != produced || skipConsumed != consumed) abort();

  std::unique_ptr<uint8_t[]> ref(new uint8_t[expected ? expected : 1]);
  lzo_uint refLen = expected;
  if (lzo1x_decompress_safe(stream, streamSize, ref.get(), &refLen, nullptr) == LZO_E_OK) {
    if (result != LzoDecodeOk || produced != refLen || consumed != streamSize) abort();
    if (refLen && memcmp(ref.get(), out.get(), refLen) != 0) abort();
  }
  return 0;
}
