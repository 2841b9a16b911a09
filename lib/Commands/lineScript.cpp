/*
 * Runs scripts that are written one step per line. ParseLine turns the text into stored lines of
 * up to four expressions each (suspend, wait, condition, statement), compiled as they are added,
 * and labels become indices into those lines. Simulate or SimulateDelta then steps the script:
 * each sets the script's clock, opens its variables and lets ExecuteLines run from the current
 * line until one has to wait or the step's budget is used up. A script does nothing until it is
 * loaded, and while one script is in a step no other can begin one, because a single file-wide
 * pointer names the current script for the commands. Saving keeps the texts and the position, and
 * loading compiles the texts again.
 */
#include "lib/Commands/lineScript.hpp"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "El/Common/debugEngine.hpp"
#include "El/Common/highResTimer.hpp"
#include "El/Common/perfLog.hpp"
#include "El/Evaluator/scriptVM.hpp"
#include "El/Evaluator/vmContext.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qbank.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/mainThreadTasks.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/World/glob.hpp"

namespace {

double LineScriptTimerSeconds() {
  return double(GetGlobalTimerTicks()) * double(GlobalHighResTimer().SecondsPerTick());
}

// Set only during a step, which is how the goto and exit commands find the script they act on.
Script *GCurrentLineScript = nullptr;

// Makes a script the current one for a step and clears it again.
class CurrentLineScriptScope {
public:
  // Scopes do not nest: the end clears the pointer instead of restoring an earlier one. Both
  // stepping methods therefore return early when a script is already current.
  explicit CurrentLineScriptScope(Script *script) { GCurrentLineScript = script; }
  ~CurrentLineScriptScope() { GCurrentLineScript = nullptr; }
  CurrentLineScriptScope(const CurrentLineScriptScope &) = delete;
  CurrentLineScriptScope &operator=(const CurrentLineScriptScope &) = delete;
};

// Times one line; a slow one is logged with its position and its texts.
class ScriptLineTimer {
public:
  // Name and line are held by reference, so both must outlive the timer. It sits inside the loop
  // of ExecuteLines, where leaving by a break also ends it, so lines that only wait are timed too.
  ScriptLineTimer(const RString &name, int index, const ScriptLine &line)
      : _name(name), _index(index), _line(line), _start(GLineScriptClock()) {}
  ~ScriptLineTimer() {
    const double took = GLineScriptClock() - _start;
    if (took <= SlowScriptLineSeconds) return;
    std::string text = std::string("  ") + _line.statement.Data();
    if (!_line.condition.IsEmpty()) text += std::string(" (condition: ") + _line.condition.Data() + ")";
    if (!_line.waitUntil.IsEmpty()) text += std::string(" (wait until: ") + _line.waitUntil.Data() + ")";
    if (!_line.suspendUntil.IsEmpty()) text += std::string(" (suspend until: ") + _line.suspendUntil.Data() + ")";
    LogDebugLine("Script %s:%d takes %.1f: %s", _name.Data(), _index, took * 1000.0, text.c_str());
  }
  ScriptLineTimer(const ScriptLineTimer &) = delete;
  ScriptLineTimer &operator=(const ScriptLineTimer &) = delete;

private:
  const RString &_name;
  int _index;
  const ScriptLine &_line;
  double _start;
};

bool IsScriptBlank(char c) { return c == ' '; }
bool IsScriptWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The text between two pointers.
RString ScriptText(const char *begin, const char *end) {
  RString text;
  text.SetPart(begin, int(end - begin));
  return text;
}

// Transfers a member with the evaluator as the archive's parameters.
template <class Transfer> LSError WithEvaluator(ParamArchive &ar, GameState *state, Transfer transfer) {
  // The caller's parameters go back even when the transfer fails, because its result is returned
  // only after the restore.
  void *params = ar.GetParams();
  ar.SetParams(state);
  const LSError result = transfer();
  ar.SetParams(params);
  return result;
}

} // namespace

LineScriptClock GLineScriptClock = &LineScriptTimerSeconds;

Script *CurrentLineScript() { return GCurrentLineScript; }

