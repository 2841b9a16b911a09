// The scene's lights: the ranking operations of a point light, the two
// registries and the frame's selection, the night light grid, each object's
// light list, glow shapes, the view rectangle of grid cells and the
// immediate draw. The camera stands at the origin looking along +z.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectLight.hpp"
#include "lib/Scene/lights.hpp"
#include "lib/Scene/scene.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Scene/drawListFixtures.hpp"

namespace scenelightstest {

using drawlisttest::DrawScope;

// A light whose answers the test sets and which records what it is asked.
class TestLight : public Light {
public:
  // The importance is returned exactly as given, with no colour or brightness behind it, so a test
  // can work out a ranking by hand.
  TestLight(const Vector3P &position, float importance) : importance(importance) { SetPosition(position); }
  float GetImportance() const override { return importance; }
  float GetImportanceWeighted(const float *w) const override {
    weights.assign(w, w + 3);
    return weighted;
  }
  bool IsOutsideBeam(const Vector3P &, float) const override { return outside; }
  float GetFlareIntensity(const Vector3P &, const Vector3P &) const override { return flare; }
  Color GetFlareColor() const override { return flareColor; }
  // Recording the clip flags instead of drawing lets a test see both whether a glow was asked for
  // and with which flags.
  void Draw(int clipFlags, bool skip) override { glows.push_back(clipFlags); }

  float importance, weighted = 0, flare = 0;
  bool outside = false;
  Color flareColor{1, 1, 1, 1};
  // The scene asks through a const method, so the record has to be mutable.
  mutable std::vector<float> weights;
  std::vector<int> glows;
};

// The scene's registries hold links that do not keep a light alive. The references in lights do
// that, and clearing the vector gives them up.
class SceneLightsTest : public ::testing::Test {
protected:
  Scene &scene() { return *draw.scene; }
  TestLight *NewLight(const Vector3P &position, float importance) {
    lights.push_back(new TestLight(position, importance));
    return lights.back();
  }
  // This fills the active secondary list directly, past the registry and the brightness test, so a
  // test decides exactly which lights the grid and the selections start from.
  void SetSecondary(const std::vector<TestLight *> &list) {
    std::vector<const Light *> raw(list.begin(), list.end());
    scene().SetActiveLightsSecondary(raw.data(), int(raw.size()));
  }
  // The order of the list is kept, so comparing the result also checks the ranking and not just
  // the membership.
  static std::vector<const Light *> Members(const LightList &list) {
    std::vector<const Light *> out;
    for (const Ref<Light> &l : list) out.push_back(l.GetRef());
    return out;
  }

