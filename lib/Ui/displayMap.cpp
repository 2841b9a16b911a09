// The map display: the main map with its radio buttons, texts and 3D
// objects, edge scrolling, the map cursor, the shown options and the
// objects' state in the user's profile; and the radio channel command.
#include <algorithm>
#include <cmath>

#include "El/Stringtable/stringtable.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Strings/numberFormat.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Buildings/detector.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/mapGrid.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/animatedMapObjects.hpp"
#include "lib/Ui/briefing.hpp"
#include "lib/Ui/controlObjectContainer.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/mapObjects.hpp"
#include "lib/Ui/staticMapMain.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/Ui/unitWeaponsInfo.hpp"
#include "lib/Ui/userMarkers.hpp"
#include "lib/Ui/warrant.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {
// Marks are only appended here, with no check for duplicates, so reporting the same object twice
// leaves two entries. The list grows until ClearReportedTargetMarks empties it.
std::vector<ReportedTargetMark> GReportedTargetMarks;

// The order is the channel order: the entry at index i belongs to channel 7 + i, so channel 9
// falls back to STR_RADIO_CHARLIE. These names are used only when a usable trigger has no text of
// its own.
constexpr const char *DisplayMapRadioDefaults[DisplayMap::RadioButtonCount] = {
    "STR_RADIO_ALPHA", "STR_RADIO_BRAVO", "STR_RADIO_CHARLIE", "STR_RADIO_DELTA", "STR_RADIO_ECHO",
    "STR_RADIO_FOXTROT", "STR_RADIO_GOLF", "STR_RADIO_HOTEL", "STR_RADIO_INDIA", "STR_RADIO_JULIET"};
// Converts between a trigger's activation channel and a button index: UpdateRadioButtons subtracts
// it and OnButtonClicked adds it. Both must use the same value, or a button would show one trigger
// and fire another.
constexpr int32_t DisplayMapFirstChannel = 7;
// Where a panel of another type than static is reported.
constexpr const char *DisplayMapSourceFile = "Lib/Ui/displayMap";
constexpr int DisplayMapPanelLine = 8;

// Whether the trigger may be used by its radio channel: its text is not
// "null" and it is not active once and for all.
bool DisplayMapUsableTrigger(const Detector &detector) {
  // An empty string may hand out a null pointer, which stricmp must not receive, hence the
  // fallback to "". The comparison ignores case, so "NULL" disables a trigger as well.
  const RString &text = detector.GetText();
  if (stricmp(text.Data() ? text.Data() : "", "null") == 0) return false;
  // A repeating trigger stays usable while it is active; a trigger that does not repeat is usable
  // only until it becomes active.
  return !(detector.IsActive() && !detector.IsRepeating());
}

// The world's real player, when he exists and is not destroyed.
Object *DisplayMapLivingPlayer() {
  if (!GWorld) return nullptr;
  Object *player = GWorld->GetRealPlayer();
  if (!player || player->IsDestroyed()) return nullptr;
  // An entity has a second destroyed state of its own, so both are asked. A player that is no
  // EntityAI is judged by IsDestroyed alone.
  if (const EntityAI *person = CastToEntityAI(player); person && person->IsDestroyedAI()) return nullptr;
  return player;
}

// The screen's left (top) edge in the units of the 2D area; an area
// without width (height) counts as the full screen.
float DisplayMapScreenEdge(float topLeft, float bottomRight) {
  const float size = bottomRight - topLeft;
  // With the area from -0.25 to 1.25 the size is 1.5 and the edge lies at 0.25 / 1.5, about 0.167.
  // With the area from 0 to 1 the edge is 0.
  return size > 0 ? -topLeft / size : 0.0f;
}

// A shown flag transferred with its text for the report of a failure.
struct DisplayMapOption {
  const char *name;
  // Points at a local copy in SerializeOptions, not at the display's member, so it is valid only
  // during that call.
  bool *value;
  bool def;
  const char *text;
};
} // namespace

// The object is held by a soft link, but the type is a plain pointer: it must stay valid for as
// long as the mark is in the list.
void MarkReportedTarget(Object *object, const EntityAIType *type, int32_t x, int32_t z) {
  GReportedTargetMarks.push_back(ReportedTargetMark{SoftLink<Object>(object), type, x, z});
}
// This is the live list, not a copy. Marking or clearing targets while walking it invalidates the
// iterators.
const std::vector<ReportedTargetMark> &GetReportedTargetMarks() { return GReportedTargetMarks; }
void ClearReportedTargetMarks() { GReportedTargetMarks.clear(); }

