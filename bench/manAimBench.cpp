// Men turning their guns: Man::TurnGun (no recoil, the gun moving, so the
// aim transforms are rebuilt every step) for 1000 men per step of 0.02 s,
// in men per second, beside eight Matrix4P products per man with fixed
// matrices, and beside the floor of the required work: the three axis
// points animated through the moves, eight rotations and eight products.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/manWalkRig.hpp"
#include "lib/Soldiers/man.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Soldiers/manCollisionFixture.hpp"
#include "tests/lib/Soldiers/manTypeKeys.hpp"

namespace {

constexpr int Men = 1000;
constexpr float Step = 0.02f;

const char *const AimBenchMoves = R"(
class AimBenchMoves : CollMoves {
  class ManActions { Default = ""; };
  class Actions {
    class NoActions { turnSpeed = 0; upDegree = 0; limitFast = 0; useFastMove = 0; };
    class StandActs { turnSpeed = 1; upDegree = 10; limitFast = 0; useFastMove = 0; Default = "Aim"; };
  };
  class States { class Aim : Default { file = "anim\aim.rtm"; looped = 1; limitGunMovement = 1; }; };
};
)";

std::string AimBenchKeys() {
  std::string keys = mantypetest::ManTypeKeys;
  keys = manbench::ReplaceKey(keys, "moves = \"ManMoves\";", "moves = \"AimBenchMoves\";");
  keys = manbench::ReplaceKey(keys, "minGunElev = 0; maxGunElev = 0;", "minGunElev = -60; maxGunElev = 60;");
  return manbench::ReplaceKey(keys, "minGunTurnAI = 0; maxGunTurnAI = 0;", "minGunTurnAI = -45; maxGunTurnAI = 45;");
}

struct AimRig : manbench::ManRig {
  AimRig() : manbench::ManRig("anim/aim.rtm", 0, AimBenchMoves, AimBenchKeys()) {
    std::vector<p3dwriter::Level> levels{
        boxmodels::Box(1, 1.0f, false),
        mancolltest::GeometryLevel({{1, 1}, {2, 1}, {3, 1}}, mancolltest::PatternPoints(), 0)};
    p3dwriter::Level memory;
    memory.resolution = 1e15f;
    memory.points = {{0.05f, 1.3f, 0.1f}, {0, 0.9f, -0.05f}, {0.02f, 1.6f, 0.08f}};
    memory.tags = {p3dwriter::Selection("aimaxis", {1, 0, 0}, {}), p3dwriter::Selection("leanaxis", {0, 1, 0}, {}),
                   p3dwriter::Selection("headaxis", {0, 0, 1}, {})};
    levels.push_back(memory);
    type->SetShape(boxmodels::LoadModel(levels));
    const int aim = type->GetMovesType()->FindMove("Aim");
    for (int i = 0; i < Men; ++i) {
      Ref<Man> man = new Man(type, true);
      man->_moves.ResetMove(aim, nullptr);
      man->_moves._primary._time = float(i % 97) / 97.0f;
      man->_headYRot = man->_lookYRot = man->_lookYRotAux = man->_lookYRotWanted = 0.1f;
      men.push_back(man);
    }
  }
};

// The gun swings between two targets, so that it never rests.
void AimBenchWant(Man &man, int64_t iteration) {
  const float sign = (iteration / 50) % 2 ? 1.0f : -1.0f;
  man._gunXRotWanted = 0.3f * sign;
  man._gunYRotWanted = -0.2f * sign;
}

void BM_ManTurnGun(benchmark::State &state) {
  AimRig rig;
  int64_t iteration = 0;
  for (auto _ : state) {
    for (Ref<Man> &man : rig.men) {
      AimBenchWant(*man, iteration);
      benchmark::DoNotOptimize(man->TurnGun(Step, false));
    }
    ++iteration;
  }
  state.SetItemsProcessed(state.iterations() * Men);
}
BENCHMARK(BM_ManTurnGun);

// Eight products of fixed affine transforms per man.
void BM_EightMatrixProducts(benchmark::State &state) {
  Matrix4P a, b;
  a.SetRotationY(0.3f);
  a.SetPosition(Vector3P(0.1f, 1.2f, 0.3f));
  b.SetRotationX(-0.2f);
  b.SetPosition(Vector3P(-0.1f, -1.2f, 0.05f));
  std::vector<Matrix4P> out(Men);
  for (auto _ : state) {
    for (int i = 0; i < Men; ++i) {
      Matrix4P m = a;
      for (int k = 0; k < 8; ++k) {
        m = m * b;
        benchmark::DoNotOptimize(m);
      }
      out[size_t(i)] = m;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Men);
}
BENCHMARK(BM_EightMatrixProducts);

// The floor: the three axis points animated through one blend of each
// man's moves (the transforms turn about them), and the eight rotations
// the four transforms are made of with their eight products.
void BM_AimTransformFloor(benchmark::State &state) {
  AimRig rig;
  for (auto _ : state) {
    for (Ref<Man> &man : rig.men) {
      const ManType *type = man->GetManType();
      const int points[3] = {type->GetAimingAxisPoint(), type->GetLeaningAxisPoint(), type->GetHeadAxisPoint()};
      Vector3P centres[3];
      man->AnimatedMemoryPoints(points, centres, 3);
      Matrix4P m;
      m.SetTranslation(centres[0] + centres[1] + centres[2]);
      // Each of the four transforms turns about y and x by its angles.
      for (int k = 0; k < 4; ++k) {
        Matrix4P y, x;
        y.SetRotationY(man->_gunYRot + float(k));
        x.SetRotationX(man->_gunXRot - float(k));
        m = m * y * x;
      }
      benchmark::DoNotOptimize(m);
    }
  }
  state.SetItemsProcessed(state.iterations() * Men);
}
BENCHMARK(BM_AimTransformFloor);

} // namespace

BENCHMARK_MAIN();
