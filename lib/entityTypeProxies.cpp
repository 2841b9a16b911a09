/*
 * The per-level proxy hooks of EntityType have empty bodies here.
 */
#include "lib/entity.hpp"

void EntityType::InitLevelProxyObjects(int level) {}

void EntityType::DeinitLevelProxyObjects(int level) {}
