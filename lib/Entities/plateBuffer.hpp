#pragma once
// Number plates of a model (house numbers, licence plates): the faces of one
// selection of each loaded level, where the owner's text is drawn in a font
// and colour taken from a configuration class.
#include "El/Math/color.hpp"
#include "El/Math/math3dP.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Engine/paramFileExt.hpp"

class LODShape;
class Font;

// One plate face: its centre and unit normal in model space and the height
// of the text on it (0, with a zero normal, for a face of no area).
struct PlateInfo {
  Vector3P center{0, 0, 0};
  Vector3P normal{0, 0, 0};
  float size = 0;
};

class PlateBuffer : public RefCount {
public:
  // The selection "name" and the colour "color" of the class; one empty
  // plate list per level of the model.
  PlateBuffer(const LODShape *model, const ParamEntry &cls, const FontID &font);

  // The plates of a loaded level: the faces of the selection in storage
  // order; a level without the selection keeps its list.
  void InitLevel(const LODShape *model, int level);
  void DeinitLevel(int level);
  // Draws the text on every plate of the level through the scene, at the
  // object's frame; nothing without a scene or a text.
  void Draw(int level, const Matrix4P &frame, const char *text) const;

  int NLevels() const { return _levels.Size(); }
  // The plates of a level; an empty list outside the levels.
  const AutoArray<PlateInfo> &GetPlates(int level) const;
  const RString &GetSelectionName() const { return _selectionName; }
  PackedColor GetColor() const { return _color; }
  const FontID &GetFont() const { return _font; }

private:
  AutoArray<AutoArray<PlateInfo>> _levels;
  RString _selectionName;
  PackedColor _color;
  FontID _font;
};

// The squad titles of a type's model: one plate list per level (filled by
// the types that draw the titles), the font, the colour and the selection
// name of the configuration class.
class SquadTitleDefs {
public:
  SquadTitleDefs();
  ~SquadTitleDefs();
  // Releases the levels and makes one empty list per level of the model;
  // loads the font; the colour is the packed "color" (opaque white when it
  // is not 3 or 4 numbers) and the name "name".
  void Init(const LODShape *model, const ParamEntry &cls, const char *fontName);

  int NLevels() const { return _levels.Size(); }
  AutoArray<PlateInfo> &GetLevel(int level) { return _levels[level]; }
  // The plates of a level; an empty list outside the levels.
  const AutoArray<PlateInfo> &GetPlates(int level) const;
  // Draws the text on every plate of the level through the scene, at the
  // object's frame; nothing without a scene or a text.
  void Draw(int level, const Matrix4P &frame, const char *text) const;
  Font *GetFont() const;
  PackedColor GetColor() const { return _color; }
  const RString &GetName() const { return _name; }

private:
  AutoArray<AutoArray<PlateInfo>> _levels;
  Ref<Font> _font;
  PackedColor _color;
  RString _name;
  FontID _fontId;
};
