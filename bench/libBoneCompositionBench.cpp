// Bone-matrix composition from model animations: PrepareBoneMatrices for a
// 128-bone skeleton of ten-bone limbs with two animations on every bone
// (per bone; with stored source matrices, and with time-driven rotations and
// translations), beside a plain loop of the same number of Matrix4P products
// (three per bone). Heap allocations inside the timed loops are counted.
#include <benchmark/benchmark.h>

#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "bench/allocationCounter.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Animation/animation.hpp"
#include "lib/Animation/animationSource.hpp"
#include "lib/Animation/rtAnimation.hpp"

namespace {

constexpr int Bones = 128;

// A source whose transform is a stored matrix: the composition's own cost.
class StoredMatrixSource : public AnimationSource {
public:
  explicit StoredMatrixSource(const Matrix4P &m) : _m(m) {}
  float GetPhase(const Object *) const override { return 0; }
  void SetPhase(Object *, float) override {}
  void GetAnimMatrix(Matrix4P &out, const AnimationType *, const Object *, int) const override { out = _m; }

private:
  Matrix4P _m;
};

// Stored matrices for every animation when asked to, else the base sources.
class CompositionOwner : public AnimatedType {
public:
  Ref<AnimationSource> CreateAnimationSource(const AnimationType *type, const char *source) override {
    if (!stored) return AnimatedType::CreateAnimationSource(type, source);
    return new StoredMatrixSource(
        Matrix4P(Matrix3P(Vector3P(0.8f, 0.6f, 0), Vector3P(-0.6f, 0.8f, 0), Vector3P(0, 0, 1)), Vector3P(0.1f, 0, 0)));
  }
  bool stored = false;
};

std::string CompositionBoneName(int i) {
  std::string name(1, 'b');
  name.append(std::to_string(i));
  return name;
}

// A skinned model whose one level uses every bone, with a rotation and a
// translation on each bone driven by the game time.
struct CompositionRig {
  explicit CompositionRig(bool storedMatrices) {
    owner.stored = storedMatrices;
    std::string pairs, animations;
    for (int i = 0; i < Bones; ++i) {
      const std::string name = CompositionBoneName(i);
      if (i) pairs += ", ";
      pairs += "\"" + name + "\", \"" + (i % 10 ? CompositionBoneName(i - 1) : "") + "\"";
      animations += "class r" + name + " { type = \"rotationY\"; selection = \"" + name + "\"; axis = \"" + name +
                    "\"; memory = 0; source = \"time\"; angle0 = 0; angle1 = 1; };";
      animations += "class t" + name + " { type = \"translationX\"; selection = \"" + name +
                    "\"; source = \"time\"; minValue = -1; maxValue = 1; };";
    }
    const std::string text = "class CfgSkeletons { class Bench { skeletonInherit = \"\"; isDiscrete = 0; "
                             "skeletonBones[] = {" + pairs + "}; }; };"
                             "class Animations {" + animations + "};";
    static_cast<void>(cfg.ParseText(text.c_str(), text.size(), "model.cfg"));
    skeleton = new Skeleton("Bench", (cfg >> "CfgSkeletons").GetPointer());
    model._animationType = AnimTypeSkeletal;
    model._skeleton = skeleton;
    Ref<Shape> level = new Shape;
    static_cast<void>(level->Resize(Bones));
    for (int b = 0; b < Bones; ++b) {
      level->SetPos(b) = Vector3P(float(b % 10), float(b / 10), 0);
      NamedSelection sel{RString(CompositionBoneName(b).c_str())};
      short vertex = short(b);
      sel.Vertices().Set(&vertex, nullptr, 1);
      level->AddNamedSel(sel);
      level->UsedBones().Add(b);
    }
    level->BuildSubSkeleton(skeleton);
    auto &map = level->SkeletonToSubSkeleton();
    map.Resize(Bones);
    const AutoArray<int32_t> &sub = level->SubSkeleton();
    for (int j = 0; j < sub.Size(); ++j) map[sub[j]].Add(j);
    model.AddShape(level, 1);
    model.SetAnimations(*(cfg >> "Animations"));
    sources.Init(owner, *model.GetAnimationHolder());
  }
  ParamFile cfg;
  Ref<Skeleton> skeleton;
  LODShape model;
  CompositionOwner owner;
  AnimationSourceArray sources;
};

void PrepareBoneMatrices128(benchmark::State &state) {
  CompositionRig rig(state.range(0) != 0);
  const AnimationHolder &holder = *rig.model.GetAnimationHolder();
  SkinMatrices out;
  out.Resize(Bones);
  AllocationCounter counter;
  for (auto _ : state) {
    rig.owner.PrepareBoneMatrices(rig.sources, out, &rig.model, 0, nullptr, holder);
    benchmark::DoNotOptimize(out[Bones - 1]);
  }
  state.counters["allocations"] = double(counter.Allocations());
  state.counters["ns_per_bone"] = benchmark::Counter(double(state.iterations()) * Bones,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// 1: stored matrices (the composition alone); 0: rotations and translations
// of the game time (the animation types' own transforms included).
BENCHMARK(PrepareBoneMatrices128)->Arg(1)->Arg(0);

// The products alone: three per bone (the first animation after the
// identity, the second after it, then the parent's result), on per-bone
// matrices so that nothing can be hoisted out of the loop.
void PlainMultiplyLoop128(benchmark::State &state) {
  Matrix4P first[Bones], second[Bones], temp[Bones];
  for (int b = 0; b < Bones; ++b) {
    const float c = 0.8f + 0.001f * float(b);
    first[b] = Matrix4P(Matrix3P(Vector3P(c, 0.6f, 0), Vector3P(-0.6f, c, 0), Vector3P(0, 0, 1)), Vector3P(0.1f, 0, 0));
    second[b] = Matrix4P(M3Identity, Vector3P(0, 0.01f * float(b), 0));
  }
  const Matrix4P identity = MIdentity;
  for (auto _ : state) {
    for (int b = 0; b < Bones; ++b) {
      Matrix4P t, u;
      t.SetMultiply(first[b], identity);
      u.SetMultiply(second[b], t);
      temp[b].SetMultiply(b % 10 ? temp[b - 1] : identity, u);
    }
    benchmark::DoNotOptimize(temp[Bones - 1]);
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_bone"] = benchmark::Counter(double(state.iterations()) * Bones,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(PlainMultiplyLoop128);

} // namespace

BENCHMARK_MAIN();
