#pragma once
// The in-game interface in its least form: drawing and stepping do nothing;
// what callers set or tell it is recorded, so their effects can be read:
// notifications and time stamps, the unit selection, the four teams, show
// switches and flags, hints, and the script handlers of the action keys.
#include <cstdint>

#include "El/Enum/enumNames.hpp"
#include "El/HierWalker/hierWalker.hpp"
#include "El/Math/color.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Ui/groupBars.hpp"
#include "lib/Ui/hintDisplays.hpp"
#include "lib/Ui/hudPanels.hpp"
#include "lib/Ui/inGameUIMarkers.hpp"
#include "lib/Ui/inGameUINames.hpp"
#include "lib/Ui/menus.hpp"
#include "lib/Ui/uiActions.hpp"

class AIGroup;
class Camera;
class Command;
class Entity;
class Font;
class Person;
class Texture;
struct WeaponCursorSection;

// The interface the world holds its in-game UI through.
class AbstractUI : public RefCount {
public:
  // The head-up display's drawing with the scene camera (may be null) and
  // the camera type: for a camera on an AI entity, on a plain entity
  // (given), and while a camera effect runs; then the preloading of the
  // tank direction's pictures. In the base form each drawing is written to
  // HUDCalls(): "drawAI <type>", "drawEntity <type>", "drawCameraEffect
  // <type>".
  virtual void DrawHUD(const Camera *camera, int cameraType);
  virtual void DrawHUD(const Camera *camera, Entity *entity, int cameraType);
  virtual void DrawHUDCameraEffect(const Camera *camera, int cameraType);
  virtual void PreloadTankDirectionTextures() {}
  virtual void Draw() {}
  virtual void Simulate(float deltaT) {}
  // The head-up display's step with the scene camera and the camera type,
  // for a camera on an AI entity and on a plain entity. In the least form
  // each call is written to HUDCalls(): "simulateAI <type> <deltaT>",
  // "simulateEntity <type> <deltaT>". Only the latest KeptHUDCalls calls are
  // kept, so that a long game's frames do not grow the record without end.
  static constexpr int KeptHUDCalls = 256;
  virtual void SimulateHUD(const Camera *camera, int cameraType, float deltaT);
  virtual void SimulateHUD(const Camera *camera, Entity *entity, int cameraType, float deltaT);
  const AutoArray<RString> &HUDCalls() const { return _hudCalls; }
  void ClearHUDCalls() { _hudCalls.Clear(); }
  // Whether the crew position of the camera unit takes the compass away
  // from the head-up display (set by the interface; false here).
  virtual bool GetCrewPositionCompassFlag() const { return crewPositionCompass; }
  bool crewPositionCompass = false;
  // Resets the interface for a new mission.
  virtual void Reset() {}
  // Forgets what it shows for a moment (menus, hints in flight) before a
  // saved game loads; counted until the interface keeps such state.
  virtual void ForgetTransientState() { ++_transientForgets; }
  int GetTransientForgets() const { return _transientForgets; }
  // Drops what it showed of the mission before the mission starts or a
  // load ends (hints, menus, fading elements); counted until it keeps them.
  virtual void ResetTransientState() { ++_transientResets; }
  int GetTransientResets() const { return _transientResets; }
  // The fading elements (hints, orders, the unit list, ...) show again from
  // the user-interface time (ms); recorded until the interface keeps them.
  virtual void ShowFadingElementsAgain(int32_t uiTimeMs) { _fadingShownAgain = uiTimeMs, ++_fadingShowsAgain; }
  int32_t GetFadingShownAgainTime() const { return _fadingShownAgain; }
  int GetFadingShowsAgain() const { return _fadingShowsAgain; }
  // The commanding view, in which the player gives orders to the group
  // from above; the world enters it on "TacticalView".
  virtual void SetCommandingView(bool on) { _commandingView = on; }
  virtual bool IsCommandingView() const { return _commandingView; }
  // The stance indicator of the commanding player (2 up, 3 middle, 4 down;
  // 0 until set); recorded until the interface shows it.
  virtual void SetCommanderStance(int indicator) { _commanderStance = indicator; }
  int GetCommanderStance() const { return _commanderStance; }

private:
  int _commanderStance = 0;
  bool _commandingView = false;
  int _transientForgets = 0;
  int _transientResets = 0;
  int32_t _fadingShownAgain = 0;
  int _fadingShowsAgain = 0;
  AutoArray<RString> _hudCalls;
  // Appends a call, dropping the oldest once KeptHUDCalls are kept.
  void RecordHUDCall(RString call);
};

