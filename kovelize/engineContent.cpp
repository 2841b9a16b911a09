#include "kovelize/engineContent.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "El/QStream/qbank.hpp"
#include "Es/Framework/vrnFrame.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/World/world.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/nameParts.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Engine/txtBank.hpp"
#include "Es/Platform/paths.hpp"
#include "kovelize/failureReasons.hpp"

void CreateEngine() {
  if (GEngine) return;
  GEngine = new EngineDummy();
  GEngine->InitFonts();
  ConverterFrame()->SetEngine(GEngine);
}

void DestroyEngine() {
  if (!GEngine) return;
  ConverterFrame()->SetEngine(nullptr);
  // Cached models hold materials and textures.
  FlushModelCaches();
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

bool EngineConverterContent::LoadModel(const char *source, const ConvertOptions &options) {
  // Binary or editable source; the model is kept unturned, and a binary
  // source keeps its component selections for the output.
  _model = new LODShape;
  ShapeLoadParams params = options._loadParams;
  params.keepComponentSelections = true;
  // Every level of a binary source is read now: a damaged one fails the
  // load, not the save.
  bool loaded = _model->LoadFile(source, false, params) && _model->NLevels() > 0 &&
                _model->MakeLevelsPermanent(false);
  // A model configuration the model was read with and that could not be
  // read would make an output that silently lacks its settings.
  _configFailed = false;
  if (loaded && _model->_unreadableConfig.GetLength() > 0) {
    fprintf(stderr, UnreadableConfigText, Platform::ToHostPath(_model->_unreadableConfig.Data()).c_str(),
            ReadFailureReason(_model->_unreadableConfig.Data()).c_str());
    loaded = false;
    _configFailed = true;
  }
  if (!loaded) _model.Free();
  return loaded;
}

std::string EngineConverterContent::ModelLoadFailure(const char *source) {
  if (_configFailed) return "its model configuration could not be read";
  return ConverterContent::ModelLoadFailure(source);
}

bool EngineConverterContent::SaveModel(const char *destination) {
  return _model && _model->SaveBinaryFile(destination);
}

void EngineConverterContent::ReleaseModel() { _model.Free(); }

namespace {
// The world's class: the source's file title (its file name cut at the
// first '.') in "CfgWorlds", else "DefaultWorld". A missing "CfgWorlds" is
// reported by the configuration.
ParamEntryPtr WorldClass(const char *source) {
  ParamEntryPtr worlds = Pars() >> "CfgWorlds";
  const std::string_view file = FileNamePart(std::string_view(source));
  const std::string title(file.substr(0, std::min(file.find('.'), file.size())));
  if (worlds) {
    ParamEntryPtr cls = worlds->FindEntry(title.c_str());
    if (cls && cls->IsClass()) return cls;
  }
  return worlds >> "DefaultWorld";
}
} // namespace

WorldConversion EngineConverterContent::ConvertWorld(const char *source, const char *destination,
                                                     const ConvertOptions &options) {
  ParamEntryPtr cls = WorldClass(source);
  auto landscape = std::make_unique<Landscape>(GEngine, GWorld, true);
  GLandscape = landscape.get();
  // The geography pass runs below on every loaded world, so an editable
  // source's load skips what that pass computes again.
  landscape->SetGeographyAfterLoad(true);
  // Of the locations only the Mount peaks' positions are written.
  landscape->SetMountPeaksApart(true);
  WorldConversion result = WorldConversion::LoadFailed;
  if (landscape->LoadData(source, cls.GetPointer()) == 0) {
    landscape->RemoveMountLocations();
    landscape->InitGeography();
    // The old form stores one grid for the heights and the squares: a finer
    // terrain cannot be written in it, whatever the destination.
    if (options._oldWorldFormat && landscape->GetTerrainRange() != landscape->GetLandRange()) {
      result = WorldConversion::OldFormUnfit;
    } else {
      CreatePathFolders(destination);
      const bool saved = (options._oldWorldFormat ? landscape->SaveBinaryOldFile(destination)
                                                  : landscape->SaveBinaryFile(destination)) == 0;
      result = saved ? WorldConversion::Converted : WorldConversion::SaveFailed;
    }
  }
  // The terrain materials stay held until the caches are trimmed, so that
  // the world's dependency file lists them.
  for (int i = 0; i < landscape->GetTerrainMaterialCount(); ++i) {
    TexMaterial *material = landscape->GetTerrainMaterial(i);
    if (material && _heldMaterials.Find(material) < 0) _heldMaterials.Add(Ref<TexMaterial>(material));
  }
  // Objects of the world may reach GLandscape while they are released.
  landscape.reset();
  GLandscape = nullptr;
  return result;
}

namespace {
// A name that stands for a file.
bool IsFileName(const char *name) { return name && name[0] != 0 && name[0] != '#'; }

void AddFile(std::vector<UsedFile> &files, const char *name) {
  if (IsFileName(name)) files.push_back(UsedFile{RString(name), static_cast<int32_t>(QIFStreamB::TimeStamp(name))});
}
} // namespace

void EngineConverterContent::ListUsedFiles(std::vector<UsedFile> &files) {
  AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
  if (bank) {
    RefArray<Texture> textures;
    bank->ListTextures(textures);
    for (int i = 0; i < textures.Size(); ++i) {
      Texture *texture = textures[i].GetRef();
      if (!texture || !IsFileName(texture->GetName().Data())) continue;
      files.push_back(UsedFile{RString(texture->GetName().Data()), static_cast<int32_t>(texture->GetTimeStamp())});
    }
  }
  // Every material of the bank, those in use first, then the unused cache:
  // its file, then its surface description (loading the material first).
  auto addMaterial = [&files](TexMaterial *material) {
    AddFile(files, material->GetName().Data());
    if (SurfaceInfo *surface = material->GetSurface()) AddFile(files, surface->_name.Data());
    return false;
  };
  GTexMaterialBank().ForEach(addMaterial);
  GTexMaterialBank().ForEachUnused(addMaterial);
  if (bank)
    for (int i = 0; i < bank->Surfaces().Size(); ++i)
      if (SurfaceInfo *surface = bank->Surfaces()[i].GetRef()) AddFile(files, surface->_name.Data());
}

void EngineConverterContent::TrimCaches() {
  // Models first: they hold materials and textures; materials hold textures.
  _model.Free();
  FlushModelCaches();
  _heldMaterials.Clear();
  GTexMaterialBank().FlushUnused();
  _held.Clear();
  if (GEngine && GEngine->TextBank()) GEngine->TextBank()->FlushUnused();
}
