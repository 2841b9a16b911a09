// The landscape's object-list caches and file indexes of a streamed world.
#include "El/QStream/fileBuffer.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectListCache.hpp"
#include "lib/Landscape/preloadState.hpp"

// Manages the reference-counted file indexes, list caches and preload state of a streamed world,
// and answers queries about the lists in the grid. The caches and the preload state are built and
// dropped together, so a flush simply builds them anew. With no object index set, each square
// counts as loaded. SetObjectIndexes takes its new references before it releases the old ones, so
// passing an index that is already held cannot destroy it.
void Landscape::SetObjectIndexes(ObjectRectIndex *objIndex, MapObjectRectIndex *mapObjIndex) {
  if (objIndex) objIndex->AddRef();
  if (mapObjIndex) mapObjIndex->AddRef();
  if (_objIndex) _objIndex->Release();
  if (_mapObjIndex) _mapObjIndex->Release();
  _objIndex = objIndex;
  _mapObjIndex = mapObjIndex;
}

void Landscape::ReleaseObjectIndex() {
  SetObjectIndexes(nullptr, nullptr);
  // Nothing is read from the world file without an index.
  if (_worldFile) _worldFile->Release();
  _worldFile = nullptr;
}

// The cache objects and the preload state stay in place here, unlike in DestroyObjectListCaches.
void Landscape::ReleaseStreamedObjectLists() {
  if (_objectListCache) _objectListCache->FreeAll();
  if (_mapObjectListCache) _mapObjectListCache->FreeAll();
}

void Landscape::FlushObjectListCaches() { CreateObjectListCaches(); }

void Landscape::CreateObjectListCaches() {
  DestroyObjectListCaches();
  _objectListCache = new ObjectListCache();
  _objectListCache->AddRef();
  _mapObjectListCache = new MapObjectListCache();
  _mapObjectListCache->AddRef();
  ResetPreloadState();
}

void Landscape::ResetPreloadState() {
  if (_preloadState) _preloadState->Release();
  _preloadState = new PreloadDataState();
  _preloadState->AddRef();
}

void Landscape::DestroyObjectListCaches() {
  // The releases evict every entry, which may drop lists from the grid.
  ObjectListCache *objectCache = _objectListCache;
  MapObjectListCache *mapCache = _mapObjectListCache;
  // Both members are cleared before the releases, so code reached from an eviction finds no cache
  // instead of one being torn down.
  _objectListCache = nullptr;
  _mapObjectListCache = nullptr;
  if (objectCache) objectCache->Release();
  if (mapCache) mapCache->Release();
  if (_preloadState) _preloadState->Release();
  _preloadState = nullptr;
}

bool Landscape::IsObjectListLoaded(int x, int z) const {
  if (!_objIndex) return true;
  const ObjectListFull *list = _objects(x, z);
  // With an index, a missing list and an empty one both count as not loaded.
  return list && list->Size() > 0;
}

void Landscape::SetObjectListNotLoaded(int x, int z, bool notLoaded) {
  // Keys number the squares row by row: with a land range of 512, square (3, 2) gives 2 * 512 + 3
  // = 1027.
  const int key = z * _landRange + x;
  for (int i = 0; i < _objectListsNotLoaded.Size(); ++i) {
    if (_objectListsNotLoaded[i] != key) continue;
    if (!notLoaded) _objectListsNotLoaded.Delete(i);
    // A key is added only after the whole scan missed it, so it occurs at most once and the first
    // match settles the call.
    return;
  }
  if (notLoaded) _objectListsNotLoaded.Add(key);
}

void Landscape::FindNearestObject(Object *&found, bool &allReady, int listKind, const Vector3P &centre,
                                  float radius, NearestObjectFilter filter, void *context, bool onlyLoaded) const {
  found = nullptr;
  allReady = true;
  if (listKind != 0) return;
  int xMin, xMax, zMin, zMax;
  PosRadiusRectangle(*this, xMin, xMax, zMin, zMax, centre, radius);
  float best = radius * radius;
  for (int z = zMin; z <= zMax; ++z) {
    for (int x = xMin; x <= xMax; ++x) {
      bool loaded = IsObjectListLoaded(x, z);
      for (int i = 0; loaded && i < _objectListsNotLoaded.Size(); ++i)
        if (_objectListsNotLoaded[i] == z * _landRange + x) loaded = false;
      if (!loaded) {
        allReady = false;
        // Without onlyLoaded the square is still searched, but only in the list already in the
        // grid; nothing is loaded here.
        if (onlyLoaded) continue;
      }
      const ObjectListFull *list = _objects(x, z);
      if (!list) continue;
      for (int i = 0; i < list->Size(); ++i) {
        Object *object = (*list)[i];
        if (!object) continue;
        const Vector3P offset = object->GetPosition() - centre;
        const float distance2 = offset.X() * offset.X() + offset.Z() * offset.Z();
        // An object exactly at the radius counts while nothing is found yet; after that, a tie
        // keeps the earlier object.
        if (distance2 > best || (found && distance2 == best)) continue;
        if (filter && !filter(object, context)) continue;
        found = object;
        best = distance2;
      }
    }
  }
}

bool Landscape::IsMapObjectListEmpty(int x, int z) const {
  // The index answers for squares whose list is not in memory.
  if (_mapObjIndex) return _mapObjIndex->IsEmpty(x, z);
  const MapObjectListFull *list = _mapObjects(x, z);
  return !list || list->Size() == 0;
}
