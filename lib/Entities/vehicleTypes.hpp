#pragma once
// The bank of entity types by (class name, shape name): live types reached
// through weak links, released types kept in a three-stage cache that gives
// memory back on demand, and the type factory that picks the type class by
// the "simulation" of the class in CfgVehicles, CfgAmmo or CfgNonAIVehicles.
#include <cstdint>

#include "Es/Containers/hashMap.hpp"
#include "Es/Memory/frameStore.hpp"
#include "Es/Memory/freeOnDemand.hpp"
#include "lib/Entities/entity.hpp"

// The abstract base of the AI entity types. Its Load refuses a non-zero
// "scope", so a plain AI type cannot be instanced. It keeps what the types
// derived from it read of it: the number of its reflectors, whether it shows
// its weapon cargo, its kind of destruction and where it gives supplies.
class EntityAIType : public EntityType {
public:
  explicit EntityAIType(const ParamEntryPtr &cls) : EntityType(cls) {}
  void Load(const ParamEntryPtr &cls, const char *shapeName) override;
  // The entity type's model data, then the supply point of the model.
  void InitShape() override;
  size_t GetMemorySize() const override { return sizeof(*this); }

  // The class entries of "Reflectors".
  int GetReflectorCount() const { return _reflectorCount; }
  bool ShowWeaponCargo() const { return _showWeaponCargo; }
  int GetDestructType() const { return _destrType; }
  // Where supplies are given, in model space, and how far they reach.
  const Vector3P &GetSupplyPoint() const { return _supplyPoint; }
  float GetSupplyRadius() const { return _supplyRadius; }
  // Whether entities of the type give supplies: "forceSupply" until the
  // type carries transport and cargo values.
  bool IsSupply() const { return _forceSupply; }
  // The three components of the threat an entity of the type poses (to
  // soft, armoured and air targets) at the distance, scaled by the factor.
  // The components are set by their owner until the vehicle types read
  // them; the distance does not change them yet.
  void GetThreat(float (&out)[3], float distance, float factor) const {
    for (int i = 0; i < 3; ++i) out[i] = _threat[i] * factor;
  }
  void SetThreat(float soft, float armor, float air) {
    _threat[0] = soft;
    _threat[1] = armor;
    _threat[2] = air;
  }

protected:
  int _reflectorCount = 0;
  bool _showWeaponCargo = false;
  bool _forceSupply = false;
  int _destrType = 0;
  Vector3P _supplyPoint{0, 0, 0};
  float _supplyRadius = 1.0f;
  float _threat[3] = {0, 0, 0};
};

// The concrete AI type with nothing added.
class EntityAITypePlain : public EntityAIType {
public:
  using EntityAIType::EntityAIType;
  bool IsAbstract() const override { return false; }
  size_t GetMemorySize() const override { return sizeof(*this); }
};

// The type classes the factory's tables name. A class fills its slot with
// its constructor when it is linked in; an empty slot falls back to the
// class the factory uses until then.
enum class TypeClassSlot : int {
  Building, Door, Church, Fountain, FlagCarrier, Man, LaserTarget, Thing, VASILights, SeaGull, Invisible,
  Ammo, ProxyWeapon0, ProxyWeapon1, ProxyWeapon2, ProxyInventory, StreetLamp, ProxyCrew, Flag, Count
};
using TypeConstructor = EntityType *(*)(const ParamEntryPtr &cls);
void RegisterTypeConstructor(TypeClassSlot slot, TypeConstructor constructor);

// The land class name of a model path: "Land_" and the file title (after the
// last backslash, cut at the first dot) with blanks made '_'.
RString LandClassName(const char *modelPath);

class VehicleTypeBank : public MemoryFreeOnDemandHelper {
public:
  VehicleTypeBank();
  ~VehicleTypeBank() override;

  Ref<EntityType> New(const char *name, const char *shapeName = "");
  Ref<EntityType> FindOrCreate(const char *name, const char *shapeName);
  Ref<EntityType> Create(const char *name, const char *shapeName);
  Ref<EntityType> CreateType(const char *name, const char *shapeName);
  bool Remove(const char *name, const char *shapeName);
  void AddToCache(EntityType *type);
  void Init();
  void Clear();
  void Compact();

  Ref<EntityType> FindShape(const char *modelPath);
  Ref<EntityType> FindByShape(const char *modelPath);
  Ref<EntityType> FindByShapeAndSimulation(const char *modelPath, const char *simulation);
  bool Request(const char *name);
  bool RequestShape(const char *modelPath);
  void Preload();

  // Free-on-demand slots.
  float Priority() const override { return 0.02f; }
  RString GetDebugName() const override { return "VehTypes"; }
  uint32_t MemoryControlled() const override { return uint32_t(_cache.SizeUpTo(2)); }
  uint32_t MemoryControlledRecent() const override { return uint32_t(_cache.SizeUpTo(1)); }
  void AgeRecent() override { _cache.FrameStep(); }
  uint32_t FreeOneItem() override;

  int NLive() const { return _live.NItems(); }
  int NLiveTables() const { return _live.NTables(); }
  // Cumulative count of cached types: 0 stage 0, 1 stages 0 and 1, 2 all.
  int NCached(int upToStage) const { return _cache.CountUpTo(upToStage); }
  // The stage of a cached type (0..2), -1 when it is not cached.
  int CacheStage(const EntityType *type) const;
  // The bound roots: 0 CfgVehicles, 1 CfgAmmo, 2 CfgNonAIVehicles.
  ParamClass *Root(int i) const { return _roots[i].GetPointer(); }

private:
  struct LiveEntry {
    RString key;
    LLink<EntityType> link;
    const char *GetKey() const { return key.Data() ? key.Data() : ""; }
  };
  using LiveMap = MapStringToClass<LiveEntry, AutoArray<LiveEntry>, MapClassTraitsNoCase<LiveEntry>>;
  static RString MakeKey(const char *name, const char *shapeName);
  Ref<EntityType> FindByShapeWith(const char *modelPath, const char *simulation);

  LiveMap _live;
  FrameStoreList<EntityType> _cache;
  ParamClassPtr _roots[3];
};

// The one bank of the program; built on first use.
VehicleTypeBank &VehicleTypes();
// The bank when it exists and is not being destroyed; else null.
VehicleTypeBank *VehicleTypesIfAlive();
