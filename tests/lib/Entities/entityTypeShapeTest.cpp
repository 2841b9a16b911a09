// The model side of entity types: model data built through the model's load
// handler and bound level by level, its release when the model goes, the
// preloading of models and proxy models, and the configuration parts read
// with the model (hit points, destruction effects, state machines).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/Shape/shapeFixtures.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "lib/Shape/animationContext.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

using p3dwriter::Selection;

// A visual level (a triangle with the selections "lamp" and "door"), a
// memory level with "box", a hit-points level with "body" and a geometry
// tetrahedron that is one convex component.
std::string GateModel() {
  p3dwriter::Level visual = p3dwriter::Triangle();
  visual.resolution = 1;
  visual.tags = {Selection("lamp", {1, 1, 1}, {1}), Selection("door", {1, 0, 0}, {0})};
  p3dwriter::Level memory;
  memory.points = {{0, 0, 0}, {1, 0, 0}};
  memory.resolution = 1e15f;
  memory.tags = {Selection("box", {1, 1}, {})};
  p3dwriter::Level hits;
  hits.points = {{0, 0, 0}};
  hits.resolution = 5e15f;
  hits.tags = {Selection("body", {1}, {})};
  p3dwriter::Level geometry;
  geometry.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  geometry.normals = {{0, 1, 0}};
  geometry.faces = p3dwriter::TetrahedronFaces();
  geometry.resolution = 1e13f;
  geometry.tags = {p3dwriter::Mass({1, 1, 1, 1}), Selection("Component01", {1, 1, 1, 1}, {1, 1, 1, 1})};
  return p3dwriter::WriteFile("MLOD", {visual, memory, hits, geometry});
}

// A triangle whose level holds a proxy of the model named.
std::string ProxyModel(const std::string &proxyName) {
  p3dwriter::Level visual = p3dwriter::Triangle();
  visual.resolution = 1;
  visual.tags = {Selection("proxy:" + proxyName + ".01", {1, 1, 1}, {1})};
  return p3dwriter::WriteFile("MLOD", {visual});
}

const char *const GateConfig = R"(
class CfgNonAIVehicles {
  class Gate {
    simulation = "mark"; model = "data\gate"; bounding = "box";
    animateTextures[] = {"lamp", 2};
    class Damage { tex[] = {}; };
    class destruction { animations[] = {}; };
    class BaseHits { class HitFrame { armor = 4; material = 3; name = "frame"; passThrough = 1; }; };
    class HitPoints : BaseHits {
      class HitBody {
        armor = 2; material = 1; name = "body"; passThrough = 1; convexComponent = "component01";
        class DestructionEffects { class Smoke {}; };
      };
    };
  };
  class Loop { simulation = "mark"; model = "data\loop"; };
  class Proxyloop { simulation = "mark"; model = "data\loop"; };
  class Proxyseat { simulation = "mark"; model = "data\chair"; };
};
)";

// The configuration and a working folder with the models; types, models
// and configuration are cleared afterwards.
class EntityTypeShapeTest : public typetest::TypeConfigTest {
protected:
  void TearDown() override {
    ClearTypesAndConfig();
    FlushModelCaches();
  }
  banktest::DummyEngineScope scope;
};

