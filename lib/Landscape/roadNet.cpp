/*
 * Turns the road objects of a landscape into a graph of pieces joined at their connection points,
 * and answers which piece lies under a position. Pieces are filed by their own position in a grid
 * of squares, and the network owns the lists and through them the links. A build collects the
 * pieces, runs three connecting passes in a fixed order, then compacts the lists. Saving writes
 * points but no connections, so loading refills the squares and finds the connections again by
 * position. Searches look at a square and its eight neighbours, because a piece may reach beyond
 * the square it is filed in.
 */
#include "lib/Landscape/roadNet.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>

#include "El/QStream/serializeBin.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/paths.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/mapGrid.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Paths/supressIdList.hpp"

namespace {

// The memory-level selection pairs whose first vertices give the
// connection points, in the order of their directions.
struct RoadPointPair {
  const char *first, *second;
  int8_t direction;
};
// The order of the rows matters: points are appended in this order, and both GetKind and
// AddConnection expect begin in slot 0, end in slot 1 and a side point after them. A model with
// LB/PB, LE/PE and PD/PH gets begin, end, right and so counts as a right junction.
constexpr RoadPointPair RoadPointPairs[] = {
    {"LB", "PB", RoadLink::DirBegin},
    {"LE", "PE", RoadLink::DirEnd},
    {"LD", "LH", RoadLink::DirLeft},
    {"PD", "PH", RoadLink::DirRight},
};

// The level flag of a roadway that follows the terrain.
constexpr uint32_t LevelOnSurface = 0x100;
// Links closer than 1 m are exact; the nearest pass looks up to 10 m and
// 1 m of height.
constexpr float ExactDistance2 = 1.0f;
// Squared metres, to be compared with Distance2: 10 m gives 100. The comparison is strict, so a
// point at exactly 10 m is not taken.
constexpr float NearestDistance2 = 100.0f;
constexpr float NearestHeight = 1.0f;
// Faces of a roadway that does not follow the terrain count up to this far
// above the position.
constexpr float AboveFaceLimit = 0.5f;
// Stands in for the distance of a face with fewer than three vertices, so that such a face falls
// outside the usual search sizes.
constexpr float NoFaceDistance2 = 1e10f;
// How far IsNear reaches beyond the distance asked for.
constexpr float NearMargin = 50.0f;

// The version the writer writes the records of; 0 for the current one.
int GRoadSaveVersion = 0;


// The world position of a memory-level vertex of the road piece: vertices
// flagged to lie on the terrain take its height, those flagged to keep
// their height above it take the terrain height plus their own y and the
// model's centre y.
Vector3P RoadVertexPosition(const Landscape &landscape, const LODShape &model, const Shape &level, int vertex,
                            const Matrix4P &transform) {
  const Vector3P &local = level.Pos(vertex);
  Vector3P world = transform.FastTransform(local);
  const uint32_t clip = level.Clip(vertex);
  // The terrain flag wins when both flags are set. With the height flag alone, terrain at 20, a
  // local y of 0.5 and a centre y of 1 give 21.5; the y from the transform is dropped in both
  // cases. A vertex with neither flag keeps the transformed position.
  if (clip & Object::ClipOnSurface)
    world[1] = landscape.SurfaceY(world.X(), world.Z());
  else if (clip & Object::ClipKeepHeight)
    world[1] = landscape.SurfaceY(world.X(), world.Z()) + local.Y() + model.BoundingCenter().Y();
  return world;
}

// Whether the stream holds n more bytes; when it does not, the stream's
// error is set (the record is refused).
bool HasBytes(SerializeBinStream &f, uint32_t n) {
  // Called before the reads it covers, so a short record is refused before values are taken from
  // it.
  if (f.LoadBytesLeft() >= n) return true;
  f.SetError(LSUnsupportedFormat);
  return false;
}

// Serves both directions: the coordinates go out through a local array and are written back
// afterwards, which changes nothing when saving. One point takes 12 bytes in the stream.
void TransferPoint(SerializeBinStream &f, Vector3P &point) {
  float xyz[3] = {point.X(), point.Y(), point.Z()};
  for (float &v : xyz) f.Transfer(v);
  point = Vector3P(xyz[0], xyz[1], xyz[2]);
}

// Four points in the order aside, up, direction, position, 48 bytes in all. LoadElement checks for
// exactly that size before calling this, so the two must change together.
void TransferMatrix(SerializeBinStream &f, Matrix4P &m) {
  Vector3P aside = m.DirectionAside(), up = m.DirectionUp(), dir = m.Direction(), pos = m.Position();
  TransferPoint(f, aside);
  TransferPoint(f, up);
  TransferPoint(f, dir);
  TransferPoint(f, pos);
  m.SetDirectionAside(aside);
  m.SetDirectionUp(up);
  m.SetDirection(dir);
  m.SetPosition(pos);
}

} // namespace

