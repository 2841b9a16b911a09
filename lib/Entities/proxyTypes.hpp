#pragma once
// The entity types of model proxies: weapon proxies with their kind (or
// their inventory container), crew proxies with their crew position, and
// the entity made for a crew proxy.
#include <cstdint>

#include "lib/Entities/entity.hpp"

extern const ObjectClassToken ProxyCrewClassToken;

class ProxyWeaponType : public EntityType {
public:
  // The inventory containers an "inventoryType" names, by value.
  static constexpr int InventoryPrimaryWeapon = 0, InventorySecondaryWeapon = 1, InventoryRightHand = 2,
                       InventoryLeftHand = 3, InventoryGoggles = 4;
  // The kind an unknown container name gives.
  static constexpr int InventoryNotFound = int(0x80000000u);

  // kind 0 "proxyweapon", 1 "proxysecweapon", 2 "proxyhandgun".
  ProxyWeaponType(const ParamEntryPtr &cls, int kind) : EntityType(cls), _weaponProxyKind(kind) {}
  // The inventory form ("proxyinventoryold"): kind -1.
  explicit ProxyWeaponType(const ParamEntryPtr &cls) : EntityType(cls), _weaponProxyKind(-1) {}

  // The base load, then "inventoryType" (when present) replaces the kind.
  void Load(const ParamEntryPtr &cls, const char *shapeName) override;
  int GetWeaponProxyKind() const override { return _weaponProxyKind; }
  bool IsAbstract() const override { return false; }
  size_t GetMemorySize() const override { return sizeof(*this); }

  // The value of an inventory container name (without case), or
  // InventoryNotFound after the report line.
  static int InventoryContainerByName(const char *name);

protected:
  int _weaponProxyKind;
};

// The inventory container (ProxyWeaponType's Inventory... values 0 to 4)
// a proxy object's type stands for; -1 for every other type and for none.
int InventoryProxyKind(const EntityType *type);

class ProxyCrewType : public EntityType {
public:
  explicit ProxyCrewType(const ParamEntryPtr &cls) : EntityType(cls) {}
  // The base load, then "crewPosition" by member access.
  void Load(const ParamEntryPtr &cls, const char *shapeName) override;
  bool IsAbstract() const override { return false; }
  size_t GetMemorySize() const override { return sizeof(*this); }
  int GetCrewPosition() const { return _crewPosition; }

protected:
  int _crewPosition = 0;
};

// The entity of a crew proxy: the type's model, no object id.
class ProxyCrew : public Entity {
public:
  explicit ProxyCrew(EntityType *type);
  size_t GetClassSize() const override { return sizeof(ProxyCrew); }
  bool IsKindOf(const ObjectClassToken &token) const override;
};