void DisplayMap::RadioCommand(int32_t channel) {
  // The helper also answers null without a world, so GWorld needs no test of its own below.
  if (!DisplayMapLivingPlayer()) return;
  // Activations may change the list (a statement that deletes a trigger):
  // the triggers are taken first.
  AutoArray<SoftLink<Object>> sensors = GWorld->SensorsMap();
  // Every usable trigger on the channel fires, not just the one whose text the button shows. Each
  // link is resolved right before its use because an earlier activation may have deleted that
  // trigger; a null detector is skipped.
  for (int i = 0; i < sensors.Size(); ++i) {
    Detector *detector = AsDetector(sensors[i].GetLink());
    if (!detector || detector->GetActivationBy() != channel) continue;
    if (!DisplayMapUsableTrigger(*detector)) continue;
    detector->ActivateByRadio();
    NetworkManager::GetInstance().DetectorActivation(detector, true);
  }
}

// ---- construction ----

// A display made in code has no objects of a resource, so it keeps the
// profile's saved objects as they are.
DisplayMap::DisplayMap() : _weaponsInfo(std::make_unique<WeaponsInfo>()), _pool(new FixedItemsPool) {
  _saveParams = false;
}

DisplayMap::DisplayMap(const char *resource)
    : _weaponsInfo(std::make_unique<WeaponsInfo>()), _pool(new FixedItemsPool) {
  // The resource is loaded in this constructor's body because virtual calls made while the base is
  // still being constructed would not reach OnCreateCtrl and OnCreateObject of this class. The
  // members those two fill are ready from here on.
  LoadDisplayResource(resource);
  if (ParamEntryPtr cls = Pars().FindEntry(resource); cls && cls->IsClass()) {
    if (ParamEntryPtr entry = cls->FindEntry("saveParams")) _saveParams = entry->GetInt() != 0;
    if (ParamEntryPtr entry = cls->FindEntry("xboxStyle")) _xboxStyle = entry->GetInt() != 0;
  }
  // Must be cleared before ResetView, which would otherwise rebuild the plan section and switch
  // the briefing to it.
  _planPending = false;
  if (_map) _mapControl = _map;
  UpdateMapArea();
  InitBriefing();
  ResetView();
  _showMap = _showCompass = _showWatch = true;
  ShowWalkieTalkie(true);
  // This enables the briefing as a side effect, and ShowBriefing(false) below then closes its
  // panel. The display therefore starts with the briefing closed but ready for the button that
  // toggles it.
  ShowNotepad(true);
  ShowWarrant(false);
  _showGPS = true;
  ShowBriefing(false);
  UpdateTexturesButton();
}

DisplayMap::~DisplayMap() {
  // Saving comes first because it serializes the objects through the members that the next lines
  // release.
  SaveParams();
  for (Ref<Texture> &picture : _sectionPictures) picture = Ref<Texture>();
  _gpsObject = _warrantObject = _notepadObject = _walkieTalkie = _watchObject = _compassObject = Ref<ControlObject>();
}

Control *DisplayMap::OnCreateCtrl(int32_t type, int32_t idc, const ParamEntry &cls) {
  // The map and the warrant are built here directly and never reach the base class, so the text
  // set-up further down does not apply to them.
  if (idc == IDCMap) {
    auto *map = new CStaticMapMain(this, idc, cls);
    _map = map;
    return map;
  }
  // The panel is only made inside a group (whose children come here
  // while it is being made), where the display's lookup finds it.
  if (idc == IDCPanel && _creatingDepth == 0) return nullptr;
  if (idc == IDCWarrant) return new CWarrant(this, idc, cls);
  // A counter rather than a flag, since groups can nest: making a control inside a group comes
  // back into this method before the outer call has finished. It must go down again on every path,
  // so no return may be put between the two changes.
  ++_creatingDepth;
  Control *control = Display::OnCreateCtrl(type, idc, cls);
  --_creatingDepth;
  if (!control) return control;
  if (idc == IDCBriefing) {
    _briefing = control;
    // Null when the control is not an HTML one. Code that works on sections or links therefore
    // tests _briefingText, while showing and key handling go through _briefing.
    _briefingText = dynamic_cast<CHTML *>(control);
  } else if (idc == IDCMissionName) {
    if (ITextContainer *text = GetTextContainer(control)) text->SetText(Glob().header.mission);
  } else if (idc == IDCBriefingTitle) {
    ITextContainer *text = GetTextContainer(control);
    AIBrain *brain = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
    AIGroup *group = brain ? brain->GetGroup() : nullptr;
    const auto *person = brain ? dynamic_cast<const Person *>(brain->GetPerson()) : nullptr;
    // The title stays empty unless the unit has both a group and a person. It is set even then,
    // which replaces any text that came with the resource.
    RString title;
    if (brain && group && person) {
      const RString format = LocalizeStringByName("STR_BRIEFING");
      const RString name = person->GetPersonName();
      title = FormatTwoStringsInteger(format.Data(), name.Data(), group->GetName().Data(), brain->GetUnitNumber());
    }
    if (text) text->SetText(title);
  }
  return control;
}

