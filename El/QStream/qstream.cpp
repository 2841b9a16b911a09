/*
 * Implements the streams. A reader takes bytes straight from the current block and, once that is
 * used up, FetchCurrent asks the virtual FetchBlock for the block at the read position; memory
 * text, the line-counting view and the codec source all build on that. Writers fill one counted
 * buffer, and the virtual MakeRoom either grows it (memory) or writes it out (file), which lets
 * Write and Put serve both. Counted buffers let an output's bytes become an input without a copy.
 * A file's failures gather in flags, so callers check them after Close, which is also where a
 * temporary file replaces its target.
 */
#include "El/QStream/qstream.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "El/QStream/fileFunctions.hpp"
#include "El/QStream/streamCodecSource.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/errors.hpp"
#include "Es/Platform/memoryObject.hpp"
#include "Es/Platform/paths.hpp"

namespace {
// Source position of the unknown-code check.
constexpr const char *QStreamSourceFile = "El/QStream/qstream";
constexpr int LSErrorTextCheckLine = 67;

// Relaxed order is enough for this counter: it is a statistic, and no other data is published
// through it.
std::atomic<int32_t> GLivePages{0};
} // namespace

// ---- error codes -------------------------------------------------------------

const char *LSErrorText(int32_t error) {
  switch (error) {
  case LSOK: return "No error";
  case LSNoFile: return "No such file";
  case LSBadFile: return "Bad file (CRC, ...)";
  case LSStructure: return "Bad file structure";
  case LSUnsupportedFormat: return "Unsupported format";
  case LSVersionTooNew: return "Version is too new";
  case LSVersionTooOld: return "Version is too old";
  case LSDiskFull: return "No such file";
  case LSAccessDenied: return "Access denied";
  case LSDiskError: return "Disk error";
  case LSNoEntry: return "No entry";
  case LSUnknownError: return "Unknown error";
  default:
    FailedCheck(QStreamSourceFile, LSErrorTextCheckLine, "LSError");
    return "Unknown error";
  }
}

// Zero falls into the default and gives LSUnknownError, so the callers in the file streams test
// the system code for zero first and keep LSOK then.
LSError LSErrorFromSystem(uint32_t systemError) {
  switch (systemError) {
  case 2: return LSNoFile;
  case 5:
  case 19:
  case 32:
  case 33:
  case 65: return LSAccessDenied;
  case 23:
  case 29:
  case 30: return LSDiskError;
  case 39: return LSDiskFull;
  default: return LSUnknownError;
  }
}

// ---- buffers -----------------------------------------------------------------

// The storage is malloc'd so that growing it can use realloc, which moves a
// large block by remapping its pages instead of copying them.
QIStreamBuffer::QIStreamBuffer(int32_t size) {
  if (size > 0) {
    _buffer = static_cast<char *>(std::calloc(static_cast<size_t>(size), 1));
    if (!_buffer) throw std::bad_alloc();
    _bufferSize = size;
    // A buffer of megabytes (a whole preprocessed text) is written through.
    Platform::AdviseLargePages(_buffer, static_cast<size_t>(size));
  }
}

QIStreamBuffer::~QIStreamBuffer() { std::free(_buffer); }

// The new storage is obtained before the old is freed, so a bad_alloc leaves the buffer and its
// bytes as they were. A negative size counts as 0 and ends with a null buffer.
void QIStreamBuffer::Resize(int32_t size, int32_t keep) {
  if (size == _bufferSize) return;
  char *data = nullptr;
  if (size > 0) {
    data = static_cast<char *>(std::calloc(static_cast<size_t>(size), 1));
    if (!data) throw std::bad_alloc();
    Platform::AdviseLargePages(data, static_cast<size_t>(size));
  }
  // The copy is bounded by all three sizes: going from 200 bytes to 100 with keep 300 copies 100.
  // With size 0 the count is 0, so the null data is not touched.
  int32_t n = std::min({keep, _bufferSize, std::max(size, 0)});
  if (n > 0) std::memcpy(data, _buffer, static_cast<size_t>(n));
  std::free(_buffer);
  _buffer = data;
  _bufferSize = std::max(size, 0);
}

