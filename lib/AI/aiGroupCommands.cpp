// The group's commands and standing orders: numbering and sending commands
// by radio, issuing them to subgroups made for the addressed units, merging
// standing orders into messages still waiting on the channel, and the
// replies the group's units send.
#include <algorithm>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/aiRadioOrders.hpp"
#include "lib/AI/aiRadioState.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/world.hpp"

namespace {

// An unconscious or sleeping leader state other than LifeAsleep fails here, so commands stop for
// it. Callers test the leader for null first.
bool GrpCmdLeaderActive(const AIBrain *leader) {
  const int state = leader->GetLifeState();
  return state == LifeAlive || state == LifeAsleep;
}

// Compares the resolved links. A null unit would match an entry whose link has gone empty, so
// callers pass a unit they have already tested or a list without nulls.
bool GrpCmdListed(const AIGroup::UnitList &list, const AIUnit *unit) {
  for (int i = 0; i < list.Size(); ++i)
    if (list[i].GetLink() == unit) return true;
  return false;
}

// Takes out the first match and returns at once, since Delete shifts the later entries and the
// loop index would no longer fit them. A unit listed twice keeps its second entry.
void GrpCmdRemove(AIGroup::UnitList &list, const AIUnit *unit) {
  for (int i = 0; i < list.Size(); ++i)
    if (list[i].GetLink() == unit) {
      list.Delete(i);
      return;
    }
}

// Returns a copy, which gives callers two things: entries they can use without testing each link,
// and a list they can shrink while the caller's own stays as it was.
AIGroup::UnitList GrpCmdWithoutNulls(const AIGroup::UnitList &units) {
  AIGroup::UnitList list;
  for (int i = 0; i < units.Size(); ++i)
    if (units[i]) list.Add(units[i]);
  return list;
}

bool GrpCmdIsGetInOut(int message) { return message == Command::GetIn || message == Command::GetOut; }

// Calls the visitor with the queued messages from the newest, then the one
// being spoken (second argument true); stops when it answers true.
template <class Visitor> bool GrpCmdScan(RadioChannel *channel, Visitor &&visit) {
  // A missing channel counts as nothing found, so callers may pass the result of a channel lookup
  // unchecked. The walk holds a reference to the live queue, so a visitor that would add or drop
  // messages has to stop the scan or put that work off until after it.
  if (!channel) return false;
  const AutoArray<Ref<RadioMessage>> &queue = channel->GetQueued();
  for (int i = queue.Size() - 1; i >= 0; --i)
    if (queue[i] && visit(queue[i].GetRef(), false)) return true;
  if (RadioMessage *current = channel->GetActualMessage())
    if (visit(current, true)) return true;
  return false;
}

// Null for a unit on foot, which the callers use as their test for being mounted.
EntityAI *GrpCmdVehicleOf(const AIUnit *unit) {
  return unit->IsInVehicle() ? CastToEntityAI(unit->GetInVehicle()) : nullptr;
}

// Does nothing for null or for a vehicle that is no Transport, because the cast then yields null.
// Callers can therefore pass the vehicle of a unit on foot.
void GrpCmdLeaves(EntityAI *vehicle, AIUnit *unit) {
  if (auto *transport = dynamic_cast<Transport *>(vehicle)) transport->AddLeavingUnit(unit);
}

// The result may be null in three ways: no vehicle, no commander, or a commander brain without a
// unit. It may also belong to another group, so callers compare its group where that matters.
AIUnit *GrpCmdCommanderOf(const EntityAI *vehicle) {
  AIBrain *brain = vehicle ? vehicle->CommanderUnit() : nullptr;
  return brain ? brain->GetUnit() : nullptr;
}

// The format must hold exactly one %s, which takes the leader's debug name; the leader must not be
// null.
void GrpCmdDebug(const char *format, const AIBrain *leader) { LogDebugLine(format, leader->GetDebugName().Data()); }

bool GrpCmdIsPlayer(const Person *person) {
  const AIBrain *brain = person ? person->GetBrain() : nullptr;
  return brain && brain->IsAnyPlayer();
}

// A unit told to board the vehicle it already sits in moves to the seat it
// is assigned: true when it sits there already or was given the seat
// change (to its turret, a cargo place or the driver's seat, in that order
// of the assignments); false leaves it to the boarding.
bool GrpCmdTakeAssignedSeat(AIUnit *unit, EntityAI *target) {
  auto *vehicle = dynamic_cast<Transport *>(target);
  Person *person = CastToPerson(unit->GetPerson());
  if (!vehicle || !person || unit->GetInVehicle() != vehicle) return false;
  TurretContext turret;
  // An assignment without a turret object counts as none, so the turret can be used below without
  // another test.
  const bool turretAssigned = vehicle->FindAssignedGunnerTurret(unit, turret) && turret._turret;
  bool cargoAssigned = false;
  for (int i = 0; i < vehicle->GetCargoAssignedCount(); ++i)
    cargoAssigned = cargoAssigned || vehicle->GetCargoAssigned(i) == unit;
  const bool driverAssigned = vehicle->GetDriverAssigned() == unit;
  bool inCargo = false;
  for (int i = 0; i < vehicle->GetMaxCargo(); ++i) inCargo = inCargo || vehicle->GetCargoMan(i) == person;
  // Each test pairs the assignment with the seat actually taken. A unit assigned as driver but
  // sitting in cargo passes none of them and goes on to the seat change.
  if (driverAssigned && vehicle->GetDriver() == person) return true;
  if (turretAssigned && turret._turret->GetGunner() == person) return true;
  if (cargoAssigned && inCargo) return true;
  // With no assignment, or when the vehicle does not allow the change, the caller carries on with
  // its ordinary boarding steps.
  if (!(turretAssigned || cargoAssigned || driverAssigned) || !vehicle->CanChangePosition(unit)) return false;
  Ref<Action> action;
  if (turretAssigned) {
    action = new ActionTurret(ATMoveToTurret, vehicle, vehicle->GetTurretWalkIndex(turret._turret));
  } else if (cargoAssigned) {
    // A free place open from the unit's seat, else one whose occupant is no
    // player.
    const int compartments = vehicle->GetCompartments(person);
    // Stays -1 until a place is found, which both loops use as their condition: the second runs
    // just when the first found no free place. The compartment values are bit masks, so a unit in
    // mask 1 cannot take a place in mask 2 (1 & 2 is 0) but can take one in mask 3.
    int place = -1;
    for (int i = 0; place < 0 && i < vehicle->GetMaxCargo(); ++i)
      if (!vehicle->GetCargoMan(i) && (compartments & vehicle->GetCargoCompartments(i))) place = i;
    for (int i = 0; place < 0 && i < vehicle->GetMaxCargo(); ++i)
      if (!GrpCmdIsPlayer(vehicle->GetCargoMan(i)) && (compartments & vehicle->GetCargoCompartments(i))) place = i;
    if (place >= 0) action = new ActionIndex(ATMoveToCargo, vehicle, place);
  } else {
    action = new ActionBasic(ATMoveToDriver, vehicle);
  }
  // Reached without an action when no cargo place suits. Returning false then lets the caller
  // treat the order as a normal boarding.
  if (!action) return false;
  action->Process(unit);
  return true;
}

} // namespace

