// The network transfer and save game of cars: the car's message data
// classes and factory rows (101, 102), the update's plate text and
// launcher state after the tank-or-car items, the position update's wanted
// values after the entity's, and the car's saved driving and launcher
// members. Everything received comes from a peer: a message of another
// class is refused after the check line with nothing read, and values that
// are not finite are refused; finite wanted values are held to the ranges
// their compressions carry.
#include "lib/GroundVehicles/carMessages.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamArchive/paramArchiveMath.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/GroundVehicles/car.hpp"

namespace {

// Moves a car's state between the live object, network messages and save games. Each message class
// adds its items after those of its base, first as named format entries and then as offsets to its
// members. Car's overrides pick the message by its class and hand other classes to TankOrCar. One
// transfer routine both sends and receives: sending reads the members directly, while most
// received numbers pass through locals and are checked before they reach the car. The error
// functions weigh how far a message has drifted from another message or from the car.
constexpr float CarMsgItemError = 10.0f;
const char *const CarMsgDefaultPlate = "XXXXXXXX";

// Gives each message class a plain function that creates it, which the registration below can
// store as its factory.
template <class Message>
std::unique_ptr<NetworkMessage> CarMsgNew() {
  return std::make_unique<Message>();
}

// The flag exists to run the lambda during static initialization, so both types are registered
// without an explicit call.
[[maybe_unused]] const bool CarMsgRegistered = [] {
  // Both registrations pass the same format function, which tells the two apart by message class.
  // The type and class pairs must agree with those in GetNMType.
  RegisterNetworkMessageType(NMTUpdateCar, NMCUpdateGeneric, CarMsgNew<NetworkMessageUpdateCar>,
                             Car::DefineMessageFormat);
  RegisterNetworkMessageType(NMTUpdatePositionCar, NMCUpdatePosition, CarMsgNew<NetworkMessageUpdatePositionCar>,
                             Car::DefineMessageFormat);
  return true;
}();

} // namespace

bool SamePlateNumber(const RString &a, const RString &b) { return stricmp(a.Data(), b.Data()) == 0; }

// ---- the update of a car ----

void NetworkMessageUpdateCar::CreateFormat(NetworkMessageFormat &format) {
  using namespace NetworkErrorType;
  // The base's items go in first, so the car's own follow them. The other format and bind
  // functions keep the same order.
  NetworkMessageUpdateTankOrCar::CreateFormat(format);
  // Plates are compared with NotEqual, for which the size of a difference has no meaning, while
  // scudState uses the absolute difference.
  format.Add("plateNumber", NDTString, NCTNone, RString(CarMsgDefaultPlate), NotEqual, CarMsgItemError);
  format.Add("scudState", NDTFloat, NCTNone, 0.0f, AbsDif, CarMsgItemError);
}

void NetworkMessageUpdateCar::BindMembers(NetworkMessageFormat &format) {
  using M = NetworkMessageUpdateCar;
  // Items are bound by name, so each name here has to match one added in CreateFormat. A new item
  // needs an entry in both.
  NetworkMessageUpdateTankOrCar::BindMembers(format);
  format.SetItemOffset("plateNumber", &M::plateNumber);
  format.SetItemOffset("scudState", &M::scudState);
}

float NetworkMessageUpdateCar::CalculateError(const NetworkMessage &other) const {
  const float error = NetworkMessageUpdateTankOrCar::CalculateError(other);
  // A mismatch is reported but does not change the result: the base's error is returned either
  // way.
  if (!dynamic_cast<const NetworkMessageUpdateCar *>(&other))
    FailedAssertion(CarMessageSource::MessageFile, CarMessageSource::UpdateMessageLine,
                    CarMessageSource::UpdateMessageExpression);
  return error;
}

// ---- the position update of a car ----

void NetworkMessageUpdatePositionCar::CreateFormat(NetworkMessageFormat &format) {
  using namespace NetworkErrorType;
  NetworkMessageUpdatePositionVehicle::CreateFormat(format);
  // The compression fixes the range, and TransferMsg clamps received values to the same limits: 0
  // to 2 here, -1 to 1 for thrust and turn. Change them together.
  format.Add("rpmWanted", NDTFloat, NCTFloat0To2, 0.0f, AbsDif, CarMsgItemError);
  format.Add("thrustWanted", NDTFloat, NCTFloatM1ToP1, 0.0f, AbsDif, CarMsgItemError);
  format.Add("turnWanted", NDTFloat, NCTFloatM1ToP1, 0.0f, AbsDif, CarMsgItemError);
}

void NetworkMessageUpdatePositionCar::BindMembers(NetworkMessageFormat &format) {
  using M = NetworkMessageUpdatePositionCar;
  NetworkMessageUpdatePositionVehicle::BindMembers(format);
  format.SetItemOffset("rpmWanted", &M::rpmWanted);
  format.SetItemOffset("thrustWanted", &M::thrustWanted);
  format.SetItemOffset("turnWanted", &M::turnWanted);
}

