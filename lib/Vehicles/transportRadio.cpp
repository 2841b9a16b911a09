// The vehicle-internal radio orders: who each is addressed to, what it does
// to the vehicle when it is spoken, the sentence it is spoken with, its
// saved state, the factory by type number and the scans of the channel.
#include "lib/Vehicles/transportRadio.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "El/ParamArchive/paramArchiveMath.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportRadioParams.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

AIBrain *RadioBrainOf(const Person *person) { return person ? person->GetBrain() : nullptr; }

// The order handlers test coordinates with this before storing them, because a NaN or infinite
// component would spread through every later calculation that uses the position.
bool RadioFinite(const Vector3P &v) { return std::isfinite(v.X()) && std::isfinite(v.Y()) && std::isfinite(v.Z()); }

// The word and text of an entity type; "unknown" without one.
void RadioAddTypeWord(SentenceParams &params, const EntityAIType *type) {
  if (type) params.AddWordText(type->GetNameSound(), type->GetDisplayName());
  else params.AddWordText("unknown", "unknown");
}

bool RadioIsPlayer(const AIBrain *brain) { return brain && brain->IsPlayer(); }

// A weapon with no mode counts as not automatic. GetEffectiveCommand and ExecuteSimpleCommand both
// use this test to tell a weapon that is released and held from one that is fired shot by shot.
bool RadioAutoFire(const WeaponsState &weapons) {
  const WeaponModeType *mode = weapons.GetWeaponMode(weapons.GetCurrentWeapon());
  return mode && mode->_autoFire;
}

} // namespace

// This is more than a test: when the receiver exists but is dead, it also schedules a report about
// him with his group. Callers therefore put their cheap checks first, so an order that would be
// dropped anyway does not cause a report. A null brain gives false and no report.
bool RadioReceiverLives(AIBrain *brain) {
  if (!brain) return false;
  if (brain->IsNotDead()) return true;
  // The due time is summed in 64 bits and capped at INT32_MAX, so adding the delay late in a long
  // game cannot wrap to a negative time.
  if (AIGroup *group = brain->GetGroup())
    group->ScheduleReport(
        brain, int32_t(std::min<int64_t>(int64_t(Glob().time) + VehicleRadioSource::DeadReceiverReportMs, INT32_MAX)));
  return false;
}

// The table pairs each command with its text for SerializeEnum and ends at the entry with -1. A
// new command needs an entry before that one.
const EnumNameEntry *SimpleCommandNames() {
  static const EnumNameEntry names[] = {
      {SCForward, "FORWARD"},   {SCStop, "STOP"},         {SCBack, "BACK"},
      {SCFast, "FAST"},         {SCSlow, "SLOW"},         {SCLeft, "LEFT"},
      {SCRight, "RIGHT"},       {SCFire, "FIRE"},         {SCCeaseFire, "CEASE FIRE"},
      {SCKeyUp, "KEY UP"},      {SCKeyDown, "KEY DOWN"},  {SCKeySlow, "KEY SLOW"},
      {SCKeyFast, "KEY FAST"},  {SCKeyFire, "KEY FIRE"},  {SCManualFire, "MANUAL FIRE"},
      {SCCancelManualFire, "CANCEL MANUAL FIRE"}, {-1, ""}};
  return names;
}

// ---- the common parts ----

RadioMessageVehicle::RadioMessageVehicle(Transport *vehicle) : _vehicle(vehicle) {}

// Gives null when the linked object is gone or is not a Transport. A message can outlive its
// vehicle while it waits in the channel, so each handler has to check the result again.
Transport *RadioMessageVehicle::GetVehicle() const { return dynamic_cast<Transport *>(_vehicle.GetLink()); }

AIBrain *RadioMessageVehicle::CommanderSender() const {
  Transport *vehicle = GetVehicle();
  return vehicle ? vehicle->GetCommanderBrain() : nullptr;
}

LSError RadioMessageVehicle::SerializeVehicle(ParamArchive &ar) {
  PAR_CHECK(RadioMessage::Serialize(ar));
  PAR_CHECK(ar.SerializeRef("Vehicle", _vehicle, 1));
  return LSOK;
}

// Called from PrepareSentence, which is const, so the parameters are kept in a member that can
// change on a const message. Each call overwrites the previous values.
void RadioMessageWithMove::PrepareMoveParams(AIBrain *brain, AIGroup *group, const Vector3P &destination) const {
  _moveParams.brain = brain;
  _moveParams.group = group;
  _moveParams.destination = destination;
}

RadioMessageWithTarget::RadioMessageWithTarget(Transport *vehicle, Person *receiver, Target *target)
    : RadioMessageVehicle(vehicle), _receiver(receiver), _target(target) {}

Person *RadioMessageWithTarget::GetReceiver() const { return CastToPerson(_receiver.GetLink()); }
AIBrain *RadioMessageWithTarget::GetTo() const { return RadioBrainOf(GetReceiver()); }

// The base part comes first, then the message's own links. Loading and saving share this one path,
// so the names and their order serve both directions.
LSError RadioMessageWithTarget::Serialize(ParamArchive &ar) {
  PAR_CHECK(SerializeVehicle(ar));
  PAR_CHECK(ar.SerializeRef("Receiver", _receiver, 1));
  PAR_CHECK(ar.SerializeRef("Target", _target, 1));
  return LSOK;
}