// ---- reading ---------------------------------------------------------------------------------

bool ReadScriptLine(QIStream &in, char *buffer, int size) {
  // Leading spaces are dropped here, so a stream with nothing but spaces left counts as ended.
  int c = in.GetChar();
  while (c == ' ') c = in.GetChar();
  if (c < 0) {
    buffer[0] = 0;
    return false;
  }
  int length = 0;
  while (c >= 0 && c != '\r' && c != '\n') {
    // One place is kept for the closing zero. The rest of an overlong line is still read but
    // dropped, so it does not turn up as a line of its own.
    if (length < size - 1) buffer[length++] = char(c);
    c = in.GetChar();
  }
  buffer[length] = 0;
  while (c == '\r' || c == '\n') c = in.GetChar();
  // The first character of the next line goes back to the stream.
  if (c >= 0) in.SeekG(in.TellG() - 1);
  return true;
}

// ---- lines and labels --------------------------------------------------------------------------

LSError ScriptLine::Serialize(ParamArchive &ar) {
  // Only the texts are archived. The defaults let a line pass: a wait that is true, a suspension
  // until 0 and a condition that holds.
  PAR_CHECK(ar.Serialize("waitUntil", waitUntil, 1, RString("true")));
  PAR_CHECK(ar.Serialize("suspendUntil", suspendUntil, 1, RString("0")));
  PAR_CHECK(ar.Serialize("condition", condition, 1, RString("true")));
  PAR_CHECK(ar.Serialize("statement", statement, 1));
  return LSOK;
}

LSError ScriptLabel::Serialize(ParamArchive &ar) {
  PAR_CHECK(ar.Serialize("name", name, 1));
  PAR_CHECK(ar.Serialize("line", line, 1, 0));
  return LSOK;
}

// ---- construction ------------------------------------------------------------------------------

WorldLineScript *NewWorldLineScript(GameState &state, const RString &name, const GameValue &argument,
                                    GameDataNamespace *ns, int maxLinesAtOnce) {
  return new Script(state, name, argument, ns, maxLinesAtOnce);
}

WorldLineScript *NewSavedWorldLineScript(GameState &state) { return new Script(state); }

Script::Script(GameState &state, const RString &name, const GameValue &argument, GameDataNamespace *ns,
               int maxLinesAtOnce)
    : _state(&state), _argument(argument), _baseTime(Glob().time), _namespace(ns),
      _maxLinesAtOnce(maxLinesAtOnce), _name(name) {
  const RString path = FindScript(name);
  QIFStreamB in;
  if (!path.IsEmpty()) in.AutoOpen(path.Data());
  if (path.IsEmpty() || in.Failed()) {
    // A script without a file counts as loaded with no lines, so its first step finds it ended
    // instead of waiting for a load.
    _loaded = true;
    return;
  }
  // The file server tells the script when the whole file is there.
  in.RequestRange(this, nullptr, 100, 0, in.DataSize());
}

// Marked as loaded from the start because its lines come from the archive through Serialize;
// Load() then returns at once.
Script::Script(GameState &state) : _state(&state), _baseTime(Glob().time), _loaded(true) {}

Script::~Script() = default;

void Script::Load() {
  if (_loaded) return;
  const RString path = FindScript(_name);
  QIFStreamB in;
  if (!path.IsEmpty()) in.AutoOpen(path.Data());
  if (path.IsEmpty() || in.Failed()) {
    _loaded = true;
  } else {
    Load(in);
  }
  const char *file = path.IsEmpty() ? _name.Data() : path.Data();
  std::string full;
  // SetBreakpoint compares against this path, so it is filled in before the debugger hears of the
  // script.
  _fullPath = Platform::FullPathName(file ? file : "", full) ? RString(full.c_str()) : RString(file);
  LogDebugLine("%s", _fullPath.Data() ? _fullPath.Data() : "");
  RegisterWithDebugger();
}

void Script::Load(QIStream &in) {
  _loaded = true;
  char buffer[ScriptLineBufferSize];
  int sourceLine = 0;
  while (!in.AtEnd() && !in.Failed()) {
    if (!ReadScriptLine(in, buffer, sizeof buffer)) break;
    // The number rises for each line the reader returns, including comments and labels that store
    // nothing.
    ParseLine(buffer, sourceLine++);
  }
}

