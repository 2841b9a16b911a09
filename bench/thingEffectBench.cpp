// Light effect things: ThingEffectLight::Simulate over 2,000 cartridge
// cases with air friction and an ambient source on a flat landscape, in
// steps per second; beside it Entity::IntegrateMotion alone on the same
// bodies with the same gravity, in steps per second. The light step should
// stay within twice the bare integration (no contact scan). The floor beside
// them: the steps the light step cannot leave out on the same bodies, the
// integration with the predicted frame it moves to, the inverse frame the
// air's speed is taken in and the two ground heights.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/benchWorldScope.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/GroundVehicles/thing.hpp"
#include "lib/GroundVehicles/thingEffectLight.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr int Cases = 2000;
constexpr float Step = ThingEffectLight::SimulationStep;

// The benchmark's globals and the type its objects share.
class LightBenchScope : public BenchWorldScope {
public:
  LightBenchScope() {
    _type = new ThingType(ParamEntryPtr());
    _type->_airFriction2 = Vector3P(0.01f, 0.01f, 0.01f);
    _type->_airFriction1 = Vector3P(0.1f, 0.1f, 0.1f);
    _type->_airFriction0 = Vector3P(0.01f, 0.01f, 0.01f);
    _type->_hasAirFriction = true;
    _type->_gravityFactor = 1;
    _type->_airRotation = 0.3f;
    _source = new Entity(nullptr, _type, CreateObjectId{});
  }

  // The cases thrown upward from a spread of points, each held by the
  // ambient source.
  std::vector<Ref<ThingEffectLight>> MakeCases() {
    std::vector<Ref<ThingEffectLight>> cases;
    cases.reserve(Cases);
    for (int i = 0; i < Cases; ++i) {
      Ref<ThingEffectLight> light = new ThingEffectLight(_type);
      light->Move(Matrix4P(M3Identity, Vector3P(50 + float(i % 100), 1 + 0.01f * float(i % 7), 50 + float(i / 100))));
      light->SetSpeed(Vector3P(1, 3, 0.5f));
      light->Entity::SetAmbient(_source, light->Position());
      // As CreateEffectByKind throws them: in the world's effect list.
      light->SetInEffectList(true);
      cases.push_back(light);
    }
    return cases;
  }

private:
  Ref<ThingType> _type;
  Ref<Entity> _source;
};

void BM_LightThingSimulate(benchmark::State &state) {
  LightBenchScope scope;
  std::vector<Ref<ThingEffectLight>> cases = scope.MakeCases();
  for (auto _ : state) {
    for (const Ref<ThingEffectLight> &light : cases) light->Simulate(Step, 0);
  }
  state.SetItemsProcessed(state.iterations() * Cases);
}
BENCHMARK(BM_LightThingSimulate)->Unit(benchmark::kMicrosecond);

void BM_BareIntegration(benchmark::State &state) {
  LightBenchScope scope;
  std::vector<Ref<ThingEffectLight>> cases = scope.MakeCases();
  for (auto _ : state) {
    for (const Ref<ThingEffectLight> &light : cases)
      light->IntegrateMotion(Step, VZero, light->GetAngMomentum() * 0.05f, Vector3P(0, -9.8066f * light->GetMass(), 0),
                             VZero, 0.0f);
  }
  state.SetItemsProcessed(state.iterations() * Cases);
}
BENCHMARK(BM_BareIntegration)->Unit(benchmark::kMicrosecond);

void BM_RequiredSteps(benchmark::State &state) {
  LightBenchScope scope;
  std::vector<Ref<ThingEffectLight>> cases = scope.MakeCases();
  for (auto _ : state) {
    for (const Ref<ThingEffectLight> &light : cases) {
      Matrix4P frame, inverse;
      light->GetPredictedFrame(frame, Step);
      light->GetInvTransform(inverse);
      const float near = GLandscape->SurfaceYDetailed(light->Position().X(), light->Position().Z());
      light->IntegrateMotion(Step, VZero, light->GetAngMomentum() * 0.05f,
                             Vector3P(0, -9.8066f * light->GetMass(), 0) + inverse.Rotate(VUp) * near, VZero, 0.0f);
      frame.SetPosition(Vector3P(frame.Position().X(),
                                 std::max(frame.Position().Y(), GLandscape->SurfaceY(frame.Position().X(), frame.Position().Z())),
                                 frame.Position().Z()));
      light->SetTransform(frame);
    }
  }
  state.SetItemsProcessed(state.iterations() * Cases);
}
BENCHMARK(BM_RequiredSteps)->Unit(benchmark::kMicrosecond);

} // namespace
