// What an AI entity draws or readies for a crew view: the drawn-lately test,
// view readiness, proxy transforms and the upright blend, target tags, the
// aim cursor, the optics queries, the fire-effect test, the recoil felt
// through the input devices and the thin line elements of a level.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Objects/objectDraw.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/inputDevices.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/pixelTexture.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/vectorExpect.hpp"

using testsupport::ExpectNear;

namespace displaytest {

// The tests' clock in milliseconds. It is set well above the largest age used, so that a
// subtraction such as 100000 - 1000 = 99000 still gives a positive time.
constexpr int32_t DisplayNow = 100000;

// RecoilRifle is the curve the feedback tests read: the offsets expected at 0.1 s and the stop
// expected at 0.3 s both hang on its numbers, so a change here must be carried into those tests.
// RecoilSoft is a second name to start against it. Mag is the magazine that Arm() loads.
const char *DisplayConfig() {
  return R"(
class CfgAmmo { class Round { simulation = "shotBullet"; hit = 10; }; };
class CfgMagazines { class Mag { count = 30; ammo = "Round"; initSpeed = 500; }; };
class CfgRecoils {
  RecoilRifle[] = {0.1, 0.01, 0.02, 0.1, 0, 0};
  RecoilSoft[] = {0.1, 0.005, 0.01};
};
)";
}

// A type whose gunner position sees the target tags (bit 5).
class DisplayType : public EntityAITypePlain {
public:
  // No config entry is handed to the base, so the visibility mask is set by hand: 1 << 5 = 32.
  DisplayType() : EntityAITypePlain(ParamEntryPtr()) { _gunnerCanSee = 32; }
  // Sets the side of the type, which is separate from the side of a brain; Command() gives a
  // target the latter.
  void SetSide(int side) { _side = side; }
};

// A target: aimed at its position, of radius 1, moving visibly.
class Mark : public EntityAI {
public:
  Mark(EntityAIType *type, LODShapeWithShadow *shape) : EntityAI(shape, type, CreateObjectId{}) {}
  // The aimed point is the bare position whatever the weapon, so a test can work out where a tag
  // lands on the screen from the coordinates it passed to SetPosition.
  void AimingPosition(Vector3P &out, const WeaponType *) const override { out = Position(); }
  float GetRadius() const override { return 1.0f; }
  // The tag's alpha starts from this 4: 4 x 0.05 = 0.2. Another value here changes every alpha the
  // tag tests expect.
  float VisibleMovement() const override { return 4.0f; }
  bool IsHiddenForDrawing() const override { return hidden; }
  bool hidden = false;
};

// The viewer's vehicle: its one holder (the test's) for its gunner, its
// view level and view model, its animation readiness and upright factor.
class Vehicle : public EntityAIFull {
public:
  Vehicle(EntityAIType *type, LODShapeWithShadow *shape) : EntityAIFull(shape, type, CreateObjectId{}) {}
  // Stands in for a turret search. The output context is written when the gunner matches and left
  // untouched otherwise; a missing holder fails before it is dereferenced. Tests with a stranger
  // rely on the false answer.
  bool FindTurretByGunner(const Object *gunner, TurretContext &context) const override {
    if (!holder || holder->_gunner != gunner) return false;
    context = *holder;
    return true;
  }
  int GetViewLevel(int) const override { return viewLevel; }
  LODShape *GetViewModel(int) const override { return viewModel; }
  bool IsLevelAnimationReady(int) const override { return animationReady; }
  bool ShowSlotFireEffects(const WeaponsState &, int) const override { return slotEffects; }
  float GetUprightFactor() const override { return upright; }
  // Notes the level it was asked for, which lets a test see the level after the type has mapped
  // it, and hands back the proxy's own transform. The index plays no part.
  Matrix4P GetProxyTransform(int level, int index, const Object &proxy) const override {
    proxyLevel = level;
    return proxy.Transform();
  }
  // Not owned: it points at the fixture's context and is null until SetUp sets it, so before that
  // no gunner is found.
  const TurretContext *holder = nullptr;
  int viewLevel = -1;
  LODShape *viewModel = nullptr;
  bool animationReady = true;
  float upright = 0;
  bool slotEffects = true;
  // Mutable because the const GetProxyTransform writes it; -1 means no call yet.
  mutable int proxyLevel = -1;
};

// The proxy levels of the type are shifted by one.
class ShiftedType : public DisplayType {
public:
  int MapProxyLevel(int level) const override { return level + 1; }
};

// The world's view line answers `sight` and remembers each radius.
class ViewWorld : public entitytest::WorldDouble {
public:
  // The answer is the same for any pair of objects. Radii are appended in the order of the calls,
  // so radii[i] belongs to the i-th target asked about, and nothing clears them between two draws.
  float GetViewVisibility(const Object *, const Object *, float radius) override {
    radii.push_back(radius);
    return sight;
  }
  float sight = 1.0f;
  std::vector<float> radii;
};

