// Binary model files: the whole file read, then the point of every named
// selection of every level asked (as a named point and as a memory point)
// while a streamed level holds its record but not yet its geometry, then
// every streamed level locked and its geometry and faces read through its
// source, then the model written again as the converter writes what it
// loaded. The points are asked by the names the file holds, so the queries
// meet every level the mutations make without the fuzzer guessing a name.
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
    ShapeUsedLock level(model, i);
    if (!level) continue;
    for (int k = 0; k < level->NNamedSel(); ++k) {
      const RString name = level->NamedSel(k).GetName();
      (void)model->LevelPointPosition(i, name.Data());
      (void)model->MemoryPoint(name.Data());
    }
  }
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