namespace RoadModelLevels {

// An index out of range gives null, so callers can pass on the result of a level search without
// testing it first. A level that is not loaded also gives null.
Shape *LoadedLevel(const LODShape &model, int level) {
  if (level < 0 || level >= model.NLevels()) return nullptr;
  ShapeRef *ref = model.LevelRef(level);
  return ref && ref->IsLoaded() ? ref->GetShape() : nullptr;
}

// Gives -1 when the level or the selection is missing or the selection is empty; AddRoadPieces
// then leaves out the pair. MarkUsed needs a model that is not const, hence the cast.
int FirstSelectionVertex(const LODShape &model, int level, const char *name) {
  const Shape *shape = model.LevelShape(level);
  const int index = model.FindNamedSel(level, name);
  if (!shape || index < 0) return -1;
  const NamedSelection &selection = shape->NamedSel(index);
  if (selection.Vertices().Size() == 0) return -1;
  selection.MarkUsed(const_cast<LODShape *>(&model), level);
  return selection.Vertices()[0];
}

} // namespace RoadModelLevels

// ---- element ------------------------------------------------------------------------------

RoadLink::RoadLink(Object *object, LODShapeWithShadow *model, const Matrix4P &transform, const Vector3P *points,
                   const int8_t *directions, int n)
    : _object(object), _model(model), _transform(transform) {
  // Points beyond the slots are dropped, and the unused positions are zeroed below. Without a
  // direction array the points count as added ones.
  _nCon = std::clamp(n, 0, MaxConnections);
  for (int i = 0; i < MaxConnections; ++i) _pos[i] = Vector3P(0, 0, 0);
  for (int i = 0; i < _nCon; ++i) {
    _pos[i] = points[i];
    _dir[i] = directions ? directions[i] : int8_t(DirAdded);
  }
}

RoadLink::~RoadLink() = default;

// Depends on slot order and not just on which directions are present: end before begin is
// KindOther, while four points are a crossroads whatever their directions.
int RoadLink::GetKind() const {
  switch (_nCon) {
  case 0:
    return KindNoPoints;
  case 1:
    return _dir[0] == DirBegin ? KindBeginOnly : _dir[0] == DirEnd ? KindEndOnly : KindOther;
  case 2:
    return _dir[0] == DirBegin && _dir[1] == DirEnd ? KindStraight : KindOther;
  case 3:
    if (_dir[0] != DirBegin || _dir[1] != DirEnd) return KindOther;
    return _dir[2] == DirRight ? KindJunctionRight : _dir[2] == DirLeft ? KindJunctionLeft : KindOther;
  case 4:
    return KindCrossroads;
  default:
    return KindOther;
  }
}

// The average of the points, not the position of the object. A piece without points returns the
// origin early, which also avoids dividing by zero.
Vector3P RoadLink::GetCenter() const {
  if (_nCon == 0) return Vector3P(0, 0, 0);
  Vector3P sum(0, 0, 0);
  for (int i = 0; i < _nCon; ++i) sum = sum + _pos[i];
  return sum * (1.0f / float(_nCon));
}

Vector3P RoadLink::GetMidPosition() const {
  float y = 0;
  if (_nCon > 0) {
    float low = _pos[0].Y(), high = low;
    for (int i = 1; i < _nCon; ++i) {
      low = std::min(low, _pos[i].Y());
      high = std::max(high, _pos[i].Y());
    }
    // Halfway between the lowest and highest point, not the average: heights 1, 1 and 4 give 2.5,
    // not 2. Without points the height stays 0.
    y = (low + high) * 0.5f;
  }
  return Vector3P(Position().X(), y, Position().Z());
}

// Compares squared distances to the average of the points, height included. A distance of 10
// reaches 60 m, so the limit is 3600.
bool RoadLink::IsNear(const Vector3P &position, float distance) const {
  if (_nCon == 0) return false;
  const float reach = distance + NearMargin;
  return position.Distance2(GetCenter()) <= reach * reach;
}

// Decided by the geometry level: a piece is a bridge when that level is loaded and has faces. With
// no model or no loaded geometry the answer is false.
bool RoadLink::IsBridge() const {
  if (!_model) return false;
  const Shape *geometry = RoadModelLevels::LoadedLevel(*_model, _model->FindGeometryLevel());
  return geometry && geometry->NFaces() > 0;
}

// Depth 1 looks only at the direct connections, which is what the connecting passes ask for.
// Larger depths recurse through the neighbours; the falling depth ends the search even where roads
// form a loop, though pieces may be visited more than once.
bool RoadLink::IsConnectedTo(const RoadLink *other, int depth) const {
  for (int i = 0; i < _nCon; ++i)
    if (_con[i] == other) return true;
  if (depth < 2) return false;
  for (int i = 0; i < _nCon; ++i)
    if (_con[i] && _con[i]->IsConnectedTo(other, depth - 1)) return true;
  return false;
}

