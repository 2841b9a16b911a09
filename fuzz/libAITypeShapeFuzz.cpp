// The model data of AI types: a class from configuration text (any
// "Reflectors", "aggregateReflectors", "MarkerLights", "UserActions",
// "EventHandlers" and selection keys, of any types and array sizes) set up
// on a fixed model with every level bound and unbound, an entity of it
// making its reflector lights in a scene twice, and the model data
// released.
#include <cstdint>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace {

// A visual box with selections, a pilot-view level with "poskozeni", a
// geometry box and a memory level with named points and selections.
Ref<LODShapeWithShadow> AIShapeFuzzModel() {
  using p3dwriter::Selection;
  const std::vector<uint8_t> all(8, 1), faces(12, 1), none(12, 0);
  p3dwriter::Level visual = boxmodels::Box(4, 1, false);
  visual.tags = {Selection("clan", all, faces), Selection("lamp", all, faces), Selection("hide", all, faces)};
  p3dwriter::Level pilot = boxmodels::Box(1, 1100.0f, false);
  pilot.tags = {Selection("poskozeni", {0, 0, 0, 0, 0, 0, 0, 1}, none)};
  p3dwriter::Level geometry = boxmodels::Box(4, 1e13f);
  p3dwriter::Level memory;
  memory.points = {{1, 1, 0}, {4, 5, 0}, {0, 0, 12}, {2, 0, 0}, {3, 0, 0}};
  memory.resolution = 1e15f;
  memory.tags = {Selection("a", {1, 0, 0, 0, 0}, {}), Selection("b", {0, 1, 0, 0, 0}, {}),
                 Selection("c", {0, 0, 1, 0, 0}, {}), Selection("m", {0, 0, 0, 1, 1}, {})};
  return boxmodels::LoadModel({visual, pilot, geometry, memory});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static EngineDummy *engine = new EngineDummy();
  GEngine = engine;
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  Pars().Clear();
  if (Pars().ParseText(reinterpret_cast<const char *>(data), size, "config.cpp") == LSOK) {
    for (int i = 0; i < Pars().GetEntryCount(); ++i) {
      ParamEntryPtr cls = Pars().GetEntry(i);
      if (!cls || !cls->IsClass()) continue;
      Ref<LODShapeWithShadow> model = AIShapeFuzzModel();
      Ref<EntityAITypePlain> type = new EntityAITypePlain(cls);
      type->Load(cls, "");
      type->SetShape(model);
      for (int level = 0; level < model->NLevels(); ++level) type->InitShapeLevel(level);
      {
        AbstractScene *previousScene = GScene;
        SceneDouble scene;
        GScene = &scene;
        Ref<EntityAI> entity = new EntityAI(model, type, CreateObjectId{});
        entity->CreateReflectors(type->GetReflectorGroups());
        entity->CreateReflectors(type->GetReflectorGroups());
        entity.Free();
        GScene = previousScene;
      }
      for (int level = 0; level < model->NLevels(); ++level) type->DeinitShapeLevel(level);
      type->DeinitShape();
      type->InitShape();
      type->DeinitShape();
      break;
    }
  }
  Pars().Clear();
  // The loaded levels of the model are cached until the cache is cleared.
  GShapes().ClearCache();
  GFrameFunctions = previousFrame;
  return 0;
}
