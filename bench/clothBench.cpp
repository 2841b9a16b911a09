// The flag cloth: ClothGrid::Simulate of a 16 x 10 flag at precision 0
// with substeps of 0.01 s over 10,000 frames of 1/30 s, the pole swaying in
// a steady wind; beside it a plain loop over a precomputed list of the same
// spring pairs doing the same constraint, force, integration and normal
// arithmetic with std::sqrt. Both report frames per second; the cloth also
// the heap requests it made per frame (none are expected).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/benchSmoke.hpp"
#include "lib/Buildings/cloth.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "bench/allocationCounter.hpp"

namespace {

// Both benchmarks take the flag from BenchClothParams, the pole from BenchPole and the wind from
// ClothWind, so their frame rates compare like with like. Each iteration starts again from a flag
// on the pole of frame 0 and ends by handing one point's position to DoNotOptimize, which keeps
// the work from being dropped. ClothGrid runs with a ClothBenchScene installed in GScene; the
// plain loop needs no scene and lists its springs before the timing. It stores point (c, r) at c +
// r * ClothColumns, with column 0 held by the pole.
constexpr int ClothColumns = 16, ClothRows = 10;
constexpr int ClothFrames = benchsmoke::Size(10000, 100);
constexpr float ClothFrameTime = 1.0f / 30.0f;
const Vector3P ClothWind(6, 0, 2);

ClothParams BenchClothParams() {
  ClothParams params;
  params.colPoints = ClothColumns;
  params.rowPoints = ClothRows;
  // A frame of 1/30 s splits into four substeps: three of 0.01 s and a last one of about 0.0033 s.
  params.stepSize = 0.01f;
  params.stretchCoef = 800;
  params.fricCoef = 2;
  params.windCoef = 1.5f;
  params.gravCoef = 1;
  params.SetRectangle(0, 0, 1.5f, 1.0f);
  return params;
}

// Depends on the frame number alone, so both runs see the same pole. Only the angle changes, up to
// 0.3 rad each way; a full sway takes 2 pi / 0.05, about 126 frames.
Matrix4P BenchPole(int frame) {
  Matrix4P m;
  m.SetRotationY(0.3f * std::sin(float(frame) * 0.05f));
  m.SetPosition(Vector3P(0, 5, 0));
  return m;
}

// The camera beside the pole, so that every frame steps the cloth.
class ClothBenchScene {
public:
  ClothBenchScene() : _previous(GScene) {
    scene.camera = Vector3P(0, 0, 0);
    GScene = &scene;
  }
  ~ClothBenchScene() { GScene = _previous; }
  SceneDouble scene;

private:
  AbstractScene *_previous;
};

void BM_ClothSimulate(benchmark::State &state) {
  ClothBenchScene scene;
  const ClothParams params = BenchClothParams();
  int64_t allocations = 0;
  for (auto _ : state) {
    ClothGrid grid;
    grid.Init(params, BenchPole(0));
    // Counting starts after Init, so what the grid allocates for its setup stays out of the
    // result, though its time is measured.
    AllocationCounter counter;
    for (int frame = 1; frame <= ClothFrames; ++frame)
      grid.Simulate(params, BenchPole(frame), VZero, ClothFrameTime, ClothWind, 0);
    allocations += counter.Allocations();
    benchmark::DoNotOptimize(grid.Point(ClothColumns - 1, ClothRows - 1).position);
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * ClothFrames, benchmark::Counter::kIsRate);
  state.counters["allocations/frame"] = double(allocations) / (double(state.iterations()) * ClothFrames);
}
BENCHMARK(BM_ClothSimulate)->Unit(benchmark::kMillisecond);

// The same step written plainly over a list of spring pairs.
struct PlainSpring {
  int p, q;
  float weight, rest;
};

struct PlainPoint {
  Vector3P position, velocity, normal;
};

// Works outwards from the pole: a point is corrected against its neighbour in column c - 1, which
// has been corrected already, so the column order matters and column 0 stays put. With dx = 0.1 a
// gap of 0.15 is cut to 0.11 and one of 0.05 widened to 0.09. Two points in the same place are
// left alone, as they give no direction to move in. Speeds relative to the pole are capped at 10.
void PlainConstraints(std::vector<PlainPoint> &points, float dx, const Vector3P &pole) {
  for (int r = 0; r < ClothRows; ++r)
    for (int c = 1; c < ClothColumns; ++c) {
      PlainPoint &point = points[size_t(c + r * ClothColumns)];
      const Vector3P &previous = points[size_t(c - 1 + r * ClothColumns)].position;
      const Vector3P d = point.position - previous;
      const float size = std::sqrt(d.SquareSize());
      if (size > 1.1f * dx) point.position = previous + d * (1.1f * dx / size);
      else if (size < 0.9f * dx && size > 0) point.position = previous + d * (0.9f * dx / size);
      const Vector3P relative = point.velocity - pole;
      const float speed = std::sqrt(relative.SquareSize());
      if (speed > 10) point.velocity = pole + relative * (10 / speed);
    }
}

void BM_ClothPlainLoop(benchmark::State &state) {
  const ClothParams params = BenchClothParams();
  const float dx = params.sizeX / (ClothColumns - 1), dy = params.sizeY / (ClothRows - 1);
  std::vector<PlainSpring> springs;
  // Half of the eight neighbours; the other half are the opposites of these, so each pair is
  // listed once. The 16 x 10 flag gives 150 + 144 + 135 + 135 = 564 springs.
  const int table[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
  for (int r = 0; r < ClothRows; ++r)
    for (int c = 0; c < ClothColumns; ++c)
      for (int k = 0; k < 4; ++k) {
        const int qc = c + table[k][0], qr = r + table[k][1];
        if (qc >= ClothColumns || qr < 0 || qr >= ClothRows) continue;
        const float x = float(table[k][0]) * dx, y = float(table[k][1]) * dy;
        springs.push_back({c + r * ClothColumns, qc + qr * ClothColumns, k < 2 ? 1.0f : 0.5f, std::sqrt(x * x + y * y)});
      }
  const size_t n = size_t(ClothColumns * ClothRows);
  std::vector<Vector3P> force(n);
  for (auto _ : state) {
    std::vector<PlainPoint> points(n);
    Matrix4P last = BenchPole(0);
    for (int r = 0; r < ClothRows; ++r)
      for (int c = 0; c < ClothColumns; ++c)
        points[size_t(c + r * ClothColumns)] = {last.FastTransform(Vector3P(float(c) * dx, float(r) * dy, 0)), VZero,
                                                last.DirectionAside()};
    for (int frame = 1; frame <= ClothFrames; ++frame) {
      const Matrix4P pole = BenchPole(frame);
      float remaining = ClothFrameTime;
      while (remaining > 0) {
        const float h = std::min(params.stepSize, remaining);
        remaining -= h;
        // The pole is blended by the time reached at the end of the substep. In the first, t =
        // 0.01 and remaining = 0.0233, so it is 30% this frame's pole and 70% the last one's; in
        // the final substep remaining is 0 and the blend lands on this frame's pole.
        const float t = ClothFrameTime - remaining;
        for (Vector3P &f : force) f = Vector3P(0, params.gravCoef * -9.8066f, 0);
        Matrix4P blend;
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 4; ++j) blend.Set(i, j) = (remaining * last.Get(i, j) + t * pole.Get(i, j)) / ClothFrameTime;
        for (int r = 0; r < ClothRows; ++r) {
          PlainPoint &anchor = points[size_t(r * ClothColumns)];
          anchor.position = blend.FastTransform(Vector3P(0, float(r) * dy, 0));
          anchor.velocity = VZero;
          force[size_t(r * ClothColumns)] = VZero;
        }
        PlainConstraints(points, dx, VZero);
        for (const PlainSpring &s : springs) {
          const Vector3P d = points[size_t(s.q)].position - points[size_t(s.p)].position;
          const float size = std::sqrt(d.SquareSize());
          const float inv = size > 0.001f ? 1 / size : 999.99994f;
          float e = size - s.rest;
          e = std::max(-20 * s.rest, std::min(20 * s.rest, e));
          const Vector3P f = d * (s.weight * params.stretchCoef * e * inv) +
                             (points[size_t(s.q)].velocity - points[size_t(s.p)].velocity) * (s.weight * params.fricCoef);
          // Equal and opposite. What is added to column 0 here moves nothing, because the
          // integration starts at column 1.
          force[size_t(s.p)] += f;
          force[size_t(s.q)] -= f;
        }
        for (size_t i = 0; i < n; ++i) {
          // The normals are still those from before this substep's move. The absolute value lets
          // wind push on either face, while wind along the surface has no effect.
          const Vector3P a = ClothWind - points[i].velocity;
          const float size = std::sqrt(a.SquareSize());
          if (size > 0.001f) force[i] += a * (params.windCoef * std::fabs(points[i].normal.DotProduct(a) / size));
        }
        for (int r = 0; r < ClothRows; ++r)
          for (int c = 1; c < ClothColumns; ++c) {
            PlainPoint &point = points[size_t(c + r * ClothColumns)];
            const Vector3P &f = force[size_t(c + r * ClothColumns)];
            // The position needs the velocity from before the substep, so it is moved first. The
            // force is used directly as an acceleration, without a mass.
            point.position += (point.velocity + f * (0.5f * h)) * h;
            point.velocity += f * h;
          }
        // Earlier substeps are corrected at the start of the next one; the last needs a pass of
        // its own before the frame ends.
        if (remaining <= 0) PlainConstraints(points, dx, VZero);
        for (int r = 0; r < ClothRows; ++r)
          for (int c = 0; c < ClothColumns; ++c) {
            auto at = [&](int cc, int rr) { return points[size_t(cc + rr * ClothColumns)].position; };
            const Vector3P a = at(std::max(c - 1, 0), r) - at(std::min(c + 1, ClothColumns - 1), r);
            const Vector3P b = at(c, std::min(r + 1, ClothRows - 1)) - at(c, std::max(r - 1, 0));
            const Vector3P normal = a.CrossProduct(b);
            const float size = std::sqrt(normal.SquareSize());
            points[size_t(c + r * ClothColumns)].normal = size > 0.001f ? normal * (1 / size) : VUp;
          }
      }
      last = pole;
    }
    benchmark::DoNotOptimize(points.back().position);
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()) * ClothFrames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClothPlainLoop)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