// Adds a point to this piece only; the caller sets the connection on the other side. The direction
// is chosen so that the slots keep the order begin, end, left, right. Present points may move to
// another slot, so slot numbers of this piece taken before the call may no longer fit.
void RoadLink::AddConnection(const Vector3P &position, RoadLink *link) {
  const int n = _nCon;
  // A full piece is reported and left unchanged, so the link passed in gets no way back from here.
  if (n >= MaxConnections) {
    RString grid = PositionToGrid(position);
    LogReportLine(RoadNetSource::NoSlotFormat, grid.Data() ? grid.Data() : "", position.X(), position.Z());
    return;
  }
  int index = n;
  int8_t direction = DirAdded;
  switch (n) {
  case 0:
    direction = DirBegin;
    break;
  case 1:
    if (_dir[0] == DirBegin) {
      direction = DirEnd;
    } else {
      // The present point moves behind the new begin.
      _pos[1] = _pos[0];
      _dir[1] = _dir[0];
      _con[1] = _con[0];
      // With the old point in slot 1, a piece that had only an end becomes begin, end, which
      // GetKind reads as straight. Appending the begin instead would give KindOther.
      index = 0;
      direction = DirBegin;
    }
    break;
  case 2:
    if (_dir[0] == DirBegin && _dir[1] == DirEnd) {
      const Vector3P &b = _pos[0], &e = _pos[1], &p = Position();
      const Vector3P q = link ? link->Position() : p;
      // The sign of a cross product in x and z tells on which side of the line from begin to end
      // the other piece lies. With begin (0, 0), end (0, 10) and the piece at (0, 0), a link at
      // (5, 0) gives 5 * 10 = 50, so right; one at (-5, 0) gives -50, so left. Zero counts as
      // left, which also covers a null link.
      const float side = (q.X() - p.X()) * (e.Z() - b.Z()) - (q.Z() - p.Z()) * (e.X() - b.X());
      direction = side <= 0 ? DirLeft : DirRight;
    }
    break;
  case 3:
    if (_dir[0] == DirBegin && _dir[1] == DirEnd) {
      if (_dir[2] == DirLeft) {
        direction = DirRight;
      } else {
        // The side point moves to the last slot; the new one is the left.
        _pos[3] = _pos[2];
        _dir[3] = _dir[2];
        _con[3] = _con[2];
        index = 2;
        direction = DirLeft;
      }
    }
    break;
  default:
    break;
  }
  _pos[index] = position;
  _con[index] = link;
  _dir[index] = direction;
  ++_nCon;
}

// Tests run from cheap to costly: the bounding sphere in x and z, the height above the terrain,
// then the faces of the roadway level. A piece without points is never inside, even when its model
// has a roadway.
bool RoadLink::IsInside(const Vector3P &position, float size, float tolerance) const {
  if (_nCon == 0) return false;
  const Shape *roadway = _model ? RoadModelLevels::LoadedLevel(*_model, _model->SpecialIndex(SLRoadway)) : nullptr;
  if (!roadway) {
    LogReportLine(RoadNetSource::NoRoadwayFormat, _model ? _model->GetName() : "");
    return false;
  }
  if ((position - Position()).SizeXZ() > _model->_boundingSphere + size) return false;
  const bool onSurface = (roadway->Special() & LevelOnSurface) != 0;
  // Only the upper side is limited here: a position below the terrain passes. Without a landscape
  // the height test is skipped.
  if (onSurface && GLandscape && position.Y() - GLandscape->SurfaceY(position.X(), position.Z()) > tolerance)
    return false;
  // The position is brought into model space once, so the faces and planes can be used as stored.
  const Vector3P local = _transform.InverseGeneral().FastTransform(position);
  const float size2 = size * size;
  // Starts at the limit and the final test is strict, so a roadway with no matching face gives
  // false. It also means that a face at exactly the given size does not count and that a size of 0
  // never matches.
  float best = size2;
  const FaceData &faces = roadway->Faces();
  int index = 0;
  // Faces are stepped by offset, while the stored planes are numbered by face, so both counters
  // must advance together. The increment sits in the loop header so that the continue below cannot
  // skip it.
  for (int offset = faces.Begin(); offset < faces.End(); offset = faces.Next(offset), ++index) {
    const FaceView face = faces[offset];
    if (!onSurface) {
      // A level whose planes were never made has them computed here.
      const bool stored = roadway->ArePlanesValid() && index < roadway->Planes().Size();
      const Plane plane = stored ? roadway->GetPlane(index) : FacePlane(face, *roadway);
      const float distance = plane.Distance(local);
      // With a tolerance of 0.2, plane distances from -0.2 to 0.5 pass. The lower limit follows
      // the caller's tolerance, the upper one is fixed.
      if (distance < -tolerance || distance > AboveFaceLimit) continue;
    }
    const float d2 = face.N() < 3 ? NoFaceDistance2 : face.DistanceXZ2(*roadway, local);
    if (d2 <= size2) best = std::min(best, d2);
  }
  return best < size2;
}