ControlObject *DisplayMap::OnCreateObject(int32_t type, int32_t idc, const ParamEntry &cls) {
  // Each known idc picks the member that will hold the object. The cases that leave the object
  // null share the plain container made after the switch.
  Ref<ControlObject> *member = nullptr;
  ControlObject *object = nullptr;
  switch (idc) {
  case IDCObjectWatch: member = &_watchObject, object = new Watch(this, idc, cls, true); break;
  case IDCObjectCompass: member = &_compassObject, object = new Compass(this, idc, cls, true); break;
  case IDCObjectRadio: member = &_walkieTalkie; break;
  case IDCObjectWarrant: member = &_warrantObject; break;
  case IDCObjectGPS: member = &_gpsObject; break;
  // No notepad is made from the resource; it arrives through SetNotepadObject instead.
  case IDCObjectNotepad: return nullptr;
  default: return Display::OnCreateObject(type, idc, cls);
  }
  if (!object) object = new ControlObjectContainer(this, idc, cls);
  *member = object;
  return object;
}

ControlObject *DisplayMap::GetObject(int32_t idc) const {
  switch (idc) {
  case IDCObjectWatch: return _watchObject;
  case IDCObjectCompass: return _compassObject;
  case IDCObjectRadio: return _walkieTalkie;
  case IDCObjectNotepad: return _notepadObject;
  case IDCObjectWarrant: return _warrantObject;
  case IDCObjectGPS: return _gpsObject;
  default: return nullptr;
  }
}

// ---- shown parts ----

void DisplayMap::ShowObject(ControlObject *object, bool show) {
  // Objects that were never created are null, which lets the callers pass their members untested.
  if (object && object->GetInterface()) object->GetInterface()->ShowCtrl(show);
}

void DisplayMap::ShowWalkieTalkie(bool show) { ShowObject(_walkieTalkie, show); }
void DisplayMap::ShowWarrant(bool show) { ShowObject(_warrantObject, show); }

// Hiding also closes the briefing panel, but showing only permits the briefing again and does not
// open it. The map area is updated after the visibility change because it depends on whether the
// notepad is visible.
void DisplayMap::ShowNotepad(bool show) {
  if (_notepadObject) {
    ShowObject(_notepadObject, show);
    UpdateMapArea();
  }
  _briefingEnabled = show;
  if (!show) ShowBriefing(false);
}

// Unlike ShowNotepad, this acts at once only when hiding; showing just stores the flag. The
// control found by its idc goes first and _notepad is the fallback.
void DisplayMap::SetShowNotepad(bool show) {
  _notepadEnabled = show;
  if (show) return;
  if (IControl *pad = GetCtrl(NotepadIDC)) pad->ShowCtrl(false);
  else if (_notepad) _notepad->ShowCtrl(false);
}

void DisplayMap::SetNotepadObject(ControlObject *notepad) {
  // Stored before the update, because UpdateMapArea reads the shape and transform of the notepad
  // from this member.
  _notepadObject = notepad;
  UpdateMapArea();
}

