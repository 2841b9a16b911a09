/*
 * Runs scripts in time slices and resolves object identities to links. A script stays listed until
 * its Simulate answers true.
 */
#include "lib/world.hpp"

#include "Es/Framework/appFrame.hpp"
#include "lib/object.hpp"

constinit World *GWorld = nullptr;

void World::AddScriptVM(ScriptVM *vm, bool runNow) {
  if (!vm) return;
  // Holds the script during its first slice and releases it on the early return.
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
  // Scripts added meanwhile, such as indices 3 and 4 when count was 3, are carried over unrun.
  for (int i = count; i < _scriptVMs.Size(); ++i) running.Add(_scriptVMs[i]);
  _scriptVMs = running;
}

SoftLink<Object> World::FindObject(const ObjectId &id) {
  SoftLink<Object> link(id);
  if (link.IsNull()) LogReportLine("Id %s not found", id.GetDebugName().Data());
  return link;
}
