// The old binary world file (version 3).
#include "lib/landscape.hpp"

void Landscape::SerializeBinOld(SerializeBinStream &) {}
