// The AI airplane on the network: the formats of its update (103) and
// position update (104), the transfers between the airplane and the
// messages, and the owner's error against the message last sent. What a
// receiver takes comes from a peer: a message of another class is refused
// after its check line, and a flap setting, flight phase, stop mode or stop
// result outside its range, or a value that is not finite, leaves its
// member as it was.
#include "lib/Vehicles/airplaneNetwork.hpp"

#include <cmath>
#include <cstdlib>

#include "Es/Framework/appFrame.hpp"
#include "lib/Vehicles/airplane.hpp"
#include "lib/Vehicles/vehicleMessages.hpp"

namespace {

constexpr float PlaneNetItemError = 100.0f;
constexpr float PlaneNetStopPositionError = 0.1f;
constexpr float PlaneNetControlError = 10.0f;
// The largest flap setting a pilot wants.
constexpr int32_t PlaneNetMaxFlaps = 2;

void PlaneNetAssert(int line, const char *expression) {
  FailedAssertion(AirplaneNetworkSource::File, line, expression);
}

// Copies the value in the context's direction; the failing code, else 0.
template <class T>
int32_t PlaneNetMove(NetworkMessageContext &context, const char *name, T &value) {
  const TMError e = context.Transfer(name, value);
  return TransferFailed(e) ? int32_t(e) : 0;
}

// A received value: taken when within its range (finite for floats and
// vectors), else the result becomes TMBadValue.
template <class E>
void PlaneNetTakeInRange(E &member, int32_t received, int32_t last, int32_t &result) {
  if (received >= 0 && received <= last)
    member = static_cast<E>(received);
  else
    result = TMBadValue;
}
void PlaneNetTakeFinite(float &member, float received, int32_t &result) {
  if (std::isfinite(received))
    member = received;
  else
    result = TMBadValue;
}

// |a - b| of two integers that may come from peers, without overflow.
float PlaneNetIntDifference(int32_t a, int32_t b) { return float(std::llabs(int64_t(a) - int64_t(b))); }

// The names of the seven position items, in order.
constexpr const char *PlaneNetPositionItems[] = {"thrustWanted",  "thrustVectorWanted", "elevatorWanted",
                                                  "rudderWanted",  "aileronWanted",      "pilotBrake",
                                                  "pilotSpeed"};
constexpr int PlaneNetPositionCount = 7;

} // namespace

void Airplane::DefineMessageFormat(int32_t messageClass, NetworkMessageFormat &format) {
  switch (messageClass) {
  case NMCUpdateGeneric:
    NetworkMessageUpdateAirplane::CreateFormat(format);
    NetworkMessageUpdateAirplane::BindMembers(format);
    break;
  case NMCUpdatePosition:
    NetworkMessageUpdatePositionAirplane::CreateFormat(format);
    NetworkMessageUpdatePositionAirplane::BindMembers(format);
    break;
  default: PlaneOrHeli::DefineMessageFormat(messageClass, format); break;
  }
}

int32_t AirplaneAuto::GetNMType(int32_t messageClass) const {
  switch (messageClass) {
  case NMCUpdateGeneric: return NMTUpdateAirplane;
  case NMCUpdatePosition: return NMTUpdatePositionAirplane;
  default: return Airplane::GetNMType(messageClass);
  }
}

