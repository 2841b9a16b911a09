// The man's cover: taking and releasing the cover his unit found, the
// phases and counters of staying in it, and the steering while he moves
// into it, holds its hiding or peeking point and leans out at corners.
#include <algorithm>
#include <cmath>

#include "El/Math/fastScalar.hpp"
#include "El/Math/math3dP.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Paths/suppressMap.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manType.hpp"

namespace ManCoverSource {
// Source of the cover's checks; the checks carry no line of their own.
constexpr const char *File = "lib/soldierOld";
constexpr int AreaLine = 0;
} // namespace ManCoverSource

namespace {

constexpr float CoverPi = 3.14159265358979f;
constexpr float CoverHalfPi = 0.5f * CoverPi;
constexpr float CoverQuarterPi = 0.25f * CoverPi;
// 1 / (0.4 pi - pi / 4): the lean weight falls from 1 to 0 over that range.
constexpr float CoverLeanFalloff = 2.1220658f;
// The reload's move function: no leaning out while it runs.
constexpr int CoverReloadFunction = 2;

// GetCoverOffsets picks a row by the type's number, so the rows must stay in the order of the
// cover type enum; a type inserted there without its row would shift the offsets of the types
// after it.
const CoverOffsets CoverOffsetRows[NCoverTypes] = {
    {0, 0, 0, 0},            // None
    {0.25f, 0.2f, 1.0f, 0.3f},   // RightCornerHigh
    {0.25f, 0.2f, 1.0f, 0.3f},   // RightCornerMiddle
    {0.3f, -0.1f, 1.3f, 0.8f},   // RightCornerLow
    {-0.25f, -0.05f, 1.0f, 0.3f}, // LeftCornerHigh
    {-0.25f, -0.05f, 1.0f, 0.3f}, // LeftCornerMiddle
    {-0.3f, 0.1f, 1.3f, 0.8f},   // LeftCornerLow
    {0, 0, 1.0f, 0.3f},        // EdgeMiddle
    {0, 0, 1.3f, 0.8f},        // EdgeLow
    {0, 0, 1.3f, 0.8f},        // Wall
};

bool CoverIsRightCorner(int type) {
  return type == CoverRightCornerHigh || type == CoverRightCornerMiddle || type == CoverRightCornerLow;
}
bool CoverIsLeftCorner(int type) {
  return type == CoverLeftCornerHigh || type == CoverLeftCornerMiddle || type == CoverLeftCornerLow;
}

// The inverse of the cover's frame. A frame loaded without its entry is the
// zero matrix, and data can give degenerate or non-finite axes: such a
// frame has no inverse, and nothing can be measured in it.
bool CoverFrameInverse(const Matrix4P &frame, Matrix4P &inverse) {
  if (!frame.IsFinite()) return false;
  const float det = frame.Orientation().Determinant();
  // A frame of unit axes has a determinant of 1 or -1. The limit of 1e-6 is reached when all three
  // axes shrink to a hundredth, or when two of them nearly coincide.
  if (!std::isfinite(det) || std::fabs(det) < 1e-6f) return false;
  inverse.SetInverseGeneral(frame);
  return inverse.IsFinite();
}

// The metres of the landscape's grid square over 32: the closeness that
// counts as being at a point of the path.
float CoverNearDistance() {
  // Without a landscape the default grid stands in, so callers get a usable distance in that case
  // too. A grid of 32 m would give 1 m.
  const float grid = GLandscape ? GLandscape->GetLandGrid() : Landscape::DefaultLandGrid;
  return grid * (1.0f / 32);
}

// 1 below pi/4, 0 above 0.4 pi, falling linearly in between.
float CoverLeanShape(float angle) {
  // The slope meets both ends without a jump: at 0.3 pi the angle is 0.157 past pi/4, and 1 -
  // 0.157 * 2.122 gives about 0.67.
  if (angle < CoverQuarterPi) return 1;
  if (angle > 0.4f * CoverPi) return 0;
  return 1 - (angle - CoverQuarterPi) * CoverLeanFalloff;
}

// Forward and side speeds towards a point at (x, z) in the man's model
// space.
void CoverSpeedsTowards(float x, float z, float sideLimit, Man::CoverSteering &out) {
  // The forward speed reaches its top of 3.5 from about 2.33 m ahead, and the backward limit of
  // 1.2 from 0.8 m behind. The sideways speed equals the offset up to the caller's limit.
  out.forward = std::clamp(1.5f * z, -1.2f, 3.5f);
  out.side = std::clamp(x, -sideLimit, sideLimit);
  // Small speeds become exactly zero, about 3 cm ahead or behind and 5 cm aside. HoldCover and
  // SteerOutOfCover compare with zero to see that the man has arrived, so this dead zone must
  // stay.
  if (std::fabs(out.forward) < 0.05f) out.forward = 0;
  if (std::fabs(out.side) < 0.05f) out.side = 0;
}

} // namespace

