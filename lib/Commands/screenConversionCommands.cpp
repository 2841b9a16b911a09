/*
 * Converts points between camera, screen, map and world space for scripts, and places the mouse
 * pointer. Operands made of plain numbers pass through one shared reader, world positions through
 * GetValueWorldPosition. The camera conversions work with the scene camera and the engine's 2D
 * area, the map conversions with the map control itself. Internally Y is the height, so world
 * results are reordered to put Z second and the height last.
 */
#include "lib/Commands/screenConversionCommands.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "El/Math/scalarHelpers.hpp"
#include "Es/Platform/systemCursor.hpp"
#include "lib/Commands/gameSharedOperations.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/uiDisplays.hpp"

namespace {

// A ray end that lies this far above the surface met nothing.
constexpr float ScrHitTolerance = 0.1f;

// Exactly count finite numbers: DIM (found, count) and TYPE (SCALAR
// expected) are reported; a NaN or an infinity (from a script's arithmetic)
// is refused silently.
bool ScrReadNumbers(GameState *state, const GameValue &value, int count, float *numbers) {
  const GameArrayType &array = value.GetArray();
  if (!CheckArraySize(state, array, count)) return false;
  for (int i = 0; i < count; ++i)
    if (!CheckType(state, array[i], GameScalar)) return false;
  // The numbers are stored in a second pass, once all types are known to be right. A value that is
  // not finite can leave earlier elements written, so callers must not use them after false.
  for (int i = 0; i < count; ++i) {
    numbers[i] = array[i].GetScalar();
    if (!std::isfinite(numbers[i])) return false;
  }
  return true;
}

Camera *ScrSceneCamera() { return GScene ? GScene->GetCamera() : nullptr; }

// The screen fractions of a UI point: the 2D area's left + (right - left) x,
// and the same with top and bottom.
EngineViewSettings ScrViewSettings() { return GEngine ? GEngine->GetViewSettings() : EngineViewSettings{}; }

// With a 2D area from 0.1 to 0.9, x = 0.25 gives 0.1 + 0.8 * 0.25 = 0.3. Points outside 0 .. 1 are
// not clamped.
Point2DFloat ScrScreenFraction(float x, float y) {
  const EngineViewSettings view = ScrViewSettings();
  return {view.uiTopLeftX + (view.uiBottomRightX - view.uiTopLeftX) * x,
          view.uiTopLeftY + (view.uiBottomRightY - view.uiTopLeftY) * y};
}

// Null for a control of another kind and for a value without a control, since dynamic_cast passes
// null through.
CStaticMap *ScrMap(const GameValue &value) { return dynamic_cast<CStaticMap *>(GetValueControl(value)); }

} // namespace

GameValue PosCameraToWorld(GameState *state, const GameValue &point) {
  float p[3];
  if (!ScrReadNumbers(state, point, 3, p)) return ScriptNumbers({0, 0, 0});
  const Camera *camera = ScrSceneCamera();
  if (!camera) return ScriptNumbers({0, 0, 0});
  const Matrix3P &orientation = camera->Orientation();
  // The three numbers scale the camera's own axes, so [0, 0, 10] is the point ten units straight
  // ahead of it.
  const Vector3P w = orientation.DirectionAside() * p[0] + orientation.DirectionUp() * p[1] +
                     orientation.Direction() * p[2] + camera->Position();
  // The surface is taken below the new point, not below the camera. Without a landscape the world
  // height is returned as it is.
  const float surface = GLandscape ? GLandscape->SurfaceYAboveWaterExt(w.X(), w.Z()) : 0;
  return ScriptNumbers({w.X(), w.Z(), w.Y() - surface});
}

GameValue ScreenToWorld(GameState *state, const GameValue &point) {
  float p[2];
  const Camera *camera = ScrSceneCamera();
  // The reader stands first, so a wrong operand is reported even when there is no camera or
  // landscape.
  if (!ScrReadNumbers(state, point, 2, p) || !camera || !GLandscape) return GameValue(GameArrayType());
  const Point2DFloat s = ScrScreenFraction(p[0], p[1]);
  // Fractions from 0 to 1 become -1 to 1 and are scaled by the view's half extents at depth 1. Y
  // is negated because it grows downward on the screen. The middle, (0.5, 0.5), gives (0, 0, 1),
  // straight ahead.
  Vector3P ray((2 * s.x - 1) * camera->Left(), -(2 * s.y - 1) * camera->Top(), 1);
  ray.Normalize();
  const Vector3P direction = camera->Orientation() * ray;
  // The landscape walks a ray of the largest length only as far as the view
  // reaches; a view that met neither the ground nor the sea (the sky) ends
  // in the air there, above both.
  Vector3P hit;
  GLandscape->IntersectWithGroundOrSeaPos(hit, camera->Position(), direction, 0, FLT_MAX);
  const float surface = std::max(GLandscape->SurfaceYAboveWaterExt(hit.X(), hit.Z()), GLandscape->GetSeaLevel());
  // The negated comparison also catches a NaN height, which a plain "greater than" test would let
  // through as a hit.
  if (!(hit.Y() - surface <= ScrHitTolerance)) return GameValue(GameArrayType());
  return ScriptNumbers({hit.X(), hit.Z(), 0});
}

