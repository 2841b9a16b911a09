// The map display's briefing: the document's set-up from the mission's
// briefing file, its sections, tabs and buttons, the marker-link walk and
// the accept key's hint, the links it follows and the map's flight to a
// position.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "El/Stringtable/stringtable.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/numberFormat.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Mission/missionMarkers.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/briefing.hpp"
#include "lib/Ui/displayGear.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/staticMapMain.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// The one key whose hint GetKeyHint writes itself; every other key goes to Display::GetKeyHint.
constexpr int32_t BriefingAcceptKey = 0x50000;

// The rest of the link after the prefix (ASCII case ignored); null when
// the link does not begin with it.
const char *BriefingLinkTail(const RString &link, const char *prefix) {
  // A string without data reads as "", so strnicmp gets a valid pointer and such a link matches
  // none of the prefixes used here.
  const char *text = link.Data() ? link.Data() : "";
  const size_t length = strlen(prefix);
  // The result points into the link's own text and is good only as long as that string lives.
  // "Marker:base" with the prefix "marker:" gives "base"; a bare "marker:" gives an empty text,
  // not null.
  return strnicmp(text, prefix, int(length)) == 0 ? text + length : nullptr;
}

// The index in the mission's markers of the first one of the name (ASCII
// case ignored); -1 for none.
int BriefingMarkerIndex(const char *name) {
  const AutoArray<MissionMarker> &markers = MissionMarkers();
  // The search runs from the front, so of two markers with the same name only the first can be
  // reached by a link.
  for (int i = 0; i < markers.Size(); ++i)
    if (stricmp(markers[i].name.Data() ? markers[i].name.Data() : "", name) == 0) return i;
  return -1;
}

// The button text naming a section of the cycle; empty for another name.
RString BriefingSectionButtonText(const RString &section) {
  // UpdateButtons hides the next-section button when the text is empty, so a section missing from
  // this table gets no button when it is next in the cycle.
  static const struct {
    const char *section, *text;
  } texts[] = {{"__PLAN", "STR_MAP_BRIEFING_PLAN"},
               {"__BRIEFING", "STR_MAP_BRIEFING_NOTES"},
               {"Group", "STR_MAP_BRIEFING_GROUP"},
               {"TeamSwitch", "STR_MAP_BRIEFING_TEAM_SWITCH"}};
  for (const auto &entry : texts)
    if (stricmp(section.Data() ? section.Data() : "", entry.section) == 0) return LocalizeStringByName(entry.text);
  return RString();
}

// No unit counts as not alive, so callers can pass the camera unit without a null test of their
// own.
bool BriefingBrainAlive(const AIBrain *brain) { return brain && brain->IsAlive(); }

// The switchable units: the world's own in single player, the network
// manager's playable units of the player otherwise.
AutoArray<AIBrain *> BriefingSwitchableUnits() {
  AutoArray<AIBrain *> units;
  if (!GWorld) return units;
  NetworkManager &network = NetworkManager::GetInstance();
  // Client state 0 is the single-player case. The pointers collected on either path are plain
  // ones, meant for use at once and not for keeping.
  if (network.GetClientState() == 0) {
    for (const Ref<AIBrain> &unit : GWorld->SwitchableUnits())
      if (unit) units.Add(unit.GetRef());
    return units;
  }
  AutoArray<Person *> persons;
  // The cast gives null when there is no real player or the player is not a Person, and that null
  // is passed on as it is.
  network.GetSwitchableUnits(persons, dynamic_cast<const Person *>(GWorld->GetRealPlayer()));
  for (Person *person : persons)
    if (person && person->GetUnit()) units.Add(person->GetUnit());
  return units;
}

} // namespace

// Sets the map view back, loads the briefing, then picks the first section to show. Names and the
// plan must be in place before the FindSection calls below, since they decide which section opens.
void DisplayMap::InitBriefing() {
  if (_map) {
    _map->SetScale(-1);
    _map->Center(false);
    _map->Reset();
  }
  LoadParams();
  AIBrain *unit = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  if (_briefingText) {
    if (const RString file = GetBriefingFile(); file.GetLength() > 0) (void)_briefingText->Load(file, false);
    // The "Main" section chosen for the camera unit gets the extra name "__BRIEFING". The tab, the
    // section lookup below and the button text all go by that name; without a main section nothing
    // is added.
    if (const int main = FindUnitBriefingSection(*_briefingText, "Main", unit); main >= 0)
      _briefingText->AddName(main, RString("__BRIEFING"));
  }
  RebuildPlan();
  if (_briefingText) {
    _briefingText->AddTabName(RString("__PLAN"));
    _briefingText->AddTabName(RString("__BRIEFING"));
  }
  for (int32_t idc : {IDCButtonGear, IDCButtonNotepad})
    if (ITextContainer *text = GetTextContainer(GetCtrl(idc))) text->SetText(RString());
  if (_briefingText) {
    // The plan is preferred and the notes are the fallback. With neither, the document stays at
    // the section it had.
    if (_briefingText->FindSection("__PLAN") >= 0) ShowSection("__PLAN");
    else if (_briefingText->FindSection("__BRIEFING") >= 0) ShowSection("__BRIEFING");
  }
  UpdateKeyHints();
  UpdateButtons();
}

