/*
 * Turns an entity type, or the name of one, into an object by looking up the type's simulation
 * name. Two tables map names to creator slots: one for AI types, used by NewVehicle, and one for
 * the rest, used by NewNonAIVehicle, which also passes AI types on to NewVehicle. The slots hold
 * function pointers shared by the whole program; this code fills some, and other classes add
 * theirs through RegisterEntityCreator. The Create functions wrap these paths to insist on an
 * entity, mark the object as temporary or read the names from an archive. Failure is a null
 * reference throughout.
 */
#include "lib/Entities/vehicleCreators.hpp"

#include <cstring>

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Buildings/cameraConstruct.hpp"
#include "lib/Buildings/cameraVehicle.hpp"
#include "lib/Buildings/dynSoundSource.hpp"
#include "lib/Entities/destructionEntities.hpp"
#include "lib/Entities/entityAnimator.hpp"
#include "lib/Entities/lightPointEntity.hpp"
#include "lib/Entities/proxyTypes.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Mission/missingAddons.hpp"
#include "lib/Smokes/particleSource.hpp"
#include "lib/Smokes/smoke.hpp"
#include "lib/World/world.hpp"

namespace {

// The severity of the creators' user-facing error messages.
constexpr int32_t CreatorErrorSeverity = 3;

// The animator takes neither model nor type, so both arguments are ignored.
Ref<Object> CreateEntityAnimator(EntityType *, bool) { return Ref<Object>(new EntityAnimator(nullptr)); }

// The classes built in this library fill their rows from the start.
EntityCreator &CreatorSlot(EntityCreatorSlot slot) {
  // Starts all null, and a null slot means that no creator has been registered.
  static EntityCreator slots[int(EntityCreatorSlot::Count)] = {};
  // Runs once, on the first call from anywhere. A registration reaches its slot through this
  // function too, so the built-in rows are in place before it writes and cannot overwrite it
  // later.
  static const bool filled = [] {
    slots[int(EntityCreatorSlot::Animator)] = CreateEntityAnimator;
    slots[int(EntityCreatorSlot::ObjectDestructed)] = CreateObjectDestructed;
    slots[int(EntityCreatorSlot::DestructionEffects)] = CreateDestructionEffects;
    slots[int(EntityCreatorSlot::SmokeSource)] = CreateSmokeSourceVehicle;
    slots[int(EntityCreatorSlot::Camera)] = CreateCameraVehicle;
    slots[int(EntityCreatorSlot::CamConstruct)] = CreateCameraContruct;
    slots[int(EntityCreatorSlot::DynamicSound)] = CreateDynSoundSource;
    slots[int(EntityCreatorSlot::Smoke)] = CreateSmoke;
    slots[int(EntityCreatorSlot::Slop)] = CreateSlop;
    slots[int(EntityCreatorSlot::ParticleSource)] = CreateParticleSource;
    slots[int(EntityCreatorSlot::LightPoint)] = CreateLightPointEntity;
    return true;
  }();
  (void)filled;
  // The index is not checked here: callers must pass a slot below Count.
  return slots[int(slot)];
}

// ---- NewVehicle's table ----

struct AICreatorRow {
  // Table names are in lower case; see FindAICreatorRow for how each is compared.
  const char *simulation;
  EntityCreatorSlot slot;
};

// Compared without case except "vasi", which must match exactly; in order.
const AICreatorRow AICreatorRows[] = {
    {"soldierold", EntityCreatorSlot::Soldier},    {"soldier", EntityCreatorSlot::Soldier},
    {"lasertarget", EntityCreatorSlot::LaserTarget}, {"flagcarrier", EntityCreatorSlot::FlagCarrier},
    {"thing", EntityCreatorSlot::Thing},           {"breakablehousepart", EntityCreatorSlot::Thing},
    {"door", EntityCreatorSlot::Door},             {"invisible", EntityCreatorSlot::Invisible},
    {"fire", EntityCreatorSlot::Fireplace},        {"house", EntityCreatorSlot::Building},
    {"breakablehouseanimated", EntityCreatorSlot::Building}, {"fountain", EntityCreatorSlot::Fountain},
    {"church", EntityCreatorSlot::Church},         {"vasi", EntityCreatorSlot::VASILights},
    // The crewed vehicles, whose types their own classes make.
    {"tank", EntityCreatorSlot::Tank},             {"car", EntityCreatorSlot::Car},
    {"motorcycle", EntityCreatorSlot::Motorcycle}, {"ship", EntityCreatorSlot::Ship},
    {"helicopter", EntityCreatorSlot::Helicopter}, {"parachute", EntityCreatorSlot::Parachute},
    {"airplane", EntityCreatorSlot::Airplane},
};

// Returns the first matching row, or null for an unknown name. "Tank" finds the "tank" row, but
// "VASI" finds nothing, since that row is compared with case.
const AICreatorRow *FindAICreatorRow(const char *simulation) {
  for (const AICreatorRow &row : AICreatorRows) {
    const bool exact = row.slot == EntityCreatorSlot::VASILights;
    if ((exact ? std::strcmp(row.simulation, simulation) : stricmp(row.simulation, simulation)) == 0) return &row;
  }
  return nullptr;
}

// ---- NewNonAIVehicle's table ----

// What a non-AI simulation makes.
enum class NonAIKind {
  Typed,       // an ObjectTyped on the type's model
  TypedHidden, // an ObjectTyped without a model
  Crew,        // a ProxyCrew
  Slot,        // the entity class of the row's slot
};

// The slot is read only when the kind is Slot; the other kinds carry NoSlot.
struct NonAICreatorRow {
  const char *simulation;
  NonAIKind kind;
  EntityCreatorSlot slot;
};

// Count is one past the last slot, so this value must not be passed to CreatorSlot.
constexpr EntityCreatorSlot NoSlot = EntityCreatorSlot::Count;

// Compared exactly, in this order.
const NonAICreatorRow NonAICreatorRows[] = {
    {"detector", NonAIKind::Slot, EntityCreatorSlot::Detector},
    {"flag", NonAIKind::Slot, EntityCreatorSlot::Flag},
    {"smokesource", NonAIKind::Slot, EntityCreatorSlot::SmokeSource},
    {"particlesource", NonAIKind::Slot, EntityCreatorSlot::ParticleSource},
    {"animator", NonAIKind::Slot, EntityCreatorSlot::Animator},
    {"explosion", NonAIKind::Slot, EntityCreatorSlot::Explosion},
    {"crater", NonAIKind::Slot, EntityCreatorSlot::Crater},
    {"crateronvehicle", NonAIKind::Slot, EntityCreatorSlot::CraterOnVehicle},
    {"slop", NonAIKind::Slot, EntityCreatorSlot::Slop},
    {"smoke", NonAIKind::Slot, EntityCreatorSlot::Smoke},
    {"streetlamp", NonAIKind::Slot, EntityCreatorSlot::StreetLamp},
    {"seagull", NonAIKind::Slot, EntityCreatorSlot::SeaGull},
    {"camera", NonAIKind::Slot, EntityCreatorSlot::Camera},
    {"camconstruct", NonAIKind::Slot, EntityCreatorSlot::CamConstruct},
    {"dynamicsound", NonAIKind::Slot, EntityCreatorSlot::DynamicSound},
    {"lightpoint", NonAIKind::Slot, EntityCreatorSlot::LightPoint},
    {"objectdestructed", NonAIKind::Slot, EntityCreatorSlot::ObjectDestructed},
    {"destructioneffects", NonAIKind::Slot, EntityCreatorSlot::DestructionEffects},
    {"proxyweapon", NonAIKind::Typed, NoSlot},
    {"proxysecweapon", NonAIKind::Typed, NoSlot},
    {"proxyhandgun", NonAIKind::Typed, NoSlot},
    {"proxyinventoryold", NonAIKind::Typed, NoSlot},
    {"proxyinventory", NonAIKind::Typed, NoSlot},
    {"proxycrew", NonAIKind::Crew, NoSlot},
    {"alwaysshow", NonAIKind::Typed, NoSlot},
    {"alwayshide", NonAIKind::TypedHidden, NoSlot},
    {"maverickweapon", NonAIKind::Typed, NoSlot},
    {"scud", NonAIKind::Typed, NoSlot},
};

// The caller lowers the name first, so "SmokeSource" in a config still finds "smokesource".
const NonAICreatorRow *FindNonAICreatorRow(const char *simulation) {
  for (const NonAICreatorRow &row : NonAICreatorRows)
    if (std::strcmp(row.simulation, simulation) == 0) return &row;
  return nullptr;
}

// Holds a model reference of the type for the time of a construction.
class TypeShapeScope {
public:
  // The type must not be null, and it has to outlive the scope, which keeps only a plain pointer.
  explicit TypeShapeScope(EntityType *type) : _type(type) { _type->ShapeAddRef(); }
  ~TypeShapeScope() { _type->ShapeRelease(); }
  TypeShapeScope(const TypeShapeScope &) = delete;
  TypeShapeScope &operator=(const TypeShapeScope &) = delete;

private:
  EntityType *_type;
};

// A type of a CfgAmmo class (a shot, made by the shots' creator).
bool IsAmmoType(const EntityType &type) {
  ParamClass *ammo = VehicleTypes().Root(1);
  if (!ammo || !type.HasParamEntry()) return false;
  ParamEntryPtr entry = ammo->FindEntry(type.GetName().Data());
  // Compares the entries themselves, not just their names: a class elsewhere that shares its name
  // with an ammo class is not taken for a shot.
  return entry && entry.GetPointer() == type.GetParamEntry().GetPointer();
}

// The result points into the string, so it is valid only while that text lives.
const char *TextOf(const RString &text) { return text.Data() ? text.Data() : ""; }

// The row's object, with the type's model reference held around it; null
// while the row's class has not landed.
Ref<Object> CreateBySlot(EntityCreatorSlot slot, EntityType *type, bool fullCreate) {
  EntityCreator create = CreatorSlot(slot);
  // Tested before the scope is opened, so an empty slot does not touch the model's count.
  if (!create) return nullptr;
  TypeShapeScope use(type);
  return create(type, fullCreate);
}

// A primary object made by a creator becomes a vehicle.
void MakeVehicleKind(Object *object) {
  // Only a primary object changes; a kind that the creator chose on purpose, such as a temporary
  // one, is kept.
  if (object && object->GetObjectType() == Object::Primary) object->SetObjectType(Object::TypeVehicle);
}

// Narrows an object to an entity. A null object passes through without a log line of its own,
// while an object that is no entity is logged and dropped when the reference goes.
Ref<Entity> RequireEntity(Ref<Object> object, const char *name, const char *shapeName) {
  if (!object) return nullptr;
  Entity *entity = AsEntity(object);
  if (!entity) {
    LogReportLine("Cannot create non-ai vehicle %s,%s", name, shapeName);
    return nullptr;
  }
  MakeVehicleKind(entity);
  return Ref<Entity>(entity);
}

} // namespace