  DrawScope draw;
  std::vector<Ref<TestLight>> lights;
};

// ---- a point light's ranking ----

TEST(LightPointRanking, ImportanceBeamAndOrder) {
  Ref<LightPoint> light = new LightPoint(Color(0.5f, 0.25f, 1, 1), Color(0, 0, 0, 1));
  light->SetBrightness(0.2f); // a start distance of 10
  ASSERT_FLOAT_EQ(light->GetBrightness(), 10);
  // The luminance is 0.41025. Importance is the squared start distance times that, 100 * 0.41025 =
  // 41.025, and the sort importance is five times as much.
  const float luminance = 0.299f * 0.5f + 0.587f * 0.25f + 0.114f * 1;
  EXPECT_FLOAT_EQ(light->GetImportance(), 100 * luminance);
  EXPECT_FLOAT_EQ(light->GetSortImportance(), 500 * luminance);
  // The weights scale the channels inside the luminance sum. The 0 removes green, which leaves 100
  // * (0.299 + 1.14) = 143.9.
  const float weights[3] = {2, 0, 10};
  EXPECT_FLOAT_EQ(light->GetImportanceWeighted(weights), 100 * (0.299f * 2 * 0.5f + 0.114f * 10 * 1));
  // A point light shines in all directions, so no distance puts the sphere outside its beam, and
  // it has no flare.
  for (float d : {0.0f, 5.0f, 1e5f}) EXPECT_FALSE(light->IsOutsideBeam(Vector3P(0, 0, d), 1)) << d;
  EXPECT_EQ(light->GetFlareIntensity(VZero, VForward), 0);
  EXPECT_FLOAT_EQ(light->GetFlareColor().g, 0.25f);

  // The same light twice as far with four times the importance ranks equal.
  Ref<LightPoint> far = new LightPoint(Color(0.5f, 0.25f, 1, 1), Color(0, 0, 0, 1));
  far->SetBrightness(0.4f);
  light->SetPosition(Vector3P(0, 0, 10));
  far->SetPosition(Vector3P(0, 0, 20));
  const Vector3P camera = VZero;
  // Both ratios of importance to squared distance are equal: 100 / 10² and 400 / 20², each times
  // the same luminance. At 21 the far light falls to 400 / 441, so the near one wins, and 1 means
  // that the light asked ranks higher.
  EXPECT_EQ(light->CompareByDistance(*far, camera), 0);
  far->SetPosition(Vector3P(0, 0, 21));
  EXPECT_EQ(light->CompareByDistance(*far, camera), 1);
  EXPECT_EQ(far->CompareByDistance(*light, camera), -1);
  // Measured from the sphere's point nearest to the camera (z = 15 for a
  // sphere at z 20 of radius 5): the far light at 21 is 6 away there, the
  // near one 5, so the far light (four times the importance) wins.
  EXPECT_EQ(far->CompareForSphere(*light, Vector3P(0, 0, 20), 5, camera), 1);
  // A camera inside the sphere measures from the camera itself.
  EXPECT_EQ(far->CompareForSphere(*light, Vector3P(0, 0, 0), 50, camera), -1);
}

// ---- registries and the frame's selection ----

TEST_F(SceneLightsTest, ADeadLightsSlotIsReused) {
  // AddLight enters a light in both registries. Freeing the last reference to a empties its slot,
  // and c takes slot 0 instead of growing the list, while b keeps its index.
  Ref<TestLight> a = new TestLight(VZero, 1), b = new TestLight(VZero, 1), c = new TestLight(VZero, 1);
  scene().AddLight(a);
  scene().AddLight(b);
  a.Free();
  scene().AddLight(c);
  for (const auto *registry : {&scene().PrimaryLightRegistry(), &scene().SecondaryLightRegistry()}) {
    ASSERT_EQ(registry->Size(), 2);
    EXPECT_EQ((*registry)[0].GetLink(), c.GetRef());
    EXPECT_EQ((*registry)[1].GetLink(), b.GetRef());
  }
}

// The limit is inclusive: 1000 + 500 admits the light at 1500 and leaves out the one at 1500.5. A
// light that is off is skipped however near it is. Selection is also what draws the glow, so the
// rejected lights record none.
TEST_F(SceneLightsTest, PrimarySelectionReachesTheVisibleDistancePlus500) {
  GVisibleDistance = 1000;
  TestLight *edge = NewLight(Vector3P(0, 0, 1500), 1);
  TestLight *beyond = NewLight(Vector3P(0, 0, 1500.5f), 1);
  TestLight *off = NewLight(Vector3P(0, 0, 10), 1);
  off->SetOn(false);
  for (TestLight *l : {edge, beyond, off}) scene().AddLightPrimary(l);
  scene().SelectPrimaryLights();
  EXPECT_EQ(Members(scene().ActiveLightsPrimary()), std::vector<const Light *>{edge});
  EXPECT_EQ(edge->glows, std::vector<int>{63});
  EXPECT_TRUE(beyond->glows.empty());
  EXPECT_TRUE(off->glows.empty());
}

TEST_F(SceneLightsTest, Of40LightsThe32MostImportantOverDistanceRemain) {
  // Light k at distance 10 + k with importance k^3: the ratio grows with k.
  for (int k = 1; k <= 40; ++k) {
    scene().AddLightPrimary(NewLight(Vector3P(0, 0, float(10 + k)), float(k * k * k)));
  }
  scene().SelectPrimaryLights();
  const LightList &active = scene().ActiveLightsPrimary();
  ASSERT_EQ(active.Size(), 32);
  // The list is strongest first, so entry 0 is k = 40 with 64000 / 2500 = 25.6. The last one kept
  // is k = 9 with 729 / 361, about 2.02, and k = 8 with 512 / 324, about 1.58, is dropped.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(active[i].GetRef(), lights[39 - i].GetRef()) << i;
}

TEST_F(SceneLightsTest, SecondarySelectionNeedsPerceivedBrightnessAndAsksForNoGlow) {
  GEngine->SetLightSensitivity(0.5f, 0.25f, 2);
  TestLight *bright = NewLight(Vector3P(0, 0, 100), 1), *dim = NewLight(Vector3P(0, 0, -100), 1);
  bright->weighted = 1.01f; // 1.01 / 10000 > 0.0001
  // At the same distance of 100 this gives 0.99 / 10000 = 0.000099, just under the limit. The
  // recorded weights show that the engine's light sensitivity is what the scene passes to the
  // light.
  dim->weighted = 0.99f;
  scene().AddLightSecondary(bright);
  scene().AddLightSecondary(dim);
  scene().SelectSecondaryLights();
  EXPECT_EQ(Members(scene().ActiveLightsSecondary()), std::vector<const Light *>{bright});
  EXPECT_EQ(bright->weights, (std::vector<float>{0.5f, 0.25f, 2}));
  EXPECT_TRUE(bright->glows.empty());
}

// ---- selection around a sphere ----

TEST_F(SceneLightsTest, SelectionAroundASphere) {
  draw.Engine().maxLights = 2;
  struct Case {
    const char *name;
    float distance, importance, radius;
    bool outside, chosen;
  };
  // Outside the radius the ratio decides: 2 / 9.9² is about 0.0204 and passes, 2 / 10.1² is about
  // 0.0196 and fails. Inside the radius even importance 0 is enough, but being outside the beam
  // overrules that.
  const std::vector<Case> cases = {
      {"importance 2 at 9.9 m", 9.9f, 2, 0.5f, false, true},
      {"importance 2 at 10.1 m", 10.1f, 2, 0.5f, false, false},
      {"within the radius at importance 0", 3, 0, 5, false, true},
      {"within the radius but outside the beam", 3, 0, 5, true, false},
  };
  for (const Case &c : cases) {
    lights.clear();
    TestLight *light = NewLight(Vector3P(c.distance, 0, 0), c.importance);
    light->outside = c.outside;
    SetSecondary({light});
    LightList out;
    scene().SelectLights(VZero, c.radius, out);
    EXPECT_EQ(out.Size(), c.chosen ? 1 : 0) << c.name;
  }
  // Beyond the engine's limit only the strongest remain, strongest first.
  lights.clear();
  // The distances to the sphere's centre are 10, 9 and 8, which give ratios of 100, about 370 and
  // 312.5. The order is the same from the camera. With a limit of 2 the first light drops out,
  // although it comes first in the input.
  SetSecondary({NewLight(Vector3P(0, 0, 20), 1e4f), NewLight(Vector3P(0, 0, 21), 3e4f),
                NewLight(Vector3P(0, 0, 22), 2e4f)});
  LightList out;
  scene().SelectLights(Vector3P(0, 0, 30), 1, out);
  EXPECT_EQ(Members(out), (std::vector<const Light *>{lights[1], lights[2]}));
}

// ---- the light grid ----

TEST_F(SceneLightsTest, NoGridByDayOrWithoutSecondaryLights) {
  // The two conditions are tried one at a time: first a light but almost no night, then full night
  // but no light. In both cases a lookup still gives a usable list, the shared empty one, and not
  // null.
  GObjectViewDistance = 100;
  scene().MainLight()->SetNightFactor(0.009f);
  SetSecondary({NewLight(VZero, 1)});
  scene().BuildLightGrid();
  EXPECT_EQ(scene().LightGrid().Size(), 0);
  EXPECT_EQ(scene().GetLightsAt(0, 0), &scene().LightsNone());
  scene().MainLight()->SetNightFactor(1);
  SetSecondary({});
  scene().BuildLightGrid();
  EXPECT_EQ(scene().LightGrid().Size(), 0);
}

TEST_F(SceneLightsTest, AtNightTheGridCoversTheViewRectangleIn50mCells) {
  draw.Engine().maxLights = 8;
  GObjectViewDistance = 100; // below the object fog end
  scene().MainLight()->SetNightFactor(1);
  // Importance 0: a light reaches a cell only within 35.355 m of its centre.
  TestLight *near = NewLight(Vector3P(25 + 35.3f, 0, 25), 0);
  TestLight *far = NewLight(Vector3P(25 + 35.4f, 0, 75), 0);
  SetSecondary({near, far});
  scene().BuildLightGrid();
  // Seen up to 100 m along +z with tangent 1: x -100 .. 100, z 0 .. 100,
  // limited by the distance box to cells x -2 .. 2 and z -1 .. 2.
  const GridRect &r = scene().LightGridRect();
  EXPECT_EQ(r.x0, -2);
  EXPECT_EQ(r.z0, -1);
  EXPECT_EQ(r.x1, 2);
  EXPECT_EQ(r.z1, 2);
  // Five columns by four rows, from the inclusive bounds -2 .. 2 and -1 .. 2.
  ASSERT_EQ(scene().LightGrid().Size(), 20);
  EXPECT_EQ(Members(*scene().GetLightsAt(10, 10)), std::vector<const Light *>{near});
  EXPECT_EQ(Members(*scene().GetLightsAt(60, 10)), std::vector<const Light *>{near});
  EXPECT_EQ(Members(*scene().GetLightsAt(10, 60)), std::vector<const Light *>{});
  EXPECT_EQ(Members(*scene().GetLightsAt(60, 60)), std::vector<const Light *>{far});
  // Lookups beyond the grid (the first cells have negative indexes) land in
  // its edge cells.
  EXPECT_EQ(scene().GetLightsAt(-5000, -5000), scene().LightGrid()[0].GetRef());
  EXPECT_EQ(scene().GetLightsAt(5000, 5000), scene().LightGrid()[19].GetRef());

  // Clearing empties every list and keeps its storage.
  const LightList *cell = scene().GetLightsAt(10, 10);
  const int capacity = cell->MaxSize();
  EXPECT_GE(capacity, 8);
  scene().ClearLightLists();
  EXPECT_EQ(cell->Size(), 0);
  EXPECT_EQ(cell->MaxSize(), capacity);
  EXPECT_EQ(scene().ActiveLightsSecondary().Size(), 0);
}

// Both extents are checked and reported separately. The grid is then left without cells, and
// lookups fall back to the shared empty list.
TEST_F(SceneLightsTest, ADegenerateGridIsReportedAndLeftEmpty) {
  banktest::FrameLines lines;
  scene().MainLight()->SetNightFactor(1);
  SetSecondary({NewLight(VZero, 1)});
  GObjectViewDistance = -200; // the distance box turns inside out
  scene().BuildLightGrid();
  EXPECT_TRUE(lines.Has("Assertion failed 'dx > 0'"));
  EXPECT_TRUE(lines.Has("Assertion failed 'dz > 0'"));
  EXPECT_EQ(scene().LightGrid().Size(), 0);
  EXPECT_EQ(scene().GetLightsAt(0, 0), &scene().LightsNone());
}

struct TerrainLightEngine : enginetest::RecordingEngine {
  AbstractTextBank *TextBank() override { return &landBank; }
  landtest::RecordingTextBank landBank;
};

TEST(SceneLightGridTerrain, CellCentresStandOnTheTerrain) {
  scenetest::SceneScope scope(std::make_unique<TerrainLightEngine>());
  scope.engine->maxLights = 8;
  const float savedObjectView = GObjectViewDistance;
  GObjectViewDistance = 100;
  {
    Scene scene;
    Camera camera;
    camera.SetPerspective(1, 2000, 1, 1, 2000, 2000, 1);
    scene.SetCamera(camera);
    auto *land = new Landscape(GEngine, nullptr, true);
    scene.SetLandscape(GEngine, land, "", "");
    // Raising every height point to 30 makes the ground flat, so a cell's centre stands at 30
    // wherever inside the cell the height is read.
    for (int z = 0; z < land->GetTerrainRange(); ++z)
      for (int x = 0; x < land->GetTerrainRange(); ++x) land->SetHeight(x, z, 30);
    ASSERT_FLOAT_EQ(land->SurfaceY(25, 25), 30);
    scene.MainLight()->SetNightFactor(1);
    // 20 m from the centre of cell (0, 0) at the terrain's height, but 36 m
    // from the point below it at height 0.
    Ref<TestLight> light = new TestLight(Vector3P(45, 30, 25), 0);
    // With importance 0 the light can be chosen by the radius alone. From height 0 its distance
    // would be the root of 20² + 30², about 36.06, which is more than 35.36, so the count of 1
    // depends on the terrain height.
    const Light *active[] = {light};
    scene.SetActiveLightsSecondary(active, 1);
    scene.BuildLightGrid();
    const LightList *cell = scene.GetLightsAt(25, 25);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Size(), 1);
  }
  GObjectViewDistance = savedObjectView;
}

