/*
 * Gives the script evaluator picture and colour values and the commands that work on them.
 * Registration ties script names to the functions here, which take their operands apart through
 * two shared helpers, compute on four plain floats and return a new colour value. Colours read
 * from a picture, averaged or from one pixel, go through the same scaling by that picture's
 * maximum colour. Picture values only point at their picture, so it has to outlive every script
 * value that refers to it. Unusable operands give an empty value, and some also set an error on
 * the evaluator.
 */
#include "img/zolvatex/pictureScriptTypes.hpp"

#include <cmath>
#include <cstring>

#include "El/Evaluator/coreCommands.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "img/zolvatex/picture.hpp"

namespace zolvatex {

namespace {

// Neither factory reads the archive: a new picture value starts with a null picture, a new colour
// as (0, 0, 0, 0).
GameData *CreatePicture(ParamArchive *) { return new GameDataPicture; }
GameData *CreateColor(ParamArchive *) { return new GameDataColor; }

// Every divisor below this, zero and negative ones included, is replaced by it before a colour is
// divided.
constexpr float DivisorFloor = 1e-10f;

GameValue ColorValue(const ColorP &c) { return GameValuePicExt(c.r, c.g, c.b, c.a); }

// One output component of a swizzle from one character.
float SwizzleComponent(const ColorP &c, char ch) {
  // Upper and lower case select alike. The default covers '1' as well as any unknown character, so
  // a mistyped letter yields 1 and no error.
  switch (AsciiLower(ch)) {
  case 'r':
  case 'x': return c.r;
  case 'g':
  case 'y': return c.g;
  case 'b':
  case 'z': return c.b;
  case 'a':
  case 'w': return c.a;
  case '0': return 0;
  default: return 1;
  }
}

// A pixel coordinate from -1 .. 1: computed in double, rounded to the
// nearest integer (halves to even) in single precision, clamped to the side.
int32_t PixelCoordinate(float t, int32_t size) {
  // With size 5, t = 0 gives 1 * 0.5 * 4 = 2, the middle pixel. Halves go to the even neighbour: t
  // = 0 gives 0.5 and so 0 for size 2, but 1.5 and so 2 for size 4.
  double position = (double(t) + 1) * 0.5 * double(size - 1);
  float rounded = std::nearbyint(float(position));
  if (!(rounded > 0)) return 0; // NaN too
  // Both range checks come before the cast, because converting NaN, infinity or a float beyond the
  // integer range to int32_t is undefined.
  if (rounded >= float(size - 1)) return size - 1;
  return int32_t(rounded);
}

// Whether the elements of an array are all numbers; reports the first that
// is not.
bool AllScalars(GameState *state, const GameArrayType &items) {
  for (const GameValue &item : items) {
    if (item.GetType() != GameScalar) {
      state->TypeError(GameScalar, item.GetType());
      return false;
    }
  }
  return true;
}

} // namespace

// The two type constants and the registration pick these records by index, so reordering them
// would swap the types.
GameTypeType GPictureScriptTypeRecords[2] = {
    {"PICTURE", CreatePicture, "Picture", "Picture", "Picture.", "Picture"},
    {"COLOR", CreateColor, "Color", "Color", "Color.", "Picture"},
};
// Constant initialisation makes both types usable from constructors of static objects in other
// sources, whatever order those run in.
constinit const GameType GamePicture{&GPictureScriptTypeRecords[0]};
constinit const GameType GameColor{&GPictureScriptTypeRecords[1]};

// ---- values --------------------------------------------------------------------

RString GameDataPicture::GetText() const {
  if (!_picture) return RString("<NULL-picture>");
  char buffer[64];
  CrtFormat(buffer, sizeof buffer, "%dx%d", int(_picture->Width()), int(_picture->Height()));
  return RString(buffer);
}

// Compares identity, not content: two pictures with equal pixels differ, two null ones are equal.
// The cast is unchecked, so the caller must pass picture data.
bool GameDataPicture::IsEqualTo(const GameData *data) const {
  return _picture == static_cast<const GameDataPicture *>(data)->_picture;
}

LSError GameDataPicture::Serialize(ParamArchive &) {
  FailedCheck(PictureSaveFile, PictureSaveLine, PictureSaveMessage);
  return LSError(-1);
}

RString GameDataColor::GetText() const {
  char buffer[160];
  CrtFormat(buffer, sizeof buffer, "(%g,%g,%g;%g)", double(_value.r), double(_value.g),
            double(_value.b), double(_value.a));
  return RString(buffer);
}

// Exact float comparison without tolerance; a colour with a NaN component is not even equal to
// itself.
bool GameDataColor::IsEqualTo(const GameData *data) const {
  const ColorP &o = static_cast<const GameDataColor *>(data)->_value;
  return _value.r == o.r && _value.g == o.g && _value.b == o.b && _value.a == o.a;
}

LSError GameDataColor::Serialize(ParamArchive &) {
  FailedCheck(PictureSaveFile, PictureSaveLine, PictureSaveMessage);
  return LSError(-1);
}

GameValuePicExt::GameValuePicExt(float r, float g, float b, float a)
    : GameValue(new GameDataColor(ColorP{r, g, b, a})) {}

// ---- operands ------------------------------------------------------------------

ColorP ColorOperand(const GameValue &value) {
  GameData *data = value.GetData();
  if (data && !data->IsNil()) {
    if (data->GetType() == GameColor) return static_cast<GameDataColor *>(data)->_value;
    if (data->GetType() == GameScalar) {
      float s = data->GetScalar();
      return ColorP{s, s, s, s};
    }
  }
  return ColorP{1, 1, 1, 1};
}

Picture *PictureOperand(const GameValue &value) {
  GameData *data = value.GetData();
  // The type is tested before the cast below. Callers must still check for null, since a valid
  // picture value may hold no picture.
  if (!data || data->IsNil() || data->GetType() != GamePicture) return nullptr;
  return static_cast<GameDataPicture *>(data)->_picture;
}

ColorP ReadPictureColor(const Picture &picture, uint32_t argb) {
  uint32_t maximum = picture.MaximumColour();
  uint32_t scaled = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t byte = (argb >> shift) & 0xFF;
    uint32_t limit = (maximum >> shift) & 0xFF;
    // A byte of 200 under a limit of 128 gives 200 * 128 / 255 = 100. The quotient never exceeds
    // the limit, so it stays within its own byte and cannot spill into the next channel.
    scaled |= (byte * limit / 255) << shift;
  }
  const float unit = 1.0f / 255.0f;
  return ColorP{float((scaled >> 16) & 0xFF) * unit, float((scaled >> 8) & 0xFF) * unit,
                float(scaled & 0xFF) * unit, float((scaled >> 24) & 0xFF) * unit};
}

