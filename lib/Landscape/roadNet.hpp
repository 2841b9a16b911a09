#pragma once
// The road network: every road piece of the landscape (an object of kind 2)
// becomes one road element with up to four connection points, filed in the
// list of its land square; elements whose points meet are linked to each
// other. The network answers which element lies under a position, and the
// AI walks the elements and their neighbours. The converter builds it from
// the road pieces and stores it in the binary world file, which loads it
// back and only rebuilds the links.
#include <cstdint>
#include <memory>
#include <vector>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/quadtreeCont.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Objects/object.hpp"

class Landscape;
class SerializeBinStream;
class LODShapeWithShadow;
class LODShape;
class Shape;
class SupressIdList;

// Source positions and texts of the network's lines.
namespace RoadNetSource {
constexpr const char *File = "lib/roads";
constexpr int BadElementLine = 0;
constexpr int RoadObjectNullLine = 0;
constexpr const char *BadElementMessage = "Bad road element.";
constexpr const char *RoadObjectNullMessage = "Road object NULL";
constexpr const char *MissingPointsFormat = "Road shape %s missing connection points";
constexpr const char *DirsFormat = "Road %d dirs: %d";
constexpr const char *NoSlotFormat = "No more slot to add connection at %s (%.1f,%.1f)";
constexpr const char *SymmetricFormat = "Adding symmetric connection at %s between %d and %d";
constexpr const char *NoRoadwayFormat = "No roadway in road %s";
constexpr const char *LostPieceFormat = "%s position=(%.2f,%.2f)";
constexpr const char *UnknownShapeName = "(shape name not known)";
constexpr const char *NotFoundFormat = "Road object %x not found";
constexpr const char *TookFormat = "%s took %d ms";
constexpr const char *LoadRoadName = "Load Road";
} // namespace RoadNetSource

// The levels and memory points of road models.
namespace RoadModelLevels {
// The level's shape when it is loaded; null otherwise.
Shape *LoadedLevel(const LODShape &model, int level);
// The first vertex of the named selection of the level (marking the
// selection used); -1 when it is missing or empty.
int FirstSelectionVertex(const LODShape &model, int level, const char *name);
} // namespace RoadModelLevels

class RoadLink;

// A path point of the road network: an element and the index of one of its
// path points. A null element means no point.
struct RoadPathPoint {
  RoadLink *link = nullptr;
  int index = -1;
  bool IsNull() const { return link == nullptr; }
  bool operator==(const RoadPathPoint &) const = default;
};

// One road element: a road piece with its connection points, the element
// linked at each point, and the piece's model and transform.
class RoadLink {
public:
  static constexpr int MaxConnections = 4;
  // The kind of a connection point.
  enum PointDirection : int8_t { DirAdded = -1, DirBegin = 0, DirEnd = 1, DirLeft = 2, DirRight = 3 };
  // Element classes (GetKind).
  enum Kind : int {
    KindOther = 0,
    KindNoPoints = 1,
    KindBeginOnly = 2,
    KindEndOnly = 3,
    KindStraight = 4,
    KindJunctionRight = 5,
    KindJunctionLeft = 6,
    KindCrossroads = 7,
  };

  // An element of the road piece (may be null) with n points (at most four
  // are kept) and their directions; no connections.
  RoadLink(Object *object, LODShapeWithShadow *model, const Matrix4P &transform, const Vector3P *points,
           const int8_t *directions, int n);
  ~RoadLink();
  RoadLink(const RoadLink &) = delete;
  RoadLink &operator=(const RoadLink &) = delete;

  int NConnections() const { return _nCon; }
  const Vector3P &PosConnection(int i) const { return _pos[i]; }
  RoadLink *Connection(int i) const { return _con[i]; }
  int8_t Direction(int i) const { return _dir[i]; }
  void SetConnection(int i, RoadLink *link) { _con[i] = link; }
  void SetPosConnection(int i, const Vector3P &position) { _pos[i] = position; }

