// The waypoint machine of a group's mission: the state table, waypoint
// progress, the arrival test, conditions and synchronisations, activation
// with its effects, scripted waypoints and the group's flight. The
// behaviours of the waypoint types live in aiArcadeTypes.cpp.
#include "lib/AI/aiArcade.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "El/Evaluator/gameState.hpp"
#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiArcadeStates.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiSync.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Buildings/detector.hpp"
#include "lib/Buildings/soundObject.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldLineScript.hpp"

namespace {

// Source positions of the machine's check messages, as the system reports
// them.
constexpr const char *ArcSourceName = "aiArcade";
constexpr int ArcCreateLine = 1795;
constexpr int ArcNotJoinedLine = 2011;
constexpr int ArcFleeLeaderLine = 2079;
// The longest countdown a waypoint draws (s): its milliseconds stay inside
// the range of a time.
constexpr float ArcMaxCountdown = 2.0e6f;
// How long a group waits at its waypoint before it is told again (s).
constexpr float ArcKeepWaitSeconds = 600.0f;
// The land squares around a flee position that must be ready before the
// leader looks there for a free place.
constexpr int ArcFleeReadySquares = 3;

// Every evaluation and script start below passes this namespace; without a world it is null and is
// handed on as such.
GameDataNamespace *ArcMissionNamespace() { return GWorld ? GWorld->GetMissionNamespace() : nullptr; }

// A local variable space of the evaluator for one evaluation: "this" and
// "thisList" of the group.
class ArcScope {
public:
  // The new space has the evaluator's current variables as its parent. BeginContext comes before
  // the two VarSetLocal calls so that both names land in this space and vanish with it. A null
  // group is allowed: "this" is then a null object and "thisList" an empty array, which is how
  // scripted waypoints evaluate their arguments.
  ArcScope(GameState &state, AIGroup *group) : _state(state), _vars(state.GetContextVariables(), false) {
    _state.BeginContext(&_vars);
    AIBrain *leader = group ? group->Leader() : nullptr;
    // "this" is the leader's person, not the group; a group without a leader gives a null object
    // here.
    _state.VarSetLocal("this", ObjectScriptValue(leader ? leader->GetPerson() : nullptr), false, true);
    GameArrayType list;
    for (int i = 0; group && i < group->NUnits(); ++i)
      if (AIBrain *unit = group->GetUnit(i)) list.Add(ObjectScriptValue(unit->GetPerson()));
    _state.VarSetLocal("thisList", GameValue(list), false, true);
  }
  // The body of a destructor runs before the members are destroyed, so the evaluator leaves the
  // context while _vars still exists.
  ~ArcScope() { _state.EndContext(); }
  // A copy would end the same context a second time.
  ArcScope(const ArcScope &) = delete;
  ArcScope &operator=(const ArcScope &) = delete;

private:
  GameState &_state;
  GameVarSpace _vars;
};

bool ArcIsCameraGroup(const AIGroup *group) {
  AIBrain *camera = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  return camera && camera->GetGroup() == group;
}

// GWorld is used here without a test of its own, because ArcIsCameraGroup is true only when a
// world exists.
void ArcNotifyCamera(const AIGroup *group) {
  if (ArcIsCameraGroup(group)) GWorld->RefreshInGameUI();
}

// The group's flag in every synchronisation of the waypoint, here and on
// the other machines. An index the table does not hold is not written.
void ArcSetGroupSyncFlags(AIGroup *group, const AutoArray<int> &syncs, bool blocking) {
  if (!GWorld) return;
  for (int i = 0; i < syncs.Size(); ++i) {
    SyncRecord *record = GWorld->GetSynchronization(syncs[i]);
    if (!record) continue;
    record->SetGroupBlocking(group, blocking);
    NetworkManager::GetInstance().GroupSynchronization(group, syncs[i], blocking);
  }
}

// The machine states run with their context; a state reached without one
// (a machine being loaded) does nothing.
template <void (*F)(AIGroupContext &)> void ArcRun(void *context) {
  // Restores the type of the machine's untyped context. Because of the test below, the state
  // functions in the table use _group, _fsm and _task without checking them; a function called
  // past this wrapper would have to check them itself.
  auto *c = static_cast<AIGroupContext *>(context);
  if (!c || !c->_group || !c->_fsm || !c->_task) return;
  F(*c);
}

// ---- shared states ----

void ArcInitEnter(AIGroupContext &c) {
  // The machine's variables: 0 is the index of the current waypoint, 1 its type, 2 its idObject, 3
  // its id, and 4 is 1 while the group waits at a condition or synchronisation. The walk starts at
  // index 1, so waypoint 0 is reached only through a Cycle.
  c._fsm->VarRef(0) = 1;
  c._fsm->VarRef(4) = 0;
}
void ArcInitCheck(AIGroupContext &c) { c._fsm->SetState(ArcTurn, &c); }

// Loads the waypoint of variable 0 into the variables and the task. ArcTurnCheck then relies on
// variable 1 to pick the state. An index past the last waypoint is the normal end of the mission
// and leads to Succeed.
void ArcTurnEnter(AIGroupContext &c) {
  FSM &fsm = *c._fsm;
  AIGroup &group = *c._group;
  fsm.VarRef(4) = 0;
  // Drops the target of the previous waypoint, so that it is not taken over by the new one.
  c._task->_target = SoftLink<Object>();
  const AutoArray<WaypointInfo> &wps = group.Waypoints();
  int index = fsm.GetVar(0);
  // An index from a save or a script may be negative: no waypoint there.
  if (index < 0 || index >= wps.Size()) {
    fsm.SetState(ArcSucceed, &c);
    return;
  }
  fsm.VarRef(1) = wps[index].type;
  // A Cycle waypoint is never carried out itself but replaced by an earlier one. If that is a
  // Cycle too, the loop goes on; it ends because each target is at least two places before the
  // current index.
  while (fsm.GetVar(1) == WaypointInfo::TypeCycle) {
    const int target = group.FindCycleTarget(index);
    if (target < 0) {
      LogReportLine("%s: Cycle as first waypoint has no sense", group.GetDebugName().Data());
      fsm.SetState(ArcSucceed, &c);
      return;
    }
    // The group will pass these waypoints again, so its flags, cleared on the way here, are raised
    // again. With a Cycle at 4 and target 1, this covers waypoints 1, 2 and 3.
    for (int i = target; i < index; ++i) ArcSetGroupSyncFlags(&group, wps[i].synchronizations, true);
    index = target;
    fsm.VarRef(0) = index;
    fsm.VarRef(1) = wps[index].type;
  }
  const WaypointInfo &wp = wps[index];
  c._task->_destination = wp.position;
  c._task->_precision = wp.completitionRadius;
  fsm.VarRef(3) = wp.id;
  fsm.VarRef(2) = wp.idObject;
  ArcNotifyCamera(&group);
}

} // namespace

