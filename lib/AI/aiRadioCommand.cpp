// A spoken command and what it does: its category, the interface stamps,
// the vehicle orders the leader's own crew gets instead of unit commands,
// the command issued to the other addressed units and the confirmation;
// and the team and follow orders with their sentences.
#include "lib/AI/aiRadioCommand.hpp"

#include "El/Stringtable/stringtable.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportRadio.hpp"
#include "lib/World/world.hpp"

namespace {

// A null unit is never listed, even though a link in the list may itself read null.
bool RadioCmdListed(const AutoArray<LLink<AIUnit>> &list, const AIUnit *unit) {
  for (int i = 0; i < list.Size(); ++i)
    if (unit && list[i].GetLink() == unit) return true;
  return false;
}

// Every entry naming the unit leaves.
void RadioCmdRemoveAll(AutoArray<LLink<AIUnit>> &list, const AIUnit *unit) {
  // Without this test a null unit would match each link that reads null and delete those entries.
  if (!unit) return;
  // Runs backwards so that a deletion does not shift entries still to be looked at.
  for (int i = list.Size() - 1; i >= 0; --i)
    if (list[i].GetLink() == unit) list.Delete(i);
}

// Null at any step gives null, which RadioCmdListed and RadioCmdRemoveAll accept, so callers pass
// the result on untested.
AIUnit *RadioCmdUnitOf(const Person *person) {
  AIBrain *brain = person ? person->GetBrain() : nullptr;
  return brain ? brain->GetUnit() : nullptr;
}

// The gunners of the vehicle's turrets, nested ones too, in walk order.
struct RadioCmdTurretGunners : ITurretFunc {
  // Plain pointers, used only within the one RadioCmdLeaderCrew call that fills them.
  AutoArray<Person *> gunners;
  bool operator()(EntityAI *, const TurretContext &context) override {
    if (context._turret && context._gunner) gunners.Add(context._gunner);
    return false;
  }
};

// The crew of the leader's own vehicle take the command as vehicle orders
// and leave the addressed units (a copy: the message keeps its
// recipients).
void RadioCmdLeaderCrew(AIGroup *group, AIBrain *leader, const Command &command, AutoArray<LLink<AIUnit>> &units) {
  auto *vehicle = leader->IsInVehicle() ? dynamic_cast<Transport *>(leader->GetInVehicle()) : nullptr;
  // Unless the leader commands the vehicle he sits in, the list stays as it is and the crew are
  // commanded like other units.
  if (!vehicle || vehicle->GetCommanderBrain() != leader) return;
  RadioCmdTurretGunners turrets;
  vehicle->ForEachTurret(turrets);
  Person *driverPerson = vehicle->GetDriver();
  AIUnit *driver = RadioCmdUnitOf(driverPerson);
  // Taken before any removal, since the cases below shrink the list. True also means the driver's
  // unit exists, which removeDriverSubgroup relies on.
  const bool driverAddressed = driver && RadioCmdListed(units, driver);
  const auto removeGunners = [&]() {
    for (int i = 0; i < turrets.gunners.Size(); ++i) RadioCmdRemoveAll(units, RadioCmdUnitOf(turrets.gunners[i]));
  };
  // The driver's subgroup leaves with him (the driver alone without one).
  const auto removeDriverSubgroup = [&]() {
    // Members leave the list wherever they are, in the vehicle or not, so this command is not
    // issued to them separately.
    if (AISubgroup *subgroup = driver->GetSubgroup())
      for (int k = 0; k < subgroup->NUnits(); ++k) RadioCmdRemoveAll(units, subgroup->GetUnit(k));
    RadioCmdRemoveAll(units, driver);
  };
  switch (command._message) {
  case Command::Attack:
  case Command::AttackAndFire: {
    Target *target = command._targetE.GetLink();
    // The command's own target record comes first; otherwise the leader's record of the object is
    // looked up. It may still be null and is then handed to the turrets as null.
    if (!target && command._target) target = leader->FindTarget(command._target.GetLink());
    for (int i = 0; i < turrets.gunners.Size(); ++i) {
      AIUnit *gunner = RadioCmdUnitOf(turrets.gunners[i]);
      // Removal below takes out every entry of the gunner, so someone found in two turrets gets
      // the order for the first one only.
      if (!gunner || !RadioCmdListed(units, gunner)) continue;
      if (gunner != leader) vehicle->OrderTurretFire(turrets.gunners[i], target);
      RadioCmdRemoveAll(units, gunner);
    }
    // The driver gets no order for an attack; he only leaves the list, and his subgroup stays in
    // it, unlike for a move.
    RadioCmdRemoveAll(units, driver);
    break;
  }
  case Command::Move:
    removeGunners();
    if (driverAddressed) {
      // A leader who drives himself is sent nothing, but he and his subgroup still leave the list.
      if (driver != leader) vehicle->SendMove(command._destination);
      removeDriverSubgroup();
    }
    break;
  case Command::Join:
    removeGunners();
    if (driverAddressed) {
      if (driver != leader) vehicle->CommanderJoin();
      RadioCmdRemoveAll(units, driver);
    }
    // Passengers of other groups are left alone; those of this group need no separate join.
    for (int i = 0; i < vehicle->GetMaxCargo(); ++i)
      if (AIUnit *passenger = RadioCmdUnitOf(vehicle->GetCargoMan(i)); passenger && passenger->GetGroup() == group)
        RadioCmdRemoveAll(units, passenger);
    break;
  case Command::Stop:
    removeGunners();
    if (driverAddressed) {
      if (driver != leader) vehicle->SendSimpleCommand(driverPerson, SCStop);
      removeDriverSubgroup();
    }
    break;
  // Any other command leaves the list whole, so the crew receive it as a unit command.
  default: break;
  }
}

} // namespace