// The events whose handlers scripts may set.
enum InGameUIEvent : int32_t { UIEPrevAction = 0, UIENextAction = 1, UIEAction = 2, UIEventCount = 3 };
// "PrevAction", "NextAction", "Action", then the end row.
extern const EnumNameEntry InGameUIEventNames[];


// The packed colour of a blink phase t: first·k + second·(1 − k) with
// k = (sin(2π·frac(t)) + 1) / 2.
PackedColor BlendBlinkColor(const Color &first, const Color &second, float t);

// An object whose time stamp the interface renews while its owner marks
// it: the object, the mark and the global time (ms) last stamped.
struct InGameUITrackedEntry {
  SoftLink<Object> object;
  bool marked = false;
  int32_t time = 0;
};

class InGameUI : public AbstractUI {
public:
  static constexpr int32_t TeamCount = 4;

  InGameUI();

  void Reset() override { ResetForMission(); }
  // Back to the state after construction.
  void ResetAll();
  // Clears the selection, teams, hints, handlers, notices and stamps.
  void ResetForMission();

  // ---- notifications (recorded) ----
  virtual void FireTargetChanged() { ++_fireTargetChanges; }
  // Choose a weapon again for the person (after a weapon was dropped, ...).
  virtual void SelectWeapon(EntityAI *person) { _weaponChoiceFor = person, ++_weaponChoices; }
  virtual void WeaponsChanged(EntityAI *person) { _weaponsChangedFor = person, ++_weaponsChanges; }
  // The person fired the binocular: the interface handles its use
  // (recorded).
  virtual void UseBinocular(EntityAI *person) { _binocularUser = person, ++_binocularUses; }
  int32_t BinocularUses() const { return _binocularUses; }
  // The camera moved to another unit: its own marker shows again.
  virtual void OnCameraChanged(EntityAI *camera);
  // A seat changed in the vehicle: what the interface shows of it is
  // refreshed (recorded).
  virtual void VehicleChanged(EntityAI *vehicle) { _changedVehicle = vehicle, ++_vehicleChanges; }
  EntityAI *GetChangedVehicle() const { return _changedVehicle.GetLink(); }
  int32_t VehicleChanges() const { return _vehicleChanges; }
  // The stamps take the current game time.
  void NoteTargetOrder();
  // The tracked entries, empty until their owner fills them.
  AutoArray<InGameUITrackedEntry> &GetTrackedEntries() { return _trackedEntries; }
  // Every marked entry whose object still exists takes the global time.
  void UpdateEntryTimes();
  // An order to a unit of the main subgroup, or another order.
  void NoteOrder(bool mainSubgroup);
  virtual void MarkWaypointsChanged();
  // A unit's notice to the player (a position or leadership report, a call
  // back into formation).
  void NoteUnitNotice();
  int32_t FireTargetChanges() const { return _fireTargetChanges; }
  int32_t WeaponChoices() const { return _weaponChoices; }
  EntityAI *WeaponChoiceFor() const { return _weaponChoiceFor.GetLink(); }
  int32_t WeaponsChanges() const { return _weaponsChanges; }
  EntityAI *WeaponsChangedFor() const { return _weaponsChangedFor.GetLink(); }
  EntityAI *GetCamera() const { return _camera.GetLink(); }
  // The group camera's offset from the aiming point (world axes, before the
  // camera object's distance scales it).
  virtual Vector3P GetGroupCameraOffset() const { return groupCameraOffset; }
  Vector3P groupCameraOffset{0, 0, 0};
  // The world tells where the scene camera stands after the view was
  // centred (recorded).
  virtual void SetCameraPosition(const Vector3P &position) { _cameraPosition = position, ++_cameraPositionNotices; }
  const Vector3P &GetNotedCameraPosition() const { return _cameraPosition; }
  int32_t CameraPositionNotices() const { return _cameraPositionNotices; }
  int32_t LastTargetOrderTime() const { return _targetOrderTime; }
  int32_t LastMainOrderTime() const { return _mainOrderTime; }
  int32_t LastOtherOrderTime() const { return _otherOrderTime; }
  int32_t WaypointsChangedTime() const { return _waypointsTime; }
  int32_t LastUnitNoticeTime() const { return _unitNoticeTime; }

