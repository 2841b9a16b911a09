// The software transform of a 1024-vertex level (the vertex table's
// construction, outcodes and projection) in Mvertices/s, beside a plain loop
// that applies the same 3 x 4 matrix and perspective divide to the same
// positions; and ClipPoly::Clip over 10,000 faces, 30 % of them crossing the
// near plane, in faces/s.
#include <benchmark/benchmark.h>

#include <vector>

#include "Es/Types/refCount.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/polyClip.hpp"
#include "lib/Scene/transLight.hpp"
#include "lib/Shape/shape.hpp"

namespace {

constexpr int LevelVertices = 1024;
constexpr int ClipFaces = 10000;

// The engine the projection asks for its viewport, with a camera looking
// along +z from the origin.
struct BenchView {
  BenchView() : previous(GEngine) {
    GEngine = &engine;
    camera.UpdateFrustum(&engine);
  }
  ~BenchView() { GEngine = previous; }
  EngineDummy engine;
  Camera camera;
  Engine *previous;
};

// A level of the vertices, every one testing all six planes.
Ref<Shape> BenchLevel(const std::vector<Vector3P> &positions) {
  Ref<Shape> level = new Shape;
  if (!level->Resize(int(positions.size()))) return level;
  for (int i = 0; i < int(positions.size()); ++i) {
    level->SetPos(i) = positions[size_t(i)];
    level->SetClip(i, TLClip::Outcodes);
  }
  level->RecalculateFaceFlags();
  return level;
}

// A grid of points in front of the camera, some beyond the sides.
std::vector<Vector3P> BenchPositions() {
  std::vector<Vector3P> positions;
  for (int i = 0; i < LevelVertices; ++i)
    positions.push_back(Vector3P(float(i % 32) - 16, float(i / 32) - 16, 5 + float(i % 7)));
  return positions;
}

// A model matrix: turned, scaled and moved ahead.
Matrix4P BenchMatrix() {
  Matrix4P matrix;
  matrix.SetRotationY(0.3f);
  matrix.Orientation() *= 1.5f;
  matrix.SetPosition(Vector3P(0.5f, -0.25f, 20));
  return matrix;
}

void TransformVertexTable(benchmark::State &state) {
  BenchView view;
  Ref<Shape> level = BenchLevel(BenchPositions());
  const Matrix4P matrix = BenchMatrix();
  for (auto _ : state) {
    TLVertexTable table(view.camera, nullptr, *level, matrix);
    uint32_t andFlags = 0;
    benchmark::DoNotOptimize(table.DoClipping(view.camera, 63, andFlags));
    table.DoPerspective(view.camera, 0);
    benchmark::DoNotOptimize(table.Vertex(LevelVertices - 1).x);
  }
  state.counters["Mvertices/s"] =
      benchmark::Counter(double(state.iterations()) * LevelVertices / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(TransformVertexTable);

// The reference: the same matrix and divide in one loop over plain arrays.
void TransformPlainLoop(benchmark::State &state) {
  BenchView view;
  const std::vector<Vector3P> positions = BenchPositions();
  const Matrix4P matrix = BenchMatrix();
  const ScreenProjection pr = ScreenProjection::Of(view.camera);
  std::vector<TLVertex> out(LevelVertices);
  for (auto _ : state) {
    for (int i = 0; i < LevelVertices; ++i) {
      const Vector3P p = matrix.FastTransform(positions[size_t(i)]);
      const float w = 1.0f / p.Z();
      TLVertex &v = out[size_t(i)];
      v.x = w * p.X() * pr.sx + pr.ox;
      v.y = w * p.Y() * pr.sy + pr.oy;
      v.z = w * pr.zs + pr.zo;
      v.rhw = w;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["Mvertices/s"] =
      benchmark::Counter(double(state.iterations()) * LevelVertices / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(TransformPlainLoop);

void ClipFacesByOutcodes(benchmark::State &state) {
  BenchView view;
  // Triangles of their own three vertices; every tenth three of them have
  // one vertex nearer than the near plane.
  std::vector<Vector3P> positions;
  for (int f = 0; f < ClipFaces; ++f) {
    const float x = float(f % 100) * 0.01f - 0.5f, y = float(f / 100) * 0.01f - 0.5f;
    const bool crossing = f % 10 < 3;
    positions.push_back(Vector3P(x, y, crossing ? 0.5f : 3));
    positions.push_back(Vector3P(x + 0.2f, y, 4));
    positions.push_back(Vector3P(x, y + 0.2f, 5));
  }
  Ref<Shape> level = BenchLevel(positions);
  int64_t faces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TLVertexTable table(view.camera, nullptr, *level, MIdentity);
    uint32_t andFlags = 0;
    table.DoClipping(view.camera, 63, andFlags);
    state.ResumeTiming();
    for (int f = 0; f < ClipFaces; ++f) {
      ClipPoly poly;
      poly.Add(3 * f);
      poly.Add(3 * f + 1);
      poly.Add(3 * f + 2);
      poly.Clip(table, view.camera, 63);
      benchmark::DoNotOptimize(poly.N());
    }
    faces += ClipFaces;
  }
  state.counters["faces/s"] = benchmark::Counter(double(faces), benchmark::Counter::kIsRate);
}
BENCHMARK(ClipFacesByOutcodes);

} // namespace

BENCHMARK_MAIN();