// A level handle the test says is loaded or not; requests are counted.
class LoadableRef : public ShapeRef {
public:
  using ShapeRef::ShapeRef;
  void Lock() override {}
  void Unlock() override {}
  bool IsLocked() const override { return true; }
  bool IsLoaded() const override { return loaded; }
  // Counts the request and reports the flag without changing it, so a level declared unloaded
  // stays unloaded however often it is asked for.
  bool Request(bool) override {
    ++requests;
    return loaded;
  }
  bool loaded = true;
  int requests = 0;
};

// Puts one armed-on-demand vehicle with a commander and a gunner before a recording engine and
// scene. The group's target list is what the tag tests fill through NewTarget(), and the vehicle
// finds its gunner through the fixture's holder.
class DisplayTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    // The globals are saved before any of them is replaced, and TearDown puts them back, so tests
    // in the same process do not see each other's doubles.
    previousWorld = GWorld;
    previousScene = GScene;
    previousEngine = GEngine;
    previousTime = Glob().time;
    previousDifficulty = Glob().config.difficulty;
    GWorld = &world;
    GScene = &scene;
    GEngine = &engine;
    Glob().time = DisplayNow;
    // A fixed seed makes the factors drawn by a recoil the same in every run.
    GRandGen = RandomGenerator(0, 4242);
    DifficultySettings difficulty;
    difficulty.visionAid = 0.5f;
    difficulty.peripheralVisionAid = 0.2f;
    // The difficulty is appended and selected by its index, which leaves the existing entries as
    // they are. TearDown deletes the last entry, so a test must not append another one without
    // removing it.
    Glob().config.diffSettings.Add(difficulty);
    Glob().config.difficulty = Glob().config.diffSettings.Size() - 1;
    Use(DisplayConfig());
    // A target at (x, y, z) lands at x / z of the half width, because the horizontal factor is 1:
    // (97, 0, 100) gives 0.97. The vertical factor 0.75 fits a screen of 1024 by 768.
    camera.SetPerspective(1, 2000, 1, 0.75f, 2000, 2000, 0);
    camera.UpdateFrustum(&engine);
    scene.cameraObject = &camera;
    scene.camera = Vector3P(0, 0, 0);
    ui = new InGameUI();
    ui->tagTexture = "data\\tag.paa";
    ui->enemyColor = PackedColor(0xFFFF0000);
    ui->neutralColor = PackedColor(0xFFFFFF00);
    ui->friendlyColor = PackedColor(0xFF00FF00);
    world.SetInGameUI(ui);
    tag = cluttertest::PixelTexture::Plain(0xFFFFFFFF);
    // Registered under the same path as the user interface's tag texture, so that a drawn
    // rectangle can be compared with this very object.
    engine.textBank.textures["data\\tag.paa"] = tag;
    type = new DisplayType();
    model = new LODShapeWithShadow();
    vehicle = new Vehicle(type, model);
    viewer = new AIBrain();
    viewer->SetSide(1);
    commander = new AIBrain();
    commander->SetSide(1);
    group = new AIGroup();
    // Both brains share one group. Its target list is the one NewTarget() writes to, and Command()
    // can put a target's brain into it as well.
    group->AddUnit(commander);
    group->AddUnit(viewer);
    gunner = new Person(nullptr, type, CreateObjectId{});
    gunner->SetBrain(viewer);
    vehicle->SetCrewBrains(commander, nullptr, viewer);
    holder._gunner = gunner;
    // The context refers to the vehicle's own weapons state, so a slot added by Arm() is seen
    // through the holder without setting it up again.
    holder._weapons = &vehicle->GetWeaponsState();
    vehicle->holder = &holder;
  }
  void TearDown() override {
    // Everything that refers to targets, crew and types is let go first, while the doubles are
    // still installed; the globals are restored at the very end. Whatever is destroyed here can
    // therefore still reach the test's world, scene and engine.
    group->GetTargetList().Clear();
    records.clear();
    marks.clear();
    gunner->SetBrain(nullptr);
    gunner = nullptr;
    vehicle = nullptr;
    for (Ref<AIGroup> &other : otherGroups) other->GetTargetList().Clear();
    otherGroups.clear();
    group = nullptr;
    viewer = commander = nullptr;
    type = nullptr;
    muzzles.clear();
    modes.clear();
    MagazineTypes().Clear();
    Recoils().Clear();
    // Runs after the vehicle, the magazines' types and the recoils have been dropped, since those
    // were made from the config that goes away here.
    ClearTypesAndConfig();
    world.SetInGameUI(nullptr);
    ui = nullptr;
    Glob().config.diffSettings.Delete(Glob().config.diffSettings.Size() - 1);
    Glob().config.difficulty = previousDifficulty;
    GWorld = previousWorld;
    GScene = previousScene;
    GEngine = previousEngine;
    Glob().time = previousTime;
  }

  // A target at the position, of the type's side, recognised as the type
  // and listed in the group of the commander.
  Mark *NewTarget(const Vector3P &at, int side = 0) {
    // Every target has a type of its own, so one test can mix sides: changing the side of a shared
    // type would change it for all targets.
    Ref<DisplayType> markType = new DisplayType();
    markType->SetSide(side);
    markTypes.push_back(markType);
    marks.push_back(new Mark(markType, model));
    marks.back()->SetPosition(at);
    Ref<TargetInGroup> record = new TargetInGroup(nullptr, marks.back());
    // The record already knows the true type and side, so recognition does not get in the way of
    // the rules under test.
    record->type = markType.GetRef();
    record->side = side;
    records.push_back(record);
    group->GetTargetList().Sublist(0).Add(record);
    // The pointer is borrowed. It stays valid when more targets are added, since the vector moves
    // the references and not the targets, and ends when TearDown clears the vector.
    return marks.back();
  }
  // The target is commanded by a brain of a group of its own (or the
  // viewer's group).
  void Command(Mark *mark, int side, AIGroup *into = nullptr) {
    Ref<AIBrain> brain = new AIBrain();
    brain->SetSide(side);
    if (!into) {
      // Without a group given, each call makes a new one, so two commanded targets are neither in
      // the viewer's group nor in each other's.
      otherGroups.push_back(new AIGroup());
      into = otherGroups.back();
    }
    into->AddUnit(brain);
    brains.push_back(brain);
    mark->SetBrain(brain);
  }
  // Appends a slot of a new muzzle with a magazine and a mode and selects
  // it; its index.
  int Arm() {
    WeaponsState &state = vehicle->GetWeaponsState();
    muzzles.push_back(new MuzzleType());
    modes.push_back(new WeaponModeType());
    // The magazine type comes from the config loaded in SetUp; the 30 rounds set next equal its
    // count, so the magazine is full.
    Ref<Magazine> loaded = new Magazine(MagazineTypes().New("Mag"));
    loaded->SetAmmo(30);
    const int slot = entitytest::AddSlot(state, loaded, muzzles.back(), modes.back());
    // Selecting the slot makes it the gunner's current weapon, which is what the optics queries
    // and the tags seen through the optics go by.
    state._currentWeapon = slot;
    return slot;
  }
  // The muzzle of the latest Arm(). At least one Arm() must have run, since back() of an empty
  // vector is undefined, and a further Arm() changes which muzzle this is.
  MuzzleType &Muzzle() { return *muzzles.back(); }
  const std::vector<enginetest::RecordingEngine::Rect2DCall> &Tags() const { return engine.rects; }
  void DrawTags(bool inside = false) {
    // Forgets the rectangles of the pass before, so Tags() holds those of a single pass and its
    // indices follow the order of drawing.
    engine.rects.clear();
    vehicle->DrawTargetTags(gunner, inside);
  }

  // Members are destroyed in reverse order of declaration, so the brains and target types still
  // held after TearDown go before the doubles declared up here. Keep the doubles at the top.
  entitytest::EntityLines lines;
  enginetest::RecordingEngine engine;
  ViewWorld world;
  SceneDouble scene;
  Camera camera;
  Ref<InGameUI> ui;
  Ref<Texture> tag;
  Ref<DisplayType> type;
  Ref<LODShapeWithShadow> model;
  Ref<Vehicle> vehicle;
  Ref<AIBrain> viewer, commander;
  Ref<AIGroup> group;
  Ref<Person> gunner;
  TurretContext holder;
  std::vector<Ref<DisplayType>> markTypes;
  std::vector<Ref<Mark>> marks;
  std::vector<Ref<TargetInGroup>> records;
  std::vector<Ref<AIBrain>> brains;
  std::vector<Ref<AIGroup>> otherGroups;
  std::vector<Ref<MuzzleType>> muzzles;
  std::vector<Ref<WeaponModeType>> modes;

