#pragma once
// The map grid reference of a world position, as lines about world objects
// print it. The map displays own the grid; until they come the reference is
// empty.
#include "El/Math/math3dP.hpp"
#include "Es/Strings/rString.hpp"

// The map grid reference of the position as text.
RString PositionToGrid(const Vector3P &position);
