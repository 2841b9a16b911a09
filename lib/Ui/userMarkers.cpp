// The insert-marker dialog and the map display's adding of the marker it
// describes: the mission's new marker at the clicked world position, its
// type, colour and brush read from the configuration, sent to the players
// of the current chat channel.
#include "lib/Ui/userMarkers.hpp"

#include <cmath>
#include <cstdio>

#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Mission/missionMarkers.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/chatChannels.hpp"
#include "lib/Ui/chatSending.hpp"
#include "lib/Ui/editControl.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/staticControls.hpp"
#include "lib/World/world.hpp"

namespace {
constexpr int32_t InsertMarkerKeyUp = 200, InsertMarkerKeyDown = 208;
constexpr const char *InsertMarkerTypes = "CfgMarkers";
constexpr const char *InsertMarkerColors = "CfgMarkerColors";

// The class of the configuration whose member classes are offered; null
// (reported by the lookup) when the configuration has none.
ParamEntryPtr InsertMarkerClasses(const char *config) {
  ParamEntryPtr classes = Pars() >> config;
  if (!classes || classes->IsError() || !classes->IsClass()) return ParamEntryPtr();
  return classes;
}

bool InsertMarkerValidIndex(const ParamEntryPtr &classes, int32_t index) {
  return classes && index >= 0 && index < classes->GetEntryCount();
}

// The member of the entry at the index; null for an entry that is no class
// or lacks it (the lookup reports the missing member).
ParamEntryPtr InsertMarkerMember(const ParamEntry &classes, int32_t index, const char *member) {
  ParamEntryPtr cls = classes.GetEntry(index);
  if (!cls || !cls->IsClass()) return ParamEntryPtr();
  ParamEntryPtr value = *cls >> member;
  if (!value || value->IsError()) return ParamEntryPtr();
  return value;
}

int32_t InsertMarkerScope(const ParamEntry &classes, int32_t index) {
  const ParamEntryPtr scope = InsertMarkerMember(classes, index, "scope");
  return scope ? scope->GetInt() : 0;
}

bool InsertMarkerTypeOffered(int32_t scope) { return scope >= 2; }
bool InsertMarkerColorOffered(int32_t scope) { return scope != 1; }

// Steps the index through the classes, wrapping at both ends, to the next
// one offered. After a whole round the walk is back where it began, so
// with nothing else offered the index stays; an index outside the classes
// does not move.
void StepInsertMarkerClass(int32_t &index, const char *config, int step, bool (*offered)(int32_t scope)) {
  const ParamEntryPtr classes = InsertMarkerClasses(config);
  if (!InsertMarkerValidIndex(classes, index)) return;
  const int32_t count = classes->GetEntryCount();
  int32_t at = index;
  for (int32_t i = 0; i < count; ++i) {
    at = (at + step + count) % count;
    if (offered(InsertMarkerScope(*classes, at))) break;
  }
  index = at;
}

// The name of the class at the index; empty outside the classes.
RString InsertMarkerClassName(const char *config, int32_t index) {
  const ParamEntryPtr classes = InsertMarkerClasses(config);
  if (!InsertMarkerValidIndex(classes, index)) return RString();
  const ParamEntryPtr cls = classes->GetEntry(index);
  return cls ? RString(cls->GetName().Data()) : RString();
}

bool InsertMarkerNameTaken(const AutoArray<MissionMarker> &markers, const char *name) {
  for (const MissionMarker &marker : markers)
    if (stricmp(marker.name.Data() ? marker.name.Data() : "", name) == 0) return true;
  return false;
}

// "_USER_DEFINED #player/n", n the marker's index in the list. Peers and
// the map's Delete find user markers by name, and after a deletion an
// older marker may already carry that index: the number then goes up to
// the first free one, found among at most one more numbers than there are
// markers.
RString UserMarkerName(int32_t player, int32_t index, const AutoArray<MissionMarker> &markers) {
  char name[64];
  for (int32_t i = 0; i <= markers.Size(); ++i) {
    std::snprintf(name, sizeof name, "_USER_DEFINED #%d/%d", int(player), int(index + i));
    if (!InsertMarkerNameTaken(markers, name)) break;
  }
  return RString(name);
}
} // namespace

// ---- the dialog ----

DisplayInsertMarker::DisplayInsertMarker(ControlsContainer *parent, float x, float y, float mapX, float mapY,
                                         float mapW, float mapH, bool enableSimulation)
    : _x(x), _y(y), _mapArea{mapX, mapY, mapW, mapH} {
  ++UserDialogCount;
  LoadDisplayResource("RscDisplayInsertMarker");
  // Neither the resource nor the dialog may let the world run where the
  // display that opened it holds it.
  SetEnableSimulation(GetEnableSimulation() && enableSimulation);
  if (parent && !parent->GetEnableDisplay()) SetEnableDisplay(false);
  // The map display knows the dialog by its fixed identifier.
  if (GetIDD() < 0) SetIDD(IDD);
  UpdateIcon();
  Place();
}

