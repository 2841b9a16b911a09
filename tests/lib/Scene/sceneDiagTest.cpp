// The markers of the debugging aids: the selection arrow, diagnostic objects
// drawn at once or with the next frame preparation, the refusal of a full
// list, the clearing of the frame's lists, and diagnostic texts: which are
// queued, which are placed and how they are drawn. The camera stands at the
// origin looking along +z with the near distance 0.1 on a 1024 x 768 screen.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/tempVehicle.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Scene/scene.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Engine/textFakes.hpp"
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
  scene.DrawDiagText("t", Vector3P(0, 0, 5), 100, 1, Color(1, 1, 1, 1), FLT_MAX);
  ASSERT_EQ(scene.DiagTexts().Size(), 1);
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

// ---- diagnostic texts ----

// One rectangle a drawn text left: the text "a" of the test font is one
// character, so one rectangle stands for one DrawTextPixels call.
struct DiagTextRect {
  float x, y, h;
  uint32_t colour;
};

// The scene with a default font of one 8-pixel height holding 'a'.
class SceneDiagTextTest : public SceneDiagTest {
protected:
  SceneDiagTextTest() {
    font->AddHeight(8);
    engine.SetDefaultText(font, 0.02f);
  }
  // A text "a" with a colour of its own (red = id / 255) and the reach.
  void Queue(int id, const Vector3P &position, int reach, float sizeFactor = 1) {
    scene.DrawDiagText("a", position, reach, sizeFactor, ColourOf(id), FLT_MAX);
  }
  static Color ColourOf(int id) { return Color(float(id) / 255, 0, 1, 1); }
  static uint32_t PackedOf(int id) { return PackedColor(ColourOf(id)).Value(); }
  std::vector<DiagTextRect> Drawn() const {
    std::vector<DiagTextRect> out;
    for (const auto &r : engine.rects) out.push_back({r.rect.x, r.rect.y, r.rect.h, r.pars.colorTL.Value()});
    return out;
  }
  // The ids of the texts drawn in their colour, in drawing order.
  std::vector<int> DrawnIds() const {
    std::vector<int> out;
    for (const DiagTextRect &r : Drawn())
      if (r.colour != 0xFF000000) out.push_back(int((r.colour >> 16) & 0xFF));
    return out;
  }
  // The pixel height of a text drawn at the relative size.
  float PixelsOf(float size) const { return size * float(engine.Height2D()); }

  drawlisttest::PassEngine &engine = draw.Engine();
  Ref<texttest::FakeFont> font = new texttest::FakeFont("diag", 9, 1.0f);
  // 12 pixels of the 768 of the screen: below the default size.
  const float textHeight = 12.0f / 768;
};

TEST_F(SceneDiagTextTest, TextsAreQueuedWithinTheirReachAndTheDistanceLimits) {
  const float none = FLT_MAX;
  struct Case {
    int reach;
    float maxDistance, visible, z;
    bool queued;
  } cases[] = {
      {10, none, 1000, 19, true},   {10, none, 1000, 20, true},  {10, none, 1000, 21, false},
      {100, 30, 1000, 29, true},    {100, 30, 1000, 31, false},  {100, none, 15, 14, true},
      {100, none, 15, 16, false},   {-1, none, 1000, 1.5f, true}, {-1, none, 1000, 2.5f, false},
  };
  for (const Case &c : cases) {
    GVisibleDistance = c.visible;
    scene.DrawDiagText("t", Vector3P(0, 0, c.z), c.reach, 1, Color(1, 0, 0, 1), c.maxDistance);
    EXPECT_EQ(scene.DiagTexts().Size(), c.queued ? 1 : 0) << c.reach << " " << c.maxDistance << " " << c.z;
    scene.ClearFrameLists();
  }
  GVisibleDistance = 1000;

  scene.DrawDiagText("label", Vector3P(1, 2, 3), 7, 1.5f, Color(0, 1, 0, 1), none);
  ASSERT_EQ(scene.DiagTexts().Size(), 1);
  const DiagText &t = scene.DiagTexts()[0];
  EXPECT_STREQ(t.text.Data(), "label");
  EXPECT_EQ(t.position, Vector3P(1, 2, 3));
  EXPECT_EQ(t.reach, 7);
  EXPECT_EQ(t.sizeFactor, 1.5f);
  EXPECT_EQ(t.colour, Color(0, 1, 0, 1));
}

