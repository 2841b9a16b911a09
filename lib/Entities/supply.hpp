#pragma once
// The supply store of an entity whose type gives fuel, repairs, ammunition
// or cargo. It holds the entity's cargo of whole weapons and of magazines;
// the actions the store offers come with the store's content.
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Types/lLinks.hpp"

class AIBrain;
class EntityAI;
class Magazine;
class MagazineType;
class WeaponType;

class Supply : public SerializeClass {
public:
  // The store of the entity with the type's initial cargo: the counts of
  // "TransportWeapons" and full magazines of "TransportMagazines", added
  // whatever the capacity.
  explicit Supply(EntityAI *parent);
  Supply(const Supply &) = delete;
  Supply &operator=(const Supply &) = delete;
  ~Supply() override;

  // The entity the store belongs to; null once detached.
  EntityAI *GetParent() const { return _parent; }
  // Empties the cargo and drops every link to the entity (before the
  // entity lets the store go).
  void Detach();
  // The store's own keys inside its subclass "Supply": none yet.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override { return LSOK; }

  // ---- the step ----
  // Whether the store still has work under way (a transfer to or from a
  // unit); none until transfers come.
  bool HasPendingWork() const { return _pendingWork; }
  void SetPendingWork(bool pending) { _pendingWork = pending; }
  // One step of deltaT seconds; counted until transfers come.
  void Simulate(float deltaT) { ++_steps; }
  int GetSteps() const { return _steps; }

  // ---- cargo ----
  // Appends the weapon count times (whatever the capacity); the index of
  // the last entry, -1 when nothing was added. When the entity's type shows
  // its cargo ("showWeaponCargo") each entry is a user of the weapon's
  // model.
  int AddWeaponCargo(WeaponType *weapon, int count = 1);
  // Appends the magazine (whatever the capacity); its index, -1 for none.
  // A shown cargo makes it a user of its type's "model".
  int AddMagazineCargo(Magazine *magazine);
  // A full magazine of the type joins the cargo.
  void AddMagazineCargo(MagazineType *type);
  // The first cargo entry of the weapon type goes; false when none.
  bool RemoveWeaponCargo(const WeaponType *weapon);
  // The magazine goes from the cargo; false when it is not there.
  bool RemoveMagazineCargo(const Magazine *magazine);
  // Releases the model uses of a shown cargo and empties both arrays.
  void ClearCargo();

  // Whether the cargo holds the weapon type; with a counter, the counter is
  // set to the number of cargo entries of the type.
  bool FindWeapon(const WeaponType *weapon, int *count = nullptr) const;
  // The cargo magazine of the identity; null for none.
  Magazine *FindMagazine(int creator, int id) const;
  // The fullest cargo magazine with rounds of the type name (case ignored)
  // and, with a counter, the number of such.
  Magazine *FindMagazine(const RString &name, int *count) const;
  // Whether the cargo holds that very magazine.
  bool HasMagazine(const Magazine *magazine) const;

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

  EntityAI *_parent;
  RefArray<WeaponType> _weaponCargo;
  RefArray<Magazine> _magazineCargo;
  float _fuelCargo = 0;
  float _ammoCargo = 0;
  float _repairCargo = 0;
  AutoArray<LLink<AIBrain>> _suppliedUnits;

  bool _pendingWork = false;
  int _steps = 0;
};
