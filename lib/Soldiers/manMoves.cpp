// The man's moves advance and status: the speed factor of the wanted
// speeds, the animation's steps turned into the new transform, turns,
// gestures, footsteps, slope sliding, the hiding of a dead body, fatigue,
// speaking, the head and its mimics, the death move, idle variants and
// what action contexts do when their moves end.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Smokes/marks.hpp"
#include "lib/Smokes/smoke.hpp"
#include "lib/Soldiers/actionContext.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundSystem.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr const char *ManSourceFile = "lib/soldierOld";
constexpr int LineMoveX = 3690;
constexpr int LineMoveZ = 3691;

constexpr float FreshMaxSpeed = 7.2f;
constexpr float TiredMaxSpeed = 4.9f;
// These two bound the blend weight of the primary move. From FullFactor up the secondary move is
// ignored, and at NoFactor or below the primary one gets no context progress.
constexpr float FullFactor = 0.999999f;
constexpr float NoFactor = 1e-6f;
constexpr float RangeSlack = 0.05f;
constexpr float BadRange = 100.0f;
// A move whose speed is this large or larger has no usable speed range, and MoveRange gives zeros
// for it.
constexpr float NoSpeed = 1e9f;
constexpr int ContextReload = 2;
constexpr int ContextFire = 3;
constexpr int ContextDeath = 5;
// Milliseconds, like the global time it is added to: ten minutes.
constexpr int32_t NoVariantDelay = 600000;
constexpr float FootprintCameraRange = 20.0f;
constexpr float FootprintAlpha = 0.25f;
constexpr float FootprintLifetime = 10.0f;
// How high a blood pool lies above the surface.
constexpr float PoolOffset = 0.02f;
constexpr float PoolChance = 0.3f;
// The posture of the dead (ManPos "Dead").
constexpr int ManPosDeadDegree = 0;

// A men's moves type makes every move object a MoveInfoMan.
const MoveInfoMan *ManMove(const MovesTypeMan *type, int move) {
  return type ? static_cast<const MoveInfoMan *>(type->GetMoveInfo(move)) : nullptr;
}

// The moves types of the man's type (a man is always made of a man type).
MovesTypeMan *BodyMoves(const Man &man) {
  const ManType *type = man.GetManType();
  return type ? type->GetMovesType() : nullptr;
}
MovesTypeGestureMan *GestureMoves(const Man &man) {
  const ManType *type = man.GetManType();
  return type ? type->GetGesturesType() : nullptr;
}

} // namespace

// ---- the pure rules --------------------------------------------------------------------------

float Man::SpeedFactor(float tired, float wantedX, float wantedZ, float x, float z, float relMin, float relMax) {
  // Fatigue lowers the cap on the wanted speed in a straight line: 7.2 when fresh, 4.9 when
  // exhausted, 6.05 at half.
  const float max = (1 - tired) * FreshMaxSpeed + tired * TiredMaxSpeed;
  float w2 = wantedZ * wantedZ + wantedX * wantedX;
  if (w2 > max * max) w2 = max * max;
  const float natural = x * x + z * z;
  // The factor is wanted speed over natural speed. Wanting 3.6 from a move that makes 1.8 gives 2,
  // before the move's own limits apply. A move that stays in place has nothing to divide by and
  // plays at its normal rate.
  float factor = natural > 1e-6f ? std::sqrt(w2 / natural) : 1.0f;
  // Raised to the minimum first, then lowered to the maximum: limits from
  // addon keys with the minimum above the maximum give the maximum.
  if (factor < relMin) factor = relMin;
  if (factor > relMax) factor = relMax;
  return factor;
}

float Man::StepTurn(float turnWanted, float maxTurn, float deltaT) {
  const float limit = maxTurn * deltaT;
  // The turn has the opposite sign of the wanted one. With 2 wanted, a maximum of 1 and a step of
  // 0.1 s, -0.2 is cut to -0.1. A maximum of 0 allows no turn.
  float turn = -turnWanted * deltaT;
  if (turn < -limit) turn = -limit;
  if (turn > limit) turn = limit;
  return turn;
}

const char *Man::StatusMimics(bool danger, bool hurt, int combatMode, bool armed) {
  // The order of the tests is the priority: danger hides hurt, and both hide the combat mode.
  if (danger) return "danger";
  if (hurt) return "hurt";
  if (combatMode == 3) return armed ? "aware" : "safe";
  if (combatMode == 4 || combatMode == 5) return "combat";
  return "safe";
}

