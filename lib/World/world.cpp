/*
 * Builds and empties the running world, keeps its entities in lists by how they are stepped, and
 * derives the view distances. An entity enters through an Add method or InsertEntity and is
 * stepped by the Simulate methods; a deletion or a move into a vehicle waits on its list until a
 * ProcessMoveOutOrDelete pass before or after the steps hands the entity to ProcessPendingEntity.
 * Constructor and destructor both run Clear, so the mission namespace, sensor matrix, ambient life
 * and land region must exist from the first reset to the last. Lookups, announcements and checks
 * walk the same lists. GLandscape, GScene and GSoundScene may be null, and each use here tests for
 * that.
 */
#include "lib/World/world.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "El/Common/perfLog.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Math/random.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "El/Stringtable/stringIds.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "Es/Platform/crashSignals.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Ui/loadingScreen.hpp"
#include "lib/World/ambientLife.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/progress.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/worldAI.hpp"

// constinit fixes these start values before any constructor of a global object runs, so code that
// runs at program start reads them and not an unset value.
constinit World *GWorld = nullptr;

constinit float GViewDistance = 900.0f;
constinit float GVisibleDistance = 900.0f;
// A start value only: UpdateDistanceLimits derives this one, GViewDistance2 and GShadowDistance
// from GVisibleDistance. For a visible distance of 900 m it gives about 842 m, 515 m and at most
// 100 m.
constinit float GObjectViewDistance = 900.0f;
constinit float GViewDistance2 = 900.0f;
constinit float GShadowDistance = 100.0f;
constinit float GBenchmark = 0.0f;
constinit int32_t GExternalRequest = 0;
constinit bool GEnvironmentDisabled = false;
constinit int32_t GPlayerSide = 4;

// The first two arguments are fractions of a 365-day year: 8 hours are 8 / 8760, about 0.00091,
// and day 130 is 130 / 365, about 0.356.
void World::SetStartClock() { Glob().clock.SetTime(8.0f / (24.0f * 365.0f), 130.0f / 365.0f, 1985); }

// The members made in the initialiser list are the ones Clear uses without a null test, so they
// must be there before ResetWorld runs in the body. The namespace is held by a plain pointer and
// is released by hand in the destructor.
World::World(Engine *engine, bool viewerWorld)
    : _engine(engine), _sensorList(std::make_unique<SensorList>()),
      _missionNamespace(new GameDataNamespace(&GlobalGameState(), RString("mission"), true)),
      _ambLife(std::make_unique<AmbLifeManager>()),
      _lockedLandRegion(std::make_unique<LockedLandRegion>(LockedRegionSquares, LockedRegionPriority)) {
  _viewerWorld = viewerWorld;
  // A new random sequence each run: the application time and the seconds
  // of the local time.
  const int32_t seconds = Platform::SafeLocalTime(Platform::SafeTimeNow()).second;
  // The sum is made in unsigned arithmetic, where an overflow wraps; the same sum in int32_t would
  // be undefined once the application time grows large.
  GRandGen = RandomGenerator(0, int32_t(uint32_t(GetAppTimeMs()) + uint32_t(seconds)));
  SetStartClock();
  // The global radio channel and the world's own voice: the first voice of
  // "CfgVoice" at pitch 1.
  ParamEntryPtr channels = Pars().FindEntry("RadioChannels");
  // A missing or non-class entry gives an empty pointer, and the global channel is still made with
  // it, so _radio is set in either case.
  ParamEntryPtr global = channels && channels->IsClass() ? channels->FindEntry("GlobalChannel") : ParamEntryPtr();
  _radio = new RadioChannel(RadioChannel::KindGlobal, global);
  ParamEntryPtr voices = Pars().FindEntry("CfgVoice");
  ParamEntryPtr voiceNames = voices && voices->IsClass() ? voices->FindEntry("voices") : ParamEntryPtr();
  // Each condition guards the next access: the entry must exist, be an array, have an element and
  // hold text before the element is read. If one fails, or the named class is missing, _speaker
  // stays null and GetSpeaker answers null.
  if (voiceNames && voiceNames->IsArray() && voiceNames->GetSize() > 0 && (*voiceNames)[0].IsTextValue()) {
    const RStringB name = (*voiceNames)[0].GetValueRaw();
    ParamEntryPtr voice = name.Data() && *name.Data() ? voices->FindEntry(name.Data()) : ParamEntryPtr();
    if (voice && voice->IsClass()) _speaker = new Speaker(new BasicSpeaker(*voice), 1.0f);
  }
  // The object is still a plain World here, so the virtual calls made below this one, such as
  // CreateCenter, reach this class's versions and not those of a derived world.
  ResetWorld();
  _mode = 1;
  _showHUDPending = false;
  _showCompass = _compassToggled = _showWatch = _watchToggled = _showGPS = _gpsToggled = false;
  _saveRequested = _loadRequested = false;
  _exposureUpdateStart = -1;
  if (GSoundScene) GSoundScene->Reset();
}

// Null is refused first because a link whose object is gone also reads as null and would match it.
// The search is linear, and of several equal entries the lowest index wins.
int World::FindVehicleIndex(const Object *vehicle) const {
  if (!vehicle) return -1;
  for (int i = 0; i < _vehiclesMap.Size(); ++i)
    if (_vehiclesMap[i].GetLink() == vehicle) return i;
  return -1;
}

