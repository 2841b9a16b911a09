// A man's answers to the object's queries: the fixed answers and armour by
// posture, recorded hits with the hit effect and the hit indicator, the
// optics focus, the proxies he shows and what must be loaded before he is
// drawn, the spent-case sounds, and destruction.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/weaponObject.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Scene/camera.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Soldiers/manWeaponsFixture.hpp"

namespace {

using namespace manweaponstest;

// A scene that answers whether textures are ready as the test says and
// counts the questions.
class MooScene : public SceneDouble {
public:
  bool AreTexturesReady(const LODShape *model, int level, float distance2) override {
    ++textureQuestions;
    return texturesReady;
  }
  bool texturesReady = true;
  int textureQuestions = 0;
};

// A world whose camera is linked to the object the test names.
class MooWorld : public World {
public:
  Object *GetCameraLinkedObject() const override { return linked; }
  Object *linked = nullptr;
};

// A soldier that records the killers it is killed by.
class MooKilledSoldier : public HandsSoldier {
public:
  using HandsSoldier::HandsSoldier;
  void Killed(EntityAI *killer) override { killers.push_back(killer); }
  std::vector<EntityAI *> killers;
};

class ManObjectOverridesTest : public ManWeaponsTest {
protected:
  std::string AdjustConfig(std::string text) const override {
    text = ManWeaponsTest::AdjustConfig(text);
    // The rifle's muzzle drops its cases with one sound per third.
    return manaimtest::ReplaceOnce(text, "autoAimEnabled = 1;",
                                   "autoAimEnabled = 1; soundBullet[] = {\"caseMetal\", 0.3333333, \"caseGravel\","
                                   " 0.3333333, \"caseGrass\", 0.3333334}; caseMetal[] = {\"cases\\metal\", 1, 1};"
                                   " caseGravel[] = {\"cases\\gravel\", 1, 1};"
                                   " caseGrass[] = {\"cases\\grass\", 1, 1};");
  }
  void SetUp() override {
    ManWeaponsTest::SetUp();
    previousEngine = GEngine;
    GEngine = &engine;
    previousScene = GScene;
    GScene = &scene;
  }
  void TearDown() override {
    GScene = previousScene;
    GEngine = previousEngine;
    ManWeaponsTest::TearDown();
  }
  int Memory() const { return hands->GetShape()->FindMemoryLevel(); }

  enginetest::RecordingEngine engine;
  MooScene scene;
  Engine *previousEngine = nullptr;
  AbstractScene *previousScene = nullptr;
};

void MooExpectNear(const Matrix4P &a, const Matrix4P &b) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.Get(r, c), b.Get(r, c), 1e-5f) << r << " " << c;
}

// ---- fixed answers ----

TEST_F(ManObjectOverridesTest, FixedAnswersAndArmourByPosture) {
  HandsSoldier *man = NewMan("Free");
  EXPECT_FLOAT_EQ(man->GetImpulseCoefficient(), 0.6f);
  EXPECT_EQ(man->IsAnimated(0), 2);
  EXPECT_TRUE(man->MustBeDrawnAlone());
  EXPECT_TRUE(man->UseAimingDistance());
  const float armor = hands->GetArmor();
  ASSERT_GT(armor, 0);
  EXPECT_FLOAT_EQ(man->GetArmor(), armor);
  EXPECT_FLOAT_EQ(man->GetInvArmor(), hands->GetInvArmor());
  Play(man, "Prone");
  EXPECT_FLOAT_EQ(man->GetArmor(), 2 * armor);
  EXPECT_FLOAT_EQ(man->GetInvArmor(), 0.5f * hands->GetInvArmor());
  // The hands model has no shadow volume.
  EXPECT_FALSE(man->CastsShadowVolume(0));
}

