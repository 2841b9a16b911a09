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