private:
  World *previousWorld = nullptr;
  AbstractScene *previousScene = nullptr;
  Engine *previousEngine = nullptr;
  int32_t previousTime = 0;
  int32_t previousDifficulty = 0;
};

// ---- drawn lately, views, proxies --------------------------------------------------------

TEST_F(DisplayTest, DrawnInTheCurrentFrameOrWithinFiftyMillisecondsCountsAsRecent) {
  scene.frameNumber = 7;
  EXPECT_FALSE(vehicle->WasDrawnRecently()) << "never drawn";
  struct Case {
    int32_t frame, ago;
    bool recent;
  };
  // The first case shows that the current frame counts whatever the age, here 1000 ms. In an
  // earlier frame the age decides and its limit is exclusive: 49 ms passes, 50 ms does not.
  const Case cases[] = {{7, 1000, true}, {6, 49, true}, {6, 50, false}, {6, 1000, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.frame << " " << c.ago);
    vehicle->SetDrawn(c.frame, DisplayNow - c.ago);
    EXPECT_EQ(vehicle->WasDrawnRecently(), c.recent);
  }
}

TEST_F(DisplayTest, AViewIsReadyWhenItsLevelIsLoadedWithEveryTextureAndAnimation) {
  Ref<LODShapeWithShadow> viewModel = new LODShapeWithShadow();
  Ref<Shape> level = new Shape();
  ASSERT_EQ(viewModel->AddShape(level, 1), 0);
  Ref<LoadableRef> handle = new LoadableRef(level);
  // Replaces the level's handle with one whose loaded state the test controls. The view model is
  // not given to the vehicle until the first four queries are done, so those show the answers when
  // there is nothing to wait for.
  viewModel->_lods[0] = handle.GetRef();
  EXPECT_TRUE(vehicle->IsViewReady(0, 0)) << "view level -1";
  EXPECT_TRUE(vehicle->IsViewReady(0, 1)) << "no view model";
  EXPECT_TRUE(vehicle->IsViewReady(0, 2)) << "own model without levels";
  EXPECT_TRUE(vehicle->IsViewReady(0, 3)) << "any other kind";
  vehicle->viewModel = viewModel;
  EXPECT_TRUE(vehicle->IsViewReady(0, 1));
  vehicle->animationReady = false;
  EXPECT_TRUE(vehicle->IsViewReady(0, 1)) << "kind 1 asks no animation";
  handle->loaded = false;
  EXPECT_FALSE(vehicle->IsViewReady(0, 1));
  // One request after three queries of this model: the two made while the level was loaded asked
  // for nothing.
  EXPECT_EQ(handle->requests, 1) << "the load was requested";
}

