#pragma once
// The supply store of an entity whose type gives fuel, repairs, ammunition
// or cargo. It holds the entity's cargo of whole weapons and of magazines
// within the type's capacities; what does not fit goes to the ground in new
// weapon holders. The actions the store offers come with the store's
// content.
#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectId.hpp"

class AbstractWave;
class Action;
class AIBrain;
class EntityAI;
class EntityAIFull;
class Magazine;
class MagazineType;
class NetworkMessageContext;
class TitleEffect;
class WeaponType;
struct UIAction;

class Supply : public SerializeClass {
public:
  // The class of the weapon holders placed on the ground, and the list
  // kind under which a new one is announced to the network.
  static constexpr const char *HolderClass = "WeaponHolder";
  static constexpr int32_t HolderAnnounceList = 6;

  // The store of the entity with the type's initial cargo: the amounts of
  // "transportFuel", "transportRepair" and "transportAmmo", the counts of
  // "TransportWeapons" and full magazines of "TransportMagazines", forced
  // (whatever the capacity, not announced).
  explicit Supply(EntityAI *parent);
  Supply(const Supply &) = delete;
  Supply &operator=(const Supply &) = delete;
  ~Supply() override;

  // The entity the store belongs to; null once detached.
  EntityAI *GetParent() const { return _parent; }
  // Empties the cargo and drops every link to the entity (before the
  // entity lets the store go).
  void Detach();
  // The store's keys inside its subclass "Supply": the amounts
  // ("fuelCargo", "repairCargo", "ammoCargo"), "wasSupplyingPlayer", the
  // served and the reserving entity ("Supplying", "Alloc", each a class
  // holding the entity's "oid") and the request ("action"), then the cargo
  // ("WeaponCargo", the weapon type names, and "MagazineCargo"). An archive
  // of version 0x1xxxx keeps neither the entities nor the request. Saved
  // entities are looked up once the second loading pass runs (every entity
  // is loaded by then); an id that names none reads null. After the second
  // pass a shown cargo counts its model uses again.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // ---- requests (vehicleSupply.cpp) ----
  // A request of the entity to be served with the action. A remote entity
  // is logged ("Remote entity want to supply: %s") and served. While the
  // store is reserved for another entity, a requester whose commander is
  // not the player is refused (false).
  bool Start(EntityAIFull *who, Action *action);
  // Ends the request; a reservation by the served entity ends with it.
  void Stop();
  // The reservation; null for none.
  void SetAllocated(EntityAIFull *who);
  EntityAIFull *GetAllocated() const;
  EntityAIFull *GetSupplying() const;
  Action *GetAction() const { return _action.GetRef(); }
  bool WasRefuelingPlayer() const { return _wasRefuelingPlayer; }

  // Whether the unit's vehicle may be served by the supplier: it has a
  // model and is not the supplier; with checkDistance it is within 40 m of
  // the supply point and within supplyRadius + 1.2 x its horizontal
  // collision radius + 1 of it; then the need (a member of EntityAI, none:
  // no test) is above the threshold.
  static bool IsInRange(EntityAI *unitVehicle, EntityAI *supplier, float (EntityAI::*need)() const, float threshold,
                        bool checkDistance);

  // ---- the step (vehicleSupply.cpp) ----
  // Whether the store still has work under way (a transfer to or from a
  // unit); none until transfers come.
  bool HasPendingWork() const { return _pendingWork; }
  void SetPendingWork(bool pending) { _pendingWork = pending; }
  // One step of deltaT seconds on the owner's machine: the reservation and
  // the served entity are dropped when they move away, the request is
  // served by its kind in amounts per second, and without a request the
  // player's stopped vehicle in range is repaired, refuelled or rearmed.
  void Simulate(EntityAI *parent, float deltaT);
  void Simulate(float deltaT) { Simulate(_parent, deltaT); }
  int GetSteps() const { return _steps; }
  // The title shown for the player while he is served, a class of
  // "CfgCutScenes" (step 4); a null name ends the one shown.
  void ShowTitle(const char *name);
  TitleEffect *GetTitle() const { return _title.GetRef(); }

  // ---- actions (vehicleSupply.cpp) ----
  // The supply actions the unit may choose at the supplier, each at the
  // supply point.
  void GetActions(EntityAI *supplier, AutoArray<UIAction> &actions, AIBrain *unit, bool checkDistance);

