// Ambient life and environment sounds: the variables at a position, the
// removal chance of a creature, the choice of species and random sounds, the
// areas and sound beds read from configuration, and the best-places search.
#include "lib/World/ambientLife.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <string>

#include "El/QStream/qstream.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Commands/gameGeometryCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Ui/input.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"

namespace {

// Answers listed draws in turn (0 once they run out); Gauss answers its own list.
class ListedRandom : public AmbientRandom {
public:
  // Installs itself as the source of random numbers, and the destructor sets null rather than an
  // earlier source, so two of these must not overlap in one test.
  ListedRandom() { SetAmbientRandom(this); }
  ~ListedRandom() override { SetAmbientRandom(nullptr); }
  float NextFloat() override { return Take(draws); }
  float Gauss(float min, float mid, float max) override {
    // The asked range is kept so that a test can check the delays passed in, apart from the answer
    // it listed.
    gaussArgs.push_back({min, mid, max});
    return Take(gauss);
  }
  std::deque<float> draws, gauss;
  struct Args {
    float min, mid, max;
  };
  std::vector<Args> gaussArgs;

private:
  // Draws are used up from the front, so the order in a list must match the order in which the
  // code under test asks. Running out is not an error: the extra draws read 0.
  static float Take(std::deque<float> &list) {
    if (list.empty()) return 0.0f;
    const float v = list.front();
    list.pop_front();
    return v;
  }
};

void ParseConfig(const std::string &text) {
  // The configuration is global, so it is emptied first and no class of an earlier test can mix
  // with the new text.
  Pars().Clear();
  ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
}

TEST(AmbientLife, EnvironmentValuesAtASquareCentreAndBeyondTheEdge) {
  terraintest::TerrainLandscapeScope scope;
  Landscape &land = scope.Make(16, 16, 50, [](int, int) { return 0.0f; });
  // Declared after the terrain scope and therefore destroyed before it, so the global pointer no
  // longer points at the test landscape when the scope ends.
  struct GlobalLandscape {
    Landscape *previous = GLandscape;
    ~GlobalLandscape() { GLandscape = previous; }
  } restore;
  GLandscape = &land;
  // Each field takes two bits, the lowest first: 0xE4 is 3<<6 | 2<<4 | 1<<2 | 0, which gives
  // houses 3, meadow 2, trees 1 and sea 0.
  for (int z = 0; z < 16; ++z)
    for (int x = 0; x < 16; ++x) land.SetEnvironment(x, z, 0xE4);
  // Fields: sea 0, trees 1, meadow 2, houses 3 (×1/3).
  const int32_t kinds[] = {EnvVar::Sea, EnvVar::Trees, EnvVar::Meadow, EnvVar::Houses};
  struct Case {
    const char *name;
    Vector3P position;
    float sea, trees, meadow, houses;
  } cases[] = {
      {"centre", Vector3P(5 * 50 + 25, 0, 7 * 50 + 25), 0, 1 / 3.0f, 2 / 3.0f, 1},
      // Beyond the map only sea and meadow are kept.
      {"beyond", Vector3P(-500, 0, -500), 0, 0, 2 / 3.0f, 0},
  };
  for (const Case &c : cases) {
    // Zeroed anew for each case, so no value of the previous case can pass for a result.
    float values[NEnvVariables] = {};
    EvaluateEnvVariables(values, c.position, kinds, 4);
    EXPECT_NEAR(values[EnvVar::Sea], c.sea, 1e-6) << c.name;
    EXPECT_NEAR(values[EnvVar::Trees], c.trees, 1e-6) << c.name;
    EXPECT_NEAR(values[EnvVar::Meadow], c.meadow, 1e-6) << c.name;
    EXPECT_NEAR(values[EnvVar::Houses], c.houses, 1e-6) << c.name;
  }
  // Halfway between squares with houses 0 and 1.
  land.SetEnvironment(5, 7, 0x00);
  // 0xC0 sets just the top field, houses, to 3, which reads as 1; the square to the west has 0.
  land.SetEnvironment(6, 7, 0xC0);
  float values[NEnvVariables] = {};
  const int32_t houses = EnvVar::Houses;
  // x = 300 is the border between the centres at 275 and 325, and z = 375 is the centre of row 7,
  // so the two squares weigh the same: 0.5 * 0 + 0.5 * 1 = 0.5.
  EvaluateEnvVariables(values, Vector3P(6 * 50, 0, 7 * 50 + 25), &houses, 1);
  EXPECT_NEAR(values[EnvVar::Houses], 0.5f, 1e-6);
}

TEST(AmbientLife, HillsAndWindFromHeightAndWindVector) {
  struct {
    // The rise is not a straight line from 100 to 400: the middle of those is 250, yet 0.5 is
    // reached at 280.
    float height, hills;
  } hills[] = {{100, 0}, {280, 0.5f}, {400, 1}};
  for (const auto &c : hills) EXPECT_NEAR(HillsFromHeight(c.height), c.hills, 1e-6) << c.height;
  struct {
    Vector3P wind;
    // Wind 10 gives 0.5, and the same slope would give 1.5 at 30, so the last but one row shows
    // the cap at 1.
    float windy;
  } winds[] = {{Vector3P(10, 0, 0), 0.5f}, {Vector3P(30, 0, 0), 1}, {Vector3P(0, 0, 0), 0}};
  for (const auto &c : winds) EXPECT_NEAR(WindyFromWind(c.wind), c.windy, 1e-6) << c.wind.X();
}

TEST(AmbientLife, AnExpressionReadsOnlyTheVariablesItNames) {
  banktest::FrameLines lines;
  AmbientExpression rain;
  ASSERT_TRUE(rain.Compile(RString("Rain * 2"), "test"));
  // The list of used variables is what lets a caller evaluate just those, so a constant or an
  // operator must not add to it.
  ASSERT_EQ(rain.GetUsed().Size(), 1);
  EXPECT_EQ(rain.GetUsed()[0], EnvVar::Rain);
  float values[NEnvVariables] = {};
  values[EnvVar::Rain] = 0.25f;
  // A variable the expression does not name is set as well and must not change the result: 0.25 *
  // 2 = 0.5.
  values[EnvVar::DeadBody] = 1;
  EXPECT_NEAR(rain.Evaluate(values), 0.5f, 1e-6);

  AmbientExpression bad;
  EXPECT_FALSE(bad.Compile(RString("10 *"), "cfg/cost"));
  // After a failed compile the expression still may be evaluated and gives 0. The message names
  // the context passed as the second argument.
  EXPECT_EQ(bad.Evaluate(values), 0.0f);
  EXPECT_TRUE(lines.Has("Bad expression in cfg/cost"));
}

TEST(AmbientLife, RemoveProbabilityStaysAChance) {
  struct Case {
    const char *name;
    // The excess is a share of the cost, raised to an exponent: 2 of 4 is 0.5, and 0.5 squared is
    // 0.25. An excess of 6 over a cost of 4 means a budget of -2. A cost of 0 would divide by zero
    // and has to give 0.
    float overBudget, cost, distance, expected;
  } cases[] = {
      {"half over, exponent 2", 2, 4, 50, 0.25f},
      {"all over, even at the centre", 4, 4, 0, 1},
      {"below a thousandth", 0.003f, 4, 90, 0},
      {"within budget", 0, 4, 90, 0},
      // A negative budget makes the excess exceed the cost: the exponent is
      // negative and the centre would get infinity.
      {"negative budget at the centre", 6, 4, 0, 1},
      {"negative budget far", 6, 4, 90, 1},
      {"no cost", 1, 0, 50, 0},
  };
  for (const Case &c : cases) {
    const float p = AmbientRemoveProbability(c.overBudget, c.cost, c.distance, 100);
    EXPECT_NEAR(p, c.expected, 1e-6) << c.name;
    // Both comparisons are false for NaN, and infinity fails the second one, so this also catches
    // results that are not finite.
    EXPECT_TRUE(p >= 0.0f && p <= 1.0f) << c.name;
  }
}

TEST(AmbientLife, WeightedChoiceLastTakesTheRest) {
  // These are weights, not running sums. A draw of 0.7 passes 0.3 with 0.4 left, which is under
  // 0.5, so index 1 is chosen. A draw of 0.9 has 0.1 left after both and falls to the last.
  const float weights[] = {0.3f, 0.5f, 1.0f};
  struct {
    float draw;
    int chosen;
  } cases[] = {{0.2f, 0}, {0.7f, 1}, {0.9f, 2}};
  for (const auto &c : cases) EXPECT_EQ(ChooseWeighted(c.draw, weights, 3), c.chosen) << c.draw;
  // With one entry, 0.99 is far above its weight of 0.3, yet the last entry takes whatever is
  // left. Without entries there is no last one and the answer is -1.
  EXPECT_EQ(ChooseWeighted(0.99f, weights, 1), 0);
  EXPECT_EQ(ChooseWeighted(0.5f, weights, 0), -1);
}

// The species list also has a plain value, note, which must not count as a species. Broken has a
// cost that does not compile but still becomes an area, so Birds and Broken make two.
constexpr const char *AmbientConfig = R"(
class Ambient {
  class Birds {
    radius = 100;
    cost = "10 * Meadow";
    class Species {
      class NoSuchBird { cost = 1; probability = "0.3"; };
      class NoSuchDog { cost = 2; probability = "0.5"; };
      class NoSuchRabbit { cost = 1; probability = "1"; };
      note = 1;
    };
  };
  class Placed { position[] = {1, 2}; radius = 5; cost = "1"; };
  class Broken { radius = 5; cost = "10 *"; };
};
)";

