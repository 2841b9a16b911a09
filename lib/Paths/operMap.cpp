/*
 * Maps world positions to cells and squares, grades obstacles for cell writes and cover, and
 * answers reads of operative fields. A full field is built in its constructor, but its cover
 * ranges per cell wait for PrepareCoverPoints, so lookups by cell find nothing before it.
 * IsUniform tells the cache whether a simple field can stand in.
 */
#include "lib/Paths/operMap.hpp"

#include <cmath>

#include "El/Common/perfLog.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Landscape/landscape.hpp"

// ---- cell geometry ----

float OperCellSize(const Landscape &landscape) { return landscape.GetLandGrid() * OperCellsInv; }

int OperGlobalCell(const Landscape &landscape, float coordinate) {
  // With a 64 m land grid, 5 m gives 2.5 - 0.5 = 2, the cell from 4 to 6 m.
  return RoundToInt(coordinate * OperFieldCells * landscape.GetInvLandGrid() - 0.5f);
}

bool OperSquareInsideMap(const Landscape &landscape, int x, int z) {
  // One test catches both ends: with mask 255, 256 has a bit outside it, and -1 has all the high
  // bits set.
  const int outside = ~landscape.GetLandRangeMask();
  return (x & outside) == 0 && (z & outside) == 0;
}

// ---- cell values ----

int OperCellKindPriority(int kind) {
  // A road area, code 6, ranks just above free ground, so water and obstacles all overwrite it.
  static constexpr int Priorities[OperCellKindCount] = {0, 2, 3, 4, 5, 6, 1, 7, 8, 9, 10, 11};
  return kind >= 0 && kind < OperCellKindCount ? Priorities[kind] : 0;
}

// ---- penalties ----

float OperSizePenalty(float radius) {
  if (radius < 0.1f) return 2.5f;
  // A radius of 0.3 m gives 2.5 - 0.2 x 3.75 = 1.75.
  if (radius < 0.5f) return 2.5f - (radius - 0.1f) * 3.75f;
  if (radius > 5.0f) return 0.0f;
  return 1.0f - (radius - 0.5f) * 0.22222222f;
}

float OperThinnessPenalty(float thickness) {
  if (thickness < 0.0f) return 2.5f;
  if (thickness > 0.2f) return 0.0f;
  // A thickness of 0.08 m gives 2.5 - 1 = 1.5.
  return 2.5f - thickness * 12.5f;
}

uint8_t OperCoverPenalty(float thinness, float size) {
  // Written as a negated comparison below, the zero test also catches a sum that is not a number.
  const float tenths = (thinness + size) * 10.0f;
  // Clamped in float first, so that any sum converts.
  if (!(tenths > 0.0f)) return 0;
  if (tenths >= 255.0f) return 255;
  return uint8_t(RoundToInt(tenths));
}

// ---- fields ----

OperField::~OperField() = default;

const OperCoverPoint *OperFieldSimple::GetCoverPoints(int &count) const {
  count = 0;
  return nullptr;
}

const OperCoverPoint *OperFieldSimple::GetCellCoverPoints(int, int, int &count) const {
  count = 0;
  return nullptr;
}

OperFieldFull::OperFieldFull(int x, int z, uint32_t buildFlags) : OperField(x, z) { Build(buildFlags); }

uint16_t OperFieldFull::GetCell(int i, int j) const {
  if (i < 0 || i >= OperFieldCells || j < 0 || j >= OperFieldCells) {
    FailedAssertion(OperMapSource::File, OperMapSource::CellRangeLine, OperMapSource::CellRangeExpression);
    return OperKindFree;
  }
  return _cells[OperCellIndex(i, j)];
}

const OperCoverPoint *OperFieldFull::GetCoverPoints(int &count) const {
  count = _coverPoints.Size();
  return count > 0 ? _coverPoints.Data() : nullptr;
}

const OperCoverPoint *OperFieldFull::GetCellCoverPoints(int i, int j, int &count) const {
  count = 0;
  if (i < 0 || i >= OperFieldCells || j < 0 || j >= OperFieldCells) return nullptr;
  const CoverRange range = _coverIndex.Get(i, j);
  // A cell without points keeps the default range 0 to 0 and answers null.
  if (range.end <= range.first || range.end > _coverPoints.Size()) return nullptr;
  count = range.end - range.first;
  return _coverPoints.Data() + range.first;
}

void OperFieldFull::PrepareCoverPoints() {
  if (_prepared) return;
  PROFILE_SCOPE(pthPP, "aiPath");
  // The steps move and drop points in place, so the flag keeps them from running twice.
  Prepare();
  _prepared = true;
}

bool OperFieldFull::IsUniform(uint16_t &value) const {
  if (_coverPoints.Size() > 0) return false;
  // The mask is 0x3FFF, both seven-bit layers, so house marks do not make a field uneven.
  constexpr uint16_t Layers = OperKindMask | (OperKindMask << OperSoldierShift);
  const uint16_t first = _cells[0] & Layers;
  for (uint16_t cell : _cells)
    if ((cell & Layers) != first) return false;
  value = _cells[0];
  return true;
}
