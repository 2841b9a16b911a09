// The crew roles of a crewed vehicle and the smaller questions the engine
// asks it about its crew: role brains, player roles, fuel, the driver's
// orders, boarding, view levels and shadows, optics, crew proxies and the
// aim point, placement, damage alarm, drawing, drag and target tracking.
#include <algorithm>
#include <cmath>

#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretFunctors.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// A null person gives a null brain, so the role lookups below can pass an empty seat straight in
// without testing it first.
AIBrain *BrainOf(const Person *person) { return person ? person->GetBrain() : nullptr; }

// The player entity while the world's player control is on; null else.
const Object *ControllingPlayer() {
  if (!GWorld || !GWorld->IsPlayerControl()) return nullptr;
  return GWorld->GetPlayerOn();
}

// The view levels are found by resolution, within 1% of it.
constexpr float GunnerViewResolution = 1000.0f, PilotViewResolution = 1100.0f, CargoViewResolution = 1200.0f;

// Returns the first matching level, or -1 when there is no model or no match. The tolerance scales
// with the resolution: 1000 accepts 990 to 1010, 1100 accepts 1089 to 1111 and 1200 accepts 1188
// to 1212, so the three views cannot be mistaken for each other.
int FindViewLevel(const LODShape *model, float resolution) {
  if (!model) return -1;
  for (int i = 0; i < model->NLevels(); ++i)
    if (std::fabs(model->Resolution(i) - resolution) <= resolution * 0.01f) return i;
  return -1;
}

// The fallback is searched only when the first resolution has no level; -1 means the model has
// neither.
int FindViewLevel(const LODShape *model, float resolution, float fallback) {
  const int level = FindViewLevel(model, resolution);
  return level >= 0 ? level : FindViewLevel(model, fallback);
}

// The level the crew proxies are read at: the first one.
constexpr int CrewProxyLevel = 0;

} // namespace

// ---- crew roles ----

AIBrain *Transport::DriverBrain() const { return BrainOf(GetDriver()); }

AIBrain *Transport::GunnerBrain() const {
  TurretContext context;
  if (!GetPrimaryGunnerTurret(context) || !context._turret) return nullptr;
  return BrainOf(context._gunner);
}

AIBrain *Transport::ObserverBrain() const {
  TurretContext context;
  if (!GetPrimaryObserverTurret(context)) return nullptr;
  return BrainOf(context._gunner);
}

// A type without a gunner, or a vehicle without a type, is answered for by its driver. A type that
// has a gunner gets no such substitute: an empty gunner seat gives null.
AIBrain *Transport::GetGunnerBrain() const {
  return _transportType && _transportType->HasGunner() ? GunnerBrain() : DriverBrain();
}

// Manual fire hands only the primary gunner's turret to the effective commander; the other turrets
// keep the brain of their own gunner.
AIBrain *Transport::GetTurretBrain(const TurretContext &context) const {
  if (_manualFire && context._turretType && context._turretType->IsPrimaryGunner()) return BrainOf(GetEffCommander());
  return BrainOf(context._gunner);
}

bool Transport::HasTurretBrain(const TurretContext &context) const {
  if (_manualFire) return GetEffCommander() != nullptr;
  return BrainOf(context._gunner) != nullptr;
}

bool Transport::IsCrewVisible() const {
  if (!_transportType) return false;
  return _transportType->HideProxyInCombat() || _transportType->CrewVulnerable();
}

// Driver, primary observer and primary gunner all count here, whereas IsPlayerDriving leaves the
// gunner out. With player control off there is no player to compare, so the answer is false.
bool Transport::IsPlayerCommanding() const {
  const Object *player = ControllingPlayer();
  if (!player) return false;
  if (player == GetDriver()) return true;
  TurretContext context;
  if (GetPrimaryObserverTurret(context) && context._gunner == player) return true;
  return GetPrimaryGunnerTurret(context) && context._gunner == player;
}

bool Transport::IsPlayerDriving() const {
  const Object *player = ControllingPlayer();
  if (!player) return false;
  if (player == GetDriver()) return true;
  TurretContext context;
  return GetPrimaryObserverTurret(context) && context._gunner == player;
}

