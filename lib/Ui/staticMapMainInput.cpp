// The main map's input: what lies under the cursor, clicks that command the
// player's units (after the script handler's chance), waypoint drags, the
// high-command group icon events, the marker insertion on a double click
// and the deletion of user markers with the Delete key.
#include <cmath>
#include <cstring>

#include "El/Evaluator/gameState.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiMission.hpp"
#include "lib/AI/aiRadioState.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Mission/missionMarkers.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/scriptHandlers.hpp"
#include "lib/Ui/staticMapMain.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/Ui/userMarkers.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/world.hpp"

namespace {

// DirectInput codes and controller buttons the map reads.
constexpr int32_t MainMapKeyDelete = 211, MainMapKeyLAlt = 56, MainMapKeyLShift = 42, MainMapKeyLCtrl = 29,
                  MainMapKeyRCtrl = 157;
constexpr int32_t MainMapPadA = 0x50000, MainMapPadX = 0x50002, MainMapPadY = 0x50003, MainMapPadRightTrigger = 0x5000D;

// Nil, missing data or a value of another type counts as false, so a handler that returns nothing
// or a number does not suppress the default command. The data pointer is tested before the type is
// asked for.
bool MainMapTrue(const GameValue &value) {
  return !value.IsNil() && value.GetData() && GameBool.Accepts(value.GetType()) && value.GetBool();
}

// The units the next command addresses, as the interface lists them.
void MainMapCommandedUnits(AutoArray<AIBrain *> &units) {
  // Cleared first, so the caller gets an empty list, not stale entries, when there is no in-game
  // interface.
  units.Clear();
  if (InGameUI *ui = MainMapInGameUI()) ui->ListCommandedUnits(units);
}

bool MainMapMenuTakesInput() {
  const InGameUI *ui = MainMapInGameUI();
  return ui && ui->menuStack.Size() > 0 && ui->menuFocused && ui->showMenu;
}

// Called once an order has gone out. The mode is reset to 0 just when it is one of the command
// modes; another mode survives, though the selection is still cleared.
void MainMapLeaveCommanding() {
  InGameUI *ui = MainMapInGameUI();
  if (!ui) return;
  ui->ClearSelection();
  if (InGameUI::IsCommandMode(ui->mode)) ui->mode = 0;
}

float MainMapKey(int32_t code) { return GInput().GetKeyState(code); }

// Gives 0 without a landscape, so callers can build a position without testing for one.
float MainMapRoadHeight(float x, float z, bool aboveWater) {
  if (!GLandscape) return 0;
  return aboveWater ? GLandscape->RoadSurfaceYAboveWater(x, z) : GLandscape->RoadSurfaceY(x, z);
}

// Height is ignored and no root is taken, so the result must be compared with a squared radius:
// offsets of 3 and 4 give 25, which is inside a radius of 6 (36).
float MainMapDist2XZ(const Vector3P &a, const Vector3P &b) {
  const float dx = a.X() - b.X(), dz = a.Z() - b.Z();
  return dx * dx + dz * dz;
}

// The group the sign names in the map's centre, and its waypoint; null
// when either index is outside its list now.
AIWaypoint *MainMapSignWaypoint(const CStaticMapMain &map, const CStaticMap::MouseOver &sign, AIGroup **groupOut) {
  // A sign stores the group's ID less one, while GetGroup counts from 1: a group with ID 3 is
  // stored as 2 and looked up as 3. The result points into the group's waypoint array, so it is
  // fetched anew for each event, not kept. groupOut is written on success alone.
  if (sign.kind != MapOverWaypoint) return nullptr;
  AICenter *center = map.GetMyCenter();
  AIGroup *group = center ? center->GetGroup(sign.group + 1) : nullptr;
  if (!group || sign.index < 0 || sign.index >= group->Waypoints().Size()) return nullptr;
  if (groupOut) *groupOut = group;
  return &group->Waypoints()[sign.index];
}

// The screen point of the group's leader (index -1) or of its waypoint;
// false when there is none.
bool MainMapGroupIconPoint(const CStaticMapMain &map, const AIGroup &group, int index, Point2DFloat &at) {
  // A negative index means the leader's icon, which sits at the vehicle's position, so a leader
  // without a vehicle has no point.
  if (index < 0) {
    const AIBrain *leader = group.Leader();
    const Object *vehicle = leader ? leader->GetVehicle() : nullptr;
    if (!vehicle) return false;
    at = map.WorldToScreen(vehicle->GetPosition());
    return true;
  }
  if (index >= group.Waypoints().Size()) return false;
  at = map.WorldToScreen(group.Waypoints()[index].position);
  return true;
}

} // namespace

