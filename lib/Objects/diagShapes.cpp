/*
 * Builds debugging views from two primitives, a marker and a line, each handed to the scene as a
 * diagnostic object. Outlines, boxes and arrows only compute points and call these two, which
 * alone test for a scene.
 */
#include "lib/Objects/diagShapes.hpp"

#include "lib/Entities/objectClasses.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/shape.hpp"

namespace {

constexpr uint32_t DiagConstantColorFlag = 0x200000;

// A null GScene casts to null, so the callers' one test covers both no scene and one that is not a
// Scene.
Scene *DiagScene() { return dynamic_cast<Scene *>(GScene); }

} // namespace

void DiagShapes::AddMarker(const Vector3P &position, PackedColor color) {
  Scene *scene = DiagScene();
  if (!scene) return;
  Ref<ObjectColored> marker = new ObjectColored(scene->GetCoreModel(CMMarker), CreateObjectId{});
  marker->SetObjectSpecialFlags(DiagConstantColorFlag);
  marker->SetConstantColor(::UnpackColor(color));
  marker->SetPosition(position);
  marker->SetScale(MarkerScale);
  scene->AddDiagObject(marker, false);
}

void DiagShapes::AddLine(const Vector3P &from, const Vector3P &to, PackedColor color) {
  Scene *scene = DiagScene();
  if (!scene) return;
  // Every line has a model of its own: its two vertices are its ends.
  Ref<LODShapeWithShadow> model = ObjectLine::CreateShape();
  model->AddFlags(Scene::LineShapeFlags);
  ObjectLine::SetPosition(model, from, to);
  Ref<ObjectLineDiag> line = new ObjectLineDiag(model);
  line->SetColor(::UnpackColor(color));
  scene->AddDiagObject(line, false);
}

void DiagShapes::AddPolygon(const Vector3P *points, int count, PackedColor color) {
  // Two points pass and give the same segment twice, 0 to 1 and then 1 to 0.
  if (!points || count < 2) return;
  for (int i = 0; i < count; ++i) AddLine(points[i], points[(i + 1) % count], color);
}

void DiagShapes::AddBox(const Matrix4P &transform, const Vector3P &min, const Vector3P &max, PackedColor color) {
  Vector3P corners[8];
  // Bits 0, 1 and 2 of i choose max over min in x, y and z: corner 5 (binary 101) is max x, min y,
  // max z.
  for (int i = 0; i < 8; ++i) {
    const Vector3P local(i & 1 ? max.X() : min.X(), i & 2 ? max.Y() : min.Y(), i & 4 ? max.Z() : min.Z());
    corners[i] = transform.FastTransform(local);
    AddMarker(corners[i], color);
  }
  // Corners differing in exactly one bit share an edge.
  for (int i = 0; i < 8; ++i)
    for (int bit = 1; bit < 8; bit <<= 1)
      if (!(i & bit)) AddLine(corners[i], corners[i | bit], color);
}

void DiagShapes::AddOrientedBox(const Vector3P &center, const Vector3P &axisX, const Vector3P &axisY,
                                const Vector3P &axisZ, PackedColor color) {
  // Corner 7 of the box from -1 to 1 lands at center + axisX + axisY + axisZ, hence half-axes.
  Matrix4P transform(Matrix3P(axisX, axisY, axisZ), center);
  AddBox(transform, Vector3P(-1, -1, -1), Vector3P(1, 1, 1), color);
}

void DiagShapes::AddArrow(const Vector3P &from, const Vector3P &to, PackedColor color) {
  AddLine(from, to, color);
  const Vector3P along = to - from;
  const float length = along.Size();
  // The negated test also stops a NaN length; the shaft is already added.
  if (!(length > 0)) return;
  // The head strokes go back a fifth of the length, sideways in the
  // horizontal plane (or in x for a vertical arrow).
  Vector3P side(along.Z(), 0, -along.X());
  if (side.SquareSize() <= 1e-12f) side = Vector3P(length, 0, 0);
  // The offset is a tenth of the length however steep the arrow: length 10 gives strokes 2 back
  // and 1 sideways.
  side = side * (0.1f * length / side.Size());
  const Vector3P back = to - along * 0.2f;
  AddLine(to, back + side, color);
  AddLine(to, back - side, color);
}