SyncRecord *World::GrowSynchronization(int id) {
  if (id < 0 || id > MaxSynchronizationId) return nullptr;
  // The table grows just far enough: id 7 in a table of 3 records makes it 8 long, with the
  // records between left at their defaults. The pointer given back points into the table, so a
  // later growth may leave it stale; use it before asking for another id.
  if (id >= _synchronizations.Size()) _synchronizations.Resize(id + 1);
  return &_synchronizations[id];
}

void World::SetStaticType(EntityType *type) { _staticType = type; }

// Displays and effects go while the lists and the namespace still exist. Clear comes next and
// still needs the namespace, which is why that is emptied, unregistered and released only near the
// end.
World::~World() {
  // Goes through the setter and not through the member's own destruction, because the setter also
  // counts the display out of the open interactive displays.
  SetNotFreezeDisplay(nullptr);
  // The shutdown shows a progress while the world goes.
  Ref<Progress> progress = StartProgress(false, LocalizeString(IDS_SHUTDOWN));
  _compass = _watch = nullptr;
  _titleEffect = nullptr;
  _userDialogs.Clear();
  _dialog = _mainDisplay = _chatLine = _voiceChat = _messageBox = _channelDisplay = _cinemaBorder = nullptr;
  _miniMap = _miniMapSmall = nullptr;
  _inGameUI = nullptr;
  _map = nullptr;
  Clear();
  // The landscape is a global that does not go with the world. It is put back to the default world
  // only after Clear has let the entities go.
  if (GLandscape) {
    ParamEntryPtr worlds = Pars().FindEntry("CfgWorlds");
    ParamEntryPtr defaultWorld = worlds && worlds->IsClass() ? worlds->FindEntry("DefaultWorld") : ParamEntryPtr();
    if (defaultWorld && defaultWorld->IsClass()) GLandscape->InitWorld(*defaultWorld);
  }
  if (progress) progress->Finish();
  progress = nullptr;
  _missionNamespace->Clear();
  GlobalGameState().RemoveNamespace(_missionNamespace);
  _missionNamespace->Release(); // the namespace's own reference
  delete _speaker;
}

// Brings the world back to holding no mission, but sets no start values; InitGeneral does that,
// and Reset pairs the two in this order.
void World::Clear() {
  _cameraEffect = nullptr;
  if (!IsLoadingScreenShown()) {
    _titleEffect = nullptr;
    _cutEffects.Clear();
    if (GSoundScene) GSoundScene->StopMusic();
  }
  _scripts.Clear();
  _scriptVMs.Clear();
  _FSMs.Clear();
  _playerScript = nullptr;
  _nextFSMId = 1;
  _playerSuspended = false;
  // Replaced and never left null, since Sensors() dereferences the pointer without a test. A
  // SensorList reference taken before this call is invalid after it.
  _sensorList = std::make_unique<SensorList>();
  // The old region gets the default rectangle first, because the assignment below constructs the
  // new region before it destroys the old one and both exist for a moment.
  _lockedLandRegion->SetRect(LandSquareRect{});
  _lockedLandRegion = std::make_unique<LockedLandRegion>(LockedRegionSquares, LockedRegionPriority);
  _missionNamespace->Clear();
  for (RString &sound : _briefingSounds) sound = RString();
  for (RString &handler : _globalHandlers) handler = RString();
  _mapSingleClickArgument = GameValue();
  // The AI's mission tables.
  _vehiclesMap.Clear();
  GStats._mission = AIStatsMission();
  // The draw lists are emptied before the entities are released further down, so that no entry for
  // an entity of the old mission is left in them.
  if (GScene) GScene->ClearDrawLists();

  // Cleaning up and clearing are two separate passes: each CleanUp runs while all the lists are
  // still filled, so an entity can still reach others that are about to go.
  auto cleanUp = [](Object *object) {
    if (Entity *entity = AsEntity(object)) entity->CleanUp();
  };
  _vehicles.ForEach(cleanUp);
  _animals.ForEach(cleanUp);
  _slowVehicles.ForEach(cleanUp);
  _verySlowVehicles.ForEach(cleanUp);

  _vehicles.Clear();
  _fastVehicles.Clear();
  _animals.Clear();
  _slowVehicles.Clear();
  _verySlowVehicles.Clear();
  // The cursor counts into the list just cleared, so it returns to the start with it;
  // SimulateSlowLists continues from this index.
  _verySlowVehiclesIndex = 0;
  _outVehicles.Clear();
  _cloudlets.Clear();

  for (int side : {TEast, TWest, TCivilian, TGuerrila, TLogic}) _centers[side] = nullptr;
  _miniMap = nullptr;
  _miniMapSmall = nullptr;
  _switchableUnits.Clear();
  _vehicleInits.Clear();
  _teamSwitchEnabled = true;
  _teamSwitched = false;
  _locations.Clear();
  _ambLife->Clear();
  ClearFlyBys();
}