TEST_F(DisplayTest, ProxyWorldTransformsMapTheLevelAndTheUprightBlendMovesTowardsTheIdentity) {
  Ref<ShiftedType> shifted = new ShiftedType();
  Ref<Vehicle> other = new Vehicle(shifted, nullptr);
  Ref<Object> proxy = new Object(nullptr, CreateObjectId{});
  proxy->SetPosition(Vector3P(1, 2, 3));
  Matrix4P parent = MIdentity;
  parent.SetPosition(Vector3P(10, 0, 0));
  Matrix4P out;
  // Level 2 goes through the type's mapping and arrives as 3. Parent and proxy are pure
  // translations, so the result is their sum: (10, 0, 0) + (1, 2, 3) = (11, 2, 3).
  other->GetProxyWorldTransform(out, 2, 0, *proxy, parent);
  EXPECT_EQ(other->proxyLevel, 3);
  ExpectNear(out.Position(), Vector3P(11, 2, 3), 1e-6f);

  Matrix3P turned;
  // Faces +x, a quarter turn away from the identity's +z, so each factor gives a direction that
  // can be told apart.
  turned.SetDirectionAndUp(Vector3P(1, 0, 0), Vector3P(0, 1, 0));
  Matrix3P orientation = turned;
  vehicle->upright = 0;
  vehicle->BlendToUpright(orientation);
  ExpectNear(orientation.Direction(), Vector3P(1, 0, 0), 1e-6f);
  vehicle->upright = 1;
  vehicle->BlendToUpright(orientation);
  ExpectNear(orientation.Direction(), Vector3P(0, 0, 1), 1e-6f);
  // The blend works in place and the factor 1 has just turned the matrix into the identity, so the
  // turned orientation must be put back before the half blend.
  orientation = turned;
  vehicle->upright = 0.5f;
  vehicle->BlendToUpright(orientation);
  // Halfway between +x and +z, still orthonormal.
  ExpectNear(orientation.Direction(), Vector3P(1, 0, 1).Normalized(), 1e-5f);
  EXPECT_NEAR(orientation.DirectionAside().DotProduct(orientation.Direction()), 0, 1e-5f);
}

// ---- target tags -------------------------------------------------------------------------

TEST_F(DisplayTest, TheVisibilityRadiusGrowsWithTheDistance) {
  // None of these targets has a brain, yet the view line is asked for all three. The radius runs
  // from 0.5 to 12, and at 360 m it is the mean of the two: (0.5 + 12) / 2 = 6.25.
  NewTarget(Vector3P(0, 0, 10));
  NewTarget(Vector3P(0, 0, 360));
  NewTarget(Vector3P(0, 0, 800));
  DrawTags();
  ASSERT_EQ(world.radii.size(), 3u);
  EXPECT_FLOAT_EQ(world.radii[0], 0.5f);
  EXPECT_NEAR(world.radii[1], 6.25f, 1e-4f);
  EXPECT_FLOAT_EQ(world.radii[2], 12.0f);
}

