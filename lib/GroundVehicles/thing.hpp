#pragma once
// Free physical things: crates, barrels and the parts of broken houses.
// A thing falls with its type's gravity factor, collides with the ground,
// the water and other objects, is damaged by hard impacts, plays a crash
// sound, goes to rest when it lies still, sinks slowly into the ground when
// its type says so and is deleted once it has sunk deeper than its size.
// Its type also holds the keys the light effect things read (air friction,
// rotation, spawn heights). ThingEffect is a thing of its own class that
// starts without object contact.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"

extern const ObjectClassToken ThingClassToken;
extern const ObjectClassToken ThingEffectClassToken;

class ThingType : public EntityAIType {
public:
  explicit ThingType(const ParamEntryPtr &cls) : EntityAIType(cls) {}
  // The AI type's keys, then "submerged", "submergeSpeed", "timetolive",
  // "disappearAtContact", "airFriction2", "airFriction1", "airFriction0"
  // (arrays of x, y, z; any other size reads as the zero vector),
  // "airRotation", "gravityFactor", and "minHeight", "avgHeight",
  // "maxHeight".
  void Load(const ParamEntryPtr &cls, const char *shapeName) override;
  // A thing type is made into entities.
  bool IsAbstract() const override { return false; }

  float _submerged = 0;
  float _submergeSpeed = 0;
  float _timeToLive = 0;
  bool _disappearAtContact = false;
  Vector3P _airFriction2{0, 0, 0};
  Vector3P _airFriction1{0, 0, 0};
  Vector3P _airFriction0{0, 0, 0};
  float _gravityFactor = 0;
  float _airRotation = 0;
  // Some friction vector has a squared length above 0.0004.
  bool _hasAirFriction = false;
  float _minHeight = 0;
  float _avgHeight = 0;
  float _maxHeight = 0;
};

namespace ThingLimits {
// The length of the integration substeps (s).
constexpr float Substep = 0.05f;
// The body's simulation step (s).
constexpr float SimulationStep = 1.0f / 15.0f;
// The contacts lie this far above the surface, less the sinking depth.
constexpr float ContactLift = 0.05f;
// Penetration corrections up to this length are no crash (m).
constexpr float CrashFreeCorrection = 0.3f;
// The fastest approach into a surface that a correction leaves (m/s).
constexpr float MaxApproachSpeed = 0.5f;
// The least crash value that plays a sound and damages.
constexpr float CrashThreshold = 0.1f;
// Speed and angular momentum are clamped to these.
constexpr float MaxSpeed = 100.0f;
constexpr float MaxAngMomentum2 = 1000000.0f;
constexpr float ClampedAngMomentum = 900.0f;
// Between two crash sounds (ms).
constexpr int32_t CrashSoundInterval = 3000;
constexpr float Gravity = 9.8066f;
} // namespace ThingLimits

class Thing : public EntityAI {
public:
  // The crash sound waiting to be played.
  enum CrashSound { CrashNone = 0, CrashLand = 1, CrashWater = 2, CrashObject = 3 };

  // On the type's model: at rest, with object and land contact, sinking
  // from the type's depth, stepped every 1/15 s from a random start, with
  // the type's destruction type.
  Thing(ThingType *type, bool fullCreate = true);

  size_t GetClassSize() const override { return sizeof(Thing); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  const ThingType *Type() const { return static_cast<const ThingType *>(GetEntityType()); }

  // Sinks, updates the dead and overturned flags, then integrates in
  // substeps of at most 0.05 s with contacts, impact damage, crash
  // requests and rest detection; deleted once sunk deeper than its size on
  // land.
  void Simulate(float deltaT, SimulationImportance precision) override;
  // Plays the pending crash sound (land, water or object) when the last
  // one is more than 3000 ms old; the request is cleared in every case.
  void Sound(bool inside, float deltaT) override;
  void UnloadSound() override {}
  // A thing's model is never animated.
  int IsAnimated(int level) const override { return 0; }

  int GetCrashSoundKind() const { return _crashSoundKind; }
  float GetCrashVolume() const { return _crashVolume; }
  int32_t GetLastCrashSoundTime() const { return _lastCrashSoundTime; }
  float GetSubmerged() const { return _submerged; }

protected:
  // The steps of the body's integration, each the entity's own operation;
  // a derived class may watch or replace them.
  virtual void ScanThingContacts(EntityScannedContacts &contacts, const Matrix4P &transform,
                                 SimulationImportance precision, float offset);
  virtual void ThingContactForces(const EntityScannedContacts &contacts, EntityWeightedContacts &weighted,
                                  const Matrix4P &transform, Vector3P &offset, Vector3P &force, Vector3P &torque);
  virtual void ThingApplyForces(float deltaT, const Vector3P &force, const Vector3P &torque,
                                const EntityWeightedContact *contacts, int count);
  // The damage of a hard impact at the model-space point.
  virtual void ImpactDamage(const Vector3P &modelPosition, float value, float range);

  int _crashSoundKind = CrashNone;
  float _crashVolume = 0;
  int32_t _lastCrashSoundTime = 0;
  float _submerged = 0;

private:
  void SimulateSubstep(float step, SimulationImportance precision);
  // Schedules the explosions of the destruction effects attached here.
  void StartAttachedExplosions();
  // Speed and angular momentum within their limits; a value that is not
  // finite stops the thing.
  void LimitMotion();
};

class ThingEffect : public Thing {
public:
  // A thing without object contact.
  explicit ThingEffect(ThingType *type, bool fullCreate = true);
  size_t GetClassSize() const override { return sizeof(ThingEffect); }
  bool IsKindOf(const ObjectClassToken &token) const override;
};