// The pick radius in world units. It follows the zoom: a world size of 10000 at scale 0.5 gives
// 100, at scale 0.1 it gives 20.
float CStaticMapMain::SearchDistance() const { return 0.02f * WorldSize() * _scale; }

// ---- what lies under the cursor ----

CStaticMap::MouseOver CStaticMapMain::FindSign(float x, float y) {
  MouseOver sign;
  const Vector3P p = ScreenToWorld({x, y});
  const float r = SearchDistance();
  // Holds the squared distance of the best hit so far and starts at the squared pick radius.
  // Targets, waypoints and markers all compete against this one value, so the nearest sign wins
  // whatever its kind. The strict comparison leaves the earlier one in place on a tie.
  float best = r * r;
  AIBrain *brain = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  AIGroup *group = brain ? brain->GetGroup() : nullptr;
  // Targets are offered just on the full map, when positions are shown and the player has a group.
  // Waypoints and markers below do not depend on this test.
  if (MainMapShowsPositions() && !_miniMap && group && GWorld) {
    const EntityAIType *vehicles = GWorld->GetTypeRef(World::TypeAllVehicles);
    const EntityAIType *strategic = GWorld->GetTypeRef(World::TypeStrategic);
    const TargetListInGroup &list = group->GetTargetList();
    for (int c = 0; c < 3; ++c)
      for (int i = 0; i < list.Sublist(c).Size(); ++i) {
        const Target *target = list.Sublist(c)[i].GetRef();
        // The target must be known to the player's own brain, not merely be present in the group's
        // list.
        if (!target || !target->IsKnownBy(brain) || target->IsVanished() || target->IsDestroyed()) continue;
        if (!(target->GetFadingSpotability() > 0.01f)) continue;
        const float d2 = MainMapDist2XZ(target->GetPosition(), p);
        if (!(d2 < best)) continue;
        int kind = MapOverNone;
        // The strategic test comes first, so a target that is of both types is reported as
        // MapOverObject.
        if (target->IsKindOf(strategic)) kind = MapOverObject;
        else if (target->IsKindOf(vehicles)) kind = MapOverVehicleGroup;
        // Skipped before best is touched; otherwise a nearby target of neither type would shrink
        // the radius and hide a usable sign behind it.
        if (kind == MapOverNone) continue;
        // A fresh sign drops the fields of the candidate it replaces, so an object link or index
        // from a farther hit cannot linger.
        sign = MouseOver();
        sign.kind = kind;
        sign.object = SoftLink<Object>(target->GetEntity());
        best = d2;
      }
  }
  if (group)
    if (AICenter *center = GetMyCenter()) FindWaypointSign(center, group, p, sign, best);
  const AutoArray<MissionMarker> &markers = MissionMarkers();
  for (int i = 0; i < markers.Size(); ++i) {
    const float d2 = MainMapDist2XZ(markers[i].position, p);
    if (!(d2 < best)) continue;
    sign = MouseOver();
    sign.kind = MapOverMarker;
    sign.index = i;
    best = d2;
  }
  return sign;
}

