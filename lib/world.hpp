#pragma once
// The world, in the least form the configuration helpers and scripts need:
// its current user-interface display, the root of the chain of open
// displays, and the running script VMs. The world simulation fills it in.

#include "El/Evaluator/scriptVM.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/uiDisplays.hpp"

class World {
public:
  // Null when no display is open.
  AbstractOptionsUI *GetOptions() const { return _options.GetRef(); }
  void SetOptions(AbstractOptionsUI *options) { _options = options; }

  // Adds a running script. With runNow it is loaded and given a first slice
  // of 0.003 s at once, and not kept when that slice finishes it.
  void AddScriptVM(ScriptVM *vm, bool runNow);
  // The frame step for scripts: one slice each; finished scripts are dropped.
  void SimulateScripts(float deltaT, float timeLimit);
  int GetScriptVMCount() const { return _scriptVMs.Size(); }

private:
  Ref<AbstractOptionsUI> _options;
  AutoArray<Ref<ScriptVM>> _scriptVMs;
};

// Null while no world exists.
extern World *GWorld;