// Gives the state in which work on a waypoint type begins. ArcTurn in the default case means that
// the type has no state of its own; ArcTurnCheck compares against it and then makes no change of
// state.
int ArcadeFirstState(int type) {
  switch (type) {
  case WaypointInfo::TypeMove: return ArcMoveMove;
  case WaypointInfo::TypeDestroy: return ArcDestroyMove;
  case WaypointInfo::TypeGetIn: return ArcGetInMove;
  case WaypointInfo::TypeSeekAndDestroy: return ArcSADMove;
  case WaypointInfo::TypeJoin: return ArcJoinMove;
  case WaypointInfo::TypeLeader: return ArcLeaderMove;
  case WaypointInfo::TypeGetOut: return ArcGetOutMove;
  case WaypointInfo::TypeLoad: return ArcLoadMove;
  case WaypointInfo::TypeUnload: return ArcUnloadMove;
  case WaypointInfo::TypeTransportUnload: return ArcTrUnloadMove;
  case WaypointInfo::TypeHold: return ArcHoldMove;
  case WaypointInfo::TypeSentry: return ArcSentryMove;
  case WaypointInfo::TypeGuard: return ArcGuardMove;
  case WaypointInfo::TypeTalk: return ArcTalkMove;
  case WaypointInfo::TypeScripted: return ArcScripted;
  case WaypointInfo::TypeSupport: return ArcSupportMove;
  case WaypointInfo::TypeGetInNearest: return ArcGetInNearestMove;
  case WaypointInfo::TypeDismiss: return ArcDismissMove;
  case WaypointInfo::TypeAnd:
  case WaypointInfo::TypeOr: return ArcLogic;
  default: return ArcTurn;
  }
}

