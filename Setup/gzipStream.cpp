/*
 * Unpacks gzip data from a stream and passes data without the gzip signature through unchanged.
 * GzipMemberReader reads headers and trailers itself and leaves only the raw deflate data to zlib;
 * QIGzStream serves its output as stream blocks, and UnpackGzipToFile writes it to a file. The
 * state is kept in _error: 0 while reading, 1 at the normal end, negative for damaged data. Since
 * a read can return bytes and fail in the same call, callers check DataError after the last one.
 */
#include "Setup/gzipStream.hpp"

#include <algorithm>
#include <cstring>

#include <zlib.h>

#include "Es/Platform/files.hpp"

namespace Setup {

namespace {
constexpr size_t InputSize = 4096;
} // namespace

// Held by pointer so that the z_stream keeps its address, which zlib remembers. ready notes that
// inflateInit2 succeeded, so the destructor ends only what was set up.
struct GzipMemberReader::State {
  z_stream stream{};
  bool ready = false;
};

GzipMemberReader::GzipMemberReader(QIStream &source) : _source(source), _state(std::make_unique<State>()) {
  _input.resize(InputSize);
  z_stream &z = _state->stream;
  z.next_in = _input.data();
  z.avail_in = 0;
  // Raw deflate: the member framing is read here, not by the inflater.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
    _error = -3;
    return;
  }
  _state->ready = true;
  // The first header is read during construction, so the source must be readable by then and
  // DataError already means something before the first Read. An empty source counts as a normal
  // end.
  switch (ReadHeader()) {
  case Header::Member: break;
  case Header::End: _error = 1; break;
  case Header::Transparent: _transparent = true; break;
  case Header::Bad: _error = -3; break;
  }
}

GzipMemberReader::~GzipMemberReader() {
  if (_state->ready) inflateEnd(&_state->stream);
}

bool GzipMemberReader::Refill() {
  if (_exhausted) return false;
  z_stream &z = _state->stream;
  // Unread bytes move to the front so a look-ahead never loses any.
  if (z.avail_in > 0 && z.next_in != _input.data()) std::memmove(_input.data(), z.next_in, z.avail_in);
  z.next_in = _input.data();
  const int room = int(_input.size() - z.avail_in);
  const int got = room > 0 ? _source.Read(_input.data() + z.avail_in, room) : 0;
  if (got <= 0) {
    // Stays set, so after the end or a failed read the source is not asked again.
    _exhausted = true;
    return false;
  }
  z.avail_in += uInt(got);
  return true;
}

int GzipMemberReader::NextByte() {
  z_stream &z = _state->stream;
  if (z.avail_in == 0 && !Refill()) return -1;
  --z.avail_in;
  return *z.next_in++;
}

bool GzipMemberReader::ReadU32(uint32_t &value) {
  value = 0;
  for (int i = 0; i < 4; ++i) {
    const int c = NextByte();
    if (c < 0) return false;
    // Lowest byte first: 78 56 34 12 gives 0x12345678.
    value |= uint32_t(c) << (8 * i);
  }
  return true;
}

// The first two bytes are looked at without being taken, so data that turns out not to be gzip
// still has its beginning.
GzipMemberReader::Header GzipMemberReader::ReadHeader() {
  z_stream &z = _state->stream;
  if (z.avail_in < 2) Refill();
  if (z.avail_in == 0) return Header::End;
  if (z.next_in[0] != 0x1F) return Header::Transparent;
  // A lone 0x1F at the end stays for the inflater, which rejects it.
  if (z.avail_in < 2) return Header::Member;
  if (z.next_in[1] != 0x8B) return Header::Transparent;
  z.next_in += 2;
  z.avail_in -= 2;

  const int method = NextByte();
  const int flags = NextByte();
  if (method != Z_DEFLATED || flags < 0 || (flags & 0xE0) != 0) return Header::Bad;
  // Skips the time stamp (4 bytes), the extra flags and the system byte.
  for (int i = 0; i < 6; ++i)
    if (NextByte() < 0) return Header::Bad;
  if (flags & 0x04) {
    const int low = NextByte(), high = NextByte();
    // Testing high is enough: if low already met the end, the next byte does too. The length is
    // low byte first, so 05 01 means 261 bytes.
    if (high < 0) return Header::Bad;
    for (int length = low | (high << 8); length > 0; --length)
      if (NextByte() < 0) return Header::Bad;
  }
  // File name and comment, in this order, each ended by a zero byte; the loop stops there or at
  // the end of the input.
  for (int flag : {0x08, 0x10}) {
    if (!(flags & flag)) continue;
    int c;
    while ((c = NextByte()) > 0) {
    }
    if (c < 0) return Header::Bad;
  }
  if (flags & 0x02)
    if (NextByte() < 0 || NextByte() < 0) return Header::Bad;
  return Header::Member;
}

