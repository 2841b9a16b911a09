// The supply requests of AI entities: start and stop, the reservation of a
// supplier, the AI's notices of units being supplied, and the questions a
// supplier asks of whom it serves (the player, the crew, the needs).
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Entities/weaponSlots.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/World/world.hpp"

namespace {

// The unit states after which a driver may drive on: stopping, stopped.
constexpr int SupplyUnitStopping = 7;
constexpr int SupplyUnitStopped = 9;

// A null entity gives the text "NULL", so the log line for a cleared reservation still names
// something.
RString SupplyEntityName(const EntityAI *entity) { return entity ? entity->GetDebugName() : RString("NULL"); }

// RString::Data() can be null, and a null passed for "%s" is undefined, so log arguments go
// through here.
const char *SupplyText(const RString &text) { return text.Data() ? text.Data() : ""; }

// The vehicle of the unit, or its person on foot, as an entity with weapons.
EntityAIFull *SupplyUnitEntity(const AIBrain *unit) {
  return unit ? CastToEntityAIFull(unit->GetVehicle()) : nullptr;
}

} // namespace

bool EntityAI::StartSupply(EntityAIFull *who, Action *action) {
  if (_supply) return _supply->Start(who, action);
  // No store: the request is refused, and the action it was handed goes.
  Ref<Action> refused(action);
  return false;
}

bool EntityAI::SupplyAction(EntityAI *receiver, Action *action) {
  if (!_supply) return false;
  return StartSupply(CastToEntityAIFull(receiver), action);
}

// The unit's request is made for its vehicle. Without one that is an EntityAIFull the result is
// false and StartSupply isn't reached.
bool EntityAI::StartSupply(AIBrain *unit, Action *action) {
  // Holding a reference for the whole call frees an otherwise unowned action when there is no
  // entity to serve. It also keeps the action alive until the inner call, which may drop its own
  // reference, has returned.
  Ref<Action> request(action);
  EntityAIFull *who = SupplyUnitEntity(unit);
  return who && StartSupply(who, action);
}

void EntityAI::StopSupply() {
  if (_supply) _supply->Stop();
}

// A null "who" clears the reservation. Setting the present holder again returns early, so repeated
// calls add no log lines.
void EntityAI::SetAllocated(EntityAIFull *who) {
  if (!_supply || _supply->GetAllocated() == who) return;
  LogReportLine("%s Allocated for %s", SupplyText(GetDebugName()), SupplyText(SupplyEntityName(who)));
  _supply->SetAllocated(who);
}

void EntityAI::SupplyStarted(AIBrain *unit) {
  if (!_supply || !unit) return;
  LogReportLine("%s SupplyStarted for %s", SupplyText(GetDebugName()), SupplyText(unit->GetDebugName()));
  // This is a reference to the store's own list, so the Add below changes the store. The search
  // keeps a unit listed once, and SupplyFinished relies on that when it deletes a single entry.
  AutoArray<LLink<AIBrain>> &units = _supply->SuppliedUnits();
  for (const LLink<AIBrain> &known : units)
    if (known.GetLink() == unit) return;
  units.Add(LLink<AIBrain>(unit));
}

void EntityAI::SupplyStartedIfAlive(AIBrain *unit) {
  const AIBrain *commander = CommanderUnit();
  if (commander && commander->IsAlive()) SupplyStarted(unit);
}

// Undoes SupplyStarted in a fixed order: the unit's own reservation, its list entry, then a
// reservation left over once the list is empty, and last the driver's state.
void EntityAI::SupplyFinished(AIBrain *unit) {
  if (!_supply || !unit) return;
  LogReportLine("%s SupplyFinished for %s", SupplyText(GetDebugName()), SupplyText(unit->GetDebugName()));
  EntityAIFull *alloc = _supply->GetAllocated();
  // SupplyUnitEntity may return null, and without the first test a null would match an empty
  // reservation and log a release that never happened.
  if (alloc && alloc == SupplyUnitEntity(unit)) {
    LogReportLine("  patch unalloc");
    _supply->SetAllocated(nullptr);
  }
  AutoArray<LLink<AIBrain>> &units = _supply->SuppliedUnits();
  for (int i = 0; i < units.Size(); ++i) {
    if (units[i].GetLink() != unit) continue;
    units.Delete(i);
    break;
  }
  // With nobody left in the list the reservation goes whoever holds it. If A is the sole listed
  // unit and B's vehicle is reserved, finishing A also frees B's reservation.
  if (units.Size() == 0 && _supply->GetAllocated()) {
    LogReportLine("  %s: hard patch unalloc", SupplyText(GetDebugName()));
    _supply->SetAllocated(nullptr);
  }
  if (IsCrewSettled()) {
    // Only states 7 and 9 go back to 0; a driver in state 8, say, keeps it.
    AIBrain *driver = GetDriverBrain();
    if (driver && (driver->GetState() == SupplyUnitStopping || driver->GetState() == SupplyUnitStopped))
      driver->SetState(0);
  }
}

// Compares the entity itself with the real player and looks at no crew; false without a world or a
// player.
bool EntityAI::IsOrCarriesPlayer() const {
  if (!GWorld) return false;
  const Object *player = GWorld->GetRealPlayer();
  return player && player == this;
}

// The need is the total damage of the commander's person, not of this entity, and 0 without a
// commander or person.
float EntityAI::NeedsHeal() const {
  const AIBrain *commander = CommanderUnit();
  const Object *person = commander ? commander->GetPerson() : nullptr;
  return person ? person->GetTotalDamage() : 0.0f;
}

int EntityAI::GetWeaponCargoSize() const { return _supply ? _supply->GetWeaponCargoSize() : 0; }

WeaponType *EntityAI::GetWeaponCargo(int index) const {
  // The size is 0 without a store, so every index is refused then and _supply is not dereferenced
  // while null.
  if (index < 0 || index >= GetWeaponCargoSize()) return nullptr;
  return _supply->GetWeaponCargo(index);
}

int EntityAI::GetMagazineCargoSize() const { return _supply ? _supply->GetMagazineCargoSize() : 0; }

Magazine *EntityAI::GetMagazineCargo(int index) const {
  if (index < 0 || index >= GetMagazineCargoSize()) return nullptr;
  return _supply->GetMagazineCargo(index);
}

void EntityAI::GetSupplyActions(AutoArray<UIAction> &actions, AIBrain *unit, bool strict) {
  if (_supply) _supply->GetActions(this, actions, unit, strict);
}

// Returns the free share of the magazine slots, counting a weapon class only when its muzzle is
// present. With 2 free and 6 used primary slots, 2 free and 2 used handgun slots and no secondary
// muzzle, that is 4 / 12, about 0.33. No slots at all give 0 instead of a division by zero.
float Person::NeedsInfantryRearm() const {
  MagazineSlotSummary summary;
  CountMagazineSlots(summary);
  int free = 0, used = 0;
  if (summary._primaryMuzzle) free += summary._freePrimary, used += summary._usedPrimary;
  if (summary._secondaryMuzzle) free += summary._freeSecondary, used += summary._usedSecondary;
  if (summary._handGunMuzzle) free += summary._freeHandGun, used += summary._usedHandGun;
  const int total = free + used;
  return total > 0 ? float(free) / float(total) : 0.0f;
}