  // ---- targets and selection ----
  // The target the player has locked; none until the player locks one
  // (the interface sets it while it steps).
  Target *GetLockedTarget() const { return _lockedTarget.GetLink(); }
  void SetLockedTarget(Target *target) { _lockedTarget = target; }
  // The object under the player's cursor; none until the cursor's pick
  // names one.
  Object *GetCursorTarget() const { return _cursorTarget.GetLink(); }
  void SetCursorTarget(Object *object) { _cursorTarget = SoftLink<Object>(object); }
  // The player's own unit, never listed as selected.
  void SetPlayerUnit(AIBrain *unit) { _player = unit; }
  void SelectUnit(AIBrain *unit);
  void UnselectUnit(AIBrain *unit);
  bool IsSelected(const AIBrain *unit) const;
  void ClearSelection() { _selected.Clear(), _selectedTimes.Clear(); }
  // When the unit was selected (global time, ms); 0 for a unit not
  // selected.
  int32_t GetSelectionTime(const AIBrain *unit) const;
  // The units the next command addresses: the selected units, and the whole
  // group but the player while the player's own unit bar slot is focused.
  void ListCommandedUnits(AutoArray<AIBrain *> &out);
  // Empties out, drops from the selection every entry whose unit is gone or
  // is the player's, and appends the rest in selection order.
  virtual void ListSelectedUnits(AutoArray<AIBrain *> &out);

  // ---- teams ----
  // The first of teams 1 to 4 whose list holds the unit, else 0.
  int32_t GetTeam(const AIBrain *unit) const;
  // Takes the unit off the four lists, then appends it to the given team's
  // unless the team is 0 (or outside 1..4).
  void SetTeam(AIBrain *unit, int32_t team);

  // ---- event handlers ----
  // Stores the text for the event of that name (ignoring case); another
  // name changes nothing.
  virtual void SetEventHandler(const char *name, const RString &text);
  const RString &GetEventHandler(int32_t event) const;
  // False for an empty handler, else the handler's value as a condition,
  // evaluated in a fresh local space.
  bool ProcessEventHandler(int32_t event);

  // ---- hints ----
  // A plain hint, or a structured one (its node kept; the plain text is
  // then its text); with or without the hint's sound.
  virtual void ShowHint(const RString &text, bool sound);
  virtual void ShowHint(INode *text, bool sound);
  INode *GetStructuredHint() const { return _hintDisplay.GetStructuredText(); }
  void ShowTaskHint(const RString &text, PackedColor color, const RString &icon);
  const RString &GetHint() const { return _hintDisplay.GetText(); }
  bool HintSound() const { return _hintSound; }
  const AutoArray<TaskHint> &GetTaskHints() const { return _taskHintDisplay.GetEntries(); }
  DisplayHint &GetHintDisplay() { return _hintDisplay; }
  DisplayTaskHint &GetTaskHintDisplay() { return _taskHintDisplay; }
  // When the hint was shown (global time, ms).
  int32_t GetHintTime() const { return _hintTime; }
  void SetHintTime(int32_t timeMs) { _hintTime = timeMs; }

  // ---- head-up display (inGameUIDraw.cpp) ----
  void DrawHUD(const Camera *camera, int cameraType) override;
  // The free cursor mark for a camera on an entity without AI (the entity
  // is not used).
  void DrawHUD(const Camera *camera, Entity *entity, int cameraType) override;
  void DrawHUDCameraEffect(const Camera *camera, int cameraType) override;
  // Asks the texture bank for the tank direction's seven pictures (levels 1
  // and 0, priority 100), each that exists.
  void PreloadTankDirectionTextures() override;
  // What the frame reads of the world, gathered once per frame.
  struct HUDFrame {
    AIBrain *brain = nullptr;
    EntityAI *vehicle = nullptr;
    Person *person = nullptr;
    AIGroup *group = nullptr;
    bool isPlayer = false;
    bool mapShown = false;
    // "commanderCanSee", "driverCanSee" or "gunnerCanSee" of the seat.
    int seeFlags = 0;
    bool leadsGroup = false;
    int groupUnits = 0;
    bool cameraEffect = false;
    bool userDialog = false;
    bool paused = false;
    bool clockIndicator = false;
    bool weaponCursorOption = false;
  };
  static constexpr int SeeRadar = 1;
  static constexpr int SeeCompass = 16;
  // The frame from the world's camera; false without a controlling brain or
  // its vehicle.
  bool GatherHUDFrame(HUDFrame &frame) const;
  // The frame's order of pieces over gathered state (steps 2 to 14).
  void DrawHUDFrame(const Camera *camera, int cameraType, const HUDFrame &frame);
  // The high-command bar when it is on, else the unit bar for the leader
  // of more than one unit.
  void DrawGroupBar(const HUDFrame &frame);
  // The hint and the task hint with their fades.
  virtual void DrawHint();
  virtual void DrawTaskHint();
  // The silent connection's warning in the "ConnectionLost" box.
  virtual void DrawConnectionWarning();
  // The drag selection's rectangle in green.
  void DrawDragRectangle(const Camera *camera);

