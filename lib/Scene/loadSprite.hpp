#pragma once
// Sprite models of the effects: models drawn as one screen-facing square.
#include <cstdint>

#include "lib/Shape/shape.hpp"
#include "lib/Smokes/particleShape.hpp"

// Loads the model as a sprite, waiting for it (LoadParticleShape): kept in
// target only when it has one level, one section and four vertices;
// otherwise the reason is reported ("Error: Model %s cannot be used as a
// sprite - ...") and target is left empty. True when the model was kept.
bool LoadSprite(Ref<LODShapeWithShadow> &target, const char *name, uint32_t loadFlags = SpriteLoadFlags);