namespace {

// Sends the waypoint's settings to the group and then enters the first state of its type. The
// waypoint is looked up anew, since the list may have become shorter after the enter function ran;
// then the mission ends as in ArcTurnEnter.
void ArcTurnCheck(AIGroupContext &c) {
  AIGroup &group = *c._group;
  const WaypointInfo *wp = ArcCurrentWaypoint(c);
  if (!wp) {
    c._fsm->SetState(ArcSucceed, &c);
    return;
  }
  // Stored settings outside their tables (a name a script did not know)
  // leave the group as it is.
  const int formation = wp->formation, combatMode = wp->combatMode, speed = wp->speed, combat = wp->combat;
  // A group led by a player gets none of these orders; its formation, semaphore, speed and
  // behaviour stay with the player.
  if (!group.IsPlayerLed()) {
    AIGroup::UnitList list;
    for (int i = 0; i < group.NUnits(); ++i)
      if (AIUnit *unit = dynamic_cast<AIUnit *>(group.GetUnit(i))) list.Add(LLink<AIUnit>(unit));
    AISubgroup *main = group.GetMainSubgroup();
    // For formation and combat mode 0 is a real value, so only a negative one leaves things as
    // they are. Speed and behaviour count from 1, and a 0 there sends nothing.
    if (formation >= 0 && formation < AI::NFormations && main) group.SendFormation(formation, main);
    if (combatMode >= 0 && combatMode <= AIBrain::SemaphoreRed) {
      group.SetSemaphore(combatMode);
      group.SendSemaphore(combatMode, list);
    }
    if (speed >= 1 && speed <= 3 && main) main->SetSpeedMode(speed);
    if (combat >= 1 && combat <= CMStealth) group.SendBehaviour(combat, list);
  }
  const int first = ArcadeFirstState(c._fsm->GetVar(1));
  if (first != ArcTurn) c._fsm->SetState(first, &c);
}

// The shared enter of the move states.
void ArcMoveEnter(AIGroupContext &c) {
  // The task gets the position from GetWaypointPosition here, in place of the stored one that
  // ArcTurnEnter wrote. Both destination and precision must be set before the early return for a
  // player: no move is ordered then, but CheckWaypointReached still measures against them.
  AIGroup &group = *c._group;
  const int index = c._fsm->GetVar(0);
  const WaypointInfo *wp = ArcCurrentWaypoint(c);
  if (!wp) return;
  const float precision = wp->completitionRadius;
  c._task->_destination = group.GetWaypointPosition(index);
  c._task->_precision = precision;
  const AIBrain *leader = group.Leader();
  if (leader && leader->IsPlayer()) return;
  group.MoveSubgroup(group.GetMainSubgroup(), c._task->_destination, Command::Major, precision);
}

// The limit of 0 adds nothing to the radius in CheckWaypointReached, so the precisions of the
// leader's type and of the task decide alone.
template <int Next> void ArcArrivalCheck(AIGroupContext &c) { CheckWaypointReached(c, Next, 0); }

// Arrival for leaving the vehicles: the limit is the larger of the leader
// vehicle type's braking distance and precision.
void ArcGetOutMoveCheck(AIGroupContext &c) {
  const EntityAIType *type = ArcVehicleType(c._group->Leader());
  CheckWaypointReached(c, ArcGetOutGetOut, type ? type->GetPrecision() : 0.0f);
}

// The waits for the condition and the synchronisations: with clear, the
// group's own flags are cleared first (it has reached the waypoint).
void ArcWaitEnter(AIGroupContext &c, bool clear, bool notify) {
  AIGroup &group = *c._group;
  const int index = c._fsm->GetVar(0);
  const WaypointInfo *wp = ArcCurrentWaypoint(c);
  if (!wp) return;
  // Clearing the flags releases other groups that wait on the same synchronisations. The list is
  // passed as a copy and the waypoint fetched again afterwards, so nothing here holds on to the
  // waypoint array across the calls.
  if (clear) ArcSetGroupSyncFlags(&group, AutoArray<int>(wp->synchronizations), false);
  wp = ArcCurrentWaypoint(c);
  // Variable 4 is raised only when the group really has to wait; a free waypoint is passed on by
  // the next check. The condition may run script code that changes the waypoints, so only the
  // index is used after this line, not wp.
  if (!wp || !WaypointBlocked(&group, *wp, WaypointInfo::TypeAnd)) return;
  c._fsm->VarRef(4) = 1;
  if (notify) ArcNotifyCamera(&group);
  KeepAtWaypoint(&group, index);
}

// The wait ends when the waypoint is free (logic: the waypoint's own type
// for "AND" and "OR", else "AND").
void ArcWaitCheck(AIGroupContext &c, int next, bool ownLogic) {
  // Tests the condition and the synchronisations again at every check. While they block,
  // KeepAtWaypoint brings a drifting group back or renews its wait. A waypoint that has
  // disappeared sends the machine to Turn, which decides afresh from the index.
  AIGroup &group = *c._group;
  const int index = c._fsm->GetVar(0);
  const WaypointInfo *wp = ArcCurrentWaypoint(c);
  if (!wp) {
    c._fsm->SetState(ArcTurn, &c);
    return;
  }
  // Read before WaypointBlocked is called, because the condition may change the waypoint list and
  // leave wp pointing at old data.
  const int logic = ownLogic ? wp->type : int(WaypointInfo::TypeAnd);
  if (WaypointBlocked(&group, *wp, logic)) {
    KeepAtWaypoint(&group, index);
    return;
  }
  c._fsm->VarRef(4) = 0;
  c._fsm->SetState(next, &c);
}

void ArcSyncEnter(AIGroupContext &c) { ArcWaitEnter(c, true, true); }
template <int Next> void ArcSyncCheck(AIGroupContext &c) { ArcWaitCheck(c, Next, false); }

// Logic waypoints have no move state: the leader's vehicle is moved to the position by a direct
// call, not by a command. The waypoint is looked up again after it, and only then are the group's
// flags cleared.
void ArcLogicEnter(AIGroupContext &c) {
  AIGroup &group = *c._group;
  const WaypointInfo *wp = ArcCurrentWaypoint(c);
  if (!wp) return;
  const AIBrain *leader = group.Leader();
  if (Object *vehicle = leader ? leader->GetVehicle() : nullptr) vehicle->Move(wp->position);
  wp = ArcCurrentWaypoint(c);
  if (!wp) return;
  ArcSetGroupSyncFlags(&group, AutoArray<int>(wp->synchronizations), false);
  // Raised without testing the condition, unlike in ArcWaitEnter; ArcWaitCheck lowers it as soon
  // as the waypoint is free.
  c._fsm->VarRef(4) = 1;
}
void ArcLogicCheck(AIGroupContext &c) { ArcWaitCheck(c, ArcCountdown, true); }

// Draws the waiting time and stores its end as an absolute time in time variable 0, so the check
// only has to compare it with the clock.
void ArcCountdownEnter(AIGroupContext &c) {
  const WaypointInfo *wp = ArcCurrentWaypoint(c);
  // The negated comparison below is also true for a NaN, so a draw that is not a number becomes 0
  // seconds, just like a negative one.
  float seconds = wp ? GRandGen.Gauss(wp->timeoutMin, wp->timeoutMid, wp->timeoutMax) : 0.0f;
  // Timeouts come from mission files: out of order, not finite or huge
  // values would overflow the milliseconds of a time.
  if (!(seconds >= 0.0f)) seconds = 0.0f;
  if (seconds > ArcMaxCountdown) seconds = ArcMaxCountdown;
  // At the cap, 2.0e6 s gives 2.0e9 ms, which still fits into 32 signed bits; 2.5 s gives 2500.
  // The sum with the current time is formed in 64 bits, so it cannot overflow before Clamped
  // brings it into range.
  const int64_t ms = std::lround(1000.0f * seconds);
  c._fsm->TimeVarRef(0) = Time::Clamped(int64_t(Glob().time) + ms);
}
void ArcCountdownCheck(AIGroupContext &c) {
  // With "greater or equal", a countdown of 0 is over at the first check, even if the clock has
  // not moved.
  if (Time(Glob().time) >= c._fsm->GetTimeVar(0)) c._fsm->SetState(ArcNext, &c);
}

// The state is changed before the activation, since the waypoint's statement is mission script and
// may restart the machine, for instance through ResetWaypointTurn. A SetState after it would
// overwrite that restart. Group and index are copied first for the same reason.
void ArcNextCheck(AIGroupContext &c) {
  AIGroup *group = c._group;
  const int index = c._fsm->GetVar(0);
  c._fsm->SetState(ArcUnlock, &c);
  ActivateWaypoint(group, index);
}

// The index moves on here, not in Next: while a lock is held, variable 0 still names the waypoint
// just activated. Only when the lock count is down to 0 does 3 become 4, and Turn loads the next
// waypoint.
void ArcUnlockCheck(AIGroupContext &c) {
  if (c._group->GetState()._locksWP > 0) return;
  c._fsm->VarRef(0) = c._fsm->GetVar(0) + 1;
  c._fsm->SetState(ArcTurn, &c);
}

// Succeed has no check function, so the machine rests here until something outside sets another
// state, as ResetWaypointTurn does. A group without a centre ends without a report.
void ArcSucceedEnter(AIGroupContext &c) {
  if (AICenter *center = c._group->GetCenter()) center->ReportMissionEnd(c._group, MissionReportSucceeded);
}
void ArcFailedEnter(AIGroupContext &c) {
  if (AICenter *center = c._group->GetCenter()) center->ReportMissionEnd(c._group, MissionReportFailed);
}

// ---- scripted waypoints ----

void ArcScriptedEnter(AIGroupContext &c) {
  AIGroup &group = *c._group;
  const WaypointInfo *wp = ArcCurrentWaypoint(c);
  if (!wp) return;
  const char *text = wp->script.Data() ? wp->script.Data() : "";
  // The text splits at the first blank. "walk.sqs [5, 7]" gives the name "walk.sqs" and the
  // argument text "[5, 7]", and the script receives [group, [x, z, 0], target, 5, 7].
  const char *blank = std::strchr(text, ' ');
  const RString name = blank ? RString(std::string(text, size_t(blank - text)).c_str()) : RString(text);
  const RString argText = blank ? RString(blank + 1) : RString();
  GameArrayType argument;
  argument.Add(GroupScriptValue(&group));
  GameArrayType position;
  // The script gets the ground coordinates X and Z first and a height of 0 last, not the engine's
  // X, Y, Z order.
  position.Add(GameValue(wp->position.X()));
  position.Add(GameValue(wp->position.Z()));
  position.Add(GameValue(0.0f));
  argument.Add(GameValue(position));
  // The id is tried first, as a vehicle of the map, then idObject as a landscape object near the
  // waypoint. If neither finds anything, a null object is still added, so that the mission's own
  // arguments always begin at the fourth place.
  Object *target = nullptr;
  if (wp->id >= 0 && GWorld) target = GWorld->GetMapVehicle(wp->id);
  if (!target && wp->idObject != 0 && GLandscape)
    target = CastToEntityAI(GLandscape->FindObjectByIdNear(wp->idObject, wp->position).GetLink());
  argument.Add(ObjectScriptValue(target));
  GameState &state = GlobalGameState();
  if (!name.IsEmpty() && !argText.IsEmpty()) {
    // No group is given, so "this" is null while the arguments are evaluated. The block ends the
    // scope before the script is created.
    ArcScope scope(state, nullptr);
    const GameValue value = state.Evaluate(argText.Data(), nullptr, ArcMissionNamespace());
    // A text that fails to evaluate adds nothing; the script still starts.
    if (state.GetError() == EvalOK) {
      // An array is spread out, each element becoming an argument of its own; a single value is
      // added as one argument.
      if (value.GetType() == GameArray) {
        const GameArrayType &items = value.GetArray();
        for (int i = 0; i < items.Size(); ++i) argument.Add(items[i]);
      } else {
        argument.Add(value);
      }
    }
  }
  Ref<WorldLineScript> script = NewWorldLineScript(state, name, GameValue(argument), ArcMissionNamespace(), -1);
  // The group keeps the script so that ArcScriptedCheck can see when it ends. A null script is
  // stored as well and lets the check pass at once.
  group.SetWaypointScript(script);
  if (GWorld && script) GWorld->AddScript(script, false);
}

void ArcScriptedCheck(AIGroupContext &c) {
  AIGroup &group = *c._group;
  // Once the script has ended, or if there is none, the waypoint's condition and synchronisations
  // still have to be met: the next state is Sync, not Countdown.
  if (WorldLineScript *script = group.GetWaypointScript(); script && !script->IsTerminated()) return;
  group.SetWaypointScript(nullptr);
  c._fsm->SetState(ArcSync, &c);
}

// ---- flight ----

void ArcFleeEnter(AIGroupContext &c) {
  AIGroup &group = *c._group;
  AIBrain *leader = group.Leader();
  // Without a living leader no flee order is given; the state itself stays.
  if (!leader || !leader->IsAlive()) return;
  bool friendly = false;
  Vector3P position = FindFleePosition(&group, friendly);
  // FindNearestEmpty changes its argument, so it works on a copy and the chosen position survives
  // if no free place is found.
  Vector3P empty = position;
  // The free place is looked for only where the squares' objects are in.
  const bool ready = !GWorld || GWorld->AreLandSquaresReady(position, ArcFleeReadySquares);
  if (ready && leader->FindNearestEmpty(empty)) {
    // The free place keeps the height above the surface of the position.
    if (GLandscape) {
      // A position at 12 over a surface of 10 lies 2 above it; if the surface at the free place is
      // 15, the new height is 17.
      const float above = position.Y() - GLandscape->SurfaceY(position.X(), position.Z());
      empty = Vector3P(empty.X(), GLandscape->SurfaceY(empty.X(), empty.Z()) + above, empty.Z());
    }
    position = empty;
  }
  c._task->_destination = position;
  for (int i = 0; i < group.NUnits(); ++i)
    if (AIBrain *unit = group.GetUnit(i)) unit->SetSemaphore(AIBrain::SemaphoreYellow);
  group.SetSemaphore(AIBrain::SemaphoreGreen);
  AISubgroup *main = group.GetMainSubgroup();
  if (main) main->SetSpeedMode(3);
  // The task's precision is not set in this state: the flight uses the one left by the waypoint
  // that was current when it began.
  group.MoveSubgroup(main, position, Command::Major, c._task->_precision);
}

// The flight ends only when the group has carried out its move and ShouldFlee no longer holds.
void ArcFleeCheck(AIGroupContext &c) {
  AIGroup &group = *c._group;
  if (group.IsPlayerLed() || !group.IsIdle()) return;
  if (group.ShouldFlee()) return;
  // These values last only if StopFlee finds no current mission; otherwise FleeEnd sets semaphore
  // and speed again from the waypoint.
  for (int i = 0; i < group.NUnits(); ++i)
    if (AIBrain *unit = group.GetUnit(i)) unit->SetSemaphore(AIBrain::SemaphoreYellow);
  group.SetSemaphore(AIBrain::SemaphoreYellow);
  if (AISubgroup *main = group.GetMainSubgroup()) main->SetSpeedMode(2);
  group.UpdateMaxStrength();
  // Comes last, because through FleeEnd it takes the machine out of this state and back to Turn.
  group.StopFlee();
}

// ---- the table ----

const FSMCoded::StateInfo ArcadeStates[ArcStateCount] = {
    {"Init", ArcRun<ArcInitEnter>, ArcRun<ArcInitCheck>},
    {"Turn", ArcRun<ArcTurnEnter>, ArcRun<ArcTurnCheck>},
    {"Move Move", ArcRun<ArcMoveMoveEnter>, ArcRun<ArcArrivalCheck<ArcSync>>},
    {"Talk Move", ArcRun<ArcTalkMoveEnter>, ArcRun<ArcTalkMoveCheck>},
    {"Talk GetOut", ArcRun<ArcTalkGetOutEnter>, ArcRun<ArcTalkGetOutCheck>},
    {"Talk Walk", ArcRun<ArcTalkWalkEnter>, ArcRun<ArcTalkWalkCheck>},
    {"Dismiss Move", ArcRun<ArcMoveEnter>, ArcRun<ArcArrivalCheck<ArcDismissDismiss>>},
    {"Dismiss Dismiss", ArcRun<ArcDismissEnter>, ArcRun<ArcDismissCheck>},
    {"Destroy Move", ArcRun<ArcDestroyMoveEnter>, ArcRun<ArcDestroyMoveCheck>},
    {"Destroy Brown", ArcRun<ArcDestroyBrownEnter>, ArcRun<ArcDestroyBrownCheck>},
    {"Destroy Attack", ArcRun<ArcDestroyAttackEnter>, ArcRun<ArcDestroyAttackCheck>},
    {"GetIn Move", ArcRun<ArcMoveEnter>, ArcRun<ArcGetInMoveCheck>},
    {"GetIn Sync", ArcRun<ArcGetInSyncEnter>, ArcRun<ArcSyncCheck<ArcGetInGetIn>>},
    {"GetIn GetIn", ArcRun<ArcGetInGetInEnter>, ArcRun<ArcGetInGetInCheck>},
    {"GetIn Nearest Move", ArcRun<ArcMoveEnter>, ArcRun<ArcGetInNearestMoveCheck>},
    {"GetIn Nearest Sync", ArcRun<ArcGetInSyncEnter>, ArcRun<ArcSyncCheck<ArcGetInNearestGetIn>>},
    {"GetIn Nearest GetIn", ArcRun<ArcGetInNearestGetInEnter>, ArcRun<ArcGetInGetInCheck>},
    {"SAD Move", ArcRun<ArcMoveEnter>, ArcRun<ArcArrivalCheck<ArcSADCheck>>},
    {"SAD Check", ArcRun<ArcSADCheckEnter>, ArcRun<ArcSADCheckCheck>},
    {"SAD Wait", nullptr, ArcRun<ArcSADWaitCheck>},
    {"SAD Overlook", nullptr, ArcRun<ArcSADOverlookCheck>},
    {"SAD Brown", ArcRun<ArcSADBrownEnter>, ArcRun<ArcSADBrownCheck>},
    {"Join Move", ArcRun<ArcMoveEnter>, ArcRun<ArcArrivalCheck<ArcJoinSync>>},
    {"Join Sync", ArcRun<ArcSyncEnter>, ArcRun<ArcSyncCheck<ArcJoinJoin>>},
    {"Join Join", ArcRun<ArcJoinJoinEnter>, ArcRun<ArcToCountdown>},
    {"Leader Move", ArcRun<ArcMoveEnter>, ArcRun<ArcArrivalCheck<ArcLeaderSync>>},
    {"Leader Sync", ArcRun<ArcSyncEnter>, ArcRun<ArcSyncCheck<ArcLeaderJoin>>},
    {"Leader Join", ArcRun<ArcLeaderJoinEnter>, ArcRun<ArcToCountdown>},
    {"GetOut Move", ArcRun<ArcMoveEnter>, ArcRun<ArcGetOutMoveCheck>},
    {"GetOut GetOut", ArcRun<ArcGetOutEnter>, ArcRun<ArcGetOutCheck>},
    {"Load Move", ArcRun<ArcMoveEnter>, ArcRun<ArcArrivalCheck<ArcLoadGetIn>>},
    {"Load GetIn", ArcRun<ArcLoadEnter>, ArcRun<ArcToSync>},
    {"Unload Move", ArcRun<ArcMoveEnter>, ArcRun<ArcArrivalCheck<ArcUnloadGetOut>>},
    {"Unload GetOut", ArcRun<ArcUnloadEnter>, ArcRun<ArcToSync>},
    {"TransportUnload Move", ArcRun<ArcMoveEnter>, ArcRun<ArcArrivalCheck<ArcTrUnloadGetOut>>},
    {"TransportUnload GetOut", ArcRun<ArcTrUnloadEnter>, ArcRun<ArcTrUnloadCheck>},
    {"Hold Move", ArcRun<ArcMoveEnter>, ArcRun<ArcArrivalCheck<ArcHoldWait>>},
    {"Hold Wait", nullptr, ArcRun<ArcHoldWaitCheck>},
    {"Hold Overlook", nullptr, ArcRun<ArcHoldOverlookCheck>},
    {"Sentry Move", ArcRun<ArcMoveEnter>, ArcRun<ArcArrivalCheck<ArcSentryWait>>},
    {"Sentry Wait", nullptr, ArcRun<ArcSentryWaitCheck>},
    {"Sentry Overlook", nullptr, ArcRun<ArcSentryOverlookCheck>},
    {"Sentry Brown", nullptr, ArcRun<ArcSentryBrownCheck>},
    {"Guard Move", ArcRun<ArcMoveEnter>, ArcRun<ArcGuardMoveCheck>},
    {"Guard Wait", nullptr, ArcRun<ArcGuardWaitCheck>},
    {"Guard Attack", nullptr, ArcRun<ArcGuardAttackCheck>},
    {"Guard Overlook", nullptr, ArcRun<ArcGuardOverlookCheck>},
    {"Guard Brown", nullptr, ArcRun<ArcGuardBrownCheck>},
    {"Guard BrownTarget", nullptr, ArcRun<ArcGuardBrownTargetCheck>},
    {"Gravon Wait", nullptr, ArcRun<ArcGravonWaitCheck>},
    {"Gravon Attack", nullptr, ArcRun<ArcGravonAttackCheck>},
    {"Gravon Overlook", nullptr, ArcRun<ArcGravonOverlookCheck>},
    {"Gravon Move", nullptr, ArcRun<ArcGravonMoveCheck>},
    {"Support Move", ArcRun<ArcMoveEnter>, ArcRun<ArcSupportMoveCheck>},
    {"Support Wait", nullptr, ArcRun<ArcSupportWaitCheck>},
    {"Support Transport", ArcRun<ArcSupportTransportEnter>, ArcRun<ArcSupportTransportCheck>},
    {"Support Supply", ArcRun<ArcSupportSupplyEnter>, ArcRun<ArcSupportSupplyCheck>},
    {"Scripted", ArcRun<ArcScriptedEnter>, ArcRun<ArcScriptedCheck>},
    {"Logic", ArcRun<ArcLogicEnter>, ArcRun<ArcLogicCheck>},
    {"Sync", ArcRun<ArcSyncEnter>, ArcRun<ArcSyncCheck<ArcCountdown>>},
    {"Countdown", ArcRun<ArcCountdownEnter>, ArcRun<ArcCountdownCheck>},
    {"Next", nullptr, ArcRun<ArcNextCheck>},
    {"Unlock", nullptr, ArcRun<ArcUnlockCheck>},
    {"Flee", ArcRun<ArcFleeEnter>, ArcRun<ArcFleeCheck>},
    {"Succeed", ArcRun<ArcSucceedEnter>, nullptr},
    {"Failed", ArcRun<ArcFailedEnter>, nullptr},
};

// Declared ahead because TypeInfo takes its address, while its body needs the complete class.
std::unique_ptr<FSM> NewArcadeMachine();

class ArcadeMachine : public FSMTyped<AIGroupContext> {
public:
  // A state's number is its row in the table, as ArcadeStateName shows, so rows and state
  // constants must keep the same order. A null function in a row means that the state has nothing
  // to do on enter or on check.
  ArcadeMachine() : FSMTyped<AIGroupContext>(ArcadeStates, ArcStateCount) {}
  RString GetName() const override { return RString("Arcade"); }
  const FSMTypeInfo *GetTypeInfo() const override { return &TypeInfo; }
  static const FSMTypeInfo TypeInfo;
};
// Ties the type name to the function that makes a new machine. This name is separate from the
// "Arcade" that GetName returns.
const FSMTypeInfo ArcadeMachine::TypeInfo("GroupArcadeMission", NewArcadeMachine);
std::unique_ptr<FSM> NewArcadeMachine() { return std::make_unique<ArcadeMachine>(); }

} // namespace

