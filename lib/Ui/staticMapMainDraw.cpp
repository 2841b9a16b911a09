// The main map's own layers over the base map: the world's locations, the
// commands given on the map, the mission's markers, the waypoints of the
// player's group, the known targets or the report grid, the player's
// symbol or the position cross, the high-command icons, the label of the
// sign under the cursor and the highlighted marker; and the view of the mini
// map that follows the player's vehicle.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "El/QStream/dataFileNames.hpp"
#include "El/Stringtable/stringIds.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Buildings/detector.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Mission/locations.hpp"
#include "lib/Mission/missionMarkers.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/staticMapMain.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// Where the check of the player's side reports from.
constexpr const char *MainMapSideCheckFile = "uiMap";
constexpr int MainMapSideCheckLine = 6043;
constexpr float MainMapPi = 3.14159265f;
// The longest unit list written beside a command.
constexpr size_t MainMapUnitListLimit = 256;

// The picture of a data name through the engine's texture bank; none for
// an empty name or without a bank.
Ref<Texture> MainMapPicture(const RString &name) {
  // A missing engine or bank and an empty name give the same empty reference, so callers test the
  // result and not the cause. The name is normalized before the lookup, since the bank is asked by
  // the normalized form.
  AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
  if (!bank || name.GetLength() == 0) return Ref<Texture>();
  return bank->Load(NormalizeTextureName(name).Data());
}

// The colour with its alpha byte times the factor, rounded down and kept
// within 0..255.
PackedColor MainMapFadeAlpha(PackedColor color, float factor) {
  // The alpha sits in the top byte and the three colour bytes pass through untouched: 0x80FFFFFF
  // with a factor of 0.5 gives 128 x 0.5 = 64, so 0x40FFFFFF.
  float alpha = std::floor(float(color.Value() >> 24) * factor);
  // Written as a negated comparison so that a factor that is not a number also ends as 0;
  // converting such a float to an unsigned integer would be undefined.
  if (!(alpha >= 0)) alpha = 0;
  alpha = std::min(alpha, 255.0f);
  return PackedColor((color.Value() & 0xFFFFFFu) | uint32_t(alpha) << 24);
}

// All values are fractions of the screen. Boxes that merely touch an edge of the control count as
// meeting it, and the final cut is left to the clip rectangle of the draw call.
bool MainMapBoxMeetsControl(float x, float y, float w, float h, const Control::Rect &control) {
  return x + w >= control.x && x <= control.x + control.w && y + h >= control.y && y <= control.y + control.h;
}

} // namespace

// ---- shared helpers of the main map ----

InGameUI *MainMapInGameUI() { return GWorld ? dynamic_cast<InGameUI *>(GWorld->GetInGameUI()) : nullptr; }

// Decides between two sets of layers in DrawExt and whether ProcessSign may name a target, so both
// must ask here to stay in step.
bool MainMapShowsPositions() { return Glob().config.IsEnabled(DTMap); }

bool MainMapWaypointVisible(const AIWaypoint &waypoint) {
  // 0 never, 1 easy, 2 always.
  return waypoint.showWP == 2 || (waypoint.showWP == 1 && Glob().config.GetDifficultySettings().showCadetWP);
}

// Starts at 1 because DrawWaypoints takes waypoint 0 as the start of the path without asking
// whether it is visible; on its own it must not make the path appear.
bool MainMapAnyLaterWaypointVisible(const AutoArray<AIWaypoint> &waypoints) {
  for (int i = 1; i < waypoints.Size(); ++i)
    if (MainMapWaypointVisible(waypoints[i])) return true;
  return false;
}

// A target whose type is not known is shown; the type can only rule a target out.
bool MainMapTargetShownOnMaps(const Target &target) {
  if (target.GetSide() == TCivilian) return false;
  const EntityAIType *type = target.GetType();
  return !type || type->ScannedAsTarget();
}

void MainMapClock(float hours, int &h, int &m) {
  // Times of reports come from saves: kept within one day before the int
  // conversions.
  if (!(hours >= 0)) hours = 0;
  // A time past the day is held at the last moment before midnight and not wrapped: 25 reads as
  // 23:59, not 1:00. A time inside the day splits plainly, 13.75 into 13 and 45.
  if (hours >= 24) hours = std::nextafter(24.0f, 0.0f);
  h = int(std::floor(hours));
  m = int(std::floor((hours - float(h)) * 60));
  // Should the product round up to a full 60, it is carried into the hour, so that no clock shows
  // sixty minutes.
  if (m >= 60) m -= 60, ++h;
}

// Joins the numbers in the subgroup's own order and passes over empty places. A subgroup without
// units gives an empty text, which DrawCommands takes as nothing to write.
std::string MainMapUnitNumbers(const AISubgroup &subgroup, size_t limit) {
  std::string text;
  for (int i = 0; i < subgroup.NUnits(); ++i) {
    const AIUnit *unit = subgroup.GetUnit(i);
    if (!unit) continue;
    if (!text.empty()) text += ", ";
    text += std::to_string(unit->GetUnitNumber());
    if (text.size() >= limit) break;
  }
  // The last number added may overshoot the limit, and the cut is by characters, not by whole
  // numbers: units 2, 3 and 12 with a limit of 5 give "2, 3,".
  if (text.size() > limit) text.resize(limit);
  return text;
}