TEST_F(ManObjectOverridesTest, ViewLevelModeAndShadowVolumeByTheModel) {
  // Visual, first-person (1000 and 1100) and shadow-volume levels.
  Ref<LODShapeWithShadow> model = boxmodels::LoadModel(
      {boxmodels::Box(1, 1.0f, false), boxmodels::Box(1, 1000.0f, false), boxmodels::Box(1, 1100.0f, false),
       boxmodels::Box(1, 10000.0f, false)});
  HandsSoldier *man = NewMan("Free");
  man->UseModel(model);
  const int visual = 0, level1000 = model->FindLevelByResolution(1000), level1100 = model->FindLevelByResolution(1100);
  ASSERT_GE(level1000, 0);
  ASSERT_GE(level1100, 0);
  EXPECT_EQ(man->GetViewLevelMode(visual), -3);
  EXPECT_EQ(man->GetViewLevelMode(level1000), 3);
  EXPECT_EQ(man->GetViewLevelMode(level1100), 3);
  EXPECT_TRUE(man->CastsShadowVolume(visual));
  // The camera's man in the first-person view: every level.
  world.SetCameraOnObject(man);
  world._camTypeNew = world._camTypeOld = World::CamInternal;
  EXPECT_EQ(man->GetViewLevelMode(visual), 3);
  world._camTypeNew = world._camTypeOld = World::CamExternal;
  EXPECT_EQ(man->GetViewLevelMode(visual), -3);
  world.SetCameraOnObject(nullptr);
}

// ---- hits ----

TEST_F(ManObjectOverridesTest, StrongHitsAreRecordedAndShownToTheCameraMan) {
  HandsSoldier *man = NewMan("Free");
  const int32_t t = 5000;
  struct Step {
    int32_t at;
    float value;
    float amount;
    int32_t time;
  };
  // 0.7, then 0.6 within a second: kept; 0.8 later replaces both; 0.5 is
  // too weak to be recorded.
  const Step steps[] = {{t, 0.7f, 0.7f, t}, {t + 500, 0.6f, 0.7f, t}, {t + 600, 0.8f, 0.8f, t + 600},
                        {t + 2000, 0.5f, 0.8f, t + 600}};
  for (const Step &s : steps) {
    SCOPED_TRACE(s.at);
    Glob().time = s.at;
    DamageResult result;
    man->DirectHit(result, Vector3P(0, 1, 0), s.value, 0.1f, RString(), Vector3P(0, 0, 1));
    EXPECT_FLOAT_EQ(man->_hitAmount, s.amount);
    EXPECT_EQ(man->_hitTime, s.time);
  }
  // Nobody's camera: no hit effect.
  EXPECT_TRUE(engine.CallsOf("HitEffect").empty());

  // The camera on the man's brain: the effect with the value; the camera
  // linked to him: the hit's direction in the camera's frame.
  Ref<AIUnit> unit = new AIUnit(man);
  man->SetBrain(unit);
  MooWorld linkWorld;
  linkWorld.SetCameraOnObject(man);
  linkWorld.linked = man;
  World *previous = GWorld;
  GWorld = &linkWorld;
  Camera camera;
  Matrix3P turn;
  turn.SetRotationY(3.14159265f / 2);
  camera.SetOrientation(turn);
  scene.cameraObject = &camera;
  Glob().time = t + 5000;
  DamageResult result;
  const Vector3P p(1, 0.5f, 0);
  man->DirectHit(result, p, 0.9f, 0.1f, RString(), Vector3P(0, 0, 1));
  const auto effects = engine.CallsOf("HitEffect");
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(effects[0].args, (std::vector<double>{1, 0.9f}));
  const Vector3P expected = turn.InverseScaled() * p;
  EXPECT_NEAR(man->_hitPos.X(), expected.X(), 1e-5f);
  EXPECT_NEAR(man->_hitPos.Y(), expected.Y(), 1e-5f);
  EXPECT_NEAR(man->_hitPos.Z(), expected.Z(), 1e-5f);
  // Linked to another object: the direction is cleared.
  linkWorld.linked = nullptr;
  Glob().time = t + 7000;
  man->DirectHit(result, p, 0.9f, 0.1f, RString(), Vector3P(0, 0, 1));
  EXPECT_EQ(man->_hitPos.SquareSize(), 0.0f);
  scene.cameraObject = nullptr;
  GWorld = previous;
  linkWorld.SetCameraOnObject(nullptr);
  man->SetBrain(nullptr);

  // A destroyed man records nothing.
  HandsSoldier *dead = NewMan("Free");
  dead->SetDamageValue(1);
  dead->DirectHit(result, p, 0.9f, 0.1f, RString(), Vector3P(0, 0, 1));
  EXPECT_FLOAT_EQ(dead->_hitAmount, 0);
}

