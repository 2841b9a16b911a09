// The model data of AI types: reflector groups and the lights entities make
// of them, the supply point, marker lights, hidden selections, default
// event handlers, user actions, the per-level bindings and squad titles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Engine/font.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/plateBuffer.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace aishapetest {

using p3dwriter::Selection;

// Used both to build the pilot-view level and to find it again with FindLevelByResolution, so the
// two must share this constant.
constexpr float PilotViewResolution = 1100.0f;

// Memory points: 0 "lpos" (1, 1, 0), 1 "ldir" (4, 5, 0), 2 "supply"
// (0, 0, 12), 3-5 "markers" (2, 0, 0), (3, 0, 0), (4, 0, 0), 6 "seat"
// (0, 1, 0).
p3dwriter::Level MemoryLevel() {
  // Every tag carries one weight per point, seven here, and a non-zero weight puts that point in
  // the selection. A point added to the list needs a further entry in all five tags. The second
  // list of each tag is empty because the level has no faces.
  p3dwriter::Level memory;
  memory.points = {{1, 1, 0}, {4, 5, 0}, {0, 0, 12}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {0, 1, 0}};
  memory.resolution = 1e15f;
  memory.tags = {Selection("lpos", {1, 0, 0, 0, 0, 0, 0}, {}), Selection("ldir", {0, 1, 0, 0, 0, 0, 0}, {}),
                 Selection("supply", {0, 0, 1, 0, 0, 0, 0}, {}), Selection("markers", {0, 0, 0, 1, 1, 1, 0}, {}),
                 Selection("seat", {0, 0, 0, 0, 0, 0, 1}, {})};
  return memory;
}

// A visual box with selections, a geometry box of bounding radius 8
// centred at the origin, a pilot-view level with or without "poskozeni",
// and the memory level when asked for.
Ref<LODShapeWithShadow> AIModel(bool withMemory = true, bool withDamagePoint = true) {
  p3dwriter::Level visual = boxmodels::Box(4, 1, false);
  // One weight for each of the box's 8 points and 12 faces, so the four selections below all cover
  // the whole box.
  const std::vector<uint8_t> all(8, 1), faces(12, 1);
  visual.tags = {Selection("clan", all, faces), Selection("hide1", all, faces), Selection("hide2", all, faces),
                 Selection("lamp", all, faces)};
  p3dwriter::Level pilot = boxmodels::Box(1, PilotViewResolution, false);
  // Picks the eighth corner alone and no face. LevelsBindTheirSectionsAndTheDamagePoint expects
  // that corner, (1, 1, 1), as the damage point.
  if (withDamagePoint) pilot.tags = {Selection("poskozeni", {0, 0, 0, 0, 0, 0, 0, 1}, std::vector<uint8_t>(12, 0))};
  p3dwriter::Level geometry = boxmodels::Box(4, 1e13f);
  // Asks the loader not to move the model's origin. The tests compare loaded points with the
  // coordinates written above, and a shift would break them all.
  geometry.tags.push_back(p3dwriter::Property("autocenter", "0"));
  std::vector<p3dwriter::Level> levels = {visual, pilot, geometry};
  if (withMemory) levels.push_back(MemoryLevel());
  Ref<LODShapeWithShadow> model = boxmodels::LoadModel(levels);
  // Set by hand after loading because the supply tests count on exactly 8: a supplyRadius of -0.5
  // is expected to give 4, half of it, and the patched supply point lies at z = 8.
  model->_boundingSphere = 8;
  model->_boundingCenter = Vector3P(0, 0, 0);
  return model;
}

const char *const AIShapeConfig = R"(
class CfgVehicles {
  class Base { AI_TYPE_KEYS; };
  class Lit : Base {
    armor = 50; armorLights = 0.4;
    class Reflectors {
      class left { color[] = {1, 1, 1, 1}; ambient[] = {0.1, 0.1, 0.1, 1}; position = "lpos"; direction = "ldir";
                   hitpoint = "HitLeft"; selection = "lamp"; size = 0.5; brightness = 2; };
      class right { color[] = {1, 0, 0, 1}; ambient[] = {0, 0, 0, 1}; position = "lpos"; direction = "nosuch";
                    hitpoint = "HitRight"; selection = "lamp"; size = 1; brightness = 1; period = 2; };
      class rear { color[] = {0, 0, 1, 1}; ambient[] = {0, 0, 0, 1}; position = "seat"; direction = "ldir";
                   hitpoint = "HitRear"; selection = ""; size = 0.25; brightness = 1; period[] = {0.5, 1.5}; };
    };
    aggregateReflectors[] = {{"left", "rear"}};
  };
)";

