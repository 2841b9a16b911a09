#include "lib/Mission/missionTemplate.hpp"

#include "Es/Strings/crt.hpp"

const MissionMarker *CurrentMissionTemplate::FindMarker(const char *name) const {
  if (!name) return nullptr;
  for (int i = 0; i < _markers.Size(); ++i)
    if (stricmp(_markers[i].name.Data() ? _markers[i].name.Data() : "", name) == 0) return &_markers[i];
  return nullptr;
}

CurrentMissionTemplate &GMissionTemplate() {
  static CurrentMissionTemplate missionTemplate;
  return missionTemplate;
}
