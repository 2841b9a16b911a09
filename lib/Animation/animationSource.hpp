#pragma once
// Animation sources: the scalar value that drives a model animation (the
// game time, the clock's hands, or a value an entity exposes), read from a
// world object. Everything that owns sources derives from AnimatedType: it
// creates one source per animation of its holder by the animation's source
// name and composes the animations of each skeleton bone into bone matrices.
// Objects are only passed through here; their members are the entity
// subsystems' business.
#include <memory>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Animation/animation.hpp"
#include "lib/Animation/rtAnimation.hpp"

class Object;

// What an animation source reads its value from (an entity, a weapon's
// magazine slot).
class Animated {
public:
  virtual ~Animated() = default;
};

class AnimationSource : public RefCount {
public:
  explicit AnimationSource(const RStringB &name = RStringB()) : _name(name) {}

  // Sets up the object's state of sources that keep some.
  virtual void Init(Object *obj) {}
  virtual float GetPhase(const Object *obj) const = 0;
  virtual void SetPhase(Object *obj, float phase) = 0;
  // The index of the source's state slot in the object; -1 without one.
  virtual int GetStateIndex() const { return -1; }
  // Moves the value towards its target; true while it still moves.
  virtual bool Simulate(Object *obj, float deltaT) { return false; }
  // The animation's transform for the source's value.
  virtual void GetAnimMatrix(Matrix4P &out, const AnimationType *type, const Object *obj, int level) const {
    type->GetMatrix(out, level, GetPhase(obj));
  }

  const RStringB &GetName() const { return _name; }

protected:
  RStringB _name;
};

// The game time in seconds (the value the script command "time" gives).
class AnimationSourceTime : public AnimationSource {
public:
  using AnimationSource::AnimationSource;
  float GetPhase(const Object *obj) const override;
  void SetPhase(Object *obj, float phase) override {}
};

// The clock's hour hand: one turn per 12 hours.
class AnimationSourceClockHour : public AnimationSource {
public:
  using AnimationSource::AnimationSource;
  float GetPhase(const Object *obj) const override;
  void SetPhase(Object *obj, float phase) override {}
};

// The minute hand: one turn per hour.
class AnimationSourceClockMinute : public AnimationSource {
public:
  using AnimationSource::AnimationSource;
  float GetPhase(const Object *obj) const override;
  void SetPhase(Object *obj, float phase) override {}
};

// The second hand, ticking in whole seconds.
class AnimationSourceClockSecond : public AnimationSource {
public:
  using AnimationSource::AnimationSource;
  float GetPhase(const Object *obj) const override;
  void SetPhase(Object *obj, float phase) override {}
};

// A value an entity class exposes through a member function.
class AnimatedMemberFunc0 {
public:
  virtual ~AnimatedMemberFunc0() = default;
  virtual float operator()(const Object *obj) const = 0;
};

// The functor of a const member function of Entity (an Object class)
// returning Result; Base is the object type the call is made on.
template <class Entity, class Result, class Base, class Interface>
class MembFunc0 : public Interface {
public:
  using Function = Result (Entity::*)() const;
  explicit MembFunc0(Function function) : _function(function) {}
  float operator()(const Base *obj) const override {
    return static_cast<float>((static_cast<const Entity *>(obj)->*_function)());
  }

private:
  Function _function;
};

// Forwards the phase to an owned functor; its name is empty.
class AnimationSourceMemberFunc : public AnimationSource {
public:
  explicit AnimationSourceMemberFunc(std::unique_ptr<AnimatedMemberFunc0> function)
      : _function(std::move(function)) {}
  static AnimationSourceMemberFunc *Create(std::unique_ptr<AnimatedMemberFunc0> function) {
    return new AnimationSourceMemberFunc(std::move(function));
  }
  float GetPhase(const Object *obj) const override { return _function ? (*_function)(obj) : 0.0f; }
  void SetPhase(Object *obj, float phase) override {}

private:
  std::unique_ptr<AnimatedMemberFunc0> _function;
};

class AnimatedType;

// One source per animation of a holder, in the holder's order (null for a
// name the owner does not know).
class AnimationSourceArray : public RefArray<AnimationSource> {
public:
  // Sources for every animation of the holder by its source name ("user"
  // when the animation names none).
  void Init(AnimatedType &owner, const AnimationHolder &holder);
  // The first source of that name (without case); -1 when none.
  int FindByName(const char *name) const;
};

// Everything that owns animation sources (entity types, animated displays).
class AnimatedType {
public:
  virtual ~AnimatedType() = default;
  // "time", "clockHour", "clockMinute" and "clockSecond" (without case);
  // null for other names. Entity types add their own and fall back to this.
  virtual Ref<AnimationSource> CreateAnimationSource(const AnimationType *type, const char *source);

  // Fills the bone matrices (indexed by sub-skeleton index, sized by the
  // caller) of a locked level of a skinned model: each bone's animations in
  // holder order, then its parent's transform. Leaves them untouched when
  // the holder has no animations. Always true.
  bool PrepareBoneMatrices(const AnimationSourceArray &sources, SkinMatrices &out, const LODShape *shape, int level,
                           const Object *obj, const AnimationHolder &holder) const;
};
