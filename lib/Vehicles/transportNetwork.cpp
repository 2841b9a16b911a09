// The network transfer of crewed vehicles, their turrets and doors: the
// formats and data classes of the messages 94, 100, 180, 191, 236 and 237,
// their message-to-message errors, the vehicle's, turret's and door's
// transfers and errors, and the creation of a turret from a peer's message.
// Everything received comes from a peer: references that name nothing read
// as no person, persons already seated elsewhere are not seated twice, and
// values the vehicle cannot take are refused.
#include <algorithm>
#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Vehicles/door.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportMessages.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/world.hpp"

namespace {

// Registers six network message types and moves the state of a Transport, Door or Turret into or
// out of them. A format names the items with type, default and error weight and binds them to
// message members; the TransferMsg methods then reach them by the same names. One TransferMsg
// serves both directions: sending copies live state into the message, receiving reads an item and
// acts on it, so the order of steps matters. CalculateError weighs live state against a message, a
// crew change counting far more than fuel. A turret is not built from its message but looked up in
// its vehicle by path.
constexpr float TNetCrewError = 10000.0f;
constexpr float TNetCargoError = 5000.0f;
constexpr float TNetItemError = 100.0f;
constexpr float TNetCargoLockedError = 50.0f;
constexpr float TNetHiddenError = 10.0f;
constexpr float TNetFuelError = 0.1f;
constexpr float TNetLockError = 10000.0f;
constexpr float TNetAngleError = 10.0f;
// The unit state of a unit riding as cargo.
constexpr int TNetInCargoState = 6;

// Each instantiation is a plain function the registry can take as a factory. The type it makes
// must be the one the matching TransferMsg tests for with dynamic_cast, or that transfer ends in
// TMBadMessage.
template <class Message>
std::unique_ptr<NetworkMessage> TNetNewMessage() {
  return std::make_unique<Message>();
}

// The lambda runs once, while statics are initialised, and the flag exists only to trigger it.
// Both door messages share Transport::DefineMessageFormat, which tells them apart by the message
// class it is passed, so the class given here decides which format a door message gets.
[[maybe_unused]] const bool TNetRegistered = [] {
  RegisterNetworkMessageType(NMTUpdateTransport, NMCUpdateGeneric, TNetNewMessage<NetworkMessageUpdateTransport>,
                             Transport::DefineMessageFormat);
  RegisterNetworkMessageType(NMTUpdateDoor, NMCUpdateGeneric, TNetNewMessage<NetworkMessageUpdateDoor>,
                             Transport::DefineMessageFormat);
  RegisterNetworkMessageType(NMTUpdatePositionDoor, NMCUpdatePosition,
                             TNetNewMessage<NetworkMessageUpdatePositionDoor>, Transport::DefineMessageFormat);
  RegisterNetworkMessageType(NMTCreateTurret, NMCCreate, TNetNewMessage<NetworkMessageCreateTurret>,
                             NetworkMessageCreateTurret::DefineMessageFormat);
  RegisterNetworkMessageType(NMTUpdateTurret, NMCUpdateGeneric, TNetNewMessage<NetworkMessageUpdateTurret>,
                             NetworkMessageUpdateTurret::DefineMessageFormat);
  RegisterNetworkMessageType(NMTUpdatePositionTurret, NMCUpdatePosition,
                             TNetNewMessage<NetworkMessageUpdatePositionTurret>,
                             NetworkMessageUpdatePositionTurret::DefineMessageFormat);
  return true;
}();

void TNetAssert(int line, const char *expression) { FailedAssertion(TransportMessageSource::File, line, expression); }

Person *TNetPersonOf(const NetworkId &id) { return CastToPerson(TransportNetObjectOf(id)); }

// Whether the object's id differs from the message's: no object differs
// from an id with a non-zero creator.
bool TNetDiffers(const Object *object, const NetworkId &id) {
  // With an object present the ids are compared whole, so an object against the null id differs.
  // With none, only the creator decides: {3, 7} differs, {0, 7} does not.
  return object ? !(object->GetNetworkId() == id) : id.creator != 0;
}

// The camera type a switch to the vehicle takes: the blended one, the
// gunner view shown as the internal view.
int TNetCameraType() { return GWorld ? NonGunnerCameraType(GWorld->GetCameraTypeBlended()) : 0; }

// The person's unit leaves the vehicle by its own get-out; a camera on the
// unit stays with it.
void TNetUnitGetsOut(AIBrain *unit, Transport &vehicle) {
  unit->ProcessGetOut(&vehicle, false, false, VZero, true);
  if (GWorld && GWorld->GetCameraOnBrain() == unit) GWorld->SwitchCameraTo(unit->GetVehicle(), TNetCameraType(), false);
}

// The camera follows the world's player person into the vehicle.
void TNetPlayerCameraIn(const Person *person, Transport &vehicle) {
  if (GWorld && person && GWorld->GetRealPlayer() == person) GWorld->SwitchCameraTo(&vehicle, TNetCameraType(), false);
}

} // namespace

