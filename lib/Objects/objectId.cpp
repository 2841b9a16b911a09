/*
 * Packs, prints and archives object identities, all on the single integer _id.
 */
#include "lib/Objects/objectId.hpp"

#include <cstdio>

#include "El/ParamArchive/paramArchive.hpp"

ObjectId ObjectId::Static(int x, int z, int index) {
  // Static(3, 5, 7) gives 0x80000000 | 0xA00000 | 0x1800 | 7 = 0x80A01807. Arguments beyond their
  // bits wrap: x = 1024 becomes 0.
  uint32_t value = 0x80000000u | (uint32_t(z & MaxCoord) << (IndexBits + CoordBits)) |
                   (uint32_t(x & MaxCoord) << IndexBits) | uint32_t(index & MaxIndex);
  return ObjectId(int32_t(value));
}

RString ObjectId::GetDebugName() const {
  char buffer[64];
  // The null id takes the vehicle branch and prints as "Veh--1".
  if (IsObject())
    std::snprintf(buffer, sizeof buffer, "Obj-%d,%d:%d", GetObjX(), GetObjZ(), GetObjId());
  else
    std::snprintf(buffer, sizeof buffer, "Veh-%d", GetVehId());
  return RString(buffer);
}

LSError ObjectId::Serialize(ParamArchive &ar, const char *name, int32_t minVersion) {
  return ar.Serialize(name, _id, minVersion);
}

LSError ObjectId::Serialize(ParamArchive &ar, const char *name, int32_t minVersion, const ObjectId &def) {
  return ar.Serialize(name, _id, minVersion, def._id);
}