// Follows the chain from brain to group to centre; a gap at any link falls through to the player's
// side. The side is checked against the range before it is used to look up a centre.
AICenter *CStaticMapMain::GetMyCenter() const {
  if (!GWorld) return nullptr;
  if (const AIBrain *brain = GWorld->GetCameraOnBrain())
    if (const AIGroup *group = brain->GetGroup())
      if (AICenter *center = group->GetCenter()) return center;
  if (GPlayerSide >= TEast && GPlayerSide <= TCivilian) return GWorld->GetCenter(GPlayerSide);
  FailedCheck(MainMapSideCheckFile, MainMapSideCheckLine, "Side");
  return nullptr;
}

// ---- the frame ----

void CStaticMapMain::DrawExt(float alpha) {
  // The order of the calls is the order of stacking: what is drawn later covers what came before,
  // so the labels and the legend stay readable above the icons. Empty places in the location list
  // are skipped.
  if (GWorld)
    for (int i = 0; i < GWorld->Locations().Size(); ++i)
      if (const DynamicLocation *location = GWorld->Locations()[i]) location->Draw(*this, false);
  DrawCommands();
  DrawMarkers();
  AIBrain *brain = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  if (AIGroup *group = brain ? brain->GetGroup() : nullptr)
    if (AICenter *center = GetMyCenter()) DrawWaypoints(center, group);
  // The two tests differ on purpose in how they treat a mini map. With positions shown, the large
  // map gets targets and the player's symbol; with positions hidden, it gets the report grid and
  // the cross. A mini map gets the grid and the player's symbol in both cases.
  const bool positions = MainMapShowsPositions();
  if (positions && !_miniMap) DrawKnownTargets();
  else DrawIntelGrid();
  if (positions || _miniMap) DrawPlayerSymbol();
  else DrawPositionCross();
  DrawGroupIcons();
  ProcessSign(_infoMove, _islandColors[MapIslandInfoMove]);
  if (_activeMarker >= 0) DrawActiveMarker();
  DrawLegend();
}

void CStaticMapMain::DrawCommands() {
  AutoArray<MapCommandInfo> &commands = _mapInfo.commands;
  // The index advances only past a record that is kept. After a deletion the next record has moved
  // into the same place and must be looked at there, and the reference to the deleted one must not
  // be used again.
  for (int i = 0; i < commands.Size();) {
    const MapCommandInfo &info = commands[i];
    const AISubgroup *subgroup = info.subgrp.GetLink();
    // A command still in the sent state has no subgroup yet, so a missing link is normal for it.
    // In a later state the same missing link means that the subgroup is gone and the record with
    // it.
    if (info.state == CSFailed || (info.state != CSSent && !subgroup)) {
      commands.Delete(i);
      continue;
    }
    ++i;
    DrawIconAt(_iconCommand.icon, _iconCommand.color, info.position, _iconCommand.size, _iconCommand.size, 0,
               RString(), false, nullptr, -1);
    if (!subgroup) continue;
    const std::string numbers = MainMapUnitNumbers(*subgroup, MainMapUnitListLimit);
    UIViewport *viewport = GetUIViewport2D();
    if (numbers.empty() || !viewport) continue;
    const float h = GetSizeEx();
    const TextDrawAttr attr = LabelAttr(GetFont(), h);
    // The text starts half its height to the right of the point and is centred on it vertically,
    // which keeps it beside the icon.
    const Point2DFloat at = WorldToScreen(info.position);
    const float x = at.x + h / 2, y = at.y - h / 2;
    const float width = viewport->GetTextWidth(attr, numbers.c_str());
    const Control::Rect &control = GetPosition();
    // Texts wholly outside the control are left out before the draw call; those partly inside are
    // clipped by it.
    if (!MainMapBoxMeetsControl(x, y, width, h, control)) continue;
    viewport->DrawText(Point2DFloat(x, y), Rect2D(control.x, control.y, control.w, control.h), attr,
                       _iconCommand.color, numbers.c_str());
  }
}

void CStaticMapMain::DrawMarkers() {
  AutoArray<MissionMarker> &markers = MissionMarkers();
  for (int i = 0; i < markers.Size(); ++i) {
    const MissionMarker &marker = markers[i];
    const PackedColor color = MainMapFadeAlpha(marker.color, marker.alpha);
    // Marker angles are kept in degrees and the drawing calls take radians: 90 becomes about
    // 1.571.
    const float angle = marker.angle * (MainMapPi / 180);
    switch (marker.markerType) {
    case MissionMarker::Icon: {
      // A size of 0 hides an icon marker, text included. For icons a and b are factors on that
      // size, while the two area shapes below take a and b directly as their extents and ignore
      // the size.
      if (marker.size == 0) break;
      Ref<Texture> icon = MainMapPicture(marker.icon);
      if (!icon) break;
      DrawIconAt(icon, color, marker.position, marker.size * marker.a, marker.size * marker.b, angle,
                 LocalizeReference(marker.text.Data() ? marker.text.Data() : ""), marker.shadow, nullptr, -1);
      break;
    }
    case MissionMarker::Rectangle: {
      // An empty brush is no reason to skip the shape: the fill is still called and gets the
      // colour and no picture. An icon marker, by contrast, is dropped without its picture.
      Ref<Texture> brush = MainMapPicture(marker.fillTexture);
      FillRectangle(marker.position, marker.a, marker.b, angle, color, brush);
      if (marker.drawBorder) DrawRectangle(marker.position, marker.a, marker.b, angle, color);
      break;
    }
    case MissionMarker::Ellipse: {
      Ref<Texture> brush = MainMapPicture(marker.fillTexture);
      FillEllipse(marker.position, marker.a, marker.b, angle, color, brush);
      if (marker.drawBorder) DrawEllipse(marker.position, marker.a, marker.b, angle, color, false);
      break;
    }
    default: break;
    }
  }
}

