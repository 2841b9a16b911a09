#pragma once
// The short-lived entities a hit leaves: the explosion, the crater on the
// ground, the hit mark on an object and the flying debris; and the user's
// blood setting the hit marks on persons read.
#include "El/Math/math3dP.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Entities/effectValues.hpp"
#include "lib/Entities/entity.hpp"

// The user's "blood" setting; blood effects need it above 0.
int BloodSetting();
void SetBloodSetting(int value);

// The explosion of a hit: its effects class, the shooter and the intensity.
class Explosion : public Entity {
public:
  Explosion();
  Explosion(const RString &effects, Object *shooter, float intensity);
  size_t GetClassSize() const override { return sizeof(Explosion); }
  const RString &GetEffects() const { return _effects; }
  Object *GetShooter() const { return _shooter.GetLink(); }
  float GetIntensity() const { return _intensity; }

private:
  RString _effects;
  SoftLink<Object> _shooter;
  float _intensity = 1.0f;
};

// What a crater and a hit mark share: their effects and how long they last.
struct ImpactMark {
  RString effects;
  EffectValueContext values{0, 0.0f};
  float effectsTimeToLive = 0;
  float timeToLive = 0;
  float size = 0;
  float alpha = 1.0f;
};

// A crater on the ground, placed by its frame.
class Crater : public Entity {
public:
  Crater();
  Crater(const Matrix4P &frame, LODShapeWithShadow *model, EntityType *type, const RString &effects,
         const EffectValueContext &values, float effectsTimeToLive, float timeToLive, float size);
  size_t GetClassSize() const override { return sizeof(Crater); }
  const ImpactMark &Mark() const { return _mark; }
  void SetAlpha(float alpha) { _mark.alpha = alpha; }
  float GetAlpha() const { return _mark.alpha; }

private:
  ImpactMark _mark;
};

// A hit mark on an object, at a model-space position and direction.
class CraterOnVehicle : public Entity {
public:
  CraterOnVehicle();
  CraterOnVehicle(LODShapeWithShadow *model, EntityType *type, const RString &effects,
                  const EffectValueContext &values, float effectsTimeToLive, float timeToLive, float size,
                  Object *object, const Vector3P &modelPosition, const Vector3P &direction);
  size_t GetClassSize() const override { return sizeof(CraterOnVehicle); }
  const ImpactMark &Mark() const { return _mark; }
  void SetAlpha(float alpha) { _mark.alpha = alpha; }
  float GetAlpha() const { return _mark.alpha; }
  Object *GetObject() const { return _object.GetLink(); }
  const Vector3P &GetModelPosition() const { return _modelPosition; }
  const Vector3P &GetDirection() const { return _direction; }

private:
  ImpactMark _mark;
  SoftLink<Object> _object;
  Vector3P _modelPosition = VZero;
  Vector3P _direction = VZero;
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
