/*
 * Keeps per-square fields of suppression cells and marks them along lines of fire. AddSuppression
 * records a line, clips it to the map and walks the land squares under it; MarkSquare then passes
 * the line on to the square's roads, adds the shooter as a source of the field and walks the
 * cells, setting the source's bit where the line runs near the ground. Readers go the other way:
 * GetSuppressionAround visits cells in a circle and adds up what GetValue finds for their bits.
 * Fields are created on demand by GetField, which also keeps the list that FreeOne draws from.
 */
#include "lib/Paths/suppressMap.hpp"

#include <algorithm>
#include <cmath>

#include "El/Math/fastScalar.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Paths/operMap.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/roadNet.hpp"
#include "lib/Objects/object.hpp"

namespace {
// The inverse of a direction component, ±1e10 for one that is about 0.
float SuppressInverse(float d) {
  // The sign is kept so that it agrees with the step the walks choose: edge distance times inverse
  // stays positive, and the large value puts the next crossing far beyond the line's end.
  if (std::fabs(d) < 1e-10f) return d < 0 ? -1e10f : 1e10f;
  return 1.0f / d;
}
// Coordinates that pass this can be floored and clamped; NaN would slip through a clamp into the
// conversion to int.
bool SuppressFinite(const Vector3P &v) {
  return std::isfinite(v.X()) && std::isfinite(v.Y()) && std::isfinite(v.Z());
}
} // namespace

// ---- fields ----

void SuppressFieldFull::RemoveSource(const Object *shooter) {
  // Matches by id and goes through all slots, so it does not stop at the first match.
  if (!shooter) return;
  const ObjectId id = shooter->GetObjectIdRaw();
  for (int k = 0; k < MaxSources; ++k) {
    SuppressSource &source = Source(k);
    if (source.sourceId != id) continue;
    source.sourceId = ObjectId();
    source.strength = 0;
    source.priority = 0;
    // Clears the slot's marks as well, or the next source put there would inherit the cells of the
    // old one.
    OnSlotReused(k);
  }
}

float SuppressFieldFull::GetValue(int i, int j, const SuppressWeights &weights) const {
  if (i < 0 || j < 0 || i >= Cells || j >= Cells) return 0;
  // Bit k of a cell's mask stands for source slot k. An empty mask returns before the clock is
  // read.
  uint32_t mask = _masks[i + Cells * j];
  if (mask == 0) return 0;
  const int32_t now = GetAppTimeMs();
  float best = 0;
  // Shifting ends the loop after the highest set bit: mask 5 visits slots 0, 1 and 2 and reads 0
  // and 2.
  for (int k = 0; mask != 0; ++k, mask >>= 1) {
    if (!(mask & 1)) continue;
    const SuppressSource &source = Source(k);
    if (!source.InUse()) continue;
    // Sources on one cell do not add up; the strongest counts.
    best = std::max(best, source.GetValue(weights, now));
  }
  return best;
}

void SuppressFieldFull::OnSlotReused(int k) {
  // For slot 3 this clears bit 8 in the mask of each cell and keeps the others.
  const uint32_t keep = ~(1u << k);
  for (uint32_t &mask : _masks) mask &= keep;
}

// ---- cache ----

void SuppressCache::SegmentRecord::Push(const Segment &segment) {
  // The ring gets its storage with the first segment, so an unused record holds none.
  if (_ring.empty()) _ring.resize(MaxSegments);
  if (_count < size_t(MaxSegments)) {
    _ring[(_first + _count++) % MaxSegments] = segment;
    return;
  }
  // Once full, _first is the oldest segment: it is overwritten and the next one becomes the
  // oldest, while _count stays at MaxSegments.
  _ring[_first] = segment;
  _first = (_first + 1) % MaxSegments;
}

SuppressCache *CreateSuppressCache(Landscape *landscape) { return new SuppressCache(landscape); }

// The map is at least 1 by 1, even with no landscape or an empty range.
SuppressCache::SuppressCache(Landscape *landscape)
    : _landscape(landscape),
      _map(std::max(landscape ? landscape->GetLandRange() : 1, 1), std::max(landscape ? landscape->GetLandRange() : 1, 1),
           nullptr) {
  RegisterFreeOnDemandMemory(this);
}

// RemoveField unlinks the field it is given, so First() moves on until the list is empty.
SuppressCache::~SuppressCache() {
  while (SuppressField *field = _fields.First()) RemoveField(field);
}

