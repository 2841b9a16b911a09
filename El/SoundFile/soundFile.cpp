/*
 * Opens sounds by the ending of their name and serves them as PCM by byte offset. The WAVE and
 * packed readers only parse headers; they pass a SoundFile record to WaveStreamPlain, which
 * fetches and decodes samples from the file buffer on demand. Delta-packed samples are a running
 * sum, so each decode leaves its end offset and sum in that record: a read that continues there
 * goes straight on, while any other offset has the sum rebuilt from the start of the data. The
 * clipped and looped calls rest only on GetSize, GetData and RequestData, so they work for other
 * WaveStream classes too.
 */
#include "El/SoundFile/soundFile.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "El/Common/perfLog.hpp"
#include "El/QStream/qbank.hpp"
#include "Es/Framework/appFrame.hpp"

namespace {

// Source position of the checks of this file.
constexpr const char *SoundFileSource = "El/SoundFile/soundFile";
// Fixed numbers handed to the check reports; they do not follow the lines of this file when it is
// edited.
constexpr int InvalidPackLine = 412;
constexpr int OddOffset8Line = 371;
constexpr int OddOffset4Line = 389;
constexpr int ClippedNegativeLine = 118;
constexpr int LoopedNegativeLine = 145;

constexpr uint32_t DecodeChunk = 4096;        // stored bytes decoded at a time
constexpr uint32_t RequestUnit = 32768;       // decoded bytes of one read-ahead unit
constexpr int PlainRequestPriority = 10;
constexpr uint32_t LongSoundFlagged = 1048576;
constexpr uint32_t LongSound = 262144;
constexpr uint32_t PackedHeadBytes = 26;      // header and format
constexpr int OpenRequestPriority = 1;

int16_t Clamp16(int32_t value) {
  return static_cast<int16_t>(std::clamp<int32_t>(value, -32768, 32767));
}

// Compares exactly four bytes, so ids need no terminator and the zero byte in "WSS\0" counts as
// part of the id.
bool Is(const char id[4], const char *text) { return std::memcmp(id, text, 4) == 0; }

} // namespace

// ---- delta tables ---------------------------------------------------------------------

const int32_t *DeltaTable8() {
  // Steps grow geometrically from 1 to 32768 over the codes 1 to 127: code i gives 32768^(i/127)
  // rounded, so code 64 gives 189. Negative codes mirror them. The small codes keep quiet passages
  // fine while the large ones can cross half the sample range at once.
  static const std::vector<int32_t> table = [] {
    std::vector<int32_t> t(256, 0);
    const float e = 1.0f / 127.0f;
    const double b = std::pow(32768.0, static_cast<double>(e));
    for (int i = 1; i <= 127; ++i) {
      int32_t step = static_cast<int32_t>(std::lround(std::pow(b, i)));
      t[128 + i] = step;
      t[128 - i] = -step;
    }
    return t; // t[0] (the byte -128) stays 0
  }();
  // Points at the middle entry, so a signed byte from -128 to 127 indexes the table directly.
  return table.data() + 128;
}

const int32_t *DeltaTable4() {
  // Nibbles n and 14 - n are opposite steps around 7, which keeps the value: 0 gives -8192 and 14
  // gives 8192.
  static const int32_t table[16] = {-8192, -4096, -2048, -1024, -512, -256, -64, 0,
                                    64,    256,   512,   1024,  2048,  4096,  8192, 0};
  return table;
}

// ---- SoundFile and WaveStreamPlain ----------------------------------------------------

uint32_t SoundFile::DecodedSize() const {
  // A packed sample takes one byte or one nibble and decodes to two bytes: 1000 stored bytes give
  // 2000 decoded at packing 8 and 4000 at packing 4.
  switch (deltaPack) {
  case 8:
    return storedSize * 2;
  case 4:
    return storedSize * 4;
  default:
    return storedSize;
  }
}

bool WaveStreamPlain::FromArchive(const QFBank *bank) const {
  return _file.buffer && _file.buffer->BelongsTo(bank);
}

bool WaveStreamPlain::IsLong(bool flag) const {
  // The limits are decoded bytes, 1 MiB with the flag and 256 KiB without; a sound of exactly that
  // size is long.
  return GetSize() >= (flag ? LongSoundFlagged : LongSound);
}

