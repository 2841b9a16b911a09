/*
 * Reduces the faces of a named selection to plates, each with a centre, a normal and a size, and
 * draws a text on them through the scene. A PlateBuffer is filled level by level with InitLevel
 * and emptied with DeinitLevel; Draw uses what the level holds at that moment, so an unfilled
 * level draws nothing. SquadTitleDefs keeps its own plates, colour and font, which Init resets,
 * and shares the drawing helper.
 */
#include "lib/Entities/plateBuffer.hpp"

#include <cmath>

#include "lib/Engine/engine.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/shape.hpp"

namespace {

// The face must have at least one vertex, since the centre divides by their number; InitLevel
// checks this. With fewer than three, the normal and size keep their defaults.
PlateInfo MakePlate(const Shape &level, FaceView face) {
  PlateInfo plate;
  Vector3P sum(0, 0, 0);
  for (int i = 0; i < face.N(); ++i) sum += level.Pos(face.GetVertex(i));
  plate.center = sum * (1.0f / float(face.N()));
  if (face.N() < 3) return plate;
  const Vector3P &a = level.Pos(face.GetVertex(0));
  const Vector3P &b = level.Pos(face.GetVertex(1));
  const Vector3P &c = level.Pos(face.GetVertex(2));
  Vector3P m = (c - a).CrossProduct(b - a);
  const float size2 = m.SquareSize();
  // A triangle without area has no direction. Leaving here avoids a division by zero below.
  if (size2 <= 1.1754944e-38f) return plate;
  const float size = std::sqrt(size2);
  plate.normal = m * (1.0f / size);
  // The cross product's length is an area, so its root is a length: a square of side 2 gives 4,
  // then 2, and a plate size of 0.8.
  plate.size = 0.4f * std::sqrt(size);
  return plate;
}

} // namespace

PlateBuffer::PlateBuffer(const LODShape *model, const ParamEntry &cls, const FontID &font) : _font(font) {
  if (ParamEntryPtr name = cls.FindEntry("name")) _selectionName = name->GetValue();
  if (ParamEntryPtr color = cls.FindEntry("color"); color && color->IsArray()) _color = GetPackedColor(*color);
  else _color = PackedColor(0xffffffffu);
  _levels.Resize(model ? model->NLevels() : 0);
}

void PlateBuffer::InitLevel(const LODShape *model, int level) {
  // This and the other early returns leave the level's old plates as they were; they are cleared
  // only once the selection is found.
  if (!model || level < 0 || level >= _levels.Size() || level >= model->NLevels()) return;
  ShapeUsedLock lock(model, level);
  if (!lock) return;
  const Shape &shape = *lock.GetShape();
  const int selection = shape.FindNamedSel(_selectionName.Data() ? _selectionName.Data() : "");
  if (selection < 0) return;
  const WeightedSelection &faces = shape.NamedSel(selection).Faces();
  AutoArray<PlateInfo> &plates = _levels[level];
  plates.Clear();
  // The selection lists faces by their ordinal in storage order.
  int ordinal = 0;
  // The offset steps through storage while the ordinal counts faces. It must advance for skipped
  // faces too, or later ones would match the wrong selection entries.
  for (int offset = shape.Faces().Begin(); offset < shape.Faces().End(); offset = shape.Faces().Next(offset), ++ordinal) {
    bool selected = false;
    for (int i = 0; i < faces.Size() && !selected; ++i) selected = faces[i] == ordinal;
    FaceView face = shape.Face(offset);
    bool valid = face.N() > 0;
    // Every vertex index is checked against the level before MakePlate reads positions with it.
    for (int i = 0; i < face.N() && valid; ++i) valid = face.GetVertex(i) < shape.NVertex();
    if (selected && valid) plates.Add(MakePlate(shape, face));
  }
  plates.Realloc(plates.Size());
}

void PlateBuffer::DeinitLevel(int level) {
  if (level >= 0 && level < _levels.Size()) _levels[level].Clear();
}

const AutoArray<PlateInfo> &PlateBuffer::GetPlates(int level) const {
  // One shared empty array, so the returned reference is valid for a level out of range too.
  static const AutoArray<PlateInfo> none;
  return level >= 0 && level < _levels.Size() ? _levels[level] : none;
}

namespace {

void DrawPlateTexts(const AutoArray<PlateInfo> &plates, const Matrix4P &frame, PackedColor color, const FontID &font,
                    const char *text) {
  if (!GScene || !text || !*text) return;
  for (const PlateInfo &plate : plates)
    GScene->DrawPlateText(frame, plate.center, plate.normal, plate.size, color, font, text);
}

} // namespace

void PlateBuffer::Draw(int level, const Matrix4P &frame, const char *text) const {
  DrawPlateTexts(GetPlates(level), frame, _color, _font, text);
}

// ---- squad titles ----

SquadTitleDefs::SquadTitleDefs() = default;
SquadTitleDefs::~SquadTitleDefs() = default;

Font *SquadTitleDefs::GetFont() const { return _font; }

void SquadTitleDefs::Init(const LODShape *model, const ParamEntry &cls, const char *fontName) {
  // Clearing before resizing drops the plates of an earlier Init.
  _levels.Clear();
  _levels.Resize(model ? model->NLevels() : 0);
  const FontID font = GetFontID(fontName ? fontName : "");
  _fontId = font;
  // Without an engine or a font name the reference is empty, and GetFont returns null. Drawing
  // goes by _fontId instead.
  _font = GEngine && !font.name.IsEmpty() ? GEngine->LoadFont(font.name, font.languageId) : Ref<Font>();
  ParamEntryPtr color = cls.FindEntry("color");
  if (!color || !TryGetPackedColor(_color, *color)) _color = PackedColor(0xFFFFFFFFu);
  ParamEntryPtr name = cls >> "name";
  _name = name && !name->IsError() ? name->GetValue() : RString();
}

const AutoArray<PlateInfo> &SquadTitleDefs::GetPlates(int level) const {
  static const AutoArray<PlateInfo> none;
  return level >= 0 && level < _levels.Size() ? _levels[level] : none;
}

void SquadTitleDefs::Draw(int level, const Matrix4P &frame, const char *text) const {
  DrawPlateTexts(GetPlates(level), frame, _color, _fontId, text);
}