// ---- the fire-discipline tables ----

int ApplyOpenFireState(int semaphore, int openFire) {
  // Rows are the current semaphore, columns the open-fire value. Column 0 gives 0 from every row,
  // so looseness is lost there: 4 with 0 becomes 0, and 0 with 1 then gives 1, not 2. Rows 2 and 4
  // otherwise stay loose: 2 with 2 gives 4, while 1 with 2 gives 3.
  static constexpr int Table[5][3] = {{0, 1, 3}, {0, 1, 3}, {0, 2, 4}, {0, 1, 3}, {0, 2, 4}};
  // Values outside the table come back unchanged, which the order code reads as no change needed.
  if (semaphore < 0 || semaphore > 4 || openFire < 0 || openFire > 2) return semaphore;
  return Table[semaphore][openFire];
}

int ApplyLooseFormation(int semaphore, bool loose) {
  // Column 1 is loose. Both 0 and 1 become 2, and 2 goes back to 1, so switching loose on and off
  // again turns 0 into 1. The pair 3 and 4 swaps without loss.
  static constexpr int Table[5][2] = {{0, 2}, {1, 2}, {1, 2}, {3, 4}, {3, 4}};
  if (semaphore < 0 || semaphore > 4) return semaphore;
  return Table[semaphore][loose ? 1 : 0];
}

// ---- channels ----

RadioChannel *AIGroup::GetCenterCommandChannel() const {
  const AICenter *center = GetCenter();
  return center ? center->GetCommandRadio() : nullptr;
}

// ---- commands ----

void AIGroup::SendCommand(Command &command, const UnitList &units, bool viaCenter) {
  // The number is drawn before the checks below, so it is used up even when the leader cannot
  // command and nothing is sent. The caller's command keeps it.
  command._id = NextCommandId();
  AIBrain *leader = Leader();
  if (leader && !GrpCmdLeaderActive(leader)) {
    GrpCmdDebug("SendCommand: No command, leader %s is not alive", leader);
    return;
  }
  // Through the centre the channel may be null; local delivery to the leader still works then, and
  // just the radio message is dropped.
  RadioChannel *channel = viaCenter ? GetCenterCommandChannel() : GetOrderChannel();
  UnitList list = GrpCmdWithoutNulls(units);
  if (GrpCmdIsGetInOut(command._message)) {
    // The newer order replaces the older one for each unit.
    RadioChannel *channels[2] = {GetOrderChannel(), channel};
    for (int i = 0; i < list.Size(); ++i) {
      AIUnit *unit = list[i].GetLink();
      for (RadioChannel *scanned : channels) {
        const bool found = GrpCmdScan(scanned, [&](RadioMessage *message, bool) {
          if (message->GetType() != RadioMessageCommand::Type) return false;
          auto *order = static_cast<RadioMessageCommand *>(message);
          // Get-in and get-out cancel each other as well as themselves. The unit is taken off one
          // message per command, the newest that names it, and the other recipients of that
          // message keep their order.
          if (!GrpCmdIsGetInOut(order->GetCommand()._message) || !order->IsRecipient(unit)) return false;
          order->RemoveRecipient(unit);
          return true;
        });
        if (found) break;
      }
    }
  }
  if (command._action && (command._action->GetType() == 91 || command._action->GetType() == 94)) {
    EntityAI *patient = command._target.GetLink();
    AIUnit *patientUnit = GrpCmdCommanderOf(patient);
    // A patient that already has a medic keeps it. Otherwise the first suitable unit in list order
    // is set, and the loop stops there.
    if (patientUnit && !patientUnit->GetMedic()) {
      const bool needsType = command._action->GetType() == 91;
      for (int i = 0; i < list.Size(); ++i) {
        AIUnit *unit = list[i].GetLink();
        if (unit->IsInVehicle()) continue;
        // Action type 91 asks for a unit whose type carries the attendant flag; type 94 takes the
        // first listed unit on foot whatever its type.
        if (needsType) {
          const EntityAI *person = CastToEntityAI(unit->GetPerson());
          const EntityAIType *type = person ? person->GetAIType() : nullptr;
          if (!type || !type->GetFlag(EntityAIType::FlagAttendant)) continue;
        }
        patientUnit->SetMedic(unit);
        break;
      }
    }
  }
  // The leader needs no radio to hear itself. If it is listed, an ordinary command is issued to
  // the whole list at once, so the units stay together in one call. For get-in and get-out the
  // leader alone acts now and the rest are told by radio.
  if (leader && GrpCmdListed(list, leader->GetUnit())) {
    if (!GrpCmdIsGetInOut(command._message)) {
      IssueCommand(command, list);
      return;
    }
    GrpCmdRemove(list, leader->GetUnit());
    UnitList alone;
    alone.Add(LLink<AIUnit>(leader->GetUnit()));
    IssueCommand(command, alone);
  }
  // The list can be empty here when the leader was the sole recipient of a boarding order, and
  // then nothing is said.
  if (list.Size() > 0 && channel) channel->Transmit(new RadioMessageCommand(this, list, command, false, true));
}

