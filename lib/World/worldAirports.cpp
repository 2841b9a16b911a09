// The world's airports: reading the list, their sides, and the choice of
// an airport for landing (best approach, nearest runway).
#include <algorithm>
#include <cmath>

#include "lib/AI/aiBrain.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/World/world.hpp"

namespace {

// Runways nearer than this give their airport's index.
constexpr float NearestAirportReach = 200.0f;

// The distance from a point to the unbounded line through origin along a
// unit direction.
float DistanceToLine(const Vector3P &point, const Vector3P &origin, const Vector3P &direction) {
  const Vector3P offset = point - origin;
  // Taking away the part of the offset that runs along the line leaves the perpendicular part.
  // This holds only for a direction of length 1: an offset of (3, 4, 0) along the x axis gives 4.
  return (offset - direction * offset.DotProduct(direction)).Size();
}

const AutoArray<Vector3P> &NoPath() {
  // Static, because the taxi path getters return a reference that must outlive the call.
  static const AutoArray<Vector3P> empty;
  return empty;
}

} // namespace

// Index 0 is the world class itself and the secondary airports follow from 1. The list is cleared
// first, so a missing class leaves no airports.
void World::LoadAirports(const ParamEntryPtr &worldClass) {
  _airports.Clear();
  if (!worldClass || !worldClass->IsClass()) return;
  _airports[_airports.Add(Airport())].Load(*worldClass);
  const ParamEntryPtr secondary = worldClass->FindEntry("SecondaryAirports");
  if (!secondary || !secondary->IsClass()) return;
  for (int i = 0; i < secondary->GetEntryCount(); ++i) {
    const ParamEntryPtr entry = secondary->GetEntry(i);
    // An entry that is no class takes no id, so the ids after it move down by one.
    if (entry && entry->IsClass()) _airports[_airports.Add(Airport())].Load(*entry);
  }
}

int World::GetAirportSide(int id) const { return id >= 0 && id < _airports.Size() ? _airports[id].side : 4; }

void World::SetAirportSide(int id, int side) {
  if (id >= 0 && id < _airports.Size()) _airports[id].side = side;
}

// The lowest score wins and a tie keeps the lower id; -1 means the filter refused every airport or
// there are none. At 1000 from the ILS position, 100 off its line and flying straight against
// ilsDirection, the score is 1000 + 400 + 0 = 1400; flying along ilsDirection adds 4000.
int World::FindBestAirport(const Vector3P &position, const Vector3P &direction,
                           const std::function<bool(int id)> &filter) const {
  const float directionSize = direction.Size();
  int best = -1;
  float bestScore = 0;
  for (int id = 0; id < _airports.Size(); ++id) {
    if (filter && !filter(id)) continue;
    const Airport &airport = _airports[id];
    float cosine = 0;
    // With a zero direction the cosine stays 0, which adds the same 2000 to each airport and
    // leaves the ranking to the distances.
    if (directionSize > 0) cosine = std::clamp(-direction.DotProduct(airport.ilsDirection) / directionSize, -1.0f, 1.0f);
    const float score = position.Distance(airport.ilsPosition) +
                        4.0f * DistanceToLine(position, airport.ilsPosition, airport.ilsDirection) +
                        2000.0f * (1.0f - cosine);
    if (best < 0 || score < bestScore) {
      best = id;
      bestScore = score;
    }
  }
  return best;
}

// Position and direction are read as the approach to be scored, then overwritten with the chosen
// ILS; on false they stay untouched.
bool World::GetILS(Vector3P &position, Vector3P &direction, int side, int id) const {
  if (_airports.Size() == 0) return false;
  int chosen = -1;
  if (side != 4 && id >= 0 && id < _airports.Size()) {
    chosen = id;
  } else if (side != 4) {
    const AICenter *center = GetCenter(side);
    chosen = FindBestAirport(position, direction, [&](int candidate) {
      const int owner = _airports[candidate].side;
      // Owners 3 and 4 are never hostile, and without a centre for the side no owner is.
      const bool hostile = owner != 3 && owner != 4 && center && center->IsEnemy(owner);
      return !hostile;
    });
  }
  // Reached for side 4, whatever the id, and when each airport is hostile. Unfiltered, a list that
  // is not empty always yields an index.
  if (chosen < 0) chosen = FindBestAirport(position, direction);
  position = _airports[chosen].ilsPosition;
  direction = _airports[chosen].ilsDirection;
  return true;
}

int World::FindNearestAirport(const Vector3P &point, int *index) const {
  int nearest = 0;
  float nearestDistance = 0;
  for (int id = 0; id < _airports.Size(); ++id) {
    const float distance = point.Distance(NearestPointOnSegment(point, _airports[id].runwayStart, _airports[id].runwayEnd));
    if (id == 0 || distance < nearestDistance) {
      nearest = id;
      nearestDistance = distance;
    }
  }
  // Beyond the reach the caller's index keeps its old value, though the nearest id is still
  // returned. An empty list also returns 0, so callers must check the size before using it.
  if (index && _airports.Size() > 0 && nearestDistance < NearestAirportReach) *index = nearest;
  return nearest;
}

const AutoArray<Vector3P> &World::GetTaxiInPath(const Vector3P &point, int *index) const {
  if (_airports.Size() == 0) return NoPath();
  return _airports[FindNearestAirport(point, index)].taxiIn;
}

const AutoArray<Vector3P> &World::GetTaxiOffPath(const Vector3P &point, int *index) const {
  if (_airports.Size() == 0) return NoPath();
  return _airports[FindNearestAirport(point, index)].taxiOff;
}

void World::GetAirportQuads(int id, Vector3P (&runway)[4], Vector3P (&taxiway)[4]) const {
  if (id < 0 || id >= _airports.Size()) {
    for (int i = 0; i < 4; ++i) runway[i] = taxiway[i] = VZero;
    return;
  }
  _airports[id].GetQuads(runway, taxiway);
}
