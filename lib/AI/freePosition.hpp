#pragma once
// The nearest position from a start that the operative map finds passable,
// in its least form: the start itself, unless a finder installed in its
// place (tests mark positions impassable so) says otherwise.
#include "El/Math/math3dP.hpp"

// Moves position to the nearest passable position; false when there is
// none.
bool FindFreePosition(Vector3P &position);

using FreePositionFinder = bool (*)(Vector3P &position);
// Installs a finder (null: the start answers); returns the previous one.
FreePositionFinder SetFreePositionFinder(FreePositionFinder finder);