  // ---- network (supplyNetwork.cpp) ----
  // The amounts and both entities, in the context's direction. A received
  // amount that is not finite is refused: the store keeps its value and
  // TMBadValue is answered after the other items are read.
  int32_t TransferMsg(NetworkMessageContext &context);
  // 0.001 x the differences of the amounts + 100 for each entity that the
  // message names otherwise.
  float CalculateError(NetworkMessageContext &context) const;

  // ---- cargo ----
  // "Announce" below: a call to the network manager, made only when the
  // change is not forced and the world's scene mode is 0.
  //
  // The room left: the type's "transportMaxWeapons" and
  // "transportMaxMagazines" less what the cargo holds (may be negative).
  int FreeWeaponSpace() const;
  int FreeMagazineSpace() const;
  // Appends the weapon count times; the index of the last entry, -1 when
  // nothing was added (also for a count of 0 or less). Unforced, what does
  // not fit goes one by one into new weapon holders on the ground first,
  // and each entry is announced. When the type shows its cargo
  // ("showWeaponCargo") each entry is a user of the weapon's model.
  int AddWeaponCargo(WeaponType *weapon, int count = 1, bool force = false);
  // Appends the magazine when there is room or forced (announced; a shown
  // cargo makes it a user of its type's "model"): its index. Else it goes
  // into a new weapon holder and -1 is answered.
  int AddMagazineCargo(Magazine *magazine, bool force = false);
  // Count full magazines of the type, as above; unforced, the ones beyond
  // the room go into new weapon holders first. The index of the last one
  // added, -1 for none (also for a count of 0 or less).
  int AddMagazineCargo(MagazineType *type, int count = 1, bool force = false);
  // The first cargo entry of the weapon type goes; false when none.
  bool RemoveWeaponCargo(const WeaponType *weapon);
  // The magazine goes from the cargo; false when it is not there.
  bool RemoveMagazineCargo(const Magazine *magazine);
  // A removal made on another machine: the first magazine of the type name
  // with exactly ammo rounds left goes. An unknown type (no class of
  // "CfgMagazines") logs "Wrong magazine type %s" and makes no type; no such
  // magazine logs "Magazine %s (%d ammo left) not found". Whether one went.
  bool RemoveMagazineCargo(const RString &typeName, int ammo);
  // Releases the model uses of a shown cargo and empties both arrays.
  void ClearCargo();
  // Empty one array each, then DeleteIfEmpty.
  void EmptyWeaponCargo();
  void EmptyMagazineCargo();

  // Whether the cargo holds the weapon type; with a counter, the counter is
  // set to the number of cargo entries of the type.
  bool FindWeapon(const WeaponType *weapon, int *count = nullptr) const;
  // The cargo magazine of the identity; null for none.
  Magazine *FindMagazine(int creator, int id) const;
  // The cargo magazine of the type (by identity, or by name with case
  // ignored) with the most rounds, the first of equals; null when none of
  // them has rounds left. The counter gets the number of those with rounds.
  Magazine *FindFullestMagazine(const MagazineType *type, int *count) const;
  Magazine *FindFullestMagazine(const RString &name, int *count) const;
  // Whether the cargo holds that very magazine.
  bool HasMagazine(const Magazine *magazine) const;

  // ---- take and put (the parent is asserted local) ----
  // The man takes the weapon from the cargo (a remote man through the
  // network manager), announced; then the cargo magazines its muzzles take,
  // in cargo order, while the main (bits 8-11) and small (bits 4-7) slots
  // left hold their slot value. Nothing when the cargo lacks the weapon.
  void TakeWeapon(EntityAIFull *man, WeaponType *weapon, int slots);
  // The man takes the fullest cargo magazine of the type; announced.
  void TakeMagazine(EntityAIFull *man, const MagazineType *type);
  // The person gives the named weapon into the cargo when it can be dropped
  // ("canDrop") and he can give it up; his magazines that no weapon he keeps
  // takes follow when they have rounds left.
  void PutWeapon(EntityAIFull *person, const RString &weaponName);
  // The person gives the magazine of the named type with the fewest rounds
  // that no slot has loaded (else the one with the fewest rounds); an empty
  // one is dropped, not stored.
  void PutMagazine(EntityAIFull *person, const RString &typeName);