TEST(AmbientLife, AreasFromConfiguration) {
  banktest::FrameLines lines;
  ParseConfig(AmbientConfig);
  AmbLifeManager manager;
  manager.Init(*Pars().FindEntry("Ambient"));
  // The class with a position is skipped.
  ASSERT_EQ(manager.GetAreaCount(), 2);
  // The search ignores case, while the area keeps the spelling of the configuration.
  AmbLifeArea *birds = manager.FindArea("BIRDS");
  ASSERT_NE(birds, nullptr);
  EXPECT_EQ(std::string(birds->GetName().Data()), "Birds");
  EXPECT_EQ(manager.FindArea("Placed"), nullptr);
  EXPECT_FLOAT_EQ(birds->GetRadius(), 100);
  ASSERT_EQ(birds->GetSpecies().Size(), 3);
  // Meadow comes from the cost expression; the probabilities are constants and add no variable.
  ASSERT_EQ(birds->GetVariables().Size(), 1);
  EXPECT_EQ(birds->GetVariables()[0], EnvVar::Meadow);
  // Types that cannot be made stay listed without a type.
  EXPECT_EQ(birds->GetSpecies()[1]._type.GetRef(), nullptr);
  // The cost is read even though no type could be made, so the entry keeps its place and its
  // index.
  EXPECT_FLOAT_EQ(birds->GetSpecies()[1]._cost, 2);
  EXPECT_TRUE(lines.Has("Cannot create ambient entity type NoSuchDog"));
  EXPECT_TRUE(lines.Has("Bad expression in"));

  // Draws 0.2, 0.7 and 0.9 choose the three species in order.
  EXPECT_EQ(birds->ChooseSpecies(0.2f, Vector3P(0, 0, 0)), 0);
  EXPECT_EQ(birds->ChooseSpecies(0.7f, Vector3P(0, 0, 0)), 1);
  EXPECT_EQ(birds->ChooseSpecies(0.9f, Vector3P(0, 0, 0)), 2);

  // A released area lives on while a creature holds it.
  Ref<AmbLifeArea> held(birds);
  manager.Clear();
  EXPECT_EQ(manager.GetAreaCount(), 0);
  // A count of 1 proves that the manager gave up its own reference and that only this one is left.
  EXPECT_EQ(held->RefCounter(), 1);
  EXPECT_EQ(std::string(held->GetName().Data()), "Birds");
  Pars().Clear();
}

