#pragma once
// The landscape's static entity list: the static objects of a world whose
// entity type wants to be handed to the world as an entity, kept by the
// ObjectId of the object (its list may not be in memory), with the type and
// the object's position. The world resolves an entry's object and holds it
// counted while the entry lives.
#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Objects/objectId.hpp"

class Object;
class EntityType;

struct StaticEntityEntry {
  // The static object the entry stands for.
  ObjectId id;
  // The object of that id once the world has resolved it; null until then.
  Ref<Object> object;
  Ref<EntityType> type;
  Vector3P position = VZero;
};

class StaticEntityList {
public:
  StaticEntityList();
  ~StaticEntityList();
  StaticEntityList(const StaticEntityList &) = delete;
  StaticEntityList &operator=(const StaticEntityList &) = delete;

  // An entry for the static object of that id, not yet resolved.
  void Add(const ObjectId &id, EntityType *type, const Vector3P &position);
  // An entry for an object already in memory, counted by the entry.
  void Add(Object *object, EntityType *type, const Vector3P &position);
  // Room for at least count entries in all.
  void Reserve(int count);
  // Gives back the room beyond the entries held.
  void Trim();
  // Lets go of the objects and types of every entry; the entries stay.
  void ReleaseAll();
  // Removes every entry.
  void Clear();

  int Size() const { return _entries.Size(); }
  int Capacity() const { return _entries.MaxSize(); }
  const StaticEntityEntry &operator[](int i) const { return _entries[i]; }

private:
  AutoArray<StaticEntityEntry> _entries;
};