void RadioMessageWithTarget::AddTargetWord(SentenceParams &params) const {
  const Target *target = GetTarget();
  RadioAddTypeWord(params, target ? target->GetType() : nullptr);
}

// The height difference is dropped so that the bearing is purely horizontal. Without a target or a
// vehicle the sentence simply gets no bearing.
void RadioMessageWithTarget::AddTargetBearing(SentenceParams &params) const {
  const Target *target = GetTarget();
  const Transport *vehicle = GetVehicle();
  if (!target || !vehicle) return;
  const Vector3P offset = target->GetPosition() - vehicle->GetPosition();
  params.AddAzimuth(Vector3P(offset.X(), 0, offset.Z()));
}

// The result is false when the vehicle is gone or the receiver no longer sits at a turret with
// weapons. The flag separates an order to fire (true) from an order to aim only (false).
bool RadioMessageWithTarget::SetFireTarget(bool commanded) const {
  Transport *vehicle = GetVehicle();
  return vehicle && vehicle->OrderTurret(GetReceiver(), GetTarget(), commanded);
}

// Both target and fire orders end here. A null target is accepted and passed on, which is how a
// "no target" order takes effect. Nothing is changed unless the gunner has a turret with a weapons
// state.
bool Transport::OrderTurret(Person *gunner, Target *target, bool commanded) {
  TurretContext context;
  if (!gunner || !FindTurretByGunner(gunner, context) || !context._weapons) return false;
  FireState &fire = context._weapons->_fire;
  fire.SetTarget(RadioBrainOf(gunner), target);
  // Under a player commander the initial target state is capped at 3: a 4 becomes 3, while a 2
  // stays 2. The cap comes after SetTarget so that it acts on the state that call leaves behind.
  if (RadioIsPlayer(GetCommanderBrain()) && fire._initState > TargetStateValue(3))
    fire._initState = TargetStateValue(3);
  fire._gunner = SoftLink<Object>(gunner);
  fire._weapon = context._weapons->GetCurrentWeapon();
  // Only a fire order lifts the prepare-only hold. An aiming order leaves the hold as it was, so a
  // gunner who was already released stays released on the new target.
  if (commanded) fire._firePrepareOnly = false;
  fire._fireCommanded = commanded;
  return true;
}

// Refuses the vehicle itself as a target, then only aims. A null target passes the check and
// reaches OrderTurret.
bool Transport::OrderTurretTarget(Person *gunner, Target *target) {
  if (target && target->GetEntity() == this) return false;
  return OrderTurret(gunner, target, false);
}

RadioMessageVReceiver::RadioMessageVReceiver(Transport *vehicle, Person *receiver)
    : RadioMessageVehicle(vehicle), _receiver(receiver) {}

Person *RadioMessageVReceiver::GetReceiver() const { return CastToPerson(_receiver.GetLink()); }
AIBrain *RadioMessageVReceiver::GetTo() const { return RadioBrainOf(GetReceiver()); }

LSError RadioMessageVReceiver::SerializeReceiver(ParamArchive &ar) {
  PAR_CHECK(SerializeVehicle(ar));
  PAR_CHECK(ar.SerializeRef("Receiver", _receiver, 1));
  return LSOK;
}

// ---- move, azimut, stop turning, formation ----

void RadioMessageVMove::OnTransmitted(int channelKind) {
  Transport *vehicle = GetVehicle();
  // A destination that is not finite would stay in _driverPos for good.
  if (!vehicle || !RadioFinite(_destination) || !RadioReceiverLives(vehicle->DriverBrain())) return;
  vehicle->SetDriverPos(_destination);
}

// An empty result means there is nothing to say, here because nobody drives. Otherwise the move
// parameters are filled first, since the returned name alone does not carry the destination.
RString RadioMessageVMove::PrepareSentence(RadioSentence &params) const {
  Transport *vehicle = GetVehicle();
  AIBrain *driver = vehicle ? vehicle->DriverBrain() : nullptr;
  if (!driver) return RString();
  PrepareMoveParams(driver, driver->GetGroup(), _destination);
  return "SelectVehicleMoveSentence";
}

LSError RadioMessageVMove::Serialize(ParamArchive &ar) {
  PAR_CHECK(SerializeVehicle(ar));
  PAR_CHECK(::Serialize(ar, "destination", _destination, 1));
  return LSOK;
}

void RadioMessageVAzimut::OnTransmitted(int channelKind) {
  Transport *vehicle = GetVehicle();
  // The finite test stands before the receiver test, so a bad angle is dropped without scheduling
  // a report on a dead driver.
  if (!vehicle || !std::isfinite(_azimut) || !RadioReceiverLives(vehicle->DriverBrain())) return;
  vehicle->SetAzimutWanted(_azimut);
}

