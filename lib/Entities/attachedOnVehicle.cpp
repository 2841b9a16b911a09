#include "lib/Entities/attachedOnVehicle.hpp"

#include <cmath>

#include "lib/World/world.hpp"

AttachedOnVehicle::AttachedOnVehicle(FrameBase &frame, Object *vehicle, const Vector3P &position,
                                     const Vector3P &direction)
    : _frame(frame), _vehicle(vehicle), _pos(position), _dir(direction.Normalized()) {
  _world = GWorld;
  if (_world) _world->AddAttachedOnVehicle(this);
}

AttachedOnVehicle::~AttachedOnVehicle() { Detach(); }

void AttachedOnVehicle::Detach() {
  if (_world) _world->RemoveAttachedOnVehicle(this);
  _world = nullptr;
  _vehicle = SoftLink<Object>();
}

void AttachedOnVehicle::UpdatePosition() {
  const Object *vehicle = _vehicle.GetLink();
  if (!vehicle) return;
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