// Both brains must exist before they are compared, so a null brain does not match a player who has
// none. The const_cast only serves the cast helper; the player is not changed.
bool Transport::IsPlayerBrain(const AIBrain *brain) const {
  const EntityAI *player = CastToEntityAI(const_cast<Object *>(ControllingPlayer()));
  return player && brain && player->GetBrain() == brain;
}

// The first seat that matches decides, in the order observer, driver, gunner, each with its own
// mask from the type. A person in none of these seats, such as a passenger, gets false.
bool Transport::RoleCanSeeFlag(const Person *person) const {
  constexpr int Flag = 0x10;
  if (!person || !_transportType) return false;
  TurretContext context;
  if (GetPrimaryObserverTurret(context) && context._gunner == person)
    return (_transportType->GetCommanderCanSee() & Flag) != 0;
  if (person == GetDriver()) return (_transportType->GetDriverCanSee() & Flag) != 0;
  if (GetPrimaryGunnerTurret(context) && context._turret && context._gunner == person)
    return (_transportType->GetGunnerCanSee() & Flag) != 0;
  return false;
}

// ---- fuel ----

bool Transport::ConsumeFuel(float amount) {
  // The state before the change is kept so that the event fires only on a crossing between empty
  // and not empty. A negative amount refuels.
  const bool had = _fuel > 0.0f;
  _fuel -= amount;
  // Taken before the clamp, so the return value can differ from the state the event reports: with
  // capacity 0 and fuel 0, an amount of -5 returns true while the tank ends at 0.
  const bool left = _fuel > 0.0f;
  const float capacity = std::max(_fuelCapacity, 0.0f);
  // Written as a negated comparison so that a NaN also ends as 0; a plain test for less than zero
  // would let it through.
  if (!(_fuel >= 0.0f)) _fuel = 0.0f;
  else if (_fuel > capacity) _fuel = capacity;
  // Compared after the clamp: a tank without capacity never changes state,
  // so refuelling it raises nothing.
  const bool has = _fuel > 0.0f;
  if (has != had) OnEventBool(EEFuel, has);
  return left;
}

float Transport::GetFuelFraction() const { return _fuelCapacity > 0.0f ? _fuel / _fuelCapacity : 0.0f; }

// ---- driver orders ----

void Transport::SetAzimutWanted(float azimut) {
  _azimutWanted = azimut;
  // The azimuth is in radians from the Z axis towards X: 0 gives (0, 0, 1) and a quarter turn
  // gives (1, 0, 0).
  _dirWanted = Vector3P(std::sin(azimut), 0, std::cos(azimut));
  // A direct heading takes over from formation keeping and from a move to a point. Other modes
  // stay, so a vehicle that is backing goes on backing. Afterwards IsDriverFree answers false for
  // the two replaced modes.
  if (_moveMode == VMMFormation || _moveMode == VMMMove) _moveMode = VMMForward;
  _turnMode = VTMAbs;
}

bool Transport::IsDriverFree() const {
  switch (_moveMode) {
  case VMMBack:
  case VMMSlow:
  case VMMForward:
  case VMMFast: return false;
  default: return true;
  }
}

void Transport::SteerToPoint(AIBrain *driver, SteerResult &out, float speedFactor) {
  // Reset first, so every early return leaves the caller with a default result and not with values
  // from an earlier call.
  out = SteerResult();
  if (!driver) return;
  const Vector3P point = driver->GetSteerPoint();
  // A point that is not finite would carry NaN into the engine.
  if (!std::isfinite(point.X()) || !std::isfinite(point.Y()) || !std::isfinite(point.Z())) return;
  Vector3P relative = PositionWorldToModel(point);
  // In reverse the point is mirrored through the vehicle, so the heading is the error of the rear:
  // a point straight behind at (0, 0, -10) becomes (0, 0, 10) and gives heading 0.
  if (speedFactor < 0.0f) relative = -relative;
  out.heading = std::atan2(relative.X(), relative.Z());
  const float distance = point.Distance(GetPosition());
  const float precision = _transportType ? _transportType->GetPrecisionValue() : 0.0f;
  // Speed grows with distance and takes its sign from speedFactor: 100 away at factor 1 asks for
  // 30. Closer than a quarter of the precision it is 0 until the minimum below is applied.
  out.speed = distance >= precision * 0.25f ? 0.3f * speedFactor * distance : 0.0f;
  const float maxSpeed = _transportType ? _transportType->GetMaxSpeed() : 0.0f;
  // The minimum is a 36th of the maximum speed, but at least 1, scaled by the factor: a maximum of
  // 72 with factor 0.5 gives 1. It also replaces the zero from the precision test, so only a
  // factor near zero leaves the engine untouched.
  const float least = std::fabs(speedFactor) * std::max(1.0f, maxSpeed * (1.0f / 36.0f));
  if (std::fabs(out.speed) < least) out.speed = speedFactor < 0.0f ? -least : least;
  if (std::fabs(out.speed) >= 0.01f) EngineOn();
}

