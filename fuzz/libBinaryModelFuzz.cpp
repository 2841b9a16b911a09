// Binary model files: the whole file read, then every streamed level locked
// (its record read) and its geometry and faces read through its source, then
// the model written again as the converter writes what it loaded.
#include <cstdint>

#include "El/QStream/qstream.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Objects/shapeBank.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Ref<LODShape> model(new LODShape);
  model->SetName(RString("fuzz"));
  QIStrStream in(data, uint32_t(size));
  if (!model->LoadBinaryFile(in)) return 0;
  for (int i = 0; i < model->NLevels(); ++i) {
    ShapeRef *ref = model->LevelRef(i);
    if (!ref) continue;
    ref->Lock();
    if (Shape *level = ref->GetShape()) {
      level->LoadGeometry();
      (void)level->RequestGeometry();
    }
    ref->Unlock();
  }
  QOStrStream out;
  (void)model->SaveBinary(out);
  GShapes().ClearCache();
  return 0;
}
