// The effects of the group's orders when they are spoken, and the links
// they keep to their group and recipients.
#include "lib/AI/aiRadioOrders.hpp"

#include "lib/AI/radioSentence.hpp"

#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportRadio.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

bool RadioOrderListed(const AutoArray<LLink<AIUnit>> &list, const AIUnit *unit) {
  for (int i = 0; i < list.Size(); ++i)
    if (list[i].GetLink() == unit) return true;
  return false;
}

// Every entry naming the unit leaves.
void RadioOrderRemoveAll(AutoArray<LLink<AIUnit>> &list, const AIUnit *unit) {
  if (!unit) return;
  for (int i = list.Size() - 1; i >= 0; --i)
    if (list[i].GetLink() == unit) list.Delete(i);
}

AIUnit *RadioOrderUnitOf(const Person *person) {
  AIBrain *brain = person ? person->GetBrain() : nullptr;
  return brain ? brain->GetUnit() : nullptr;
}

// The gunners of the vehicle's turrets, in walk order.
struct RadioOrderTurretGunners : ITurretFunc {
  AutoArray<Person *> gunners;
  bool operator()(EntityAI *, const TurretContext &context) override {
    if (context._turret && context._gunner) gunners.Add(context._gunner);
    return false;
  }
};

} // namespace

AutoArray<LLink<AIUnit>> BuildAddressedUnits(const AutoArray<LLink<AIUnit>> &units, bool vehicle) {
  AutoArray<LLink<AIBrain>> brains;
  for (int i = 0; i < units.Size(); ++i) brains.Add(LLink<AIBrain>(units[i].GetLink()));
  const AutoArray<LLink<AIBrain>> addressed = BuildAddressedUnits(brains, vehicle);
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
  const bool found = unit->IsInVehicle() ? entity->FindPrimaryGunnerTurret(context)
                                         : entity->FindTurretByGunner(unit->GetPerson(), context);
  if (!found || !context._weapons) return;
  entity->AimWeaponAtTarget(context, context._weapons->GetCurrentWeapon(), target);
}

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

namespace {

// Commands that act on something are dropped without it.
bool RadioCmdHasObject(const Command &command) {
  switch (command._message) {
  case Command::Attack:
  case Command::Fire:
  case Command::AttackAndFire: return command._target || command._targetE;
  case Command::Heal:
  case Command::Repair:
  case Command::Refuel:
  case Command::Rearm:
  case Command::Support:
  case Command::GetIn:
  case Command::HealSoldier: return bool(command._target);
  default: return true;
  }
}

// The crew of the leader's own vehicle take the command as vehicle orders
// and leave the addressed units.
void RadioCmdLeaderCrew(AIGroup *group, AIBrain *leader, const Command &command, AutoArray<LLink<AIUnit>> &units) {
  auto *vehicle = dynamic_cast<Transport *>(leader->GetInVehicle());
  if (!vehicle || vehicle->GetCommanderBrain() != leader) return;
  RadioOrderTurretGunners turrets;
  vehicle->ForEachTurret(turrets);
  Person *driverPerson = vehicle->GetDriver();
  AIUnit *driver = RadioOrderUnitOf(driverPerson);
  const bool driverAddressed = driver && RadioOrderListed(units, driver);
  const auto removeGunners = [&]() {
    for (int i = 0; i < turrets.gunners.Size(); ++i) RadioOrderRemoveAll(units, RadioOrderUnitOf(turrets.gunners[i]));
  };
  // The driver's subgroup leaves with him (the driver alone without one).
  const auto removeDriverSubgroup = [&]() {
    if (AISubgroup *subgroup = driver->GetSubgroup())
      for (int k = 0; k < subgroup->NUnits(); ++k) RadioOrderRemoveAll(units, subgroup->GetUnit(k));
    RadioOrderRemoveAll(units, driver);
  };
  switch (command._message) {
  case Command::Attack:
  case Command::AttackAndFire: {
    Target *target = command._targetE.GetLink();
    if (!target && command._target) target = leader->FindTarget(command._target.GetLink());
    for (int i = 0; i < turrets.gunners.Size(); ++i) {
      AIUnit *gunner = RadioOrderUnitOf(turrets.gunners[i]);
      if (!gunner || !RadioOrderListed(units, gunner)) continue;
      if (gunner != leader) vehicle->OrderTurretFire(turrets.gunners[i], target);
      RadioOrderRemoveAll(units, gunner);
    }
    RadioOrderRemoveAll(units, driver);
    break;
  }
  case Command::Move:
    removeGunners();
    if (driverAddressed) {
      if (driver != leader) vehicle->SendMove(command._destination);
      removeDriverSubgroup();
    }
    break;
  case Command::Join:
    removeGunners();
    if (driverAddressed) {
      if (driver != leader) vehicle->CommanderJoin();
      RadioOrderRemoveAll(units, driver);
    }
    for (int i = 0; i < vehicle->GetMaxCargo(); ++i)
      if (AIUnit *passenger = RadioOrderUnitOf(vehicle->GetCargoMan(i)); passenger && passenger->GetGroup() == group)
        RadioOrderRemoveAll(units, passenger);
    break;
  case Command::Stop:
    removeGunners();
    if (driverAddressed) {
      if (driver != leader) vehicle->SendSimpleCommand(driverPerson, SCStop);
      removeDriverSubgroup();
    }
    break;
  default: break;
  }
}

} // namespace

