// Footstep marks (the model prepared for decals, the fading colour and the
// end of the mark) and the vehicles' track descriptors set up from their
// model's memory points and their configuration class.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Shape/namedSelection.hpp"
#include "lib/Smokes/marks.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Smokes/smokeFixtures.hpp"

namespace markstest {

// Resolution of the level that holds the named points. TrackModel adds its memory level under this
// value, and its visible level under 1.
constexpr float MarksMemoryResolution = 1e15f;

// A model of two quad levels, each with two face sections.
Ref<LODShapeWithShadow> FootStepModel() {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  for (float resolution : {1.0f, 2.0f}) {
    Ref<Shape> level = new Shape;
    EXPECT_TRUE(level->Resize(4));
    // Integer division and remainder lay the vertices out as (0,0,0), (0,0,1), (1,0,0), (1,0,1),
    // so the triangles 0-1-2 and 1-3-2 together cover one flat unit square.
    for (int i = 0; i < 4; ++i) level->SetPos(i) = Vector3P(float(i / 2), 0, float(i % 2));
    SectionProperties plain, other;
    // The differing special flag gives the second face a section of its own. With equal properties
    // the creation test could not show that sections starting out different end up with the same
    // flags.
    other.SetSpecial(0x4);
    level->AddFaceWithSection(Poly{0, 1, 2}, plain);
    level->AddFaceWithSection(Poly{1, 3, 2}, other);
    model->AddShape(level, resolution);
  }
  return model;
}

// Puts a scene double in GScene for each test and restores the earlier scene before the double is
// destroyed. The two feet get separately built models, so a change made through one mark can be
// told from a change to both.
class MarkTest : public smoketest::SmokeTest {
protected:
  MarkTest() : _previousScene(GScene) {
    left = FootStepModel();
    right = FootStepModel();
    scene.footStepLeft = left.GetRef();
    scene.footStepRight = right.GetRef();
    GScene = &scene;
  }
  ~MarkTest() override { GScene = _previousScene; }

  SceneDouble scene;
  Ref<LODShapeWithShadow> left, right;

private:
  AbstractScene *_previousScene;
};

// The fade rate is the starting opacity divided by the lifetime: 0.25 / 10 = 0.025 per second.
// Making the mark also rewrites the flags of the shared model it is given, which is why the model
// itself is inspected afterwards.
TEST_F(MarkTest, CreationSetsFadeColourStepAndPreparesTheModelForDecals) {
  LODShapeWithShadow *model = scene.GetFootStepModel(true);
  // Set to a nonzero value first, so that the 0 expected at the end proves that creating the mark
  // cleared it.
  model->_dynamicGeometry = 1;
  Ref<Mark> mark = new Mark(model, 0.25f, 10.0f);
  EXPECT_EQ(mark->GetFadeRate(), 0.025f);
  EXPECT_EQ(mark->GetAlpha(), 0.25f);
  EXPECT_EQ(mark->GetConstantColor().r, 1.0f);
  EXPECT_EQ(mark->GetConstantColor().g, 1.0f);
  EXPECT_EQ(mark->GetConstantColor().b, 1.0f);
  // The colour carries the opacity as a whole byte over 255, so 0.25 shows up as 63/255, about
  // 0.247, while GetAlpha keeps the exact value.
  EXPECT_EQ(mark->GetConstantColor().a, 63.0f / 255.0f);
  EXPECT_EQ(mark->GetObjectType(), 16);
  EXPECT_EQ(mark->GetSimulationPrecision(), 0.5f);
  // The skipped time starts somewhere above -0.5 and up to 0, that is within one precision step,
  // so a range is checked instead of a value.
  EXPECT_LE(mark->GetSimulationSkipped(), 0.0f);
  EXPECT_GT(mark->GetSimulationSkipped(), -0.5f);
  EXPECT_STREQ(mark->GetType()->GetName().Data(), "#mark");
  EXPECT_EQ(mark->GetType(), Mark::MarkType());
  EXPECT_TRUE(mark->IsKindOf(MarkClassToken));

  EXPECT_EQ(model->GetSpecial() & Mark::ModelFlags, Mark::ModelFlags);
  ASSERT_EQ(model->NLevels(), 2);
  for (int i = 0; i < model->NLevels(); ++i) {
    Shape *level = model->LevelShape(i);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->Special() & Mark::ModelFlags, Mark::ModelFlags) << i;
    ASSERT_EQ(level->NSections(), 2);
    // One section began with default flags and the other with 0x4. Both must end with exactly this
    // value, not merely contain the ModelFlags bits as the level does.
    for (int s = 0; s < level->NSections(); ++s) EXPECT_EQ(level->GetSection(s).Special(), 0xC90013Fu) << i;
  }
  // The combined OR and AND hints can only both equal the section value when no section differs
  // from it in any bit.
  EXPECT_EQ(model->GetOrHints(), 0xC90013Fu);
  EXPECT_EQ(model->GetAndHints(), 0xC90013Fu);
  EXPECT_EQ(model->_dynamicGeometry, 0);
  // The other foot's model is left alone.
  EXPECT_NE(right->LevelShape(0)->GetSection(0).Special(), 0xC90013Fu);
}