// Closes CfgVehicles, so it must come last in any text given to Use. The raw string keeps the
// single backslashes in the texture names. Several classes are incomplete on purpose: a marker and
// a supply point name selections the model lacks, "power" is a plain value among marker classes,
// and the texture lists are shorter or longer than their selection lists.
const char *const AIShapeConfigRest = R"(
  class Store : Base { memoryPointSupply = "supply"; supplyRadius = 3; };
  class HalfStore : Store { supplyRadius = -0.5; };
  class Plain : Base { memoryPointSupply = "nowhere"; };
  class Depot : Plain { forceSupply = 1; };
  class Marked : Base {
    class MarkerLights {
      class Red { name = "markers"; color[] = {1, 0, 0, 1}; ambient[] = {0.2, 0, 0, 1}; brightness = 0.5; blinking = 1; };
      class Missing { name = "nosuch"; color[] = {1, 1, 1, 1}; ambient[] = {0, 0, 0, 1}; brightness = 1; blinking = 0; };
      power = 1;
    };
  };
  class Hidden : Base {
    hiddenSelections[] = {"hide1", "hide2", "hide3"}; hiddenSelectionsTextures[] = {"Data\Camo", "data\other"};
  };
  class OneHidden : Base { hiddenSelections[] = {"hide1"}; hiddenSelectionsTextures[] = {"Data\Camo", "data\other"}; };
  class Acting : Base {
    class EventHandlers { Killed = "onKilled"; };
    class UserActions {
      class Sit { displayName = "Sit down"; position = "seat"; radius = 2; condition = "true"; statement = "sit";
                  onlyForPlayer = 1; };
      class Lights { displayName = "Lights"; position = "nowhere"; radius = 3; condition = "true"; statement = "";
                     onlyForPlayer = 0; displayNameDefault = "L"; priority = 1.5; showWindow = 1; hideOnUse = 1;
                     shortcut = "HEADLIGHTS"; };
      class Odd { displayName = ""; position = ""; radius = 0; condition = ""; statement = ""; onlyForPlayer = 0;
                  shortcut = "nosuch"; };
    };
  };
  class Damaged : Base { class Damage { tex[] = {"a", "b"}; mat[] = {}; }; };
  class Titles { color = "red"; name = "clan"; };
};
)";

// The scene as the engine keeps its lights: by weak links, so a light
// lights the scene only while it lives.
class LinkedLightsScene : public SceneDouble {
public:
  // Takes no ownership: the link turns null once the entity lets the light go, which is what
  // LiveLights counts.
  void AddLightPrimary(Light *light) override { linked.push_back(LLink<Light>(light)); }
  // Lights that arrive by this way are left out of both the list and the count.
  void AddLightSecondary(Light *light) override {}
  // Expired links stay in the list and are skipped here. After two rounds of three lights the list
  // holds 6 links, while this returns 3.
  int LiveLights() const {
    int n = 0;
    for (const LLink<Light> &light : linked) n += light.GetLink() != nullptr;
    return n;
  }
  // Nothing is removed from it, so its size is the number of primary lights added since the scene
  // was made.
  std::vector<LLink<Light>> linked;
};

