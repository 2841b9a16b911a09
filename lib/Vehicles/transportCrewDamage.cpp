// The answers of a crewed vehicle that depend on its crew (side, cost,
// threat, supply needs, the turret paths, the surface under it), the damage
// it passes on to its crew, and turning the crew in and out.
#include <algorithm>
#include <cmath>

#include "El/Math/random.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretFunctors.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// Combines the state of the driver, the turret crew and the cargo passengers into answers for the
// whole vehicle, and carries damage and hiding back to them. Turret crew are reached through
// functors that write into the caller's variables, while the driver and cargo seats are read
// directly. Damage goes to the vehicle first, then to the crew, and may end by setting the
// bail-out time. Hiding keeps a current and a wanted value; 0.1 is the level above which a person
// counts as hidden.
constexpr const char *RemoteDamageReport = "Canot dammage remote transport %s";

// The depth-first search of nested "Turrets" classes for a true key; the
// nesting is cut where the type load cuts it, so a class that inherits
// itself ends.
bool TurretsHaveKey(const ParamEntryPtr &entry, const char *key, int depth) {
  if (!entry || !entry->IsClass()) return false;
  ParamEntryPtr turrets = entry->FindEntry("Turrets");
  if (!turrets || !turrets->IsClass()) return false;
  for (int i = 0; i < turrets->GetEntryCount(); ++i) {
    ParamEntryPtr turret = turrets->GetEntry(i);
    if (!turret || !turret->IsClass()) continue;
    // The turret's own key is tested before its nested turrets. An entry of that name that is
    // itself a class is passed over, not read as a bool.
    if (ParamEntryPtr value = turret->FindEntry(key); value && !value->IsClass() && value->GetBool()) return true;
    // Depth starts at 0 and the recursion stops at the limit, so a limit of N scans N + 1 levels
    // of turrets.
    if (depth < TurretType::MaxNestingDepth && TurretsHaveKey(turret, key, depth + 1)) return true;
  }
  return false;
}

// A crew member that is not destroyed.
bool Lives(const Person *person) { return person && !person->IsDamageDestroyed(); }

} // namespace

// ---- turrets and paths ----

void Transport::MoveTurrets(const Matrix3P &oldOrientation, const Matrix3P &newOrientation) {
  if (!_transportType) return;
  const RefArray<TurretType> &types = _transportType->GetTurrets();
  // Turrets and types pair up by index; the double bound and the null tests cover lists of
  // different length and empty entries.
  for (int i = 0; i < _turrets.Size() && i < types.Size(); ++i)
    if (_turrets[i] && types[i]) _turrets[i]->Stabilize(*this, *types[i], oldOrientation, newOrientation);
}

bool Transport::TypeHasPrimaryTurret(const ParamEntryPtr &entry, const char *key) {
  return TurretsHaveKey(entry, key, 0);
}

void Transport::CreateNetworkTurrets() {
  for (int i = 0; i < _turrets.Size(); ++i) {
    if (!_turrets[i]) continue;
    // A new path for each top-level turret, starting with its index: turret 2 begins with {2},
    // with nothing left over from turret 1.
    AutoArray<int> path;
    path.Add(i);
    _turrets[i]->ForEachWithPath(*this, path);
  }
}

Person *Transport::GetCommanderPerson() const {
  const AIBrain *brain = GetCommanderBrain();
  return brain ? CastToPerson(brain->GetPerson()) : nullptr;
}

AIBrain *Transport::AssignedGunnerOf() const {
  TurretContext context;
  // GetPrimaryGunnerTurret also answers true for its driver fallback, so it is the test of _turret
  // that tells whether there is a turret to ask.
  return GetPrimaryGunnerTurret(context) && context._turret ? context._turret->GetGunnerAssigned() : nullptr;
}

AIBrain *Transport::AssignedObserverOf() const {
  TurretContext context;
  return GetPrimaryObserverTurret(context) && context._turret ? context._turret->GetGunnerAssigned() : nullptr;
}

bool Transport::IsRemoteControlledByPlayer(const AIBrain *unit) {
  const Object *player = GWorld ? GWorld->GetRealPlayer() : nullptr;
  // The player must be non-null, otherwise a unit with no remote controller would match a world
  // with no player.
  return unit && player && unit->GetRemoteControlled() == player;
}

