#pragma once
// The set-up and the message rounds of the tank-or-car message fuzz
// targets (tank, car, boat, motorcycle): an owner and a remote vehicle of a
// fixed mass in a world of their own; each round picks one of the
// vehicle's update or position contexts, mostly fills a message of that
// context's own class as the owner sends it, sometimes one of another
// class (an object, crewed vehicle, tank-or-car or entity position
// update); the tank-or-car items, the entity's position items and, through
// the caller, the vehicle's own items take fuzz values; the remote vehicle
// receives it and measures its error.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Strings/rString.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Vehicles/vehicleMessages.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

// A fuzz float of the vehicle message targets: small steps mostly.
inline float FuzzVehicleFloat(FuzzBytes &in) { return in.SmallOrAnyFloat(0.125f); }

// A plate text of up to 1000 bytes, any of them but the terminating zero.
inline RString FuzzPlateText(FuzzBytes &in) {
  const uint8_t kind = in.Byte();
  const size_t length = kind % 4 == 0 ? size_t(in.Byte()) * 4 : size_t(kind % 12);
  std::string text;
  for (size_t i = 0; i < length && in.More(); ++i) {
    const char c = char(in.Byte());
    text += c ? c : '?';
  }
  return RString(text.c_str());
}

// The fuzz types have no model to take a mass from: the vehicle's mass is
// fixed, in kilograms.
template <class Vehicle, int Mass> class FixedMassVehicle : public Vehicle {
public:
  using Vehicle::Vehicle;
  float GetMass() const override { return float(Mass); }
  float GetInvMass() const override { return 1.0f / float(Mass); }
};

// Runs body(owner, remote) in a world and network manager of its own on two
// vehicles of the configuration class className, both with the given fuel:
// the owner is local, the remote one is not and has a network id.
template <class Vehicle, class Type, int Mass, class Body>
void WithRemoteVehiclePair(const char *className, float fuel, Body body) {
  World world;
  World *previousWorld = GWorld;
  GWorld = &world;
  {
    NetworkManager network;
    NetworkManager *previousNetwork = NetworkManager::SetInstance(&network);
    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> className;
    Ref<Type> type = new Type(cls);
    type->Load(cls, "");
    Ref<Vehicle> owner = new FixedMassVehicle<Vehicle, Mass>(type, nullptr);
    Ref<Vehicle> remote = new FixedMassVehicle<Vehicle, Mass>(type, nullptr);
    owner->SetFuel(fuel);
    remote->SetFuel(fuel);
    remote->SetLocal(false);
    remote->SetNetworkId(NetworkId{1, 1});
    body(*owner, *remote);
    NetworkManager::SetInstance(previousNetwork);
  }
  GWorld = previousWorld;
}

// Up to four rounds in the vehicle's contexts (its update contexts, the
// position one last); fillOwn(message) gives the vehicle's own items their
// values.
template <class Vehicle, class FillOwn>
void FuzzTankOrCarMessageRounds(FuzzBytes &in, Vehicle &owner, Vehicle &remote,
                                std::initializer_list<int32_t> contextList, FillOwn fillOwn) {
  const std::vector<int32_t> contexts(contextList);
  const int32_t positionType = contexts.back();
  std::vector<int32_t> others = {NMTUpdateObject, NMTUpdateTransport, NMTUpdateTankOrCar, NMTUpdatePositionVehicle};
  others.insert(others.end(), contexts.begin(), contexts.end());
  for (int round = 0; round < 4 && in.More(); ++round) {
    const int32_t formatType = contexts[in.Byte() % contexts.size()];
    const NetworkMessageClass cls = formatType == positionType ? NMCUpdatePosition : NMCUpdateGeneric;
    const int32_t messageType = in.Byte() % 4 == 0 ? others[in.Byte() % others.size()] : formatType;
    const NetworkMessageFormat *format = GetNetworkMessageFormat(formatType);
    std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(messageType);
    if (!format || !message) continue;
    if (messageType == formatType) {
      NetworkMessageContext send(message.get(), format, cls, true);
      (void)owner.TransferMsg(send);
    }
    if (auto *m = dynamic_cast<NetworkMessageUpdateTankOrCar *>(message.get())) {
      m->pilotBrake = in.Byte() & 1;
      m->fuel = FuzzVehicleFloat(in);
      m->driverHiddenWanted = FuzzVehicleFloat(in);
      m->lock = in.Int();
    }
    if (auto *p = dynamic_cast<NetworkMessageUpdatePositionVehicle *>(message.get())) {
      p->position = FuzzSmallOrAnyVector(in, 0.125f);
      p->speed = FuzzSmallOrAnyVector(in, 0.125f);
      p->angVelocity = FuzzSmallOrAnyVector(in, 0.125f);
      p->prec = in.Int();
    }
    fillOwn(*message);
    NetworkMessageContext receive(message.get(), format, cls, false);
    (void)remote.TransferMsg(receive);
    NetworkMessageContext error(message.get(), format, cls, false);
    (void)remote.CalculateError(error);
    (void)message->CalculateError(*message);
  }
}