// Each half-second step takes 0.025 * 0.5 = 0.0125 off the opacity, so 0.25 lasts 20 steps, which
// is the 10-second lifetime. The mark must survive step 19 and end on step 20.
TEST_F(MarkTest, FadesInHalfSecondStepsAndEndsWhenTheOpacityIsGone) {
  Ref<Mark> mark = new Mark(left.GetRef(), 0.25f, 10.0f);
  mark->Simulate(0.5f, SimulationImportance(0));
  EXPECT_EQ(mark->GetAlpha(), 0.2375f);
  EXPECT_EQ(mark->GetConstantColor().a, 60.0f / 255.0f);
  for (int step = 2; step <= 19; ++step) mark->Simulate(0.5f, SimulationImportance(0));
  // The exact float left after 19 separate subtractions, not a rounded 0.0125. It lies just under
  // one step, so the next subtraction would go below zero, and the expected 0 shows that the
  // result is held there.
  EXPECT_EQ(mark->GetAlpha(), 0.0124999611f);
  EXPECT_FALSE(mark->IsMarkedForDelete());
  mark->Simulate(0.5f, SimulationImportance(0));
  EXPECT_EQ(mark->GetAlpha(), 0.0f);
  EXPECT_EQ(mark->GetConstantColor().a, 0.0f);
  EXPECT_TRUE(mark->IsMarkedForDelete());
}

// Covers both reasons to end at once: shadow quality of zero or less despite a good lifetime, and
// a lifetime that is zero, negative or NaN despite shadows. Two of the cases use a zero time step,
// so ending must not depend on time having passed.
TEST_F(MarkTest, EndsOnItsFirstStepWithoutShadowsOrWithoutLifetime) {
  struct Case {
    int shadowQuality;
    float lifetime, deltaT;
  } cases[] = {
      {0, 10.0f, 0.5f},
      {-1, 10.0f, 0.0f},
      {1, 0.0f, 0.5f},
      {1, 0.0f, 0.0f},
      {1, -3.0f, 0.5f},
      {1, std::numeric_limits<float>::quiet_NaN(), 0.5f},
  };
  for (const Case &c : cases) {
    // Set before the mark is made, so construction and the first step see the same quality.
    scene.shadowQuality = c.shadowQuality;
    Ref<Mark> mark = new Mark(left.GetRef(), 0.25f, c.lifetime);
    mark->Simulate(c.deltaT, SimulationImportance(0));
    EXPECT_TRUE(mark->IsMarkedForDelete()) << c.shadowQuality << " " << c.lifetime << " " << c.deltaT;
    // Dividing 0.25 by a lifetime of 0 gives infinity, and infinity times a zero step is NaN,
    // while a negative lifetime would make the opacity grow. A NaN opacity would fail this
    // comparison, since NaN equals nothing.
    EXPECT_EQ(mark->GetAlpha(), 0.0f) << c.lifetime << " " << c.deltaT;
    EXPECT_EQ(mark->GetConstantColor().a, 0.0f);
  }
}

