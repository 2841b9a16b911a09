#pragma once
// Writes the streamed part of a world file for tests: the object records and
// map-object records of land squares laid out one square after another in
// quad-tree order, with the object index, the map-object index and the
// model names that a world file's header would give, and hands them to a
// landscape.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "El/Math/math3dP.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectListCache.hpp"

namespace objrecord {

// Little-endian bytes of a record stream.
class RecordBytes {
public:
  void Int(int32_t value) { Raw(&value, sizeof value); }
  void Float(float value) { Raw(&value, sizeof value); }
  void Raw(const void *data, size_t size) { bytes.append(static_cast<const char *>(data), size); }
  // The twelve floats of a transform: aside, up, direction, position.
  void Matrix(const Matrix4P &m) {
    for (const Vector3P *v : {&m.DirectionAside(), &m.DirectionUp(), &m.Direction(), &m.Position()})
      for (int i = 0; i < 3; ++i) Float((*v)[i]);
  }
  // One object record; the load flags only from version 14 on.
  void Object(int32_t id, int32_t model, const Matrix4P &transform, int32_t flags = 2, int version = 24) {
    Int(id);
    Int(model);
    Matrix(transform);
    if (version >= 14) Int(flags);
  }
  // A map object of a type that carries a position (0 .. 2 and others).
  void MapObjectWithPos(int32_t type, int32_t id, float x, float z) {
    Int(type);
    Int(id);
    Float(x);
    Float(z);
  }

  std::string bytes;
};

// A transform: identity orientation at a position.
inline Matrix4P At(float x, float y, float z) {
  Matrix4P m = MIdentity;
  m.SetPosition(Vector3P(x, y, z));
  return m;
}

// The streamed blocks of a world of range x range squares: the records of
// every square, laid out after a header of `header` bytes.
class WorldFileBuilder {
public:
  explicit WorldFileBuilder(int range, int version = 24, int header = 64)
      : _range(range), _version(version), _header(header) {}

  // The object records of square (x, z).
  RecordBytes &Objects(int x, int z) { return _objects[{x, z}]; }
  RecordBytes &MapObjects(int x, int z) { return _mapObjects[{x, z}]; }
  // Appends an object record to square (x, z) in the builder's version.
  void Object(int x, int z, int32_t id, int32_t model, const Matrix4P &transform, int32_t flags = 2) {
    Objects(x, z).Object(id, model, transform, flags, _version);
  }
  int Version() const { return _version; }

  // The file's bytes, and the indexes with file positions as the world
  // reader leaves them. The map-object index is made only when some square
  // has map objects or withMapIndex is set.
  std::string Build(bool withMapIndex = true) {
    std::string file(size_t(_header), '\0');
    objIndex = new ObjectRectIndex();
    objIndex->Dim(_range, _range);
    for (const std::string &name : modelNames) objIndex->ModelNames().Add(RStringB(name.c_str()));
    Lay(file, *objIndex, _objects);
    mapIndex = Ref<MapObjectRectIndex>();
    if (withMapIndex || !_mapObjects.empty()) {
      mapIndex = new MapObjectRectIndex();
      mapIndex->Dim(_range, _range);
      Lay(file, *mapIndex, _mapObjects);
    }
    return file;
  }

  // Gives the landscape the indexes of the last Build, the version and the
  // world file of that data name (the file the caller wrote the bytes to).
  bool Hand(Landscape &land, const char *dataName) const {
    land.SetObjectIndexes(objIndex, mapIndex);
    land.SetWorldVersion(_version);
    land.SetWorldFileName(dataName);
    return land.OpenWorldFile(dataName);
  }

  std::vector<std::string> modelNames;
  Ref<ObjectRectIndex> objIndex;
  Ref<MapObjectRectIndex> mapIndex;

private:
  using Squares = std::map<std::pair<int, int>, RecordBytes>;

  // Appends the squares in quad-tree order; every offset is the file
  // position where the square's records begin.
  static void Lay(std::string &file, ObjectRectIndex &index, const Squares &squares) {
    int x = 0, z = 0;
    do {
      index.Offsets().Set(x, z, int32_t(file.size()));
      auto it = squares.find({x, z});
      if (it != squares.end()) file += it->second.bytes;
    } while (index.Offsets().NextInGrid(x, z));
    index.SetEndOffset(int32_t(file.size()));
  }

  int _range, _version, _header;
  Squares _objects, _mapObjects;
};

} // namespace objrecord