// Expects Clear to have run, as Reset arranges: it fills in start values and does not empty any
// list.
void World::InitGeneral() {
  _nextMagazineID = 0;
  _mode = 1;
  if (GLandscape)
    for (int side : {TEast, TWest, TGuerrila, TCivilian, TLogic}) CreateCenter(side);
  ShowMap(false);
  _showHUDPending = false;
  SetStartClock();
  for (float &limit : _timeLimits) limit = NoTimeLimit;
  _camTypeMain = CamInternal;
  _cameraExternal = false;
  _cameraEffect = nullptr;
  _acceleratedTime = 1.0f;
  _playerManual = false;
  _playerSuspended = false;
  // A load brings its own game time, which a reset in the middle of it must not overwrite.
  if (!_serializing) Glob().time = 0;
  // Clear emptied the namespace, so these ten variables have to be set again after each reset or
  // scripts would find the names undefined. The longest name takes 7 bytes with its end mark and
  // fits the buffer.
  for (int i = 0; i < 10; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "cheat%d", i);
    _missionNamespace->VarSet(name, GameValue(false));
  }
}

World::MissionSwitchHook World::ResetForMissionHook = nullptr;
World::MissionSwitchHook World::CleanUpMissionHook = nullptr;

void World::ResetForMission() {
  if (ResetForMissionHook) ResetForMissionHook(*this);
}

void World::CleanUpMission() {
  if (CleanUpMissionHook) CleanUpMissionHook(*this);
}

void World::ResetWorld() {
  Reset();
  if (GLandscape) {
    GLandscape->ResetObjects();
    // While no world has been loaded the name is empty, as on the call from the constructor. No
    // class is looked up then, and the landscape keeps the sound sources ResetObjects left it.
    ParamEntryPtr worlds = Pars().FindEntry("CfgWorlds");
    ParamEntryPtr world = worlds && worlds->IsClass() && !_currentWorldName.IsEmpty()
                              ? worlds->FindEntry(_currentWorldName.Data())
                              : ParamEntryPtr();
    ParamEntryPtr sounds = world && world->IsClass() ? world->FindEntry("Sounds") : ParamEntryPtr();
    if (sounds && sounds->IsClass()) GLandscape->InitSoundSources(*sounds);
  }
  if (GSoundScene) GSoundScene->Reset();
  _ambLife->Clear();
}

void World::GetViewDistanceLimits(float &viewDistance, float &terrainGrid, int mode) const {
  // A network game uses the configured defaults, every other mode the
  // user's settings; the mission's minimum and hard values come on top.
  const AbstractScene *scene = GScene;
  if (mode == 0) {
    viewDistance = scene ? scene->GetDefaultVisibility() : AbstractScene::StartViewDistance;
    terrainGrid = scene ? scene->GetDefaultTerrainGrid() : AbstractScene::StartTerrainGrid;
  } else {
    viewDistance = scene ? scene->GetViewDistance() : AbstractScene::StartViewDistance;
    terrainGrid = scene ? scene->GetTerrainGrid() : AbstractScene::StartTerrainGrid;
  }
  // The order sets the precedence: the hard value replaces the result of the minimum, and the
  // clamp has the last word. A setting of 3000 with a minimum of 5000 gives 5000; a hard value of
  // 1200 on top gives 1200, and one of 100 ends at 200. The terrain grid is not clamped.
  if (viewDistance < _viewDistanceMin) viewDistance = _viewDistanceMin;
  if (_viewDistanceHard > 0) viewDistance = _viewDistanceHard;
  if (_terrainGridHard > 0) terrainGrid = _terrainGridHard;
  ClampFloat(viewDistance, MinViewDistance, MaxViewDistance);
}

void World::SetViewSettings(float viewDistance, float terrainGrid) {
  if (GScene) GScene->SetViewSettings(viewDistance, terrainGrid);
}

bool World::AreLandSquaresReady(const Vector3P &position, int squares) const {
  const Landscape *land = GLandscape;
  const float grid = land ? land->GetLandGrid() : 0.0f;
  // Written as a negated comparison so that a grid that is not a number also ends here. Without a
  // usable grid there are no squares to wait for.
  if (!(grid > 0.0f)) return true;
  // floor and not a cast, as a cast would move positions just below 0 into square 0. With a grid
  // of 50, a position of 130 lies in square 2, and one square around it covers 1 to 3.
  const float fx = std::floor(position.X() / grid), fz = std::floor(position.Z() / grid);
  // A place that is not finite lies on no square that could be ready.
  if (!(std::fabs(fx) < 1e6f) || !(std::fabs(fz) < 1e6f)) return false;
  const int last = land->GetLandRange() - 1;
  // The ranges are cut to the map. A position further off the map than the given squares leaves an
  // empty range, for example 0 to -4; the loops then test nothing and the answer is true.
  const int x0 = std::max(int(fx) - squares, 0), x1 = std::min(int(fx) + squares, last);
  const int z0 = std::max(int(fz) - squares, 0), z1 = std::min(int(fz) + squares, last);
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x)
      if (!land->IsObjectListLoaded(x, z)) return false;
  return true;
}

bool World::IsClutterVisible() const {
  float grid = GScene ? GScene->GetTerrainGrid() : AbstractScene::StartTerrainGrid;
  if (_terrainGridHard > 0) grid = _terrainGridHard;
  return grid < ClutterTerrainGridLimit;
}

float World::ViewRayDistance(const Object *, const Vector3P &, const Vector3P &, int) const {
  float viewDistance = 0, terrainGrid = 0;
  GetViewDistanceLimits(viewDistance, terrainGrid, _mode);
  return viewDistance;
}

Vector3P World::GetWind(const Vector3P &) const { return GLandscape ? GLandscape->GetWind() : VZero; }