TEST_F(EntityTypeShapeTest, ModelDataIsBuiltForTheModelAndGoesWithIt) {
  scope.dir.Write("data/gate.p3d", GateModel());
  Use(GateConfig);
  Ref<EntityType> gate = VehicleTypes().New("Gate");
  gate->ShapeAddRef();
  LODShapeWithShadow *model = gate->GetShape();
  ASSERT_NE(model, nullptr);
  ASSERT_GE(model->NLevels(), 4);
  EXPECT_EQ(gate->GetShapeWithHandler(), model);
  EXPECT_TRUE(model->HasLoadHandler(gate));
  EXPECT_EQ(gate->GetScope(), 2);
  // Every loaded level bound the animated texture's selection once.
  ASSERT_EQ(gate->GetAnimatedTextures().Size(), 1);
  const AnimationAnimatedTexture &lamp = gate->GetAnimatedTextures()[0]->texture;
  EXPECT_EQ(lamp.GetInitCount(0), 1);
  EXPECT_EQ(lamp.GetSelection(0), model->FindNamedSel(0, "lamp"));
  EXPECT_GE(lamp.GetSelection(0), 0);
  EXPECT_EQ(gate->GetBoundingSelection(), model->FindNamedSel(model->FindMemoryLevel(), "box"));
  EXPECT_GE(gate->GetBoundingSelection(), 0);
  EXPECT_NE(gate->GetWoundInfo(), nullptr);
  EXPECT_NE(gate->GetDestroyAnim(), nullptr);
  // Hit points of the base class come first; the selection is looked up in
  // the hit-points level.
  const AutoArray<HitPoint> &hits = gate->GetHitPoints();
  ASSERT_EQ(hits.Size(), 2);
  EXPECT_STREQ(hits[0].name.Data(), "HitFrame");
  EXPECT_EQ(hits[0].selection, -1);
  EXPECT_FLOAT_EQ(hits[0].armor, 4.0f);
  EXPECT_STREQ(hits[1].name.Data(), "HitBody");
  EXPECT_GE(hits[1].selection, 0);
  EXPECT_EQ(hits[1].convexComponents.Size(), 1);
  EXPECT_EQ(hits[0].convexComponents.Size(), 0);
  ASSERT_EQ(hits[1].destructionEffects.Size(), 1);
  EXPECT_STREQ(hits[1].destructionEffects[0].GetName(), "Smoke");

  // The last user lets the model go; the model data stays until the model
  // itself unloads.
  gate->ShapeRelease();
  EXPECT_EQ(gate->GetShape(), nullptr);
  EXPECT_EQ(gate->GetScope(), 2);
  ASSERT_EQ(gate->GetShapeWithHandler(), model);
  EXPECT_EQ(lamp.GetInitCount(0), 1);
  GShapes().ClearCache();
  EXPECT_EQ(gate->GetShapeWithHandler(), nullptr);
  EXPECT_EQ(gate->GetScope(), 1);
  EXPECT_EQ(gate->GetAnimatedTextures().Size(), 0);
  EXPECT_EQ(gate->GetBoundingSelection(), -1);
  EXPECT_EQ(gate->GetDestroyAnim(), nullptr);

  // The next user loads the model again and the data is rebuilt.
  gate->ShapeAddRef();
  EXPECT_EQ(gate->GetScope(), 2);
  ASSERT_EQ(gate->GetAnimatedTextures().Size(), 1);
  EXPECT_EQ(gate->GetAnimatedTextures()[0]->texture.GetInitCount(0), 1);
  gate->ShapeRelease();
}

// A visual level of two triangles: the first with texture "data\a.pac" in
// the selection "body", the second with "data\c.pac"; a hit-points level
// with "body".
std::string WoundedModel() {
  p3dwriter::Level visual = p3dwriter::Triangle("data\\a.pac");
  visual.faces.push_back(visual.faces[0]);
  visual.faces[1].texture = "data\\c.pac";
  visual.resolution = 1;
  visual.tags = {Selection("body", {1, 1, 1}, {1, 0})};
  p3dwriter::Level hits;
  hits.points = {{0, 0, 0}};
  hits.resolution = 5e15f;
  hits.tags = {Selection("body", {1}, {})};
  return p3dwriter::WriteFile("MLOD", {visual, hits});
}

