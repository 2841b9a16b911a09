// The network transfer of tanks and of the tank-or-car base: the tank's
// message data classes and factory rows (98, 99), the tank-or-car update
// (97) moved to and from the vehicle, and the tank's position update with
// its wanted values. Everything received comes from a peer: a message of
// another class is refused after the check line, and wanted values that
// are not finite are refused; finite ones are held to the ranges their
// compressions carry.
#include "lib/GroundVehicles/tankMessages.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/GroundVehicles/tank.hpp"
#include "lib/GroundVehicles/tankControl.hpp"
#include "lib/GroundVehicles/tankOrCar.hpp"

namespace {

// A differing pilot brake adds this flat amount once, while each wanted value below adds 10 per
// unit of difference, so a brake change outweighs any change in a single wanted value.
constexpr float TankMsgBrakeError = 100.0f;
constexpr float TankMsgWantedError = 10.0f;

// One instantiation exists per message class, so the registration can take a plain function
// pointer that builds an empty message of the right class.
template <class Message>
std::unique_ptr<NetworkMessage> TankMsgNew() {
  return std::make_unique<Message>();
}

// The registration runs as the initializer of this constant, during the program's static
// initialization. Nothing reads the constant, hence the attribute; removing it would drop both
// rows.
[[maybe_unused]] const bool TankMsgRegistered = [] {
  RegisterNetworkMessageType(NMTUpdateTank, NMCUpdateGeneric, TankMsgNew<NetworkMessageUpdateTank>,
                             Tank::DefineMessageFormat);
  // Both rows name the same format function, which tells the two messages apart by the message
  // class it is called with.
  RegisterNetworkMessageType(NMTUpdatePositionTank, NMCUpdatePosition, TankMsgNew<NetworkMessageUpdatePositionTank>,
                             Tank::DefineMessageFormat);
  return true;
}();

} // namespace

// ---- the position update of a tank ----

void NetworkMessageUpdatePositionTank::CreateFormat(NetworkMessageFormat &format) {
  using namespace NetworkErrorType;
  // The base items go in first, so the tank's three items follow them in the format.
  NetworkMessageUpdatePositionVehicle::CreateFormat(format);
  // The receiving side in TankWithAI::TransferMsg clamps to 0..2 for this item and -1..1 for the
  // two thrusts; a changed compression here needs the same change there.
  format.Add("rpmWanted", NDTFloat, NCTFloat0To2, 0.0f, AbsDif, TankMsgWantedError);
  format.Add("thrustLWanted", NDTFloat, NCTFloatM1ToP1, 0.0f, AbsDif, TankMsgWantedError);
  format.Add("thrustRWanted", NDTFloat, NCTFloatM1ToP1, 0.0f, AbsDif, TankMsgWantedError);
}

// Items are tied to members by name, so these strings must match the names added to the format,
// and the items must have been added before binding.
void NetworkMessageUpdatePositionTank::BindMembers(NetworkMessageFormat &format) {
  using M = NetworkMessageUpdatePositionTank;
  NetworkMessageUpdatePositionVehicle::BindMembers(format);
  format.SetItemOffset("rpmWanted", &M::rpmWanted);
  format.SetItemOffset("thrustLWanted", &M::thrustLWanted);
  format.SetItemOffset("thrustRWanted", &M::thrustRWanted);
}

// The base error is worked out before the class check, so a message of another class is reported
// but still yields the base result.
float NetworkMessageUpdatePositionTank::CalculateError(const NetworkMessage &other) const {
  const float error = NetworkMessageUpdatePositionVehicle::CalculateError(other);
  if (!dynamic_cast<const NetworkMessageUpdatePositionTank *>(&other))
    FailedAssertion(TankMessageSource::MessageFile, TankMessageSource::PositionMessageLine,
                    TankMessageSource::PositionMessageExpression);
  return error;
}

// ---- the tank-or-car ----

int32_t TankOrCar::GetNMType(int32_t messageClass) const {
  switch (messageClass) {
  case NMCUpdateGeneric: return NMTUpdateTankOrCar;
  case NMCUpdateDamage: return NMTUpdateDamageVehicleAI;
  // Other classes go straight to Entity, passing over whatever Transport would answer.
  default: return Entity::GetNMType(messageClass);
  }
}

