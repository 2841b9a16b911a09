// The motion state: move requests, the phase advance, blending and the
// walk along the queued moves.
#include "lib/Soldiers/motionState.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Soldiers/blendAnims.hpp"
#include "lib/World/glob.hpp"

namespace {

// A move this fast counts as played at once.
constexpr float InstantSpeed = 100000.0f;
// Blend factors are built from float steps, so a value this close to 1 is taken as a finished
// blend instead of being compared with 1 exactly.
constexpr float MotionFullFactor = 0.999999f;
constexpr float MotionNoSpeed = 0.000001f;
// In blend share per second: at 6 a whole blend takes about a sixth of a second.
constexpr float DefaultInterpolationSpeed = 6.0f;
constexpr int32_t PostureTimeBefore = 5000;
constexpr const char *MotionStateSource = "lib/motion";
constexpr int LineMotionLevelLocked = 1600;

const char *MotionText(const RStringB &text) { return text.Data() ? text.Data() : ""; }

// A loaded phase or factor within [0, 1]; not a number gives the default.
float LoadedUnit(float value, float def) {
  // Only a NaN differs from itself. It has to be caught first, since both comparisons below are
  // false for it and it would pass through unchanged.
  if (value != value) return def;
  return value < 0 ? 0.0f : value > 1 ? 1.0f : value;
}

// Contexts are released item by item before the list shrinks. The flag is false here and in the
// other plain releases; only the two Cancel methods pass true.
void ReleaseItems(MotionPath &path) {
  for (MotionPathItem &item : path) item.ReleaseContext(false);
  path.Resize(0);
}

} // namespace

// The frame cache survives when the same move is set again, so a new context alone costs no
// reload. OnStarted comes last, when move and context are both in place, and notify is false where
// a move is merely copied or loaded, so that a context is not started twice.
void MotionMove::SetMove(int move, ActionContextBase *context, bool notify) {
  if (move != _move.move) ResetCache();
  // The context may be the very one that _move holds. This reference keeps it alive across the
  // release two lines down.
  Ref<ActionContextBase> kept(context);
  _move.ReleaseContext(false);
  _move.move = move;
  _move.context = kept;
  if (notify && context) context->OnStarted();
}

// The posture counts as changed 5 s ago; at the clock's start that time
// stops at the clock's lowest value instead of wrapping round.
MotionState::MotionState(int32_t defaultUpDegree)
    : _defaultUpDegree(defaultUpDegree),
      _upDegreeChangeTime(int32_t(std::max<int64_t>(int64_t(Glob().time) - PostureTimeBefore, INT32_MIN))) {}

MotionState::~MotionState() {
  ReleaseItems(_queue);
  _primary._move.ReleaseContext(false);
  _secondary._move.ReleaseContext(false);
  _pendingMove.ReleaseContext(false);
  _externalMove.ReleaseContext(false);
}

// ---- requests ----------------------------------------------------------------------------

bool MotionState::SetTargetMove(const MovesTypeBase &type, bool &changed, int move, ActionContextBase *context) {
  // The return value tells whether the move is playing or on its way; changed tells whether the
  // queue or the blend was altered to get there. Asking again for a move that already ends the
  // queue gives true with changed false.
  changed = false;
  if (move == _primary._move.move) {
    if (context) _primary.SetMove(move, context, true);
    if (_queue.Size() > 0) {
      ClearQueue();
      changed = true;
    }
    return true;
  }
  const MoveInfoBase *primary = type.GetMoveInfo(_primary._move.move);
  // A terminal move is never left by request, so nothing but the move itself can be asked for
  // while it plays.
  if (primary && primary->IsTerminal()) return false;
  // The wanted move is still fading out, so the blend can simply run backwards. This needs an
  // interpolated edge from it to the current move, and a current move without a context, which
  // would otherwise end up on the outgoing side.
  if (move == _secondary._move.move && _primaryFactor < 1 && !_primary._move.context &&
      type.FindEdge(move, _primary._move.move).kind == EdgeInterpolated) {
    std::swap(_primary, _secondary);
    if (context) _primary.SetMove(move, context, true);
    // The shares must follow the swapped moves or the pose would jump: at factor 0.3 the outgoing
    // move had 0.7, and as the new primary it keeps 0.7.
    _primaryFactor = 1 - _primaryFactor;
    ClearQueue();
    changed = true;
    return true;
  }
  if (_queue.Size() > 0 && _queue[_queue.Size() - 1].move == move) return true;
  if (_primary._move.move < 0) return false;
  ReleaseItems(_queue);
  const bool found = type.FindPath(_queue, _primary._move.move, move, context);
  changed = found;
  return found;
}

