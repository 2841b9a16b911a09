// The collapse of a destroyed object (its phase over time, creation message
// 75, saved state) and the ruins that replace it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Paths/operCache.hpp"
#include "lib/Paths/operMap.hpp"
#include "lib/Entities/destructionEntities.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Smokes/crater.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/aiTypeKeys.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/World/objectFindingWorld.hpp"
#include "tests/lib/archiveText.hpp"

namespace destructedtest {

constexpr float DestructedNaN = std::numeric_limits<float>::quiet_NaN();

// A model in memory with its box and bounding centre.
Ref<LODShapeWithShadow> CentredModel(const char *name, const Vector3P &centre) {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  model->SetName(RString(name));
  model->_minMax[0] = Vector3P(-1, -1, -1);
  model->_minMax[1] = Vector3P(1, 1, 1);
  // Reaches beyond the box's corners, which lie about 1.73 from its middle.
  model->_boundingSphere = 2;
  model->_boundingCenter = centre;
  model->_damageName = "building";
  return model;
}

// Uses one number for both the id and the object id, so different numbers are enough to keep the
// objects of a test apart.
CreateObjectId VehicleId(int32_t id) { return CreateObjectId{id, ObjectId::Vehicle(id)}; }

// The receiver's copies by network id.
class DestructedNetwork : public NetworkManager {
public:
  // Installs itself and remembers the former manager, which the destructor puts back. Instances
  // must therefore end in the reverse order of their making.
  DestructedNetwork() : _previous(SetInstance(this)) {}
  ~DestructedNetwork() override { SetInstance(_previous); }
  // Matches only the id part of the network id. The first entry wins, and an unknown id gives
  // null, as the orphan case needs.
  Object *GetObject(const NetworkId &id) const override {
    for (const auto &[key, object] : copies)
      if (key == id.id) return object;
    return nullptr;
  }
  std::vector<std::pair<int32_t, Object *>> copies;

private:
  NetworkManager *_previous;
};

struct DestructedMessage {
  explicit DestructedMessage(int32_t type) : message(CreateNetworkMessage(type)), format(GetNetworkMessageFormat(type)) {}
  // The context gets a raw pointer to the message, so this object has to outlive the contexts made
  // from it. The flag sets the direction: true fills the message, false reads it.
  NetworkMessageContext Context(bool sending) { return NetworkMessageContext(message.get(), format, NMCCreate, sending); }
  std::unique_ptr<NetworkMessage> message;
  const NetworkMessageFormat *format;
};

class ObjectDestructedTest : public ::testing::Test {
protected:
  // The former scene is saved in the initializer list, before the body replaces it.
  ObjectDestructedTest() : _previousScene(GScene) {
    // With the camera at the origin the house is about 14 m away, near enough for a collapse to
    // run its full course.
    scene.camera = Vector3P(0, 0, 0);
    GScene = &scene;
    house = std::make_unique<Object>(CentredModel("house", VZero), VehicleId(1));
    house->SetPosition(Vector3P(10, 0, 10));
    // The world finds objects through this list, which is how a loaded collapse gets back to its
    // house. The list does not own the house.
    worldScope.world.objects.push_back(house.get());
  }
  ~ObjectDestructedTest() override { GScene = _previousScene; }
  // A collapse of the house over 2 s, standing beside it.
  Ref<ObjectDestructed> Collapse(Object *object, float duration = 2) {
    Ref<ObjectDestructed> collapse = new ObjectDestructed(object, duration);
    collapse->SetPosition(Vector3P(10, 0, 10));
    return collapse;
  }

