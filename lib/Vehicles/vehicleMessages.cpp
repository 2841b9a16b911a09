// The update message data of ground vehicles and airplanes (97, 103, 104):
// their items, bindings, factory rows and errors. Values compared come from
// peers as well: integer differences are taken in 64 bits, so that no value
// overflows, and a message of another class is reported and measured by the
// base part only.
#include "lib/Vehicles/vehicleMessages.hpp"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "Es/Framework/appFrame.hpp"
#include "lib/AirVehicles/airplane.hpp"

namespace {

// Weights handed to format.Add as the last argument, one per item. Flags and state codes get 100,
// control values 10, and the stop position, a vector, 0.1, a thousandth of a flag's weight.
constexpr float VMsgItemError = 100.0f;
constexpr float VMsgStopPositionError = 0.1f;
constexpr float VMsgControlError = 10.0f;

// Factory for one row of the message type table. The result is typed as the base class, so Message
// must derive from NetworkMessage, and ownership passes to the caller.
template <class Message>
std::unique_ptr<NetworkMessage> VMsgNew() {
  return std::make_unique<Message>();
}

// Adds the items first and binds them second, because BindMembers refers by name to items that
// CreateFormat has put into the format. The integer argument is ignored: the template parameter
// already fixes the message class.
template <class Message>
void VMsgDefine(int32_t, NetworkMessageFormat &format) {
  Message::CreateFormat(format);
  Message::BindMembers(format);
}

// The lambda runs during the static initialisation of this source, so the rows are filled without
// an explicit call. Nothing here reads the bool; it exists to give the lambda an initialiser to
// run in, hence maybe_unused.
[[maybe_unused]] const bool VMsgRegistered = [] {
  RegisterNetworkMessageType(NMTUpdateTankOrCar, NMCUpdateGeneric, VMsgNew<NetworkMessageUpdateTankOrCar>,
                             VMsgDefine<NetworkMessageUpdateTankOrCar>);
  // Both airplane rows pass the same Airplane::DefineMessageFormat instead of VMsgDefine, so that
  // one function has to serve two different message classes.
  RegisterNetworkMessageType(NMTUpdateAirplane, NMCUpdateGeneric, VMsgNew<NetworkMessageUpdateAirplane>,
                             Airplane::DefineMessageFormat);
  // The one row in the position class; its message builds on the vehicle position update, while
  // the other two build on the transport update.
  RegisterNetworkMessageType(NMTUpdatePositionAirplane, NMCUpdatePosition,
                             VMsgNew<NetworkMessageUpdatePositionAirplane>, Airplane::DefineMessageFormat);
  return true;
}();

} // namespace

// ---- the tank-or-car update ----

void NetworkMessageUpdateTankOrCar::CreateFormat(NetworkMessageFormat &format) {
  // The base adds its items first, so they come before pilotBrake in the format.
  NetworkMessageUpdateTransport::CreateFormat(format);
  format.Add("pilotBrake", NDTBool, NCTNone, false, NetworkErrorType::NotEqual, VMsgItemError);
}

// Item names are plain strings that the compiler doesn't check: each must be spelled as in
// CreateFormat, and the member's type has to suit the item's declared type.
void NetworkMessageUpdateTankOrCar::BindMembers(NetworkMessageFormat &format) {
  NetworkMessageUpdateTransport::BindMembers(format);
  format.SetItemOffset("pilotBrake", &NetworkMessageUpdateTankOrCar::pilotBrake);
}

float NetworkMessageUpdateTankOrCar::CalculateError(const NetworkMessage &other) const {
  const float error = NetworkMessageUpdateTransport::CalculateError(other);
  // The pointer form of dynamic_cast gives null for another class instead of throwing, so a
  // mismatch ends in the report and the function still returns.
  if (!dynamic_cast<const NetworkMessageUpdateTankOrCar *>(&other))
    FailedAssertion(VehicleMessageSource::File, VehicleMessageSource::TankOrCarLine,
                    VehicleMessageSource::TankOrCarExpression);
  return error;
}

// ---- the airplane update ----