// Picks the surface with the most touching contacts. With no usable contact, an empty list
// included, the recorded surface becomes null.
void Transport::RecordMainSurface(const AutoArray<SurfaceContact> &contacts) {
  const SurfaceInfo *best = nullptr;
  int bestCount = 0;
  for (int i = 0; i < contacts.Size(); ++i) {
    const SurfaceInfo *surface = contacts[i].surface;
    // Written as a negated comparison so that a NaN depth is dropped along with negative ones.
    if (!surface || !(contacts[i].depth >= 0.0f)) continue;
    int count = 0;
    for (int j = 0; j < contacts.Size(); ++j)
      count += contacts[j].surface == surface && contacts[j].depth >= 0.0f ? 1 : 0;
    // Strictly greater, so on a tie the surface met first wins: contacts A, B, B, A count two each
    // and A is kept.
    if (count > bestCount) best = surface, bestCount = count;
  }
  _surface = best;
}

// ---- side, cost, threat, supply ----

namespace {

bool HasLivingCrew(const Transport &vehicle) {
  if (Lives(vehicle.GetDriver())) return true;
  IsSomeGunner gunner;
  if (vehicle.ForEachTurret(gunner)) return true;
  for (const ManCargoItem &seat : vehicle.GetManCargo())
    if (Lives(seat.GetMan())) return true;
  return false;
}

} // namespace

// The cases run in order of precedence: no living crew, then the commanding person's side, then
// captivity, then the experience limit, and last the entity's usual answer.
int Transport::GetSide() const {
  if (!HasLivingCrew(*this)) return SideCivilian;
  // The entity's usual side, with the vehicle's own side read directly:
  // the target side asks this one.
  if (const EntityAI *person = CommandingPerson()) return person->GetTargetSide();
  const AIBrain *brain = CommanderUnit();
  if (brain && brain->IsCaptive()) return TCivilian;
  if (IsBelowExperienceLimit()) return TEnemy;
  return EntityAIFull::GetTargetSide();
}

// A wreck keeps the base class's answer whoever is still in it; an intact vehicle without living
// crew is civilian.
int Transport::GetTargetSide() const {
  if (!IsDamageDestroyed() && !HasLivingCrew(*this)) return SideCivilian;
  if (IsDamageDestroyed()) return EntityAIFull::GetTargetSide();
  return GetSide();
}

// The vehicle's cost plus the type cost of its occupants. An empty seat or a missing type adds 0,
// and a dead driver or passenger still counts.
float Transport::GetCost() const {
  float cost = EntityAIFull::GetCost();
  const auto typeCost = [](const Person *person) {
    const EntityAIType *type = person ? person->GetAIType() : nullptr;
    return type ? type->GetCost() : 0.0f;
  };
  cost += typeCost(GetDriver());
  GetGunnerCost gunners(&cost);
  ForEachTurret(gunners);
  for (const ManCargoItem &seat : _manCargo) cost += typeCost(seat.GetMan());
  return cost;
}

// Adds the passengers' threat to the vehicle's own; driver and turret crew are not added here.
Vector3P Transport::GetThreat(float distance2, float weight) const {
  Vector3P threat = EntityAIFull::GetThreat(distance2, weight);
  for (const ManCargoItem &seat : _manCargo)
    if (const Person *person = seat.GetMan()) threat += person->GetThreat(distance2, weight);
  return threat;
}

namespace {

// The missing share of a cargo: capacity 1000 with 250 left gives 1 - 0.25 = 0.75. A vehicle
// without a supply counts as full and needs 0. The capacity test also prevents a division by zero
// and rejects NaN.
float CargoNeed(const Transport &vehicle, float capacity, float (Supply::*amount)() const) {
  if (vehicle.IsDamageDestroyed() || !(capacity > 0.0f)) return 0.0f;
  const Supply *supply = vehicle.GetSupply();
  return 1.0f - (supply ? (supply->*amount)() : capacity) / capacity;
}

} // namespace

float Transport::NeedsFuelCargo() const {
  return CargoNeed(*this, _transportType ? _transportType->GetTransportFuel() : 0.0f, &Supply::GetFuelCargo);
}

float Transport::NeedsAmmoCargo() const {
  return CargoNeed(*this, _transportType ? _transportType->GetTransportAmmo() : 0.0f, &Supply::GetAmmoCargo);
}

