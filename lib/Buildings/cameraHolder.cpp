/*
 * Keeps the parameters that scripts give a camera, and saves and loads them; the movement itself
 * is left to derived cameras, as Commit is pure virtual here. There are two parallel stores, one
 * filled by the Set calls and one by the Prepare calls, each with flags that tell which values
 * have been given. A value and its flag are written together, and a flag stays raised until a
 * commit uses it up. A derived camera calls the CopyPrepared helpers to move the flagged values
 * from the prepared store to the set one before it commits.
 */
#include "lib/Buildings/cameraHolder.hpp"

#include <cmath>

#include "El/ParamArchive/paramArchiveMath.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Landscape/landscape.hpp"

const ObjectClassToken CameraHolderClassToken{"CameraHolder"};

namespace {

// The statements a failed transfer reports.
namespace CameraSaveStatement {
constexpr const char *Base = "base::Serialize(ar)";
constexpr const char *Manual = "ar.Serialize(\"manual\", _manual, 1, false)";
constexpr const char *SetPars = "ar.Serialize(\"setPars\",_setPars,1)";
constexpr const char *PreparedPars = "ar.Serialize(\"preparedPars\",_preparedPars,1)";
constexpr const char *Set = "ar.Serialize(\"set\",_set,1)";
constexpr const char *Prep = "ar.Serialize(\"prep\",_prep,1)";
constexpr const char *CamPos = "::Serialize(ar, \"camPos\", _camPos, 1, VZero )";
constexpr const char *CamFov = "ar.Serialize(\"camFov\", _camFov, 1, 0 )";
constexpr const char *CamFovMin = "ar.Serialize(\"camFovMin\", _camFovMin, 1, 0 )";
constexpr const char *CamFovMax = "ar.Serialize(\"camFovMax\", _camFovMax, 1, 0 )";
constexpr const char *CamFocusDistance = "ar.Serialize(\"camFocusDistance\", _camFocusDistance, 1, -1 )";
constexpr const char *CamFocusBlur = "ar.Serialize(\"camFocusBlur\", _camFocusBlur, 1, 1 )";
constexpr const char *SetCamPos = "ar.Serialize(\"camPos\", _camPos, 1, false )";
constexpr const char *SetCamFov = "ar.Serialize(\"camFov\", _camFov, 1, false )";
constexpr const char *SetCamFovMinMax = "ar.Serialize(\"camFovMinMax\", _camFovMinMax, 1, false )";
constexpr const char *SetFocus = "ar.Serialize(\"camFocus\", _focus, 1, false )";
constexpr const char *Target = "ar.SerializeRef(\"target\", _target, 1 )";
constexpr const char *Pos = "::Serialize(ar, \"pos\", _pos, 1, VZero )";
} // namespace CameraSaveStatement

} // namespace

// ---- the target ----

LSError CameraTarget::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(ar.SerializeRef("target", _target, 1), CameraSaveStatement::Target);
  PAR_CHECK_AS(::Serialize(ar, "pos", _pos, 1, VZero), CameraSaveStatement::Pos);
  return LSOK;
}

Vector3P CameraTarget::GetPoint() const {
  // The link is asked anew on each call, so a moving object is followed. Once the object is gone
  // the answer is _pos, which SetObject left at zero.
  if (Object *object = GetObject()) return object->GetPosition();
  return _pos;
}

void CameraTarget::SetPosition(const Vector3P &position) {
  // The link has to be emptied here, because GetPoint prefers an object to the stored position.
  _target = SoftLink<Object>();
  _pos = position;
}

void CameraTarget::SetObject(Object *object) {
  _target = SoftLink<Object>(object);
  // With a zero position the target counts as empty once its object is gone. A position left from
  // an earlier call would be looked at instead.
  _pos = VZero;
}

// ---- the holder ----

CameraHolder::CameraHolder(EntityType *type)
    : Entity(type ? type->GetShape() : nullptr, type,
             GLandscape ? GLandscape->NextVehicleCreateId() : CreateObjectId{}) {}

// Tokens are compared by address and not by their text, so a class is known by its one global
// token. Any other token is handed up to the base class.
bool CameraHolder::IsKindOf(const ObjectClassToken &token) const {
  return &token == &CameraHolderClassToken || Entity::IsKindOf(token);
}

CameraHolder *AsCameraHolder(Object *object) {
  // The token test has to come first, since static_cast checks nothing by itself. Derived cameras
  // pass it too when their IsKindOf hands the token on to this class.
  return object && object->IsKindOf(CameraHolderClassToken) ? static_cast<CameraHolder *>(object) : nullptr;
}

