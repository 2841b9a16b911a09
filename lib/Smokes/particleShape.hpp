#pragma once
// Loading the models of cloudlets and particles, plain or as sprites: a
// sprite model has one level of one section and four vertices, and its
// level takes one of the two preloaded sprite materials.
#include <cstdint>

#include "lib/Shape/shape.hpp"

// The load flag every sprite model gets.
constexpr uint32_t SpriteLoadFlags = 64;
// The priority the bank is asked to preload a model with.
constexpr int ParticleShapePreloadPriority = 200;

// Loads the model of the name through the shape bank (the flags, plus
// SpriteLoadFlags as a sprite) and makes its levels permanent. With wait
// the model is taken at once; without, the bank is asked to preload it, and
// while it is not ready the answer is false and out stays as it was.
// A plain model is stored in out with its vertex buffer usage 0. A sprite
// breaking the one-level, one-section, four-vertex rule is reported with the
// name ("Error: Model %s cannot be used as a sprite - ...") and out is
// emptied; a valid one gets preloaded material 2 when its section's own
// material is loaded and carries the flag 64, else material 1. True when out
// holds the model.
bool LoadParticleShape(const char *name, uint32_t flags, Ref<LODShapeWithShadow> &out, bool asSprite, bool wait);
