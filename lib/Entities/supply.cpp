/*
 * Keeps the weapons and magazines stored in an entity, moves them to and from persons, and puts
 * what does not fit into new holders on the ground. Two duties run through all of it: while the
 * parent's type shows its cargo, each stored entry counts one use of its model, and unforced adds
 * are announced over the network outside cutscenes. Removals end in a check that may mark an
 * emptied parent for deletion, unless a hold is set. Saving writes weapons by name; loading takes
 * two passes, with entity links and model uses settled in the second.
 */
#include "lib/Entities/supply.hpp"

#include <cmath>

#include "El/Math/random.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/freePosition.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/titleEffects.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/World/soundSystem.hpp"
#include "lib/World/world.hpp"

namespace SupplySource {
// Source position of the local-parent assertion of the cargo changes.
constexpr const char *File = "lib/supply";
constexpr int LocalLine = 0;
constexpr const char *LocalExpression = "parent->IsLocal()";
// The assertions that a store let go holds no cargo.
constexpr int DestroyLine = 0;
constexpr const char *WeaponsEmpty = "_weaponCargo.Size() == 0";
constexpr const char *MagazinesEmpty = "_magazineCargo.Size() == 0";
// The failed statements of the saved cargo.
constexpr const char *WeaponCargo = "ar.SerializeArray(\"WeaponCargo\", names, 1)";
constexpr const char *MagazineCargo = "ar.Serialize(\"MagazineCargo\", _magazineCargo, 1)";
constexpr const char *FuelCargo = "ar.Serialize(\"fuelCargo\", _fuelCargo, 1, 0)";
constexpr const char *RepairCargo = "ar.Serialize(\"repairCargo\", _repairCargo, 1, 0)";
constexpr const char *AmmoCargo = "ar.Serialize(\"ammoCargo\", _ammoCargo, 1, 0)";
constexpr const char *WasSupplying = "ar.Serialize(\"wasSupplyingPlayer\", _wasRefuelingPlayer, 1, false)";
constexpr const char *Supplying = "SerializeRef(ar, \"Supplying\", _supplying)";
constexpr const char *Alloc = "SerializeRef(ar, \"Alloc\", _alloc)";
constexpr const char *ActionStatement = "ar.Serialize(\"action\", _action, 1)";
} // namespace SupplySource

namespace {

// The class of the holders made for what does not fit, and the list kind
// under which they are announced.
constexpr const char *WeaponHolderClass = Supply::HolderClass;
constexpr int32_t HolderAnnounceList = Supply::HolderAnnounceList;
// The most entries one add makes: counts come from scripts and
// configurations, and a count beyond any real cargo would exhaust memory
// (or, unforced, make as many holders).
constexpr int MaxCargoAddCount = 10000;
// The slot bits of the main and the small slots.
constexpr int CargoMainSlotBits = 0xF00;
constexpr int CargoSmallSlotBits = 0xF0;

// Makes a new object on each call, so every stored magazine has its own ammunition count.
Ref<Magazine> FullCargoMagazine(MagazineType *type) {
  Ref<Magazine> magazine = new Magazine(type);
  magazine->SetAmmo(type->GetMaxAmmo());
  return magazine;
}

// Turns a null text into an empty one, so that it can be printed with %s or compared by stricmp.
const char *CargoText(const RString &text) { return text.Data() ? text.Data() : ""; }

} // namespace

// The parent is set before the cargo is added because the adds ask its type whether model uses are
// counted. The type's cargo is forced in: the capacity is not checked and nothing is announced.
// Without a parent or a type the store starts empty.
Supply::Supply(EntityAI *parent) : _parent(parent) {
  const EntityAIType *type = parent ? parent->GetAIType() : nullptr;
  if (!type) return;
  _fuelCargo = type->GetTransportFuel();
  _repairCargo = type->GetTransportRepair();
  _ammoCargo = type->GetTransportAmmo();
  for (const WeaponCargoItem &item : type->GetTransportWeapons())
    if (item.type) AddWeaponCargo(item.type, item.count, true);
  for (const MagazineCargoItem &item : type->GetTransportMagazines())
    if (item.type) AddMagazineCargo(item.type, item.count, true);
}