float Transport::NeedsRepairCargo() const {
  return CargoNeed(*this, _transportType ? _transportType->GetTransportRepair() : 0.0f, &Supply::GetRepairCargo);
}

float Transport::GetAmmoCargo() const { return GetSupply() ? GetSupply()->GetAmmoCargo() : 0.0f; }

float Transport::GetRepairCargo() const { return GetSupply() ? GetSupply()->GetRepairCargo() : 0.0f; }

// ---- crew damage ----

bool Transport::CanBeOperated() const {
  const Person *driver = GetDriver();
  // A driver who has no unit blocks operation unless a driver is assigned; an empty driver's seat
  // does not.
  if (driver && !driver->GetUnit() && !GetDriverAssigned()) return false;
  return CanBeUsed();
}

// Does nothing where the vehicle is not local. The crew is hit after the vehicle itself, and only
// by a positive amount.
void Transport::Damage(EntityAI *shooter, float amount, const RString &ammo, int flags) {
  if (!IsLocal()) return;
  DamageResult result;
  result.total = amount;
  DoDamage(result, shooter, ammo);
  if (amount > 0.0f) DamageCrew(shooter, amount, ammo);
}

// True means the person is destroyed after the hit and local, which tells the caller to report the
// death.
bool Transport::DamageCrewMember(Person *person, EntityAI *shooter, float amount, const RString &ammo) {
  if (!person) return false;
  const float r = GRandGen.NextFloat();
  // Scales the amount to between half and all of it: amount 0.8 with r = 0.25 gives 1.25 x 0.5 x
  // 0.8 = 0.5.
  const float d = (r + 1.0f) * 0.5f * amount;
  // An amount from a peer's message may not be finite: like a negative one
  // it does nothing.
  if (!std::isfinite(d) || d < 0.0f) return false;
  person->HitAtOwnPosition(shooter, d, ammo);
  if (!person->IsDamageDestroyed() || !person->IsLocal()) return false;
  if (GWorld) GWorld->RemoveSensor(person);
  return true;
}

// Hits the cargo from the last seat down, then the driver, then the turret crew, with a separate
// random draw for each cargo passenger and the driver. Walking down means that an entry removed at
// the current index would not shift the seats still to come.
void Transport::DamageCrew(EntityAI *killer, float damage, const RString &ammo) {
  if (!IsLocal()) LogDebugLine(RemoteDamageReport, GetDebugName().Data());
  // Each person is held while it is hit: a death that clears its seat does
  // not free it under the step.
  for (int i = _manCargo.Size() - 1; i >= 0; --i) {
    Ref<Person> person = _manCargo[i].GetMan();
    if (person && DamageCrewMember(person, killer, damage, ammo)) person->ReportDeath(killer);
  }
  if (Ref<Person> driver = GetDriver(); driver && DamageCrewMember(driver, killer, damage, ammo))
    driver->ReportDeath(killer);
  DammageGunner gunners(killer, damage, ammo);
  ForEachTurret(gunners);
  if (!CrewMustLeave()) return;
  const int64_t now = int64_t(Glob().time);
  // A bail-out already due or close enough is kept, so further hits do not keep postponing it. The
  // 64-bit difference cannot overflow when one time is far ahead.
  if (int64_t(_crewBailOutTime.Ms()) - now <= BailOutAheadMs) return;
  // The draw is in seconds: 2.5 becomes 2500 ms from now.
  const double ms = std::nearbyint(1000.0 * double(GRandGen.Gauss(1.5f, 3.0f, 7.0f)));
  // Clamped while still a double, because converting an out-of-range double to an integer is
  // undefined.
  const double at = std::clamp(double(now) + ms, double(INT32_MIN), double(Time::NeverMs));
  _crewBailOutTime = Time::Clamped(int64_t(at));
}

// ---- hiding ----

bool Transport::IsPersonHidden(const Person *person) const {
  // Cargo passengers and strangers are not found in a turret and so are never hidden.
  if (!person) return false;
  if (person == GetDriver()) return _driverHidden > 0.1f;
  TurretContext context;
  return FindTurretByGunner(person, context) && context._turret && context._turret->GetCrewHidden() > 0.1f;
}

