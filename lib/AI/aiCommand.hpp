#pragma once
// The command a group gives a subgroup: what to do (move, get in, heal,
// attack, ...), at what or where, until when, in which context and how
// freely. A network object saved as an archive class; copied member by
// member onto a subgroup's stack, where a state machine carries it out.
#include <cstdint>
#include <memory>

#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/gameTime.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Ui/uiActions.hpp"

class Target;

class Command : public NetworkObject, public SerializeClass {
public:
  // The kinds of commands.
  enum Message {
    NoCommand = 0, Wait, Attack, Hide, Move, Heal, Repair, Refuel, Rearm, Support, Join, GetIn, Fire, GetOut,
    Stop, Expect, Action, Scripted, Dismiss, HealSoldier, FirstAid, AttackAndFire, NMessages
  };
  // Who gave the command and why.
  enum Context { CtxUndefined = 0, CtxAuto, CtxAutoSilent, CtxJoin, CtxAutoJoin, CtxEscape, CtxMission, CtxUI,
                 CtxUIJoin, NContexts };
  // How freely the subgroup may carry it out.
  enum Discretion { Undefined = 0, Major, Normal, Minor, NDiscretions };
  static const EnumNameEntry MessageNames[];
  static const EnumNameEntry ContextNames[];
  static const EnumNameEntry DiscretionNames[];

  Command();
  Command(const Command &other);
  ~Command() override;
  Command &operator=(const Command &) = delete;

  // Whether the context is one of the group's own checks.
  bool IsAutoContext() const { return _context == CtxAuto || _context == CtxAutoSilent; }

  // "message", "Target", "destination", "direction", "time", "JoinTo",
  // "action", "intParam", "strParam", "discretion", "context", "precision",
  // "id"; a missing key loads the initial value. A kind, context or
  // discretion outside its table loads as 0 with a report line.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;

  // ---- network object ----
  ObjectId GetObjectId() const override { return ObjectId(); }
  bool IsUnloadable() const { return false; }
  NetworkId GetNetworkId() const override { return _networkId; }
  void SetNetworkId(const NetworkId &id) override { _networkId = id; }
  Vector3P GetPosition() const override { return _destination; }
  bool IsLocal() const override { return _local; }
  void SetLocal(bool local) override { _local = local; }

  NetworkId _networkId;
  bool _local = true;
  int _message = NoCommand;
  // The entity the command is aimed at (locked while held).
  SoftLink<EntityAI> _target;
  // The target record aimed at; not saved until target records are.
  LLink<Target> _targetE;
  Vector3P _destination{0, 0, 0};
  Vector3P _direction{0, 0, 0};
  Time _time{Time::EarliestMs};
  // The subgroup the units return to afterwards.
  PermanentLink<AISubgroup> _joinToSubgroup;
  Ref<::Action> _action;
  int _intParam = -1;
  // The text a scripted command runs.
  RString _strParam;
  int _discretion = Undefined;
  int _context = CtxUndefined;
  float _precision = 0.0f;
  int _id = -1;
};

// The machine that carries out a command: the one registered for its kind,
// else for "MOVE" one state "Move" that sends the subgroup's leader to the
// destination and finishes when he has arrived, for the other kinds one
// state "Command" that finishes once the command's time (when it has one)
// has passed.
using CommandFSMCreator = std::unique_ptr<FSM> (*)(Command &command);
// Registers the machine maker of a kind (0..21); null removes it.
void RegisterCommandFSM(int message, CommandFSMCreator creator);
std::unique_ptr<FSM> CreateCommandFSM(Command &command);
// The machine of a subgroup without commands: one state "NoCommand".
std::unique_ptr<FSM> CreateNoCommandFSM();

template <> struct AIMachineTraits<Command> {
  static bool IsRunnable(const Command &command) { return command._message > Command::NoCommand; }
  static bool IsRunnableEntry(const Command &command) { return IsRunnable(command); }
  static std::unique_ptr<FSM> CreateTaskFSM(Command &command) { return CreateCommandFSM(command); }
  static std::unique_ptr<FSM> CreateNoTaskFSM() { return CreateNoCommandFSM(); }
};