Supply::~Supply() {
  // The owner empties the cargo first (Detach); a store let go with cargo
  // would keep the types' model uses counted, so it is emptied here all the
  // same.
  if (_weaponCargo.Size() != 0)
    FailedAssertion(SupplySource::File, SupplySource::DestroyLine, SupplySource::WeaponsEmpty);
  if (_magazineCargo.Size() != 0)
    FailedAssertion(SupplySource::File, SupplySource::DestroyLine, SupplySource::MagazinesEmpty);
  // After Detach both lists are empty and this has nothing left to release.
  ClearCargo();
}

// The cargo goes first: ShowsCargo asks the parent's type, so once the parent is null no model use
// would be released any more.
void Supply::Detach() {
  ClearCargo();
  _parent = nullptr;
}

// Decides whether stored entries count model uses. Adding and removing have to get the same
// answer, or the types' use counts drift apart from the cargo.
bool Supply::ShowsCargo() const {
  const EntityAIType *type = _parent ? _parent->GetAIType() : nullptr;
  return type && type->ShowWeaponCargo();
}

// Forced adds stay silent; the others are announced when there is no world or its scene mode is 0.
bool Supply::Announces(bool force) { return !force && (!GWorld || GWorld->GetSceneMode() == 0); }

// The parent's orientation placed at its type's supply point, which is carried from model to world
// coordinates. The parent must not be null; the callers check that before they drop anything.
Matrix4P Supply::SupplyTransform() const {
  Matrix4P transform = _parent->Transform();
  if (const EntityAIType *type = _parent->GetAIType())
    transform.SetPosition(_parent->Transform().FastTransform(type->GetSupplyPoint()));
  return transform;
}

// Can be negative, since forced adds ignore the capacity: six weapons forced into a store for four
// give -2. Callers that need a count of places clamp it to 0.
int Supply::FreeWeaponSpace() const {
  const EntityAIType *type = _parent ? _parent->GetAIType() : nullptr;
  return (type ? type->GetTransportMaxWeapons() : 0) - _weaponCargo.Size();
}

// Counts magazines, not rounds: a nearly empty one takes as much room as a full one.
int Supply::FreeMagazineSpace() const {
  const EntityAIType *type = _parent ? _parent->GetAIType() : nullptr;
  return (type ? type->GetTransportMaxMagazines() : 0) - _magazineCargo.Size();
}

// ---- adding ----------------------------------------------------------------------------

int Supply::AddWeaponCargo(WeaponType *weapon, int count, bool force) {
  // The count comes from scripts and configurations: none or a negative one
  // adds nothing and drops nothing.
  if (!weapon || count <= 0) return -1;
  // Capped before the room is worked out, so the cap also bounds the number of holders made.
  if (count > MaxCargoAddCount) {
    LogReportLine("Weapon cargo %s: count %d limited to %d", CargoText(weapon->GetName()), count, MaxCargoAddCount);
    count = MaxCargoAddCount;
  }
  if (!force && _parent) {
    // With room for 10, 8 stored and a count of 5, room is 2: three weapons go to holders of their
    // own and count falls to 2 for the loop below. With no room at all the index stays -1.
    const int room = std::max(FreeWeaponSpace(), 0);
    if (count > room) {
      const Matrix4P transform = SupplyTransform();
      for (; count > room; --count) DropIntoNewHolder(transform, weapon);
    }
  }
  // Both answers hold for the whole loop, so they are asked once.
  const bool shown = ShowsCargo();
  const bool announce = Announces(force) && _parent;
  int index = -1;
  for (int i = 0; i < count; ++i) {
    // One use per entry, not per type: three equal weapons count three uses, and each removal
    // gives one back.
    if (shown) weapon->ShapeAddRef();
    index = _weaponCargo.Add(Ref<WeaponType>(weapon));
    if (announce) NetworkManager::GetInstance().AddWeaponCargo(_parent, weapon->GetName());
  }
  return index;
}

// Stores this very magazine with the ammunition it has and returns its index, or drops it into a
// new holder and returns -1. A store without a parent has no limit and takes everything.
int Supply::AddMagazineCargo(Magazine *magazine, bool force) {
  if (!magazine) return -1;
  if (force || !_parent || FreeMagazineSpace() > 0) {
    if (ShowsCargo() && magazine->GetType()) magazine->GetType()->ModelAddRef();
    const int index = _magazineCargo.Add(Ref<Magazine>(magazine));
    if (Announces(force) && _parent) NetworkManager::GetInstance().AddMagazineCargo(_parent, magazine);
    return index;
  }
  // Reached only with a parent, as the branch above takes the case without one; SupplyTransform
  // relies on that.
  DropIntoNewHolder(SupplyTransform(), magazine);
  return -1;
}

