// The model preview: the first and later previews of plain models, the
// vehicle preview mission, buffers and files that hold no model, the
// preview animation and the custom skeleton, the animation sources, and the
// keys of the previewed object and of the viewer camera.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Animation/animation.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/viewer.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"
#include "tests/lib/Shape/shapeFixtures.hpp"
#include "tests/support/rtmWriter.hpp"

namespace worldviewertest {

using entitytest::TestType;

// A world that records the landscapes it is asked to switch to.
class ViewerWorld : public World {
public:
  // Does not call the base, so a switch is only noted and no landscape is loaded. A null name is
  // stored as an empty string, because std::string cannot be built from null.
  void SwitchLandscape(const RString &name) override { switches.push_back(name.Data() ? name.Data() : ""); }
  std::vector<std::string> switches;
};

// A plain model: one level, or two when it names a vehicle class.
std::string ModelBytes(const char *viewClass = nullptr, int faces = 4) {
  // The face count lets a test make models whose bytes differ, so a later preview is not a copy of
  // the first.
  Ref<LODShape> model = shapetest::MakeModel(viewClass ? std::vector<shapetest::LevelSpec>{{1, faces}, {2, faces}}
                                                       : std::vector<shapetest::LevelSpec>{{1, faces}});
  // The class name is put on the first level only.
  if (viewClass) model->LevelShape(0)->SetNamedProperty(".viewclass", viewClass);
  return shapetest::Save(*model);
}

// An animation of a source over a value range, addressed as the kind says
// (0 clamp, 1 loop, 2 mirror); it moves nothing.
class RangeAnimation : public AnimationType {
public:
  // The one name serves as both the animation's name and its source, which is how several
  // animations can share the source "gear".
  RangeAnimation(const char *source, float minValue, float maxValue, AnimSourceAddress address = AnimAddressClamp) {
    _name = RStringB(source);
    _source = RStringB(source);
    _minValue = minValue;
    _maxValue = maxValue;
    _sourceAddress = address;
  }
  void InitLevel(LODShape *, int) override {}
  double GetMemoryUsed() const override { return 0; }
  int GetBone(int) const override { return -1; }
  // The identity matrix, together with no bone for any level, keeps the shape still. Only the
  // value range and the address kind matter to the tests.
  void GetMatrix(Matrix4P &out, int, float) const override { out = MIdentity; }
  void SerializeBinLevel(SerializeBinStream &, int) override {}
  int GetAnimType() const override { return IdDirect; }
  void Mirror(LODShape *) override {}

protected:
  void SerializeBinValues(SerializeBinStream &) override {}
};

// A source that keeps the value set on it.
class ValueSource : public AnimationSource {
public:
  explicit ValueSource(const char *name) : AnimationSource(RStringB(name)) {}
  float GetPhase(const Object *) const override { return value; }
  void SetPhase(Object *, float phase) override { value = phase; }
  // The tests set phases of 0.5, so -100 marks a source that was never written.
  float value = -100;
};

// Runs each test with its own world and landscape behind the global pointers, and puts the
// previous ones back afterwards.
class WorldViewerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Both world classes are needed: Intro is the world loaded when the tool supplies none, and
    // DefaultWorld serves names without a class. TankFixture is the vehicle class that the mission
    // test names in its model.
    const std::string text = worldtest::WorldConfigText({{"DefaultWorld", {}}, {"Intro", {}}}, "sea_*") +
                             "class CfgVehicles { class All {}; class TankFixture { simulation = \"tank\"; "
                             "scope = 2; model = \"\"; displayName = \"Tank\"; reversed = 1; }; };\n";
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
    // 16 times 64 is 1024, and half of that, 512, is the X and Z where the tests expect the
    // previewed object.
    ASSERT_TRUE(land.SetDimensions(16, 16, 16, 16, 64));
    // With a world supplied, the preview switches to no landscape. One test turns this off to see
    // the intro world requested.
    land.SetWorldSupplied(true);
    previousLandscape = GLandscape;
    // Set before the world is made, so anything that looks up the landscape during construction
    // finds this one.
    GLandscape = &land;
    world = std::make_unique<ViewerWorld>();
    previousWorld = GWorld;
    GWorld = world.get();
    world->SetInGameUI(new InGameUI());
    GInput().ClearKeys();
  }
  void TearDown() override {
    GInput().ClearKeys();
    GInput().objectViewerMouse = GInput().cameraViewerMouse = false;
    // The world is destroyed while both globals still point at this test's objects; only then are
    // the earlier ones restored.
    world.reset();
    GWorld = previousWorld;
    GLandscape = previousLandscape;
    // The bank's bound classes go before the configuration does.
    VehicleTypes().Clear();
    Pars().Clear();
  }

  bool Preview(const std::string &bytes, const char *name = "model.p3d") {
    return world->ViewerLoadModelFromMemory(bytes.data(), bytes.size(), name);
  }
  // Finds entities by their dynamic type among the world's vehicles. The pointers are borrowed: a
  // later preview replaces the object, so the list has to be fetched again.
  template <class T> std::vector<T *> Listed() {
    std::vector<T *> found;
    world->ForEachVehicle([&](Object *entity) {
      if (auto *typed = dynamic_cast<T *>(entity)) found.push_back(typed);
    });
    return found;
  }
  // Null stands for a variable that is not there, so a comparison with an expected object fails
  // cleanly.
  Object *Variable(const char *name) {
    GameValue value;
    if (!world->GetMissionNamespace()->VarGet(name, value)) return nullptr;
    return GetValueObject(value);
  }
  static void ExpectNear(const Vector3P &got, const Vector3P &want) {
    EXPECT_NEAR(got.X(), want.X(), 1e-5f);
    EXPECT_NEAR(got.Y(), want.Y(), 1e-5f);
    EXPECT_NEAR(got.Z(), want.Z(), 1e-5f);
  }

  banktest::FrameLines lines;
  // Has to stand above the landscape, whose initializer reads GEngine.
  banktest::DummyEngineScope engine;
  Landscape land{GEngine, nullptr, true};
  std::unique_ptr<ViewerWorld> world;
  World *previousWorld = nullptr;
  Landscape *previousLandscape = nullptr;
};

