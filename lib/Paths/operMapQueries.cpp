// Questions a unit asks of its operative map over the cell costs: whether a
// straight line is free, where a ray first meets an obstacle, whether a
// circle is free, the nearest free cell in a box or around a start, the
// nearest free area, and whether a running search's destination is still
// usable. A cell is free when its first cost (locks checked, no
// suppression, costB) is below 1e20.
#include <algorithm>
#include <climits>
#include <cmath>

#include "El/Common/perfLog.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Paths/operMapSearch.hpp"
#include "lib/Buildings/buildingType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Landscape/roadNet.hpp"

namespace {

// Rejects NaN and infinity on each axis; callers return or skip the value, because turning such a
// float into a cell number is undefined.
bool Finite(const Vector3P &v) { return std::isfinite(v.X()) && std::isfinite(v.Y()) && std::isfinite(v.Z()); }

// The vehicle type of a unit's vehicle.
const EntityAIType *UnitType(const AIBrain *unit) {
  // A missing unit, a missing vehicle and a vehicle that is not an EntityAI all give null, and
  // GetCellCost answers NoContext for a null type.
  const EntityAI *vehicle = unit ? dynamic_cast<const EntityAI *>(unit->GetVehicle()) : nullptr;
  return vehicle ? vehicle->GetAIType() : nullptr;
}

} // namespace

// e is how far the sample lies from the first cell towards the second. A blocked cell stops the
// line only when it holds more than about a hundredth of the sample. With e 0.25 and costs 2 and 4
// the blend is 2 * 0.75 + 4 * 0.25 = 2.5.
bool OperStraddleBlocked(float e, float first, float second, float &cost) {
  const bool firstFree = first < OperMap::Impassable, secondFree = second < OperMap::Impassable;
  if ((e < 0.99f && !firstFree) || (e > 0.01f && !secondFree)) return true;
  cost = first * (1 - e) + second * e;
  return false;
}

void OperMap::CheckMainThread() const {
  // On the job thread a missing square reads as a free cell at no cost.
  if (OnJobThread())
    FailedAssertion(OperMapSearchSource::File, OperMapSearchSource::MainThreadLine,
                    OperMapSearchSource::MainThreadExpression);
}

// Suppression is off and costB on, so the answer rests on the ground and, if asked, on locks. The
// cost is written for a blocked cell too, as OperStraddleBlocked needs both values to decide.
bool OperMap::QueryFree(int x, int z, bool checkLocks, const EntityAIType *type, int combatMode, bool soldier,
                        float *cost) {
  const OperCost c = GetCellCost(x, z, checkLocks, type, combatMode, soldier, false, true);
  if (cost) *cost = c.first;
  return c.first < Impassable;
}

// ---- straight lines ----

