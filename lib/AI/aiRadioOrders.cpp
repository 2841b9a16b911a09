// The effects of the group's orders when they are spoken, and the links
// they keep to their group and recipients.
#include "lib/AI/aiRadioOrders.hpp"

#include "lib/AI/radioSentence.hpp"

#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/glob.hpp"

// A dead link becomes a null entry instead of being dropped, so indexes match those of the source
// list.
AutoArray<LLink<AIBrain>> UnitBrains(const AutoArray<LLink<AIUnit>> &units) {
  AutoArray<LLink<AIBrain>> brains;
  for (int i = 0; i < units.Size(); ++i) brains.Add(LLink<AIBrain>(units[i].GetLink()));
  return brains;
}

// Dead links are passed over, and an empty list has no living unit.
bool HasLiveUnit(const AutoArray<LLink<AIUnit>> &units) {
  for (int i = 0; i < units.Size(); ++i)
    if (units[i] && units[i]->IsAlive()) return true;
  return false;
}

bool CommandHasObject(const Command &command) {
  switch (command._message) {
  case Command::Attack:
  case Command::Fire:
  // Either is enough, as the sentence takes the record first and falls back to the object.
  case Command::AttackAndFire: return command._target || command._targetE;
  case Command::Heal:
  case Command::Repair:
  case Command::Refuel:
  case Command::Rearm:
  case Command::Support:
  case Command::GetIn:
  case Command::HealSoldier: return bool(command._target);
  // Values outside the enumeration pass as well, which lets PrepareSentence reach its own range
  // check and report them.
  default: return true;
  }
}

// Goes through the overload for brains, so both forms choose the same units. Dead links in its
// result are dropped here.
AutoArray<LLink<AIUnit>> BuildAddressedUnits(const AutoArray<LLink<AIUnit>> &units, bool vehicle) {
  const AutoArray<LLink<AIBrain>> addressed = BuildAddressedUnits(UnitBrains(units), vehicle);
  AutoArray<LLink<AIUnit>> list;
  for (int i = 0; i < addressed.Size(); ++i)
    if (AIBrain *brain = addressed[i].GetLink()) list.Add(LLink<AIUnit>(brain->GetUnit()));
  return list;
}

void TurnWeaponsToTarget(AIBrain *unit, Target *target) {
  if (!unit || !target) return;
  EntityAIFull *entity = CastToEntityAIFull(unit->GetVehicle());
  if (!entity) return;
  TurretContext context;
  // A person on foot is looked up as the gunner of their own weapons, while in a vehicle the
  // primary gunner's turret is taken, whichever seat the unit has.
  const bool found = unit->IsInVehicle() ? entity->FindPrimaryGunnerTurret(context)
                                         : entity->FindTurretByGunner(unit->GetPerson(), context);
  if (!found || !context._weapons) return;
  entity->AimWeaponAtTarget(context, context._weapons->GetCurrentWeapon(), target);
}

// Dead links are left out at the start, but a unit may vanish later, so readers still have to test
// each link.
RadioMessageGroupOrder::RadioMessageGroupOrder(AIGroup *group, const UnitList &to) : _from(group) {
  for (int i = 0; i < to.Size(); ++i)
    if (to[i]) _to.Add(to[i]);
}

AIBrain *RadioMessageGroupOrder::GetSender() const {
  const AIGroup *group = _from.GetLink();
  return group ? group->Leader() : nullptr;
}

// The test of the unit keeps null from matching a link that has died.
bool RadioMessageGroupOrder::IsRecipient(const AIUnit *unit) const {
  for (int i = 0; i < _to.Size(); ++i)
    if (unit && _to[i].GetLink() == unit) return true;
  return false;
}

void RadioMessageGroupOrder::AddRecipient(AIUnit *unit) {
  if (unit && !IsRecipient(unit)) _to.Add(LLink<AIUnit>(unit));
}

void RadioMessageGroupOrder::RemoveRecipient(const AIUnit *unit) {
  for (int i = 0; i < _to.Size(); ++i)
    if (_to[i].GetLink() == unit) {
      // The loop ends with the deletion, so the index is not used on the changed list.
      _to.Delete(i);
      return;
    }
}

// ---- command ----

RadioMessageCommand::RadioMessageCommand(AIGroup *group, const UnitList &to, const Command &command,
                                         bool toMainSubgroup, bool transmit)
    : RadioMessageMoveValues(group, to), _command(command), _toMainSubgroup(toMainSubgroup), _transmit(transmit) {}

bool RadioMessageCommand::IsRecipient(const AIUnit *unit) const {
  if (!_toMainSubgroup) return RadioMessageGroupOrder::IsRecipient(unit);
  const AIGroup *group = _from.GetLink();
  // Membership is read at the time of asking, so a unit that has since joined the main subgroup is
  // addressed too. Without the test of the unit's subgroup, a unit with none would match a group
  // with no main subgroup.
  return unit && group && unit->GetSubgroup() && unit->GetSubgroup() == group->GetMainSubgroup();
}

void RadioMessageCommand::RemoveRecipient(const AIUnit *unit) {
  // An order to the main subgroup goes by membership and not by the list, so there is no entry to
  // take out.
  if (!_toMainSubgroup) RadioMessageGroupOrder::RemoveRecipient(unit);
}

// ---- formation ----

RadioMessageFormation::RadioMessageFormation(AIGroup *group, AISubgroup *subgroup, int formation)
    : _from(group), _to(subgroup), _formation(formation) {}

AIBrain *RadioMessageFormation::GetSender() const {
  const AIGroup *group = _from.GetLink();
  return group ? group->Leader() : nullptr;
}

void RadioMessageFormation::OnTransmitted(int channelKind) {
  if (!_from.GetLink()) return;
  if (AISubgroup *subgroup = _to.GetLink()) subgroup->SetFormation(FormationOrLine(_formation));
}

// Only the first entry is looked at: if its link has died there is no sender, even when later
// units live.
AIBrain *RadioMessageNotifyCommand::GetSender() const { return _to.Size() > 0 ? _to[0].GetLink() : nullptr; }