void CStaticMapMain::DrawWaypoints(AICenter *center, AIGroup *group) {
  if (!center || !group) return;
  const AutoArray<AIWaypoint> &waypoints = group->Waypoints();
  const int n = waypoints.Size();
  // With fewer than two waypoints there is no leg to draw, and with all the later ones hidden the
  // start would stand alone, so nothing is drawn in either case.
  if (n < 2 || !MainMapAnyLaterWaypointVisible(waypoints)) return;
  const FSM *machine = group->GetCurrentMission();
  // The first variable of the group's mission machine is the index of the current waypoint.
  // Without a mission the largest int stands in, so that every waypoint compares as passed and
  // gets the completed symbol.
  const int current = machine ? machine->GetVar(0) : INT_MAX;
  const PackedColor pathColor = _islandColors[MapIslandActiveMission];

  // Hidden waypoints are stepped over without moving the previous point, so the path joins the
  // visible ones directly: with 1 hidden, the line runs from 0 to 2.
  Point2DFloat previous = WorldToScreen(waypoints[0].position);
  for (int i = 1; i < n; ++i) {
    if (!MainMapWaypointVisible(waypoints[i])) continue;
    const Point2DFloat at = WorldToScreen(waypoints[i].position);
    DrawLineScreen(previous.x, previous.y, at.x, at.y, pathColor);
    previous = at;
    if (waypoints[i].type != AIWaypoint::TypeCycle) continue;
    // A cycle waypoint closes the loop with one more line to the waypoint the group would return
    // to, searched with i - 1 as the bound. A negative result means that there is none. The path
    // itself goes on from the cycle waypoint, not from the target.
    const int target = group->FindNearestWaypoint(i - 1, waypoints[i]);
    if (target < 0) continue;
    const Point2DFloat to = WorldToScreen(waypoints[target].position);
    DrawLineScreen(at.x, at.y, to.x, to.y, pathColor);
  }

  // A second pass over the same list, so that the symbols lie on top of all the path lines and not
  // under the later ones.
  for (int j = 0; j < n; ++j) {
    const AIWaypoint &waypoint = waypoints[j];
    // Waypoint 0 is drawn whatever its visibility, to match the path that starts from it.
    if (j > 0 && !MainMapWaypointVisible(waypoint)) continue;
    const Symbol &symbol = _symbols[j < current ? MapSymbolWaypointCompleted : MapSymbolWaypoint];
    if (waypoint.completitionRadius > 0)
      DrawEllipse(waypoint.position, waypoint.completitionRadius, waypoint.completitionRadius, 0, symbol.color, false);
    DrawIconAt(symbol.icon, symbol.color, waypoint.position, symbol.size, symbol.size, 0, RString(), false, nullptr,
               -1);
    if (!waypoint.effects.DoesAnything()) continue;
    const Point2DFloat at = WorldToScreen(waypoint.position);
    // Marks a waypoint that has effects. The offset is a fraction of the screen's width, so the
    // mark keeps its distance from the symbol at every zoom.
    DrawIcon(_islandIcons[2], _islandColors[MapIslandCamera], at.x + 0.015f, at.y, 12, 12, 0, RString(), false,
             nullptr, -1);
  }
}

void CStaticMapMain::DrawKnownTargets() {
  AIBrain *brain = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  AIGroup *group = brain ? brain->GetGroup() : nullptr;
  // The targets belong to the group, but the knowledge test below asks the camera's brain, so both
  // are needed.
  if (!group || !GWorld) return;
  const EntityAIType *vehicles = GWorld->GetTypeRef(World::TypeAllVehicles);
  const EntityAIType *strategic = GWorld->GetTypeRef(World::TypeStrategic);
  const AICenter *center = group->GetCenter();
  const TargetListInGroup &list = group->GetTargetList();
  for (int c = 0; c < 3; ++c) {
    const RefArray<TargetNormal> &sublist = list.Sublist(c);
    for (int i = 0; i < sublist.Size(); ++i) {
      const Target *target = sublist[i].GetRef();
      // Cheap state tests come first. A target the group has listed but this brain does not know
      // of stays off the map.
      if (!target || !target->IsKnownBy(brain) || target->IsVanished() || target->IsDestroyed()) continue;
      if (!target->IsKindOf(vehicles) && !target->IsKindOf(strategic)) continue;
      float accuracy = target->GetFadingSpotability();
      // The negated test also drops a value that is not a number. What is left is capped at 1 and
      // becomes the factor on the icon's alpha, so old knowledge fades: 0.5 turns an alpha of 255
      // into 127.
      if (!(accuracy > 0.01f)) continue;
      accuracy = std::min(accuracy, 1.0f);
      if (!MainMapTargetShownOnMaps(*target)) continue;
      const int side = target->GetSide();
      // The unknown colour stands when the group has no centre or the side falls in none of the
      // three relations; the first relation that holds decides.
      PackedColor color = _islandColors[MapIslandUnknown];
      if (center && center->IsFriendly(side)) color = _islandColors[MapIslandFriendly];
      else if (center && center->IsEnemy(side)) color = _islandColors[MapIslandEnemy];
      else if (center && center->IsNeutral(side)) color = _islandColors[MapIslandNeutral];
      const EntityAIType *type = target->GetType();
      const Vector3P dir = target->GetDirection();
      // With x first and z second the angle is counted from the z axis towards the x axis: a
      // target facing along x gets a quarter turn. A target without a type still goes to the call,
      // with no picture.
      DrawIconAt(type ? type->GetIcon() : nullptr, MainMapFadeAlpha(color, accuracy), target->GetPosition(),
                 _iconSizeLeader, _iconSizeLeader, std::atan2(dir.X(), dir.Z()), RString(), false, nullptr, -1);
    }
  }
}