  // The pieces of the head-up display, called in the frame's order; each
  // draws nothing until its piece is built.
  // The orientation panels (inGameUIOrientation.cpp): the tactical display
  // of the player's known targets, the compass, the group direction and the
  // tank direction, with the colour of a part's damage.
  virtual void DrawTacticalDisplay(const Camera *camera, AIBrain *brain);
  // How well the vehicle makes out the target entity (0..1): its sensing.
  virtual float TacticalVisibility(EntityAIFull &vehicle, EntityAI &target) const;
  virtual void DrawCompass(EntityAI *vehicle);
  PackedColor GetTankPartColor(float damage);
  // The unit bar and the high-command bar (inGameUIGroupBars.cpp).
  virtual void DrawUnitBar(AIBrain *brain);
  virtual void DrawHCBar(AIBrain *brain);
  // The number field of one slot: its background, then the number in the
  // colour with its alpha times the factor.
  void DrawUnitNumber(int number, PackedColor color, float slotX, float top, float alpha);
  // The label (its first two characters, trimmed) and the number field of
  // one high-command slot.
  void DrawHCGroupLabel(const RString &label, PackedColor color, bool selected, int index, float slotX, float top);
  // The first group index of the unit bar's page and the focused index (-1
  // none), and the same of the high-command bar's rows; the input handling
  // sets them.
  int unitBarFirst = 0;
  int unitBarFocused = -1;
  int hcBarFirst = 0;
  int hcBarFocused = -1;
  // The unit bar's page as last drawn and when a slot last changed
  // (global time, ms).
  static constexpr int UnitBarSlots = 10;
  const UnitBarSlot &GetUnitBarSlot(int k) const { return _unitBar[k]; }
  int32_t GetUnitBarChangeTime() const { return _unitBarChangeTime; }
  // The command menus open (inGameUIMenus.cpp).
  virtual void DrawMenu();
  // The unit info panels of the shown object's type (inGameUIUnitInfo.cpp).
  virtual void DrawUnitInfo(EntityAI *vehicle);
  struct UnitInfoPanel {
    RString name;
    Ref<DisplayUnitInfo> panel;
    int32_t shownTime = 0;
  };
  const AutoArray<UnitInfoPanel> &GetUnitInfoPanels() const { return _unitInfoPanels; }
  // The blink phase of the low bars, toggled every 500 ms by the step.
  bool blinkState = false;
  // The default action's hint and the list of offered actions
  // (inGameUIActionMenu.cpp).
  virtual void DrawActionMenu(AIBrain *brain);
  virtual void DrawGroupDirection(const Camera *camera, AIGroup *group);
  virtual void DrawTankDirection(const Camera *camera);
  // 1 hides the tank direction; the step sets 0 while the player's vehicle
  // shows it for the camera type (hidden until then).
  float tankDirectionHidden = 1;
  // The group direction's stamp (global time, ms): 120 s before the
  // interface was made, so the panel shows only while "dimmEndTime" is
  // longer than the time since then.
  int32_t groupDirectionTime = 0;
  // ---- world markers (inGameUIMarkers.cpp) ----
  // The markers of the group, its commands and its waypoint; see flag 16
  // (compass) keeps them on whatever the difficulty options say.
  virtual void DrawWorldMarkers(const Camera *camera, bool compass, bool showTactical);
  // One marker with its tactical copy, its edge arrow and its texts.
  void DrawMarker(const MarkerInfo &info);
  // A marker without tactical copy, edge arrow or texts: off the screen it
  // keeps its texture and is only pushed inside.
  void DrawMarkerSimple(const Camera *camera, const Object *object, const Vector3P &position, float sizeValue,
                        Texture *texture, float offsetX, float offsetY, float width, float height, PackedColor color,
                        bool shadow, bool offScreen, bool fadeCentre);
  // The marker of a subgroup's command and of the group's current waypoint.
  void DrawCommandMarker(const Command &command, AIBrain *brain, const Camera *camera, float fade, float markerAlpha,
                         float textAlpha, bool showTactical);
  void DrawWaypointMarker(const Camera *camera, float fade, float markerAlpha, float textAlpha, bool showTactical);
  // The screen point (0..1) of a position relative to the camera; (0, 0)
  // behind the camera. The size value does not change it.
  static Point2DFloat GetMarkerScreenPosition(const Camera &camera, const Vector3P &position, float sizeValue);
  // The marker time stamps (global time, ms) and what the markers write:
  // the healer stamp and the last command id seen.
  int32_t GetLeaderMarkerTime() const { return _unitNoticeTime; }
  int32_t GetTargetMarkerTime() const { return _targetOrderTime; }
  int32_t GetCommandMarkerTime() const { return _commandMarkerTime; }
  int32_t GetJoinMarkerTime() const { return _otherOrderTime; }
  int32_t GetWaypointMarkerTime() const { return _waypointsTime; }
  int32_t GetMeMarkerTime() const { return _meMarkerTime; }
  int32_t GetHealerMarkerTime() const { return _healerMarkerTime; }
  int GetLastCommandId() const { return _lastCommandId; }
  // The command cursor with its lock markers and target texts
  // (inGameUICursor.cpp).
  virtual void DrawCursor(const Camera *camera, AIBrain *brain, bool showTactical);
  // One cursor's mark: its direction from the camera, size (the interface
  // scale, times the weapon's factor for a weapon cursor), textures, the
  // sections its main texture spreads apart in, colour and shadow, the
  // second texture's alpha and its scale (0: not drawn), the target whose
  // texts it writes and the house position (-1 none), and whether the UI is
  // in a command mode.
  struct CursorMark {
    Vector3P direction{0, 0, 1};
    float size = 0.85f;
    Texture *texture = nullptr;
    const AutoArray<WeaponCursorSection> *sections = nullptr;
    float spread = 0;
    Texture *second = nullptr;
    PackedColor color{0xFFFFFFFF};
    bool shadow = true;
    float secondAlpha = 1, secondScale = 0;
    Object *target = nullptr;
    int housePosition = -1;
    bool targetTexts = false;
    bool commandMode = false;
  };
  // Projects the direction and draws the mark (on screen and in the
  // tactical display); 1.
  int DrawCursorMark(const Camera *camera, AIBrain *brain, const CursorMark &mark, bool showTactical);
  // What the command cursor reads of the brain's vehicle, once per frame.
  struct CursorFrame {
    Texture *texture = nullptr, *second = nullptr;
    float size = 0.85f;
    // Outside the command modes the cursor is the weapon's.
    bool weaponMode = true;
    int weapon = -1;
    bool shownByVehicle = true;
    // The weapon cursor's description; without one the alpha factor is 1,
    // the colour the setting's and the shadow on.
    bool described = false;
    float fullSpreadAlpha = 1;
    PackedColor descriptionColor{0xFFFFFFFF};
    bool descriptionShadow = true;
    const AutoArray<WeaponCursorSection> *sections = nullptr;
    bool vehicleColored = false;
    PackedColor vehicleColor{0};
    // The aiming help: the weapon allows it, "AutoAim" is on and the
    // camera is not in the gunner's optics; u the aim on target.
    bool autoAim = false;
    float aimOnTarget = 0;
    float aimingError = 0;
    // Whether a weapon cursor writes the texts of the target under it.
    bool weaponTargetTexts = false;
    // The lock markers: the locked target's direction and lock state, its
    // texts, and the gunner's lock where the commander sees it.
    bool lock = false;
    Vector3P lockDirection{0, 0, 1};
    float lockState = 0;
    Object *lockTarget = nullptr;
    bool gunnerLock = false;
    Vector3P gunnerLockDirection{0, 0, 1};
  };
  void GatherCursorFrame(const Camera *camera, AIBrain *brain, CursorFrame &frame);
  // Steps 3 to 9 of the cursor over gathered state.
  void DrawCursorFrame(const Camera *camera, AIBrain *brain, bool showTactical, const CursorFrame &frame);
  // The text the UI writes beside the cursor for what lies under it, and
  // the house position it offers there (-1 none).
  RString cursorText;
  int cursorHousePosition = -1;
  // The weapon cursor as a marker at the aimed direction.
  struct WeaponCursorMark {
    Texture *texture = nullptr;
    PackedColor color{0};
    bool shadow = true;
    Vector3P direction{0, 0, 1};
    float width = 0.04f;
    float height = 0.0533333f;
  };
  virtual void DrawWeaponCursorMarker(const Camera *camera, const WeaponCursorMark &mark);
  // What decides whether the weapon cursor shows (step 12).
  struct WeaponCursorCheck {
    bool station = false;
    int selected = -1;
    int weaponCount = 0;
    bool muzzle = false;
    bool shownByVehicle = false;
    bool userDialog = false;
    bool radar = false;
    bool weaponCursorOption = false;
  };
  bool ShowsWeaponCursor(const WeaponCursorCheck &check) const;

