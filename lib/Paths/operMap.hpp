#pragma once
// Operative fields: the picture of one land square, 32 x 32 cells, that the
// detailed path and cover searches walk over. Each cell holds in 16 bits
// what a vehicle (bits 0-6) and what a soldier on foot (bits 7-13) meets
// there, as an OperCellKind; bit 14 marks a house path point, bit 15 is
// kept by every rebuild and set by nothing here. A simple field is one
// value for every cell; a full field is built from the terrain, the sea and
// the obstacles of the square and its eight neighbours, and carries the
// cover points of its square.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/quadtreeCont.hpp"
#include "Es/Memory/frameStore.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Paths/cover.hpp"

class ConvexComponent;
class Landscape;
struct OperComponentFoot;

// Source position of the field's check line.
namespace OperMapSource {
constexpr const char *File = "lib/AI/operMap";
// The line of the cell check is not known; this is the file's own.
constexpr int CellRangeLine = 0;
constexpr const char *CellRangeExpression = "i >= 0 && i < OperFieldCells && j >= 0 && j < OperFieldCells";
} // namespace OperMapSource

// ---- cell geometry ----

// Cells per side of a land square, and its reciprocal.
constexpr int OperFieldCells = 32;
constexpr int OperFieldCellCount = OperFieldCells * OperFieldCells;
constexpr float OperCellsInv = 0.03125f;

// The index of cell (i, j) in a field's values: row by row.
constexpr int OperCellIndex(int i, int j) { return i + j * OperFieldCells; }
// The edge of a cell in metres: the land grid / 32.
float OperCellSize(const Landscape &landscape);
// The global cell of a world coordinate: round(w x 32 / land grid - 0.5),
// ties to even (floor(w x 32 / land grid) but on exact cell borders).
int OperGlobalCell(const Landscape &landscape, float coordinate);
// Whether land square (x, z) lies inside the map: neither index has a bit
// outside the landscape's square mask (so negative ones do not).
bool OperSquareInsideMap(const Landscape &landscape, int x, int z);

// ---- cell values ----

// What a layer of a cell holds. A kind is written only over one of lower
// priority (OperCellKindPriority).
enum OperCellKind : uint8_t {
  OperKindFree = 0,
  // A light object (mass below 10) of the first object pass.
  OperKindLight = 1,
  // An object of destruction type 3 or 4 (trees, tents), first pass.
  OperKindDestructible = 2,
  // Any other obstacle, first pass.
  OperKindObstacle = 3,
  // Terrain below the sea level - 0.5 m; written into both layers.
  OperKindWater = 4,
  // No writer here; the vehicle types take it as impassable for soldiers.
  OperKindReserved = 5,
  // The bounding box of a road piece (object type 2) without geometry.
  OperKindRoadArea = 6,
  // The second object pass: a light object, a tree or tent below 200 kg and
  // of 200 kg or more, and any other obstacle (or a component that reaches
  // above 1e10).
  OperKindLightCore = 7,
  OperKindDestructibleLight = 8,
  OperKindDestructibleHeavy = 9,
  OperKindObstacleCore = 10,
  // Not written here.
  OperKindUnused = 11,
  OperCellKindCount = 12,
};
// The fixed priority of a kind: 0, 2, 3, 4, 5, 6, 1, 7, 8, 9, 10, 11 for
// codes 0..11; 0 for a code outside the table.
int OperCellKindPriority(int kind);

// The layers of a cell value.
enum OperLayer : int { OperLayerVehicle = 0, OperLayerSoldier = 1 };
constexpr int OperSoldierShift = 7;
constexpr uint16_t OperKindMask = 0x7F;
constexpr uint16_t OperHouseBit = 0x4000, OperReservedBit = 0x8000;
// Water in both layers.
constexpr uint16_t OperWaterCell = OperKindWater | (OperKindWater << OperSoldierShift);
constexpr int OperCellKindOf(uint16_t value, int layer) {
  return (value >> (layer == OperLayerSoldier ? OperSoldierShift : 0)) & OperKindMask;
}

// ---- building ----

