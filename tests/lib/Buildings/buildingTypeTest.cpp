// Building types: their configuration, the paths of their models (entrances,
// positions, the path graph, ladders and user actions), the house-number
// plates, the answers they give the entity code, and the path queries of an
// entity that carries a building type.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lib/Buildings/buildingType.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/support/debugCapture.hpp"

namespace buildingtest {

using Points = std::vector<Vector3P>;
using Faces = std::vector<std::vector<int>>;
using Selections = std::vector<std::pair<std::string, std::vector<int>>>;

// A level of the points, the faces (vertex lists) and the selections
// (vertex lists).
Ref<Shape> MakeLevel(const Points &points, const Faces &faces, const Selections &selections) {
  // Positions can be written only after Resize has made the vertices. A selection made here holds
  // vertices and no faces, which is why MakeModel builds its "number" selection by hand.
  Ref<Shape> level = new Shape;
  // A plain EXPECT, since the fatal ASSERT macros of gtest work only in functions that return void
  // and this one returns the level.
  EXPECT_TRUE(level->Resize(int(points.size())));
  for (size_t i = 0; i < points.size(); ++i) level->SetPos(int(i)) = points[i];
  for (const std::vector<int> &face : faces) {
    Poly poly;
    poly.SetN(int(face.size()));
    for (size_t i = 0; i < face.size(); ++i) poly.Set(int(i), face[i]);
    level->AddFaceOnly(poly);
  }
  for (const auto &[name, vertices] : selections) {
    NamedSelection selection{RString(name.c_str())};
    // The test lists are ints for ease of writing, while the selection is filled from shorts, so
    // the indices are copied into a short array first.
    std::vector<short> indices(vertices.begin(), vertices.end());
    selection.Vertices().Set(indices.data(), nullptr, int(indices.size()));
    level->AddNamedSel(selection);
  }
  return level;
}

// MakeModel passes these as the resolutions of the paths and memory levels, beside 1.0f for the
// visual level.
constexpr float PathsResolution = 4e15f;
constexpr float MemoryResolution = 1e15f;

// A model "house": a visual level (a triangle whose face is the selection
// "number"), then the paths and memory levels given (null: none).
Ref<LODShapeWithShadow> MakeModel(Shape *paths, Shape *memory) {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  // The name turns up in the messages about missing memory selections, and the ladder test
  // searches for "of model house".
  model->SetName(RString("house"));
  Ref<Shape> visual = MakeLevel({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 1, 2}}, {});
  NamedSelection number{RString("number")};
  short vertices[3] = {0, 1, 2};
  // The house-number plate is worked out from a face, so this selection lists face 0 besides its
  // three vertices.
  short face[1] = {0};
  number.Vertices().Set(vertices, nullptr, 3);
  number.Faces().Set(face, nullptr, 1);
  visual->AddNamedSel(number);
  // The visual level goes in first and is addressed as level 0 by the plate tests; a paths level
  // added alone after it is level 1.
  model->AddShape(visual, 1.0f);
  if (paths) model->AddShape(paths, PathsResolution);
  if (memory) model->AddShape(memory, MemoryResolution);
  return model;
}

// Most classes derive from House and change one thing, so a test can tie a result to a single key.
// Of the five "ladders" items of House, each written bottom first and then top, the first two name
// a selection that LadderMemory lacks and the third has one name, which leaves the last two as
// ladders. ActionBegin1 stands in HouseBase so that its text has to be found through inheritance.
const char *const BuildingConfig = R"(
fontPlate = "plateFont";
class CfgVehicles {
  class HouseBase { scope = 0; simulation = "house"; ActionBegin1 = "Open the gate"; };
  class House : HouseBase {
    scope = 2; simulation = "house"; coefInside = 2; coefInsideHeur = 3.5;
    replaceDamaged = "HouseRuin"; replaceDamagedLimit = 0.25; replaceDamagedHitpoints[] = {"HitWall", "HitRoof"};
    ladders[] = {{"lb", "missingTop"}, {"missingBottom", "lt"}, {"lb"}, {"lb", "lt"}, {"lb2", "lt"}};
  };
  class StillHouse : House { animated = 0; };
  class BareHouse : StillHouse {};
  class MappedHouse : StillHouse {};
  class FarLadder : House { ladders[] = {{"far", "lt"}}; };
  class NumberedHouse : House { class HouseNumbers { color[] = {1, 0, 0, 1}; name = "number"; }; };
  class Chapel : House { simulation = "church"; };
  class Well : House { simulation = "fountain"; sound = "splash"; };
  class Campfire : House { simulation = "fire"; };
  class Shed : House { simulation = "breakablehouseanimated"; };
  class Depot : House { forceSupply = 1; };
  class LitHouse : House { class MarkerLights { class Red {}; }; };
  class LampHouse : House { class MarkerLights { brightness = 1; }; class Reflectors { class Lamp {}; }; };
  class DarkHouse : House { class MarkerLights { brightness = 1; }; class Reflectors {}; };
  class SizedLitHouse : LitHouse { featureSize = 40; };
  class Store : House {
    memoryPointSupply = "lb"; supplyRadius = 3; showWeaponCargo = 1; destrType = 2;
    class Reflectors { class Left {}; class Right {}; power = 1; };
  };
  class NoPointStore : Store { memoryPointSupply = "nowhere"; };
};
)";