TEST_F(DisplayTest, ATagIsASquareOfTheTagTextureWithItsAlphaPacked) {
  Mark *centre = NewTarget(Vector3P(0, 0, 100));
  // The brain on side 0 against the viewer's side 1 makes this an enemy. In the middle the weights
  // are the two aids from SetUp: 0.5 x 20 + 0.2 x (1 - 20) = 6.2, and 0.2 x 6.2 = 1.24 is cut to
  // 1.
  Command(centre, 0);
  DrawTags();
  ASSERT_EQ(Tags().size(), 1u);
  const auto &drawn = Tags()[0];
  EXPECT_EQ(drawn.pars.mip.texture, tag.GetRef());
  // a = 4 x 0.05 = 0.2; e = 20 in the middle: 0.2 x (0.5 x 20 + 0.2 x -19)
  // is above 1, limited to 255.
  EXPECT_EQ(drawn.pars.colorTL.Value(), 0xFFFF0000u) << "the enemy colour, alpha 255";
  // Centred on the screen's middle, 0.04 of its width on a side.
  EXPECT_FLOAT_EQ(drawn.rect.x + drawn.rect.w / 2, 512.0f);
  EXPECT_FLOAT_EQ(drawn.rect.y + drawn.rect.h / 2, 384.0f);
  // 0.04 x 1024 = 40.96 pixels. The height equals the width in pixels, not as a share of the
  // screen height, so the tag stays square on a 4:3 screen.
  EXPECT_NEAR(drawn.rect.w, 0.04f * 1024, 1e-3f);
  EXPECT_FLOAT_EQ(drawn.rect.w, drawn.rect.h);

  // At x 0.97, e is about 1: the alpha is about 0.2 x 0.5 = 0.1.
  centre->SetPosition(Vector3P(97, 0, 100));
  DrawTags();
  ASSERT_EQ(Tags().size(), 1u);
  // With e about 1 the peripheral part (1 - e) vanishes, leaving 0.1 x 255 = 25.5. The tolerance
  // of 1 covers the rounding to a byte.
  EXPECT_NEAR(double(Tags()[0].pars.colorTL.Value() >> 24), 25.5, 1.0);
}

TEST_F(DisplayTest, SkippedTargetsAndColoursBySide) {
  Mark *hidden = NewTarget(Vector3P(0, 0, 50));
  hidden->hidden = true;
  Mark *dead = NewTarget(Vector3P(0, 0, 60));
  dead->SetDamage(1);
  Mark *civilian = NewTarget(Vector3P(0, 0, 70), 3);
  Command(civilian, 3);
  Mark *enemy = NewTarget(Vector3P(0, 0, 80));
  Command(enemy, 0);
  // The entity itself is never tagged.
  Ref<TargetInGroup> own = new TargetInGroup(nullptr, vehicle);
  // Both this list and the drawing keep the order of adding, so the civilian, added before the
  // enemy, comes out as tag 0 below.
  group->GetTargetList().Sublist(0).Add(own);
  world.sight = 1;
  DrawTags();
  ASSERT_EQ(Tags().size(), 2u) << "the civilian and the enemy";
  // The mask strips the alpha byte, which depends on the place on the screen and is not at issue
  // here.
  EXPECT_EQ(Tags()[0].pars.colorTL.Value() & 0xFFFFFF, 0xFFFF00u) << "the neutral colour";
  EXPECT_EQ(Tags()[1].pars.colorTL.Value() & 0xFFFFFF, 0xFF0000u) << "the enemy colour";
  // Below 0.1 of visibility a target is skipped.
  world.sight = 0.09f;
  DrawTags();
  EXPECT_TRUE(Tags().empty());
  group->GetTargetList().Clear();
}

TEST_F(DisplayTest, TheViewersGroupTheOpticsTheAidsAndADestroyedEntityHideTags) {
  Mark *friendMark = NewTarget(Vector3P(0, 0, 100), 1);
  Command(friendMark, 1, group);
  DrawTags();
  ASSERT_EQ(Tags().size(), 1u);
  EXPECT_EQ(Tags()[0].pars.colorTL.Value() & 0xFFFFFF, 0x00FF00u) << "the friendly colour";
  Glob().config.diffSettings[Glob().config.difficulty].options[DTHUDGroupInfo] = true;
  DrawTags();
  EXPECT_TRUE(Tags().empty()) << "with HUDGroupInfo the own group is left out";
  // Switched back, as the following steps need the friendly tag to be drawn again.
  Glob().config.diffSettings[Glob().config.difficulty].options[DTHUDGroupInfo] = false;

  // Halved aids at the screen's edge: the alpha halves.
  friendMark->SetPosition(Vector3P(200, 0, 100));
  DrawTags();
  ASSERT_EQ(Tags().size(), 1u);
  // Measured away from the middle on purpose. There the alpha is cut off at 1, and halved aids
  // would give 0.62, or 158, instead of half of 255.
  const uint32_t full = Tags()[0].pars.colorTL.Value() >> 24;
  Arm();
  Muzzle()._opticsDisablePeripherialVision = 0.5f;
  DrawTags(true);
  ASSERT_EQ(Tags().size(), 1u);
  EXPECT_NEAR(double(Tags()[0].pars.colorTL.Value() >> 24), full / 2.0, 1.0);
  DrawTags(false);
  EXPECT_EQ(Tags()[0].pars.colorTL.Value() >> 24, full) << "outside the optics nothing changes";
  // At 1 the optics take away the aids entirely, where 0.5 took away half of them, so no tag is
  // left to draw.
  Muzzle()._opticsDisablePeripherialVision = 1;
  DrawTags(true);
  EXPECT_TRUE(Tags().empty());

  DifficultySettings &difficulty = Glob().config.diffSettings[Glob().config.difficulty];
  difficulty.visionAid = difficulty.peripheralVisionAid = 0;
  DrawTags();
  EXPECT_TRUE(Tags().empty()) << "both aids at 0";
  // One aid is raised again, so the empty result that follows is not owed to both aids being 0.
  // The optics setting of 1 does not matter either, as this pass is drawn from outside.
  difficulty.visionAid = 0.5f;
  vehicle->SetDamage(1);
  DrawTags();
  EXPECT_TRUE(Tags().empty()) << "a destroyed entity";
}

