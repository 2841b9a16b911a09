#pragma once
// The texture converter's own script types: PICTURE (a picture the value
// refers to without owning it) and COLOR (four floats: red, green, blue,
// alpha), with the functions "red", "green", "blue", "alpha", "color",
// "averageColor" and the operators "pixel", "+", "-", "*", "/" and
// "swizzle". They join the global evaluator while the texture hints load.

#include <cstdint>

#include "El/Evaluator/gameState.hpp"

namespace zolvatex {

class Picture;

struct ColorP {
  float r = 0, g = 0, b = 0, a = 0;
};

// The two type records, PICTURE first; records for the run.
extern GameTypeType GPictureScriptTypeRecords[2];
extern const GameType GamePicture;
extern const GameType GameColor;

// Where saving a picture or colour value is refused.
constexpr const char *PictureSaveFile = "img/Picture/picture";
constexpr int PictureSaveLine = 186;
constexpr const char *PictureSaveMessage = "Specialization needed.";

class GameDataPicture : public GameData {
public:
  Picture *_picture = nullptr; // not owned; copies share it

  GameDataPicture() = default;
  explicit GameDataPicture(Picture *picture) : _picture(picture) {}
  GameType GetType() const override { return GamePicture; }
  GameData *Clone() const override { return new GameDataPicture(_picture); }
  // "%dx%d" (width, height), "<NULL-picture>" without a picture.
  RString GetText() const override;
  bool IsEqualTo(const GameData *data) const override;
  const char *GetTypeName() const override { return "picture"; }
  // Saving is refused: the check line, then -1.
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

class GameDataColor : public GameData {
public:
  ColorP _value;

  GameDataColor() = default;
  explicit GameDataColor(const ColorP &value) : _value(value) {}
  GameType GetType() const override { return GameColor; }
  GameData *Clone() const override { return new GameDataColor(_value); }
  // "(%g,%g,%g;%g)" with red, green, blue, alpha.
  RString GetText() const override;
  bool IsEqualTo(const GameData *data) const override;
  const char *GetTypeName() const override { return "color"; }
  [[nodiscard]] LSError Serialize(ParamArchive &ar) override;
};

// A script value holding a new colour made of four floats.
class GameValuePicExt : public GameValue {
public:
  GameValuePicExt(float r, float g, float b, float a);
};

// Colour operand: a colour gives its components, a number s gives
// (s, s, s, s), anything else (no data, nil) gives (1, 1, 1, 1).
ColorP ColorOperand(const GameValue &value);
// Picture operand: a picture value that is not nil gives its picture (maybe
// null); anything else gives none.
Picture *PictureOperand(const GameValue &value);
// An ARGB value of a picture as a colour: each byte scaled by the same
// channel of the picture's maximum colour (integer, truncated), then * 1/255.
ColorP ReadPictureColor(const Picture &picture, uint32_t argb);

// The implementations, by their script names.
GameValue ColorRed(GameState *state, const GameValue &color);
GameValue ColorGreen(GameState *state, const GameValue &color);
GameValue ColorBlue(GameState *state, const GameValue &color);
GameValue ColorAlpha(GameState *state, const GameValue &color);
GameValue ColorFromArray(GameState *state, const GameValue &array);
GameValue PictureAverageColor(GameState *state, const GameValue &picture);
GameValue PicturePixel(GameState *state, const GameValue &picture, const GameValue &uv);
GameValue ColorAdd(GameState *state, const GameValue &a, const GameValue &b);
GameValue ColorSub(GameState *state, const GameValue &a, const GameValue &b);
GameValue ColorMul(GameState *state, const GameValue &a, const GameValue &b);
GameValue ColorDiv(GameState *state, const GameValue &a, const GameValue &b);
GameValue ColorSwizzle(GameState *state, const GameValue &color, const GameValue &text);

// Adds the two types, six functions and nine operators to an evaluator (once:
// an evaluator that already knows PICTURE is left as it is).
void RegisterPictureScriptTypes(GameState &state);
// The same for the global evaluator; called by the hints loading just
// before the hint list is read.
void RegisterPictureScriptTypes();

} // namespace zolvatex
