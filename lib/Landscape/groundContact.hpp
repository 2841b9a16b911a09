#pragma once
// The ground contact records of vehicles: which points of a vehicle's
// contact level lie under the terrain, the sea or a roadway of an object,
// and how deep. The vehicle physics turns them into forces.
#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/memAlloc.hpp"

class Texture;
class Object;

// One point of a contact level under a surface.
struct GroundContactInfo {
  // The texture of the surface touched (terrain, roadway face or water);
  // may be null.
  Texture *texture = nullptr;
  // The object whose roadway was touched; null for terrain and water.
  Object *roadwayObject = nullptr;
  // The world position of the contact; for water (x, wave height, z).
  Vector3P pos{0, 0, 0};
  // How far the point lies under the surface. Terrain and water records
  // are always positive; a roadway record may be slightly negative (the
  // point a little above the roadway).
  float depth = 0;
  // The surface slopes: height change per metre along x and z.
  float dX = 0, dZ = 0;
  // The vertex of the contact level and the level's index in the model.
  int vertex = 0;
  int level = 0;
  // 1 for a water contact, 0 otherwise.
  int water = 0;
};

// The caller's array of contacts; the first LocalRecords live inside it.
// Removing a record moves the following ones down.
class GroundContactArray : public AutoArray<GroundContactInfo, MemAllocLocal<GroundContactInfo, 64>> {
public:
  static constexpr int LocalRecords = 64;
  GroundContactArray() { Realloc(LocalRecords); }
  GroundContactInfo &Append() { return (*this)[Add(GroundContactInfo())]; }
};
