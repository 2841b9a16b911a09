// The editable world file: the form world editors write and the converter
// reads, "2WVR" to "8WVR" (the digit is the form's version), "8WVR" written.
// A fixed header, the terrain heights, the texture index of every land
// square, the texture names and a flat list of objects; roads, map objects
// and geography are derived from them after loading.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/landscapeRecords.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/World/world.hpp"

namespace EditableWorldSource {
// Source positions of the check lines of the editable world file.
constexpr const char *File = "lib/landSave";
constexpr int BadTextureIdLine = 2921;
constexpr int TextureLengthLine = 3104;
} // namespace EditableWorldSource

namespace {

// The oldest and newest forms; the tag is the version digit and "WVR".
constexpr int EditableFirstVersion = 2, EditableLastVersion = 8;
constexpr const char *EditableTagLetters = "WVR";
// Header sizes: land and terrain ranges with the land grid (versions 5 to
// 8), or one range pair (2 to 4).
constexpr int EditableLongHeader = 24, EditableShortHeader = 12;
// The int16 heights of versions 2 to 7 are in steps of 4.5 cm.
constexpr float EditableHeightStep = 0.045f;
// Versions 2 to 5 hold 512 texture names of 32 bytes; an index above the
// last of them is bad in those versions.
constexpr int EditableFixedTextureCount = 512, EditableFixedTextureName = 32;
constexpr int EditableFixedTextureMaxIndex = 512;
// A texture index with this bit set is bad in every version.
constexpr int EditableBadIndexBit = 0x8000;
// Object records: a transform (12 floats), then by version an id, a name
// length or a fixed name field.
constexpr int EditableMatrixBytes = 48;
constexpr int EditableNamedRecord = 56;       // versions 6 to 8: matrix, id, length
constexpr int EditableIdNameField = 76;       // versions 4 and 5: matrix, id, name
constexpr int EditableNameField = 80;         // version 3: matrix, name
constexpr int EditablePlacedNameField = 48;   // version 2: x, height, z, heading, name
constexpr int EditablePlacedFloats = 4;
// Ids below this are checked for conflicts.
constexpr int EditableCheckedIds = 65536;

// A fixed, zero-padded name field read into a string: up to the first zero,
// or the whole field when no zero ends it.
std::string FixedFieldName(const char *field, size_t size) {
  return std::string(field, std::find(field, field + size, '\0'));
}

// The table of ids below EditableCheckedIds seen so far: a second use of an
// id is logged. Negative ids and larger ones are not checked.
class EditableIdTable {
public:
  EditableIdTable() : _seen(EditableCheckedIds, false) {}
  void Check(int32_t id) {
    if (id < 0 || id >= EditableCheckedIds) return;
    if (_seen[size_t(id)]) LogDebugLine("Conflict id %d", id);
    _seen[size_t(id)] = true;
  }

private:
  std::vector<bool> _seen;
};

// Little-endian reads of the editable file; every read moves the failure
// into the stream's state.
class EditableReader {
public:
  explicit EditableReader(QIStream &in) : _in(in) {}
  bool Bytes(void *data, int size) { return _in.Read(data, size) == size; }
  template <class T> bool Value(T &value) { return Bytes(&value, int(sizeof value)); }
  // The bytes from the read position to the end of the data.
  int64_t Left() const { return int64_t(_in.DataSize()) - int64_t(_in.TellG()); }
  bool Failed() const { return _in.Failed(); }

private:
  QIStream &_in;
};

// Writes the bytes; a write that does not take them all marks the stream
// failed, so that the file is not taken for complete.
void EditableWriteBytes(QOStream &out, const void *data, uint32_t size) {
  const uint32_t expected = out.TellP() + size;
  if (out.Write(data, size) != expected) out.SetFailed(LSDiskError);
}

template <class T> void EditableWrite(QOStream &out, T value) { EditableWriteBytes(out, &value, sizeof value); }

void EditableWriteMatrix(QOStream &out, const Matrix4P &m) {
  float values[12];
  StoreTransform(m, values);
  EditableWriteBytes(out, values, sizeof values);
}

// The file's version from its tag; 0 for an unknown tag.
int EditableVersion(const char tag[4]) {
  if (std::memcmp(tag + 1, EditableTagLetters, 3) != 0) return 0;
  const int version = tag[0] - '0';
  return version >= EditableFirstVersion && version <= EditableLastVersion ? version : 0;
}

} // namespace

