// The crewed vehicle as a target and as weapon holders: its own weapons
// and turrets walked in order, when its crew is exposed, and the fire
// evaluation's fallback to the exposed driver or gunners of a vehicle whose
// armour the weapon cannot defeat.
#include <gtest/gtest.h>

#include <vector>

#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/fireEvaluation.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"

namespace crewfiretest {

// Rounds of hit 5 against the vehicle's armour 100 (5 x 0.01 < 0.1); the
// crew's armour 1 lets them through. The crew differ in cost only, so a
// result tells who was evaluated.
const char *const CrewFireConfig = R"(
class CfgAmmo { class RoundLight { simulation = "shotBullet"; hit = 5; indirectHit = 0; indirectHitRange = 0; cost = 10; }; };
class CfgMagazines { class Mag5Light { count = 5; ammo = "RoundLight"; initSpeed = 500; maxLeadSpeed = 100; }; };
class NewTurret { TURRET_KEYS; };
class CfgVehicles {
  class Person { scope = 0; AI_TYPE_KEYS; };
  class Driver : Person { armor = 1; cost = 100; };
  class Gunner : Person { armor = 1; cost = 200; };
  class Observer : Person { armor = 1; cost = 300; };
  class Vehicle { scope = 2; simulation = "tank"; VEHICLE_KEYS; };
  class Exposed : Vehicle {
    crewVulnerable = 1; hideProxyInCombat = 0;
    class Turrets {
      class Main : NewTurret { class Turrets { class Commander : NewTurret {}; }; };
      class Second : NewTurret {};
    };
  };
  class Hiding : Exposed { crewVulnerable = 0; hideProxyInCombat = 1; };
  class Closed : Exposed { crewVulnerable = 0; hideProxyInCombat = 0; };
};
)";

// Counts the holders of a walk, with their turrets and gunners.
class HolderList : public ITurretFunc {
public:
  bool operator()(EntityAI *, const TurretContext &context) override {
    turrets.push_back(context._turret);
    gunners.push_back(context._gunner);
    return stopAt >= 0 && int(turrets.size()) > stopAt;
  }
  std::vector<Turret *> turrets;
  std::vector<Person *> gunners;
  int stopAt = -1;
};

class TransportCrewFireTest : public crewtest::CrewedTypeTest {
protected:
  void SetUp() override {
    UseWorld(world);
    UseCrew(CrewFireConfig);
    for (const char *name : {"Driver", "Gunner", "Observer"}) {
      Ref<EntityAITypePlain> type = typetest::LoadType<EntityAITypePlain>(name);
      crewTypes.push_back(type);
    }
    shooter = new EntityAIFull(nullptr, crewTypes[0], CreateObjectId{});
    // One slot: the light round at probability 0.6 over 0..400 m, a shot a
    // second.
    mode = new WeaponModeType();
    mode->_maxRange = 400, mode->_midRange = 100;
    mode->_minRangeProbab = mode->_midRangeProbab = mode->_maxRangeProbab = 0.6f;
    mode->_reloadTime = 1;
    WeaponsState &state = shooter->GetWeaponsState();
    Ref<Magazine> magazine = new Magazine(MagazineTypes().New("Mag5Light"));
    magazine->SetAmmo(5);
    state._magazines.Add(magazine);
    state._magazineSlots.Resize(1);
    state._magazineSlots[0]._mode = mode;
    state._magazineSlots[0]._magazine = magazine;
  }
  void TearDown() override {
    for (Transport *vehicle : vehicles) {
      vehicle->SetDriver(nullptr);
      for (Turret *turret : AllTurrets(vehicle)) turret->SetGunner(nullptr);
    }
    vehicles.clear();
    crew.clear();
    shooter = nullptr;
    mode = nullptr;
    crewTypes.clear();
    types.clear();
    MagazineTypes().Clear();
    crewtest::CrewedTypeTest::TearDown();
  }
  // A vehicle of the class with its driver and three gunners (Main,
  // Commander, Second), costing 100, 200, 200 and 300.
  Transport *Vehicle(const char *name) {
    types.push_back(Make(name));
    vehicles.push_back(new Transport(types.back(), nullptr, true));
    Transport *vehicle = vehicles.back();
    vehicle->SetDriver(Crew(0));
    const std::vector<Turret *> turrets = AllTurrets(vehicle);
    const int costs[] = {1, 1, 2};
    for (size_t i = 0; i < turrets.size(); ++i) turrets[i]->SetGunner(Crew(costs[i]));
    return vehicle;
  }
  Person *Crew(int type) {
    crew.push_back(new Person(nullptr, crewTypes[size_t(type)], CreateObjectId{}));
    return crew.back();
  }
  // Main, its nested Commander, then Second.
  static std::vector<Turret *> AllTurrets(const Transport *vehicle) {
    const RefArray<Turret> &top = vehicle->GetTurrets();
    return {top[0].GetRef(), top[0]->GetTurrets()[0].GetRef(), top[1].GetRef()};
  }
  bool Fire(FireResult &result, Transport *vehicle) {
    TurretContext context;
    context._weapons = &shooter->GetWeaponsState();
    return shooter->EvaluateFire(result, vehicle, vehicle->GetAIType(), Vector3P(0, 0, 0), context, 0, 1, 0, 60, 1,
                                 100, 30, false);
  }

