// The object part of the binary world file: model names, class records, the
// object and map-object indexes with the persistence bytes, and the blocks of
// roads, object lists and map-object lists; the plain object list of the
// old form.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/fileBuffer.hpp"
#include "El/QStream/serializeBin.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/landSaveTransfer.hpp"
#include "lib/mapObject.hpp"
#include "lib/object.hpp"
#include "lib/objectListCache.hpp"
#include "lib/paramFileExt.hpp"
#include "lib/roadNet.hpp"
#include "lib/vehicleTypes.hpp"

namespace LandSaveObjectsSource {
// Position and text passed to FailedAssertion and FailedCheck when loading finds a broken index or
// reads the old form.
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
constexpr const char *RefusedNameText = "Model name '%s' refused: it leads outside the data folder";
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

namespace {

// Both passes of SaveObjects use this filter, so an object that gets a list entry has had its
// model name entered in the name table before.
bool LandSaveIsStaticKind(const Object *object) {
  return object->GetObjectType() == Object::Primary || object->GetObjectType() == Object::Network;
}

// An object without a shape yields the empty name, which gets its own entry in the name table like
// any other model.
const char *LandSaveModelName(const Object *object) {
  const LODShapeWithShadow *shape = object->GetShape();
  return shape ? shape->GetName() : "";
}

// Shape and class name may each be missing; the caller then gets an empty string instead of null
// and can dereference it directly.
const char *LandSaveSimulation(const Object *object) {
  const LODShapeWithShadow *shape = object->GetShape();
  return shape && shape->_className.Data() ? shape->_className.Data() : "";
}

bool LandSaveIsOneOf(const char *word, std::initializer_list<const char *> words) {
  for (const char *w : words)
    if (stricmp(word, w) == 0) return true;
  return false;
}

// Writes twelve floats in the order aside, up, direction, position. LandSaveMatrixFrom relies on
// the same order, so the two must change together.
void LandSaveMatrix(SerializeBinStream &f, const Matrix4P &m) {
  float values[12];
  int i = 0;
  for (const Vector3P *v : {&m.DirectionAside(), &m.DirectionUp(), &m.Direction(), &m.Position()})
    for (int k = 0; k < 3; ++k) values[i++] = (*v)[k];
  f.TransferBinary(values, sizeof values);
}

Matrix4P LandSaveMatrixFrom(const float (&m)[12]) {
  Matrix4P transform;
  transform.SetDirectionAside(Vector3P(m[0], m[1], m[2]));
  transform.SetDirectionUp(Vector3P(m[3], m[4], m[5]));
  transform.SetDirection(Vector3P(m[6], m[7], m[8]));
  transform.SetPosition(Vector3P(m[9], m[10], m[11]));
  return transform;
}

// A name taken from the file: one that would lead outside the data folder
// is dropped (its model is then missing).
RStringB LandSaveCheckedName(const RStringB &name) {
  const char *text = name.Data();
  // A null or empty name passes unreported, since it is the normal form of an object without a
  // model.
  if (!text || !*text || Platform::IsSafeDataName(text)) return name;
  LogErrorLine(LandSaveObjectsSource::RefusedNameText, text);
  // The name becomes empty but keeps its place in the table: removing it would shift the model
  // indexes stored with the objects.
  return RStringB("");
}

// Writes the bytes with no length before them; SaveObjects has already written the block's size,
// which the loader needs to find the next block.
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
    // The copy has to start at the beginning, because the index offsets count from the start of
    // the file. The read position is put back afterwards, as the caller goes on reading the road
    // block from it.
    const uint32_t position = in.TellG();
    in.SeekG(0);
    const int got = in.Read(copy->GetWritableData(), int(size));
    in.SeekG(position);
    // After a short read the previous world file stays attached.
    if (got != int(size)) return;
    buffer = copy.GetRef();
  }
  // The raw pointer needs a reference of its own that outlives the local Ref. Taking it before
  // releasing the old file keeps the buffer alive even when both are the same.
  buffer->AddRef();
  if (worldFile) worldFile->Release();
  worldFile = buffer;
}

} // namespace

// ---- saving ------------------------------------------------------------------------------------