  LODShapeWithShadow *GetModel() const { return _model; }
  const Matrix4P &Transform() const { return _transform; }
  // The element's position: the transform's.
  const Vector3P &Position() const { return _transform.Position(); }
  // The road piece (explicitly locked by its users).
  SoftLink<Object, SoftLinkLocking::Explicit> &GetObjectLink() { return _object; }
  const SoftLink<Object, SoftLinkLocking::Explicit> &GetObjectLink() const { return _object; }

  // The two counters the AI keeps on the element.
  int16_t &Counter(int i) { return _counters[i]; }
  // The counters packed: (min(first, 15) << 4) + min(second, 15), or the
  // first part alone.
  int GetCounters(bool firstOnly) const;

  // The suppression sources of the element, created on first use.
  SupressIdList &GetSuppression();
  SupressIdList *FindSuppression() const { return _suppression.get(); }
  // Records the shooter's fire along the segment from, to when the segment
  // passes within the model's radius of the element and range is left at
  // that point.
  void AddSuppression(const Object *shooter, const Vector3P &shooterPosition, const Vector3P &direction,
                      float strength, float range, const Vector3P &from, const Vector3P &to);

  // ---- path points ----
  // The AI follows roads by the path points of their elements. The roadside
  // flag chooses the points along the road's edges (junctions then offer
  // every group) over the lanes of travellers; the traveller's width sets
  // how far from the middle a lane runs.
  int GetPathPointCount(bool roadside) const;
  Vector3P GetPathPoint(int index, bool roadside, float travellerWidth) const;
  // The unit direction at a point, the index taken in the numbering in
  // which every group of points is present; zero for classes 0 and 1.
  Vector3P GetPathDirection(int index) const;
  // The successors of a point: 0, 1 or 2, inside the element or the entry
  // point of a linked one.
  int GetNextPathPointCount(int index, bool roadside) const;
  RoadPathPoint GetNextPathPoint(int index, bool roadside, int n);
  // The point at which a traveller from the other element enters this one;
  // null when it is not linked here or this element has class 0 or 1.
  RoadPathPoint GetEntryPathPoint(const RoadLink *from, bool roadside);
  // The point nearest to the position; without the roadside flag only the
  // points facing along the heading count.
  RoadPathPoint FindNearestPathPoint(bool roadside, float travellerWidth, const Vector3P &position,
                                     const Vector3P &heading);
  // The horizontal distance between the first vertices of "LB" and "PB"
  // of the memory level; 4 m when either is missing.
  float GetRoadWidth() const;

  // Whether the position lies on the element's roadway, within size metres
  // horizontally and the height tolerance vertically.
  bool IsInside(const Vector3P &position, float size, float tolerance) const;
  // Adds a connection point at the position linked to the element; a
  // fifth one is refused and reported.
  void AddConnection(const Vector3P &position, RoadLink *link);
  // The element class by point count and directions.
  int GetKind() const;
  // The mean of the points; zero without points.
  Vector3P GetCenter() const;
  // The element's x, z with y halfway between its lowest and highest point
  // (0 without points).
  Vector3P GetMidPosition() const;
  // Within the distance plus 50 m of the centre; false without points.
  bool IsNear(const Vector3P &position, float distance) const;
  // The model has a loaded geometry level with a face.
  bool IsBridge() const;
  // The other element is a connection, or (depth 2 and more) connected to
  // one with the depth one less.
  bool IsConnectedTo(const RoadLink *other, int depth) const;

private:
  Vector3P _pos[MaxConnections];
  RoadLink *_con[MaxConnections] = {};
  int8_t _dir[MaxConnections] = {DirAdded, DirAdded, DirAdded, DirAdded};
  int32_t _nCon = 0;
  int16_t _counters[2] = {0, 0};
  SoftLink<Object, SoftLinkLocking::Explicit> _object;
  Ref<LODShapeWithShadow> _model;
  Matrix4P _transform;
  std::unique_ptr<SupressIdList> _suppression;
};

// The road elements of one land square; owns them.
class RoadList {
public:
  int Size() const { return int(_links.size()); }
  RoadLink *operator[](int i) const { return _links[size_t(i)].get(); }
  RoadLink *Add(std::unique_ptr<RoadLink> link) {
    _links.push_back(std::move(link));
    return _links.back().get();
  }
  void Reserve(int n) { _links.reserve(size_t(n)); }
  // Gives back unused capacity.
  void Compact() { _links.shrink_to_fit(); }

private:
  std::vector<std::unique_ptr<RoadLink>> _links;
};