  // ---- menu text parameters ----
  // The text of the parameter whose name starts at the position, which
  // moves past the name; empty, and the position kept, for an unknown name.
  RString GetMenuParam(const char *&position);
  // The focused unit bar slot and the high-command rows come with the
  // bars; none until then.
  virtual int GetFocusedUnitIndex() const { return unitBarFocused; }
  virtual void ListSelectedHCGroupNumbers(AutoArray<int> &out) const { out.Clear(); }
  virtual int GetFocusedHCGroupNumber() const { return -1; }
  virtual int GetPointedHCGroupNumber() const { return -1; }
  virtual RString GetPointedHCGroupLabel() const { return RString(); }

  // ---- menus and the action offer ----
  // The menu stack (the last on top), the units menu and the console-style
  // units column (either may be absent), how far the menus have hidden (0
  // shown, 1 hidden) and whether they have the focus.
  AutoArray<Ref<Menu>> menuStack;
  Ref<Menu> unitsMenu;
  Ref<Menu> unitsColumn;
  float menuHideProgress = 0;
  bool menuFocused = true;
  UIActionMenu &GetActionMenu() { return _actionMenu; }
  // Draws one menu column with its top left corner (classic layout: its
  // anchor) at (x, y), h high, with the alpha; writes the width drawn.
  // Nothing is drawn, and the width not written, while a text is not
  // ready.
  void DrawMenuColumn(Menu &menu, float x, float y, float &width, float h, float alpha);
  // The units menu and the console-style units column, rebuilt from the
  // player's group and drawn as a column (inGameUIUnitsMenu.cpp); nothing
  // is drawn while the player's unit has no group.
  virtual void DrawUnitsMenu(Menu &menu, float x, float y, float &width, float h, float alpha);
  virtual void DrawUnitsColumn(Menu &menu, float x, float y, float &width, float h, float alpha);
  // The fixed items appended to the units menu (shared by reference), and
  // the flag that makes the next rebuild select the first of them.
  Ref<Menu> fixedUnitsMenu;
  bool unitsMenuSelectFirst = false;
  // The texts of a unit row, a vehicle row (an empty prefix: none; else
  // the prefix and a space lead) and a team row.
  Ref<INode> CreateUnitText(int number, AIBrain *unit);
  Ref<INode> CreateVehicleText(const RString &prefix, EntityAI *vehicle);
  Ref<INode> CreateTeamText(const RString &text, int team);
  // The submenu of the top menu's selected item, loaded and with its
  // states updated, selection -1; null when the item names none. A top
  // menu without items gets selection -1.
  Ref<Menu> GetMenuPreview();
  // The built-in menu of a "#" name (name without the "#"), titled; an
  // empty menu of the full name until the built-in menus come.
  virtual Ref<Menu> CreateBuiltInMenu(const RString &name, INode *title);
  // Sets each item's visible and enabled flags from its "show" and
  // "enable" conditions over menuConditions; an item without a condition
  // keeps its flag, a condition that fails to evaluate clears it.
  void UpdateMenuStates(Menu &menu);
  // The values of the menu conditions, by index of MenuConditionNames().
  float menuConditions[MenuConditionCount] = {};
  // The list of offered actions at the list's fade g, the current entry
  // at the index.
  void DrawActionList(float g, int current);
  // Measuring and drawing of the menu and action texts; the drawing sets
  // the colour and, when given, the shadow colour on the text first.
  virtual bool IsMenuTextReady(INode *text, float size) const;
  virtual float MenuTextWidth(INode *text, float size, StructuredTextFormatter *formatter) const;
  // The text's height laid out in a box of 2000 by 2000 pixels.
  virtual float MenuTextHeight(INode *text, float size) const;
  virtual void DrawMenuText(INode *text, const Rect2D &rect, float size, float alpha, PackedColor color,
                            const PackedColor *shadow, StructuredTextFormatter *formatter);

