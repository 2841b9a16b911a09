/*
 * Loads state machines from FSM files and runs them one step at a time in the global evaluator. A
 * definition is filled once, by the file request's completion or earlier by Serialize, and its
 * loaded flag then holds it fixed; machines share it and keep their own state index, due flag,
 * time-out and variables. Update opens an evaluation context around Step, which runs due
 * initialisation code, then tests links and moves at most once. The bank lets machines of one path
 * find the same definition, but its weak links do not keep it alive.
 */
#include "lib/AI/fsmScripted.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "El/Common/perfLog.hpp"
#include "El/Evaluator/sourceDoc.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qbank.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/World/glob.hpp"

FSMScriptedTypeBank GFSMScriptedTypeBank;

namespace {

// The class member of a class; none when it is missing or no class.
ParamEntryPtr FsmScriptedClass(const ParamEntryPtr &cls, const char *name) {
  if (!cls) return ParamEntryPtr();
  ParamEntryPtr entry = cls->FindEntry(name);
  return entry && entry->IsClass() ? entry : ParamEntryPtr();
}

// The text of a value member; empty when it is missing.
RString FsmScriptedText(const ParamEntryPtr &cls, const char *name) {
  ParamEntryPtr entry = cls ? cls->FindEntry(name) : ParamEntryPtr();
  return entry && !entry->IsClass() && !entry->IsArray() ? entry->GetValue() : RString();
}

float FsmScriptedNumber(const ParamEntryPtr &cls, const char *name) {
  ParamEntryPtr entry = cls ? cls->FindEntry(name) : ParamEntryPtr();
  return entry && !entry->IsClass() && !entry->IsArray() ? entry->GetFloat() : 0.0f;
}

// Compiles a statement list in a context of its own, so that an error is
// reported there and leaves the caller's error state alone. Code that does
// not compile runs nothing.
void FsmScriptedCompile(const RString &text, GameInstructionList &code) {
  code.Clear();
  if (text.IsEmpty()) return;
  GameState &state = GlobalGameState();
  state.BeginContext(nullptr);
  state.CompileText(text, code, GetDefaultNamespace());
  if (state.GetError() != EvalOK) code.Clear();
  state.EndContext();
}

// Transfers a member with the global evaluator as the archive's parameters
// unless the caller gave its own.
template <class Transfer> LSError FsmScriptedWithEvaluator(ParamArchive &ar, Transfer transfer) {
  void *params = ar.GetParams();
  if (!params) ar.SetParams(&GlobalGameState());
  const LSError result = transfer();
  // Reached on failure too, because the result is held instead of returned at once; a caller that
  // gave no parameters gets its null back.
  ar.SetParams(params);
  return result;
}

int32_t FsmScriptedNow() { return Glob().time; }

// Saved games re-create machines by this name.
const FSMTypeInfo FSMScriptedRegistration("FSMScripted", []() -> std::unique_ptr<FSM> {
  return std::make_unique<FSMScripted>();
});

} // namespace

// ---- the definition ----

FSMScriptedType::FSMScriptedType(const RString &name) : _name(name) {
  QIFStreamB in;
  if (!_name.IsEmpty()) in.AutoOpen(_name.Data());
  if (_name.IsEmpty() || in.Failed()) {
    LoadFailed();
    return;
  }
  // The file server tells the definition when the whole file is there.
  in.RequestRange(this, nullptr, 100, 0, in.DataSize());
}

// Counts as loaded so that machines do not wait forever: with the initial state at -1, the first
// Update finds no state and returns true.
void FSMScriptedType::LoadFailed() {
  ShowWarningMessage(FSMScriptedSource::CannotBeLoaded, _name.Data() ? _name.Data() : "");
  _initState = FSM::NoState;
  _loaded = true;
}

// Reached from RequestDone and from Serialize, in either order; whichever comes second finds the
// loaded flag set and does nothing.
void FSMScriptedType::LoadFile() {
  // A definition made in memory has no file: Load fills it.
  if (_loaded || _name.IsEmpty()) return;
  QIFStreamB in;
  in.AutoOpen(_name.Data());
  ParamFile file;
  if (in.Failed() || file.ParseStream(in) != LSOK) {
    LoadFailed();
    return;
  }
  Load(file);
}

