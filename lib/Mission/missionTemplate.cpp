/*
 * Moves a mission between its file and the template in memory, and fills each marker's drawing
 * data from the configuration. ParseMissionTemplate clears the template, opens the class for the
 * mode and runs ArcadeTemplate::Serialize, which goes through the groups, vehicles, markers and
 * sensors; a loaded marker then rereads its icon, colour and brush classes. The archive carries an
 * ArcadeTemplateParams with the switches and the id counters. The counters are zeroed before the
 * records are read and copied into the template afterwards, and only then are the ids repaired and
 * compacted.
 */
#include "lib/Mission/missionTemplate.hpp"

#include <cmath>
#include <string>

#include "El/Math/random.hpp"
#include "Es/Strings/crt.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "El/QStream/qbank.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Mission/missingAddons.hpp"
#include "lib/World/glob.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/World/world.hpp"

namespace {

// The member of the class of that name under the configuration class; null
// (reported by the lookup) when either is missing.
ParamEntryPtr MarkerClassMember(const char *config, const RString &cls, const char *member) {
  ParamEntryPtr root = Pars() >> config;
  // An entry can exist and still be flagged as an error, so both are tested before each further
  // step. Callers then need only a null test.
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
  // Read into a local first, so that a conversion that fails halfway cannot leave a mixed colour
  // in the marker.
  PackedColor read;
  if (entry && entry->IsArray() && TryGetPackedColor(read, *entry)) color = read;
}

// A missing name compares as empty text and so is not "Default"; it goes to the colour class
// lookup instead.
bool IsDefaultColor(const RString &colorName) {
  return stricmp(colorName.Data() ? colorName.Data() : "", "Default") == 0;
}

bool IsEmpty(const RString &text) { return !text.Data() || !*text.Data(); }

} // namespace

void ArcadeMarker::LoadIcon() {
  if (markerType != Icon || IsEmpty(type)) return;
  if (ParamEntryPtr entry = MarkerClassMember("CfgMarkers", type, "icon")) icon = NormalizeTextureName(entry->GetValue());
  if (ParamEntryPtr entry = MarkerClassMember("CfgMarkers", type, "size")) size = entry->GetFloat();
  // The shadow is cast unless the class says otherwise.
  shadow = true;
  // The shadow key is optional, so it is looked up with FindEntry; MarkerClassMember would report
  // each icon class that leaves it out.
  ParamEntryPtr markers = Pars() >> "CfgMarkers";
  ParamEntryPtr cls = markers && !markers->IsError() ? markers->FindEntry(type.Data()) : ParamEntryPtr();
  if (cls && cls->IsClass())
    if (ParamEntryPtr entry = cls->FindEntry("shadow"); entry && !entry->IsError()) shadow = entry->GetBool();
  // Repeats the choice of LoadColor, so that a caller running only LoadIcon still gets the icon's
  // own colour.
  if (IsDefaultColor(colorName)) ReadMarkerColor(color, "CfgMarkers", type);
}

void ArcadeMarker::LoadColor() {
  // "Default" has this meaning for icons only: a rectangle of the colour "Default" looks for a
  // class of that name under "CfgMarkerColors".
  if (markerType == Icon && IsDefaultColor(colorName)) {
    if (!IsEmpty(type)) ReadMarkerColor(color, "CfgMarkers", type);
  } else {
    ReadMarkerColor(color, "CfgMarkerColors", colorName);
  }
}

void ArcadeMarker::LoadBrush() {
  if (ParamEntryPtr entry = MarkerClassMember("CfgMarkerBrushes", fillName, "texture"))
    fillTexture = NormalizeTextureName(entry->GetValue());
  // Overwrites the border switch only when the brush class has the key; otherwise the value read
  // from the mission file stands.
  if (ParamEntryPtr entry = MarkerClassMember("CfgMarkerBrushes", fillName, "drawBorder")) drawBorder = entry->GetBool();
}

// ---- template ----

int32_t ArcadeTemplate::NewRandomSeed() {
  // 16777216 is 2^24, up to which a float holds each whole number exactly. A draw of 0.5 gives
  // 8388608 + 3 = 8388611, and a draw of 0 gives 3.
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
  // Takes a draw from the shared generator, so clearing a template shifts the numbers that later
  // users of it get.
  randomSeed = NewRandomSeed();
}