RString RadioMessageCommand::GetCategory() const {
  // Tested before the message: an attack ordered through the interface is "UICommand", not
  // "UrgentCommand".
  if (_command._context == Command::CtxUI || _command._context == Command::CtxUIJoin) return RString("UICommand");
  switch (_command._message) {
  case Command::Attack:
  case Command::Fire:
  case Command::AttackAndFire: return RString("UrgentCommand");
  case Command::GetOut:
  case Command::HealSoldier: return RString("NormalCommand");
  default:
    // Relies on the order of the enumerators: whatever lies from Move to GetIn counts as normal.
    if (_command._message >= Command::Move && _command._message <= Command::GetIn) return RString("NormalCommand");
    return RString("Default");
  }
}

// Notes the order in the interface first, even when nothing is to be carried out. Then the command
// goes either to the main subgroup or, after the leader's crew have had their vehicle orders, to
// the remaining living recipients; last, one unit confirms.
void RadioMessageCommand::OnTransmitted(int channelKind) {
  AIGroup *group = _from.GetLink();
  // The interface notes a new order to the unit controlling the camera.
  if (GWorld) {
    AIBrain *camera = GWorld->GetCameraOnBrain();
    AIUnit *cameraUnit = camera ? camera->GetUnit() : nullptr;
    auto *ui = dynamic_cast<InGameUI *>(GWorld->GetInGameUI());
    if (ui && cameraUnit && IsRecipient(cameraUnit)) {
      const AIGroup *own = cameraUnit->GetGroup();
      // The flag is true only when the camera's unit is in its group's main subgroup.
      ui->NoteOrder(own && cameraUnit->GetSubgroup() && cameraUnit->GetSubgroup() == own->GetMainSubgroup());
    }
  }
  if (!_transmit || !group) return;
  AIBrain *leader = group->Leader();
  if (!leader || !leader->IsAlive()) return;
  if (!CommandHasObject(_command)) return;
  const bool confirm = _command._message != Command::NoCommand && _command._message != Command::Wait &&
                       _command._context != Command::CtxUndefined && _command._context != Command::CtxJoin;
  AIBrain *confirming = nullptr;
  if (_toMainSubgroup) {
    AISubgroup *main = group->GetMainSubgroup();
    if (!main) return;
    // A copy is handed over, so the confirmation below still quotes the command as it was sent.
    Command command = _command;
    main->ReceiveCommand(command);
    confirming = main->Leader() ? static_cast<AIBrain *>(main->Leader()) : leader;
  } else {
    AIGroup::UnitList live;
    for (int i = 0; i < _to.Size(); ++i)
      if (_to[i] && _to[i]->IsAlive()) live.Add(_to[i]);
    if (live.Size() == 0) return;
    // Getting in, getting out and ejecting concern the units themselves, so the address list is
    // built with the vehicle flag off.
    const bool eject =
        _command._message == Command::Action && _command._action && _command._action->GetType() == ATEject;
    const bool vehicle = _command._message != Command::GetIn && _command._message != Command::GetOut && !eject;
    // The removals work on this copy; the message keeps its recipients.
    AIGroup::UnitList addressed = BuildAddressedUnits(live, vehicle);
    RadioCmdLeaderCrew(group, leader, _command, addressed);
    // When the crew orders covered everyone, nothing is issued or confirmed: a commander telling
    // only his driver to move ends here after SendMove.
    if (addressed.Size() == 0) return;
    Command command = _command;
    group->IssueCommand(command, addressed);
    // Chosen from the living recipients, not the reduced list: with driver and soldier addressed
    // in that order, the driver confirms although only the soldier was issued the command.
    confirming = live[0].GetLink();
  }
  // A player's unit gets no automatic confirmation.
  if (confirm && confirming && !confirming->IsAnyPlayer())
    if (RadioChannel *channel = group->GetOrderChannel())
      channel->Transmit(new RadioMessageCommandConfirm(confirming, group, _command));
}

