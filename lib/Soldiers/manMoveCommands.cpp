// The man's move commands: the moves of actions and names, queueing a move
// behind the current one, making it the watched external move, switching
// to it at once, and the gesture layer's share of these.
#include <cstdint>

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Soldiers/actionContext.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manType.hpp"
#include "lib/Soldiers/motionState.hpp"
#include "lib/Soldiers/movesType.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundSystem.hpp"

namespace MoveCommandSource {
// FailedCheck gets these as the position it reports. They are plain numbers that do not follow the
// lines of this file, so moving code here does not change what a report shows.
constexpr const char *File = "lib/soldierOld";
constexpr int LineQueueGesture = 1641;
constexpr int LineSwitchGesture = 1640;
constexpr int LineNoGestures = 2425;
constexpr int LineSwitchLayer = 2536;
} // namespace MoveCommandSource

namespace {

// An action map entry as a move identifier (layered entries are gestures).
ManMoveId MoveCmdIdOf(const ActionMapEntry &entry) { return ManMoveId{entry.move, entry.layered != 0 ? 1 : 0}; }

} // namespace

// ---- lookups ----

ManMoveId Man::GetActionMove(int manAction) const {
  const MovesTypeMan *type = GetMovesType();
  if (!type) return {};
  // The action is looked up in two ways. The primary move's action map answers first, because what
  // an action means depends on the move being played. Without a map, the posture of the current
  // moves picks the entry instead. A missing moves type or an unknown action gives an empty id.
  const int action = type->GetActionId(manAction);
  if (action < 0) return {};
  if (const ActionMap *map = type->GetMoveActions(_moves._primary._move.move))
    return MoveCmdIdOf(map->GetEntry(action));
  return MoveCmdIdOf(type->FindActionForPosture(_moves.GetUpDegree(*type), action));
}

ManMoveId Man::GetActionMoveByName(const RStringB &action) const {
  const MovesTypeMan *type = GetMovesType();
  if (!type || action.GetLength() == 0) return {};
  // With a map the name is resolved directly in it. Without one the name must first become an
  // action index, and a negative index has to stop here, before the posture lookup uses it.
  if (const ActionMap *map = type->GetMoveActions(_moves._primary._move.move))
    return MoveCmdIdOf(type->FindAction(map, action.Data()));
  const int index = type->FindActionIndex(action.Data());
  if (index < 0) return {};
  return MoveCmdIdOf(type->FindActionForPosture(_moves.GetUpDegree(*type), index));
}

ManMoveId Man::GetMoveByName(const RStringB &move) const {
  const MovesTypeMan *type = GetMovesType();
  if (!type || move.GetLength() == 0) return {};
  // Layer 0 makes this a body move. The result of the search is not checked here: the request
  // methods test the id with IsMove before they play it.
  return ManMoveId{type->FindMove(move.Data()), 0};
}

// ---- the three kinds of request ----

bool Man::QueueMove(ManMoveId id, ActionContextBase *context, bool flag) {
  // The extra reference keeps the context alive until the end of the call, even if the caller
  // holds none of its own.
  Ref<ActionContextBase> hold = context;
  if (id.IsGesture()) {
    MovesTypeGestureMan *gestures = GetGesturesType();
    if (!gestures) {
      FailedCheck(MoveCommandSource::File, MoveCommandSource::LineNoGestures, "No gestures available");
      return false;
    }
    if (gestures->IsMove(id.move)) {
      _gesture.ResetMove(id.move, context);
      // The weight starts from nothing, so AdvanceMoves fades the gesture in. It does that while
      // the phase is still 0, and only then lets the gesture run.
      _gestureFactor = 0;
      // The reset has started the context; the target takes no second start.
      bool changed = false;
      _gesture.SetTargetMove(*gestures, changed, id.move, nullptr);
      return true;
    }
  } else {
    const MovesTypeMan *type = GetMovesType();
    if (type && type->IsMove(id.move)) {
      // A body move is only appended here. The running move is left alone, unlike in SwitchMove,
      // which replaces it at once.
      _queuedMoves.Add(MotionPathItem(id.move, context));
      return true;
    }
  }
  // A refused request can still finish its context. With the flag set, a reload context for an
  // unknown move loads its magazine although nothing is played. Without the flag, the context is
  // left unfinished and the caller has only the false result.
  if (context && flag) ContextDone(context);
  return false;
}

bool Man::SetExternalMove(ManMoveId id, ActionContextBase *context, bool flag) {
  const MovesTypeMan *type = GetMovesType();
  // Whatever cannot be an external move goes to QueueMove. That plays gestures on their own layer,
  // and refuses unknown moves under the same flag rule.
  if (id.IsGesture() || !type || !type->IsMove(id.move)) return QueueMove(id, context, flag);
  Ref<ActionContextBase> hold = context;
  // The new move displaces both the queued moves and the earlier external one. The old entry gives
  // up its context before it is overwritten, and the finished mark is cleared so that it speaks of
  // the new move.
  _queuedMoves.Clear();
  _moves._externalMove.ReleaseContext(false);
  _moves._externalMove = MotionPathItem(id.move, context);
  _moves._externalMoveFinished = false;
  return true;
}

