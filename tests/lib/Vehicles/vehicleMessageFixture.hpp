#pragma once
// The set-up of the tests of the vehicle folder's messages: the world, a
// soldier type and an armed vehicle type with one turret (with more
// classes of the test's own), an endpoint that knows network objects by
// their ids, a brain and, through the landscape, static map objects, and
// the transfers of message objects through it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Network/networkTransferFixture.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace vehiclemessagetest {

// The transfer endpoint with a brain, the static objects of the landscape
// by their object ids (creator 1), and a format of one type that replaces
// the table's (a peer's format, say).
class VehicleMessageEndpoint : public transfertest::TransferEndpoint {
public:
  AIBrain *GetBrain(const NetworkId &id) const override { return brain && id == brainId ? brain : nullptr; }
  NetworkObject *GetObject(const NetworkId &id) const override {
    if (NetworkObject *known = TransferEndpoint::GetObject(id)) return known;
    if (id.creator != 1) return nullptr;
    const SoftLink<Object> found{ObjectId(id.id)};
    return found.GetLink();
  }
  const NetworkMessageFormat *GetFormat(int32_t type) const override {
    return type == replacedType ? &replacement : TransferEndpoint::GetFormat(type);
  }
  AIBrain *brain = nullptr;
  NetworkId brainId;
  int32_t replacedType = -1;
  NetworkMessageFormat replacement;
};

class VehicleMessageTest : public crewtest::CrewedTypeTest {
protected:
  // The world, and the configuration of the classes given with "Soldier"
  // and "Armed" (a tank with the turret "T0") of CfgVehicles.
  void UseVehicleTypes(const std::string &classes = "") {
    UseWorld(world);
    UseCrew(classes + R"(
class NewTurret { TURRET_KEYS; };
class CfgVehicles {
  class Soldier { scope = 0; AI_TYPE_KEYS; };
  class Vehicle { scope = 2; simulation = "tank"; VEHICLE_KEYS; };
  class Armed : Vehicle { class Turrets { class T0 : NewTurret {}; }; };
};
)");
    soldier = typetest::LoadType<EntityAITypePlain>("Soldier");
    type = Make("Armed");
  }
  // A derived test lets go of its own objects first.
  void TearDown() override {
    endpoint.objects.clear();
    endpoint.brain = nullptr;
    type = nullptr;
    soldier = nullptr;
    crewtest::CrewedTypeTest::TearDown();
  }
  void Know(NetworkObject *object, const NetworkId &id) {
    object->SetNetworkId(id);
    endpoint.objects[{id.creator, id.id}] = object;
  }
  // An armed vehicle known by the id, its turret by the turret's id.
  Ref<Transport> Vehicle(const NetworkId &id, const NetworkId &turretId) {
    Ref<Transport> vehicle = new Transport(type, nullptr, true);
    Know(vehicle.GetRef(), id);
    Know(TurretOf(*vehicle), turretId);
    return vehicle;
  }
  static Turret *TurretOf(Transport &vehicle) { return vehicle.GetTurrets()[0]; }

  NetworkMessageContext Context(NetworkMessage *message, int32_t code, bool sending) {
    return transfertest::TransferContext(endpoint, message, code, sending);
  }
  std::unique_ptr<NetworkMessage> Send(NetworkSimpleObject &from, int32_t *code = nullptr) {
    return transfertest::TransferSend(endpoint, from, code);
  }
  codectest::Bytes Encode(NetworkMessage &message, int32_t code) {
    return transfertest::TransferEncode(endpoint, message, code);
  }
  std::unique_ptr<NetworkMessage> Wire(NetworkMessage &message, int32_t code) {
    return transfertest::TransferWire(endpoint, message, code);
  }
  int32_t Receive(NetworkSimpleObject &into, NetworkMessage &message) {
    return transfertest::TransferReceive(endpoint, into, message);
  }
  void RoundTrip(NetworkSimpleObject &from, NetworkSimpleObject &into) {
    transfertest::TransferRoundTrip(endpoint, from, into);
  }

  entitytest::WorldDouble world;
  VehicleMessageEndpoint endpoint;
  Ref<EntityAITypePlain> soldier;
  Ref<crewtest::OpenTransportType> type;
};

} // namespace vehiclemessagetest
