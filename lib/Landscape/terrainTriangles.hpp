#pragma once
// The triangle rule of a terrain cell: the cell of corners hij (vertex
// (x + i, z + j)) is split along the diagonal fx + fz = 1 from (x + 1, z) to
// (x, z + 1); fx and fz are the fractions of a point within the cell.

// Triangle A (fx + fz <= 1), corners (x, z), (x + 1, z), (x, z + 1).
inline float TerrainTriangleAHeight(float h00, float h01, float h10, float fx, float fz) {
  return h00 + fx * (h10 - h00) + fz * (h01 - h00);
}

// Triangle B (fx + fz > 1), corners (x + 1, z + 1), (x + 1, z), (x, z + 1).
inline float TerrainTriangleBHeight(float h01, float h10, float h11, float fx, float fz) {
  return h10 + h01 - h11 + fx * (h11 - h01) + fz * (h11 - h10);
}

// The height at the fractions by the triangle they fall in.
inline float TerrainTriangleHeight(float h00, float h01, float h10, float h11, float fx, float fz) {
  if (fx + fz <= 1.0f) return TerrainTriangleAHeight(h00, h01, h10, fx, fz);
  return TerrainTriangleBHeight(h01, h10, h11, fx, fz);
}