void DisplayMap::UpdateMapArea() {
  if (!_map) return;
  const auto &at = _map->GetPosition();
  const MapAreaRect whole{at.x, at.y, at.w, at.h};
  MapAreaRect area = whole;
  const LODShapeWithShadow *shape = _notepadObject ? _notepadObject->GetShape() : nullptr;
  const IControl *notepad = _notepadObject ? _notepadObject->GetInterface() : nullptr;
  if (shape && notepad && notepad->IsVisible()) {
    const Vector3P &lo = shape->MinBox(), &hi = shape->MaxBox();
    Vector3P corners[8];
    // The three low bits of i choose the low or high bound per axis: i = 5 (binary 101) gives high
    // X, low Y, high Z. All eight corners are needed because the transform may turn the box, so
    // two opposite corners would not bound it on the screen.
    for (int i = 0; i < 8; ++i)
      corners[i] = _notepadObject->Transform().FastTransform(
          Vector3P(i & 1 ? hi.X() : lo.X(), i & 2 ? hi.Y() : lo.Y(), i & 4 ? hi.Z() : lo.Z()));
    const EngineViewSettings view = GEngine ? GEngine->GetViewSettings() : EngineViewSettings{};
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // A corner at or behind the viewer has no screen position: the map
    // keeps its whole rectangle.
    if (MapAreaProjectBox(corners, view, x0, y0, x1, y1)) area = MapAreaBesideBox(whole, x0, y0, x1, y1);
  }
  _map->OnPositionChanged(area.x, area.y, area.w, area.h);
}

bool DisplayMap::BriefingPanelShown() const {
  const IControl *panel = GetCtrl(IDCPanel);
  return panel && panel->IsVisible();
}

// Not the opposite of BriefingPanelShown: without a panel both answer false. The key handling
// relies on this, as a display without a panel then never redirects its keys to the briefing.
bool DisplayMap::PanelHidden() const {
  const IControl *panel = GetCtrl(IDCPanel);
  return panel && !panel->IsVisible();
}

// The text names what a click will do, not the present state: while the terrain is shown, the
// button offers the textures. It has to be called after each change of the terrain flag.
void DisplayMap::UpdateTexturesButton() {
  IControl *button = GetCtrl(IDCTextures);
  if (!button) return;
  if (!_map || !_map->IsVisible()) {
    button->ShowCtrl(false);
    return;
  }
  button->ShowCtrl(true);
  if (ITextContainer *text = GetTextContainer(button))
    text->SetText(LocalizeStringByName(_map->ShowsTerrain() ? "STR_ARCMAP_SHOW_TEXTURES" : "STR_ARCMAP_HIDE_TEXTURES"));
}

Control *DisplayMap::RadioButton(int index) const {
  IControl *button = GetCtrl(IDCRadioAlpha + index);
  ITextContainer *text = button ? GetTextContainer(button) : nullptr;
  return text ? text->GetControl() : nullptr;
}

void DisplayMap::UpdateRadioButtons() {
  // All buttons are reset first, so a channel whose trigger was deleted or used up does not keep
  // its old label.
  for (int i = 0; i < RadioButtonCount; ++i)
    if (IControl *button = GetCtrl(IDCRadioAlpha + i))
      if (ITextContainer *text = GetTextContainer(button)) text->SetTextIfChanged(LocalizeStringByName("STR_RADIO_UNASSIGNED"));
  if (!DisplayMapLivingPlayer()) return;
  const AutoArray<SoftLink<Object>> &sensors = GWorld->SensorsMap();
  // The walk goes backwards so that, of several usable triggers on one channel, the first in the
  // list writes last and its text stays.
  for (int i = sensors.Size() - 1; i >= 0; --i) {
    const Detector *detector = AsDetector(sensors[i].GetLink());
    if (!detector) continue;
    // Channel 7 gives index 0. Activations that are not radio channels give an index outside the
    // buttons and are skipped.
    const int channel = int(detector->GetActivationBy()) - DisplayMapFirstChannel;
    if (channel < 0 || channel >= RadioButtonCount || !DisplayMapUsableTrigger(*detector)) continue;
    IControl *button = GetCtrl(IDCRadioAlpha + channel);
    ITextContainer *text = button ? GetTextContainer(button) : nullptr;
    if (!text) continue;
    RString label = LocalizeReference(detector->GetText().Data() ? detector->GetText().Data() : "");
    if (label.IsEmpty()) label = LocalizeStringByName(DisplayMapRadioDefaults[channel]);
    text->SetTextIfChanged(label);
  }
}

// ---- the frame ----

