// What units say back to their group: the repeat and where-are-you
// requests with their answers, the acknowledgement of an order, the report
// of a destroyed target, the notice of what a unit was told to do, the
// gunner's fire status, the report of a lost comrade and the call back into
// formation.
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiRadioOrders.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/mapGrid.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// A leader that cannot answer where it is gets missed this soon (ms).
constexpr int32_t LeaderMissedAfterMs = 10000;
// A confirmation from a unit no longer living has it looked for this soon.
constexpr int32_t ConfirmMissedAfterMs = 5000;
// Shared by the where-are-you reply and the answer code below, so asking for a position and
// recognising the answer cannot drift apart.
constexpr int ReportPositionAnswer = AI::AnswerReportPosition;

// The world's map display shows where the unit reported itself.
void ReplyMarkReportedPosition(const AIBrain &unit) {
  // Both casts and pointers may come out null: with no world, no map, or a map of another type,
  // the mark is simply skipped.
  auto *map = GWorld ? dynamic_cast<DisplayMap *>(GWorld->_map.GetRef()) : nullptr;
  const Object *vehicle = unit.GetVehicle();
  if (map && vehicle) map->MarkReportedPosition(vehicle->GetPosition());
}

// The in-game interface stamps a unit's notice to the player.
void ReplyNoteUnitNotice() {
  // Does nothing when there is no world or its interface is not an InGameUI.
  if (auto *ui = GWorld ? dynamic_cast<InGameUI *>(GWorld->GetInGameUI()) : nullptr) ui->NoteUnitNotice();
}

// Whether the unit leads the group of the player's unit.
bool ReplyLeadsPlayersGroup(const AIBrain &unit) {
  // Walks from the real player to its brain and then to its group. A gap anywhere in that chain
  // gives false, so callers need no null checks of their own. The test compares identity, so it
  // also holds when the player's own brain is the leader.
  const EntityAI *player = GWorld ? CastToEntityAI(GWorld->GetRealPlayer()) : nullptr;
  const AIBrain *brain = player ? player->GetBrain() : nullptr;
  const AIGroup *group = brain ? brain->GetGroup() : nullptr;
  return group && group->Leader() == &unit;
}

namespace AnswerSource {
// Source position of the checks of the answers.
constexpr const char *File = "lib/AI/aiRadio";
// These are fixed values handed to FailedCheck together with File. They do not follow the line
// numbers of this file, so editing code here leaves them unchanged.
constexpr int CategoryLine = 3120;
constexpr int SentenceLine = 3151;
constexpr int SubgroupLine = 3263;
constexpr int PlayerLine = 3198;
} // namespace AnswerSource

// One row serves both the unit and the subgroup answers. A null sentence means the row is there
// for its category: the subgroup message picks its own sentences, and the semaphore report is
// silent.
struct UnitAnswerRow {
  int answer;
  const char *sentence;
  const char *category;
};
// The unit answers: what is said (nothing for null) and the category.
constexpr UnitAnswerRow UnitAnswerRows[] = {
    {AI::AnswerHealthCritical, "SentHealthCritical", "CriticalReport"},
    {AI::AnswerDammageCritical, "SentDammageCritical", "CriticalReport"},
    {AI::AnswerFuelCritical, "SentFuelCritical", "PriorityReport"},
    {AI::AnswerReportPosition, "SentReportPosition", "Report"},
    {AI::AnswerReportSemaphore, nullptr, "Report"},
    {AI::AnswerAmmoCritical, "SentAmmoCritical", "PriorityReport"},
    {AI::AnswerFuelLow, "SentFuelLow", "Report"},
    {AI::AnswerAmmoLow, "SentAmmoLow", "Report"},
    {AI::AnswerIsLeader, "SentIsLeader", "PriorityReport"},
    {AI::AnswerCommandCompleted, nullptr, "Completition"},
    {AI::AnswerCommandFailed, nullptr, "Failure"},
    {AI::AnswerSubgroupUnreachable, "SentDestinationUnreacheable", "Failure"},
};

