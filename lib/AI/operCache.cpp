#include "lib/AI/operCache.hpp"

#include "Es/Memory/freeOnDemand.hpp"

OperCache::OperCache(Landscape *landscape) : _landscape(landscape) { EmptyInit(nullptr); }

OperCache::~OperCache() = default;

// No field is built before the path finding exists, so nothing is old yet.
void OperCache::RemoveOld(int32_t, int32_t) {}

SuppressCache::SuppressCache(Landscape *landscape) : _landscape(landscape) { EmptyInit(nullptr); }

SuppressCache::~SuppressCache() = default;