// ---- the report grid ----

void CStaticMapMain::DrawIntelGrid() {
  const MapFont &info = _fonts[MapFontInfo];
  const float cw = _wWorld / 100, ch = _hWorld / 100;
  // The text in a cell is info.size times the cell's width high, and below 0.022 of the screen it
  // could not be read, so the whole grid goes. With a size of 0.2 the cells must be at least 0.11
  // wide. The second test keeps the divisions by ch valid.
  if (!(cw * info.size >= 0.022f) || !(ch > 0)) return;
  const Control::Rect &control = GetPosition();
  // Columns from the left by world x, rows from the bottom by world z; only
  // the cells that meet the control.
  const int column0 = std::max(0, int(std::floor(-_offsetX / cw)));
  // The offset is where the world's left edge lies relative to the control. With an offset of
  // -0.35, cells 0.1 wide and a control 0.5 wide, the columns run from 3 (0.35 / 0.1) to 8 (0.85 /
  // 0.1).
  const int column1 = std::min(99, int(std::floor((control.w - _offsetX) / cw)));
  // These indices count from the top of the map, while the z of a report counts from the bottom;
  // 99 minus one gives the other.
  const int top0 = std::max(0, int(std::floor(-_offsetY / ch)));
  const int top1 = std::min(99, int(std::floor((control.h - _offsetY) / ch)));
  // The map can be moved so far that no cell meets the control. Leaving here also keeps the size
  // of the table below positive.
  if (column0 > column1 || top0 > top1) return;
  // The enemy reports of the visible cells, sorted into them in one pass
  // (the latest first, as each cell ranks them).
  const int columns = column1 - column0 + 1;
  // One list for each visible cell, stored row after row from the top. With 6 columns from column
  // 3 and the top row 2, a report at column 5 and row index 4 goes to 2 x 6 + 2 = 14.
  std::vector<std::vector<int>> cells(size_t(columns) * size_t(top1 - top0 + 1));
  // Runs backwards so that the later reports enter their cell first; the stable sort in
  // DrawIntelCellReports relies on that order for equal costs.
  for (int i = _mapInfo.enemyInfo.Size() - 1; i >= 0; --i) {
    const MapEnemyInfo &report = _mapInfo.enemyInfo[i];
    const int k = 99 - report.z;
    // This also drops reports from outside the world, whose cells lie beyond 0..99 and would index
    // past the table.
    if (report.x < column0 || report.x > column1 || k < top0 || k > top1) continue;
    cells[size_t(k - top0) * size_t(columns) + size_t(report.x - column0)].push_back(i);
  }
  // The lists hold indices into enemyInfo, so nothing drawn in this loop may remove or reorder
  // enemy reports. DrawIntelCellReports keeps to that: it deletes from unitInfo alone.
  for (int k = top0; k <= top1; ++k) {
    const int row = 99 - k;
    const float y = control.y + _offsetY + float(k) * ch;
    for (int column = column0; column <= column1; ++column)
      DrawIntelCellReports(control.x + _offsetX + float(column) * cw, y, cw, ch, column, row,
                           cells[size_t(k - top0) * size_t(columns) + size_t(column - column0)]);
  }
}

// Draws one cell by searching the whole report list for it, in the same backward order as the
// grid. DrawIntelGrid sorts the reports itself, since this search repeated for each cell would
// cost up to 10,000 passes.
void CStaticMapMain::DrawIntelCell(float x, float y, float w, float h, int column, int row) {
  std::vector<int> reports;
  for (int i = _mapInfo.enemyInfo.Size() - 1; i >= 0; --i)
    if (_mapInfo.enemyInfo[i].x == column && _mapInfo.enemyInfo[i].z == row) reports.push_back(i);
  DrawIntelCellReports(x, y, w, h, column, row, reports);
}

