/*
 * Holds the units that act together, chooses their leader and steps their stack of commands.
 * Membership is kept at both ends, in _units and in the unit's own pointer, and AddUnit and
 * RemoveUnit change the two together. ReceiveCommand pushes a command and Think runs the top one;
 * OnTaskRemoved notes the one that went, so that Think can join an emptied subgroup to the one it
 * names. JoinTo may release the group's reference to the subgroup, so both it and Think hold one
 * of their own. After loading, the second pass repairs the list and the pointers back.
 */
#include "lib/AI/aiSubgroup.hpp"

#include <vector>

#include "El/ParamArchive/paramArchiveMath.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Ui/staticMapMain.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

const EnumNameEntry AISubgroup::SpeedModeNames[] = {
    {SpeedLimited, "LIMITED"}, {SpeedNormal, "NORMAL"}, {SpeedFull, "FULL"}, {-1, ""}};

namespace {
AISubgroupContext NewSubgroupContext(AISubgroup *subgroup) { return AISubgroupContext{nullptr, subgroup, nullptr}; }
} // namespace

// The context names an object still being built, so the base constructor may keep the pointer but
// must not call through it.
AISubgroup::AISubgroup() : AbstractAIMachine(NewSubgroupContext(this)) {}

AISubgroup::~AISubgroup() {
  for (int i = 0; i < _units.Size(); ++i) {
    AIUnit *unit = _units[i].GetLink();
    // A unit that has since moved to another subgroup keeps its pointer.
    if (unit && unit->GetSubgroup() == this) unit->SetSubgroup(nullptr);
  }
}

RString AISubgroup::GetDebugName() const {
  const AIUnit *leader = Leader();
  const Object *person = leader ? leader->GetPerson() : nullptr;
  return person ? person->GetDebugName() : SoftLinkAddressName(this);
}

Vector3P AISubgroup::GetPosition() const {
  const AIUnit *leader = Leader();
  const Object *vehicle = leader ? leader->GetVehicle() : nullptr;
  return vehicle ? vehicle->GetPosition() : Vector3P(0, 0, 0);
}

bool AISubgroup::IsMainSubgroup() const { return _group && _group->GetMainSubgroup() == this; }

// ---- units ----

AIUnit *AISubgroup::GetUnit(int i) const { return i >= 0 && i < _units.Size() ? _units[i].GetLink() : nullptr; }

AIUnit *AISubgroup::Leader() const { return _whoAmI.GetLink(); }

bool AISubgroup::HasUnit(const AIUnit *unit) const {
  // Null must be refused first: a link whose unit is gone reads null as well and would match it.
  if (!unit) return false;
  for (int i = 0; i < _units.Size(); ++i)
    if (_units[i].GetLink() == unit) return true;
  return false;
}

void AISubgroup::AddUnit(AIUnit *unit) {
  if (!unit) return;
  AISubgroup *old = unit->GetSubgroup();
  // The old subgroup lets go first, which clears the unit's pointer and, if the unit led there,
  // chooses a new leader. The pointer to this subgroup is set last.
  if (old && old != this) old->RemoveUnit(unit);
  if (!HasUnit(unit)) _units.Add(LLink<AIUnit>(unit));
  unit->SetSubgroup(this);
}

void AISubgroup::AddUnitWithCrew(AIUnit *unit) {
  if (!unit) return;
  AddUnit(unit);
  const EntityAIFull *vehicle = CastToEntityAIFull(unit->GetInVehicle());
  if (!vehicle) return;
  for (AIBrain *brain : {vehicle->DriverBrain(), vehicle->GunnerBrain(), vehicle->CommanderUnit()}) {
    AIUnit *crew = brain ? brain->GetUnit() : nullptr;
    // Crew of another group stay out, as their own group keeps them in its subgroups. A person met
    // in two seats is still listed once, because AddUnit checks for it.
    if (crew && crew != unit && crew->GetGroup() == unit->GetGroup()) AddUnit(crew);
  }
}