// Of several markers with the same name the lowest index wins. A marker without a name compares as
// empty text. The pointer leads into the marker array and holds only until that array changes.
const ArcadeMarker *ArcadeTemplate::FindMarker(const char *name) const {
  if (!name) return nullptr;
  for (int i = 0; i < markers.Size(); ++i)
    if (stricmp(markers[i].name.Data() ? markers[i].name.Data() : "", name) == 0) return &markers[i];
  return nullptr;
}

const ArcadeUnit *ArcadeTemplate::FindPlayer() const {
  const auto isPlayer = [](const ArcadeUnit &unit) {
    return unit.player == APPlayerCommander || unit.player == APPlayerDriver || unit.player == APPlayerGunner;
  };
  for (int g = 0; g < groups.Size(); ++g)
    for (int u = 0; u < groups[g].units.Size(); ++u)
      if (isPlayer(groups[g].units[u])) return &groups[g].units[u];
  for (int u = 0; u < emptyVehicles.Size(); ++u)
    if (isPlayer(emptyVehicles[u])) return &emptyVehicles[u];
  return nullptr;
}

// ---- the mission file ----

LSError ArcadeMarker::Serialize(ParamArchive &ar) {
  const bool load = ar.IsLoading() && ar.GetPass() == 1;
  // Resets what the file does not carry, such as the selection and the icon size; otherwise a
  // reused marker would keep old values where its classes give none.
  if (load) Init();
  PAR_CHECK(SerializeMissionVector(ar, "position", position, 1));
  PAR_CHECK(ar.Serialize("name", name, 1));
  PAR_CHECK(ar.Serialize("text", text, 1, RString()));
  PAR_CHECK(ar.SerializeEnum("markerType", markerType, 1, MarkerTypeNames, int32_t(Icon)));
  PAR_CHECK(ar.Serialize("type", type, 1));
  PAR_CHECK(ar.Serialize("colorName", colorName, 1, RString("Default")));
  PAR_CHECK(ar.Serialize("alpha", alpha, 1, 1.0f));
  PAR_CHECK(ar.Serialize("fillName", fillName, 1, RString("Solid")));
  PAR_CHECK(ar.Serialize("a", a, 1, 1.0f));
  PAR_CHECK(ar.Serialize("b", b, 1, 1.0f));
  PAR_CHECK(ar.Serialize("angle", angle, 1, 0.0f));
  PAR_CHECK(ar.Serialize("drawBorder", drawBorder, 1, false));
  // Must follow the fields above, since the shape, type, colour and fill names choose the classes
  // to read. It also lets the brush class's border override the file's.
  if (load) {
    LoadIcon();
    LoadColor();
    LoadBrush();
  }
  return LSOK;
}

namespace {

// The check line of a template archive without its params.
constexpr const char *MissionTemplateSource = "lib/Mission/missionTemplate";
constexpr int MissionTemplateParamsLine = 258;

} // namespace

