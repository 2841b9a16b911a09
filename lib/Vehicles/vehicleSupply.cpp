// Vehicle supply: the requests a supplier serves (repair, refuel, rearm,
// heal, take and put of weapons and magazines), the automatic service of
// the player's stopped vehicle, the actions a supplier offers a unit, and
// the title shown for the player while he is served. Amounts are handed out
// per second: 10 % of the cost of a full repair, 10 % of the fuel capacity,
// 5 % of the maximal ammunition cost and at most 3000 of ammunition cost.
#include <algorithm>
#include <cmath>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/supply.hpp"
#include "lib/Entities/weaponSlots.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Mission/weaponPool.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/titleEffects.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/soundSystem.hpp"
#include "lib/World/world.hpp"

namespace VehicleSupplySource {
// The assertion that a person takes the magazine he was found room for.
constexpr const char *File = "lib/vehSupply";
constexpr int AddMagazineLine = 0;
constexpr const char *AddMagazine = "index >= 0";
} // namespace VehicleSupplySource

namespace {

// The reach of the supply point: 40 m at most.
constexpr float SupplyMaxDistance2 = 1600.0f;
// A reservation ends beyond 30 m for the player, 100 m for the others.
constexpr float SupplyPlayerAllocDistance2 = 900.0f;
// These limits are squares of metres because they are compared with Distance2 and SquareSize
// results, so a change of range has to be squared as well: 100 m is written 10000.
constexpr float SupplyAllocDistance2 = 10000.0f;
// Two entities part above 2 m/s of relative speed.
constexpr float SupplyPartingSpeed2 = 4.0f;
// The player's vehicle is served automatically below this squared speed.
constexpr float SupplyStillSpeed2 = 0.01f;
// A running engine is refuelled automatically above this need only.
constexpr float SupplyEngineRefuelNeed = 0.02f;
// The shares per second.
constexpr float SupplyRepairRate = 0.1f;
constexpr float SupplyRefuelRate = 0.1f;
// The rates are multiplied by the step's deltaT, so what is handed out does not depend on the
// frame rate. The rearm share and the absolute cap meet at a maximal ammunition cost of 60000,
// where 5 % is 3000 per second; above that cost the cap decides.
constexpr float SupplyRearmRate = 0.05f;
constexpr float SupplyRearmMax = 3000.0f;
// The priority a take action adds by the weapon's slot and its value.
constexpr float SupplyValuePriority = 0.00001f;
// Keeps the value term at 99 * 0.00001 = 0.00099 at most, just under the 0.001 step between two
// slot priorities. The value therefore orders weapons of the same slot and cannot lift a handgun
// past a primary weapon.
constexpr float SupplyMaxValue = 99.0f;
// The class of the titles.
constexpr const char *SupplyTitleClass = "CfgCutScenes";

// A string without data is given as empty text, so the %s of a log line and stricmp get a valid
// pointer.
const char *SupplyText(const RString &text) { return text.Data() ? text.Data() : ""; }

EntityAIFull *SupplyUnitVehicle(const AIBrain *unit) {
  return unit ? CastToEntityAIFull(unit->GetVehicle()) : nullptr;
}

// The supply point is stored in the supplier's model space and is turned into world space with the
// current transform, so it follows a moving supplier. Without a type the model origin is used.
Vector3P SupplyPoint(const EntityAI *supplier) {
  const EntityAIType *type = supplier->GetAIType();
  return supplier->Transform().FastTransform(type ? type->GetSupplyPoint() : Vector3P(0, 0, 0));
}

bool SupplyIsCameraOn(const Object *object) { return GWorld && object && GWorld->GetCameraOn() == object; }

// The priority of a weapon's slot bits: the primary weapon 0.002, else the
// secondary weapon 0.003, else the handgun 0.001, else 0.
float SupplySlotPriority(int slots) {
  // The first matching test wins, so a weapon that carries both the primary and the secondary bit
  // gets 0.002 and not 0.003. Keep this order if slots are added.
  if (slots & WeaponKindPrimary) return 0.002f;
  if (slots & WeaponKindSecondary) return 0.003f;
  if (slots & WeaponKindHandGun) return 0.001f;
  return 0.0f;
}

// A value of 50 adds 0.0005, a value of 500 is clamped to 99 and adds 0.00099, and a negative
// value adds nothing.
float SupplyValueTerm(float value) { return SupplyValuePriority * std::clamp(value, 0.0f, SupplyMaxValue); }

// The slot bits of the first weapon of the state with a muzzle that takes
// the magazine type; 0 for none.
int SupplyMagazineWeaponSlots(const WeaponsState &state, const MagazineType *type) {
  // The walk follows the order in which the weapons are held, so when two weapons accept the same
  // magazine type the earlier one gives the slot bits.
  for (const Ref<WeaponType> &weapon : state.GetWeapons()) {
    if (!weapon) continue;
    for (const Ref<MuzzleType> &muzzle : weapon->GetMuzzles())
      if (muzzle && muzzle->CanUse(type)) return weapon->GetWeaponType();
  }
  return 0;
}

// The main (bits 8-11) and handgun (bits 4-7) slot sizes of a magazine type.
int SupplyMainSlots(const MagazineType *type) { return (type->GetMagazineType() & WeaponKindMagazines) / 0x100; }
// The mask leaves the four bits of the field in place and the division moves them down to a plain
// count: 0x20 gives 2 handgun slots, as 0x300 gives 3 main slots above.
int SupplyHandGunSlots(const MagazineType *type) {
  return (type->GetMagazineType() & WeaponKindHandGunMagazines) / 0x10;
}

bool SupplyTakes(const MuzzleType *muzzle, const MagazineType *type) { return muzzle && muzzle->CanUse(type); }

} // namespace

