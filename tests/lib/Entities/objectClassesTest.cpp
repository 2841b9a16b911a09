// The landscape's object classes: the class a placed model gets by its
// "class" word, the factory's refusals, forest blocks on the terrain, road
// pieces with their shared road types, the duplicate-id repair around a
// forest block and the diagnostic line model.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Entities/objectClasses.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Landscape/roadType.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"

namespace {

// A model in memory with a name and a class word, no levels.
Ref<LODShapeWithShadow> ObjClsModel(const char *name, const char *classWord) {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  model->SetName(RString(name));
  // The class word is set directly rather than read from a model property, so no geometry or file
  // is needed to steer the factory.
  model->_className = RString(classWord);
  return model;
}

// The configuration, the engine in a working folder of its own, and the
// banks emptied afterwards.
class ObjectClassesTest : public typetest::TypeConfigTest {
protected:
  // The banks outlive a single test, and the road test counts road types from zero, so whatever
  // one test loads must be gone before the next begins.
  void TearDown() override {
    ClearRoadTypeBank();
    ClearTypesAndConfig();
    GShapes().ClearCache();
  }
  // Writes an editable model under a data name.
  void Write(const std::string &dataName, const std::vector<p3dwriter::Level> &levels) {
    // Data names use backslashes while the folder takes a host path: "data\\flat.p3d" is written
    // as "data/flat.p3d", and the shape bank is still asked for the backslash form.
    std::string host = dataName;
    for (char &c : host)
      if (c == '\\') c = '/';
    scope.dir.Write(host, p3dwriter::WriteFile("MLOD", levels));
  }

  // Declared before the engine scope, so it is built first and destroyed last and covers the
  // engine's whole life.
  banktest::FrameLines lines;
  banktest::DummyEngineScope scope;
};

// ---- class choice ----

template <class P> bool ObjClsIsWind(const Object *object, const WindParameters &expected, float constant) {
  // The parameter class is part of the tested type, so an object of another wind class fails here
  // even if its figures were equal. The figures are compared exactly, without a tolerance.
  auto *wind = dynamic_cast<const ObjectWindAnimPar<P> *>(object);
  if (!wind) return false;
  const WindParameters p = wind->GetWindParameters();
  return p.speed == expected.speed && p.unused == expected.unused && p.amplitude == expected.amplitude &&
         p.offset == expected.offset && p.aroundCentre == expected.aroundCentre && wind->GetWindConstant() == constant;
}

TEST_F(ObjectClassesTest, ClassWordChoosesTheObjectClass) {
  // Both roots exist but hold no types, so the class word alone decides the result.
  Use("class CfgVehicles {};\nclass CfgNonAIVehicles {};\n");
  // Compares the exact type. A dynamic_cast would also accept a class derived from ObjectPlain and
  // so could not tell a plain object from a more special one.
  const auto plain = [](const Object *o) { return typeid(*o) == typeid(ObjectPlain); };
  // The words come in mixed case ("Forest", "TreeSoft") and must match all the same; an empty or
  // unknown word such as "rock" falls back to a plain object.
  struct Case {
    const char *classWord;
    std::function<bool(const Object *)> is;
  } cases[] = {
      {"", plain},
      {"Forest", [](const Object *o) { return dynamic_cast<const ForestPlain *>(o) != nullptr; }},
      {"road", [](const Object *o) { return dynamic_cast<const Road *>(o) != nullptr; }},
      {"treehard", [](const Object *o) { return ObjClsIsWind<WindAnimParTreeHard>(o, {0.25f, 0.25f, 0.002f, 0, false}, -2.3025851f); }},
      {"TreeSoft", [](const Object *o) { return ObjClsIsWind<WindAnimParTreeSoft>(o, {0.25f, 0.35f, 0.003f, 0.005f, false}, -2.3025851f); }},
      {"bushhard", [](const Object *o) { return ObjClsIsWind<WindAnimParBushHard>(o, {0.35f, 0.7f, 0.003f, 0.02f, true}, -4.6051702f); }},
      {"bushsoft", [](const Object *o) { return ObjClsIsWind<WindAnimParBushSoft>(o, {0.5f, 1.0f, 0.004f, 0.1f, true}, -4.6051702f); }},
      {"rock", plain},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.classWord);
    Ref<LODShapeWithShadow> model = ObjClsModel("data\\thing.p3d", c.classWord);
    Ref<Object> object = NewLandscapeObject(model, CreateObjectId{7, ObjectId::Static(1, 2, 3)});
    ASSERT_TRUE(object.NotNull());
    // typeid on a reference to a polymorphic object gives its dynamic type, so a failing case
    // prints the class that was really made.
    const Object &made = *object;
    EXPECT_TRUE(c.is(&made)) << typeid(made).name();
    // The object must hold the very model it was given, not a copy, and keep both ids unchanged.
    EXPECT_EQ(object->GetShape(), model.GetRef());
    EXPECT_EQ(object->GetId(), 7);
    EXPECT_EQ(object->GetObjectIdRaw(), ObjectId::Static(1, 2, 3));
  }
  // A null model still yields an object. The returned Ref lives to the end of the full expression,
  // so the raw pointer stays valid inside the lambda.
  EXPECT_TRUE(plain(NewLandscapeObject(nullptr, CreateObjectId{})));
}