  // ---- the hold and the deletion of an emptied holder ----
  // An entity whose type has "forceSupply" exists only for its cargo: once
  // both arrays are empty, nothing holds it and it is local, it is marked
  // for deletion.
  void DeleteIfEmpty();
  // The gear display holds the store while it shows it; the release runs
  // DeleteIfEmpty.
  void AddHold() { ++_holdCount; }
  void ReleaseHold();
  int GetHoldCount() const { return _holdCount; }

  // A new weapon holder ("WeaponHolder") at a free spot near the transform's
  // position takes the weapon or the magazine; false when there is no free
  // spot or the holder has no room, and the item is lost.
  static bool DropIntoNewHolder(const Matrix4P &transform, WeaponType *weapon);
  static bool DropIntoNewHolder(const Matrix4P &transform, Magazine *magazine);

  int GetWeaponCargoSize() const { return _weaponCargo.Size(); }
  WeaponType *GetWeaponCargo(int index) const { return _weaponCargo[index]; }
  int GetMagazineCargoSize() const { return _magazineCargo.Size(); }
  Magazine *GetMagazineCargo(int index) const { return _magazineCargo[index]; }
  const RefArray<WeaponType> &GetWeaponCargo() const { return _weaponCargo; }
  const RefArray<Magazine> &GetMagazineCargo() const { return _magazineCargo; }
  // The fuel, ammunition and repair the store carries for others.
  float GetFuelCargo() const { return _fuelCargo; }
  void SetFuelCargo(float fuel) { _fuelCargo = fuel; }
  float GetAmmoCargo() const { return _ammoCargo; }
  void SetAmmoCargo(float ammo) { _ammoCargo = ammo; }
  float GetRepairCargo() const { return _repairCargo; }
  void SetRepairCargo(float repair) { _repairCargo = repair; }
  // The units that announced that they are being supplied here; the
  // entity's saved state keeps them as "SupplyUnits".
  AutoArray<LLink<AIBrain>> &SuppliedUnits() { return _suppliedUnits; }
  const AutoArray<LLink<AIBrain>> &SuppliedUnits() const { return _suppliedUnits; }

private:
  // Whether the entity's type shows its cargo.
  bool ShowsCargo() const;
  // The served entity and its request are dropped (the title ends).
  void EndRequest();
  // The services of one step; each answers whether it handed out something.
  bool SimulateRequest(EntityAI *parent, float deltaT);
  bool ServeRepair(EntityAIFull *target, float deltaT, bool endOnNone);
  bool ServeRefuel(EntityAIFull *target, float deltaT, bool endOnNone);
  bool ServeRearm(EntityAIFull *target, float deltaT, bool endOnNone);
  // Heal repairs the person by 1; HealSoldier (soldier) sets his damage
  // to 0 and revives his unit.
  void ServeHeal(EntityAI *parent, EntityAIFull *target, bool soldier);
  void RearmPerson(EntityAIFull *person);
  void SimulateAutomatic(EntityAI *parent, float deltaT, bool wasRefueling);
  // Whether changes are announced: not forced and the scene mode 0.
  static bool Announces(bool force);
  // The parent's transform moved to its supply point.
  Matrix4P SupplyTransform() const;
  void CountCargoUses();
  void ReleaseCargoUses();

  EntityAI *_parent;
  RefArray<WeaponType> _weaponCargo;
  RefArray<Magazine> _magazineCargo;
  float _fuelCargo = 0;
  float _ammoCargo = 0;
  float _repairCargo = 0;
  AutoArray<LLink<AIBrain>> _suppliedUnits;
  int _holdCount = 0;

  // The entity served now, the one that reserved the store, the request.
  // (Held as objects: only entities with weapons are ever linked.)
  SoftLink<Object> _supplying;
  SoftLink<Object> _alloc;
  Ref<Action> _action;
  bool _wasRefuelingPlayer = false;
  // The ids of the saved entities, looked up in the second loading pass.
  ObjectId _loadedSupplying;
  ObjectId _loadedAlloc;
  // The title shown for the served player, with its name and sound.
  Ref<TitleEffect> _title;
  RString _titleName;
  Ref<AbstractWave> _titleSound;

  bool _pendingWork = false;
  int _steps = 0;
};