LSError ArcadeTemplate::Serialize(ParamArchive &ar) {
  // The cast is unchecked: an archive used here must carry ArcadeTemplateParams or nothing.
  auto *params = static_cast<ArcadeTemplateParams *>(ar.GetParams());
  const bool load = ar.IsLoading() && ar.GetPass() == 1;
  if (ar.IsSaving()) {
    if (!params) {
      FailedCheck(MissionTemplateSource, MissionTemplateParamsLine, "Params needed");
      return LSStructure;
    }
    if (!params->noAddOnsUpdate) UpdateAddOns(Glob().header.worldName);
    PAR_CHECK(ar.SerializeStringArray("addOns", addOns, 1));
    PAR_CHECK(ar.SerializeStringArray("addOnsAuto", addOnsAuto, 1));
    if (!params->noSyncRepair) {
      // Repair comes first because it sets nextVehicleId, the limit against which CompactIds
      // judges unit synchronisations.
      RepairSynchronizations();
      CompactIds();
    }
    FixStaticObjectIds();
  } else if (load) {
    addOns.Clear();
    missingAddOns.Clear();
    PAR_CHECK(ar.SerializeStringArray("addOns", addOns, 1));
    CheckMissingAddOns(addOns, missingAddOns);
    // Returns before Clear(), so the groups, markers and the rest stay untouched while the two
    // lists tell what was required and what is missing.
    if (missingAddOns.Size() > 0) return MissingAddOnsError;
    if (!params) {
      FailedCheck(MissionTemplateSource, MissionTemplateParamsLine, "Params needed");
      return LSStructure;
    }
    // Clear() empties addOns too, so the list just read is kept aside and put back.
    AutoArray<RString> required = addOns;
    Clear();
    addOns = required;
    params->nextSyncId = 0;
    params->nextVehicleId = 0;
  } else if (!params) {
    FailedCheck(MissionTemplateSource, MissionTemplateParamsLine, "Params needed");
    return LSStructure;
  }
  PAR_CHECK(ar.Serialize("showHUD", showHUD, 8, true));
  PAR_CHECK(ar.Serialize("showMap", showMap, 8, true));
  PAR_CHECK(ar.Serialize("showWatch", showWatch, 8, true));
  PAR_CHECK(ar.Serialize("showCompass", showCompass, 8, true));
  PAR_CHECK(ar.Serialize("showNotepad", showNotepad, 8, true));
  PAR_CHECK(ar.Serialize("showGPS", showGPS, 8, false));
  // A file without a seed gets 1 rather than a random value, so it loads with the same seed each
  // time.
  PAR_CHECK(ar.Serialize("randomSeed", randomSeed, 1, int32_t(1)));
  PAR_CHECK(ar.SerializeObject("Intel", intel, 7));
  PAR_CHECK(ar.SerializeArrayOfClasses("Groups", groups, 1));
  PAR_CHECK(ar.SerializeArrayOfClasses("Vehicles", emptyVehicles, 1));
  PAR_CHECK(ar.SerializeArrayOfClasses("Markers", markers, 1));
  PAR_CHECK(ar.SerializeArrayOfClasses("Sensors", sensors, 1));
  if (load) {
    nextSyncId = params->nextSyncId;
    nextVehicleId = params->nextVehicleId;
    if (!params->noSyncRepair) {
      RepairSynchronizations();
      CompactIds();
    }
    // The answer is dropped on purpose: changed object ids bring a warning but do not fail the
    // load.
    if (!params->noObjectIdCheck) (void)CheckStaticObjectIdsOrWarn();
  }
  return LSOK;
}

bool ArcadeTemplate::CheckStaticObjectIdsOrWarn() {
  // The check has already re-bound the ids when it answers false, so the warning tells of a change
  // that is done.
  if (CheckStaticObjectIds()) return true;
  const RString name = LocalizeReference(intel.briefingName.Data() ? intel.briefingName.Data() : "");
  const RString text = FormatLocalizedWithText("STR_BAD_OBJECT_ID", name);
  // The text goes in as an argument, so a percent sign in a mission name is not taken for a
  // format.
  ShowWarningMessage("%s", text.Data() ? text.Data() : "");
  return false;
}

ArcadeTemplate &GMissionTemplate() {
  // Built at the first call, which also draws its first seed from the global generator.
  static ArcadeTemplate missionTemplate;
  return missionTemplate;
}

bool ParseMissionTemplate(ArcadeTemplate &mission, int32_t mode) {
  // Done ahead of every early return, so a failed load does not leave the previous mission in
  // place.
  mission.Clear();
  const RString folder = GetMissionDirectory();
  if (folder.GetLength() == 0) return false;
  // The file name is appended directly, so the folder must already end in a separator.
  const std::string file = std::string(folder.Data()) + "mission.zxm";
  if (!QIFStreamB::FileExist(file.c_str())) return false;
  // Declared before the archive that points to it, and therefore destroyed after it.
  ArcadeTemplateParams params;
  ParamArchiveLoad ar(file.c_str(), &params);
  if (!ar.IsLoaded()) return false;
  ParamArchive arClass;
  if (!ar.OpenSubclass(mode == 2 ? "Intro" : "Mission", arClass)) return false;
  // The template holds no references, so the first pass reads it whole.
  const LSError result = mission.Serialize(arClass);
  ar.CloseSubclass(arClass);
  return result == LSOK;
}