TEST_F(ObjectClassesTest, ClassesAnswerTheirDrawModesAndShadowOffset) {
  Use("class CfgVehicles {};\nclass CfgNonAIVehicles {};\n");
  struct Case {
    const char *classWord;
    bool vegetationShaders;
    int drawMode, shadowDrawMode;
    float shadowOffset;
  };
  const Case cases[] = {
      {"", false, 3, 0, 0},         {"forest", false, 3, 0, -0.024079457f}, {"road", false, 1, 0, 0},
      {"treehard", true, 1, 2, 0},  {"treesoft", false, 2, 3, 0},           {"bushsoft", true, 1, 2, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.classWord);
    Ref<LODShapeWithShadow> model = ObjClsModel("data\\thing.p3d", c.classWord);
    // The flag is set by hand because the model is not loaded from a file. In the table the
    // vegetation rows with the flag answer 1 and 2, and the row without it answers 2 and 3.
    model->_isThroughShader = c.vegetationShaders;
    Ref<Object> object = NewLandscapeObject(model, CreateObjectId{7, ObjectId::Static(1, 2, 3)});
    EXPECT_EQ(object->GetDrawMode(), c.drawMode);
    EXPECT_EQ(object->GetShadowDrawMode(), c.shadowDrawMode);
    EXPECT_EQ(object->GetShadowOffset(), c.shadowOffset);
  }
}

// Every refusal still makes a plain object, with one line; the flag
// carriers and collections make a plain object silently and keep no model
// reference.
TEST_F(ObjectClassesTest, RefusalsGivePlainObjects) {
  // Each class carries one reason for refusal: an empty simulation, a scope of 0 although its
  // simulation matches a building, a simulation that does not fit the class word, or a place under
  // the non-AI root. No class exists for the shed.
  Use(R"(
class CfgVehicles {
  class Land_hut { scope = 2; simulation = ""; };
  class Land_ruin { scope = 0; simulation = "house"; };
  class Land_pit { scope = 2; simulation = "fire"; };
  class Land_home { scope = 2; simulation = "flagcarrier"; };
};
class CfgNonAIVehicles {
  class Land_lamp { simulation = "mark"; };
  class Land_kiosk { simulation = "mark"; };
};
)");
  struct Case {
    const char *model, *classWord;
    const char *line; // null: nothing written
  } cases[] = {
      {"data\\lamp.p3d", "streetlamp", "log: data\\lamp.p3d: streetlamp, config class Land_lamp not StreetLampType"},
      {"data\\shed.p3d", "house", "log: data\\shed.p3d: house, config class missing"},
      {"data\\kiosk.p3d", "house", "error: Lib/objectClasses(165) : Non-ai EntityAIType"},
      {"data\\hut.p3d", "church", "log: No simulation: Land_hut"},
      {"data\\ruin.p3d", "tower", "log: Cannot create object with abstract type Land_ruin (scope = private?)"},
      {"data\\pit.p3d", "house", "log: Bad simulation fire, type Land_pit (class=house), data\\pit.p3d"},
      {"data\\home.p3d", "House", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.model);
    Ref<LODShapeWithShadow> model = ObjClsModel(c.model, c.classWord);
    // The type loads (and reports what its class lacks) before the factory
    // runs.
    Ref<EntityType> type = VehicleTypes().New(LandClassName(c.model).Data());
    lines.lines.clear();
    Ref<Object> object = NewLandscapeObject(model, CreateObjectId{});
    ASSERT_TRUE(object.NotNull());
    const Object &made = *object;
    EXPECT_EQ(typeid(made), typeid(ObjectPlain));
    // All lines are joined and compared as one text, so an extra line fails as surely as a missing
    // one. A null expectation becomes the empty text.
    std::string all;
    for (const std::string &l : lines.lines) all += l + "\n";
    EXPECT_EQ(all, c.line ? std::string(c.line) + "\n" : std::string());
  }
  // Shows that the silently refused flag carrier left no count on its type's shape.
  EXPECT_EQ(VehicleTypes().New("Land_home")->GetShapeRefCount(), 0);
}