void DisplayMap::ShowSection(const RString &name) {
  if (!_briefingText) return;
  (void)_briefingText->SwitchSection(name.Data() ? name.Data() : "");
  // The marker link has to be chosen anew after the switch, because the links belong to the
  // section now showing.
  SelectMarkerLink(*_briefingText, true, false);
}

void DisplayMap::ShowBriefing(bool show) {
  // Only showing depends on _briefingEnabled; hiding always goes through, so an open panel can be
  // closed after briefings are disabled.
  if (show && !_briefingEnabled) return;
  IControl *panel = GetCtrl(IDCPanel);
  if (!panel) return;
  panel->ShowCtrl(show);
  if (_briefingText) {
    // The focus moves to the map before the briefing control is hidden, so it does not stay on a
    // control that can no longer be seen.
    if (!show && _map) FocusCtrl(IDCMap);
    if (_briefing) _briefing->ShowCtrl(show);
    if (show) {
      FocusCtrl(IDCBriefing);
      SelectMarkerLink(*_briefingText, true, false);
    } else if (_briefingText->FindSection("__PLAN") >= 0) {
      // Closing returns the document to the plan, so the next opening starts there and not at the
      // section last read.
      ShowSection("__PLAN");
    }
  }
  for (int32_t idc : {IDCMissionName, IDCButtonBriefing, IDCButtonPlan, IDCButtonGear, IDCButtonNotepad})
    if (IControl *control = GetCtrl(idc)) control->ShowCtrl(show);
  // Comes last because the button texts depend on whether the panel is shown.
  UpdateButtons();
}

void DisplayMap::UpdateButtons() {
  const bool panel = HasBriefingPanel();
  if (IControl *toggle = GetCtrl(IDCHideBriefing)) {
    toggle->ShowCtrl(_briefingEnabled && panel);
    if (ITextContainer *text = GetTextContainer(toggle))
      text->SetText(LocalizeStringByName(BriefingPanelShown() ? "STR_MAP_BRIEFING_HIDE" : "STR_MAP_BRIEFING_SHOW"));
  }
  if (IControl *next = GetCtrl(IDCNextSection)) {
    // The button names the section it leads to, not the current one. If the next section is
    // "Group", the text is STR_MAP_BRIEFING_GROUP; a disabled briefing, a closed panel or an
    // unlisted section leaves it empty and hides the button.
    const RString text = _briefingEnabled && BriefingPanelShown() && _briefingText
                             ? BriefingSectionButtonText(NextBriefingSection(*_briefingText))
                             : RString();
    if (ITextContainer *holder = GetTextContainer(next)) holder->SetText(text);
    next->ShowCtrl(text.GetLength() > 0);
  }
  // Before the mission runs the button is always shown. In game it needs a living camera unit, the
  // same condition under which OnHTMLLink follows a "gear:" link.
  if (IControl *gear = GetCtrl(IDCOpenGear))
    gear->ShowCtrl(!IsInGame() || BriefingBrainAlive(GWorld ? GWorld->GetCameraOnBrain() : nullptr));
}

RString DisplayMap::GetKeyHint(int32_t key) const {
  if (key != BriefingAcceptKey || !HasBriefingPanel() || !_briefingText || !_briefing)
    return Display::GetKeyHint(key);
  // A visible briefing must have the focus for its link to set the hint. A hidden one passes this
  // test, so its active link still supplies the hint.
  if (!_briefing->IsFocused() && _briefing->IsVisible()) return Display::GetKeyHint(key);
  const CHTML::Field *field = _briefingText->GetActiveLinkField();
  if (!field) return Display::GetKeyHint(key);
  // The texts are formats from the string table: only one that holds a
  // single "%s" is filled.
  const RString format = LocalizeStringByName("STR_BRIEFING_LINK_MARKER");
  // A known marker with a text is named by that text. An unknown marker or an empty text falls
  // through to the link's own caption below.
  if (const char *name = BriefingLinkTail(field->link, "marker:"))
    if (const int index = BriefingMarkerIndex(name); index >= 0) {
      const RString &reference = MissionMarkers()[index].text;
      const RString text = LocalizeReference(reference.Data() ? reference.Data() : "");
      if (text.GetLength() > 0) return FormatSingleString(format.Data(), text.Data());
    }
  const RString caption = field->Caption();
  if (caption.GetLength() == 0) return LocalizeStringByName("STR_BRIEFING_LINK_SECTION");
  return FormatSingleString(format.Data(), caption.Data());
}

