// The tank's services besides its step and its driving: the gear and
// engine sound values, the level animation with the firing mark and the
// tracks, the damper wheel's lift, collision damage, the move and fire
// abilities and the damage indicators, the crew shown to the camera and
// the turret use, the clutter pushed and bent by the tracks, the placement
// on the surface, the aiming point, the player notice, the debug text, the
// small fixed answers, and the AI tank's save keys.
#include <algorithm>
#include <cmath>

#include "El/Common/perfLog.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/GroundVehicles/tank.hpp"
#include "lib/GroundVehicles/tankControl.hpp"
#include "lib/GroundVehicles/tankType.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/soundSystem.hpp"
#include "lib/World/world.hpp"

namespace {
// The gear sound heard from inside is this much quieter.
constexpr float TankServicesInsideGearVolume = 0.2f;
// Hit points at or above this damage are destroyed.
constexpr float TankServicesDestroyed = 0.9f;
// The source position of the unsupported slot's line.
constexpr const char *TankServicesFile = "lib/tank";
constexpr int TankServicesNotUsedLine = 3312;
// Collision strengths below this do nothing.
constexpr float TankServicesCrashMinimum = 0.02f;
// The driver counts as turned in from this hidden value, a gunner as
// turned out up to this one.
constexpr float TankServicesDriverTurnedIn = 0.99f;
constexpr float TankServicesTurnedOut = 0.1f;
// A placed tank's contact point rests this far over the surface; the
// surface under it is looked for from this far above it.
constexpr float TankServicesContactLift = 0.075f;
constexpr float TankServicesSurfaceProbe = 0.5f;

// fmod keeps the sign of its argument, so the result lies strictly between -1 and 1: -1.75 gives
// -0.75, not 0.25.
float TankServicesRemainder(float x) { return std::fmod(x, 1.0f); }

// A float key that must hold a finite number: one that does not is
// refused on loading as the vector loads refuse theirs.
LSError TankServicesFloat(ParamArchive &ar, const char *name, float &value, int32_t minVersion, const float *def) {
  // The archive works on a copy, so a failed load or a refused number leaves the caller's value as
  // it was. On saving, the copy carries the current value out.
  float loaded = value;
  const LSError result = def ? ar.Serialize(name, loaded, minVersion, *def) : ar.Serialize(name, loaded, minVersion);
  if (result != LSOK) return result;
  if (!ar.IsSaving() && !std::isfinite(loaded)) {
    ar.OnError(LSStructure, name);
    LogReportLine("%s: %s is not finite", ArchiveErrorContext().Data(), name);
    return LSStructure;
  }
  value = loaded;
  return LSOK;
}
} // namespace

// ---- the damper wheel ----

float AnimationSourceTankDamper::GetValue(const Object *obj) const {
  PROFILE_SCOPE(tnkGP, "other");
  // A wheel position less than about 0.32 from the model origin (square below 0.1) counts as no
  // wheel and gives no lift.
  if (_wheelPosition.SquareSize() < 0.1f || !obj) return 0.0f;
  const Vector3P p = obj->Transform().FastTransform(_wheelPosition);
  float h = 0.0f;
  float bump = 0.0f;
  if (GLandscape) {
    Texture *texture = nullptr;
    Object *object = nullptr;
    // The search starts half a metre above the wheel, so that ground the wheel has sunk into
    // slightly is still met from above.
    h = GLandscape->RoadSurfaceYPos(p + Vector3P(0, 0.5f, 0), nullptr, nullptr, &texture, UseObjectsLoad,
                                    &object);
    const SurfaceInfo *surface = texture ? texture->GetSurface() : nullptr;
    // Roughness adds a bump only where the wheel stands on an object whose texture has surface
    // data. The noise is taken at the wheel's world position, so the bump belongs to the place and
    // not to the moment.
    if (object && surface) bump = surface->_roughness * Landscape::ValueNoise(p.X(), p.Z(), 1.0f);
  }
  // Negative noise is cut off before the height difference is added. A bump of 0.04 with ground
  // 0.1 above the wheel gives 0.06 + 0.1 = 0.16; the clamp keeps the wheel's travel between -0.1
  // and 0.3.
  return std::clamp(std::max(1.5f * bump, 0.0f) + (h - p.Y()), -0.1f, 0.3f);
}

