// The object lists and map-object lists of a world whose lists stay in the
// world file until a square is used: handles that read a square's list on
// demand, hand an unused list to the object-list cache and take it out
// again, reading and checking the stored object records, preloading them
// without blocking, the map-object lists with their rectangle handles, the
// reset of a world's objects to what it loaded, and the set-up of the caches
// and the object index.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "El/Common/perfLog.hpp"
#include "El/Common/timeManager.hpp"
#include "El/QStream/fileBuffer.hpp"
#include "El/QStream/qbank.hpp"
#include "El/QStream/serializeBin.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/landscapeRecords.hpp"
#include "lib/Landscape/landscapeWalks.hpp"
#include "lib/AI/lockCache.hpp"
#include "lib/Landscape/mapGrid.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Landscape/objectListCache.hpp"
#include "lib/Paths/operCache.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Entities/vehicleTypes.hpp"

namespace StreamedListsSource {
// Source positions of the checks and assertions of the streamed lists.
constexpr const char *File = "Lib/landscape";
constexpr int UseObjectsLine = 2471;
constexpr const char *MainThreadExpression = "CheckMainThread()";
constexpr int LoadRangeLine = 2380;
constexpr int PreloadRangeLine = 2290;
constexpr int PreloadMainThreadLine = 2291;
constexpr const char *RangeExpression = "((((x)|(z))&~_landRangeMask)==0)";
constexpr const char *CacheFile = "lib/landSave";
constexpr int CacheStaticLine = 3411;
constexpr const char *CacheStaticExpression = "listFull->Size()>listFull->GetNonStaticCount()";
constexpr int ResetSizeLine = 3620;
constexpr const char *ResetSizeExpression = "oldSize == list.Size()";
constexpr int ResetRemoveLine = 3631;
constexpr const char *ResetRemoveMessage = "oldSize-1 != list.Size()";
constexpr int ResetRetryLine = 3612;
constexpr const char *ResetRetryMessage = "Too much Retry attempts";
} // namespace StreamedListsSource

namespace {

// Budget categories of the object lists and of the map-object lists.
constexpr int ObjectListBudget = 3;
constexpr int MapObjectListBudget = 7;
// The priority of the readiness test of a non-blocking use, and of the
// file request of a map-object list.
constexpr int StreamedUsePriority = 1;
constexpr int MapObjectListPriority = 100;
// Heights beyond these, further than StreamedHeightTolerance from the
// terrain, are damaged records.
constexpr float StreamedHighest = 10000.0f, StreamedLowest = -1000.0f, StreamedHeightTolerance = 1000.0f;
// A square's walk of the reset is tried at most this many times.
constexpr int ResetRetryLimit = 9999;
// The largest map type a map-object record may carry.
constexpr int32_t LastMapType = 35;

// The byte range of square (x, z) in the index; false when the square lies
// outside the index or its range is empty.
bool StreamedRange(const ObjectRectIndex &index, int x, int z, int32_t &start, int32_t &end) {
  if (x < 0 || z < 0 || x >= index.Offsets().GetWidth() || z >= index.Offsets().GetHeight()) return false;
  index.GetRange(x, z, start, end);
  return start >= 0 && start < end;
}

// A stream over [start, end) of the world file; failed without a file.
void StreamedOpen(QIStreamDataSource &in, IFileBuffer *file, int32_t start, int32_t end) {
  if (!file) {
    in.AttachSource(nullptr);
    return;
  }
  in.AttachSource(new FileBufferSub(file, uint32_t(start), uint32_t(end - start)));
}

bool StreamedFinite(const Vector3P &v) {
  return std::isfinite(v.X()) && std::isfinite(v.Y()) && std::isfinite(v.Z());
}

const char *StreamedModelName(const AutoArray<RStringB> &names, int32_t index) {
  if (index < 0 || index >= names.Size()) return "";
  return names[index].Data() ? names[index].Data() : "";
}

bool StreamedIsPrimaryKind(const Object *object) {
  return object->GetObjectType() == Object::Primary || object->GetObjectType() == Object::Network;
}

const char *StreamedShapeName(const Object *object) {
  const LODShapeWithShadow *shape = object->GetShape();
  return shape ? shape->GetName() : "<null>";
}

uint32_t StreamedAddress(const void *object) { return uint32_t(reinterpret_cast<uintptr_t>(object)); }

// Calls visit(x, z) for every square of a padded grid of `size` squares
// per side, block by block in quad-tree order, skipping the blocks that
// window does not call new.
template <class Visit>
void StreamedVisitNewSquares(const RectangleWindow &window, int x0, int z0, int size, Visit &&visit) {
  if (!window.IsNew(x0, z0, size, size)) return;
  if (size <= 1) {
    visit(x0, z0);
    return;
  }
  const int sub = std::max(size / 4, 1);
  for (int z = z0; z < z0 + size; z += sub)
    for (int x = x0; x < x0 + size; x += sub) StreamedVisitNewSquares(window, x, z, sub, visit);
}

} // namespace

