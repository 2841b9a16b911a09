/*
 * Holds the name tables of several enumerations, the per-event record of entities with handlers,
 * and a few objects shared by the whole program. The tables are static arrays closed by a {-1, ""}
 * entry, which name lookup and serialization walk. The shared objects are function-local statics,
 * built on the first call and handed out by reference. SetUpAITables calls the accessors in one
 * go, so that this first use happens at a chosen moment.
 */
#include "lib/Entities/entityAITables.hpp"

#include "El/Evaluator/gameState.hpp"
#include "lib/Entities/recoilFunction.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Scene/camera.hpp"

const EnumNameEntry *EntityEventNames() {
  static const EnumNameEntry names[] = {
      {0, "Killed"},           {1, "Hit"},           {2, "Engine"},          {3, "GetIn"},
      {4, "GetOut"},           {5, "Fired"},         {6, "FiredNear"},       {7, "IncomingMissile"},
      {8, "Dammaged"},         {9, "Gear"},          {10, "Fuel"},           {11, "AnimChanged"},
      {12, "AnimDone"},        {13, "Init"},         {14, "Delete"},         {15, "LandedTouchDown"},
      {16, "LandedStopped"},   {17, "HandleDamage"}, {18, "HitPart"},        {19, "Suppressed"},
      {20, "LoadOutChanged"},  {21, "CargoChanged"}, {22, "GetInMan"},       {23, "GetOutMan"},
      {24, "Respawn"},         {25, "TurnOut"},      {26, "TurnIn"},         {27, "AttachTo"},
      {28, "HandleHeal"},      {29, "HandleIdentity"}, {30, "AnimStateChanged"}, {-1, ""},
  };
  // One entry per event plus the closing one, so 31 events need 32 entries. A new event without a
  // name stops the build, but a wrong order does not.
  static_assert(sizeof(names) / sizeof(names[0]) == EntityEventCount + 1);
  return names;
}

// "HandleHeal" gives 28. A name that yields no valid event gives EntityEventCount, one past the
// last event, so callers must test for it before using the result as an index.
int EntityEventFromName(const char *name) {
  const int32_t value = GetEnumValue(EntityEventNames(), name);
  return value >= 0 && value < EntityEventCount ? int(value) : EntityEventCount;
}

// Claims the first empty slot for the entity, or just counts it as unknown when all slots are
// taken. An entity added twice takes two places, so each add needs its own remove. The relaxed
// order keeps the counts exact but orders no other data between threads.
void EntityEventHolders::AddEntity(int event, const void *entity) {
  Holders &held = _holders[event];
  held.entities.fetch_add(1, std::memory_order_relaxed);
  for (std::atomic<const void *> &known : held.known) {
    // A failed exchange writes the slot's content into this variable, so it must be null again for
    // each slot; otherwise the next slot could match another entity and be overwritten.
    const void *empty = nullptr;
    if (known.compare_exchange_strong(empty, entity, std::memory_order_relaxed)) return;
  }
  held.unknown.fetch_add(1, std::memory_order_relaxed);
}

// An entity found in no slot must have been added when the slots were full, so the unknown count
// is lowered instead.
void EntityEventHolders::RemoveEntity(int event, const void *entity) {
  Holders &held = _holders[event];
  held.entities.fetch_sub(1, std::memory_order_relaxed);
  for (std::atomic<const void *> &known : held.known) {
    const void *mine = entity;
    if (known.compare_exchange_strong(mine, nullptr, std::memory_order_relaxed)) return;
  }
  held.unknown.fetch_sub(1, std::memory_order_relaxed);
}

// EntityAI::DebugText indexes this table by position, with 0 to 3 as the world's list levels and 4
// as the fallback, so each entry must stay at the index equal to its value.
const EnumNameEntry *SimulationListNames() {
  static const EnumNameEntry names[] = {
      {0, "Near"}, {1, "Far"}, {2, "InvisNear"}, {3, "InvisFar"}, {4, "Default"}, {-1, ""},
  };
  return names;
}

const EnumNameEntry *FireStateNames() {
  static const EnumNameEntry names[] = {
      {FireInit, "INIT"}, {FireAim, "AIM"}, {FireAimed, "AIMED"}, {FireDone, "DONE"}, {-1, ""},
  };
  return names;
}

const EnumNameEntry *TargetStateNames() {
  static const EnumNameEntry names[] = {
      {TargetDestroyed, "DESTROYED"}, {TargetAlive, "ALIVE"}, {TargetEnemyEmpty, "ENEMYEMPTY"},
      {TargetEnemy, "ENEMY"},         {TargetEnemyCombat, "COMBAT"}, {-1, ""},
  };
  return names;
}

LSError SerializeEnumInTable(ParamArchive &ar, const char *name, int32_t &value, int32_t minVersion,
                             const EnumNameEntry *names, int32_t def) {
  const LSError result = ar.SerializeEnum(name, value, minVersion, names, def);
  // A loaded number without a name in the table becomes the default, while the returned result
  // still tells only how the archive call went.
  if (ar.IsLoading() && GetEnumName(names, value).IsEmpty()) value = def;
  return result;
}

DebugMarkerList::DebugMarkerList() = default;
DebugMarkerList::~DebugMarkerList() = default;

void DebugMarkerList::Add(int id, float value, Object *marker) {
  DebugMarker entry;
  entry.id = id;
  entry.value = value;
  entry.marker = marker;
  _markers.Add(std::move(entry));
}

// Add accepts a repeated id, and the earliest marker with it is found. The pointer leads into the
// list itself, so don't keep it across a later Add.
const DebugMarker *DebugMarkerList::Find(int id) const {
  for (const DebugMarker &marker : _markers)
    if (marker.id == id) return &marker;
  return nullptr;
}

namespace {
// The namespace holds a reference to itself; its keeper lets it go at exit.
struct UINamespaceKeeper {
  GameDataNamespace *space = new GameDataNamespace(nullptr, RString("ui"), false);
  ~UINamespaceKeeper() {
    // Clear has to come first, since the object may be gone after Release.
    space->Clear();
    space->Release();
  }
};
} // namespace

GameDataNamespace &UINamespace() {
  static UINamespaceKeeper keeper;
  return *keeper.space;
}

DebugMarkerList &DebugMarkers() {
  static DebugMarkerList markers;
  return markers;
}

Camera &SavedSceneCamera() {
  static Camera camera;
  return camera;
}

// Statics are destroyed in reverse order of construction, so the order here matters at exit too:
// unless used earlier, the markers and the camera go before the UI namespace.
void SetUpAITables() {
  (void)EntityEventNames();
  (void)SimulationListNames();
  (void)FireStateNames();
  (void)TargetStateNames();
  (void)UINamespace();
  (void)Recoils();
  (void)MagazineTypes();
  (void)DebugMarkers();
  (void)SavedSceneCamera();
}
