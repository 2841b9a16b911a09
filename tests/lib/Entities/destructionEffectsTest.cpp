// Destruction effects: the schedule of the fuel explosion, the elements
// built from a type's "DestructionEffects", the explosion and its damage,
// the step with its lights, sea level, damage around and gradual
// destruction, finishing at once, creation message 175 and the saved
// state; and the explosion entity of a hit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/Buildings/building.hpp"
#include "lib/Entities/destructionEntities.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/impactEntities.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Smokes/particleSourceTypes.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/Smokes/smoke.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Shots/shotFixtures.hpp"
#include "tests/lib/World/objectFindingWorld.hpp"
#include "tests/lib/archiveText.hpp"

namespace destructioneffectstest {

// The fixture puts this time into Glob().time for each test, and nothing advances it by itself. A
// schedule such as Now + 20000 therefore stays in the future however many steps a test runs, while
// StartAt(Now) is due at once.
constexpr int32_t Now = 400000;
// A value for the refusal cases of message 175. It compares unequal to everything, itself
// included, so it can be fed in but not checked with EXPECT_EQ.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// The shared configuration; a test adds the entries of its own effects
// class "HouseEffects".
const char *const BaseConfig = R"(
class CfgAmmo { class FuelExplosion { simulation = "shotShell"; hit = 100; indirectHit = 40; indirectHitRange = 8; }; };
class CfgLights {
  class Fire { color[] = {"intensity", "interval", "fireIntensity"}; ambient[] = {"fireInterval", "lifeTime", 0}; brightness = 1; };
};
class CfgDestructPos {
  class Hide { timeBeforeHiding = "intensity * 2"; hideDuration = "lifeTime + 1"; };
  class Fixed { timeBeforeHiding = "2"; hideDuration = "4"; };
};
class CfgDamageAround { class Around { radiusRatio = "2"; indirectHit = "30"; }; };
)";

// An entry of "DestructionEffects" with its three factors.
std::string Entry(const char *name, const char *simulation, const char *type, float intensity = 1,
                  float interval = 1, float lifeTime = 1) {
  // std::to_string writes six decimals, so a factor below 0.0000005 would reach the configuration
  // as 0. The factors used here are small whole numbers and come through exactly.
  return "class " + std::string(name) + " { simulation = \"" + simulation + "\"; type = \"" + type +
         "\"; position = \"\"; intensity = " + std::to_string(intensity) + "; interval = " +
         std::to_string(interval) + "; lifeTime = " + std::to_string(lifeTime) + "; };\n";
}

// The building's type: its destruction effects come from "HouseEffects".
class HouseType : public EntityAIType {
public:
  HouseType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
  // The loader's result decides whether the type counts as having effects. The message test leaves
  // this call out for its plainType to get an object whose effects are refused.
  void TakeEffects(const ParamEntry &cls) { _hasDestructionEffects = LoadDestructionEffects(cls, _destructionEffects); }
};

// The destroyed building B: its secondary explosion strength is set by the
// test.
class House : public EntityAI {
public:
  // The model may be null: the owners are made without one, since only their identity matters. The
  // building under test needs a model, because the damage around it is measured from the model's
  // radius.
  House(LODShapeWithShadow *model, EntityAIType *type, const CreateObjectId &id) : EntityAI(model, type, id) {}
  float GetSecondaryExplosion() const override { return strength; }
  // Tokens are compared by address, not by content. Claiming the building class matters on the
  // receiving side of message 175, where a building explodes at once. Other tokens go to the base
  // class.
  bool IsKindOf(const ObjectClassToken &token) const override {
    return &token == &BuildingClassToken || EntityAI::IsKindOf(token);
  }
  // Multiplied by the random explosion factor to give the direct hit. Tests set it to 0 when the
  // explosion must deal no damage, so that a recorded hit can only come from another element.
  float strength = 200;
};

// The receiver's copies by network id.
class CopyNetwork : public NetworkManager {
public:
  // Installs itself while its member is being initialised and keeps the instance it displaced. The
  // destructor puts that one back, so two such networks must end in the reverse of the order in
  // which they began.
  CopyNetwork() : _previous(SetInstance(this)) {}
  ~CopyNetwork() override { SetInstance(_previous); }
  Object *GetObject(const NetworkId &id) const override {
    // The first pair with the id wins, and an unknown id gives null. The message test relies on
    // this when it swaps the object behind an id without touching the message.
    for (const auto &[key, object] : copies)
      if (key == id) return object;
    return nullptr;
  }
  // Plain pointers: the network keeps nothing alive, so whoever adds an object must hold a
  // reference to it for as long as lookups may happen.
  std::vector<std::pair<NetworkId, Object *>> copies;

private:
  NetworkManager *_previous;
};

// Uses one number both as the creation id and as the vehicle's object id, so distinct numbers keep
// the two apart together. The building is 1 and the owners start at 2.
CreateObjectId VehicleId(int32_t id) { return CreateObjectId{id, ObjectId::Vehicle(id)}; }

class DestructionEffectsTest : public typetest::TypeConfigTest {
protected:
  // The globals are saved in the initialiser list, before the body replaces them. The generator
  // gets a fixed seed, so the draws are the same in every run and a test can work them out in
  // advance. The landscape is built in the body because it needs the address of the world, which
  // must already exist.
  DestructionEffectsTest() : _previousRandom(GRandGen), _previousScene(GScene) {
    Glob().time = Now;
    GRandGen = RandomGenerator(0, 99);
    GScene = &scene;
    scene.camera = Vector3P(50, 10, 0);
    land = std::make_unique<shottest::HitRecordingLandscape>(GEngine, &scope.world, true);
    GLandscape = land.get();
  }
  // The globals are reset before the members go. The landscape is destroyed after this body, so
  // GLandscape would otherwise point to a destroyed object while the remaining members are
  // released.
  ~DestructionEffectsTest() override {
    GLandscape = nullptr;
    GScene = _previousScene;
    GRandGen = _previousRandom;
    Glob().time = 0;
  }
  // Everything that may refer to types or configuration entries is released first: the building,
  // its type, the recorded hits, the world's entities and the source types. Only then are the
  // types and the configuration cleared; the other order would leave references into what has
  // gone.
  void TearDown() override {
    house = nullptr;
    type = nullptr;
    land->hits.clear();
    scope.world.Animals().Clear();
    scope.world.Vehicles().Clear();
    ParticleSourceTypes().Clear();
    EffectsSourceTypes().Clear();
    ClearTypesAndConfig();
  }
  // The configuration with the effects class, and B at (50, 10, 0): a
  // model of radius 6.
  void Prepare(const std::string &entries, const std::string &more = "", const std::string &base = BaseConfig) {
    // The recorded hits hold the ammunition of the configuration that goes.
    hits.insert(hits.end(), land->hits.begin(), land->hits.end());
    // The numbers of the earlier hits stay readable for the test; only the link to the old
    // ammunition is cut. Without this, the kept hits would hold on to a configuration that Use is
    // about to replace.
    for (shottest::RecordedHit &hit : hits) hit.info.ammo = nullptr;
    land->hits.clear();
    house = nullptr;
    type = nullptr;
    scope.world.objects.clear();
    // The base can be exchanged as a whole, which is how tests leave out the fuel explosion or
    // change its hit. The effects class comes last, after whatever classes the test adds.
    Use(base + more + "class HouseEffects { class DestructionEffects { " + entries + " }; };");
    type = new HouseType();
    type->TakeEffects(*(Pars() >> "HouseEffects"));
    Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
    // Set by hand, as the model has no geometry. The reach of the damage around is worked out from
    // it: a ratio of 2 with a scale of 1.5 gives 2 * 6 * 1.5 = 18.
    model->_boundingSphere = 6;
    house = new House(model, type, VehicleId(1));
    house->SetPosition(Vector3P(50, 10, 0));
    house->SetNetworkId(NetworkId{1, 10});
    // References read from a saved state are looked up again among the world's objects. The
    // saved-state tests add the owner to the same list for that reason.
    scope.world.objects.push_back(house.GetRef());
  }
  // Another AI entity (the owner) with the network id.
  Ref<House> Owner(int32_t id) {
    // Has no model and shares the building's type, so Prepare must have run. Owner(2) gets the
    // network id {1, 12}, apart from the building's {1, 10}; the number 0 would make them equal.
    // The caller holds the only reference.
    Ref<House> owner = new House(nullptr, type, VehicleId(id));
    owner->SetNetworkId(NetworkId{1, 10 + id});
    return owner;
  }
  Ref<DestructionEffects> Effects(const DestructionFigures &f = {1, 1, 1, 1, 1}, EntityAI *owner = nullptr) {
    // Five ones leave the factors of the configuration entries as they are. Uses the current type
    // and building, so effects made before a further Prepare still belong to the earlier ones.
    return new DestructionEffects(type->GetDestructionEffects(), owner, house, f);
  }
  // The explosion factor the next two draws give.
  static float NextFactor() {
    // Draws from a copy, so the global generator stays where it is and the explosion gets the same
    // two numbers. With draws of 0.2 and 0.6 the factor is 0.5 + 0.8 * 0.25 = 0.7; the range is
    // 0.5 to 1. The result holds only if nothing else draws before the explosion.
    RandomGenerator copy = GRandGen;
    const float r1 = copy.NextFloat();
    const float r2 = copy.NextFloat();
    return 0.5f + (r1 + r2) * 0.25f;
  }
  static bool Holds(const std::vector<Ref<Light>> &list, const Light *light) {
    // Looks for the very same object. An equal light made anew would not count, which lets the
    // tests tell a light that was put back from a new one.
    for (const Ref<Light> &l : list)
      if (l.GetRef() == light) return true;
    return false;
  }

