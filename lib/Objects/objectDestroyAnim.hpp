#pragma once
// The skeletal animations an object collapses by when destroyed: one shared,
// configuration-loaded list of variants per model. The object's destruction
// phase is the time along the chosen animation; its repeatable random value
// picks the variant, so every copy of a building falls in its own way.
#include "Es/Containers/array.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Animation/rtAnimation.hpp"

class LODShape;
class ParamEntry;

class ObjectDestroyAnim : public RefCount {
public:
  struct Variant {
    Ref<AnimationRT> animation;
    float probability = 0;
    // Length factor of the destruction, read by the destruction effects.
    float time = 0;
  };
  // The time of an object without a variant to choose.
  static constexpr float DefaultTime = 0.5f;

  // Reads the array "animations" of the class, each element an array
  // {animation name, probability, time}, on the model's skeleton. The model
  // becomes skinned.
  ObjectDestroyAnim(LODShape *model, const ParamEntry &cls);
  ~ObjectDestroyAnim() override;
  ObjectDestroyAnim(const ObjectDestroyAnim &) = delete;
  ObjectDestroyAnim &operator=(const ObjectDestroyAnim &) = delete;

  // The variant the random value falls on by the probabilities; the last
  // when the value exceeds their sum; -1 for an empty list.
  int SelectVariant(float random) const;
  // The chosen variant's time; DefaultTime for an empty list.
  float GetTime(float random) const;
  // Fills the bone matrices of the level from the chosen variant at phase
  // 0..1 with weight 1; an empty list leaves them as they are.
  void Apply(SkinMatrices &matrices, int level, float phase, float random, const LODShape *shape) const;

  int NVariants() const { return _variants.Size(); }
  const Variant &GetVariant(int i) const { return _variants[i]; }

private:
  AutoArray<Variant> _variants;
};