void LandscapeBinaryTransfer::SaveObjects(Landscape &land, SerializeBinStream &f, int32_t version) {
  namespace S = LandSaveObjectsSource;
  const int range = land._landRange;

  // Model names in order of first appearance and the class records,
  // squares x outer, z inner.
  std::vector<RStringB> names;
  // Maps a model name to its position in names. The second pass looks indexes up here, so both
  // passes must see the same objects.
  std::unordered_map<std::string, int32_t> nameIndex;
  std::vector<StaticClassRecord> records;
  ParamEntryPtr vehicles = Pars().FindEntry("CfgVehicles");
  for (int x = 0; x < range; ++x)
    for (int z = 0; z < range; ++z) {
      ObjectListUsed used = land.UseObjects(x, z);
      for (int i = 0; i < used.Size(); ++i) {
        Object *object = used[i];
        if (!LandSaveIsStaticKind(object)) continue;
        const char *model = LandSaveModelName(object);
        // The emplace succeeds only for a new name, and the size taken before the push is that
        // name's index: models a, b, a give the table a, b and the indexes 0, 1, 0.
        if (nameIndex.emplace(model, int32_t(names.size())).second) names.push_back(RStringB(model));
        const RString className = LandClassName(model);
        const char *simulation = LandSaveSimulation(object);
        ParamEntryPtr entry = vehicles && vehicles->IsClass() ? vehicles->FindEntry(className.Data()) : ParamEntryPtr();
        if (entry && entry->IsClass()) {
          // A config class leads to a record only if the shape names a simulation that is not a
          // bush or tree kind. Bushes and trees are left out silently, a missing simulation is
          // logged.
          if (!*simulation)
            LogDebugLine(S::ClassWithoutPropertyText, className.Data(), model);
          else if (!LandSaveIsOneOf(simulation, {"bushsoft", "bushhard", "treesoft", "treehard"}))
            records.push_back(StaticClassRecord{className, RString(model), object->Position(), object->GetObjectId()});
        } else if (LandSaveIsOneOf(simulation, {"house", "church", "tower", "vehicle"})) {
          LogDebugLine(S::ConfigClassMissingText, model, simulation, className.Data());
        }
      }
    }

  // From here on the write order is the file format: LoadObjects reads the same fields in the same
  // sequence, with no tags to resynchronise on.
  int32_t nameCount = int32_t(names.size());
  f.Transfer(nameCount);
  for (RStringB &name : names) f.Transfer(name);
  if (version >= ClassRecordVersion) {
    int32_t recordCount = int32_t(records.size());
    f.Transfer(recordCount);
    for (StaticClassRecord &record : records) {
      f.Transfer(record.className);
      f.Transfer(record.modelName);
      float xyz[3] = {record.position.X(), record.position.Y(), record.position.Z()};
      f.TransferBinary(xyz, sizeof xyz);
      // The record holds the encoded form of the id as a plain 32-bit number, from which the
      // loader builds the ObjectId again.
      int32_t id = record.id.Encode();
      f.Transfer(id);
    }
  }

  // The object lists in quad-tree order, with the persistence bytes.
  QOStrStream objects;
  // The lists are gathered in memory first, because the index and the block size stand before them
  // in the file and are known only once the lists are complete.
  SerializeBinStream fo(&objects);
  Ref<ObjectRectIndex> objIndex = new ObjectRectIndex();
  objIndex->Dim(range, range);
  std::vector<uint8_t> persistence(size_t(range) * size_t(range), 0);
  // Starts at 0, so a world without static objects stores 0 as its highest id.
  int32_t lastId = 0;
  int x = 0, z = 0;
  do {
    // The offset is taken before the square's objects are written and counts from the start of the
    // block. An object takes 60 bytes (id 4, model 4, matrix 48, flags 4), so after a first square
    // with two objects the second starts at 120. An empty square has the same offset as its
    // successor.
    objIndex->Offsets().Set(x, z, int32_t(objects.DataSize()));
    ObjectListUsed used = land.UseObjects(x, z);
    int bits = 0;
    for (int i = 0; i < used.Size(); ++i) {
      Object *object = used[i];
      // This stands before the filter on purpose of the result: objects that are not written to
      // the list still add their persistence class to the square's byte.
      if (object->GetShape()) bits |= object->GetPersistenceClass();
      if (!LandSaveIsStaticKind(object)) continue;
      const char *model = LandSaveModelName(object);
      Matrix4P transform = object->Transform();
      const Vector3P &p = transform.Position();
      const float surface = land.SurfaceY(p.X(), p.Z());
      int32_t id = object->GetId();
      // Only a report, the object is saved all the same. With the surface at 20, heights above 520
      // or below -80 are logged.
      if (p.Y() > surface + S::HighestAboveSurface || p.Y() < surface - S::LowestBelowSurface)
        LogDebugLine(S::BadPositionText, id, model, p.X(), p.Y(), p.Z(), surface);
      // Changes the local copy, not the object; the position check above has used the unadjusted
      // transform.
      object->AdjustForSave(transform);
      int32_t modelIndex = nameIndex[model];
      const LODShapeWithShadow *shape = object->GetShape();
      int32_t flags = shape ? int32_t(shape->_loadFlags) : S::DefaultLoadFlags;
      fo.Transfer(id);
      fo.Transfer(modelIndex);
      LandSaveMatrix(fo, transform);
      fo.Transfer(flags);
      lastId = std::max(lastId, id);
    }
    // Stored by rows, whatever order the quad tree visits the squares in: with a range of 256, x =
    // 3 and z = 2 go to byte 515.
    persistence[size_t(z) * size_t(range) + size_t(x)] = uint8_t(bits);
  } while (objIndex->Offsets().NextInGrid(x, z));
  // The last square has no successor whose offset could end its list, so the end is set
  // separately.
  objIndex->SetEndOffset(int32_t(objects.DataSize()));
  land._objectIdPrimary = ObjectId(lastId);

  // The map-object lists in quad-tree order.
  QOStrStream mapObjects;
  SerializeBinStream fm(&mapObjects);
  Ref<MapObjectRectIndex> mapIndex = new MapObjectRectIndex();
  mapIndex->Dim(range, range);
  // The walk starts again at the first square; the first loop has left x and z at the end of the
  // grid.
  x = 0, z = 0;
  do {
    mapIndex->Offsets().Set(x, z, int32_t(mapObjects.DataSize()));
    MapObjectListUsed used = land.UseMapObjects(x, z);
    if (MapObjectListFull *list = used.GetList())
      for (int i = 0; i < list->Size(); ++i) (*list)[i]->SerializeBin(fm);
  } while (mapIndex->Offsets().NextInGrid(x, z));

  // Offsets are written relative to their own block, since the block's place in the file is not
  // fixed yet. LandSaveMoveIndex turns them into file positions on loading.
  objIndex->Offsets().SerializeBin(f);
  int32_t objectBytes = int32_t(objects.DataSize());
  f.Transfer(objectBytes);
  mapIndex->Offsets().SerializeBin(f);
  int32_t mapBytes = int32_t(mapObjects.DataSize());
  f.Transfer(mapBytes);
  TransferArray(f, persistence.data(), int32_t(persistence.size()));
  if (version >= ReservedBytesVersion) {
    // One zero byte per terrain vertex; the loader skips this array without looking at its values.
    std::vector<uint8_t> zeros(size_t(land._terrainRange) * size_t(land._terrainRange), 0);
    TransferArray(f, zeros.data(), int32_t(zeros.size()));
  }
  f.Transfer(lastId);

  // The road network, then the three blocks as they are.
  QOStrStream roads;
  SerializeBinStream fr(&roads);
  fr.SetVersion(version);
  if (land._roadNet && land._roadNet->GetRange() == range) {
    // The forced version is a setting of the RoadNet class, not of this stream, so it is put back
    // to 0 right after the network is written.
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
  // Roads, objects, map objects: the loader derives the start of each block from this order and
  // the three sizes.
  LandSaveSaveBlock(f, roads);
  LandSaveSaveBlock(f, objects);
  LandSaveSaveBlock(f, mapObjects);
}

// ---- loading -----------------------------------------------------------------------------------

namespace {

// Model names (count, then the names) into names; the checked names, with
// the seasonal swap on 24 and 25 December.
bool LandSaveReadModelNames(SerializeBinStream &f, AutoArray<RStringB> &names) {
  namespace S = LandSaveObjectsSource;
  int32_t count = 0;
  // The 1 is the least size of a name in bytes, its terminator.
  if (!LandscapeBinaryTransfer::ReadCount(f, count, 1)) return false;
  int month = 0, day = 0;
  LandscapeBinaryTransfer::LocalDate(month, day);
  // The date is taken once, so the whole table is treated alike even if midnight passes during
  // loading.
  const bool seasonal = month == 12 && (day == 24 || day == 25);
  names.Clear();
  names.Realloc(count);
  for (int i = 0; i < count; ++i) {
    RStringB name;
    f.Transfer(name);
    if (f.GetError() != LSOK) return false;
    name = LandSaveCheckedName(name);
    // Only the name in this slot changes, so objects that refer to it by index get the replacement
    // with no change to their own data.
    if (seasonal && name.Data() && stricmp(name.Data(), S::SeasonalModel) == 0) name = RStringB(S::SeasonalReplacement);
    names.Add(name);
  }
  return true;
}

// Moves every offset of the index by base and sets its end; false when an
// offset leaves the 32-bit range.
bool LandSaveMoveIndex(ObjectRectIndex &index, int range, int64_t base, int64_t size) {
  // The sum is formed in 64 bits, so that an overflow is seen before the value is narrowed. On
  // false some offsets are already moved; the index must then be dropped, as LoadObjects does.
  for (int z = 0; z < range; ++z)
    for (int x = 0; x < range; ++x) {
      const int64_t moved = int64_t(index.Offsets()(x, z)) + base;
      if (moved < 0 || moved > INT32_MAX) return false;
      index.Offsets().Set(x, z, int32_t(moved));
    }
  index.SetEndOffset(int32_t(base + size));
  return true;
}

} // namespace

// Reads the tables but not the object lists: those stay in the attached world file and are found
// through the moved indexes. The indexes are built locally and given to the landscape only after
// their checks, so an earlier failure does not replace its indexes.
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
      // The error test comes first because the two name transfers report failure only through the
      // stream.
      if (f.GetError() != LSOK || !ReadExact(f, xyz, sizeof xyz) || !ReadExact(f, &id, sizeof id)) return false;
      record.className = RString(className.Data() ? className.Data() : "");
      const RStringB checked = LandSaveCheckedName(modelName);
      // A refused model name leaves the record in place with an empty model.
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
  // For versions without this index the pointer stays null and mapBytes stays 0, so the size and
  // range checks below work unchanged.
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
    // A failure of the underlying stream during the skip is turned into an error of f, which
    // callers test.
    if (f.GetError() == LSOK && f.GetLoadStream()->Failed()) f.SetError(LSUnsupportedFormat);
    if (f.GetError() != LSOK) return false;
  }
  if (!ReadExact(f, &lastId, sizeof lastId)) return false;
  land._objectIdPrimary = land._objectId = ObjectId(lastId);
  if (version >= RoadBlockVersion && !ReadExact(f, &roadBytes, sizeof roadBytes)) return false;

  // Every block must lie inside the file.
  const uint32_t roadStart = f.TellG();
  // The 64-bit sum cannot wrap. With a road start of 1000 and sizes 200, 600 and 100 the file
  // needs at least 1900 bytes; objects then start at 1200 and map objects at 1800, and a stored
  // object offset of 120 becomes 1320.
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
    // Reading past the block would mean that object data was taken for roads. Ending early is
    // accepted, because the seek below does not depend on where the network stopped.
    if (f.GetError() == LSOK && f.TellG() > uint32_t(objectStart)) f.SetError(LSUnsupportedFormat);
    if (f.GetError() != LSOK) {
      // The indexes are already installed at this point, so a failure has to take them back
      // together with the network.
      land.DestroyRoadNet();
      land.ReleaseObjectIndex();
      return false;
    }
  }
  // Steps over the object and map-object blocks, leaving the stream at the first byte after them
  // for whatever follows.
  f.SeekG(uint32_t(mapStart + mapBytes));

  land.VerifyPersistence(persistence);
  land.SetPersistenceChecks(true);
  return true;
}

// Unlike LoadObjects this creates each object at once. An entry is id, model index and matrix,
// with no flags, and a negative id ends the list; a file that stops without one fails in
// ReadExact.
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
    // The index comes from the file and is checked before it is used on the name table.
    if (model < 0 || model >= names.Size()) {
      f.SetError(LSUnsupportedFormat);
      return false;
    }
    land.NewObjectAt(id, names[model].Data() ? names[model].Data() : "", LandSaveMatrixFrom(m), true);
    lastId = std::max(lastId, id);
  }
  land._objectIdPrimary = land._objectId = ObjectId(lastId);
  land.CheckObjectIds();
  // Nothing is left to be read later from the file, so the landscape gets no indexes.
  land.SetObjectIndexes(nullptr, nullptr);
  land.RecalculateAllBounds();
  // No road data is read on this path, so the network is built after all objects exist.
  land.BuildRoadNet();
  return true;
}
