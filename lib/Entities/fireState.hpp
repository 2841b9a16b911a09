#pragma once
// The fire state of a gunner: whom he fires at, with which slot, whether
// he only prepares or was commanded, and the state the target had when the
// fire was chosen. The decision times join it with the target selection.
#include <cstdint>

#include "Es/Types/lLinks.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Objects/object.hpp"

struct FireState {
  // The person who operates the weapons.
  SoftLink<Object> _gunner;
  // The slot chosen to fire with; -1 for none.
  int32_t _weapon = -1;
  LLink<Target> _fireTarget;
  bool _firePrepareOnly = true;
  bool _fireCommanded = false;
  TargetStateValue _initState = TargetAlive;
};