// The reference of an object as sent: its network id; an object without
// one is reported and sent as the null id.
NetworkId TransportNetRefOf(const Object *object) { return NetworkSentRefId(object); }

// The object a received id names; null for the null id or an id the
// network manager does not know.
Object *TransportNetObjectOf(const NetworkId &id) {
  return id == NetworkId{} ? nullptr : NetworkManager::GetInstance().GetObject(id);
}

// ---- the crewed vehicle's update message ----

void NetworkMessageUpdateTransport::CreateFormat(NetworkMessageFormat &format) {
  using namespace NetworkErrorType;
  // Inherited items are added first, then the vehicle's own. The name strings are the keys that
  // BindMembers and Transport::TransferMsg look up, so renaming or removing an item has to be done
  // in all three places.
  NetworkMessageUpdateVehicleAIFull::CreateFormat(format);
  format.Add("driver", NDTRef, NCTNone, NetworkId{}, NotEqual, TNetCrewError);
  format.Add("driverLocked", NDTBool, NCTNone, false, NotEqual, TNetItemError);
  format.Add("effCommander", NDTRef, NCTNone, NetworkId{}, NotEqual, TNetCrewError);
  format.Add("manCargo", NDTRefArray, NCTNone, AutoArray<NetworkId>(), NetworkErrorType::RefArray, TNetCargoError);
  format.Add("cargoLocked", NDTBoolArray, NCTNone, AutoArray<bool>(), NotEqual, TNetCargoLockedError);
  format.Add("comFireTarget", NDTRef, NCTNone, NetworkId{}, NotEqual, TNetItemError);
  format.Add("lock", NDTInteger, NCTDefault, int32_t(1), NotEqual, TNetItemError);
  format.Add("driverHiddenWanted", NDTFloat, NCTFloat0To1, 0.0f, NotEqual, TNetHiddenError);
  format.Add("fuel", NDTFloat, NCTNone, 0.0f, AbsDif, TNetFuelError);
  format.Add("engineOff", NDTBool, NCTNone, false, NotEqual, TNetItemError);
  format.Add("manualFire", NDTBool, NCTNone, false, NotEqual, TNetItemError);
  format.Add("respawnSide", NDTInteger, NCTDefault, int32_t(4), NotEqual, TNetItemError);
  format.Add("respawning", NDTBool, NCTNone, false, NotEqual, TNetItemError);
  format.Add("respawnFlying", NDTBool, NCTNone, false, NotEqual, TNetItemError);
  format.Add("respawnUnit", NDTRef, NCTNone, NetworkId{}, NotEqual, TNetItemError);
  format.Add("respawnDelay", NDTFloat, NCTNone, -1.0f, NotEqual, TNetItemError);
  format.Add("respawnCount", NDTInteger, NCTSmallUnsigned, int32_t(0), NotEqual, TNetItemError);
}

void NetworkMessageUpdateTransport::BindMembers(NetworkMessageFormat &format) {
  using M = NetworkMessageUpdateTransport;
  NetworkMessageUpdateVehicleAIFull::BindMembers(format);
  format.SetItemOffset("driver", &M::driver);
  format.SetItemOffset("driverLocked", &M::driverLocked);
  format.SetItemOffset("effCommander", &M::effCommander);
  format.SetItemOffset("manCargo", &M::manCargo);
  format.SetItemOffset("cargoLocked", &M::cargoLocked);
  format.SetItemOffset("comFireTarget", &M::comFireTarget);
  format.SetItemOffset("lock", &M::lock);
  format.SetItemOffset("driverHiddenWanted", &M::driverHiddenWanted);
  format.SetItemOffset("fuel", &M::fuel);
  format.SetItemOffset("engineOff", &M::engineOff);
  format.SetItemOffset("manualFire", &M::manualFire);
  format.SetItemOffset("respawnSide", &M::respawnSide);
  format.SetItemOffset("respawning", &M::respawning);
  format.SetItemOffset("respawnFlying", &M::respawnFlying);
  format.SetItemOffset("respawnUnit", &M::respawnUnit);
  format.SetItemOffset("respawnDelay", &M::respawnDelay);
  format.SetItemOffset("respawnCount", &M::respawnCount);
}

