#include "kovelize/engineContent.hpp"

#include "El/QStream/qbank.hpp"
#include "Es/Framework/vrnFrame.hpp"
#include "lib/engDummy.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/nameParts.hpp"
#include "lib/Shape/material.hpp"
#include "lib/txtBank.hpp"

void CreateEngine() {
  if (GEngine) return;
  GEngine = new EngineDummy();
  GEngine->InitFonts();
  ConverterFrame()->SetEngine(GEngine);
}

void DestroyEngine() {
  if (!GEngine) return;
  ConverterFrame()->SetEngine(nullptr);
  // Unused materials hold textures of the engine's bank.
  GTexMaterialBank().FlushUnused();
  Engine *engine = GEngine;
  GEngine = nullptr;
  delete engine;
}

EngineConverterContent::EngineConverterContent() = default;
EngineConverterContent::~EngineConverterContent() = default;

int32_t EngineConverterContent::LoadTexture(const char *name) {
  if (stricmp(FileExtension(name), ".qzmat") == 0) {
    Ref<TexMaterial> material = GTexMaterialBank().New(name);
    if (material && _heldMaterials.Find(material.GetRef()) < 0) _heldMaterials.Add(material);
    return static_cast<int32_t>(QIFStreamB::TimeStamp(name));
  }
  Ref<Texture> texture = GlobLoadTexture(name);
  if (texture && _held.Find(texture.GetRef()) < 0) _held.Add(texture);
  // Procedural textures are no files.
  return name[0] == '#' ? 0 : static_cast<int32_t>(QIFStreamB::TimeStamp(name));
}

void EngineConverterContent::ListUsedFiles(std::vector<UsedFile> &files) {
  for (int i = 0; i < _heldMaterials.Size(); ++i) {
    TexMaterial *material = _heldMaterials[i].GetRef();
    files.push_back(UsedFile{RString(material->GetName().Data()),
                             static_cast<int32_t>(QIFStreamB::TimeStamp(material->GetName().Data()))});
  }
  if (!GEngine || !GEngine->TextBank()) return;
  RefArray<Texture> textures;
  GEngine->TextBank()->ListTextures(textures);
  for (int i = 0; i < textures.Size(); ++i) {
    Texture *texture = textures[i].GetRef();
    if (!texture) continue;
    files.push_back(UsedFile{RString(texture->GetName().Data()), static_cast<int32_t>(texture->GetTimeStamp())});
  }
}

void EngineConverterContent::TrimCaches() {
  // Materials first: they hold textures.
  _heldMaterials.Clear();
  GTexMaterialBank().FlushUnused();
  _held.Clear();
  if (GEngine && GEngine->TextBank()) GEngine->TextBank()->FlushUnused();
}