TEST(MarkOpacity, ByteIsRoundedToEvenAndClamped) {
  struct Case {
    float alpha;
    int byte;
  } cases[] = {
      {0.25f, 63}, {0.2375f, 60}, {1.0f, 254}, {0.0f, 0},  {-0.5f, 0},
      {2.0f, 255}, {1e30f, 255},  {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), 255},
  };
  for (const Case &c : cases) EXPECT_EQ(Mark::OpacityByte(c.alpha), c.byte) << c.alpha;
}

TEST_F(MarkTest, AnswersTheObjectQueriesWithConstants) {
  Ref<Mark> mark = new Mark(left.GetRef(), 0.25f, 10.0f);
  for (int level : {0, 1}) {
    EXPECT_EQ(mark->IsAnimated(level), 0);
    EXPECT_FALSE(mark->CanBeInstanced(level, 1.0f, DrawParameters()));
    EXPECT_FALSE(mark->CanBeInstancedShadow(level));
    EXPECT_EQ(mark->GetPass(level), 1);
    EXPECT_EQ(mark->PassNum(level), 2);
  }
  EXPECT_EQ(mark->Unnamed22(), 0.02f);
  EXPECT_FALSE(mark->MustBeSaved());
  EXPECT_TRUE(mark->PrepareSimulation());
  // The level hooks leave the model's levels as they are.
  const Vector3P before = left->LevelShape(0)->Pos(0);
  mark->Deanimate(0, false);
  EXPECT_EQ(left->LevelShape(0)->Pos(0), before);
}

// ---- track descriptors ----

// A model whose memory level holds the named points, point i at
// (i + 1, 2 (i + 1), 3 (i + 1)).
Ref<LODShape> TrackModel(const std::vector<std::string> &points) {
  Ref<LODShape> model = new LODShape();
  model->AddShape(shapetest::MakeLevel(2), 1);
  // Without names the model gets no memory level at all, which is a different case from a memory
  // level that lacks the wanted name.
  if (points.empty()) return model;
  Ref<Shape> memory = new Shape;
  EXPECT_TRUE(memory->Resize(int(points.size())));
  for (int i = 0; i < int(points.size()); ++i) {
    const float n = float(i + 1);
    // Each point has its own position, so a swapped left and right or a point taken from another
    // track shows up in the comparison.
    memory->SetPos(i) = Vector3P(n, 2 * n, 3 * n);
    NamedSelection sel{RString(points[i].c_str())};
    const short vertex = short(i);
    sel.Vertices().Set(&vertex, nullptr, 1);
    memory->AddNamedSel(sel);
  }
  model->AddShape(memory, MarksMemoryResolution);
  return model;
}

// Repeats the formula of TrackModel. The index is the place of the name in the list given there,
// so TrackPoint(1) is the second name, at (2, 4, 6).
Vector3P TrackPoint(int index) {
  const float n = float(index + 1);
  return Vector3P(n, 2 * n, 3 * n);
}

// Bike inherits the point names and the opacity of Tank and changes only textureTrackWheel. Car
// has no textureTrackWheel entry, so the quad is set up without one.
const char *const TrackConfig = R"(
class Tank {
  alphaTracks = 0.7; textureTrackWheel = 1;
  memoryPointTrack1L = "t1l"; memoryPointTrack1R = "t1r"; memoryPointTrack2L = "t2l"; memoryPointTrack2R = "t2r";
};
class Bike : Tank { textureTrackWheel = 0; };
class Car {
  alphaTracks = 0.4;
  memoryPointTrackFLL = "fll"; memoryPointTrackFLR = "flr"; memoryPointTrackFRL = "frl"; memoryPointTrackFRR = "frr";
  memoryPointTrackBLL = "bll"; memoryPointTrackBLR = "blr"; memoryPointTrackBRL = "brl"; memoryPointTrackBRR = "brr";
};
)";