void AIGroup::SendCommandToMainSubgroup(Command &command, bool viaCenter) {
  command._id = NextCommandId();
  AIBrain *leader = Leader();
  if (!leader) return;
  if (!GrpCmdLeaderActive(leader)) {
    GrpCmdDebug("No command, leader %s is not alive", leader);
    return;
  }
  AISubgroup *main = GetMainSubgroup();
  if (!main) return;
  // With a single unit there is nobody to talk to, so the subgroup takes the command directly.
  if (CountUnits() == 1) {
    main->ReceiveCommand(command);
    return;
  }
  bool received = false;
  if (leader->GetSubgroup() == main) {
    main->ReceiveCommand(command);
    received = true;
    const AIUnit *subLeader = main->Leader();
    const Object *entity = subLeader ? subLeader->GetVehicle() : nullptr;
    if (entity) {
      const Vector3P d = entity->GetPosition() - command._destination;
      // The limit is squared: 36 stands for a distance of 6. A destination 3 and 4 away on two
      // axes gives 25, so the command has been received but no message is spoken.
      if (d.SquareSize() < 36.0f) return;
    }
  }
  RadioChannel *channel = viaCenter ? GetCenterCommandChannel() : GetOrderChannel();
  // The unit list is empty because the message is for the main subgroup as a whole. The last
  // argument turns false when the subgroup has already taken the command above.
  if (channel) channel->Transmit(new RadioMessageCommand(this, UnitList(), command, true, !received));
}