int Supply::AddMagazineCargo(MagazineType *type, int count, bool force) {
  if (!type || count <= 0) return -1;
  if (count > MaxCargoAddCount) {
    LogReportLine("Magazine cargo %s: count %d limited to %d", CargoText(type->GetName()), count, MaxCargoAddCount);
    count = MaxCargoAddCount;
  }
  // The surplus is dropped here in one go, so that the supply point's transform is worked out once
  // and not for each magazine.
  if (!force && _parent) {
    const int room = std::max(FreeMagazineSpace(), 0);
    if (count > room) {
      const Matrix4P transform = SupplyTransform();
      for (; count > room; --count) DropIntoNewHolder(transform, FullCargoMagazine(type).GetRef());
    }
  }
  int index = -1;
  // The count now fits or the limit does not apply, so each call takes its storing branch;
  // counting model uses and announcing are left to it.
  for (int i = 0; i < count; ++i) index = AddMagazineCargo(FullCargoMagazine(type).GetRef(), force);
  return index;
}

// ---- removing ----------------------------------------------------------------------------

void Supply::ClearCargo() {
  // The uses are released while the entries are still there to be walked. DeleteIfEmpty is not
  // called, so detaching, destroying and loading can empty the store without marking the parent
  // for deletion.
  ReleaseCargoUses();
  _weaponCargo.Clear();
  _magazineCargo.Clear();
}

// Gives back one model use per entry but leaves the lists alone. The caller has to clear them
// afterwards, or a second call would release the same uses again.
void Supply::ReleaseCargoUses() {
  if (!ShowsCargo()) return;
  for (const Ref<WeaponType> &weapon : _weaponCargo)
    if (weapon) weapon->ShapeRelease();
  for (const Ref<Magazine> &magazine : _magazineCargo)
    if (magazine && magazine->GetType()) magazine->GetType()->ModelRelease();
}

// The counterpart of ReleaseCargoUses, for entries that were put into the lists without being
// counted, as loading does. Calling it for entries already counted would count them twice.
void Supply::CountCargoUses() {
  if (!ShowsCargo()) return;
  for (const Ref<WeaponType> &weapon : _weaponCargo)
    if (weapon) weapon->ShapeAddRef();
  for (const Ref<Magazine> &magazine : _magazineCargo)
    if (magazine && magazine->GetType()) magazine->GetType()->ModelAddRef();
}

// Unlike ClearCargo this can mark the parent for deletion, when no magazines are left either.
void Supply::EmptyWeaponCargo() {
  if (ShowsCargo())
    for (const Ref<WeaponType> &weapon : _weaponCargo)
      if (weapon) weapon->ShapeRelease();
  _weaponCargo.Clear();
  DeleteIfEmpty();
}

void Supply::EmptyMagazineCargo() {
  if (ShowsCargo())
    for (const Ref<Magazine> &magazine : _magazineCargo)
      if (magazine && magazine->GetType()) magazine->GetType()->ModelRelease();
  _magazineCargo.Clear();
  DeleteIfEmpty();
}

// Removes the first entry of this type, so of two equal weapons one stays. Nothing is announced
// here, unlike in AddWeaponCargo; a caller that wants the removal known has to announce it.
bool Supply::RemoveWeaponCargo(const WeaponType *weapon) {
  for (int i = 0; i < _weaponCargo.Size(); ++i) {
    if (_weaponCargo[i].GetRef() != weapon) continue;
    // Has to come before the deletion, after which index i names another entry or none.
    if (ShowsCargo()) _weaponCargo[i]->ShapeRelease();
    _weaponCargo.Delete(i);
    DeleteIfEmpty();
    return true;
  }
  return false;
}

// Looks for the magazine object itself; another one of the same type and ammunition does not
// match.
bool Supply::RemoveMagazineCargo(const Magazine *magazine) {
  for (int i = 0; i < _magazineCargo.Size(); ++i) {
    if (_magazineCargo[i].GetRef() != magazine) continue;
    if (ShowsCargo() && _magazineCargo[i]->GetType()) _magazineCargo[i]->GetType()->ModelRelease();
    _magazineCargo.Delete(i);
    DeleteIfEmpty();
    return true;
  }
  return false;
}