  banktest::DummyEngineScope engineScope;
  entitytest::EntityLines lines;
  // Makes its world the global one for its own lifetime. It is declared before the landscape,
  // which holds the world's address, so the landscape is destroyed first.
  struct Scope {
    Scope() : previous(GWorld) { GWorld = &world; }
    ~Scope() { GWorld = previous; }
    worldtest::ObjectFindingWorld<entitytest::WorldDouble> world;
    World *previous;
  } scope;
  std::unique_ptr<shottest::HitRecordingLandscape> land;
  SceneDouble scene;
  CopyNetwork network;
  // The hits of an earlier configuration of the test, without ammunition.
  std::vector<shottest::RecordedHit> hits;
  Ref<HouseType> type;
  Ref<House> house;

private:
  RandomGenerator _previousRandom;
  AbstractScene *_previousScene;
};

// ---- schedule ----

TEST_F(DestructionEffectsTest, StartAtMovesOnlyAFarScheduleAndExplodesWhenDue) {
  Prepare(Entry("L", "light", "Fire"));
  // A new schedule stands at TimeNever, which is far enough away for any real time to replace it.
  // Since the time asked for has already come, the same call also sets off the explosion.
  Ref<DestructionEffects> fresh = Effects();
  EXPECT_EQ(fresh->GetExplosionTime(), IExplosion::TimeNever);
  fresh->StartAt(Now);
  EXPECT_EQ(fresh->GetExplosionTime(), Now);
  EXPECT_TRUE(fresh->IsExploded());

  Ref<DestructionEffects> later = Effects();
  // A schedule moves only when the requested time is much earlier. Ten seconds earlier (60000
  // against 50000) changes nothing; forty seconds earlier (60000 against 20000) is taken over. The
  // limit lies somewhere between the two.
  later->SetExplosionTime(Now + 60000);
  later->StartAt(Now + 50000);
  EXPECT_EQ(later->GetExplosionTime(), Now + 60000);
  later->StartAt(Now + 20000);
  EXPECT_EQ(later->GetExplosionTime(), Now + 20000);
  EXPECT_FALSE(later->IsExploded());

  // Never minus the earliest time overflows 32 bits.
  Ref<DestructionEffects> copy = Effects();
  copy->StartAt(IExplosion::TimeEarliest);
  // The difference has to be formed in a wider type. In 32 bits it could turn negative, look like
  // a small gap and leave the schedule at never.
  EXPECT_EQ(copy->GetExplosionTime(), -2147483647);
  EXPECT_TRUE(copy->IsExploded());
}

// ---- building the elements ----

TEST_F(DestructionEffectsTest, InitMakesOneElementPerEntryWithTheScaledValues) {
  // Each entry uses another kind of element, so each list must end up with exactly one. The entry
  // of an unknown kind adds to none of them and only leaves a line in the log.
  Prepare(Entry("L", "light", "Fire", 2, 3, 4) + Entry("P", "particles", "NoSource") + Entry("S", "sound", "Hum") +
        Entry("D", "destroy", "Hide", 2, 1, 5) + Entry("R", "ruin", "heap") + Entry("A", "damageAround", "Around") +
        Entry("X", "nosuch", "Any"));
  // Five different primes, multiplied by the entry's 2, 3 and 4, so that each product shows which
  // factor went where: 5 * 2 = 10, 7 * 3 = 21, 11 * 2 = 22, 13 * 3 = 39 and 17 * 4 = 68. Equal
  // factors would hide a mix-up.
  Ref<DestructionEffects> effects = Effects({5, 7, 11, 13, 17});
  ASSERT_EQ(effects->GetLights().Size(), 1);
  EXPECT_EQ(effects->GetParticleSources().Size(), 1);
  EXPECT_EQ(effects->GetSounds().Size(), 1);
  ASSERT_EQ(effects->GetDestructPos().Size(), 1);
  ASSERT_EQ(effects->GetRuins().Size(), 1);
  ASSERT_EQ(effects->GetDamageAround().Size(), 1);
  EXPECT_TRUE(lines.Has("Unknown destruction effect nosuch for " + std::string(house->GetDebugName().Data())));

  // (intensity x 2, interval x 3, fireIntensity x 2, fireInterval x 3,
  // lifeTime x 4) as the light's colours read them.
  const auto *light = dynamic_cast<const LightPoint *>(effects->GetLights()[0].light.GetRef());
  ASSERT_NE(light, nullptr);
  EXPECT_FLOAT_EQ(light->GetDiffuse().r, 10);
  EXPECT_FLOAT_EQ(light->GetDiffuse().g, 21);
  EXPECT_FLOAT_EQ(light->GetDiffuse().b, 22);
  EXPECT_FLOAT_EQ(light->GetAmbient().r, 39);
  EXPECT_FLOAT_EQ(light->GetAmbient().g, 68);
  EXPECT_FLOAT_EQ(effects->GetLights()[0].timeToLive, 68);
  // The light exists from the start but joins the scene only with the explosion, so effects that
  // are still waiting shine on nothing.
  EXPECT_FALSE(Holds(scene.primaryLights, light));
  // "destroy": intensity 5 x 2 read twice, lifeTime 17 x 5 plus one.
  EXPECT_FLOAT_EQ(effects->GetDestructPos()[0].delay, 20);
  EXPECT_FLOAT_EQ(effects->GetDestructPos()[0].duration, 86);
  // The running time starts at the full duration, not at 0.
  EXPECT_FLOAT_EQ(effects->GetDestructPos()[0].time, 86);
  EXPECT_STREQ(effects->GetRuins()[0].model.Data(), "heap.p3d");
  // These two come straight from constant expressions in the configuration. The factors passed in
  // change them only if an expression names a factor.
  EXPECT_FLOAT_EQ(effects->GetDamageAround()[0].radiusRatio, 2);
  EXPECT_FLOAT_EQ(effects->GetDamageAround()[0].indirectHit, 30);
  EXPECT_FALSE(effects->GetLights()[0].doUnderWater);
}

TEST_F(DestructionEffectsTest, AStaticOwnerIsReportedAndEffectsWithoutObjectEndAtOnce) {
  Prepare(Entry("L", "light", "Fire"));
  Ref<House> owner = new House(nullptr, type, CreateObjectId{-1, ObjectId(-5)});
  Ref<DestructionEffects> effects = Effects({1, 1, 1, 1, 1}, owner);
  EXPECT_TRUE(lines.Has("Warning: Destruction of " + std::string(house->GetDebugName().Data()) +
                        " owned by a static object (" + owner->GetDebugName().Data() + ")"));

  // Without an object there is no type to report on and nothing to build: the owner and the five
  // figures are kept, but no element is made. With nothing left to wait for, the first step
  // deletes the entity.
  Ref<DestructionEffects> bare = new DestructionEffects(type->GetDestructionEffects(), house, nullptr, {2, 3, 4, 5, 6});
  EXPECT_EQ(bare->GetOwner(), house.GetRef());
  EXPECT_EQ(bare->GetFigures().lifeTime, 6);
  EXPECT_EQ(bare->GetLights().Size(), 0);
  bare->Simulate(0.1f, 0);
  EXPECT_TRUE(bare->IsDeleted());
}

