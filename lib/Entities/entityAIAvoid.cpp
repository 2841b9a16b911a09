// Collision avoidance of AI entities: the look-ahead candidates, the speed
// limits they ask for, the lateral offset that passes them and the
// entities remembered for a while after they were dealt with.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "El/Common/perfLog.hpp"
#include "El/Math/fastScalar.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Memory/dataStack.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/ballistics.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/landCollisions.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/World/glob.hpp"

namespace {

// The candidates of one call start on a block of the data stack.
constexpr size_t CandidateBlockBytes = 3072;
// How long an avoided entity stays remembered and how long the temporary
// speed limit holds (ms).
constexpr int32_t AvoidMemoryMs = 4000;
constexpr int32_t TempLimitMs = 2000;

// The clamp of the avoidance: raised to low first, then lowered to high
// (so low > high gives high).
float Clamp(float value, float low, float high) {
  if (value < low) value = low;
  if (value > high) value = high;
  return value;
}

// The commander brain's group centre, when there is one.
AICenter *CenterOf(const AIBrain *brain) {
  AIGroup *group = brain ? brain->GetGroup() : nullptr;
  return group ? group->GetCenter() : nullptr;
}

// The subgroup of the brain's unit; none without a unit.
AISubgroup *UnitSubgroup(AIBrain *brain) {
  if (!brain) return nullptr;
  AIUnit *unit = brain->GetUnit();
  return unit ? brain->GetSubgroup() : nullptr;
}

// The frame at position, scaled by 1.1, for the predicted-overlap test.
void PredictedFrame(FrameBase &frame, const Object &object, const Vector3P &position) {
  Matrix3P scale;
  scale.SetScale(1.1f, 1.1f, 1.1f);
  frame.SetTransformGeneral(Matrix4P(object.GetTransform().Orientation() * scale, position));
}

}  // namespace

float EntityAI::GetSteerPrecision() const {
  const EntityAIType *type = GetAIType();
  return type ? type->GetPrecisionValue() : 0.0f;
}

float EntityAI::GetSteerAheadSimul() const {
  const EntityAIType *type = GetAIType();
  return type ? type->GetSteerAheadSimul() : 0.0f;
}

float EntityAI::GetSteerAheadPlan() const {
  const EntityAIType *type = GetAIType();
  return type ? type->GetSteerAheadPlan() : 0.0f;
}

float EntityAI::GetPrecision() const {
  const EntityAIType *type = GetAIType();
  return type ? type->GetPrecision() : 0.0f;
}

bool EntityAI::GetCoverPose(CoverVars &cover, const OperCoverPoint &candidate, const Vector3P &aim) {
  Vector3P towards(aim.X() - candidate._pos.X(), 0, aim.Z() - candidate._pos.Z());
  towards = towards.SquareSize() > 0 ? towards.Normalized() : Vector3P(0, 0, 1);
  cover._type = candidate._type;
  cover._pos = candidate._pos + towards * 0.5f;
  cover._coverPos.SetDirectionAndUp(towards, VUp);
  cover._coverPos.SetPosition(cover._pos);
  cover._areaFreeLeft = cover._areaFreeRight = cover._areaFreeBack = 1.0f;
  return true;
}

