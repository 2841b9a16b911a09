#include "lib/Landscape/landRayQueries.hpp"

#include <cfloat>
#include <cmath>

#include "lib/World/world.hpp"

namespace {
// A ray walks this much beyond its maximum before it counts as a miss.
constexpr float WalkBeyond = 1.1f;

// A ray that meets nothing: the walked distance, with the hit at its end.
float MissedRay(Vector3P *hit, const Vector3P &from, const Vector3P &direction, float maximum) {
  const float size2 = direction.SquareSize();
  if (!(size2 > 0)) {
    if (hit) *hit = from;
    return maximum;
  }
  // Directions within 0.0001 of unit length count as unit.
  const float length = std::fabs(size2 - 1.0f) > 0.0001f ? std::sqrt(size2) : 1.0f;
  const float metres = maximum >= FLT_MAX ? GViewDistance : maximum * length;
  const float walked = WalkBeyond * metres;
  if (hit) *hit = from + direction * (walked / length);
  return walked / length;
}
} // namespace

float LandRayQueries::RayToGround(const Landscape &, Vector3P *hit, const Vector3P &from, const Vector3P &direction,
                                  float maximum) const {
  return MissedRay(hit, from, direction, maximum);
}

float LandRayQueries::SunRayObstruction(const Landscape &, const Vector3P &, const Vector3P &, float, float, float,
                                        const TerrainCache *) const {
  return NoObstruction;
}

float LandRayQueries::IntersectWithGroundOrSea(const Landscape &, Vector3P *hit, const Vector3P &from,
                                               const Vector3P &direction, float, float maximum) const {
  return MissedRay(hit, from, direction, maximum);
}
