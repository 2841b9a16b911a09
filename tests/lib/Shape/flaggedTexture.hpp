#pragma once
// A small texture file whose flags word says whether it blends alpha
// (TextureFile::PacFlagAlphaBlend) or tests it (PacFlagAlphaTest).
#include <string>
#include <vector>

#include "img/TextureFile/textureFormat.hpp"
#include "tests/lib/Engine/pacFixtures.hpp"

namespace flaggedtexture {

inline std::string TextureBytes(uint32_t flags) {
  pactest::FileBuilder f;
  f.U16(0x4444);
  // A stored maximum colour keeps the alpha format from forcing blending.
  f.Tag("CXAM", {0xFF, 0xFF, 0xFF, 0xFF});
  if (flags) f.Tag("GALF", {uint8_t(flags), uint8_t(flags >> 8), uint8_t(flags >> 16), uint8_t(flags >> 24)});
  size_t table = f.OffsetsTag();
  f.Palette({});
  int index = 0;
  for (uint32_t w = 4;; w /= 2) {
    f.PatchOffset(table, index++, uint32_t(f.Level16(w, w, std::vector<uint16_t>(size_t(w) * w, 0x1234))));
    if (w == 1) break;
  }
  f.End();
  return std::string(f.b.begin(), f.b.end());
}

} // namespace flaggedtexture
