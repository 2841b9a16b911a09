#include "lib/Shots/shot.hpp"

#include <cmath>

#include "El/Common/perfLog.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"

const ObjectClassToken ShotShellClassToken{"ShotShell"};
const ObjectClassToken ShotBulletClassToken{"ShotBullet"};
const ObjectClassToken MissileClassToken{"Missile"};
const ObjectClassToken FlareClassToken{"Flare"};
const ObjectClassToken SmokeShellClassToken{"SmokeShell"};
const ObjectClassToken PipeBombClassToken{"PipeBomb"};
const ObjectClassToken MineClassToken{"Mine"};

namespace {

// The statements a failed transfer reports.
constexpr const char *ShotBaseStatement = "base::Serialize(ar)";
constexpr const char *ShotParentStatement = "ar.SerializeRef(\"Parent\", _parent, 1)";
constexpr const char *ShotTimeToLiveStatement = "ar.Serialize(\"timeToLive\", _timeToLive, 1, 10.0f)";

// The creators' row of CfgAmmo types: a shot with no parent and no target,
// live and without tracer.
[[maybe_unused]] const bool ShotCreatorRegistered = [] {
  RegisterEntityCreator(EntityCreatorSlot::Shot, [](EntityType *type, bool) -> Ref<Object> {
    auto *ammo = dynamic_cast<AmmoType *>(type);
    if (!ammo) return nullptr;
    return Ref<Object>(NewShot(nullptr, ammo, nullptr, true, false).GetRef());
  });
  return true;
}();

} // namespace

// ---- the base ----

Shot::Shot(Entity *parent, AmmoType *type)
    : Entity(type ? type->GetShape() : nullptr, type, CreateObjectId{}), _parent(parent) {
  if (type && !type->GetShape()) LogReportLine("No shape for ammo type %s", type->GetName().Data());
  if (type) {
    _timeToLive = type->timeToLive;
    SetSimulationPrecision(type->simulationStep);
  }
}

Shot::~Shot() = default;

bool Shot::IsKindOf(const ObjectClassToken &token) const { return &token == &ShotClassToken || Entity::IsKindOf(token); }

bool Shot::IsInvisible() const {
  if (!GetShape()) return true;
  if (!GScene) return false;
  return (GetPosition() - GScene->GetCameraPosition()).SquareSize() > MaxDrawDistance2;
}

LSError Shot::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Entity::Serialize(ar), ShotBaseStatement);
  // Written only for a set link, read in the second pass (null when absent).
  PAR_CHECK_AS(ar.SerializeRef("Parent", _parent, 1), ShotParentStatement);
  PAR_CHECK_AS(ar.Serialize("timeToLive", _timeToLive, 1, DefaultTimeToLive), ShotTimeToLiveStatement);
  // A NaN would never count down to 0: the shot would live for ever.
  if (ar.IsLoading() && std::isnan(_timeToLive)) _timeToLive = DefaultTimeToLive;
  return LSOK;
}

void Shot::Sound(bool inside, float deltaT) {
  PROFILE_SCOPE(snSht, "sound");
  const AmmoType *type = GetAmmoType();
  if (!type || !GSoundScene) return;
  const SoundPars &fly = type->soundFly;
  if (!_sound) {
    if (!fly.name.IsEmpty() && GSoundScene->CanBeAudible(0, GetPosition(), fly.vol))
      _sound = GSoundScene->OpenPositional(fly.name.Data(), this, false, GetPosition(), GetSpeed(), fly.vol,
                                           fly.freq, fly.distance);
    if (!_sound) return;
  }
  float obstruction = 1.0f, occlusion = 1.0f;
  if (GWorld) GWorld->GetSoundObstruction(this, false, obstruction, occlusion);
  _sound->SetObstruction(obstruction, occlusion, deltaT);
  _sound->SetVolume(fly.vol, fly.freq, false);
  _sound->SetPosition(GetPosition(), GetSpeed(), false);
}

void Shot::CleanUp() {
  if (_sound) _sound->Stop();
  _sound.Free();
  Entity::CleanUp();
}

