#include "El/QStream/serializeBin.hpp"

#include <atomic>
#include <cstring>
#include <future>
#include <memory>
#include <semaphore>
#include <new>
#include <string>
#include <vector>

#include "El/QStream/lzoCompress.hpp"
#include "El/QStream/ssCompress.hpp"
#include "El/QStream/streamCodecSource.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/sysSync.hpp"

namespace {

// Source positions of the check lines of this file.
constexpr const char *SerializeBinFile = "El/QStream/serializeBin";
constexpr int TellGLine = 38;
constexpr const char *TellGMessage = "File is not readable";
constexpr int TellPLine = 44;
constexpr const char *TellPMessage = "File is not writeable";
constexpr int SeekGLine = 50;
constexpr const char *SeekGMessage = "Cannot SeekG on output stream";
constexpr int SeekPLine = 56;
constexpr const char *SeekPMessage = "Cannot SeekP on input stream";
constexpr int EofInStringLine = 230;
constexpr const char *EofInStringMessage = "EOF in string";

constexpr const char *DecodingErrorLine = "Error in SerializeBinStream decoding";

} // namespace

uint32_t SerializeBinStream::LoadBytesLeft() const {
  if (!_in) return 0;
  uint32_t size = _in->DataSize(), pos = _in->TellG();
  return pos < size ? size - pos : 0;
}

uint32_t SerializeBinStream::TellG() {
  if (!_in) {
    FailedCheck(SerializeBinFile, TellGLine, TellGMessage);
    return 0;
  }
  return _in->TellG();
}

uint32_t SerializeBinStream::TellP() {
  if (!_out) {
    FailedCheck(SerializeBinFile, TellPLine, TellPMessage);
    return 0;
  }
  return _out->TellP();
}

void SerializeBinStream::SeekG(uint32_t pos) {
  if (!_in) {
    FailedCheck(SerializeBinFile, SeekGLine, SeekGMessage);
    return;
  }
  _in->SeekG(pos);
}

void SerializeBinStream::SeekP(uint32_t pos) {
  if (!_out) {
    FailedCheck(SerializeBinFile, SeekPLine, SeekPMessage);
    return;
  }
  _out->SeekP(pos);
}

void SerializeBinStream::HintSequential(uint32_t size) {
  if (_in) _in->HintSequential(size);
}

bool SerializeBinStream::Version(int32_t min, int32_t max) {
  if (IsLoading()) {
    int32_t value = -1;
    int got = _in->Read(&value, sizeof(value));
    if (got != static_cast<int>(sizeof(value))) {
      // Nothing usable was stored; the stream's flags tell the caller why.
      _version = -1;
      return false;
    }
    _version = value;
    return min <= value && value <= max;
  }
  _out->Write(&max, sizeof(max));
  _version = max;
  return true;
}

void SerializeBinStream::TransferBinary(void *data, int32_t n, bool compressed) {
  if (n <= 0) return;
  if (IsLoading()) {
    if (compressed) LoadCompressed(data, n);
    else _in->Read(data, n);
  } else {
    if (compressed) SaveCompressed(data, n);
    else _out->Write(data, static_cast<uint32_t>(n));
  }
}

namespace {
std::atomic<int> CompressAheadProcessors{0};

int AheadProcessors() {
  int n = CompressAheadProcessors.load();
  return n > 0 ? n : __builtin_popcountll(Platform::ProcessAffinityMask());
}

// One array's compressed form: LZO's in room of its own (only what it
// holds is resident, see LzoPacked), LZSS's in a vector.
struct PackedArray {
  LzoPacked lzo;
  std::vector<uint8_t> lzss;
  bool isLzo = false;
  const uint8_t *Data() const { return isLzo ? lzo.bytes.get() : lzss.data(); }
  uint32_t Size() const { return static_cast<uint32_t>(isLzo ? lzo.size : lzss.size()); }
};

// false when the compressor refused the array.
bool CompressArray(const void *data, int32_t n, bool lzo, PackedArray &packed) {
  packed.isLzo = lzo;
  if (lzo) return LzoLibraryReady() && LzoCompress(data, static_cast<size_t>(n), packed.lzo);
  packed.lzss = LzssEncodeBlock(data, static_cast<size_t>(n));
  return true;
}

struct AheadResult {
  bool ok = false;
  PackedArray packed;
};
} // namespace

