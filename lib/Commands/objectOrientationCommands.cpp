#include "lib/Commands/objectOrientationCommands.hpp"

#include <cmath>

#include "El/Math/fastScalar.hpp"
#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Entities/entity.hpp"

namespace {

bool OrientationFinite(const Vector3P &v) { return std::isfinite(v.X()) && std::isfinite(v.Y()) && std::isfinite(v.Z()); }

// Vectors whose cross product is exactly zero (a zero vector included) give
// no frame. A component that is not finite would carry NaN into the frame
// and every transform after it, so such a pair gives none either.
bool NoFrame(const Vector3P &a, const Vector3P &b) {
  if (!OrientationFinite(a) || !OrientationFinite(b)) return true;
  const Vector3P c = a.CrossProduct(b);
  return c.X() == 0.0f && c.Y() == 0.0f && c.Z() == 0.0f;
}

// The entity that carries the object's orientation relative to its
// carrier; null when the object is not attached. Only entities attach.
Entity *AttachedEntity(Object *object) {
  return object->GetAttachedTo() ? dynamic_cast<Entity *>(object) : nullptr;
}

Matrix3P CurrentOrientation(Object *object) {
  if (Entity *attached = AttachedEntity(object)) return attached->GetAttachedTrans();
  return object->GetTransform().Orientation();
}

// Writes the relative orientation of an attached object (its carrier's
// step turns the world frame after it), else the object's own; then the
// object may simulate again.
void WriteOrientation(Object *object, const Matrix3P &orientation) {
  if (Entity *attached = AttachedEntity(object)) attached->SetAttachedTrans(orientation);
  else object->SetOrientation(orientation);
  object->Unfreeze();
}

} // namespace

GameValue ObjSetVectorUp(GameState *state, const GameValue &value, const GameValue &vector) {
  Object *object = GetValueObject(value);
  if (!object) return GameValue();
  Vector3P up;
  if (!GetValueVector(state, vector, up)) return GameValue();
  const Vector3P direction = CurrentOrientation(object).Direction();
  if (NoFrame(up, direction)) return GameValue();
  Matrix3P orientation;
  orientation.SetUpAndDirection(up, direction);
  WriteOrientation(object, orientation);
  return GameValue();
}

GameValue ObjSetVectorDir(GameState *state, const GameValue &value, const GameValue &vector) {
  Object *object = GetValueObject(value);
  if (!object) return GameValue();
  Vector3P direction;
  if (!GetValueVector(state, vector, direction)) return GameValue();
  if (!OrientationFinite(direction)) return GameValue();
  // The object's own orientation, also for an attached object.
  const Matrix3P current = object->GetTransform().Orientation();
  const Vector3P c = current.Direction(), u = current.DirectionUp();
  // The up vector turns about the vertical by as much as the heading does
  // from the current direction to the new one.
  const float t = -AngleDifference(std::atan2(direction.X(), direction.Z()), std::atan2(c.X(), c.Z()));
  const float cosT = std::cos(t), sinT = std::sin(t);
  const Vector3P up(cosT * u.X() - sinT * u.Z(), u.Y(), sinT * u.X() + cosT * u.Z());
  if (NoFrame(direction, up)) return GameValue();
  Matrix3P orientation;
  orientation.SetUpAndDirection(up, direction);
  object->SetOrientation(orientation);
  object->Unfreeze();
  return GameValue();
}

GameValue ObjSetVectorDirectionAndUp(GameState *state, const GameValue &value, const GameValue &vectors) {
  Object *object = GetValueObject(value);
  if (!object) return GameValue();
  const GameArrayType &array = vectors.GetArray();
  if (!CheckArraySize(state, array, 2)) return GameValue();
  if (!CheckType(state, array[0], GameArray) || !CheckType(state, array[1], GameArray)) return GameValue();
  Vector3P direction, up;
  if (!GetValueVector(state, array[0], direction) || !GetValueVector(state, array[1], up)) return GameValue();
  if (NoFrame(direction, up)) return GameValue();
  Matrix3P orientation;
  orientation.SetDirectionAndUp(direction, up);
  WriteOrientation(object, orientation);
  return GameValue();
}