// ---- the turret's messages ----

void NetworkMessageCreateTurret::DefineMessageFormat(int32_t, NetworkMessageFormat &format) {
  NetworkMessageNetworkObject::CreateFormat(format);
  NetworkMessageNetworkObject::BindMembers(format);
  format.Add("vehicle", NDTRef, NCTNone, NetworkId{}, NetworkErrorType::None, 0.0f);
  format.Add("path", NDTIntArray, NCTSmallUnsigned, AutoArray<int>(), NetworkErrorType::None, 0.0f);
  format.SetItemOffset("vehicle", &NetworkMessageCreateTurret::vehicle);
  format.SetItemOffset("path", &NetworkMessageCreateTurret::path);
}

void NetworkMessageUpdateTurret::DefineMessageFormat(int32_t, NetworkMessageFormat &format) {
  using namespace NetworkErrorType;
  NetworkMessageNetworkObject::CreateFormat(format);
  NetworkMessageNetworkObject::BindMembers(format);
  format.Add("gunner", NDTRef, NCTNone, NetworkId{}, NotEqual, TNetCrewError);
  format.Add("locked", NDTBool, NCTNone, false, NotEqual, TNetItemError);
  format.Add("crewHiddenWanted", NDTFloat, NCTFloat0To1, 0.0f, NotEqual, TNetHiddenError);
  format.Add("weapons", NDTObject, NCTNone, NetworkNestedMessage{NMTUpdateEntityAIWeapons, nullptr}, AbsDif, 1.0f);
  format.SetItemOffset("gunner", &NetworkMessageUpdateTurret::gunner);
  format.SetItemOffset("locked", &NetworkMessageUpdateTurret::locked);
  format.SetItemOffset("crewHiddenWanted", &NetworkMessageUpdateTurret::crewHiddenWanted);
  format.SetItemOffset("weapons", &NetworkMessageUpdateTurret::weapons);
}

// The error table weighs no nested message: the turret's weapons state adds
// its own error to the walk over the format.
float NetworkMessageUpdateTurret::CalculateError(const NetworkMessage &other) const {
  const float error = NetworkMessage::CalculateError(other);
  const auto *old = dynamic_cast<const NetworkMessageUpdateTurret *>(&other);
  return old ? error + NestedMessageError(weapons, old->weapons) : error;
}

float NetworkMessageUpdateTurret::CalculateErrorDt(const NetworkMessage &other, float seconds) const {
  const float error = NetworkMessage::CalculateErrorDt(other, seconds);
  const auto *old = dynamic_cast<const NetworkMessageUpdateTurret *>(&other);
  return old ? error + NestedMessageErrorDt(weapons, old->weapons, seconds) : error;
}

void NetworkMessageUpdatePositionTurret::DefineMessageFormat(int32_t, NetworkMessageFormat &format) {
  using namespace NetworkErrorType;
  NetworkMessageNetworkObject::CreateFormat(format);
  NetworkMessageNetworkObject::BindMembers(format);
  format.Add("gunStabilized", NDTBool, NCTNone, true, NotEqual, TNetItemError);
  format.Add("yRotWanted", NDTFloat, NCTFloatMostlyAngle, 0.0f, AbsDif, TNetAngleError);
  format.Add("xRotWanted", NDTFloat, NCTFloatMostlyAngle, 0.0f, AbsDif, TNetAngleError);
  format.SetItemOffset("gunStabilized", &NetworkMessageUpdatePositionTurret::gunStabilized);
  format.SetItemOffset("yRotWanted", &NetworkMessageUpdatePositionTurret::yRotWanted);
  format.SetItemOffset("xRotWanted", &NetworkMessageUpdatePositionTurret::xRotWanted);
}

// ---- the crewed vehicle ----

void Transport::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  // Only the generic update is extended here; any other class gets the EntityAIFull format
  // unchanged, and that includes the door's position message, which is registered with this
  // function.
  if (messageClass != NMCUpdateGeneric) {
    EntityAIFull::DefineMessageFormat(messageClass, format);
    return;
  }
  NetworkMessageUpdateTransport::CreateFormat(format);
  NetworkMessageUpdateTransport::BindMembers(format);
}

bool Transport::NetworkMaySeat(const Person *person) const {
  // Three refusals: nobody, someone already aboard, and someone whose brain says he sits in
  // another vehicle. A person without a brain passes the last test, and so does a unit whose brain
  // already names this vehicle although no seat here holds him.
  if (!person || IsInVehicle(person)) return false;
  const AIBrain *unit = person->GetBrain();
  const Object *in = unit && unit->IsInVehicle() ? unit->GetInVehicle() : nullptr;
  return !in || in == this;
}

