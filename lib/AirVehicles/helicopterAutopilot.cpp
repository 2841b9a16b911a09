// The helicopter's autopilot: the pilot's wishes (velocity, heading,
// height, dive and bank) become the flight model's collective, cyclic,
// rotor tilt and tail-rotor wishes each step, with the terrain and
// obstacles looked ahead for, autorotation with the engine off and spin
// recovery.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "El/Common/perfLog.hpp"
#include "El/Math/fastScalar.hpp"
#include "El/Math/math3dP.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/AirVehicles/helicopter.hpp"
#include "lib/AirVehicles/helicopterType.hpp"
#include "lib/Vehicles/vehicleMath.hpp"
#include "lib/World/glob.hpp"

namespace {

namespace HeliAuto {
// The destruction type of a wreck that is left to lie.
constexpr int AbandonDestructType = 7;
// Rotor speed a wreck loses per second: a rotor turning at 1 stands still after half a second.
constexpr float RotorWindDown = 2.0f;
// The obstacle search margin around the segment, m.
constexpr float ObstacleMargin = 25.0f;
constexpr float ObstacleReach = 1.2f;
// The safe radius as a share of the extent radius.
constexpr float SafeRadiusShare = 0.66f;
// The object flag bit that marks a flight obstacle.
constexpr unsigned ObstacleFlag = 1u << 2;
// While holding height with the engine on, the wanted collective leaves the present one by at most
// this times the step: 0.0125 for 0.05 s.
constexpr float CollectiveRate = 0.25f;
// Compared with the squared angular speed, so the recovery starts at an angular speed of 10.
constexpr float SpinLimit2 = 100.0f;
// Serves twice: as the rotor speed below which the controls go neutral, and as the collective
// wished for then and during spin recovery.
constexpr float LeastRotor = 0.3f;
} // namespace HeliAuto

bool HeliAutoFinite(const Vector3P &v) { return std::isfinite(v.X()) && std::isfinite(v.Y()) && std::isfinite(v.Z()); }

} // namespace

float HelicopterAuto::LookAheadTime(float mass) { return std::clamp(mass / 3000.0f, 1.0f, 1.5f); }

// Needs a brain, and a sleeping or unconscious one still counts. HasActiveDriver asks only for a
// driver who is not dead, so the two can differ.
bool HelicopterAuto::IsPilotPresent() const {
  Person *driver = GetDriver();
  const AIBrain *brain = driver ? driver->GetBrain() : nullptr;
  if (!brain) return false;
  const int life = brain->GetLifeState();
  return life == LifeAlive || life == LifeAsleep || life == LifeUnconscious;
}

bool HelicopterAuto::HasActiveDriver() const {
  Person *driver = GetDriver();
  return driver && !driver->IsDead();
}

float HelicopterAuto::AutopilotSurfaceY(const Vector3P &point) const {
  return GLandscape ? GLandscape->SurfaceYAboveWater(point.X(), point.Z()) : 0.0f;
}

// Only ever lowers clearance, so one value can be carried through several calls. It must start
// high, as with FLT_MAX, and stays there when no obstacle is near. Both ends may be the same
// point.
void HelicopterAuto::ObstacleClearance(const Vector3P &from, const Vector3P &to, float &clearance) const {
  if (!GLandscape) return;
  int xMin, xMax, zMin, zMax;
  ObjRadiusRectangle(*GLandscape, xMin, xMax, zMin, zMax, from, to, HeliAuto::ObstacleMargin);
  for (int x = xMin; x <= xMax; ++x) {
    for (int z = zMin; z <= zMax; ++z) {
      const ObjectListFull *list = GLandscape->GetObjectList(x, z);
      if (!list) continue;
      for (int i = 0; i < list->Size(); ++i) {
        const Object *object = (*list)[i];
        if (!object || !(object->GetFlags() & HeliAuto::ObstacleFlag)) continue;
        const LODShape *shape = object->GetShape();
        const Shape *geometry = shape ? shape->GeometryLevel() : nullptr;
        if (!geometry) continue;
        Vector3P box[2];
        geometry->GetBoundingBox(box, false);
        const Vector3P &position = object->Position();
        const float top = position.Y() + box[1].Y();
        const Vector3P nearest = NearestPointOnSegment(position, from, to);
        const float dx = nearest.X() - position.X(), dz = nearest.Z() - position.Z();
        const float reach = HeliAuto::ObstacleReach * object->GetRadius();
        // Nearness is judged in the horizontal plane alone: an object of radius 10 counts within
        // 12 m. The clearance is the height over its top and goes negative when the path runs
        // below it.
        if (dx * dx + dz * dz <= reach * reach) clearance = std::min(clearance, nearest.Y() - top);
      }
    }
  }
}

