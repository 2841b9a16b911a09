// The network transfer and save game of motorcycles: the message data
// classes and factory rows (112, 113), the update's plate text and wishes
// after the tank-or-car items, the position update with the turrets turned
// with the bike, and the bike's saved driving members. Everything received
// comes from a peer: a message of another class is refused after the check
// line with nothing read, and wishes that are not finite are refused;
// finite ones are held to -1..1.
#include "lib/GroundVehicles/motorcycleMessages.hpp"

#include <cmath>
#include <memory>

#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/GroundVehicles/carMessages.hpp"
#include "lib/GroundVehicles/motorcycle.hpp"

namespace {

// Serves both as the error weight of the format items and as the factor in CalculateError: a wish
// that is off by 0.5 counts 5, a differing plate a flat 10.
constexpr float MotoMsgItemError = 10.0f;
const char *const MotoMsgDefaultPlate = "XXXXXXXX";

// Returns the base pointer, so that one template serves both message classes in the registration
// below.
template <class Message>
std::unique_ptr<NetworkMessage> MotoMsgNew() {
  return std::make_unique<Message>();
}

// The registration runs as the initialiser of this constant, during static initialisation; the
// bool exists only to give it something to initialise.
[[maybe_unused]] const bool MotoMsgRegistered = [] {
  RegisterNetworkMessageType(NMTUpdateMotorcycle, NMCUpdateGeneric, MotoMsgNew<NetworkMessageUpdateMotorcycle>,
                             Motorcycle::DefineMessageFormat);
  // Both rows share one DefineMessageFormat; the message class passed to it picks the layout.
  RegisterNetworkMessageType(NMTUpdatePositionMotorcycle, NMCUpdatePosition,
                             MotoMsgNew<NetworkMessageUpdatePositionMotorcycle>, Motorcycle::DefineMessageFormat);
  return true;
}();

} // namespace

// ---- the update of a motorcycle ----

void NetworkMessageUpdateMotorcycle::CreateFormat(NetworkMessageFormat &format) {
  using namespace NetworkErrorType;
  // The base items are laid out first, and TransferMsg moves them in the same order, base before
  // own.
  NetworkMessageUpdateTankOrCar::CreateFormat(format);
  // The item names are the link between the format, BindMembers and TransferMsg; a name changed
  // here has to change in all three.
  format.Add("plateNumber", NDTString, NCTNone, RString(MotoMsgDefaultPlate), NotEqual, MotoMsgItemError);
  format.Add("thrustWanted", NDTFloat, NCTFloatM1ToP1, 0.0f, AbsDif, MotoMsgItemError);
  format.Add("turnWanted", NDTFloat, NCTFloatM1ToP1, 0.0f, AbsDif, MotoMsgItemError);
}

// Ties each named format item to the member that holds its value. The names must already be in the
// format, so this follows CreateFormat.
void NetworkMessageUpdateMotorcycle::BindMembers(NetworkMessageFormat &format) {
  using M = NetworkMessageUpdateMotorcycle;
  NetworkMessageUpdateTankOrCar::BindMembers(format);
  format.SetItemOffset("plateNumber", &M::plateNumber);
  format.SetItemOffset("thrustWanted", &M::thrustWanted);
  format.SetItemOffset("turnWanted", &M::turnWanted);
}

// The base sum is taken before the class check, so a message of another class still yields that
// sum after the report instead of ending the comparison.
float NetworkMessageUpdateMotorcycle::CalculateError(const NetworkMessage &other) const {
  const float error = NetworkMessageUpdateTankOrCar::CalculateError(other);
  if (!dynamic_cast<const NetworkMessageUpdateMotorcycle *>(&other))
    FailedAssertion(MotorcycleMessageSource::MessageFile, MotorcycleMessageSource::UpdateMessageLine,
                    MotorcycleMessageSource::UpdateMessageExpression);
  return error;
}

// ---- the motorcycle ----

int32_t Motorcycle::GetNMType(int32_t messageClass) const {
  switch (messageClass) {
  case NMCUpdateGeneric: return NMTUpdateMotorcycle;
  case NMCUpdatePosition: return NMTUpdatePositionMotorcycle;
  default: return TankOrCar::GetNMType(messageClass);
  }
}

// For the two own classes the layout is created first and bound afterwards. The default case
// returns early, because the base call there does the whole job for its classes.
void Motorcycle::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  switch (messageClass) {
  case NMCUpdateGeneric: NetworkMessageUpdateMotorcycle::CreateFormat(format); break;
  case NMCUpdatePosition: NetworkMessageUpdatePositionVehicle::CreateFormat(format); break;
  default: TankOrCar::DefineMessageFormat(messageClass, format); return;
  }
  BindMessageFields(format, messageClass);
}

void Motorcycle::BindMessageFields(NetworkMessageFormat &format, int32_t messageClass) {
  switch (messageClass) {
  case NMCUpdateGeneric: NetworkMessageUpdateMotorcycle::BindMembers(format); break;
  // The motorcycle's position message adds no data members to the vehicle's, so the vehicle's
  // layout and offsets fit it unchanged.
  case NMCUpdatePosition: NetworkMessageUpdatePositionVehicle::BindMembers(format); break;
  default: TankOrCar::BindMessageFields(format, messageClass); break;
  }
}