void AISubgroup::RemoveUnit(AIUnit *unit) {
  if (!unit) return;
  for (int i = 0; i < _units.Size(); ++i) {
    if (_units[i].GetLink() != unit) continue;
    _units.Delete(i);
    break;
  }
  if (unit->GetSubgroup() == this) unit->SetSubgroup(nullptr);
  // The unit is off the list by now, so it cannot be chosen again. When it was the last one, the
  // leader becomes null.
  if (_whoAmI.GetLink() == unit) {
    _whoAmI = nullptr;
    SelectLeader();
  }
}

void AISubgroup::GetUnits(AutoArray<LLink<AIUnit>> &list) const {
  // Whatever the caller had in the list is lost. Links to units that are gone are left out, so the
  // result can be shorter than NUnits().
  list.Clear();
  for (int i = 0; i < _units.Size(); ++i)
    if (_units[i]) list.Add(_units[i]);
}

void AISubgroup::JoinTo(AISubgroup *target) {
  if (!target) {
    LogReportLine("Join to empty subgroup.");
    return;
  }
  if (target == this) {
    LogReportLine("Join with themselves.");
    return;
  }
  if (target->GetGroup() != _group) {
    LogReportLine("Join to another group");
    return;
  }
  // The group may hold the last reference: the subgroup lives until the
  // join is done.
  Ref<AISubgroup> keep(this);
  // AddUnit takes each unit out of _units through RemoveUnit, so the loop needs a copy. Walking
  // _units itself would skip every second unit as the rest moved down.
  AutoArray<LLink<AIUnit>> moving;
  GetUnits(moving);
  for (int i = 0; i < moving.Size(); ++i) target->AddUnit(moving[i]);
  // A target that has a leader keeps it. Without one the argument is null and a full choice is
  // made, which AddUnit does not do.
  target->SelectLeader(target->Leader());
  ClearCommands();
  if (_group && !IsMainSubgroup()) _group->RemoveSubgroup(this);
}

void AISubgroup::Halt() {
  for (int i = 0; i < _units.Size(); ++i)
    if (AIUnit *unit = _units[i].GetLink()) unit->ResetMovePlan();
}

void AISubgroup::SetDirection(const Vector3P &direction) {
  _direction = direction;
  _directionTime = Time(Glob().time);
}

// ---- leader ----

AIUnit *AISubgroup::SelectLeader(AIUnit *unit) {
  // A unit that is not listed here is ignored, and the choice goes on as if none had been given.
  if (unit && HasUnit(unit)) {
    _whoAmI = unit;
    return unit;
  }
  AIUnit *groupLeader = nullptr;
  if (_group) {
    AIBrain *leader = _group->Leader();
    groupLeader = leader ? leader->GetUnit() : nullptr;
  }
  // HasUnit answers false for null, so a group without a leader falls through to the comparison
  // below.
  if (HasUnit(groupLeader)) {
    _whoAmI = groupLeader;
    return groupLeader;
  }
  AIUnit *best = nullptr;
  for (int i = 0; i < _units.Size(); ++i) {
    AIUnit *candidate = _units[i].GetLink();
    if (!candidate) continue;
    if (!best) {
      best = candidate;
      continue;
    }
    // The first difference decides: a vehicle's commander goes before a higher rank that commands
    // none, and experience counts only between equal ranks. With experience 50 against 50 the
    // earlier unit stays, since the last test asks for strictly more.
    const bool commands = candidate->IsVehicleCommander(), bestCommands = best->IsVehicleCommander();
    if (commands != bestCommands) {
      if (commands) best = candidate;
      continue;
    }
    if (candidate->GetRank() != best->GetRank()) {
      if (candidate->GetRank() > best->GetRank()) best = candidate;
      continue;
    }
    if (candidate->GetExperience() > best->GetExperience()) best = candidate;
  }
  _whoAmI = best;
  return best;
}

// ---- commands ----

bool AISubgroup::HasCommand(int message) const {
  for (int i = 0; i < StackSize(); ++i)
    if (GetTask(i)->_message == message) return true;
  return false;
}

Command *AISubgroup::FindCommandOfContext(int context) const {
  for (int i = 0; i < StackSize(); ++i)
    if (GetTask(i)->_context == context) return GetTask(i);
  return nullptr;
}