void Man::MoveRange(float speed, float step, float relMin, float relMax, float &min, float &max) {
  // The comparison is negated so that a speed that is no number also ends here with an empty
  // range.
  if (!(speed < NoSpeed)) {
    min = max = 0;
    return;
  }
  // The range has the opposite sign of the animation's step. Speed 0.5, step -3 and limits 0.8 and
  // 1.2 give 1.2 to 1.8. With step 3 the products are -1.2 and -1.8, so they have to be sorted
  // before they can serve as clamp bounds.
  const float v = -speed * step;
  const float a = v * relMin, b = v * relMax;
  min = std::min(a, b);
  max = std::max(a, b);
}

void Man::GetSpeedRanges(float &xMin, float &xMax, float &zMin, float &zMax) const {
  xMin = xMax = zMin = zMax = 0;
  const MovesTypeMan *type = BodyMoves(*this);
  if (!type) return;
  auto rangesOf = [](const MoveInfoBase *info, float &x0, float &x1, float &z0, float &z1) {
    x0 = x1 = z0 = z1 = 0;
    const AnimationRT *animation = info ? info->GetAnimation() : nullptr;
    if (!animation) return;
    MoveRange(info->GetSpeed(), animation->GetStep().X(), info->GetRelSpeedMin(), info->GetRelSpeedMax(), x0, x1);
    MoveRange(info->GetSpeed(), animation->GetStep().Z(), info->GetRelSpeedMin(), info->GetRelSpeedMax(), z0, z1);
  };
  rangesOf(type->GetMoveInfo(_moves._primary._move.move), xMin, xMax, zMin, zMax);
  // During a transition each bound is weighted by the blend. At a primary weight of 0.25, maxima
  // of 4 and 2 become 1 + 1.5 = 2.5.
  const float f = _moves._primaryFactor;
  if (f < FullFactor) {
    float sx0, sx1, sz0, sz1;
    rangesOf(type->GetMoveInfo(_moves._secondary._move.move), sx0, sx1, sz0, sz1);
    xMin = xMin * f + sx0 * (1 - f);
    xMax = xMax * f + sx1 * (1 - f);
    zMin = zMin * f + sz0 * (1 - f);
    zMax = zMax * f + sz1 * (1 - f);
  }
}

float Man::GetOnLandValue() const {
  const MovesTypeMan *type = BodyMoves(*this);
  // Each move slides from its begin value to its end value with its phase: 0 to 1 at phase 0.25
  // gives 0.25. The two moves are then mixed by the primary weight.
  auto onLand = [type](const MotionMove &move) {
    const MoveInfoMan *info = ManMove(type, move._move.move);
    if (!info) return 0.0f;
    return float(info->_onLandBeg) * (1 - move._time) + float(info->_onLandEnd) * move._time;
  };
  const float f = _moves._primaryFactor;
  const float primary = onLand(_moves._primary);
  if (f >= FullFactor) return primary;
  return primary * f + onLand(_moves._secondary) * (1 - f);
}

int Man::DefaultMove() const {
  const MovesTypeMan *type = BodyMoves(*this);
  if (!type) return -1;
  return type->FindActionForPosture(GetStandardPosture(), type->FindActionIndex("Default")).GetPrimaryMove();
}

// ---- the moves advance --------------------------------------------------------------------------