// ---- level animation ----

void Tank::Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) {
  if (!_shape || level < 0 || level >= _shape->NLevels()) return;
  // The lock is held until the method returns, so the level stays in use through the track
  // animation at the end.
  ShapeUsedLock lock(_shape, level);
  if (!lock) return;
  AnimateGunFlash(context, level);
  TankOrCar::Animate(context, level, skinned, parent, distance2);
  const Vector3P centre = context.BoundingCenter();
  const Vector3P scale(3.0f, 1.2f, 1.2f);
  const auto widen = [&](const Vector3P &corner) {
    const Vector3P d = corner - centre;
    return centre + Vector3P(d.X() * scale.X(), d.Y() * scale.Y(), d.Z() * scale.Z());
  };
  // The box is read after the base class has animated, so its changes are included, and is then
  // stretched about its centre. A corner 2 to the side of the centre moves to 6, one 1 above it to
  // 1.2.
  context.SetMinMax(widen(context.MinBox()), widen(context.MaxBox()), centre, context.BoundingSphere() * 2.5f);
  AnimateTracks(level);
}

// Turns the distance phases of the two tracks into texture offsets. Just the fraction is handed
// on: a phase of 3.5 at speed 0.5 gives -1.75 and so -0.75. The tracks have separate phases, so
// they can run at different rates in a turn.
void Tank::AnimateTracks(int level) {
  if (!_tankType || !_shape) return;
  const float speed = _tankType->GetTracksSpeed();
  _tankType->OffsetTracks(_shape, TankServicesRemainder(-_trackPhaseL * speed),
                          TankServicesRemainder(-_trackPhaseR * speed), level);
}

// ---- sounds ----

float Tank::GetEngineSoundPars(float &frequency) const {
  // Pitch follows the engine revolutions, while the volume returned below follows thrust. Absolute
  // values keep opposite thrusts, as in a turn on the spot, from cancelling out: 1 and -1 give
  // 1.0, no thrust gives 0.5.
  frequency = _enginePitchFactor * _rpm * 1.2f;
  return (std::fabs(_thrustL) + std::fabs(_thrustR)) * 0.25f + 0.5f;
}

// The type's top speed is divided by 3.6, from km/h to m/s. Angular speed is added to linear
// speed, so a tank turning on the spot is heard too. With a top speed of 54 km/h (15 m/s), moving
// at 7.5 m/s without turning gives volume 0.5 and frequency 0.65.
float Tank::GetEnvironmentSoundPars(float &frequency) const {
  const float vMax = (_tankType ? _tankType->GetMaxSpeed() : 0.0f) / 3.6f;
  // Without a type or a top speed the ratio below would divide by zero, so the sound is silent at
  // normal pitch.
  if (vMax == 0.0f) {
    frequency = 1.0f;
    return 0.0f;
  }
  const float r = (GetSpeed().Size() + GetAngVelocity().Size()) / vMax;
  frequency = 0.3f + 0.7f * r;
  return r;
}