// ---- network --------------------------------------------------------------------------------

RoadNet::RoadNet() { _lists.Dim(DefaultRange, DefaultRange, nullptr); }

RoadNet::~RoadNet() { Clear(); }

// Sets a value shared by all networks in the program. Zero or a negative number brings back the
// current version.
void RoadNet::ForceSaveVersionForTests(int version) { GRoadSaveVersion = version; }

// Visits only the squares in use. A cell number is x * range + z, so with a range of 256 cell 515
// is x 2, z 3. The range must still be the one the cells were recorded with.
void RoadNet::Clear() {
  for (int cell : _occupied) {
    const int x = cell / _range, z = cell % _range;
    delete _lists.Get(x, z);
    _lists.Set(x, z, nullptr);
  }
  _occupied.clear();
}

// The square must be empty: a list already there would be overwritten without being deleted, and
// its cell recorded twice. The network owns the new list until Clear or Compact deletes it.
RoadList *RoadNet::NewList(int x, int z) {
  RoadList *list = new RoadList;
  _lists.Set(x, z, list);
  _occupied.push_back(x * _range + z);
  return list;
}

// Clear comes first because it decodes the cells with the old range. The new range is at least 1,
// so dividing by it is possible even for an empty landscape.
void RoadNet::Reset(const Landscape &landscape) {
  Clear();
  _range = std::max(1, landscape.GetLandRange());
  _grid = landscape.GetLandGrid();
  _lists.Dim(_range, _range, nullptr);
}

RoadList *RoadNet::GetList(int x, int z) const {
  if (x < 0 || z < 0 || x >= _range || z >= _range) return nullptr;
  return _lists.Get(x, z);
}

RoadList *RoadNet::GetListAt(float x, float z) const {
  const float sx = std::floor(x / _grid), sz = std::floor(z / _grid);
  // Compared in float, so that any coordinate converts only when in range.
  const float range = float(_range);
  // Written as a negated condition so that NaN, for which each comparison is false, also gives
  // null.
  if (!(sx >= 0 && sx < range && sz >= 0 && sz < range)) return nullptr;
  return GetList(int(sx), int(sz));
}

// Clamps where GetListAt refuses: a piece placed outside the map still gets a square. With a range
// of 256, a coordinate far beyond the map lands in 255 and a negative one in 0. The limits are
// tested in float, before the conversion to int.
int RoadNet::SquareOf(float coordinate) const {
  const float square = std::floor(coordinate / _grid);
  // NaN and far positions land in the edge squares.
  if (!(square >= 0)) return 0;
  if (square >= float(_range - 1)) return _range - 1;
  return int(square);
}

// The list takes over the link; the returned pointer is for use only and must not be deleted.
RoadLink *RoadNet::AddLink(float x, float z, std::unique_ptr<RoadLink> link) {
  const int sx = SquareOf(x), sz = SquareOf(z);
  RoadList *list = _lists.Get(sx, sz);
  if (!list) list = NewList(sx, sz);
  return list->Add(std::move(link));
}

// All pieces have to be in their squares before connecting starts, since a point looks for
// partners in neighbouring squares that might otherwise still be empty.
void RoadNet::Build(Landscape &landscape) {
  AddRoadPieces(landscape);
  Connect(false);
  Compact();
}