// For callers that know a magazine by its type name and rounds left. Both must match: asked for 7
// rounds, it passes over a magazine with 8. Of several equal ones the first goes.
bool Supply::RemoveMagazineCargo(const RString &typeName, int ammo) {
  // The magazine bank would make a type for any name: the class is looked
  // for first.
  ParamEntryPtr magazines = Pars().FindEntry("CfgMagazines");
  ParamEntryPtr cls = magazines && magazines->IsClass() && typeName.Data() && *typeName.Data()
                          ? magazines->FindEntry(typeName.Data())
                          : ParamEntryPtr();
  if (!cls || !cls->IsClass()) {
    LogReportLine("Wrong magazine type %s", CargoText(typeName));
    return false;
  }
  for (const Ref<Magazine> &magazine : _magazineCargo) {
    if (!magazine || !magazine->GetType() || magazine->GetAmmo() != ammo) continue;
    if (stricmp(CargoText(magazine->GetType()->GetName()), typeName.Data()) != 0) continue;
    // Returns at once, because the removal changes the list this loop is walking.
    return RemoveMagazineCargo(magazine.GetRef());
  }
  LogReportLine("Magazine %s (%d ammo left) not found", CargoText(typeName), ammo);
  return false;
}

// ---- queries -------------------------------------------------------------------------------

bool Supply::FindWeapon(const WeaponType *weapon, int *count) const {
  // Without a count pointer the search stops at the first match; with one it walks the whole cargo
  // and stores the total, 0 included.
  int found = 0;
  for (const Ref<WeaponType> &entry : _weaponCargo) {
    if (entry.GetRef() != weapon) continue;
    if (!count) return true;
    ++found;
  }
  if (count) *count = found;
  return found > 0;
}

// The pair of creator and id names a magazine; neither number is compared alone.
Magazine *Supply::FindMagazine(int creator, int id) const {
  for (const Ref<Magazine> &magazine : _magazineCargo)
    if (magazine && magazine->_creator == creator && magazine->_id == id) return magazine;
  return nullptr;
}

bool Supply::HasMagazine(const Magazine *magazine) const {
  for (const Ref<Magazine> &entry : _magazineCargo)
    if (entry.GetRef() == magazine) return true;
  return false;
}

namespace {
// Finds the matching magazine with the most rounds and counts the matches that are not empty. The
// comparison is strict, so the earlier of two equals wins: rounds of 5, 0, 30 and 30 give a count
// of 3 and the third entry. With empty matches alone the result is null and the count 0. The
// predicate is not called with a null type.
template <class Matches>
Magazine *FullestInCargo(const RefArray<Magazine> &cargo, int *count, Matches matches) {
  Magazine *best = nullptr;
  int found = 0, bestAmmo = 0;
  for (const Ref<Magazine> &magazine : cargo) {
    if (!magazine || !magazine->GetType() || !matches(magazine->GetType())) continue;
    if (magazine->GetAmmo() <= 0) continue;
    ++found;
    if (magazine->GetAmmo() > bestAmmo) {
      bestAmmo = magazine->GetAmmo();
      best = magazine;
    }
  }
  if (count) *count = found;
  return best;
}
} // namespace

Magazine *Supply::FindFullestMagazine(const MagazineType *type, int *count) const {
  return FullestInCargo(_magazineCargo, count, [type](const MagazineType *t) { return t == type; });
}

// Names are compared without regard to case, and a null name is treated as an empty one.
Magazine *Supply::FindFullestMagazine(const RString &name, int *count) const {
  return FullestInCargo(_magazineCargo, count,
                 [&name](const MagazineType *t) { return stricmp(CargoText(t->GetName()), CargoText(name)) == 0; });
}

// ---- take and put ----------------------------------------------------------------------------