// Loads the shared config before a test body runs and gives it TypeOn to build a type from a class
// name and a model. A test that needs another class calls Use again with a complete text of its
// own.
class EntityAIShapeTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override { Use(std::string(AIShapeConfig) + AIShapeConfigRest); }
  // Runs after the test body has ended, when the Ref locals of the body have already let go of
  // their types and models.
  void TearDown() override { ClearTypesAndConfig(); }
  // The type of the class on the model, every level of it initialised.
  Ref<EntityAITypePlain> TypeOn(const char *name, LODShapeWithShadow *model) {
    // The order matters: the config is loaded first, then the shape is set, which reads the model
    // with the loaded keys, and the levels are initialised last. The call counts checked in
    // LevelsBindTheirSectionsAndTheDamagePoint rest on one InitShapeLevel per level.
    ParamEntryPtr vehicles = Pars() >> "CfgVehicles";
    ParamEntryPtr cls = *vehicles >> name;
    Ref<EntityAITypePlain> type = new EntityAITypePlain(cls);
    type->Load(cls, "");
    type->SetShape(model);
    // A null model still goes through SetShape, so tests can check what a type holds without one;
    // just the level loop is skipped.
    if (model)
      for (int level = 0; level < model->NLevels(); ++level) type->InitShapeLevel(level);
    return type;
  }
  // Turns the groups back into class names for comparison with a literal. For each reflector it
  // scans the class entries of the config and takes the name whose "size" equals the stored one.
  // Group order and the order within a group are kept.
  static std::vector<std::vector<std::string>> GroupNames(const EntityAIType &type, const ParamEntry &reflectors) {
    std::vector<std::vector<std::string>> out;
    for (const ReflectorGroup &group : type.GetReflectorGroups()) {
      std::vector<std::string> names;
      for (int i = 0; i < group.Size(); ++i)
        for (int m = 0; m < reflectors.GetEntryCount(); ++m)
          if (reflectors.GetEntry(m)->IsClass()) {
            // Definitions are told apart by their sizes.
            const float size = (*reflectors.GetEntry(m) >> "size")->GetFloat();
            // Exact comparison works because both numbers come from the same config value. Two
            // classes of equal size would both be added, and the comparison in the test would
            // fail.
            if (size == group[i]->size) names.push_back(reflectors.GetEntry(m)->GetName().Data());
          }
      out.push_back(names);
    }
    return out;
  }
  // Members are built in this order and destroyed in reverse after TearDown, so the engine scope
  // is there before the model cache and outlives it.
  banktest::DummyEngineScope scope;
  modelcache::ModelCacheScope cache;
  banktest::FrameLines lines;
};

// The rule checked: reflectors named together share a group, and those left over follow in config
// order with a group each. In the first case "left" and "rear" join, which leaves "right" alone in
// the second group.
TEST_F(EntityAIShapeTest, ReflectorGroupsFollowAggregateReflectors) {
  using Groups = std::vector<std::vector<std::string>>;
  struct Case {
    const char *aggregate;
    Groups groups;
    // The one error line expected, or null when no line with "Error" may appear.
    const char *report;
  };
  // Unknown names are dropped, and a group with nothing left does not appear: {"left", "nosuch"}
  // becomes {"left"} and {"nosuch"} vanishes. An item that is not an array is reported, and "rear"
  // named there still gets a group of its own.
  const Case cases[] = {
      {"aggregateReflectors[] = {{\"left\", \"rear\"}};", {{"left", "rear"}, {"right"}}, nullptr},
      {"aggregateReflectors[] = {};", {{"left"}, {"right"}, {"rear"}}, nullptr},
      {"aggregateReflectors[] = {{\"left\", \"nosuch\"}, {\"nosuch\"}};", {{"left"}, {"right"}, {"rear"}}, nullptr},
      {"aggregateReflectors = \"x\";", {{"left"}, {"right"}, {"rear"}}, "report: Error: aggregateReflectors is not an array"},
      {"aggregateReflectors[] = {{\"left\"}, \"rear\"};", {{"left"}, {"right"}, {"rear"}},
       "report: Error: Item of aggregateReflectors is not an array"},
      // Names are compared exactly.
      {"aggregateReflectors[] = {{\"Left\"}};", {{"left"}, {"right"}, {"rear"}}, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.aggregate);
    // Probe overrides the aggregate list alone and inherits the three reflectors from Lit.
    Use(std::string(AIShapeConfig) + "  class Probe : Lit { " + c.aggregate + " };\n" + AIShapeConfigRest);
    // Cleared after the config is read, so the counts below cover just the making of the type, and
    // nothing from the case before.
    lines.lines.clear();
    Ref<EntityAITypePlain> type = TypeOn("Probe", AIModel());
    // Taken from Lit, where the reflector classes are written; Probe's own text has none.
    ParamEntryPtr reflectors = *(*(Pars() >> "CfgVehicles") >> "Lit") >> "Reflectors";
    EXPECT_EQ(GroupNames(*type, *reflectors), c.groups);
    int errors = 0;
    for (const std::string &line : lines.lines) errors += line.find("Error") != std::string::npos;
    if (c.report) {
      EXPECT_EQ(lines.Count(c.report), 1);
      // Together with the count above this shows that the expected report is the sole error line.
      EXPECT_EQ(errors, 1);
    } else {
      EXPECT_EQ(errors, 0);
    }
    // Grouping changes how reflectors are shared out, not how many there are.
    EXPECT_EQ(type->GetReflectorCount(), 3);
  }
}

