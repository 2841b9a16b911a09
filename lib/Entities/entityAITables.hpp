#pragma once
// The name tables of armed entities and targets (entity events, simulation
// lists, fire states, target states) and the globals their code shares:
// the "ui" script namespace, the debug markers and the saved scene camera.
// Each table and global is built on first use, so code running before the
// main function finds it complete; SetUpAITables touches them in table
// order, which makes the run-time destroy them in reverse order at exit.
#include <atomic>
#include <bit>
#include <cstdint>

#include "El/Enum/enumNames.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Objects/object.hpp"

class Camera;
class GameDataNamespace;

// The events an entity keeps handlers for (values 0 to 30); a name without
// an event maps to EntityEventCount.
constexpr int EntityEventCount = 31;
enum EntityEvent : int32_t {
  EEKilled, EEHit, EEEngine, EEGetIn, EEGetOut, EEFired, EEFiredNear, EEIncomingMissile, EEDammaged, EEGear, EEFuel,
  EEAnimChanged, EEAnimDone, EEInit, EEDelete, EELandedTouchDown, EELandedStopped, EEHandleDamage, EEHitPart,
  EESuppressed, EELoadOutChanged, EECargoChanged, EEGetInMan, EEGetOutMan, EERespawn, EETurnOut, EETurnIn,
  EEAttachTo, EEHandleHeal, EEHandleIdentity, EEAnimStateChanged
};
static_assert(EEAnimStateChanged + 1 == EntityEventCount);
const EnumNameEntry *EntityEventNames();
// The event of a name (case ignored), EntityEventCount for a name that is
// not in the table.
int EntityEventFromName(const char *name);

// How many holders of each event are alive: AI entities whose bit for the
// event says their own list may hold texts, and AI types whose default text
// for it is a text. The holders change it only when their own bit changes
// (EntityAI::MarkOwnHandlers, SettleOwnHandlers and ForgetOwnHandlers, the
// type's SetDefaultEventHandler and destructor), so it is exactly the number
// of such bits. An event with no holder has no handler on any entity, and
// the handler test answers that from this table without reading the entity.
// While an event is held by a few entities and no type, the table also
// knows which entities those are, so the test answers every other entity
// without reading it either.
class EntityEventHolders {
public:
  static constexpr int KnownEntities = 4;

  static bool Any(int event) { return Count(event) != 0; }
  static int32_t Count(int event) {
    const Holders &held = _holders[event];
    return held.entities.load(std::memory_order_relaxed) + held.types.load(std::memory_order_relaxed);
  }
  // False when the entity surely holds no text for the event, neither its
  // own nor its type's; true when its lists and type must be read.
  static bool MayHold(int event, const void *entity) {
    const Holders &held = _holders[event];
    const int32_t types = held.types.load(std::memory_order_relaxed);
    if (held.entities.load(std::memory_order_relaxed) == 0) return types != 0;
    if ((types | held.unknown.load(std::memory_order_relaxed)) != 0) return true;
    static_assert(KnownEntities == 4);
    // All four compares without branches: one answer from their bits.
    return (static_cast<int>(held.known[0].load(std::memory_order_relaxed) == entity) |
            static_cast<int>(held.known[1].load(std::memory_order_relaxed) == entity) |
            static_cast<int>(held.known[2].load(std::memory_order_relaxed) == entity) |
            static_cast<int>(held.known[3].load(std::memory_order_relaxed) == entity)) != 0;
  }

  static void AddEntity(int event, const void *entity);
  static void RemoveEntity(int event, const void *entity);
  // One RemoveEntity for every bit of the mask.
  static void RemoveEntityAll(uint32_t events, const void *entity) {
    for (; events; events &= events - 1) RemoveEntity(std::countr_zero(events), entity);
  }
  static void AddType(int event) { _holders[event].types.fetch_add(1, std::memory_order_relaxed); }
  static void RemoveType(int event) { _holders[event].types.fetch_sub(1, std::memory_order_relaxed); }
  static void RemoveTypeAll(uint32_t events) {
    for (; events; events &= events - 1) RemoveType(std::countr_zero(events));
  }

private:
  // One event's holders, in one cache line: the counts of entities and
  // types, up to KnownEntities of the entities themselves, and how many
  // holding entities are not among them (the known places were taken when
  // they came).
  struct alignas(64) Holders {
    std::atomic<int32_t> entities{0};
    std::atomic<int32_t> types{0};
    std::atomic<int32_t> unknown{0};
    std::atomic<const void *> known[KnownEntities] = {};
  };
  static Holders _holders[EntityEventCount];
};
// Constant-initialised, so holders made before the main function count.
inline EntityEventHolders::Holders EntityEventHolders::_holders[EntityEventCount] = {};

// The list of the world that holds an entity: Near, Far, InvisNear,
// InvisFar, Default.
const EnumNameEntry *SimulationListNames();

// The aiming progress of an armed entity.
enum FireStateValue : int32_t { FireInit, FireAim, FireAimed, FireDone };
const EnumNameEntry *FireStateNames();

// How dangerous a known target still is.
enum TargetStateValue : int32_t { TargetDestroyed, TargetAlive, TargetEnemyEmpty, TargetEnemy, TargetEnemyCombat };
const EnumNameEntry *TargetStateNames();

// SerializeEnum with a default, then a loaded value that no row of the
// table names (an unknown name loads as EnumValueNotFound) replaced by the
// default, so nothing indexes a table with it.
[[nodiscard]] LSError SerializeEnumInTable(ParamArchive &ar, const char *name, int32_t &value, int32_t minVersion,
                                           const EnumNameEntry *names, int32_t def);

// One marker the target diagnostics draw: an id, a value and the counted
// object that shows it.
struct DebugMarker {
  int id = 0;
  float value = 0;
  Ref<Object> marker;
};
class DebugMarkerList {
public:
  DebugMarkerList();
  ~DebugMarkerList();
  void Add(int id, float value, Object *marker);
  // The first marker of the id; null when there is none.
  const DebugMarker *Find(int id) const;
  void Clear() { _markers.Clear(); }
  int Size() const { return _markers.Size(); }

private:
  AutoArray<DebugMarker> _markers;
};

// The script namespace "ui" (not serialised).
GameDataNamespace &UINamespace();
DebugMarkerList &DebugMarkers();
// Where a UI container keeps the scene's camera while it draws 3D objects;
// a default camera at start-up.
Camera &SavedSceneCamera();

// Touches every table and global in table order (the name tables, the "ui"
// namespace, the recoil bank, the magazine type bank, the debug markers,
// the saved camera).
void SetUpAITables();
