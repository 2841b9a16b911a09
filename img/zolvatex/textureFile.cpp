#include "img/zolvatex/textureFile.hpp"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <vector>

#include "El/QStream/lzoCompress.hpp"
#include "El/QStream/qstream.hpp"
#include "El/QStream/ssCompress.hpp"
#include "El/QStream/streamCodecSource.hpp"
#include "img/zolvatex/palette.hpp"
#include "img/zolvatex/pixelFormats.hpp"

namespace zolvatex {

namespace {

// ---- output helpers ----

void PutU16(QOStream &out, uint32_t v) {
  uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  out.Write(b, 2);
}
void PutU24(QOStream &out, uint32_t v) {
  uint8_t b[3] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)};
  out.Write(b, 3);
}
void PutU32(QOStream &out, uint32_t v) {
  uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  out.Write(b, 4);
}
void PutTag(QOStream &out, uint32_t name, const void *payload, uint32_t length) {
  PutU32(out, PacTagMarker);
  PutU32(out, name);
  PutU32(out, length);
  if (length > 0) out.Write(payload, length);
}
void PutTagU32(QOStream &out, uint32_t name, uint32_t value) {
  uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  PutTag(out, name, b, 4);
}

constexpr uint32_t MaxU24 = 0xFFFFFF;

// One level: header and data. The stored length is a 24-bit field; data
// that does not fit cannot be described and fails the level.
bool PutLevel(QOStream &out, uint32_t width, uint32_t height, const std::vector<uint8_t> &data) {
  if (data.size() > MaxU24 || (width & 0x7FFF) > 0x7FFF || height > 0xFFFF) return false;
  PutU16(out, width);
  PutU16(out, height);
  PutU24(out, uint32_t(data.size()));
  if (!data.empty()) out.Write(data.data(), uint32_t(data.size()));
  return true;
}

enum class AlphaKind { Test, Blend, Either };

using LevelEncoder = std::function<bool(Picture &level, QOStream &out)>;

struct WriterSetup {
  uint16_t code;        // 0: no format code (palette file)
  int32_t minSide;
  AlphaKind alphaKind;
  bool palette;         // palette file: no maximum colour, no swizzle
  std::function<bool(Picture &)> prepare; // after the maximum colour; false fails
  LevelEncoder encode;
};

std::array<int32_t, 4> SwizzleCodes(const TextureHints &hints) {
  return {int32_t(hints._channelSwizzle[0]), int32_t(hints._channelSwizzle[1]), int32_t(hints._channelSwizzle[2]),
          int32_t(hints._channelSwizzle[3])};
}