float NetworkMessageUpdatePositionCar::CalculateError(const NetworkMessage &other) const {
  const float error = NetworkMessageUpdatePositionVehicle::CalculateError(other);
  if (!dynamic_cast<const NetworkMessageUpdatePositionCar *>(&other))
    FailedAssertion(CarMessageSource::MessageFile, CarMessageSource::PositionMessageLine,
                    CarMessageSource::PositionMessageExpression);
  return error;
}

// ---- the car ----

int32_t Car::GetNMType(int32_t messageClass) const {
  // Classes without a car message of their own fall through to the base's answer.
  switch (messageClass) {
  case NMCUpdateGeneric: return NMTUpdateCar;
  case NMCUpdatePosition: return NMTUpdatePositionCar;
  default: return TankOrCar::GetNMType(messageClass);
  }
}

void Car::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  switch (messageClass) {
  case NMCUpdateGeneric: NetworkMessageUpdateCar::CreateFormat(format); break;
  case NMCUpdatePosition: NetworkMessageUpdatePositionCar::CreateFormat(format); break;
  // Returns at once, so the binding below runs just for the two formats the car creates itself.
  default: TankOrCar::DefineMessageFormat(messageClass, format); return;
  }
  // Binding follows creation because the offsets are attached to items that must already exist.
  BindMessageFields(format, messageClass);
}

void Car::BindMessageFields(NetworkMessageFormat &format, int32_t messageClass) {
  switch (messageClass) {
  case NMCUpdateGeneric: NetworkMessageUpdateCar::BindMembers(format); break;
  case NMCUpdatePosition: NetworkMessageUpdatePositionCar::BindMembers(format); break;
  default: TankOrCar::BindMessageFields(format, messageClass); break;
  }
}

int32_t Car::TransferMsg(NetworkMessageContext &context) {
  switch (context.GetClass()) {
  case NMCUpdateGeneric: {
    // Checked before the base reads anything, so a wrong message leaves the car as it was. A null
    // message fails the cast as well.
    if (!dynamic_cast<NetworkMessageUpdateCar *>(context.GetNetworkMessage())) {
      FailedAssertion(CarMessageSource::CarFile, CarMessageSource::UpdateTransferLine,
                      CarMessageSource::UpdateExpression);
      return TMBadMessage;
    }
    // The base's code is judged by TransferFailed, while for the car's own items any nonzero code
    // ends the transfer.
    if (const int32_t e = TankOrCar::TransferMsg(context); TransferFailed(e)) return e;
    // The plate goes straight into the member in both directions, so a received plate stays even
    // if scudState then fails.
    if (const int32_t e = TransferItemCode(context, "plateNumber", _plateNumber)) return e;
    if (context.IsSending()) return TransferItemCode(context, "scudState", _scudState);
    // Received into a local first, so a bad number does not reach _scudState before the check. The
    // outcome of the check comes back in result.
    float scud = _scudState;
    if (const int32_t e = TransferItemCode(context, "scudState", scud)) return e;
    int32_t result = TMOK;
    TakeReceivedFinite(_scudState, scud, result);
    return result;
  }
  case NMCUpdatePosition: {
    if (!dynamic_cast<NetworkMessageUpdatePositionCar *>(context.GetNetworkMessage())) {
      FailedAssertion(CarMessageSource::CarFile, CarMessageSource::PositionTransferLine,
                      CarMessageSource::PositionExpression);
      return TMBadMessage;
    }
    // Taken before the base transfer, which can replace the orientation. MoveTurrets needs the old
    // and the new one, so it has to come after.
    const Matrix3P oldOrientation = Orientation();
    if (const int32_t e = TankOrCar::TransferMsg(context); TransferFailed(e)) return e;
    MoveTurrets(oldOrientation, Orientation());
    if (context.IsSending()) {
      if (const int32_t e = TransferItemCode(context, "rpmWanted", _rpmWanted)) return e;
      if (const int32_t e = TransferItemCode(context, "thrustWanted", _thrustWanted)) return e;
      if (const int32_t e = TransferItemCode(context, "turnWanted", _turnWanted)) return e;
      return TMOK;
    }
    // All three values are read before the first is stored. If turnWanted fails to arrive, rpm and
    // thrust keep their old values too.
    float rpm = _rpmWanted, thrust = _thrustWanted, turn = _turnWanted;
    if (const int32_t e = TransferItemCode(context, "rpmWanted", rpm)) return e;
    if (const int32_t e = TransferItemCode(context, "thrustWanted", thrust)) return e;
    if (const int32_t e = TransferItemCode(context, "turnWanted", turn)) return e;
    int32_t result = TMOK;
    // Finite values outside the range are pulled in, not rejected: an rpm of 2.6 becomes 2 and a
    // turn of -1.3 becomes -1. The three calls share one result.
    TakeReceivedClamped(_rpmWanted, rpm, 0.0f, 2.0f, result);
    TakeReceivedClamped(_thrustWanted, thrust, -1.0f, 1.0f, result);
    TakeReceivedClamped(_turnWanted, turn, -1.0f, 1.0f, result);
    return result;
  }
  default: return TankOrCar::TransferMsg(context);
  }
}

