// Hit points of entities: the effective damage of a hit point, setting one
// with its notices and effects, spreading hits over hit points, applying a
// damage result, repair, and the wound textures shown while animating.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/Entities/destructionEntities.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shape/animationContext.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Entities/woundFixtures.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"

namespace hitpointtest {

using p3dwriter::Selection;

// A box, a hit-points level whose selection "frame" spans the box
// (0, 0, 0) to (2, 2, 1) and whose selection "rail" holds three points at squared
// distances 1, 4 and 9 from (100, 0, 0), and a geometry box that is the
// convex component "Component01".
std::string CrateModel() {
  p3dwriter::Level visual = boxmodels::Box(1, 1, false);
  p3dwriter::Level hits;
  hits.points = {{0, 0, 0}, {2, 2, 1}, {101, 0, 0}, {102, 0, 0}, {103, 0, 0}};
  hits.resolution = 5e15f;
  hits.tags = {Selection("frame", {1, 1, 0, 0, 0}, {}), Selection("rail", {0, 0, 1, 1, 1}, {})};
  p3dwriter::Level geometry = boxmodels::Box(0.5f, 1e13f);
  return p3dwriter::WriteFile("MLOD", {visual, hits, geometry});
}

// Hit points: 0 the frame with destruction effects, 1 the lid on the convex
// component (inverse armor 0.5), 2 the rail of armor 10, 3 the core that
// follows the total. The model is not centred, so its points stay where
// they are written.
const char *const CrateConfig = R"(
class CfgLights { class Spark { color[] = {1, 1, 1}; ambient[] = {0, 0, 0}; brightness = 1; }; };
class CfgNonAIVehicles {
  class Crate {
    simulation = "mark"; model = "data\crate"; armorStructural = 4; autocenter = 0;
    class HitPoints {
      class HitFrame { armor = 1; material = 1; name = "frame"; passThrough = 1; class DestructionEffects {
        class Sparks { simulation = "light"; type = "Spark"; position = ""; intensity = 1; interval = 1; lifeTime = 1; }; }; };
      class HitLid { armor = 2; material = 1; name = "lid"; passThrough = 0.25; convexComponent = "component01"; };
      class HitRail { armor = 10; material = 1; name = "rail"; passThrough = 1; };
      class HitCore { armor = 1; material = 1; name = "core"; passThrough = 1; depends = "Total * 2"; };
    };
  };
};
)";

// An entity that records the hooks of damage and lets a test replace the
// damage values and its burnable content.
class CrateEntity : public entitytest::OpenEntity {
public:
  using OpenEntity::OpenEntity;
  float HandleDamage(int hitIndex, float newDamage, Object *killer, const RString &ammo, bool &changed) override {
    if (hitIndex < 0 && replaceTotal >= 0) {
      changed = true;
      return replaceTotal;
    }
    if (hitIndex >= 0 && replaceHit >= 0) return replaceHit;
    return newDamage;
  }
  void OnHitPointDamaged(int hitIndex, Object *killer) override { damaged.push_back(hitIndex); }
  void AfterDamage() override {
    hitsAtAfterDamage.assign(GetHit().Data(), GetHit().Data() + GetHit().Size());
    if (destroyInAfterDamage) SetDamageValue(1.0f);
  }
  void DestroyEffects(EntityAI *, float, float, float) override { ++destroyEffects; }
  float GetExplosives() const override { return explosives; }

  float replaceTotal = -1, replaceHit = -1;
  bool destroyInAfterDamage = false;
  float explosives = 0;
  int destroyEffects = 0;
  std::vector<int> damaged;
  std::vector<float> hitsAtAfterDamage;
};

class EntityHitPointsTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    scope.dir.Write("data/crate.p3d", CrateModel());
    Use(CrateConfig);
    type = VehicleTypes().New("Crate");
    ASSERT_TRUE(type);
    type->ShapeAddRef();
    ASSERT_NE(type->GetShape(), nullptr);
    ASSERT_EQ(type->GetHitPoints().Size(), 4);
    crate = new CrateEntity(type->GetShape(), type);
    crate->SetPosition(Vector3P(5, 6, 7));
  }
  void TearDown() override {
    GWorld->Animals().Clear();
    crate.Free();
    if (type) type->ShapeRelease();
    type.Free();
    ClearTypesAndConfig();
    FlushModelCaches();
  }
  void SetHits(std::initializer_list<float> values) {
    int i = 0;
    for (float value : values) crate->SetHitPartDamage(nullptr, i++, value, false);
  }
  float Hit(int index) const { return crate->GetHit()[index]; }

  banktest::DummyEngineScope scope;
  entitytest::WorldScope world;
  Ref<EntityType> type;
  Ref<CrateEntity> crate;
};

TEST_F(EntityHitPointsTest, EffectiveDamageTakesTheMappedTotalAndTheHitPoint) {
  struct Case {
    float total, hit;
    int index;
    float damage;
    bool destroyed;
  };
  const Case cases[] = {
      {0.9f, 0, 0, 0.5f, false},   {0.9f, 0, 3, 0.5f, false},    {1.2f, 0, 1, 1, true},
      {0.85f, 0.7f, 0, 0.7f, false}, {0.5f, 0.95f, 2, 0.95f, true}, {0.98f, 0, 0, 0.9f, true},
      {0.97f, 0, 0, 0.85f, false},  {0.5f, 0, 0, 0, false},
      // An index outside the hit points counts the total part alone.
      {0.9f, 0.8f, 4, 0.5f, false}, {0.9f, 0.8f, -1, 0.5f, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "total " << c.total << " hit " << c.hit << " index " << c.index);
    crate->SetDamageValue(c.total);
    SetHits({c.hit, c.hit, c.hit, c.hit});
    EXPECT_NEAR(crate->GetHitPartDamage(c.index), c.damage, 1e-6);
    EXPECT_EQ(crate->IsHitPartDestroyed(c.index), c.destroyed);
  }
}

TEST_F(EntityHitPointsTest, SettingAHitPointNotifiesOnceAndADestroyedOneStartsItsEffects) {
  crate->explosives = 100;
  type->GetShape()->_boundingSphere = 3;
  EntitiesDistributed &animals = GWorld->Animals();
  const int before = animals.Size();

  // Without notify only the value is stored, capped at 1.
  crate->SetHitPartDamage(nullptr, 1, 1.5f, false);
  EXPECT_EQ(Hit(1), 1.0f);
  crate->SetHitPartDamage(nullptr, 0, 0.4f, false);
  EXPECT_TRUE(crate->damaged.empty());

  // 0.4 to 0.8 crosses 0.5 and 0.7: one notice, no effects.
  crate->SetHitPartDamage(nullptr, 0, 0.8f, true);
  EXPECT_EQ(crate->damaged, std::vector<int>{0});
  EXPECT_EQ(crate->GetHitEffect(0), nullptr);
  EXPECT_EQ(animals.Size(), before);

  crate->SetHitPartDamage(nullptr, 0, 1.0f, true);
  EXPECT_EQ(crate->damaged, std::vector<int>{0});
  auto *effects = dynamic_cast<DestructionEffects *>(crate->GetHitEffect(0));
  ASSERT_NE(effects, nullptr);
  EXPECT_EQ(animals.Size(), before + 1);
  EXPECT_GE(animals.Find(effects), 0);
  EXPECT_EQ(effects->GetPosition().X(), 5.0f);
  EXPECT_EQ(effects->GetPosition().Z(), 7.0f);
  EXPECT_EQ(effects->GetObject(), crate.GetRef());
  EXPECT_EQ(effects->GetExplosionTime(), -2147483647);
  EXPECT_TRUE(effects->IsExploded());
  // The frame's box (0, 0, 0)-(2, 2, 1) gives size 1.5; against the radius
  // 3 the relative size 0.5 of the content 100 burns as 50.
  EXPECT_FLOAT_EQ(effects->GetFigures().fireIntensity, 1.5f * 0.3f + 50 * 0.005f);
  EXPECT_FLOAT_EQ(effects->GetFigures().intensity, 1.5f * 0.6f + 50 * 0.005f);
  // The effects come from the middle of the box.
  ASSERT_EQ(effects->GetLights().Size(), 1);
  EXPECT_TRUE(effects->GetLights()[0].pos == Vector3P(1, 1, 0.5f));

  // A hit point without destruction effects starts nothing.
  crate->SetHitPartDamage(nullptr, 2, 1.0f, true);
  EXPECT_EQ(crate->GetHitEffect(2), nullptr);
  EXPECT_EQ(animals.Size(), before + 1);
  // An index outside the hit points changes nothing.
  crate->SetHitPartDamage(nullptr, 4, 1.0f, true);
  crate->SetHitPartDamage(nullptr, -1, 1.0f, true);
  EXPECT_EQ(crate->GetHit().Size(), 4);
}