void DisplayMap::UpdateVisibility() {
  const bool hasMap = GWorld && GWorld->PlayerHasItem(WSItemMap);
  const bool hasGPS = GWorld && GWorld->PlayerHasItem(WSItemGPS);
  // Either pair is enough: with _showMap off, a player who carries a GPS still sees the map while
  // _showGPS is on. The later steps of the drawing test the map's visibility, so this runs before
  // them.
  if (_map) _map->ShowCtrl((_showMap && hasMap) || (_showGPS && hasGPS));
  ShowObject(_compassObject, _showCompass && GWorld && GWorld->PlayerHasItem(WSItemCompass));
  ShowObject(_watchObject, _showWatch && GWorld && GWorld->PlayerHasItem(WSItemWatch));
  ShowObject(_gpsObject, _showGPS && hasGPS);
}

void DisplayMap::UpdateCursor() {
  if (!_map || !_map->IsVisible()) return;
  const Input &input = GInput();
  // The cursor runs from -1 to 1 and the controls from 0 to 1, so a cursor at 0 becomes 0.5, the
  // middle of the screen.
  const float x = (input.cursorX + 1) / 2, y = (input.cursorY + 1) / 2;
  // An index into CursorTypeNames: 0 off the map, 1 over it, 3 while it is dragged. The last kind
  // is kept so that the cursor is set only when it changes.
  int kind = 0;
  if (GetCtrlAt(x, y) == _map) kind = _map->IsDragging() ? 3 : 1;
  if (kind == _cursorKind) return;
  _cursorKind = kind;
  const RString name = _map->SelectCursor(CStaticMap::CursorTypeNames[kind]);
  SetCursor(name.Data());
}

void DisplayMap::OnDraw(EntityAI *vehicle, float alpha) {
  // The early return also skips UpdateVisibility, so under the gear display the map keeps the
  // visibility of the last full draw.
  if (const ControlsContainer *child = GetChild(); child && child->GetIDD() == GearIDD) {
    // The gear display covers the rest: only the map is drawn.
    if (_map && _map->IsVisible()) _map->Draw(nullptr, alpha);
    return;
  }
  UpdateVisibility();
  if (_compassObject && GScene && GScene->GetCamera()) {
    // The view's heading laid into the object's plane; the object keeps
    // its scale.
    const Vector3P d = GScene->GetCamera()->Transform().Direction();
    const float scale = _compassObject->Scale();
    Matrix3P orientation;
    // Y and Z of the view direction are swapped: a camera looking along (0, 0, 1) gives (0, 1, 0),
    // and one looking along (1, 0, 0) stays (1, 0, 0).
    orientation.SetUpAndDirection(Vector3P(0, 0, -1), Vector3P(d.X(), d.Z(), d.Y()));
    orientation *= scale;
    _compassObject->SetOrientation(orientation);
  }
  UpdateRadioButtons();
  // The name is visible only while the briefing has a current tab; a negative index, or no
  // briefing text, hides it.
  if (IControl *name = GetCtrl(IDCMissionName)) {
    name->ShowCtrl(_briefingText && _briefingText->GetCurrentTabIndex() >= 0);
  }
  if (IControl *grid = GetCtrl(IDCGrid))
    if (ITextContainer *text = GetTextContainer(grid)) {
      const Object *camera = GWorld ? GWorld->GetCameraOn() : nullptr;
      text->SetTextIfChanged(camera ? PositionToGrid(camera->Position()) : RString("----"));
    }
  const AIBrain *brain = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  const Object *player = GWorld ? GWorld->GetRealPlayer() : nullptr;
  // Tested in every full draw, so losing the player or his unit while the map is open closes the
  // briefing too. Nothing in this method enables it again.
  if (!player || !brain || brain->GetLifeState() == 1) ShowNotepad(false);
  if (IControl *panel = GetCtrl(IDCPanel); panel && panel->IsVisible() && _briefingText) {
    // Only a static control holds a picture; the section pictures stay
    // empty, so nothing is set.
    if (panel->GetType() != CTStatic) FailedCheck(DisplayMapSourceFile, DisplayMapPanelLine, "ctrl->GetType() == 0");
  }
  if (_map && _map->IsFocused() && _briefing && _briefing->IsVisible()) FocusCtrl(IDCBriefing);
  UpdateCursor();
  // The base draws last, so the visibility, texts and focus set above already count in this frame.
  Display::OnDraw(vehicle, alpha);
}

