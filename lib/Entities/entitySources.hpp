#pragma once
// The animation sources that entity types add: user sources that move their
// phase towards a wanted phase at a speed, direct sources that take the
// wanted phase at once, and hit sources that read the damage of a hit
// point. User and direct sources keep their phases in a slot of the entity.
#include "Es/Strings/rString.hpp"
#include "lib/Animation/animationSource.hpp"

// A source whose phases live in a phase slot of the entity: setting the
// phase sets the wanted phase and tells the entity that it animates.
class AnimationSourceUserBase : public AnimationSource {
public:
  AnimationSourceUserBase(const RStringB &name, int slot) : AnimationSource(name), _slot(slot) {}
  void SetPhase(Object *obj, float phase) override;
  int GetStateIndex() const override { return _slot; }

protected:
  int _slot;
};

// A phase that moves towards the wanted one at speed per second.
class AnimationSourceUser : public AnimationSourceUserBase {
public:
  // The differences below which the phase takes the wanted one.
  static constexpr float SnapDistance = 1e-6f;

  AnimationSourceUser(const RStringB &name, int slot, float speed = 1.0f, float initPhase = 0.0f)
      : AnimationSourceUserBase(name, slot), _speed(speed), _initPhase(initPhase) {}
  // Both phases start at the initial phase.
  void Init(Object *obj) override;
  float GetPhase(const Object *obj) const override;
  // One step towards the wanted phase; false once it is reached.
  bool Simulate(Object *obj, float deltaT) override;
  float GetSpeed() const { return _speed; }
  float GetInitPhase() const { return _initPhase; }

private:
  float _speed;
  float _initPhase;
};

// A phase that is the wanted one: nothing moves.
class AnimationSourceDirect : public AnimationSourceUserBase {
public:
  using AnimationSourceUserBase::AnimationSourceUserBase;
  float GetPhase(const Object *obj) const override;
};

// The damage of a hit point of the entity's type, found by name on every
// read: its effective damage, or with raw its own.
class AnimationSourceHit : public AnimationSource {
public:
  AnimationSourceHit(const RStringB &name, const RString &hitPoint, bool raw)
      : AnimationSource(name), _hitPoint(hitPoint), _raw(raw) {}
  float GetPhase(const Object *obj) const override;
  void SetPhase(Object *obj, float phase) override {}
  const RString &GetHitPointName() const { return _hitPoint; }
  bool IsRaw() const { return _raw; }

private:
  RString _hitPoint;
  bool _raw;
};
