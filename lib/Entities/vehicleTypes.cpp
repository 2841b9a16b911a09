/*
 * Builds entity types from configuration classes and hands the same object out again while it is
 * alive or cached. A request goes through New to FindOrCreate, which tries the live map, then the
 * cache, and only then Create, where CreateType chooses a class from the root that has the name,
 * the simulation and the constructor slots. The shape lookups turn a model path into a class name
 * and use the same route. The configuration roots must be bound by Init before any configured name
 * can be found, and constructors must fill their slots before the types that need them are built.
 */
#include "lib/Entities/vehicleTypes.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "El/Common/perfLog.hpp"
#include "El/FileServer/fileServer.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/World/soundSystem.hpp"

namespace {

// The table is a local static, so it exists even when another source file registers a constructor
// during its own static initialisation. It starts all null. The index is not checked, so Count
// must not be passed.
TypeConstructor &Slot(TypeClassSlot slot) {
  static TypeConstructor slots[int(TypeClassSlot::Count)] = {};
  return slots[int(slot)];
}

// A row ties a lower-case simulation name to a constructor slot and to the class built when that
// slot gives none.
struct SimulationRow {
  const char *simulation;
  // The slot of the later class; Count for the classes built here.
  TypeClassSlot slot;
  // Built while the slot is empty (or always, for slot Count).
  enum Fallback { AIPlain, AIAbstract, Plain, PlainNoProxy, Base, NoType } fallback;
};

using Row = SimulationRow;
// Count lies one past the end of the slot table, so a row with this value must be recognised
// before Slot is called.
constexpr TypeClassSlot None = TypeClassSlot::Count;

// CfgVehicles: an empty slot gives a plain AI type, except "seagull", whose
// class derives from EntityType, and the crewed vehicles, which stay
// abstract until their classes fill their slots.
const SimulationRow VehicleRows[] = {
    {"house", TypeClassSlot::Building, Row::AIPlain}, {"breakablehouseanimated", TypeClassSlot::Building, Row::AIPlain},
    {"door", TypeClassSlot::Door, Row::AIPlain}, {"church", TypeClassSlot::Church, Row::AIPlain},
    {"fountain", TypeClassSlot::Fountain, Row::AIPlain}, {"flagcarrier", TypeClassSlot::FlagCarrier, Row::AIPlain},
    {"tank", TypeClassSlot::Tank, Row::AIAbstract}, {"zsu", None, Row::AIAbstract},
    {"car", TypeClassSlot::Car, Row::AIAbstract}, {"motorcycle", TypeClassSlot::Motorcycle, Row::AIAbstract},
    {"ship", TypeClassSlot::Ship, Row::AIAbstract},
    {"soldierold", TypeClassSlot::Man, Row::AIPlain}, {"soldier", TypeClassSlot::Man, Row::AIPlain},
    {"helicopter", TypeClassSlot::Helicopter, Row::AIAbstract},
    {"parachute", TypeClassSlot::Parachute, Row::AIAbstract}, {"airplane", TypeClassSlot::Airplane, Row::AIAbstract},
    {"lasertarget", TypeClassSlot::LaserTarget, Row::AIPlain}, {"thing", TypeClassSlot::Thing, Row::AIPlain},
    {"breakablehousepart", TypeClassSlot::Thing, Row::AIPlain},
    {"breakablehouseanimatedpart", TypeClassSlot::Thing, Row::AIPlain},
    {"thingeffect", TypeClassSlot::Thing, Row::AIPlain}, {"fire", TypeClassSlot::Building, Row::AIPlain},
    {"vasi", TypeClassSlot::VASILights, Row::AIPlain}, {"seagull", TypeClassSlot::SeaGull, Row::Plain},
    {"camera", None, Row::Plain}, {"camconstruct", None, Row::Plain},
    {"invisible", TypeClassSlot::Invisible, Row::AIPlain},
};

// CfgNonAIVehicles: an empty slot gives a plain type.
const SimulationRow NonAIRows[] = {
    {"proxyweapon", TypeClassSlot::ProxyWeapon0, Row::Plain}, {"proxysecweapon", TypeClassSlot::ProxyWeapon1, Row::Plain},
    {"proxyhandgun", TypeClassSlot::ProxyWeapon2, Row::Plain},
    {"proxyinventoryold", TypeClassSlot::ProxyInventory, Row::Plain},
    {"streetlamp", TypeClassSlot::StreetLamp, Row::Plain}, {"proxycrew", TypeClassSlot::ProxyCrew, Row::Plain},
    {"flag", TypeClassSlot::Flag, Row::Plain}, {"detector", TypeClassSlot::Flag, Row::Plain},
    {"detectorflag", TypeClassSlot::Flag, Row::Plain}, {"mark", None, Row::Plain}, {"objview", None, Row::Plain},
    {"camera", None, Row::Plain}, {"camconstruct", None, Row::Plain}, {"seagull", TypeClassSlot::SeaGull, Row::Plain},
    {"alwaysshow", None, Row::Plain}, {"alwayshide", None, Row::Plain}, {"maverickweapon", None, Row::PlainNoProxy},
    {"scud", None, Row::Plain}, {"temp", None, Row::Plain}, {"smoke", None, Row::Plain}, {"track", None, Row::Plain},
    {"smokesource", None, Row::Plain}, {"destructioneffects", None, Row::Plain},
    {"objectdestructed", None, Row::Plain}, {"explosion", None, Row::Plain}, {"crater", None, Row::Plain},
    {"crateronvehicle", None, Row::Plain}, {"slop", None, Row::Plain}, {"dynamicsound", None, Row::Plain},
    {"soundonvehicle", None, Row::Plain}, {"lightpoint", None, Row::Plain}, {"thunderbolt", None, Row::Plain},
    {"editcursor", None, Row::Plain}, {"road", None, Row::NoType},
};

// The comparison is case-sensitive and the tables are in lower case, so callers pass a name that
// went through LowerSimulation. Null means the simulation has no row, which is different from a
// row whose result is null.
template <size_t N>
const SimulationRow *FindRow(const SimulationRow (&rows)[N], const char *simulation) {
  for (const SimulationRow &row : rows)
    if (strcmp(row.simulation, simulation) == 0) return &row;
  return nullptr;
}

// A filled slot wins over the row's fallback. "tank" with an empty slot gives an EntityAIType, and
// the registered class once the slot is filled; "zsu" has no slot and gives EntityAIType either
// way.
EntityType *Build(const SimulationRow &row, const ParamEntryPtr &cls) {
  if (row.slot != None && Slot(row.slot)) return Slot(row.slot)(cls);
  switch (row.fallback) {
  case Row::AIPlain: return new EntityAITypePlain(cls);
  case Row::AIAbstract: return new EntityAIType(cls);
  case Row::Plain: return new EntityPlainType(cls);
  case Row::PlainNoProxy: return new EntityPlainTypeNoProxy(cls);
  case Row::Base: return new EntityType(cls);
  // A "road" class is known but has no type: CreateType passes the null on without the report an
  // unknown simulation gets.
  case Row::NoType: return nullptr;
  }
  return nullptr;
}

// The class of that name in the root, or a null reference.
ParamEntryPtr RootClass(ParamClass *root, const char *name) {
  if (!root) return ParamEntryPtr();
  ParamEntryPtr entry = root->FindEntry(name);
  if (!entry || !entry->IsClass()) return ParamEntryPtr();
  return entry;
}

RString LowerSimulation(const ParamEntryPtr &cls) {
  RString sim = MemberText(cls, "simulation");
  sim.Lower();
  return sim;
}

// Banks alive: the program's own, and temporary ones (a preview mission's)
// whose end must not make the program's bank look gone.
int GBanksAlive = 0;

} // namespace