void Shot::CountDown(float deltaT) {
  _timeToLive -= deltaT;
  if (_timeToLive <= 0) SetDelete();
}

// ---- the kinds ----

ShotShell::ShotShell(Entity *parent, AmmoType *type, bool live) : Shot(parent, type), _live(live) {}

bool ShotShell::IsKindOf(const ObjectClassToken &token) const {
  return &token == &ShotShellClassToken || Shot::IsKindOf(token);
}

void ShotShell::Simulate(float deltaT, SimulationImportance) { CountDown(deltaT); }

RString ShotShell::GetAmmoName() const {
  const AmmoType *type = GetAmmoType();
  return type ? type->GetName() : RString();
}

ShotBullet::ShotBullet(Entity *parent, AmmoType *type, bool tracer)
    : ShotShell(parent, type, true), _tracer(tracer) {}

bool ShotBullet::IsKindOf(const ObjectClassToken &token) const {
  return &token == &ShotBulletClassToken || ShotShell::IsKindOf(token);
}

Missile::Missile(Entity *parent, AmmoType *type, Object *target) : Shot(parent, type), _target(target) {}

bool Missile::IsKindOf(const ObjectClassToken &token) const {
  return &token == &MissileClassToken || Shot::IsKindOf(token);
}

void Missile::Simulate(float deltaT, SimulationImportance) { CountDown(deltaT); }

Flare::Flare(Entity *parent, AmmoType *type, bool live) : ShotShell(parent, type, live) {}

bool Flare::IsKindOf(const ObjectClassToken &token) const {
  return &token == &FlareClassToken || ShotShell::IsKindOf(token);
}

SmokeShell::SmokeShell(Entity *parent, AmmoType *type, bool live) : ShotShell(parent, type, live) {}

bool SmokeShell::IsKindOf(const ObjectClassToken &token) const {
  return &token == &SmokeShellClassToken || ShotShell::IsKindOf(token);
}

PipeBomb::PipeBomb(Entity *parent, AmmoType *type) : Shot(parent, type) {}

bool PipeBomb::IsKindOf(const ObjectClassToken &token) const {
  return &token == &PipeBombClassToken || Shot::IsKindOf(token);
}

void PipeBomb::Simulate(float deltaT, SimulationImportance) { CountDown(deltaT); }

Mine::Mine(Entity *parent, AmmoType *type) : Shot(parent, type) {}

bool Mine::IsKindOf(const ObjectClassToken &token) const { return &token == &MineClassToken || Shot::IsKindOf(token); }

void Mine::Simulate(float deltaT, SimulationImportance) { CountDown(deltaT); }

// ---- the factory ----

Ref<Shot> NewShot(Entity *parent, AmmoType *type, Object *target, bool live, bool tracer) {
  if (!type) return nullptr;
  // The model stays loaded while the shot is made, on every path.
  type->ShapeAddRef();
  Ref<Shot> shot;
  switch (type->simulation) {
  case AmmoShotShell: shot = new ShotShell(parent, type, live); break;
  case AmmoShotMissile:
  case AmmoShotRocket: shot = new Missile(parent, type, target); break;
  case AmmoShotBullet: shot = new ShotBullet(parent, type, tracer); break;
  case AmmoShotIlluminating: shot = new Flare(parent, type, live); break;
  case AmmoShotSmoke: shot = new SmokeShell(parent, type, live); break;
  case AmmoShotTimeBomb:
    FailedCheck(ShotSource::File, ShotSource::TimeBombLine, "Time bomb no longer supported");
    shot = new PipeBomb(parent, type);
    break;
  case AmmoShotPipeBomb: shot = new PipeBomb(parent, type); break;
  case AmmoShotMine: shot = new Mine(parent, type); break;
  default: LogErrorLine("Unsupported ammo type (type name %s)", type->GetName().Data()); break;
  }
  type->ShapeRelease();
  if (shot && GLandscape) shot->SetVehicleId(GLandscape->NextVehicleId());
  return shot;
}