const RStringB &GetCoverTypeName(int type) { return GetEnumName(CoverTypeNames, type); }
const RStringB &GetCoverStateName(int state) { return GetEnumName(CoverStateNames, state); }

// A type outside the table gets the row of CoverNone, so callers can pass it without a check of
// their own.
const CoverOffsets &GetCoverOffsets(int type) {
  return CoverOffsetRows[type >= 0 && type < NCoverTypes ? type : CoverNone];
}

// ---- phases and counters ----

void Man::TryEnterCover(CoverVars *cover) {
  if (!cover) return;
  // A man already in cover, or on his way out of one, is left alone: taking a cover here would
  // overwrite the state that SteerOutOfCover still has to finish.
  if (_coverState == CoverInCover || _coverState == CoverMovingOut) return;
  Matrix4P inverse;
  if (!CoverFrameInverse(cover->_coverPos, inverse)) return;
  AIBrain *brain = GetBrain();
  AIUnit *unit = brain ? brain->GetUnit() : nullptr;
  const Vector3P local = inverse.FastTransform(_groundPoint);
  // The free area lies behind the frame's origin, at negative Z, and reaches to both sides of it.
  // The man's ground point must be strictly inside it and within a metre of the frame's height.
  const bool inside = -cover->_areaFreeLeft < local.X() && local.X() < cover->_areaFreeRight &&
                      -cover->_areaFreeBack < local.Z() && local.Z() < 0 && -1 < local.Y() && local.Y() < 1;
  if (inside) {
    _cover = cover;
    // Standing inside is enough from any other state, so this also ends a direct move begun by an
    // earlier call.
    _coverState = CoverInCover;
  } else if (_cover.GetRef() != cover && unit && !unit->IsCoverSet() && unit->GetPath().Size() > 1) {
    // The direct move starts only once the man is at the end of his path, since from there
    // SteerNearCover heads straight for the cover. A cover he already holds skips this branch and
    // waits for the inside test.
    const float near = CoverNearDistance();
    if (unit->GetPath().End().Distance(_groundPoint) <= near) {
      const float entry = cover->_entry.Distance(_groundPoint);
      // The entry may lie off the path's end by the diagonal of a square with sides of the near
      // distance. Beyond that it is only logged; the move starts all the same.
      if (entry > near * std::sqrt(2.0f))
        LogErrorLine("%s: moving in direct condition failed, dist %g", GetDebugName().Data(), entry);
      _cover = cover;
      _coverState = CoverMovingInDirect;
    }
  }
  if (_cover.GetRef() == cover && unit && !unit->IsCoverSet()) {
    // The unit is told once per cover, because its own flag closes this branch afterwards. The
    // counter set beside it is what CheckCoverEntered reports.
    unit->SetCoverSet(true);
    _coverEntered = 1;
  }
}

// The state is stored as given, with none of the area or path tests of TryEnterCover. A cover
// already held is kept and the call returns false.
bool Man::SetCoverIfNone(CoverVars *cover, CoverState state) {
  if (_cover) return false;
  _cover = cover;
  _coverState = state;
  return true;
}

int Man::LeaveCover() {
  if (_coverState == CoverMovingInDirect || _coverState == CoverInCover) {
    // Only the state changes here. The cover itself stays held, because SteerOutOfCover needs its
    // entry point and drops it when the man gets there.
    _coverState = CoverMovingOut;
    return 0;
  }
  return int(_coverState) - 2;
}

bool Man::CheckCoverEntered() {
  const bool entered = _coverEntered > 0;
  // Reading clears the mark, so one entry into cover is reported to one caller only; a second call
  // returns false until a cover is entered again.
  _coverEntered = -1;
  return entered;
}

