// The invisible vehicle: its type from "CfgVehicles", the made entity with
// its own AI unit, what it refuses, its type without a model and its marker.
#include <gtest/gtest.h>

#include <vector>

#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/invisibleVehicle.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace {

// The class gives scope 2 and one hit point but no model. The first test reads back an empty
// hit-point list and a scope other than 2.
const char *const InvisibleConfig = R"(
class CfgVehicles {
  class Ghost {
    scope = 2; simulation = "invisible";
    class HitPoints { class HitBody { armor = 1; material = 1; name = "body"; passThrough = 1; }; };
  };
};
)";

// The scene that keeps the diagnostic objects it is given.
class MarkerScene : public SceneDouble {
public:
  LODShapeWithShadow *GetMarkerModel() const override { return nullptr; }
  void AddDiagObject(Object *object, bool drawNow) override {
    // The reference keeps the marker alive after DrawDiags returns, so a test can still inspect
    // it. Both vectors grow together, so one index describes one call.
    added.push_back(Ref<Object>(object));
    drawnNow.push_back(drawNow);
  }
  std::vector<Ref<Object>> added;
  std::vector<bool> drawnNow;
};

class InvisibleVehicleTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    Use(InvisibleConfig);
    // Saved before the swap and put back in TearDown, which runs before the members are destroyed;
    // otherwise GScene would be left pointing at a dead scene.
    previousScene = GScene;
    GScene = &scene;
  }
  void TearDown() override {
    GScene = previousScene;
    ClearTypesAndConfig();
  }
  entitytest::EntityLines lines;
  entitytest::WorldScope world;
  // Members are destroyed in reverse order, so the scene drops its object references before the
  // world goes.
  MarkerScene scene;
  AbstractScene *previousScene = nullptr;
};

TEST_F(InvisibleVehicleTest, TheTypeAndTheEntityWithItsUnit) {
  Ref<EntityType> type = VehicleTypes().New("Ghost");
  // The cast shows that simulation = "invisible" selects this type class. The assertion after it
  // ends the test before a null pointer is used.
  auto *invisibleType = dynamic_cast<InvisibleVehicleType *>(type.GetRef());
  ASSERT_NE(invisibleType, nullptr);
  EXPECT_FALSE(invisibleType->IsAbstract());
  EXPECT_TRUE(invisibleType->IsPerson());

  Ref<Entity> made = NewVehicle("Ghost");
  auto *ghost = dynamic_cast<InvisibleVehicle *>(made.GetRef());
  ASSERT_NE(ghost, nullptr);
  EXPECT_TRUE(ghost->IsFullyCreated());
  EXPECT_NE(CastToPerson(ghost), nullptr);
  ASSERT_NE(ghost->GetUnit(), nullptr);
  EXPECT_NE(dynamic_cast<AIUnit *>(ghost->GetUnit()), nullptr);
  // The entity is both the person and the vehicle of its own unit; no second entity carries it.
  EXPECT_EQ(ghost->GetUnit()->GetPerson(), ghost);
  EXPECT_EQ(ghost->GetUnit()->GetVehicle(), ghost);
  EXPECT_TRUE(ghost->HasNoShape());
  EXPECT_EQ(ghost->CommanderValue(), 0.0f);
  EXPECT_TRUE(ghost->CommanderTest());

  // Without a model the type builds no model data and no hit points.
  EXPECT_EQ(type->GetHitPoints().Size(), 0);
  EXPECT_NE(type->GetScope(), 2);
}

TEST_F(InvisibleVehicleTest, ItNeitherMovesNorActsNorTakesACrewPlace) {
  Ref<Entity> made = NewVehicle("Ghost");
  auto *ghost = dynamic_cast<InvisibleVehicle *>(made.GetRef());
  ASSERT_NE(ghost, nullptr);
  ghost->SetPosition(Vector3P(10, 2, 30));
  ghost->SetSpeed(Vector3P(5, 0, 0));
  // At 5 m/s for one second a moving entity would reach x = 15; the position must stay exactly at
  // x = 10.
  ghost->Simulate(1.0f, SimulationImportance(0));
  EXPECT_EQ(ghost->GetPosition(), Vector3P(10, 2, 30));

  // Drops what was logged while the entity was made, so the final size of 2 counts just the two
  // refusals.
  lines.lines.clear();
  EXPECT_EQ(ghost->StartUIActionActivity(UIAction{}), nullptr);
  EXPECT_EQ(lines.Count("error: Lib/invisibleVeh(80) : InvisibleVehicle cannot perform actions"), 1);
  ghost->StartGetInActivity(nullptr, ATGetInCargo, nullptr, 0);
  EXPECT_EQ(lines.Count("error: Lib/invisibleVeh(74) : InvisibleVehicle cannot be used as a vehicle crew"), 1);
  EXPECT_EQ(lines.lines.size(), 2u);
}

TEST_F(InvisibleVehicleTest, ItsMarkerGoesToTheDiagnosticList) {
  Ref<Entity> made = NewVehicle("Ghost");
  made->SetPosition(Vector3P(7, 1, 9));
  // The marker reaches the test's scene through GScene, which SetUp redirected.
  made->DrawDiags();
  // Must hold before element 0 of either vector is read.
  ASSERT_EQ(scene.added.size(), 1u);
  EXPECT_FALSE(scene.drawnNow[0]);
  auto *marker = dynamic_cast<ObjectColored *>(scene.added[0].GetRef());
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->GetPosition(), Vector3P(7, 1, 9));
  EXPECT_FLOAT_EQ(marker->Scale(), 3.0f);
  const Color &c = marker->GetConstantColor();
  // The four channels together are opaque yellow.
  EXPECT_EQ(c.r, 1.0f);
  EXPECT_EQ(c.g, 1.0f);
  EXPECT_EQ(c.b, 0.0f);
  EXPECT_EQ(c.a, 1.0f);
  EXPECT_FALSE(marker->GetObjectId().IsObject());
}

} // namespace
