// The binary world file.
#include "lib/landscape.hpp"

// Returns false without reading, so the stream position does not move.
bool Landscape::LoadBinary(QIStream &, const ParamEntry *) { return false; }

void Landscape::SaveBinary(QOStream &) {}

void Landscape::SerializeBin(SerializeBinStream &, const ParamEntry *) {}
