/*
 * Reads PAC and PAA textures: Init takes the format code, the tags, the palette and the level
 * headers from the stream and fills one record per level with its size, source format and offset.
 * GetMipmapData later opens the stream again, seeks to the record's offset and picks a level
 * reader by file kind and source format. The readers unpack LZSS, run-length, LZO or plain data
 * into the caller's memory, converting where the destination format differs. Init must come first,
 * since the file kind and the palette it stores steer the later reads. Each successful OpenStream
 * is paired with a CloseStream.
 */
#include "lib/Engine/pacReader.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "El/Common/perfLog.hpp"
#include "El/QStream/lzoCompress.hpp"
#include "El/QStream/qbank.hpp"
#include "El/QStream/ssCompress.hpp"
#include "El/QStream/streamCodecSource.hpp"
#include "Es/Framework/appFrame.hpp"
#include "img/TextureFile/textureFileReader.hpp"
#include "img/TextureFile/textureFormat.hpp"
#include "lib/Engine/texelDecode.hpp"

using TextureFile::TextureInput;

namespace {

constexpr const char *PacCheckFile = "lib/txtPac";
constexpr int LineStartOffset = 341;
constexpr int LineTextureInitFailed = 367;
constexpr int LineMipStart = 505;
constexpr int LineSameFormat = 632;

// Level reader results.
constexpr int LevelOk = 0;
// A header of 0x0 closes the list of levels. GetMipmapData counts it as a failure, as there is
// nothing to deliver.
constexpr int LevelEnd = 1;
constexpr int LevelFailed = -1;

// Output of an LZSS level: bytes, or with a palette the palette's 16-bit
// value of each byte, in rows of rowBytes placed pitch apart. Nothing is
// written past `limit` bytes of the destination.
class LevelSink final : public CodecByteSink {
public:
  // Borrows the destination and the palette; both must outlive the sink.
  LevelSink(uint8_t *dst, size_t limit, int32_t rowBytes, int32_t pitch, const uint16_t *palette)
      : _dst(dst), _limit(limit), _rowBytes(rowBytes), _pitch(pitch), _palette(palette) {}

  // Data may arrive in pieces of any size, because the place in the row is kept between calls.
  // With a palette each input byte yields two output bytes, low byte first, so rowBytes counts
  // output bytes.
  void Write(const void *data, size_t size) override {
    const uint8_t *p = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < size; ++i) {
      if (_palette) {
        uint16_t v = _palette[p[i]];
        Put(uint8_t(v));
        Put(uint8_t(v >> 8));
      } else {
        Put(p[i]);
      }
    }
  }

private:
  void Put(uint8_t b) {
    size_t at = _rowStart + size_t(_inRow);
    // A byte past the limit is dropped but still counted, so the position stays right. With
    // rowBytes 8 and pitch 12, the ninth byte lands at offset 12 and bytes 8 to 11 stay untouched.
    if (at < _limit) _dst[at] = b;
    if (++_inRow == _rowBytes) {
      _inRow = 0;
      _rowStart += size_t(_pitch);
    }
  }

  uint8_t *_dst;
  size_t _limit;
  int32_t _rowBytes;
  int32_t _pitch;
  const uint16_t *_palette;
  size_t _rowStart = 0;
  int32_t _inRow = 0;
};

// units counts the bytes the decoder produces, before the palette widens them: a palette level
// passes width * height with rows of 2 * width.
int DecodeLzssLevel(QIStream &stream, uint8_t *dst, size_t limit, int32_t units, int32_t rowBytes, int32_t pitch,
                    const uint16_t *palette) {
  // One ring per thread, so threads that decode at the same time do not share it.
  static thread_local LzssRing ring;
  LevelSink sink(dst, limit, rowBytes, pitch, palette);
  QIStreamCodecSource source(stream);
  return LzssDecodeToStream(ring, sink, units, source, LzssChecksum::SignedBytes) ? LevelOk : LevelFailed;
}

// The level header's sides must be the record's: the record describes the
// caller's memory.
bool HeaderMatches(uint32_t w, uint32_t h, const PacLevelMem &mip) {
  // The height needs no range test of its own, as it must equal the record's. A negative record
  // side turns into a huge unsigned value and cannot match.
  if (w < 1 || w > 4096 || w != uint32_t(mip._w) || h != uint32_t(mip._h)) {
    LogErrorLine("Size out of range");
    return false;
  }
  return true;
}