void Supply::TakeWeapon(EntityAIFull *man, WeaponType *weapon, int slots) {
  // A weapon that is not in this cargo is refused, so a request that comes after someone else took
  // it changes nothing.
  if (!_parent || !man || !weapon || !FindWeapon(weapon)) return;
  if (!_parent->IsLocal()) FailedAssertion(SupplySource::File, SupplySource::LocalLine, SupplySource::LocalExpression);
  NetworkManager &network = NetworkManager::GetInstance();
  // Asked once and used for the weapon and for all magazines that follow it.
  const bool announce = Announces(false);
  // The store may be deleted with its last item; the weapon and the
  // magazines are held meanwhile.
  Ref<WeaponType> held(weapon);
  // A person simulated on this machine gets the weapon directly; for one of another machine the
  // handover goes through the network.
  if (man->IsLocal()) man->AddWeapon(weapon, _parent);
  else network.ReplaceWeapon(_parent, man, weapon);
  RemoveWeaponCargo(weapon);
  if (announce) network.RemoveWeaponCargo(_parent, weapon->GetName());

  // The slots are used as two budgets, left in their bit positions. Slots of 0x230 give main 0x200
  // and small 0x30; a magazine type that needs 0x10 then fits three times, small falling to 0x20,
  // 0x10 and 0, and the fourth is refused. As needs are masked the same way, plain comparison and
  // subtraction work without shifting.
  int main = slots & CargoMainSlotBits;
  int small = slots & CargoSmallSlotBits;
  for (const Ref<MuzzleType> &muzzle : weapon->GetMuzzles()) {
    if (!muzzle) continue;
    for (const Ref<MagazineType> &type : muzzle->_magazines) {
      if (!type) continue;
      const int needMain = type->GetMagazineType() & CargoMainSlotBits;
      const int needSmall = type->GetMagazineType() & CargoSmallSlotBits;
      // Walked by index: a magazine handed over leaves the cargo, and the
      // next one moves into its place.
      for (int i = 0; i < _magazineCargo.Size();) {
        // Ends the search for this magazine type alone; a later type with a smaller need may still
        // fit.
        if (needMain > main || needSmall > small) break;
        Ref<Magazine> magazine = _magazineCargo[i];
        if (!magazine || magazine->GetType() != type.GetRef()) {
          // The index moves on only past an entry that stays in the cargo.
          ++i;
          continue;
        }
        if (man->IsLocal()) man->AddMagazine(magazine);
        else network.ReplaceMagazine(_parent, man, magazine, true);
        RemoveMagazineCargo(magazine.GetRef());
        // The local reference keeps the magazine alive after its removal, so its type and rounds
        // can still be read here.
        if (announce) network.RemoveMagazineCargo(_parent, type->GetName(), magazine->GetAmmo());
        main -= needMain;
        small -= needSmall;
      }
    }
  }
}

// Hands over the fullest magazine of the type. Empty ones are not found by the search, so a cargo
// with no others of that type gives nothing.
void Supply::TakeMagazine(EntityAIFull *man, const MagazineType *type) {
  if (!_parent || !man) return;
  if (!_parent->IsLocal()) FailedAssertion(SupplySource::File, SupplySource::LocalLine, SupplySource::LocalExpression);
  Ref<Magazine> magazine = FindFullestMagazine(type, nullptr);
  if (!magazine) return;
  NetworkManager &network = NetworkManager::GetInstance();
  const bool announce = Announces(false);
  if (man->IsLocal()) man->AddMagazine(magazine);
  else network.ReplaceMagazine(_parent, man, magazine, false);
  // Removal follows the handover and does not announce itself; the message below does that,
  // reading the magazine through the held reference.
  RemoveMagazineCargo(magazine.GetRef());
  if (announce) network.RemoveMagazineCargo(_parent, magazine->GetType()->GetName(), magazine->GetAmmo());
}

// Moves a weapon from the person into the store. It has to be of a kind that can be dropped, and
// the person has to allow its removal; otherwise nothing changes.
void Supply::PutWeapon(EntityAIFull *person, const RString &weaponName) {
  if (!_parent || !person || !weaponName.Data() || !*weaponName.Data()) return;
  Ref<WeaponType> weapon = WeaponTypes().New(weaponName.Data());
  if (!weapon || !weapon->CanDrop() || !person->CheckWeaponRemoval(weapon)) return;
  person->RemoveWeapon(weapon);
  // Unforced, so a full store passes the weapon on to a holder on the ground.
  AddWeaponCargo(weapon, 1, false);
  // The magazines no weapon he keeps can take follow the weapon.
  const WeaponsState &state = person->GetWeaponsState();
  // A copy, because RemoveMagazine changes the person's own list during the walk.
  const RefArray<Magazine> magazines = state.GetMagazines();
  for (const Ref<Magazine> &magazine : magazines) {
    if (!magazine) continue;
    bool usable = false;
    // The weapon put away has already left the person, so it no longer makes its magazines usable.
    // If it were removed after this loop, they would all stay behind.
    for (const Ref<WeaponType> &kept : state.GetWeapons()) {
      if (!kept) continue;
      for (const Ref<MuzzleType> &muzzle : kept->GetMuzzles())
        if (muzzle && muzzle->CanUse(magazine->GetType())) usable = true;
    }
    if (usable) continue;
    person->RemoveMagazine(magazine);
    // An empty magazine is taken from the person all the same, but not stored.
    if (magazine->GetAmmo() > 0) AddMagazineCargo(magazine.GetRef(), false);
  }
}