// The list comes by value because it is sorted and cut here.
void CStaticMapMain::DrawIntelCellReports(float x, float y, float w, float h, int column, int row,
                                          std::vector<int> reports) {
  UIViewport *viewport = GetUIViewport2D();
  if (!viewport) return;
  const MapFont &info = _fonts[MapFontInfo];
  const float t = info.size * w;
  const TextDrawAttr attr = LabelAttr(info.font, t);
  const Control::Rect &control = GetPosition();
  const Rect2D textClip(control.x, control.y, control.w, control.h);
  // Room for four lines, one of enemies and three of units, is centred in the cell: a height of
  // 0.2 with lines of 0.03 starts 0.04 down. The start does not move when fewer lines are used.
  float line = y + (h - 4 * t) / 2;
  char text[64];

  // Enemy reports: the three most costly (a later one first on equal cost)
  // with the latest of their times.
  if (!reports.empty()) {
    // A report whose type is missing or of another class ranks as costing nothing.
    auto costOf = [this](int i) {
      const auto *type = dynamic_cast<const EntityAIType *>(_mapInfo.enemyInfo[i].type.GetRef());
      return type ? type->GetCost() : 0.0f;
    };
    // The sort must be stable. Reports 7, 4 and 2 with costs 5, 9 and 5 come out as 4, 7, 2, so
    // the later of the two equal ones stays ahead.
    std::stable_sort(reports.begin(), reports.end(), [&](int a, int b) { return costOf(a) > costOf(b); });
    // Cut before the time is taken, so that the clock belongs to the reports whose icons are shown
    // and not to one left out.
    if (reports.size() > 3) reports.resize(3);
    float latest = _mapInfo.enemyInfo[reports[0]].time;
    for (int i : reports) latest = std::max(latest, _mapInfo.enemyInfo[i].time);
    int hours = 0, minutes = 0;
    MainMapClock(latest, hours, minutes);
    std::snprintf(text, sizeof text, "% 2d:%02d", hours, minutes);
    const PackedColor color = _islandColors[MapIslandEnemy];
    viewport->DrawText(Point2DFloat(x, line), textClip, attr, color, text);
    float iconX = x + viewport->GetTextWidth(attr, text);
    // The icon is square in pixels: its height t is a fraction of the screen's height and must be
    // turned into one of the width. On 640 x 480 a t of 0.03 is 14.4 pixels, or 0.0225 of the
    // width.
    const float iconW = _wScreen > 0 ? t * _hScreen / _wScreen : 0;
    // In pixels, as the engine draws, whereas the text clip is in screen fractions. Icons are cut
    // at the cell so that a row of them does not run into the next one; text is cut at the
    // control.
    const Rect2D cellClip(x * _wScreen, y * _hScreen, w * _wScreen, h * _hScreen);
    for (int i : reports) {
      const auto *type = dynamic_cast<const EntityAIType *>(_mapInfo.enemyInfo[i].type.GetRef());
      if (type && type->GetIcon() && GEngine) {
        Draw2DPars pars;
        pars.mip = PictureMip(type->GetIcon());
        pars.SetColor(color);
        GEngine->Draw2D(pars, Rect2D(iconX * _wScreen, line * _hScreen, iconW * _wScreen, t * _hScreen), cellClip);
      }
      // Advances for a report without a picture too, which leaves a gap in its place.
      iconX += iconW;
    }
    line += t;
  }

  // Unit reports, the latest first; reports of units that are gone go.
  int lines = 0;
  AutoArray<MapUnitInfo> &units = _mapInfo.unitInfo;
  // Backwards for two reasons: later records come first, and a deletion moves only records already
  // visited.
  for (int i = units.Size() - 1; i >= 0; --i) {
    const AIUnit *unit = units[i].unit.GetLink();
    if (!unit) {
      units.Delete(i);
      continue;
    }
    // Passes on instead of leaving the loop once three lines are written, so that the records of
    // gone units are still removed from the rest of the list.
    if (units[i].x != column || units[i].z != row || lines >= 3) continue;
    int hours = 0, minutes = 0;
    MainMapClock(units[i].time, hours, minutes);
    std::snprintf(text, sizeof text, "% 2d:%02d %d", hours, minutes, unit->GetUnitNumber());
    viewport->DrawText(Point2DFloat(x, line), textClip, attr, _islandColors[MapIslandFriendly], text);
    line += t;
    ++lines;
  }
}

// ---- the player ----

void CStaticMapMain::DrawPlayerSymbol() {
  if (!GWorld) return;
  const AIBrain *brain = GWorld->GetCameraOnBrain();
  // The camera's own object is used only when there is no brain; a brain without a vehicle draws
  // nothing.
  const Object *object = brain ? brain->GetVehicle() : GWorld->GetCameraOn();
  if (!object) return;
  const float phase = float(Glob().uiTime) * _meBlinkFrequency * 0.001f;
  // Only the fraction of the phase enters the sine, which keeps its argument small however long
  // the interface has run. The result is moved from -1..1 to 0..1: a phase of 0.25 gives the first
  // colour in full, 0.75 the second.
  const float k = (std::sin(2 * MainMapPi * (phase - std::floor(phase))) + 1) / 2;
  const Color me = UnpackColor(_islandColors[MapIslandMe]), me2 = UnpackColor(_islandColors[MapIslandMe2]);
  const PackedColor color(me * k + me2 * (1 - k));
  const Vector3P position = object->GetPosition();
  DrawIconAt(_islandIcons[0], color, position, _iconSizePlayer, _iconSizePlayer, 0, RString(), false, nullptr, -1);
  const Point2DFloat at = WorldToScreen(position);
  // The direction line is left out when the position lies outside the control; the icon has
  // already been handed over by then.
  if (!IsInside(at.x, at.y)) return;
  const Vector3P direction = object->Transform().Direction();
  const float length = std::sqrt(direction.X() * direction.X() + direction.Z() * direction.Z());
  // An object that points straight up or down has no heading on the map, and the division below
  // would be by zero.
  if (!(length > 0)) return;
  // The heading is brought to unit length on the ground first, so pitch does not shorten the line.
  // Screen y grows downwards while world z grows up the map, hence the minus.
  DrawLineScreen(at.x, at.y, at.x + 0.02f * direction.X() / length, at.y - 0.02f * direction.Z() / length, color);
}

