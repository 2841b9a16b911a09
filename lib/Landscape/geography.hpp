#pragma once
// What the landscape derives per land square from its terrain and its static
// objects: the 16-bit geography record that path finding, AI and vehicles
// query, the 8-bit environment record the environmental sounds read, the
// depth and slope classes both are built from, and the distance of every
// location to the nearest more important one of its list.
#include <cstdint>

#include "Es/Containers/array.hpp"

// The geography of one land square.
//
// bits 0-1 fullWater, 2 blocked, 3 forest, 4 road, 5-6 partWater, 7-8 cover,
// 9-10 hardCover, 11-13 gradient, 14 roadway, 15 hasObjects.
struct SquareGeography {
  // The bits that survive outside the map: fullWater and partWater.
  static constexpr uint16_t WaterBits = 0x63;

  uint16_t bits = 0;

  SquareGeography() = default;
  explicit SquareGeography(uint16_t value) : bits(value) {}

  int FullWater() const { return Field(0, 2); }
  bool Blocked() const { return Field(2, 1); }
  bool Forest() const { return Field(3, 1); }
  bool Road() const { return Field(4, 1); }
  int PartWater() const { return Field(5, 2); }
  int Cover() const { return Field(7, 2); }
  int HardCover() const { return Field(9, 2); }
  int Gradient() const { return Field(11, 3); }
  bool Roadway() const { return Field(14, 1); }
  bool HasObjects() const { return Field(15, 1); }

  void SetFullWater(int v) { SetField(0, 2, v); }
  void SetBlocked(bool v) { SetField(2, 1, v); }
  void SetForest(bool v) { SetField(3, 1, v); }
  void SetRoad(bool v) { SetField(4, 1, v); }
  void SetPartWater(int v) { SetField(5, 2, v); }
  void SetCover(int v) { SetField(7, 2, v); }
  void SetHardCover(int v) { SetField(9, 2, v); }
  void SetGradient(int v) { SetField(11, 3, v); }
  void SetRoadway(bool v) { SetField(14, 1, v); }
  void SetHasObjects(bool v) { SetField(15, 1, v); }

private:
  int Field(int shift, int width) const { return (bits >> shift) & ((1 << width) - 1); }
  void SetField(int shift, int width, int value) {
    const int mask = ((1 << width) - 1) << shift;
    bits = uint16_t((bits & ~mask) | ((value << shift) & mask));
  }
};

// The kinds of surroundings an environment record weighs.
enum EnvType { EnvSea = 0, EnvTrees = 1, EnvMeadow = 2, EnvHouses = 3 };

// The environment of one land square: a 2-bit value v per EnvType (bits
// 2 * type), standing for the fraction v / 3.
struct SquareEnvironment {
  uint8_t bits = 0;

  SquareEnvironment() = default;
  explicit SquareEnvironment(uint8_t value) : bits(value) {}

  // v x 0.33333334; a type outside EnvType reports "Bad EnvType" and gives 0.
  float Get(int type) const;
  // The 2-bit value of a type (0 for an unknown one, without a report).
  int GetRaw(int type) const { return type >= 0 && type <= EnvHouses ? (bits >> (2 * type)) & 3 : 0; }
  // Stores nearest(3 x) clamped to 0 .. 3 (halves to even); a type outside
  // EnvType reports "Bad EnvType" and changes nothing.
  void Set(int type, float x);
};

// The water depth class of a terrain height: 3 below -2.5, 2 below -1, 1
// below -0.5, else 0.
int WaterDepthClass(float height);
// The slope class 0 .. 7 of a single-precision slope (its absolute value).
// The limits other than 0.25 are double constants, so the float nearest 0.95
// (just below it) is class 6.
int GradientClass(float slope);
// The larger of max(a, b) and (a + b) / 2 x sqrt 2 for two absolute slopes.
float CombinedSlope(float a, float b);

// One location of a distance list: its horizontal position.
struct LocationPoint {
  float x, z;
};

// For the points of a list ordered most important first: the square root of
// the smallest squared horizontal distance (formed in single precision) to
// any earlier point; the first point gets the square root of the largest
// float. Searches a grid of cells, so that large lists stay fast, and gives
// the same values, bit for bit, as comparing every pair.
void NearestEarlierDistances(const AutoArray<LocationPoint> &points, AutoArray<float> &distances);
