#pragma once
// The receive-and-measure rig of the vehicle message fuzz targets (tank,
// car, boat, motorcycle, airplane, helicopter, parachute): an owner and a
// remote vehicle in a world and network manager of their own; each round
// picks one of the vehicle's contexts (its update, creation or position
// contexts), mostly fills a message of that context's own class as the
// owner sends it, sometimes one of another class; the target gives the
// items fuzz values; the remote vehicle receives the message and measures
// its error. The tank-or-car targets share their rounds too: the
// tank-or-car items and the entity's position items take fuzz values
// there, the vehicle's own items through the caller.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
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

// Runs body(owner, remote) -- or body(owner, remote, network) -- in a world
// and a network manager of class Network of their own on two vehicles of
// class Vehicle made of the configuration class className as a Type (the
// constructor's arguments after the type and the driver are args), both
// with the given fuel: the owner is local, the remote one is not and has a
// network id.
template <class Vehicle, class Type, class Network = NetworkManager, class Body, class... Args>
void WithRemoteVehiclePair(const char *className, float fuel, Body body, Args... args) {
  World world;
  World *previousWorld = GWorld;
  GWorld = &world;
  {
    Network network;
    NetworkManager *previousNetwork = NetworkManager::SetInstance(&network);
    ParamEntryPtr cls = *(Pars() >> "CfgVehicles") >> className;
    Ref<Type> type = new Type(cls);
    type->Load(cls, "");
    Ref<Vehicle> owner = new Vehicle(type, nullptr, args...);
    Ref<Vehicle> remote = new Vehicle(type, nullptr, args...);
    owner->SetFuel(fuel);
    remote->SetFuel(fuel);
    remote->SetLocal(false);
    remote->SetNetworkId(NetworkId{1, 1});
    if constexpr (std::is_invocable_v<Body &, Vehicle &, Vehicle &, Network &>)
      body(*owner, *remote, network);
    else
      body(*owner, *remote);
    NetworkManager::SetInstance(previousNetwork);
  }
  GWorld = previousWorld;
}

// A context a round may pick: the message type whose format the round uses
// and the class of the transfer.
struct FuzzMessageContext {
  int32_t type;
  NetworkMessageClass cls;
};

// What a target does when a round has picked its context: nothing.
struct FuzzMessageContextPicked {
  void operator()(const FuzzMessageContext &) const {}
};

// Up to four rounds. Each picks one of contexts (by a byte, when there is
// more than one) and tells picked(context); its message is mostly of the
// context's own type, filled as the owner sends it, otherwise one of
// others. fill(message, receive) gives the items their fuzz values and may
// set up the context the remote vehicle receives it in; the remote vehicle
// then receives it and measures its error, and the message its own.
template <class Vehicle, class Fill, class Picked = FuzzMessageContextPicked>
void FuzzVehicleMessageRounds(FuzzBytes &in, Vehicle &owner, Vehicle &remote,
                              const std::vector<FuzzMessageContext> &contexts, const std::vector<int32_t> &others,
                              Fill fill, Picked picked = {}) {
  for (int round = 0; round < 4 && in.More(); ++round) {
    const FuzzMessageContext &context = contexts.size() == 1 ? contexts[0] : contexts[in.Byte() % contexts.size()];
    picked(context);
    const int32_t messageType = in.Byte() % 4 == 0 ? others[in.Byte() % others.size()] : context.type;
    const NetworkMessageFormat *format = GetNetworkMessageFormat(context.type);
    std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(messageType);
    if (!format || !message) continue;
    if (messageType == context.type) {
      NetworkMessageContext send(message.get(), format, context.cls, true);
      (void)owner.TransferMsg(send);
    }
    NetworkMessageContext receive(message.get(), format, context.cls, false);
    fill(*message, receive);
    (void)remote.TransferMsg(receive);
    NetworkMessageContext error(message.get(), format, context.cls, false);
    (void)remote.CalculateError(error);
    (void)message->CalculateError(*message);
  }
}

// The entity's position items of a position update, of any value: small
// steps mostly.
inline void FuzzVehiclePositionItems(FuzzBytes &in, NetworkMessage &message) {
  if (auto *p = dynamic_cast<NetworkMessageUpdatePositionVehicle *>(&message)) {
    p->position = FuzzSmallOrAnyVector(in, 0.125f);
    p->speed = FuzzSmallOrAnyVector(in, 0.125f);
    p->angVelocity = FuzzSmallOrAnyVector(in, 0.125f);
    p->prec = in.Int();
  }
}

// The rounds of a tank-or-car vehicle in its contexts (its update
// contexts, the position one last); the other classes are an object,
// crewed vehicle, tank-or-car or entity position update, or one of the
// contexts. fillOwn(message) gives the vehicle's own items their values.
template <class Vehicle, class FillOwn>
void FuzzTankOrCarMessageRounds(FuzzBytes &in, Vehicle &owner, Vehicle &remote,
                                std::initializer_list<int32_t> contextList, FillOwn fillOwn) {
  std::vector<FuzzMessageContext> contexts;
  for (int32_t type : contextList) contexts.push_back({type, NMCUpdateGeneric});
  contexts.back().cls = NMCUpdatePosition;
  std::vector<int32_t> others = {NMTUpdateObject, NMTUpdateTransport, NMTUpdateTankOrCar, NMTUpdatePositionVehicle};
  others.insert(others.end(), contextList.begin(), contextList.end());
  const auto fill = [&](NetworkMessage &message, NetworkMessageContext &) {
    if (auto *m = dynamic_cast<NetworkMessageUpdateTankOrCar *>(&message)) {
      m->pilotBrake = in.Byte() & 1;
      m->fuel = FuzzVehicleFloat(in);
      m->driverHiddenWanted = FuzzVehicleFloat(in);
      m->lock = in.Int();
    }
    FuzzVehiclePositionItems(in, message);
    fillOwn(message);
  };
  FuzzVehicleMessageRounds(in, owner, remote, contexts, others, fill);
}