// ---- each object's lights ----

class LitObject : public drawlisttest::DrawObject {
public:
  using DrawObject::DrawObject;
  uint32_t GetObjectSpecialFlags() const override { return flags; }
  bool SelectOwnLights() const override { return own; }
  uint32_t flags = 0;
  bool own = false;
};

TEST_F(SceneLightsTest, ObjectLightsByFlagsNightAndOwnSelection) {
  draw.Engine().maxLights = 8;
  GObjectViewDistance = 100;
  TestLight *cellLight = NewLight(Vector3P(25, 0, 25), 0);
  // This light is about 50.2 m from the centre of cell (1, 1) but 35 m from the object at (80,
  // 90). It is therefore missing from the cell's list and still within reach of a selection made
  // around the object.
  TestLight *farLight = NewLight(Vector3P(80, 0, 125), 0);
  SetSecondary({cellLight, farLight});
  scene().MainLight()->SetNightFactor(1);
  scene().BuildLightGrid();
  Ref<LitObject> object = new LitObject(nullptr);
  LightList out;
  const Vector3P at(80, 0, 90);
  // The cell's list (80, 90 lies in cell 1, 1, whose centre 75, 75 is 50 m
  // from the far light).
  EXPECT_EQ(&scene().GetObjectLights(at, object, 0, out), scene().GetLightsAt(80, 90));
  // Its own selection within 35.36 m reaches the far light.
  object->own = true;
  // Own selection writes to the list passed in. The other checks compare addresses, because there
  // the scene hands back a list it already holds and copies nothing.
  EXPECT_EQ(Members(scene().GetObjectLights(at, object, 0, out)), std::vector<const Light *>{farLight});
  object->own = false;
  object->flags = 0x40;
  EXPECT_EQ(&scene().GetObjectLights(at, object, 0, out), &scene().LightsNone());
  object->flags = 0x80000000u;
  EXPECT_EQ(&scene().GetObjectLights(at, object, 0, out), &scene().ActiveLightsSecondary());
  object->flags = 0;
  // The grid built at full night still exists, so the night factor must be looked at again on each
  // request and not just when the grid is built.
  scene().MainLight()->SetNightFactor(0.005f);
  EXPECT_EQ(&scene().GetObjectLights(at, object, 0, out), &scene().LightsNone());
}

