// Binary material records: read into a material; a record that reads
// without error is written again and must read back without error.
#include <cstdint>

#include "El/QStream/qstream.hpp"
#include "El/QStream/serializeBin.hpp"
#include "lib/Shape/material.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QIStrStream in(data, uint32_t(size));
  SerializeBinStream f(&in);
  Ref<TexMaterial> material(new TexMaterial(TexMaterialKey(RStringB("$record")), f));
  if (f.GetError() != LSOK || !material->IsLoaded()) return 0;
  if (material->GetLastStage() >= TexMaterial::MaxStages || material->GetTexGenCount() > TexMaterial::MaxTexGens)
    __builtin_trap();
  (void)material->VertexComponents();
  QOStrStream out;
  {
    SerializeBinStream save(&out);
    (void)material->SerializeBin(save);
  }
  QIStrStream again(out.Data(), out.DataSize());
  SerializeBinStream load(&again);
  Ref<TexMaterial> copy(new TexMaterial(TexMaterialKey(RStringB("$copy")), load));
  if (load.GetError() != LSOK) __builtin_trap();
  return 0;
}
