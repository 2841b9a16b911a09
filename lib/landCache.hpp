#pragma once
// The cache of drawable land and water segments. The terrain is drawn in
// square segments of land squares; the segment grid is aligned to the tiles
// of the satellite texture, and each segment of the map has one satellite
// material merged from the terrain materials of its squares.
#include "Es/Containers/refArray.hpp"
#include "Es/Types/refCount.hpp"

class Landscape;
class TexMaterial;

// v rounded down to align plus a multiple of size, also for negative v.
constexpr int RoundToSegment(int v, int size, int align) {
  int r = (v - align) % size;
  if (r < 0) r += size;
  return v - r;
}

class LandCache {
public:
  // ---- satellite materials ----
  // Rebuilds the satellite material table for segments of segmentSize
  // squares whose rows start at segmentAlign plus a multiple of the size:
  // one material per segment, derived for the segment's centre, merged from
  // the terrain materials of its squares (the outside-terrain material for
  // segments that reach beyond the map).
  void BuildSatelliteMaterials(const Landscape &landscape, int segmentSize, int segmentAlign);
  // The table, row after row; its row length and the land square z of its
  // first row.
  const RefArray<TexMaterial> &GetSatelliteMaterials() const { return _satelliteMaterials; }
  int GetSatelliteRowLength() const { return _satelliteRowLength; }
  int GetSatelliteZOrigin() const { return _satelliteZOrigin; }
  // The material of the cell (column, row); null outside the table.
  TexMaterial *GetSatelliteMaterial(int column, int row) const;

private:
  RefArray<TexMaterial> _satelliteMaterials;
  int _satelliteRowLength = 0;
  int _satelliteZOrigin = 0;
};