void AIGroup::IssueCommand(Command &command, const UnitList &units) {
  UnitList list = GrpCmdWithoutNulls(units);
  if (list.Size() == 0) return;
  AIBrain *leader = Leader();
  // Commands in the automatic context go through even when the leader cannot command; others stop
  // here. A group with no leader at all is let through as well.
  if (leader && !GrpCmdLeaderActive(leader) && !command.IsAutoContext()) {
    GrpCmdDebug("IssueCommand: No command, leader %s is not alive", leader);
    return;
  }
  const bool onNetwork = GWorld && GWorld->GetMode() == 0;
  // Hands back a raw pointer while the local Ref ends with the call, so it relies on AddSubgroup
  // keeping its own reference. AddSubgroup must come before the return.
  auto newSubgroup = [&]() {
    Ref<AISubgroup> subgroup = new AISubgroup();
    AddSubgroup(subgroup);
    return subgroup.GetRef();
  };
  auto publish = [&](AISubgroup *subgroup) {
    if (onNetwork) NetworkManager::GetInstance().CreateObject(subgroup, true);
  };
  switch (command._message) {
  case Command::Heal:
  case Command::Repair:
  case Command::Refuel:
  case Command::Rearm:
  case Command::Support:
  case Command::Join:
  case Command::GetIn:
  case Command::Stop:
  case Command::Expect:
  case Command::HealSoldier:
  case Command::FirstAid:
    // By index, re-reading the size: a commander may be appended.
    for (int i = 0; i < list.Size(); ++i) {
      AIUnit *unit = list[i].GetLink();
      if (!unit) continue;
      // A seat change inside the target vehicle settles the order for this unit, so it needs no
      // subgroup and no command.
      if (command._message == Command::GetIn && GrpCmdTakeAssignedSeat(unit, command._target.GetLink())) continue;
      EntityAI *vehicle = GrpCmdVehicleOf(unit);
      AIUnit *commander = GrpCmdCommanderOf(vehicle);
      if (vehicle && vehicle == command._target.GetLink()) {
        // Leaves its vehicle for the one it is to board: as on foot.
        GrpCmdLeaves(vehicle, unit);
        // Clearing both makes the later steps treat the unit as a lone soldier. Otherwise its
        // order would pass to the commander of the very vehicle it is to board.
        vehicle = nullptr;
        commander = nullptr;
      } else if (vehicle && unit->IsInCargo() &&
                 !(commander && commander->GetGroup() == this && GrpCmdListed(list, commander))) {
        GrpCmdLeaves(vehicle, unit);
      }
      // A crew member does not act alone when the commander is of this group: the commander takes
      // the order for the vehicle. It is appended if not yet listed and handled later in the same
      // loop; the list test keeps several crew members from adding it twice.
      if (vehicle && commander != unit && commander && commander->GetGroup() == this) {
        if (!GrpCmdListed(list, commander)) list.Add(LLink<AIUnit>(commander));
        continue;
      }
      AISubgroup *own = unit->GetSubgroup();
      // The main subgroup is never reused here, since the command would then reach units that were
      // not addressed. Another one is reused when everybody in it shares the vehicle, or when a
      // unit on foot is its sole member.
      if (own && own != GetMainSubgroup()) {
        bool sameVehicle = vehicle != nullptr;
        for (int k = 0; sameVehicle && k < own->NUnits(); ++k) {
          const AIUnit *member = own->GetUnit(k);
          if (member && GrpCmdVehicleOf(member) != vehicle) sameVehicle = false;
        }
        if ((vehicle && (sameVehicle || own->NUnits() == 0)) || (!vehicle && own->NUnits() == 1)) {
          own->ReceiveCommand(command);
          continue;
        }
      }
      // Works on a copy because the subgroup to rejoin differs from unit to unit. It is read
      // before the unit is added to the new subgroup, while it still names the old one.
      Command given = command;
      if (command.IsAutoContext()) given._joinToSubgroup = own;
      AISubgroup *subgroup = newSubgroup();
      if (vehicle) {
        AIBrain *crew[3] = {vehicle->GunnerBrain(), vehicle->CommanderUnit(), vehicle->DriverBrain()};
        // One person can fill more than one of these roles, hence the HasUnit test. Crew from
        // other groups stay out. The addressed unit is added afterwards if it holds none of the
        // three roles.
        for (AIBrain *brain : crew) {
          AIUnit *member = brain ? brain->GetUnit() : nullptr;
          if (member && member->GetGroup() == this && !subgroup->HasUnit(member)) subgroup->AddUnit(member);
        }
        if (!subgroup->HasUnit(unit)) subgroup->AddUnit(unit);
      } else {
        subgroup->AddUnit(unit);
      }
      // The subgroup has its units and leader before it is created on the network, and it receives
      // the command last.
      subgroup->SelectLeader();
      publish(subgroup);
      subgroup->ReceiveCommand(given);
    }
    return;
  case Command::GetOut:
  case Command::Action:
    for (int i = 0; i < list.Size(); ++i) {
      AIUnit *unit = list[i].GetLink();
      const bool vehicleOnly =
          command._message == Command::GetOut || (command._action && command._action->GetType() == 36);
      // Getting out, and action type 36, make sense just for a unit inside a vehicle; units on
      // foot are passed over.
      if (vehicleOnly && !unit->IsInVehicle()) continue;
      Command given = command;
      // An action without a target is aimed at whatever the unit's own vehicle call returns, and
      // the destination is set to its position so that both agree.
      if (command._message == Command::Action && !command._target) {
        EntityAI *own = CastToEntityAI(unit->GetVehicle());
        given._target = SoftLink<EntityAI>(own);
        if (own) given._destination = own->GetPosition();
      }
      AISubgroup *own = unit->GetSubgroup();
      if (own && own != GetMainSubgroup() && own->NUnits() == 1) {
        // The unit stays in its one-man subgroup, so there is nothing to rejoin, and any value the
        // caller set is cleared.
        given._joinToSubgroup = nullptr;
        own->ReceiveCommand(given);
        continue;
      }
      if (command.IsAutoContext()) given._joinToSubgroup = own;
      AISubgroup *subgroup = newSubgroup();
      subgroup->AddUnit(unit);
      subgroup->SelectLeader(unit);
      publish(subgroup);
      subgroup->ReceiveCommand(given);
    }
    return;
  default:
    break;
  }
  // One subgroup for the whole list: an existing one other than the main
  // one whose commanding units are all listed is reused.
  AISubgroup *subgroup = nullptr;
  // Compares vehicle commanders, not crew. With A and B listed, a subgroup of A, B and B's gunner
  // matches (2 and 2); one with A alone does not (1 against 2), nor does one that also holds an
  // unlisted commander C. One without any commander is passed over.
  for (int s = 0; s < NSubgroups() && !subgroup; ++s) {
    AISubgroup *candidate = GetSubgroup(s);
    if (!candidate || candidate == GetMainSubgroup()) continue;
    int commanding = 0;
    bool all = true;
    for (int k = 0; k < candidate->NUnits(); ++k) {
      const AIUnit *member = candidate->GetUnit(k);
      if (!member || !member->IsVehicleCommander()) continue;
      ++commanding;
      if (!GrpCmdListed(list, member)) all = false;
    }
    int listedCommanding = 0;
    for (int i = 0; i < list.Size(); ++i) listedCommanding += list[i]->IsVehicleCommander() ? 1 : 0;
    if (all && commanding > 0 && commanding == listedCommanding) subgroup = candidate;
  }
  if (!subgroup) {
    subgroup = newSubgroup();
    publish(subgroup);
  }
  // The flag covers the whole run of additions and the choice of leader, and is off again before
  // the command arrives.
  subgroup->SetBeingFormed(true);
  for (int i = 0; i < list.Size(); ++i) {
    AIUnit *unit = list[i].GetLink();
    if (subgroup->HasUnit(unit)) continue;
    if (!unit->IsVehicleCommander()) {
      EntityAI *vehicle = GrpCmdVehicleOf(unit);
      AIUnit *commander = GrpCmdCommanderOf(vehicle);
      // The listed commander brings its crew through AddUnitWithCrew, so adding this unit here as
      // well would be double work.
      if (commander && GrpCmdListed(list, commander)) continue;
      // An unlisted commander of this group stands in for its crew member, unless it is a player.
      // With a player, a commander of another group or none, the addressed unit leaves the vehicle
      // and joins by itself.
      if (commander && commander->GetGroup() == this && !commander->IsAnyPlayer()) unit = commander;
      else {
        GrpCmdLeaves(vehicle, unit);
        subgroup->AddUnit(unit);
        subgroup->SelectLeader();
        continue;
      }
      // Tested again because the unit may now be the commander, which an earlier crew member from
      // the list can already have brought in.
      if (subgroup->HasUnit(unit)) continue;
    }
    subgroup->AddUnitWithCrew(unit);
  }
  subgroup->SelectLeader();
  subgroup->SetBeingFormed(false);
  subgroup->ReceiveCommand(command);
}

