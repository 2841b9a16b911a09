#pragma once
// Map objects: the small, flat records that stand for one world object, one
// forest or rock cell, or one line feature on the 2D map of a world. They are
// made when a world is converted (MapObject::FromObject, and the world
// loader's forest cells), stored per land square in the binary world file as
// records (type, id, the kind's fields) and made again on load with
// MapObject::New and SerializeBin. Coordinates are world x and z in metres;
// the height is dropped.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "lib/Objects/objectId.hpp"

class Object;
class SerializeBinStream;

// The map type of a model (its "map" property) and of a map object.
enum MapType : int32_t {
  MapTree,
  MapSmallTree,
  MapBush,
  MapBuilding,
  MapHouse,
  MapForestBorder,
  MapForestTriangle,
  MapForestSquare,
  MapChurch,
  MapChapel,
  MapCross,
  MapRock,
  MapBunker,
  MapFortress,
  MapFountain,
  MapViewTower,
  MapLighthouse,
  MapQuay,
  MapFuelstation,
  MapHospital,
  MapFence,
  MapWall,
  MapHide,
  MapBusStop,
  MapRoad,
  MapForest,
  MapTransmitter,
  MapStack,
  MapRuin,
  MapTourism,
  MapWatertower,
  MapTrack,
  MapMainRoad,
  MapRocks,
  MapPowerLines,
  MapRailWay,
  NMapTypes
};

// The property text of a map type ("TREE", "SMALL TREE", ...); null outside
// 0..35.
const char *MapTypeName(int32_t type);
// The map type whose property text equals text ignoring ASCII case; -1 when
// none does.
int32_t FindMapType(const char *text);

// The fields of three kinds, in record order.
struct MapRailWayPoints {
  float x1 = 0, z1 = 0, x2 = 0, z2 = 0, x3 = 0, z3 = 0;
};
// Left begin, right begin, left end, right end, each x then z.
struct MapRectCorners {
  float xlb = 0, zlb = 0, xrb = 0, zrb = 0, xle = 0, zle = 0, xre = 0, zre = 0;
};
// A cell of a land square: its z and x index, the cells per square along z
// and x, and the densities at (x0, z0), (x1, z0), (x0, z1), (x1, z1).
struct MapForestCell {
  uint8_t z = 0, x = 0, cellsZ = 0, cellsX = 0;
  float density[4] = {0, 0, 0, 0};
};

// The base of the eight kinds. Callers own map objects through pointers to
// the base and delete them through its virtual destructor.
class MapObject {
public:
  // The id of a map object that stands for no single world object.
  static constexpr ObjectId NoId = ObjectId(-1);

  virtual ~MapObject() = default;
  MapObject(const MapObject &) = delete;
  MapObject &operator=(const MapObject &) = delete;

  // A new, empty map object of the kind the type calls for (id NoId), to be
  // filled by SerializeBin; null, with an error line, for a type above 35
  // (a negative number read from a file is one).
  static std::unique_ptr<MapObject> New(uint32_t type);
  // The map object of a placed world object, from its model's map type, its
  // kind (primary objects and road pieces give one), its transform and its
  // id; null for any other object, and, with an error line, for a primary
  // object whose map type only roads, forests and rocks may have.
  static std::unique_ptr<MapObject> FromObject(const Object *object);

  int32_t GetType() const { return _type; }
  ObjectId GetId() const { return _id; }
  void SetId(ObjectId id) { _id = id; }

  // The position with y = 0; the base answers the position passed in.
  virtual Vector3P GetPosition(const Vector3P &position) const { return position; }
  // Four outline points with y = 0; zero in the base.
  virtual Vector3P GetPoint1() const { return Vector3P(0, 0, 0); }
  virtual Vector3P GetPoint2() const { return Vector3P(0, 0, 0); }
  virtual Vector3P GetPoint3() const { return Vector3P(0, 0, 0); }
  virtual Vector3P GetPoint4() const { return Vector3P(0, 0, 0); }
  virtual bool HasThirdPoint() const { return false; }
  // Opaque black in the base.
  virtual PackedColor GetColor() const { return PackedColor(0xFF000000u); }
  virtual float GetAngle() const { return 0; }
  virtual void SetAngle(float angle) {}
  // Saving writes type, id and the kind's fields; loading reads the id and
  // the kind's fields (the caller read the type and chose the kind). A read
  // that ends early sets the stream's unsupported-format error.
  virtual void SerializeBin(SerializeBinStream &f) = 0;
  // The bytes the object itself occupies.
  virtual size_t GetMemoryUsed() const = 0;

protected:
  explicit MapObject(int32_t type) : _type(type) {}
  // Type and id (saving), id (loading); false when the data ended.
  bool SerializeHead(SerializeBinStream &f);
  // n bytes in the stream's direction; false, with the error set, when a
  // read ends early.
  static bool TransferField(SerializeBinStream &f, void *data, int n);

  int32_t _type;
  ObjectId _id = NoId;
};

// Map types 5 and 7: nothing more.
class MapObjectPlain : public MapObject {
public:
  explicit MapObjectPlain(int32_t type) : MapObject(type) {}
  void SerializeBin(SerializeBinStream &f) override;
  size_t GetMemoryUsed() const override { return sizeof(*this); }
};

