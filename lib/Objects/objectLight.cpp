/*
 * Tints a lamp's material in place for the time of a draw. Animate stores the old emissive colour
 * and Deanimate writes it back, both reaching the material through the same level checks, lock and
 * section lookup. There is one saved colour per lamp, so each Animate needs its Deanimate before
 * the next one, or the tinted colour would be saved as the original.
 */
#include "lib/Objects/objectLight.hpp"

#include "El/Math/scalarHelpers.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"

ObjectLight::ObjectLight(LODShapeWithShadow *shape, const CreateObjectId &id) : ObjectColored(shape, id) {}

TexMaterial *ObjectLight::FirstSectionMaterial(const Shape &level) {
  if (level.NSections() <= 0) return nullptr;
  TexMaterial *material = level.GetSection(0).GetMaterial();
  // Loading comes first so that the emissive colour is read from a loaded material.
  if (material && !material->IsLoaded()) material->Load();
  return material;
}

void ObjectLight::Animate(AnimationContext &, int level, bool skinned, Object *, float) {
  if (!skinned || !_shape || level < 0 || level >= _shape->NLevels()) return;
  ShapeUsedLock lock(_shape, level);
  if (!lock) return;
  TexMaterial *material = FirstSectionMaterial(*lock.GetShape());
  if (!material) return;
  _savedEmissive = material->GetEmmisive();
  material->SetEmmisive(_savedEmissive * _color);
}

void ObjectLight::Deanimate(int level, bool skinned) {
  if (!skinned || !_shape || level < 0 || level >= _shape->NLevels()) return;
  ShapeUsedLock lock(_shape, level);
  if (!lock) return;
  TexMaterial *material = FirstSectionMaterial(*lock.GetShape());
  if (material) material->SetEmmisive(_savedEmissive);
}

float ObjectLight::AdjustLodDensity(float density) const { return MinFloat(0.5f * density, 1.0f); }