// Fills the preloaded textures with a separate dummy per slot, so that comparing pointers tells
// which slot a track took its texture from. The earlier array is copied before it is cleared and
// put back afterwards, as it is shared by the whole program.
class TrackDrawTest : public ::testing::Test {
protected:
  TrackDrawTest() {
    const std::string text = TrackConfig;
    EXPECT_EQ(config.ParseText(text.c_str(), text.size(), "tracks.cpp"), LSOK);
    RefArray<Texture> &preloaded = PreloadedTextures::Array();
    _saved = preloaded;
    preloaded.Clear();
    for (int i = 0; i < PreloadedTextures::Count; ++i) preloaded.Add(Ref<Texture>(new TextureDummy()));
  }
  ~TrackDrawTest() override { PreloadedTextures::Array() = _saved; }
  // The name must be one of the classes in TrackConfig, because the found entry is dereferenced
  // directly.
  const ParamEntry &Class(const char *name) { return *config.FindEntry(name); }

  ParamFile config;

private:
  RefArray<Texture> _saved;
};

void ExpectUntouched(const TrackDraw &track) {
  EXPECT_FALSE(track.IsValid());
  EXPECT_EQ(track.RightPoint(), Vector3P(0, 0, 0));
  EXPECT_EQ(track.LeftPoint(), Vector3P(0, 0, 0));
  EXPECT_EQ(track.GetTexture(), nullptr);
  EXPECT_EQ(track.GetAlpha(), 0.0f);
}

// Takes the right point before the left one, while the models list left first. Hence the calls
// pass TrackPoint(1) before TrackPoint(0). The last three checks require that setup has laid no
// track yet.
void ExpectTrack(const TrackDraw &track, const Vector3P &right, const Vector3P &left, Texture *texture,
                 float alpha) {
  EXPECT_TRUE(track.IsValid());
  EXPECT_EQ(track.RightPoint(), right);
  EXPECT_EQ(track.LeftPoint(), left);
  EXPECT_EQ(track.GetTexture(), texture);
  EXPECT_EQ(track.GetAlpha(), alpha);
  EXPECT_EQ(track.HasPreviousPositions(), 0);
  EXPECT_EQ(track.GetLength(), 0.0f);
  EXPECT_EQ(track.GetPiece(), nullptr);
}

TEST_F(TrackDrawTest, PairSetsUpTheTracksWhoseLeftPointTheModelHas) {
  // Slot 26 is expected where textureTrackWheel is 1, and slot 25 where it is 0.
  Texture *four = PreloadedTextures::Get(26);
  Texture *plain = PreloadedTextures::Get(25);
  ASSERT_NE(four, plain);
  {
    // Points stored left, right for each track.
    Ref<LODShape> model = TrackModel({"t1l", "t1r", "t2l", "t2r"});
    TrackDrawPair pair;
    pair.Init(*model, Class("Tank"));
    ExpectTrack(pair.Track1(), TrackPoint(1), TrackPoint(0), four, 0.7f);
    ExpectTrack(pair.Track2(), TrackPoint(3), TrackPoint(2), four, 0.7f);
    EXPECT_EQ(pair.GetPiece(), nullptr);
  }
  {
    Ref<LODShape> model = TrackModel({"t1l", "t1r"});
    TrackDrawPair pair;
    pair.Init(*model, Class("Bike"));
    ExpectTrack(pair.Track1(), TrackPoint(1), TrackPoint(0), plain, 0.7f);
    ExpectUntouched(pair.Track2());
  }
  // Neither a model without a memory level nor one with only the right points sets up a track: the
  // left point decides.
  for (const std::vector<std::string> &points : {std::vector<std::string>{}, std::vector<std::string>{"t1r", "t2r"}}) {
    Ref<LODShape> model = TrackModel(points);
    TrackDrawPair pair;
    pair.Init(*model, Class("Tank"));
    ExpectUntouched(pair.Track1());
    ExpectUntouched(pair.Track2());
  }
}