int32_t AirplaneAuto::TransferMsg(NetworkMessageContext &context) {
  using namespace AirplaneNetworkSource;
  NetworkMessage *message = context.GetNetworkMessage();
  const bool sending = context.IsSending();
  switch (context.GetClass()) {
  case NMCUpdateGeneric: {
    const bool own = dynamic_cast<NetworkMessageUpdateAirplane *>(message) != nullptr;
    if (!own) PlaneNetAssert(UpdateLine, UpdateExpression);
    if (const int32_t e = Airplane::TransferMsg(context); TransferFailed(e)) return e;
    // A message of another class keeps what the crewed vehicle's part
    // moved; none of the airplane's items is read from it.
    if (!own) return TMBadMessage;
    int32_t flaps = _pilotFlaps, planeState = _planeState, stopMode = _stopMode, stopResult = _stopResult;
    bool gearDamage = _gearDamage, gear = _pilotGear, vtol = _vtolMode;
    Vector3P stopPosition = _stopPosition;
    if (const int32_t e = PlaneNetMove(context, "pilotFlaps", flaps)) return e;
    if (const int32_t e = PlaneNetMove(context, "gearDamage", gearDamage)) return e;
    if (const int32_t e = PlaneNetMove(context, "pilotGear", gear)) return e;
    if (const int32_t e = PlaneNetMove(context, "vtolMode", vtol)) return e;
    if (const int32_t e = PlaneNetMove(context, "planeState", planeState)) return e;
    if (const int32_t e = PlaneNetMove(context, "stopMode", stopMode)) return e;
    if (const int32_t e = PlaneNetMove(context, "stopResult", stopResult)) return e;
    if (const int32_t e = PlaneNetMove(context, "stopPosition", stopPosition)) return e;
    if (sending) return TMOK;
    int32_t result = TMOK;
    PlaneNetTakeInRange(_pilotFlaps, flaps, PlaneNetMaxFlaps, result);
    _gearDamage = gearDamage;
    _pilotGear = gear;
    _vtolMode = vtol;
    PlaneNetTakeInRange(_planeState, planeState, PlaneStateCount - 1, result);
    PlaneNetTakeInRange(_stopMode, stopMode, int32_t(SMGetOut), result);
    PlaneNetTakeInRange(_stopResult, stopResult, int32_t(SPNotReady), result);
    if (stopPosition.IsFinite())
      _stopPosition = stopPosition;
    else
      result = TMBadValue;
    return result;
  }
  case NMCUpdatePosition: {
    const bool own = dynamic_cast<NetworkMessageUpdatePositionAirplane *>(message) != nullptr;
    if (!own) PlaneNetAssert(PositionLine, PositionExpression);
    const Matrix3P oldOrientation = Orientation();
    if (const int32_t e = Airplane::TransferMsg(context); TransferFailed(e)) return e;
    // The turrets follow what the entity's part moved.
    MoveTurrets(oldOrientation, Orientation());
    if (!own) return TMBadMessage;
    float *const members[PlaneNetPositionCount] = {&_thrustWanted, &_thrustVectorWanted, &_elevatorWanted,
                                                   &_rudderWanted, &_aileronWanted,      &_pilotBrake,
                                                   &_pilotSpeed};
    float values[PlaneNetPositionCount];
    for (int i = 0; i < PlaneNetPositionCount; ++i) values[i] = *members[i];
    for (int i = 0; i < PlaneNetPositionCount; ++i)
      if (const int32_t e = PlaneNetMove(context, PlaneNetPositionItems[i], values[i])) return e;
    if (sending) return TMOK;
    int32_t result = TMOK;
    for (int i = 0; i < PlaneNetPositionCount; ++i) PlaneNetTakeFinite(*members[i], values[i], result);
    return result;
  }
  default: return Airplane::TransferMsg(context);
  }
}

float AirplaneAuto::CalculateError(NetworkMessageContext &context) {
  using namespace AirplaneNetworkSource;
  float error = Airplane::CalculateError(context);
  const NetworkMessage *message = context.GetNetworkMessage();
  switch (context.GetClass()) {
  case NMCUpdateGeneric: {
    const auto *m = dynamic_cast<const NetworkMessageUpdateAirplane *>(message);
    if (!m) {
      PlaneNetAssert(UpdateErrorLine, UpdateExpression);
      return error;
    }
    error += PlaneNetItemError * PlaneNetIntDifference(m->pilotFlaps, _pilotFlaps);
    const bool differ[] = {m->gearDamage != _gearDamage, m->pilotGear != _pilotGear, m->planeState != _planeState,
                           m->vtolMode != _vtolMode,     m->stopMode != _stopMode,   m->stopResult != _stopResult};
    for (bool d : differ)
      if (d) error += PlaneNetItemError;
    return error + PlaneNetStopPositionError * (m->stopPosition - _stopPosition).Size();
  }
  case NMCUpdatePosition: {
    const auto *m = dynamic_cast<const NetworkMessageUpdatePositionAirplane *>(message);
    if (!m) {
      PlaneNetAssert(PositionErrorLine, PositionExpression);
      return error;
    }
    const float controls = std::fabs(m->thrustWanted - _thrustWanted) +
                           std::fabs(m->thrustVectorWanted - _thrustVectorWanted) +
                           std::fabs(m->elevatorWanted - _elevatorWanted) +
                           std::fabs(m->rudderWanted - _rudderWanted) +
                           std::fabs(m->aileronWanted - _aileronWanted) + std::fabs(m->pilotBrake - _pilotBrake) +
                           std::fabs(m->pilotSpeed - _pilotSpeed);
    return error + PlaneNetControlError * controls;
  }
  default: return error;
  }
}
