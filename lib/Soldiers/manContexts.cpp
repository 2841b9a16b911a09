// The man's queries over the action contexts of his moves, and the
// cancelling of the action in progress.
#include "lib/AI/aiBrain.hpp"
#include "lib/Soldiers/actionContext.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manType.hpp"
#include "lib/Soldiers/motionState.hpp"
#include "lib/Soldiers/movesType.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/Ui/uiActions.hpp"

namespace {

// Whether the context carries out a ladder climb: a user-action context of
// the climb up or down. A loaded one has no action type.
bool ContextsIsLadderClimb(const ActionContextBase *context) {
  if (!context || context->function != MFUIAction) return false;
  const auto *action = dynamic_cast<const ActionContextUIAction *>(context);
  return action && (action->GetActionType() == ATLadderUp || action->GetActionType() == ATLadderDown);
}

} // namespace

// Looks in three places: the contexts held by the motion state, the queued moves, and the gesture
// layer when the man has a gestures type. GetActionInProgress skips the gesture layer, so a kind
// found only there gives true here while that method can still answer null.
bool Man::IsActionInProgress(int kind) const {
  if (_moves.HasContextType(kind)) return true;
  for (int i = 0; i < _queuedMoves.Size(); ++i) {
    const ActionContextBase *context = _queuedMoves[i].context.GetRef();
    if (context && context->function == kind) return true;
  }
  return GetGesturesType() && _gesture.HasContextType(kind);
}

// The first context found wins: primary move, external move, then the queue from its front.
// CancelAction picks its target in the same order. The pointer is borrowed from the move that
// holds it, so keep a Ref if that move may be replaced or deleted.
ActionContextBase *Man::GetActionInProgress() const {
  if (ActionContextBase *context = _moves._primary._move.context.GetRef()) return context;
  if (ActionContextBase *context = _moves._externalMove.context.GetRef()) return context;
  for (int i = 0; i < _queuedMoves.Size(); ++i)
    if (ActionContextBase *context = _queuedMoves[i].context.GetRef()) return context;
  return nullptr;
}

bool Man::IsOnLadder() const {
  // Both the building link and a non-negative index are needed; otherwise a climb context decides,
  // even one still waiting in the queue.
  if (_ladderBuilding.GetLink() && _ladderIndex >= 0) return true;
  if (ContextsIsLadderClimb(_moves._primary._move.context.GetRef())) return true;
  if (ContextsIsLadderClimb(_moves._externalMove.context.GetRef())) return true;
  for (int i = 0; i < _queuedMoves.Size(); ++i)
    if (ContextsIsLadderClimb(_queuedMoves[i].context.GetRef())) return true;
  return false;
}

bool Man::IsPerformingAction() const { return IsActionInProgress(MFUIAction); }

bool Man::IsPerformingActionOfType(int actionType) const {
  const auto isAction = [actionType](const ActionContextBase *context) {
    // A dynamic_cast of null gives null, so moves without a context need no check of their own.
    const auto *action = dynamic_cast<const ActionContextUIAction *>(context);
    return action && action->GetActionType() == actionType;
  };
  if (isAction(_moves._primary._move.context.GetRef()) || isAction(_moves._externalMove.context.GetRef())) return true;
  for (int i = 0; i < _queuedMoves.Size(); ++i)
    if (isAction(_queuedMoves[i].context.GetRef())) return true;
  return false;
}

bool Man::IsBusyWithGear() const {
  if (IsDamageDestroyed() || !IsManualControlled()) return false;
  const AIBrain *unit = GetBrain();
  if (unit && unit->IsInVehicle()) return false;
  // Only the foremost context is judged: a queued MFFire behind a primary context of another kind
  // does not count.
  const ActionContextBase *context = GetActionInProgress();
  if (!context) return false;
  if (context->function == MFGetIn || context->function == MFFire) return true;
  if (context->function != MFUIAction) return false;
  const auto *action = dynamic_cast<const ActionContextUIAction *>(context);
  if (!action) return false;
  switch (action->GetActionType()) {
  case ATTakeWeapon:
  case ATTakeDropWeapon:
  case ATTakeMagazine:
  case ATTakeDropMagazine:
  case ATGear: return true;
  default: return false;
  }
}

void Man::AdvanceQueuedMoves() {
  if (_queuedMoves.Size() == 0) return;
  // A negative move number means the slot is free; a move in it blocks the queue until it is
  // marked finished.
  if (_moves._externalMove.move >= 0 && !_moves._externalMoveFinished) return;
  // Copied before Delete removes the element, so the item and its context reference survive.
  MotionPathItem next = _queuedMoves[0];
  _queuedMoves.Delete(0);
  _moves._externalMove.ReleaseContext(false);
  _moves._externalMove = next;
  // Left true, the flag would let the next call replace this move before it has played.
  _moves._externalMoveFinished = false;
}

// Cancels at most one action per call; with a primary and a queued context, the queued one stays
// until a later call.
void Man::CancelAction() {
  // The move that follows a cancelled one: the default of the current
  // action map (a gesture-layer default is reported and gives -1).
  auto playDefault = [this] {
    const MovesTypeMan *type = GetMovesType();
    const ActionMap *map = type ? type->GetMoveActions(_moves._primary._move.move) : nullptr;
    const int move = map ? type->FindAction(map, "Default").GetPrimaryMove() : DefaultMove();
    PlayAction(move, nullptr, true);
  };
  if (_moves._primary._move.context) {
    _moves.CancelPrimaryContext();
    playDefault();
    return;
  }
  if (_moves._externalMove.context) {
    _moves.CancelExternalMoveContext();
    playDefault();
    AdvanceQueuedMoves();
    return;
  }
  for (int i = 0; i < _queuedMoves.Size(); ++i) {
    if (!_queuedMoves[i].context) continue;
    // This reference keeps the context alive once Delete drops the queue's own, so OnCanceled runs
    // on a live object already out of the queue. No default move follows, as the queued move had
    // not started.
    Ref<ActionContextBase> context = _queuedMoves[i].context;
    _queuedMoves.Delete(i);
    context->OnCanceled();
    return;
  }
}