int Read16BitLevel(TextureInput &in, QIStream &stream, void *mem, const PacLevelMem &mip) {
  PROFILE_SCOPE(pacLB, "other");
  uint16_t w, h;
  uint32_t length;
  if (!in.U16(w) || !in.U16(h)) return LevelFailed;
  if (w == 0 && h == 0) return LevelEnd;
  // Read to move past the field; the decoder stops by the number of bytes produced.
  if (!in.U24(length)) return LevelFailed;
  if (!HeaderMatches(w, h, mip)) return LevelFailed;
  const int32_t width = mip._w, height = mip._h;
  if (mip._dFormat == PacARGB8888) {
    // The loop below writes texels one after another, so rows with a gap between them are refused.
    if (mip._pitch != 4 * width) {
      LogErrorLine("Size out of range");
      return LevelFailed;
    }
    // The file holds two bytes per texel and the destination four, hence the detour through a
    // buffer.
    std::vector<uint8_t> temp(size_t(width) * height * 2);
    if (DecodeLzssLevel(stream, temp.data(), temp.size(), int32_t(temp.size()), 2 * width, 2 * width, nullptr) !=
        LevelOk) {
      LogErrorLine("LZW Decode error");
      return LevelFailed;
    }
    uint32_t *out = static_cast<uint32_t *>(mem);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
      uint16_t v = uint16_t(temp[2 * i] | (temp[2 * i + 1] << 8));
      if (mip._sFormat == PacAI88) {
        // The low byte is the intensity and the high byte the alpha: 0x80FF becomes 0x80FFFFFF.
        uint32_t g = v & 0xFF;
        out[i] = (uint32_t(v >> 8) << 24) | (g << 16) | (g << 8) | g;
      } else if (mip._sFormat == PacARGB1555) {
        // Widens 5 bits to 8 so that the full range is reached: 31 gives 255, 16 gives 131 and 0
        // stays 0.
        auto c = [&](int shift) { return uint32_t((((v >> shift) & 0x1F) * 8424) >> 10); };
        out[i] = ((v & 0x8000) ? 0xFF000000u : 0) | (c(10) << 16) | (c(5) << 8) | c(0);
      } else {
        LogErrorLine("Error: Unsupported source format");
        return LevelFailed;
      }
    }
    return LevelOk;
  }
  if (mip._pitch < 2 * width) {
    LogErrorLine("Size out of range");
    return LevelFailed;
  }
  uint8_t *dst = static_cast<uint8_t *>(mem);
  // The pitch was checked against the row above, so the rows of the level fit within this limit.
  const size_t limit = size_t(mip._pitch) * height;
  if (DecodeLzssLevel(stream, dst, limit, 2 * width * height, 2 * width, mip._pitch, nullptr) != LevelOk) {
    LogErrorLine("LZW Decode error");
    return LevelFailed;
  }
  // Both formats take two bytes, so the texels are rewritten in place. The top four bits of alpha
  // and intensity are kept and the intensity is repeated for the three colours: 0x80FF becomes
  // 0x8FFF.
  if (mip._sFormat == PacAI88 && mip._dFormat == PacARGB4444) {
    uint16_t *t = static_cast<uint16_t *>(mem);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
      uint16_t v = t[i];
      uint16_t a = v >> 12, g = (v >> 4) & 0xF;
      t[i] = uint16_t((a << 12) | (g << 8) | (g << 4) | g);
    }
  } else if (mip._sFormat != mip._dFormat) {
    FailedAssertion(PacCheckFile, LineSameFormat, "_sFormat==_dFormat");
  }
  return LevelOk;
}

