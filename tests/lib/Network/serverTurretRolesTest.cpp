// The roles the server makes for the turrets of a vehicle type.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/Network/networkServer.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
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

// Runs the turret walk of a configured vehicle type against real servers and reads the roles they
// end up with. The clock supplies the transport and time for each server made in the test.
class ServerTurretRolesTest : public crewtest::CrewedTypeTest {
protected:
  void SetUp() override { UseCrew(TurretRolesConfig); }
  servertest::ServerClock clock;
};

TEST_F(ServerTurretRolesTest, TheFlagsChooseTheTurretsAndOnlyTheFirstRoleLeads) {
  Ref<crewtest::OpenTransportType> type = Make("Crewed");
  struct Case {
    bool gunners, others, leader;
    std::vector<std::vector<int>> paths;
    std::vector<bool> leaders;
  };
  // Paths are turret indices in config order: Commander is {0}, Gunner {1}. With both flags set
  // the roles follow the walk, so {0} comes first and takes the lead. Index 2, the turret without
  // a gunner, appears in no case.
  const Case cases[] = {
      {true, false, true, {{1}}, {true}},
      {true, true, true, {{0}, {1}}, {true, false}},
      {false, true, false, {{0}}, {false}},
  };
  for (const Case &c : cases) {
    // A new server for each case starts with an empty role list, so the roles compared below come
    // from this walk alone.
    NetworkServer server(nullptr, RString("t"), RString(), 32, 0);
    PlayerRole templateRole;
    // A value to recognise: it must turn up in every role made, showing that they are built from
    // the template.
    templateRole.side = 2;
    int count = 0;
    AddTurretRoles roles(server, templateRole, &count, c.gunners, c.others, c.leader);
    EXPECT_FALSE(type->ForEachTurretType(roles)) << "the walk never stops";
    std::vector<std::vector<int>> paths;
    std::vector<bool> leaders;
    for (const PlayerRole &role : server.GetRoles()) {
      paths.emplace_back(role.turret.begin(), role.turret.end());
      leaders.push_back(role.leader);
      EXPECT_EQ(role.side, 2);
    }
    EXPECT_EQ(paths, c.paths) << c.gunners << c.others;
    EXPECT_EQ(leaders, c.leaders) << c.gunners << c.others;
    // The counter is raised through the pointer once per role added, not once per turret visited:
    // two for the second case, although the type has three turrets.
    EXPECT_EQ(count, int(c.paths.size()));
  }
}

} // namespace
