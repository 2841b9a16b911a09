#pragma once
// Line scripts: text files of one statement per line, run a few lines per
// step. A line may wait for a condition ("@"), sleep until a script time
// ("&"), pause for seconds ("~"), test a condition before its statement
// ("?cond : statement"), or be a label ("#name") that "goto" jumps to.
// Every text of a line is compiled once, when the line is read, and
// evaluated in the script's namespace with the script's own local
// variables ("_this" is the argument, "_time" the script time in seconds).
// A script is visible to an attached script debugger through IDebugScript.
#include <cstdint>

#include "El/Common/debugScript.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/instructions.hpp"
#include "El/QStream/fileFunctions.hpp"
#include "Es/Types/gameTime.hpp"
#include "Es/Types/lLinks.hpp"
#include "lib/World/worldLineScript.hpp"

class QIStream;

// One executable record; an empty text means "none".
struct ScriptLine : public SerializeClass {
  RString waitUntil, suspendUntil, condition, statement;
  // Compiled forms of the four texts (the first three single expressions,
  // the statement a statement list).
  GameInstructionList waitUntilCode, suspendUntilCode, conditionCode, statementCode;
  int32_t sourceLine = 0; // source lines read before it, from 0
  int32_t breakpointId = 0;
  bool breakpointEnabled = false;

  // "waitUntil" (default "true"), "suspendUntil" ("0"), "condition"
  // ("true"), "statement" (required).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

struct ScriptLabel : public SerializeClass {
  RString name;     // compared without case
  int32_t line = 0; // index of the first record after the label
  // "name" (required), "line" (default 0).
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// Measures the lines of line scripts, in seconds; replaceable for tests.
using LineScriptClock = double (*)();
extern LineScriptClock GLineScriptClock;

// A line is logged when it takes longer than this, in seconds.
constexpr double SlowScriptLineSeconds = 0.003;
// Most lines run in one step when the script sets no limit.
constexpr int DefaultLinesAtOnce = 100;
// The longest line text kept; the rest of a longer line is dropped.
constexpr int ScriptLineBufferSize = 4096;

// Reads one line (leading blanks skipped, at most size - 1 characters kept,
// the rest of a longer line dropped) and swallows the run of CR and LF
// characters after it. False when nothing was left to read.
bool ReadScriptLine(QIStream &in, char *buffer, int size);

class Script : public WorldLineScript {
public:
  // Finds the file (FindScript) and asks for its data; the script loads
  // when the data is there. A file that does not open gives a loaded
  // script without lines, which ends at its first step. maxLinesAtOnce 0
  // or less runs DefaultLinesAtOnce lines per step (the game passes -1).
  // ns is the namespace of global variables the lines use.
  Script(GameState &state, const RString &name, const GameValue &argument, GameDataNamespace *ns,
         int maxLinesAtOnce);
  // For loading from a save: loaded, without lines.
  explicit Script(GameState &state);
  ~Script() override;

  // The file's data is there: loads it.
  void RequestDone(RequestContext *context, int result) override { Load(); }
  // Reads the file, once, then announces the script to the debugger.
  void Load() override;
  // Reads the lines of a script text (marks the script loaded).
  void Load(QIStream &in);
  // Parses one line read from the file, the sourceLine-th.
  void ParseLine(const char *text, int sourceLine);

  // One step at the game time now; true when the script has ended and no
  // script it started still runs.
  bool Simulate() override;
  // One step at the script's own clock, which then moves by deltaT.
  bool SimulateDelta(float deltaT);
  bool IsTerminated() const override;
  void Terminate() { _currentLine = _lines.Size(); }
  // Jumps to the label (without case); a missing one logs "Unknown label
  // %s." and ends the script.
  void Goto(const RString &label);
  // Runs the lines after the label "exit" at once, without line limit, and
  // ends the script.
  void Exit();
  // Exit on every running sub-script first, then on this one.
  void ExitAll() override;
  // A variable as the lines see it (nil when missing).
  GameValue GetVariable(const char *name) const;
  // A script started while this one was being stepped.
  void AddSubScript(Script *script) { _subScripts.Add(LLink<Script>(script)); }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  bool IsLoaded() const { return _loaded; }
  const RString &GetName() const { return _name; }
  const RString &GetFullPath() const { return _fullPath; }
  const AutoArray<ScriptLine> &GetLines() const { return _lines; }
  const AutoArray<ScriptLabel> &GetLabels() const { return _labels; }
  int GetCurrentLine() const { return _currentLine; }
  float GetTime() const { return _time; }
  float GetSuspendedUntil() const { return _suspendedUntil; }
  const GameValue &GetArgument() const { return _argument; }
  int GetMaxLinesAtOnce() const { return _maxLinesAtOnce; }

  // IDebugScript
  void AttachScript() override { _attached = true; }
  void EnterScript() override { _entered = true; }
  void RunScript(bool run) override { _running = run; }
  bool IsAttached() const override { return _attached; }
  bool IsEntered() const override { return _entered; }
  bool IsRunning() const override { return _running; }
  void Step(int kind, int unit) override {
    _stepping = true;
    _running = true;
  }
  // Marks the first record from the source line on, when file is the
  // script's full path (without case).
  void SetBreakpoint(const char *file, int line, int id, bool enabled) override;
  void RemoveBreakpoint(int id) override;
  void EnableBreakpoint(int id, bool enable) override;

private:
  void AddLine(ScriptLine &line, int sourceLine);
  void CompileLine(ScriptLine &line);
  bool ExecuteLines();
  // Drops dead sub-scripts; true when none is left.
  bool SubScriptsEnded();
  // Reads the local "_time" (0 when it holds no number).
  float ReadLocalTime() const;
  void RegisterWithDebugger();

  GameState *_state;
  GameValue _argument;
  Time _baseTime;
  int32_t _currentLine = 0;
  AutoArray<ScriptLine> _lines;
  AutoArray<ScriptLabel> _labels;
  GameVarSpace _vars{nullptr, true};
  Ref<GameDataNamespace> _namespace;
  float _time = 0;
  float _suspendedUntil = 0;
  int32_t _maxLinesAtOnce = DefaultLinesAtOnce;
  RString _name;
  RString _fullPath;
  uint8_t _attached = false;
  uint8_t _entered = false;
  uint8_t _running = false;
  uint8_t _breakpointHit = false;
  uint8_t _stepping = false;
  bool _loaded = false;
  AutoArray<LLink<Script>> _subScripts;
};

// The line script being stepped now; null between steps.
Script *CurrentLineScript();

// The commands of line scripts: "goto" (STRING: the label) jumps in the
// script being stepped, "exit" ends it; outside a line script both do
// nothing. Both give nothing.
GameValue ScriptGoto(GameState *state, const GameValue &label);
GameValue ScriptExit(GameState *state);
