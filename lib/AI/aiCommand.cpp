/*
 * Loads and saves commands by named keys and supplies the state machine that carries each one out.
 * CreateCommandFSM asks a table of registered makers first, indexed by the command's message, and
 * falls back to a built-in move or timed machine. Each built-in machine has one state, whose
 * functions take an AISubgroupContext and end the machine by setting FSM::NoState. The move works
 * through the subgroup's leader, so it ends by his state and not by that of the other units. A
 * maker has to be registered before the command's machine is created, because the table is read at
 * that moment.
 */
#include "lib/AI/aiCommand.hpp"

#include "El/ParamArchive/paramArchiveMath.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/World/glob.hpp"

// The entry with -1 ends the table, as no count goes with it; new kinds belong before it. The
// texts are handed to SerializeEnum for "message", so a changed text also changes what saved data
// has to contain.
const EnumNameEntry Command::MessageNames[] = {
    {NoCommand, "NO CMD"},    {Wait, "WAIT"},           {Attack, "ATTACK"},
    {Hide, "HIDE"},           {Move, "MOVE"},           {Heal, "HEAL"},
    {Repair, "REPAIR"},       {Refuel, "REFUEL"},       {Rearm, "REARM"},
    {Support, "SUPPORT"},     {Join, "JOIN"},           {GetIn, "GET IN"},
    {Fire, "FIRE"},           {GetOut, "GET OUT"},      {Stop, "STOP"},
    {Expect, "EXPECT"},       {Action, "ACTION"},       {Scripted, "SCRIPTED"},
    {Dismiss, "DISMISS"},     {HealSoldier, "HEAL SOLDIER"}, {FirstAid, "FIRST AID"},
    {AttackAndFire, "ATTACK AND FIRE"}, {-1, ""}};

const EnumNameEntry Command::ContextNames[] = {
    {CtxUndefined, "UNDEF"}, {CtxAuto, "AUTO"},     {CtxAutoSilent, "AUTOSILENT"},
    {CtxJoin, "JOIN"},       {CtxAutoJoin, "AUTOJOIN"}, {CtxEscape, "ESCAPE"},
    {CtxMission, "MISSION"}, {CtxUI, "UI"},         {CtxUIJoin, "UIJOIN"},
    {-1, ""}};

const EnumNameEntry Command::DiscretionNames[] = {
    {Undefined, "UNDEF"}, {Major, "MAJOR"}, {Normal, "NORMAL"}, {Minor, "MINOR"}, {-1, ""}};

Command::Command() = default;

// The list is written by hand: a new member left out of it would silently keep its initial value
// in the copy. The network id and the local flag are copied too, so a copy answers with the same
// id.
Command::Command(const Command &other)
    : NetworkObject(other), SerializeClass(other), _networkId(other._networkId), _local(other._local),
      _message(other._message), _target(other._target), _targetE(other._targetE),
      _destination(other._destination), _direction(other._direction), _time(other._time),
      _joinToSubgroup(other._joinToSubgroup), _action(other._action), _intParam(other._intParam),
      _strParam(other._strParam), _discretion(other._discretion), _context(other._context),
      _precision(other._precision), _id(other._id) {}

// The members go in the reverse of their order: the text, the action, the
// subgroup link, the target record link, then the target entity's link.
Command::~Command() = default;

namespace {

// A loaded value outside first..last becomes 0, with a line naming the key.
void CommandValueInRange(ParamArchive &ar, const char *name, int &value, int last) {
  // Saving and the later load passes go through untouched. With last 21, a loaded 21 stays, while
  // 22 or -1 becomes 0.
  if (!ar.IsLoading() || ar.GetPass() != 1 || (value >= 0 && value <= last)) return;
  const RString context = ar.GetEntry() ? ar.GetEntry()->GetContext(name) : RString(name);
  LogReportLine("%s: Value %d out of range, 0 used", context.Data(), value);
  value = 0;
}

} // namespace

