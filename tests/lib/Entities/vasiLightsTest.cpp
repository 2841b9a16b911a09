// Approach lights: the type's row and entries, the unit's construction and
// rows, the colour a viewer sees by the glide slope, the glow drawn for the
// camera, the sections animated off and the drawing-size answers.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "lib/Entities/objectClasses.hpp"
#include "lib/Entities/vasiLights.hpp"
#include "lib/Entities/vehicleCreators.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Shape/animationContext.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace vasitest {

// Land_vasi inherits everything from Vasi except the destruction kind, so a test can tell from
// GetDestructType which class a unit came from: 6 shows as DestructBuilding, 3 as DestructTree.
const char *const VasiConfig = R"(
class CfgVehicles {
  class Vasi {
    scope = 2; simulation = "vasi"; model = ""; vasiSlope = 0.1; destrType = 6;
    selectionWhiteLight = "white"; selectionRedLight = "red"; selectionOffLight = "off";
  };
  class Land_vasi : Vasi { destrType = 3; };
};
)";

// The bit looked for in a section's Special() flags to decide whether Animate has hidden it.
constexpr uint32_t VasiHidden = 0x400000;

// A model of one level: three one-triangle sections, each the whole of one
// of the selections "white", "red" and "off"; its box reaches x 1, y 0.5.
Ref<LODShapeWithShadow> VasiModel() {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  model->SetName(RString("data\\vasi.p3d"));
  Ref<Shape> level = new Shape;
  // EXPECT is needed here because the ASSERT macros return without a value and so compile only in
  // void functions.
  EXPECT_TRUE(level->Resize(3));
  for (int i = 0; i < 3; ++i) level->AddFaceOnly(Poly{0, 1, 2});
  // The offsets adjoin without a gap: 0 to 8, 8 to 16 and 16 to 24, one triangle each.
  for (int i = 0; i < 3; ++i) level->AddSection(ShapeSection(SectionProperties(), 8 * i, 8 * (i + 1)));
  const char *names[] = {"white", "red", "off"};
  for (int i = 0; i < 3; ++i) {
    NamedSelection selection{RString(names[i])};
    // Selection i lists only section i, which fixes white at 0, red at 1 and off at 2. The
    // animation test relies on these indices.
    selection.Sections().Init(&i, 1);
    selection.SetNeedsSections(true);
    level->AddNamedSel(selection);
  }
  model->AddShape(level, 1);
  // The box is set by hand. Its x and y reach match the half width 1 and the 0.5 that the colour
  // test passes to GetColorIndex.
  model->_minMax[0] = Vector3P(-1, -0.5f, -0.2f);
  model->_minMax[1] = Vector3P(1, 0.5f, 0.2f);
  return model;
}

class VasiLightsTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    Use(VasiConfig);
    previousScene = GScene;
    GScene = &scene;
  }
  // The fixture drops its own type and model first, so it no longer holds either when the type
  // bank and configuration are cleared.
  void TearDown() override {
    GScene = previousScene;
    type.Free();
    model.Free();
    ClearTypesAndConfig();
  }
  // The type of "Vasi" on the model in memory, its first level bound.
  VASILightsType *Type() {
    // The reference is kept in the fixture because the caller gets a raw pointer, which a local
    // reference would not keep alive.
    type = VehicleTypes().New("Vasi");
    auto *vasiType = dynamic_cast<VASILightsType *>(type.GetRef());
    if (!vasiType) return nullptr;
    model = VasiModel();
    vasiType->SetShape(model);
    // Binding the level needs the shape set on the line before. The animation test undoes it with
    // DeinitShapeLevel.
    vasiType->InitShapeLevel(0);
    return vasiType;
  }
  // A unit at the origin facing +z.
  Ref<VASILights> Unit() {
    // A failed cast gives a null unit, which the tests catch with ASSERT_TRUE before using it.
    VASILightsType *vasiType = Type();
    if (!vasiType) return nullptr;
    return new VASILights(model, vasiType, CreateObjectId{});
  }

  // Members are destroyed in reverse order, so type and model go before the scene, the world and
  // the model cache.
  modelcache::ModelCacheScope cache;
  entitytest::EntityLines lines;
  entitytest::WorldScope world;
  SceneDouble scene;
  AbstractScene *previousScene = nullptr;
  Ref<EntityType> type;
  Ref<LODShapeWithShadow> model;
};

