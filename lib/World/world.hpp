#pragma once
// The world, in the least form the configuration helpers, scripts, world
// objects and the landscape need: its current user-interface display, the
// root of the chain of open displays, the running script VMs, the mission's
// namespace of global variables, the search for an object by its identity,
// the wind, the view distances, the entity lists with their move-out and
// delete pass, the out-vehicle list, the frames that follow vehicles, the
// land squares in use, the class check of the creators, the default entity
// type, the frame number and the test of which world entries the landscape
// collects. The world simulation fills it in.

#include <cfloat>
#include <cstdint>
#include <memory>
#include <utility>

#include "El/Evaluator/scriptVM.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/dataSignatures.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/refArray.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Types/softLinks.hpp"
#include "El/ParamFile/paramEntryCtx.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/AI/aiSync.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/Mission/locations.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/networkObject.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/progressDisplay.hpp"
#include "lib/Ui/titleEffects.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/airport.hpp"
#include "lib/World/cameraEffect.hpp"
#include "lib/World/entityList.hpp"
#include "lib/World/fsmScriptedMission.hpp"
#include "lib/World/sensorList.hpp"
#include "lib/World/soundSystem.hpp"
#include "lib/World/worldConfigTables.hpp"
#include "lib/World/worldLineScript.hpp"

class Object;
class ObjectId;
struct EnumNameEntry;
class GameDataNamespace;
class EntityType;
class EntityAIType;
class AttachedOnVehicle;
class AIThinkList;
class AIBrain;
class Entity;
class Skeleton;
class Progress;
class Clock;
class ObjectViewer;

namespace WorldSource {
// Source position of the world's assertions.
constexpr const char *File = "lib/world";
constexpr int OutVehicleLine = 6120;
constexpr const char *OutVehicleExpression = "vehicle->RefCounter()==0 || _outVehicles.Find(vehicle)<0";
constexpr int AddVehicleLine = 6070;
constexpr const char *AddVehicleExpression = "vehicle->RefCounter()==0 || !_vehicles.IsPresent(vehicle)";
constexpr int RemoveOutVehicleLine = 6131;
constexpr const char *RemoveOutVehicleExpression = "_outVehicles.Find(vehicle)>=0";
constexpr int VehiclePresentLine = 6150;
constexpr const char *VehiclePresentExpression = "_vehicles.IsPresent(vehicle)";
constexpr int MoveOutLine = 6180;
constexpr const char *MoveOutExpression = "vehicle->IsMoveOutInProgress()";
constexpr int RedistributeLine = 6230;
constexpr const char *RedistributeExpression = "!list.IsMoveOutOrDeletePending()";
constexpr int SerializationLine = 7210;
constexpr int ViewerPreviewLine = 10251;
constexpr const char *ViewerPreviewMessage = "Vehicle preview not supported";
} // namespace WorldSource

// One smoke cloud of the world: where it is, how far it reaches and how
// dense it is (its magnitude dims a view line through it).
struct WorldCloud {
  Vector3P position{0, 0, 0};
  float radius = 0;
  float density = 0;
};

class Entity;
class Engine;
class Speaker;
class Transport;
class AmbLifeManager;
class IEnvSoundManager;

class World;
// The ambient life from "CfgWorlds" >> the current world's name >>
// "Ambient"; nothing without that class.
void RebuildAmbientLife(World &world);

// The rectangle of land squares the world keeps loaded for the mission, with
// the most squares it keeps and the priority it asks with.
using LockedLandRegion = ObjectListRectLock;

// An init statement of a vehicle, run with the vehicle as "this" when the
// world processes the statements and sent to the other machines as the
// message "VehicleInit". The link keeps the vehicle locked while stored.
class VehicleInitMessage : public NetworkSimpleObject {
public:
  VehicleInitMessage() = default;
  VehicleInitMessage(Object *vehicle, const RString &init) : _vehicle(vehicle), _init(init) {}
  int32_t GetNMType(int32_t messageClass) const override;
  // Sending writes the vehicle's network id and the statement into the
  // message; receiving takes the statement and the entity of the id among
  // the endpoint's objects (none for an id of no entity). A data object of
  // another class reports its check line and moves nothing (TMBadMessage).
  // The statement is script text from the sending peer.
  int32_t TransferMsg(NetworkMessageContext &context) override;
  // The vehicle; null once it was deleted.
  Object *GetVehicle() const { return _vehicle.GetLink(); }
  const RString &GetInit() const { return _init; }

private:
  SoftLink<Object> _vehicle;
  RString _init;
};

// The links of the entities that change the wind near the camera.
using WindEntityLinks = AutoArray<SoftLink<Entity>>;

class World {
public:
  // The limits of GetViewDistanceLimits.
  static constexpr float MinViewDistance = 200.0f, MaxViewDistance = 15000.0f;
  // The values the world's locked land region is made with.
  static constexpr int LockedRegionSquares = 100, LockedRegionPriority = 5;
  // The per-mission time limits while none is set.
  static constexpr float NoTimeLimit = 1e10f;
  static constexpr int NTimeLimits = 4;

  // The engine the scene draws with (may be null) and whether this world is
  // a viewer's.
  explicit World(Engine *engine = nullptr, bool viewerWorld = false);
  World(const World &) = delete;
  World &operator=(const World &) = delete;
  // Clear, then the landscape goes back to "CfgWorlds" >> "DefaultWorld".
  virtual ~World();

  // ---- life cycle ----
  // Empties the mission: effects (kept while the loading screen is up),
  // scripts, the sensor matrix, the mission's variables, the AI's mission
  // tables, every entity list (the entities of the vehicles, animals, slow
  // and very slow lists are asked to CleanUp first) and the side centres
  // (east, west, civilian, guerrila, logic).
  void Clear();
  // A fresh game state: centres for sides 0, 1, 2, 3 and 7 (with a
  // landscape), the clock at 8:00 on day 130 of 1985, time acceleration 1,
  // the internal camera, Glob.time 0 (kept while a save loads) and the
  // mission variables "cheat0" to "cheat9" false.
  void InitGeneral();
  void Reset() {
    Clear();
    InitGeneral();
  }
  // Reset, then the landscape resets its objects and takes the "Sounds"
  // class of the current world, the sound scene is reset and the ambient
  // life releases its areas.
  void ResetWorld();
  // Made ready for a new mission, and the current mission's run-time state
  // ended: the mission session calls them when it switches the campaign or
  // the mission. Each runs the hook installed for it (null: nothing) until
  // the world gives them bodies of their own.
  void ResetForMission();
  void CleanUpMission();
  using MissionSwitchHook = void (*)(World &world);
  static MissionSwitchHook ResetForMissionHook;
  static MissionSwitchHook CleanUpMissionHook;
  // The multiplayer session ended for the user, with the text that says
  // why; kept for the displays that show it.
  void OnSessionLost(const RString &text) { _sessionLostText = text; }
  const RString &GetSessionLostText() const { return _sessionLostText; }
  // The multiplayer client's data-signature check passed for one item (its
  // index), or for all of them after the full check (-1). Nothing here
  // keeps the result yet.
  virtual void DataSignatureChecked(int32_t index) {}
  Engine *GetEngine() const { return _engine; }
  // The class of "CfgWorlds" whose world is loaded; empty before the first.
  const RString &GetCurrentWorldName() const { return _currentWorldName; }
  void SetCurrentWorldName(const RString &name) { _currentWorldName = name; }
  AmbLifeManager &AmbLife() { return *_ambLife; }
  // The environment sounds of the loaded world; null before a world load,
  // which replaces them with those of its "EnvSounds".
  IEnvSoundManager *GetEnvSoundManager() const { return _envSoundManager.get(); }
  void SetEnvSoundManager(std::unique_ptr<IEnvSoundManager> manager);
  LockedLandRegion &GetLockedLandRegion() { return *_lockedLandRegion; }
  // The cut effects, one per layer (Clear releases them with the title
  // effect).
  AutoArray<Ref<TitleEffect>> &CutEffects() { return _cutEffects; }
  // The briefing sounds the commands onBriefingPlan, onBriefingNotes,
  // onBriefingGroup and onBriefingTeamSwitch set.
  enum BriefingSound { BriefingPlan, BriefingNotes, BriefingGroup, BriefingTeamSwitch, NBriefingSounds };
  RString _briefingSounds[NBriefingSounds];
  // The mission's global event handlers (code, empty for none), set by the
  // commands of their names; the map click also keeps its argument.
  enum GlobalHandler {
    HandlerMapSingleClick,
    HandlerHCGroupSelectionChanged,
    HandlerCommandModeChanged,
    HandlerPlayerConnected,
    HandlerPlayerDisconnected,
    HandlerTeamSwitch,
    HandlerPreloadStarted,
    HandlerPreloadFinished,
    HandlerGroupIconClick,
    HandlerGroupIconOverEnter,
    HandlerGroupIconOverLeave,
    NGlobalHandlers
  };
  RString _globalHandlers[NGlobalHandlers];
  GameValue _mapSingleClickArgument;
  // The per-mission time limits, in seconds.
  float _timeLimits[NTimeLimits] = {NoTimeLimit, NoTimeLimit, NoTimeLimit, NoTimeLimit};
  // The units the player may switch to and the mission's locations.
  AutoArray<Ref<AIBrain>> &SwitchableUnits() { return _switchableUnits; }
  // Appends the unit and answers its index; -1 for null or a unit already
  // listed (worldInits.cpp).
  int AddSwitchableUnit(AIBrain *unit);
  // Whether the unit was listed (and is now removed); false for null.
  bool RemoveSwitchableUnit(AIBrain *unit);
  // ---- the vehicles' init statements (worldInits.cpp) ----
  // Appends the statement for the vehicle; they run in the order set.
  void SetVehicleInit(Object *vehicle, const RString &statement);
  // Removes every statement set for the vehicle.
  void ClearVehicleInit(Object *vehicle);
  const AutoArray<VehicleInitMessage> &VehicleInits() const { return _vehicleInits; }
  // The locations scripts made, in the order they were added.
  const RefArray<DynamicLocation> &Locations() const { return _locations; }
  // Appends a location not yet listed and answers its index; -1 for null or
  // one already listed.
  int AddLocation(DynamicLocation *location);
  // Removes the location (closing the gap); false when it was not listed.
  bool RemoveLocation(const Location *location);
  // Numbers every listed location -(index + 1), as saves name them.
  void NumberLocations();
  // The two mini maps of the head-up display; none until a mission makes
  // them.
  Display *GetMiniMap() const { return _miniMap.GetRef(); }
  Display *GetMiniMapSmall() const { return _miniMapSmall.GetRef(); }
  void SetMiniMaps(Display *map, Display *small) {
    _miniMap = map;
    _miniMapSmall = small;
  }
  // Shows or hides the map (worldDisplays.cpp) and answers whether it
  // counted as shown before; asking for the current state changes nothing.
  // Hiding it in a network game leaves _showMap set until the frame step
  // finishes the closing at _mapCloseDeadline.
  bool ShowMap(bool show);
  // Whether the game runs without a network session (the network
  // manager's client state is 0).
  bool IsSinglePlayer() const;
  // The show-map flag set and the main map display made.
  bool IsMapShown() const { return _showMap && _map; }
  // The main map display; none until a mission makes it.
  Display *GetMainMapDisplay() const { return _map.GetRef(); }
  // _showMap set with no closing pending: the in-game map counts as shown,
  // and only then do its keypad keys scroll it.
  bool MapCountsAsShown() const { return _showMap && _mapCloseDeadline == 0; }
  // Whether the maps leave out the lines that follow their cursor (off by
  // default).
  bool AreMapCursorLinesHidden() const { return _hideMapCursorLines; }
  void SetMapCursorLinesHidden(bool hidden) { _hideMapCursorLines = hidden; }
  bool _showHUDPending = false;
  // The world's global radio channel ("RadioChannels" >> "GlobalChannel")
  // and its own speaker (the first voice of "CfgVoice"; null without one).
  RadioChannel *GetRadio() const { return _radio.GetRef(); }
  Speaker *GetSpeaker() const { return _speaker; }
  // Whether a saved game is being transferred.
  bool IsSerializing() const { return _serializing; }
  void SetSerializing(bool serializing) { _serializing = serializing; }
  bool IsSavingEnabled() const { return _savingEnabled; }
  int32_t GetNextFSMId() const { return _nextFSMId; }
  int32_t GetExposureUpdateStart() const { return _exposureUpdateStart; }
  float GetLongitude() const { return _longitude; }
  int GetCameraType() const { return _camTypeMain; }
  // The camera types: 0 internal, 1 gunner, 2 external, 3 group. Setting
  // one ends any transition (worldCamera.cpp).
  enum CameraTypeValue { CamInternal = 0, CamGunner = 1, CamExternal = 2, CamGroup = 3 };
  void SetCameraType(int type);
  bool IsTeamSwitchEnabled() const { return _teamSwitchEnabled; }
  void SetTeamSwitchEnabled(bool enabled) { _teamSwitchEnabled = enabled; }
  // Set once the player has been switched to another unit.
  bool IsTeamSwitched() const { return _teamSwitched; }
  void SetTeamSwitched(bool switched) { _teamSwitched = switched; }
  // The simulation and input gates the frame step asks (worldDisplays.cpp);
  // the simulation gate is virtual so that a world that pauses can close
  // it.
  virtual bool IsSimulationEnabled() const;
  bool IsUserInputEnabled() const;
  // Whether the scene may be preloaded in the background and drawn: both
  // in viewer mode; otherwise only while the displays over the scene let it
  // be seen (worldDisplays.cpp).
  bool IsBackgroundPreloadEnabled() const;
  bool IsSceneDrawEnabled() const;
  // The flag fixed at construction that keeps the background preload off
  // (false; tests set it).
  void SetNoPreload(bool noPreload) { _noPreload = noPreload; }