TEST(AmbientLife, ASpeciesWithoutTypeIsDroppedWhenChosenAndNothingSpawns) {
  banktest::FrameLines lines;
  ParseConfig("class Area { radius = 100; cost = \"10\"; class Species { class NoSuchBird { cost = 1; "
              "probability = \"1\"; }; }; };");
  Ref<AmbLifeArea> area(new AmbLifeArea(*Pars().FindEntry("Area")));
  ListedRandom random;
  random.draws = {0.5f};
  // The budget is 10 but the single species has no type. Reset must still end, with no species
  // pending and no cost charged.
  area->Reset(Vector3P(0, 0, 0));
  EXPECT_EQ(area->GetPendingSpecies(), -1);
  EXPECT_FLOAT_EQ(area->GetCost(), 0);

  // The flag is global, so it is set back at once; otherwise later tests would find the
  // environment disabled.
  GDisableEnvironment = true;
  EXPECT_FALSE(area->CreateOne(Vector3P(0, 0, 0), false, 10));
  GDisableEnvironment = false;
  Pars().Clear();
}

// An area whose models are ready when the test says and whose creatures are
// plain entities at the asked position.
class RecordingArea : public AmbLifeArea {
public:
  using AmbLifeArea::AmbLifeArea;
  // While this is false a chosen species stays pending and no creature is made.
  bool ready = true;
  // Holds a reference to each creature, and each creature holds its area, so the tests must break
  // that ring with SetAmbient(nullptr) at their end.
  std::vector<Ref<Entity>> made;

protected:
  bool IsModelReady(EntityType &, float) override { return ready; }
  Ref<Entity> CreateCreature(const RString &typeName, Vector3P &position) override {
    Ref<EntityType> type = VehicleTypes().New(typeName.Data());
    Ref<Entity> entity = new Entity(nullptr, type.GetRef(), CreateObjectId{});
    entity->SetPosition(position);
    made.push_back(entity);
    return entity;
  }
};

class AmbientSpawnTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    Use(Config);
  }
  // A draw under 0.5 chooses Bird at cost 1, a higher one Dog at cost 2. Walker is no species of
  // the area; it serves the test with the dead person.
  static constexpr const char *Config =
      "class CfgVehicles { class Bird { scope = 2; model = \"\"; }; class Dog { scope = 2; model = \"\"; };"
      " class Walker { scope = 2; simulation = \"invisible\"; }; };"
      "class Area { radius = 100; cost = \"10\"; class Species {"
      " class Bird { cost = 1; probability = \"0.5\"; }; class Dog { cost = 2; probability = \"1\"; }; }; };";
  // Runs even when an ASSERT leaves a test early, so the global flags and the types do not reach
  // the next test.
  void TearDown() override {
    GALotOfLife = false;
    GDisableEnvironment = false;
    ClearTypesAndConfig();
  }
  banktest::FrameLines lines;
  banktest::DummyEngineScope engine;
};

TEST_F(AmbientSpawnTest, ResetFillsTheBudgetInsideTheDisc) {
  Ref<RecordingArea> area(new RecordingArea(*Pars().FindEntry("Area")));
  ASSERT_TRUE(area->GetSpecies()[0]._type);
  ListedRandom random;
  // Every creature: species draw 0.2 (Bird), distance draw 0.25 (50 m), angle 0.25 (east).
  for (int i = 0; i < 20; ++i) random.draws.insert(random.draws.end(), {0.2f, 0.25f, 0.25f});
  // The list holds draws for 20 creatures, so it is the budget that stops at 10: ten Birds at cost
  // 1 each.
  area->Reset(Vector3P(1000, 0, 2000));
  ASSERT_EQ(area->made.size(), 10u);
  EXPECT_FLOAT_EQ(area->GetCost(), 10);
  const Vector3P p = area->made[0]->GetPosition();
  // The distance is the square root of the draw times the radius, sqrt(0.25) * 100 = 50, so 1000 +
  // 50 = 1050.
  EXPECT_NEAR(p.X(), 1050, 1e-4);
  EXPECT_NEAR(p.Z(), 2000, 1e-4);
  // The creature holds its area; its removal gives the cost back.
  EXPECT_EQ(area->made[0]->GetAmbient(), static_cast<RefCount *>(area.GetRef()));
  EXPECT_TRUE(area->IsInside(Vector3P(1000, 0, 2000), area->made[0]));
  // The creature stands at (1050, 2000). From this centre it is 50 m off in x and 111 m in z,
  // about 122 m in all, which is beyond the radius of 100.
  EXPECT_FALSE(area->IsInside(Vector3P(1000, 0, 2111), area->made[0]));
  area->OnEntityRemoved(Vector3P(1000, 0, 2000), area->made[0]);
  EXPECT_FLOAT_EQ(area->GetCost(), 9);
  // An entity without a type matches no species, and its removal takes 1 off the cost: 9 becomes
  // 8.
  Ref<Entity> stranger = new Entity(nullptr, nullptr, CreateObjectId{});
  area->OnEntityRemoved(Vector3P(1000, 0, 2000), stranger);
  EXPECT_FLOAT_EQ(area->GetCost(), 8);
  // The area holds the creatures and they hold the area; unless this link is cut neither would be
  // released.
  for (Ref<Entity> &e : area->made) e->SetAmbient(nullptr, VZero);
}

TEST_F(AmbientSpawnTest, APendingSpeciesWaitsForItsModelAndEdgeSpawningIsPaced) {
  Ref<RecordingArea> area(new RecordingArea(*Pars().FindEntry("Area")));
  ListedRandom random;
  area->ready = false;
  random.draws = {0.9f, 0.5f};
  area->Reset(Vector3P(0, 0, 0));
  EXPECT_TRUE(area->made.empty());
  // Index 1 is Dog, chosen by 0.9. The choice is kept while the model is not ready, and no cost is
  // charged for it.
  EXPECT_EQ(area->GetPendingSpecies(), 1);
  area->ready = true;
  for (int i = 0; i < 20; ++i) random.draws.insert(random.draws.end(), {0.9f, 0.0f});
  // Steps of 0.04 s spawn on the third, at most 3 at the edge.
  area->Simulate(Vector3P(0, 0, 0), 0.04f);
  area->Simulate(Vector3P(0, 0, 0), 0.04f);
  EXPECT_TRUE(area->made.empty());
  area->Simulate(Vector3P(0, 0, 0), 0.04f);
  // Three creatures cost at most 6 of the budget of 10, so it is the limit per pass that stops the
  // spawning, not the budget.
  ASSERT_EQ(area->made.size(), 3u);
  // The centre is the origin, so SizeXZ is the distance from it; at the edge that is the full
  // radius, whatever the angle.
  for (const Ref<Entity> &e : area->made) EXPECT_NEAR(e->GetPosition().SizeXZ(), 100, 1e-3);
  // With a lot of life the budget is 100.
  GALotOfLife = true;
  // Twelve steps of at most three creatures leave room to pass the normal budget of 10.
  for (int i = 0; i < 12; ++i) area->Simulate(Vector3P(0, 0, 0), 0.11f);
  EXPECT_GT(area->GetCost(), 10);
  // Disabled, nothing is made and nothing is inside.
  GDisableEnvironment = true;
  const size_t before = area->made.size();
  area->Simulate(Vector3P(0, 0, 0), 0.11f);
  EXPECT_EQ(area->made.size(), before);
  EXPECT_FALSE(area->IsInside(Vector3P(0, 0, 0), area->made[0]));
  for (Ref<Entity> &e : area->made) e->SetAmbient(nullptr, VZero);
}