void QIStreamBuffer::Grow(int32_t size) {
  if (size <= _bufferSize) return;
  // The result goes into a local first because a failing realloc leaves the old block valid, and
  // _buffer must still point to it. Since realloc takes only malloc'd storage, a buffer that wraps
  // foreign memory must not be grown.
  void *data = std::realloc(_buffer, static_cast<size_t>(size));
  if (!data) throw std::bad_alloc();
  _buffer = static_cast<char *>(data);
  _bufferSize = size;
  Platform::AdviseLargePages(_buffer, static_cast<size_t>(size));
}

QIStreamBufferTemp::QIStreamBufferTemp(const void *data, int32_t size) {
  // The cast only fits the base's pointer type. The bytes may be read-only memory, so nothing may
  // be written through Data() of such a buffer.
  _buffer = const_cast<char *>(static_cast<const char *>(data));
  _bufferSize = size;
}

QIStreamBufferTemp::~QIStreamBufferTemp() {
  _buffer = nullptr;
  _bufferSize = 0;
}

// Unlike the sized constructor this one does not throw: a failed allocation shows as size 0. The
// page is counted even then, which matches the unconditional decrement in the destructor.
QIStreamBufferPage::QIStreamBufferPage() {
  int32_t size = GFileFunctions->GetPageSize();
  if (size > 0) {
    _buffer = static_cast<char *>(std::malloc(static_cast<size_t>(size)));
    _bufferSize = _buffer ? size : 0;
  }
  GLivePages.fetch_add(1, std::memory_order_relaxed);
}

QIStreamBufferPage::~QIStreamBufferPage() {
  std::free(_buffer);
  // The base destructor frees _buffer too, so it must find null here or the page would be freed
  // twice.
  _buffer = nullptr;
  _bufferSize = 0;
  GLivePages.fetch_sub(1, std::memory_order_relaxed);
}

int32_t QIStreamBufferPage::LiveCount() { return GLivePages.load(std::memory_order_relaxed); }

// ---- input streams -----------------------------------------------------------

QIStream::~QIStream() = default;

StreamSourcePosition QIStream::SourcePosition() const { return StreamSourcePosition(); }

bool QIStream::FetchCurrent() {
  // The position is taken before the fetch, since the source may alter _block while it looks for
  // the next one.
  uint32_t pos = TellG();
  StreamBlock fetched;
  FetchBlock(fetched, _block, pos);
  _block = std::move(fetched);
  // The offset is worked out anew for the block received: position 5000 in a block starting at
  // 4096 gives 904. A negative start works through unsigned wrap-around: position 10 with start
  // -20 gives 30.
  _readFromBuf = pos - static_cast<uint32_t>(_block.start);
  return _block.buffer && _readFromBuf < _block.length;
}

bool QIStream::Refill() {
  if (FetchCurrent()) return true;
  _eof = true;
  return false;
}

int QIStream::Read(void *dst, int n) {
  char *out = static_cast<char *>(dst);
  int copied = 0;
  while (copied < n) {
    // A read may span blocks: asked for 10 bytes with 4 left in this block, it copies 4, fetches,
    // then copies 6.
    if (_readFromBuf >= _block.length) {
      if (!FetchCurrent()) {
        _eof = true;
        // Running dry before the first byte is an ordinary end and sets the end flag alone; a
        // partly filled request is a failure as well. A read that stops exactly at the last byte
        // sets neither flag, and the next one finds the end.
        if (copied > 0) _fail = true;
        break;
      }
    }
    uint32_t avail = _block.length - _readFromBuf;
    uint32_t take = std::min(avail, static_cast<uint32_t>(n - copied));
    std::memcpy(out + copied, _block.buffer->Data() + _readFromBuf, take);
    _readFromBuf += take;
    copied += static_cast<int>(take);
  }
  return copied;
}

void QIStream::SeekG(uint32_t pos) {
  // CountLines of the line-counting view needs the furthest position read, which a step back would
  // otherwise lose.
  NoteReadHighWater();
  uint32_t size = DataSize();
  if (pos > size) pos = size;
  int64_t start = _block.start;
  // The block's end counts as inside, with no bytes left there. A memory stream therefore never
  // reaches the code below: its block spans [0, DataSize] and pos is clamped to that. This matters
  // because its DataSize is the block's length, which is zeroed below.
  if (static_cast<int64_t>(pos) >= start && static_cast<int64_t>(pos) <= start + _block.length) {
    _readFromBuf = pos - static_cast<uint32_t>(start);
    return;
  }
  _block.start = pos;
  _block.length = 0;
  _readFromBuf = 0;
  _fail = false;
  _eof = false;
}