TEST_F(WorldViewerTest, TheFirstPreviewPlacesTheObjectAndItsCamera) {
  ASSERT_TRUE(Preview(ModelBytes()));
  const auto objects = Listed<ObjectViewer>();
  const auto cameras = Listed<CameraViewer>();
  ASSERT_EQ(objects.size(), 1u);
  ASSERT_EQ(cameras.size(), 1u);
  ExpectNear(objects[0]->Position(), Vector3P(512, 50, 512));
  // The camera starts 10 m behind the object along Z, at the same height: 512 - 10 = 502.
  ExpectNear(cameras[0]->Position(), Vector3P(512, 50, 502));
  EXPECT_EQ(cameras[0]->GetTarget(), objects[0]);
  EXPECT_EQ(Variable(ViewerObjectVariable), objects[0]);
  EXPECT_EQ(Variable(ViewerCursorVariable), cameras[0]);
  EXPECT_EQ(world->GetCameraOn(), cameras[0]);
  EXPECT_EQ(world->GetCameraType(), 0);
  EXPECT_TRUE(land.IsViewerMode());
  EXPECT_TRUE(world->switches.empty());
}

TEST_F(WorldViewerTest, WithoutAWorldOfTheToolThePreviewLoadsTheIntroWorld) {
  // The only difference from the first preview is this flag, so the request for Intro comes from
  // it.
  land.SetWorldSupplied(false);
  ASSERT_TRUE(Preview(ModelBytes()));
  EXPECT_EQ(world->switches, std::vector<std::string>{"Intro"});
}

TEST_F(WorldViewerTest, ALaterModelTakesTheOldObjectsPlace) {
  ASSERT_TRUE(Preview(ModelBytes()));
  ObjectViewer *first = Listed<ObjectViewer>()[0];
  CameraViewer *camera = Listed<CameraViewer>()[0];
  // The turn of 0.7 makes sure the new object takes over the old transform; an object placed
  // afresh would look straight along Z.
  Matrix4P turned = first->GetTransform();
  Matrix3P orientation;
  orientation.SetRotationY(0.7f);
  turned.SetOrientation(orientation);
  first->SetTransform(turned);
  // Moved away from its starting place, so that a camera placed anew would be noticed.
  camera->SetPosition(Vector3P(400, 60, 450));

  // The camera is on the viewer camera: it stays and watches the new object.
  ASSERT_TRUE(Preview(ModelBytes(nullptr, 6), "second.p3d"));
  auto objects = Listed<ObjectViewer>();
  ASSERT_EQ(objects.size(), 1u);
  ObjectViewer *second = objects[0];
  // Only the address is compared here; the first object has been replaced and is not read.
  EXPECT_NE(second, first);
  ExpectNear(second->Transform().Direction(), turned.Direction());
  ExpectNear(second->Position(), turned.Position());
  EXPECT_EQ(world->GetCameraOn(), camera);
  ExpectNear(camera->Position(), Vector3P(400, 60, 450));
  EXPECT_EQ(camera->GetTarget(), second);
  EXPECT_EQ(Variable(ViewerObjectVariable), second);

  // The camera is on the object: it goes onto the new one.
  world->SetCameraOnObject(second);
  ASSERT_TRUE(Preview(ModelBytes(), "third.p3d"));
  objects = Listed<ObjectViewer>();
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_NE(objects[0], second);
  EXPECT_EQ(world->GetCameraOn(), objects[0]);
  EXPECT_EQ(Variable(ViewerCursorVariable), objects[0]);
  EXPECT_EQ(world->GetCameraType(), 0);
}