bool Man::AdvanceMoves(float &turn, float &moveX, float &moveZ, float deltaT, int importance) {
  MovesTypeMan *type = BodyMoves(*this);
  // The outputs are cleared before the first return, so a man without a moves type neither turns
  // nor steps.
  turn = 0;
  moveX = moveZ = 0;
  if (!type) return false;
  // A man who has no move yet is given the default one here, before its speed and limits are read
  // below.
  if (_moves._primary._move.move < 0) {
    const int move = DefaultMove();
    if (move >= 0) _moves.SetInitialMove(move, nullptr);
  }

  float x = 0, z = 0, relMin = 0, relMax = 1000;
  _moves.GetMoveSpeed(*type, x, z, relMin, relMax);
  const float factor = SpeedFactor(_tired, _walkSpeedWantedX, _walkSpeedWantedZ, x, z, relMin, relMax);

  // Advancing may replace the primary move, so its number is kept for the event, which must name
  // the move that was running.
  const int before = _moves._primary._move.move;
  MotionStepResult result;
  bool finished = false;
  bool changed = _moves.AdvanceTime(*type, deltaT, factor, result, finished);
  if (finished) OnEventText(EEAnimDone, RString(type->GetMoveName(before).Data()));
  moveX = result.xStep;
  moveZ = result.zStep;

  // During a transition the move with the greater weight decides whether direct control applies.
  const MotionMove &current = _moves._primaryFactor >= 0.5f ? _moves._primary : _moves._secondary;
  const MoveInfoMan *currentInfo = ManMove(type, current._move.move);
  if (_directControl && currentInfo && currentInfo->_enableDirectControl) {
    float xMin, xMax, zMin, zMax;
    GetSpeedRanges(xMin, xMax, zMin, zMax);
    // Written as a negated test so that bounds that are no numbers count as bad too. In that case
    // the animation's own step stays in force.
    const bool bad = !(std::fabs(xMin) <= BadRange && std::fabs(xMax) <= BadRange && std::fabs(zMin) <= BadRange &&
                       std::fabs(zMax) <= BadRange);
    if (bad) {
      char text[256];
      CrtFormat(text, sizeof text, "Speed range bad: %g..%g,%g..%g", zMin, zMax, xMin, xMax);
      LogReportLine("%s", text);
    } else {
      // Direct control replaces the animation's step with the wanted speed, held to what the moves
      // can show plus a small slack. With a range of 0 to 4, a wanted 6 and a step of 0.05 s, the
      // man advances 4.05 * 0.05 = 0.2025 m.
      moveX = std::clamp(_walkSpeedWantedX, xMin - RangeSlack, xMax + RangeSlack) * deltaT;
      moveZ = std::clamp(_walkSpeedWantedZ, zMin - RangeSlack, zMax + RangeSlack) * deltaT;
    }
  }
  // A step of 100 m or more is reported and kept; one that is no number
  // is reported and dropped, so that it never reaches the transform.
  if (!(std::fabs(moveX) < 100)) {
    FailedAssertion(ManSourceFile, LineMoveX, "fabs(moveX)<100");
    if (!std::isfinite(moveX)) moveX = 0;
  }
  if (!(std::fabs(moveZ) < 100)) {
    FailedAssertion(ManSourceFile, LineMoveZ, "fabs(moveZ)<100");
    if (!std::isfinite(moveZ)) moveZ = 0;
  }

  MovesTypeGestureMan *gestures = GestureMoves(*this);
  if (importance == 0 && IsInRangeOfCamera(FLT_MAX)) {
    for (MotionState *state : {&_moves, &_gesture}) {
      if (state == &_gesture && !gestures) continue;
      // Only moves that carry weight report progress, so in a transition both contexts advance and
      // otherwise one does.
      if (state->_primaryFactor > NoFactor && state->_primary._move.context)
        ContextProgress(state->_primary._move.context, state->_primary._time);
      if (state->_primaryFactor < FullFactor && state->_secondary._move.context)
        ContextProgress(state->_secondary._move.context, state->_secondary._time);
    }
  }

  if (result.finishedContext) {
    // The local reference keeps the context alive through both calls. Progress 1 comes first
    // because it sets a reload's progress in the weapon slot back to 0 before the magazine is
    // loaded.
    Ref<ActionContextBase> context = result.finishedContext;
    ContextProgress(context, 1.0f);
    ContextDone(context);
  }

  if (result.soundEdge) {
    // The sound is only noted here by name and flag; a null name becomes an empty one. The
    // footprint is placed at once, but only near the camera and while the on-land value is below
    // one half.
    _surfaceSoundPending = true;
    _surfaceSound = RString(result.sound.Data() ? result.sound.Data() : "");
    if (IsInRangeOfCamera(FootprintCameraRange) && GetOnLandValue() < 0.5f) PlaceFootprint(result.evenEdge);
  }

  // A running head animation counts as a change even when the body is still, so PrepareMovement
  // does not take the man for motionless.
  if (_headAnimationRunning) changed = true;

  // Read after the advance, so the turn is limited by the move now playing. A move without actions
  // cannot turn.
  const ActionMap *actions = type->GetMoveActions(_moves._primary._move.move);
  const float maxTurn = actions ? actions->GetTurnSpeed() : 0.0f;
  turn = StepTurn(_turnWanted, maxTurn, deltaT);
  if (std::fabs(turn) > 1e-5f) changed = true;

  if (gestures) {
    const float speed = _gesture.GetInterpolationSpeed(*gestures);
    // While the phase is still 0 only the weight grows, so the gesture is held at its start until
    // it is fully blended in. At an interpolation speed of 4 that takes a quarter of a second. A
    // gesture fading out has a phase of 1 and cannot enter this branch.
    if (_gestureFactor < 1 && _gesture._primary._time == 0 && _gesture._primary._move.move >= 0) {
      _gestureFactor = std::min(1.0f, _gestureFactor + speed * deltaT);
    } else {
      MotionStepResult gestureResult;
      bool gestureFinished = false;
      _gesture.AdvanceTime(*gestures, deltaT, 1.0f, gestureResult, gestureFinished);
      if (gestureResult.finishedContext) {
        Ref<ActionContextBase> context = gestureResult.finishedContext;
        ContextProgress(context, 1.0f);
        ContextDone(context);
      }
      // A gesture's phase stops at 1 when its move ends, so reaching 1 is
      // what ends it; waiting for a phase above 1 would keep it for ever.
      if (_gesture._queue.Size() == 0 && _gesture._primary._time >= 1) {
        // The last pose fades out before the move is removed. A gesture waiting in the queue
        // prevents the fade.
        _gestureFactor -= speed * deltaT;
        if (_gestureFactor <= 0) {
          _gestureFactor = 0;
          _gesture.ResetMove(-1, nullptr);
        }
      }
    }
  }
  return changed;
}

