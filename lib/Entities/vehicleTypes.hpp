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
#include "lib/Entities/entityAIType.hpp"

// The type classes the factory's tables name. A class fills its slot with
// its constructor when it is linked in; an empty slot falls back to the
// class the factory uses until then.
enum class TypeClassSlot : int {
  Building, Door, Church, Fountain, FlagCarrier, Man, LaserTarget, Thing, VASILights, SeaGull, Invisible,
  Ammo, ProxyWeapon0, ProxyWeapon1, ProxyWeapon2, ProxyInventory, StreetLamp, ProxyCrew, Flag,
  // The crewed vehicles' classes; while one is empty its simulation gives
  // an abstract AI type that cannot be instanced.
  Tank, Car, Motorcycle, Ship, Helicopter, Parachute, Airplane, Count
};
using TypeConstructor = EntityType *(*)(const ParamEntryPtr &cls);
// Answers the constructor the slot held before.
TypeConstructor RegisterTypeConstructor(TypeClassSlot slot, TypeConstructor constructor);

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
  // Lets the bound configuration roots go and binds them again from the
  // global configuration; the types stay.
  void RebindRoots();
  void Clear();
  void Compact();

  Ref<EntityType> FindShape(const char *modelPath);
  Ref<EntityType> FindByShape(const char *modelPath);
  Ref<EntityType> FindByShapeAndSimulation(const char *modelPath, const char *simulation);
  bool Request(const char *name);
  bool RequestShape(const char *modelPath);
  void Preload();
  // The types take the state a new mission starts with; counted until
  // types keep mission state.
  void RefreshMission() { ++_missionRefreshes; }
  int GetMissionRefreshes() const { return _missionRefreshes; }
  // Forgets the types requested while a mission loaded that are still
  // waiting; counted until requests are kept.
  void ClearPendingTypes() { ++_pendingClears; }
  int GetPendingClears() const { return _pendingClears; }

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
  int _missionRefreshes = 0;
  int _pendingClears = 0;
  ParamClassPtr _roots[3];
};

// The one bank of the program; built on first use.
VehicleTypeBank &VehicleTypes();
// The bank when it exists and is not being destroyed; else null.
VehicleTypeBank *VehicleTypesIfAlive();
