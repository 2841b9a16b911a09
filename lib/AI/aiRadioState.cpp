// The standing orders of a group by radio: their shared sentence, the
// effect of each on its recipients when spoken, the turret and crew rules
// of the units in vehicles, and the group's sending that applies an order
// at once where no radio is needed.
#include "lib/AI/aiRadioState.hpp"

#include "Es/Framework/appFrame.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace RadioStateSource {
// Source position of the checks of the order values.
constexpr const char *File = "lib/AI/aiRadio";
constexpr int BehaviourLine = 2301;
constexpr int OpenFireStatusLine = 2367;
constexpr int OpenFireStateLine = 2412;
constexpr int FormationPosLine = 2563;
constexpr int UnitPosLine = 2611;
} // namespace RadioStateSource

namespace {

using RSUnitList = AutoArray<LLink<AIBrain>>;

// Null on foot and also in a vehicle that is not a Transport, so callers need just this one test
// before asking for commander, gunner or turret.
Transport *RadioStateVehicle(const AIUnit *unit) {
  return unit->IsInVehicle() ? dynamic_cast<Transport *>(unit->GetInVehicle()) : nullptr;
}

// The turret the unit mans in its vehicle when it is not the vehicle's
// commander; null otherwise.
Turret *RadioStateOwnTurret(const AIUnit *unit, Transport *&vehicle) {
  // Written before the first return, so the caller has the vehicle even when no turret comes back.
  // RadioMessageTarget::OnTransmitted relies on this for a leader who commands the vehicle or mans
  // no turret in it.
  vehicle = RadioStateVehicle(unit);
  if (!vehicle || vehicle->GetCommanderBrain() == unit) return nullptr;
  TurretContext context;
  if (!vehicle->FindTurretByGunner(unit->GetPerson(), context)) return nullptr;
  return context._turret;
}

// The gunner of the vehicle the unit commands, when the unit and the
// gunner are both no player; null otherwise.
AIBrain *RadioStateCrewGunner(const AIUnit *unit) {
  // Lets a watch order to the commander reach his gunner as well. With a player in either seat
  // nothing is passed on.
  Transport *vehicle = RadioStateVehicle(unit);
  if (!vehicle || vehicle->GetCommanderBrain() != unit || unit->IsAnyPlayer()) return nullptr;
  AIBrain *gunner = vehicle->GunnerBrain();
  return gunner && gunner != unit && !gunner->IsAnyPlayer() ? gunner : nullptr;
}

// The word and text of the target's type; "unknown" without a target.
void RadioStateTargetWord(RadioSentence &params, const Target *target) {
  params.AddTypeWords(target ? target->GetType() : nullptr);
}

// Fire discipline 0 also drops the automatic GET IN orders of the unit's
// subgroup.
void RadioStateSetSemaphore(AIUnit *unit, int semaphore) {
  unit->SetSemaphore(semaphore);
  // The value is read back after setting, so the orders are dropped only if the unit really holds
  // the new semaphore.
  if (semaphore == AIBrain::SemaphoreBlue && unit->GetSemaphore() == semaphore)
    if (AISubgroup *subgroup = unit->GetSubgroup()) subgroup->DropAutoGetIn();
}

} // namespace

// ---- the shared sentence ----

