/*
 * Runs one script, from a file or a code value, in slices of limited time. The text is compiled
 * into the bottom item of the call stack, the argument is set as _this, and the script is
 * announced to the debugger, which blocks until it counts as attached and entered. Simulate is
 * then called repeatedly until it returns true; before loading is done it returns false at once.
 * The debugger's calls move a single state, kept in the context, that says whether the script
 * runs, steps or stands at a break.
 */
#include "El/Evaluator/scriptVM.hpp"

#include <climits>
#include <cstdio>
#include <string>

#include "El/Common/debugEngine.hpp"
#include "El/Evaluator/callStack.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/globalAlive.hpp"
#include "Es/Platform/clocks.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/mainThreadTasks.hpp"

namespace {

double MonotonicSeconds() { return double(Platform::MonotonicMicroseconds()) * 1e-6; }

// Overlong slices are logged only beyond this margin, in seconds.
constexpr double SliceMargin = 0.0005;

// Ends a run at the first statement boundary after the time is up.
class EvalTimeInterrupt : public IEvalInterrupt {
public:
  explicit EvalTimeInterrupt(double limit) : _start(GScriptVMClock()), _limit(limit) {}
  // The time is counted from construction, and a limit of 0 ends the run at the first test.
  bool ShouldInterrupt() override { return GScriptVMClock() - _start >= _limit; }
  double Elapsed() const { return GScriptVMClock() - _start; }

private:
  double _start;
  double _limit;
};

// The bottom item over the document. A text that fails to compile runs
// nothing: the instructions compiled before the error are dropped.
CallStackItemSimple *MakeBottomItem(GameState &state, const SourceDoc &doc, const RString &debugName,
                                    GameDataNamespace *ns, bool serialization) {
  state.BeginContext(nullptr);
  auto *item = new CallStackItemSimple(ns, nullptr, nullptr, 0, &state, debugName, doc, true, serialization);
  // The error is read before EndContext, while the context opened above for this compilation is
  // still current. The caller gets an item in either case, only with an empty code list after an
  // error.
  if (state.GetError() != EvalOK) item->_code.Clear();
  state.EndContext();
  return item;
}

} // namespace

PreprocessorFunctions *GScriptVMPreprocessorFunctions = BasePreprocessorFunctions();
ScriptVMClock GScriptVMClock = &MonotonicSeconds;

void PumpMessages() {
  Platform::RunMainThreadTasks();
  GlobalAlive();
}

// ---- construction ------------------------------------------------------------------------------

ScriptVM::ScriptVM(GameState &state, const char *file, GameDataNamespace *ns) : _state(&state), _namespace(ns) {
  // With this off, reading an undefined variable is reported as EvalVar; the other constructors
  // leave the setting as the context has it.
  _context._undefinedIsNil = false;
  StartFile(file);
}

ScriptVM::ScriptVM(GameState &state, const char *file, const GameValue &argument, GameDataNamespace *ns)
    : _state(&state), _namespace(ns), _argument(argument) {
  StartFile(file);
}

ScriptVM::ScriptVM(GameState &state, const GameDataCode &code, const GameValue &argument, GameDataNamespace *ns)
    : _state(&state), _namespace(ns), _argument(argument), _loaded(true) {
  _context._canSuspend = true;
  _context._doc._content = code.GetCode();
  CallStackItemSimple *item;
  // Compiled code brings its instruction list along; otherwise the text is compiled now, which is
  // why the document's content is filled in first.
  if (code.IsCompiled()) {
    item = new CallStackItemSimple(code._value._instructions, nullptr, nullptr, 0, &state, RString("ScriptVM"),
                                   _context.IsSerializationEnabled());
  } else {
    item = MakeBottomItem(state, _context._doc, RString("ScriptVM"), ResolveNamespace(),
                          _context.IsSerializationEnabled());
  }
  _context.PushItem(item);
  SetArgument(item);
  RegisterWithDebugger();
}

ScriptVM::~ScriptVM() = default;

void ScriptVM::StartFile(const char *file) {
  _context._canSuspend = true;
  _context._localOnly = false;
  _context._doc._filename = file ? file : "";
  if (!Platform::FileExists(_context._doc._filename.Data())) {
    LogReportLine("ScriptVM file %s does not exists!", _context._doc._filename.Data());
    // A missing file counts as loaded, with nothing put on the call stack; otherwise Simulate
    // would go on answering false.
    _loaded = true;
    return;
  }
  // The whole file is read at once; its data is there when the check is.
  RequestDone();
}