// ---- forests ----

TEST_F(ObjectClassesTest, ForestSkewComesFromTheFileName) {
  // The ending of the title decides: _t1 and _t2 fix the skew at 1 or 2, _1 and _2 both give 3,
  // which stays open until the first placement, and anything else gives 0. Letter case does not
  // matter, and "_3" is not an ending that counts.
  struct Case {
    const char *name;
    uint8_t skew;
  } cases[] = {{"data\\pine_t1.p3d", 1}, {"data\\pine_t2.p3d", 2}, {"data\\pine_1.p3d", 3},
               {"data\\PINE_2.P3D", 3},  {"data\\pine.p3d", 0},    {"data\\pine_3.p3d", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<Object> object = NewLandscapeObject(ObjClsModel(c.name, "forest"), CreateObjectId{});
    auto *forest = dynamic_cast<ForestPlain *>(object.GetRef());
    ASSERT_NE(forest, nullptr);
    EXPECT_EQ(forest->GetSkew(), c.skew);
    EXPECT_TRUE(forest->IsKindOf(ForestPlainClassToken));
    // Only an unskewed block is animated, because it is bent vertex by vertex; a skewed one
    // follows the ground through its transform alone.
    EXPECT_EQ(forest->IsAnimated(0), c.skew == 0 ? 2 : 0);
  }
}

// A level of the points, one face over the first three.
Ref<Shape> ObjClsLevel(const std::vector<Vector3P> &points) {
  // Needs at least three points, since the face uses indices 0, 1 and 2. Further points belong to
  // no face but are still vertices that an animation has to move.
  Ref<Shape> level = new Shape;
  // EXPECT is used because the ASSERT macros return without a value and cannot stand in a function
  // that returns one.
  EXPECT_TRUE(level->Resize(int(points.size())));
  level->TexCoord(0).Init(0, 0, 1, 1);
  for (int i = 0; i < int(points.size()); ++i) {
    level->SetPos(i) = points[size_t(i)];
    level->SetNormal(i, Vector3P(0, 1, 0));
    level->TexCoord(0).SetUV(i, 0, 0);
  }
  level->AddFaceOnly(Poly{0, 1, 2});
  // The order matters: the section is set once the face exists, and the flags and bounds are
  // worked out from the finished faces and positions.
  level->SetSingleSection(SectionProperties());
  level->RecalculateFaceFlags();
  level->CalculateMinMax();
  return level;
}

class ForestPlainTest : public ::testing::Test {
protected:
  // A 160 m terrain of 10 m cells whose cells are not planar, as GLandscape.
  ForestPlainTest()
      : land(terrain.Make(4, 16, 10.0f, [](int x, int z) { return 2.0f + 0.5f * x + 0.25f * z + 0.3f * x * z; })) {
    // Placement is handed the terrain, but Animate is not, so the bending needs it through the
    // global. The 0.3 * x * z term keeps cells from being flat: cell (1, 1) has corner heights
    // 3.05, 3.85, 3.6 and 4.7, where a plane through the first three would end at 4.4. Its two
    // triangles therefore slope differently.
    GLandscape = &land;
  }
  // The terrain member is destroyed after this body, so the global must not go on pointing to it.
  ~ForestPlainTest() override { GLandscape = nullptr; }
  Ref<LODShapeWithShadow> Model(const char *name) {
    Ref<LODShapeWithShadow> model = ObjClsModel(name, "forest");
    // The lowest points lie at -1.5 and the bounding centre is 1.5 up, so the base is at height 0
    // and the top point, at 2.5, is 4 m above it.
    model->AddShape(ObjClsLevel({{-2, -1.5f, -1}, {3, -1.5f, 2}, {0, 2.5f, 0}, {1, -1.5f, -3}}), 1.0f);
    model->_boundingCenter = Vector3P(0.5f, 1.5f, 0.2f);
    return model;
  }

  // Must stay before land, whose initializer calls Make on it; members are built in the order of
  // declaration.
  terraintest::TerrainLandscapeScope terrain;
  Landscape &land;
};

// A skew of 3 becomes 2 or 1 by the half of the cell the block stands in, and the result is then
// kept. The names ending in _t1 and _t2 start with their skew already settled and must come
// through unchanged.
TEST_F(ForestPlainTest, SkewThreeChoosesItsTriangleOnceAndPutsTheBaseOnIt) {
  struct Case {
    const char *name;
    Vector3P position;
    uint8_t skew; // after the first placement
  } cases[] = {
      // Within cell (1, 1): 10 - 3 >= 2 takes the first triangle.
      {"data\\pine_1.p3d", Vector3P(12, 0, 13), 2},
      // 10 - 8 < 9 takes the other.
      {"data\\pine_2.p3d", Vector3P(19, 0, 18), 1},
      {"data\\pine_t2.p3d", Vector3P(12, 0, 13), 2},
      {"data\\pine_t1.p3d", Vector3P(19, 0, 18), 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a model of its own, because the name decides the starting skew.
    Ref<LODShapeWithShadow> model = Model(c.name);
    ForestPlain forest(model, CreateObjectId{});
    Matrix4P transform = MIdentity;
    transform.SetPosition(c.position);
    // Placement rewrites the transform it is given: the height of 0 set above is replaced and the
    // axes are tilted to the ground.
    ASSERT_TRUE(forest.Placement(&land, transform));
    EXPECT_EQ(forest.GetSkew(), c.skew);
    // The base point lies on the terrain (it stays in the chosen triangle).
    const Vector3P base = transform.FastTransform(-model->_boundingCenter);
    EXPECT_NEAR(base.Y(), land.SurfaceY(base.X(), base.Z()), 1e-4f);
    // Up stays up; the other axes follow the triangle's slopes.
    float dX, dZ;
    land.SurfaceYExt(base.X(), base.Z(), &dX, &dZ);
    EXPECT_NEAR(transform.DirectionUp().Distance(Vector3P(0, 1, 0)), 0, 1e-6f);
    EXPECT_NEAR(transform.DirectionAside().Y(), dX, 1e-6f);
    EXPECT_NEAR(transform.Direction().Y(), dZ, 1e-6f);
    // The resolved skew stays where the other triangle would be chosen.
    Matrix4P moved = MIdentity;
    // Moves the block to the opposite half: one settled at (12, 13) goes to (19, 18) and the other
    // way round.
    moved.SetPosition(Vector3P(c.skew == 2 ? 19.0f : 12.0f, 0, c.skew == 2 ? 18.0f : 13.0f));
    forest.Placement(&land, moved);
    EXPECT_EQ(forest.GetSkew(), c.skew);
  }
}

TEST_F(ForestPlainTest, UnskewedForestBendsEveryVertexOntoTheTerrain) {
  Ref<LODShapeWithShadow> model = Model("data\\pine.p3d");
  ForestPlain forest(model, CreateObjectId{});
  Matrix4P transform;
  // The turn makes model and world axes differ, so bending has to look up the ground in world
  // space and return the result to model space. At a height of 30 the block starts far above
  // ground that is about 3.7 m high here.
  transform.SetRotationY(0.4f);
  transform.SetPosition(Vector3P(15, 30, 15));
  forest.SetTransform(transform);
  AnimationContextStorage storage;
  AnimationContext context(storage);
  forest.Animate(context, 0, false, nullptr, 0);
  const Shape *level = model->LevelShape(0);
  // The bent positions go into the context, one for each vertex. The level shared by all users of
  // the model keeps its own positions, which the loop below relies on.
  ASSERT_EQ(context.NPos(), level->NVertex());
  for (int i = 0; i < level->NVertex(); ++i) {
    SCOPED_TRACE(i);
    const Vector3P world = transform.FastTransform(context.Pos(i));
    // Height above the base point kept: vertices at the base lie on the
    // terrain, the top one 4 m above it.
    const float above = level->Pos(i).Y() + model->_boundingCenter.Y();
    EXPECT_NEAR(world.Y(), land.SurfaceY(world.X(), world.Z()) + above, 1e-4f);
    Vector3P point;
    // AnimatePoint works out a single vertex without a context and has to agree with what Animate
    // stored for it.
    forest.AnimatePoint(point, 0, i);
    EXPECT_NEAR(point.Distance(context.Pos(i)), 0, 1e-5f);
  }
  // The same model skewed is not bent.
  ForestPlain skewed(Model("data\\pine_t1.p3d"), CreateObjectId{});
  skewed.SetTransform(transform);
  // Built on the same storage as the first context, so nothing reads that one from here on.
  AnimationContext plainContext(storage);
  skewed.Animate(plainContext, 0, false, nullptr, 0);
  EXPECT_FALSE(plainContext.AreVerticesCopied());
}

TEST(ForestPlainIds, DuplicateOfAForestBlockTakesItsId) {
  banktest::FrameLines lines;
  objlisttest::SquareListScope<> scope;
  Landscape &land = *scope.land;
  // New ids are handed out after this one, which makes the first renumbered object 101 and the
  // next 102.
  land.SetLastObjectId(ObjectId(100));
  Ref<LODShapeWithShadow> forestModel = ObjClsModel("data\\wood.p3d", "forest");
  Ref<LODShapeWithShadow> rock = objlisttest::Cube("data\\rock.p3d", 1);
  Ref<Object> forest = NewLandscapeObject(forestModel, CreateObjectId{5, ObjectId::Static(0, 0, 1)});
  Ref<Object> first = new objlisttest::TestObject(rock, ObjectId::Static(0, 0, 2));
  Ref<Object> second = new objlisttest::TestObject(rock, ObjectId::Static(0, 0, 3));
  // All three get the same id and position in one square. The order in the list matters: the
  // forest block comes first, gives up id 5 and leaves it to the first rock.
  for (Object *object : {forest.GetRef(), first.GetRef(), second.GetRef()}) {
    object->SetId(5);
    object->SetPosition(Vector3P(25, 0, 25));
    scope.List(0, 0).Add(object);
  }
  land.CheckObjectIds();
  // The forest block is renumbered; the first duplicate keeps the id and
  // the next one is renumbered against it.
  EXPECT_EQ(forest->GetId(), 101);
  EXPECT_EQ(first->GetId(), 5);
  EXPECT_EQ(second->GetId(), 102);
}

// ---- roads ----

// A closed tetrahedron as the geometry level, with the properties given.
p3dwriter::Level ObjClsGeometry(const std::string &classWord) {
  p3dwriter::Level l;
  l.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  l.normals = {{0, 1, 0}};
  // The faces index the four points above, so the two must be kept in step.
  l.faces = p3dwriter::TetrahedronFaces();
  l.resolution = 1e13f;
  l.tags.push_back(p3dwriter::Property("class", classWord));
  return l;
}

TEST_F(ObjectClassesTest, RoadsShareTypesAndFlagSurfaceRoads) {
  // Only the bridge has a "destruction" class, which is what sets its destruction apart from that
  // of the flat road.
  Use(R"(
class CfgNonAIVehicles {
  class bridge { simulation = "road"; class destruction { animations[] = {}; }; };
  class flat { simulation = "road"; };
};
)");
  // A surface road: a visual level carrying the class, no geometry.
  p3dwriter::Level visual = p3dwriter::Grid(2, 2);
  visual.tags.push_back(p3dwriter::Property("class", "road"));
  Write("data\\flat.p3d", {visual, p3dwriter::Grid(1, 1)});
  // A bridge whose geometry has faces and whose short name has a class
  // with "destruction".
  Write("data\\bridge.p3d", {p3dwriter::Grid(2, 2), ObjClsGeometry("road")});
  constexpr uint32_t flags = 2;

  Ref<LODShapeWithShadow> flat = GShapes().New("data\\flat.p3d", flags);
  // Drops the lines written while the model loaded, so the counts below concern only the making of
  // roads.
  lines.lines.clear();
  Ref<Object> a = NewLandscapeObject(flat, CreateObjectId{});
  Ref<Object> b = NewLandscapeObject(flat, CreateObjectId{});
  auto *roadA = dynamic_cast<Road *>(a.GetRef());
  auto *roadB = dynamic_cast<Road *>(b.GetRef());
  ASSERT_TRUE(roadA && roadB);
  // Both roads come from one model and share one type. The missing-surface line is therefore
  // written once, when the type is made, and not once for each road.
  EXPECT_EQ(roadA->GetRoadType(), roadB->GetRoadType());
  EXPECT_EQ(RoadTypes().NTypes(), 1);
  EXPECT_EQ(lines.Count("log: Missing OnSurface data\\flat.p3d"), 1);
  EXPECT_FALSE(roadA->IsDestructible());
  EXPECT_EQ(roadA->GetDestructType(), Object::DestructNo);
  EXPECT_TRUE(roadA->HasNoShape());
  for (int i = 0; i < flat->NLevels(); ++i) {
    const Shape *level = flat->LevelShape(i);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->Special() & RoadType::RoadFaceFlag, RoadType::RoadFaceFlag) << i;
    // The flag has to be on each section as well as on the level itself.
    for (int s = 0; s < level->NSections(); ++s)
      EXPECT_EQ(level->GetSection(s).Special() & RoadType::RoadFaceFlag, RoadType::RoadFaceFlag) << i;
  }
  EXPECT_EQ(roadA->GetObjectType(), Object::Network);
  // The armor, its inverse and its logarithm must describe the same value.
  EXPECT_FLOAT_EQ(roadA->GetArmor(), 1200.0f);
  EXPECT_FLOAT_EQ(roadA->GetInvArmor(), 1.0f / 1200.0f);
  EXPECT_FLOAT_EQ(roadA->GetLogArmor(), std::log(1200.0f));

  Ref<LODShapeWithShadow> bridgeModel = GShapes().New("data\\bridge.p3d", flags);
  lines.lines.clear();
  Ref<Object> bridge = NewLandscapeObject(bridgeModel, CreateObjectId{});
  auto *road = dynamic_cast<Road *>(bridge.GetRef());
  ASSERT_NE(road, nullptr);
  EXPECT_TRUE(lines.Has("log: Road with destruction anim data\\bridge.p3d"));
  EXPECT_FALSE(lines.Has("Missing OnSurface"));
  EXPECT_TRUE(road->IsDestructible());
  EXPECT_EQ(road->GetDestructType(), Object::DestructBuilding);
  EXPECT_FALSE(road->HasNoShape());
  // A road with geometry keeps its own shape, so its faces are not flagged.
  EXPECT_EQ(bridgeModel->LevelShape(0)->Special() & RoadType::RoadFaceFlag, 0u);
  EXPECT_EQ(RoadTypes().NTypes(), 2);

  // The road pointers taken above dangle after this. The two models are still held here, yet the
  // count falls to zero, so a model alone does not keep its road type alive.
  a.Free(), b.Free(), bridge.Free();
  FlushModelCaches();
  EXPECT_EQ(RoadTypes().NTypes(), 0);
}

// ---- diagnostic lines ----

TEST(ObjectLineModel, TwoVerticesFollowTheEndsAndTheBounds) {
  banktest::DummyEngineScope scope;
  // The line is a single face with two corners, both at the origin until SetPosition moves them.
  Ref<LODShapeWithShadow> line = ObjectLine::CreateShape();
  ASSERT_EQ(line->NLevels(), 1);
  const Shape *level = line->LevelShape(0);
  ASSERT_EQ(level->NVertex(), 2);
  ASSERT_EQ(level->NFaces(), 1);
  EXPECT_EQ(level->Face(0).N(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(level->Pos(i), Vector3P(0, 0, 0));
    EXPECT_NEAR(level->Normal(i).Distance(Vector3P(0, 1, 0)), 0, 1e-3f);
  }
  // Changes the shape itself, so whatever shares this model shows the new line. The level pointer
  // taken earlier stays valid and reads the moved ends.
  ObjectLine::SetPosition(line, Vector3P(1, 2, 3), Vector3P(-4, 5, 0));
  EXPECT_EQ(level->Pos(0), Vector3P(1, 2, 3));
  EXPECT_EQ(level->Pos(1), Vector3P(-4, 5, 0));
  // The bounds are taken axis by axis, not end by end: the smallest x and z come from the second
  // end and the smallest y from the first.
  EXPECT_EQ(line->_minMax[0], Vector3P(-4, 2, 0));
  EXPECT_EQ(line->_minMax[1], Vector3P(1, 5, 3));
  // The radius is the distance from the origin to the farther end: 1 + 4 + 9 is 14 for the first
  // and 16 + 25 is 41 for the second.
  EXPECT_FLOAT_EQ(line->_boundingSphere, std::sqrt(41.0f));

  // Width and colour belong to the object and not to the line model, and start as a white line of
  // width 3.
  ObjectLineDiag diag(line);
  EXPECT_FLOAT_EQ(diag.GetLineWidth(), 3.0f);
  EXPECT_EQ(diag.GetConstantColor(), Color(1, 1, 1, 1));
  diag.SetLineWidth(1.5f);
  diag.SetColor(Color(1, 0, 0, 1));
  EXPECT_FLOAT_EQ(diag.GetLineWidth(), 1.5f);
  EXPECT_EQ(diag.GetConstantColor(), Color(1, 0, 0, 1));
}

} // namespace
