/*
 * Turns placed world objects into flat map records and moves those records to and from a binary
 * stream. A record stores its type but not its class, so the class FromObject picks has to agree
 * with the one New looks up in KindOfType. To load, the caller reads the type, passes it to New
 * and then calls SerializeBin on the result, which continues from the id. Fields go one at a time
 * through TransferField, and a record stops at the first one that fails, leaving the error in the
 * stream for the caller to check.
 */
#include "lib/Landscape/mapObject.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "El/QStream/serializeBin.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Objects/object.hpp"

// TransferField copies integers and floats as raw bytes with no swapping, so a big-endian build
// would misread existing files.
static_assert(std::endian::native == std::endian::little, "records are stored in their memory form");

namespace {

constexpr const char *MapObjectSource = "lib/mapObject";
// No line is fixed for these messages.
constexpr int LineUnknownLoaded = 0;
constexpr int LineUnknown = 0;

// Indexed by MapType, so the order must follow the enum. An entry left off the end would be a null
// pointer, which FindMapType would pass to stricmp.
const char *const MapTypeNames[NMapTypes] = {
    "TREE",       "SMALL TREE", "BUSH",      "BUILDING",    "HOUSE",       "FOREST BORDER",
    "FOREST TRIANGLE", "FOREST SQUARE", "CHURCH", "CHAPEL", "CROSS",       "ROCK",
    "BUNKER",     "FORTRESS",   "FOUNTAIN",  "VIEW-TOWER",  "LIGHTHOUSE",  "QUAY",
    "FUELSTATION", "HOSPITAL",  "FENCE",     "WALL",        "HIDE",        "BUSSTOP",
    "ROAD",       "FOREST",     "TRANSMITTER", "STACK",     "RUIN",        "TOURISM",
    "WATERTOWER", "TRACK",      "MAIN ROAD", "ROCKS",       "POWER LINES", "RAILWAY"};

// The kind each map type makes.
enum MapObjectKind : uint8_t {
  KindPlain,
  KindPos,
  KindAngle,
  KindLine,
  KindRailWay,
  KindRect,
  KindRectColored,
  KindForest
};

// This table fixes the record layout of each type. Changing an entry makes New build a class that
// reads a different number of bytes, so every later record in the stream would be read from the
// wrong place. An omitted entry would be zero, which is KindPlain.
constexpr MapObjectKind KindOfType[NMapTypes] = {
    KindPos,         KindPos,         KindPos,         KindRectColored, KindRectColored, KindPlain,       // 0-5
    KindAngle,       KindPlain,       KindRectColored, KindRectColored, KindPos,         KindPos,         // 6-11
    KindPos,         KindPos,         KindPos,         KindPos,         KindPos,         KindPos,         // 12-17
    KindRectColored, KindRectColored, KindRectColored, KindRectColored, KindPos,         KindPos,         // 18-23
    KindRect,        KindForest,      KindPos,         KindPos,         KindRectColored, KindRectColored, // 24-29
    KindPos,         KindRect,        KindRect,        KindForest,      KindLine,        KindRailWay,     // 30-35
};

} // namespace

const char *MapTypeName(int32_t type) { return type >= 0 && type < NMapTypes ? MapTypeNames[type] : nullptr; }

int32_t FindMapType(const char *text) {
  for (int32_t type = 0; type < NMapTypes; ++type)
    if (stricmp(text, MapTypeNames[type]) == 0) return type;
  return -1;
}

std::unique_ptr<MapObject> MapObject::New(uint32_t type) {
  if (type >= uint32_t(NMapTypes)) {
    FailedCheck(MapObjectSource, LineUnknownLoaded, "Unknown map type loaded");
    return nullptr;
  }
  int32_t t = int32_t(type);
  switch (KindOfType[type]) {
  case KindPlain: return std::make_unique<MapObjectPlain>(t);
  case KindPos: return std::make_unique<MapObjectWithPos>(t);
  case KindAngle: return std::make_unique<MapObjectWithAngle>(t);
  case KindLine: return std::make_unique<MapObjectWithLine>(t);
  case KindRailWay: return std::make_unique<MapObjectRailWay>(t);
  case KindRect: return std::make_unique<MapObjectWithRect>(t);
  case KindRectColored: return std::make_unique<MapObjectWithRectColored>(t);
  case KindForest: return std::make_unique<MapObjectForest>(t);
  }
  return nullptr;
}

