#pragma once
// The fog amount by squared distance from the camera: 256 bytes (0 clear,
// 255 full fog) over the squared distances 0 .. end², entry i holding the
// amount at the distance sqrt(i / 255 * end²). The scene keeps one for
// objects and one for the land; vertex lighting looks the amount up by the
// squared camera-space distance of each vertex.
#include <cstdint>

class FogTable {
public:
  static constexpr int Size = 256;
  // The fog amount (0 .. 1, negative before the start) at the distance d for
  // the range [start, end]: 1 - exp(-0.00062383 d) (1 - (d - start) /
  // (end - start)).
  static float DefaultFog(float distance, float start, float end);
  using FogFunction = float (*)(float distance, float start, float end);

  // Fills the table for the range; the last entry is always full fog.
  void Build(float start, float end, FogFunction fog = DefaultFog);
  // The amount at a squared distance: full fog at or beyond end².
  uint8_t Lookup(float distance2) const;

  uint8_t operator[](int i) const { return _table[i]; }
  float Start2() const { return _start2; }
  float End2() const { return _end2; }
  // 255 / end².
  float Scale() const { return _scale; }

private:
  uint8_t _table[Size] = {};
  float _start2 = 0, _end2 = 0, _scale = 0;
};