namespace {
// After a CR: consumes a following LF, leaves any other byte unread.
void SkipLfAfterCr(QIStream &in) {
  uint32_t pos = in.TellG();
  int c = in.GetChar();
  // Looking ahead may have fetched the next block. SeekG still finds pos inside it, because a
  // block's start belongs to it.
  if (c >= 0 && c != '\n') in.SeekG(pos);
}
} // namespace

bool QIStream::ReadLine(char *buffer, int size) {
  int stored = 0;
  for (;;) {
    int c = GetChar();
    // The last line of a text without a final terminator is reported as false but is stored in
    // buffer, so a caller must look at the buffer before stopping.
    if (c < 0) {
      buffer[stored] = 0;
      return false;
    }
    if (c == '\n') {
      buffer[stored] = 0;
      return true;
    }
    if (c == '\r') {
      buffer[stored] = 0;
      SkipLfAfterCr(*this);
      return true;
    }
    // Terminators are tested first, so a line of exactly size - 1 bytes is not cut. With size 4,
    // "abc" and its LF is stored whole; "abcd" is stored as "abc", the d being already consumed
    // when SkipLine passes over the rest.
    if (stored >= size - 1) {
      buffer[stored] = 0;
      return SkipLine();
    }
    buffer[stored++] = static_cast<char>(c);
  }
}

bool QIStream::SkipLine() {
  for (;;) {
    int c = GetChar();
    if (c < 0) return false;
    if (c == '\n') return true;
    if (c == '\r') {
      SkipLfAfterCr(*this);
      return true;
    }
  }
}

void QIStream::CopyTo(QOStream &out) {
  char buffer[4096];
  // Data whose length is a multiple of 4096 takes one more Read, which returns 0 and sets the end
  // flag. A stream whose flags are already set copies nothing.
  while (!_eof && !_fail) {
    int n = Read(buffer, sizeof buffer);
    if (n > 0) out.Write(buffer, static_cast<uint32_t>(n));
  }
}

void QIStrStream::FetchBlock(StreamBlock &out, StreamBlock &current, uint32_t) {
  // The position is ignored because the one block holds everything; at the end of the data
  // FetchCurrent finds the offset equal to the length and reports no byte.
  if (&out != &current) out = current;
}

void QIStrStream::Init(const void *data, uint32_t size) {
  _block.buffer = new QIStreamBufferTemp(data, static_cast<int32_t>(size));
  _block.start = 0;
  _block.length = size;
  _readFromBuf = 0;
}

void QIStrStream::InitShared(QIStreamBuffer *buffer, uint32_t size) {
  _block.buffer = buffer;
  _block.start = 0;
  _block.length = size;
  _readFromBuf = 0;
}

void QIStrStream::InitFromOutput(const QOStream &out) {
  _block.buffer = out.GetBuffer();
  _block.start = 0;
  _block.length = out.GetTotalSize();
  _readFromBuf = 0;
}

// ---- line-counting view ------------------------------------------------------

QIPreprocessedStream::QIPreprocessedStream(QIStrStream *inner, const RString &fileName)
    : _inner(inner), _fileName(fileName) {
  if (_inner) _innerBlock = _inner->CurrentBlock();
}

QIPreprocessedStream::~QIPreprocessedStream() {
  // Members would be destroyed after this body, so the shared blocks are released by hand before
  // the inner stream goes.
  _block.Clear();
  _innerBlock.Clear();
  _fileName.Free();
  delete _inner;
}