Ref<Entity> World::CreateNonAIVehicle(const char *type, const char *shape) {
  return ::CreateNonAIVehicle(type, shape, false);
}

SoftLink<Object> World::FindObject(const ObjectId &id) {
  if (id.IsNull()) return SoftLink<Object>();
  // Map objects belong to the landscape and are not searched for in the entity lists. Without a
  // landscape the link is made from the identity alone.
  if (id.IsObject()) return GLandscape ? GLandscape->GetObjectLink(id) : SoftLink<Object>(id);
  Object *found = _vehicles.FindByObjectId(id);
  if (!found) found = _animals.FindByObjectId(id);
  if (!found) found = _slowVehicles.FindByObjectId(id);
  if (!found) found = _verySlowVehicles.FindByObjectId(id);
  if (!found) found = _fastVehicles.FindByObjectId(id);
  // The out vehicles are a plain reference array without a search by identity, so they are walked
  // here, and empty entries are skipped.
  for (int i = 0; !found && i < _outVehicles.Size(); ++i) {
    if (_outVehicles[i] && _outVehicles[i]->GetObjectIdRaw() == id) found = _outVehicles[i];
  }
  if (!found) {
    LogReportLine("Id %s not found", id.GetDebugName().Data());
    return SoftLink<Object>();
  }
  return SoftLink<Object>(found);
}

void World::UpdateDistanceLimits() {
  if (GScene) GScene->UpdateFog();
  // Read only after UpdateFog, which sets GVisibleDistance; read earlier, the distances below
  // would follow the previous fog.
  const float v = GVisibleDistance;
  // Between 800 and 6000 m the object and near distances rise linearly, to
  // 3000 and 1300 m.
  constexpr float Near = 800.0f, Far = 6000.0f, InvSpan = 0.00019230769f;
  float objects, nearDrawing;
  if (v <= Near) {
    objects = v;
    nearDrawing = 0.625f * v;
  } else if (v <= Far) {
    // InvSpan is 1 / (6000 - 800). A visible distance of 3400 m gives t = 0.5, objects to 1900 m
    // and near drawing to 900 m. At 800 m this branch and the one before it both give 800 and 500,
    // so the distances do not jump there; change the constants together.
    const float t = (v - Near) * InvSpan;
    objects = 800.0f + t * 2200.0f;
    nearDrawing = 500.0f + t * 800.0f;
  } else {
    objects = 3000.0f;
    nearDrawing = 1300.0f;
  }
  // Neither distance may pass the visible distance, whatever the curve above gives.
  GObjectViewDistance = objects < v ? objects : v;
  GViewDistance2 = nearDrawing < v ? nearDrawing : v;
  // A third of the object distance, which meets the 100 m cap from about 303 m on. The fog can
  // lower it further: an object fog that ends at 480 m leaves 80 m of shadows.
  float shadow = 0.33f * GObjectViewDistance;
  if (shadow > 100.0f) shadow = 100.0f;
  if (GScene) {
    const float fogShadow = GScene->GetObjectFogEnd() / 6.0f;
    if (shadow > fogShadow) shadow = fogShadow;
  }
  GShadowDistance = shadow;
}

void World::SetEnvSoundManager(std::unique_ptr<IEnvSoundManager> manager) { _envSoundManager = std::move(manager); }

void World::AddPassingShot(Entity *shot) {
  // The list holds a counted reference, so a registered shot stays alive for as long as it is
  // listed.
  if (shot && _passingShots.Find(shot) < 0) _passingShots.Add(Ref<Object>(shot));
}

void World::SetMissionObjectVariable(const RString &name, Object *object) {
  GlobalGameState().VarSet(name.Data(), ObjectScriptValue(object), false, false, _missionNamespace);
}

// The pointers are not counted, so a frame has to unregister itself before it is destroyed.
// Refusing a second entry lets RemoveAttachedOnVehicle stop at its first match without leaving a
// dangling one behind.
void World::AddAttachedOnVehicle(AttachedOnVehicle *frame) {
  if (!frame) return;
  for (AttachedOnVehicle *registered : _attachedOnVehicles)
    if (registered == frame) return;
  _attachedOnVehicles.Add(frame);
}

void World::RemoveAttachedOnVehicle(AttachedOnVehicle *frame) {
  for (int i = 0; i < _attachedOnVehicles.Size(); ++i)
    if (_attachedOnVehicles[i] == frame) {
      _attachedOnVehicles.Delete(i);
      return;
    }
}

void World::SetDefaultEntityType(EntityType *type) { _defaultEntityType = type; }

void World::SetCloudletType(EntityType *type) { _cloudletType = type; }

Object *World::GetRealPlayer() const { return _realPlayer.GetRef(); }

void World::SetRealPlayer(Object *person) { _realPlayer = person; }

Object *World::GetPlayerOn() const { return _playerOn.GetRef(); }

void World::SetPlayerOn(Object *entity) {
  _playerOn = entity;
  // The player hears the radio channels of the new entity's unit.
  UpdatePlayerRadioChannels();
}

bool CompileMissionCode(const RString &text, GameInstructionList &code) {
  code.Clear();
  if (text.IsEmpty()) return false;
  GameState &state = GlobalGameState();
  // The context opened here must be closed on each path, so nothing may return before EndContext.
  // The error is read first, because it belongs to this context and not to the caller's.
  state.BeginContext(nullptr);
  state.CompileText(text, code, GWorld ? GWorld->GetMissionNamespace() : nullptr);
  const bool compiled = state.GetError() == EvalOK;
  if (!compiled) code.Clear();
  state.EndContext();
  return compiled;
}

