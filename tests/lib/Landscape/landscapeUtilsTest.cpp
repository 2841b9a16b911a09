// The landscape's utilities: wanted segment counts, segment distances, the
// repeatable random values and value noise, the clearance over synthesized
// terrain, file readiness, satellite textures, and the segment list node.
#include <gtest/gtest.h>

#include <limits>

#include "El/Math/random.hpp"
#include "lib/Shape/materialEnums.hpp"
#include "lib/Landscape/landSegmentBase.hpp"
#include "lib/Landscape/terrainSynth.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

class LandscapeUtils : public ::testing::Test {
protected:
  Landscape &Make(bool synth = false) {
    return scope.Make(
        4, 64, 12.5f, [](int x, int z) { return 0.1f * x + 0.2f * z; }, synth);
  }
  void TearDown() override { GViewDistance = savedViewDistance; }
  terraintest::TerrainLandscapeScope scope;
  float savedViewDistance = GViewDistance;
};

TEST_F(LandscapeUtils, WantedSegmentsFollowTheViewDistance) {
  Landscape &l = Make();
  struct Case {
    float view, side;
    int expected;
  };
  // n = 2 round(view / side + 0.5) + 1, ties to even; at least 50.
  for (const Case &c : {Case{0, 200, 50}, Case{1000, 100, 21 * 21}, Case{1050, 100, 23 * 23}, Case{300, 200, 50},
                        Case{2500, 200, 27 * 27}}) {
    GViewDistance = c.view;
    EXPECT_EQ(l.GetWantedSegmentCount(false, c.side), c.expected) << c.view << " " << c.side;
  }
  // A developer line: the debugger output, past the frame.
  testsupport::DebugCapture debug;
  GViewDistance = 0;
  EXPECT_EQ(l.GetWantedSegmentCount(true, 200), 50);
  EXPECT_TRUE(debug.Has("Wanted 1 (1x1) segments (side 200.000000, visibility 0.000000)\n")) << debug.Text();
}

TEST_F(LandscapeUtils, SegmentDistanceIsHorizontalAndAtLeastTheMinimum) {
  Landscape &l = Make(); // squares of 200 m
  struct Case {
    float x, z, minimum, expected;
  };
  // The rectangle of squares (1, 1) .. (2, 3): 200 .. 400 m by 200 .. 600 m.
  for (const Case &c : {Case{300, 300, 10, 10}, Case{300, 300, 0, 0}, Case{500, 400, 1, 100},
                        Case{100, 100, 1, 141.42136f}, Case{700, 1000, 1, 500}, Case{250, 650, 60, 60}}) {
    EXPECT_NEAR(l.SegmentDistance(Vector3P(c.x, 999, c.z), c.minimum, 1, 1, 2, 3), c.expected, 1e-3f)
        << c.x << "," << c.z;
  }
}

TEST(LandscapeNoise, ValueNoiseAtLatticePointsAndBetween) {
  for (auto [x, z] : {std::pair{0, 0}, std::pair{5, 9}, std::pair{-3, 17}, std::pair{63, 63}}) {
    const float expected = (HashRandom(MortonCode6(x, z)) - 0.5f) * 2.5f;
    EXPECT_FLOAT_EQ(Landscape::ValueNoise(float(x), float(z), 2.5f), expected) << x << "," << z;
    // Every 64 units it repeats.
    EXPECT_FLOAT_EQ(Landscape::ValueNoise(float(x + 64), float(z - 128), 2.5f), expected) << x << "," << z;
  }
  // Half way along x: the mean of the two lattice values.
  const float a = HashRandom(MortonCode6(5, 9)), b = HashRandom(MortonCode6(6, 9));
  EXPECT_FLOAT_EQ(Landscape::ValueNoise(5.5f, 9, 1), (a + b) * 0.5f - 0.5f);
  // Below zero the cell is the floor: -0.25 lies in cell -1.
  const float c = HashRandom(MortonCode6(-1, 0)), d = HashRandom(MortonCode6(0, 0));
  EXPECT_FLOAT_EQ(Landscape::ValueNoise(-0.25f, 0, 1), c + (d - c) * 0.75f - 0.5f);
  for (float x = -3; x < 3; x += 0.37f) {
    const float v = Landscape::ValueNoise(x, x * 1.7f, 4);
    EXPECT_GE(v, -2);
    EXPECT_LE(v, 2);
  }
}

TEST(LandscapeNoise, RandomThreeMixesItsIntegers) {
  for (auto [a, b, c] : {std::tuple{1, 2, 3}, std::tuple{-7, 0, 123456}, std::tuple{3, 2, 1}})
    EXPECT_EQ(Landscape::Random3(a, b, c), HashRandom(HashMix3(a, b, c)));
  EXPECT_NE(Landscape::Random3(1, 2, 3), Landscape::Random3(3, 2, 1));
}