LSError CameraHolder::Pars::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(::Serialize(ar, "camPos", _camPos, 1, VZero), CameraSaveStatement::CamPos);
  PAR_CHECK_AS(ar.Serialize("camFov", _camFov, 1, 0.0f), CameraSaveStatement::CamFov);
  PAR_CHECK_AS(ar.Serialize("camFovMin", _camFovMin, 1, 0.0f), CameraSaveStatement::CamFovMin);
  PAR_CHECK_AS(ar.Serialize("camFovMax", _camFovMax, 1, 0.0f), CameraSaveStatement::CamFovMax);
  PAR_CHECK_AS(ar.Serialize("camFocusDistance", _camFocusDistance, 1, -1.0f), CameraSaveStatement::CamFocusDistance);
  PAR_CHECK_AS(ar.Serialize("camFocusBlur", _camFocusBlur, 1, 1.0f), CameraSaveStatement::CamFocusBlur);
  return LSOK;
}

LSError CameraHolder::Set::Serialize(ParamArchive &ar) {
  // The keys camPos and camFov are used by Pars as well. CameraHolder::Serialize keeps the two
  // apart by giving flags and values different entry names.
  PAR_CHECK_AS(ar.Serialize("camPos", _camPos, 1, false), CameraSaveStatement::SetCamPos);
  PAR_CHECK_AS(ar.Serialize("camFov", _camFov, 1, false), CameraSaveStatement::SetCamFov);
  PAR_CHECK_AS(ar.Serialize("camFovMinMax", _camFovMinMax, 1, false), CameraSaveStatement::SetCamFovMinMax);
  PAR_CHECK_AS(ar.Serialize("camFocus", _focus, 1, false), CameraSaveStatement::SetFocus);
  return LSOK;
}

LSError CameraHolder::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Entity::Serialize(ar), CameraSaveStatement::Base);
  PAR_CHECK_AS(ar.Serialize("manual", _manual, 1, false), CameraSaveStatement::Manual);
  PAR_CHECK_AS(ar.SerializeObject("setPars", _setPars, 1), CameraSaveStatement::SetPars);
  PAR_CHECK_AS(ar.SerializeObject("preparedPars", _preparedPars, 1), CameraSaveStatement::PreparedPars);
  PAR_CHECK_AS(ar.SerializeObject("set", _set, 1), CameraSaveStatement::Set);
  PAR_CHECK_AS(ar.SerializeObject("prep", _prep, 1), CameraSaveStatement::Prep);
  return LSOK;
}

void CameraHolder::SetPos(const Vector3P &position) {
  _setPars._camPos = position;
  // Several calls before a commit leave one raised flag and the last position given.
  _set._camPos = true;
}

void CameraHolder::SetFov(float fov) {
  _setPars._camFov = fov;
  _set._camFov = true;
  // A single fov is a range of no width: SetFov(0.5) gives 0.5 to 0.5. A wider range must
  // therefore be set after the fov, as this call overwrites an earlier one.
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
  // Both overloads write the same target and raise the same flag, so the later call wins,
  // whichever kind it is.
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
  // The comparison below needs a text, so null is turned away first.
  if (!text) return;
  if (stricmp(text, "manual on") == 0)
    SetManual(true);
  else if (stricmp(text, "manual off") == 0)
    SetManual(false);
}

void CameraHolder::SetAngle(float degrees) { _angle = degrees * (3.14159265f / 180.0f); }

void CameraHolder::CopyPreparedPosition() {
  // Without the flag the set store is left alone, so a position given by SetPos still takes part
  // in the same commit.
  if (!_prep._camPos) return;
  _setPars._camPos = _preparedPars._camPos;
  _set._camPos = true;
  // Lowering the flag keeps a second CommitPrepared from applying the same position again. The
  // value itself stays in _preparedPars.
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
  // PrepareFov raises this flag too, so a prepared fov of 0.5 passes through here as the range 0.5
  // to 0.5.
  if (!_prep._camFovMinMax) return;
  _setPars._camFovMin = _preparedPars._camFovMin;
  _setPars._camFovMax = _preparedPars._camFovMax;
  _set._camFovMinMax = true;
  _prep._camFovMinMax = false;
}

void CameraHolder::CopyPreparedFocus() {
  // Distance and blur share one flag and so are handed over as a pair.
  if (!_prep._focus) return;
  _setPars._camFocusDistance = _preparedPars._camFocusDistance;
  _setPars._camFocusBlur = _preparedPars._camFocusBlur;
  _set._focus = true;
  _prep._focus = false;
}

float CameraSurfaceY(float x, float z) { return GLandscape ? GLandscape->SurfaceYAboveWater(x, z) : 0.0f; }
