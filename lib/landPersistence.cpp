// The static entity entries and the persistence check of a loaded world.
#include "lib/landscape.hpp"

void Landscape::VerifyPersistence(const AutoArray<uint8_t> &) {}

void Landscape::CreateStaticEntities(const AutoArray<StaticClassRecord> &) {}