RString RadioMessageVAzimut::PrepareSentence(RadioSentence &params) const {
  Transport *vehicle = GetVehicle();
  if (!vehicle || !vehicle->DriverBrain()) return RString();
  static const char *const sectors[] = {"north", "northEast", "east", "southEast",
                                        "south", "southWest", "west", "northWest"};
  // The factor is 4/pi, which turns radians into eighths of a circle: pi/2 gives 2, "east", and
  // 0.3 gives 0.38, rounded to "north". The range test is made on the double, so a NaN fails it
  // and is never cast to an index.
  const double sector = std::nearbyint(double(_azimut) * 1.2732395093040454);
  if (sector >= 0 && sector < 8) params.AddWordText(sectors[int(sector)], sectors[int(sector)]);
  return "VehicleAzimut";
}

LSError RadioMessageVAzimut::Serialize(ParamArchive &ar) {
  PAR_CHECK(SerializeVehicle(ar));
  PAR_CHECK(ar.Serialize("azimut", _azimut, 1));
  return LSOK;
}

void RadioMessageVStopTurning::OnTransmitted(int channelKind) {
  Transport *vehicle = GetVehicle();
  if (!vehicle || !std::isfinite(_azimut) || !RadioReceiverLives(vehicle->DriverBrain())) return;
  vehicle->StopTurning(_azimut);
}

RString RadioMessageVStopTurning::PrepareSentence(RadioSentence &params) const {
  Transport *vehicle = GetVehicle();
  if (!vehicle || !vehicle->DriverBrain()) return RString();
  // The sentence names the motion that goes on once the turn ends, read from the vehicle's mode at
  // the moment the sentence is prepared. Modes without a case of their own are spoken as a stop.
  switch (vehicle->GetMoveMode()) {
  case VMMBack: return "VehicleBackward";
  case VMMSlow: return "VehicleSlower";
  case VMMForward: return "VehicleForward";
  case VMMFast: return "VehicleFaster";
  default: return "VehicleStop";
  }
}

void RadioMessageVFormation::OnTransmitted(int channelKind) {
  Transport *vehicle = GetVehicle();
  if (!vehicle) return;
  AIBrain *driver = vehicle->DriverBrain();
  if (!RadioReceiverLives(driver)) return;
  vehicle->CommanderJoin();
}

// Puts the vehicle back in formation in three steps: the move mode, then the commander's subgroup
// merged into the group's main one, then the driver's wanted position. Without a driver nothing
// changes; without a commander only the merge is skipped.
void Transport::CommanderJoin() {
  AIBrain *driver = DriverBrain();
  if (!driver) return;
  _moveMode = VMMFormation;
  if (AIBrain *commander = GetCommanderBrain()) {
    AISubgroup *subgroup = commander->GetSubgroup();
    AIGroup *group = commander->GetGroup();
    AISubgroup *main = group ? group->GetMainSubgroup() : nullptr;
    // The comparison keeps the main subgroup from being joined to itself.
    if (subgroup && main && subgroup != main) subgroup->JoinTo(main);
  }
  driver->SetWantedPosition(_driverPos, 0.0f, DoNotPlan, true);
}

namespace {
Transport::CrewOrder TrRadioCrewOrder(int kind, const Turret *turret, Target *target, const Vector3P &position) {
  Transport::CrewOrder order;
  order.kind = kind;
  order.turret = turret;
  order.target = target;
  order.position = position;
  return order;
}
} // namespace

// Watch orders for a turret are only appended to _crewOrders here; the turret is not touched. This
// kind uses the position and leaves the target null.
void Transport::TurretWatchPosition(Turret *turret, const Vector3P &position) {
  _crewOrders.Add(TrRadioCrewOrder(CrewTurretWatchPosition, turret, nullptr, position));
}

// The counterpart for a target: the zero position is just a filler, and the kind tells the reader
// of the order which field counts.
void Transport::TurretWatchTarget(Turret *turret, Target *target) {
  _crewOrders.Add(TrRadioCrewOrder(CrewTurretWatchTarget, turret, target, Vector3P(0, 0, 0)));
}

RString RadioMessageVFormation::PrepareSentence(RadioSentence &params) const {
  Transport *vehicle = GetVehicle();
  return vehicle && vehicle->DriverBrain() ? RString("VehicleJoin") : RString();
}

// ---- simple commands ----

RString RadioMessageVSimpleCommand::GetCategory() const {
  // KEY FIRE is listed beside the commands it can turn into, so the category does not depend on
  // how the key resolves.
  return _cmd == SCFire || _cmd == SCCeaseFire || _cmd == SCKeyFire ? "UrgentCommand" : "NormalCommand";
}

