// What a hit causes on a small flat landscape: damage and shoves, the
// explosion, AI reactions, the hit sound, craters, hit marks and debris.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/impactEntities.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/damageResult.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/World/soundScene.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "lib/Objects/objectDamage.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace impacttest {

// A crewed AI entity that records the hits it takes, the damage applied
// to it and the near impacts it feels.
class Target : public EntityAIFull {
public:
  // The cube reaches halfSize to each side of the position, so a default target 3 m away has its
  // nearest face 2 m away.
  explicit Target(float halfSize = 1.0f)
      : EntityAIFull(objlisttest::Cube("target", halfSize).GetRef(), nullptr, CreateObjectId{}) {
    _type = TypeVehicle;
    SetDestructType(DestructDefault);
  }
  float GetMass() const override { return mass; }
  // Derived from the mass so that a test changes both by setting one field. The mass must not be
  // zero.
  float GetInvMass() const override { return 1.0f / mass; }
  float GetInvArmor() const override { return 1.0f; }
  // Records the hit and adds it to the caller's running total without touching the object, so
  // several hits can be gathered before DoDamage receives their sum.
  void DirectHit(DamageResult &result, const Vector3P &, float value, float radius, const RString &,
                 const Vector3P &) override {
    hits.push_back({value, radius});
    result.total += value;
  }
  // Notes the total at the moment of application and applies nothing, so a target survives any
  // hit; the number of entries tells how often damage was applied.
  void DoDamage(DamageResult &result, EntityAI *, const RString &) override { applied.push_back(result.total); }
  void OnNearImpact(const Vector3P &, float hit) override { nearImpacts.push_back(hit); }

  struct Hit {
    float value, radius;
  };
  float mass = 1000.0f;
  std::vector<Hit> hits;
  std::vector<float> applied;
  std::vector<float> nearImpacts;
};

class TestTransport : public Transport {
public:
  TestTransport() : Transport(objlisttest::Cube("car", 1.0f).GetRef(), nullptr, CreateObjectId{}) {
    _type = TypeVehicle;
  }
};

// A person with a brain of that state and that reacts by recording.
class Brain : public AIBrain {
public:
  // Without skill curves the skill is the ability: the commander's
  // inverse skill (its ability as a crew commander) is 0.5.
  Brain() { SetAbility(2.0f); }
  // One recorded call. values holds the three plain numbers in argument order; the position itself
  // is dropped and just its flag kept.
  struct Added {
    Object *object;
    float values[3];
    bool hasPosition;
    float posError, timeout;
  };
  using AIBrain::AddTarget;
  ::Target *AddTarget(Object *object, float a, float b, float c, const Vector3P &, bool hasPosition, float posError,
                    float timeout) override {
    added.push_back({object, {a, b, c}, hasPosition, posError, timeout});
    // The caller gets no target record back.
    return nullptr;
  }
  void ReactToDanger(int kind, const Vector3P &, Object *cause, bool tellGroup) override {
    dangers.push_back({kind, cause, tellGroup});
  }
  // The answer comes from the flag a test sets, not from the targets added.
  bool HasTarget() const override { return knowsTarget; }
  struct Danger {
    int kind;
    Object *cause;
    bool tellGroup;
  };
  bool knowsTarget = false;
  std::vector<Added> added;
  std::vector<Danger> dangers;
};

class Group : public AIGroup {
public:
  // Records the cause and passes nothing on to the units, so reactions found in a brain did not
  // come through its group.
  void ReactToDanger(int kind, AIBrain *, Object *cause) override { reactions.push_back(cause); }
  std::vector<Object *> reactions;
};

class ImpactNetwork : public NetworkManager {
public:
  // Keeps the arguments of the latest call and a count; a test that reads them checks the count
  // first.
  void ExplosionDamageEffects(EntityAI *shooter, Object *hitObject, const HitInfo &info, int component,
                              bool enemyHit, float factor, float effectsFactor) override {
    ++notices;
    lastShooter = shooter;
    lastObject = hitObject;
    lastComponent = component;
    lastEnemy = enemyHit;
    lastFactor = factor;
    lastEffectsFactor = effectsFactor;
    lastPosition = info.position;
  }
  int notices = 0;
  EntityAI *lastShooter = nullptr;
  Object *lastObject = nullptr;
  int lastComponent = 0;
  bool lastEnemy = false;
  float lastFactor = 0, lastEffectsFactor = 0;
  Vector3P lastPosition{0, 0, 0};
};

// A wave that records the whistle and hit-sound calls too.
class ImpactWave : public RecordingWave {
public:
  using RecordingWave::RecordingWave;
  // Keeps the switch and the radius; the centre is not recorded.
  void SetWhistleSource(bool on, const Vector3P &centre, float radius) override {
    whistle = on;
    whistleRadius = radius;
  }
  void SetHitSound(int value) override { hitSound = value; }
  bool whistle = false;
  int hitSound = 0;
};

class ImpactSoundScene : public SoundScene {
public:
  // Every request is logged, also one that then fails to open, so plays tells whether a sound was
  // asked for and last whether a wave came of it.
  Ref<AbstractWave> OpenAndPlay(const char *name, Object *, bool, const Vector3P &, const Vector3P &, float volume,
                                float, float distance) override {
    plays.push_back({name, volume, distance});
    if (!opens) return nullptr;
    Ref<ImpactWave> wave = new ImpactWave(name);
    // The second reference keeps the wave alive after the code under test lets go of it, so its
    // settings can be read.
    last = wave;
    return wave.GetRef();
  }
  // These two count their calls and leave the wave alone, so a test can tell that an opened wave
  // was delayed and handed over exactly once.
  void AdjustForSoundDelay(AbstractWave *wave) override { ++delayed; }
  void AddSound(AbstractWave *wave) override { ++kept; }
  struct Play {
    std::string name;
    float volume, distance;
  };
  bool opens = true;
  std::vector<Play> plays;
  Ref<ImpactWave> last;
  int delayed = 0, kept = 0;
};