// ---- entity lists ----

void World::AddEffectEntity(Object *entity) {
  if (entity) _cloudlets.Add(entity);
}

void World::AddCloudlet(Entity *entity) {
  if (entity) _cloudlets.Add(entity);
}

void World::SetAllVehiclesType(EntityType *type) { _allVehiclesType = type; }


void World::AddVehicle(Entity *entity) {
  if (!entity) return;
  // An entity that nobody references yet cannot be in a list, so the search through the vehicles
  // is made only for one that is already held.
  if (!(entity->RefCounter() == 0 || !_vehicles.IsPresent(entity)))
    FailedAssertion(WorldSource::File, WorldSource::AddVehicleLine, WorldSource::AddVehicleExpression);
  _vehicles.Add(entity);
  if (!CastToEntityAI(entity)) return;
  const auto *type = dynamic_cast<const EntityAIType *>(entity->GetType());
  // Until SetAllVehiclesType has been given a type, only laser targets get a column in the sensor
  // matrix.
  if (type && (type->GetFlag(EntityAIType::FlagLaserTarget) || (_allVehiclesType && type->IsKindOf(_allVehiclesType))))
    AddTarget(entity);
}

// Makes no sensor column for the entity, unlike AddVehicle.
void World::AddVehicleNoLandscape(Entity *entity) {
  if (!entity) return;
  if (!(entity->RefCounter() == 0 || !_vehicles.IsPresent(entity)))
    FailedAssertion(WorldSource::File, WorldSource::AddVehicleLine, WorldSource::AddVehicleExpression);
  _vehicles.AddNoLandscape(entity);
}

void World::InsertEntity(Entity *entity) {
  if (!entity) return;
  // The limit itself still counts as slow: a precision of exactly 10 s goes to _slowVehicles, 10.5
  // s to _verySlowVehicles.
  if (entity->GetSimulationPrecision() > 10.0f)
    _verySlowVehicles.Add(entity);
  else
    _slowVehicles.Add(entity);
}

void World::AddOutVehicle(Object *vehicle) {
  if (!vehicle) return;
  if (!(vehicle->RefCounter() == 0 || _outVehicles.Find(vehicle) < 0)) {
    FailedAssertion(WorldSource::File, WorldSource::OutVehicleLine, WorldSource::OutVehicleExpression);
    // A second entry would stay behind later, as RemoveOutVehicle deletes only the one its search
    // finds.
    return;
  }
  _outVehicles.Add(Ref<Object>(vehicle));
}

void World::RemoveOutVehicle(Object *vehicle) {
  const int index = _outVehicles.Find(vehicle);
  if (index < 0) {
    FailedAssertion(WorldSource::File, WorldSource::RemoveOutVehicleLine, WorldSource::RemoveOutVehicleExpression);
    return;
  }
  // Drops the list's reference. If that was the last one the vehicle is destroyed here, so a
  // caller that still needs it must hold its own.
  _outVehicles.Delete(index);
}

void World::RemoveVehicle(Entity *entity) {
  if (!_vehicles.IsPresent(entity))
    FailedAssertion(WorldSource::File, WorldSource::VehiclePresentLine, WorldSource::VehiclePresentExpression);
  _vehicles.Remove(entity);
}

void World::DeleteVehicle(Entity *entity) {
  if (!_vehicles.IsPresent(entity))
    FailedAssertion(WorldSource::File, WorldSource::VehiclePresentLine, WorldSource::VehiclePresentExpression);
  _vehicles.Delete(entity);
}

// The level an entity sits in knows its distributed list as its parent, and the removal goes
// through that parent so that the caller need not know which of the lists holds the entity.
void World::RemoveAnyVehicle(Entity *entity) {
  if (!entity) return;
  EntityList *list = entity->GetList();
  if (list && list->GetParent()) {
    list->GetParent()->Remove(entity);
    return;
  }
  LogDebugLine("RemoveAnyVehicle: Unknown list (%s)", entity->GetDebugName().Data());
  RemoveVehicle(entity);
}

void World::DeleteAnyVehicle(Entity *entity) {
  if (!entity) return;
  EntityList *list = entity->GetList();
  if (list && list->GetParent()) {
    list->GetParent()->Delete(entity);
    return;
  }
  LogDebugLine("DeleteAnyVehicle: Unknown list (%s)", entity->GetDebugName().Data());
  DeleteVehicle(entity);
}

// Does not take the entity out of its entity list: ProcessPendingEntity answers true after it,
// which tells the list to drop the entry.
void World::DetachEntity(Entity *entity) {
  if (!entity) return;
  entity->UnloadSound();
  UnregisterFromLandscape(entity);
  RemoveTarget(entity);
  RemoveSensor(entity);
}

void World::MoveOutVehicle(Entity *entity) {
  if (!entity) return;
  LogDebugLine("Moving %s from landscape", entity->GetDebugName().Data());
  if (!entity->IsMoveOutInProgress())
    FailedAssertion(WorldSource::File, WorldSource::MoveOutLine, WorldSource::MoveOutExpression);
  // The entity forgets its list before OnMovedOut runs, while the list still has its entry until
  // ProcessPendingEntity has answered.
  entity->SetList(nullptr);
  entity->OnMovedOut();
  entity->CleanUpMoveOut();
  // The out vehicles hold it before its list lets it go.
  AddOutVehicle(entity);
  entity->UnloadSound();
  UnregisterFromLandscape(entity);
  RemoveTarget(entity);
  RemoveSensor(entity);
}

