// The object part of the binary world file: model names, class records, the
// object and map-object indexes with the persistence bytes, and the blocks of
// roads, object lists and map-object lists; the plain object list of the
// old form.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/fileBuffer.hpp"
#include "El/QStream/serializeBin.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Landscape/landSaveTransfer.hpp"
#include "lib/Landscape/landscapeRecords.hpp"
#include "lib/Landscape/mapObject.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Landscape/objectListCache.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Landscape/roadNet.hpp"
#include "lib/Entities/vehicleTypes.hpp"

namespace LandSaveObjectsSource {
constexpr const char *File = "lib/landSave";
constexpr int ObjIndexLine = 1562;
constexpr const char *ObjIndexExpression = "_objIndex->CheckIntegrity()";
constexpr int MapObjIndexLine = 1571;
constexpr const char *MapObjIndexExpression = "_mapObjIndex->CheckIntegrity()";
constexpr int QuadTreeOrderLine = 1423;
constexpr const char *QuadTreeOrderMessage = "Quad tree order does not match";
constexpr const char *ClassWithoutPropertyText = "Class %s exists, but there is no property class in %s";
constexpr const char *ConfigClassMissingText = "%s: %s, config class '%s' missing";
constexpr const char *BadPositionText = "%d:%s - Bad position %g,%g,%g (surface %.1f)";
// The seasonal swap of one model on 24 and 25 December.
constexpr const char *SeasonalModel = "data3d\\str_smrcicicek.p3d";
constexpr const char *SeasonalReplacement = "data3d\\pa_sx.p3d";
// Objects this far above or below the terrain are reported while saving.
constexpr float HighestAboveSurface = 500.0f, LowestBelowSurface = 100.0f;
// The load flags of an object whose model is missing.
constexpr int32_t DefaultLoadFlags = 2;
// The least bytes of a class record: two terminators, a position and an id.
constexpr uint32_t ClassRecordBytes = 2 + 3 * sizeof(float) + sizeof(int32_t);
} // namespace LandSaveObjectsSource

// Records are written in their in-memory form.
static_assert(std::endian::native == std::endian::little);

namespace {

bool LandSaveIsStaticKind(const Object *object) {
  return object->GetObjectType() == Object::Primary || object->GetObjectType() == Object::Network;
}

const char *LandSaveModelName(const Object *object) {
  const LODShapeWithShadow *shape = object->GetShape();
  return shape ? shape->GetName() : "";
}

const char *LandSaveSimulation(const Object *object) {
  const LODShapeWithShadow *shape = object->GetShape();
  return shape && shape->_className.Data() ? shape->_className.Data() : "";
}

bool LandSaveIsOneOf(const char *word, std::initializer_list<const char *> words) {
  for (const char *w : words)
    if (stricmp(word, w) == 0) return true;
  return false;
}

// A name taken from the file: one that would lead outside the data folder
// is dropped (its model is then missing).
RStringB LandSaveCheckedName(const RStringB &name) {
  const char *text = name.Data();
  if (!text || !*text || AcceptDataFileName(text)) return name;
  return RStringB("");
}

// Objects lie wherever they were allocated. The writer asks for the memory
// of the squares ahead of it in stages, each reading only what the stage
// before brought in: the list three squares ahead, its object pointers two
// squares ahead, and the objects (the lines of the object part the writer
// reads) of the next square.
class LandSaveObjectPrefetch {
public:
  LandSaveObjectPrefetch(const Landscape &land, int range) : _land(land), _range(range) {}

