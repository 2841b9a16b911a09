/*
 * Loads state machine definitions from the configuration, shares them through a bank and steps the
 * machines that entities run. A definition is built in two passes, states before links, and then
 * serves every machine that holds a reference to it; the current state, time-out and thresholds
 * belong to the machine. Update goes through Step, which compares link condition values with the
 * machine's thresholds, while the enter part of an action draws new thresholds for later
 * comparisons. Because an action may end its own machine, Update and Refresh count themselves in a
 * running counter, and deletion waits until the outermost one leaves.
 */
#include "lib/Buildings/fsmEntity.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Platform/errors.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/knownFolders.hpp"
#include "Es/Platform/userFolders.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/errorCapture.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityType.hpp"
#include "lib/World/glob.hpp"

namespace {

bool FsmIsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// The range 9 to 13 covers tab, line feed, vertical tab, form feed and carriage return.
bool FsmIsBlank(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// The subclass of a class; a missing member is reported by the access, and
// a member that is no class gives none.
ParamEntryPtr FsmSubClass(const ParamEntryPtr &cls, const char *name) {
  ParamEntryPtr entry = cls >> name;
  return entry && entry->IsClass() ? entry : ParamEntryPtr();
}

// The member array of a class, or none.
ParamEntryPtr FsmMemberArray(const ParamEntryPtr &cls, const char *name) {
  ParamEntryPtr entry = cls >> name;
  return entry && entry->IsArray() ? entry : ParamEntryPtr();
}

// The output is cleared first, so a missing array leaves it empty rather than with old values.
void FsmReadNumbers(const ParamEntryPtr &cls, const char *name, AutoArray<float> &out) {
  out.Clear();
  if (ParamEntryPtr array = FsmMemberArray(cls, name))
    for (int i = 0; i < array->GetSize(); ++i) out.Add((*array)[i].GetFloat());
}

bool FsmValidThresholdIndex(int index) { return index >= 0 && index <= FSMEntitySource::MaxThresholdIndex; }

} // namespace

bool IsFSMScriptText(const char *text) {
  return text && strnicmp(text, FSMEntitySource::ScriptPrefix, FSMEntitySource::ScriptPrefixLength) == 0;
}

// A function takes precedence over a script. With negation a function value of 0.3 becomes 0.7. A
// script without an entity gives the lowest finite float, so it stays below any ordinary
// threshold; with neither function nor script the value is 0, which does not reach the default
// threshold of 0.5.
float FSMEntityCondition::Value(Entity *entity, FSMEntity *machine) const {
  if (function) {
    const float x = function->Call(entity, machine, parameters.Data(), parameters.Size());
    return negated ? 1.0f - x : x;
  }
  if (!script.IsEmpty()) return entity ? entity->EvaluateFSMScript(script) : -FLT_MAX;
  return 0.0f;
}

// ---- loading ----

FSMEntityType::FSMEntityType(const char *name, const FSMEntityLookups &lookups) : _name(name), _lookups(lookups) {
  ReportStackItem context(_name);
  Load();
}

// A linear search in configuration order: where two class names differ only in case, the earlier
// state is found. The index doubles as the machine's current state and as a link's target.
int FSMEntityType::FindState(const char *className) const {
  for (int i = 0; i < _states.Size(); ++i)
    if (stricmp(_states[i].className.Data(), className) == 0) return i;
  return -1;
}

namespace {

int FsmMaxActionThreshold(const FSMEntityAction &action) {
  int max = -1;
  for (const FSMEntityThresholdSetting &setting : action.thresholds) max = std::max(max, setting.index);
  return max;
}

} // namespace

// A new machine allocates this result plus one thresholds. If an entry draws index 3 and the link
// conditions use index 0, the result is 3 and the machine gets four. A condition's index defaults
// to 0, so a type with at least one link gives 0 or more.
int FSMEntityType::MaxThresholdIndex() const {
  int max = -1;
  for (const FSMEntityState &state : _states) {
    max = std::max(max, FsmMaxActionThreshold(state.entry));
    for (const FSMEntityLink &link : state.links) {
      max = std::max(max, link.condition.threshold);
      max = std::max(max, FsmMaxActionThreshold(link.action));
    }
  }
  return max;
}

// Every state is added before a link is read, because a link's target is resolved by FindState and
// may be a state that stands later in the configuration. A missing or wrong class at any level
// leaves the definition without states instead of stopping the load.
void FSMEntityType::Load() {
  ParamEntryPtr machines = Pars() >> "CfgFSMs";
  if (machines && !machines->IsClass()) machines = ParamEntryPtr();
  ParamEntryPtr cls = machines ? FsmSubClass(machines, _name.Data()) : ParamEntryPtr();
  ParamEntryPtr states = cls ? FsmSubClass(cls, "States") : ParamEntryPtr();
  AutoArray<ParamEntryPtr> stateClasses;
  if (states)
    for (int i = 0; i < states->GetEntryCount(); ++i) {
      ParamEntryPtr entry = states->GetEntry(i);
      if (!entry || !entry->IsClass()) continue;
      // Kept parallel to _states: entries that are no class are skipped before both additions, so
      // index s means the same state in the second pass.
      stateClasses.Add(entry);
      FSMEntityState &state = _states[_states.Add(FSMEntityState())];
      state.className = RString(entry->GetName().Data());
      state.name = MemberText(entry, "name");
      if (ParamEntryPtr init = FsmSubClass(entry, "Init")) state.entry = LoadAction(init);
    }

  _initState = cls ? FindState(MemberText(cls, "initState").Data()) : -1;
  if (_initState < 0) {
    FailedCheck(FSMEntitySource::File, FSMEntitySource::WrongInitStateLine, FSMEntitySource::WrongInitState);
    // With no states at all, index 0 is still out of range, and CurrentState then gives null.
    _initState = 0;
  }

  AutoArray<RString> finalStates;
  if (cls)
    if (ParamEntryPtr array = FsmMemberArray(cls, "finalStates"))
      for (int i = 0; i < array->GetSize(); ++i) finalStates.Add(RString((*array)[i].GetValueRaw().Data()));

  for (int s = 0; s < _states.Size(); ++s) {
    FSMEntityState &state = _states[s];
    const bool final = std::any_of(finalStates.begin(), finalStates.end(), [&](const RString &name) {
      return stricmp(name.Data(), state.className.Data()) == 0;
    });
    // A final state gets just the default link; its own "Links" class is not read.
    if (final) {
      state.links.Add(DefaultLink());
      continue;
    }
    ParamEntryPtr links = FsmSubClass(stateClasses[s], "Links");
    if (!links) continue;
    for (int i = 0; i < links->GetEntryCount(); ++i) {
      ParamEntryPtr entry = links->GetEntry(i);
      if (!entry || !entry->IsClass()) continue;
      ReportStackItem context(RString(entry->GetName().Data()));
      state.links.Add(LoadLink(entry));
    }
    // Highest priority first; a priority that is not a number goes last.
    auto key = [](const FSMEntityLink &link) { return std::isnan(link.priority) ? -INFINITY : link.priority; };
    // The sort is stable, so links of equal priority keep their configuration order, which decides
    // which one fires. Priorities 1, 5, not-a-number, 5 become the first 5, the second 5, 1,
    // not-a-number. Mapping not-a-number to a real key also keeps the comparison a valid ordering,
    // which the sort requires.
    std::stable_sort(state.links.begin(), state.links.end(),
                     [&](const FSMEntityLink &a, const FSMEntityLink &b) { return key(a) > key(b); });
  }
}

FSMEntityLink FSMEntityType::LoadLink(const ParamEntryPtr &cls) const {
  FSMEntityLink link;
  link.priority = MemberFloat(cls, "priority");
  if (ParamEntryPtr condition = FsmSubClass(cls, "condition")) link.condition = LoadCondition(condition);
  if (ParamEntryPtr action = FsmSubClass(cls, "action")) link.action = LoadAction(action);
  const int target = FindState(MemberText(cls, "to").Data());
  // FindState's -1 must not be stored as it is: -1 as a target ends the machine, whereas NoTarget
  // runs the action and stays in the state.
  link.target = target >= 0 ? target : FSMEntityLink::NoTarget;
  return link;
}

FSMEntityCondition FSMEntityType::LoadCondition(const ParamEntryPtr &cls) const {
  FSMEntityCondition condition;
  const RString text = MemberText(cls, "function");
  if (IsFSMScriptText(text.Data())) {
    condition.script = text;
  } else {
    // A prefix of characters other than letters is cut off; exactly "1-"
    // (blanks aside) negates the function.
    const char *name = text.Data();
    RString prefix;
    // For "1 - near" the loop gathers "1-" and stops at "near", which is looked up and negated.
    // For "!near" the prefix is "!", so the same function is used without negation. A text without
    // letters leaves an empty name for the lookup.
    for (; *name && !FsmIsAsciiLetter(*name); ++name)
      if (!FsmIsBlank(*name)) {
        const char c[2] = {*name, 0};
        prefix = prefix + RString(c);
      }
    condition.negated = strcmp(prefix.Data(), "1-") == 0;
    if (_lookups.condition) condition.function.reset(_lookups.condition(name));
    if (!condition.function)
      FailedCheck(FSMEntitySource::File, FSMEntitySource::WrongConditionLine, FSMEntitySource::WrongCondition);
  }
  FsmReadNumbers(cls, "parameters", condition.parameters);
  condition.threshold = MemberInt(cls, "threshold");
  if (!FsmValidThresholdIndex(condition.threshold)) {
    FailedCheck(FSMEntitySource::File, FSMEntitySource::WrongThresholdLine, FSMEntitySource::WrongThreshold);
    // After the report the condition stays usable and is compared with threshold 0.
    condition.threshold = 0;
  }
  return condition;
}

// The same text is given to both the enter and the exit lookup, uncut, unlike a condition's text.
// If one of them finds nothing this is reported, but the one that was found is kept and will be
// called.
FSMEntityAction FSMEntityType::LoadAction(const ParamEntryPtr &cls) const {
  FSMEntityAction action;
  const RString text = MemberText(cls, "function");
  if (IsFSMScriptText(text.Data())) {
    action.script = text;
  } else {
    if (_lookups.enter) action.enter.reset(_lookups.enter(text.Data()));
    if (_lookups.exit) action.exit.reset(_lookups.exit(text.Data()));
    if (!action.enter || !action.exit)
      FailedCheck(FSMEntitySource::File, FSMEntitySource::WrongActionLine, FSMEntitySource::WrongAction);
  }
  FsmReadNumbers(cls, "parameters", action.parameters);
  if (ParamEntryPtr array = FsmMemberArray(cls, "thresholds"))
    for (int i = 0; i < array->GetSize(); ++i) {
      const IParamArrayValue &item = (*array)[i];
      // The order of the tests matters: the items are looked at only once the value is known to be
      // an array of three. Anything else yields index -1, so a wrong structure and an index out of
      // range take the same path, and just that item is dropped.
      const bool triple = item.IsArrayValue() && item.GetItemCount() == 3 && item[0] && item[1] && item[2];
      const int index = triple ? item[0]->GetInt() : -1;
      if (!FsmValidThresholdIndex(index)) {
        LogReportLine("%s", FSMEntitySource::WrongThresholdsStructure);
        continue;
      }
      action.thresholds.Add(FSMEntityThresholdSetting{index, item[1]->GetFloat(), item[2]->GetFloat()});
    }
  return action;
}

// The target -1 is no state index, so firing this link finishes the machine. Without a condition
// lookup the function stays empty and the condition's value is 0.
FSMEntityLink FSMEntityType::DefaultLink() const {
  FSMEntityLink link;
  link.priority = 1.0f;
  link.target = -1;
  if (_lookups.condition) link.condition.function.reset(_lookups.condition("true"));
  if (_lookups.enter) link.action.enter.reset(_lookups.enter("nothing"));
  if (_lookups.exit) link.action.exit.reset(_lookups.exit("nothing"));
  return link;
}

// ---- the bank ----

Ref<FSMEntityType> FSMEntityTypeBank::New(const char *name, const FSMEntityLookups &lookups) {
  int empty = -1;
  for (int i = 0; i < _types.Size(); ++i) {
    FSMEntityType *type = _types[i].GetRef();
    if (!type) {
      // The first empty slot is only remembered, since a matching type may still follow it.
      if (empty < 0) empty = i;
      continue;
    }
    if (stricmp(type->GetName().Data(), name) == 0 && type->GetLookups() == lookups) return _types[i];
  }
  Ref<FSMEntityType> type = new FSMEntityType(name, lookups);
  if (empty >= 0) _types[empty] = type;
  else _types.Add(type);
  return type;
}

int FSMEntityTypeBank::NLive() const {
  int n = 0;
  for (const Ref<FSMEntityType> &type : _types) n += type.NotNull();
  return n;
}

FSMEntityTypeBank &FSMEntityTypes() {
  static FSMEntityTypeBank bank;
  return bank;
}

// ---- the running machine ----

namespace {

// Saved games re-create the machines by this name.
const FSMTypeInfo FSMEntityRegistration("FSMEntity", []() -> std::unique_ptr<FSM> {
  return std::make_unique<FSMEntity>();
});

// The statement a failed transfer of the time-out reports.
constexpr const char *FsmEntityTimeOutStatement = "::Serialize(ar, \"timeOut\", _timeOut, 1)";

// The text that begins the names of the debugging aid's files.
constexpr const char *FsmDebugFileTitle = "Yorv 2";
constexpr int FsmDebugFileLastCounter = 99999;

int32_t FsmEntityNow() { return Glob().time; }

// A folder of the system's temporary folder that only this user may enter,
// with a trailing '/'; false when there is none.
bool FsmPrivateDebugFolder(std::string &folder) {
  std::string temp;
  if (!Platform::GetTemporaryFolder(temp) || temp.empty()) return false;
  std::string user;
  if (!Platform::GetUserName(user) || user.empty()) user = "user";
  for (char &c : user)
    if (c == '/' || c == '\\' || c == ':') c = '_';
  if (temp.back() != '/') temp += '/';
  folder = temp + user + " state machines";
  // The folder string is already filled when this fails, so a caller may use it only after a true
  // result.
  if (!Platform::CreatePrivateFolder(folder)) return false;
  folder += '/';
  return true;
}

} // namespace

FSMEntity::FSMEntity() = default;

// A null type is reported, and the machine is then built with no state and no thresholds, so its
// first Update reports it as finished.
FSMEntity::FSMEntity(FSMEntityType *type) : _type(type) {
  if (!type) FailedAssertion(FSMEntitySource::File, FSMEntitySource::TypeAssertLine, FSMEntitySource::TypeExpression);
  _curState = type ? type->GetInitState() : NoState;
  const int count = type ? type->MaxThresholdIndex() + 1 : 0;
  _thresholds.Resize(count);
  for (int i = 0; i < count; ++i) _thresholds[i] = DefaultThreshold;
}

FSMEntity::~FSMEntity() { ForgetDebugFile(); }

// The caller must drop its pointer in either case. While a step or refresh is running, its frames
// still use the machine, so only the flag is set here and Leave does the deletion.
void FSMEntity::Dispose(FSMEntity *machine) {
  if (!machine) return;
  if (machine->_running > 0) machine->_disposed = true;
  else delete machine;
}

const FSMTypeInfo *FSMEntity::GetTypeInfo() const { return &FSMEntityRegistration; }

RString FSMEntity::GetName() const { return _type ? _type->GetName() : RString(); }

RString FSMEntity::GetStateName() const {
  const FSMEntityState *state = CurrentState();
  return state ? state->name : RString();
}

// One scratch integer serves every index of every machine; what is written to it does not show in
// GetVar.
int &FSMEntity::VarRef(int) {
  static int scratch = 0;
  return scratch;
}

Time &FSMEntity::TimeVarRef(int) {
  static Time scratch(0);
  return scratch;
}

// The time-out is stored as a point in time, so it needs no counting down in each step.
void FSMEntity::SetTimeOut(float seconds) { _timeOut = Time(FsmEntityNow()).AddSeconds(seconds); }
float FSMEntity::GetTimeOut() const { return _timeOut.SecondsSince(Time(FsmEntityNow())); }
bool FSMEntity::TimedOut() const { return _timeOut < Time(FsmEntityNow()); }

// The range check covers the finished state, a machine without a type and an index that a newly
// set type does not reach.
const FSMEntityState *FSMEntity::CurrentState() const {
  if (!_type || _curState < 0 || _curState >= _type->NStates()) return nullptr;
  return &_type->GetState(_curState);
}

// An index past the end reads 0.5, the same value RunEnter fills in when it extends the array.
float FSMEntity::Threshold(int index) const {
  return index >= 0 && index < _thresholds.Size() ? _thresholds[index] : DefaultThreshold;
}

// Reaching the threshold is enough: a value of 0.5 holds against a threshold of 0.5.
bool FSMEntity::Holds(const FSMEntityCondition &condition, Entity *entity) {
  // A value that is not a number never holds.
  return condition.Value(entity, this) >= Threshold(condition.threshold);
}

// The thresholds are drawn before the function or script runs, so that code already sees the new
// values. The loader has limited each index to 0 to 1023, which bounds the growth of the array and
// rules out a negative access.
void FSMEntity::RunEnter(const FSMEntityAction &action, Entity *entity) {
  for (const FSMEntityThresholdSetting &setting : action.thresholds) {
    // A loaded machine may hold fewer thresholds than its type uses.
    while (_thresholds.Size() <= setting.index) _thresholds.Add(DefaultThreshold);
    const float r = GRandGen.NextFloat();
    // With a minimum of 0.2, a maximum of 0.6 and a draw of 0.25 the threshold becomes 0.3.
    _thresholds[setting.index] = setting.min + r * (setting.max - setting.min);
  }
  if (action.enter) action.enter->Call(entity, this, action.parameters.Data(), action.parameters.Size());
  else if (!action.script.IsEmpty() && entity) entity->RunFSMScript(action.script);
}

// A script has no exit part, so for a script action this does nothing.
void FSMEntity::RunExit(const FSMEntityAction &action, Entity *entity) {
  if (action.exit) action.exit->Call(entity, this, action.parameters.Data(), action.parameters.Size());
}

// Only the outermost call deletes: if an action inside Update calls Refresh, the counter goes from
// 2 to 1 there and the machine lives on until Update leaves.
bool FSMEntity::Leave() {
  if (--_running > 0 || !_disposed) return false;
  delete this;
  return true;
}

bool FSMEntity::Update(void *context) {
  ++_running;
  // The result is held in a local because the machine's members may not exist after Leave. Leave
  // must also stand first in the return: placed after finished, it would be skipped for a finished
  // machine and the counter would never drop back.
  const bool finished = Step(static_cast<Entity *>(context));
  // The machine may be gone after Leave: nothing of it is touched then.
  return Leave() || finished;
}

// At most one link fires per step. When it leads to another state the order is: link enter, link
// exit, old state's exit, new state's entry; the new state's links wait for the next step. A
// machine that an action has ended still completes this sequence.
bool FSMEntity::Step(Entity *entity) {
  const FSMEntityState *state = CurrentState();
  if (!state) {
    _curState = NoState;
    return true;
  }
  // Covers the initial state, whose entry no transition has run.
  if (_initNeeded) {
    RunEnter(state->entry, entity);
    _initNeeded = false;
  }
  const FSMEntityLink *fired = nullptr;
  // The links are sorted by priority, so the first that holds is the one to take, and conditions
  // after it are not evaluated.
  for (const FSMEntityLink &link : state->links)
    if (Holds(link.condition, entity)) {
      fired = &link;
      break;
    }
  if (!fired) return false;
  RunEnter(fired->action, entity);
  RunExit(fired->action, entity);
  // Leaving here skips the state's exit and entry, so a link without a target does not restart the
  // state.
  if (fired->target == FSMEntityLink::NoTarget) return false;
  RunExit(state->entry, entity);
  _curState = fired->target;
  const FSMEntityState *next = CurrentState();
  // A final state's link arrives here with -1: the old state's exit has run, and there is no entry
  // to run.
  if (!next) {
    _curState = NoState;
    return true;
  }
  RunEnter(next->entry, entity);
  return false;
}

void FSMEntity::Refresh(void *context) {
  const FSMEntityState *state = CurrentState();
  if (!state) return;
  ++_running;
  RunEnter(state->entry, static_cast<Entity *>(context));
  // The entry has just run, so the next Update must not run it again.
  _initNeeded = false;
  // The result can be ignored because nothing of the machine is used afterwards.
  Leave();
}

LSError FSMEntity::Serialize(ParamArchive &ar) {
  PAR_CHECK(base::Serialize(ar));
  if (ar.IsSaving() || ar.GetPass() == 1) {
    // The state is saved by class name rather than by index, so a saved game survives states being
    // added or reordered in the configuration. Loading needs the type to be set beforehand.
    const FSMEntityState *state = CurrentState();
    RString id = state ? state->className : RString();
    PAR_CHECK(ar.Serialize("curState", id, 1));
    if (ar.IsLoading()) {
      _curState = NoState;
      if (!id.IsEmpty() && _type) _curState = _type->FindState(id.Data());
    }
  }
  PAR_CHECK_AS(ar.SerializeTime("timeOut", _timeOut, 1), FsmEntityTimeOutStatement);
  PAR_CHECK(ar.Serialize("initNeeded", _initNeeded, 1, false));
  PAR_CHECK(ar.Serialize("isExclusive", _isExclusive, 1, false));
  // The loaded array may be shorter than the type needs; Threshold and RunEnter both allow for
  // that.
  PAR_CHECK(ar.SerializeArray("thresholds", _thresholds, 1));
  return LSOK;
}

// ---- the debugging aid ----

void FSMEntity::ForgetDebugFile() {
  // No viewer is ever started, so there is no thread to tell to quit.
  _viewerThreadId = 0;
  if (_viewerFileName.IsEmpty()) return;
  Platform::DeleteFile(_viewerFileName.Data());
  // Clearing the name keeps a later call from deleting a file of that name again.
  _viewerFileName = RString();
}

void FSMEntity::Debug() {
  // The previous file goes first, so a machine keeps at most one, and none if a later step here
  // fails.
  ForgetDebugFile();
  if (!_type) return;
  ParamEntryPtr machines = Pars().FindEntry("CfgFSMs");
  ParamEntryPtr cls = machines && machines->IsClass() ? machines->FindEntry(_type->GetName().Data()) : ParamEntryPtr();
  if (!cls || !cls->IsClass()) return;
  std::string folder;
  if (!FsmPrivateDebugFolder(folder)) return;
  QOStrStream text;
  cls->SaveText(text, 0, "\r\n");
  // The first free name is taken; the file is created anew (never through a
  // link), and with every name taken nothing is written.
  for (int counter = 0; counter <= FsmDebugFileLastCounter; ++counter) {
    // "%s%s %d.fsm" of the folder, the title and the counter.
    std::string name = folder + FsmDebugFileTitle;
    name += ' ';
    // The first name tried is "Yorv 2 0.fsm", then "Yorv 2 1.fsm".
    name += std::to_string(counter);
    name += ".fsm";
    Platform::FileHandle file = Platform::OpenWriteExclusive(name);
    if (file == Platform::InvalidFile) {
      const uint32_t error = Platform::GetLastError();
      // Only a taken name is worth another try; other errors, such as a folder that cannot be
      // written, end the attempt at once.
      if (error == Platform::ErrorFileExists || error == Platform::ErrorAlreadyExists) continue;
      return;
    }
    const bool written = Platform::WriteFile(file, text.Data(), text.DataSize());
    Platform::CloseFile(file);
    if (!written) {
      // An incomplete file is removed here, because its name is not yet stored and the destructor
      // would not find it.
      Platform::DeleteFile(name);
      return;
    }
    // As if a viewer had been started: the file is deleted again later.
    _viewerFileName = RString(name.c_str());
    return;
  }
}
