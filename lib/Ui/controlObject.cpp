// The 3D control object: mapping between UI points and camera space, the
// object built from its resource class, its drawing, the hit test on the
// model's geometry and the depth-correct drag.
#include "lib/Ui/controlObject.hpp"

#include <cinttypes>
#include <cstdint>
#include <utility>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/controlDrawing.hpp"

namespace {

// Without an engine the default settings stand in, so the mappings below still work with the
// defaults of that type.
EngineViewSettings CtrObjectView() { return GEngine ? GEngine->GetViewSettings() : EngineViewSettings(); }

// The three numbers of an array key; false for a missing key or another
// size.
bool CtrObjectReadVector(const ParamEntry &cls, const char *name, Vector3P &out) {
  // On failure out is left untouched, so a caller can preset it with the value to use when the key
  // is missing.
  ParamEntryPtr entry = ControlValueEntry(cls, name);
  if (!entry || !entry->IsArray() || entry->GetSize() != 3) return false;
  out = Vector3P((*entry)[0].GetFloat(), (*entry)[1].GetFloat(), (*entry)[2].GetFloat());
  return true;
}

// The debug line of a drag with the object's name and address; the
// address is printed pointer-wide.
void CtrObjectDragLine(const char *what, const ControlObject &object) {
  const RString name = object.GetDebugName();
  LogDebugLine("%s moving %s (0x%" PRIxPTR ")", what, name.Data() ? name.Data() : "",
               reinterpret_cast<uintptr_t>(&object));
}

} // namespace

// The UI point is first placed in the engine's UI area, then measured from the screen centre and
// widened in proportion to the depth; y changes sign because UI y grows downward. With a UI area
// of 0..1 and fovLeft 1, x = 0.75 at z = 2 gives X = 0.25 * 0.5 * 1 * 2 = 0.25.
Vector3P ScreenToCamera(float x, float y, float z) {
  const EngineViewSettings view = CtrObjectView();
  const float sx = view.uiTopLeftX + (view.uiBottomRightX - view.uiTopLeftX) * x;
  const float sy = view.uiTopLeftY + (view.uiBottomRightY - view.uiTopLeftY) * y;
  return Vector3P((sx - 0.5f) * UIDepthFactor * view.fovLeft * z, (0.5f - sy) * UIDepthFactor * view.fovTop * z, z);
}

// The inverse of ScreenToCamera for x and y: X = 0.25 at z = 2 gives 0.25 / 2 / 1 / 0.5 + 0.5 =
// 0.75 again. The third component is the class depth, here 1, so it must be divided by
// UIDepthFactor before it goes back into ScreenToCamera.
Vector3P CameraToScreen(const Vector3P &point) {
  // The division by Z below needs a point in front of the camera.
  if (point.Z() <= 0) return Vector3P(0, 0, 0);
  const EngineViewSettings view = CtrObjectView();
  const float ux = (point.X() / point.Z() / view.fovLeft / UIDepthFactor + 0.5f - view.uiTopLeftX) /
                   (view.uiBottomRightX - view.uiTopLeftX);
  const float uy = (0.5f - point.Y() / point.Z() / view.fovTop / UIDepthFactor - view.uiTopLeftY) /
                   (view.uiBottomRightY - view.uiTopLeftY);
  return Vector3P(ux, uy, point.Z() * UIDepthFactor);
}

// ---- construction ----

ControlObject::ControlObject(LODShapeWithShadow *shape, int32_t type, int32_t idc)
    : Object(shape, CreateObjectId{}), _interface(std::make_unique<Interface>(this, type, idc)) {}

namespace {
// A class without a model name gives an object with no shape; drawing and the readiness test below
// both accept that.
Ref<LODShapeWithShadow> CtrObjectModel(const ParamEntry &cls) {
  const RString name = ControlReadText(cls, "model");
  if (name.IsEmpty()) return Ref<LODShapeWithShadow>();
  return GShapes().New(NormalizeModelName(name).Data());
}
} // namespace

// The face is made before the object itself is constructed, so its constructor may store the owner
// pointer but not call through it.
ControlObject::ControlObject(ControlsContainer *parent, int32_t idc, const ParamEntry &cls, int32_t type)
    : ControlObject(parent, idc, cls, std::make_unique<Interface>(this, type, idc)) {}