// The palette is converted to the destination format once, so that each texel costs one lookup.
// Two layouts follow: LZSS after a marker pair, run-length without one.
int ReadPaletteLevel(TextureInput &in, QIStream &stream, void *mem, const PacLevelMem &mip, const PacInfo &info) {
  LogReportLine("Obsolete palette format texture");
  // Zeroed, because a level may use an index beyond the palette's count; such texels come out as
  // 0.
  uint16_t palette16[256] = {};
  for (int i = 0; i < info.paletteCount; ++i) {
    uint32_t c = info.palette[i];
    uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
    // Only ARGB1555 can express the transparent entry, by a clear alpha bit. In RGB565 it is an
    // ordinary colour.
    if (mip._dFormat == PacARGB1555)
      palette16[i] = uint16_t((i == info.transparentIndex ? 0 : 0x8000) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    else
      palette16[i] = uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
  }
  uint16_t w, h;
  if (!in.U16(w) || !in.U16(h)) return LevelFailed;
  if (w == 0 && h == 0) return LevelEnd;
  const int32_t width = mip._w, height = mip._h;
  if (mip._pitch < 2 * width) {
    LogErrorLine("Size out of range");
    return LevelFailed;
  }
  uint8_t *dst = static_cast<uint8_t *>(mem);
  const size_t limit = size_t(mip._pitch) * height;
  uint32_t length;
  // The marker pair stands where the sides would be; the real sides follow it.
  if (w == TextureFile::PacPaletteMarker1 && h == TextureFile::PacPaletteMarker2) {
    if (!in.U16(w) || !in.U16(h) || !in.U24(length)) return LevelFailed;
    if (!HeaderMatches(w, h, mip)) return LevelFailed;
    if (DecodeLzssLevel(stream, dst, limit, width * height, 2 * width, mip._pitch, palette16) != LevelOk) {
      LogErrorLine("LZW Decode error");
      return LevelFailed;
    }
    return LevelOk;
  }
  if (!in.U24(length)) return LevelFailed;
  if (!HeaderMatches(w, h, mip)) return LevelFailed;
  const size_t total = size_t(width) * height;
  size_t produced = 0;
  // Works out the place from the running count, so a run may cross from one row into the next
  // despite the pitch.
  auto put = [&](uint8_t index) {
    size_t row = produced / size_t(width), col = produced % size_t(width);
    uint16_t v = palette16[index];
    uint8_t *p = dst + row * size_t(mip._pitch) + 2 * col;
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
    ++produced;
  };
  while (produced < total) {
    uint8_t packet[2];
    if (!in.Bytes(packet, 1)) break;
    // With the high bit set, the next byte is repeated: 0x83 0x05 writes index 5 four times.
    // Otherwise the byte announces separate indices: 0x02 is followed by three. Both loops also
    // stop at the total, so a run that is too long writes nothing past the level.
    if (packet[0] & 0x80) {
      if (!in.Bytes(packet + 1, 1)) break;
      for (int k = 0; k <= (packet[0] & 0x7F) && produced < total; ++k) put(packet[1]);
    } else {
      for (int k = 0; k <= packet[0] && produced < total; ++k) {
        if (!in.Bytes(packet + 1, 1)) break;
        put(packet[1]);
      }
    }
  }
  // Data that ended early shows up here as a short count.
  if (produced < total) {
    LogErrorLine("Texture load failed.");
    return LevelFailed;
  }
  return LevelOk;
}

// The next length bytes of the stream, which is moved past them: straight
// from the stream's current block when it holds them all, else copied into
// a buffer kept per thread. Null when the data ends early.
const uint8_t *PackedBytes(QIStream &stream, TextureInput &in, uint32_t length) {
  // The returned pointer is borrowed from the block or from the thread's buffer, so it should be
  // used up before the next call.
  const uint32_t position = stream.TellG();
  const StreamBlock &block = stream.CurrentBlock();
  // The order matters: the position is known to lie within the block before it is subtracted,
  // which keeps the unsigned differences from wrapping. With a block at 4096 of 1024 bytes and
  // position 4196, up to 924 bytes can be used in place.
  if (block.buffer && position >= block.start && position - block.start <= block.length &&
      length <= block.length - (position - block.start)) {
    const uint8_t *data = reinterpret_cast<const uint8_t *>(block.buffer->Data()) + (position - block.start);
    stream.SeekG(position + length);
    return data;
  }
  static thread_local std::vector<uint8_t> buffer;
  // Only grows, so later levels reuse the storage.
  if (buffer.size() < length) buffer.resize(length);
  return in.Bytes(buffer.data(), length) ? buffer.data() : nullptr;
}

int ReadDxtLevel(TextureInput &in, QIStream &stream, void *mem, const PacLevelMem &mip) {
  PROFILE_SCOPE(txLdX, "tex");
  uint16_t w, h;
  uint32_t length;
  if (!in.U16(w) || !in.U16(h)) return LevelFailed;
  if (w == 0 && h == 0) return LevelEnd;
  if (!in.U24(length)) return LevelFailed;
  stream.HintSequential(length);
  // The flag shares the field with the width, so it is tested first and then masked off: a stored
  // 0x8100 leaves a width of 256.
  const bool lzo = (w & TextureFile::PacLzoWidthFlag) != 0;
  if (!HeaderMatches(w & 0x7FFF, h, mip)) return LevelFailed;
  const int32_t width = mip._w, height = mip._h;
  const bool dxt1 = mip._sFormat == PacDXT1;
  // A 4x4 block takes 8 bytes in DXT1 and 16 in the others, hence half a byte or one byte per
  // texel. A 256x256 level is 32768 or 65536 bytes.
  const int32_t rowBytes = dxt1 ? width / 2 : width; // bytes per texel row of the blocks
  const size_t blockBytes = size_t(rowBytes) * height;
  // With equal formats LZO unpacks straight into the caller's memory in one run, which leaves no
  // place for a gap between rows.
  if (lzo && mip._pitch != rowBytes) {
    LogErrorLine("Unexpected pitch for compressed texture");
    return LevelFailed;
  }
  if (mip._pitch < rowBytes) {
    LogErrorLine("Size out of range");
    return LevelFailed;
  }
  // Checked before the length is used to size a buffer or move the stream.
  if (length > in.Remaining()) {
    LogErrorLine("Compressed Read error");
    return LevelFailed;
  }
  // Delivers the level's blocks in a buffer for the converters, unpacked if needed. Called inside
  // each conversion branch, so an unsupported pair of formats reads no level data.
  auto readBlocks = [&](std::vector<uint8_t> &blocks) -> bool {
    blocks.resize(blockBytes);
    if (!lzo) {
      if (length != blockBytes) {
        LogErrorLine(dxt1 ? "Bad DXT1 mipmap size" : "Bad DXT2-5 mipmap size");
        return false;
      }
      return in.Bytes(blocks.data(), length);
    }
    const uint8_t *packed = PackedBytes(stream, in, length);
    if (!packed) return false;
    PROFILE_SCOPE(pacLZ, "tex");
    if (!LzoLibraryReady()) {
      LogErrorLine("LZO initialization failed");
      return false;
    }
    size_t produced = 0;
    // A short result is refused as well: the rest of the buffer would hold zeros, not picture
    // data.
    if (LzoDecode(packed, length, blocks.data(), blocks.size(), produced) != LzoDecodeOk ||
        produced != blocks.size()) {
      LogErrorLine("LZO decompression failed");
      return false;
    }
    return true;
  };

  // Sides that are not multiples of 4 leave the last blocks partly outside
  // the level's bytes: the converters read them as zeros.
  const size_t wholeBlocks = size_t((width + 3) / 4) * size_t((height + 3) / 4) * (dxt1 ? 8 : 16);
  if (mip._sFormat != mip._dFormat) {
    uint16_t *dst = static_cast<uint16_t *>(mem);
    std::vector<uint8_t> blocks;
    if (mip._sFormat == PacDXT1 && mip._dFormat == PacARGB1555) {
      if (!readBlocks(blocks)) return LevelFailed;
      // For example, a 6x6 DXT1 level brings 3 * 6 = 18 bytes, while its 2x2 blocks span 32; the
      // missing 14 are added as zeros so that the converter stays inside the buffer.
      if (blocks.size() < wholeBlocks) blocks.resize(wholeBlocks, 0);
      PROFILE_SCOPE(pacD1, "tex");
      ConvertDXT1ToARGB1555(dst, blocks.data(), width, height);
    } else if ((mip._sFormat == PacDXT2 || mip._sFormat == PacDXT3) && mip._dFormat == PacARGB4444) {
      if (!readBlocks(blocks)) return LevelFailed;
      if (blocks.size() < wholeBlocks) blocks.resize(wholeBlocks, 0);
      PROFILE_SCOPE(pacD2, "tex");
      ConvertDXT3ToARGB4444(dst, blocks.data(), width, height);
    } else if ((mip._sFormat == PacDXT4 || mip._sFormat == PacDXT5) && mip._dFormat == PacARGB4444) {
      if (!readBlocks(blocks)) return LevelFailed;
      if (blocks.size() < wholeBlocks) blocks.resize(wholeBlocks, 0);
      PROFILE_SCOPE(pacD4, "tex");
      ConvertDXT5ToARGB4444(dst, blocks.data(), width, height);
    } else {
      LogErrorLine("Conversion %s to %s not supported", PacFormatShortName(mip._sFormat),
                   PacFormatShortName(mip._dFormat));
      return LevelFailed;
    }
    return LevelOk;
  }
  uint8_t *dst = static_cast<uint8_t *>(mem);
  if (lzo) {
    PROFILE_SCOPE(pacRd, "other");
    const uint8_t *packed = PackedBytes(stream, in, length);
    if (!packed) {
      LogErrorLine("Compressed Read error");
      return LevelFailed;
    }
    PROFILE_SCOPE(pacLZ, "tex");
    if (!LzoLibraryReady()) {
      LogErrorLine("LZO initialization failed");
      return LevelFailed;
    }
    size_t produced = 0;
    // The pitch equals rowBytes here, so blockBytes is exactly the size of the caller's level and
    // bounds the output.
    if (LzoDecode(packed, length, dst, blockBytes, produced) != LzoDecodeOk || produced != blockBytes) {
      LogErrorLine("LZO decompression failed");
      return LevelFailed;
    }
    return LevelOk;
  }
  if (length != blockBytes) {
    LogErrorLine(dxt1 ? "Bad DXT1 mipmap size" : "Bad DXT2-5 mipmap size");
    return LevelFailed;
  }
  bool ok = true;
  // Rows without gaps: the whole level is a single read.
  if (length == uint32_t(height) * uint32_t(mip._pitch)) {
    ok = in.Bytes(dst, length);
  } else {
    // One row of blocks at a time, each at the next multiple of 4 rows; the
    // part of a row past the level's memory (a height that is not a
    // multiple of 4) is stepped over.
    const int32_t blockRows = (height + 3) / 4;
    // Bytes in one row of blocks, which covers four texel rows. A 16x8 DXT1 level with pitch 16
    // has 64 bytes in two block rows, so 32 bytes go to offset 0 and 32 to offset 64.
    const uint32_t rowLength = length / uint32_t(blockRows);
    const size_t limit = size_t(mip._pitch) * size_t(height);
    for (int32_t r = 0; r < blockRows && ok; ++r) {
      const size_t at = size_t(r) * 4 * size_t(mip._pitch);
      // The comparison comes first because limit - at would wrap once the offset is past the
      // limit.
      const uint32_t fits = at >= limit ? 0 : uint32_t(std::min<size_t>(rowLength, limit - at));
      ok = in.Bytes(dst + at, fits) && in.Skip(rowLength - fits);
    }
  }
  if (!ok) {
    LogErrorLine("Compressed Read error");
    return LevelFailed;
  }
  return LevelOk;
}

// Reads a level header in Init (the record is filled from it).
int ReadPacLevelHeader(TextureInput &in, PacLevelMem &mip, int32_t format) {
  // Set before the early return, so levels sized from the offset table get their format too.
  mip._sFormat = uint8_t(format);
  // The sides are already known from level 0, so nothing is read. The level reader compares them
  // with the stored header later.
  if (mip._w > 0 && mip._h > 0) return 0;
  const uint32_t position = in.Position();
  uint16_t w, h;
  uint32_t length;
  if (!in.U16(w) || !in.U16(h)) return -1;
  if (w == 0 && h == 0) return 1;
  // A mismatch is only reported; the position actually reached replaces the offset.
  if (mip._start >= 0 && uint32_t(mip._start) != position)
    FailedAssertion(PacCheckFile, LineStartOffset, "_start==startOffset");
  mip._start = int32_t(position);
  if (w == TextureFile::PacPaletteMarker1 && h == TextureFile::PacPaletteMarker2) {
    if (!in.U16(w) || !in.U16(h)) return -1;
  }
  if (!in.U24(length)) return -1;
  // Drops the LZO flag, which would otherwise fail the size test.
  w &= 0x7FFF;
  if (w < 2 || w > 4096 || h < 2 || h > 4096) {
    LogErrorLine("Extreme texture size (%dx%d)", int(w), int(h));
    FailedCheck(PacCheckFile, LineTextureInitFailed, "Texture init failed.");
    mip._w = mip._h = 0;
    return -1;
  }
  mip._w = int16_t(w);
  mip._h = int16_t(h);
  // Leaves the stream at the next level's header, which files without an offset table depend on.
  if (!in.Skip(length)) return -1;
  return 0;
}

} // namespace

