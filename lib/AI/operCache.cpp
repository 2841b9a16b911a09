#include "lib/AI/operCache.hpp"

#include "Es/Memory/freeOnDemand.hpp"

OperCache::OperCache(Landscape *landscape) : _landscape(landscape) { EmptyInit(nullptr); }

OperCache::~OperCache() = default;

// Fields carry no age before the path finding exists, so nothing is old yet.
void OperCache::RemoveOld(int32_t, int32_t) {}

void OperCache::AddField(int x, int z) {
  if (_fields.insert({x, z}).second) ++_fieldCount;
}

void OperCache::RemoveField(int x, int z) {
  if (_fields.erase({x, z}) != 0) --_fieldCount;
}

SuppressCache::SuppressCache(Landscape *landscape) : _landscape(landscape) { EmptyInit(nullptr); }

SuppressCache::~SuppressCache() = default;