// Sets up flat ground with a scene, network and random source of its own. Most tests call
// ImpactEffects or ExplosionDamage on it and then look into the world's effect and vehicle lists,
// the placed targets or the network double.
class LandscapeImpactTest : public ::testing::Test {
protected:
  LandscapeImpactTest() : scope(8) {
    // Puts the sea far below the hits at height 0, so that they count as hits on the ground unless
    // a test raises it.
    LandscapeTestAccess::SetSeaLevel(land(), -100);
    GScene = &scene;
    scene.camera = hitPos + Vector3P(100, 0, 0);
    // SetInstance returns the manager that was in use; the destructor puts it back.
    previousNetwork = NetworkManager::SetInstance(&network);
    // A fixed seed makes the random crater sizes the same on each run; the tests still check
    // ranges rather than exact sizes.
    GRandGen = RandomGenerator(0, 12345);
    SetBloodSetting(1);
  }
  ~LandscapeImpactTest() override {
    NetworkManager::SetInstance(previousNetwork);
    GScene = nullptr;
    GSoundScene = nullptr;
    GSoundSystem = nullptr;
    // Drops the effects a test left behind while the members of this fixture, among them the
    // parameter files, still exist.
    scope.world.EffectEntities().Clear();
    SetBloodSetting(1);
    // Released types with a class wait in the bank's cache; they go before
    // the files their classes live in.
    VehicleTypes().Clear();
  }
  Landscape &land() { return *scope.land; }

  Ref<AmmoType> Ammo(const std::string &body) {
    const std::string text = "class Shell {" + body + "};\n";
    // The ammunition is built from a class entry inside this file, so the file must outlive it.
    // Holding it by pointer keeps its address fixed when the vector grows.
    files.emplace_back(std::make_unique<ParamFile>());
    ParamFile &file = *files.back();
    // The length is passed along with the text; a parse error fails the test here, before the
    // missing class could confuse a later check.
    EXPECT_EQ(file.ParseText(text.c_str(), text.size(), "ammo.cpp"), LSOK);
    ParamEntryPtr cls = file.FindEntry("Shell");
    Ref<AmmoType> ammo = new AmmoType(cls);
    ammo->Load(cls, "");
    return ammo;
  }
  // Sets the position first, because the square is worked out from it, and enters the object in
  // that square's list. The extra reference in kept makes the returned reference valid until the
  // fixture ends.
  template <class T> T &Place(Ref<T> object, const Vector3P &position) {
    object->SetPosition(position);
    int x, z;
    land().PositionToSquare(position.X(), position.Z(), x, z);
    land().AddObjectToSquare(object.GetRef(), x, z);
    kept.push_back(object.GetRef());
    return *object;
  }
  // Counts in the world's effect list, where craters, decals and explosions end up; debris is in
  // the vehicle list and has its own count.
  int Count(bool (*pred)(Object *)) {
    int n = 0;
    EntityList &list = scope.world.EffectEntities();
    for (int i = 0; i < list.Size(); ++i) n += pred(list[i].GetRef()) ? 1 : 0;
    return n;
  }
  static bool IsCrater(Object *o) { return dynamic_cast<Crater *>(o) != nullptr; }
  static bool IsMark(Object *o) { return dynamic_cast<CraterOnVehicle *>(o) != nullptr; }
  static bool IsExplosion(Object *o) { return dynamic_cast<Explosion *>(o) != nullptr; }
  // Gives null when there is no crater, so callers check the count before they use it.
  Crater *FirstCrater() {
    EntityList &list = scope.world.EffectEntities();
    for (int i = 0; i < list.Size(); ++i)
      if (auto *c = dynamic_cast<Crater *>(list[i].GetRef())) return c;
    return nullptr;
  }
  int DebrisCount() {
    int n = 0;
    EntitiesDistributed &list = scope.world.Vehicles();
    for (int i = 0; i < list.Size(); ++i) n += dynamic_cast<Debris *>(list[i].GetRef()) ? 1 : 0;
    return n;
  }

  banktest::FrameLines frameLines;
  objlisttest::SquareListScope<> scope;
  SceneDouble scene;
  ImpactNetwork network;
  NetworkManager *previousNetwork = nullptr;
  std::vector<std::unique_ptr<ParamFile>> files;
  // Declared after scope and files, so the placed objects are released before either of them.
  std::vector<Ref<Object>> kept;
  const Vector3P hitPos{100, 0, 100};
};

TEST_F(LandscapeImpactTest, HitInfoReadsTheAmmunitionAndBuildsTheEffectValues) {
  // The vectors are the surface normal, the incoming and the outgoing speed, in that order.
  // Without ammunition all four damage values are zero.
  const HitInfo none(nullptr, hitPos, Vector3P(0, 1, 0), Vector3P(0, 0, -20), VZero);
  EXPECT_EQ(none.hit, 0);
  EXPECT_EQ(none.indirectHit, 0);
  EXPECT_EQ(none.indirectHitRange, 0);
  EXPECT_EQ(none.explosive, 0);
  const EffectValueContext values = HitEffectValues(none);
  const AutoArray<RString> &names = EffectValueContext::Names(0);
  // Names and values share their index. An unknown name fails the test and yields 0 instead of
  // reading past the list.
  auto value = [&](const char *name) {
    for (int i = 0; i < names.Size(); ++i)
      if (strcmp(names[i].Data(), name) == 0) return values[i];
    ADD_FAILURE() << name;
    return 0.0f;
  };
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(std::isnan(values[i])) << i;
  EXPECT_EQ(value("surfNormalY"), 1);
  // The incoming speed (0, 0, -20) is split into its length 20 and the unit direction (0, 0, -1).
  EXPECT_EQ(value("inSpeed"), 20);
  EXPECT_EQ(value("inDirX"), 0);
  EXPECT_EQ(value("inDirY"), 0);
  EXPECT_EQ(value("inDirZ"), -1);
  EXPECT_EQ(value("outSpeed"), 0);
  // A zero speed has no direction; the components must come out as 0 and not as the result of
  // dividing zero by zero.
  EXPECT_EQ(value("outDirX"), 0);
  EXPECT_EQ(value("outDirZ"), 0);

  Ref<AmmoType> ammo = Ammo("hit = 12; indirectHit = 3; indirectHitRange = 2; explosive = 0.7;");
  const HitInfo with(ammo.GetRef(), hitPos, VZero, VZero, VZero);
  EXPECT_EQ(with.hit, 12);
  EXPECT_EQ(with.indirectHit, 3);
  EXPECT_EQ(with.indirectHitRange, 2);
  EXPECT_FLOAT_EQ(with.explosive, 0.7f);
}