// The comparison groups positions that are lit alike. Two places in the same cell are equal, and a
// shorter list comes before a longer one.
TEST_F(SceneLightsTest, CompareByLightsOrdersByCellLists) {
  draw.Engine().maxLights = 8;
  GObjectViewDistance = 100;
  scene().MainLight()->SetNightFactor(1);
  TestLight *a = NewLight(Vector3P(-25, 0, 25), 0), *b = NewLight(Vector3P(75, 0, 25), 0);
  TestLight *both = NewLight(Vector3P(25, 0, 75), 1e6f);
  SetSecondary({a, b, both});
  scene().BuildLightGrid();
  // Cells (-1, 0) and (1, 0) hold {a or b, both}; cell (0, 2) only {both}.
  const Vector3P inA(-25, 0, 25), inB(75, 0, 25), alsoA(-40, 0, 40), inOne(25, 0, 120);
  ASSERT_EQ(scene().GetLightsAt(inA.X(), inA.Z())->Size(), 2);
  ASSERT_EQ(scene().GetLightsAt(inOne.X(), inOne.Z())->Size(), 1);
  EXPECT_EQ(scene().CompareByLights(inA, alsoA), 0);
  EXPECT_EQ(scene().CompareByLights(inOne, inA), -1);
  EXPECT_EQ(scene().CompareByLights(inA, inOne), 1);
  // For different lists of equal length the test leaves open which comes first. It asks just for a
  // non-zero result that changes sign when the positions are swapped, as a sort needs.
  const int ab = scene().CompareByLights(inA, inB);
  EXPECT_NE(ab, 0);
  EXPECT_EQ(scene().CompareByLights(inB, inA), -ab);
}

