#pragma once
// The main map control (type 101): the map of the briefing, the in-game
// map and the mini maps. Over the map control it keeps what the player's
// side told the map: the positions the player's units reported, the
// enemies reported to the group and the map commands with their progress
// (MainMapInfo, saved with the map display's options), and the pictures
// its own layers draw with. The AI reaches the open main map through the
// global entry points at the end of this file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "El/Enum/enumNames.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Ui/staticMap.hpp"

class AICenter;
class InGameUI;

// The progress of a command given on the map, saved by name.
enum MapCommandState : int32_t { CSSent, CSReceived, CSSucceed, CSFailed };
// "SENT" 0, "RECEIVED" 1, "SUCCEED" 2, "FAILED" 3, then the end row.
extern const EnumNameEntry MapCommandStateNames[];
inline const EnumNameEntry *EnumNamesOf(MapCommandState) { return MapCommandStateNames; }

// The cell of a 100 x 100 grid over a world of side worldSize metres that
// holds the coordinate: floor(100 x coordinate / worldSize). No world
// (a side of 0 or less) gives cell 0; the quotient is kept within the
// 32-bit range (a coordinate that is not a number gives 0), so points
// outside the world keep cells outside 0..99.
int32_t MapCellIndex(float coordinate, float worldSize);
// The time of day in hours 0..24 of a day fraction: its part modulo 1,
// times 24 (a whole day is 0).
float MapHoursOfDay(float dayFraction);

// The last position a unit of the player's group reported: the time of
// day in hours and its cell.
struct MapUnitInfo {
  LLink<AIUnit> unit;
  float time = 0;
  int32_t x = 0, z = 0;
  // "Unit", "time", "x", "z".
  [[nodiscard]] LSError Serialize(ParamArchive &ar);
};

// An enemy reported to the player's group: the entity, its type, the time
// of day in hours and the cell the report gave.
struct MapEnemyInfo {
  SoftLink<EntityAI> id;
  Ref<EntityType> type;
  float time = 0;
  int32_t x = 0, z = 0;
  // "Target", "type" (the type's name), "time", "x", "z".
  [[nodiscard]] LSError Serialize(ParamArchive &ar);
};

// A command given on the map: the group that received it, its id within
// the group, its progress, the subgroup that carries it out (none until it
// reports) and the world position of its destination.
struct MapCommandInfo {
  PermanentLink<AIGroup> grp;
  int32_t id = 0;
  MapCommandState state = CSSent;
  PermanentLink<AISubgroup> subgrp;
  Vector3P position{0, 0, 0};
  // "Group", "id", "state" (by name), "Subgroup", "position".
  [[nodiscard]] LSError Serialize(ParamArchive &ar);
};

// The main map's saved state. A transfer stops at the first array that
// fails with the archive's code.
class MainMapInfo : public SerializeClass {
public:
  AutoArray<MapUnitInfo> unitInfo;
  AutoArray<MapEnemyInfo> enemyInfo;
  AutoArray<MapCommandInfo> commands;
  // "Commands", "UnitInfo", "EnemyInfo", each from version 1.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  void Clear() {
    commands.Clear();
    enemyInfo.Clear();
    unitInfo.Clear();
  }
};

// A picture the map draws for a kind of thing: the icon (loaded, or none),
// its colour and size (pixels of a 640 x 480 screen), the scales between
// which it is drawn and how important it is.
struct MapSymbolInfo {
  Ref<Texture> icon;
  PackedColor color{0xFFFFFFFFu};
  float size = 0, coefMin = 0, coefMax = 0, importance = 0;
  // "icon", "color", "size", "coefMin", "coefMax", "importance" of the
  // class; missing keys are reported and read as 0 or empty.
  void Load(const ParamEntry &cls);
};

class CStaticMapMain : public CStaticMap {
public:
  static constexpr float ScaleMin = 0.02f, ScaleMax = 1.0f, ScaleDefault = 0.16f;

  // Built in code: nothing read, nothing loaded.
  explicit CStaticMapMain(int32_t idc);
  // Reads the symbol classes "Command", "Task" and "CustomMark" and the
  // "ActiveMarker" colour and size of the class, the three high-command
  // icons of "cfgGroupIcons" and the mission cursor of "CfgInGameUI" >>
  // "Cursor"; the scale limits are always the ones above.
  CStaticMapMain(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);
  ~CStaticMapMain() override;