// ---- the explosion ----

TEST_F(DestructionEffectsTest, TheFuelExplosionHitsWithTheScaledStrength) {
  Prepare(Entry("L", "light", "Fire"));
  Ref<House> owner = Owner(2);
  Ref<DestructionEffects> effects = Effects({1, 1, 1, 1, 1}, owner);
  effects->SetPosition(Vector3P(50, 10, 0));
  // Must be worked out before StartAt, which explodes at once and uses up the two draws.
  const float factor = NextFactor();
  effects->StartAt(Now);
  EXPECT_TRUE(effects->IsExploded());
  const Light *light = effects->GetLights()[0].light.GetRef();
  EXPECT_TRUE(Holds(scene.primaryLights, light));
  EXPECT_TRUE(Holds(scene.secondaryLights, light));
  ASSERT_EQ(land->hits.size(), 1u);
  const shottest::RecordedHit &hit = land->hits[0];
  // The direct hit is the building's strength times the factor. The indirect hit grows in the same
  // ratio as the direct hit against the ammunition's own 100, while the range stays as configured.
  // A factor of 0.75 gives a hit of 150 and an indirect hit of 40 * 150 / 100 = 60.
  EXPECT_FLOAT_EQ(hit.info.hit, 200 * factor);
  EXPECT_FLOAT_EQ(hit.info.indirectHit, 40 * (200 * factor) / 100);
  EXPECT_FLOAT_EQ(hit.info.indirectHitRange, 8);
  EXPECT_TRUE(hit.info.velocity == Vector3P(0, 1, 0));
  EXPECT_TRUE(hit.info.position == Vector3P(50, 10, 0));
  // The damage is credited to the owner, and the building is passed as the surface, not as the
  // object hit. There is no shot, since the explosion does not come from a projectile.
  EXPECT_EQ(hit.shooter, owner.GetRef());
  EXPECT_EQ(hit.shot, nullptr);
  EXPECT_EQ(hit.surface, house.GetRef());
  EXPECT_EQ(hit.hitObject, nullptr);
  EXPECT_EQ(hit.component, -1);
  EXPECT_EQ(hit.energy, 1.0f);
  EXPECT_EQ(hit.coefficient, 0.3f);
  // Once only.
  effects->CheckExplosion();
  // The exploded state blocks a second explosion, so it does no harm that the check runs again in
  // later steps.
  EXPECT_EQ(land->hits.size(), 1u);

  // No strength, or a copy on another machine: no damage.
  house->strength = 0;
  Effects()->StartAt(Now);
  house->strength = 200;
  Ref<DestructionEffects> remote = Effects();
  // A copy that is not local goes through the whole explosion, its lights included, but leaves the
  // damage to the machine that owns it. Otherwise the same explosion would be counted once per
  // copy.
  remote->SetLocal(false);
  remote->StartAt(Now);
  EXPECT_TRUE(remote->IsExploded());
  EXPECT_EQ(land->hits.size(), 1u);
}

TEST_F(DestructionEffectsTest, AMissingOrHitlessFuelExplosion) {
  // An ammunition without a hit keeps its indirect hit.
  Prepare(Entry("L", "light", "Fire"), "", std::regex_replace(std::string(BaseConfig), std::regex("hit = 100;"), "hit = 0;"));
  const float factor = NextFactor();
  Effects()->StartAt(Now);
  ASSERT_EQ(land->hits.size(), 1u);
  EXPECT_FLOAT_EQ(land->hits[0].info.hit, 200 * factor);
  // The scaling divides by the ammunition's own hit. With a hit of 0 there is no ratio to form, so
  // the configured indirect hit of 40 is used unchanged.
  EXPECT_EQ(land->hits[0].info.indirectHit, 40.0f);

  Prepare(Entry("L", "light", "Fire"), "", "class CfgLights { class Fire {}; };");
  // The hit of the first half was moved here by Prepare, and the landscape's own list starts empty
  // again. The count at the end therefore belongs to the second configuration alone.
  EXPECT_EQ(hits.size(), 1u);
  Ref<DestructionEffects> effects = Effects();
  effects->StartAt(Now);
  EXPECT_TRUE(lines.Has("No explosion type"));
  // Missing ammunition costs only the damage. The state still changes and the lights still come
  // on, so the effects can run to their end and do not wait for an explosion forever.
  EXPECT_TRUE(effects->IsExploded());
  EXPECT_TRUE(Holds(scene.primaryLights, effects->GetLights()[0].light.GetRef()));
  EXPECT_EQ(land->hits.size(), 0u);
}

// ---- the step ----

TEST_F(DestructionEffectsTest, LightsFollowTheObjectAndGoWhenTheirTimeRunsOut) {
  Prepare(Entry("L", "light", "Fire", 1, 1, 2) + Entry("S", "sound", "Hum", 1, 1, 1));
  Ref<DestructionEffects> effects = Effects();
  // Given in the building's model space, so the light has to follow both the building's place and
  // its turn.
  effects->Lights()[0].pos = Vector3P(1, 2, 3);
  effects->Simulate(0.5f, 0);
  EXPECT_FALSE(effects->IsExploded()) << "not scheduled";
  // Time does not run before the explosion: half a second has passed and the light still has its
  // full 2 seconds.
  EXPECT_FLOAT_EQ(effects->GetLights()[0].timeToLive, 2);

  effects->StartAt(Now);
  Matrix4P frame = MIdentity;
  Matrix3P turn;
  // A quarter turn, so that an offset which is added without being rotated ends up in the wrong
  // place and is noticed.
  turn.SetRotationY(1.5707964f);
  frame.SetOrientation(turn);
  frame.SetPosition(Vector3P(30, 5, 0));
  house->SetTransform(frame);
  effects->Simulate(0.5f, 0);
  ASSERT_NE(effects->GetLights()[0].light, nullptr);
  EXPECT_LT(effects->GetLights()[0].light->GetPosition().Distance(frame.FastTransform(Vector3P(1, 2, 3))), 1e-5f);
  EXPECT_TRUE(effects->Transform().Position() == house->Position());
  // The sound's time runs below 0 in this step and ends in the next.
  effects->Simulate(1.0f, 0);
  EXPECT_NE(effects->GetSounds()[0].sound, nullptr);
  EXPECT_NE(effects->GetLights()[0].light, nullptr);
  EXPECT_FALSE(effects->IsDeleted());
  // The light's time goes 2, 1.5, 0.5, 0 and it is removed in the step that reaches 0. The sound
  // goes 1, 0.5, -0.5 and is removed one step later, at the same moment as the light. With both
  // gone, the entity deletes itself.
  effects->Simulate(0.5f, 0);
  EXPECT_EQ(effects->GetLights()[0].light, nullptr);
  EXPECT_EQ(effects->GetSounds()[0].sound, nullptr);
  EXPECT_TRUE(effects->IsDeleted());
}

TEST_F(DestructionEffectsTest, BelowSeaLevelOnlyTheUnderwaterElementsGoOn) {
  Prepare(Entry("L", "light", "Fire", 1, 1, 10) + Entry("M", "light", "Fire", 1, 1, 10) +
        Entry("S", "sound", "Hum", 1, 1, 10));
  Ref<DestructionEffects> effects = Effects();
  // The elements stand in the order of the configuration, so index 1 is the entry M. Only this one
  // may outlive the dive below sea level.
  effects->Lights()[1].doUnderWater = true;
  effects->StartAt(Now);
  effects->Simulate(1, 0);
  house->SetPosition(Vector3P(50, -1, 0));
  effects->Simulate(1, 0);
  EXPECT_EQ(effects->GetLights()[0].light, nullptr);
  EXPECT_NE(effects->GetLights()[1].light, nullptr);
  // Ten seconds less two steps of one second: time goes on running under water for an element that
  // is allowed there. It is also what keeps the entity alive after the other light and the sound
  // have gone.
  EXPECT_FLOAT_EQ(effects->GetLights()[1].timeToLive, 8);
  EXPECT_EQ(effects->GetSounds()[0].sound, nullptr);
  EXPECT_FALSE(effects->IsDeleted());
}