// The script's own namespace wins over the default one. With neither, the result is null, and both
// callers and Simulate pass that on as it is.
GameDataNamespace *ScriptVM::ResolveNamespace() const {
  if (_namespace) return _namespace.GetRef();
  if (_state->IsDefaultNamespaceEnabled()) return GetDefaultNamespace();
  LogErrorLine("Global namespace not passed (script %s)", _context._doc._filename.Data());
  return nullptr;
}

void ScriptVM::SetArgument(CallStackItem *item) {
  item->_vars.VarLocal("_this");
  item->_vars.VarSet("_this", _argument, true);
}

void ScriptVM::Load() {
  if (_loaded) return;
  // Set before the work, so that a second call does nothing and a text that fails to preprocess
  // does not leave Simulate waiting.
  _loaded = true;
  QOStrStream out;
  // "#line" directives keep error positions in the files the text came from.
  PreprocessorDefines defines;
  defines.lineDirectives = true;
  if (!GScriptVMPreprocessorFunctions->Preprocess(out, _context._doc._filename.Data(), &defines)) return;
  GameDataNamespace *ns = ResolveNamespace();
  _context._callStack.Clear();
  // The stream's data goes through a string of exactly DataSize bytes, which supplies the closing
  // zero; a zero inside the text would end it early.
  _context._doc._content = RString(std::string(out.Data(), out.DataSize()).c_str());
  char name[512];
  std::snprintf(name, sizeof name, "ScriptVM %s", GetDisplayName().Data());
  CallStackItemSimple *item =
      MakeBottomItem(*_state, _context._doc, RString(name), ns, _context.IsSerializationEnabled());
  _context.PushItem(item);
  SetArgument(item);
  RegisterWithDebugger();
}

void ScriptVM::RegisterWithDebugger() {
  GDebugEngineFunctions->ScriptLoaded(this, _context._doc._filename.Data());
  // The wait runs main-thread tasks, so that calls to AttachScript and EnterScript queued for this
  // thread can be made while it blocks. Attaching has to be complete before ScriptEntered is
  // announced.
  while (!IsAttached()) {
    Platform::RunMainThreadTasks(DebuggerWaitMs);
    PumpMessages();
  }
  GDebugEngineFunctions->ScriptEntered(this);
  while (!IsEntered()) {
    Platform::RunMainThreadTasks(DebuggerWaitMs);
    PumpMessages();
  }
}

// ---- debugging ---------------------------------------------------------------------------------

namespace {
constexpr const char *ScriptVMSourceFile = "El/Evaluator/scriptVM";
constexpr int AttachAssertLine = 1;
constexpr int EnterAssertLine = 2;
constexpr int RunAssertLine = 3;
constexpr int PauseAssertLine = 4;
constexpr int StepAssertLine = 5;
} // namespace

void ScriptVM::AttachScript() {
  if (_context._debugState != DSNone) {
    FailedAssertion(ScriptVMSourceFile, AttachAssertLine, "_context.GetDebugState() == DSNone");
  }
  _context._debugState = DSAttached;
}

void ScriptVM::EnterScript() {
  if (_context._debugState != DSAttached) {
    FailedAssertion(ScriptVMSourceFile, EnterAssertLine, "_context.GetDebugState() == DSAttached");
  }
  _context._debugState = DSEntered;
}

void ScriptVM::RunScript(bool run) {
  const DebugState state = _context._debugState;
  if (run) {
    if (state != DSEntered && state != DSBreaked) {
      FailedAssertion(ScriptVMSourceFile, RunAssertLine,
                      "_context.GetDebugState() == DSEntered || _context.GetDebugState() == DSBreaked");
    }
    _context._debugState = DSRunning;
  } else {
    if (state != DSRunning) FailedAssertion(ScriptVMSourceFile, PauseAssertLine, "_context.GetDebugState() == DSRunning");
    _context._debugState = DSBreaked;
  }
}