// Carries on the search begun by FindSign: sign and best come in with the nearest hit so far and
// change only if a waypoint is closer.
void CStaticMapMain::FindWaypointSign(AICenter *center, AIGroup *group, const Vector3P &position, MouseOver &sign,
                                      float &best) const {
  if (!center || !group) return;
  const AutoArray<AIWaypoint> &waypoints = group->Waypoints();
  // Nothing can be picked from a lone first waypoint, or when no later one is visible.
  if (waypoints.Size() < 2 || !MainMapAnyLaterWaypointVisible(waypoints)) return;
  for (int j = 0; j < waypoints.Size(); ++j) {
    // Waypoint 0 skips the visibility test here and can be under the cursor. OnLButtonDown tests
    // visibility for it too before it lets a drag begin.
    if (j > 0 && !MainMapWaypointVisible(waypoints[j])) continue;
    const float d2 = MainMapDist2XZ(waypoints[j].position, position);
    if (!(d2 < best)) continue;
    sign = MouseOver();
    sign.kind = MapOverWaypoint;
    // Stored zero-based, the form MainMapSignWaypoint expects when it adds one again.
    sign.group = group->ID() - 1;
    sign.index = j;
    best = d2;
  }
}

// ---- buttons ----

CStaticMapMain::GroupIconClick CStaticMapMain::ClickGroupIcon(float x, float y, int button) {
  // GroupIconNone means the click hit no icon and the caller goes on. GroupIconFired means the
  // handler ran and this control still exists. After GroupIconEnded the caller must return without
  // touching a member, since the control may be gone.
  const InGameUI *ui = MainMapInGameUI();
  if (!ui || !ui->groupIconsOnMap) return GroupIconNone;
  // FindHCGroup writes the index just for a waypoint hit, so -1 has to be set beforehand to stand
  // for the leader's icon.
  int index = -1;
  AIGroup *group = FindHCGroup(x, y, index);
  if (!group) return GroupIconNone;
  Point2DFloat at;
  if (!MainMapGroupIconPoint(*this, *group, index, at)) return GroupIconEnded;
  // The handler may close the map's display, and with it this control.
  LLink<Control> alive(this);
  FireGroupIconClick(group, button, at.x, at.y, index);
  return alive ? GroupIconFired : GroupIconEnded;
}

void CStaticMapMain::OnLButtonDown(float x, float y) {
  // Both outcomes of an icon hit consume a left click, whereas OnRButtonDown goes on to the base
  // after GroupIconFired.
  if (ClickGroupIcon(x, y, 0) != GroupIconNone) return;
  if (MainMapMenuTakesInput()) return;
  // The sign is kept because the drag in OnMouseHold and its end in OnLButtonUp find their
  // waypoint through it.
  _infoClick = FindSign(x, y);
  if (const AIWaypoint *waypoint = MainMapSignWaypoint(*this, _infoClick, nullptr)) {
    if (MainMapWaypointVisible(*waypoint)) {
      _draggingWaypoint = true;
      _lastDragPos = ScreenToWorld({x, y});
    }
  }
}

// The waypoint moves by the cursor's step since the last call, not to the cursor itself, so it
// does not jump when grabbed off centre. With the waypoint at x 100, grabbed at 103 and the cursor
// now at 110, it goes to 107 and the offset of 3 stays.
void CStaticMapMain::OnMouseHold(float x, float y, bool active) {
  if (_draggingWaypoint) {
    // The waypoint is found again each time: a script may have deleted it
    // or its group since the drag began.
    if (AIWaypoint *waypoint = MainMapSignWaypoint(*this, _infoClick, nullptr)) {
      const Vector3P m = ScreenToWorld({x, y});
      const float wx = waypoint->position.X() + m.X() - _lastDragPos.X();
      const float wz = waypoint->position.Z() + m.Z() - _lastDragPos.Z();
      // The height is sampled again at the new spot, since the old one belongs to the ground the
      // waypoint came from.
      waypoint->position = Vector3P(wx, MainMapRoadHeight(wx, wz, true), wz);
      _lastDragPos = m;
    } else {
      // Dropping the drag here also makes OnLButtonUp return early, so no mission is restarted for
      // a waypoint that is gone.
      _draggingWaypoint = false;
    }
  }
  // The hover events run scripts that may destroy this control, so the base is called only if the
  // link still holds.
  LLink<Control> alive(this);
  ProcessHCGroupHover(x, y);
  if (!alive) return;
  CStaticMap::OnMouseHold(x, y, true);
}