void Man::PlaceFootprint(bool left) {
  const ManType *manType = GetManType();
  const LODShape *model = GetShape();
  if (!manType || !model || !GLandscape || !GScene || !GWorld) return;
  // The foot is a point of the model's memory level. The index, the level and the vertex count are
  // all checked before the point is read, so a model without such a point leaves no prints.
  const int point = left ? manType->GetStepLPoint() : manType->GetStepRPoint();
  const int memory = model->FindMemoryLevel();
  const Shape *level = memory >= 0 && memory < model->NLevels() ? model->LevelShape(memory) : nullptr;
  if (point < 0 || !level || point >= level->NVertex()) return;
  const Matrix4P transform = GetTransform();
  const Vector3P foot = transform.FastTransform(level->Pos(point));
  // Not on a roadway or water surface above the terrain (a bridge, a deck).
  if (GLandscape->RoadSurfaceYAboveWaterPos(foot) - GLandscape->SurfaceY(foot.X(), foot.Z()) > 0.2f) return;
  LODShapeWithShadow *print = GScene->GetFootStepModel(left);
  if (!print) return;
  Ref<Mark> mark = new Mark(print, FootprintAlpha, FootprintLifetime);
  Matrix4P frame = MIdentity;
  // The print faces where the man faces, with its up axis vertical whatever the slope.
  frame.SetUpAndDirection(VUp, transform.Orientation().Direction());
  frame.SetPosition(foot);
  mark->SetTransform(frame);
  GWorld->AddCloudlet(mark);
}

// ---- the movement step ------------------------------------------------------------------------------

void Man::SlopeAtFeet() {
  if (!GLandscape) return;
  const Matrix4P transform = GetTransform();
  float dX = 0, dZ = 0;
  Object *roadway = nullptr;
  // The surface is searched from half a metre above the man's position. The man passes himself
  // along, and a roadway object is returned when one is what he stands on.
  GLandscape->RoadSurfaceYPos(transform.Position() + Vector3P(0, 0.5f, 0), &dX, &dZ, nullptr,
                              UseObjectsLoad, &roadway, this);
  const Vector3P direction = transform.Orientation().Direction();
  const Vector3P aside = transform.Orientation().DirectionAside();
  // The gradient in world axes is projected onto the man's own. A slope of 0.6 along X is all
  // forward for a man facing X, and all sideways for one facing Z. PrepareMovement reads both for
  // the sliding.
  _slopeForward = dX * direction.X() + dZ * direction.Z();
  _slopeAside = dX * aside.X() + dZ * aside.Z();
  _onSurfaceObject = roadway != nullptr;
}