TEST_F(EntityAIShapeTest, OneReflectorReadsItsPointsColoursPeriodAndHitPoint) {
  Ref<EntityAITypePlain> type = TypeOn("Lit", AIModel());
  const ReflectorGroups &groups = type->GetReflectorGroups();
  ASSERT_EQ(groups.Size(), 2);
  ASSERT_EQ(groups[0].Size(), 2);
  // Lit's aggregate list puts "left" and "rear" into group 0 in that order, so "right" is the
  // first entry of group 1.
  const ReflectorInfo &left = *groups[0][0];
  const ReflectorInfo &rear = *groups[0][1];
  const ReflectorInfo &right = *groups[1][0];
  EXPECT_EQ(left.positionPoint, 0);
  EXPECT_EQ(left.directionPoint, 1);
  EXPECT_EQ(left.position, Vector3P(1, 1, 0));
  // The direction runs from the position point to the direction point at unit length: (4, 5, 0) -
  // (1, 1, 0) = (3, 4, 0), of length 5, gives (0.6, 0.8, 0).
  EXPECT_NEAR(left.direction[0], 0.6f, 1e-6f);
  EXPECT_NEAR(left.direction[1], 0.8f, 1e-6f);
  EXPECT_NEAR(left.direction[2], 0.0f, 1e-6f);
  // "left" has no period: frequency -1 stands for a light that does not blink, and the on fraction
  // keeps its default of one half.
  EXPECT_FLOAT_EQ(left.blinkFrequency, -1);
  EXPECT_FLOAT_EQ(left.onFraction, 0.5f);
  EXPECT_FLOAT_EQ(left.color.r, 1);
  EXPECT_FLOAT_EQ(left.ambient.g, 0.1f);
  EXPECT_FLOAT_EQ(left.size, 0.5f);
  EXPECT_FLOAT_EQ(left.brightness, 2);
  // A direction point the model lacks keeps the default direction.
  EXPECT_EQ(right.directionPoint, -1);
  EXPECT_EQ(right.direction, Vector3P(0, 0, 1));
  // A single number is the whole cycle: period 2 gives 1 / 2 = 0.5, lit for half of it.
  EXPECT_FLOAT_EQ(right.blinkFrequency, 0.5f);
  EXPECT_FLOAT_EQ(right.onFraction, 0.5f);
  // Two numbers are the time on and the time off: 0.5 + 1.5 = 2 gives frequency 0.5, and 0.5 / 2 =
  // 0.25 is the part spent on.
  EXPECT_FLOAT_EQ(rear.blinkFrequency, 0.5f);
  EXPECT_FLOAT_EQ(rear.onFraction, 0.25f);
  // The hit points follow those of "HitPoints" (none here), with the light
  // armor 0.4 x 50, in loading order.
  const AutoArray<HitPoint> &hits = type->GetHitPoints();
  // The hitPoint members are used as indices into this array, so the size has to hold before the
  // lines below read from it.
  ASSERT_EQ(hits.Size(), 3);
  EXPECT_STREQ(hits[left.hitPoint].name.Data(), "HitLeft");
  EXPECT_STREQ(hits[rear.hitPoint].name.Data(), "HitRear");
  EXPECT_STREQ(hits[right.hitPoint].name.Data(), "HitRight");
  for (int i = 0; i < hits.Size(); ++i) EXPECT_FLOAT_EQ(hits[i].armor, 20.0f);
  // The selection is bound per level.
  LODShape *model = type->GetShape();
  EXPECT_EQ(left.selection.GetSelection(0), model->FindNamedSel(0, "lamp"));
  // Without this the equality above would also pass if both sides were -1.
  EXPECT_GE(left.selection.GetSelection(0), 0);
}