TEST_F(LandscapeImpactTest, AmmunitionHitEffectsAndSoundsByProbability) {
  Ref<AmmoType> ammo = Ammo(
      "class HitEffects { hitMetal = \"SparksEffect\"; };"
      "softA[] = {\"a\", 1, 1, 50}; softB[] = {\"b\", 2, 1, 60};"
      "hitGroundSoft[] = {\"softA\", 0.25, \"softB\", 0.5};");
  // The lookup ignores case: hitmetal finds hitMetal. A surface that the class does not list gets
  // the default effects.
  EXPECT_STREQ(ammo->GetHitEffects("hitmetal").Data(), "SparksEffect");
  EXPECT_STREQ(ammo->GetHitEffects("hitWood").Data(), "ImpactEffectsSmall");
  // The surface's hit sound kind indexes the ammunition's lists.
  const SoundProbabList &list = ammo->GetHitSounds(HitSoftGround);
  ASSERT_EQ(list.Size(), 2);
  // The probabilities add up along the list: a covers 0 to 0.25 and b goes on to 0.75, so 0.2
  // picks a and 0.6 picks b. The file extension is added to the names.
  EXPECT_STREQ(SelectSoundByProbability(list, 0.2f).name.Data(), "a.wss");
  EXPECT_STREQ(SelectSoundByProbability(list, 0.6f).name.Data(), "b.wss");
  EXPECT_STREQ(SelectSoundByProbability(list, 0.9f).name.Data(), "b.wss") << "beyond the sum: the last";
  // A kind beyond the known ones gives an empty list instead of reading outside the table.
  EXPECT_EQ(ammo->GetHitSounds(99).Size(), 0);
}

TEST_F(LandscapeImpactTest, NonExplosiveHitOnTheGroundLeavesACrater) {
  Ref<AmmoType> ammo = Ammo("hit = 10;");
  const HitInfo info(ammo.GetRef(), hitPos, Vector3P(0, 1, 0), Vector3P(0, 0, -20), VZero);
  // Taken before the hit, to show that the crater uses up exactly one object id.
  const int before = land().GetLastObjectId().Encode();
  // The arguments after the hit data are the component (-1: none), whether an enemy was hit, the
  // damage factor and the explosion factor.
  land().ImpactEffects(nullptr, nullptr, info, -1, false, 1.0f, 0.0f);
  ASSERT_EQ(Count(IsCrater), 1);
  Crater *crater = FirstCrater();
  const ImpactMark &mark = crater->Mark();
  // The mark stores half its width.
  const float w = mark.size * 2;
  EXPECT_GE(w, 0.016f);
  EXPECT_LT(w, 0.022f);
  EXPECT_GE(mark.alpha, 0.7f);
  EXPECT_LE(mark.alpha, 1.0f);
  EXPECT_EQ(mark.timeToLive, 10.0f);
  EXPECT_STREQ(mark.effects.Data(), "ImpactEffectsSmall");
  // A width of 0.016 to 0.022 makes ten times the size 0.08 to 0.11, so neither limit of 0.02 and
  // 0.2 takes effect for this hit.
  EXPECT_FLOAT_EQ(mark.effectsTimeToLive, std::clamp(std::min(mark.size * 10, 1.0f), 0.02f, 0.2f));
  // The orientation carries the scale: the mean squared scale equals the square of the mark's
  // size, half the width.
  EXPECT_NEAR(crater->Transform().Orientation().AverageSquaredScale(), (w * 0.5f) * (w * 0.5f), 1e-9);
  EXPECT_EQ(crater->GetId(), before + 1);
  EXPECT_EQ(land().GetLastObjectId().Encode(), before + 1);
  EXPECT_EQ(Count(IsExplosion), 0);
}

TEST_F(LandscapeImpactTest, NonExplosiveHitMarksByWhatWasHit) {
  struct Case {
    const char *what;
    bool person, water;
    int blood;
    const char *effects;
    float effectsTimeToLive; // 0: the size rule
  };
  const Case cases[] = {
      {"water", false, true, 1, "ImpactEffectsWater", 0.3f},
      {"person with blood", true, false, 1, "ImpactEffectsBlood", 0.1f},
      {"person without blood", true, false, 0, "ImpactEffectsSmall", 0},
      {"vehicle", false, false, 1, "ImpactEffectsSmall", 0},
  };
  Ref<AmmoType> ammo = Ammo("hit = 10;");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    scope.world.EffectEntities().Clear();
    SetBloodSetting(c.blood);
    // The hit is at height 0.5, so a sea at 1 covers it and a sea at -100 leaves it dry.
    LandscapeTestAccess::SetSeaLevel(land(), c.water ? 1.0f : -100.0f);
    Ref<Object> object;
    // In the water case neither branch makes an object, so the hit goes to the landscape itself.
    if (c.person) object = new Person(objlisttest::Cube("man", 0.5f).GetRef(), nullptr, CreateObjectId{});
    else if (!c.water) object = new Target();
    if (object) object->SetPosition(hitPos);
    const HitInfo info(ammo.GetRef(), hitPos + Vector3P(0, 0.5f, 0), VZero, Vector3P(0, 0, -20), VZero);
    land().ImpactEffects(nullptr, object.GetRef(), info, -1, false, 1.0f, 0.0f);
    EntityList &list = scope.world.EffectEntities();
    ASSERT_EQ(list.Size(), 1);
    const ImpactMark *mark = nullptr;
    // A hit object carries a decal that refers to it, while a hit without an object leaves a
    // crater in the world; both hold the same kind of mark.
    if (object) {
      auto *decal = dynamic_cast<CraterOnVehicle *>(list[0].GetRef());
      ASSERT_NE(decal, nullptr);
      EXPECT_EQ(decal->GetObject(), object.GetRef());
      // The decal stores its place relative to the object: the hit was made 0.5 m above the
      // object's origin.
      EXPECT_NEAR(decal->GetModelPosition().Y(), 0.5f, 1e-5);
      EXPECT_EQ(decal->GetDirection().Z(), -1);
      mark = &decal->Mark();
    } else {
      auto *crater = dynamic_cast<Crater *>(list[0].GetRef());
      ASSERT_NE(crater, nullptr);
      mark = &crater->Mark();
    }
    EXPECT_STREQ(mark->effects.Data(), c.effects);
    const float expected =
        c.effectsTimeToLive > 0 ? c.effectsTimeToLive : std::clamp(std::min(mark->size * 10, 1.0f), 0.02f, 0.2f);
    EXPECT_FLOAT_EQ(mark->effectsTimeToLive, expected);
  }
}