// The first unit alone decides whether the command is issued and which subgroup is to be rejoined.
// The automatic context set here also lets IssueCommand pass a leader that cannot command.
void AIGroup::IssueUnitCommand(Command &command, const UnitList &units) {
  AIUnit *unit = units.Size() > 0 ? units[0].GetLink() : nullptr;
  if (!unit || !unit->IsVehicleCommander() || !unit->GetSubgroup()) return;
  command._joinToSubgroup = unit->GetSubgroup();
  command._context = Command::CtxAuto;
  command._id = NextCommandId();
  IssueCommand(command, units);
}

void AIGroup::NotifyCommand(Command &command, const UnitList &units) {
  AIUnit *unit = units.Size() > 0 ? units[0].GetLink() : nullptr;
  if (!unit || !unit->IsAlive()) return;
  // Carries the order out before announcing it. The command is passed by reference, so the message
  // sent next has the number and context written during this call.
  IssueUnitCommand(command, units);
  GetOrderChannel()->Transmit(new RadioMessageNotifyCommand(units, this, command));
}

void AIGroup::SendUnitCommand(Command &command, AIUnit *unit, bool join, bool viaCenter) {
  // A null unit sends nothing.
  if (!unit) return;
  if (!unit->IsVehicleCommander()) {
    // A unit that does not command its vehicle may still be sent one thing, an action of type 36;
    // anything else is dropped without a message.
    if (command._message != Command::Action || !command._action || command._action->GetType() != 36) return;
  }
  AISubgroup *subgroup = unit->GetSubgroup();
  if (!subgroup) return;
  if (join) command._joinToSubgroup = subgroup;
  command._context = Command::CtxAuto;
  UnitList list;
  list.Add(LLink<AIUnit>(unit));
  SendCommand(command, list, viaCenter);
}

namespace {
// The main subgroup is addressed as a whole, so its message carries no unit list; any other
// subgroup is spelled out unit by unit. Both paths number the command themselves.
void GrpCmdToSubgroup(AIGroup *group, AISubgroup *subgroup, Command &command) {
  if (!subgroup) return;
  if (subgroup == group->GetMainSubgroup()) {
    group->SendCommandToMainSubgroup(command, false);
    return;
  }
  AIGroup::UnitList list;
  subgroup->GetUnits(list);
  group->SendCommand(command, list, false);
}
} // namespace

void AIGroup::WaitSubgroup(AISubgroup *subgroup, Time time, int discretion) {
  Command command;
  command._message = Command::Wait;
  command._time = time;
  command._discretion = discretion;
  command._context = Command::CtxMission;
  GrpCmdToSubgroup(this, subgroup, command);
}

void AIGroup::FireSubgroup(AISubgroup *subgroup, EntityAI *target, int intParam, int discretion) {
  Command command;
  command._message = Command::Fire;
  command._target = SoftLink<EntityAI>(target);
  command._intParam = intParam;
  command._discretion = discretion;
  command._context = Command::CtxMission;
  GrpCmdToSubgroup(this, subgroup, command);
}

void AIGroup::GetInSubgroup(AISubgroup *subgroup, EntityAI *vehicle, int discretion) {
  Command command;
  command._message = Command::GetIn;
  command._target = SoftLink<EntityAI>(vehicle);
  command._discretion = discretion;
  command._context = Command::CtxMission;
  GrpCmdToSubgroup(this, subgroup, command);
}

void AIGroup::MoveUnit(AIUnit *unit, const Vector3P &position, int discretion, float precision) {
  Command command;
  command._message = Command::Move;
  command._destination = position;
  command._discretion = discretion;
  command._precision = precision;
  // Passes join as false, so no subgroup to rejoin is set here, though the context still becomes
  // automatic.
  SendUnitCommand(command, unit, false, false);
}

void AIGroup::GetOutUnits(const UnitList &units) {
  Command command;
  command._message = Command::GetOut;
  // In the automatic context IssueCommand notes each unit's present subgroup as the one to rejoin,
  // except for a unit already alone in a subgroup of its own.
  command._context = Command::CtxAuto;
  SendCommand(command, units, false);
}

// ---- standing orders ----

