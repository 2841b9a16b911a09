// The markers of the debugging aids: the selection arrow, diagnostic objects
// drawn at once or with the next frame preparation, the refusal of a full
// list, and the clearing of the frame's lists. The camera stands at the
// origin looking along +z with the near distance 0.1 on a 1024 x 768 screen.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/tempVehicle.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/scene.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Scene/drawListFixtures.hpp"
#include "tests/lib/Scene/sceneFixtures.hpp"

namespace scenediagtest {

using drawlisttest::DrawObject;
using drawlisttest::DrawScope;
using drawlisttest::FacesModel;

// The line a full diagnostic list writes.
const char *const TooManyLine = "error: lib/Scene/sceneDiag(24) : Too many diagnostics objects";

// The draw-list scene with the camera's near distance at 0.1.
class SceneDiagTest : public ::testing::Test {
protected:
  SceneDiagTest() {
    Camera camera;
    camera.SetPerspective(0.1f, 2000, 1, 0.75f, 2000, 2000, 1);
    scene.SetCamera(camera);
    scene.UpdateScreen();
  }
  Ref<DrawObject> At(float z) { return new DrawObject(model, Vector3P(0, 0, z)); }

  DrawScope draw;
  Scene &scene = *draw.scene;
  Ref<LODShapeWithShadow> model = FacesModel({40});
};

TEST_F(SceneDiagTest, ObjectsAreDrawnAtOnceOrWithTheNextFramePreparation) {
  Ref<DrawObject> now = At(10), later = At(20);
  scene.AddDiagObject(now, true);
  ASSERT_EQ(now->draws.size(), 1u);
  EXPECT_EQ(now->draws[0].level, 0);
  EXPECT_EQ(scene.DiagObjects().Size(), 0);

  scene.AddDiagObject(later, false);
  ASSERT_EQ(scene.DiagObjects().Size(), 1);
  EXPECT_EQ(scene.DiagObjects()[0].GetRef(), later.GetRef());
  EXPECT_TRUE(later->draws.empty());
  EXPECT_EQ(scene.DrawObjects().Size(), 0);

  DrawPassLists passes;
  scene.PrepareDraw(passes, 0.25f);
  EXPECT_EQ(scene.DiagObjects().Size(), 0);
  ASSERT_EQ(scene.DrawObjects().Size(), 1);
  EXPECT_EQ(scene.DrawObjects()[0]->_object.GetRef(), later.GetRef());
  EXPECT_EQ(later->GetSortObject(), scene.DrawObjects()[0].GetRef());
}

TEST_F(SceneDiagTest, AFullListRefusesArrowsAndObjectsAndTheSceneGoesOn) {
  banktest::FrameLines frame;
  Ref<DrawObject> object = At(10), extra = At(30), now = At(40);
  // The list takes objects until it holds more than the limit.
  for (int i = 0; i <= Scene::MaxDiagObjects; ++i) scene.AddDiagObject(object, false);
  ASSERT_EQ(scene.DiagObjects().Size(), Scene::MaxDiagObjects + 1);
  EXPECT_TRUE(frame.lines.empty());

  EXPECT_TRUE(scene.NewSelArrow().IsNull());
  scene.AddDiagObject(extra, false);
  EXPECT_EQ(scene.DiagObjects().Size(), Scene::MaxDiagObjects + 1);
  EXPECT_EQ(frame.Count(TooManyLine), 2);
  // Drawing at once does not need the list.
  scene.AddDiagObject(now, true);
  EXPECT_EQ(now->draws.size(), 1u);
  EXPECT_EQ(frame.Count(TooManyLine), 2);

  DrawPassLists passes;
  scene.PrepareDraw(passes, 0.25f);
  EXPECT_EQ(scene.DiagObjects().Size(), 0);
  EXPECT_EQ(scene.DrawObjects().Size(), 1);
  EXPECT_EQ(extra->GetSortObject(), nullptr);
}

TEST_F(SceneDiagTest, ClearingTheFrameListsFreesThemAndUnlinksTheEntries) {
  Ref<DrawObject> drawn = At(10), other = At(20), temp = At(30), diag = At(40);
  ASSERT_NE(scene.AddObjectForDrawing(drawn, -1, Camera::ClipAll, false), nullptr);
  ASSERT_NE(scene.AddObjectForDrawing(other, -1, Camera::ClipAll, false), nullptr);
  scene.TempObjects().Add(Ref<Object>(temp.GetRef()));
  scene.AddDiagObject(diag, false);
  ASSERT_NE(drawn->GetSortObject(), nullptr);

  scene.ClearFrameLists();
  EXPECT_EQ(drawn->GetSortObject(), nullptr);
  EXPECT_EQ(other->GetSortObject(), nullptr);
  EXPECT_EQ(scene.DrawObjects().Size(), 0);
  EXPECT_EQ(scene.DrawObjects().MaxSize(), 0);
  EXPECT_EQ(scene.TempObjects().MaxSize(), 0);
  EXPECT_EQ(scene.DiagObjects().MaxSize(), 0);
  EXPECT_EQ(scene.DiagTexts().MaxSize(), 0);
  // Only the scene's references went.
  EXPECT_EQ(temp->RefCounter(), 1);
  EXPECT_EQ(diag->RefCounter(), 1);
}

// ---- the selection arrow ----

// A recording engine whose texture bank gives a texture for every name, as
// the landscape needs.
struct DiagLandEngine : enginetest::RecordingEngine {
  AbstractTextBank *TextBank() override { return &landBank; }
  landtest::RecordingTextBank landBank;
};

// A scene with its core models loaded (each key its own model file) and the
// temporary type in the configuration, bound to the type bank.
class SelArrowTest : public ::testing::Test {
protected:
  SelArrowTest() : scope(std::make_unique<DiagLandEngine>()) {
    std::map<std::string, std::string> keys;
    for (int i = 0; i < NCoreModels; ++i) {
      const std::string key = CoreModelKey(CoreModel(i));
      keys[key] = "data\\" + key + ".p3d";
    }
    keys["collisionShape"] = "data\\collisionShape.p3d";
    for (const auto &[key, name] : keys) scope.WriteModel(name, *shapetest::MakeModel({{1, 2}}));
    std::string text = scenetest::SceneConfigText(keys);
    text += "class CfgNonAIVehicles { class temp { simulation = \"temp\"; }; };\n";
    VehicleTypes().Clear();
    Pars().Clear();
    [[maybe_unused]] LSError parsed = Pars().ParseText(text.c_str(), text.size(), "config.cpp");
    VehicleTypes().Init();
  }
  ~SelArrowTest() override { VehicleTypes().Clear(); }

  scenetest::SceneScope scope;
};

TEST_F(SelArrowTest, AnArrowIsATemporaryEntityOnTheArrowModel) {
  Scene scene;
  scene.SetLandscape(GEngine, new Landscape(GEngine, nullptr, true), "", "");
  ASSERT_TRUE(scene.GetCoreModel(CMForceArrowModel));
  banktest::FrameLines frame;
  {
    Ref<SelArrow> arrow = scene.NewSelArrow();
    ASSERT_TRUE(arrow.NotNull());
    EXPECT_EQ(arrow->GetShape(), scene.GetCoreModel(CMForceArrowModel));
    ASSERT_TRUE(arrow->GetEntityType());
    EXPECT_STREQ(arrow->GetEntityType()->GetName().Data(), "temp");
    EXPECT_EQ(arrow->GetId(), -1);
    // Making an arrow does not list it.
    EXPECT_EQ(scene.DiagObjects().Size(), 0);
  }
  EXPECT_TRUE(frame.lines.empty());
}

} // namespace scenediagtest