// Each case puts its period text into a class with one reflector. A cycle of total length 0 counts
// as no blinking, like a missing key, so there is no division by zero.
TEST_F(EntityAIShapeTest, BlinkPeriodForms) {
  struct Case {
    const char *period;
    float frequency, onFraction;
    bool assertion;
  };
  const Case cases[] = {
      {"period[] = {0.5, 1.5};", 0.5f, 0.25f, false}, {"period = 2;", 0.5f, 0.5f, false},
      {"", -1, 0.5f, false},                           {"period[] = {0, 0};", -1, 0.5f, false},
      {"period = 0;", -1, 0.5f, false},
      // Item 1 of a one-item array reads as 0, never past the array.
      {"period[] = {1};", 1, 1, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.period);
    Use(std::string(AIShapeConfig) + "  class Blink : Base { armorLights = 1; aggregateReflectors[] = {};"
                                     " class Reflectors { class one { color[] = {1, 1, 1, 1}; ambient[] = {0, 0, 0, 1};"
                                     " position = \"lpos\"; direction = \"ldir\"; hitpoint = \"\"; selection = \"\";"
                                     " size = 1; brightness = 1; " +
        c.period + " }; }; };\n" + AIShapeConfigRest);
    lines.lines.clear();
    Ref<EntityAITypePlain> type = TypeOn("Blink", AIModel());
    ASSERT_EQ(type->GetReflectorCount(), 1);
    const ReflectorInfo &info = *type->GetReflectorGroups()[0][0];
    EXPECT_FLOAT_EQ(info.blinkFrequency, c.frequency);
    EXPECT_FLOAT_EQ(info.onFraction, c.onFraction);
    // The assertion line must appear for the one-item array and be absent in all other cases. For
    // {1} the time off reads as 0, so the cycle is 1 long and lit throughout.
    EXPECT_EQ(lines.Has("Assertion failed 'entry->GetSize() == 2'"), c.assertion);
  }
}

TEST_F(EntityAIShapeTest, EntitiesMakeOneLightPerReflectorWhileTheSceneKeepsOnlyLiveOnes) {
  Ref<EntityAITypePlain> type = TypeOn("Lit", AIModel());
  Ref<EntityAI> entity = new EntityAI(type->GetShape(), type, CreateObjectId{});
  // Without a scene the slots are sized and stay empty.
  AbstractScene *previous = GScene;
  GScene = nullptr;
  entity->CreateReflectors(type->GetReflectorGroups());
  ASSERT_EQ(entity->GetReflectors().Size(), 2);
  EXPECT_EQ(entity->GetReflectors()[0].Size(), 2);
  EXPECT_EQ(entity->GetReflectors()[1].Size(), 1);
  EXPECT_EQ(entity->GetReflectors()[0][0].GetRef(), nullptr);

  LinkedLightsScene scene;
  GScene = &scene;
  entity->CreateReflectors(type->GetReflectorGroups());
  // Two lights for the first group and one for the second.
  EXPECT_EQ(scene.LiveLights(), 3);
  // A plain pointer that keeps nothing alive: the next CreateReflectors drops this light, so it
  // must not be used after that call.
  const LightReflectorOnVehicle *left = entity->GetReflectors()[0][0];
  ASSERT_NE(left, nullptr);
  // No key of the reflector classes gives an angle, so this value comes from the code that makes
  // the light.
  EXPECT_FLOAT_EQ(left->GetAngle(), 36.0f);
  EXPECT_FLOAT_EQ(left->GetSize(), 0.5f);
  EXPECT_EQ(left->GetModelPosition(), Vector3P(1, 1, 0));
  EXPECT_NEAR(left->GetModelDirection()[1], 0.8f, 1e-6f);
  EXPECT_EQ(left->GetVehicle(), entity.GetRef());
  EXPECT_FLOAT_EQ(entity->GetReflectors()[1][0]->GetSize(), 1.0f);
  // Placed again: the new lights replace the old ones, which leave.
  entity->CreateReflectors(type->GetReflectorGroups());
  EXPECT_EQ(scene.LiveLights(), 3);
  // Both rounds are in the list, 3 + 3, and the links of the first round have expired.
  EXPECT_EQ(scene.linked.size(), 6u);

  // Hand-made groups whose first is empty are reported.
  ReflectorGroups broken;
  broken.Add(ReflectorGroup());
  lines.lines.clear();
  entity->CreateReflectors(broken);
  EXPECT_EQ(lines.Count("error: Error: Not valid _aggReflectors type array"), 1);
  // The lights of the round before are gone as well: refused groups leave the entity with none.
  EXPECT_EQ(scene.LiveLights(), 0);
  GScene = previous;
}