// ---- loading ----

int Landscape::LoadEditable(QIStream &in, const ParamEntry *cls) {
  EditableReader reader(in);
  const uint32_t start = in.TellG();
  if (cls) InitWorld(*cls);
  SetWorldVersion(0);

  char tag[4];
  if (!reader.Bytes(tag, 4)) return LSUnknownError;
  const int version = EditableVersion(tag);
  if (version == 0) return LSUnknownError;
  // Versions 2 to 4 carry no land grid: it is the world class's.
  if (version <= 4 && !cls) return LSUnknownError;

  in.SeekG(start);
  int32_t header[EditableLongHeader / 4] = {};
  const int headerSize = version >= 5 ? EditableLongHeader : EditableShortHeader;
  if (!reader.Bytes(header, headerSize)) return LSUnknownError;
  int32_t lx = header[1], lz = header[2], tx = lx, tz = lz;
  float grid = 0;
  if (version >= 5) {
    tx = header[3];
    tz = header[4];
    std::memcpy(&grid, &header[5], sizeof grid);
  } else {
    grid = (*cls >> "LandGrid")->GetFloat();
  }
  // The grids are sized only for a body the file can hold: its heights and
  // texture indices. Ranges the landscape refuses are refused there, before
  // anything is allocated.
  const int heightSize = version == 8 ? int(sizeof(float)) : int(sizeof(int16_t));
  if (lx > 0 && lz > 0 && tx > 0 && tz > 0) {
    const int64_t body = int64_t(tx) * tz * heightSize + int64_t(lx) * lz * int64_t(sizeof(uint16_t));
    if (body > reader.Left()) return LSUnknownError;
  }
  if (!SetDimensions(lx, lz, tx, tz, grid)) return LSUnknownError;
  for (int z = 0; z < _landRange; ++z)
    for (int x = 0; x < _landRange; ++x) _texIndex.Set(x, z, 0);
  for (float &height : _heights) height = 0;
  _maxHeight = 0;

  // Heights, z outer, x inner; values outside the terrain are dropped.
  std::vector<char> row(size_t(std::max(tx, lx)) * size_t(heightSize));
  for (int z = 0; z < tz; ++z) {
    if (!reader.Bytes(row.data(), tx * heightSize)) return LSUnknownError;
    for (int x = 0; x < tx; ++x) {
      float height;
      if (version == 8) {
        std::memcpy(&height, row.data() + size_t(x) * sizeof(float), sizeof height);
      } else {
        int16_t steps;
        std::memcpy(&steps, row.data() + size_t(x) * sizeof(int16_t), sizeof steps);
        height = float(steps) * EditableHeightStep;
      }
      SetHeight(x, z, height);
    }
  }
  // Texture indices, z outer, x inner.
  for (int z = 0; z < lz; ++z) {
    if (!reader.Bytes(row.data(), lx * int(sizeof(uint16_t)))) return LSUnknownError;
    for (int x = 0; x < lx; ++x) {
      uint16_t index;
      std::memcpy(&index, row.data() + size_t(x) * sizeof(uint16_t), sizeof index);
      if ((index & EditableBadIndexBit) || (version <= 5 && index > EditableFixedTextureMaxIndex)) {
        char message[128];
        std::snprintf(message, sizeof message, "Bad texture ID %d on landscape (%d,%d)", int(int16_t(index)), x, z);
        FailedCheck(EditableWorldSource::File, EditableWorldSource::BadTextureIdLine, message);
        index = 0;
      }
      if (x < _landRange && z < _landRange) _texIndex.Set(x, z, index);
    }
  }

  // Textures: a counted list of named entries, or 512 fixed names.
  if (version >= 6) {
    int32_t count = 0;
    if (!reader.Value(count)) return LSUnknownError;
    // Every entry holds at least its length.
    if (count < 0 || int64_t(count) * int64_t(sizeof(int32_t)) > reader.Left()) return LSUnknownError;
    for (int32_t i = 0; i < count; ++i) {
      int32_t length = 0;
      if (!reader.Value(length)) return LSUnknownError;
      if (length == 0) continue;
      if (length < 0 || length > reader.Left()) return LSUnknownError;
      std::string name(size_t(length), '\0');
      if (!reader.Bytes(name.data(), length)) return LSUnknownError;
      int32_t major = -1;
      if (version >= 7 && !reader.Value(major)) return LSUnknownError;
      SetTexture(i, name.c_str(), major);
      ProgressRefresh();
    }
  } else {
    char field[EditableFixedTextureName];
    for (int i = 0; i < EditableFixedTextureCount; ++i) {
      if (!reader.Bytes(field, sizeof field)) return LSUnknownError;
      const std::string name = FixedFieldName(field, sizeof field);
      if (!name.empty()) SetTexture(i, name.c_str(), 0);
      ProgressRefresh();
    }
  }
  const int textureCount = GetTerrainMaterialCount();
  for (int z = 0; z < _landRange; ++z)
    for (int x = 0; x < _landRange; ++x)
      if (_texIndex(x, z) >= textureCount) {
        LogDebugLine("Bad land texture on %d,%d", x, z);
        _texIndex.Set(x, z, 0);
      }
  if (cls) _baseTerrainMaterial = GetMaterial(0, 0);
  if (reader.Failed()) return LSUnknownError;

  // Objects until the end record or the end of the data. A record the data
  // ends inside is damage, not the end of the list: the file fails rather
  // than lose that object and every one after it.
  EditableIdTable ids;
  int objects = 0;
  int32_t maxId = -1;
  for (;;) {
    if (reader.Left() <= 0) break;
    float values[EditableMatrixBytes / 4];
    int32_t id = 0;
    std::string name;
    if (version == 2) {
      char field[EditablePlacedNameField];
      if (!reader.Bytes(values, EditablePlacedFloats * int(sizeof(float))) || !reader.Bytes(field, sizeof field))
        return LSUnknownError;
      name = FixedFieldName(field, sizeof field);
    } else {
      if (!reader.Bytes(values, EditableMatrixBytes)) return LSUnknownError;
      if (version >= 6) {
        int32_t length = 0;
        if (!reader.Value(id) || !reader.Value(length)) return LSUnknownError;
        if (length == 0) break;
        if (length < 0 || length > reader.Left()) return LSUnknownError;
        name.assign(size_t(length), '\0');
        if (!reader.Bytes(name.data(), length)) return LSUnknownError;
      } else if (version >= 4) {
        char field[EditableIdNameField];
        if (!reader.Value(id) || !reader.Bytes(field, sizeof field)) return LSUnknownError;
        name = FixedFieldName(field, sizeof field);
      } else {
        char field[EditableNameField];
        if (!reader.Bytes(field, sizeof field)) return LSUnknownError;
        name = FixedFieldName(field, sizeof field);
      }
    }
    if (name.empty()) break;
    ++objects;
    ProgressRefresh();
    // A model whose name leads outside the working folder is never opened:
    // like a missing model, the object does not come into the world.
    const bool accepted = AcceptDataFileName(name.c_str());
    if (!accepted) ShowErrorMessageLevel(1, "Cannot open object %s", name.c_str());
    if (version == 2) {
      // Position in land squares, height above the terrain, heading.
      const float x = values[0] * _landGrid, z = values[2] * _landGrid;
      if (accepted) CreateObject(x, SurfaceY(x, z) + values[1], z, values[3], name.c_str());
      else NextVehicleId();
      maxId = _objectId.Encode();
      continue;
    }
    if (version == 3) {
      id = NextVehicleId();
    } else {
      ids.Check(id);
    }
    maxId = std::max(maxId, id);
    if (accepted) NewObjectAt(id, name.c_str(), StoredTransform(values), true);
  }
  RecalculateAllBounds();
  LogDeveloperLine("Total %d objects, max. id %d", objects, maxId);
  _objectIdPrimary = ObjectId(maxId);
  _objectId = ObjectId(maxId);

  // What the file does not hold is derived from what it does. A caller
  // that runs the geography pass itself next needs of this one only what
  // outlasts that pass: the objects after the replacement rules.
  if (_geographyAfterLoad) InitGeographyReplacement();
  else InitGeography();
  BuildMapObjects();
  FlushSegments();
  InitClutter(); // binds the surfaces' clutter and computes the grass from it
  InitTerrainDerived();
  InitPrimaryLayers(true);
  CheckObjectIds();
  return LSOK;
}