  // The object of an identity through a locked link: none for 0, the
  // landscape's link for a map object, else the first entity of that
  // identity in _vehicles, _animals, _slowVehicles, _verySlowVehicles,
  // _fastVehicles, then _outVehicles. An entity identity that matches
  // nothing is reported ("Id %s not found") and gives a null link.
  virtual SoftLink<Object> FindObject(const ObjectId &id);

  // ---- preloaded entity types (world.cpp) ----
  // Keeps the type's model loaded with the load style.
  void AddPreloadedType(EntityType *type, int loadStyle);
  // The preloaded type of that name (as the type spells it, case
  // ignored); null when none is kept.
  EntityType *FindPreloadedType(const char *name) const;

  // ---- airports (worldAirports.cpp) ----
  // Reads the airports again: the world's own class (airport 0), then each
  // class inside its "SecondaryAirports"; none without a class.
  void LoadAirports(const ParamEntryPtr &worldClass);
  int GetAirportCount() const { return _airports.Size(); }
  // 4 for an id out of range; setting one out of range does nothing.
  int GetAirportSide(int id) const;
  void SetAirportSide(int id, int side);
  // The touchdown point and approach direction for a plane of the side,
  // whose position and direction come in through the same arguments: side
  // 4 takes the best airport of all; else a valid id that airport, and an
  // invalid id the best airport not hostile to the side, or the best of
  // all when every one is. False, with the arguments as they came, when
  // the world has no airports.
  bool GetILS(Vector3P &position, Vector3P &direction, int side, int id) const;
  // The airport with the lowest score among those the filter accepts
  // (all without a filter), the lower id on equal scores; -1 for none.
  // score = distance to the touchdown point + 4 x distance to the
  // approach line + 2000 x (1 - c), c the cosine between the plane's
  // direction and the reversed approach.
  int FindBestAirport(const Vector3P &position, const Vector3P &direction,
                      const std::function<bool(int id)> &filter = {}) const;
  // The airport whose runway lies nearest (the lower id on equal
  // distances); index is written only when that runway is nearer than
  // 200 m. 0 without airports.
  int FindNearestAirport(const Vector3P &point, int *index = nullptr) const;
  // The taxi paths of the nearest airport; empty without airports.
  const AutoArray<Vector3P> &GetTaxiInPath(const Vector3P &point, int *index = nullptr) const;
  const AutoArray<Vector3P> &GetTaxiOffPath(const Vector3P &point, int *index = nullptr) const;
  // The runway and taxiway corners of an airport (Airport::GetQuads); all
  // zero for an id out of range.
  void GetAirportQuads(int id, Vector3P (&runway)[4], Vector3P (&taxiway)[4]) const;
  // The wind at a position: the weather's wind passed through each of the
  // world's wind sources; none without a landscape.
  virtual Vector3P GetWind(const Vector3P &position) const;

  // The object the camera is attached to; none in this world.
  virtual Object *GetCameraLinkedObject() const { return nullptr; }
  // The current view mode: 0 for an outside view, any other value for a
  // view from inside a vehicle.
  virtual int GetViewMode() const { return 0; }
  // The distance along the ray from start along direction (within minimum
  // .. maximum) to the vehicle the camera sits in; the maximum when the
  // camera is not inside one or the ray does not meet it.
  virtual float IntersectCameraVehicle(const Vector3P &start, const Vector3P &direction, float minimum,
                                       float maximum) const {
    return maximum;
  }

  // The person the local player controls; null when there is none.
  virtual Object *GetRealPlayer() const;
  void SetRealPlayer(Object *person);
  // The entity the local player controls (the vehicle it drives, say);
  // null when there is none.
  virtual Object *GetPlayerOn() const;
  void SetPlayerOn(Object *entity);
  // Whether the local player controls the entity it is on (the fire tests
  // of crew positions apply their camera rule only then).
  bool IsPlayerControl() const { return _playerControl; }
  // Whether the player steers the entity it is on by hand.
  bool IsPlayerManual() const { return _playerManual; }
  void SetPlayerManual(bool manual) { _playerManual = manual; }
  void SetPlayerControl(bool on) { _playerControl = on; }
  // The second control flag: the player drives by the alternative input.
  bool IsPlayerControlAlt() const { return _playerControlAlt; }
  void SetPlayerControlAlt(bool on) { _playerControlAlt = on; }
  // The camera type while a camera switch is blended: the new type once the
  // transition is past its middle, else the old one (0 internal, 1 gunner
  // optics, 2 external, 3 group).
  virtual int GetCameraTypeBlended() const { return _camTypeTransition > 0.5f ? _camTypeNew : _camTypeOld; }
  // Sets every camera-type member to the type, with no transition.
  void SetCameraTypeBlended(int type) { SetCameraType(type); }
  // A camera switch in progress: from the old type to the new one, the
  // blend factor (0..1) how far it came.
  void SetCameraTypesBlended(int oldType, int newType, float transition) {
    _camTypeOld = oldType;
    _camTypeNew = newType;
    _camTypeTransition = transition;
  }

  // The namespace of the mission's global variables.
  GameDataNamespace *GetMissionNamespace() const { return _missionNamespace; }

  // Null when no display is open.
  AbstractOptionsUI *GetOptions() const { return _options.GetRef(); }
  void SetOptions(AbstractOptionsUI *options) { _options = options; }

  // ---- scripts held by the world (worldScripts.cpp) ----
  // Every running script that no single entity holds: line scripts, script
  // VMs and the mission's state machines. Each entry keeps the seconds it
  // has waited since its last run; the step runs the longest waiting first.
  // A finished line script or VM stays listed with a null pointer until the
  // next step purges it, so that indices held during a step stay valid.
  struct ScriptEntry {
    Ref<WorldLineScript> script;
    float wait = 0;
  };
  struct ScriptVMEntry {
    Ref<ScriptVM> vm;
    float wait = 0;
  };
  struct FSMEntry {
    std::unique_ptr<FSMScriptedMission> fsm; // owned
    float wait = 0;
  };

  // Appends a script VM. With runNow it is loaded and run once (time step
  // 0, 3 ms), and its entry goes again when that run finishes it.
  void AddScriptVM(ScriptVM *vm, bool runNow);
  // Appends a line script. With runNow it is loaded and takes its first
  // step at once, and its entry goes again when that step ends it.
  void AddScript(WorldLineScript *script, bool runNow);
  // Appends a mission state machine; the world owns it from then on.
  void AddFSM(FSMScriptedMission *fsm);
  // The first live machine of that identity; null for identities of 0 or
  // less and when none has it.
  FSMScriptedMission *GetFSM(int32_t id) const;
  // The identity the next mission machine gets; each call hands out a new
  // one, and 0 (no identity) once the largest has been reached.
  int32_t TakeNextFSMId() { return _nextFSMId < INT32_MAX ? _nextFSMId++ : 0; }
  // A player script (killed, respawn, team switch...): the running one
  // runs its exit handling first, then the new one starts at once.
  void StartScript(WorldLineScript *script);
  // The live player script runs its exit handling (its sub-scripts too) and
  // is no longer the player script; it stays listed until it finishes.
  void TerminatePlayerScript();
  WorldLineScript *GetPlayerScript() const { return _playerScript.GetLink(); }
  // A listed script ends now: the debugger hears of it and the entry goes.
  // During a script step only its pointer is cleared (the purge of the next
  // step deletes it), so the step's indices stay valid.
  void TerminateScript(WorldLineScript *script);
  // The per-frame step: every listed script, VM and machine gets its wait
  // raised by deltaT; then they run, longest waiting first, until the
  // budget (seconds) is spent; at least one runs. A call made while a step
  // runs (a script's command reaching a UI handler) returns at once.
  void SimulateScripts(float deltaT, float timeLimit);
  bool IsSimulatingScripts() const { return _simulatingScripts; }
  // The records of the step's order list kept without a heap allocation.
  static constexpr int ScriptOrderLocalSize = 128;
  // The least slice a VM gets in a step, in seconds.
  static constexpr float MinScriptVMSlice = 0.0005f;

  int GetScriptVMCount() const { return _scriptVMs.Size(); }
  // The index of a VM in the list; -1 when it is not there (or null).
  int FindScriptVM(const ScriptVM *vm) const;
  // The VM at an index; null outside the list and for a finished entry.
  ScriptVM *GetScriptVM(int index) const {
    return index >= 0 && index < _scriptVMs.Size() ? _scriptVMs[index].vm.GetRef() : nullptr;
  }
  float GetScriptVMWait(int index) const {
    return index >= 0 && index < _scriptVMs.Size() ? _scriptVMs[index].wait : 0.0f;
  }
  int GetScriptCount() const { return _scripts.Size(); }
  // The line script at an index; null outside the list and for a finished
  // entry.
  WorldLineScript *GetScript(int index) const {
    return index >= 0 && index < _scripts.Size() ? _scripts[index].script.GetRef() : nullptr;
  }
  float GetScriptWait(int index) const {
    return index >= 0 && index < _scripts.Size() ? _scripts[index].wait : 0.0f;
  }
  // The waits a saved game restores; nothing outside the lists.
  void SetScriptWait(int index, float wait) {
    if (index >= 0 && index < _scripts.Size()) _scripts[index].wait = wait;
  }
  void SetScriptVMWait(int index, float wait) {
    if (index >= 0 && index < _scriptVMs.Size()) _scriptVMs[index].wait = wait;
  }
  void SetFSMWait(int index, float wait) {
    if (index >= 0 && index < _FSMs.Size()) _FSMs[index].wait = wait;
  }
  int GetFSMCount() const { return _FSMs.Size(); }
  FSMScriptedMission *GetFSMAt(int index) const {
    return index >= 0 && index < _FSMs.Size() ? _FSMs[index].fsm.get() : nullptr;
  }

  // The current user dialog (the display scripts open): the topmost entry
  // of _userDialogs; null when none is open. Installing one fails (false)
  // while another is open; the world owns it from then on.
  Display *GetUserDialog() const;
  bool SetUserDialog(Display *display);
  // Destroys the current user dialog, if any.
  void DestroyUserDialog();
  // Opens the gear display of the unit on the vehicle's supply as the user
  // dialog (refused while another is open).
  virtual void OpenGearDisplay(AIBrain *unit, EntityAI *vehicle);

  // ---- the world's other displays (worldDisplays.cpp) ----
  // Each is owned by the world and empty until the interface opens it; the
  // world's destruction deletes them. The further open displays (dialogs
  // scripts open), topmost last, each with its flag (kept, not read) and
  // its priority (ascending; AddDisplay keeps the order).
  struct UserDialogEntry {
    Ref<Display> display;
    bool flag = false;
    float priority = 0;
  };
  AutoArray<UserDialogEntry> _userDialogs;
  // A display the gates ask before the user dialogs (the gear display), the
  // main display of the mission or the main menu, the chat line, the
  // voice-chat display, a message box that blocks the simulation, the map
  // and the chat channel notice.
  Ref<Display> _dialog, _mainDisplay, _chatLine, _voiceChat, _messageBox, _map, _channelDisplay;
  // The loading screen a script started; null while none is shown.
  Ref<ProgressDisplay> _loadingScreen;
  // True while the main display lets the world simulate (false: it blocks)
  // and, for holding, also while the gate is closed.
  bool IsMainDisplayBlocking() const;
  bool IsMainDisplayHolding() const;
  // The first user dialog of the identifier; null for none.
  Display *FindUserDialog(int32_t idd) const;
  // Each destroys its display when there is one (the member is cleared
  // first, so a display that asks the world as it goes finds it gone). The
  // main display's end also resets the engine's frame history and the
  // performance counters; closing the user dialogs destroys the map and the
  // two mini maps and hides the GPS. The exit code is not read.
  void DestroyMainDisplay(int exitCode);
  void CloseUserDialogs(int exitCode);
  void DestroyChatLine(int exitCode);
  void DestroyVoiceChat(int exitCode);
  // The small progress display shown while the world waits; its coming and
  // going is counted in GOpenInteractiveDisplays.
  void SetNotFreezeDisplay(ProgressDisplay *display);
  ProgressDisplay *GetNotFreezeDisplay() const { return _notFreezeDisplay.GetRef(); }

  // Creation on demand (each keeps an existing display unless said). The
  // main menu and the dedicated server's display replace the main display
  // and reset the engine's frame timing; SetMainDisplay destroys the old
  // one. The map display is refreshed when it exists. The message boxes go
  // into _messageBox; the user-file one only while none is open and a
  // notice waits, showing the first queued notice. The mini maps replace
  // any previous pair, control 101 of each marked as a mini map.
  void CreateDedicatedServerDisplay();
  void CreateMainDisplay();
  void SetMainDisplay(Display *display);
  // Obsolete: reports so and creates nothing.
  void CreateMainDisplayFromResource();
  void CreateChatLine();
  void CreateVoiceChat();
  void CreateMap();
  void CreateControllerRemovedMessage();
  void CreateSaveErrorMessage();
  void CreateNetworkDisconnectedMessage();
  void CreateUserFileErrorMessage();
  void CreateMiniMaps();
  // Deletes the radio-channel display and notes the interface time: the
  // step shows the display again, with the channel of now, for
  // ChannelNoticeMs from then.
  void DestroyChat();
  int32_t GetLastChannelChange() const { return _lastChannelChange; }
  // The chat channel changed: the radio-channel and voice-chat displays
  // show it (ResetHUD) and the radio-channel display starts over.
  void OnChatChannelChanged();

