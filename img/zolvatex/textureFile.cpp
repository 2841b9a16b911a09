/*
 * Writes and reads texture files as tags, an optional palette and a chain of halved levels. All
 * writers go through WriteTexture, which takes a WriterSetup describing the format, writes a
 * placeholder offset table, encodes each level from a copy of the picture while halving the
 * picture itself, and finally patches the table. Files with a format code and legacy PAA files are
 * read by ReadLevels, which differs for the two in how it treats damage; legacy PAC files keep
 * their indices and have a loop of their own.
 */
#include "img/zolvatex/textureFile.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "El/QStream/lzoCompress.hpp"
#include "El/QStream/qstream.hpp"
#include "El/QStream/ssCompress.hpp"
#include "img/TextureFile/textureFileReader.hpp"
#include "img/zolvatex/palette.hpp"
#include "img/zolvatex/pictureFormats.hpp"
#include "img/zolvatex/pixelFormats.hpp"

namespace zolvatex {

namespace {

// ---- output helpers ----

void PutU16(QOStream &out, uint32_t v) {
  // Low byte first; bits above the field are dropped, so callers check ranges beforehand.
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
  // A tag is marker, name and payload length, four bytes each, then the payload. WriteTexture
  // relies on these 12 bytes when it patches the offsets.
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
  // Tested before the first write, so a refused level leaves no partial header.
  if (data.size() > MaxU24 || (width & 0x7FFF) > 0x7FFF || height > 0xFFFF) return false;
  PutU16(out, width);
  PutU16(out, height);
  PutU24(out, uint32_t(data.size()));
  if (!data.empty()) out.Write(data.data(), uint32_t(data.size()));
  return true;
}

// Chooses the FLAG tag of a translucent picture: Test and Blend are fixed, Either takes blending
// only when some alpha is neither 0 nor 255.
enum class AlphaKind { Test, Blend, Either };

using LevelEncoder = std::function<bool(Picture &level, QOStream &out)>;

// What differs between formats. prepare changes the picture itself, once, before it is measured;
// encode receives a throwaway copy of each level, appends it to the stream and returns false to
// fail the whole texture.
struct WriterSetup {
  uint16_t code;        // 0: no format code (palette file)
  // Smallest side level 0 may have, and also where the halving stops.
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

// Uses the picture up: on return it has been prepared and halved down to the last level. A failure
// can leave part of a file in the stream, so the caller must discard the output.
PictureResult WriteTexture(Picture &picture, QOStream &out, const TextureHints &hints, const WriterSetup &setup) {
  picture.MakePixels();
  if (!picture.HasPixels() || picture.Width() <= 0 || picture.Height() <= 0)
    return PictureResult::Failed("The picture has no pixels");
  if (!setup.palette) {
    picture.ApplyMaximumColour();
    if (hints._enableDynRange) picture.WarnPrecision();
  }
  // Runs before the tags are written, because premultiplying or mapping to a palette changes the
  // colours that the average and the maximum describe.
  if (setup.prepare && !setup.prepare(picture)) return PictureResult::Failed("The picture cannot take this format");
  // Block formats encode 4 x 4 texels at a time: a smaller level 0 has no block.
  if (picture.Width() < setup.minSide || picture.Height() < setup.minSide)
    return PictureResult::Failed("the picture is " + std::to_string(picture.Width()) + " x " +
                                 std::to_string(picture.Height()) + ", a DXT texture needs sides of " +
                                 std::to_string(setup.minSide) + " or more");

  // Without a code the file begins directly with its tags, which is how ReadLegacyPac reads it.
  if (setup.code != 0) PutU16(out, setup.code);

  // Must be taken before the level loop, which shrinks the picture.
  uint32_t average = hints._enableDynRange ? picture.AverageColourLinear() : picture.AverageColour();
  PutTagU32(out, PacTagAVGC, average);
  PutTagU32(out, PacTagMAXC, picture.MaximumColour());

  // Alpha from 240 to 254 does not count as translucent but still rules out a plain test. With
  // Either, alphas 0 and 255 give the test flag, 0 and 250 give blending, and 250 alone writes no
  // flag.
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

  // Start of the tag, remembered for patching; the level positions are not known yet.
  uint32_t offsetsPos = out.TellP();
  std::array<uint32_t, PacOffsetCount> offsets;
  // Placeholder values; the table has its final size from the start, so patching it moves nothing.
  offsets.fill(0xFFFFFFFFu);
  PutTag(out, PacTagOFFS, offsets.data(), sizeof(offsets));

  // Palette: count, then blue, green, red of each entry.
  int32_t count = setup.palette ? std::clamp(picture.PaletteCount(), 0, 256) : 0;
  // Written as 0 for files without a palette too, since the readers expect the field in every
  // file.
  PutU16(out, uint32_t(count));
  for (int32_t i = 0; i < count; ++i) {
    uint32_t c = picture.Palette()[i];
    uint8_t bgr[3] = {uint8_t(ArgbB(c)), uint8_t(ArgbG(c)), uint8_t(ArgbR(c))};
    out.Write(bgr, 3);
  }

  // Slots of levels that are never written stay 0.
  offsets.fill(0);
  for (int32_t level = 0;; ++level) {
    // Filter and swizzle touch only the copy. Applied to the picture, they would pile up from
    // level to level, as each one is halved from the last.
    Picture copy = picture;
    copy.ApplyMipmapFilter(level, hints);
    if (!setup.palette) copy.ApplySwizzle(swizzle);
    // Taken before encoding, so in a palette file it points at the two markers ahead of the level
    // header. PacMaxLevels must not exceed PacOffsetCount, or this index would leave the array.
    offsets[size_t(level)] = out.TellP();
    if (!setup.encode(copy, out)) return PictureResult::Failed("Level " + std::to_string(level) + " cannot be encoded");
    if (level + 1 >= PacMaxLevels) break;
    int32_t w = picture.Width(), h = picture.Height();
    // Ends the chain at an odd side or before a side falls below the minimum: 16 x 8 with minimum
    // 4 gives 16 x 8 and 8 x 4, while 8 x 2 with minimum 1 gives 8 x 2 and 4 x 1.
    if ((w & 1) || (h & 1) || w / 2 < setup.minSide || h / 2 < setup.minSide) break;
    if (!picture.Halve(hints)) break;
  }

  // Stands where the next level header would begin, with zero width and height.
  uint8_t terminator[6] = {0, 0, 0, 0, 0, 0};
  out.Write(terminator, 6);
  uint32_t end = out.TellP();
  // Skips the marker, name and length of the OFFS tag to reach its payload.
  out.SeekP(offsetsPos + 12);
  for (uint32_t o : offsets) PutU32(out, o);
  // Back to the end, so that anything the caller writes next follows the texture.
  out.SeekP(end);
  // Single writes are not checked; a stream error shows up here.
  return out.Failed() ? PictureResult::Failed("The output stream failed") : PictureResult::Done();
}

// ---- level encoders ----

template <class Convert> LevelEncoder Encode16(Convert convert) {
  // Converts each pixel to a 16-bit texel, low byte first (0x8001 becomes 01 80), and packs the
  // level whatever its size. The length in the level header is the packed one.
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

// Returns an encoder that stores blocks plain or, for wide levels, LZO-packed.
LevelEncoder EncodeDxt(DxtKind kind, DxtErrorMetric metric) {
  return [kind, metric](Picture &level, QOStream &out) {
    level.MakePixels();
    int32_t w = level.Width(), h = level.Height();
    // Whole blocks only. Power-of-two sides stay multiples of 4 down to 4, but 12 x 12 would halve
    // to 6 x 6 and be refused here, failing the texture.
    if (w <= 0 || h <= 0 || (w % 4) != 0 || (h % 4) != 0) return false;
    Picture prepared;
    const Picture *source = &level;
    // DXT1 encodes from an adjusted picture; prepared is declared outside this block because
    // source points to it until the encoding is done.
    if (kind == DxtKind::DXT1) {
      prepared = PrepareDxt1Alpha(level);
      source = &prepared;
    }
    std::vector<uint8_t> blocks(DxtLevelBytes(kind, w, h));
    if (!EncodeDxtLevel(kind, source->Pixels(), w, h, metric, blocks.data())) return false;
    // Levels up to 255 wide are never packed. Wider ones are packed only if that makes them
    // smaller, and the flag in the width field tells the reader; otherwise the plain blocks follow
    // below.
    if (w > 255) {
      std::vector<uint8_t> packed;
      if (LzoCompress(blocks.data(), blocks.size(), packed, DxtLzoLevel) && packed.size() < blocks.size())
        return PutLevel(out, uint32_t(w) | PacLzoWidthFlag, uint32_t(h), packed);
    }
    return PutLevel(out, uint32_t(w), uint32_t(h), blocks);
  };
}

bool EncodePaletteLevel(Picture &level, QOStream &out) {
  // Indices are made anew for each level, as the mipmap filter may have changed the colours of
  // this copy.
  MapToPalette(level);
  if (!level.HasIndices()) return false;
  std::vector<uint8_t> packed =
      LzssEncodeBlock(level.Indices(), level.PixelCount(), LzssChecksum::SignedBytes);
  PutU16(out, PacPaletteMarker1);
  PutU16(out, PacPaletteMarker2);
  return PutLevel(out, uint32_t(level.Width()), uint32_t(level.Height()), packed);
}

} // namespace

// One alpha bit cannot hold partial transparency, so a translucent picture is flagged for the
// alpha test.
PictureResult WriteTextureARGB1555(Picture &picture, QOStream &out, const TextureHints &hints) {
  return WriteTexture(picture, out, hints,
                      {PacCodeARGB1555, 1, AlphaKind::Test, false, nullptr, Encode16(ArgbToArgb1555)});
}

// Four alpha bits can hold partial transparency, so the pixels decide between test and blending.
PictureResult WriteTextureARGB4444(Picture &picture, QOStream &out, const TextureHints &hints) {
  return WriteTexture(picture, out, hints,
                      {PacCodeARGB4444, 1, AlphaKind::Either, false, nullptr, Encode16(ArgbToArgb4444)});
}

PictureResult WriteTextureAI88(Picture &picture, QOStream &out, const TextureHints &hints) {
  return WriteTexture(picture, out, hints,
                      {PacCodeAI88, 1, AlphaKind::Either, false, nullptr, Encode16(ArgbToAi88)});
}

PictureResult WriteTextureDXT1(Picture &picture, QOStream &out, const TextureHints &hints) {
  return WriteTexture(picture, out, hints,
                      {PacCodeDXT1, 4, AlphaKind::Test, false, nullptr, EncodeDxt(DxtKind::DXT1, hints.Metric())});
}

PictureResult WriteTextureDXT2to5(Picture &picture, QOStream &out, const TextureHints &hints, DxtKind kind) {
  if (kind == DxtKind::DXT1) return PictureResult::Failed("DXT1 has a writer of its own");
  // DXT2 and DXT4 hold colours multiplied by alpha, DXT3 and DXT5 plain ones; ReadLevel marks
  // decoded pictures by the same rule.
  auto prepare = [kind](Picture &p) {
    if (kind == DxtKind::DXT2 || kind == DxtKind::DXT4) p.Premultiply();
    else p.Unpremultiply();
    return true;
  };
  return WriteTexture(picture, out, hints,
                      {PacCodeDXT(kind), 4, AlphaKind::Blend, false, prepare, EncodeDxt(kind, hints.Metric())});
}

PictureResult WriteTextureP8(Picture &picture, QOStream &out, const TextureHints &hints) {
  auto prepare = [](Picture &p) {
    // A palette the picture already has is kept; one is built only when there is none.
    if (p.PaletteCount() <= 0) BuildPalette(p);
    MapToPalette(p);
    // A palette error fails this picture only.
    return SortPalette(p);
  };
  return WriteTexture(picture, out, hints, {0, 1, AlphaKind::Test, true, prepare, EncodePaletteLevel});
}

// ---- readers ----

namespace {

// Call it after the decoded level has been moved into the picture, as that move replaces the whole
// object.
void ApplyTags(Picture &picture, const TextureTags &tags) {
  picture.SetAverageColour(tags.average);
  picture.SetMaximumColour(tags.maximum);
  picture.SetProcText(tags.proc);
}

// Undoes a recorded swizzle for the channels that were taken from a
// channel; channels made of the constant keep the stored value.
void UndoSwizzle(Picture &picture, const TextureTags &tags) {
  // Codes 0-3 took a channel, 4-7 took it inverted, higher ones are constants. Stored codes 1 0 2
  // 3 invert to 1 0 2 3; a 5 in slot 0 makes channel 1 read slot 0 inverted (code 4). If two slots
  // took the same channel, the later one wins; a channel no slot took reads its own slot.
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

// Reads one level's data (after its header) and, when decode is set, turns
// it into the picture's pixels.
bool ReadLevel(TextureInput &in, TextureLevelKind kind, int32_t dxtNumber, const TextureLevelHeader &header,
               bool decode, Picture &picture) {
  // A level decoded into a picture is held to the picture caps before its
  // data is allocated: compressed data may claim far more than it holds.
  if (decode && !PictureSizeAllowed(header.width, header.height)) return false;
  std::vector<uint8_t> data;
  // Called for unwanted levels too, because the next header lies behind this data.
  if (!ReadTextureLevelData(in, kind, dxtNumber, header, decode, data)) return false;
  if (!decode) return true;
  const int32_t width = int32_t(header.width), height = int32_t(header.height);
  picture.Create(width, height);
  if (kind == TextureLevelKind::Dxt) {
    DxtKind dxt = DxtKind(dxtNumber);
    if (!DecodeDxtLevel(dxt, data.data(), width, height, picture.Pixels())) return false;
    picture.SetPremultiplied(dxt == DxtKind::DXT2 || dxt == DxtKind::DXT4);
    return true;
  }
  // The remaining kinds hold two bytes per pixel, low byte first; every kind not named in the
  // switch is decoded as ARGB4444.
  uint32_t *p = picture.Pixels();
  for (size_t i = 0, n = picture.PixelCount(); i < n; ++i) {
    uint16_t v = uint16_t(data[2 * i] | (data[2 * i + 1] << 8));
    switch (kind) {
    case TextureLevelKind::Argb1555: p[i] = Argb1555ToArgb(v); break;
    case TextureLevelKind::Ai88: p[i] = Ai88ToArgb(v); break;
    default: p[i] = Argb4444ToArgb(v); break;
    }
  }
  return true;
}

// Levels of a file with a known layout, up to the wanted one. For the
// legacy form (tolerant), a failure after some level decoded keeps that
// level.
int32_t ReadLevels(TextureInput &in, TextureLevelKind kind, int32_t dxtNumber, int32_t wanted,
                   const TextureTags &tags, Picture &picture, bool tolerant) {
  // Returns 0 with the wanted level in picture, 1 when the levels end first, -1 on failure with an
  // empty picture. In the tolerant form a result of 1 still leaves the last decoded level in
  // picture: with two levels present and level 5 wanted, that is level 1.
  bool decodedAny = false;
  for (int32_t level = 0;; ++level) {
    TextureLevelHeader header;
    bool ok = ReadTextureLevelHeader(in, kind, header);
    if (ok && header.end) break;
    // The legacy form keeps every level it decodes, the coded form only
    // the wanted one.
    bool decode = tolerant || level >= wanted;
    // Decoded into a separate picture, so damage in this level cannot spoil the one kept from
    // before.
    Picture next;
    ok = ok && ReadLevel(in, kind, dxtNumber, header, decode, next);
    if (!ok) {
      // Leaves through the code after the loop, which finishes the kept level and returns 1.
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
  // A legacy file without a single level counts as damaged; a coded one merely lacks the wanted
  // level.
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

// The answer of a level read: 0 done, 1 levels ended, -1 failed.
PictureResult LevelsResult(int32_t result) {
  if (result == 0) return PictureResult::Done();
  if (result > 0) return PictureResult::NoSuchLevel();
  return PictureResult::Failed("Damaged texture file");
}

} // namespace

// Reads from where the stream stands, while the legacy readers rewind first. The leading code
// selects the texel kind.
PictureResult ReadTextureFile(Picture &picture, QIStream &in, int32_t level) {
  picture = Picture();
  TextureInput input(in);
  uint16_t code;
  if (level < 0 || !input.U16(code)) return LevelsResult(-1);
  TextureLevelKind kind;
  int32_t dxtNumber = 1;
  if (!TextureLevelKindOfCode(code, kind, dxtNumber)) return LevelsResult(-1);
  TextureTags tags;
  int32_t paletteCount = 0;
  // The palette is not kept, but it must be read to reach the first level.
  if (!ReadTextureTags(input, tags) || !ReadTexturePalette(input, nullptr, paletteCount)) return LevelsResult(-1);
  return LevelsResult(ReadLevels(input, kind, dxtNumber, level, tags, picture, false));
}

// There is no format code here, so the texels are taken as ARGB4444.
PictureResult ReadLegacyPaa(Picture &picture, QIStream &in, int32_t level) {
  picture = Picture();
  if (level < 0) return LevelsResult(-1);
  in.SeekG(0);
  TextureInput input(in);
  TextureTags tags;
  int32_t paletteCount = 0;
  if (!ReadTextureTags(input, tags) || !ReadTexturePalette(input, nullptr, paletteCount)) return LevelsResult(-1);
  return LevelsResult(ReadLevels(input, TextureLevelKind::Argb4444, 1, level, tags, picture, true));
}

// Delivers indices and palette instead of colours. Nothing is tolerated: damage in any level up to
// the wanted one fails the read, and picture stays empty until that level has been read.
PictureResult ReadLegacyPac(Picture &picture, QIStream &in, int32_t level) {
  picture = Picture();
  if (level < 0) return LevelsResult(-1);
  in.SeekG(0);
  TextureInput input(in);
  TextureTags tags;
  std::array<uint32_t, 256> palette{};
  int32_t paletteCount = 0;
  if (!ReadTextureTags(input, tags) || !ReadTexturePalette(input, &palette, paletteCount)) return LevelsResult(-1);
  for (int32_t i = 0;; ++i) {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> indices;
    bool end;
    if (!ReadTextureIndexLevel(input, width, height, indices, end)) return LevelsResult(-1);
    if (end) return PictureResult::NoSuchLevel();
    // Levels before the wanted one are read in full and dropped, as they lie in sequence.
    if (i < level) continue;
    picture.SetEmpty(int32_t(width), int32_t(height));
    picture.CreateIndices();
    // Relies on the reader delivering no more than width x height indices, the room just created.
    std::memcpy(picture.Indices(), indices.data(), indices.size());
    std::copy_n(palette.data(), 256, picture.Palette());
    picture.SetPaletteCount(paletteCount);
    // No swizzle is undone, as WriteTexture never records one in a palette file.
    ApplyTags(picture, tags);
    return PictureResult::Done();
  }
}

} // namespace zolvatex