void AISubgroup::ReceiveCommand(const Command &command) {
  AISubgroupContext context = MakeContext();
  // The height shows whether the push was accepted: from 2 to 3 it was, while a refused "NO CMD"
  // leaves 2 and the map is told nothing.
  const int before = StackSize();
  PushTask(command, context);
  // A command taken on: the open main map shows it as received by this
  // subgroup.
  if (StackSize() > before) MapUpdateCommandState(command._id, CSReceived, this);
}

void AISubgroup::DeleteCommand(Command *command) {
  AISubgroupContext context = MakeContext();
  RemoveTask(command, context);
}

void AISubgroup::ClearCommands() {
  AISubgroupContext context = MakeContext();
  ClearTasks(&context);
}

template <class Test> void AISubgroup::DropAutoCommands(Test &&test) {
  // The commands are collected first because DeleteCommand changes the stack being walked. The
  // counted references keep each one alive until its turn.
  std::vector<Ref<Command>> dropped;
  for (int i = 0; i < StackSize(); ++i) {
    Command *command = GetTask(i);
    if (command->IsAutoContext() && test(*command)) dropped.push_back(command);
  }
  // From the top down, so each removal of a top enters the next one once.
  for (auto it = dropped.rbegin(); it != dropped.rend(); ++it) DeleteCommand(*it);
}

void AISubgroup::DropAutoGetIn() {
  DropAutoCommands([](const Command &command) { return command._message == Command::GetIn; });
}

void AISubgroup::DropAutoAttacks(EntityAI *target) {
  DropAutoCommands([target](const Command &command) {
    if (command._message == Command::Hide) return true;
    const bool attack = command._message == Command::Attack || command._message == Command::AttackAndFire;
    // An attack whose own target is gone links to null, which differs from any given target, so it
    // is dropped too.
    return attack && (!target || command._target.GetLink() != target);
  });
}

// The counted reference keeps the removed command alive until Think has read which subgroup it
// returns to. Removals outside Think are noted here as well.
void AISubgroup::OnTaskRemoved(Command *command) { _lastRemoved = command; }

void AISubgroup::ReceiveAnswer(AIUnit *unit, int answer) {
  if (!unit) return;
  AIGroup *group = unit->GetGroup();
  // Any other answer only concerns the group's report state, so without a group it has no effect.
  if (answer != AnswerDestroyed) {
    if (group) group->ReceiveAnswerState(unit, answer);
    return;
  }
  if (group) group->RemoveUnit(unit);
  else RemoveUnit(unit);
}

bool AISubgroup::Think() {
  if (!IsLocal()) return false;
  Ref<AISubgroup> keep(this);
  // A command removed earlier, for instance by DeleteCommand, must not be taken for one that ended
  // in this step.
  _lastRemoved = nullptr;
  AISubgroupContext context = MakeContext();
  if (!AbstractAIMachine::Think(context)) return false;
  Ref<Command> popped = _lastRemoved;
  // The member is emptied before the join, so it does not hold the finished command until the next
  // step; the local reference keeps it for the lines below.
  _lastRemoved = nullptr;
  // While other commands wait on the stack, the subgroup stays apart and carries on with them. The
  // tests of the target repeat those of JoinTo, which would otherwise log a report for an ordinary
  // case.
  if (StackSize() == 0 && popped) {
    AISubgroup *target = popped->_joinToSubgroup.GetLink();
    if (target && target != this && _group && target->GetGroup() == _group) JoinTo(target);
  }
  return true;
}

// The check goes on after a first problem, so each one is reported. Links to units that are gone
// do not count as problems.
bool AISubgroup::AssertValid() const {
  bool valid = true;
  for (int i = 0; i < _units.Size(); ++i) {
    const AIUnit *unit = _units[i].GetLink();
    if (unit && unit->GetSubgroup() != this) {
      LogReportLine(" - unit from another subgroup");
      valid = false;
    }
  }
  if (Leader() && !HasUnit(Leader())) {
    LogReportLine(" - leader not in subgroup");
    valid = false;
  }
  return valid;
}

// ---- archive ----