// Only the statement may hold several statements; the other three texts are single expressions,
// since each must give one value to test. An empty text leaves empty code, and ExecuteLines skips
// that part by looking at the text.
void Script::CompileLine(ScriptLine &line) {
  _state->BeginContext(nullptr);
  struct Item {
    const RString &text;
    GameInstructionList &code;
    bool multiple;
  };
  const Item items[] = {{line.waitUntil, line.waitUntilCode, false},
                        {line.suspendUntil, line.suspendUntilCode, false},
                        {line.condition, line.conditionCode, false},
                        {line.statement, line.statementCode, true}};
  for (const Item &item : items) {
    item.code.Clear();
    if (item.text.IsEmpty()) continue;
    SourceDoc doc(RString(), item.text);
    SourceDocPos pos(doc);
    if (item.multiple) _state->CompileMultiple(doc, pos, item.code, false, _namespace.GetRef());
    else _state->CompileSingle(doc, pos, item.code, _namespace.GetRef());
    // A text that does not compile runs nothing (the compile reported it).
    if (_state->GetError() != EvalOK) item.code.Clear();
  }
  _state->EndContext();
}

// The line is moved into the list, so the caller must not use it afterwards.
void Script::AddLine(ScriptLine &line, int sourceLine) {
  line.sourceLine = sourceLine;
  CompileLine(line);
  _lines.Add(std::move(line));
}

// The first character that is not white space picks the kind of line. A text without a marker is a
// plain statement.
void Script::ParseLine(const char *text, int sourceLine) {
  const char *p = text;
  while (IsScriptWhite(*p)) ++p;
  ScriptLine line;
  switch (*p) {
  case 0:
  case ';':
    return;
  case '#': {
    const char *begin = p + 1;
    while (IsScriptWhite(*begin)) ++begin;
    const char *end = begin + std::strlen(begin);
    while (end > begin && IsScriptWhite(end[-1])) --end;
    ScriptLabel label;
    label.name = ScriptText(begin, end);
    // A label holds the index of the next line to be stored: after three stored lines it is 3. A
    // label at the very end equals the line count, so jumping there runs out of lines.
    label.line = _lines.Size();
    _labels.Add(label);
    return;
  }
  case '?': {
    const char *begin = p + 1;
    while (IsScriptBlank(*begin)) ++begin;
    // The first colon splits the line, so "?a:b" gives condition "a" and statement "b", and a
    // condition cannot contain a colon itself.
    const char *colon = std::strchr(begin, ':');
    if (!colon) {
      LogReportLine("Only one field in line \"%s\".", text);
      return;
    }
    line.condition = ScriptText(begin, colon);
    const char *statement = colon + 1;
    while (IsScriptWhite(*statement)) ++statement;
    line.statement = RString(statement);
    break;
  }
  case '@':
    line.waitUntil = RString(p + 1);
    break;
  case '&':
    line.suspendUntil = RString(p + 1);
    break;
  // A delay becomes two lines. "~5" reached at _time 2 first stores 7 in __waituntil, then
  // suspends until that value. The deadline has to be stored because a suspending line is
  // evaluated again when its time comes: "_time+5" there would move on with the clock and never be
  // reached. The parentheses keep the delay one operand of the plus.
  case '~': {
    // Built without a fixed limit: a long delay keeps its whole expression.
    const std::string statement = std::string("__waituntil = _time+(") + (p + 1) + ")";
    line.statement = RString(statement.c_str());
    AddLine(line, sourceLine);
    ScriptLine suspend;
    suspend.suspendUntil = RString("__waituntil");
    AddLine(suspend, sourceLine);
    return;
  }
  default:
    line.statement = RString(text);
    break;
  }
  AddLine(line, sourceLine);
}

// ---- stepping ----------------------------------------------------------------------------------

