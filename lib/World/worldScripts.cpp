// The scripts the world holds: line scripts, script VMs and the mission's
// state machines, the one player-script slot, and the per-frame step that
// runs them within a time budget, the longest waiting first.
#include <algorithm>
#include <cstdint>
#include <utility>

#include "El/Common/debugEngine.hpp"
#include "El/Common/perfLog.hpp"
#include "Es/Containers/memAlloc.hpp"
#include "lib/World/fsmScriptedMission.hpp"
#include "lib/World/world.hpp"

namespace {

// What the step runs, in the order of the lists it comes from.
enum class ScriptKind : uint8_t { Line = 0, VM = 1, FSM = 2 };

struct ScriptOrder {
  ScriptKind kind;
  int index;
  float wait;
};

// The order list keeps its records inside the step up to the local size.
using ScriptOrderList = AutoArray<ScriptOrder, MemAllocLocal<ScriptOrder, World::ScriptOrderLocalSize>>;

// The first run of a run-now VM.
constexpr float RunNowSlice = 0.003f;

// Raises the waits of the live entries into the order list and deletes the
// finished (null) ones on the spot.
template <class Entry, class IsLive>
void CollectEntries(AutoArray<Entry> &list, ScriptKind kind, float deltaT, ScriptOrderList &order, IsLive isLive) {
  for (int i = 0; i < list.Size();) {
    Entry &entry = list[i];
    if (!isLive(entry)) {
      list.Delete(i);
      continue;
    }
    entry.wait += deltaT;
    order.Add(ScriptOrder{kind, i, entry.wait});
    ++i;
  }
}

// Deletes the last entry that holds the pointer (a run-now entry that ended
// in its first run; entries added since then sit behind it).
template <class Entry, class Get> void DeleteLastEntry(AutoArray<Entry> &list, const void *item, Get get) {
  for (int i = list.Size() - 1; i >= 0; --i) {
    if (get(list[i]) == item) {
      list.Delete(i);
      return;
    }
  }
}

} // namespace

void *FSMScriptedMission::GetContext() {
  // The mission machines share this one object as their context.
  static int missionContext = 0;
  return &missionContext;
}

int World::FindScriptVM(const ScriptVM *vm) const {
  if (!vm) return -1;
  for (int i = 0; i < _scriptVMs.Size(); ++i) {
    if (_scriptVMs[i].vm.GetRef() == vm) return i;
  }
  return -1;
}

void World::AddScriptVM(ScriptVM *vm, bool runNow) {
  if (!vm) return;
  Ref<ScriptVM> keep = vm;
  _scriptVMs.Add(ScriptVMEntry{keep, 0});
  if (!runNow) return;
  vm->Load();
  if (vm->Simulate(0, RunNowSlice))
    DeleteLastEntry(_scriptVMs, vm, [](const ScriptVMEntry &e) { return static_cast<const void *>(e.vm.GetRef()); });
}

void World::AddScript(WorldLineScript *script, bool runNow) {
  if (!script) return;
  Ref<WorldLineScript> keep = script;
  _scripts.Add(ScriptEntry{keep, 0});
  if (!runNow) return;
  script->Load();
  if (script->Simulate())
    DeleteLastEntry(_scripts, script, [](const ScriptEntry &e) { return static_cast<const void *>(e.script.GetRef()); });
}

void World::AddFSM(FSMScriptedMission *fsm) {
  if (!fsm) return;
  _FSMs.Add(FSMEntry{std::unique_ptr<FSMScriptedMission>(fsm), 0});
}

FSMScriptedMission *World::GetFSM(int32_t id) const {
  if (id <= 0) return nullptr;
  for (const FSMEntry &entry : _FSMs) {
    if (entry.fsm && entry.fsm->GetId() == id) return entry.fsm.get();
  }
  return nullptr;
}

void World::StartScript(WorldLineScript *script) {
  TerminatePlayerScript();
  _playerScript = script;
  AddScript(script, true);
}

void World::TerminatePlayerScript() {
  WorldLineScript *script = _playerScript.GetLink();
  if (!script) return;
  script->ExitAll();
  _playerScript = nullptr;
}

void World::TerminateScript(WorldLineScript *script) {
  if (!script) return;
  for (int i = 0; i < _scripts.Size(); ++i) {
    if (_scripts[i].script.GetRef() != script) continue;
    GDebugEngineFunctions->ScriptTerminated(script);
    if (_simulatingScripts) {
      // The step holds indices of this list: the purge of the next step
      // deletes the entry.
      _scripts[i].script = nullptr;
    } else {
      _scripts.Delete(i);
    }
    return;
  }
}

void World::SimulateScripts(float deltaT, float timeLimit) {
  // Reached again from inside a script of this step (a UI button's action
  // run by a command): the outer walk holds indices into the lists.
  if (_simulatingScripts) return;
  PROFILE_SCOPE(siScr, "sim");
  if (_scripts.Size() == 0 && _scriptVMs.Size() == 0 && _FSMs.Size() == 0) return;

  const double start = GScriptVMClock();
  _simulatingScripts = true;

  ScriptOrderList order;
  const int total = _scripts.Size() + _scriptVMs.Size() + _FSMs.Size();
  order.Realloc(std::max(total, 1));
  CollectEntries(_scripts, ScriptKind::Line, deltaT, order, [](const ScriptEntry &e) { return e.script.NotNull(); });
  CollectEntries(_scriptVMs, ScriptKind::VM, deltaT, order, [](const ScriptVMEntry &e) { return e.vm.NotNull(); });
  CollectEntries(_FSMs, ScriptKind::FSM, deltaT, order, [](const FSMEntry &e) { return e.fsm != nullptr; });
  std::sort(order.Data(), order.Data() + order.Size(),
            [](const ScriptOrder &a, const ScriptOrder &b) { return a.wait > b.wait; });

  // Every VM of this step gets the same slice, however late it runs.
  const float slice = std::max(timeLimit - float(GScriptVMClock() - start), MinScriptVMSlice);

  for (const ScriptOrder &record : order) {
    // Entries are reached by index after each run: a run may add entries
    // and so move the list's storage.
    switch (record.kind) {
    case ScriptKind::Line: {
      Ref<WorldLineScript> script = _scripts[record.index].script;
      if (script && script->Simulate()) _scripts[record.index].script = nullptr;
      _scripts[record.index].wait = 0;
      break;
    }
    case ScriptKind::VM: {
      Ref<ScriptVM> vm = _scriptVMs[record.index].vm;
      if (vm && vm->Simulate(deltaT, slice)) _scriptVMs[record.index].vm = nullptr;
      _scriptVMs[record.index].wait = 0;
      break;
    }
    case ScriptKind::FSM: {
      FSMScriptedMission *fsm = _FSMs[record.index].fsm.get();
      if (fsm && fsm->UpdateMission()) _FSMs[record.index].fsm.reset();
      _FSMs[record.index].wait = 0;
      break;
    }
    }
    if (timeLimit - float(GScriptVMClock() - start) <= 0) break;
  }
  _simulatingScripts = false;
}