// Turns a key press into a concrete command relative to what the vehicle is doing now; other
// commands pass through unchanged. It is computed afresh on each call, so the spoken sentence and
// the later execution can differ if the mode changes in between.
SimpleCommand RadioMessageVSimpleCommand::GetEffectiveCommand() const {
  Transport *vehicle = GetVehicle();
  if (!vehicle) return _cmd;
  VehicleMoveMode m = vehicle->GetMoveMode();
  // Formation and move modes say nothing about direction, so the motion is judged by speed along
  // the vehicle's own axis. In formation at speed 5 the mode counts as forward, so KEY UP gives
  // FAST and KEY DOWN gives STOP. Within 0.1 either way it counts as standing.
  if (m == VMMFormation || m == VMMMove) {
    const float speed = vehicle->GetModelSpeed().Z();
    m = speed < -0.1f ? VMMBack : speed > 0.1f ? VMMForward : VMMStop;
  }
  switch (_cmd) {
  // The keys step through the modes, and a change of direction passes through a stop: from back,
  // KEY UP gives STOP, a second press FORWARD, a third FAST.
  case SCKeyUp: return m == VMMBack ? SCStop : m == VMMForward || m == VMMFast ? SCFast : SCForward;
  // The reverse step: any forward motion is stopped first, and only a standing or reversing
  // vehicle is sent back.
  case SCKeyDown: return m == VMMSlow || m == VMMForward || m == VMMFast ? SCStop : SCBack;
  case SCKeySlow: return m == VMMBack ? SCStop : SCSlow;
  case SCKeyFast: return m == VMMBack ? SCStop : SCFast;
  case SCKeyFire: {
    TurretContext context;
    if (!vehicle->FindTurretByGunner(GetReceiver(), context) || !context._weapons) return SCFire;
    // The key works as a toggle only for an automatic weapon that is already released. One still
    // on hold is released, and a single-shot weapon gets another FIRE on each press.
    if (context._weapons->_fire._firePrepareOnly) return SCFire;
    return RadioAutoFire(*context._weapons) ? SCCeaseFire : SCFire;
  }
  default: return _cmd;
  }
}

void RadioMessageVSimpleCommand::OnTransmitted(int channelKind) {
  Transport *vehicle = GetVehicle();
  if (!vehicle) return;
  if (!RadioReceiverLives(GetTo())) {
    // Manual fire and its cancel go to the commander instead.
    if (_cmd != SCManualFire && _cmd != SCCancelManualFire) return;
    // The receiver test above has already scheduled a report if the addressee is dead; this second
    // one does the same for a dead commander and drops the order.
    if (!RadioReceiverLives(vehicle->GetCommanderBrain())) return;
  }
  // Execution gets the resolved command, since ExecuteSimpleCommand has no cases for the key
  // commands and would only log them.
  vehicle->ExecuteSimpleCommand(GetReceiver(), GetEffectiveCommand());
}

RString RadioMessageVSimpleCommand::PrepareSentence(RadioSentence &params) const {
  if (!GetVehicle() || !GetTo()) return RString();
  switch (GetEffectiveCommand()) {
  case SCForward: return "VehicleForward";
  case SCStop: return "VehicleStop";
  case SCBack: return "VehicleBackward";
  case SCFast: return "VehicleFaster";
  case SCSlow: return "VehicleSlower";
  case SCLeft: return "VehicleLeft";
  case SCRight: return "VehicleRight";
  case SCFire: return "VehicleDirectFire";
  case SCCeaseFire: return "VehicleCeaseFire";
  case SCManualFire: return "VehicleManualFire";
  case SCCancelManualFire: return "VehicleCancelManualFire";
  default:
    // Key commands have been resolved by now because the vehicle is known to exist, so only a
    // value outside the listed commands gets here. It is reported and nothing is spoken.
    FailedCheck(VehicleRadioSource::File, VehicleRadioSource::SimpleCommandLine,
                VehicleRadioSource::SimpleCommandExpression);
    return RString();
  }
}

LSError RadioMessageVSimpleCommand::Serialize(ParamArchive &ar) {
  PAR_CHECK(SerializeReceiver(ar));
  PAR_CHECK(ar.SerializeEnum("cmd", _cmd, 1, SimpleCommandNames()));
  return LSOK;
}