// Gives each test the config above and builds types by class name. Local Refs of a test body are
// gone before TearDown runs, but Refs kept as fixture members are not, so a derived fixture has to
// free them before it calls this TearDown.
class BuildingTypeTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override { Use(BuildingConfig); }
  void TearDown() override {
    ClearTypesAndConfig();
    FlushModelCaches();
  }
  // Fetches the type from the vehicle type bank and narrows it to a building. If the class yields
  // another kind of type, the failure is recorded and a null Ref comes back, so callers that go on
  // to use it check it first. The returned Ref is made before the local one is released, so the
  // type stays alive in between.
  static Ref<BuildingType> New(const char *name) {
    Ref<EntityType> type = VehicleTypes().New(name);
    BuildingType *building = dynamic_cast<BuildingType *>(type.GetRef());
    EXPECT_NE(building, nullptr) << name;
    return building;
  }
  // The type with the model set up and every level of it loaded.
  static Ref<BuildingType> WithModel(const char *name, LODShapeWithShadow *model) {
    // Follows the loading order: SetShape for the model as a whole, then ShapeLoaded for every
    // level from 0 up. Data kept per level, such as the house-number plates, arrives with the
    // second step.
    Ref<BuildingType> type = New(name);
    if (!type) return type;
    type->SetShape(model);
    for (int level = 0; level < model->NLevels(); ++level) type->ShapeLoaded(model, level);
    return type;
  }
};

// Paths: a two-vertex face 0-1, a triangle 2-3-4, a triangle 2-3-5 over the
// edge 2-3 and a two-vertex face over that edge again; vertex 6 is in no
// face. Points 0 and 2 stand on the memory points "lt" and "lb".
Ref<Shape> GraphPaths(const Selections &selections) {
  // No point or vertex tables are filled here, so path point numbers equal vertex numbers; the
  // mapped case is built in PathPointPositionsAreClampedAndMapped.
  return MakeLevel({{0, 0, 0}, {0, 3, 0}, {10, 0, 0}, {12, 0, 0}, {10, 0, 2}, {12, 0, 2}, {30, 0, 0}},
                   {{0, 1}, {2, 3, 4}, {2, 3, 5}, {3, 2}}, selections);
}
Ref<Shape> LadderMemory() {
  // Distances to the nearest path point: "lt" is 0.5 from point 0, "lb" about 0.71 from point 2
  // and "lb2" 0.8 from point 3, and these get linked. "far" is 1.5 from vertex 6, but that vertex
  // is in no face and so does not count; the nearest real path point is about 18 away.
  return MakeLevel({{0, 0.5f, 0}, {10, 0.5f, 0.5f}, {12, 0, 0.8f}, {30, 0, 1.5f}},
                   {}, {{"lt", {0}}, {"lb", {1}}, {"lb2", {2}}, {"far", {3}}});
}

// Copies the list into a std::vector so that EXPECT_EQ compares and prints it whole. The order
// counts in that comparison, so the tests also fix the order in which links are added.
std::vector<int> Neighbours(const BuildingType &type, int point) {
  const AutoArray<int> &list = type.GetPathPoints()[point].neighbours;
  return std::vector<int>(list.begin(), list.end());
}

TEST_F(BuildingTypeTest, LoadReadsTheBuildingKeys) {
  Ref<BuildingType> house = New("House");
  ASSERT_TRUE(house);
  EXPECT_FLOAT_EQ(house->GetCoefInside(), 2.0f);
  EXPECT_FLOAT_EQ(house->GetCoefInsideHeur(), 3.5f);
  // House has no "animated" key, so 2 is the value used when the key is absent; StillHouse below
  // sets 0.
  EXPECT_EQ(house->GetAnimated(), 2);
  EXPECT_STREQ(house->GetReplaceDamaged().Data(), "HouseRuin");
  EXPECT_FLOAT_EQ(house->GetReplaceDamagedLimit(), 0.25f);
  ASSERT_EQ(house->GetReplaceDamagedHitpoints().Size(), 2);
  EXPECT_STREQ(house->GetReplaceDamagedHitpoints()[1].Data(), "HitRoof");
  EXPECT_EQ(New("StillHouse")->GetAnimated(), 0);

  // New has already checked that these are building types; here they must not be one of the two
  // specialised ones.
  for (const char *name : {"Campfire", "Shed"}) {
    Ref<BuildingType> type = New(name);
    ASSERT_TRUE(type);
    EXPECT_EQ(dynamic_cast<FountainType *>(type.GetRef()), nullptr);
    EXPECT_EQ(dynamic_cast<ChurchType *>(type.GetRef()), nullptr);
  }
  Ref<BuildingType> well = New("Well");
  ASSERT_NE(dynamic_cast<FountainType *>(well.GetRef()), nullptr);
  // The static_cast relies on the ASSERT just above, which leaves the test if the type is not a
  // fountain.
  EXPECT_STREQ(static_cast<FountainType *>(well.GetRef())->GetSound().Data(), "splash");
  Ref<BuildingType> chapel = New("Chapel");
  ASSERT_NE(dynamic_cast<ChurchType *>(chapel.GetRef()), nullptr);
  // The specialised type still reads the common building keys, here inherited from House.
  EXPECT_FLOAT_EQ(chapel->GetCoefInside(), 2.0f);
  EXPECT_STREQ(chapel->GetReplaceDamaged().Data(), "HouseRuin");
}

