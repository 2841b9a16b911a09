#pragma once
// The wound information of a model, loaded from a type's class "Damage",
// and the wound-texture selections a hit point builds from it. This least
// form keeps no wound textures or materials: the AI entities grow it into
// the textures and materials that replace a model's selections as it is
// damaged.
#include "Es/Types/refCount.hpp"

class LODShape;
class ParamEntry;
class WoundTextureSelections;

class WoundInfo : public RefCount {
public:
  // Reads the class for the model; keeps nothing yet.
  void Load(LODShape *model, const ParamEntry &cls) {}
  // True when there are wound textures whose selections the hit points bind.
  bool HasWoundTextures() const { return false; }
  // Shows the wound textures and materials of a damage level (1 damaged,
  // 2 destroyed) of the selections in a model level; nothing is kept to show
  // yet.
  virtual void ApplyWounds(const WoundTextureSelections &selections, int level, int damageLevel) const {}
};

// The wound textures and materials of one model selection, built from the
// wound information of the selection's type.
class WoundTextureSelections {
public:
  void Init(WoundInfo *info) { _info = info; }
  void Clear() { _info.Free(); }
  // Shows the textures of a damage level (1 damaged, 2 destroyed) in a
  // model level.
  void Apply(int level, int damageLevel) const {
    if (_info) _info->ApplyWounds(*this, level, damageLevel);
  }
  WoundInfo *GetInfo() const { return _info; }

private:
  Ref<WoundInfo> _info;
};
