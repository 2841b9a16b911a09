// The network transfer and save game of boats: the boat's message data
// classes and factory rows (108, 109), the update's wanted throttles, stop
// manoeuvre and sink depth after the tank-or-car items, and the saved
// members of the boat and of its AI form. Everything received comes from a
// peer: a message of another class is refused after the check line with
// nothing read, values that are not finite and stop states without a name
// are refused, and finite values are held to the members' ranges.
#include "lib/GroundVehicles/shipMessages.hpp"

#include <cmath>
#include <memory>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamArchive/paramArchiveMath.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/GroundVehicles/ship.hpp"

namespace {

// The error of a sink difference of 1 m.
constexpr float ShipMsgSinkError = 10.0f;
// The compressions of the wanted throttles and of the stop state.
constexpr NetworkCompressionType ShipMsgThrottleCompression = NCTFloatMostlyAngle;
constexpr NetworkCompressionType ShipMsgStateCompression = NCTSmallUnsigned;

// Each message class gets its own instance of this template, so a registration row can take a
// plain function that hands back a new message through the base pointer.
template <class Message>
std::unique_ptr<NetworkMessage> ShipMsgNew() {
  return std::make_unique<Message>();
}

// The lambda runs while the statics of this source file are initialised, so both rows are
// registered without an explicit call. The bool only gives the lambda something to initialise;
// nothing reads it.
[[maybe_unused]] const bool ShipMsgRegistered = [] {
  RegisterNetworkMessageType(NMTUpdateShip, NMCUpdateGeneric, ShipMsgNew<NetworkMessageUpdateShip>,
                             ShipWithAI::DefineMessageFormat);
  RegisterNetworkMessageType(NMTUpdatePositionShip, NMCUpdatePosition, ShipMsgNew<NetworkMessageUpdatePositionShip>,
                             ShipWithAI::DefineMessageFormat);
  return true;
}();

} // namespace

// ---- the update of a boat ----

void NetworkMessageUpdateShip::CreateFormat(NetworkMessageFormat &format) {
  using namespace NetworkErrorType;
  // The tank-or-car items go in first, and TransferMsg walks the items in the same order.
  NetworkMessageUpdateTankOrCar::CreateFormat(format);
  format.Add("thrustLWanted", NDTFloat, ShipMsgThrottleCompression, 0.0f, None, 0.0f);
  format.Add("thrustRWanted", NDTFloat, ShipMsgThrottleCompression, 0.0f, None, 0.0f);
  format.Add("stopPosition", NDTVector, NCTNone, Vector3P(0, 0, 0), None, 0.0f);
  format.Add("stopState", NDTInteger, ShipMsgStateCompression, int32_t(0), None, 0.0f);
  // Of the five items added here only the sink has an error rule: half a metre of difference
  // counts 5. The others have None and 0, so a change of throttle or stop state alone adds
  // nothing.
  format.Add("sink", NDTFloat, NCTNone, 0.0f, AbsDif, ShipMsgSinkError);
}

void NetworkMessageUpdateShip::BindMembers(NetworkMessageFormat &format) {
  using M = NetworkMessageUpdateShip;
  NetworkMessageUpdateTankOrCar::BindMembers(format);
  // The item names are repeated as strings in CreateFormat, here and in TransferMsg, so a rename
  // has to be made in all three.
  format.SetItemOffset("thrustLWanted", &M::thrustLWanted);
  format.SetItemOffset("thrustRWanted", &M::thrustRWanted);
  format.SetItemOffset("stopPosition", &M::stopPosition);
  format.SetItemOffset("stopState", &M::stopState);
  format.SetItemOffset("sink", &M::sink);
}

float NetworkMessageUpdateShip::CalculateError(const NetworkMessage &other) const {
  // The base call works out the whole error. The class check after it only reports a mismatch and
  // does not change the value returned.
  const float error = NetworkMessageUpdateTankOrCar::CalculateError(other);
  if (!dynamic_cast<const NetworkMessageUpdateShip *>(&other))
    FailedAssertion(ShipMessageSource::MessageFile, ShipMessageSource::UpdateMessageLine,
                    ShipMessageSource::UpdateMessageExpression);
  return error;
}

