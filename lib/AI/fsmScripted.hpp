#pragma once
// State machines defined in FSM files: text configuration files whose class
// "FSM" names the machine ("fsmName"), its states (the class "States"), the
// initial state ("initState") and the final states ("finalStates"). A state
// has a "name", an "init" statement list, and a class "Links" whose classes
// each give a "priority", the target state "to", a "condition" and an
// "action". FSMScriptedType is the loaded definition of one file, shared by
// every machine started from it through the bank GFSMScriptedTypeBank, which
// holds weak links only. FSMScripted is a running machine: its code runs in
// the global evaluator, in the machine's namespace and with the machine's
// own variables. Main thread only.
#include <cstdint>
#include <memory>

#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/instructions.hpp"
#include "El/QStream/fileFunctions.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/gameTime.hpp"
#include "Es/Types/lLinks.hpp"
#include "lib/Buildings/fsm.hpp"

class ParamFile;
class PerfCounter;

namespace FSMScriptedSource {
// Source positions and texts of the checks of the loader and the machine.
constexpr const char *File = "fsmScripted";
constexpr int WrongInitStateLine = 188;
constexpr int TypeAssertLine = 273;
constexpr int VarsAssertLine = 453;
constexpr const char *WrongInitState = "Wrong init state";
constexpr const char *TypeExpression = "type";
constexpr const char *VarsExpression = "_vars._enabledSerialization";
constexpr const char *CannotBeLoaded = "FSM '%s' cannot be loaded.";
constexpr const char *Incompatible = "Incompatible game FSMs in between Save and later Load.";
// The archive version from which a machine saves its definition's path.
constexpr int NameVersion = 22;
} // namespace FSMScriptedSource

// A link of a state: when its condition holds, its action runs and the
// machine goes to the target.
struct FSMScriptedLink {
  float priority = 0;
  // The target state; -1 when "to" names no state (the machine ends).
  int target = FSM::NoState;
  RString condition, action;
  GameInstructionList conditionCode, actionCode;
};

struct FSMScriptedState {
  RString name;
  RString init;
  GameInstructionList initCode;
  // A final state has no links: the machine ends once its init has run.
  bool final = false;
  // Highest priority first.
  AutoArray<FSMScriptedLink> links;
};

// The loaded definition of one FSM file.
class FSMScriptedType : public RequestableObject {
public:
  // A definition that is filled by Load (made in memory).
  FSMScriptedType();
  ~FSMScriptedType() override;
  // Stores the path and starts loading it: a file that does not open shows
  // "FSM '%s' cannot be loaded." and gives a loaded definition whose
  // initial state is -1; else the file server is asked for the file's data.
  explicit FSMScriptedType(const RString &name);

  // The file's data is there: parses it.
  void RequestDone(RequestContext *context, int result) override { LoadFile(); }
  // Parses the file now unless the definition is loaded already (or was
  // made in memory, without a name). A file that does not open or parse
  // fails the definition as the constructor does.
  void LoadFile();
  // Reads the class "FSM" of a parsed file and marks the definition loaded;
  // nothing once it is loaded. An "initState" that names no state reports
  // "Wrong init state" and gives state 0 (-1 when there are no states).
  void Load(const ParamFile &file);

  const RString &GetName() const { return _name; }
  const RString &GetFSMName() const { return _fsmName; }
  bool IsLoaded() const { return _loaded; }
  int GetInitState() const { return _initState; }
  int NStates() const { return _states.Size(); }
  const FSMScriptedState &GetState(int index) const { return _states[index]; }
  // The state of that name (without case); -1 for none.
  int FindState(const char *name) const;
  // The timing counter (category "FSM", named by the path) the steps of
  // every machine of the definition are profiled under; registered by the
  // first step that asks.
  PerfCounter &StepCounter();

private:
  // Loading has ended without a definition.
  void LoadFailed();

  std::unique_ptr<PerfCounter> _stepCounter;

