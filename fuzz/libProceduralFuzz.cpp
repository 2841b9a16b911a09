// Procedural texture names over arbitrary text: a name is parsed, its source
// created and every level filled in the source's format and in ARGB8888.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/Engine/procTextures.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string name(reinterpret_cast<const char *>(data), size);
  name = std::string(name.c_str()); // the name ends at its first zero
  ProcTexDecl decl;
  const int32_t kind = ParseProceduralName(name.c_str(), decl);
  if (kind == ProcError) return 0;
  // Large declarations only make the run slow.
  if (int64_t(decl.width) * decl.height > (1 << 16)) return 0;
  std::unique_ptr<ITextureSource> source(CreateProceduralSource(kind, decl));
  if (!source) return 0;
  PacLevelMem levels[16];
  if (!source->Init(levels, 16)) return 0;
  for (int i = 0; i < source->GetMipmapCount(); ++i) {
    for (int32_t format : {int32_t(source->GetFormat()), int32_t(PacARGB8888)}) {
      PacLevelMem mip = levels[i];
      mip._dFormat = uint8_t(format);
      mip._pitch = int16_t(PacLevelSize(format, mip._w, 1));
      std::vector<uint8_t> memory(size_t(PacLevelSize(format, mip._w, mip._h)));
      (void)source->GetMipmapData(memory.data(), mip, i);
    }
  }
  return 0;
}
