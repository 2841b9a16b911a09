#pragma once
// Sprite models of the effects: models drawn as one screen-facing square.
#include <cstdint>

#include "lib/Shape/shape.hpp"

// Load flag of every sprite model.
constexpr uint32_t SpriteLoadFlags = 64;

// Loads the model through the shape bank with the load flags (SpriteLoadFlags
// and whatever the caller adds) and keeps it in target only when it has one
// level, one section and four vertices; otherwise reports why ("Error: Model
// %s cannot be used as a sprite - ...") and leaves target empty. True when
// the model was kept.
bool LoadSprite(Ref<LODShapeWithShadow> &target, const char *name, uint32_t loadFlags = SpriteLoadFlags);