  // ---- the state the frame reads ----
  bool showUnitInfo = true;
  bool showTacticalDisplay = true;
  bool showTankDirection = true;
  bool showMenu = true;
  bool showGroupInfo = true;
  bool showHCBar = false;
  // Cursor mode words; 2 to 12 are command modes.
  int mode = 0;
  int modeSecond = 0;
  static bool IsCommandMode(int value) { return value >= 2 && value <= 12; }
  int32_t cursorShowUntil = 0;
  bool dragSelecting = false;
  Vector3P dragStart{0, 0, 1};
  Vector3P dragEnd{0, 0, 1};
  float hintTop = 0;
  int quickMenuCount = 0;
  // The cursor's direction in world space.
  virtual Vector3P GetCursorDirection() const { return cursorDirection; }
  Vector3P cursorDirection{0, 0, 1};
  // The settings of "CfgInGameUI" the frame reads, loaded on first use.
  struct HUDSettings {
    bool loaded = false;
    bool xboxStyle = false;
    Rect2D connectionBox;
    Ref<Font> connectionFont;
    float connectionSize = 0;
    PackedColor connectionColor{0xFFFFFFFF};
    float hintDimmStart = 0, hintDimmEnd = 0;
    float taskDimmStart = 0, taskDimShow = 0, taskDimmEnd = 0;
    float playerInfoTop = 0;
    PackedColor colorText{0xFFFFFFFF};
    PackedColor cursorColor{0xFFFFFFFF};
    RString tankImages[7];
    // "Menu" and the colours around it.
    struct MenuLook {
      float unfocusAlpha = 1;
      PackedColor background{0}, captionBackground{0}, captionText{0xFFFFFFFF};
      float x = 0, top = 0, height = 0, left2 = 0, top2 = 0, width2 = 0, height2 = 0;
      float widthMin = 0, widthMax = 1;
      int align = 0, hide = 0;
      PackedColor checked{0xFFFFFFFF}, enabled{0xFFFFFFFF}, disabled{0xFF808080}, selected{0},
          selectedText{0xFFFFFFFF};
      Ref<Font> font;
      float size = 0;
    } menu;
    // "DefaultAction" (the hint) and "Actions" (the list).
    struct ActionLook {
      bool showHint = false, showNext = false, showLine = false;
      Ref<Font> hintFont, nextFont;
      float hintSize = 0, nextSize = 0;
      PackedColor hintColor{0xFFFFFFFF};
      float offsetX = 0, offsetY = 0, relativeToCursor = 0, hotspotX = 0, hotspotY = 0;
      Ref<Texture> hintBackground;
      // 5 (right and bottom) when "Actions" has no "align".
      int align = 5;
      float x = 0, y = 0;
      int rows = 0;
      Ref<Font> font;
      float size = 0;
      PackedColor text{0xFFFFFFFF}, select{0xFFFFFFFF}, background{0}, backgroundSelected{0};
      Ref<Texture> listBackground, arrowUp, arrowDown;
      bool underlineSelected = false;
      float arrowWidth = 0, arrowHeight = 0;
    } actions;
    GroupBarLook bar;
    MarkerLook markers;
    UnitInfoLook unitInfo;
    OrientationLook orientation;
  };
  const HUDSettings &Settings();
  // The menu and action settings of "CfgInGameUI" (inGameUIMenus.cpp).
  static void ReadMenuSettings(const ParamEntry &ui, HUDSettings &settings);
  void ReloadSettings() { _settings.loaded = false; }

