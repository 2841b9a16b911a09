/*
 * Passes script events to a debugger, or lets scripts run at once when there is none. Events go to
 * the object that GDebugEngineFunctions points to, either the base object or one set by
 * InstallDebugEngineFunctions. The forwarding class hands each event to the connected engine.
 * Without an engine its load and entry events fall back to the base answers, so a script is still
 * attached, entered and set running.
 */
#include "El/Common/debugEngine.hpp"

#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/library.hpp"

int32_t DebugEngineFunctions::ScriptLoaded(IDebugScript *script, const char *) {
  if (script) script->AttachScript();
  return 0;
}

int32_t DebugEngineFunctions::ScriptEntered(IDebugScript *script) {
  if (script) {
    script->EnterScript();
    script->RunScript(true);
  }
  return 0;
}

ZQDebugEngineFunctions::ZQDebugEngineFunctions() {
  Platform::MapLibraryName(DebugEngineLibraryName, "libZQDebugEngine.so");
  _library = Platform::LoadLibrary(DebugEngineLibraryName);
  if (!_library) return;
  // A missing entry or a refused connection leaves _engine null, which each forwarding method
  // tests. The engine receives the address of this object's IToApp part, so the object must stay
  // in place while connected.
  if (auto connect = _library->Get<DebugEngineConnectFunction>("Connect"))
    _engine = connect(static_cast<IToApp *>(this));
}

ZQDebugEngineFunctions::~ZQDebugEngineFunctions() {
  // The engine belongs to the library, so its pointer is dropped before the library goes.
  _engine = nullptr;
  _library.reset();
}

void ZQDebugEngineFunctions::Startup() {
  if (_engine) _engine->Startup();
}

void ZQDebugEngineFunctions::Shutdown() {
  if (_engine) _engine->Shutdown();
}

int32_t ZQDebugEngineFunctions::ScriptLoaded(IDebugScript *script, const char *fileName) {
  // A connected engine decides alone: the base marks are not set here as well.
  return _engine ? _engine->ScriptLoaded(script, fileName) : DebugEngineFunctions::ScriptLoaded(script, fileName);
}

int32_t ZQDebugEngineFunctions::ScriptEntered(IDebugScript *script) {
  return _engine ? _engine->ScriptEntered(script) : DebugEngineFunctions::ScriptEntered(script);
}

void ZQDebugEngineFunctions::ScriptTerminated(IDebugScript *script) {
  if (_engine) _engine->ScriptTerminated(script);
}

void ZQDebugEngineFunctions::BreakpointHit(IDebugScript *script, int32_t breakpointId) {
  if (_engine) _engine->BreakpointHit(script, breakpointId);
}

void ZQDebugEngineFunctions::StepDone(IDebugScript *script) {
  if (_engine) _engine->StepDone(script);
}

void ZQDebugEngineFunctions::Reserved(int32_t value) {
  if (_engine) _engine->Reserved(value);
}

// The "%s" keeps percent signs in the text from being read as a format; null gives an empty line.
void ZQDebugEngineFunctions::DebugMessage(const char *text) { LogDebugLine("%s", text ? text : ""); }

namespace {
// The union's empty destructor keeps the base object from being destroyed at exit, so late script
// events still find a live hook.
union BaseHook {
  DebugEngineFunctions object;
  constexpr BaseHook() : object() {}
  ~BaseHook() {}
};
constinit BaseHook GBaseDebugEngine;
} // namespace

constinit DebugEngineFunctions *GDebugEngineFunctions = &GBaseDebugEngine.object;

DebugEngineFunctions *InstallDebugEngineFunctions(DebugEngineFunctions *hook) {
  DebugEngineFunctions *previous = GDebugEngineFunctions;
  // The hook is not owned: its owner must install another one before destroying it.
  GDebugEngineFunctions = hook ? hook : &GBaseDebugEngine.object;
  return previous;
}