bool World::ProcessPendingEntity(Entity *entity) {
  if (!entity) return false;
  // Deletion is tested before the move: an entity that is both deleted and moving out is only
  // detached and does not end up among the out vehicles.
  if (entity->IsDeleted()) {
    DetachEntity(entity);
    return true;
  }
  if (entity->GetMoveOutState() > MOIn) {
    MoveOutVehicle(entity);
    return true;
  }
  return false;
}

void World::ProcessMoveOutOrDeleteDistributed(EntitiesDistributed &list) {
  for (int level = 0; level < EntitiesDistributed::NLevels; ++level) ProcessMoveOutOrDelete(list.Level(level));
}

void World::RedistributeList(EntitiesDistributed &distributed, EntityList &list, int level, const Vector3P *positions,
                             int count) {
  if (list.IsMoveOutOrDeletePending())
    FailedAssertion(WorldSource::File, WorldSource::RedistributeLine, WorldSource::RedistributeExpression);
  list.Redistribute(level, positions, count);
}

// ---- list steps ----

namespace {
// SimulateList's walk with the driver called through step(entity, deltaT,
// level, hold), so that the drivers whose calls mostly only add the time
// are inlined into it. step answers whether it went out of line (made the
// hold): only then can the list have changed, so the walk reads the list's
// size and entries again only after such a step.
// The remote test of a network game's level 0 asks the entity: the list is
// read again after each visit there. The walk is made once with the test
// and once without, so that the other walks carry no test of it.
template <bool RemoteLevels, class Step> void StepListWalk(EntityList &list, float deltaT, int level, Step step) {
  int i = 0;
  while (i < list.Size()) {
    // Pointer and size are kept for the inner loop only. They may be stale once a step has changed
    // the list, which is why that loop is left after such a step and both are read again.
    const auto *entries = list.StepEntries();
    const int size = list.Size();
    for (; i < size; ++i) {
      Entity *entity = entries[i].entity;
      if (!entity) continue;
      int used = level;
      if (RemoteLevels && !entity->IsLocal()) {
        // A remote entity keeps the level its owner gives it.
        if (entity->GetPrec() != Entity::PrecisionUnknown) used = entity->GetPrec();
      }
      list.StoreStepLevel(i, uint8_t(used));
      // The entity stays alive for its step even if the step takes it out
      // of the list. The inline drivers make the hold only for a step that
      // runs; any other step is held through its whole call.
      if (step(entity, deltaT, used, [&list, entity] { return EntityList::StepHold(list, entity); }) ||
          RemoteLevels) {
        // The break skips the loop's own increment; without this line the outer loop would step
        // the same entity again, without end.
        ++i;
        break;
      }
    }
  }
}

template <class Step> void StepList(EntityList &list, bool network, float deltaT, int level, Step step) {
  // Only level 0 of a network game pays for asking whether each entity is local.
  if (network && level == 0) StepListWalk<true>(list, deltaT, level, step);
  else StepListWalk<false>(list, deltaT, level, step);
}

// An inline driver's step through StepList: whether the driver made the
// hold, i.e. went out of line.
template <class Driver, class Hold> bool StepInline(Driver driver, Hold hold) {
  bool outOfLine = false;
  // The driver calls this function when it needs the hold and gets the hold as the result, so the
  // hold lives in the driver's scope for its step. A driver that only adds up time never calls it,
  // and the flag stays false.
  driver([&outOfLine, &hold] {
    outOfLine = true;
    return hold();
  });
  return outOfLine;
}
} // namespace

// The known steps are compared one by one so that each gets a walk with its driver inlined.
// Another step works without a branch of its own: it runs through the pointer in the last case,
// with a hold for each entity. With a null step not even the levels are stored.
void World::SimulateList(EntityList &list, float deltaT, EntityStep step, int level) {
  if (!step) return;
  const bool network = _mode == 0;
  if (step == &Entity::SimulateStep)
    StepList(list, network, deltaT, level, [](Entity *entity, float t, int l, auto hold) {
      return StepInline([&](auto held) { entity->SimulateStepHeld(t, l, held); }, hold);
    });
  else if (step == &Entity::SimulateAIStep)
    StepList(list, network, deltaT, level, [](Entity *entity, float t, int l, auto hold) {
      return StepInline([&](auto held) { entity->SimulateAIStepHeld(t, l, held); }, hold);
    });
  else if (step == &Entity::SimulateSteps)
    StepList(list, network, deltaT, level, [](Entity *entity, float t, int l, auto hold) {
      return StepInline([&](auto held) { entity->SimulateStepsHeld(t, l, held); }, hold);
    });
  else if (step == &Entity::SimulateRest)
    StepList(list, network, deltaT, level, [](Entity *entity, float t, int l, auto hold) {
      return StepInline([&](auto held) { entity->SimulateRestHeld(t, l, held); }, hold);
    });
  else if (step == &Entity::SimulateAdaptive)
    StepList(list, network, deltaT, level, [](Entity *entity, float t, int l, auto hold) {
      return StepInline([&](auto held) { entity->SimulateAdaptiveHeld(t, l, held); }, hold);
    });
  else
    StepList(list, network, deltaT, level, [step](Entity *entity, float t, int l, auto hold) {
      // The hold needs a name: an unnamed result would be released at the end of this statement,
      // before the step below runs.
      [[maybe_unused]] const auto held = hold();
      (entity->*step)(t, l);
      // What an unknown step does to the list cannot be told here, so the walk is made to read the
      // list again after each entity.
      return true;
    });
}

