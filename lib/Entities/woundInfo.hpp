#pragma once
// The wound information of a model, loaded from a type's class "Damage".
// This least form keeps no wound textures or materials: the AI entities
// grow it into the textures and materials that replace a model's
// selections as it is damaged.
#include "Es/Types/refCount.hpp"

class LODShape;
class ParamEntry;

class WoundInfo : public RefCount {
public:
  // Reads the class for the model; keeps nothing yet.
  void Load(LODShape *model, const ParamEntry &cls) {}
  // True when there are wound textures whose selections the hit points bind.
  bool HasWoundTextures() const { return false; }
};