// Returns 0 on success, -1 when the data ends early and 1 when the palette count is too large;
// Init accepts only 0. Offsets that the file does not give keep the caller's values.
int ReadPacTags(TextureInput &in, PacInfo &info, int32_t *offsets, int maxOffsets, int32_t format) {
  using namespace TextureFile;
  // Defaults for files without colour tags: the average is half transparent for these three
  // formats and opaque for the rest.
  const bool alphaFormat = format == PacAI88 || format == PacARGB4444 || format == PacARGB8888;
  info.averageColor = alphaFormat ? 0x80C02020 : 0xFF802020;
  info.maxColor = 0xFFFFFFFF;
  info.clamp = 0;
  info.maxColorPresent = false;
  for (;;) {
    const uint32_t pos = in.Position();
    uint32_t marker;
    if (!in.U32(marker) || marker != PacTagMarker) {
      // The four bytes were not a tag, so they are given back: the palette count is read from the
      // same place.
      in.Seek(pos);
      break;
    }
    uint32_t name, length;
    if (!in.U32(name) || !in.U32(length)) return -1;
    if (name == PacTagAVGC) {
      if (!in.U32(info.averageColor)) return -1;
    } else if (name == PacTagFLAG) {
      uint32_t flags;
      if (!in.U32(flags)) return -1;
      // Flags are only switched on here; they start from the values the caller put in info.
      if (flags & PacFlagAlphaBlend) info.alpha = true;
      if (flags & PacFlagAlphaTest) info.transparent = true;
    } else if (name == PacTagMAXC) {
      if (!in.U32(info.maxColor)) return -1;
      info.maxColorPresent = true;
    } else if (name == PacTagOFFS) {
      // Entries beyond the caller's array are still read, which keeps the stream in step with the
      // next tag.
      for (uint32_t i = 0; i < length / 4; ++i) {
        uint32_t v;
        if (!in.U32(v)) return -1;
        if (int(i) < maxOffsets) offsets[i] = int32_t(v);
      }
    } else if (!in.Skip(length)) {
      return -1;
    }
  }
  const uint32_t avg = info.averageColor;
  info.averageA = float(avg >> 24) / 255.0f;
  info.averageR = float((avg >> 16) & 0xFF) / 255.0f;
  info.averageG = float((avg >> 8) & 0xFF) / 255.0f;
  info.averageB = float(avg & 0xFF) / 255.0f;
  // Worked out after the loop because the average colour and the flags may come in either order.
  info.alphaNonOpaque = info.alpha && (avg >> 24) < 128;

  uint16_t count;
  if (!in.U16(count)) return -1;
  // Level data addresses the palette by single bytes, so more than 256 entries cannot be meant.
  if (count > 256) return 1;
  for (int i = 0; i < count; ++i) {
    uint8_t b[3];
    if (!in.Bytes(b, 3)) {
      info.paletteCount = 0;
      return -1;
    }
    // Stored as blue, green, red and kept as 0xRRGGBB: bytes 0x10 0x20 0x30 become 0x302010.
    info.palette[i] = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16);
  }
  info.paletteCount = count;
  info.transparentIndex = -1;
  // If several entries hold a key colour, the last one is the transparent index.
  for (int i = 0; i < count; ++i)
    if (info.palette[i] == PaletteTransparentKey || info.palette[i] == PaletteTransparentKeyAlt)
      info.transparentIndex = i;
  if (info.transparentIndex >= 0) {
    // The key colour itself is not kept: the entry takes the average colour, and transparency is
    // carried by the index alone.
    info.palette[info.transparentIndex] = avg & 0xFFFFFF;
    info.transparent = true;
  }
  return 0;
}

