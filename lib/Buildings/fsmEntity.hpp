#pragma once
// State machines that entities run, defined as configuration classes under
// "CfgFSMs": states with an entry action, and links between states, each
// with a priority, a condition, an action and a target state. Conditions and
// actions name functions of the entity class (bound through the three
// function lookups of the entity's type) or carry script code.
// FSMEntityType is the loaded definition of one class for one set of
// lookups; the type bank shares them by name.
#include <memory>

#include "Es/Containers/array.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Buildings/fsm.hpp"

class Entity;
class FSMEntity;
class ParamEntryPtr;

namespace FSMEntitySource {
// Source position of the checks of the loader and the machine.
constexpr const char *File = "fsmEntity";
constexpr int WrongConditionLine = 82;
constexpr int WrongThresholdLine = 93;
constexpr int WrongActionLine = 129;
constexpr int WrongInitStateLine = 290;
constexpr int TypeAssertLine = 334;
constexpr const char *WrongCondition = "Wrong condition";
constexpr const char *WrongThreshold = "Wrong threshold";
constexpr const char *WrongAction = "Wrong action";
constexpr const char *WrongInitState = "Wrong init state";
constexpr const char *TypeExpression = "type";
constexpr const char *WrongThresholdsStructure = "Wrong thresholds structure";
constexpr const char *UnknownCondition = "%s: Unknown FSMEntity condition function: %s";
constexpr const char *UnknownAction = "%s: Unknown FSMEntity action function: %s";
// The prefix of a condition or action text that is script code (compared
// without case).
constexpr const char *ScriptPrefix = "script:";
constexpr int ScriptPrefixLength = 7;
// Threshold indices above this are refused like negative ones: a machine
// keeps one threshold per index up to the largest used.
constexpr int MaxThresholdIndex = 1023;
} // namespace FSMEntitySource

// Whether a condition or action text is script code ("script:", any case).
bool IsFSMScriptText(const char *text);

// A function of the entity class that a condition calls: (entity, machine,
// parameter values, their count) -> value.
class FSMEntityConditionFunc {
public:
  virtual ~FSMEntityConditionFunc() = default;
  virtual float Call(Entity *entity, FSMEntity *machine, const float *params, int count) const = 0;
};

// A function of the entity class that an action calls.
class FSMEntityActionFunc {
public:
  virtual ~FSMEntityActionFunc() = default;
  virtual void Call(Entity *entity, FSMEntity *machine, const float *params, int count) const = 0;
};

// Binds a const member function of an entity class as a condition function.
// An entity of another class reads 0.
template <class EntityClass>
class FSMEntityMemberCondition : public FSMEntityConditionFunc {
public:
  using Member = float (EntityClass::*)(FSMEntity *machine, const float *params, int count) const;
  explicit FSMEntityMemberCondition(Member member) : _member(member) {}
  float Call(Entity *entity, FSMEntity *machine, const float *params, int count) const override {
    const EntityClass *owner = dynamic_cast<const EntityClass *>(entity);
    return owner ? (owner->*_member)(machine, params, count) : 0.0f;
  }

private:
  Member _member;
};

// Binds a member function of an entity class as an action function. An
// entity of another class does nothing.
template <class EntityClass>
class FSMEntityMemberAction : public FSMEntityActionFunc {
public:
  using Member = void (EntityClass::*)(FSMEntity *machine, const float *params, int count);
  explicit FSMEntityMemberAction(Member member) : _member(member) {}
  void Call(Entity *entity, FSMEntity *machine, const float *params, int count) const override {
    EntityClass *owner = dynamic_cast<EntityClass *>(entity);
    if (owner) (owner->*_member)(machine, params, count);
  }

private:
  Member _member;
};

// The lookups of an entity class: a function name to a new function object
// (owned by the caller), or null for a name the class does not have.
using FSMEntityConditionLookup = FSMEntityConditionFunc *(*)(const char *name);
using FSMEntityActionLookup = FSMEntityActionFunc *(*)(const char *name);

// The three lookups a type of machine is built with.
struct FSMEntityLookups {
  FSMEntityConditionLookup condition = nullptr;
  FSMEntityActionLookup enter = nullptr;
  FSMEntityActionLookup exit = nullptr;
  bool operator==(const FSMEntityLookups &) const = default;
};

// A condition: a function (possibly negated) or script code, its parameters
// and the index of the machine's threshold it is compared with.
struct FSMEntityCondition {
  std::unique_ptr<FSMEntityConditionFunc> function;
  bool negated = false;
  RString script;
  AutoArray<float> parameters;
  int threshold = 0;

  // The value: the function's (1 minus it when negated), the script's
  // through the entity, or 0 with neither.
  float Value(Entity *entity, FSMEntity *machine) const;
};

// One threshold the enter part of an action draws: index, minimum, maximum.
struct FSMEntityThresholdSetting {
  int index = 0;
  float min = 0;
  float max = 0;
};

// An action: an enter and an exit function, or script code (run on enter);
// its parameters and the thresholds its enter part draws.
struct FSMEntityAction {
  std::unique_ptr<FSMEntityActionFunc> enter;
  std::unique_ptr<FSMEntityActionFunc> exit;
  RString script;
  AutoArray<float> parameters;
  AutoArray<FSMEntityThresholdSetting> thresholds;
};