// ---- helpers shared with the type behaviours ----

const WaypointInfo *ArcCurrentWaypoint(const AIGroupContext &c) {
  // The result points into the group's waypoint array and is valid only until that array changes.
  // Callers fetch it again after anything that may run a script. Null means that the index is
  // outside the list.
  const int index = c._fsm->GetVar(0);
  const AutoArray<WaypointInfo> &wps = c._group->Waypoints();
  return index >= 0 && index < wps.Size() ? &wps[index] : nullptr;
}

const EntityAIType *ArcVehicleType(const AIBrain *unit) {
  const EntityAI *entity = unit ? CastToEntityAI(unit->GetVehicle()) : nullptr;
  return entity ? entity->GetAIType() : nullptr;
}

float ArcTypePrecision(const AIBrain *unit) {
  // This is GetPrecisionValue; the arrival test for leaving vehicles takes GetPrecision instead,
  // which also takes the braking distance into account.
  const EntityAIType *type = ArcVehicleType(unit);
  return type ? type->GetPrecisionValue() : 0.0f;
}

// Height is ignored and the result is a square, so it has to be compared with a squared radius.
float ArcDist2XZ(const Vector3P &a, const Vector3P &b) {
  const float dx = a.X() - b.X(), dz = a.Z() - b.Z();
  return dx * dx + dz * dz;
}

