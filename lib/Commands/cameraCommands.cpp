// The camera commands. Positions are read in the absolute form (GetAbsPos:
// [x, y, height above the surface] as a world position) or, for the
// relative commands, as an offset (GetRelPos: [x, y, z] to the engine's
// (x, z, y)). Commit, prepared commit and preload are the cameras' own
// operations (lib/Buildings/cameraVehicle.hpp, cameraConstruct.hpp).
#include "lib/Commands/cameraCommands.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "lib/Buildings/cameraConstruct.hpp"
#include "lib/Buildings/cameraVehicle.hpp"
#include "lib/CamEffects/cameraEffects.hpp"
#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldScriptState.hpp"

namespace {

// The field of view camSetFov keeps to.
constexpr float LeastFov = 0.01f, GreatestFov = 10.0f;
// camCreate warns outside this many landscape sizes around the map.
constexpr float StrangeBelow = -0.5f, StrangeAbove = 1.5f;
// preloadCamera: the share of the view distance preloaded, the least range,
// the time budget and the range factor of the landscape's preload.
constexpr float PreloadViewShare = 0.66f;
constexpr float PreloadLeastRange = 200.0f;
constexpr float PreloadTimeBudget = 0.008f;
constexpr float PreloadRangeFactor = 15.0f;
// A direction shorter than this (squared) has no heading.
constexpr float NoHeading = 1e-12f;

GameValue NoCameraResult() { return GameValue(); }

bool FiniteOperand(float value) { return std::isfinite(value); }
bool FiniteOperand(const Vector3P &v) { return FiniteOperand(v.X()) && FiniteOperand(v.Y()) && FiniteOperand(v.Z()); }

CameraHolder *CameraOf(const GameValue &value) { return AsCameraHolder(GetValueObject(value)); }

// A world position read in the absolute form, finite.
bool ReadWorldPosition(GameState *state, const GameValue &value, Vector3P &position) {
  return GetAbsPos(state, position, value) && FiniteOperand(position);
}

// An offset read in the relative form, finite.
bool ReadOffset(GameState *state, const GameValue &value, Vector3P &offset) {
  return GetRelPos(value, state, offset) && FiniteOperand(offset);
}

// [distance, blur]: exactly two numbers (DIM, expected 2, or TYPE); false
// also for numbers that are not finite.
bool ReadFocus(GameState *state, const GameValue &value, float &distance, float &blur) {
  const GameArrayType &array = value.GetArray();
  if (!CheckArraySize(state, array, 2)) return false;
  if (!CheckType(state, array[0], GameScalar) || !CheckType(state, array[1], GameScalar)) return false;
  distance = array[0].GetScalar();
  blur = array[1].GetScalar();
  return FiniteOperand(distance) && FiniteOperand(blur);
}

// The seconds of a commit or preload; false for a number that is not finite.
bool ReadSeconds(const GameValue &value, float &seconds) {
  seconds = value.GetScalar();
  return FiniteOperand(seconds);
}

// The heading of an orientation: its direction made horizontal, else its
// aside axis turned a quarter to the left; false when neither is
// horizontal enough to have one.
bool UprightHeading(const Matrix3P &orientation, Vector3P &heading) {
  const Vector3P direction = orientation.Direction();
  const Vector3P flat(direction.X(), 0.0f, direction.Z());
  if (flat.SquareSize() > NoHeading) {
    heading = flat.Normalized();
    return true;
  }
  // The aside axis of an upright frame is its direction turned a quarter to
  // the right: (x, z) -> (z, -x); back to the left gives the heading.
  const Vector3P aside = orientation.DirectionAside();
  const Vector3P flatAside(aside.X(), 0.0f, aside.Z());
  if (flatAside.SquareSize() > NoHeading) {
    const Vector3P unit = flatAside.Normalized();
    heading = Vector3P(-unit.Z(), 0.0f, unit.X());
    return true;
  }
  return false;
}

} // namespace

