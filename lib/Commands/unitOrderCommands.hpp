#pragma once
// The orders script commands give AI units: move, stop, get out, follow,
// run a state-machine file, fire, take a target, watch, look and glance,
// and the test whether the ordered units are done. Each order but looking
// and glancing has two forms sharing one worker: the do form (silent) reaches
// the units at once, the command form goes through the group's radio. A
// left operand that names no unit of a group makes every order do nothing
// and report nothing. Each command is the callback of its row in the game's
// command tables (gameCommandTables.hpp).
#include "El/Evaluator/gameState.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Types/lLinks.hpp"

class AIGroup;
class AIUnit;

// ---- collecting the units ----

// The units an OBJECT or ARRAY operand names, with their group. An OBJECT
// gives the unit of its commander when that unit has a group. An array
// gives, in order, the units of its objects that belong to the group of the
// first such unit; other elements are skipped without an error and a unit
// named twice is listed twice. Any other value reads as an empty array.
// Answers the group, or null (with the list empty) when nothing was found.
AIGroup *GetValueUnits(const GameValue &value, AutoArray<LLink<AIUnit>> &units);

// ---- commands carried out by subgroups ----
// units doMove position: "MOVE" to an object's position or to [x, y(, z)]
// above the surface.
GameValue VehDoMove(GameState *state, const GameValue &units, const GameValue &position);
GameValue VehCommandMove(GameState *state, const GameValue &units, const GameValue &position);
// doStop units: "STOP", which never completes.
GameValue VehDoStop(GameState *state, const GameValue &units);
GameValue VehCommandStop(GameState *state, const GameValue &units);
// doGetOut units: "GET OUT", back to the group's main subgroup afterwards.
GameValue VehDoGetOut(GameState *state, const GameValue &units);
GameValue VehCommandGetOut(GameState *state, const GameValue &units);
// units doFollow unit: "JOIN" to the subgroup of the followed unit, which
// must be of the same group ("Cannot follow unit from other group") and an
// entity with a commander ("Cannot follow empty vehicle").
GameValue VehDoFollow(GameState *state, const GameValue &units, const GameValue &unit);
GameValue VehCommandFollow(GameState *state, const GameValue &units, const GameValue &unit);
// units doFSM [file name, position, target]: "SCRIPTED" run by the named
// state machine; a target that is no AI entity is left out.
GameValue VehDoFSM(GameState *state, const GameValue &units, const GameValue &params);
GameValue VehCommandFSM(GameState *state, const GameValue &units, const GameValue &params);

// ---- standing orders ----
// units doFire target: fire at the group leader's record of the target (no
// target: at the one they have assigned).
GameValue VehDoFire(GameState *state, const GameValue &units, const GameValue &target);
GameValue VehCommandFire(GameState *state, const GameValue &units, const GameValue &target);
// units doTarget target: the leader's record of the target becomes the
// units' assigned target.
GameValue VehDoTarget(GameState *state, const GameValue &units, const GameValue &target);
GameValue VehCommandTarget(GameState *state, const GameValue &units, const GameValue &target);
// units doWatch target or position: objNull stops watching; an AI entity
// known to the leader is watched as a target, any other object or a
// position as a position. A unit without a group is set at once.
GameValue VehDoWatch(GameState *state, const GameValue &units, const GameValue &what);
GameValue VehCommandWatch(GameState *state, const GameValue &units, const GameValue &what);
// units lookAt / glanceAt target or position: set on the units at once,
// never by radio.
GameValue VehLookAt(GameState *state, const GameValue &units, const GameValue &what);
GameValue VehGlanceAt(GameState *state, const GameValue &units, const GameValue &what);

// ---- the ready test ----
// unitReady units: false while a listed unit leads a subgroup that still
// carries a command; true otherwise, also when no unit is named.
GameValue VehDone(GameState *state, const GameValue &units);