// ---- the boat ----

int32_t ShipWithAI::GetNMType(int32_t messageClass) const {
  // The two boat types must match the rows registered above. Classes without a case go straight to
  // NetworkObject, not through TankOrCar.
  switch (messageClass) {
  case NMCCreate: return NMTCreateVehicle;
  case NMCUpdateGeneric: return NMTUpdateShip;
  case NMCUpdatePosition: return NMTUpdatePositionShip;
  case NMCUpdateDamage: return NMTUpdateDamageVehicleAI;
  default: return NetworkObject::GetNMType(messageClass);
  }
}

void ShipWithAI::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  switch (messageClass) {
  case NMCUpdateGeneric: NetworkMessageUpdateShip::CreateFormat(format); break;
  // The boat's position message adds no fields of its own, so the crewed vehicle's format and
  // bindings serve it as they are.
  case NMCUpdatePosition: NetworkMessageUpdatePositionVehicle::CreateFormat(format); break;
  // Returns at once, so the binding below runs only for the two classes whose items were created
  // here.
  default: TankOrCar::DefineMessageFormat(messageClass, format); return;
  }
  // Binding refers to the items by name, so it has to follow their creation.
  BindMessageFields(format, messageClass);
}

void ShipWithAI::BindMessageFields(NetworkMessageFormat &format, int32_t messageClass) {
  switch (messageClass) {
  case NMCUpdateGeneric: NetworkMessageUpdateShip::BindMembers(format); break;
  case NMCUpdatePosition: NetworkMessageUpdatePositionVehicle::BindMembers(format); break;
  default: TankOrCar::BindMessageFields(format, messageClass); break;
  }
}

int32_t ShipWithAI::TransferMsg(NetworkMessageContext &context) {
  switch (context.GetClass()) {
  case NMCUpdateGeneric: {
    // The cast gives null for a message of another class, and the check stands before the base
    // transfer so that no item has been touched when it fails.
    if (!dynamic_cast<NetworkMessageUpdateShip *>(context.GetNetworkMessage())) {
      FailedAssertion(ShipMessageSource::ShipFile, ShipMessageSource::UpdateTransferLine,
                      ShipMessageSource::UpdateExpression);
      return TMBadMessage;
    }
    if (const int32_t e = TankOrCar::TransferMsg(context); TransferFailed(e)) return e;
    if (context.IsSending()) {
      // The item is an integer, so the enum travels through an int32_t copy.
      int32_t state = _stopState;
      if (const int32_t e = TransferItemCode(context, "thrustLWanted", _thrustLWanted)) return e;
      if (const int32_t e = TransferItemCode(context, "thrustRWanted", _thrustRWanted)) return e;
      if (const int32_t e = TransferItemCode(context, "stopPosition", _stopPosition)) return e;
      if (const int32_t e = TransferItemCode(context, "stopState", state)) return e;
      return TransferItemCode(context, "sink", _sink);
    }
    // All five items are read into locals before the first member is written, so a failed read
    // leaves this class's members as they were.
    float left = _thrustLWanted, right = _thrustRWanted, sink = _sink;
    Vector3P stop = _stopPosition;
    int32_t state = _stopState;
    if (const int32_t e = TransferItemCode(context, "thrustLWanted", left)) return e;
    if (const int32_t e = TransferItemCode(context, "thrustRWanted", right)) return e;
    if (const int32_t e = TransferItemCode(context, "stopPosition", stop)) return e;
    if (const int32_t e = TransferItemCode(context, "stopState", state)) return e;
    if (const int32_t e = TransferItemCode(context, "sink", sink)) return e;
    int32_t result = TMOK;
    // A received throttle of 1.7 is stored as 1.0 and one of -3 as -1.0, the range Ship::Simulate
    // also keeps for the actual throttles.
    TakeReceivedClamped(_thrustLWanted, left, -1.0f, 1.0f, result);
    TakeReceivedClamped(_thrustRWanted, right, -1.0f, 1.0f, result);
    TakeReceivedFinite(_stopPosition, stop, result);
    // An unknown state is refused, not clamped, because the nearest valid number would start a
    // different manoeuvre.
    TakeReceivedInRange(_stopState, state, LastStopState, result);
    // These are the limits between which Ship::SimulateForces sinks a wreck and raises a repaired
    // boat.
    TakeReceivedClamped(_sink, sink, 0.0f, MaxSink, result);
    return result;
  }
  case NMCUpdatePosition: {
    if (!dynamic_cast<NetworkMessageUpdatePositionShip *>(context.GetNetworkMessage())) {
      FailedAssertion(ShipMessageSource::ShipFile, ShipMessageSource::PositionTransferLine,
                      ShipMessageSource::PositionExpression);
      return TMBadMessage;
    }
    // Taken by value before the base transfer, which may replace the orientation; MoveTurrets
    // needs both the old and the new one.
    const Matrix3P oldOrientation = Orientation();
    if (const int32_t e = TankOrCar::TransferMsg(context); TransferFailed(e)) return e;
    MoveTurrets(oldOrientation, Orientation());
    return TMOK;
  }
  default: return TankOrCar::TransferMsg(context);
  }
}

