#pragma once
// Ammunition types (classes of CfgAmmo) in the form the hit effects read:
// damage values, effect class names, the hit sounds per surface sound kind
// and the hit effects per surface name; and the shell a shot flies as.
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/effectValues.hpp"
#include "lib/Entities/entityType.hpp"

// One sound of a list to choose from: the sound's parameters (file,
// volume, frequency, audible distance) and the chance of being chosen.
struct SoundProbab : SoundPars {
  SoundProbab() {
    vol = 1.0f;
    freq = 1.0f;
  }
  float probability = 0.0f;
};
using SoundProbabList = AutoArray<SoundProbab>;

// The entry whose cumulative probability first reaches random; the last one
// when random exceeds the sum; an empty entry for an empty list.
SoundProbab SelectSoundByProbability(const SoundProbabList &list, float random);

class AmmoType : public EntityType {
public:
  // The hit sound lists: one per surface sound kind (HitSound), each read
  // from the key of that kind as groups of five values (file, volume,
  // frequency, distance, probability).
  static constexpr int SoundKinds = 14;
  static const char *const SoundKindKeys[SoundKinds];
  static constexpr const char *DefaultHitEffects = "ImpactEffectsSmall";

  AmmoType() = default;
  explicit AmmoType(const ParamEntryPtr &cls) : EntityType(cls) {}
  // The entity type's entries, then the values below; a missing key keeps
  // its default.
  void Load(const ParamEntryPtr &cls, const char *shapeName) override;
  bool IsAbstract() const override { return false; }
  size_t GetMemorySize() const override { return sizeof(*this); }

  // The effects class of the class "HitEffects" for the surface name;
  // "ImpactEffectsSmall" when the surface has none.
  RString GetHitEffects(const RString &surface) const;
  // The hit sounds of a surface sound kind; empty for an unknown kind.
  const SoundProbabList &GetHitSounds(int kind) const;

  float hit = 0;
  float indirectHit = 0;
  float indirectHitRange = 0;
  float explosive = 0;
  float visibleFire = 0;
  float whistleDist = 0;
  float whistleOnFire = 0;
  RString explosionEffects;
  RString craterEffects;
  SoundProbabList hitSounds[SoundKinds];
  // (surface name, effects class) pairs of "HitEffects".
  AutoArray<RString> hitEffectSurfaces;
  AutoArray<RString> hitEffectClasses;
};

// A shell in flight: the entity a shot of an ammunition type is; the hit
// effects read its mass, velocity and ammunition name.
class ShotShell : public Entity {
public:
  ShotShell(AmmoType *type, float mass);
  size_t GetClassSize() const override { return sizeof(ShotShell); }
  float GetMass() const override { return _mass; }
  float GetInvMass() const override { return _mass > 0 ? 1.0f / _mass : 0.0f; }
  void SetVelocity(const Vector3P &velocity) { _velocity = velocity; }
  const Vector3P &GetVelocity() const { return _velocity; }
  const AmmoType *GetAmmoType() const { return _ammo; }
  // The class name of the ammunition, used in damage reports.
  RString GetAmmoName() const;

private:
  Ref<AmmoType> _ammo;
  float _mass;
  Vector3P _velocity = VZero;
};

// What a hit was: the ammunition's damage values (0 without one), where it
// hit, the normal of the hit surface, the shot's velocity and the velocity
// of what was hit.
struct HitInfo {
  HitInfo(const AmmoType *ammo, const Vector3P &position, const Vector3P &surfaceNormal, const Vector3P &velocity,
          const Vector3P &objectVelocity);

  float hit = 0;
  float indirectHit = 0;
  float indirectHitRange = 0;
  float explosive = 0;
  Ref<const AmmoType> ammo;
  Vector3P position;
  Vector3P surfaceNormal;
  Vector3P velocity;
  Vector3P objectVelocity;
};

// The effect values (kind 0) of craters and hit marks: the surface normal,
// the incoming and outgoing speeds and directions; the first five values
// unset (a quiet NaN).
EffectValueContext HitEffectValues(const HitInfo &info);
