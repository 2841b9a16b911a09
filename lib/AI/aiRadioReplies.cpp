// What units say back to their group: the repeat and where-are-you
// requests with their answers, the acknowledgement of an order, the report
// of a destroyed target, the notice of what a unit was told to do, the
// gunner's fire status, the report of a lost comrade and the call back into
// formation.
#include "lib/AI/aiRadioOrders.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// A leader that cannot answer where it is gets missed this soon (ms).
constexpr int32_t LeaderMissedAfterMs = 10000;
// A confirmation from a unit no longer living has it looked for this soon.
constexpr int32_t ConfirmMissedAfterMs = 5000;
constexpr int ReportPositionAnswer = 4;

} // namespace

void RadioMessageRepeatCommand::OnTransmitted(int channelKind) {
  AIBrain *from = _from.GetLink();
  AIGroup *group = _to.GetLink();
  AISubgroup *subgroup = from ? from->GetSubgroup() : nullptr;
  if (!group || !group->Leader() || !subgroup) return;
  const Command *command = subgroup->GetCommand();
  if (!command) return;
  AutoArray<LLink<AIUnit>> units;
  subgroup->GetUnits(units);
  // A copy: a later change of the subgroup's commands leaves the repeat as
  // it was asked for.
  if (RadioChannel *channel = group->GetOrderChannel())
    channel->Transmit(new RadioMessageCommand(group, units, *command, false, true));
}

void RadioMessageWhereAreYou::OnTransmitted(int channelKind) {
  AIGroup *group = _to.GetLink();
  AIBrain *leader = group ? group->Leader() : nullptr;
  if (!leader || leader->IsAnyPlayer()) return;
  if (leader->IsAlive()) {
    if (AIUnit *unit = leader->GetUnit()) unit->SendAnswer(ReportPositionAnswer);
    return;
  }
  group->SetReportDeadline(leader, Time(Glob().time + LeaderMissedAfterMs));
}

RString RadioMessageObjectDestroyed::PrepareSentence(RadioSentence &sentence) const {
  AIBrain *from = _from.GetLink();
  if (!_to.GetLink() || !NoteUnitAlive(from)) return RString();
  _playerMsg = GWorld && GWorld->GetCameraOnBrain() == from;
  sentence.AddUnit(from);
  if (!_vehicleType) return RString("SentObjectDestroyedUnknown");
  sentence.AddTypeWords(_vehicleType.GetRef());
  return RString("SentObjectDestroyed");
}

RString RadioMessageCommandConfirm::PrepareSentence(RadioSentence &sentence) const {
  AIBrain *from = _from.GetLink();
  if (!from || !from->IsAlive()) return RString();
  _playerMsg = GWorld && GWorld->GetCameraOnBrain() == from;
  sentence.AddUnit(from);
  switch (_command._message) {
  case Command::Attack:
  case Command::AttackAndFire: return RString("SentConfirmAttack");
  case Command::Move: return RString("SentConfirmMove");
  default: return RString("SentConfirmOther");
  }
}

void RadioMessageCommandConfirm::OnTransmitted(int channelKind) {
  AIBrain *from = _from.GetLink();
  if (NoteUnitAlive(from)) return;
  if (AIGroup *group = from ? from->GetGroup() : nullptr)
    group->SetReportDeadline(from, Time(Glob().time + ConfirmMissedAfterMs));
}

RString RadioMessageNotifyCommand::PrepareSentence(RadioSentence &sentence) const {
  AIBrain *from = GetSender();
  if (!NoteUnitAlive(from) || !_from.GetLink()) return RString();
  sentence.AddUnitList(UnitBrains(_to), false, false);
  AIBrain *camera = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  _playerMsg = camera && RadioMessageGroupOrder::IsRecipient(camera->GetUnit());
  EntityAI *object = _command._target.GetLink();
  switch (_command._message) {
  case Command::Attack:
  case Command::AttackAndFire: {
    const Target *target = _command._targetE.GetLink();
    if (!target && object) target = from->FindActiveTarget(object);
    sentence.AddTypeWords(target ? target->GetType() : nullptr);
    const AISubgroup *subgroup = from->GetSubgroup();
    if (subgroup && subgroup->NUnits() > 1) {
      sentence.AddSubgroupUnits(subgroup, false, false);
      return RString("SentNotifyAttackSubgroup");
    }
    return RString("SentNotifyAttack");
  }
  case Command::Support:
    if (!object) return RString();
    sentence.AddTypeWords(object->GetAIType());
    return RString("SentNotifySupport");
  default: return RString();
  }
}

RString RadioMessageFireStatus::PrepareSentence(RadioSentence &sentence) const {
  AIBrain *from = _from.GetLink();
  if (!from) return RString();
  _playerMsg = GWorld && GWorld->GetCameraOnBrain() == from;
  return RString(_answer ? "SentFireReady" : "SentFireNegative");
}

RString RadioMessageUnitKilled::PrepareSentence(RadioSentence &sentence) const {
  AIBrain *from = _from.GetLink();
  AIBrain *who = _who.GetLink();
  if (!from || !who || !from->IsAlive()) return RString();
  _playerMsg = GWorld && GWorld->GetCameraOnBrain() == from;
  sentence.AddUnit(who);
  sentence.AddUnit(from);
  return RString("SentUnitKilled");
}

void RadioMessageUnitKilled::OnTransmitted(int channelKind) {
  AIBrain *who = _who.GetLink();
  if (!NoteUnitAlive(_from.GetLink()) || !who || !who->GetGroup()) return;
  if (who->GetLifeState() == LifeDead) {
    if (AISubgroup *subgroup = who->GetSubgroup()) subgroup->ReceiveAnswer(who->GetUnit(), AI::AnswerDestroyed);
    return;
  }
  if (!(who->IsAnyPlayer() && who->IsAlive())) who->GetGroup()->SetReportedDown(who, true);
  if (who->IsAlive())
    if (AIUnit *unit = who->GetUnit()) unit->ReportStatus();
}

RadioMessageReturnToFormation::RadioMessageReturnToFormation(AISubgroup *from, AIUnit *to)
    : _from(from), _leader(from ? from->Leader() : nullptr), _to(to) {}

AIBrain *RadioMessageReturnToFormation::GetSender() const {
  const AISubgroup *subgroup = _from.GetLink();
  if (AIUnit *leader = subgroup ? subgroup->Leader() : nullptr) return leader;
  return _leader.GetLink();
}

AIBrain *RadioMessageReturnToFormation::GetTo() const { return _to.GetLink(); }

RString RadioMessageReturnToFormation::PrepareSentence(RadioSentence &sentence) const {
  AIBrain *sender = GetSender();
  AIUnit *to = _to.GetLink();
  if (!sender || !to) return RString();
  _playerMsg = GWorld && GWorld->GetCameraOnBrain() == to;
  sentence.AddUnit(to);
  sentence.AddUnit(sender);
  return RString("SentReturnToFormation");
}