void EntityAI::AvoidCollision(float &speed) {
  PROFILE_SCOPE(entAC, "ai");
  AIBrain *driver = DriverBrain();
  if (!driver) return;
  _pathOffsetWanted = 0;
  if (driver->GetPlanningMode() == 3 || std::fabs(speed) <= 0.05f) return;
  const EntityAIType *type = GetAIType();
  const float vMax = type ? type->GetMaxSpeed() * 0.2777778f : 0.0f;
  // A type without a maximal speed has no scale for the closing ratio and
  // the time scale: nothing is asked of it.
  if (!(vMax > 0)) return;

  const Vector3P ownPos = GetPosition();
  const Vector3P ownSpeed = GetSpeed();
  const Vector3P direction = GetTransform().Direction();
  const float v = std::fabs(GetModelSpeed().Z());
  const float radius = GetCollisionRadius();
  const float gap = radius * InterpolateClamped(v, vMax * 0.5f, vMax, 0.5f, 1.0f);
  const float lookAhead = 1.5f + 0.065f * v;
  const float search = std::max(4.0f * GetSteerPrecision(), 5.0f) + 1.3f * 0.2f * v * v;
  const float brake2 = 0.2f * v * v;

  DataStackBlock block(CandidateBlockBytes);
  AutoArray<PredictedCollision, MemAllocSA> candidates(MemAllocSA(block.Data(), int32_t(CandidateBlockBytes)));
  if (GLandscape) GLandscape->PredictCollisions(candidates, this, lookAhead, gap, search);

  const Time now(Glob().time);
  // Remembered entities stay candidates while their time holds.
  for (int i = 0; i < _avoided.Size();) {
    Object *other = _avoided[i].entity.GetLink();
    if (!other || _avoided[i].until < now) {
      _avoided.Delete(i);
      continue;
    }
    bool listed = false;
    for (int c = 0; c < candidates.Size() && !listed; ++c) listed = candidates[c].vehicle.GetRef() == other;
    if (!listed) {
      const Vector3P otherSpeed = other->GetSpeed();
      const float t =
          Clamp(ClosestApproachParameter(ownPos, ownSpeed, other->GetPosition(), otherSpeed), 0.0f, lookAhead);
      const Vector3P own = ownPos + ownSpeed * t;
      const Vector3P at = other->GetPosition() + otherSpeed * t;
      PredictedCollision &row = candidates[candidates.Add(PredictedCollision())];
      row.vehicle = other;
      row.position = at;
      row.clearance = std::min(gap, at.Distance(own) - 0.8f * radius - other->GetCollisionRadius());
      row.time = t;
    }
    ++i;
  }

  if (candidates.Size() > 0) {
    const bool onFoot = driver->IsPassengerOrOnFoot();
    const bool heavy = GetMass() > 5000.0f;
    AICenter *driverCenter = CenterOf(driver);
    speed = Clamp(speed, -vMax, vMax);
    const Vector3P wanted = direction * speed;
    const float precision = GetSteerPrecision();
    const float offsetLimit = Clamp(std::max(0.5f * precision, onFoot ? 2.0f * (radius + 1.0f) : radius), 1.0f, 4.0f);
    AISubgroup *ownSubgroup = UnitSubgroup(driver);
    float offset = 0;

    for (int c = 0; c < candidates.Size(); ++c) {
      const PredictedCollision &candidate = candidates[c];
      Object *other = candidate.vehicle.GetRef();
      if (!other) continue;
      EntityAI *otherAI = CastToEntityAI(other);
      AIBrain *commander = otherAI ? otherAI->CommanderUnit() : nullptr;
      // a. Heavy vehicles do not give way to enemies; far candidates wait.
      if (heavy && driverCenter && commander) {
        AICenter *otherCenter = CenterOf(commander);
        if (otherCenter && driverCenter->IsEnemy(otherCenter->GetSide())) continue;
      }
      const float margin = candidate.clearance;
      if (margin > gap) continue;
      // b. Relative motion.
      const Vector3P otherSpeed = other->GetSpeed();
      const Vector3P relative = wanted - otherSpeed;
      const Vector3P toOther = other->GetPosition() - ownPos;
      float closing = 0, contact = 0;
      const float distance2 = toOther.SquareSize();
      if (distance2 > 0) {
        const float d = std::sqrt(distance2);
        closing = relative.DotProduct(toOther) / d;
        contact = closing > 0 ? d / closing : 3.4028235e38f;
      }
      // c. The limit relative to the neighbour's forward motion.
      float limit = InterpolateClamped(margin, 0, gap, -0.5f * vMax, -0.1f * vMax);
      // d. The two part; a flight high above the neighbour passes it.
      const float ratio = closing / vMax;
      if (ratio <= -0.1f) continue;
      if (IsAirborne()) {
        Vector3P box[2];
        other->GetBoundingBox(box);
        const float top = other->GetPosition().Y() + box[1].Y();
        if (ownPos.Y() - 10.0f > top) continue;
      }
      // e. Static and locked obstacles only cap the speed.
      const bool locked = otherAI && otherAI->IsPositionLocked();
      if (other->GetStatic() || (locked && !onFoot) || (locked && (!commander || commander->IsInVehicle()))) {
        const float cap = std::max(limit, 0.5f * vMax);
        speed = Clamp(speed, -cap, cap);
        continue;
      }
      // f. Whether the two shapes would overlap at the closest approach.
      bool collides = true;
      if (commander && commander->IsInVehicle()) {
        const float t = candidate.time;
        FrameBase ownFrame, otherFrame;
        PredictedFrame(ownFrame, *this, ownPos + ownSpeed * t);
        PredictedFrame(otherFrame, *other, other->GetPosition() + otherSpeed * t);
        CollisionBuffer buffer;
        IntersectObject(buffer, other, ownFrame, otherFrame, 0, false);
        collides = buffer.Size() > 0;
      }
      // g, h. The subgroup and the along-track speeds.
      AISubgroup *otherSubgroup = commander && commander->GetUnit() ? commander->GetSubgroup() : nullptr;
      const bool sameSubgroup = otherSubgroup && otherSubgroup == ownSubgroup;
      const float alongOther = otherSpeed.DotProduct(direction);
      const float alongOwn = ownSpeed.DotProduct(direction);
      const float timeScale = (sameSubgroup ? 0.1f : 0.2f) * vMax;
      const Vector3P q = PositionWorldToModel(other->GetPosition());
      bool left = false;
      // i. The lateral offset.
      if (onFoot) {
        const Vector3P ahead = ownPos + ownSpeed * 2.0f;
        const float ellipse = ahead.Distance(ownPos) + other->GetCollisionRadius() + radius;
        const float sum = other->GetPosition().Distance(ownPos) + other->GetPosition().Distance(ahead);
        if (sum < ellipse) {
          float a = Clamp(-4.0f * q.X(), -1.0f, 1.0f) * sum / ellipse;
          if (contact > timeScale) {
            a = 0;
          } else if (contact >= 0.1f * timeScale) {
            a *= 1.0f - (contact - 0.1f * timeScale) / (timeScale - 0.1f * timeScale);
          }
          offset += a;
        }
      } else if (!sameSubgroup) {
        float pass = 0.6f * (other->GetCollisionRadius() + radius);
        if (std::fabs(q.X()) > 20.0f && std::fabs(q.X()) > 0.5f * q.Z()) pass = 0;
        const bool behindLeft = q.Z() < 0 && q.X() < 0;
        const bool aheadRight = q.Z() > 0 && q.X() > 0;
        const bool overtaking = alongOwn > 5.0f && alongOwn > alongOther;
        left = other->GetTransform().Direction().DotProduct(direction) >= -0.2f && !behindLeft &&
               (aheadRight || overtaking);
        if (!collides) pass = Clamp(pass * 0.5f, -0.5f * offsetLimit, 0.5f * offsetLimit);
        if (left) {
          if (offset <= 0) offset -= pass;
        } else if (offset >= 0) {
          offset += pass;
        }
      }
      // j. Following a neighbour ahead.
      const float vz = VectorWorldToModel(otherSpeed).Z();
      if (q.Z() < 0) {
        if (speed > 0) continue;
      } else if (vz > 0.1f * vMax) {
        const float b = 0.6f * brake2 + 2.0f * radius;
        const float d = other->GetPosition().Distance(ownPos);
        float follow = d > 1000.0f * b ? 1000.0f : d / b;
        follow -= 1.0f;
        if (!collides) follow = std::max(follow, 0.1f * vMax);
        limit = std::min(limit, follow);
      }
      // k, l. Stopped neighbours and the absolute limit.
      const float stopped =
          otherSpeed.SquareSize() < 4.0f && !sameSubgroup ? std::max(limit, 0.1f * vMax) : limit;
      limit = InterpolateClamped(ratio, 0, 0.1f, 0.3f * vMax + vz, stopped + vz);
      // m. What the neighbour's crew lets the entity keep.
      if (!commander) {
        limit = 0.3f * vMax + vz;
      } else {
        float keep;
        if (onFoot && commander->IsPassengerOrOnFoot()) {
          keep = InterpolateClamped(contact, 0.1f * timeScale, timeScale, 1.0f, vMax);
        } else if (otherAI && otherAI->IsFastOnRoad(3.0f) && IsFastOnRoad(3.0f)) {
          keep = left ? 0.2f * vMax + vz : (collides ? 6.0f : 12.0f);
        } else {
          keep = collides ? 0.0f : 6.0f;
        }
        limit = std::max(limit, keep);
      }
      // n. Remembered, and the lowest recent limit kept.
      int entry = -1;
      for (int a = 0; a < _avoided.Size() && entry < 0; ++a)
        if (_avoided[a].entity.GetLink() == other) entry = a;
      if (entry < 0) entry = _avoided.Add(AvoidedEntity{SoftLink<Object>(other), Time(Time::EarliestMs)});
      _avoided[entry].until = Time(now.Ms() + AvoidMemoryMs);
      if (now > _tempSpeedLimitEnd || limit <= _tempSpeedLimit) {
        _tempSpeedLimit = limit;
        _tempSpeedLimitEnd = Time(now.Ms() + TempLimitMs);
      }
      // o. A negative limit backs the entity off.
      speed = Clamp(speed, -limit, limit);
    }
    _pathOffsetWanted = Clamp(offset, -offsetLimit, offsetLimit);
    if (std::fabs(speed) < 0.05f || GetObjectContact()) IsPathStuck();
  }
}
