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

RadioMessageCommand::ConfirmSender RadioMessageCommand::confirmSender = nullptr;

namespace {

using RCBrainList = AutoArray<LLink<AIBrain>>;

RCBrainList RadioCmdBrains(const AutoArray<LLink<AIUnit>> &units) {
  RCBrainList list;
  for (int i = 0; i < units.Size(); ++i) list.Add(LLink<AIBrain>(units[i].GetLink()));
  return list;
}

bool RadioCmdHasLive(const AutoArray<LLink<AIUnit>> &units) {
  for (int i = 0; i < units.Size(); ++i)
    if (units[i] && units[i]->IsAlive()) return true;
  return false;
}

bool RadioCmdListed(const RCBrainList &list, const AIBrain *unit) {
  for (int i = 0; i < list.Size(); ++i)
    if (unit && list[i].GetLink() == unit) return true;
  return false;
}

void RadioCmdRemove(RCBrainList &list, const AIBrain *unit) {
  for (int i = list.Size() - 1; i >= 0; --i)
    if (!list[i] || list[i].GetLink() == unit) list.Delete(i);
}

// The unit and every unit of its subgroup (the unit alone without one).
void RadioCmdRemoveSubgroup(RCBrainList &list, AIBrain *unit) {
  AISubgroup *subgroup = unit->GetSubgroup();
  RadioCmdRemove(list, unit);
  if (!subgroup) return;
  for (int i = list.Size() - 1; i >= 0; --i)
    if (list[i] && list[i]->GetSubgroup() == subgroup) list.Delete(i);
}

// The turrets of the vehicle with their gunners' brains, nested ones too.
struct RadioCmdGunner {
  Turret *turret;
  AIBrain *gunner;
};
class RadioCmdTurretWalk : public ITurretFunc {
public:
  bool operator()(EntityAI *, const TurretContext &context) override {
    if (context._turret && context._gunner)
      if (AIBrain *brain = context._gunner->GetBrain()) found.Add(RadioCmdGunner{context._turret, brain});
    return false;
  }
  AutoArray<RadioCmdGunner> found;
};

// The leader's own crew takes the command as vehicle orders; those it
// reaches leave the addressed list.
void RadioCmdCrewOrders(const Command &command, AIBrain *leader, RCBrainList &addressed) {
  Transport *vehicle = leader->IsInVehicle() ? dynamic_cast<Transport *>(leader->GetInVehicle()) : nullptr;
  if (!vehicle || vehicle->GetCommanderBrain() != leader) return;
  RadioCmdTurretWalk walk;
  vehicle->ForEachTurret(walk);
  AIBrain *driver = vehicle->DriverBrain();
  const bool driverAddressed = driver && RadioCmdListed(addressed, driver);
  const auto removeGunners = [&] {
    for (int i = 0; i < walk.found.Size(); ++i) RadioCmdRemove(addressed, walk.found[i].gunner);
  };
  switch (command._message) {
  case Command::Attack:
  case Command::AttackAndFire:
    for (int i = 0; i < walk.found.Size(); ++i) {
      AIBrain *gunner = walk.found[i].gunner;
      if (!RadioCmdListed(addressed, gunner)) continue;
      if (gunner != leader) vehicle->OrderTurretFire(walk.found[i].turret, command._targetE.GetLink());
      RadioCmdRemove(addressed, gunner);
    }
    if (driver) RadioCmdRemove(addressed, driver);
    break;
  case Command::Move:
    removeGunners();
    if (driverAddressed) {
      if (driver != leader) vehicle->CommandMoveTo(command._destination);
      RadioCmdRemoveSubgroup(addressed, driver);
    }
    break;
  case Command::Join:
    removeGunners();
    if (driverAddressed) {
      if (driver != leader) vehicle->CommanderJoin();
      RadioCmdRemove(addressed, driver);
    }
    for (int i = 0; i < vehicle->GetMaxCargo(); ++i) {
      Person *passenger = vehicle->GetCargoMan(i);
      AIBrain *brain = passenger ? passenger->GetBrain() : nullptr;
      if (brain && brain->GetGroup() == leader->GetGroup()) RadioCmdRemove(addressed, brain);
    }
    break;
  case Command::Stop:
    removeGunners();
    if (driverAddressed) {
      if (driver != leader) vehicle->SendSimpleCommand(CastToPerson(driver->GetPerson()), SCStop);
      RadioCmdRemoveSubgroup(addressed, driver);
    }
    break;
  default: break;
  }
}

} // namespace