RString RadioMessageState::PrepareSentence(RadioSentence &params) const {
  // Links can lapse after the message was made, so group, leader and recipients are looked up
  // afresh here.
  AIGroup *group = _from.GetLink();
  AIBrain *leader = group ? group->Leader() : nullptr;
  if (!leader) return RString();
  bool anyLive = false;
  ForEachRecipient([&](AIUnit *) { anyLive = true; });
  if (!anyLive) return RString();
  AIBrain *camera = GWorld ? GWorld->GetCameraOnBrain() : nullptr;
  // Decided before unnumbered recipients are dropped, so it reflects the list as it was addressed.
  _playerMsg = camera && IsRecipient(camera->GetUnit());
  if (DropsUnnumbered()) {
    // The message itself loses the entries; a queued message keeps only
    // what may be said and applied.
    UnitList &to = const_cast<UnitList &>(_to);
    // Runs backwards because Delete moves later entries down: with entries 1 and 2 of four to go,
    // a forward walk would delete 1 and step over the other. The link is tested before the number
    // is read through it.
    for (int i = to.Size() - 1; i >= 0; --i)
      if (!to[i] || to[i]->GetUnitNumber() == 0) to.Delete(i);
    // The count above took in unnumbered units too, so the list can still run empty here.
    if (to.Size() == 0) return RString();
  }
  RSUnitList units;
  for (int i = 0; i < _to.Size(); ++i) units.Add(LLink<AIBrain>(_to[i].GetLink()));
  params.AddUnitList(units, SentenceVehicleFlag(), false);
  // The units are already in params by now; the empty name, not empty params, tells the caller
  // that nothing is said.
  RString name = StateSentence(params);
  if (name.GetLength() == 0) return RString();
  params.AddUnit(leader);
  return name;
}

// ---- behaviour ----

namespace {
bool RadioStateBehaviourValid(int behaviour) { return behaviour >= 1 && behaviour <= 5; }
} // namespace

RString RadioMessageBehaviour::StateSentence(RadioSentence &) const {
  // Ordered by behaviour value less one: behaviour 3 takes Names[2], "SentBehaviourAware".
  static constexpr const char *Names[5] = {"SentBehaviourCareless", "SentBehaviourSafe", "SentBehaviourAware",
                                           "SentBehaviourCombat", "SentBehaviourStealth"};
  if (!RadioStateBehaviourValid(_behaviour)) {
    FailedCheck(RadioStateSource::File, RadioStateSource::BehaviourLine, "Behaviour");
    return RString();
  }
  return RString(Names[_behaviour - 1]);
}

void RadioMessageBehaviour::OnTransmitted(int channelKind) {
  // An order whose group is gone has no effect, even if the links to its recipients still hold.
  // The other OnTransmitted methods here open with the same test.
  if (!_from.GetLink()) return;
  // Checked again and not left to StateSentence, because SendState applies clones for which no
  // sentence was prepared.
  if (!RadioStateBehaviourValid(_behaviour)) {
    FailedCheck(RadioStateSource::File, RadioStateSource::BehaviourLine, "Behaviour");
    return;
  }
  ForEachRecipient([&](AIUnit *unit) { unit->SetCombatModeMajor(_behaviour); });
}

// ---- fire discipline ----

RString RadioMessageOpenFire::GetCategory() const {
  if (_open == 0 || _open == 1) return RString("UrgentCommand");
  if (_open != 2) FailedCheck(RadioStateSource::File, RadioStateSource::OpenFireStatusLine, "Open fire status");
  return RString("NormalCommand");
}

RString RadioMessageOpenFire::StateSentence(RadioSentence &) const {
  const AIGroup *group = _from.GetLink();
  const int minor = group ? group->GetCombatModeMinor() : 0;
  // The group's minor mode picks the wording, not that of single units, since one sentence serves
  // all recipients.
  const bool combat = minor == CMCombat || minor == CMStealth;
  if (_open == 0 || _open == 1) return RString(combat ? "SentHoldFireInCombat" : "SentHoldFire");
  // An unknown state is reported yet still spoken as open fire; the name is not empty, so the
  // message is not silenced as it is for a bad behaviour or stance.
  if (_open != 2) FailedCheck(RadioStateSource::File, RadioStateSource::OpenFireStateLine, "Open Fire State");
  return RString(combat ? "SentOpenFireInCombat" : "SentOpenFire");
}

void RadioMessageOpenFire::OnTransmitted(int channelKind) {
  if (!_from.GetLink()) return;
  // The order is combined with each unit's own current semaphore, so there is no single new value
  // for the whole list.
  ForEachRecipient([&](AIUnit *unit) { RadioStateSetSemaphore(unit, ApplyOpenFireState(unit->GetSemaphore(), _open)); });
}