  // Called before the square (x, z) of the x-outer, z-inner order is written.
  // Always inline: the compiler takes a separate function that only
  // prefetches as free of effects and drops the calls to it.
  [[gnu::always_inline]] inline void Before(int x, int z) {
    const int square = x * _range + z;
    if (const ObjectListFull *list = ListAt(square + 3)) __builtin_prefetch(list);
    if (const ObjectListFull *list = ListAt(square + 2); list && list->Size() > 0)
      __builtin_prefetch(list->Objects().Data());
    if (const ObjectListFull *list = ListAt(square + 1))
      for (int i = 0; i < list->Size(); ++i) {
        const char *object = reinterpret_cast<const char *>((*list)[i]);
        for (size_t offset = 0; offset < sizeof(Object); offset += 64) __builtin_prefetch(object + offset);
      }
  }

private:
  // The list of the square at this place of the order, if any.
  const ObjectListFull *ListAt(int order) const {
    if (order >= _range * _range) return nullptr;
    return _land.GetObjectList(order / _range, order % _range);
  }

  const Landscape &_land;
  const int _range;
};

// The object records of a save, appended square after square and written
// out later in runs. Kept in chunks, so that growing never moves or copies
// what is stored.
class LandSaveRecordStore {
public:
  static constexpr size_t Values = 15; // id, model index, the twelve floats, load flags
  static constexpr uint32_t Bytes = uint32_t(Values * sizeof(int32_t));

  // Room for the next record.
  int32_t *Append() {
    if (_count % ChunkRecords == 0) _chunks.emplace_back(new int32_t[ChunkRecords * Values]);
    return _chunks.back().get() + (_count++ % ChunkRecords) * Values;
  }
  size_t Count() const { return _count; }
  // Writes n records from the first one given.
  void Write(QOStream &out, size_t first, size_t n) const {
    while (n > 0) {
      const size_t at = first % ChunkRecords, run = std::min(n, ChunkRecords - at);
      out.Write(_chunks[first / ChunkRecords].get() + at * Values, uint32_t(run) * Bytes);
      first += run;
      n -= run;
    }
  }

private:
  static constexpr size_t ChunkRecords = 4096;
  std::vector<std::unique_ptr<int32_t[]>> _chunks;
  size_t _count = 0;
};

void LandSaveSaveBlock(SerializeBinStream &f, const QOStrStream &block) {
  if (block.DataSize() > 0) f.GetSaveStream()->Write(block.Data(), block.DataSize());
}

// The stream's data as the world file the object lists are read from later:
// the stream's own file buffer, or a copy of an in-memory stream.
void LandSaveAttachWorldFile(IFileBuffer *&worldFile, QIStream &in) {
  Ref<IFileBuffer> buffer;
  if (const auto *data = dynamic_cast<const QIStreamDataSource *>(&in))
    if (data->GetSource() && !data->GetSource()->HasError()) buffer = data->GetSource();
  if (!buffer) {
    const uint32_t size = in.DataSize();
    Ref<FileBufferMemory> copy = new FileBufferMemory(int32_t(size));
    const uint32_t position = in.TellG();
    in.SeekG(0);
    const int got = in.Read(copy->GetWritableData(), int(size));
    in.SeekG(position);
    if (got != int(size)) return;
    buffer = copy.GetRef();
  }
  buffer->AddRef();
  if (worldFile) worldFile->Release();
  worldFile = buffer;
}

} // namespace

// ---- saving ------------------------------------------------------------------------------------