// ---- save and load ----

LSError Ship::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(TankOrCar::Serialize(ar), "base::Serialize(ar)");
  // With a base-only archive the boat's own members are neither written nor read.
  if (BaseOnlyArchive(ar)) return LSOK;
  // One path serves saving and loading: the flag goes through a local, and on saving the write
  // back changes nothing.
  bool t = _pilotBrake;
  PAR_CHECK_AS(ar.Serialize("pilotBrake", t, 1, false), "ar.Serialize(\"pilotBrake\", t, 1, false)");
  _pilotBrake = t;
  PAR_CHECK_AS(SerializeFiniteFloat(ar, "thrustL", _thrustL), "ar.Serialize(\"thrustL\", _thrustL, 1, 0)");
  // Actual and wanted throttle are both kept, since the step moves one towards the other over
  // time; a boat saved while speeding up carries on from there.
  PAR_CHECK_AS(SerializeFiniteFloat(ar, "thrustLWanted", _thrustLWanted),
               "ar.Serialize(\"thrustLWanted\", _thrustLWanted, 1, 0)");
  PAR_CHECK_AS(SerializeFiniteFloat(ar, "thrustR", _thrustR), "ar.Serialize(\"thrustR\", _thrustR, 1, 0)");
  PAR_CHECK_AS(SerializeFiniteFloat(ar, "thrustRWanted", _thrustRWanted),
               "ar.Serialize(\"thrustRWanted\", _thrustRWanted, 1, 0)");
  // Keeps a half-sunk wreck at its depth after loading.
  PAR_CHECK_AS(SerializeFiniteFloat(ar, "sink", _sink), "ar.Serialize(\"sink\", _sink, 1, 0)");
  PAR_CHECK_AS(SerializeFiniteFloat(ar, "turnSpeedWanted", _turnSpeedWanted),
               "ar.Serialize(\"turnSpeedWanted\", _turnSpeedWanted, 1, 0)");
  return LSOK;
}

const EnumNameEntry *ShipWithAI::StopStateNames() {
  // The names go into the save, so changing one affects existing saves. The row with -1 ends the
  // table, and being static it outlives the call.
  static const EnumNameEntry names[] = {
      {SSNone, "NONE"}, {SSFindPath, "FIND PATH"}, {SSMove, "MOVE"}, {SSStop, "STOP"}, {-1, ""},
  };
  return names;
}

LSError ShipWithAI::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Ship::Serialize(ar), "base::Serialize(ar)");
  // Asked again here because Ship::Serialize returns LSOK for a base-only archive too, which looks
  // the same as a full pass.
  if (BaseOnlyArchive(ar)) return LSOK;
  PAR_CHECK_AS(SerializeVector3Def(ar, "stopPosition", _stopPosition, 1, VZero),
               "::Serialize(ar, \"stopPosition\", _stopPosition, 1, VZeroP)");
  int32_t state = _stopState;
  PAR_CHECK_AS(SerializeEnumInTable(ar, "stopState", state, 1, StopStateNames(), SSNone),
               "ar.SerializeEnum(\"stopState\", _stopState, 1, SSNone)");
  _stopState = static_cast<StopState>(state);
  return LSOK;
}
