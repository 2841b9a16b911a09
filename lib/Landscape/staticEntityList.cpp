// The landscape's static entity list.
#include "lib/Landscape/staticEntityList.hpp"

#include <utility>

#include "lib/Entities/entity.hpp"
#include "lib/Objects/object.hpp"

// Keeps entries in a growable array. One Add stores an id to be resolved later, the other a
// counted object right away.
StaticEntityList::StaticEntityList() = default;
StaticEntityList::~StaticEntityList() = default;

void StaticEntityList::Add(const ObjectId &id, EntityType *type, const Vector3P &position) {
  StaticEntityEntry entry;
  entry.id = id;
  entry.type = type;
  entry.position = position;
  _entries.Add(std::move(entry));
}

void StaticEntityList::Add(Object *object, EntityType *type, const Vector3P &position) {
  StaticEntityEntry entry;
  // A null object is accepted and yields a default ObjectId.
  entry.id = object ? object->GetObjectId() : ObjectId();
  entry.object = object;
  entry.type = type;
  entry.position = position;
  _entries.Add(std::move(entry));
}

void StaticEntityList::Reserve(int count) {
  // Only grows: with room for 50, asking for 10 changes nothing.
  if (_entries.MaxSize() < count) _entries.Realloc(count);
}

void StaticEntityList::Trim() { _entries.Realloc(_entries.Size()); }

void StaticEntityList::ReleaseAll() {
  for (StaticEntityEntry &entry : _entries) {
    // Empty references drop the counts; ids, positions and Size stay.
    entry.object = Ref<Object>();
    entry.type = Ref<EntityType>();
  }
}

void StaticEntityList::Clear() { _entries.Clear(); }