TEST_F(ManObjectOverridesTest, TheHitIndicatorFadesInAndOutTowardsTheHit) {
  HandsSoldier *man = NewMan("Free");
  man->_hitAmount = 0.7f;
  man->_hitPos = Vector3P(0, 0, -1);
  const float m = 0.41153846f;
  const float W = 1024, H = 768, w = W * m * 0.75f / 1.0f, h = H * m;
  struct Case {
    int32_t t;
    float intensity; // 0: nothing drawn
  };
  const Case cases[] = {{100, 0}, {200, 0.2f}, {300, 0.4f}, {550, 0.2f}, {800, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.t);
    engine.rects.clear();
    man->_hitTime = Glob().time - c.t;
    man->DrawHUDEffects(0);
    if (c.intensity == 0) {
      EXPECT_TRUE(engine.rects.empty());
      continue;
    }
    ASSERT_EQ(engine.rects.size(), 1u);
    const auto &drawn = engine.rects[0];
    // From straight behind: the middle of the bottom edge.
    EXPECT_NEAR(drawn.rect.x, (W - w) / 2, 1e-3f);
    EXPECT_NEAR(drawn.rect.y, H - h, 1e-3f);
    EXPECT_NEAR(drawn.rect.w, w, 1e-3f);
    EXPECT_NEAR(drawn.rect.h, h, 1e-3f);
    EXPECT_EQ(drawn.pars.colorTL.Value() >> 24, uint32_t(std::lround(c.intensity * 255)));
  }
  // Another viewer draws nothing, nor does an aspect value of 0.
  engine.rects.clear();
  man->_hitTime = Glob().time - 300;
  man->DrawHUDEffects(2);
  EXPECT_TRUE(engine.rects.empty());
  EngineViewSettings view;
  view.fovLeft = 0;
  engine.SetViewSettings(view);
  man->DrawHUDEffects(0);
  EXPECT_TRUE(engine.rects.empty());
}

TEST_F(ManObjectOverridesTest, HitDirectionsOnTheScreen) {
  struct Case {
    Vector3P hit;
    float x, y;
  };
  const Case cases[] = {
      {Vector3P(0, 0, -1), 0, 1},            // behind: bottom middle
      {Vector3P(0.5f, 0, 1), 0.5f * 1.25f, 0}, // ahead: by the projection factor
      {Vector3P(0, 0.001f, 0.0000001f), 0, 0}, // too short to point anywhere
      {Vector3P(1, 0, 0), 1, 0},             // right: the middle of the right edge
      {Vector3P(-1, 0, 0), -1, 0},           // left
  };
  for (const Case &c : cases) {
    float x = 9, y = 9;
    Man::HitIndicatorDirection(c.hit, 1.25f, 2.5f, x, y);
    EXPECT_NEAR(x, c.x, 1e-5f) << c.hit.X() << " " << c.hit.Z();
    EXPECT_NEAR(y, c.y, 1e-5f) << c.hit.X() << " " << c.hit.Z();
  }
}

// ---- optics focus ----

TEST_F(ManObjectOverridesTest, OpticsFocusFollowsTheBlend) {
  EXPECT_EQ(Man::OpticsFocusFor(0.4f, 40), -1);
  EXPECT_FLOAT_EQ(Man::OpticsFocusFor(0.5f, 40), 24);
  EXPECT_FLOAT_EQ(Man::OpticsFocusFor(1, 5), 5);
  // Not looking through his optics: no focus.
  HandsSoldier *man = NewMan("Free");
  man->_opticsFocus = 12;
  man->UpdateOpticsFocus();
  EXPECT_EQ(man->_opticsFocus, -1);
}

// ---- proxies and preloading ----

TEST_F(ManObjectOverridesTest, ProxiesGiveTheWeaponOnItsBone) {
  HandsSoldier *man = NewMan("Free");
  const int memory = Memory();
  Ref<LODShapeWithShadow> shape;
  Shape *level = nullptr;
  Matrix4P transform;
  Matrix4P parent = MIdentity;
  parent.SetPosition(Vector3P(10, 0, 5));
  // No weapon: nothing shown.
  EXPECT_EQ(man->GetProxy(shape, level, memory, transform, parent, 0), nullptr);
  const int rifle = Give(man, "Rifle");
  WeaponObject *drawn = man->GetWeaponsState().GetSlot(rifle)._weapon->GetObject();
  // A scaled bone matrix is orthonormalised before it moves the proxy.
  Matrix4P bone = MIdentity;
  bone.SetRotationY(0.3f);
  bone.SetPosition(Vector3P(0, 0.1f, 0));
  man->boneMatrix = bone;
  man->boneMatrix.Set(0, 0) *= 2;
  Object *object = man->GetProxy(shape, level, memory, transform, parent, 0);
  ASSERT_EQ(object, drawn);
  EXPECT_EQ(shape.GetRef(), drawn->GetShape());
  const Matrix4P proxy = HandsProxy(0)->Transform();
  Matrix4P normal = man->boneMatrix;
  normal.Orthonormalize();
  MooExpectNear(transform, parent * (normal * proxy));
  // Nothing of the man stays bound to the shared object.
  EXPECT_EQ(drawn->GetWeaponType(), nullptr);
  // A mirrored weapon model is turned about the vertical axis.
  drawn->GetShape()->_properties |= LODShape::PropertyMirrored;
  man->GetProxy(shape, level, memory, transform, parent, 0);
  drawn->GetShape()->_properties &= ~LODShape::PropertyMirrored;
  Matrix4P turn;
  turn.SetScale(-1, 1, -1);
  MooExpectNear(transform, parent * (normal * proxy * turn));
  // An index past the level's proxies shows nothing.
  EXPECT_EQ(man->GetProxy(shape, level, memory, transform, parent, 99), nullptr);
}