TEST_F(EntityHitPointsTest, HitEffectsNeedAHitLevelAboveTheFirst) {
  LODShape *model = type->GetShape();
  const HitPoint &frame = type->GetHitPoints()[0];
  const int8_t own = model->_special[SLHitpoints];
  entitytest::EntityLines lines;
  model->_special[SLHitpoints] = 0;
  EXPECT_FALSE(frame.CreateHitEffects(crate, nullptr));
  EXPECT_FALSE(lines.Has("hitLevel>=0"));
  model->_special[SLHitpoints] = -1;
  EXPECT_FALSE(frame.CreateHitEffects(crate, nullptr));
  EXPECT_TRUE(lines.Has("hitLevel>=0"));
  model->_special[SLHitpoints] = own;
  EXPECT_TRUE(frame.CreateHitEffects(crate, nullptr));
  // An entry without destruction effects makes none.
  EXPECT_FALSE(type->GetHitPoints()[1].CreateHitEffects(crate, nullptr));
}

TEST_F(EntityHitPointsTest, AComponentHitGoesToTheHitPointThatListsIt) {
  DamageResult result;
  EXPECT_FLOAT_EQ(crate->DamageByComponent(result, 0, 1.0f), 0.25f);
  ASSERT_EQ(result.hits.Size(), 2);
  EXPECT_EQ(result.hits[0], 0.0f);
  EXPECT_FLOAT_EQ(result.hits[1], 0.5f);
  // A component of no hit point passes the whole hit on.
  EXPECT_EQ(crate->DamageByComponent(result, 5, 1.0f), 1.0f);
  // An increase of 0.0001 or less is not added.
  EXPECT_FLOAT_EQ(crate->DamageByComponent(result, 0, 0.0002f), 0.25f);
  EXPECT_FLOAT_EQ(result.hits[1], 0.5f);
}

TEST_F(EntityHitPointsTest, AHitSpreadsOverTheHitPointsNearIt) {
  // A negative radius counts as a quarter of its size.
  for (float radius : {1.0f, -4.0f}) {
    SCOPED_TRACE(radius);
    DamageResult result;
    EXPECT_FLOAT_EQ(crate->DistributeHit(result, Vector3P(100, 0, 0), 10, radius), 0.25f);
    ASSERT_EQ(result.hits.Size(), 3);
    EXPECT_NEAR(result.hits[2], 0.3527546f, 1e-6);
    EXPECT_EQ(result.hits[0], 0.0f);
    EXPECT_EQ(result.hits[1], 0.0f);
  }
  // A model without a hit level passes the whole hit to the total.
  LODShape *model = type->GetShape();
  const int8_t own = model->_special[SLHitpoints];
  model->_special[SLHitpoints] = -1;
  DamageResult result;
  EXPECT_EQ(crate->DistributeHit(result, Vector3P(100, 0, 0), 10, 1), 1.0f);
  EXPECT_EQ(result.hits.Size(), 0);
  model->_special[SLHitpoints] = own;
}