RString RadioMessageLooseFormation::StateSentence(RadioSentence &) const {
  return RString(_loose ? "SentLooseFormation" : "SentKeepFormation");
}

void RadioMessageLooseFormation::OnTransmitted(int channelKind) {
  if (!_from.GetLink()) return;
  // Uses the same setter as the fire order, so the GET IN rule holds here too when the result is
  // SemaphoreBlue.
  ForEachRecipient(
      [&](AIUnit *unit) { RadioStateSetSemaphore(unit, ApplyLooseFormation(unit->GetSemaphore(), _loose)); });
}

// ---- formation place and stance ----

RString RadioMessageFormationPos::StateSentence(RadioSentence &) const {
  // The empty first entry lets the state index the table directly: 3 gives "SentFormPosFlankLeft".
  // The range test below keeps 0 from being used.
  static constexpr const char *Names[5] = {"", "SentFormPosAdvance", "SentFormPosStayBack", "SentFormPosFlankLeft",
                                           "SentFormPosFlankRight"};
  if (_state < 1 || _state > 4) {
    FailedCheck(RadioStateSource::File, RadioStateSource::FormationPosLine, "FormationPos");
    return RString();
  }
  return RString(Names[_state]);
}

void RadioMessageFormationPos::OnTransmitted(int channelKind) {
  if (!_from.GetLink()) return;
  // Place 0 is accepted here, so an order applied through SendState can put a unit back in
  // formation.
  if (_state < 0 || _state >= AIUnit::FormationPositions) {
    FailedCheck(RadioStateSource::File, RadioStateSource::FormationPosLine, "FormationPos");
    return;
  }
  ForEachRecipient([&](AIUnit *unit) { unit->SetFormationPosition(_state); });
}

RString RadioMessageUnitPos::StateSentence(RadioSentence &) const {
  static constexpr const char *Names[4] = {"SentUnitPosUp", "SentUnitPosMiddle", "SentUnitPosDown", "SentUnitPosAuto"};
  if (_state < 0 || _state > 3) {
    FailedCheck(RadioStateSource::File, RadioStateSource::UnitPosLine, "UnitPos");
    return RString();
  }
  return RString(Names[_state]);
}

void RadioMessageUnitPos::OnTransmitted(int channelKind) {
  if (!_from.GetLink()) return;
  if (_state < 0 || _state > 3) {
    FailedCheck(RadioStateSource::File, RadioStateSource::UnitPosLine, "UnitPos");
    return;
  }
  ForEachRecipient([&](AIUnit *unit) { unit->SetUnitPosition(_state); });
}

// ---- watching ----

void RadioMessageWatchAround::OnTransmitted(int channelKind) {
  if (!_from.GetLink()) return;
  ForEachRecipient([&](AIUnit *unit) {
    unit->SetWatchAround();
    if (AIBrain *gunner = RadioStateCrewGunner(unit)) gunner->SetWatchAround();
  });
}

RString RadioMessageWatchDir::StateSentence(RadioSentence &params) const {
  params.AddClockDirection(_dir);
  return RString("SentWatchDir");
}

void RadioMessageWatchDir::OnTransmitted(int channelKind) {
  if (!_from.GetLink()) return;
  ForEachRecipient([&](AIUnit *unit) {
    // A direction is not handed to a turret as a position or target is; a gunner who does not
    // command gets it as a unit.
    unit->SetWatchDirection(_dir);
    if (AIBrain *gunner = RadioStateCrewGunner(unit)) gunner->SetWatchDirection(_dir);
  });
}

RString RadioMessageWatchPos::StateSentence(RadioSentence &params) const {
  params.AddClockPosition(_pos);
  return RString("SentWatchPos");
}