void RadioMessageCommand::OnTransmitted(int channelKind) {
  AIGroup *group = _from.GetLink();
  if (GWorld) {
    AIBrain *camera = GWorld->GetCameraOnBrain();
    AIUnit *cameraUnit = camera ? camera->GetUnit() : nullptr;
    auto *ui = dynamic_cast<InGameUI *>(GWorld->GetInGameUI());
    if (ui && cameraUnit && IsRecipient(cameraUnit)) {
      const AIGroup *own = cameraUnit->GetGroup();
      ui->NoteOrder(own && cameraUnit->GetSubgroup() && cameraUnit->GetSubgroup() == own->GetMainSubgroup());
    }
  }
  if (!_transmit || !group) return;
  AIBrain *leader = group->Leader();
  if (!leader || !leader->IsAlive()) return;
  if (!RadioCmdHasObject(_command)) return;
  const bool confirm = _command._message != Command::NoCommand && _command._message != Command::Wait &&
                       _command._context != Command::CtxUndefined && _command._context != Command::CtxJoin;
  AIBrain *confirming = nullptr;
  if (_toMainSubgroup) {
    AISubgroup *main = group->GetMainSubgroup();
    if (!main) return;
    Command command = _command;
    main->ReceiveCommand(command);
    confirming = main->Leader() ? static_cast<AIBrain *>(main->Leader()) : leader;
  } else {
    AIGroup::UnitList live;
    for (int i = 0; i < _to.Size(); ++i)
      if (_to[i] && _to[i]->IsAlive()) live.Add(_to[i]);
    if (live.Size() == 0) return;
    const bool eject =
        _command._message == Command::Action && _command._action && _command._action->GetType() == ATEject;
    const bool vehicle = _command._message != Command::GetIn && _command._message != Command::GetOut && !eject;
    AIGroup::UnitList addressed = BuildAddressedUnits(live, vehicle);
    RadioCmdLeaderCrew(group, leader, _command, addressed);
    if (addressed.Size() == 0) return;
    Command command = _command;
    group->IssueCommand(command, addressed);
    confirming = live[0].GetLink();
  }
  if (confirm && confirming && !confirming->IsAnyPlayer())
    if (RadioChannel *channel = group->GetOrderChannel())
      channel->Transmit(new RadioMessageCommandConfirm(confirming, group, _command));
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
  if (target && target->IsVanishedOrDestroyed()) return;
  if (target && GWorld) {
    AIBrain *camera = GWorld->GetCameraOnBrain();
    auto *ui = dynamic_cast<InGameUI *>(GWorld->GetInGameUI());
    if (ui && camera && IsRecipient(camera->GetUnit())) ui->NoteTargetOrder();
  }
  const Object *targetObject = target ? target->GetObject() : nullptr;
  RadioOrderEachLive(_to, [&](AIUnit *unit) {
    if (targetObject && (targetObject == unit->GetVehicle() || targetObject == unit->GetPerson())) return;
    auto *vehicle = dynamic_cast<Transport *>(unit->GetInVehicle());
    Person *person = CastToPerson(unit->GetPerson());
    // A gunner who does not command his vehicle: the turret takes the target.
    TurretContext manned;
    if (vehicle && person && vehicle->GetCommanderBrain() != unit && vehicle->FindTurretByGunner(person, manned) &&
        manned._turret) {
      vehicle->OrderTurretTarget(person, target);
      return;
    }
    // The leader riding in a vehicle has its gunner take the target.
    if (vehicle && unit->IsGroupLeader()) {
      AIBrain *gunner = vehicle->GunnerBrain();
      if (Person *gunnerPerson = gunner ? CastToPerson(gunner->GetPerson()) : nullptr)
        vehicle->OrderTurretTarget(gunnerPerson, target);
      return;
    }
    Target *current = unit->GetTargetAssigned();
    if (_engage) unit->SetEngageTarget(target ? target : current);
    if (_fire) unit->SetTargetEnableFire(target ? target : current);
    if (target || _cancelTarget) unit->AssignTarget(target);
    if (target) TurnWeaponsToTarget(unit, target);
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