TEST_F(LandscapeImpactTest, ExplosiveHitCratersAndDebris) {
  Ref<AmmoType> ammo = Ammo("hit = 100; indirectHit = 10; indirectHitRange = 10; explosive = 1;"
                            "craterEffects = \"BigCrater\";");
  // Each case lists how many craters and how many pieces of debris one hit must leave.
  struct Case {
    const char *what;
    float height;
    bool transport;
    float cameraDistance;
    int craters, debris;
  };
  // With a range of 10 m the height limit is 20 m, so 20.5 is just past it. At a camera distance
  // of 500 m the crater still appears but the debris is left out, and a height that is not a
  // number gives neither.
  const Case cases[] = {
      {"on the ground, a transport hit", 0, true, 100, 1, 4},
      {"on the ground, nothing hit", 0, false, 100, 1, 0},
      {"camera 500 m away", 0, true, 500, 1, 0},
      {"higher than twice the range", 20.5f, true, 100, 0, 0},
      {"height not a number", std::numeric_limits<float>::quiet_NaN(), true, 100, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The world is shared by the cases, so both lists are emptied; otherwise the counts would
    // include what the previous case left.
    scope.world.EffectEntities().Clear();
    scope.world.Vehicles().Clear();
    scene.camera = hitPos + Vector3P(c.cameraDistance, 0, 0);
    Ref<Object> car;
    if (c.transport) {
      car = new TestTransport();
      car->SetPosition(hitPos);
    }
    const HitInfo info(ammo.GetRef(), hitPos + Vector3P(0, c.height, 0), VZero, VZero, VZero);
    land().ImpactEffects(nullptr, car.GetRef(), info, -1, false, 1.0f, 0.0f);
    EXPECT_EQ(Count(IsCrater), c.craters);
    EXPECT_EQ(DebrisCount(), c.debris);
    // A height that is not a number compares unequal to 0, so that case does not look for a mark.
    if (c.craters == 1 && c.height == 0) {
      const ImpactMark &mark = FirstCrater()->Mark();
      EXPECT_STREQ(mark.effects.Data(), "BigCrater");
      const float j = mark.size * 2;
      EXPECT_GE(j, 0.8f * 0.5f);
      EXPECT_LT(j, 1.1f * 0.5f);
      // The width j is at least 0.4, and 300 x 0.4 = 120, so for this ammunition the upper limit
      // decides the lifetime.
      EXPECT_FLOAT_EQ(mark.timeToLive, std::min(300 * j, 120.0f));
    }
  }
}

// An unbounded indirect range with no indirect hit gives a crater size that
// is not a number: no crater, no debris.
TEST_F(LandscapeImpactTest, AnUnboundedRangeWithoutIndirectHitMakesNoCrater) {
  Ref<AmmoType> ammo = Ammo("hit = 100; explosive = 1; craterEffects = \"BigCrater\";");
  scene.camera = hitPos + Vector3P(100, 0, 0);
  Ref<Object> car = new TestTransport();
  car->SetPosition(hitPos);
  HitInfo info(ammo.GetRef(), hitPos, VZero, VZero, VZero);
  // Set on the finished hit data, after the constructor has copied the values of the ammunition:
  // infinity times the zero below is not a number.
  info.indirectHitRange = std::numeric_limits<float>::infinity();
  info.indirectHit = 0;
  land().ImpactEffects(nullptr, car.GetRef(), info, -1, false, 1.0f, 0.0f);
  EXPECT_EQ(Count(IsCrater), 0);
  EXPECT_EQ(DebrisCount(), 0);
}

TEST_F(LandscapeImpactTest, ExplosionNeedsTheExplosionFactor) {
  Ref<AmmoType> ammo = Ammo("hit = 100; explosive = 1; explosionEffects = \"Boom\";");
  const HitInfo info(ammo.GetRef(), hitPos + Vector3P(0, 5, 0), VZero, VZero, VZero);
  // The hit lies 5 m up and the last argument is 0: even fully explosive ammunition then makes no
  // explosion. The second call differs just in that factor.
  land().ImpactEffects(nullptr, nullptr, info, -1, false, 1.0f, 0.0f);
  EXPECT_EQ(Count(IsExplosion), 0);
  land().ImpactEffects(nullptr, nullptr, info, -1, false, 1.0f, 0.3f);
  ASSERT_EQ(Count(IsExplosion), 1);
  auto *explosion = dynamic_cast<Explosion *>(scope.world.EffectEntities()[0].GetRef());
  EXPECT_STREQ(explosion->GetEffectsName().Data(), "Boom");
  EXPECT_FLOAT_EQ(explosion->GetIntensity(), 0.3f);
  EXPECT_EQ(explosion->GetPosition(), info.position);

  scope.world.EffectEntities().Clear();
  const HitInfo bare(nullptr, hitPos + Vector3P(0, 5, 0), VZero, VZero, VZero);
  // Hit data without ammunition can still explode once its values are filled in; lacking an
  // ammunition class to name the effects, it gets the default ones.
  HitInfo explosive = bare;
  explosive.explosive = 1;
  explosive.hit = 10;
  land().ImpactEffects(nullptr, nullptr, explosive, -1, false, 1.0f, 0.3f);
  ASSERT_EQ(Count(IsExplosion), 1);
  explosion = dynamic_cast<Explosion *>(scope.world.EffectEntities()[0].GetRef());
  EXPECT_STREQ(explosion->GetEffectsName().Data(), "ExplosionEffects");
  // The same factor of 0.3 as before gives 0.25 here, with a hit of 10 instead of 100: the
  // intensity depends on the hit as well.
  EXPECT_FLOAT_EQ(explosion->GetIntensity(), 0.25f);
}

TEST_F(LandscapeImpactTest, BeyondTheViewDistanceOnlyTheExplosionHappens) {
  Ref<AmmoType> ammo = Ammo("hit = 100; explosive = 1; explosionEffects = \"Boom\";");
  // The same ground hit at a camera distance of 100 m leaves a crater; at 901 m the effects on the
  // ground are skipped.
  scene.camera = hitPos + Vector3P(901, 0, 0);
  const HitInfo info(ammo.GetRef(), hitPos, VZero, VZero, VZero);
  land().ImpactEffects(nullptr, nullptr, info, -1, false, 1.0f, 0.3f);
  EXPECT_EQ(Count(IsExplosion), 1);
  EXPECT_EQ(Count(IsCrater), 0);
}

TEST_F(LandscapeImpactTest, HitSoundPlaysWithWhistleObstructionAndDelay) {
  RecordingSoundSystem system;
  ImpactSoundScene sound;
  GSoundSystem = &system;
  GSoundScene = &sound;
  struct Case {
    const char *what;
    const char *body;
    Vector3P listener;
    bool opens;
    int plays;
    bool whistle;
  };
  // The listener at x = 110 is 10 m from the hit: within a whistle distance of 30 but not of 5. At
  // x = 400 it is 300 m away, past the sound's 200 m, so nothing is asked to play.
  const Case cases[] = {
      {"within distance, whistle", "whistleDist = 30; hitDefault[] = {\"bang\", 1};", {110, 0, 100}, true, 1, true},
      {"whistle on fire", "whistleDist = 30; whistleOnFire = 1; hitDefault[] = {\"bang\", 1};", {110, 0, 100}, true,
       1, false},
      {"listener beyond whistle distance", "whistleDist = 5; hitDefault[] = {\"bang\", 1};", {110, 0, 100}, true, 1,
       false},
      {"out of hearing", "hitDefault[] = {\"bang\", 1};", {400, 0, 100}, true, 0, false},
      {"empty name", "hitDefault[] = {\"silent\", 1};", {110, 0, 100}, true, 0, false},
      {"cannot open", "hitDefault[] = {\"bang\", 1};", {110, 0, 100}, false, 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    sound.plays.clear();
    // Lets go of the wave of the previous case, so that a case which opens none cannot read an old
    // one.
    sound.last = nullptr;
    sound.delayed = sound.kept = 0;
    sound.opens = c.opens;
    system.listener = c.listener;
    // A distance of 200 makes the volume 0.2.
    Ref<AmmoType> ammo =
        Ammo(std::string("hit = 10; bang[] = {\"bang\", 2, 1, 200}; silent[] = {\"\", 2, 1, 200};") + c.body);
    const HitInfo info(ammo.GetRef(), hitPos, VZero, VZero, VZero);
    land().ImpactEffects(nullptr, nullptr, info, -1, false, 1.0f, 0.0f);
    ASSERT_EQ(int(sound.plays.size()), c.plays);
    // A sound that was asked for but did not open counts as a play, yet must be neither delayed
    // nor kept.
    const bool played = c.plays == 1 && c.opens;
    EXPECT_EQ(sound.delayed, played ? 1 : 0);
    EXPECT_EQ(sound.kept, played ? 1 : 0);
    // The checks below read the opened wave, which does not exist in the silent cases.
    if (!played) continue;
    EXPECT_EQ(sound.plays[0].name, "bang.wss");
    EXPECT_FLOAT_EQ(sound.plays[0].volume, 0.2f);
    EXPECT_EQ(sound.plays[0].distance, 200);
    EXPECT_EQ(sound.last->whistle, c.whistle);
    EXPECT_EQ(sound.last->hitSound, 1);
    bool obstructed = false;
    // Looks through all recorded calls, because other settings may be made before or after the
    // obstruction.
    for (const RecordedCall &call : sound.last->calls)
      obstructed = obstructed || (call.op == "SetObstruction" && call.args == std::vector<float>{1, 1, 0});
    EXPECT_TRUE(obstructed);
  }
}

TEST_F(LandscapeImpactTest, SuppressionRadiusAndNearImpacts) {
  struct Case {
    float hit, radius;
  };
  // The radius is 2 m up to a hit of 7 and 10 m from a hit of 100. Between them it grows evenly:
  // 53.5 is half way from 7 to 100, and 6 half way from 2 to 10.
  for (const Case &c : {Case{7, 2}, Case{3, 2}, Case{100, 10}, Case{500, 10}, Case{53.5f, 6}})
    EXPECT_NEAR(Landscape::SuppressRadius(c.hit), c.radius, 1e-5) << c.hit;
  Target &near = Place(Ref<Target>(new Target()), hitPos + Vector3P(5, 0, 0));
  Target &far = Place(Ref<Target>(new Target()), hitPos + Vector3P(7, 0, 0));
  // The hit of 53.5 gives a radius of 6 m, which reaches the target at 5 m but not the one at 7 m;
  // the target is told the hit value itself.
  land().SuppressNearImpact(hitPos, 53.5f);
  EXPECT_EQ(near.nearImpacts, std::vector<float>{53.5f});
  EXPECT_TRUE(far.nearImpacts.empty());
}

TEST_F(LandscapeImpactTest, RevealShooterToOtherCentres) {
  // Without a shooter there is nobody to reveal: the call reports this once and returns.
  land().RevealShooter(4, nullptr, hitPos, 50, false, false);
  EXPECT_EQ(frameLines.Count("report: No owner"), 1);

  Ref<AICenter> own = new AICenter(0), hostile = new AICenter(1), neutral = new AICenter(2);
  // Centre 1 is the one made hostile to the shooter's side 0; centre 2 keeps its default relation
  // and serves as the neutral case.
  hostile->SetFriendship(0, 0.2f);
  Ref<Group> shooterGroup = new Group, hostileGroup = new Group, neutralGroup = new Group;
  shooterGroup->SetCenter(own);
  hostileGroup->SetCenter(hostile);
  neutralGroup->SetCenter(neutral);
  Ref<Brain> shooterBrain = new Brain;
  shooterGroup->AddUnit(shooterBrain);
  // The shooter stands 200 m from the hit, outside the 50 m searched: it is revealed because it
  // fired, not because it is near.
  Target &shooter = Place(Ref<Target>(new Target()), hitPos + Vector3P(200, 0, 0));
  shooter.SetBrain(shooterBrain);
  shooter.SetSide(0);

  struct Seat {
    Ref<Brain> commander, driver, gunner;
  };
  // Places a vehicle with three brains. The commander alone joins the group and gets the state;
  // the driver and gunner can be reached just through the vehicle.
  auto crewed = [&](Group *group, int state, const Vector3P &at) {
    Seat seat{new Brain, new Brain, new Brain};
    group->AddUnit(seat.commander);
    seat.commander->SetState(state);
    Target &t = Place(Ref<Target>(new Target()), at);
    t.SetCrewBrains(seat.commander, seat.driver, seat.gunner);
    return seat;
  };
  // The crews differ in one point each: A is the plain case, B knows a target, busy is in state 2,
  // other belongs to the neutral centre and farAway is 60 m off, past the radius of 50.
  Seat enemyA = crewed(hostileGroup, 0, hitPos + Vector3P(10, 0, 0));
  Seat enemyB = crewed(hostileGroup, 5, hitPos + Vector3P(-10, 0, 0));
  enemyB.commander->knowsTarget = true;
  Seat busy = crewed(hostileGroup, 2, hitPos + Vector3P(0, 0, 10));
  Seat other = crewed(neutralGroup, 4, hitPos + Vector3P(0, 0, -10));
  Seat farAway = crewed(hostileGroup, 0, hitPos + Vector3P(60, 0, 0));

  // The first flag asks for the shooter's position to be passed on; the call at the end sets the
  // second flag instead.
  land().RevealShooter(4, &shooter, hitPos, 50, true, false);
  ASSERT_EQ(enemyA.commander->added.size(), 1u);
  const Brain::Added &a = enemyA.commander->added[0];
  EXPECT_EQ(a.object, &shooter);
  EXPECT_FLOAT_EQ(a.values[0], 0.1f);
  EXPECT_FLOAT_EQ(a.values[1], 1.5f);
  EXPECT_FLOAT_EQ(a.values[2], 1.5f) << "3 x the inverse skill 0.5";
  EXPECT_TRUE(a.hasPosition);
  EXPECT_EQ(a.posError, 0);
  EXPECT_EQ(a.timeout, 1e10f);
  ASSERT_EQ(enemyB.commander->added.size(), 1u);
  EXPECT_FLOAT_EQ(enemyB.commander->added[0].values[2], 3.0f) << "doubled when a target is known";
  ASSERT_EQ(enemyA.commander->dangers.size(), 1u);
  EXPECT_TRUE(enemyA.commander->dangers[0].tellGroup);
  // The commander is warned without a cause and told to pass it to the group; the driver gets the
  // shooter as cause and does not pass it on.
  EXPECT_EQ(enemyA.commander->dangers[0].cause, nullptr);
  ASSERT_EQ(enemyA.driver->dangers.size(), 1u);
  EXPECT_EQ(enemyA.driver->dangers[0].cause, &shooter);
  EXPECT_FALSE(enemyA.driver->dangers[0].tellGroup);
  EXPECT_EQ(enemyA.gunner->dangers.size(), 1u);
  EXPECT_TRUE(busy.commander->added.empty()) << "state 2 is left alone";
  ASSERT_EQ(other.commander->added.size(), 1u) << "a centre that is not hostile still learns of the shooter";
  EXPECT_TRUE(other.commander->dangers.empty());
  EXPECT_TRUE(farAway.commander->added.empty());
  // Crews A and B are both in this group, so a reaction for each vehicle would give two entries.
  EXPECT_EQ(hostileGroup->reactions, std::vector<Object *>{&shooter}) << "once per group";
  EXPECT_TRUE(neutralGroup->reactions.empty());
  EXPECT_TRUE(shooterGroup->reactions.empty());

  land().RevealShooter(4, &shooter, hitPos, 50, false, true);
  // Entry 1 belongs to this second call. Without the first flag the position is withheld and the
  // second value drops from 1.5 to 0.1.
  EXPECT_FLOAT_EQ(enemyA.commander->added[1].values[1], 0.1f);
  EXPECT_FALSE(enemyA.commander->added[1].hasPosition);
}

TEST_F(LandscapeImpactTest, ImpactReactionRadiusFollowsTheDamageValues) {
  Ref<AICenter> own = new AICenter(0), hostile = new AICenter(1);
  Ref<Group> shooterGroup = new Group, hostileGroup = new Group;
  shooterGroup->SetCenter(own);
  hostileGroup->SetCenter(hostile);
  Ref<Brain> shooterBrain = new Brain;
  shooterGroup->AddUnit(shooterBrain);
  Target &shooter = Place(Ref<Target>(new Target()), hitPos + Vector3P(0, 0, 400));
  shooter.SetBrain(shooterBrain);
  // a is the damage factor handed to ImpactEffects, distance that of the unit from the hit, and
  // reached whether its commander must learn of the shooter.
  struct Case {
    const char *body;
    float a, distance;
    bool reached;
  };
  // The distances lie close to both sides of the expected radius. A hit of 1 would give just 0.5 m
  // and is raised to 3; with a = 2 the radius of 5 becomes 10, so 9.8 is inside.
  const Case cases[] = {
      {"hit = 10;", 1, 4.9f, true},          // (0 + 10) x 0.5 = 5
      {"hit = 10;", 1, 5.2f, false},
      {"hit = 1;", 1, 2.9f, true},           // at least 3
      {"hit = 1;", 1, 3.2f, false},
      {"hit = 10;", 2, 9.8f, true},          // times a
      {"hit = 0; indirectHit = 100; indirectHitRange = 10;", 1, 299, true}, // (10 x 100) x 0.5 = 500
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.body) + " at " + std::to_string(c.distance));
    // A new commander for each case starts with an empty record, so the count below belongs to
    // this hit alone.
    Ref<Brain> commander = new Brain;
    hostileGroup->AddUnit(commander);
    Ref<Target> unit = new Target();
    unit->SetCrewBrains(commander, nullptr, nullptr);
    Place(unit, hitPos + Vector3P(c.distance, 0, 0));
    Ref<AmmoType> ammo = Ammo(c.body);
    const HitInfo info(ammo.GetRef(), hitPos, VZero, VZero, VZero);
    land().ImpactEffects(&shooter, nullptr, info, -1, false, c.a, 0.0f);
    EXPECT_EQ(commander->added.size(), c.reached ? 1u : 0u);
    // Moves the unit 700 m away, farther than the largest radius of 500, so that it takes no part
    // in later cases.
    unit->SetPosition(hitPos + Vector3P(0, 0, -700));
  }
}