// Turns a decoded range into a stored one and extends it to the end of a read-ahead unit. The
// buffer is asked with PlainRequestPriority, whatever priority was passed. A range that starts
// outside the sound has nothing to wait for and counts as ready.
bool WaveStreamPlain::RequestData(int priority, int offset, int size) {
  PROFILE_SCOPE(wssRD, "sound");
  uint32_t total = GetSize();
  if (offset < 0 || static_cast<uint32_t>(offset) >= total || !_file.buffer) return true;
  uint32_t pack = _file.deltaPack == 8 || _file.deltaPack == 4 ? static_cast<uint32_t>(_file.deltaPack) : 0;
  // Scaled by the packing so that a unit is 32768 stored bytes in each format: 65536 decoded bytes
  // at packing 8, 131072 at packing 4.
  uint64_t unit = uint64_t(pack ? 16 / pack : 1) * RequestUnit;
  uint64_t end = uint64_t(offset) + static_cast<uint32_t>(std::max(size, 0));
  // At packing 8, offset 1000 and size 5000 the end 6000 rounds up to 65536 (if the sound is that
  // long); the request then covers 32268 stored bytes from stored offset 500.
  end = (end + unit - 1) / unit * unit;
  end = std::min<uint64_t>(end, total);
  uint32_t start = static_cast<uint32_t>(offset);
  uint64_t length = end - start;
  uint32_t divisor = pack == 4 ? 4 : pack == 8 ? 2 : 1;
  return _file.buffer->RequestRange(nullptr, nullptr, PlainRequestPriority, _file.dataOffset + start / divisor,
                                    static_cast<uint32_t>(length / divisor));
}

int WaveStreamPlain::GetData(void *dst, int offset, int size) {
  PROFILE_SCOPE(wssGD, "sound");
  uint32_t total = GetSize();
  if (offset < 0 || size <= 0 || static_cast<uint32_t>(offset) >= total) return 0;
  uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(size), total - static_cast<uint32_t>(offset));
  return Decode(static_cast<char *>(dst), static_cast<uint32_t>(offset), n);
}

// Rebuilds the sum of all steps before a stored offset by reading the data from its start, so a
// jump costs time in proportion to the offset. The sum is not clamped, just as in Decode, so both
// arrive at the same value.
int32_t WaveStreamPlain::RunningValueAt(uint32_t storedBytes, bool nibbles) {
  const int32_t *table8 = DeltaTable8();
  const int32_t *table4 = DeltaTable4();
  int32_t value = 0;
  uint8_t chunk[DecodeChunk];
  uint32_t done = 0;
  while (done < storedBytes) {
    uint32_t want = std::min<uint32_t>(DecodeChunk, storedBytes - done);
    uint32_t got = _file.buffer->ReadAt(chunk, _file.dataOffset + done, want);
    for (uint32_t i = 0; i < got; ++i) {
      // The order of the two nibbles does not matter for the sum: byte 0x8E adds 64 + 8192.
      if (nibbles) value += table4[chunk[i] >> 4] + table4[chunk[i] & 15];
      else value += table8[static_cast<int8_t>(chunk[i])];
    }
    if (got < want) break;
    done += got;
  }
  return value;
}