// ---- immediate changes -------------------------------------------------------------------

void MotionState::SwitchPrimary(const MovesTypeBase &type, int move, ActionContextBase *context) {
  // The posture has to be read before the move is replaced. The change time moves only if the
  // degree really differs, so going between two standing moves does not reset it. The phase is
  // left to the caller.
  const int before = GetUpDegree(type);
  _primary.SetMove(move, context, true);
  if (GetUpDegree(type) != before) _upDegreeChangeTime = Glob().time;
}

// Acts only while no move has been set. The local reference holds the context for the whole call
// even if it is not used.
void MotionState::SetInitialMove(int move, ActionContextBase *context) {
  Ref<ActionContextBase> given(context);
  if (_primary._move.move == -1) _primary.SetMove(move, context, true);
}

void MotionState::SwitchMove(const MovesTypeBase &type, int move, ActionContextBase *context) {
  ClearQueue();
  SwitchPrimary(type, move, context);
  _primary._time = 0;
  // Both sides get the same move, so nothing of the old one can show in a later blend. The
  // secondary is set without notice because the primary has already started the context.
  _secondary.SetMove(_primary._move.move, _primary._move.context, false);
  _secondary._time = 0;
  _primaryFactor = 1;
  _externalMove.ReleaseContext(false);
  _externalMove.move = -1;
}

// Needs no move table, and so, unlike SwitchMove, it neither notes a posture change nor touches
// the external move.
void MotionState::ResetMove(int move, ActionContextBase *context) {
  _primary.SetMove(move, context, true);
  _secondary.SetMove(move, context, false);
  _primary._time = 0;
  _secondary._time = 0;
  ReleaseItems(_queue);
  _queue.Clear();
  _primaryFactor = 1;
}

void MotionState::ClearQueue() { ReleaseItems(_queue); }

void MotionState::CancelPrimaryContext() {
  // During a blend both sides can share one context. The outgoing side gives up its reference
  // first, so the context is not left behind there after the primary's has been cancelled.
  if (_secondary._move.context && _secondary._move.context == _primary._move.context)
    _secondary._move.ReleaseContext(false);
  _primary._move.ReleaseContext(true);
}

void MotionState::CancelExternalMoveContext() { _externalMove.ReleaseContext(true); }

void MotionState::SetLastQueuedContext(ActionContextBase *context) {
  if (_queue.Size() == 0) return;
  MotionPathItem &last = _queue[_queue.Size() - 1];
  Ref<ActionContextBase> kept(context);
  last.ReleaseContext(false);
  last.context = kept;
}

// ---- queries -----------------------------------------------------------------------------

int MotionState::GetUpDegree(const MovesTypeBase &type) const {
  // Only the primary move counts, so the posture changes as soon as a blend begins, not when it
  // ends.
  const ActionMap *map = type.GetMoveActions(_primary._move.move);
  return map ? map->GetUpDegree() : _defaultUpDegree;
}

float MotionState::GetBlendedValue(const MovesTypeBase &type, MoveValue value, float def) const {
  const MoveInfoBase *primary = type.GetMoveInfo(_primary._move.move);
  const float primaryValue = primary ? (primary->*value)() : def;
  if (_primaryFactor >= MotionFullFactor) return primaryValue;
  const MoveInfoBase *secondary = type.GetMoveInfo(_secondary._move.move);
  const float secondaryValue = secondary ? (secondary->*value)() : def;
  // With primary 6, secondary 2 and factor 0.25 this gives 2 * 0.75 + 6 * 0.25 = 3.
  return secondaryValue * (1 - _primaryFactor) + primaryValue * _primaryFactor;
}