int32_t WriteTexture(Picture &picture, QOStream &out, const TextureHints &hints, const WriterSetup &setup) {
  picture.MakePixels();
  if (!picture.HasPixels() || picture.Width() <= 0 || picture.Height() <= 0) return -1;
  if (!setup.palette) {
    picture.ApplyMaximumColour();
    if (hints._enableDynRange) picture.WarnPrecision();
  }
  if (setup.prepare && !setup.prepare(picture)) return -1;

  if (setup.code != 0) PutU16(out, setup.code);

  uint32_t average = hints._enableDynRange ? picture.AverageColourLinear() : picture.AverageColour();
  PutTagU32(out, PacTagAVGC, average);
  PutTagU32(out, PacTagMAXC, picture.MaximumColour());

  bool someTranslucent = false, onlyZeroOrFull = true;
  const uint32_t *p = picture.Pixels();
  for (size_t i = 0, n = picture.PixelCount(); i < n; ++i) {
    uint32_t a = ArgbA(p[i]);
    if (a < 240) someTranslucent = true;
    if (a != 0 && a != 255) onlyZeroOrFull = false;
  }
  if (someTranslucent) {
    uint32_t flag = PacFlagAlphaTest;
    if (setup.alphaKind == AlphaKind::Blend ||
        (setup.alphaKind == AlphaKind::Either && !onlyZeroOrFull))
      flag = PacFlagAlphaBlend;
    PutTagU32(out, PacTagFLAG, flag);
  }
  std::array<int32_t, 4> swizzle = SwizzleCodes(hints);
  // A palette file never applies the swizzle, so it never records one.
  if (!setup.palette && hints._virtualSwizzle && !hints.IdentitySwizzle()) {
    uint8_t codes[4] = {uint8_t(swizzle[0]), uint8_t(swizzle[1]), uint8_t(swizzle[2]), uint8_t(swizzle[3])};
    PutTag(out, PacTagSWIZ, codes, 4);
  }
  if (!picture.ProcText().empty())
    PutTag(out, PacTagPROC, picture.ProcText().data(), uint32_t(picture.ProcText().size()));

  uint32_t offsetsPos = out.TellP();
  std::array<uint32_t, PacOffsetCount> offsets;
  offsets.fill(0xFFFFFFFFu);
  PutTag(out, PacTagOFFS, offsets.data(), sizeof(offsets));

  // Palette: count, then blue, green, red of each entry.
  int32_t count = setup.palette ? std::clamp(picture.PaletteCount(), 0, 256) : 0;
  PutU16(out, uint32_t(count));
  for (int32_t i = 0; i < count; ++i) {
    uint32_t c = picture.Palette()[i];
    uint8_t bgr[3] = {uint8_t(ArgbB(c)), uint8_t(ArgbG(c)), uint8_t(ArgbR(c))};
    out.Write(bgr, 3);
  }

  offsets.fill(0);
  for (int32_t level = 0;; ++level) {
    Picture copy = picture;
    copy.ApplyMipmapFilter(level, hints);
    if (!setup.palette) copy.ApplySwizzle(swizzle);
    offsets[size_t(level)] = out.TellP();
    if (!setup.encode(copy, out)) return -1;
    if (level + 1 >= PacMaxLevels) break;
    int32_t w = picture.Width(), h = picture.Height();
    if ((w & 1) || (h & 1) || w / 2 < setup.minSide || h / 2 < setup.minSide) break;
    if (!picture.Halve(hints)) break;
  }

  uint8_t terminator[6] = {0, 0, 0, 0, 0, 0};
  out.Write(terminator, 6);
  uint32_t end = out.TellP();
  out.SeekP(offsetsPos + 12);
  for (uint32_t o : offsets) PutU32(out, o);
  out.SeekP(end);
  return out.Failed() ? -1 : 0;
}

// ---- level encoders ----

template <class Convert> LevelEncoder Encode16(Convert convert) {
  return [convert](Picture &level, QOStream &out) {
    level.MakePixels();
    size_t n = level.PixelCount();
    std::vector<uint8_t> raw(n * 2);
    const uint32_t *p = level.Pixels();
    for (size_t i = 0; i < n; ++i) {
      uint16_t v = convert(p[i]);
      raw[2 * i] = uint8_t(v);
      raw[2 * i + 1] = uint8_t(v >> 8);
    }
    std::vector<uint8_t> packed = LzssEncodeBlock(raw.data(), raw.size(), LzssChecksum::SignedBytes);
    return PutLevel(out, uint32_t(level.Width()), uint32_t(level.Height()), packed);
  };
}

LevelEncoder EncodeDxt(DxtKind kind, DxtErrorMetric metric) {
  return [kind, metric](Picture &level, QOStream &out) {
    level.MakePixels();
    int32_t w = level.Width(), h = level.Height();
    if (w <= 0 || h <= 0 || (w % 4) != 0 || (h % 4) != 0) return false;
    Picture prepared;
    const Picture *source = &level;
    if (kind == DxtKind::DXT1) {
      prepared = PrepareDxt1Alpha(level);
      source = &prepared;
    }
    std::vector<uint8_t> blocks(DxtLevelBytes(kind, w, h));
    if (!EncodeDxtLevel(kind, source->Pixels(), w, h, metric, blocks.data())) return false;
    if (w > 255) {
      std::vector<uint8_t> packed;
      if (LzoCompress(blocks.data(), blocks.size(), packed) && packed.size() < blocks.size())
        return PutLevel(out, uint32_t(w) | PacLzoWidthFlag, uint32_t(h), packed);
    }
    return PutLevel(out, uint32_t(w), uint32_t(h), blocks);
  };
}

