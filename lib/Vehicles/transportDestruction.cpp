// What happens to a crewed vehicle that is hit, crashes, is destroyed or is
// removed: impact and crash damage to vehicle and crew, the destruction
// with its respawn request, the respawn point among the mission's markers,
// the clean-up before unloading, the crew put out before deletion, and the
// timers a repair resets.
#include <algorithm>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Mission/missionMarkers.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretFunctors.hpp"
#include "lib/World/world.hpp"

namespace {

// The respawn modes that give a position.
constexpr int32_t RespawnInstant = 2, RespawnBase = 3;
// The mission kind of a multiplayer mission.
constexpr int MissionKindNetwork = 0;

// The impact's energy from the speed change.
constexpr float ImpactSquare = 0.024f, ImpactLinear = 0.06f;
constexpr float ImpactVehicleArmor = 0.01f, ImpactVehicleLimit = 0.05f;
constexpr float ImpactCrewShare = 0.5f, ImpactCrewArmor = 0.03f, ImpactCrewLimit = 0.03f;

// The marker names of a side, tried in order after the vehicle's own.
const char *const SideRespawnMarkers[4][2] = {
    {"respawn_vehicle_east", "respawn_east"},
    {"respawn_vehicle_west", "respawn_west"},
    {"respawn_vehicle_guerrila", "respawn_guerrila"},
    {"respawn_vehicle_civilian", "respawn_civilian"},
};

// The gunners of every turret, in walk order.
class CollectGunners : public ITurretFunc {
public:
  bool operator()(EntityAI *, const TurretContext &context) override {
    if (context._turret && context._gunner) found.push_back(context);
    return false;
  }
  std::vector<TurretContext> found;
};

} // namespace

// ---- damage ----

void Transport::CrashDamage(float amount, const Vector3P &position, float radius) {
  if (!IsLocal()) return;
  EntityAI *culprit = GetDriver();
  if (!culprit) culprit = this;
  const float r = radius > 0.0f ? radius : GetRadius();
  const float invArmor = GetAIType() ? GetAIType()->GetInvArmor() : 1.0f;
  DamageResult result;
  HitBy(result, culprit, position, amount * invArmor, r);
  DoDamage(result, culprit, RString());
}

void Transport::ImpactDamage(DamageResult &hit, EntityAI *killer, float impulse, const Vector3P &position) {
  const float v = impulse * GetInvMass();
  const float e = ImpactSquare * v * v + ImpactLinear * v;
  const float invArmor = GetAIType() ? GetAIType()->GetInvArmor() : 1.0f;
  const float damage = (invArmor + ImpactVehicleArmor) * e;
  if (damage > ImpactVehicleLimit) HitBy(hit, killer, position, damage, 0.5f * GetRadius());
  const float crew = ImpactCrewShare * e * (invArmor + ImpactCrewArmor);
  if (crew > ImpactCrewLimit && IsLocal()) DamageCrew(killer, crew, RString());
}

// ---- respawn ----

void Transport::Respawn() {
  if (respawnSide == SideUnknown || respawning) return;
  if (!GWorld || GWorld->GetMode() != MissionKindNetwork) return;
  if (respawnDelay < 0.0f) return;
  NetworkManager &network = NetworkManager::GetInstance();
  Vector3P position;
  switch (network.GetRespawnMode()) {
  case RespawnInstant: position = GetPosition(); break;
  case RespawnBase: position = GetRespawnPosition(); break;
  default: return;
  }
  network.RespawnVehicle(this, position);
  respawning = true;
  network.UpdateObjectNow(this);
}

Vector3P Transport::GetRespawnPosition() const {
  Vector3P position = GetPosition();
  const RString name = GetVarName();
  if (!name.IsEmpty() && FindMarkerPosition((RString("respawn_") + name).Data(), position)) return position;
  if (respawnSide >= 0 && respawnSide < 4)
    for (const char *marker : SideRespawnMarkers[respawnSide])
      if (FindMarkerPosition(marker, position)) return position;
  FindMarkerPosition("respawn", position);
  return position;
}

// ---- destruction ----

void Transport::Destroy(EntityAI *killer, float overkill, float minExplosion, float maxExplosion) {
  // The upkeep asks again on every step after the explosion time: only the
  // first destruction counts the kill and asks for the respawn.
  const bool first = !_destroyedByDestroy;
  if (first) {
    _destroyedByDestroy = true;
    Respawn();
    Killed(killer);
    DestroyEffects(killer, overkill, minExplosion, maxExplosion);
  }
  DamageCrew(killer, overkill, RString());
  for (int i = 0; i < GetHit().Size(); ++i) SetHitPartDamage(killer, i, 1.0f, true);
  _lightOn = false;
  if (GWorld) GWorld->RemoveSensor(this);
  if (!first || !IsReadyToMove()) return;
  if (AIBrain *driver = DriverBrain()) {
    const int state = driver->GetState();
    if (state == BrainStopping || state == BrainStopped) driver->SetState(BrainWait);
  }
}