TEST_F(BuildingTypeTest, AnAnimatedBuildingNeedsASkeleton) {
  Ref<LODShapeWithShadow> model = MakeModel(nullptr, nullptr);
  testsupport::DebugCapture capture;
  Ref<BuildingType> house = WithModel("House", model);
  // The models of MakeModel are given no skeleton. With "animated" at 2 the check reports that;
  // with 0, as in StillHouse, it stays silent.
  house->CheckSkeleton();
  EXPECT_TRUE(capture.Has("Empty or no skeleton detected in House")) << capture.Text();
  // Without this the message of the first house would still be in the capture and the EXPECT_FALSE
  // below would fail.
  capture.Clear();
  Ref<BuildingType> still = WithModel("StillHouse", MakeModel(nullptr, nullptr));
  still->CheckSkeleton();
  EXPECT_FALSE(capture.Has("skeleton")) << capture.Text();
}

TEST_F(BuildingTypeTest, LightsComeFromAClassEntryOfMarkerLightsElseReflectors) {
  // A plain value does not count as an entry: MarkerLights of LampHouse holds only "brightness",
  // so the Lamp class under Reflectors decides. DarkHouse has the same value and an empty
  // Reflectors, so it has no lights.
  const std::pair<const char *, bool> cases[] = {
      {"House", false}, {"LitHouse", true}, {"LampHouse", true}, {"DarkHouse", false}};
  for (const auto &[name, lights] : cases) EXPECT_EQ(New(name)->HasLights(), lights) << name;
}

TEST_F(BuildingTypeTest, NumberedPointsStopAtTheFirstMissingName) {
  // In3 is missing, so In4 is never read and two entrances remain; Pos2 is missing, so Pos3 is
  // dropped too. Pos1 has two vertices, 3 and 0, and the first one is taken.
  Ref<Shape> paths = GraphPaths({{"In1", {4}}, {"In2", {1}}, {"In4", {2}}, {"Pos1", {3, 0}}, {"Pos3", {5}}});
  Ref<BuildingType> house = WithModel("House", MakeModel(paths, nullptr));
  const AutoArray<int> &entrances = house->GetEntrances();
  ASSERT_EQ(entrances.Size(), 2);
  EXPECT_EQ(entrances[0], 4);
  EXPECT_EQ(entrances[1], 1);
  ASSERT_EQ(house->GetPositions().Size(), 1);
  EXPECT_EQ(house->GetPositions()[0], 3);
}

TEST_F(BuildingTypeTest, FacesJoinTheirPointsOnceEachWay) {
  Ref<BuildingType> house = WithModel("StillHouse", MakeModel(GraphPaths({}), nullptr));
  ASSERT_EQ(house->GetPathPoints().Size(), 6);
  EXPECT_EQ(Neighbours(*house, 0), std::vector<int>({1}));
  EXPECT_EQ(Neighbours(*house, 1), std::vector<int>({0}));
  // Each corner of a face adds the corner before it, then the one after it, skipping those already
  // listed. For point 2 the triangle 2-3-4 gives 4 and 3, the triangle 2-3-5 adds 5 and finds 3
  // present, and the face 3-2 adds nothing.
  EXPECT_EQ(Neighbours(*house, 2), std::vector<int>({4, 3, 5}));
  EXPECT_EQ(Neighbours(*house, 3), std::vector<int>({2, 4, 5}));
  EXPECT_EQ(Neighbours(*house, 4), std::vector<int>({3, 2}));
  EXPECT_EQ(Neighbours(*house, 5), std::vector<int>({3, 2}));
  // The lists are shrunk to their sizes.
  EXPECT_EQ(house->GetPathPoints().MaxSize(), house->GetPathPoints().Size());
  for (const BuildingPathPoint &point : house->GetPathPoints())
    EXPECT_EQ(point.neighbours.MaxSize(), point.neighbours.Size());
}