  // Keyboard and text input, offered to the displays in priority order:
  // nothing while scripts disable the input; an open message box alone;
  // the voice chat, the chat line, the user dialogs; unless the main
  // display blocks, the dialog or else the shown map; last the main
  // display. Each answers whether a display took the event.
  bool OnKeyDown(int32_t key);
  bool OnKeyUp(int32_t key);
  bool OnChar(uint32_t character, uint32_t repeat, uint32_t flags);
  bool OnIMEChar(uint32_t character, uint32_t repeat, uint32_t flags);
  bool OnIMEComposition(uint32_t character, uint32_t repeat, uint32_t flags);

  // The notices of user files that could not be read. Adding one that was
  // shown and remembered does nothing with skipRemembered set, else takes
  // the remembered message; an empty message becomes folder + file; a
  // folder and file already queued (ASCII case ignored) are not queued
  // again. Dropping removes the first queued notice, remembered first when
  // asked; nothing when none is queued.
  void AddUserFileError(const RString &folder, const RString &file, const RString &message,
                        bool skipRemembered = false, uint8_t flag = 0);
  void DropUserFileError(bool remember);
  // A user-file notice without a parent closed: the world goes on with its
  // pending user files, the file ignored or not. The world keeps no pending
  // user files yet: nothing happens.
  virtual void ContinueUserFiles(bool ignored) {}
  // Hands the loading screen the progress (0..1) as a share of
  // LoadingScreenTotal, rounded half to even in single precision (NaN: 0),
  // with the application time; nothing without a loading screen.
  static constexpr int32_t LoadingScreenTotal = 10000;
  void UpdateLoadingScreen(float progress);

  // ---- the head-up display (worldHud.cpp) ----
  // A loading screen of the resource class ("RscDisplayNotFreeze" for an
  // empty one) showing the text in its control 101, with its progress at 0
  // of LoadingScreenTotal from now; it replaces the one shown before.
  void StartLoadingScreen(const RString &text, const RString &resource);
  // A message box with the text and one "STR_DISP_CONTINUE" button; the
  // text is dropped while a message box is shown.
  void CreateWarningMessage(const RString &text);
  // Inserts the display among the user dialogs before the first entry whose
  // priority is not below the given one; the world owns it from then on. A
  // display already listed is reported and nothing changes (false).
  bool AddDisplay(Display *display, float priority);
  // Deletes the first entry holding the display, and with it the display.
  void RemoveDisplay(Display *display);
  // Whether the chat list may be drawn outside a network session; always.
  bool CanShowChat() const { return true; }
  // Whether the brain controlling the camera's object can use the item: its
  // vehicle provides the compass (by the crew position's flag), the watch
  // and the GPS while the brain's unit-state query is false; else its
  // person must carry the item. The map is only ever carried.
  bool HasCompass() const;
  bool HasWatch() const;
  bool HasGPS() const;
  bool HasMap() const;
  // The same by the item's kind (WSItemMap, WSItemGPS, WSItemWatch,
  // WSItemCompass); false for another kind.
  bool PlayerHasItem(int kind) const;
  // Whether the item is shown this frame: its flag is on, the map is not
  // shown, no camera effect runs and the camera has a brain; the compass
  // also needs an alive brain whose crew position keeps it, the watch and
  // the GPS a brain alive, asleep or unconscious.
  bool IsCompassShown() const;
  bool IsWatchShown() const;
  bool IsGPSShown() const;
  // The respawn messages read their layout from the configuration once per
  // run; tests that change it read it again.
  static void ResetRespawnMessageLayout();

  // ---- title, cut and camera effects (worldDisplays.cpp) ----
  // Cut layers from CutLayerLimit on are refused with a report line.
  static constexpr int32_t CutLayerLimit = 4096;
  // Puts the effect on the layer, growing the layers with empty ones;
  // nothing for a negative or refused layer.
  void SetCutEffect(int32_t layer, TitleEffect *effect);
  // A "BLACK IN" effect of the default duration on layer 0.
  void BlackIn();
  // Releases every cut effect and frees the layers.
  void ClearCutEffects();
  // The fade-out of the title effect, or of the cut effect on the layer;
  // nothing where there is none.
  void TitleFadeOut(float seconds);
  void CutFadeOut(int32_t layer, float seconds);
  // The asynchronous preload that runs while the frames go on (closing the
  // map in a network game asks for one): its step, the application time
  // (ms) it gives up at, the radius reached and last reported, its flag,
  // and the time limit (s) it was made with.
  struct PreloadAsyncState : RefCount {
    int32_t step = 0;
    int32_t deadline = 0;
    float distance = 0, lastReported = 0;
    int32_t flag = 1;
    float timeLimit = 0;
  };
  Ref<PreloadAsyncState> _mapPreloadRequest;
  // The not-freeze display (SetNotFreezeDisplay).
  Ref<ProgressDisplay> _notFreezeDisplay;
  // The compass and watch objects, made once on the first world load.
  Ref<Object> _compass, _watch;
  // The application time (ms) until which the map waits for its preload,
  // the time by which a closing map goes (0: none pending), and the time of
  // the last chat channel change.
  int32_t _mapWaitUntil = 0, _mapCloseDeadline = 0;
  // The interface time (ms) of the last DestroyChat; long enough ago at
  // start that no radio-channel display is due.
  int32_t _lastChannelChange = -ChannelNoticeMs;
  // The display that draws the cinema border.
  Ref<Display> _cinemaBorder;
  // The environment sounds of the loaded world; none before a world load.
  std::unique_ptr<IEnvSoundManager> _envSoundManager;
  // The names of the active addons, lower case, each once.
  ParamOwnerList _activeAddons;
  // The game mode read from a saved game, put back at the end of its first
  // pass.
  int _savedMode = 1;
  // World loads since the engine's last full reset (0..10).
  int _landscapeSwitches = 0;

  // ---- view distances ----
  // The view distance (clamped to MinViewDistance .. MaxViewDistance) and the
  // terrain grid in force for a game mode, in metres: the scene's network
  // settings in mode 0, else the user's, under the mission's least and
  // hard values.
  virtual void GetViewDistanceLimits(float &viewDistance, float &terrainGrid, int mode) const;
  // Recomputes the distances that follow the visible distance: the scene's
  // fog first (which sets GVisibleDistance), then GObjectViewDistance,
  // GViewDistance2 and GShadowDistance. The scene calls it whenever a
  // quality setting changes them.
  virtual void UpdateDistanceLimits();
  // The user's view distance and terrain grid GetViewDistanceLimits
  // answers from outside network games: the scene's settings (none are
  // kept without a scene).
  void SetViewSettings(float viewDistance, float terrainGrid);

  // Whether the ground clutter counts (it hides targets and is drawn): the
  // terrain grid (the mission's hard one while positive, else the user's)
  // lies below ClutterTerrainGridLimit.
  static constexpr float ClutterTerrainGridLimit = 49.0f;
  bool IsClutterVisible() const;

  // ---- smoke clouds ----
  AutoArray<WorldCloud> &Clouds() { return _clouds; }
  const AutoArray<WorldCloud> &Clouds() const { return _clouds; }

  // ---- entity lists ----
  // Every entity sits in one list: fast entities (stepped with repeated
  // fixed steps), vehicles and other AI entities, animals and slow entities
  // (each in four levels of precision), very slow entities (a share per
  // frame); entities riding in vehicles are out vehicles.
  EntityList &FastVehicles() { return _fastVehicles; }
  EntityList &Entities() { return _fastVehicles; }
  EntitiesDistributed &Vehicles() { return _vehicles; }
  EntitiesDistributed &Animals() { return _animals; }
  EntitiesDistributed &SlowVehicles() { return _slowVehicles; }
  EntityList &VerySlowVehicles() { return _verySlowVehicles; }
  int GetVerySlowVehiclesIndex() const { return _verySlowVehiclesIndex; }
  void SetVerySlowVehiclesIndex(int index) { _verySlowVehiclesIndex = index; }
  // The short-lived effect entities (stepped every frame and drawn, never
  // saved); the list holds one reference.
  EntityList &Cloudlets() { return _cloudlets; }
  EntityList &EffectEntities() { return _cloudlets; }
  void AddEffectEntity(Object *entity);
  void AddCloudlet(Entity *entity);
  const RefArray<Object> &OutVehicles() const { return _outVehicles; }
  // The re-sorts of the visible and invisible levels (ms of Glob.time).
  int32_t _nearImportanceDistributionTime = 0, _farImportanceDistributionTime = 0;

  // Into the vehicles (asserted not there yet); an AI entity whose type is
  // a laser target or kind of the AllVehicles type becomes a target of the
  // sensor matrix.
  void AddVehicle(Entity *entity);
  // The same for an entity the landscape holds already.
  void AddVehicleNoLandscape(Entity *entity);
  // The slow entities: the very slow list for a step over 10 s.
  void InsertEntity(Entity *entity);
  // Appends to the out vehicles; adding one already there is asserted.
  void AddOutVehicle(Object *vehicle);
  void RemoveOutVehicle(Object *vehicle);
  // Out of the distributed list that holds the entity; one of a plain list
  // logs "RemoveAnyVehicle: Unknown list (%s)" and falls back to
  // RemoveVehicle (DeleteAnyVehicle the same with DeleteVehicle).
  void RemoveAnyVehicle(Entity *entity);
  void DeleteAnyVehicle(Entity *entity);
  void RemoveVehicle(Entity *entity);
  void DeleteVehicle(Entity *entity);
  // A queued entity that is moving out leaves the landscape for the out
  // vehicles ("Moving %s from landscape").
  void MoveOutVehicle(Entity *entity);
  // Sounds unloaded, out of the landscape and of the sensor matrix.
  void DetachEntity(Entity *entity);
  // A queued entity: a deleted one is detached, a moving one moved out
  // (both true: the list drops it); otherwise false.
  bool ProcessPendingEntity(Entity *entity);
  void ProcessMoveOutOrDelete(EntityList &list, int *cursor = nullptr) { list.ProcessMoveOutOrDelete(*this, cursor); }
  void ProcessMoveOutOrDeleteDistributed(EntitiesDistributed &list);
  // Asserts that the level has no pending queue, then re-sorts it.
  void RedistributeList(EntitiesDistributed &distributed, EntityList &list, int level, const Vector3P *positions,
                        int count);

  // ---- list steps ----
  // The step an entity list runs on each of its entities (time, level).
  using EntityStep = void (Entity::*)(float deltaT, SimulationImportance level);
  // In order: the level goes into each entity's level byte and the step
  // runs. In network mode at level 0 a remote entity is stepped with its
  // stored level (the list's while that is unknown).
  void SimulateList(EntityList &list, float deltaT, EntityStep step, int level);
  // The four levels; those above the threshold take the second step.
  void SimulateDistributed(EntitiesDistributed &list, float deltaT, EntityStep first, EntityStep second,
                           int threshold);
  void SimulateVehicleLists(float deltaT, EntityStep first, EntityStep second, int threshold);
  void SimulateFastList(float deltaT, EntityStep step);
  // The slow levels with the frame time, then a share of the very slow
  // list (n x time x 0.2 rounded) with 5 s each, from the cursor on.
  void SimulateSlowLists(float deltaT, EntityStep step);
  static constexpr float VerySlowStep = 5.0f;

  // ---- walks ----
  template <class F> void ForEachVehicle(F &&f) const { _vehicles.ForEach(f); }
  template <class F> bool ForEachVehicleUntil(F &&f) const { return _vehicles.ForEachUntil(f); }
  template <class F> void ForEachSlowVehicle(F &&f) const {
    _slowVehicles.ForEach(f);
    _verySlowVehicles.ForEach(f);
  }
  template <class F> bool ForEachSlowVehicleUntil(F &&f) const {
    return _slowVehicles.ForEachUntil(f) || _verySlowVehicles.ForEachUntil(f);
  }
  template <class F> void ForEachFastVehicle(F &&f) const { _fastVehicles.ForEach(f); }

  // ---- checks ----
  // False (after "Duplicate ObjectId: %d (%s)") when two vehicles share an
  // identity.
  bool CheckObjectIdsUnique() const;
  // Unloads the sounds of every listed entity.
  void UnloadEntitySounds();
  // Reports out vehicles that a land square still lists.
  void CheckOutVehiclesNotInLandscape() const;
  // Reports listed entities the landscape does not hold: held by their list
  // alone, a static entity its square does not list, a primary object
  // without a static id.
  void CheckVehiclesInLandscape() const;
  // Logs the AI entities of the vehicles and out vehicles whose commander,
  // driver or gunner fails its own consistency test.
  void CheckUnitStructure() const;
  // The walks of every AI entity of the vehicles whose commander belongs
  // to a group: the check of a new entity, of a person that boarded a
  // transport, of a changed entity.
  void AnnounceNewTarget(Entity *entity);
  // Every AI entity of the vehicles, animals and slow and very slow
  // entities whose commander belongs to a group, and that stands within
  // 100 m of the new entity, takes it into its group's target knowledge
  // (worldNewEntities.cpp).
  void AddNewTarget(Entity *entity);
  static constexpr float NewTargetRange = 100.0f;
  void AnnounceGetIn(Entity *person, Entity *transport);
  void AnnounceTargetChange(Entity *entity, EntityAI *full);

