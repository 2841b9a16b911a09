// The world's fixed sound sources: one dynamic sound source per name of a
// "Sounds" class, standing on the highest surface at its position and filed
// in the world's slow or very slow list by its simulation interval.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Buildings/dynSoundSource.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Landscape/roadwayFixtures.hpp"

namespace {

// A landscape whose sound sources step at the interval the test sets for
// their sound name (the default interval for other names).
class SoundsLandscape : public Landscape {
public:
  using Landscape::Landscape;
  // The base class makes the source and only its interval is changed afterwards, so everything
  // else is as in the real landscape. The change has to happen here, because InitSoundSources
  // picks the list from the interval.
  Ref<Entity> CreateSoundSource(const RString &sound) override {
    Ref<Entity> source = Landscape::CreateSoundSource(sound);
    // A null name is looked up as an empty string, since a std::string cannot be built from a null
    // pointer.
    const auto found = precisions.find(sound.Data() ? sound.Data() : "");
    if (found != precisions.end()) source->SetSimulationPrecision(found->second);
    return source;
  }
  // Has to be filled before Init; sources that already exist are not touched by later changes.
  std::map<std::string, float> precisions;
};

class LandscapeSoundsTest : public ::testing::Test {
protected:
  // On a slope, a source with swapped or ignored coordinates gets a visibly wrong height: x = 300
  // gives 30 and x = 125.5 gives 12.55.
  LandscapeSoundsTest() {
    // Terrain rising 0.1 m per metre along x.
    for (int z = 0; z < land().GetTerrainRange(); ++z)
      for (int x = 0; x < land().GetTerrainRange(); ++x) land().SetHeight(x, z, float(x) * 5.0f);
  }
  SoundsLandscape &land() { return *scope.land; }
  World &world() { return scope.world; }

  // Parses the text and gives its class "Sounds" to InitSoundSources.
  void Init(const std::string &text) {
    ParamFile file;
    // A failed ASSERT leaves only this helper; the calling test goes on and fails in its own
    // checks.
    ASSERT_EQ(file.ParseText(text.c_str(), text.size(), "sounds.cpp"), LSOK);
    ParamEntryPtr sounds = file.FindEntry("Sounds");
    ASSERT_TRUE(sounds);
    land().InitSoundSources(*sounds);
  }
  // The cast is unchecked, so it may be used only on lists filled by InitSoundSources.
  static const DynSoundSource &Source(const EntityListView &list, int i) {
    return static_cast<const DynSoundSource &>(*list[i]);
  }

  objlisttest::SquareListScope<SoundsLandscape> scope;
};

TEST_F(LandscapeSoundsTest, NoNamesCreateNoSources) {
  // The last text gives "sounds" as a single string. It is not taken as a list of one name,
  // although a matching class exists.
  const char *const texts[] = {
      "class Sounds {};",
      "class Sounds { sounds[] = {}; };",
      "class Sounds { sounds = \"river\"; class river { simulation = \"water\"; position[] = {10, 10}; }; };",
  };
  for (const char *text : texts) {
    SCOPED_TRACE(text);
    Init(text);
    EXPECT_EQ(world().SlowVehicles().Size(), 0);
    EXPECT_EQ(world().VerySlowVehicles().Size(), 0);
  }
}

TEST_F(LandscapeSoundsTest, EachNameMakesASourceOnTheSurfaceInOrder) {
  Init(R"(class Sounds {
    sounds[] = {"second", "first"};
    class first { simulation = "hum"; position[] = {300, 40}; };
    class second { simulation = "river"; position[] = {125.5, 610}; };
  };)");
  const EntitiesDistributed &slow = world().SlowVehicles();
  ASSERT_EQ(slow.Size(), 2);
  EXPECT_EQ(world().VerySlowVehicles().Size(), 0);
  EXPECT_STREQ(Source(slow, 0).GetSoundName().Data(), "river") << "the order of the array, not of the classes";
  EXPECT_STREQ(Source(slow, 1).GetSoundName().Data(), "hum");
  // These names follow the list, not the classes: "first" here is the source of the class called
  // second, at 125.5, 610.
  const Vector3P first = slow[0]->Position(), second = slow[1]->Position();
  EXPECT_FLOAT_EQ(first.X(), 125.5f);
  EXPECT_FLOAT_EQ(first.Z(), 610);
  // The two numbers of a position are x and z; the height comes from the surface. The check
  // against 12.55 below keeps the test from relying on RoadSurfaceY alone.
  EXPECT_FLOAT_EQ(first.Y(), land().RoadSurfaceY(125.5f, 610));
  EXPECT_NEAR(first.Y(), 12.55f, 1e-4f);
  EXPECT_FLOAT_EQ(second.X(), 300);
  EXPECT_FLOAT_EQ(second.Z(), 40);
  EXPECT_NEAR(second.Y(), 30, 1e-4f);
}

