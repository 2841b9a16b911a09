// The landscape's object-list caches and file indexes of a streamed world.
#include "El/QStream/fileBuffer.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectListCache.hpp"
#include "lib/Landscape/preloadState.hpp"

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
  return list && list->Size() > 0;
}

bool Landscape::IsMapObjectListEmpty(int x, int z) const {
  if (_mapObjIndex) return _mapObjIndex->IsEmpty(x, z);
  const MapObjectListFull *list = _mapObjects(x, z);
  return !list || list->Size() == 0;
}
