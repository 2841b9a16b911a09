// Entity effects stepped on live values: 1,000 entities, each with two
// expression lights and two particle sources with per-step expressions,
// EntityEffects::Simulate 100 times each; beside it the same expressions
// evaluated directly, one ExpressionCode::Evaluate call each, the same
// number of times. Both report entity steps per second; the effects should
// cost little more than their evaluations.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "bench/benchSmoke.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Smokes/entityEffects.hpp"
#include "lib/Smokes/particleSourceTypes.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

// Shows what EntityEffects::Simulate costs beyond evaluating its expressions. EffectsBenchScope
// parses the text below into the global Pars(), creates the entities and initialises one
// EntityEffects for each from BenchEffects. One benchmark steps those effects; the other gathers
// pointers to their expressions with EffectCodes and calls Evaluate on them with the same eight
// values. Both count iterations times steps times entities as items, so the gap between their
// rates is the extra work.
constexpr int EffectEntities = 1000;
constexpr int EffectSteps = benchsmoke::Size(100, 5);

// Both lights share BenchGlow and both sources share BenchSmoke, so the entities all carry the
// same set of expressions. Constants are written as expressions too, and are evaluated like the
// ones that use live names.
const char *const EffectsBenchConfig = R"(
class CfgLights {
  class BenchGlow { position[] = {"positionX", "positionY + 1", "positionZ"};
    diffuse[] = {"1", "0.5 * intensity", "damage", "1"}; ambient[] = {"0.1", "0.1", "0.1 * intensity", "1"};
    brightness = "intensity * 0.5"; };
};
class CfgCloudlets {
  class BenchSmoke {
    particleShape = ""; animationName = ""; particleType = "Billboard"; onTimerScript = ""; beforeDestroyScript = "";
    angleVar = 0; sizeVar = 0;
    interval = "0.1 + damage"; circleRadius = "0"; circleVelocity[] = {"0", "0", "0"}; timerPeriod = "1";
    lifeTime = "1 + intensity"; position[] = {"positionX", "positionY", "positionZ"};
    moveVelocity[] = {"speedX", "speedY + 1", "speedZ"}; rotationVelocity = "1"; weight = "1"; volume = "0.5";
    rubbing = "0.1"; angle = "0"; size[] = {"1"}; color[] = {{"1", "1", "1", "1"}}; animationSpeed[] = {"1"};
    sizeCoef = "intensity"; colorCoef[] = {"1", "1", "1", "intensity"}; animationSpeedCoef = "1";
    randomDirectionPeriod = "0"; randomDirectionIntensity = "0"; lifeTimeVar = "0";
    positionVar[] = {"0", "0", "0"}; moveVelocityVar[] = {"0", "0", "0"}; rotationVelocityVar = "0";
    colorVar[] = {"0", "0", "0", "0"}; randomDirectionPeriodVar = "0"; randomDirectionIntensityVar = "0";
  };
};
class BenchEffects {
  class L1 { simulation = "light"; type = "BenchGlow"; };
  class L2 { simulation = "light"; type = "BenchGlow"; };
  class P1 { simulation = "particles"; type = "BenchSmoke"; };
  class P2 { simulation = "particles"; type = "BenchSmoke"; };
};
)";

// Pars(), ParticleSourceTypes() and GFrameFunctions belong to the whole process, so only one of
// these scopes may live at a time: a second would clear the configuration under the first.
class EffectsBenchScope {
public:
  EffectsBenchScope() : _previous(GFrameFunctions) {
    GFrameFunctions = &_frame;
    // A registration function that is already installed is kept. The destructor does not undo this
    // step.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    RegisterSimpleExpressions();
    Pars().Clear();
    const std::string text = EffectsBenchConfig;
    (void)Pars().ParseText(text.c_str(), text.size(), "config.cpp");
    // Clears what earlier code may have left, so that the sources are built from the BenchSmoke
    // just parsed.
    ParticleSourceTypes().Clear();
    type = VehicleTypes().New("#benchentityeffects");
    for (int i = 0; i < EffectEntities; ++i) {
      entities.push_back(new Entity(nullptr, type, CreateObjectId{}));
      effects.emplace_back();
      effects.back().Init(Pars() >> "BenchEffects", entities.back(), 1);
    }
  }
  // Tears down in reverse: the effects go before the entities they were initialised with, and the
  // configuration goes after both. GFrameFunctions is restored last, but still before the _frame
  // member it points at is destroyed.
  ~EffectsBenchScope() {
    effects.clear();
    entities.clear();
    type = nullptr;
    ParticleSourceTypes().Clear();
    Pars().Clear();
    GFrameFunctions = _previous;
  }

