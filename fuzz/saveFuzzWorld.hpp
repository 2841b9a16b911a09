// The small world the saved-game fuzz targets load into: one entity type
// ("FuzzThing") the saves may name, entities made of it, and listed
// entities found by identity.
#pragma once

#include <cstring>

#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/World/world.hpp"

namespace savefuzz {

class FuzzThingType : public EntityType {
public:
  FuzzThingType() {
    _name = "FuzzThing";
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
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