// Types already built keep their class; the change reaches only later builds. Passing null empties
// the slot and brings the row's fallback back.
TypeConstructor RegisterTypeConstructor(TypeClassSlot slot, TypeConstructor constructor) {
  const TypeConstructor previous = Slot(slot);
  Slot(slot) = constructor;
  return previous;
}

namespace {
// Writes the land class name of the model path, with its terminator, when it
// fits capacity bytes; the name's length either way.
size_t WriteLandClassName(const char *modelPath, char *out, size_t capacity) {
  const char *title = strrchr(modelPath, '\\');
  title = title ? title + 1 : modelPath;
  const size_t n = strcspn(title, ".");
  // Six is the five letters of the prefix plus the terminator. When the name does not fit, nothing
  // is written and only the returned length tells the caller.
  if (out && n + 6 <= capacity) {
    memcpy(out, "Land_", 5);
    for (size_t i = 0; i < n; ++i) out[5 + i] = title[i] == ' ' ? '_' : title[i];
    out[5 + n] = 0;
  }
  // The terminator is not counted: "data\my house.p3d" has an eight-letter title and gives 13 for
  // "Land_my_house".
  return n + 5;
}
} // namespace

RString LandClassName(const char *modelPath) {
  // The first call only measures. The second may use one byte more than the string's size, because
  // the string keeps room for its terminator there.
  std::string name(WriteLandClassName(modelPath, nullptr, 0), '\0');
  WriteLandClassName(modelPath, name.data(), name.size() + 1);
  return RString(name.c_str());
}