// In a random sound, elements 4 to 7 are the probability and the shortest, middle and longest
// delay, so drop has 1, 2, 4 and 6. Calm has no volume and is not loaded, which leaves one entry.
constexpr const char *EnvSoundsConfig = R"(
class EnvSounds {
  class Rain {
    sound[] = {"r.wss", 1, 1};
    volume = "Rain";
    random[] = {"drop", "short"};
    drop[] = {"d.wss", 1, 1, 0, 1, 2, 4, 6};
    short[] = {"s.wss", 1, 1, 0};
  };
  class Calm { sound[] = {"c.wss", 1, 1}; };
};
)";

TEST(AmbientLife, EnvironmentSoundsLoadAndOfferRandomSounds) {
  banktest::FrameLines lines;
  ParseConfig(EnvSoundsConfig);
  ListedRandom random;
  // The delay is in seconds and the time of the next sound in whole milliseconds: 14.0004 s
  // becomes 14000.
  random.gauss = {14.0004f};
  const int32_t start = Glob().time;
  EnvSoundManager manager(*Pars().FindEntry("EnvSounds"));
  ASSERT_EQ(manager.GetEntryCount(), 1);
  ASSERT_EQ(manager.GetVariables().Size(), 1);
  EnvSoundEntry &rain = manager.GetEntry(0);
  ASSERT_EQ(random.gaussArgs.size(), 1u);
  EXPECT_EQ(random.gaussArgs[0].mid, 14);
  EXPECT_EQ(rain._nextRandom, start + 14000);
  ASSERT_EQ(rain._randomSounds.Size(), 2);
  EXPECT_FLOAT_EQ(rain._randomSounds[0]._probability, 1);
  EXPECT_FLOAT_EQ(rain._randomSounds[0]._minDelay, 2);
  EXPECT_FLOAT_EQ(rain._randomSounds[0]._midDelay, 4);
  EXPECT_FLOAT_EQ(rain._randomSounds[0]._maxDelay, 6);
  // A 4-element array leaves probability and delays 0.
  EXPECT_FLOAT_EQ(rain._randomSounds[1]._probability, 0);
  EXPECT_FLOAT_EQ(rain._randomSounds[1]._maxDelay, 0);

  SoundPars pars;
  EXPECT_FALSE(manager.GetRandomSound(0, pars));  // not yet time
  // Moves the due time into the past, so the next call may pick a sound.
  rain._nextRandom = Glob().time - 1;
  // 0.5 lies under the probability 1 of drop, so the first sound is taken. The Gauss draw of 4 s
  // then sets the next time 4000 ms ahead.
  random.draws = {0.5f};
  random.gauss = {4.0f};
  ASSERT_TRUE(manager.GetRandomSound(0, pars));
  EXPECT_EQ(std::string(pars.name.Data()), "d.wss");
  EXPECT_EQ(rain._nextRandom, Glob().time + 4000);
  EXPECT_EQ(random.gaussArgs.back().min, 2);
  EXPECT_EQ(random.gaussArgs.back().max, 6);
  // There is one entry, so index 5 is out of range and must be refused rather than read.
  EXPECT_FALSE(manager.GetRandomSound(5, pars));
  Pars().Clear();
}

TEST(AmbientLife, HeightFactorOfEnvironmentSounds) {
  EXPECT_NEAR(EnvSoundHeightFactor(50), 0.5f, 1e-6);
  EXPECT_EQ(EnvSoundHeightFactor(100), 0.0f);
  EXPECT_EQ(EnvSoundHeightFactor(150), 0.0f);
  // The factor is 1 - height / 100, held between 0 and 1: -20 would give 1.2 and 150 would give
  // -0.5.
  EXPECT_EQ(EnvSoundHeightFactor(-20), 1.0f);
  GDisableEnvironment = true;
  EXPECT_EQ(EnvSoundHeightFactor(50), 0.0f);
  GDisableEnvironment = false;
}