// The load still returns true, because the model itself was good. The old object and camera are
// already gone by the time the class turns out to be unknown, so nothing is left on show and no
// mission starts.
TEST_F(WorldViewerTest, AVehicleClassTheConfigurationLacksEndsAfterTheReset) {
  ASSERT_TRUE(Preview(ModelBytes()));
  const int mode = world->GetMode();
  ASSERT_TRUE(Preview(ModelBytes("MissingFixture"), "missing.p3d"));
  EXPECT_TRUE(Listed<ObjectViewer>().empty());
  EXPECT_TRUE(Listed<CameraViewer>().empty());
  EXPECT_EQ(world->GetMode(), mode);
  EXPECT_FALSE(lines.Has(WorldSource::ViewerPreviewMessage));
}

TEST_F(WorldViewerTest, AKnownVehicleClassBuildsThePreviewMission) {
  // Everything is first set to something other than what the mission should leave, so each check
  // below proves a change.
  world->SetMode(World::GModeIntro);
  world->_enableRadio = world->_enableSentences = false;
  GPlayerSide = 4;
  // Creates the program's bank before the preview. Without this call, the check below could not
  // tell it from one the mission made.
  VehicleTypes();
  ASSERT_TRUE(Preview(ModelBytes("TankFixture"), "tank.p3d"));
  // The mission's own bank of types is gone; the program's is still there.
  EXPECT_NE(VehicleTypesIfAlive(), nullptr);
  EXPECT_TRUE(lines.Has(WorldSource::ViewerPreviewMessage));
  EXPECT_EQ(world->GetMode(), World::GModeArcade);
  EXPECT_TRUE(world->_enableRadio);
  EXPECT_TRUE(world->_enableSentences);
  EXPECT_EQ(GPlayerSide, 1);
  // The mission holds a single group with a single unit: the previewed vehicle, on side 1 and at
  // the same spot as a plain model.
  ASSERT_EQ(world->GetPreviewTemplate().groups.Size(), 1);
  ASSERT_EQ(world->GetPreviewTemplate().groups[0].units.Size(), 1);
  const ArcadeUnit &previewed = world->GetPreviewTemplate().groups[0].units[0];
  EXPECT_EQ(previewed.vehicle, RString("TankFixture"));
  EXPECT_EQ(previewed.side, 1);
  ExpectNear(previewed.position, Vector3P(512, 50, 512));
  ASSERT_NE(world->GetCenter(1), nullptr);
  EXPECT_EQ(world->GetCenter(1)->GetTemplateStarts(), 1);
  // All four centres exist and had their sensors set up exactly once, though the only unit belongs
  // to side 1.
  for (int side = 0; side < 4; ++side) {
    ASSERT_NE(world->GetCenter(side), nullptr) << side;
    EXPECT_EQ(world->GetCenter(side)->GetSensorInits(), 1) << side;
  }
  // The side is a global that the fixture's TearDown does not restore.
  GPlayerSide = 4;
}

TEST_F(WorldViewerTest, ABufferWithoutAModelLeavesThePreviewAsItWas) {
  ASSERT_TRUE(Preview(ModelBytes()));
  ObjectViewer *object = Listed<ObjectViewer>()[0];
  CameraViewer *camera = Listed<CameraViewer>()[0];
  // A good model of 8 faces, cut short below. The cases thus cover an empty buffer, text that
  // never was a model, and data that starts well and then breaks off.
  const std::string whole = ModelBytes(nullptr, 8);
  const std::vector<std::string> broken = {std::string(), "not a model at all", whole.substr(0, whole.size() / 2),
                                           whole.substr(0, 12)};
  for (const std::string &bytes : broken) {
    SCOPED_TRACE(bytes.size());
    EXPECT_FALSE(world->ViewerLoadModelFromMemory(bytes.data(), bytes.size(), "broken.p3d"));
    // The very same object and camera must still be there. A broken buffer therefore has to be
    // found out before the old preview is removed.
    EXPECT_EQ(Listed<ObjectViewer>(), std::vector<ObjectViewer *>{object});
    EXPECT_EQ(Listed<CameraViewer>(), std::vector<CameraViewer *>{camera});
    EXPECT_EQ(world->GetCameraOn(), camera);
    EXPECT_EQ(camera->GetTarget(), object);
    EXPECT_EQ(Variable(ViewerObjectVariable), object);
  }
}

