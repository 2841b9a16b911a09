#pragma once
// The codecs' byte source over an input stream: it hands the codec the bytes
// of the stream's current block directly and moves the stream's read
// position by what the codec consumed, so that reading goes on right after
// the coded data.

#include "El/QStream/qstream.hpp"
#include "El/QStream/ssCompress.hpp"

class QIStreamCodecSource final : public CodecByteSource {
public:
  explicit QIStreamCodecSource(QIStream &in);
  // Moves the stream past the bytes consumed.
  ~QIStreamCodecSource() override;
  QIStreamCodecSource(const QIStreamCodecSource &) = delete;
  QIStreamCodecSource &operator=(const QIStreamCodecSource &) = delete;

  bool Refill() override;
  // Moves the stream's read position past the bytes consumed so far.
  void Sync();

private:
  QIStream &_in;
};