VehicleTypeBank::VehicleTypeBank() { ++GBanksAlive; }

// The count drops before the cached types are deleted, so when this is the last bank,
// VehicleTypesIfAlive already answers null to code that runs during their destruction.
VehicleTypeBank::~VehicleTypeBank() {
  --GBanksAlive;
  _cache.Clear();
}

// The newline keeps the pairs "ab", "c" and "a", "bc" apart. FindOrCreate builds its lookup key in
// the same layout, so both must change together.
RString VehicleTypeBank::MakeKey(const char *name, const char *shapeName) {
  std::string key = name ? name : "";
  key += '\n';
  key += shapeName ? shapeName : "";
  return RString(key.c_str());
}

// A null or empty name gives null. FindOrCreate does not check its arguments, so a null shape name
// is replaced here.
Ref<EntityType> VehicleTypeBank::New(const char *name, const char *shapeName) {
  if (!name || !*name) return nullptr;
  return FindOrCreate(name, shapeName ? shapeName : "");
}

Ref<EntityType> VehicleTypeBank::FindOrCreate(const char *name, const char *shapeName) {
  // The lookup key is built in a reused buffer; a string is made only for
  // an entry that is added.
  static std::string lookup;
  // The buffer is finished with once Find returns, so a nested request made while a type loads may
  // overwrite it.
  lookup.assign(name);
  lookup += '\n';
  lookup += shapeName;
  LiveEntry &entry = _live.Find(lookup.c_str());
  // An entry can outlive its type, since the link is weak. An entry with a dead link counts as a
  // miss and the search goes on to the cache.
  if (LiveMap::NotNull(entry) && entry.link.NotNull()) return entry.link.GetLink();
  for (int stage = 0; stage < FrameStoreList<EntityType>::Ages; ++stage) {
    const TListBidir<EntityType, 1> &list = _cache.List(stage);
    for (EntityType *type = list.Last(); type; type = list.Prev(type)) {
      // Both parts are compared without case, as the live map does, so a type is found under the
      // same spellings in either place.
      if (stricmp(type->GetName().Data(), name) != 0 || stricmp(type->GetShapeKey().Data(), shapeName) != 0) continue;
      _live.Add(LiveEntry{MakeKey(name, shapeName), LLink<EntityType>(type)});
      // The type must leave the cache before it is handed out, because FreeOneItem deletes
      // whatever the cache gives it without looking for references.
      _cache.Remove(type);
      return type;
    }
  }
  return Create(name, shapeName);
}

// Does not look for an existing type; FindOrCreate does that first. A failed build is not
// recorded, so an unknown name is searched in the roots again on each request.
Ref<EntityType> VehicleTypeBank::Create(const char *name, const char *shapeName) {
  Ref<EntityType> type = CreateType(name, shapeName);
  if (type) _live.Add(LiveEntry{MakeKey(name, shapeName), LLink<EntityType>(type)});
  return type;
}