// ---- entity types ----

Ref<EntityType> Landscape::ObjectEntityType(const Object *object, const char *modelName) {
  if (const EntityType *type = object->GetType()) return Ref<EntityType>(const_cast<EntityType *>(type));
  if (!modelName[0]) return Ref<EntityType>();
  return VehicleTypes().FindShape(modelName);
}

// ---- heights ----

float Landscape::LandGridSurfaceY(float x, float z) const {
  return SurfaceYAtLevel(x, z, _terrainRangeLog - _landRangeLog);
}

// ---- the world file and the object index ----

bool Landscape::OpenWorldFile(const char *name) {
  QIFStreamB in;
  in.AutoOpen(name);
  IFileBuffer *source = in.Failed() ? nullptr : in.GetSource();
  if (source) source->AddRef();
  if (_worldFile) _worldFile->Release();
  _worldFile = source;
  return source != nullptr;
}

void Landscape::InitObjectIndex() {
  Ref<ObjectRectIndex> index = new ObjectRectIndex();
  index->Dim(_landRange, _landRange);
  SetObjectIndexes(index, _mapObjIndex);
}

// ---- caches ----

void Landscape::DestroyCaches() {
  _staticEntities.ReleaseAll();
  delete _operCache;
  _operCache = nullptr;
  delete _suppressCache;
  _suppressCache = nullptr;
  DestroyLockCache();
  DestroyObjectListCaches();
}

// ---- using and releasing object lists ----

ObjectListUsed Landscape::UseObjects(int x, int z, int mode) {
  namespace S = StreamedListsSource;
  const bool inside = x >= 0 && x <= _landRangeMask && z >= 0 && z <= _landRangeMask;
  ObjectListFull *list = inside ? _objects(x, z) : nullptr;
  if (mode == UseObjectsNoLoad) return ObjectListUsed(list, false, nullptr, x, z);
  if (!::CheckMainThread()) FailedAssertion(S::File, S::UseObjectsLine, S::MainThreadExpression);
  // Lists of a world held in memory are never counted.
  if (!IsStreaming()) return ObjectListUsed(list, false, this, x, z);
  if (list && list->GetUsed() > 0) return ObjectListUsed(list, true, this, x, z);
  const bool loaded = LoadObjectList(x, z, mode == UseObjectsWhenReady);
  list = inside ? _objects(x, z) : nullptr;
  if (!loaded || !list) return ObjectListUsed(list, false, this, x, z);
  // The handle's use replaces the one the read took.
  ObjectListUsed used(list, true, this, x, z);
  list->AddUsed(-1);
  return used;
}

void Landscape::AcquireObjectList(ObjectListFull *list) {
  if (!IsStreaming()) return;
  list->AddUsed(1);
  // A list kept by the object-list cache leaves it while it is used; the
  // cache gives back its own use and its counts follow.
  if (!list->IsInList()) return;
  if (_objectListCache)
    _objectListCache->Delete(list);
  else
    list->Unlink();
}

void Landscape::AddObjectListUse(int x, int z) {
  if (x < 0 || x > _landRangeMask || z < 0 || z > _landRangeMask) return;
  if (ObjectListFull *list = _objects(x, z)) AcquireObjectList(list);
}