void LandscapeBinaryTransfer::SaveObjects(Landscape &land, SerializeBinStream &f, int32_t version) {
  namespace S = LandSaveObjectsSource;
  const int range = land._landRange;

  // What the writer needs of a model, found once per model: its index in
  // the model names, its load flags and what its land class says.
  struct ModelEntry {
    int32_t index = 0;
    int32_t flags = S::DefaultLoadFlags;
    RString className;
    bool configClass = false;
    bool vegetation = false, building = false;
  };
  std::unordered_map<const LODShapeWithShadow *, ModelEntry> models;
  std::unordered_map<std::string, int32_t> nameIndex;
  std::vector<RStringB> names;
  ParamEntryPtr vehicles = Pars().FindEntry("CfgVehicles");
  auto modelOf = [&](const Object *object) -> const ModelEntry & {
    const LODShapeWithShadow *shape = object->GetShape();
    auto [it, fresh] = models.try_emplace(shape);
    if (!fresh) return it->second;
    ModelEntry &entry = it->second;
    const char *model = shape ? shape->GetName() : "";
    auto named = nameIndex.emplace(model, int32_t(names.size()));
    if (named.second) names.push_back(RStringB(model));
    entry.index = named.first->second;
    if (shape) entry.flags = int32_t(shape->_loadFlags);
    entry.className = LandClassName(model);
    ParamEntryPtr cfg =
        vehicles && vehicles->IsClass() ? vehicles->FindEntry(entry.className.Data()) : ParamEntryPtr();
    entry.configClass = cfg && cfg->IsClass();
    const char *simulation = LandSaveSimulation(object);
    entry.vegetation = LandSaveIsOneOf(simulation, {"bushsoft", "bushhard", "treesoft", "treehard"});
    entry.building = LandSaveIsOneOf(simulation, {"house", "church", "tower", "vehicle"});
    return entry;
  };

  // One pass over the squares, x outer and z inner: model names in order
  // of first appearance, the class records, the persistence bytes and the
  // object records of every square (each square's in list order). A
  // square's records lie together, so the object block is written from
  // them in quad-tree order without another copy.
  constexpr int32_t RecordBytes = int32_t(LandSaveRecordStore::Bytes);
  static_assert(RecordBytes == 60);
  const size_t squareCount = static_cast<size_t>(range) * size_t(range);
  std::vector<StaticClassRecord> records;
  LandSaveRecordStore recordStore;
  std::vector<int32_t> squareFirst(squareCount, 0), squareCounts(squareCount, 0);
  std::vector<uint8_t> persistence(squareCount, 0);
  int32_t lastId = 0;
  LandSaveObjectPrefetch prefetch(land, range);
  for (int x = 0; x < range; ++x)
    for (int z = 0; z < range; ++z) {
      const int32_t square = z * range + x;
      prefetch.Before(x, z);
      ObjectListUsed used = land.UseObjects(x, z);
      squareFirst[size_t(square)] = int32_t(recordStore.Count());
      int bits = 0;
      for (int i = 0; i < used.Size(); ++i) {
        Object *object = used[i];
        if (object->GetShape()) bits |= object->GetPersistenceClass();
        if (!LandSaveIsStaticKind(object)) continue;
        const ModelEntry &entry = modelOf(object);
        const char *simulation = LandSaveSimulation(object);
        if (entry.configClass) {
          if (!*simulation)
            LogDebugLine(S::ClassWithoutPropertyText, entry.className.Data(), LandSaveModelName(object));
          else if (!entry.vegetation)
            records.push_back(StaticClassRecord{entry.className, RString(LandSaveModelName(object)),
                                                object->Position(), object->GetObjectId()});
        } else if (entry.building) {
          LogDebugLine(S::ConfigClassMissingText, LandSaveModelName(object), simulation, entry.className.Data());
        }

        Matrix4P transform = object->Transform();
        const Vector3P &p = transform.Position();
        const float surface = land.SurfaceY(p.X(), p.Z());
        const int32_t id = object->GetId();
        if (p.Y() > surface + S::HighestAboveSurface || p.Y() < surface - S::LowestBelowSurface)
          LogDebugLine(S::BadPositionText, id, LandSaveModelName(object), p.X(), p.Y(), p.Z(), surface);
        object->AdjustForSave(transform);
        int32_t *values = recordStore.Append();
        values[0] = id;
        values[1] = entry.index;
        float matrix[12];
        StoreTransform(transform, matrix);
        std::memcpy(values + 2, matrix, sizeof matrix);
        values[14] = entry.flags;
        ++squareCounts[size_t(square)];
        lastId = std::max(lastId, id);
      }
      persistence[size_t(square)] = uint8_t(bits);
    }
  // Complete now: it compresses on another processor while the names,
  // records and indexes before it are written.
  f.CompressAhead(persistence.data(), int32_t(persistence.size()));

  int32_t nameCount = int32_t(names.size());
  f.Transfer(nameCount);
  for (RStringB &name : names) f.Transfer(name);
  if (version >= ClassRecordVersion) {
    int32_t classRecordCount = int32_t(records.size());
    f.Transfer(classRecordCount);
    for (StaticClassRecord &record : records) {
      f.Transfer(record.className);
      f.Transfer(record.modelName);
      float xyz[3] = {record.position.X(), record.position.Y(), record.position.Z()};
      f.TransferBinary(xyz, sizeof xyz);
      int32_t id = record.id.Encode();
      f.Transfer(id);
    }
  }

  // The object block: the squares' records in quad-tree order; a square's
  // offset is where its records begin.
  Ref<ObjectRectIndex> objIndex = new ObjectRectIndex();
  objIndex->Dim(range, range);
  int32_t objectCount = 0;
  int x = 0, z = 0;
  do {
    const size_t square = size_t(z) * size_t(range) + size_t(x);
    objIndex->Offsets().Set(x, z, objectCount * RecordBytes);
    objectCount += squareCounts[square];
  } while (objIndex->Offsets().NextInGrid(x, z));
  objIndex->SetEndOffset(objectCount * RecordBytes);
  land._objectIdPrimary = ObjectId(lastId);

  // The map-object lists in quad-tree order.
  QOStrStream mapObjects;
  SerializeBinStream fm(&mapObjects);
  Ref<MapObjectRectIndex> mapIndex = new MapObjectRectIndex();
  mapIndex->Dim(range, range);
  x = 0, z = 0;
  do {
    mapIndex->Offsets().Set(x, z, int32_t(mapObjects.DataSize()));
    MapObjectListUsed used = land.UseMapObjects(x, z);
    if (MapObjectListFull *list = used.GetList())
      for (int i = 0; i < list->Size(); ++i) (*list)[i]->SerializeBin(fm);
  } while (mapIndex->Offsets().NextInGrid(x, z));

  objIndex->Offsets().SerializeBin(f);
  int32_t objectBytes = objIndex->GetEndOffset();
  f.Transfer(objectBytes);
  mapIndex->Offsets().SerializeBin(f);
  int32_t mapBytes = int32_t(mapObjects.DataSize());
  f.Transfer(mapBytes);
  TransferArray(f, persistence.data(), int32_t(persistence.size()));
  if (version >= ReservedBytesVersion) {
    std::vector<uint8_t> zeros(size_t(land._terrainRange) * size_t(land._terrainRange), 0);
    TransferArray(f, zeros.data(), int32_t(zeros.size()));
  }
  f.Transfer(lastId);

  // The road network, then the three blocks as they are.
  QOStrStream roads;
  SerializeBinStream fr(&roads);
  fr.SetVersion(version);
  if (land._roadNet && land._roadNet->GetRange() == range) {
    if (version != CurrentVersion) RoadNet::ForceSaveVersionForTests(version);
    land._roadNet->SerializeBin(fr, land);
    if (version != CurrentVersion) RoadNet::ForceSaveVersionForTests(0);
  } else {
    // No network: every square's road count is 0.
    std::vector<int32_t> zeros(size_t(range) * size_t(range), 0);
    fr.TransferBinary(zeros.data(), int32_t(zeros.size() * sizeof(int32_t)));
  }
  int32_t roadBytes = int32_t(roads.DataSize());
  f.Transfer(roadBytes);
  LandSaveSaveBlock(f, roads);
  if (objectBytes > 0) {
    QOStream &out = *f.GetSaveStream();
    x = 0, z = 0;
    do {
      const size_t square = size_t(z) * size_t(range) + size_t(x);
      if (const int32_t count = squareCounts[square]) recordStore.Write(out, size_t(squareFirst[square]), size_t(count));
    } while (objIndex->Offsets().NextInGrid(x, z));
  }
  LandSaveSaveBlock(f, mapObjects);
}