void CStaticMapMain::OnMouseMove(float x, float y, bool active) {
  // Without a scroll drag the base's move is a hold, which hovers itself.
  if (!_dragging) {
    OnMouseHold(x, y, true);
    return;
  }
  // A scroll drag does not pass through OnMouseHold above, so the hover is processed here, with
  // the same guard before the base call.
  LLink<Control> alive(this);
  ProcessHCGroupHover(x, y);
  if (!alive) return;
  CStaticMap::OnMouseMove(x, y, true);
}

// Finishes a drag, and does nothing for a release that had none. The waypoint already has its new
// position from OnMouseHold; what remains is to tell those who depend on it.
void CStaticMapMain::OnLButtonUp(float x, float y) {
  if (!_draggingWaypoint) return;
  _draggingWaypoint = false;
  AIGroup *group = nullptr;
  if (!MainMapSignWaypoint(*this, _infoClick, &group)) return;
  FSM *machine = group->GetCurrentMission();
  // If the mission's variable 0 equals the dragged index, that waypoint is restarted, because the
  // mission is working on it while its position changed. Dragging waypoint 4 while the variable is
  // 2 restarts nothing.
  if (machine && machine->GetVar(0) == _infoClick.index) {
    AIGroupContext context = group->MissionContext();
    RestartWaypoint(*machine, &context);
  }
  const AIBrain *brain = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  if (brain && brain->GetGroup() == group)
    if (InGameUI *ui = MainMapInGameUI()) ui->MarkWaypointsChanged();
}

void CStaticMapMain::OnLButtonClick(float x, float y) {
  // While a waypoint is being dragged a click gives no order, so grabbing one does not also send
  // the units there.
  if (MainMapMenuTakesInput() || _draggingWaypoint) return;
  ProcessSingleClick(x, y, MainMapKey(MainMapKeyLAlt) > 0, MainMapKey(MainMapKeyLShift) > 0);
}

void CStaticMapMain::OnLButtonDblClick(float x, float y) {
  if (MainMapMenuTakesInput()) return;
  auto *display = dynamic_cast<DisplayMap *>(GetParent());
  if (!display) return;
  // The dialog for a marker of the player's own opens at the click, kept
  // inside the map's rectangle, as the map display's child.
  const Rect &area = GetPosition();
  display->SetChild(
      new DisplayInsertMarker(display, x, y, area.x, area.y, area.w, area.h, display->GetEnableSimulation()));
}

void CStaticMapMain::OnRButtonDown(float x, float y) {
  if (ClickGroupIcon(x, y, 1) == GroupIconEnded) return;
  CStaticMap::OnRButtonDown(x, y);
}

void CStaticMapMain::OnMouseZChanged(float dz) {
  const InGameUI *ui = MainMapInGameUI();
  const Menu *menu = ui && ui->menuStack.Size() > 0 ? ui->menuStack[ui->menuStack.Size() - 1].GetRef() : nullptr;
  // With a named menu on top of the stack the wheel does not reach the map unless Ctrl is held. A
  // menu with an empty name does not block it.
  if (menu && menu->name.GetLength() > 0 && !(MainMapKey(MainMapKeyLCtrl) > 0 || MainMapKey(MainMapKeyRCtrl) > 0))
    return;
  CStaticMap::OnMouseZChanged(dz);
}

