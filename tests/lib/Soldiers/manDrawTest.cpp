// Drawing a man: the per-level appearance and wound step, the level
// animation of the collision and one-point levels, the weapon proxies in
// and out of vehicle seats, the optics blur and the hit flash.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/weaponObject.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Soldiers/manWeaponsFixture.hpp"

namespace {

using namespace manweaponstest;

// A scene that keeps the proxies given to it for drawing.
class MdrScene : public SceneDouble {
public:
  struct Drawn {
    Object *proxy;
    Object *parent;
    int level, parentLevel;
  };
  SortObject *AddProxyForDrawing(Object *proxy, Object *parent, int level, int parentLevel, int clipFlags,
                                 float distance2, const Matrix4P &transform, Object *root) override {
    proxies.push_back(Drawn{proxy, parent, level, parentLevel});
    return nullptr;
  }
  std::vector<Drawn> proxies;
};

// A soldier the test seats in an object, and whose animated points stand
// at one place.
class MdrSoldier : public HandsSoldier {
public:
  using HandsSoldier::HandsSoldier;
  void Seat(Object *vehicle) { _hierParent = vehicle; }
  void AnimatePoint(Vector3P &out, int level, int index) const override {
    if (fixedPoint) out = *fixedPoint;
    else HandsSoldier::AnimatePoint(out, level, index);
  }
  const Vector3P *fixedPoint = nullptr;
};

// A crewed type whose weapon flags the test sets.
class MdrSeatType : public TransportType {
public:
  using TransportType::TransportType;
  void Hide(bool driver, bool cargo) {
    _hideWeaponsDriver = driver;
    _hideWeaponsCargo = cargo;
  }
};

class ManDrawTest : public ManWeaponsTest {
protected:
  // The test models' head-hide selection is a section of its own.
  std::string AdjustConfig(std::string text) const override {
    return manaimtest::ReplaceOnce(ManWeaponsTest::AdjustConfig(text), "class CfgModels {",
                                   "class CfgModels { class box { sections[] = {\"headhide\"}; };");
  }
  void SetUp() override {
    ManWeaponsTest::SetUp();
    previousEngine = GEngine;
    GEngine = &engine;
    previousScene = GScene;
    GScene = &scene;
    previousBlood = Glob().config.bloodLevel;
  }
  void TearDown() override {
    Glob().config.bloodLevel = previousBlood;
    seated.clear();
    GScene = previousScene;
    GEngine = previousEngine;
    ManWeaponsTest::TearDown();
  }
  MdrSoldier *NewSeated(const char *move = "Free") {
    banktest::FrameLines quiet;
    Ref<MdrSoldier> man = new MdrSoldier(hands.GetRef(), true);
    man->_moves.ResetMove(hands->GetMovesType()->FindMove(move), nullptr);
    seated.push_back(man);
    return man;
  }
  int Memory() const { return hands->GetShape()->FindMemoryLevel(); }
  // The proxies drawn for the man's memory level, with the flags checked
  // back afterwards.
  std::vector<MdrScene::Drawn> DrawnProxies(Man *man) {
    scene.proxies.clear();
    DrawParameters dp;
    man->DrawProxies(nullptr, Memory(), MIdentity, dp, nullptr);
    EXPECT_TRUE(man->_showPrimaryWeapon);
    EXPECT_TRUE(man->_showSecondaryWeapon);
    EXPECT_TRUE(man->_showHead);
    EXPECT_TRUE(man->_proxyFlag);
    return scene.proxies;
  }

