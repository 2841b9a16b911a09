// The viewer's selection: an arrow above each selected object that still
// exists, the array of them in the mission's selection variable, and
// nothing while the scene still shows diagnostic objects.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "El/Evaluator/gameState.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/tempVehicle.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Scene/sceneFixtures.hpp"
#include "tests/lib/Shape/shapeFixtures.hpp"

namespace landselectiontest {

// The fixture builds a world, a scene and a landscape with one rock, so that
// Landscape::ShowSelection can run. The config and the vehicle types come first, then the scene,
// then the landscape, and both are published through GScene and GLandscape. A test passes a list
// of ids with positions and reads the result in two places: the scene's diagnostic objects and a
// variable of the mission namespace.
class LandSelectionTest : public ::testing::Test {
protected:
  LandSelectionTest() {
    std::map<std::string, std::string> keys;
    for (int i = 0; i < NCoreModels; ++i) {
      const std::string key = CoreModelKey(CoreModel(i));
      keys[key] = "data\\" + key + ".p3d";
    }
    keys["collisionShape"] = "data\\collisionShape.p3d";
    for (const auto &[key, name] : keys) scope.WriteModel(name, *shapetest::MakeModel({{1, 2}}));
    scope.WriteModel("data\\rock.p3d", *shapetest::MakeModel({{2, 5}}));
    std::string text = scenetest::SceneConfigText(keys);
    text += "class CfgNonAIVehicles { class temp { simulation = \"temp\"; }; };\n";
    // The config and the type bank are global and outlive a test, so entries of an earlier test go
    // before the new text is parsed.
    VehicleTypes().Clear();
    Pars().Clear();
    [[maybe_unused]] LSError parsed = Pars().ParseText(text.c_str(), text.size(), "config.cpp");
    VehicleTypes().Init();
    scene = std::make_unique<Scene>();
    land = new Landscape(GEngine, &world, true);
    scene->SetLandscape(GEngine, land, "", "");
    GLandscape = land;
    GScene = scene.get();
    [[maybe_unused]] bool sized = land->SetDimensions(16, 16, 16, 16, 50);
    rock = GShapes().New("data\\rock.p3d");
    object = new objlisttest::TestObject(rock, ObjectId::Static(2, 3, 1));
    object->SetId(7);
    // With 50 m squares, x 125 lies in square 2 and z 175 in square 3, which agrees with the id
    // and with the square the rock is filed in.
    object->SetPosition(Vector3P(125, 4, 175));
    land->AddObjectToSquare(object, 2, 3);
  }
  // GScene becomes null before the scene it points to is destroyed, and the rock is released while
  // scene and landscape still stand.
  ~LandSelectionTest() override {
    object.Free();
    rock.Free();
    GScene = nullptr;
    scene.reset();
    GLandscape = nullptr;
    VehicleTypes().Clear();
  }
  GameValue Selection() {
    GameValue value;
    EXPECT_TRUE(world.GetMissionNamespace()->VarGet("qvx_tervalon_selection", value));
    return value;
  }

  // Members are destroyed in reverse order, so the engine scope declared first outlives the world
  // and the scene.
  scenetest::SceneScope scope;
  banktest::FrameLines lines;
  World world;
  std::unique_ptr<Scene> scene;
  Landscape *land = nullptr;
  Ref<LODShapeWithShadow> rock;
  Ref<objlisttest::TestObject> object;
};

TEST_F(LandSelectionTest, AFoundObjectGetsAnArrowAboveItAndJoinsTheSelection) {
  ASSERT_TRUE(rock);
  AutoArray<Landscape::SelectionEntry> entries;
  // The entry's height is 0 while the rock stands at 4; the expected arrow height of 4 plus the
  // raise shows that the object's own position is used.
  entries.Add({7, Vector3P(125, 0, 175)});
  // An id that no longer exists adds neither an arrow nor an element.
  entries.Add({99, Vector3P(125, 0, 175)});
  land->ShowSelection(entries);

  ASSERT_EQ(scene->DiagObjects().Size(), 1);
  Object *arrow = scene->DiagObjects()[0];
  LODShapeWithShadow *arrowModel = scene->GetCoreModel(CMForceArrowModel);
  ASSERT_TRUE(arrowModel);
  EXPECT_EQ(arrow->GetShape(), arrowModel);
  const float raise = rock->_boundingSphere + arrowModel->_boundingSphere;
  // With a raise of 0 the height check below could not tell an arrow above the rock from one
  // inside it.
  ASSERT_GT(raise, 0);
  EXPECT_FLOAT_EQ(arrow->Position().X(), 125);
  EXPECT_FLOAT_EQ(arrow->Position().Y(), 4 + raise);
  EXPECT_FLOAT_EQ(arrow->Position().Z(), 175);
  Matrix3P turned;
  turned.SetRotationX(1.5707963267948966f);
  EXPECT_EQ(arrow->Orientation(), turned);

  const GameValue selection = Selection();
  ASSERT_EQ(selection.GetArray().Size(), 1);
  const auto *data = dynamic_cast<const GameDataObject *>(selection.GetArray()[0].GetData());
  ASSERT_TRUE(data);
  EXPECT_EQ(data->GetObject(), object.GetRef());

  // While the scene shows diagnostic objects nothing changes.
  world.GetMissionNamespace()->VarSet("qvx_tervalon_selection", GameValue(1.0f));
  land->ShowSelection(entries);
  EXPECT_EQ(scene->DiagObjects().Size(), 1);
  // A call that went through would have replaced the number with an array.
  EXPECT_FLOAT_EQ(Selection().GetScalar(), 1.0f);
}

TEST_F(LandSelectionTest, AnEmptyOrLostSelectionSetsAnEmptyArray) {
  // The number set beforehand proves that the call writes the variable even when no entry is
  // found.
  world.GetMissionNamespace()->VarSet("qvx_tervalon_selection", GameValue(1.0f));
  AutoArray<Landscape::SelectionEntry> entries;
  entries.Add({99, Vector3P(125, 0, 175)});
  land->ShowSelection(entries);
  EXPECT_EQ(scene->DiagObjects().Size(), 0);
  const GameValue selection = Selection();
  EXPECT_TRUE(dynamic_cast<const GameDataArray *>(selection.GetData()));
  EXPECT_EQ(selection.GetArray().Size(), 0);
}

} // namespace landselectiontest