float MotionState::GetInterpolationSpeed(const MovesTypeBase &type) const {
  return GetBlendedValue(type, &MoveInfoBase::GetInterpolationSpeed, DefaultInterpolationSpeed);
}

// Speed is the animation's step per cycle times the cycles per second, negated as in AdvanceMove:
// a Z step of -1.5 at speed 2 gives z = 3. The allowed range is the overlap of both moves, so
// minima 0.5 and 0.8 give 0.8. Without a primary animation the result is no speed and the range 0
// to 1000.
void MotionState::GetMoveSpeed(const MovesTypeBase &type, float &x, float &z, float &relMin, float &relMax) const {
  x = 0;
  z = 0;
  relMin = 0;
  relMax = 1000;
  const MoveInfoBase *primary = type.GetMoveInfo(_primary._move.move);
  const AnimationRT *animation = primary ? primary->GetAnimation() : nullptr;
  if (!animation) return;
  x = -(animation->GetStep().X() * primary->GetSpeed());
  z = -(animation->GetStep().Z() * primary->GetSpeed());
  if (primary->GetRelSpeedMin() > relMin) relMin = primary->GetRelSpeedMin();
  if (primary->GetRelSpeedMax() < relMax) relMax = primary->GetRelSpeedMax();
  const MoveInfoBase *secondary = type.GetMoveInfo(_secondary._move.move);
  if (_primaryFactor >= MotionFullFactor || !secondary) return;
  const AnimationRT *secondaryAnimation = secondary->GetAnimation();
  // A secondary move without an animation counts as standing still, so the speed rises with the
  // primary's share instead of being there at once.
  const float sx = secondaryAnimation ? -(secondaryAnimation->GetStep().X() * secondary->GetSpeed()) : 0.0f;
  const float sz = secondaryAnimation ? -(secondaryAnimation->GetStep().Z() * secondary->GetSpeed()) : 0.0f;
  x = sx * (1 - _primaryFactor) + x * _primaryFactor;
  z = sz * (1 - _primaryFactor) + z * _primaryFactor;
  if (secondary->GetRelSpeedMin() > relMin) relMin = secondary->GetRelSpeedMin();
  if (secondary->GetRelSpeedMax() < relMax) relMax = secondary->GetRelSpeedMax();
}

float MotionState::GetRemainingTime(const MovesTypeBase &type) const {
  const MoveInfoBase *primary = type.GetMoveInfo(_primary._move.move);
  if (!primary || primary->GetSpeed() < MotionNoSpeed) return 0;
  // Speed is in cycles per second: at phase 0.25 and speed 0.5 there are 0.75 / 0.5 = 1.5 seconds
  // left. The test above keeps a still move from dividing by zero.
  return (1 - _primary._time) / primary->GetSpeed();
}

float MotionState::GetMoveTime(const MovesTypeBase &type) const {
  const MotionMove &dominant = _primaryFactor > 0.5f ? _primary : _secondary;
  const MoveInfoBase *info = type.GetMoveInfo(dominant._move.move);
  // Written as a negated comparison so that a speed that is not a number is refused along with
  // zero and negative ones.
  if (!info || !info->GetAnimation() || !(info->GetSpeed() > 0)) return 0;
  return dominant._time / info->GetSpeed();
}

bool MotionState::HasContextType(int function) const {
  // The external move's context is looked at only when the primary move has none.
  const ActionContextBase *context = _primary._move.context ? _primary._move.context.GetRef() : _externalMove.context.GetRef();
  return context && context->function == function;
}

// ---- animation ---------------------------------------------------------------------------

bool MotionState::UsesPrimary() const { return _primaryFactor > MotionNoSpeed; }
// The two tests overlap between their thresholds, and at least one holds at any factor from 0 to
// 1, so some move is always sampled. At the ends the side with practically no weight is skipped.
bool MotionState::UsesSecondary() const { return _primaryFactor < MotionFullFactor; }

