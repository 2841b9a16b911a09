/*
 * Turns a wished-for point into one where an entity can stand, by searching the operative map
 * around it or by asking an installed finder. The full FindFreePosition works on a copy and then
 * takes height and up from the surface; the short form borrows it for x and z, and the random form
 * feeds it drawn points. They share the global landscape and the finder, so swapping the finder
 * changes the answers of all three.
 */
#include "lib/AI/freePosition.hpp"

#include <algorithm>
#include <cmath>

#include "El/Math/random.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/landscape.hpp"

namespace {
constinit FreePositionFinder GFinder = nullptr;
// Draws of a random free position before the centre is taken.
constexpr int FreePositionRandomDraws = 100;

// The map search itself: false when no cell around is free and accepted.
bool SearchFreeCell(const Landscape &land, Vector3P &position, bool soldier, const EntityAIType *type,
                    OperCellTest test, void *data) {
  const float cell = OperCellSize(land);
  const int x = OperGlobalCell(land, position.X()), z = OperGlobalCell(land, position.Z());
  // The start's land square and its eight neighbours, inside the map.
  const int last = land.GetLandRange() - 1;
  // The shift by 5 floors a cell index to its square, also for negatives, and agrees with
  // OperFieldCells only while that is 32. Cell 40 lies in square 1, giving cells 0 to 95 on a map
  // of three or more squares.
  const int qx = x >> 5, qz = z >> 5;
  const int xMin = std::max(qx - 1, 0) * OperFieldCells, zMin = std::max(qz - 1, 0) * OperFieldCells;
  const int xMax = (std::min(qx + 1, last) + 1) * OperFieldCells - 1;
  const int zMax = (std::min(qz + 1, last) + 1) * OperFieldCells - 1;
  // A start two or more squares off the map leaves an empty range; one square off still searches
  // the border square.
  if (xMin > xMax || zMin > zMax) return false;
  OperMap map(false, &land);
  map.SetVehType(type);
  map.SetSoldier(soldier);
  if (x >= xMin && x <= xMax && z >= zMin && z <= zMax) {
    const OperCost cost = map.GetCellCost(x, z, false, type, map.GetMode(), soldier, false, true);
    if (cost.first < OperMap::Impassable && (!test || test(x, z, position, data))) return true;
  }
  int bx = std::clamp(x, xMin, xMax), bz = std::clamp(z, zMin, zMax);
  if (!map.FindNearestFree(bx, bz, position.X(), position.Z(), xMin, zMin, xMax, zMax, false, type, soldier, false,
                           test, data))
    return false;
  position = Vector3P((float(bx) + 0.5f) * cell, position.Y(), (float(bz) + 0.5f) * cell);
  return true;
}

} // namespace

bool LandSquaresAroundUsable(const Vector3P &position) {
  const Landscape *land = GLandscape;
  if (!land || land->GetLandRange() <= 0) return true;
  const float grid = land->GetLandGrid();
  // Floor, not truncation: with squares of 50, x = -3 gives square -1, not 0.
  const float fx = std::floor(position.X() / grid), fz = std::floor(position.Z() / grid);
  // A point far outside any map has no squares to ask: not a place.
  constexpr float FarSquare = 1e9f;
  // Written as a negation so that NaN fails too; it must precede the casts, since converting an
  // out-of-range float to int is undefined.
  if (!(std::fabs(fx) < FarSquare && std::fabs(fz) < FarSquare)) return false;
  const int x = int(fx), z = int(fz);
  for (int dz = -1; dz <= 1; ++dz)
    for (int dx = -1; dx <= 1; ++dx)
      if (land->GetLandSquareCost(x + dx, z + dz) >= Landscape::UnusableSquareCost) return false;
  return true;
}

bool FindFreePosition(Vector3P &position, Vector3P &up, bool soldier, const EntityAIType *type, OperCellTest test,
                      void *data) {
  Landscape *land = GLandscape;
  // Not a place: no cell to search from.
  if (!std::isfinite(position.X()) || !std::isfinite(position.Z())) return false;
  Vector3P found = position;
  if (GFinder) {
    if (!GFinder(found)) return false;
  } else if (land && type && !SearchFreeCell(*land, found, soldier, type, test, data)) {
    return false;
  }
  if (!land) {
    position = found;
    return true;
  }
  float dx = 0, dz = 0;
  const float y = soldier ? land->RoadSurfaceYAboveWater(found.X(), found.Z(), &dx, &dz)
                          : land->SurfaceYAboveWaterExt(found.X(), found.Z(), &dx, &dz);
  position = Vector3P(found.X(), y, found.Z());
  // Not of unit length: slopes of 0.5 and 0 give (-0.5, 1, 0).
  up = Vector3P(-dx, 1, -dz);
  return true;
}

bool FindFreePosition(Vector3P &position) {
  if (GFinder) return GFinder(position);
  Vector3P found = position, up;
  // With a null type the map search is skipped, so this fails only for an x or z that is not
  // finite.
  if (!FindFreePosition(found, up, false, nullptr)) return false;
  position = Vector3P(found.X(), position.Y(), found.Z());
  return true;
}

FreePositionFinder SetFreePositionFinder(FreePositionFinder finder) {
  FreePositionFinder previous = GFinder;
  GFinder = finder;
  return previous;
}

Vector3P FindRandomFreePosition(const Vector3P &center, float radius) {
  for (int draw = 0; draw < FreePositionRandomDraws; ++draw) {
    const float dx = GRandGen.PlusMinus(0, radius), dz = GRandGen.PlusMinus(0, radius);
    // Points in the square's corners are dropped but still use up a draw: with radius 10, (8, 7)
    // gives 113 > 100.
    if (dx * dx + dz * dz > radius * radius) continue;
    Vector3P candidate(center.X() + dx, center.Y(), center.Z() + dz);
    if (!LandSquaresAroundUsable(candidate)) continue;
    if (FindFreePosition(candidate)) return candidate;
  }
  Vector3P around = center;
  (void)FindFreePosition(around);
  return around;
}