// ---- requests ----------------------------------------------------------------------------

void Supply::SetAllocated(EntityAIFull *who) { _alloc = who; }
EntityAIFull *Supply::GetAllocated() const { return CastToEntityAIFull(_alloc.GetLink()); }
EntityAIFull *Supply::GetSupplying() const { return CastToEntityAIFull(_supplying.GetLink()); }

// Accepting a request replaces any request already running and leaves the reservation as it is. A
// requester on another machine is only logged, not refused. False means that nothing in the supply
// changed.
bool Supply::Start(EntityAIFull *who, Action *action) {
  // Held from the start, so a refused request releases the action it was
  // handed instead of leaving it to nobody.
  Ref<Action> request(action);
  if (!who) return false;
  if (!who->IsLocal()) LogReportLine("Remote entity want to supply: %s", SupplyText(who->GetDebugName()));
  EntityAIFull *alloc = GetAllocated();
  // A reservation held by somebody else blocks the request unless the requester's commander is the
  // player, who may go ahead of an AI reservation. GetActions applies the same rule when it
  // decides what to offer.
  if (alloc && alloc != who) {
    const AIBrain *commander = who->CommanderUnit();
    if (!commander || !commander->IsPlayer()) return false;
  }
  _supplying = who;
  _action = request;
  return true;
}

void Supply::Stop() {
  // The reservation is dropped only when its holder is the one being served, so another unit's
  // reservation survives. The comparison has to come before _supplying is cleared, or it would no
  // longer see who was served.
  if (_alloc.NotNull() && _alloc.GetLink() == _supplying.GetLink()) _alloc = nullptr;
  _supplying = nullptr;
  _action = nullptr;
}

// Unlike Stop, this keeps the reservation. It also lets the title run out, which is why the timed
// services end through here.
void Supply::EndRequest() {
  _supplying = nullptr;
  _action = nullptr;
  ShowTitle(nullptr);
}

// The need is passed as a member function so that one test serves repair, refuel and the rest; a
// null pointer asks about the range alone. A vehicle is never in range of itself, so crew inside
// the supplier must be handled separately by the caller.
bool Supply::IsInRange(EntityAI *unitVehicle, EntityAI *supplier, float (EntityAI::*need)() const, float threshold,
                       bool checkDistance) {
  if (!unitVehicle || !supplier || !unitVehicle->GetShape() || unitVehicle == supplier) return false;
  if (checkDistance) {
    const float distance2 = unitVehicle->Position().Distance2(SupplyPoint(supplier));
    if (distance2 > SupplyMaxDistance2) return false;
    const EntityAIType *type = supplier->GetAIType();
    // The reach grows with the size of the served vehicle. With a supply radius of 5 m and a
    // collision radius of 3 m it is 5 + 3.6 + 1 = 9.6 m, so a squared distance of 81 passes and
    // one of 100 fails. The 40 m limit above holds whatever the radius.
    const float reach = (type ? type->GetSupplyRadius() : 0.0f) + 1.2f * unitVehicle->GetCollisionRadius() + 1.0f;
    if (reach * reach < distance2) return false;
  }
  return !need || (unitVehicle->*need)() > threshold;
}

