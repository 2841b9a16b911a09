// Merging road pieces into a segment's road level: 200 pieces of 200
// vertices each (straight strips 6 m wide and 50 m long, laid end to end in
// ten rows of a 1 km square) merged with welding through the loose quad
// tree, beside the same merge that appends every vertex as new (welding
// without an index). A level holds at most 32767 vertices, so both start a
// new destination when the next piece would not fit. The rate counts source
// vertices.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "lib/Shape/shape.hpp"
#include "lib/Landscape/roadMeshMerge.hpp"

namespace {

constexpr int Pieces = 200;
constexpr int PieceVertices = 200;
constexpr int PiecesPerRow = 20;
constexpr float PieceLength = 50;

// A strip along x: pairs of vertices 0.5 m apart, 6 m across.
Ref<Shape> MakePiece() {
  Ref<Shape> level = new Shape;
  level->TexCoord(0).Init(0, 0, 1, 1);
  const int pairs = PieceVertices / 2;
  for (int i = 0; i < pairs; ++i) {
    for (int side = 0; side < 2; ++side) {
      VertexData d;
      d.pos = Vector3P(PieceLength * float(i) / float(pairs - 1), 0.01f * float(i % 3), 6.0f * float(side));
      d.norm = Vector3P(0, 1, 0);
      d.u = float(side);
      d.v = i % 3 == 0 ? 0.0f : 1.0f;
      if (level->AddVertexAppend(d) < 0) std::abort();
    }
  }
  for (int i = 0; i + 1 < pairs; ++i) {
    int a = 2 * i;
    level->AddFaceOnly(Poly{a, a + 1, a + 2});
    level->AddFaceOnly(Poly{a + 2, a + 1, a + 3});
  }
  level->SetSingleSection(SectionProperties());
  level->CalculateMinMax();
  return level;
}

Matrix4P Placement(int piece) {
  Matrix4P m = MIdentity;
  m.SetPosition(Vector3P(PieceLength * float(piece % PiecesPerRow), 0, 20.0f * float(piece / PiecesPerRow)));
  return m;
}

// Merges every piece; returns the vertices of all destinations.
int MergeAll(const Shape &piece, bool withIndex) {
  int total = 0;
  Ref<Shape> roads = new Shape;
  auto index = std::make_unique<RoadVertexIndex>(-10.0f, -10.0f, 1020.0f);
  for (int p = 0; p < Pieces; ++p) {
    if (roads->NVertex() + piece.NVertex() > MaxLevelVertices) {
      total += roads->NVertex();
      roads = new Shape;
      index = std::make_unique<RoadVertexIndex>(-10.0f, -10.0f, 1020.0f);
    }
    if (!MergeRoadShape(*roads, piece, Placement(p), withIndex ? index.get() : nullptr, true, false)) std::abort();
  }
  return total + roads->NVertex();
}

void Run(benchmark::State &state, bool withIndex) {
  Ref<Shape> piece = MakePiece();
  int kept = 0;
  for (auto _ : state) kept = MergeAll(*piece, withIndex);
  // Welding shares the end vertices of pieces that follow one another.
  bool right = withIndex ? kept < Pieces * PieceVertices : kept == Pieces * PieceVertices;
  if (!right) {
    std::fprintf(stderr, "%d vertices kept\n", kept);
    std::abort();
  }
  state.counters["vertices_kept"] = kept;
  state.counters["vertices_per_s"] =
      benchmark::Counter(double(state.iterations()) * Pieces * PieceVertices, benchmark::Counter::kIsRate);
}

void MergeRoadsWelded(benchmark::State &state) { Run(state, true); }
void MergeRoadsAppended(benchmark::State &state) { Run(state, false); }
BENCHMARK(MergeRoadsWelded)->Unit(benchmark::kMillisecond);
BENCHMARK(MergeRoadsAppended)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
