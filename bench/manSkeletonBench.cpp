// The bone matrices of men: Man::AnimateMatrices for 200 men on a skinned
// level of a 60-bone skeleton, with the head, lean, aim and ground
// transforms all set on bone lists of a man's usual extent, in men per
// second; beside PrepareLevelMatrices of the same men's moves alone.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/manWalkRig.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/motionState.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Soldiers/manCollisionFixture.hpp"
#include "tests/lib/Soldiers/manTypeKeys.hpp"

namespace {

constexpr int Men = 200;
constexpr int Bones = 60;

// The names of the chain of 60 bones: the animated pelvis and spine, then
// b2 ... b59, each the child of the one before.
std::string SkelBenchBoneName(int i) { return i == 0 ? "pelvis" : i == 1 ? "spine" : "b" + std::to_string(i); }

// The skeleton class of the chain.
std::string SkeletonBenchSkeleton() {
  std::string bones;
  for (int i = 0; i < Bones; ++i)
    bones += std::string(i ? ", " : "") + "\"" + SkelBenchBoneName(i) + "\", \"" + (i ? SkelBenchBoneName(i - 1) : "") +
             "\"";
  return " class BigSkel { skeletonInherit = \"\"; isDiscrete = 0; skeletonBones[] = {" + bones + "}; };";
}

// The bones first ... last at weights falling from 1 to 0.5, as a list.
std::string SkelBenchList(int first, int last) {
  std::string list;
  for (int i = first; i <= last; ++i)
    list += std::string(i > first ? ", " : "") + "\"" + SkelBenchBoneName(i) + "\", " +
            std::to_string(1.0f - 0.5f * float(i - first) / float(last - first + 1));
  return list;
}

// One looped move whose five lists cover the skeleton as a man's moves do:
// the head 3 bones, the lean the 20 of the trunk and arms, the aiming body
// 12 of the trunk, the aim the 26 of the upper body and arms, the legs the
// 20 of the pelvis and legs.
std::string SkeletonBenchMoves() {
  return "class SkelBenchMoves : CollMoves {\n  skeletonName = \"BigSkel\";\n"
         "  class BlendAnims { headList[] = {" + SkelBenchList(8, 10) + "}; leanList[] = {" + SkelBenchList(1, 20) +
         "}; bodyList[] = {" + SkelBenchList(1, 12) + "}; aimList[] = {" + SkelBenchList(5, 30) +
         "}; legList[] = {" + SkelBenchList(40, 59) + "}; };\n"
         "  class ManActions { Default = \"\"; };\n"
         "  class Actions {\n"
         "    class NoActions { turnSpeed = 0; upDegree = 0; limitFast = 0; useFastMove = 0; };\n"
         "    class StandActs { turnSpeed = 1; upDegree = 10; limitFast = 0; useFastMove = 0; Default = \"Pose\"; };\n"
         "  };\n"
         "  class States { class Pose : Default { file = \"anim\\pose.rtm\"; looped = 1; head = \"headList\";"
         " leaning = \"leanList\"; aimingBody = \"bodyList\"; aiming = \"aimList\"; legs = \"legList\"; }; };\n"
         "};\n";
}

Matrix4P SkelBenchTurn(float y, float x, const Vector3P &shift) {
  Matrix4P a, b;
  a.SetRotationY(y);
  b.SetRotationX(x);
  Matrix4P m = a * b;
  m.SetPosition(shift);
  return m;
}

struct SkeletonRig : manbench::ManRig {
  SkeletonRig()
      : manbench::ManRig("anim/pose.rtm", 0, SkeletonBenchMoves().c_str(),
                         manbench::ReplaceKey(mantypetest::ManTypeKeys, "moves = \"ManMoves\";",
                                              "moves = \"SkelBenchMoves\";"),
                         SkeletonBenchSkeleton()) {
    // The type's model holds the three axis points the transforms need.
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
    // The drawn level: skinned over every bone of the skeleton.
    const Skeleton *skeleton = type->GetMovesType()->GetSkeleton();
    Ref<Shape> level = new Shape;
    (void)level->Resize(1);
    level->SetPos(0) = Vector3P(0, 1, 0);
    for (int bone = 0; bone < skeleton->NBones(); ++bone) level->UsedBones().Add(bone);
    level->BuildSubSkeleton(skeleton);
    AutoArray<AutoArray<int32_t>> &map = level->SkeletonToSubSkeleton();
    map.Resize(skeleton->NBones());
    for (int k = 0; k < level->SubSkeleton().Size(); ++k) map[level->SubSkeleton()[k]].Add(k);
    level->BoneRefs().Resize(1);
    model.AddShape(level, 1);
    model.SetName(RString("skinned"));
    const int pose = type->GetMovesType()->FindMove("Pose");
    for (int i = 0; i < Men; ++i) {
      Ref<Man> man = new Man(type, true);
      man->_moves.ResetMove(pose, nullptr);
      man->_moves._primary._time = float(i % 97) / 97.0f;
      const float a = 0.01f * float(i % 13);
      man->_headTrans = SkelBenchTurn(0.2f + a, 0.1f, Vector3P(0.01f, 0, 0));
      man->_leanTrans = SkelBenchTurn(0, 0.1f + a, Vector3P(0, 0.02f, 0));
      man->_gunBodyTrans = SkelBenchTurn(-0.1f, 0.05f + a, Vector3P(0, 0, 0.01f));
      man->_gunTrans = SkelBenchTurn(0.05f + a, -0.1f, Vector3P(0.01f, 0.01f, 0));
      man->_groundTrans = SkelBenchTurn(0, 0.03f + a, Vector3P(0, -0.01f, 0));
      man->_headTransIdentity = man->_leanTransIdentity = man->_gunTransIdentity = false;
      men.push_back(man);
    }
  }
  LODShape model;
};

// The rig is what it claims: every bone of the skeleton gets a matrix.
bool SkelBenchReady(SkeletonRig &rig, benchmark::State &state) {
  SkinMatrices matrices;
  const Skeleton *skeleton = rig.type->GetMovesType() ? rig.type->GetMovesType()->GetSkeleton() : nullptr;
  if (!skeleton || skeleton->NBones() != Bones || !rig.men[0]->AnimateMatrices(matrices, &rig.model, 0) ||
      matrices.Size() != Bones) {
    state.SkipWithError("the 60-bone skeleton did not load");
    return false;
  }
  return true;
}

void BM_ManAnimateMatrices(benchmark::State &state) {
  SkeletonRig rig;
  ShapeUsedLock lock(&rig.model, 0);
  if (!SkelBenchReady(rig, state)) return;
  SkinMatrices matrices;
  for (auto _ : state) {
    for (Ref<Man> &man : rig.men) {
      benchmark::DoNotOptimize(man->AnimateMatrices(matrices, &rig.model, 0));
      benchmark::DoNotOptimize(matrices.Data());
    }
  }
  state.SetItemsProcessed(state.iterations() * Men);
}
BENCHMARK(BM_ManAnimateMatrices);

// The peer: the moves' matrices of the same men alone.
void BM_ManPrepareLevelMatrices(benchmark::State &state) {
  SkeletonRig rig;
  ShapeUsedLock lock(&rig.model, 0);
  if (!SkelBenchReady(rig, state)) return;
  SkinMatrices matrices;
  for (auto _ : state) {
    for (Ref<Man> &man : rig.men) {
      AnimationBlend blend;
      man->MovesBlend(blend);
      PrepareLevelMatrices(matrices, blend, &rig.model, 0);
      benchmark::DoNotOptimize(matrices.Data());
    }
  }
  state.SetItemsProcessed(state.iterations() * Men);
}
BENCHMARK(BM_ManPrepareLevelMatrices);

} // namespace

BENCHMARK_MAIN();