void Man::SaveMovementState() {
  // Must run before the moves advance, which may replace both moves, their contexts and the blend.
  // PrepareMovement also compares against the saved move to see whether the move has changed.
  _savedMove = _moves._primary._move.move;
  _savedMoveContext = _moves._primary._move.context;
  _savedPrimaryTime = _moves._primary._time;
  _savedSecondaryMove = _moves._secondary._move.move;
  _savedSecondaryContext = _moves._secondary._move.context;
  _savedSecondaryTime = _moves._secondary._time;
  _savedFactor = _moves._primaryFactor;
  _groundTransSaved = _groundTrans;
  _hideBodySaved = _hideBody;
  _savedEntityFlag1 = GetLandContact();
  _savedEntityFlag2 = GetWaterContact();
  _waterDepthSaved = _waterDepth;
  _savedSurfaceSound = _surfaceSound;
  _savedSurfaceRecord = _surfaceRecord;
  _savedSpeed = GetSpeed();
  _savedAngVelocity = GetAngMomentum();
  _preciseCollisionSaved = _preciseCollision;
  _useSafeCollisionShapeSaved = _useSafeCollisionShape;
}

bool Man::PrepareMovement(Matrix4P &transform, float &turn, float deltaT, int importance) {
  // The state the collision step may revert to.
  SaveMovementState();

  float moveX = 0, moveZ = 0;
  const bool changed = AdvanceMoves(turn, moveX, moveZ, deltaT, importance);

  // The old contact is read before it is cleared. A man who was touching an object is moved even
  // when he stands still; otherwise only a change in the animation counts.
  const bool oldObjectContact = GetObjectContact();
  _objectContact = false;
  bool moved = true;
  if (turn == 0 && moveX == 0 && moveZ == 0 && _moves._primary._move.move == _savedMove)
    moved = oldObjectContact ? true : changed;

  // The entity's speed member alone: the model-space speed stays the last
  // step's, which the sliding damage below reads.
  _speed = VZero;
  _angMomentum = VZero;
  transform = GetTransform();

  const int32_t now = Glob().time;
  // A kill time of 0 means that the death is not yet recorded, so this runs on the first step
  // after it. It starts the five-second spans that the resting test below waits for.
  if (IsDead() && _whenKilled == 0) {
    _whenKilled = now;
    _lastHitTime = Time(now);
    _lastHardMoveTime = now;
    _preciseCollision = true;
    _preciseCollisionUntil = now + 5000;
  }

  // Only the local player's own man slides.
  if (GWorld && GWorld->GetRealPlayer() == this) {
    const float sf = _slopeForward, ss = _slopeAside;
    // The sum is the squared steepness, and an object underfoot counts as level. At 3 the rate is
    // 1 and the slide gains speed. At 2 or less the rate is negative: on level ground it is -4,
    // which stops a slide of speed 1 in half a second.
    const float g = _onSurfaceObject ? 0.0f : sf * sf + ss * ss;
    const float rate = g > 2 ? g - 2 : g - 4;
    if (rate > 0 || _slideSpeed > 0) {
      _slideSpeed = std::max(0.0f, _slideSpeed + deltaT * rate * 0.5f);
      if (_slideSpeed > 0) {
        moved = true;
        // The step is subtracted because the slopes point uphill.
        moveX -= deltaT * _slideSpeed * ss;
        moveZ -= deltaT * _slideSpeed * sf;
        const float speed = GetModelSpeed().Size();
        // Above a speed of 8 the slide hurts in proportion to speed and time: at 10, the amount
        // passed adds up to 0.5 a second.
        if (IsLocal() && speed > 8) LocalDamage(VZero, deltaT * speed * 0.05f, 1.0f);
      }
    }
  }

  const MovesTypeMan *type = BodyMoves(*this);
  // The posture of the moves decides, not the man's life. A killed man who is still falling takes
  // the branch of the living, so his animation can carry him.
  const bool dead = type && _moves.GetUpDegree(*type) == ManPosDeadDegree;
  if (!dead) {
    if (moved) {
      // The step is in model space and is turned into the world by the man's orientation. Its
      // height is dropped, and a step of no duration gives speed zero instead of a division by
      // zero.
      const Vector3P world = transform.Orientation() * Vector3P(moveX, 0, moveZ);
      _speed = deltaT > 0 ? Vector3P(world.X() / deltaT, 0, world.Z() / deltaT) : VZero;
      transform.SetPosition(transform.Position() + Vector3P(world.X(), 0, world.Z()));
    } else if (!_swimming) {
      // A man who neither moved nor swims only turns his gun. His position is left as it was and
      // false is returned.
      TurnGun(deltaT, false);
      return false;
    }
  } else {
    // A body rests once five seconds have passed since both the death and the last hard move, it
    // touches land and no further hiding is wanted. A resting body that is fully hidden and has no
    // brain is given up for deletion.
    const bool still = now - _whenKilled > 5000 && now - _lastHardMoveTime > 5000;
    if (still && GetLandContact() && _hideBodyWanted <= _hideBody) {
      if (_hideBody >= 1 && !GetBrain()) SetDelete();
      return false;
    }
    // Hiding proceeds at 0.1 a second, so a whole body takes ten seconds. The minimum and maximum
    // land exactly on the wanted value, which lets the comparison below turn false and the body
    // come to rest.
    const float step = 0.1f * deltaT;
    const float old = _hideBody;
    if (_hideBody < _hideBodyWanted) _hideBody = std::min(_hideBodyWanted, _hideBody + step);
    else if (_hideBody > _hideBodyWanted) _hideBody = std::max(_hideBodyWanted, _hideBody - step);
    if (_hideBody != old) moved = true;
    if (!moved && !_swimming) {
      TurnGun(deltaT, false);
      return false;
    }
  }
  PlaceOnGround(transform, turn, deltaT, true);
  TurnGun(deltaT, moved);
  return moved;
}