// The base sees the key first, and what it handles never reaches the switch. True means the key is
// consumed, which holds for Delete even when nothing is deleted.
bool CStaticMapMain::OnKeyDown(int32_t key) {
  if (key == 0) return false;
  if (CStaticMap::OnKeyDown(key)) return true;
  switch (key) {
  case MainMapKeyDelete: {
    // The sign's index was found at an earlier frame: a script may have
    // deleted markers since.
    AutoArray<MissionMarker> &markers = MissionMarkers();
    const int index = _infoMove.index;
    if (_infoMove.kind != MapOverMarker || index < 0 || index >= markers.Size()) return true;
    // The name is copied before the entry is removed, as both the prefix test and the network call
    // need it.
    const RString name = markers[index].name;
    const char *text = name.Data() ? name.Data() : "";
    // Only markers whose name begins with the 13 characters of "_user_defined", in any letter
    // case, may be deleted. "_USER_DEFINED 7" passes, while a mission marker named "base" is left
    // alone.
    if (std::strlen(text) < 13 || strnicmp(text, "_user_defined", 13) != 0) return true;
    NetworkManager::GetInstance().MarkerDelete(name);
    markers.Delete(index);
    // Removing an entry shifts the later ones down, so marker 3 becomes 2 when 2 is deleted.
    // Stored signs would then name the wrong marker, hence they and any drag are reset.
    _infoClick.kind = _infoMove.kind = _infoClickCandidate.kind = MapOverNone;
    _draggingWaypoint = false, _selecting = false;
    return true;
  }
  case MainMapPadA:
  case MainMapPadX:
  case MainMapPadY: return true;
  case MainMapPadRightTrigger: {
    const Input &input = GInput();
    // The cursor runs from -1 to 1 and the map takes 0 to 1: -1 gives 0, 0 gives 0.5 and 1 gives
    // 1. Values beyond the range are clamped to the edge.
    const float x = std::fmin(std::fmax((input.cursorX + 1) / 2, 0.0f), 1.0f);
    const float y = std::fmin(std::fmax((input.cursorY + 1) / 2, 0.0f), 1.0f);
    ProcessSingleClick(x, y, MainMapKey(MainMapKeyLAlt) > 0, false);
    return true;
  }
  default: return false;
  }
}

// ---- commanding ----

void CStaticMapMain::ProcessSingleClick(float x, float y, bool alt, bool shift) {
  const Vector3P p = ScreenToWorld({x, y});
  AIBrain *brain = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  GameValue result;
  // The handler may close the map's display, and with it this control.
  LLink<Control> alive(this);
  const bool ran = RunScriptHandler(
      FindSavedScriptHandler("OnMapSingleClick"),
      [&](GameState &state) {
        GameArrayType units;
        // For a player who does not lead the group "_units" is an empty array. For a leader it has
        // one entry per commanded brain, a null one included, so the count matches the interface's
        // list.
        if (brain && brain->IsGroupLeader()) {
          AutoArray<AIBrain *> commanded;
          MainMapCommandedUnits(commanded);
          for (int i = 0; i < commanded.Size(); ++i)
            units.Add(ObjectScriptValue(commanded[i] ? commanded[i]->GetPerson() : nullptr));
        }
        GameArrayType pos;
        pos.Add(GameValue(p.X()));
        pos.Add(GameValue(p.Z()));
        // Scripts get a height of 0 here, not the ground height, in the order x, z, height.
        pos.Add(GameValue(0.0f));
        state.VarSetLocal("_units", GameValue(units), false, true);
        state.VarSetLocal("_pos", GameValue(pos), false, true);
        state.VarSetLocal("_alt", GameValue(alt), false, true);
        state.VarSetLocal("_shift", GameValue(shift), false, true);
        const GameValue *parameter = FindSavedScriptHandler("OnMapSingleClickParams");
        state.VarSetLocal("_this", parameter ? *parameter : GameValue(), false, true);
      },
      result);
  if (!alive) return;
  if (ran && MainMapTrue(result)) return;
  const InGameUI *ui = MainMapInGameUI();
  // While the high-command bar is shown the click gives no order of its own, though the script
  // handler above has had its turn.
  if (ui && ui->showHCBar) return;
  if (alt) IssueWatchCommand(x, y);
  else IssueMoveCommand(x, y);
}