// Fills the caches that AnimationsReady then asks about, using the same choice of moves. A move
// without an animation has nothing to load and counts as ready there.
void MotionState::PrepareAnimations(const MovesTypeBase &type) {
  auto prepare = [&](MotionMove &move) {
    const MoveInfoBase *info = type.GetMoveInfo(move._move.move);
    if (AnimationRT *animation = info ? info->GetAnimation() : nullptr) animation->PrepareFrames(move._cache, move._time);
  };
  if (UsesPrimary()) prepare(_primary);
  if (UsesSecondary()) prepare(_secondary);
}

bool MotionState::AnimationsReady(const MovesTypeBase &type) const {
  auto ready = [&](const MotionMove &move) {
    const MoveInfoBase *info = type.GetMoveInfo(move._move.move);
    const AnimationRT *animation = info ? info->GetAnimation() : nullptr;
    return !animation || animation->AreFramesReady(move._cache);
  };
  return (!UsesPrimary() || ready(_primary)) && (!UsesSecondary() || ready(_secondary));
}

void MotionState::ApplyAnimations(AnimationBlend &blend, const MovesTypeBase &type, float scale,
                                  const BlendAnimSelections *weights) {
  const BlendMask *mask = nullptr;
  if (weights) {
    // Only bones of the skeleton reach the mask: an entry of an unknown
    // bone (or of another skeleton) has no matrix to move.
    const Skeleton *skeleton = type.GetSkeleton();
    const int nBones = skeleton ? skeleton->NBones() : 0;
    BlendMask entries;
    entries.reserve(static_cast<size_t>(weights->Size()));
    for (const BlendAnimInfo &info : *weights)
      if (info.bone >= 0 && info.bone < nBones) entries.push_back(BlendMaskEntry{info.bone, info.weight});
    // The entries end with this block but the pointer is used further down, so the blend takes
    // them over and hands back the mask it keeps. Without weights the mask stays null.
    mask = blend.KeepMask(std::move(entries));
  }
  auto apply = [&](MotionMove &move, float weight) {
    const MoveInfoBase *info = type.GetMoveInfo(move._move.move);
    if (AnimationRT *animation = info ? info->GetAnimation() : nullptr)
      animation->AddToBlend(blend, move._time, weight, scale, mask, &move._cache, 0);
  };
  if (UsesPrimary()) apply(_primary, _primaryFactor);
  if (UsesSecondary()) apply(_secondary, 1 - _primaryFactor);
}

void MotionState::ApplyBasePose(AnimationBlend &blend, const MovesTypeBase &type) const {
  auto apply = [&](const MotionMove &move, float weight) {
    const MoveInfoBase *info = type.GetMoveInfo(move._move.move);
    AnimationRT *animation = info ? info->GetAnimation() : nullptr;
    if (!animation) return;
    // Looped moves are taken at their start, others at their current phase. Neither mask nor cache
    // is passed, so the whole pose goes in and the method can be const.
    const float time = animation->GetLooped() == 1 ? 0.0f : move._time;
    animation->AddToBlend(blend, time, weight, 1, nullptr, nullptr, 0);
  };
  if (UsesPrimary()) apply(_primary, _primaryFactor);
  if (UsesSecondary()) apply(_secondary, 1 - _primaryFactor);
}

void PrepareLevelMatrices(SkinMatrices &matrices, const AnimationBlend &blend, const LODShape *shape, int level) {
  if (!shape || !shape->IsLevelLocked(level)) FailedAssertion(MotionStateSource, LineMotionLevelLocked, "shape->IsLevelLocked(level)");
  const Shape *levelShape = shape && level >= 0 && level < shape->NLevels() ? shape->LevelShape(level) : nullptr;
  // Emptied before the level test, so a missing level gives no matrices instead of those of an
  // earlier call.
  matrices.Resize(0);
  if (!levelShape) return;
  AnimationRT::PrepareMatrices(matrices, blend, *levelShape);
  const int nBones = levelShape->SubSkeleton().Size();
  // Vertices refer to bones by their place in the level's subskeleton, so a short list would be
  // read past its end. Identity matrices fill the gap after the message.
  if (matrices.Size() == nBones) return;
  LogDebugLine("Error: %s:%s Number of prepared matrices doesn't match number of subskeleton bones", shape->GetName(),
               shape->LevelName(level));
  while (matrices.Size() < nBones) matrices.Add(MIdentity);
}

