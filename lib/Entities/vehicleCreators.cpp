#include "lib/Entities/vehicleCreators.hpp"

#include <cstring>

#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/objectTyped.hpp"
#include "lib/Entities/proxyTypes.hpp"
#include "lib/Entities/vehicleTypes.hpp"

namespace {

// What a non-AI simulation makes.
enum class NonAIKind {
  Typed,       // an ObjectTyped on the type's model
  TypedHidden, // an ObjectTyped without a model
  Crew,        // a ProxyCrew
  Later,       // an entity class that comes with its subsystem: null for now
};

struct NonAICreatorRow {
  const char *simulation;
  NonAIKind kind;
};

// Compared exactly, in this order.
const NonAICreatorRow NonAICreatorRows[] = {
    {"detector", NonAIKind::Later},         {"flag", NonAIKind::Later},
    {"smokesource", NonAIKind::Later},      {"particlesource", NonAIKind::Later},
    {"animator", NonAIKind::Later},         {"explosion", NonAIKind::Later},
    {"crater", NonAIKind::Later},           {"crateronvehicle", NonAIKind::Later},
    {"slop", NonAIKind::Later},             {"smoke", NonAIKind::Later},
    {"streetlamp", NonAIKind::Later},       {"seagull", NonAIKind::Later},
    {"camera", NonAIKind::Later},           {"camconstruct", NonAIKind::Later},
    {"dynamicsound", NonAIKind::Later},     {"lightpoint", NonAIKind::Later},
    {"objectdestructed", NonAIKind::Later}, {"destructioneffects", NonAIKind::Later},
    {"proxyweapon", NonAIKind::Typed},      {"proxysecweapon", NonAIKind::Typed},
    {"proxyhandgun", NonAIKind::Typed},     {"proxyinventoryold", NonAIKind::Typed},
    {"proxyinventory", NonAIKind::Typed},   {"proxycrew", NonAIKind::Crew},
    {"alwaysshow", NonAIKind::Typed},       {"alwayshide", NonAIKind::TypedHidden},
    {"maverickweapon", NonAIKind::Typed},   {"scud", NonAIKind::Typed},
};

const NonAICreatorRow *FindNonAICreatorRow(const char *simulation) {
  for (const NonAICreatorRow &row : NonAICreatorRows)
    if (std::strcmp(row.simulation, simulation) == 0) return &row;
  return nullptr;
}

// Holds a model reference of the type for the time of a construction.
class TypeShapeScope {
public:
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
  return entry && entry.GetPointer() == type.GetParamEntry().GetPointer();
}

} // namespace

Ref<Object> NewNonAIVehicle(EntityType *type) {
  if (!type) return nullptr;
  RString simulation = type->GetSimName();
  simulation.Lower();
  const char *sim = simulation.Data() ? simulation.Data() : "";
  // The AI entities, shots and the effect things come with their
  // subsystems.
  if (std::strcmp(sim, "thingeffect") == 0 || dynamic_cast<EntityAIType *>(type) || IsAmmoType(*type)) return nullptr;
  const NonAICreatorRow *row = FindNonAICreatorRow(sim);
  if (!row) {
    LogDebugLine("Unknown vehicle simulation %s: type %s", sim, type->GetName().Data());
    return nullptr;
  }
  if (row->kind == NonAIKind::Later) return nullptr;
  TypeShapeScope use(type);
  switch (row->kind) {
  case NonAIKind::Typed: return Ref<Object>(new ObjectTyped(type->GetShape(), type, CreateObjectId{}));
  case NonAIKind::TypedHidden: return Ref<Object>(new ObjectTyped(nullptr, type, CreateObjectId{}));
  case NonAIKind::Crew: return Ref<Object>(new ProxyCrew(type));
  case NonAIKind::Later: break;
  }
  return nullptr;
}

Ref<Object> NewNonAIVehicle(const char *name, const char *shapeName) {
  Ref<EntityType> type = VehicleTypes().New(name, shapeName);
  return NewNonAIVehicle(type);
}

Ref<Object> CreateTempNonAIVehicle(const char *name, const char *shapeName) {
  Ref<Object> object = NewNonAIVehicle(name, shapeName);
  if (object) object->SetObjectType(Object::Temporary);
  return object;
}