bool Script::SubScriptsEnded() {
  // Runs backwards so that deleting an entry does not make the loop skip the one that moves into
  // its place.
  for (int i = _subScripts.Size() - 1; i >= 0; --i) {
    if (!_subScripts[i].GetLink()) _subScripts.Delete(i);
  }
  return _subScripts.Size() == 0;
}

// Tests for the end without removing dead links, as the method is const. A script still waiting
// for its file is not terminated.
bool Script::IsTerminated() const {
  if (!_loaded || _currentLine < _lines.Size()) return false;
  for (int i = 0; i < _subScripts.Size(); ++i)
    if (_subScripts[i].GetLink()) return false;
  return true;
}

float Script::ReadLocalTime() const {
  GameValue value;
  // A script can assign _time itself; a missing value or one that is not a number reads as 0.
  if (!_vars.VarGet("_time", value) || value.GetType() != GameScalar) return 0;
  return value.GetScalar();
}

// Steps a script on the world's clock and returns true once its lines and sub-scripts have ended.
// Its time is not counted up but taken as the distance from _baseTime.
bool Script::Simulate() {
  if (!_loaded) return false;
  if (_currentLine >= _lines.Size()) return SubScriptsEnded();
  if (GCurrentLineScript) return false;
  _time = Time(Glob().time).SecondsSince(_baseTime);
  if (_time < _suspendedUntil) return false;

  CurrentLineScriptScope current(this);
  _state->BeginContext(&_vars);
  _vars.VarSet("_time", GameValue(_time));
  const bool done = ExecuteLines();
  _time = ReadLocalTime();
  // The lines may have moved the clock; a time that is no number keeps it.
  const float seconds = std::isnan(_time) ? 0.0f : _time;
  // Moving the base makes an assignment to _time last: if a line sets _time to 10 at world time
  // 100, the base becomes 90, and a step at 101 sees 11.
  _baseTime = Time(Glob().time).AddSeconds(-seconds);
  _state->EndContext();
  return done;
}

// Steps a script on a clock of its own, fed by the caller. The time is added after the lines have
// run, and also while the script is suspended, or the suspension would never end. Suspended at 0
// until 1 with steps of 0.5, it skips the call at 0.5 and goes on at 1.
bool Script::SimulateDelta(float deltaT) {
  if (!_loaded) return false;
  if (_currentLine >= _lines.Size()) return SubScriptsEnded();
  if (GCurrentLineScript) return false;
  bool done = false;
  if (_suspendedUntil <= _time) {
    CurrentLineScriptScope current(this);
    _state->BeginContext(&_vars);
    _vars.VarSet("_time", GameValue(_time));
    done = ExecuteLines();
    _time = ReadLocalTime();
    _state->EndContext();
  }
  _time += deltaT;
  return done;
}

