// kovelize converting generated binary models: the peak memory of a run
// over 10 models beside one over 200. The caches are trimmed after every
// job, so the two peaks should differ by little more than the file server's
// page cache, which fills up to its limit; the counter "peak_MB" of each run
// and the time per run are reported.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/benchSmoke.hpp"
#include "bench/quietChild.hpp"
#include "lib/Shape/shape.hpp"

namespace {

namespace fs = std::filesystem;

// A strip of faces triangles; each model differs by its scale.
Ref<LODShape> MakeModel(int faces, float scale) {
  Ref<LODShape> m = new LODShape;
  for (float resolution : {1.0f, 2.0f, 1e13f}) {
    Ref<Shape> level = new Shape;
    int n = faces + 2;
    (void)level->Resize(n);
    level->TexCoord(0).Init(0, 0, 1, 1);
    for (int i = 0; i < n; ++i) {
      level->SetPos(i) = Vector3P(scale * float(i / 2), float(i % 2), float((i * 31) % 7));
      level->SetNormal(i, Vector3P(0, 1, 0));
      level->TexCoord(0).SetUV(i, float(i % 3) / 2.0f, float(i % 2));
    }
    for (int f = 0; f < faces; ++f) level->AddFaceOnly(Poly{f, f + 1, f + 2});
    level->SetSingleSection(SectionProperties());
    level->CalculateMinMax();
    m->AddShape(level, resolution);
    faces /= 2;
  }
  return m;
}

struct Tree {
  explicit Tree(int count) {
    const char *tmp = std::getenv("TMPDIR");
    root = fs::path(tmp && *tmp ? tmp : "/tmp") / ("kovelize_models_" + std::to_string(std::random_device{}()));
    fs::create_directories(root / "src");
    for (int i = 0; i < count; ++i) {
      Ref<LODShape> m = MakeModel(4000, 1.0f + float(i) * 0.01f);
      std::string name = std::to_string(i);
      name.insert(0, 1, 'm');
      name += ".p3d";
      (void)m->SaveBinaryFile((root / "src" / name).c_str());
    }
  }
  ~Tree() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path root;
};

// Runs kovelize over the tree into a fresh output folder; the child's peak
// resident size in KB, or -1 when it failed.
long Run(const Tree &tree) {
  fs::remove_all(tree.root / "dst");
  rusage usage{};
  if (!benchsupport::RunQuietChild({KOVELIZE_PATH, "src", "dst"}, tree.root.string(),
                                   (tree.root / "registry.txt").string(), &usage))
    return -1;
  return usage.ru_maxrss;
}

void BM_KovelizeModels(benchmark::State &state) {
  Tree tree(int(state.range(0)));
  long peak = 0;
  for (auto _ : state) {
    peak = Run(tree);
    if (peak < 0) {
      state.SkipWithError("the program failed");
      return;
    }
  }
  state.counters["models"] = double(state.range(0));
  state.counters["peak_MB"] = double(peak) / 1024.0;
}
BENCHMARK(BM_KovelizeModels)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(1));

} // namespace
