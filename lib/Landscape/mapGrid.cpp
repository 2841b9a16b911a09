#include "lib/Landscape/mapGrid.hpp"

RString PositionToGrid(const Vector3P &position) { return RString(""); }