// ---- the status step ------------------------------------------------------------------------------

void Man::SimulateStatus(float deltaT, int importance) {
  MovesTypeMan *type = BodyMoves(*this);
  // Fatigue from the blended duty of the current moves.
  float duty = 0;
  if (type) {
    const float f = _moves._primaryFactor;
    const MoveInfoMan *primary = ManMove(type, _moves._primary._move.move);
    const MoveInfoMan *secondary = ManMove(type, _moves._secondary._move.move);
    duty = primary ? primary->_duty : 0.0f;
    if (f < FullFactor && secondary) duty = duty * f + secondary->_duty * (1 - f);
  }
  // Recovery, a negative duty, runs at the same rate for everyone; only effort is scaled by
  // ability. A duty of 1 at multiplier 1 adds 0.05 a second, so a fresh man is exhausted after 20
  // seconds.
  const float multiplier = duty < 0 ? 1.0f : GetCommanderAbility(3);
  _tired = std::clamp(_tired + duty * multiplier * deltaT * 0.05f, 0.0f, 1.0f);

  if (GSoundSystem) {
    Vector3P listener;
    GSoundSystem->GetListenerPosition(listener);
    const Vector3P head = _cameraPositionWorld;
    // The distance is compared squared: 2500 stands for 50 m.
    _directSpeaking.SetAudible((head - listener).SquareSize() <= 2500);
  }
  _directSpeaking.Simulate(deltaT, GetBrain());

  bool speaking = false;
  if (_voiceLink.GetLink()) speaking = true;
  if (_speechWave) {
    // A wave is dropped when it ends or the man dies, so the mouth does not go on moving for it.
    if (IsDead() || _speechWave->IsFinished()) _speechWave.Free();
    else speaking = true;
  }
  // The player's voice state is asked only if neither a voice link nor a wave already makes him
  // speak.
  if (!speaking) {
    if (GWorld && GWorld->GetRealPlayer() == this) speaking = IsLocalPlayerTalking();
    else if (IsRemotePlayer()) speaking = IsPlayerTalking(GetRemotePlayer());
  }
  _head.SetTalking(speaking);

  const ManType *manType = GetManType();
  if (importance == 0 && manType) _head.Simulate(manType->GetHeadType(), deltaT, importance, IsDead());

  const int32_t now = Glob().time;
  const AIBrain *brain = GetBrain();
  if (!IsDead() && importance == 0 && brain) {
    const bool danger = brain->GetDangerUntil().Ms() > now;
    // The pained face lasts one second from the scream. The value for no scream is ruled out
    // first, before the time is subtracted.
    const bool hurt = _whenScreamed != ManTime::Never && now - _whenScreamed <= 1000 && now >= _whenScreamed;
    _head.SetRandomMimics(StatusMimics(danger, hurt, brain->GetCombatMode(), FindWeaponBySlotMask(3, 0) >= 0));
  }

  if (IsDead()) {
    _leanZRotWanted = 0;
    _turnWanted = 0;
    const MoveInfoBase *primary = type ? type->GetMoveInfo(_moves._primary._move.move) : nullptr;
    // The death move is asked for again on each status step until a terminal move is the primary
    // one. A move whose actions hold no death entry gives -1, and then nothing is requested or
    // cleared.
    if (type && !(primary && primary->IsTerminal())) {
      const MotionMove &current = _moves._primaryFactor >= 0.5f ? _moves._primary : _moves._secondary;
      const ActionMap *actions = type->GetMoveActions(current._move.move);
      const int move = actions ? actions->GetEntry(type->FindActionIndex("Die")).GetPrimaryMove() : -1;
      if (move >= 0) {
        // The function number of this context is what makes ContextDone consider a blood pool when
        // the death move ends.
        Ref<ActionContextBase> context = new ActionContextDefault(ContextDeath);
        PlayAction(move, context, importance < 2);
        // The planned path to the death move stays: clearing it would
        // drop the request just made, and the man would never fall. The
        // pending and external entries and the external queue go.
        _moves._pendingMove.ReleaseContext(false);
        _moves._pendingMove.move = -1;
        _moves._externalMove.ReleaseContext(false);
        _moves._externalMove.move = -1;
        _queuedMoves.Clear();
      }
    }
    if (importance == 0) _head.SetRandomMimics("dead");
  }

  // Prepared last, because the death request above may have changed the moves. The gesture layer
  // is prepared only while it has weight.
  if (type) _moves.PrepareAnimations(*type);
  if (MovesTypeGestureMan *gestures = GestureMoves(*this); gestures && _gestureFactor > 0)
    _gesture.PrepareAnimations(*gestures);
}