TEST_F(DestructionEffectsTest, TheDamageAroundActsOnceWhenTheRuinsAreComplete) {
  Prepare(Entry("A", "damageAround", "Around"));
  house->strength = 0;
  // The building's scale enters the radius, so a scale other than 1 is needed to see it in the
  // result.
  house->SetScale(1.5f);
  Ref<DestructionEffects> effects = Effects();
  effects->StartAt(Now);
  // The explosion itself does not set off the damage around; that is left to the step. There are
  // no ruins here, so they count as complete in the first step.
  EXPECT_EQ(land->hits.size(), 0u);
  effects->Simulate(1, 0);
  ASSERT_EQ(land->hits.size(), 1u);
  const shottest::RecordedHit &hit = land->hits[0];
  EXPECT_EQ(hit.info.hit, 0.0f);
  EXPECT_EQ(hit.info.ammo, nullptr);
  EXPECT_FLOAT_EQ(hit.info.indirectHit, 30);
  EXPECT_FLOAT_EQ(hit.info.indirectHitRange, 2 * 6 * 1.5f);
  EXPECT_EQ(hit.surface, house.GetRef());
  EXPECT_EQ(hit.coefficient, 0.3f);
  // The element is taken out once it has acted, which is why the further step below adds no second
  // hit. The list was the last thing the entity waited for.
  EXPECT_EQ(effects->GetDamageAround().Size(), 0);
  EXPECT_TRUE(effects->IsDeleted());
  effects->Simulate(1, 0);
  EXPECT_EQ(land->hits.size(), 1u);
}

TEST_F(DestructionEffectsTest, ADestructionStepRaisesTheLevelAfterItsDelay) {
  Prepare(Entry("D", "destroy", "Fixed"));
  house->strength = 0;
  Ref<DestructionEffects> effects = Effects();
  effects->StartAt(Now);
  // Step 1 is the explosion's step.
  const int phases[] = {0, 64, 128, 191, 255};
  // After step n the level is (n - 1) / 4 of 255, the 4 being the configured duration: 63.75
  // becomes 64, 127.5 becomes 128, 191.25 becomes 191 and then 255 is reached. The entity goes in
  // the same step that completes the destruction.
  for (int step = 0; step < 5; ++step) {
    effects->Simulate(1, 0);
    EXPECT_EQ(house->GetDestroyPhase(), phases[step]) << step + 1;
    EXPECT_EQ(effects->IsDeleted(), step == 4) << step + 1;
  }

  // A level already higher stays.
  house->SetDestroyPhase(0);
  house->SetDestroyed(0.9f);
  // Read back instead of written as a number, so the check does not depend on how 0.9 is rounded
  // to a level.
  const uint8_t high = house->GetDestroyPhase();
  Ref<DestructionEffects> again = Effects();
  again->StartAt(Now);
  // Only four steps: they would bring the level to 191, which is below the present one, so a step
  // that wrote its value blindly would lower it. A fifth step would reach 255 and prove nothing.
  for (int step = 0; step < 4; ++step) again->Simulate(1, 0);
  EXPECT_EQ(house->GetDestroyPhase(), high);
}

TEST_F(DestructionEffectsTest, FinishingNowEndsEverythingAndWaitsOnlyForPendingRuins) {
  Prepare(Entry("L", "light", "Fire", 1, 1, 10) + Entry("D", "destroy", "Fixed"));
  Ref<DestructionEffects> effects = Effects();
  // Called without any schedule. The effects count as exploded, yet no hit is dealt although the
  // building has its full strength, because finishing skips the explosion's damage.
  effects->FinishNow();
  EXPECT_TRUE(effects->IsExploded());
  EXPECT_TRUE(effects->IsDeleted());
  EXPECT_EQ(land->hits.size(), 0u);

  // A ruin without a type is pending until the next step, which releases
  // the rest and completes the destruction.
  Ref<DestructionEffects> pending = Effects();
  pending->AddRuin("nothing");
  pending->FinishNow();
  EXPECT_FALSE(pending->IsDeleted());
  // A tenth of a second is far too short for the light's 10 seconds or the 4 seconds of the
  // destruction to run out. That both are finished afterwards is the work of the earlier
  // FinishNow.
  pending->Simulate(0.1f, 0);
  EXPECT_EQ(pending->GetLights()[0].light, nullptr);
  EXPECT_EQ(house->GetDestroyPhase(), 255);
  EXPECT_TRUE(pending->IsDeleted());
}

// ---- message 175 ----

struct Message175 {
  // The message belongs to this struct and the contexts only point to it, so the struct must
  // outlive them. One message serves the sender first and the receivers afterwards, as its data
  // stays in place between contexts.
  Message175() : message(CreateNetworkMessage(NMTCreateDestructionEffects)), format(GetNetworkMessageFormat(175)) {}
  NetworkMessageContext Context(bool sending) { return NetworkMessageContext(message.get(), format, NMCCreate, sending); }
  // A cast to a reference throws if the factory returned a message of another class, so a wrong
  // type cannot go unnoticed.
  NetworkMessageCreateDestructionEffects &Data() { return dynamic_cast<NetworkMessageCreateDestructionEffects &>(*message); }
  std::unique_ptr<NetworkMessage> message;
  const NetworkMessageFormat *format;
};

TEST_F(DestructionEffectsTest, Message175CarriesObjectOwnerAndFactors) {
  Prepare(Entry("L", "light", "Fire", 1, 1, 10));
  Ref<House> owner = Owner(2);
  Ref<DestructionEffects> original = Effects({1, 2, 3, 4, 5}, owner);
  EXPECT_EQ(original->GetNMType(NMCCreate), 175);
  EXPECT_EQ(original->GetNMType(NMCUpdateDamage), -1);
  Message175 m;
  ASSERT_NE(m.format, nullptr);
  auto send = m.Context(true);
  ASSERT_EQ(original->TransferMsg(send), TMOK);
  EXPECT_STREQ(m.Data().type.Data(), "#destructioneffects");
  EXPECT_EQ(m.Data().object, house->GetNetworkId());
  EXPECT_EQ(m.Data().owner, owner->GetNetworkId());
  // Five different numbers, so that two fields written in the wrong order would show.
  EXPECT_EQ(m.Data().intensity, 1);
  EXPECT_EQ(m.Data().interval, 2);
  EXPECT_EQ(m.Data().fireIntensity, 3);
  EXPECT_EQ(m.Data().fireInterval, 4);
  EXPECT_EQ(m.Data().lifeTime, 5);

  // The receiver's copy of B builds the effects of its type, registers
  // them and, being a building, explodes at once.
  Ref<House> copyOfHouse = new House(house->GetShape(), type, VehicleId(7));
  // The copy has a network id of its own but is listed under the sender's id of the building. The
  // receiver must find it through the id in the message.
  copyOfHouse->SetNetworkId(NetworkId{2, 10});
  network.copies.push_back({house->GetNetworkId(), copyOfHouse.GetRef()});
  network.copies.push_back({owner->GetNetworkId(), owner.GetRef()});
  auto receive = m.Context(false);
  Ref<Entity> made = DestructionEffects::CreateFromMessage(receive);
  auto *copy = dynamic_cast<DestructionEffects *>(made.GetRef());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetObject(), copyOfHouse.GetRef());
  EXPECT_EQ(copy->GetOwner(), owner.GetRef());
  EXPECT_EQ(copy->GetFigures().fireInterval, 4);
  // The factor 5 from the message times the 10 of the entry. This shows that the receiver builds
  // the elements from its own type and scales them with the transmitted factors.
  EXPECT_FLOAT_EQ(copy->GetLights()[0].timeToLive, 50);
  EXPECT_EQ(copyOfHouse->GetDestructionEntity(), copy);
  EXPECT_TRUE(copy->IsExploded());

  // Refused: an object without effects, a factor that is no number.
  Ref<HouseType> plainType = new HouseType();
  Ref<House> plain = new House(nullptr, plainType, VehicleId(8));
  // The id in the message stays the same, but now leads to an object without effects. The refusal
  // is a null result, which the caller has to expect.
  network.copies[0].second = plain.GetRef();
  auto noEffects = m.Context(false);
  EXPECT_EQ(DestructionEffects::CreateFromMessage(noEffects), nullptr);
  network.copies[0].second = copyOfHouse.GetRef();
  // Both values need a check of their own kind: a not-a-number fails every ordered comparison, so
  // a plain range test can let it pass, while an infinity is caught only by an upper limit or a
  // finiteness test.
  for (float bad : {NaN, std::numeric_limits<float>::infinity()}) {
    m.Data().intensity = bad;
    auto refused = m.Context(false);
    EXPECT_EQ(DestructionEffects::CreateFromMessage(refused), nullptr) << bad;
  }

  // A message of another class is reported.
  std::unique_ptr<NetworkMessage> crater = CreateNetworkMessage(NMTCreateCrater);
  NetworkMessageContext wrong(crater.get(), GetNetworkMessageFormat(NMTCreateCrater), NMCCreate, true);
  (void)original->TransferMsg(wrong);
  // The log holds the wording of the failed cast as it stands in the source. Rewording that
  // expression changes the line and makes this check fail.
  EXPECT_TRUE(lines.Has("dynamic_cast<NetworkMessageCreateDestructionEffects *>(ctx.GetNetworkMessage())"));
}