SuppressField *SuppressCache::GetField(int x, int z, uint32_t flags) {
  if (!_landscape || !OperSquareInsideMap(*_landscape, x, z)) return nullptr;
  SuppressField *field = _map.Get(x, z);
  // A stored-only lookup changes neither the list order nor the time of last use.
  if (flags & FlagStoredOnly) return field;
  if (!field) {
    if (flags & FlagNoCreate) return nullptr;
    field = new SuppressFieldFull(x, z);
    // This reference belongs to the cache and is given back in RemoveField.
    field->AddRef();
    _map.Set(x, z, field);
    ++_count;
  } else {
    // A known field is unlinked before it is inserted again below, so the list follows the order
    // of use and holds it once.
    _fields.Delete(field);
  }
  _fields.Insert(field);
  field->SetLastUsed(GetAppTimeMs());
  return field;
}

void SuppressCache::RemoveFieldAt(int x, int z) {
  if (!_landscape || !OperSquareInsideMap(*_landscape, x, z)) return;
  if (SuppressField *field = _map.Get(x, z)) RemoveField(field);
}

// The map slot is emptied only if it still holds this very field. Release comes last because it
// may destroy the field, whose coordinates are needed before.
void SuppressCache::RemoveField(SuppressField *field) {
  if (!field) return;
  if (_landscape && OperSquareInsideMap(*_landscape, field->X(), field->Z()) && _map.Get(field->X(), field->Z()) == field)
    _map.Set(field->X(), field->Z(), nullptr);
  _fields.Delete(field);
  --_count;
  field->Release();
}

// Gives up one field and reports its size; 0 means there was none left to give up.
uint32_t SuppressCache::FreeOne() {
  SuppressField *oldest = _fields.First();
  if (!oldest) return 0;
  RemoveField(oldest);
  return SuppressFieldFull::MemoryUsed;
}

float SuppressCache::GetSuppressionAround(const Vector3P &position, float radius, const AIBrain *brain) {
  SuppressWeights weights;
  weights.Build(brain);
  return GetSuppressionAround(position, radius, weights);
}

float SuppressCache::GetSuppressionAround(const Vector3P &position, float radius, const SuppressWeights &weights) {
  if (!_landscape || !SuppressFinite(position) || !std::isfinite(radius)) return 0;
  // Cells per metre: map positions turn into cell numbers that run on across the squares.
  const float scale = OperFieldCells * _landscape->GetInvLandGrid();
  const float cellX = position.X() * scale, cellZ = position.Z() * scale;
  // Far positions read no field; the clamp keeps the conversion defined.
  constexpr float Limit = 4194304.0f;
  const int cx = int(std::floor(std::clamp(cellX, -Limit, Limit)));
  const int cz = int(std::floor(std::clamp(cellZ, -Limit, Limit)));
  // The upper bound of 4096 cells limits the loops below, whose work grows with the square of the
  // radius.
  const int r = RoundToInt(std::clamp(radius * scale + 0.5f, 0.0f, 4096.0f));
  float sum = 0;
  for (int v = cz - r; v <= cz + r; ++v) {
    for (int u = cx - r; u <= cx + r; ++u) {
      const int du = u - cx, dv = v - cz;
      // Cells at the radius itself are left out: with r = 5, (3, 4) is skipped and (3, 3) counts
      // with weight 1 - 4.24 / 5 = 0.15.
      if (du * du + dv * dv >= r * r) continue;
      // Shift and mask split a cell number into square and cell, which relies on 32 cells to a
      // square: 70 is cell 6 of square 2. Negative numbers shift to negative squares, for which
      // GetField returns null. Reading creates no fields.
      Ref<SuppressField> field = GetField(u >> 5, v >> 5, FlagNoCreate);
      if (!field) continue;
      const float distance = std::sqrt(float(du * du + dv * dv));
      sum += field->GetValue(u & 31, v & 31, weights) * InterpolateClamped(distance, 0, float(r), 1, 0);
    }
  }
  return sum;
}