// ---- actions and their contexts -------------------------------------------------------------------

bool Man::PlayAction(int move, ActionContextBase *context, bool useVariants) {
  Ref<ActionContextBase> hold = context;
  MovesTypeMan *type = BodyMoves(*this);
  // Without a move to play the context is finished at once, so its effect is not lost, and the
  // queued moves are dropped.
  if (move < 0 || !type) {
    if (context) ContextDone(context);
    _queuedMoves.Clear();
    return false;
  }
  const int32_t now = Glob().time;
  auto postureOf = [type](int m) {
    const ActionMap *actions = type->GetMoveActions(m);
    return actions ? actions->GetUpDegree() : -1;
  };
  auto delayOf = [type](int m) {
    const MoveInfoMan *info = ManMove(type, m);
    return info ? GRandGen.Gauss(info->_variantAfter[0], info->_variantAfter[1], info->_variantAfter[2]) : 600.0f;
  };
  // Postures are compared, not moves. Moves without actions give -1, so two of them count as the
  // same posture.
  const bool postureChanged = postureOf(move) != postureOf(_postureMove);
  // Entering a posture restarts the wait, so variants appear only after the man has stayed in it
  // for a while.
  if (postureChanged) {
    _postureMove = move;
    _variantTime = NextVariantTime(now, delayOf(move));
  }
  int chosen = move;
  if (now < _variantTime) {
    // In the same posture a context rides with the running move; a move
    // asked for without one is played as in a new posture.
    if (!postureChanged && context) {
      // With no move queued, the context goes with the target move. Otherwise it is attached to
      // the last queued move, so that it finishes when the whole path has been played.
      if (_moves._queue.Size() == 0) {
        bool changed = false;
        (void)_moves.SetTargetMove(*type, changed, move, context);
        return true;
      }
      _moves.SetLastQueuedContext(context);
      return true;
    }
  } else {
    // The wait is over, so a variant may replace the asked move. The candidates come from the move
    // that began this posture, with separate lists for players and AI.
    int variant = -1;
    const MoveInfoMan *posture = ManMove(type, _postureMove);
    if (posture) {
      if (useVariants) {
        const AutoArray<MoveVariant> &list = IsPlayer() ? posture->_variantsPlayer : posture->_variantsAI;
        const float u = GRandGen.NextFloat();
        float sum = 0;
        for (int i = 0; i < list.Size(); ++i) {
          // One draw is compared with the running sum. With chances 0.5 and 0.3, a draw of 0.6
          // takes the second variant, and 0.9 takes none, so the asked move itself is played.
          sum += list[i].probability;
          if (sum >= u) {
            variant = list[i].move;
            break;
          }
        }
      }
    }
    // Without a variant the next attempt is put off for long, so that the list is not drawn from
    // on every call.
    if (variant < 0) {
      _variantTime = now + NoVariantDelay;
    } else {
      chosen = variant;
      _variantTime = NextVariantTime(now, delayOf(variant));
    }
  }
  bool changed = false;
  return _moves.SetTargetMove(*type, changed, chosen, context);
}

