#include "lib/World/world.hpp"

#include "El/Evaluator/gameState.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Objects/object.hpp"

constinit World *GWorld = nullptr;

constinit float GViewDistance = 900.0f;
constinit float GVisibleDistance = 900.0f;
constinit float GObjectViewDistance = 900.0f;
constinit float GViewDistance2 = 900.0f;
constinit float GShadowDistance = 100.0f;

void ProgressRefresh() {}

World::World() : _missionNamespace(new GameDataNamespace(nullptr, RString("mission"), true)) {}

World::~World() {
  _missionNamespace->Clear();
  _missionNamespace->Release(); // the namespace's own reference
}

void World::GetViewDistanceLimits(float &viewDistance, float &terrainGrid, bool) const {
  viewDistance = _viewDistance;
  ClampFloat(viewDistance, MinViewDistance, MaxViewDistance);
  terrainGrid = _terrainGrid;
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
}

void World::AddEffectEntity(Object *entity) {
  if (entity) _effectEntities.Add(Ref<Object>(entity));
}

SoftLink<Object> World::FindObject(const ObjectId &id) {
  SoftLink<Object> link(id);
  if (link.IsNull()) LogReportLine("Id %s not found", id.GetDebugName().Data());
  return link;
}