Vector3P Man::GetCoverPosition() const { return _cover ? _cover->_entry : Position(); }

bool Man::IsExposed() const {
  // Under manual control only movement counts and the cover plays no part. Otherwise a man moving
  // into or out of his cover is still exposed.
  if (IsManualControlled()) return !IsStill();
  return !(_cover && _coverState == CoverInCover);
}

bool Man::IsFreeToMove() const {
  AIBrain *brain = GetBrain();
  const AIUnit *unit = brain ? brain->GetUnit() : nullptr;
  // While the unit has no cover set and its search is still running, the man waits for the result
  // instead of walking off.
  if (unit && !unit->IsCoverSet() && unit->IsCoverSearchPending()) return false;
  // Leaving either kind of cover needs a permit in the semaphore; SteerOutOfCover takes one when
  // the man has left.
  if ((_cover || _inOpenCover) && _leaveCoverSemaphore < 1) return false;
  return true;
}

bool Man::IsNearCoverPosition(const Vector3P &position) const {
  constexpr float near2 = 1.5f * 1.5f;
  AIBrain *brain = GetBrain();
  const AIUnit *unit = brain ? brain->GetUnit() : nullptr;
  // The point being searched counts as well as the cover already held, so a place is near before
  // the search has ended. Distances are compared squared, 2.25 standing for 1.5 m.
  if (unit && unit->GetPath().Size() > 1 && unit->IsCoverSearchPending() &&
      unit->GetCoverSearchPoint().Distance2(position) <= near2)
    return true;
  return _cover && _cover->_pos.Distance2(position) <= near2;
}

// Returns true only when no cover holds the man any more. With a real cover the call merely starts
// the way out and returns false; a later call can succeed once SteerOutOfCover has dropped the
// cover.
bool Man::ReleaseCover() {
  AIBrain *brain = GetBrain();
  AIUnit *unit = brain ? brain->GetUnit() : nullptr;
  if (!unit || unit->GetPath().Size() < 2 || unit->IsCoverSet()) return false;
  auto noticeGroup = [unit]() {
    const AISubgroup *subgroup = unit->GetSubgroup();
    AIGroup *group = unit->GetGroup();
    // The group is told only when others share the subgroup; a man alone in it leaves unannounced.
    if (group && subgroup && subgroup->NUnits() > 1) group->NoticeUnitLeavesCover(unit);
  };
  if (_cover) {
    if (_leaveCoverSemaphore > 0) {
      LeaveCover();
      noticeGroup();
    }
    return false;
  }
  if (!_inOpenCover) return true;
  if (_leaveCoverSemaphore < 1) return false;
  // An open cover has no position to walk out of, so it ends within this call: the lock, the man's
  // flag and the unit's flag all go together.
  UnlockCover();
  noticeGroup();
  _inOpenCover = false;
  unit->SetOpenCoverEntered(false);
  return true;
}

void Man::TakeOverUnitCover() {
  if (_cover) return;
  AIBrain *brain = GetBrain();
  AIUnit *unit = brain ? brain->GetUnit() : nullptr;
  if (!unit || unit->IsOpenCoverEntered()) return;
  if (CoverVars *found = unit->GetFoundCover()) {
    // A found cover goes before the wish for an open one. TryEnterCover may refuse it, for example
    // while the man is still far off; _cover then stays null and the next call tries again.
    TryEnterCover(found);
  } else if (unit->WantsOpenCover()) {
    unit->SetOpenCoverEntered(true);
    _coverEntered = 1;
    // An open cover is entered at once and has no CoverVars. The man's flag and the unit's flag
    // must agree, since ReleaseCover tests the one and clears both.
    _inOpenCover = true;
  }
}

// ---- steering ----

float Man::CoverHeading(const CoverVars &cover) {
  // Headings are measured from +Z towards +X: a direction of (0, 0, 1) gives 0 and (1, 0, 0) gives
  // pi/2. CoverCurrentHeading measures the same way, so the two can be subtracted.
  const Vector3P &d = cover._coverPos.Direction();
  return std::atan2(d.X(), d.Z());
}

float Man::CoverCurrentHeading() const {
  const Vector3P &d = Orientation().Direction();
  return std::atan2(d.X(), d.Z());
}