// ---- the step ------------------------------------------------------------------------------

void Supply::Simulate(EntityAI *parent, float deltaT) {
  ++_steps;
  if (!parent) return;
  if (EntityAIFull *alloc = GetAllocated()) {
    // The distance is measured between the two positions, not from the supply point. Going too far
    // ends the reservation, and also the running request when the same entity holds both; a
    // request by another entity goes on.
    const float limit = alloc->IsOrCarriesPlayer() ? SupplyPlayerAllocDistance2 : SupplyAllocDistance2;
    if (alloc->Position().Distance2(parent->Position()) > limit) {
      if (_supplying.GetLink() == alloc) {
        _supplying = nullptr;
        _action = nullptr;
      }
      _alloc = nullptr;
    }
  }
  if (EntityAIFull *served = GetSupplying()) {
    // The difference of the two velocities is tested, not the speed of either one, so two vehicles
    // driving side by side stay connected while one pulling away at more than 2 m/s loses the
    // request.
    if ((served->GetSpeed() - parent->GetSpeed()).SquareSize() > SupplyPartingSpeed2) {
      // A soldier riding in the supplier's cargo moves with it.
      const Person *person = CastToPerson(served);
      const AIBrain *unit = person ? person->GetUnit() : nullptr;
      if (!unit || !unit->IsInVehicle() || unit->GetVehicle() != parent) {
        _supplying = nullptr;
        _action = nullptr;
      }
    }
  }
  // The flag is read and cleared before either branch runs, and SimulateAutomatic sets it again
  // while it refuels. It therefore tells about the previous step only, and a step spent on a
  // request breaks the chain.
  const bool wasRefueling = _wasRefuelingPlayer;
  _wasRefuelingPlayer = false;
  if (_supplying.NotNull())
    SimulateRequest(parent, deltaT);
  else
    SimulateAutomatic(parent, deltaT, wasRefueling);
}

// The three timed services share one pattern: work out what is missing, limit it by the cargo and
// by the rate, hand it out and take it from the cargo. The callers enter with a cargo above zero,
// and the minimum keeps it from being overdrawn. endOnNone is true for requests, which must be
// closed when nothing is missing, and false for automatic service, which has no request to close.
bool Supply::ServeRepair(EntityAIFull *target, float deltaT, bool endOnNone) {
  const EntityAIType *type = _parent ? _parent->GetAIType() : nullptr;
  const float cost = type ? type->GetCost() : 0.0f;
  float amount = std::min(target->GetTotalDamage(), 1.0f) * cost;
  // This test also covers a cost of zero, which makes the amount zero, so the division by cost
  // below is never reached with it. Written as a negation, it stops on a NaN too.
  if (!(amount > 0)) {
    if (endOnNone) EndRequest();
    return false;
  }
  // With a cost of 1000, damage of 0.5 and a step of 0.1 s, 500 is missing but the rate allows 0.1
  // * 1000 * 0.1 = 10. Repair then gets 10 / 1000 = 0.01, while the cargo loses 10.
  amount = std::min({amount, _repairCargo, SupplyRepairRate * cost * deltaT});
  target->Repair(amount / cost);
  _repairCargo -= amount;
  return true;
}

bool Supply::ServeRefuel(EntityAIFull *target, float deltaT, bool endOnNone) {
  const EntityAIType *type = target->GetAIType();
  const float capacity = type ? type->GetFuelCapacity() : 0.0f;
  float amount = capacity - target->GetFuel();
  if (!(amount > 0)) {
    if (endOnNone) EndRequest();
    return false;
  }
  // For a capacity of 200 and a step of 0.05 s the rate allows 1 unit of fuel. A nearly full tank
  // takes just the remainder, so the last step does not overfill it.
  amount = std::min({amount, _fuelCargo, SupplyRefuelRate * capacity * deltaT});
  target->Refuel(amount);
  _fuelCargo -= amount;
  return true;
}

