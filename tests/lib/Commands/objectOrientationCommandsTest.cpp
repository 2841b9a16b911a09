// The orientation setters: the frames they build from script vectors, the
// exact parallel test and non-finite vectors that change nothing, operand
// errors in their order, the relative orientation of an attached object,
// and the unfreezing of a turned AI entity.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "lib/Commands/gameGeometryCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/objectOrientationCommands.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"

namespace objectorientationcommandstest {

using gamevaluetest::ArgumentMessages;
using gamevaluetest::NumbersOf;

// Non-finite components for the refusal cases. NaN equals nothing, itself included, so Near and
// Same both fail for a frame that took one in.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

using Setter = GameValue (*)(GameState *, const GameValue &, const GameValue &);

// Numbers go in script order, east, north, height, while the engine vector is (x, height, z):
// Script(0, 1, 0) is north, which the tests expect back as Vector3P(0, 0, 1).
GameValue Script(float a, float b, float c) { return NumbersOf({GameValue(a), GameValue(b), GameValue(c)}); }
// The operand of ObjSetVectorDirectionAndUp: the direction comes first, and each half is itself an
// array of three numbers.
GameValue Both(const GameValue &direction, const GameValue &up) { return NumbersOf({direction, up}); }

// Callers pass three perpendicular unit vectors with aside equal to up cross direction. For the
// leaning frame below, (0, h, h) cross (0, -h, h) has x = 2h² = 1, hence aside (1, 0, 0).
Matrix3P Frame(const Vector3P &aside, const Vector3P &up, const Vector3P &direction) {
  Matrix3P m;
  m.SetDirectionAside(aside);
  m.SetDirectionUp(up);
  m.SetDirection(direction);
  return m;
}
const Matrix3P North = Frame(Vector3P(1, 0, 0), Vector3P(0, 1, 0), Vector3P(0, 0, 1));
// Facing +x, the aside vector points to -z. East differs from North in two axes, so it serves as a
// start from which a turn to north, or a failed one, can be told.
const Matrix3P East = Frame(Vector3P(0, 0, -1), Vector3P(0, 1, 0), Vector3P(1, 0, 0));

::testing::AssertionResult Near(const Vector3P &got, const Vector3P &expected) {
  // The length of the difference is compared, so one bound covers the three axes. The bound leaves
  // room for the rounding of a normalised float vector.
  if ((got - expected).Size() <= 1e-6f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.X() << ", " << got.Y() << ", " << got.Z() << ")";
}

// Exact comparison, with no tolerance. It proves that a refused call left the frame alone, where
// Near would let a slightly recomputed one pass.
bool Same(const Matrix3P &a, const Matrix3P &b) {
  for (int c = 0; c < 3; ++c) {
    const Vector3P &x = c == 0 ? a.DirectionAside() : c == 1 ? a.DirectionUp() : a.Direction();
    const Vector3P &y = c == 0 ? b.DirectionAside() : c == 1 ? b.DirectionUp() : b.Direction();
    if (!(x.X() == y.X() && x.Y() == y.Y() && x.Z() == y.Z())) return false;
  }
  return true;
}

// Holds one object for each path through the setters: an AI entity that can be frozen, a plain
// object without that state, and a box attached to a car. The car faces east so that the box's
// relative frame and its world frame differ.
class ObjectOrientationCommands : public ::testing::Test {
protected:
  ObjectOrientationCommands() {
    // A clock away from zero lets the unfreezing test tell a fresh still-since time, 9000, from
    // the 0 it stores beforehand.
    Glob().time = 9000;
    RegisterGameStateExtTypes(state);
    soldier = new EntityAI(nullptr, aiType, CreateObjectId{1, ObjectId::Vehicle(1)});
    soldier->SetOrientation(North);
    house = new objlisttest::TestObject(nullptr, ObjectId::Vehicle(40), Object::Temporary);
    house->SetOrientation(North);
    car = new entitytest::OpenEntity(nullptr, type);
    car->SetOrientation(East);
    car->SetPosition(Vector3P(50, 10, 50));
    box = new entitytest::OpenEntity(nullptr, type);
    box->AttachTo(car, Vector3P(0, 1, 0), -1);
  }
  ~ObjectOrientationCommands() override {
    // Runs before the members are released, so the attachment ends while both car and box still
    // exist.
    box->Detach();
    // The clock is global and would otherwise carry 9000 into later tests.
    Glob().time = 0;
  }
  // The error text may have a null pointer, from which a std::string must not be built; it reads
  // as empty here.
  std::string Error() const { return state.GetErrorText().Data() ? state.GetErrorText().Data() : ""; }
  // The type found comes first and the type wanted second, as in "dim 2 3", where 2 is the size
  // found and 3 the size needed.
  std::string TypeText(const GameType &found, const GameType &expected) {
    return std::string("type ") + state.GetTypeName(found).Data() + " " + state.GetTypeName(expected).Data();
  }
  // Reads the world frame. For an attached box this is not the frame relative to its carrier,
  // which GetAttachedTrans gives.
  Matrix3P Of(Object *object) const { return object->GetTransform().Orientation(); }
  // The error is cleared first, so whatever the state reports afterwards comes from this call. A
  // null object is passed on as a script value too.
  void Run(Setter setter, Object *object, const GameValue &operand) {
    state.SetError(EvalOK);
    setter(&state, GameValueExt(object), operand);
  }

  banktest::FrameLines lines;
  ArgumentMessages messages;
  GameState state;
  Ref<gamevaluetest::ScriptAIType> aiType = new gamevaluetest::ScriptAIType;
  Ref<entitytest::TestType> type = new entitytest::TestType;
  Ref<EntityAI> soldier;
  Ref<Object> house;
  Ref<entitytest::OpenEntity> car, box;
};

// The new direction is the part of the vector that is perpendicular to the current up vector.
// Script(0, 1, 1) is (0, 1, 1) in the world as well; without its share along (0, 1, 0) it leaves
// (0, 0, 1).
TEST_F(ObjectOrientationCommands, SetVectorDirTurnsAboutTheVerticalOnly) {
  struct Case {
    GameValue vector;
    Vector3P direction, up;
  };
  const Case cases[] = {
      {Script(1, 0, 0), Vector3P(1, 0, 0), Vector3P(0, 1, 0)},
      // The climb of the vector is dropped: the up vector is kept.
      {Script(0, 1, 1), Vector3P(0, 0, 1), Vector3P(0, 1, 0)},
      // Straight up, along the up vector: nothing changes.
      {Script(0, 0, 1), Vector3P(0, 0, 1), Vector3P(0, 1, 0)},
      {Script(0, 0, 0), Vector3P(0, 0, 1), Vector3P(0, 1, 0)},
      {Script(NaN, 1, 0), Vector3P(0, 0, 1), Vector3P(0, 1, 0)},
  };
  for (const Case &c : cases) {
    // Each case starts from north, so a refused vector shows as the north frame and not as the
    // result of the case before.
    soldier->SetOrientation(North);
    Run(ObjSetVectorDir, soldier, c.vector);
    EXPECT_TRUE(Near(Of(soldier).Direction(), c.direction));
    EXPECT_TRUE(Near(Of(soldier).DirectionUp(), c.up));
  }
  EXPECT_EQ(state.GetError(), EvalOK) << Error();
}

TEST_F(ObjectOrientationCommands, SetVectorDirCarriesATiltRoundWithTheHeading) {
  // Leaning forward (north) by 45 degrees; facing east it leans east.
  const float h = std::sqrt(0.5f);
  soldier->SetOrientation(Frame(Vector3P(1, 0, 0), Vector3P(0, h, h), Vector3P(0, -h, h)));
  Run(ObjSetVectorDir, soldier, Script(1, 0, 0));
  EXPECT_TRUE(Near(Of(soldier).DirectionUp(), Vector3P(h, h, 0)));
  // The exact direction is not compared: it has to be perpendicular to the tilted up vector and
  // point to the east side, as (h, -h, 0) does.
  EXPECT_NEAR(Of(soldier).Direction().DotProduct(Of(soldier).DirectionUp()), 0.0f, 1e-6f);
  EXPECT_GT(Of(soldier).Direction().X(), 0.0f);
}

TEST_F(ObjectOrientationCommands, SetVectorUpKeepsTheUpVectorExactly) {
  Run(ObjSetVectorUp, soldier, Script(0, 1, 0));
  EXPECT_TRUE(Same(Of(soldier), North));
  // In the world this is (1, 1, 0), normalised to (h, h, 0). The old direction (0, 0, 1) is
  // already perpendicular to it and stays, and aside becomes up cross direction, (h, -h, 0).
  Run(ObjSetVectorUp, soldier, Script(1, 0, 1));
  const float h = 0.70710677f;
  EXPECT_TRUE(Near(Of(soldier).DirectionUp(), Vector3P(h, h, 0)));
  EXPECT_TRUE(Near(Of(soldier).Direction(), Vector3P(0, 0, 1)));
  EXPECT_TRUE(Near(Of(soldier).DirectionAside(), Vector3P(h, -h, 0)));
  const Matrix3P turned = Of(soldier);
  // An infinite component cannot be normalised, so the frame of the previous step has to survive
  // bit for bit.
  Run(ObjSetVectorUp, soldier, Script(Inf, 0, 1));
  EXPECT_TRUE(Same(Of(soldier), turned));
}

TEST_F(ObjectOrientationCommands, SetVectorDirAndUpKeepsTheDirectionExactly) {
  // Starting from east makes the first call a visible change.
  soldier->SetOrientation(East);
  Run(ObjSetVectorDirectionAndUp, soldier, Both(Script(0, 1, 0), Script(0, 0, 1)));
  EXPECT_TRUE(Same(Of(soldier), North));
  // The direction (0, 0.5, 1) has length 1.118 and becomes (0, 0.447, 0.894). The up vector gives
  // way: (0, 1, 0) less 0.447 times the direction is (0, 0.8, -0.4), which normalises to (0,
  // 0.894, -0.447).
  Run(ObjSetVectorDirectionAndUp, soldier, Both(Script(0, 1, 0.5f), Script(0, 0, 1)));
  EXPECT_TRUE(Near(Of(soldier).Direction(), Vector3P(0, 0.4472136f, 0.8944272f)));
  EXPECT_TRUE(Near(Of(soldier).DirectionUp(), Vector3P(0, 0.8944272f, -0.4472136f)));
  // Read back in script order.
  const GameValue vectorDir = ObjGetVectorDir(&state, GameValueExt(soldier));
  const GameArrayType &read = vectorDir.GetArray();
  ASSERT_EQ(read.Size(), 3);
  EXPECT_TRUE(Near(Vector3P(read[0].GetScalar(), read[1].GetScalar(), read[2].GetScalar()),
                   Vector3P(0, 0.8944272f, 0.4472136f)));
  const Matrix3P pitched = Of(soldier);
  // An up vector parallel to the direction leaves no aside axis to build, and the next call's NaN
  // none either; both keep the pitched frame without raising an error.
  Run(ObjSetVectorDirectionAndUp, soldier, Both(Script(0, 1, 0), Script(0, 1, 0)));
  Run(ObjSetVectorDirectionAndUp, soldier, Both(Script(0, 1, 0), Script(0, NaN, 1)));
  EXPECT_TRUE(Same(Of(soldier), pitched));
  EXPECT_EQ(state.GetError(), EvalOK) << Error();
}

TEST_F(ObjectOrientationCommands, MalformedVectorsAreReportedInOrderAndChangeNothing) {
  struct Case {
    Setter setter;
    GameValue operand;
    std::string error;
  };
  const Case cases[] = {
      {ObjSetVectorDir, NumbersOf({GameValue(0.0f), GameValue(0.0f)}), "dim 2 3"},
      {ObjSetVectorDir, NumbersOf({GameValue(0.0f), GameValue("a"), GameValue(0.0f)}),
       TypeText(GameString, GameScalar)},
      {ObjSetVectorUp, NumbersOf({GameValue(1.0f)}), "dim 1 3"},
      {ObjSetVectorDirectionAndUp, NumbersOf({Script(0, 1, 0)}), "dim 1 2"},
      {ObjSetVectorDirectionAndUp, Both(NumbersOf({GameValue(0.0f), GameValue(1.0f)}), Script(0, 0, 1)), "dim 2 3"},
      {ObjSetVectorDirectionAndUp, Both(GameValue(5.0f), Script(0, 0, 1)), TypeText(GameScalar, GameArray)},
      // The second inner array is looked at only after the first passed.
      {ObjSetVectorDirectionAndUp, Both(Script(0, 1, 0), NumbersOf({GameValue(0.0f), GameValue("a"), GameValue(1.0f)})),
       TypeText(GameString, GameScalar)},
  };
  for (const Case &c : cases) {
    // East is what none of the operands would produce, so a partly applied vector would show.
    soldier->SetOrientation(East);
    Run(c.setter, soldier, c.operand);
    EXPECT_EQ(Error(), c.error);
    EXPECT_TRUE(Same(Of(soldier), East));
  }
  // Without an object the array is not looked at.
  Run(ObjSetVectorUp, nullptr, NumbersOf({GameValue(1.0f)}));
  EXPECT_EQ(state.GetError(), EvalOK) << Error();
}

TEST_F(ObjectOrientationCommands, AnAttachedObjectTurnsRelativeToItsCarrier) {
  // The north frame is the identity, so relative to the carrier the box has no turn of its own and
  // takes the car's east heading at the next attached step.
  Run(ObjSetVectorDirectionAndUp, box, Both(Script(0, 1, 0), Script(0, 0, 1)));
  EXPECT_TRUE(Same(box->GetAttachedTrans(), North));
  box->SimulateAttached(0.1f);
  EXPECT_TRUE(Near(Of(box).Direction(), Vector3P(1, 0, 0)));
  // The carrier turns back north; the box follows.
  car->SetOrientation(North);
  box->SimulateAttached(0.1f);
  EXPECT_TRUE(Near(Of(box).Direction(), Vector3P(0, 0, 1)));

  Run(ObjSetVectorUp, box, Script(1, 0, 1));
  const float h = 0.70710677f;
  EXPECT_TRUE(Near(box->GetAttachedTrans().DirectionUp(), Vector3P(h, h, 0)));
  // The setter changed the relative frame alone; the world frame keeps its old up vector until
  // SimulateAttached combines the two again.
  EXPECT_TRUE(Near(Of(box).DirectionUp(), Vector3P(0, 1, 0)));

  // setVectorDir writes the box's own frame, which the carrier's next step
  // overwrites from the relative one.
  const Matrix3P relative = box->GetAttachedTrans();
  Run(ObjSetVectorDir, box, Script(1, 0, 0));
  EXPECT_TRUE(Near(Of(box).Direction(), Vector3P(1, 0, 0)));
  EXPECT_TRUE(Same(box->GetAttachedTrans(), relative));
}

TEST_F(ObjectOrientationCommands, ATurnedEntityIsUnfrozenAndAnUnchangedOneIsNot) {
  const struct {
    Setter setter;
    GameValue operand;
  } turns[] = {
      {ObjSetVectorDir, Script(1, 0, 0)},
      {ObjSetVectorUp, Script(1, 0, 1)},
      {ObjSetVectorDirectionAndUp, Both(Script(1, 0, 0), Script(0, 0, 1))},
  };
  for (const auto &turn : turns) {
    soldier->SetOrientation(North);
    // Stopped and still since 0 is the frozen state. A turn must clear the first and move the
    // second to the current time, 9000.
    soldier->SetStopped(true);
    soldier->SetStillSince(Time(0));
    Run(turn.setter, soldier, turn.operand);
    EXPECT_FALSE(soldier->IsStopped());
    EXPECT_EQ(soldier->GetStillSince(), Time(9000));
  }
  soldier->SetOrientation(North);
  soldier->SetStopped(true);
  // The entity already has this up vector, so the frame does not change and the entity may stay at
  // rest.
  Run(ObjSetVectorUp, soldier, Script(0, 1, 0));
  EXPECT_TRUE(soldier->IsStopped());
  // A plain object turns; it has nothing to unfreeze.
  Run(ObjSetVectorDir, house, Script(1, 0, 0));
  EXPECT_TRUE(Near(Of(house).Direction(), Vector3P(1, 0, 0)));
}

} // namespace objectorientationcommandstest