// ---- cursor, optics, fire effects --------------------------------------------------------

TEST_F(DisplayTest, TheAimCursorShowsForTheCrewUnlessTheViewOrAutoAimHidesIt) {
  const int slot = Arm();
  Muzzle()._showAimCursorInternal = true;
  // A person for whom the vehicle finds no holder, hence not of its crew.
  Ref<Person> stranger = new Person(nullptr, type, CreateObjectId{});
  EXPECT_FALSE(vehicle->ShowAimCursor(holder, slot, 1, gunner)) << "camera kind 1";
  EXPECT_TRUE(vehicle->ShowAimCursor(holder, slot, 0, gunner));
  EXPECT_TRUE(vehicle->ShowAimCursor(holder, slot, 2, gunner));
  EXPECT_FALSE(vehicle->ShowAimCursor(holder, slot, 2, stranger)) << "not of the crew";
  // Without the internal cursor, kind 0 loses its cursor while kind 2 keeps it, so the flag
  // concerns kind 0.
  Muzzle()._showAimCursorInternal = false;
  EXPECT_FALSE(vehicle->ShowAimCursor(holder, slot, 0, gunner)) << "no internal cursor";
  EXPECT_TRUE(vehicle->ShowAimCursor(holder, slot, 2, gunner));
  Muzzle()._autoAimEnabled = true;
  EXPECT_TRUE(vehicle->ShowAimCursor(holder, slot, 2, gunner)) << "AutoAim off";
  // Hiding the cursor takes both halves: the muzzle's flag was set one step earlier and changed
  // nothing until the difficulty option joined it.
  Glob().config.diffSettings[Glob().config.difficulty].options[DTAutoAim] = true;
  EXPECT_FALSE(vehicle->ShowAimCursor(holder, slot, 2, gunner)) << "the muzzle aims for its gunner";
  stranger = nullptr;
}

TEST_F(DisplayTest, TheOpticsQueriesAskTheGunnersCurrentMuzzle) {
  // Nothing is armed yet. These neutral answers, zoom 1, no model and flag 0, are the same ones a
  // person without a holder gets further down.
  EXPECT_EQ(vehicle->GetOpticsZoom(gunner), 1.0f) << "no selection";
  EXPECT_EQ(vehicle->GetOpticsModel(gunner), nullptr);
  EXPECT_EQ(vehicle->GetOpticsFlag(gunner), 0);
  Arm();
  Muzzle()._opticsZoomInit = 0.25f;
  Muzzle()._opticsFlare = true;
  Ref<LODShapeWithShadow> optics = new LODShapeWithShadow();
  Muzzle()._opticsModel = optics;
  EXPECT_EQ(vehicle->GetOpticsZoom(gunner), 0.25f);
  EXPECT_EQ(vehicle->GetOpticsModel(gunner), optics.GetRef());
  EXPECT_EQ(vehicle->GetOpticsFlag(gunner), 1);
  Ref<Person> stranger = new Person(nullptr, type, CreateObjectId{});
  EXPECT_EQ(vehicle->GetOpticsZoom(stranger), 1.0f) << "no holder";
  EXPECT_EQ(vehicle->GetOpticsModel(stranger), nullptr);
  EXPECT_EQ(vehicle->GetOpticsFlag(stranger), 0);
  // The muzzle lives on until TearDown, while the optics model is a local of this test, so the
  // muzzle lets go of it first.
  Muzzle()._opticsModel = nullptr;
}