void QIPreprocessedStream::FetchBlock(StreamBlock &out, StreamBlock &current, uint32_t pos) {
  auto emptyAt = [&out](uint32_t at) {
    out.Clear();
    out.start = at;
  };
  // Blocks are served in sequence: pos must be where the current block ends. Both a fresh stream
  // (start 0, length 0) and a seek outside the block (start pos, length 0) meet this; anything
  // else gets an empty block, which reads as the end.
  if (!_inner || static_cast<int64_t>(pos) != current.start + current.length) {
    emptyAt(pos);
    return;
  }
  if (_fetchedTo > 0 && static_cast<int64_t>(pos) < _innerBlock.start + _innerBlock.length) {
    // Read again after the end (a seek back from there): the lines from pos
    // on count again as they are read, as a view of one block per line
    // fetches them again.
    CountLines();
    // CountLines has to run before these marks are reset, as it takes the extent of the earlier
    // reading from them.
    _counted = pos;
    _readHighWater = 0;
    _fetchedTo = 0;
  }
  // A read is tried at pos: an LF before it has had the byte after it fetched.
  if (pos + 1 > _fetchedTo) _fetchedTo = pos + 1;
  auto holds = [this](uint32_t at) {
    return _innerBlock.buffer && static_cast<int64_t>(at) >= _innerBlock.start &&
           static_cast<int64_t>(at) < _innerBlock.start + _innerBlock.length;
  };
  if (!holds(pos)) {
    StreamBlock fresh;
    _inner->FetchBlock(fresh, _innerBlock, pos);
    _innerBlock = std::move(fresh);
    if (!holds(pos)) {
      emptyAt(pos);
      return;
    }
  }
  if (&out != &current) out = _innerBlock;
  else current = _innerBlock;
}

void QIPreprocessedStream::CountLines() const {
  // (A memory stream's one block starts at 0: offsets are positions.)
  if (!_innerBlock.buffer || _innerBlock.start != 0) return;
  // The last byte reached is left out, so an LF counts once something after it was tried. In "a",
  // LF, "b", LF: after reading the first LF the position is 2, end is 1 and the line is 1; after
  // "b" end is 2 and the line is 2. Trying to read past the end puts _fetchedTo at 5, end at 4 and
  // the line at 3.
  uint32_t reached = std::max({_readHighWater, _fetchedTo, TellG()});
  uint32_t end = reached > 0 ? reached - 1 : 0;
  if (end > _innerBlock.length) end = _innerBlock.length;
  // Everything before _counted is already in _line, so asking repeatedly, or after a small step
  // back, adds nothing twice.
  if (end <= _counted) return;
  const char *data = _innerBlock.buffer->Data();
  int64_t lines = 0;
  for (const char *p = data + _counted, *stop = data + end;;) {
    // When the last LF lies just before stop, p has reached stop and the search over 0 bytes
    // returns null, which ends the loop.
    p = static_cast<const char *>(std::memchr(p, '\n', static_cast<size_t>(stop - p)));
    if (!p) break;
    ++lines;
    ++p;
  }
  _counted = end;
  // A "#line" directive may set any number; counting stops at the largest.
  int64_t line = static_cast<int64_t>(_line) + lines;
  if (line > std::numeric_limits<int>::max()) line = std::numeric_limits<int>::max();
  _line = static_cast<int>(line);
}

bool QIPreprocessedStream::RequestRange(RequestableObject *requester, RequestContext *context,
                                        int priority, uint32_t start, uint32_t size) {
  return _inner ? _inner->RequestRange(requester, context, priority, start, size) : true;
}

uint32_t QIPreprocessedStream::DataSize() const { return _inner ? _inner->DataSize() : 0; }

StreamSourcePosition QIPreprocessedStream::SourcePosition() const {
  CountLines();
  StreamSourcePosition position;
  position.fileName = _fileName;
  position.line = _line;
  return position;
}

void QIPreprocessedStream::SetSourcePosition(const RString &fileName, int line) {
  // An LF that was the last byte read is not counted yet: it raises the new number by one when the
  // byte after it is read. Setting 10 right after such an LF gives 11 for the next line.
  CountLines(); // the line ends read so far count towards the number replaced
  _fileName = fileName;
  _line = line;
}

// ---- UTF-16 text ---------------------------------------------------------------