bool EncodePaletteLevel(Picture &level, QOStream &out) {
  MapToPalette(level);
  if (!level.HasIndices()) return false;
  std::vector<uint8_t> packed =
      LzssEncodeBlock(level.Indices(), level.PixelCount(), LzssChecksum::SignedBytes);
  PutU16(out, PacPaletteMarker1);
  PutU16(out, PacPaletteMarker2);
  return PutLevel(out, uint32_t(level.Width()), uint32_t(level.Height()), packed);
}

} // namespace

int32_t WriteTextureARGB1555(Picture &picture, QOStream &out, const TextureHints &hints) {
  return WriteTexture(picture, out, hints,
                      {PacCodeARGB1555, 1, AlphaKind::Test, false, nullptr, Encode16(ArgbToArgb1555)});
}

int32_t WriteTextureARGB4444(Picture &picture, QOStream &out, const TextureHints &hints) {
  return WriteTexture(picture, out, hints,
                      {PacCodeARGB4444, 1, AlphaKind::Either, false, nullptr, Encode16(ArgbToArgb4444)});
}

int32_t WriteTextureAI88(Picture &picture, QOStream &out, const TextureHints &hints) {
  return WriteTexture(picture, out, hints,
                      {PacCodeAI88, 1, AlphaKind::Either, false, nullptr, Encode16(ArgbToAi88)});
}

int32_t WriteTextureDXT1(Picture &picture, QOStream &out, const TextureHints &hints) {
  return WriteTexture(picture, out, hints,
                      {PacCodeDXT1, 4, AlphaKind::Test, false, nullptr, EncodeDxt(DxtKind::DXT1, hints.Metric())});
}

int32_t WriteTextureDXT2to5(Picture &picture, QOStream &out, const TextureHints &hints, DxtKind kind) {
  if (kind == DxtKind::DXT1) return -1;
  auto prepare = [kind](Picture &p) {
    if (kind == DxtKind::DXT2 || kind == DxtKind::DXT4) p.Premultiply();
    else p.Unpremultiply();
    return true;
  };
  return WriteTexture(picture, out, hints,
                      {PacCodeDXT(kind), 4, AlphaKind::Blend, false, prepare, EncodeDxt(kind, hints.Metric())});
}

int32_t WriteTextureP8(Picture &picture, QOStream &out, const TextureHints &hints) {
  auto prepare = [](Picture &p) {
    if (p.PaletteCount() <= 0) BuildPalette(p);
    MapToPalette(p);
    // A palette error fails this picture only.
    return SortPalette(p);
  };
  return WriteTexture(picture, out, hints, {0, 1, AlphaKind::Test, true, prepare, EncodePaletteLevel});
}

// ---- readers ----

namespace {

class PacInput {
public:
  explicit PacInput(QIStream &in) : _in(in) {}

  uint32_t Position() const { return _in.TellG(); }
  uint32_t Remaining() const {
    uint32_t size = _in.DataSize(), pos = _in.TellG();
    return pos < size ? size - pos : 0;
  }
  void Seek(uint32_t pos) { _in.SeekG(pos); }
  bool Bytes(void *dst, uint32_t n) {
    if (n > Remaining()) return false;
    return n == 0 || _in.Read(dst, int(n)) == int(n);
  }
  bool Skip(uint32_t n) {
    if (n > Remaining()) return false;
    _in.SeekG(_in.TellG() + n);
    return true;
  }
  bool U16(uint16_t &v) {
    uint8_t b[2];
    if (!Bytes(b, 2)) return false;
    v = uint16_t(b[0] | (b[1] << 8));
    return true;
  }
  bool U24(uint32_t &v) {
    uint8_t b[3];
    if (!Bytes(b, 3)) return false;
    v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16);
    return true;
  }
  bool U32(uint32_t &v) {
    uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    return true;
  }