TEST_F(EntityTypeShapeTest, HitPointsBindTheirWoundSelectionsPerLevel) {
  scope.WriteTexture("data/a.pac");
  scope.WriteTexture("data/aw.pac");
  scope.WriteTexture("data/c.pac");
  scope.dir.Write("data/crate.p3d", WoundedModel());
  Use(R"(class CfgModels { class Default { sections[] = {}; }; class crate : Default { sections[] = {"body"}; }; };
  class CfgNonAIVehicles {
    class Crate {
      simulation = "mark"; model = "data\crate";
      class Damage { tex[] = {"data\a", "data\aw", "data\c", "data\aw"}; mat[] = {}; };
      class HitPoints { class HitBody { armor = 1; material = 1; name = "body"; visual = "body"; passThrough = 1; }; };
    };
    class Bare {
      simulation = "mark"; model = "data\crate";
      class HitPoints { class HitBody { armor = 1; material = 1; name = "body"; visual = "body"; passThrough = 1; }; };
    };
  };)");
  Ref<EntityType> crate = VehicleTypes().New("Crate");
  crate->ShapeAddRef();
  LODShapeWithShadow *model = crate->GetShape();
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(crate->GetHitPoints().Size(), 1);
  const WoundTextureSelections &body = crate->GetHitPoints()[0].woundTextures;
  EXPECT_EQ(body.InitCount(0), 1);
  // Only the selection's section: the texture c of the other face is listed
  // in the definition but lies outside "body".
  ASSERT_EQ(body.TextureSelections(0).Size(), 1);
  ASSERT_EQ(body.TextureSelections(0)[0].GetSections().Size(), 1);

  {
    Ref<entitytest::OpenEntity> entity = new entitytest::OpenEntity(model, crate);
    auto shown = [&] {
      ShapeUsedLock lock(model, 0);
      AnimationContextStorage storage;
      AnimationContext context(storage);
      context.Init(*lock.GetShape());
      entity->Animate(context, 0, false, nullptr, -1);
      std::vector<std::string> names;
      for (int i = 0; i < lock->NSections(); ++i) {
        const SectionProperties &p =
            context.AreSectionsCopied() ? context.Section(i) : static_cast<const SectionProperties &>(lock->GetSection(i));
        names.push_back(p.GetTexture() ? p.GetTexture()->GetName().Data() : "");
      }
      return names;
    };
    EXPECT_EQ(shown(), (std::vector<std::string>{"data\\a.pac", "data\\c.pac"}));
    entity->SetHitPartDamage(nullptr, 0, 0.6f, false);
    EXPECT_EQ(shown(), (std::vector<std::string>{"data\\aw.pac", "data\\c.pac"}));
    entity->SetHitPartDamage(nullptr, 0, 0.0f, false);
    entity->SetDamageValue(1.0f);
    EXPECT_EQ(shown(), (std::vector<std::string>{"data\\aw.pac", "data\\c.pac"}));
  }

  // Without "Damage" the hit points bind nothing.
  Ref<EntityType> bare = VehicleTypes().New("Bare");
  bare->ShapeAddRef();
  EXPECT_EQ(bare->GetWoundInfo(), nullptr);
  ASSERT_EQ(bare->GetHitPoints().Size(), 1);
  EXPECT_FALSE(bare->GetHitPoints()[0].woundTextures.HasDefinition());
  bare->ShapeRelease();

  // Unloading the level empties the lists without an assertion.
  banktest::FrameLines lines;
  crate->ShapeRelease();
  GShapes().ClearCache();
  EXPECT_EQ(body.InitCount(0), 0);
  EXPECT_EQ(body.TextureSelections(0).Size(), 0);
  EXPECT_FALSE(lines.Has("Assertion")) << ::testing::PrintToString(lines.lines);
}

TEST_F(EntityTypeShapeTest, ADeletedTypeLeavesNoHandlerOnTheModel) {
  scope.dir.Write("data/gate.p3d", GateModel());
  Use(GateConfig);
  Ref<EntityType> gate = VehicleTypes().New("Gate");
  gate->ShapeAddRef();
  Ref<LODShapeWithShadow> model = gate->GetShape();
  gate->ShapeRelease();
  gate.Free();
  ASSERT_TRUE(model->HasLoadHandler(VehicleTypes().New("Gate").GetRef()));
  VehicleTypes().FreeAll();
  EXPECT_EQ(model->LoadHandlers().Size(), 0);
}

TEST_F(EntityTypeShapeTest, StreamedLevelsBindAsTheyLoadAndUnbindAsTheyGo) {
  Ref<LODShape> source = shapetest::MakeModel({{1, 150}, {2, 100}, {3, 50}});
  scope.dir.Write("data/strip.p3d", shapetest::Save(*source));
  Use(R"(class CfgNonAIVehicles { class Strip { simulation = "mark"; model = "data\strip";
    animateTextures[] = {"component01", 1}; }; };)");
  Ref<EntityType> strip = VehicleTypes().New("Strip");
  strip->ShapeAddRef();
  LODShapeWithShadow *model = strip->GetShape();
  ASSERT_TRUE(model && model->IsStreaming());
  ASSERT_FALSE(model->LevelRef(0)->IsLoaded());
  const AnimationAnimatedTexture &texture = strip->GetAnimatedTextures()[0]->texture;
  EXPECT_EQ(texture.GetInitCount(0), 0);
  {
    ShapeUsedLock lock(model, 0);
    ASSERT_TRUE(lock);
    EXPECT_EQ(texture.GetInitCount(0), 1);
    EXPECT_GE(texture.GetSelection(0), 0);
  }
  GShapes().LevelMemory().FreeAll();
  ASSERT_FALSE(model->LevelRef(0)->IsLoaded());
  EXPECT_EQ(texture.GetInitCount(0), 0);
  EXPECT_EQ(texture.GetSelection(0), -1);
  strip->ShapeRelease();
}