bool OperMap::IsStraightLineBlocked(int xs, int zs, int xe, int ze, float &total, float &perStep,
                                    const EntityAIType *type, int combatMode, bool soldier) {
  CheckMainThread();
  if (xs == xe && zs == ze) {
    total = 0;
    perStep = 1.0f;
    return false;
  }
  // Walks the longer axis cell by cell and samples the other axis between cells. The start cell is
  // not tested; the end cell belongs to the last sample. From (0,0) to (4,2) the slope is 0.5 and
  // x 1 to 4 sample z at 0.25, 0.75, 1.25 and 1.75.
  const int dx = xe - xs, dz = ze - zs;
  const bool alongX = std::abs(dx) >= std::abs(dz);
  const int length = alongX ? std::abs(dx) : std::abs(dz);
  const int step = (alongX ? dx : dz) > 0 ? 1 : -1;
  const float slope = float(alongX ? dz : dx) / float(length);
  const int majorStart = alongX ? xs : zs, minorStart = alongX ? zs : xs;
  float sum = 0;
  for (int i = 1; i <= length; ++i) {
    const int major = majorStart + step * i;
    // The sample at the middle of the step, cell centres at integers.
    const float m = float(minorStart) + slope * (float(i) - 0.5f);
    // floor, unlike a plain cast, keeps e within 0 to 1 for negative cells too: -0.25 gives cell
    // -1 and e 0.75.
    const float low = std::floor(m);
    const int minor = int(low);
    const float e = m - low;
    const int x0 = alongX ? major : minor, z0 = alongX ? minor : major;
    float first = 0;
    const bool firstFree = QueryFree(x0, z0, true, type, combatMode, soldier, &first);
    if (e == 0) {
      if (!firstFree) return true;
      sum += first;
      continue;
    }
    // The next cell up on the minor axis. On a 45 degree line e is 0.5 at each step, so both cells
    // beside the line must be free.
    const int x1 = alongX ? major : minor + 1, z1 = alongX ? minor + 1 : major;
    float second = 0;
    QueryFree(x1, z1, true, type, combatMode, soldier, &second);
    float cost = 0;
    if (OperStraddleBlocked(e, first, second, cost)) return true;
    sum += cost;
  }
  // Both results stay untouched when the line is blocked. perStep is the mean per step, while
  // total is stretched to the slanted length: four steps of cost 1 at slope 0.5 give perStep 1 and
  // total 4 * 1.118 = 4.47.
  perStep = sum / float(length);
  total = sum * std::sqrt(slope * slope + 1);
  return false;
}

bool OperMap::CanGoStraight(const AIBrain *unit, int xs, int zs, int xe, int ze, float &cost) {
  if (!unit) return false;
  float perStep = 0;
  return !IsStraightLineBlocked(xs, zs, xe, ze, cost, perStep, UnitType(unit), unit->GetCombatMode(),
                                unit->IsPassengerOrOnFoot());
}

float OperMap::FirstIntersection(float xs, float zs, float xe, float ze, const EntityAIType *type, int combatMode,
                                 bool soldier) {
  // Positions and result are in cells: the distance along the ray to the edge of the first blocked
  // cell, 0 when the start is blocked, or the full length when nothing is met.
  CheckMainThread();
  // A position that is not a number would become cell numbers and loop
  // bounds: blocked at the start.
  if (!std::isfinite(xs) || !std::isfinite(zs) || !std::isfinite(xe) || !std::isfinite(ze)) return 0;
  const float dx = xe - xs, dz = ze - zs;
  const float length = std::sqrt(dx * dx + dz * dz);
  if (!(length > 0) || !std::isfinite(length)) return 0;
  // Cells beyond the map's keys are impassable; farther starts are too.
  constexpr float Far = 2097152.0f;
  if (!(std::fabs(xs) < Far && std::fabs(zs) < Far)) return 0;
  const float ux = dx / length, uz = dz / length;
  int cx = int(std::floor(xs)), cz = int(std::floor(zs));
  if (!QueryFree(cx, cz, true, type, combatMode, soldier)) return 0;
  constexpr float Tiny = 1e-10f, Huge = 1e10f;
  const int sx = ux > 0 ? 1 : -1, sz = uz > 0 ? 1 : -1;
  // Ray distance between two grid lines of one axis. An axis the ray hardly moves along gets Huge
  // instead of a division by almost zero, so the other axis is stepped.
  const float deltaX = std::fabs(ux) < Tiny ? Huge : 1.0f / std::fabs(ux);
  const float deltaZ = std::fabs(uz) < Tiny ? Huge : 1.0f / std::fabs(uz);
  // Ray distance to the first grid line ahead: x 2.25 with ux 0.6 gives (3 - 2.25) / 0.6 = 1.25. A
  // start exactly on a line and heading down gives 0, so the neighbour is entered at once.
  float nextX = std::fabs(ux) < Tiny ? Huge : (float(cx + (ux > 0 ? 1 : 0)) - xs) / ux;
  float nextZ = std::fabs(uz) < Tiny ? Huge : (float(cz + (uz > 0 ? 1 : 0)) - zs) / uz;
  // A diagonal ray crosses the most grid lines, about 1.414 per cell of length. Length 10 gives
  // 14.64, rounded to 15, and the loop adds 2 for the ends. The cap keeps that sum within int.
  const double rounded = std::nearbyint(double(length) * 1.4142135 + 0.5);
  const int iterations = rounded < double(INT_MAX - 2) ? int(rounded) : INT_MAX - 2;
  for (int i = 0; i < iterations + 2; ++i) {
    float t;
    // Steps over the nearer grid line. When the ray passes through a cell corner the two are equal
    // and z goes first, so the cell beside the corner is tested before the diagonal one.
    if (nextX < nextZ) {
      t = nextX;
      cx += sx;
      nextX += deltaX;
    } else {
      t = nextZ;
      cz += sz;
      nextZ += deltaZ;
    }
    if (t >= length) return length;
    if (!QueryFree(cx, cz, true, type, combatMode, soldier)) return t;
  }
  LogReportLine("OperMap::FirstIntersection: Max iterations failed (size %.1f, iters %d, max %d)", double(length),
                iterations, iterations + 1);
  return length;
}