// ---- saved state ----

TEST_F(DestructionEffectsTest, TheSavedStateRoundTripsAndLightsComeBackWhenExploded) {
  Prepare(Entry("L", "light", "Fire", 1, 1, 10) + Entry("D", "destroy", "Fixed") + Entry("S", "sound", "Hum"));
  Ref<House> owner = Owner(2);
  scope.world.objects.push_back(owner.GetRef());
  Ref<DestructionEffects> original = Effects({1, 1, 1, 1, 1}, owner);
  // Both differ from the values a missing key would give, so a field that is not read would show.
  // They are exact in binary, which allows the strict comparison after the way through text.
  original->SetExplosionFactors(0.25f, 0.5f);
  original->SetExplosionTime(Now + 5000);
  original->DestructSteps()[0].doUnderWater = true;
  const std::string text = testsupport::ArchiveSaveText(*original);
  for (const char *key : {"minExplosionFactor", "maxExplosionFactor", "explosionTime", "exploded", "object",
                          "owner", "sounds", "destructPos"})
    EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;

  // Starts without an object, owner or elements, so whatever is found below comes from the text.
  Ref<DestructionEffects> loaded = new DestructionEffects();
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  EXPECT_EQ(loaded->GetMinExplosionFactor(), 0.25f);
  EXPECT_EQ(loaded->GetMaxExplosionFactor(), 0.5f);
  EXPECT_EQ(loaded->GetExplosionTime(), Now + 5000);
  EXPECT_FALSE(loaded->IsExploded());
  EXPECT_EQ(loaded->GetObject(), house.GetRef());
  EXPECT_EQ(loaded->GetOwner(), owner.GetRef());
  ASSERT_EQ(loaded->GetDestructPos().Size(), 1);
  EXPECT_TRUE(loaded->GetDestructPos()[0].doUnderWater);
  EXPECT_EQ(loaded->GetDestructPos()[0].delay, 2);
  EXPECT_EQ(loaded->GetDestructPos()[0].duration, 4);
  EXPECT_EQ(loaded->GetSounds().Size(), 1);
  // The sounds and destruction steps come back in a new instance, the lights do not. They return
  // only in an instance that still holds them, as the next part shows.
  EXPECT_EQ(loaded->GetLights().Size(), 0);

  // Exploded effects that hold lights put them back in the second pass.
  Ref<DestructionEffects> burning = Effects();
  burning->SetLocal(false);
  burning->StartAt(Now);
  const std::string exploded = testsupport::ArchiveSaveText(*burning);
  // The scene forgets the lights while the effects keep theirs. Loading into the same object must
  // then register them again, and only in the second pass: the first leaves the scene empty.
  scene.primaryLights.clear();
  scene.secondaryLights.clear();
  ASSERT_EQ(testsupport::ArchiveLoadFirstPass(exploded, *burning), LSOK);
  EXPECT_TRUE(scene.primaryLights.empty());
  ASSERT_EQ(testsupport::ArchiveLoadText(exploded, *burning), LSOK);
  EXPECT_TRUE(Holds(scene.primaryLights, burning->GetLights()[0].light.GetRef()));
  EXPECT_TRUE(Holds(scene.secondaryLights, burning->GetLights()[0].light.GetRef()));

  // A missing key fails with its statement.
  const std::string missing = std::regex_replace(text, std::regex("explosionTime=[^;]*;"), "");
  Ref<DestructionEffects> failed = new DestructionEffects();
  EXPECT_NE(testsupport::ArchiveLoadText(missing, *failed), LSOK);
  // The expected line is the text of the failing statement, argument names included, so it has to
  // follow any change to that statement.
  EXPECT_TRUE(lines.Has("::Serialize(ar, \"explosionTime\", _explosionTime, 1)"));
}

// ---- the explosion entity ----

class ExplosionTest : public DestructionEffectsTest {};

TEST_F(ExplosionTest, TheFactorsFollowTheIntensityAndTheExplosionEndsWithItsEffects) {
  Prepare("", "class Boom { class L { simulation = \"light\"; type = \"Fire\"; intensity = 1; interval = 1; "
            "lifeTime = 1; position[] = {0, 0, 0}; }; };");
  struct Case {
    float i, intensity, interval, fireIntensity, fireInterval, lifeTime;
  };
  // The expected figures are linear in the first value: each of the second row is 0.3 times the
  // one in the first, for example 0.018 * 0.3 = 0.0054. The entry's own factors are all 1, so the
  // light shows the explosion's factors directly.
  for (const Case &c : {Case{1, 0.6f, 0.018f, 0.3f, 0.009f, 1}, Case{0.3f, 0.18f, 0.0054f, 0.09f, 0.0027f, 0.3f}}) {
    Ref<Explosion> explosion = new Explosion("Boom", c.i);
    EXPECT_EQ(explosion->GetSimulationPrecision(), 0.2f);
    ASSERT_EQ(explosion->GetEffects().GetLights().Size(), 1);
    const auto *light = dynamic_cast<const LightPoint *>(explosion->GetEffects().GetLights()[0].light.GetRef());
    ASSERT_NE(light, nullptr);
    EXPECT_NEAR(light->GetDiffuse().r, c.intensity, 1e-6f) << c.i;
    EXPECT_NEAR(light->GetDiffuse().g, c.interval, 1e-6f) << c.i;
    EXPECT_NEAR(light->GetDiffuse().b, c.fireIntensity, 1e-6f) << c.i;
    EXPECT_NEAR(light->GetAmbient().r, c.fireInterval, 1e-6f) << c.i;
    EXPECT_NEAR(light->GetAmbient().g, c.lifeTime, 1e-6f) << c.i;
    // The shorter light has 0.3 seconds and still 0.1 left after this step. The next step of a
    // whole second ends both cases, since the longer one then has only 0.8 left.
    explosion->Simulate(0.2f, 0);
    EXPECT_FALSE(explosion->IsDeleted()) << c.i;
    explosion->Simulate(1, 0);
    EXPECT_TRUE(explosion->IsDeleted()) << c.i;
  }
  Ref<Explosion> far = new Explosion("Boom", 1);
  // With 3 as the second argument a hundredth of a second is enough, although the light would have
  // had a full second to go.
  far->Simulate(0.01f, 3);
  EXPECT_TRUE(far->IsDeleted());
  // Made without an effects class, it has no elements and ends in its first step. It may still be
  // stepped, as the check of PrepareSimulation shows.
  Ref<Explosion> factory = new Explosion();
  EXPECT_TRUE(factory->PrepareSimulation());
  factory->Simulate(0.01f, 0);
  EXPECT_TRUE(factory->IsDeleted());
}

TEST_F(ExplosionTest, TheEffectsAreSaved) {
  Prepare("", "class CfgSFX { class Hum { sounds[] = {\"hum\"}; hum[] = {\"hum.wss\", 1, 1, 100, 1, 5, 5, 5}; "
            "empty[] = {\"\", 0, 0}; }; };"
            "class Boom { class S { simulation = \"sound\"; type = \"Hum\"; intensity = 1; interval = 1; lifeTime = 4; }; };");
  Ref<Explosion> explosion = new Explosion("Boom", 1);
  const std::string text = testsupport::ArchiveSaveText(*explosion);
  EXPECT_NE(text.find("class effects"), std::string::npos) << text;
  Ref<Explosion> loaded = new Explosion();
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  ASSERT_EQ(loaded->GetEffects().GetSounds().Size(), 1) << text;
  EXPECT_EQ(loaded->GetEffects().GetSounds()[0].timeToLive, 4);
  // The class is renamed, not cut out, so the text stays well formed and loading fails for the
  // missing name alone.
  const std::string missing = std::regex_replace(text, std::regex("class effects"), "class other");
  Ref<Explosion> failed = new Explosion();
  EXPECT_NE(testsupport::ArchiveLoadText(missing, *failed), LSOK);
  EXPECT_TRUE(lines.Has("ar.Serialize(\"effects\", _effects, 1)"));
}