// Gives null for an answer without a row, AnswerDestroyed for example, so the caller has to test
// the result before using it.
const UnitAnswerRow *FindAnswerRow(int answer) {
  for (const UnitAnswerRow &row : UnitAnswerRows)
    if (row.answer == answer) return &row;
  return nullptr;
}

// Used by the unit and the subgroup answers alike, which is why completed and failed commands have
// rows in the table. An answer without a row fails the check but still gets the category
// "Default", so the message is never left without one.
RString AnswerCategory(int answer) {
  const UnitAnswerRow *row = FindAnswerRow(answer);
  if (!row) {
    FailedCheck(AnswerSource::File, AnswerSource::CategoryLine, "Answer");
    return RString("Default");
  }
  return RString(row->category);
}

} // namespace

// Answers the request by sending the current command of the asker's subgroup over the group's
// order channel again. Nothing is sent if the group has no leader, or the asker has no subgroup or
// no command.
void RadioMessageRepeatCommand::OnTransmitted(int channelKind) {
  AIBrain *from = _from.GetLink();
  AIGroup *group = _to.GetLink();
  AISubgroup *subgroup = from ? from->GetSubgroup() : nullptr;
  if (!group || !group->Leader() || !subgroup) return;
  const Command *command = subgroup->GetCommand();
  if (!command) return;
  // The list takes the units of the whole subgroup, so the repeat is addressed to them all and not
  // just to the one who asked.
  AutoArray<LLink<AIUnit>> units;
  subgroup->GetUnits(units);
  // A copy: a later change of the subgroup's commands leaves the repeat as
  // it was asked for.
  if (RadioChannel *channel = group->GetOrderChannel())
    channel->Transmit(new RadioMessageCommand(group, units, *command, false, true));
}

// A player who leads the group is left to answer in person. A living leader run by the AI answers
// with its position at once, through RadioMessageUnitAnswer's kind of answer.
void RadioMessageWhereAreYou::OnTransmitted(int channelKind) {
  AIGroup *group = _to.GetLink();
  AIBrain *leader = group ? group->Leader() : nullptr;
  if (!leader || leader->IsAnyPlayer()) return;
  if (leader->IsAlive()) {
    if (AIUnit *unit = leader->GetUnit()) unit->SendAnswer(ReportPositionAnswer);
    return;
  }
  // Reached only when the leader is not alive. At time 60000 the deadline becomes 70000, so the
  // silence is noticed after a delay and not at the moment of asking.
  group->SetReportDeadline(leader, Time(Glob().time + LeaderMissedAfterMs));
}

// An empty result means nothing is said. The words go in before the sentence is chosen: the
// speaker first, then the type of the target if it is known.
RString RadioMessageObjectDestroyed::PrepareSentence(RadioSentence &sentence) const {
  AIBrain *from = _from.GetLink();
  if (!_to.GetLink() || !NoteUnitAlive(from)) return RString();
  _playerMsg = GWorld && GWorld->GetCameraOnBrain() == from;
  sentence.AddUnit(from);
  // Without a type there are no type words to add, so a sentence that needs the speaker alone is
  // used.
  if (!_vehicleType) return RString("SentObjectDestroyedUnknown");
  sentence.AddTypeWords(_vehicleType.GetRef());
  return RString("SentObjectDestroyed");
}

// The command kind alone picks the sentence. Both attack kinds share one, and whatever is neither
// attack nor move gets the general confirmation.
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

// A living sender needs nothing more here. One that died before its confirmation got through is
// given a report deadline, half as long as the one for a silent leader.
void RadioMessageCommandConfirm::OnTransmitted(int channelKind) {
  AIBrain *from = _from.GetLink();
  if (NoteUnitAlive(from)) return;
  if (AIGroup *group = from ? from->GetGroup() : nullptr)
    group->SetReportDeadline(from, Time(Glob().time + ConfirmMissedAfterMs));
}

