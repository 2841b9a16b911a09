#pragma once
// Texture files for the reader's tests: the converter's writers, and small
// hand-made files built piece by piece.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/QStream/ssCompress.hpp"
#include "img/zolvatex/pixelFormats.hpp"
#include "img/zolvatex/textureFile.hpp"

namespace pactest {

using Bytes = std::vector<uint8_t>;
using Writer = std::function<zolvatex::PictureResult(zolvatex::Picture &, QOStream &, const zolvatex::TextureHints &)>;

inline Bytes WriteWith(const Writer &writer, zolvatex::Picture picture) {
  zolvatex::TextureHints hints;
  hints._enableDynRange = false;
  QOStrStream out;
  if (!writer(picture, out, hints).Ok()) return {};
  return Bytes(out.Data(), out.Data() + out.DataSize());
}

inline zolvatex::Picture Pattern(int32_t w, int32_t h) {
  zolvatex::Picture p(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      p.Pixel(x, y) = zolvatex::MakeArgb(uint32_t(255 - 9 * x) & 255, uint32_t(16 * x) & 255, uint32_t(30 * y) & 255,
                                         uint32_t((x * y * 7) & 255));
  return p;
}

// A file assembled piece by piece.
struct FileBuilder {
  Bytes b;
  void U16(uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
  void U24(uint32_t v) { U16(v), b.push_back(uint8_t(v >> 16)); }
  void U32(uint32_t v) { U16(v), U16(v >> 16); }
  void Append(const Bytes &data) { b.insert(b.end(), data.begin(), data.end()); }
  // A tagged block; name as stored ("SFFO" for OFFS).
  void Tag(const char *stored, const Bytes &payload) {
    b.insert(b.end(), {'G', 'G', 'A', 'T'});
    b.insert(b.end(), stored, stored + 4);
    U32(uint32_t(payload.size()));
    Append(payload);
  }
  // An OFFS block whose values are patched later; returns where they start.
  size_t OffsetsTag() {
    Tag("SFFO", Bytes(64, 0));
    return b.size() - 64;
  }
  void PatchOffset(size_t table, int index, uint32_t value) {
    for (int k = 0; k < 4; ++k) b[table + 4 * index + k] = uint8_t(value >> (8 * k));
  }
  void Palette(const std::vector<uint32_t> &colors) {
    U16(uint32_t(colors.size()));
    for (uint32_t c : colors) b.push_back(uint8_t(c)), b.push_back(uint8_t(c >> 8)), b.push_back(uint8_t(c >> 16));
  }
  // A 16-bit level: header and LZSS data; returns the header's offset.
  size_t Level16(uint32_t w, uint32_t h, const std::vector<uint16_t> &texels) {
    size_t at = b.size();
    Bytes packed = LzssEncodeBlock(texels.data(), texels.size() * 2, LzssChecksum::SignedBytes);
    U16(w), U16(h), U24(uint32_t(packed.size()));
    Append(packed);
    return at;
  }
  size_t LevelRaw(uint32_t w, uint32_t h, const Bytes &data) {
    size_t at = b.size();
    U16(w), U16(h), U24(uint32_t(data.size()));
    Append(data);
    return at;
  }
  void End() { U16(0), U16(0), U16(0); }
};

} // namespace pactest