// A leader with units selected sends them a move command. Otherwise the click may steer the
// vehicle the player commands, so a leader with nothing selected also reaches that second case.
void CStaticMapMain::IssueMoveCommand(float x, float y) {
  AIBrain *brain = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  AIGroup *group = brain ? brain->GetGroup() : nullptr;
  if (!group) return;
  const Vector3P p = ScreenToWorld({x, y});
  AutoArray<AIBrain *> commanded;
  MainMapCommandedUnits(commanded);
  // From here on brain is not null, because a group could only be obtained through it.
  if (group->Leader() == brain && commanded.Size() > 0) {
    AIGroup::UnitList units;
    for (int i = 0; i < commanded.Size(); ++i)
      if (AIUnit *unit = commanded[i] ? commanded[i]->GetUnit() : nullptr) units.Add(LLink<AIUnit>(unit));
    Command command;
    command._message = Command::Move;
    command._context = Command::CtxUI;
    command._destination = Vector3P(p.X(), MainMapRoadHeight(p.X(), p.Z(), false), p.Z());
    group->SendCommand(command, units);
    // The map keeps its own record of the order, with the same id and destination as the command.
    // The id is read after SendCommand has returned.
    MapCommandInfo info;
    info.grp = group;
    info.id = command._id;
    info.state = CSSent;
    info.position = command._destination;
    _mapInfo.commands.Add(info);
    MainMapLeaveCommanding();
    return;
  }
  auto *transport = dynamic_cast<Transport *>(brain->GetVehicle());
  // Applies when the player is the vehicle's commander and somebody else drives. A player who is
  // also the driver gets no order sent.
  if (transport && transport->GetCommanderBrain() == brain && transport->DriverBrain() != brain)
    transport->SendMove(Vector3P(p.X(), MainMapRoadHeight(p.X(), p.Z(), true), p.Z()));
}

void CStaticMapMain::IssueWatchCommand(float x, float y) {
  AIBrain *brain = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  AIGroup *group = brain ? brain->GetGroup() : nullptr;
  // Unlike a move there is no fallback to the vehicle: anyone but a group leader with units
  // selected has no effect with an alt click.
  if (!group || group->Leader() != brain) return;
  AutoArray<AIBrain *> commanded;
  MainMapCommandedUnits(commanded);
  if (commanded.Size() == 0) return;
  AIGroup::UnitList units;
  for (int i = 0; i < commanded.Size(); ++i)
    if (AIUnit *unit = commanded[i] ? commanded[i]->GetUnit() : nullptr) units.Add(LLink<AIUnit>(unit));
  const Vector3P p = ScreenToWorld({x, y});
  group->SendState(new RadioMessageWatchPos(group, units, Vector3P(p.X(), MainMapRoadHeight(p.X(), p.Z(), true), p.Z())),
                   false);
  MainMapLeaveCommanding();
}

// ---- high-command group icons ----

AIGroup *CStaticMapMain::FindHCGroup(float x, float y, int &waypoint) {
  if (!GWorld) return nullptr;
  const Vector3P p = ScreenToWorld({x, y});
  const float r = SearchDistance(), r2 = r * r;
  for (int side = TEast; side <= TCivilian; ++side) {
    const AICenter *center = GWorld->GetCenter(side);
    // Group IDs start at 1, so the last slot is included. The centre is tested in the loop
    // condition, which skips a side that has none.
    for (int id = 1; center && id <= center->NGroupSlots(); ++id) {
      AIGroup *group = center->GetGroup(id);
      if (!group || group->GetGroupMarkers()._groupMakers.Size() == 0) continue;
      const AIBrain *leader = group->Leader();
      const Object *vehicle = leader ? leader->GetVehicle() : nullptr;
      // A group whose leader has no vehicle is passed over entirely, its waypoint icons included.
      if (!vehicle) continue;
      if (MainMapDist2XZ(vehicle->GetPosition(), p) < r2) return group;
      if (!group->GetGroupMarkers()._waypoints) continue;
      const AutoArray<AIWaypoint> &waypoints = group->Waypoints();
      // Waypoints before the current one cannot be hit: with 2 current out of 5, indices 2, 3 and
      // 4 are tried. A negative current index is raised to 0 to stay inside the array.
      for (int j = std::max(group->GetCurrentWaypoint(), 0); j < waypoints.Size(); ++j)
        if (MainMapDist2XZ(waypoints[j].position, p) < r2) {
          waypoint = j;
          return group;
        }
    }
  }
  return nullptr;
}