// ---- circles and areas ----

bool OperMap::IsFreeCircle(int x, int z, float radius) {
  CheckMainThread();
  if (!std::isfinite(radius)) return false;
  const float clamped = std::min(radius, 4096.0f);
  // Half width in whole cells. Radius 2.7 gives n 2, and the four corners of the 5 by 5 square, at
  // squared distance 8 against 7.29, are left out. A negative n leaves no cell to test and counts
  // as free. The clamp bounds the loops and the integer squares.
  const int n = RoundToInt(clamped - 0.5f);
  if (n < 0) return true;
  const EntityAIType *type = VehType();
  const bool soldier = _isSoldier != 0;
  if (n > 1) {
    // These five cells belong to the circle anyway, so testing them first changes no answer but
    // can find an obstacle sooner.
    const int axis[5][2] = {{0, 0}, {-n, 0}, {n, 0}, {0, -n}, {0, n}};
    for (const auto &a : axis)
      if (!QueryFree(x + a[0], z + a[1], true, type, _mode, soldier)) return false;
  }
  const float r2 = clamped * clamped;
  for (int dz = -n; dz <= n; ++dz)
    for (int dx = -n; dx <= n; ++dx) {
      if (float(dx * dx + dz * dz) > r2) continue;
      if (!QueryFree(x + dx, z + dz, true, type, _mode, soldier)) return false;
    }
  return true;
}

bool OperMap::FindFreeInBox(int &x, int &z, const Matrix4P &frame, const Vector3P &boxMin, const Vector3P &boxMax,
                            const Vector3P &reference, bool checkLocks, const EntityAIType *type, bool soldier,
                            OperCellTest test, void *data) {
  if (!Finite(frame.Position()) || !Finite(frame.Orientation().Direction()) || !Finite(frame.Orientation().DirectionUp()) ||
      !Finite(frame.Orientation().DirectionAside()) || !Finite(boxMin) || !Finite(boxMax) || !Finite(reference))
    return false;
  const float cell = CellSize();
  float minX = 1e30f, minZ = 1e30f, maxX = -1e30f, maxZ = -1e30f;
  // The box may be turned, so its eight corners go to world space, one bit of c choosing each
  // axis, and their extent bounds the cells to look at.
  for (int c = 0; c < 8; ++c) {
    const Vector3P corner(c & 1 ? boxMax.X() : boxMin.X(), c & 2 ? boxMax.Y() : boxMin.Y(),
                          c & 4 ? boxMax.Z() : boxMin.Z());
    const Vector3P world = frame.FastTransform(corner);
    minX = std::min(minX, world.X()), maxX = std::max(maxX, world.X());
    minZ = std::min(minZ, world.Z()), maxZ = std::max(maxZ, world.Z());
  }
  if (!(std::isfinite(minX) && std::isfinite(maxX) && std::isfinite(minZ) && std::isfinite(maxZ))) return false;
  const Matrix4P inverse = frame.InverseGeneral();
  const int x0 = _lists.CellOf(minX), x1 = _lists.CellOf(maxX), z0 = _lists.CellOf(minZ), z1 = _lists.CellOf(maxZ);
  const float half = cell * 0.5f;
  float best = 1e30f;
  bool found = false;
  for (int cz = z0; cz <= z1; ++cz)
    for (int cx = x0; cx <= x1; ++cx) {
      const Vector3P centre((float(cx) + 0.5f) * cell, reference.Y(), (float(cz) + 0.5f) * cell);
      const Vector3P local = inverse.FastTransform(centre);
      // The extent of a turned box also holds cells outside it, so each centre is taken back into
      // the box's own space. The margin of half a cell means a box narrower than one cell finds
      // nothing. Height is not tested.
      if (local.X() < boxMin.X() + half || local.X() > boxMax.X() - half || local.Z() < boxMin.Z() + half ||
          local.Z() > boxMax.Z() - half)
        continue;
      if (!QueryFree(cx, cz, checkLocks, type, 2, soldier)) continue;
      if (test && !test(cx, cz, centre, data)) continue;
      const float ddx = centre.X() - reference.X(), ddz = centre.Z() - reference.Z();
      const float d2 = ddx * ddx + ddz * ddz;
      // Only a strictly nearer cell replaces the best, so equal ones keep the first in z, then x
      // order. The caller's x and z change only here.
      if (d2 < best) best = d2, x = cx, z = cz, found = true;
    }
  return found;
}