TEST_F(WorldViewerTest, AFileThatCannotBeReadIsReportedAndNothingIsPreviewed) {
  EXPECT_FALSE(world->ViewerLoadModel("absent.p3d"));
  EXPECT_TRUE(lines.Has("Cannot load model absent.p3d"));
  EXPECT_TRUE(Listed<ObjectViewer>().empty());
  // The failed load must not have switched the landscape to viewer mode either.
  EXPECT_FALSE(land.IsViewerMode());

  const std::string bytes = ModelBytes();
  // Written to the engine fixture's directory, where the viewer finds it by its bare name. The
  // check makes sure the file was really written.
  ASSERT_TRUE(engine.dir.Write("present.p3d", bytes).size() > 0);
  EXPECT_TRUE(world->ViewerLoadModel("present.p3d"));
  ASSERT_EQ(Listed<ObjectViewer>().size(), 1u);
  EXPECT_STREQ(Listed<ObjectViewer>()[0]->GetShape()->GetName(), "present.p3d");
}

TEST_F(WorldViewerTest, ThePhaseOfAStoppedAnimationIsRead) {
  // Three answers are told apart: 0 with nothing previewed, -1 while the animation runs, and the
  // phase itself once it is stopped.
  EXPECT_EQ(world->ViewerGetAnimationPhase(), 0.0f);
  ASSERT_TRUE(Preview(ModelBytes()));
  ObjectViewer *object = Listed<ObjectViewer>()[0];
  EXPECT_EQ(world->ViewerGetAnimationPhase(), -1.0f);
  world->ViewerSetAnimationPhase(0.3f);
  // Setting a phase also stops the animation; otherwise the next read would give -1 again.
  EXPECT_EQ(object->_animSpeed, 0.0f);
  EXPECT_FLOAT_EQ(world->ViewerGetAnimationPhase(), 0.3f);

  object->_animPhase = 0.9f;
  object->_animSpeed = 0.5f;
  object->Simulate(0.4f, 0);
  // 0.9 + 0.5 * 0.4 is 1.1, which wraps round to 0.1 and does not stop at 1.
  EXPECT_NEAR(object->_animPhase, 0.1f, 1e-5f);
}

TEST_F(WorldViewerTest, AModelWithoutSkeletonIsLoadedAgainWithTheAnimationsBones) {
  testsupport::RtmFile file;
  file.boneNames = {"hip", "knee"};
  // Two phases in which both bones move by 1 along Z. The bone order in the file is the order
  // expected in the skeleton below.
  file.phases = {{0, {testsupport::RtmAt("hip", 0, 0, 0), testsupport::RtmAt("knee", 0, 1, 0)}},
                 {1, {testsupport::RtmAt("hip", 0, 0, 1), testsupport::RtmAt("knee", 0, 1, 1)}}};
  engine.dir.Write("walk.rtm", testsupport::WriteRtm(file));
  engine.dir.Write("plain.p3d", ModelBytes());
  // Loaded from a file, because the model is read again by its name. The next test shows what
  // happens when that name leads to no file.
  ASSERT_TRUE(world->ViewerLoadModel("plain.p3d"));
  ObjectViewer *first = Listed<ObjectViewer>()[0];
  world->ViewerSetAnimation("walk.rtm");
  const auto objects = Listed<ObjectViewer>();
  ASSERT_EQ(objects.size(), 1u);
  // The first call replaces the object by one whose model has the bones.
  EXPECT_NE(objects[0], first);
  Skeleton *skeleton = objects[0]->GetShape()->_skeleton;
  ASSERT_NE(skeleton, nullptr);
  EXPECT_EQ(std::string(skeleton->GetName().Data()), ViewerCustomSkeletonName);
  ASSERT_EQ(skeleton->NBones(), 2);
  EXPECT_EQ(std::string(skeleton->GetBone(0).Data()), "hip");
  EXPECT_EQ(std::string(skeleton->GetBone(1).Data()), "knee");
  EXPECT_EQ(skeleton->GetSource(), nullptr);

  // The model has its skeleton now: the animation is taken for it; an
  // empty name drops it.
  world->ViewerSetAnimation("walk.rtm");
  // The pointer from before the second call is still used: with the skeleton in place the
  // animation is attached and the object is not loaded again.
  ASSERT_NE(objects[0]->GetAnimation(), nullptr);
  EXPECT_EQ(objects[0]->GetAnimation()->GetSkeleton(), skeleton);
  world->ViewerSetAnimation("");
  EXPECT_EQ(objects[0]->GetAnimation(), nullptr);
}