bool Supply::ServeRearm(EntityAIFull *target, float deltaT, bool endOnNone) {
  const float maxCost = target->GetMaxAmmoCost();
  float amount = maxCost - target->GetAmmoCost();
  if (!(amount > 0)) {
    if (endOnNone) EndRequest();
    return false;
  }
  // With a maximal cost of 100000 and a step of 0.1 s the share would be 500, but the cap allows
  // 300, so costly loads take longer than the 20 seconds that 5 % per second would need.
  amount = std::min({amount, _ammoCargo, SupplyRearmRate * maxCost * deltaT, SupplyRearmMax * deltaT});
  target->Rearm(amount);
  _ammoCargo -= amount;
  return true;
}

void Supply::ServeHeal(EntityAI *parent, EntityAIFull *target, bool soldier) {
  const EntityAIType *type = parent->GetAIType();
  AIBrain *commander = target->CommanderUnit();
  // Healing is refused unless the supplier's type is an attendant, somebody commands the target
  // and he needs healing. A refusal leaves the reservation in place, whereas a completed healing
  // below releases it.
  if (!type || !type->GetFlag(EntityAIType::FlagAttendant) || !commander || !(target->NeedsHeal() > 0)) {
    EndRequest();
    return;
  }
  Object *person = commander->GetPerson();
  if (!soldier) {
    if (person) person->Repair(1.0f);
  } else if (person) {
    // A person of another machine is healed by his owner.
    if (person->IsLocal())
      person->SetDamage(0.0f);
    else
      person->RequestSetDamage(0.0f);
  }
  // Healing is done in a single step and uses up no cargo, so request and reservation are both
  // cleared at once. This has to happen before the early return, because it applies to both kinds
  // of healing.
  _supplying = nullptr;
  _action = nullptr;
  _alloc = nullptr;
  if (!soldier) return;
  EntityAI *healed = CastToEntityAI(person);
  AIBrain *unit = healed ? healed->CommanderUnit() : nullptr;
  if (unit) unit->SetLifeState(LifeAlive);
  // The group no longer waits for the unit to be healed.
  AIGroup *group = unit ? unit->GetGroup() : nullptr;
  if (group) group->SetWounded(unit, false);
}

// Refills a soldier from the magazine cargo in one pass instead of over time. The caller must
// already know that the entity is a person, since the result of the cast is used unchecked.
void Supply::RearmPerson(EntityAIFull *person) {
  Person *soldier = CastToPerson(person);
  MagazineSlotSummary summary;
  soldier->CountMagazineSlots(summary);
  int freePrimary = summary._freePrimary, freeSecondary = summary._freeSecondary;
  int freeOther = summary._freeOther, freeHandGun = summary._freeHandGun;
  NetworkManager &network = NetworkManager::GetInstance();
  // The loop has no increment of its own: skipped magazines advance the index, while a taken one
  // is removed and its successor moves into its place. The size is read again on every pass
  // because the cargo shrinks and grows inside the loop.
  for (int i = 0; i < _magazineCargo.Size();) {
    Ref<Magazine> magazine = _magazineCargo[i];
    const MagazineType *type = magazine ? magazine->GetType() : nullptr;
    if (!type || magazine->GetAmmo() <= 0) {
      ++i;
      continue;
    }
    // Picks the free-slot counter that this magazine is charged to. Main-slot magazines go to the
    // primary muzzle first, then the secondary, then to any other use the soldier has for them; a
    // magazine without main slots can only be a handgun one. A null pointer means that he has no
    // use for it.
    int *slots = nullptr;
    int size = SupplyMainSlots(type);
    if (size > 0) {
      if (SupplyTakes(summary._primaryMuzzle, type))
        slots = &freePrimary;
      else if (SupplyTakes(summary._secondaryMuzzle, type))
        slots = &freeSecondary;
      else if (soldier->IsMagazineUsable(type))
        slots = &freeOther;
    } else {
      size = SupplyHandGunSlots(type);
      if (size > 0 && SupplyTakes(summary._handGunMuzzle, type)) slots = &freeHandGun;
    }
    // The counters are local copies lowered with every magazine taken. With 3 free primary slots,
    // a magazine of size 2 leaves 1, and a second one of that size is passed over.
    if (!slots || *slots < size) {
      ++i;
      continue;
    }
    RefArray<Magazine> toGive;
    if (!soldier->CheckMagazine(magazine, toGive)) {
      ++i;
      continue;
    }
    *slots -= size;
    // Magazines the soldier must give up to make room go into the cargo before the new one is
    // added to him, so nothing he held is lost.
    for (const Ref<Magazine> &given : toGive) {
      if (!given) continue;
      Ref<Magazine> held = given;
      soldier->RemoveMagazine(held);
      AddMagazineCargo(held.GetRef(), false);
    }
    // The chosen magazine leaves the cargo: the walk stays at its index.
    RemoveMagazineCargo(magazine.GetRef());
    // The type and the ammo are read after the magazine has left the cargo; the local reference
    // taken at the top of the loop keeps it alive until the soldier has it.
    network.RemoveMagazineCargo(_parent, type->GetName(), magazine->GetAmmo());
    const int index = soldier->AddMagazine(magazine);
    if (index < 0)
      FailedAssertion(VehicleSupplySource::File, VehicleSupplySource::AddMagazineLine, VehicleSupplySource::AddMagazine);
  }
  _supplying = nullptr;
  _action = nullptr;
  soldier->AutoReloadAll(false);
  UpdateWeaponsInDisplays();
}