void Transport::NetworkReceiveDriver(Person *driver) {
  Ref<Person> current = GetDriver();
  // The old occupant leaves first, so that the seat is free before GetInDriver. Nothing here tests
  // whether he is the same person; TransferMsg calls this only when the received driver differs
  // from GetDriver(), otherwise he would be put out and seated again.
  if (current) {
    // A person with a brain leaves through the unit's own get-out. One without has no unit to ask,
    // so the vehicle takes him out itself, at the transform derived from his get-in point.
    if (AIBrain *unit = current->GetBrain()) {
      TNetUnitGetsOut(unit, *this);
    } else {
      GetOutDriver(GetOutTransform(GetInPointDriver(current), VZero), false, true);
    }
  }
  // A null driver ends here with the seat emptied, which is how a message takes the driver out.
  if (!NetworkMaySeat(driver)) return;
  GetInDriver(driver, true);
  TNetPlayerCameraIn(driver, *this);
  if (AIBrain *unit = driver->GetBrain()) {
    unit->AssignAsDriver(this);
    unit->SetGetInOrdered(true);
  }
}

// Works as NetworkReceiveDriver does, for one cargo seat. The index must lie in 0 to
// _manCargo.Size() - 1, as the loop in TransferMsg ensures. Handing it on to GetInCargo asks for
// the very seat the sender named rather than another free one.
void Transport::NetworkReceiveCargo(int index, Person *person) {
  Ref<Person> current = _manCargo[index].GetMan();
  if (current) {
    if (AIBrain *unit = current->GetBrain()) {
      TNetUnitGetsOut(unit, *this);
    } else {
      GetOutCargo(current, GetOutTransform(GetInPointCargo(current), VZero), true);
    }
  }
  if (!NetworkMaySeat(person)) return;
  GetInCargo(person, true, index);
  TNetPlayerCameraIn(person, *this);
  if (AIBrain *unit = person->GetBrain()) {
    unit->AssignAsCargo(this);
    unit->SetGetInOrdered(true);
    unit->SetState(TNetInCargoState);
  }
}

