#pragma once
// The AI's per-square caches that the landscape owns: the cache of operative
// fields (path-finding cost fields of land squares) and the cache of
// suppression fields. The path finding fills them; the landscape makes them
// for the current map and destroys them when the map changes.
#include <cstdint>
#include <set>
#include <utility>

class Landscape;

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

private:
  Landscape *_landscape;
};
