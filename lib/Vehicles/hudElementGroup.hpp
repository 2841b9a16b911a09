#pragma once
// A group of instrument display elements of a vehicle (a class of "MFD").
// In this form it keeps its class; the display drawing reads it from there.
#include "El/ParamFile/paramFile.hpp"
#include "Es/Types/refCount.hpp"

class LODShape;

class HUDElementGroup : public RefCount {
public:
  explicit HUDElementGroup(const ParamEntryPtr &cls) : _cls(cls) {}
  // Binds the group to the vehicle's model; nothing to bind yet.
  void InitShape(LODShape *shape) {}
  const ParamEntryPtr &GetClass() const { return _cls; }

private:
  ParamEntryPtr _cls;
};