namespace {

// Code must be no surrogate and at most 0x10FFFF, which Utf16ToUtf8 ensures. U+20AC takes the
// three-byte form: E2, 82, AC.
void AppendUtf8(std::string &out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

constexpr uint32_t ReplacementCharacter = 0xFFFD;

// UTF-16 units to UTF-8. A high surrogate at the end of a chunk waits in
// pending for the next chunk, so pairs split between chunks stay whole;
// unpaired surrogates become U+FFFD, as the system's conversion makes them.
class Utf16ToUtf8 {
public:
  void Add(const uint8_t *bytes, size_t units, bool bigEndian, std::string &out) {
    for (size_t i = 0; i < units; ++i) {
      uint32_t u = bigEndian ? (bytes[2 * i] << 8) | bytes[2 * i + 1] : bytes[2 * i] | (bytes[2 * i + 1] << 8);
      if (_pending) {
        if (u >= 0xDC00 && u <= 0xDFFF) {
          // Each half carries 10 bits: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200
          // = 0x1F600.
          AppendUtf8(out, 0x10000 + ((_pending - 0xD800) << 10) + (u - 0xDC00));
          _pending = 0;
          continue;
        }
        // Only the waiting surrogate is replaced; the unit just read is still handled below and
        // may itself start a new pair.
        AppendUtf8(out, ReplacementCharacter);
        _pending = 0;
      }
      if (u >= 0xD800 && u <= 0xDBFF) _pending = u;
      else if (u >= 0xDC00 && u <= 0xDFFF) AppendUtf8(out, ReplacementCharacter);
      else AppendUtf8(out, u);
    }
  }
  // Must follow the last Add, or a high surrogate that ends the text would vanish without a
  // replacement character.
  void Finish(std::string &out) {
    if (_pending) AppendUtf8(out, ReplacementCharacter);
    _pending = 0;
  }

private:
  // Zero means none is waiting, which cannot be confused with a high surrogate.
  uint32_t _pending = 0;
};

} // namespace

QIStream *ReadUnicodeText(QIStream &in, QIStrStream *target) {
  // Back to the first byte: the flags a short read set are not the text's.
  auto rewind = [&in]() {
    in.SeekG(0);
    // SeekG leaves the flags alone when 0 lies in the current block, so they are cleared
    // explicitly.
    in._eof = false;
    in._fail = false;
    return &in;
  };
  // The mark is looked for at the read position, while a rewind goes to 0: the input is expected
  // to stand at its start.
  int c0 = in.GetChar();
  if (c0 < 0) return rewind();
  int c1 = in.GetChar();
  if (c1 < 0) return rewind();
  bool bigEndian;
  if (c0 == 0xFF && c1 == 0xFE) {
    bigEndian = false;
  } else if (c0 == 0xFE && c1 == 0xFF) {
    bigEndian = true;
  } else if (c0 == 0xEF && c1 == 0xBB) {
    if (in.GetChar() == 0xBF) return &in;
    return rewind();
  } else {
    return rewind();
  }

  QOStrStream out;
  Utf16ToUtf8 converter;
  std::string utf8;
  // The spare byte makes room for a full read of 4096 behind a carried byte.
  uint8_t chunk[4096 + 1];
  size_t carried = 0; // an odd byte left from the previous chunk
  while (!in.AtEnd() && !in.Failed()) {
    int n = in.Read(chunk + carried, 4096);
    size_t bytes = carried + static_cast<size_t>(std::max(n, 0));
    utf8.clear();
    converter.Add(chunk, bytes / 2, bigEndian, utf8);
    // With 7 bytes, 3 units are converted and the seventh byte moves to the front for the next
    // round. If the input ends there, it forms no unit and is dropped.
    carried = bytes & 1;
    if (carried) chunk[0] = chunk[bytes - 1];
    if (!utf8.empty()) out.Write(utf8.data(), static_cast<uint32_t>(utf8.size()));
  }
  utf8.clear();
  converter.Finish(utf8);
  if (!utf8.empty()) out.Write(utf8.data(), static_cast<uint32_t>(utf8.size()));

  QIStrStream *result = target ? target : new QIStrStream();
  // The result shares the counted buffer, so the text outlives the local output stream without
  // being copied.
  result->InitFromOutput(out);
  out.ReleaseBuffer();
  return result;
}

// ---- codec source --------------------------------------------------------------

QIStreamCodecSource::QIStreamCodecSource(QIStream &in) : _in(in) {}

// Hands the position back, so the stream goes on right after the last byte the decoder took.
QIStreamCodecSource::~QIStreamCodecSource() { Sync(); }

void QIStreamCodecSource::Sync() {
  // Null before the first Refill and after a failed one: the stream's own offset is then the right
  // one. Otherwise that offset is out of date until this runs, so the stream must not be read
  // directly in between.
  if (!next) return;
  const uint8_t *base = reinterpret_cast<const uint8_t *>(_in._block.buffer->Data());
  _in._readFromBuf = static_cast<uint32_t>(next - base);
}

bool QIStreamCodecSource::Refill() {
  // The test below and the stream's own Refill work from _readFromBuf, so it must be brought up to
  // date first.
  Sync();
  // A failed fetch may have released the old block; null pointers keep the decoder and the
  // destructor's Sync away from it.
  next = end = nullptr;
  // Bytes still unread in the current block are handed out without a fetch, as on the first call
  // after a header was read.
  if (_in._readFromBuf >= _in._block.length && !_in.Refill()) return false;
  const uint8_t *base = reinterpret_cast<const uint8_t *>(_in._block.buffer->Data());
  next = base + _in._readFromBuf;
  end = base + _in._block.length;
  return true;
}

// ---- output streams ------------------------------------------------------------

QOStream::QOStream() : _buffer(new QIStreamBuffer(InitialBufferSize)) {}

QOStream::~QOStream() = default;

namespace {
// The doubled capacity that holds need bytes, limited to what a buffer can be.
int32_t GrownCapacity(int32_t capacity, uint64_t need) {
  // Counting in 64 bits keeps the doubling from overflowing: 65536 with a need of 200000 gives
  // 262144. The cap can leave the result below need, so callers check the room they really got.
  uint64_t grown = capacity > 0 ? static_cast<uint64_t>(capacity) : 1;
  while (grown < need) grown *= 2;
  return static_cast<int32_t>(std::min<uint64_t>(grown, 0x7FFFFFFF));
}
} // namespace

// Must run before _totalSize is raised, since the gap is known only from the two differing. With
// 10 bytes written and a seek to 20, bytes 10 to 19 are cleared. If the data ended before this
// buffer began, clearing starts at the buffer's first byte.
void QOStream::ZeroSkipped() {
  const uint64_t position = static_cast<uint64_t>(_bufferStart) + _bufferOffset;
  if (position <= _totalSize || !_buffer) return;
  const uint32_t from = _totalSize > _bufferStart ? _totalSize - _bufferStart : 0;
  const uint32_t to = std::min<uint32_t>(_bufferOffset, static_cast<uint32_t>(std::max(_buffer->Size(), 0)));
  if (from < to) std::memset(_buffer->Data() + from, 0, to - from);
}

uint32_t QOStream::Write(const void *data, uint32_t n) {
  // Most writes are small, at or before the end of the data, and fit the
  // buffer: no bytes were skipped and no room must be made.
  if (n > 0 && _buffer && _bufferStart + _bufferOffset <= _totalSize &&
      static_cast<uint64_t>(_bufferOffset) + n <= static_cast<uint64_t>(std::max(_buffer->Size(), 0))) {
    std::memcpy(_buffer->Data() + _bufferOffset, data, n);
    _bufferOffset += n;
    _bufferUsed = std::max(_bufferUsed, _bufferOffset);
    _totalSize = std::max(_totalSize, _bufferStart + _bufferOffset);
    return TellP();
  }
  const char *src = static_cast<const char *>(data);
  uint32_t remaining = n;
  // Even an empty write past the end makes the skipped bytes data: the
  // buffer must hold them.
  if (n == 0 && _buffer && static_cast<uint64_t>(_buffer->Size()) < _bufferOffset)
    MakeRoom(GrownCapacity(_buffer->Size(), _bufferOffset));
  // A memory stream normally grows once and copies everything in one round; a file stream flushes
  // and goes round again. With 60000 of 65536 bytes used, writing 100000 flushes, copies 65536,
  // flushes again and copies the remaining 34464.
  while (remaining > 0) {
    int32_t capacity = _buffer ? _buffer->Size() : 0;
    uint64_t need = static_cast<uint64_t>(_bufferOffset) + remaining;
    if (static_cast<uint64_t>(capacity) < need) {
      MakeRoom(GrownCapacity(capacity, need));
      capacity = _buffer ? _buffer->Size() : 0;
    }
    if (static_cast<uint64_t>(capacity) <= _bufferOffset) break; // no room can be made
    ZeroSkipped();
    uint32_t fit = std::min<uint32_t>(remaining, static_cast<uint32_t>(capacity) - _bufferOffset);
    std::memcpy(_buffer->Data() + _bufferOffset, src, fit);
    _bufferOffset += fit;
    src += fit;
    remaining -= fit;
    _bufferUsed = std::max(_bufferUsed, _bufferOffset);
    _totalSize = std::max(_totalSize, _bufferStart + _bufferOffset);
  }
  // Matters for an empty write past the end, where the loop did not run; after a completed copy
  // the position is no longer past the total and this does nothing.
  ZeroSkipped();
  _totalSize = std::max(_totalSize, _bufferStart + _bufferOffset);
  return TellP();
}

void QOStream::Put(char c) {
  if (_buffer && _bufferStart + _bufferOffset <= _totalSize &&
      _bufferOffset < static_cast<uint32_t>(std::max(_buffer->Size(), 0))) {
    _buffer->Data()[_bufferOffset++] = c;
    _bufferUsed = std::max(_bufferUsed, _bufferOffset);
    _totalSize = std::max(_totalSize, _bufferStart + _bufferOffset);
    return;
  }
  int32_t capacity = _buffer ? _buffer->Size() : 0;
  if (static_cast<uint32_t>(capacity) <= _bufferOffset) {
    MakeRoom(GrownCapacity(capacity, static_cast<uint64_t>(_bufferOffset) + 1));
    capacity = _buffer ? _buffer->Size() : 0;
    if (static_cast<uint32_t>(capacity) <= _bufferOffset) return;
  }
  ZeroSkipped();
  _buffer->Data()[_bufferOffset++] = c;
  _bufferUsed = std::max(_bufferUsed, _bufferOffset);
  _totalSize = std::max(_totalSize, _bufferStart + _bufferOffset);
}

void QOStream::WriteText(const char *text) { Write(text, static_cast<uint32_t>(std::strlen(text))); }

void QOStream::Seek(int32_t offset, QSeekOrigin origin) {
  uint32_t base = 0;
  if (origin == QSeekCur) base = TellP();
  else if (origin == QSeekEnd) base = _totalSize;
  // A negative offset works through unsigned wrap-around: -30 from position 100 gives 70.
  SeekP(base + static_cast<uint32_t>(offset));
}

void QOStrStream::SetFailed(LSError error) {
  _fail = true;
  if (_error == LSOK) _error = error;
}

// Growing keeps the written bytes in place (realloc); what lies past the
// high-water mark is left unset, since every byte up to that mark is written
// or zeroed (ZeroSkipped) before it counts as data.
void QOStrStream::MakeRoom(int32_t capacity) {
  // The buffer is null after ReleaseBuffer, and writing starts a new one. A capacity equal to the
  // present size changes nothing; a smaller one keeps as much of the written data as fits.
  if (!_buffer) _buffer = new QIStreamBuffer(capacity);
  else if (capacity > _buffer->Size()) _buffer->Grow(capacity);
  else _buffer->Resize(capacity, static_cast<int32_t>(_totalSize));
}

// Any position is accepted and no memory is touched; a gap past the end is zeroed by the next
// write.
void QOStrStream::SeekP(uint32_t pos) { _bufferOffset = pos - _bufferStart; }

// ---- file output -----------------------------------------------------------------

QOFStream::~QOFStream() { Close(); }

namespace {
// The name with '\' separators. A leading '/' marks an absolute host path and
// is kept, or the name would turn into one relative to the working folder.
std::string SystemSeparators(const char *name) {
  std::string path(name ? name : "");
  // "a/b" becomes "a\b", while an absolute "/tmp/a" becomes "/tmp\a".
  size_t first = Platform::IsHostAbsolute(path) ? 1 : 0;
  std::replace(path.begin() + static_cast<std::ptrdiff_t>(first), path.end(), '/', '\\');
  return path;
}
} // namespace

void QOFStream::SetFailed(LSError error) {
  _fail = true;
  if (_error == LSOK) _error = error;
}

void QOFStream::SetFailFromSystem() {
  _fail = true;
  // Read straight after the failing call, before another system call can replace the code.
  uint32_t code = Platform::GetLastError();
  if (code != 0 && _error == LSOK) _error = LSErrorFromSystem(code);
}

void QOFStream::Open(const char *name) {
  if (IsOpen()) Close();
  _fail = false;
  _error = LSOK;
  std::string path = SystemSeparators(name);
  GFileFunctions->FlushReadHandle(path.c_str());
  if (_direct) {
    _file = GFileFunctions->OpenWrite(path.c_str());
  } else {
    _atomic = new Platform::AtomicFileWriter();
    if (_atomic->Open(path, _links)) {
      _file = _atomic->Handle();
    } else {
      // Deleting the writer may change the last error, which is read again below, so it is saved
      // and restored around the delete.
      uint32_t code = Platform::GetLastError();
      delete _atomic;
      _atomic = nullptr;
      Platform::SetLastError(code);
    }
  }
  if (_file == Platform::InvalidFile) {
    _fail = true;
    uint32_t code = Platform::GetLastError();
    if (code != 0) _error = LSErrorFromSystem(code);
  }
  ResetCounters();
}

void QOFStream::OpenAppend(const char *name) {
  if (IsOpen()) Close();
  _fail = false;
  _error = LSOK;
  std::string path = SystemSeparators(name);
  GFileFunctions->FlushReadHandle(path.c_str());
  // No AtomicFileWriter is made here, so Close takes the plain branch of CloseFile and appended
  // bytes cannot be taken back.
  _file = GFileFunctions->OpenAppend(path.c_str());
  if (_file == Platform::InvalidFile) {
    _fail = true;
    uint32_t code = Platform::GetLastError();
    if (code != 0) _error = LSErrorFromSystem(code);
  }
  ResetCounters();
}

void QOFStream::MakeRoom(int32_t) {
  // On a closed or failed stream the buffered bytes are simply dropped, so a writer can carry on
  // and check the flag once at the end.
  if (IsOpen() && !_fail && _bufferUsed > 0) {
    if (!Platform::WriteFile(_file, _buffer->Data(), _bufferUsed)) {
      SetFailFromSystem();
    } else {
      _bufferStart += _bufferOffset;
      // The write leaves the file at the end of the bytes used, which differs from the write
      // position after a step back. With 100 bytes used and the offset at 40, all 100 are written,
      // _bufferStart becomes 40 and the file is moved back to 40.
      if (_bufferOffset != _bufferUsed &&
          Platform::SeekFile(_file, _bufferStart, Platform::SeekOrigin::Begin) < 0)
        SetFailFromSystem();
    }
  }
  _bufferOffset = 0;
  _bufferUsed = 0;
}

bool QOFStream::CanRewrite() const {
  // A file that can tell its position can be written at another; the
  // question leaves the last error as it was.
  if (!IsOpen() || _fail) return false;
  const uint32_t code = Platform::GetLastError();
  const bool seekable = Platform::SeekFile(_file, 0, Platform::SeekOrigin::Current) >= 0;
  Platform::SetLastError(code);
  return seekable;
}

void QOFStream::SeekP(uint32_t pos) {
  // Only bytes still buffered can be reached by moving the offset. A position even one past them
  // goes through the file, so the buffer of a file stream holds no gap.
  if (pos >= _bufferStart && pos - _bufferStart <= _bufferUsed) {
    _bufferOffset = pos - _bufferStart;
    return;
  }
  // Has to come before _bufferStart changes, because the pending bytes belong at the old position.
  Flush();
  _bufferStart = pos;
  if (IsOpen() && !_fail && Platform::SeekFile(_file, pos, Platform::SeekOrigin::Begin) < 0)
    SetFailFromSystem();
}

void QOFStream::CloseFile(bool commit) {
  if (_atomic) {
    // A failed stream is aborted even when a commit is asked for, which keeps a damaged file from
    // replacing the target.
    if (commit && !_fail) {
      if (!_atomic->Commit()) SetFailFromSystem();
    } else {
      _atomic->Abort();
    }
    // The handle in _file came from this writer, so it is not closed separately.
    delete _atomic;
    _atomic = nullptr;
  } else if (!Platform::CloseFile(_file)) {
    _fail = true;
    uint32_t code = Platform::GetLastError();
    if (_error == LSOK && code != 0) _error = LSErrorFromSystem(code);
  }
  // TellP and GetTotalSize give 0 from here on; a caller that wants the size must ask before
  // closing. The fail flag and error stay until the next Open.
  ResetCounters();
  _file = Platform::InvalidFile;
}

void QOFStream::Close() {
  if (!IsOpen()) return;
  // The flush comes first so that a failed last write sets the flag and turns the commit into an
  // abort.
  Flush();
  CloseFile(true);
}

void QOFStream::Abort() {
  if (!IsOpen()) return;
  // Emptying the buffer first keeps the pending bytes from being written. A writer that gives up
  // must call this or SetFailed, since the destructor otherwise closes and commits.
  _bufferOffset = 0;
  _bufferUsed = 0;
  CloseFile(false);
}