// Returns the creator that was in the slot, so a caller can put it back. Null means either that
// the slot was empty or that it was out of range and nothing was stored. Registering null empties
// a slot, after which creation through it gives null.
EntityCreator RegisterEntityCreator(EntityCreatorSlot slot, EntityCreator creator) {
  if (!(slot >= EntityCreatorSlot::Soldier && slot < EntityCreatorSlot::Count)) return nullptr;
  const EntityCreator previous = CreatorSlot(slot);
  CreatorSlot(slot) = creator;
  return previous;
}

// Makes an entity from a type through the AI table. The checks run in order: permission (which
// only warns), the door exception, the scope, the table row, and last whether the creator's object
// is an entity.
Ref<Entity> NewVehicle(EntityType *type, bool fullCreate) {
  if (!type) return nullptr;
  if (type->HasParamEntry() && GWorld && !GWorld->CheckClassAllowed(type->GetParamEntry())) {
    // Made all the same: the warning names the class's owner.
    const RString text = MissingAddonsText();
    const RString owner = type->GetParamEntry()->GetOwnerName();
    ShowWarningMessage("%s\n%s", TextOf(text), TextOf(owner));
  }
  const char *simulation = TextOf(type->GetSimName());
  // A door type may come from a class of a car's simulation.
  if (stricmp(simulation, "car") == 0 && type->IsDoorType()) simulation = "door";
  // Comes after the permission check, so an abstract type can show the warning and still be
  // refused here.
  if (type->GetScope() <= 0) {
    LogReportLine("Cannot create entity with abstract type %s (scope = private?)", TextOf(type->GetName()));
    return nullptr;
  }
  const AICreatorRow *row = FindAICreatorRow(simulation);
  if (!row) {
    LogErrorLine("Unknown vehicle type: %s %s", TextOf(type->GetName()), simulation);
    return nullptr;
  }
  // Holds the object until the entity reference is returned; the entity below is only a plain
  // pointer into it.
  Ref<Object> object = CreateBySlot(row->slot, type, fullCreate);
  Entity *entity = AsEntity(object);
  if (!entity) return nullptr;
  MakeVehicleKind(entity);
  return Ref<Entity>(entity);
}