bool ScriptVM::IsRunning() const {
  const DebugState state = _context._debugState;
  return state == DSRunning || state == DSStepRequested || state == DSStepping;
}

void ScriptVM::Step(int kind, int unit) {
  const DebugState state = _context._debugState;
  if (state == DSEntered) {
    // A script that has only been entered goes straight to stepping, and the kind asked for is not
    // used. From a break, the request and its kind are kept in the context for the run to act on.
    _context._debugState = DSStepping;
    _context._stepKind = 0;
  } else {
    if (state != DSBreaked) FailedAssertion(ScriptVMSourceFile, StepAssertLine, "state == DSEntered || state == DSBreaked");
    _context._debugState = DSStepRequested;
    _context._stepKind = kind;
  }
  _context._stepUnit = unit;
  _context._stepLevel = INT_MAX;
}

void ScriptVM::SetBreakpoint(const char *file, int line, int id, bool enabled) {
  ScriptBreakpoint breakpoint;
  breakpoint._file = file ? file : "";
  breakpoint._line = line;
  breakpoint._id = id;
  breakpoint._enabled = enabled;
  // The line counts from 0 and the file must be a full path, as instructions compare it with their
  // own expanded name.
  _context.AddBreakpoint(breakpoint);
}

// ---- running -----------------------------------------------------------------------------------

RString ScriptVM::GetDisplayName() const {
  RString name = _context.GetDisplayName();
  return name.IsEmpty() ? RString("<spawn>") : name;
}

bool ScriptVM::Simulate(float deltaT, float timeLimit) {
  if (_terminated) return true;
  if (!_loaded) return false;
  GameDataNamespace *ns = ResolveNamespace();
  EvalTimeInterrupt interrupt(timeLimit);
  // The Ref keeps the caller's namespace alive during the run. Namespace and context are both put
  // back afterwards, so that one script can be simulated from within another's run.
  Ref<GameDataNamespace> oldNamespace = _state->SetCurrentNamespace(ns);
  VMContext *oldContext = _state->_context;
  _state->_context = &_context;
  const bool finished = _context.Run(*_state, -1, this, &interrupt);
  // Shown before the caller's context is put back, while the state still points at this script.
  _state->ShowError();
  _state->_context = oldContext;
  _state->SetCurrentNamespace(oldNamespace);
  const double took = interrupt.Elapsed();
  // With a limit of 3 ms, a slice of 3.4 ms is not logged and one of 3.6 ms is. Slices can overrun
  // because a long statement is not cut off in the middle.
  if (took > double(timeLimit) + SliceMargin) {
    LogDebugLine("Script %s took %.1f ms (%.1f ms allowed)", GetDisplayName().Data(), took * 1000.0,
                 double(timeLimit) * 1000.0);
    LogDebugLine("  (last instruction at %s:%d)", _context._lastInstruction._sourceFile.Data(),
                 _context._lastInstruction._sourceLine);
  }
  if (finished) GDebugEngineFunctions->ScriptTerminated(this);
  return finished;
}

// ---- saving ------------------------------------------------------------------------------------

LSError ScriptVM::Serialize(ParamArchive &ar) {
  // The namespace is not written here: loading takes the current one, so the caller must have set
  // the right one before.
  if (ar.IsLoading() && ar.GetPass() == 1) _namespace = _state->GetCurrentNamespace();
  ParamArchive arContext;
  if (!ar.OpenSubclass("Context", arContext)) {
    ar.OnError(ar.NoEntryError(), "Context");
    ReportFailedStatement("ar.Serialize(\"Context\", _context, 1)");
    return ar.NoEntryError();
  }
  LSError result = _context.Serialize(arContext);
  // Closed before the result is looked at, so that a failure does not leave the subclass open.
  ar.CloseSubclass(arContext);
  if (result != LSOK) {
    ReportFailedStatement("ar.Serialize(\"Context\", _context, 1)");
    return result;
  }
  PAR_CHECK(ar.SerializeObject("Argument", _argument, 1));
  PAR_CHECK(ar.Serialize("loaded", _loaded, 1));
  // Only in the second pass, once the context and the argument have been read; a script saved
  // before it was loaded registers later, in Load.
  if (ar.IsLoading() && ar.GetPass() == 2 && _loaded) RegisterWithDebugger();
  return LSOK;
}