TEST_F(SceneDiagTextTest, APositionThatIsNotFiniteIsLoggedAndDropped) {
  banktest::FrameLines frame;
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  scene.DrawDiagText("marker", Vector3P(inf, 0, 5), 100, 1, Color(1, 1, 1, 1), FLT_MAX);
  scene.DrawDiagText(RString(), Vector3P(0, nan, 5), 100, 1, Color(1, 1, 1, 1), FLT_MAX);
  EXPECT_EQ(scene.DiagTexts().Size(), 0);
  EXPECT_EQ(frame.Count("log: Infinite DrawDiagText pos: marker, inf,0,5"), 1) << ::testing::PrintToString(frame.lines);
  EXPECT_TRUE(frame.Has("log: Infinite DrawDiagText pos: , 0,")) << ::testing::PrintToString(frame.lines);
  scene.DrawDiagTexts();
  EXPECT_TRUE(engine.rects.empty());
  EXPECT_EQ(engine.counts["PrepareTextDrawing"], 0);
}

TEST_F(SceneDiagTextTest, ATextIsDrawnAsAShadowThenInItsColour) {
  struct Case {
    float defaultSize, sizeFactor;
    float expectedSize;
  } cases[] = {{0.02f, 1, textHeight}, {0.01f, 1, 0.01f}, {0.02f, 2, 2 * textHeight}};
  for (const Case &c : cases) {
    engine.SetDefaultText(font, c.defaultSize);
    engine.rects.clear();
    engine.ClearRecord();
    // Half a unit right of the axis at 10 m: 512 + 512 / 20 pixels.
    Queue(7, Vector3P(0.5f, 0, 10), 100, c.sizeFactor);
    scene.DrawDiagTexts();
    const std::vector<DiagTextRect> drawn = Drawn();
    ASSERT_EQ(drawn.size(), 2u) << c.defaultSize;
    EXPECT_EQ(drawn[0].colour, 0xFF000000u);
    EXPECT_FLOAT_EQ(drawn[0].x, 537.6f + 1);
    EXPECT_FLOAT_EQ(drawn[0].y, 384 + 1);
    EXPECT_EQ(drawn[1].colour, PackedOf(7));
    EXPECT_FLOAT_EQ(drawn[1].x, 537.6f);
    EXPECT_FLOAT_EQ(drawn[1].y, 384);
    for (const DiagTextRect &r : drawn) EXPECT_NEAR(r.h, PixelsOf(c.expectedSize), 1e-3f) << c.defaultSize;
    for (const auto &r : engine.rects) {
      EXPECT_EQ(r.clip.x, 0);
      EXPECT_EQ(r.clip.y, 0);
      EXPECT_EQ(r.clip.w, 1000000);
      EXPECT_EQ(r.clip.h, 1000000);
    }
    // The text drawing is prepared first and flushed last; the queue is
    // empty then.
    ASSERT_FALSE(engine.calls.empty());
    EXPECT_EQ(engine.calls.front().name, "PrepareTextDrawing");
    EXPECT_EQ(engine.calls.back().name, "FlushSprites");
    EXPECT_EQ(scene.DiagTexts().Size(), 0);
  }
}