TEST_F(BuildingTypeTest, LaddersLinkPathPointsNearTheirEnds) {
  Ref<LODShapeWithShadow> model = MakeModel(GraphPaths({}), LadderMemory());
  // The capture has to exist before WithModel, because the messages are written while the model is
  // set up.
  testsupport::DebugCapture capture;
  Ref<BuildingType> house = WithModel("House", model);
  // The missing top is named first, then the missing bottom; the item
  // with one name is skipped without a message.
  const std::string text = capture.Text();
  const size_t top = text.find("Error: selection missingTop missing in memory LOD of model house");
  const size_t bottom = text.find("Error: selection missingBottom missing in memory LOD of model house");
  ASSERT_NE(top, std::string::npos) << text;
  ASSERT_NE(bottom, std::string::npos) << text;
  EXPECT_LT(top, bottom);
  // Searching on from the second message proves there is no third, so the item with one name
  // really is silent.
  EXPECT_EQ(text.find("Error: selection", bottom + 1), std::string::npos) << text;

  // Two ladders, both from "lt" (memory point 0): the first to "lb"
  // (point 1), the second to "lb2" (point 2).
  const AutoArray<BuildingLadder> &ladders = house->GetLadders();
  // Skipped items take no index: the fourth item of the config becomes ladder 0 and the fifth
  // ladder 1. The top and bottom fields are memory points, not path points.
  ASSERT_EQ(ladders.Size(), 2);
  EXPECT_EQ(ladders[0].top, 0);
  EXPECT_EQ(ladders[0].bottom, 1);
  EXPECT_EQ(ladders[1].bottom, 2);
  // Path point 0 is the top of both, 2 the bottom of the first, 3 of the
  // second; links are plain appends after the face edges.
  EXPECT_EQ(Neighbours(*house, 0), std::vector<int>({1, 2, 3}));
  EXPECT_EQ(Neighbours(*house, 2), std::vector<int>({4, 3, 5, 0}));
  EXPECT_EQ(Neighbours(*house, 3), std::vector<int>({2, 4, 5, 0}));
  const AutoArray<BuildingPathPoint> &points = house->GetPathPoints();
  ASSERT_TRUE(points[0].action && points[2].action && points[3].action);
  EXPECT_EQ(points[0].action->GetKind(), PathAction::LadderTop);
  // A path point holds one action. Both ladders start at point 0, so the second replaces the first
  // and the index read is 1, although the links to both bottoms remain.
  EXPECT_EQ(points[0].action->GetLadderIndex(), 1);
  EXPECT_EQ(points[2].action->GetKind(), PathAction::LadderBottom);
  EXPECT_EQ(points[2].action->GetLadderIndex(), 0);
  EXPECT_EQ(points[3].action->GetLadderIndex(), 1);
  EXPECT_FALSE(points[1].action);
}

TEST_F(BuildingTypeTest, ALadderEndFarFromThePathsStaysOutOfTheGraph) {
  Ref<BuildingType> house = WithModel("FarLadder", MakeModel(GraphPaths({}), LadderMemory()));
  ASSERT_EQ(house->GetLadders().Size(), 1);
  EXPECT_EQ(house->GetLadders()[0].bottom, 3);
  // The top of this ladder is only 0.5 from point 0, yet point 0 gets neither a link nor an
  // action: both ends must be near a path point. The ladder itself stays in the list.
  EXPECT_EQ(Neighbours(*house, 0), std::vector<int>({1}));
  for (const BuildingPathPoint &point : house->GetPathPoints()) EXPECT_FALSE(point.action);
}

TEST_F(BuildingTypeTest, UserActionsMarkThePointsOfTheirSelections) {
  // Vertex 6 is in no face, so it has no path point. ActionBegin3 is never
  // reached: ActionBegin2 is missing. Point 4 begins and ends an action:
  // the end, set last, stays.
  Ref<Shape> paths = GraphPaths({{"ActionBegin1", {2, 6, 4}},
                                 {"ActionEnd1", {4, 5}},
                                 {"ActionBegin3", {1}},
                                 {"ActionEnd2", {3}}});
  // The memory level is included so that points 0, 2 and 3 get ladder actions first, which the
  // user actions on 2 and 3 then have to replace.
  Ref<BuildingType> house = WithModel("House", MakeModel(paths, LadderMemory()));
  const AutoArray<BuildingPathPoint> &points = house->GetPathPoints();
  ASSERT_EQ(points.Size(), 6);
  // The text comes from the base class; ActionEnd1 has none. The user
  // action replaces the ladder action on point 2.
  ASSERT_TRUE(points[2].action);
  EXPECT_EQ(points[2].action->GetKind(), PathAction::UserActionBegin);
  EXPECT_STREQ(points[2].action->GetUserActionName().Data(), "Open the gate");
  EXPECT_EQ(points[2].action->GetLadderIndex(), -1);
  ASSERT_TRUE(points[4].action && points[5].action);
  EXPECT_EQ(points[4].action->GetKind(), PathAction::UserActionEnd);
  EXPECT_EQ(points[5].action->GetKind(), PathAction::UserActionEnd);
  EXPECT_TRUE(points[5].action->GetUserActionName().IsEmpty());
  EXPECT_FALSE(points[1].action);
  ASSERT_TRUE(points[3].action);
  // Begins and ends are numbered separately: ActionEnd2 is read although ActionBegin2 is missing,
  // because ActionEnd1 comes before it.
  EXPECT_EQ(points[3].action->GetKind(), PathAction::UserActionEnd);
}