Vector3P CameraRelativePosition(const CameraHolder &camera, const Vector3P &offset) {
  const CameraTarget &target = camera.GetSetPars()._target;
  const Object *object = target.GetObject();
  if (!object) return target._pos + offset;
  Matrix3P upright = M3Identity;
  Vector3P heading;
  if (UprightHeading(object->GetTransform().Orientation(), heading)) upright.SetUpAndDirection(VUp, heading);
  return object->GetTransform().Position() + upright * offset;
}

// ---- creation ----

GameValue CamCreate(GameState *state, const GameValue &type, const GameValue &position) {
  const GameValue none = GameValueExt(static_cast<Object *>(nullptr));
  Vector3P pos;
  if (!ReadWorldPosition(state, position, pos) || !GWorld) return none;
  if (GLandscape) {
    const float size = float(GLandscape->GetLandRange()) * GLandscape->GetLandGrid();
    const auto outside = [size](float v) { return v < StrangeBelow * size || v > StrangeAbove * size; };
    if (outside(pos.X()) || outside(pos.Z()))
      LogReportLine("Strange camCreate, position %g,%g,%g", pos.X(), pos.Y(), pos.Z());
  }
  const RString name = type.GetString();
  Ref<Entity> entity = GWorld->NewNonAIVehicleWithID(name.Data() ? name.Data() : "", "", true);
  CameraHolder *camera = AsCameraHolder(entity.GetRef());
  // Another kind of entity is let go here: the last reference ends it.
  if (!camera) return none;
  camera->SetPosition(pos);
  GWorld->Animals().Add(camera);
  return GameValueExt(static_cast<Object *>(camera));
}

GameValue CamDestroy(GameState *, const GameValue &value) {
  if (CameraHolder *camera = CameraOf(value)) camera->SetDelete();
  return NoCameraResult();
}

// ---- state ----

GameValue CamCommitted(GameState *, const GameValue &value) {
  const CameraHolder *camera = CameraOf(value);
  return camera ? GameValue(camera->IsCommitted()) : NoCameraResult();
}

GameValue CamPreloaded(GameState *, const GameValue &value) {
  const CameraHolder *camera = CameraOf(value);
  return camera ? GameValue(camera->IsPreloaded()) : NoCameraResult();
}

// ---- the current set ----

GameValue CamSetPos(GameState *state, const GameValue &value, const GameValue &position) {
  Vector3P pos;
  if (!ReadWorldPosition(state, position, pos)) return NoCameraResult();
  if (CameraHolder *camera = CameraOf(value)) camera->SetPos(pos);
  return NoCameraResult();
}

GameValue CamSetRelPos(GameState *state, const GameValue &value, const GameValue &offsetValue) {
  Vector3P offset;
  if (!ReadOffset(state, offsetValue, offset)) return NoCameraResult();
  if (CameraHolder *camera = CameraOf(value)) camera->SetPos(CameraRelativePosition(*camera, offset));
  return NoCameraResult();
}

GameValue CamSetFOV(GameState *, const GameValue &value, const GameValue &fovValue) {
  CameraHolder *camera = CameraOf(value);
  if (!camera) return NoCameraResult();
  // Written so that NaN, which fails every comparison, takes the least
  // field of view instead of reaching the perspective.
  float fov = fovValue.GetScalar();
  if (!(fov >= LeastFov)) fov = LeastFov;
  if (fov > GreatestFov) fov = GreatestFov;
  camera->SetFov(fov);
  return NoCameraResult();
}

GameValue CamSetFocus(GameState *state, const GameValue &value, const GameValue &focus) {
  float distance = 0, blur = 0;
  if (!ReadFocus(state, focus, distance, blur)) return NoCameraResult();
  if (CameraHolder *camera = CameraOf(value)) camera->SetFocus(distance, blur);
  return NoCameraResult();
}

GameValue CamSetDir(GameState *, const GameValue &, const GameValue &) { return NoCameraResult(); }
GameValue CamSetDive(GameState *, const GameValue &, const GameValue &) { return NoCameraResult(); }
GameValue CamSetBank(GameState *, const GameValue &, const GameValue &) { return NoCameraResult(); }

