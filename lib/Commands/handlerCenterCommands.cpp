/*
 * Holds short script callbacks that mostly read or replace global state and return at once. The
 * handler setters copy their operand into a global value, where the code that raises the event
 * finds it; setting a handler runs nothing. The diagnostics read the engine, the clock and the
 * world, and the centre commands turn a side value into its number and ask the world for the
 * centre kept under it. The commands at the end answer with fixed values, some after writing a
 * report.
 */
#include "lib/Commands/handlerCenterCommands.hpp"

#include <cstdint>

#include "Es/Framework/appFrame.hpp"
#include "Es/Memory/frameStore.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/World/world.hpp"

namespace {

// The frames the frame-rate diagnostics look back over.
constexpr int HccFrameWindow = 16;
// Source positions and texts of the report lines of the commands without
// an effect.
constexpr const char *HccReportFile = "lib/gameStateExt";
// The line numbers are fixed values handed to FailedCheck, so moving code in this file does not
// change what the reports say.
constexpr int HccKBAddDatabaseLine = 20239;
constexpr int HccKBAddDatabaseTargetsLine = 20245;
constexpr const char *HccKBNotImplemented = "Not implemented - use kbAddTopic instead";
constexpr int HccFormationTaskLine = 19815;
constexpr const char *HccFormationTaskMessage = "Formation Task No longer supported";

GameValue HccNothing() { return GameValue(); }

// There is no list of handlers: the new operand replaces the old one, so an event has one handler
// at a time and the last script to set it wins.
GameValue HccStore(GameValue &slot, const GameValue &handler) {
  slot = handler;
  return HccNothing();
}

Engine *HccEngine() { return GEngine; }

// Whether the centre holds a group in any of its slots.
bool HccHasGroups(const AICenter &center) {
  // Ids run from 1 to NGroupSlots() inclusive. A slot may be empty, so the number of slots alone
  // does not tell whether a group is left.
  for (int id = 1; id <= center.NGroupSlots(); ++id)
    if (center.GetGroup(id)) return true;
  return false;
}

} // namespace

// ---- event handlers ----

GameValue HCGroupSelectionChanged(GameState *, const GameValue &handler) {
  // HCGroupSelectionChangedEvent runs the stored value and gives it the locals _group and
  // _isSelected.
  return HccStore(GHCGroupSelectionChanged, handler);
}
// CommandModeChangedEvent runs the stored value with the local _isHighCommand.
GameValue CommandModeChanged(GameState *, const GameValue &handler) { return HccStore(GOnCommandModeChanged, handler); }
GameValue GroupMarkerClick(GameState *, const GameValue &handler) { return HccStore(GGroupMarkerClicked, handler); }
GameValue GroupMarkerEnter(GameState *, const GameValue &handler) { return HccStore(GGroupMarkerEnter, handler); }
GameValue GroupMarkerLeave(GameState *, const GameValue &handler) { return HccStore(GGroupMarkerLeave, handler); }

GameValue MapOnSingleClick(GameState *, const GameValue &handler) {
  // Clearing the parameter keeps a value left by an earlier binary call from being paired with the
  // new handler.
  GMapOnSingleClickParams = GameValue();
  return HccStore(GMapOnSingleClick, handler);
}
GameValue MapOnSingleClick(GameState *, const GameValue &parameter, const GameValue &handler) {
  // Parameter and handler are replaced in the same call, so they always belong together.
  GMapOnSingleClickParams = parameter;
  return HccStore(GMapOnSingleClick, handler);
}

GameValue OnTeamSwitch(GameState *, const GameValue &handler) { return HccStore(GOnTeamSwitch, handler); }
GameValue OnPreloadStarted(GameState *, const GameValue &handler) { return HccStore(GOnPreloadStarted, handler); }
GameValue OnPreloadFinished(GameState *, const GameValue &handler) { return HccStore(GOnPreloadFinished, handler); }
GameValue NetworkPlayerConnected(GameState *, const GameValue &handler) {
  return HccStore(GOnPlayerConnected, handler);
}
GameValue NetworkPlayerDisconnected(GameState *, const GameValue &handler) {
  return HccStore(GOnPlayerDisconnected, handler);
}

// ---- diagnostics and names ----

GameValue Diag_Fps(GameState *) {
  const Engine *engine = HccEngine();
  if (!engine) return GameValue(0.0f);
  // Durations are in milliseconds: an average of 20 gives 50 frames a second.
  return GameValue(1000.0f / engine->GetAvgFrameDuration(HccFrameWindow));
}

GameValue Diag_FpsMin(GameState *) {
  const Engine *engine = HccEngine();
  if (!engine) return GameValue(0.0f);
  // The longest frame gives the lowest rate. With 15 frames of 20 ms and one of 50 ms this answers
  // 20, while Diag_Fps, with an average of 21.875 ms, answers about 45.7.
  return GameValue(1000.0f / float(engine->GetMaxFrameDuration(HccFrameWindow)));
}

// Script numbers are floats, so the frame number is exact only up to 16777216.
GameValue Diag_FrameNo(GameState *) { return GameValue(float(GlobalFrameNumber())); }