// The arrays being compressed ahead, each on a thread of its own; at most
// `processors` of them compress at a time. The threads end before the stream.
struct SerializeBinStream::CompressionAhead {
  explicit CompressionAhead(int processors) : running(processors) {}
  struct Block {
    const void *data;
    int32_t n;
    bool lzo;
    std::future<AheadResult> result;
  };
  // An array recorded by a first pass, with a copy of its bytes.
  struct Recorded {
    std::vector<uint8_t> bytes;
    bool lzo;
    std::future<AheadResult> result;
  };
  std::counting_semaphore<> running;
  std::vector<Block> blocks;
  // Recording: the arrays met so far; taken: the ones still to come, from
  // nextRecorded on.
  bool recording = false;
  std::vector<Recorded> recorded;
  size_t nextRecorded = 0;
};

SerializeBinStream::SerializeBinStream(QIStream *in) : _in(in) {}

SerializeBinStream::SerializeBinStream(QOStream *out) : _out(out) {}

SerializeBinStream::~SerializeBinStream() = default;

void SerializeBinStream::SetCompressAheadProcessors(int n) { CompressAheadProcessors.store(n < 0 ? 0 : n); }

void SerializeBinStream::CompressAhead(const void *data, int32_t n) {
  if (!_out || n < CompressThreshold) return;
  int processors = AheadProcessors();
  if (processors < 2) return;
  if (!_ahead) _ahead = std::make_unique<CompressionAhead>(processors);
  CompressionAhead &ahead = *_ahead;
  bool lzo = _useLzo;
  std::future<AheadResult> result = std::async(std::launch::async, [&ahead, data, n, lzo] {
    ahead.running.acquire();
    AheadResult out;
    out.ok = CompressArray(data, n, lzo, out.packed);
    ahead.running.release();
    return out;
  });
  ahead.blocks.push_back({data, n, lzo, std::move(result)});
}

void SerializeBinStream::RecordCompressionAhead() {
  if (!_out) return;
  const int processors = AheadProcessors();
  if (processors < 2) return;
  if (!_ahead) _ahead = std::make_unique<CompressionAhead>(processors);
  _ahead->recording = true;
}

void SerializeBinStream::TakeCompressionAhead(SerializeBinStream &recorded) {
  // The compressions running refer to the recording's own state, so that
  // state moves over whole; a stream compressing ahead of its own keeps to it.
  if (!_out || _ahead || !recorded._ahead || !recorded._ahead->recording) return;
  _ahead = std::move(recorded._ahead);
  _ahead->recording = false;
  _ahead->nextRecorded = 0;
}

