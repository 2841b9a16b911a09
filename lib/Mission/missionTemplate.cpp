#include "lib/Mission/missionTemplate.hpp"

#include <cmath>

#include "El/Math/random.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/paramFileExt.hpp"

namespace {

// The member of the class of that name under the configuration class; null
// (reported by the lookup) when either is missing.
ParamEntryPtr MarkerClassMember(const char *config, const RString &cls, const char *member) {
  ParamEntryPtr root = Pars() >> config;
  if (!root || root->IsError()) return ParamEntryPtr();
  ParamEntryPtr entry = *root >> (cls.Data() ? cls.Data() : "");
  if (!entry || entry->IsError() || !entry->IsClass()) return ParamEntryPtr();
  ParamEntryPtr value = *entry >> member;
  if (!value || value->IsError()) return ParamEntryPtr();
  return value;
}

// A colour of four numbers; anything else leaves the colour as it was.
void ReadMarkerColor(PackedColor &color, const char *config, const RString &cls) {
  const ParamEntryPtr entry = MarkerClassMember(config, cls, "color");
  PackedColor read;
  if (entry && entry->IsArray() && TryGetPackedColor(read, *entry)) color = read;
}

bool IsDefaultColor(const RString &colorName) {
  return stricmp(colorName.Data() ? colorName.Data() : "", "Default") == 0;
}

bool IsEmpty(const RString &text) { return !text.Data() || !*text.Data(); }

} // namespace

void ArcadeMarker::LoadIcon() {
  if (markerType != Icon || IsEmpty(type)) return;
  if (ParamEntryPtr entry = MarkerClassMember("CfgMarkers", type, "icon")) icon = entry->GetValue();
  if (ParamEntryPtr entry = MarkerClassMember("CfgMarkers", type, "size")) size = entry->GetFloat();
  // The shadow is cast unless the class says otherwise.
  shadow = true;
  ParamEntryPtr markers = Pars() >> "CfgMarkers";
  ParamEntryPtr cls = markers && !markers->IsError() ? markers->FindEntry(type.Data()) : ParamEntryPtr();
  if (cls && cls->IsClass())
    if (ParamEntryPtr entry = cls->FindEntry("shadow"); entry && !entry->IsError()) shadow = entry->GetBool();
  if (IsDefaultColor(colorName)) ReadMarkerColor(color, "CfgMarkers", type);
}

void ArcadeMarker::LoadColor() {
  if (markerType == Icon && IsDefaultColor(colorName)) {
    if (!IsEmpty(type)) ReadMarkerColor(color, "CfgMarkers", type);
  } else {
    ReadMarkerColor(color, "CfgMarkerColors", colorName);
  }
}

void ArcadeMarker::LoadBrush() {
  if (ParamEntryPtr entry = MarkerClassMember("CfgMarkerBrushes", fillName, "texture")) fillTexture = entry->GetValue();
  if (ParamEntryPtr entry = MarkerClassMember("CfgMarkerBrushes", fillName, "drawBorder")) drawBorder = entry->GetBool();
}

// ---- template ----

int32_t ArcadeTemplate::NewRandomSeed() {
  const float scaled = GRandGen.NextFloat() * 16777216.0f;
  return static_cast<int32_t>(std::lround(scaled)) + 3;
}

void ArcadeTemplate::Clear() {
  groups.Clear();
  emptyVehicles.Clear();
  sensors.Clear();
  markers.Clear();
  addOns.Clear();
  missingAddOns.Clear();
  showHUD = showMap = showWatch = showCompass = showNotepad = true;
  showGPS = false;
  nextSyncId = 0;
  nextVehicleId = 0;
  randomSeed = NewRandomSeed();
}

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