TEST_F(WorldViewerTest, AModelFromMemoryWhoseNameNamesNoFileKeepsItsPreview) {
  testsupport::RtmFile file;
  file.boneNames = {"hip"};
  file.phases = {{0, {testsupport::RtmAt("hip", 0, 0, 0)}}};
  engine.dir.Write("walk.rtm", testsupport::WriteRtm(file));
  // The model lives only in the buffer, so reading it again under this name has to fail.
  ASSERT_TRUE(Preview(ModelBytes(), "inMemoryOnly"));
  ObjectViewer *object = Listed<ObjectViewer>()[0];
  world->ViewerSetAnimation("walk.rtm");
  EXPECT_TRUE(lines.Has("Cannot load model inMemoryOnly"));
  // The failure is reported, and the old object stays listed and stays in its variable.
  EXPECT_EQ(Listed<ObjectViewer>(), std::vector<ObjectViewer *>{object});
  EXPECT_EQ(Variable(ViewerObjectVariable), object);
}

TEST_F(WorldViewerTest, ASourceValueGivesTheRangeOfItsAnimations) {
  struct Case {
    const char *name;
    AnimSourceAddress secondKind;
    float lowest, highest;
  };
  // For clamped animations the ranges are joined: 0..1 and -1..0.5 give -1..1. One looping or
  // mirrored animation opens the range to all floats. The name is matched without regard to case,
  // and an unknown one answers 0..1.
  const Case cases[] = {
      {"gear", AnimAddressClamp, -1.0f, 1.0f},
      {"GEAR", AnimAddressLoop, -3.4028235e38f, 3.4028235e38f},
      {"gear", AnimAddressMirror, -3.4028235e38f, 3.4028235e38f},
      {"unknown", AnimAddressClamp, 0.0f, 1.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<TestType> type = new TestType();
    type->AddAnimation(new RangeAnimation("gear", 0, 1));
    type->AddAnimation(new RangeAnimation("gear", -1, 0.5f, c.secondKind));
    // Belongs to another source; if it were counted, the range would widen to -5..5.
    type->AddAnimation(new RangeAnimation("door", -5, 5));
    ValueSource *gear = new ValueSource("gear");
    type->AddSource(gear);
    type->AddSource(new ValueSource("gear"));
    type->AddSource(new ValueSource("door"));
    Ref<ObjectViewer> object = new ObjectViewer(nullptr, type, CreateObjectId());
    // The call takes its object from the world's camera, so the object has to carry the camera
    // first.
    world->SetCameraOnObject(object);
    // No case expects 7, so a bound that is left unwritten is noticed.
    float lowest = 7, highest = 7;
    world->ViewerSetSourceValue(c.name, 0.5f, lowest, highest);
    EXPECT_EQ(lowest, c.lowest);
    EXPECT_EQ(highest, c.highest);
    // The value is written only when the name matches a source; otherwise it keeps its starting
    // -100.
    EXPECT_EQ(gear->value, std::string(c.name) == "unknown" ? -100.0f : 0.5f);
    // Taken off before the object's reference ends with this pass of the loop.
    world->SetCameraOnObject(nullptr);
  }
}

TEST_F(WorldViewerTest, TheSourceNamesAreTheNonEmptyOnes) {
  Ref<TestType> type = new TestType();
  type->AddSource(new ValueSource("gear"));
  type->AddSource(new ValueSource(""));
  type->AddSource(new ValueSource("door"));
  Ref<ObjectViewer> object = new ObjectViewer(nullptr, type, CreateObjectId());
  AutoArray<RString> names;
  world->ViewerGetSourceNames(names);
  // With no viewer object under the camera the list stays empty, though the type exists and has
  // sources.
  EXPECT_EQ(names.Size(), 0);
  world->SetCameraOnObject(object);
  world->ViewerGetSourceNames(names);
  // The unnamed source is skipped and the others keep the order in which they were added.
  ASSERT_EQ(names.Size(), 2);
  EXPECT_EQ(names[0], RString("gear"));
  EXPECT_EQ(names[1], RString("door"));
  world->SetCameraOnObject(nullptr);
}

// ---- the world viewer ----

TEST_F(WorldViewerTest, TheWorldViewerPreviewsAModelStartPathAndLoadsNoWorld) {
  engine.dir.Write("box.p3d", ModelBytes());
  // The start path is global. It is emptied right after the call, so a later InitViewer does not
  // open the same file again.
  SetStartPath("box.p3d");
  Ref<TestType> type = new TestType();
  Ref<Entity> cursor = new entitytest::OpenEntity(nullptr, type, CreateObjectId());
  world->InitViewer(&land, cursor);
  SetStartPath(RString());
  EXPECT_TRUE(world->switches.empty());
  ASSERT_EQ(Listed<ObjectViewer>().size(), 1u);
  // For a model the cursor variable names the viewer camera made by the preview, and the cursor
  // passed in is left alone.
  EXPECT_EQ(Variable(ViewerCursorVariable), Listed<CameraViewer>()[0]) << "the cursor is not placed";
}

TEST_F(WorldViewerTest, TheWorldViewerLoadsAWorldFileAndPlacesItsCursor) {
  // The content does not matter: the recording world only notes the switch and never reads the
  // file.
  engine.dir.Write("worlds/island.wrp", "any");
  engine.dir.Write("scripts/editor.zxs", "exit\n");
  SetStartPath("worlds\\island.wrp");
  Ref<TestType> type = new TestType();
  Ref<Entity> cursor = new entitytest::OpenEntity(nullptr, type, CreateObjectId());
  world->InitViewer(&land, cursor);
  SetStartPath(RString());
  // The folder and the extension are cut off the start path, also when it is written with a
  // backslash.
  EXPECT_EQ(world->switches, std::vector<std::string>{"island"});
  ExpectNear(cursor->Position(), Vector3P(2525, 5, 2925));
  EXPECT_EQ(world->GetCameraOn(), cursor);
  EXPECT_EQ(Variable(ViewerCursorVariable), cursor);
  // Scripts may read the cursor but not assign another object to it.
  EXPECT_TRUE(GlobalGameState().IsReadOnly(ViewerCursorVariable, world->GetMissionNamespace()));
  // The one running script comes from the editor script written above.
  ASSERT_EQ(world->GetScriptCount(), 1);
  ASSERT_NE(world->GetScript(0), nullptr);
}

TEST_F(WorldViewerTest, TheWorldViewersLandscapeTakesItsWorldsClassOrTheDefault) {
  // The two classes differ in this one value, so the number read back tells which class was used.
  const std::string text = worldtest::WorldConfigText(
      {{"DefaultWorld", {{"minTreesInForestSquare", "3"}}}, {"Intro", {{"minTreesInForestSquare", "5"}}}}, "sea_*");
  Pars().Clear();
  ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
  struct Case {
    const char *world;
    int trees;
  };
  // The configuration has no class called Elsewhere, so it falls back to the 3 of DefaultWorld.
  for (const Case &c : {Case{"Intro", 5}, Case{"Elsewhere", 3}}) {
    SCOPED_TRACE(c.world);
    world->SetCurrentWorldName(c.world);
    // No cursor is passed here; the landscape is set up all the same.
    world->InitViewer(&land, nullptr);
    EXPECT_EQ(GLandscape, &land);
    EXPECT_EQ(land.GetMinTreesInForestSquare(), c.trees);
  }
}

// ---- the keys ----

class ViewerKeysTest : public WorldViewerTest {
protected:
  // Replaces whatever was held before. The keys stay down over any number of Simulate calls until
  // the next Hold or ClearKeys.
  void Hold(std::initializer_list<int32_t> keys) {
    GInput().ClearKeys();
    for (int32_t key : keys) GInput().FeedKey(key, 1);
  }
  // The sign is turned so that a turn towards negative X counts as positive: the direction
  // (-0.199, 0, 0.980) gives 0.2.
  static float Heading(const Object &object) {
    const Vector3P d = object.Transform().Direction();
    return -std::atan2(d.X(), d.Z());
  }
  // Positive means the direction points below the horizon.
  static float Pitch(const Object &object) {
    const Vector3P d = object.Transform().Direction();
    return -std::atan2(d.Y(), std::sqrt(d.X() * d.X() + d.Z() * d.Z()));
  }
  Ref<ObjectViewer> MakeObject() {
    Ref<ObjectViewer> object = new ObjectViewer(nullptr, type, CreateObjectId());
    object->SetTransform(MIdentity);
    // Stopped at first, so that the animation speed changes only through the keys under test.
    object->_animSpeed = 0;
    return object;
  }
  Ref<TestType> type = new TestType();
};

TEST_F(ViewerKeysTest, TheNumpadTurnsThePreviewedObject) {
  Ref<ObjectViewer> object = MakeObject();
  Hold({ViewerKeys::Numpad4});
  object->Simulate(0.1f, 0);
  // 0.1 s turns the object by 0.2, so the key turns it at 2 radians a second.
  EXPECT_NEAR(Heading(*object), 0.2f, 1e-5f);
  ExpectNear(object->Transform().Direction(), Vector3P(-0.1986693f, 0, 0.9800666f));

  object = MakeObject();
  Hold({ViewerKeys::Numpad4, ViewerKeys::CtrlRight});
  object->Simulate(0.1f, 0);
  // Ctrl slows the same turn to a tenth.
  EXPECT_NEAR(Heading(*object), 0.02f, 1e-5f);

  object = MakeObject();
  Hold({ViewerKeys::Numpad8});
  // 100 steps of 0.2 would make 20 radians, so the pitch is certain to reach its limit.
  for (int i = 0; i < 100; ++i) object->Simulate(0.1f, 0);
  EXPECT_NEAR(Pitch(*object), ObjectViewer::MaxPitch, 1e-5f);
  Hold({ViewerKeys::Numpad2});
  object->Simulate(0.1f, 0);
  // One step back shows at once. The limit holds the pitch itself, so no surplus has to be worked
  // off first.
  EXPECT_NEAR(Pitch(*object), ObjectViewer::MaxPitch - 0.2f, 1e-5f);

  // Adds a heading to the pitch that is still there, so that the next key has both to reset.
  Hold({ViewerKeys::Numpad4});
  object->Simulate(0.1f, 0);
  Hold({ViewerKeys::Numpad5});
  object->Simulate(0.1f, 0);
  EXPECT_NEAR(Heading(*object), 0.0f, 1e-6f);
  EXPECT_NEAR(Pitch(*object), 0.0f, 1e-6f);
}

TEST_F(ViewerKeysTest, TheMouseTurnsTheObjectOnlyWithItsSwitch) {
  Ref<ObjectViewer> object = MakeObject();
  GInput().FeedActionValue(UATervMoveRight, 1);
  object->Simulate(0.1f, 0);
  // The action is already fed, but without the switch it has no effect. The same value then turns
  // the object in the next step.
  EXPECT_NEAR(Heading(*object), 0.0f, 1e-6f);
  GInput().objectViewerMouse = true;
  object->Simulate(0.1f, 0);
  EXPECT_NEAR(Heading(*object), 0.06f, 1e-5f);
}

TEST_F(ViewerKeysTest, TheBracketsChangeTheAnimationSpeed) {
  struct Case {
    float speed;
    std::initializer_list<int32_t> keys;
    float seconds, want;
  };
  // A second of the right bracket doubles the speed and a second of the left halves it, within
  // 0.001 and 10: 8 * 4 is 32 and stops at 10. A stopped animation cannot be doubled, so either
  // key starts it at 0.5, while both together leave it stopped. Ctrl slows the change to a tenth,
  // so 10 s double the speed only once.
  const Case cases[] = {
      {0.5f, {ViewerKeys::BracketRight}, 1, 1.0f},
      {0.5f, {ViewerKeys::BracketLeft}, 1, 0.25f},
      {8.0f, {ViewerKeys::BracketRight}, 2, 10.0f},
      {0.002f, {ViewerKeys::BracketLeft}, 2, 0.001f},
      {0.0f, {ViewerKeys::BracketLeft}, 1, 0.5f},
      {0.0f, {ViewerKeys::BracketRight}, 1, 0.5f},
      {0.0f, {ViewerKeys::BracketLeft, ViewerKeys::BracketRight}, 1, 0.0f},
      {0.5f, {ViewerKeys::BracketRight, ViewerKeys::CtrlLeft}, 10, 1.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.speed);
    Ref<ObjectViewer> object = MakeObject();
    object->_animSpeed = c.speed;
    Hold(c.keys);
    object->Simulate(c.seconds, 0);
    // The tolerance grows with the expected speed, so large values are not held to an absolute
    // 1e-5.
    EXPECT_NEAR(object->_animSpeed, c.want, 1e-5f * std::max(1.0f, c.want));
  }
}

TEST_F(ViewerKeysTest, TheViewerCameraMovesTurnsAndZooms) {
  struct Case {
    const char *what;
    std::initializer_list<int32_t> keys;
    Vector3P position, direction;
  };
  // Each row lasts 0.5 s from the origin looking along Z: W covers 1 m, which is 2 m/s, and E
  // covers 4 m, which is 8 m/s. D turns by 1 radian towards positive X without moving. Ctrl cuts
  // the step to a tenth.
  const Case cases[] = {
      {"W", {ViewerKeys::W}, {0, 0, 1}, {0, 0, 1}},
      {"E", {ViewerKeys::E}, {0, 0, 4}, {0, 0, 1}},
      {"S", {ViewerKeys::S}, {0, 0, -1}, {0, 0, 1}},
      {"Up", {ViewerKeys::Up}, {0, 2, 0}, {0, 0, 1}},
      {"Q", {ViewerKeys::Q}, {0, 1, 0}, {0, 0, 1}},
      {"Right", {ViewerKeys::Right}, {2, 0, 0}, {0, 0, 1}},
      {"X", {ViewerKeys::X}, {-1, 0, 0}, {0, 0, 1}},
      {"D", {ViewerKeys::D}, {0, 0, 0}, {std::sin(1.0f), 0, std::cos(1.0f)}},
      {"W with Ctrl", {ViewerKeys::W, ViewerKeys::CtrlLeft}, {0, 0, 0.1f}, {0, 0, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<CameraViewer> camera = new CameraViewer(nullptr, type, CreateObjectId{-1, ObjectId()});
    camera->SetTransform(MIdentity);
    Hold(c.keys);
    camera->Simulate(0.5f, 0);
    ExpectNear(camera->Position(), c.position);
    ExpectNear(camera->Transform().Direction(), c.direction);
  }
}

TEST_F(ViewerKeysTest, NumpadFiveTakesTheCameraBehindItsTarget) {
  Ref<ObjectViewer> object = MakeObject();
  Matrix4P frame = MIdentity;
  frame.SetPosition(Vector3P(512, 50, 512));
  object->SetTransform(frame);
  Ref<CameraViewer> camera = new CameraViewer(nullptr, type, CreateObjectId{-1, ObjectId()});
  Matrix3P turned;
  // An arbitrary turn, place and zoom, so that each of them has to be reset by the key.
  turned.SetRotationY(1.2f);
  frame.SetOrientation(turned);
  frame.SetPosition(Vector3P(1, 2, 3));
  camera->SetTransform(frame);
  camera->SetTarget(object);
  camera->_zoom = 1.7f;
  Hold({ViewerKeys::Numpad5});
  camera->Simulate(0.5f, 0);
  // The camera lands 10 m behind the target along the target's own direction, the same place the
  // first preview gives it.
  ExpectNear(camera->Position(), Vector3P(512, 50, 502));
  ExpectNear(camera->Transform().Direction(), Vector3P(0, 0, 1));
  ExpectNear(camera->Transform().DirectionUp(), Vector3P(0, 1, 0));
  EXPECT_EQ(camera->_zoom, 1.0f);
}

TEST_F(ViewerKeysTest, TheZoomFollowsItsActionsWithinTheLimits) {
  // The type decides the zoom limits; type 0 allows 0.01 to 2, as in the limits test below.
  world->SetCameraType(0);
  Ref<CameraViewer> camera = new CameraViewer(nullptr, type, CreateObjectId{-1, ObjectId()});
  GInput().FeedActionValue(UATervZoomOut, 1);
  camera->Simulate(1.0f, 0);
  // One second adds 0.9. Two more would pass 2, so the zoom stops exactly there.
  EXPECT_NEAR(camera->_zoom, 1.9f, 1e-5f);
  camera->Simulate(2.0f, 0);
  EXPECT_EQ(camera->_zoom, 2.0f);
  // Zooming out has to end before zooming in is fed, or both actions would act at once.
  GInput().ClearKeys();
  GInput().FeedActionValue(UATervZoomIn, 1);
  camera->Simulate(10.0f, 0);
  EXPECT_EQ(camera->_zoom, 0.01f);
}

TEST_F(ViewerKeysTest, TheCameraLimitsKeepTheDiveAndTheFieldOfView) {
  struct Case {
    int type;
    float dive, fov;
    float wantDive, wantFov;
  };
  // Type 0 holds the dive within 0.3 pi either way, about 0.942, and the field of view between
  // 0.01 and 2. Type 2 cuts the field of view at 0.85 and type 3 at 1.5, while type 1 leaves 1.2
  // as it is.
  const Case cases[] = {
      {0, 1.5f, 3.0f, 0.9424778f, 2.0f},   {0, -2.0f, 0.001f, -0.9424778f, 0.01f},
      {0, 0.3f, 1.2f, 0.3f, 1.2f},         {2, 0.0f, 1.2f, 0.0f, 0.85f},
      {1, 0.0f, 1.2f, 0.0f, 1.2f},         {3, 0.0f, 2.0f, 0.0f, 1.5f},
  };
  Ref<CameraViewer> camera = new CameraViewer(nullptr, type, CreateObjectId{-1, ObjectId()});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    // Set anew in each case, because LimitView changes all three in place. A heading of 7 lies
    // beyond a full turn and comes back as 7 - 2 pi, about 0.717.
    float heading = 7.0f, dive = c.dive, fov = c.fov;
    camera->LimitView(c.type, heading, dive, fov);
    EXPECT_NEAR(heading, 7.0f - 2 * 3.14159265f, 1e-5f);
    EXPECT_FLOAT_EQ(dive, c.wantDive);
    EXPECT_FLOAT_EQ(fov, c.wantFov);
  }
}

} // namespace worldviewertest
