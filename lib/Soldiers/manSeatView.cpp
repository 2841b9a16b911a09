// What the views from a vehicle's crew seats ask of a seated man: his aim
// and eye in his own model, the AI head turn and the player's head turn.
#include <cmath>

#include "lib/Entities/viewPars.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/manType.hpp"

Vector3P Man::GetAimingDirection() const {
  return GetWeaponModelDirection(GetWeaponsState().GetCurrentWeapon(), false);
}

Vector3P Man::GetCameraPositionInModel() const {
  const ManType *type = GetManType();
  const int eye = type ? type->GetPilotPoint() : -1;
  return HasMemoryPoint(eye) ? AnimatedMemoryPoint(eye) : Vector3P(0, 0, 0);
}

void Man::SetHeadOrientation(const Matrix3P &orientation) {
  const Vector3P &d = orientation.Direction();
  const float horizontal = std::sqrt(d.X() * d.X() + d.Z() * d.Z());
  // Headings follow DirectionFromAngles: -atan2(x, z) gives them back.
  _headYRot = _headYRotWanted = -std::atan2(d.X(), d.Z());
  _headXRot = _headXRotWanted = std::atan2(d.Y(), horizontal);
}

void Man::TurnHeadInView(float headingSpeed, float diveSpeed, const ViewPars &view, float deltaT) {
  // A dive speed turns down, as TurnHeadAndLook takes its elevation.
  _lookYRotWanted += headingSpeed * deltaT;
  _lookXRotWanted -= diveSpeed * deltaT;
  view.ViewAngleLimits::Limit(_lookYRotWanted, _lookXRotWanted);
  _headYRotWanted = _lookYRotWanted;
  _headXRotWanted = _lookXRotWanted;
}
