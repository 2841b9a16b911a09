/*
 * Runs a list of registered functions and then gives the freeze watchdog a sign of life if one
 * exists. Callers reach the list through an atomic pointer, and a null pointer stands for the
 * built-in list, so there is an object to call from the start. A mutex guards the list's contents.
 */
#include "Es/Framework/globalAlive.hpp"

#include <atomic>

#include "Es/Framework/freezeWatchdog.hpp"

void GlobalAliveImplementation::Alive() {
  // Functions run outside the lock, so one of them may register another.
  AutoArray<GlobalAliveFunction> functions;
  {
    std::lock_guard<std::mutex> lock(_lock);
    // A function removed after this copy is taken still runs in this round.
    functions = _functions;
  }
  for (GlobalAliveFunction function : functions) function();
  // Comes last, so a registered function that hangs gives no sign of life.
  if (FreezeWatchdog *watchdog = GFreezeWatchdog.load(std::memory_order_acquire)) watchdog->Alive();
}

void GlobalAliveImplementation::Add(GlobalAliveFunction function) {
  std::lock_guard<std::mutex> lock(_lock);
  for (GlobalAliveFunction present : _functions)
    if (present == function) return;
  _functions.Add(function);
}

void GlobalAliveImplementation::Remove(GlobalAliveFunction function) {
  std::lock_guard<std::mutex> lock(_lock);
  for (int i = 0; i < _functions.Size(); ++i) {
    if (_functions[i] == function) {
      _functions.Delete(i);
      return;
    }
  }
}

int GlobalAliveImplementation::Count() {
  std::lock_guard<std::mutex> lock(_lock);
  return _functions.Size();
}

namespace {
GlobalAliveImplementation &BuiltInAlive() {
  static GlobalAliveImplementation alive;
  return alive;
}
std::atomic<GlobalAliveInterface *> InstalledAlive{nullptr};
} // namespace

GlobalAliveInterface *GetGlobalAlive() {
  GlobalAliveInterface *alive = InstalledAlive.load(std::memory_order_acquire);
  return alive ? alive : &BuiltInAlive();
}

GlobalAliveInterface *InstallGlobalAlive(GlobalAliveInterface *alive) {
  GlobalAliveInterface *previous = InstalledAlive.exchange(alive, std::memory_order_acq_rel);
  return previous ? previous : &BuiltInAlive();
}

void GlobalAlive() { GetGlobalAlive()->Alive(); }
