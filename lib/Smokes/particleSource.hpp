#pragma once
// The particle-source entity: a CParticleSourceBase placed in the world
// as an entity of its own, steered by the particle script commands. It
// emits while the camera is near, never moves and never deletes itself;
// its owner (a script or the mission) deletes it.
#include "lib/Entities/entity.hpp"
#include "lib/Smokes/particles.hpp"

extern const ObjectClassToken ParticleSourceClassToken;
extern const ObjectClassToken ParticleSourceBaseClassToken;

namespace ParticleSourceSaveText {
// The statement texts the saved state reports when a transfer fails.
constexpr const char *BaseStatement = "base::Serialize(ar)";
constexpr const char *SourceStatement = "CParticleSourceBase::Serialize(ar)";
} // namespace ParticleSourceSaveText

class CParticleSource final : public Entity, public CParticleSourceBase {
public:
  // Made from its type alone: no shape, no id.
  explicit CParticleSource(EntityType *type);
  ~CParticleSource() override;

  // True for its own class, its source base and the entity's classes.
  bool IsKindOf(const ObjectClassToken &token) const override;
  // Emits (with itself as owner) while within the visible distance of the
  // camera.
  void Simulate(float deltaT, SimulationImportance precision) override;
  // The entity's keys, then the source's.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// The creator of the row "particlesource" of the non-AI entity table.
Ref<Object> CreateParticleSource(EntityType *type, bool fullCreate);