void CStaticMapMain::DrawPositionCross() {
  const AIBrain *brain = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  const Object *vehicle = brain ? brain->GetVehicle() : nullptr;
  const EntityType *type = vehicle ? vehicle->GetType() : nullptr;
  if (!type || !(type->IsKindOf("Air") || type->IsKindOf("Tank"))) return;
  const PackedColor black(0xFF000000u);
  const Point2DFloat at = WorldToScreen(vehicle->GetPosition());
  const Control::Rect &control = GetPosition();
  // A quarter of the cursor's width and height below. On 640 x 480 the cursor is 16 x 16 pixels
  // and each line stops 4 pixels from the centre, so the middle of the cross stays open.
  constexpr float gapX = 0.00625f, gapY = 0.008333f;
  DrawLineScreen(control.x, at.y, at.x - gapX, at.y, black);
  DrawLineScreen(at.x + gapX, at.y, control.x + control.w, at.y, black);
  DrawLineScreen(at.x, control.y, at.x, at.y - gapY, black);
  DrawLineScreen(at.x, at.y + gapY, at.x, control.y + control.h, black);
  if (!GEngine) return;
  const float cx = at.x * _wScreen, cy = at.y * _hScreen;
  const float w = 0.025f * _wScreen, h = _hScreen / 30;
  // The edges are rounded and the size is taken from their difference, so opposite sides agree
  // with each other wherever the centre falls.
  const float left = ControlRound(cx - w / 2), right = ControlRound(cx + w / 2);
  const float top = ControlRound(cy - h / 2), bottom = ControlRound(cy + h / 2);
  Draw2DPars pars;
  pars.mip = PictureMip(_cursorMission);
  pars.SetColor(black);
  GEngine->Draw2D(pars, Rect2D(left, top, right - left, bottom - top), _clipRect);
}

// ---- high command ----

void CStaticMapMain::DrawGroupIcons() {
  const InGameUI *ui = MainMapInGameUI();
  if (!ui || !GWorld) return;
  // Two layers with separate switches: the icons of groups on all four sides here, and further
  // down the frames on the groups the player commands. Either can be on without the other.
  if (ui->groupIconsOnMap) {
    for (int side = TEast; side <= TCivilian; ++side) {
      const AICenter *center = GWorld->GetCenter(side);
      // Group ids start at 1, so the last slot is included. A slot may be empty, and a side
      // without a centre ends the loop at once.
      for (int id = 1; center && id <= center->NGroupSlots(); ++id) {
        AIGroup *group = center->GetGroup(id);
        if (!group) continue;
        const GroupMarkers &markers = group->GetGroupMarkers();
        const AIBrain *leader = group->Leader();
        const Object *leaderVehicle = leader ? leader->GetVehicle() : nullptr;
        // The icon stands at the leader's vehicle, so without one there is no place for it; the
        // group's waypoints are then skipped as well, since their path starts there.
        if (!markers._showIcon || !leaderVehicle) continue;
        const Point2DFloat at = WorldToScreen(leaderVehicle->GetPosition());
        const PackedColor markerColor(markers._markerColor);
        for (int i = 0; i < markers._groupMakers.Size(); ++i) {
          const GroupMarkers::Icon &icon = markers._groupMakers[i];
          // The offsets count in icon sizes: an offset of 0.5 on an icon of size 32 moves it 16
          // pixels of the 640, or 0.025 of the width.
          DrawIcon(icon.texture, markerColor, at.x + icon._offsetX * icon.size / 640,
                   at.y + icon._offsetY * icon.size / 480, icon.size, icon.size, 0, RString(), icon.shadow != 0,
                   nullptr, -1);
        }
        if (!markers._waypoints) continue;
        const PackedColor waypointColor(markers._waypointColor);
        const AutoArray<AIWaypoint> &waypoints = group->Waypoints();
        Point2DFloat previous = at;
        const float size = float(_sizeHCWaypoint);
        // Passed waypoints are left out and the numbers count from the current one: with 3 as the
        // current waypoint, 3 is labelled 1 and 4 is labelled 2. A negative current index starts
        // at the first.
        for (int j = std::max(group->GetCurrentWaypoint(), 0), number = 1; j < waypoints.Size(); ++j, ++number) {
          const Point2DFloat point = WorldToScreen(waypoints[j].position);
          DrawIcon(_iconHCWaypoint, waypointColor, point.x, point.y, size, size, 0,
                   RString(std::to_string(number).c_str()), false, nullptr, -1);
          DrawLineScreen(previous.x, previous.y, point.x, point.y, waypointColor);
          previous = point;
        }
      }
    }
  }
  if (!ui->showHCBar) return;
  // The real player is asked here and not the camera's brain, so the frames follow the player's
  // own command even while the camera is on someone else.
  const Object *playerObject = GWorld->GetRealPlayer();
  const auto *person = playerObject ? dynamic_cast<const EntityAI *>(playerObject) : nullptr;
  AIBrain *brain = person ? person->GetBrain() : nullptr;
  AIUnit *player = brain ? brain->GetUnit() : nullptr;
  if (!player) return;
  const AutoArray<AIHCGroup> &groups = player->GetHCGroups();
  for (int i = 0; i < groups.Size(); ++i) {
    AIGroup *group = groups[i].group.GetLink();
    if (!group) continue;
    const GroupMarkers &markers = group->GetGroupMarkers();
    const AIBrain *leader = group->Leader();
    const Object *leaderVehicle = leader ? leader->GetVehicle() : nullptr;
    if (!markers._showIcon || !leaderVehicle) continue;
    const Point2DFloat at = WorldToScreen(leaderVehicle->GetPosition());
    // Keeps the marker's alpha but makes the colour white, so the frame picture shows its own
    // colours: a half-transparent red marker gives a half-transparent white tint.
    const PackedColor tint((PackedColor(markers._markerColor).Value() & 0xFF000000u) | 0xFFFFFFu);
    const bool selected = groups[i].selected;
    const float size = float(selected ? _sizeHCSelected : _sizeHCSelectable);
    DrawIcon(selected ? _iconHCSelected : _iconHCSelectable, tint, at.x, at.y, size, size, 0, RString(), false,
             nullptr, -1);
  }
}