GameValue CamSetTargetObj(GameState *, const GameValue &value, const GameValue &target) {
  if (CameraHolder *camera = CameraOf(value)) camera->SetTarget(GetValueObject(target));
  return NoCameraResult();
}

GameValue CamSetTargetVec(GameState *state, const GameValue &value, const GameValue &target) {
  Vector3P pos;
  if (!ReadWorldPosition(state, target, pos)) return NoCameraResult();
  if (CameraHolder *camera = CameraOf(value)) camera->SetTarget(pos);
  return NoCameraResult();
}

GameValue CamCommit(GameState *, const GameValue &value, const GameValue &secondsValue) {
  float seconds = 0;
  CameraHolder *camera = CameraOf(value);
  if (camera && ReadSeconds(secondsValue, seconds)) camera->Commit(seconds);
  return NoCameraResult();
}

// ---- the prepared set ----

GameValue CamPreparePos(GameState *state, const GameValue &value, const GameValue &position) {
  Vector3P pos;
  if (!ReadWorldPosition(state, position, pos)) return NoCameraResult();
  if (CameraHolder *camera = CameraOf(value)) camera->PreparePos(pos);
  return NoCameraResult();
}

GameValue CamPrepareRelPos(GameState *state, const GameValue &value, const GameValue &offsetValue) {
  Vector3P offset;
  if (!ReadOffset(state, offsetValue, offset)) return NoCameraResult();
  if (CameraHolder *camera = CameraOf(value)) camera->PreparePos(CameraRelativePosition(*camera, offset));
  return NoCameraResult();
}

GameValue CamPrepareFOV(GameState *, const GameValue &value, const GameValue &fovValue) {
  const float fov = fovValue.GetScalar();
  CameraHolder *camera = CameraOf(value);
  if (!camera || !FiniteOperand(fov)) return NoCameraResult();
  camera->PrepareFov(fov);
  // The current range follows the prepared field of view at once.
  camera->SetFovRange(fov, fov);
  return NoCameraResult();
}

GameValue CamPrepareFocus(GameState *state, const GameValue &value, const GameValue &focus) {
  float distance = 0, blur = 0;
  if (!ReadFocus(state, focus, distance, blur)) return NoCameraResult();
  if (CameraHolder *camera = CameraOf(value)) camera->PrepareFocus(distance, blur);
  return NoCameraResult();
}

GameValue CamPrepareDir(GameState *, const GameValue &, const GameValue &) { return NoCameraResult(); }
GameValue CamPrepareDive(GameState *, const GameValue &, const GameValue &) { return NoCameraResult(); }
GameValue CamPrepareBank(GameState *, const GameValue &, const GameValue &) { return NoCameraResult(); }

GameValue CamPrepareTargetObj(GameState *, const GameValue &value, const GameValue &target) {
  if (CameraHolder *camera = CameraOf(value)) camera->PrepareTarget(GetValueObject(target));
  return NoCameraResult();
}

GameValue CamPrepareTargetVec(GameState *state, const GameValue &value, const GameValue &target) {
  Vector3P pos;
  if (!ReadWorldPosition(state, target, pos)) return NoCameraResult();
  if (CameraHolder *camera = CameraOf(value)) camera->PrepareTarget(pos);
  return NoCameraResult();
}

GameValue CamCommitPrepared(GameState *, const GameValue &value, const GameValue &secondsValue) {
  float seconds = 0;
  CameraHolder *camera = CameraOf(value);
  if (camera && ReadSeconds(secondsValue, seconds)) camera->CommitPrepared(seconds);
  return NoCameraResult();
}

GameValue CamPreloadPrepared(GameState *, const GameValue &value, const GameValue &secondsValue) {
  float seconds = 0;
  CameraHolder *camera = CameraOf(value);
  if (camera && ReadSeconds(secondsValue, seconds)) camera->Preload(seconds);
  return NoCameraResult();
}