TEST_F(LandscapeImpactTest, ExplosionDamageDirectAndIndirectWithShoves) {
  Ref<AmmoType> ammo = Ammo("hit = 100; indirectHit = 20; indirectHitRange = 2; explosive = 1;");
  Target &direct = Place(Ref<Target>(new Target()), hitPos + Vector3P(0, 5, 0));
  // Its nearest face is 3 - 1 = 2 m from the hit, the range of the ammunition, so it takes the
  // full indirect value: 0.5 x 20 = 10.
  Target &nearby = Place(Ref<Target>(new Target()), hitPos + Vector3P(3, 5, -1.2f));
  Target &outside = Place(Ref<Target>(new Target()), hitPos + Vector3P(12, 5, 0));
  Ref<Target> temporary = new Target();
  // Standing just 2 m away it would be within range; what is tested is that an object of this type
  // is passed over. The type is set before it enters the square list.
  temporary->SetObjectType(Object::TypeTempVehicle);
  Place(temporary, hitPos + Vector3P(2, 5, 0));
  // A shell without a model has no mass: its speed adds no momentum.
  Ref<ShotShell> shell = new ShotShell(nullptr, ammo.GetRef(), true);
  shell->SetSpeed(Vector3P(0, 0, 300));
  // The hit is on the side face of the direct target, so the line to the
  // nearby entity passes no other object.
  const HitInfo info(ammo.GetRef(), hitPos + Vector3P(0, 5, -1.2f), VZero, shell->GetSpeed(), VZero);
  land().ExplosionDamage(nullptr, shell.GetRef(), &direct, info, &direct, 2, 0.5f, 0.3f);

  // The direct hit: (100 - 20) x 0.5, with the indirect part on the same
  // object added to it before one application.
  ASSERT_GE(direct.hits.size(), 2u);
  EXPECT_FLOAT_EQ(direct.hits[0].value, 40);
  EXPECT_FLOAT_EQ(direct.hits[1].value, 10) << "c = 1 x factor x indirectHit";
  // One application for two hits: the target's own part of 40 and the indirect part of 10 are
  // summed first, so the object is damaged once by 50.
  ASSERT_EQ(direct.applied.size(), 1u);
  EXPECT_FLOAT_EQ(direct.applied[0], 50);
  ASSERT_EQ(nearby.hits.size(), 1u);
  EXPECT_FLOAT_EQ(nearby.hits[0].value, 10);
  EXPECT_EQ(nearby.hits[0].radius, 2);
  EXPECT_EQ(nearby.applied.size(), 1u);
  EXPECT_TRUE(outside.hits.empty());
  EXPECT_TRUE(temporary->hits.empty());

  // The direct push: the blast against the hit side;
  // the blast from below-behind pushes the nearby entity away, its speed
  // change capped at 15 m/s.
  EXPECT_GT(direct.GetImpulseForce().Z(), 0);
  EXPECT_GT(nearby.GetImpulseForce().X(), 0);
  // Force times inverse mass is the change of speed the push causes; the small margin allows for
  // rounding.
  EXPECT_LE(nearby.GetImpulseForce().Size() * nearby.GetInvMass(), 15.0f + 1e-3f);

  // One explosion sends one notice, although two objects took damage.
  EXPECT_EQ(network.notices, 1);
  EXPECT_EQ(network.lastObject, &direct);
  EXPECT_EQ(network.lastComponent, 2);
  EXPECT_EQ(network.lastFactor, 0.5f);
  EXPECT_EQ(network.lastEffectsFactor, 0.3f);
  EXPECT_EQ(network.lastPosition, info.position);
}