void RadioMessageWatchPos::OnTransmitted(int channelKind) {
  if (!_from.GetLink()) return;
  ForEachRecipient([&](AIUnit *unit) {
    Transport *vehicle = nullptr;
    // The gunner's turret takes the position in place of the unit. The return ends this
    // recipient's turn, not the loop over the others.
    if (Turret *turret = RadioStateOwnTurret(unit, vehicle)) {
      vehicle->TurretWatchPosition(turret, _pos);
      return;
    }
    unit->SetWatchPosition(_pos, false);
    if (AIBrain *gunner = RadioStateCrewGunner(unit)) gunner->SetWatchPosition(_pos, false);
  });
}

RString RadioMessageWatchTgt::StateSentence(RadioSentence &params) const {
  RadioStateTargetWord(params, _tgt.GetLink());
  return RString("SentWatchTgt");
}

void RadioMessageWatchTgt::OnTransmitted(int channelKind) {
  if (!_from.GetLink()) return;
  Target *target = _tgt.GetLink();
  ForEachRecipient([&](AIUnit *unit) {
    Transport *vehicle = nullptr;
    if (Turret *turret = RadioStateOwnTurret(unit, vehicle)) {
      vehicle->TurretWatchTarget(turret, target);
      return;
    }
    unit->SetWatchTarget(target, false);
    if (AIBrain *gunner = RadioStateCrewGunner(unit)) gunner->SetWatchTarget(target, false);
  });
}

void RadioMessageWatchAuto::OnTransmitted(int channelKind) {
  if (!_from.GetLink()) return;
  ForEachRecipient([&](AIUnit *unit) {
    Transport *vehicle = nullptr;
    if (RadioStateOwnTurret(unit, vehicle)) {
      // The turret's gunner gets a null target through the same call by which RadioMessageTarget
      // gives him one.
      vehicle->OrderTurretTarget(CastToPerson(unit->GetPerson()), nullptr);
      return;
    }
    unit->SetNoWatch();
  });
}

// ---- status ----

void RadioMessageReportStatus::OnTransmitted(int channelKind) {
  if (!_from.GetLink()) return;
  ForEachRecipient([&](AIUnit *unit) {
    AIGroup *group = unit->GetGroup();
    if (unit->IsAlive()) {
      unit->ReportStatus();
      // Without a group there is no slot whose states could be reset; the loop goes on with the
      // next recipient.
      if (!group) return;
      group->SetHealthState(unit, 0);
      group->SetDammageState(unit, 0);
      group->SetFuelState(unit, 0);
      group->SetAmmoState(unit, 0);
    } else if (group) {
      // Lowered only when earlier, and never for a unit marked lost.
      group->SetReportDeadline(unit, Time(Glob().time + 5000));
    }
  });
}

// ---- target ----

RString RadioMessageTarget::PrepareSentence(RadioSentence &params) const {
  // A null target passes, since "no target" is an order with words of its own.
  const Target *target = _target.GetLink();
  if (target && target->IsVanishedOrDestroyed()) return RString();
  return RadioMessageState::PrepareSentence(params);
}

RString RadioMessageTarget::StateSentence(RadioSentence &params) const {
  const Target *target = _target.GetLink();
  RadioStateTargetWord(params, target);
  // The flags pick the verb and the target its variant: both flags with a target give
  // "SentCmdAttack", engage alone "SentEngage", fire alone "SentFire", neither "SentTarget".
  if (_engage) {
    if (_fire) return RString(target ? "SentCmdAttack" : "SentAttackNoTarget");
    return RString(target ? "SentEngage" : "SentEngageNoTarget");
  }
  if (_fire) return RString(target ? "SentFire" : "SentFireNoTarget");
  return RString(target ? "SentTarget" : "SentNoTarget");
}