// ---- commands, the construction camera, views and effects ----

GameValue CamCommand(GameState *, const GameValue &value, const GameValue &text) {
  const RString command = text.GetString();
  if (CameraHolder *camera = CameraOf(value)) camera->Command(command.Data() ? command.Data() : "");
  return NoCameraResult();
}

GameValue CamConstructParams(GameState *state, const GameValue &value, const GameValue &params) {
  const GameArrayType &array = params.GetArray();
  if (!CheckArraySize(state, array, 3)) return NoCameraResult();
  if (!CheckType(state, array[1], GameScalar) || !CheckType(state, array[2], GameScalar)) return NoCameraResult();
  auto *camera = dynamic_cast<CameraContruct *>(CameraOf(value));
  const float radius = array[1].GetScalar(), maxHAL = array[2].GetScalar();
  if (!camera || !FiniteOperand(radius) || !FiniteOperand(maxHAL)) return NoCameraResult();
  // A centre that is not three finite numbers is left as it is.
  const GameArrayType &centre = array[0].GetArray();
  if (array[0].GetType() == GameArray && centre.Size() == 3) {
    bool numbers = true;
    for (int i = 0; i < 3; ++i) numbers = numbers && centre[i].GetType() == GameScalar;
    if (numbers) {
      const Vector3P at(centre[0].GetScalar(), centre[2].GetScalar(), centre[1].GetScalar());
      if (FiniteOperand(at)) camera->SetConstructCenter(at);
    }
  }
  camera->SetConstructLimits(radius, maxHAL);
  return NoCameraResult();
}

GameValue ObjSwitchCamera(GameState *, const GameValue &value, const GameValue &typeValue) {
  Object *object = GetValueObject(value);
  if (!object || !GWorld) return NoCameraResult();
  const RString name = typeValue.GetString();
  const int32_t type = GetEnumValue(CameraTypeNames, name.Data() ? name.Data() : "");
  if (type == EnumValueNotFound) return NoCameraResult();
  GWorld->SwitchCameraTo(object, type, true);
  return NoCameraResult();
}

GameValue ObjGetCamera(GameState *) {
  if (!GWorld) return GameValue(RString(""));
  const RStringB &name = GetEnumName(CameraTypeNames, GWorld->GetCameraTypeBlended());
  return GameValue(name.Data() ? RString(name.Data()) : RString(""));
}

GameValue ObjCameraEffect(GameState *state, const GameValue &value, const GameValue &effectValue) {
  Object *object = GetValueObject(value);
  if (!object) return NoCameraResult();
  const GameArrayType &array = effectValue.GetArray();
  if (!CheckArraySize(state, array, 2)) return NoCameraResult();
  if (!CheckType(state, array[0], GameString) || !CheckType(state, array[1], GameString)) return NoCameraResult();
  const RString positionName = array[1].GetString();
  const int32_t position = GetEnumValue(CamEffectPositionNames(), positionName.Data() ? positionName.Data() : "");
  if (position == EnumValueNotFound || !GWorld) return NoCameraResult();
  const bool infinite = AsCameraHolder(object) || GWorld->GetMode() == World::GModeIntro;
  const RString name = array[0].GetString();
  Ref<CameraEffect> effect = CreateCameraEffect(object, name.Data() ? name.Data() : "", position, infinite);
  GWorld->SetCameraEffect(effect);
  return NoCameraResult();
}

GameValue CamPreload(GameState *state, const GameValue &position) {
  Vector3P pos;
  if (!ReadWorldPosition(state, position, pos) || !GLandscape) return GameValue(false);
  float viewDistance = GViewDistance;
  if (GScene) viewDistance = std::min(viewDistance, GScene->GetViewDistance());
  const float range = std::max(PreloadViewShare * viewDistance, PreloadLeastRange);
  return GameValue(GLandscape->PreloadData(pos, range, PreloadTimeBudget, PreloadRangeFactor, nullptr, false,
                                           FLT_MAX, false, nullptr, -1.0f));
}