TEST_F(BuildingTypeTest, AModelWithoutPathsKeepsItsLaddersAndHouseNumbers) {
  Ref<LODShapeWithShadow> model = MakeModel(nullptr, LadderMemory());
  Ref<BuildingType> house = WithModel("NumberedHouse", model);
  EXPECT_EQ(house->GetEntrances().Size(), 0);
  EXPECT_EQ(house->GetPositions().Size(), 0);
  EXPECT_EQ(house->GetPathPoints().Size(), 0);
  EXPECT_EQ(house->GetLadders().Size(), 2);
  ASSERT_NE(house->GetHouseNumbers(), nullptr);
  // The plate comes from the visual level, so it does not depend on a paths level.
  EXPECT_EQ(house->GetHouseNumbers()->GetPlates(0).Size(), 1);
  Vector3P found(7, 7, 7);
  // With no path points the search answers -1, and the position query below gives the zero vector
  // for an index instead of reading past the empty list.
  EXPECT_EQ(house->FindNearestPathPoint(Vector3P(0, 0, 0), found), -1);
  EXPECT_EQ(house->GetPathPointPos(3), Vector3P(0, 0, 0));
}

TEST_F(BuildingTypeTest, HouseNumbersAreBuiltPerLoadedLevel) {
  Ref<LODShapeWithShadow> model = MakeModel(GraphPaths({}), nullptr);
  Ref<BuildingType> house = WithModel("NumberedHouse", model);
  PlateBuffer *plates = house->GetHouseNumbers();
  ASSERT_NE(plates, nullptr);
  EXPECT_STREQ(plates->GetFont().name.Data(), "plateFont");
  EXPECT_STREQ(plates->GetSelectionName().Data(), "number");
  // The config colour is red, green, blue, alpha in 0 to 1, the packed value has alpha in the top
  // byte: alpha 1 gives ff, red 1 gives ff, green and blue give 00.
  EXPECT_EQ(plates->GetColor().Value(), 0xffff0000u);
  // There is a list for every level, also for one without the selection, so a level index can be
  // used directly.
  ASSERT_EQ(plates->NLevels(), model->NLevels());
  // The triangle (0,0,0) (2,0,0) (0,2,0): its centre, the unit normal of
  // (c - a) x (b - a) and 0.4 times the root of that product's length.
  ASSERT_EQ(plates->GetPlates(0).Size(), 1);
  const PlateInfo &plate = plates->GetPlates(0)[0];
  EXPECT_FLOAT_EQ(plate.center[0], 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(plate.center[1], 2.0f / 3.0f);
  // Here c - a is (0,2,0) and b - a is (2,0,0), so the product is (0,0,-4). Its unit vector is
  // (0,0,-1), its length 4 has the root 2, and the size is 0.4 * 2 = 0.8.
  EXPECT_EQ(plate.normal, Vector3P(0, 0, -1));
  EXPECT_FLOAT_EQ(plate.size, 0.4f * 2.0f);
  EXPECT_EQ(plates->GetPlates(1).Size(), 0);

  // Drawing goes to the scene, once per plate of the level.
  SceneDouble scene;
  AbstractScene *previous = GScene;
  // The global scene points at a local object from here on. It is put back before the ASSERT
  // below, which could leave the test early and keep a dangling pointer for later tests.
  GScene = &scene;
  Matrix4P frame = MIdentity;
  frame.SetPosition(Vector3P(5, 0, 0));
  plates->Draw(0, frame, "12");
  // Of the three calls only the first may reach the scene: this one has an empty text and the next
  // one a level without plates.
  plates->Draw(0, frame, "");
  plates->Draw(1, frame, "13");
  GScene = previous;
  ASSERT_EQ(scene.plates.size(), 1u);
  EXPECT_EQ(scene.plates[0].text, "12");
  EXPECT_EQ(scene.plates[0].font, "plateFont");
  EXPECT_EQ(scene.plates[0].frame.Position(), Vector3P(5, 0, 0));

  house->ShapeUnloaded(model, 0);
  // Unloading empties the list of that level, while the buffer itself stays in place.
  EXPECT_EQ(plates->GetPlates(0).Size(), 0);

  // Without "HouseNumbers" the plain array holds one empty entry per level.
  Ref<BuildingType> plain = WithModel("House", MakeModel(GraphPaths({}), LadderMemory()));
  EXPECT_EQ(plain->GetHouseNumbers(), nullptr);
  // Three levels: visual, paths and memory.
  EXPECT_EQ(plain->GetLevelPlates().Size(), 3);
  for (const AutoArray<PlateInfo> &level : plain->GetLevelPlates()) EXPECT_EQ(level.Size(), 0);
}

TEST_F(BuildingTypeTest, FeatureSizeAndTheNeedForAnEntity) {
  struct Case {
    const char *type;
    // The height of the position handed to GetFeatureSize; the other two coordinates are zero.
    float recordY;
    float featureSize;
    bool needsEntity, first, second;
  };
  // A lit building gets size 1 above 300 or below 5, and both bounds are exclusive: 301 and 4.9
  // give 1, 300 and 5 give 0. A "featureSize" in the config wins, as 40 shows, and types without
  // lights give 0 even at 400. Lights, forced supply, a church or a fountain call for an entity;
  // ladders and animation alone, as in House, do not. Only the church and the fountain take part
  // in the second simulation step.
  const Case cases[] = {
      {"House", 400, 0, false, false, false},     {"SizedLitHouse", 400, 40, true, true, false},
      {"LitHouse", 301, 1, true, true, false},    {"LitHouse", 4.9f, 1, true, true, false},
      {"LitHouse", 300, 0, true, true, false},    {"LitHouse", 5, 0, true, true, false},
      {"Depot", 400, 0, true, true, false},       {"Chapel", 400, 0, true, true, true},
      {"Well", 400, 0, true, true, true},
  };
  for (const Case &c : cases) {
    Ref<BuildingType> type = New(c.type);
    EXPECT_FLOAT_EQ(type->GetFeatureSize(Vector3P(0, c.recordY, 0)), c.featureSize) << c.type << " " << c.recordY;
    EXPECT_EQ(type->NeedsEntity(), c.needsEntity) << c.type;
    EXPECT_EQ(type->NeedsSimulationFirst(), c.first) << c.type;
    EXPECT_EQ(type->NeedsSimulationSecond(), c.second) << c.type;
    EXPECT_FALSE(type->IsAbstract()) << c.type;
  }
  EXPECT_TRUE(New("Depot")->IsSupplier());
  EXPECT_FALSE(New("House")->IsSupplier());
}

TEST_F(BuildingTypeTest, TheAITypePartsAreReadWithTheModel) {
  Ref<BuildingType> store = WithModel("Store", MakeModel(nullptr, LadderMemory()));
  // Counts the Left and Right classes; the plain value "power" beside them is left out.
  EXPECT_EQ(store->GetReflectorCount(), 2);
  EXPECT_TRUE(store->ShowWeaponCargo());
  EXPECT_EQ(store->GetDestructType(), 2);
  // The supply point is the position of the memory selection "lb", which is vertex 1 of
  // LadderMemory.
  EXPECT_EQ(store->GetSupplyPoint(), Vector3P(10, 0.5f, 0.5f));
  EXPECT_FLOAT_EQ(store->GetSupplyRadius(), 3.0f);
  // A point the model lacks: the origin and a little more than the radius.
  Ref<LODShapeWithShadow> model = MakeModel(nullptr, LadderMemory());
  // Set before the type gets the model, since the fallback radius is derived from it during setup.
  // NoPointStore inherits "supplyRadius" 3, but with its point missing the result is 5.5.
  model->_boundingSphere = 4;
  Ref<BuildingType> other = WithModel("NoPointStore", model);
  EXPECT_EQ(other->GetSupplyPoint(), Vector3P(0, 0, 0));
  EXPECT_FLOAT_EQ(other->GetSupplyRadius(), 5.0f * 1.1f);
  EXPECT_EQ(New("House")->GetReflectorCount(), 0);
  EXPECT_FALSE(New("House")->ShowWeaponCargo());
}

TEST(PathActionTest, KindsLaddersAndNames) {
  Ref<PathAction> actions[] = {new PathActionLadderTop(3), new PathActionLadderBottom(4),
                               new PathUserActionBegin("Climb"), new PathUserActionEnd("Leave")};
  const int ladders[] = {3, 4, -1, -1};
  const char *const names[] = {"", "", "Climb", "Leave"};
  for (int i = 0; i < 4; ++i) {
    // Pins the numeric order of the kinds: ladder top 0, ladder bottom 1, user action begin 2,
    // user action end 3.
    EXPECT_EQ(int(actions[i]->GetKind()), i);
    EXPECT_EQ(actions[i]->GetLadderIndex(), ladders[i]);
    // An empty name may have null data, and EXPECT_STREQ treats null and "" as different, so null
    // is turned into "" first.
    EXPECT_STREQ(actions[i]->GetUserActionName().Data() ? actions[i]->GetUserActionName().Data() : "", names[i]);
  }
}

// ---- the path queries of a building entity ----------------------------------------------

class PathsTestEntity : public Entity, public IPaths {
public:
  // The number of position marks is taken from the type at construction, so the type must have its
  // model loaded before the entity is made.
  explicit PathsTestEntity(BuildingType *type)
      : Entity(nullptr, type, CreateObjectId{}), IPaths(type->GetPositions().Size()) {}
  // The constructor accepts only a BuildingType, so the static_cast from the general entity type
  // holds.
  const BuildingType *GetType() const override { return static_cast<const BuildingType *>(Entity::GetType()); }
  // Hands the path queries the object whose transform they use. Both bases have functions named
  // GetPosition, and the using lines below bring them together, as a call by that name would
  // otherwise be ambiguous.
  const Entity *GetObject() const override { return this; }
  using IPaths::GetPosition;
  using Object::GetPosition;
};

// Paths of a square walk 0-1-2-3 (a quad), entrances 1 and 3 at equal
// distance from the middle, positions 2 and 0; a frame shifted by (100, 0,
// 50) and turned a quarter about the vertical.
class PathsQueryTest : public BuildingTypeTest {
protected:
  void SetUp() override {
    // Must come first, because it loads the config that WithModel needs.
    BuildingTypeTest::SetUp();
    Ref<Shape> paths = MakeLevel({{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}, {50, 0, 50}}, {{0, 1, 2, 3}},
                                 {{"In1", {1}}, {"In2", {3}}, {"Pos1", {2}}, {"Pos2", {0}}});
    type = WithModel("StillHouse", MakeModel(paths, nullptr));
    entity = new PathsTestEntity(type);
    Matrix4P frame = MIdentity;
    // With a turn as well as a shift, a query that forgot to change between world and model space
    // would give a wrong answer.
    frame.SetRotationY(1.5707964f);
    frame.SetPosition(Vector3P(100, 0, 50));
    entity->SetTransform(frame);
  }
  void TearDown() override {
    // The entity goes before its type, and both go before the base clears the types and flushes
    // the model caches; as members they would otherwise live on past that point.
    entity.Free();
    type.Free();
    BuildingTypeTest::TearDown();
  }
  // Lets the cases be written in model coordinates, with the entity's own transform supplying the
  // world position.
  Vector3P World(const Vector3P &model) const { return entity->GetTransform().FastTransform(model); }
  Ref<BuildingType> type;
  Ref<PathsTestEntity> entity;
};

// The quarter turn leaves small rounding errors, so positions are compared with a tolerance rather
// than exactly.
void ExpectNear(const Vector3P &a, const Vector3P &b) {
  EXPECT_NEAR(a[0], b[0], 1e-4f);
  EXPECT_NEAR(a[1], b[1], 1e-4f);
  EXPECT_NEAR(a[2], b[2], 1e-4f);
}

TEST_F(PathsQueryTest, ListsAnswerMinusOneOutsideThem) {
  EXPECT_EQ(entity->GetEntranceCount(), 2);
  EXPECT_EQ(entity->GetPositionCount(), 2);
  const std::pair<int, int> entrances[] = {{0, 1}, {1, 3}, {2, -1}, {-1, -1}};
  for (auto [index, point] : entrances) EXPECT_EQ(entity->GetEntrance(index), point) << index;
  const std::pair<int, int> positions[] = {{0, 2}, {1, 0}, {2, -1}, {-1, -1}};
  for (auto [index, point] : positions) EXPECT_EQ(entity->GetPointIndex(index), point) << index;
  // One zero mark per building position.
  ASSERT_EQ(entity->PositionMarks().Size(), 2);
  EXPECT_EQ(entity->PositionMarks()[0], 0);
  EXPECT_EQ(entity->PositionMarks()[1], 0);
}

TEST_F(PathsQueryTest, NearestEntranceAndPositionAreFoundInModelSpace) {
  Vector3P found;
  // Nearer to entrance 3 in model space.
  EXPECT_EQ(entity->FindNearestEntrance(World(Vector3P(0.5f, 0, 3)), found), 3);
  ExpectNear(found, World(Vector3P(0, 0, 4)));
  // Equally far from both: the earlier entry.
  EXPECT_EQ(entity->FindNearestEntrance(World(Vector3P(2, 0, 2)), found), 1);
  ExpectNear(found, World(Vector3P(4, 0, 0)));
  // Again a path point: point 0 is the second position in the list. It is 1 away, against 5 for
  // point 2.
  EXPECT_EQ(entity->FindNearestPosition(World(Vector3P(1, 0, 0)), found), 0);
  ExpectNear(found, World(Vector3P(0, 0, 0)));

  // No entrances: -1 and the zero vector.
  Ref<BuildingType> bare = WithModel("BareHouse", MakeModel(GraphPaths({}), nullptr));
  Ref<PathsTestEntity> other = new PathsTestEntity(bare);
  // A value other than zero, so that the check below proves the vector was written.
  found = Vector3P(1, 2, 3);
  EXPECT_EQ(other->FindNearestEntrance(Vector3P(0, 0, 0), found), -1);
  EXPECT_EQ(found, Vector3P(0, 0, 0));
  EXPECT_EQ(other->FindNearestPosition(Vector3P(0, 0, 0), found), -1);
}

TEST_F(PathsQueryTest, NearestPointJoinsAtTheNearerEndOfTheNearestEdge) {
  struct Case {
    Vector3P model;
    // The limit is a squared distance and is itself excluded: a point 0.5 beside an edge has 0.25,
    // which passes 1.0 but not 0.25. The last case is 512 from the corner (4, 0, 4) in squared
    // distance, far beyond 100.
    float limit2;
    int point;
  };
  const Case cases[] = {
      {{3, 0, -0.5f}, 1.0f, 1},  // beside edge 0-1, nearer to 1
      {{1, 0, -0.5f}, 1.0f, 0},  // beside edge 0-1, nearer to 0
      {{2, 0, -0.5f}, 1.0f, 0},  // halfway: the first end of the first edge found
      {{2, 0, -0.5f}, 0.25f, -1}, // the edge is not closer than the limit
      {{4.5f, 0, 2.5f}, 1.0f, 2}, // beside edge 1-2, nearer to 2
      {{20, 0, 20}, 100.0f, -1},
  };
  for (const Case &c : cases) {
    Vector3P found(9, 9, 9);
    const int point = entity->FindNearestPoint(World(c.model), found, c.limit2);
    EXPECT_EQ(point, c.point) << c.model[0] << " " << c.model[2];
    // The position found is that of the chosen end of the edge, not the closest place on the edge.
    if (point >= 0) ExpectNear(found, entity->GetPosition(point));
  }
}

TEST_F(PathsQueryTest, PathPointPositionsAreClampedAndMapped) {
  ExpectNear(entity->GetPosition(2), World(Vector3P(4, 0, 4)));
  // Point and vertex tables: points 0, 1, 2 stand for vertices 2, 1, 0 and
  // point 3 for vertex 9 of three.
  Ref<Shape> paths = MakeLevel({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1, 2}}, {});
  const int16_t pointToVertex[] = {2, 1, 0, 9};
  const int16_t vertexToPoint[] = {2, 1, 0};
  for (int16_t v : pointToVertex) paths->PointToVertex().Add(v);
  for (int16_t p : vertexToPoint) paths->VertexToPoint().Add(p);
  // Vertex 2 moves with bone 3, vertex 1 with none.
  paths->BoneRefs().Resize(3);
  // Bone references are indexed by vertex, so the bone given to vertex 2 shows up at path point 0.
  paths->BoneRefs()[2].count = 1;
  paths->BoneRefs()[2].bones[0].index = 3;
  Ref<BuildingType> mapped = WithModel("MappedHouse", MakeModel(paths, nullptr));
  EXPECT_EQ(mapped->GetPathPointBone(0), 3);
  EXPECT_EQ(mapped->GetPathPointBone(1), -1);
  // A negative index is held to point 0, which is vertex 2 and so has bone 3.
  EXPECT_EQ(mapped->GetPathPointBone(-2), 3);
  // Index 0 is vertex 2 at x 2, and index 2 is vertex 0 at x 0. Index -4 is held to point 0. Point
  // 3 asks for vertex 9, which is held to the last vertex, again x 2, and 40 ends there as well.
  const std::pair<int, float> cases[] = {{0, 2}, {2, 0}, {-4, 2}, {3, 2}, {40, 2}};
  for (auto [index, x] : cases) EXPECT_EQ(mapped->GetPathPointPos(index), Vector3P(x, 0, 0)) << index;
  EXPECT_TRUE(mapped->PathPointHasVertex(2));
  // Point 3 still answers with a position, so this query is the way to tell that its vertex does
  // not exist.
  EXPECT_FALSE(mapped->PathPointHasVertex(3));
  // Face vertex 0 is point 2: the graph is built over points.
  EXPECT_EQ(Neighbours(*mapped, 2), std::vector<int>({0, 1}));
  Vector3P found;
  // The type's own query takes and returns model coordinates, unlike those of the entity, and
  // gives the point number 0 rather than vertex 2.
  EXPECT_EQ(mapped->FindNearestPathPoint(Vector3P(1.8f, 0, 0), found), 0);
  EXPECT_EQ(found, Vector3P(2, 0, 0));
}

} // namespace buildingtest