int32_t Motorcycle::TransferMsg(NetworkMessageContext &context) {
  switch (context.GetClass()) {
  case NMCUpdateGeneric: {
    if (!dynamic_cast<NetworkMessageUpdateMotorcycle *>(context.GetNetworkMessage())) {
      FailedAssertion(MotorcycleMessageSource::MotorcycleFile, MotorcycleMessageSource::UpdateTransferLine,
                      MotorcycleMessageSource::UpdateExpression);
      return TMBadMessage;
    }
    // A base code that TransferFailed does not count as a failure lets the transfer go on, whereas
    // any nonzero code from an own item ends it.
    if (const int32_t e = TankOrCar::TransferMsg(context); TransferFailed(e)) return e;
    if (const int32_t e = TransferItemCode(context, "plateNumber", _plateNumber)) return e;
    // Sending passes the members themselves and returns here, so the receiving checks below never
    // touch the bike's own wishes.
    if (context.IsSending()) {
      if (const int32_t e = TransferItemCode(context, "thrustWanted", _thrustWanted)) return e;
      return TransferItemCode(context, "turnWanted", _turnWanted);
    }
    // Received wishes go into locals first: if either item fails, both members keep their old
    // values. The plate has been transferred by then.
    float thrust = _thrustWanted, turn = _turnWanted;
    if (const int32_t e = TransferItemCode(context, "thrustWanted", thrust)) return e;
    if (const int32_t e = TransferItemCode(context, "turnWanted", turn)) return e;
    int32_t result = TMOK;
    // Both calls run whatever the first one finds, and they share one result. A received 1.7 is
    // taken as 1.
    TakeReceivedClamped(_thrustWanted, thrust, -1.0f, 1.0f, result);
    TakeReceivedClamped(_turnWanted, turn, -1.0f, 1.0f, result);
    return result;
  }
  case NMCUpdatePosition: {
    if (!dynamic_cast<NetworkMessageUpdatePositionMotorcycle *>(context.GetNetworkMessage())) {
      FailedAssertion(MotorcycleMessageSource::MotorcycleFile, MotorcycleMessageSource::PositionTransferLine,
                      MotorcycleMessageSource::PositionExpression);
      return TMBadMessage;
    }
    // Copied before the base transfer, which can replace the orientation; MoveTurrets needs both
    // the old and the new one.
    const Matrix3P oldOrientation = Orientation();
    if (const int32_t e = TankOrCar::TransferMsg(context); TransferFailed(e)) return e;
    MoveTurrets(oldOrientation, Orientation());
    return TMOK;
  }
  default: return TankOrCar::TransferMsg(context);
  }
}

float Motorcycle::CalculateError(NetworkMessageContext &context) {
  const float error = TankOrCar::CalculateError(context);
  // The other classes carry no items of the motorcycle's own, so the base error is already
  // complete.
  if (context.GetClass() != NMCUpdateGeneric) return error;
  const auto *m = dynamic_cast<const NetworkMessageUpdateMotorcycle *>(context.GetNetworkMessage());
  if (!m) {
    FailedAssertion(MotorcycleMessageSource::MotorcycleFile, MotorcycleMessageSource::UpdateErrorLine,
                    MotorcycleMessageSource::UpdateExpression);
    return error;
  }
  // With equal plates, a thrust sent as 0.5 that is now 0.8 and a steering sent as 0 that is now
  // -0.2 add 10 * (0.3 + 0.2) = 5.
  float sum = error;
  if (!SamePlateNumber(m->plateNumber, _plateNumber)) sum += MotoMsgItemError;
  return sum + MotoMsgItemError * (std::fabs(m->thrustWanted - _thrustWanted) + std::fabs(m->turnWanted - _turnWanted));
}

// ---- save and load ----

LSError Motorcycle::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(TankOrCar::Serialize(ar), "base::Serialize(ar)");
  // A base-only archive ends here successfully, with the driving members left as they are.
  if (BaseOnlyArchive(ar)) return LSOK;
  PAR_CHECK_AS(SerializeFiniteFloat(ar, "thrustWanted", _thrustWanted),
               "ar.Serialize(\"thrustWanted\", _thrustWanted, 1, 0)");
  // The control is saved beside its wish because the step moves _thrust toward _thrustWanted at a
  // limited rate; the wish alone would not bring back the state. The same holds for the steering.
  PAR_CHECK_AS(SerializeFiniteFloat(ar, "thrust", _thrust), "ar.Serialize(\"thrust\", _thrust, 1, 0)");
  PAR_CHECK_AS(SerializeFiniteFloat(ar, "turnWanted", _turnWanted), "ar.Serialize(\"turnWanted\", _turnWanted, 1, 0)");
  PAR_CHECK_AS(SerializeFiniteFloat(ar, "turn", _turn), "ar.Serialize(\"turn\", _turn, 1, 0)");
  // This value builds up over many steps from _turnSpeedWanted, so it cannot be worked out again
  // from the wish.
  PAR_CHECK_AS(SerializeFiniteFloat(ar, "turnBySpeed", _turnBySpeed),
               "ar.Serialize(\"turnBySpeed\", _turnBySpeed, 1, 0)");
  PAR_CHECK_AS(SerializeFiniteFloat(ar, "turnSpeedWanted", _turnSpeedWanted),
               "ar.Serialize(\"turnSpeedWanted\", _turnSpeedWanted, 1, 0)");
  return LSOK;
}