  SceneDouble scene;
  entitytest::EntityLines lines;
  // Puts its own world in place of the global one and restores the former on the way out.
  struct Scope {
    Scope() : previous(GWorld) { GWorld = &world; }
    ~Scope() { GWorld = previous; }
    worldtest::ObjectFindingWorld<entitytest::WorldDouble> world;
    World *previous;
  } worldScope;
  DestructedNetwork network;
  std::unique_ptr<Object> house;

private:
  AbstractScene *_previousScene;
};

TEST_F(ObjectDestructedTest, ThePhaseEasesInAndTheCollapseEndsAtOne) {
  Ref<ObjectDestructed> collapse = Collapse(house.get());
  // The speed is the reciprocal of the time: 2 s give 0.5 per second.
  EXPECT_EQ(collapse->GetAnimSpeed(), 0.5f);
  struct Step {
    float deltaT, anim;
    int phase; // the destroy byte, -1: not checked (a half)
    bool deleted;
  };
  // The progress is linear: after 0.5, 0.75, 1, 1.5 and 2 s it stands at 0.25, 0.375, 0.5, 0.75
  // and 1. The phase lags behind. The checked bytes fit 0.8a² + 0.2a scaled to 255: 0.375 gives
  // 47.8 and so 48, 0.75 gives 153. The same curve puts 0.25 and 0.5 at 25.5 and 76.5, where
  // rounding could go either way.
  for (const Step &s : {Step{0.5f, 0.25f, -1, false}, Step{0.25f, 0.375f, 48, false}, Step{0.25f, 0.5f, -1, false},
                        Step{0.5f, 0.75f, 153, false}, Step{0.5f, 1.0f, 255, true}}) {
    collapse->Simulate(s.deltaT, SimulationImportance(0));
    EXPECT_FLOAT_EQ(collapse->GetAnim(), s.anim);
    if (s.phase >= 0) {
      EXPECT_EQ(house->GetDestroyPhase(), s.phase) << s.anim;
    }
    EXPECT_EQ(collapse->IsDeleted(), s.deleted) << s.anim;
  }
  EXPECT_TRUE(house->GetIsDestroyed());
}

TEST_F(ObjectDestructedTest, ThePhaseNeverGoesBackAndFarOrMissingObjectsEndAtOnce) {
  // Half destroyed is stored as 128. The collapse below reaches only a progress of 0.25, whose
  // phase is far lower, so the stored value must stand.
  house->SetDestroyed(0.5f);
  Ref<ObjectDestructed> slow = Collapse(house.get());
  slow->Simulate(0.5f, SimulationImportance(0));
  EXPECT_EQ(house->GetDestroyPhase(), 128);

  Ref<ObjectDestructed> far = Collapse(house.get());
  // So far from the camera the collapse is not played out: one step of 0.01 s sets the full phase
  // and deletes the entity.
  far->SetPosition(Vector3P(1e6f, 0, 0));
  far->Simulate(0.01f, SimulationImportance(0));
  EXPECT_EQ(house->GetDestroyPhase(), 255);
  EXPECT_TRUE(far->IsDeleted());

  // An object without a shape has nothing to collapse, so the entity ends and the phase stays at
  // 0.
  Object bare(nullptr, VehicleId(2));
  Ref<ObjectDestructed> shapeless = Collapse(&bare);
  shapeless->Simulate(0.5f, SimulationImportance(0));
  EXPECT_TRUE(shapeless->IsDeleted());
  EXPECT_EQ(bare.GetDestroyPhase(), 0);

  // The default constructor is the one used before loading. It names no object and carries the
  // speed of a 2 s collapse, and a step without an object simply ends it.
  Ref<ObjectDestructed> made = new ObjectDestructed();
  EXPECT_EQ(made->GetObject(), nullptr);
  EXPECT_EQ(made->GetAnim(), 0.0f);
  EXPECT_EQ(made->GetAnimSpeed(), 0.5f);
  made->Simulate(0.1f, SimulationImportance(0));
  EXPECT_TRUE(made->IsDeleted());

  // A time that is not positive ends at the first step, even of dt 0.
  Ref<ObjectDestructed> instant = Collapse(house.get(), 0);
  instant->Simulate(0, SimulationImportance(0));
  EXPECT_TRUE(instant->IsDeleted());
}

TEST_F(ObjectDestructedTest, ACollapseTravelsInMessage75) {
  Ref<ObjectDestructed> original = Collapse(house.get());
  EXPECT_EQ(original->GetNMType(NMCCreate), 75);
  // A collapse has no damage update of its own; the generic and position updates stay those of a
  // plain entity.
  EXPECT_EQ(original->GetNMType(NMCUpdateDamage), -1);
  Ref<entitytest::OpenEntity> plain = new entitytest::OpenEntity(nullptr, nullptr);
  for (int32_t cls : {int32_t(NMCUpdateGeneric), int32_t(NMCUpdatePosition)})
    EXPECT_EQ(original->GetNMType(cls), plain->GetNMType(cls)) << cls;

  // A map object's id comes from its object id.
  const NetworkId houseId = house->GetNetworkId();
  DestructedMessage message(NMTCreateObjectDestructed);
  // The cast to a reference throws if the message has another class, so the test cannot go on with
  // a wrong one.
  auto &data = dynamic_cast<NetworkMessageCreateObjectDestructed &>(*message.message);
  EXPECT_EQ(data.timeToLive, 2.0f);
  // Overwrites the default of 2, so that finding 2 again after sending proves the value was
  // written from the speed.
  data.timeToLive = 9;
  auto send = message.Context(true);
  ASSERT_EQ(original->TransferMsg(send), TMOK);
  EXPECT_STREQ(data.type.Data(), "#objectdestructed");
  EXPECT_EQ(data.destroy, houseId);
  EXPECT_EQ(data.timeToLive, 2.0f);

  // The receiver collapses its own copy of the house in the same time.
  Object copyOfHouse(CentredModel("house", VZero), VehicleId(7));
  // The copy is registered under the sender's id for the house although its own id is 7, so the
  // collapse can find it only through the network manager.
  network.copies.push_back({houseId.id, &copyOfHouse});
  auto receive = message.Context(false);
  Ref<Entity> copy = ObjectDestructed::CreateFromMessage(receive);
  auto *collapse = dynamic_cast<ObjectDestructed *>(copy.GetRef());
  ASSERT_NE(collapse, nullptr);
  EXPECT_EQ(collapse->GetObject(), &copyOfHouse);
  EXPECT_EQ(collapse->GetAnimSpeed(), 0.5f);
  collapse->SetPosition(Vector3P(10, 0, 10));
  // 1.5 s at 0.5 per second is a progress of 0.75, the same phase of 153 as in a local collapse.
  collapse->Simulate(1.5f, SimulationImportance(0));
  EXPECT_EQ(copyOfHouse.GetDestroyPhase(), 153);

  // A peer's time that would never end the collapse takes 2 s.
  for (float bad : {0.0f, -1.0f, DestructedNaN, std::numeric_limits<float>::infinity()}) {
    data.timeToLive = bad;
    // Each try reads the same message through a new context; data refers into that message, so the
    // changed time is what gets read.
    auto refused = message.Context(false);
    Ref<Entity> made = ObjectDestructed::CreateFromMessage(refused);
    auto *fixed = dynamic_cast<ObjectDestructed *>(made.GetRef());
    ASSERT_NE(fixed, nullptr) << bad;
    EXPECT_EQ(fixed->GetAnimSpeed(), 0.5f) << bad;
  }
  // An id naming no object: the copy ends at its first step.
  data.timeToLive = 2;
  // No copy is registered under 99, so the lookup gives null and the entity is made without an
  // object.
  data.destroy = NetworkId{1, 99};
  auto unknown = message.Context(false);
  Ref<Entity> orphan = ObjectDestructed::CreateFromMessage(unknown);
  ASSERT_NE(orphan, nullptr);
  orphan->Simulate(0.1f, SimulationImportance(0));
  EXPECT_TRUE(orphan->IsDeleted());

  // A message of another class is reported.
  DestructedMessage other(NMTCreateCrater);
  auto wrong = other.Context(true);
  (void)original->TransferMsg(wrong);
  EXPECT_TRUE(lines.Has("dynamic_cast<NetworkMessageCreateObjectDestructed *>(ctx.GetNetworkMessage())"));
  // Emptied while the local copy of the house still exists, so that nothing left in the world's
  // lists outlives it.
  worldScope.world.Animals().Clear();
  worldScope.world.Vehicles().Clear();
}

TEST_F(ObjectDestructedTest, TheSavedStateKeepsObjectProgressAndSpeed) {
  // A time of 4 s gives a speed of 0.25, and one second of it a progress of 0.25. Both differ from
  // the defaults of 0.5 and 0, so the loaded values can only come from the text.
  Ref<ObjectDestructed> original = Collapse(house.get(), 4);
  original->Simulate(1, SimulationImportance(0));
  const std::string text = testsupport::ArchiveSaveText(*original);
  EXPECT_NE(text.find("destSpeed"), std::string::npos) << text;

  Ref<ObjectDestructed> loaded = new ObjectDestructed();
  ASSERT_EQ(testsupport::ArchiveLoadText(text, *loaded), LSOK) << text;
  // The object is saved as a reference and found again in the world, so the result is the same
  // house and not a second one.
  EXPECT_EQ(loaded->GetObject(), house.get());
  EXPECT_FLOAT_EQ(loaded->GetAnim(), 0.25f);
  EXPECT_FLOAT_EQ(loaded->GetAnimSpeed(), 0.25f);

  // Values that would never end the collapse.
  std::string bad = std::regex_replace(text, std::regex("destSpeed=[^;]*;"), "destSpeed=-3;");
  bad = std::regex_replace(bad, std::regex("anim=[^;]*;"), "anim=1e999;");
  Ref<ObjectDestructed> fixed = new ObjectDestructed();
  ASSERT_EQ(testsupport::ArchiveLoadText(bad, *fixed), LSOK) << bad;
  EXPECT_EQ(fixed->GetAnimSpeed(), 0.5f);
  EXPECT_EQ(fixed->GetAnim(), 0.0f);

  // A missing key fails with its statement.
  const std::string missing = std::regex_replace(text, std::regex("anim=[^;]*;"), "");
  Ref<ObjectDestructed> failed = new ObjectDestructed();
  EXPECT_NE(testsupport::ArchiveLoadText(missing, *failed), LSOK);
  EXPECT_TRUE(lines.Has("ar.Serialize(\"anim\", _anim, 1)"));
}

TEST(RuinTypeName, IsTheLandClassOfTheModelTitle) {
  // The folder and the extension are dropped and the space becomes an underscore, since a config
  // class name cannot contain one.
  EXPECT_STREQ(LandClassName("data\\buildings\\ruin house.p3d").Data(), "Land_ruin_house");
  EXPECT_STREQ(LandClassName("ruin.v2").Data(), "Land_ruin");
}

// ---- ruins ----

const char *const RuinConfig = R"(
class CfgVehicles {
  class Land_ruin { scope = 2; simulation = "Thing"; AI_TYPE_KEYS; };
  class Land_heap { scope = 2; simulation = "Thing"; AI_TYPE_KEYS; };
  class Land_broken { scope = 2; simulation = "Thing"; AI_TYPE_KEYS; };
};
)";