// Returns the world heading the body should take. The two reference results are not written on
// every path, so the caller must set them first, as CoverTurnTowards does.
float Man::CoverBodyHeading(const CoverVars &cover, const Vector3P &wanted, float &coverHeading,
                            float &leanWeight) const {
  const float phi = CoverHeading(cover);
  // A wanted direction shorter than about 0.32 m gives no dependable angle, so the body simply
  // faces along the cover.
  if (wanted.SquareSize() <= 0.1f) return phi;
  const float alpha = std::atan2(wanted.X(), wanted.Z());
  const int type = cover._type;
  if (type == CoverEdgeMiddle || type == CoverEdgeLow) {
    coverHeading = phi;
    return alpha;
  }
  if (type == CoverWall) {
    coverHeading = phi;
    const float delta = AngleDifference(alpha, phi);
    // At a wall the body does not face into it: a wish within 90 degrees of the wall's heading is
    // mirrored to the far side. A delta of 30 degrees becomes 150, and -30 becomes -150.
    if (std::fabs(delta) < CoverHalfPi) return phi + (delta < 0 ? -1.0f : 1.0f) * (CoverPi - std::fabs(delta));
    return alpha;
  }
  // Corners and no type: the gun turns within the limits, the body takes
  // the rest of the wanted turn within its range.
  const ManType *manType = GetManType();
  const float gunLimit = 0.9f * (manType ? manType->GetMaxGunTurnAI() : 0.0f);
  float lower = -gunLimit, upper = gunLimit, side = 0;
  float rangeStart = -0.4f * CoverPi, rangeEnd = 0.4f * CoverPi;
  if (CoverIsRightCorner(type)) {
    // At a right corner the gun alone covers turns to the positive side only; a turn the other way
    // falls wholly to the body. Left corners mirror this.
    lower = 0;
    side = -CoverHalfPi;
    rangeStart = -0.4f * CoverPi;
    rangeEnd = -0.1f * CoverPi;
  } else if (CoverIsLeftCorner(type)) {
    upper = 0;
    side = CoverHalfPi;
    rangeStart = 0.1f * CoverPi;
    rangeEnd = 0.4f * CoverPi;
  }
  const float delta = AngleDifference(alpha, phi);
  float excess = 0;
  // The gun's share shrinks from its full limit at that limit to nothing at 90 degrees. With a
  // limit of 40 degrees and a delta of 65, the gun keeps 20 and the body takes 45.
  if (delta < lower) excess = delta - InterpolateClamped(delta, -CoverHalfPi, lower, 0, lower);
  else if (delta > upper) excess = delta - InterpolateClamped(delta, upper, CoverHalfPi, upper, 0);

  const float middle = 0.5f * (rangeStart + rangeEnd);
  const float h1 = rangeStart - middle, h2 = rangeEnd - middle;
  // Headings between rangeStart and rangeEnd are not held: the body goes to one end. At a right
  // corner the range is -72 to -18 degrees, so an excess of -30 lies 15 past the middle and
  // becomes -18.
  const float u = AngleDifference(excess, middle);
  float body;
  if (!(h1 < u && u < h2)) {
    body = excess;
  } else if (0.2f * h1 < u && u < 0.2f * h2) {
    // Near the middle the body keeps to the side it already turned to.
    const bool negativeSide = AngleDifference(CoverCurrentHeading(), phi + middle) < 0;
    // Without this, small changes of the wanted direction about the middle would swing the body
    // from one end to the other.
    body = negativeSide ? rangeStart : rangeEnd;
  } else {
    body = u < 0 ? rangeStart : rangeEnd;
  }

  float weight = CoverLeanShape(std::fabs(body));
  // A body turned far from the cover's heading is weighed against the side axis instead, with the
  // sign reversed. At a right corner a body at -80 degrees is 10 from the side axis and gives -1,
  // so the lean goes the other way.
  if (weight <= 0) weight = -CoverLeanShape(std::fabs(body - side));
  leanWeight = weight;
  // At corners the hiding and peeking offsets turn with the body, because HoldCover builds its
  // axes from this heading. Edges and walls keep the cover's own heading.
  coverHeading = phi + body;
  return phi + body;
}