// Words are added in a fixed order: the units told, the type of the target, then the sender's own
// subgroup if it is named. Only attack and support orders are spoken; other kinds return an empty
// name, although the unit list has been added by then.
RString RadioMessageNotifyCommand::PrepareSentence(RadioSentence &sentence) const {
  AIBrain *from = GetSender();
  if (!NoteUnitAlive(from) || !_from.GetLink()) return RString();
  sentence.AddUnitList(UnitBrains(_to), false, false);
  AIBrain *camera = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  // Here the message counts as the player's when the camera unit is among those told, whereas the
  // reports above compare the camera with the speaker.
  _playerMsg = camera && RadioMessageGroupOrder::IsRecipient(camera->GetUnit());
  EntityAI *object = _command._target.GetLink();
  switch (_command._message) {
  case Command::Attack:
  case Command::AttackAndFire: {
    const Target *target = _command._targetE.GetLink();
    // The target recorded in the command comes first. Failing that, the sender's active targets
    // are searched for the object, and if this finds nothing either, null is passed as the type.
    if (!target && object) target = from->FindActiveTarget(object);
    sentence.AddTypeWords(target ? target->GetType() : nullptr);
    const AISubgroup *subgroup = from->GetSubgroup();
    // A sender on its own uses the plain sentence. With three units in the subgroup, for instance,
    // its units are added as well and the subgroup sentence is used.
    if (subgroup && subgroup->NUnits() > 1) {
      sentence.AddSubgroupUnits(subgroup, false, false);
      return RString("SentNotifyAttackSubgroup");
    }
    return RString("SentNotifyAttack");
  }
  case Command::Support:
    // The type words are read from the object itself, so support without one cannot be announced.
    if (!object) return RString();
    sentence.AddTypeWords(object->GetAIType());
    return RString("SentNotifySupport");
  default: return RString();
  }
}

// No words are added to the sentence; _answer alone decides between ready and negative.
RString RadioMessageFireStatus::PrepareSentence(RadioSentence &sentence) const {
  AIBrain *from = _from.GetLink();
  if (!from) return RString();
  _playerMsg = GWorld && GWorld->GetCameraOnBrain() == from;
  return RString(_answer ? "SentFireReady" : "SentFireNegative");
}

// The lost comrade is added before the speaker. The speaker must be alive, while the comrade's own
// state is not looked at until OnTransmitted.
RString RadioMessageUnitKilled::PrepareSentence(RadioSentence &sentence) const {
  AIBrain *from = _from.GetLink();
  AIBrain *who = _who.GetLink();
  if (!from || !who || !from->IsAlive()) return RString();
  _playerMsg = GWorld && GWorld->GetCameraOnBrain() == from;
  sentence.AddUnit(who);
  sentence.AddUnit(from);
  return RString("SentUnitKilled");
}

// Sorts out what the report means for the group by the state of the comrade at the time it is
// transmitted, which may differ from what the speaker believed.
void RadioMessageUnitKilled::OnTransmitted(int channelKind) {
  AIBrain *who = _who.GetLink();
  if (!NoteUnitAlive(_from.GetLink()) || !who || !who->GetGroup()) return;
  // A confirmed death goes to the comrade's subgroup as AnswerDestroyed, and none of the steps for
  // a merely suspected loss apply.
  if (who->GetLifeState() == LifeDead) {
    if (AISubgroup *subgroup = who->GetSubgroup()) subgroup->ReceiveAnswer(who->GetUnit(), AI::AnswerDestroyed);
    return;
  }
  // A living player is not marked as down. A living AI unit is marked first and then asked for its
  // status, in that order; a unit neither living nor LifeDead is marked and nothing more.
  if (!(who->IsAnyPlayer() && who->IsAlive())) who->GetGroup()->SetReportedDown(who, true);
  if (who->IsAlive())
    if (AIUnit *unit = who->GetUnit()) unit->ReportStatus();
}

// The leader of the moment is kept beside the subgroup, so the message still has a sender if the
// subgroup later goes away or loses its leader.
RadioMessageReturnToFormation::RadioMessageReturnToFormation(AISubgroup *from, AIUnit *to)
    : _from(from), _leader(from ? from->Leader() : nullptr), _to(to) {}

// The subgroup's present leader wins over the stored one, so a change of leader before
// transmission changes the speaker too.
AIBrain *RadioMessageReturnToFormation::GetSender() const {
  const AISubgroup *subgroup = _from.GetLink();
  if (AIUnit *leader = subgroup ? subgroup->Leader() : nullptr) return leader;
  return _leader.GetLink();
}