// ---- functions -----------------------------------------------------------------

GameValue ColorRed(GameState *, const GameValue &color) { return GameValue(ColorOperand(color).r); }
GameValue ColorGreen(GameState *, const GameValue &color) { return GameValue(ColorOperand(color).g); }
GameValue ColorBlue(GameState *, const GameValue &color) { return GameValue(ColorOperand(color).b); }
GameValue ColorAlpha(GameState *, const GameValue &color) { return GameValue(ColorOperand(color).a); }

// Needs exactly four numbers, in the order red, green, blue, alpha. They are taken as they are,
// without clamping to 0 .. 1.
GameValue ColorFromArray(GameState *state, const GameValue &array) {
  const GameArrayType &items = array.GetArray();
  if (items.Size() != 4) {
    state->SetError(EvalDim, items.Size(), 4);
    return GameValue();
  }
  if (!AllScalars(state, items)) return GameValue();
  return GameValuePicExt(items[0].GetScalar(), items[1].GetScalar(), items[2].GetScalar(),
                         items[3].GetScalar());
}

GameValue PictureAverageColor(GameState *, const GameValue &picture) {
  Picture *p = PictureOperand(picture);
  // No picture gives an empty value and sets no error, unlike a wrong array in the functions that
  // take one.
  if (!p) return GameValue();
  return ColorValue(ReadPictureColor(*p, p->AverageColourValue()));
}

GameValue PicturePixel(GameState *state, const GameValue &picture, const GameValue &uv) {
  Picture *p = PictureOperand(picture);
  if (!p) return GameValue();
  const GameArrayType &items = uv.GetArray();
  if (items.Size() != 2) {
    state->SetError(EvalDim, items.Size(), 2);
    return GameValue();
  }
  if (!AllScalars(state, items)) return GameValue();
  // A picture without any pixel data has no pixel to read.
  bool indexed = p->HasIndices();
  // Must come before the coordinates are computed: the clamp to size - 1 is a valid index only for
  // sides of at least 1.
  if (p->Width() <= 0 || p->Height() <= 0 || (!indexed && !p->HasPixels())) return GameValue();
  int32_t x = PixelCoordinate(items[0].GetScalar(), p->Width());
  int32_t y = PixelCoordinate(items[1].GetScalar(), p->Height());
  // Rows follow each other without gaps: in a picture 5 wide, x = 2, y = 1 is entry 7. Widening to
  // size_t before multiplying keeps large pictures from overflowing int32_t. An indexed picture
  // takes its colour from the palette entry.
  uint32_t argb = indexed ? p->Palette()[p->Indices()[size_t(y) * size_t(p->Width()) + size_t(x)]]
                          : p->Pixel(x, y);
  return ColorValue(ReadPictureColor(*p, argb));
}

