#include "lib/Entities/woundInfo.hpp"

#include "El/ParamFile/paramFile.hpp"

void WoundInfo::Load(LODShape *model, const ParamEntry &cls) {
  _textureEntries = 0;
  _materialEntries = 0;
  if (!cls.IsClass()) {
    if (cls.IsArray()) _textureEntries = cls.GetSize() / 2;
    return;
  }
  if (ParamEntryPtr textures = cls.FindEntry("tex"); textures && textures->IsArray())
    _textureEntries = textures->GetSize() / 2;
  if (ParamEntryPtr materials = cls.FindEntry("mat"); materials && materials->IsArray())
    _materialEntries = materials->GetSize() / 3;
}

void WoundTextureSelections::Init(LODShape *model, WoundInfo *info, const char *selection) {
  _info = info;
  _selection = RString(selection ? selection : "");
  _calls.Add(Call{CallInit, -1});
}

void WoundTextureSelections::InitLevel(LODShape *model, int level) { _calls.Add(Call{CallInitLevel, level}); }

void WoundTextureSelections::DeinitLevel(LODShape *model, int level) { _calls.Add(Call{CallDeinitLevel, level}); }

void WoundTextureSelections::Clear() {
  _info.Free();
  _selection = RString();
  _calls.Add(Call{CallClear, -1});
}