TEST_F(EntityHitPointsTest, HandleDamageMayReplaceValuesButNeverLowerThem) {
  crate->SetDamageValue(0.3f);
  SetHits({0, 0.4f, 0, 0.9f});
  DamageResult result;
  result.total = 0.2f;
  result.hits.Resize(2);
  result.hits[0] = 0;
  result.hits[1] = 0.3f;
  crate->replaceTotal = 0.1f;
  crate->replaceHit = 0.2f;
  crate->AddDamage(result, nullptr, RString());
  EXPECT_FLOAT_EQ(crate->GetTotalDamage(), 0.3f);
  EXPECT_FLOAT_EQ(Hit(1), 0.4f);
  crate->replaceTotal = 0.45f;
  crate->replaceHit = 0.6f;
  crate->AddDamage(result, nullptr, RString());
  EXPECT_FLOAT_EQ(crate->GetTotalDamage(), 0.45f);
  EXPECT_FLOAT_EQ(Hit(0), 0.6f);
  EXPECT_FLOAT_EQ(Hit(1), 0.6f);
  // Entries the result does not hold stay.
  EXPECT_EQ(Hit(2), 0.0f);
}

TEST_F(EntityHitPointsTest, AfterDamageSeesTheHitPointsAndDependentsFollow) {
  DamageResult result;
  result.total = 0.3f;
  result.hits.Resize(3);
  result.hits[0] = 0.1f;
  result.hits[1] = 0.2f;
  result.hits[2] = 0.3f;
  crate->AddDamage(result, nullptr, RString());
  // The core follows "Total * 2" only after AfterDamage.
  EXPECT_EQ(crate->hitsAtAfterDamage, (std::vector<float>{0.1f, 0.2f, 0.3f, 0}));
  EXPECT_FLOAT_EQ(Hit(3), 0.6f);
  EXPECT_EQ(crate->destroyEffects, 0);
  // min(total, 1) * 2 caps at 1; a core already above stays.
  crate->SetDamageValue(0.7f);
  crate->UpdateDependentHitPoints(nullptr);
  EXPECT_EQ(Hit(3), 1.0f);
  SetHits({0, 0, 0, 0.9f});
  crate->SetDamageValue(0.3f);
  crate->UpdateDependentHitPoints(nullptr);
  EXPECT_FLOAT_EQ(Hit(3), 0.9f);
}

TEST_F(EntityHitPointsTest, DestructionEffectsRunOnceWhoeverDestroys) {
  DamageResult crossing;
  crossing.total = 0.6f;
  // A total that crosses 1 by the result is left to the caller.
  crate->SetDamageValue(0.5f);
  crate->AddDamage(crossing, nullptr, RString());
  EXPECT_EQ(crate->destroyEffects, 0);
  crate->SetDamageValue(0.5f);
  crate->ApplyDamageResult(crossing, nullptr, RString());
  EXPECT_EQ(crate->destroyEffects, 1);
  // AfterDamage that destroys the entity: the effects run here.
  crate->destroyEffects = 0;
  crate->SetDamageValue(0.5f);
  crate->destroyInAfterDamage = true;
  DamageResult small;
  small.total = 0.1f;
  crate->AddDamage(small, nullptr, RString());
  EXPECT_EQ(crate->destroyEffects, 1);
}

TEST_F(EntityHitPointsTest, ResultEntriesBeyondTheHitPointsAreSkipped) {
  DamageResult result;
  result.total = 0.1f;
  result.hits.Resize(6);
  for (int i = 0; i < 6; ++i) result.hits[i] = 0.2f;
  crate->AddDamage(result, nullptr, RString());
  ASSERT_EQ(crate->GetHit().Size(), 4);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(Hit(i), 0.2f) << i;
  EXPECT_FLOAT_EQ(Hit(3), 0.2f);
  EXPECT_FLOAT_EQ(crate->GetTotalDamage(), 0.1f);
}