// Returns true only when a timed service handed something out in this step. Healing, taking and
// putting finish within one call and clear the request, while repair, refuel and vehicle rearm
// keep it for the next step. Simulate calls this only with _supplying set, which the first lines
// rely on.
bool Supply::SimulateRequest(EntityAI *parent, float deltaT) {
  Ref<EntityAIFull> target = GetSupplying();
  if (_action.IsNull()) {
    LogReportLine("Supply action on %s - missing action", SupplyText(target->GetDebugName()));
    _supplying = nullptr;
    return false;
  }
  const char *title = nullptr;
  bool served = false;
  switch (_action->GetType()) {
  case ATHeal: ServeHeal(parent, target, false); return false;
  case ATHealSoldier: ServeHeal(parent, target, true); return false;
  case ATRepair:
    // The need is asked of the target first, and ServeRepair then checks the missing amount for
    // itself. Either one can end the request, and an empty cargo ends it as well.
    if (!(_repairCargo > 0) || !(target->NeedsRepair() > 0)) {
      EndRequest();
      return false;
    }
    served = ServeRepair(target, deltaT, true);
    title = "Repair";
    break;
  case ATRefuel:
    if (!(_fuelCargo > 0) || !(target->NeedsRefuel() > 0)) {
      EndRequest();
      return false;
    }
    served = ServeRefuel(target, deltaT, true);
    title = "Refuel";
    break;
  case ATRearm: {
    // The same action has two meanings. A person with a unit is given magazines from the magazine
    // cargo, while anything else is rearmed gradually from the ammunition cost cargo.
    const Person *person = CastToPerson(target);
    if (person && person->GetUnit()) {
      RearmPerson(target);
      return false;
    }
    // Nothing to hand out now: the request waits.
    if (!(_ammoCargo > 0) || !(target->NeedsRearm() > 0)) return false;
    served = ServeRearm(target, deltaT, true);
    title = "Rearm";
    break;
  }
  case ATTakeWeapon:
  case ATTakeDropWeapon:
    // Weapons are moved only on the machine that owns the target. Elsewhere the request is just
    // cleared, so it does not stay open there.
    if (target->IsLocal()) {
      // The action's type number alone does not prove its class. If the cast fails the name stays
      // empty, no weapon is looked up and the request ends without effect.
      const auto *named = dynamic_cast<const ActionWeapon *>(_action.GetRef());
      const RString name = named ? named->GetWeapon() : RString();
      Ref<WeaponType> weapon = name.IsEmpty() ? Ref<WeaponType>() : WeaponTypes().New(name.Data());
      if (weapon && FindWeapon(weapon)) {
        const EntityAIType *type = target->GetAIType();
        TakeWeapon(target, weapon, type ? type->GetWeaponSlots() : 0);
        UpdateWeaponsInDisplays();
      }
    }
    _supplying = nullptr;
    _action = nullptr;
    return false;
  case ATTakeMagazine:
  case ATTakeDropMagazine:
    if (target->IsLocal()) {
      const auto *named = dynamic_cast<const ActionMagazineType *>(_action.GetRef());
      const RString name = named ? named->GetMagazine() : RString();
      // The magazine found shows that the cargo holds one of that name, and only its type is
      // passed on. An unknown name finds nothing and the request is simply cleared.
      if (Magazine *fullest = FindFullestMagazine(name, nullptr)) {
        TakeMagazine(target, fullest->GetType());
        UpdateWeaponsInDisplays();
      }
    }
    _supplying = nullptr;
    _action = nullptr;
    return false;
  case ATDropWeapon:
  case ATPutWeapon: {
    const auto *named = dynamic_cast<const ActionWeapon *>(_action.GetRef());
    if (named) PutWeapon(target, named->GetWeapon());
    _supplying = nullptr;
    _action = nullptr;
    return false;
  }
  case ATDropMagazine:
  case ATPutMagazine: {
    const auto *named = dynamic_cast<const ActionMagazineType *>(_action.GetRef());
    if (named) PutMagazine(target, named->GetMagazine());
    _supplying = nullptr;
    _action = nullptr;
    return false;
  }
  default:
    LogErrorLine("Unsupported action");
    EndRequest();
    return false;
  }
  // The title is asked for again on every step that serves, which is what keeps it on screen, and
  // only while the camera is on the served entity.
  if (served && SupplyIsCameraOn(target)) ShowTitle(title);
  return served;
}

