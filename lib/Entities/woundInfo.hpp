#pragma once
// The wound information of a model, loaded from a type's class "Damage",
// and the wound-texture selections a hit point builds from it. This least
// form keeps no wound textures or materials: the AI entities grow it into
// the textures and materials that replace a model's selections as it is
// damaged.
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"

class LODShape;
class ParamEntry;
class WoundTextureSelections;

class WoundInfo : public RefCount {
public:
  // Counts the entries of the class: the "tex" pairs and "mat" triples of a
  // class, or the array itself as the "tex" list. Keeps no texture yet.
  void Load(LODShape *model, const ParamEntry &cls);
  int GetTextureEntryCount() const { return _textureEntries; }
  int GetMaterialEntryCount() const { return _materialEntries; }
  // Whether either list has entries.
  bool HasEntries() const { return _textureEntries > 0 || _materialEntries > 0; }
  // True when there are wound textures whose selections the hit points bind.
  bool HasWoundTextures() const { return false; }
  // Shows the wound textures and materials of a damage level (1 damaged,
  // 2 destroyed) of the selections in a model level; nothing is kept to show
  // yet.
  virtual void ApplyWounds(const WoundTextureSelections &selections, int level, int damageLevel) const {}

private:
  int _textureEntries = 0;
  int _materialEntries = 0;
};

// The wound textures and materials of one model selection, built from the
// wound information of the selection's type.
class WoundTextureSelections {
public:
  // What was asked of the selections; nothing is applied to the model until
  // the wound textures are kept.
  enum CallKind { CallInit, CallInitLevel, CallDeinitLevel, CallClear };
  struct Call {
    CallKind kind;
    // The level of a per-level call, -1 for the others.
    int level;
  };

  void Init(WoundInfo *info) { _info = info; }
  // The selection of the model the wound textures of the information
  // replace.
  void Init(LODShape *model, WoundInfo *info, const char *selection);
  void InitLevel(LODShape *model, int level);
  void DeinitLevel(LODShape *model, int level);
  void Clear();
  // Shows the textures of a damage level (1 damaged, 2 destroyed) in a
  // model level.
  void Apply(int level, int damageLevel) const {
    if (_info) _info->ApplyWounds(*this, level, damageLevel);
  }
  WoundInfo *GetInfo() const { return _info; }
  const RString &GetSelectionName() const { return _selection; }
  const AutoArray<Call> &GetCalls() const { return _calls; }

private:
  Ref<WoundInfo> _info;
  RString _selection;
  AutoArray<Call> _calls;
};
