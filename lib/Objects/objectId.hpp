#pragma once
// The identity of a world object, used by links, messages and archives.
// Negative values name static map objects of the world file: land square x
// in bits 11-20, land square z in bits 21-30 and the index within the square
// in bits 0-10 (at most 1024 squares per side, 2048 objects per square).
// Positive values are a vehicle id + 1; 0 is no object.
#include <cstdint>

#include "El/QStream/qstream.hpp"
#include "Es/Strings/rString.hpp"

class ParamArchive;

class ObjectId {
public:
  static constexpr int32_t IndexBits = 11, CoordBits = 10;
  static constexpr int32_t MaxIndex = (1 << IndexBits) - 1;
  static constexpr int32_t MaxCoord = (1 << CoordBits) - 1;

  constexpr ObjectId() = default;
  constexpr explicit ObjectId(int32_t value) : _id(value) {}
  // A static map object: square x, z and the index within the square.
  static ObjectId Static(int x, int z, int index);
  // A vehicle: the value is the vehicle id + 1. The largest id has no value
  // (ids come from saved games and messages too) and names no object.
  static constexpr ObjectId Vehicle(int32_t vehicleId) {
    return vehicleId == INT32_MAX ? ObjectId() : ObjectId(vehicleId + 1);
  }

  constexpr int32_t Encode() const { return _id; }
  constexpr bool IsNull() const { return _id == 0; }
  // A static map object (the value is negative).
  constexpr bool IsObject() const { return _id < 0; }
  constexpr int GetObjId() const { return _id & MaxIndex; }
  constexpr int GetObjX() const { return (_id >> IndexBits) & MaxCoord; }
  constexpr int GetObjZ() const { return (_id >> (IndexBits + CoordBits)) & MaxCoord; }
  constexpr int32_t GetVehId() const { return (_id & 0x7FFFFFFF) - 1; }

  // "Obj-%d,%d:%d" (x, z, index) for a static object, else "Veh-%d".
  RString GetDebugName() const;

  // The value as one integer entry of the archive, with the archive's
  // integer rules: without a default a missing entry fails the load; with
  // one it loads the default and equal values are not written.
  [[nodiscard]] LSError Serialize(ParamArchive &ar, const char *name, int32_t minVersion);
  [[nodiscard]] LSError Serialize(ParamArchive &ar, const char *name, int32_t minVersion, const ObjectId &def);

  constexpr bool operator==(const ObjectId &other) const = default;

private:
  int32_t _id = 0;
};

// The pair every object is constructed with: the creation id (the world
// file's object id, or the vehicle id) and the object identity.
struct CreateObjectId {
  int32_t id = -1;
  ObjectId objId;
};