float Car::CalculateError(NetworkMessageContext &context) {
  // Here the message is compared with the car's present members, not with another message. The
  // base's part is added up first.
  float error = TankOrCar::CalculateError(context);
  switch (context.GetClass()) {
  case NMCUpdateGeneric: {
    const auto *m = dynamic_cast<const NetworkMessageUpdateCar *>(context.GetNetworkMessage());
    // With the wrong message class the car's own items cannot be read, so the base's error stands
    // alone.
    if (!m) {
      FailedAssertion(CarMessageSource::CarFile, CarMessageSource::UpdateErrorLine,
                      CarMessageSource::UpdateExpression);
      return error;
    }
    // A different plate adds a flat 10 and a change of case adds nothing. With scudState also off
    // by 0.5, the car's share is 10 + 5 = 15.
    if (!SamePlateNumber(m->plateNumber, _plateNumber)) error += CarMsgItemError;
    return error + CarMsgItemError * std::fabs(m->scudState - _scudState);
  }
  case NMCUpdatePosition: {
    const auto *m = dynamic_cast<const NetworkMessageUpdatePositionCar *>(context.GetNetworkMessage());
    if (!m) {
      FailedAssertion(CarMessageSource::CarFile, CarMessageSource::PositionErrorLine,
                      CarMessageSource::PositionExpression);
      return error;
    }
    // Differences of 0.1 in rpm, 0.2 in thrust and 0.05 in turn add 10 * 0.35 = 3.5.
    return error + CarMsgItemError * (std::fabs(m->rpmWanted - _rpmWanted) +
                                      std::fabs(m->thrustWanted - _thrustWanted) +
                                      std::fabs(m->turnWanted - _turnWanted));
  }
  default: return error;
  }
}

// ---- save and load ----

LSError Car::Serialize(ParamArchive &ar) {
  // The base's state goes first, and a failure there stops before any member of the car is
  // touched.
  PAR_CHECK_AS(TankOrCar::Serialize(ar), "base::Serialize(ar)");
  // An archive that carries just the base's part ends here with success, and the car's own members
  // keep their values.
  if (BaseOnlyArchive(ar)) return LSOK;
  // The same calls serve saving and loading, so the quoted names are the keys of existing saves;
  // renaming one would lose its value there.
  PAR_CHECK_AS(SerializeFiniteFloat(ar, "thrustWanted", _thrustWanted), "ar.Serialize(\"thrustWanted\", _thrustWanted, 1, 0)");
  PAR_CHECK_AS(SerializeFiniteFloat(ar, "thrust", _thrust), "ar.Serialize(\"thrust\", _thrust, 1, 0)");
  PAR_CHECK_AS(SerializeFiniteFloat(ar, "turnWanted", _turnWanted), "ar.Serialize(\"turnWanted\", _turnWanted, 1, 0)");
  PAR_CHECK_AS(SerializeFiniteFloat(ar, "turn", _turn), "ar.Serialize(\"turn\", _turn, 1, 0)");
  PAR_CHECK_AS(SerializeFiniteFloat(ar, "turnBySpeed", _turnBySpeed), "ar.Serialize(\"turnBySpeed\", _turnBySpeed, 1, 0)");
  PAR_CHECK_AS(SerializeFiniteFloat(ar, "turnSpeedWanted", _turnSpeedWanted),
               "ar.Serialize(\"turnSpeedWanted\", _turnSpeedWanted, 1, 0)");
  // The launcher's position and speed fall back to the zero vector as their default.
  PAR_CHECK_AS(SerializeVector3Def(ar, "scudPos", _scudPos, 1, VZero), "ar.Serialize(\"scudPos\", _scudPos, 1, VZero)");
  PAR_CHECK_AS(SerializeVector3Def(ar, "scudSpeed", _scudSpeed, 1, VZero), "ar.Serialize(\"scudSpeed\", _scudSpeed, 1, VZero)");
  PAR_CHECK_AS(SerializeFiniteFloat(ar, "scudState", _scudState), "ar.Serialize(\"scudState\", _scudState, 1, 0)");
  // The reversing flag and the two timers below are saved together, so a car halfway through a
  // turning manoeuvre resumes it after loading.
  PAR_CHECK_AS(ar.Serialize("reverseNeeded", _reverseNeeded, 1, false),
               "ar.Serialize(\"reverseNeeded\", _reverseNeeded, 1, false)");
  PAR_CHECK_AS(SerializeFiniteFloat(ar, "reverseTimeLeft", _reverseTimeLeft),
               "ar.Serialize(\"reverseTimeLeft\", _reverseTimeLeft, 1, 0)");
  PAR_CHECK_AS(SerializeFiniteFloat(ar, "forwardTimeLeft", _forwardTimeLeft),
               "ar.Serialize(\"forwardTimeLeft\", _forwardTimeLeft, 1, 0)");
  return LSOK;
}