// ---- saving ----

void Landscape::SaveEditable(QOStream &out) {
  EditableWriteBytes(out, "8WVR", 4);
  EditableWrite<int32_t>(out, _landRange);
  EditableWrite<int32_t>(out, _landRange);
  EditableWrite<int32_t>(out, _terrainRange);
  EditableWrite<int32_t>(out, _terrainRange);
  EditableWrite<float>(out, _landGrid);
  EditableWriteBytes(out, _heights.Data(), uint32_t(_heights.Size()) * uint32_t(sizeof(float)));
  std::vector<uint16_t> indices(static_cast<size_t>(_landRange));
  for (int z = 0; z < _landRange; ++z) {
    for (int x = 0; x < _landRange; ++x) indices[size_t(x)] = _texIndex(x, z);
    EditableWriteBytes(out, indices.data(), uint32_t(indices.size() * sizeof(uint16_t)));
  }

  EditableWrite<int32_t>(out, _terrainMaterials.Size());
  for (int i = 0; i < _terrainMaterials.Size(); ++i) {
    const TexMaterial *material = _terrainMaterials[i];
    const RStringB name = material ? material->GetName() : RStringB();
    const int32_t length = name.GetLength();
    if (material && length == 0)
      FailedAssertion(EditableWorldSource::File, EditableWorldSource::TextureLengthLine, "lenght>0");
    EditableWrite<int32_t>(out, length);
    if (length == 0) continue;
    EditableWriteBytes(out, name.Data(), uint32_t(length));
    EditableWrite<int32_t>(out, 0);
  }

  // The static objects, z outer, x inner, each list in order.
  EditableIdTable ids;
  for (int z = 0; z < _landRange; ++z)
    for (int x = 0; x < _landRange; ++x) {
      const ObjectListFull *list = _objects(x, z);
      if (!list) continue;
      for (int i = 0; i < list->Size(); ++i) {
        const Object *object = (*list)[i];
        const int kind = object->GetObjectType();
        if (kind != Object::Primary && kind != Object::Network) continue;
        const LODShapeWithShadow *shape = object->GetShape();
        const char *name = shape ? shape->GetName() : nullptr;
        const size_t length = name ? std::strlen(name) : 0;
        if (length == 0) continue;
        ids.Check(object->GetId());
        Matrix4P transform = object->Transform();
        object->AdjustForSave(transform);
        EditableWriteMatrix(out, transform);
        EditableWrite<int32_t>(out, object->GetId());
        EditableWrite<int32_t>(out, int32_t(length));
        EditableWriteBytes(out, name, uint32_t(length));
      }
    }
  // The end record: a record of zeros with a name length 0.
  const char end[EditableNamedRecord] = {};
  EditableWriteBytes(out, end, sizeof end);
}
