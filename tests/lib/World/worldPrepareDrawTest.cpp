// The world's scene preparation: its distances, the locked land region, the
// near-to-far walk behind the horizon with shadow-only entries, occluders,
// instancing and the camera's own object, the objects always considered,
// the cloudlet limits, the 3D compass and the release of every square lock.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace worldpreparedrawtest {

using objlisttest::TestObject;

// The scene as the preparation sees it: the visible squares are the rows
// from the camera's row outwards along +z at full width, and every entry
// the walk makes is recorded with the square locks the world held then.
class RecordingScene : public SceneDouble {
public:
  struct Entry {
    Object *object;
    int mark, clip;
    int locks;
  };
  bool GetVisibleSquares(float distance, float squareSize, int squareCount, SquareSpans &out,
                         GridRect &bounds) const override {
    distances.push_back(distance);
    const int row = std::clamp(int(std::floor(cameraObject->Position().Z() / squareSize)), 0, squareCount - 1);
    out.spans.Clear();
    for (int z = row; z < squareCount; ++z) out.spans.Add(std::pair<int32_t, int32_t>(0, squareCount));
    out.firstRow = row, out.endRow = squareCount, out.lowestRow = row, out.rowStep = 1, out.rowsAlongZ = true;
    bounds = frustum;
    return true;
  }
  int GetNearDetailCount() const override { return nearDetail; }
  float GetVisibleSizeLimit(float distance) const override { return sizeLimit ? sizeLimit(distance) : 0.0f; }
  void AddPreparedObject(Object *object, int mark, int clip) override { objects.push_back({object, mark, clip, Locks()}); }
  void AddCameraObject(Object *object, const Matrix4P &transform, int level) override {
    cameraEntries.push_back({object, level, 0, Locks()});
    cameraTransform = transform;
  }
  void AddHUDObject(Object *object, const Matrix4P &) override { hud.push_back(object); }
  void AddInstancedGroup(const ObjectListFull &list, int begin, int end, int clip) override {
    instanced.push_back({list[begin], end - begin, clip, Locks()});
  }
  void AddCloudlet(Entity *) override { ++cloudlets; }
  static int Locks() { return GWorld ? GWorld->GetPreparationLocksHeld() : 0; }
  // The entry of the object; null when it was not listed.
  const Entry *Find(const Object *object) const {
    for (const Entry &e : objects)
      if (e.object == object) return &e;
    return nullptr;
  }
  bool IsInstanced(const Object *object) const {
    for (const Entry &e : instanced)
      if (e.object == object) return true;
    return false;
  }

  mutable std::vector<float> distances;
  GridRect frustum{0, 0, 15, 15};
  int nearDetail = 0;
  std::function<float(float)> sizeLimit;
  std::vector<Entry> objects, cameraEntries, instanced;
  Matrix4P cameraTransform = MIdentity;
  std::vector<Object *> hud;
  int cloudlets = 0;
};

// A house whose occluder outline is a wall 200 m wide and 30 m high across
// its x axis.
class House : public TestObject {
public:
  using TestObject::TestObject;
  bool GetOccluderGeometry(const Vector3P *&points, int &pointCount, const std::pair<int32_t, int32_t> *&edges,
                           int &edgeCount) const override {
    points = wall, pointCount = 2, edges = &edge, edgeCount = 1;
    return true;
  }
  Vector3P wall[2] = {Vector3P(-100, 30, 0), Vector3P(100, 30, 0)};
  std::pair<int32_t, int32_t> edge{0, 1};
};

class FadingCloudlet : public entitytest::OpenEntity {
public:
  using OpenEntity::OpenEntity;
  void FadeOutWithin(float seconds) override { fade = seconds; }
  float fade = -1;
};

class InputDisplay : public Display {};

