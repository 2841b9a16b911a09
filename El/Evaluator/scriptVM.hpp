#pragma once
// A script run as a long-lived program: its text is compiled into the bottom
// item of its own VM context and executed a time slice at a time, keeping its
// call stack, value stack and local variables between slices. The argument is
// the local variable "_this". A script VM presents itself to an attached
// script debugger through IDebugScript.

#include "El/Common/debugScript.hpp"
#include "El/Evaluator/callStack.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/vmContext.hpp"
#include "El/Hooks/serviceHooks.hpp"
#include "Es/Types/lLinks.hpp"

// Reads the script files (handles #include, #define and comments). Defaults
// to the base hook, which copies the file unchanged.
extern PreprocessorFunctions *GScriptVMPreprocessorFunctions;

// The clock that measures time slices, in seconds. Replaceable for tests.
using ScriptVMClock = double (*)();
extern ScriptVMClock GScriptVMClock;

// Processes what waits for the main thread (its task queue: a debugger's
// calls arrive there), then gives a sign of life to the keep-alive list and
// the freeze watchdog. Debugger waits call it in a loop.
void PumpMessages();

// Weakly linkable: script values hold a VM by a weak link.
class ScriptVM : public RemoveLLinks, public IDebugScript {
public:
  // A script file, with "_this" undefined (reading undefined variables is an error).
  ScriptVM(GameState &state, const char *file, GameDataNamespace *ns);
  // A script file with its argument (undefined variables read as nil).
  ScriptVM(GameState &state, const char *file, const GameValue &argument, GameDataNamespace *ns);
  // A code value: compiled again from its text when it is not compiled.
  ScriptVM(GameState &state, const GameDataCode &code, const GameValue &argument, GameDataNamespace *ns);
  ~ScriptVM() override;

  // The file's data is there: loads it.
  void RequestDone() { Load(); }
  // Turns the script file into the bottom call-stack item, once.
  void Load();
  // Runs one slice of at most timeLimit seconds (checked at statement
  // boundaries); true when the script has finished. deltaT is not used.
  virtual bool Simulate(float deltaT, float timeLimit);
  RString GetDisplayName() const;
  // "Context", "Argument", "loaded"; the archive's params are the evaluator.
  [[nodiscard]] LSError Serialize(ParamArchive &ar);
  // Ends the script at its next slice.
  void ClearCallStack() { _context._callStack.Clear(); }
  // Asks the script to stop: its next slice ends it without running a
  // statement, loaded or not.
  void Terminate() {
    _terminated = true;
    ClearCallStack();
  }
  bool IsTerminated() const { return _terminated; }
  VMContext &GetContext() { return _context; }
  bool IsLoaded() const { return _loaded; }

  // IDebugScript: the context's debug state, changed as a debugger asks; a
  // change from the wrong state is logged and made all the same.
  void AttachScript() override;
  void EnterScript() override;
  void RunScript(bool run) override;
  bool IsAttached() const override { return _context.GetDebugState() >= DSAttached; }
  bool IsEntered() const override { return _context.GetDebugState() >= DSEntered; }
  bool IsRunning() const override;
  void Step(int kind, int unit) override;
  IDebugScope *GetCurrentScope() const override { return _context.GetTopItem(); }
  void SetBreakpoint(const char *file, int line, int id, bool enabled) override;
  void RemoveBreakpoint(int id) override { _context.RemoveBreakpoint(id); }
  void EnableBreakpoint(int id, bool enable) override { _context.EnableBreakpoint(id, enable); }

private:
  void StartFile(const char *file);
  GameDataNamespace *ResolveNamespace() const;
  // Declares "_this", read-only, in the bottom item.
  void SetArgument(CallStackItem *item);
  void RegisterWithDebugger();

  GameState *_state;
  VMContext _context{true};
  Ref<GameDataNamespace> _namespace;
  GameValue _argument;
  bool _loaded = false;
  bool _terminated = false;
};