TEST(AmbientLife, BestPlacesKeepsPointsInsideTheCircle) {
  banktest::FrameLines lines;
  ListedRandom random;
  // Four samples: (0.5, 0.5) is the centre, (1-, 1-) a corner outside,
  // (0.75, 0.5) and (0.5, 0.25) inside.
  random.draws = {0.5f, 0.5f, 0.9999f, 0.9999f, 0.75f, 0.5f, 0.5f, 0.25f};
  AutoArray<BestPlace> places;
  ASSERT_TRUE(SelectBestPlaces(places, Vector3P(100, 0, 200), 10, RString("1"), 10));
  // A draw of 0 to 1 spans the square around the circle. The corner lies about 14 m from the
  // centre, beyond the radius of 10, and is dropped.
  ASSERT_EQ(places.Size(), 3);
  EXPECT_NEAR(places[1].position.X(), 105, 1e-4);
  EXPECT_NEAR(places[1].position.Z(), 200, 1e-4);
  // Four samples use two draws each, so all eight are gone: a dropped sample is not drawn again.
  EXPECT_TRUE(random.draws.empty());
}

TEST(AmbientLife, BestPlacesRefusesBadOperands) {
  banktest::FrameLines lines;
  ListedRandom random;
  // Every ordered comparison with NaN is false, so a check such as radius <= 0 alone would let it
  // through.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char *name;
    float radius, precision;
    const char *expression;
    bool reported;
  } cases[] = {
      {"radius 0", 0, 1, "1", false},
      {"precision -1", 10, -1, "1", false},
      {"bad expression", 10, 1, "10 *", false},
      {"NaN radius", nan, 1, "1", false},
      {"NaN precision", 10, nan, "1", false},
      {"too many samples", 1e6f, 0.001f, "1", true},
  };
  for (const Case &c : cases) {
    // Forgets the messages of the previous case, so the check below sees only what this one
    // reported.
    lines.lines.clear();
    AutoArray<BestPlace> places;
    EXPECT_FALSE(SelectBestPlaces(places, Vector3P(0, 0, 0), c.radius, RString(c.expression), c.precision))
        << c.name;
    EXPECT_EQ(lines.Has("samples asked"), c.reported) << c.name;
  }
  // 500 m at 10 m precision stays within the limit.
  AutoArray<BestPlace> places;
  // With no draws listed every sample is the corner at (0, 0), outside the circle. True therefore
  // says that the search ran, not that it found a place.
  EXPECT_TRUE(SelectBestPlaces(places, Vector3P(0, 0, 0), 500, RString("1"), 10));
}

// Dead persons count within 10 m; a living one does not.
TEST_F(AmbientSpawnTest, DeadBodyFromTheNearestDeadPerson) {
  // The types and configuration of the fixture go first, as the terrain scope brings its own
  // configuration; the fixture's is loaded again below.
  ClearTypesAndConfig();
  terraintest::TerrainLandscapeScope scope;
  Landscape &land = scope.Make(16, 16, 50, [](int, int) { return 0.0f; });
  // The landscape's configuration made way for the types'.
  Use(Config);
  Ref<EntityType> type = VehicleTypes().New("Walker");
  ASSERT_NE(dynamic_cast<EntityAIType *>(type.GetRef()), nullptr);
  struct GlobalLandscape {
    Landscape *previous = GLandscape;
    ~GlobalLandscape() { GLandscape = previous; }
  } restore;
  GLandscape = &land;
  Ref<Person> person = new Person(nullptr, dynamic_cast<EntityAIType *>(type.GetRef()), CreateObjectId{});
  person->SetPosition(Vector3P(404, 0, 400));
  // Added after its position is set, because the landscape files an object by the square it stands
  // in.
  land.AddObject(person);
  Ref<AIBrain> brain = new AIBrain();
  struct Case {
    const char *name;
    bool withBrain;
    int lifeState;
    // The person stands at x = 404. From 400 that is 4 m, and 1 - 4 / 10 = 0.6; from 416 it is 12
    // m, past the 10 m limit, so 0.
    float x, expected;
  } cases[] = {
      {"dead at 4 m", true, LifeDead, 400, 0.6f},
      {"without a brain at 4 m", false, LifeAlive, 400, 0.6f},
      {"living at 4 m", true, LifeAlive, 400, 0},
      {"dead at 12 m", true, LifeDead, 416, 0},
  };
  const int32_t dead = EnvVar::DeadBody;
  for (const Case &c : cases) {
    // A person without a brain counts as dead. The state set on the detached brain in that case is
    // alive and must have no effect.
    person->SetBrain(c.withBrain ? brain.GetRef() : nullptr);
    brain->SetLifeState(c.lifeState);
    float values[NEnvVariables] = {};
    EvaluateEnvVariables(values, Vector3P(c.x, 0, 400), &dead, 1);
    EXPECT_NEAR(values[EnvVar::DeadBody], c.expected, 1e-6) << c.name;
  }
  // The order matters: the person leaves the landscape while it is still held, and person and type
  // are released before the types are cleared.
  person->SetBrain(nullptr);
  land.RemoveObject(person);
  person = nullptr;
  type = nullptr;
  ClearTypesAndConfig();
}