// A skeletal plain type whose handler a test registers on a model it built.
class HandlerTestType : public EntityPlainType {
public:
  using EntityPlainType::EntityPlainType;
  using EntityType::RegisterLoadHandler;
  void Load(const ParamEntryPtr &cls, const char *shapeName) override {
    EntityPlainType::Load(cls, shapeName);
    _animated = 2;
  }
};

// A model of one level with the selection "door", skinned by the skeleton
// "Rig" (bone "door") when asked, with its own animations when asked.
struct SkeletalModel {
  SkeletalModel(bool skinned, bool ownAnimations) : model(new LODShapeWithShadow) {
    Ref<Shape> level = new Shape;
    EXPECT_TRUE(level->Resize(1));
    NamedSelection sel{RString("door")};
    short vertex = 0;
    sel.Vertices().Set(&vertex, nullptr, 1);
    level->AddNamedSel(sel);
    model->SetName(RString("rig.p3d"));
    model->AddShape(level, 1);
    if (skinned) {
      const std::string text = "class CfgSkeletons { class Rig { skeletonInherit = \"\"; isDiscrete = 0;"
                               " skeletonBones[] = {\"door\", \"\"}; }; };";
      EXPECT_EQ(skeletons.ParseText(text.c_str(), text.size(), "model.cfg"), LSOK);
      model->_skeleton = new Skeleton("Rig", (skeletons >> "CfgSkeletons").GetPointer());
      model->_animationType = AnimTypeSkeletal;
    }
    if (ownAnimations) {
      const std::string text = "class Animations { class own { type = \"hide\"; selection = \"door\"; }; };";
      EXPECT_EQ(own.ParseText(text.c_str(), text.size(), "model.cfg"), LSOK);
      model->SetAnimations(*(own >> "Animations"));
    }
  }
  ParamFile skeletons, own;
  Ref<LODShapeWithShadow> model;
};

TEST_F(EntityTypeShapeTest, TypeAnimationsBindOnlyOnSkinnedModelsWithoutTheirOwn) {
  Use(R"(class CfgNonAIVehicles { class Hinge { simulation = "mark";
    class Animations { class swing { type = "hide"; selection = "door"; source = "time"; }; }; }; };)");
  ParamEntryPtr cls = Pars().FindEntry("CfgNonAIVehicles")->FindEntry("Hinge");
  struct Case {
    bool skinned, ownAnimations;
    int typeAnimations;
    bool bound;
    const char *source;
  } cases[] = {{true, false, 1, true, "time"}, {false, false, 1, false, "time"}, {true, true, 0, false, "user"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.skinned) + std::to_string(c.ownAnimations));
    SkeletalModel rig(c.skinned, c.ownAnimations);
    testsupport::DebugCapture log; // the released test type is not in the bank's map
    Ref<HandlerTestType> type = new HandlerTestType(cls);
    type->Load(cls, "");
    type->RegisterLoadHandler(rig.model);
    ASSERT_EQ(type->GetAnimations().Size(), c.typeAnimations);
    if (c.typeAnimations > 0) {
      EXPECT_EQ(type->GetAnimations()[0]->GetBone(0) >= 0, c.bound);
    }
    // One source per animation, from the type's own holder or the model's
    // (whose animation names no source: "user").
    ASSERT_EQ(type->GetAnimationSources().Size(), 1);
    const AnimationSource *source = type->GetAnimationSources()[0];
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(dynamic_cast<const AnimationSourceTime *>(source) != nullptr, std::string(c.source) == "time");
    rig.model->RemoveLoadHandler(type);
    EXPECT_EQ(type->GetAnimations().Size(), 0);
    EXPECT_EQ(type->GetAnimationSources().Size(), 0);
    EXPECT_EQ(type->GetScope(), 1);
  }
}

