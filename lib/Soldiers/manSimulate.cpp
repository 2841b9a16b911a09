// The man's physical step: the kind of step of the frame (ladder, remote or
// frozen copy, fall, on foot), impulses and falls, the simulation
// precision, the lean with its obstacle probes and its transform, the move
// applied, the optics post-process effects, breath, drowning, weapon smoke
// and the guided missile and laser designator of the local player.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundSystem.hpp"
#include "lib/World/world.hpp"

namespace {

// The value _lastCollision is reset to whenever an earlier collision result must not count for the
// next step: on a ladder, frozen, attached, or after a change of pose.
constexpr float ManSimNoCollision = 1000000.0f;
// Lean units per second: from upright (0) to full lean (1) takes a sixth of a second, and a step
// of 0.05 s changes the lean by at most 0.3.
constexpr float ManSimLeanRate = 6.0f;
constexpr float ManSimFineStep = 0.06f;
constexpr float ManSimCoarseStep = 0.2f;
// How long a bump keeps a man who is no player in precise collision, in milliseconds of game time.
constexpr int32_t ManSimPreciseMs = 5000;
// The path hold: the unit's state flags that switch it off (bits 1 and 3),
// how near a route point counts vertically (m), the field cell as a part
// of the land grid, and how far above a point the surface is searched (m).
constexpr uint32_t ManSimPathHoldFlags = (1u << 1) | (1u << 3);
constexpr float ManSimPathHoldHeight = 0.5f;
// With a land grid of 50 m the cell is 1.5625 m. HoldToPath allows half of that, about 0.78 m,
// beside the route.
constexpr float ManSimFieldCell = 0.03125f;
constexpr float ManSimPathHoldProbe = 0.5f;
// Without a head point the eye is this high above the feet.
constexpr float ManSimEyeHeight = 1.6f;
// Drowning: the water depth at which a man without head point goes under
// standing and lying, the deepest depth that counts, and the damage rate.
constexpr float ManSimDrownStanding = 1.2f;
constexpr float ManSimDrownLying = 0.6f;
// Together with the rate below this caps drowning at 2 * 0.05 = 0.1 damage per second.
constexpr float ManSimDrownMaxDepth = 2.0f;
constexpr float ManSimDrownRate = 0.05f;
// The postures (ManPos) of a lying man and of a swimmer.
constexpr int ManSimPosBinocLying = 2;
constexpr int ManSimPosLyingNoWeapon = 3;
constexpr int ManSimPosLying = 4;
constexpr int ManSimPosHandGunLying = 5;
constexpr int ManSimPosSwimming = 11;
// Distance in metres along the weapon's direction at which the missile guide object is placed.
constexpr float ManSimGuideDistance = 1000.0f;

bool ManSimFinite(const Vector3P &v) {
  return std::isfinite(v.X()) && std::isfinite(v.Y()) && std::isfinite(v.Z());
}

// Picks the lower drowning threshold for a man without a head point. An unknown posture of -1
// counts as standing.
bool ManSimLyingPosture(int posture) {
  return posture == ManSimPosBinocLying || posture == ManSimPosLyingNoWeapon || posture == ManSimPosLying ||
         posture == ManSimPosHandGunLying;
}

// A missing moves type gives null, which ManSimLeanFactorOf turns into a factor of 0, so callers
// need no check of their own.
const MoveInfoMan *ManSimMove(const MovesTypeMan *type, int move) {
  return type ? static_cast<const MoveInfoMan *>(type->GetMoveInfo(move)) : nullptr;
}

// The lean factor of one move at its phase.
float ManSimLeanFactorOf(const MoveInfoMan *info, float phase) {
  if (!info) return 0.0f;
  // Linear between the two ends: with 1 at the beginning and 0 at the end, phase 0.25 gives 0.75.
  return info->_leaningFactorBeg * (1 - phase) + info->_leaningFactorEnd * phase;
}

} // namespace