TEST_F(EntityAIShapeTest, SupplyPointAndRadius) {
  struct Case {
    const char *cls;
    Vector3P point;
    float radius;
    // Whether the two log lines about moving the supply point appear, once each.
    bool patched;
  };
  // Store takes point and radius from its keys, and HalfStore shares the point with a negative
  // radius. Plain names a selection the model lacks and falls back to the origin. Depot inherits
  // that missing name, but its forceSupply = 1 leads to the patched point and radius.
  const Case cases[] = {
      {"Store", Vector3P(0, 0, 12), 3, false},
      {"HalfStore", Vector3P(0, 0, 12), 4, false},
      {"Plain", Vector3P(0, 0, 0), 9.9f, false},
      {"Depot", Vector3P(0, 0, 8), 2.3f, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cls);
    lines.lines.clear();
    Ref<EntityAITypePlain> type = TypeOn(c.cls, AIModel());
    EXPECT_EQ(type->GetSupplyPoint(), c.point);
    EXPECT_FLOAT_EQ(type->GetSupplyRadius(), c.radius);
    EXPECT_EQ(lines.Count("log: box: supply point inside the model."), c.patched ? 1 : 0);
    EXPECT_EQ(lines.Count("log:   supply point patched."), c.patched ? 1 : 0);
  }
  // Without a model: the origin and radius 1.
  Ref<EntityAITypePlain> none = TypeOn("Depot", nullptr);
  // Depot again, the class that gets patched when it has a model: without one, forceSupply changes
  // nothing.
  EXPECT_EQ(none->GetSupplyPoint(), Vector3P(0, 0, 0));
  EXPECT_FLOAT_EQ(none->GetSupplyRadius(), 1.0f);
}

TEST_F(EntityAIShapeTest, MarkerLightsOnePerPointOfTheirSelection) {
  Ref<EntityAITypePlain> type = TypeOn("Marked", AIModel());
  const AutoArray<MarkerLightInfo> &markers = type->GetMarkerLights();
  // All three come from "Red". "Missing" finds no selection and "power" is not a class, so neither
  // adds a marker.
  ASSERT_EQ(markers.Size(), 3);
  const Vector3P positions[] = {Vector3P(2, 0, 0), Vector3P(3, 0, 0), Vector3P(4, 0, 0)};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(markers[i].position, positions[i]);
    // The marker classes have no direction key; this is the value the markers get by themselves.
    EXPECT_EQ(markers[i].direction, Vector3P(0, 1, 0));
    EXPECT_FLOAT_EQ(markers[i].color.r, 1);
    EXPECT_FLOAT_EQ(markers[i].color.g, 0);
    EXPECT_FLOAT_EQ(markers[i].color.a, 1);
    // The config says 0.2, and 0.2 x 255 = 51, so the value is exact even in steps of 1 / 255.
    EXPECT_FLOAT_EQ(markers[i].ambient.r, 51.0f / 255.0f);
    EXPECT_FLOAT_EQ(markers[i].brightness, 0.5f);
    EXPECT_EQ(markers[i].blinking, 1);
  }
  // No memory level: no marker lights.
  EXPECT_EQ(TypeOn("Marked", AIModel(false))->GetMarkerLights().Size(), 0);
}

TEST_F(EntityAIShapeTest, AMarkerSelectionNamingPointsPastTheLevelSkipsThem) {
  Ref<LODShapeWithShadow> model = AIModel();
  const int memory = model->FindMemoryLevel();
  ASSERT_GE(memory, 0);
  {
    // A selection of the file may name points the level does not have.
    ShapeUsedLock level(model, memory);
    // Added before the type is made, because the marker lights are read from the level's
    // selections when the shape is set. The inner block ends the lock on the level before that.
    NamedSelection markers{RString("wild")};
    // The level has points 0 to 6. Index 99 stands between two valid ones to show that the reading
    // goes on after it.
    short vertices[3] = {3, 99, 4};
    markers.Vertices().Set(vertices, nullptr, 3);
    level->AddNamedSel(markers);
  }
  Use(std::string(AIShapeConfig) +
      "  class Wild : Base { class MarkerLights { class W { name = \"wild\"; color[] = {1, 1, 1, 1};"
      " ambient[] = {0, 0, 0, 1}; brightness = 1; blinking = 0; }; }; };\n" +
      AIShapeConfigRest);
  Ref<EntityAITypePlain> type = TypeOn("Wild", model);
  const AutoArray<MarkerLightInfo> &markers = type->GetMarkerLights();
  // Point 99 leaves no gap: points 3 and 4 become markers 0 and 1.
  ASSERT_EQ(markers.Size(), 2);
  EXPECT_EQ(markers[0].position, Vector3P(2, 0, 0));
  EXPECT_EQ(markers[1].position, Vector3P(3, 0, 0));
}