// An area whose models are always ready and whose creatures come from the
// installed creator.
class ReadyArea : public AmbLifeArea {
public:
  using AmbLifeArea::AmbLifeArea;

protected:
  bool IsModelReady(EntityType &, float) override { return true; }
};

// The creator is installed as a plain function pointer and cannot carry state of a test, so its
// records are global.
std::vector<std::string> GCreatedNames;
std::vector<Ref<Entity>> GCreated;
Ref<Entity> RecordCreature(const RString &typeName, Vector3P &position) {
  GCreatedNames.push_back(typeName.Data());
  Ref<Entity> entity = new Entity(nullptr, VehicleTypes().New(typeName.Data()).GetRef(), CreateObjectId{});
  entity->SetPosition(position);
  GCreated.push_back(entity);
  return entity;
}

TEST_F(AmbientSpawnTest, CreaturesComeFromTheInstalledCreator) {
  Ref<ReadyArea> area(new ReadyArea(*Pars().FindEntry("Area")));
  ListedRandom random;
  // Returns the creator installed before, which the end of the test puts back.
  const AmbientCreatureCreator previous = SetAmbientCreatureCreator(nullptr);
  // Without a creator nothing is made and the cost stays.
  random.draws = {0.9f, 0.5f, 0.5f};
  EXPECT_FALSE(area->CreateOne(Vector3P(0, 0, 0), false, 10));
  // The cost is charged only once a creature exists, so a failed creation leaves it at 0.
  EXPECT_FLOAT_EQ(area->GetCost(), 0);
  SetAmbientCreatureCreator(&RecordCreature);
  random.draws = {0.9f, 0.5f, 0.5f};
  EXPECT_TRUE(area->CreateOne(Vector3P(0, 0, 0), false, 10));
  ASSERT_EQ(GCreatedNames.size(), 1u);
  EXPECT_EQ(GCreatedNames[0], "Dog");
  EXPECT_FLOAT_EQ(area->GetCost(), 2);
  EXPECT_EQ(GCreated[0]->GetAmbient(), static_cast<RefCount *>(area.GetRef()));
  // The creature going away gives its cost back through its controller.
  area->OnEntityDeleted(GCreated[0]);
  EXPECT_FLOAT_EQ(area->GetCost(), 0);
  SetAmbientCreatureCreator(previous);
  for (Ref<Entity> &e : GCreated) e->SetAmbient(nullptr, VZero);
  // The records outlive the test, so they are emptied here, before TearDown clears the types of
  // these creatures.
  GCreated.clear();
  GCreatedNames.clear();
}

TEST(AmbientLife, TheCheatFlipsALotOfLifeWithAMessage) {
  banktest::DummyEngineScope engine;
  AmbLifeManager manager;
  for (const char *state : {"On", "Off"}) {
    GInput().FeedCheat(1);
    // The manager has no areas, so the step does nothing but take the cheat. The first round turns
    // the flag on and the second off again.
    manager.Simulate(Vector3P(0, 0, 0), 0.04f);
    EXPECT_EQ(GALotOfLife, std::string(state) == "On");
    ASSERT_FALSE(GEngine->Messages().empty());
    EXPECT_EQ(std::string(GEngine->Messages().back().text.Data()), std::string("A lot of life ") + state);
  }
  // Taken once: the next step changes nothing.
  manager.Simulate(Vector3P(0, 0, 0), 0.04f);
  EXPECT_FALSE(GALotOfLife);
}

