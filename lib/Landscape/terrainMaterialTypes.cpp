// The terrain material types: construction and equality. Each type answers
// its own class's comparison (IsSameAs) and asks the other type for the
// comparison of its class (IsSame), so two types are equal only when both
// are of one class. The conversions live with the material code.
#include "lib/Shape/material.hpp"

TexMaterialTypeModelSpace::TexMaterialTypeModelSpace(TexMaterialType *base, const Vector3P &offset)
    : TexMaterialTypeDerived(base), _offset(offset) {}

bool TexMaterialTypeModelSpace::IsSameOffsetAndBase(const TexMaterialTypeModelSpace &other) const {
  // Compared as floats, component by component: 0 equals -0, no tolerance.
  if (!(_offset.X() == other._offset.X() && _offset.Y() == other._offset.Y() && _offset.Z() == other._offset.Z()))
    return false;
  return _base && other._base && _base->IsSame(*other._base);
}

bool TexMaterialTypeModelSpace::IsSameAs(const TexMaterialTypeModelSpace &other) const {
  return IsSameOffsetAndBase(other);
}

TexMaterialTypeSimpleTerrain::TexMaterialTypeSimpleTerrain(TexMaterialType *base, const Vector3P &offset)
    : TexMaterialTypeModelSpace(base, offset) {}

bool TexMaterialTypeSimpleTerrain::IsSameAs(const TexMaterialTypeModelSpace &) const { return false; }

bool TexMaterialTypeSimpleTerrain::IsSameAs(const TexMaterialTypeSimpleTerrain &other) const {
  return IsSameOffsetAndBase(other);
}

TexMaterialTypeGrassTerrain::TexMaterialTypeGrassTerrain(TexMaterialType *base, const Vector3P &offset)
    : TexMaterialTypeModelSpace(base, offset) {}

bool TexMaterialTypeGrassTerrain::IsSameAs(const TexMaterialTypeModelSpace &) const { return false; }

bool TexMaterialTypeGrassTerrain::IsSameAs(const TexMaterialTypeGrassTerrain &other) const {
  return IsSameOffsetAndBase(other);
}
