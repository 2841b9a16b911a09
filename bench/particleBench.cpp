// The particle step: 20,000 particles with size and colour arrays of four
// entries and rubbing 0.5, stepped 100 times by 1/30 s (drag, gravity,
// buoyancy, turning, the array lookups, the transform and the colour),
// beside a plain loop over 20,000 structures doing the same arithmetic:
// drag, gravity, two array lerps and one 3 x 3 product. Both report
// particle steps per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Smokes/particles.hpp"
#include "lib/World/world.hpp"

namespace {

// Steps two sets of particles through the same number of steps: CParticle objects inside a
// temporary global world, and plain structures updated by hand-written arithmetic. Both cases
// create their particles before timing and never reset them, so motion and age carry over from one
// iteration to the next. Both count Steps * Particles, 2,000,000 items, per iteration, which makes
// their rates comparable.
constexpr int Particles = 20000;
constexpr int Steps = 100;
constexpr float StepTime = 1.0f / 30.0f;

// Puts its own World in GWorld for as long as it lives and then restores the former pointer, so it
// must outlive the particles' stepping.
class ParticleBenchWorld {
public:
  ParticleBenchWorld() : _previous(GWorld) {
    GWorld = &world;
    world.SetCloudletType(VehicleTypes().New("#benchparticle"));
  }
  ~ParticleBenchWorld() {
    // The type is cleared while this world is still the global one; the world member itself is
    // destroyed after this body, when GWorld already points to the previous world.
    world.SetCloudletType(nullptr);
    GWorld = _previous;
  }
  World world;

private:
  World *_previous;
};

Ref<CParticleType> BenchParticleType() {
  Ref<CParticleType> type = new CParticleType();
  // An iteration adds only about 3.3 s of age, so the particles stay near the start of their life
  // however many iterations run.
  type->_lifeTime = 1e9f;
  type->_weight = 1;
  type->_volume = 0.5f;
  type->_rubbing = 0.5f;
  type->_rotationVelocity = 1;
  for (int i = 0; i < 4; ++i) {
    type->_size.Add(1.0f + float(i));
    type->_color.Add(Color(0.25f * float(i), 0.5f, 1.0f - 0.25f * float(i), 1.0f));
  }
  return type;
}

void BM_ParticleSteps(benchmark::State &state) {
  ParticleBenchWorld scope;
  CParticleParams params;
  params._type = BenchParticleType();
  std::vector<Ref<CParticle>> particles;
  particles.reserve(Particles);
  for (int i = 0; i < Particles; ++i) {
    CParticleVariance values;
    values._lifeTime = params._type->_lifeTime;
    // Lays the particles out on a grid of 100 by 200 at height 10: number 250 starts at (50, 10,
    // 2).
    values._position = Vector3P(float(i % 100), 10, float(i / 100));
    values._moveVelocity = Vector3P(1, 2, 0.5f);
    values._rotationVelocity = 1;
    values._sizeCoef = 1;
    values._colorCoef = Color(1, 1, 1, 1);
    particles.push_back(new CParticle(params, values, 1));
  }
  for (auto _ : state) {
    for (int step = 0; step < Steps; ++step)
      for (Ref<CParticle> &p : particles) p->Simulate(StepTime, 0);
    benchmark::DoNotOptimize(particles[0]->GetConstantColor().r);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(Steps) * Particles);
}
BENCHMARK(BM_ParticleSteps)->Unit(benchmark::kMillisecond);

// The same arithmetic over plain structures.
struct PlainParticle {
  float position[3];
  float speed[3];
  float rotation, turns, age;
  float frame[9];
  float color[4];
};

// Reads n evenly spaced values at t, with 0 the first and 1 the last. For sizes 1, 2, 3, 4 and t =
// 0.5, x is 1.5 and i is 1, giving 2 + 1 * 0.5 = 2.5. Rounding x - 0.5 may pick the lower cell at
// a whole x, but the fraction is then 1 and the result is the same. Past t = 1 the last value is
// held.
float PlainLerp(const float *values, int n, float t) {
  const float x = float(n - 1) * t;
  int i = int(std::nearbyint(x - 0.5f));
  i = i < 0 ? 0 : i > n - 1 ? n - 1 : i;
  return i < n - 1 ? values[i] + (values[i + 1] - values[i]) * (x - float(i)) : values[i];
}

void BM_PlainParticleSteps(benchmark::State &state) {
  std::vector<PlainParticle> particles(static_cast<size_t>(Particles));
  for (int i = 0; i < Particles; ++i) {
    PlainParticle &p = particles[size_t(i)];
    p = PlainParticle{{float(i % 100), 10, float(i / 100)}, {1, 2, 0.5f}, 1, 0, 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {}};
  }
  const float sizes[4] = {1, 2, 3, 4};
  const float reds[4] = {0, 0.25f, 0.5f, 0.75f};
  const float k = 0.5f / 2.0f;
  for (auto _ : state) {
    for (int step = 0; step < Steps; ++step)
      for (PlainParticle &p : particles) {
        // Taken before the age grows; 1e-9 is the inverse of the 1e9 lifetime given to the
        // CParticle type.
        const float t = p.age * 1e-9f;
        p.age += StepTime;
        float *v = p.speed;
        v[1] -= 9.8066f * StepTime;
        // Computed once after gravity, so all three components shrink by the same factor and drag
        // keeps the direction. In the first step speed is about 2.01 and the factor about 0.983.
        const float speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int c = 0; c < 3; ++c) v[c] -= k * speed * v[c] * StepTime;
        v[1] += 0.5f * 1.275f * StepTime * 9.8066f;
        for (int c = 0; c < 3; ++c) p.position[c] += v[c] * StepTime;
        p.rotation -= StepTime * p.rotation * k;
        p.turns += StepTime * p.rotation;
        const float size = PlainLerp(sizes, 4, t);
        const float s = std::sin(p.turns), co = std::cos(p.turns);
        const float spin[9] = {co, s, 0, -s, co, 0, 0, 0, 1};
        float product[9];
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 3; ++c)
            product[r * 3 + c] = (p.frame[r * 3 + 0] * spin[0 + c] + p.frame[r * 3 + 1] * spin[3 + c] +
                                  p.frame[r * 3 + 2] * spin[6 + c]) *
                                 size;
        // Undoes the scale put into the product; otherwise the size would multiply into the frame
        // again at every step. Size is at least 1 here, so the division is defined.
        for (int c = 0; c < 9; ++c) p.frame[c] = product[c] / size;
        p.color[0] = PlainLerp(reds, 4, t);
        p.color[1] = p.color[2] = 0.5f;
        p.color[3] = 1;
      }
    benchmark::DoNotOptimize(particles[0].color[0]);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(Steps) * Particles);
}
BENCHMARK(BM_PlainParticleSteps)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