Vector3P MovesTypeBase::GetAnimatedPoint(const AnimationBlend &blend, const LODShape *shape, int level,
                                         int index) const {
  if (index < 0 || !shape || level < 0 || level >= shape->NLevels()) return VZero;
  // The lock lasts until the method returns and so covers the reads of the level's points and bone
  // references.
  ShapeUsedLock lock(shape, level);
  const Shape *levelShape = lock.GetShape();
  if (!levelShape || !levelShape->HasPos(index)) return VZero;
  Vector3P point = levelShape->Pos(index);
  const AutoArray<VertexBoneRef> &refs = levelShape->BoneRefs();
  // A point without bone references, or an empty blend, keeps its resting position.
  if (index < refs.Size() && refs[index].count > 0 && blend.main.Size() > 0) blend.SkinPoint(point, GetSkeleton(), *levelShape, refs[index]);
  return point;
}

void MovesTypeBase::GetBoneMatrix(const AnimationBlend &blend, Matrix4P &out, int bone) const {
  if (bone < 0) return;
  out = blend.GetBoneMatrix(MIdentity, GetSkeleton(), bone);
  // A weighted sum of rotations is in general not a rotation, so the axes are made perpendicular
  // and of unit length again.
  out.Orthonormalize();
}

// ---- the step ----------------------------------------------------------------------------

bool MotionState::AdvanceMove(MotionMove &move, const MoveInfoBase &info, float dt, float timeScale, float weight,
                              MotionStepResult &result, bool withSound, bool &advanced) {
  // An instant move ends at once at phase 0. It adds no step or sound and leaves advanced as it
  // was.
  if (info.GetSpeed() > InstantSpeed) {
    move._time = 0;
    return true;
  }
  float d = info.GetSpeed() * dt * timeScale;
  advanced = true;
  const float old = move._time;
  const AnimationRT *animation = info.GetAnimation();
  const bool looped = animation && animation->GetLooped() == 1;
  float t = old + d;
  bool ended = false;
  // Take phase 0.9 and d = 0.3. A looped move wraps to 0.2 and keeps the full d. One that is not
  // looped stops at 1 and d shrinks to 0.1, so the body travels only for the part really played.
  // Held at 1, it reports its end on each later call with a step of about 0.
  if (t >= 1) {
    ended = true;
    t -= 1;
    if (!looped) {
      d -= t;
      t = 1;
    } else if (t >= 1) {
      // Still past the end after one cycle is taken off, as with phase 0.5 and d = 1.7. The middle
      // of the cycle is used.
      t = 0.5f;
    }
  }
  move._time = t;
  if (animation) {
    result.zStep -= d * weight * animation->GetStep().Z();
    result.xStep -= d * weight * animation->GetStep().X();
  }
  if (withSound && info.IsSoundEnabled()) {
    const AutoArray<float> &edges = info.GetSoundEdge();
    // An edge counts when it lies after the old phase and up to the new one, so an edge hit
    // exactly is not heard again next time. The first match ends the search, and even or odd is
    // its place in the list.
    for (int i = 0; i < edges.Size(); ++i)
      if (old < edges[i] && edges[i] <= old + d) {
        result.soundEdge = true;
        result.sound = info.GetSoundOverride();
        result.evenEdge = i % 2 == 0;
        break;
      }
  }
  return ended;
}

