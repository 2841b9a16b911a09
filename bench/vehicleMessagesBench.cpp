// The errors between two airplane messages, as the network manager asks
// them of every object every frame: CalculateError plus CalculateErrorDt
// over 10,000 pairs of position updates (104) and 10,000 pairs of updates
// (103), pairs per second, beside a plain loop over structs holding the
// same members that sums the same weighted differences. A third loop keeps
// only what the messages must do beyond the plain sums: one virtual call
// and one class check per class of the chain, the floor of the messages.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "lib/Vehicles/vehicleMessages.hpp"

namespace {

// Pair i is made of the neighbouring records 2 * i and 2 * i + 1, so the scene holds 20,000
// records of each kind and no record belongs to two pairs.
constexpr int MessagePairs = 10000;
constexpr float BenchDt = 0.25f;

// A linear congruential generator with a fixed seed, so each run of the program compares the same
// data. The unsigned product wraps at 32 bits by definition. The low 8 bits are dropped because
// they repeat with short periods, which leaves 24 bits.
struct BenchRandom {
  uint32_t seed = 4711;
  uint32_t Next() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  }
  // A 24-bit integer converts to float exactly, and 16777216 is 2^24, so results start at 0 and
  // stay below the scale. A draw of 8388608 with scale 50 gives 25.
  float Float(float scale) { return float(Next()) * (scale / 16777216.0f); }
  // True for about one draw in 16, so two records seldom differ in a flag.
  bool Flag() { return (Next() & 15) == 0; }
};

Vector3P BenchVector(BenchRandom &r, float scale) { return Vector3P(r.Float(scale), r.Float(scale), r.Float(scale)); }

// The members a position update compares, as a plain record.
struct PlainPosition {
  // MessageScene fills this record by position in a braced list. Swapping up and direction here
  // would still compile and silently store each in the other's place.
  Vector3P position, up, direction, speed, angVelocity;
  int32_t prec;
  float controls[7];
};

// The members an airplane update compares (no nested messages: both null).
struct PlainAirplane {
  int32_t targetSide;
  std::vector<float> animations;
  bool pilotLight;
  NetworkId fireTarget, driver, effCommander, comFireTarget, respawnUnit;
  bool driverLocked, engineOff, manualFire, respawning, respawnFlying;
  std::vector<NetworkId> manCargo;
  std::vector<bool> cargoLocked;
  int32_t lock, respawnSide, respawnCount;
  float driverHiddenWanted, fuel, respawnDelay;
  int32_t pilotFlaps, planeState, stopMode, stopResult;
  bool gearDamage, pilotGear, vtolMode;
  Vector3P stopPosition;
};

