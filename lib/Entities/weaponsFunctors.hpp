#pragma once
// The functors the entity runs over its weapon holders: searches, sums,
// rearming and the per-step weapon work. Each is built on the caller's
// stack and holds its parameters and pointers to the caller's results; no
// walk allocates.
#include "Es/Types/gameTime.hpp"
#include "lib/Entities/turretContext.hpp"

class EntityAIFull;
class Magazine;
class MagazineType;
class WeaponType;
class WeaponsState;

// Stops at the first holder with a weapon and a magazine.
class HasWeaponsFunc : public ITurretFunc {
public:
  bool operator()(EntityAI *entity, const TurretContext &context) override;
};

// With a counter, adds each holder's entries of the weapon type (never
// stops); without, stops at the first holder that has it.
class FindWeaponFunc : public ITurretFunc {
public:
  FindWeaponFunc(const WeaponType *weapon, int *count) : _weapon(weapon), _count(count) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  const WeaponType *_weapon;
  int *_count;
};

// Stores the first holder whose weapons contain the type.
class FindWeaponsFunc : public ITurretFunc {
public:
  FindWeaponsFunc(const WeaponType *weapon, WeaponsState **state) : _weapon(weapon), _state(state) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  const WeaponType *_weapon;
  WeaponsState **_state;
};

// Stops at the first holder that holds that very magazine.
class FindMagazineFunc : public ITurretFunc {
public:
  explicit FindMagazineFunc(const Magazine *magazine) : _magazine(magazine) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  const Magazine *_magazine;
};

// Stores the first magazine of the identity.
class FindMagazineByIdFunc : public ITurretFunc {
public:
  FindMagazineByIdFunc(Magazine **magazine, int creator, int id) : _magazine(magazine), _creator(creator), _id(id) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  Magazine **_magazine;
  int _creator, _id;
};

// Among magazines of the type: counts the non-empty ones and keeps the one
// with strictly the most rounds left (so never an empty one, and the first
// met of equal ones, across holders too). The kept magazine's holder goes
// with it when asked for.
class FindMagazineByTypeFunc : public ITurretFunc {
public:
  FindMagazineByTypeFunc(Magazine **magazine, int *count, const MagazineType *type, WeaponsState **state = nullptr)
      : _magazine(magazine), _count(count), _type(type), _state(state) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  Magazine **_magazine;
  int *_count;
  const MagazineType *_type;
  WeaponsState **_state;
  int _best = 0;
};

// The holder's automatic reload.
class AutoReloadFunc : public ITurretFunc {
public:
  explicit AutoReloadFunc(bool force) : _force(force) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  bool _force;
};

// Rounds left x the ammunition's cost or hit over the non-empty magazines.
class AmmoCostFunc : public ITurretFunc {
public:
  explicit AmmoCostFunc(float *sum) : _sum(sum) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  float *_sum;
};
class AmmoHitFunc : public ITurretFunc {
public:
  explicit AmmoHitFunc(float *sum) : _sum(sum) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  float *_sum;
};

// Capacity x the ammunition's cost or hit over the magazines of non-zero
// capacity.
class MaxAmmoCostFunc : public ITurretFunc {
public:
  explicit MaxAmmoCostFunc(float *sum) : _sum(sum) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  float *_sum;
};
class MaxAmmoHitFunc : public ITurretFunc {
public:
  explicit MaxAmmoHitFunc(float *sum) : _sum(sum) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  float *_sum;
};

// Sums rounds left x hit; stops once the sum reaches the threshold.
class CheckAmmoHitFunc : public ITurretFunc {
public:
  explicit CheckAmmoHitFunc(float threshold) : _threshold(threshold) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  float _threshold;
  float _sum = 0;
};

// Refills magazines from the amount, which it lowers by what it used.
class RearmFunc : public ITurretFunc {
public:
  explicit RearmFunc(float *amount) : _amount(amount) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  float *_amount;
};

// Fills each magazine of the holder to the fraction of its capacity,
// rounded to the nearest round and held within 0 and the capacity (never
// stops).
class SetAmmoFunc : public ITurretFunc {
public:
  explicit SetAmmoFunc(float fraction) : _fraction(fraction) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  float _fraction;
};

// Lowers the minimum to 1.5 x rounds left / capacity of each magazine.
class NeedRearmFunc : public ITurretFunc {
public:
  explicit NeedRearmFunc(float *minimum) : _minimum(minimum) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  float *_minimum;
};

// Keeps the holder with strictly the latest last shot.
class FindLastShotFunc : public ITurretFunc {
public:
  FindLastShotFunc(Time *time, WeaponsState **state) : _time(time), _state(state) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  Time *_time;
  WeaponsState **_state;
};

// Stops at the first holder with a magazine or a slot whose muzzle takes
// some magazine type.
class IsCombatUnitFunc : public ITurretFunc {
public:
  bool operator()(EntityAI *entity, const TurretContext &context) override;
};

// Moves the holder's weapon sounds.
class WeaponsSoundFunc : public ITurretFunc {
public:
  WeaponsSoundFunc(bool inside, float deltaT) : _inside(inside), _deltaT(deltaT) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;

private:
  bool _inside;
  float _deltaT;
};

// Lets every weapon sound of the holder go.
class WeaponsUnloadSoundFunc : public ITurretFunc {
public:
  bool operator()(EntityAI *entity, const TurretContext &context) override;
};

// The holder's share of the weapon step.
class SimulateWeaponActivityFunc : public ITurretFuncEx {
public:
  // The owner is the entity whose holders are walked.
  SimulateWeaponActivityFunc(EntityAIFull *owner, float deltaT, bool flag)
      : _owner(owner), _deltaT(deltaT), _flag(flag) {}
  bool operator()(EntityAI *entity, const TurretContextEx &context) override;

private:
  EntityAIFull *_owner;
  float _deltaT;
  bool _flag;
};

// Adds the live damage rate of one holder at the squared distance: nothing
// without a gunner or beyond the holder's farthest range; else per group of
// slots of one muzzle (one slot per mode, the first with the magazine), the
// best mode's hit probability x weight x hit x weight x shots a minute
// (capped by the rounds left). Never stops.
class SumEntityThreat : public ITurretFunc {
public:
  SumEntityThreat(float distance2, float weight, float *sum) : _distance2(distance2), _weight(weight), _sum(sum) {}
  bool operator()(EntityAI *entity, const TurretContext &context) override;
  // A slot of a group without a mode is reported once per run; this lets
  // the next one be reported again.
  static void ResetSlotWithoutModeReport();

private:
  float _distance2;
  float _weight;
  float *_sum;
};
