#pragma once
// The keep-alive list: long operations call GlobalAlive() now and then, and
// every function registered with the installed list runs (the file server
// registers its update there) and the freeze watchdog gets a sign of life.

#include <mutex>

#include "Es/Containers/array.hpp"

using GlobalAliveFunction = void (*)();

class GlobalAliveInterface {
public:
  virtual ~GlobalAliveInterface() = default;
  // Calls every registered function in order. The base list holds no
  // functions: its three operations do nothing.
  virtual void Alive() {}
  virtual void Add(GlobalAliveFunction) {}
  virtual void Remove(GlobalAliveFunction) {}
};

class GlobalAliveImplementation : public GlobalAliveInterface {
public:
  // Runs the registered functions, then gives the freeze watchdog (when one
  // runs) a sign of life.
  void Alive() override;
  // Appends a function that is not yet in the list.
  void Add(GlobalAliveFunction function) override;
  // Deletes the function when it is in the list.
  void Remove(GlobalAliveFunction function) override;
  int Count();

private:
  std::mutex _lock;
  AutoArray<GlobalAliveFunction> _functions;
};

// The installed list; a GlobalAliveImplementation built on first use until a
// program installs its own.
GlobalAliveInterface *GetGlobalAlive();
// Installs a list (null: the built-in one) and returns the previous one.
GlobalAliveInterface *InstallGlobalAlive(GlobalAliveInterface *alive);
// GetGlobalAlive()->Alive().
void GlobalAlive();
