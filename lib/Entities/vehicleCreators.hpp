#pragma once
// The creators that turn an entity type into an object: NewVehicle for the
// AI types, NewNonAIVehicle for every other type (typed proxies, the crew
// proxy, objects that always show or hide, and the effect, sound, camera
// and landscape entities), with the wrappers that work from names. Each row
// of the two tables names an entity class; a class that lives in another
// subsystem fills its row's slot when it is linked in, and until then the
// row gives null without a report.
#include "lib/Entities/entity.hpp"

// The entity classes the creators' rows name.
enum class EntityCreatorSlot : int {
  // NewVehicle's rows.
  Soldier, LaserTarget, FlagCarrier, Thing, Door, Invisible, Fireplace, Building, Fountain, Church, VASILights,
  Tank, Car, Motorcycle, Ship, Helicopter, Parachute, Airplane,
  // NewNonAIVehicle's rows.
  ThingEffectLight, Shot, Detector, Flag, SmokeSource, ParticleSource, Animator, Explosion, Crater,
  CraterOnVehicle, Slop, Smoke, StreetLamp, SeaGull, Camera, CamConstruct, DynamicSound, LightPoint,
  ObjectDestructed, DestructionEffects,
  Count
};
// Makes the object of a row from the type (whose model reference the
// creator holds around the call).
using EntityCreator = Ref<Object> (*)(EntityType *type, bool fullCreate);
// Answers the creator the slot held before.
EntityCreator RegisterEntityCreator(EntityCreatorSlot slot, EntityCreator creator);

// The entity of an AI type by its simulation; null (with the report of the
// Part that refuses it) when it cannot be made.
Ref<Entity> NewVehicle(EntityType *type, bool fullCreate = true);
// The same for the bank's type of that name; a type that is not an AI type
// shows "Bad vehicle type %s".
Ref<Entity> NewVehicle(const char *name, const char *shapeName = "", bool fullCreate = true);

// The object of any type by its simulation; null for a simulation without
// a class (an unknown one writes a debug line).
Ref<Object> NewNonAIVehicle(EntityType *type, bool fullCreate = true);
// The same for the bank's type of that name; null when there is none.
Ref<Object> NewNonAIVehicle(const char *name, const char *shapeName = "", bool fullCreate = true);
// NewNonAIVehicle whose result must be an entity: anything else reports
// "Cannot create non-ai vehicle %s,%s" and gives null.
Ref<Entity> CreateNonAIVehicle(EntityType *type, bool fullCreate = true);
Ref<Entity> CreateNonAIVehicle(const char *name, const char *shapeName = "", bool fullCreate = true);
// NewNonAIVehicle by name, the result made temporary (object kind 4).
Ref<Object> CreateTempNonAIVehicle(const char *name, const char *shapeName = "");

// The entity a saved state names by its "type" and "shape" (the current
// archive class), made by the world without full creation; a primary
// object becomes a vehicle. Null when either is missing or nothing can be
// made.
Ref<Entity> CreateVehicleFromArchive(ParamArchive &ar);