TEST(AmbientLife, AnAreaSavesItsName) {
  banktest::FrameLines lines;
  ParseConfig("class Birds { radius = 10; cost = \"1\"; };");
  Ref<AmbLifeArea> area(new AmbLifeArea(*Pars().FindEntry("Birds")));
  ParamArchiveSave save(1);
  ASSERT_EQ(area->Serialize(save), LSOK);
  QOStrStream out;
  ASSERT_TRUE(save.SaveStream(out));
  const std::string text(out.Data(), out.DataSize());
  EXPECT_NE(text.find("name=\"Birds\""), std::string::npos) << text;

  // A load without the entry fails with the statement.
  std::string without = text;
  const size_t at = without.find("name=");
  // Cuts the whole line, from name= up to and including its line break, so the rest stays a
  // well-formed archive.
  without.erase(at, without.find('\n', at) + 1 - at);
  QIStrStream in(without.data(), static_cast<uint32_t>(without.size()));
  ParamArchiveLoad load(in);
  EXPECT_EQ(area->Serialize(load), LSNoEntry);
  // The report quotes the failing statement word for word, so renaming _name in Serialize changes
  // this text too.
  EXPECT_EQ(lines.Count("report: Error in statement: ar.Serialize(\"name\", _name, 1)"), 1);
  Pars().Clear();
}

// ---- the best-places command ----

// Answers listed draws in turn.
class ListedDraws : public AmbientRandom {
public:
  explicit ListedDraws(std::vector<float> list) : draws(std::move(list)) { SetAmbientRandom(this); }
  ~ListedDraws() override { SetAmbientRandom(nullptr); }
  float NextFloat() override {
    const float v = next < draws.size() ? draws[next] : 0.0f;
    // Counts on past the end of the list, where each draw gives 0.
    ++next;
    return v;
  }
  std::vector<float> draws;
  size_t next = 0;
};

GameValue BestPlacesOperand(std::vector<GameValue> items) {
  GameArrayType array;
  for (GameValue &item : items) array.Add(item);
  return GameValue(array);
}

TEST(AmbientLife, TheBestPlacesCommandGivesAtMostTheAskedCountAsPositionAndValue) {
  gamevaluetest::ArgumentMessages messages;
  GameState state;
  RegisterGameStateExtTypes(state);
  // The text may have no data at all, and a std::string must not be built from null.
  const auto Error = [&state] { return std::string(state.GetErrorText().Data() ? state.GetErrorText().Data() : ""); };
  const auto Near = [](const GameValue &value, std::vector<float> expected) {
    const GameArrayType &array = value.GetArray();
    bool same = array.Size() == int(expected.size());
    // Stops at the first difference and does not start when the sizes differ, so no index runs
    // past either list.
    for (int i = 0; same && i < array.Size(); ++i) same = std::fabs(array[i].GetScalar() - expected[i]) <= 1e-4f;
    return same;
  };
  // Four samples (precision = radius): the centre, 5 m east, a corner
  // outside the circle and 5 m south.
  const std::vector<float> draws = {0.5f, 0.5f, 0.75f, 0.5f, 0.9999f, 0.9999f, 0.5f, 0.25f};
  {
    ListedDraws random(draws);
    // The operand is position, radius, expression, precision and count, in that order. Three of
    // the four samples lie inside the circle, but the count of 2 keeps just the first two.
    const GameValue places = AmbLifeSelectBestPlaces(
        &state, BestPlacesOperand({gamevaluetest::NumbersOf({100.0f, 200.0f}), GameValue(10.0f), GameValue("1"), GameValue(10.0f),
                                   GameValue(2.0f)}));
    ASSERT_EQ(places.GetArray().Size(), 2) << Error();
    EXPECT_TRUE(Near(places.GetArray()[0].GetArray()[0], {100, 200}));
    EXPECT_FLOAT_EQ(places.GetArray()[0].GetArray()[1].GetScalar(), 1.0f);
    EXPECT_TRUE(Near(places.GetArray()[1].GetArray()[0], {105, 200}));
  }
  struct Case {
    const char *name;
    std::vector<GameValue> operand;
    // A count of 0 and an expression that does not compile both give an empty array without an
    // error. A wrong number of elements is an error, with the given size before the needed one: 4,
    // then 5.
    const char *error;
  } cases[] = {
      {"no sources", {gamevaluetest::NumbersOf({100.0f, 200.0f}), GameValue(10.0f), GameValue("1"), GameValue(10.0f), GameValue(0.0f)}, ""},
      {"bad expression", {gamevaluetest::NumbersOf({100.0f, 200.0f}), GameValue(10.0f), GameValue("1 +"), GameValue(10.0f), GameValue(3.0f)}, ""},
      {"four elements", {gamevaluetest::NumbersOf({100.0f, 200.0f}), GameValue(10.0f), GameValue("1"), GameValue(10.0f)}, "dim 4 5"},
  };
  for (const Case &c : cases) {
    ListedDraws random(draws);
    EXPECT_EQ(AmbLifeSelectBestPlaces(&state, BestPlacesOperand(c.operand)).GetArray().Size(), 0) << c.name;
    EXPECT_EQ(Error(), c.error) << c.name;
  }
}

} // namespace