bool Man::CoverTurnTowards(const CoverVars &cover, const Vector3P &wanted, CoverSteering &out, Matrix4P &inverse,
                           float &coverHeading, float &leanWeight) const {
  out.flag = false;
  if (!CoverFrameInverse(cover._coverPos, inverse)) {
    out.forward = out.side = out.turn = 0;
    return false;
  }
  coverHeading = CoverHeading(cover);
  leanWeight = 0;
  out.turn = AngleDifference(CoverBodyHeading(cover, wanted, coverHeading, leanWeight), CoverCurrentHeading());
  // With a quarter turn or more still to go, the man turns on the spot: out.turn stays set while
  // both speeds are zero. False tells the caller not to compute speeds.
  if (std::fabs(out.turn) >= CoverHalfPi) {
    out.forward = out.side = 0;
    return false;
  }
  return true;
}

void Man::SteerNearCover(const CoverVars &cover, const Vector3P &target, const Vector3P &wanted,
                         CoverSteering &out) {
  Matrix4P inverse;
  float coverHeading = 0, leanWeight = 0;
  if (!CoverTurnTowards(cover, wanted, out, inverse, coverHeading, leanWeight)) return;
  const Vector3P model = GetInvTransform().FastTransform(target);
  CoverSpeedsTowards(model.X(), model.Z(), 1.2f, out);

  const Vector3P local = inverse.FastTransform(target);
  const float margin = CoverNearDistance();
  // The test only writes to the log; the speeds above stand even when the target is outside the
  // area.
  if (-local.X() > cover._areaFreeLeft + margin || local.X() > cover._areaFreeRight + margin ||
      local.Z() > margin || -local.Z() > cover._areaFreeBack + margin)
    LogDebugLine("%s: Out of cover area (%.2f,%.2f), %s", GetDebugName().Data(), local.X(), local.Z(),
                 GetCoverStateName(_coverState).Data());
}

