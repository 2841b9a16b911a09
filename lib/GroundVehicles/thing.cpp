// The free physical thing, its type and the thing effect, with their rows
// in the vehicle type factory and the entity creator.
#include "lib/GroundVehicles/thing.hpp"

#include <algorithm>
#include <cmath>

#include "El/Common/perfLog.hpp"
#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/destructionEntities.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Vehicles/vehicleConfig.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"

// IsKindOf compares tokens by address, so the identity of these objects counts, not their text.
const ObjectClassToken ThingClassToken{"Thing"};
const ObjectClassToken ThingEffectClassToken{"ThingEffect"};

namespace {

// The constant exists only for its initializer, which registers both rows during static
// initialization. The entity creator returns an empty reference for a type that is not a
// ThingType.
[[maybe_unused]] const bool ThingRegistered = [] {
  RegisterTypeConstructor(TypeClassSlot::Thing, [](const ParamEntryPtr &cls) -> EntityType * { return new ThingType(cls); });
  RegisterEntityCreator(EntityCreatorSlot::Thing, [](EntityType *type, bool fullCreate) -> Ref<Object> {
    auto *thing = dynamic_cast<ThingType *>(type);
    return thing ? Ref<Object>(new Thing(thing, fullCreate)) : Ref<Object>();
  });
  return true;
}();

// An array of three numbers, else the zero vector (after the report of a
// missing key).
Vector3P ThingVector(const ParamEntry &cls, const char *name) {
  // Starts at zero because the result of GetVector is dropped; a missing or non-array member
  // leaves it so.
  Vector3P vector(0, 0, 0);
  if (ParamEntryPtr member = vehcfg::Member(cls, name); member && member->IsArray()) (void)GetVector(vector, *member);
  return vector;
}

bool IsFiniteVector(const Vector3P &v) { return std::isfinite(v.X()) && std::isfinite(v.Y()) && std::isfinite(v.Z()); }

// The delay of an attached explosion: round(1000 x Gauss(0.2, 0.5, 1.5)) ms.
int32_t ExplosionDelayMs() { return int32_t(std::lround(1000.0f * GRandGen.Gauss(0.2f, 0.5f, 1.5f))); }

} // namespace

// ---- type ----

void ThingType::Load(const ParamEntryPtr &clsPtr, const char *shapeName) {
  EntityAIType::Load(clsPtr, shapeName);
  const ParamEntry &cls = *clsPtr;
  _submerged = vehcfg::Float(cls, "submerged");
  _submergeSpeed = vehcfg::Float(cls, "submergeSpeed");
  _timeToLive = vehcfg::Float(cls, "timetolive");
  _disappearAtContact = vehcfg::Bool(cls, "disappearAtContact");
  _airFriction2 = ThingVector(cls, "airFriction2");
  _airFriction1 = ThingVector(cls, "airFriction1");
  _airFriction0 = ThingVector(cls, "airFriction0");
  _airRotation = vehcfg::Float(cls, "airRotation");
  _gravityFactor = vehcfg::Float(cls, "gravityFactor");
  // A squared length, so the limit is 0.02: (0.02, 0.01, 0) gives 0.0005 and counts as friction,
  // (0.01, 0.01, 0.01) gives 0.0003 and does not.
  constexpr float FrictionLimit2 = 0.0004f;
  _hasAirFriction = _airFriction2.SquareSize() > FrictionLimit2 || _airFriction1.SquareSize() > FrictionLimit2 ||
                    _airFriction0.SquareSize() > FrictionLimit2;
  _minHeight = vehcfg::Float(cls, "minHeight");
  _avgHeight = vehcfg::Float(cls, "avgHeight");
  _maxHeight = vehcfg::Float(cls, "maxHeight");
}

// ---- thing ----

Thing::Thing(ThingType *type, bool fullCreate) : EntityAI(type, fullCreate) {
  // Each thing keeps its own depth, which Simulate advances; the type's value is only the start.
  _submerged = type ? type->_submerged : 0.0f;
  // Rest and both contact flags belong together: without a contact, the first substep would call
  // OnMoved.
  SetStopped(true);
  _objectContact = true;
  _landContact = true;
  SetSimulationPrecision(ThingLimits::SimulationStep);
  RandomizeSimulationTime();
  if (type) SetDestructType(uint8_t(type->GetDestructType()));
}

bool Thing::IsKindOf(const ObjectClassToken &token) const { return &token == &ThingClassToken || EntityAI::IsKindOf(token); }

void Thing::StartAttachedExplosions() {
  for (int i = 0; i < _attachedObjects.Size(); ++i) {
    // The link can be empty and an attached entity need not be an explosion; both cases are
    // skipped. Every explosion draws its own delay, so they do not all start at once.
    Entity *attached = _attachedObjects[i].GetLink();
    if (IExplosion *explosion = attached ? attached->GetExplosion() : nullptr)
      explosion->StartAt(Glob().time + ExplosionDelayMs());
  }
}

