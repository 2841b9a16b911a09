// The light-point entity: made by the creators from "#lightpoint", its
// light registered with the scene, following the object it is attached to,
// and its light's colours and brightness in the saved state.
#include <gtest/gtest.h>

#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/Entities/lightPointEntity.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace lightpointentitytest {

// The scene double goes into the global GScene in the constructor body, after the members exist,
// and the old pointer comes back in the destructor body, before they are destroyed. GScene
// therefore does not point at a dead double.
class LightPointEntityTest : public ::testing::Test {
protected:
  LightPointEntityTest() : _previous(GScene) { GScene = &scene; }
  ~LightPointEntityTest() override {
    GScene = _previous;
    // Entity types are dropped from the bank after each test, so the next one loads its own.
    VehicleTypes().Clear();
  }
  // Goes through the creator by type name instead of the constructor. The cast gives null when the
  // creator returns another class, so callers assert the result before using it.
  Ref<LightPointEntity> Make() {
    Ref<Object> object = NewNonAIVehicle(LightPointEntity::TypeName);
    return Ref<LightPointEntity>(dynamic_cast<LightPointEntity *>(object.GetRef()));
  }
  entitytest::WorldScope worldScope;
  SceneDouble scene;

private:
  AbstractScene *_previous;
};

TEST_F(LightPointEntityTest, MadeFromItsTypeWithoutModelAndWithABlackRegisteredLight) {
  Ref<LightPointEntity> entity = Make();
  ASSERT_TRUE(entity);
  EXPECT_TRUE(entity->IsKindOf(LightPointEntityClassToken));
  EXPECT_TRUE(entity->IsKindOf(EntityClassToken));
  EXPECT_FALSE(entity->IsKindOf(ShotClassToken));
  EXPECT_EQ(entity->GetShape(), nullptr);
  EXPECT_EQ(entity->GetId(), -1);
  ASSERT_TRUE(entity->GetType());
  EXPECT_STREQ(entity->GetType()->GetName().Data(), LightPointEntity::TypeName);
  EXPECT_TRUE(entity->PrepareSimulation());
  LightPoint *light = entity->GetLight();
  ASSERT_TRUE(light);
  EXPECT_EQ(light->GetDiffuse(), Color(0, 0, 0, 1));
  EXPECT_EQ(light->GetAmbient(), Color(0, 0, 0, 1));
  // The sizes rule out a double registration, and the pointer checks below show that both lists
  // hold the same light object, not a copy.
  ASSERT_EQ(scene.primaryLights.size(), 1u);
  ASSERT_EQ(scene.secondaryLights.size(), 1u);
  EXPECT_EQ(scene.primaryLights[0].GetRef(), light);
  EXPECT_EQ(scene.secondaryLights[0].GetRef(), light);
}

TEST_F(LightPointEntityTest, EachStepFollowsTheAttachObjectAndGivesTheLightTheFrame) {
  Ref<LightPointEntity> entity = Make();
  ASSERT_TRUE(entity);
  Ref<Object> post = new ObjectPlain(nullptr, CreateObjectId{});
  Matrix4P frame = MIdentity;
  // The post looks along +x with its up axis unchanged, so a model-space z offset turns into world
  // x. The offset (0, 2, 1) from (100, 10, 50) gives (100 + 1, 10 + 2, 50) = (101, 12, 50).
  frame.SetDirectionAndUp(Vector3P(1, 0, 0), VUp);
  frame.SetPosition(Vector3P(100, 10, 50));
  post->SetTransform(frame);

  // Unattached: the light takes the entity's own frame.
  Matrix4P own = MIdentity;
  own.SetPosition(Vector3P(1, 2, 3));
  entity->SetTransform(own);
  entity->Simulate(0.1f, SimulationImportance(0));
  EXPECT_EQ(entity->GetLight()->GetPosition(), Vector3P(1, 2, 3));

  entity->AttachLightTo(post, Vector3P(0, 2, 1));
  entity->Simulate(0.1f, SimulationImportance(0));
  // The offset in the post's model space: 1 m along its direction (+x).
  const Vector3P expected(101, 12, 50);
  EXPECT_LT(entity->Position().Distance(expected), 1e-5f);
  EXPECT_LT(entity->GetLight()->GetPosition().Distance(expected), 1e-5f);
  EXPECT_LT(entity->GetLight()->GetDirection().Distance(Vector3P(1, 0, 0)), 1e-6f);
  // Compared exactly, without a tolerance: the light has to carry the same axes as the entity, not
  // axes worked out a second time.
  EXPECT_EQ(entity->GetLight()->Transform().Direction(), entity->Transform().Direction());
  EXPECT_EQ(entity->GetLight()->Transform().DirectionUp(), entity->Transform().DirectionUp());

  entity->DetachLight();
  EXPECT_EQ(entity->GetLightAttachedTo(), nullptr);
  // The post moves away after the detach. A step that still followed it would put the entity at
  // (-49, 2, 0).
  frame.SetPosition(Vector3P(-50, 0, 0));
  post->SetTransform(frame);
  entity->Simulate(0.1f, SimulationImportance(0));
  EXPECT_LT(entity->Position().Distance(expected), 1e-5f);

  // A gone attach object leaves the entity where it is.
  entity->AttachLightTo(post, VZero);
  // The post was last at (-50, 0, 0) and the new offset is zero, so following it would show as a
  // jump to that point.
  post.Free();
  entity->Simulate(0.1f, SimulationImportance(0));
  EXPECT_LT(entity->Position().Distance(expected), 1e-5f);
}

TEST_F(LightPointEntityTest, SavesAndLoadsTheLightsColoursAndBrightness) {
  Ref<LightPointEntity> entity = Make();
  ASSERT_TRUE(entity);
  entity->GetLight()->SetDiffuse(Color(1, 0.5f, 0.25f, 1));
  entity->GetLight()->SetAmbient(Color(0.1f, 0.2f, 0.3f, 0.5f));
  entity->GetLight()->SetBrightness(0.4f);
  ParamArchiveSave save(1);
  ASSERT_EQ(entity->Serialize(save), LSOK);
  QOStrStream out;
  ASSERT_TRUE(save.SaveStream(out));
  const std::string text(out.Data(), out.DataSize());
  for (const char *key : {"diffuse[]", "ambient[]", "brightness="})
    EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;

  // A second entity starts with a black light, so the colours checked below can come only from the
  // archive.
  Ref<LightPointEntity> loaded = Make();
  ASSERT_TRUE(loaded);
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad load(in);
  ASSERT_TRUE(load.IsLoaded());
  ASSERT_EQ(loaded->Serialize(load), LSOK);
  // Loading takes two passes over the same archive object, and Serialize has to succeed in both.
  load.SetPass(2);
  ASSERT_EQ(loaded->Serialize(load), LSOK);
  EXPECT_EQ(loaded->GetLight()->GetDiffuse(), Color(1, 0.5f, 0.25f, 1));
  EXPECT_EQ(loaded->GetLight()->GetAmbient(), Color(0.1f, 0.2f, 0.3f, 0.5f));
  // The getter does not return the setter's argument here: 0.4 was set before saving and 20, fifty
  // times that, is expected after loading. The float comparison allows for 0.4 having no exact
  // binary form.
  EXPECT_FLOAT_EQ(loaded->GetLight()->GetBrightness(), 20);
}

} // namespace lightpointentitytest