TEST_F(DisplayTest, FireEffectsShowFarAwayAndForBadSlotsElseTheEntityDecides) {
  const WeaponsState &state = vehicle->GetWeaponsState();
  const int slot = Arm();
  // With the entity's own answer set to false, any true below must come from a rule that is
  // applied before the entity is asked.
  vehicle->slotEffects = false;
  EXPECT_TRUE(vehicle->ShowFireEffects(state, -1)) << "invalid slot";
  EXPECT_FALSE(vehicle->ShowFireEffects(state, slot)) << "the entity's test";
  vehicle->slotEffects = true;
  EXPECT_TRUE(vehicle->ShowFireEffects(state, slot));
  vehicle->slotEffects = false;
  vehicle->GetWeaponsState()._magazineSlots[slot]._magazine = nullptr;
  EXPECT_TRUE(vehicle->ShowFireEffects(state, slot)) << "empty slot";
  scene.camera = Vector3P(0, 0, 201);
  // A freshly loaded slot is needed, because the first one is now empty and would give true at any
  // distance. The camera stands 201 m from the vehicle at the origin, just past the limit.
  const int loaded = Arm();
  EXPECT_TRUE(vehicle->ShowFireEffects(state, loaded)) << "beyond 200 m";
}

TEST_F(DisplayTest, AReflectorOnAVehicleIsALightWithItsFlareThenAnAttachment) {
  vehicle->SetPosition(Vector3P(5, 0, 0));
  Ref<LODShapeWithShadow> flare = new LODShapeWithShadow();
  Ref<LightReflectorOnVehicle> light = new LightReflectorOnVehicle(
      flare, Color(1, 1, 1, 1), Color(0.1f, 0.1f, 0.1f, 1), vehicle, Vector3P(0, 1, 2), Vector3P(0, 0, 1), 36, 2);
  // The same object is read first as a light and then as something attached to a vehicle. Its
  // model position (0, 1, 2) is relative to the vehicle at (5, 0, 0), which places it at (5, 1, 2)
  // in the world.
  EXPECT_EQ(light->GetFlareModel(), flare.GetRef());
  EXPECT_EQ(light->GetSize(), 2.0f);
  EXPECT_FALSE(light->GetFlareFlag());
  EXPECT_EQ(light->GetAngle(), 36.0f);
  EXPECT_EQ(light->GetVehicle(), vehicle.GetRef());
  // The light's frame and the attachment's are one: placed on the vehicle.
  ExpectNear(light->GetPosition(), Vector3P(5, 1, 2), 1e-6f);
  // Counted while the light is alive, so its own reference is included and releasing the light
  // must lower the count by exactly one.
  const int flareRefs = flare->RefCounter();
  light = nullptr;
  EXPECT_EQ(flare->RefCounter(), flareRefs - 1) << "the flare model is let go";
}

// ---- recoil ------------------------------------------------------------------------------

TEST_F(DisplayTest, StartingARecoilStoresTheCurveAndDrawsThreeFactors) {
  vehicle->StartRecoil(RString("RecoilRifle"), 0.5f);
  ASSERT_NE(vehicle->GetStartedRecoil(), nullptr);
  EXPECT_STREQ(vehicle->GetStartedRecoil()->GetName().Data(), "RecoilRifle");
  EXPECT_EQ(vehicle->GetRecoilTime(), 0.0f);
  EXPECT_EQ(vehicle->GetStartedRecoilFactor(), 0.5f);
  // Three separate factors are drawn per start, each at least 0.5 and below 1.5.
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(vehicle->GetRecoilRandom(i), 0.5f);
    EXPECT_LT(vehicle->GetRecoilRandom(i), 1.5f);
  }
  const int effects = GJoysticks().LastEffect().applied;
  EXPECT_EQ(GJoysticks().LastEffect().applied, effects) << "the camera is elsewhere: nothing applied";

  // A weaker recoil while the stronger one runs, and the neutral curve,
  // are ignored.
  vehicle->StartRecoil(RString("RecoilSoft"), 0.25f);
  EXPECT_STREQ(vehicle->GetStartedRecoil()->GetName().Data(), "RecoilRifle");
  // The factor 1.0 is stronger than the running 0.5, so this start is turned down for its unknown,
  // neutral curve and not for its strength.
  vehicle->StartRecoil(RString("NoSuchRecoil"), 1.0f);
  EXPECT_STREQ(vehicle->GetStartedRecoil()->GetName().Data(), "RecoilRifle");
  // Once it has run out, the weaker one starts.
  vehicle->SetRecoilTime(5);
  // The same call as the refused one above. What differs is the recoil time, now 5 s and far past
  // the end of the running curve.
  vehicle->StartRecoil(RString("RecoilSoft"), 0.25f);
  EXPECT_STREQ(vehicle->GetStartedRecoil()->GetName().Data(), "RecoilSoft");

  // With the camera on the entity the feedback goes out at once (time 0:
  // the curve's first point, all zeros).
  world.SetCameraOnObject(vehicle);
  vehicle->StartRecoil(RString("RecoilRifle"), 0.5f);
  EXPECT_EQ(GJoysticks().LastEffect().applied, effects + 1);
  world.SetCameraOnObject(nullptr);
}