// ---- loading -----------------------------------------------------------------------------------

namespace {

// Model names (count, then the names) into names; the checked names, with
// the seasonal swap on 24 and 25 December.
bool LandSaveReadModelNames(SerializeBinStream &f, AutoArray<RStringB> &names) {
  namespace S = LandSaveObjectsSource;
  int32_t count = 0;
  if (!LandscapeBinaryTransfer::ReadCount(f, count, 1)) return false;
  int month = 0, day = 0;
  LandscapeBinaryTransfer::LocalDate(month, day);
  const bool seasonal = month == 12 && (day == 24 || day == 25);
  names.Clear();
  names.Realloc(count);
  for (int i = 0; i < count; ++i) {
    RStringB name;
    f.Transfer(name);
    if (f.GetError() != LSOK) return false;
    name = LandSaveCheckedName(name);
    if (seasonal && name.Data() && stricmp(name.Data(), S::SeasonalModel) == 0) name = RStringB(S::SeasonalReplacement);
    names.Add(name);
  }
  return true;
}

// Moves every offset of the index by base and sets its end; false when an
// offset leaves the 32-bit range.
bool LandSaveMoveIndex(ObjectRectIndex &index, int range, int64_t base, int64_t size) {
  QuadTreeCont<int32_t> &offsets = index.Offsets();
  int32_t lowest = INT32_MAX, highest = INT32_MIN;
  for (int z = 0; z < range; ++z)
    for (int x = 0; x < range; ++x) {
      const int32_t offset = offsets(x, z);
      lowest = std::min(lowest, offset);
      highest = std::max(highest, offset);
    }
  if (range > 0 && lowest >= 0 && int64_t(highest) + base <= INT32_MAX && base >= 0 && base <= INT32_MAX) {
    // Every offset moves and none is negative: one pass over the stored
    // blocks instead of a tree update per square.
    offsets.AddToAll(int32_t(base));
  } else {
    for (int z = 0; z < range; ++z)
      for (int x = 0; x < range; ++x) {
        const int64_t moved = int64_t(offsets(x, z)) + base;
        if (moved < 0 || moved > INT32_MAX) return false;
        offsets.Set(x, z, int32_t(moved));
      }
  }
  index.SetEndOffset(int32_t(base + size));
  return true;
}

} // namespace