void RoadNet::AddRoadPieces(Landscape &landscape) {
  Reset(landscape);
  // The first vertices of the memory pairs, looked up once per model.
  struct PairVertices {
    int first[std::size(RoadPointPairs)], second[std::size(RoadPointPairs)];
  };
  std::unordered_map<const LODShape *, PairVertices> pairsOfModel;
  for (int x = 0; x < _range; ++x)
    for (int z = 0; z < _range; ++z) {
      ObjectListUsed objects = landscape.UseObjects(x, z);
      for (int i = 0; i < objects.Size(); ++i) {
        Object *object = objects[i];
        LODShapeWithShadow *model = object ? object->GetShape() : nullptr;
        // Only objects of the network type that have a model become pieces.
        if (!model || object->GetObjectType() != Object::Network) continue;
        const Matrix4P &transform = object->Transform();
        Vector3P points[RoadLink::MaxConnections];
        int8_t directions[RoadLink::MaxConnections];
        int n = 0;
        const int memoryIndex = model->FindMemoryLevel();
        const Shape *roadway = RoadModelLevels::LoadedLevel(*model, model->SpecialIndex(SLRoadway));
        const Shape *memory = RoadModelLevels::LoadedLevel(*model, memoryIndex);
        if (roadway && memory) {
          // Added is true only for the first piece of a model. Later pieces reuse the vertex
          // numbers, but the positions are worked out for each piece, as they depend on its
          // transform and the terrain.
          auto [entry, added] = pairsOfModel.try_emplace(model);
          PairVertices &vertices = entry->second;
          if (added)
            for (size_t p = 0; p < std::size(RoadPointPairs); ++p) {
              vertices.first[p] = RoadModelLevels::FirstSelectionVertex(*model, memoryIndex, RoadPointPairs[p].first);
              vertices.second[p] = RoadModelLevels::FirstSelectionVertex(*model, memoryIndex, RoadPointPairs[p].second);
            }
          for (size_t p = 0; p < std::size(RoadPointPairs); ++p) {
            const RoadPointPair &pair = RoadPointPairs[p];
            const int a = vertices.first[p], b = vertices.second[p];
            // A pair with a missing half gives no point, and the points after it close up.
            // Direction is therefore stored with each point and does not follow from the slot
            // number.
            if (a < 0 || b < 0) continue;
            const Vector3P pa = RoadVertexPosition(landscape, *model, *memory, a, transform);
            const Vector3P pb = RoadVertexPosition(landscape, *model, *memory, b, transform);
            points[n] = (pa + pb) * 0.5f;
            directions[n] = pair.direction;
            ++n;
          }
        } else if (roadway) {
          // With a roadway but no loaded memory level, two points are made from the geometry box:
          // middle of x, top of y, begin at the smallest z and end at the largest.
          if (const Shape *geometry = RoadModelLevels::LoadedLevel(*model, model->FindGeometryLevel())) {
            LogDebugLine(RoadNetSource::MissingPointsFormat, model->GetName());
            const Vector3P &min = geometry->MinBox(), &max = geometry->MaxBox();
            const float centreX = (min.X() + max.X()) * 0.5f;
            points[0] = transform.FastTransform(Vector3P(centreX, max.Y(), min.Z()));
            points[1] = transform.FastTransform(Vector3P(centreX, max.Y(), max.Z()));
            directions[0] = RoadLink::DirBegin;
            directions[1] = RoadLink::DirEnd;
            n = 2;
          }
        }
        const Vector3P &position = transform.Position();
        // Pieces without points are filed too; the nearest pass can still give them a connection.
        AddLink(position.X(), position.Z(),
                std::make_unique<RoadLink>(object, model, transform, points, directions, n));
      }
    }
}

// Packs the cell numbers in place: the write position never passes the read position, so no unread
// cell is overwritten.
void RoadNet::Compact() {
  size_t kept = 0;
  for (int cell : _occupied) {
    const int x = cell / _range, z = cell % _range;
    RoadList *list = _lists.Get(x, z);
    if (list->Size() == 0) {
      delete list;
      _lists.Set(x, z, nullptr);
    } else {
      list->Compact();
      _occupied[kept++] = cell;
    }
  }
  _occupied.resize(kept);
}

// A lookup table indexed like the cell numbers. It owns nothing and goes stale once a list is
// created or deleted, which the connecting passes do not do.
std::vector<RoadList *> RoadNet::FlatLists() const {
  std::vector<RoadList *> flat(size_t(_range) * size_t(_range), nullptr);
  for (int cell : _occupied) flat[size_t(cell)] = _lists.Get(cell / _range, cell % _range);
  return flat;
}

// The exact pass goes first so that the nearest pass sees only points still free, and the
// symmetric pass last so that it can complete one-sided connections. Loading needs the exact pass
// alone: the nearest pass leaves joined points at the same position, and those positions are what
// was saved.
void RoadNet::Connect(bool loading) {
  const std::vector<RoadList *> flat = FlatLists();
  ConnectExact(flat);
  if (loading) return;
  ConnectNearest(flat);
  ConnectSymmetric(flat);
}

