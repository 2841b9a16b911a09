// Objects drawing the levels of binary models: the model bytes are read
// into a model that a plain object and then a coloured one carry, and every
// level is drawn flat in 2D and through the object's draw (the software
// path: the engine transforms nothing) on the recording engine, on the main
// path and in a shadow pass, the coloured object in its constant colour.
#include <cstdint>

#include "El/QStream/qstream.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"

namespace {

enginetest::RecordingEngine &ObjectDrawFuzzEngine() {
  static enginetest::RecordingEngine engine;
  engine.countOnly = true;
  engine.maxHitMarks = 2;
  return engine;
}

// Every level and the levels just outside the model: flat in 2D, through
// the draw on the main path and in a shadow pass, and as a shadow volume.
void DrawEveryLevel(Object &object, LODShapeWithShadow *model) {
  DrawParameters shadowPass;
  shadowPass.SetShadowPass(true);
  for (int level = -1; level <= model->NLevels(); ++level) {
    object.Draw2D(level);
    for (const DrawParameters &dp : {DefaultDrawParameters, shadowPass})
      object.Draw(-1, level, 63, dp, ObjectDrawInfo(), 100, MIdentity, nullptr);
    object.DrawShadow(-1, model, level, MIdentity, nullptr);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  enginetest::RecordingEngine &engine = ObjectDrawFuzzEngine();
  Engine *previousEngine = GEngine;
  GEngine = &engine;
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  {
    Ref<LODShapeWithShadow> model(new LODShapeWithShadow);
    model->SetName(RString("fuzz"));
    QIStrStream in(data, uint32_t(size));
    if (model->LoadBinaryFile(in)) {
      // A plain object first: a coloured one makes the levels permanent.
      Ref<ObjectPlain> plain = new ObjectPlain(model, CreateObjectId{1, ObjectId()});
      plain->AddHitMark(Vector3P(0, 0, 0), 1);
      DrawEveryLevel(*plain, model);
      Ref<ObjectColored> coloured = new ObjectColored(model, CreateObjectId{2, ObjectId()});
      coloured->SetObjectSpecialFlags(0x200000);
      DrawEveryLevel(*coloured, model);
    }
  }
  GShapes().ClearCache();
  engine.ClearRecord();
  GFrameFunctions = previousFrame;
  GEngine = previousEngine;
  return 0;
}
