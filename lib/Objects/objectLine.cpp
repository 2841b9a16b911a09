// The two-point line model the diagnostic lines share, and their draw.
#include "El/Math/math3dP.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Entities/objectClasses.hpp"
#include "lib/Scene/lights.hpp"

Ref<LODShapeWithShadow> ObjectLine::CreateShape() {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  Ref<Shape> level = new Shape;
  if (!level->Resize(2)) return model;
  level->TexCoord(0).Init(0, 0, 1, 1);
  for (int i = 0; i < 2; ++i) {
    level->SetPos(i) = VZero;
    level->SetNormal(i, Vector3P(0, 1, 0));
    level->TexCoord(0).SetUV(i, 0, 0);
  }
  level->AddFaceOnly(Poly{0, 1});
  level->SetSingleSection(SectionProperties());
  level->RecalculateFaceFlags();
  model->AddShape(level, 0.0f);
  // The line's vertices are world positions: the model is never moved to
  // centre its box.
  model->_lockAutoCenter = true;
  model->RecalculateBounds(true);
  return model;
}

void ObjectLine::SetPosition(LODShape *shape, const Vector3P &from, const Vector3P &to) {
  if (!shape || shape->NLevels() < 1) return;
  Shape *level = shape->LevelShape(0);
  if (!level || level->NVertex() < 2) return;
  level->SetPos(0) = from;
  level->SetPos(1) = to;
  shape->RecalculateBounds(true);
  level->GeometryChanged();
}

void ObjectLineDiag::Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
                          float distance2, const Matrix4P &transform, SortObject *entry) {
  if (!_shape || _shape->NLevels() < 1) return;
  ShapeUsedLock lock(_shape, 0);
  Shape *line = lock.GetShape();
  if (!line) return;
  // The width goes to the engine as the draw's value.
  line->Draw(cb, nullptr, _color, 0, 0, LightList(), clipFlags, _shape->GetSpecial() | _specialFlags, transform,
             _lineWidth, dp);
}