void NetworkMessageUpdateAirplane::CreateFormat(NetworkMessageFormat &format) {
  using namespace NetworkErrorType;
  NetworkMessageUpdateTransport::CreateFormat(format);
  // Flaps are a graded setting and use AbsDif; planeState, stopMode and stopResult are codes, so
  // they use NotEqual.
  format.Add("pilotFlaps", NDTInteger, NCTSmallUnsigned, int32_t(0), AbsDif, VMsgItemError);
  format.Add("gearDamage", NDTBool, NCTNone, false, NotEqual, VMsgItemError);
  format.Add("pilotGear", NDTBool, NCTNone, false, NotEqual, VMsgItemError);
  format.Add("vtolMode", NDTBool, NCTNone, false, NotEqual, VMsgItemError);
  format.Add("planeState", NDTInteger, NCTSmallUnsigned, int32_t(0), NotEqual, VMsgItemError);
  format.Add("stopMode", NDTInteger, NCTSmallUnsigned, int32_t(0), NotEqual, VMsgItemError);
  // The default here is 2, unlike the other integer items, which start at 0.
  format.Add("stopResult", NDTInteger, NCTSmallUnsigned, int32_t(2), NotEqual, VMsgItemError);
  format.Add("stopPosition", NDTVector, NCTNone, VZero, AbsDif, VMsgStopPositionError);
}

void NetworkMessageUpdateAirplane::BindMembers(NetworkMessageFormat &format) {
  using M = NetworkMessageUpdateAirplane;
  NetworkMessageUpdateTransport::BindMembers(format);
  format.SetItemOffset("pilotFlaps", &M::pilotFlaps);
  format.SetItemOffset("gearDamage", &M::gearDamage);
  format.SetItemOffset("pilotGear", &M::pilotGear);
  format.SetItemOffset("vtolMode", &M::vtolMode);
  format.SetItemOffset("planeState", &M::planeState);
  format.SetItemOffset("stopMode", &M::stopMode);
  format.SetItemOffset("stopResult", &M::stopResult);
  format.SetItemOffset("stopPosition", &M::stopPosition);
}

float NetworkMessageUpdateAirplane::CalculateError(const NetworkMessage &other) const {
  const float error = NetworkMessageUpdateTransport::CalculateError(other);
  if (!dynamic_cast<const NetworkMessageUpdateAirplane *>(&other))
    FailedAssertion(VehicleMessageSource::File, VehicleMessageSource::AirplaneLine,
                    VehicleMessageSource::AirplaneExpression);
  return error;
}

// ---- the airplane position update ----

void NetworkMessageUpdatePositionAirplane::CreateFormat(NetworkMessageFormat &format) {
  using namespace NetworkErrorType;
  NetworkMessageUpdatePositionVehicle::CreateFormat(format);
  format.Add("thrustWanted", NDTFloat, NCTFloat0To1, 0.0f, AbsDif, VMsgControlError);
  format.Add("thrustVectorWanted", NDTFloat, NCTFloat0To1, 0.0f, AbsDif, VMsgControlError);
  format.Add("elevatorWanted", NDTFloat, NCTFloatM1ToP1, 0.0f, AbsDif, VMsgControlError);
  format.Add("rudderWanted", NDTFloat, NCTFloatM1ToP1, 0.0f, AbsDif, VMsgControlError);
  format.Add("aileronWanted", NDTFloat, NCTFloatM1ToP1, 0.0f, AbsDif, VMsgControlError);
  // A float from 0 to 1 here, whereas the tank-or-car update has a bool item of the same name.
  format.Add("pilotBrake", NDTFloat, NCTFloat0To1, 0.0f, AbsDif, VMsgControlError);
  // No range compression, unlike the controls above: a speed doesn't fit 0 to 1 or -1 to 1.
  format.Add("pilotSpeed", NDTFloat, NCTNone, 0.0f, AbsDif, VMsgControlError);
}

void NetworkMessageUpdatePositionAirplane::BindMembers(NetworkMessageFormat &format) {
  using M = NetworkMessageUpdatePositionAirplane;
  NetworkMessageUpdatePositionVehicle::BindMembers(format);
  format.SetItemOffset("thrustWanted", &M::thrustWanted);
  format.SetItemOffset("thrustVectorWanted", &M::thrustVectorWanted);
  format.SetItemOffset("elevatorWanted", &M::elevatorWanted);
  format.SetItemOffset("rudderWanted", &M::rudderWanted);
  format.SetItemOffset("aileronWanted", &M::aileronWanted);
  format.SetItemOffset("pilotBrake", &M::pilotBrake);
  format.SetItemOffset("pilotSpeed", &M::pilotSpeed);
}

float NetworkMessageUpdatePositionAirplane::CalculateError(const NetworkMessage &other) const {
  const float error = NetworkMessageUpdatePositionVehicle::CalculateError(other);
  if (!dynamic_cast<const NetworkMessageUpdatePositionAirplane *>(&other))
    FailedAssertion(VehicleMessageSource::File, VehicleMessageSource::PositionAirplaneLine,
                    VehicleMessageSource::PositionAirplaneExpression);
  return error;
}
