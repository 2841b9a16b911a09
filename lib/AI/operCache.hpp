#pragma once
// The AI's per-square caches that the landscape owns: the cache of operative
// fields (path-finding cost fields of land squares) and the cache of
// suppression fields. The path finding fills them; the landscape makes them
// for the current map and destroys them when the map changes.
#include <cstdint>
#include <deque>
#include <set>
#include <utility>

#include "El/Math/math3dP.hpp"

class Landscape;
class Object;

class OperCache {
public:
  // How many frames a field stays and how many fields the cache keeps when
  // old entries are dropped.
  static constexpr int32_t KeepAge = 1800, KeepCount = 512;

  explicit OperCache(Landscape *landscape);
  OperCache(const OperCache &) = delete;
  OperCache &operator=(const OperCache &) = delete;
  ~OperCache();

  // Drops the fields older than maxAge frames beyond the newest maxCount.
  void RemoveOld(int32_t maxAge = KeepAge, int32_t maxCount = KeepCount);
  int32_t FieldCount() const { return _fieldCount; }
  // The field of land square (x, z): made by the path finding, dropped when
  // the square's obstacles change.
  void AddField(int x, int z);
  bool HasField(int x, int z) const { return _fields.count({x, z}) != 0; }
  void RemoveField(int x, int z);
  // The landscape whose map the fields cover.
  Landscape *GetLandscape() const { return _landscape; }

private:
  Landscape *_landscape;
  int32_t _fieldCount = 0;
  std::set<std::pair<int, int>> _fields;
};

class SuppressCache {
public:
  explicit SuppressCache(Landscape *landscape);
  SuppressCache(const SuppressCache &) = delete;
  SuppressCache &operator=(const SuppressCache &) = delete;
  ~SuppressCache();

  Landscape *GetLandscape() const { return _landscape; }

  // ---- suppression segments ----
  // One stretch of fire that suppresses what lies along it: who fired, the
  // strength, the distance the fire still carries, and the two ends.
  struct Segment {
    // Kept for identity only; never dereferenced.
    const Object *shooter = nullptr;
    float hit = 0;
    float distance = 0;
    Vector3P from{0, 0, 0}, to{0, 0, 0};
  };
  // The record keeps this many of the newest segments, so that fire over a
  // long mission does not grow it without end.
  static constexpr int MaxSegments = 1024;
  // Records the segment (dropping the oldest beyond MaxSegments); the
  // fields that spread it over the squares come with the path finding.
  void AddSegment(const Object *shooter, float hit, float distance, const Vector3P &from, const Vector3P &to);
  // Oldest first.
  const std::deque<Segment> &Segments() const { return _segments; }
  void ClearSegments() { _segments.clear(); }

private:
  Landscape *_landscape;
  std::deque<Segment> _segments;
};