namespace {

// One standing-order kind: its message type, how a unit takes the value
// and whether it would change the unit's current value.
struct GrpCmdOrderKind {
  // The functions are plain pointers, so the lambdas that fill them cannot capture anything; the
  // value is passed in each time. The current function answers with that same value when the order
  // would change nothing.
  int type;
  int value;
  void (*apply)(AIBrain *unit, int value);
  int (*current)(const AIBrain *unit, int value);
  int (*valueOf)(const RadioMessage *message);
  RadioMessage *(*make)(AIGroup *group, const AIGroup::UnitList &units, int value);
};

// Whittles the list down to the units that still need a new message. A unit drops out when it was
// served directly, when a message on the channel already covers it, or when its state already
// fits.
void GrpCmdSendOrder(AIGroup *group, const GrpCmdOrderKind &kind, const AIGroup::UnitList &units) {
  AIGroup::UnitList list = GrpCmdWithoutNulls(units);
  AIBrain *leader = group->Leader();
  RadioChannel *channel = group->GetOrderChannel();
  for (int i = 0; i < list.Size();) {
    AIUnit *unit = list[i].GetLink();
    // The leader obeys at once without radio. With no leader there is nobody to give orders, so
    // every listed unit takes the value directly.
    if (!leader || unit == leader) {
      kind.apply(unit, kind.value);
      list.Delete(i);
      continue;
    }
    bool taken = false;
    GrpCmdScan(channel, [&](RadioMessage *message, bool spoken) {
      if (message->GetType() != kind.type) return false;
      auto *order = static_cast<RadioMessageGroupOrder *>(message);
      const bool same = kind.valueOf(message) == kind.value;
      const bool addressed = order->IsRecipient(unit);
      // A message being spoken can no longer be changed. It counts just when it already gives this
      // unit the same value; otherwise the unit needs something new.
      if (spoken) {
        if (same && addressed) taken = true;
        return taken;
      }
      if (addressed) {
        if (same) {
          taken = true;
          return true;
        }
        // The newer order overrides the waiting one, so the unit is taken off it. The scan ends
        // with taken still false, and the unit gets a new message unless its present value already
        // fits.
        order->RemoveRecipient(unit);
        return true;
      }
      // Joining is sound because the scan runs from the newest: no later message of this kind
      // names the unit, so this one has the last word. For example, a second unit told the same
      // value shares one message with the first.
      if (same) {
        order->AddRecipient(unit);
        taken = true;
        return true;
      }
      return false;
    });
    if (taken || kind.current(unit, kind.value) == kind.value) {
      list.Delete(i);
      continue;
    }
    // The index moves on just for units that stay, as each Delete pulls the next one into the
    // current slot.
    ++i;
  }
  if (leader && list.Size() > 0 && channel) channel->Transmit(kind.make(group, list, kind.value));
}

} // namespace

void AIGroup::SendBehaviour(int behaviour, const UnitList &units) {
  const GrpCmdOrderKind kind{
      RadioMessageBehaviour::Type, behaviour,
      [](AIBrain *unit, int value) {
        // The major mode is what gets set, but the change is announced by comparing the resulting
        // combat mode, so setting a mode that makes no difference raises no event.
        const int before = unit->GetCombatMode();
        unit->SetCombatModeMajor(value);
        if (unit->GetCombatMode() != before) unit->OnCombatModeChanged();
      },
      [](const AIBrain *unit, int) { return unit->GetCombatModeMajor(); },
      [](const RadioMessage *m) { return static_cast<const RadioMessageBehaviour *>(m)->GetValue(); },
      [](AIGroup *group, const UnitList &list, int value) -> RadioMessage * {
        return new RadioMessageBehaviour(group, list, value);
      }};
  GrpCmdSendOrder(this, kind, units);
}

void AIGroup::SendLooseFormation(bool loose, const UnitList &units) {
  const GrpCmdOrderKind kind{
      RadioMessageLooseFormation::Type, loose ? 1 : 0,
      [](AIBrain *unit, int value) { unit->SetSemaphore(ApplyLooseFormation(unit->GetSemaphore(), value != 0)); },
      [](const AIBrain *unit, int value) {
        // Looseness is not stored apart from the semaphore, so the mapping is tried out: if it
        // leaves the semaphore alone, the order is already met. -1 can match neither 0 nor 1.
        const int mapped = ApplyLooseFormation(unit->GetSemaphore(), value != 0);
        return mapped == unit->GetSemaphore() ? value : -1;
      },
      [](const RadioMessage *m) { return static_cast<const RadioMessageLooseFormation *>(m)->GetValue(); },
      [](AIGroup *group, const UnitList &list, int value) -> RadioMessage * {
        return new RadioMessageLooseFormation(group, list, value != 0);
      }};
  GrpCmdSendOrder(this, kind, units);
}

void AIGroup::SendOpenFire(int openFire, const UnitList &units) {
  const GrpCmdOrderKind kind{
      RadioMessageOpenFire::Type, openFire,
      [](AIBrain *unit, int value) { unit->SetSemaphore(ApplyOpenFireState(unit->GetSemaphore(), value)); },
      [](const AIBrain *unit, int value) {
        // The same trial as for loose formation. A unit at 4 told open fire 2 maps to 4 and needs
        // no message; at 3 told 1 it maps to 1 and does.
        const int mapped = ApplyOpenFireState(unit->GetSemaphore(), value);
        return mapped == unit->GetSemaphore() ? value : -1;
      },
      [](const RadioMessage *m) { return static_cast<const RadioMessageOpenFire *>(m)->GetValue(); },
      [](AIGroup *group, const UnitList &list, int value) -> RadioMessage * {
        return new RadioMessageOpenFire(group, list, value);
      }};
  GrpCmdSendOrder(this, kind, units);
}