// Saving reports true without looking at the stream, so a false result only comes from loading. An
// error already set is kept; only LSOK is replaced, so the first cause survives.
bool MapObject::TransferField(SerializeBinStream &f, void *data, int n) {
  if (f.IsSaving()) {
    f.TransferBinary(data, n);
    return true;
  }
  if (f.GetLoadStream()->Read(data, n) == n) return true;
  if (f.GetError() == LSOK) f.SetError(LSUnsupportedFormat);
  return false;
}

bool MapObject::SerializeHead(SerializeBinStream &f) {
  // The type is written but not read back: the loading caller has already consumed it to choose
  // the class, and reading it again here would swallow the id.
  if (f.IsSaving() && !TransferField(f, &_type, sizeof(_type))) return false;
  int32_t id = _id.Encode();
  if (!TransferField(f, &id, sizeof(id))) return false;
  _id = ObjectId(id);
  return true;
}

void MapObjectPlain::SerializeBin(SerializeBinStream &f) { SerializeHead(f); }

void MapObjectWithPos::SerializeBin(SerializeBinStream &f) {
  if (!SerializeHead(f)) return;
  if (TransferField(f, &_x, sizeof(_x))) TransferField(f, &_z, sizeof(_z));
}

void MapObjectWithAngle::SerializeBin(SerializeBinStream &f) {
  if (SerializeHead(f)) TransferField(f, &_angle, sizeof(_angle));
}

void MapObjectWithLine::SerializeBin(SerializeBinStream &f) {
  if (!SerializeHead(f)) return;
  for (float *v : {&_x1, &_z1, &_x2, &_z2})
    if (!TransferField(f, v, sizeof(*v))) return;
}

void MapObjectRailWay::SerializeBin(SerializeBinStream &f) {
  if (!SerializeHead(f)) return;
  for (float *v : {&_points.x1, &_points.z1, &_points.x2, &_points.z2, &_points.x3, &_points.z3})
    if (!TransferField(f, v, sizeof(*v))) return;
  // The flag travels as one byte after the six floats, so a record takes 4 + 4 + 24 + 1 = 33
  // bytes. Any nonzero byte loads as true.
  uint8_t flag = _hasThirdPoint ? 1 : 0;
  if (TransferField(f, &flag, sizeof(flag)) && f.IsLoading()) _hasThirdPoint = flag != 0;
}

// The mean of the four corners, which is the centre of a rectangle at any rotation: (0, 0), (4,
// 0), (0, 2) and (4, 2) give x 2 and z 1.
Vector3P MapObjectWithRect::GetPosition(const Vector3P &) const {
  const Corners &c = _corners;
  return Vector3P((c.xlb + c.xrb + c.xle + c.xre) * 0.25f, 0, (c.zlb + c.zrb + c.zle + c.zre) * 0.25f);
}

bool MapObjectWithRect::SerializeRect(SerializeBinStream &f) {
  if (!SerializeHead(f)) return false;
  Corners &c = _corners;
  for (float *v : {&c.xlb, &c.zlb, &c.xrb, &c.zrb, &c.xle, &c.zle, &c.xre, &c.zre})
    if (!TransferField(f, v, sizeof(*v))) return false;
  return true;
}

void MapObjectWithRect::SerializeBin(SerializeBinStream &f) { SerializeRect(f); }