// Alpha is added like the other channels and nothing is clamped, so sums may exceed 1 and
// differences may be negative.
GameValue ColorAdd(GameState *, const GameValue &a, const GameValue &b) {
  ColorP x = ColorOperand(a), y = ColorOperand(b);
  return GameValuePicExt(x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a);
}

GameValue ColorSub(GameState *, const GameValue &a, const GameValue &b) {
  ColorP x = ColorOperand(a), y = ColorOperand(b);
  return GameValuePicExt(x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a);
}

// A number operand scales alpha too: (0.5, 0.25, 0, 1) * 2 gives (1, 0.5, 0, 2).
GameValue ColorMul(GameState *, const GameValue &a, const GameValue &b) {
  ColorP x = ColorOperand(a), y = ColorOperand(b);
  return GameValuePicExt(x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a);
}

GameValue ColorDiv(GameState *, const GameValue &a, const GameValue &b) {
  ColorP x = ColorOperand(a), y = ColorOperand(b);
  // Dividing 1 by 0 therefore gives about 1e10 instead of infinity. A NaN divisor fails the
  // comparison and passes through.
  auto divisor = [](float d) { return d < DivisorFloor ? DivisorFloor : d; };
  return GameValuePicExt(x.r / divisor(y.r), x.g / divisor(y.g), x.b / divisor(y.b),
                         x.a / divisor(y.a));
}

GameValue ColorSwizzle(GameState *, const GameValue &color, const GameValue &text) {
  ColorP c = ColorOperand(color);
  // The local string has to stay alive while the raw pointer below walks its characters.
  RString pattern = text.GetString();
  const char *s = pattern.Data();
  if (!s || !*s) return ColorValue(c);
  float out[4];
  size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    out[i] = SwizzleComponent(c, s[pos]);
    // The position stops on the last character, which then fills the remaining components: "rg"
    // gives (r, g, g, g) and "x" gives (r, r, r, r). Characters after the fourth are ignored.
    if (s[pos + 1]) ++pos;
  }
  return GameValuePicExt(out[0], out[1], out[2], out[3]);
}

// ---- registration --------------------------------------------------------------

void RegisterPictureScriptTypes(GameState &state) {
  // Only PICTURE is looked up, and it stands for the whole set, so types, functions and operators
  // have to be added together.
  if (state.FindType("PICTURE")) return;
  state.NewType(&GPictureScriptTypeRecords[0]);
  state.NewType(&GPictureScriptTypeRecords[1]);

  struct Unary {
    const char *name;
    UnaryFunction function;
    const GameType &operand, &result;
  };
  const Unary functions[] = {
      {"red", ColorRed, GameColor, GameScalar},
      {"green", ColorGreen, GameColor, GameScalar},
      {"blue", ColorBlue, GameColor, GameScalar},
      {"alpha", ColorAlpha, GameColor, GameScalar},
      {"color", ColorFromArray, GameArray, GameColor},
      {"averageColor", PictureAverageColor, GamePicture, GameColor},
  };
  for (const Unary &f : functions) {
    state.NewFunction(
        MakeUnaryCommandRow(f.result, f.name, f.function, f.operand, "", "", "", "", "", "", ""));
  }

  struct Binary {
    const char *name;
    BinaryFunction function;
    const GameType &left, &right, &result;
    int32_t priority;
  };
  // A number may stand on either side of "*" but only to the right of "/"; "+" and "-" list
  // colours only. One function serves all rows of an operator because the colour operand helper
  // spreads a number over the four channels.
  const Binary operators[] = {
      {"pixel", PicturePixel, GamePicture, GameArray, GameColor, 9},
      {"+", ColorAdd, GameColor, GameColor, GameColor, 6},
      {"-", ColorSub, GameColor, GameColor, GameColor, 6},
      {"*", ColorMul, GameColor, GameColor, GameColor, 7},
      {"*", ColorMul, GameScalar, GameColor, GameColor, 7},
      {"*", ColorMul, GameColor, GameScalar, GameColor, 7},
      {"/", ColorDiv, GameColor, GameScalar, GameColor, 7},
      {"/", ColorDiv, GameColor, GameColor, GameColor, 7},
      {"swizzle", ColorSwizzle, GameColor, GameString, GameColor, 9},
  };
  for (const Binary &o : operators) {
    state.NewOperator(MakeBinaryCommandRow(o.result, o.name, o.priority, o.function, o.left,
                                           o.right, "", "", "", "", "", "", "", ""));
  }
}

void RegisterPictureScriptTypes() { RegisterPictureScriptTypes(GlobalGameState()); }

} // namespace zolvatex