TEST_F(EntityTypeShapeTest, AnotherModelTakesTheHandlerAlong) {
  scope.dir.Write("data/gate.p3d", GateModel());
  Use(GateConfig);
  Ref<EntityType> gate = VehicleTypes().New("Gate");
  gate->ShapeAddRef();
  Ref<LODShapeWithShadow> first = gate->GetShape();
  SkeletalModel other(false, false);
  testsupport::DebugCapture log;
  gate->SetShape(other.model);
  EXPECT_TRUE(log.Has("Shape rig.p3d changed when used.")) << log.Text();
  EXPECT_FALSE(first->HasLoadHandler(gate));
  // The first model going away leaves the data of the second alone.
  gate->ShapeRelease();
  first.Free();
  GShapes().ClearCache();
  EXPECT_EQ(gate->GetScope(), 2);
}

TEST_F(EntityTypeShapeTest, ProxyModelsArePreloadedThroughTheirTypesOrTheBank) {
  scope.dir.Write("data/loop.p3d", ProxyModel("\\data\\loop"));
  scope.dir.Write("data/chair.p3d", GateModel());
  Use(GateConfig);
  // The class "Proxyseat" names the model of the seat proxy; the rock has
  // no class and goes to the shape bank.
  ProxyObject list[2];
  list[0].name = "\\data\\seat";
  list[1].name = "data\\rock";
  Ref<EntityType> loop = VehicleTypes().New("Loop");
  EXPECT_TRUE(loop->PrepareProxiesForDrawing(nullptr, 0, list, 2, true));
  EXPECT_EQ(VehicleTypes().NCached(2), 1) << "the seat's type was asked and let go";
  EXPECT_NE(GShapes().Find(RStringB("data\\chair.p3d"), 2, false), nullptr);

  // A model whose proxy names the class of its own type is asked once.
  Ref<EntityType> self = VehicleTypes().New("Proxyloop");
  EXPECT_TRUE(self->PreloadShape());
  EXPECT_TRUE(loop->PreloadShape());
  Ref<LODShapeWithShadow> model = GShapes().New("data\\loop.p3d", 2);
  ASSERT_EQ(model->LevelShape(0)->Proxies().Size(), 1);
  EXPECT_STREQ(ProxyClassName(model->LevelShape(0)->Proxies()[0]->name.Data()).Data(), "Proxyloop");
  EXPECT_TRUE(loop->InitLevelProxies(100, model, 0));
}

// A scene that answers one level for every model.
class LevelScene : public SceneDouble {
public:
  int ObjectLevel(const LODShape *model, float distance2) const override { return level; }
  int level = 127;
};

TEST_F(EntityTypeShapeTest, PreloadAtADistanceAsksForTheLevelTheSceneChooses) {
  Ref<LODShape> source = shapetest::MakeModel({{1, 150}, {2, 150}});
  scope.dir.Write("data/strip.p3d", shapetest::Save(*source));
  Use(R"(class CfgNonAIVehicles { class Strip { simulation = "mark"; model = "data\strip"; }; };)");
  Ref<EntityType> strip = VehicleTypes().New("Strip");
  AbstractScene *previous = GScene;
  LevelScene scene;
  GScene = &scene;
  struct Case {
    int level;
    bool ready;
  } cases[] = {{127, true}, {-1, false}, {5, false}};
  for (const Case &c : cases) {
    scene.level = c.level;
    EXPECT_EQ(strip->PreloadShape(100, 400.0f), c.ready) << c.level;
  }
  // A loaded level is ready.
  scene.level = 1;
  Ref<LODShapeWithShadow> model = GShapes().New("data\\strip.p3d", 2);
  {
    ShapeUsedLock lock(model, 1);
    EXPECT_TRUE(strip->PreloadShape(100, 400.0f));
  }
  GScene = nullptr;
  EXPECT_TRUE(strip->PreloadShape(100, 400.0f));
  GScene = previous;
}

// A triangle whose face carries the texture.
std::string TexturedTriangleModel(const std::string &texture) {
  p3dwriter::Level visual = p3dwriter::Triangle();
  visual.resolution = 1;
  for (p3dwriter::Face &face : visual.faces) face.texture = texture;
  return p3dwriter::WriteFile("MLOD", {visual});
}