void SerializeBinStream::SaveCompressed(const void *data, int32_t n) {
  if (!_out || n <= 0) return;
  if (n < CompressThreshold) {
    _out->Write(data, static_cast<uint32_t>(n));
    return;
  }
  if (_ahead && _ahead->recording) {
    CompressionAhead &ahead = *_ahead;
    CompressionAhead::Recorded block;
    block.bytes.assign(static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + n);
    block.lzo = _useLzo;
    const uint8_t *bytes = block.bytes.data(); // stays where it is when the block moves
    const bool lzo = _useLzo;
    block.result = std::async(std::launch::async, [&ahead, bytes, n, lzo] {
      ahead.running.acquire();
      AheadResult out;
      out.ok = CompressArray(bytes, n, lzo, out.packed);
      ahead.running.release();
      return out;
    });
    ahead.recorded.push_back(std::move(block));
    return;
  }
  if (_ahead && _ahead->nextRecorded < _ahead->recorded.size()) {
    CompressionAhead::Recorded &block = _ahead->recorded[_ahead->nextRecorded++];
    if (block.lzo == _useLzo && block.bytes.size() == size_t(n) && std::memcmp(block.bytes.data(), data, size_t(n)) == 0) {
      AheadResult result = block.result.get();
      block.bytes = std::vector<uint8_t>();
      if (!result.ok) {
        _error = LSUnsupportedFormat;
        return;
      }
      _out->Write(result.packed.Data(), result.packed.Size());
      return;
    }
    // The saves went different ways: nothing recorded fits any more.
    _ahead->nextRecorded = _ahead->recorded.size();
  }
  if (_ahead) {
    for (auto it = _ahead->blocks.begin(); it != _ahead->blocks.end(); ++it) {
      if (it->data != data || it->n != n || it->lzo != _useLzo) continue;
      AheadResult result = it->result.get();
      _ahead->blocks.erase(it);
      if (!result.ok) {
        _error = LSUnsupportedFormat;
        return;
      }
      _out->Write(result.packed.Data(), result.packed.Size());
      return;
    }
  }
  PackedArray packed;
  if (!CompressArray(data, n, _useLzo, packed)) {
    _error = LSUnsupportedFormat;
    return;
  }
  _out->Write(packed.Data(), packed.Size());
}

namespace {

// Whether the block of the read position, now fetched into source, holds all
// of the stream's remaining data (a memory stream, or a file read whole), so
// that a decoder can take it as one memory block.
bool LoadRestInMemory(QIStream &in, QIStreamCodecSource &source) {
  if (!source.Refill()) return false;
  const StreamBlock &block = in.CurrentBlock();
  return block.start + int64_t(block.length) >= int64_t(in.DataSize());
}

// Decodes the LZO array of n bytes at the stream's read position into data,
// or with data null only passes over it, and leaves the stream just after
// it. Only the exact size counts as a success: a stream that ends early
// would leave the rest of the array undefined.
bool LoadLzoArray(QIStream &in, void *data, size_t n) {
  size_t produced = 0;
  int32_t result = LzoDecodeOk;
  {
    QIStreamCodecSource source(in);
    if (LoadRestInMemory(in, source)) {
      // Straight from memory, without the byte source's refill checks.
      size_t consumed = 0;
      const size_t available = size_t(source.end - source.next);
      result = data ? LzoDecode(source.next, available, data, n, produced, &consumed)
                    : LzoSkip(source.next, available, n, produced, &consumed);
      source.next += consumed;
      return result == LzoDecodeOk && produced == n;
    }
  }
  if (data) {
    QIStreamCodecSource source(in);
    result = LzoStreamDecode(source, data, n, produced);
    return result == LzoDecodeOk && produced == n;
  }
  // Data in pieces can be passed over only by decoding it.
  std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[n]);
  return scratch && LoadLzoArray(in, scratch.get(), n);
}

} // namespace

void SerializeBinStream::LoadCompressed(void *data, int32_t n) {
  if (!_in || n <= 0) return;
  if (n < CompressThreshold) {
    _in->Read(data, n);
    return;
  }
  if (_useLzo) {
    if (!LzoLibraryReady() || !LoadLzoArray(*_in, data, static_cast<size_t>(n))) _error = LSUnsupportedFormat;
    return;
  }
  QIStreamCodecSource source(*_in);
  LzssRing ring;
  if (!LzssDecodeStream(ring, data, n, source)) {
    LogReportLine("%s", DecodingErrorLine);
    _error = LSUnsupportedFormat;
  }
}

void SerializeBinStream::SkipCompressed(int32_t n, bool compressed) {
  if (!_in || n <= 0) return;
  if (compressed && n >= CompressThreshold) {
    if (_useLzo) {
      if (!LzoLibraryReady() || !LoadLzoArray(*_in, nullptr, static_cast<size_t>(n))) _error = LSUnsupportedFormat;
      return;
    }
    QIStreamCodecSource source(*_in);
    LzssRing ring;
    if (!LzssSkip(ring, n, source)) {
      LogReportLine("%s", DecodingErrorLine);
      _error = LSUnsupportedFormat;
    }
    return;
  }
  _in->SeekG(_in->TellG() + static_cast<uint32_t>(n));
}

