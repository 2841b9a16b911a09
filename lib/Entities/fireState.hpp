#pragma once
// The fire state of a gunner: whom he fires at, with which slot, whether
// he only prepares or was commanded, and the state the target had when the
// fire was chosen. The decision times join it with the target selection.
#include <cstdint>

#include "Es/Types/gameTime.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Objects/object.hpp"

struct FireState {
  // No gunner, weapon or target, prepare-only, with all three times at the
  // clock's now, so the first decision may come at once.
  FireState();

  // Takes the record when it is not the fire target already, with the
  // state it has for the unit now (alive for none).
  void SetTarget(const AIBrain *unit, Target *record);
  // Whether the fire target fell below the state it had when it was
  // chosen; never while only preparing.
  bool TargetStateDropped(const AIBrain *unit) const;

  // The person who operates the weapons.
  SoftLink<Object> _gunner;
  // The slot chosen to fire with; -1 for none.
  int32_t _weapon = -1;
  LLink<Target> _fireTarget;
  bool _firePrepareOnly = true;
  bool _fireCommanded = false;
  TargetStateValue _initState = TargetAlive;
  // No new decision before this time; in combat without a fire target, no
  // new decision before the search time either.
  Time _nextDecisionTime;
  Time _nextSearchTime;
  // Until this time a chosen target that can still be fired at is kept
  // without searching.
  Time _targetHoldTime;
  // No shot before this time: each launched shot sets it from the
  // commander's ability.
  Time _nextFireTime;
};