Ref<EntityType> VehicleTypeBank::CreateType(const char *name, const char *shapeName) {
  PROFILE_SCOPE(vtCre, "other");
  // Internal types have no configuration class, so they skip the roots and the Load call at the
  // end.
  if (name[0] == '#') {
    EntityInternalType *type = new EntityInternalType;
    type->InitInternal(name, shapeName);
    return type;
  }
  Ref<EntityType> type;
  // The roots are tried in a fixed order, so a class in CfgVehicles hides one of the same name in
  // CfgAmmo or CfgNonAIVehicles.
  if (ParamEntryPtr cls = RootClass(Root(0), name)) {
    // With a scope of zero or less the simulation is not read, so such a class stays abstract even
    // when its slot is filled.
    if (MemberInt(cls, "scope") <= 0) {
      type = new EntityAIType(cls);
    } else {
      RString sim = LowerSimulation(cls);
      if (sim == "car" && stricmp(name, "QVX_tevra_emptydoor") == 0) sim = "door";
      if (const SimulationRow *row = FindRow(VehicleRows, sim.Data())) {
        type = Build(*row, cls);
      } else {
        LogReportLine("Unrecognized CfgVehicles simulation %s in %s", sim.Data(), cls->GetContext().Data());
        type = new EntityAIType(cls);
      }
    }
  } else if (ParamEntryPtr cls = RootClass(Root(1), name)) {
    // Ammunition has one slot for the whole root; its simulation plays no part in choosing the
    // class.
    type = Slot(TypeClassSlot::Ammo) ? Slot(TypeClassSlot::Ammo)(cls) : new EntityPlainType(cls);
  } else if (ParamEntryPtr cls = RootClass(Root(2), name)) {
    RString sim = LowerSimulation(cls);
    if (const SimulationRow *row = FindRow(NonAIRows, sim.Data())) {
      type = Build(*row, cls);
    } else {
      LogReportLine("Unrecognized CfgNonAIVehicles simulation %s in %s", sim.Data(), cls->GetContext().Data());
      type = new EntityType(cls);
    }
    if (!type) return nullptr;
  } else {
    return nullptr;
  }
  type->Load(type->GetParamEntry(), shapeName);
  return type;
}

bool VehicleTypeBank::Remove(const char *name, const char *shapeName) {
  return _live.Remove(MakeKey(name, shapeName).Data());
}

void VehicleTypeBank::AddToCache(EntityType *type) {
  // The size is measured once, here, and FreeOneItem later reports this figure. The type must have
  // no owner left, as the cache may delete it.
  _cache.Add(type, int32_t(type->GetMemorySize()));
}

void VehicleTypeBank::Init() {
  // Repeated calls cost nothing once CfgVehicles is bound. While that root is missing, each call
  // tries to bind all three again.
  if (_roots[0]) return;
  static const char *const names[3] = {"CfgVehicles", "CfgAmmo", "CfgNonAIVehicles"};
  for (int i = 0; i < 3; ++i) {
    ParamEntryPtr root = Pars().FindEntry(names[i]);
    _roots[i] = ParamClassPtr(root ? root->GetClassInterface() : nullptr);
  }
}

void VehicleTypeBank::RebindRoots() {
  // The roots are emptied first because Init returns at once when the first one is still bound.
  for (ParamClassPtr &root : _roots) root = ParamClassPtr();
  Init();
}

void VehicleTypeBank::Clear() {
  // The weapon and magazine records were read from the same configuration;
  // they go first, so the ammunition types they hold come back to this bank
  // before it lets its types go.
  WeaponTypes().Clear();
  MagazineTypes().Clear();
  FreeAll();
  _live.Clear(true);
  FreeAll();
  // From here on New gives null for configured names until Init or RebindRoots binds the roots
  // again; names starting with '#' still work.
  for (ParamClassPtr &root : _roots) root = ParamClassPtr();
}

// The table is sized for the current number of entries, counting an empty bank as one so that the
// size asked for is not zero.
void VehicleTypeBank::Compact() { _live.Rehash(int(NextHashTableSize(uint32_t(std::max(_live.NItems(), 1))))); }

uint32_t VehicleTypeBank::FreeOneItem() {
  int32_t size = 0;
  EntityType *type = _cache.TakeOldest(&size);
  // Zero tells the caller that the cache has nothing left to give back.
  if (!type) return 0;
  delete type;
  return uint32_t(size);
}

int VehicleTypeBank::CacheStage(const EntityType *type) const {
  if (!type->IsStored()) return -1;
  int64_t age = int64_t(GlobalFrameNumber()) - int64_t(type->GetFrameStored());
  // A type stored in frame 100 is in stage 0 during that frame, 1 in frame 101 and 2 from frame
  // 102 on. The signed 64-bit difference may be negative, and is then taken as 0.
  return int(std::clamp<int64_t>(age, 0, 2));
}

Ref<EntityType> VehicleTypeBank::FindShape(const char *modelPath) {
  PROFILE_SCOPE(vtFSD, "other");
  // Most models have no land class: the name is built without an allocation
  // when it fits the buffer on the stack.
  char buffer[256];
  // A returned length of 255 still fits with its terminator; 256 means the buffer was left
  // unwritten, so the allocating version is used.
  if (WriteLandClassName(modelPath, buffer, sizeof(buffer)) >= sizeof(buffer))
    return New(LandClassName(modelPath).Data(), "");
  return New(buffer, "");
}

