#pragma once
// The waypoint machine of a group's mission: the group walks its waypoints
// one after the other. For each it applies the waypoint's settings, runs
// the behaviour of the waypoint's type, waits for the waypoint's condition
// and synchronisations and for its random timeout, runs its activation
// statement and effects, and moves on. The same machine carries the
// group's flight. Its states are a fixed table; their names are saved
// ("curState"), so they never change. Main thread only.
#include <memory>

#include "El/Math/math3dP.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiMission.hpp"
#include "lib/Buildings/fsm.hpp"

// A coded machine whose operations take a context of one type.
template <class Context> class FSMTyped : public FSMCoded {
public:
  FSMTyped(const StateInfo *states, int nStates, const StateFunction *special = nullptr, int nSpecial = 0)
      : FSMCoded(states, nStates, special, nSpecial) {}
  ~FSMTyped() override = default;
};

// The states of the waypoint machine, by number.
enum ArcadeState : int {
  ArcInit = 0, ArcTurn, ArcMoveMove, ArcTalkMove, ArcTalkGetOut, ArcTalkWalk, ArcDismissMove, ArcDismissDismiss,
  ArcDestroyMove, ArcDestroyBrown, ArcDestroyAttack, ArcGetInMove, ArcGetInSync, ArcGetInGetIn,
  ArcGetInNearestMove, ArcGetInNearestSync, ArcGetInNearestGetIn, ArcSADMove, ArcSADCheck, ArcSADWait,
  ArcSADOverlook, ArcSADBrown, ArcJoinMove, ArcJoinSync, ArcJoinJoin, ArcLeaderMove, ArcLeaderSync,
  ArcLeaderJoin, ArcGetOutMove, ArcGetOutGetOut, ArcLoadMove, ArcLoadGetIn, ArcUnloadMove, ArcUnloadGetOut,
  ArcTrUnloadMove, ArcTrUnloadGetOut, ArcHoldMove, ArcHoldWait, ArcHoldOverlook, ArcSentryMove, ArcSentryWait,
  ArcSentryOverlook, ArcSentryBrown, ArcGuardMove, ArcGuardWait, ArcGuardAttack, ArcGuardOverlook,
  ArcGuardBrown, ArcGuardBrownTarget, ArcGravonWait, ArcGravonAttack, ArcGravonOverlook, ArcGravonMove,
  ArcSupportMove, ArcSupportWait, ArcSupportTransport, ArcSupportSupply, ArcScripted, ArcLogic, ArcSync,
  ArcCountdown, ArcNext, ArcUnlock, ArcFlee, ArcSucceed, ArcFailed, ArcStateCount
};
static_assert(ArcSucceed == WaypointStateSucceed && ArcTurn == WaypointStateTurn);

// The first state of a waypoint type; "Turn" for a type without states of
// its own ("UNDEF", "CYCLE", a value outside the types).
int ArcadeFirstState(int type);
// The name of a state of the waypoint machine; null outside the table.
const char *ArcadeStateName(int state);

// What the side centre learns when a group's mission ends.
constexpr int MissionReportSucceeded = 512, MissionReportFailed = 513;

// A script changed the type of a waypoint or added one at the index: the
// machine takes up "Turn" again when it is in "Succeed" or the index is its
// current waypoint.
void ResetWaypointTurn(AIGroupContext &context, int index);
// The group starts to flee: the other subgroups join the main one, whose
// commands are cleared, and the machine goes to "Flee".
void FleeStart(AIGroupContext &context);
// The flight ended: the current waypoint's speed and fire discipline (else
// "NORMAL" and "YELLOW") are given again, and the machine goes to "Turn".
void FleeEnd(AIGroupContext &context);
// Runs the activation statement of the group's waypoint (with "this" and
// "thisList") and plays its effects when their condition holds; nothing
// for an index outside the waypoints.
void ActivateWaypoint(AIGroup *group, int index);
// Whether the group must still wait at the waypoint: its condition is not
// true, or its synchronisations hold it (logic OR: all of them, else any).
bool WaypointBlocked(AIGroup *group, const WaypointInfo &waypoint, int logic);
// The arrival test of the move states: on arrival the machine goes to the
// next state and the answer is true.
bool CheckWaypointReached(AIGroupContext &context, int nextState, float limit);
// Holds a waiting group at the waypoint: sends it back when its leader is
// too far, else lets it wait there.
void KeepAtWaypoint(AIGroup *group, int index);
// Every unit of the group may get in (or must get out).
void SetUnitsGetInAllowed(AIGroup *group, bool allowed);
// Where the group flees to: a friendly helper (friendly set) or the
// cheapest safe ground around the leader. Without a leader "Flee with no
// leader" is reported and the answer is the zero vector.
Vector3P FindFleePosition(AIGroup *group, bool &friendly);
// The cost of fleeing over the land square of the position, from its
// geography word; on foot or with vehicles.
float GetTerrainFleeCost(const Vector3P &position, bool onFoot);
// The same from a geography word itself.
float TerrainFleeCost(uint32_t geography, bool onFoot);
// The radius of the flee ring k (0, 1, 2): 200 x e^k m.
float FleeRingRadius(int ring);
// The leaving group joins the other: its current waypoint is activated
// (with its own "this" and "thisList"), then the units move over here or,
// for a group of another machine, there.
void JoinGroups(AIGroup *from, AIGroup *to);
// The units and vehicles of from move into to (into its main subgroup, or
// each into a subgroup of its own when the camera's leader is far). An
// emptied from is removed after its think step; unless silent, the join
// and its answers are recorded on to.
void JoinGroupsLocal(AIGroup *from, AIGroup *to, bool silent);
// The listed units that have a group join the group (aiGroupJoin.cpp): a
// unit within 200 m of its leader (any unit for a player's group or one
// without a leader) into the main subgroup, a farther one into a subgroup
// of its own that it leads; the first under the number when its slot is
// free (-1 or a taken slot: the next free one). Without a group they join
// a new group of the first unit's side, unless the side holds as many
// groups as its names allow. Groups they leave empty leave their centres.
// Then the group elects a leader when it has none, gets a "MOVE" waypoint
// at the leader when it has none, and, unless silent, the join and each
// unit's join-done are said on its radio.
void JoinUnitsToGroup(const AIGroup::UnitList &units, AIGroup *group, bool silent, int number);