// A world whose camera is on a living unit, so that the compass and the
// watch may show.
class CameraOnUnitWorld : public entitytest::WorldDouble {
public:
  AIBrain *GetCameraOnBrain() const override { return unit.GetRef(); }
  Ref<AIBrain> unit = new AIBrain();
};

class PrepareDrawTest : public ::testing::Test {
protected:
  PrepareDrawTest() : _previousWorld(GWorld), _previousScene(GScene), _previousLand(GLandscape) {
    GWorld = &world;
    scene.cameraObject = &camera;
    GScene = &scene;
    Land([](int, int) { return 0.0f; });
    GShadowDistance = 50, GObjectViewDistance = 600, GVisibleDistance = 600;
    Look(Vector3P(400, 2, 50));
  }
  ~PrepareDrawTest() override {
    world.Cloudlets().Clear();
    GWorld = _previousWorld;
    GScene = _previousScene;
    GLandscape = _previousLand;
  }
  void Land(const std::function<float(int, int)> &height) { GLandscape = &terrain.Make(16, 16, 50.0f, height); }
  // The camera at the position looking along +z over the land.
  void Look(const Vector3P &position) {
    camera.SetTransform(Matrix4P(M3Identity, position));
    camera.SetPerspective(0.1f, 900, 1.0f, 0.75f, 50, 50, 900);
    camera.UpdateFrustum(nullptr);
  }
  // A static object of its own model (h: half size) at the centre of
  // square (x, z), standing on the ground.
  template <class T = TestObject> Ref<T> Static(int x, int z, float h = 2, float y = 0) {
    Ref<T> object = new T(objlisttest::Cube("", h), ObjectId::Static(x, z, index++));
    object->SetPosition(Vector3P((float(x) + 0.5f) * 50, y + h, (float(z) + 0.5f) * 50));
    File(object, x, z);
    return object;
  }
  // An entity (non-static) in square (x, z).
  Ref<TestObject> Entity(int x, int z) {
    Ref<TestObject> object = new TestObject(objlisttest::Cube("", 1), ObjectId::Vehicle(index++), Object::TypeVehicle);
    object->SetStatic(false);
    object->SetPosition(Vector3P((float(x) + 0.5f) * 50, 1, (float(z) + 0.5f) * 50));
    File(object, x, z);
    return object;
  }
  void File(Object *object, int x, int z) {
    GLandscape->AddObjectToSquare(object, x, z);
    GLandscape->GetObjectList(x, z)->RecalculateBounds();
  }
  void Prepare(Object *inside = nullptr, bool grow = false, float distance = FLT_MAX) {
    scene.objects.clear(), scene.instanced.clear(), scene.cameraEntries.clear(), scene.hud.clear();
    scene.distances.clear();
    scene.cloudlets = 0;
    world.PrepareDraw(inside, grow, distance);
  }

  terraintest::TerrainLandscapeScope terrain;
  entitytest::EntityLines lines;
  CameraOnUnitWorld world;
  RecordingScene scene;
  Camera camera;
  int index = 0;

private:
  World *_previousWorld;
  AbstractScene *_previousScene;
  Landscape *_previousLand;
};

TEST_F(PrepareDrawTest, TheObjectDistanceFollowsTheViewAndTheNearDetail) {
  Prepare();
  ASSERT_EQ(scene.distances.size(), 1u);
  EXPECT_FLOAT_EQ(scene.distances[0], 600.0f);
  GObjectViewDistance = 120;
  scene.nearDetail = 2;
  Prepare();
  EXPECT_FLOAT_EQ(scene.distances[0], 150.0f) << "raised to n + s";
  scene.nearDetail = 0;
  Prepare();
  EXPECT_FLOAT_EQ(scene.distances[0], 120.0f);
}

