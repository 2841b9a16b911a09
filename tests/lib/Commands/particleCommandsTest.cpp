// The particle commands: the particle, random and circle arrays read into a
// particle source, their size, type and element errors (each leaving the
// source as it was), shapes, objects with model points, "drop" with a
// shape still loading and with an object, and the drop interval.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "El/Hooks/serviceHooks.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/particleCommands.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Shape/material.hpp"
#include "lib/Smokes/particleShape.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Smokes/particleFixtures.hpp"

namespace particlecommands {

// Error texts "dim <found> <expected>" and "type <found> <expected>".
class ErrorTexts : public LocalizeStringFunctions {
public:
  // Installs itself as the evaluator's localizer and keeps the earlier one, which the destructor
  // puts back. Two of these must therefore end in the reverse order of their making.
  ErrorTexts() : _previous(GEvaluatorLocalizeFunctions) { GEvaluatorLocalizeFunctions = this; }
  ~ErrorTexts() override { GEvaluatorLocalizeFunctions = _previous; }
  // Only the two keys under test become formats, which the evaluator fills, as in "dim 18 19".
  // Another key comes back unchanged and a null key gives an empty string, so a message with no
  // format here shows its key.
  RString Localize(const char *key) override {
    const std::string k = key ? key : "";
    if (k == "STR_EVAL_DIM") return RString("dim %d %d");
    if (k == "STR_EVAL_TYPE") return RString("type %s %s");
    return RString(key ? key : "");
  }

private:
  LocalizeStringFunctions *_previous;
};

using Values = std::vector<GameValue>;

// Plain floats, bools and nested lists in the braces convert to GameValue, so a test can write an
// array much as a script would.
GameValue List(const Values &items) {
  GameArrayType array;
  for (const GameValue &item : items) array.Add(item);
  return GameValue(array);
}
// Takes script order, with the height last. The commands swap the last two for the engine, so
// Vec(1, 2, 3) is expected back as Vector3P(1, 3, 2).
GameValue Vec(float x, float y, float z) { return List({x, y, z}); }

// A particle array of 19 elements with distinct values.
Values ParticleArray(const GameValue &shape = GameValue(RString("data\\quad.p3d"))) {
  // Tests replace elements by index: 0 is the shape, 2 the kind, 4 the life time, 5 the position,
  // 6 the velocity, 12 the colours and 18 the object, so a change of order here breaks them. The
  // lone floats are exact in binary, which lets the tests compare with EXPECT_EQ.
  return {shape,
          RString(""),
          RString("Billboard"),
          0.5f,
          7.0f,
          Vec(1, 2, 3),
          Vec(0, 0, 1),
          0.25f,
          1.5f,
          1.25f,
          0.75f,
          List({1.0f, 2.0f}),
          List({List({1.0f, 0.0f, 0.0f, 1.0f}), List({0.0f, 1.0f, 0.0f, 0.5f})}),
          List({3.0f}),
          0.125f,
          0.0625f,
          RString("timer.zxs"),
          RString("end.zxs"),
          GameValue()};
}
// Works on its own copy, so calls can be nested and the caller's array stays as it was. An index
// past the end grows the array: index 21 on 19 elements gives 22, with default values at 19 and
// 20.
Values With(Values array, size_t index, const GameValue &value) {
  if (index >= array.size()) array.resize(index + 1);
  array[index] = value;
  return array;
}

// Supplies a source to write to and an ordinary entity that serves both as the object of a
// particle array and as a wrong target for the source commands.
class ParticleCommandsTest : public particletest::ParticleTest {
protected:
  // Remembers whether the preloaded materials were missing before this test. Only then does the
  // fixture make them, and only then does the destructor clear them, so materials made elsewhere
  // survive.
  ParticleCommandsTest() : _madeMaterials(!GlobPreloadedMaterial(1)) {
    if (_madeMaterials) PreloadedMaterials::Init();
    // The ground is flat at height 5, which is where the heights 5 and 7 in the drop tests come
    // from.
    GLandscape = &terrain.Make(8, 64, 16.0f, [](int, int) { return 5.0f; });
    dir.Write("data/quad.p3d", shapetest::Save(*shapetest::MakeModel({{1, 2}})));
    // The same model under a second name, so that one test can hold this file back while quad.p3d
    // stays available.
    dir.Write("data/later.p3d", shapetest::Save(*shapetest::MakeModel({{1, 2}})));
    source = new CParticleSource(type);
    // These three values differ from what the commands under test write, so a later check can tell
    // a kept value from an overwritten one.
    source->_interval = 0.3f;
    source->_nextTime = 0.2f;
    source->_circleRadius = 4;
    p3dwriter::Level memory;
    // The one point, selected as "exhaust", has three different coordinates, so a swap of height
    // and depth would show in the position read from it.
    memory.points = {{0, 1, -2}};
    memory.resolution = 1e15f;
    memory.tags = {p3dwriter::Selection("exhaust", {1}, {})};
    // Not centred, so the point stays where it is written.
    p3dwriter::Level geometry = boxmodels::Box(1, 1e13f);
    geometry.tags.push_back(p3dwriter::Property("autocenter", "0"));
    Ref<LODShapeWithShadow> model = boxmodels::LoadModel({boxmodels::Box(1, 1, false), geometry, memory});
    plain = new Entity(model, type, CreateObjectId{});
  }
  // The shape cache is global, so it is emptied here to keep shapes loaded from this test's files
  // from reaching the next test.
  ~ParticleCommandsTest() override {
    GShapes().ClearCache();
    if (_madeMaterials) PreloadedMaterials::Array().Clear();
  }
  // Wraps whichever source the member holds at the time of the call, so a test that assigns a new
  // source goes on with that one.
  GameValue Source() const { return ObjectScriptValue(source.GetRef()); }
  void SetParams(const Values &array) { ParticleSetParams(&state, Source(), List(array)); }
  // The text's data may be null, and building a std::string from null is undefined, hence the test
  // before the conversion.
  std::string ErrorText() const { return state.GetErrorText().Data() ? state.GetErrorText().Data() : ""; }
  // The source's records as they were made by the fixture.
  void ExpectUntouched() const {
    // Samples each record: no type and no shape name in the parameters, zero variance, and the
    // radius 4 that the fixture wrote. It can hold only for a source on which no parameters were
    // set, so tests that set some first make a new source and give it radius 4 again.
    EXPECT_EQ(source->_params._type.GetRef(), nullptr);
    EXPECT_TRUE(source->_params._shapeName.IsEmpty());
    EXPECT_EQ(source->_variance._lifeTime, 0.0f);
    EXPECT_EQ(source->_circleRadius, 4.0f);
  }
  // The particle that "drop" added last; null when none was added.
  CParticle *Dropped() {
    // The list's last entry is the newest. The cast also gives null when that entry is some other
    // kind of entity.
    EntityList &cloudlets = scope.world.Cloudlets();
    return cloudlets.Size() ? dynamic_cast<CParticle *>(cloudlets[cloudlets.Size() - 1].GetRef()) : nullptr;
  }