void Tank::Sound(bool inside, float deltaT) {
  PROFILE_SCOPE(snTnk, "sound");
  const SoundPars *pars = _tankType ? &_tankType->GetGearSound() : nullptr;
  const float volume = pars ? pars->vol * (inside ? TankServicesInsideGearVolume : 1.0f) : 0.0f;
  AbstractWave *playing = _gearSound.GetRef();
  // A finished wave is released first, so that a gear change waiting for it can start its own
  // sound in this same call.
  if (playing && playing->IsTerminated()) {
    _gearSound = nullptr;
    playing = nullptr;
  }
  // While a gear sound plays, the change stays pending, and several changes in that time end up as
  // one sound afterwards.
  if (_gearChanged && !playing) {
    // Cleared before the audibility test, so a change made out of earshot is dropped and not
    // played late when the listener comes near.
    _gearChanged = false;
    if (pars && GSoundScene && !pars->name.IsEmpty() &&
        (inside || GSoundScene->CanBeAudible(0, GetPosition(), volume))) {
      Ref<AbstractWave> wave = GSoundScene->OpenAndPlay(pars->name.Data(), this, inside, GetPosition(), GetSpeed(),
                                                         volume, pars->freq, pars->distance);
      if (wave) {
        GSoundScene->AdjustForSoundDelay(wave);
        GSoundScene->AddSound(wave);
        _gearSound = wave;
      }
    }
  }
  // Also reached by a wave opened just above. Volume is set anew on every call because the
  // listener may have moved between inside and outside.
  if (AbstractWave *wave = _gearSound.GetRef()) {
    wave->SetVolume(volume, pars ? pars->freq : 1.0f, false);
    wave->SetPosition(GetPosition(), GetSpeed(), false);
  }
  Transport::Sound(inside, deltaT);
}

void Tank::UnloadSound() {
  Transport::UnloadSound();
  if (AbstractWave *wave = _gearSound.GetRef()) wave->Stop();
  _gearSound = nullptr;
}

// ---- damage ----

void Tank::CollisionDamage(DamageResult &result, EntityAI *other, float strength, const Vector3P &position,
                           bool apply) {
  // With x = inverse mass times strength, the raw damage is x * (0.05x + 1) * 0.03, so hard hits
  // grow faster than linearly. For x = 10 it is 0.45; an inverse armour of 0.1 makes that 0.045
  // for the hull, above the minimum, while the crew gets 0.8 * 0.45 = 0.36.
  const float invMass = GetInvMass();
  float a = invMass * strength * (invMass * strength * 0.05f + 1.0f) * 0.03f;
  const float damage = GetInvArmor() * a;
  if (damage > TankServicesCrashMinimum) {
    ApplyHit(result, nullptr, other, position, damage, GetRadius() * 0.5f);
    if (apply) ApplyDamageResult(result, other, RString());
  }
  a *= 0.8f;
  // The crew's share is not reduced by armour, so a collision too weak to harm the hull can still
  // hurt the people inside. It does not depend on apply, which governs the hull result alone.
  if (a > TankServicesCrashMinimum) DamageCrew(other, a, RString());
}

void Tank::CrashDamage(EntityAI *other, float strength, const Vector3P &position) {
  // Crashes count just where the tank is local; other machines leave its damage alone.
  if (!IsLocal()) return;
  DamageResult result;
  CollisionDamage(result, other, strength, position, true);
}

void Tank::HitBy(DamageResult &result, EntityAI *owner, float amount, const Vector3P &position) {
  // The hull damage is gathered in the result and left for the caller to apply, unlike in
  // CrashDamage.
  CollisionDamage(result, owner, amount, position, false);
}

bool Tank::TracksOrHullDestroyed() const {
  const TankType *type = _tankType;
  if (!type) return false;
  // One destroyed part is enough to stop the tank, be it a single track, the engine or the hull.
  return HitDestroyed(type->GetHitRTrack()) || HitDestroyed(type->GetHitLTrack()) ||
         HitDestroyed(type->GetHitEngine()) || HitDestroyed(type->GetHitHull());
}

bool Tank::CanMove() const { return !TracksOrHullDestroyed(); }

bool Tank::CanFire() const {
  TurretContext context;
  // This form judges the primary gunner's turret; a tank without one, or whose turret has no type,
  // counts as able to fire. The overload below judges the turret it is given.
  if (GetPrimaryGunnerTurret(context) && context._turretType) {
    if (HitDestroyed(context._turretType->GetHitTurret()) || HitDestroyed(context._turretType->GetHitGun()))
      return false;
  }
  return true;
}