Ref<EntityType> VehicleTypeBank::FindByShapeWith(const char *modelPath, const char *simulation) {
  RString land = LandClassName(modelPath);
  // The land class may be created by this call, and it is answered without comparing its
  // simulation. The walk below sees only live types, not cached ones.
  if (Ref<EntityType> type = New(land.Data(), "")) return type;
  // The walk starts again whenever the bucket table changes under it.
  for (bool restart = true; restart;) {
    restart = false;
    const int tables = _live.NTables();
    for (int b = 0; b < tables && !restart; ++b) {
      const AutoArray<LiveEntry> *bucket = _live.GetTable(b);
      if (!bucket) break;
      for (int i = 0; i < bucket->Size(); ++i) {
        Ref<EntityType> type = (*bucket)[i].link.GetLink();
        if (!type || type->GetScope() <= 0 || stricmp(type->GetShapeName().Data(), modelPath) != 0) continue;
        // A null simulation accepts any type.
        if (simulation && stricmp(type->GetSimName().Data(), simulation) != 0) continue;
        LogDebugLine("Found %s, expected %s", type->GetName().Data(), land.Data());
        return type;
      }
      // Checked after each bucket, because a changed table count moves entries between buckets and
      // could make the walk miss some.
      restart = _live.NTables() != tables;
    }
  }
  return nullptr;
}

Ref<EntityType> VehicleTypeBank::FindByShape(const char *modelPath) {
  PROFILE_SCOPE(vtFS, "other");
  return FindByShapeWith(modelPath, nullptr);
}

Ref<EntityType> VehicleTypeBank::FindByShapeAndSimulation(const char *modelPath, const char *simulation) {
  PROFILE_SCOPE(vtFSS, "other");
  // A null argument is replaced so that the filter stays on; passed through as null, it would
  // accept any simulation.
  return FindByShapeWith(modelPath, simulation ? simulation : "");
}

// True means nothing has to be waited for, which includes internal names and names no root has.
// Otherwise the first root with the entry decides, in the order CreateType uses.
bool VehicleTypeBank::Request(const char *name) {
  PROFILE_SCOPE(vtReq, "other");
  if (name[0] == '#') return true;
  for (const ParamClassPtr &root : _roots) {
    if (!root) continue;
    if (ParamEntryPtr entry = root->FindEntry(name)) {
      PROFILE_SCOPE(vtRqE, "other");
      return root->CheckReady(name, true);
    }
  }
  return true;
}

bool VehicleTypeBank::RequestShape(const char *modelPath) { return Request(LandClassName(modelPath).Data()); }

void VehicleTypeBank::Preload() {
  Init();
  LogDebugLine("VehicleTypeBank::Preload beg - mem %d", 1048576);
  for (const ParamClassPtr &root : _roots) {
    if (!root) continue;
    for (int i = 0; i < root->GetEntryCount(); ++i) {
      ParamEntryPtr entry = root->GetEntry(i);
      if (!entry || !entry->IsClass()) continue;
      if (ParamEntryPtr vehicleClass = entry->FindEntry("vehicleClass")) {
        RString value = vehicleClass->GetValue();
        if (stricmp(value.Data(), "Sounds") == 0 || stricmp(value.Data(), "Mines") == 0) continue;
      }
      if (ParamEntryPtr scope = entry->FindEntry("scope"); scope && scope->GetInt() > 0) continue;
      // This reference ends with the loop pass and the live map holds only a weak link, so
      // preloading keeps no type in use.
      Ref<EntityType> type = New(entry->GetName().Data(), "");
    }
  }
  // What the sound system and the file server cache for an archive bank,
  // with no bank given, as unloading a bank asks them.
  if (GSoundSystem) GSoundSystem->FlushBank(nullptr);
  if (GFileServer) GFileServer->FlushBank(NoFileServerHandle);
  LogDebugLine("VehicleTypeBank::Preload end - mem %d", 1048576);
  LogDebugLine("VehicleTypeBank::Preload mem %d", 0);
}

VehicleTypeBank &VehicleTypes() {
  static VehicleTypeBank bank;
  return bank;
}

// The count is tested first because calling VehicleTypes would build the bank if it did not exist.
// With a temporary bank beside the program's, the count goes from 2 to 1 when the temporary one
// ends, and the program's bank is still found.
VehicleTypeBank *VehicleTypesIfAlive() { return GBanksAlive > 0 ? &VehicleTypes() : nullptr; }