// Applies an already resolved command. Movement commands need a driver and ignore the receiver;
// fire commands find the turret through the receiver and do nothing if he has none.
void Transport::ExecuteSimpleCommand(Person *receiver, int command) {
  // Read once before any case changes _moveMode. It marks that the vehicle was following formation
  // or a destination, so its wanted direction may not match where it points.
  const bool straight = _moveMode == VMMFormation || _moveMode == VMMMove;
  // Takes the present heading as the wanted one, so that leaving formation or a move does not
  // swing the vehicle toward an old direction. The azimuth is 0 along +Z and pi/2 along +X, hence
  // X as the first argument.
  const auto straighten = [&] {
    const Vector3P direction = GetTransform().Direction();
    _dirWanted = direction;
    _azimutWanted = std::atan2(direction.X(), direction.Z());
  };
  switch (command) {
  case SCForward:
  case SCStop:
  case SCBack:
  case SCFast:
  case SCSlow: {
    if (!DriverBrain()) return;
    // Indexed directly by the command, so the order must match the enum values of SCForward,
    // SCStop, SCBack, SCFast and SCSlow, which have to run from 0 to 4.
    static const VehicleMoveMode modes[] = {VMMForward, VMMStop, VMMBack, VMMFast, VMMSlow};
    if (straight) straighten();
    _moveMode = modes[command];
    // The driver's position is moved a little ahead along the current velocity: at a speed of 10
    // it lies 3 in front. This replaces the destination of an earlier move order.
    _driverPos = GetPosition() + GetSpeed() * 0.3f;
    return;
  }
  case SCLeft:
  case SCRight: {
    if (!DriverBrain()) return;
    // Only a vehicle leaving formation or a move gets a new mode here. One already under direct
    // commands keeps its mode and turns while it goes on as before.
    if (straight) {
      straighten();
      const AIBrain *commander = GetCommanderBrain();
      // A group leader in formation has nobody to follow, so his vehicle stops and turns in place;
      // in the other cases it turns while going forward. The old _moveMode is read before the
      // assignment replaces it.
      _moveMode = _moveMode == VMMFormation && commander && commander->IsGroupLeader() ? VMMStop : VMMForward;
    }
    _turnMode = command == SCRight ? VTMRight : VTMLeft;
    return;
  }
  case SCFire: {
    TurretContext context;
    if (!FindTurretByGunner(receiver, context) || !context._weapons) return;
    WeaponsState &weapons = *context._weapons;
    const int slot = weapons.CheckWeaponIndex(weapons.GetCurrentWeapon());
    // A negative slot means there is no valid current weapon, so there is nothing to release or
    // fire.
    if (slot < 0) return;
    // For a player gunner the order only lifts the hold; no shot is fired on his behalf.
    if (RadioIsPlayer(RadioBrainOf(receiver))) {
      weapons._fire._firePrepareOnly = false;
      return;
    }
    // An automatic weapon is released and stays so until SCCeaseFire sets the hold again, which is
    // what lets KEY FIRE toggle it.
    if (RadioAutoFire(weapons)) {
      weapons._fire._firePrepareOnly = false;
      return;
    }
    // A single-shot weapon fires at once, and the hold flag is left alone. Without a target the
    // shot is still made, with a null target object. A weapon that is not ready answers with a
    // failure message instead.
    if (IsWeaponReady(weapons, slot)) {
      Target *target = weapons._fire._fireTarget.GetLink();
      Fire(context, slot, target ? target->GetObject() : nullptr);
    } else {
      SendFireFailed(receiver);
    }
    return;
  }
  case SCCeaseFire: {
    TurretContext context;
    if (FindTurretByGunner(receiver, context) && context._weapons) context._weapons->_fire._firePrepareOnly = true;
    return;
  }
  case SCManualFire:
  case SCCancelManualFire: return;
  default: LogDebugLine("Simple command %d", command);
  }
}

void Transport::SendFireFailed(Person *gunner) {
  AIBrain *unit = RadioBrainOf(gunner);
  // No message is sent when the gunner is the commander, who would be reporting to himself, or
  // when the vehicle has no radio.
  if (!unit || unit == GetCommanderBrain() || !_radio) return;
  _radio->Transmit(new RadioMessageVFireFailed(this, gunner));
}

// ---- fire, target, watch ----

void RadioMessageVFire::OnTransmitted(int channelKind) {
  if (!GetVehicle() || !RadioReceiverLives(GetTo())) return;
  // True marks this as an order to fire: OrderTurret sets the target and lifts the prepare-only
  // hold in one step.
  SetFireTarget(true);
}

RString RadioMessageVFire::PrepareSentence(RadioSentence &params) const {
  if (!GetVehicle() || !GetTo()) return RString();
  AddTargetWord(params);
  return "VehicleFire";
}

void RadioMessageVTarget::OnTransmitted(int channelKind) {
  Transport *vehicle = GetVehicle();
  AIBrain *receiver = GetTo();
  if (!vehicle || !RadioReceiverLives(receiver)) return;
  Target *target = GetTarget();
  // The interface is told only when the camera is on the receiver, and this happens before the
  // check for the vehicle itself.
  if (target && GWorld && GWorld->GetCameraOnBrain() == receiver)
    if (auto *ui = dynamic_cast<InGameUI *>(GWorld->GetInGameUI())) ui->NoteTargetOrder();
  // SetFireTarget goes straight to OrderTurret, which has no such check, so a vehicle ordered to
  // target itself has to be stopped here.
  if (target && target->GetEntity() == vehicle) return;
  // A record that a crew member of this vehicle reported is known at most
  // the pending time of a fresh report from now.
  if (auto *record = dynamic_cast<TargetNormal *>(target)) {
    const AIBrain *sensor = record->idSensor.GetLink();
    // The limit is computed in 64 bits and clamped on storing. The delay is only ever shortened:
    // one later than now plus the pending time is pulled back to it, and an earlier one stays.
    const int64_t cut = int64_t(Glob().time) + VehicleRadioSource::TargetPendingMs;
    if (sensor && sensor->GetVehicle() == vehicle && int64_t(record->delay.Ms()) > cut)
      record->delay = Time::Clamped(cut);
  }
  SetFireTarget(false);
}

RString RadioMessageVTarget::PrepareSentence(RadioSentence &params) const {
  if (!GetVehicle() || !GetTo()) return RString();
  // A missing target is a valid order here and has its own sentence, unlike the watch order, which
  // then stays silent.
  if (!GetTarget()) return "VehicleNoTarget";
  AddTargetWord(params);
  AddTargetBearing(params);
  return "VehicleTarget";
}

void RadioMessageVWatchTgt::OnTransmitted(int channelKind) {
  AIBrain *receiver = GetTo();
  if (!GetVehicle() || !RadioReceiverLives(receiver)) return;
  receiver->SetWatchTarget(GetTarget(), false);
}