bool Tank::CanFire(const TurretContext &context) const {
  const TurretType *type = context._turretType;
  return !type || !(HitDestroyed(type->GetHitTurret()) || HitDestroyed(type->GetHitGun()));
}

bool Tank::IsAbleToMove() const { return CanMove(); }

float Tank::GetDamageIndicator(int index) const {
  const TankType *type = _tankType;
  if (!type) return 0.0f;
  // The index order is fixed: hull, engine, left track, right track, turret, gun. An unknown index
  // reads as undamaged.
  switch (index) {
  case 0: return GetHitPartDamage(type->GetHitHull());
  case 1: return GetHitPartDamage(type->GetHitEngine());
  case 2: return GetHitPartDamage(type->GetHitLTrack());
  case 3: return GetHitPartDamage(type->GetHitRTrack());
  case 4:
  case 5: {
    TurretContext context;
    if (!GetPrimaryGunnerTurret(context) || !context._turretType) return 0.0f;
    return GetHitPartDamage(index == 4 ? context._turretType->GetHitTurret() : context._turretType->GetHitGun());
  }
  default: return 0.0f;
  }
}

// ---- crew and clutter ----

bool Tank::CanUseTurret(const TurretContext &context) const {
  const TransportType *type = Type();
  // While a driver bound to his optics is not fully turned in, say at 0.95, a turret is usable
  // just when its gunner is bound to optics as well or it has no type. The gunner's own state is
  // not looked at in this case.
  if (type && type->DriverForceOptics() && GetDriverHidden() < TankServicesDriverTurnedIn)
    return !context._turretType || context._turretType->GunnerForceOptics();
  if (!context._turret || !context._gunner || !ValidateCrew(context._gunner)) return false;
  return context._turret->GetCrewHidden() <= TankServicesTurnedOut;
}

bool Tank::IsCameraCrewShown() const {
  if (!GWorld) return true;
  const AIBrain *brain = GWorld->GetControllingBrain(GWorld->GetCameraOn());
  // The commander, and a camera without a controlling brain, get the crew shown. A driver or
  // gunner gets it once his own hidden value reaches one half.
  if (!brain || brain == GetCommanderBrain()) return true;
  const Person *person = CastToPerson(brain->GetPerson());
  if (person && person == GetDriver()) return GetDriverHidden() >= 0.5f;
  TurretContext context;
  if (person && FindTurretByGunner(person, context) && context._turret) return context._turret->GetCrewHidden() >= 0.5f;
  return true;
}

float Tank::GetClutterPushSphere(const Vector3P &point, float radius, Vector3P &centre) const {
  // Returning 0 means no push, and centre is then left unset. Comparing squares spares the square
  // root.
  if ((GetPosition() - point).SquareSize() > radius * radius) return 0.0f;
  centre = GetPosition();
  return GetGeometryRadiusXZ() + 2.0f;
}