TEST_F(EntityAIShapeTest, HiddenSelectionsAndTheirTextures) {
  // The files must exist before TypeOn, which makes the textures. The config writes "Data\Camo",
  // and the name expected below is in lower case with ".paa" added.
  scope.WriteTexture("data\\camo.paa");
  scope.WriteTexture("data\\other.paa");
  Ref<EntityAITypePlain> type = TypeOn("Hidden", AIModel());
  ASSERT_EQ(type->GetHiddenSelectionCount(), 3);
  const RefArray<Texture> &textures = type->GetHiddenSelectionsTextures();
  // One slot per hidden selection, though the config lists two textures; the third slot stays
  // null.
  ASSERT_EQ(textures.Size(), 3);
  ASSERT_NE(textures[0].GetRef(), nullptr);
  EXPECT_STREQ(textures[0]->GetName().Data(), "data\\camo.paa");
  ASSERT_NE(textures[1].GetRef(), nullptr);
  EXPECT_EQ(textures[2].GetRef(), nullptr);
  LODShape *model = type->GetShape();
  EXPECT_EQ(type->GetHiddenSelection(1).GetSelection(0), model->FindNamedSel(0, "hide2"));
  EXPECT_GE(type->GetHiddenSelection(1).GetSelection(0), 0);
  // "hide3" is not in the model: its section stays unbound.
  EXPECT_EQ(type->GetHiddenSelection(2).GetSelection(0), -1);

  Ref<EntityAITypePlain> one = TypeOn("OneHidden", AIModel());
  // The other way round: one selection with two textures keeps the first and drops the surplus.
  ASSERT_EQ(one->GetHiddenSelectionsTextures().Size(), 1);
  EXPECT_STREQ(one->GetHiddenSelectionsTextures()[0]->GetName().Data(), "data\\camo.paa");

  Ref<EntityAITypePlain> none = TypeOn("Hidden", nullptr);
  // The names are in the config, but with no model there is nothing to hide, so both lists stay
  // empty.
  EXPECT_EQ(none->GetHiddenSelectionCount(), 0);
  EXPECT_EQ(none->GetHiddenSelectionsTextures().Size(), 0);

  // The release empties both and lets the damage textures go.
  type->DeinitShape();
  EXPECT_EQ(type->GetHiddenSelectionCount(), 0);
  EXPECT_EQ(type->GetHiddenSelectionsTextures().Size(), 0);
  const AutoArray<WoundTextureSelections::Call> &calls = type->GetDamageTextures().GetCalls();
  ASSERT_GE(calls.Size(), 1);
  EXPECT_EQ(calls[calls.Size() - 1].kind, WoundTextureSelections::CallClear);
  EXPECT_EQ(type->GetScope(), 1);
}

TEST_F(EntityAIShapeTest, DefaultHandlersAndUserActions) {
  Ref<EntityAITypePlain> type = TypeOn("Acting", AIModel());
  const int killed = EntityEventFromName("Killed");
  EXPECT_STREQ(type->GetDefaultEventHandler(killed).Data(), "onKilled");
  // Walks all other events to show that one handler in the config fills one slot and leaves the
  // rest empty.
  for (int event = 0; event < EntityEventCount; ++event)
    if (event != killed) {
      EXPECT_TRUE(type->GetDefaultEventHandler(event).IsEmpty()) << event;
    }

  const AutoArray<UserTypeAction> &actions = type->GetUserTypeActions();
  ASSERT_EQ(actions.Size(), 3);
  const UserTypeAction &sit = actions[0];
  EXPECT_STREQ(sit.name.Data(), "Sit");
  EXPECT_STREQ(sit.displayName.Data(), "Sit down");
  EXPECT_TRUE(sit.displayNameDefault.IsEmpty());
  EXPECT_EQ(sit.position, Vector3P(0, 1, 0));
  EXPECT_FLOAT_EQ(sit.radius, 2);
  EXPECT_TRUE(sit.onlyForPlayer);
  EXPECT_STREQ(sit.statement.Data(), "sit");
  // "Sit" leaves out the optional keys, so from here on the checks are of defaults: priority 0,
  // both flags off and no shortcut.
  EXPECT_FLOAT_EQ(sit.priority, 0);
  EXPECT_FALSE(sit.showWindow || sit.hideOnUse);
  EXPECT_EQ(sit.shortcut, 0);
  const UserTypeAction &lights = actions[1];
  EXPECT_EQ(lights.shortcut, 36);
  // The selection "nowhere" is not in the model, so the position falls back to the origin and the
  // action is still made.
  EXPECT_EQ(lights.position, Vector3P(0, 0, 0));
  EXPECT_STREQ(lights.displayNameDefault.Data(), "L");
  EXPECT_FLOAT_EQ(lights.priority, 1.5f);
  EXPECT_TRUE(lights.showWindow && lights.hideOnUse);
  // A shortcut name that is not known gives 0, the same as no shortcut at all.
  EXPECT_EQ(actions[2].shortcut, 0);

  // Another text stays when a later "EventHandlers" lacks the event.
  type->SetDefaultEventHandler(0 == killed ? 1 : 0, "kept");
  type->DeinitShape();
  type->InitShape();
  // Three and not six: setting up the shape again does not add to the earlier actions. The list is
  // fetched anew, as references into it should not be relied on across the rebuild.
  EXPECT_EQ(type->GetUserTypeActions().Size(), 3);
  EXPECT_STREQ(type->GetDefaultEventHandler(0 == killed ? 1 : 0).Data(), "kept");
}

