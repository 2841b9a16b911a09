/*
 * Gives the same empty text for any position; the argument is unread.
 */
#include "lib/mapGrid.hpp"

RString PositionToGrid(const Vector3P &position) { return RString(""); }
