// Camera::IsClipped (with its second mask) and the transformed
// Camera::IsBoxClipped over 1,000,000 random spheres and boxes around a
// turned camera, in tests per second, beside a plain loop that computes the
// six plane distances of each sphere centre with the camera's own planes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "lib/Scene/camera.hpp"

namespace {

constexpr int ClipShapeCount = 1000000;

struct ClipBenchData {
  Camera camera;
  std::vector<Vector3P> centres;
  std::vector<float> radii;
  std::vector<Matrix4P> transforms;
  Vector3P boxMin{-2, -1, -3}, boxMax{2, 3, 3};

  ClipBenchData() {
    camera.SetPerspective(0.5f, 900, 1.0f, 0.75f, 300, 150, 1);
    Matrix4P frame = MIdentity;
    frame.SetRotationY(0.6f);
    frame.SetPosition(Vector3P(1200, 35, 800));
    camera.SetTransform(frame);
    camera.UpdateFrustum(nullptr);
    // Shapes in a cube around the camera that reaches beyond the far
    // plane, so every plane clips some of them.
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> offset(-1000, 1000), radius(0.5f, 20), angle(0, 6.2831855f);
    centres.reserve(ClipShapeCount);
    radii.reserve(ClipShapeCount);
    transforms.reserve(ClipShapeCount);
    for (int i = 0; i < ClipShapeCount; ++i) {
      const Vector3P centre = frame.Position() + Vector3P(offset(random), offset(random) * 0.1f, offset(random));
      centres.push_back(centre);
      radii.push_back(radius(random));
      Matrix4P transform = MIdentity;
      transform.SetRotationY(angle(random));
      transform.SetPosition(centre);
      transforms.push_back(transform);
    }
  }
};

ClipBenchData &Data() {
  static ClipBenchData data;
  return data;
}

void BM_PlainPlaneDistances(benchmark::State &state) {
  ClipBenchData &data = Data();
  Plane planes[6];
  for (int i = 0; i < 6; ++i) planes[i] = data.camera.ClipPlane(i);
  for (auto _ : state) {
    float sum = 0;
    for (const Vector3P &c : data.centres)
      for (const Plane &p : planes) sum += p.Distance(c);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * ClipShapeCount);
}
BENCHMARK(BM_PlainPlaneDistances)->Unit(benchmark::kMillisecond);

void BM_IsClippedWithSecondMask(benchmark::State &state) {
  ClipBenchData &data = Data();
  for (auto _ : state) {
    uint32_t all = 0;
    for (int i = 0; i < ClipShapeCount; ++i) {
      uint32_t crossed = 0;
      all += data.camera.IsClipped(data.centres[i], data.radii[i], &crossed);
      all += crossed;
    }
    benchmark::DoNotOptimize(all);
  }
  state.SetItemsProcessed(state.iterations() * ClipShapeCount);
}
BENCHMARK(BM_IsClippedWithSecondMask)->Unit(benchmark::kMillisecond);

void BM_IsBoxClippedTransformed(benchmark::State &state) {
  ClipBenchData &data = Data();
  for (auto _ : state) {
    uint32_t all = 0;
    for (const Matrix4P &transform : data.transforms)
      all += data.camera.IsBoxClipped(transform, data.boxMin, data.boxMax, Camera::ClipAll);
    benchmark::DoNotOptimize(all);
  }
  state.SetItemsProcessed(state.iterations() * ClipShapeCount);
}
BENCHMARK(BM_IsBoxClippedTransformed)->Unit(benchmark::kMillisecond);

} // namespace