Ref<Entity> NewVehicle(const char *name, const char *shapeName, bool fullCreate) {
  Ref<EntityType> type = VehicleTypes().New(name, shapeName);
  // The cast of a null type is null as well, so an unresolved name and a type that is no AI type
  // both end in this message.
  if (!dynamic_cast<EntityAIType *>(type.GetRef())) {
    ShowErrorMessageLevel(CreatorErrorSeverity, "Bad vehicle type %s", name ? name : "");
    return nullptr;
  }
  return NewVehicle(type, fullCreate);
}

// Takes any type and picks the path by order of tests: the light effect, AI types, ammo, then the
// non-AI table. The result may be an object that is no entity; CreateNonAIVehicle is the variant
// that refuses those.
Ref<Object> NewNonAIVehicle(EntityType *type, bool fullCreate) {
  if (!type) return nullptr;
  RString lowered = type->GetSimName();
  // Lowered before the pointer below is taken, because that pointer looks into this string.
  lowered.Lower();
  const char *simulation = TextOf(lowered);
  // Must precede the AI test: the AI table has no row of this name, so NewVehicle would report
  // such a type as unknown.
  if (std::strcmp(simulation, "thingeffect") == 0)
    return CreateBySlot(EntityCreatorSlot::ThingEffectLight, type, fullCreate);
  if (dynamic_cast<EntityAIType *>(type)) return Ref<Object>(NewVehicle(type, fullCreate).GetRef());
  if (IsAmmoType(*type)) {
    // Calls the creator directly, so unlike CreateBySlot it holds no model reference around the
    // construction.
    EntityCreator create = CreatorSlot(EntityCreatorSlot::Shot);
    return create ? create(type, fullCreate) : nullptr;
  }
  const NonAICreatorRow *row = FindNonAICreatorRow(simulation);
  if (!row) {
    LogDebugLine("Unknown vehicle simulation %s: type %s", simulation, TextOf(type->GetName()));
    return nullptr;
  }
  // Slot rows leave here, so what follows sees only the kinds that carry NoSlot.
  if (row->kind == NonAIKind::Slot) return CreateBySlot(row->slot, type, fullCreate);
  // Released when the function returns, after the new object has been built from the type's model.
  TypeShapeScope use(type);
  switch (row->kind) {
  case NonAIKind::Typed: return Ref<Object>(new ObjectTyped(type->GetShape(), type, CreateObjectId{}));
  case NonAIKind::TypedHidden: return Ref<Object>(new ObjectTyped(nullptr, type, CreateObjectId{}));
  case NonAIKind::Crew: return Ref<Object>(new ProxyCrew(type));
  case NonAIKind::Slot: break;
  }
  return nullptr;
}