// ---- labels and the active marker ----

void CStaticMapMain::ProcessSign(const MouseOver &sign, PackedColor color) {
  RString text;
  Vector3P position(0, 0, 0);
  AIBrain *brain = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  switch (sign.kind) {
  case MapOverUnit:
  case MapOverVehicle:
  case MapOverVehicleGroup:
  case MapOverObject: {
    AIGroup *group = brain ? brain->GetGroup() : nullptr;
    // The same condition under which DrawExt draws the targets, so a label cannot name something
    // whose icon is withheld.
    if (!MainMapShowsPositions() || _miniMap || !group) return;
    const AIBrain *unit = sign.unit.GetLink();
    const Object *entity = sign.kind == MapOverUnit ? (unit ? unit->GetVehicle() : nullptr) : sign.object.GetLink();
    // The entity is looked up in the group's target list, and both the name and the position come
    // from that record. The label thus tells what the group knows and where it believes the target
    // to be.
    const Target *target = entity ? group->GetTargetList().Find(entity) : nullptr;
    if (!target || !MainMapTargetShownOnMaps(*target)) return;
    if (const EntityAIType *type = target->GetType()) text = type->GetDisplayName();
    position = target->GetPosition();
    break;
  }
  case MapOverWaypoint: {
    AIGroup *own = brain ? brain->GetGroup() : nullptr;
    AICenter *center = own ? own->GetCenter() : nullptr;
    // The sign counts groups from 0 and the centre from 1.
    AIGroup *group = center ? center->GetGroup(sign.group + 1) : nullptr;
    // The sign was found earlier and the waypoint list may have changed since, so the index is
    // checked again before use.
    if (!group || sign.index < 0 || sign.index >= group->Waypoints().Size()) return;
    const AIWaypoint &waypoint = group->Waypoints()[sign.index];
    // The type names are consecutive string ids from that of the move type, so the type's distance
    // from it selects the string; a type outside the range would pick an unrelated one and gives
    // no label.
    if (waypoint.type >= AIWaypoint::TypeMove && waypoint.type < AIWaypoint::NTypes)
      text = LocalizeString(IDS_AC_MOVE + waypoint.type - AIWaypoint::TypeMove);
    position = waypoint.position;
    break;
  }
  case MapOverTrigger: {
    if (!GWorld || sign.index < 0 || sign.index >= GWorld->SensorsMap().Size()) return;
    const auto *trigger = dynamic_cast<const Detector *>(GWorld->SensorsMap()[sign.index].GetLink());
    if (!trigger) return;
    position = trigger->GetPosition();
    // A trigger without a text of its own gets the general name. An activation other than 0 is
    // then added in brackets, as a name followed by " (activation)".
    text = trigger->GetText().IsEmpty() ? LocalizeString(IDS_SENSOR) : trigger->GetText();
    if (const int kind = int(trigger->GetActivationBy()); kind != 0)
      text = RString((std::string(text.Data() ? text.Data() : "") + " (" +
                      LocalizeString(IDS_SENSORTYPE_NONE + kind).Data() + ")")
                         .c_str());
    break;
  }
  default: return;
  }
  if (text.GetLength() > 0) DrawLabel(position, text, color);
}

void CStaticMapMain::DrawLabel(const Vector3P &position, const RString &text, PackedColor color) {
  UIViewport *viewport = GetUIViewport2D();
  if (!viewport || !GEngine) return;
  const MapFont &label = _fonts[MapFontLabel];
  const TextDrawAttr attr = LabelAttr(label.font, label.size);
  const float tw = viewport->GetTextWidth(attr, text.Data() ? text.Data() : "");
  const Point2DFloat at = WorldToScreen(position);
  // The box is exactly as wide as the text, centred on the position, with its lower edge 0.01
  // above it: at y 0.5 with a text height of 0.03 it spans 0.46 to 0.49. It is drawn before the
  // text, which would otherwise be covered.
  const float left = at.x - tw / 2, top = at.y - label.size - 0.01f;
  Draw2DPars pars;
  pars.SetColor(_islandColors[MapIslandLabelBackground]);
  GEngine->Draw2D(pars, Rect2D(left * _wScreen, top * _hScreen, tw * _wScreen, label.size * _hScreen), _clipRect);
  const Control::Rect &control = GetPosition();
  viewport->DrawText(Point2DFloat(left, top), Rect2D(control.x, control.y, control.w, control.h), attr, color,
                     text.Data() ? text.Data() : "");
}

