#include "lib/World/world.hpp"

#include "El/Evaluator/gameState.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/World/gameValueExt.hpp"
#include "lib/World/lineScript.hpp"

constinit World *GWorld = nullptr;

constinit float GViewDistance = 900.0f;
constinit float GVisibleDistance = 900.0f;
constinit float GObjectViewDistance = 900.0f;
constinit float GViewDistance2 = 900.0f;
constinit float GShadowDistance = 100.0f;
constinit float GBenchmark = 0.0f;
constinit int32_t GPlayerSide = 4;

void ProgressRefresh() {}

namespace {
int64_t GProgressPosition = 0;
} // namespace

void ProgressAdd(int32_t amount) { GProgressPosition += amount; }
int64_t ProgressPosition() { return GProgressPosition; }
void ProgressReset() { GProgressPosition = 0; }

void World::SetTitleEffect(TitleEffect *effect) { _titleEffect = effect; }

World::World() : _missionNamespace(new GameDataNamespace(nullptr, RString("mission"), true)) {}

int World::FindVehicleIndex(const Object *vehicle) const {
  if (!vehicle) return -1;
  for (int i = 0; i < _vehiclesMap.Size(); ++i)
    if (_vehiclesMap[i].GetLink() == vehicle) return i;
  return -1;
}

SyncRecord *World::GrowSynchronization(int id) {
  if (id < 0 || id > MaxSynchronizationId) return nullptr;
  if (id >= _synchronizations.Size()) _synchronizations.Resize(id + 1);
  return &_synchronizations[id];
}

void World::SetStaticType(EntityType *type) { _staticType = type; }

World::~World() {
  _missionNamespace->Clear();
  _missionNamespace->Release(); // the namespace's own reference
}

void World::GetViewDistanceLimits(float &viewDistance, float &terrainGrid, bool) const {
  viewDistance = _viewDistance;
  ClampFloat(viewDistance, MinViewDistance, MaxViewDistance);
  terrainGrid = _terrainGrid;
}

float World::ViewRayDistance(const Object *, const Vector3P &, const Vector3P &, int) const {
  float viewDistance = 0, terrainGrid = 0;
  GetViewDistanceLimits(viewDistance, terrainGrid, false);
  return viewDistance;
}

Vector3P World::GetWind(const Vector3P &) const { return GLandscape ? GLandscape->GetWind() : VZero; }

int World::FindScriptVM(const ScriptVM *vm) const {
  if (!vm) return -1;
  for (int i = 0; i < _scriptVMs.Size(); ++i) {
    if (_scriptVMs[i].GetRef() == vm) return i;
  }
  return -1;
}

bool World::SetUserDialog(Display *display) {
  if (_userDialog) return false;
  _userDialog = display;
  return true;
}

void World::AddScriptVM(ScriptVM *vm, bool runNow) {
  if (!vm) return;
  Ref<ScriptVM> keep = vm;
  if (runNow) {
    vm->Load();
    if (vm->Simulate(0, 0.003f)) return;
  }
  _scriptVMs.Add(keep);
}

void World::SimulateScripts(float deltaT, float timeLimit) {
  // A slice may add scripts: they get their first slice next frame.
  const int count = _scriptVMs.Size();
  AutoArray<Ref<ScriptVM>> running;
  for (int i = 0; i < count; ++i) {
    Ref<ScriptVM> vm = _scriptVMs[i];
    if (!vm->Simulate(deltaT, timeLimit)) running.Add(vm);
  }
  for (int i = count; i < _scriptVMs.Size(); ++i) running.Add(_scriptVMs[i]);
  _scriptVMs = running;
  // The same for line scripts: those a step adds wait for the next frame.
  const int lineCount = _scripts.Size();
  AutoArray<Ref<Script>> lineRunning;
  for (int i = 0; i < lineCount; ++i) {
    Ref<Script> script = _scripts[i];
    if (!script->Simulate()) lineRunning.Add(script);
  }
  for (int i = lineCount; i < _scripts.Size(); ++i) lineRunning.Add(_scripts[i]);
  _scripts = lineRunning;
}

void World::AddScript(Script *script, bool runNow) {
  if (!script) return;
  Ref<Script> keep = script;
  if (runNow && script->Simulate()) return;
  _scripts.Add(keep);
}

void World::AddEffectEntity(Object *entity) {
  if (entity) _effectEntities.Add(Ref<Object>(entity));
}

Ref<Entity> World::CreateNonAIVehicle(const char *type, const char *shape) {
  return ::CreateNonAIVehicle(type, shape, false);
}

