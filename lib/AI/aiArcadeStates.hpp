#pragma once
// The operations of the waypoint machine's states that the state table
// (aiArcade.cpp) and the waypoint type behaviours (aiArcadeTypes.cpp)
// share. Every operation takes the context of a running mission (group,
// mission and machine all set).
#include "lib/AI/aiArcade.hpp"

class EntityAIType;

// The group's current waypoint; null for an index outside its waypoints.
const WaypointInfo *ArcCurrentWaypoint(const AIGroupContext &c);
// The type of the unit's vehicle (its person on foot); null for none.
const EntityAIType *ArcVehicleType(const AIBrain *unit);
// "precision" of that type; 0 without one.
float ArcTypePrecision(const AIBrain *unit);
// The squared distance on the ground (x and z).
float ArcDist2XZ(const Vector3P &a, const Vector3P &b);
// The unit is the player's: its person is the player, or it commands the
// vehicle the player drives.
bool ArcIsPlayerUnit(const AIBrain *unit);
// The machine goes to "Countdown" / "Sync".
void ArcToCountdown(AIGroupContext &c);
void ArcToSync(AIGroupContext &c);
// The wait of the boarding states: the flags are not cleared.
void ArcGetInSyncEnter(AIGroupContext &c);
// The group's flags in the waypoint's synchronisations are cleared, here
// and on the other machines.
void ArcClearWaypointSyncFlags(AIGroup *group, int index);

// ---- the waypoint types' own states ----
void ArcMoveMoveEnter(AIGroupContext &c);
void ArcTalkMoveEnter(AIGroupContext &c);
void ArcTalkMoveCheck(AIGroupContext &c);
void ArcTalkGetOutEnter(AIGroupContext &c);
void ArcTalkGetOutCheck(AIGroupContext &c);
void ArcTalkWalkEnter(AIGroupContext &c);
void ArcTalkWalkCheck(AIGroupContext &c);
void ArcDismissEnter(AIGroupContext &c);
void ArcDismissCheck(AIGroupContext &c);
void ArcDestroyMoveEnter(AIGroupContext &c);
void ArcDestroyMoveCheck(AIGroupContext &c);
void ArcDestroyBrownEnter(AIGroupContext &c);
void ArcDestroyBrownCheck(AIGroupContext &c);
void ArcDestroyAttackEnter(AIGroupContext &c);
void ArcDestroyAttackCheck(AIGroupContext &c);
void ArcGetInMoveCheck(AIGroupContext &c);
void ArcGetInGetInEnter(AIGroupContext &c);
void ArcGetInGetInCheck(AIGroupContext &c);
void ArcGetInNearestMoveCheck(AIGroupContext &c);
void ArcGetInNearestGetInEnter(AIGroupContext &c);
void ArcSADCheckEnter(AIGroupContext &c);
void ArcSADCheckCheck(AIGroupContext &c);
void ArcSADWaitCheck(AIGroupContext &c);
void ArcSADOverlookCheck(AIGroupContext &c);
void ArcSADBrownEnter(AIGroupContext &c);
void ArcSADBrownCheck(AIGroupContext &c);
void ArcJoinJoinEnter(AIGroupContext &c);
void ArcLeaderJoinEnter(AIGroupContext &c);
void ArcGetOutEnter(AIGroupContext &c);
void ArcGetOutCheck(AIGroupContext &c);
void ArcLoadEnter(AIGroupContext &c);
void ArcUnloadEnter(AIGroupContext &c);
void ArcTrUnloadEnter(AIGroupContext &c);
void ArcTrUnloadCheck(AIGroupContext &c);
void ArcHoldWaitCheck(AIGroupContext &c);
void ArcHoldOverlookCheck(AIGroupContext &c);
void ArcSentryWaitCheck(AIGroupContext &c);
void ArcSentryOverlookCheck(AIGroupContext &c);
void ArcSentryBrownCheck(AIGroupContext &c);
void ArcGuardMoveCheck(AIGroupContext &c);
void ArcGuardWaitCheck(AIGroupContext &c);
void ArcGuardAttackCheck(AIGroupContext &c);
void ArcGuardOverlookCheck(AIGroupContext &c);
void ArcGuardBrownCheck(AIGroupContext &c);
void ArcGuardBrownTargetCheck(AIGroupContext &c);
void ArcGravonWaitCheck(AIGroupContext &c);
void ArcGravonAttackCheck(AIGroupContext &c);
void ArcGravonOverlookCheck(AIGroupContext &c);
void ArcGravonMoveCheck(AIGroupContext &c);
void ArcSupportMoveCheck(AIGroupContext &c);
void ArcSupportWaitCheck(AIGroupContext &c);
void ArcSupportTransportEnter(AIGroupContext &c);
void ArcSupportTransportCheck(AIGroupContext &c);
void ArcSupportSupplyEnter(AIGroupContext &c);
void ArcSupportSupplyCheck(AIGroupContext &c);