TEST_F(LandscapeSoundsTest, ASourceOnABridgeStandsOnItsDeck) {
  // A deck 20 m above the 12.5 m terrain at (125, 125).
  int x, z;
  land().PositionToSquare(125, 125, x, z);
  // The deck's static id names the square it is filed in, as the filing checks demand of primary
  // objects.
  Ref<Object> deck = new objlisttest::TestObject(roadtest::RoadwayModel({roadtest::Square(5, 20)}, 10),
                                                 ObjectId::Static(x, z, 0), Object::Primary);
  // Standing at 12.5 with its surface 20 higher, the deck is at 32.5. The second source is 20 m
  // further along x, where the slope alone gives 14.5.
  deck->SetPosition(Vector3P(125, 12.5f, 125));
  land().AddObjectToSquare(deck, x, z);

  Init(R"(class Sounds {
    sounds[] = {"onDeck", "beside"};
    class onDeck { simulation = "traffic"; position[] = {125, 125}; };
    class beside { simulation = "traffic"; position[] = {145, 125}; };
  };)");
  ASSERT_EQ(world().SlowVehicles().Size(), 2);
  EXPECT_NEAR(world().SlowVehicles()[0]->Position().Y(), 32.5f, 1e-4f) << "on the deck, not the terrain below";
  EXPECT_NEAR(world().SlowVehicles()[1]->Position().Y(), 14.5f, 1e-4f) << "past the deck: the terrain";
  land().RemoveObject(deck);
}

TEST_F(LandscapeSoundsTest, SourcesSteppingLessOftenThanTenSecondsAreVerySlow) {
  // The limit itself still counts as slow: 10 stays there, while 10.001 already moves to the other
  // list. The name "usual" is left out so that it keeps the default interval.
  land().precisions = {{"ten", 10.0f}, {"eleven", 11.0f}, {"tenAndABit", 10.001f}};
  Init(R"(class Sounds {
    sounds[] = {"a", "b", "c", "d"};
    class a { simulation = "ten"; position[] = {10, 10}; };
    class b { simulation = "eleven"; position[] = {10, 10}; };
    class c { simulation = "usual"; position[] = {10, 10}; };
    class d { simulation = "tenAndABit"; position[] = {10, 10}; };
  };)");
  std::vector<std::string> slow, verySlow;
  for (int i = 0; i < world().SlowVehicles().Size(); ++i)
    slow.push_back(Source(world().SlowVehicles(), i).GetSoundName().Data());
  for (int i = 0; i < world().VerySlowVehicles().Size(); ++i)
    verySlow.push_back(Source(world().VerySlowVehicles(), i).GetSoundName().Data());
  // Within each list the sources keep the order of the array, even though the two kinds alternate
  // in it.
  EXPECT_EQ(slow, (std::vector<std::string>{"ten", "usual"}));
  EXPECT_EQ(verySlow, (std::vector<std::string>{"eleven", "tenAndABit"}));
}

TEST_F(LandscapeSoundsTest, AMissingSubclassIsReportedAndTheRestStillLoad) {
  // The capture starts before Init, so that the message about the absent class is caught.
  banktest::FrameLines lines;
  Init(R"(class Sounds {
    sounds[] = {"absent", "river"};
    class river { simulation = "water"; position[] = {50, 60}; };
  };)");
  EXPECT_TRUE(lines.Has("absent"));
  const EntitiesDistributed &slow = world().SlowVehicles();
  // The check leaves open whether the absent name adds a source of its own; what counts is that
  // the name after it was still loaded and comes last.
  ASSERT_GE(slow.Size(), 1);
  EXPECT_STREQ(Source(slow, slow.Size() - 1).GetSoundName().Data(), "water");
}

} // namespace
