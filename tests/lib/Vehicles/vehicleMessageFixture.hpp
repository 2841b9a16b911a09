#pragma once
// The set-up of the tests of the vehicle folder's messages: the world, a
// soldier type and an armed vehicle type with one turret (with more
// classes of the test's own), an endpoint that knows network objects by
// their ids, a brain and, through the landscape, static map objects, and
// the transfers of message objects through it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/AI/aiUnit.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkMessageRaw.hpp"
#include "lib/Network/requestMessageTable.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Network/networkTransferFixture.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace vehiclemessagetest {

// The members of any request item, whatever its kind: equal, or a null
// link (true for a member that is no link).
template <class T>
bool RequestSame(const PermanentLink<T> &a, const PermanentLink<T> &b) {
  return a.GetLink() == b.GetLink();
}
template <class T, class Traits>
bool RequestSame(const LLink<T, Traits> &a, const LLink<T, Traits> &b) {
  return a.GetLink() == b.GetLink();
}
template <class T, SoftLinkLocking Locking>
bool RequestSame(const SoftLink<T, Locking> &a, const SoftLink<T, Locking> &b) {
  return a.GetLink() == b.GetLink();
}
inline bool RequestSame(const RString &a, const RString &b) {
  return std::strcmp(a.Data() ? a.Data() : "", b.Data() ? b.Data() : "") == 0;
}
template <class T>
bool RequestSame(const Ref<T> &a, const Ref<T> &b) {
  return a.GetRef() == b.GetRef();
}
template <class T, class Traits>
bool RequestSame(const AutoArray<LLink<T, Traits>> &a, const AutoArray<LLink<T, Traits>> &b) {
  if (a.Size() != b.Size()) return false;
  for (int i = 0; i < a.Size(); ++i)
    if (a[i].GetLink() != b[i].GetLink()) return false;
  return true;
}
inline bool RequestSame(const Matrix3P &a, const Matrix3P &b) {
  return a.DirectionAside() == b.DirectionAside() && a.DirectionUp() == b.DirectionUp() &&
         a.Direction() == b.Direction();
}
template <class T>
bool RequestSame(const T &a, const T &b) {
  return a == b;
}

template <class T>
bool RequestNullLink(const PermanentLink<T> &link) {
  return link.IsNull();
}
template <class T, class Traits>
bool RequestNullLink(const LLink<T, Traits> &link) {
  return link.GetLink() == nullptr;
}
template <class T, SoftLinkLocking Locking>
bool RequestNullLink(const SoftLink<T, Locking> &link) {
  return link.IsNull();
}
template <class T>
bool RequestNullLink(const Ref<T> &link) {
  return link.GetRef() == nullptr;
}
template <class T>
bool RequestNullLink(const T &) {
  return true;
}