RString RadioMessageVWatchTgt::PrepareSentence(RadioSentence &params) const {
  if (!GetVehicle() || !GetTo() || !GetTarget()) return RString();
  AddTargetWord(params);
  AddTargetBearing(params);
  return "VehicleWatchTgt";
}

void RadioMessageVWatchPos::OnTransmitted(int channelKind) {
  AIBrain *receiver = GetTo();
  if (!GetVehicle() || !RadioReceiverLives(receiver)) return;
  receiver->SetWatchPosition(_position);
}

RString RadioMessageVWatchPos::PrepareSentence(RadioSentence &params) const {
  const Transport *vehicle = GetVehicle();
  if (!vehicle || !GetTo()) return RString();
  const float dx = _position.X() - vehicle->GetPosition().X();
  const float dz = _position.Z() - vehicle->GetPosition().Z();
  params.AddAzimuth(Vector3P(dx, 0, dz));
  // A received position that is no number, or one too far for the count,
  // is said as 0.
  const float tens = std::sqrt(dx * dx + dz * dz) * 0.1f;
  // Distance is spoken in tens, rounded to the nearest: 347 gives 34.7 and is said as 35. The
  // limit of 2e9 lies below the largest int, so the cast cannot overflow.
  params.AddNumber(std::isfinite(tens) && tens < 2e9f ? int(std::nearbyint(tens)) : 0);
  return "VehicleWatchPos";
}

LSError RadioMessageVWatchPos::Serialize(ParamArchive &ar) {
  PAR_CHECK(SerializeReceiver(ar));
  PAR_CHECK(::Serialize(ar, "position", _position, 1));
  return LSOK;
}

// ---- load ----

void RadioMessageVLoad::OnTransmitted(int channelKind) {
  Transport *vehicle = GetVehicle();
  AIBrain *receiver = GetTo();
  // A player chooses his own weapon, so the order is spoken to him but not carried out for him.
  // The receiver test comes first because it also rules out a null brain.
  if (!vehicle || !RadioReceiverLives(receiver) || receiver->IsPlayer()) return;
  TurretContext context;
  if (!vehicle->FindTurretByGunner(GetReceiver(), context) || !context._weapons) return;
  // The index comes from saves and peers: outside the slots nothing is
  // selected.
  if (_weapon < 0 || _weapon >= context._weapons->CountSlots()) {
    FailedCheck(VehicleRadioSource::File, VehicleRadioSource::LoadWeaponLine,
                VehicleRadioSource::LoadWeaponExpression);
    return;
  }
  // The fire state is brought in line with the new selection. Otherwise _fire._weapon would still
  // name the slot chosen by an earlier order.
  context._weapons->SelectWeapon(vehicle, _weapon);
  context._weapons->_fire._gunner = SoftLink<Object>(GetReceiver());
  context._weapons->_fire._weapon = _weapon;
}

RString RadioMessageVLoad::PrepareSentence(RadioSentence &params) const {
  Transport *vehicle = GetVehicle();
  TurretContext context;
  if (!vehicle || !GetTo() || !vehicle->FindTurretByGunner(GetReceiver(), context) || !context._weapons)
    return RString();
  if (_weapon < 0 || _weapon >= context._weapons->CountSlots()) return RString();
  const WeaponType *weapon = context._weapons->GetSlot(_weapon)._weapon.GetRef();
  // A valid slot can be empty; then there is no name to speak.
  if (!weapon) return RString();
  params.AddWordText(weapon->GetNameSound(), weapon->GetDisplayName());
  return "VehicleLoad";
}

LSError RadioMessageVLoad::Serialize(ParamArchive &ar) {
  PAR_CHECK(SerializeReceiver(ar));
  PAR_CHECK(ar.Serialize("weapon", _weapon, 1));
  return LSOK;
}

// The magazine is named by creator and id together and the slot by weapon and muzzle names, so the
// message holds no pointers that could go stale while it waits.
void RadioMessageVLoadMagazine::OnTransmitted(int channelKind) {
  Transport *vehicle = GetVehicle();
  AIBrain *receiver = GetTo();
  if (!vehicle || !RadioReceiverLives(receiver) || receiver->IsPlayer()) return;
  TurretContext context;
  if (!vehicle->FindTurretByGunner(GetReceiver(), context) || !context._weapons) return;
  WeaponsState &weapons = *context._weapons;
  // The magazine must be in the weapons state of the receiver's own turret. One that is gone by
  // now, or is held elsewhere in the vehicle, gives a negative index and the order lapses.
  const int magazine = weapons.FindMagazineIndex(vehicle->FindMagazine(_magazineCreator, _magazineId));
  if (magazine < 0) return;
  for (int i = 0; i < weapons.CountSlots(); ++i) {
    const MagazineSlot &slot = weapons.GetSlot(i);
    const bool weaponMatches = slot._weapon && slot._weapon->GetName() == _weapon;
    const bool muzzleMatches = slot._muzzle && slot._muzzle->_parClass && 
                               std::strcmp(slot._muzzle->_parClass->GetName().Data(), _muzzle.Data()) == 0;
    // Both names have to match, because slots of one weapon can differ by muzzle. The first match
    // is reloaded and the search ends.
    if (weaponMatches && muzzleMatches) {
      vehicle->ReloadMagazine(weapons, i, magazine, false);
      return;
    }
  }
}