void DisplayMap::EdgeScroll() {
  const EngineViewSettings view = GEngine ? GEngine->GetViewSettings() : EngineViewSettings{};
  const float gx = DisplayMapScreenEdge(view.uiTopLeftX, view.uiBottomRightX);
  const float gy = DisplayMapScreenEdge(view.uiTopLeftY, view.uiBottomRightY);
  const Input &input = GInput();
  float x = (input.cursorX + 1) / 2, y = (input.cursorY + 1) / 2;
  // The position is held within the visible screen, so the distance past an edge is at most 0.01
  // and the exponential below stays bounded.
  x = std::fmax(gx, std::fmin(x, 1 - gx));
  y = std::fmax(gy, std::fmin(y, 1 - gy));
  // Scrolling starts within 0.01 of an edge and grows towards it: just inside the band the step is
  // about 0.003, and at the edge itself 0.003 * exp(1), about 0.0082. The right side mirrors this
  // with a negative step, and Y works the same way.
  if (const float d = 0.01f - (x - gx); d > 0) _map->ScrollX(0.003f * std::exp(100 * d));
  else if (const float e = x + gx - 0.99f; e > 0) _map->ScrollX(-0.003f * std::exp(100 * e));
  if (const float d = 0.01f - (y - gy); d > 0) _map->ScrollY(0.003f * std::exp(100 * d));
  else if (const float e = y + gy - 0.99f; e > 0) _map->ScrollY(-0.003f * std::exp(100 * e));
}

void DisplayMap::OnSimulate(EntityAI *vehicle) {
  Display::OnSimulate(vehicle);
  if (_map && _map->IsVisible()) {
    _map->ProcessPendingExport();
    _map->UpdateView();
    // While dragging, the cursor itself moves the map; scrolling at the edge would add a second
    // movement.
    if (!_map->IsDragging()) EdgeScroll();
  }
  if (GWorld && (!_map || _map->IsAnimEmpty())) GWorld->PreloadAroundCamera(0.05f);
}

// ---- input ----

namespace {
constexpr int32_t DisplayMapAcceptKey = 0x50000;
constexpr int32_t DisplayMapSpace = 57, DisplayMapUp = 200, DisplayMapDown = 208;
} // namespace

// ---- the map queries ----

Object *DisplayMap::GetMapObjectUnderCursor() const {
  const CStaticMap *map = GetMapControl();
  return map ? map->GetObjectUnderCursor() : nullptr;
}

bool DisplayMap::GetMapCursorPosition(Vector3P &position) const {
  const CStaticMap *map = GetMapControl();
  // On failure the position is left untouched, so the caller must look at the result first.
  if (!map) return false;
  const Input &input = GInput();
  const auto &at = map->GetPosition();
  // A cursor outside the map counts as the nearest point on its border: with the map from 0.25 to
  // 0.75, a cursor at the right screen edge (1) is taken as 0.75.
  const float x = std::min(std::max((input.cursorX + 1) * 0.5f, at.x), at.x + at.w);
  const float y = std::min(std::max((input.cursorY + 1) * 0.5f, at.y), at.y + at.h);
  position = map->ScreenToWorld(Point2DFloat{x, y});
  position[1] = GLandscape ? GLandscape->SurfaceYAboveWater(position.X(), position.Z()) : 0.0f;
  return true;
}

Object *DisplayMap::GetMapLinkedObject() const {
  const CStaticMap *map = GetMapControl();
  return map ? map->GetLinkedObject() : nullptr;
}

bool DisplayMap::OnKeyDown(int32_t key) {
  // The accept key goes to the briefing before the map can take it, but only when a panel exists
  // and is hidden. It counts as handled whatever the briefing answers.
  if (key == DisplayMapAcceptKey && PanelHidden() && _briefingText && _briefing) return _briefing->OnKeyDown(key), true;
  // The visible map comes before the space and arrow keys below, so a key it handles never moves
  // the link selection.
  if (_map && _map->IsVisible() && _map->OnKeyDown(key)) return true;
  if (HasBriefingPanel() && PanelHidden()) {
    if (key == DisplayMapSpace && _briefingText && _briefing) return _briefing->OnKeyDown(key), true;
    // Both arrows are consumed even when there is no briefing text, and so never reach the base
    // display here. Down selects the next link, up the previous one.
    if (key == DisplayMapUp || key == DisplayMapDown) {
      if (_briefingText) SelectMarkerLink(*_briefingText, key == DisplayMapDown, true);
      UpdateKeyHints();
      return true;
    }
  }
  return Display::OnKeyDown(key);
}