namespace {

// Collects the bytes of a zero-terminated text. False when the data ended
// before the terminator (the text then holds what was read).
bool ReadZeroTerminated(QIStream &in, std::string &text) {
  // Texts have no length limit; most are short.
  // The terminator is searched block by block rather than byte by byte.
  text.clear();
  for (;;) {
    if (in.GetChar() < 0) return false; // fetches the block of the position
    in.SeekG(in.TellG() - 1);
    const StreamBlock &block = in.CurrentBlock();
    uint32_t offset = in.TellG() - static_cast<uint32_t>(block.start);
    const char *from = block.buffer->Data() + offset;
    uint32_t available = block.length - offset;
    const void *zero = std::memchr(from, 0, available);
    uint32_t n = zero ? static_cast<uint32_t>(static_cast<const char *>(zero) - from) : available;
    text.append(from, n);
    in.SeekG(in.TellG() + n + (zero ? 1 : 0));
    if (zero) return true;
  }
}

RString MakeText(const std::string &text) {
  RString result;
  if (!text.empty()) result.SetPart(text.data(), static_cast<int>(text.size()));
  return result;
}

} // namespace

void SerializeBinStream::Transfer(RString &text) {
  if (IsLoading()) {
    std::string bytes;
    ReadZeroTerminated(*_in, bytes);
    text = MakeText(bytes);
    return;
  }
  _out->Write(text.Data(), static_cast<uint32_t>(text.GetLength()) + 1);
}

const char *SerializeBinStream::TakeText(uint32_t &length) {
  length = 0;
  if (!_in || _in->GetChar() < 0) return nullptr;
  // The byte just read is in the current block.
  const uint32_t start = _in->TellG() - 1;
  const StreamBlock &block = _in->CurrentBlock();
  uint32_t offset = start - static_cast<uint32_t>(block.start);
  const char *from = block.buffer->Data() + offset;
  const void *zero = std::memchr(from, 0, block.length - offset);
  if (!zero) {
    _in->SeekG(start);
    return nullptr;
  }
  length = static_cast<uint32_t>(static_cast<const char *>(zero) - from);
  _in->SeekG(start + length + 1);
  return from;
}

void SerializeBinStream::Transfer(RStringB &text) {
  if (IsLoading()) {
    // Most texts end inside the block at hand: interned from there.
    uint32_t length;
    if (const char *inPlace = TakeText(length)) {
      text = RStringB(inPlace);
      return;
    }
    std::string bytes;
    if (!ReadZeroTerminated(*_in, bytes)) {
      FailedCheck(SerializeBinFile, EofInStringLine, EofInStringMessage);
      _error = LSUnsupportedFormat;
    }
    text = RStringB(bytes.c_str());
    return;
  }
  _out->Write(text.Data(), static_cast<uint32_t>(text.GetLength()) + 1);
}

uint32_t SerializeBinStream::WritePlaceholder() {
  uint32_t pos = TellP();
  if (_out) {
    int32_t placeholder = -1;
    _out->Write(&placeholder, sizeof(placeholder));
  }
  return pos;
}

void SerializeBinStream::PatchInt(uint32_t pos, int32_t value) {
  if (!_out) {
    FailedCheck(SerializeBinFile, SeekPLine, SeekPMessage);
    return;
  }
  uint32_t current = _out->TellP();
  _out->SeekP(pos);
  _out->Write(&value, sizeof(value));
  _out->SeekP(current);
}

void SerializeBinStream::PatchOffset(uint32_t pos) {
  if (!_out) {
    FailedCheck(SerializeBinFile, SeekPLine, SeekPMessage);
    return;
  }
  PatchInt(pos, static_cast<int32_t>(_out->TellP()));
}
