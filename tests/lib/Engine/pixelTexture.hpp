#pragma once
// A texture held in memory whose level 0 is the ARGB8888 pixels it is given:
// terrain masks for the clutter tests and benchmarks, and the white
// multi-layer field material the benchmarks lay such a mask on.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "lib/Shape/material.hpp"
#include "lib/Engine/txtBank.hpp"
#include "tests/lib/Engine/stubTexture.hpp"

namespace cluttertest {
// A multi-layer terrain material whose every stage is plain white and whose
// generator 0 maps world metres to texture coordinates by `scale` (given as
// the material file writes it, e.g. "0.0001953125" for one span per 5120 m).
inline std::string WhiteFieldMaterialText(const char *scale) {
  const std::string s(scale);
  std::string text = "pixelShaderID=\"TerrainX\"; vertexShaderID=\"Terrain\";\n"
                     "class texGen0 { uvSource=\"WorldPos\"; class uvTransform { aside[]={" +
                     s + ",0,0}; up[]={0,0,0}; dir[]={0," + s + ",0}; pos[]={0,0,0}; }; };\n";
  for (int stage = 0; stage < TexMaterial::MaxStages; ++stage)
    text += "class stage" + std::to_string(stage) + " { texture=\"#(argb,1,1,1)color(1,1,1,1)\"; texGen=0; };\n";
  return text;
}

// A texture whose level 0 is the given ARGB8888 pixels. `ready` answers the
// request for the level; `copies` says whether copying it succeeds.
class PixelTexture : public texturetest::StubTexture {
public:
  PixelTexture(int w, int h, std::vector<uint32_t> pixels) : _w(w), _h(h), _pixels(std::move(pixels)) { Init(""); }
  // One colour all over.
  static Ref<Texture> Plain(uint32_t argb, bool ready = true, bool copies = true) {
    auto *texture = new PixelTexture(1, 1, {argb});
    texture->ready = ready;
    texture->copies = copies;
    return Ref<Texture>(texture);
  }
  int32_t AreaOfLevel(int) override { return _w * _h; }
  int32_t Width(int) override { return _w; }
  int32_t Height(int) override { return _h; }
  bool RequestLevels(int, int, int, int, int) override { return ready; }
  bool CopyLevelIn(int level, int x, int y, int w, int h, int32_t format, void *data) override {
    ++copyCalls;
    if (!copies || level != 0 || x != 0 || y != 0 || w != _w || h != _h || format != PacARGB8888) return false;
    std::memcpy(data, _pixels.data(), _pixels.size() * 4);
    return true;
  }
  PacFormat GetFormat() override { return format; }
  TexType GetTextureType() override { return TexTypeMask; }
  int GetSourceClass() override { return 7; }

  bool ready = true, copies = true;
  PacFormat format = PacARGB8888;
  int copyCalls = 0;

private:
  int _w, _h;
  std::vector<uint32_t> _pixels;
};

} // namespace cluttertest