bool OperMap::FindNearestFree(int &x, int &z, float tx, float tz, int xMin, int zMin, int xMax, int zMax,
                              bool checkLocks, const EntityAIType *type, bool soldier, bool housesAllowed,
                              OperCellTest test, void *data) {
  if (!std::isfinite(tx) || !std::isfinite(tz)) return false;
  // x and z come in as the start cell. The farthest side of the box sets the largest useful ring;
  // 64-bit differences cannot overflow, and a reach of 160 cells or more is refused.
  const int64_t sides[4] = {int64_t(x) - xMin, int64_t(xMax) - x, int64_t(z) - zMin, int64_t(zMax) - z};
  int64_t reach = 0;
  for (int64_t s : sides) reach = std::max(reach, s);
  if (reach >= 160) return false;
  int limit = int(reach);
  const float cell = CellSize();
  const float sx = (float(x) + 0.5f) * cell, sz = (float(z) + 0.5f) * cell;
  // A ring j holds no cell nearer to the target than d once j cells are
  // more than d beyond the target's distance from the start.
  const float startToTarget = std::sqrt((tx - sx) * (tx - sx) + (tz - sz) * (tz - sz)) / cell;
  // With the best cell 2 cells from the target and the target 1.5 cells from the start, the bound
  // is ceil(3.5) + 1 = 5, so ring 4 is the last. The limit only shrinks.
  auto lower = [&](float d2) {
    const float bound = std::ceil(std::sqrt(d2) / cell + startToTarget) + 1;
    if (bound < float(limit)) limit = int(bound);
  };
  float best = 1e9f;
  int bx = x, bz = z;
  // For a soldier, path points of buildings in the 3 by 3 squares around the start compete by
  // distance too. Taking them first shortens the rings before a cell is asked.
  if (soldier && housesAllowed) {
    Landscape &land = const_cast<Landscape &>(*_landscape);
    const int qx = x >> 5, qz = z >> 5;
    for (int ax = qx - 1; ax <= qx + 1; ++ax)
      for (int az = qz - 1; az <= qz + 1; ++az) {
        if (!OperSquareInsideMap(land, ax, az)) continue;
        const ObjectListUsed list = land.UseObjects(ax, az);
        for (int o = 0; o < list.Size(); ++o) {
          Object *object = list[o];
          IPaths *paths = object ? object->GetIPaths() : nullptr;
          if (!paths || paths->GetPointCount() == 0) continue;
          for (int p = 0; p < paths->GetPointCount(); ++p) {
            const Vector3P at = paths->GetPosition(p);
            if (!Finite(at)) continue;
            const float d2 = (at.X() - tx) * (at.X() - tx) + (at.Z() - tz) * (at.Z() - tz);
            if (d2 < best) best = d2, bx = _lists.CellOf(at.X()), bz = _lists.CellOf(at.Z());
          }
        }
      }
    if (best < 1e9f) lower(best);
  }
  auto visit = [&](int cx, int cz) {
    if (cx < xMin || cx > xMax || cz < zMin || cz > zMax) return;
    if (!QueryFree(cx, cz, checkLocks, type, 2, soldier)) return;
    const Vector3P centre((float(cx) + 0.5f) * cell, 0, (float(cz) + 0.5f) * cell);
    if (test && !test(cx, cz, centre, data)) return;
    const float d2 = (centre.X() - tx) * (centre.X() - tx) + (centre.Z() - tz) * (centre.Z() - tz);
    if (!(d2 < best)) return;
    best = d2, bx = cx, bz = cz;
    lower(d2);
  };
  // visit can lower limit while this loop runs. The columns leave out the corners the rows have
  // covered, so ring 1 visits 3 + 3 + 1 + 1 = 8 cells.
  for (int j = 1; j < limit; ++j) {
    for (int d = -j; d <= j; ++d) visit(x + d, z - j);
    for (int d = -j; d <= j; ++d) visit(x + d, z + j);
    for (int d = -j + 1; d <= j - 1; ++d) visit(x - j, z + d);
    for (int d = -j + 1; d <= j - 1; ++d) visit(x + j, z + d);
  }
  if (!(best < 1e9f)) return false;
  x = bx, z = bz;
  return true;
}