// Serves the vehicle of the brain controlling the camera's object, without any request, while it
// stands almost still: the squared limit of 0.01 means 0.1 m/s. One service runs per step in the
// order repair, refuel, rearm, so fuel waits until the repair is finished.
void Supply::SimulateAutomatic(EntityAI *parent, float deltaT, bool wasRefueling) {
  const char *title = nullptr;
  AIBrain *brain = GWorld ? GWorld->GetControllingBrain(GWorld->GetCameraOn()) : nullptr;
  EntityAIFull *vehicle = SupplyUnitVehicle(brain);
  if (vehicle && vehicle->GetSpeed().SquareSize() < SupplyStillSpeed2 &&
      IsInRange(vehicle, parent, nullptr, 0.0f, true)) {
    const float refuelNeed = vehicle->NeedsRefuel();
    if (_repairCargo > 0 && vehicle->NeedsRepair() > 0) {
      if (ServeRepair(vehicle, deltaT, false)) title = "Repair";
    } else if (_fuelCargo > 0 && refuelNeed > 0 &&
               (!vehicle->IsEngineOn() || refuelNeed > SupplyEngineRefuelNeed || wasRefueling)) {
      if (ServeRefuel(vehicle, deltaT, false)) title = "Refuel";
      _wasRefuelingPlayer = true;
    } else if (_ammoCargo > 0 && vehicle->NeedsRearm() > 0) {
      if (ServeRearm(vehicle, deltaT, false)) title = "Rearm";
    }
  }
  // Called even when nothing was served: a null name lets this supply's own title end and does not
  // touch a title shown by somebody else.
  ShowTitle(title);
}

// ---- the title ------------------------------------------------------------------------------

