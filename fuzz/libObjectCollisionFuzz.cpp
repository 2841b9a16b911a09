// An object's collision geometry over a binary model from the input: the
// first 24 bytes give a segment, the rest is the model file. The segment is
// tested with every intersection type, the object meets a box object with
// both contact generators, is swept against it, and the segment's ends are
// tested as points; then the intersect command asks, on every geometry
// name, which bones of the model's skinned levels the segment hits.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "El/QStream/qstream.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/objectShapeCommands.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"

namespace {

float FuzzCoordinate(const uint8_t *data) {
  float v;
  std::memcpy(&v, data, sizeof v);
  if (!std::isfinite(v)) return 0;
  return std::fmax(-1000.0f, std::fmin(1000.0f, v));
}

// A unit box whose geometry level is one convex component.
Ref<LODShapeWithShadow> FuzzBoxModel() {
  p3dwriter::Level visual, geometry;
  for (p3dwriter::Level *l : {&visual, &geometry}) {
    for (int i = 0; i < 8; ++i)
      l->points.push_back(p3dwriter::Point{i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    l->normals = {{0, 1, 0}};
    const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto &q : quads)
      for (int t = 0; t < 2; ++t) {
        p3dwriter::Face f;
        f.corners = {{q[0], 0, 0, 0}, {q[1 + t], 0, 0, 0}, {q[2 + t], 0, 0, 0}};
        l->faces.push_back(f);
      }
  }
  geometry.resolution = 1e13f;
  geometry.tags.push_back(p3dwriter::Selection("Component01", std::vector<uint8_t>(8, 1), std::vector<uint8_t>(12, 1)));
  const std::string bytes = p3dwriter::WriteFile("MLOD", {visual, geometry});
  QIStrStream in(bytes.data(), uint32_t(bytes.size()));
  return new LODShapeWithShadow(in, "fuzzbox", false);
}

// The bones the segment hits on each geometry name, the segment given as
// script positions (the height last) on no landscape.
void IntersectBones(Object *object, const Vector3P &from, const Vector3P &to) {
  GameArrayType ends;
  ends.Add(ScriptArrayOf(from));
  ends.Add(ScriptArrayOf(to));
  for (const char *name : {"FIRE", "VIEW", "GEOM", "IFIRE"}) {
    GameArrayType operands;
    operands.Add(CreateGameObject(object));
    operands.Add(GameValue(RString(name)));
    (void)ObjectIntersect(nullptr, GameValue(operands), GameValue(ends));
  }
}

// The model of the rest of the input, collided with the box along the
// segment. Every model of the run is released on return.
void CollideModel(const uint8_t *data, size_t size) {
  const Vector3P from(FuzzCoordinate(data), FuzzCoordinate(data + 4), FuzzCoordinate(data + 8));
  const Vector3P to(FuzzCoordinate(data + 12), FuzzCoordinate(data + 16), FuzzCoordinate(data + 20));
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  model->SetName(RString("fuzz"));
  QIStrStream in(data + 24, uint32_t(size - 24));
  if (!model->LoadBinaryFile(in)) return;
  Ref<Object> object = new ObjectPlain(model, CreateObjectId{1, ObjectId()});
  Ref<Object> box = new ObjectPlain(FuzzBoxModel(), CreateObjectId{2, ObjectId()});
  box->SetPosition(from);
  for (int type = 0; type < 4; ++type) {
    CollisionBuffer results;
    object->Intersect(results, from, to, 0, type);
  }
  for (bool precise : {false, true}) {
    CollisionBuffer results;
    object->IntersectObject(results, box, *object, *box, 0, precise);
    box->IntersectObject(results, object, *box, *object, 0, precise);
  }
  float fraction = 1;
  Vector3P normal;
  (void)object->SweepIntersect(fraction, normal, *object, box, *box, to - from);
  (void)object->IsPointInside(from, 2);
  (void)object->IsPointInside(to, 0);
  IntersectBones(object, from, to);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 24) return 0;
  CollideModel(data, size);
  // The named models wait in the shape bank's list of unused models once
  // released; emptying it after they all went frees them before the next
  // input, and before the end of the run, whose bank only forgets its lists.
  GShapes().ClearCache();
  return 0;
}