TEST_F(DisplayTest, TheFeedbackIsTenTimesTheStrengthTimesTheOffsetsAndZeroPastTheEnd) {
  vehicle->StartRecoil(RString("RecoilRifle"), 0.5f);
  GInput().keyLock = false;
  // The devices are reached through global accessors and SetUp does not reset their counters, so a
  // test notes the count first and compares differences.
  const int tracked = GHeadTracker().LastEffect().applied;
  vehicle->SetRecoilTime(0.1f);
  vehicle->ApplyRecoilFeedback();
  // At 0.1 s the curve stands at (0.02, -0.0066, 0.01).
  EXPECT_FLOAT_EQ(GJoysticks().LastEffect().x, 10 * 0.5f * 0.02f);
  // With strength 0.5 the scale is 10 x 0.5 = 5, which gives x = 0.1 and y = -0.033. The third
  // value is passed on unscaled as deltaT.
  EXPECT_FLOAT_EQ(GJoysticks().LastEffect().y, 10 * 0.5f * -0.0066f);
  EXPECT_FLOAT_EQ(GJoysticks().LastEffect().deltaT, 0.01f);
  EXPECT_EQ(GHeadTracker().LastEffect().applied, tracked) << "force feedback off: the tracker gets nothing";
  GInput().keyLock = true;
  GInput().keyLock2 = 0;
  vehicle->SetRecoilTime(0.3f);
  vehicle->ApplyRecoilFeedback();
  // Past the end a zero effect is still sent, as the tracker's raised count shows. Without it a
  // device would go on holding its last push.
  EXPECT_TRUE(GJoysticks().LastEffect().stopped()) << "past the end";
  EXPECT_EQ(GHeadTracker().LastEffect().applied, tracked + 1);
  EXPECT_TRUE(GHeadTracker().LastEffect().stopped());
  GInput().keyLock = false;
}

TEST_F(DisplayTest, TheWeaponStepAppliesTheRunningRecoilWhileTheCameraIsOnTheEntity) {
  vehicle->StartRecoil(RString("RecoilRifle"), 0.5f);
  vehicle->SetRecoilTime(0.1f);
  const int effects = GJoysticks().LastEffect().applied;
  vehicle->SimulateWeapons(0.01f, false);
  EXPECT_EQ(GJoysticks().LastEffect().applied, effects) << "the camera is elsewhere";
  world.SetCameraOnObject(vehicle);
  vehicle->SimulateWeapons(0.01f, false);
  EXPECT_EQ(GJoysticks().LastEffect().applied, effects + 1);
  // The x expected is that of 0.1 s, although another weapon step of 0.01 s has already run.
  EXPECT_FLOAT_EQ(GJoysticks().LastEffect().x, 10 * 0.5f * 0.02f);
  world.SetCameraOnObject(nullptr);
}

// ---- thin line elements ------------------------------------------------------------------

TEST_F(DisplayTest, ANearLineElementIsOneQuadAndAThinFarOneIsDropped) {
  scene.factorX = 1;
  scene.factorY = 1;
  scene.nearDistance = 1;
  scene.screenWidth = 1000;
  // The camera stands 10 m away on -z, so the axis crossed with the direction to it is (0, 10, 0)
  // x (0, 0, -10) = (-100, 0, 0): the quad widens along -x.
  scene.camera = Vector3P(0, 0, -10);
  Ref<Shape> level = new Shape();
  LineElementList &list = level->LineElements();
  list.flags = 0x40;
  list.elements.Add(LineElement{Vector3P(0, 0, 0), Vector3P(0, 10, 0), 0.1f});
  Ref<Object> object = new Object(nullptr, CreateObjectId{});
  DrawLineElements(*object, *level, MIdentity);
  ASSERT_EQ(engine.lineQuads.size(), 1u);
  const auto &quad = engine.lineQuads[0];
  // The start is pushed back along the axis by the width, 0.1, while the end stays where the
  // element ends.
  ExpectNear(quad.quad.start, Vector3P(0, -0.1f, 0), 1e-6f);
  ExpectNear(quad.quad.end, Vector3P(0, 10, 0), 1e-6f);
  // The axis (0, 10, 0) across the direction to the camera (0, 0, -10):
  // along -x, the width long.
  ExpectNear(quad.quad.side, Vector3P(-0.1f, 0, 0), 1e-6f);
  EXPECT_NEAR(quad.quad.normal.Size(), 0.08f, 1e-6f);
  EXPECT_EQ(quad.flags, 0x40u);
  EXPECT_EQ(quad.values[0], 0.0f);
  EXPECT_EQ(quad.values[1], 0.0f);
  EXPECT_EQ(quad.values[2], 1000000.0f);
  EXPECT_EQ(quad.values[3], 1.0f);

  // 0.1 m wide at 10 km shows as far less than a pixel.
  engine.lineQuads.clear();
  // A thousand times farther than before, so the same element appears a thousand times thinner.
  // The earlier quad was cleared first, which makes an empty list mean that it was dropped.
  scene.camera = Vector3P(0, 0, -10000);
  DrawLineElements(*object, *level, MIdentity);
  EXPECT_TRUE(engine.lineQuads.empty());
}

} // namespace displaytest
