// Map objects built from the objects of a world.
#include "lib/landscape.hpp"

void Landscape::BuildMapObjects() {}

int Landscape::BuildForestCells(int, int, const ObjectListUsed &, MapObjectListFull &, MapTypeTest, MapTypeTest, int32_t,
                                int) {
  return 0;
}
