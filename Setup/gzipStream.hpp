#pragma once
// Reads gzip data (one or more members) from another input stream and hands
// out the inflated bytes. Bytes that are not gzip (from the first byte, or
// after the last member) pass through unchanged. Damaged deflate data, a bad
// header, a member CRC that does not match and a member cut short inside its
// data or trailer end the data and leave the error state set, so a caller
// can tell a damaged file from a short one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "El/QStream/qstream.hpp"

namespace Setup {

// The member reader: raw inflate of each member, the header skipped, the
// trailer's CRC-32 checked (its size field is read and not compared).
class GzipMemberReader {
public:
  // source is read from; it must outlive the reader.
  explicit GzipMemberReader(QIStream &source);
  ~GzipMemberReader();
  GzipMemberReader(const GzipMemberReader &) = delete;
  GzipMemberReader &operator=(const GzipMemberReader &) = delete;

  // Up to n inflated bytes into buffer: the count produced (also when an
  // error stopped it), 0 at the end of data, -1 once an error was met.
  int Read(void *buffer, int n);
  // True after damaged data, a bad header, a CRC mismatch, a member cut
  // short, or when the inflater could not be set up.
  bool DataError() const { return _error < 0; }
  bool Transparent() const { return _transparent; }

private:
  enum class Header { Member, End, Transparent, Bad };
  // Reads more source bytes behind those still unread; false when the
  // source gave none.
  bool Refill();
  int NextByte();
  bool ReadU32(uint32_t &value);
  Header ReadHeader();

  QIStream &_source;
  struct State;
  std::unique_ptr<State> _state;
  std::vector<unsigned char> _input;
  int _error = 0; // 0 ok, 1 end of data, -3 data error
  bool _transparent = false;
  bool _exhausted = false;
  uint32_t _crc = 0;
};

// The input stream of the inflated bytes of a gzip source it owns. The
// stream is strictly sequential: a block asked for at any position holds
// the next bytes. Its size is unknown (0).
class QIGzStream : public QIStream {
public:
  explicit QIGzStream(std::unique_ptr<QIStream> source);
  ~QIGzStream() override;

  void FetchBlock(StreamBlock &out, StreamBlock &current, uint32_t pos) override;
  bool RequestRange(RequestableObject *, RequestContext *, int, uint32_t, uint32_t) override { return true; }
  uint32_t DataSize() const override { return 0; }

  // See GzipMemberReader::DataError.
  bool DataError() const { return _reader.DataError(); }

  static constexpr int BlockSize = 65536;

private:
  std::unique_ptr<QIStream> _source;
  GzipMemberReader _reader;
};

// Unpacks gzip data (passed through when it is not gzip) into a file, in
// blocks of 4096 bytes, written under a temporary name and renamed. The
// bytes written; 0 when the data pointer is null, the target cannot be
// written, or the data is damaged (the target is then left alone).
uint64_t UnpackGzipToFile(const void *data, size_t size, std::string_view target);
uint64_t UnpackGzipToFile(QIStream &source, std::string_view target);

} // namespace Setup