// The road network of a landscape: one road list per land square.
class RoadNet : public RefCount {
public:
  // The world file version whose record the writer writes.
  static constexpr int CurrentVersion = 24;
  // The first versions with model names and transforms, with directions.
  static constexpr int VersionWithModels = 16, VersionWithDirections = 24;
  static constexpr int DefaultRange = 256;
  // The least bytes of an element record: the point count and the id.
  static constexpr uint32_t MinElementBytes = 6;

  RoadNet();
  ~RoadNet() override;
  RoadNet(const RoadNet &) = delete;
  RoadNet &operator=(const RoadNet &) = delete;

  // AddRoadPieces, Connect in building mode, Compact.
  void Build(Landscape &landscape);
  // One element per road piece of the landscape's squares.
  void AddRoadPieces(Landscape &landscape);
  // Links the points that meet; building links nearer points too and makes
  // every link symmetric.
  void Connect(bool loading);
  // Lists give back unused capacity; empty lists are removed.
  void Compact();
  // The first element under the position in the 3 x 3 squares around it.
  RoadLink *FindRoadAt(const Vector3P &position, float size, float tolerance) const;
  // Files the element in the square of x, z (clamped into the grid).
  RoadLink *AddLink(float x, float z, std::unique_ptr<RoadLink> link);
  // The road block of the binary world file, in the stream's direction;
  // loading reads the record of the stream's version, saving writes the
  // current one. Errors through the stream's error code.
  void SerializeBin(SerializeBinStream &f, Landscape &landscape);

  // The path point a unit on its way from the vehicle position to the aim
  // point steers for: preferably a point more than the minimum lead ahead
  // and within 15 degrees of the way, else the nearest one; the aim point
  // itself when no road lies near it.
  Vector3P FindPathPointAhead(const Vector3P &vehiclePosition, const Vector3P &aim, float minLead, float size,
                              bool roadside, float travellerWidth) const;
  // Whether a road path may start or end at the position: always.
  bool IsReachable(const Vector3P &position) const { return true; }

  // The squares per side and the square size of the grid.
  int GetRange() const { return _range; }
  float GetGrid() const { return _grid; }
  // The list of square (x, z); null when it has none or lies outside.
  RoadList *GetList(int x, int z) const;
  // The list of the square that holds the point x, z by the rule that
  // files elements (rounded down); null when it has none, and when the
  // point lies outside the grid or is not a number (no clamp: a piece
  // moved off the map is in no square's list).
  RoadList *GetListAt(float x, float z) const;

  // Tests write the record of an older version with this (0: current).
  static void ForceSaveVersionForTests(int version);

private:
  // Resizes the grid to the landscape's squares, deleting every list.
  void Reset(const Landscape &landscape);
  void Clear();
  int SquareOf(float coordinate) const;
  void SaveElement(SerializeBinStream &f, RoadLink &link, int version) const;
  // One element record; false (error set) when the record is refused.
  bool LoadElement(SerializeBinStream &f, Landscape &landscape, int version, RoadList &list);
  // The lists of the grid in one flat array (x * range + z); the passes
  // of Connect look squares up there instead of walking the grid's tree.
  std::vector<RoadList *> FlatLists() const;
  static const RoadList *FlatList(const std::vector<RoadList *> &flat, int range, int x, int z) {
    return x < 0 || z < 0 || x >= range || z >= range ? nullptr : flat[size_t(x) * size_t(range) + size_t(z)];
  }
  // The passes of Connect.
  void ConnectExact(const std::vector<RoadList *> &flat);
  void ConnectNearest(const std::vector<RoadList *> &flat);
  void ConnectSymmetric(const std::vector<RoadList *> &flat);

  // Makes the list of square (x, z) and notes the square.
  RoadList *NewList(int x, int z);

  QuadTreeCont<RoadList *> _lists; // owned lists
  // The squares that hold a list (x * range + z), so that walks over the
  // lists need not visit every square of the grid.
  std::vector<int> _occupied;
  int _range = DefaultRange;
  float _grid = 50.0f;
};
