// The small worlds the saved-game fuzz targets load into: one entity type
// ("FuzzThing") the saves may name, entities made of it, and listed
// entities found by identity; or one object found for every identity. The
// entity type of the fuzz targets, with no model, comes with them.
#pragma once

#include <cstring>

#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/World/world.hpp"

namespace savefuzz {

// An entity type of no model, public and not abstract, with the given
// name or none.
class FuzzEntityType : public EntityType {
public:
  explicit FuzzEntityType(const char *name = nullptr) {
    if (name) _name = name;
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};

class FuzzThingType : public FuzzEntityType {
public:
  FuzzThingType() : FuzzEntityType("FuzzThing") {}
};

// A world that finds object for every identity.
class OneObjectWorld : public World {
public:
  SoftLink<Object> FindObject(const ObjectId &) override { return SoftLink<Object>(object); }
  Object *object = nullptr;
};

class SaveFuzzWorld : public World {
public:
  SoftLink<Object> FindObject(const ObjectId &id) override {
    for (EntityList *list : {&FastVehicles(), &VerySlowVehicles()})
      if (Object *found = list->FindByObjectId(id)) return SoftLink<Object>(found);
    for (EntitiesDistributed *lists : {&Vehicles(), &Animals(), &SlowVehicles()})
      if (Object *found = lists->FindByObjectId(id)) return SoftLink<Object>(found);
    return SoftLink<Object>();
  }
  Ref<Entity> CreateNonAIVehicle(const char *type, const char *) override {
    if (!type || std::strcmp(type, "FuzzThing") != 0) return nullptr;
    return new Entity(nullptr, _type, CreateObjectId{});
  }
  Ref<EntityType> _type = new FuzzThingType();
};

} // namespace savefuzz