TEST_F(PrepareDrawTest, TheLockedRegionGrowsARingAPassUpToTheDistance) {
  Look(Vector3P(425, 2, 425)); // square (8, 8)
  LockedLandRegion &region = world.GetLockedLandRegion();
  struct Case {
    const char *what;
    bool grow;
    LandSquareRect requested;
    float distance;
    LandSquareRect told;
  };
  const LandSquareRect around{6, 11, 6, 11};
  const Case cases[] = {
      {"far enough to grow", true, around, 300, {5, 12, 5, 12}},
      {"not far enough", true, around, 100, around},
      {"the camera's square not requested", true, {0, 3, 0, 3}, 300, {8, 9, 8, 9}},
      {"the frame step", false, around, 300, {0, 16, 0, 16}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    region.SetRect(c.requested);
    const int steps = region.GetSteps();
    Prepare(nullptr, c.grow, c.distance);
    EXPECT_EQ(region.GetRect(), c.told);
    EXPECT_EQ(region.GetSteps(), steps + 1);
  }
  // The growth is cut to the frustum rectangle.
  scene.frustum = GridRect{7, 7, 15, 15};
  region.SetRect(around);
  Prepare(nullptr, true, 300);
  EXPECT_EQ(region.GetRect(), (LandSquareRect{7, 12, 7, 12}));
}

TEST_F(PrepareDrawTest, SquaresBehindARidgeAreDroppedOrKeptForTheirShadows) {
  // A ridge 40 m high along z = 400, 350 m ahead of the camera.
  Land([](int, int z) { return z == 8 ? 40.0f : 0.0f; });
  Ref<TestObject> before = Static(8, 5), behind = Static(8, 11), aside = Static(2, 11);
  struct Case {
    float shadowNear;
    int behindMark;
  };
  // Shadow ranges 250, 400 and 600: the square behind the ridge (525 m
  // away) is dropped in the first two and kept as shadow-only in the last.
  for (const Case &c : {Case{50, 0}, Case{150, 0}, Case{250, AbstractScene::ShadowOnly}}) {
    SCOPED_TRACE(c.shadowNear);
    GShadowDistance = c.shadowNear;
    Prepare();
    EXPECT_NE(scene.Find(before), nullptr);
    EXPECT_TRUE(!scene.Find(before) || scene.Find(before)->mark == AbstractScene::NotShadowOnly);
    const RecordingScene::Entry *entry = scene.Find(behind);
    if (c.behindMark == 0) {
      EXPECT_EQ(entry, nullptr);
      EXPECT_FALSE(scene.IsInstanced(behind));
    } else {
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->mark, c.behindMark);
    }
  }
  // With the horizon tests off nothing is hidden.
  GShadowDistance = 50;
  world._horizonTests = false;
  Prepare();
  EXPECT_TRUE(scene.Find(behind) || scene.IsInstanced(behind));
  EXPECT_TRUE(scene.Find(aside) || scene.IsInstanced(aside));
}

TEST_F(PrepareDrawTest, AHiddenSquareWithinTheShadowRangeIsListedShadowOnly) {
  // A wall 20 m ahead of the camera, in the camera's own line: it hides
  // from the fourth line on.
  Ref<House> house = Static<House>(8, 1);
  house->SetPosition(Vector3P(400, 2, 70));
  Ref<TestObject> seen = Static(8, 3), shaded = Static(8, 4), gone = Static(8, 6);
  Prepare();
  ASSERT_NE(scene.Find(seen), nullptr) << "the line the wall's row does not reach yet";
  EXPECT_EQ(scene.Find(seen)->mark, AbstractScene::NotShadowOnly);
  ASSERT_NE(scene.Find(shaded), nullptr) << "175 m";
  EXPECT_EQ(scene.Find(shaded)->mark, AbstractScene::ShadowOnly);
  EXPECT_EQ(scene.Find(gone), nullptr) << "275 m, beyond the shadow range";
  EXPECT_FALSE(scene.IsInstanced(gone));
}

