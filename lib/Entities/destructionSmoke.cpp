// The smoke of wrecks with its one fuel explosion (destructionEntities.hpp).
#include <algorithm>
#include <cmath>

#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Types/gameTime.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/destructionEntities.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Smokes/smoke.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"

// Plays out a wreck's smoke over time, with at most one explosion that adds two fires, a flash of
// light, a sound and damage. Simulate drives it: CheckExplosion runs first and may restart the
// smoke's times and light the fires, then the smoke and fires advance, and the light follows its
// own clock. The source asks for its own deletion only once the explosion has been dealt with, the
// smoke has ended and both fires are out. SmokeSourceOnVehicle adds a place on a vehicle, which
// FollowVehicle turns into a world transform.
const ObjectClassToken SmokeSourceVehicleClassToken{"SmokeSourceVehicle"};

namespace {

Ref<EntityType> SmokeSourceEntityType() {
  if (Ref<EntityType> type = VehicleTypes().New("#smokesource")) return type;
  return GWorld ? GWorld->GetDefaultEntityType() : nullptr;
}

CreateObjectId NextSmokeSourceId() { return GLandscape ? GLandscape->NextVehicleCreateId() : CreateObjectId{}; }

} // namespace

// Replaces the ammunition's hit by the vehicle's own secondary explosion times a drawn factor, and
// scales the indirect hit by the same ratio. With a hit of 100, an indirect hit of 40, a secondary
// explosion of 200 and a factor of 1.5, the hit becomes 300 and the indirect hit 120. A source
// that is no EntityAI gives a hit of 0.
void IExplosion::ScaleFuelHit(ShotHitInfo &info, const Object &source) const {
  const float factor = DrawExplosionFactor();
  const EntityAI *ai = DynCastEntityAI(const_cast<Object *>(&source));
  // Kept before the hit is overwritten, because the ratio below needs the old value.
  const float ammoHit = info.hit;
  info.hit = (ai ? ai->GetSecondaryExplosion() : 0.0f) * factor;
  // An ammunition without a hit has no ratio to keep.
  if (ammoHit > 0) info.indirectHit *= info.hit / ammoHit;
}

SmokeSourceVehicle::SmokeSourceVehicle(const ParamEntryPtr &cls, float, float strength, EntityAI *owner)
    : Entity(nullptr, SmokeSourceEntityType().GetRef(), NextSmokeSourceId()), _owner(owner) {
  SmokeSource::Load(cls);
  _darkFire.SetColor(DarkFireColor);
  _fire.Load(Pars() >> "CfgCloudlets" >> "Explosion");
  SetDensity(strength);
  SmokeSource::SetSize(strength);
  SetSimulationPrecision(GetInterval());
  SetObjectType(ObjectType(Smoke::SmokeObjectKind));
  for (WeaponCloudsSource *fire : {&_fire, &_darkFire}) {
    fire->SetSize(strength);
    fire->SetSourceSize(strength);
  }
}

SmokeSourceVehicle::~SmokeSourceVehicle() = default;

bool SmokeSourceVehicle::IsKindOf(const ObjectClassToken &token) const {
  // Tokens are compared by address, so only this very object matches, not another token with the
  // same text.
  return &token == &SmokeSourceVehicleClassToken || Entity::IsKindOf(token);
}

void SmokeSourceVehicle::CheckExplosion() {
  if (_exploded || Glob().time < _explosionTime) return;
  // Set before the early returns, so a missing ammunition or a weak hit also uses up the one
  // attempt. Simulate deletes the source only when this is set.
  _exploded = true;
  const Ref<const AmmoType> ammo = FuelExplosionType();
  if (!ammo) return;
  ShotHitInfo info(ammo.GetRef(), Position(), VZero, Vector3P(0, 1, 0), VZero);
  Object *vehicle = GetAttachedVehicle();
  // With no attached vehicle the hit stays as the ammunition gave it.
  if (vehicle) ScaleFuelHit(info, *vehicle);
  // Written as a negation so that a hit that is no number also stops here.
  if (!(info.hit > 50)) return;

  // Size and time grow with the hit inside fixed limits: a hit of 500 gives size 0.5 and time 1.0.
  // The size stops growing at a hit of 1250, the time already at 625.
  const float size = std::clamp(0.001f * info.hit, 0.25f, 1.25f);
  const float time = std::clamp(0.002f * info.hit, 0.25f, 1.25f);
  for (WeaponCloudsSource *fire : {&_fire, &_darkFire}) {
    fire->SetSize(size);
    fire->SetSourceSize(size);
    fire->Start(time);
  }
  // Between 32 and 48, drawn anew for this explosion.
  const float smokeTime = 40 * (0.8f + 0.4f * GRandGen.NextFloat());
  SetTimes(0, smokeTime, smokeTime);

  SoundPars pars;
  const ParamEntryPtr sound = Pars() >> "CfgDestroy" >> "EngineHit" >> "sound";
  const float pitch = 0.95f + 0.1f * GRandGen.NextFloat();
  if (GSoundScene && sound && LoadSoundPars(pars, *sound) && !pars.name.IsEmpty()) {
    Ref<AbstractWave> wave = GSoundScene->OpenAndPlay(pars.name.Data(), this, false, Position(), Entity::GetSpeed(),
                                                      pars.vol, pars.freq * pitch, pars.distance);
    if (wave) GSoundScene->AddSound(wave);
  }
  // Fires, smoke and sound run on every copy of the source, but damage is applied only where it is
  // local, so that it counts once.
  if (IsLocal() && GLandscape)
    GLandscape->ApplyShotHit(DynCastEntityAI(_owner.GetLink()), nullptr, vehicle, info, nullptr, -1, 1.0f, 0.3f);
}