bool LandscapeBinaryTransfer::LoadObjects(Landscape &land, SerializeBinStream &f, int32_t version,
                                          AutoArray<StaticClassRecord> &records) {
  namespace S = LandSaveObjectsSource;
  const int range = land._landRange;
  Ref<ObjectRectIndex> objIndex = new ObjectRectIndex();
  objIndex->Dim(range, range);
  if (!LandSaveReadModelNames(f, objIndex->ModelNames())) return false;

  if (version >= ClassRecordVersion) {
    int32_t count = 0;
    if (!ReadCount(f, count, S::ClassRecordBytes)) return false;
    records.Realloc(count);
    for (int i = 0; i < count; ++i) {
      StaticClassRecord record;
      RStringB className, modelName;
      f.Transfer(className);
      f.Transfer(modelName);
      float xyz[3];
      int32_t id = 0;
      if (f.GetError() != LSOK || !ReadExact(f, xyz, sizeof xyz) || !ReadExact(f, &id, sizeof id)) return false;
      record.className = RString(className.Data() ? className.Data() : "");
      const RStringB checked = LandSaveCheckedName(modelName);
      record.modelName = RString(checked.Data() ? checked.Data() : "");
      record.position = Vector3P(xyz[0], xyz[1], xyz[2]);
      record.id = ObjectId(id);
      records.Add(record);
    }
  }

  // The indexes, the persistence bytes and the sizes of the blocks.
  objIndex->Offsets().SerializeBin(f);
  int32_t objectBytes = 0, mapBytes = 0, lastId = 0, roadBytes = 0;
  if (f.GetError() != LSOK || !ReadExact(f, &objectBytes, sizeof objectBytes)) return false;
  Ref<MapObjectRectIndex> mapIndex;
  if (version >= MapObjectIndexVersion) {
    mapIndex = new MapObjectRectIndex();
    mapIndex->Dim(range, range);
    mapIndex->Offsets().SerializeBin(f);
    if (f.GetError() != LSOK || !ReadExact(f, &mapBytes, sizeof mapBytes)) return false;
  }
  AutoArray<uint8_t> persistence;
  persistence.Resize(range * range);
  if (!TransferArray(f, persistence.Data(), range * range)) return false;
  if (version >= ReservedBytesVersion) {
    f.SkipCompressed(land._terrainRange * land._terrainRange, true);
    if (f.GetError() == LSOK && f.GetLoadStream()->Failed()) f.SetError(LSUnsupportedFormat);
    if (f.GetError() != LSOK) return false;
  }
  if (!ReadExact(f, &lastId, sizeof lastId)) return false;
  land._objectIdPrimary = land._objectId = ObjectId(lastId);
  if (version >= RoadBlockVersion && !ReadExact(f, &roadBytes, sizeof roadBytes)) return false;

  // Every block must lie inside the file.
  const uint32_t roadStart = f.TellG();
  if (roadBytes < 0 || objectBytes < 0 || mapBytes < 0 ||
      uint64_t(roadStart) + uint64_t(roadBytes) + uint64_t(objectBytes) + uint64_t(mapBytes) >
          f.GetLoadStream()->DataSize()) {
    f.SetError(LSUnsupportedFormat);
    return false;
  }
  const int64_t objectStart = int64_t(roadStart) + roadBytes, mapStart = objectStart + objectBytes;
  if (!LandSaveMoveIndex(*objIndex, range, objectStart, objectBytes) || !objIndex->CheckIntegrity()) {
    FailedAssertion(S::File, S::ObjIndexLine, S::ObjIndexExpression);
    f.SetError(LSUnsupportedFormat);
    return false;
  }
  if (mapIndex && (!LandSaveMoveIndex(*mapIndex, range, mapStart, mapBytes) || !mapIndex->CheckIntegrity())) {
    FailedAssertion(S::File, S::MapObjIndexLine, S::MapObjIndexExpression);
    f.SetError(LSUnsupportedFormat);
    return false;
  }
  land.SetObjectIndexes(objIndex, mapIndex);
  LandSaveAttachWorldFile(land._worldFile, *f.GetLoadStream());

  // The road block must end inside its size.
  if (version >= RoadBlockVersion) {
    land.CreateRoadNet().SerializeBin(f, land);
    if (f.GetError() == LSOK && f.TellG() > uint32_t(objectStart)) f.SetError(LSUnsupportedFormat);
    if (f.GetError() != LSOK) {
      land.DestroyRoadNet();
      land.ReleaseObjectIndex();
      return false;
    }
  }
  f.SeekG(uint32_t(mapStart + mapBytes));

  land.VerifyPersistence(persistence);
  land.SetPersistenceChecks(true);
  return true;
}

