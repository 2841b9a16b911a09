// The guided missiles a vehicle carries on its pylons: their count and the
// model each pylon shows.
#include <gtest/gtest.h>

#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Vehicles/transport.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"

namespace {

const char *const PylonConfig = R"(
class CfgAmmo {
  class Guided { simulation = "shotMissile"; maxControlRange = 10; proxyShape = "data\pylon missile"; };
  class GuidedBare : Guided { proxyShape = ""; };
  class Short : Guided { maxControlRange = 9; };
  class Shell : Guided { simulation = "shotShell"; };
};
class CfgMagazines {
  class G1 { count = 4; ammo = "Guided"; };
  class G2 { count = 2; ammo = "Guided"; };
  class GBare { count = 3; ammo = "GuidedBare"; };
  class GShort { count = 4; ammo = "Short"; };
  class GShell { count = 4; ammo = "Shell"; };
};
)";

// A vehicle whose own weapons are a state the test fills.
class PylonVehicle : public Transport {
public:
  PylonVehicle() : Transport(nullptr, nullptr, CreateObjectId{}) {}
  const WeaponsState *GetOwnWeaponsState() const override { return &weapons; }
  WeaponsState weapons;
};

class TransportWeaponsTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    Use(PylonConfig);
    guided = MagazineTypes().New("G1")->GetAmmo();
    ASSERT_NE(guided, nullptr);
    guided->ShapeAddRef();
  }
  void TearDown() override {
    // The magazines go before their types, the types before the
    // configuration.
    vehicle = nullptr;
    guided->ShapeRelease();
    MagazineTypes().Clear();
    ClearTypesAndConfig();
    GShapes().ClearCache();
  }
  void Carry(const char *type, int ammo) {
    Ref<Magazine> magazine = new Magazine(MagazineTypes().New(type));
    magazine->SetAmmo(ammo);
    vehicle->weapons.AddMagazine(nullptr, magazine);
  }

  banktest::DummyEngineScope scope;
  entitytest::EntityLines lines;
  Ref<PylonVehicle> vehicle = new PylonVehicle();
  AmmoType *guided = nullptr;
};

TEST_F(TransportWeaponsTest, GuidedMagazinesTakeThePylonsInOrder) {
  ASSERT_NE(guided->GetProxyShape(), nullptr);
  Carry("GShort", 4);  // not steered far enough
  Carry("G1", 3);      // pylons 1..4, rounds on 1..3
  Carry("GShell", 4);  // no missile
  Carry("G2", 2);      // pylons 5..6
  EXPECT_EQ(vehicle->CountGuidedMissiles(), 5);
  struct Case {
    int pylon;
    bool shown;
  };
  const Case cases[] = {{1, true}, {3, true}, {4, false}, {5, true}, {6, true}, {7, false}};
  for (const Case &c : cases)
    EXPECT_EQ(vehicle->GuidedMissileProxy(c.pylon), c.shown ? guided->GetProxyShape() : nullptr) << c.pylon;
}

TEST_F(TransportWeaponsTest, AMissileWithoutModelLeavesThePylonToTheNext) {
  // GBare's pylons 1..3 show no model of their own; G2 (pylons 4..5)
  // reaches pylon 3 too and shows its model there.
  Carry("GBare", 3);
  Carry("G2", 1);
  EXPECT_EQ(vehicle->CountGuidedMissiles(), 4);
  EXPECT_EQ(vehicle->GuidedMissileProxy(3), guided->GetProxyShape());
  EXPECT_EQ(vehicle->GuidedMissileProxy(4), guided->GetProxyShape());
  EXPECT_EQ(vehicle->GuidedMissileProxy(5), nullptr) << "beyond G2's one round";
  // A vehicle without weapons of its own carries none.
  Ref<Transport> plain = new Transport(nullptr, nullptr, CreateObjectId{});
  EXPECT_EQ(plain->CountGuidedMissiles(), 0);
  EXPECT_EQ(plain->GuidedMissileProxy(1), nullptr);
}

} // namespace