void RoadNet::ConnectExact(const std::vector<RoadList *> &flat) {
  // The points of every square in list order beside their element, in one
  // array, so that the search reads them in a row; positions do not change
  // during this pass.
  struct SquarePoint {
    Vector3P position;
    RoadLink *link;
    int index;
  };
  std::vector<SquarePoint> points;
  std::vector<std::pair<uint32_t, uint32_t>> pointsOf(flat.size(), {0, 0});
  for (int cell : _occupied) {
    const RoadList &list = *flat[size_t(cell)];
    const uint32_t first = uint32_t(points.size());
    for (int e = 0; e < list.Size(); ++e)
      for (int j = 0; j < list[e]->NConnections(); ++j) points.push_back({list[e]->PosConnection(j), list[e], j});
    // The range is half open, and squares without a list keep {0, 0}, so the search loop does
    // nothing for them.
    pointsOf[size_t(cell)] = {first, uint32_t(points.size())};
  }
  int counts[6] = {};
  for (int x = 0; x < _range; ++x)
    for (int z = 0; z < _range; ++z) {
      const RoadList *list = FlatList(flat, _range, x, z);
      if (!list) continue;
      for (int e = 0; e < list->Size(); ++e) {
        RoadLink *link = (*list)[e];
        ++counts[link->NConnections()];
        for (int i = 0; i < link->NConnections(); ++i) {
          if (link->Connection(i)) continue;
          const Vector3P &point = link->PosConnection(i);
          bool found = false;
          for (int sx = x - 1; sx <= x + 1 && !found; ++sx)
            for (int sz = z - 1; sz <= z + 1 && !found; ++sz) {
              if (sx < 0 || sz < 0 || sx >= _range || sz >= _range) continue;
              const auto [begin, end] = pointsOf[size_t(sx) * size_t(_range) + size_t(sz)];
              for (uint32_t k = begin; k < end; ++k) {
                const SquarePoint &candidate = points[k];
                // The first point closer than 1 m in square and list order is taken, not the
                // closest one. Points of the piece itself are passed over.
                if (candidate.link == link || candidate.position.Distance2(point) >= ExactDistance2) continue;
                link->SetConnection(i, candidate.link);
                // Both ends are set at once, so the partner's point is normally skipped when its
                // own turn comes.
                candidate.link->SetConnection(candidate.index, link);
                found = true;
                break;
              }
            }
        }
      }
    }
  for (int n = 0; n < 6; ++n) LogDeveloperLine(RoadNetSource::DirsFormat, n, counts[n]);
}

// Gives each point that is still free the closest partner in the nine squares: a free point of
// another piece, or the middle of a piece that has none free. Points move during the pass, so the
// result depends on the order of the squares.
void RoadNet::ConnectNearest(const std::vector<RoadList *> &flat) {
  for (int x = 0; x < _range; ++x)
    for (int z = 0; z < _range; ++z) {
      const RoadList *list = FlatList(flat, _range, x, z);
      if (!list) continue;
      for (int e = 0; e < list->Size(); ++e) {
        RoadLink *link = (*list)[e];
        for (int i = 0; i < link->NConnections(); ++i) {
          if (link->Connection(i)) continue;
          const Vector3P point = link->PosConnection(i);
          float best = NearestDistance2;
          RoadLink *candidate = nullptr;
          int candidatePoint = -1;
          for (int sx = x - 1; sx <= x + 1; ++sx)
            for (int sz = z - 1; sz <= z + 1; ++sz) {
              const RoadList *around = FlatList(flat, _range, sx, sz);
              if (!around) continue;
              for (int o = 0; o < around->Size(); ++o) {
                RoadLink *other = (*around)[o];
                // Pieces already connected directly are left out, so one piece does not take up
                // two points of its neighbour here.
                if (other == link || link->IsConnectedTo(other, 1)) continue;
                int free = 0;
                for (int j = 0; j < other->NConnections(); ++j) {
                  if (other->Connection(j)) continue;
                  ++free;
                  const Vector3P &at = other->PosConnection(j);
                  if (std::fabs(at.Y() - point.Y()) > NearestHeight) continue;
                  const float d2 = at.Distance2(point);
                  if (d2 < best) {
                    best = d2;
                    candidate = other;
                    candidatePoint = j;
                  }
                }
                // The middle is considered only when all points of the piece are taken and a slot
                // is left, and it competes by the same distance as free points.
                if (free == 0 && other->NConnections() < RoadLink::MaxConnections) {
                  const Vector3P middle = other->GetMidPosition();
                  if (std::fabs(middle.Y() - point.Y()) <= NearestHeight) {
                    const float d2 = middle.Distance2(point);
                    if (d2 < best) {
                      best = d2;
                      candidate = other;
                      // Must be reset, as an earlier candidate may have left a point number
                      // behind; -1 makes the code below add a new point.
                      candidatePoint = -1;
                    }
                  }
                }
              }
            }
          if (!candidate) continue;
          link->SetConnection(i, candidate);
          if (candidatePoint >= 0) {
            candidate->SetConnection(candidatePoint, link);
            const Vector3P middle = (point + candidate->PosConnection(candidatePoint)) * 0.5f;
            // Both points move to the middle: ends at x 10 and 16 both become 13. The gap closes,
            // and the exact pass finds the pair again after loading.
            link->SetPosConnection(i, middle);
            candidate->SetPosConnection(candidatePoint, middle);
          } else {
            // The new point lies exactly on this link's point, so this kind of connection is also
            // found again after loading.
            candidate->AddConnection(point, link);
          }
        }
      }
    }
}