void Landscape::ReleaseObjectList(int x, int z, ObjectListFull *list) {
  namespace S = StreamedListsSource;
  int32_t start, end;
  const bool stored = _objIndex && _objectListCache && StreamedRange(*_objIndex, x, z, start, end);
  if (stored) {
    // A list the world file holds can be read again: the cache keeps it
    // until it needs the memory.
    if (!(list->Size() > list->GetNonStaticCount()))
      FailedAssertion(S::CacheFile, S::CacheStaticLine, S::CacheStaticExpression);
    _objectListCache->Add(list);
    list->AddUsed(-1);
    return;
  }
  list->AddUsed(-1);
  if (list->GetUsed() > 0) return;
  int objectX, objectZ;
  list->DoRelease(objectX, objectZ);
  if (list->Size() == 0 && GetObjectList(x, z) == list) DeleteObjectList(x, z);
}

bool Landscape::UseObjectsKept(int x, int z) {
  ObjectListUsed used = UseObjects(x, z, UseObjectsLoad);
  ObjectListFull *list = used.GetList();
  if (!list || !IsStreaming() || list->Size() <= list->GetNonStaticCount()) return false;
  AcquireObjectList(list);
  return true;
}

void Landscape::ReleaseObjectsKept(int x, int z) {
  if (x < 0 || x > _landRangeMask || z < 0 || z > _landRangeMask) return;
  ObjectListFull *list = _objects(x, z);
  if (!list || !list->IsUsed() || list->Size() <= list->GetNonStaticCount()) return;
  UnuseObjectList(x, z, list);
}

// ---- reading object lists ----

bool Landscape::LoadObjectList(int x, int z, bool onlyWhenReady) {
  namespace S = StreamedListsSource;
  if (!_objIndex) return false;
  if (((x | z) & ~_landRangeMask) != 0) {
    FailedAssertion(S::File, S::LoadRangeLine, S::RangeExpression);
    LogDebugLine("Accessing static object outside landscape (%d,%d out of %d,%d)", x, z, _landRange, _landRange);
    return true;
  }
  int32_t start, end;
  if (!StreamedRange(*_objIndex, x, z, start, end)) return false;
  ObjectListFull *list = _objects(x, z);
  if (list && list->GetUsed() > 0) return true;
  if (onlyWhenReady && !PreloadObjects(StreamedUsePriority, x, z, start, end)) return false;

  PROFILE_SCOPE(lndLO, "file");
  BudgetScope budget(ObjectListBudget);
  QIFStream in;
  StreamedOpen(in, _worldFile, start, end);
  SerializeBinStream f(&in);
  f.SetVersion(_worldVersion);

  list = ObjectListForAdding(x, z);
  list->AddUsed(1);
  const AutoArray<RStringB> &names = _objIndex->ModelNames();
  const uint32_t size = uint32_t(end - start);
  double memory = 0;
  while (!in.Failed() && f.GetError() == LSOK && in.TellG() < size) {
    StreamedRecord record;
    if (!StreamedRead(in, f, &record.id, sizeof record.id)) break;
    if (record.id < 0) {
      LogErrorLine("Terminator (%d) reached on (%d,%d)", record.id, x, z);
      LogDebugLine("File pos %d, size %d", int(in.TellG()), int(size));
      if (!StreamedReadRest(in, f, record, _worldVersion)) break;
      const Vector3P position(record.matrix[9], record.matrix[10], record.matrix[11]);
      LogDebugLine("Object %s, pos %.2f,%.2f (%s)", StreamedModelName(names, record.model), position.X(), position.Z(),
                   PositionToGrid(position).Data());
      continue;
    }
    if (!StreamedReadRest(in, f, record, _worldVersion)) break;
    if (record.model < 0 || record.model >= names.Size()) {
      // An index the model names do not hold: the rest of the square's
      // records cannot be trusted.
      f.SetError(LSUnsupportedFormat);
      break;
    }
    const char *modelName = StreamedModelName(names, record.model);
    Matrix4P transform = StoredTransform(record.matrix);
    if (!transform.IsFinite()) {
      Vector3P position = transform.Position();
      LogDebugLine("%d:%s - Bad position %g,%g,%g", record.id, modelName, position.X(), position.Y(), position.Z());
      if (!std::isfinite(position.Y()) && std::isfinite(position.X()) && std::isfinite(position.Z())) {
        position[1] = SurfaceY(position.X(), position.Z());
        transform.SetPosition(position);
      }
      if (!transform.IsFinite()) {
        const Vector3P &direction = transform.Direction();
        if (!StreamedFinite(direction))
          LogDebugLine("   - Bad direction %g,%g,%g", direction.X(), direction.Y(), direction.Z());
        transform.SetOrientation(M3Identity);
        if (!transform.IsFinite()) {
          LogDebugLine("  - cannot recover");
          continue;
        }
      }
    }
    const Vector3P &position = transform.Position();
    if (position.Y() > StreamedHighest || position.Y() < StreamedLowest) {
      const float ground = SurfaceY(position.X(), position.Z());
      if (std::fabs(position.Y() - ground) > StreamedHeightTolerance) {
        LogDebugLine("%d:%s - Bad position %g,%g,%g", record.id, modelName, position.X(), position.Y(), position.Z());
        continue;
      }
    }
    Ref<Object> object = NewObject(record.id, modelName, uint32_t(record.flags), transform, x, z, true);
    memory += object->GetMemoryUsed();
    if (_persistenceChecks) {
      Ref<EntityType> type = ObjectEntityType(object, modelName);
      if (type && type->NeedsEntity()) {
        const LODShapeWithShadow *shape = object->GetShape();
        LogReportLine("Error: Kovelize missed persistence for '%s'. Check model properties for '%s', simulation '%s'",
                      type->GetName().Data() ? type->GetName().Data() : "", modelName,
                      shape && shape->_className.Data() ? shape->_className.Data() : "");
      }
    }
    if (!object->KeepsHeight()) {
      const LODShapeWithShadow *shape = object->GetShape();
      const Vector3P centre = shape ? shape->_boundingCenter : VZero;
      Vector3P offset;
      offset.SetMultiply(object->Orientation(), -centre);
      const Vector3P under = object->Position() + offset;
      Vector3P raised = object->Position();
      raised[1] += SurfaceY(under.X(), under.Z()) - LandGridSurfaceY(under.X(), under.Z());
      object->SetPosition(raised);
    }
  }
  list->SetObjectsMemory(int(memory));
  list->Compact();
  list->RecalculateBounds();
  return true;
}

