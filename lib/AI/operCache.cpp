/*
 * Keeps two records for a landscape: the set of squares that have an operative field, with a
 * matching count, and a bounded queue of fire segments.
 */
#include "lib/AI/operCache.hpp"

#include "Es/Memory/freeOnDemand.hpp"

OperCache::OperCache(Landscape *landscape) : _landscape(landscape) { EmptyInit(nullptr); }

OperCache::~OperCache() = default;

// Fields carry no age before the path finding exists, so nothing is old yet.
void OperCache::RemoveOld(int32_t, int32_t) {}

void OperCache::AddField(int x, int z) {
  // Adding a square twice leaves the count alone, so it stays equal to the set's size.
  if (_fields.insert({x, z}).second) ++_fieldCount;
}

void OperCache::RemoveField(int x, int z) {
  if (_fields.erase({x, z}) != 0) --_fieldCount;
}

SuppressCache::SuppressCache(Landscape *landscape) : _landscape(landscape) { EmptyInit(nullptr); }

SuppressCache::~SuppressCache() = default;

void SuppressCache::AddSegment(const Object *shooter, float hit, float distance, const Vector3P &from,
                               const Vector3P &to) {
  _segments.push_back({shooter, hit, distance, from, to});
  // Each call adds one segment, so dropping one is enough to restore the limit.
  if (int(_segments.size()) > MaxSegments) _segments.pop_front();
}
