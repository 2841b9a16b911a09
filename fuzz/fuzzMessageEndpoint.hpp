#pragma once
// The endpoint of the message fuzz targets that take received data objects
// into message objects: it knows network objects by their ids and one
// brain, and the AI type of the persons and entities those targets make
// (no configuration, no model).
#include <cstdint>
#include <map>
#include <utility>

#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Network/networkComponent.hpp"

class FuzzMessageEndpoint : public NetworkComponent {
public:
  NetworkObject *GetObject(const NetworkId &id) const override {
    const auto found = objects.find({id.creator, id.id});
    return found == objects.end() ? nullptr : found->second;
  }
  AIBrain *GetBrain(const NetworkId &id) const override { return brain && id == brainId ? brain : nullptr; }
  // The object is known by the id, which it takes as its own.
  void Know(NetworkObject *object, const NetworkId &id) {
    object->SetNetworkId(id);
    objects[{id.creator, id.id}] = object;
  }
  std::map<std::pair<int32_t, int32_t>, NetworkObject *> objects;
  AIBrain *brain = nullptr;
  NetworkId brainId;
};

class FuzzMessagePersonType : public EntityAIType {
public:
  FuzzMessagePersonType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};