int GzipMemberReader::Read(void *buffer, int n) {
  if (_error < 0) return -1;
  if (_error == 1 || n <= 0) return 0;
  z_stream &z = _state->stream;
  auto *out = static_cast<Bytef *>(buffer);
  z.next_out = out;
  z.avail_out = uInt(n);
  // Marks the output not yet added to the CRC. The sum is carried in _crc between calls, as a
  // member may span many reads.
  Bytef *start = out;
  while (z.avail_out > 0) {
    if (_transparent) {
      if (z.avail_in == 0 && !Refill()) {
        _error = 1;
        break;
      }
      const uInt take = std::min(z.avail_in, z.avail_out);
      std::memcpy(z.next_out, z.next_in, take);
      z.next_in += take;
      z.avail_in -= take;
      z.next_out += take;
      z.avail_out -= take;
      continue;
    }
    if (z.avail_in == 0 && !Refill()) {
      // The source ended inside the deflate data: the member is cut short.
      _error = -3;
      break;
    }
    const int status = inflate(&z, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      _crc = uint32_t(crc32(_crc, start, uInt(z.next_out - start)));
      start = z.next_out;
      uint32_t stored = 0, size = 0;
      if (!ReadU32(stored) || stored != _crc || !ReadU32(size)) {
        _error = -3;
        break;
      }
      // A further member continues the same output with a fresh inflater and CRC. Bytes that are
      // not gzip after a member are passed on as they are.
      const Header next = ReadHeader();
      if (next == Header::End) {
        _error = 1;
        break;
      }
      if (next == Header::Bad) {
        _error = -3;
        break;
      }
      if (next == Header::Transparent) {
        _transparent = true;
        continue;
      }
      inflateReset(&z);
      _crc = 0;
      continue;
    }
    // Z_BUF_ERROR with no input left only asks for more bytes, which the next pass fetches; any
    // other status here is damage.
    if (status != Z_OK && !(status == Z_BUF_ERROR && z.avail_in == 0)) {
      _error = -3;
      break;
    }
  }
  if (!_transparent) _crc = uint32_t(crc32(_crc, start, uInt(z.next_out - start)));
  return n - int(z.avail_out);
}

// The reader's constructor reads from *_source at once, so _source must be declared before _reader
// in the class.
QIGzStream::QIGzStream(std::unique_ptr<QIStream> source) : _source(std::move(source)), _reader(*_source) {}

QIGzStream::~QIGzStream() { _block.Clear(); }

void QIGzStream::FetchBlock(StreamBlock &out, StreamBlock &current, uint32_t pos) {
  current.Clear();
  Ref<QIStreamBuffer> buffer = new QIStreamBuffer(BlockSize);
  const int got = buffer->Size() == BlockSize ? _reader.Read(buffer->Data(), BlockSize) : 0;
  out.Clear();
  out.start = pos;
  // The end and damaged data both give an empty block; DataError tells them apart.
  if (got <= 0) return;
  out.buffer = buffer;
  out.length = uint32_t(got);
}

// Returns the unpacked size, or 0 on failure; an empty source also gives 0. Commit is reached only
// when the data ended without an error.
uint64_t UnpackGzipToFile(QIStream &source, std::string_view target) {
  GzipMemberReader reader(source);
  Platform::AtomicFileWriter out;
  if (reader.DataError() || !out.Open(target)) return 0;
  uint64_t written = 0;
  char block[4096];
  for (int got; (got = reader.Read(block, sizeof block)) > 0; written += uint64_t(got))
    if (!out.Write(block, size_t(got))) return 0;
  if (reader.DataError() || !out.Commit()) return 0;
  return written;
}

uint64_t UnpackGzipToFile(const void *data, size_t size, std::string_view target) {
  // The stream takes a 32-bit length, so a larger size would be cut by the cast.
  if (!data || size > 0xFFFFFFFFu) return 0;
  QIStrStream source(data, uint32_t(size));
  return UnpackGzipToFile(source, target);
}

} // namespace Setup