  // ---- commanding menu ----
  // Opens the commanding menu of the name; an empty name closes it. The
  // menu shown is known by name until the menus come.
  virtual void ShowCommandingMenu(const RString &name) { _commandingMenu = name; }
  // The name of the menu shown; empty while none is.
  const RString &GetCommandingMenu() const { return _commandingMenu; }

  // ---- switches and looks ----
  // Stores the high-command mode, then runs the script handler of the
  // command mode's change (the script layer installs the runner; none runs
  // nothing). Returns the runner installed before.
  virtual void SetHighCommandMode(bool on);
  using CommandModeChangedRunner = void (*)();
  static CommandModeChangedRunner SetCommandModeChangedRunner(CommandModeChangedRunner runner);
  // Whether the interface keeps the keys for itself: never here.
  virtual bool CapturesKeys() const { return false; }
  bool showHUD = true;
  bool showCursors = true;
  // The head-up display's six element switches (unit information, tactical
  // display, compass, menus, group information, hints), which a mission's
  // "showHUD" sets; the mission's set-up then turns the whole display
  // (showHUD) on.
  static constexpr int HUDElementCount = 6;
  bool hudElements[HUDElementCount] = {true, true, true, true, true, true};
  void SetMissionHUD(bool shown) {
    for (bool &element : hudElements) element = shown;
    showHUD = true;
  }
  // The seven panels' display timers start again (each panel is shown for
  // its time from now); counted until the panels keep their timers.
  virtual void RestartPanelTimers() { ++_panelTimerRestarts; }
  int GetPanelTimerRestarts() const { return _panelTimerRestarts; }
  bool highCommandMode = false;
  bool groupIconsOnMap = false;
  bool groupIconsShown = false;
  bool groupIconsSelectable = false;
  RString hitIndicatorTexture;
  PackedColor hitIndicatorColor{0};
  RString tagTexture;
  PackedColor enemyColor{0};
  PackedColor neutralColor{0};
  PackedColor friendlyColor{0};

private:
  int _panelTimerRestarts = 0;
  RString _commandingMenu;
  int32_t _fireTargetChanges = 0;
  LLink<Target> _lockedTarget;
  SoftLink<Object> _cursorTarget;
  int32_t _weaponChoices = 0;
  int32_t _weaponsChanges = 0;
  int32_t _binocularUses = 0;
  SoftLink<EntityAI> _binocularUser;
  SoftLink<EntityAI> _weaponChoiceFor;
  SoftLink<EntityAI> _weaponsChangedFor;
  SoftLink<EntityAI> _camera;
  Vector3P _cameraPosition{0, 0, 0};
  int32_t _cameraPositionNotices = 0;
  SoftLink<EntityAI> _changedVehicle;
  int32_t _vehicleChanges = 0;
  int32_t _targetOrderTime = 0;
  int32_t _mainOrderTime = 0;
  int32_t _otherOrderTime = 0;
  int32_t _waypointsTime = 0;
  int32_t _unitNoticeTime = 0;
  int32_t _commandMarkerTime = 0;
  int32_t _meMarkerTime = 0;
  int32_t _healerMarkerTime = 0;
  int _lastCommandId = -1;
  LLink<AIBrain> _player;
  AutoArray<LLink<AIBrain>> _selected;
  AutoArray<int32_t> _selectedTimes;
  AutoArray<LLink<AIBrain>> _teams[TeamCount];
  RString _handlers[UIEventCount];
  DisplayHint _hintDisplay;
  int32_t _hintTime = 0;
  bool _hintSound = false;
  DisplayTaskHint _taskHintDisplay;
  HUDSettings _settings;
  UnitBarSlot _unitBar[UnitBarSlots];
  bool _unitBarChanged = false;
  int32_t _unitBarChangeTime = 0;
  UIActionMenu _actionMenu;
  AutoArray<UnitInfoPanel> _unitInfoPanels;
  AutoArray<InGameUITrackedEntry> _trackedEntries;
};

// The menu texts' parameters answered by the in-game interface.
class ProcessMenuParams final : public StructuredTextFormatter {
public:
  explicit ProcessMenuParams(InGameUI &ui) : _ui(ui) {}
  RString Expand(const char *&position) override { return ProcessParam(position); }
  RString ProcessParam(const char *&position) { return _ui.GetMenuParam(position); }

private:
  InGameUI &_ui;
};

// A filled rectangle of the menu and action drawing in 2D-area units (pixels rounded), textured or not.
void MenuFilledBox(Texture *texture, PackedColor color, float x, float y, float w, float h);

// One cursor texture at a pixel rectangle in the colour, its shadow first
// when asked: whole without sections or at spread 0, else section by section,
// each moved by spread times its offset in pixels.
void DrawCursorTexture(Texture *texture, PackedColor color, bool shadow, float x, float y, float w, float h,
                       const AutoArray<WeaponCursorSection> *sections, float spread);