// The sinking depth and state flags are updated once per call, before the base simulation; motion
// follows in substeps. A deltaT of 0.12 s runs as 0.05, 0.05 and 0.02.
void Thing::Simulate(float deltaT, SimulationImportance precision) {
  PROFILE_SCOPE(simTh, "sim");
  const ThingType *type = Type();
  const float submergeSpeed = type ? type->_submergeSpeed : 0.0f;
  _submerged += submergeSpeed * deltaT;
  // Below 0.3 the thing's up axis leans more than about 72 degrees from vertical.
  SetUpsideDown(Orientation().DirectionUp().Y() < 0.3f);
  SetDead(IsDamageDestroyed());
  if (IsDead()) {
    StartAttachedExplosions();
    SetIsDestroyed(true);
  }
  EntityAI::Simulate(deltaT, precision);
  // An attached thing still sinks and updates its flags above, but it is neither integrated nor
  // deleted for its depth here.
  if (IsAttached()) return;

  // The last substep is shorter, but the counter still takes a whole one.
  for (float rest = deltaT; rest > 0; rest -= ThingLimits::Substep)
    SimulateSubstep(std::min(rest, ThingLimits::Substep), precision);

  // Twice the radius stands for the size: with radius 0.5, a depth starting at 0 and a sink speed
  // of 0.1, the limit is passed after about 10 s.
  const float size = 2 * GetRadius();
  if (_landContact && _submerged > 0 && _submerged > size) SetDelete();
}

// Wakes the thing or leaves it at rest, then predicts the next frame, corrects it against the
// contacts, applies the forces and moves. The impulse tests come first because a resting thing
// returns before any integration.
void Thing::SimulateSubstep(float step, SimulationImportance precision) {
  const ThingType *type = Type();
  const float submergeSpeed = type ? type->_submergeSpeed : 0.0f;
  const float mass = GetMass();
  Vector3P force(0, 0, 0), torque(0, 0, 0);

  // Support that can go away (sinking, or no ground under it) keeps it awake.
  if (!(_objectContact || (_landContact && submergeSpeed <= 0))) OnMoved();
  const float impulse2 = _impulseForce.SquareSize();
  // Small disturbances do not wake a resting thing: it takes an impulse above 0.001 of its mass,
  // or a speed or angular velocity above 0.1.
  if (IsStopped()) {
    const float wake = 0.001f * mass;
    if (wake * wake < impulse2 || _speed.SquareSize() > 0.01f || _angVelocity.SquareSize() > 0.01f) OnMoved();
  }
  const float hard = 3 * mass;
  if (hard * hard < impulse2 && IsLocal()) {
    // The test above makes the ratio greater than 1, and it is capped at 5, so damage runs from
    // 0.1 to 0.5. An impulse of 6 times the mass gives 2, hence 0.2.
    const float a = std::min(std::sqrt(impulse2) / hard, 5.0f);
    if (a > 0.1f) ImpactDamage(VZero, 0.1f * a, 0.3f * GetRadius());
  }
  if (IsStopped()) {
    // A thing still at rest drops its impulses, or small pushes would add up over many steps and
    // wake it.
    _impulseForce = VZero;
    _impulseTorque = VZero;
    return;
  }

  force[1] += mass * (type ? type->_gravityFactor : 0.0f) * -ThingLimits::Gravity;
  Matrix4P transform;
  GetPredictedFrame(transform, step);
  EntityScannedContacts contacts;
  // The lift shrinks as the thing sinks: at depth 0.2 it is -0.15, which lets the body settle into
  // the surface. A negative depth counts as 0.
  ScanThingContacts(contacts, transform, precision, ThingLimits::ContactLift - std::max(_submerged, 0.0f));
  if (contacts.Size() > 0) {
    EntityWeightedContacts weighted;
    Vector3P offset(0, 0, 0);
    ThingContactForces(contacts, weighted, transform, offset, force, torque);
    // Corrections shorter than 0.01 m are ignored, which also keeps the division by the length
    // below away from zero.
    if (offset.SquareSize() >= 0.0001f) {
      transform.SetPosition(transform.Position() + offset);
      const float length = offset.Size();
      const float crash = length > ThingLimits::CrashFreeCorrection ? length - ThingLimits::CrashFreeCorrection : 0.0f;
      const Vector3P normal = offset * (1.0f / length);
      const float approach = _speed.DotProduct(normal);
      // Removes only the excess speed into the surface: an approach of -3 gains 2.5 along the
      // normal and becomes -0.5. Sideways motion is untouched.
      if (approach < -ThingLimits::MaxApproachSpeed) _speed += normal * (-ThingLimits::MaxApproachSpeed - approach);
      // A correction of 0.5 m gives crash 0.2, so volume 0.1 and damage 0.8; up to 0.4 m nothing
      // happens. While damage is disabled, the sound is not requested either.
      if (crash > ThingLimits::CrashThreshold && Glob().time >= GetDisableDamageUntil()) {
        _crashSoundKind = CrashLand;
        // The later tests win: water over object, object over land.
        if (_objectContact) _crashSoundKind = CrashObject;
        if (_waterContact) _crashSoundKind = CrashWater;
        _crashVolume = 0.5f * crash;
        CrashDamage(4 * crash, VZero);
      }
    }
    ThingApplyForces(step, force, torque, weighted.Data(), weighted.Size());
  } else {
    ThingApplyForces(step, force, torque, nullptr, 0);
  }

  // Rest is considered only with support, out of water and with speed and angular velocity both
  // below 0.5; otherwise the thing is kept awake.
  if ((_landContact || _objectContact) && !_waterContact && _speed.SquareSize() < 0.25f &&
      _angVelocity.SquareSize() < 0.25f)
    CheckFreeze();
  else
    OnMoved();
  Move(transform);
  // Clamped before UpdateModelSpeed, so that the model speed follows from the limited speed.
  LimitMotion();
  UpdateModelSpeed();
}