// ---- clean-up and deletion ----

void Transport::CleanUp() {
  _effCommander = SoftLink<Object>();
  _driver = nullptr;
  CleanUpGunner gunners;
  ForEachTurret(gunners);
  _manCargo.Clear();
  DestroyOpticsEffects();
  EntityAIFull::CleanUp();
  StopSounds();
}

void Transport::PutOutBeforeDelete(Person *person, const TurretContext *turret, DeleteSeat seat) {
  if (!person) return;
  Ref<Person> held = person;
  if (AIBrain *unit = person->GetBrain()) {
    unit->ProcessGetOut(this, false, false, VZero, true);
    if (GWorld && GWorld->GetCameraOnBrain() == unit)
      GWorld->SwitchCameraTo(unit->GetPerson(), NonGunnerCameraType(GWorld->GetCameraType()), false);
    return;
  }
  // A body without a unit is put down at its seat's get-in point, facing
  // away; a camera on the vehicle follows the local player's driver or
  // cargo person out.
  const bool cameraFollows = GWorld && GWorld->GetCameraOn() == this && GWorld->GetPlayerOn() == person;
  switch (seat) {
  case DeleteCommander: GetOutCommander(DeadBodyTransform(GetInPointCommander(person)), true); return;
  case DeleteGunner: GetOutGunner(DeadBodyTransform(GetInPointGunner(person)), true); return;
  case DeleteTurret:
    GetOutTurret(*turret, DeadBodyTransform(GetInPointTurret(turret->_turret, person)), true);
    return;
  case DeleteDriver: GetOutDriver(DeadBodyTransform(GetInPointDriver(person)), false, true); break;
  case DeleteCargo: GetOutCargo(person, DeadBodyTransform(GetInPointCargo(person)), true); break;
  }
  if (cameraFollows) GWorld->SwitchCameraTo(person, NonGunnerCameraType(GWorld->GetCameraType()), false);
}

void Transport::OnDelete() {
  std::vector<const Person *> done;
  const auto handled = [&done](const Person *person) {
    return std::find(done.begin(), done.end(), person) != done.end();
  };
  TurretContext context;
  if (GetPrimaryObserverTurret(context) && context._turret && context._gunner) {
    done.push_back(context._gunner);
    PutOutBeforeDelete(context._gunner, &context, DeleteCommander);
  }
  if (Person *driver = GetDriver()) {
    done.push_back(driver);
    PutOutBeforeDelete(driver, nullptr, DeleteDriver);
  }
  if (GetPrimaryGunnerTurret(context) && context._turret && context._gunner && !handled(context._gunner)) {
    done.push_back(context._gunner);
    PutOutBeforeDelete(context._gunner, &context, DeleteGunner);
  }
  for (int i = 0; i < _manCargo.Size(); ++i)
    if (Person *person = _manCargo[i].GetMan()) {
      done.push_back(person);
      PutOutBeforeDelete(person, nullptr, DeleteCargo);
    }
  // Every other turret's gunner goes too, so that none is left seated in a
  // vehicle being deleted.
  CollectGunners gunners;
  ForEachTurret(gunners);
  for (const TurretContext &turret : gunners.found)
    if (!handled(turret._gunner)) {
      done.push_back(turret._gunner);
      PutOutBeforeDelete(turret._gunner, &turret, DeleteTurret);
    }
  EntityAIFull::OnDelete();
}

// ---- the timers a damage change resets ----

void Transport::AfterTotalDamageChange(float before) {
  const float now = GetTotalDamage();
  if (now < std::min(before, 1.0f)) {
    _crewBailOutTime = Time::Never();
    _explosionTime = Time::Never();
  }
  if (now < 1.0f) _destroyedByDestroy = false;
  if (!CrewMustLeave()) _crewBailOutTime = Time::Never();
}

void Transport::SetDamage(float damage) {
  const float before = GetTotalDamage();
  EntityAIFull::SetDamage(damage);
  AfterTotalDamageChange(before);
}

void Transport::Repair(float amount) {
  const float before = GetTotalDamage();
  EntityAIFull::Repair(amount);
  AfterTotalDamageChange(before);
}

void Transport::RepairAll() {
  const float before = GetTotalDamage();
  EntityAIFull::RepairAll();
  AfterTotalDamageChange(before);
}