void Supply::ShowTitle(const char *name) {
  if (!GWorld) return;
  Object *camera = GWorld->GetCameraOn();
  if (!camera) return;
  TitleEffect *shown = GWorld->GetTitleEffect();
  // A new title is created only while none is on screen, so a mission's own title is never
  // replaced. A missing config class or an unsuitable title type leaves the screen as it was.
  if (!shown && name) {
    ParamEntryPtr titles = Pars().FindEntry(SupplyTitleClass);
    ParamEntryPtr cls = titles && titles->IsClass() ? titles->FindEntry(name) : ParamEntryPtr();
    if (!cls || !cls->IsClass()) return;
    ParamEntryPtr kind = cls->FindEntry("titleType");
    const int titleType = kind ? kind->GetInt() : -1;
    if (titleType != TitPlain && titleType != TitPlainDown) return;
    ParamEntryPtr text = cls->FindEntry("title");
    Ref<TitleEffect> effect = CreateTitleEffect(titleType, text ? text->GetValue() : RString());
    if (!effect) return;
    GWorld->SetTitleEffect(effect);
    _title = effect;
    _titleName = name;
    ParamEntryPtr sound = cls->FindEntry("sound");
    SoundPars pars;
    if (sound && sound->IsArray() && LoadSoundPars(pars, *sound) && !pars.name.IsEmpty() && GSoundScene)
      _titleSound = GSoundScene->OpenAndPlay(pars.name.Data(), camera, false, camera->Position(), camera->GetSpeed(),
                                             pars.vol, pars.freq, pars.distance);
    return;
  }
  // Only the title this supply put up may be prolonged or ended, and it is recognised by its
  // pointer. When the service changes, say from Repair to Refuel, the old title is not prolonged
  // and the new one appears once the old one is gone.
  if (!shown || shown != _title.GetRef()) return;
  if (!name) {
    shown->Prolong(-1.0f);
    return;
  }
  if (stricmp(name, SupplyText(_titleName)) == 0) shown->Prolong(1.0f);
}

// ---- actions -------------------------------------------------------------------------------

