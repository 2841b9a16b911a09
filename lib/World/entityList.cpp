#include "lib/World/entityList.hpp"

#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/World/world.hpp"

namespace {
bool LandscapeHolds(const Landscape &land, const Object *object) {
  int x, z;
  land.PositionToSquare(object->Position().X(), object->Position().Z(), x, z);
  const ObjectListFull *list = land.GetObjectList(x, z);
  if (!list) return false;
  for (int i = 0; i < list->Size(); ++i)
    if ((*list)[i] == object) return true;
  return false;
}
} // namespace

void RegisterWithLandscape(Object *entity) {
  if (entity && GLandscape && !LandscapeHolds(*GLandscape, entity)) GLandscape->AddObject(entity);
}

void UnregisterFromLandscape(Object *entity) {
  if (entity && GLandscape && LandscapeHolds(*GLandscape, entity)) GLandscape->RemoveObject(entity);
}

bool ObjectListRectLock::IsLoaded() const {
  if (_rect.IsEmpty() || !GWorld) return true;
  return GWorld->AreObjectListsLoaded(_rect);
}

EntityList::~EntityList() { Clear(); }

int EntityList::Find(const Object *object) const {
  const auto found = _index.find(object);
  return found == _index.end() ? -1 : found->second;
}

void EntityList::Add(Object *object) {
  if (!object) return;
  if (_index.count(object)) {
    LogReportLine("%s", EntityListSource::ListedTwiceMessage);
    return;
  }
  _index.emplace(object, _items.Size());
  _items.Add(Ref<Object>(object));
  if (Entity *entity = AsEntity(object)) {
    entity->SetList(this);
    RegisterWithLandscape(entity);
  }
}

void EntityList::Unlist(Object *object) {
  Entity *entity = AsEntity(object);
  if (entity && entity->GetList() == this) entity->SetList(nullptr);
}

void EntityList::Delete(int index) {
  if (index < 0 || index >= _items.Size()) return;
  // Kept alive until the list is consistent again.
  Ref<Object> object = _items[index];
  _index.erase(object.GetRef());
  _items.Delete(index);
  for (int i = index; i < _items.Size(); ++i) _index[_items[i].GetRef()] = i;
  if (!_toMoveOutOrDelete.empty()) {
    std::unordered_set<int> shifted;
    for (int queued : _toMoveOutOrDelete)
      if (queued != index) shifted.insert(queued > index ? queued - 1 : queued);
    _toMoveOutOrDelete.swap(shifted);
  }
  Unlist(object);
}

bool EntityList::Remove(const Object *object) {
  const int index = Find(object);
  if (index < 0) return false;
  Delete(index);
  return true;
}

void EntityList::Clear() {
  const RefArray<Object> items = _items;
  _items.Clear();
  _index.clear();
  _toMoveOutOrDelete.clear();
  for (int i = 0; i < items.Size(); ++i) Unlist(items[i]);
}

void EntityList::AddToMoveOutOrDelete(Entity *entity) {
  const int myIndex = Find(entity);
  if (myIndex < 0) {
    FailedAssertion(EntityListSource::File, EntityListSource::QueueListedLine, EntityListSource::ListedExpression);
    return;
  }
  if (_toMoveOutOrDelete.count(myIndex)) {
    FailedAssertion(EntityListSource::File, EntityListSource::QueueTwiceLine,
                    EntityListSource::QueuedTwiceExpression);
    return;
  }
  _toMoveOutOrDelete.insert(myIndex);
}

bool EntityList::IsQueued(const Object *object) const {
  const int index = Find(object);
  return index >= 0 && _toMoveOutOrDelete.count(index) > 0;
}

void EntityList::TakeQueued(RefArray<Object> &out) {
  if (_toMoveOutOrDelete.empty()) return;
  int kept = 0;
  const int count = _items.Size();
  const int firstOut = out.Size();
  for (int i = 0; i < count; ++i) {
    if (_toMoveOutOrDelete.count(i)) {
      _index.erase(_items[i].GetRef());
      out.Add(_items[i]);
      continue;
    }
    if (kept != i) {
      _items[kept] = _items[i];
      _index[_items[kept].GetRef()] = kept;
    }
    ++kept;
  }
  _items.Resize(kept);
  _toMoveOutOrDelete.clear();
  for (int i = firstOut; i < out.Size(); ++i) Unlist(out[i]);
}
