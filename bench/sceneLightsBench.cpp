// GetLitColor of a point light and of a reflector over 1,000,000 points
// around the light, in points per second, beside a plain loop computing
// each point's squared distance and dot product with the same light.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "lib/Engine/tlMaterial.hpp"
#include "lib/Scene/lights.hpp"

namespace {

constexpr int LitPointCount = 1000000;

struct LitBenchData {
  Ref<LightPoint> point = new LightPoint(Color(1, 0.9f, 0.7f, 1), Color(0.1f, 0.1f, 0.1f, 1));
  Ref<LightReflector> beam = new LightReflector(Color(1, 1, 0.9f, 1), Color(0.05f, 0.05f, 0.05f, 1), 60);
  std::vector<Vector3P> points, normals;

  LitBenchData() {
    TLMaterial material;
    material.emissive = Color(1, 1, 1, 1);
    Matrix4P frame = MIdentity;
    frame.SetDirectionAndUp(Vector3P(0.3f, -0.2f, 1).Normalized(), VUp);
    frame.SetPosition(Vector3P(500, 20, 500));
    for (LightPositionedColored *light : {static_cast<LightPositionedColored *>(point.GetRef()),
                                          static_cast<LightPositionedColored *>(beam.GetRef())}) {
      light->SetBrightness(0.4f);
      light->SetTransform(frame);
      light->PrepareColors(material, 1);
    }
    // Points within 300 m of the light, so some lie beyond ten times the
    // reach, some behind the beam and some inside it.
    std::mt19937 random(4711);
    std::uniform_real_distribution<float> offset(-300, 300), axis(-1, 1);
    points.reserve(LitPointCount);
    normals.reserve(LitPointCount);
    for (int i = 0; i < LitPointCount; ++i) {
      points.push_back(frame.Position() + Vector3P(offset(random), offset(random) * 0.1f, offset(random)));
      normals.push_back(Vector3P(axis(random), axis(random), axis(random)).Normalized());
    }
  }
};

LitBenchData &Data() {
  static LitBenchData data;
  return data;
}

void BM_PlainDistanceAndDot(benchmark::State &state) {
  LitBenchData &data = Data();
  const Vector3P light = data.point->GetPosition();
  for (auto _ : state) {
    float sum = 0;
    for (int i = 0; i < LitPointCount; ++i) {
      const Vector3P v = data.points[i] - light;
      sum += v.SquareSize() + data.normals[i].DotProduct(v);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * LitPointCount);
}
BENCHMARK(BM_PlainDistanceAndDot)->Unit(benchmark::kMillisecond);

template <class L> void LitColors(benchmark::State &state, const L &light) {
  LitBenchData &data = Data();
  for (auto _ : state) {
    Color sum(0, 0, 0, 0);
    for (int i = 0; i < LitPointCount; ++i) {
      Color lit;
      light.GetLitColor(lit, data.points[i], data.normals[i]);
      sum = sum + lit;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * LitPointCount);
}

void BM_PointLightLitColor(benchmark::State &state) { LitColors(state, *Data().point); }
BENCHMARK(BM_PointLightLitColor)->Unit(benchmark::kMillisecond);

void BM_ReflectorLitColor(benchmark::State &state) { LitColors(state, *Data().beam); }
BENCHMARK(BM_ReflectorLitColor)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