// Must run before Init, which looks at the name's ending; TextureSourcePac also opens its file by
// this name.
void TextureSourcePacBase::SetName(const char *name) {
  _name = name ? name : "";
  _texType = GetTexTypeFromName(_name.c_str());
}

bool TextureSourcePacBase::Init(PacLevelMem *levels, int maxLevels) {
  QIStream *stream = OpenStream();
  if (!stream) return false;
  TextureInput in(*stream);
  // An exact, case-sensitive match. It sets the default format here and the choice of level
  // readers in GetMipmapData.
  _isPaa = _name.size() >= 4 && _name.compare(_name.size() - 4, 4, ".paa") == 0;
  uint16_t code = 0;
  int32_t format = PacFormatNoCode;
  if (in.U16(code)) format = PacFormatFromCode(code);
  if (format == PacFormatNoCode) {
    // Without a known code the two bytes belong to what follows, so reading starts over from the
    // beginning.
    in.Seek(0);
    format = _isPaa ? PacARGB4444 : PacP8;
  }
  _format = PacFormat(format);
  _valid = true;

  constexpr int OffsetCount = TextureFile::PacOffsetCount;
  int32_t offsets[OffsetCount];
  // -1 marks an offset that the file does not give.
  for (int32_t &o : offsets) o = -1;
  _info = PacInfo();
  if (ReadPacTags(in, _info, offsets, OffsetCount, format) != 0) {
    CloseStream(stream);
    return false;
  }
  if (offsets[0] < 0) LogDebugLine("No offsets for texture %s - conversion needed", _name.c_str());
  if (maxLevels > OffsetCount) maxLevels = OffsetCount;

  int count = 0;
  for (int i = 0; i < maxLevels; ++i) {
    PacLevelMem &mip = levels[i];
    mip._start = offsets[i];
    // With an offset the sides come from level 0: 256x128 at level 2 is 64x32. Level 0 itself
    // always gets zero sides here, which makes the header reader take them from the stream.
    if (i > 0 && offsets[i] > 0) {
      mip._w = int16_t(levels[0]._w >> i);
      mip._h = int16_t(levels[0]._h >> i);
    } else {
      mip._w = mip._h = 0;
    }
    const int result = ReadPacLevelHeader(in, mip, format);
    if (result < 0) {
      // Clears the levels filled so far too, so no record looks usable after a failure.
      for (int k = 0; k <= i; ++k) levels[k]._w = levels[k]._h = 0;
      CloseStream(stream);
      return false;
    }
    if (result == 1) break;
    count = i + 1;
    // With an offset table, the first level without an offset ends the list. The index is tested
    // before the array is read.
    if (offsets[0] >= 1 && (i + 1 >= OffsetCount || offsets[i + 1] <= 0)) break;
    // The count was raised above, so the level that reaches 4 is still kept as the last one.
    if (format >= PacDXT1 && (mip._w <= 4 || mip._h <= 4)) {
      LogDebugLine("Warning: Texture %s is DXT compressed, but its mipmap resolution is smaller than %d.",
                   _name.c_str(), 4);
      break;
    }
  }
  _nMipmaps = count;
  CloseStream(stream);
  return true;
}