// Sets the loaded measure of every section texture of the model's level 0.
void SetTexturesLoaded(LODShape *model, float measure) {
  ShapeUsedLock lock(model, 0);
  ASSERT_TRUE(lock);
  for (int i = 0; i < lock->NSections(); ++i)
    if (Texture *texture = lock->GetSection(i).GetTexture()) texture->SetLoadedMeasure(measure);
}

TEST_F(EntityTypeShapeTest, PreloadAtADistanceWaitsForTheLevelTexturesOfTheModelAndItsProxies) {
  scope.dir.Write("data/lamp.p3d", TexturedTriangleModel("data\\glass.paa"));
  scope.dir.Write("data/post.p3d", ProxyModel("\\data\\lamp"));
  Use(R"(class CfgNonAIVehicles {
  class Lamp { simulation = "mark"; model = "data\lamp"; };
  class Post { simulation = "mark"; model = "data\post"; };
};)");
  AbstractScene *previous = GScene;
  LevelScene scene;
  scene.level = 0;
  GScene = &scene;
  Ref<EntityType> lamp = VehicleTypes().New("Lamp");
  lamp->ShapeAddRef();
  ASSERT_NE(lamp->GetShape(), nullptr);
  EXPECT_FALSE(lamp->PreloadShape(100, 400.0f)) << "the texture is not ready yet";
  SetTexturesLoaded(lamp->GetShape(), 1e9f);
  EXPECT_TRUE(lamp->PreloadShape(100, 400.0f));
  SetTexturesLoaded(lamp->GetShape(), 0);

  // The post's proxy becomes an object of the lamp model.
  Ref<EntityType> post = VehicleTypes().New("Post");
  post->ShapeAddRef();
  ASSERT_EQ(post->GetProxyCount(0), 1);
  ASSERT_NE(post->GetProxy(0, 0), nullptr);
  EXPECT_TRUE(post->PreloadProxies(0, 400.0f, 1.0f, false)) << "the lamp's level is loaded";
  EXPECT_FALSE(post->PreloadProxies(0, 400.0f, 1.0f, true));
  SetTexturesLoaded(lamp->GetShape(), 1e9f);
  EXPECT_TRUE(post->PreloadProxies(0, 400.0f, 1.0f, true));
  EXPECT_TRUE(post->PreloadProxies(3, 400.0f, 1.0f, true)) << "a level without proxies needs nothing";
  post->ShapeRelease();
  lamp->ShapeRelease();
  GScene = previous;
}

TEST_F(EntityTypeShapeTest, DestructionEffectsAndStateMachinesOfAClass) {
  Use(R"(
class BaseEffects { class Smoke {}; class Fire { old = 1; }; value = 1; };
class CfgNonAIVehicles {
  class Torch {
    simulation = "mark"; fsm[] = {"Patrol", "PATROL", "Guard"};
    class DestructionEffects : BaseEffects { class Fire { old = 0; }; class Sparks {}; };
  };
  class Plain { simulation = "mark"; };
};
)");
  Ref<EntityType> torch = VehicleTypes().New("Torch");
  ASSERT_TRUE(torch->HasDestructionEffects());
  const AutoArray<DestructionEffectRecord> &effects = torch->GetDestructionEffects();
  ASSERT_EQ(effects.Size(), 3);
  EXPECT_STREQ(effects[0].GetName(), "Smoke");
  EXPECT_STREQ(effects[1].GetName(), "Fire");
  EXPECT_EQ((effects[1].cls >> "old")->GetInt(), 0) << "the redefined class is kept";
  EXPECT_STREQ(effects[2].GetName(), "Sparks");
  EXPECT_FALSE(VehicleTypes().New("Plain")->HasDestructionEffects());

  const RefArray<FSMEntityType> &machines = torch->GetStateMachines();
  ASSERT_EQ(machines.Size(), 3);
  EXPECT_EQ(machines[0].GetRef(), machines[1].GetRef());
  EXPECT_STREQ(machines[2]->GetName().Data(), "Guard");
  EXPECT_EQ(FSMEntityTypes().NLive(), 2);
  torch.Free();
  VehicleTypes().FreeAll();
  EXPECT_EQ(FSMEntityTypes().NLive(), 2) << "the machine bank keeps its types";
  FSMEntityTypes().Clear();
  EXPECT_EQ(FSMEntityTypes().NLive(), 0);
}

} // namespace
