#pragma once
// A subgroup: the units of a group that carry out one command together,
// with its leader, formation, speed and direction, and the stack of its
// commands (the top one is being carried out). Every group has a main
// subgroup holding its leader and every unit no command has detached. A
// network object that never unloads, so commands hold it by a permanent
// link. Main thread only.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Types/gameTime.hpp"
#include "Es/Types/lLinks.hpp"
#include "lib/AI/aiMachine.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Network/networkObject.hpp"

class AIGroup;
class AISubgroup;
class AIUnit;
class Command;
class EntityAI;

// What a command's machine works with: the command, its subgroup and the
// machine itself.
struct AISubgroupContext {
  Command *_task = nullptr;
  AISubgroup *_subgroup = nullptr;
  FSM *_fsm = nullptr;
};

class AISubgroup : public NetworkObject,
                   public AI,
                   public SerializeClass,
                   public AbstractAIMachine<Command, AISubgroupContext> {
public:
  // How fast the subgroup moves.
  enum SpeedMode { SpeedLimited = 1, SpeedNormal = 2, SpeedFull = 3 };
  static const EnumNameEntry SpeedModeNames[];

  AISubgroup();
  ~AISubgroup() override;
  AISubgroup(const AISubgroup &) = delete;
  AISubgroup &operator=(const AISubgroup &) = delete;

  // An empty subgroup for a save to fill in.
  static AISubgroup *CreateObject(ParamArchive &ar) { return new AISubgroup; }

  // ---- units ----
  // The unit leaves its old subgroup and is listed here once; no leader is
  // chosen.
  void AddUnit(AIUnit *unit);
  // The unit, then the other crew of its vehicle (driver, gunner,
  // commander; not cargo) that belong to the unit's group.
  void AddUnitWithCrew(AIUnit *unit);
  // The unit leaves; a leaving leader makes the subgroup choose again.
  void RemoveUnit(AIUnit *unit);
  int NUnits() const { return _units.Size(); }
  AIUnit *GetUnit(int i) const;
  bool HasUnit(const AIUnit *unit) const;
  // Fills the list with the subgroup's units.
  void GetUnits(AutoArray<LLink<AIUnit>> &list) const;
  // The units move over to the target subgroup of the same group in their
  // order and the commands are cleared; the emptied subgroup, unless it is
  // the main one, leaves the group. A missing target, the subgroup itself
  // or one of another group is reported and changes nothing.
  void JoinTo(AISubgroup *target);

  // ---- leader ----
  AIUnit *Leader() const;
  // A given unit of the subgroup leads. Otherwise the group's leader when
  // it is here; else units commanding their vehicle (or on foot) first,
  // then higher rank, higher experience, the earlier unit. Answers the
  // leader (null for an empty subgroup).
  AIUnit *SelectLeader(AIUnit *unit = nullptr);

  // ---- group ----
  // The group only points to the subgroup's owner; it sets and clears the
  // link.
  AIGroup *GetGroup() const { return _group; }
  void SetGroup(AIGroup *group) { _group = group; }
  bool IsMainSubgroup() const;

  // ---- formation and movement ----
  int GetFormation() const { return _formation; }
  void SetFormation(int formation) { _formation = formation; }
  int GetSpeedMode() const { return _speedMode; }
  void SetSpeedMode(int mode) { _speedMode = mode; }
  Vector3P GetDirection() const { return _direction; }
  Time GetDirectionTime() const { return _directionTime; }
  // The direction, stamped now.
  void SetDirection(const Vector3P &direction);
  // Each unit's movement is reset.
  void Halt();
  bool IsBeingFormed() const { return _beingFormed; }
  void SetBeingFormed(bool formed) { _beingFormed = formed; }

  // ---- commands ----
  // The command being carried out (the top of the stack); null for none.
  Command *GetCommand() const { return GetTopTask(); }
  bool HasCommand() const { return StackSize() > 0; }
  // Whether the stack holds a command of the kind.
  bool HasCommand(int message) const;
  // The first command of the context from the bottom; null for none.
  Command *FindCommandOfContext(int context) const;
  // A copy of the command goes on top; the kind "NO CMD" never does.
  void ReceiveCommand(const Command &command);
  // The command's entry goes: the top is left and the new top entered, a
  // lower one is only deleted.
  void DeleteCommand(Command *command);
  void ClearCommands();
  // Every "GET IN" of the contexts "AUTO" and "AUTOSILENT" goes.
  void DropAutoGetIn();
  // Of the contexts "AUTO" and "AUTOSILENT": every "HIDE", and every
  // "ATTACK" and "ATTACK AND FIRE" not aimed at the target (null: all).
  void DropAutoAttacks(EntityAI *target);

  // A unit's answer: "DESTROYED" takes it out of its group; the critical
  // and low reports set the report state of its slot.
  void ReceiveAnswer(AIUnit *unit, int answer);

  // One step of the command being carried out; true when a command ended.
  // A subgroup left without commands whose last command names another
  // subgroup of the group to return to joins it. Nothing (false) unless
  // local.
  bool Think();

  // Reports a unit of another subgroup or a leader not listed here.
  bool AssertValid() const;

  // After the machine: "Units", "Leader", "formation", "speed",
  // "direction", "directionTime", then the network id. After the second
  // pass each unit points back here.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
  // A reference: the group's "side" and "idGroup", and the "index" of the
  // subgroup in the group.
  [[nodiscard]] LSError SaveRef(ParamArchive &ar);
  // The subgroup a reference names; null when it names none.
  static AISubgroup *LoadRef(ParamArchive &ar);

  // ---- network object ----
  ObjectId GetObjectId() const override { return ObjectId(); }
  bool IsUnloadable() const { return false; }
  NetworkId GetNetworkId() const override { return GetAINetworkId(); }
  void SetNetworkId(const NetworkId &id) override { SetAINetworkId(id); }
  // The leader's vehicle; the zero vector without a leader.
  Vector3P GetPosition() const override;
  bool IsLocal() const override { return IsAILocal(); }
  void SetLocal(bool local) override { SetAILocal(local); }
  RString GetDebugName() const override;

protected:
  void OnTaskRemoved(Command *command) override;

private:
  AISubgroupContext MakeContext() { return AISubgroupContext{nullptr, this, nullptr}; }
  // Removes every command of the automatic contexts the test picks.
  template <class Test> void DropAutoCommands(Test &&test);

  AutoArray<LLink<AIUnit>> _units;
  LLink<AIUnit> _whoAmI;
  AIGroup *_group = nullptr;
  int _formation = FormLine;
  int _speedMode = SpeedNormal;
  Vector3P _direction{0, 0, 1};
  Time _directionTime;
  bool _beingFormed = false;
  // The command removed last, for the return to another subgroup.
  Ref<Command> _lastRemoved;
};