void Transport::SetDriverBusy(int32_t mode) {
  AIBrain *driver = DriverBrain();
  // Without a driver brain the mode is not stored either, so the call leaves no trace.
  if (!driver) return;
  _driverBusy = mode;
  const int state = driver->GetState();
  if (mode != LMNone) {
    // A driver already stopping or stopped is left alone, so repeated calls do not restart the
    // stop. Clearing the mode ends only a stop still in progress; a driver already stopped keeps
    // that state.
    if (state != BrainStopping && state != BrainStopped) driver->SetState(BrainStopping);
  } else if (state == BrainStopping) {
    driver->EndStopping();
  }
}

// ---- boarding ----

bool Transport::CanGetInGunner(const Person *person) const {
  TurretContext context;
  return GetPrimaryGunnerTurret(context) && context._turret &&
         CanGetInTurret(context._turret, context._turretType, person);
}

bool Transport::CanGetInCommander(const Person *person) const {
  TurretContext context;
  return GetPrimaryObserverTurret(context) && context._turret &&
         CanGetInTurret(context._turret, context._turretType, person);
}

int Transport::GetCargoCompartments(int index) const {
  return _transportType ? _transportType->GetCargoCompartments(index) : 0;
}

// ---- views ----

int Transport::GetViewLevel(int viewKind) const {
  const LODShape *model = GetShape();
  TurretContext context;
  switch (viewKind) {
  case 1: {
    // The observer's turret type chooses between pilot and cargo view, cargo being the choice when
    // there is no such turret. The gunner level is the last resort.
    const bool pilotView = GetPrimaryObserverTurret(context) && context._turretType &&
                           context._turretType->GunnerUsesPilotView();
    return FindViewLevel(model, pilotView ? PilotViewResolution : CargoViewResolution, GunnerViewResolution);
  }
  case 2:
  case 3: return FindViewLevel(model, PilotViewResolution, CargoViewResolution);
  case 4: {
    if (const int level = FindViewLevel(model, GunnerViewResolution); level >= 0) return level;
    // The result is not needed: a context without a turret type is handled on the next line as
    // pilot view.
    GetPrimaryGunnerTurret(context);
    const bool pilotView = !context._turretType || context._turretType->GunnerUsesPilotView();
    return pilotView ? FindViewLevel(model, PilotViewResolution, CargoViewResolution)
                     : FindViewLevel(model, CargoViewResolution, PilotViewResolution);
  }
  case 5: return FindViewLevel(model, CargoViewResolution, PilotViewResolution);
  default: return -1;
  }
}

bool Transport::ViewShadow(int level, bool enabled, float &diff, float &amb) const {
  diff = amb = 1.0f;
  const LODShape *model = GetShape();
  // Negative levels must be refused here, because FindViewLevel returns -1 for a view the model
  // lacks and the comparisons below would then match it. Both factors stay 1 on this path.
  if (!enabled || !_transportType || !model || level < 0) return false;
  if (level == FindViewLevel(model, CargoViewResolution)) {
    diff = _transportType->GetViewCargoShadowDiff();
    amb = _transportType->GetViewCargoShadowAmb();
    return _transportType->ViewCargoShadow();
  }
  if (level == FindViewLevel(model, PilotViewResolution)) {
    diff = _transportType->GetViewDriverShadowDiff();
    amb = _transportType->GetViewDriverShadowAmb();
    return _transportType->ViewDriverShadow();
  }
  TurretContext context;
  if (level == FindViewLevel(model, GunnerViewResolution) && GetPrimaryGunnerTurret(context) &&
      context._turretType) {
    diff = context._turretType->GetViewGunnerShadowDiff();
    amb = context._turretType->GetViewGunnerShadowAmb();
    return context._turretType->ViewGunnerShadow();
  }
  return false;
}