int32_t Transport::TransferMsg(NetworkMessageContext &context) {
  if (context.GetClass() != NMCUpdateGeneric) return EntityAIFull::TransferMsg(context);
  // Base results are judged by TransferFailed, so a base code that is non-zero but no failure lets
  // the transfer go on. Results of single items below end it on any non-zero code.
  if (const int32_t e = EntityAIFull::TransferMsg(context); TransferFailed(e)) return e;
  if (!dynamic_cast<NetworkMessageUpdateTransport *>(context.GetNetworkMessage())) {
    TNetAssert(TransportMessageSource::UpdateLine, TransportMessageSource::UpdateExpression);
    return TMBadMessage;
  }
  const bool sending = context.IsSending();
  // The driver's lock goes both ways before the crew.
  if (const int32_t e = TransferItemCode(context, "driverLocked", _driverLocked)) return e;
  if (sending) {
    NetworkId driver = TransportNetRefOf(_driver.GetRef()), commander = TransportNetRefOf(_effCommander.GetLink());
    AutoArray<NetworkId> cargo;
    AutoArray<bool> locked;
    // One entry goes out per seat, empty seats included, since the receiver matches by index: with
    // seats A, empty, C the array has three entries and C stays third.
    for (const ManCargoItem &seat : _manCargo) {
      cargo.Add(TransportNetRefOf(seat.man.GetRef()));
      locked.Add(seat.locked);
    }
    const Target *target = _commanderFire._fireTarget.GetLink();
    NetworkId fireTarget = TransportNetRefOf(target ? target->GetObject() : nullptr);
    if (const int32_t e = TransferItemCode(context, "driver", driver)) return e;
    if (const int32_t e = TransferItemCode(context, "effCommander", commander)) return e;
    if (const int32_t e = TransferItemCode(context, "manCargo", cargo)) return e;
    if (const int32_t e = TransferItemCode(context, "cargoLocked", locked)) return e;
    if (const int32_t e = TransferItemCode(context, "comFireTarget", fireTarget)) return e;
  } else {
    NetworkId driverId;
    if (const int32_t e = TransferItemCode(context, "driver", driverId)) return e;
    Ref<Person> driver = TNetPersonOf(driverId);
    // NetworkMaySeat refuses a person already aboard, so a passenger or gunner who becomes driver
    // is moved with ChangePosition instead. If that takes effect at once, GetDriver() returns him
    // and the next test does nothing; if he is still in another seat, it leaves him and the
    // present driver alone. A null or outside driver goes on to NetworkReceiveDriver.
    if (driver && driver != GetDriver() && IsInVehicle(driver))
      ChangePosition(_transportType && _transportType->IsAirType() ? ATMoveToPilot : ATMoveToDriver, driver);
    // A person the move left in another seat (it is asked of his owner)
    // keeps that seat for now.
    if (driver != GetDriver() && !(driver && IsInVehicle(driver))) NetworkReceiveDriver(driver);
    AutoArray<NetworkId> cargo;
    AutoArray<bool> locked;
    // Cargo has to come after the driver. A passenger who has just moved to the driver's seat has
    // left his cargo seat by now, so its null entry matches; with the cargo first, that entry
    // would have put him out of the vehicle.
    if (const int32_t e = TransferItemCode(context, "manCargo", cargo)) return e;
    if (const int32_t e = TransferItemCode(context, "cargoLocked", locked)) return e;
    // The loop runs over this vehicle's own seats, so surplus entries are ignored and missing ones
    // read as unlocked and empty. With four seats and three ids, seat 3 is unlocked and its
    // occupant leaves; with five ids, the last is dropped.
    for (int i = 0; i < _manCargo.Size(); ++i) {
      _manCargo[i].locked = i < locked.Size() && locked[i];
      Ref<Person> person = i < cargo.Size() ? TNetPersonOf(cargo[i]) : nullptr;
      // Only seats whose occupant changed are touched, so passengers who stay are not put out and
      // seated again.
      if (person != _manCargo[i].GetMan()) NetworkReceiveCargo(i, person);
    }
    NetworkId fireTargetId;
    // Cleared before the read, so that a failed read, an unknown object or a vehicle without a
    // commander leaves no old target behind.
    _commanderFire._fireTarget = nullptr;
    if (const int32_t e = TransferItemCode(context, "comFireTarget", fireTargetId)) return e;
    Object *object = TransportNetObjectOf(fireTargetId);
    // GetCommanderBrain is asked after the driver and cargo were updated, so it sees the crew as
    // this message leaves it.
    if (AIBrain *commander = object ? GetCommanderBrain() : nullptr) {
      Target *record = commander->FindTarget(object);
      if (!record) record = commander->AddTarget(object, 4.0f, 4.0f, 0.0f, VZero, false, 0.0f, 1e10f);
      if (record) {
        _commanderFire._fireTarget = record;
        if (!commander->IsAILocal())
          if (EntityAI *entity = DynCastEntityAI(object)) record->SetFromEntity(entity);
      }
    }
  }
  // Both ways; a received lock outside the lock states keeps the old one.
  int32_t lock = _lock;
  if (const int32_t e = TransferItemCode(context, "lock", lock)) return e;
  if (!sending && lock >= LSUnlocked && lock <= LSLocked) _lock = LockState(lock);
  if (const int32_t e = TransferItemCode(context, "driverHiddenWanted", _driverHiddenWanted)) return e;
  if (const int32_t e = TransferItemCode(context, "respawnSide", respawnSide)) return e;
  if (const int32_t e = TransferItemCode(context, "respawning", respawning)) return e;
  if (const int32_t e = TransferItemCode(context, "respawnFlying", respawnFlying)) return e;
  NetworkId unitId = sending ? TransportNetRefOf(respawnUnit.GetLink()) : NetworkId{};
  if (const int32_t e = TransferItemCode(context, "respawnUnit", unitId)) return e;
  if (!sending) respawnUnit = SoftLink<Object>(TransportNetObjectOf(unitId));
  if (const int32_t e = TransferItemCode(context, "respawnDelay", respawnDelay)) return e;
  if (const int32_t e = TransferItemCode(context, "respawnCount", respawnCount)) return e;
  if (const int32_t e = TransferItemCode(context, "manualFire", _manualFire)) return e;
  bool engineOff = _engineOff;
  float fuel = _fuel;
  if (const int32_t e = TransferItemCode(context, "engineOff", engineOff)) return e;
  if (const int32_t e = TransferItemCode(context, "fuel", fuel)) return e;
  if (sending) return TMOK;
  // The event reports the engine as running, hence the negation: engineOff going from true to
  // false raises EEEngine with true.
  if (engineOff != _engineOff) {
    _engineOff = engineOff;
    OnEventBool(EEEngine, !engineOff);
  }
  // A peer's fuel is held in the tank as ConsumeFuel holds it.
  if (!std::isfinite(fuel)) return TMBadValue;
  // The finite test has to come first, since std::clamp would hand a NaN through. The inner max
  // keeps the upper bound from falling below zero, which std::clamp requires: a capacity of -1
  // gives the range 0 to 0, while a capacity of 100 turns 130 into 100.
  fuel = std::clamp(fuel, 0.0f, std::max(_fuelCapacity, 0.0f));
  // Raised only when the tank becomes empty or stops being empty: 30 to 0 raises EEFuel with
  // false, 30 to 20 raises nothing. _fuel is stored afterwards and still holds the old amount
  // during the event.
  if ((fuel > 0.0f) != (_fuel > 0.0f)) OnEventBool(EEFuel, fuel > 0.0f);
  _fuel = fuel;
  return TMOK;
}

