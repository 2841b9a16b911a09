#pragma once
// The converter's content on the engine without rendering: textures are
// loaded through the engine's texture bank and materials through the
// material bank; both are listed for the dependency files and dropped when
// the caches are trimmed.
#include <vector>

#include "kovelize/converter.hpp"
#include "lib/txtBank.hpp"

class TexMaterial;

// Creates the engine without rendering as GEngine when there is none, loads
// its fonts and hands it to the frame.
void CreateEngine();
// Deletes it again at shut-down, so that the texture and font names it holds
// are released before the string banks go.
void DestroyEngine();

class EngineConverterContent : public ConverterContent {
public:
  EngineConverterContent();
  ~EngineConverterContent() override;
  // Loads through GlobLoadTexture (a ".qzmat" name: the material through the
  // material bank, with its stage textures) and holds it until the next
  // trim; the answer stays the time stamp of the name.
  int32_t LoadTexture(const char *name) override;
  // Every material held and every texture the bank lists, with the time
  // stamps of their files.
  void ListUsedFiles(std::vector<UsedFile> &files) override;
  // Releases the held materials and textures and flushes the banks' unused ones.
  void TrimCaches() override;

private:
  RefArray<Texture> _held;
  RefArray<TexMaterial> _heldMaterials;
};