// Defined here because the header only declares PerfCounter, and destroying the unique_ptr to it
// needs the full type.
FSMScriptedType::FSMScriptedType() = default;
FSMScriptedType::~FSMScriptedType() = default;

PerfCounter &FSMScriptedType::StepCounter() {
  if (!_stepCounter)
    _stepCounter = std::make_unique<PerfCounter>(_name.Data(), "FSM", &GTimingCounters(), GetPerfTimeScale());
  return *_stepCounter;
}

int FSMScriptedType::FindState(const char *name) const {
  if (!name) return FSM::NoState;
  for (int i = 0; i < _states.Size(); ++i)
    if (stricmp(_states[i].name.Data(), name) == 0) return i;
  return FSM::NoState;
}

// Works in two passes: all states first, then the links, so a link may name a state that stands
// later in the file. A file without a class "FSM" still ends up loaded, with no states and the
// initial state -1.
void FSMScriptedType::Load(const ParamFile &file) {
  if (_loaded) return;
  ParamEntryPtr fsm = file.FindEntry("FSM");
  if (fsm && !fsm->IsClass()) fsm = ParamEntryPtr();
  _fsmName = FsmScriptedText(fsm, "fsmName");

  AutoArray<ParamEntryPtr> stateClasses;
  if (ParamEntryPtr states = FsmScriptedClass(fsm, "States"))
    for (int i = 0; i < states->GetEntryCount(); ++i) {
      ParamEntryPtr entry = states->GetEntry(i);
      if (!entry || !entry->IsClass()) continue;
      // Added in step with _states, skipping the same entries, so that the second pass can find a
      // state's class by the state's index.
      stateClasses.Add(entry);
      FSMScriptedState &state = _states[_states.Add(FSMScriptedState())];
      // A state without "name" is known by its class name.
      state.name = entry->FindEntry("name") ? FsmScriptedText(entry, "name") : RString(entry->GetName().Data());
      state.init = FsmScriptedText(entry, "init");
      FsmScriptedCompile(state.init, state.initCode);
    }

  _initState = FindState(FsmScriptedText(fsm, "initState").Data());
  if (_initState < 0) {
    FailedCheck(FSMScriptedSource::File, FSMScriptedSource::WrongInitStateLine, FSMScriptedSource::WrongInitState);
    // Without states there is no state 0: the machine ends at once.
    _initState = _states.Size() > 0 ? 0 : FSM::NoState;
  }

  // The final flags must be set before the link pass, which skips final states. A name that
  // matches no state is passed over.
  if (fsm)
    if (ParamEntryPtr finals = fsm->FindEntry("finalStates"); finals && finals->IsArray())
      for (int i = 0; i < finals->GetSize(); ++i) {
        const int index = FindState((*finals)[i].GetValueRaw().Data());
        if (index >= 0) _states[index].final = true;
      }

  for (int s = 0; s < _states.Size(); ++s) {
    FSMScriptedState &state = _states[s];
    if (state.final) continue;
    ParamEntryPtr links = FsmScriptedClass(stateClasses[s], "Links");
    if (!links) continue;
    for (int i = 0; i < links->GetEntryCount(); ++i) {
      ParamEntryPtr entry = links->GetEntry(i);
      if (!entry || !entry->IsClass()) continue;
      FSMScriptedLink &link = state.links[state.links.Add(FSMScriptedLink())];
      link.priority = FsmScriptedNumber(entry, "priority");
      // A target that names no state ends the machine.
      link.target = FindState(FsmScriptedText(entry, "to").Data());
      link.condition = FsmScriptedText(entry, "condition");
      link.action = FsmScriptedText(entry, "action");
      FsmScriptedCompile(link.condition, link.conditionCode);
      FsmScriptedCompile(link.action, link.actionCode);
    }
    // Highest priority first; a priority that is not a number goes last.
    auto key = [](const FSMScriptedLink &link) { return std::isnan(link.priority) ? -INFINITY : link.priority; };
    // Mapping NaN to minus infinity keeps the comparison a valid ordering, and the stable sort
    // keeps file order among equals: priorities 1, 5, NaN, 5 become 5, 5, 1, NaN.
    std::stable_sort(state.links.begin(), state.links.end(),
                     [&](const FSMScriptedLink &a, const FSMScriptedLink &b) { return key(a) > key(b); });
  }
  _loaded = true;
}