  // size bytes of LZSS data (signed-byte checksum) from the current
  // position; the stream is left after the checksum. The size is checked
  // against what the remaining data could possibly expand to.
  bool Lzss(std::vector<uint8_t> &out, uint64_t size) {
    // A flag byte and 8 references of 2 bytes give at most 8 x 18 bytes.
    if (size > INT32_MAX || size > (uint64_t(Remaining()) * 144) / 17 + 144) return false;
    out.assign(size_t(size), 0);
    if (size == 0) return true;
    static thread_local LzssRing ring;
    QIStreamCodecSource source(_in);
    return LzssDecodeStream(ring, out.data(), int32_t(size), source, LzssChecksum::SignedBytes);
  }

  QIStream &Stream() { return _in; }

private:
  QIStream &_in;
};

struct PacTags {
  uint32_t average = 0;
  uint32_t maximum = 0xFFFFFFFF;
  std::string proc;
  bool hasSwizzle = false;
  uint8_t swizzle[4] = {0, 1, 2, 3};
};

// The tagged blocks; the first 4 bytes that are not the marker end them
// and are stepped back over.
bool ReadTags(PacInput &in, PacTags &tags) {
  for (;;) {
    uint32_t pos = in.Position();
    uint32_t marker;
    if (!in.U32(marker) || marker != PacTagMarker) {
      in.Seek(pos);
      return true;
    }
    uint32_t name, length;
    if (!in.U32(name) || !in.U32(length) || length > in.Remaining()) return false;
    if (name == PacTagAVGC && length == 4) {
      in.U32(tags.average);
    } else if (name == PacTagMAXC && length == 4) {
      in.U32(tags.maximum);
      if (tags.maximum < 0x01000000) tags.maximum |= 0xFF000000;
    } else if (name == PacTagSWIZ && length == 4) {
      in.Bytes(tags.swizzle, 4);
      tags.hasSwizzle = true;
    } else if (name == PacTagPROC) {
      tags.proc.assign(length, '\0');
      if (!in.Bytes(tags.proc.data(), length)) return false;
    } else if (!in.Skip(length)) {
      return false;
    }
  }
}

// Palette count (at most 256) and its entries; keeps them when asked.
bool ReadPalette(PacInput &in, Picture *keep) {
  uint16_t count;
  if (!in.U16(count) || count > 256) return false;
  if (!keep) return in.Skip(uint32_t(count) * 3);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t bgr[3];
    if (!in.Bytes(bgr, 3)) return false;
    uint32_t c = MakeArgb(0, bgr[2], bgr[1], bgr[0]);
    keep->Palette()[i] = c == PaletteTransparentKey ? c : c | 0xFF000000;
  }
  keep->SetPaletteCount(count);
  return true;
}

void ApplyTags(Picture &picture, const PacTags &tags) {
  picture.SetAverageColour(tags.average);
  picture.SetMaximumColour(tags.maximum);
  picture.SetProcText(tags.proc);
}

// Undoes a recorded swizzle for the channels that were taken from a
// channel; channels made of the constant keep the stored value.
void UndoSwizzle(Picture &picture, const PacTags &tags) {
  if (!tags.hasSwizzle) return;
  // source channel -> code that reads it back from the stored pixel
  std::array<int32_t, 4> inverse = {0, 1, 2, 3};
  bool identity = true;
  for (int stored = 0; stored < 4; ++stored) {
    uint8_t code = tags.swizzle[stored];
    if (code <= 7) {
      inverse[code & 3] = stored + (code >= 4 ? 4 : 0);
    }
    if (code != stored) identity = false;
  }
  if (!identity) picture.ApplySwizzle(inverse);
}