// The network id, the local flag and _targetE have no key here, so a freshly made command keeps
// their initial values after loading.
LSError Command::Serialize(ParamArchive &ar) {
  PAR_CHECK(ar.SerializeEnum("message", _message, 1, MessageNames, int32_t(NoCommand)));
  // The check follows the read directly, so that no later code meets a bad kind. The 0 it leaves
  // is NoCommand, which AIMachineTraits does not count as runnable.
  CommandValueInRange(ar, "message", _message, NMessages - 1);
  PAR_CHECK(ar.SerializeRef("Target", _target, 1));
  PAR_CHECK(::Serialize(ar, "destination", _destination, 1, VZero));
  PAR_CHECK(::Serialize(ar, "direction", _direction, 1, VZero));
  // The default, EarliestMs, means no time limit: CommandStateCheck does not finish a command that
  // has it.
  PAR_CHECK(ar.SerializeTime("time", _time, 1, Time(Time::EarliestMs)));
  PAR_CHECK(ar.SerializeRef("JoinTo", _joinToSubgroup, 1));
  PAR_CHECK(SerializeAction(ar, "action", _action, 1));
  PAR_CHECK(ar.Serialize("intParam", _intParam, 1, -1));
  PAR_CHECK(ar.Serialize("strParam", _strParam, 1, RString()));
  PAR_CHECK(ar.SerializeEnum("discretion", _discretion, 1, DiscretionNames, int32_t(Undefined)));
  CommandValueInRange(ar, "discretion", _discretion, NDiscretions - 1);
  PAR_CHECK(ar.SerializeEnum("context", _context, 1, ContextNames, int32_t(CtxUndefined)));
  CommandValueInRange(ar, "context", _context, NContexts - 1);
  PAR_CHECK(ar.Serialize("precision", _precision, 1, 0.0f));
  PAR_CHECK(ar.Serialize("id", _id, 1, -1));
  return LSOK;
}

// ---- command machines ----

