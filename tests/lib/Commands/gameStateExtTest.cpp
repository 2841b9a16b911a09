// The operand readers every game command uses, the rounding of numbers that
// name things, the controls of the user dialog by idc, the lowest point of
// a model, and the side and null commands evaluated as script text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "lib/Objects/shapeBank.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace gamestateexttest {

using gamevaluetest::ScriptValueScope;

using gamevaluetest::ArgumentMessages;
using gamevaluetest::NumbersOf;

// The error text may have no data at all, and building a std::string from a null pointer is
// undefined, so that case is turned into an empty text.
std::string ErrorTextOf(const GameState &state) {
  return state.GetErrorText().Data() ? state.GetErrorText().Data() : "";
}

// A number names something only if it rounds to a value that fits into 32 bits. Ties go to the
// even neighbour: 101.5 gives 102, 100.5 gives 100 and -2.5 gives -2.
TEST(GameStateExtRounding, HalvesGoToEvenAndNonNumbersNameNothing) {
  struct Case {
    float value;
    bool named;
    int32_t result;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 8388609 is 2^23 + 1, where floats have no fractions left; adding a half and truncating would
  // yield 8388610. The limits are not symmetric: -2^31 is exactly INT32_MIN and is accepted, while
  // 2^31 is one too large.
  const Case cases[] = {
      {101.5f, true, 102}, {100.5f, true, 100}, {-2.5f, true, -2}, {7.4f, true, 7},
      {8388609.0f, true, 8388609}, {-2147483648.0f, true, INT32_MIN}, {2147483648.0f, false, 0},
      {1e30f, false, 0}, {-1e30f, false, 0}, {nan, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value);
    int32_t result = 0;
    EXPECT_EQ(RoundScriptIndex(c.value, result), c.named);
    // For a refused value only the return is checked, not what is left in the result.
    if (c.named) {
      EXPECT_EQ(result, c.result);
    }
  }
}

// A group is read as an object by way of its leader's person, and an object as a group by way of
// its brain. A missing link anywhere on that way gives null, not an error.
TEST(GameStateExtReaders, ObjectsOfGroupsAndGroupsOfObjects) {
  ScriptValueScope scope;
  Ref<EntityAI> person = scope.MakeEntity(1);
  Ref<AIBrain> brain = new AIBrain;
  // The link between brain and person has two ends, and both are needed: the group reader starts
  // from the person and the object reader from the brain.
  brain->SetPerson(person);
  person->SetBrain(brain);
  Ref<AIGroup> group = new AIGroup;
  group->AddUnit(brain);
  group->SetLeader(brain);
  Ref<AIGroup> leaderless = new AIGroup;
  Ref<EntityAI> noBrain = scope.MakeEntity(2);

  EXPECT_EQ(GetValueObject(GameValueExt(group.GetRef())), static_cast<Object *>(person.GetRef()));
  EXPECT_EQ(GetValueObject(GameValueExt(leaderless.GetRef())), nullptr);
  EXPECT_EQ(GetValueObject(GameValue()), nullptr);
  // A nil that carries the object type is treated like an untyped one.
  EXPECT_EQ(GetValueObject(GameValue(new GameDataNil(GameObject))), nullptr);
  EXPECT_EQ(GetValueGroup(GameValueExt(static_cast<Object *>(person.GetRef()))), group.GetRef());
  EXPECT_EQ(GetValueGroup(GameValueExt(static_cast<Object *>(noBrain.GetRef()))), nullptr);
  EXPECT_EQ(GetValueGroup(GameValue(2.0f)), nullptr);

  // The leader is held weakly: once the unit is gone the group has none.
  group.Free();
  person->SetBrain(nullptr);
  brain.Free();
  EXPECT_EQ(GetValueObject(GameValueExt(leaderless.GetRef())), nullptr);
}

TEST(GameStateExtReaders, PositionsSwapHeightAndReportMalformedArrays) {
  ScriptValueScope scope;
  ArgumentMessages messages;
  // The message names the type found and then the type wanted. It is put together from the state's
  // own type names, so it does not depend on their wording.
  const std::string typeError = std::string("type ") + scope.state->GetTypeName(GameString).Data() + " " +
                                scope.state->GetTypeName(GameScalar).Data();
  struct Case {
    GameValue value;
    bool read;
    Vector3P position;
    std::string error;
  };
  // Two or three numbers are accepted, and a missing height reads as 0, but the size report names
  // 3 in every case. A value that is neither an array nor a live object counts as an array of size
  // 0, hence "dim 0 3" for the text and for the null object.
  const Case cases[] = {
      {NumbersOf({1.0f, 2.0f, 3.0f}), true, Vector3P(1, 3, 2), ""},
      {NumbersOf({1.0f, 2.0f}), true, Vector3P(1, 0, 2), ""},
      {NumbersOf({1.0f}), false, {}, "dim 1 3"},
      {NumbersOf({1.0f, 2.0f, 3.0f, 4.0f}), false, {}, "dim 4 3"},
      {NumbersOf({1.0f, "a"}), false, {}, typeError},
      {NumbersOf({1.0f, 2.0f, "a"}), false, {}, typeError},
      {GameValue("text"), false, {}, "dim 0 3"},
      {GameValueExt(static_cast<Object *>(nullptr)), false, {}, "dim 0 3"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.error);
    Vector3P position(9, 9, 9);
    // Without a state the reader only answers.
    EXPECT_EQ(GetValuePosition(c.value, nullptr, position), c.read);
    // Each case gets a fresh state, so no error carries over. The types are registered because the
    // type names appear in the expected message.
    GameState state;
    RegisterGameStateExtTypes(state);
    EXPECT_EQ(GetValuePosition(c.value, &state, position), c.read);
    EXPECT_EQ(ErrorTextOf(state), c.error);
    if (c.read) {
      EXPECT_EQ(position, c.position);
    }
  }
}

// A world of 4 m squares over flat ground at height -1, installed as the
// landscape.
class FlatGroundScope {
public:
  // The previous landscape is remembered so that scopes can follow one another or nest. Only the
  // sea level varies; the ground stays at -1.
  explicit FlatGroundScope(float seaLevel) : _previous(GLandscape) {
    Landscape &land = terrain.Make(4, 16, 4.0f, [](int, int) { return -1.0f; });
    LandscapeTestAccess::SetSeaLevel(land, seaLevel);
    GLandscape = &land;
  }
  // The body runs before the members are destroyed, so the global pointer is moved away while the
  // terrain it points to still exists.
  ~FlatGroundScope() { GLandscape = _previous; }
  // A copy would restore the global pointer a second time, so copying is ruled out.
  FlatGroundScope(const FlatGroundScope &) = delete;
  FlatGroundScope &operator=(const FlatGroundScope &) = delete;

  terraintest::TerrainLandscapeScope terrain;

private:
  Landscape *_previous;
};

// An array gives a height above the surface, an object a place in the world, and each reader
// converts one of the two. With the sea far below, height 1.5 becomes -1 + 1.5 = 0.5 in the world,
// and the object at 7 reads as 7 - (-1) = 8 above the ground. With the sea at 0 the surface is 0,
// and both readings agree.
TEST(GameStateExtReaders, WorldPositionsAddTheSurfaceAndObjectsKeepTheirPlace) {
  ScriptValueScope scope;
  Ref<EntityAI> entity = scope.MakeEntity(1);
  entity->SetPosition(Vector3P(10, 7, 20));
  const GameValue object = GameValueExt(static_cast<Object *>(entity.GetRef()));
  struct Case {
    float seaLevel;
    GameValue value;
    Vector3P relative;
    Vector3P world;
  };
  // The surface is the ground at -1, or the sea at 0 where it covers it.
  const Case cases[] = {
      {-100.0f, NumbersOf({10.0f, 20.0f}), Vector3P(10, 0, 20), Vector3P(10, -1, 20)},
      {-100.0f, NumbersOf({10.0f, 20.0f, 1.5f}), Vector3P(10, 1.5f, 20), Vector3P(10, 0.5f, 20)},
      {0.0f, NumbersOf({10.0f, 20.0f, 1.5f}), Vector3P(10, 1.5f, 20), Vector3P(10, 1.5f, 20)},
      {-100.0f, object, Vector3P(10, 8, 20), Vector3P(10, 7, 20)},
      {0.0f, object, Vector3P(10, 7, 20), Vector3P(10, 7, 20)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.seaLevel);
    // Installed anew for each case, because the surface depends on that case's sea level.
    FlatGroundScope ground(c.seaLevel);
    Vector3P relative, world;
    ASSERT_TRUE(GetValuePosition(c.value, scope.state.get(), relative));
    ASSERT_TRUE(GetValueWorldPosition(scope.state.get(), world, c.value));
    EXPECT_EQ(relative, c.relative);
    EXPECT_EQ(world, c.world);
  }

  // A failed read leaves the position alone and keeps the reader's report.
  FlatGroundScope ground(-100.0f);
  ArgumentMessages messages;
  GameState state;
  Vector3P world(9, 9, 9);
  EXPECT_FALSE(GetValueWorldPosition(&state, world, NumbersOf({1.0f})));
  EXPECT_EQ(ErrorTextOf(state), "dim 1 3");
  EXPECT_EQ(world, Vector3P(9, 9, 9));
  // Without a state there is nowhere to report to, and the reader must still answer false.
  EXPECT_FALSE(GetValueWorldPosition(nullptr, world, NumbersOf({1.0f, "a"})));
}

TEST(GameStateExtReaders, ColoursPackFourNumbers) {
  ScriptValueScope scope;
  PackedColor color;
  ASSERT_TRUE(GetValueColor(scope.state.get(), NumbersOf({1.0f, 0.0f, 0.0f, 1.0f}), color));
  EXPECT_EQ(color, PackedColor(Color(1, 0, 0, 1)));
  // The script gives red, green, blue, alpha, while the packed value has alpha in the top byte
  // followed by red. Opaque red is therefore FFFF0000.
  EXPECT_EQ(color.Value(), 0xFFFF0000u);
  ArgumentMessages messages;
  GameState state;
  EXPECT_FALSE(GetValueColor(&state, NumbersOf({1.0f, 0.0f, 0.0f}), color));
  EXPECT_EQ(state.GetError(), EvalDim);
  EXPECT_EQ(ErrorTextOf(state), "dim 3 4");
  // A second state is used because the first already holds the size error. Here the size is right
  // and the third element is a boolean, so only the type can be at fault.
  GameState type;
  EXPECT_FALSE(GetValueColor(&type, NumbersOf({1.0f, 0.0f, true, 1.0f}), color));
  EXPECT_EQ(type.GetError(), EvalType);
}

TEST(GameStateExtReaders, CheckTypeReportsTheTypeError) {
  GameState state;
  RegisterGameStateExtTypes(state);
  EXPECT_FALSE(CheckType(&state, GameValue(1.0f), GameObject));
  EXPECT_EQ(state.GetError(), EvalType);
  GameState clean;
  RegisterGameStateExtTypes(clean);
  // The type is checked, not the content: a null object is still a value of the object type and
  // passes.
  EXPECT_TRUE(CheckType(&clean, GameValueExt(static_cast<Object *>(nullptr)), GameObject));
  EXPECT_EQ(clean.GetError(), EvalOK);
}

TEST(GameStateExtReaders, ScriptPositionsAreHeightsAboveTheGround) {
  ScriptValueScope scope;
  terraintest::TerrainLandscapeScope terrain;
  Landscape &land = terrain.Make(4, 16, 4.0f, [](int, int) { return 3.0f; });
  LandscapeTestAccess::SetSeaLevel(land, -100.0f);
  Landscape *previous = GLandscape;
  GLandscape = &land;
  GameArrayType array;
  SetValuePosition(Vector3P(10, 5, 20), array);
  // Restored before the first assertion, because a fatal failure would leave the test with the
  // global pointer still on terrain that is about to be destroyed.
  GLandscape = previous;
  ASSERT_EQ(array.Size(), 3);
  EXPECT_EQ(array[0].GetScalar(), 10.0f);
  EXPECT_EQ(array[1].GetScalar(), 20.0f);
  // The height is what remains above the ground: 5 - 3 = 2. The array order is x, z, height.
  EXPECT_EQ(array[2].GetScalar(), 2.0f);
}

// ---- the user dialog ----

class UserDialogTest : public testing::Test {
protected:
  void SetUp() override {
    dialog = new Display;
    // Fatal, since the tests of this fixture search the dialog that is open in the world.
    ASSERT_TRUE(scope.world->SetUserDialog(dialog));
  }
  // Declared before the dialog and so destroyed after it; the world outlives the fixture's
  // reference to the dialog.
  ScriptValueScope scope;
  Ref<Display> dialog;
};

TEST_F(UserDialogTest, IdcsAreRoundedHalvesToEvenAndMalformedOnesFindNothing) {
  // There is no control 101 on purpose. Rounding halves up would turn 100.5 into 101, and
  // truncating would do the same to 101.5; either way a lookup below would find nothing.
  Ref<Control> c100 = new uitest::PlainControl(0, 100), c102 = new uitest::PlainControl(0, 102);
  dialog->AddControl(c100);
  dialog->AddControl(c102);
  EXPECT_EQ(GetUserDialogCtrl(101.5f), c102.GetRef());
  EXPECT_EQ(GetUserDialogCtrl(100.5f), c100.GetRef());
  EXPECT_EQ(GetUserDialogCtrl(1e30f), nullptr);
  EXPECT_EQ(GetUserDialogCtrl(std::numeric_limits<float>::quiet_NaN()), nullptr);
  EXPECT_EQ(GetUserDialogCtrl(55.0f), nullptr);
}

// Controls may share an idc, and then the search order decides. Each expected winner is added
// after its rival, so the result cannot come from the order of adding.
TEST_F(UserDialogTest, BackgroundControlsComeFirstThenObjectsThenControls) {
  Ref<Control> front = new uitest::PlainControl(0, 5), back = new uitest::PlainControl(0, 5), plain = new uitest::PlainControl(0, 6);
  Ref<ControlObject> object = new ControlObject(nullptr, 0, 6);
  dialog->AddControl(front);
  dialog->AddBackgroundControl(back);
  dialog->AddControl(plain);
  dialog->AddObject(object);
  EXPECT_EQ(GetUserDialogCtrl(5.0f), back.GetRef());
  // An object is no Control itself, so what is found is its control interface.
  EXPECT_EQ(GetUserDialogCtrl(6.0f), object->GetInterface());
}

TEST_F(UserDialogTest, ListsAndSlidersByType) {
  struct Case {
    int32_t type;
    bool list, slider;
  };
  const Case cases[] = {{4, true, false}, {5, true, false}, {102, true, false}, {3, false, true}, {0, false, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    // The controls pile up in one dialog, so each gets an idc of its own: type 4 gets 14, type 102
    // gets 112. A control of the wrong type is answered with null, just like a missing one.
    Ref<Control> control = new uitest::PlainControl(c.type, 10 + c.type);
    dialog->AddControl(control);
    const float idc = static_cast<float>(10 + c.type);
    EXPECT_EQ(GetUserDialogListBox(idc) != nullptr, c.list);
    EXPECT_EQ(GetUserDialogSlider(idc) != nullptr, c.slider);
  }
}

// Both controls have idc 1, so finding the inner one shows that the search goes to the deepest
// display and does not start from the outer one.
TEST_F(UserDialogTest, TheInnermostChildDisplayIsSearched) {
  Ref<Control> outer = new uitest::PlainControl(0, 1), inner = new uitest::PlainControl(0, 1);
  dialog->AddControl(outer);
  Ref<Display> child = new Display, grandChild = new Display;
  child->SetChild(grandChild);
  dialog->SetChild(child);
  grandChild->AddControl(inner);
  EXPECT_EQ(GetUserDialogContainer(), static_cast<ControlsContainer *>(grandChild.GetRef()));
  EXPECT_EQ(GetUserDialogCtrl(1.0f), inner.GetRef());
  Ref<Display> second = new Display;
  // A refused dialog is reported by the result alone; the first one has to be closed before
  // another can open.
  EXPECT_FALSE(scope.world->SetUserDialog(second)) << "one is open already";
}

TEST(GameStateExtUserDialog, NoDialogFindsNothing) {
  ScriptValueScope scope;
  EXPECT_EQ(GetUserDialogContainer(), nullptr);
  EXPECT_EQ(GetUserDialogCtrl(1.0f), nullptr);
}

// ---- the lowest point of a model ----

Ref<Shape> LevelWithBottom(float bottom) {
  // Only the lower y of the box matters to these tests; the other extents are the same for every
  // level.
  Ref<Shape> level = new Shape;
  level->SetBox(Vector3P(-1, bottom, -1), Vector3P(1, 2, 1));
  return level;
}

// The bottom is taken from the preferred level, not from the lowest one. With all three levels
// present the answer is -0.5, although the first level reaches down to -3. Without a shape it is
// 0.
TEST(GameStateExtShapes, TheBottomComesFromLandContactThenGeometryThenTheFirstLevel) {
  EXPECT_EQ(GetShapeBottomY(nullptr), 0.0f);

  Ref<LODShapeWithShadow> both = new LODShapeWithShadow;
  both->AddShape(LevelWithBottom(-3), 1);
  // The second argument is the level's resolution, and it decides the level's role: 1e13 marks the
  // geometry level and 2e15 the land contact level, while 1 is an ordinary visual level.
  both->AddShape(LevelWithBottom(-1), 1e13f);
  both->AddShape(LevelWithBottom(-0.5f), 2e15f);
  EXPECT_EQ(GetShapeBottomY(both), -0.5f);

  Ref<LODShapeWithShadow> geometry = new LODShapeWithShadow;
  geometry->AddShape(LevelWithBottom(-3), 1);
  geometry->AddShape(LevelWithBottom(-1), 1e13f);
  EXPECT_EQ(GetShapeBottomY(geometry), -1.0f);

  Ref<LODShapeWithShadow> visual = new LODShapeWithShadow;
  visual->AddShape(LevelWithBottom(-3), 1);
  EXPECT_EQ(GetShapeBottomY(visual), -3.0f);
  GShapes().ClearCache();
}

// ---- side constants and nulls as script text ----

TEST(GameStateExtCommands, SideConstantsAndThePlayerSide) {
  ScriptValueScope scope;
  struct Case {
    const char *text;
    int32_t side;
  };
  // With no player set up in this scope, playerSide gives 4, the same as sideUnknown.
  const Case cases[] = {{"west", 1},        {"east", 0},        {"resistance", 2},   {"civilian", 3},
                        {"sideUnknown", 4}, {"sideEnemy", 5},   {"sideFriendly", 6}, {"sideLogic", 7},
                        {"playerSide", 4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    GameValue value = scope.Evaluate(c.text);
    // Must be fatal, because the static_cast on the next line is valid only for data of the side
    // type.
    ASSERT_TRUE(value.GetType() == GameSide);
    EXPECT_EQ(static_cast<GameDataSide *>(value.GetData())->GetSide(), c.side);
  }
  GameValue west = scope.Evaluate("str west");
  EXPECT_STREQ(west.GetString().Data(), "WEST");
}

TEST(GameStateExtCommands, NullValuesAndIsNull) {
  ScriptValueScope scope;
  Ref<EntityAI> unit = scope.MakeEntity(8);
  scope.state->VarSet("unit", GameValueExt(static_cast<Object *>(unit.GetRef())));
  struct Case {
    const char *text;
    bool result;
  };
  const Case cases[] = {
      {"isNull objNull", true}, {"isNull grpNull", true}, {"isNull unit", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(scope.Evaluate(c.text).GetBool(), c.result);
    EXPECT_EQ(scope.state->GetError(), EvalOK);
  }
  // The null tests run also for a nil operand (other commands do not), and
  // answer true for one.
  scope.state->VarSet("nothingHere", GameValue());
  EXPECT_TRUE(scope.Evaluate("isNull nothingHere").GetBool());
  // A condition that is false with no else branch leaves a nil, so this covers a nil produced by
  // an expression as opposed to a variable.
  EXPECT_TRUE(scope.Evaluate("isNull (if false then {objNull})").GetBool());
  // The functions are called directly here, once with an untyped nil and once with one typed as an
  // object. The group and control tests must accept the object nil as well.
  for (const GameValue &nil : {GameValue(), GameValue(new GameDataNil(GameObject))}) {
    EXPECT_TRUE(ScriptIsNullObject(scope.state.get(), nil).GetBool());
    EXPECT_TRUE(ScriptIsNullGroup(scope.state.get(), nil).GetBool());
    EXPECT_TRUE(ScriptIsNullControl(scope.state.get(), nil).GetBool());
  }
  // Both the world's list and the local reference have to go before the entity is freed. The
  // script variable still exists but does not keep the entity alive, so it reads as null
  // afterwards.
  scope.world->objects.clear();
  unit.Free();
  EXPECT_TRUE(scope.Evaluate("isNull unit").GetBool()) << "deleted";
  EXPECT_STREQ(scope.Evaluate("str displayNull").GetString().Data(), "No display");
}

// A null control equals nothing, not even another null, and != answers true for the pair, much as
// with NaN. Scripts have to use isNull to test for one.
TEST(GameStateExtCommands, NullControlsAreNeitherEqualNorTheSame) {
  ScriptValueScope scope;
  Ref<Control> control = new uitest::PlainControl(0, 4);
  // The cast picks the GameValueExt overload; a bare nullptr would not say which type of null is
  // meant.
  scope.state->VarSet("none1", GameValueExt(static_cast<Control *>(nullptr)));
  scope.state->VarSet("none2", GameValueExt(static_cast<Control *>(nullptr)));
  scope.state->VarSet("one", GameValueExt(control.GetRef()));
  // A second variable holding the same control shows that equality compares the control and not
  // the variable.
  scope.state->VarSet("same", GameValueExt(control.GetRef()));
  struct Case {
    const char *text;
    bool result;
  };
  const Case cases[] = {
      {"none1 == none2", false}, {"none1 != none2", true}, {"one == same", true},
      {"one != same", false},   {"one == none1", false},  {"isNull none1", true}, {"isNull one", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(scope.Evaluate(c.text).GetBool(), c.result);
  }
}

} // namespace gamestateexttest