  // Recentres first while the map follows the camera.
  void Draw(UIViewport *viewport, float alpha) override;
  // Centres on the vehicle of the brain the camera is on, else on the
  // camera's object, else on the default centre.
  void Center(bool soft) override;

  bool IsCenterOnCamera() const { return _centerOnCamera; }
  void SetCenterOnCamera(bool on) { _centerOnCamera = on; }
  int32_t GetActiveMarker() const { return _activeMarker; }
  void SetActiveMarker(int32_t index) { _activeMarker = index; }

  // The saved state under the name, as a class; the failing statement is
  // reported.
  [[nodiscard]] LSError SerializeMapInfo(ParamArchive &ar, const char *name, int32_t minVersion);
  MainMapInfo &GetMapInfo() { return _mapInfo; }
  const MainMapInfo &GetMapInfo() const { return _mapInfo; }

  // The unit's record (appended when it has none) takes the time of day
  // now and the cell of the unit's vehicle.
  void AddUnitInfo(AIUnit *unit);
  // The entity's record (appended when it has none) takes the type, the
  // time of day now and the cell given.
  void AddEnemyInfo(EntityAI *entity, EntityType *type, int32_t x, int32_t z);
  // The subgroup's group's command of the id takes the state and the
  // subgroup; every other record of the subgroup goes, so a subgroup keeps
  // only its latest command on the map.
  void UpdateCommandState(int32_t id, MapCommandState state, AISubgroup *subgroup);

  const MapSymbolInfo &GetIconCommand() const { return _iconCommand; }
  const MapSymbolInfo &GetIconTask() const { return _iconTask; }
  const MapSymbolInfo &GetIconCustomMark() const { return _iconCustomMark; }
  PackedColor GetActiveMarkerColor() const { return _activeMarkerColor; }
  float GetActiveMarkerSize() const { return _activeMarkerSize; }
  Texture *GetIconHCSelected() const { return _iconHCSelected.GetRef(); }
  Texture *GetIconHCSelectable() const { return _iconHCSelectable.GetRef(); }
  Texture *GetIconHCWaypoint() const { return _iconHCWaypoint.GetRef(); }
  int32_t GetSizeHCSelected() const { return _sizeHCSelected; }
  int32_t GetSizeHCSelectable() const { return _sizeHCSelectable; }
  int32_t GetSizeHCWaypoint() const { return _sizeHCWaypoint; }
  Texture *GetCursorMission() const { return _cursorMission.GetRef(); }

  // ---- the layers (staticMapMainDraw.cpp) ----
  // Locations, commands, markers, the group's waypoints, the known targets
  // (or the report grid), the player's symbol (or the position cross), the
  // high-command icons, the label under the cursor, the active marker's
  // frame and the legend, in this order.
  void DrawExt(float alpha) override;
  // The label of the sign: a known target's type, a waypoint's type or a
  // trigger's text; indices outside their lists give none.
  void ProcessSign(const MouseOver &sign, PackedColor color) override;
  // Drops failed commands and those whose subgroup is gone after it
  // reported; draws the others with the numbers of their subgroup's units.
  void DrawCommands();
  void DrawMarkers();
  void DrawWaypoints(AICenter *center, AIGroup *group);
  void DrawKnownTargets();
  // The reports of the 100 x 100 cells that meet the control, while a cell
  // is wide enough to be read.
  void DrawIntelGrid();
  void DrawIntelCell(float x, float y, float w, float h, int column, int row);
  void DrawPlayerSymbol();
  // In an aircraft or a tank while positions are hidden: four lines to the
  // vehicle's place and the mission cursor on it.
  void DrawPositionCross();
  void DrawGroupIcons();
  // The text on a background box above the world position.
  void DrawLabel(const Vector3P &position, const RString &text, PackedColor color);
  // The frame of the active marker; none when the index is outside the
  // marker list as it is now.
  void DrawActiveMarker();
  // A mini map's scale shows 30 s of travel of the camera's vehicle (at
  // least 210 m across), centred ahead of it; nothing without a world or
  // for a control of no width.
  void UpdateMiniMapView();
  // The centre of the camera-on brain's group, else the player side's;
  // another side fails the check "Side" and gives none.
  AICenter *GetMyCenter() const;