// Map types 0-2, 10-17, 22, 23, 26, 27, 30: a position.
class MapObjectWithPos : public MapObject {
public:
  explicit MapObjectWithPos(int32_t type, float x = 0, float z = 0) : MapObject(type), _x(x), _z(z) {}
  Vector3P GetPosition(const Vector3P &) const override { return Vector3P(_x, 0, _z); }
  void SerializeBin(SerializeBinStream &f) override;
  size_t GetMemoryUsed() const override { return sizeof(*this); }

private:
  float _x, _z;
};

// Map type 6: the heading of the object in radians.
class MapObjectWithAngle : public MapObject {
public:
  explicit MapObjectWithAngle(int32_t type, float angle = 0) : MapObject(type), _angle(angle) {}
  float GetAngle() const override { return _angle; }
  void SetAngle(float angle) override { _angle = angle; }
  void SerializeBin(SerializeBinStream &f) override;
  size_t GetMemoryUsed() const override { return sizeof(*this); }

private:
  float _angle;
};

// Map type 34: a line between two points.
class MapObjectWithLine : public MapObject {
public:
  explicit MapObjectWithLine(int32_t type, float x1 = 0, float z1 = 0, float x2 = 0, float z2 = 0)
      : MapObject(type), _x1(x1), _z1(z1), _x2(x2), _z2(z2) {}
  Vector3P GetPosition(const Vector3P &) const override { return Vector3P((_x1 + _x2) * 0.5f, 0, (_z1 + _z2) * 0.5f); }
  Vector3P GetPoint1() const override { return Vector3P(_x1, 0, _z1); }
  Vector3P GetPoint2() const override { return Vector3P(_x2, 0, _z2); }
  Vector3P GetPoint3() const override { return Vector3P(_x1, 0, _z1); }
  Vector3P GetPoint4() const override { return Vector3P(_x2, 0, _z2); }
  void SerializeBin(SerializeBinStream &f) override;
  size_t GetMemoryUsed() const override { return sizeof(*this); }

private:
  float _x1, _z1, _x2, _z2;
};

// Map type 35: three points and whether the third one was given.
class MapObjectRailWay : public MapObject {
public:
  using Points = MapRailWayPoints;
  explicit MapObjectRailWay(int32_t type, const Points &points = {}, bool hasThirdPoint = false)
      : MapObject(type), _points(points), _hasThirdPoint(hasThirdPoint) {}
  Vector3P GetPosition(const Vector3P &) const override {
    return Vector3P((_points.x1 + _points.x2) * 0.5f, 0, (_points.z1 + _points.z2) * 0.5f);
  }
  Vector3P GetPoint1() const override { return Vector3P(_points.x1, 0, _points.z1); }
  Vector3P GetPoint2() const override { return Vector3P(_points.x2, 0, _points.z2); }
  Vector3P GetPoint3() const override { return Vector3P(_points.x3, 0, _points.z3); }
  bool HasThirdPoint() const override { return _hasThirdPoint; }
  void SetThirdPoint() { _hasThirdPoint = true; }
  void SerializeBin(SerializeBinStream &f) override;
  size_t GetMemoryUsed() const override { return sizeof(*this); }

private:
  Points _points;
  bool _hasThirdPoint;
};

// Map types 24, 31, 32: four corners, each x then z: left begin, right
// begin, left end, right end.
class MapObjectWithRect : public MapObject {
public:
  using Corners = MapRectCorners;
  explicit MapObjectWithRect(int32_t type, const Corners &corners = {}) : MapObject(type), _corners(corners) {}
  Vector3P GetPosition(const Vector3P &) const override;
  Vector3P GetPoint1() const override { return Vector3P(_corners.xlb, 0, _corners.zlb); }
  Vector3P GetPoint2() const override { return Vector3P(_corners.xrb, 0, _corners.zrb); }
  Vector3P GetPoint3() const override { return Vector3P(_corners.xle, 0, _corners.zle); }
  Vector3P GetPoint4() const override { return Vector3P(_corners.xre, 0, _corners.zre); }
  void SerializeBin(SerializeBinStream &f) override;
  size_t GetMemoryUsed() const override { return sizeof(*this); }

protected:
  // Head and corners; false when the data ended.
  bool SerializeRect(SerializeBinStream &f);

  Corners _corners;
};

// Map types 3, 4, 8, 9, 18-21, 28, 29: the corners and a colour. Loading
// makes the colour opaque and scales red, green and blue so that the
// largest is at most 128.
class MapObjectWithRectColored : public MapObjectWithRect {
public:
  explicit MapObjectWithRectColored(int32_t type, const Corners &corners = {},
                                    PackedColor color = PackedColor(0xFF000000u))
      : MapObjectWithRect(type, corners), _color(color) {}
  PackedColor GetColor() const override { return _color; }
  void SerializeBin(SerializeBinStream &f) override;
  size_t GetMemoryUsed() const override { return sizeof(*this); }
  // The colour a stored colour loads as.
  static PackedColor LoadedColor(PackedColor stored);

private:
  PackedColor _color;
};

// Map types 25 (forest) and 33 (rocks): one cell of a land square and the
// densities at its corners (1.0: the threshold of the forest outline).
class MapObjectForest : public MapObject {
public:
  using Cell = MapForestCell;
  explicit MapObjectForest(int32_t type, const Cell &cell = {}) : MapObject(type), _cell(cell) {}
  const Cell &GetCell() const { return _cell; }
  void SerializeBin(SerializeBinStream &f) override;
  size_t GetMemoryUsed() const override { return sizeof(*this); }

private:
  Cell _cell;
};