namespace {
// The weapon and muzzle names of a reload context's text; false without
// a vertical bar.
bool SplitReloadText(const char *text, std::string &weapon, std::string &muzzle) {
  // The first bar splits the text, so any later bar belongs to the muzzle name. Without a bar both
  // outputs stay untouched.
  const char *bar = text ? std::strchr(text, '|') : nullptr;
  if (!bar) return false;
  weapon.assign(text, bar);
  muzzle.assign(bar + 1);
  return true;
}

// The slot of the weapon and muzzle a reload context's text names; -1 for
// a text without a bar or names no slot has (the text may come from a
// saved game).
int ReloadContextSlot(const WeaponsState &state, const ActionContextDefault &context) {
  std::string weapon, muzzle;
  if (!SplitReloadText(context.param3.Data(), weapon, muzzle)) return -1;
  for (int slot = 0; slot < state.CountSlots(); ++slot) {
    const MagazineSlot &s = state.GetSlot(slot);
    // A missing weapon, muzzle or name is compared as an empty string. The first slot whose two
    // names both match wins.
    const char *w = s._weapon && s._weapon->GetName().Data() ? s._weapon->GetName().Data() : "";
    const char *m = s._muzzle && s._muzzle->_parClass && s._muzzle->_parClass->GetName().Data()
                        ? s._muzzle->_parClass->GetName().Data()
                        : "";
    if (weapon == w && muzzle == m) return slot;
  }
  return -1;
}
} // namespace

void Man::ContextProgress(ActionContextBase *context, float time) {
  if (!context) return;
  context->OnProgress(time);
  auto *defaults = dynamic_cast<ActionContextDefault *>(context);
  // Every context hears of its progress, but only a reload is also shown in the weapon slot.
  if (!defaults || context->function != ContextReload) return;
  WeaponsState &state = GetWeaponsState();
  const int slot = ReloadContextSlot(state, *defaults);
  // The end is stored as 0, not 1: a progress of 0.4 stays 0.4, while a finished reload leaves no
  // progress behind.
  if (slot >= 0) state.GetSlot(slot)._reloadProgress = time >= 1 ? 0.0f : time;
}

void Man::ContextDone(ActionContextBase *context) {
  if (!context) return;
  // Finishing may make others let go of the context, and its fields are still read below.
  Ref<ActionContextBase> hold = context;
  context->OnFinished();
  auto *defaults = dynamic_cast<ActionContextDefault *>(context);
  if (!defaults) return;
  if (context->function == ContextDeath) {
    // Pools with blood shown (the blood setting above 0) at the high level.
    const int blood = Glob().config.bloodLevel;
    if (blood > 0 && blood > 1 && GRandGen.NextFloat() <= PoolChance) PlaceBloodPool();
    return;
  }
  if (context->function == ContextFire) {
    FireContextDone(defaults->param);
    return;
  }
  if (context->function == ContextReload) {
    // Saved with the game: names and ids that match nothing load nothing.
    WeaponsState &state = GetWeaponsState();
    const int slot = ReloadContextSlot(state, *defaults);
    if (slot < 0) return;
    const RefArray<Magazine> &magazines = state.GetMagazines();
    // The magazine is found by creator and id, not by a remembered index, because the list may
    // have changed while the reload was playing. If it is gone, nothing is loaded.
    for (int i = 0; i < magazines.Size(); ++i)
      if (magazines[i] && magazines[i]->_creator == defaults->param && magazines[i]->_id == defaults->param2) {
        ReloadMagazine(state, slot, i, true);
        return;
      }
  }
}

void Man::PlaceBloodPool() {
  if (!GWorld) return;
  Ref<EntityType> type = VehicleTypes().New("#slop");
  Vector3P position = GetTransform().Position();
  // The height of the body is replaced by that of the surface plus a small offset, which keeps the
  // pool from coinciding with the ground.
  if (GLandscape) position[1] = GLandscape->RoadSurfaceYAboveWaterPos(position) + PoolOffset;
  Matrix4P frame = MIdentity;
  // A random heading keeps pools from all lying the same way.
  frame.SetRotationY(GRandGen.NextFloat() * 2 * 3.14159265f);
  frame.SetPosition(position);
  // The lifetime is drawn between 180 and 600.
  const float life = 180 + 420 * GRandGen.NextFloat();
  Ref<Slop> pool = new Slop(type ? type->GetShape() : nullptr, type, frame, life, 0.7f);
  pool->SetTransform(frame);
  GWorld->AddCloudlet(pool);
}