TEST_F(ManObjectOverridesTest, PreloadWaitsForTheProxyTexturesAndReleasesEachChoice) {
  HandsSoldier *man = NewMan("Free");
  const int rifle = Give(man, "Rifle");
  WeaponObject *drawn = man->GetWeaponsState().GetSlot(rifle)._weapon->GetObject();
  scene.texturesReady = false;
  EXPECT_FALSE(man->PreloadForDrawing(Memory(), 4, false));
  EXPECT_GT(scene.textureQuestions, 0);
  EXPECT_EQ(drawn->GetWeaponType(), nullptr);
  scene.texturesReady = true;
  EXPECT_TRUE(man->PreloadForDrawing(Memory(), 4, false));
  EXPECT_EQ(drawn->GetWeaponType(), nullptr);
  // Without a first-person level there is nothing to wait for.
  EXPECT_TRUE(man->PreloadFirstPersonView());
}

// ---- sounds and destruction ----

TEST_F(ManObjectOverridesTest, SpentCasesSoundByTheSurface) {
  HandsSoldier *man = NewMan("Free");
  const int rifle = Give(man, "Rifle");
  const WeaponType *weapon = man->GetWeaponsState().GetSlot(rifle)._weapon;
  struct Case {
    const char *surface;
    const char *sound; // "": the empty sound
  };
  const Case cases[] = {{"metal", "metal"}, {"gravel", "gravel"}, {"rock", "gravel"},
                        {"grass", "grass"}, {"water", ""},        {"", ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.surface);
    man->_surfaceSound = c.surface;
    const SoundPars sound = man->GetBulletSound(weapon, 0);
    const std::string name = sound.name.Data() ? sound.name.Data() : "";
    if (!*c.sound) EXPECT_TRUE(name.empty()) << name;
    else EXPECT_NE(name.find(c.sound), std::string::npos) << name;
  }
  // A muzzle the weapon lacks: the entity's answer.
  man->_surfaceSound = "metal";
  EXPECT_TRUE(man->GetBulletSound(weapon, 7).name.GetLength() == 0);
}

TEST_F(ManObjectOverridesTest, DestroyKillsAManWithABrain) {
  banktest::FrameLines quiet;
  Ref<MooKilledSoldier> man = new MooKilledSoldier(hands.GetRef(), true);
  HandsSoldier *killer = NewMan("Free");
  man->Destroy(killer, 0, 0, 0);
  EXPECT_TRUE(man->killers.empty());
  Ref<AIUnit> unit = new AIUnit(man);
  man->SetBrain(unit);
  man->Destroy(killer, 0, 0, 0);
  ASSERT_EQ(man->killers.size(), 1u);
  EXPECT_EQ(man->killers[0], killer);
  man->SetBrain(nullptr);
}

// A hit applied through the object's damage path marks the man dead once
// it destroys him, and not before.
TEST_F(ManObjectOverridesTest, DamageThatDestroysTheManMarksHimDead) {
  banktest::FrameLines quiet;
  HandsSoldier *man = NewMan("Free");
  DamageResult light;
  light.total = 0.3f;
  man->DoDamage(light, nullptr, RString());
  EXPECT_GT(man->GetTotalDamage(), 0.0f);
  EXPECT_FALSE(man->IsDead());
  DamageResult fatal;
  fatal.total = 1.0f;
  man->DoDamage(fatal, nullptr, RString());
  ASSERT_TRUE(man->IsDestroyed());
  EXPECT_TRUE(man->IsDead());
}

} // namespace
