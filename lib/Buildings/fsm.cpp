// The state machine base, the registry of machine classes and the coded
// machines.
#include "lib/Buildings/fsm.hpp"

#include <cfloat>
#include <cstdio>

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/World/glob.hpp"

namespace {

// The newest registration; constant-initialised.
constinit FSMTypeInfo *GFSMTypeInfos = nullptr;

// Statement texts of the saved form.
constexpr const char *TypeInfoNameStatement = "ar.Serialize(\"typeInfoName\", typeInfoName, 1, RString())";
constexpr const char *BaseStatement = "base::Serialize(ar)";
constexpr const char *CurStateStatement = "ar.Serialize(\"curState\", str, 1)";
constexpr const char *TimeOutStatement = "::Serialize(ar, \"timeOut\", _timeOut, 1)";
constexpr const char *VarStatement = "ar.Serialize(buffer, _iVar[i], 1, 0)";
constexpr const char *TimeVarStatement = "::Serialize(ar, buffer, _tVar[i], 1, Time(0))";

Time FSMNow() { return Time(Glob().time); }

} // namespace

// ---- registrations -------------------------------------------------------------------------

FSMTypeInfo::FSMTypeInfo(const char *name, Creator creator) : _name(name), _creator(creator) {
  // Each registration goes in front, so of two with the same name Find returns the newer.
  _next = GFSMTypeInfos;
  GFSMTypeInfos = this;
}

FSMTypeInfo::~FSMTypeInfo() {
  // The walk holds the address of the link and not of the node, so the head and a middle entry are
  // unlinked in the same way.
  for (FSMTypeInfo **link = &GFSMTypeInfos; *link; link = &(*link)->_next) {
    if (*link == this) {
      *link = _next;
      break;
    }
  }
}

const FSMTypeInfo *FSMTypeInfo::First() { return GFSMTypeInfos; }

const FSMTypeInfo *FSMTypeInfo::Find(const char *name) {
  for (const FSMTypeInfo *info = GFSMTypeInfos; info; info = info->_next) {
    if (stricmp(info->_name.Data(), name) == 0) return info;
  }
  return nullptr;
}

// ---- the base ------------------------------------------------------------------------------

LSError FSM::Serialize(ParamArchive &ar) {
  // Loading has nothing to do here because CreateObject reads the name beforehand to choose the
  // class.
  if (!ar.IsSaving()) return LSOK;
  const FSMTypeInfo *info = GetTypeInfo();
  // An unregistered class is saved without a name and still succeeds, but CreateObject cannot make
  // it again.
  if (!info) return LSOK;
  RString typeInfoName = info->GetName();
  PAR_CHECK_AS(ar.Serialize("typeInfoName", typeInfoName, 1, RString()), TypeInfoNameStatement);
  return LSOK;
}

std::unique_ptr<FSM> FSM::CreateObject(ParamArchive &ar) {
  RString typeInfoName;
  if (ar.Serialize("typeInfoName", typeInfoName, 1, RString()) != LSOK || typeInfoName.GetLength() == 0) {
    FailedCheck(FSMSource::File, FSMSource::CreateObjectLine, FSMSource::CreateObjectMessage);
    return nullptr;
  }
  const FSMTypeInfo *info = FSMTypeInfo::Find(typeInfoName.Data());
  // An unknown name gives null without a report, so the caller must test the result before loading
  // the machine.
  return info ? info->Create() : nullptr;
}

// ---- coded machines ------------------------------------------------------------------------

FSMCoded::FSMCoded(const StateInfo *states, int nStates, const StateFunction *special, int nSpecial)
    : _states(states), _special(special), _nStates(nStates), _nSpecial(nSpecial) {
  for (int i = 0; i < NVars; ++i) {
    // VarRef is virtual, but during construction the call reaches this class's own version, never
    // an override.
    VarRef(i) = 0;
    TimeVarRef(i) = Time(0);
  }
  _timeOut = Time::Never();
}

const FSMCoded::StateInfo *FSMCoded::CurrentEntry() {
  if (_curState == NoState) return nullptr;
  if (_curState < 0 || _curState >= _nStates || !_states) {
    LogErrorLine("FSM state %d outside its table of %d states", _curState, _nStates);
    // Writing NoState makes the error appear once: later calls find a finished machine and return
    // null quietly. This write is also why GetStateName, being const, repeats the range test.
    _curState = NoState;
    return nullptr;
  }
  return &_states[_curState];
}

