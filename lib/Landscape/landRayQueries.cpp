#include "lib/Landscape/landRayQueries.hpp"

#include "lib/Landscape/landscape.hpp"

float LandRayQueries::RayToGround(const Landscape &land, Vector3P *hit, const Vector3P &from,
                                  const Vector3P &direction, float maximum) const {
  return land.IntersectWithTerrain(hit, from, direction, 0, maximum);
}

float LandRayQueries::SunRayObstruction(const Landscape &land, const Vector3P &start, const Vector3P &direction,
                                        float range, float bendInside, float bendOutside,
                                        const TerrainCache *cache) const {
  return land.TerrainDepthAlongCurve(start, direction, range, bendInside, bendOutside, cache);
}

float LandRayQueries::IntersectWithGroundOrSea(const Landscape &land, Vector3P *hit, const Vector3P &from,
                                               const Vector3P &direction, float minimum, float maximum) const {
  bool water;
  return land.IntersectWithGroundOrSeaImpl(hit, water, from, direction, minimum, maximum);
}
