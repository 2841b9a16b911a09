#pragma once
// The endpoint and entity type of the message fuzz targets that take
// messages into their message objects: an endpoint that finds the network
// objects the target made known by their ids, and an AI type with no
// configuration and no model for the entities it makes.
#include <cstdint>
#include <map>
#include <utility>

#include "lib/Entities/entityAIType.hpp"
#include "lib/Network/networkComponent.hpp"

class FuzzKnownObjectsEndpoint : public NetworkComponent {
public:
  NetworkObject *GetObject(const NetworkId &id) const override {
    const auto found = objects.find({id.creator, id.id});
    return found == objects.end() ? nullptr : found->second;
  }
  void Know(NetworkObject *object, const NetworkId &id) {
    object->SetNetworkId(id);
    objects[{id.creator, id.id}] = object;
  }
  std::map<std::pair<int32_t, int32_t>, NetworkObject *> objects;
};

class FuzzPlainEntityType : public EntityAIType {
public:
  FuzzPlainEntityType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};