// ---- the bank ----

FSMScriptedType *FSMScriptedTypeBank::Find(const char *name) const {
  if (!name) return nullptr;
  for (const LLink<FSMScriptedType> &link : _types) {
    FSMScriptedType *type = link.GetLink();
    if (type && stricmp(type->GetName().Data(), name) == 0) return type;
  }
  return nullptr;
}

// Does not look for an existing definition. The caller must keep the returned Ref, as the bank's
// own link is weak.
Ref<FSMScriptedType> FSMScriptedTypeBank::Create(const RString &name) {
  Ref<FSMScriptedType> type = new FSMScriptedType(name);
  Add(type);
  return type;
}

Ref<FSMScriptedType> FSMScriptedTypeBank::New(const RString &name) {
  if (FSMScriptedType *type = Find(name.Data())) return type;
  return Create(name);
}

int FSMScriptedTypeBank::Add(FSMScriptedType *type) {
  for (int i = 0; i < _types.Size(); ++i)
    if (!_types[i].GetLink()) {
      _types[i] = type;
      return i;
    }
  return _types.Add(LLink<FSMScriptedType>(type));
}

// ---- the running machine ----

FSMScripted::FSMScripted() : _vars(nullptr, true) {}

// The initial state cannot be relied on yet, as the definition's file may still be loading, so the
// machine starts at NoState and Step enters the initial state later. A null type is reported but
// leaves a machine whose Update returns false.
FSMScripted::FSMScripted(FSMScriptedType *type, GameDataNamespace *ns, GameVarSpace *parentVars)
    : _type(type), _namespace(ns), _vars(parentVars, true) {
  if (!type) FailedAssertion(FSMScriptedSource::File, FSMScriptedSource::TypeAssertLine, FSMScriptedSource::TypeExpression);
  _curState = NoState;
  _initNeeded = true;
}

const FSMTypeInfo *FSMScripted::GetTypeInfo() const { return &FSMScriptedRegistration; }

RString FSMScripted::GetName() const { return _type ? _type->GetName() : RString(); }

RString FSMScripted::GetStateName() const {
  const FSMScriptedState *state = CurrentState();
  return state ? state->name : RString();
}

// One variable shared by all machines and indices: what is written here is not tied to a machine,
// and GetVar still answers 0.
int &FSMScripted::VarRef(int) {
  static int scratch = 0;
  return scratch;
}

Time &FSMScripted::TimeVarRef(int) {
  static Time scratch(0);
  return scratch;
}

void FSMScripted::SetTimeOut(float seconds) { _timeOut = Time(FsmScriptedNow()).AddSeconds(seconds); }
float FSMScripted::GetTimeOut() const { return _timeOut.SecondsSince(Time(FsmScriptedNow())); }
bool FSMScripted::TimedOut() const { return _timeOut < Time(FsmScriptedNow()); }

// The range check also covers an index from SetState, which takes any number, and a definition not
// yet loaded, which has no states.
const FSMScriptedState *FSMScripted::CurrentState() const {
  if (!_type || _curState < 0 || _curState >= _type->NStates()) return nullptr;
  return &_type->GetState(_curState);
}

// Runs no code itself: the new state's init waits for the next Step. There -1 starts again at the
// initial state, while another index without a state ends the machine.
void FSMScripted::SetState(int state, void *) {
  _curState = state;
  _initNeeded = true;
}

void FSMScripted::Refresh(void *) { _initNeeded = true; }

GameDataNamespace *FSMScripted::CodeNamespace(GameState &state) const {
  return _namespace ? _namespace.GetRef() : state.ResolveNamespace(nullptr);
}

bool FSMScripted::Update(void *) {
  if (!_type || !_type->IsLoaded()) return false;
  PerfCounter &counter = _type->StepCounter();
  ProfileScope profile(&counter, counter.IsEnabled());
  GameState &state = GlobalGameState();
  // Step returns from several places, so the context is opened and closed here, where a single
  // path keeps the pair matched.
  state.BeginContext(&_vars);
  OnStepContext();
  const bool finished = Step(state);
  state.EndContext();
  return finished;
}