// The ruins' entities: a model with the bounding centre (1, 1, 0) and the
// simulation step the test sets; none for "Land_broken".
float GRuinStep = 10;
// Registered for the "Thing" simulation named in the configuration above. As a free function it
// cannot see the fixture, so the step reaches it through the global. Returning null plays a type
// that exists but whose entity cannot be made.
Ref<Object> CreateRuinEntity(EntityType *type, bool) {
  if (type->GetName() == RString("Land_broken")) return nullptr;
  Ref<entitytest::OpenEntity> ruin = new entitytest::OpenEntity(CentredModel("ruin", Vector3P(1, 1, 0)), type);
  ruin->SetSimulationSteps(GRuinStep, GRuinStep);
  return ruin.GetRef();
}

class RuinTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Fills in the AI_TYPE_KEYS placeholders, without which the text is not a usable
    // configuration.
    const std::string text = typetest::WithAITypeKeys(RuinConfig);
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "ruins.cpp"), LSOK);
    // The types are looked up under the roots, so they have to be bound again after the new text
    // is parsed.
    VehicleTypes().RebindRoots();
    _previousCreator = RegisterEntityCreator(EntityCreatorSlot::Thing, CreateRuinEntity);
    Landscape &land = terrain.Make(16, 16, 16.0f, [](int, int) { return 0.0f; });
    GLandscape = &land;
    // The test of the squares needs the operation cache made here.
    land.CreateAICaches();
    // The centre's height of 2 differs from the ruin's, so a ruin put simply at the house's
    // position would be noticed.
    destroyed = std::make_unique<Object>(CentredModel("house", Vector3P(0, 2, 0)), VehicleId(1));
    Matrix4P frame = MIdentity;
    frame.SetPosition(Vector3P(100, 0, 50));
    destroyed->SetTransform(frame);
    effects = new DestructionEffects(AutoArray<DestructionEffectRecord>(), nullptr, destroyed.get(),
                                     DestructionFigures{});
  }
  void TearDown() override {
    // The effects were given a raw pointer to the destroyed object, so they are released before
    // it.
    effects = nullptr;
    // The world and its ruins go before their types.
    world.reset();
    destroyed.reset();
    GLandscape = nullptr;
    terrain.landscape.reset();
    RegisterEntityCreator(EntityCreatorSlot::Thing, _previousCreator);
    VehicleTypes().Clear();
    // A test may raise the step to 11; the next one must start from 10 again.
    GRuinStep = 10;
  }
  int Count(const std::string &line) const { return lines.Count(line); }
  // The entry holds a link and not an owning reference, so it reads null once the ruin is removed.
  static const Object *RuinOf(const DestructionEffects &effects, int i) { return effects.GetRuins()[i].ruin.GetLink(); }
  bool InSlow(const Object *ruin) { return world->world.SlowVehicles().IsPresent(const_cast<Object *>(ruin)); }
  bool InVerySlow(const Object *ruin) {
    for (int i = 0; i < world->world.VerySlowVehicles().Size(); ++i)
      if (world->world.VerySlowVehicles()[i] == ruin) return true;
    return false;
  }

  terraintest::TerrainLandscapeScope terrain;
  entitytest::EntityLines lines;
  std::unique_ptr<entitytest::WorldScope> worldScope = std::make_unique<entitytest::WorldScope>();
  // Only another name for worldScope, which has to be declared first. Resetting either one ends
  // the world.
  std::unique_ptr<entitytest::WorldScope> &world = worldScope;
  std::unique_ptr<Object> destroyed;
  Ref<DestructionEffects> effects;

