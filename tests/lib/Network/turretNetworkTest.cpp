// The roles the server makes for the turrets of a vehicle type, and a
// client's vehicle announced with its turrets.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportMessages.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/lib/Network/sessionTransportPair.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace {

// A commander (the primary observer, armed), a gunner and a turret whose
// type has no gunner.
const char *const TurretRolesConfig = R"(
class CfgWeapons { class W1 {}; };
class NewTurret { TURRET_KEYS; };
class CfgVehicles {
  class Vehicle { scope = 2; simulation = "zsu"; VEHICLE_KEYS; };
  class Crewed : Vehicle {
    class Turrets {
      class Commander : NewTurret { primaryGunner = 0; primaryObserver = 1; weapons[] = {"W1"}; };
      class Gunner : NewTurret { weapons[] = {"W1"}; };
      class Empty : NewTurret { primaryGunner = 0; hasGunner = 0; weapons[] = {"W1"}; };
    };
  };
};
)";

class TurretNetworkTest : public crewtest::CrewedTypeTest {
protected:
  // The crew config has to be in place before a test body runs, because Make looks up "Crewed" in
  // it by name.
  void SetUp() override { UseCrew(TurretRolesConfig); }
  servertest::ServerClock clock;
};

// The config lists three turrets, at indices 0, 1 and 2 in declaration order. The third has
// hasGunner = 0, so two entries are expected, and both vectors are filled in one loop so that
// entry i of each describes the same turret.
TEST_F(TurretNetworkTest, RolesAreListedForTheTurretsWithAGunnerAndTheirKind) {
  Ref<crewtest::OpenTransportType> type = Make("Crewed");
  AutoArray<RoleTurret> turrets;
  ListTypeRoleTurrets(*type, turrets);
  std::vector<std::vector<int>> paths;
  std::vector<bool> observers;
  for (const RoleTurret &turret : turrets) {
    paths.emplace_back(turret.path.begin(), turret.path.end());
    observers.push_back(turret.observer);
  }
  // The armed primary observer counts as an observer, the gunner as a
  // gunner; the turret without "hasGunner" gives no role.
  EXPECT_EQ(paths, (std::vector<std::vector<int>>{{0}, {1}}));
  EXPECT_EQ(observers, (std::vector<bool>{true, false}));
}

TEST_F(TurretNetworkTest, AClientsVehicleIsAnnouncedBeforeEachOfItsTurretsWithItsPath) {
  clienttest::SessionTransportPair pair;
  NetworkClientEndpoint client(nullptr, 0);
  ASSERT_EQ(clienttest::ReceiveServerFormats(client), NMTN - 4);
  client.SetCreatorId(7);
  client.OnServerStateChanged(NSSSendingMission);
  client.SetClientState(NCSBriefingRead);
  // Whatever the state changes above queued is dropped here, so the exact type list compared at
  // the end holds just what CreateVehicle adds.
  client.GetMessageQueue().Clear();
  Ref<Transport> vehicle = new Transport(Make("Crewed"), nullptr, true);
  // All three turrets exist on the vehicle, including the one without a gunner that gets no role;
  // that is why three are announced below while the role list has two.
  ASSERT_EQ(vehicle->GetTurrets().Size(), 3);
  ASSERT_TRUE(client.CreateVehicle(vehicle, 0, RString("tank"), 2));
  std::vector<int32_t> types;
  std::vector<std::vector<int>> paths;
  for (const NetworkQueuedMessage &entry : client.GetMessageQueue()) {
    types.push_back(entry.type);
    // The cast gives null for the NMTCreateVehicle entry, so paths collects turret messages alone,
    // in queue order.
    if (const auto *turret = dynamic_cast<const NetworkMessageCreateTurret *>(entry.message.GetRef())) {
      paths.emplace_back(turret->path.begin(), turret->path.end());
      // Each turret refers to its vehicle by network id, which is read here after CreateVehicle
      // has run.
      EXPECT_EQ(turret->vehicle, vehicle->GetNetworkId());
    }
  }
  EXPECT_EQ(types, (std::vector<int32_t>{NMTCreateVehicle, NMTCreateTurret, NMTCreateTurret, NMTCreateTurret}));
  EXPECT_EQ(paths, (std::vector<std::vector<int>>{{0}, {1}, {2}}));
}

} // namespace