// The build flags of a full field.
enum OperBuildFlags : uint32_t {
  // Objects marked static (flags bit 2) take part; otherwise skipped.
  OperBuildStaticObjects = 0x1,
  // Objects of type 8 (vehicles) take part; otherwise skipped.
  OperBuildVehicles = 0x2,
  // Water cells are marked (the operative map then shares the field).
  OperBuildWater = 0x10,
  // The operative map collects roads and prepares the field before use.
  OperBuildPrepare = 0x40,
  // What the operative map asks for.
  OperBuildDefault = 0x55,
};
// Constants of the build.
namespace OperBuild {
// Band margins: soldiers max(cell size, 1 m), vehicles 8 m (first pass);
// 0.2 m and 1 m around the core (second pass).
constexpr float SoldierBandMinimum = 1.0f, VehicleBand = 8.0f;
constexpr float SoldierCore = 0.2f, VehicleCore = 1.0f;
// How far below an obstacle's bottom the terrain may lie for the obstacle
// still to stand in a layer's way.
constexpr float SoldierClearance = 0.5f, VehicleClearance = 2.5f;
constexpr float CoverGroundTolerance = 0.2f;
constexpr float MinCoverHeight = 0.5f;
// Water: terrain this far below the sea level.
constexpr float WaterDepth = 0.5f;
// A component reaching above this gets the core kind in both layers.
constexpr float UnboundedTop = 1e10f;
// Penalties c + s from this on give no cover and no vehicle core.
constexpr float NoCoverPenalty = 2.5f;
} // namespace OperBuild

// The size penalty of an obstacle of geometry half diagonal r: 2.5 below
// 0.1 m, falling to 1 at 0.5 m, to 0 at 5 m, 0 beyond.
float OperSizePenalty(float radius);
// The thinness penalty of a component of the larger horizontal extent t:
// 2.5 for a negative t, 0 above 0.2 m, else 2.5 - 12.5 t.
float OperThinnessPenalty(float thickness);
// The penalty byte of a cover point: 10 x (c + s) rounded to nearest,
// clamped to 0..255.
uint8_t OperCoverPenalty(float thinness, float size);

// Whether the operative fields take the object in as an obstacle: it has
// a model with a geometry level and is neither a person nor a shot.
bool OperTakesAsObstacle(const Object &object);

// ---- fields ----

// A usable path point of a house: its index among the building's path
// points and its global cell.
struct OperHousePoint {
  int32_t _index = 0;
  int32_t _x = 0;
  int32_t _z = 0;
};

// A path point of one listed house that meets a path point of another: the
// own point index, the other house's index in the operative map's house
// list and the point index in that house.
struct OperHouseLink {
  int32_t _point = 0;
  int32_t _house = 0;
  int32_t _otherPoint = 0;
};

// A house whose inner path points reach a field's square: the building, its
// usable points in path point order, and the links of its points to other
// listed houses (empty in a field).
struct OperHouse {
  SoftLink<Object> _house;
  AutoArray<OperHousePoint> _points;
  AutoArray<OperHouseLink> _links;
};

// The picture of land square (x, z).
class OperField : public RefCount, public FramedMemoryLink {
public:
  OperField(int x, int z) : _x(x), _z(z) {}
  ~OperField() override;
  OperField(const OperField &) = delete;
  OperField &operator=(const OperField &) = delete;

  // The value of cell (i, j), both 0..31.
  virtual uint16_t GetCell(int i, int j) const = 0;
  // The field's cover points and their count.
  virtual const OperCoverPoint *GetCoverPoints(int &count) const = 0;
  // The cover points used from cell (i, j) and their count; null, 0 when
  // there are none.
  virtual const OperCoverPoint *GetCellCoverPoints(int i, int j, int &count) const = 0;
  // The fixed size the field cache counts for the field.
  double GetMemoryUsed() const override = 0;
  // Adds the houses, checks and indexes the cover points, once.
  virtual void PrepareCoverPoints() = 0;
  virtual bool IsPrepared() const = 0;

  int X() const { return _x; }
  int Z() const { return _z; }
  const AutoArray<OperHouse> &GetHouses() const { return _houses; }
  // Application time (ms) of the last hand-out by the cache.
  int32_t GetLastUsed() const { return _lastUsed; }
  void SetLastUsed(int32_t timeMs) { _lastUsed = timeMs; }

protected:
  AutoArray<OperHouse> _houses;
  int32_t _x, _z;
  int32_t _lastUsed = 0;
};

// A field whose cells all hold one value; it has no cover points and is
// always prepared.
class OperFieldSimple : public OperField {
public:
  static constexpr double MemoryUsed = 52;
  OperFieldSimple(int x, int z, uint16_t value) : OperField(x, z), _value(value) {}

  uint16_t GetCell(int, int) const override { return _value; }
  const OperCoverPoint *GetCoverPoints(int &count) const override;
  const OperCoverPoint *GetCellCoverPoints(int i, int j, int &count) const override;
  double GetMemoryUsed() const override { return MemoryUsed; }
  void PrepareCoverPoints() override {}
  bool IsPrepared() const override { return true; }

private:
  uint16_t _value;
};

// A field with a value per cell, built from the landscape (GLandscape) at
// construction.
class OperFieldFull : public OperField {
public:
  static constexpr double MemoryUsed = 2164;
  // The range [first, end) of a cell's cover points.
  struct CoverRange {
    uint16_t first, end;
  };