GameValue MapPosScreenToWorld(GameState *state, const GameValue &map, const GameValue &point) {
  const CStaticMap *control = ScrMap(map);
  float p[2];
  if (!control || !ScrReadNumbers(state, point, 2, p)) return ScriptNumbers({0, 0, 0});
  const Vector3P world = control->ScreenToWorld({p[0], p[1]});
  return ScriptNumbers({world.X(), world.Z(), 0});
}

GameValue UIMapScreenToWorld(GameState *state, const GameValue &map, const GameValue &point) {
  const CStaticMap *control = ScrMap(map);
  float p[2];
  if (!control || !ScrReadNumbers(state, point, 2, p)) return ScriptNumbers({0, 0});
  const Vector3P world = control->ScreenToWorld({p[0], p[1]});
  return ScriptNumbers({world.X(), world.Z()});
}

namespace {

GameValue ScrMapPoint(GameState *state, const GameValue &map, const GameValue &position) {
  const CStaticMap *control = ScrMap(map);
  Vector3P world;
  if (!control || !GetValueWorldPosition(state, world, position)) return ScriptNumbers({0, 0});
  const Point2DFloat point = control->WorldToScreen(world);
  return ScriptNumbers({point.x, point.y});
}

} // namespace

GameValue MapPosWorldToScreen(GameState *state, const GameValue &map, const GameValue &position) {
  return ScrMapPoint(state, map, position);
}

GameValue UIMapWorldToScreen(GameState *, const GameValue &map, const GameValue &position) {
  // Errors are reported through the state, so passing null reads the position silently.
  return ScrMapPoint(nullptr, map, position);
}

GameValue WorldToScreen(GameState *, const GameValue &position) {
  Vector3P world;
  const Camera *camera = ScrSceneCamera();
  if (!GetValueWorldPosition(nullptr, world, position) || !camera) return GameValue(GameArrayType());
  Matrix4P toCamera;
  camera->GetInvTransform(toCamera);
  // In camera space X points right, Y up and Z is the depth along the view.
  const Vector3P c = toCamera.FastTransform(world);
  // Behind the camera, and a point that is not a number, have no place on
  // the screen.
  if (!(c.Z() > 0)) return GameValue(GameArrayType());
  // This reverses the ray of ScreenToWorld: divide by the depth, scale to -1 .. 1, then shift to 0
  // .. 1. With InvLeft 1, a point at X = 1 and Z = 2 gives (1 + 0.5) * 0.5 = 0.75.
  const float sx = (1 + c.X() / c.Z() * camera->InvLeft()) * 0.5f;
  const float sy = (1 - c.Y() / c.Z() * camera->InvTop()) * 0.5f;
  const EngineViewSettings view = ScrViewSettings();
  // The inverse of ScrScreenFraction: with an area from 0.1 to 0.9, sx = 0.3 gives 0.2 / 0.8 =
  // 0.25.
  return ScriptNumbers({(sx - view.uiTopLeftX) / (view.uiBottomRightX - view.uiTopLeftX),
                        (sy - view.uiTopLeftY) / (view.uiBottomRightY - view.uiTopLeftY)});
}

GameValue SetMousePosition(GameState *state, const GameValue &point) {
  float p[2];
  if (!ScrReadNumbers(state, point, 2, p)) return GameValue();
  // The input cursor runs from -1 to 1, so 0.5 becomes 0, the middle. It is set before the engine
  // test and so moves even without an engine.
  GInput().cursorX = 2 * p[0] - 1;
  GInput().cursorY = 2 * p[1] - 1;
  if (!GEngine) return GameValue();
  const Point2DFloat s = ScrScreenFraction(p[0], p[1]);
  int x = RoundToInt(float(GEngine->Width()) * s.x);
  int y = RoundToInt(float(GEngine->Height()) * s.y);
  // The engine's cursor takes the screen fractions; the calls below need the pixels.
  GEngine->SetCursorPosition(s.x, s.y);
  if (GEngine->IsWindowed()) {
    // Changes x and y in place from client to desktop coordinates, so it must come before the
    // system cursor is set.
    Platform::MainWindowClientToScreen(x, y);
    Platform::SetSystemCursorPosition(x, y);
  } else {
    x += GEngine->GetScreenOffsetX();
    y += GEngine->GetScreenOffsetY();
    Platform::SetSystemCursorPosition(x, y);
    GEngine->SetMousePos(x, y);
  }
  return GameValue();
}