// Scales all three channels by the same factor to keep their proportions, and replaces the stored
// alpha by 255. For 0x80FF8040 the largest channel is 255, so 255, 128 and 64 become 128, 64 and
// 32, giving 0xFF804020. A colour whose largest channel is 128 or less keeps its channels, so
// loading a colour that was scaled before does not darken it again.
PackedColor MapObjectWithRectColored::LoadedColor(PackedColor stored) {
  uint32_t argb = stored.Value();
  int channel[3] = {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF)};
  int largest = std::max({channel[0], channel[1], channel[2]});
  if (largest > 128) {
    // In double precision, rounded to the nearest integer (no ties occur:
    // 128 x c / largest is never a half for largest below 256).
    for (int &c : channel) c = int(std::lround(double(c) * 128.0 / double(largest)));
  }
  return PackedColor(0xFF000000u | uint32_t(channel[0]) << 16 | uint32_t(channel[1]) << 8 | uint32_t(channel[2]));
}

void MapObjectWithRectColored::SerializeBin(SerializeBinStream &f) {
  if (!SerializeRect(f)) return;
  uint32_t argb = _color.Value();
  if (!TransferField(f, &argb, sizeof(argb))) return;
  // Only loading scales the colour. Saving writes it as held, so a record fresh from FromObject
  // stores the model's own colour.
  if (f.IsLoading()) _color = LoadedColor(PackedColor(argb));
}

void MapObjectForest::SerializeBin(SerializeBinStream &f) {
  if (!SerializeHead(f)) return;
  // The bytes and densities are transferred singly in this order, z before x, which makes the file
  // layout independent of any padding in the struct.
  for (uint8_t *b : {&_cell.z, &_cell.x, &_cell.cellsZ, &_cell.cellsX})
    if (!TransferField(f, b, sizeof(*b))) return;
  for (float &d : _cell.density)
    if (!TransferField(f, &d, sizeof(d))) return;
}

// ---- made from world objects ------------------------------------------------------

namespace {

// The corners of a box in the order left begin, right begin, left end,
// right end: (min x, min z), (max x, min z), (min x, max z), (max x, max z),
// all at height y.
void MapBoxCorners(const Vector3P &min, const Vector3P &max, float y, Vector3P (&corners)[4]) {
  corners[0] = Vector3P(min.X(), y, min.Z());
  corners[1] = Vector3P(max.X(), y, min.Z());
  corners[2] = Vector3P(min.X(), y, max.Z());
  corners[3] = Vector3P(max.X(), y, max.Z());
}

// Takes the corners from model to world space and then drops the height. Their order is kept, so
// left begin stays left begin even when the object is turned.
MapRectCorners MapCornersOf(const Matrix4P &transform, const Vector3P (&corners)[4]) {
  Vector3P p[4];
  for (int i = 0; i < 4; ++i) p[i] = transform.FastTransform(corners[i]);
  return MapRectCorners{p[0].X(), p[0].Z(), p[1].X(), p[1].Z(), p[2].X(), p[2].Z(), p[3].X(), p[3].Z()};
}

// A road piece's corners in model space: its memory points when the memory
// level can be had, else the top of its geometry box, else the origin.
void RoadCorners(const LODShape &shape, Vector3P (&corners)[4]) {
  // If neither level can be used, the corners stay at the model's origin and the road becomes a
  // rectangle of no size at the object's position.
  for (Vector3P &c : corners) c = Vector3P(0, 0, 0);
  int memory = shape.FindMemoryLevel();
  if (memory >= 0) {
    ShapeUsedLock lock(&shape, memory);
    if (lock) {
      // The names follow the corner order of MapRectCorners; reordering them would swap sides or
      // ends of the road.
      const char *const names[4] = {"LB", "PB", "LE", "PE"};
      for (int i = 0; i < 4; ++i) corners[i] = shape.NamedPointPosition(memory, names[i]);
      return;
    }
  }
  int geometry = shape.FindGeometryLevel();
  if (geometry >= 0) {
    ShapeUsedLock lock(&shape, geometry);
    if (lock) {
      Vector3P box[2];
      lock->GetBoundingBox(box, false);
      MapBoxCorners(box[0], box[1], box[1].Y(), corners);
    }
  }
}

bool IsRectColoredType(int32_t type) { return type >= 0 && type < NMapTypes && KindOfType[type] == KindRectColored; }

} // namespace