  Ref<EntityType> type;
  std::vector<Ref<Entity>> entities;
  std::vector<EntityEffects> effects;

private:
  QuietFrame _frame;
  AppFrameFunctions *_previous;
};

// Kind-1 values: intensity, damage, position, speed.
const float EffectBenchValues[8] = {0.5f, 0.1f, 1, 2, 3, 0, 0, 0};

void BM_EntityEffectsSimulate(benchmark::State &state) {
  EffectsBenchScope scope;
  for (auto _ : state) {
    for (int step = 0; step < EffectSteps; ++step)
      for (EntityEffects &e : scope.effects) e.Simulate(0.05f, 0, EffectBenchValues, 8, true);
    // Makes the compiler assume that the memory written by the steps is read, so it cannot drop
    // those writes.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * EffectSteps * EffectEntities);
}
BENCHMARK(BM_EntityEffectsSimulate)->Unit(benchmark::kMillisecond);

// Every expression one entity's step evaluates.
std::vector<const ExpressionCode *> EffectCodes(const EntityEffects &effects) {
  // With the configuration above, a light gives 3 + 4 + 4 + 1 = 12 expressions and a source 17 +
  // 15 + 8 = 40, so an entity with two of each gives 2 * 12 + 2 * 40 = 104.
  std::vector<const ExpressionCode *> codes;
  for (const ExpressionLight &light : effects.GetLights()) {
    for (const ExpressionCode &c : light.position) codes.push_back(&c);
    for (const ExpressionCode &c : light.diffuse) codes.push_back(&c);
    for (const ExpressionCode &c : light.ambient) codes.push_back(&c);
    codes.push_back(&light.brightness);
  }
  for (const CParticleSourceBase &source : effects.GetParticleSources()) {
    const ParticleSourceExpressions &e = source._expressions;
    for (const ExpressionCode *c :
         {&e.interval, &e.circleRadius, &e.timerPeriod, &e.lifeTime, &e.rotationVelocity, &e.weight, &e.volume,
          &e.rubbing, &e.angle, &e.randomDirectionPeriod, &e.randomDirectionIntensity, &e.sizeCoef,
          &e.animationSpeedCoef, &e.lifeTimeVar, &e.rotationVelocityVar, &e.randomDirectionPeriodVar,
          &e.randomDirectionIntensityVar})
      codes.push_back(c);
    // Five vectors of three components each add 15 expressions per source.
    for (int i = 0; i < 3; ++i)
      for (const ExpressionCode *c :
           {&e.circleVelocity[i], &e.position[i], &e.moveVelocity[i], &e.positionVar[i], &e.moveVelocityVar[i]})
        codes.push_back(c);
    for (int i = 0; i < 4; ++i) {
      codes.push_back(&e.colorCoef[i]);
      codes.push_back(&e.colorVar[i]);
    }
  }
  return codes;
}

void BM_DirectEffectEvaluations(benchmark::State &state) {
  EffectsBenchScope scope;
  std::vector<std::vector<const ExpressionCode *>> codes;
  // The stored pointers lead to expressions held by scope.effects, so that vector must not be
  // changed or cleared while codes is in use.
  for (const EntityEffects &e : scope.effects) codes.push_back(EffectCodes(e));
  // Sized from the first entity alone, which holds for the others because they are all initialised
  // from the same class. Each entity overwrites the results of the one before it.
  std::vector<float> results(codes.front().size());
  for (auto _ : state) {
    for (int step = 0; step < EffectSteps; ++step)
      for (const std::vector<const ExpressionCode *> &entity : codes)
        for (size_t i = 0; i < entity.size(); ++i) (void)entity[i]->Evaluate(results[i], EffectBenchValues, 8);
    benchmark::DoNotOptimize(results.data());
  }
  state.SetItemsProcessed(state.iterations() * EffectSteps * EffectEntities);
  // Expressions per entity and step, not the total; a change in this number means the two
  // benchmarks may no longer cover the same work.
  state.counters["expressions"] = double(codes.front().size());
}
BENCHMARK(BM_DirectEffectEvaluations)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
