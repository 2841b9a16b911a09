#pragma once
// How much the vegetation around a soldier hides him: sampled over the
// landscape objects near his position, as a near value (for viewers closer
// than 50 m) and a far value (beyond 300 m), blended linearly in between.
// A sample stays valid until the soldier has moved more than 5 m.
//
// The landscape keeps no cover values of its objects yet: a sample keeps
// the values last set, so the cover is what its owner (or a test) gave.
#include "El/Math/math3dP.hpp"

class VegetationCover {
public:
  // The objects within this radius (m) of the position make a sample.
  static constexpr float SampleRadius = 30.0f;
  // A move of more than this squared distance (m^2) samples again.
  static constexpr float ResampleDistance2 = 25.0f;
  // Viewers nearer than this see the near value, farther than the far
  // distance the far value (m).
  static constexpr float NearDistance = 50.0f;
  static constexpr float FarDistance = 300.0f;

  // The cover 0..1 for a viewer at the distance; samples first when there
  // is no sample yet or the position moved too far from the last one.
  float Get(const Vector3P &position, float distance);
  // The values the samples give.
  void SetCover(float nearCover, float farCover) {
    _near = nearCover;
    _far = farCover;
  }
  float GetNear() const { return _near; }
  float GetFar() const { return _far; }
  // The number of samples taken and where the last one was.
  int GetSampleCount() const { return _samples; }
  const Vector3P &GetSamplePosition() const { return _position; }

private:
  void Sample(const Vector3P &position);

  Vector3P _position{0, 0, 0};
  float _near = 0.0f, _far = 0.0f;
  int _samples = 0;
};