  // ---- the sensor matrix ----
  // The world always holds a matrix: an empty one from construction, from
  // Clear and from a load without a "SensorList" class (worldSensors.cpp).
  SensorList &Sensors() { return *_sensorList; }
  // A new column when the entity is an AI entity whose type is scanned as
  // a target.
  void AddTarget(Entity *entity);
  // The AI entity's column is freed.
  void RemoveTarget(Object *object);
  // The person's row is freed; other objects have none.
  void RemoveSensor(Object *object);
  // The person gets a row when its type scans for targets; -1 otherwise
  // (and for a dead or destroyed person, as the matrix says).
  SensorRowID AddSensor(Person *person);
  // How well the unit sees the object (0..1), from the matrix, measured
  // again when its cell is older than maxAge seconds. 1 for what is no
  // target of the matrix, for a vanished target (logged), for a living
  // member of the unit's group and for the vehicle the unit sits in.
  // Virtual: a world of a test answers itself.
  virtual float GetVisibility(AIBrain *unit, Object *object, float maxAge = FLT_MAX);
  // How much of a target of the radius at the object's aiming position is
  // seen from the eye of the object `from` (0 hidden .. 1 clear), by the
  // landscape's view line; 1 without a landscape, 0 without either object.
  virtual float GetViewVisibility(const Object *from, const Object *object, float radius);
  // When the unit last saw the object (ms of Glob().time); now for what the
  // matrix does not follow and for living members of the unit's group.
  int32_t GetLastVisibleTime(AIBrain *unit, Object *object);
  // "SensorList" of a saved game. Loading makes a new matrix in the first
  // pass and loads it when the class is there; without the class the
  // matrix stays empty, never missing.
  [[nodiscard]] LSError SerializeSensorList(ParamArchive &ar);
  // The type every vehicle type is kind of ("AllVehicles").
  void SetAllVehiclesType(EntityType *type);
  // The game mode: 0 network, 1 arcade, 2 intro.
  static constexpr int GModeNetware = 0, GModeArcade = 1, GModeIntro = 2;
  int GetMode() const { return _mode; }
  void SetMode(int mode) { _mode = mode; }
  // The scene mode: 0 in the game; an intro, outro or other cutscene sets
  // its kind. While it is other than 0, cargo changes and new weapon holders
  // are not announced to the network.
  int GetSceneMode() const { return _sceneMode; }
  void SetSceneMode(int mode) { _sceneMode = mode; }

  // A fast entity followed until it passes the camera, with the cracks it
  // played (empty until played).
  struct SupersonicRecord {
    Ref<AbstractWave> _nearSound, _farSound;
    SoftLink<Object> _entity;
  };
  // Registers an entity moving at 330 m/s or faster with the scene camera
  // ahead of it in its own frame (once while its record lives).
  void AddSupersonicObject(Entity *entity);
  // Empties the records and offers every entity of _fastVehicles.
  void RebuildSupersonicObjects();
  // Plays the cracks of the entities that passed the camera and drops the
  // records that are done, keeping the order of the others.
  void SimulateSupersonicCracks();
  const AutoArray<SupersonicRecord> &SupersonicObjects() const { return _supersonicObjects; }
  bool IsSupersonicObject(const Object *entity) const;
  // Registers a projectile for the fly-by sounds of shots passing the
  // camera (once); the sound of a passing shot is not played yet.
  void AddPassingShot(Entity *shot);
  const RefArray<Object> &PassingShots() const { return _passingShots; }
  // While set, entities made here (fired shots) are not created on the
  // network.
  bool IsNetworkCreationSuppressed() const { return _suppressNetworkCreation; }
  void SetNetworkCreationSuppressed(bool suppressed) { _suppressNetworkCreation = suppressed; }
  // ---- creation with ids (worldSettings.cpp) ----
  // Each gives a made entity the landscape's next vehicle id (the counter
  // is raised first; the ObjectId is the id + 1); a creation that makes
  // nothing takes no id. The flag is the creators' full creation.
  // The entity of the named AI type; any other type shows "Bad vehicle
  // type %s".
  Ref<Entity> NewVehicleWithID(const char *typeName, const char *shapeName = "", bool fullCreate = true);
  Ref<Entity> NewVehicleWithIDFromType(EntityAIType *type, bool fullCreate = true);
  // The entity of a type of any kind; an object that is not an entity
  // logs "Cannot create non-ai vehicle %s,%s".
  virtual Ref<Entity> NewNonAIVehicleWithID(const char *typeName, const char *shapeName = "",
                                            bool fullCreate = true);
  Ref<Entity> NewNonAIVehicleWithIDFromType(EntityType *type, bool fullCreate = true);
  // NewNonAIVehicleWithID without an id.
  Ref<Entity> NewNonAIVehicle(const char *typeName, const char *shapeName = "", bool fullCreate = true);
  // Sets the mission variable of the name to an object value holding a
  // soft link to the object.
  void SetMissionObjectVariable(const RString &name, Object *object);
  // The frames that follow vehicles (not counted: each unregisters itself).
  void AddAttachedOnVehicle(AttachedOnVehicle *frame);
  void RemoveAttachedOnVehicle(AttachedOnVehicle *frame);
  const AutoArray<AttachedOnVehicle *> &AttachedOnVehicles() const { return _attachedOnVehicles; }

  // ---- land squares the entities need ----
  // Whether every square of [xMin, xMax] x [zMin, zMax] is already in use;
  // none is in a world without object-list streaming.
  virtual bool AreObjectListsUsed(int xMin, int xMax, int zMin, int zMax) const { return false; }
  // Whether the object lists of the rectangle have finished loading; they
  // always have without streaming.
  virtual bool AreObjectListsLoaded(const LandSquareRect &rect) const { return true; }
  // Whether the land squares within the given count of squares around the
  // position are ready for AI: every one of them on the map has its object
  // list loaded. True without a landscape.
  virtual bool AreLandSquaresReady(const Vector3P &position, int squares) const;

  // ---- classes and types ----
  // Whether a configuration class may be used in the current mission (its
  // owner activated): true when allowed.
  virtual bool CheckClassAllowed(const ParamEntryPtr &cls) const { return true; }
  // The entity type of helper entities (animators); may be null.
  EntityType *GetDefaultEntityType() const { return _defaultEntityType; }
  void SetDefaultEntityType(EntityType *type);
  // The entity type every cloudlet is made with; may be null.
  EntityType *GetCloudletType() const { return _cloudletType; }
  void SetCloudletType(EntityType *type);
  // The entity of a type and model by name, made while a saved state
  // loads (the creators without full creation); null when it cannot be
  // made.
  virtual Ref<Entity> CreateNonAIVehicle(const char *type, const char *shape);
  // The number of the current frame.
  int32_t GetFrameNumber() const { return _frameNumber; }
  void SetFrameNumber(int32_t frame) { _frameNumber = frame; }
  // The player's aiming limits of the world's configuration (radians): how
  // far the gun turns aside within the body before the body follows, and
  // how far the gun rises or dips from the look before the look follows.
  float GetAimHeadingLimit() const { return _aimHeadingLimit; }
  float GetAimElevationLimit() const { return _aimElevationLimit; }
  void SetAimLimits(float heading, float elevation) { _aimHeadingLimit = heading, _aimElevationLimit = elevation; }
  // The world's walk setting: 1 makes the player's person walk.
  int GetWalkSetting() const { return _walkSetting; }
  void SetWalkSetting(int setting) { _walkSetting = setting; }

  // ---- sound ----
  // The two attenuation factors of a sound from the source (null: the
  // listener's own) through the closed vehicles of the source and of the
  // listening unit; both 1 when nothing is in between.
  // The source's enclosure is the closed vehicle it sits in (or the source
  // itself for a sound made inside it), the listener's the closed vehicle
  // the listening unit sits in; near the camera the listening unit's sight
  // of the source damps both too (worldSound.cpp).
  virtual void GetSoundObstruction(Object *source, bool inside, float &obstruction, float &occlusion) const;
  // Whether the brain has a radio: it rides a vehicle whose type has one
  // (and its unit-state query is false), or its person carries an
  // "ItemRadio".
  virtual bool HasRadio(const AIBrain *brain) const;
  // The volume and frequency at which the listener hears a sound of the
  // source at the position that was started with the volume and frequency
  // given (both in and out): as it was started here.
  virtual void GetListenerVolumeFrequency(const Object *source, const Vector3P &position, float &volume,
                                          float &frequency) const {}
  // The brain of the unit that controls the object the camera is on
  // (GetControllingBrain of _cameraOn); null when there is none.
  virtual AIBrain *GetCameraOnBrain() const { return GetControllingBrain(_cameraOn.GetRef()); }
  // Whether an unfinished dynamic sound of the world's list is spoken by the
  // object; none is until the world keeps such a list.
  virtual bool IsDynSoundSpeaking(const Object *object) const { return false; }
  // Whether a display that takes the user's input is open.
  bool HasInputBlockingDisplay() const { return _inputBlockingDisplay; }
  void SetInputBlockingDisplay(bool open) { _inputBlockingDisplay = open; }

  // ---- what the script cameras read ----
  // The factor by which game time runs faster than real time (1 normally);
  // the free cameras divide their frame time by it.
  float GetTimeAcceleration() const { return _acceleratedTime; }
  void SetTimeAcceleration(float factor) { _acceleratedTime = factor; }
  // The requests that the free camera pick the target under its cross-hairs
  // and that it toggle its inertia; taking one clears it.
  void RequestCameraPick() { _cameraPickRequest = true; }
  bool TakeCameraPickRequest() { return std::exchange(_cameraPickRequest, false); }
  void RequestCameraInertia() { _cameraInertiaRequest = true; }
  bool TakeCameraInertiaRequest() { return std::exchange(_cameraInertiaRequest, false); }
  // Whether the free camera's export writes its position relative to its
  // target object.
  bool GetCameraExportRelative() const { return _cameraExportRelative; }
  void SetCameraExportRelative(bool relative) { _cameraExportRelative = relative; }
  // The camera jumped (a camera switch, a new weather or time, a mission
  // start): the aperture is taken at once in the next frame, the engine is
  // told, the supersonic records are rebuilt and the fly-by sounds cleared.
  virtual void OnCameraCut();
  bool IsApertureTakenAtOnce() const { return _apertureReset; }
  // The distance from position along direction to the first thing a view
  // ray meets, seen from the entity (excluded from the test); flags choose
  // what counts. Without a view test here: the view distance.
  virtual float ViewRayDistance(const Object *entity, const Vector3P &position, const Vector3P &direction,
                                int flags) const;

  // ---- titles and speech ----
  // The title effect shown over the scene; a new one replaces the old one.
  void SetTitleEffect(TitleEffect *effect);
  TitleEffect *GetTitleEffect() const { return _titleEffect.GetRef(); }
  // While set (from the start of a mission), a unit's new speech waits
  // until its other speech has ended.
  bool GetSpeechOrder() const { return _speechOrder; }
  void SetSpeechOrder(bool on) { _speechOrder = on; }
  // ---- sun and moon ----
  // The latitude of the world's place on the globe, in radians (south
  // negative); the sun and moon take their paths from it.
  float GetLatitude() const { return _latitude; }
  void SetLatitude(float latitude) { _latitude = latitude; }
  // Set while the camera looks through a view whose nearby objects must not
  // count as hiding the sun (a cut-scene camera placed among them): the eye
  // accommodation then skips its object test. Clear in the ordinary view.
  bool IsSunObjectTestSkipped() const { return _skipSunObjectTest; }
  void SetSunObjectTestSkipped(bool skip) { _skipSunObjectTest = skip; }

  // Whether the landscape keeps the object (a world-side entry or a primary
  // static object with a model class) in its list of world entries.
  virtual bool AcceptWorldEntry(Object *object) const { return false; }

