/*
 * Finds a marker position by name prefix, ignoring case, with a random draw choosing among several
 * matches: "m1" also matches "m10".
 */
#include "lib/Mission/missionMarkers.hpp"

#include <cstring>

#include "El/Math/random.hpp"
#include "Es/Strings/crt.hpp"

AutoArray<MissionMarker> &MissionMarkers() { return GMissionTemplate().markers; }

int PickMarkerIndex(float draw, int count) {
  if (count <= 0) return -1;
  // With 4 candidates a draw of 0.6 gives index 2; a draw of 1 would give 4 and is lowered to 3.
  int index = int(draw * float(count));
  if (index >= count) index = count - 1;
  if (index < 0) index = 0;
  return index;
}

bool FindMarkerPosition(const char *name, Vector3P &position) {
  if (!name || !*name) return false;
  const int length = int(std::strlen(name));
  AutoArray<int> found;
  const AutoArray<MissionMarker> &markers = MissionMarkers();
  for (int i = 0; i < markers.Size(); ++i) {
    const char *markerName = markers[i].name.Data() ? markers[i].name.Data() : "";
    if (int(std::strlen(markerName)) >= length && strnicmp(markerName, name, length) == 0) found.Add(i);
  }
  // Leaves position unchanged and keeps the index -1 from being used below.
  if (found.Size() == 0) return false;
  position = markers[found[PickMarkerIndex(GRandGen.NextFloat(), found.Size())]].position;
  return true;
}
