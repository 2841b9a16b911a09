#pragma once
// The effects an entity runs from an effect class of its type (a fire's
// flames, a vehicle's dust or damage smoke, a smoke shell's cloud): lights
// whose place, colours and brightness are simple expressions, particle
// sources with per-step expressions and sounds. They are evaluated again
// every step on live input values of the class's effect values kind and
// never run out.
#include <cstdint>

#include "El/ParamFile/paramFile.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Buildings/dynSound.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Smokes/particles.hpp"

// A point light whose model-space position (x, y, z), diffuse and ambient
// colours (r, g, b, a) and brightness are compiled expressions.
struct ExpressionLight {
  Ref<LightPoint> light;
  ExpressionCode position[3];
  ExpressionCode diffuse[4];
  ExpressionCode ambient[4];
  ExpressionCode brightness;
};

class EntityEffects {
public:
  // Builds the effects of the class's entries for the entity, compiled
  // against the names of the kind: "light" an expression light from
  // "CfgLights" >> type, added to both light lists of the scene and
  // switched off ("position", "diffuse", "ambient", "brightness"; a failed
  // compilation reports "Error during compilation of %s" with the entry's
  // full name); "particles" a particle source of "CfgCloudlets" >> type
  // with its per-step expressions, emitting from the entity's origin;
  // "sound" a dynamic sound of the type's name. Other entries are skipped.
  // A null class builds nothing.
  void Init(const ParamEntryPtr &cls, Entity *entity, int32_t kind);
  // Nothing once the entity has gone. Each light is evaluated on the
  // values and moved to the entity's transform of its position, takes the
  // colours and brightness, and is on exactly when active; a failed
  // evaluation reports "Error during evaluation of expression _position"
  // (_diffuse, _ambient, _brightness) and the part keeps what the
  // evaluation left. When active the particle sources and sounds are
  // stepped too.
  void Simulate(float deltaT, SimulationImportance precision, const float *values, int count, bool active);

  Entity *GetEntity() const { return _entity.GetLink(); }
  int32_t GetKind() const { return _kind; }
  const AutoArray<ExpressionLight> &GetLights() const { return _lights; }
  const AutoArray<CParticleSourceBase> &GetParticleSources() const { return _particleSources; }
  AutoArray<CParticleSourceBase> &ParticleSources() { return _particleSources; }
  const AutoArray<Ref<DynSoundObject>> &GetSounds() const { return _sounds; }

private:
  SoftLink<Entity> _entity;
  int32_t _kind = 0;
  AutoArray<ExpressionLight> _lights;
  AutoArray<CParticleSourceBase> _particleSources;
  AutoArray<Ref<DynSoundObject>> _sounds;
};
