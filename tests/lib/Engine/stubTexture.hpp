#pragma once
// The common part of the textures tests make in code: one level, no
// coordinates, black, opaque, unclamped, every flag set, and deleted when
// the last reference goes. Tests derive and give the sizes, the format and
// what they record.
#include <cstdint>

#include "lib/Engine/txtBank.hpp"

namespace texturetest {

class StubTexture : public Texture {
public:
  void OnUnused() const override { delete this; }
  int32_t MipmapCount() const override { return 1; }
  int32_t LevelQueryA() const override { return 0; }
  int32_t LevelQueryB(int32_t) const override { return 0; }
  int32_t LevelQueryC(int32_t) const override { return 0; }
  void SetNoCoordinates(int32_t) override {}
  Color GetColorAt(float, float, int32_t) override { return Color(0, 0, 0, 1); }
  void GetAverageColor(Color &out) override { out = Color(0, 0, 0, 1); }
  bool IsTransparent() override { return false; }
  bool IsAlpha() override { return false; }
  bool IsAlphaNonOpaque() override { return false; }
  int GetClamp() override { return 0; }
  void SetClamp(int) override {}
  bool QueryFlag(int32_t) override { return true; }
};

} // namespace texturetest