bool TextureSourcePacBase::GetMipmapData(void *mem, const PacLevelMem &mip, int level, int reserved) {
  QIStream *stream = OpenStream();
  if (!stream) return false;
  // A negative offset means that the record was not filled from a level of this file.
  if (mip._start < 0) {
    FailedAssertion(PacCheckFile, LineMipStart, "mip._start>=0");
    CloseStream(stream);
    return false;
  }
  TextureInput in(*stream);
  in.Seek(uint32_t(mip._start));
  int result = LevelFailed;
  if (_isPaa) {
    switch (mip._sFormat) {
    case PacAI88:
    case PacARGB1555:
    case PacARGB4444: result = Read16BitLevel(in, *stream, mem, mip); break;
    case PacDXT1:
    case PacDXT2:
    case PacDXT3:
    case PacDXT4:
    case PacDXT5: result = ReadDxtLevel(in, *stream, mem, mip); break;
    default: LogErrorLine("Bad texture format."); break;
    }
  } else {
    switch (mip._sFormat) {
    case PacP8:
      LogErrorLine("Obsolette P8 format");
      if (mip._dFormat == PacRGB565 || mip._dFormat == PacARGB1555)
        result = ReadPaletteLevel(in, *stream, mem, mip, _info);
      else
        LogErrorLine("Bad destination format for P8 source %d", int(mip._dFormat));
      break;
    case PacDXT1:
    case PacDXT2:
    case PacDXT3:
    case PacDXT4:
    case PacDXT5: result = ReadDxtLevel(in, *stream, mem, mip); break;
    default: LogErrorLine("Bad source texture format %d", int(mip._sFormat)); break;
    }
  }
  CloseStream(stream);
  // The end mark counts as failure too.
  return result == LevelOk;
}