void TankOrCar::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  // Only the generic update has a format of its own here; the position update of a tank passes
  // through this branch too, before the tank appends its items.
  if (messageClass != NMCUpdateGeneric) {
    Transport::DefineMessageFormat(messageClass, format);
    return;
  }
  NetworkMessageUpdateTankOrCar::CreateFormat(format);
  // Binding comes after the format is created, because it looks items up by name.
  BindMessageFields(format, messageClass);
}

void TankOrCar::BindMessageFields(NetworkMessageFormat &format, int32_t messageClass) {
  NetworkMessageUpdateTankOrCar::BindMembers(format);
}

int32_t TankOrCar::TransferMsg(NetworkMessageContext &context) {
  if (context.GetClass() != NMCUpdateGeneric) return Transport::TransferMsg(context);
  // A base code stops the transfer only when TransferFailed says so, whereas a nonzero code from
  // the brake item below is returned at once.
  if (const int32_t e = Transport::TransferMsg(context); TransferFailed(e)) return e;
  if (!dynamic_cast<NetworkMessageUpdateTankOrCar *>(context.GetNetworkMessage())) {
    FailedAssertion(TankMessageSource::TankOrCarFile, TankMessageSource::TankOrCarUpdateLine,
                    TankMessageSource::TankOrCarUpdateExpression);
    return TMBadMessage;
  }
  if (const int32_t e = TransferItemCode(context, "pilotBrake", _pilotBrake)) return e;
  return TMOK;
}

float TankOrCar::CalculateError(NetworkMessageContext &context) {
  float error = Transport::CalculateError(context);
  if (context.GetClass() != NMCUpdateGeneric) return error;
  const auto *m = dynamic_cast<const NetworkMessageUpdateTankOrCar *>(context.GetNetworkMessage());
  if (!m) {
    FailedAssertion(TankMessageSource::TankOrCarFile, TankMessageSource::TankOrCarUpdateLine,
                    TankMessageSource::TankOrCarUpdateExpression);
    return error;
  }
  // The brake is a flag, so there is no distance to measure: it either matches and adds nothing or
  // differs and adds the full 100.
  if (m->pilotBrake != _pilotBrake) error += TankMsgBrakeError;
  return error;
}

// ---- the tank ----

void Tank::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  if (messageClass != NMCUpdatePosition) {
    TankOrCar::DefineMessageFormat(messageClass, format);
    return;
  }
  // The position format is built on the base's, and the three items are then appended with the
  // same names, types and compressions as in NetworkMessageUpdatePositionTank::CreateFormat. The
  // two lists have to stay in step.
  TankOrCar::DefineMessageFormat(messageClass, format);
  using namespace NetworkErrorType;
  format.Add("rpmWanted", NDTFloat, NCTFloat0To2, 0.0f, AbsDif, TankMsgWantedError);
  format.Add("thrustLWanted", NDTFloat, NCTFloatM1ToP1, 0.0f, AbsDif, TankMsgWantedError);
  format.Add("thrustRWanted", NDTFloat, NCTFloatM1ToP1, 0.0f, AbsDif, TankMsgWantedError);
  BindUpdatePositionTankFields(format);
}

void Tank::BindUpdatePositionTankFields(NetworkMessageFormat &format) {
  NetworkMessageUpdatePositionTank::BindMembers(format);
}

int32_t TankWithAI::GetNMType(int32_t messageClass) const {
  switch (messageClass) {
  case NMCUpdateGeneric: return NMTUpdateTank;
  case NMCUpdatePosition: return NMTUpdatePositionTank;
  case NMCUpdateDamage: return NMTUpdateDamageVehicleAI;
  default: return Entity::GetNMType(messageClass);
  }
}

