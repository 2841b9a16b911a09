// Object damage: the damage record, hits from ammunition values, applying
// results locally and through the network, repair, the destruction kinds,
// the destroy phase and the fire figures of destruction effects.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Paths/operCache.hpp"
#include "lib/Paths/operMap.hpp"
#include "lib/Entities/destructionEntities.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/objectDamage.hpp"
#include "lib/Objects/objectDestroyAnim.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"

namespace damagetest {

// A model in memory: its box from lo to hi, its armour, bounding radius and
// "damage" word.
Ref<LODShapeWithShadow> Model(const char *name, const Vector3P &lo, const Vector3P &hi, const char *damage = "building",
                              float radius = 2.0f, float mass = 20000.0f) {
  // The fields are filled in directly and no file is read. The bounding radius is independent of
  // the box: with the default, a model whose box radius is 3 still has a bounding radius of 2.
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  model->SetName(RString(name));
  model->_minMax[0] = lo;
  model->_minMax[1] = hi;
  model->_boundingSphere = radius;
  model->_mass = mass;
  model->_damageName = damage;
  // Many expected values rest on this armour: a hit of 100 gives 100 / 200 = 0.5 before the size
  // of the object is taken into account.
  model->SetArmor(200.0f);
  return model;
}

// A model whose box radius is r (a box along z of length 2r).
Ref<LODShapeWithShadow> BoxRadiusModel(float r, const char *damage = "building") {
  // The box has no width and runs from z = 0 to 2r, so half its diagonal is exactly r. For r = 3
  // it ends at z = 6.
  return Model("thing", Vector3P(0, 0, 0), Vector3P(0, 0, 2 * r), damage);
}

// The calls a network double records, one line each.
class NetworkDouble : public NetworkManager {
public:
  // The double makes itself the current network manager and remembers the one before, which its
  // destructor puts back. It must therefore not outlive that manager.
  NetworkDouble() : _previous(SetInstance(this)) {}
  ~NetworkDouble() override { SetInstance(_previous); }
  void AskForSetDamage(Object *object, float damage) override { calls.push_back("setDamage " + std::to_string(damage)); }
  void AskForApplyDoDamage(Object *, EntityAI *, const DamageResult &result, const RString &) override {
    calls.push_back("applyDoDamage");
  }
  void StaticObjectDestructed(Object *, int32_t how) override { calls.push_back("destructed " + std::to_string(how)); }
  bool CreateVehicle(Entity *entity, int32_t list, const RString &name, int32_t index) override {
    std::string line = "create ";
    line += std::to_string(list);
    line += " '";
    // The name may have no data, and a null pointer must not be appended to a string.
    line += name.Data() ? name.Data() : "";
    line += "' ";
    line += std::to_string(index);
    calls.push_back(line);
    created.push_back(entity);
    // Answering true reports the entity as created. The pointer kept above owns nothing, so it
    // serves for counting only.
    return true;
  }
  std::vector<std::string> calls;
  std::vector<Entity *> created;

private:
  NetworkManager *_previous;
};

// An object that records what reaches its hooks and may be remote.
class DamageObject : public Object {
public:
  using Object::Object;
  bool IsLocal() const override { return local; }
  // Each call stores the damage and, as 1 or 0, whether the object was already destroyed, so a
  // test can compare both as one pair.
  void OnDamaged(EntityAI *, float damage, const RString &, bool wasDestroyed) override {
    damaged.push_back({damage, wasDestroyed ? 1.0f : 0.0f});
  }
  // The call is counted in any case. With realEffects off the base is skipped, so no collapse or
  // smoke entities appear in a test that is only about the damage.
  void DestroyEffects(EntityAI *killer, float damage, float a, float b) override {
    ++destroyEffects;
    if (realEffects) Object::DestroyEffects(killer, damage, a, b);
  }
  void OnNeighbourDestroyed() override { ++neighbourCalls; }
  bool IsKindOf(const ObjectClassToken &token) const override {
    return (shot && &token == &ShotClassToken) || Object::IsKindOf(token);
  }
  bool local = true, realEffects = true, shot = false;
  int destroyEffects = 0, neighbourCalls = 0;
  std::vector<std::pair<float, float>> damaged;
};

// Records the value and radius DirectHit receives.
class HitRecorder : public Object {
public:
  using Object::Object;
  // The override replaces the damage calculation, so the result passed in stays empty and only the
  // arguments can be checked.
  void DirectHit(DamageResult &, const Vector3P &, float value, float radius, const RString &,
                 const Vector3P &) override {
    hits.push_back({value, radius});
  }
  std::vector<std::pair<float, float>> hits;
};

// A type that declares one destruction effect.
class EffectsType : public entitytest::TestType {
public:
  // One default record is enough: what matters to the destruction is that the type's list is not
  // empty.
  EffectsType() { _destructionEffects.Add(DestructionEffectRecord{}); }
};

// The kind of id matters to several tests: an untouched object with a static id need not be saved,
// and its destruction effects are not announced as new vehicles. The index is used in both parts,
// so different indices give different ids.
CreateObjectId StaticId(int32_t index = 1) { return CreateObjectId{index, ObjectId::Static(2, 2, index)}; }
CreateObjectId VehicleId(int32_t id) { return CreateObjectId{id, ObjectId::Vehicle(id)}; }

class ObjectDamageTest : public ::testing::Test {
protected:
  // The global generator is saved before the body replaces it with a fixed seed, so each test
  // draws the same numbers whichever tests ran before it.
  ObjectDamageTest() : _previousRandom(GRandGen) { GRandGen = RandomGenerator(0, 12345); }
  ~ObjectDamageTest() override {
    GRandGen = _previousRandom;
    // The armour option test adds an entry to these global settings, which would otherwise reach
    // later tests.
    Glob().config.diffSettings.Clear();
  }
  // Members go in reverse order: first the network double, which puts the previous manager back,
  // then the world, and last the cache, after everything that may hold a model.
  modelcache::ModelCacheScope cache;
  banktest::FrameLines lines;
  entitytest::WorldScope world;
  NetworkDouble network;

private:
  RandomGenerator _previousRandom;
};

// The tolerance is 1e-5 up to a value of 1 and grows with the value beyond it. A result that is
// not a number fails the comparison.
bool DamageNear(float a, float b) { return std::fabs(a - b) <= 1e-5f * std::max(1.0f, std::fabs(b)); }

bool MatrixNear(const Matrix4P &a, const Matrix4P &b, float eps) {
  // The three rows cover the orientation and, in the fourth column, the position.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(a.Get(r, c) - b.Get(r, c)) > eps) return false;
  return true;
}

// ---- damage state ----------------------------------------------------------------------

TEST_F(ObjectDamageTest, TheRecordComesWithDamageAndTotalsAboveOneStay) {
  DamageObject object(BoxRadiusModel(1), StaticId());
  EXPECT_EQ(object.GetDamageRecord(), nullptr);
  object.SetDamageValue(0);
  EXPECT_EQ(object.GetDamageRecord(), nullptr);
  // A value this small counts as no damage, so no record is made for it.
  object.SetDamageValue(0.0000005f);
  EXPECT_EQ(object.GetDamageRecord(), nullptr);

  DamageResult hit;
  hit.total = 0.7f;
  object.AddDamage(hit, nullptr, RString());
  object.AddDamage(hit, nullptr, RString());
  // The total keeps what was added, 0.7 + 0.7 = 1.4, while GetDamage stops at 1. Code that needs
  // the surplus has to read the total.
  EXPECT_FLOAT_EQ(object.GetTotalDamage(), 1.4f);
  EXPECT_EQ(object.GetDamage(), 1.0f);
  EXPECT_TRUE(object.IsDestroyed());
  ASSERT_NE(object.GetDamageRecord(), nullptr);
  // The hits had a total but no values for single parts, so the record exists without marks.
  EXPECT_EQ(object.GetDamageRecord()->hitMarks.Size(), 0);

  // Going back to 0 removes the record itself, so a null record means an undamaged object.
  object.SetDamageValue(0);
  EXPECT_EQ(object.GetDamageRecord(), nullptr);
}

TEST(DamageResultAdd, GrowsTheHitsWithZerosAndAddsElementwise) {
  DamageResult one, three;
  one.total = 0.25f;
  one.hits.Add(0.5f);
  three.total = 0.5f;
  for (float v : {0.125f, 0.25f, 0.375f}) three.hits.Add(v);
  // The shorter list is filled up with zeros first: 0.5 + 0.125 = 0.625, and then 0 + 0.25 and 0 +
  // 0.375. These are exact in binary, so the test can compare without a tolerance.
  one.Add(three);
  EXPECT_EQ(one.total, 0.75f);
  ASSERT_EQ(one.hits.Size(), 3);
  EXPECT_EQ(one.hits[0], 0.625f);
  EXPECT_EQ(one.hits[1], 0.25f);
  EXPECT_EQ(one.hits[2], 0.375f);
}

// ---- hits ----------------------------------------------------------------------------

TEST_F(ObjectDamageTest, DirectAndIndirectHitsFollowTheBoxRadius) {
  struct Case {
    const char *what;
    float boxRadius;   // < 0: no model
    int kind;          // object kind, 0 keeps the model's
    const char *damage;
    int form;          // 0 DirectHitAt(x), 1 DirectHit(v, 0), 2 IndirectHitAt(x, range), 3 DirectHit(v, b) 1 m out
    float x, b;
    float expected;
  };
  // A direct hit falls with the square of the box radius: from R 3 to R 2 it grows by (3/2)² =
  // 2.25, and 0.405 × 2.25 = 0.91125. The obsolete form divides 0.5 by R², giving 0.125 for R 2.
  // An indirect hit sums 0.33 for each of three distances, hence 0.99 when all of them lie within
  // the range.
  const Case cases[] = {
      {"direct, R 3", 3, 0, "building", 0, 100, 0, 0.405f},
      {"direct, R 2: more than V", 2, 0, "building", 0, 100, 0, 0.91125f},
      {"direct, R 0 adds V", 0, 0, "building", 0, 100, 0, 0.5f},
      {"direct, tiny box adds V", 1e-30f, 0, "building", 0, 100, 0, 0.5f},
      {"x 0", 3, 0, "building", 0, 0, 0, 0},
      {"x negative", 3, 0, "building", 0, -5, 0, 0},
      {"kind 4", 3, Object::Temporary, "building", 0, 100, 0, 0},
      {"kind 16", 3, Object::TypeTempVehicle, "building", 0, 100, 0, 0},
      {"destruction kind 0", 3, 0, "no", 0, 100, 0, 0},
      {"no model", -1, 0, "building", 0, 100, 0, 0},
      {"obsolete, R 2", 2, 0, "building", 1, 0.5f, 0, 0.125f},
      {"obsolete, R 1", 1, 0, "building", 1, 0.5f, 0, 0.5f},
      {"indirect inside the range", 1, 0, "building", 2, 100, 10, 0.99f * 0.5f},
      {"indirect at exactly 0.001", 1, 0, "building", 3, 0.001f, 10, 0},
      {"indirect just above 0.001", 1, 0, "building", 3, 0.002f, 10, 0.99f * 0.002f},
      {"indirect kind 0", 1, 0, "no", 2, 100, 10, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The messages of the case before are dropped, or an old report of the obsolete form could
    // satisfy the check below.
    lines.lines.clear();
    Ref<LODShapeWithShadow> model = c.boxRadius >= 0 ? BoxRadiusModel(c.boxRadius, c.damage) : nullptr;
    DamageObject object(model, StaticId());
    // With no model to take them from, the type and the destruction kind are set by hand, so that
    // the missing model is the only reason left for a result of 0.
    if (!model) {
      object.SetObjectType(Object::Primary);
      object.SetDestructType(Object::DestructBuilding);
    }
    // The temporary kinds take no damage, whatever the hit. They are set after the constructor so
    // that they replace what it chose.
    if (c.kind) object.SetObjectType(uint8_t(c.kind));
    object.SetPosition(Vector3P(10, 0, 10));
    DamageResult result;
    if (c.form == 0) {
      // The position is given in world space here, while the DirectHit calls below take a point
      // relative to the object.
      object.DirectHitAt(result, nullptr, nullptr, Vector3P(10, 0, 10), c.x);
    } else if (c.form == 1) {
      object.DirectHit(result, VZero, c.x, c.b, RString(), VZero);
      EXPECT_TRUE(lines.Has("Obsolete direct damage value"));
    } else if (c.form == 2) {
      // The hit lands 1 m from the origin: all three distances lie within 10.
      object.IndirectHitAt(result, nullptr, nullptr, Vector3P(10, 0, 11), c.x, c.b);
    } else {
      object.DirectHit(result, Vector3P(0, 0, 1), c.x, c.b, RString(), VZero);
    }
    EXPECT_TRUE(DamageNear(result.total, c.expected)) << result.total;
    // The radius 1e-30 squared is too small for a float and becomes 0, so dividing by it would
    // give infinity. Such boxes, like those of radius 0, take the plain 0.5 instead.
    EXPECT_TRUE(std::isfinite(result.total));
  }
}

TEST_F(ObjectDamageTest, HitByScalesTheAmountAndUsesAThirdOfTheRadius) {
  HitRecorder object(BoxRadiusModel(1), StaticId());
  DamageResult result;
  object.HitBy(result, nullptr, 1.0f, VZero); // a = 1/200 * 10 = 0.05
  ASSERT_EQ(object.hits.size(), 1u);
  EXPECT_FLOAT_EQ(object.hits[0].first, 0.05f);
  // The radius handed on is 0.3 of the object's own, which is close to a third but not equal to
  // it.
  EXPECT_FLOAT_EQ(object.hits[0].second, 0.3f * object.GetRadius());
  object.HitBy(result, nullptr, 0.1f, VZero); // a = 0.005: not above 0.01
  // The second hit was dropped before it reached DirectHit, so the count is still 1.
  EXPECT_EQ(object.hits.size(), 1u);

  // An object without a model is still hit, with radius 0, instead of being skipped.
  HitRecorder bare(nullptr, StaticId());
  bare.HitBy(result, nullptr, 1.0f, VZero);
  ASSERT_EQ(bare.hits.size(), 1u);
  EXPECT_EQ(bare.hits[0].second, 0.0f);
}

TEST_F(ObjectDamageTest, ShotsAndOwnersMustBeLocalAndAHitShotIsReported) {
  Ref<entitytest::TestType> type = new entitytest::TestType;
  Ref<EntityAIType> aiType = new EntityAITypePlain(ParamEntryPtr());
  DamageObject target(BoxRadiusModel(3), StaticId());
  target.shot = true;
  DamageResult result;
  target.DirectHitAt(result, nullptr, nullptr, target.GetPosition(), 100);
  // Hitting a shot is reported but not refused: the damage below is the usual figure for R 3.
  EXPECT_TRUE(lines.Has("Damaged shot"));
  EXPECT_TRUE(DamageNear(result.total, 0.405f));

  Ref<entitytest::OpenEntity> remoteShot = new entitytest::OpenEntity(nullptr, type);
  remoteShot->SetLocal(false);
  Ref<EntityAI> remoteOwner = new EntityAI(nullptr, aiType, CreateObjectId{});
  remoteOwner->SetLocal(false);
  DamageResult ignored;
  // A shot or an owner that is not local is enough to ignore the hit, so the damage is worked out
  // only where they are local. One result serves both calls and must still be 0 after the second.
  target.DirectHitAt(ignored, remoteShot, nullptr, target.GetPosition(), 100);
  target.DirectHitAt(ignored, nullptr, remoteOwner, target.GetPosition(), 100);
  EXPECT_EQ(ignored.total, 0.0f);
}

TEST_F(ObjectDamageTest, TheArmorOptionDividesHitsOnThePlayersVehicles) {
  Ref<EntityAIType> aiType = new EntityAITypePlain(ParamEntryPtr());
  // Vehicle ids: a brain's link to a static object goes through the
  // landscape.
  DamageObject own(BoxRadiusModel(3), VehicleId(1));
  DamageObject groupCar(BoxRadiusModel(3), VehicleId(2));
  DamageObject other(BoxRadiusModel(3), VehicleId(3));
  Ref<EntityAI> player = new EntityAI(nullptr, aiType, CreateObjectId{});
  Ref<AIGroup> group = new AIGroup;
  Ref<AIBrain> brain = new AIBrain, mate = new AIBrain, mate2 = new AIBrain;
  // The player's brain and one mate sit in the first vehicle, another mate in the second, and
  // nobody in the third. That covers a vehicle that is the player's and the group's at once, one
  // that is the group's only, and one that is neither.
  brain->SetInVehicle(&own);
  mate->SetInVehicle(&own); // own vehicle also counts as a group vehicle
  mate2->SetInVehicle(&groupCar);
  group->AddUnit(brain);
  group->AddUnit(mate);
  group->AddUnit(mate2);
  player->SetBrain(brain);
  world.world.SetPlayerOn(player);
  DifficultySettings settings;
  settings.myArmorCoef = 2;
  settings.groupArmorCoef = 4;
  Config &config = Glob().config;
  config.diffSettings.Clear();
  config.diffSettings.Add(settings);
  // The difficulty is an index into the settings, and the entry added above is number 0.
  config.difficulty = 0;

  struct Case {
    const char *what;
    bool armor;
    DamageObject *object;
    float expected;
  };
  // The player's own vehicle also holds a group mate, yet its hit is divided by 2 alone and not by
  // 4 or 8: the own coefficient takes precedence and the two are not combined.
  const Case cases[] = {
      {"own vehicle", true, &own, 0.405f / 2},
      {"group vehicle", true, &groupCar, 0.405f / 4},
      {"another vehicle", true, &other, 0.405f},
      {"option off", false, &own, 0.405f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    config.diffSettings[0].options[DTArmor] = c.armor;
    DamageResult result;
    c.object->DirectHitAt(result, nullptr, nullptr, c.object->GetPosition(), 100);
    EXPECT_TRUE(DamageNear(result.total, c.expected)) << result.total;
  }
  // The world outlives this function while the player is local to it, so the link is taken back
  // first.
  world.world.SetPlayerOn(nullptr);
}

// ---- applying damage ---------------------------------------------------------------------

TEST_F(ObjectDamageTest, DoDamageAppliesLocallyAndTellsTheNetwork) {
  DamageObject building(BoxRadiusModel(3), StaticId());
  building.realEffects = false;
  DamageResult half;
  half.total = 0.5f;
  // The first half leaves the total at 0.5 and only the hit goes out. The second brings it to 1,
  // so the same call also reports the destruction.
  building.DoDamage(half, nullptr, RString());
  EXPECT_EQ(network.calls, (std::vector<std::string>{"applyDoDamage"}));
  building.DoDamage(half, nullptr, RString());
  EXPECT_EQ(network.calls, (std::vector<std::string>{"applyDoDamage", "applyDoDamage", "destructed 0"}));
  ASSERT_EQ(building.damaged.size(), 2u);
  // The flag describes the state before the hit: the second half destroys the building but is
  // still passed on as a hit on a standing one.
  EXPECT_EQ(building.damaged[1], (std::pair<float, float>(0.5f, 0.0f)));
  EXPECT_EQ(building.destroyEffects, 1);
  building.DoDamage(half, nullptr, RString());
  EXPECT_EQ(building.destroyEffects, 1); // only on the transition

  network.calls.clear();
  DamageObject remote(BoxRadiusModel(3), StaticId(2));
  remote.local = false;
  // For an object that is not local the hit is only sent on. Its own damage stays 0, and setting
  // the damage below works the same way.
  remote.DoDamage(half, nullptr, RString());
  EXPECT_EQ(network.calls, (std::vector<std::string>{"applyDoDamage"}));
  EXPECT_EQ(remote.GetTotalDamage(), 0.0f);
  remote.RequestSetDamage(0.25f);
  EXPECT_EQ(network.calls.back(), "setDamage 0.250000");
  EXPECT_EQ(remote.GetTotalDamage(), 0.0f);

  // A local hit is computed and applied at once, only where the object is
  // local: a = 0.005 * 10 * 10 = 0.5 within range 0.6 of the origin, the
  // far end of the box 1 m out: 0.5 * 0.33 * (1 + 1 + 0.6^4).
  DamageObject hitHere(BoxRadiusModel(1), StaticId(4));
  // The sum comes to 0.5 × 0.33 × 2.1296 = 0.351. The last term falls with the fourth power of
  // range over distance, (0.6 / 1)^4 = 0.1296.
  hitHere.LocalHit(nullptr, 10, VZero);
  EXPECT_TRUE(DamageNear(hitHere.GetTotalDamage(), 0.5f * 0.33f * (2.0f + 0.1296f)));
  remote.LocalHit(nullptr, 10, VZero);
  EXPECT_EQ(remote.GetTotalDamage(), 0.0f);

  network.calls.clear();
  DamageResult none;
  // An empty result and an object whose destruction kind takes no damage both end before the
  // network is told, so neither sends a message.
  building.DoDamage(none, nullptr, RString());
  DamageObject immune(BoxRadiusModel(3, "no"), StaticId(3));
  immune.DoDamage(half, nullptr, RString());
  EXPECT_TRUE(network.calls.empty());
  EXPECT_EQ(immune.GetTotalDamage(), 0.0f);
}

// ---- repair ------------------------------------------------------------------------

TEST_F(ObjectDamageTest, RepairEndsTheDestructionEntityOnlyBelowNineTenths) {
  Ref<entitytest::TestType> type = new entitytest::TestType;
  DamageObject object(BoxRadiusModel(1), StaticId());
  // A negative repair adds damage, so the amount is not limited to positive values.
  object.Repair(-0.25f);
  EXPECT_FLOAT_EQ(object.GetTotalDamage(), 0.25f);

  struct Case {
    const char *what;
    float repairTo;
    bool deleted;
  };
  for (const Case &c : {Case{"to 0.95", 0.95f, false}, Case{"to 0.85", 0.85f, true}, Case{"to 0", 0, true}}) {
    SCOPED_TRACE(c.what);
    // Each case needs a fresh entity, because the one before may have been marked as deleted.
    Ref<entitytest::OpenEntity> smoke = new entitytest::OpenEntity(nullptr, type);
    object.SetDamageValue(1);
    object.SetDestructionEntity(smoke);
    object.SetDestroyed(1.0f);
    // The argument is the amount taken off, not the target: reaching 0.95 from 1 means a repair of
    // 0.05.
    object.Repair(1.0f - c.repairTo);
    // Any repair below full damage ends the destroyed state and resets the phase, even at 0.95,
    // where the smoke goes on.
    EXPECT_FALSE(object.GetIsDestroyed());
    EXPECT_EQ(object.GetDestroyPhase(), 0);
    EXPECT_FLOAT_EQ(object.GetTotalDamage(), c.repairTo);
    EXPECT_EQ(smoke->IsDeleted(), c.deleted);
    // The object may smoke again only when its entity was ended. While the old one still runs,
    // permission stays withdrawn so that no second one starts.
    EXPECT_EQ(object.GetCanSmoke(), c.deleted);
  }
}

TEST_F(ObjectDamageTest, ResurrectionRemovesTheRuinsAndRepairAllLeavesTheEntity) {
  struct CountingEffects : DestructionEffects {
    int removed = 0;
    void RemoveRuins() override { ++removed; }
  };
  DamageObject object(BoxRadiusModel(1), StaticId());
  // With the real effects off no entity is made, so the counting one can be attached by hand
  // before the damage is lowered.
  object.realEffects = false;
  object.SetDamageWithEffects(1);
  EXPECT_EQ(object.destroyEffects, 1);
  Ref<CountingEffects> effects = new CountingEffects();
  object.SetDestructionEntity(effects);
  object.SetDestroyed(1.0f);
  // Lowering the damage of a destroyed object brings it back: the ruins are removed once, the
  // entity ends, and the flag, the phase and the permission to smoke are reset.
  object.SetDamageWithEffects(0.5f);
  EXPECT_EQ(effects->removed, 1);
  EXPECT_TRUE(effects->IsDeleted());
  EXPECT_FALSE(object.GetIsDestroyed());
  EXPECT_TRUE(object.GetCanSmoke());
  EXPECT_EQ(object.GetDestroyPhase(), 0);

  Ref<DestructionEffects> second = new DestructionEffects();
  object.SetDamageValue(1);
  object.SetDestructionEntity(second);
  object.SetDestroyed(1.0f);
  // RepairAll clears the object's own state but does not end the entity, so a caller that wants it
  // gone has to delete it.
  object.RepairAll();
  EXPECT_EQ(object.GetDamageRecord(), nullptr);
  EXPECT_FALSE(second->IsDeleted());
  EXPECT_TRUE(object.GetCanSmoke());
  EXPECT_FALSE(object.GetIsDestroyed());
  EXPECT_EQ(object.GetDestroyPhase(), 0);
}

TEST_F(ObjectDamageTest, ALinkToAnEntityThatCannotBePermanentIsReportedAndMade) {
  Ref<entitytest::TestType> type = new entitytest::TestType;
  DamageObject object(BoxRadiusModel(1), StaticId());
  // The static id is what makes this entity unfit for a permanent link. Both messages are reports
  // only; the link is still set and smoking is still blocked by it.
  Ref<entitytest::OpenEntity> staticEntity = new entitytest::OpenEntity(nullptr, type, StaticId(4));
  object.SetDestructionEntity(staticEntity);
  EXPECT_TRUE(lines.Has("Permanent link to"));
  EXPECT_TRUE(lines.Has("Permanent link cannot point to non-permanent object"));
  EXPECT_EQ(object.GetDestructionEntity(), staticEntity.GetRef());
  EXPECT_FALSE(object.GetCanSmoke());
}

// ---- destruction kinds --------------------------------------------------------------

class ObjectDestructionTest : public ObjectDamageTest {
protected:
  // 4 x 4 squares of 16 m, flat at height 0.
  Landscape &Land() {
    Landscape &land = terrain.Make(4, 16, 4.0f, [](int, int) { return 0.0f; });
    // The global points into the terrain fixture. TearDown runs before the members are destroyed,
    // so the pointer is cleared before the landscape goes.
    GLandscape = &land;
    // The caches have to exist before a test asks for the operative fields.
    land.CreateAICaches();
    return land;
  }
  void TearDown() override { GLandscape = nullptr; }
  terraintest::TerrainLandscapeScope terrain;
};

TEST_F(ObjectDestructionTest, EachKindStartsItsEntitiesAndTellsTheNeighbours) {
  Ref<EffectsType> effectsType = new EffectsType;
  Ref<entitytest::TestType> plainType = new entitytest::TestType;
  struct Case {
    const char *what;
    const char *damage;
    bool entity;        // an entity (not static) with the type below
    bool withEffects;   // its type declares destruction effects
    float height;       // y of the object
    int animals;        // entities added to the animals list
    float collapse;     // the last collapse entity's duration, < 0 none
    bool smoke;
    int announced;
  };
  // In the collapse column -1 means that no collapse entity appears, and -2 that its duration is
  // worked out below. Declared effects take the place of a building's collapse. An engine gets
  // both a collapse and a smoke source, hence two entities, and under water it gets neither. Only
  // objects that are entities have theirs announced.
  const Case cases[] = {
      {"tree", "tree", false, false, 0, 1, 1.5f, false, 0},
      {"tent", "tent", false, false, 0, 1, 0.75f, false, 0},
      {"tree entity is announced", "tree", true, false, 0, 1, 1.5f, false, 1},
      {"building with effects", "building", true, true, 0, 1, -1, false, 1},
      {"building without effects", "building", false, false, 0, 1, -2, false, 0},
      {"engine", "engine", true, false, 0, 2, 0.5f, true, 2},
      {"engine under water", "engine", true, false, -50, 0, -1, false, 0},
      {"kind 0", "no", false, false, 0, 0, -1, false, 0},
  };
  int id = 10;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Landscape &land = Land();
    world.world.Animals().Clear();
    network.calls.clear();
    network.created.clear();
    Ref<LODShapeWithShadow> model = BoxRadiusModel(1, c.damage);
    Ref<Object> object;
    Ref<DamageObject> neighbour = new DamageObject(BoxRadiusModel(1), StaticId(++id));
    // This neighbour stands 1 m from the object and the other one 10 m away. Both are put in the
    // same square, so distance and not the square decides who is told.
    neighbour->SetPosition(Vector3P(21, c.height, 20));
    int sx, sz;
    land.PositionToSquare(21, 20, sx, sz);
    land.AddObjectToSquare(neighbour.GetRef(), sx, sz);
    Ref<DamageObject> far = new DamageObject(BoxRadiusModel(1), StaticId(++id));
    far->SetPosition(Vector3P(30, c.height, 20));
    land.AddObjectToSquare(far.GetRef(), sx, sz);
    if (c.entity) {
      Ref<entitytest::OpenEntity> e =
          new entitytest::OpenEntity(model, c.withEffects ? (EntityType *)effectsType : plainType.GetRef(), VehicleId(++id));
      // The entity gets its destruction kind by hand, matched to the model's word, so that the
      // rows with an entity follow the same kinds as the rows without one.
      e->SetNetworkId(NetworkId{2, id});
      e->SetDestructType(model->_damageName == RString("engine") ? Object::DestructEngine
                         : model->_damageName == RString("tree") ? Object::DestructTree
                                                                  : Object::DestructBuilding);
      object = e.GetRef();
    } else {
      object = new DamageObject(model, StaticId(++id));
    }
    object->SetPosition(Vector3P(20, c.height, 20));
    object->DestroyEffects(nullptr, 1, 0.05f, 0.1f);
    // The count is taken right after the call, on a list emptied at the start of the case, so it
    // holds only what this destruction added.
    EXPECT_EQ(world.world.Animals().Size(), c.animals);
    EXPECT_EQ(int(network.created.size()), c.announced);
    for (const std::string &call : network.calls) EXPECT_EQ(call, "create 1 '' -1");
    ObjectDestructed *collapse = nullptr;
    SmokeSourceOnVehicle *smoke = nullptr;
    DestructionEffects *effects = nullptr;
    for (int i = 0; i < world.world.Animals().Size(); ++i) {
      Object *a = world.world.Animals()[i];
      if (auto *d = dynamic_cast<ObjectDestructed *>(a)) collapse = d;
      if (auto *s = dynamic_cast<SmokeSourceOnVehicle *>(a)) smoke = s;
      if (auto *f = dynamic_cast<DestructionEffects *>(a)) effects = f;
    }
    if (c.collapse >= 0) {
      ASSERT_NE(collapse, nullptr);
      EXPECT_FLOAT_EQ(collapse->GetDuration(), c.collapse);
    } else if (c.collapse == -2) {
      // √(y + radius − ground) × (0.8 r + 0.4) × 0.44 with the object's r.
      ASSERT_NE(collapse, nullptr);
      // The random value depends on the object, so asking again gives the one the collapse used.
      // The object stands at height 0 on ground at 0, which leaves just its radius under the root.
      const float rr = Landscape::RandomForObject(object, 0);
      EXPECT_FLOAT_EQ(collapse->GetDuration(), std::sqrt(object->GetRadius()) * (0.8f * rr + 0.4f) * 0.44f);
    } else {
      EXPECT_EQ(collapse, nullptr);
    }
    EXPECT_EQ(smoke != nullptr, c.smoke);
    if (smoke) {
      EXPECT_EQ(object->GetDestructionEntity(), smoke);
      // The strength s2 sizes the smoke; the timing is (c, 6c, 6c).
      EXPECT_GE(smoke->GetSourceSize(), 0.25f * 0.8f);
      EXPECT_LE(smoke->GetSourceSize(), 4.0f * 1.2f);
      EXPECT_FLOAT_EQ(smoke->GetTimeToLive(), 6 * smoke->GetIn());
      EXPECT_FLOAT_EQ(smoke->GetOutTime(), 6 * smoke->GetIn());
      EXPECT_EQ(smoke->GetAttachedVehicle(), object);
    }
    if (c.withEffects) {
      ASSERT_NE(effects, nullptr);
      // The effects entity becomes the object's destruction entity, and that link is what blocks
      // further smoke.
      EXPECT_EQ(object->GetDestructionEntity(), effects);
      EXPECT_FALSE(object->GetCanSmoke());
    }
    EXPECT_EQ(neighbour->neighbourCalls, 1);
    EXPECT_EQ(far->neighbourCalls, 0);
    // The entities refer to the object of this case, so they are let go before the next landscape
    // and object are made.
    world.world.Animals().Clear();
  }
}

// ---- destroy phase -------------------------------------------------------------------

TEST_F(ObjectDamageTest, TheDestroyPhasePosesBuildingsAndTrees) {
  // A box from y = -2 to 2 centred at (0, 1, 0): base point (0, -1, 0),
  // height H = 2 + 1 = 3.
  Ref<LODShapeWithShadow> model = Model("house", Vector3P(-1, -2, -1), Vector3P(1, 2, 1));
  // The corner coordinates count from the centre of the box, so the centre has to be known to find
  // the base at y = -1 and the top at y = 2.
  model->_boundingCenter = Vector3P(0, 1, 0);
  DamageObject house(model, StaticId());
  house.SetPosition(Vector3P(5, 0, 5));
  const Vector3P top = house.Transform().FastTransform(Vector3P(0, 2, 0));
  const Vector3P base = house.Transform().FastTransform(Vector3P(0, -1, 0));
  house.SetDestroyPhase(255);
  const Vector3P flatTop = house.Transform().FastTransform(Vector3P(0, 2, 0));
  const Vector3P flatBase = house.Transform().FastTransform(Vector3P(0, -1, 0));
  // At full phase the height shrinks to a fifth, 3 m to 0.6 m, and the base sinks by 0.3 × 3 = 0.9
  // m. The base goes from -1 to -1.9, and the top ends at -1.3.
  EXPECT_NEAR(flatTop.Y() - flatBase.Y(), 0.2f * (top.Y() - base.Y()), 1e-5f);
  EXPECT_NEAR(flatBase.Y(), base.Y() - 0.3f * 3, 1e-5f);
  // Flattening changes the axes unevenly. The stored scale has to match the aside axis of the new
  // transform, or later users of the scale would work with an old value.
  EXPECT_FLOAT_EQ(house.Scale(), house.Transform().DirectionAside().Size());

  DamageObject stepped(model, StaticId(2));
  stepped.SetPosition(Vector3P(5, 0, 5));
  stepped.SetDestroyPhase(128);
  stepped.SetDestroyPhase(255);
  // Going by way of phase 128 gives the same pose as going straight to 255, so each phase is set
  // from the standing pose and does not pile up on the last.
  EXPECT_TRUE(MatrixNear(stepped.Transform(), house.Transform(), 1e-5f));
  EXPECT_TRUE(house.HasDestroyTransform());

  Ref<LODShapeWithShadow> treeModel = Model("tree", Vector3P(-1, -2, -1), Vector3P(1, 2, 1), "tree", 2, 10);
  DamageObject tree(treeModel, StaticId(3));
  tree.SetDestroyPhase(128);
  tree.SetDestroyPhase(255);
  // The tree turns by a right angle about its aside axis: up comes to lie along z, to either side,
  // while aside keeps pointing along x.
  EXPECT_NEAR(std::fabs(tree.Transform().DirectionUp().Z()), 1.0f, 1e-5f);
  EXPECT_NEAR(tree.Transform().DirectionAside().X(), 1.0f, 1e-6f);
  tree.SetIsDestroyed(true);
  EXPECT_FALSE(tree.HasGeometry());
  tree.SetDestroyPhase(0);
  // The tree was never moved, so its standing pose is the identity, and phase 0 has to undo the
  // fall completely.
  EXPECT_TRUE(MatrixNear(tree.Transform(), MIdentity, 1e-5f));
}

TEST_F(ObjectDestructionTest, ATentFlattensOntoTheSlopedGround) {
  // Rising 0.5 m per metre along x.
  Landscape &land = terrain.Make(4, 16, 4.0f, [](int x, int) { return float(x) * 2.0f; });
  GLandscape = &land;
  Ref<LODShapeWithShadow> model = Model("tent", Vector3P(-1, -1, -1), Vector3P(1, 1, 1), "tent", 1, 10);
  DamageObject tent(model, StaticId());
  tent.SetPosition(Vector3P(20, 10, 20));
  const Vector3P worldBase = tent.GetPosition();
  const Vector3P point(21, 13, 20); // 3 m above the plane through the base at x = 21 (10.5)
  const Matrix4P before = tent.Transform();
  tent.SetDestroyPhase(255);
  // The inverse of the old transform takes the world point into the tent's own space, and the new
  // transform then shows where that same point has gone.
  const Vector3P moved = tent.Transform().FastTransform(before.InverseGeneral().FastTransform(point));
  // Flattening may shift the point along x, so the ground height is taken at its new x and not at
  // 21.
  const float plane = worldBase.Y() + 0.5f * (moved.X() - worldBase.X());
  // One tenth of the height above the ground remains: 13 - 10.5 = 2.5 m becomes 0.25 m.
  EXPECT_NEAR(moved.Y() - plane, 0.1f * (13 - 10.5f), 1e-4f);
}

TEST_F(ObjectDestructionTest, SetDestroyedDropsTheOperativeFieldsOnceAndIgnoresNaN) {
  Landscape &land = Land();
  OperCache *cache = land.GetOperCache();
  ASSERT_NE(cache, nullptr);
  Ref<LODShapeWithShadow> model = Model("house", Vector3P(-1, -1, -1), Vector3P(1, 1, 1));
  DamageObject house(model, StaticId());
  house.SetPosition(Vector3P(24, 0, 24)); // square 1 (24 / 16 - 0.5 = 1)
  // GetField makes a field that is not there yet, so after this all 16 exist. The checks below use
  // FindField, which only looks and would not bring a dropped field back.
  auto fill = [&] {
    for (int z = 0; z < 4; ++z)
      for (int x = 0; x < 4; ++x) ASSERT_NE(cache->GetField(x, z, OperBuildDefault), nullptr);
  };
  fill();
  house.SetDestroyed(0.5f);
  // 0.5 × 255 = 127.5 is rounded up to 128.
  EXPECT_EQ(house.GetDestroyPhase(), 128);
  EXPECT_TRUE(house.GetIsDestroyed());
  // The house is in square 1 and the fields up to one square around it are dropped, 0 to 2 on both
  // axes. The 7 fields with x or z equal to 3 stay.
  for (int z = 0; z < 4; ++z)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(cache->FindField(x, z) != nullptr, x == 3 || z == 3) << x << "," << z;
  fill();
  // The house is already destroyed, so the second call moves the phase to 204 (0.8 × 255) but
  // leaves the refilled fields alone.
  house.SetDestroyed(0.8f);
  EXPECT_EQ(cache->GetFieldCount(), 16);

  const Matrix4P pose = house.Transform();
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    // A phase that is not finite is ignored as a whole: the stored phase, the flag and the
    // transform all keep their last good values.
    house.SetDestroyed(bad);
    EXPECT_EQ(house.GetDestroyPhase(), 204);
    EXPECT_TRUE(house.GetIsDestroyed());
    EXPECT_TRUE(house.Transform() == pose);
  }
}

TEST_F(ObjectDamageTest, AnObjectWithADestructionAnimationOnlyStoresThePhase) {
  class AnimatedHouse : public DamageObject {
  public:
    using DamageObject::DamageObject;
    ObjectDestroyAnim *GetDestroyAnimation() const override { return destroy.GetRef(); }
    Ref<ObjectDestroyAnim> destroy;
  };
  Ref<LODShapeWithShadow> model = Model("house", Vector3P(-1, -1, -1), Vector3P(1, 1, 1));
  ParamFile cfg;
  AnimatedHouse house(model, VehicleId(1));
  // The configuration is empty, so the animation has no parts of its own; that it exists is enough
  // to change how the phase is treated.
  house.destroy = new ObjectDestroyAnim(model, cfg);
  house.SetPosition(Vector3P(3, 0, 3));
  const Matrix4P pose = house.Transform();
  house.SetDestroyPhase(255);
  EXPECT_EQ(house.GetDestroyPhase(), 255);
  // The phase is stored for the animation to read, and the transform stays as it was. Posing the
  // object as well would apply the collapse twice.
  EXPECT_TRUE(house.Transform() == pose);
  EXPECT_FALSE(house.HasDestroyTransform());

  // Its collapse lasts the animation's time (the default of an empty list).
  house.SetDestroyPhase(0);
  house.DestroyEffects(nullptr, 1, 0.05f, 0.1f);
  ASSERT_EQ(world.world.Animals().Size(), 1);
  auto *collapse = dynamic_cast<ObjectDestructed *>(world.world.Animals()[0].GetRef());
  ASSERT_NE(collapse, nullptr);
  EXPECT_EQ(collapse->GetDuration(), ObjectDestroyAnim::DefaultTime);
  // The collapse entity refers to the house, which is local to this test, while the world's list
  // lasts longer.
  world.world.Animals().Clear();
}

TEST_F(ObjectDamageTest, ACollapseEntityOfNoTimeEndsAtItsFirstStep) {
  // Vehicle ids: the link to a static object goes through the landscape.
  DamageObject tree(Model("tree", Vector3P(-1, -1, -1), Vector3P(1, 1, 1), "tree", 1, 10), VehicleId(2));
  Ref<ObjectDestructed> instant = new ObjectDestructed(&tree, 0.0f);
  // With a duration of 0 the elapsed time cannot be divided by it; the first step has to go
  // straight to the final phase and end the entity.
  instant->Simulate(0.1f, SimulationImportance(0));
  EXPECT_EQ(tree.GetDestroyPhase(), 255);
  EXPECT_TRUE(tree.GetIsDestroyed());
  EXPECT_TRUE(instant->IsDeleted());
}

TEST(ExplosionStart, MovesTheDueTimeOnlyWhenItLiesFarAhead) {
  struct Counting : IExplosion {
    int updates = 0;
    void CheckExplosion() override { ++updates; }
    // These two only open up the base's time functions, so the test can set the due time before
    // the start and read it afterwards.
    void SetNextTime(int32_t time) { SetExplosionTime(time); }
    int32_t GetNextTime() const { return GetExplosionTime(); }
  };
  struct Case {
    int32_t due, start, expected;
  };
  // A due time up to 30000 after the start stays, and one of 30001 is moved to the start. A time
  // before the start is left alone. In the last case the difference is 4294967294, which wraps to
  // -2 in 32 bits, yet it must still count as far ahead.
  for (const Case &c : {Case{100000, 0, 0}, Case{30000, 0, 30000}, Case{30001, 0, 0}, Case{5, 10, 5},
                        Case{2147483647, -2147483647, -2147483647}}) {
    Counting effect;
    effect.SetNextTime(c.due);
    effect.StartAt(c.start);
    EXPECT_EQ(effect.GetNextTime(), c.expected) << c.due << " " << c.start;
    // Starting checks the explosion exactly once, whether or not the time was moved.
    EXPECT_EQ(effect.updates, 1);
  }
}

// ---- queries -------------------------------------------------------------------------

TEST_F(ObjectDamageTest, SavingAndRemovalQueries) {
  DamageObject object(BoxRadiusModel(1), StaticId());
  EXPECT_FALSE(object.MustBeSaved());
  object.Remove();
  EXPECT_TRUE(lines.Has("Cannot remove primary object"));
  // From here each reason for saving is set and taken back before the next, so every check depends
  // on one reason alone: smoke blocked, damage, or the destroyed flag.
  object.SetCanSmoke(false);
  EXPECT_TRUE(object.MustBeSaved());
  object.SetCanSmoke(true);
  object.SetDamageValue(0.1f);
  EXPECT_TRUE(object.MustBeSaved());
  object.SetDamageValue(0);
  object.SetIsDestroyed(true);
  EXPECT_TRUE(object.MustBeSaved());
  DamageObject vehicle(BoxRadiusModel(1), VehicleId(4));
  // An object with a vehicle id must be saved even when nothing about it has changed.
  EXPECT_TRUE(vehicle.MustBeSaved());

  // Destroy transform: a phase, no destruction animation, a posing kind.
  DamageObject rock(BoxRadiusModel(1, "engine"), StaticId(5));
  // The phase is set, but this kind is not posed by it, so the object has no destroy transform.
  rock.SetDestroyPhase(100);
  EXPECT_FALSE(rock.HasDestroyTransform());
  DamageObject intact(BoxRadiusModel(1), StaticId(6));
  EXPECT_FALSE(intact.HasDestroyTransform());
}

// ---- effect figures -------------------------------------------------------------------

// A generator whose first draw is the state wanted / 2^31: the step is
// state' = (12345 - state * 1043968403) mod 2^31, solved for state.
RandomGenerator GeneratorDrawingFirst(float draw) {
  const uint32_t a = 1043968403u;
  // This finds the number that undoes a multiplication by a, modulo 2^32. Any odd number is its
  // own inverse in the lowest three bits, and each round doubles the correct bits: 3, 6, 12, 24,
  // 48. Four rounds would already cover 32 bits.
  uint32_t inverse = a;
  for (int i = 0; i < 5; ++i) inverse *= 2u - a * inverse;
  // A draw of 0.5 asks for the state 1073741824, half of 2^31.
  const uint32_t wanted = uint32_t(double(draw) * 2147483648.0);
  // The unsigned arithmetic wraps at 2^32, which does no harm because the mask then keeps the
  // value modulo 2^31, as the step itself does.
  const uint32_t seed = ((12345u - wanted) * inverse) & 0x7FFFFFFFu;
  return RandomGenerator(0, int32_t(seed));
}

TEST_F(ObjectDamageTest, DestructionEffectFiguresOfContentAndSize) {
  GRandGen = GeneratorDrawingFirst(0.5f);
  DestructionFigures f = DestructionEffectFigures(100, 2);
  // The total intensity is the fire's plus 0.6, here 1.1 + 0.6 = 1.7, and both intervals are 0.03
  // times their intensity: 0.033 and 0.051. With content 0 and the same draw only the 0.6 remains.
  EXPECT_FLOAT_EQ(f.fireIntensity, 1.1f);
  EXPECT_FLOAT_EQ(f.intensity, 1.7f);
  EXPECT_FLOAT_EQ(f.fireInterval, 0.033f);
  EXPECT_FLOAT_EQ(f.interval, 0.051f);
  EXPECT_FLOAT_EQ(f.lifeTime, 18.0f);

  // The first call has used up draws, so the generator is set again to give the second one the
  // same start.
  GRandGen = GeneratorDrawingFirst(0.5f);
  f = DestructionEffectFigures(0, 2);
  EXPECT_EQ(f.fireIntensity, 0.0f);
  EXPECT_FLOAT_EQ(f.intensity, 0.6f);

  // Content 0 burns only when the first draw lies above 0.8.
  for (float draw : {0.5f, 0.79f, 0.81f, 0.95f}) {
    // Each round starts from a new generator, since the rule looks at the first draw after the
    // call begins.
    GRandGen = GeneratorDrawingFirst(draw);
    EXPECT_EQ(DestructionEffectFigures(0, 2).fireIntensity > 0, draw > 0.8f) << draw;
  }
}

TEST_F(ObjectDamageTest, TheDestroySoundDependsOnTheKind) {
  const std::string text = "class CfgDestroy { class TreeHit { sound[] = {\"tree.wss\", 1, 1}; };"
                           " class BuildingHit { sound[] = {\"house.wss\", 2, 1}; }; };";
  ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
  struct Case {
    const char *damage;
    const char *sound;
  };
  // Trees and tents share one configured sound, and the other two kinds take the building's.
  for (const Case &c : {Case{"tree", "tree.wss"}, Case{"tent", "tree.wss"}, Case{"building", "house.wss"},
                        Case{"engine", "house.wss"}}) {
    SCOPED_TRACE(c.damage);
    DamageObject object(BoxRadiusModel(1, c.damage), StaticId());
    SoundPars pars;
    object.GetDestroySound(pars);
    // The name is searched for the file instead of compared, so anything put around it does not
    // matter, and a name without data is read as empty.
    EXPECT_NE(std::string(pars.name.Data() ? pars.name.Data() : "").find(c.sound), std::string::npos);
  }
  // The parsed configuration is global, so it is emptied for the tests that follow.
  Pars().Clear();
}

} // namespace damagetest