// Needs an open context on _vars with _time set, which both stepping methods provide. Returns true
// only when the lines have run out and no sub-script is left.
bool Script::ExecuteLines() {
  PROFILE_SCOPE(scrpt, "*");
  if (profileScope_scrpt.IsActive()) profileScope_scrpt.SetName(FormatString("%s:%d", _name.Data(), _currentLine));
  if (!_loaded || !_running) return false;
  // Set again in each step, so a value the script gives _this lasts no longer than the step.
  _vars.VarSet("_this", _argument);
  // The budget counts lines per step; zero or a negative number, such as the archive's default of
  // -1, selects DefaultLinesAtOnce.
  const int budget = _maxLinesAtOnce > 0 ? _maxLinesAtOnce : DefaultLinesAtOnce;
  GameDataNamespace *ns = _namespace.GetRef();
  const char *docName = _name.Data() ? _name.Data() : "";
  int count = 0;
  while (_currentLine < _lines.Size()) {
    const int index = _currentLine;
    // Lines are only added while the script loads, never while it runs.
    const ScriptLine &line = _lines[index];
    // The first arrival reports the breakpoint and stops before the line. The flag lets the next
    // step run it, and stays set while the line waits, so the same stop is not reported again and
    // again.
    if (!_breakpointHit && line.breakpointEnabled) {
      GDebugEngineFunctions->BreakpointHit(this, line.breakpointId);
      _breakpointHit = true;
      break;
    }
    ScriptLineTimer timer(_name, index, line);
    if (!line.suspendUntil.IsEmpty()) {
      const GameValue until = _state->EvaluateCompiled(line.suspendUntil.Data(), line.suspendUntilCode, nullptr, ns, docName);
      // A result that is not a number counts as 0. The position has not advanced yet, so a
      // suspended or waiting line is evaluated again in a later step.
      _suspendedUntil = until.GetType() == GameScalar ? until.GetScalar() : 0.0f;
      if (_suspendedUntil > _time) break;
    }
    if (!line.waitUntil.IsEmpty() &&
        !_state->EvaluateCompiledBool(line.waitUntil.Data(), line.waitUntilCode, nullptr, ns, docName)) {
      break;
    }
    // Advanced before the statement runs, so that a Goto from inside it has the last word on the
    // position.
    ++_currentLine;
    const bool run = line.condition.IsEmpty() ||
                     _state->EvaluateCompiledBool(line.condition.Data(), line.conditionCode, nullptr, ns, docName);
    if (run && !line.statement.IsEmpty()) {
      _state->ExecuteCompiled(line.statement.Data(), line.statementCode, nullptr, ns, docName);
      // The statement may have changed _time, and later suspending lines of this step compare with
      // it.
      _time = ReadLocalTime();
    }
    _breakpointHit = false;
    if (_stepping) {
      GDebugEngineFunctions->StepDone(this);
      _stepping = false;
      break;
    }
    if (++count >= budget) break;
  }
  if (_currentLine >= _lines.Size() && SubScriptsEnded()) {
    GDebugEngineFunctions->ScriptTerminated(this);
    return true;
  }
  return false;
}

// Labels match without regard to case, and the first of several equal names wins. An unknown label
// ends the script.
void Script::Goto(const RString &label) {
  for (const ScriptLabel &item : _labels) {
    if (stricmp(item.name.Data() ? item.name.Data() : "", label.Data() ? label.Data() : "") == 0) {
      _currentLine = item.line;
      return;
    }
  }
  LogDebugLine("Unknown label %s.", label.Data() ? label.Data() : "");
  Terminate();
}

void Script::Exit() {
  for (const ScriptLabel &item : _labels) {
    if (stricmp(item.name.Data() ? item.name.Data() : "", "exit") == 0) {
      _currentLine = item.line;
      // The lines at the label get a single step, so the line budget is lifted for it.
      _maxLinesAtOnce = INT_MAX;
      Simulate();
      break;
    }
  }
  Terminate();
}

void Script::ExitAll() {
  for (int i = 0; i < _subScripts.Size(); ++i) {
    // The reference keeps the sub-script alive until its own ExitAll has returned.
    Ref<Script> sub = _subScripts[i].GetLink();
    if (sub) sub->ExitAll();
  }
  Exit();
}

GameValue Script::GetVariable(const char *name) const {
  std::string lower(name ? name : "");
  // Lookup is in lower case, so "_Time" finds "_time". Only the letters A to Z are changed,
  // whatever the locale.
  for (char &c : lower) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  GameValue value;
  return _vars.VarGet(lower.c_str(), value) ? value : GameValue();
}

// ---- debugging ---------------------------------------------------------------------------------

