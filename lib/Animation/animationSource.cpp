// Animation sources of the time and the clock, the per-type source array and
// the composition of bone matrices from the animations of each bone.
#include "lib/Animation/animationSource.hpp"

#include <cmath>

#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/World/glob.hpp"

namespace {
constexpr const char *AnimSourceFile = "lib/animSource";
constexpr int SourceLineLevelLocked = 218;
constexpr int SourceLineSubSkeletonIndex = 236;

// The clock's time of day within [0, 1) as the hands read it: a value of 1
// or a little above (a positive remainder) counts from the new day.
float SourceHandsTimeOfDay() {
  float d = Glob().clock.GetTimeOfDay();
  if (d >= 1) d -= 1;
  return d;
}
} // namespace

float AnimationSourceTime::GetPhase(const Object *) const { return static_cast<float>(Glob().time) * 0.001f; }

float AnimationSourceClockHour::GetPhase(const Object *) const { return std::fmod(SourceHandsTimeOfDay() * 2, 1.0f); }

float AnimationSourceClockMinute::GetPhase(const Object *) const { return std::fmod(SourceHandsTimeOfDay() * 24, 1.0f); }

float AnimationSourceClockSecond::GetPhase(const Object *) const {
  const float s = std::fmod(SourceHandsTimeOfDay() * 1440, 1.0f);
  return static_cast<float>(RoundToInt(s * 60 - 0.5f)) * 0.016666668f;
}

// ---- the source array ------------------------------------------------------------------

void AnimationSourceArray::Init(AnimatedType &owner, const AnimationHolder &holder) {
  Clear();
  Resize(holder.Size());
  for (int i = 0; i < holder.Size(); ++i) {
    const AnimationType *type = holder[i];
    const char *name = type ? type->GetSource().Data() : nullptr;
    (*this)[i] = owner.CreateAnimationSource(type, name && *name ? name : "user");
  }
  Realloc(Size());
}

int AnimationSourceArray::FindByName(const char *name) const {
  for (int i = 0; i < Size(); ++i) {
    const AnimationSource *source = (*this)[i];
    if (!source) continue;
    const char *own = source->GetName().Data();
    if (stricmp(own ? own : "", name ? name : "") == 0) return i;
  }
  return -1;
}

// ---- animated types --------------------------------------------------------------------

Ref<AnimationSource> AnimatedType::CreateAnimationSource(const AnimationType *, const char *source) {
  const char *name = source ? source : "";
  if (stricmp(name, "time") == 0) return new AnimationSourceTime(RStringB(name));
  if (stricmp(name, "clockHour") == 0) return new AnimationSourceClockHour(RStringB(name));
  if (stricmp(name, "clockMinute") == 0) return new AnimationSourceClockMinute(RStringB(name));
  if (stricmp(name, "clockSecond") == 0) return new AnimationSourceClockSecond(RStringB(name));
  return nullptr;
}

bool AnimatedType::PrepareBoneMatrices(const AnimationSourceArray &sources, SkinMatrices &out, const LODShape *shape,
                                       int level, const Object *obj, const AnimationHolder &holder) const {
  if (holder.Size() == 0) return true;
  const Skeleton *skeleton = shape->_skeleton;
  const int nBones = skeleton ? skeleton->NBones() : 0;
  // Local storage for the usual skeletons; larger ones go to the heap.
  AutoArray<Matrix4P, MemAllocLocal<Matrix4P, 128>> temp;
  temp.Resize(nBones);
  for (int b = 0; b < nBones; ++b) temp[b] = MIdentity;
  if (!shape->IsLevelLocked(level)) FailedAssertion(AnimSourceFile, SourceLineLevelLocked, "shape->IsLevelLocked(level)");
  const Shape *levelShape = level >= 0 && level < shape->NLevels() ? shape->LevelShape(level) : nullptr;
  if (!levelShape) return true;
  const SkeletonSource *skeletonSource = skeleton ? skeleton->GetSource() : nullptr;
  const int nParents = skeletonSource ? skeletonSource->NBones() : 0;
  const int nListed = holder.NBones(level);
  const AutoArray<int32_t> &bones = levelShape->SubSkeleton();
  const AutoArray<AutoArray<int32_t>> &map = levelShape->SkeletonToSubSkeleton();
  for (int i = 0; i < bones.Size(); ++i) {
    const int b = bones[i];
    if (b < 0 || b >= nBones) continue;
    // T = A_n ... A_1 over the bone's animations (a later one acts after an
    // earlier one), then the parent's transform; the product with the
    // identity start is the first matrix itself.
    Matrix4P &t = temp[b];
    bool animated = false;
    if (b < nListed) {
      for (int32_t k : holder.BoneAnimations(level, b)) {
        if (k < 0 || k >= sources.Size() || k >= holder.Size()) continue;
        const AnimationSource *source = sources[k];
        // An animation without a source contributes the identity.
        if (!source) continue;
        if (!animated) {
          source->GetAnimMatrix(t, holder[k], obj, level);
          animated = true;
          continue;
        }
        Matrix4P a;
        source->GetAnimMatrix(a, holder[k], obj, level);
        t.SetMultiply(a, t);
      }
    }
    const int parent = b < nParents ? skeletonSource->GetParent(b) : -1;
    const bool hasParent = parent >= 0 && parent < nBones && parent != b;
    if (!animated) t = hasParent ? temp[parent] : MIdentity;
    else if (hasParent) t.SetMultiply(temp[parent], t);
    if (b >= map.Size()) {
      // The level's map does not know the bone: nothing is written for it.
      FailedAssertion(AnimSourceFile, SourceLineSubSkeletonIndex, "(si) < _skeletonToSubSkeleton.Size()");
      continue;
    }
    for (int32_t j : map[b])
      if (j >= 0 && j < out.Size()) out[j] = t;
  }
  return true;
}