// ---- glow shapes ----

TEST_F(SceneLightsTest, LightShapeIsATintedObjectLightAtTheShapesCentre) {
  // The bounding centre at height 1 is scaled by 2, so the object has to end up at y = 2 although
  // the transform has y = 0.
  Ref<LODShapeWithShadow> model = drawlisttest::FacesModel({4});
  model->_boundingCenter = Vector3P(0, 1, 0);
  scene().MainLight()->SetNightFactor(0.3f);
  Matrix4P transform = MIdentity;
  transform.SetPosition(Vector3P(3, 0, 20));
  for (bool face : {false, true}) {
    const int before = scene().DrawObjects().Size();
    scene().AddLightShape(model, Color(0.5f, 0.25f, 1, 0.9f), transform, 2, face);
    ASSERT_EQ(scene().DrawObjects().Size(), before + 1) << face;
    const SortObject &entry = *scene().DrawObjects()[before];
    auto *object = dynamic_cast<ObjectLight *>(entry._object.GetRef());
    ASSERT_NE(object, nullptr);
    // Quantised to 8 bits: 127.5 -> 128, 63.75 -> 64, 255, 76.5 -> 76.
    const Color &c = object->GetConstantColor();
    EXPECT_FLOAT_EQ(c.r, 128 / 255.0f);
    EXPECT_FLOAT_EQ(c.g, 64 / 255.0f);
    EXPECT_FLOAT_EQ(c.b, 1);
    EXPECT_FLOAT_EQ(c.a, 76 / 255.0f);
    EXPECT_EQ(object->Position().X(), 3);
    EXPECT_EQ(object->Position().Y(), 2);
    EXPECT_EQ(object->Position().Z(), 20);
    EXPECT_FLOAT_EQ(object->Scale(), 2);
    EXPECT_EQ(entry._shadowCascades, 0);
    // The orientation carries the scale of 2, so halving it gives a unit vector. With face set,
    // the direction runs from the camera at the origin through the shape. Otherwise it stays that
    // of the transform.
    const Vector3P dir = object->Orientation().Direction() * 0.5f;
    const Vector3P want = face ? Vector3P(3, 2, 20).Normalized() : Vector3P(0, 0, 1);
    EXPECT_NEAR((dir - want).Size(), 0, 1e-5f) << face;
  }
}