float Tank::GetClutterBend(float &dx, float &dz, const Vector3P &point, float radius) const {
  dx = dz = 0.0f;
  const Vector3P left = _trackMarks.LeftMid(), right = _trackMarks.RightMid();
  // The farther track bounds the reach of both, so distant clutter is rejected here before the
  // costlier change into model space.
  const float reach = std::max(left.Size(), right.Size());
  const Vector3P d = point - GetPosition();
  if (d.Size() > reach + 0.5f + radius) return 0.0f;
  const Vector3P m = VectorWorldToModel(d);
  // Just the nearer track bends the clutter; on a tie it is the left one.
  const Vector3P &centre = (m - left).SquareSize() <= (m - right).SquareSize() ? left : right;
  const float distance = (m - centre).Size();
  if (distance > 0.5f + radius) return 0.0f;
  // The offset from the track is turned back into world axes, since dx and dz are world directions
  // pointing away from the track.
  const Vector3P o = Orientation() * (m - centre);
  const float horizontal = std::sqrt(o.X() * o.X() + o.Z() * o.Z());
  // Clutter exactly above or below the track point has no horizontal direction, and dividing by it
  // would fail; the bend stays zero.
  if (horizontal > 0.0f) {
    // The direction is scaled to length 5, or to 0 when the tank does not touch land. The returned
    // weight is worked out the same way in both cases.
    const float scale = (GetLandContact() ? 5.0f : 0.0f) / horizontal;
    dx = o.X() * scale;
    dz = o.Z() * scale;
  }
  const float s = std::max(distance - radius, 0.0f);
  // Close to the track the sideways bend shrinks to nothing at its middle while the weight stays
  // 1, so the direction does not flip abruptly there. For s = 0.05 the factor is 0.4 and the
  // bend's length 2.
  if (s < 0.125f) {
    dx *= s / 0.125f;
    dz *= s / 0.125f;
    return 1.0f;
  }
  if (s < 0.25f) return 1.0f;
  if (s > 0.5f) {
    dx = dz = 0.0f;
    return 0.0f;
  }
  // Between 0.25 and 0.5 weight and bend fade out together: s = 0.3 gives 0.8, s = 0.5 gives 0,
  // which meets the unbent clutter beyond without a step.
  const float f = 1.0f - (s - 0.25f) / 0.25f;
  dx *= f;
  dz *= f;
  return f;
}

// ---- placement ----

void Tank::PlaceOnSurface(Matrix4P &transform) {
  Transport::PlaceOnSurface(transform);
  Landscape *land = GLandscape;
  if (!land) return;
  Vector3P position = transform.Position();
  float slopeX = 0.0f, slopeZ = 0.0f;
  Object *carrier = nullptr;
  const float y = land->RoadSurfaceYAboveWaterPos(position, &slopeX, &slopeZ, nullptr, UseObjectsLoad, this, &carrier);
  // On such a carrier the origin goes 1 m below the surface found, and neither slope nor contact
  // point is considered.
  if (carrier && carrier->PlacesTanksBelowSurface()) {
    position[1] = y - 1.0f;
    transform.SetPosition(position);
    return;
  }
  // Y is 1 before normalizing, so it stays positive and the division by it below cannot hit zero.
  const Vector3P normal = Vector3P(-slopeX, 1.0f, -slopeZ).Normalized();
  const Vector3P contact = transform.FastTransform(GetLandContactPoint());
  // The surface under the contact point, looked for from a little above
  // it: the point may lie on the surface or just below it.
  const float surface =
      land->RoadSurfaceYAboveWaterPos(contact + Vector3P(0, TankServicesSurfaceProbe, 0), nullptr, nullptr, nullptr,
                                      UseObjectsLoad, this);
  // Dividing by the normal's Y turns the clearance measured across the slope into a vertical one:
  // 0.075 at 0.8 becomes about 0.094. The contact point's height relative to the origin is then
  // taken off. On flat ground at height 10, with the contact point 1.2 below the origin, the tank
  // is placed at 11.275.
  position[1] = surface + TankServicesContactLift / normal.Y() - contact.Y() + position.Y();
  transform.SetPosition(position);
}

Vector3P Tank::GetLandContactPoint() const {
  const LODShape *model = GetShape();
  // The land contact level is preferred and the geometry level stands in for it. The point is the
  // middle of the level's box at its lowest height; with neither level, the model origin is used
  // and an error logged.
  const Shape *level = model ? model->LandContactLevel() : nullptr;
  if (!level && model) level = model->GeometryLevel();
  if (!level) {
    LogReportLine("Error: Neither Geometry nor LandContact level is present in model %s",
                  model ? model->GetName() : "");
    return Vector3P(0, 0, 0);
  }
  const Vector3P centre = (level->MinBox() + level->MaxBox()) * 0.5f;
  return Vector3P(centre.X(), level->MinBox().Y(), centre.Z());
}

// ---- aiming and the player ----