// A unit also counts as the player's when it commands a vehicle that a player drives, since the
// player then does the moving. Other passengers of that vehicle do not count.
bool ArcIsPlayerUnit(const AIBrain *unit) {
  if (!unit) return false;
  if (unit->IsPlayer()) return true;
  const EntityAI *vehicle = CastToEntityAI(unit->GetInVehicle());
  if (!vehicle || vehicle->CommanderUnit() != unit) return false;
  const AIBrain *driver = vehicle->DriverBrain();
  return driver && driver->IsPlayer();
}

void ArcToCountdown(AIGroupContext &c) { c._fsm->SetState(ArcCountdown, &c); }
void ArcToSync(AIGroupContext &c) { c._fsm->SetState(ArcSync, &c); }

// Leaves the group's own flags raised while it waits, so groups sharing a synchronisation are
// still held. ArcClearWaypointSyncFlags can lower them later.
void ArcGetInSyncEnter(AIGroupContext &c) { ArcWaitEnter(c, false, false); }

void ArcClearWaypointSyncFlags(AIGroup *group, int index) {
  if (index < 0 || index >= group->Waypoints().Size()) return;
  ArcSetGroupSyncFlags(group, AutoArray<int>(group->Waypoints()[index].synchronizations), false);
}

// ---- interface ----

const char *ArcadeStateName(int state) {
  return state >= 0 && state < ArcStateCount ? ArcadeStates[state].name : nullptr;
}

std::unique_ptr<FSM> CreateArcadeFSM(Mission &mission) {
  // The mission serves only for this check; the machine itself is made without it and gets its
  // task through the context.
  if (mission._action != Mission::Arcade) FailedCheck(ArcSourceName, ArcCreateLine, "task->_action == Mission::Arcade");
  return NewArcadeMachine();
}

// Turn reads variable 0 again, so the same waypoint starts from its beginning.
void RestartWaypoint(FSM &fsm, void *context) { fsm.SetState(ArcTurn, context); }

void ResetWaypointTurn(AIGroupContext &context, int index) {
  FSM *fsm = context._fsm;
  if (!fsm) return;
  // A change matters at once in two cases: it concerns the current waypoint, or the machine has
  // finished. With three waypoints it ends at index 3; a fourth one added makes that index valid,
  // and Turn goes on with it. Changes to other waypoints are picked up when Turn gets there.
  if (fsm->GetState() == ArcSucceed || index == fsm->GetVar(0)) fsm->SetState(ArcTurn, &context);
}

void FleeStart(AIGroupContext &context) {
  AIGroup *group = context._group;
  if (!group || !context._fsm) return;
  AISubgroup *main = group->GetMainSubgroup();
  // Goes backwards because joining takes a subgroup out of the group's list, which would make a
  // forward loop skip entries.
  for (int i = group->NSubgroups() - 1; i >= 0; --i) {
    // The Ref keeps the subgroup alive through JoinTo, as it is still looked up afterwards.
    Ref<AISubgroup> subgroup = group->GetSubgroup(i);
    if (!subgroup || subgroup.GetRef() == main) continue;
    if (main) subgroup->JoinTo(main);
    if (group->FindSubgroup(subgroup) >= 0) FailedCheck(ArcSourceName, ArcNotJoinedLine, "Subgroup not joined");
  }
  if (main) {
    // The old commands have to go before the state changes: the enter function of Flee orders a
    // new move, which a later clearing would remove as well.
    main->ClearCommands();
    if (AIUnit *leader = main->Leader()) leader->ResetMovePlan();
  }
  context._fsm->SetState(ArcFlee, &context);
}