  entitytest::WorldDouble world;
  std::vector<Ref<EntityAITypePlain>> crewTypes;
  std::vector<Ref<crewtest::OpenTransportType>> types;
  Ref<EntityAIFull> shooter;
  Ref<WeaponModeType> mode;
  std::vector<Ref<Transport>> vehicles;
  std::vector<Ref<Person>> crew;

};

TEST_F(TransportCrewFireTest, TheWalkVisitsTheOwnWeaponsThenEveryTurretBeforeItsNestedOnes) {
  Transport *vehicle = Vehicle("Exposed");
  const std::vector<Turret *> turrets = AllTurrets(vehicle);
  HolderList walk;
  EXPECT_FALSE(vehicle->ForEachTurret(walk));
  ASSERT_EQ(walk.turrets.size(), 4u);
  EXPECT_EQ(walk.turrets[0], nullptr);
  EXPECT_EQ(walk.gunners[0], vehicle->GetDriver());
  for (size_t i = 0; i < turrets.size(); ++i) {
    EXPECT_EQ(walk.turrets[i + 1], turrets[i]) << i;
    EXPECT_EQ(walk.gunners[i + 1], turrets[i]->GetGunner()) << i;
  }
  HolderList stopped;
  stopped.stopAt = 1;
  EXPECT_TRUE(vehicle->ForEachTurret(stopped));
  EXPECT_EQ(stopped.turrets.size(), 2u);
}

TEST_F(TransportCrewFireTest, TheCrewIsVulnerableByEitherKey) {
  EXPECT_TRUE(Vehicle("Exposed")->IsCrewVulnerable());
  EXPECT_TRUE(Vehicle("Hiding")->IsCrewVulnerable());
  EXPECT_FALSE(Vehicle("Closed")->IsCrewVulnerable());
}

TEST_F(TransportCrewFireTest, AWeaponThatCannotDefeatTheArmourIsEvaluatedAgainstTheExposedCrew) {
  // A shot is worth 0.5 x cost x 0.2025 x 0.6. For the driver (100) that is
  // below its cost, so the four-round burst with two expected hits wins
  // (0.5 x 100 x 2 x 0.2025); the gunners (200, 300) are worth all five
  // shots.
  const float shot = 0.5f * 0.2025f * 0.6f;
  struct Case {
    const char *what;
    float driver, main, commander, second;
    bool found;
    float gain;
  };
  const Case cases[] = {
      {"the exposed driver", 0, 0, 0, 0, true, 0.5f * 100 * 2 * 0.2025f},
      {"the driver at the limit 0.1", 0.1f, 0, 0, 0, true, 0.5f * 100 * 2 * 0.2025f},
      {"the first exposed gunner", 1, 0, 0, 0, true, 5 * shot * 200},
      {"hidden gunners are passed over", 1, 1, 1, 0.05f, true, 5 * shot * 300},
      {"everyone hidden", 1, 1, 1, 0.2f, false, 0},
  };
  for (const Case &c : cases) {
    Transport *vehicle = Vehicle("Exposed");
    vehicle->SetDriverHidden(c.driver);
    const std::vector<Turret *> turrets = AllTurrets(vehicle);
    turrets[0]->SetCrewHidden(c.main);
    turrets[1]->SetCrewHidden(c.commander);
    turrets[2]->SetCrewHidden(c.second);
    FireResult result;
    ASSERT_EQ(Fire(result, vehicle), c.found) << c.what;
    if (c.found) {
      EXPECT_FLOAT_EQ(result.gain, c.gain) << c.what;
    }
  }
}

TEST_F(TransportCrewFireTest, AVehicleWhoseCrewIsNotVulnerableGivesNothing) {
  Transport *vehicle = Vehicle("Closed");
  FireResult result;
  EXPECT_FALSE(Fire(result, vehicle));
  EXPECT_EQ(result.gain, 0.0f);
}

} // namespace crewfiretest