void Supply::GetActions(EntityAI *supplier, AutoArray<UIAction> &actions, AIBrain *unit, bool checkDistance) {
  if (!unit || !supplier) return;
  EntityAIFull *v = SupplyUnitVehicle(unit);
  if (!v) return;
  if (checkDistance && !v->IsLocal()) return;
  EntityAIFull *alloc = GetAllocated();
  // An AI unit is offered nothing while somebody else holds the reservation. The player still sees
  // the actions, because Start would accept him.
  if (alloc && alloc != v && !unit->IsPlayer()) return;
  if (supplier->GetSupply() != this) return;

  const EntityAIType *type = supplier->GetAIType();
  const Vector3P point = SupplyPoint(supplier);
  // The reference returned points into the actions array and may become invalid with the next add,
  // so it has to be used at once, as is done for the gear action.
  auto add = [&](Action *action, float priority = 0.0f) -> UIAction & {
    UIAction entry(action, point);
    entry.priority += priority;
    return actions[actions.Add(entry)];
  };

  // IsInRange is false for the supplier itself, so a passenger in its cargo is recognised here and
  // may still reach the gear and the cargo below.
  const bool inCargo = v == supplier && unit->IsInCargo();
  const bool inRange = IsInRange(v, supplier, nullptr, 0.0f, checkDistance);
  const bool onFoot = !unit->IsInVehicle();
  const bool supplierIsPerson = CastToPerson(supplier) != nullptr;
  const AIBrain *supplierCommander = supplier->CommanderUnit();
  const bool commanderOnFoot = supplierCommander && !supplierCommander->IsInVehicle();
  Person *person = CastToPerson(unit->GetPerson());

  if (!supplierIsPerson && inRange) {
    if (!onFoot) {
      // A unit in a vehicle is offered rearming from the ammunition cargo, one on foot from the
      // magazine cargo. This mirrors the two ways in which SimulateRequest serves ATRearm.
      if (_ammoCargo > 0 && v->NeedsRearm() > 0)
        add(new ActionBasic(ATRearm, supplier));
    } else if (_magazineCargo.Size() > 0 && person && person->NeedsInfantryRearm() > 0 && type &&
               !type->GetDisplayName().IsEmpty()) {
      add(new ActionBasic(ATRearm, supplier));
    }
    if (_repairCargo > 0 && v->NeedsRepair() > 0) add(new ActionBasic(ATRepair, supplier));
    if (_fuelCargo > 0 && v->NeedsRefuel() > 0) add(new ActionBasic(ATRefuel, supplier));
  }
  if (inRange && type && type->GetFlag(EntityAIType::FlagAttendant) && onFoot && !commanderOnFoot &&
      v->NeedsHeal() > 0)
    add(new ActionBasic(ATHeal, supplier));

  if (!inRange && !inCargo) return;
  if (supplierIsPerson || !type || !type->CanCarryCargo()) return;
  if (!inCargo && (!onFoot || !person || person->IsActionInProgress(2))) return;

  const bool hasCargo = _weaponCargo.Size() > 0 || _magazineCargo.Size() > 0;
  if (WeaponPool::MarkWeaponsEnabled() && !WeaponPool::IsMarkedForCollection(supplier) && hasCargo)
    add(new ActionBasic(type->GetDisplayNameShort().IsEmpty() ? ATMarkWeapon : ATMarkEntity, supplier));

  UIAction &gear = add(new ActionBasic(ATGear, supplier));
  if (inCargo) gear.showWindow = false;
  // From the cargo a unit can get this far without a person, since the test above demands one only
  // from units outside.
  if (!person) return;

  // A direct take is offered only when exactly one item qualifies.
  int qualified = 0;
  Ref<Action> take;
  float takePriority = 0;
  // Several pieces of one weapon count as a single choice: three equal rifles still give a direct
  // take action, while two different ones that he could take do not.
  std::vector<const WeaponType *> seenWeapons;
  for (const Ref<WeaponType> &weapon : _weaponCargo) {
    if (!weapon || std::find(seenWeapons.begin(), seenWeapons.end(), weapon.GetRef()) != seenWeapons.end()) continue;
    seenWeapons.push_back(weapon.GetRef());
    RefArray<WeaponType> toDrop;
    if (!person->CheckWeapon(weapon, toDrop)) continue;
    // A second choice ends the function with no take action at all. The actions added earlier
    // stay, so the gear action remains the way to choose among the cargo.
    if (++qualified > 1) return;
    // The action type tells beforehand whether taking the weapon makes the person drop something:
    // an empty drop list gives the plain take.
    take = new ActionWeapon(toDrop.Size() == 0 ? ATTakeWeapon : ATTakeDropWeapon, supplier, weapon->GetName());
    takePriority = SupplySlotPriority(weapon->GetWeaponType()) + SupplyValueTerm(weapon->GetValue());
  }
  std::vector<const MagazineType *> seenMagazines;
  for (const Ref<Magazine> &magazine : _magazineCargo) {
    const MagazineType *magazineType = magazine ? magazine->GetType() : nullptr;
    // Empty magazines are skipped before their type is noted as seen, so a loaded magazine of the
    // same type later in the cargo still counts.
    if (!magazineType || magazine->GetAmmo() <= 0 ||
        std::find(seenMagazines.begin(), seenMagazines.end(), magazineType) != seenMagazines.end())
      continue;
    seenMagazines.push_back(magazineType);
    if (!person->IsMagazineUsable(magazineType)) continue;
    RefArray<Magazine> toGive;
    if (!person->CheckMagazineType(magazineType, toGive)) continue;
    if (++qualified > 1) return;
    take = new ActionMagazineType(toGive.Size() == 0 ? ATTakeMagazine : ATTakeDropMagazine, supplier,
                                  magazineType->GetName());
    // A magazine is ranked by the weapon that would use it. One that fits the held primary weapon
    // and has a value of 20 gets 0.002 + 0.0002 = 0.0022.
    takePriority = SupplySlotPriority(SupplyMagazineWeaponSlots(person->GetWeaponsState(), magazineType)) +
                   SupplyValueTerm(magazineType->GetValue());
  }
  if (qualified == 1) add(take.GetRef(), takePriority);
}

// ---- the crewed vehicle's answers ----------------------------------------------------------------

namespace {
// Whether some crew member is the given person.
class SupplyFindPerson : public ICrewFunc {
public:
  explicit SupplyFindPerson(const Object *person) : _person(person) {}
  // An empty place is passed over, and the test compares identity, not side or rank.
  bool operator()(Person *person) override { return person && person == _person; }

private:
  const Object *_person;
};
} // namespace

// Simulate uses this answer to choose between the 30 m and the 100 m reservation limit, so a
// vehicle with the player in any crew place is held to the shorter one. The base class is asked
// first, which saves the walk over the crew.
bool Transport::IsOrCarriesPlayer() const {
  if (EntityAI::IsOrCarriesPlayer()) return true;
  const Object *player = GWorld ? GWorld->GetRealPlayer() : nullptr;
  if (!player) return false;
  SupplyFindPerson find(player);
  return ForEachCrew(find);
}

// Both lists must be empty: a unit still ordered in, or one still ordered out, makes the crew
// unsettled.
bool Transport::IsCrewSettled() const { return GetGetInUnits().Size() == 0 && GetGetOutUnits().Size() == 0; }
