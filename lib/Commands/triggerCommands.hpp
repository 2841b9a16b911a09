#pragma once
// Script commands that create triggers and set their area, activation,
// timeouts and statements, the effects a trigger or a waypoint plays when
// it fires, the points a side's AI guards and how friendly a side is to
// another. Each command checks its array first and only then looks at its
// target: a target that is no trigger (or no waypoint) changes nothing and
// reports nothing.
#include "El/Evaluator/gameState.hpp"

struct ArcadeEffects;

// The effects of a script target: a trigger's, or the waypoint's of a
// [group, index] address. Null for another object and a missing waypoint
// (no error); a type error for a value of another type, and the waypoint
// reader's errors for a bad address.
ArcadeEffects *GetValueEffects(GameState *state, const GameValue &target);

// ---- triggers ----
// trigger setTriggerArea [a, b, angle, rectangle]
GameValue TriggerSetArea(GameState *state, const GameValue &trigger, const GameValue &area);
// trigger setTriggerActivation [by, type, repeating]
GameValue TriggerSetActivation(GameState *state, const GameValue &trigger, const GameValue &activation);
// trigger setTriggerTimeout [min, mid, max, interruptable]
GameValue TriggerSetTimeout(GameState *state, const GameValue &trigger, const GameValue &timeout);
// trigger setTriggerStatements [condition, activation, deactivation]
GameValue TriggerSetStatements(GameState *state, const GameValue &trigger, const GameValue &statements);
// createTrigger [type, position]: the new trigger on the surface at the
// position, or objNull.
GameValue TriggerCreate(GameState *state, const GameValue &operand);

// ---- effects ----
GameValue EffectSetCondition(GameState *state, const GameValue &target, const GameValue &condition);
// target setSoundEffect [sound, voice, soundEnv, soundDet]
GameValue EffectSetSound(GameState *state, const GameValue &target, const GameValue &sounds);
GameValue EffectSetMusic(GameState *state, const GameValue &target, const GameValue &track);
// target setTitleEffect [type, effect, text]
GameValue EffectSetTitle(GameState *state, const GameValue &target, const GameValue &title);

// ---- sides ----
// createGuardedPoint [side, position, idStatic, vehicle]
GameValue GuardedPointCreate(GameState *state, const GameValue &operand);
// side setFriend [side, value]
GameValue CenterSetFriend(GameState *state, const GameValue &side, const GameValue &friendship);