  OperFieldFull(int x, int z, uint32_t buildFlags);

  // A cell outside 0..31 reports the check and reads as free ground.
  uint16_t GetCell(int i, int j) const override;
  const OperCoverPoint *GetCoverPoints(int &count) const override;
  const OperCoverPoint *GetCellCoverPoints(int i, int j, int &count) const override;
  double GetMemoryUsed() const override { return MemoryUsed; }
  void PrepareCoverPoints() override;
  bool IsPrepared() const override { return _prepared; }

  // True when the field has no cover points and every cell has the vehicle
  // and soldier kinds of cell (0, 0) (bits 14 and 15 not compared); value
  // is then cell (0, 0)'s whole value.
  bool IsUniform(uint16_t &value) const;

  // Builds the cells: water, then the first object pass (wide bands) and
  // the second (cores) over the square and its neighbours inside the map.
  // Answers how many cell writes the obstacles made.
  int Build(uint32_t buildFlags);
  // Writes the kind into the layer of the cells of this square covered by
  // the box (model space) grown by the margins along the model's x and z
  // at the box's bottom, through the object's frame; with the height test
  // only cells whose centre terrain is at least the height. A corner that
  // is not a number writes nothing; crossings far outside are clamped
  // before they become cell numbers. Answers the number of cells written.
  int Rasterize(const Object &object, const Vector3P &boxMin, const Vector3P &boxMax, int kind, float marginX,
                float marginZ, int layer, bool heightTest, float height);

  // Cover points along an edge of a component's top, from start to end
  // (world positions), with the terrain under both ends: samples at the
  // middles of round(length / 4 - 0.5) (at least 1) equal parts of edges
  // longer than 1.5 m, each of the type its height above the terrain gives
  // (9 above 1.4 m, else 7 at 1.2 m or 8 at 0.6 m unless the top is more
  // than 0.25 m above that level), when the sample moved by the outward
  // normal lies in this square. Samples that are not numbers give nothing.
  void AddEdgeCovers(const Vector3P &start, const Vector3P &end, float terrainStart, float terrainEnd,
                     const Vector3P &normal, float heading, int penalty);
  // A corner cover of the type (0: none) at the corner, unless the terrain
  // is above it, when the corner moved by the offset lies in this square.
  void AddCornerCover(int type, const Vector3P &corner, float terrain, const Vector3P &offset, float heading,
                      int penalty);

  // The preparation's three steps. The houses of the square and its
  // neighbours whose bounding circle reaches this square, with their path
  // points on the ground (bit 14 in the cells of this square) and the two
  // warnings of exits that cannot be used.
  void PrepareHouses();
  // Keeps the cover points that the obstacles of static objects (flags
  // bit 2) really back, turns an edge with a high wall behind it into a
  // wall, and compacts the survivors in order.
  void ValidateCovers();
  // Moves each point to the cell a soldier uses it from (dropping it when
  // that cell is outside the square or blocked), sorts the points by cell
  // (z first) and records each cell's range.
  void IndexCovers();
  // Sorts the points by the cell they are used from (z first) and records
  // each cell's range.
  void IndexCoverCells();

protected:
  // The preparation's steps, run once by PrepareCoverPoints.
  virtual void Prepare();
  // The cell (i, j) of this square holding the world position; false
  // outside the square or for a coordinate that is not finite.
  bool CellOf(float x, float z, int &i, int &j) const;

  uint16_t _cells[OperFieldCellCount] = {};
  bool _prepared = false;
  AutoArray<OperCoverPoint> _coverPoints;
  QuadTreeCont<CoverRange> _coverIndex{OperFieldCells, OperFieldCells, CoverRange{0, 0}};

private:
  // The edge and corner covers of a component of the given height whose
  // bottom the foot describes.
  void AddComponentCovers(const Object &object, const OperComponentFoot &foot, float height, int penalty);
  // The two object passes over one object of a land square.
  void FirstPass(const Landscape &landscape, const Object &object);
  void SecondPass(const Landscape &landscape, const Object &object);
  // Whether the object takes part at all and reaches this square.
  bool TakesPart(const Landscape &landscape, const Object &object, uint32_t buildFlags) const;
  // Rasterises a component into the layer when the terrain under some of
  // its bottom corners lies within the clearance below its bottom; when
  // not under all, only into cells on terrain that high.
  void RasterizeReaching(const Object &object, const Vector3P &boxMin, const Vector3P &boxMax,
                         const float (&terrain)[4], float bottom, int kind, float margin, int layer, float clearance);

  // Cell writes since the build began.
  int _written = 0;
};