struct FSMEntityLink {
  // The target of a link whose "to" names no state: the action runs and the
  // state stays.
  static constexpr int NoTarget = -2147483647 - 1;
  float priority = 0;
  int target = NoTarget;
  FSMEntityCondition condition;
  FSMEntityAction action;
};

struct FSMEntityState {
  // The state's class name, and its value "name".
  RString className;
  RString name;
  FSMEntityAction entry;
  // Highest priority first.
  AutoArray<FSMEntityLink> links;
};

// The definition of "CfgFSMs" >> name for the functions of one entity class.
class FSMEntityType : public RefCount {
public:
  // Loads the class with the name on the report context stack; broken data
  // is reported and replaced as the loader says.
  FSMEntityType(const char *name, const FSMEntityLookups &lookups);

  const RString &GetName() const { return _name; }
  const FSMEntityLookups &GetLookups() const { return _lookups; }
  int NStates() const { return _states.Size(); }
  const FSMEntityState &GetState(int index) const { return _states[index]; }
  int GetInitState() const { return _initState; }
  // The index of the state of that class name (without case); -1 for none.
  int FindState(const char *className) const;
  // The largest threshold index any entry, link condition or link action
  // uses; -1 when none does.
  int MaxThresholdIndex() const;

private:
  void Load();
  FSMEntityCondition LoadCondition(const ParamEntryPtr &cls) const;
  FSMEntityAction LoadAction(const ParamEntryPtr &cls) const;
  FSMEntityLink LoadLink(const ParamEntryPtr &cls) const;
  // The link of a final state: priority 1, target -1, "true", "nothing".
  FSMEntityLink DefaultLink() const;

  RString _name;
  FSMEntityLookups _lookups;
  AutoArray<FSMEntityState> _states;
  int _initState = 0;
};

// The shared machine types: one per class name (without case) and set of
// lookups. The bank keeps its types until it is cleared.
class FSMEntityTypeBank {
public:
  Ref<FSMEntityType> New(const char *name, const FSMEntityLookups &lookups);
  // The number of types held.
  int NLive() const;
  // Lets every type go (shut-down, and tests between configurations).
  void Clear() { _types.Clear(); }

private:
  AutoArray<Ref<FSMEntityType>> _types;
};

FSMEntityTypeBank &FSMEntityTypes();

// A running machine of a type, attached to one entity: the entity steps it
// with itself as the context. Its state, time-out and threshold values are
// its own.
class FSMEntity : public FSM {
  using base = FSM;

public:
  // The threshold every index starts with.
  static constexpr float DefaultThreshold = 0.5f;

  // For re-creation from a saved game: no type, no thresholds; the owner
  // gives the type (SetType) before the machine loads itself.
  FSMEntity();
  // Asserts a type; the type's initial state, entry needed, one default
  // threshold per index up to the largest the type uses.
  explicit FSMEntity(FSMEntityType *type);
  // Deletes the file of the debugging aid.
  ~FSMEntity() override;

  // Ends a machine taken out of its slot. A machine that is running (an
  // action of its own step took it out) is destroyed when its step returns.
  static void Dispose(FSMEntity *machine);

  // After the base: "curState" (the state's class name, "" for -1),
  // "timeOut", "initNeeded", "isExclusive", "thresholds". A saved state the
  // type does not have (or a machine without type) loads as -1.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // The state follows the links only.
  void SetState(int state, void *context) override {}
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
  // The context is the entity. One step: the pending entry runs, then the
  // first link whose condition holds fires. True when finished (also when
  // the machine was ended by its own step; it is gone then).
  bool Update(void *context) override;
  // Runs the current state's entry again.
  void Refresh(void *context) override;
  void Enter(void *context) override {}
  void Exit(void *context) override {}
  const FSMTypeInfo *GetTypeInfo() const override;
  // Writes the machine's configuration class into a new file of a private
  // temporary folder; the file is deleted by the next Debug and by the
  // machine's end. No viewer is started.
  void Debug() override;

  using FSM::IsExclusive;
  virtual bool IsExclusive(Entity *context) const { return _isExclusive; }

  FSMEntityType *GetType() const { return _type; }
  void SetType(FSMEntityType *type) { _type = type; }
  const AutoArray<float> &GetThresholds() const { return _thresholds; }
  bool IsEntryNeeded() const { return _initNeeded; }
  Time GetTimeOutTime() const { return _timeOut; }
  // The file the debugging aid wrote last (empty when none is kept).
  const RString &GetDebugFileName() const { return _viewerFileName; }

private:
  // The state, or null while the machine has none (finished, or a state the
  // type does not have).
  const FSMEntityState *CurrentState() const;
  bool Step(Entity *entity);
  float Threshold(int index) const;
  bool Holds(const FSMEntityCondition &condition, Entity *entity);
  void RunEnter(const FSMEntityAction &action, Entity *entity);
  void RunExit(const FSMEntityAction &action, Entity *entity);
  // Ends a step or refresh; true when the machine was ended meanwhile and
  // is gone now.
  bool Leave();
  void ForgetDebugFile();

  Ref<FSMEntityType> _type;
  AutoArray<float> _thresholds;
  Time _timeOut;
  bool _initNeeded = true;
  bool _isExclusive = false;
  // The viewer of the debugging aid: never started here, so the thread id
  // stays 0; the file name is kept so the file is deleted again.
  unsigned _viewerThreadId = 0;
  RString _viewerFileName;
  // Nested steps and refreshes running, and whether the machine was ended
  // during one of them.
  int _running = 0;
  bool _disposed = false;
};