// One generator feeds all records in a fixed order, so adding or removing a draw changes every
// value drawn after it. Each plain record is copied from its message, not drawn again, so both
// loops work on equal inputs.
struct MessageScene {
  MessageScene() {
    BenchRandom r;
    for (int i = 0; i < 2 * MessagePairs; ++i) {
      auto p = std::make_unique<NetworkMessageUpdatePositionAirplane>();
      p->position = BenchVector(r, 1000);
      // With one orientation everywhere, the up and direction differences are zero in every pair.
      // Their lengths are still computed, so the work stays while the terms add nothing.
      p->orientation = M3Identity;
      p->speed = BenchVector(r, 50);
      p->angVelocity = BenchVector(r, 1);
      p->prec = int32_t(r.Next() % 4);
      // Pointers to the seven separate members let one loop write each draw to both the message
      // and the plain array.
      float *controls[] = {&p->thrustWanted,  &p->thrustVectorWanted, &p->elevatorWanted, &p->rudderWanted,
                           &p->aileronWanted, &p->pilotBrake,         &p->pilotSpeed};
      PlainPosition plain{p->position, p->orientation.DirectionUp(), p->orientation.Direction(), p->speed,
                          p->angVelocity, p->prec, {}};
      for (int k = 0; k < 7; ++k) plain.controls[k] = *controls[k] = r.Float(1);
      // The move leaves p null, so the plain record has to be complete before this line.
      positions.push_back(std::move(p));
      plainPositions.push_back(plain);

      auto a = std::make_unique<NetworkMessageUpdateAirplane>();
      a->targetSide = int32_t(r.Next() % 2);
      for (int k = 0; k < 4; ++k) a->animations.Add(r.Float(1));
      a->pilotLight = r.Flag();
      a->fireTarget = NetworkId{1, int32_t(r.Next() % 3)};
      a->driver = NetworkId{1, int32_t(r.Next() % 3)};
      // Commander and driver are equal within a record, so a pair with different drivers collects
      // both 10000 penalties, 20000 together. With three possible ids that is about two pairs in
      // three.
      a->effCommander = a->driver;
      // Members given one constant value, like this one, cost a comparison in each pair but never
      // add to the error.
      a->comFireTarget = NetworkId{};
      a->respawnUnit = NetworkId{};
      a->driverLocked = r.Flag();
      a->engineOff = r.Flag();
      a->manualFire = false;
      a->respawning = false;
      a->respawnFlying = false;
      for (int k = 0; k < 3; ++k) {
        a->manCargo.Add(NetworkId{1, int32_t(r.Next() % 4)});
        a->cargoLocked.Add(r.Flag());
      }
      a->lock = 1;
      a->respawnSide = 4;
      a->respawnCount = 0;
      a->driverHiddenWanted = 0;
      a->fuel = r.Float(100);
      a->respawnDelay = -1;
      a->pilotFlaps = int32_t(r.Next() % 3);
      a->planeState = int32_t(r.Next() % 12);
      a->stopMode = 0;
      a->stopResult = 2;
      a->gearDamage = false;
      a->pilotGear = r.Flag();
      a->vtolMode = false;
      a->stopPosition = BenchVector(r, 1000);
      PlainAirplane plainA;
      plainA.targetSide = a->targetSide;
      for (int k = 0; k < a->animations.Size(); ++k) plainA.animations.push_back(a->animations[k]);
      plainA.pilotLight = a->pilotLight;
      plainA.fireTarget = a->fireTarget;
      plainA.driver = a->driver;
      plainA.effCommander = a->effCommander;
      plainA.comFireTarget = a->comFireTarget;
      plainA.respawnUnit = a->respawnUnit;
      plainA.driverLocked = a->driverLocked;
      plainA.engineOff = a->engineOff;
      plainA.manualFire = a->manualFire;
      plainA.respawning = a->respawning;
      plainA.respawnFlying = a->respawnFlying;
      // One index serves both lists. This relies on the loop above adding a person id and a lock
      // flag together, which keeps the lists the same length.
      for (int k = 0; k < a->manCargo.Size(); ++k) {
        plainA.manCargo.push_back(a->manCargo[k]);
        plainA.cargoLocked.push_back(a->cargoLocked[k]);
      }
      plainA.lock = a->lock;
      plainA.respawnSide = a->respawnSide;
      plainA.respawnCount = a->respawnCount;
      plainA.driverHiddenWanted = a->driverHiddenWanted;
      plainA.fuel = a->fuel;
      plainA.respawnDelay = a->respawnDelay;
      plainA.pilotFlaps = a->pilotFlaps;
      plainA.planeState = a->planeState;
      plainA.stopMode = a->stopMode;
      plainA.stopResult = a->stopResult;
      plainA.gearDamage = a->gearDamage;
      plainA.pilotGear = a->pilotGear;
      plainA.vtolMode = a->vtolMode;
      plainA.stopPosition = a->stopPosition;
      airplanes.push_back(std::move(a));
      plainAirplanes.push_back(plainA);
    }
  }
  std::vector<std::unique_ptr<NetworkMessage>> positions, airplanes;
  // Element n mirrors element n of the message vector of the same kind. Both are appended in the
  // same pass and must stay in step for the loops to compare the same pairs.
  std::vector<PlainPosition> plainPositions;
  std::vector<PlainAirplane> plainAirplanes;
};

// Built on the first call and then shared. The benchmarks call this before their timed loop, so
// construction is not measured, and repeated runs of a benchmark reuse the data. The loops must
// only read it.
MessageScene &Scene() {
  static MessageScene scene;
  return scene;
}