  enginetest::RecordingEngine engine;
  MdrScene scene;
  Engine *previousEngine = nullptr;
  AbstractScene *previousScene = nullptr;
  int previousBlood = 1;
  std::vector<Ref<MdrSoldier>> seated;
};

// ---- the per-level step ----

TEST_F(ManDrawTest, WoundLevelsByTheBloodSetting) {
  struct Case {
    int blood;
    float damage, threshold;
    int level;
  };
  const Case cases[] = {
      {2, 0.95f, 0.9f, 2}, {2, 0.5f, 0.9f, 1}, {2, 0.4f, 0.9f, 0}, {2, 0.35f, 0.7f, 1},
      {1, 0.95f, 0.9f, 1}, {2, 0.9f, 0.9f, 2}, {2, 0.45f, 0.9f, 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Man::WoundLevel(c.blood, c.damage, c.threshold), c.level)
        << c.blood << " " << c.damage << " " << c.threshold;
}

TEST_F(ManDrawTest, TheAppearanceWidensTheBoundsAndReportsAWhiteHead) {
  HandsSoldier *man = NewMan();
  LODShapeWithShadow *model = man->GetShape();
  ShapeUsedLock lock(model, 0);
  const Shape *level = lock.GetShape();
  ASSERT_NE(level, nullptr);
  auto storage = std::make_unique<AnimationContextStorage>();
  AnimationContext context(*storage);
  context.Init(*level);
  banktest::FrameLines frame;
  man->Animate(context, 0, true, nullptr, 0);
  // The head has no face texture (no face class): reported, and drawn on.
  EXPECT_EQ(frame.Count("report: White head error: missing face texture on " +
                        std::string(man->GetDebugName().Data())),
            1);
  const Vector3P c = level->BoundingCenter();
  const Vector3P lo = level->MinBox() - c, hi = level->MaxBox() - c;
  const Vector3P wantLo = c + Vector3P(lo.X() * 2, lo.Y() * 1.2f, lo.Z() * 3);
  const Vector3P wantHi = c + Vector3P(hi.X() * 2, hi.Y() * 1.2f, hi.Z() * 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(context.MinBox()[i], wantLo[i], 1e-5f) << i;
    EXPECT_NEAR(context.MaxBox()[i], wantHi[i], 1e-5f) << i;
  }
  EXPECT_NEAR(context.BoundingSphere(), level->BoundingSphere() * 3, 1e-5f);
}

// The head-hide selection shows while the man's head is shown and is
// hidden in his own first-person view.
TEST_F(ManDrawTest, TheHeadHideSelectionFollowsTheShownHead) {
  p3dwriter::Level visual = boxmodels::Box(1, 1.0f, false);
  visual.tags.push_back(p3dwriter::Selection("headhide", std::vector<uint8_t>(8, 1), std::vector<uint8_t>(12, 1)));
  Ref<ManType> headType = LoadOn(boxmodels::LoadModel(
      {visual, mancolltest::GeometryLevel({{1, 1}, {2, 1}, {3, 1}}, mancolltest::PatternPoints(), 0)}));
  HandsSoldier *man = NewMan("Free", headType);
  LODShapeWithShadow *model = man->GetShape();
  ShapeUsedLock lock(model, 0);
  for (bool shown : {true, false}) {
    SCOPED_TRACE(shown);
    auto storage = std::make_unique<AnimationContextStorage>();
    AnimationContext context(*storage);
    context.Init(*lock.GetShape());
    man->_showHead = shown;
    banktest::FrameLines quiet;
    man->Animate(context, 0, true, nullptr, 0);
    ASSERT_TRUE(context.AreSectionsCopied());
    ASSERT_GT(context.NSections(), 0);
    bool hidden = false;
    for (int i = 0; i < context.NSections(); ++i)
      hidden |= (context.Section(i).Special() & SectionFlags::IsHidden) != 0;
    EXPECT_EQ(hidden, !shown);
  }
  man->_showHead = true;
  men.clear();
}

TEST_F(ManDrawTest, TheCollisionAndOnePointLevelsAnimateTheirOwnWay) {
  MdrSoldier *man = NewSeated();
  LODShapeWithShadow *model = man->GetShape();
  const int geometry = model->FindGeometryLevel();
  ASSERT_GE(geometry, 0);
  {
    // The fixture's moves have no collision capsule: reported, not read.
    banktest::FrameLines quiet;
    ShapeUsedLock lock(model, geometry);
    auto storage = std::make_unique<AnimationContextStorage>();
    AnimationContext engineStuff(*storage);
    man->Animate(engineStuff, geometry, true, nullptr, 0);
    EXPECT_FALSE(engineStuff.IsInitialized());
    EXPECT_FALSE(engineStuff.AreComponentsCopied());
    auto storage2 = std::make_unique<AnimationContextStorage>();
    AnimationContext stepped(*storage2);
    man->Animate(stepped, geometry, false, nullptr, 0);
    // The geometry step works on vertices of the context's own.
    EXPECT_TRUE(stepped.HoldsGeometry());
  }
  // A level of one point, animated for the picture alone: the point goes
  // where the man animates it.
  Ref<LODShapeWithShadow> onePoint = new LODShapeWithShadow;
  Ref<Shape> level = new Shape;
  ASSERT_TRUE(level->Resize(1));
  level->SetPos(0) = Vector3P(1, 2, 3);
  onePoint->AddShape(level, 1);
  man->UseModel(onePoint);
  const Vector3P there(0.5f, 1.5f, -0.25f);
  man->fixedPoint = &there;
  ShapeUsedLock lock(onePoint, 0);
  auto storage = std::make_unique<AnimationContextStorage>();
  AnimationContext context(*storage);
  man->Animate(context, 0, false, nullptr, 0);
  ASSERT_EQ(context.NPos(), 1);
  EXPECT_EQ(context.Pos(0).X(), there.X());
  EXPECT_EQ(context.Pos(0).Y(), there.Y());
  EXPECT_EQ(context.Pos(0).Z(), there.Z());
  man->fixedPoint = nullptr;
}

// ---- proxies and vehicles ----

TEST_F(ManDrawTest, TheWeaponProxiesAreDrawnAndReleased) {
  HandsSoldier *man = NewMan();
  EXPECT_TRUE(DrawnProxies(man).empty());
  const int rifle = Give(man, "Rifle");
  WeaponObject *shared = man->GetWeaponsState().GetSlot(rifle)._weapon->GetObject();
  const auto drawn = DrawnProxies(man);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].parent, man);
  EXPECT_EQ(drawn[0].parentLevel, Memory());
  EXPECT_GE(drawn[0].level, 0);
  // The object drawn was made for this draw: nothing stays bound to the
  // weapon's shared one.
  EXPECT_EQ(shared->GetWeaponType(), nullptr);
}