// Gives away the least useful magazine of the type: the one with the fewest rounds among those not
// loaded in a weapon, and a loaded one only when there is no other. With 3 rounds loaded and spare
// magazines of 10 and 20, the one with 10 goes.
void Supply::PutMagazine(EntityAIFull *person, const RString &typeName) {
  if (!_parent || !person || !typeName.Data() || !*typeName.Data()) return;
  Ref<MagazineType> type = MagazineTypes().New(typeName.Data());
  if (!type) return;
  const WeaponsState &state = person->GetWeaponsState();
  // Loaded means that one of the person's slots refers to this same object.
  auto loaded = [&state](const Magazine *magazine) {
    for (int i = 0; i < state.CountSlots(); ++i)
      if (state.GetSlot(i)._magazine.GetRef() == magazine) return true;
    return false;
  };
  Magazine *unloaded = nullptr;
  Magazine *any = nullptr;
  for (const Ref<Magazine> &magazine : state.GetMagazines()) {
    if (!magazine || magazine->GetType() != type.GetRef()) continue;
    if (!any || magazine->GetAmmo() < any->GetAmmo()) any = magazine;
    if (!loaded(magazine) && (!unloaded || magazine->GetAmmo() < unloaded->GetAmmo())) unloaded = magazine;
  }
  // Held by a reference, since the person's own may be the last one and is given up two lines
  // below.
  Ref<Magazine> chosen = unloaded ? unloaded : any;
  if (!chosen) return;
  person->RemoveMagazine(chosen);
  // An empty magazine is dropped, not stored.
  if (chosen->GetAmmo() > 0) AddMagazineCargo(chosen.GetRef(), false);
}

// ---- the hold and deletion ---------------------------------------------------------------

void Supply::DeleteIfEmpty() {
  // Deletion needs four things: no hold, a parent simulated on this machine, a type with
  // ForceSupply, and both lists empty. Other stores may stand empty.
  if (!_parent || _holdCount != 0 || !_parent->IsLocal()) return;
  const EntityAIType *type = _parent->GetAIType();
  if (!type || !type->ForceSupply()) return;
  if (_weaponCargo.Size() == 0 && _magazineCargo.Size() == 0) _parent->SetDelete();
}

// An emptied store is not deleted while held, so the check is made up for here. The guard keeps an
// unmatched release from taking the count below zero, which would block deletion for good.
void Supply::ReleaseHold() {
  if (_holdCount > 0) --_holdCount;
  DeleteIfEmpty();
}

// ---- weapon holders on the ground ----------------------------------------------------------

