// Starting an effect's particle source: CParticleSourceBase::InitFromType
// of one "CfgCloudlets" type with 23 expression entries and arrays of four
// elements (55 compiled expressions), beside the same expressions evaluated
// directly, one Evaluate call each. Both report starts per second; starting
// should cost little more than its evaluations.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/effectValues.hpp"
#include "lib/Smokes/particleSourceTypes.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

// Times one effect start against the bare evaluations behind it. Each benchmark opens its own
// TypeBenchScope, which swaps in a quiet frame, registers what the evaluator needs and parses this
// text into the global config. One benchmark then calls InitFromType by type name, while the other
// creates the type itself and walks a flat list of pointers to its compiled expressions. Both use
// the values from BenchValues, so the same expressions see the same inputs. An entry added here
// must also join the list in BM_DirectEvaluations, or the two stop doing equal work.
const char *const BenchCloudlets = R"(
class CfgCloudlets {
  class BenchFx {
    particleShape = "data\puff.p3d"; animationName = ""; particleType = "Billboard";
    onTimerScript = ""; beforeDestroyScript = ""; angleVar = 0.1; sizeVar = 0.2;
    interval = "interval * 0.5"; circleRadius = "intensity"; circleVelocity[] = {"0", "intensity", "0"};
    timerPeriod = "1"; lifeTime = "lifeTime * 2 + 1"; moveVelocity[] = {"intensity", "fireIntensity", "1"};
    rotationVelocity = "1"; weight = "fireIntensity + 1"; volume = "0.5"; rubbing = "0.1 * intensity";
    angle = "0"; size[] = {"1", "intensity", "intensity * 2", "3"};
    color[] = {{"1", "0", "0", "1"}, {"0", "1", "0", "intensity"}, {"0", "0", "1", "0.5"}, {"1", "1", "1", "0"}};
    animationSpeed[] = {"1", "2", "fireInterval", "4"}; randomDirectionPeriod = "0.5";
    randomDirectionIntensity = "intensity * 0.1"; lifeTimeVar = "0.5"; positionVar[] = {"1", "1", "1"};
    moveVelocityVar[] = {"0.5", "0.5", "0.5"}; rotationVelocityVar = "0.1";
    colorVar[] = {"0.1", "0.1", "0.1", "0"}; randomDirectionPeriodVar = "0";
    randomDirectionIntensityVar = "0";
  };
};
)";

// Holds the global state a benchmark needs for as long as it lives; it must be declared before
// anything that looks up a type.
class TypeBenchScope {
public:
  TypeBenchScope() : _previous(GFrameFunctions) {
    GFrameFunctions = &_frame;
    // Filled only when empty and not put back by the destructor, so the second scope finds it
    // already set.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    RegisterSimpleExpressions();
    Pars().Clear();
    const std::string text = BenchCloudlets;
    (void)Pars().ParseText(text.c_str(), text.size(), "config.cpp");
    // Drops types kept from earlier, so BenchFx is built from the text just parsed.
    ParticleSourceTypes().Clear();
  }
  // The frame pointer goes back here because _frame is destroyed right after this body; left in
  // place, the global would dangle.
  ~TypeBenchScope() {
    ParticleSourceTypes().Clear();
    Pars().Clear();
    GFrameFunctions = _previous;
  }

private:
  QuietFrame _frame;
  AppFrameFunctions *_previous;
};

EffectValueContext BenchValues() {
  EffectValueContext values(0, 0);
  SetFirstFiveValues(values, 2, 0.5f, 3, 1, 4);
  return values;
}

void BM_InitFromType(benchmark::State &state) {
  TypeBenchScope scope;
  const EffectValueContext values = BenchValues();
  const RString name("BenchFx");
  CParticleSourceBase source;
  // One start before the timed loop, so work done only on first use stays out of the figure.
  source.InitFromType(name, values);
  for (auto _ : state) {
    source.InitFromType(name, values);
    benchmark::DoNotOptimize(source._interval);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InitFromType);

void BM_DirectEvaluations(benchmark::State &state) {
  TypeBenchScope scope;
  const EffectValueContext values = BenchValues();
  // The Ref must outlive the loop: codes holds plain pointers into this type.
  Ref<ParticleSourceType> type = ParticleSourceTypes().New("BenchFx", 0);
  std::vector<const ExpressionCode *> codes;
  const ParticleSourceType &t = *type;
  for (const ExpressionCode *c : {&t._interval, &t._circleRadius, &t._timerPeriod, &t._lifeTime,
                                  &t._rotationVelocity, &t._weight, &t._volume, &t._rubbing, &t._angle,
                                  &t._randomDirectionPeriod, &t._randomDirectionIntensity, &t._lifeTimeVar,
                                  &t._rotationVelocityVar, &t._randomDirectionPeriodVar,
                                  &t._randomDirectionIntensityVar})
    codes.push_back(c);
  // Four arrays of three add 12 to the 15 single expressions, making 27.
  for (int i = 0; i < 3; ++i) {
    codes.push_back(&t._circleVelocity[i]);
    codes.push_back(&t._moveVelocity[i]);
    codes.push_back(&t._positionVar[i]);
    codes.push_back(&t._moveVelocityVar[i]);
  }
  for (const ExpressionCode &c : t._colorVar) codes.push_back(&c);
  for (const ExpressionCode &c : t._size) codes.push_back(&c);
  for (const ExpressionCode &c : t._animationSpeed) codes.push_back(&c);
  // Four colours of four parts add 16; with 4 each from colorVar, size and animationSpeed, that is
  // 27 + 12 + 16 = 55.
  for (const ExpressionColor &c : t._color)
    for (const ExpressionCode &part : c.parts) codes.push_back(&part);
  // Sized before timing, so the loop allocates nothing here.
  std::vector<float> results(codes.size());
  for (auto _ : state) {
    // One pass over the whole list counts as one start.
    for (size_t i = 0; i < codes.size(); ++i) (void)codes[i]->Evaluate(results[i], values.Data(), values.Size());
    benchmark::DoNotOptimize(results.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["expressions"] = double(codes.size());
}
BENCHMARK(BM_DirectEvaluations);

} // namespace

BENCHMARK_MAIN();
