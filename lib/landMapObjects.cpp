// Map objects built from the objects of a world.
#include "lib/landscape.hpp"

void Landscape::BuildMapObjects() {}