void Script::RegisterWithDebugger() {
  GDebugEngineFunctions->ScriptLoaded(this, _name.Data() ? _name.Data() : "");
  // Neither wait has a time limit. Tasks and messages are handled meanwhile, so the main thread
  // keeps serving them until the script is marked as attached, and later as entered.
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

void Script::SetBreakpoint(const char *file, int line, int id, bool enabled) {
  if (!file || stricmp(file, _fullPath.Data() ? _fullPath.Data() : "") != 0) return;
  for (ScriptLine &item : _lines) {
    // Takes the first stored line at or after the wanted one: a breakpoint on a comment at 4 lands
    // on a statement at 5. Beyond the last line nothing is set.
    if (item.sourceLine >= line) {
      item.breakpointId = id;
      item.breakpointEnabled = enabled;
      return;
    }
  }
}

void Script::RemoveBreakpoint(int id) {
  for (ScriptLine &item : _lines) {
    if (item.breakpointId == id) {
      // 0 stands for no breakpoint, whereas EnableBreakpoint keeps the id so that it can be
      // switched on again.
      item.breakpointId = 0;
      item.breakpointEnabled = false;
      return;
    }
  }
}

void Script::EnableBreakpoint(int id, bool enable) {
  for (ScriptLine &item : _lines) {
    if (item.breakpointId == id) {
      item.breakpointEnabled = enable;
      return;
    }
  }
}

// ---- saving ------------------------------------------------------------------------------------

LSError Script::Serialize(ParamArchive &ar) {
  const bool firstLoad = ar.IsLoading() && ar.GetPass() == 1;
  // The namespace is not archived. It must be set before the lines are compiled further down,
  // since CompileLine uses it.
  if (firstLoad) _namespace = _state->GetCurrentNamespace();
  if (ar.GetArVersion() > 3) {
    PAR_CHECK_AS(WithEvaluator(ar, _state, [&] { return ar.SerializeObject("argument", _argument, 4); }),
                 "ar.Serialize(\"argument\", _argument, 4)");
  } else if (ar.IsLoading()) {
    SoftLink<Object> vehicle;
    PAR_CHECK(ar.SerializeRef("Vehicle", vehicle, 1));
    // Archives up to version 3 hold just a vehicle as the argument, and its reference is read out
    // in the second pass.
    if (ar.GetPass() == 2) _argument = GameValueExt(vehicle.GetLink());
  }
  PAR_CHECK(ar.SerializeTime("baseTime", _baseTime, 1));
  PAR_CHECK(ar.Serialize("currentLine", _currentLine, 1, 0));
  PAR_CHECK(ar.SerializeArray("Lines", _lines, 1));
  PAR_CHECK(ar.SerializeArray("Labels", _labels, 1));
  PAR_CHECK(ar.Serialize("Name", _name, 1, RString()));
  PAR_CHECK(ar.Serialize("maxLinesAtOnce", _maxLinesAtOnce, 1, -1));
  if (firstLoad) {
    // Compiled code is not archived, so each line is built again from its text, once, in the first
    // pass.
    for (ScriptLine &line : _lines) CompileLine(line);
    // A negative position would index before the lines: it means ended.
    if (_currentLine < 0) _currentLine = _lines.Size();
    for (ScriptLabel &label : _labels) {
      if (label.line < 0) label.line = _lines.Size();
    }
  }
  PAR_CHECK_AS(WithEvaluator(ar, _state, [&] { return ar.SerializeVariables("Vars", _vars._vars, 1); }),
               "ar.Serialize(\"Vars\", _vars, 1)");
  const LSError timeResult = ar.Serialize("time", _time, 1);
  if (timeResult != LSOK) {
    if (ar.IsSaving()) {
      ReportFailedStatement("ar.Serialize(\"time\", _time, 1)");
      return timeResult;
    }
    // An archive without a time is accepted on loading: the clock is taken from the script's _time
    // variable instead, which is why the variables are transferred before this.
    ar.CancelError();
    if (firstLoad) {
      const GameValue time = GetVariable("_time");
      _time = time.GetType() == GameScalar ? time.GetScalar() : 0.0f;
    }
  }
  // The default lies below any finite clock value, so a script without this entry is not
  // suspended.
  PAR_CHECK(ar.Serialize("suspendedUntil", _suspendedUntil, 1, -FLT_MAX));
  // Waits for the second pass, when the argument of an old archive has been filled in as well.
  if (ar.IsLoading() && ar.GetPass() == 2) RegisterWithDebugger();
  return LSOK;
}

// ---- commands ----------------------------------------------------------------------------------

GameValue ScriptGoto(GameState *state, const GameValue &label) {
  // Does nothing when no script is in a step.
  if (Script *script = CurrentLineScript()) script->Goto(label.GetString());
  return GameValue();
}

GameValue ScriptExit(GameState *state) {
  // Ends the script directly, without running the lines at an "exit" label as Script::Exit tries
  // to do.
  if (Script *script = CurrentLineScript()) script->Terminate();
  return GameValue();
}
