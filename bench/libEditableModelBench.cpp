// Editable model levels: reading a 32761-vertex "P3DM" level (a grid of
// quads whose shared corners merge), closing a 10k-triangle shadow volume
// (a torus, every edge shared), and merging the two sides of a 10k-face
// foliage level (5k triangles each with a reversed copy). Each level is
// expected to take well under a second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "El/QStream/qstream.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"

namespace {

void ReadGridLevel(benchmark::State &state) {
  const std::string bytes = p3dwriter::WriteLevel(p3dwriter::Grid(180, 180));
  AutoArray<float> masses;
  LODShape model;
  int vertices = 0;
  for (auto _ : state) {
    QIStrStream in(bytes.data(), uint32_t(bytes.size()));
    Ref<Shape> level = new Shape;
    float r = level->LoadEditableLevel(in, false, 257, 0, masses, &model, 0);
    if (r < 0) state.SkipWithError("level not read");
    vertices = level->NVertex();
    benchmark::DoNotOptimize(level.GetRef());
  }
  state.counters["vertices/s"] = benchmark::Counter(double(vertices) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(ReadGridLevel)->Unit(benchmark::kMillisecond);

// A torus of w x h quads split into triangles: a closed mesh.
Ref<Shape> Torus(int w, int h) {
  Ref<Shape> level = new Shape;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      float a = 6.2831853f * float(i) / float(w), b = 6.2831853f * float(j) / float(h);
      VertexData d;
      d.pos = Vector3P((3 + std::cos(b)) * std::cos(a), std::sin(b), (3 + std::cos(b)) * std::sin(a));
      d.norm = Vector3P(0, 1, 0);
      (void)level->AddVertexAppend(d);
      level->VertexToPoint().Add(int16_t(level->NVertex() - 1));
    }
  auto at = [w, h](int i, int j) { return (j % h) * w + (i % w); };
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      level->AddFace(Poly{at(i, j), at(i + 1, j), at(i + 1, j + 1)}, SectionProperties());
      level->AddFace(Poly{at(i, j), at(i + 1, j + 1), at(i, j + 1)}, SectionProperties());
    }
  return level;
}

void CloseShadowVolume(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    Ref<Shape> level = Torus(100, 50);
    state.ResumeTiming();
    level->CheckShadowVolume(true, "bench");
    if (level->NFaces() != 10000 + 30000) state.SkipWithError("fins missing");
  }
}
BENCHMARK(CloseShadowVolume)->Unit(benchmark::kMillisecond);

void MergeTwoSidedFoliage(benchmark::State &state) {
  Ref<TexMaterial> leaf = new TexMaterial();
  leaf->SetShaders(PSTree, VSTree);
  SectionProperties props;
  props.SetMaterial(leaf);
  for (auto _ : state) {
    state.PauseTiming();
    Ref<Shape> level = new Shape;
    for (int t = 0; t < 5000; ++t) {
      float x = float(t % 100), z = float(t / 100);
      Vector3P p[3] = {Vector3P(x, 0, z), Vector3P(x + 1, 0, z), Vector3P(x, 0, z + 1)};
      int front[3], back[3];
      for (int k = 0; k < 3; ++k) {
        VertexData d;
        d.pos = p[k];
        d.norm = Vector3P(0, 1, 0);
        front[k] = level->AddVertexAppend(d);
        d.norm = Vector3P(0, -1, 0);
        back[k] = level->AddVertexAppend(d);
      }
      level->AddFace(Poly{front[0], front[1], front[2]}, props);
      level->AddFace(Poly{back[2], back[1], back[0]}, props);
    }
    state.ResumeTiming();
    level->MergeTwoSidedFaces();
    if (level->NFaces() != 5000) state.SkipWithError("faces not merged");
  }
}
BENCHMARK(MergeTwoSidedFoliage)->Unit(benchmark::kMillisecond);

} // namespace