int WaveStreamPlain::Decode(char *dst, uint32_t offset, uint32_t size) {
  if (!_file.buffer) return 0;
  if (_file.deltaPack == 0) {
    return static_cast<int>(_file.buffer->ReadAt(dst, _file.dataOffset + offset, size));
  }
  // An unknown packing plays as silence; the full size is returned so that the caller still moves
  // on through the sound.
  if (_file.deltaPack != 8 && _file.deltaPack != 4) {
    std::memset(dst, 0, size);
    FailedCheck(SoundFileSource, InvalidPackLine, "Invalid deltaPack value");
    return static_cast<int>(size);
  }
  bool nibbles = _file.deltaPack == 4;
  uint32_t perByte = nibbles ? 4 : 2; // decoded bytes of one stored byte
  if (!nibbles && offset % 2 != 0) FailedAssertion(SoundFileSource, OddOffset8Line, "offset%2==0");
  if (nibbles && offset % 4 != 0) FailedAssertion(SoundFileSource, OddOffset4Line, "offset%4==0");
  uint32_t first = offset / perByte;
  // A fresh record has lastEnd and lastValue 0, so a first read from offset 0 starts right without
  // a rebuild.
  if (offset != _file.lastEnd) _file.lastValue = RunningValueAt(first, nibbles);

  const int32_t *table8 = DeltaTable8();
  const int32_t *table4 = DeltaTable4();
  int32_t value = _file.lastValue;
  // Only whole stored bytes are decoded: at packing 4 a size of 10 yields 8 bytes.
  uint32_t storedCount = size / perByte;
  uint8_t chunk[DecodeChunk];
  int16_t *out = reinterpret_cast<int16_t *>(dst);
  uint32_t produced = 0;
  uint32_t done = 0;
  while (done < storedCount) {
    uint32_t want = std::min<uint32_t>(DecodeChunk, storedCount - done);
    uint32_t got = _file.buffer->ReadAt(chunk, _file.dataOffset + first + done, want);
    if (nibbles) {
      for (uint32_t i = 0; i < got; ++i) {
        value += table4[chunk[i] >> 4];
        // The high nibble is the earlier sample. Only the output is clamped, never the sum: from
        // 32000 a step of 1024 gives 33024, written as 32767, and a step back of -1024 returns to
        // 32000. A clamped sum would give 31743 and shift all later samples.
        int16_t high = Clamp16(value);
        value += table4[chunk[i] & 15];
        int16_t low = Clamp16(value);
        std::memcpy(out++, &high, 2);
        std::memcpy(out++, &low, 2);
      }
    } else {
      for (uint32_t i = 0; i < got; ++i) {
        value += table8[static_cast<int8_t>(chunk[i])];
        int16_t sample = Clamp16(value);
        std::memcpy(out++, &sample, 2);
      }
    }
    produced += got * perByte;
    if (got < want) break;
    done += got;
  }
  // The end offset and the sum must be stored together and describe what was really produced, also
  // after a short read; the next call relies on the pair.
  _file.lastEnd = offset + produced;
  _file.lastValue = value;
  return static_cast<int>(produced);
}

// ---- clipping and looping ----------------------------------------------------------------

int WaveStream::GetDataClipped(void *dst, int offset, int size) {
  // With offset -100 and size 300 on a sound of 150 bytes, 100 zeros are written, then 150 bytes
  // of data, then 50 zeros; the result is 250.
  if (size < 0) {
    FailedCheck(SoundFileSource, ClippedNegativeLine, "GetDataClipped: Negative size");
    return 0;
  }
  char *out = static_cast<char *>(dst);
  int result = 0;
  if (offset < 0) {
    int zeros = static_cast<int>(std::min<int64_t>(-int64_t(offset), size));
    std::memset(out, 0, static_cast<size_t>(zeros));
    out += zeros;
    size -= zeros;
    result += zeros;
    offset = 0;
  }
  if (size > 0) {
    int got = GetData(out, offset, size);
    // The clamp keeps the fill below within dst whatever count GetData returns.
    got = std::clamp(got, 0, size);
    std::memset(out + got, 0, static_cast<size_t>(size - got));
    result += got;
  }
  return result;
}

int WaveStream::GetDataLooped(void *dst, int offset, int size) {
  if (size < 0) {
    FailedCheck(SoundFileSource, LoopedNegativeLine, "GetDataLooped: Negative size");
    return 0;
  }
  char *out = static_cast<char *>(dst);
  uint32_t total = GetSize();
  // An empty sound must leave here, because the wrapping below takes the offset modulo the total.
  if (total == 0) {
    std::memset(out, 0, static_cast<size_t>(size));
    return 0;
  }
  int result = 0;
  if (offset < 0) {
    int zeros = static_cast<int>(std::min<int64_t>(-int64_t(offset), size));
    std::memset(out, 0, static_cast<size_t>(zeros));
    out += zeros;
    size -= zeros;
    result += zeros;
    offset = 0;
  }
  if (static_cast<uint32_t>(offset) >= total) offset = static_cast<int>(static_cast<uint32_t>(offset) % total);
  if (size > 0) {
    // On a sound of 1000 bytes, offset 900 and size 1500 give 100 bytes up to the end, one full
    // pass of 1000 from the start and 400 of silence; the result is 1100.
    int first = static_cast<int>(std::min<uint64_t>(uint64_t(size), total - static_cast<uint32_t>(offset)));
    int got = std::clamp(GetData(out, offset, first), 0, first);
    std::memset(out + got, 0, static_cast<size_t>(first - got));
    // Moves on by the planned length, not by what was read, so that after a short read the second
    // pass still begins at its proper place in the output.
    out += first;
    size -= first;
    result += got;
  }
  if (size > 0) {
    int again = static_cast<int>(std::min<uint64_t>(uint64_t(size), total));
    int got = std::clamp(GetData(out, 0, again), 0, again);
    out += got;
    size -= got;
    result += got;
  }
  if (size > 0) std::memset(out, 0, static_cast<size_t>(size));
  return result;
}