// ---- view grid and immediate draw ----

TEST_F(SceneLightsTest, ViewRectangleOfACameraLookingDown) {
  Camera camera = *scene().GetCamera();
  camera.SetPerspective(1, 2000, 1, 1, 2000, 2000, 1);
  Matrix4P frame = MIdentity;
  // The view direction is vertical, so the up vector has to be a horizontal one.
  frame.SetDirectionAndUp(Vector3P(0, -1, 0), Vector3P(0, 0, 1));
  frame.SetPosition(Vector3P(100, 50, 100));
  camera.SetTransform(frame);
  scene().SetCamera(camera);
  GridRect r;
  // Seen up to 60 m with tangent 1, the view reaches 60 m to either side of 100. That is 40 ..
  // 160, or cells 4 .. 16 at 10 m each.
  scene().GetViewRectangle(r, 60, 10);
  EXPECT_EQ(r.x0, 4);
  EXPECT_EQ(r.z0, 4);
  EXPECT_EQ(r.x1, 16);
  EXPECT_EQ(r.z1, 16);
}

TEST_F(SceneLightsTest, LightGridIndexClampsIntoTheGrid) {
  // A 3 x 3 grid from cell (-1, -1): the camera looking along +z up to 1 m.
  draw.Engine().maxLights = 8;
  GObjectViewDistance = 1;
  scene().MainLight()->SetNightFactor(1);
  SetSecondary({NewLight(VZero, 1)});
  scene().BuildLightGrid();
  const GridRect &r = scene().LightGridRect();
  ASSERT_EQ(r.x0, -1);
  ASSERT_EQ(r.z0, -1);
  ASSERT_EQ(r.x1, 1);
  ASSERT_EQ(r.z1, 1);
  struct Case {
    float x, z;
    int index;
  };
  // The index is the row times 3 plus the column, both counted from the first cell. (0, 0) lies in
  // column 1 of row 1, which gives 4. At x = -500 the column is clamped to 0, which gives 3.
  for (const Case &c : std::vector<Case>{{0, 0, 4}, {-500, 0, 3}, {500, 0, 5}, {0, -500, 1}, {0, 500, 7},
                                         {-60, -60, 0}, {75, 75, 8}}) {
    EXPECT_EQ(scene().LightGridIndex(c.x, c.z), c.index) << c.x << ", " << c.z;
  }
}