void Man::HoldCover(const CoverVars &cover, const Vector3P &wanted, CoverSteering &out) {
  // 1. the body heading
  Matrix4P inverse;
  float coverHeading = 0, leanWeight = 0;
  if (!CoverTurnTowards(cover, wanted, out, inverse, coverHeading, leanWeight)) return;

  // 2. the exposure: the suppression felt here and the fatigue
  const SuppressCache *cache = GLandscape ? GLandscape->GetSuppressCache() : nullptr;
  const float suppression = cache ? cache->GetSuppressionAt(_aimingPositionWorld) : 0.0f;
  // Suppression counts from 300 and is full at 1000, so 650 gives 0.5. Fatigue is added on top: at
  // about 0.77 it alone brings the exposure to 1 and the peeking share to 0.
  float exposure = suppression < 300 ? 0.0f : suppression > 1000 ? 1.0f : (suppression - 300) / 700;
  exposure = std::clamp(exposure + 1.3f * _tired, 0.0f, 1.0f);
  float peekShare = 1 - exposure;

  // 3. peeking by the suppressive fire mode
  bool peeking = false;
  const SuppressiveFire mode = GetSuppressiveFire();
  // Without a suppressive fire mode the man keeps to the hiding point and never reaches the
  // leaning step, which needs peeking.
  if (mode != SuppressiveFireNo) {
    if (mode == SuppressiveFireAuto) peekShare *= 0.5f;
    AIBrain *brain = GetBrain();
    const AIUnit *unit = brain ? brain->GetUnit() : nullptr;
    peeking = unit && unit->PeriodicTest(15, peekShare);
  }

  // 4. the goal behind the cover position
  const CoverOffsets &row = GetCoverOffsets(cover._type);
  const float side = peeking ? row.sidePeeking : row.sideHidden;
  const float s = std::sin(coverHeading), c = std::cos(coverHeading);
  const Vector3P direction(s, 0, c), aside(c, 0, -s);
  // At heading 0 the direction is +Z and aside is +X, so the goal lies row.back behind the cover
  // position, and a positive side value moves it towards -X.
  Vector3P goal = cover._pos - direction * row.back - aside * side;

  // 5. kept within the free area
  const float xBorder = std::max(row.border, 0.3f);
  const float zBorderFront = std::max(row.border, 0.5f);
  const float zBorderBack = std::max(row.border, 0.3f);
  // GetCoverPose accepts a cover only if these same borders fit, so its covers pass both checks. A
  // narrower one is reported, and the steering goes on with the clamped point.
  if (-cover._areaFreeLeft + xBorder > cover._areaFreeRight - xBorder)
    FailedAssertion(ManCoverSource::File, ManCoverSource::AreaLine,
                    "-cover->_areaFreeLeft+xBorder<=+cover->_areaFreeRight-xBorder");
  if (-cover._areaFreeBack + zBorderBack > -zBorderFront)
    FailedAssertion(ManCoverSource::File, ManCoverSource::AreaLine, "-cover->_areaFreeBack+zBorderBack<=+0-zBorderFront");
  Vector3P local = inverse.FastTransform(goal);
  // With 1 m free on the left, 3 m on the right and a border of 0.3, x stays between -0.7 and 2.7.
  // If the borders cross, the outer min lets the right one win, and below it the front one.
  const float x = std::min(std::max(local.X(), xBorder - cover._areaFreeLeft), cover._areaFreeRight - xBorder);
  const float z = std::min(std::max(local.Z(), zBorderBack - cover._areaFreeBack), -zBorderFront);
  goal = cover._coverPos.FastTransform(Vector3P(x, local.Y(), z));

  // 6. the speeds towards the goal
  const Vector3P model = GetInvTransform().FastTransform(goal);
  const float distance2 = model.X() * model.X() + model.Z() * model.Z();
  const int type = cover._type;
  const bool middle = type == CoverRightCornerMiddle || type == CoverLeftCornerMiddle || type == CoverEdgeMiddle;
  // Within 5 m of the goal the middle-height types sidestep at no more than 0.6, half the usual
  // limit.
  CoverSpeedsTowards(model.X(), model.Z(), middle && distance2 < 25 ? 0.6f : 1.2f, out);
  if (out.forward == 0 && out.side == 0) SetInFormation(true);

  // 7. leaning out at a corner
  if (leanWeight != 0 && peeking && !IsActionInProgress(CoverReloadFunction)) {
    // The lean is full within 0.7 m of the goal and gone from about 1.58 m. At 1 m the factor is 1
    // - 0.51 * 0.5, about 0.75, so the man does not lean out before he is near the corner.
    const float lean = std::clamp(1 - (distance2 - 0.49f) * 0.5f, 0.0f, 1.0f) * leanWeight;
    if (CoverIsRightCorner(type)) _leanZRotWanted = lean;
    else if (CoverIsLeftCorner(type)) _leanZRotWanted = -lean;
  }
}

// ---- the pilot's cover steering ----

Vector3P Man::CoverWantedDirection(const Vector3P *targetPos) const {
  Vector3P wanted = targetPos ? *targetPos - GetPosition()
                   : _cover  ? _cover->_coverPos.Direction()
                             : Orientation().Direction();
  // The height is dropped because the steering uses headings only, and the length test in
  // CoverBodyHeading should see the horizontal distance.
  wanted[1] = 0;
  return wanted;
}

void Man::SteerOutOfCover(const Vector3P &wanted, CoverSteering &out) {
  if (!_cover || _coverState != CoverMovingOut) return;
  // The man walks out the way he came: to the entry.
  const Vector3P exit = _cover->_entry;
  SteerNearCover(*_cover, exit, wanted, out);
  const bool stopped = out.forward == 0 && out.side == 0;
  // Either zero speeds or being within half the near distance ends the walk. The cover, the state
  // and one leave permit are then given up together, which lets ReleaseCover return true later.
  if (stopped || _groundPoint.Distance(exit) < 0.5f * CoverNearDistance()) {
    _cover = nullptr;
    _coverState = CoverNo;
    --_leaveCoverSemaphore;
  }
}

bool Man::SteerInCover(const Vector3P &wanted, CoverSteering &out) {
  if (!_cover) return false;
  // Keep the cover alive while it is steered by, whatever the steering
  // does to the man's members.
  Ref<CoverVars> cover = _cover;
  if (_coverState == CoverMovingInDirect) {
    SteerNearCover(*cover, cover->_pos, wanted, out);
    return true;
  }
  if (_coverState == CoverInCover) {
    HoldCover(*cover, wanted, out);
    return true;
  }
  // A man moving out is not steered here; SteerOutOfCover handles that state.
  return false;
}
