// Skeletal sampling and skinning: SkinVertices with four weights per vertex
// at 55 and 128 bones (per vertex), PrepareMatrices with one and with four
// blend items (per bone), and AnimationBlend::GetLocal (per bone and item).
// Heap allocations inside the timed loops are counted and reported.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "bench/allocationCounter.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "tests/support/rtmWriter.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// Times bone sampling, matrix preparation and vertex skinning on a generated rig. Each benchmark
// builds its own rig, whose constructor parses a skeleton, writes and loads four animation files
// and makes a level, and then fills a blend from those animations before the timed loop starts.
// Bone names tie the parts together: the skeleton's config and the animation files both take them
// from this function, so they must keep matching.
std::string BoneName(int i) {
  std::string name(1, 'b');
  name.append(std::to_string(i));
  return name;
}

// A skeleton of ten-bone limbs, a three-phase animation of every bone and a
// level that uses every bone.
struct Rig {
  explicit Rig(int bones) : nBones(bones) {
    std::string pairs;
    for (int i = 0; i < bones; ++i) {
      if (i) pairs += ", ";
      // Bones 0, 10, 20 and so on get an empty parent and start a limb; bone 13 hangs from b12.
      // With 55 bones the last limb has only five.
      pairs.append("\"").append(BoneName(i)).append("\", \"").append(i % 10 ? BoneName(i - 1) : "").append("\"");
    }
    const std::string text = "class CfgSkeletons { class Bench { skeletonInherit = \"\"; isDiscrete = 0; "
                             "skeletonBones[] = {" + pairs + "}; }; };";
    static_cast<void>(cfg.ParseText(text.c_str(), text.size(), "model.cfg"));
    // The name must be that of the class written into the text above.
    skeleton = new Skeleton("Bench", (cfg >> "CfgSkeletons").GetPointer());
    // The four animations turn by 0.1, 0.2, 0.3 and 0.4 radians per step, so a blend mixes
    // different poses.
    for (int k = 0; k < 4; ++k) animations.push_back(Animation(0.1f * float(k + 1)));
    level = new Shape;
    for (int b = 0; b < bones; ++b) level->UsedBones().Add(b);
    level->BuildSubSkeleton(skeleton);
  }
  Ref<AnimationRT> Animation(float turn) {
    testsupport::RtmFile raw;
    for (int i = 0; i < nBones; ++i) raw.boneNames.push_back(BoneName(i));
    for (int p = 0; p < 3; ++p) {
      testsupport::RtmPhase phase;
      phase.time = float(p) / 3;
      for (int i = 0; i < nBones; ++i) {
        // A rotation about the y axis, stored as nine matrix values followed by a position. For
        // turn 0.1, phase 1 and bone 2 the angle is 0.3 and the position is (0.02, 1, 0.1).
        const float a = turn * float(p + i), c = std::cos(a), s = std::sin(a);
        phase.bones.push_back({BoneName(i), {c, 0, -s, 0, 1, 0, s, 0, c, 0.01f * float(i), 1.0f, 0.1f * float(p)}});
      }
      raw.phases.push_back(phase);
    }
    // The count of animations made so far names the file: it runs before the caller appends the
    // result, so the files are a0.rtm to a3.rtm and do not overwrite one another.
    std::string file(1, 'a');
    file.append(std::to_string(animations.size())).append(".rtm");
    const std::string path = dir.Write(file, testsupport::WriteRtm(raw));
    AnimationRTName name;
    name.name = path.c_str();
    name.skeleton = skeleton;
    Ref<AnimationRT> animation = new AnimationRT(name);
    animation->LockData();
    return animation;
  }
  // A blend holds its items in place (it is not copied): the caller's is
  // filled.
  void Blend(AnimationBlend &blend, int items) {
    // Each item gets an equal share that adds up to 1: four items get 0.25 each. The caller may
    // ask for at most 4, the number of animations the rig holds.
    for (int k = 0; k < items; ++k) animations[size_t(k)]->AddToBlend(blend, 0.0f, 1.0f / float(items), 1, nullptr, nullptr, 0);
    DiscardAnimationLoadRequests();
  }
  int nBones;
  testsupport::TempDir dir;
  // Declared before the skeleton made from it, so it is destroyed after the rig's reference to
  // that skeleton.
  ParamFile cfg;
  Ref<Skeleton> skeleton;
  std::vector<Ref<AnimationRT>> animations;
  Ref<Shape> level;
};

