/*
 * Keeps shared objects in function-local statics, so none depends on the initialization order of
 * other files; the road type's getter and the shutdown reach it through one slot.
 */
#include "lib/Landscape/landscapeGlobals.hpp"

#include "El/Math/math3dP.hpp"
#include "lib/Shape/material.hpp"

namespace {

Ref<TexMaterialType> &RoadTypeSlot() {
  static Ref<TexMaterialType> road;
  return road;
}

} // namespace

TexMaterialType *GetTexMaterialTypeRoad() {
  Ref<TexMaterialType> &road = RoadTypeSlot();
  // A call after shutdown finds the slot empty and makes a new type, held until the static
  // destructors run.
  if (!road) road = new TexMaterialTypeRoad(GetTexMaterialTypeNormal());
  return road.GetRef();
}

const BoneTransformCompressed &IdentityTransformCompressed() {
  // The lambda lets the encoding run just once, while the result stays const.
  static const BoneTransformCompressed identity = [] {
    BoneTransformCompressed compact;
    compact.Encode(MIdentity);
    return compact;
  }();
  return identity;
}

const EnumNameEntry *GetControllerModeNames() {
  // No count is returned, so the -1 row must stay last.
  static const EnumNameEntry names[] = {{0, "Custom"}, {1, "Scheme"}, {2, "Disable"}, {-1, ""}};
  return names;
}

void ShutdownLandscapeGlobals() {
  // The bank goes first: its unused materials hold the road type.
  GTexMaterialBank().FlushUnused();
  RoadTypeSlot() = nullptr;
}
