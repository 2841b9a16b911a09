#include "lib/Scene/loadSprite.hpp"

#include "Es/Framework/appFrame.hpp"
#include "lib/Objects/shapeBank.hpp"

bool LoadSprite(Ref<LODShapeWithShadow> &target, const char *name, uint32_t loadFlags) {
  target = Ref<LODShapeWithShadow>();
  Ref<LODShapeWithShadow> model = GShapes().New(name, loadFlags | SpriteLoadFlags);
  if (!model || model->NLevels() != 1) {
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
  target = model;
  return true;
}