namespace {

// Runs a group icon handler with "_this" = [false, group, index, x, y,
// shift, ctrl, alt] (the button after the index when given).
void MainMapGroupIconEvent(const char *key, AIGroup *group, int index, const int *button, float x, float y) {
  GameValue ignored;
  RunScriptHandler(
      FindSavedScriptHandler(key),
      [&](GameState &state) {
        const Input &input = GInput();
        GameArrayType args;
        args.Add(GameValue(false));
        args.Add(GroupScriptValue(group));
        args.Add(GameValue(float(index)));
        // The extra element shifts what follows: x is element 4 of "_this" for a click but element
        // 3 for a hover event.
        if (button) args.Add(GameValue(float(*button)));
        args.Add(GameValue(x));
        args.Add(GameValue(y));
        args.Add(GameValue(input.IsShiftHeld()));
        args.Add(GameValue(input.IsCtrlHeld()));
        args.Add(GameValue(input.IsAltHeld()));
        state.VarSetLocal("_this", GameValue(args), false, true);
      },
      ignored);
}

} // namespace

// Compares the group now under the cursor with the remembered one and fires leave before enter.
// The cursor link is cleared first, so every early return leaves no group highlighted from an
// earlier call.
void CStaticMapMain::ProcessHCGroupHover(float x, float y) {
  _hcGroupCursor = PermanentLink<AIGroup>();
  const InGameUI *ui = MainMapInGameUI();
  if (!ui || !ui->groupIconsOnMap || !ui->groupIconsSelectable) return;
  int index = -1;
  AIGroup *group = FindHCGroup(x, y, index);
  // Set for a hit on the leader's icon alone; hovering over one of the group's waypoints still
  // fires the events but does not set this link.
  if (group && index < 0) _hcGroupCursor = group;
  LLink<Control> alive(this);
  // Returns whether this control survived, not whether an event was sent: a null group or one
  // without a screen point fires nothing and still gives true.
  auto fire = [&](const char *key, AIGroup *which, int at) {
    Point2DFloat point;
    if (which && MainMapGroupIconPoint(*this, *which, at, point))
      MainMapGroupIconEvent(key, which, at, nullptr, point.x, point.y);
    return bool(alive);
  };
  AIGroup *over = _hcGroupOver.GetLink();
  if (group && group == over) {
    // The enter event repeats on each call while the cursor stays on the same group, so its
    // handler must tolerate being run many times.
    fire("OnGroupIconOverEnter", group, index);
    return;
  }
  // Leaving is reported with index -1 and the leader's position, even if the cursor had been on a
  // waypoint. If the handler destroyed this control, no member may be used after it.
  if (over && !fire("OnGroupIconOverLeave", over, -1)) return;
  if (group) {
    if (!fire("OnGroupIconOverEnter", group, index)) return;
    // Remembered after the enter handler has run, and only if the control is still there to hold
    // the link.
    _hcGroupOver = group;
  } else {
    _hcGroupOver = PermanentLink<AIGroup>();
  }
}

void CStaticMapMain::FireGroupIconClick(AIGroup *group, int button, float x, float y, int waypoint) {
  // A waypoint of -1 tells the handler that the leader's icon was clicked. The button is 0 from
  // OnLButtonDown and 1 from OnRButtonDown.
  if (group) MainMapGroupIconEvent("OnGroupIconClick", group, waypoint, &button, x, y);
}