  // ---- the mission's AI and triggers ----
  // The side centre of a side (0 east, 1 west, 2 guerrila, 3 civilian, 7
  // logic); null for none and for any other side.
  AICenter *GetCenter(int side) const {
    return side >= 0 && side < AICenter::SideCount ? _centers[side].GetRef() : nullptr;
  }
  // Only the sides with centres take one.
  void SetCenter(int side, AICenter *center) {
    if (HasCenterSlot(side)) _centers[side] = center;
  }
  // Whether the side (compared unsigned) has a centre slot: 0, 1, 2, 3, 7.
  static bool HasCenterSlot(int side) {
    const uint32_t s = uint32_t(side);
    return s <= 3 || s == 7;
  }
  // A new centre for the side in the centre mode of the game mode, its
  // skill taken; it replaces the one held before. A side without a slot
  // reports "invalid center" and gives null (worldCenters.cpp).
  virtual AICenter *CreateCenter(int side);
  // Empties the side's slot.
  void DeleteCenter(int side);
  // Stores the centre in the slot of its own side / empties that slot
  // whichever centre it holds.
  void AddCenter(AICenter *center);
  void RemoveCenter(AICenter *center);
  // The mission's vehicles by index and every trigger of the mission.
  AutoArray<SoftLink<Object>> &VehiclesMap() { return _vehiclesMap; }
  AutoArray<SoftLink<Object>> &SensorsMap() { return _sensorsMap; }
  // The index of the vehicle in VehiclesMap; -1 when it is absent or null.
  int FindVehicleIndex(const Object *vehicle) const;
  // The vehicle at the index of VehiclesMap; null outside it.
  Object *GetMapVehicle(int index) const {
    return index >= 0 && index < _vehiclesMap.Size() ? _vehiclesMap[index].GetLink() : nullptr;
  }
  // The highest synchronisation id: ids come from mission files and peers.
  static constexpr int MaxSynchronizationId = 65535;
  // The record of a synchronisation id, the table grown to hold it; null
  // (nothing grown) for an id outside 0..MaxSynchronizationId.
  SyncRecord *GrowSynchronization(int id);
  // The record of an id when the table holds it; null otherwise.
  SyncRecord *GetSynchronization(int id) {
    return id >= 0 && id < _synchronizations.Size() ? &_synchronizations[id] : nullptr;
  }
  int NSynchronizations() const { return _synchronizations.Size(); }
  // The preloaded type "Static" whose kind the triggers skip; may be null.
  EntityType *GetStaticType() const { return _staticType; }
  // The type whose kinds the tactical display leaves out unless their type
  // is "alwaysTarget"; none (every type shown) until a mission sets one.
  EntityType *GetExcludedType() const { return _excludedType; }
  void SetExcludedType(EntityType *type) { _excludedType = type; }
  void SetStaticType(EntityType *type);
  // The type "Air" of the type references that flying vehicles are kind
  // of; may be null.
  EntityType *GetAirType() const;
  void SetAirType(EntityAIType *type);
  // The preloaded type whose kinds seat a pilot rather than a driver (the
  // seat change to the driver's seat is offered as "MoveToPilot"); InitTypes
  // sets it to the type "Air". May be null.
  EntityType *GetPilotsType() const { return _pilotsType; }
  void SetPilotsType(EntityType *type) { _pilotsType = type; }
  // The mission's ambience (a trigger's environment sound): while its name
  // is set the sound step plays it in the environment slot after the
  // place's own.
  const SoundPars &GetEnvSound() const { return _envSound; }
  void SetEnvSound(const SoundPars &pars) { _envSound = pars; }
  // The in-game interface is refreshed (after a waypoint of the player's
  // group was switched); counted until the interface reads it.
  virtual void RefreshInGameUI() { ++_inGameUIRefreshes; }
  int GetInGameUIRefreshes() const { return _inGameUIRefreshes; }

  // ---- magazines ----
  // The number the next new magazine takes (0 when the world is made);
  // taking it moves the counter on.
  int32_t GetNextMagazineID() const { return _nextMagazineID; }
  void SetNextMagazineID(int32_t id) { _nextMagazineID = id; }
  int32_t TakeNextMagazineID() {
    const int32_t id = _nextMagazineID;
    // A counter read from a saved game may stand at the top: it wraps.
    _nextMagazineID = int32_t(uint32_t(id) + 1u);
    return id;
  }

  // ---- the frame step and the entity step (worldSimulate.cpp) ----
  // Work the engine runs while it waits for the graphics hardware; the base
  // does nothing.
  class UseWaitingTime {
  public:
    virtual ~UseWaitingTime() = default;
    virtual void UseTime() {}
  };
  // One rendered frame: deltaT is the real time since the last one. The
  // flags say whether the scene and the HUD are drawn; both are cleared
  // when the engine cannot draw.
  void Simulate(float deltaT, bool &enableSceneDraw, bool &enableHUDDraw);
  // The time background work may take this frame: 0.05 s without drawing;
  // refresh-locked, the time to the next refresh less 0.045 s; else 0.05 s
  // less what the frame spent already. At least 0.003 s.
  static float FrameBudget(bool drawing, bool refreshLocked, float refreshPeriod, float refreshesToNext,
                           float spent);
  // The real frame time of a refresh-locked engine from the refreshes since
  // the last frame and the engine's measured refresh count; the correction
  // is capped at 0.2 s (2 s in a network game).
  float RefreshBasedFrameTime(float refreshPeriod, int refreshes, int measuredRefreshes);
  // The landscape preload time of the remaining frame time: none up to
  // 40 ms, rising to 10 ms at 80 ms.
  static float BackgroundPreloadTime(float remaining);
  // One frame of entity simulation with the simulated time; the camera
  // entity (may be null) gets its pending time used up.
  void SimulateEntities(float deltaT, Entity *cameraEntity);
  // The AI step of the vehicles: entities of the visible near level that
  // are the given entity or closer than radius to the scene camera step all
  // their pending AI time.
  void SimulateEntitiesAI(float deltaT, Entity *always, float radius);
  void DistributeVisible(EntitiesDistributed &list);
  void DistributeInvisible(EntitiesDistributed &list);
  void DistributeAllVisible();
  void DistributeAllInvisible();
  // The positions the lists are sorted against: the camera effect's, the
  // camera object's, every player's in a network game, else the scene
  // camera's.
  void CollectObserverPositions(AutoArray<Vector3P> &positions) const;
  // The crewed vehicles of the vehicles and out vehicles not driven by the
  // AI.
  void CollectPlayerVehicles(AutoArray<Ref<Entity>> &vehicles) const;
  // The vehicles relevant at the position within the range go into the
  // in-range list (which is emptied first).
  void CollectEntitiesInRange(const Vector3P &position, float range);
  const WindEntityLinks &EntitiesInRange() const { return _entitiesInRange; }
  // ---- the wind at a point (worldDiagnostics.cpp) ----
  // The landscape's vegetation wind (GetWindAt: its main wind) changed by
  // each live entity of the list in turn (Entity::AdjustAirFlow); callers
  // pass EntitiesInRange(). Every link must be locked.
  Vector3P GetVegetationWindAt(const Vector3P &position, const WindEntityLinks &entities) const;
  Vector3P GetWindAt(const Vector3P &position, const WindEntityLinks &entities) const;
  // Puts the camera on the object; both distributions run at once.
  void SetCameraOnObject(Object *object);
  Object *GetCameraOn() const { return _cameraOn.GetRef(); }
  // The world's vehicle kinds: a type and its value (the weight of a
  // group's core and the rank of a group's dominant type).
  struct VehicleKind {
    Ref<EntityType> type;
    float value = 1;
    // The weight a group gives its radio report of a target of the kind.
    float reportWeight = 1;
  };
  AutoArray<VehicleKind> &VehicleKinds() { return _vehicleKinds; }
  const AutoArray<VehicleKind> &VehicleKinds() const { return _vehicleKinds; }
  // Whether the targets a group reports stay off the network (its remote
  // players are not told of them); off at the start.
  bool IsTargetSharingDisabled() const { return _targetSharingDisabled; }
  void SetTargetSharingDisabled(bool disabled) { _targetSharingDisabled = disabled; }
  // The in-game interface; null when there is none.
  AbstractUI *GetInGameUI() const { return _inGameUI.GetRef(); }
  void SetInGameUI(AbstractUI *ui) { _inGameUI = ui; }
  // The camera effect that has the view; null for none.
  CameraEffect *GetCameraEffect() const { return _cameraEffect.GetRef(); }
  // Holds the effect (null: none) and suspends the player while there is
  // one; both distributions re-sort at the next entity step.
  void SetCameraEffect(CameraEffect *effect);
  // The world's part of a camera effect's preparation while it uses the
  // effect; counted, nothing more is done here.
  virtual void PrepareCameraEffect() { ++_cameraEffectPrepares; }
  int GetCameraEffectPrepares() const { return _cameraEffectPrepares; }
  bool IsPlayerSuspended() const { return _playerSuspended; }
  void SetPlayerSuspended(bool suspended) { _playerSuspended = suspended; }
  // Whether the frame is drawn in night vision: the flag the frame step
  // hands to Draw, kept for the objects that draw differently in it.
  bool IsNightVision() const { return _nightVision; }
  void SetNightVision(bool on) { _nightVision = on; }
  // The saving switch: enabling, or disabling without a save, takes the
  // value; disabling with a save asks for a last save and disables saving
  // after it.
  void EnableSaving(bool enable, bool save);
  void RequestSave() { _saveRequested = true; }
  void RequestLoad() { _loadRequested = true; }
  bool IsSaveRequested() const { return _saveRequested; }
  bool IsLoadRequested() const { return _loadRequested; }
  bool IsSavingDisabledAfterSave() const { return _disableSavingAfterSave; }
  // Whether a requested save may run now.
  bool CanSaveGame() const;
  // What CanSaveGame reads of the mission: its name, whether it has
  // parameters, its "saving" entry (-1 absent, 0 false, 1 true), and the
  // end state (0 while it runs).
  RString _missionName;
  RString _sessionLostText;
  bool _missionHasParameters = false;
  int _missionSaving = -1;
  int _endMission = 0;
  // The debug request the menus act on (8: the mission list shows locked
  // missions too); 0 for none. The display that acts on it clears it.
  int32_t _debugRequest = 0;
  // The ends of a mission by name (compared ignoring case): "CONTINUE" 0
  // while it runs, "KILLED" 1, "LOSER" 2, "END1" 3 to "END6" 8; end row -1.
  static const EnumNameEntry *EndMissionNames();
  // Sets _endMission and _endMissionCheated from the end cheat, the game
  // mode's player rule and the end and lose triggers (worldAI.cpp).
  void CheckEndMission();
  // Whether a unit of a group of the centre is a player (local or remote)
  // that is not dead.
  static bool HasLivingPlayerUnit(const AICenter *center);
  // A viewer world steps no network; the loading screen gives the scripts
  // a longer slice; the map hides night vision.
  bool _viewerWorld = false;
  bool _showMap = false;
  bool _hideMapCursorLines = false;
  bool _camUseNVG = false;
  float _apertureSet = -1.0f;
  float GetAperture() const { return _aperture; }
  float GetFrameTimeCorrection() const { return _frameTimeCorrection; }
  bool GetLastSimulationEnabled() const { return _lastSimulationEnabled; }
  void SetLastSimulationEnabled(bool enabled) { _lastSimulationEnabled = enabled; }
  // Queues a data hash check of the bank (negative: of every bank) with
  // the kind of report a mismatch gets (0 to the network, 1 a message).
  void AddHashCheck(int bankIndex, int kind);
  struct HashCheckEntry {
    int bankIndex = 0;
    int kind = 0;
  };
  const AutoArray<HashCheckEntry> &HashCheckQueue() const { return _checkHashQueue; }
  bool IsHashCheckRunning() const { return _checkHash != nullptr; }
  // One step of the data hash checks.
  void SimulateHashChecks();
  // ---- the player's input and the displays in the frame (worldInput.cpp) ----
  // The displays' stage of the frame: a pending map wait ends; unless a
  // loading screen is up, the held keys and controller buttons go to the
  // displays with repeat, the chat and voice keys of a network session act,
  // the chat channel notice goes 3000 ms after the last change, and the
  // open displays step in their order of precedence.
  virtual void SimulateDisplays(float deltaT);
  // The wait of step 1: it ends when the map's preload request reports
  // completion, without one when the scene is preloaded within 0.045 s, or
  // at _mapWaitUntil (else the closing deadline of the map); the map is
  // then hidden, the wait display removed and the request deleted, and a
  // request with its flag set runs the preload's finished handler.
  void SimulateMapWait();
  static constexpr int32_t ChannelNoticeMs = 3000;
  // The player's input stage: the map keys, the view keys ("PersonView",
  // "Optics", "TacticalView"), the "3rdPersonView" rule, then the camera
  // type moves toward the one wanted with the blend or fade the camera's
  // vehicle chooses.
  virtual void ProcessUserInput(float deltaT);
  // Moves the transition members toward the wanted type by the time; the
  // vehicle decides blend or fade and the speed (a speed that is not
  // positive switches at once). Step 5.5 of ProcessUserInput.
  void StepCameraTransition(int wanted, EntityAI *vehicle, Person *person, float deltaT);
  // Whether the brain leads a group of more than one unit.
  static bool LeadsGroup(const AIBrain *brain);
  // Step 3.3: the chat and voice rules of a network session.
  void SimulateChatDisplays();
  // The time acceleration keys (and the typed cheat that does the same)
  // outside network games, viewer worlds and camera effects; a network
  // game runs at 1 (worldInits.cpp).
  virtual void SimulateCheats(float deltaT);
  // ---- the clock and weather step (worldLoad.cpp) ----
  // The clock advances by the time while the simulation is enabled (the
  // light is recomputed when the hour or day changes), the landscape's own
  // time by the same seconds; overcast and fog move toward their targets,
  // which are drawn anew at each weather change; the landscape takes the
  // result.
  virtual void SimulateWeather(float deltaT);
  // The head-up display's item, title-effect and interface step
  // (worldHud.cpp).
  virtual void SimulateHUD(float deltaT);
  // ---- camera placement (worldCameraPlacement.cpp) ----
  // Steps the camera effect; without one, the camera's object steers its
  // camera for the blended type while the main display simulates, the map
  // is hidden and no wait display is up, and "LookCenter" (taken once per
  // press) resets the type's kept distance and tells the in-game interface
  // where the scene camera is.
  virtual void SimulateCamera(float deltaT);
  // Places the scene camera for the frame, sets its perspective and frustum
  // for the engine (null: the global one); the underwater factor (0 above
  // water, 1 under it).
  virtual float SetupCamera(Engine *engine, float deltaT);
  // A camera effect following the object follows the vehicle instead and is
  // stepped by 0 s.
  void RetargetCameraEffect(Object *object, Transport *vehicle);
  // The cap of the second near-shadow distance handed to the camera.
  static constexpr float GetMaxFOVDegrees() { return 70.0f; }
  // The camera transform for the camera types in transition (blended, then
  // orthonormalized) and its relative frame; a single type's placement when
  // both types are the same.
  Matrix4P PlaceCameraBlended(Object *object, Matrix4P &relative, float deltaT);
  // One camera type's transform; relative is written where the type gives
  // its transform in another frame than the world.
  Matrix4P PlaceCamera(int type, Object *object, Matrix4P &relative, float deltaT);
  // The external camera's position (relative to the object's position)
  // between the pivot and the wanted position, kept in front of obstacles
  // by the external entry of _cameraDistance.
  Vector3P AvoidCameraObstacles(Object *object, const Vector3P &pivot, const Vector3P &wanted, float deltaT);
  // The obstacle offset sets of the middle and the wide rays are made once
  // for the program from the first usable external placement; tests forget
  // them.
  static void ResetCameraOffsetSets();
  // The AI of the side centres and their groups in passes of a few
  // milliseconds, the radio channels, then the end-of-mission check
  // (worldAI.cpp).
  virtual void SimulateAI(float deltaT);
  // The sound step of a frame (worldSound.cpp): with the simulation enabled
  // the world's sounds, then the sound scene advances with the real time
  // (paused while the simulation is not), the network voice with the
  // simulated time, and the sound system commits.
  virtual void SimulateSound(float deltaT, float realDeltaT, Entity *cameraEntity, bool simulate);
  // The listener at the scene camera, every listed entity's sounds, the
  // environment sounds at the camera, the supersonic cracks and the fly-by
  // sounds; nothing without a sound system.
  void SimulateWorldSounds(Entity *cameraEntity, float deltaT);
  // The sensor matrix's time-sliced update.
  virtual void UpdateSensors() { _sensorList->Update(); }
  // ---- scene preparation (worldPrepareDraw.cpp) ----
  // Fills the scene's draw list for the frame: the land squares around the
  // camera from near to far behind a horizon built on the way, the objects
  // always considered, the cloudlets and the 3D compass and watch. inside
  // is the camera's own object (may be null); with grow the locked land
  // region grows a ring a pass up to the distance (m), as the preloads ask.
  virtual void PrepareDraw(Object *inside, bool grow, float distance);
  // The horizon tests of the walk, switched off for a comparison.
  bool _horizonTests = true;
  // What the last preparation visited: squares walked and objects looked
  // at, and the square locks it holds while it runs.
  struct PrepareDrawStats {
    int squares = 0, objects = 0;
  };
  const PrepareDrawStats &GetPrepareDrawStats() const { return _prepareDrawStats; }
  int GetPreparationLocksHeld() const { return _preparationLocks; }
  // ---- scene drawing (worldDraw.cpp) ----
  // Empties the entities in range of the camera, releasing their links.
  virtual void FinishPrepareDraw();
  // The world's drawing step of a frame: the camera focus, the hardware
  // wait used for preloading, the lists cleaned of deleted entities (unless
  // skipCleanup), then the scene through the landscape or its own lists.
  // fov is the frame's field of view (0: the engine focuses by itself).
  virtual void Draw(bool sceneDraw, Entity *cameraEntity, float underwater, bool nightVision, float deltaT,
                    UseWaitingTime &waiting, bool skipCleanup, float fov);
  // The scene drawn through the landscape, with the post-process pass, the
  // camera effect's overlay and the black of a camera-type change.
  void DrawScene(bool skipCleanup, float deltaT, UseWaitingTime &waiting);
  // The post-process flags of the frame: bit 0 while the main camera type
  // is internal or the first external one.
  uint32_t PostProcessFlags() const { return _camTypeMain == 0 || _camTypeMain == 1 ? 1u : 0u; }
  int GetLastPassResult() const { return _lastPassResult; }
  // SetupCamera without an override.
  float SetupCameraDefault();
  // Whether a ray from the eye meets the inside of the vehicle the camera
  // sits in: the hit value when the segment origin .. origin + direction x
  // noHit crosses a face with a material of the camera object's inside
  // level, else the no-hit value. The level stays locked only while it is
  // tested.
  float CheckCameraInteriorRay(const Vector3P &origin, const Vector3P &direction, float hit, float noHit);
  // The distance an automatic focus takes: to the entity the view is aimed
  // at, else to the ground or an object along the view ray.
  float FindFocusDistance(const Object *eye, const Vector3P &eyePosition, const Matrix3P &orientation, float zoom,
                          float facingWeight, float minDistance);
  // The entity the view is aimed at (the best score over _vehicles); null
  // when there is none.
  Object *FindFocusTarget(const Vector3P &direction, const Vector3P &eyePosition, const Object *eye, float zoom,
                          float facingWeight, float minDistance) const;
  // The score FindFocusTarget gives an object; 0 or less when it is skipped.
  float FocusScore(const Object *object, const Vector3P &direction, const Vector3P &eyePosition, float zoom,
                   float facingWeight, float minDistance) const;
  // Everything over the 3D scene: the map, the in-game interface, the
  // effects, the displays, the chat and the respawn messages
  // (worldHud.cpp).
  virtual void DrawHUD(bool nightVision);
  // The cinema border display's draw with no vehicle; nothing without it.
  virtual void DrawCinemaBorder(float alpha);
  // ---- preload around the camera (worldPreload.cpp) ----
  // Loads the scene around the camera within the time limit (s) before
  // going on: at once behind the loading screen, or in a network game as
  // an asynchronous preload the frames step (PreloadAsync). The limits
  // asked are kept in order.
  virtual void PreloadAroundCamera(float timeLimit);
  const AutoArray<float> &GetCameraPreloads() const { return _cameraPreloads; }
  // The ambient life resets around the scene camera, then a 15 s preload.
  void PreloadAroundCameraDefault();
  // Set by the screens that start a mission: the mission display preloads
  // the scene around the camera once the camera has its object. A preload
  // that runs (a camera on an object) clears it.
  bool IsCameraPreloadPending() const { return _cameraPreloadPending; }
  void SetCameraPreloadPending(bool pending) { _cameraPreloadPending = pending; }
  // A new run of the mission display: the end dialog is enabled again and,
  // with preload, the scene around the camera is loaded.
  void PrepareMissionRun(bool preload);
  static constexpr float DefaultPreloadLimit = 15.0f;
  // One frame of an asynchronous preload; true once it has finished.
  virtual bool PreloadAsync(PreloadAsyncState &state);
  // Whether the camera's object, the sky and the landscape data within
  // min(target, 600 m) are ready.
  virtual bool IsScenePreloaded(float timeLimit);
  // Runs the preload's finished handler (the script layer's runner) for
  // the time limit.
  static void RunPreloadFinishedHandler(float timeLimit);
  // Whether the camera's object has its model levels, textures and inside
  // view ready; verbose logs what is missing.
  bool PreloadCameraObject(bool verbose);
  bool PreloadSky(bool verbose);
  // The landscape's preload around the scene camera within the limit (s).
  bool PreloadLandscapeNearCamera(float timeLimit);
  // The background preload of the frame's remaining time (s).
  virtual void PreloadBackground(float remaining);
  // Whether the land squares' object lists (clamped to the grid) are
  // ready: the locked region answers first; with request each square is
  // asked for and the first not ready answers false.
  bool AreLandSquaresReady(int x0, int x1, int z0, int z1, bool request);
  // The distance the preloads aim at: the object view distance, or with
  // the scene's near detail max(100, s) + s when larger; at least 600 m.
  float PreloadTargetDistance() const;
  // The land squares the scene camera's position +- the terrain view
  // distance covers, clamped to the land grid.
  LandSquareRect PreloadSquares(const Vector3P &position) const;
  // The terrain view distance of the preloads (the scene's view distance).
  virtual float TerrainViewDistance() const;
  // The preload clock in seconds (the high-resolution timer); tests
  // advance their own.
  virtual double PreloadClock() const;
  // Runs the script handler of the preload's start (with "_maxTime" set
  // to the limit) or of its end. The script layer installs the runner; none
  // runs nothing.
  using PreloadHandlerRunner = void (*)(bool finished, float maxTime);
  static PreloadHandlerRunner SetPreloadHandlerRunner(PreloadHandlerRunner runner);
  // The global channel is audible while the radio is enabled (outside the
  // network game also only while the real player lives); the player listens
  // to the side, command, group and vehicle channels of the unit controlling
  // the camera's object while it has a radio (worldSound.cpp).
  virtual void UpdatePlayerRadioChannels();
  // The channels the player listens to; null where none is linked (also
  // once the channel was destroyed).
  RadioChannel *GetSideChannelListened() const { return _sideChannelListener.GetLink(); }
  RadioChannel *GetCommandChannelListened() const { return _commandChannelListener.GetLink(); }
  RadioChannel *GetGroupChannelListened() const { return _groupChannelListener.GetLink(); }
  RadioChannel *GetVehicleChannelListened() const { return _vehicleChannelListener.GetLink(); }
  // Saves into the slot's file (worldSaveGame.cpp): true when written.
  [[nodiscard]] virtual bool SaveGameType(int type);
  // Loads the slot's file: 1 for an invalid slot or a missing file, else
  // the result of LoadGame.
  [[nodiscard]] virtual int LoadGameType(int type, bool quiet = false);
  // The identifier of the mission display, whose load-the-last-save
  // operation a load request runs.
  static constexpr int32_t MissionDisplayIDD = 46;
  // The mission display: the first display with MissionDisplayIDD in the
  // chain of child displays that starts at the top display; null while none
  // is open.
  Display *FindMissionDisplay() const;

