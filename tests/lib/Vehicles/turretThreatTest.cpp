// The threat sums of a crewed vehicle type: every turret type, nested ones
// too, adds the damage rate of its own weapons to the type's.
#include <gtest/gtest.h>

#include <string>

#include "lib/Entities/weaponTypes.hpp"
#include "tests/lib/Entities/threatConfig.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace {

const char *const ArmedVehicles = R"(
class NewTurret { TURRET_KEYS; };
class CfgVehicles {
  class Vehicle { scope = 2; simulation = "tank"; VEHICLE_KEYS; };
  class Gun : Vehicle { weapons[] = {"W1"}; };
  class Armed : Gun {
    class Turrets {
      class MainTurret : NewTurret {
        weapons[] = {"W1", "W3"};
        class Turrets { class Top : NewTurret { weapons[] = {"W1"}; }; };
      };
      class Empty : NewTurret {};
    };
  };
};
)";

class TurretThreatTest : public crewtest::CrewedTypeTest {
protected:
  void SetUp() override { UseCrew(std::string(threattest::WeaponConfig()) + ArmedVehicles); }
  void TearDown() override {
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    CrewedTypeTest::TearDown();
  }
};

// The components of a damage rate s times the vehicle keys' threat triple.
void ExpectThreat(const Vector3P &threat, float s) {
  EXPECT_FLOAT_EQ(threat.X(), s * 0.7f);
  EXPECT_FLOAT_EQ(threat.Y(), s * 0.5f);
  EXPECT_FLOAT_EQ(threat.Z(), s * 0.3f);
}

TEST_F(TurretThreatTest, EveryTurretTypeAddsItsWeapons) {
  Ref<crewtest::OpenTransportType> plain = Make("Gun");
  Ref<crewtest::OpenTransportType> armed = Make("Armed");
  // W1 gives 240 at 100 m, W3 (its sure mode) 300.
  ExpectThreat(plain->GetThreat(10000, 1), 240);
  ExpectThreat(armed->GetThreat(10000, 1), 240 + 240 + 300 + 240);
  // Sensitivity 2.5 alone with a positive selector; sight and hearing
  // (2.5 x (0.7 x 2.5 + 0.3 x 0.1)) without.
  ExpectThreat(armed->GetStrategicThreat(10000, 1, 1), 1020 * 2.5f * 2.5f);
  ExpectThreat(armed->GetStrategicThreat(10000, 1, 0), 1020 * (2.5f * (0.7f * 2.5f + 0.3f * 0.1f)));
  ExpectThreat(armed->GetStrategicThreat(160000, 1, 0), 0);
  EXPECT_EQ(armed->GetMaxWeaponRange(), 400.0f);
}

} // namespace
