#pragma once
// Drawing helpers shared by the 2D controls: pixel sizes of the engine's 2D
// area, rectangles in pixels (each value rounded to the nearest integer,
// ties to even), one-colour quads, one-pixel lines and outlines, pulsing
// colours, texture readiness, and the colour, value and sound keys of
// resource classes.
#include <cmath>
#include <cstdint>

#include "El/Math/color.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Ui/uiControls.hpp"

inline float ControlWidth2D() { return GEngine ? float(GEngine->Width2D()) : 0.0f; }
inline float ControlHeight2D() { return GEngine ? float(GEngine->Height2D()) : 0.0f; }
inline float ControlRound(float v) { return float(RoundToInt(v)); }

// A plain or array entry of the class (not a class); null for none.
inline ParamEntryPtr ControlValueEntry(const ParamEntry &cls, const char *name) {
  ParamEntryPtr entry = cls.FindEntry(name);
  return entry && !entry->IsClass() ? entry : ParamEntryPtr();
}
// A class entry of the class; null for none or for a value.
inline ParamEntryPtr ControlClassEntry(const ParamEntry &cls, const char *name) {
  ParamEntryPtr entry = cls.FindEntry(name);
  return entry && entry->IsClass() ? entry : ParamEntryPtr();
}
// The colour array of the key; a missing or malformed key leaves the colour.
inline void ControlReadColor(const ParamEntry &cls, const char *name, PackedColor &color) {
  if (ParamEntryPtr entry = ControlValueEntry(cls, name); entry && entry->IsArray()) (void)TryGetPackedColor(color, *entry);
}
// The number of the key; the fallback for a missing key or an array.
inline float ControlReadFloat(const ParamEntry &cls, const char *name, float fallback = 0) {
  ParamEntryPtr entry = ControlValueEntry(cls, name);
  return entry && !entry->IsArray() ? entry->GetFloat() : fallback;
}
// The text of the key; empty for a missing key or an array.
inline RString ControlReadText(const ParamEntry &cls, const char *name) {
  ParamEntryPtr entry = ControlValueEntry(cls, name);
  return entry && !entry->IsArray() ? entry->GetValue() : RString();
}

// The sound array of the key; a missing or malformed key leaves the sound.
inline void ControlReadSound(const ParamEntry &cls, const char *name, SoundPars &pars) {
  if (ParamEntryPtr entry = ControlValueEntry(cls, name); entry && entry->IsArray()) (void)LoadSoundPars(pars, *entry);
}

// The pulse of a blinking colour: 0.5 - 0.5 cos(0.001 t speed), t the
// interface milliseconds from start to now (the difference wraps with the
// 32-bit clock).
inline float ControlPulseFactor(int32_t now, int32_t start, float speed) {
  const uint32_t t = uint32_t(now) - uint32_t(start);
  return 0.5f - 0.5f * std::cos(float(t) * 0.001f * speed);
}
// a * f + b * (1 - f) per channel: b at the pulse's start, a half a cycle
// later.
inline PackedColor ControlBlendColor(PackedColor a, PackedColor b, float f) {
  return PackedColor(UnpackColor(a) * f + UnpackColor(b) * (1 - f));
}

// A texture counts as loaded when it is absent, or when it is ready and the
// bank gives its top mipmap level (asked with the priority).
inline bool ControlTextureLoaded(Texture *texture, int priority = 200) {
  if (!texture) return true;
  if (!texture->IsReady()) return false;
  AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
  return !bank || bank->UseMipmap(texture, 0, 0, priority).levelInUse == 0;
}

// A rectangle in UI units as pixels of the 2D area.
inline Rect2D ControlPixelRect(float x, float y, float w, float h) {
  const float W = ControlWidth2D(), H = ControlHeight2D();
  return Rect2D(ControlRound(W * x), ControlRound(H * y), ControlRound(W * w), ControlRound(H * h));
}
// The control's rectangle in pixels (its scale applied to the size).
inline Rect2D ControlPixelRect(const Control &control) {
  const Control::Rect &at = control.GetPosition();
  const float scale = control.GetScale();
  return ControlPixelRect(at.x, at.y, at.w * scale, at.h * scale);
}

// A quad in one colour over a pixel rectangle, textured or not, clipped
// to the clip rectangle (or to itself).
inline void ControlQuad(UIViewport *viewport, const Rect2D &rect, const Rect2D &clip, PackedColor color,
                        Texture *texture = nullptr) {
  MipInfo mip;
  mip.texture = texture;
  const uint32_t c = color.Value();
  viewport->DrawPicture(rect, clip, mip, Word4(c, c, c, c));
}
inline void ControlQuad(UIViewport *viewport, const Rect2D &rect, PackedColor color, Texture *texture = nullptr) {
  ControlQuad(viewport, rect, rect, color, texture);
}
inline void ControlLine(UIViewport *viewport, float x0, float y0, float x1, float y1, PackedColor color) {
  viewport->DrawLine(Point2DFloat(x0, y0), Point2DFloat(x1, y1), color, color, 1);
}
// The one-pixel outline of a pixel rectangle: left edge up, top edge right,
// bottom edge right, right edge up.
inline void ControlOutline(UIViewport *viewport, float x, float y, float w, float h, PackedColor color) {
  ControlLine(viewport, x, y + h - 1, x, y, color);
  ControlLine(viewport, x, y, x + w - 1, y, color);
  ControlLine(viewport, x, y + h - 1, x + w, y + h - 1, color);
  ControlLine(viewport, x + w - 1, y + h - 1, x + w - 1, y, color);
}

// A one-colour line added to the lines a routine gathers before drawing.
inline void ControlAddLine(UIFrameLines &lines, float x0, float y0, float x1, float y1, PackedColor color) {
  UIFrameLine line;
  line.from = Point2DFloat(x0, y0), line.to = Point2DFloat(x1, y1);
  line.c0 = line.c1 = color;
  lines.Add(line);
}
// The one-pixel outline of a pixel rectangle added to gathered lines: the
// top, right, bottom and left edges.
inline void ControlAddOutline(UIFrameLines &lines, const Rect2D &rect, PackedColor color) {
  const float r = rect.x + rect.w - 1, b = rect.y + rect.h - 1;
  ControlAddLine(lines, rect.x, rect.y, r, rect.y, color);
  ControlAddLine(lines, r, rect.y, r, b, color);
  ControlAddLine(lines, r, b, rect.x, b, color);
  ControlAddLine(lines, rect.x, b, rect.x, rect.y, color);
}

// The member as an integer through the reporting lookup: a missing entry is
// reported and reads 0.
inline int32_t ControlReportedInt(const ParamEntry &cls, const char *name) {
  ParamEntryPtr entry = cls >> name;
  if (!entry || entry->IsClass() || entry->IsArray()) return 0;
  return entry->GetInt();
}

// The font the key names ("CfgFonts"), loaded by the engine; null without
// the key or an engine.
inline Ref<Font> ControlLoadFont(const ParamEntry &cls, const char *name) {
  ParamEntryPtr font = ControlValueEntry(cls, name);
  if (!font || font->IsArray() || !GEngine) return Ref<Font>();
  const FontID id = GetFontID(font->GetValue().Data());
  return GEngine->LoadFont(id.name, id.languageId);
}