// Milliseconds become seconds with their fraction kept: 2500 reads as 2.5.
GameValue Diag_TickTime(GameState *) { return GameValue(float(GetAppTimeMs()) * 0.001f); }

GameValue GetWorld(GameState *) { return GameValue(GWorld ? GWorld->GetCurrentWorldName() : RString()); }

GameValue IsCheatsEnabled(GameState *) { return GameValue(false); }

// ---- side centres ----

GameValue CenterCreate(GameState *, const GameValue &side) {
  const int32_t number = GetValueSide(side);
  // The lookup makes a second call for the same side do nothing, so an existing centre keeps its
  // groups and friendships.
  if (GWorld && !GWorld->GetCenter(number)) {
    // CreateCenter may answer null; only a centre the world has really made is registered with the
    // network manager.
    if (AICenter *center = GWorld->CreateCenter(number)) NetworkManager::GetInstance().CreateObject(center, true);
  }
  return side;
}

GameValue CenterDelete(GameState *, const GameValue &side) {
  const int32_t number = GetValueSide(side);
  // A missing world and a side without a centre both read as null here, so the one test below
  // covers both before GWorld is used again.
  const AICenter *center = GWorld ? GWorld->GetCenter(number) : nullptr;
  // The world holds the centre counted and every other holder by a weak
  // link, so releasing it leaves nobody pointing at it.
  if (center && !HccHasGroups(*center)) GWorld->DeleteCenter(number);
  return HccNothing();
}

GameValue CenterGetFriend(GameState *, const GameValue &side1, const GameValue &side2) {
  // The value comes from side1's own centre, so swapping the operands may give another number.
  // This lookup comes first: a side1 without a centre gives -1 even when side2 is out of range as
  // well.
  const AICenter *center = GWorld ? GWorld->GetCenter(GetValueSide(side1)) : nullptr;
  if (!center) return GameValue(-1.0f);
  // A centre holds friendships towards the four real sides only.
  const int32_t towards = GetValueSide(side2);
  // Only indexes from 0 to FriendshipSides - 1 may reach GetFriendship.
  if (towards < 0 || towards >= AICenter::FriendshipSides) return GameValue(0.0f);
  return GameValue(center->GetFriendship(towards));
}

// The side numbers are compared, so two values are equal as soon as GetValueSide gives the same
// number for both.
GameValue SideCmpE(GameState *, const GameValue &a, const GameValue &b) {
  return GameValue(GetValueSide(a) == GetValueSide(b));
}
GameValue SideCmpNE(GameState *, const GameValue &a, const GameValue &b) {
  return GameValue(GetValueSide(a) != GetValueSide(b));
}
GameValue TextCmpE(GameState *, const GameValue &a, const GameValue &b) { return GameValue(a.IsEqualTo(b)); }
// Negates the very test TextCmpE uses, so the two commands always answer opposite things for the
// same operands.
GameValue TextCmpNE(GameState *, const GameValue &a, const GameValue &b) { return GameValue(!a.IsEqualTo(b)); }

// ---- commands without an effect ----

GameValue KBAddDatabase(GameState *, const GameValue &, const GameValue &) {
  FailedCheck(HccReportFile, HccKBAddDatabaseLine, HccKBNotImplemented);
  return GameValue(false);
}
GameValue KBAddDatabaseTargets(GameState *, const GameValue &, const GameValue &) {
  FailedCheck(HccReportFile, HccKBAddDatabaseTargetsLine, HccKBNotImplemented);
  return GameValue(false);
}
GameValue KBAddTopic(GameState *, const GameValue &, const GameValue &) { return HccNothing(); }
GameValue KBRemoveTopic(GameState *, const GameValue &, const GameValue &) { return HccNothing(); }
GameValue KBReact(GameState *, const GameValue &, const GameValue &) { return HccNothing(); }
GameValue KBTell(GameState *, const GameValue &, const GameValue &) { return HccNothing(); }
// The commands that would change the knowledge base return nil, but the questions need a BOOL for
// a script's condition, and it is false each time.
GameValue KBWasSaid(GameState *, const GameValue &, const GameValue &) { return GameValue(false); }
GameValue KBHasTopic(GameState *, const GameValue &, const GameValue &) { return GameValue(false); }

GameValue VehSetFormationTask(GameState *, const GameValue &, const GameValue &) {
  // The report is written on each call, and the answer is nil rather than the false of the two
  // database commands.
  FailedCheck(HccReportFile, HccFormationTaskLine, HccFormationTaskMessage);
  return HccNothing();
}
// A skill that a script sets and then reads back is 0, since the setter below stores nothing.
GameValue ObjGetSkill(GameState *, const GameValue &, const GameValue &) { return GameValue(0.0f); }
GameValue ObjSetSkill(GameState *, const GameValue &, const GameValue &) { return HccNothing(); }
// Stays true even after a script has asked to switch simulation off, because the setter below
// changes nothing.
GameValue VehIsSimulationEnabled(GameState *, const GameValue &) { return GameValue(true); }
GameValue VehSetSimulationEnabled(GameState *, const GameValue &, const GameValue &) { return HccNothing(); }
// False for every agent, so a script loop waiting for true here would not end.
GameValue AgentIsMoveToFailed(GameState *, const GameValue &) { return GameValue(false); }