bool WaveStream::RequestDataClipped(int priority, int offset, int size) {
  // The part before 0 is silence and needs no data: offset -100 with size 300 becomes offset 0
  // with size 200. If nothing is left, the request counts as ready.
  if (offset < 0) {
    size += offset;
    offset = 0;
  }
  uint32_t total = GetSize();
  if (size > 0 && static_cast<uint32_t>(offset) < total) {
    int part = static_cast<int>(std::min<uint64_t>(uint64_t(size), total - static_cast<uint32_t>(offset)));
    return RequestData(priority, offset, part);
  }
  return true;
}

bool WaveStream::RequestDataLooped(int priority, int offset, int size) {
  if (offset < 0) {
    size += offset;
    offset = 0;
  }
  uint32_t total = GetSize();
  if (size < 1 || total == 0) return true;
  if (static_cast<uint32_t>(offset) >= total) offset = static_cast<int>(static_cast<uint32_t>(offset) % total);
  uint32_t toEnd = total - static_cast<uint32_t>(offset);
  int part = static_cast<int>(std::min<uint64_t>(uint64_t(size), toEnd));
  // Both ranges are requested even if the first is not ready, so that they can load together; the
  // answer is true only when both are.
  bool ready = RequestData(priority, offset, part);
  if (static_cast<uint32_t>(size) > toEnd) {
    // Capped at one pass, since GetDataLooped reads the sound from 0 at most once after reaching
    // the end.
    int wrapped = static_cast<int>(std::min<uint64_t>(uint64_t(size) - toEnd, total));
    if (!RequestData(priority, 0, wrapped)) ready = false;
  }
  return ready;
}

// ---- RIFF/WAVE ------------------------------------------------------------------------------

namespace {

// Read straight from the file as 8 bytes. The size covers the chunk's content only, neither this
// header nor the pad byte.
struct ChunkHeader {
  char id[4];
  uint32_t size;
};

bool ReadChunkHeader(QIStream &in, ChunkHeader &chunk) {
  return in.Read(&chunk, sizeof(chunk)) == int(sizeof(chunk));
}

// Moves past the rest of a chunk and its pad byte (chunks of odd size are
// followed by one); false when the data ends first.
bool SkipChunk(QIStream &in, uint32_t size) {
  // Summed in 64 bits, so a huge chunk size cannot wrap around. Callers that have read part of a
  // chunk took an even count (18, 14 or 4 bytes), so the rest has the parity of the whole and the
  // pad byte is still found.
  uint64_t next = uint64_t(in.TellG()) + size + (size & 1);
  if (next > in.DataSize()) {
    // The pad byte of the last chunk may be missing.
    if (next - (size & 1) > in.DataSize()) return false;
    next = in.DataSize();
  }
  in.SeekG(static_cast<uint32_t>(next));
  return true;
}

} // namespace

