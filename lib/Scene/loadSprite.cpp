/*
 * Forwards to the particle shape loader with both trailing switches on.
 */
#include "lib/Scene/loadSprite.hpp"

bool LoadSprite(Ref<LODShapeWithShadow> &target, const char *name, uint32_t loadFlags) {
  return LoadParticleShape(name, loadFlags, target, true, true);
}