bool Landscape::PreloadObjects(int priority, int x, int z, int32_t start, int32_t end) {
  namespace S = StreamedListsSource;
  BudgetScope budget(ObjectListBudget);
  PROFILE_SCOPE(lndPO, "file");
  if (((x | z) & ~_landRangeMask) != 0) FailedAssertion(S::File, S::PreloadRangeLine, S::RangeExpression);
  if (!::CheckMainThread()) FailedAssertion(S::File, S::PreloadMainThreadLine, S::MainThreadExpression);
  if (start >= end) return true;
  QIFStream in;
  StreamedOpen(in, _worldFile, start, end);
  const uint32_t size = uint32_t(end - start);
  if (!in.RequestRange(nullptr, nullptr, priority, 0, size)) return false;
  SerializeBinStream f(&in);
  const AutoArray<RStringB> *names = _objIndex ? &_objIndex->ModelNames() : nullptr;
  bool ready = true;
  while (!in.Failed() && in.TellG() < size) {
    StreamedRecord record;
    if (!StreamedRead(in, f, &record.id, sizeof record.id) || record.id < 0) break;
    if (!StreamedReadRest(in, f, record, _worldVersion)) break;
    const char *modelName = names ? StreamedModelName(*names, record.model) : "";
    if (!modelName[0]) continue;
    VehicleTypeBank &types = VehicleTypes();
    if (!types.RequestShape(modelName)) {
      ready = false;
      continue;
    }
    if (Ref<EntityType> type = types.FindShape(modelName)) {
      if (!type->PreloadShape(priority)) ready = false;
      continue;
    }
    Ref<LODShapeWithShadow> shape;
    if (!GShapes().Preload(priority, modelName, uint32_t(record.flags), shape)) ready = false;
  }
  return ready;
}

int Landscape::ObjectListReady(int priority, int x, int z) {
  if (!_objIndex) return 1;
  if (((x | z) & ~_landRangeMask) != 0) return 1;
  int32_t start, end;
  if (!StreamedRange(*_objIndex, x, z, start, end)) return 1;
  if (const ObjectListFull *list = _objects(x, z); list && list->GetUsed() > 0) return 1;
  if (GGlobalBudget().GetAvailable(ObjectListBudget) <= 0) return 0;
  if (!PreloadObjects(priority, x, z, start, end)) return 0;
  { ObjectListUsed used = UseObjects(x, z, UseObjectsLoad); }
  return 2;
}