Ref<WaveStream> ReadWaveFile(QIStreamDataSource &in, const char *name) {
  char riff[8];
  char wave[4];
  if (in.Read(riff, 8) != 8 || !Is(riff, "RIFF")) return nullptr;
  if (in.Read(wave, 4) != 4 || !Is(wave, "WAVE")) return nullptr;

  ChunkHeader chunk;
  // The format must come before the samples: everything ahead of "fmt " is skipped, a "data" chunk
  // included, and running out of chunks gives no sound.
  for (;;) {
    if (!ReadChunkHeader(in, chunk)) return nullptr;
    if (Is(chunk.id, "fmt ")) break;
    if (!SkipChunk(in, chunk.size)) return nullptr;
  }

  WaveFormat format;
  if (chunk.size >= sizeof(WaveFormat)) {
    // Longer forms (the extensible format) begin with the same 18 bytes.
    if (in.Read(&format, sizeof(format)) != int(sizeof(format))) return nullptr;
    if (!SkipChunk(in, chunk.size - uint32_t(sizeof(format)))) return nullptr;
    if (format.formatTag == WaveFormatPcm && chunk.size != sizeof(WaveFormat))
      LogErrorLine("Extra data in fmt chunk (PCM wave)");
    if (format.formatTag == WaveFormatPcm) format.extraSize = 0;
  } else if (chunk.size < 14) {
    LogErrorLine("Too short fmt chunk in PCM wave file");
    return nullptr;
  } else {
    // Takes formats of 14 to 17 bytes, the common 16-byte PCM form among them. Bits per sample are
    // derived instead of read: stereo with blockAlign 4 gives 4 / 2 * 8 = 16.
    if (in.Read(&format, 14) != 14) return nullptr;
    if (!SkipChunk(in, chunk.size - 14)) return nullptr;
    if (format.formatTag != WaveFormatPcm) {
      LogErrorLine("Old fmt chunk in PCM wave file");
      return nullptr;
    }
    // Without channels the bits per sample cannot be derived: no sound.
    if (format.channels == 0) return nullptr;
    format.bitsPerSample = static_cast<uint16_t>(format.blockAlign / format.channels * 8);
    format.extraSize = 0;
  }
  // Also turns away the extensible format, whose tag is not 1 even when it carries PCM.
  if (format.formatTag != WaveFormatPcm) {
    LogErrorLine("non-PCM format %d in '%s'", format.formatTag, name);
    return nullptr;
  }

  for (;;) {
    if (!ReadChunkHeader(in, chunk)) return nullptr;
    if (Is(chunk.id, "data")) break;
    if (Is(chunk.id, "fact") && chunk.size >= 4) {
      uint32_t factValue = 0; // sample count of the fact chunk; nothing uses it for PCM
      if (in.Read(&factValue, 4) != 4) return nullptr;
      if (!SkipChunk(in, chunk.size - 4)) return nullptr;
      continue;
    }
    if (!SkipChunk(in, chunk.size)) return nullptr;
  }
  // No samples are read here. The record holds a reference to the file's buffer and the offset
  // just after the "data" header, so the sound does not need the stream any more; deltaPack stays
  // 0 for raw samples.
  SoundFile file;
  file.buffer = in.GetSource();
  file.dataOffset = in.TellG();
  file.storedSize = chunk.size;
  file.format = format;
  return new WaveStreamPlain(file);
}

Ref<WaveStream> OpenWaveFile(const char *name) {
  QIFStreamB in;
  in.AutoOpen(name);
  if (in.Failed()) {
    LogReportLine("Error: Failed to open file %s", name);
    return nullptr;
  }
  return ReadWaveFile(in, name);
}

// ---- packed sounds -----------------------------------------------------------------------

Ref<WaveStream> ReadPackedSound(QIStreamDataSource &in) {
  char head[8];
  int32_t pack = 0;
  // Without the id the 8 bytes already belong to the WaveFormat, so the stream goes back to 0 and
  // the samples count as raw.
  if (in.Read(head, 8) == 8 && Is(head, "WSS\0")) {
    pack = static_cast<uint8_t>(head[4]);
  } else {
    in.SeekG(0);
  }
  WaveFormat format;
  if (in.Read(&format, sizeof(format)) != int(sizeof(format)) || in.Failed() || in.AtEnd()) return nullptr;
  uint32_t position = in.TellG();
  uint32_t size = in.DataSize();
  if (position >= size) return nullptr;
  SoundFile file;
  file.buffer = in.GetSource();
  file.dataOffset = position;
  file.storedSize = size - position;
  file.deltaPack = pack;
  file.format = format;
  // The decoded size is a 32-bit count.
  if (pack == 4 && file.storedSize > 0xFFFFFFFFu / 4) return nullptr;
  // Up to 2147483647 stored bytes still double to a size that fits in 32 bits.
  if (pack == 8 && file.storedSize > 0xFFFFFFFFu / 2) return nullptr;
  return new WaveStreamPlain(file);
}

bool OpenPackedSound(const char *name, Ref<WaveStream> &sound, bool wait) {
  sound.Free();
  QIFStreamB in;
  in.AutoOpen(name);
  if (in.Failed()) return true;
  // Only the 8-byte header and the 18-byte format have to be ready to open; samples are asked for
  // later through RequestData. After false, the next call starts over with a new stream.
  if (!wait && !in.RequestRange(nullptr, nullptr, OpenRequestPriority, 0, PackedHeadBytes)) return false;
  sound = ReadPackedSound(in);
  return true;
}

// ---- choosing the reader -------------------------------------------------------------------

bool OpenSound(const char *name, Ref<WaveStream> &sound, bool wait) {
  sound.Free();
  const char *dot = std::strrchr(name, '.');
  // WAVE files are opened at once, whatever wait says. True means only that there is nothing to
  // wait for: sound stays empty when the file could not be read.
  if (dot && std::strcmp(dot, ".wav") == 0) {
    sound = OpenWaveFile(name);
    return true;
  }
  if (dot && std::strcmp(dot, ".ogg") == 0) return OpenOggFile(name, sound, wait);
  return OpenPackedSound(name, sound, wait);
}
