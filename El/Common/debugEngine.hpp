#pragma once
// The script debugger hook: scripts tell it when they are loaded, start, end,
// reach a breakpoint or finish a single step. The base version has no
// debugger behind it and lets every script run at once. ZQDebugEngineFunctions
// loads the external debugger library "ZQDebugEngine" and passes every call to
// it when the library's "Connect" entry accepts the program.
#include <cstdint>
#include <memory>

#include "El/Common/debugScript.hpp"

namespace Platform {
class Library;
}

class DebugEngineFunctions {
public:
  constexpr DebugEngineFunctions() = default;
  virtual ~DebugEngineFunctions() = default;
  // Two operations the system never calls.
  virtual void Startup() {}
  virtual void Shutdown() {}
  // Marks the script attached. Callers ignore the result.
  virtual int32_t ScriptLoaded(IDebugScript *script, const char *fileName);
  // Marks the script entered and sets it running.
  virtual int32_t ScriptEntered(IDebugScript *script);
  virtual void ScriptTerminated(IDebugScript *script) {}
  virtual void BreakpointHit(IDebugScript *script, int32_t breakpointId) {}
  virtual void StepDone(IDebugScript *script) {}
  // An operation the system never calls.
  virtual void Reserved(int32_t value) {}
};

// The interface the debugger library gets to talk back to the program.
class IToApp {
public:
  virtual ~IToApp() = default;
  // Writes the text unchanged as one debug log line.
  virtual void DebugMessage(const char *text) = 0;
};

// The debugger's side, as the library's "Connect" returns it: a first
// operation the program never calls, then the eight operations that follow
// the destructor of DebugEngineFunctions, in the same order.
class IDebugEngine {
public:
  virtual void Unused() = 0;
  virtual void Startup() = 0;
  virtual void Shutdown() = 0;
  virtual int32_t ScriptLoaded(IDebugScript *script, const char *fileName) = 0;
  virtual int32_t ScriptEntered(IDebugScript *script) = 0;
  virtual void ScriptTerminated(IDebugScript *script) = 0;
  virtual void BreakpointHit(IDebugScript *script, int32_t breakpointId) = 0;
  virtual void StepDone(IDebugScript *script) = 0;
  virtual void Reserved(int32_t value) = 0;

protected:
  ~IDebugEngine() = default;
};

// The library's entry "Connect": null refuses the connection.
using DebugEngineConnectFunction = IDebugEngine *(*)(IToApp *toApp);
constexpr const char *DebugEngineLibraryName = "ZQDebugEngine";

class ZQDebugEngineFunctions : public DebugEngineFunctions, public IToApp {
public:
  // Loads and connects the library (from the program's own folder or the
  // configured library folders only). Without it the base behaviour stays.
  ZQDebugEngineFunctions();
  // Unloads the library without calling the debugger.
  ~ZQDebugEngineFunctions() override;

  void Startup() override;
  void Shutdown() override;
  int32_t ScriptLoaded(IDebugScript *script, const char *fileName) override;
  int32_t ScriptEntered(IDebugScript *script) override;
  void ScriptTerminated(IDebugScript *script) override;
  void BreakpointHit(IDebugScript *script, int32_t breakpointId) override;
  void StepDone(IDebugScript *script) override;
  void Reserved(int32_t value) override;

  void DebugMessage(const char *text) override;

  bool LibraryLoaded() const { return _library != nullptr; }
  bool Connected() const { return _engine != nullptr; }

private:
  std::unique_ptr<Platform::Library> _library;
  IDebugEngine *_engine = nullptr;
};

// The current hook; a base instance from program load.
extern DebugEngineFunctions *GDebugEngineFunctions;
// Makes hook current (null: the base instance); returns the previous one.
DebugEngineFunctions *InstallDebugEngineFunctions(DebugEngineFunctions *hook);
