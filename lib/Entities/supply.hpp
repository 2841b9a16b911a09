#pragma once
// The supply store of an entity whose type gives fuel, repairs, ammunition
// or cargo: the entity it belongs to and the weapons and magazines it
// carries as cargo. The actions it offers come with the store's content.
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/refArray.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/weaponType.hpp"

class EntityAI;

class Supply : public SerializeClass {
public:
  explicit Supply(EntityAI *parent) : _parent(parent) {}
  Supply(const Supply &) = delete;
  Supply &operator=(const Supply &) = delete;
  ~Supply() override = default;

  // The entity the store belongs to; null once detached.
  EntityAI *GetParent() const { return _parent; }
  // Drops every link to the entity (before the entity lets the store go).
  void Detach() { _parent = nullptr; }
  // The store's own keys inside its subclass "Supply": none yet.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override { return LSOK; }

  // ---- cargo ----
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
  void AddWeaponCargo(WeaponType *weapon);
  // A full magazine of the type joins the cargo.
  void AddMagazineCargo(MagazineType *type);
  // The first cargo entry of the weapon type goes; false when none.
  bool RemoveWeaponCargo(const WeaponType *weapon);
  // The magazine goes from the cargo; false when it is not there.
  bool RemoveMagazineCargo(const Magazine *magazine);
  const RefArray<WeaponType> &GetWeaponCargo() const { return _weaponCargo; }
  const RefArray<Magazine> &GetMagazineCargo() const { return _magazineCargo; }

private:
  EntityAI *_parent;
  RefArray<WeaponType> _weaponCargo;
  RefArray<Magazine> _magazineCargo;
};