TEST(CompareByDistanceFromTest, NearerFirstAndTiesEqual) {
  // Distances are measured from (1, 0, 0) and not from the origin: 1 for near, 5 for far and 1 for
  // tie, so the text at the origin ties with near.
  const CompareByDistanceFrom order{Vector3P(1, 0, 0)};
  const DiagText near{Vector3P(2, 0, 0)}, far{Vector3P(1, 0, 5)}, tie{Vector3P(0, 0, 0)};
  EXPECT_EQ(order(near, far), -1);
  EXPECT_EQ(order(far, near), 1);
  EXPECT_EQ(order(near, tie), 0);
}

class TransformRecorder : public drawlisttest::DrawObject {
public:
  using DrawObject::DrawObject;
  // The override keeps the level and the transform it is given and draws nothing, so the object
  // works without a model.
  void Draw(int, int level, uint32_t, const DrawParameters &, const ObjectDrawInfo &, float, const Matrix4P &transform,
            SortObject *) override {
    levels.push_back(level);
    transforms.push_back(transform);
  }
  std::vector<int> levels;
  std::vector<Matrix4P> transforms;
};

TEST_F(SceneLightsTest, DrawObjectNowDrawsLevel0WithTheObjectsTransform) {
  Ref<TransformRecorder> object = new TransformRecorder(nullptr, Vector3P(4, 5, 6));
  scene().DrawObjectNow(object);
  ASSERT_EQ(object->levels, std::vector<int>{0});
  EXPECT_EQ(object->transforms[0].Position().Y(), 5);
  // The immediate draw goes straight to the object and leaves no entry in the scene's draw list.
  EXPECT_EQ(scene().DrawObjects().Size(), 0);
}

} // namespace scenelightstest