bool LandscapeBinaryTransfer::LoadOldObjects(Landscape &land, SerializeBinStream &f) {
  namespace S = LandSaveObjectsSource;
  AutoArray<RStringB> names;
  if (!LandSaveReadModelNames(f, names)) return false;
  // The old form's lists follow the old quad-tree order: the temporary
  // index cannot be used.
  FailedCheck(S::File, S::QuadTreeOrderLine, S::QuadTreeOrderMessage);
  int32_t lastId = 0;
  for (;;) {
    int32_t id = 0;
    if (!ReadExact(f, &id, sizeof id)) return false;
    if (id < 0) break;
    int32_t model = 0;
    float m[12];
    if (!ReadExact(f, &model, sizeof model) || !ReadExact(f, m, sizeof m)) return false;
    if (model < 0 || model >= names.Size()) {
      f.SetError(LSUnsupportedFormat);
      return false;
    }
    land.NewObjectAt(id, names[model].Data() ? names[model].Data() : "", StoredTransform(m), true);
    lastId = std::max(lastId, id);
  }
  land._objectIdPrimary = land._objectId = ObjectId(lastId);
  land.CheckObjectIds();
  land.SetObjectIndexes(nullptr, nullptr);
  land.RecalculateAllBounds();
  land.BuildRoadNet();
  return true;
}