void World::SimulateDistributed(EntitiesDistributed &list, float deltaT, EntityStep first, EntityStep second,
                                int threshold) {
  // With a threshold of 1, levels 0 and 1 take the first step and the higher ones the second. A
  // threshold of -1 gives the second step to all of them.
  for (int level = 0; level < EntitiesDistributed::NLevels; ++level)
    SimulateList(list.Level(level), deltaT, level > threshold ? second : first, level);
}

// The queues are worked off before the steps, so that no entity already deleted or moved out is
// stepped, and again after both lists have run, since a step in one list can queue an entity of
// the other.
void World::SimulateVehicleLists(float deltaT, EntityStep first, EntityStep second, int threshold) {
  ProcessMoveOutOrDeleteDistributed(_vehicles);
  ProcessMoveOutOrDeleteDistributed(_animals);
  SimulateDistributed(_vehicles, deltaT, first, second, threshold);
  SimulateDistributed(_animals, deltaT, first, second, threshold);
  ProcessMoveOutOrDeleteDistributed(_vehicles);
  ProcessMoveOutOrDeleteDistributed(_animals);
}

void World::SimulateFastList(float deltaT, EntityStep step) {
  ProcessMoveOutOrDelete(_fastVehicles);
  // A plain list has no levels and passes 0, which also turns on the remote test in a network
  // game.
  SimulateList(_fastVehicles, deltaT, step, 0);
  ProcessMoveOutOrDelete(_fastVehicles);
}

void World::SimulateSlowLists(float deltaT, EntityStep step) {
  {
    PROFILE_SCOPE(wSimS, "other");
    ProcessMoveOutOrDeleteDistributed(_slowVehicles);
    for (int level = 0; level < EntitiesDistributed::NLevels; ++level)
      SimulateList(_slowVehicles.Level(level), deltaT, step, level);
    ProcessMoveOutOrDeleteDistributed(_slowVehicles);
  }

  PROFILE_SCOPE(wSimV, "other");
  // The cursor is passed by address so that the list can correct it when entries go; otherwise the
  // walk could skip or repeat entities. The next line brings a negative result back to the start.
  ProcessMoveOutOrDelete(_verySlowVehicles, &_verySlowVehiclesIndex);
  if (_verySlowVehiclesIndex < 0) _verySlowVehiclesIndex = 0;
  const int n = _verySlowVehicles.Size();
  if (_verySlowVehiclesIndex < n) {
    // The factor 0.2 is 1 / VerySlowStep, so the two must change together. With 200 entities and a
    // frame of 0.05 s the share is 200 x 0.05 x 0.2 = 2, and 100 such frames, 5 s, go once through
    // the list.
    const int share = int(std::lround(double(float(n) * deltaT * 0.2f)));
    // The share is cut at the end of the list and does not wrap within a frame. With the cursor at
    // 199 of 200 and a share of 2, one entity steps.
    const int k = std::min(n - _verySlowVehiclesIndex, share);
    for (int i = 0; i < k; ++i) {
      Entity *entity = _verySlowVehicles.EntityAt(_verySlowVehiclesIndex + i);
      if (!entity || !step) continue;
      // Stored through the list's copy of the level, as the other walks
      // store it: an unchanged level is neither written nor noted as a change.
      _verySlowVehicles.StoreStepLevel(_verySlowVehiclesIndex + i, 0);
      EntityList::StepHold hold(_verySlowVehicles, entity);
      (entity->*step)(VerySlowStep, 0);
    }
    // Moves on by the whole share, also over entries the loop skipped, so that an empty entry
    // cannot stop the walk.
    _verySlowVehiclesIndex += k;
  }
  // The return to 0 comes in the same frame, so that every 5 s each very
  // slow entity steps once.
  if (_verySlowVehiclesIndex >= n) _verySlowVehiclesIndex = 0;
  ProcessMoveOutOrDelete(_verySlowVehicles, &_verySlowVehiclesIndex);
}

// ---- checks ----

bool World::CheckObjectIdsUnique() const {
  // A set, not a scan of the ids seen: a saved game holds thousands.
  std::unordered_set<int32_t> ids;
  for (int level = 0; level < EntitiesDistributed::NLevels; ++level) {
    const EntityList &list = _vehicles.Level(level);
    for (int i = 0; i < list.Size(); ++i) {
      const int32_t id = list[i]->GetObjectIdRaw().Encode();
      // insert reports false for an id already in the set, so the entity logged is the later of
      // the two. The check ends at the first duplicate and looks at _vehicles only.
      if (!ids.insert(id).second) {
        LogDebugLine("Duplicate ObjectId: %d (%s)", id, list[i]->GetDebugName().Data());
        return false;
      }
    }
  }
  return true;
}