TEST_F(LandscapeUtils, SynthClearanceOnlyBeyondTheMap) {
  constexpr float none = -3.4028235e38f;
  Landscape &plain = Make();
  EXPECT_EQ(plain.GetSynthClearance(-1, 0, 10), none);
  Landscape &l = Make(true);
  for (auto [x, z] : {std::pair{0, 0}, std::pair{3, 3}, std::pair{2, 1}})
    EXPECT_EQ(l.GetSynthClearance(x, z, 10), none);
  // Beyond the map: the bound over the terrain vertices of the square.
  const TerrainSynth *synth = l.GetTerrainSynth();
  for (auto [x, z] : {std::pair{-1, 0}, std::pair{4, 2}, std::pair{-3, -3}, std::pair{1, 6}})
    EXPECT_EQ(l.GetSynthClearance(x, z, 10), 10 - synth->GetMaxEstimate(x * 16, z * 16, x * 16 + 16, z * 16 + 16))
        << x << "," << z;
}

TEST_F(LandscapeUtils, FilesWithoutAnExtensionAreReadyAtOnce) {
  EXPECT_TRUE(Landscape::IsFileReady("world"));
  EXPECT_TRUE(Landscape::IsFileReady("folder\\world"));
  scope.engine.dir.Write("island.zqw", "0123456789");
  EXPECT_TRUE(Landscape::IsFileReady("island.zqw"));
}

TEST_F(LandscapeUtils, SatelliteTexturesGoToTheThirdStage) {
  SetMaterialSatelliteTexture(nullptr, nullptr); // nothing to do
  scope.engine.WriteTexture("satellite.paa");
  Ref<Texture> satellite = scope.engine.Bank()->Load("satellite.paa");
  ASSERT_TRUE(satellite);
  Ref<TexMaterial> material = new TexMaterial();
  EXPECT_FALSE(material->GetRenderFlag(RFLandShadow));
  SetMaterialSatelliteTexture(satellite, material);
  EXPECT_EQ(material->GetStageTexture(2), satellite.GetRef());
  EXPECT_TRUE(material->GetRenderFlag(RFLandShadow));
  // A new texture replaces the old one.
  scope.engine.WriteTexture("other.paa");
  Ref<Texture> other = scope.engine.Bank()->Load("other.paa");
  SetMaterialSatelliteTexture(other, material);
  EXPECT_EQ(material->GetStageTexture(2), other.GetRef());
}

TEST(LandSegmentList, NodesUnlinkThemselvesWhenDestroyed) {
  LandSegmentBase *head = nullptr;
  Ref<LandSegmentBase> a = new LandSegmentBase, b = new LandSegmentBase, c = new LandSegmentBase;
  c->LinkAt(&head);
  b->LinkAt(&head);
  a->LinkAt(&head); // a, b, c
  EXPECT_TRUE(b->IsInList());
  b = nullptr; // destroyed in the middle
  ASSERT_EQ(head, a.GetRef());
  EXPECT_EQ(a->Next(), c.GetRef());
  a = nullptr; // destroyed at the head
  EXPECT_EQ(head, c.GetRef());
  c->Unlink();
  EXPECT_EQ(head, nullptr);
  EXPECT_FALSE(c->IsInList());
  EXPECT_EQ(c->Next(), nullptr);
  c->Unlink();                                      // in no list: nothing
  Ref<LandSegmentBase> loose = new LandSegmentBase; // destroyed outside any list
}

TEST(LandSegmentArithmetic, DistanceOutsideAndRotation) {
  struct Case {
    float x, lo, hi, expected;
  };
  for (const Case &c :
       {Case{5, 0, 10, 0}, Case{-3, 0, 10, 3}, Case{12, 0, 10, 2}, Case{0, 0, 10, 0}, Case{10, 0, 10, 0}})
    EXPECT_EQ(DistanceOutside(c.x, c.lo, c.hi), c.expected) << c.x;
  float a, b;
  Rotate2D(a, b, 1, 0, 0, 1); // a quarter turn
  EXPECT_EQ(b, 0);
  EXPECT_EQ(a, -1);
  Rotate2D(a, b, 2, 3, 0.6f, 0.8f);
  EXPECT_FLOAT_EQ(b, 2 * 0.6f + 3 * 0.8f);
  EXPECT_FLOAT_EQ(a, 0.6f * 3 - 2 * 0.8f);
}

} // namespace
