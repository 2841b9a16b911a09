#pragma once
// Terrain beyond the map edge: fractal value noise whose mean and amplitude
// follow the map's heights in the same direction from its centre, blended
// within 64 cells of an edge with a straight continuation of the edge heights
// and slopes, so that the stored and the synthesized terrain meet without a
// step or a kink.
//
// Coordinates are terrain vertex indices (column x, row z), possibly
// negative or beyond the grid; heights are metres.
#include <cstdint>

#include "Es/Memory/alignedAlloc.hpp"

// The noise generator: a profile of the lowest and the highest map height
// per direction from the map's centre, and five octaves of lattice noise.
class TerrainSynthGenerator {
public:
  static constexpr int Directions = 512;
  static constexpr int BlockSize = 128;
  static constexpr int BlockLog = 7;
  static constexpr int Octaves = 5;
  // The sum of the octave weights: the largest amplitude of the noise.
  static constexpr float WeightSum = 0.96875f;

  TerrainSynthGenerator();
  TerrainSynthGenerator(const TerrainSynthGenerator &) = delete;
  TerrainSynthGenerator &operator=(const TerrainSynthGenerator &) = delete;

  // Builds the profiles over the rectangle (x0, z0, width, height) of the
  // heights (row length rowLength), walking inwardLength cells in from the
  // border in each direction.
  void Init(const float *heights, int rowLength, int x0, int z0, int width, int height, float inwardLength);
  bool IsInitialized() const { return _initialized; }

  // The generated height at (x, z) with the octaves 0 .. lastOctave; 0
  // before Init.
  float GetHeight(int x, int z, int lastOctave = Octaves - 1) const;
  // The direction index (0 .. 511) of the cell from the map's centre.
  int DirectionIndex(int64_t x, int64_t z) const;
  // The smallest lower-profile and the largest upper-profile value over the
  // directions that the corners of the rectangle span.
  void GetRange(int x0, int z0, int x1, int z1, float &lo, float &hi) const;

  float Lower(int i) const { return _lower[i]; }
  float Upper(int i) const { return _upper[i]; }

  // The last octave that block fills use at a step: step 8 skips octave
  // 4, step 16 octaves 2 to 4.
  static int LastOctaveForStep(int step) { return step >= 16 ? 1 : step >= 8 ? 3 : Octaves - 1; }
  // Fills the samples (ox0 + i * step, oz0 + j * step), i < countX, j <
  // countZ, of the 128 x 128 block at the aligned corner (bx, bz) into values
  // (row length stride), with the octaves LastOctaveForStep(step) allows.
  // False when the generator is not initialized, or when an octave that runs
  // four wide gets counts that are not multiples of 4.
  bool FillBlock(float *values, int stride, int bx, int bz, int ox0, int oz0, int countX, int countZ, int step) const;

private:
  struct BlockCorners {
    float mid[4]; // (bx, bz), (bx + 128, bz), (bx, bz + 128), (bx + 128, bz + 128)
    float range[4];
  };
  void GetBlockCorners(uint32_t bx, uint32_t bz, BlockCorners &corners) const;
  // Adds weight x the smooth-bilinear noise of one octave at the samples,
  // four wide or one by one.
  void AddOctave(float *scratch, int octave, uint32_t bx, uint32_t bz, int ox0, int oz0, int countX, int countZ,
                 int step, bool vector) const;
  void Compose(float *values, int stride, const float *scratch, const BlockCorners &corners, int ox0, int oz0,
               int countX, int countZ, int step) const;

  bool _initialized = false;
  float _lower[Directions];
  float _upper[Directions];
  int _x0 = 0, _z0 = 0, _width = 0, _height = 0;
  // The noise of one block (128 x 128 samples at most); owned.
  AlignedArray<float> _noise;
};

// A rectangle of cells inside one 128 x 128 block, offsets from its corner,
// [x0, x1) x [z0, z1).
struct TerrainSynthRect {
  int x0 = 0, z0 = 0, x1 = TerrainSynthGenerator::BlockSize, z1 = TerrainSynthGenerator::BlockSize;
};

// The synthesized height source over a height grid it does not own.
class TerrainSynth {
public:
  static constexpr int BlockSize = TerrainSynthGenerator::BlockSize;
  static constexpr int BlendDistance = 64;
  // Grids with fewer rows or columns get zero edge slopes: the edge filters
  // read this many cells in from each edge.
  static constexpr int MinSlopeRange = 41;

  TerrainSynth();
  ~TerrainSynth();
  TerrainSynth(const TerrainSynth &) = delete;
  TerrainSynth &operator=(const TerrainSynth &) = delete;

  // Takes the heights (row length width, height rows; they must outlive this
  // object) and the metres per terrain cell; false for null heights.
  bool Init(const float *heights, int width, int height, float terrainGrid);

  int GetWidth() const { return _width; }
  int GetHeightRows() const { return _height; }
  bool Inside(int x, int z) const { return x >= 0 && z >= 0 && x < _width && z < _height; }

  // The stored height inside the grid, else the synthesized one.
  float GetHeight(int x, int z) const;
  // Fills the samples of the 128 x 128 block at the aligned corner (x, z) at
  // every step-th cell of subRect, row by row. Step 1, 2, 4, 8 or 16; false
  // for other steps, an unaligned corner, an empty or outside rectangle, or
  // counts the four-wide path does not take (see TerrainSynthGenerator).
  bool GetBlock(float *values, int x, int z, int step, const TerrainSynthRect &subRect = TerrainSynthRect()) const;
  // The same for a rectangle that spans at most two 128-aligned blocks in
  // each direction (width x height samples at step, row by row).
  bool GetRect(float *values, int x, int z, int width, int height, int step) const;

  // Bounds of the synthesized heights in the rectangle.
  float GetMaxEstimate(int x0, int z0, int x1, int z1) const;
  float GetMinEstimate(int x0, int z0, int x1, int z1) const;

  const TerrainSynthGenerator &GetGenerator() const { return _generator; }
  // The outward slope per cell at the edges: low z and high z per column,
  // low x and high x per row.
  float SlopeLowZ(int x) const { return _slopes[x]; }
  float SlopeHighZ(int x) const { return _slopes[_width + x]; }
  float SlopeLowX(int z) const { return _slopes[2 * _width + z]; }
  float SlopeHighX(int z) const { return _slopes[2 * _width + _height + z]; }

private:
  void BuildEdgeSlopes();
  // Fills samples of one block into values (row length stride).
  bool FillBlock(float *values, int stride, int x, int z, int step, const TerrainSynthRect &subRect) const;
  // The height at (x, z) outside the grid with the generator height s.
  float Blend(int x, int z, float s) const;
  float Source(int x, int z) const { return _heights[z * _width + x]; }

  int _width = 0, _height = 0;
  const float *_heights = nullptr;
  // 2 x width + 2 x height outward slopes; owned.
  AlignedArray<float> _slopes;
  TerrainSynthGenerator _generator;
};

// The smooth weight of the blends: w(0) = 0, w(1) = 1, slope 1/3 at both ends.
inline float TerrainSynthWeight(float t) { return t * (t * (2.0f - 1.3333334f * t) + 0.33333334f); }