  RString _name;
  RString _fsmName;
  AutoArray<FSMScriptedState> _states;
  int _initState = FSM::NoState;
  bool _loaded = false;
};

// The shared definitions by path. The bank holds weak links: a definition
// lives while a machine refers to it.
class FSMScriptedTypeBank {
public:
  // Find, else Create.
  Ref<FSMScriptedType> New(const RString &name);
  // The first live definition of the path (without case); null for none.
  FSMScriptedType *Find(const char *name) const;
  // A new definition of the path (loading starts), added to the bank.
  Ref<FSMScriptedType> Create(const RString &name);
  // Keeps a weak link in the first entry whose definition is gone, else in
  // a new entry; the entry's index.
  int Add(FSMScriptedType *type);
  // The entries, live or not.
  int Size() const { return _types.Size(); }

private:
  AutoArray<LLink<FSMScriptedType>> _types;
};

extern FSMScriptedTypeBank GFSMScriptedTypeBank;

// A running machine of a definition.
class FSMScripted : public FSM {
  using base = FSM;

public:
  // No definition, namespace or parent variables: Serialize fills it (the
  // class record "FSMScripted" makes one).
  FSMScripted();
  // Asserts the definition ("type"); the state -1, the initialisation due.
  // The machine's own variables have parentVars as parent and save.
  FSMScripted(FSMScriptedType *type, GameDataNamespace *ns, GameVarSpace *parentVars);
  ~FSMScripted() override = default;

  // After the base: "name" (the definition's path, from version 22;
  // loading takes the definition from GFSMScriptedTypeBank and loads it at
  // once), "curState" (the state's name; a name the definition lacks
  // reports "Incompatible game FSMs in between Save and later Load." and
  // fails with LSStructure), "timeOut", "initNeeded" and "Vars".
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // Moves to the state; its initialisation is due.
  void SetState(int state, void *context) override;
  RString GetName() const override;
  RString GetStateName() const override;
  int GetVar(int index) const override { return 0; }
  int &VarRef(int index) override;
  Time GetTimeVar(int index) const override { return Time(0); }
  Time &TimeVarRef(int index) override;
  // Now + seconds, rounded and clamped to the range of a time.
  void SetTimeOut(float seconds) override;
  float GetTimeOut() const override;
  bool TimedOut() const override;
  // One step: false (not finished) while the definition is not loaded.
  // Otherwise, in an evaluation context with the machine's variables: the
  // initial state is entered when the state is -1, the state's due
  // initialisation runs, a final state ends the machine, else the first
  // link (highest priority first) whose condition holds runs its action
  // and moves the machine. True when the state has become -1.
  bool Update(void *context) override;
  // The current state's initialisation is due again.
  void Refresh(void *context) override;
  void Enter(void *context) override {}
  void Exit(void *context) override {}
  // The expression's number, evaluated like the machine's own code.
  bool Evaluate(float &value, const char *expression) override;
  GameVarSpace *GetVars() override { return &_vars; }
  const FSMTypeInfo *GetTypeInfo() const override;
  // No debugger for machines runs here, so no thread is started for one.
  void Debug() override { _debugThreadId = 0; }
  unsigned GetDebugThreadId() const { return _debugThreadId; }

  FSMScriptedType *GetType() const { return _type; }
  GameDataNamespace *GetNamespace() const { return _namespace; }
  bool IsInitNeeded() const { return _initNeeded; }
  Time GetTimeOutTime() const { return _timeOut; }

protected:
  // Called at the start of each step, inside the machine's context.
  virtual void OnStepContext() {}

private:
  // The state, or null while the machine has none.
  const FSMScriptedState *CurrentState() const;
  bool Step(GameState &state);
  GameDataNamespace *CodeNamespace(GameState &state) const;

  Ref<FSMScriptedType> _type;
  Ref<GameDataNamespace> _namespace;
  Time _timeOut;
  GameVarSpace _vars;
  bool _initNeeded = true;
  // No script debugger is attached to machines here.
  unsigned _debugThreadId = 0;
};