void Tank::AimingPosition(Vector3P &out, const WeaponType *weapon) const {
  CrewOrObjectAimingPosition(out, weapon);
}

void Tank::NotifyPlayer() {
  if (!GWorld) return;
  EntityAI *player = dynamic_cast<EntityAI *>(GWorld->GetPlayerOn());
  const AIBrain *commander = player ? player->GetCommanderBrain() : nullptr;
  // The notice is given when the commander of what the player is on rides in this tank. A
  // commander is found just through a player, so the player pointer is valid here.
  if (commander && commander->GetVehicle() == this) player->OnPlayerVehicleNotice();
}

// ---- texts and fixed answers ----

RString Tank::DebugText() const {
  const RString base = EntityAI::DebugText();
  const Vector3P &direction = Orientation().Direction();
  float slopeX = 0.0f, slopeZ = 0.0f;
  if (GLandscape) GLandscape->RoadSurfaceYPos(GetPosition(), &slopeX, &slopeZ);
  // The slope is taken along the heading, positive uphill: facing +Z on a slopeZ of 0.1 shows 10
  // %. B marks the pilot brake as set, E as released.
  return FormatString("%s  Slope %.0f %%, %s %.2f,%.2f", base.Data(),
                (direction.X() * slopeX + direction.Z() * slopeZ) * 100.0f, _pilotBrake ? "B " : "E ",
                _thrustLWanted, _thrustRWanted);
}

bool Tank::HasEquipment(int kind) const {
  if (kind == 1) return _tankType && _tankType->GunnerHasFlares();
  return false;
}

void Tank::NotUsedSlot() { FailedCheck(TankServicesFile, TankServicesNotUsedLine, "Not used"); }

void Tank::CrewGetOut(AIBrain *brain, const Vector3P &offset) {
  if (brain) brain->LeaveVehicle(true, false, offset);
}

// ---- save and load ----

LSError TankWithAI::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Transport::Serialize(ar), "base::Serialize(ar)");
  const int32_t version = ar.GetArVersion();
  // Archives in this version range end with the base class's data, so the fields below keep the
  // values they have.
  if (version >= 0x10000 && version <= 0x1FFFF) return LSOK;
  const float zero = 0.0f;
  // The two dust timers are read without a default, while the thrust and turn values that follow
  // fall back to 0.
  PAR_CHECK_AS(TankServicesFloat(ar, "invFireDustTimeTotal", _invFireDustTimeTotal, 1, nullptr),
               "ar.Serialize(\"invFireDustTimeTotal\", _invFireDustTimeTotal, 1)");
  PAR_CHECK_AS(TankServicesFloat(ar, "fireDustTimeLeft", _fireDustTimeLeft, 1, nullptr),
               "ar.Serialize(\"fireDustTimeLeft\", _fireDustTimeLeft, 1)");
  PAR_CHECK_AS(TankServicesFloat(ar, "thrustLWanted", _thrustLWanted, 1, &zero),
               "ar.Serialize(\"thrustLWanted\", _thrustLWanted, 1, 0)");
  PAR_CHECK_AS(TankServicesFloat(ar, "thrustRWanted", _thrustRWanted, 1, &zero),
               "ar.Serialize(\"thrustRWanted\", _thrustRWanted, 1, 0)");
  PAR_CHECK_AS(TankServicesFloat(ar, "thrustL", _thrustL, 1, &zero), "ar.Serialize(\"thrustL\", _thrustL, 1, 0)");
  PAR_CHECK_AS(TankServicesFloat(ar, "thrustR", _thrustR, 1, &zero), "ar.Serialize(\"thrustR\", _thrustR, 1, 0)");
  PAR_CHECK_AS(TankServicesFloat(ar, "turnSpeedWanted", _turnSpeedWanted, 1, &zero),
               "ar.Serialize(\"turnSpeedWanted\", _turnSpeedWanted, 1, 0)");
  return LSOK;
}