void SuppressCache::AddSuppression(const Object *shooter, float strength, float range, const Vector3P &from,
                                   const Vector3P &to) {
  if (!SuppressFinite(from) || !SuppressFinite(to)) return;
  // The line is recorded before the tests below, so one that misses the map or runs straight up is
  // kept as well.
  _segments.Push({shooter, strength, range, from, to});
  if (!_landscape) return;

  const Vector3P d = to - from;
  // A vertical line has no main horizontal axis, and the slopes below would divide by zero.
  if (d.X() * d.X() + d.Z() * d.Z() == 0) return;

  // The part of the line over the map, clipped in double precision along
  // the axis the line runs most along, so that the ends of a far line come
  // out on the map's sides and it walks the map's squares as a short one
  // would.
  const float grid = _landscape->GetLandGrid();
  const int squares = _landscape->GetLandRange();
  const double extent = double(grid) * squares;
  const double start[3] = {from.X(), from.Y(), from.Z()};
  const double delta[3] = {double(to.X()) - from.X(), double(to.Y()) - from.Y(), double(to.Z()) - from.Z()};
  // a is the main axis and o the other one, so delta[a] is not 0 and the slope is at most 1 in
  // size. For a delta of (10, 0, -40) a is 2, o is 0 and the slope is -0.25.
  const int a = std::fabs(delta[0]) >= std::fabs(delta[2]) ? 0 : 2, o = 2 - a;
  const double slope = delta[o] / delta[a], rise = delta[1] / delta[a];
  double lo = std::max(std::min(start[a], start[a] + delta[a]), 0.0);
  double hi = std::min(std::max(start[a], start[a] + delta[a]), extent);
  if (slope == 0) {
    if (start[o] < 0 || start[o] > extent) return;
  } else {
    // The places on the main axis where the line meets the two sides of the other one. From x -50,
    // z 60 to x 150, z 160 on a map of 100 the slope is 0.5, they are -170 and 30, and lo to hi
    // shrinks from 0..100 to 0..30.
    double at0 = start[a] + (0 - start[o]) / slope, at1 = start[a] + (extent - start[o]) / slope;
    if (at0 > at1) std::swap(at0, at1);
    lo = std::max(lo, at0);
    hi = std::min(hi, at1);
  }
  if (!(lo < hi)) return;
  // lo and hi are sorted by coordinate; this puts them back in the direction of fire.
  const double entryA = delta[a] > 0 ? lo : hi, exitA = delta[a] > 0 ? hi : lo;
  const auto pointAt = [&](double at) {
    double p[3];
    p[a] = at;
    p[o] = start[o] + (at - start[a]) * slope;
    p[1] = start[1] + (at - start[a]) * rise;
    // Takes off what rounding may have left beyond the map's side.
    p[o] = std::clamp(p[o], 0.0, extent);
    return Vector3P(float(p[0]), float(p[1]), float(p[2]));
  };
  const Vector3P begin = pointAt(entryA), end = pointAt(exitA);
  // The length in three dimensions turns distance on the main axis into distance along the line:
  // entering 50 m into a main-axis run of 200 m uses up a quarter of it.
  const double fullLength = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
  // The range is spent along the part before the map as on the rest.
  range = float(double(range) - std::fabs(entryA - start[a]) * fullLength / std::fabs(delta[a]));
  const Vector3P part = end - begin;
  const float length = part.Size();
  if (!(length > 0) || !std::isfinite(length)) return;
  // The direction of the whole line.
  const Vector3P direction(float(delta[0] / fullLength), float(delta[1] / fullLength), float(delta[2] / fullLength));
  const float invX = SuppressInverse(direction.X()), invZ = SuppressInverse(direction.Z());
  const float enter = 0, leave = length;

  const Vector3P shooterPosition = shooter ? shooter->GetPosition() : from;
  // The square the walk starts in: the one the line runs into at enter.
  const float probe = enter + std::min(1e-3f, (leave - enter) * 0.5f);
  int sx = std::clamp(int(std::floor((begin.X() + direction.X() * probe) / grid)), 0, squares - 1);
  int sz = std::clamp(int(std::floor((begin.Z() + direction.Z() * probe) / grid)), 0, squares - 1);
  const int stepX = direction.X() >= 0 ? 1 : -1, stepZ = direction.Z() >= 0 ? 1 : -1;
  // Distance along the line to the next edge in x. From x = 70 in square 1 of a 50 m grid with
  // direction 0.5 it is (100 - 70) * 2 = 60, and further edges follow every 100.
  float nextX = (float(sx + (stepX > 0 ? 1 : 0)) * grid - begin.X()) * invX;
  float nextZ = (float(sz + (stepZ > 0 ? 1 : 0)) * grid - begin.Z()) * invZ;
  const float deltaX = std::fabs(grid * invX), deltaZ = std::fabs(grid * invZ);
  float s0 = enter;
  // A straight line crosses fewer than 2 * squares edges inside the map, so the count only ends a
  // walk that rounding keeps from reaching leave.
  for (int n = 0; n < 2 * squares + 2 && s0 < leave; ++n) {
    const float s1 = std::min({nextX, nextZ, leave});
    MarkSquare(sx, sz, shooter, shooterPosition, strength, range - s0, begin, direction, s0, s1);
    s0 = s1;
    // If both edges are met at once, x steps first and z follows in a pass of no length.
    if (nextX <= nextZ) sx += stepX, nextX += deltaX;
    else sz += stepZ, nextZ += deltaZ;
    if (sx < 0 || sz < 0 || sx >= squares || sz >= squares) break;
  }
}