void HelicopterAuto::AutopilotWishes(float deltaT) {
  const HelicopterType *type = Type();
  const float dt = deltaT;
  const Vector3P pos = Position();
  const Vector3P v = GetSpeed();
  const Vector3P a = GetAcceleration();
  const Vector3P modelV = VectorWorldToModel(v);
  const float fwd = modelV.Z();
  const float vyModel = modelV.Y();
  const float mr = _mainRotor;
  const float rs = _rotorSpeed;
  const bool pilot = IsPilotPresent();
  const bool player = IsPlayerControlled();
  const bool contact = _landContact || _objectContact || _waterContact;
  const bool engineOff = !player && !contact && _rotorSpeedWanted < 0.1f;
  const Vector3P omega = GetAngVelocity();
  // A spin that is not finite would turn every predicted wish into NaN:
  // the wishes stay as they are and the spin recovery below takes over.
  const bool omegaFinite = HeliAutoFinite(omega);

  // Predicted attitude.
  float ps = 0, bs = 0, heading = 0;
  if (omegaFinite) {
    const float g = LookAheadTime(GetMass());
    const Matrix3P &m = Orientation();
    Matrix3P cross;
    cross.SetCrossProductMatrix(omega);
    // A linear step of the rotation: each axis moves by omega cross axis times the look-ahead
    // time. This stretches the axes, so they are normalized again below before their components
    // serve as sines.
    Matrix3P turn = cross * m;
    turn *= g;
    Matrix3P predicted = m + turn;
    for (int c = 0; c < 3; ++c) {
      Vector3P column = c == 0 ? predicted.DirectionAside() : c == 1 ? predicted.DirectionUp() : predicted.Direction();
      column.Normalize();
      if (c == 0) predicted.SetDirectionAside(column);
      else if (c == 1) predicted.SetDirectionUp(column);
      else predicted.SetDirection(column);
    }
    ps = predicted.Direction().Y();
    bs = BankSine(predicted);
    heading = std::atan2(predicted.Direction().X(), predicted.Direction().Z());
  }
  // A working collective that only shapes the dive and bank limits. It starts from the last wish
  // and is raised near obstacles, but is never written back to the wish.
  float cWork = _mainRotorWanted;
  float herr = 0;

  if (omegaFinite) {
    // Collective.
    if (pilot && _pilotHeightHelper) {
      const Vector3P p2 = pos + v * 2.0f + a * 0.4f;
      const float hP = p2.Y() - AutopilotSurfaceY(p2);
      float target = _pilotHeight;
      float hMin = p2.Y();
      if (_heightAboveSurface) {
        hMin = hP;
        float cl = FLT_MAX;
        if (v.SizeXZ() > 5.0f) {
          Vector3P previous = p2;
          for (float t : {0.8f, 1.6f}) {
            const Vector3P pt = pos + v * t + a * (0.5f * t * t);
            hMin = std::min(hMin, pt.Y() - AutopilotSurfaceY(pt));
            ObstacleClearance(previous, pt, cl);
            previous = pt;
          }
        } else {
          ObstacleClearance(p2, p2, cl);
        }
        // With a wanted height of 10 m or more, a level 10 m above the surface acts like an
        // obstacle top, so low flight triggers the same raise.
        if (_pilotHeight >= 10.0f) cl = std::min(cl, hP - 10.0f);
        // A model without extent has no safe radius to keep: the raise
        // would divide by zero.
        const float rsafe = HeliAuto::SafeRadiusShare * GetRadius();
        if (rsafe > 0.0f && cl < rsafe) {
          // With a radius of 10, rsafe is 6.6. A clearance of 3.3 adds 0.5 to the working
          // collective and lifts the target to at least 3.3 m above the predicted height.
          cWork = mr + std::max((rsafe - cl) / rsafe, 0.0f);
          target = std::max(_pilotHeight, hP + rsafe - cl);
        }
        herr = target - hP;
      }
      const float step = HeliAuto::CollectiveRate * dt;
      // The lowest predicted height is used, so rising ground ahead already calls for climb. The
      // correction starts from the present collective, not from the last wish, so it cannot wind
      // up.
      _mainRotorWanted = mr + std::clamp(0.1f * (target - hMin), -step, step);
      if (engineOff) {
        // The sink rate aimed at in autorotation: 2 at full rotor speed, 10 with the rotor
        // stopped. The wish equals the present collective once the model sinks at that rate.
        const float aF = 8.0f * (1.0f - rs) + 2.0f;
        if (hP >= 10.0f) {
          _mainRotorWanted = std::min(mr - vyModel - aF, 0.0f);
        } else {
          // Below 10 m the sink rate eases towards 0.5 for a soft touchdown: at 5 m with full
          // rotor speed it is 1.25.
          const float x = hP < 0.0f ? 0.5f : 0.5f + (hP / 10.0f) * (aF - 0.5f);
          _mainRotorWanted = mr - vyModel - x;
        }
      }
      _mainRotorWanted = std::clamp(_mainRotorWanted, -1.0f, 2.0f);
    } else if (pilot && _climbControl) {
      const float c = mr + 0.1f * (_pilotSpeed.Y() - v.Y() - 0.5f * a.Y());
      const float upY = Orientation().DirectionUp().Y();
      // Lift points down when inverted, so the collective changes sign. It fades through 0 at an
      // up component of -0.1 to avoid a jump.
      const float f = upY > 0.0f ? 1.0f : upY < -0.2f ? -1.0f : 10.0f * upY + 1.0f;
      _mainRotorWanted = std::clamp(f * c, -1.0f, 1.0f);
    }

    // Velocity control set-up.
    const float w = _preciseControl ? 1.0f : 3.0f;
    Matrix3P level;
    level.SetUpAndDirection(Vector3P(0, 1, 0), Orientation().Direction());
    const Vector3P vw = level * _pilotSpeed;
    const Vector3P dv = vw - v;
    const Vector3P accel = dv * (1.0f / w) - a * 0.1f;
    const Vector3P accelModel = VectorWorldToModel(accel);

    // Dive limits.
    const float L = std::min(0.08f * std::fabs(dv.Z()) + 0.05f, 1.0f);
    float lo = -L, hi = L, kb = 0.8f;
    if (cWork >= 1.0f) {
      // As the collective need passes 1, the limits close in to brake. At 10 m/s forward with L at
      // 0.4 and a need of 1.5, lo rises from -0.4 to -0.075 and the bank limit drops to 0.6.
      const float e = std::min(cWork - 1.0f, 1.0f);
      kb = 1.0f - 0.8f * e;
      const float m = std::min(0.025f * std::fabs(fwd), 0.25f);
      if (fwd > 5.0f) {
        lo = -L + e * (m + L);
      } else if (fwd < -5.0f) {
        hi = L - e * (m + L);
      } else {
        lo = -L + e * (L - 0.2f);
        hi = L + e * (0.2f - L);
      }
    }
    // At speed, height is held by pitch. At 60 m/s a height lack of 10 m forbids a nose lower than
    // 0.15, while at standstill the limit of -1 has no effect.
    if (_pilotHeightHelper) lo = std::max(lo, InterpolateClamped(fwd, 0.0f, 60.0f, -1.0f, 0.02f * herr - 0.05f));
    // The raised limit can pass the other one; the limit that was moved
    // holds (the lowered upper one when flying backwards).
    if (lo > hi) {
      if (cWork >= 1.0f && fwd < -5.0f) lo = hi;
      else hi = lo;
    }

    // Dive wish.
    const bool speedHelp = _pilotSpeedHelper && pilot;
    if (speedHelp) {
      if (std::fabs(_diveOverride) < 0.9f) {
        _diveWanted = _diveOverride;
      } else {
        const float u = std::clamp(std::fabs(_pilotSpeed.Z()) / 70.0f, 0.0f, 0.9f);
        // Positive is nose up, so a wish to accelerate forward lowers the nose. The correction
        // weakens as the wanted speed grows, and std::clamp relies on lo not exceeding hi, settled
        // just above.
        _diveWanted = std::clamp(ps - 0.2f * (1.0f - u) * accelModel.Z(), lo, hi);
      }
      if (engineOff) _diveWanted = 0;
    }

    // Bank weights.
    const float wantedFwd = std::fabs(_pilotSpeed.Z());
    const float q1 = std::min(0.04f * wantedFwd, 1.0f);
    const float q2 = std::clamp(0.05f * (wantedFwd + std::fabs(fwd) - 4.0f), 0.0f, 1.0f);
    // The share of turning done by banking: 0 near hover, full at a wanted 25 m/s or when wanted
    // and actual forward speed add up to 24.
    const float q = std::max(q1, q2);

    // Heading.
    if (_pilotDirHelper && pilot) {
      const float h = std::clamp(4.0f * AngleDifference(_pilotHeading, heading), -1.0f, 1.0f);
      // Softens small errors and keeps full ones: 0.5 becomes 0.3, 1 stays 1. The tail rotor share
      // then fades out between 6 and 31 m/s.
      const float hp = h * (0.2f + 0.8f * std::fabs(h));
      const float fade = std::clamp(0.04f * std::max(std::fabs(fwd) - 6.0f, 0.0f), 0.0f, 1.0f);
      _backRotorWanted = std::clamp(-2.0f * hp * (1.0f - fade), -1.0f, 1.0f);
      _bankWanted = -hp * q;
      if (_preciseControl && std::fabs(hp * q) < 0.1f) _bankWanted = 0;
    }

    // Sideways control.
    if (speedHelp) {
      const float side = 0.05f * std::fabs(dv.X());
      float b = std::clamp(bs - 0.05f * accelModel.X(), -side, side);
      b = std::clamp(b, -0.5f, 0.5f);
      // Blends the two bank wishes: at q 0 only the sideways control counts, at q 1 only the bank
      // already wished for.
      _bankWanted = b + q * (_bankWanted - b);
    }
    if (std::fabs(_bankOverride) < 1.0f) _bankWanted = _bankOverride;
    _bankWanted = std::clamp(_bankWanted, -0.9f, 0.9f);
    if (speedHelp) {
      _diveWanted = std::clamp(_diveWanted, -0.7f, 0.6f);
      // Pitch uses up the room for bank: a dive of 0.4 leaves 0.38, and 0.1 always remains.
      const float lb = std::min(kb, std::max(0.9f - 1.3f * std::max(std::fabs(_diveWanted), std::fabs(ps)), 0.1f));
      _bankWanted = std::clamp(_bankWanted, -lb, lb);
    }
  }

  // Control wishes.
  if (HasActiveDriver()) {
    // Without the speed helper the cyclic wishes stay as KeyboardPilot set them. The spin check
    // further down still applies.
    if (!_pilotSpeedHelper) {
    } else if (rs < HeliAuto::LeastRotor) {
      _cyclicAsideWanted = _cyclicForwardWanted = _backRotorWanted = _rotorDiveWanted = 0;
      _mainRotorWanted = HeliAuto::LeastRotor;
    } else if (_landContact) {
      _cyclicAsideWanted = _cyclicForwardWanted = _backRotorWanted = _rotorDiveWanted = 0;
    } else if (omegaFinite) {
      // The gain grows with forward speed: 1 at hover, about 2.5 at 20 m/s.
      const float s = 0.00048f * fwd * fwd + 0.028f * std::fabs(fwd);
      const float gain = (1.0f - s) * 1.0f + s * 3.0f;
      _cyclicAsideWanted = gain * (_bankWanted - bs);
      float least = 0, most = 0;
      if (type) {
        least = std::min(type->_minMainRotorDive, type->_minBackRotorDive);
        most = std::max(type->_maxMainRotorDive, type->_maxBackRotorDive);
      }
      // The rotor tilt takes what its range allows and the cyclic the rest: with a wish of -0.3
      // and a least of -0.1, the cyclic works on the remaining -0.2 less the predicted pitch.
      const float dc = std::clamp(_diveWanted, least, std::max(least, most));
      _rotorDiveWanted = -dc;
      _cyclicForwardWanted = std::clamp(-16.0f * gain * (_diveWanted - dc - ps), -1.0f, 1.0f);
    }
    // Comes last to override the wishes above. The finite check is needed because a comparison
    // with NaN is false.
    if (!omegaFinite || omega.SquareSize() >= HeliAuto::SpinLimit2) {
      _cyclicAsideWanted = _cyclicForwardWanted = _backRotorWanted = _rotorDiveWanted = 0;
      _mainRotorWanted = HeliAuto::LeastRotor;
    }
  } else if (_landContact) {
    _cyclicAsideWanted = _cyclicForwardWanted = _mainRotorWanted = _backRotorWanted = 0;
  } else {
    _cyclicAsideWanted = -0.1f;
    _cyclicForwardWanted = 0.1f;
    _mainRotorWanted = 0.1f;
    _backRotorWanted = -0.1f;
  }
}

void HelicopterAuto::SetAutopilotSteps() {
  if (IsStopped()) {
    SetSimulationSteps(0.1f, 0.1f);
  } else if (IsPlayerControlled() || _state >= AutopilotAlign) {
    SetSimulationSteps(0.025f, 0.05f);
  } else {
    SetSimulationSteps(0.05f, 0.05f);
  }
}

void HelicopterAuto::Simulate(float deltaT, SimulationImportance precision) {
  // Latches: once abandoned, the conditions are not tested again here, and later steps only wind
  // the rotor down and move the body.
  if (!_abandoned) _abandoned = GetDestructType() == HeliAuto::AbandonDestructType && IsDead() && _landContact;
  if (_abandoned) {
    _rotorSpeedWanted = 0;
    _rotorSpeed = std::max(_rotorSpeed - HeliAuto::RotorWindDown * deltaT, 0.0f);
    SimulateRigidBody(deltaT, precision);
    return;
  }
  PROFILE_SCOPE(simHe, "simHe");
  // The wishes are set before the base simulation so that it runs with those of this step.
  AutopilotWishes(deltaT);
  MoveCrewHeads();
  Helicopter::Simulate(deltaT, precision);
  SetAutopilotSteps();
}
