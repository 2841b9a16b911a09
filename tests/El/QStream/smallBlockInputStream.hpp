#pragma once
// A stream over caller-owned bytes that hands them out blockSize bytes at a
// time, as a file read page by page does: reads that cross a block's end
// take the stream's slower paths.
#include <algorithm>
#include <cstdint>
#include <string>

#include "El/QStream/qstream.hpp"

namespace streamtest {

class SmallBlockInputStream final : public QIStream {
public:
  SmallBlockInputStream(const std::string &bytes, uint32_t blockSize)
      : _bytes(bytes), _blockSize(blockSize) {}

  void FetchBlock(StreamBlock &out, StreamBlock &, uint32_t pos) override {
    const uint32_t size = DataSize();
    const uint32_t start = std::min(pos / _blockSize * _blockSize, size);
    const uint32_t length = std::min(_blockSize, size - start);
    out.buffer = new QIStreamBufferTemp(_bytes.data() + start, int32_t(length));
    out.start = start;
    out.length = length;
  }
  bool RequestRange(RequestableObject *, RequestContext *, int, uint32_t, uint32_t) override { return true; }
  uint32_t DataSize() const override { return uint32_t(_bytes.size()); }

private:
  const std::string &_bytes;
  const uint32_t _blockSize;
};

} // namespace streamtest