LODShapeWithShadow *Transport::GetOpticsModel(const Person *person) const {
  if (!person || !_transportType) return nullptr;
  const bool hides = _transportType->HideProxyInCombat();
  // A driver less than half hidden in a type that hides its crew in combat is looking out, so he
  // has no optics model. Turret gunners in the same position get a separate model instead.
  if (person == GetDriver()) return hides && _driverHidden < 0.5f ? nullptr : _transportType->GetDriverOpticsModel();
  TurretContext context;
  if (!FindTurretByGunner(person, context) || !context._turret || !context._turretType) return nullptr;
  // Exactly 0.5 already counts as inside. When the type does not hide its crew, the gunner is
  // never treated as out, whatever the hidden value.
  const bool out = hides && context._turret->GetCrewHidden() < 0.5f;
  return out ? context._turretType->GetGunnerOutOpticsModel() : context._turretType->GetGunnerOpticsModel();
}

PackedColor Transport::GetOpticsColor(const Person *person) const {
  if (person && _transportType) {
    if (person == GetDriver()) return _transportType->GetDriverOpticsColor();
    TurretContext context;
    if (FindTurretByGunner(person, context) && context._turret && context._turretType) {
      const bool out = _transportType->HideProxyInCombat() && context._turret->GetCrewHidden() < 0.5f;
      return out ? context._turretType->GetGunnerOutOpticsColor() : context._turretType->GetGunnerOpticsColor();
    }
  }
  // Reached by anyone who is neither driver nor turret gunner, and when the vehicle has no type.
  return EntityAIFull::GetOpticsColor(person);
}

bool Transport::GetForceOptics(const Person *person, bool external) const {
  if (external || !person || !_transportType) return false;
  if (person == GetDriver()) return _transportType->DriverForceOptics();
  TurretContext context;
  if (!FindTurretByGunner(person, context) || !context._turret || !context._turretType) return false;
  const bool out = _transportType->HideProxyInCombat() && context._turret->GetCrewHidden() < 0.5f;
  return out ? context._turretType->GunnerOutForceOptics() : context._turretType->GunnerForceOptics();
}

// ---- crew proxies ----

namespace {

// The model-space transform of the crew member's proxy at the level; false
// when the member has none there.
bool CrewProxyOf(const Transport &vehicle, const Object *crew, int level, Matrix4P &transform) {
  const TransportType *type = vehicle.Type();
  if (!crew || !type) return false;
  const LevelProxies &proxies = type->GetLevelProxies(level);
  if (crew == vehicle.GetDriver()) {
    if (!proxies.driver.object) return false;
    transform = proxies.driver.transform;
    return true;
  }
  // Proxy index and cargo seat index are the same number, so the order of the proxies decides
  // where each passenger sits. Slots without an object are skipped.
  for (int i = 0; i < proxies.cargo.Size(); ++i)
    if (proxies.cargo[i].object && vehicle.GetCargoMan(i) == crew) {
      transform = proxies.cargo[i].transform;
      return true;
    }
  TurretContext context;
  if (!vehicle.FindTurretByGunner(crew, context) || !context._turret || !context._turretType) return false;
  const GunnerProxyTransform &proxy = context._turretType->GetProxyTransform(level);
  if (!proxy.proxy) return false;
  transform = proxy.transform;
  return true;
}

} // namespace

Matrix4P Transport::GetCrewProxyTransform(const Object *crew) const {
  const LODShape *model = GetShape();
  Matrix4P proxy;
  // A model without levels has no proxies to read.
  if (!model || model->NLevels() <= 0 || !CrewProxyOf(*this, crew, CrewProxyLevel, proxy)) return GetTransform();
  // The proxy is in model space, so it is applied first and the vehicle's transform second;
  // swapping the factors would misplace the crew member.
  return GetTransform() * proxy;
}