TEST_F(PrepareDrawTest, EntitiesOfAnOutsideSquareAreStillTaken) {
  Ref<TestObject> car = Entity(8, 3);
  Prepare();
  const RecordingScene::Entry *entry = scene.Find(car);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->clip, 63);
  EXPECT_EQ(entry->mark, AbstractScene::NotShadowOnly);

  // The camera's own object skips the horizon and takes its frame
  // relative to the camera.
  world._cameraToObject = Matrix4P(M3Identity, Vector3P(1, 2, 3));
  Prepare(car);
  EXPECT_EQ(scene.Find(car), nullptr);
  ASSERT_EQ(scene.cameraEntries.size(), 1u);
  EXPECT_EQ(scene.cameraEntries[0].object, car.GetRef());
  EXPECT_EQ(scene.cameraEntries[0].mark, car->GetCameraViewLevel(world.GetCameraTypeBlended()));
  EXPECT_EQ(scene.cameraTransform.Position(), Vector3P(1, 2, 3));
}

TEST_F(PrepareDrawTest, AnUprightHouseOccludesAndALeaningOneDoesNot) {
  struct Case {
    const char *what;
    float lean;
    bool hidden;
  };
  for (const Case &c : {Case{"upright", 0, true}, Case{"leaning 2 degrees", 2, false}}) {
    SCOPED_TRACE(c.what);
    Land([](int, int) { return 0.0f; });
    Ref<House> house = Static<House>(8, 2);
    Matrix4P frame;
    frame.SetRotationZ(c.lean * 3.14159265f / 180);
    frame.SetPosition(house->Position());
    house->SetTransform(frame);
    Ref<TestObject> behind = Static(8, 7, 2);
    Prepare();
    EXPECT_NE(scene.Find(house), nullptr);
    EXPECT_EQ(!scene.Find(behind) && !scene.IsInstanced(behind), c.hidden);
  }
}

TEST_F(PrepareDrawTest, AFarGroupOfSmallObjectsIsDrawnInstanced) {
  Ref<LODShapeWithShadow> bush = objlisttest::Cube("", 1);
  std::vector<Ref<TestObject>> bushes;
  for (int i = 0; i < 3; ++i) {
    bushes.push_back(new TestObject(bush, ObjectId::Static(8, 7, i)));
    bushes.back()->SetPosition(Vector3P(410 + 10 * i, 1, 375));
    File(bushes.back(), 8, 7);
  }
  Ref<TestObject> nearBush = new TestObject(bush, ObjectId::Static(8, 3, 0));
  nearBush->SetPosition(Vector3P(425, 1, 175));
  File(nearBush, 8, 3);
  Prepare();
  ASSERT_EQ(scene.instanced.size(), 1u);
  EXPECT_EQ(scene.instanced[0].mark, 3) << "the whole group";
  for (const auto &b : bushes) EXPECT_EQ(scene.Find(b), nullptr);
  EXPECT_NE(scene.Find(nearBush), nullptr) << "within 200 m";

  // A square whose largest object is too small for its distance is
  // outside; in a square that is seen, a group too small ends the square.
  Ref<TestObject> rock = Static(8, 3, 5);
  scene.sizeLimit = [](float distance) { return distance > 300 ? 1e6f : distance < 200 ? 10.0f : 0.0f; };
  Prepare();
  EXPECT_TRUE(scene.instanced.empty());
  EXPECT_NE(scene.Find(rock), nullptr);
  EXPECT_EQ(scene.Find(nearBush), nullptr);
}

TEST_F(PrepareDrawTest, ObjectsAlwaysConsideredWithinTheViewAreAdded) {
  Ref<TestObject> nearer = new TestObject(objlisttest::Cube("", 1), ObjectId::Static(0, 0, 1));
  Ref<TestObject> farther = new TestObject(objlisttest::Cube("", 1), ObjectId::Static(0, 0, 2));
  nearer->SetPosition(Vector3P(400, 2, 690));
  farther->SetPosition(Vector3P(400, 2, 710));
  GLandscape->AlwaysConsidered().Add(nearer);
  GLandscape->AlwaysConsidered().Add(farther);
  Prepare();
  const RecordingScene::Entry *entry = scene.Find(nearer);
  ASSERT_NE(entry, nullptr) << "640 m";
  EXPECT_EQ(entry->clip, 63);
  EXPECT_EQ(entry->mark, AbstractScene::NotShadowOnly);
  EXPECT_EQ(scene.Find(farther), nullptr) << "660 m";
}

