#pragma once
// The script commands that read and set how AI units and groups behave
// (behaviour, combat mode, formation, speed, stance, formation direction,
// waypoint lock), give simple orders (move, get in, reveal), read what a
// group or a side knows of an object, count objects by side or type, name
// the player's and the camera's objects and the one under the cursor, test
// class membership, and add, remove and perform user actions. Each command
// is the callback of its row in the game's command tables
// (gameCommandTables.hpp).
//
// Enumerations are read and written by name, ignoring case, and returned as
// stored; a value without a name reads "ERROR", a name without a value (and
// a "no change" name) changes nothing.
#include "El/Evaluator/gameState.hpp"
#include "El/Math/math3dP.hpp"

class AIBrain;
class Object;
class Target;

// ---- behaviour, combat mode, formation, speed ----
// behaviour unit: the effective behaviour of the commanding unit.
GameValue ObjBehaviour(GameState *state, const GameValue &object);
// combatMode / formation / speedMode of a group (or of an object's group):
// the group's combat mode, its main subgroup's formation and speed.
GameValue GrpCombatMode(GameState *state, const GameValue &group);
GameValue GrpFormation(GameState *state, const GameValue &group);
GameValue GrpSpeedMode(GameState *state, const GameValue &group);
// group setBehaviour name: every unit of the group; a unit without a group
// alone.
GameValue GrpSetBehaviour(GameState *state, const GameValue &group, const GameValue &name);
// group setFormation name: the group's main subgroup.
GameValue GrpSetFormation(GameState *state, const GameValue &group, const GameValue &name);
// group setCombatMode name: the group's semaphore ("NO CHANGE" -1); for a
// colour every unit is sent its loose formation, then its fire kind (the
// leader takes them at once).
GameValue GrpSetCombatMode(GameState *state, const GameValue &group, const GameValue &name);
// group setSpeedMode name: the group's main subgroup; an object's unit's
// own subgroup.
GameValue GrpSetSpeedMode(GameState *state, const GameValue &group, const GameValue &name);
// group lockWp flag: the waypoint lock counter up (true) or down (false,
// never below 0).
GameValue GrpLockWP(GameState *state, const GameValue &group, const GameValue &lock);
// group setFormDir angle: the main subgroup's direction (sin a, 0, cos a)
// for the compass angle a (degrees), stamped now.
GameValue GrpSetFormDir(GameState *state, const GameValue &group, const GameValue &angle);
// formationDirection unit: the compass angle (0..360) of the unit's
// subgroup's direction turned by the unit's formation angle (by that of its
// vehicle's commander when it sits in one); 0 without a unit.
GameValue ObjGetFormationDirection(GameState *state, const GameValue &object);

// ---- stance ----
// unitPos person: its stance in effect; "Auto" for anything but a person
// with a brain.
GameValue ObjGetUnitPos(GameState *state, const GameValue &object);
// person setUnitPos / setUnitPosWeak name: the scripted and the
// state-machine stance requests.
GameValue ObjSetUnitPos(GameState *state, const GameValue &object, const GameValue &name);
GameValue ObjSetUnitPosFSM(GameState *state, const GameValue &object, const GameValue &name);

// ---- named objects ----
GameValue Player(GameState *state);
GameValue CameraOn(GameState *state);
GameValue CursorTarget(GameState *state);

// ---- counting ----
// side countSide list: the AI entities of the list whose target side is the
// side (a destroyed one counts as civilian; a non-SIDE left operand as
// unknown).
GameValue ListCountSide(GameState *state, const GameValue &side, const GameValue &list);
// unit countEnemy / countFriendly / countUnknown list: the AI entities of
// the list whose side, as the centre of the unit's group knows it, is an
// enemy, a friend, or unknown to that centre; 0 without a group.
GameValue ListCountEnemy(GameState *state, const GameValue &unit, const GameValue &list);
GameValue ListCountFriendly(GameState *state, const GameValue &unit, const GameValue &list);
GameValue ListCountUnknown(GameState *state, const GameValue &unit, const GameValue &list);
// type countType list: the AI entities of the list of the named type or one
// derived from it.
GameValue ListCountType(GameState *state, const GameValue &type, const GameValue &list);

// ---- classes ----
// object isKindOf name: the object's type or one of its bases has the name.
GameValue ObjIsKindOf(GameState *state, const GameValue &object, const GameValue &name);
// type isKindOf name: the same for the class of the first name in
// "CfgVehicles", else "CfgAmmo", else "CfgNonAIVehicles".
GameValue TypeIsKindOf(GameState *state, const GameValue &type, const GameValue &name);
// sizeOf type: twice the bounding radius of the type's model; 0 without one.
GameValue TypeSizeOf(GameState *state, const GameValue &type);
// typeOf object: the name of its entity type; empty without one.
GameValue ObjGetType(GameState *state, const GameValue &object);

// ---- orders ----
// units allowGetIn / orderGetIn flag: for every unit of the array.
GameValue ListAllowGetIn(GameState *state, const GameValue &units, const GameValue &flag);
GameValue ListOrderGetIn(GameState *state, const GameValue &units, const GameValue &flag);
// unit disableConversation flag: reads its operands, changes nothing.
GameValue UnitDisableConversation(GameState *state, const GameValue &unit, const GameValue &flag);
// group move position: the main subgroup moves there; units far from the
// leader's vehicle are first ordered to get in.
GameValue GrpMove(GameState *state, const GameValue &group, const GameValue &position);

// ---- knowledge ----
// group knowsAbout object: the knowledge of the leader's record of it.
GameValue GrpKnowsAbout(GameState *state, const GameValue &group, const GameValue &object);
// side knowsAbout object: the side centre's knowledge, faded by its age.
GameValue SideKnowsAbout(GameState *state, const GameValue &side, const GameValue &object);
// unit nearTargets range: [position, type name, side, cost, object,
// accuracy] of each live target the unit knows within the range.
GameValue ObjNearTargets(GameState *state, const GameValue &unit, const GameValue &range);
// The collector nearTargets hands to the brain's walk of its group's target
// records: each record that is live, known to the brain, not the brain's
// own person or vehicle, and believed within the radius of the brain's
// vehicle (its person, else the origin) appends [[x, z, height], type
// name, believed side, subjective cost, object, position accuracy].
class CollectNearTargets {
public:
  CollectNearTargets(GameArrayType &result, const AIBrain *brain, float radius);
  // A record of the walk; false: the walk goes on.
  bool operator()(Target *target) const;

private:
  GameArrayType &_result;
  const AIBrain *_brain;
  const Object *_vehicle;
  const Object *_person;
  Vector3P _position;
  float _radius2;
};
// group reveal object: the leader knows the object.
GameValue GrpReveal(GameState *state, const GameValue &group, const GameValue &object);

// ---- user actions ----
// entity action [name, target, parameters...]: the entity performs the UI
// action for its brain.
GameValue VehProcessAction(GameState *state, const GameValue &entity, const GameValue &params);
// entity addAction [title, script, arguments, priority, show window, hide on
// use, shortcut, condition]: the new action's id; -1 when refused.
GameValue VehAddUserAction(GameState *state, const GameValue &entity, const GameValue &params);
// entity removeAction id.
GameValue VehRemoveUserAction(GameState *state, const GameValue &entity, const GameValue &id);