// ---- map-object lists ----

MapObjectListFull *Landscape::LoadMapObjectList(int x, int z) {
  if (((x | z) & ~_landRangeMask) != 0) return nullptr;
  MapObjectListFull *list = _mapObjects(x, z);
  int32_t start, end;
  if (!_mapObjIndex || !StreamedRange(*_mapObjIndex, x, z, start, end) || (list && list->IsUsed())) return list;

  PROFILE_SCOPE(lndLM, "file");
  BudgetScope budget(MapObjectListBudget);
  QIFStream in;
  StreamedOpen(in, _worldFile, start, end);
  SerializeBinStream f(&in);
  f.SetVersion(_worldVersion);
  const uint32_t size = uint32_t(end - start);
  auto read = std::make_unique<MapObjectListFull>();
  while (!in.Failed() && f.GetError() == LSOK && in.TellG() < size) {
    int32_t type;
    if (!StreamedRead(in, f, &type, sizeof type)) break;
    if (type < 0 || type > LastMapType) {
      LogDebugLine("%s: Bad type reached: %d,%d: %d", _worldFileName.Data() ? _worldFileName.Data() : "", x, z, type);
      break;
    }
    std::unique_ptr<MapObject> object = MapObject::New(uint32_t(type));
    if (!object) break;
    object->SerializeBin(f);
    // A map object whose data ended early is not kept.
    if (f.GetError() != LSOK) break;
    read->Add(std::move(object));
  }
  read->Compact();
  // An unused list left in the slot (its objects released by the cache)
  // gives way to the one read now.
  SetMapObjectList(x, z, read->Size() > 0 ? read.release() : nullptr);
  return _mapObjects(x, z);
}

bool Landscape::HasStoredMapObjects(int x, int z) const {
  // A world without the index holds every list in memory.
  if (!_mapObjIndex || ((x | z) & ~_landRangeMask) != 0) return false;
  int32_t start, end;
  return StreamedRange(*_mapObjIndex, x, z, start, end);
}

MapObjectListUsed Landscape::UseMapObjects(int x, int z) {
  if (!_mapObjIndex || ((x | z) & ~_landRangeMask) != 0) return MapObjectListUsed(this, x, z, false);
  MapObjectListFull *list = _mapObjects(x, z);
  if (list && list->IsUsed()) {
    if (list->IsInList() && _mapObjectListCache) _mapObjectListCache->Refresh(list);
  } else if ((list = LoadMapObjectList(x, z)) && _mapObjectListCache) {
    _mapObjectListCache->Add(list);
  }
  return MapObjectListUsed(this, x, z, true);
}

bool Landscape::PreloadMapObjects(int x, int z) {
  if (!_mapObjIndex || ((x | z) & ~_landRangeMask) != 0) return true;
  if (const MapObjectListFull *list = _mapObjects(x, z); list && list->IsUsed()) return true;
  int32_t start, end;
  if (!StreamedRange(*_mapObjIndex, x, z, start, end)) return true;
  if (GGlobalBudget().GetAvailable(MapObjectListBudget) <= 0) return false;
  QIFStream in;
  StreamedOpen(in, _worldFile, start, end);
  if (!in.RequestRange(nullptr, nullptr, MapObjectListPriority, 0, uint32_t(end - start))) return false;
  if (MapObjectListFull *list = LoadMapObjectList(x, z); list && _mapObjectListCache) _mapObjectListCache->Add(list);
  return true;
}

bool Landscape::PreloadObjectRegion(const GridRectangle &rectangle) {
  const GridRectangle clamped = rectangle.Intersect(GridRectangle{0, 0, _landRange, _landRange});
  bool present = true;
  for (int x = clamped.xBeg; x < clamped.xEnd; ++x)
    for (int z = clamped.zBeg; z < clamped.zEnd; ++z) present = PreloadMapObjects(x, z) && present;
  return present;
}

