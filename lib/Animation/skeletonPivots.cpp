// Bone pivots of a skeleton, taken from the memory level of the model its
// definition names: the first vertex of the selection named like the bone,
// else the parent's pivot, else the origin.
#include "lib/Shape/shape.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Objects/shapeBank.hpp"

void Skeleton::LoadPivots() {
  _pivots.clear();
  if (!_source || _source->GetPivotsModel().GetLength() == 0) return;
  Ref<LODShape> model = GShapes().New(_source->GetPivotsModel().Data());
  if (!model) return;
  int memory = model->FindMemoryLevel();
  if (memory < 0) return;
  ShapeUsedLock lock(model, memory);
  Shape *level = lock.GetShape();
  if (!level) return;
  _pivots.assign(size_t(NBones()), Vector3P(0, 0, 0));
  for (int i = 0; i < NBones(); ++i) {
    int selection = level->FindNamedSel(_bones[size_t(i)].Data());
    if (selection >= 0 && level->NamedSel(selection).Vertices().Size() > 0) {
      int vertex = level->NamedSel(selection).Vertices()[0];
      if (vertex >= 0 && vertex < level->Positions().Size()) {
        _pivots[size_t(i)] = level->Pos(vertex);
        continue;
      }
    }
    // Parents come before their children.
    int parent = _source->GetParent(i);
    _pivots[size_t(i)] = parent >= 0 && parent < i ? _pivots[size_t(parent)] : Vector3P(0, 0, 0);
  }
}