// ---- team ----

RadioMessageTeam::RadioMessageTeam(AIGroup *group, const UnitList &to, int team)
    : RadioMessageGroupOrder(group, to), _team(team) {
  // A team from a script may be anything: only the five teams are given.
  InGameUI *ui = GWorld ? dynamic_cast<InGameUI *>(GWorld->GetInGameUI()) : nullptr;
  // The team is assigned on construction, not on transmission, and only where there is an in-game
  // interface.
  if (!ui || !group || team < 0 || team >= TeamCount) return;
  for (int i = 0; i < _to.Size(); ++i)
    if (AIUnit *unit = _to[i].GetLink(); unit && unit->GetGroup() == group) ui->SetTeam(unit, team);
}

RString RadioMessageTeam::PrepareSentence(RadioSentence &params) const {
  static constexpr const char *Words[TeamCount] = {"whiteTeam", "redTeam", "greenTeam", "blueTeam", "yellowTeam"};
  static constexpr const char *Texts[TeamCount] = {"STR_WORD_TEAM_MAIN", "STR_WORD_TEAM_RED", "STR_WORD_TEAM_GREEN",
                                                   "STR_WORD_TEAM_BLUE", "STR_WORD_TEAM_YELLOW"};
  AIGroup *group = _from.GetLink();
  AIBrain *leader = group ? group->Leader() : nullptr;
  if (!leader || !HasLiveUnit(_to)) return RString();
  AIBrain *camera = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  _playerMsg = camera && IsRecipient(camera->GetUnit());
  params.AddUnitList(UnitBrains(_to), false, true);
  // Both tables share the team's index: 1 gives "redTeam" to the voice and STR_WORD_TEAM_RED to
  // the subtitle.
  if (_team >= 0 && _team < TeamCount) params.AddWordText(RString(Words[_team]), LocalizeStringByName(Texts[_team]));
  params.AddUnit(leader);
  // Counts all recipients, dead ones included: two addressed with one alive still gives the
  // plural.
  return RString(_to.Size() == 1 ? "SentTeam" : "SentTeamPlural");
}

// ---- join ----

RString RadioMessageJoin::PrepareSentence(RadioSentence &params) const {
  AIGroup *group = _from.GetLink();
  AIBrain *leader = group ? group->Leader() : nullptr;
  if (!leader || !HasLiveUnit(_to)) return RString();
  AIBrain *camera = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  _playerMsg = camera && IsRecipient(camera->GetUnit());
  params.AddUnitList(UnitBrains(_to), true, false);
  AIUnit *follow = _follow.GetLink();
  // The leader is named when the unit to follow is gone or dead, so the sentence keeps its second
  // parameter.
  params.AddUnit(follow && follow->IsAlive() ? static_cast<AIBrain *>(follow) : leader);
  return RString("SentCmdFollow");
}