RString RadioMessageVLoadMagazine::PrepareSentence(RadioSentence &params) const {
  Transport *vehicle = GetVehicle();
  if (!vehicle || !GetTo()) return RString();
  const Magazine *magazine = vehicle->FindMagazine(_magazineCreator, _magazineId);
  const MagazineType *type = magazine ? magazine->GetType() : nullptr;
  if (!type) return RString();
  params.AddWordText(type->GetNameSound(), type->GetDisplayName());
  return "VehicleLoadMagazine";
}

LSError RadioMessageVLoadMagazine::Serialize(ParamArchive &ar) {
  PAR_CHECK(SerializeReceiver(ar));
  PAR_CHECK(ar.Serialize("magazineCreator", _magazineCreator, 1));
  PAR_CHECK(ar.Serialize("magazineId", _magazineId, 1));
  PAR_CHECK(ar.Serialize("weapon", _weapon, 1));
  PAR_CHECK(ar.Serialize("muzzle", _muzzle, 1));
  return LSOK;
}

// ---- fire failed ----

RadioMessageVFireFailed::RadioMessageVFireFailed(Transport *vehicle, Person *sender)
    : RadioMessageVehicle(vehicle), _sender(sender) {}

Person *RadioMessageVFireFailed::GetSenderPerson() const { return CastToPerson(_sender.GetLink()); }
AIBrain *RadioMessageVFireFailed::GetSender() const { return RadioBrainOf(GetSenderPerson()); }

RString RadioMessageVFireFailed::PrepareSentence(RadioSentence &params) const {
  const Transport *vehicle = GetVehicle();
  // The report is spoken only while somebody is in effective command to hear it.
  return vehicle && vehicle->GetEffCommander() ? RString("VehicleFireFailed") : RString();
}

LSError RadioMessageVFireFailed::Serialize(ParamArchive &ar) {
  PAR_CHECK(SerializeVehicle(ar));
  PAR_CHECK(ar.SerializeRef("Sender", _sender, 1));
  return LSOK;
}

// ---- the factory ----

RadioMessage *CreateVehicleRadioMessage(int type) {
  // Builds an empty message whose content is filled in afterwards, by Serialize for example. Each
  // new message type needs a case here. An unknown number is reported and gives null, which the
  // caller has to handle.
  switch (type) {
  case VRTMove: return new RadioMessageVMove();
  case VRTFire: return new RadioMessageVFire();
  case VRTFormation: return new RadioMessageVFormation();
  case VRTSimpleCommand: return new RadioMessageVSimpleCommand();
  case VRTTarget: return new RadioMessageVTarget();
  case VRTLoad: return new RadioMessageVLoad();
  case VRTAzimut: return new RadioMessageVAzimut();
  case VRTStopTurning: return new RadioMessageVStopTurning();
  case VRTFireFailed: return new RadioMessageVFireFailed();
  case VRTLoadMagazine: return new RadioMessageVLoadMagazine();
  case VRTWatchTarget: return new RadioMessageVWatchTgt();
  case VRTWatchPos: return new RadioMessageVWatchPos();
  default:
    FailedCheck(VehicleRadioSource::File, VehicleRadioSource::MessageTypeLine,
                VehicleRadioSource::MessageTypeExpression);
    return nullptr;
  }
}

// ---- scans ----

namespace {

// Visits the queue newest first (spoken false), then the current message
// (spoken true), until the visit answers true.
template <class Visit> bool RadioScan(const RadioChannel &channel, Visit &&visit) {
  const AutoArray<Ref<RadioMessage>> &queue = channel.GetQueued();
  // Walking from the end puts the latest order first, which is what lets the scans below stop at a
  // newer fire order before they reach older ones. Empty entries are skipped.
  for (int i = queue.Size() - 1; i >= 0; --i)
    if (queue[i] && visit(queue[i].GetRef(), false)) return true;
  if (RadioMessage *current = channel.GetActualMessage()) return visit(current, true);
  return false;
}

// Cancels the collected messages after the walk, so that it never steps
// over a removed element.
void RadioCancelAll(RadioChannel &channel, const AutoArray<Ref<RadioMessage>> &messages, AIBrain *owner) {
  // The array holds references, so each message stays alive until its own Cancel call is done,
  // even after the channel lets go of it.
  for (int i = 0; i < messages.Size(); ++i) channel.Cancel(messages[i].GetRef(), owner);
}

} // namespace

// Covers the commands that set speed or direction of travel, with their key forms. Turns are left
// out because CancelQueuedTurns handles them by its own rule.
bool IsMoveCommand(SimpleCommand cmd) {
  switch (cmd) {
  case SCForward:
  case SCStop:
  case SCBack:
  case SCFast:
  case SCSlow:
  case SCKeyUp:
  case SCKeyDown:
  case SCKeySlow:
  case SCKeyFast: return true;
  default: return false;
  }
}

