/*
 * Carries a frame along with a vehicle by recomputing it from a position and direction stored in
 * model space. The constructor registers the object with the current world, whose updates reach
 * UpdatePosition, and Detach ends that. Loading restores the stored values and then places the
 * frame itself.
 */
#include "lib/Entities/attachedOnVehicle.hpp"

#include <cmath>

#include "El/ParamArchive/paramArchiveMath.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/World/world.hpp"

AttachedOnVehicle::AttachedOnVehicle(FrameBase &frame, Object *vehicle, const Vector3P &position,
                                     const Vector3P &direction)
    : _frame(frame), _vehicle(vehicle), _pos(position), _dir(direction.Normalized()) {
  _world = GWorld;
  if (_world) _world->AddAttachedOnVehicle(this);
}

AttachedOnVehicle::~AttachedOnVehicle() { Detach(); }

// Uses the remembered world, not GWorld, so removal goes to the one that registered it. Clearing
// it makes the destructor's later call harmless.
void AttachedOnVehicle::Detach() {
  if (_world) _world->RemoveAttachedOnVehicle(this);
  _world = nullptr;
  _vehicle = SoftLink<Object>();
}

void AttachedOnVehicle::SetModelPlacement(const Vector3P &position, const Vector3P &direction) {
  _pos = position;
  _dir = direction.Normalized();
}

void AttachedOnVehicle::UpdatePosition() {
  const Object *vehicle = _vehicle.GetLink();
  if (!vehicle) return;
  // Read before SetTransform overwrites the frame; the orientation is rebuilt from directions and
  // would otherwise lose its scale.
  const float scale = std::sqrt(_frame.Orientation().AverageSquaredScale());
  const Matrix4P transform = vehicle->GetTransform();
  Matrix4P placed;
  Matrix3P orientation;
  orientation.SetDirectionAndUp(transform.Rotate(_dir), transform.Orientation().DirectionUp());
  orientation.SetUniformScale(scale);
  placed.SetOrientation(orientation);
  placed.SetPosition(transform.FastTransform(_pos));
  _frame.SetTransform(placed);
}

LSError AttachedOnVehicle::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(ar.SerializeRef("Entity", _vehicle, 1), "ar.SerializeRef(\"Entity\", _vehicle, 1)");
  PAR_CHECK_AS(::Serialize(ar, "pos", _pos, 1), "::Serialize(ar, \"pos\", _pos, 1)");
  const Vector3P dir = _dir;
  PAR_CHECK_AS(::Serialize(ar, "dir", _dir, 1), "::Serialize(ar, \"dir\", _dir, 1)");
  if (ar.IsLoading() && ar.GetPass() == 1) {
    // The direction is a unit vector; a zero one has no direction to keep.
    if (_dir.SquareSize() > 0) {
      _dir = _dir.Normalized();
    } else {
      LogReportLine("AttachedOnVehicle: zero direction loaded, kept the previous one");
      _dir = dir;
    }
  }
  // Waits for the second pass, when the vehicle reference can be resolved.
  if (ar.IsLoading() && ar.GetPass() == 2) UpdatePosition();
  return LSOK;
}