AIBrain *RadioMessageReturnToFormation::GetTo() const { return _to.GetLink(); }

// The unit called is added before the caller, and the message counts as the player's when the
// camera is on the unit called, not on the speaker.
RString RadioMessageReturnToFormation::PrepareSentence(RadioSentence &sentence) const {
  AIBrain *sender = GetSender();
  AIUnit *to = _to.GetLink();
  if (!sender || !to) return RString();
  _playerMsg = GWorld && GWorld->GetCameraOnBrain() == to;
  sentence.AddUnit(to);
  sentence.AddUnit(sender);
  return RString("SentReturnToFormation");
}

// Touches the interface alone, and only if the camera is on the unit called. No movement order is
// given here.
void RadioMessageReturnToFormation::OnTransmitted(int channelKind) {
  if (GetSender() && _to.GetLink() && GWorld && GWorld->GetCameraOnBrain() == _to.GetLink()) ReplyNoteUnitNotice();
}

// ---- answers ----

RString RadioMessageUnitAnswer::GetCategory() const { return AnswerCategory(_answer); }

AIBrain *RadioMessageUnitAnswer::GetSender() const { return _from.GetLink(); }

// Looks up the sentence in the answer table and adds the grid position for a position report. A
// sender who is dead or gone says nothing.
RString RadioMessageUnitAnswer::PrepareSentence(RadioSentence &sentence) const {
  AIUnit *from = _from.GetLink();
  if (!from || !_to.GetLink() || !from->IsAlive()) return RString();
  _playerMsg = GWorld && GWorld->GetCameraOnBrain() == from;
  sentence.AddUnit(from);
  const UnitAnswerRow *row = FindAnswerRow(_answer);
  // The semaphore report may lack a sentence and stays silent without failing the check. Other
  // answers with a null sentence, such as a completed command, do not belong in a unit answer and
  // fail it.
  if (!row || (!row->sentence && _answer != AI::AnswerReportSemaphore)) {
    FailedCheck(AnswerSource::File, AnswerSource::SentenceLine, "Answer");
    return RString();
  }
  if (_answer == ReportPositionAnswer) {
    // A unit without a vehicle object reports the grid of the map origin.
    const Object *vehicle = from->GetVehicle();
    sentence.AddText(PositionToGrid(vehicle ? vehicle->GetPosition() : Vector3P(0, 0, 0)));
  }
  return row->sentence ? RString(row->sentence) : RString();
}

// Delivers the answer where the subgroup is local, and otherwise passes it over the network to be
// received there.
void RadioMessageUnitAnswer::OnTransmitted(int channelKind) {
  AIUnit *from = _from.GetLink();
  AISubgroup *subgroup = _to.GetLink();
  // The unit's report-before time stays as it was: the report cycle only
  // misses units that have not answered.
  if (!subgroup || !NoteUnitAlive(from)) return;
  if (subgroup->IsLocal()) {
    subgroup->ReceiveAnswer(from, _answer);
    const AIGroup *group = from->GetGroup();
    // The map is marked just for groups led by a player. The notice below has its own condition:
    // the speaker must lead the group of the real player.
    if (_answer == ReportPositionAnswer && group && group->IsPlayerLed()) ReplyMarkReportedPosition(*from);
    if ((_answer == ReportPositionAnswer || _answer == AI::AnswerIsLeader) && ReplyLeadsPlayersGroup(*from))
      ReplyNoteUnitNotice();
    return;
  }
  // For a subgroup that is not local, only a player's unit is expected to answer from here. An AI
  // unit fails the check and its answer is dropped, not forwarded.
  if (!from->IsAnyPlayer()) {
    FailedCheck(AnswerSource::File, AnswerSource::PlayerLine, "_from->IsAnyPlayer()");
    return;
  }
  NetworkManager::GetInstance().AskForReceiveUnitAnswer(from, subgroup, _answer);
}