void Landscape::MoveMapObjectRect(MapObjectListRect &rect, const GridRectangle &rectangle) {
  const GridRectangle clamped = rectangle.Intersect(GridRectangle{0, 0, _landRange, _landRange});
  if (!_mapObjIndex) {
    rect = MapObjectListRect(this, clamped.xBeg, clamped.zBeg, clamped.xEnd, clamped.zEnd, false);
    return;
  }
  GridRectangle old;
  if (rect.GetLandscape() == this && rect.IsCounted()) old = GridRectangle{rect.XBeg(), rect.ZBeg(), rect.XEnd(), rect.ZEnd()};
  // The squares entering the rectangle have their lists read or refreshed;
  // then the handle takes a use of every list of the new rectangle and gives
  // back those of the old one, so only the squares that differ change.
  for (int x = clamped.xBeg; x < clamped.xEnd; ++x)
    for (int z = clamped.zBeg; z < clamped.zEnd; ++z) {
      if (x >= old.xBeg && x < old.xEnd && z >= old.zBeg && z < old.zEnd) continue;
      MapObjectListFull *list = _mapObjects(x, z);
      if (list && list->IsUsed()) {
        if (list->IsInList() && _mapObjectListCache) _mapObjectListCache->Refresh(list);
      } else if ((list = LoadMapObjectList(x, z)) && _mapObjectListCache) {
        _mapObjectListCache->Add(list);
      }
    }
  MapObjectListRect moved(this, clamped.xBeg, clamped.zBeg, clamped.xEnd, clamped.zEnd, true);
  rect = moved;
}

void Landscape::LoadMapObjectsInRect(const GridRectangle &rectangle, const GridRectangle &old) {
  const GridRectangle clamped = rectangle.Intersect(GridRectangle{0, 0, _landRange, _landRange});
  const RectangleWindow window{clamped, old};
  const int size = std::max(_mapObjects.GetPaddedWidth(), _mapObjects.GetPaddedHeight());
  StreamedVisitNewSquares(window, 0, 0, std::max(size, 1), [this](int x, int z) {
    if (x < _landRange && z < _landRange) PreloadMapObjects(x, z);
  });
}

// ---- resetting the objects ----

void Landscape::ResetObjects() {
  namespace S = StreamedListsSource;
  ResetClutter();
  ResetPreloadState();
  for (int x = 0; x < _landRange; ++x)
    for (int z = 0; z < _landRange; ++z) {
      ObjectListFull *list = _objects(x, z);
      if (!list) continue;
      for (int attempt = 0;; ++attempt) {
        if (attempt >= ResetRetryLimit) {
          FailedCheck(S::File, S::ResetRetryLine, S::ResetRetryMessage);
          break;
        }
        const RefArray<Object> copy = list->Objects();
        bool restart = false;
        for (int i = 0; i < copy.Size() && !restart; ++i) {
          Object *object = copy[i];
          const int oldSize = list->Size();
          if (StreamedIsPrimaryKind(object)) {
            object->Reset();
            if (oldSize != list->Size()) FailedAssertion(S::File, S::ResetSizeLine, S::ResetSizeExpression);
            continue;
          }
          int index = -1;
          for (int j = 0; j < list->Size() && index < 0; ++j)
            if ((*list)[j] == object) index = j;
          if (index >= 0) list->Remove(index);
          if (oldSize - 1 != list->Size()) {
            FailedCheck(S::File, S::ResetRemoveLine, S::ResetRemoveMessage);
            LogErrorLine("Offending nonprimary object %x:%s,%s", StreamedAddress(object),
                         object->GetDebugName().Data(), StreamedShapeName(object));
            restart = true;
          }
        }
        if (!restart) break;
      }
      if (list->Size() == 0 && !list->IsUsed() && !list->IsInList()) DeleteObjectList(x, z);
    }
  ForEachListedObject([](const Object *object) {
    if (!StreamedIsPrimaryKind(object))
      LogErrorLine("Non-primary object %x:%s,%s present", StreamedAddress(object), object->GetDebugName().Data(),
                   StreamedShapeName(object));
  });
  ResetNonStaticIds();
  _staticEntities.ReleaseAll();
  _locations.ForEachLocation([](Location &location) {
    location._state = Location::StateReset;
    return false;
  });
  // The objects left may differ from those the grass was cleared under.
  RefreshGrassMap();
}