// Distances count once, precision and controls are weighted by 10, and speed differences are
// scaled by dt. With different prec, one control 0.5 apart and speeds 4 apart at dt 0.25, the
// error is 10 + 5 + 1 = 16.
float PlainPositionError(const PlainPosition &a, const PlainPosition &b, float dt) {
  float error = (a.position - b.position).Size() + (a.direction - b.direction).Size() + (a.up - b.up).Size();
  if (a.prec != b.prec) error += 10.0f;
  float controls = 0.0f;
  for (int k = 0; k < 7; ++k) controls += std::fabs(a.controls[k] - b.controls[k]);
  error += 10.0f * controls;
  return error + dt * (a.speed - b.speed).Size() + dt * (a.angVelocity - b.angVelocity).Size();
}

float PlainAirplaneError(const PlainAirplane &a, const PlainAirplane &b) {
  float error = 0.0f;
  const size_t common = std::min(a.animations.size(), b.animations.size());
  // The smaller size is taken from the larger because size_t is unsigned and a negative difference
  // would wrap. Each animation without a partner counts as a difference of 1, so sizes 4 and 6
  // with equal common values give 2, or 20 after weighting.
  float animations = float(a.animations.size() > b.animations.size() ? a.animations.size() - b.animations.size()
                                                                      : b.animations.size() - a.animations.size());
  for (size_t k = 0; k < common; ++k) animations += std::fabs(a.animations[k] - b.animations[k]);
  error += 10.0f * animations;
  if (a.targetSide != b.targetSide) error += 10000.0f;
  if (a.pilotLight != b.pilotLight) error += 10.0f;
  if (!(a.fireTarget == b.fireTarget)) error += 100.0f;
  if (!(a.driver == b.driver)) error += 10000.0f;
  if (a.driverLocked != b.driverLocked) error += 100.0f;
  if (!(a.effCommander == b.effCommander)) error += 10000.0f;
  const size_t cargo = std::min(a.manCargo.size(), b.manCargo.size());
  // The sizes become int first so that the difference may be negative before abs. Each surplus
  // slot counts as one differing person, so two differing slots cost 10000.
  int differing = std::abs(int(a.manCargo.size()) - int(b.manCargo.size()));
  for (size_t k = 0; k < cargo; ++k) differing += !(a.manCargo[k] == b.manCargo[k]);
  error += 5000.0f * float(differing);
  // Compares the whole lists, so the cost is a flat 50 however many flags differ.
  if (a.cargoLocked != b.cargoLocked) error += 50.0f;
  // All sixteen comparisons are evaluated before the loop adds 100 for each true one. In this
  // scene only engineOff, pilotGear and planeState vary, so these members add at most 300 to a
  // pair.
  const bool differ[] = {!(a.comFireTarget == b.comFireTarget), a.lock != b.lock,
                         a.engineOff != b.engineOff,           a.manualFire != b.manualFire,
                         a.respawnSide != b.respawnSide,       a.respawning != b.respawning,
                         a.respawnFlying != b.respawnFlying,   !(a.respawnUnit == b.respawnUnit),
                         a.respawnDelay != b.respawnDelay,     a.respawnCount != b.respawnCount,
                         a.gearDamage != b.gearDamage,         a.pilotGear != b.pilotGear,
                         a.vtolMode != b.vtolMode,             a.planeState != b.planeState,
                         a.stopMode != b.stopMode,             a.stopResult != b.stopResult};
  for (bool d : differ)
    if (d) error += 100.0f;
  if (a.driverHiddenWanted != b.driverHiddenWanted) error += 10.0f;
  error += 0.1f * std::fabs(a.fuel - b.fuel);
  // Widening to 64 bits keeps the subtraction from overflowing for extreme 32-bit values. Flaps 0
  // against 2 add 200.
  error += 100.0f * float(std::llabs(int64_t(a.pilotFlaps) - int64_t(b.pilotFlaps)));
  return error + 0.1f * (a.stopPosition - b.stopPosition).Size();
}