void CStaticMapMain::DrawActiveMarker() {
  // The index was set by a link earlier; a script may have deleted markers
  // since.
  const AutoArray<MissionMarker> &markers = MissionMarkers();
  if (_activeMarker < 0 || _activeMarker >= markers.Size() || !GEngine) return;
  const Point2DFloat at = WorldToScreen(markers[_activeMarker].position);
  const float x = at.x * _wScreen, y = at.y * _hScreen;
  // Half the frame's side in pixels: the divisors are twice 640 and 480, so a size of 32 on a 640
  // x 480 screen reaches 16 pixels each way.
  const float hx = _activeMarkerSize * _wScreen / 1280, hy = _activeMarkerSize * _hScreen / 960;
  const Rect2D &clip = _clipRect;
  const PackedColor color = _activeMarkerColor;
  // The first four lines are the sides of the frame. The other four run from the middle of each
  // side to the edge of the clip rectangle, which leads the eye to a marker far from the centre.
  const Line2D lines[8] = {
      {x - hx, y - hy, x + hx, y - hy}, {x + hx, y - hy, x + hx, y + hy}, {x + hx, y + hy, x - hx, y + hy},
      {x - hx, y + hy, x - hx, y - hy}, {x - hx, y, clip.x, y},           {x + hx, y, clip.x + clip.w, y},
      {x, y - hy, x, clip.y},           {x, y + hy, x, clip.y + clip.h}};
  for (const Line2D &line : lines) GEngine->DrawLine(line, color, color, clip);
}

// ---- the mini map ----

void CStaticMapMain::UpdateMiniMapView() {
  const float size = WorldSize();
  const float w = GetPosition().w;
  // No world or a control of no width would divide by zero: the view
  // stays.
  if (!(size > 0) || !(w > 0)) return;
  // Without a vehicle the view rests on the default centre at no speed, which gives the smallest
  // width and no lead.
  Vector3P position = _defaultCenter, velocity(0, 0, 0);
  float maxSpeed = 0.1f;
  const AIBrain *brain = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  if (const Object *vehicle = brain ? brain->GetVehicle() : nullptr) {
    position = vehicle->GetPosition();
    velocity = vehicle->GetSpeed();
    // The factor is 1 / 3.6, from km/h to m/s, the unit of the velocity it is compared with: 72
    // becomes 20.
    if (const auto *type = dynamic_cast<const EntityAIType *>(vehicle->GetType()))
      maxSpeed = type->GetMaxSpeed() * 0.2777778f;
  }
  // A floor for the divisor of the lead below, which also replaces a maximum that is not a number.
  if (!(maxSpeed > 0.1f)) maxSpeed = 0.1f;
  const float speed = velocity.Size();
  const float s = std::max(speed, 7.0f);
  // A speed that is not a number passes through the maximum above and would spoil the scale and
  // both offsets, so the view stays as it was.
  if (!std::isfinite(s)) return;
  // At 20 m/s, in a world of 10,000 m and a control 0.25 wide, this is 600 / 2500 = 0.24.
  _scale = s * 30 / (size * w);
  // Must come between the scale and the offsets, which are computed from the world's size on the
  // screen at the new scale.
  UpdateMetrics();
  // Solved so that the vehicle falls on the control's centre: the offset plus the position's share
  // of the world's width equals _centerX. The vertical share is turned round because the map's top
  // is the largest z.
  _offsetX = _centerX - position.X() / size * _wWorld;
  _offsetY = _centerY - (1 - position.Z() / size) * _hWorld;
  const float u = std::sqrt(velocity.X() * velocity.X() + velocity.Z() * velocity.Z());
  // Both speeds are tested because the first includes climbing. A vehicle rising steeply has
  // little ground speed and no clear direction ahead, so it stays centred, and the division by u
  // is never by a small number.
  if (speed >= 7 && u > 7) {
    // Grows from 0 at 7 m/s and stops at 1. With a maximum of 27 m/s, a speed of 17 gives 10 / 27
    // = 0.37, and the view shifts by 0.37 x 0.75 = 0.28 of half the control.
    const float lead = std::min((s - 7) / maxSpeed, 1.0f);
    // The map moves against the direction of travel, so the vehicle sits behind the centre with
    // more ground in view ahead. At full lead a quarter of the half width is left behind it.
    _offsetX -= velocity.X() / u * _halfW * lead * 0.75f;
    _offsetY += velocity.Z() / u * _halfH * lead * 0.75f;
  }
  // Clamped last, after centring and lead, so near the world's edge the limits win and the vehicle
  // may leave its usual place in the view.
  _offsetX = ClampOffsetX(_offsetX);
  _offsetY = ClampOffsetY(_offsetY);
}