DisplayInsertMarker::~DisplayInsertMarker() { --UserDialogCount; }

void DisplayInsertMarker::Place() {
  auto *icon = dynamic_cast<Control *>(GetCtrl(IDCIcon));
  auto *edit = dynamic_cast<Control *>(GetCtrl(IDCText));
  if (!icon || !edit) return;
  const Control::Rect i = icon->GetPosition(), e = edit->GetPosition();
  const float height = std::fmax(i.h, e.h);
  float left = std::fmax(_x - i.w / 2, _mapArea.x);
  left = std::fmin(left, _mapArea.x + _mapArea.w - (i.w + e.w));
  float top = std::fmax(_y - height / 2, _mapArea.y);
  top = std::fmin(top, _mapArea.y + _mapArea.h - height);
  icon->SetPos(left, top + (height - i.h) / 2, i.w, i.h);
  edit->SetPos(left + i.w, top + (height - e.h) / 2, e.w, e.h);
}

void DisplayInsertMarker::StepType(int step) {
  StepInsertMarkerClass(_markerIndex, InsertMarkerTypes, step, InsertMarkerTypeOffered);
}

void DisplayInsertMarker::StepColor(int step) {
  StepInsertMarkerClass(_colorIndex, InsertMarkerColors, step, InsertMarkerColorOffered);
}

void DisplayInsertMarker::UpdateIcon() {
  auto *icon = dynamic_cast<CStatic *>(GetCtrl(IDCIcon));
  const ParamEntryPtr types = InsertMarkerClasses(InsertMarkerTypes);
  const ParamEntryPtr colors = InsertMarkerClasses(InsertMarkerColors);
  if (!icon || !InsertMarkerValidIndex(types, _markerIndex) || !InsertMarkerValidIndex(colors, _colorIndex)) return;
  if (!InsertMarkerTypeOffered(InsertMarkerScope(*types, _markerIndex))) NextType();
  const ParamEntryPtr colorClass = colors->GetEntry(_colorIndex);
  const bool typeColor = colorClass && stricmp(colorClass->GetName().Data(), "default") == 0;
  if (const ParamEntryPtr picture = InsertMarkerMember(*types, _markerIndex, "icon")) icon->SetText(picture->GetValue());
  const ParamEntryPtr color = typeColor ? InsertMarkerMember(*types, _markerIndex, "color")
                                        : InsertMarkerMember(*colors, _colorIndex, "color");
  PackedColor packed;
  if (color && color->IsArray() && TryGetPackedColor(packed, *color)) icon->SetTextColor(packed);
}

bool DisplayInsertMarker::OnKeyDown(int32_t key) {
  if (key != InsertMarkerKeyUp && key != InsertMarkerKeyDown) return Display::OnKeyDown(key);
  const bool shift = GInput().IsShiftHeld();
  const int step = key == InsertMarkerKeyUp ? -1 : 1;
  if (shift) StepColor(step);
  else StepType(step);
  UpdateIcon();
  return true;
}

bool DisplayInsertMarker::OnKeyUp(int32_t key) {
  if (key == InsertMarkerKeyUp || key == InsertMarkerKeyDown) return true;
  return Display::OnKeyUp(key);
}

void DisplayInsertMarker::OnDestroy() {
  Display::OnDestroy();
  if (GetExitCode() != 1) return;
  if (auto *edit = dynamic_cast<CEdit *>(GetCtrl(IDCText))) _text = edit->GetText();
}

// ---- the marker ----

void DisplayMap::AddUserMarker(const DisplayInsertMarker &dialog) {
  AutoArray<MissionMarker> &markers = MissionMarkers();
  const int32_t index = markers.Add(MissionMarker());
  const RString name = UserMarkerName(NetworkManager::GetInstance().GetPlayer(), index, markers);
  MissionMarker &marker = markers[index];
  if (const CStaticMap *map = GetMapControl())
    marker.position = map->ScreenToWorld(Point2DFloat{dialog.GetClickX(), dialog.GetClickY()});
  marker.name = name;
  marker.text = dialog.GetText();
  marker.markerType = MissionMarker::Icon;
  if (const RString type = InsertMarkerClassName(InsertMarkerTypes, dialog.GetMarkerIndex()); type.GetLength() > 0) {
    marker.type = type;
    marker.LoadIcon();
  }
  if (const RString color = InsertMarkerClassName(InsertMarkerColors, dialog.GetColorIndex()); color.GetLength() > 0) {
    marker.colorName = color;
    marker.LoadColor();
  }
  marker.fillName = "Solid";
  marker.LoadBrush();
  marker.a = marker.b = 1.0f;

  // The marker goes out from the player's person on the current channel;
  // a channel other than the global one needs the player's unit for its
  // recipients.
  const int32_t channel = GetChatChannel();
  Person *person = CastToPerson(GWorld ? GWorld->GetRealPlayer() : nullptr);
  AIBrain *brain = person ? person->GetBrain() : nullptr;
  if (channel == CCGlobal || brain) SendMarker(channel, brain ? person : nullptr, marker);
}