// Requests can lengthen a fall but not shorten it: at time 10000 a call for 0.3 s asks for 10300,
// and an end already set to 11000 stays. Swimmers do not fall.
void Man::FallDown(float seconds) {
  if (_swimming) return;
  // The sum is made in 64 bits because a late game time plus the duration could overflow 32 bits.
  // The clamp then brings it back into range.
  const int64_t until = int64_t(Glob().time) + int64_t(std::lround(double(seconds) * 1000.0));
  const int32_t clamped = int32_t(std::clamp<int64_t>(until, INT32_MIN + 1, INT32_MAX));
  if (clamped > _fallDownUntil) _fallDownUntil = clamped;
}

// While two moves blend, each contributes its own factor, weighted by the primary's share. With
// primary 1, secondary 0 and a share of 0.25 the result is 0.25.
float Man::GetLeanFactor() const {
  const MovesTypeMan *type = GetMovesType();
  const float f = _moves._primaryFactor;
  const float primary = ManSimLeanFactorOf(ManSimMove(type, _moves._primary._move.move), _moves._primary._time);
  // At practically full share the secondary move is not looked up at all.
  if (f >= 0.999999f) return primary;
  const float secondary =
      ManSimLeanFactorOf(ManSimMove(type, _moves._secondary._move.move), _moves._secondary._time);
  return primary * f + secondary * (1 - f);
}

// Builds _leanTrans from the current _leanZRot and the active moves. It does not run by itself
// when _leanZRot changes, so whoever writes that member must call it afterwards.
void Man::UpdateLeanTransform() {
  ++_leanTransformUpdates;
  float angle = 0, shift = 0;
  const MovesTypeMan *type = GetMovesType();
  const ActionMap *actions = type ? type->GetMoveActions(_moves._primary._move.move) : nullptr;
  if (actions && _leanZRot != 0) {
    // The scale keeps the sign of the lean, while the sign also picks the right or left values.
    // With factor 1, a lean of -0.5 and a left rotation of 0.4, the angle is -0.2.
    const float scale = GetLeanFactor() * _leanZRot;
    angle = (_leanZRot > 0 ? actions->GetLeanRRot() : actions->GetLeanLRot()) * scale;
    shift = (_leanZRot > 0 ? actions->GetLeanRShift() : actions->GetLeanLShift()) * scale;
  }
  // A negligible lean is stored as an exact identity with its flag set, which spares users of the
  // transform the multiplication.
  if (std::fabs(angle) <= 1e-6f && std::fabs(shift) <= 1e-6f) {
    _leanTrans = MIdentity;
    _leanTransIdentity = true;
    return;
  }
  const ManType *manType = GetManType();
  const Vector3P pivot = manType ? MemoryPointPosition(manType->GetLeaningAxisPoint()) : VZero;
  Matrix3P rotation;
  rotation.SetRotationZ(-angle);
  _leanTrans.SetOrientation(rotation);
  // Subtracting the rotated pivot keeps the leaning axis point in place under the rotation. The
  // sideways shift is then added on top.
  _leanTrans.SetPosition(pivot - rotation * pivot + Vector3P(shift, 0, 0));
  _leanTransIdentity = false;
}

// World position of the eye under the lean transform of this moment. LimitLean relies on that: it
// sets a lean, rebuilds the transform and asks again.
Vector3P Man::LeanProbeEyePosition() const {
  const ManType *type = GetManType();
  const int head = type ? type->GetHeadAxisPoint() : -1;
  const Vector3P offset = head >= 0 ? MemoryPointPosition(head) : Vector3P(0, ManSimEyeHeight, 0);
  return GetTransform().FastTransform(_leanTrans.FastTransform(offset));
}

// Probes the line from the upright eye to the fully leaned eye and returns the lean that stays
// short of the nearest obstacle. It leaves _leanZRot at -1, 0 or 1 and the transform to match, so
// the caller has to store the result and rebuild the transform. The height argument goes into the
// Z component of the offset.
float Man::LimitLean(float lean, float side, float height) {
  const float sign = lean > 0 ? 1.0f : lean < 0 ? -1.0f : 0.0f;
  const Matrix3P orientation = GetTransform().Orientation();
  const Vector3P offset(sign * side, 0, height);
  _leanZRot = 0;
  UpdateLeanTransform();
  const Vector3P p0 = LeanProbeEyePosition() + orientation * _leanTrans.Rotate(offset);
  _leanZRot = sign;
  UpdateLeanTransform();
  const Vector3P p1 = LeanProbeEyePosition() + orientation * _leanTrans.Rotate(offset);
  if (!GLandscape) return lean;
  CollisionBuffer hits;
  GLandscape->ObjectCollision(hits, this, nullptr, p0, p1, 0, IntersectGeom, IntersectNone);
  if (hits.Size() == 0) return lean;
  // The hits are not assumed to be sorted, so the smallest fraction along the line is searched
  // for.
  float t = hits[0].under;
  for (int i = 1; i < hits.Size(); ++i) t = std::min(t, hits[i].under);
  if (t < 0) t = 0;
  // The fraction of the line is used directly as a lean. A hit at 0.4 cuts a lean of -0.8 to -0.4,
  // while a lean of 0.3 ends before it and stays.
  return t < std::fabs(lean) ? sign * t : lean;
}

