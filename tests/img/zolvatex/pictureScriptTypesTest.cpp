// Picture and colour script values: text forms, equality, the colour
// functions and operators, picture sampling and the refused saving. Run on
// an evaluator of the program's own set with the picture words added.
#include <gtest/gtest.h>

#include "El/Evaluator/gameState.hpp"
#include "img/zolvatex/picture.hpp"
#include "img/zolvatex/pictureScriptTypes.hpp"
#include "img/zolvatex/scriptSetup.hpp"
#include "img/zolvatex/textureConverter.hpp"
#include "tests/support/debugCapture.hpp"

namespace {

using namespace zolvatex;

// Runs picture and colour expressions through a real GameState and checks the resulting text,
// scalars and error codes. SetUp builds the evaluator and opens an outer context on _vars.
// SetPicture stores picture values in that variable space, and Eval then opens an inner context on
// the same space, so expressions can name them. Eval leaves its error code in _lastError, which
// the next Eval overwrites, so a test must check it straight after the call it belongs to. Some
// cases call the script functions directly instead, to reach operands and results that are awkward
// to express as text.
class PictureScripts : public ::testing::Test {
protected:
  // The global table hook is swapped just for the construction of the GameState and put back
  // straight after, so other tests in the same binary find it unchanged. The picture types are
  // added afterwards, which is why they come last in the type list.
  void SetUp() override {
    InitTextureConverter();
    auto saved = GRegisterCoreTables;
    GRegisterCoreTables = RegisterTextureConverterScriptTables;
    _state = new GameState;
    GRegisterCoreTables = saved;
    RegisterPictureScriptTypes(*_state);
    _state->BeginContext(&_vars);
  }
  // Closes the context opened in SetUp before the state that holds it is deleted.
  void TearDown() override {
    _state->EndContext();
    delete _state;
  }

  // Evaluates in a fresh context (errors stay in a context).
  GameValue Eval(const char *text) {
    _state->BeginContext(&_vars);
    GameValue result = _state->Evaluate(text);
    // The error has to be read before EndContext, because it belongs to the context being closed.
    _lastError = _state->GetError();
    _state->EndContext();
    return result;
  }
  std::string Text(const char *text) { return Eval(text).GetText().Data(); }
  // The value holds the pointer itself, not a copy of the picture. Tests pass the address of a
  // local Picture, which must stay alive for as long as expressions use the name; a null pointer
  // is accepted too.
  void SetPicture(const char *name, Picture *picture) {
    _vars.VarSet(name, GameValue(new GameDataPicture(picture)));
  }