RString RadioMessageCommand::GetCategory() const {
  if (_command._context == Command::CtxUI || _command._context == Command::CtxUIJoin) return RString("UICommand");
  switch (_command._message) {
  case Command::Attack:
  case Command::Fire:
  case Command::AttackAndFire: return RString("UrgentCommand");
  case Command::GetOut:
  case Command::HealSoldier: return RString("NormalCommand");
  default:
    if (_command._message >= Command::Move && _command._message <= Command::GetIn) return RString("NormalCommand");
    return RString("Default");
  }
}

void RadioMessageCommand::OnTransmitted(int channelKind) {
  AIGroup *group = _from.GetLink();
  // The interface notes a new order to the unit controlling the camera.
  if (GWorld) {
    AIBrain *controlling = GWorld->GetControllingBrain(GWorld->GetCameraOn());
    AIUnit *unit = controlling ? controlling->GetUnit() : nullptr;
    InGameUI *ui = dynamic_cast<InGameUI *>(GWorld->GetInGameUI());
    if (unit && ui && IsRecipient(unit)) {
      const AIGroup *own = unit->GetGroup();
      ui->NoteOrder(own && unit->GetSubgroup() && unit->GetSubgroup() == own->GetMainSubgroup());
    }
  }
  if (!_transmit || !group) return;
  AIBrain *leader = group->Leader();
  if (!leader || !leader->IsAlive()) return;
  switch (_command._message) {
  case Command::Attack:
  case Command::Fire:
  case Command::AttackAndFire:
    if (!_command._target && !_command._targetE) return;
    break;
  case Command::Heal:
  case Command::Repair:
  case Command::Refuel:
  case Command::Rearm:
  case Command::Support:
  case Command::GetIn:
  case Command::HealSoldier:
    if (!_command._target) return;
    break;
  default: break;
  }
  const bool confirm = _command._message != Command::NoCommand && _command._message != Command::Wait &&
                       _command._context != Command::CtxUndefined && _command._context != Command::CtxJoin;
  AIBrain *confirming = nullptr;
  if (_toMainSubgroup) {
    AISubgroup *main = group->GetMainSubgroup();
    if (!main) return;
    main->ReceiveCommand(_command);
    confirming = main->Leader() ? static_cast<AIBrain *>(main->Leader()) : leader;
  } else {
    if (!RadioCmdHasLive(_to)) return;
    const bool eject = _command._message == Command::Action && _command._action &&
                       _command._action->GetType() == ATEject;
    const bool vehicleFlag = _command._message != Command::GetIn && _command._message != Command::GetOut && !eject;
    // The removals work on this copy; the message keeps its recipients.
    RCBrainList addressed = BuildAddressedUnits(RadioCmdBrains(_to), vehicleFlag);
    RadioCmdCrewOrders(_command, leader, addressed);
    AIGroup::UnitList units;
    for (int i = 0; i < addressed.Size(); ++i)
      if (AIBrain *brain = addressed[i].GetLink())
        if (AIUnit *unit = brain->GetUnit()) units.Add(LLink<AIUnit>(unit));
    if (units.Size() == 0) return;
    Command command(_command);
    group->IssueCommand(command, units);
    for (int i = 0; i < _to.Size() && !confirming; ++i)
      if (_to[i] && _to[i]->IsAlive()) confirming = _to[i].GetLink();
  }
  if (confirm && confirming && !confirming->IsAnyPlayer() && confirmSender) confirmSender(confirming, group, _command);
}

// ---- team ----

RadioMessageTeam::RadioMessageTeam(AIGroup *group, const UnitList &to, int team)
    : RadioMessageGroupOrder(group, to), _team(team) {
  // A team from a script may be anything: only the five teams are given.
  InGameUI *ui = GWorld ? dynamic_cast<InGameUI *>(GWorld->GetInGameUI()) : nullptr;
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
  if (!leader || !RadioCmdHasLive(_to)) return RString();
  AIBrain *camera = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  _playerMsg = camera && IsRecipient(camera->GetUnit());
  params.AddUnitList(RadioCmdBrains(_to), false, true);
  if (_team >= 0 && _team < TeamCount) params.AddWordText(RString(Words[_team]), LocalizeStringByName(Texts[_team]));
  params.AddUnit(leader);
  return RString(_to.Size() == 1 ? "SentTeam" : "SentTeamPlural");
}

// ---- join ----

RString RadioMessageJoin::PrepareSentence(RadioSentence &params) const {
  AIGroup *group = _from.GetLink();
  AIBrain *leader = group ? group->Leader() : nullptr;
  if (!leader || !RadioCmdHasLive(_to)) return RString();
  AIBrain *camera = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  _playerMsg = camera && IsRecipient(camera->GetUnit());
  params.AddUnitList(RadioCmdBrains(_to), true, false);
  AIUnit *follow = _follow.GetLink();
  params.AddUnit(follow && follow->IsAlive() ? static_cast<AIBrain *>(follow) : leader);
  return RString("SentCmdFollow");
}