// ---- wreck smoke ----

const char *const SmokeConfig = R"(
class CfgCloudlets {
  class DestructedEngineSmoke { interval = 0.3; cloudletShape = ""; cloudletDuration = 2; cloudletAnimPeriod = 1;
    cloudletSize = 1; cloudletAlpha = 1; cloudletGrowUp = 1; cloudletFadeIn = 0; cloudletFadeOut = 1; cloudletAccY = 0;
    cloudletMinYSpeed = -10; cloudletMaxYSpeed = 10; cloudletColor[] = {1, 1, 1, 1}; initT = 0; deltaT = 0;
    initYSpeed = 1; density = 1; size = 0.5; timeToLive = 1; in = 1; out = 1; };
  class DefaultSmoke : DestructedEngineSmoke { interval = 0.5; timeToLive = 3; };
  class Explosion { interval = 0.02; cloudletShape = ""; cloudletDuration = 0.7; cloudletAnimPeriod = 1; cloudletSize = 1;
    cloudletAlpha = 1; cloudletGrowUp = 0.1; cloudletFadeIn = 0; cloudletFadeOut = 0.5; cloudletAccY = 0;
    cloudletMinYSpeed = -10; cloudletMaxYSpeed = 10; cloudletColor[] = {1, 0.5, 0.2, 1}; initT = 0; deltaT = 0;
    size = 0.3; sourceSize = 0.2; };
};
class CfgDestroy { class EngineHit { sound[] = {"engineHit.wss", 2, 1.5, 300}; }; };
)";

// The sound scene that records what it is asked to play.
class WreckSoundScene : public SoundScene {
public:
  Ref<AbstractWave> OpenAndPlay(const char *name, Object *, bool, const Vector3P &position, const Vector3P &, float volume,
                                float frequency, float distance) override {
    // Takes a copy of the name, so the record stays valid after the caller's text has gone. Null
    // is returned in place of a wave, so nothing is left playing.
    played.push_back({name, position, volume, frequency, distance});
    return nullptr;
  }
  struct Played {
    std::string name;
    Vector3P position;
    float volume, frequency, distance;
  };
  std::vector<Played> played;
};

class WreckSmokeTest : public DestructionEffectsTest {
protected:
  WreckSmokeTest() : _previousSound(GSoundScene) {
    GSoundScene = &sound;
    scope.world.SetCloudletType(cloudletType);
  }
  // Runs after TearDown and before the members go. The cloudlets and the world's link to their
  // type are removed while the type still exists, and the global sound scene is put back before
  // this one is destroyed.
  ~WreckSmokeTest() override {
    scope.world.Cloudlets().Clear();
    scope.world.SetCloudletType(nullptr);
    GSoundScene = _previousSound;
  }
  // The wreck W at (20, 0, 0) with identity orientation.
  void Wreck(const std::string &base = BaseConfig) {
    Prepare("", SmokeConfig, base);
    house->SetPosition(Vector3P(20, 0, 0));
  }
  // Looked up on each call, because Prepare replaces the configuration and an entry kept from
  // before would belong to the old one.
  static ParamEntryPtr Cloudlet(const char *name) { return Pars() >> "CfgCloudlets" >> name; }
  Ref<SmokeSourceVehicle> Free(float strength = 1.5f, EntityAI *owner = nullptr) {
    Ref<SmokeSourceVehicle> smoke = new SmokeSourceVehicle(Cloudlet("DestructedEngineSmoke"), 7, strength, owner);
    smoke->SetPosition(Vector3P(20, 0, 0));
    return smoke;
  }
  Ref<SmokeSourceOnVehicle> OnWreck(float strength = 1.5f, EntityAI *owner = nullptr,
                                    const Vector3P &point = Vector3P(1, 2, 0)) {
    // The point is in the wreck's model space. With the wreck at (20, 0, 0) and not turned, the
    // default point puts the source at (21, 2, 0).
    return new SmokeSourceOnVehicle(Cloudlet("DestructedEngineSmoke"), 7, strength, owner, house, point);
  }
  // The strength of W that gives the hit after the next factor.
  void SetHit(float hit) { house->strength = hit / NextFactor(); }
  static std::string SaveText(SmokeSourceVehicle &smoke) {
    // The class has several bases with a Serialize or state of their own. The cast picks the
    // entity's side, through which the smoke and explosion parts are saved as well.
    return testsupport::ArchiveSaveText(static_cast<Entity &>(smoke));
  }
  static LSError LoadText(const std::string &text, SmokeSourceVehicle &smoke) {
    return testsupport::ArchiveLoadText(text, static_cast<Entity &>(smoke));
  }

  WreckSoundScene sound;
  Ref<entitytest::TestType> cloudletType = new entitytest::TestType();

private:
  SoundScene *_previousSound;
};

TEST_F(WreckSmokeTest, TheSmokeAndTheFireSourcesFollowTheStrength) {
  Wreck();
  Ref<SmokeSourceVehicle> smoke = Free(1.5f);
  // 0.3 divided by the strength of 1.5. The interval in the configuration plays no part: the
  // factory's source below is configured with 0.5 and still gets 0.3 at strength 1.
  EXPECT_FLOAT_EQ(smoke->GetInterval(), 0.2f);
  EXPECT_FLOAT_EQ(smoke->GetSpeed().Y(), 0) << "the entity's own speed";
  // Two bases have a GetSpeed. The unqualified call gives the entity's motion through the world,
  // the qualified one the speed of the smoke, so the two must not be confused.
  EXPECT_FLOAT_EQ(smoke->SmokeSource::GetSpeed().Y(), 4.5f);
  EXPECT_FLOAT_EQ(smoke->SmokeSource::GetSize(), 1.5f);
  EXPECT_FLOAT_EQ(smoke->GetSourceSize(), 1.5f);
  EXPECT_FLOAT_EQ(smoke->GetTimeToLive(), 1);
  EXPECT_FLOAT_EQ(smoke->GetSimulationPrecision(), 0.2f);
  EXPECT_EQ(smoke->GetLight(), nullptr);
  EXPECT_EQ(smoke->GetLightTime(), 0.0f);
  EXPECT_EQ(smoke->GetObjectType(), Smoke::SmokeObjectKind);

  const WeaponCloudsSource &fire = smoke->GetFire(), &dark = smoke->GetDarkFire();
  EXPECT_FLOAT_EQ(fire.GetInterval(), 0.02f) << "read from \"Explosion\"";
  EXPECT_FLOAT_EQ(fire.GetCloudletDuration(), 0.7f);
  EXPECT_FLOAT_EQ(dark.GetInterval(), 0.05f);
  // Serves as the yardstick for the dark fire, which takes its shape from the built-in settings
  // while the bright fire reads its own from the configuration.
  const WeaponCloudsSource basic(0.05f);
  EXPECT_EQ(dark.GetShape(), basic.GetShape());
  EXPECT_TRUE(dark.GetCloudletColor() == Color(0.15f, 0.15f, 0.1f, 1));
  for (const WeaponCloudsSource *source : {&fire, &dark}) {
    EXPECT_FLOAT_EQ(source->GetSize(), 1.5f);
    EXPECT_FLOAT_EQ(source->GetSourceSize(), 1.5f);
    // A negative time means that the source is not burning. Both fires wait like this until the
    // explosion gives them a time.
    EXPECT_LT(source->GetTimeToLive(), 0);
  }
  EXPECT_TRUE(smoke->IsKindOf(SmokeSourceVehicleClassToken));
  EXPECT_TRUE(smoke->IsKindOf(EntityClassToken));
  EXPECT_TRUE(smoke->PrepareSimulation());
  EXPECT_EQ(smoke->GetExplosion(), static_cast<IExplosion *>(smoke.GetRef()));
  EXPECT_EQ(smoke->GetAttachedVehicle(), nullptr);
  smoke->AttachToVehicle(house);
  // A source without a place on a vehicle ignores the request and still reports none. The derived
  // class below behaves differently and accepts it.
  EXPECT_EQ(smoke->GetAttachedVehicle(), nullptr);
  EXPECT_EQ(smoke->GetExplosionTime(), IExplosion::TimeNever);
  // Nothing to create or remove.
  smoke->CreateRuinsNow();
  smoke->RemoveRuins();

  // The factory's row: "DefaultSmoke" at strength 1, no owner.
  Ref<Object> made = NewNonAIVehicle("#smokesource");
  auto *factory = dynamic_cast<SmokeSourceVehicle *>(made.GetRef());
  ASSERT_NE(factory, nullptr);
  EXPECT_FLOAT_EQ(factory->GetInterval(), 0.3f);
  EXPECT_FLOAT_EQ(factory->GetTimeToLive(), 3);
  EXPECT_FLOAT_EQ(factory->SmokeSource::GetSize(), 1);
  EXPECT_EQ(factory->GetOwner(), nullptr);
}

