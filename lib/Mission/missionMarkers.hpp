#pragma once
// The search that finds a marker of the running mission by the beginning of
// its name (the respawn points of vehicles), over the markers the mission
// template holds.
#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "lib/Mission/missionTemplate.hpp"

// The running mission's markers: the template's.
AutoArray<MissionMarker> &MissionMarkers();

// The index of the pick among count candidates for a draw in [0, 1]:
// floor(draw x count), the last one for a draw of 1; -1 for no candidates.
int PickMarkerIndex(float draw, int count);

// The position of a marker whose name begins with the name (ASCII case
// ignored), chosen with equal chances among every such marker by one draw
// of the global generator; false, position unchanged and no draw when none
// matches (or the name is empty).
bool FindMarkerPosition(const char *name, Vector3P &position);