bool OperMap::FindEmptyArea(Vector3P &position, float radius, float distance, const EntityAI *vehicle) {
  const AIBrain *unit = vehicle ? vehicle->CommanderUnit() : nullptr;
  return FindEmptyArea(position, radius, distance, vehicle ? vehicle->GetAIType() : nullptr,
                       unit && unit->IsPassengerOrOnFoot());
}

bool OperMap::FindEmptyArea(Vector3P &position, float radius, float distance, const EntityAIType *vehicleType,
                            bool soldier) {
  PROFILE_SCOPE(feaAl, "aiPath");
  // Values that are not numbers would become cell numbers and loop bounds.
  if (!Finite(position) || !std::isfinite(radius) || !std::isfinite(distance)) return false;
  // The question takes over the whole map: these members are replaced, and ClearFields below also
  // drops a running search and the locker. IsFreeCircle reads the members, so they must be set
  // before it.
  _vehType = const_cast<EntityAIType *>(vehicleType);
  _mode = 2;
  SetSoldier(soldier);
  const Landscape &land = *_landscape;
  const float grid = land.GetLandGrid(), cell = CellSize();
  const int last = land.GetLandRange() - 1;
  // The squares covering the position +- (radius + distance), clipped to
  // the map: squares beyond it are made on demand as simple fields.
  const double reach = std::fabs(double(radius)) + std::fabs(double(distance));
  // Clamped while still a double, since a far position would not fit an int. Keeping one square
  // beyond each border lets an area wholly off the map end with x1 below x0, so nothing is built.
  auto square = [&](double w) { return int(std::clamp(std::floor(w / grid), -1.0, double(last + 1))); };
  const int x0 = std::max(square(position.X() - reach), 0), x1 = std::min(square(position.X() + reach), last);
  const int z0 = std::max(square(position.Z() - reach), 0), z1 = std::min(square(position.Z() + reach), last);
  {
    PROFILE_SCOPE(feaMa, "aiPath");
    const int count = x1 >= x0 && z1 >= z0 ? (x1 - x0 + 1) * (z1 - z0 + 1) : 0;
    ClearFields(count);
    const EntityAIType *type = VehType();
    for (int x = x0; x <= x1; ++x)
      for (int z = z0; z <= z1; ++z) CreateField(x, z, EmptyAreaFlags, type, _mode, _isSoldier != 0);
  }
  const int cx = _lists.CellOf(position.X()), cz = _lists.CellOf(position.Z());
  const float r = radius / cell;
  if (IsFreeCircle(cx, cz, r)) {
    position = Vector3P((float(cx) + 0.5f) * cell, 0, (float(cz) + 0.5f) * cell);
    return true;
  }
  PROFILE_SCOPE(feaCh, "aiPath");
  const int n = std::max(RoundToInt(std::min(r, 4096.0f) - 0.5f), 0);
  // Rings wholly beyond the map and the ring of simple fields around it
  // hold only circles like those of the first such ring.
  const int mapCells = land.GetLandRange() * OperFieldCells;
  // n is added so that a circle centred past the border cannot touch the squares inside it: with
  // 32 cells to a square and n 2, a centre at -35 reaches only to -33.
  const int outLow = -OperFieldCells - n, outHigh = mapCells + OperFieldCells + n;
  float best = std::fabs(distance);
  int bx = 0, bz = 0;
  bool found = false;
  // The position is at most half a cell from its cell's centre on each axis, so ring j holds no
  // centre nearer than j - 0.5 cells. With the best at 3.2 cells, ring 3 is searched and ring 4
  // ends the loop.
  for (int j = 1; (float(j) - 0.5f) * cell < best; ++j) {
    auto visit = [&](int x, int z) {
      const float wx = (float(x) + 0.5f) * cell - position.X(), wz = (float(z) + 0.5f) * cell - position.Z();
      const float d = std::sqrt(wx * wx + wz * wz);
      if (!(d < best) || !IsFreeCircle(x, z, r)) return;
      best = d, bx = x, bz = z, found = true;
    };
    for (int d = -j; d <= j; ++d) visit(cx + d, cz - j);
    for (int d = -j; d <= j; ++d) visit(cx + d, cz + j);
    for (int d = -j + 1; d <= j - 1; ++d) visit(cx - j, cz + d);
    for (int d = -j + 1; d <= j - 1; ++d) visit(cx + j, cz + d);
    if (int64_t(cx) - j < outLow && int64_t(cz) - j < outLow && int64_t(cx) + j >= outHigh &&
        int64_t(cz) + j >= outHigh)
      break;
    if ((int64_t(cx) + j < outLow || int64_t(cx) - j >= outHigh || int64_t(cz) + j < outLow ||
         int64_t(cz) - j >= outHigh))
      break;
  }
  if (!found) return false;
  position = Vector3P((float(bx) + 0.5f) * cell, 0, (float(bz) + 0.5f) * cell);
  return true;
}