void RadioMessageTarget::OnTransmitted(int channelKind) {
  if (!_from.GetLink()) return;
  Target *target = _target.GetLink();
  // Tested again because the target may have been lost since the sentence was prepared, and
  // SendState's clones arrive without one.
  if (target && target->IsVanishedOrDestroyed()) return;
  if (target && GWorld) {
    AIBrain *controlling = GWorld->GetControllingBrain(GWorld->GetCameraOn());
    InGameUI *ui = dynamic_cast<InGameUI *>(GWorld->GetInGameUI());
    if (controlling && ui && IsRecipient(controlling->GetUnit())) ui->NoteTargetOrder();
  }
  const Object *targetObject = target ? target->GetObject() : nullptr;
  ForEachRecipient([&](AIUnit *unit) {
    if (target) {
      const Person *person = CastToPerson(unit->GetPerson());
      // A person not local to this machine has the target shown over the network. This comes
      // before the test below, so it happens even when that test then skips the unit.
      if (person && !person->IsLocal() && person->GetPlayerId() != 1)
        NetworkManager::GetInstance().ShowTarget(unit->GetPerson(), target);
      // A unit is not set on itself or on its own vehicle.
      if (targetObject && (targetObject == unit->GetVehicle() || targetObject == unit->GetPerson())) return;
    }
    Transport *vehicle = nullptr;
    // A gunner who does not command his vehicle: the turret takes the target.
    if (RadioStateOwnTurret(unit, vehicle)) {
      vehicle->OrderTurretTarget(CastToPerson(unit->GetPerson()), target);
      return;
    }
    // The leader riding in a vehicle has its gunner take the target.
    if (vehicle && unit->IsGroupLeader()) {
      // The leader's own assignment and the engage and fire flags are left alone on this path;
      // without a gunner nothing happens.
      AIBrain *gunner = vehicle->GunnerBrain();
      if (Person *gunnerPerson = gunner ? CastToPerson(gunner->GetPerson()) : nullptr)
        vehicle->OrderTurretTarget(gunnerPerson, target);
      return;
    }
    // Read before AssignTarget below can change it. An engage or fire order without a target thus
    // refers to the one the unit already has.
    Target *chosen = target ? target : unit->GetTargetAssigned();
    if (_engage) unit->SetEngageTarget(chosen);
    if (_fire) unit->SetTargetEnableFire(chosen);
    // A null target clears the assignment only with the cancel flag; without it the unit keeps
    // what it had.
    if (target || _cancelTarget) unit->AssignTarget(target);
    if (target) TurnWeaponsToTarget(unit, target);
  });
}

void RadioMessageTarget::OnCanceled() {
  ForEachRecipient([&](AIUnit *unit) {
    // The group is asked from the unit and not taken from _from, so the slot cleared is the one in
    // its present group.
    if (AIGroup *group = unit->GetGroup()) group->UnassignTarget(unit);
  });
}

// ---- sending ----

void AIGroup::SendState(RadioMessageState *message, bool force) {
  if (!message) return;
  // Holds the message for the whole call, so one that is freshly made and not transmitted is freed
  // on return.
  Ref<RadioMessage> keep(message);
  AIBrain *leader = Leader();
  // Walks the group's slots and not the recipient list, so RemoveRecipient below does not disturb
  // the loop.
  for (int i = 0; i < NUnits(); ++i) {
    AIBrain *brain = GetUnit(i);
    AIUnit *unit = brain ? brain->GetUnit() : nullptr;
    if (!unit || !message->IsRecipient(unit)) continue;
    // Three cases apply at once: no leader, the leader himself, or force. If the leader and two
    // others are addressed without force, he gets the order now and the message goes out for the
    // two.
    if (leader && unit != leader && !force) continue;
    // OnTransmitted acts on its whole list, so each unit is served by a copy cut down to that
    // unit.
    Ref<RadioMessageState> clone(message->Clone());
    clone->ClearRecipients();
    clone->AddRecipient(unit);
    clone->OnTransmitted(RadioChannel::KindGroup);
    // Left on the list, the unit would get the order a second time once the message is spoken.
    message->RemoveRecipient(unit);
  }
  if (!leader) return;
  bool anyLive = false;
  // Entries whose link has lapsed do not count; a message with nobody left is kept off the
  // channel.
  for (int i = 0; i < message->GetRecipients().Size(); ++i)
    if (message->GetRecipients()[i]) anyLive = true;
  if (anyLive) GetOrderChannel()->Transmit(message);
}