  // Declared before the state, so the localizer is in place before the evaluator is made and is
  // removed only after it is destroyed.
  ErrorTexts texts;
  GameState state;
  Ref<CParticleSource> source;
  Ref<Entity> plain;

private:
  bool _madeMaterials;
};

// ---- setParticleParams ---------------------------------------------------------------------

TEST_F(ParticleCommandsTest, AParticleArrayFillsEveryMemberInOrder) {
  SetParams(ParticleArray());
  ASSERT_EQ(state.GetError(), EvalOK) << ErrorText();
  const CParticleParams &params = source->_params;
  ASSERT_TRUE(params._type);
  const CParticleType &t = *params._type;
  EXPECT_STREQ(params._shapeName.Data(), "data\\quad.p3d");
  EXPECT_TRUE(params._animationName.IsEmpty());
  EXPECT_EQ(t._type, ParticleKind::Billboard);
  EXPECT_EQ(t._timerPeriod, 0.5f);
  EXPECT_EQ(t._lifeTime, 7.0f);
  EXPECT_EQ(t._position, Vector3P(1, 3, 2)) << "model space in engine order";
  EXPECT_EQ(t._moveVelocity, Vector3P(0, 1, 0));
  EXPECT_EQ(t._rotationVelocity, 0.25f);
  EXPECT_EQ(t._weight, 1.5f);
  EXPECT_EQ(t._volume, 1.25f);
  EXPECT_EQ(t._rubbing, 0.75f);
  ASSERT_EQ(t._size.Size(), 2);
  EXPECT_EQ(t._size[1], 2.0f);
  ASSERT_EQ(t._color.Size(), 2);
  // The second colour is {0, 1, 0, 0.5}: its green and alpha differ from each other and from the
  // first colour's, so a mixed-up component or entry fails.
  EXPECT_EQ(t._color[1].a, 0.5f);
  EXPECT_EQ(t._color[1].g, 1.0f);
  ASSERT_EQ(t._animationSpeed.Size(), 1);
  EXPECT_EQ(t._animationSpeed[0], 3.0f);
  EXPECT_EQ(t._randomDirectionPeriod, 0.125f);
  EXPECT_EQ(t._randomDirectionIntensity, 0.0625f);
  EXPECT_STREQ(t._onTimerScript.Data(), "timer.zxs");
  EXPECT_STREQ(t._beforeDestroyScript.Data(), "end.zxs");
  // Element 18 is nil here, which means no object. The angle and the surface flag below were not
  // in the array at all and take their defaults, 0 and false.
  EXPECT_FALSE(t._isObject);
  EXPECT_EQ(t._angle, 0.0f);
  EXPECT_FALSE(params._onSurface);
  // The shape was asked for without waiting, as a sprite.
  ASSERT_TRUE(params._shape);
  EXPECT_EQ(params._shape->_loadFlags, SpriteLoadFlags);

  // The inner call appends element 19, the angle, and the outer one element 20, the surface flag.
  // These 21 elements are the longest array accepted, as 22 are refused in the next test.
  SetParams(With(With(ParticleArray(), 19, 30.0f), 20, true));
  EXPECT_EQ(source->_params._type->_angle, 30.0f);
  EXPECT_TRUE(source->_params._onSurface);
}

TEST_F(ParticleCommandsTest, BadArraysRaiseTheirErrorAndLeaveTheSourceAlone) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Values eighteen = ParticleArray();
  eighteen.pop_back();
  const GameValue shape = GameValue(RString("data\\quad.p3d"));
  struct Case {
    const char *what;
    Values array;
    int error;
    std::string text;
  };
  // The type names are asked of the evaluator, so the expected text follows its own wording.
  const std::string number = std::string(state.GetTypeName(GameScalar).Data());
  const std::string string = std::string(state.GetTypeName(GameString).Data());
  // An empty text means that only the error code is compared. The expected count in a message is
  // the smallest accepted one: 22 elements report 19 although 21 pass, and a shape of 6 reports 4
  // although 5 pass. The last case has 3e9 frames, above the 2147483647 a signed 32-bit integer
  // can hold.
  const Case cases[] = {
      {"18 elements", eighteen, EvalDim, "dim 18 19"},
      {"22 elements", With(ParticleArray(), 21, 1.0f), EvalDim, "dim 22 19"},
      {"shape of 3", ParticleArray(List({shape, 1.0f, 0.0f})), EvalDim, "dim 3 4"},
      {"shape of 6", ParticleArray(List({shape, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f})), EvalDim, "dim 6 4"},
      {"shape a number", ParticleArray(GameValue(1.0f)), EvalType, "Parameter should be either string or array"},
      {"unknown type", With(ParticleArray(), 2, RString("Sprite")), EvalGen, ""},
      {"short velocity", With(ParticleArray(), 6, List({1.0f, 2.0f})), EvalGen, ""},
      {"short colour", With(ParticleArray(), 12, List({List({1.0f, 1.0f, 1.0f})})), EvalGen, ""},
      {"life time a string", With(ParticleArray(), 4, RString("long")), EvalType, "type " + string + " " + number},
      {"on surface a number", With(ParticleArray(), 20, 1.0f), EvalType, ""},
      {"shape index NaN", ParticleArray(List({shape, 1.0f, nan, 1.0f})), EvalType, ""},
      {"frame count beyond 32 bits", ParticleArray(List({shape, 1.0f, 0.0f, 3e9f})), EvalType, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own evaluator, so an error left by one case cannot pass for the error of
    // the next.
    GameState fresh;
    ParticleSetParams(&fresh, Source(), List(c.array));
    EXPECT_EQ(fresh.GetError(), c.error);
    if (!c.text.empty()) {
      EXPECT_EQ(std::string(fresh.GetErrorText().Data() ? fresh.GetErrorText().Data() : ""), c.text);
    }
    // All cases share one source, so this check runs inside the loop to name the first case that
    // wrote part of its array before failing.
    ExpectUntouched();
  }
}

TEST_F(ParticleCommandsTest, ShapesGiveTheirFrameSource) {
  struct Case {
    GameValue shape;
    int ntieth, index, frames;
    bool loop;
  };
  const GameValue name = GameValue(RString("data\\quad.p3d"));
  // A bare name means a single looping frame. In the list form, a frame count of 0 becomes 1, an
  // index of 2.5 is cut to 2, and the fifth element decides looping: 0 turns it off, any other
  // number such as 2 keeps it on, and leaving it out means on.
  const Case cases[] = {
      {name, 1, 0, 1, true},
      {List({name, 4.0f, 1.0f, 0.0f}), 4, 1, 1, true},
      {List({name, 4.0f, 1.0f, 8.0f, 0.0f}), 4, 1, 8, false},
      {List({name, 2.0f, 2.5f, 3.0f, 2.0f}), 2, 2, 3, true},
  };
  for (const Case &c : cases) {
    SetParams(ParticleArray(c.shape));
    ASSERT_EQ(state.GetError(), EvalOK);
    const ParticleFrameSource &f = source->_params._frameSource;
    EXPECT_EQ(f.ntieth, c.ntieth);
    EXPECT_EQ(f.index, c.index);
    EXPECT_EQ(f.frameCount, c.frames);
    EXPECT_EQ(f.loop, c.loop);
  }
  // The cases above filled the old source, so the check for an untouched one needs a new source
  // with the fixture's radius.
  source = new CParticleSource(type);
  source->_circleRadius = 4;
  for (const GameValue &empty : {GameValue(RString("")), List({GameValue(RString("")), 1.0f, 0.0f, 1.0f})}) {
    SetParams(ParticleArray(empty));
    EXPECT_EQ(state.GetError(), EvalOK) << "no message";
    ExpectUntouched();
  }
}

TEST_F(ParticleCommandsTest, AnObjectGivesAModelPositionByItsMemoryPoint) {
  // With an object in element 18, the position may be a string that names a point of the object's
  // model.
  SetParams(With(With(ParticleArray(), 18, ObjectScriptValue(plain.GetRef())), 5, RString("exhaust")));
  ASSERT_EQ(state.GetError(), EvalOK) << ErrorText();
  const CParticleType &t = *source->_params._type;
  EXPECT_TRUE(t._isObject);
  EXPECT_EQ(t._object.GetLink(), plain.GetRef());
  // The named point is already in engine order and arrives unswapped, while the array form below
  // is still swapped from (1, 2, 3) to (1, 3, 2).
  EXPECT_EQ(t._position, Vector3P(0, 1, -2));
  SetParams(With(With(ParticleArray(), 18, ObjectScriptValue(plain.GetRef())), 5, Vec(1, 2, 3)));
  EXPECT_EQ(source->_params._type->_position, Vector3P(1, 3, 2));

  source = new CParticleSource(type);
  source->_circleRadius = 4;
  // A null object is not the same as the nil in the default array: nil means a particle without an
  // object, but a null object makes the whole command fail quietly.
  SetParams(With(ParticleArray(), 18, ObjectScriptValue(nullptr)));
  EXPECT_EQ(state.GetError(), EvalOK) << "a null object fails without a message";
  ExpectUntouched();
  SetParams(With(With(ParticleArray(), 18, ObjectScriptValue(plain.GetRef())), 5, 1.0f));
  EXPECT_EQ(state.GetError(), EvalType);
  ExpectUntouched();
}

// ---- drop ----------------------------------------------------------------------------------

TEST_F(ParticleCommandsTest, DropPlacesAParticleOnTheSurface) {
  // A position of two numbers gives only the place on the map. The height is taken from the
  // ground, so (10, 20) becomes (10, 5, 20).
  ParticleDrop(&state, List(With(ParticleArray(), 5, List({10.0f, 20.0f}))));
  ASSERT_EQ(state.GetError(), EvalOK) << ErrorText();
  ASSERT_EQ(scope.world.Cloudlets().Size(), 1);
  CParticle *particle = Dropped();
  ASSERT_NE(particle, nullptr);
  const CParticleVariance &values = particle->GetValues();
  EXPECT_EQ(values._position, Vector3P(10, 5, 20));
  // No variance applies to a dropped particle: its coefficients are 1, and its life time and
  // velocity are exactly those of the array.
  EXPECT_EQ(values._sizeCoef, 1.0f);
  EXPECT_EQ(values._colorCoef.r, 1.0f);
  EXPECT_EQ(values._colorCoef.a, 1.0f);
  EXPECT_EQ(values._lifeTime, 7.0f);
  EXPECT_EQ(values._moveVelocity, Vector3P(0, 1, 0));
  EXPECT_EQ(particle->GetDistanceFactor(), 1.0f);
  // A height above the surface.
  ParticleDrop(&state, List(With(ParticleArray(), 5, Vec(10, 20, 2))));
  ASSERT_EQ(scope.world.Cloudlets().Size(), 2);
  // The third number is added to the ground height: 5 + 2 = 7.
  EXPECT_EQ(Dropped()->GetValues()._position, Vector3P(10, 7, 20));
}

TEST_F(ParticleCommandsTest, DropWaitsForTheShape) {
  banktest::CountingFileFunctions files;
  files.notReady = "later.p3d";
  const GameValue array = List(ParticleArray(GameValue(RString("data\\later.p3d"))));
  // While the file is not ready, the drop is given up without a particle. It is not queued either:
  // the second call brings the count to 1, not 2, so a script must call again.
  ParticleDrop(&state, array);
  EXPECT_EQ(scope.world.Cloudlets().Size(), 0);
  files.notReady.clear();
  files.notReadyHandle = {};
  ParticleDrop(&state, array);
  EXPECT_EQ(scope.world.Cloudlets().Size(), 1);
}

TEST_F(ParticleCommandsTest, DropFromAnObjectGoesThroughItsTransform) {
  Matrix4P frame;
  // A quarter turn about the vertical axis, together with a position away from the origin, makes a
  // missed rotation or a missed translation visible.
  frame.SetRotationY(1.5707964f);
  frame.SetPosition(Vector3P(100, 5, 50));
  plain->SetTransform(frame);
  Values array = With(With(ParticleArray(), 18, ObjectScriptValue(plain.GetRef())), 5, Vec(0, 2, 0));
  array[6] = Vec(0, 3, 0);
  ParticleDrop(&state, List(array));
  ASSERT_EQ(state.GetError(), EvalOK) << ErrorText();
  ASSERT_NE(Dropped(), nullptr);
  const CParticleVariance &values = Dropped()->GetValues();
  // The script's (0, 2, 0) is (0, 0, 2) in engine order. A position is rotated and moved, while
  // the velocity below is only rotated, since the object's place must not add to a speed. The
  // comparison allows 1e-4 for rounding.
  const Vector3P expectedPosition = frame.FastTransform(Vector3P(0, 0, 2));
  const Vector3P expectedVelocity = frame.Rotate(Vector3P(0, 0, 3));
  EXPECT_NEAR(values._position.X(), expectedPosition.X(), 1e-4f);
  EXPECT_NEAR(values._position.Z(), expectedPosition.Z(), 1e-4f);
  EXPECT_NEAR(values._moveVelocity.X(), expectedVelocity.X(), 1e-4f);
  EXPECT_NEAR(values._moveVelocity.Z(), expectedVelocity.Z(), 1e-4f);
}

TEST_F(ParticleCommandsTest, DropTooFastOrBadCreatesNothing) {
  // A speed of 10001 is over the limit, and the particle is left out without an error. The
  // one-number position after it does raise one, and the count at the end covers both calls.
  ParticleDrop(&state, List(With(ParticleArray(), 6, Vec(10001, 0, 0))));
  EXPECT_EQ(state.GetError(), EvalOK);
  ParticleDrop(&state, List(With(ParticleArray(), 5, List({1.0f}))));
  EXPECT_EQ(state.GetError(), EvalDim);
  EXPECT_EQ(scope.world.Cloudlets().Size(), 0);
}

// ---- setParticleRandom, setParticleCircle, setDropInterval ---------------------------------

TEST_F(ParticleCommandsTest, RandomArraysSetTheVarianceInEngineOrder) {
  // The shortest accepted form, with eight elements. The angle is an optional ninth, so it stays 0
  // until 45 is appended below.
  Values random = {2.0f, Vec(1, 2, 3), Vec(4, 5, 6), 0.5f, 0.25f, List({0.1f, 0.2f, 0.3f, 0.4f}), 0.75f, 0.125f};
  ParticleSetRandom(&state, Source(), List(random));
  ASSERT_EQ(state.GetError(), EvalOK) << ErrorText();
  const CParticleVariance &v = source->_variance;
  EXPECT_EQ(v._lifeTime, 2.0f);
  EXPECT_EQ(v._position, Vector3P(1, 3, 2));
  EXPECT_EQ(v._moveVelocity, Vector3P(4, 6, 5));
  EXPECT_EQ(v._rotationVelocity, 0.5f);
  EXPECT_EQ(v._sizeCoef, 0.25f);
  EXPECT_EQ(v._colorCoef.b, 0.3f);
  EXPECT_EQ(v._randomDirectionPeriod, 0.75f);
  EXPECT_EQ(v._randomDirectionIntensity, 0.125f);
  EXPECT_EQ(v._angle, 0.0f);
  random.push_back(45.0f);
  ParticleSetRandom(&state, Source(), List(random));
  EXPECT_EQ(source->_variance._angle, 45.0f);
  random.push_back(1.0f);
  // Ten elements are one too many. A new evaluator takes the error, and the angle of 45 from the
  // nine-element call must survive it.
  GameState ten;
  ParticleSetRandom(&ten, Source(), List(random));
  EXPECT_EQ(ten.GetError(), EvalDim);
  EXPECT_STREQ(ten.GetErrorText().Data(), "dim 10 8");
  EXPECT_EQ(source->_variance._angle, 45.0f) << "kept";
}

TEST_F(ParticleCommandsTest, CirclesAndIntervals) {
  ParticleSetCircle(&state, Source(), List({2.0f, Vec(1, 0, 3)}));
  ASSERT_EQ(state.GetError(), EvalOK);
  EXPECT_EQ(source->_circleRadius, 2.0f);
  EXPECT_EQ(source->_circleVelocity, Vector3P(1, 3, 0));
  GameState one;
  ParticleSetCircle(&one, Source(), List({5.0f}));
  EXPECT_STREQ(one.GetErrorText().Data(), "dim 1 2");
  GameState shortVector;
  // The radius 5 is valid here but the velocity is too short. The radius must still be 2
  // afterwards, which shows that nothing is written until the whole array has been read.
  ParticleSetCircle(&shortVector, Source(), List({5.0f, List({1.0f})}));
  EXPECT_EQ(shortVector.GetError(), EvalGen);
  EXPECT_EQ(source->_circleRadius, 2.0f);

  ParticleSetDropInterval(&state, Source(), GameValue(0.5f));
  EXPECT_EQ(source->_interval, 0.5f);
  // A new interval does not restart the wait already running, so the time to the next particle
  // stays at the fixture's 0.2. A nil interval, below, counts as 0.
  EXPECT_EQ(source->_nextTime, 0.2f);
  ParticleSetDropInterval(&state, Source(), GameValue());
  EXPECT_EQ(source->_interval, 0.0f);
}

TEST_F(ParticleCommandsTest, TheSourceCommandsOnAnotherObjectDoNothing) {
  const GameValue other = ObjectScriptValue(plain.GetRef());
  ParticleSetParams(&state, other, List(ParticleArray()));
  // One-element arrays would be dimension errors on a real source. That no error appears shows the
  // target is checked before the array is read.
  ParticleSetRandom(&state, other, List({1.0f}));
  ParticleSetCircle(&state, other, List({1.0f}));
  ParticleSetDropInterval(&state, other, GameValue(1.0f));
  ParticleSetCircle(&state, ObjectScriptValue(nullptr), List({1.0f}));
  EXPECT_EQ(state.GetError(), EvalOK);
  EXPECT_EQ(source->_interval, 0.3f);
}

} // namespace particlecommands