void FleeEnd(AIGroupContext &context) {
  AIGroup *group = context._group;
  if (!group || !context._fsm) return;
  // These defaults hold when the context has no task or the current index names no waypoint.
  int speed = 2, combatMode = AIBrain::SemaphoreYellow;
  if (context._task)
    if (const WaypointInfo *wp = ArcCurrentWaypoint(context)) {
      speed = wp->speed;
      combatMode = wp->combatMode;
    }
  if (combatMode < 0 || combatMode > AIBrain::SemaphoreRed) combatMode = AIBrain::SemaphoreYellow;
  // "Unchanged" (0) or a value outside the speed modes gives "NORMAL".
  if (speed < 1 || speed > 3) speed = 2;
  for (int i = 0; i < group->NUnits(); ++i)
    if (AIBrain *unit = group->GetUnit(i)) unit->SetSemaphore(combatMode);
  group->SetSemaphore(combatMode);
  if (AISubgroup *main = group->GetMainSubgroup()) main->SetSpeedMode(speed);
  // The flight leaves variable 0 alone, so Turn takes up the waypoint that was interrupted.
  context._fsm->SetState(ArcTurn, &context);
}

void ActivateWaypoint(AIGroup *group, int index) {
  if (!group || index < 0 || index >= group->Waypoints().Size()) return;
  // The statement may change the group's waypoints: it runs from a copy.
  const WaypointInfo wp = group->Waypoints()[index];
  GameState &state = GlobalGameState();
  GameValue condition;
  {
    // Statement and effects condition share one scope, so the condition sees what the statement
    // has changed. Compiled code takes precedence over the text. The scope is closed before sounds
    // and titles start.
    ArcScope scope(state, group);
    if (wp.compiledActiv.Size() > 0)
      state.ExecuteCompiled(wp.expActiv.Data(), wp.compiledActiv, nullptr, ArcMissionNamespace(), "");
    else if (!wp.expActiv.IsEmpty())
      state.Execute(wp.expActiv.Data(), nullptr, ArcMissionNamespace());
    const char *text = wp.effects.condition.Data() ? wp.effects.condition.Data() : "";
    condition = state.Evaluate(text, nullptr, ArcMissionNamespace());
  }
  // The condition governs only the effects; the waypoint's statement has already run by now.
  if (!ArcadeEffectsApply(condition)) return;
  const ArcadeEffects &effects = wp.effects;
  constexpr float Volume = 100.0f, Speed = 1.0f;
  if (stricmp(effects.sound.Data() ? effects.sound.Data() : "", "$NONE$") != 0 && GWorld)
    GWorld->InsertEntity(new SoundOnVehicle(effects.sound, nullptr, true, Volume, Speed, nullptr));
  // An empty string means no voice, whereas the sound above uses the mark "$NONE$", compared
  // without regard to case.
  if (!effects.voice.IsEmpty() && GWorld) {
    const AIBrain *leader = group->Leader();
    Object *speaker = leader ? leader->GetVehicle() : nullptr;
    Ref<SoundOnVehicle> voice = new SoundOnVehicle(effects.voice, speaker, true, Volume, Speed, nullptr);
    // The voice comes from the leader's vehicle. Without one it is still played, but has neither a
    // source nor a position set here.
    if (speaker) voice->SetPosition(speaker->GetPosition());
    GWorld->InsertEntity(voice);
  }
  PlayArcadeEnvSound(effects);
  PlayArcadeMusicAndTitle(effects);
}

bool SyncRecord::IsBlockedFor(const AIGroup *group) const {
  for (int i = 0; i < _groups.Size(); ++i) {
    const AIGroup *other = _groups[i].GetLink();
    // Groups that no longer exist or have no units left are passed over, so a destroyed group
    // cannot hold up the others through its flag. The asking group's own flag does not count
    // either.
    if (!other || other == group || other->CountUnits() == 0) continue;
    if (IsGroupBlocking(i)) return true;
  }
  return IsBlocked();
}

// Tells whether the group must still wait: first the condition has to hold, then the
// synchronisations are combined according to the logic. It runs script code, so callers must not
// rely on waypoint pointers afterwards.
bool WaypointBlocked(AIGroup *group, const WaypointInfo &waypoint, int logic) {
  if (!group) return true;
  // The condition may change the waypoints: what is read after it is
  // copied first.
  const AutoArray<int> syncs = waypoint.synchronizations;
  const GameInstructionList code = waypoint.compiledCond;
  const RString text = waypoint.expCond;
  GameState &state = GlobalGameState();
  // Stays false when there is neither compiled code nor text, so such a waypoint counts as
  // blocked.
  bool condition = false;
  {
    ArcScope scope(state, group);
    if (code.Size() > 0)
      condition = state.EvaluateCompiledBool(text.Data(), code, nullptr, ArcMissionNamespace(), "");
    else if (!text.IsEmpty())
      condition = state.EvaluateMultipleBool(text.Data(), nullptr, ArcMissionNamespace());
  }
  if (!condition) return true;
  // Without synchronisations the condition alone decides.
  if (syncs.Size() == 0) return false;
  bool any = false, all = true;
  int held = 0;
  for (int i = 0; i < syncs.Size(); ++i) {
    // An index the table does not hold takes no part.
    const SyncRecord *record = GWorld ? GWorld->GetSynchronization(syncs[i]) : nullptr;
    if (!record) continue;
    ++held;
    const bool blocks = record->IsBlockedFor(group);
    any = any || blocks;
    all = all && blocks;
  }
  // "AND" waits while any synchronisation blocks, "OR" only while all of them do: with one of two
  // blocking, "AND" waits and "OR" goes on. The count is needed because "all" stays true when the
  // table holds none of the indices, and "OR" would then wait forever.
  return logic == WaypointInfo::TypeOr ? held > 0 && all : any;
}

bool CheckWaypointReached(AIGroupContext &context, int nextState, float limit) {
  // Decides arrival by who leads the group and moves the machine to nextState on success. Without
  // a living leader it reports false, and the state stays as it is.
  AIGroup *group = context._group;
  Mission *task = context._task;
  if (!group || !task || !context._fsm) return false;
  AIBrain *leader = group->Leader();
  if (!leader || !leader->IsAlive()) return false;
  const Vector3P destination = task->_destination;
  bool arrived = false;
  // For a player, one unit of the group within the radius is enough, measured on the ground. The
  // radius is the largest of 10, five times the unit type's precision and the task's precision: 3
  // gives 15, but a task precision of 50 gives 50.
  if (ArcIsPlayerUnit(leader)) {
    for (int i = 0; i < group->NUnits() && !arrived; ++i) {
      const AIBrain *unit = group->GetUnit(i);
      const Object *vehicle = unit ? unit->GetVehicle() : nullptr;
      if (!vehicle) continue;
      float radius = std::fmax(10.0f, 5.0f * ArcTypePrecision(unit));
      radius = std::fmax(radius, task->_precision);
      arrived = ArcDist2XZ(vehicle->GetPosition(), destination) <= radius * radius;
    }
  } else if (const AICenter *center = group->GetCenter(); center && center->GetSide() == TLogic) {
    // Groups of the logic side need no travel and have arrived at the first check.
    arrived = true;
  } else if (group->IsIdle()) {
    // No order is on its way and the main subgroup has no command, so the move has ended; the
    // group counts as arrived wherever it stands.
    arrived = true;
  } else if (task->_precision <= 0) {
    const EntityAI *vehicle = CastToEntityAI(leader->GetVehicle());
    const AIBrain *commander = vehicle ? vehicle->CommanderUnit() : nullptr;
    // Riding in a vehicle that another group commands does not count as arriving.
    if (commander && commander->GetGroup() == group) {
      float radius = std::fmax(ArcTypePrecision(leader), task->_precision);
      // The caller's limit matters only in this branch. With a type precision of 5 and a limit of
      // 12 the radius is 12, and the distance includes height.
      radius = std::fmax(radius, limit);
      if ((vehicle->GetPosition() - destination).SquareSize() <= radius * radius) {
        arrived = true;
        if (AISubgroup *main = group->GetMainSubgroup()) {
          // The group is close enough while its move is still running. The mission command is
          // deleted and the leader's plan reset before the next state begins, so the old move does
          // not go on beside the new orders.
          if (Command *command = main->FindCommandOfContext(Command::CtxMission)) main->DeleteCommand(command);
          if (AIUnit *subLeader = main->Leader()) subLeader->ResetMovePlan();
        }
      }
    }
  }
  if (arrived) context._fsm->SetState(nextState, &context);
  return arrived;
}