  // ---- input (staticMapMainInput.cpp) ----
  // The known target, waypoint or marker nearest the point within 0.02 of
  // the screen's width.
  MouseOver FindSign(float x, float y) override;
  // The visible waypoint of the group nearer than best (squared metres).
  void FindWaypointSign(AICenter *center, AIGroup *group, const Vector3P &position, MouseOver &sign,
                        float &best) const;
  bool OnKeyDown(int32_t key) override;
  void OnLButtonDown(float x, float y) override;
  void OnLButtonUp(float x, float y) override;
  void OnLButtonClick(float x, float y) override;
  // Unless a command menu takes the input, opens the insert-marker dialog
  // at the click as the child of the map display the map belongs to.
  void OnLButtonDblClick(float x, float y) override;
  void OnRButtonDown(float x, float y) override;
  void OnMouseMove(float x, float y, bool active = true) override;
  void OnMouseHold(float x, float y, bool active = true) override;
  void OnMouseZChanged(float dz) override;
  // The click handler first; unless it took the click and while the
  // high-command bar is hidden, a watch order (alt) or a move command.
  void ProcessSingleClick(float x, float y, bool alt, bool shift);
  void IssueMoveCommand(float x, float y);
  void IssueWatchCommand(float x, float y);
  // The first group (sides east, west, guerrila, civilian) with icons whose
  // leader, or one of whose waypoints from the current one (waypoint set
  // to its index), lies within the search distance of the point.
  AIGroup *FindHCGroup(float x, float y, int &waypoint);
  void ProcessHCGroupHover(float x, float y);
  void FireGroupIconClick(AIGroup *group, int button, float x, float y, int waypoint);
  // The search distance in metres: 0.02 of the screen's width at the zoom.
  float SearchDistance() const;
  bool IsDraggingWaypoint() const { return _draggingWaypoint; }
  const MouseOver &GetClickSign() const { return _infoClick; }
  AIGroup *GetHCGroupCursor() const { return _hcGroupCursor.GetLink(); }
  AIGroup *GetHCGroupOver() const { return _hcGroupOver.GetLink(); }

private:
  // A button on a group icon shown on the map raises its event: none there,
  // the event raised, or the operation ends (no place for the icon, or the
  // handler took the control away).
  enum GroupIconClick { GroupIconNone, GroupIconFired, GroupIconEnded };
  GroupIconClick ClickGroupIcon(float x, float y, int button);
  // The cell with its enemy reports (indices into enemyInfo, the latest
  // first).
  void DrawIntelCellReports(float x, float y, float w, float h, int column, int row, std::vector<int> reports);

  int32_t _activeMarker = -1;
  bool _centerOnCamera = false;
  MapSymbolInfo _iconCommand, _iconTask, _iconCustomMark;
  PackedColor _activeMarkerColor{0xFFFFFFFFu};
  float _activeMarkerSize = 0;
  Ref<Texture> _iconHCSelected, _iconHCSelectable, _iconHCWaypoint;
  int32_t _sizeHCSelected = 0, _sizeHCSelectable = 0, _sizeHCWaypoint = 0;
  Ref<Texture> _cursorMission;
  MainMapInfo _mapInfo;
  Vector3P _lastDragPos{0, 0, 0};
  // The group whose icon is under the cursor at its leader, and the one an
  // enter event last fired for.
  PermanentLink<AIGroup> _hcGroupCursor, _hcGroupOver;
};

// Shared by the main map's drawing and input: the in-game interface (null
// without one), whether the difficulty shows positions on the map ("Map"),
// whether a waypoint is shown (ALWAYS, or EASY with "showCadetWP").
InGameUI *MainMapInGameUI();
bool MainMapShowsPositions();
bool MainMapWaypointVisible(const AIWaypoint &waypoint);
bool MainMapAnyLaterWaypointVisible(const AutoArray<AIWaypoint> &waypoints);
// A target shown on maps: not civilian, of a type that does not hide.
bool MainMapTargetShownOnMaps(const Target &target);
// Hours and minutes of a time of day in hours, kept within [0, 24) first.
void MainMapClock(float hours, int &h, int &m);
// The numbers of the subgroup's units, "2, 3", cut at limit characters.
std::string MainMapUnitNumbers(const AISubgroup &subgroup, size_t limit);

// The main map control of the world's map display; null while that is no
// map display or its map is not a main map.
CStaticMapMain *GetOpenMainMap();
// The AI's reports to the open main map; nothing without one, and nothing
// for a null unit or entity.
void MapAddUnitInfo(AIUnit *unit);
void MapAddEnemyInfo(EntityAI *entity, EntityType *type, int32_t x, int32_t z);
void MapUpdateCommandState(int32_t id, MapCommandState state, AISubgroup *subgroup);