// Covers three ways in: the type bank, NewVehicle by name, and NewLandscapeObject from a placed
// model.
TEST_F(VasiLightsTest, TheVasiRowMakesTheTypeAndTheUnits) {
  Ref<EntityType> made = VehicleTypes().New("Vasi");
  auto *vasiType = dynamic_cast<VASILightsType *>(made.GetRef());
  ASSERT_NE(vasiType, nullptr);
  EXPECT_FALSE(vasiType->IsAbstract());
  EXPECT_FLOAT_EQ(vasiType->GetSlope(), 0.1f);
  EXPECT_EQ(vasiType->GetFeatureSize(Vector3P(0, 0, 0)), 50.0f);
  EXPECT_STREQ(vasiType->GetWhiteSection().GetSelectionNames()[0].Data(), "white");

  Ref<Entity> unit = NewVehicle("Vasi");
  auto *vasi = dynamic_cast<VASILights *>(unit.GetRef());
  ASSERT_NE(vasi, nullptr);
  EXPECT_TRUE(vasi->IsKindOf(VASILightsClassToken));
  EXPECT_TRUE(vasi->IsKindOf(EntityAIClassToken));
  // The default destruction kind destroys it as a building.
  EXPECT_EQ(vasi->GetDestructType(), Object::DestructBuilding);
  EXPECT_FLOAT_EQ(vasi->GetSimulationPrecision(), 15.489f);
  // The starting value may lie anywhere above minus one precision step and up to zero, so a range
  // is checked and not a number.
  EXPECT_LE(vasi->GetSimulationSkipped(), 0.0f);
  EXPECT_GT(vasi->GetSimulationSkipped(), -15.489f);
  EXPECT_TRUE(vasi->PrepareSimulation());
  ASSERT_NE(vasi->GetGlow(), nullptr);

  // A placed model whose type's simulation is "vasi".
  Ref<LODShapeWithShadow> placed = VasiModel();
  // The class name says "house", yet a VASILights is expected: the model's file name vasi.p3d
  // leads to Land_vasi, whose inherited simulation decides. DestructTree below confirms that
  // class.
  placed->_className = RString("house");
  Ref<Object> object = NewLandscapeObject(placed, CreateObjectId{3, ObjectId::Static(1, 1, 1)});
  auto *landVasi = dynamic_cast<VASILights *>(object.GetRef());
  ASSERT_NE(landVasi, nullptr);
  EXPECT_EQ(landVasi->GetObjectType(), Object::Primary);
  EXPECT_EQ(landVasi->GetDestructType(), Object::DestructTree);
  EXPECT_EQ(landVasi->GetShape(), placed.GetRef());
}