// Tells whether dropping gear for swimming would have anything to drop. A single magazine is
// enough.
bool Man::CarriesDroppable() const {
  const WeaponsState &state = GetWeaponsState();
  if (state.GetMagazines().Size() > 0) return true;
  // The built-in "Throw" and "Put" take no slot: no holder takes them.
  const RefArray<WeaponType> &weapons = state.GetWeapons();
  for (int i = 0; i < weapons.Size(); ++i)
    if (weapons[i] && weapons[i]->GetWeaponType() != 0) return true;
  return false;
}

// Keeps a man led by his brain within a narrow band around his route by editing the planned
// transform. It compares that with GetPosition, so it must run before the move is applied.
void Man::HoldToPath(Matrix4P &transform) const {
  AIBrain *unit = GetBrain();
  if (!unit || (unit->GetStateFlags() & ManSimPathHoldFlags) != 0 || IsInCover()) return;
  const Path &path = unit->GetPath();
  // Fewer than two points make no line to hold to, so the correction is left to the unit.
  if (path.Size() < 2) {
    unit->CorrectPosition(transform);
    return;
  }
  const Vector3P next = transform.Position(), current = GetPosition();
  const Vector3P nextOnPath = path.NearestPosition(next), currentOnPath = path.NearestPosition(current);
  // The nearest route point may lie on another floor or slope. More than 0.5 m of height
  // difference, now or next, switches the hold off.
  if (std::fabs(next.Y() - nextOnPath.Y()) > ManSimPathHoldHeight ||
      std::fabs(current.Y() - currentOnPath.Y()) > ManSimPathHoldHeight)
    return;
  if (!GLandscape || !_landContact) return;
  const float limit = GLandscape->GetLandGrid() * ManSimFieldCell * 0.5f;
  const float dx = next.X() - nextOnPath.X(), dz = next.Z() - nextOnPath.Z();
  const float away = std::sqrt(dx * dx + dz * dz);
  const float currentAway = std::hypot(current.X() - currentOnPath.X(), current.Z() - currentOnPath.Z());
  // The man is held when he is both outside the band and moving further out, so one coming back
  // from afar is not pulled. Written as a negation, the test also returns when a distance is NaN.
  if (!(away > limit && away > currentAway)) return;
  const Vector3P up(0, ManSimPathHoldProbe, 0);
  // The height above the surface is measured at the planned place and added again at the held
  // place, so a shifted man keeps his clearance on uneven ground.
  const float above = next.Y() - GLandscape->RoadSurfaceYAboveWaterPos(next + up);
  // Shortens the offset from the route to the limit in the same direction: 1.0 m away with a limit
  // of 0.78 m ends 0.78 m away.
  Vector3P held(nextOnPath.X() + dx * (limit / away), 0, nextOnPath.Z() + dz * (limit / away));
  held[1] = GLandscape->RoadSurfaceYAboveWaterPos(Vector3P(held.X(), next.Y(), held.Z()) + up) + above;
  transform.SetPosition(held);
}