  GameState *_state = nullptr;
  GameVarSpace _vars;
  int _lastError = EvalOK;
};

TEST_F(PictureScripts, RegistersTwoTypesSixFunctionsNineOperators) {
  EXPECT_EQ(_state->GetTypes().Size(), ScriptTypeCount + 2);
  // Compares addresses, so the registered entries must be the global records themselves, in this
  // order, directly behind the core types.
  EXPECT_EQ(_state->GetTypes()[ScriptTypeCount], &GPictureScriptTypeRecords[0]);
  EXPECT_EQ(_state->GetTypes()[ScriptTypeCount + 1], &GPictureScriptTypeRecords[1]);
  for (const char *name : {"red", "green", "blue", "alpha", "color", "averagecolor"})
    EXPECT_NE(_state->FindFunction(name), nullptr) << name;
  EXPECT_EQ(_state->FindOperator("pixel")->_priority, 9);
  EXPECT_EQ(_state->FindOperator("swizzle")->_priority, 9);
  // Core "*" (one row) and "/" (one row) gain three and two colour rows.
  EXPECT_EQ(_state->FindOperator("*")->_overloads.Size(), 4);
  // One core row plus colour / number and colour / colour makes three.
  EXPECT_EQ(_state->FindOperator("/")->_overloads.Size(), 3);
  // A second registration adds nothing.
  RegisterPictureScriptTypes(*_state);
  EXPECT_EQ(_state->GetTypes().Size(), ScriptTypeCount + 2);
  EXPECT_EQ(_state->FindOperator("*")->_overloads.Size(), 4);
  // Empty values of the types.
  EXPECT_EQ(_state->CreateGameValue(GameColor).GetText(), RString("(0,0,0;0)"));
  EXPECT_EQ(_state->CreateGameValue(GamePicture).GetText(), RString("<NULL-picture>"));
}

TEST_F(PictureScripts, ColourFunctionsAndOperators) {
  struct Case {
    const char *expression;
    const char *text;
  };
  // The text form is (red,green,blue;alpha). A divisor component of 0 or -1 acts as a factor of
  // 1e10, so 2 / -1 gives 2e+010. In a swizzle the last letter fills the remaining places ("a"
  // gives 4,4,4;4), 0 and 1 are constants, an unknown letter reads as 1, upper case works like
  // lower case, x and w select like r and a, and a fifth letter is ignored.
  const Case cases[] = {
      {"color [1, 0.5, 0, 1]", "(1,0.5,0;1)"},
      {"green color [1, 0.5, 0, 1]", "0.5"},
      {"alpha color [1, 0.5, 0, 0.25]", "0.25"},
      {"(color [1, 2, 3, 4]) + (color [0.5, 0.5, 0.5, 0.5])", "(1.5,2.5,3.5;4.5)"},
      {"(color [1, 2, 3, 4]) - (color [1, 1, 1, 1])", "(0,1,2;3)"},
      {"(color [1, 2, 3, 4]) * (color [2, 2, 0, 1])", "(2,4,0;4)"},
      {"2 * color [1, 2, 3, 4]", "(2,4,6;8)"},
      {"(color [1, 2, 3, 4]) * 2", "(2,4,6;8)"},
      {"(color [1, 2, 3, 4]) / 2", "(0.5,1,1.5;2)"},
      {"(color [1, 2, 3, 4]) / (color [2, 4, 1, 8])", "(0.5,0.5,3;0.5)"},
      {"(color [1, 2, 3, 4]) / 0", "(1e+010,2e+010,3e+010;4e+010)"},
      {"(color [1, 2, 3, 4]) / (color [1, -1, 1, 1])", "(1,2e+010,3;4)"},
      {"(color [1, 2, 3, 4]) swizzle \"\"", "(1,2,3;4)"},
      {"(color [1, 2, 3, 4]) swizzle \"a\"", "(4,4,4;4)"},
      {"(color [1, 2, 3, 4]) swizzle \"rgb1\"", "(1,2,3;1)"},
      {"(color [1, 2, 3, 4]) swizzle \"bgr\"", "(3,2,1;1)"},
      {"(color [1, 2, 3, 4]) swizzle \"BGR\"", "(3,2,1;1)"},
      {"(color [1, 2, 3, 4]) swizzle \"x0wz\"", "(1,0,4;3)"},
      {"(color [1, 2, 3, 4]) swizzle \"q\"", "(1,1,1;1)"},
      {"(color [1, 2, 3, 4]) swizzle \"abgrr\"", "(4,3,2;1)"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(Text(c.expression), c.text) << c.expression;
    EXPECT_EQ(_lastError, EvalOK) << c.expression;
  }
  // Operands that are no colour: a number stands for all four components,
  // anything else for (1, 1, 1, 1).
  EXPECT_EQ(ColorRed(_state, GameValue(3.0f)).GetScalar(), 3.0f);
  EXPECT_EQ(ColorBlue(_state, GameValue("text")).GetScalar(), 1.0f);
  EXPECT_EQ(ColorAlpha(_state, GameValue()).GetScalar(), 1.0f);
  EXPECT_EQ(ColorGreen(_state, NilValue()).GetScalar(), 1.0f);
  // The empty operand counts as (1, 1, 1, 1), so multiplying by it leaves the other colour
  // unchanged.
  EXPECT_EQ(ColorMul(_state, GameValue(), GameValuePicExt(1, 2, 3, 4)).GetText(),
            RString("(1,2,3;4)"));
}

TEST_F(PictureScripts, ColourFromAWrongArrayIsAnError) {
  GameValue three = Eval("color [1, 2, 3]");
  EXPECT_EQ(_lastError, EvalDim);
  // An evaluated failure may come back without data or as a nil value, and both are accepted here.
  // The direct call below is held to the stricter form without data.
  EXPECT_TRUE(!three.GetData() || three.IsNil());

  GameValue withBool = Eval("color [1, 2, true, 4]");
  EXPECT_EQ(_lastError, EvalType);
  EXPECT_TRUE(!withBool.GetData() || withBool.IsNil());

  // The function itself, to see the counts the error carries.
  GameArrayType items;
  for (int i = 0; i < 3; ++i) items.Add(GameValue(float(i)));
  // Calling the function without Eval means opening a context by hand, and again reading the error
  // before that context ends.
  _state->BeginContext(&_vars);
  GameValue direct = ColorFromArray(_state, GameValue(items));
  EXPECT_FALSE(direct.GetData());
  EXPECT_EQ(_state->GetError(), EvalDim);
  _state->EndContext();
}

TEST_F(PictureScripts, PixelSamplesFromEdgeToEdge) {
  // Pixel (x, y) gets the blue byte (y * 3 + x) * 0x33, so the six pixels run from 0 to 5 * 0x33 =
  // 255 and the blue value alone tells which one was sampled.
  Picture picture(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) picture.Pixel(x, y) = 0xFF000000u | uint32_t(y * 3 + x) * 0x33;
  SetPicture("_pic", &picture);
  struct Case {
    const char *uv;
    int index; // blue byte / 0x33
  };
  // Coordinates from -1 to 1 span the first to the last pixel, and values outside are clamped. On
  // three columns u = -0.4 gives (-0.4 + 1) * 0.5 * 2 = 0.6, rounded to column 1; with v = 1 in
  // row 1 that is index 3 + 1 = 4. [-5, 7] clamps to column 0, row 1, which is index 3.
  const Case cases[] = {
      {"[-1, -1]", 0}, {"[1, 1]", 5},   {"[0, -1]", 1},   {"[1, -1]", 2},
      {"[-5, 7]", 3},  {"[0.1, 0]", 1}, {"[-0.4, 1]", 4}, {"[0.4, 1]", 4},
  };
  for (const Case &c : cases) {
    std::string expression = std::string("blue (_pic pixel ") + c.uv + ")";
    GameValue blue = Eval(expression.c_str());
    // The expected value multiplies by 1 / 255 rather than dividing by 255, because the floats are
    // compared exactly and the two can differ in the last bit.
    EXPECT_EQ(blue.GetScalar(), float(c.index * 0x33) * (1.0f / 255.0f)) << c.uv;
  }
  // v = 0 on two rows: (0 + 1) * 0.5 * 1 = 0.5 rounds to the even 0.
  EXPECT_EQ(Eval("blue (_pic pixel [-1, 0])").GetScalar(), 0.0f);
  EXPECT_EQ(Eval("alpha (_pic pixel [-1, 0])").GetScalar(), 1.0f);

  Eval("_pic pixel [1]");
  EXPECT_EQ(_lastError, EvalDim);
  Eval("_pic pixel [1, \"a\"]");
  EXPECT_EQ(_lastError, EvalType);
}

TEST_F(PictureScripts, PixelReadsThroughPaletteAndMaximumColour) {
  Picture indexed(2, 1);
  // Swaps the direct pixels for palette indices, so that sampling has to go through the palette.
  indexed.FreePixels();
  indexed.CreateIndices();
  indexed.Indices()[1] = 7;
  indexed.Palette()[7] = 0xFF00FF00u;
  // A count of 8 makes entry 7, the one used here, the last valid entry.
  indexed.SetPaletteCount(8);
  indexed.SetMaximumColour(0x80FFFFFFu);
  SetPicture("_pic", &indexed);
  GameValue c = Eval("_pic pixel [1, 0]");
  // The type must be certain before the static_cast below, so a mismatch ends the test here.
  ASSERT_EQ(c.GetType(), GameColor);
  ColorP value = static_cast<GameDataColor *>(c.GetData())->_value;
  EXPECT_EQ(value.g, 1.0f);
  EXPECT_EQ(value.r, 0.0f);
  // 255 * 0x80 / 255 = 128.
  EXPECT_EQ(value.a, 128.0f * (1.0f / 255.0f));

  // Byte * maximum / 255, truncated: 200 * 100 / 255 = 78.
  Picture scaled(1, 1);
  scaled.SetMaximumColour(0xFF64FFFFu);
  ColorP read = ReadPictureColor(scaled, 0xFFC80000u);
  EXPECT_EQ(read.r, 78.0f * (1.0f / 255.0f));
}

TEST_F(PictureScripts, AverageColourAndPicturesWithoutData) {
  Picture picture(2, 2);
  // The average is set by hand and the pixels are left alone, so the results below show that the
  // stored colour is returned.
  picture.SetAverageColour(0xFF336699u);
  SetPicture("_pic", &picture);
  EXPECT_EQ(Eval("red averageColor _pic").GetScalar(), float(0x33) * (1.0f / 255.0f));
  EXPECT_EQ(Eval("blue averageColor _pic").GetScalar(), float(0x99) * (1.0f / 255.0f));

  // A value without a picture yields an empty result and no script error, as the check of
  // _lastError below confirms.
  SetPicture("_none", nullptr);
  GameValue none = Eval("averageColor _none");
  EXPECT_TRUE(!none.GetData() || none.IsNil());
  GameValue noPixel = Eval("_none pixel [0, 0]");
  EXPECT_TRUE(!noPixel.GetData() || noPixel.IsNil());
  EXPECT_EQ(_lastError, EvalOK);

  // A picture with no pixel data has nothing to sample.
  Picture empty;
  SetPicture("_empty", &empty);
  GameValue fromEmpty = Eval("_empty pixel [0, 0]");
  EXPECT_TRUE(!fromEmpty.GetData() || fromEmpty.IsNil());
}

TEST_F(PictureScripts, PictureValuesCompareByPictureAndRefuseSaving) {
  // Both pictures have the same size and therefore the same text, so the inequality below can come
  // only from their being different objects.
  Picture a(4, 2), b(4, 2);
  GameValue first(new GameDataPicture(&a));
  GameValue same(new GameDataPicture(&a));
  GameValue other(new GameDataPicture(&b));
  EXPECT_TRUE(first.IsEqualTo(same));
  EXPECT_FALSE(first.IsEqualTo(other));
  EXPECT_EQ(first.GetText(), RString("4x2"));
  GameValue copy;
  copy.Duplicate(first);
  EXPECT_EQ(static_cast<GameDataPicture *>(copy.GetData())->_picture, &a);
  EXPECT_STREQ(first.GetData()->GetTypeName(), "picture");

  GameValue c1 = GameValuePicExt(1, 0.5f, 0, 1);
  GameValue c2 = GameValuePicExt(1, 0.5f, 0, 1);
  // Differs from the other two in alpha alone, which shows that alpha takes part in the
  // comparison.
  GameValue c3 = GameValuePicExt(1, 0.5f, 0, 0.5f);
  EXPECT_TRUE(c1.IsEqualTo(c2));
  EXPECT_FALSE(c1.IsEqualTo(c3));
  EXPECT_STREQ(c1.GetData()->GetTypeName(), "color");

  testsupport::DebugCapture capture;
  // Variables holding pictures or colours cannot be saved.
  for (const GameValue &value : {c1, first}) {
    // Without clearing, the messages of the first value would satisfy the checks for the second.
    capture.Clear();
    ParamArchiveSave ar(1);
    GameVariable var("shade", value, false);
    EXPECT_EQ(var.Serialize(ar), -1);
    EXPECT_TRUE(capture.Has("img/Picture/picture(186) : Specialization needed."));
    EXPECT_TRUE(capture.Has("Error loading/saving variable shade"));
  }
}

} // namespace
