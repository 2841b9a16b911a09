#pragma once
// The landscape's index of map objects by identity: one entry per indexed
// static object, with a soft link that follows the object through its land
// square's unloading, its position, and the target record that AI target
// knowledge uses for the object, made on first use.
#include <cstdint>
#include <unordered_map>

#include "El/Math/math3dP.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectId.hpp"

class Target;

struct ObjectIndexEntry {
  ObjectIndexEntry();
  ~ObjectIndexEntry();
  ObjectIndexEntry(const ObjectIndexEntry &) = delete;
  ObjectIndexEntry &operator=(const ObjectIndexEntry &) = delete;

  ObjectId id;
  SoftLink<Object, SoftLinkLocking::Explicit> object;
  Vector3P position = VZero;
  // Null until GetTarget made one.
  Ref<Target> target;

  // The entry's target record: made once for an AI entity and kept; a map
  // object without an AI type is reported ("No AI type for object ...")
  // on every call and gets none. While the record is made the object is
  // kept loaded. An object that cannot be resolved gives null silently.
  Target *GetTarget();
};

class ObjectIndexEntries {
public:
  ObjectIndexEntries();
  ~ObjectIndexEntries();
  ObjectIndexEntries(const ObjectIndexEntries &) = delete;
  ObjectIndexEntries &operator=(const ObjectIndexEntries &) = delete;

  // The entry of that identity; null when it is not indexed.
  ObjectIndexEntry *Find(const ObjectId &id);
  // A new entry for the object (replacing one of the same identity); for
  // no object, one that finds the object by its identity when asked.
  ObjectIndexEntry &Add(const ObjectId &id, Object *object, const Vector3P &position);
  // False when no entry has that identity.
  bool Remove(const ObjectId &id);
  void Clear();
  int Size() const { return int(_entries.size()); }

private:
  std::unordered_map<int32_t, ObjectIndexEntry> _entries;
};