TEST_F(ManDrawTest, SeatsHideTheWeaponsByTheirFlags) {
  ParamEntryPtr cls = Pars() >> "CfgVehicles" >> "Man";
  Ref<MdrSeatType> type = new MdrSeatType(cls);
  Ref<Transport> vehicle;
  {
    // A type without seat positions: reported.
    banktest::FrameLines quiet;
    vehicle = new Transport(type, nullptr, false);
  }
  MdrSoldier *man = NewSeated();
  Give(man, "Rifle");
  Give(man, "Launcher");
  // Not seated: the primary and the secondary weapon.
  EXPECT_EQ(DrawnProxies(man).size(), 2u);
  man->Seat(vehicle);
  struct Case {
    const char *name;
    bool driver;
    bool hideDriver, hideCargo;
    size_t drawn; // the secondary weapon never shows in a seat
  };
  const Case cases[] = {
      {"driver, hidden", true, true, false, 0},
      {"driver, shown", true, false, true, 1},
      {"cargo, hidden", false, false, true, 0},
      {"cargo, shown", false, true, false, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    type->Hide(c.hideDriver, c.hideCargo);
    vehicle->SetDriver(c.driver ? man : nullptr);
    EXPECT_EQ(DrawnProxies(man).size(), c.drawn);
  }
  vehicle->SetDriver(nullptr);
  man->Seat(nullptr);
}

// The man's own view: the camera on the person his brain controls, not in
// an external view.
TEST_F(ManDrawTest, TheOwnViewIsTheCameraPersonsOutsideExternalViews) {
  HandsSoldier *man = NewMan();
  HandsSoldier *other = NewMan();
  Ref<AIUnit> unit = new AIUnit(man);
  man->SetBrain(unit);
  struct Case {
    const char *name;
    Man *cameraOn;
    int type;
    bool own;
  };
  const Case cases[] = {
      {"first person", man, World::CamInternal, true},
      {"optics", man, World::CamGunner, true},
      {"external", man, World::CamExternal, false},
      {"group", man, World::CamGroup, false},
      {"another man's camera", other, World::CamInternal, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    world.SetCameraOnObject(c.cameraOn);
    world._camTypeOld = world._camTypeNew = c.type;
    EXPECT_EQ(man->IsOwnView(), c.own);
  }
  world._camTypeOld = world._camTypeNew = World::CamInternal;
  world.SetCameraOnObject(nullptr);
  man->SetBrain(nullptr);
}

// ---- drawing and overlays ----

TEST_F(ManDrawTest, TheOpticsViewBlursTheBodyDraw) {
  HandsSoldier *man = NewMan("OpticsOne");
  Select(man, Give(man, "Rifle"));
  world.SetCameraOnObject(man);
  world._camTypeOld = world._camTypeNew = World::CamGunner;
  DrawParameters dp;
  ObjectDrawInfo info{};
  // Without a strength: no blur.
  man->DrawBody(0, LODShape::NoLevel, 63, dp, info, 1, MIdentity, nullptr);
  EXPECT_TRUE(engine.CallsOf("PostProcessBlur").empty());
  man->_opticsEffectStrength = 0.5f;
  man->DrawBody(0, LODShape::NoLevel, 63, dp, info, 1, MIdentity, nullptr);
  const auto blurs = engine.CallsOf("PostProcessBlur");
  ASSERT_EQ(blurs.size(), 1u);
  EXPECT_EQ(blurs[0].args, (std::vector<double>{0.5, 1, 0}));
  // Level 127 draws nothing at all.
  engine.calls.clear();
  man->Draw(0, LODShape::NoLevel, 63, dp, info, 1, MIdentity, nullptr);
  EXPECT_TRUE(engine.calls.empty());
  world._camTypeOld = world._camTypeNew = World::CamInternal;
  world.SetCameraOnObject(nullptr);
}

TEST_F(ManDrawTest, TheHitFlashPeaksAfterTheScreamAndFades) {
  struct Case {
    int32_t f;
    float alpha;
  };
  const Case cases[] = {{300, 0}, {600, 0.2f}, {1600, 0.1f}, {2600, 0}, {450, 0.1f}};
  for (const Case &c : cases) EXPECT_NEAR(Man::HitFlashAlpha(c.f), c.alpha, 1e-6f) << c.f;

  HandsSoldier *man = NewMan();
  // A man who never screamed: the unset time lies ahead, so no flash.
  man->DrawCameraOverlay();
  EXPECT_TRUE(engine.rects.empty());
  man->_whenScreamed = Glob().time - 600;
  man->DrawCameraOverlay();
  ASSERT_EQ(engine.rects.size(), 1u);
  const auto &flash = engine.rects[0];
  EXPECT_EQ(flash.pars.colorTL.Value(), PackedColor(Color(0.5f, 0, 0, 0.2f)).Value());
  EXPECT_EQ(flash.rect.w, float(engine.width));
  EXPECT_EQ(flash.rect.h, float(engine.height));
}

} // namespace
