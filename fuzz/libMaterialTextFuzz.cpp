// Material text through the configuration parser and the material's text
// form (LoadFromConfig), with the post-load steps. No file is opened: the
// name check refuses every name, so a "nextPass" or "surfaceInfo" from the
// input reads nothing.
#include <cstdint>

#include "El/ParamFile/paramFile.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Engine/dataNameHooks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  SetDataNameFunctions(&GFuzzRefuseFiles);
  {
    ParamFile file;
    if (file.ParseText(reinterpret_cast<const char *>(data), size, "fuzz.qzmat") != LSOK) return 0;
    Ref<TexMaterial> material(new TexMaterial(ParamEntryPtr(&file, &file)));
    if (material->GetLastStage() >= TexMaterial::MaxStages || material->GetTexGenCount() > TexMaterial::MaxTexGens)
      __builtin_trap();
    for (int i = 0; i < TexMaterial::MaxStages; ++i)
      if (material->GetStage(i)._texGen < 0 || material->GetStage(i)._texGen >= TexMaterial::MaxTexGens)
        __builtin_trap();
    for (int i = 0; i < TexMaterial::MaxTexGens; ++i)
      if (material->GetTexGen(i)._uvSource < 0 || material->GetTexGen(i)._uvSource >= NUVSource) __builtin_trap();
    (void)material->VertexComponents();
    const float factors[2] = {1, 1};
    (void)material->PrepareTextures(factors, 1.0f, nullptr);
  }
  GTexMaterialBank().FlushUnused();
  return 0;
}