TEST_F(EntityHitPointsTest, RepairLowersTheHitPointsAndEndsTheirEffects) {
  // Every hit point takes the damage; the core then follows its "depends".
  crate->SetDamage(0.6f);
  EXPECT_FLOAT_EQ(crate->GetTotalDamage(), 0.6f);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(Hit(i), 0.6f) << i;
  EXPECT_EQ(Hit(3), 1.0f);

  crate->SetDamageValue(0.8f);
  crate->SetHitPartDamage(nullptr, 0, 1.0f, true);
  Ref<Entity> effects = crate->GetHitEffect(0);
  ASSERT_TRUE(effects);
  crate->Repair(0.5f);
  EXPECT_FLOAT_EQ(crate->GetTotalDamage(), 0.3f);
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(Hit(i), 0.3f) << i;
  EXPECT_TRUE(effects->IsDeleted());
  EXPECT_EQ(crate->GetHitEffect(0), nullptr);

  crate->SetHitPartDamage(nullptr, 0, 1.0f, true);
  effects = crate->GetHitEffect(0);
  ASSERT_TRUE(effects);
  crate->RepairAll();
  EXPECT_EQ(crate->GetTotalDamage(), 0.0f);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Hit(i), 0.0f) << i;
  EXPECT_TRUE(effects->IsDeleted());
  EXPECT_EQ(crate->GetHitEffect(0), nullptr);
}

// Three hit points whose selections "a", "b", "c" each hold one section of
// material m: the section's material tells which damage level was shown.
TEST(EntityHitPointsWounds, AnimateShowsDamagedAndDestroyedWounds) {
  woundtest::WoundScope scope;
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  scope.AddLevel(*model, {{"", "m"}, {"", "m"}, {"", "m"}}, {{"a", {0}}, {"b", {1}}, {"c", {2}}});
  Ref<WoundInfo> wounds = scope.Load(R"(class Damage { tex[] = {}; mat[] = {"m", "m1", "m2"}; };)");
  Ref<entitytest::TestType> type = new entitytest::TestType();
  for (const char *name : {"HitA", "HitB", "HitC"}) type->AddHitPoint(name);
  const char *selections[] = {"a", "b", "c"};
  for (int i = 0; i < 3; ++i) {
    type->HitPointAt(i).woundTextures.Init(model, wounds, RString(selections[i]));
    type->HitPointAt(i).woundTextures.InitLevel(model, 0);
  }
  Ref<entitytest::OpenEntity> entity = new entitytest::OpenEntity(model, type);
  entity->SetHitPartDamage(nullptr, 0, 0.5f, false);
  entity->SetHitPartDamage(nullptr, 1, 0.49f, false);
  entity->SetHitPartDamage(nullptr, 2, 0.9f, false);

  auto animate = [&] {
    std::vector<std::string> shown;
    ShapeUsedLock lock(model, 0);
    EXPECT_TRUE(lock);
    AnimationContextStorage storage;
    AnimationContext context(storage);
    context.Init(*lock.GetShape());
    entity->Animate(context, 0, false, nullptr, -1);
    for (int s = 0; s < 3; ++s) {
      const SectionProperties &p =
          context.AreSectionsCopied() ? context.Section(s) : static_cast<const SectionProperties &>(lock->GetSection(s));
      shown.push_back(p.GetMaterial() ? p.GetMaterial()->GetName().Data() : "");
    }
    return shown;
  };
  // Without wound information nothing is shown.
  EXPECT_EQ(animate(), (std::vector<std::string>{"m", "m", "m"}));
  type->SetWoundInfo(wounds);
  EXPECT_EQ(animate(), (std::vector<std::string>{"m1", "m", "m1"}));
  entity->SetDamageValue(1.0f);
  EXPECT_EQ(animate(), (std::vector<std::string>{"m2", "m2", "m2"}));
  entity.Free();
  type->SetWoundInfo(nullptr);
  model.Free();
}

TEST(EntityHitPointsSources, RepairAllStartsTheSourcesAgain) {
  Ref<entitytest::TestType> type = new entitytest::TestType();
  type->AddHitPoint("HitA");
  auto *source = new entitytest::CountingSource();
  type->AddSource(source);
  Ref<entitytest::OpenEntity> entity = new entitytest::OpenEntity(nullptr, type);
  ASSERT_EQ(source->inits.size(), 1u);
  entity->SetHitPartDamage(nullptr, 0, 0.7f, false);
  entity->RepairAll();
  EXPECT_EQ(source->inits.size(), 2u);
  EXPECT_EQ(source->inits.back(), entity.GetRef());
  EXPECT_EQ(entity->GetHit()[0], 0.0f);
}

} // namespace hitpointtest