TEST_F(WreckSmokeTest, ASourceOnAVehicleFollowsItUntilDetached) {
  Wreck();
  Ref<SmokeSourceOnVehicle> smoke = OnWreck();
  EXPECT_LT(smoke->Position().Distance(Vector3P(21, 2, 0)), 1e-5f);
  EXPECT_LT(smoke->Transform().Direction().Distance(Vector3P(0, 0, 1)), 1e-5f);
  Matrix4P frame = MIdentity;
  Matrix3P turn;
  turn.SetRotationY(1.5707964f);
  frame.SetOrientation(turn);
  frame.SetPosition(Vector3P(30, 0, 0));
  house->SetTransform(frame);
  smoke->FollowVehicle();
  // The point is turned with the wreck before the wreck's position is added, and the source's own
  // directions turn along. The quarter turn makes a missing rotation visible.
  EXPECT_LT(smoke->Position().Distance(frame.FastTransform(Vector3P(1, 2, 0))), 1e-5f);
  EXPECT_LT(smoke->Transform().Direction().Distance(frame.Rotate(Vector3P(0, 0, 1))), 1e-5f);
  EXPECT_LT(smoke->Transform().DirectionUp().Distance(frame.DirectionUp()), 1e-5f);
  EXPECT_EQ(smoke->GetAttachedVehicle(), house.GetRef());
  smoke->DetachFromVehicle();
  EXPECT_EQ(smoke->GetAttachedVehicle(), nullptr);
  smoke->AttachToVehicle(house);
  EXPECT_EQ(smoke->GetAttachedVehicle(), house.GetRef());
}

TEST_F(WreckSmokeTest, TheFuelExplosionSizesTheFireByItsHit) {
  Wreck();
  struct Case {
    float hit, size, time;
  };
  // The fire does not grow in proportion: ten times the hit gives four times the size and five
  // times the duration. A hit of 49.9 is too small for a fire, so the sources keep the size of the
  // strength 1.5 and the negative time.
  for (const Case &c : {Case{100, 0.25f, 0.25f}, Case{1000, 1, 1.25f}, Case{49.9f, 1.5f, -1}}) {
    land->hits.clear();
    sound.played.clear();
    Ref<House> owner = Owner(3);
    Ref<SmokeSourceOnVehicle> smoke = OnWreck(1.5f, owner);
    // Divides the wanted hit by the factor of the next two draws, so that strength times factor
    // gives it back. It stands after the source is made and right before the copy of the
    // generator, since a draw in between would change the hit.
    SetHit(c.hit);
    // The draws: two for the factor, one for the smoke's time, one for the
    // sound's frequency.
    RandomGenerator copy = GRandGen;
    copy.NextFloat();
    copy.NextFloat();
    // Lies between 32 and 48 seconds; a draw of 0.5 gives 40 * 1.0 = 40. The draws are taken in a
    // fixed order, so adding or moving one in the explosion shifts all later values.
    const float d = 40 * (0.8f + 0.4f * copy.NextFloat());
    // Varies the configured frequency of 1.5 by up to 5 percent either way.
    const float pitch = 0.95f + 0.1f * copy.NextFloat();
    smoke->StartAt(Now);
    EXPECT_TRUE(smoke->IsExploded()) << c.hit;
    for (const WeaponCloudsSource *fire : {&smoke->GetFire(), &smoke->GetDarkFire()}) {
      EXPECT_FLOAT_EQ(fire->GetSize(), c.size) << c.hit;
      EXPECT_FLOAT_EQ(fire->GetSourceSize(), c.size) << c.hit;
      EXPECT_FLOAT_EQ(fire->GetTimeToLive(), c.time) << c.hit;
    }
    // A hit that is too small still marks the source as exploded, but brings no damage, no sound
    // and no change to the smoke.
    if (c.time < 0) {
      EXPECT_FLOAT_EQ(smoke->GetTimeToLive(), 1) << "the smoke is unchanged";
      EXPECT_TRUE(land->hits.empty());
      EXPECT_TRUE(sound.played.empty());
      continue;
    }
    EXPECT_EQ(smoke->GetIn(), 0.0f);
    EXPECT_FLOAT_EQ(smoke->GetTimeToLive(), d);
    // The time to live and the fade-out both get the drawn value and the fade-in is 0, so the
    // smoke lasts twice that value in all.
    EXPECT_FLOAT_EQ(smoke->GetOut(), d);
    EXPECT_GE(d, 32.0f);
    EXPECT_LT(d, 48.0f);
    ASSERT_EQ(sound.played.size(), 1u) << c.hit;
    // The configuration writes the name with a capital letter; it reaches the sound scene in lower
    // case.
    EXPECT_EQ(sound.played[0].name, "enginehit.wss");
    EXPECT_FLOAT_EQ(sound.played[0].frequency, 1.5f * pitch);
    EXPECT_TRUE(sound.played[0].position == smoke->Position());
    ASSERT_EQ(land->hits.size(), 1u);
    const shottest::RecordedHit &hit = land->hits[0];
    EXPECT_NEAR(hit.info.hit, c.hit, c.hit * 1e-5f);
    EXPECT_FLOAT_EQ(hit.info.indirectHit, 40 * hit.info.hit / 100);
    EXPECT_EQ(hit.surface, house.GetRef());
    EXPECT_EQ(hit.shooter, owner.GetRef());
    EXPECT_EQ(hit.coefficient, 0.3f);
    EXPECT_EQ(hit.energy, 1.0f);
    // Once only.
    smoke->StartAt(Now);
    EXPECT_EQ(sound.played.size(), 1u);
  }

  // Without a vehicle the ammunition's hit of 100 stays; a remote source
  // damages nothing.
  land->hits.clear();
  // Without a vehicle there is no strength to multiply, so the ammunition's own values are used
  // and no random factor enters the hit.
  Ref<SmokeSourceVehicle> free = Free();
  free->StartAt(Now);
  ASSERT_EQ(land->hits.size(), 1u);
  EXPECT_EQ(land->hits[0].info.hit, 100.0f);
  EXPECT_EQ(land->hits[0].surface, nullptr);
  Ref<SmokeSourceVehicle> remote = Free();
  remote->SetLocal(false);
  remote->StartAt(Now);
  // The remote source burns as long as a hit of 100 makes it burn, so the visible side is
  // complete; only the damage is left out.
  EXPECT_FLOAT_EQ(remote->GetFire().GetTimeToLive(), 0.25f);
  EXPECT_EQ(land->hits.size(), 1u);
}

TEST_F(WreckSmokeTest, WithoutAFuelExplosionNothingFollows) {
  Wreck("class CfgNothing {};");
  Ref<SmokeSourceOnVehicle> smoke = OnWreck();
  smoke->StartAt(Now);
  EXPECT_TRUE(lines.Has("No explosion type"));
  EXPECT_TRUE(smoke->IsExploded());
  // Missing ammunition ends the matter early: the source counts as exploded, which later allows it
  // to go, but its fires keep their negative time.
  EXPECT_LT(smoke->GetFire().GetTimeToLive(), 0);
  EXPECT_TRUE(sound.played.empty());
  EXPECT_TRUE(land->hits.empty());
}

