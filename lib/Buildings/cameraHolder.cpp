#include "lib/Buildings/cameraHolder.hpp"

#include <cmath>

#include "Es/Strings/crt.hpp"
#include "lib/Landscape/landscape.hpp"

const ObjectClassToken CameraHolderClassToken{"CameraHolder"};

namespace CameraTime {

int32_t After(int32_t now, float seconds) {
  // A script may give any number: the sum is formed in double, where it
  // cannot overflow, and only then brought into the range of a time.
  const double time = double(now) + std::nearbyint(double(seconds * 1000.0f));
  if (std::isnan(time) || time >= double(Largest)) return Largest;
  if (time <= double(SmallestButOne)) return SmallestButOne;
  return int32_t(time);
}

} // namespace CameraTime

// ---- the target ----

Vector3P CameraTarget::GetPoint() const {
  if (Object *object = GetObject()) return object->GetPosition();
  return _pos;
}

void CameraTarget::SetPosition(const Vector3P &position) {
  _target = SoftLink<Object>();
  _pos = position;
}

void CameraTarget::SetObject(Object *object) {
  _target = SoftLink<Object>(object);
  _pos = VZero;
}

// ---- the holder ----

CameraHolder::CameraHolder(EntityType *type)
    : Entity(type ? type->GetShape() : nullptr, type,
             GLandscape ? GLandscape->NextVehicleCreateId() : CreateObjectId{}) {}

bool CameraHolder::IsKindOf(const ObjectClassToken &token) const {
  return &token == &CameraHolderClassToken || Entity::IsKindOf(token);
}

CameraHolder *AsCameraHolder(Object *object) {
  return object && object->IsKindOf(CameraHolderClassToken) ? static_cast<CameraHolder *>(object) : nullptr;
}

void CameraHolder::SetPos(const Vector3P &position) {
  _setPars._camPos = position;
  _set._camPos = true;
}

void CameraHolder::SetFov(float fov) {
  _setPars._camFov = fov;
  _set._camFov = true;
  SetFovRange(fov, fov);
}

void CameraHolder::SetFovRange(float minFov, float maxFov) {
  _setPars._camFovMin = minFov;
  _setPars._camFovMax = maxFov;
  _set._camFovMinMax = true;
}

void CameraHolder::SetFocus(float distance, float blur) {
  _setPars._camFocusDistance = distance;
  _setPars._camFocusBlur = blur;
  _set._focus = true;
}

void CameraHolder::SetTarget(const Vector3P &position) {
  _setPars._target.SetPosition(position);
  _set._target = true;
}

void CameraHolder::SetTarget(Object *object) {
  _setPars._target.SetObject(object);
  _set._target = true;
}

void CameraHolder::PreparePos(const Vector3P &position) {
  _preparedPars._camPos = position;
  _prep._camPos = true;
}

void CameraHolder::PrepareFov(float fov) {
  _preparedPars._camFov = fov;
  _prep._camFov = true;
  PrepareFovRange(fov, fov);
}

void CameraHolder::PrepareFovRange(float minFov, float maxFov) {
  _preparedPars._camFovMin = minFov;
  _preparedPars._camFovMax = maxFov;
  _prep._camFovMinMax = true;
}

void CameraHolder::PrepareFocus(float distance, float blur) {
  _preparedPars._camFocusDistance = distance;
  _preparedPars._camFocusBlur = blur;
  _prep._focus = true;
}

void CameraHolder::PrepareTarget(const Vector3P &position) {
  _preparedPars._target.SetPosition(position);
  _prep._target = true;
}

void CameraHolder::PrepareTarget(Object *object) {
  _preparedPars._target.SetObject(object);
  _prep._target = true;
}

void CameraHolder::Command(const char *text) {
  if (!text) return;
  if (stricmp(text, "manual on") == 0)
    SetManual(true);
  else if (stricmp(text, "manual off") == 0)
    SetManual(false);
}

void CameraHolder::SetAngle(float degrees) { _angle = degrees * (3.14159265f / 180.0f); }

void CameraHolder::CopyPreparedPosition() {
  if (!_prep._camPos) return;
  _setPars._camPos = _preparedPars._camPos;
  _set._camPos = true;
  _prep._camPos = false;
}

void CameraHolder::CopyPreparedFov() {
  if (!_prep._camFov) return;
  _setPars._camFov = _preparedPars._camFov;
  _set._camFov = true;
  _prep._camFov = false;
}

void CameraHolder::CopyPreparedTarget() {
  if (!_prep._target) return;
  _setPars._target = _preparedPars._target;
  _set._target = true;
  _prep._target = false;
}

void CameraHolder::CopyPreparedFovRange() {
  if (!_prep._camFovMinMax) return;
  _setPars._camFovMin = _preparedPars._camFovMin;
  _setPars._camFovMax = _preparedPars._camFovMax;
  _set._camFovMinMax = true;
  _prep._camFovMinMax = false;
}

void CameraHolder::CopyPreparedFocus() {
  if (!_prep._focus) return;
  _setPars._camFocusDistance = _preparedPars._camFocusDistance;
  _setPars._camFocusBlur = _preparedPars._camFocusBlur;
  _set._focus = true;
  _prep._focus = false;
}

float CameraSurfaceY(float x, float z) { return GLandscape ? GLandscape->SurfaceYAboveWater(x, z) : 0.0f; }