// ---- destinations and houses ----

bool OperMap::IsDestinationValid(const AIBrain *unit) {
  if (!_algorithm) return true;
  const ASOField &destination = _algorithm->GetDestination();
  switch (destination._kind) {
  case NTBridge:
  case NTHouse:
    return true;
  case NTRoad: {
    if (destination._first < 0 || destination._first >= _lists.RoadCount()) return true;
    const RoadLink *road = _lists.Road(destination._first)._road;
    if (!road) return true;
    // The soldiers' count, and for a unit in a vehicle the vehicles' too.
    const bool inVehicle = unit && unit->IsInVehicle();
    return road->GetCounters(!inVehicle) == 0;
  }
  case NTGrid:
    return GetCellCost(destination._first, destination._second, true, false, true).first < Impassable;
  default:
    return true;
  }
}

bool OperMap::CellHasHousePoints(int x, int z) {
  if (!OperSquareInsideMap(*_landscape, x >> 5, z >> 5)) return false;
  // A missing square is built here on the main thread but only requested on the job thread, where
  // the answer is then false. The low five bits give the cell within its square.
  OperFieldEntry *entry = EntryOfCell(x, z);
  if (!entry || !entry->_field) return false;
  return (entry->_field->GetCell(x & 31, z & 31) & OperHouseBit) != 0;
}
