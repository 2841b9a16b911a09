#pragma once
// The operative map on a flat world of 8 x 8 squares of 32 m (cells of
// 1 m) at 10 m with the sea at 0, a test vehicle type with tables of its
// own, and fields whose cells the test sets. Shared by the search and
// query tests and the benchmarks.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "lib/Paths/operCache.hpp"
#include "lib/Paths/operMapSearch.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"

namespace opersearchtest {

// A vehicle type of maxSpeed 36 km/h (0.1 s/m): kind factors 0 -> (2, 2),
// 1 -> (4, 4), 3 and above -> (1e30, 1e30), 2 -> (1, 1); geography cost 1,
// combat factor 1.5, road pair (0.5, 0.5), slope factor 1 below a gradient
// of 0.5 and 3 from it, turn cost |t| x 0.01 that records its calls and
// writes the turn byte it is told to.
class TestVehicleType : public EntityAITypePlain {
public:
  struct TurnCall {
    int turn;
    float turnByte;
  };
  TestVehicleType() : EntityAITypePlain(ParamEntryPtr()) {
    _maxSpeed = 36;
    _invMaxSpeed = 3.6f / 36;
  }
  void SetPrecision(float precision) { _precision = precision; }
  float GetBaseCost(uint32_t, bool, bool) const override { return 1.0f; }
  float GetGradientPenalty(float gradient) const override { return std::fabs(gradient) < 0.5f ? 1.0f : 3.0f; }
  float GetStepCost(uint32_t change, float &extra) const override {
    const int turn = int(int32_t(change));
    calls.push_back({turn, extra});
    extra = outTurnByte;
    return float(std::abs(turn)) * 0.01f;
  }
  float GetFieldCost(uint32_t, int) const override { return 1.5f; }
  FieldFactors GetScaledFieldFactors(int) const override { return FieldFactors(0.5f, 0.5f); }
  FieldFactors GetFieldKindFactors(int kind, int) const override {
    switch (kind) {
    case 0: return FieldFactors(2, 2);
    case 1: return FieldFactors(4, 4);
    case 2: return FieldFactors(1, 1);
    default: return FieldFactors(1e30f, 1e30f);
    }
  }
  // Counts the cost reads of the cells through the kind factors.
  mutable std::vector<TurnCall> calls;
  float outTurnByte = 0;
};

// A full field whose cells the test sets; it starts with every cell free.
class SetField : public OperFieldFull {
public:
  SetField(int x, int z, uint16_t value) : OperFieldFull(x, z, 0) {
    for (uint16_t &cell : _cells) cell = value;
  }
  void Set(int i, int j, uint16_t value) { _cells[OperCellIndex(i, j)] = value; }
  // Records the global cells read while reads is set.
  uint16_t GetCell(int i, int j) const override {
    if (reads) reads->push_back({X() * OperFieldCells + i, Z() * OperFieldCells + j});
    return OperFieldFull::GetCell(i, j);
  }
  std::vector<std::pair<int, int>> *reads = nullptr;
};

// A settable field of free cells (kind 2) with the cover points the test
// gives, each used from the cell it stands in.
class CoverField : public SetField {
public:
  CoverField(int x, int z) : SetField(x, z, 2) {}
  void SetCovers(std::vector<OperCoverPoint> points) {
    for (OperCoverPoint &p : points) {
      p._x = uint8_t(int(std::floor(p._pos.X())) - X() * OperFieldCells);
      p._z = uint8_t(int(std::floor(p._pos.Z())) - Z() * OperFieldCells);
    }
    _coverPoints.Clear();
    for (const OperCoverPoint &p : points) _coverPoints.Add(p);
    IndexCoverCells();
  }
};

// The world, installed as GLandscape with its AI caches, the vehicle type
// and an operative map for a vehicle in combat mode 2.
class OperSearchScope {
public:
  explicit OperSearchScope(const std::function<float(int, int)> &height = [](int, int) { return 10.0f; },
                           int squares = 8)
      : _previous(GLandscape) {
    land = &scope.Make(squares, squares * 32, 1.0f, height);
    LandscapeTestAccess::SetSeaLevel(*land, 0.0f);
    GLandscape = land;
    land->CreateAICaches();
    type = new TestVehicleType;
    map = std::make_unique<OperMap>(true, land);
    map->SetVehType(type);
  }
  ~OperSearchScope() {
    map.reset();
    fields.clear();
    land->ClearCaches();
    GLandscape = _previous;
  }
  OperSearchScope(const OperSearchScope &) = delete;
  OperSearchScope &operator=(const OperSearchScope &) = delete;

  // The entry of square (x, z) with a settable field of the value and the
  // costs of the type (costA 1.5, costB = costC = 1).
  SetField &Own(int x, int z, uint16_t value = 0) {
    OperFieldEntry *entry = map->CreateField(x, z, 0, type.GetRef(), map->GetMode(), map->IsSoldier());
    Ref<SetField> field = new SetField(x, z, value);
    entry->_field = field.GetRef();
    fields.push_back(field);
    return *field;
  }
  // Sets global cell (x, z) in its square's settable field.
  void SetCell(int x, int z, uint16_t value) {
    OperFieldEntry *entry = map->Lists().FindField(x >> 5, z >> 5);
    static_cast<SetField *>(entry->_field.GetRef())->Set(x & 31, z & 31, value);
  }
  // Every settable field records its reads into the list (null: stops).
  void RecordReads(std::vector<std::pair<int, int>> *reads) {
    for (auto &field : fields) field->reads = reads;
  }
  // Squares 0..n-1 x 0..n-1 of kind-0 cells.
  void OwnSquares(int n, uint16_t value = 0) {
    for (int x = 0; x < n; ++x)
      for (int z = 0; z < n; ++z) Own(x, z, value);
  }

  terraintest::TerrainLandscapeScope scope;
  Landscape *land = nullptr;
  Ref<TestVehicleType> type;
  std::unique_ptr<OperMap> map;
  std::vector<Ref<SetField>> fields;

private:
  Landscape *_previous;
};

} // namespace opersearchtest