private:
  EntityCreator _previousCreator = nullptr;
};

TEST_F(RuinTest, RuinsStandWhereTheObjectStoodAndFailuresAreLoggedOnce) {
  // The four cover a good type, a name with no class, a type whose creation fails and another good
  // type. The last shows that failures do not stop the entries after them.
  effects->AddRuin("ruin");
  effects->AddRuin("data\\nothing");
  effects->AddRuin("broken");
  effects->AddRuin("heap");
  EXPECT_STREQ(effects->GetRuins()[0].model.Data(), "ruin.p3d");
  GRuinStep = 10;
  bool finished = true;
  EXPECT_TRUE(effects->CreateRuins(finished, false));
  EXPECT_FALSE(finished);
  // An emptied name marks an entry as handled, and failed ones are marked too. That is why a later
  // call neither tries nor reports them again.
  for (const DestructionEffects::RuinEntry &entry : effects->GetRuins()) EXPECT_TRUE(entry.model.IsEmpty());
  EXPECT_EQ(Count("report: Failed ruin creation: no type for data\\nothing.p3d"), 1);
  EXPECT_EQ(Count("report: Failed ruin creation: type Land_broken"), 1);

  const Object *ruin = RuinOf(*effects, 0);
  ASSERT_NE(ruin, nullptr);
  EXPECT_EQ(RuinOf(*effects, 1), nullptr);
  EXPECT_EQ(RuinOf(*effects, 2), nullptr);
  ASSERT_NE(RuinOf(*effects, 3), nullptr);
  // The ruin's bounding centre is added to the house's position and the house's own is taken off:
  // (100, 0, 50) + (1, 1, 0) - (0, 2, 0) is (101, -1, 50).
  EXPECT_LT(ruin->Position().Distance(Vector3P(101, -1, 50)), 1e-5f);
  EXPECT_TRUE(ruin->Transform().Orientation() == destroyed->Transform().Orientation());
  EXPECT_EQ(ruin->GetDestructType(), 0);
  // A step of exactly 10 s is slow, not very slow.
  EXPECT_TRUE(InSlow(ruin));
  EXPECT_FALSE(InVerySlow(ruin));

  // Handled entries are not handled again.
  finished = true;
  EXPECT_TRUE(effects->CreateRuins(finished, false));
  EXPECT_TRUE(finished);
  EXPECT_EQ(Count("report: Failed ruin creation: type Land_broken"), 1);

  // One second above the limit puts the next ruin in the other list. It needs new effects, since
  // the entries of the first are used up.
  GRuinStep = 11;
  Ref<DestructionEffects> other = new DestructionEffects(AutoArray<DestructionEffectRecord>(), nullptr,
                                                         destroyed.get(), DestructionFigures{});
  other->AddRuin("ruin");
  EXPECT_TRUE(other->CreateRuins(finished, false));
  ASSERT_NE(RuinOf(*other, 0), nullptr);
  EXPECT_TRUE(InVerySlow(RuinOf(*other, 0)));
  EXPECT_FALSE(InSlow(RuinOf(*other, 0)));
}

