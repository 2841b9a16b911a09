#pragma once
// The damage record of an object: the total damage, the entity that the
// object's destruction started (smoke, burning, collapse; linked
// permanently, it lives in the world and may already be gone) and the hit
// marks drawn on the object. Made on the first damage or hit mark and freed
// when the damage goes back to 0.
#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/entity.hpp"

// One hit mark: position in model space and 1 / size^2, as the engine
// draws it.
using ObjectHitMark = EngineHitMark;

struct ObjectDamage {
  float total = 0;
  PermanentLink<Entity> destructionEntity;
  AutoArray<ObjectHitMark> hitMarks;
};