bool MotionState::AdvanceTime(const MovesTypeBase &type, float dt, float timeScale, MotionStepResult &result,
                              bool &finished) {
  bool advanced = false;
  bool primaryFinished = false;
  const MoveInfoBase *primary = type.GetMoveInfo(_primary._move.move);
  if (primary) {
    const bool instant = primary->GetSpeed() > InstantSpeed;
    primaryFinished = AdvanceMove(_primary, *primary, dt, timeScale, _primaryFactor, result, true, advanced);
    // The flag is only ever raised here, so the caller has to clear it beforehand. An instant move
    // does not count as finished.
    if (primaryFinished && !instant) finished = true;
  }
  if (_primaryFactor < MotionFullFactor) {
    const MoveInfoBase *secondary = type.GetMoveInfo(_secondary._move.move);
    // The outgoing move goes on playing and adds its share of the step, but makes no sounds, so
    // steps are not heard twice in a blend.
    if (secondary) (void)AdvanceMove(_secondary, *secondary, dt, timeScale, 1 - _primaryFactor, result, false, advanced);
    // GetInterpolationSpeed below the full factor, from the objects at hand.
    const float primarySpeed = primary ? primary->GetInterpolationSpeed() : DefaultInterpolationSpeed;
    const float secondarySpeed = secondary ? secondary->GetInterpolationSpeed() : DefaultInterpolationSpeed;
    // At speed 6 and dt 0.05 the factor grows by 0.3, so a blend from 0 needs four calls. The
    // return below keeps the queue waiting until a later call finds the blend complete.
    _primaryFactor += (secondarySpeed * (1 - _primaryFactor) + primarySpeed * _primaryFactor) * dt;
    if (_primaryFactor > 1) _primaryFactor = 1;
    return true;
  }
  _primaryFactor = 1;
  const int primaryEquivalent = type.GetEquivalentMove(_primary._move.move);
  if (type.GetEquivalentMove(_pendingMove.move) == primaryEquivalent) {
    _pendingMove.ReleaseContext(false);
    _pendingMove.move = -1;
  }
  if (primaryFinished) {
    if (type.GetEquivalentMove(_externalMove.move) == primaryEquivalent) _externalMoveFinished = true;
    if (_primary._move.context) {
      // The result takes its reference before the move lets go, so the context outlives the
      // release. The move then has none, and a later end of the same move does not report it
      // again.
      result.finishedContext = _primary._move.context;
      _primary._move.ReleaseContext(false);
    }
  }
  if (_externalMoveFinished) {
    _externalMove.ReleaseContext(false);
    _externalMove.move = -1;
  }
  if (_queue.Size() == 0 || (primary && primary->IsTerminal())) return advanced;

  const int next = _queue[0].move;
  // Copied because dropItem deletes the item, while the context is still needed for the new move.
  Ref<ActionContextBase> context = _queue[0].context;
  auto dropItem = [&] {
    _queue[0].ReleaseContext(false);
    _queue.Delete(0);
  };
  // The move is already playing: only its context changes and the phase runs on.
  if (next == _primary._move.move) {
    _primary.SetMove(next, context, true);
    dropItem();
    return advanced;
  }
  switch (type.FindEdge(_primary._move.move, next).kind) {
  case EdgeNone:
    LogDebugLine("No edge from %s to %s", MotionText(type.GetMoveName(_primary._move.move)),
                 MotionText(type.GetMoveName(next)));
    SwitchPrimary(type, next, context);
    _primary._time = 0;
    _primaryFactor = 1;
    advanced = true;
    dropItem();
    break;
  case EdgeSimple:
    // A simple edge has no blend, so the next move waits in the queue until the current one has
    // reached its end.
    if (!primaryFinished) return advanced;
    SwitchPrimary(type, next, context);
    _primary._time = 0;
    _primaryFactor = 1;
    dropItem();
    break;
  case EdgeInterpolated: {
    const MoveInfoBase *old = primary;
    // The current move becomes the outgoing side, together with its phase. This must come before
    // SwitchPrimary, which overwrites the move and its context.
    _secondary.SetMove(_primary._move.move, _primary._move.context, false);
    _secondary._time = _primary._time;
    SwitchPrimary(type, next, context);
    const MoveInfoBase *now = type.GetMoveInfo(next);
    const int restart = now ? now->GetInterpolationRestart() : 0;
    if (restart == 0) {
      // A move without walk cycles starts at 0: the phase cannot be kept.
      const float oldCycles = old ? old->GetWalkcycles() : 0.0f;
      const float newCycles = now ? now->GetWalkcycles() : 0.0f;
      // Keeps the feet in step: an old move of 2 walk cycles at phase 0.75 has done 1.5, so it is
      // half way through a cycle. A new move of 2 cycles then starts at 0.5 / 2 = 0.25.
      _primary._time = newCycles > 0 ? std::fmod(oldCycles * _secondary._time, 1.0f) / newCycles : 0.0f;
    } else if (restart == 1) {
      _primary._time = 0;
    } else if (restart == 2) {
      // Mirrors the phase, so that leaving at 0.3 enters at 0.7.
      _primary._time = 1 - _primary._time;
    }
    _primaryFactor = 0;
    dropItem();
    break;
  }
  default:
    // An edge of another kind cannot be followed; the item is dropped so that it does not block
    // the queue.
    dropItem();
    break;
  }
  return advanced;
}

