#pragma once
// The set-up of the object drawing tests: an engine that records the draw
// operations objects call (skinning, instanced draws, hit marks, shadow
// volume lengths, 2D polygons, the transforms of meshes), a level reference
// that counts its locks, and models of one triangle per level whose levels
// have a vertex buffer the engine draws from.
#include <memory>
#include <vector>

#include "lib/Engine/engine.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"

namespace objectdrawtest {

class DrawEngine : public enginetest::RecordingEngine {
public:
  void SetSkinning(int32_t cb, int32_t mode, const Matrix4P *, int count) override {
    Record("SetSkinning", {double(cb), double(mode), double(count)});
    if (watched) geometryLocked.push_back(watched->IsGeometryLocked());
  }
  void SetShadowVolumeLength(int32_t cb, float length) override { Record("SetShadowVolumeLength", {length}); }
  void DrawHitMarks(int32_t cb, const Shape &, const Matrix4P &, const EngineHitMark *, int count,
                    const Color &) override {
    Record("DrawHitMarks", {double(cb), double(count)});
  }
  void DrawInstanced(int32_t cb, const Shape &, const void *, const EngineShapeProperties &, uint32_t specFlags,
                     int32_t, int32_t bias, const ObjectInstanceInfo *instances, int count, float,
                     const DrawParameters &) override {
    Record("DrawInstanced", {double(cb), double(specFlags), double(bias), double(count)});
    for (int i = 0; i < count; ++i) instanceTransforms.push_back(instances[i].transform);
  }
  void DrawShadowInstanced(int32_t cb, int32_t, int32_t level, const ObjectInstanceInfo *, int count,
                           uint32_t) override {
    Record("DrawShadowInstanced", {double(cb), double(level), double(count)});
  }
  void SetInstanceInfo(int32_t cb, const Color &color, float light, bool) override {
    Record("SetInstanceInfo", {double(cb), color.r, color.g, color.b, color.a, light});
  }
  void SetupMesh(int32_t cb, const Matrix4P &matrix, float value, uint32_t drawFlags, const LightList &lights,
                 const DrawParameters &pars) override {
    RecordingEngine::SetupMesh(cb, matrix, value, drawFlags, lights, pars);
    meshTransforms.push_back(matrix);
  }
  void DrawPoly(const MipInfo &, const Vertex2DPixel *vertices, int n, const Rect2D &, uint32_t flags) override {
    Record("DrawPoly", {double(n), double(flags)});
    polys2D.emplace_back(vertices, vertices + n);
  }
  // The calls of the operations named, in order.
  std::vector<std::string> NamesOf(const std::vector<std::string> &wanted) const {
    std::vector<std::string> out;
    for (const Call &c : calls)
      for (const std::string &w : wanted)
        if (c.name == w) out.push_back(c.name);
    return out;
  }

  // A level whose geometry lock SetSkinning notes (null: none).
  const Shape *watched = nullptr;
  std::vector<bool> geometryLocked;
  std::vector<Matrix4P> instanceTransforms, meshTransforms;
  std::vector<std::vector<Vertex2DPixel>> polys2D;
};

// Puts the engine in place of GEngine for the scope.
class DrawEngineScope {
public:
  explicit DrawEngineScope(Engine *engine) : _previous(GEngine) { GEngine = engine; }
  ~DrawEngineScope() {
    GEngine = _previous;
    GShapes().ClearCache();
  }
  DrawEngineScope(const DrawEngineScope &) = delete;
  DrawEngineScope &operator=(const DrawEngineScope &) = delete;

private:
  Engine *_previous;
};

// A level reference that counts its locks and unlocks.
class CountingRef : public ShapeRef {
public:
  using ShapeRef::ShapeRef;
  void Lock() override { ++locks; }
  void Unlock() override { ++unlocks; }
  bool IsLocked() const override { return locks > unlocks; }
  bool IsLoaded() const override { return true; }
  bool Request(bool) override { return true; }
  int locks = 0, unlocks = 0;
};

class PlainDrawBuffer : public VertexBuffer {};

// One triangle in a single section, with a vertex buffer.
inline Ref<Shape> TriangleLevel(const Vector3P &a = Vector3P(0, 0, 0), const Vector3P &b = Vector3P(1, 0, 0),
                                const Vector3P &c = Vector3P(0, 1, 0)) {
  Ref<Shape> level = new Shape;
  (void)level->Resize(3);
  level->SetPos(0) = a;
  level->SetPos(1) = b;
  level->SetPos(2) = c;
  level->AddFaceOnly(Poly{0, 1, 2});
  level->SetSingleSection(SectionProperties());
  // No vertex has a surface mode or another clip flag.
  level->SetHints(0, 0);
  level->SetVertexBuffer(new PlainDrawBuffer);
  return level;
}

// A model of the levels given, each reached through a counting reference.
struct CountedModel {
  explicit CountedModel(std::vector<Ref<Shape>> levels) {
    model = new LODShapeWithShadow;
    model->SetName(RString("box"));
    float resolution = 1;
    for (Ref<Shape> &level : levels) {
      const int index = model->AddShape(level, resolution++);
      refs.push_back(new CountingRef(level));
      model->_lods[index] = refs.back().GetRef();
    }
    model->_nGraphical = int(levels.size());
    model->_boundingSphere = 2.5f;
  }
  CountedModel() : CountedModel({TriangleLevel()}) {}
  int Locks() const {
    int n = 0;
    for (const Ref<CountingRef> &ref : refs) n += ref->locks;
    return n;
  }
  bool Balanced() const {
    for (const Ref<CountingRef> &ref : refs)
      if (ref->locks != ref->unlocks) return false;
    return true;
  }
  Shape *Level(int i) const { return model->LevelShape(i); }

  Ref<LODShapeWithShadow> model;
  std::vector<Ref<CountingRef>> refs;
};

} // namespace objectdrawtest