TEST_F(LandscapeImpactTest, IndirectPushIsLimitedAndACentredHitStaysFinite) {
  Ref<AmmoType> ammo = Ammo("hit = 1000; indirectHit = 1000; indirectHitRange = 5; explosive = 1;");
  Target &light = Place(Ref<Target>(new Target()), hitPos + Vector3P(2, 1, 0));
  // At 10 kg instead of 1000 the blast would push far past the limit, so the check below expects
  // exactly 15 m/s and not merely less.
  light.mass = 10;
  Target &centred = Place(Ref<Target>(new Target()), hitPos + Vector3P(0, 1, 0));
  Ref<ShotShell> shell = new ShotShell(nullptr, ammo.GetRef(), true);
  // The hit is at the very centre of the target, so the vector from the hit to the target is zero
  // and cannot be normalised.
  const HitInfo info(ammo.GetRef(), centred.GetPosition(), VZero, VZero, VZero);
  land().ExplosionDamage(nullptr, shell.GetRef(), &centred, info, nullptr, -1, 1.0f, 0.3f);
  EXPECT_NEAR(light.GetImpulseForce().Size() * light.GetInvMass(), 15.0f, 1e-3f);
  EXPECT_GT(light.GetImpulseForce().X(), 0);
  const Vector3P f = centred.GetImpulseForce();
  // Checked before the size, so that a failed normalisation shows up as such.
  EXPECT_TRUE(std::isfinite(f.X()) && std::isfinite(f.Y()) && std::isfinite(f.Z()));
  EXPECT_EQ(f.Size(), 0) << "no blast push along the zero vector, no shell momentum";
}