enum class LevelKind { Argb1555, Argb4444, Ai88, Dxt };

LevelKind KindOfCode(uint16_t code, DxtKind &dxt, bool &known) {
  known = true;
  switch (code) {
  case PacCodeARGB1555: return LevelKind::Argb1555;
  case PacCodeARGB4444: return LevelKind::Argb4444;
  case PacCodeAI88: return LevelKind::Ai88;
  default:
    if (code >= 0xFF01 && code <= 0xFF05) {
      dxt = DxtKind(code - 0xFF00);
      return LevelKind::Dxt;
    }
    known = false;
    return LevelKind::Argb4444;
  }
}

// Reads one level's data (after its width, height and length) and, when
// decode is set, turns it into the picture's pixels.
bool ReadLevelData(PacInput &in, LevelKind kind, DxtKind dxt, uint32_t width, uint32_t height, bool lzo,
                   uint32_t length, bool decode, Picture &picture) {
  if (kind == LevelKind::Dxt) {
    if ((width % 4) != 0 || (height % 4) != 0) return false;
    uint64_t expected = DxtLevelBytes(dxt, int32_t(width), int32_t(height));
    if (length > in.Remaining()) return false;
    if (!lzo && length != expected) return false;
    if (!decode) return in.Skip(length);
    std::vector<uint8_t> stored(length);
    if (!in.Bytes(stored.data(), length)) return false;
    std::vector<uint8_t> blocks;
    if (lzo) {
      // LZO1X expands at most about 255 times (long runs).
      if (expected > uint64_t(length) * 256 + 64) return false;
      blocks.assign(size_t(expected), 0);
      size_t produced = 0;
      if (LzoDecode(stored.data(), stored.size(), blocks.data(), blocks.size(), produced) != LzoDecodeOk ||
          produced != expected)
        return false;
    } else {
      blocks.swap(stored);
    }
    picture.Create(int32_t(width), int32_t(height));
    if (!DecodeDxtLevel(dxt, blocks.data(), int32_t(width), int32_t(height), picture.Pixels())) return false;
    picture.SetPremultiplied(dxt == DxtKind::DXT2 || dxt == DxtKind::DXT4);
    return true;
  }
  // 16-bit levels: the stored length is not needed, the LZSS data ends
  // with its checksum.
  std::vector<uint8_t> raw;
  if (!in.Lzss(raw, uint64_t(width) * height * 2)) return false;
  if (!decode) return true;
  picture.Create(int32_t(width), int32_t(height));
  uint32_t *p = picture.Pixels();
  for (size_t i = 0, n = picture.PixelCount(); i < n; ++i) {
    uint16_t v = uint16_t(raw[2 * i] | (raw[2 * i + 1] << 8));
    switch (kind) {
    case LevelKind::Argb1555: p[i] = Argb1555ToArgb(v); break;
    case LevelKind::Ai88: p[i] = Ai88ToArgb(v); break;
    default: p[i] = Argb4444ToArgb(v); break;
    }
  }
  return true;
}

// Levels of a file with a known layout, up to the wanted one. For the
// legacy form (tolerant), a failure after some level decoded keeps that
// level.
int32_t ReadLevels(PacInput &in, LevelKind kind, DxtKind dxt, int32_t wanted, const PacTags &tags,
                   Picture &picture, bool tolerant) {
  bool decodedAny = false;
  for (int32_t level = 0;; ++level) {
    uint16_t w = 0, h = 0;
    uint32_t length = 0;
    bool ok = in.U16(w) && in.U16(h);
    if (ok && w == 0 && h == 0) break;
    ok = ok && in.U24(length);
    bool lzo = kind == LevelKind::Dxt && (w & PacLzoWidthFlag) != 0;
    uint32_t width = w & 0x7FFF, height = h;
    ok = ok && width > 0 && height > 0;
    // The legacy form keeps every level it decodes, the coded form only
    // the wanted one.
    bool decode = tolerant || level >= wanted;
    Picture next;
    ok = ok && ReadLevelData(in, kind, dxt, width, height, lzo, length, decode, next);
    if (!ok) {
      if (tolerant && decodedAny) break;
      picture = Picture();
      return -1;
    }
    if (decode) {
      picture = std::move(next);
      decodedAny = true;
    }
    if (level >= wanted) {
      ApplyTags(picture, tags);
      UndoSwizzle(picture, tags);
      return 0;
    }
  }
  if (tolerant && !decodedAny) {
    picture = Picture();
    return -1;
  }
  if (decodedAny) {
    ApplyTags(picture, tags);
    UndoSwizzle(picture, tags);
  } else {
    picture = Picture();
  }
  return 1;
}

