#pragma once
// The base of every state machine: the coded machines of the AI groups, the
// machines from configuration that entities run and the scripted machines.
// The base fixes how owners step a machine, query and set its time-out and
// variables, save and load it, and re-create the right class from a saved
// game by its registered name. FSMCoded is the machine whose states are a
// static table of functions compiled into the program. Main thread only.
#include <cstdint>
#include <memory>

#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/gameTime.hpp"

class FSM;
class GameVarSpace;

namespace FSMSource {
// The failed-check report of a saved machine without a class name.
constexpr const char *File = "fsm";
constexpr int CreateObjectLine = 20;
constexpr const char *CreateObjectMessage = "Error";
} // namespace FSMSource

// The registration of a machine class that saved games re-create by name.
// Registrations form one list, newest first; a class declares one static
// registration (libraries are linked whole, so none is dropped). The list's
// head is constant-initialised, so registering before main is safe.
class FSMTypeInfo {
public:
  using Creator = std::unique_ptr<FSM> (*)();
  FSMTypeInfo(const char *name, Creator creator);
  // Leaves the list.
  ~FSMTypeInfo();
  FSMTypeInfo(const FSMTypeInfo &) = delete;
  FSMTypeInfo &operator=(const FSMTypeInfo &) = delete;

  const RString &GetName() const { return _name; }
  std::unique_ptr<FSM> Create() const { return _creator ? _creator() : nullptr; }
  const FSMTypeInfo *GetNext() const { return _next; }

  // The newest registration; null when there is none.
  static const FSMTypeInfo *First();
  // The first registration whose name equals name without case; null when
  // none does.
  static const FSMTypeInfo *Find(const char *name);

private:
  RString _name;
  Creator _creator;
  FSMTypeInfo *_next = nullptr;
};

class FSM : public SerializeClass {
public:
  // The state of a finished machine, or of one that has no state.
  static constexpr int NoState = -1;

  FSM() = default;
  ~FSM() override = default;
  FSM(const FSM &) = delete;
  FSM &operator=(const FSM &) = delete;

  // Saving writes "typeInfoName" when the class is registered; loading
  // reads nothing here.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // A new machine of the class "typeInfoName" names (registered names,
  // compared without case); null for an unknown name. A missing or empty
  // name reports "fsm(20) : Error" and gives null. The caller then lets the
  // machine load itself.
  static std::unique_ptr<FSM> CreateObject(ParamArchive &ar);

  int GetState() const { return _curState; }

  // ---- virtual operations, in slot order ----
  virtual void SetState(int state, void *context) = 0;
  virtual RString GetName() const { return RString(); }
  virtual RString GetStateName() const { return RString(); }
  // Kept as the base has them by every machine of this program.
  virtual int FSMSlotQuery() const { return 0; }
  virtual void FSMSlotPosition(const Vector3P &position) {}
  virtual int GetVar(int index) const = 0;
  virtual int &VarRef(int index) = 0;
  virtual Time GetTimeVar(int index) const = 0;
  virtual Time &TimeVarRef(int index) = 0;
  virtual void SetTimeOut(float seconds) = 0;
  // Seconds left until the time-out.
  virtual float GetTimeOut() const = 0;
  virtual bool TimedOut() const = 0;
  // One step; true when the machine has finished (state -1).
  virtual bool Update(void *context) = 0;
  // Runs the current state's entry again.
  virtual void Refresh(void *context) = 0;
  // The machine's start and end hooks.
  virtual void Enter(void *context) = 0;
  virtual void Exit(void *context) = 0;
  virtual bool IsExclusive(void *context) const { return false; }
  virtual bool Evaluate(float &value, const char *expression) { return false; }
  virtual GameVarSpace *GetVars() { return nullptr; }
  // The registration of the class; null when saved games cannot re-create
  // it.
  virtual const FSMTypeInfo *GetTypeInfo() const { return nullptr; }
  // Opens the machine in an external viewer.
  virtual void Debug() {}

protected:
  int _curState = NoState;
};

// A machine whose states are a static table compiled into the program.
class FSMCoded : public FSM {
public:
  static constexpr int NVars = 8;
  // The functions of a state and the special functions take the owner's
  // context.
  using StateFunction = void (*)(void *context);
  struct StateInfo {
    const char *name;
    StateFunction enter;
    StateFunction check;
  };

  // Both tables null, both counts 0, every variable and the time-out 0.
  FSMCoded() = default;
  // The tables are not owned. Every variable 0, the time-out never.
  FSMCoded(const StateInfo *states, int nStates, const StateFunction *special, int nSpecial);

  // After the base: "curState" (the state's name), "timeOut" (seconds
  // relative to now), "Var%d" and "VarTime%d" for 0 to 7 (each not written
  // while 0). A name no state has fails with LSStructure.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // Sets the state and runs its enter function (none for -1). A state
  // outside the table is reported and finishes the machine.
  void SetState(int state, void *context) override;
  RString GetStateName() const override;
  // Indices outside 0 to 7 read 0 and write a scratch value.
  int GetVar(int index) const override;
  int &VarRef(int index) override;
  Time GetTimeVar(int index) const override;
  Time &TimeVarRef(int index) override;
  // Never for seconds at or above the largest float; else now + seconds,
  // rounded and clamped to the range of a time.
  void SetTimeOut(float seconds) override;
  float GetTimeOut() const override;
  bool TimedOut() const override;
  // Runs the current state's check function, which moves the machine with
  // SetState; true when the machine is (then) finished.
  bool Update(void *context) override;
  void Refresh(void *context) override;
  // The first and second special functions, when there are that many.
  void Enter(void *context) override;
  void Exit(void *context) override;

  Time GetTimeOutTime() const { return _timeOut; }
  int NStates() const { return _nStates; }

protected:
  // The entry of the current state; null (after reporting a state outside
  // the table and finishing the machine) when there is none.
  const StateInfo *CurrentEntry();

  const StateInfo *_states = nullptr;
  const StateFunction *_special = nullptr;
  Time _timeOut;
  int _iVar[NVars] = {};
  Time _tVar[NVars] = {};
  int _nStates = 0;
  int _nSpecial = 0;
  // What indices outside 0 to 7 read and write.
  int _scratchVar = 0;
  Time _scratchTimeVar;
};