void Man::SwitchMove(ManMoveId id, ActionContextBase *context, bool flag) {
  if (id.IsGesture()) {
    FailedCheck(MoveCommandSource::File, MoveCommandSource::LineSwitchLayer, "Not implemented");
    return;
  }
  MovesTypeMan *type = GetMovesType();
  if (!type) return;
  Ref<ActionContextBase> hold = context;
  // The running move is cut off, so its context is completed now: progress 1 first, then done, as
  // at a natural end. A reload under way therefore takes effect instead of being lost. This
  // happens even if the requested move turns out to be unknown.
  if (Ref<ActionContextBase> current = _moves._primary._move.context) {
    ContextProgress(current, 1);
    ContextDone(current);
  }
  int move = id.move;
  // An unknown move falls back to the default one. The context belongs to the move that was asked
  // for, so it is finished if the flag says so and then dropped, and never rides on the default
  // move.
  if (!type->IsMove(move)) {
    if (context && flag) ContextDone(context);
    context = nullptr;
    move = DefaultMove();
  }
  _moves.ResetMove(move, context);
  // PlayAction compares postures with this move. With the variant time set to now, its next call
  // in the same posture goes straight to choosing a variant.
  _postureMove = move;
  _variantTime = Glob().time;
  for (float *angle : {&_gunYRot, &_gunXRot, &_gunYRotWanted, &_gunXRotWanted, &_gunYRotLast, &_gunXSpeed,
                       &_gunYSpeed, &_recoilXSpeed, &_recoilYSpeed, &_headYRot, &_headYRotWanted,
                       &_headYRotWantedCont, &_headYRotInput, &_headXRot, &_headXRotWanted, &_headXRotWantedCont,
                       &_lookYRot, &_lookYRotWanted, &_lookYRotAux, &_lookXRot, &_lookXRotWanted, &_lookXRotAux,
                       &_lookXRotSaved, &_lookXRotLast, &_leanZRot, &_leanZRotWanted})
    *angle = 0;
  // The transforms are derived from the angles just cleared, so they must be rebuilt after the
  // loop.
  UpdateAimTransforms();
  UpdateLeanTransform();
}

// ---- the operations of the entity ----

bool Man::QueueMoveByName(const RStringB &move, ActionContextBase *context) {
  return QueueMove(GetMoveByName(move), context, true);
}

bool Man::SetExternalMoveByName(const RStringB &move, ActionContextBase *context) {
  return SetExternalMove(GetMoveByName(move), context, true);
}

void Man::SwitchMoveByName(const RStringB &move, ActionContextBase *context) {
  SwitchMove(GetMoveByName(move), context, true);
}

bool Man::HasActionMove(const RStringB &action) const {
  const MovesTypeMan *type = GetMovesType();
  if (!type || action.GetLength() == 0) return false;
  const ActionMap *map = type->GetMoveActions(_moves._primary._move.move);
  // This takes the same two paths as GetActionMoveByName, but a known action still counts as
  // missing when its entry has no primary move.
  if (map) return type->FindAction(map, action.Data()).GetPrimaryMove() >= 0;
  const int index = type->FindActionIndex(action.Data());
  return index >= 0 && type->FindActionForPosture(_moves.GetUpDegree(*type), index).GetPrimaryMove() >= 0;
}

bool Man::QueueActionByName(const RStringB &action, ActionContextBase *context, bool flag) {
  return QueueMove(GetActionMoveByName(action), context, flag);
}

bool Man::SetExternalActionByName(const RStringB &action, ActionContextBase *context, bool flag) {
  return SetExternalMove(GetActionMoveByName(action), context, flag);
}

void Man::SwitchActionByName(const RStringB &action, ActionContextBase *context, bool flag) {
  SwitchMove(GetActionMoveByName(action), context, flag);
}

float Man::GetMoveTime() const {
  const MovesTypeMan *type = GetMovesType();
  return type ? _moves.GetMoveTime(*type) : 0.0f;
}

void Man::SetUseAudioTime(bool use) {
  _useAudioTimeForMoves = use;
  // The reference time is taken again whether audio time is switched on or off, and is 0 without a
  // sound system.
  _lastAudioTime = GSoundSystem ? GSoundSystem->GetCurrentTimeMs() : 0;
}

bool Man::QueueGestureByName(const RStringB &gesture, ActionContextBase *context) {
  FailedCheck(MoveCommandSource::File, MoveCommandSource::LineQueueGesture, "Not implemented");
  return false;
}

void Man::PlayGesture(const RString &name) {
  Person::PlayGesture(name);
  MovesTypeGestureMan *gestures = GetGesturesType();
  if (!gestures || name.GetLength() == 0) return;
  const int move = gestures->FindMove(name.Data());
  // Layer 1 sends the request down the gesture branch of QueueMove.
  if (move >= 0) QueueMove(ManMoveId{move, 1}, nullptr, true);
}

void Man::SwitchGestureByName(const RStringB &gesture, ActionContextBase *context) {
  FailedCheck(MoveCommandSource::File, MoveCommandSource::LineSwitchGesture, "Not implemented");
}

bool Man::QueueAction(int action, ActionContextBase *context, bool flag) {
  return QueueMove(GetActionMove(action), context, flag);
}

void Man::SwitchActionMove(int action, ActionContextBase *context) { SwitchMove(GetActionMove(action), context, true); }

bool Man::SetExternalAction(int action, ActionContextBase *context, bool flag) {
  return SetExternalMove(GetActionMove(action), context, flag);
}

void Man::SwitchAction(const RStringB &action, Object *context, bool flag) {
  SwitchMove(GetActionMoveByName(action), nullptr, flag);
}
