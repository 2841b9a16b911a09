#pragma once
// The sizes of the worlds that the world-file fuzz targets load. Small
// grids keep every input quick. A world wider than WorldFuzzMaxExtent metres
// is valid, but its water depth map of (extent / 400 m)² cells takes seconds
// to build; the extremes of the square size are covered by tests instead.
#include <cstdint>
#include <cstring>

constexpr int32_t WorldFuzzMaxLand = 64;
constexpr int32_t WorldFuzzMaxTerrain = 256;
constexpr float WorldFuzzMaxExtent = 100000.0f;

// Whether the land range and the square size stored at offset (when the
// data hold it) keep the world within WorldFuzzMaxExtent.
inline bool WorldFuzzExtentSmall(const uint8_t *data, size_t size, int32_t landRange, size_t offset) {
  float grid = 0;
  if (offset + sizeof grid > size) return true;
  std::memcpy(&grid, data + offset, sizeof grid);
  return !(float(landRange) * grid > WorldFuzzMaxExtent);
}