void SuppressCache::MarkSquare(int x, int z, const Object *shooter, const Vector3P &shooterPosition, float strength,
                               float range, const Vector3P &from, const Vector3P &direction, float s0, float s1) {
  const Vector3P entry = from + direction * s0, exit = from + direction * s1;
  if (const RoadNet *net = _landscape->GetRoadNet()) {
    if (const RoadList *list = net->GetList(x, z)) {
      for (int i = 0; i < list->Size(); ++i)
        if (RoadLink *road = (*list)[i])
          road->AddSuppression(shooter, shooterPosition, direction, strength, range, entry, exit);
    }
  }
  // The cast holds because GetField creates no other kind of field.
  auto *field = static_cast<SuppressFieldFull *>(GetField(x, z, 0));
  if (!field) return;
  const int k = field->AddSource(shooter, shooterPosition, direction, strength, range);
  // A negative slot means the source was not taken in, so there is no bit to mark cells with.
  if (k < 0) return;

  const float cell = _landscape->GetLandGrid() * OperCellsInv;
  const float invCell = OperFieldCells * _landscape->GetInvLandGrid();
  const float invX = SuppressInverse(direction.X()), invZ = SuppressInverse(direction.Z());
  const float probe = s0 + std::min(1e-3f, (s1 - s0) * 0.5f);
  // Cell numbers count from the map's corner, as the distances do from the line's beginning; baseX
  // and baseZ bring them down to the field's own.
  int gx = int(std::floor((from.X() + direction.X() * probe) * invCell));
  int gz = int(std::floor((from.Z() + direction.Z() * probe) * invCell));
  const int stepX = direction.X() >= 0 ? 1 : -1, stepZ = direction.Z() >= 0 ? 1 : -1;
  float nextX = (float(gx + (stepX > 0 ? 1 : 0)) * cell - from.X()) * invX;
  float nextZ = (float(gz + (stepZ > 0 ? 1 : 0)) * cell - from.Z()) * invZ;
  const float deltaX = std::fabs(cell * invX), deltaZ = std::fabs(cell * invZ);
  const int baseX = x * OperFieldCells, baseZ = z * OperFieldCells;
  float s = s0;
  for (int n = 0; n < 2 * OperFieldCells + 2 && s < s1; ++n) {
    const float out = std::min({nextX, nextZ, s1});
    const int i = gx - baseX, j = gz - baseZ;
    // Rounding at the square's edge can put a cell just outside this field. It is passed over, but
    // the walk goes on.
    if (i >= 0 && j >= 0 && i < OperFieldCells && j < OperFieldCells) {
      // The ground at the cell's corner ahead in the direction of travel.
      const float cornerX = float(gx + (stepX > 0 ? 1 : 0)) * cell;
      const float cornerZ = float(gz + (stepZ > 0 ? 1 : 0)) * cell;
      // The line's height where it leaves the cell, compared below with the ground in both
      // directions. A line far above the ground marks no cells, though its source is still added
      // to the field.
      const float height = from.Y() + direction.Y() * out;
      if (std::fabs(height - _landscape->SurfaceY(cornerX, cornerZ)) <= MarkHeight) field->Mark(i, j, k);
    }
    s = out;
    if (nextX <= nextZ) gx += stepX, nextX += deltaX;
    else gz += stepZ, nextZ += deltaZ;
  }
}
