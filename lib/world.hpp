#pragma once
// The world, in the least form the configuration helpers, scripts and
// world objects need: its current user-interface display, the root of the
// chain of open displays, the running script VMs, the search for an object
// by its identity and the wind. The world simulation fills it in.

#include "El/Evaluator/scriptVM.hpp"
#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/uiDisplays.hpp"

class Object;
class ObjectId;

class World {
public:
  World() = default;
  World(const World &) = delete;
  World &operator=(const World &) = delete;
  virtual ~World() = default;

  // The object of that identity through a locked link; reports
  // "Id %s not found" and gives a null link when there is none.
  virtual SoftLink<Object> FindObject(const ObjectId &id);
  // The wind at a position: the weather's wind passed through each of the
  // world's wind sources; none without a landscape.
  virtual Vector3P GetWind(const Vector3P &position) const { return VZero; }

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
