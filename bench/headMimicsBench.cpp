// Heads: Head::Simulate plus Head::AnimateBones of 1000 heads per step
// (eight face bones, the lip bone with two matrices, lip data present), in
// heads per second, beside the eight products M x T(v) per head with the
// offsets computed beforehand.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Soldiers/head.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

constexpr int Heads = 1000;
constexpr float Step = 1.0f / 60.0f;

const char *const BenchConfig = R"(
class CfgMimics {
  class States { class Default { lBrow[] = {1, 1}; mBrow[] = {0, 1}; rBrow[] = {1, 1}; lMouth[] = {0, 1}; mMouth[] = {1, 0}; rMouth[] = {0, 1}; }; };
  neutral[] = {"Default", 1};
  class Twitch {
    lBrow[] = {0.001, 0.001, 0.001, 0.5, 1.5}; mBrow[] = {0.001, 0.001, 0.001, 0.5, 1.5}; rBrow[] = {0.001, 0.001, 0.001, 0.5, 1.5};
    lMouth[] = {0.001, 0.001, 0.001, 0.5, 1.5}; mMouth[] = {0.001, 0.001, 0.001, 0.5, 1.5}; rMouth[] = {0.001, 0.001, 0.001, 0.5, 1.5};
  };
};
class BenchMan { boneHead = "head"; microMimics = "Twitch"; };
)";

struct HeadRig {
  HeadRig() {
    // The earlier frame functions are kept for the destructor, since the global now points at a
    // member of this rig.
    previous = GFrameFunctions;
    GFrameFunctions = &quiet;
    (void)Pars().ParseText(BenchConfig, std::strlen(BenchConfig), "config.cpp");
    type.Load(Pars() >> "BenchMan");
    Ref<Shape> level = new Shape;
    AutoArray<AutoArray<int32_t>> &map = level->SkeletonToSubSkeleton();
    map.Resize(NHeadBones);
    for (int i = 0; i < NHeadBones; ++i) map[i].Add(i);
    // The lip bone gets a second matrix, one past those of the other bones; the matrix array below
    // therefore has NHeadBones + 1 entries.
    map[HeadLip].Add(NHeadBones);
    model.AddShape(level, 1);
    for (int i = 0; i < NHeadBones; ++i) type._bones[i].SetBone(0, i);
    for (int i = 0; i < Heads; ++i) {
      heads.push_back(std::make_unique<Head>(type, &model, ""));
      heads.back()->SetRandomMimics("neutral");
    }
    matrices.Resize(NHeadBones + 1);
    headBone = MIdentity;
    headBone.SetRotationY(0.3f);
    headBone.SetPosition(Vector3P(0.1f, 1.6f, 0.05f));
  }
  // The benchmark library may run a function several times, and each run builds its own rig, so
  // the config and the global must be put back. The heads go first, while the config and the frame
  // functions are still in place.
  ~HeadRig() {
    heads.clear();
    Pars().Clear();
    GFrameFunctions = previous;
  }
  // Lip data that runs for ever: keys every frame far into the future.
  void GiveLipData(Head &head) {
    head._lipData = std::make_unique<LipSyncData>();
    // The keys lie 110 apart, the last at 6930, and their second values cycle through 0 to 7.
    for (int k = 0; k < 64; ++k) head._lipData->_keys.Add({0.11f * float(k) * 1000.0f, k % 8});
  }
  QuietFrame quiet;
  AppFrameFunctions *previous;
  HeadType type;
  LODShape model;
  std::vector<std::unique_ptr<Head>> heads;
  SkinMatrices matrices;
  Matrix4P headBone;
};

void BM_HeadSimulateAndAnimate(benchmark::State &state) {
  HeadRig rig;
  for (auto &head : rig.heads) rig.GiveLipData(*head);
  for (auto _ : state) {
    for (auto &head : rig.heads) {
      // A head found without lip data gets a new set before its step, so every timed Simulate
      // starts with lip data. The refill counts towards the measured time.
      if (!head->_lipData) rig.GiveLipData(*head);
      head->Simulate(rig.type, Step, 0, false);
      // All heads write into the same matrix array, each over the one before.
      head->AnimateBones(rig.type, rig.matrices, &rig.model, 0, false, rig.headBone);
    }
    benchmark::DoNotOptimize(rig.matrices[0]);
  }
  state.SetItemsProcessed(state.iterations() * Heads);
}
BENCHMARK(BM_HeadSimulateAndAnimate);

void BM_EightBoneProducts(benchmark::State &state) {
  HeadRig rig;
  // One flat array filled before timing: bone b of head h is at h * NHeadBones + b.
  std::vector<Vector3P> offsets(size_t(Heads) * NHeadBones);
  for (size_t i = 0; i < offsets.size(); ++i) offsets[i] = Vector3P(0.001f * float(i % 7), 0.002f, -0.001f);
  for (auto _ : state) {
    for (int h = 0; h < Heads; ++h) {
      for (int b = 0; b < NHeadBones; ++b) {
        Matrix4P t = MIdentity;
        t.SetPosition(offsets[size_t(h) * NHeadBones + b]);
        // With the translation on the right, the offset is turned by the head bone before it is
        // added to that bone's position.
        rig.matrices[b] = rig.headBone * t;
      }
      // Done per head, because the next head overwrites these matrices and the compiler could
      // otherwise drop the earlier products.
      benchmark::DoNotOptimize(rig.matrices[0]);
    }
  }
  state.SetItemsProcessed(state.iterations() * Heads);
}
BENCHMARK(BM_EightBoneProducts);

} // namespace

BENCHMARK_MAIN();