bool TextureSourcePacBase::RequestMipmapData(const PacLevelMem *levels, int first, int last, int priority) {
  QIStream *stream = OpenStream();
  if (!stream) return false;
  const uint32_t size = stream->DataSize();
  // The request runs from the first wanted level to the end of the data. A level without an offset
  // starts it at 0, and a start past the end asks for zero bytes instead of wrapping.
  const uint32_t start = levels[first]._start >= 0 ? uint32_t(levels[first]._start) : 0;
  const bool ready = stream->RequestRange(nullptr, nullptr, priority, start, start < size ? size - start : 0);
  CloseStream(stream);
  return ready;
}

TextureSourcePac::~TextureSourcePac() { delete _stream; }

// An earlier stream is deleted first, so pointers from a previous call become invalid. The time
// stamp is refreshed with each opening.
QIStream *TextureSourcePac::OpenStream() {
  delete _stream;
  _stream = new QIFStreamB();
  _timeStamp = QIFStreamB::TimeStamp(_name.c_str());
  _stream->AutoOpen(_name.c_str());
  // A file without data counts as a failure. Callers get null and have nothing to close.
  if (_stream->Failed() || _stream->TellG() == _stream->DataSize()) {
    delete _stream;
    _stream = nullptr;
  }
  return _stream;
}

