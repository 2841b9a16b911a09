#pragma once
// A lamp in the world: a coloured object whose constant colour tints the
// glowing (emissive) colour of its model's material while a level of it is
// animated for drawing, and whose level-of-detail density is halved.
#include <cstddef>

#include "El/Math/color.hpp"
#include "lib/Objects/objectVariants.hpp"

class Shape;
class TexMaterial;

class ObjectLight : public ObjectColored {
public:
  ObjectLight(LODShapeWithShadow *shape, const CreateObjectId &id);
  size_t GetClassSize() const override { return sizeof(ObjectLight); }

  // Skinned only: saves the emissive colour of the level's first section's
  // material and replaces it by that colour times the constant colour.
  void Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) override;
  // Skinned only: gives that material its saved emissive colour back.
  void Deanimate(int level, bool skinned) override;
  // min(0.5 x density, 1).
  float AdjustLodDensity(float density) const override;

private:
  // The material of the level's first face section, loaded; null when the
  // level has no section or the section no material.
  static TexMaterial *FirstSectionMaterial(const Shape &level);

  Color _savedEmissive;
};