void Thing::LimitMotion() {
  if (!IsFiniteVector(_speed) || !IsFiniteVector(_angMomentum)) {
    // A value that is not finite would spread through every later step.
    LogDebugLine("Patch: high speed Thing %s, %g,%g,%g", GetDebugName().Data(), double(_speed.X()),
                 double(_speed.Y()), double(_speed.Z()));
    _speed = VZero;
    _modelSpeed = VZero;
    _angMomentum = VZero;
    _angVelocity = VZero;
    SetStopped(true);
    return;
  }
  if (_speed.SquareSize() >= ThingLimits::MaxSpeed * ThingLimits::MaxSpeed) {
    LogDebugLine("Patch: high speed Thing %s, %g,%g,%g", GetDebugName().Data(), double(_speed.X()),
                 double(_speed.Y()), double(_speed.Z()));
    _speed = _speed.Normalized() * ThingLimits::MaxSpeed;
  }
  if (_angMomentum.SquareSize() > ThingLimits::MaxAngMomentum2) {
    LogDebugLine("Patch: high momentum Thing %s, %g,%g,%g", GetDebugName().Data(), double(_angMomentum.X()),
                 double(_angMomentum.Y()), double(_angMomentum.Z()));
    // Clamped from above 1000 down to 900, not to the limit itself, so a small gain in the next
    // step does not trigger it again.
    _angMomentum = _angMomentum.Normalized() * ThingLimits::ClampedAngMomentum;
  }
}

// This and the next two methods only forward to the entity; SimulateSubstep calls them so that a
// derived class can step in.
void Thing::ScanThingContacts(EntityScannedContacts &contacts, const Matrix4P &transform,
                              SimulationImportance precision, float offset) {
  ScanContacts(contacts, transform, float(precision), offset, false);
}

void Thing::ThingContactForces(const EntityScannedContacts &contacts, EntityWeightedContacts &weighted,
                               const Matrix4P &transform, Vector3P &offset, Vector3P &force, Vector3P &torque) {
  ContactForces(contacts, weighted, transform, offset, force, torque);
}

void Thing::ThingApplyForces(float deltaT, const Vector3P &force, const Vector3P &torque,
                             const EntityWeightedContact *contacts, int count) {
  ApplyForcesAndContacts(deltaT, force, torque, contacts, count);
}

// Serves hard impulses only. Crashes from penetration go straight to CrashDamage, so an override
// here does not see them.
void Thing::ImpactDamage(const Vector3P &modelPosition, float value, float range) {
  LocalDamage(modelPosition, value, range);
}

void Thing::Sound(bool inside, float deltaT) {
  if (_crashSoundKind != CrashNone && Glob().time - _lastCrashSoundTime > ThingLimits::CrashSoundInterval) {
    // Stamped before the wave is opened, so an attempt that yields no sound also starts the 3000
    // ms wait.
    _lastCrashSoundTime = Glob().time;
    const EntityAIType *type = GetAIType();
    // A kind without a sound slot leaves -1, and nothing is played.
    int slot = -1;
    if (_crashSoundKind == CrashLand) slot = EntityAIType::SoundLandCrash;
    else if (_crashSoundKind == CrashWater) slot = EntityAIType::SoundWaterCrash;
    else if (_crashSoundKind == CrashObject) slot = EntityAIType::SoundCrash;
    if (slot >= 0 && type && GSoundScene) {
      const SoundPars &pars = type->GetSound(EntityAIType::SoundSlot(slot));
      Ref<AbstractWave> wave = GSoundScene->OpenAndPlay(pars.name.Data() ? pars.name.Data() : "", this, inside,
                                                        Position(), _speed, _crashVolume * pars.vol, pars.freq,
                                                        pars.distance);
      if (wave) {
        GSoundScene->AdjustForSoundDelay(wave);
        GSoundScene->AddSound(wave);
      }
    }
  }
  // A crash inside the wait is dropped, not postponed: after a sound at 10000 ms, one at 12000 ms
  // stays silent.
  _crashSoundKind = CrashNone;
}

// ---- thing effect ----

ThingEffect::ThingEffect(ThingType *type, bool fullCreate) : Thing(type, fullCreate) { _objectContact = false; }

// An effect answers to its own token and, through the base, to the thing's as well.
bool ThingEffect::IsKindOf(const ObjectClassToken &token) const {
  return &token == &ThingEffectClassToken || Thing::IsKindOf(token);
}