// The viewer is given relative to the unit. At z -100 a slope of 0.1 puts the limit at height 10,
// so height 5 gives 2 (red) while 10 and 20 give 1 (white); 0 means no light. Sideways distance
// counts less the half width: 60 - 59.5 leaves 0.5 and is seen, 60 - 1 leaves 59 and is not.
TEST_F(VasiLightsTest, TheColourIndexFollowsTheGlideSlope) {
  struct Case {
    const char *what;
    Vector3P viewer;
    float halfWidth;
    int index;
  };
  const Case cases[] = {
      {"level with the unit", Vector3P(0, 10, 0), 1, 0},
      {"behind the unit", Vector3P(0, 10, 100), 1, 0},
      {"far off the slope direction", Vector3P(60, 10, -100), 1, 0},
      {"below the glide slope", Vector3P(0, 5, -100), 1, 2},
      {"exactly on the glide slope", Vector3P(0, 10, -100), 1, 1},
      {"above the glide slope", Vector3P(0, 20, -100), 1, 1},
      {"beside it within the half width", Vector3P(0.8f, 5, -100), 1, 2},
      {"a wide unit takes its width off", Vector3P(60, 5, -100), 59.5f, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(VASILights::GetColorIndex(c.viewer, 0.1f, c.halfWidth, 0.5f), c.index);
  }
}

TEST_F(VasiLightsTest, TheGlowTakesTheColourAndASizeByDaylightAndDistance) {
  Ref<VASILights> vasi = Unit();
  ASSERT_TRUE(vasi);
  Ref<SortObject> entry = new SortObject;
  // The glow's size is divided by this squared distance and not by the camera's, which is over
  // 10000 here.
  entry->distance2 = 2500;
  vasi->SetSortObject(entry);
  struct Case {
    const char *what;
    Vector3P camera;
    float sunY;
    bool drawn;
    Color colour;
    float size;
  };
  // The height of the light direction picks the numerator: 300000 by day gives 120, 10000 at low
  // sun gives 4, and 200 at night gives 0.08. The twilight row sits on the limit and still counts
  // as low sun.
  const Case cases[] = {
      {"behind", Vector3P(0, 10, 100), -0.2f, false, VASILights::White, 0},
      {"white by day", Vector3P(0, 10, -100), -0.2f, true, Color(1, 1, 1, 1), 300000.0f / 2500},
      {"red by day", Vector3P(0, 5, -100), -0.2f, true, Color(3.19086f, 0.0684f, 0.0684f, 1), 300000.0f / 2500},
      {"low sun", Vector3P(0, 10, -100), -0.1f, true, Color(1, 1, 1, 1), 10000.0f / 2500},
      {"twilight limit", Vector3P(0, 10, -100), -0.014372107f, true, Color(1, 1, 1, 1), 10000.0f / 2500},
      {"night", Vector3P(0, 10, -100), 0.0f, true, Color(1, 1, 1, 1), 200.0f / 2500},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    scene.drawn.clear();
    scene.camera = c.camera;
    scene.light = Vector3P(0, c.sunY, 1);
    vasi->DrawLights();
    if (!c.drawn) {
      EXPECT_TRUE(scene.drawn.empty());
      continue;
    }
    ASSERT_EQ(scene.drawn.size(), 1u);
    EXPECT_EQ(scene.drawn[0], vasi->GetGlow());
    EXPECT_EQ(vasi->GetGlow()->GetColor(), c.colour);
    EXPECT_FLOAT_EQ(vasi->GetGlow()->GetSize(), c.size);
    EXPECT_EQ(vasi->GetGlow()->Position(), vasi->Position());
  }
  // Detaches the entry so that the unit no longer refers to it when the locals go.
  vasi->SetSortObject(nullptr);
}

TEST_F(VasiLightsTest, AnimatingALevelShowsOnlyTheOffSection) {
  Ref<VASILights> vasi = Unit();
  ASSERT_TRUE(vasi);
  AnimationContextStorage storage;
  AnimationContext context(storage);
  context.Init(*model->LevelShape(0));
  vasi->Animate(context, 0, false, nullptr, 100);
  ASSERT_EQ(context.NSections(), 3);
  EXPECT_TRUE(context.Section(0).Special() & VasiHidden);
  EXPECT_TRUE(context.Section(1).Special() & VasiHidden);
  EXPECT_FALSE(context.Section(2).Special() & VasiHidden);
  dynamic_cast<VASILightsType *>(type.GetRef())->DeinitShapeLevel(0);
}

TEST_F(VasiLightsTest, DrawingSizeAnswers) {
  Ref<VASILights> vasi = Unit();
  ASSERT_TRUE(vasi);
  // A plain object on the same model is the yardstick; model is set only once Unit() has run.
  const ObjectPlain plain(model, CreateObjectId{});
  struct Case {
    const char *what;
    float vasiAnswer, objectAnswer;
  };
  // The factor 160000 is 400 squared, and the density is divided by the same number: 800 / 160000
  // = 0.005.
  const Case cases[] = {
      {"visual size", vasi->GetVisualSize2(), plain.GetVisualSize2() * 160000.0f},
      {"distance mapping", vasi->AdjustLodDensity(800), 800.0f * (1.0f / 400) * (1.0f / 400)},
      {"first coefficient", vasi->Unnamed22(), 4.0f},
      {"second coefficient", vasi->GetVisualSizeScale(), 1.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FLOAT_EQ(c.vasiAnswer, c.objectAnswer);
  }
  // Without this, the visual size row would also pass with zero on both sides.
  EXPECT_GT(plain.GetVisualSize2(), 0.0f);
}

} // namespace vasitest