// Follows the order of OnKeyDown, so that a release goes to the control that got the press. The
// arrows need no case because they act on the press alone.
bool DisplayMap::OnKeyUp(int32_t key) {
  if (key == DisplayMapAcceptKey && PanelHidden() && _briefingText && _briefing) return _briefing->OnKeyUp(key), true;
  if (_map && _map->IsVisible() && _map->OnKeyUp(key)) return true;
  if (key == DisplayMapSpace && PanelHidden() && _briefingText && _briefing) return _briefing->OnKeyUp(key), true;
  return Display::OnKeyUp(key);
}

void DisplayMap::OnButtonClicked(int32_t idc) {
  // Relies on the ten button idcs being consecutive: the third button, IDCRadioAlpha + 2, gives
  // channel 9.
  if (idc >= IDCRadioAlpha && idc <= IDCRadioJuliet) {
    RadioCommand(DisplayMapFirstChannel + idc - IDCRadioAlpha);
    return;
  }
  switch (idc) {
  case IDCButtonBriefing: ShowSection("__BRIEFING"); return;
  case IDCButtonPlan: ShowSection("__PLAN"); return;
  case IDCTextures:
    if (_map) _map->SetShowTerrain(!_map->ShowsTerrain());
    UpdateTexturesButton();
    return;
  case IDCHideBriefing:
    if (_briefingEnabled && HasBriefingPanel()) {
      ShowBriefing(!BriefingPanelShown());
      UpdateButtons();
    }
    return;
  case IDCNextSection:
    if (_briefingEnabled && HasBriefingPanel() && _briefingText) {
      // Without a following section the answer is empty and the present one stays open.
      if (const RString next = NextBriefingSection(*_briefingText); next.GetLength() > 0) ShowSection(next);
      UpdateButtons();
    }
    return;
  case IDCPreviousLink:
  case IDCNextLink:
    if (PanelHidden()) {
      if (_briefingText) SelectMarkerLink(*_briefingText, idc == IDCNextLink, true);
      UpdateKeyHints();
    }
    return;
  case IDCOpenGear: {
    AIBrain *brain = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
    // In game a living unit is required. Outside a game the call goes on even with a null unit, so
    // OpenGear has to cope with one.
    if (IsInGame() && (!brain || !brain->IsAlive())) return;
    OpenGear(brain);
    return;
  }
  default: Display::OnButtonClicked(idc);
  }
}

void DisplayMap::OnChildDestroyed(int32_t idd, int32_t exitCode) {
  if (idd == InsertMarkerIDD && exitCode == 1)
    if (const auto *dialog = dynamic_cast<const DisplayInsertMarker *>(GetChild())) AddUserMarker(*dialog);
  Display::OnChildDestroyed(idd, exitCode);
}

// ---- options and the profile ----

void DisplayMap::ResetView() {
  if (_map) {
    _map->Reset();
    const EntityAI *vehicle = GWorld ? CastToEntityAI(GWorld->GetCameraOn()) : nullptr;
    const bool armoured = vehicle && vehicle->GetAIType() &&
                          (vehicle->GetAIType()->IsKindOf("Tank") || vehicle->GetAIType()->IsKindOf("Air"));
    // The map is centred when the difficulty option allows it or when the camera is on a tank or
    // aircraft; otherwise it keeps what Reset gave it.
    if (Glob().config.IsEnabled(DTMap) || armoured) _map->Center(true);
  }
  if (_briefing) {
    Later("BuildWeaponsInfo");
    BuildWeaponsInfo();
    // Catches up on an objective change that came while this map was not shown. Without a briefing
    // control the flag simply stays set.
    if (_planPending) RebuildPlan();
  }
  // Zero is the middle of the range from -1 to 1, so the cursor starts at the centre, away from
  // the edges that scroll the map.
  GInput().cursorX = GInput().cursorY = 0;
}

void DisplayMap::RebuildPlan() {
  const AIBrain *unit = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  const BriefingUnit of = BriefingUnitOf(unit);
  const GameDataNamespace *variables = unit && GWorld ? GWorld->GetMissionNamespace() : nullptr;
  // The plan is opened only when the section could be built; otherwise the section shown before
  // stays.
  if (_briefingText && BuildPlanSection(*_briefingText, of.side, of.name, of.leaderName, variables))
    ShowSection("__PLAN");
  // Cleared even when nothing was built, so a mission without a plan is not tried again at each
  // reset.
  _planPending = false;
}

void DisplayMap::OnObjectiveChanged() {
  // Only the main map that is on screen is rebuilt at once. Otherwise the change is just noted and
  // ResetView does the work later.
  if (GWorld && GWorld->IsMapShown() && GWorld->GetMainMapDisplay() == this) RebuildPlan();
  else _planPending = true;
}

