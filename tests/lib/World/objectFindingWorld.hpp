#pragma once
// A world double that finds the objects a test lists by their ids, as a
// loaded reference or a saved link asks the world for them.
#include <vector>

#include "lib/Objects/object.hpp"
#include "lib/World/world.hpp"

namespace worldtest {

template <class Base = World> class ObjectFindingWorld : public Base {
public:
  SoftLink<Object> FindObject(const ObjectId &id) override {
    for (Object *object : objects)
      if (object->GetObjectIdRaw() == id) return SoftLink<Object>(object);
    return SoftLink<Object>();
  }
  std::vector<Object *> objects;
};

} // namespace worldtest
