// The effects of the group's orders when they are spoken, and the links
// they keep to their group and recipients.
#include "lib/AI/aiRadioOrders.hpp"

#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/World/glob.hpp"

RadioMessageGroupOrder::RadioMessageGroupOrder(AIGroup *group, const UnitList &to) : _from(group) {
  for (int i = 0; i < to.Size(); ++i)
    if (to[i]) _to.Add(to[i]);
}

AIBrain *RadioMessageGroupOrder::GetSender() const {
  const AIGroup *group = _from.GetLink();
  return group ? group->Leader() : nullptr;
}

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
      _to.Delete(i);
      return;
    }
}

// ---- command ----

RadioMessageCommand::RadioMessageCommand(AIGroup *group, const UnitList &to, const Command &command,
                                         bool toMainSubgroup, bool transmit)
    : RadioMessageGroupOrder(group, to), _command(command), _toMainSubgroup(toMainSubgroup), _transmit(transmit) {}

bool RadioMessageCommand::IsRecipient(const AIUnit *unit) const {
  if (!_toMainSubgroup) return RadioMessageGroupOrder::IsRecipient(unit);
  const AIGroup *group = _from.GetLink();
  return unit && group && unit->GetSubgroup() && unit->GetSubgroup() == group->GetMainSubgroup();
}

void RadioMessageCommand::RemoveRecipient(const AIUnit *unit) {
  if (!_toMainSubgroup) RadioMessageGroupOrder::RemoveRecipient(unit);
}

void RadioMessageCommand::OnTransmitted(int channelKind) {
  AIGroup *group = _from.GetLink();
  if (!_transmit || !group) return;
  const AIBrain *leader = group->Leader();
  if (!leader || !leader->IsAlive()) return;
  if (_toMainSubgroup) {
    if (AISubgroup *main = group->GetMainSubgroup()) main->ReceiveCommand(_command);
    return;
  }
  AIGroup::UnitList live;
  for (int i = 0; i < _to.Size(); ++i)
    if (_to[i] && _to[i]->IsAlive()) live.Add(_to[i]);
  if (live.Size() == 0) return;
  Command command = _command;
  group->IssueCommand(command, live);
}

// ---- standing orders ----

namespace {
template <class Apply> void RadioOrderEachLive(const AutoArray<LLink<AIUnit>> &to, Apply &&apply) {
  for (int i = 0; i < to.Size(); ++i)
    if (AIUnit *unit = to[i].GetLink(); unit && unit->IsAlive()) apply(unit);
}
} // namespace

void RadioMessageBehaviour::OnTransmitted(int channelKind) {
  if (!_from.GetLink()) return;
  RadioOrderEachLive(_to, [&](AIUnit *unit) { unit->SetCombatModeMajor(_behaviour); });
}

void RadioMessageOpenFire::OnTransmitted(int channelKind) {
  if (!_from.GetLink()) return;
  RadioOrderEachLive(_to, [&](AIUnit *unit) { unit->SetSemaphore(ApplyOpenFireState(unit->GetSemaphore(), _open)); });
}

void RadioMessageLooseFormation::OnTransmitted(int channelKind) {
  if (!_from.GetLink()) return;
  RadioOrderEachLive(_to,
                     [&](AIUnit *unit) { unit->SetSemaphore(ApplyLooseFormation(unit->GetSemaphore(), _loose)); });
}

void RadioMessageReportStatus::OnTransmitted(int channelKind) {
  AIGroup *group = _from.GetLink();
  if (!group) return;
  for (int i = 0; i < _to.Size(); ++i) {
    AIUnit *unit = _to[i].GetLink();
    if (!unit) continue;
    if (unit->IsAlive()) {
      group->SetHealthState(unit, 0);
      group->SetDammageState(unit, 0);
      group->SetFuelState(unit, 0);
      group->SetAmmoState(unit, 0);
    } else if (!group->IsReportedDown(unit)) {
      group->SetReportDeadline(unit, Time(Glob().time + 5000));
    }
  }
}

void RadioMessageTarget::OnTransmitted(int channelKind) {
  if (!_from.GetLink()) return;
  Target *target = _target.GetLink();
  RadioOrderEachLive(_to, [&](AIUnit *unit) {
    Target *current = unit->GetTargetAssigned();
    if (_fire) unit->SetTargetEnableFire(target ? target : current);
    if (_engage) unit->SetEngageTarget(target ? target : current);
    if (target) unit->AssignTarget(target);
    else if (_cancelTarget) unit->AssignTarget(nullptr);
  });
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
  if (AISubgroup *subgroup = _to.GetLink()) subgroup->SetFormation(_formation);
}

AIBrain *RadioMessageNotifyCommand::GetSender() const { return _to.Size() > 0 ? _to[0].GetLink() : nullptr; }
