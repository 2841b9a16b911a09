// The vegetation cover sampler of a soldier.
#include "lib/Buildings/vegetationCover.hpp"

float VegetationCover::Get(const Vector3P &position, float distance) {
  if (_samples == 0 || (position - _position).SquareSize() > ResampleDistance2) Sample(position);
  if (distance < NearDistance) return _near;
  if (distance > FarDistance) return _far;
  // Linear over the 250 m between the two distances.
  return _near + (_far - _near) * ((distance - NearDistance) * 0.004f);
}

void VegetationCover::Sample(const Vector3P &position) {
  _position = position;
  ++_samples;
}
