#include "kovelize/engineContent.hpp"

#include "El/QStream/qbank.hpp"
#include "Es/Framework/vrnFrame.hpp"
#include "lib/engDummy.hpp"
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
  Engine *engine = GEngine;
  GEngine = nullptr;
  delete engine;
}

int32_t EngineConverterContent::LoadTexture(const char *name) {
  Ref<Texture> texture = GlobLoadTexture(name);
  if (texture && _held.Find(texture.GetRef()) < 0) _held.Add(texture);
  // Procedural textures are no files.
  return name[0] == '#' ? 0 : static_cast<int32_t>(QIFStreamB::TimeStamp(name));
}

void EngineConverterContent::ListUsedFiles(std::vector<UsedFile> &files) {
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
  _held.Clear();
  if (GEngine && GEngine->TextBank()) GEngine->TextBank()->FlushUnused();
}