class ImpactHitMarkEngine : public EngineDummy {
public:
  int32_t GetMaxHitMarks() const override { return 8; }
};

// An object with a fire geometry component whose destruction type and id
// the test sets.
class MarkedObject : public Object {
public:
  // Built without a model-given id; the test sets the id and destruction type afterwards, as both
  // decide whether a mark is kept.
  explicit MarkedObject(LODShapeWithShadow *model) : Object(model, CreateObjectId{}) { _type = TypeVehicle; }
};

TEST_F(LandscapeImpactTest, HitMarkOnAFireGeometryComponent) {
  ImpactHitMarkEngine engine;
  Engine *previous = GEngine;
  GEngine = &engine;
  Ref<LODShapeWithShadow> model = boxmodels::LoadModel({boxmodels::Box(1, 0, false), boxmodels::Box(1, 7e15f)});
  // The components come from the fire geometry, so without that level the first case could not
  // leave a mark.
  ASSERT_GE(model->FindFireGeometryLevel(), 0);
  Ref<AmmoType> ammo = Ammo("hit = 10;");
  struct Case {
    const char *what;
    uint8_t destruct;
    int32_t id;
    int component;
    int marks;
  };
  // The first case meets all conditions; each of the others breaks a single one of them, so a
  // failure points to the rule at fault.
  const Case cases[] = {
      {"marked", Object::DestructDefault, 7, 0, 1},
      {"no destruction type", Object::DestructNo, 7, 0, 0},
      {"no id", Object::DestructDefault, 0, 0, 0},
      {"no component", Object::DestructDefault, 7, -1, 0},
      {"component out of range", Object::DestructDefault, 7, 5, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<MarkedObject> object = new MarkedObject(model.GetRef());
    object->SetPosition(hitPos);
    object->SetDestructType(c.destruct);
    object->SetId(c.id);
    // The hit is on the box's face at z = -1 with the speed along +z, into the box.
    const HitInfo info(ammo.GetRef(), hitPos + Vector3P(0, 0.5f, -1), VZero, Vector3P(0, 0, 20), VZero);
    land().ImpactEffects(nullptr, object.GetRef(), info, c.component, false, 1.0f, 0.0f);
    const ObjectDamage *record = object->GetDamageRecord();
    // An object that has taken no mark may have no damage record at all, which counts as zero
    // marks.
    const int marks = record ? record->hitMarks.Size() : 0;
    ASSERT_EQ(marks, c.marks);
    ASSERT_EQ(Count(IsMark), 1) << "the decal is made either way";
    auto *decal = dynamic_cast<CraterOnVehicle *>(scope.world.EffectEntities()[0].GetRef());
    if (marks) {
      // The mark on the object is 3.5 times the decal's size, stored as one over the square: a
      // size of 0.01 gives a radius of 0.035 and a value of about 816.
      const float radius = decal->Mark().size * 3.5f;
      EXPECT_FLOAT_EQ(record->hitMarks[0].invSize2, 1.0f / (radius * radius));
      EXPECT_NEAR(record->hitMarks[0].position.Z(), -1, 1e-5);
    }
    scope.world.EffectEntities().Clear();
  }
  GEngine = previous;
}

// A copy of a level that counts as skinned (one sub-skeleton bone).
struct ImpactSkinnedLevel : Shape {
  // Adding a single bone is enough for the copied level to count as skinned.
  explicit ImpactSkinnedLevel(const Shape &src) : Shape(src, false, false) { _subSkeleton.Add(0); }
};

TEST_F(LandscapeImpactTest, SkinnedFireGeometryNeedsOneBonePerVertex) {
  ImpactHitMarkEngine engine;
  Engine *previous = GEngine;
  GEngine = &engine;
  Ref<LODShapeWithShadow> model = boxmodels::LoadModel({boxmodels::Box(1, 0, false), boxmodels::Box(1, 7e15f)});
  const int level = model->FindFireGeometryLevel();
  ASSERT_GE(level, 0);
  Ref<Shape> skinned = new ImpactSkinnedLevel(*model->FireGeometryLevel());
  ConvexComponents *components = model->GetConvexComponents(level);
  ASSERT_TRUE(components && components->Size() > 0);
  // Takes a vertex that the hit component really uses; two bones on some other vertex might go
  // unnoticed.
  const int vi = (*components)[0]->_vertices[0];
  skinned->BoneRefs().Resize(skinned->NVertex());
  VertexBoneRef &refs = skinned->BoneRefs()[vi];
  // The two weights, 128 and 127, add up to 255, so the vertex is split almost evenly between the
  // bones.
  refs.count = 2;
  refs.bones[0] = {0, 128};
  refs.bones[1] = {1, 127};
  // Put in place after the components were fetched from the model and the vertex was chosen, and
  // before the object is built from it.
  model->SetLevelShape(level, skinned.GetRef());
  ASSERT_TRUE(model->FireGeometryLevel()->IsSkinned());

  Ref<MarkedObject> object = new MarkedObject(model.GetRef());
  object->SetPosition(hitPos);
  object->SetDestructType(Object::DestructDefault);
  object->SetId(7);
  Ref<AmmoType> ammo = Ammo("hit = 10;");
  const HitInfo info(ammo.GetRef(), hitPos + Vector3P(0, 0.5f, -1), VZero, Vector3P(0, 0, 20), VZero);
  land().ImpactEffects(nullptr, object.GetRef(), info, 0, false, 1.0f, 0.0f);
  // The broken rule is reported by its condition, and the hit then goes on without a mark instead
  // of stopping.
  EXPECT_TRUE(frameLines.Has("a[vi].Size() <= 1"));
  const ObjectDamage *record = object->GetDamageRecord();
  EXPECT_TRUE(!record || record->hitMarks.Size() == 0);
  EXPECT_EQ(Count(IsMark), 1) << "the decal is still made";
  GEngine = previous;
}

} // namespace impacttest