void World::UnloadEntitySounds() {
  auto unload = [](Object *object) {
    if (Entity *entity = AsEntity(object)) entity->UnloadSound();
  };
  _vehicles.ForEach(unload);
  _slowVehicles.ForEach(unload);
  _verySlowVehicles.ForEach(unload);
  _animals.ForEach(unload);
  _fastVehicles.ForEach(unload);
  if (GSoundScene) GSoundScene->ReleaseAllSounds();
}

// A diagnosis that only logs. It reads each square of the map for each out vehicle, so a map of
// 256 x 256 squares means 65536 lists per vehicle; keep it out of the frame step.
void World::CheckOutVehiclesNotInLandscape() const {
  if (!GLandscape) return;
  const Landscape &land = *GLandscape;
  for (int v = 0; v < _outVehicles.Size(); ++v) {
    const Object *vehicle = _outVehicles[v].GetRef();
    for (int z = 0; z < land.GetLandRange(); ++z)
      for (int x = 0; x < land.GetLandRange(); ++x) {
        const ObjectListFull *list = land.GetObjectList(x, z);
        if (!list) continue;
        for (int i = 0; i < list->Size(); ++i)
          if ((*list)[i] == vehicle)
            LogDebugLine("Out Vehicle %s in landscape (%d,%d)", vehicle->GetDebugName().Data(), x, z);
      }
  }
}

void World::CheckVehiclesInLandscape() const {
  auto check = [](Object *object) {
    // The entity's list holds one reference and the landscape should hold another. References held
    // elsewhere count too, so a count of 2 or more does not prove that the landscape has it.
    if (object->RefCounter() < 2)
      LogDebugLine("Vehicle %s not present in the landscape (RefCount)", object->GetDebugName().Data());
    if (!GLandscape) return;
    const ObjectId id = object->GetObjectIdRaw();
    // The identity of a static entity names its square, so one list is enough to search. A missing
    // list counts as not found and is logged as not used.
    if (id.IsObject()) {
      // A static entity lives in the square of its id.
      const ObjectListFull *list = GLandscape->GetObjectList(id.GetObjX(), id.GetObjZ());
      bool found = false;
      for (int i = 0; list && i < list->Size() && !found; ++i) found = (*list)[i] == object;
      if (!found)
        LogDebugLine("Vehicle %s not present in the landscape, list %sused", object->GetDebugName().Data(),
                     !list || list->Size() == 0 ? "not " : "");
    } else if (object->GetObjectType() == Object::Primary) {
      LogDebugLine("Primary vehicle %s has bad ID %x", object->GetDebugName().Data(), uint32_t(id.Encode()));
    }
  };
  _vehicles.ForEach(check);
  _slowVehicles.ForEach(check);
  _verySlowVehicles.ForEach(check);
}

void World::CheckUnitStructure() const {
  auto check = [](Object *object) {
    const EntityAI *ai = CastToEntityAI(AsEntity(object));
    if (!ai) return;
    // Empty seats give null and are passed over. The first failing brain ends the check of this
    // entity, so each entity is logged at most once.
    for (const AIBrain *brain : {ai->CommanderUnit(), ai->DriverBrain(), ai->GunnerBrain()})
      if (brain && !brain->AssertValid()) {
        LogDebugLine("Unit structure problem in %s", object->GetDebugName().Data());
        return;
      }
  };
  _vehicles.ForEach(check);
  for (int i = 0; i < _outVehicles.Size(); ++i) check(_outVehicles[i]);
}

namespace {
// Calls f on every AI entity of the list whose commander is in a group.
template <class F> void ForEachGroupedAI(const EntitiesDistributed &list, F &&f) {
  list.ForEach([&](Object *object) {
    EntityAI *ai = CastToEntityAI(AsEntity(object));
    if (!ai) return;
    const AIBrain *commander = ai->CommanderUnit();
    if (commander && commander->GetGroup()) f(*ai);
  });
}
} // namespace

void World::AnnounceNewTarget(Entity *entity) {
  // The entity announced is not left out of the walk: if it is itself a grouped AI entity of the
  // vehicles, it is handed to its own check.
  ForEachGroupedAI(_vehicles, [&](EntityAI &ai) { ai.CheckNewTarget(entity); });
}

void World::AnnounceGetIn(Entity *person, Entity *transport) {
  ForEachGroupedAI(_vehicles, [&](EntityAI &ai) { ai.CheckGetIn(person, transport); });
}

void World::AnnounceTargetChange(Entity *entity, EntityAI *full) {
  ForEachGroupedAI(_vehicles, [&](EntityAI &ai) { ai.CheckTargetChange(entity, full); });
}

// ---- preloaded entity types ----

void World::AddPreloadedType(EntityType *type, int loadStyle) {
  if (!type) return;
  PreloadedType entry;
  entry.type = type;
  entry.loadStyle = loadStyle;
  // Nothing is compared with the entries already there, so a type added twice is listed twice and
  // FindPreloadedType answers with the earlier entry. The entry's counted reference keeps the type
  // alive.
  _preloadedTypes.Add(entry);
}

EntityType *World::FindPreloadedType(const char *name) const {
  for (int i = 0; i < _preloadedTypes.Size(); ++i) {
    EntityType *type = _preloadedTypes[i].type.GetRef();
    // The name goes straight into the comparison, so callers must pass a valid string and not
    // null.
    if (type && stricmp(type->GetName(), name) == 0) return type;
  }
  return nullptr;
}