// Sums how far the live vehicle has drifted from the message in the context. A changed driver and
// two changed cargo seats give 10000 + 2 * 5000 = 20000 on top of the base error, far above the
// 100 of a simple item.
float Transport::CalculateError(NetworkMessageContext &context) {
  float error = EntityAIFull::CalculateError(context);
  if (context.GetClass() != NMCUpdateGeneric) return error;
  const auto *m = dynamic_cast<const NetworkMessageUpdateTransport *>(context.GetNetworkMessage());
  if (!m) {
    TNetAssert(TransportMessageSource::UpdateLine, TransportMessageSource::UpdateExpression);
    return error;
  }
  if (TNetDiffers(_driver.GetRef(), m->driver)) error += TNetCrewError;
  for (int i = 0; i < _manCargo.Size(); ++i) {
    const NetworkId sent = i < m->manCargo.Size() ? m->manCargo[i] : NetworkId{};
    if (TNetDiffers(_manCargo[i].man.GetRef(), sent)) error += TNetCargoError;
  }
  const Target *target = _commanderFire._fireTarget.GetLink();
  if (TNetDiffers(target ? target->GetObject() : nullptr, m->comFireTarget)) error += TNetItemError;
  if (int32_t(_lock) != m->lock) error += TNetLockError;
  // Hatch and fuel count in proportion to the difference: a hatch at 0.5 instead of 0 adds 5, and
  // 20 units of fuel add 2.
  error += TNetHiddenError * std::fabs(m->driverHiddenWanted - _driverHiddenWanted);
  error += TNetFuelError * std::fabs(m->fuel - _fuel);
  const bool differ[] = {m->engineOff != _engineOff,
                         m->manualFire != _manualFire,
                         m->respawnSide != respawnSide,
                         m->respawning != respawning,
                         m->respawnFlying != respawnFlying,
                         TNetDiffers(respawnUnit.GetLink(), m->respawnUnit),
                         m->respawnDelay != respawnDelay,
                         m->respawnCount != respawnCount};
  for (bool d : differ)
    if (d) error += TNetItemError;
  return error;
}

// ---- the door ----

int32_t Door::TransferMsg(NetworkMessageContext &context) {
  switch (context.GetClass()) {
  case NMCUpdateGeneric: {
    // The base transfer runs on the same message and insists on a NetworkMessageUpdateTransport,
    // so a generic door message has to satisfy both casts. The door adds no items of its own, only
    // the type test.
    if (const int32_t e = Transport::TransferMsg(context); TransferFailed(e)) return e;
    if (!dynamic_cast<NetworkMessageUpdateDoor *>(context.GetNetworkMessage())) {
      TNetAssert(TransportMessageSource::DoorUpdateLine, TransportMessageSource::DoorUpdateExpression);
      return TMBadMessage;
    }
    return TMOK;
  }
  case NMCUpdatePosition: {
    // Here the type is tested before the base transfer, so a wrong position message is refused
    // with nothing transferred.
    if (!dynamic_cast<NetworkMessageUpdatePositionDoor *>(context.GetNetworkMessage())) {
      TNetAssert(TransportMessageSource::DoorPositionLine, TransportMessageSource::DoorPositionExpression);
      return TMBadMessage;
    }
    const int32_t e = Transport::TransferMsg(context);
    return TransferFailed(e) ? e : TMOK;
  }
  default: return Transport::TransferMsg(context);
  }
}

float Door::CalculateError(NetworkMessageContext &context) {
  const NetworkMessage *message = context.GetNetworkMessage();
  if (context.GetClass() == NMCUpdateGeneric && !dynamic_cast<const NetworkMessageUpdateDoor *>(message))
    TNetAssert(TransportMessageSource::DoorUpdateLine, TransportMessageSource::DoorUpdateExpression);
  else if (context.GetClass() == NMCUpdatePosition && !dynamic_cast<const NetworkMessageUpdatePositionDoor *>(message))
    TNetAssert(TransportMessageSource::DoorPositionLine, TransportMessageSource::DoorPositionExpression);
  return Transport::CalculateError(context);
}