void BM_AirplaneMessageErrors(benchmark::State &state) {
  MessageScene &scene = Scene();
  for (auto _ : state) {
    float sum = 0.0f;
    for (int i = 0; i < MessagePairs; ++i) {
      const NetworkMessage &a = *scene.positions[2 * i], &b = *scene.positions[2 * i + 1];
      // Both calls go through the base class reference, so the message's own class picks the
      // implementation. The second record of the pair is always the argument.
      sum += a.CalculateError(b) + a.CalculateErrorDt(b, BenchDt);
    }
    for (int i = 0; i < MessagePairs; ++i) {
      const NetworkMessage &a = *scene.airplanes[2 * i], &b = *scene.airplanes[2 * i + 1];
      sum += a.CalculateError(b) + a.CalculateErrorDt(b, BenchDt);
    }
    // Marks the sum as used. Without it the compiler could drop the plain loops, whose results go
    // nowhere else.
    benchmark::DoNotOptimize(sum);
  }
  // One iteration covers 10,000 position pairs and 10,000 airplane pairs, hence the factor 2. The
  // three benchmarks use the same count, so their rates compare directly.
  state.SetItemsProcessed(state.iterations() * 2 * MessagePairs);
}

void BM_PlainStructErrors(benchmark::State &state) {
  MessageScene &scene = Scene();
  for (auto _ : state) {
    float sum = 0.0f;
    for (int i = 0; i < MessagePairs; ++i)
      sum += PlainPositionError(scene.plainPositions[2 * i], scene.plainPositions[2 * i + 1], BenchDt);
    for (int i = 0; i < MessagePairs; ++i)
      sum += PlainAirplaneError(scene.plainAirplanes[2 * i], scene.plainAirplanes[2 * i + 1]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 2 * MessagePairs);
}

// What the messages add to the plain sums: per class of the chain one
// class check of the other message (two chains: 3 classes for 104, 7 for
// 103, each in both error operations where the class has one), and the
// virtual calls of both operations.
template <class T>
bool BenchIs(const NetworkMessage &m) {
  // The pointer form of dynamic_cast yields null on a mismatch, where the reference form would
  // throw. It also accepts classes derived from T, so a base class check holds for a more derived
  // message.
  return dynamic_cast<const T *>(&m) != nullptr;
}

// Only the second record of each pair is checked, three casts per position pair and seven per
// airplane pair, which makes 100,000 casts per iteration. The results are summed so that none of
// them can be discarded.
void BM_ClassChecksOnly(benchmark::State &state) {
  MessageScene &scene = Scene();
  for (auto _ : state) {
    int checks = 0;
    for (int i = 0; i < MessagePairs; ++i) {
      const NetworkMessage &b = *scene.positions[2 * i + 1];
      checks += BenchIs<NetworkMessageUpdatePositionVehicle>(b) + BenchIs<NetworkMessageUpdatePositionAirplane>(b) +
                BenchIs<NetworkMessageUpdatePositionVehicle>(b);
    }
    for (int i = 0; i < MessagePairs; ++i) {
      const NetworkMessage &b = *scene.airplanes[2 * i + 1];
      checks += BenchIs<NetworkMessageUpdateVehicle>(b) + BenchIs<NetworkMessageUpdateVehicleAI>(b) +
                BenchIs<NetworkMessageUpdateVehicleAIFull>(b) + BenchIs<NetworkMessageUpdateTransport>(b) +
                BenchIs<NetworkMessageUpdateAirplane>(b) + BenchIs<NetworkMessageUpdateVehicleAI>(b) +
                BenchIs<NetworkMessageUpdateVehicleAIFull>(b);
    }
    benchmark::DoNotOptimize(checks);
  }
  state.SetItemsProcessed(state.iterations() * 2 * MessagePairs);
}

} // namespace

// Any one of the three can be run alone through a filter, since whichever runs first builds the
// shared scene.
BENCHMARK(BM_AirplaneMessageErrors);
BENCHMARK(BM_PlainStructErrors);
BENCHMARK(BM_ClassChecksOnly);
