#pragma once
// What follows a soldier's death on the machine that owns him: the group
// member who takes over a dead player, the bird a spectator flies, the
// respawn scripts, the respawn markers and the random places inside them,
// and the weapon holder a dead man's gear goes into.
#include <cstdint>

#include "El/Enum/enumNames.hpp"
#include "El/Evaluator/gameValue.hpp"
#include "El/Math/math3dP.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Mission/missionTemplate.hpp"

class AIBrain;
class Entity;
class EntityAI;
class Object;
class Person;

// The respawn modes of a session.
enum RespawnMode : int32_t {
  RespawnNone = 0,
  RespawnSeaGull = 1,
  RespawnInstant = 2,
  RespawnAtBase = 3,
  RespawnInGroup = 4,
  RespawnOnSide = 5
};
extern const EnumNameEntry RespawnModeNames[];

// The living unit of the group that should take over the dead man's player:
// the next leader when the dead man led the group, else the unit of the
// closest experience. Sets becomeLeader when the unit must lead the group.
// Null when there is none (the units are then listed in the debug log).
Person *FindGroupRespawnCandidate(Person *man, bool &becomeLeader);
// The candidate takes over the player of the id: leadership, experience,
// role and the group's record of the kill. The new person, or null.
Person *ProcessGroupRespawn(Person *man, int32_t player);
// "playerRespawnOtherUnitScript", or without it the camera on the new unit.
void RespawnAsOtherUnit(Person *man, EntityAI *killer, Person *newPerson);
// The dead player becomes a bird; the man's unit ends DEAD.
void RespawnAsSeagull(Person *man, EntityAI *killer);
// A bird of the type 20 m above the man, flown by his player; with
// runScript "playerRespawnSeagullScript" runs, else the camera goes to it.
// The bird, or null when the type makes none.
Entity *CreateRespawnSeagull(Person *man, EntityAI *killer, const char *typeName, bool runScript);
// Starts the script [man, killer, third] when its file is in the scripts
// folder (the tracked script ends first); whether it started.
bool RunRespawnScript(const RString &name, Person *man, EntityAI *killer, const GameValue &third);
// Whether a script name taken from configuration names a file of the
// scripts folder itself: no folder, drive or parent parts.
bool IsPlainRespawnScriptName(const RString &name);

// A random mission marker whose name begins with the prefix (ASCII case
// ignored); null for none.
const MissionMarker *FindMarkerByPrefix(const char *prefix);
// The marker the man respawns at in BASE mode; null for none.
const MissionMarker *FindRespawnMarker(Person *man);
// The BASE respawn position: a random place of the respawn marker, else
// where the man is.
Vector3P GetRespawnPosition(Person *man);
// A random place inside the marker; its position for an icon, a zero size
// or a size that is not a finite number of metres.
Vector3P RandomPositionInMarker(const MissionMarker &marker);
// A random point of the ellipse of the semi-axes a >= b (s along a, t along
// b). After RandomEllipseMaxTries misses (or for axes that are not finite
// and non-negative) the centre.
void RandomPointInEllipse(float a, float b, float &s, float &t);
constexpr int RandomEllipseMaxTries = 1000;

// Moves the droppable weapons and magazines of the unit's person into a new
// weapon holder in front of him.
void DropWeaponsToHolder(AIBrain *unit);
// The number of items DropWeaponsToHolder would move; 0 when no holder can
// be made.
int CountDroppableItems(AIBrain *unit);
