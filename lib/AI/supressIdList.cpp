/*
 * Keeps suppressing fire in a fixed array: a new source goes into the first entry not in use, and
 * counting relies on the same InUse test.
 */
#include "lib/AI/supressIdList.hpp"

#include "Es/Framework/appFrame.hpp"
#include "lib/Objects/object.hpp"

int SupressIdList::AddSource(const Object *shooter, const Vector3P &position, const Vector3P &direction, float strength,
                             float range) {
  const ObjectId sourceId = shooter ? shooter->GetObjectIdRaw() : ObjectId();
  if (sourceId.IsNull()) {
    FailedAssertion(SupressIdListSource::File, SupressIdListSource::NullSourceLine,
                    SupressIdListSource::NullSourceExpression);
    return -1;
  }
  for (int i = 0; i < MaxSources; ++i) {
    SuppressSource &entry = _sources[i];
    if (entry.InUse())
      continue;
    entry.state = SuppressSource::StateInUse;
    entry.sourceId = sourceId;
    entry.position = position;
    entry.direction = direction;
    entry.time = GetAppTimeMs();
    entry.strength = strength;
    // Strength 0.5 with range 40 gives priority 20. It is stored but never compared here, so a
    // full list turns the new source away.
    entry.priority = strength * range;
    return i;
  }
  return -1;
}

int SupressIdList::CountInUse() const {
  int n = 0;
  for (const SuppressSource &entry : _sources)
    n += entry.InUse() ? 1 : 0;
  return n;
}