// Adds the way back where a piece points to another that does not point back. The added connection
// leads to a piece that already has its half, so it causes no further additions.
void RoadNet::ConnectSymmetric(const std::vector<RoadList *> &flat) {
  for (int x = 0; x < _range; ++x)
    for (int z = 0; z < _range; ++z) {
      const RoadList *list = FlatList(flat, _range, x, z);
      if (!list) continue;
      for (int e = 0; e < list->Size(); ++e) {
        RoadLink *link = (*list)[e];
        for (int i = 0; i < link->NConnections(); ++i) {
          RoadLink *other = link->Connection(i);
          if (!other || other->IsConnectedTo(link, 1)) continue;
          const Vector3P &point = link->PosConnection(i);
          RString grid = PositionToGrid(point);
          LogDebugLine(RoadNetSource::SymmetricFormat, grid.Data() ? grid.Data() : "",
                       int(link->GetObjectLink().GetId().Encode()), int(other->GetObjectLink().GetId().Encode()));
          other->AddConnection(point, link);
        }
      }
    }
}

// Returns the first piece that contains the position, going through the squares by z and then x;
// where pieces overlap it need not be the nearest. With squares of 50 m, x = -20 is square -1, and
// its neighbour square 0 is still searched.
RoadLink *RoadNet::FindRoadAt(const Vector3P &position, float size, float tolerance) const {
  const float fx = std::floor(position.X() / _grid), fz = std::floor(position.Z() / _grid);
  // Far or undefined positions lie beside no square.
  if (!(fx >= -2 && fz >= -2 && fx <= float(_range + 1) && fz <= float(_range + 1))) return nullptr;
  const int x = int(fx), z = int(fz);
  for (int sz = z - 1; sz <= z + 1; ++sz)
    for (int sx = x - 1; sx <= x + 1; ++sx) {
      const RoadList *list = GetList(sx, sz);
      if (!list) continue;
      for (int e = 0; e < list->Size(); ++e)
        if ((*list)[e]->IsInside(position, size, tolerance)) return (*list)[e];
    }
  return nullptr;
}

// ---- road block -------------------------------------------------------------------------------

void RoadNet::SaveElement(SerializeBinStream &f, RoadLink &link, int version) const {
  // Record order: point count, points, directions, object id, then model name and transform, with
  // directions and the last two only from their versions on. LoadElement reads in the same order,
  // so a change here needs one there.
  int16_t n = int16_t(link.NConnections());
  f.Transfer(n);
  for (int i = 0; i < n; ++i) {
    Vector3P point = link.PosConnection(i);
    TransferPoint(f, point);
  }
  if (version >= VersionWithDirections)
    for (int i = 0; i < n; ++i) {
      int8_t direction = link.Direction(i);
      f.Transfer(direction);
    }
  // A probe link: looking a piece up that is gone must not make the
  // element forget the id.
  ObjectId id = link.GetObjectLink().GetId();
  SoftLink<Object, SoftLinkLocking::Explicit> probe;
  probe.AssignId(link.GetObjectLink());
  probe.Lock();
  RString name;
  Matrix4P transform = MIdentity;
  // A piece that is found supplies its current name, transform and id. Otherwise the name comes
  // from the link's model, and the transform is an identity placed at the average of the points.
  if (Object *object = probe.GetLink()) {
    LODShapeWithShadow *model = object->GetShape();
    name = RString(model ? model->GetName() : "");
    transform = object->Transform();
    id = object->GetObjectId();
  } else {
    name = RString(link.GetModel() ? link.GetModel()->GetName() : RoadNetSource::UnknownShapeName);
    const Vector3P center = link.GetCenter();
    LogReportLine(RoadNetSource::LostPieceFormat, name.Data() ? name.Data() : "", center.X(), center.Z());
    transform.SetPosition(center);
  }
  probe.Unlock();
  int32_t encoded = id.Encode();
  f.Transfer(encoded);
  if (version >= VersionWithModels) {
    f.Transfer(name);
    TransferMatrix(f, transform);
  }
}