// ---- the turret ----

int32_t Turret::GetNMType(int32_t messageClass) const {
  switch (messageClass) {
  case NMCCreate: return NMTCreateTurret;
  case NMCUpdateGeneric: return NMTUpdateTurret;
  case NMCUpdatePosition: return NMTUpdatePositionTurret;
  default: return NetworkObject::GetNMType(messageClass);
  }
}

int32_t Turret::TransferMsg(NetworkMessageContext &context) {
  if (const int32_t e = NetworkObject::TransferMsg(context); TransferFailed(e)) return e;
  NetworkMessage *message = context.GetNetworkMessage();
  const bool sending = context.IsSending();
  switch (context.GetClass()) {
  case NMCCreate:
    if (!dynamic_cast<NetworkMessageCreateTurret *>(message)) {
      TNetAssert(TransportMessageSource::TurretCreateLine, TransportMessageSource::TurretCreateExpression);
      return TMBadMessage;
    }
    return TMOK;
  case NMCUpdatePosition: {
    if (!dynamic_cast<NetworkMessageUpdatePositionTurret *>(message)) {
      TNetAssert(TransportMessageSource::TurretPositionLine, TransportMessageSource::TurretPositionExpression);
      return TMBadMessage;
    }
    // Received values go into locals first, so the three members change together or not at all: a
    // failed item or an angle that is NaN or infinite leaves them as they were.
    bool stabilized = _gunStabilized;
    float yRot = _yRotWanted, xRot = _xRotWanted;
    if (const int32_t e = TransferItemCode(context, "gunStabilized", stabilized)) return e;
    if (const int32_t e = TransferItemCode(context, "yRotWanted", yRot)) return e;
    if (const int32_t e = TransferItemCode(context, "xRotWanted", xRot)) return e;
    if (sending) return TMOK;
    if (!std::isfinite(yRot) || !std::isfinite(xRot)) return TMBadValue;
    _gunStabilized = stabilized;
    _yRotWanted = yRot;
    _xRotWanted = xRot;
    return TMOK;
  }
  case NMCUpdateGeneric: {
    if (!dynamic_cast<NetworkMessageUpdateTurret *>(message)) {
      TNetAssert(TransportMessageSource::TurretUpdateLine, TransportMessageSource::TurretUpdateExpression);
      return TMBadMessage;
    }
    auto *vehicle = dynamic_cast<Transport *>(GetOwner());
    if (sending) {
      NetworkId gunner = TransportNetRefOf(_gunner.GetRef());
      if (const int32_t e = TransferItemCode(context, "gunner", gunner)) return e;
    } else {
      NetworkId gunnerId;
      if (const int32_t e = TransferItemCode(context, "gunner", gunnerId)) return e;
      Ref<Person> gunner = TNetPersonOf(gunnerId);
      Ref<Person> old = GetGunner();
      if (vehicle && gunner && gunner != old && vehicle->IsInVehicle(gunner))
        vehicle->ChangePosition(ATMoveToTurret, gunner, this);
      // A person the move left in another seat keeps it for now.
      const bool elsewhere = vehicle && gunner && gunner != GetGunner() && vehicle->IsInVehicle(gunner);
      // Three cases pass here: a null gunner empties an occupied seat, a gunner from outside
      // replaces the present one, or he takes a free seat. A gunner whose move succeeded at once,
      // or who still sits elsewhere in the vehicle, does not.
      if (vehicle && gunner != GetGunner() && !elsewhere) {
        TurretContext seat;
        if (old && vehicle->FindTurretByTurret(this, seat)) {
          if (AIBrain *unit = old->GetBrain()) {
            TNetUnitGetsOut(unit, *vehicle);
          } else {
            vehicle->GetOutTurret(seat, Transport::GetOutTransform(vehicle->GetInPointTurret(this, old), VZero), true);
          }
        }
        // The seat is read again after the get-out. It counts as available when empty or still
        // showing the old gunner; if a third person holds it by now, he is left there and the
        // received gunner is not seated.
        if (gunner && (!GetGunner() || GetGunner() == old) && vehicle->NetworkMaySeat(gunner)) {
          vehicle->GetInTurret(this, gunner, true);
          TNetPlayerCameraIn(gunner, *vehicle);
          if (AIBrain *unit = gunner->GetBrain()) {
            unit->AssignToTurret(vehicle, vehicle->GetTurretWalkIndex(this));
            unit->SetGetInOrdered(true);
          }
        }
      }
    }
    if (const int32_t e = TransferItemCode(context, "locked", _locked)) return e;
    float hidden = _crewHiddenWanted;
    if (const int32_t e = TransferItemCode(context, "crewHiddenWanted", hidden)) return e;
    if (!sending) {
      if (!std::isfinite(hidden)) return TMBadValue;
      _crewHiddenWanted = hidden;
    }
    EntityAIFull *owner = GetOwner();
    if (!owner) return TMOK;
    // Taken after the gunner was updated above, so the weapons state is transferred with the crew
    // member the seat holds now.
    Object *crew = _gunner.GetRef();
    const TMError e = context.TransferNested("weapons", NMTUpdateEntityAIWeapons, [&](NetworkMessageContext &inner) {
      return _weaponsState.TransferMsg(inner, owner, crew);
    });
    return TransferFailed(e) ? int32_t(e) : TMOK;
  }
  default: return TMOK;
  }
}

