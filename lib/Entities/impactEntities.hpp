#pragma once
// The short-lived entities a hit leaves: the explosion and the flying
// debris (the craters and hit marks are lib/Smokes' crater.hpp); and the
// user's blood setting the hit marks on persons read.
#include "El/Math/math3dP.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Entities/effectValues.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Smokes/crater.hpp"
#include "lib/Smokes/effectsSource.hpp"

// The user's "blood" setting; blood effects need it above 0.
int BloodSetting();
void SetBloodSetting(int value);

// The explosion of a hit: the effects of an effect type, scaled by the
// intensity, played at the entity for their time; stepped every 0.2 s.
class Explosion : public Entity {
public:
  // The factory form: no effects type, intensity 1; it ends in its first
  // step.
  Explosion() : Explosion(RString(), 1.0f) {}
  // Starts the type's effects (none for an empty name) with the factors
  // 0.6 i, max(0.018 i, min(i, 0.1) x 0.001), 0.3 i, 0.009 i and i.
  Explosion(const RString &effects, float intensity);
  size_t GetClassSize() const override { return sizeof(Explosion); }
  // Marked for deletion when the effects have finished or beyond precision
  // level 2.
  void Simulate(float deltaT, SimulationImportance precision) override;
  // Needs no land squares.
  bool PrepareSimulation() override { return true; }
  // The entity's keys, then the effect source as the subclass "effects".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  const RString &GetEffectsName() const { return _effectsName; }
  float GetIntensity() const { return _intensity; }
  const EffectsSource &GetEffects() const { return _effects; }

private:
  EffectsSource _effects;
  RString _effectsName;
  float _intensity = 1.0f;
};

// A piece of debris flying off a hit vehicle.
class Debris : public Entity {
public:
  Debris(EntityType *type, int kind);
  size_t GetClassSize() const override { return sizeof(Debris); }
  int GetKind() const { return _kind; }

private:
  int _kind;
};

// A debris piece of effect kind 1 or 3 placed at the frame with the
// velocity and added to the world's vehicles; kind 0 creates nothing, other
// kinds report "Bad effect kind". Null when nothing was created.
Ref<Entity> CreateDebris(int kind, const Matrix4P &frame, const Vector3P &velocity);