void PrepareMatrices(benchmark::State &state) {
  Rig rig(int(state.range(0)));
  AnimationBlend blend;
  rig.Blend(blend, int(state.range(1)));
  AllocationCounter counter;
  SkinMatrices matrices;
  for (auto _ : state) {
    // Empties the one array that serves all rounds, so that each round starts from no matrices.
    matrices.Resize(0);
    AnimationRT::PrepareMatrices(matrices, blend, *rig.level);
    benchmark::DoNotOptimize(matrices[0]);
  }
  state.counters["allocations"] = double(counter.Allocations());
  // The inverted rate is time per bone: a million rounds of 55 bones in 1.1 s give 1.1 /
  // 55,000,000 s, or 20 ns.
  state.counters["ns_per_bone"] = benchmark::Counter(double(state.iterations()) * double(rig.nBones),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(PrepareMatrices)->Args({55, 1})->Args({55, 4})->Args({128, 1})->Args({128, 4});

void GetLocal(benchmark::State &state) {
  Rig rig(55);
  const int items = int(state.range(0));
  AnimationBlend blend;
  rig.Blend(blend, items);
  AllocationCounter counter;
  for (auto _ : state)
    for (int b = 0; b < rig.nBones; ++b) benchmark::DoNotOptimize(blend.GetLocal(b));
  state.counters["allocations"] = double(counter.Allocations());
  // Divides by the items too, so the one-item and four-item runs compare directly: four items over
  // 55 bones count as 220 per round.
  state.counters["ns_per_bone_item"] = benchmark::Counter(double(state.iterations()) * rig.nBones * items,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(GetLocal)->Arg(1)->Arg(4);

void SkinVertices4(benchmark::State &state) {
  const int bones = int(state.range(0));
  Rig rig(bones);
  // Within the context's scratch block (3500 positions).
  constexpr int Vertices = 3000;
  LODShape model;
  Ref<Shape> shape = new Shape;
  static_cast<void>(shape->Resize(Vertices));
  shape->BoneRefs().Resize(Vertices);
  for (int v = 0; v < Vertices; ++v) {
    shape->SetPos(v) = Vector3P(float(v % 17), float(v % 13), float(v % 11));
    shape->SetNormal(v, Vector3P(0, 1, 0));
    VertexBoneRef ref;
    ref.count = 4;
    // The weights add up to 66 + 3 x 63 = 255. The bones lie 7 apart and wrap: with 55 bones,
    // vertex 50 uses 50, 2, 9 and 16. The index is stored in a byte, so the bone count must not
    // exceed 256.
    for (int i = 0; i < 4; ++i) ref.bones[i] = {uint8_t((v + 7 * i) % bones), uint8_t(i == 0 ? 66 : 63)};
    shape->BoneRefs()[v] = ref;
  }
  model.AddShape(shape, 1);
  SkinMatrices matrices;
  AnimationBlend blend;
  rig.Blend(blend, 1);
  // The matrices come from the rig's level, not from the shape being skinned; that level lists
  // bones 0 to bones - 1, the range the vertex references stay within.
  AnimationRT::PrepareMatrices(matrices, blend, *rig.level);
  AnimationContextStorage storage;
  AnimationContext context(storage);
  // An untimed first call, so that whatever the context sets up on first use stays out of the
  // timing and the allocation count.
  SkinVertices(context, &model, 0, matrices);
  AllocationCounter counter;
  for (auto _ : state) {
    SkinVertices(context, &model, 0, matrices);
    benchmark::DoNotOptimize(context.Pos(0));
  }
  state.counters["allocations"] = double(counter.Allocations());
  state.counters["ns_per_vertex"] = benchmark::Counter(double(state.iterations()) * Vertices,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(SkinVertices4)->Arg(55)->Arg(128);

} // namespace

BENCHMARK_MAIN();
