#pragma once
// The nearest position from a start that the operative map finds passable
// for an entity type, searched over the operative fields of the start's
// land square and its eight neighbours.
#include "El/Math/math3dP.hpp"
#include "lib/Paths/operMapSearch.hpp"

class EntityAIType;

// Moves the position to a place that is passable (cost below 1e20) for the
// type, in the soldier layer for a person, and that the test (when given)
// accepts: the position itself when its cell is such a place, else the
// centre of the nearest such cell. The height then becomes the surface
// there (for a person the road surface, with roads, bridges and floors;
// else the terrain or the sea where it is higher) and up (-dx, 1, -dz)
// from its slopes. False when no place is found: position and up stay. A
// null type has no costs: the position itself is the place. Without a
// landscape nothing is searched and the position stays.
bool FindFreePosition(Vector3P &position, Vector3P &up, bool soldier, const EntityAIType *type,
                      OperCellTest test = nullptr, void *data = nullptr);

// The same for a caller that places by its own surface: no type, and the
// height stays the caller's.
bool FindFreePosition(Vector3P &position);

using FreePositionFinder = bool (*)(Vector3P &position);
// Installs a finder that answers in place of the map search (tests mark
// positions impassable so; null: the map searches); returns the previous
// one.
FreePositionFinder SetFreePositionFinder(FreePositionFinder finder);

// Whether the land square of the position and its eight neighbours all
// cost less than an unusable square (Landscape::GetLandSquareCost); true
// without a landscape, false for a point far outside any map.
bool LandSquaresAroundUsable(const Vector3P &position);

// A random free position within the radius around the centre: up to 100
// points drawn uniformly in the disc (from the world's random generator, by
// rejection from the enclosing square), the first whose land square and
// its eight neighbours are usable (Landscape::GetLandSquareCost) and that
// FindFreePosition accepts; after 100 failures FindFreePosition of the
// centre itself.
Vector3P FindRandomFreePosition(const Vector3P &center, float radius);