namespace {

// A loaded value outside its range takes the fallback.
void SubgroupValueInRange(ParamArchive &ar, const char *name, int &value, int first, int last, int fallback) {
  // Saving and the second pass leave the value alone. A loaded speed of 7 lies outside 1 to 3 and
  // becomes SpeedNormal, 2.
  if (!ar.IsLoading() || ar.GetPass() != 1 || (value >= first && value <= last)) return;
  const RString context = ar.GetEntry() ? ar.GetEntry()->GetContext(name) : RString(name);
  LogReportLine("%s: Value %d out of range, %d used", context.Data(), value, fallback);
  value = fallback;
}

} // namespace

LSError AISubgroup::Serialize(ParamArchive &ar) {
  PAR_CHECK(SerializeMachine(ar));
  PAR_CHECK(ar.SerializeRefs("Units", _units, 1));
  PAR_CHECK(ar.SerializeRef("Leader", _whoAmI, 1));
  PAR_CHECK(ar.SerializeEnum("formation", _formation, 1, FormationNames, int32_t(FormLine)));
  SubgroupValueInRange(ar, "formation", _formation, FormColumn, FormFile, FormLine);
  PAR_CHECK(ar.SerializeEnum("speed", _speedMode, 1, SpeedModeNames, int32_t(SpeedNormal)));
  SubgroupValueInRange(ar, "speed", _speedMode, SpeedLimited, SpeedFull, SpeedNormal);
  PAR_CHECK(::Serialize(ar, "direction", _direction, 1, Vector3P(0, 0, 1)));
  PAR_CHECK(ar.SerializeTime("directionTime", _directionTime, 1, Time()));
  PAR_CHECK(SerializeNetworkId(ar));
  if (ar.IsLoading() && ar.GetPass() == 2) {
    // Links that name nothing, and repeated units, are dropped; each unit
    // points back.
    for (int i = _units.Size() - 1; i >= 0; --i) {
      // Going from the end, a deletion moves only entries already checked. Of a repeated unit the
      // first entry stays: A, B, A becomes A, B.
      AIUnit *unit = _units[i].GetLink();
      bool repeated = false;
      for (int j = 0; j < i && !repeated; ++j) repeated = _units[j].GetLink() == unit;
      if (!unit || repeated) _units.Delete(i);
    }
    // No test for null is needed, as the loop above has removed the empty links.
    for (int i = 0; i < _units.Size(); ++i) _units[i]->SetSubgroup(this);
    // The subgroup is then without a leader until SelectLeader runs.
    if (Leader() && !HasUnit(Leader())) _whoAmI = nullptr;
  }
  return LSOK;
}

// The reference is a position, so it finds the same subgroup only if the group lists its subgroups
// in the same order after loading. Without a group it holds TSideUnknown, 0 and -1.
LSError AISubgroup::SaveRef(ParamArchive &ar) {
  const AICenter *center = _group ? _group->GetCenter() : nullptr;
  int32_t side = center ? center->GetSide() : TSideUnknown;
  int32_t idGroup = _group ? _group->ID() : 0;
  int32_t index = _group ? _group->FindSubgroup(this) : -1;
  PAR_CHECK(ar.Serialize("side", side, 1));
  PAR_CHECK(ar.Serialize("idGroup", idGroup, 1));
  PAR_CHECK(ar.Serialize("index", index, 1));
  return LSOK;
}

AISubgroup *AISubgroup::LoadRef(ParamArchive &ar) {
  // The reference's values are plain values, read as in the first pass.
  const int32_t pass = ar.GetPass();
  // The caller's pass is put back before any return, so the rest of its loading is not disturbed.
  ar.SetPass(1);
  int32_t side = -1, idGroup = 0, index = -1;
  const bool read = ar.Serialize("side", side, 1) == LSOK &&
                    ar.Serialize("idGroup", idGroup, 1) == LSOK && ar.Serialize("index", index, 1) == LSOK;
  ar.SetPass(pass);
  if (!read || !GWorld) return nullptr;
  // The centre and its group must already hold their subgroups at this point; a step that finds
  // nothing ends in null.
  const AICenter *center = GWorld->GetCenter(side);
  const AIGroup *group = center ? center->GetGroup(idGroup) : nullptr;
  return group ? group->GetSubgroup(index) : nullptr;
}