// Sets the wanted value, not the current one. The driver's is taken as given; a gunner's is
// ignored when the turret type cannot hide him.
void Transport::SetPersonHiddenWanted(const Person *person, float value) {
  if (!person) return;
  if (person == GetDriver()) {
    _driverHiddenWanted = value;
    return;
  }
  TurretContext context;
  if (FindTurretByGunner(person, context) && context._turret && context._turretType &&
      context._turretType->CanHideGunner())
    context._turret->SetCrewHiddenWanted(value);
}

bool Transport::IsPersonInside(const Object *object) const {
  const Person *person = CastToPerson(object);
  if (!person) return false;
  const bool hides = _transportType && _transportType->HideProxyInCombat();
  // In a vehicle that does not hide its crew in combat the driver is always inside; otherwise a
  // hidden value of 0.05 leaves him outside and 0.2 puts him in.
  if (person == GetDriver()) return !hides || _driverHidden > 0.1f;
  TurretContext context;
  // A gunner whose turret type shows him in the external view is not inside, however far he is
  // hidden.
  if (FindTurretByGunner(person, context) && context._turret && context._turretType)
    return (!hides || context._turret->GetCrewHidden() > 0.1f) && !context._turretType->ViewGunnerInExternal();
  // Anyone else: moving into this vehicle, or riding it.
  if (person->GetHierParentLink() == this && !person->IsMovedIn()) return true;
  const AIBrain *brain = person->GetBrain();
  return brain && brain->GetInVehicle() == this;
}

// Needs a commander, whose combat mode decides for the whole crew.
void Transport::InitCrewHiding() {
  const AIBrain *commander = GetCommanderBrain();
  if (!commander || !_transportType || !_transportType->HideProxyInCombat()) return;
  const bool combat = commander->GetCombatMode() >= CMAware;
  if (Person *driver = GetDriver(); driver && _transportType->HasDriver()) {
    const float hidden = combat || _transportType->ForceHideDriver() ? 1.0f : 0.0f;
    // Current and wanted are set together, so the driver starts in the final state with no
    // transition left to play.
    _driverHidden = _driverHiddenWanted = hidden;
    driver->SwitchAction(GetDriverAction());
    driver->RefreshCrewState();
  }
  HideGunnerFunc gunners(combat);
  ForEachTurret(gunners);
}

// A gunner who is the player, or is controlled by him, is steered by hand. Other living local AI
// gunners copy the commander; the commander himself is left alone, as he sets the example.
void Transport::UpdateGunnerHiding(const TurretContext &context, float deltaT) {
  if (!context._turret || !context._turretType) return;
  Person *gunner = context._gunner;
  AIBrain *unit = gunner ? gunner->GetBrain() : nullptr;
  if (!unit || !unit->IsAlive()) return;
  const Object *player = GWorld ? GWorld->GetRealPlayer() : nullptr;
  if (player) {
    const EntityAI *playerEntity = CastToEntityAI(player);
    if ((playerEntity && playerEntity->GetBrain() == unit) || IsRemoteControlledByPlayer(unit)) {
      ManualGunnerLook(context._turret, deltaT);
      return;
    }
  }
  const AIBrain *commander = GetCommanderBrain();
  if (!unit->IsAILocal() || unit == commander) return;
  const Person *commanderPerson = commander ? CastToPerson(commander->GetPerson()) : nullptr;
  // A dead or missing commander sets no example, so the gunner's wanted value falls to 0 unless
  // his turret type forces hiding.
  const bool example = commander && commander->IsAlive() && IsPersonHidden(commanderPerson);
  SetPersonHiddenWanted(gunner, example || context._turretType->ForceHideGunner() ? 1.0f : 0.0f);
}

void Transport::AdjustSoundForListener(const Person *listener, float &occlusion, float &obstruction,
                                       int mode) const {
  const bool inside = !listener || IsPersonInside(listener);
  // Goes on in two cases: listener inside with a mode other than 1, or outside with mode 1. A null
  // listener counts as inside.
  if (inside == (mode == 1)) return;
  float occ = _transportType ? _transportType->GetOccludeSoundsWhenIn() : 1.0f;
  float obs = _transportType ? _transportType->GetObstructSoundsWhenIn() : 1.0f;
  // Mode 2 puts a floor under both factors: 0.3 and 0.9 become 0.5 and 0.9. The results multiply
  // what the caller passed in, so earlier attenuation is kept.
  if (mode == 2) {
    occ = std::max(occ, 0.5f);
    obs = std::max(obs, 0.8f);
  }
  occlusion *= occ;
  obstruction *= obs;
}