Matrix4P Transport::GetCrewProxyInvTransform(const Object *crew) const {
  return GetCrewProxyTransform(crew).InverseGeneral();
}

Vector3P Transport::GetCrewAimPoint() const {
  const LODShape *model = GetShape();
  if (model && model->NLevels() > 0 && _transportType) {
    const Person *target = nullptr;
    Matrix4P proxy = MIdentity;
    const Person *driver = GetDriver();
    const AIBrain *driverBrain = BrainOf(driver);
    const LevelProxies &proxies = _transportType->GetLevelProxies(CrewProxyLevel);
    // The driver is preferred, but only while more than half exposed, alive and with a proxy at
    // this level. Otherwise the turrets are searched for a gunner.
    if (driver && _driverHidden < 0.5f && driverBrain && driverBrain->IsAlive() && proxies.driver.object) {
      target = driver;
      proxy = proxies.driver.transform;
    } else {
      const GunnerProxyTransform *gunnerProxy = nullptr;
      Person *gunner = nullptr;
      GunnerCanBeHit func(&gunnerProxy, &gunner, CrewProxyLevel);
      // The functor reports through the two pointers given to it; both must be filled, since the
      // aim needs the person as well as the place where he sits.
      if (ForEachTurret(func) && gunner && gunnerProxy) {
        target = gunner;
        proxy = gunnerProxy->transform;
      }
    }
    if (target) {
      Vector3P aim;
      target->AimingPositionDefault(aim);
      // The member's own aiming point in its model space, carried through
      // the proxy into the vehicle.
      const Vector3P own = target->GetInvTransform().FastTransform(aim);
      return GetTransform().FastTransform(proxy.FastTransform(own));
    }
  }
  Vector3P aim;
  AimingPositionDefault(aim);
  return aim;
}

// ---- placement ----

void Transport::PlaceOnSurface(Matrix4P &transform) {
  // The vehicle's own rule starts from where the entity stood before.
  const Matrix3P orientation0 = transform.Orientation();
  // Saved along with the orientation before the base call, which may change the transform passed
  // to it.
  const Vector3P position = transform.Position();
  EntityAIFull::PlaceOnSurface(transform);
  const LODShape *model = GetShape();
  Landscape *land = GLandscape;
  // When any of these is missing, the placement made by the base class stands.
  if (!land || !model || !model->LandContactLevel() || !_transportType) return;
  float dX = 0, dZ = 0;
  const float y = land->RoadSurfaceY(position.X(), position.Z(), &dX, &dZ, nullptr, UseObjectsLoad, this);
  const Vector3P surface(position.X(), y, position.Z());
  if (_transportType->HasDriver()) {
    Matrix3P orientation;
    // The up vector is the surface normal built from the slopes: dX = 1, dZ = 0 leans it equally
    // up and towards negative X. The vehicle tilts with the ground and keeps its direction as far
    // as the slope allows.
    orientation.SetUpAndDirection(Vector3P(-dX, 1, -dZ).Normalized(), transform.Direction());
    transform.SetOrientation(orientation);
    // The offset is rotated by the new orientation, so the orientation has to be set first;
    // otherwise the contact point would miss the surface on a slope.
    transform.SetPosition(surface - transform.Rotate(GetLandContactOffset()));
  } else {
    // Without a driver the vehicle keeps the orientation it came with, ignoring the slope, and is
    // raised by its bounding centre.
    transform.SetOrientation(orientation0);
    transform.SetPosition(surface + transform.Rotate(model->_boundingCenter));
  }
}

// ---- other overrides ----

void Transport::OnHitPointDamaged(int hitIndex, Object *killer) {
  // Only a running, undestroyed vehicle raises the alarm. Each further hit sets the end time anew,
  // and the sum is made in 64 bits so that it cannot wrap before the clamp.
  if (!_engineOff && !IsDestroyedAI()) {
    _damageAlarm = true;
    _damageAlarmUntil = Time::Clamped(int64_t(Glob().time) + DamageAlarmMs);
  }
  EntityAIFull::OnHitPointDamaged(hitIndex, killer);
}

