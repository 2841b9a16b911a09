/*
 * Parses the parts of a texture file from a stream: tags, palette, level headers and the pixel
 * data of levels, either block-compressed, 16-bit or palette indices. Everything reads through
 * TextureInput, whose position is the only state carried from one call to the next, so the parts
 * must be read in the order they are stored. A level's header comes first and its data call takes
 * that header. Sizes claimed by the file are checked against the bytes left before buffers are
 * allocated for them, and malformed input is answered with false.
 */
#include "img/TextureFile/textureFileReader.hpp"

#include <algorithm>
#include <climits>
#include <cstring>

#include "El/QStream/lzoCompress.hpp"
#include "El/QStream/qstream.hpp"
#include "El/QStream/ssCompress.hpp"
#include "El/QStream/streamCodecSource.hpp"
#include "img/TextureFile/textureFormat.hpp"

namespace TextureFile {

uint32_t TextureInput::Position() const { return _in.TellG(); }

// A position at or past the end gives 0; the plain unsigned difference would wrap to a huge count
// and defeat the length checks built on it.
uint32_t TextureInput::Remaining() const {
  uint32_t size = _in.DataSize(), pos = _in.TellG();
  return pos < size ? size - pos : 0;
}

void TextureInput::Seek(uint32_t pos) { _in.SeekG(pos); }

// A request longer than what is left fails before anything is read, so the position stays put.
// Zero bytes succeed without touching the stream.
bool TextureInput::Bytes(void *dst, uint32_t n) {
  if (n > Remaining()) return false;
  return n == 0 || _in.Read(dst, int(n)) == int(n);
}

bool TextureInput::Skip(uint32_t n) {
  if (n > Remaining()) return false;
  _in.SeekG(_in.TellG() + n);
  return true;
}

// Little-endian, as are the wider reads below: bytes 34 12 give 0x1234. The value is left
// unchanged on failure.
bool TextureInput::U16(uint16_t &v) {
  uint8_t b[2];
  if (!Bytes(b, 2)) return false;
  v = uint16_t(b[0] | (b[1] << 8));
  return true;
}

bool TextureInput::U24(uint32_t &v) {
  uint8_t b[3];
  if (!Bytes(b, 3)) return false;
  v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16);
  return true;
}

bool TextureInput::U32(uint32_t &v) {
  uint8_t b[4];
  if (!Bytes(b, 4)) return false;
  v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
  return true;
}

// Decodes exactly size bytes. The limit refuses sizes the remaining input could not expand to: 17
// bytes left allow 17 * 144 / 17 + 144 = 288. A size of 0 succeeds and consumes nothing.
bool TextureInput::Lzss(std::vector<uint8_t> &out, uint64_t size) {
  // A flag byte and 8 references of 2 bytes give at most 8 x 18 bytes.
  if (size > INT32_MAX || size > (uint64_t(Remaining()) * 144) / 17 + 144) return false;
  out.assign(size_t(size), 0);
  if (size == 0) return true;
  // One ring per thread, so decodes on different threads do not share it.
  static thread_local LzssRing ring;
  QIStreamCodecSource source(_in);
  return LzssDecodeStream(ring, out.data(), int32_t(size), source, LzssChecksum::SignedBytes);
}

bool ReadTextureTags(TextureInput &in, TextureTags &tags) {
  for (;;) {
    uint32_t pos = in.Position();
    uint32_t marker;
    // The first four bytes that are not a marker belong to the next part, so the position goes
    // back before them. Too few bytes for a marker also end the tags without an error.
    if (!in.U32(marker) || marker != PacTagMarker) {
      in.Seek(pos);
      return true;
    }
    uint32_t name, length;
    if (!in.U32(name) || !in.U32(length) || length > in.Remaining()) return false;
    if (name == PacTagAVGC && length == 4) {
      // The length check above guarantees these four bytes, so the result needs no test.
      in.U32(tags.average);
    } else if (name == PacTagMAXC && length == 4) {
      in.U32(tags.maximum);
      // A value with a zero top byte gets full alpha: 0x00804020 becomes 0xFF804020.
      if (tags.maximum < 0x01000000) tags.maximum |= 0xFF000000;
    } else if (name == PacTagSWIZ && length == 4) {
      in.Bytes(tags.swizzle, 4);
      tags.hasSwizzle = true;
    } else if (name == PacTagPROC) {
      tags.proc.assign(length, '\0');
      // A known name with an unexpected length falls through to the skip at the end, like an
      // unknown tag.
      if (!in.Bytes(tags.proc.data(), length)) return false;
    } else if (!in.Skip(length)) {
      return false;
    }
  }
}

// Without entries the colours are skipped and only counted. The count stays 0 on failure, and
// entries beyond the stored ones keep their old values.
bool ReadTexturePalette(TextureInput &in, std::array<uint32_t, 256> *entries, int32_t &count) {
  uint16_t stored;
  count = 0;
  if (!in.U16(stored) || stored > 256) return false;
  if (!entries) {
    if (!in.Skip(uint32_t(stored) * 3)) return false;
    count = stored;
    return true;
  }
  for (uint32_t i = 0; i < stored; ++i) {
    uint8_t bgr[3];
    if (!in.Bytes(bgr, 3)) return false;
    // Stored blue first: bytes 10 20 30 (hex) give 0x302010, then 0xFF302010. Only the key colour
    // keeps alpha 0.
    uint32_t c = (uint32_t(bgr[2]) << 16) | (uint32_t(bgr[1]) << 8) | uint32_t(bgr[0]);
    (*entries)[i] = c == PaletteTransparentKey ? c : c | 0xFF000000;
  }
  count = stored;
  return true;
}