void SmokeSourceVehicle::Simulate(float deltaT, SimulationImportance precision) {
  // Comes before the smoke's own step, so that times set by an explosion already count in this
  // step.
  CheckExplosion();
  const Vector3P position = Position();
  const Vector3P &speed = Entity::GetSpeed();
  const bool ended = SmokeSource::Simulate(position, speed, deltaT, precision);
  // Both fires advance while either still has time to live, and the source cannot be deleted until
  // both have run out.
  if (_fire.GetTimeToLive() >= 0 || _darkFire.GetTimeToLive() >= 0) {
    _fire.Simulate(position, speed, 0.8f, deltaT);
    _darkFire.Simulate(position, speed, 0.8f, deltaT);
  } else if (_exploded && ended) {
    MarkForDelete();
  }
  if (_fire.GetTimeToLive() >= 0 && precision <= 2 && !_light) {
    _light = new LightPoint(Color(0, 0, 0, 1), Color(0, 0, 0, 1));
    if (GScene) GScene->AddLight(_light);
  }
  if (!_light) return;
  _lightTime += deltaT;
  // A triangle over the light time: 0 at time 0, the full smoke size at 1, and 0 again from 2 on.
  // At time 0.5 with size 1 the brightness is 0.5.
  const float e = std::max(0.0f, (1 - std::fabs(_lightTime - 1)) * SmokeSource::GetSize());
  _light->SetPosition(position);
  _light->SetDiffuse(Color(e, e, e, e));
  _light->SetAmbient(Color(e * 0.2f, e * 0.2f, e * 0.2f, e));
  // Not below the end also ends a time that is no number.
  if (!(_lightTime < LightDuration)) _light = nullptr;
}

// The order matters on loading, since the speed must be cleared after the entity's part has been
// read. The light itself is not among the values here: only its time is kept, and Simulate makes a
// new light if the fire still burns.
LSError SmokeSourceVehicle::Serialize(ParamArchive &ar) {
  namespace S = SmokeSourceVehicleSource;
  PAR_CHECK_AS(Entity::Serialize(ar), S::SaveBase);
  // The entity's "speed" and the smoke's share the key: the entity would
  // load the smoke's rising speed and add it to every cloudlet. A wreck's
  // smoke source never moves by itself.
  if (ar.IsLoading()) SetSpeed(VZero);
  PAR_CHECK_AS(SmokeSource::Serialize(ar), S::SaveSmoke);
  PAR_CHECK_AS(ar.Serialize("_lightTime", _lightTime, 1), S::SaveLightTime);
  // A light time that never reaches the flash's end would keep a light of
  // no colour in the scene.
  if (ar.IsLoading() && !std::isfinite(_lightTime)) _lightTime = LightDuration;
  PAR_CHECK_AS(ar.SerializeRef("_owner", _owner, 1), S::SaveOwner);
  PAR_CHECK_AS(ar.SerializeObject("_fire", _fire, 1), S::SaveFire);
  PAR_CHECK_AS(ar.SerializeObject("_darkFire", _darkFire, 1), S::SaveDarkFire);
  PAR_CHECK_AS(ar.Serialize("_minExplosionFactor", _minExplosionFactor, 1, DefaultMinFactor), S::SaveMinFactor);
  PAR_CHECK_AS(ar.Serialize("_maxExplosionFactor", _maxExplosionFactor, 1, DefaultMaxFactor), S::SaveMaxFactor);
  PAR_CHECK_AS(ar.Serialize("_exploded", _exploded, 1), S::SaveExploded);
  // The member holds milliseconds, so it passes through a Time for the archive and is converted
  // back. When saving, this leaves the member unchanged.
  Time explosionTime(_explosionTime);
  PAR_CHECK_AS(ar.SerializeTime("_explosionTime", explosionTime, 1, Time(TimeEarliest)), S::SaveExplosionTime);
  _explosionTime = explosionTime.Ms();
  return LSOK;
}

// ---- on a vehicle -----------------------------------------------------------------

SmokeSourceOnVehicle::SmokeSourceOnVehicle(const ParamEntryPtr &cls, float unused, float strength, EntityAI *owner,
                                           Object *vehicle, const Vector3P &modelPoint)
    : SmokeSourceVehicle(cls, unused, strength, owner),
      AttachedOnVehicle(static_cast<Entity &>(*this), vehicle, modelPoint, Vector3P(0, 0, 1)) {
  FollowVehicle();
}

// Moves the attachment point and direction from model space into the world, taking the up
// direction from the vehicle. For an unturned vehicle at (100, 5, 200), the model point (0, 1, 0)
// lands at (100, 6, 200). Without a vehicle the last transform stays.
void SmokeSourceOnVehicle::FollowVehicle() {
  const Object *vehicle = GetVehicle();
  if (!vehicle) return;
  const Matrix4P &frame = vehicle->Transform();
  Matrix3P orientation;
  orientation.SetDirectionAndUp(frame.Rotate(GetModelDirection()), frame.Orientation().DirectionUp());
  Matrix4P placed;
  placed.SetOrientation(orientation);
  placed.SetPosition(frame.FastTransform(GetModelPosition()));
  SetTransform(placed);
}

LSError SmokeSourceOnVehicle::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(SmokeSourceVehicle::Serialize(ar), SmokeSourceVehicleSource::SaveVehicle);
  return LSOK;
}

// Both arguments are ignored: the result has the default smoke, strength 1 and no owner.
Ref<Object> CreateSmokeSourceVehicle(EntityType *, bool) {
  return Ref<Object>(new SmokeSourceVehicle(Pars() >> "CfgCloudlets" >> "DefaultSmoke", 1.0f, 1.0f, nullptr));
}