TEST_F(EntityAIShapeTest, LevelsBindTheirSectionsAndTheDamagePoint) {
  Ref<LODShapeWithShadow> model = AIModel();
  Ref<EntityAITypePlain> type = TypeOn("Damaged", model);
  const int pilot = model->FindLevelByResolution(PilotViewResolution);
  ASSERT_GE(pilot, 0);
  // The corner chosen by "poskozeni" in the pilot-view level.
  EXPECT_EQ(type->GetDamagePoint(), Vector3P(1, 1, 1));
  EXPECT_EQ(type->GetClanSection().GetInitCount(0), 1);
  EXPECT_EQ(type->GetShowDamageSection().GetInitCount(pilot), 1);
  EXPECT_EQ(type->GetFireAnim().GetInitCount(0), 1);
  // The damage definition has entries: its textures follow each level.
  const AutoArray<WoundTextureSelections::Call> &calls = type->GetDamageTextures().GetCalls();
  // One call when the shape is set and one for each level TypeOn initialises: 1 + 4 = 5 for this
  // model, with the levels in rising order.
  ASSERT_EQ(calls.Size(), 1 + model->NLevels());
  EXPECT_EQ(calls[0].kind, WoundTextureSelections::CallInit);
  for (int level = 0; level < model->NLevels(); ++level) {
    EXPECT_EQ(calls[1 + level].kind, WoundTextureSelections::CallInitLevel);
    EXPECT_EQ(calls[1 + level].level, level);
  }
  // Releases a single level, after which the sections checked below must be unbound there.
  type->DeinitShapeLevel(pilot);
  EXPECT_EQ(type->GetShowDamageSection().GetInitCount(pilot), 0);
  EXPECT_EQ(type->GetClanSection().GetInitCount(pilot), 0);
  // "calls" is a reference to the live record, so it already shows the entry that the release has
  // just added.
  EXPECT_EQ(calls[calls.Size() - 1].kind, WoundTextureSelections::CallDeinitLevel);

  // Without entries in the damage definition the levels leave the textures
  // alone; without "poskozeni" the damage point is the origin.
  Ref<EntityAITypePlain> plain = TypeOn("Base", AIModel(true, false));
  // Just the call made with the shape, against five for the class above.
  EXPECT_EQ(plain->GetDamageTextures().GetCalls().Size(), 1);
  EXPECT_EQ(plain->GetDamagePoint(), Vector3P(0, 0, 0));
}

TEST_F(EntityAIShapeTest, SquadTitlesMakeOneEmptyRecordPerLevel) {
  ParamEntryPtr titles = *(Pars() >> "CfgVehicles") >> "Titles";
  Ref<LODShapeWithShadow> model = AIModel();
  // Visual, pilot view, geometry and memory; the loop below relies on this count.
  ASSERT_EQ(model->NLevels(), 4);
  SquadTitleDefs defs;
  defs.Init(model, *titles, "clanFont");
  EXPECT_EQ(defs.NLevels(), 4);
  for (int level = 0; level < 4; ++level) EXPECT_EQ(defs.GetLevel(level).Size(), 0);
  // The config gives the colour as the text "red", and the expected result is opaque white.
  EXPECT_EQ(defs.GetColor().Value(), 0xFFFFFFFFu);
  EXPECT_STREQ(defs.GetName().Data(), "clan");
  ASSERT_NE(defs.GetFont(), nullptr);
  // Asked for as "clanFont": the font keeps its name in lower case.
  EXPECT_STREQ(defs.GetFont()->GetName().Data(), "clanfont");
}

} // namespace aishapetest