  // ---- weather, date, time jumps and the input lock (worldSettings.cpp) ----
  // A change of overcast and fog over the seconds (at once for 0 or less);
  // a negative value keeps the current one.
  void SetWeather(float overcast, float fog, float seconds);
  float _actualOvercast = 0, _wantedOvercast = 0, _speedOvercast = 0;
  float _actualFog = 0, _wantedFog = 0, _speedFog = 0;
  float _weatherTime = 0, _nextWeatherChange = 0;
  // The calendar of the game clock. SetDate checks no range: a month past
  // 12 or a day past the month's end adds to the day of the year.
  void GetDate(int &year, int &month, int &day, int &hour, int &minute) const;
  void SetDate(int year, int month, int day, int hour, int minute);
  // After the clock moved: the scene's sun and moon take the new time and
  // the scene's lighting follows the sky.
  void RecalculateSkyForClock() const;
  // After the clock jumped: over half an hour the eyes adapt anew and the
  // engine hears of it; over two minutes the light sources are recomputed.
  void OnTimeSkipped(float seconds);
  bool _apertureReset = false;
  float _apertureResetValue = 1.0f;
  // The scene's light sources for the current time; counted here.
  virtual void UpdateLightSources() { ++_lightSourceUpdates; }
  int GetLightSourceUpdates() const { return _lightSourceUpdates; }
  // The script lock on user input: counted, so nested locks need as many
  // unlocks; the first lock clears the held keys.
  void DisableUserInput(bool disable);
  bool IsUserInputUnlocked() const { return _userInputDisabled <= 0; }
  int GetUserInputDisabled() const { return _userInputDisabled; }
  // Whether the terrain grid in force (the mission's hard one, else the
  // network default or the user's) is finer than 49 m.
  bool IsTerrainGridFine() const;
  // The mission's terrain grid and its least and hard view distances (the
  // grid and the hard distance: 0 or less for none).
  float _terrainGridHard = 0;
  float _viewDistanceMin = 0, _viewDistanceHard = 0;
  // Puts the view distance of the limits of the mode in force:
  // GViewDistance and the distances that follow it ("Visibility set to
  // %f").
  void SetViewDistance(int mode);
  // The mission's terrain grid (0 or less: none), then the view distance of
  // the world's mode; the landscape recomputes its terrain detail and, with
  // the flag, refills its caches around the scene's camera.
  void SetTerrainGrid(float grid, bool refresh);

  // ---- mission state the script commands steer ----
  // Whether radio messages play and whether units speak their sentences.
  bool _enableRadio = true;
  bool _enableSentences = true;
  // How the mission started: 0 a mission played as such, others the intro
  // and outro kinds; the radio builds its subtitles in kind 0 also when
  // they are not shown.
  int32_t _startKind = 0;
  // The head-up display's items: shown this frame and toggled on, for the
  // compass, the watch and the mini map (GPS).
  bool _showCompass = false, _compassToggled = false;
  bool _showWatch = false, _watchToggled = false;
  bool _showGPS = false, _gpsToggled = false;
  // The map is kept open; the simulation runs (the simulation gate reads
  // it).
  bool _forceMap = false;
  bool _enableSimulation = true;
  // The kept camera distance of each camera type (1e10: no limit) and the
  // camera object's frame relative to the camera.
  static constexpr float NoCameraDistanceLimit = 1e10f;
  float _cameraDistance[4] = {NoCameraDistanceLimit, NoCameraDistanceLimit, NoCameraDistanceLimit,
                              NoCameraDistanceLimit};
  Matrix4P _cameraToObject = MIdentity;
  // The mission ended through the end cheat; the end dialog may show its
  // buttons; the mission is made to end; it ended as failed (read and
  // cleared by the mission display).
  bool _endMissionCheated = false;
  bool _enableEndDialog = true;
  bool _forceEnd = false;
  bool _missionFailed = false;
  // The airports of the world by id: 0 is the world's own class, then the
  // classes of its "SecondaryAirports"; empty until the world reads them.
  AutoArray<Airport> _airports;
  // The entity types whose models stay loaded, each with its load style.
  struct PreloadedType {
    Ref<EntityType> type;
    int loadStyle = 0;
  };
  AutoArray<PreloadedType> _preloadedTypes;
  // The notices of user files that could not be read: those still to show,
  // and those shown and remembered, in the order they came.
  struct UserFileError {
    RString folder, file, message;
    uint8_t flag = 0;
  };
  AutoArray<UserFileError> _userFileErrors, _shownUserFileErrors;
  void CloseLoadingScreen() { _loadingScreen = nullptr; }
  // Runs the init statements in the order set, each with its vehicle as
  // "this" in the mission namespace (a deleted vehicle's is dropped), then
  // UpdateAfterInit of each vehicle; in a network game the statements go
  // to the other machines. The list is empty afterwards. A statement that
  // sets another has it run in the same walk; a nested call does nothing.
  virtual void ProcessInitCommands();
  // Runs the mission's init scripts as the mission start does
  // (RunMissionInitScripts).
  virtual void RunInitScript();