// The local reference keeps the type alive during creation; a null type gives a null object.
Ref<Object> NewNonAIVehicle(const char *name, const char *shapeName, bool fullCreate) {
  Ref<EntityType> type = VehicleTypes().New(name, shapeName);
  return NewNonAIVehicle(type, fullCreate);
}

Ref<Entity> CreateNonAIVehicle(EntityType *type, bool fullCreate) {
  if (!type) return nullptr;
  return RequireEntity(NewNonAIVehicle(type, fullCreate), TextOf(type->GetName()),
                       TextOf(type->GetShapeName()));
}

Ref<Entity> CreateNonAIVehicle(const char *name, const char *shapeName, bool fullCreate) {
  return RequireEntity(NewNonAIVehicle(name, shapeName, fullCreate), name ? name : "", shapeName ? shapeName : "");
}

// The kind is set last, so it also replaces the vehicle kind that NewVehicle gives to AI types.
Ref<Object> CreateTempNonAIVehicle(const char *name, const char *shapeName) {
  Ref<Object> object = NewNonAIVehicle(name, shapeName, true);
  if (object) object->SetObjectType(Object::Temporary);
  return object;
}

// Needs both entries and a world; if a read fails or there is no world, the result is null and
// nothing is created.
Ref<Entity> CreateVehicleFromArchive(ParamArchive &ar) {
  RString type, shape;
  if (ar.Serialize("type", type, 1) != LSOK || ar.Serialize("shape", shape, 1) != LSOK) return nullptr;
  if (!GWorld) return nullptr;
  Ref<Entity> entity = GWorld->CreateNonAIVehicle(type.Data(), shape.Data());
  // The same promotion as MakeVehicleKind: other kinds stay as they were made.
  if (entity && entity->GetObjectType() == Object::Primary) entity->SetObjectType(Object::TypeVehicle);
  return entity;
}