TEST_F(PrepareDrawTest, CloudletsBeyondTheLimitsGoOrFade) {
  Ref<entitytest::TestType> type = new entitytest::TestType();
  struct Case {
    int count, deleted, faded;
    float fade;
  };
  const Case cases[] = {{10150, 150, 1000, 0.4999944f}, {10050, 0, 1050, 0.4999942f}, {8000, 0, 0, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.count);
    world.Cloudlets().Clear();
    std::vector<Ref<FadingCloudlet>> all;
    for (int i = 0; i < c.count; ++i) {
      all.push_back(new FadingCloudlet(nullptr, type));
      world.Cloudlets().Insert(all.back());
    }
    Prepare();
    EXPECT_EQ(world.Cloudlets().Size(), c.count - c.deleted);
    EXPECT_EQ(world.Cloudlets()[0].GetRef(), all[size_t(c.deleted)].GetRef()) << "the oldest go";
    EXPECT_EQ(scene.cloudlets, c.count - c.deleted);
    for (int i = c.deleted; i < c.count; ++i) {
      const bool fades = i - c.deleted < c.faded;
      if (fades) ASSERT_NEAR(all[size_t(i)]->fade, c.fade, 1e-7f) << i;
      else ASSERT_EQ(all[size_t(i)]->fade, -1) << i;
    }
  }
}

TEST_F(PrepareDrawTest, TheCompassAndWatchShowWithUserInput) {
  world._compass = new TestObject(objlisttest::Cube("", 1), ObjectId::Vehicle(90), Object::TypeVehicle);
  world._watch = new TestObject(objlisttest::Cube("", 1), ObjectId::Vehicle(91), Object::TypeVehicle);
  world._showCompass = true;
  world._mainDisplay = new InputDisplay();
  ASSERT_TRUE(world.IsUserInputEnabled());
  Prepare();
  EXPECT_EQ(scene.hud, std::vector<Object *>{world._compass.GetRef()});
  world._showWatch = true;
  Prepare();
  EXPECT_EQ(scene.hud.size(), 2u);
  world._mainDisplay = nullptr;
  Prepare();
  EXPECT_TRUE(scene.hud.empty()) << "without user input";
}

TEST_F(PrepareDrawTest, EverySquareLockIsGivenBackOnEveryPath) {
  // A hidden square, a far instanced group, a small group and an entity.
  Land([](int, int z) { return z == 8 ? 40.0f : 0.0f; });
  Static(8, 11);
  for (int i = 0; i < 2; ++i) {
    Ref<TestObject> bush = new TestObject(objlisttest::Cube("bush", 1), ObjectId::Static(3, 7, i));
    bush->SetPosition(Vector3P(160 + 10 * i, 1, 375));
    File(bush, 3, 7);
  }
  Static(8, 4, 0.1f);
  Entity(9, 3);
  scene.sizeLimit = [](float distance) { return distance < 250 && distance > 150 ? 1.0f : 0.0f; };
  Prepare();
  EXPECT_EQ(world.GetPreparationLocksHeld(), 0);
  ASSERT_FALSE(scene.objects.empty());
  ASSERT_FALSE(scene.instanced.empty());
  for (const auto &e : scene.objects) EXPECT_GT(e.locks, 0) << "held while the walk runs";
  Prepare(nullptr, true, 300);
  EXPECT_EQ(world.GetPreparationLocksHeld(), 0);
}

} // namespace worldpreparedrawtest