namespace {

// Whether no object of kind 1 or 8 with a model in the 3 x 3 squares around
// the point reaches it with its horizontal collision radius (at least 1).
bool IsFreeHolderSpot(const Landscape &land, const Vector3P &point) {
  const int range = land.GetLandRange();
  // Rounded down rather than towards zero, so a point just outside the map at -0.5 squares falls
  // into square -1 and not into 0.
  const int x0 = int(std::floor(point.X() * land.GetInvLandGrid()));
  const int z0 = int(std::floor(point.Z() * land.GetInvLandGrid()));
  for (int z = z0 - 1; z <= z0 + 1; ++z) {
    for (int x = x0 - 1; x <= x0 + 1; ++x) {
      // Squares off the map hold no objects to ask for and are passed over.
      if (x < 0 || z < 0 || x >= range || z >= range) continue;
      const ObjectListUsed list = const_cast<Landscape &>(land).UseObjects(x, z);
      for (int i = 0; i < list.Size(); ++i) {
        const Object *object = list[i];
        if (!object || !object->GetShape()) continue;
        const uint8_t kind = object->GetObjectType();
        if (kind != Object::Primary && kind != Object::TypeVehicle) continue;
        // The minimum of 1 keeps small objects from being covered. Offsets of 0.8 in both
        // directions give 1.28, which is free of a radius of 1; height plays no part.
        const float radius = std::max(object->GetCollisionRadius(), 1.0f);
        const float dx = object->Position().X() - point.X();
        const float dz = object->Position().Z() - point.Z();
        if (dx * dx + dz * dz < radius * radius) return false;
      }
    }
  }
  return true;
}

// A free spot near the position, at the surface height; false for none.
bool FindFreeHolderSpot(Vector3P &position) {
  // Works on a copy: the caller's position is written only when a spot is found.
  Vector3P found = position;
  if (!FindFreePosition(found)) return false;
  Landscape *land = GLandscape;
  if (!land) {
    position = found;
    return true;
  }
  found[1] = land->SurfaceY(found.X(), found.Z());
  if (IsFreeHolderSpot(*land, found)) {
    position = found;
    return true;
  }
  // The pattern's spacing: a third of a thirty-second of the land grid.
  const float spacing = land->GetLandGrid() / 32.0f / 3.0f;
  // Nine points around the spot just refused, its centre among them. A land grid of 48 gives a
  // spacing of 0.5, so the corners lie about 0.7 away. The first free point wins, and each gets
  // its own surface height.
  for (int i = -1; i <= 1; ++i) {
    for (int j = -1; j <= 1; ++j) {
      Vector3P point(found.X() + float(i) * spacing, 0, found.Z() + float(j) * spacing);
      point[1] = land->SurfaceY(point.X(), point.Z());
      if (!IsFreeHolderSpot(*land, point)) continue;
      position = point;
      return true;
    }
  }
  return false;
}

// A new holder at a free spot near the transform, raised its init event;
// null when there is no spot or no holder could be made.
Ref<EntityAI> NewWeaponHolder(const Matrix4P &transform) {
  // The holder returned is not in the world yet; the caller inserts it through PlaceWeaponHolder
  // once it knows that the item fits.
  Vector3P position = transform.Position();
  if (!FindFreeHolderSpot(position) || !GWorld) return Ref<EntityAI>();
  // Up is the world's up, the heading a random turn about it.
  Matrix4P frame;
  frame.SetRotationY(2.0f * 3.14159265f * GRandGen.NextFloat());
  frame.SetPosition(position);
  Ref<Entity> made = GWorld->NewVehicleWithID(WeaponHolderClass);
  Ref<EntityAI> holder(dynamic_cast<EntityAI *>(made.GetRef()));
  if (!holder) return holder;
  // Placed before its init event, so that handlers of the event find it where it will stand.
  holder->SetTransform(frame);
  holder->OnEventThis(EEInit);
  return holder;
}

// Into the world and announced, unless a cutscene runs.
void PlaceWeaponHolder(EntityAI *holder) {
  // Needs the world, which is there whenever NewWeaponHolder has returned a holder.
  GWorld->InsertEntity(holder);
  if (GWorld->GetSceneMode() == 0)
    NetworkManager::GetInstance().CreateVehicle(holder, HolderAnnounceList, RString(), -1);
}

} // namespace

bool Supply::DropIntoNewHolder(const Matrix4P &transform, WeaponType *weapon) {
  Ref<EntityAI> holder = NewWeaponHolder(transform);
  if (!holder) return false;
  Supply *supply = holder->GetSupply();
  // Room for at least one is required before the unforced add below. Without this check a holder
  // with no capacity would drop the weapon into another new holder, and so on without end.
  if (!supply || supply->FreeWeaponSpace() <= 0) {
    LogReportLine("WeaponHolder has no space for weapon");
    return false;
  }
  // The holder is announced before its cargo: the add sends a message that names the holder as its
  // parent.
  PlaceWeaponHolder(holder);
  supply->AddWeaponCargo(weapon, 1, false);
  return true;
}

// Works as for a weapon, with the magazine capacity. The magazine object itself moves over, so its
// rounds are kept.
bool Supply::DropIntoNewHolder(const Matrix4P &transform, Magazine *magazine) {
  Ref<EntityAI> holder = NewWeaponHolder(transform);
  if (!holder) return false;
  Supply *supply = holder->GetSupply();
  if (!supply || supply->FreeMagazineSpace() <= 0) {
    LogReportLine("WeaponHolder has no space for magazine");
    return false;
  }
  PlaceWeaponHolder(holder);
  supply->AddMagazineCargo(magazine, false);
  return true;
}

// ---- the saved cargo -----------------------------------------------------------------------