float Turret::CalculateError(NetworkMessageContext &context) {
  float error = NetworkObject::CalculateError(context);
  const NetworkMessage *message = context.GetNetworkMessage();
  switch (context.GetClass()) {
  case NMCUpdateGeneric: {
    const auto *m = dynamic_cast<const NetworkMessageUpdateTurret *>(message);
    if (!m) {
      TNetAssert(TransportMessageSource::TurretUpdateLine, TransportMessageSource::TurretUpdateExpression);
      return error;
    }
    if (TNetDiffers(_gunner.GetRef(), m->gunner)) error += TNetCrewError;
    if (m->locked != _locked) error += TNetItemError;
    // Any difference costs the full 10 here, whereas Transport::CalculateError scales the driver's
    // hatch by the distance.
    if (m->crewHiddenWanted != _crewHiddenWanted) error += TNetHiddenError;
    // An absent nested message makes the cast null, and the weapons then add nothing.
    if (const auto *weapons = dynamic_cast<const NetworkMessageUpdateEntityAIWeapons *>(m->weapons.message.get()))
      error += _weaponsState.CalculateError(*weapons);
    return error;
  }
  case NMCUpdatePosition: {
    const auto *m = dynamic_cast<const NetworkMessageUpdatePositionTurret *>(message);
    if (!m) {
      TNetAssert(TransportMessageSource::TurretPositionLine, TransportMessageSource::TurretPositionExpression);
      return error;
    }
    if (m->gunStabilized != _gunStabilized) error += TNetItemError;
    // Both angles share one weight: 0.3 off in yRotWanted and 0.1 off in xRotWanted add 10 * 0.4 =
    // 4.
    return error + TNetAngleError * (std::fabs(_yRotWanted - m->yRotWanted) + std::fabs(_xRotWanted - m->xRotWanted));
  }
  default: return error;
  }
}

// Despite the name, no turret is constructed: the vehicle must already exist here and have a
// turret at the received path, and that turret takes on the peer's network id. Null is returned
// when the message, the vehicle or the path does not fit, or an item cannot be read.
Turret *Turret::CreateFromMessage(NetworkMessageContext &context) {
  if (!dynamic_cast<NetworkMessageCreateTurret *>(context.GetNetworkMessage())) {
    TNetAssert(TransportMessageSource::TurretCreateLine, TransportMessageSource::TurretCreateExpression);
    return nullptr;
  }
  NetworkId vehicleId;
  if (context.Read("vehicle", vehicleId) != TMOK) return nullptr;
  auto *vehicle = dynamic_cast<Transport *>(TransportNetObjectOf(vehicleId));
  if (!vehicle) return nullptr;
  // The received path, copied with its own length.
  AutoArray<int> path;
  if (context.Read("path", path) != TMOK) return nullptr;
  // An empty path has no first element to point at, so it goes in as a null pointer with length 0.
  Turret *turret = vehicle->GetTurretByPath(path.Size() > 0 ? &path[0] : nullptr, path.Size());
  if (!turret) return nullptr;
  int32_t creator = 0, id = 0;
  // These two come from the NetworkObject part of the message. The turret is changed only after
  // both were read, so a failure leaves it with its former id and locality.
  if (context.Read("objectCreator", creator) != TMOK || context.Read("objectId", id) != TMOK) return nullptr;
  turret->SetNetworkId(NetworkId{creator, id});
  turret->SetLocal(false);
  return turret;
}
