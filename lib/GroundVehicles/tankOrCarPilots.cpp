// What the AI pilots of the wheeled vehicles share: the steering query's
// answer read safely, the obstacle probe along the forward axis and the
// heading change against the orientation the turning body will have.
#include <cmath>

#include "El/Math/fastScalar.hpp"
#include "El/Math/math3dP.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/GroundVehicles/tankOrCar.hpp"
#include "lib/Vehicles/vehicleMath.hpp"

namespace {

// The width of the obstacle probes.
constexpr float WheeledPilotProbeRadius = 1.5f;

} // namespace

void TankOrCar::QuerySteering(const AIBrain &unit, float &speedWanted, float &headingChange, float &bend) {
  PilotOutput out;
  const AISubgroup *subgroup = unit.GetSubgroup();
  const AIBrain *leader = subgroup ? subgroup->Leader() : nullptr;
  if (leader && leader->GetVehicle() == this) DriverSteeringKeys(out);
  else DriverSteering(out);
  speedWanted = FiniteOrZero(out.speedWanted);
  headingChange = FiniteOrZero(out.headingWanted);
  bend = FiniteOrZero(out.secondHeading);
}

bool TankOrCar::IsWayBlocked(float length) const {
  if (!GLandscape) return false;
  CollisionBuffer hits;
  const Vector3P from = GetPosition();
  const Vector3P to = from + Orientation().Direction() * length;
  GLandscape->ObjectCollision(hits, this, nullptr, from, to, WheeledPilotProbeRadius, IntersectGeom, IntersectNone);
  return hits.Size() > 0;
}

float TankOrCar::HeadingOf(const Vector3P &direction) { return std::atan2(direction.X(), direction.Z()); }

Matrix3P TankOrCar::PredictedOrientation(const Matrix3P &orientation, const Vector3P &angVelocity, float s) {
  Matrix3P skew;
  skew.SetCrossProductMatrix(angVelocity);
  Matrix3P turn = skew * orientation;
  turn *= s;
  return orientation + turn;
}

float TankOrCar::PredictedHeadingChange(float headingChange, float s) const {
  const Matrix3P &orientation = Orientation();
  const float wanted = HeadingOf(orientation.Direction()) + headingChange;
  const float predicted = HeadingOf(PredictedOrientation(orientation, _angVelocity, s).Direction());
  return std::isfinite(predicted) ? AngleDifference(wanted, predicted) : 0.0f;
}
