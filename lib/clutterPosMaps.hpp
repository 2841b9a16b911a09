#pragma once
// Clutter position maps: a grid of clutter cells covering one land square,
// one candidate position and clutter type per cell, shared by every square
// drawn with the same terrain layer.
#include <cstdint>
#include <vector>

#include "lib/clutterTypes.hpp"
#include "lib/txtBank.hpp"

// Clutter cells per land square side above which no map is made.
constexpr int MaxClutterCellsPerSide = 1024;

// The cells per side of a map: landGrid / clutterGrid rounded; 0 (no map)
// when clutterGrid is not a finite number above 0 or the count is above
// MaxClutterCellsPerSide.
int ClutterPosMapSize(float landGrid, float clutterGrid);

class Landscape;

// True when the type has no model or its model is below LowClutterHeight.
bool IsLowClutter(const Landscape &landscape, int index);

// The seed of a layer's clutter set from its table indices in row order.
int32_t ClutterSetSeed(const int32_t *indices, int count);

class GroundClutterPosMap {
public:
  struct Offset {
    float x = 0, z = 0;
  };
  // The rows are referenced, not copied: the surface outlives the map.
  GroundClutterPosMap(int width, int height, int32_t seed, const AutoArray<SurfaceClutter> &rows);
  virtual ~GroundClutterPosMap() = default;
  GroundClutterPosMap(const GroundClutterPosMap &) = delete;
  GroundClutterPosMap &operator=(const GroundClutterPosMap &) = delete;

  // Generates the cells when they are not generated.
  virtual void MakeReady() {
    if (!_generated) Generate();
  }
  virtual void Release() {}
  // Fills every cell from the seed: its offset in the cell and its type.
  void Generate();
  // Drops the cells; the next use regenerates them identically.
  void Free();

  bool IsGenerated() const { return _generated; }
  int Width() const { return _width; }
  int Height() const { return _height; }
  int32_t Seed() const { return _seed; }
  const Offset &GetOffset(int x, int z) const { return _offsets[size_t(z) * _width + x]; }
  int GetType(int x, int z) const { return int(int8_t(_types[size_t(z) * _width + x])); }
  // 8 bytes per offset pair, one per type, plus 4.
  int MemorySize() const { return int(_offsets.size() * 8 + _types.size() + 4); }

private:
  bool _generated = false;
  std::vector<Offset> _offsets;
  std::vector<uint8_t> _types;
  int _width = 0, _height = 0;
  int32_t _seed = 0;
  const AutoArray<SurfaceClutter> &_rows;
};