int32_t TankWithAI::TransferMsg(NetworkMessageContext &context) {
  if (context.GetClass() != NMCUpdatePosition) return TankOrCar::TransferMsg(context);
  // The class is tested and reported before the base transfer, but the refusal waits until after
  // it, so the position still moves.
  const bool ownClass = dynamic_cast<NetworkMessageUpdatePositionTank *>(context.GetNetworkMessage()) != nullptr;
  if (!ownClass)
    FailedAssertion(TankMessageSource::TankFile, TankMessageSource::TankPositionLine,
                    TankMessageSource::TankPositionExpression);
  // A copy, taken before the base transfer can overwrite the orientation; MoveTurrets needs both
  // the old and the new one.
  const Matrix3P oldOrientation = Orientation();
  if (const int32_t e = TankOrCar::TransferMsg(context); TransferFailed(e)) return e;
  // A message of another class keeps what the base part moved, but none
  // of the tank's own items is read from it.
  if (!ownClass) return TMBadMessage;
  MoveTurrets(oldOrientation, Orientation());
  if (context.IsSending()) {
    if (const int32_t e = TransferItemCode(context, "rpmWanted", _rpmWanted)) return e;
    if (const int32_t e = TransferItemCode(context, "thrustLWanted", _thrustLWanted)) return e;
    if (const int32_t e = TransferItemCode(context, "thrustRWanted", _thrustRWanted)) return e;
    return TMOK;
  }
  // A peer's wanted values: refused when not finite, else held to the
  // ranges their compressions carry.
  float rpm = _rpmWanted, left = _thrustLWanted, right = _thrustRWanted;
  // The items are read into locals first. If the third one fails to transfer, none of the three
  // members has changed.
  if (const int32_t e = TransferItemCode(context, "rpmWanted", rpm)) return e;
  if (const int32_t e = TransferItemCode(context, "thrustLWanted", left)) return e;
  if (const int32_t e = TransferItemCode(context, "thrustRWanted", right)) return e;
  int32_t result = TMOK;
  // The finite test has to come first, since clamp lets a NaN through. A received 2.5 is stored as
  // 2, and -0.5 as 0.
  if (std::isfinite(rpm)) _rpmWanted = std::clamp(rpm, 0.0f, 2.0f);
  else result = TMBadValue;
  // Each value is judged alone: with a NaN here and good values beside it, the other two are still
  // stored and the call returns TMBadValue.
  if (std::isfinite(left)) _thrustLWanted = std::clamp(left, -1.0f, 1.0f);
  else result = TMBadValue;
  if (std::isfinite(right)) _thrustRWanted = std::clamp(right, -1.0f, 1.0f);
  else result = TMBadValue;
  return result;
}

// Compares the values in the message with the vehicle's present ones. With revolutions 0.8 against
// 1.0, left thrust 0.5 against 0.25 and equal right thrusts, the tank's part is 10 x (0.2 + 0.25)
// = 4.5.
float TankWithAI::CalculateError(NetworkMessageContext &context) {
  float error = TankOrCar::CalculateError(context);
  if (context.GetClass() != NMCUpdatePosition) return error;
  const auto *m = dynamic_cast<const NetworkMessageUpdatePositionTank *>(context.GetNetworkMessage());
  if (!m) {
    FailedAssertion(TankMessageSource::TankFile, TankMessageSource::TankPositionErrorLine,
                    TankMessageSource::TankPositionExpression);
    return error;
  }
  return error + TankMsgWantedError * (std::fabs(m->rpmWanted - _rpmWanted) +
                                       std::fabs(m->thrustLWanted - _thrustLWanted) +
                                       std::fabs(m->thrustRWanted - _thrustRWanted));
}

// ---- save game helpers of the ground vehicles ----

bool TankOrCar::BaseOnlyArchive(const ParamArchive &ar) { return (uint32_t(ar.GetArVersion()) >> 16) == 1u; }

// Works on a copy so that a failed or non-finite load leaves the caller's value as it was. The 0
// passed along is the default handed to the archive.
LSError TankOrCar::SerializeFiniteFloat(ParamArchive &ar, const char *name, float &value) {
  float loaded = value;
  if (const LSError result = ar.Serialize(name, loaded, 1, 0.0f); result != LSOK) return result;
  // Checked only while loading. The error is recorded in the archive as well as returned, with the
  // item's name.
  if (ar.IsLoading() && !std::isfinite(loaded)) {
    ar.OnError(LSStructure, name);
    LogReportLine("%s: %s is not finite", ArchiveErrorContext().Data(), name);
    return LSStructure;
  }
  value = loaded;
  return LSOK;
}