TEST_F(WreckSmokeTest, TheFlashRisesForASecondAndFallsForOne) {
  Wreck();
  SetHit(1000);
  Ref<SmokeSourceOnVehicle> smoke = OnWreck();
  smoke->StartAt(Now);
  struct Step {
    float e;
    bool lit;
  };
  // Half-second steps. The brightness climbs by 0.75 per step to 1.5 after one second, falls back
  // by the same amount and reaches 0 after two seconds, when the light is dropped. The fire lasts
  // only 1.25 seconds, so the flash goes on after it.
  for (const Step &s : {Step{0.75f, true}, Step{1.5f, true}, Step{0.75f, true}, Step{0, false}}) {
    smoke->Simulate(0.5f, 1);
    LightPoint *light = smoke->GetLight();
    EXPECT_EQ(light != nullptr, s.lit) << s.e;
    if (!light) continue;
    EXPECT_TRUE(Holds(scene.primaryLights, light));
    EXPECT_TRUE(Holds(scene.secondaryLights, light));
    EXPECT_FLOAT_EQ(light->GetDiffuse().r, s.e);
    EXPECT_FLOAT_EQ(light->GetDiffuse().a, s.e);
    EXPECT_FLOAT_EQ(light->GetAmbient().g, 0.2f * s.e);
    EXPECT_FLOAT_EQ(light->GetAmbient().a, s.e);
    EXPECT_TRUE(light->GetPosition() == smoke->Position());
  }
  // One light was used for the whole flash and only its values were changed; a light made anew in
  // each step would have left more entries here.
  EXPECT_EQ(scene.primaryLights.size(), 1u);

  // Far away no light is made; the fire burns all the same.
  SetHit(1000);
  Ref<SmokeSourceOnVehicle> far = OnWreck();
  far->StartAt(Now);
  far->Simulate(0.5f, 3);
  EXPECT_EQ(far->GetLight(), nullptr);
  // 1.25 seconds less the step of 0.5. Leaving out the light does not stop the fire's clock.
  EXPECT_FLOAT_EQ(far->GetFire().GetTimeToLive(), 0.75f);
}

TEST_F(WreckSmokeTest, TheSourceGoesOnlyOnceExplodedAndBurntOut) {
  Wreck();
  Ref<SmokeSourceOnVehicle> waiting = OnWreck();
  // Twenty seconds are far more than the configured smoke needs, so only the explosion that has
  // not come keeps the source alive.
  for (int step = 0; step < 40; ++step) waiting->Simulate(0.5f, 1);
  EXPECT_FALSE(waiting->IsDeleted()) << "its smoke has ended, its explosion never came";
  const int cloudlets = scope.world.Cloudlets().Size();
  waiting->Simulate(0.5f, 1);
  EXPECT_EQ(scope.world.Cloudlets().Size(), cloudlets);

  SetHit(1000);
  Ref<SmokeSourceOnVehicle> burning = OnWreck();
  burning->StartAt(Now);
  int steps = 0;
  // The limit of 200 steps is 100 seconds. The longest possible smoke lasts 2 * 48 = 96 seconds,
  // or 192 steps, so the loop ends by itself unless the source fails to go.
  for (; steps < 200 && !burning->IsDeleted(); ++steps) burning->Simulate(0.5f, 1);
  EXPECT_TRUE(burning->IsDeleted());
  // The smoke lasts d + d from the explosion (64 s at least).
  EXPECT_GT(steps, 128);
}

TEST_F(WreckSmokeTest, TheSavedStateKeepsTheExplosionButNotTheAttachment) {
  Wreck();
  Ref<House> owner = Owner(3);
  scope.world.objects.push_back(owner.GetRef());
  Ref<SmokeSourceOnVehicle> smoke = OnWreck(1.5f, owner);
  smoke->SetExplosionFactors(0.25f, 1);
  smoke->SetExplosionTime(Now + 3000);
  // One step moves the smoke's times away from their starting values, so the comparison after
  // loading is not between two fresh sources.
  smoke->Simulate(0.5f, 1);
  const std::string text = SaveText(*smoke);
  for (const char *key : {"_lightTime", "_owner", "_fire", "_darkFire", "_minExplosionFactor",
                          "_maxExplosionFactor", "_exploded", "_explosionTime", "inOutDensity", "outTime"})
    EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
  // The attachment's keys: the vehicle and the model-space place.
  EXPECT_EQ(text.find("class Entity"), std::string::npos) << text;
  // The line break in front ties the search to the start of a line, so a longer key that merely
  // ends in the same letters does not count.
  EXPECT_EQ(text.find("\npos[]"), std::string::npos) << text;
  EXPECT_EQ(text.find("\ndir[]"), std::string::npos) << text;

  // Made with another strength and without a vehicle. Its own interval would be 0.3, so the 0.2
  // found below must come from the text. Since the attachment is not written, a free source can
  // read what a source on a vehicle saved.
  Ref<SmokeSourceVehicle> loaded = Free(1);
  ASSERT_EQ(LoadText(text, *loaded), LSOK) << text;
  EXPECT_EQ(loaded->GetOwner(), owner.GetRef());
  EXPECT_EQ(loaded->GetMinExplosionFactor(), 0.25f);
  EXPECT_EQ(loaded->GetMaxExplosionFactor(), 1.0f);
  EXPECT_EQ(loaded->GetExplosionTime(), Now + 3000);
  EXPECT_FALSE(loaded->IsExploded());
  EXPECT_FLOAT_EQ(loaded->GetInterval(), 0.2f);
  // The smoke's "speed" is not the entity's.
  EXPECT_FLOAT_EQ(loaded->SmokeSource::GetSpeed().Y(), 4.5f);
  EXPECT_TRUE(loaded->GetSpeed() == VZero);
  EXPECT_FLOAT_EQ(loaded->GetTimeToLive(), smoke->GetTimeToLive());
  EXPECT_FLOAT_EQ(loaded->GetInTime(), smoke->GetInTime());
  EXPECT_FLOAT_EQ(loaded->GetFire().GetInterval(), 0.02f);

  // Defaults of the explosion part.
  const std::string bare = std::regex_replace(
      std::regex_replace(std::regex_replace(text, std::regex("_minExplosionFactor=[^;]*;"), ""),
                         std::regex("_maxExplosionFactor=[^;]*;"), ""),
      std::regex("_explosionTime=[^;]*;"), "");
  Ref<SmokeSourceVehicle> defaults = Free(1);
  ASSERT_EQ(LoadText(bare, *defaults), LSOK) << bare;
  EXPECT_EQ(defaults->GetMinExplosionFactor(), 0.5f);
  EXPECT_EQ(defaults->GetMaxExplosionFactor(), 0.75f);
  // An absent time is read as the earliest one, not as never, which is what a new source starts
  // with. A state without the key is therefore already due.
  EXPECT_EQ(defaults->GetExplosionTime(), IExplosion::TimeEarliest);

  // A light time that is not finite (the text form reads no NaN; the
  // infinities stand for it) makes no light, even while the fire burns.
  for (const char *bad : {"1e999", "-1e999"}) {
    SetHit(1000);
    Ref<SmokeSourceOnVehicle> burning = OnWreck();
    burning->StartAt(Now);
    // The number is too large for a float and is read as an infinity of the given sign. Only the
    // light's time is exchanged, and the rest of the burning source stays as saved.
    const std::string loadedText =
        std::regex_replace(SaveText(*burning), std::regex("_lightTime=[^;]*;"), std::string("_lightTime=") + bad + ";");
    Ref<SmokeSourceVehicle> relit = Free(1);
    ASSERT_EQ(LoadText(loadedText, *relit), LSOK) << loadedText;
    // Both infinities become 2, the end of the two-second flash, so the flash counts as over and
    // does not start again.
    EXPECT_EQ(relit->GetLightTime(), 2.0f) << bad;
    relit->Simulate(0.1f, 1);
    // Confirms that the fire is still burning after the step. The missing light therefore comes
    // from the replaced time and not from a fire that has gone out.
    EXPECT_GE(relit->GetFire().GetTimeToLive(), 0) << bad;
    EXPECT_EQ(relit->GetLight(), nullptr) << bad;
  }

  // Failures name the smoke part and, on a vehicle, the base.
  const std::string broken = std::regex_replace(text, std::regex("outTime=[^;]*;"), "");
  EXPECT_NE(LoadText(broken, *Free(1)), LSOK);
  EXPECT_TRUE(lines.Has("SmokeSource::Serialize(ar)"));
  // The same broken text, read by the derived class. Each level logs its own failing statement on
  // the way out, so here the base's line follows that of the smoke part.
  EXPECT_NE(LoadText(broken, *OnWreck()), LSOK);
  EXPECT_TRUE(lines.Has("SmokeSourceVehicle::Serialize(ar)"));
}

} // namespace destructioneffectstest