namespace {

// The table lives inside the function, so it is ready and all null at the first call, even one
// made while other static objects are being built. The index is not checked here; callers test it
// against NMessages first.
CommandFSMCreator &CommandFSMSlot(int message) {
  static CommandFSMCreator slots[Command::NMessages] = {};
  return slots[message];
}

// The least command: finished once a time is set and has passed.
void CommandStateCheck(void *context) {
  auto *ctx = static_cast<AISubgroupContext *>(context);
  if (!ctx || !ctx->_task || !ctx->_fsm) return;
  const Time time = ctx->_task->_time;
  // Both comparisons are strict. With a time of 5000 the command still runs at 5000 and finishes
  // at the first check after it.
  if (time.Ms() > Time::EarliestMs && time.Ms() < Glob().time) ctx->_fsm->SetState(FSM::NoState, context);
}

const FSMCoded::StateInfo CommandStates[] = {{"Command", nullptr, CommandStateCheck}};

// The move: the subgroup's leader is sent to the destination (the
// command's precision, planned by the leader, a replan forced); the rest
// of the subgroup follow him in formation. The command is done once the leader has arrived (its
// movement state OK) or the subgroup has no leader left.
void MoveCommandEnter(void *context) {
  auto *ctx = static_cast<AISubgroupContext *>(context);
  if (!ctx || !ctx->_task || !ctx->_subgroup) return;
  AIUnit *leader = ctx->_subgroup->Leader();
  // With no leader nothing is ordered; if there is still none when MoveCommandCheck runs, it ends
  // the command.
  if (!leader) return;
  // A leader who arrived for an earlier order has this one still to go.
  if (leader->GetState() == BrainOK) leader->SetState(BrainWait);
  leader->SetWantedPosition(ctx->_task->_destination, ctx->_task->_precision, LeaderPlanned, true);
  leader->SetHasDestination(true);
}

void MoveCommandCheck(void *context) {
  auto *ctx = static_cast<AISubgroupContext *>(context);
  if (!ctx || !ctx->_task || !ctx->_subgroup || !ctx->_fsm) return;
  AIUnit *leader = ctx->_subgroup->Leader();
  // BrainOK can be trusted as the arrival for this command, because MoveCommandEnter turned one
  // left from an earlier order into BrainWait.
  if (leader && leader->GetState() != BrainOK) return;
  if (leader) leader->SetHasDestination(false);
  ctx->_fsm->SetState(FSM::NoState, context);
}

// An entry gives the state's name, the function run on entering it and the one run to check it;
// null means there is nothing to do at that point.
const FSMCoded::StateInfo MoveCommandStates[] = {{"Move", MoveCommandEnter, MoveCommandCheck}};
const FSMCoded::StateInfo NoCommandStates[] = {{"NoCommand", nullptr, nullptr}};

// The makers are declared ahead because the TypeInfo definitions below name them, while their
// bodies need the finished classes.
std::unique_ptr<FSM> NewCommandMachine();
std::unique_ptr<FSM> NewMoveCommandMachine();
std::unique_ptr<FSM> NewNoCommandMachine();

class CommandMachine : public FSMCoded {
public:
  CommandMachine() : FSMCoded(CommandStates, 1, nullptr, 0) {}
  RString GetName() const override { return RString("Command"); }
  const FSMTypeInfo *GetTypeInfo() const override { return &TypeInfo; }
  static const FSMTypeInfo TypeInfo;
};
const FSMTypeInfo CommandMachine::TypeInfo("SubgroupCommand", NewCommandMachine);

class MoveCommandMachine : public FSMCoded {
public:
  MoveCommandMachine() : FSMCoded(MoveCommandStates, 1, nullptr, 0) {}
  RString GetName() const override { return RString("Move"); }
  const FSMTypeInfo *GetTypeInfo() const override { return &TypeInfo; }
  static const FSMTypeInfo TypeInfo;
};
const FSMTypeInfo MoveCommandMachine::TypeInfo("SubgroupMove", NewMoveCommandMachine);

// With neither an entry nor a check function, nothing in its state table ends this machine.
class NoCommandMachine : public FSMCoded {
public:
  NoCommandMachine() : FSMCoded(NoCommandStates, 1, nullptr, 0) {}
  RString GetName() const override { return RString("NoCommand"); }
  const FSMTypeInfo *GetTypeInfo() const override { return &TypeInfo; }
  static const FSMTypeInfo TypeInfo;
};
const FSMTypeInfo NoCommandMachine::TypeInfo("SubgroupNoCommand", NewNoCommandMachine);

std::unique_ptr<FSM> NewCommandMachine() { return std::make_unique<CommandMachine>(); }
std::unique_ptr<FSM> NewMoveCommandMachine() { return std::make_unique<MoveCommandMachine>(); }
std::unique_ptr<FSM> NewNoCommandMachine() { return std::make_unique<NoCommandMachine>(); }

} // namespace

// A kind outside the table is ignored without a report. A second call for the same kind replaces
// the first maker.
void RegisterCommandFSM(int message, CommandFSMCreator creator) {
  if (message >= 0 && message < Command::NMessages) CommandFSMSlot(message) = creator;
}

// A registered maker wins even for Move, and its result is returned as it is, with no fallback if
// it is null. Without one, Move gets the move machine and the rest the timed one; a message of 30
// skips the table and gets the timed one too.
std::unique_ptr<FSM> CreateCommandFSM(Command &command) {
  if (command._message >= 0 && command._message < Command::NMessages) {
    if (CommandFSMCreator creator = CommandFSMSlot(command._message)) return creator(command);
  }
  if (command._message == Command::Move) return NewMoveCommandMachine();
  return NewCommandMachine();
}

std::unique_ptr<FSM> CreateNoCommandFSM() { return NewNoCommandMachine(); }