void AIGroup::SendSemaphore(int semaphore, const UnitList &units) {
  // Splits a semaphore into the two orders that lead to it from any start. For 4, a unit at 0 goes
  // to 2 by loose and to 4 by open fire 2; for 1, a unit at 4 goes to 3 and then to 1. Values
  // outside 0 to 4 send nothing.
  static constexpr bool Loose[5] = {false, false, true, false, true};
  static constexpr int Open[5] = {0, 1, 1, 2, 2};
  if (semaphore < 0 || semaphore > 4) return;
  SendLooseFormation(Loose[semaphore], units);
  SendOpenFire(Open[semaphore], units);
}

void AIGroup::SendTarget(Target *target, bool engage, bool fire, const UnitList &units, bool direct) {
  AIBrain *leader = Leader();
  if (!leader) return;
  UnitList list = GrpCmdWithoutNulls(units);
  RadioChannel *channel = GetOrderChannel();
  const Object *targetObject = target ? target->GetObject() : nullptr;
  for (int i = 0; i < list.Size();) {
    AIUnit *unit = list[i].GetLink();
    // A unit is never told to target itself or the vehicle it is in.
    if (targetObject && (unit->GetVehicle() == targetObject || unit->GetPerson() == targetObject)) {
      list.Delete(i);
      continue;
    }
    // Engage and fire are compared just when asked for, so a unit that already does more than the
    // order says is left alone.
    if (unit->GetTargetAssigned() == target && (!engage || unit->GetEngageTarget() == target) &&
        (!fire || unit->GetTargetEnableFire() == target)) {
      list.Delete(i);
      continue;
    }
    if (unit == leader || direct) {
      // With a null target, fire and engage apply to the target the unit already has, and the
      // assignment itself stays untouched.
      Target *current = unit->GetTargetAssigned();
      if (fire) unit->SetTargetEnableFire(target ? target : current);
      if (engage) unit->SetEngageTarget(target ? target : current);
      if (target) {
        unit->AssignTarget(target);
        TurnWeaponsToTarget(unit, target);
      }
      list.Delete(i);
      continue;
    }
    bool taken = false;
    GrpCmdScan(channel, [&](RadioMessage *message, bool spoken) {
      if (message->GetType() != RadioMessageTarget::Type) return false;
      auto *order = static_cast<RadioMessageTarget *>(message);
      // Two target orders are the same just when target, engage and fire all agree. An order to
      // engage therefore replaces a waiting plain assignment of the same target instead of merging
      // with it.
      const bool same = order->GetTarget() == target && order->GetEngage() == engage && order->GetFire() == fire;
      const bool addressed = order->IsRecipient(unit);
      if (spoken) {
        if (same && addressed) taken = true;
        return taken;
      }
      if (addressed) {
        if (same) taken = true;
        else order->RemoveRecipient(unit);
        return true;
      }
      if (same) {
        order->AddRecipient(unit);
        taken = true;
        return true;
      }
      return false;
    });
    if (taken) {
      list.Delete(i);
      continue;
    }
    ++i;
  }
  if (list.Size() > 0) channel->Transmit(new RadioMessageTarget(this, list, target, engage, fire, true));
}

void AIGroup::SendReportStatus(const UnitList &units) {
  AIBrain *leader = Leader();
  if (!leader) return;
  UnitList list = GrpCmdWithoutNulls(units);
  RadioChannel *channel = GetOrderChannel();
  for (int i = 0; i < list.Size();) {
    AIUnit *unit = list[i].GetLink();
    // The leader does not report to itself, and a unit already asked, in a waiting message or the
    // one being spoken, is not asked twice.
    const bool addressed = unit == leader || GrpCmdScan(channel, [&](RadioMessage *message, bool) {
                             return message->GetType() == RadioMessageReportStatus::Type &&
                                    static_cast<RadioMessageReportStatus *>(message)->IsRecipient(unit);
                           });
    if (addressed) list.Delete(i);
    else ++i;
  }
  if (list.Size() > 0) channel->Transmit(new RadioMessageReportStatus(this, list));
}

void AIGroup::SendFormation(int formation, AISubgroup *subgroup) {
  if (!subgroup || !Leader()) return;
  RadioChannel *channel = GetOrderChannel();
  bool spokenOther = false;
  const bool done = GrpCmdScan(channel, [&](RadioMessage *message, bool spoken) {
    if (message->GetType() != RadioMessageFormation::Type) return false;
    auto *order = static_cast<RadioMessageFormation *>(message);
    if (order->GetSubgroup() != subgroup) return false;
    if (!spoken) {
      // A waiting order for this subgroup is rewritten in place, so repeated changes of mind leave
      // one message with the last formation.
      order->SetFormation(formation);
      return true;
    }
    if (order->GetFormation() == formation) return true;
    spokenOther = true;
    return false;
  });
  if (done) return;
  // If another formation is being spoken right now, the present one is about to be replaced. Both
  // shortcuts are then skipped, even when the subgroup still stands in the wanted formation, so
  // that the new order follows the spoken one.
  if (!spokenOther) {
    if (subgroup->GetFormation() == formation) return;
    if (CountUnits() == 1) {
      subgroup->SetFormation(formation);
      return;
    }
  }
  channel->Transmit(new RadioMessageFormation(this, subgroup, formation));
}