TEST_F(RuinTest, TheSquaresAroundTheRuinsAreRebuiltOnce) {
  OperCache *cache = GLandscape->GetOperCache();
  ASSERT_NE(cache, nullptr);
  auto fill = [&] {
    // GetField builds a missing field while FindField only looks, so the checks below do not
    // refill what was dropped. All 16 by 16 squares make 256 fields.
    for (int z = 0; z < 16; ++z)
      for (int x = 0; x < 16; ++x) ASSERT_NE(cache->GetField(x, z, OperBuildDefault), nullptr);
  };
  fill();
  effects->AddRuin("ruin");
  bool finished = true;
  ASSERT_TRUE(effects->CreateRuins(finished, false));
  // Within 50 m of (101, 50): x 51..151, z 0..100 (squares of 16 m).
  EXPECT_EQ(cache->FindField(6, 3), nullptr);
  EXPECT_EQ(cache->FindField(3, 0), nullptr);
  EXPECT_EQ(cache->FindField(9, 6), nullptr);
  EXPECT_NE(cache->FindField(15, 15), nullptr);
  EXPECT_NE(cache->FindField(0, 12), nullptr);
  const int left = cache->GetFieldCount();
  EXPECT_LT(left, 256);
  // With the cache full again, a call that makes no ruin must leave all 256 fields alone.
  fill();
  ASSERT_TRUE(effects->CreateRuins(finished, false));
  EXPECT_EQ(cache->GetFieldCount(), 256);
}

TEST_F(RuinTest, RuinsAreMadeAtOnceOnRequestAndRemovedOnRepair) {
  effects->AddRuin("ruin");
  effects->AddRuin("heap");
  // Without waiting for the models.
  effects->CreateRuinsNow();
  const Object *ruin = RuinOf(*effects, 0);
  ASSERT_NE(ruin, nullptr);
  ASSERT_NE(RuinOf(*effects, 1), nullptr);
  EXPECT_TRUE(InSlow(ruin));

  // These references keep the entities alive, so that their deleted flags can still be read after
  // the removal.
  Ref<Entity> first(dynamic_cast<Entity *>(const_cast<Object *>(ruin)));
  Ref<Entity> second(dynamic_cast<Entity *>(const_cast<Object *>(RuinOf(*effects, 1))));
  effects->RemoveRuins();
  EXPECT_TRUE(first->IsDeleted());
  EXPECT_TRUE(second->IsDeleted());
  // The entries let go of their ruins at once, even though the references above still hold them.
  EXPECT_EQ(RuinOf(*effects, 0), nullptr);
  EXPECT_EQ(RuinOf(*effects, 1), nullptr);
}

} // namespace destructedtest