// Makes at most one move per call. With a link from A to B whose condition holds, the first call
// runs A's due init and the link's action and stores B; B's init waits for the next call. Ending
// leaves NoState, so a further call would start again at the initial state.
bool FSMScripted::Step(GameState &state) {
  if (_curState == NoState) {
    _curState = _type->GetInitState();
    _initNeeded = true;
  }
  const FSMScriptedState *current = CurrentState();
  if (!current) {
    _curState = NoState;
    return true;
  }
  GameDataNamespace *ns = CodeNamespace(state);
  const char *docName = _type->GetName().Data() ? _type->GetName().Data() : "";
  if (_initNeeded) {
    // Cleared before the code runs, so that a Refresh or SetState made from within the init is not
    // lost.
    _initNeeded = false;
    state.ExecuteCompiled(current->init.Data(), current->initCode, nullptr, ns, docName);
  }
  if (current->final) {
    _curState = NoState;
    return true;
  }
  for (const FSMScriptedLink &link : current->links) {
    if (!state.EvaluateCompiledBool(link.condition.Data(), link.conditionCode, nullptr, ns, docName)) continue;
    state.ExecuteCompiled(link.action.Data(), link.actionCode, nullptr, ns, docName);
    // Assigned after the action, so during the action the machine still reports the old state, and
    // a SetState made there is overwritten.
    _curState = link.target >= 0 && link.target < _type->NStates() ? link.target : NoState;
    _initNeeded = true;
    return _curState == NoState;
  }
  return false;
}

bool FSMScripted::Evaluate(float &value, const char *expression) {
  GameState &state = GlobalGameState();
  state.BeginContext(&_vars);
  const GameValue result = state.Evaluate(expression ? expression : "", nullptr, CodeNamespace(state));
  state.EndContext();
  value = result.GetScalar();
  return true;
}

LSError FSMScripted::Serialize(ParamArchive &ar) {
  PAR_CHECK(base::Serialize(ar));
  RString name = _type ? _type->GetName() : RString();
  PAR_CHECK(ar.Serialize("name", name, FSMScriptedSource::NameVersion, RString()));
  // An archive older than NameVersion gives no path, so the machine keeps whatever definition it
  // already had.
  if (ar.IsLoading() && ar.GetPass() == 1 && ar.GetArVersion() >= FSMScriptedSource::NameVersion)
    _type = name.IsEmpty() ? nullptr : GFSMScriptedTypeBank.New(name);
  // The states must be known to save or load the state's name.
  if (_type) _type->LoadFile();

  // The state travels by name rather than index, so a save survives states being reordered in the
  // file, but not the renaming of the current one. Loading resolves it in the first pass alone,
  // and an empty name stands for no state.
  if (ar.IsSaving() || ar.GetPass() == 1) {
    const FSMScriptedState *current = CurrentState();
    RString stateName = current ? current->name : RString();
    PAR_CHECK(ar.Serialize("curState", stateName, 1, RString()));
    if (ar.IsLoading()) {
      _curState = NoState;
      if (!stateName.IsEmpty()) {
        _curState = _type ? _type->FindState(stateName.Data()) : NoState;
        if (_curState == NoState) {
          LogReportLine("%s", FSMScriptedSource::Incompatible);
          return LSStructure;
        }
      }
    }
  }
  PAR_CHECK(ar.SerializeTime("timeOut", _timeOut, 1));
  PAR_CHECK(ar.Serialize("initNeeded", _initNeeded, 1, true));
  if (!_vars._enabledSerialization)
    FailedAssertion(FSMScriptedSource::File, FSMScriptedSource::VarsAssertLine, FSMScriptedSource::VarsExpression);
  PAR_CHECK_AS(FsmScriptedWithEvaluator(ar, [&] { return ar.SerializeVariables("Vars", _vars._vars, 1); }),
               "ar.Serialize(\"Vars\", _vars, 1)");
  return LSOK;
}