// The transfer endpoint with a brain, the static objects of the landscape
// by their object ids (creator 1), and a format of one type that replaces
// the table's (a peer's format, say).
class VehicleMessageEndpoint : public transfertest::TransferEndpoint {
public:
  AIBrain *GetBrain(const NetworkId &id) const override {
    if (brain && id == brainId) return brain;
    for (const auto &[known, other] : brains)
      if (known == id) return other;
    return nullptr;
  }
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
  // More brains by their ids.
  std::vector<std::pair<NetworkId, AIBrain *>> brains;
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
    endpoint.brains.clear();
    type = nullptr;
    soldier = nullptr;
    crewtest::CrewedTypeTest::TearDown();
  }
  void Know(NetworkObject *object, const NetworkId &id) {
    object->SetNetworkId(id);
    endpoint.objects[{id.creator, id.id}] = object;
  }
  // A new object known by the id, held by the caller.
  template <class T>
  Ref<T> Known(T *object, const NetworkId &id) {
    Ref<T> held = object;
    Know(object, id);
    return held;
  }
  // A new unit known as a brain by the id.
  Ref<AIUnit> KnownUnit(const NetworkId &id) {
    Ref<AIUnit> unit = new AIUnit(nullptr);
    unit->SetAINetworkId(id);
    endpoint.brains.push_back({id, unit.GetRef()});
    return unit;
  }
  // An armed vehicle known by the id, its turret by the turret's id.
  Ref<Transport> Vehicle(const NetworkId &id, const NetworkId &turretId) {
    Ref<Transport> vehicle = new Transport(type, nullptr, true);
    Know(vehicle.GetRef(), id);
    Know(TurretOf(*vehicle), turretId);
    return vehicle;
  }
  static Turret *TurretOf(Transport &vehicle) { return vehicle.GetTurrets()[0]; }

  // The route the server reads from a new data object of the type, filled
  // by fill.
  static NetworkRequestRoute RouteOf(int32_t code, const std::function<void(NetworkMessage &)> &fill) {
    std::unique_ptr<NetworkMessage> data = CreateNetworkMessage(code);
    fill(*data);
    const auto *request = dynamic_cast<const NetworkMessageRequest *>(data.get());
    if (!request) {
      ADD_FAILURE() << code << " is no request";
      return {};
    }
    return request->RouteBy();
  }
  // The peer's format of the type: the same items but the one.
  void UseFormatWithout(int32_t code, const char *item) {
    const NetworkMessageFormat &own = *GetNetworkMessageFormat(code);
    endpoint.replacement.Clear();
    for (int i = 0; i < own.Size(); ++i)
      if (std::strcmp(own[i].name.Data(), item) != 0) {
        const int index = endpoint.replacement.Add(own[i].name.Data(), own[i].type, own[i].compression, own[i].defaultValue);
        EXPECT_TRUE(endpoint.replacement.CopyBinding(index, own[i]));
      }
  }
  // The data sent encoded with the peer's format and decoded with it into
  // the received object, which is first prepared with the own format's
  // defaults.
  bool DecodeWithPeerFormat(NetworkMessage &sent, NetworkMessage &received, int32_t code) {
    endpoint.replacedType = code;
    const codectest::Bytes bytes = Encode(sent, code);
    endpoint.replacedType = -1;
    GetNetworkMessageFormat(code)->ApplyDefaults(received);
    NetworkMessageRaw raw(bytes.data(), int(bytes.size()));
    uint32_t type = 0;
    int32_t time = 0;
    return raw.ReadUnsignedGroups(type) && raw.ReadBytes(&time, 4) &&
           endpoint.DecodeMessage(received, raw, endpoint.replacement, code);
  }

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

// A landscape with one static map object (a kiosk) in a square, known by
// its object id (creator 1); Load puts a new object of that id there again
// after the square was emptied.
class StaticObjectMessageTest : public ::testing::Test {
protected:
  void SetUp() override {
    Landscape &land = terrain.Make(4, 16, 4.0f, [](int, int) { return 0.0f; });
    GLandscape = &land;
    model = new LODShapeWithShadow();
    model->SetName("kiosk");
    object = Load();
  }
  void TearDown() override {
    object = nullptr;
    GLandscape = nullptr;
  }
  Ref<Object> Load() {
    Ref<Object> loaded = new Object(model, CreateObjectId{3, Id});
    terrain.landscape->AddObjectToSquare(loaded.GetRef(), 1, 2);
    return loaded;
  }
  // The soft link bound to the object loses it while its square is
  // emptied and finds the new object of the same id once it is loaded.
  template <class Link>
  void ExpectFollowedAcrossReload(Link &link) {
    ASSERT_EQ(link.GetLink(), object.GetRef());
    link.Unlock();
    terrain.landscape->RemoveObject(object.GetRef());
    object = nullptr;
    EXPECT_EQ(link.GetLink(), nullptr);
    object = Load();
    link.Lock();
    EXPECT_EQ(link.GetLink(), object.GetRef());
  }
  static inline const ObjectId Id = ObjectId::Static(1, 2, 3);

  terraintest::TerrainLandscapeScope terrain;
  vehiclemessagetest::VehicleMessageEndpoint endpoint;
  Ref<LODShapeWithShadow> model;
  Ref<Object> object;
};

} // namespace vehiclemessagetest