Time Transport::GetTimeOfDeath() const {
  if (!_dead) return Time::Never();
  constexpr int64_t ExplosionAheadMs = 60000;
  // The signed difference also covers an explosion time already past, which gives a negative
  // number. With the explosion 30 seconds ahead the earlier of the two times is returned; at a
  // minute or more the base class decides.
  if (int64_t(_explosionTime.Ms()) - int64_t(Glob().time) < ExplosionAheadMs)
    return std::min(GetWhenDestroyed(), _explosionTime);
  return EntityAIFull::GetTimeOfDeath();
}

int Transport::GetPass(int level) const { return IsCameraInside() ? 3 : PassNum(level); }

void Transport::GetForceFeedback(ForceFeedbackValues &values) const {
  float frequency = 1.0f;
  // The call also writes frequency, so it must come before both values are computed.
  const float volume = GetEngineSound(frequency);
  values.values[0] = 50.0f * frequency;
  values.values[1] = frequency > 0.001f ? 0.09f * volume : 0.0f;
}

Vector3P Transport::Friction(const Vector3P &speed) const {
  // Zero at zero speed, so the constant part of the friction does not push a vehicle at rest.
  const auto sign = [](float value) { return value > 0.0f ? 1.0f : value < 0.0f ? -1.0f : 0.0f; };
  const auto term = [&](float v, float square, float linear) {
    return square * v * std::fabs(v) + linear * v + 10.0f * sign(v);
  };
  // The factor is about mass / 1700, so at mass 1700 the coefficients apply unscaled: 10 along Z
  // gives 900 + 1100 + 10 = 2010. The result has the sign of the speed.
  const float factor = GetMass() * 0.00058823527f;
  return Vector3P(factor * term(speed.X(), 10.0f, 20.0f), factor * term(speed.Y(), 7.0f, 20.0f),
                  factor * term(speed.Z(), 9.0f, 110.0f));
}

void Transport::TrackRoleTargets(TargetList &list, AIBrain *unit, int flags, bool forced, float range,
                                 const float (&periods)[3]) {
  TrackTargetList(list, unit, flags, forced, range, periods);
}

void Transport::TrackTargets(TargetList &list, bool forced, const float (&periods)[3]) {
  const EntityAIType *type = GetAIType();
  if (!type) return;
  // Observer, gunner and driver report into the same list in turn, each with the visibility mask
  // of the role; an empty role is skipped. The range is so large that it sets no practical limit.
  if (AIBrain *unit = ObserverBrain()) TrackRoleTargets(list, unit, type->GetCommanderCanSee(), forced, 1e10f, periods);
  if (AIBrain *unit = GunnerBrain()) TrackRoleTargets(list, unit, type->GetGunnerCanSee(), forced, 1e10f, periods);
  if (AIBrain *unit = DriverBrain()) TrackRoleTargets(list, unit, type->GetDriverCanSee(), forced, 1e10f, periods);
}

void Transport::TrackTargetsNear(TargetList &list, float range) {
  const EntityAIType *type = GetAIType();
  if (!type) return;
  // Differs from TrackTargets in the caller's range, in never forcing, and in using these fixed
  // periods.
  const float periods[3] = {1.0f, 1.0f, -1.0f};
  if (AIBrain *unit = ObserverBrain()) TrackRoleTargets(list, unit, type->GetCommanderCanSee(), false, range, periods);
  if (AIBrain *unit = GunnerBrain()) TrackRoleTargets(list, unit, type->GetGunnerCanSee(), false, range, periods);
  if (AIBrain *unit = DriverBrain()) TrackRoleTargets(list, unit, type->GetDriverCanSee(), false, range, periods);
}

int32_t Transport::GetNMType(int32_t messageClass) const {
  return messageClass == NMCUpdateGeneric ? UpdateTransportMessage : EntityAIFull::GetNMType(messageClass);
}

bool Transport::IsInCombatMode() const {
  const AIBrain *driver = DriverBrain();
  if (!driver) return false;
  // Danger that has not yet run out outweighs the combat mode; only after it does the driver's
  // mode decide.
  if (Time(Glob().time) < driver->GetDangerUntil()) return true;
  const int mode = driver->GetCombatMode();
  return mode == CMAware || mode == CMCombat || mode == CMStealth;
}