// Palette index levels of a legacy ".pac": with the marker, LZSS data of
// w x h bytes; without it, packet run-length data.
bool ReadIndexLevel(PacInput &in, uint32_t &width, uint32_t &height, std::vector<uint8_t> &indices, bool &end) {
  end = false;
  uint16_t a = 0, b = 0;
  if (!in.U16(a) || !in.U16(b)) return false;
  if (a == 0 && b == 0) {
    end = true;
    return true;
  }
  uint32_t length = 0;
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
  if (!in.Bytes(packed.data(), length)) return false;
  indices.assign(size_t(size), 0);
  size_t out = 0, pos = 0;
  while (out < indices.size()) {
    if (pos >= packed.size()) return false;
    uint8_t packet = packed[pos++];
    if (packet & 0x80) {
      if (pos >= packed.size()) return false;
      uint8_t v = packed[pos++];
      size_t n = std::min<size_t>((packet & 0x7F) + 1, indices.size() - out);
      std::memset(indices.data() + out, v, n);
      out += n;
    } else {
      size_t n = size_t(packet) + 1;
      if (n > packed.size() - pos || n > indices.size() - out) return false;
      std::memcpy(indices.data() + out, packed.data() + pos, n);
      pos += n;
      out += n;
    }
  }
  return true;
}

} // namespace

int32_t ReadTextureFile(Picture &picture, QIStream &in, int32_t level) {
  picture = Picture();
  PacInput input(in);
  uint16_t code;
  if (level < 0 || !input.U16(code)) return -1;
  DxtKind dxt = DxtKind::DXT1;
  bool known;
  LevelKind kind = KindOfCode(code, dxt, known);
  if (!known) return -1;
  PacTags tags;
  if (!ReadTags(input, tags) || !ReadPalette(input, nullptr)) return -1;
  return ReadLevels(input, kind, dxt, level, tags, picture, false);
}

int32_t ReadLegacyPaa(Picture &picture, QIStream &in, int32_t level) {
  picture = Picture();
  if (level < 0) return -1;
  in.SeekG(0);
  PacInput input(in);
  PacTags tags;
  if (!ReadTags(input, tags) || !ReadPalette(input, nullptr)) return -1;
  return ReadLevels(input, LevelKind::Argb4444, DxtKind::DXT1, level, tags, picture, true);
}

int32_t ReadLegacyPac(Picture &picture, QIStream &in, int32_t level) {
  picture = Picture();
  if (level < 0) return -1;
  in.SeekG(0);
  PacInput input(in);
  PacTags tags;
  Picture palette;
  if (!ReadTags(input, tags) || !ReadPalette(input, &palette)) return -1;
  for (int32_t i = 0;; ++i) {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> indices;
    bool end;
    if (!ReadIndexLevel(input, width, height, indices, end)) return -1;
    if (end) return 1;
    if (i < level) continue;
    picture.SetEmpty(int32_t(width), int32_t(height));
    picture.CreateIndices();
    std::memcpy(picture.Indices(), indices.data(), indices.size());
    std::copy_n(palette.Palette(), 256, picture.Palette());
    picture.SetPaletteCount(palette.PaletteCount());
    ApplyTags(picture, tags);
    return 0;
  }
}

} // namespace zolvatex