std::unique_ptr<MapObject> MapObject::FromObject(const Object *object) {
  if (!object) return nullptr;
  const LODShape *shape = object->GetShape();
  if (!shape) return nullptr;
  int32_t type = shape->_mapType;
  const Matrix4P &transform = object->Transform();
  const Vector3P &position = transform.Position();
  std::unique_ptr<MapObject> result;
  switch (object->GetObjectType()) {
  case Object::Network: {
    // A hidden road piece gets a position because KindOfType gives MapHide that kind; a rectangle
    // stored under this type would be misread on load.
    if (type == MapHide) {
      result = std::make_unique<MapObjectWithPos>(type, position.X(), position.Z());
      break;
    }
    Vector3P corners[4];
    RoadCorners(*shape, corners);
    // Only these three types load as a plain rectangle, so a road piece with any other type, even
    // one outside the enum, is stored as MapRoad.
    int32_t roadType = type == MapRoad || type == MapTrack || type == MapMainRoad ? type : int32_t(MapRoad);
    result = std::make_unique<MapObjectWithRect>(roadType, MapCornersOf(transform, corners));
    break;
  }
  case Object::Primary: {
    if (IsRectColoredType(type)) {
      Vector3P corners[4];
      MapBoxCorners(shape->_minMax[0], shape->_minMax[1], 0, corners);
      result = std::make_unique<MapObjectWithRectColored>(type, MapCornersOf(transform, corners), shape->GetColor());
      break;
    }
    switch (type) {
    case MapForestBorder:
    case MapForestSquare: result = std::make_unique<MapObjectPlain>(type); break;
    case MapForestTriangle: {
      const Vector3P &direction = transform.Direction();
      // The angle is 0 along positive z and grows towards positive x: a direction of (1, 0, 0)
      // gives about 1.57.
      result = std::make_unique<MapObjectWithAngle>(type, float(std::atan2(direction.X(), direction.Z())));
      break;
    }
    case MapPowerLines: {
      Vector3P p1 = transform.FastTransform(shape->MemoryPoint("map1"));
      Vector3P p2 = transform.FastTransform(shape->MemoryPoint("map2"));
      result = std::make_unique<MapObjectWithLine>(type, p1.X(), p1.Z(), p2.X(), p2.Z());
      break;
    }
    case MapRailWay: {
      // Kept in model space for the test below, where exactly (0, 0, 0) means that no third point
      // was given. After the transform such a point would lie at the object's position and look
      // like a real one. Its transformed coordinates are stored either way, so readers need
      // HasThirdPoint.
      Vector3P third = shape->MemoryPoint("map3");
      Vector3P p1 = transform.FastTransform(shape->MemoryPoint("map1"));
      Vector3P p2 = transform.FastTransform(shape->MemoryPoint("map2"));
      Vector3P p3 = transform.FastTransform(third);
      bool hasThird = third.X() != 0 || third.Y() != 0 || third.Z() != 0;
      MapRailWayPoints points{p1.X(), p1.Z(), p2.X(), p2.Z(), p3.X(), p3.Z()};
      result = std::make_unique<MapObjectRailWay>(type, points, hasThird);
      break;
    }
    default:
      // Roads come only from road pieces, forests and rocks only from the
      // world loader's cells.
      if (type < 0 || type >= NMapTypes || type == MapRoad || type == MapForest || type == MapTrack ||
          type == MapMainRoad || type == MapRocks) {
        FailedCheck(MapObjectSource, LineUnknown, "Unknown map type");
        return nullptr;
      }
      // The types that reach this line are all KindPos in the table. A new type of another kind
      // needs its own case above.
      result = std::make_unique<MapObjectWithPos>(type, position.X(), position.Z());
      break;
    }
    break;
  }
  default: return nullptr;
  }
  // Every path without a record has returned by now; the constructors left the id at NoId.
  result->_id = object->GetObjectId();
  return result;
}