namespace {

// A link as a class of the key holding the entity's "oid"; nothing for a
// null link. Loading keeps the id (null for a missing class): the entity is
// looked up once every entity is loaded.
LSError SupplySerializeRef(ParamArchive &ar, const char *key, SoftLink<Object> &link, ObjectId &loaded,
                           const char *statement) {
  if (ar.IsSaving()) {
    Object *entity = link.GetLink();
    if (!entity) return LSOK;
    ParamArchive sub;
    if (!ar.OpenSubclass(key, sub)) return LSStructure;
    ObjectId id = entity->GetObjectIdRaw();
    PAR_CHECK_AS(id.Serialize(sub, "oid", 1), statement);
    return LSOK;
  }
  // Only the first loading pass reads the id; the second leaves both the id and the link alone.
  if (ar.GetPass() != 1) return LSOK;
  // Cleared before the class is looked for, so that a missing one leaves no link from before the
  // load.
  loaded = ObjectId();
  link = nullptr;
  ParamArchive sub;
  if (!ar.HasMember(key) || !ar.OpenSubclass(key, sub)) return LSOK;
  PAR_CHECK_AS(loaded.Serialize(sub, "oid", 1), statement);
  return LSOK;
}

// The loaded id's entity when it is one with full weapons; null when no
// object has the id (or it is null).
EntityAIFull *SupplyResolveRef(const ObjectId &id) {
  // Runs in the second pass, as the first may read the id before the entity it names exists. An
  // object of another class gives null as well.
  if (id.IsNull() || !GWorld) return nullptr;
  SoftLink<Object> object = GWorld->FindObject(id);
  return dynamic_cast<EntityAIFull *>(object.GetLink());
}

} // namespace

// Saving runs through once, loading twice. The first pass reads the amounts, the ids of the linked
// entities and the weapons; the second turns the ids into links and counts the model uses.
LSError Supply::Serialize(ParamArchive &ar) {
  const bool firstPass = ar.IsLoading() && ar.GetPass() == 1;
  const bool secondPass = ar.IsLoading() && ar.GetPass() == 2;
  PAR_CHECK_AS(ar.Serialize("fuelCargo", _fuelCargo, 1, 0.0f), SupplySource::FuelCargo);
  PAR_CHECK_AS(ar.Serialize("repairCargo", _repairCargo, 1, 0.0f), SupplySource::RepairCargo);
  PAR_CHECK_AS(ar.Serialize("ammoCargo", _ammoCargo, 1, 0.0f), SupplySource::AmmoCargo);
  PAR_CHECK_AS(ar.Serialize("wasSupplyingPlayer", _wasRefuelingPlayer, 1, false), SupplySource::WasSupplying);
  // A reduced archive (version 0x1xxxx) keeps no request.
  if ((ar.GetArVersion() & ~0xFFFF) != 0x10000) {
    // The test looks at the upper half of the version: 0x10007 is masked to 0x10000 and skips this
    // block, 0x20007 to 0x20000 and enters it.
    PAR_CHECK(SupplySerializeRef(ar, "Supplying", _supplying, _loadedSupplying, SupplySource::Supplying));
    PAR_CHECK(SupplySerializeRef(ar, "Alloc", _alloc, _loadedAlloc, SupplySource::Alloc));
    PAR_CHECK_AS(SerializeAction(ar, "action", _action, 1), SupplySource::ActionStatement);
    if (secondPass) {
      _supplying = SupplyResolveRef(_loadedSupplying);
      _alloc = SupplyResolveRef(_loadedAlloc);
      // The ids have served their purpose and are cleared, so that they are not resolved again.
      _loadedSupplying = ObjectId();
      _loadedAlloc = ObjectId();
    }
  }
  AutoArray<RString> names;
  if (ar.IsSaving())
    for (const Ref<WeaponType> &weapon : _weaponCargo) names.Add(weapon ? weapon->GetName() : RString());
  // A load replaces the cargo the store was made with; its model uses are
  // counted once the second pass is through.
  if (firstPass) ClearCargo();
  // Weapons are written by name, since their types are shared and are fetched from the type bank
  // again on loading.
  PAR_CHECK_AS(ar.SerializeArray("WeaponCargo", names, 1), SupplySource::WeaponCargo);
  if (firstPass) {
    for (const RString &name : names) {
      if (!name.Data() || !*name.Data()) continue;
      Ref<WeaponType> weapon = WeaponTypes().New(name.Data());
      // Added to the list directly and not through AddWeaponCargo, which would count a model use
      // now, check the capacity and might drop or announce the weapon. A name that yields no type
      // is left out.
      if (weapon) _weaponCargo.Add(weapon);
    }
  }
  PAR_CHECK_AS(ar.Serialize("MagazineCargo", _magazineCargo, 1), SupplySource::MagazineCargo);
  // Once per load, after both lists are filled; this pairs with the release that every later
  // removal makes.
  if (secondPass) CountCargoUses();
  return LSOK;
}
