#pragma once
// The objects that stand in an entity type's model proxies: one entry per
// proxy of a level (its object, model name, placed transform, id and
// selection), kept per model level in a counted buffer that the type fills
// as levels load and empties as they unload.
#include <cstdint>

#include "Es/Containers/buffer.hpp"
#include "Es/Containers/refArray.hpp"
#include "lib/Objects/object.hpp"

class LODShape;

// One proxy of one model level. The object may be missing when neither the
// proxy's class nor its model gave one; users must accept that.
class ProxyObjectTyped : public RefCount {
public:
  Ref<Object> obj;
  RString name;
  Matrix4P transform = MIdentity;
  int32_t id = -1;
  int32_t selection = -1;
};

// One array of proxy entries per model level.
class ProxyObjectTypedBuffer : public Buffer<RefArray<ProxyObjectTyped>> {
public:
  // As many empty arrays as the model has levels (none without a model).
  void Reset(const LODShape *shape);
  // Builds the entries of one level from its proxies, replacing what the
  // level held; the level is locked while it is read.
  void Build(const LODShape *shape, int level);
  // Empties the array of one level.
  void ReleaseLevel(int level);
  // Empties every level and drops the arrays.
  void Clear() { Init(0); }

  // The entry count of a level; 0 for a level beyond the buffer.
  int Count(int level) const { return level >= 0 && level < Size() ? (*this)[level].Size() : 0; }
  // The entry at an index of a level; null outside the level's entries.
  ProxyObjectTyped *Get(int level, int index) const {
    if (index < 0 || index >= Count(level)) return nullptr;
    return (*this)[level][index];
  }
  // The size of one array record per level.
  double GetMemoryUsed() const override {
    return double(uint32_t(Size()) * uint32_t(sizeof(RefArray<ProxyObjectTyped>)));
  }
};