// Closes the member whatever is passed in, since OpenStream hands out that same stream.
void TextureSourcePac::CloseStream(QIStream *) {
  delete _stream;
  _stream = nullptr;
}

// Deletes the stream it holds, so the creator must not delete it as well.
TextureSourcePacMem::~TextureSourcePacMem() { delete _stream; }

QIStream *TextureSourcePacMem::OpenStream() {
  if (!_stream) return nullptr;
  // The same stream serves each call, so it is rewound where the file source would reopen.
  _stream->SeekG(0);
  return _stream;
}

// Sets the name but does not run Init; that is left to the caller, who also owns the source.
TextureSourcePacMem *CreatePacMemSource(QIStream *stream, const char *name) {
  auto *source = new TextureSourcePacMem(stream);
  source->SetName(name);
  return source;
}

namespace {

class TextureSourcePacFactory final : public ITextureSourceFactory {
public:
  bool Check(const char *name) override { return QIFStreamB::FileExist(name); }
  bool Request(const char *name, RequestableObject *requester, RequestContext *context) override {
    QIFStreamB stream;
    stream.AutoOpen(name);
    // Asks for the opening 512 bytes, where the format code and the tags begin; level data is
    // requested later through RequestMipmapData.
    return stream.RequestRange(requester, context, 5000, 0, 512);
  }
  ITextureSource *Create(const char *name, PacLevelMem *levels, int maxLevels) override {
    auto *source = new TextureSourcePac();
    // The name has to be in place before Init opens the file.
    source->SetName(name);
    if (!source->Init(levels, maxLevels)) {
      delete source;
      return nullptr;
    }
    return source;
  }
  TexType GetTextureType(const char *name) override { return GetTexTypeFromName(name); }
  int GetSourceClass(const char *) override { return 7; }
};

} // namespace

// Points to a static object that callers must not delete.
ITextureSourceFactory *TextureSourcePacFactoryInstance() {
  static TextureSourcePacFactory factory;
  return &factory;
}
