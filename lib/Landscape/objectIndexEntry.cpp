/*
 * Keeps entries by encoded object id, each with a link to the object, a position and a target
 * record made on demand. GetTarget resolves the link on its first successful call and answers from
 * the stored record afterwards, until Add resets the entry.
 */
#include "lib/Landscape/objectIndexEntry.hpp"

#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Shape/shape.hpp"

ObjectIndexEntry::ObjectIndexEntry() = default;
ObjectIndexEntry::~ObjectIndexEntry() = default;

Target *ObjectIndexEntry::GetTarget() {
  if (target) return target.GetRef();
  // Lock the link only to reach the object; the object's own lock then
  // keeps its land square loaded while the record is made.
  object.Lock();
  Object *found = object.GetLink();
  if (!found) {
    object.Unlock();
    return nullptr;
  }
  found->LockLink();
  object.Unlock();
  Target *result = nullptr;
  if (EntityAI *entity = CastToEntityAI(found)) {
    target = new TargetMinimal(entity);
    result = target.GetRef();
  } else {
    // Nothing is stored for such an object, so each further call locks it again and repeats this
    // report.
    const LODShape *shape = found->GetShape();
    LogReportLine("No AI type for object %s: %d,%d, property class='%s'", shape ? shape->GetName() : "",
                  id.GetObjX(), id.GetObjZ(), shape ? shape->GetPropertyClass().Data() : "");
  }
  found->UnlockLink();
  return result;
}

ObjectIndexEntries::ObjectIndexEntries() = default;
ObjectIndexEntries::~ObjectIndexEntries() = default;

void ObjectIndexEntries::Clear() { _entries.clear(); }

ObjectIndexEntry *ObjectIndexEntries::Find(const ObjectId &id) {
  auto it = _entries.find(id.Encode());
  return it == _entries.end() ? nullptr : &it->second;
}

ObjectIndexEntry &ObjectIndexEntries::Add(const ObjectId &id, Object *object, const Vector3P &position) {
  // An id already present reuses its entry, so Add also serves as a replacement.
  ObjectIndexEntry &entry = _entries[id.Encode()];
  entry.id = id;
  using Link = SoftLink<Object, SoftLinkLocking::Explicit>;
  entry.object = object ? Link(object) : Link(id);
  entry.position = position;
  // Dropped because it may describe the previous object; the next GetTarget makes a new one.
  entry.target = nullptr;
  return entry;
}

bool ObjectIndexEntries::Remove(const ObjectId &id) { return _entries.erase(id.Encode()) > 0; }