// A leader passed in is remembered as forced and speaks ahead of the subgroup's own. Without one,
// the current leader is stored as a fallback. The command is copied, and a null command becomes a
// default one, so _cmd can be read without a check.
RadioMessageSubgroupAnswer::RadioMessageSubgroupAnswer(AISubgroup *from, AIGroup *to, int answer,
                                                       const Command *command, bool display, AIUnit *leader)
    : _from(from), _leader(leader ? leader : (from ? from->Leader() : nullptr)), _to(to), _answer(answer),
      _cmd(command ? *command : Command()), _display(display), _forceLeader(leader != nullptr) {}

RString RadioMessageSubgroupAnswer::GetCategory() const { return AnswerCategory(_answer); }

// Tries the forced leader, then the subgroup's present leader, then the stored one. A forced
// leader whose link is gone therefore does not leave the message without a sender.
AIBrain *RadioMessageSubgroupAnswer::GetSender() const {
  if (_forceLeader && _leader.GetLink()) return _leader.GetLink();
  const AISubgroup *subgroup = _from.GetLink();
  if (AIUnit *leader = subgroup ? subgroup->Leader() : nullptr) return leader;
  return _leader.GetLink();
}

RString RadioMessageSubgroupAnswer::PrepareSentence(RadioSentence &sentence) const {
  // Hides the sentence only; OnTransmitted does not look at _display and still updates the group's
  // records.
  if (!_display) return RString();
  const AISubgroup *subgroup = _from.GetLink();
  // Unlike GetSender, this does not fall back on a stored leader that was not forced, so nothing
  // is said once the subgroup has no leader.
  AIBrain *speaker = _forceLeader && _leader.GetLink() ? _leader.GetLink() : (subgroup ? subgroup->Leader() : nullptr);
  if (!speaker || !speaker->IsAlive()) return RString();
  sentence.AddUnit(speaker);
  _playerMsg = GWorld && GWorld->GetCameraOnBrain() == speaker;
  switch (_answer) {
  case AI::AnswerCommandCompleted:
    // A completed attack is passed over in silence, while other completed commands are announced.
    if (_cmd._message == Command::Attack || _cmd._message == Command::AttackAndFire) return RString();
    return RString("SentCommandCompleted");
  case AI::AnswerCommandFailed: return RString("SentCommandFailed");
  case AI::AnswerSubgroupUnreachable: return RString("SentDestinationUnreacheable");
  default:
    FailedCheck(AnswerSource::File, AnswerSource::SubgroupLine, "Answer");
    return RString();
  }
}

// Updates what the group has on record about the leader's health, damage, fuel and ammunition
// after a command that deals with one of them. Other commands change nothing.
void RadioMessageSubgroupAnswer::OnTransmitted(int channelKind) {
  AIGroup *group = _to.GetLink();
  if (!group) return;
  const AISubgroup *subgroup = _from.GetLink();
  // The present leader comes first here, even when another was forced as the speaker; the stored
  // one serves if there is none.
  AIUnit *unit = subgroup && subgroup->Leader() ? subgroup->Leader() : _leader.GetLink();
  if (!unit || !NoteUnitAlive(unit)) return;
  int kind = _cmd._message;
  // An action command is translated into the command kind with the same effect, so both take the
  // same path below. Taking a magazine, for example, becomes Rearm and ends in SetAmmoState with
  // RSNormal.
  if (kind == Command::Action && _cmd._action) {
    switch (_cmd._action->GetType()) {
    case ATHeal: kind = Command::Heal; break;
    case ATRepair: kind = Command::Repair; break;
    case ATRefuel: kind = Command::Refuel; break;
    case ATRearm:
    case ATTakeWeapon:
    case ATTakeDropWeapon:
    case ATTakeMagazine:
    case ATTakeDropMagazine: kind = Command::Rearm; break;
    case ATHealSoldier: kind = Command::HealSoldier; break;
    case ATFirstAid: kind = Command::FirstAid; break;
    default: break;
    }
  }
  // Only the record of this one unit is reset, not those of the rest of its subgroup.
  switch (kind) {
  case Command::Heal:
  case Command::HealSoldier: group->SetHealthState(unit, RSNormal); break;
  case Command::Repair: group->SetDammageState(unit, RSNormal); break;
  case Command::Refuel: group->SetFuelState(unit, RSNormal); break;
  case Command::Rearm: group->SetAmmoState(unit, RSNormal); break;
  default: break;
  }
}