bool IsFirePending(const RadioChannel &channel) {
  // Looks for target-bearing fire orders, both waiting and being spoken. A simple FIRE command has
  // another type and does not count.
  return RadioScan(channel, [](RadioMessage *message, bool) { return message->GetType() == VRTFire; });
}

void CancelQueuedMoves(RadioChannel &channel, AIBrain *owner) {
  AutoArray<Ref<RadioMessage>> cancel;
  RadioScan(channel, [&](RadioMessage *message, bool spoken) {
    auto *command = dynamic_cast<RadioMessageVSimpleCommand *>(message);
    // The raw command is tested, not the resolved one, so a waiting key press is recognised
    // whatever the vehicle is doing. The message being spoken is left to finish.
    if (!spoken && command && IsMoveCommand(command->GetCommand())) cancel.Add(Ref<RadioMessage>(message));
    return false;
  });
  RadioCancelAll(channel, cancel, owner);
}

// Rewrites the newest waiting load order instead of adding another. True means the scan stopped,
// either at a FIRE command or at a rewritten load; only found tells them apart. It is never
// cleared here, so the caller must set it to false first.
bool UpdateQueuedLoad(RadioChannel &channel, int weapon, bool &found, int &spoken) {
  spoken = -1;
  return RadioScan(channel, [&](RadioMessage *message, bool isSpoken) {
    // A load older than a FIRE command must keep its weapon, or the shot would come from the wrong
    // one. With load 1 then fire waiting, asking for weapon 2 stops at the fire and changes
    // nothing; with fire then load 1, the load becomes 2.
    if (auto *command = dynamic_cast<RadioMessageVSimpleCommand *>(message))
      return command->GetCommand() == SCFire;
    auto *load = dynamic_cast<RadioMessageVLoad *>(message);
    if (!load) return false;
    if (isSpoken) {
      // An order already being spoken cannot be rewritten, so its weapon is only handed back and
      // the scan ends with false.
      spoken = load->GetWeapon();
      return false;
    }
    load->SetWeapon(weapon);
    found = true;
    return true;
  });
}

void CancelQueuedTurns(RadioChannel &channel, AIBrain *owner) {
  AutoArray<Ref<RadioMessage>> cancel;
  bool turnKept = false;
  RadioScan(channel, [&](RadioMessage *message, bool spoken) {
    if (spoken) return false;
    if (auto *command = dynamic_cast<RadioMessageVSimpleCommand *>(message)) {
      if (command->GetCommand() == SCLeft || command->GetCommand() == SCRight) {
        // The scan meets the newest turn first and keeps it; the older ones are cancelled. With
        // left, right, left waiting, the last left stays and the other two go. Waiting
        // stop-turning orders are all cancelled.
        if (turnKept) cancel.Add(Ref<RadioMessage>(message));
        turnKept = true;
      }
    } else if (message->GetType() == VRTStopTurning) {
      cancel.Add(Ref<RadioMessage>(message));
    }
    return false;
  });
  RadioCancelAll(channel, cancel, owner);
}

// On return, found means an order for this target is now waiting or being spoken. If stopped is
// set without found, the scan ended at a waiting FIRE command or at a spoken order for another
// target, which is then cancelled.
void ScanTargetOrders(RadioChannel &channel, Target *target, AIBrain *owner, bool &stopped, bool &found) {
  stopped = found = false;
  Ref<RadioMessage> cancel;
  stopped = RadioScan(channel, [&](RadioMessage *message, bool spoken) {
    if (auto *command = dynamic_cast<RadioMessageVSimpleCommand *>(message))
      return !spoken && command->GetCommand() == SCFire;
    if (message->GetType() != VRTTarget) return false;
    auto *order = static_cast<RadioMessageVTarget *>(message);
    // A waiting order can be redirected in place and then counts as found. One being spoken has
    // already named its target, so it is cancelled instead.
    if (order->GetTarget() != target) {
      if (spoken) {
        cancel = message;
        return true;
      }
      order->SetTarget(target);
    }
    found = true;
    return true;
  });
  // Cancelled after the walk, which never steps over a removed element.
  if (cancel) channel.Cancel(cancel.GetRef(), owner);
}

// Returns true when the wanted load is already covered, so the caller needs no new order. A
// waiting FIRE command ends the scan with false, leaving the loads queued before it unchanged.
bool ScanLoadMagazineOrders(RadioChannel &channel, int creator, int id, const RString &weapon,
                            const RString &muzzle) {
  bool found = false;
  RadioScan(channel, [&](RadioMessage *message, bool spoken) {
    if (auto *command = dynamic_cast<RadioMessageVSimpleCommand *>(message))
      return !spoken && command->GetCommand() == SCFire;
    if (message->GetType() != VRTLoadMagazine) return false;
    auto *order = static_cast<RadioMessageVLoadMagazine *>(message);
    if (!spoken) {
      order->SetMagazine(creator, id, weapon, muzzle);
      found = true;
    } else {
      // The spoken order cannot be altered, so it counts only if magazine, weapon and muzzle are
      // all the same; any difference gives false.
      found = order->GetMagazineCreator() == creator && order->GetMagazineId() == id &&
              order->GetWeapon() == weapon && order->GetMuzzle() == muzzle;
    }
    return true;
  });
  return found;
}