TEST_F(SceneDiagTextTest, TextsTooNearOrOffTheScreenAreSkipped) {
  // At 10 m a unit across is 51.2 pixels; a unit up (top 0.75) 51.2.
  struct Case {
    Vector3P position;
    bool drawn;
  } cases[] = {
      {Vector3P(0, 0, 0.24f), false}, {Vector3P(0, 0, 0.26f), true}, // 2.5 x the near distance 0.1
      {Vector3P(-12.1f, 0, 10), false}, {Vector3P(-11.9f, 0, 10), true}, // -0.1 x 1024
      {Vector3P(10.1f, 0, 10), false}, {Vector3P(9.9f, 0, 10), true},     // 1024
      {Vector3P(0, 9.1f, 10), false}, {Vector3P(0, 8.9f, 10), true},      // -0.1 x 768
      {Vector3P(0, -7.6f, 10), false}, {Vector3P(0, -7.4f, 10), true},    // 768
      {Vector3P(0, 0, -10), false},
  };
  for (const Case &c : cases) {
    engine.rects.clear();
    Queue(1, c.position, 100);
    ASSERT_EQ(scene.DiagTexts().Size(), 1);
    scene.DrawDiagTexts();
    EXPECT_EQ(engine.rects.size(), c.drawn ? 2u : 0u) << c.position.X() << " " << c.position.Y() << " " << c.position.Z();
    EXPECT_EQ(scene.DiagTexts().Size(), 0);
  }
}

TEST_F(SceneDiagTextTest, OfManyCountedTextsThe99NearestAreDrawnLastPlacedFirst) {
  // Queued farthest first; all counted (the reach is never below the count).
  for (int id = 149; id >= 0; --id) Queue(id, Vector3P(0, 0, 1 + 0.5f * float(id)), 1000);
  scene.DrawDiagTexts();
  std::vector<int> expected;
  for (int id = 98; id >= 0; --id) expected.push_back(id);
  EXPECT_EQ(DrawnIds(), expected);
  EXPECT_EQ(engine.rects.size(), 2u * 99);
}

TEST_F(SceneDiagTextTest, AFollowerTakesTheScaleOfTheTextItNames) {
  // Forty counted texts from 1 m to 4.9 m: the one placed 30th stands at 4 m.
  for (int id = 0; id < 40; ++id) Queue(id, Vector3P(0, 0, 1 + 0.1f * float(id)), 1000);
  // Followers of it at 8 m (scale 0.5), at 23 m (12 x 4 / 23 pixels: drawn)
  // and at 25 m (under 2 pixels: skipped); none of them is counted.
  Queue(200, Vector3P(0, 0, 8), 30);
  Queue(201, Vector3P(0, 0, 23), 30);
  Queue(202, Vector3P(0, 0, 25), 30);
  scene.DrawDiagTexts();
  std::vector<int> ids = DrawnIds();
  ASSERT_EQ(ids.size(), 42u);
  EXPECT_EQ(ids[0], 201);
  EXPECT_EQ(ids[1], 200);
  const std::vector<DiagTextRect> drawn = Drawn();
  EXPECT_NEAR(drawn[1].h, PixelsOf(textHeight * 4 / 23), 1e-3f);
  EXPECT_NEAR(drawn[3].h, PixelsOf(textHeight * 0.5f), 1e-3f);
  EXPECT_NEAR(drawn[5].h, PixelsOf(textHeight), 1e-3f);
}

TEST_F(SceneDiagTextTest, ANegativeReachNamesNoTextAndIsCounted) {
  // At 1.5 m the reach -1 still queues (L = -2, L squared 4). It would name
  // the text before the first placed one; it is counted and drawn at full
  // size instead, so with 99 farther counted texts only 98 of them fit.
  Queue(0, Vector3P(0, 0, 1.5f), -1);
  for (int id = 1; id <= 99; ++id) Queue(id, Vector3P(0, 0, 2 + 0.1f * float(id)), 1000);
  ASSERT_EQ(scene.DiagTexts().Size(), 100);
  scene.DrawDiagTexts();
  const std::vector<int> ids = DrawnIds();
  ASSERT_EQ(ids.size(), 99u);
  EXPECT_EQ(ids.back(), 0);
  EXPECT_EQ(ids.front(), 98);
  EXPECT_NEAR(Drawn().back().h, PixelsOf(textHeight), 1e-3f);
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