// ---- replies ----

void AIGroup::SendFireStatus(AIBrain *unit, bool ready) {
  RadioChannel *channel = GetOrderChannel();
  const AutoArray<Ref<RadioMessage>> &queue = channel->GetQueued();
  // Looks from the oldest message and matches on type alone, whichever unit it came from. The loop
  // ends right after Cancel, so it does not go on over a queue that may have changed.
  for (int i = 0; i < queue.Size(); ++i)
    if (queue[i] && queue[i]->GetType() == RadioMessageFireStatus::Type) {
      channel->Cancel(queue[i].GetRef(), Leader());
      break;
    }
  channel->Transmit(new RadioMessageFireStatus(unit, ready));
}

void AIGroup::SendUnderFire(AIBrain *unit) {
  if (unit) GetOrderChannel()->Transmit(new RadioMessageUnderFire(unit, this));
}

void AIGroup::SendCoverMe(AIBrain *unit) { GetOrderChannel()->Transmit(new RadioMessageCoverMe(unit, this)); }

void AIGroup::SendCovering(AIBrain *unit) { GetOrderChannel()->Transmit(new RadioMessageCovering(unit, this)); }

void AIGroup::SendContact(AIBrain *unit) {
  if (unit) GetOrderChannel()->Transmit(new RadioMessageContact(unit, this));
}

void AIGroup::SendClear(AIBrain *unit) {
  if (unit) GetOrderChannel()->Transmit(new RadioMessageClear(unit, this));
}

// ---- queries ----

namespace {
// Looks on both channels, because a command can wait on either. The group test is needed since the
// centre's channel is not this group's own.
template <class Test> bool GrpCmdAnyCommandMessage(const AIGroup *group, Test &&test) {
  RadioChannel *channels[2] = {const_cast<AIGroup *>(group)->GetOrderChannel(), group->GetCenterCommandChannel()};
  for (RadioChannel *channel : channels) {
    const bool found = GrpCmdScan(channel, [&](RadioMessage *message, bool) {
      if (message->GetType() != RadioMessageCommand::Type) return false;
      auto *order = static_cast<RadioMessageCommand *>(message);
      return order->GetGroup() == group && test(order);
    });
    if (found) return true;
  }
  return false;
}
} // namespace

// True as soon as a subgroup holds such a command or one is still waiting or being spoken on the
// radio, so an order counts before it has been received.
bool AIGroup::HasCommandOfType(int message) const {
  for (int s = 0; s < NSubgroups(); ++s)
    if (const AISubgroup *subgroup = GetSubgroup(s); subgroup && subgroup->HasCommand(message)) return true;
  return GrpCmdAnyCommandMessage(this,
                                 [&](const RadioMessageCommand *order) { return order->GetCommand()._message == message; });
}

bool AIGroup::UnitHasCommandOfType(const AIUnit *unit, int message) const {
  // The span points at the parameter, which lives until the call returns.
  return UnitHasCommandOfAnyType(unit, std::span<const int>(&message, 1));
}

bool AIGroup::UnitHasCommandOfAnyType(const AIUnit *unit, std::span<const int> messages) const {
  if (!unit) return false;
  // A command held by the subgroup counts for each of its units, whereas a radio message counts
  // just for the units it is addressed to.
  if (const AISubgroup *subgroup = unit->GetSubgroup())
    for (int message : messages)
      if (subgroup->HasCommand(message)) return true;
  return GrpCmdAnyCommandMessage(this, [&](const RadioMessageCommand *order) {
    const int message = order->GetCommand()._message;
    return std::find(messages.begin(), messages.end(), message) != messages.end() && order->IsRecipient(unit);
  });
}

void AIGroup::CancelAutoGetIn(const AIUnit *unit) {
  if (!unit) return;
  RadioChannel *channels[2] = {GetOrderChannel(), GetCenterCommandChannel()};
  for (RadioChannel *channel : channels) {
    if (!channel) continue;
    // Matches are gathered first and cancelled after the scan, so the queue is not changed while
    // it is being walked. The Refs keep the messages alive until then. Cancel acts on the whole
    // message, not on one recipient.
    AutoArray<Ref<RadioMessage>> doomed;
    GrpCmdScan(channel, [&](RadioMessage *message, bool) {
      if (message->GetType() != RadioMessageCommand::Type) return false;
      auto *order = static_cast<RadioMessageCommand *>(message);
      if (order->GetCommand()._message == Command::GetIn && order->GetCommand().IsAutoContext() &&
          order->IsRecipient(unit))
        doomed.Add(Ref<RadioMessage>(message));
      return false;
    });
    for (int i = 0; i < doomed.Size(); ++i) channel->Cancel(doomed[i].GetRef(), Leader());
  }
}

// Sets the mode on the units directly, with no message and no regard to orders still waiting on
// the channel, unlike SendBehaviour.
void AIGroup::SetCombatModeMajor(int mode) {
  for (int i = 0; i < NUnits(); ++i) {
    AIBrain *unit = GetUnit(i);
    if (!unit) continue;
    const int before = unit->GetCombatMode();
    unit->SetCombatModeMajor(mode);
    if (unit->GetCombatMode() != before) unit->OnCombatModeChanged();
  }
}

void AIGroup::SetFormation(AISubgroup *subgroup, int formation) {
  if (subgroup) subgroup->SetFormation(formation);
}