ControlObject::ControlObject(ControlsContainer *parent, int32_t idc, const ParamEntry &cls,
                             std::unique_ptr<Interface> face)
    : Object(CtrObjectModel(cls).GetRef(), CreateObjectId{}), _interface(std::move(face)) {
  // The parent has to be known before a derived constructor body runs: the surface areas create
  // their controls through it.
  SetParent(parent);
  _interface->LoadKeys(cls);
  _position = ReadPosition(cls, "position", "x", "y", "z");
  // These defaults, facing along +z with y up, survive when a key is missing or is not an array of
  // three.
  Vector3P direction(0, 0, 1), up(0, 1, 0);
  (void)CtrObjectReadVector(cls, "direction", direction);
  (void)CtrObjectReadVector(cls, "up", up);
  // Models keep their size relative to the height of the UI area.
  const EngineViewSettings view = CtrObjectView();
  // A scale of 1 on a UI area 0.8 high gives a model scale of 0.8.
  const float scale = ControlReadFloat(cls, "scale", 1.0f) * (view.uiBottomRightY - view.uiTopLeftY);
  Matrix3P orientation;
  orientation.SetDirectionAndUp(direction, up);
  orientation.SetUniformScale(scale);
  SetOrientation(orientation);
  SetPosition(_position);
  if (ParamEntryPtr wait = ControlValueEntry(cls, "waitForLoad"); wait && !wait->IsArray())
    _waitForLoad = wait->GetBool();
}

Vector3P ControlObject::ReadPosition(const ParamEntry &cls, const char *arrayName, const char *xName,
                                     const char *yName, const char *zName) {
  // Both forms divide the class depth by UIDepthFactor, so a class depth of 1 becomes camera depth
  // 2. The array's x and y are taken as camera units, while the separate numbers go through the UI
  // area and the fields of view.
  Vector3P direct;
  if (CtrObjectReadVector(cls, arrayName, direct)) return Vector3P(direct.X(), direct.Y(), direct.Z() / UIDepthFactor);
  const float x = ControlReadFloat(cls, xName), y = ControlReadFloat(cls, yName), z = ControlReadFloat(cls, zName);
  return ScreenToCamera(x, y, z / UIDepthFactor);
}

// ---- drawing ----

bool ControlObject::IsReadyToDraw() const {
  LODShapeWithShadow *model = GetShape();
  // With no model there is nothing to wait for, so the object counts as ready.
  if (!model || model->NLevels() == 0) return true;
  // The level must be loaded before it is locked and its textures are asked for.
  if (!model->CheckLevelLoaded(0, true)) return false;
  ShapeUsedLock lock(model, 0);
  Shape *level = lock.GetShape();
  return level && level->AreTexturesReady(0);
}

void ControlObject::DrawUI(float alpha) {
  LODShapeWithShadow *model = GetShape();
  if (!model || model->NLevels() == 0 || !GEngine || !GEngine->CanDraw()) return;
  // The whole model fades with alpha.
  GEngine->SetInstanceInfo(-1, Color(1, 1, 1, alpha), 1.0f, true);
  const Matrix4P frame = Transform();
  Draw(-1, 0, 63, DefaultDrawParameters, ObjectDrawInfo(), 0.1f, frame, nullptr);
}

// ---- the hit test and dragging ----

bool ControlObject::IsInside(float x, float y) const {
  // The test follows the segment from the camera through the UI point to HitDepth, so geometry
  // beyond that depth is not hit. On a miss _grabPoint keeps its former value.
  CollisionBuffer hits;
  // The intersection routines take the object as the one they test.
  const_cast<ControlObject *>(this)->Intersect(hits, Vector3P(0, 0, 0), ScreenToCamera(x, y, HitDepth), 0,
                                                HitGeometry);
  if (hits.Size() == 0) return false;
  const CollisionInfo &hit = hits[0];
  const Object *struck = hit.object ? hit.object.GetRef() : this;
  Matrix4P inverse;
  // The object's orientation carries the model scale, so the inverse has to undo scaling as well
  // to reach model coordinates.
  inverse.SetInverseScaled(struck->Transform());
  _grabPoint = inverse.FastTransform(hit.pos);
  return true;
}

void ControlObject::OnLButtonDown(float x, float y) {
  // This relies on an earlier successful IsInside to have set _grabPoint. The product is the
  // camera-space offset from the object's position to the grabbed point, scale included.
  _anchorOffset = Orientation() * _grabPoint;
  _moving = true;
  CtrObjectDragLine("Start", *this);
}

void ControlObject::OnLButtonUp(float x, float y) {
  _moving = false;
  CtrObjectDragLine("Stop", *this);
}

Vector3P ControlObject::DragTo(float x, float y, const Vector3P &from) {
  // The grabbed point keeps its depth.
  const Vector3P p = ScreenToCamera(x, y, _anchorOffset.Z() + Position().Z());
  // Subtracting the offset restores the object's own depth: with offset z 0.2 and position z 1.0
  // the cursor is mapped at 1.2, and 1.2 - 0.2 gives 1.0 again. The drag thus shifts x and y
  // alone.
  const Vector3P to = p - _anchorOffset;
  const Vector3P offset = to - from;
  _interface->OnEvent(CEObjectMoved, offset.X(), offset.Y(), offset.Z());
  if (ControlsContainer *container = _interface->GetParent())
    container->OnObjectMoved(_interface->GetIDC(), offset);
  return to;
}

void ControlObject::OnMouseMove(float x, float y, bool active) {
  if (!_moving) return;
  // The move is reported inside DragTo, before the new place is stored, so a handler that asks for
  // the position still gets the old one.
  _position = DragTo(x, y, _position);
  SetPosition(_position);
}
