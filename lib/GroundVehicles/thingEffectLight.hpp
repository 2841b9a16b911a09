#pragma once
// Light effect things: small free bodies thrown as effects (debris of an
// explosion on armour, ejected cartridge cases, leaves of an ambient
// source). A plain entity without AI state that takes one integration step
// per call, is pushed by the wind through its type's per-axis air friction
// and never collides with objects. With the effect tables they are drawn
// from and the functions that throw them into the world.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/GroundVehicles/thing.hpp"

extern const ObjectClassToken ThingEffectLightClassToken;

class ThingEffectLight : public Entity {
public:
  // The step of the simulation (s).
  static constexpr float SimulationStep = 0.2f;

  // On the type's model, without an object id: land contact only, the
  // type's depth and time to live, out of the effect list; counted live.
  explicit ThingEffectLight(ThingType *type);
  ~ThingEffectLight() override;
  size_t GetClassSize() const override { return sizeof(ThingEffectLight); }
  bool IsKindOf(const ObjectClassToken &token) const override;
  const ThingType *Type() const { return static_cast<const ThingType *>(GetEntityType()); }

  // The ambient source that released the thing: a random orientation, the
  // height raised by Gauss(minHeight, avgHeight, maxHeight) and a world
  // speed of the wind plus |wind| x Gauss(0.1, 0.2, 0.3) per axis.
  void SetAmbient(RefCount *ambient, const Vector3P &position) override;
  // One integration of gravity, wind and air friction over deltaT; held on
  // the surface under an ambient source; deleted when it moves too fast,
  // sinks under the surface without an ambient source, or its frame stops
  // being finite.
  void Simulate(float deltaT, SimulationImportance precision) override;
  // No crash is ever requested: nothing to play.
  void Sound(bool inside, float deltaT) override { _crashSoundKind = 0; }
  void UnloadSound() override {}
  // Its model is never animated.
  int IsAnimated(int level) const override { return 0; }
  // A light body: vehicles pass through it and paths do not go around it.
  bool IsLight() const override { return true; }
  bool IsPathObstacle() const override { return false; }

  bool IsInEffectList() const { return _effectList; }
  void SetInEffectList(bool inList) { _effectList = inList; }
  float GetSubmerged() const { return _submerged; }
  float GetTimeToLive() const { return _timeToLive; }

  // The number of live light effect things, and the highest it reached.
  static int LiveCount();
  static int PeakCount();

protected:
  // The wind of the landscape (none without one).
  virtual Vector3P CurrentWind() const;
  // The integration of the step; a derived class may watch it.
  virtual void IntegrateLight(float deltaT, const Vector3P &groundFriction, const Vector3P &angularDamping,
                              const Vector3P &force, const Vector3P &torque);

private:
  int _crashSoundKind = 0;
  // The light thing keeps the thing's crash-sound record; its own step
  // requests no crash sound, so nothing reads these.
  [[maybe_unused]] float _crashVolume = 0;
  [[maybe_unused]] int32_t _lastCrashSoundTime = 0;
  float _submerged = 0;
  float _timeToLive = 0;
  bool _effectList = false;
};

// ---- effect tables ----

// An effect type name and its weight; a table ends with (null, -1).
struct EffectTableEntry {
  const char *name;
  float weight;
};
// ("FxExploArmor1", 0.25), ("FxExploArmor2", 0.25), ("FxExploArmor3",
// 0.25), ("FxExploArmor4", 10), end.
const EffectTableEntry *ArmorDebrisEffects();
// ("FxCartridge", 10), end.
const EffectTableEntry *CartridgeEffects();

// The kinds CreateEffectByKind takes.
enum EffectKind : int32_t { EffectNone = 0, EffectArmorDebris = 1, EffectCartridge = 3 };

namespace EffectSource {
// The source position of the reports of the effect functions.
constexpr const char *File = "lib/thing";
constexpr int NoEffectLine = 400;
constexpr const char *NoEffectMessage = "No corresponding effect";
constexpr int BadKindLine = 421;
constexpr const char *BadKindMessage = "Bad effect kind";
} // namespace EffectSource

// The entry at which the random number, less the weights before it, falls
// below 0; null with a report when the table ends first.
const EffectTableEntry *PickEffectName(const EffectTableEntry *table, float x);
// An effect of the kind's table (0: none; another kind is reported), of a
// type whose model is ready, at the transform with the world speed; a light
// effect thing goes into the world's effect list, any other entity among
// its animals. Null when nothing was made.
Ref<Entity> CreateEffectByKind(int kind, const Matrix4P &transform, const Vector3P &speed);
// The same for the type of that name; null when it cannot be made.
Ref<Entity> CreateEffectThing(const char *typeName, const Matrix4P &transform, const Vector3P &speed);