// The number is written for the DXT kinds only; other kinds leave the caller's value alone.
bool TextureLevelKindOfCode(uint16_t code, TextureLevelKind &kind, int32_t &dxtNumber) {
  switch (code) {
  case PacCodeARGB1555: kind = TextureLevelKind::Argb1555; return true;
  case PacCodeARGB4444: kind = TextureLevelKind::Argb4444; return true;
  case PacCodeAI88: kind = TextureLevelKind::Ai88; return true;
  default:
    if (code >= PacCodeDxtNumber(1) && code <= PacCodeDxtNumber(5)) {
      kind = TextureLevelKind::Dxt;
      dxtNumber = code - PacCodeDxtNumber(0);
      return true;
    }
    return false;
  }
}

bool ReadTextureLevelHeader(TextureInput &in, TextureLevelKind kind, TextureLevelHeader &header) {
  header = TextureLevelHeader();
  uint16_t w = 0, h = 0;
  if (!in.U16(w) || !in.U16(h)) return false;
  // The end mark is two zero sizes with no length after them. It returns true, so callers must
  // test end before using the sizes.
  if (w == 0 && h == 0) {
    header.end = true;
    return true;
  }
  if (!in.U24(header.length)) return false;
  header.lzo = kind == TextureLevelKind::Dxt && (w & PacLzoWidthFlag) != 0;
  // The top bit is never part of the width: 0x8100 means 256.
  header.width = w & 0x7FFF;
  header.height = h;
  return header.width > 0 && header.height > 0;
}

bool ReadTextureLevelData(TextureInput &in, TextureLevelKind kind, int32_t dxtNumber,
                          const TextureLevelHeader &header, bool keep, std::vector<uint8_t> &bytes) {
  bytes.clear();
  const uint32_t width = header.width, height = header.height;
  if (kind == TextureLevelKind::Dxt) {
    if ((width % 4) != 0 || (height % 4) != 0) return false;
    // Blocks of 4 x 4 pixels, 8 bytes each for DXT1 and 16 otherwise: 256 x 128 takes 64 * 32 * 8
    // = 16384 bytes as DXT1.
    const uint64_t expected = uint64_t(width / 4) * (height / 4) * (dxtNumber == 1 ? 8 : 16);
    const uint32_t length = header.length;
    if (length > in.Remaining()) return false;
    if (!header.lzo && length != expected) return false;
    if (!keep) return in.Skip(length);
    std::vector<uint8_t> stored(length);
    if (!in.Bytes(stored.data(), length)) return false;
    if (!header.lzo) {
      bytes.swap(stored);
      return true;
    }
    // LZO1X expands at most about 255 times (long runs).
    if (expected > uint64_t(length) * 256 + 64) return false;
    bytes.assign(size_t(expected), 0);
    size_t produced = 0;
    if (LzoDecode(stored.data(), stored.size(), bytes.data(), bytes.size(), produced) != LzoDecodeOk ||
        produced != expected) {
      bytes.clear();
      return false;
    }
    return true;
  }
  // 16-bit levels: the stored length is not needed, the LZSS data ends with
  // its checksum.
  if (!in.Lzss(bytes, uint64_t(width) * height * 2)) return false;
  // Even an unwanted level has to be decoded, because only decoding finds where it ends.
  if (!keep) bytes.clear();
  return true;
}

bool ReadTextureIndexLevel(TextureInput &in, uint32_t &width, uint32_t &height, std::vector<uint8_t> &indices,
                           bool &end) {
  end = false;
  uint16_t a = 0, b = 0;
  if (!in.U16(a) || !in.U16(b)) return false;
  if (a == 0 && b == 0) {
    end = true;
    return true;
  }
  uint32_t length = 0;
  // The marker pair stands where the sizes would be; the real sizes follow it and the indices are
  // LZSS data instead of run-length packets.
  if (a == PacPaletteMarker1 && b == PacPaletteMarker2) {
    if (!in.U16(a) || !in.U16(b) || !in.U24(length)) return false;
    width = a, height = b;
    if (width == 0 || height == 0) return false;
    return in.Lzss(indices, uint64_t(width) * height);
  }
  width = a, height = b;
  if (!in.U24(length) || width == 0 || height == 0 || length > in.Remaining()) return false;
  uint64_t size = uint64_t(width) * height;
  // A two-byte packet expands to at most 128 bytes.
  if (size > uint64_t(length) * 64 + 128) return false;
  std::vector<uint8_t> packed(length);
  // The whole stored length is taken at once, so the stream stands after the level even if the
  // packets fill it early.
  if (!in.Bytes(packed.data(), length)) return false;
  indices.assign(size_t(size), 0);
  size_t out = 0, pos = 0;
  while (out < indices.size()) {
    if (pos >= packed.size()) return false;
    uint8_t packet = packed[pos++];
    if (packet & 0x80) {
      if (pos >= packed.size()) return false;
      uint8_t v = packed[pos++];
      // A set top bit repeats one byte: 83 05 (hex) writes four fives. A run past the end of the
      // level is cut short, while a literal packet that is too long fails.
      size_t n = std::min<size_t>((packet & 0x7F) + 1, indices.size() - out);
      std::memset(indices.data() + out, v, n);
      out += n;
    } else {
      // A clear top bit copies literals: 02 is followed by three bytes.
      size_t n = size_t(packet) + 1;
      if (n > packed.size() - pos || n > indices.size() - out) return false;
      std::memcpy(indices.data() + out, packed.data() + pos, n);
      pos += n;
      out += n;
    }
  }
  return true;
}

} // namespace TextureFile