// ---- saved form --------------------------------------------------------------------------

LSError MotionState::SerializeMove(ParamArchive &ar, const std::string &prefix, MotionMove &move,
                                   const MovesTypeBase &type) {
  // Moves are saved by name, so a save does not depend on their order in the move table. An unset
  // or unknown move is saved as an empty name, which loads as -1.
  RString name(type.IsMove(move._move.move) ? MotionText(type.GetMoveName(move._move.move)) : "");
  PAR_CHECK_AS(ar.Serialize((prefix + "id").c_str(), name, 1, RString("")), "ar.Serialize(prefix + \"id\", name, 1, \"\")");
  // The name is resolved in the first loading pass only. The context is not notified, since
  // loading does not start the action anew.
  if (ar.IsLoading() && ar.GetPass() == 1) {
    const int index = name.GetLength() > 0 ? type.FindMove(name.Data()) : -1;
    move.SetMove(index, move._move.context, false);
  }
  // Every move of every state saves its context under the one key.
  PAR_CHECK_AS(ar.Serialize("context", move._move.context, 1), "ar.Serialize(\"context\", context, 1)");
  PAR_CHECK_AS(ar.Serialize((prefix + "Time").c_str(), move._time, 1, 0.0f), "ar.Serialize(prefix + \"Time\", _time, 1, 0)");
  if (ar.IsLoading()) move._time = LoadedUnit(move._time, 0.0f);
  return LSOK;
}

LSError MotionState::Serialize(ParamArchive &ar, const char *prefix, const MovesTypeBase &type) {
  const std::string base(prefix ? prefix : "");
  PAR_CHECK(ar.Serialize((base + "DefaultUpDegree").c_str(), _defaultUpDegree, 1, 0));
  PAR_CHECK(ar.Serialize((base + "UpDegreeChangeTime").c_str(), _upDegreeChangeTime, 1, 0));
  if (ar.IsSaving()) {
    PAR_CHECK(SerializeMove(ar, base + "Primary", _primary, type));
  } else if (ar.GetPass() == 1) {
    // The primary move is read into a local first, because it has to go in through SwitchPrimary
    // while the old move is still in place.
    MotionMove read;
    PAR_CHECK(SerializeMove(ar, base + "Primary", read, type));
    // Putting the saved move in place notes a posture change at the load's
    // time; the saved state's own change time is the one that holds.
    const int32_t changeTime = _upDegreeChangeTime;
    SwitchPrimary(type, read._move.move, read._move.context);
    _upDegreeChangeTime = changeTime;
    _primary._time = read._time;
  }
  PAR_CHECK(SerializeMove(ar, base + "Secondary", _secondary, type));
  PAR_CHECK(ar.Serialize((base + "PrimaryFactor").c_str(), _primaryFactor, 1, 1.0f));
  // A factor outside 0 to 1 would give one of the moves a negative weight, and one that is not a
  // number falls back to 1, a finished blend.
  if (ar.IsLoading()) _primaryFactor = LoadedUnit(_primaryFactor, 1.0f);
  PAR_CHECK(ar.Serialize((base + "ExternalMoveFinished").c_str(), _externalMoveFinished, 1, false));
  return LSOK;
}