void KeepAtWaypoint(AIGroup *group, int index) {
  if (!group || index < 0 || index >= group->Waypoints().Size()) return;
  AIBrain *leader = group->Leader();
  // A group already carrying a Move command is left alone; otherwise each check would order the
  // same move again.
  if (!leader || !leader->IsAlive() || group->IsPlayerLed() || group->HasCommandOfType(Command::Move)) return;
  const Object *vehicle = leader->GetVehicle();
  if (!vehicle) return;
  const WaypointInfo &wp = group->Waypoints()[index];
  const float precision = wp.completitionRadius;
  const Vector3P position = group->GetWaypointPosition(index);
  float radius = std::fmax(precision, 5.0f * ArcTypePrecision(leader));
  // The tenth on top keeps small drifts from causing a move. A type precision of 4 with a waypoint
  // precision of 0 gives 20 and then 22; the limit is never below 11.
  radius = 1.1f * std::fmax(radius, 10.0f);
  AISubgroup *main = group->GetMainSubgroup();
  if (ArcDist2XZ(vehicle->GetPosition(), position) > radius * radius) {
    group->MoveSubgroup(main, position, Command::Major, precision);
    return;
  }
  // Near enough, the group is told to wait, but only if it has nothing else to do. Since the
  // waiting states call this at every check, a wait that has run out is renewed.
  if (main && !main->HasCommand() && !group->HasCommandOfType(Command::Wait))
    group->WaitSubgroup(main, Time(Glob().time).AddSeconds(ArcKeepWaitSeconds), Command::Major);
}

void SetUnitsGetInAllowed(AIGroup *group, bool allowed) {
  if (!group) return;
  for (int i = 0; i < group->NUnits(); ++i)
    if (AIBrain *unit = group->GetUnit(i)) unit->SetGetInAllowed(allowed);
}

// ---- flee position ----

float TerrainFleeCost(uint32_t g, bool onFoot) {
  // Takes b bits of g starting at bit a: for g = 1024, f(9, 2) is 2.
  auto f = [g](int a, int b) { return int((g >> a) & ((1u << b) - 1u)); };
  const bool forest = (g & 8u) != 0;
  if (onFoot) {
    // A value other than 0 in the lowest two bits rules the square out for people on foot,
    // whatever its other fields say.
    if (f(0, 2) != 0) return 1000.0f;
    // Lower is better. Forest saves 500, and the rest grows with the distance of two fields from 2
    // and 3 and with a third field. For g = 0 this gives 500 + 100 * (2 + 3 + 0) = 1000.
    return (forest ? 0.0f : 500.0f) + 100.0f * float(std::abs(f(9, 2) - 2) + std::abs(f(7, 2) - 3) + f(5, 2));
  }
  // Forest is the dear case for vehicles, as the line below never gives more than 0.
  if (forest) return 1000.0f;
  return -100.0f * float(std::abs(f(9, 2) - 1) + std::abs(f(7, 2) - 2));
}

float GetTerrainFleeCost(const Vector3P &position, bool onFoot) {
  if (!GLandscape) return TerrainFleeCost(0u, onFoot);
  const float grid = GLandscape->GetLandGrid();
  // Rounding down matters for negative coordinates: with a grid of 50, -10 belongs to square -1,
  // while a plain cast would give 0.
  const int x = int(std::floor(position.X() / grid)), z = int(std::floor(position.Z() / grid));
  return TerrainFleeCost(GLandscape->GetGeography(x, z).bits, onFoot);
}

// The three rings in use lie at about 200, 544 and 1478, so distant ground is sampled more thinly.
float FleeRingRadius(int ring) { return 200.0f * std::exp(float(ring)); }

namespace {

// The factor of a friendly helper's type; 0 for a type that does not help.
float ArcHelperFactor(const EntityAI &entity) {
  // The factor multiplies the cost, so a small one is attractive, and the first matching ability
  // decides. With no exposure at a distance of 1000, a repair vehicle with cargo costs 0.5 * 100 =
  // 50, and one that has used it up costs 1000. It remains a candidate, as only 0 excludes.
  const EntityAIType *type = entity.GetAIType();
  if (!type) return 0.0f;
  // A helper whose cargo is not all used up still has some.
  if (type->GetFlag(EntityAIType::FlagAttendant)) return 0.4f;
  if (type->GetTransportRepair() > 0) return entity.NeedsRepairCargo() < 1.0f ? 0.5f : 10.0f;
  if (type->GetTransportAmmo() > 0) return entity.NeedsAmmoCargo() < 1.0f ? 0.9090909f : 10.0f;
  if (type->GetTransportMagazines().Size() > 0) return 0.9090909f;
  if (type->GetTransportFuel() > 0) return entity.NeedsFuelCargo() < 1.0f ? 1.6666666f : 10.0f;
  return 0.0f;
}

} // namespace

