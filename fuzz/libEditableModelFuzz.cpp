// Editable model files read level by level as the model loader does: each
// level read once, again with the special flags of its resolution, added
// to the model and post-processed; then the model's components. A small
// skeleton makes the bone sections run as well.
#include <cstdint>
#include <cstring>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Animation/rtAnimation.hpp"

namespace {
Skeleton *FuzzSkeleton() {
  static ParamFile cfg;
  static Ref<Skeleton> skeleton;
  if (!skeleton) {
    const char text[] = "class CfgSkeletons { class fuzzrig { isDiscrete = 0; skeletonBones[] = "
                        "{\"a\",\"\",\"b\",\"a\",\"c\",\"b\",\"d\",\"\"}; }; };";
    (void)cfg.ParseText(text, sizeof text - 1, "model.cfg");
    skeleton = new Skeleton(RStringB("fuzzrig"), (cfg >> "CfgSkeletons").GetPointer());
  }
  return skeleton;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QIStrStream in(data, uint32_t(size));
  char magic[4] = {};
  int32_t version = 0, count = 1;
  if (in.Read(magic, 4) == 4 && memcmp(magic, "MLOD", 4) == 0) {
    if (in.Read(&version, 4) != 4 || in.Read(&count, 4) != 4) return 0;
  } else if (memcmp(magic, "NLOD", 4) == 0) {
    if (in.Read(&count, 4) != 4) return 0;
  } else {
    in.SeekG(0);
  }
  if (count < 0 || count > MaxLODLevels) return 0;
  LODShape model;
  model._skeleton = FuzzSkeleton();
  ShapeLoadParams params;
  params.bonesPerSection = 2;
  for (int i = 0; i < count; ++i) {
    uint32_t start = in.TellG();
    Ref<Shape> level = new Shape;
    float r = level->LoadEditableLevel(in, (size & 1) != 0, version, 0, model._massArray, &model, i);
    if (r < 0) return 0;
    int special = LODShape::EditableSpecialFlags(r);
    if (special && level->NFaces() > 0) {
      in.SeekG(start);
      level = new Shape;
      r = level->LoadEditableLevel(in, (size & 1) != 0, version, special, model._massArray, &model, i);
      if (r < 0) return 0;
    }
    int index = model.AddShape(level, r);
    if (index < 0 || !model.PostProcessLevel(level, index, r, nullptr, params, special)) return 0;
    if (!level->VerifyStructure()) __builtin_trap();
    for (int o = level->Faces().Begin(); o < level->Faces().End(); o = level->Faces().Next(o))
      for (int k = 0; k < level->Face(o).N(); ++k)
        if (level->Face(o).GetVertex(k) >= level->NVertex()) __builtin_trap();
  }
  model.BuildComponents();
  return 0;
}