TEST_F(TrackDrawTest, QuadSetsUpTheWheelsWhoseFirstPointTheModelHas) {
  // Front left and back right have both points. The other two wheels have only their second one,
  // "frr" and "blr", so they must stay untouched.
  Ref<LODShape> model = TrackModel({"fll", "flr", "brl", "brr", "frr", "blr"});
  TrackDrawQuad quad;
  quad.Init(*model, Class("Car"));
  Texture *four = PreloadedTextures::Get(26);
  ExpectTrack(quad.GetWheel(TrackDrawQuad::FrontLeft), TrackPoint(1), TrackPoint(0), four, 0.4f);
  ExpectTrack(quad.GetWheel(TrackDrawQuad::BackRight), TrackPoint(3), TrackPoint(2), four, 0.4f);
  ExpectUntouched(quad.GetWheel(TrackDrawQuad::FrontRight));
  ExpectUntouched(quad.GetWheel(TrackDrawQuad::BackLeft));
  EXPECT_EQ(quad.GetPiece(), nullptr);
  EXPECT_EQ(quad.GetSecondPiece(), nullptr);
}

bool SameTrack(const TrackDraw &a, const TrackDraw &b) {
  return a.HasPreviousPositions() == b.HasPreviousPositions() && a.PreviousRight() == b.PreviousRight() &&
         a.PreviousLeft() == b.PreviousLeft() && a.GetLength() == b.GetLength() && a.GetPiece() == b.GetPiece() &&
         a.IsValid() == b.IsValid() && a.RightPoint() == b.RightPoint() && a.LeftPoint() == b.LeftPoint() &&
         a.GetTexture() == b.GetTexture() && a.GetAlpha() == b.GetAlpha();
}

// Runs four updates on each set, at two positions and with force off and on, then compares with
// copies taken beforehand. Both sets hold valid and untouched tracks, so both kinds are covered.
TEST_F(TrackDrawTest, UpdateLaysNothingAndChangesNothing) {
  Ref<LODShape> tank = TrackModel({"t1l", "t1r"});
  Ref<LODShape> car = TrackModel({"fll", "flr", "brl", "brr"});
  TrackDrawPair pair;
  pair.Init(*tank, Class("Tank"));
  TrackDrawQuad quad;
  quad.Init(*car, Class("Car"));
  const TrackDrawPair pairBefore = pair;
  const TrackDrawQuad quadBefore = quad;
  Matrix4P moved = MIdentity;
  moved.SetPosition(Vector3P(10, 0, 20));
  for (const Matrix4P &frame : {Matrix4P(MIdentity), moved})
    for (bool force : {false, true}) {
      pair.Update(frame, force);
      quad.Update(frame, force);
    }
  EXPECT_TRUE(SameTrack(pair.Track1(), pairBefore.Track1()));
  EXPECT_TRUE(SameTrack(pair.Track2(), pairBefore.Track2()));
  EXPECT_EQ(pair.GetPiece(), nullptr);
  for (int w = 0; w < TrackDrawQuad::WheelCount; ++w)
    EXPECT_TRUE(SameTrack(quad.GetWheel(TrackDrawQuad::Wheel(w)), quadBefore.GetWheel(TrackDrawQuad::Wheel(w))));
  EXPECT_EQ(quad.GetPiece(), nullptr);
  EXPECT_EQ(quad.GetSecondPiece(), nullptr);
}

} // namespace markstest
