#pragma once
// The converter's content on the engine without rendering: textures are
// loaded through the engine's texture bank and materials through the
// material bank; both are listed for the dependency files and dropped when
// the caches are trimmed.
#include <vector>

#include "kovelize/converter.hpp"
#include "lib/Engine/txtBank.hpp"

class TexMaterial;
class LODShape;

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
  // Reads a model file; false when it is no model this reader knows or it
  // is damaged (the reason has been shown).
  bool LoadModel(const char *source, const ConvertOptions &options) override;
  // A model that failed for its unreadable model configuration says so.
  std::string ModelLoadFailure(const char *source) override;
  // Writes the loaded model in the binary form; false when the file was not
  // written and closed.
  bool SaveModel(const char *destination) override;
  void ReleaseModel() override;
  // Loads the world into a new GLandscape with its class of "CfgWorlds"
  // (the source's file title, else "DefaultWorld"), replaces its Mount
  // locations and geography and writes the binary form, version 3 with
  // "-QL1"; a world that failed to load writes nothing. Its terrain
  // materials are held until the next trim, for the dependency file.
  WorldConversion ConvertWorld(const char *source, const char *destination, const ConvertOptions &options) override;
  // The texture bank's textures, then each material in use with its
  // surface file, then the texture bank's surfaces, with the time stamps of
  // their files; names that are empty or begin with '#' are no files.
  void ListUsedFiles(std::vector<UsedFile> &files) override;
  // Releases the held materials and textures, the models no longer
  // referenced, and flushes the banks' unused ones.
  void TrimCaches() override;

private:
  Ref<LODShape> _model;
  // Whether the last model failed for its unreadable model configuration.
  bool _configFailed = false;
  RefArray<Texture> _held;
  RefArray<TexMaterial> _heldMaterials;
};