  // ---- the camera (worldCamera.cpp) ----
  // A camera transition from _camTypeOld to _camTypeNew (0..1) and the fade
  // through black that goes with a change of type.
  int _camTypeNew = CamInternal, _camTypeOld = CamInternal;
  float _camTypeTransition = 1.0f, _camTypeFade = 1.0f;
  // What the scene's last pass reported (DrawScene).
  int _lastPassResult = 0;
  bool IsCameraExternal() const { return _cameraExternal; }
  void SetCameraExternal(bool external) { _cameraExternal = external; }
  // From the group view back to the external or internal one, unless the
  // map is shown.
  void LeaveGroupCamera();
  // The type the drawing uses during a transition.
  int GetEffectiveCameraType() const;
  // The object whose interior the camera shows; null for outside views.
  Object *GetCameraInsideObject() const;
  // Moves the camera to the object (may be null) with the type; the reset
  // flag tells the sound of a cut. The lists are re-sorted at the next
  // entity step; a jump over 400 m rebuilds the landscape caches.
  void SwitchCameraTo(Object *object, int type, bool reset);
  // A person now sits inside a vehicle: the player's and the listener's
  // bookkeeping (least form: counted, the last person kept).
  void OnPersonInside(Object *person);
  int GetPersonsInsideCount() const { return _personsInside; }
  Object *GetLastPersonInside() const { return _lastPersonInside.GetLink(); }
  // A camera on the person who got in follows into the vehicle; a camera
  // on the vehicle whose driver left, when the driver is the player,
  // follows the driver out. Both keep the camera type.
  void CameraAfterGetIn(Object *person, Object *vehicle);
  void CameraAfterDriverOut(Object *vehicle, Object *driver);
  // The brain that controls the object: a crew member the player controls
  // remotely (even one whose person is gone), else the player's own brain
  // when it sits in the object, else the object's commander; null for
  // objects without AI and for one of the last two whose person is gone.
  AIBrain *GetControllingBrain(Object *object) const;
  // Moves the camera to the next (direction > 0) or previous (< 0)
  // selectable AI entity of the vehicles by object id, wrapping around;
  // 0 does nothing.
  void CycleCameraObject(int direction);
  // Whether the camera rides as cargo: always while the commanding mode is
  // forced, else as the brain controlling the camera object says.
  bool IsCameraInCargo() const;

  // ---- marked targets and target report settings (worldConfigTables.cpp) ----
  // Reads the classes of the marked-target table (the global "CfgMarkedTargets"
  // without an argument), sorted by importance, ascending.
  void LoadMarkedTargets(const ParamEntryPtr &table);
  void LoadMarkedTargets();
  const AutoArray<MarkedTargetInfo> &MarkedTargets() const { return _markedTargets; }
  // The last entry whose type the type is a kind of; -1 for none.
  int FindMarkedTarget(const EntityType *type) const;
  // That entry's importance and battle radius; 1 without an entry.
  float GetMarkedTargetImportance(const EntityType *type) const;
  float GetMarkedTargetBattleRadius(const EntityType *type) const;
  // Reads "ReportTargetsChangeFactors" and "ReportTargetsEmptyGroupCost"
  // of the root (the global configuration without an argument) into the
  // target report settings; what is missing takes its default.
  static void LoadReportTargetsSettings(const ParamEntry &root);
  static void LoadReportTargetsSettings();
  // InitTypes, a refresh of the current progress (when one exists), then
  // LoadMarkedTargets and LoadReportTargetsSettings.
  void InitConfig();
  // Rebinds the type bank to the configuration, takes the type references
  // (a name that is no AI entity type is reported and stays empty) and the
  // internal types, then rebuilds _preloadedTypes from the classes of
  // "PreloadVehicles"; a load style above 0 keeps the type's model loaded.
  void InitTypes();
  enum TypeRef {
    TypeStatic, TypeBuilding, TypeStrategic, TypeNonStrategic, TypeTarget, TypeAllVehicles, TypeAir, TypePlane,
    TypeShip, TypeBigShip, TypeAPC, TypeTank, TypeCar, TypeMan, TypeHeliH, TypePaperCar, TypeFireSectorTarget,
    NTypeRefs
  };
  static const char *const TypeRefNames[NTypeRefs];
  EntityAIType *GetTypeRef(TypeRef which) const;
  enum InternalTypeRef { TypeMark, TypeSmoke, TypeAnimator, NInternalTypeRefs };
  EntityType *GetInternalType(InternalTypeRef which) const { return _internalTypes[which]; }
  // The map information of a world class: "latitude" and "longitude"
  // (degrees, -40 and 15 when missing) in radians, the offsets and grid
  // formats of "Grid", and "Lighting" for the main light.
  void LoadMapInfo(const ParamEntry &worldClass);
  // The first grid format whose zoomMax is not below the zoom; beyond them
  // all the failed check "Grid info" and null.
  const GridInfo *GetGridInfo(float zoom) const;
  const AutoArray<GridInfo> &GridInfos() const { return _gridInfos; }
  float GetGridOffsetX() const { return _gridOffsetX; }
  float GetGridOffsetY() const { return _gridOffsetY; }

  // ---- fly-by sounds (worldFlyBys.cpp) ----
  // An object queued to sound when it passes the camera: its sound once
  // started, the game time (ms) from which it may start, and the object.
  struct FlyBy {
    Ref<AbstractWave> sound;
    int32_t due = 0;
    SoftLink<Object> entity;
  };
  // Queues an entity farther than 30 m whose forward line passes within
  // about 3.2 m of the scene camera, due when it gets there at its speed
  // (an entity at rest never does and is not queued).
  void AddFlyBy(Entity *entity);
  // Starts the sounds of due entries near the camera (at most
  // GFlyBySoundsPerStep a step) and drops the entries whose entity is gone
  // once their sound ended.
  void SimulateFlyBySounds();
  void ClearFlyBys() { _flyBys.Clear(); }
  const AutoArray<FlyBy> &FlyBys() const { return _flyBys; }

  // ---- the saved game (worldSerialize.cpp) ----
  // The archive version a saved game is written with.
  static constexpr int32_t SaveVersion = 22;
  // The code a load ends with when the save needs addons that are missing.
  static constexpr LSError MissingAddonsError = LSError(11);
  // Transfers the whole world with the archive (saving, or loading in
  // passes 1 and 2); 0 or the code of the first failing member, whose
  // statement is reported. _serializing is set while it runs.
  [[nodiscard]] LSError Serialize(ParamArchive &ar);
  // The entity lists, the out vehicles and the two re-sort times.
  [[nodiscard]] LSError SerializeVehicles(ParamArchive &ar);
  // The mode a load read ("mode"): the reset of the load changes _mode,
  // which gets it back at the end of the first pass.
  int GetSavedMode() const { return _savedMode; }
  // Whether a name read from outside data may select a file: not absolute
  // (a leading '/' or '\'), no drive (':') and no ".." component; with
  // noSeparator, no separator at all (a world name is a file title).
  static bool IsAcceptedFileName(const RString &value, bool noSeparator);
  // A saved text that selects a file: a loaded value that is not accepted
  // (first pass) fails as a missing entry named by the key.
  [[nodiscard]] static LSError SerializeFileName(ParamArchive &ar, const char *key, RString &value, bool noSeparator,
                                                 bool hasDefault);

  // ---- world loading, addons and weather (worldLoad.cpp) ----
  // Loads the world of that name ("CfgWorlds" >> name, else "DefaultWorld")
  // into the landscape: the sound scene and the world are reset; a world
  // file other than the loaded one is loaded and the world prepared around
  // it ("*** Loading %s ... %d ms (%d ms waiting for i/o), %d B used"); the
  // same file only resets the world and the landscape's objects. Every
  // eleventh load asks the engine for a full reset. A name that is no file
  // title, or a world without a landscape, is reported and loads nothing.
  virtual void SwitchLandscape(const RString &worldName);
  // Prepares the world around a freshly loaded landscape: the weather and
  // airports of the current world's class (the default weather and camera
  // without one), the sky textures of "DefaultWorld", the in-game interface,
  // compass and watch, the geography and environment sounds, the camera;
  // the map is hidden.
  virtual void InitLandscape(Landscape *landscape);
  // Rebuilds the active addons: the lists of "CfgAddons" >> "PreloadAddons",
  // the given ones, the owner of "CfgWorlds" >> worldName, then the closure
  // of their "CfgPatches" >> name >> "requiredAddons".
  virtual void ActivateAddons(const AutoArray<RString> &addons, const RString &worldName);
  const ParamOwnerList &GetActiveAddons() const { return _activeAddons; }
  // Whether a mission may use the entry: its owner is active, or an open
  // display accepts the owner (which then becomes active); otherwise it is
  // logged "Addon %s (entry %s) not found in the list of active addons."
  // and allowed outside network games.
  bool CheckAddonEntry(const ParamEntry &entry);
  // The weather and clock of a mission's intel (dates as the calendar
  // gives them: month 1..12).
  using WeatherIntel = ArcadeIntel;
  // Each sets the overcast and fog with their targets and speeds and the
  // clock, then the common steps: _weatherTime 0, the automatic aperture,
  // no night vision, a camera cut, the sun and light recomputed and the
  // landscape's weather taken at once. InitWeather also rebuilds the
  // ambient life from the current world's "Ambient".
  virtual void InitWeather(const WeatherIntel &intel);
  void InitWeatherFromConfig(const ParamEntry &worldClass);
  void InitDefaultWeather();
  void FinishWeatherInit();
  // The random draws of the weather changes (0..1); virtual so that a test
  // draws its own.
  virtual float WeatherRandom();
  // The scene takes the landscape with the sky textures; the scene camera
  // goes back to its default placement (nothing here without a scene that
  // keeps one).
  virtual void InitScene(Landscape *landscape, const RString &skyTexture, const RString &skyTextureR);
  virtual void ResetSceneCamera() {}
  // The clock at 8:00 on day 130 of 1985.
  static void SetStartClock();
  // The engine resets and the freeze watchdog's limit of a world load.
  static constexpr int LandscapeSwitchesBeforeFullReset = 10;
  static constexpr int32_t WorldLoadFreezeLimitMs = 900000;
  // The camera is set up again after a load; counted until the camera
  // placement does it.
  virtual void InitCameraAfterLoad() { ++_cameraSetUps; }
  int GetCameraSetUps() const { return _cameraSetUps; }

  // ---- saved-game files and slots (worldSaveGame.cpp) ----
  static constexpr int SaveSlotCount = 8;
  // The code LoadGame gives for a file that cannot be read, and the code
  // LoadGameType gives for an invalid slot or a missing file.
  static constexpr int UnreadableSaveResult = 2;
  static constexpr int NoSaveResult = 1;
  // The code SaveText gives when the file could not be written.
  static constexpr int TextSaveFailed = 12;
  // The file of the slot (save folder, slot name, extension); empty for an
  // invalid slot or an unknown save folder.
  static RString GetSaveGameFile(int type);
  // Writes the binary save; true when the file was written. The file is
  // written beside the old one and replaces it only once complete.
  [[nodiscard]] bool SaveGame(const char *name);
  // Reads a save (binary or text): 0, 2 when the file cannot be read, or
  // the archive's code.
  [[nodiscard]] int LoadGame(const char *name, const char *progressText, bool quiet);
  // The emergency save "$_crash_$." + extension in the current folder.
  [[nodiscard]] bool SaveCrash();
  [[nodiscard]] bool SaveGameExists(int type) const;
  // Tells the network manager, deletes the slot's file in the session's
  // naming and the plain file; whether the plain file was deleted.
  bool DeleteSaveGame(int type);
  // The text archive forms (obsolete): 0 or the archive's code; the save
  // gives TextSaveFailed when the file could not be written.
  [[nodiscard]] int LoadText(const char *name);
  [[nodiscard]] int SaveText(const char *name);
  const AutoArray<UserFileError> &GetUserFileErrors() const { return _userFileErrors; }
  const AutoArray<UserFileError> &GetShownUserFileErrors() const { return _shownUserFileErrors; }
  // The preload flags of the mission starts, in order.
  const AutoArray<bool> &GetMissionStarts() const { return _missionStarts; }

