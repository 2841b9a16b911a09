// Adding vertices with merging tolerances and no point map (the case of
// level merges, two-sided rebuilds and surface splits): a generated mesh of
// 10k and 30k vertices of which 30 % repeat an earlier vertex. Before timing,
// the resulting table is checked against a plain linear search for the
// lowest matching vertex.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "lib/Shape/vertex.hpp"

namespace {

constexpr float PosTolerance = 0.0001f;
constexpr float NormTolerance = 0.01f;

std::vector<VertexData> MakeMesh(int n) {
  std::mt19937 random(12345);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::vector<VertexData> mesh;
  mesh.reserve(size_t(n));
  int side = 1;
  while (side * side < n) ++side;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && unit(random) < 0.3f) {
      // A repeat of an earlier vertex, moved by less than the tolerance.
      VertexData d = mesh[size_t(random() % unsigned(i))];
      d.pos += Vector3P(PosTolerance * 0.3f, 0, 0);
      mesh.push_back(d);
      continue;
    }
    VertexData d;
    float x = float(i % side) * 0.01f, z = float(i / side) * 0.01f;
    d.pos = Vector3P(x, 0.2f * unit(random), z);
    d.norm = Vector3P(0, 1, 0);
    d.clip = (i % 7 == 0) ? 0x100 : 0;
    d.u = unit(random);
    d.v = unit(random);
    mesh.push_back(d);
  }
  return mesh;
}

VertexMergeParams Merge() {
  VertexMergeParams merge;
  merge.posTolerance = PosTolerance;
  merge.normTolerance = NormTolerance;
  return merge;
}

// The indices AddVertex must return: the lowest earlier match, else new.
std::vector<int> LinearIndices(const std::vector<VertexData> &mesh, const UVCompression &uv) {
  struct Stored {
    Vector3P pos, norm;
    uint32_t clip;
    UVPair uv;
  };
  std::vector<Stored> table;
  std::vector<int> result;
  for (const VertexData &d : mesh) {
    UVPair packed = uv.Pack(d.u, d.v);
    Vector3P norm = Vector3Compressed(d.norm).Get();
    int found = -1;
    for (size_t i = 0; i < table.size() && found < 0; ++i) {
      const Stored &s = table[i];
      if (s.clip == d.clip && s.pos.Distance2(d.pos) <= PosTolerance * PosTolerance &&
          s.norm.Distance2(d.norm) <= NormTolerance * NormTolerance && s.uv == packed)
        found = int(i);
    }
    if (found < 0) {
      found = int(table.size());
      table.push_back({d.pos, norm, d.clip, packed});
    }
    result.push_back(found);
  }
  return result;
}

void AddVertexWithTolerances(benchmark::State &state) {
  const int n = int(state.range(0));
  const std::vector<VertexData> mesh = MakeMesh(n);
  {
    VertexTable check;
    check.TexCoord(0).Init(0, 0, 1, 1);
    const std::vector<int> expected = LinearIndices(mesh, check.TexCoord(0));
    for (size_t i = 0; i < mesh.size(); ++i) {
      if (check.AddVertex(mesh[i], Merge()) != expected[i]) {
        std::fprintf(stderr, "vertex %zu differs from the linear search\n", i);
        std::abort();
      }
    }
  }
  int kept = 0;
  for (auto _ : state) {
    VertexTable table;
    table.TexCoord(0).Init(0, 0, 1, 1);
    for (const VertexData &d : mesh) benchmark::DoNotOptimize(table.AddVertex(d, Merge()));
    kept = table.NVertex();
  }
  state.counters["vertices_kept"] = kept;
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(AddVertexWithTolerances)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