void FSMCoded::SetState(int state, void *context) {
  // The state is stored before its enter function runs, so an enter function may call SetState
  // itself and the later state stands.
  _curState = state;
  const StateInfo *entry = CurrentEntry();
  if (entry && entry->enter) entry->enter(context);
}

RString FSMCoded::GetStateName() const {
  if (_curState < 0 || _curState >= _nStates || !_states) return RString();
  return RString(_states[_curState].name);
}

int FSMCoded::GetVar(int index) const { return index >= 0 && index < NVars ? _iVar[index] : 0; }

int &FSMCoded::VarRef(int index) {
  if (index >= 0 && index < NVars) return _iVar[index];
  // The scratch value is cleared on each call, so a stray write through an earlier reference is
  // not read back as a variable.
  _scratchVar = 0;
  return _scratchVar;
}

Time FSMCoded::GetTimeVar(int index) const { return index >= 0 && index < NVars ? _tVar[index] : Time(0); }

Time &FSMCoded::TimeVarRef(int index) {
  if (index >= 0 && index < NVars) return _tVar[index];
  _scratchTimeVar = Time(0);
  return _scratchTimeVar;
}

void FSMCoded::SetTimeOut(float seconds) {
  // The largest float stands for no time-out and is kept away from the time arithmetic.
  if (seconds >= FLT_MAX) {
    _timeOut = Time::Never();
    return;
  }
  _timeOut = FSMNow().AddSeconds(seconds);
}

float FSMCoded::GetTimeOut() const { return _timeOut.SecondsSince(FSMNow()); }

// The comparison is strict: at the exact moment of the time-out the machine has not timed out yet.
bool FSMCoded::TimedOut() const { return _timeOut < FSMNow(); }

bool FSMCoded::Update(void *context) {
  const StateInfo *entry = CurrentEntry();
  if (!entry) return true;
  // A state without a check function simply lasts until something else calls SetState.
  if (entry->check) entry->check(context);
  // The state is read again because the check may have changed it, so a machine that ends in its
  // check reports it in the same step.
  return _curState == NoState;
}

void FSMCoded::Refresh(void *context) {
  const StateInfo *entry = CurrentEntry();
  // The state stays the same, but the enter function runs in full and may set variables and the
  // time-out anew.
  if (entry && entry->enter) entry->enter(context);
}

void FSMCoded::Enter(void *context) {
  // A missing table, a count of 0 or a null slot makes this hook do nothing.
  if (_nSpecial >= 1 && _special && _special[0]) _special[0](context);
}

void FSMCoded::Exit(void *context) {
  if (_nSpecial >= 2 && _special && _special[1]) _special[1](context);
}

LSError FSMCoded::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(FSM::Serialize(ar), BaseStatement);
  if (ar.IsSaving()) {
    // The state is saved by name and not by index, so reordering the table keeps saved games
    // readable while renaming a state breaks them.
    RString str = GetStateName();
    PAR_CHECK_AS(ar.Serialize("curState", str, 1), CurStateStatement);
  } else if (ar.GetPass() == 1) {
    RString str;
    PAR_CHECK_AS(ar.Serialize("curState", str, 1), CurStateStatement);
    // The state is assigned directly and not through SetState, so loading does not run its enter
    // function.
    _curState = NoState;
    // A finished machine saves the empty name.
    if (str.GetLength() > 0) {
      // The loop does not stop at a match, so the last one wins: with "Init", "Wait" and "init",
      // the saved name "Init" gives state 2. State names should differ by more than case.
      for (int i = 0; i < _nStates && _states; ++i) {
        if (_states[i].name && stricmp(_states[i].name, str.Data()) == 0) _curState = i;
      }
      if (_curState == NoState) {
        // Failing here keeps a machine with an unknown state from passing as a finished one.
        ar.OnError(LSStructure, "curState");
        ReportFailedStatement(CurStateStatement);
        return LSStructure;
      }
    }
  }
  PAR_CHECK_AS(ar.SerializeTime("timeOut", _timeOut, 1), TimeOutStatement);
  char buffer[32];
  // The number is part of the saved key, so a variable's index must keep its meaning for older
  // saves to load correctly.
  for (int i = 0; i < NVars; ++i) {
    std::snprintf(buffer, sizeof buffer, "Var%d", i);
    PAR_CHECK_AS(ar.Serialize(buffer, _iVar[i], 1, 0), VarStatement);
  }
  for (int i = 0; i < NVars; ++i) {
    std::snprintf(buffer, sizeof buffer, "VarTime%d", i);
    PAR_CHECK_AS(ar.SerializeTime(buffer, _tVar[i], 1, Time(0)), TimeVarStatement);
  }
  return LSOK;
}