void DisplayMap::OpenGear(AIBrain *unit) {
  if (!unit) return;
  // In game the gear comes from a supply display; during the briefing it is edited against this
  // display's own weapons info and pool.
  if (IsInGame()) SetChild(CreateDisplayGearSupply(this, unit, GearDisplayResource));
  else
    SetChild(new DisplayGear(this, GetEnableSimulation(), _weaponsInfo.get(), _pool.GetRef(), unit, false,
                             GearDisplayResource));
}

// Picks the action by the link's prefix: "marker:" flies to a marker, "gear:" opens a unit's gear,
// "teamswitch:" flies to a switchable unit. A link with another prefix does nothing here.
void DisplayMap::OnHTMLLink(int32_t idc, const RString &link) {
  if (const char *name = BriefingLinkTail(link, "marker:")) {
    const int index = BriefingMarkerIndex(name);
    if (index < 0) return;
    // CenterOn can close the panel and so run SelectMarkerLink through ShowSection. The active
    // marker is set after that, so this link's marker is the last one set here.
    CenterOn(MissionMarkers()[index].position);
    if (_map) _map->SetActiveMarker(index);
    return;
  }
  AIBrain *camera = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  if (const char *number = BriefingLinkTail(link, "gear:")) {
    if (IsInGame() && !BriefingBrainAlive(camera)) return;
    // The units of the camera unit's group are those the briefing equips;
    // a number that is none of theirs (or no number) opens the camera
    // unit's own gear.
    AIBrain *unit = camera;
    int32_t wanted = 0;
    // "gear:3" looks for the group member whose unit number is 3, not for the third in the list.
    // Empty places in the group are skipped.
    if (const AIGroup *group = camera ? camera->GetGroup() : nullptr; group && BriefingLinkNumber(number, wanted))
      for (int i = 0; i < group->NUnits(); ++i)
        if (AIBrain *member = group->GetUnit(i); member && member->GetUnitNumber() == wanted) {
          unit = member;
          break;
        }
    OpenGear(unit);
    return;
  }
  if (const char *number = BriefingLinkTail(link, "teamswitch:")) {
    int32_t wanted = 0;
    // The link works only while the DTMap difficulty is enabled, and its number must be readable,
    // as there is no fallback unit here.
    if (!Glob().config.IsEnabled(DTMap) || !BriefingLinkNumber(number, wanted)) return;
    // The number is matched against the encoded object id of the unit's person. Dead units and
    // units without a person are passed over, and without a match the map stays where it is.
    for (AIBrain *unit : BriefingSwitchableUnits()) {
      const Object *person = unit->GetPerson();
      if (BriefingBrainAlive(unit) && person && person->GetObjectId().Encode() == wanted) {
        // A unit stands where its vehicle (on foot its person) stands.
        CenterOn(unit->GetVehicle() ? unit->GetVehicle()->Position() : person->Position());
        return;
      }
    }
  }
}

// Flies in up to three phases: zoom out on the spot, move, zoom back in. With a world size of
// 10000, a distance of 1000 and a scale of 0.1, the target is 0.2: the map goes from 0.1 to 0.2,
// moves, then returns to 0.1. From a scale of 0.5 it only moves.
void DisplayMap::CenterOn(const Vector3P &position) {
  if (!_map) return;
  const float size = CStaticMap::WorldSize();
  const float scale = _map->GetScale();
  const Vector3P centre = _map->GetCenter();
  // The map is flat: the distance is measured on the ground.
  const float dx = position.X() - centre.X(), dz = position.Z() - centre.Z();
  const float distance = std::sqrt(dx * dx + dz * dz);
  const float target = std::clamp(size > 0 ? 2 * distance / size : 0.0f, _map->GetScaleMin(), _map->GetScaleMax());
  const AutoArray<CStaticMap::AnimStep> &keys = _map->GetAnimationKeys();
  // Must be read before AnimClear drops the keys. If a flight is still under way, its final zoom
  // is kept as the end, so a second link followed in mid-flight does not settle at a passing zoom.
  const float end = keys.Size() > 0 ? keys[keys.Size() - 1].zoom : scale;
  _map->AnimClear();
  float reached = scale;
  if (scale < target) {
    _map->AddAnimationPhase(std::log(target / scale), target, centre);
    _map->AddAnimationPhase(std::max(distance * 0.00033333333f, 1.0f), target, position);
    reached = target;
  } else {
    _map->AddAnimationPhase(std::max(distance * 0.00033333333f, distance / (size * scale)), scale, position);
  }
  // Only a zoom above the end needs this phase; for an equal one the logarithm would be 0.
  if (reached > end) _map->AddAnimationPhase(std::log(reached / end), end, position);
  _map->AnimCommit();
  // The panel is closed so that it does not cover the place the map flies to.
  if (HasBriefingPanel()) {
    ShowBriefing(false);
    UpdateButtons();
  }
}