// Compares the cheapest friendly helper with the cheapest piece of ground and returns the better
// one; friendly tells the caller which kind it was. Without a leader's vehicle the result is the
// zero position, with friendly false.
Vector3P FindFleePosition(AIGroup *group, bool &friendly) {
  friendly = false;
  AIBrain *leader = group ? group->Leader() : nullptr;
  const Object *leaderVehicle = leader ? leader->GetVehicle() : nullptr;
  if (!leaderVehicle) {
    FailedCheck(ArcSourceName, ArcFleeLeaderLine, "Flee with no leader");
    return Vector3P(0, 0, 0);
  }
  const Vector3P from = leaderVehicle->GetPosition();
  const AICenter *center = group->GetCenter();
  auto exposure = [center](const Vector3P &p) { return center ? center->GetExposureAt(p) : 0.0f; };
  // Friendly help.
  float bestTargetCost = 0;
  Vector3P bestTarget(0, 0, 0);
  bool haveTarget = false;
  if (center) {
    const AutoArray<AITargetInfo> &targets = center->Targets();
    for (int i = 0; i < targets.Size(); ++i) {
      const AITargetInfo &info = targets[i];
      EntityAI *entity = CastToEntityAI(info.idExact.GetLink());
      if (!entity) continue;
      // Civilians are accepted as helpers along with friendly sides.
      if (info.side != TCivilian && !center->IsFriendly(info.side)) continue;
      const AIBrain *commander = entity->CommanderUnit();
      // The group's own vehicles cannot help it, since it would be fleeing to itself.
      if (commander && commander->GetGroup() == group) continue;
      const float factor = ArcHelperFactor(*entity);
      if (factor <= 0) continue;
      // The position is the one recorded in the centre's target list, not the entity's own.
      const Vector3P at = info.position;
      const float cost = factor * (exposure(at) + 0.1f * std::sqrt(ArcDist2XZ(from, at)));
      if (!haveTarget || cost < bestTargetCost) {
        haveTarget = true;
        bestTargetCost = cost;
        bestTarget = at;
      }
    }
  }
  // Safe ground.
  const bool onFoot = group->Vehicles().Size() == 0;
  Vector3P candidate = group->Waypoints().Size() > 0 ? group->Waypoints()[0].position : from;
  // Ring points weigh 20, this first candidate 10, so moderately better ground does not displace
  // it. On foot with no exposure, terrain 500 at distance 300 costs 800; a point on the first ring
  // with the same terrain costs 1400, and one with terrain 0 costs 400 and wins.
  float candidateCost =
      10.0f * (exposure(candidate) + 0.1f * (GetTerrainFleeCost(candidate, onFoot) + std::sqrt(ArcDist2XZ(from, candidate))));
  for (int ring = 0; ring < 3; ++ring) {
    const float radius = FleeRingRadius(ring);
    for (int step = 0; step < 12; ++step) {
      // Twelve steps of 30 degrees: step 0 lies along +Z and step 3 along +X.
      const float angle = float(step) * (3.14159265f / 6.0f);
      const Vector3P point(from.X() + radius * std::sin(angle), from.Y(), from.Z() + radius * std::cos(angle));
      const float cost = 20.0f * (0.1f * GetTerrainFleeCost(point, onFoot) + 0.1f * radius + exposure(point));
      if (cost < candidateCost) {
        candidateCost = cost;
        candidate = point;
      }
    }
  }
  // On equal cost the ground wins over the helper.
  if (haveTarget && bestTargetCost < candidateCost) {
    friendly = true;
    return bestTarget;
  }
  return candidate;
}

// ---- the group's side of the machine ----

void AICenter::ReportMissionEnd(AIGroup *group, int code) { _missionReports.Add(MissionReport{group, code}); }

int AIGroup::FindCycleTarget(int index) const {
  // Index 2 is the first that can cycle, because the waypoint directly before a Cycle is left out
  // of the search. A Cycle at index 4 chooses among 0, 1 and 2, by the distance to its own
  // position.
  if (index < 2 || index >= _waypoints.Size()) return -1;
  return FindNearestWaypoint(index - 1, _waypoints[index]);
}

int AIGroup::FindNearestWaypoint(int n, const AIWaypoint &waypoint) const {
  const Vector3P at = waypoint.position;
  int best = -1;
  float bestDist2 = 0;
  for (int i = 0; i < std::min(n, _waypoints.Size()); ++i) {
    const float d2 = ArcDist2XZ(_waypoints[i].position, at);
    // On equal distances the lower index stays; the result is -1 when there is nothing to compare.
    if (best < 0 || d2 < bestDist2) {
      best = i;
      bestDist2 = d2;
    }
  }
  return best;
}

void AIGroup::MoveSubgroup(AISubgroup *subgroup, const Vector3P &position, int discretion, float precision) {
  if (!subgroup) return;
  if (const AIUnit *leader = subgroup->Leader()) {
    const Object *entity = leader->GetVehicle();
    // 40000 is the square of 200: for longer ways the units are told to get into vehicles. Seats
    // are allotted and boarding is checked before the move command is sent.
    if (entity && ArcDist2XZ(entity->GetPosition(), position) > 40000.0f)
      for (int i = 0; i < subgroup->NUnits(); ++i)
        if (AIUnit *unit = subgroup->GetUnit(i)) unit->SetGetInOrdered(true);
    AllocateVehicles();
    CheckGetInOut();
  }
  Command command;
  command._message = Command::Move;
  command._destination = position;
  command._discretion = discretion;
  command._precision = precision;
  // CheckWaypointReached finds the command by this context when it has to delete it on an early
  // arrival.
  command._context = Command::CtxMission;
  if (subgroup == GetMainSubgroup()) {
    SendCommandToMainSubgroup(command);
    return;
  }
  UnitList units;
  subgroup->GetUnits(units);
  SendCommand(command, units);
}

bool AIGroup::IsIdle() const {
  if (IsPlayerLed()) return false;
  // The order channel is reached through a non-const method, hence the cast; nothing is changed
  // here.
  AIGroup *self = const_cast<AIGroup *>(this);
  // An order still on the channel is not yet a command of the subgroup. Without this test a group
  // just told to move would look idle and count as arrived.
  if (!self->GetOrderChannel()->IsIdle()) return false;
  const AISubgroup *main = GetMainSubgroup();
  if (main && main->HasCommand()) return false;
  const AIBrain *leader = Leader();
  // A group whose leader is dead is not idle, while one without a leader is.
  return !leader || leader->IsAlive();
}

bool AIGroup::ShouldFlee() const {
  const AICenter *center = GetCenter();
  // Courage of 1 or more means that the group does not flee.
  if (!center || !Leader() || _state._courage >= 1.0f) return false;
  // The enemies lead the first sublist: each walk ends at the first record
  // of a side the centre does not count as an enemy.
  const RefArray<TargetNormal> &enemies = GetTargetList().Sublist(TgtCatEnemy);
  for (int i = 0; i < enemies.Size(); ++i) {
    const TargetNormal *target = enemies[i].GetRef();
    if (!target) continue;
    if (!center->IsEnemy(target->GetSide())) break;
    if (target->IsKnown() && target->GetEntity() && GetTargetDanger(target) > 0.0f) return false;
  }
  const Time now(Glob().time);
  for (int i = 0; i < enemies.Size(); ++i) {
    TargetNormal *target = enemies[i].GetRef();
    if (!target) continue;
    if (!center->IsEnemy(target->GetSide())) break;
    const EntityAI *entity = target->GetEntity();
    if (!target->IsKnown() || !entity || entity->IsDestroyed()) continue;
    // An enemy last seen more than 60 seconds ago has no say.
    if (now.SecondsSince(target->GetLastSeen()) > 60.0f) continue;
    if (GetTargetDanger(target) > 0.0f) break;
    // The first enemy that gets this far with the mark set decides: the group flees only if it
    // cannot engage it.
    if (target->fleeing) return !CanEngage(target);
  }
  return false;
}

void AIGroup::StartFlee() {
  bool friendly = false;
  const Vector3P position = FindFleePosition(this, friendly);
  const AIBrain *leader = Leader();
  const Object *entity = leader ? leader->GetVehicle() : nullptr;
  // The limit is a squared distance, so the group does not start when the place is within about 7
  // metres. The position serves only for this test; ArcFleeEnter looks for its own.
  if (entity && (entity->GetPosition() - position).SquareSize() < 50.0f) return;
  _state._flee = true;
  if (!GetCurrentMission()) return;
  AIGroupContext context = MissionContext();
  FleeStart(context);
}

void AIGroup::StopFlee() {
  _state._flee = false;
  if (!GetCurrentMission()) return;
  TargetListInGroup &list = GetTargetList();
  // Old marks are removed, since ShouldFlee reads them and could send the group fleeing again at
  // once.
  for (int i = 0; i < list.Count(); ++i)
    if (TargetNormal *target = list.Get(i)) target->fleeing = false;
  AIGroupContext context = MissionContext();
  FleeEnd(context);
}