bool RoadNet::LoadElement(SerializeBinStream &f, Landscape &landscape, int version, RoadList &list) {
  if (!HasBytes(f, 2)) return false;
  int16_t n = 0;
  f.Transfer(n);
  // The element holds at most four points.
  if (n < 0 || n > RoadLink::MaxConnections) {
    f.SetError(LSUnsupportedFormat);
    return false;
  }
  const bool directions = version >= VersionWithDirections;
  // Checks the whole fixed part at once, so the reads below need no tests of their own. Two points
  // with directions need 2 * 13 + 4 = 30 bytes.
  if (!HasBytes(f, uint32_t(n) * (directions ? 13u : 12u) + 4u)) return false;
  Vector3P points[RoadLink::MaxConnections];
  int8_t dirs[RoadLink::MaxConnections] = {RoadLink::DirAdded, RoadLink::DirAdded, RoadLink::DirAdded,
                                           RoadLink::DirAdded};
  for (int i = 0; i < n; ++i) TransferPoint(f, points[i]);
  if (directions)
    for (int i = 0; i < n; ++i) f.Transfer(dirs[i]);
  int32_t encoded = 0;
  f.Transfer(encoded);
  const ObjectId id(encoded);

  SoftLink<Object> found = landscape.GetObjectLink(id);
  // A missing object is only reported; the element is still loaded, since its points are needed to
  // connect its neighbours.
  if (found.IsNull()) LogReportLine(RoadNetSource::NotFoundFormat, unsigned(encoded));
  Ref<LODShapeWithShadow> model;
  Matrix4P transform = MIdentity;
  if (version >= VersionWithModels) {
    RStringB name;
    f.Transfer(name);
    // The name has no fixed length, so its read is checked afterwards through the stream's error.
    // The 48 bytes are the transform.
    if (f.GetError() != LSOK || !HasBytes(f, 48)) return false;
    TransferMatrix(f, transform);
    // A name that would lead out of the data folder gives no model.
    const char *text = name.Data();
    if (text && *text && Platform::IsSafeDataName(text)) model = GShapes().New(text, ShapeBank::LoadNoBankMark);
  } else if (Object *object = found.GetLink()) {
    // Records without a model name take model and transform from the object itself. If that is
    // gone too, the element has no model and an identity transform.
    model = object->GetShape();
    transform = object->Transform();
  } else {
    FailedCheck(RoadNetSource::File, RoadNetSource::RoadObjectNullLine, RoadNetSource::RoadObjectNullMessage);
  }
  RoadLink *link = list.Add(std::make_unique<RoadLink>(nullptr, model, transform, points, dirs, n));
  // When the object was not found the link still keeps the id, so that saving again writes the
  // same id.
  if (found.NotNull()) link->GetObjectLink().AssignId(found);
  else link->GetObjectLink() = SoftLink<Object, SoftLinkLocking::Explicit>(id);
  return true;
}

void RoadNet::SerializeBin(SerializeBinStream &f, Landscape &landscape) {
  if (f.IsSaving()) {
    const int version = GRoadSaveVersion > 0 ? GRoadSaveVersion : CurrentVersion;
    const std::vector<RoadList *> flat = FlatLists();
    for (int x = 0; x < _range; ++x)
      for (int z = 0; z < _range; ++z) {
        const RoadList *list = FlatList(flat, _range, x, z);
        int32_t count = list ? list->Size() : 0;
        // A count is written for every square, 0 for an empty one. The stream holds no square
        // numbers, so the landscape must have the same range when reading.
        f.Transfer(count);
        for (int e = 0; e < count; ++e) SaveElement(f, *(*list)[e], version);
      }
    return;
  }
  const int32_t start = GetAppTimeMs();
  const int version = f.GetVersion();
  Reset(landscape);
  for (int x = 0; x < _range && f.GetError() == LSOK; ++x)
    for (int z = 0; z < _range && f.GetError() == LSOK; ++z) {
      if (!HasBytes(f, 4)) break;
      int32_t count = 0;
      f.Transfer(count);
      // Zero and negative counts both leave the square without a list.
      if (count <= 0) continue;
      // Every element takes at least its count and id.
      if (uint64_t(count) * MinElementBytes > f.LoadBytesLeft()) {
        // The product is computed in 64 bits, so a huge count cannot wrap around and pass.
        // Refusing it here also keeps Reserve from asking for memory the data could never fill.
        f.SetError(LSUnsupportedFormat);
        break;
      }
      RoadList *list = NewList(x, z);
      list->Reserve(count);
      for (int e = 0; e < count; ++e)
        if (!LoadElement(f, landscape, version, *list)) break;
    }
  if (f.GetError() != LSOK) {
    // A refused block leaves no half-read network behind.
    Clear();
    return;
  }
  Connect(true);
  Compact();
  LogDebugLine(RoadNetSource::TookFormat, RoadNetSource::LoadRoadName, int(GetAppTimeMs() - start));
}

// ---- the landscape's network ----------------------------------------------------------------

void Landscape::DestroyRoadNet() {
  delete _roadNet;
  _roadNet = nullptr;
}

// The old network is deleted first, so pointers to it or to its links must not be kept across this
// call.
RoadNet &Landscape::CreateRoadNet() {
  DestroyRoadNet();
  _roadNet = new RoadNet;
  return *_roadNet;
}

void Landscape::BuildRoadNet() { CreateRoadNet().Build(*this); }
