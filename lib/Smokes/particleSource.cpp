/*
 * Joins Entity and CParticleSourceBase into one world object, handing the emission to the source
 * base and transferring the entity's state before the source's.
 */
#include "lib/Smokes/particleSource.hpp"

#include <cfloat>

const ObjectClassToken ParticleSourceClassToken{"CParticleSource"};
const ObjectClassToken ParticleSourceBaseClassToken{"CParticleSourceBase"};

CParticleSource::CParticleSource(EntityType *type) : Entity(nullptr, type, CreateObjectId{}) {}

CParticleSource::~CParticleSource() = default;

bool CParticleSource::IsKindOf(const ObjectClassToken &token) const {
  return &token == &ParticleSourceClassToken || &token == &ParticleSourceBaseClassToken || Entity::IsKindOf(token);
}

void CParticleSource::Simulate(float deltaT, SimulationImportance precision) {
  // The base checks the range again at the emitting position, which is an attached object's when
  // there is one, so both places must be near.
  if (IsInRangeOfCamera(FLT_MAX)) CParticleSourceBase::Simulate(this, deltaT, precision);
}

LSError CParticleSource::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Entity::Serialize(ar), ParticleSourceSaveText::BaseStatement);
  PAR_CHECK_AS(CParticleSourceBase::Serialize(ar), ParticleSourceSaveText::SourceStatement);
  return LSOK;
}

Ref<Object> CreateParticleSource(EntityType *type, bool) { return Ref<Object>(new CParticleSource(type)); }