  // ---- the model preview (worldViewer.cpp) ----
  // Reads the whole file (4096 bytes a read) and previews it under the file
  // name. A file that cannot be opened or read whole is reported
  // ("Cannot load model %s") and nothing changes; false then.
  bool ViewerLoadModel(const char *fileName, Skeleton *skeleton = nullptr);
  // Previews the model in the buffer: as a free object watched by the
  // viewer camera, or, when the model names a vehicle class
  // (".viewclass"), as a one-unit preview mission. A buffer that holds no
  // model changes nothing (false).
  bool ViewerLoadModelFromMemory(const void *data, size_t size, const char *modelName, Skeleton *skeleton = nullptr);
  // The previewed object's animation (an empty name drops it).
  void ViewerSetAnimation(const RString &name);
  // Sets the previewed object's phase and stops its animation.
  void ViewerSetAnimationPhase(float phase);
  // The phase of a stopped animation, -1 while it runs, 0 without a
  // previewed object.
  float ViewerGetAnimationPhase() const;
  // Sets the value of the previewed object's source of that name and gives
  // the lowest and highest values of the animations it drives (0 and 1
  // when it has no such source).
  void ViewerSetSourceValue(const RString &source, float value, float &lowest, float &highest);
  // The non-empty names of the previewed object's animation sources.
  void ViewerGetSourceNames(AutoArray<RString> &names) const;
  // The previewed object: the camera's object, or what the viewer camera
  // the camera is on watches; null for none.
  ObjectViewer *GetPreviewedObject() const;
  // The template the last vehicle preview was built from (an empty one
  // before the first preview). Made by the preview, so a world that shows
  // none draws no template seed.
  const ArcadeTemplate &GetPreviewTemplate() const;

  // ---- mission and intro start (worldMission.cpp) ----
  // The loading screen of a mission (mode 0 or 1) or an intro (mode 2):
  // the description's text ("onLoadMission" / "onLoadIntro", else the
  // localized default) and, when its date switch is on, the template's
  // weather and a date text; a mission loading display while the save
  // folder is known, else a plain one. A template of another world file
  // adds that file's size to the progress's total. The display is handed
  // back for the progress to start with.
  virtual Ref<ProgressDisplay> CreateLoadingDisplay(Progress *progress, const RString &worldName,
                                            const ArcadeTemplate &mission, int mode);
  // Activates the mission of the template in the mode (0 network, 1
  // arcade, 2 intro): the mission's flags and view distances, the player's
  // side, new side centres with the template's units, the units' and the
  // template's init statements run with their object as a read-only
  // "this", the intro scripts of an arcade mission, the units prepared,
  // the first AI passes with the sensor matrix and the mission refreshes.
  // Every collected unit is held until the end, and one whose entity a
  // statement deleted is skipped. True.
  virtual bool InitMission(int mode, const ArcadeTemplate &mission);
  // The intro's scripts of the current mission folder: "initintro.zxf" as a
  // script machine, then the line script "initintro.zxs", each when its
  // file exists, with an empty argument in the mission's variables.
  void StartIntroScripts(bool runNow);
  // The same for any pair of script names of the mission folder.
  void StartFolderScripts(const char *vmName, const char *lineName, bool runNow);
  // The pass over the entities when a cutscene display closes; the
  // entities keep nothing of a scene yet, so there is nothing to clear.
  virtual void EndSceneCleanup() {}
  // The centre's units at a mission's start: each person keeps its state
  // as its initial one, one on foot stands, a player's vehicle reloads,
  // a unit without a person is reported ("Unit with no person!"), and one
  // whose entity was deleted is skipped; then each group sets up its radio
  // and in a network game the centre is announced.
  virtual void PrepareCentreUnits(AICenter &center);
  // The date text of the loading screen: the clock by the format, then
  // ", % 2d:%02d" with the hour and minute of its time of day (never past
  // 23:59).
  static RString LoadingDateText(const Clock &clock, const char *format);
  // The common steps after a mission start or a load: the end dialog is
  // allowed, the head-up display's items are cleared, the camera cut, the
  // timing restarts; with preload the scene around the camera is loaded.
  virtual void OnMissionStarted(bool preload);
  // Ends the mission: sounds, the dialog, the scripts, the statistics'
  // player of a network game, the camera and the player.
  void ClearMission();
  // Prepares the world for a network session's mission.
  void InitNetworkMission();
  // Starts what the application shows first: a saved game, a user profile,
  // a parameter file or a mission folder named by the start path, else the
  // first campaign or an intro cutscene of the current world.
  void StartIntro();
  // Starts the world viewer of an editor on the landscape: a ".p3d" start
  // path is previewed and nothing else happens; another existing file is
  // loaded as the world its file title names. A cursor entity stands at
  // (2525, 5, 2925), named read-only "qvx_tervalon_cursor", with the camera
  // on it; "scripts\editor.zxs" runs when present.
  void InitViewer(Landscape *landscape, Entity *cursor);

  // ---- kills ----
  // The mission's statistics learn that the entity was killed by the
  // killer (null for none); nothing until they count kills.
  virtual void RecordKill(EntityAI *entity, EntityAI *killer) {}

private:
  // The members in the order of their groups: engine, interface, displays,
  // sensor matrix, mission namespace, effects, ambient life, scripts, types,
  // mode, frame step, cloudlets, entity lists, side centres, switchable
  // units, links, weather, player and camera, radio, mission end,
  // bookkeeping, view distances and hash checks; then the state other
  // parts of the world keep. They are released in reverse order.
  Engine *_engine = nullptr;
  Ref<AbstractUI> _inGameUI;
  Ref<AbstractOptionsUI> _options;
  bool _inputBlockingDisplay = false;
  Ref<Display> _miniMap, _miniMapSmall;
  std::unique_ptr<SensorList> _sensorList;
  GameDataNamespace *_missionNamespace; // owned: its own reference
  Ref<TitleEffect> _titleEffect;
  AutoArray<Ref<TitleEffect>> _cutEffects;
  Ref<CameraEffect> _cameraEffect;
  PrepareDrawStats _prepareDrawStats;
  int _preparationLocks = 0;
  int _cameraEffectPrepares = 0;
  std::unique_ptr<AmbLifeManager> _ambLife;
  AutoArray<ScriptEntry> _scripts;
  AutoArray<ScriptVMEntry> _scriptVMs;
  AutoArray<FSMEntry> _FSMs;
  int32_t _nextFSMId = 1;
  LLink<WorldLineScript> _playerScript;
  bool _simulatingScripts = false;
  Ref<EntityType> _allVehiclesType;
  Ref<EntityType> _defaultEntityType;
  Ref<EntityType> _cloudletType;
  Ref<EntityType> _staticType;
  Ref<EntityType> _excludedType;
  Ref<EntityType> _pilotsType;
  int _mode = 1;
  int _sceneMode = 0;
  float _acceleratedTime = 1.0f;
  float _frameTimeCorrection = 0;
  bool _lastSimulationEnabled = false;
  // Keeps the background preload off (IsBackgroundPreloadEnabled).
  bool _noPreload = false;
  AutoArray<float> _cameraPreloads;
  bool _cameraPreloadPending = false;
  AutoArray<bool> _missionStarts;
  EntityList _cloudlets;
  EntityList _fastVehicles;
  EntitiesDistributed _vehicles, _animals, _slowVehicles;
  EntityList _verySlowVehicles;
  int _verySlowVehiclesIndex = 0;
  RefArray<Object> _outVehicles;
  WindEntityLinks _entitiesInRange;
  AutoArray<AttachedOnVehicle *> _attachedOnVehicles;
  Ref<AICenter> _centers[AICenter::SideCount];
  int32_t _exposureUpdateStart = -1;
  AutoArray<Ref<AIBrain>> _switchableUnits;
  AutoArray<VehicleInitMessage> _vehicleInits;
  bool _processingInits = false;
  bool _teamSwitchEnabled = true;
  bool _teamSwitched = false;
  RefArray<DynamicLocation> _locations;
  Ref<Object> _cameraOn;
  AutoArray<VehicleKind> _vehicleKinds;
  bool _targetSharingDisabled = false;
  int _personsInside = 0;
  SoftLink<Object> _lastPersonInside;
  Ref<Object> _playerOn;
  Ref<Object> _realPlayer;
  float _aperture = 1.0f;
  float _latitude = -0.6981317f;
  float _longitude = 0.2617994f;
  bool _playerManual = false;
  bool _playerSuspended = false;
  bool _nightVision = false;
  bool _playerControl = false;
  bool _playerControlAlt = false;
  bool _cameraExternal = false;
  bool _saveRequested = false;
  bool _loadRequested = false;
  bool _disableSavingAfterSave = false;
  bool _savingEnabled = true;
  int _userInputDisabled = 0;
  int _camTypeMain = 0;
  Ref<RadioChannel> _radio;
  // The groups of an AI pass, kept from step to step so that its storage
  // is made once (worldAI.cpp).
  std::unique_ptr<AIThinkList> _aiThinkList;
  // The player's links to the channels it listens to: weak, as their owners
  // (centres, groups, vehicles) may destroy them while linked.
  LLink<RadioChannel> _sideChannelListener, _commandChannelListener, _groupChannelListener,
      _vehicleChannelListener;
  Speaker *_speaker = nullptr; // owned
  int32_t _nextMagazineID = 0;
  bool _serializing = false;
  int _cameraSetUps = 0;
  AutoArray<SupersonicRecord> _supersonicObjects;
  RefArray<Object> _passingShots;
  bool _suppressNetworkCreation = false;

  RString _currentWorldName;
  std::unique_ptr<LockedLandRegion> _lockedLandRegion;
  AutoArray<WorldCloud> _clouds;
  AutoArray<SoftLink<Object>> _vehiclesMap;
  AutoArray<SoftLink<Object>> _sensorsMap;
  AutoArray<SyncRecord> _synchronizations;
  SoundPars _envSound;
  int _inGameUIRefreshes = 0;
  int32_t _frameNumber = 0;
  float _aimHeadingLimit = 0, _aimElevationLimit = 0;
  int _walkSetting = 0;
  bool _cameraPickRequest = false;
  bool _cameraInertiaRequest = false;
  bool _cameraExportRelative = false;
  bool _speechOrder = false;
  bool _skipSunObjectTest = false;
  int _lightSourceUpdates = 0;

protected:
  // Within reach of derived worlds, so that a check can be seen finishing
  // after its queue entry went.
  AutoArray<HashCheckEntry> _checkHashQueue;
  std::unique_ptr<BankHashCheck> _checkHash;

  // Hands the world's "Lighting" class to the scene's main light.
  virtual void LoadLighting(const ParamEntry &lighting);

private:
  AutoArray<MarkedTargetInfo> _markedTargets;
  Ref<EntityAIType> _typeRefs[NTypeRefs];
  Ref<EntityType> _internalTypes[NInternalTypeRefs];
  float _gridOffsetX = 0, _gridOffsetY = 0;
  AutoArray<GridInfo> _gridInfos;
  AutoArray<FlyBy> _flyBys;
  std::unique_ptr<ArcadeTemplate> _previewTemplate;
  // Builds the one-unit preview mission of the vehicle class at the
  // position (worldViewer.cpp).
  void StartVehiclePreview(LODShapeWithShadow *shape, const RString &vehicleClass, const Vector3P &position,
                           const void *data, size_t size, Skeleton *skeleton);
};

// The most fly-by sounds the world starts in one sound step.
extern int GFlyBySoundsPerStep;

// Null while no world exists; always null in the converter.
extern World *GWorld;
// IsMainDisplayHolding of the global world; false without one.
bool IsMainDisplayHolding();
// The save-error message box and a user-file notice, on the global world;
// nothing without one.
void CreateSaveErrorMessage();
void AddUserFileError(const RString &folder, const RString &file, const RString &message, bool skipRemembered,
                      uint8_t flag);

// Compiles mission code (statements) for the world's evaluator in the
// world's mission namespace, in an evaluation context of its own so that a
// compile error is reported there and the caller's error state stays. Code
// that does not compile is left empty; the answer is whether it compiled
// (false for an empty text).
bool CompileMissionCode(const RString &text, GameInstructionList &code);

// Raised by the helicopter controls when the player forces the commanding
// mode; nothing lowers it.
extern bool GForceCommandingMode;

// While set, the player's switch from the internal to the external view does
// not tell the camera's object that the view leaves it.
extern bool GCameraViewLocked;

// True without a world, a real player or its brain, and while that brain is
// dead (life state 1); false in every other life state.
bool IsRealPlayerDead();

// The mode of a new side centre in a game mode: network 3, intro 2, else
// arcade 1.
int CenterModeOfGameMode(int gameMode);

// The view distances of the world, in metres: the set distance, the distance
// limited by the object fog, the object, near drawing and shadow distances.
extern float GViewDistance;
extern float GVisibleDistance;
extern float GObjectViewDistance;
extern float GViewDistance2;
extern float GShadowDistance;

// The side of the player's unit (the sides of the AI: 0 east, 1 west, 2
// guerrila, 3 civilian, ...); 4 (unknown) while the player has no unit. The
// mission start, the save load and the unit switch set it.
extern int32_t GPlayerSide;

// Set while the environment (ambient life and its sounds) is switched off.
extern bool GEnvironmentDisabled;

// The mission's parameters of the picture: a name, two factors and a
// switch; a mission start resets them and hands them to the engine.
struct MissionAmbience {
  RString name;
  float factorA = 1.0f, factorB = 1.0f;
  bool enabled = false;
};
extern MissionAmbience GMissionAmbience;

// The processor speed figure of the view settings; never measured (0).
extern float GBenchmark;

// The world's pending external request: 1 asks the host's mission list to
// be read again, after which the lobby resets it to 0.
extern int32_t GExternalRequest;

// Refreshes the active progress display (lib/World/progress.hpp) during long
// operations; nothing while none is active.
void ProgressRefresh();
// Advances the loading progress and the current progress display by an
// amount of work; the display shows it at the next refresh.
void ProgressAdd(int32_t amount);
// The work done so far (reset to 0 by ProgressReset).
int64_t ProgressPosition();
void ProgressReset();