SoftLink<Object> World::FindObject(const ObjectId &id) {
  SoftLink<Object> link(id);
  if (link.IsNull()) LogReportLine("Id %s not found", id.GetDebugName().Data());
  return link;
}

void World::UpdateDistanceLimits() {
  if (GScene) GScene->UpdateFog();
  const float v = GVisibleDistance;
  // Between 800 and 6000 m the object and near distances rise linearly, to
  // 3000 and 1300 m.
  constexpr float Near = 800.0f, Far = 6000.0f, InvSpan = 0.00019230769f;
  float objects, nearDrawing;
  if (v <= Near) {
    objects = v;
    nearDrawing = 0.625f * v;
  } else if (v <= Far) {
    const float t = (v - Near) * InvSpan;
    objects = 800.0f + t * 2200.0f;
    nearDrawing = 500.0f + t * 800.0f;
  } else {
    objects = 3000.0f;
    nearDrawing = 1300.0f;
  }
  GObjectViewDistance = objects < v ? objects : v;
  GViewDistance2 = nearDrawing < v ? nearDrawing : v;
  float shadow = 0.33f * GObjectViewDistance;
  if (shadow > 100.0f) shadow = 100.0f;
  if (GScene) {
    const float fogShadow = GScene->GetObjectFogEnd() / 6.0f;
    if (shadow > fogShadow) shadow = fogShadow;
  }
  GShadowDistance = shadow;
}

void World::AddOutVehicle(Object *vehicle) {
  if (!vehicle) return;
  if (!(vehicle->RefCounter() == 0 || _outVehicles.Find(vehicle) < 0)) {
    FailedAssertion(WorldSource::File, WorldSource::OutVehicleLine, WorldSource::OutVehicleExpression);
    return;
  }
  _outVehicles.Add(Ref<Object>(vehicle));
}

void World::AddVehicle(Entity *entity) {
  if (entity) _vehicles.Add(entity);
}

void World::AddCloudlet(Entity *entity) {
  if (entity) _cloudlets.Add(entity);
}

void World::InsertEntity(Entity *entity) {
  if (!entity) return;
  if (entity->GetSimulationPrecision() > 10.0f)
    _verySlowVehicles.Add(entity);
  else
    _slowVehicles.Add(entity);
}

void World::AddSupersonicObject(Entity *entity) {
  if (entity && _supersonicObjects.Find(entity) < 0) _supersonicObjects.Add(Ref<Object>(entity));
}

void World::SetMissionObjectVariable(const RString &name, Object *object) {
  GlobalGameState().VarSet(name.Data(), GameValueExt(object), false, false, _missionNamespace);
}

Ref<Entity> World::NewNonAIVehicleWithID(const char *typeName, const char *shapeName) {
  Ref<Object> object = NewNonAIVehicle(typeName, shapeName);
  Ref<Entity> entity = AsEntity(object.GetRef());
  if (!entity) return nullptr;
  if (GLandscape) entity->SetIds(GLandscape->NextVehicleCreateId());
  return entity;
}

Ref<Entity> World::NewVehicleWithID(const char *typeName, const char *shapeName) {
  Ref<Entity> entity = NewVehicle(typeName, shapeName);
  if (!entity) return nullptr;
  if (GLandscape) entity->SetIds(GLandscape->NextVehicleCreateId());
  return entity;
}

void World::RemoveQueuedEntities(EntityList &list) {
  RefArray<Object> queued;
  list.TakeQueued(queued);
  for (int i = 0; i < queued.Size(); ++i) {
    Entity *entity = AsEntity(queued[i]);
    if (!entity) continue;
    if (entity->IsDeleted()) {
      entity->CleanUp();
      UnregisterFromLandscape(entity);
    } else if (entity->IsMoveOutInProgress()) {
      // It lives inside its parent from now on.
      UnregisterFromLandscape(entity);
      AddOutVehicle(entity);
      entity->OnMovedOut();
      entity->CleanUpMoveOut();
    } else {
      // Its move out was cancelled: it stays in the list.
      list.Add(entity);
    }
  }
}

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

void World::SetPlayerOn(Object *entity) { _playerOn = entity; }

bool CompileMissionCode(const RString &text, GameInstructionList &code) {
  code.Clear();
  if (text.IsEmpty()) return false;
  GameState &state = GlobalGameState();
  state.BeginContext(nullptr);
  SourceDoc doc(RString(), text);
  SourceDocPos pos(doc);
  state.CompileMultiple(doc, pos, code, false, GWorld ? GWorld->GetMissionNamespace() : nullptr);
  const bool compiled = state.GetError() == EvalOK;
  if (!compiled) code.Clear();
  state.EndContext();
  return compiled;
}
