#include "lib/Smokes/particleShape.hpp"

#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shape/material.hpp"

namespace {

// The render flag of a section material that asks for the second sprite
// material, and the two materials.
constexpr uint32_t SpriteMaterialFlag = 64;
constexpr int PlainSpriteMaterial = 1, FlaggedSpriteMaterial = 2;

// Material 2 only for a loaded material with the flag; a section without a
// material, or with one not loaded yet, takes material 1.
int SpriteMaterialOf(const ShapeSection &section) {
  TexMaterial *material = section.GetMaterial();
  if (!material || !material->IsLoaded()) return PlainSpriteMaterial;
  return (material->GetRenderFlags() & SpriteMaterialFlag) ? FlaggedSpriteMaterial : PlainSpriteMaterial;
}

} // namespace

bool LoadParticleShape(const char *name, uint32_t flags, Ref<LODShapeWithShadow> &out, bool asSprite, bool wait) {
  if (!name) name = "";
  const uint32_t loadFlags = asSprite ? flags | SpriteLoadFlags : flags;
  Ref<LODShapeWithShadow> model;
  if (wait) model = GShapes().New(name, loadFlags);
  else if (!GShapes().Preload(ParticleShapePreloadPriority, name, loadFlags, model) || !model)
    return false;
  model->MakeLevelsPermanent(false);
  if (!asSprite) {
    model->_vertexBufferUsage = 0;
    out = model;
    return true;
  }
  out = Ref<LODShapeWithShadow>();
  if (model->NLevels() != 1) {
    LogReportLine("Error: Model %s cannot be used as a sprite - it has not just one LOD level", name);
    return false;
  }
  ShapeUsedLock level(model, 0);
  if (!level || level->NSections() != 1) {
    LogReportLine("Error: Model %s cannot be used as a sprite - it has not just 1 section", name);
    return false;
  }
  if (level->NVertex() != 4) {
    LogReportLine("Error: Model %s cannot be used as a sprite - it has not just 4 vertices", name);
    return false;
  }
  Shape *shape = level.GetShape();
  shape->SetMaterialAll(GlobPreloadedMaterial(SpriteMaterialOf(shape->GetSection(0))));
  // The level's vertex layout and material settings follow its new material.
  shape->CalculateVertexDeclaration();
  shape->CalculateMaterialSettings();
  model->_vertexBufferUsage = 0;
  out = model;
  return true;
}