LSError DisplayMap::SerializeOptions(ParamArchive &ar) {
  // Loading goes into copies that reach the members only at the end, so an entry that fails to
  // read does not leave the shown flags half changed.
  bool showMap = _showMap, showWatch = _showWatch, showCompass = _showCompass, showGPS = _showGPS;
  const DisplayMapOption options[] = {
      {"showMap", &showMap, true, "ar.Serialize(\"showMap\", _showMap, 1, true)"},
      {"showWatch", &showWatch, true, "ar.Serialize(\"showWatch\", _showWatch, 1, true)"},
      {"showCompass", &showCompass, true, "ar.Serialize(\"showCompass\", _showCompass, 1, true)"},
      {"showGPS", &showGPS, false, "ar.Serialize(\"showGPS\", _showGPS, 1, false)"},
  };
  // Every option is written, the defaults too; a profile without one
  // reads its default.
  for (const DisplayMapOption &option : options)
    PAR_CHECK_AS(ar.IsSaving() ? ar.Serialize(option.name, *option.value, 1)
                               : ar.Serialize(option.name, *option.value, 1, option.def),
                 option.text);
  if (_map) PAR_CHECK(_map->SerializeMapInfo(ar, "Map", 1));
  _showMap = showMap, _showWatch = showWatch, _showCompass = showCompass, _showGPS = showGPS;
  return LSOK;
}

LSError DisplayMap::SerializeObjects(ParamArchive &ar) {
  struct Entry {
    // The names are the keys in the user's profile. Renaming one would make placements that are
    // already saved unreadable.
    const char *name;
    ControlObject *object;
    const char *text;
  };
  const Entry entries[] = {
      {"Compass", _compassObject, "ar.Serialize(\"Compass\", *(SerializeClass *)_compass, 1)"},
      {"Watch", _watchObject, "ar.Serialize(\"Watch\", *(SerializeClass *)_watch, 1)"},
      {"WalkieTalkie", _walkieTalkie, "ar.Serialize(\"WalkieTalkie\", *(SerializeClass *)_walkieTalkie, 1)"},
      {"Notepad", _notepadObject, "ar.Serialize(\"Notepad\", *(SerializeClass *)_notepad, 1)"},
      {"Warrant", _warrantObject, "ar.Serialize(\"Warrant\", *(SerializeClass *)_warrant, 1)"},
      {"GPS2", _gpsObject, "ar.Serialize(\"GPS2\", *(SerializeClass *)_gps, 1)"},
  };
  for (const Entry &entry : entries) {
    // A cast of a null object gives null, so objects this display lacks are skipped in the same
    // way as those that cannot be serialized.
    auto *object = dynamic_cast<SerializeClass *>(entry.object);
    if (object) PAR_CHECK_AS(ar.SerializeObject(entry.name, *object, 1), entry.text);
  }
  return LSOK;
}

namespace {
// The objects of a map display as the profile's class "MainMap".
class DisplayMapObjectsClass : public SerializeClass {
public:
  explicit DisplayMapObjectsClass(DisplayMap &display) : _display(display) {}
  LSError Serialize(ParamArchive &ar) override { return _display.SerializeObjects(ar); }

private:
  // A plain reference: the adapter must not outlive the display. LoadParams and SaveParams use it
  // only as a local.
  DisplayMap &_display;
};
} // namespace

void DisplayMap::LoadParams() {
  if (!_saveParams) return;
  ParamArchiveLoad ar;
  // Without a readable profile the objects stay where their creation put them.
  if (!ParseUserParams(ar)) return;
  DisplayMapObjectsClass objects(*this);
  (void)ar.SerializeObject("MainMap", objects, 1);
}

void DisplayMap::SaveParams() {
  if (!_saveParams) return;
  // The existing profile is parsed into this archive before "MainMap" is added, so that its other
  // entries are written back too. A failure to parse does not stop the saving.
  ParamArchiveSave ar(2);
  (void)ParseUserParams(ar);
  DisplayMapObjectsClass objects(*this);
  // When an object cannot be serialized, nothing is written and the profile on disk stays as it
  // was.
  if (ar.SerializeObject("MainMap", objects, 1) != LSOK) return;
  // The file is written under a temporary name and renamed over the
  // profile, so a failed write leaves the old profile whole.
  (void)SaveUserParams(ar);
}