// One step runs in a fixed order: ladder and frozen men leave early, then come impulses, falling,
// lean, the move itself, and last what depends on the new position, such as aiming, drowning and
// smoke. The transform is a local copy until Move applies it.
void Man::Simulate(float deltaT, SimulationImportance precision) {
  const int importance = int(precision);
  const int32_t now = Glob().time;
  const bool isPlayer = GWorld && GWorld->GetRealPlayer() == this;

  // The step follows the sound clock; one that stepped back or wrapped
  // gives no step rather than one that runs backwards.
  if (_useAudioTimeForMoves) {
    // Without a sound system the clock equals the last one, and the step has zero length.
    const int32_t clock = GSoundSystem ? GSoundSystem->GetCurrentTimeMs() : _lastAudioTime;
    const int64_t elapsed = int64_t(clock) - int64_t(_lastAudioTime);
    deltaT = elapsed > 0 ? float(elapsed) * 0.001f : 0.0f;
    _lastAudioTime = clock;
  }

  // A dead man lets go of the ladder and a living one climbs. Either way the person and flag still
  // get their step, and the walking code below is skipped.
  if (Object *building = _ladderBuilding.GetLink(); building && _ladderIndex >= 0) {
    if (IsDead()) DropLadder(building, _ladderIndex);
    else SimulateLadder(deltaT, precision);
    _lastCollision = ManSimNoCollision;
    SimulatePerson(deltaT, precision);
    SimulateFlag(deltaT, precision);
    return;
  }

  if (IsFrozen()) {
    float turn = 0, moveX = 0, moveZ = 0;
    (void)AdvanceMoves(turn, moveX, moveZ, deltaT, importance);
    SimulatePerson(deltaT, precision);
    SimulateStatus(deltaT, importance);
    SimulateFlag(deltaT, precision);
    _impulseForce = VZero;
    _impulseTorque = VZero;
    _lastCollision = ManSimNoCollision;
    return;
  }

  // Impulses: a force that is no number is no hit.
  if (!ManSimFinite(_impulseForce)) _impulseForce = VZero;
  {
    const float mass = GetShape() ? GetMass() : 1.0f;
    const float s2 = _impulseForce.SquareSize();
    // The hit is taken from the force before the cap below, so a huge impulse hurts by its full
    // size.
    if (s2 > 0.0001f) LocalHit(this, std::sqrt(s2), VZero);
    const float hard = 5 * mass, limit = 60 * mass;
    // For a mass of 100, a force above 500 knocks the man down for one second, and one above 6000
    // is scaled back to 6000 with its direction kept.
    if (s2 > hard * hard) {
      _lastHardMoveTime = now;
      FallDown(1.0f);
      if (s2 > limit * limit) _impulseForce = _impulseForce * (limit / std::sqrt(s2));
    }
  }

  // The saved values are from the end of the previous step. Any difference means the pose has
  // changed and the old collision result no longer fits.
  if (_moves._primary._move.move != _savedMove || _moves._primary._time != _savedPrimaryTime ||
      _moves._primaryFactor != _savedFactor)
    _lastCollision = ManSimNoCollision;

  // An attached man is carried, so he counts as standing and does not start to fall.
  if (IsAttached()) _landContact = true;
  if (!_landContact && !_useAudioTimeForMoves) {
    if (_waterContact) {
      const Vector3P v = GetSpeed();
      const float x = 0.05f * v.X(), z = 0.05f * v.Z();
      // In water, vertical speed counts twenty times as much as horizontal: 0.3 m/s up or down
      // starts a fall, sideways it takes 6 m/s.
      if (x * x + v.Y() * v.Y() + z * z >= 0.09f) FallDown(0.3f);
    } else {
      // Each step without ground asks for another 0.3 s, so the fall lasts until shortly after
      // contact returns.
      FallDown(0.3f);
    }
  }

  // Evaluated after the FallDown calls above, so that a fall begun in this step already chooses
  // the movement below.
  _fallenDown = now < _fallDownUntil;

  if (isPlayer || now < _preciseCollisionUntil || _fallenDown) SetSimulationSteps(ManSimFineStep, ManSimCoarseStep);
  else SetSimulationSteps(ManSimCoarseStep, ManSimCoarseStep);

  bool poseChanged = false;
  {
    const float before = _leanZRot;
    _leanZRot += std::clamp(_leanZRotWanted - _leanZRot, -ManSimLeanRate * deltaT, ManSimLeanRate * deltaT);
    bool rebuilt = false;
    if (std::fabs(_leanZRot) > 0.01f && isPlayer) {
      float lean = _leanZRot;
      // Three probes, to one side, in the middle and to the other side of the eye. Each starts
      // from the lean the previous one allowed, so the tightest limit wins.
      lean = LimitLean(lean, 0.1f, 0.13f);
      lean = LimitLean(lean, 0.0f, 0.15f);
      lean = LimitLean(lean, -0.1f, 0.13f);
      // LimitLean left a probe value in _leanZRot; the real lean must be put back before the
      // transform is rebuilt.
      _leanZRot = lean;
      UpdateLeanTransform();
      rebuilt = true;
    }
    if (_leanZRot != before) {
      if (!rebuilt) UpdateLeanTransform();
      poseChanged = true;
    }
  }

  Matrix4P transform = GetTransform();
  bool moved = false;
  if (_fallenDown && !_useAudioTimeForMoves) {
    moved = SimulateFreeFall(transform, deltaT, precision);
  } else {
    // Forgets the start of the last free fall, so the next one is not measured from it.
    _freeFallStart = ManTime::Never;
    float turn = 0;
    moved = PrepareMovement(transform, turn, deltaT, importance);
    if (IsAttached() || _useAudioTimeForMoves) {
      _lastCollision = ManSimNoCollision;
    } else {
      const bool remotePlayer = IsRemotePlayer();
      // Players keep precise collision once they have it. Others get it through a bump and lose it
      // when its time has run out.
      if (_preciseCollision) {
        if (!isPlayer && !remotePlayer && now > _preciseCollisionUntil) _preciseCollision = false;
      } else {
        if (isPlayer || remotePlayer) _preciseCollision = true;
        if (_bumped) {
          _preciseCollision = true;
          _preciseCollisionUntil = now + ManSimPreciseMs;
          SetSimulationPrecision(ManSimFineStep);
        }
      }
      // Cleared before the collisions are resolved, so a bump noted while resolving them survives
      // until the next step.
      _bumped = false;
      ResolveCollisions(transform, turn, moved, deltaT, importance);
    }
  }

  // The impulses have acted on this step's movement. Left standing, they would hit again in the
  // next one.
  _impulseForce = VZero;
  _impulseTorque = VZero;

  if (moved) {
    if (!isPlayer) HoldToPath(transform);
    Move(transform);
    UpdateModelSpeed();
  }

  MovesTypeMan *type = GetMovesType();
  // Has to run before _savedMove is updated further down, or the change of move would go
  // unnoticed.
  if (_moves._primary._move.move != _savedMove && type)
    OnEventText(EEAnimStateChanged, RString(type->GetMoveName(_moves._primary._move.move).Data()));

  if (GWorld && GWorld->GetCameraOn() == this) {
    if (!GWorld->GetCameraEffect()) {
      if (GEngine) {
        GEngine->SetPostEffectParam1(GetSpeed().Size());
        GEngine->SetPostEffectParam2(_tired);
      }
      if (GWorld->GetCameraTypeBlended() == World::CamGunner) {
        // An empty handle list means the effects are not made yet, so they are created once on
        // entering the gunner view and not in every step.
        if (_ppeHndls.Size() == 0) {
          const WeaponsState &state = GetWeaponsState();
          const int slot = state.CheckWeaponIndex(state.GetCurrentWeapon());
          const MuzzleType *muzzle = slot >= 0 ? state.GetSlot(slot)._muzzle.GetRef() : nullptr;
          if (muzzle) CreateOpticsEffects(muzzle->_opticsEffects, _ppeHndls);
        }
      } else {
        DestroyPostProcessEffects();
      }
    }
  } else {
    DestroyPostProcessEffects();
  }

  // A lean alone shifts the eye and weapon too, so the positions are renewed even when the man did
  // not move.
  if (moved || poseChanged) UpdateAimingPositions();

  _savedMove = _moves._primary._move.move;
  _savedPrimaryTime = _moves._primary._time;
  _savedFactor = _moves._primaryFactor;

  if (_swimming && _tired > 0.95f && CarriesDroppable()) DropForSwimming();

  _breathHold = std::min(_breathHold, _breath);
  // With _breathHold at 1 the breath falls by 0.1 a second, with 0 it rises by 0.1, and at 0.5 it
  // stands still. The line above keeps the hold from exceeding the breath left, so the fall slows
  // down towards 0.5.
  _breath -= deltaT * (_breathHold - 0.5f) * 0.2f;
  // Tiredness lowers the ceiling: at 0.4 tired the breath cannot exceed 0.6.
  _breath = std::min(std::max(_breath, 0.0f), 1 - _tired);

  SimulateStatus(deltaT, importance);

  // Drowning.
  {
    const ManType *manType = GetManType();
    const LODShape *model = GetShape();
    const int memory = model ? model->FindMemoryLevel() : -1;
    const Shape *level = memory >= 0 && memory < model->NLevels() ? model->LevelShape(memory) : nullptr;
    int head = manType ? manType->GetHeadAxisPoint() : -1;
    // A point index of another model counts as no head point.
    if (head >= 0 && !(level && head < level->NVertex())) head = -1;
    const int posture = type ? _moves.GetUpDegree(*type) : -1;
    // A negative depth means the man is not under water and takes no damage.
    float depth = -1;
    if (head < 0) {
      _waterContact = _waterDepth > 0;
      const float threshold = ManSimLyingPosture(posture) ? ManSimDrownLying : ManSimDrownStanding;
      // A lying man in 0.8 m of water is 0.2 m over his threshold, which counts double as a depth
      // of 0.4.
      if (_waterDepth > threshold) depth = std::min((_waterDepth - threshold) * 2, ManSimDrownMaxDepth);
    } else if (posture != ManSimPosSwimming) {
      _waterContact = _waterDepth > 0;
      const Vector3P point = GetTransform().FastTransform(MemoryPointPosition(head));
      const float sea = GLandscape ? GLandscape->GetSeaLevel(point.X(), point.Z()) : -1e10f;
      if (sea > point.Y()) depth = std::min(sea - point.Y(), ManSimDrownMaxDepth);
    }
    // Damage is dealt on the machine that owns the man; other machines compute the depth without
    // using it.
    if (depth >= 0 && IsLocal()) LocalDamage(VZero, depth * deltaT * ManSimDrownRate, 1.0f);
  }

  WeaponsState &weapons = GetWeaponsState();
  // The smoke is fed with the weapon's current place and direction, hence after the move. Once
  // both clouds have died out, the whole block is skipped.
  if (weapons._gunClouds.GetTimeToLive() > 0 || weapons._mGunClouds.GetTimeToLive() > 0) {
    const int slot = weapons.CheckWeaponIndex(weapons.GetCurrentWeapon());
    TurretContext context;
    context._weapons = &weapons;
    context._gunner = this;
    const Matrix4P frame = GetTransform();
    const Vector3P position = frame.FastTransform(GetWeaponPosition(context, slot));
    const Vector3P direction = GetWeaponDirection(context, slot);
    const Vector3P speed = GetSpeed() * 0.7f;
    weapons._mGunFire.Simulate(position, deltaT);
    weapons._gunClouds.Simulate(position, direction * 5 + speed, 0.35f, deltaT);
    weapons._mGunClouds.Simulate(position, direction * 2 + speed, 0.35f, deltaT);
  }

  if (IsLocal()) {
    const int slot = weapons.CheckWeaponIndex(weapons.GetCurrentWeapon());
    const AmmoType *ammo = slot >= 0 ? weapons.GetAmmoType(slot) : nullptr;
    const int kind = ammo ? int(ammo->simulation) : int(AmmoNone);
    if (isPlayer && (kind == AmmoShotMissile || kind == AmmoShotRocket)) {
      if (Object *guide = weapons._missileGuide.GetLink()) {
        TurretContext context;
        context._weapons = &weapons;
        context._gunner = this;
        const Vector3P direction = GetWeaponDirection(context, slot);
        // Turning the weapon moves this distant point, which is how the player steers. It is
        // renewed each step while a missile or rocket is selected.
        guide->SetPosition(GetTransform().Position() + direction * ManSimGuideDistance);
      }
    }
    // Selecting anything but laser ammunition switches the designator off, for every local man and
    // not just the player.
    if (kind != AmmoShotLaser) weapons._laserTargetOn = false;
  }

  SimulatePerson(deltaT, precision);
  SimulateFlag(deltaT, precision);
}
