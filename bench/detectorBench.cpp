// The trigger scan: 100 "ANY" triggers (half ellipses, half rectangles)
// stepped over a world of 2,000 AI vehicles, in trigger steps per second;
// beside it a plain loop doing the same area tests (focal sums and axis
// projections) on the same positions.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/Buildings/detector.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

// Times the trigger scan of Detector::Simulate against the bare geometry behind it. Both
// benchmarks build a DetectorBenchWorld, whose constructor points GWorld at its own world, fills
// it from a fixed seed and keeps a copy of each vehicle position, so the two work on the same
// areas and points. The plain loop reads each trigger's area once through its getters and then
// tests all positions against it. Both count one step per trigger per iteration, so their rates
// compare directly.
constexpr int BenchTriggers = 100, BenchVehicles = 2000;
constexpr float BenchMapSize = 2000;

// The world with its vehicles and triggers while it lives.
struct DetectorBenchWorld {
  DetectorBenchWorld() : previous(GWorld) {
    GWorld = &world;
    RandomGenerator random(0, 77);
    type = new EntityAITypePlain(ParamEntryPtr());
    for (int i = 0; i < BenchVehicles; ++i) {
      Ref<EntityAI> vehicle = new EntityAI(nullptr, type, CreateObjectId{});
      vehicle->SetSide(i % 4);
      vehicle->SetPosition(Vector3P(random.NextFloat() * BenchMapSize, 0, random.NextFloat() * BenchMapSize));
      world.Vehicles().Add(vehicle);
      positions.push_back(vehicle->GetPosition());
    }
    for (int i = 0; i < BenchTriggers; ++i) {
      Ref<Detector> trigger = new Detector(type, nullptr, CreateObjectId{});
      trigger->SetPosition(Vector3P(random.NextFloat() * BenchMapSize, 0, random.NextFloat() * BenchMapSize));
      trigger->SetArea(60 + 40 * random.NextFloat(), 30 + 30 * random.NextFloat(), 360 * random.NextFloat(),
                       i % 2 == 1);
      trigger->SetActivation(ASAAnybody, ASATPresent, true);
      triggers.push_back(trigger);
    }
  }
  // Empties both lists while GWorld still points at this world, then puts the old pointer back,
  // since the world member is destroyed right after this body.
  ~DetectorBenchWorld() {
    triggers.clear();
    world.Vehicles().Clear();
    GWorld = previous;
  }
  World world;
  World *previous;
  Ref<EntityAIType> type;
  std::vector<Ref<Detector>> triggers;
  std::vector<Vector3P> positions;
};

void BM_DetectorScan(benchmark::State &state) {
  QuietFrame frame;
  // The frame object is a local, so the old pointer must be restored before this function returns
  // or GFrameFunctions would dangle.
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  DetectorBenchWorld bench;
  int64_t steps = 0;
  for (auto _ : state) {
    Glob().time += 500;
    for (Ref<Detector> &trigger : bench.triggers) trigger->Simulate(0.5f, 0);
    steps += BenchTriggers;
  }
  // The clock is global; without this reset the 500 added per iteration would carry over into
  // whatever runs next.
  Glob().time = 0;
  state.counters["trigger_steps_per_s"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
  GFrameFunctions = previousFrame;
}
BENCHMARK(BM_DetectorScan)->Unit(benchmark::kMicrosecond);

// The same area tests written out on the same positions.
void BM_PlainAreaTests(benchmark::State &state) {
  DetectorBenchWorld bench;
  struct Area {
    Vector3P c, p1, p2;
    float a;
    bool rectangle;
  };
  std::vector<Area> areas;
  for (Ref<Detector> &trigger : bench.triggers) {
    Area area;
    area.c = trigger->GetPosition();
    trigger->GetAreaPoints(area.p1, area.p2);
    area.a = trigger->GetA();
    area.rectangle = trigger->IsRectangular();
    areas.push_back(area);
  }
  int64_t steps = 0;
  int64_t inside = 0;
  for (auto _ : state) {
    for (const Area &area : areas) {
      const Vector3P d = area.p1 - area.c, e = area.p2 - area.c;
      const float d2 = d.SquareSize(), e2 = e.SquareSize();
      for (const Vector3P &p : bench.positions) {
        bool in;
        if (area.rectangle) {
          const Vector3P v = p - area.c;
          // Dividing by the squared axis length gives the position in units of that half axis.
          // With d = (80, 0, 0) and v = (40, 0, 10), t = 3200 / 6400 = 0.5, which is within -1 to
          // 1.
          const float t = v.DotProduct(d) / d2, u = v.DotProduct(e) / e2;
          in = t >= -1 && t <= 1 && u >= -1 && u <= 1;
        } else {
          // Here p1 and p2 are the foci, and height is ignored. With a = 50 and foci at x = -30
          // and 30, the point x = 0, z = 40 gives 50 + 50 = 100, just inside.
          const float ax = p.X() - area.p1.X(), az = p.Z() - area.p1.Z();
          const float bx = p.X() - area.p2.X(), bz = p.Z() - area.p2.Z();
          in = std::sqrt(ax * ax + az * az) + std::sqrt(bx * bx + bz * bz) <= 2 * area.a;
        }
        inside += in;
      }
    }
    steps += BenchTriggers;
  }
  // Using the sum keeps the compiler from dropping the tests as dead code.
  benchmark::DoNotOptimize(inside);
  state.counters["trigger_steps_per_s"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainAreaTests)->Unit(benchmark::kMicrosecond);

} // namespace
