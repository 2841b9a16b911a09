// The editable world file.
#include "lib/landscape.hpp"

// Returns 12 without reading the stream or looking at the entry.
int Landscape::LoadEditable(QIStream &, const ParamEntry *) { return 12; }

void Landscape::SaveEditable(QOStream &) {}

int Landscape::SaveEditableFile(const char *) { return -1; }
