/*
 * Runs two value sliders, one drawn with lines and one with pictures, over a shared model that
 * holds a position within a minimum and a maximum. Keys, arrow clicks and drags all end in
 * SetThumbPos, which stores the position, clamps it and rewrites the companion value text. It
 * tells nobody, so the controls call NotifyPosChanged themselves afterwards. Geometry is worked
 * out from the control's position and scale for each click, drag and draw, in fractions of the 2D
 * area, and becomes pixels only while drawing. Title and value companions are looked up once, at
 * construction.
 */
#include "lib/Ui/sliders.hpp"

#include <algorithm>
#include <cmath>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/uiViewport.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/scrollBar.hpp"
#include "lib/Ui/uiDisplays.hpp"

namespace {
// Input codes of the slider keys.
constexpr int32_t SldKeyLeft = 203, SldKeyRight = 205;
constexpr int32_t SldPadLeft = 0x50006, SldPadRight = 0x50007, SldStickLeft = 0x50014, SldStickRight = 0x50010;
// Tick marks stop doubling at this count, so that a travel far beyond the
// 2D area still draws in bounded time.
constexpr int SldMostTicks = 1 << 16;

// Without an engine both sizes are 0, so drawing code gets degenerate coordinates instead of
// following a null pointer.
float SldWidth2D() { return GEngine ? float(GEngine->Width2D()) : 0.0f; }
float SldHeight2D() { return GEngine ? float(GEngine->Height2D()) : 0.0f; }
float SldRound(float v) { return float(RoundToInt(v)); }

// An entry that is a class or an array counts as absent, so callers need only one null test before
// they read a number or text.
ParamEntryPtr SldValue(const ParamEntry &cls, const char *name) {
  ParamEntryPtr entry = cls.FindEntry(name);
  return entry && !entry->IsClass() && !entry->IsArray() ? entry : ParamEntryPtr();
}

// A required colour of the class (left as it is when the key is no array).
void SldColor(const ParamEntry &cls, const char *name, PackedColor &color) {
  if (ParamEntryPtr entry = cls >> name; entry && entry->IsArray()) color = GetPackedColor(*entry);
}

// The companion of the class's "idc" among the parent's controls; none
// for a missing class, an idc below 0 or no such 2D control.
const ParamEntry *SldCompanionClass(const ParamEntry &cls, const char *name) {
  ParamEntryPtr entry = cls.FindEntry(name);
  return entry && entry->IsClass() ? entry.GetPointer() : nullptr;
}
Control *SldCompanion(ControlsContainer *parent, const ParamEntry &companion) {
  ParamEntryPtr idc = SldValue(companion, "idc");
  if (!idc || !parent) return nullptr;
  const int32_t number = idc->GetInt();
  if (number < 0) return nullptr;
  return dynamic_cast<Control *>(parent->GetCtrl(number));
}

// Draws an outline only, nothing is filled. The corners are in pixels and the viewport must not be
// null.
void SldTriangle(UIViewport *viewport, Point2DFloat a, Point2DFloat b, Point2DFloat c, PackedColor color) {
  viewport->DrawLine(a, b, color, color, 1);
  viewport->DrawLine(b, c, color, color, 1);
  viewport->DrawLine(c, a, color, color, 1);
}

// The tick marks of a travel: n intervals of V, doubled while V is above
// the threshold.
struct SldTicks {
  int count = 1;
  float spacing = 0;
};
// Count times spacing stays equal to the travel. With travel 0.1 and threshold 0.015 the spacing
// goes 0.1, 0.05, 0.025, 0.0125, which gives 8 intervals. A travel at or below the threshold,
// negative ones included, keeps a single interval.
SldTicks SldTickSpacing(float travel, float threshold) {
  SldTicks ticks{1, travel};
  while (ticks.spacing > threshold && ticks.count < SldMostTicks) {
    ticks.count *= 2;
    ticks.spacing *= 0.5f;
  }
  return ticks;
}

// Swapping the left and right u coordinates flips the picture, so one arrow texture serves both
// ends of the slider. A null texture draws nothing.
void SldPicture(UIViewport *viewport, Texture *texture, const Rect2D &rect, PackedColor color, bool mirrored) {
  if (!texture) return;
  Draw2DParsExt pars;
  pars.mip.texture = texture;
  pars.colorTL = pars.colorTR = pars.colorBL = pars.colorBR = color;
  if (mirrored) {
    pars.uTL = pars.uBL = 1;
    pars.uTR = pars.uBR = 0;
  }
  viewport->DrawPictureExt(pars, rect, viewport->GetClip());
}
} // namespace

// ---- the value model ----

CSliderContainer::CSliderContainer(ControlsContainer *parent, const ParamEntry &cls) {
  SldColor(cls, "color", _color);
  // The base colour has to be read before this line, because both state colours start from it
  // before their own keys are looked up.
  _activeColor = _disabledColor = _color;
  (void)ListReadColor(cls, "colorActive", _activeColor);
  (void)ListReadColor(cls, "colorDisabled", _disabledColor);
  // The companions must already be among the parent's controls at this point: one that GetCtrl
  // does not find now is not looked for again, and its colours and text are then left alone.
  if (const ParamEntry *title = SldCompanionClass(cls, "Title"))
    if (Control *control = SldCompanion(parent, *title)) {
      _title = control;
      SldColor(*title, "colorBase", _titleBase);
      SldColor(*title, "colorActive", _titleActive);
    }
  if (const ParamEntry *value = SldCompanionClass(cls, "Value"))
    if (Control *control = SldCompanion(parent, *value)) {
      _value = control;
      _valueText = GetTextContainer(control);
      SldColor(*value, "colorBase", _valueBase);
      SldColor(*value, "colorActive", _valueActive);
      if (ParamEntryPtr format = SldValue(*value, "format")) {
        // The format comes from a resource class (missions carry their own):
        // only a format that takes one float is handed to the formatter.
        const RString text = format->GetValue();
        if (IsOneFloatFormat(text.Data())) _valueFormat = text;
        else LogErrorLine("%s: unsupported value format, \"%%g\" used", value->GetContext().Data());
      }
      if (ParamEntryPtr type = SldValue(*value, "type")) _valueType = type->GetInt();
    }
  // Comes after the value companion, its format and its type are set, so that the first text is
  // already written with them. The 0 is clamped like any other position, so a range that excludes
  // 0 starts at its nearest permitted value.
  SetThumbPos(0);
  _dragging = false;
}

void CSliderContainer::ClampPos() {
  // A position that is not a number passes every comparison below.
  if (std::isnan(_thumbPos) || _thumbPos < _minimum) {
    _thumbPos = _minimum;
    return;
  }
  // Grid positions count from the minimum, not from 0: with minimum 1 and grid 0.5, a position of
  // 2.2 gives k = 2 and lands on 2.
  if (_stepGrid > 0) {
    // On the grid, in floating point throughout.
    const float k = std::nearbyint((_thumbPos - _minimum) / _stepGrid);
    _thumbPos = _minimum + k * _stepGrid;
    // Rounding to the nearest step can overshoot when the range is no whole number of steps. For 0
    // to 1 with grid 0.6, position 1 gives k = 2 and 1.2, so the last step inside the range is
    // taken: 0.6. The maximum itself cannot be reached with such a grid.
    if (_thumbPos > _maximum) _thumbPos = _minimum + std::floor((_maximum - _minimum) / _stepGrid) * _stepGrid;
  } else if (_thumbPos > _maximum) {
    _thumbPos = _maximum;
  }
}

// Fires no event, so code can set a position without setting off handlers; a user action must be
// followed by NotifyPosChanged.
void CSliderContainer::SetThumbPos(float position) {
  _thumbPos = position;
  ClampPos();
  WriteValueText();
}

void CSliderContainer::WriteValueText() {
  // The link is tested as well because the text interface was obtained from that control and is of
  // use only while the control exists.
  if (!_valueText || !_value.GetLink()) return;
  // Type 1 shows a percentage: a position of 0.25 is written as 25. The stored position does not
  // change.
  const double shown = _valueType == 1 ? double(_thumbPos) * 100 : double(_thumbPos);
  _valueText->SetText(FormatString(_valueFormat.Data(), shown));
}

bool CSliderContainer::IsLeftKey(int32_t key) {
  return key == SldKeyLeft || key == SldPadLeft || key == SldStickLeft;
}
bool CSliderContainer::IsRightKey(int32_t key) {
  return key == SldKeyRight || key == SldPadRight || key == SldStickRight;
}

// The result says whether the key is a slider key, not whether the position moved. Callers compare
// the position before and after to find that out.
bool CSliderContainer::StepByKey(int32_t key) {
  if (IsLeftKey(key)) SetThumbPos(_thumbPos - _lineStep);
  else if (IsRightKey(key)) SetThumbPos(_thumbPos + _lineStep);
  else return false;
  return true;
}

// A reversed range, or one with a bound that is not a number, fails the comparison and leaves the
// old range in place. Equal bounds are accepted and pin the position to that value.
void CSliderContainer::SetRange(float minimum, float maximum) {
  if (minimum <= maximum) _minimum = minimum, _maximum = maximum;
  ClampPos();
}

// Where the position lies in the range, from 0 to 1: 15 in 10 to 20 gives 0.5. An empty range
// gives 0, which avoids a division by zero.
float CSliderContainer::Fraction() const {
  const float range = Range();
  return range > 0 ? (_thumbPos - _minimum) / range : 0.0f;
}

void CSliderContainer::SetCompanionColors(bool focused) {
  if (Control *title = _title.GetLink()) title->SetTextColor(focused ? _titleActive : _titleBase);
  if (Control *value = _value.GetLink()) value->SetTextColor(focused ? _valueActive : _valueBase);
}

// The control's own event goes first, then the parent's handler. Both are given the position after
// clamping, not the one asked for.
void CSliderContainer::NotifyPosChanged(Control *self) {
  self->OnEvent(CESliderPosChanged, _thumbPos);
  if (ControlsContainer *parent = self->GetParent()) parent->OnSliderPosChanged(self, _thumbPos);
}

// ---- the line-drawn slider ----

CSlider::CSlider(ControlsContainer *parent, int32_t idc, const ParamEntry &cls)
    : Control(parent, CTSlider, cls), CSliderContainer(parent, cls) {
  _idc = idc;
}

// Start and travel describe the path of the thumb's centre, so half a thumb is left free at each
// end. For x 0.1, w 0.5, h 0.04 and scale 1 the arrow is 0.018, the travel 0.449 and the start
// 0.1255; the path ends at 0.5745, half a thumb before the right arrow at 0.582.
CSlider::Geometry CSlider::GetGeometry() const {
  const Rect &at = GetPosition();
  const float s = GetScale();
  Geometry g;
  if (IsHorizontal()) {
    g.arrow = 0.45f * at.h * s;
    g.thumb = 0.015f * s;
    g.travel = at.w * s - 2 * g.arrow - g.thumb;
    g.start = at.x + g.arrow + g.thumb * 0.5f;
  } else {
    g.arrow = 0.798f * at.w * s;
    // The vertical thumb does not follow the scale. Its half height of 0.01 is repeated in the
    // start below, in the hit test of OnLButtonDown and in DrawVertical, so these values have to
    // change together.
    g.thumb = 0.02f;
    g.travel = at.h * s - 2 * g.arrow - 0.02f;
    g.start = at.y + g.arrow + 0.01f;
  }
  return g;
}

bool CSlider::OnKeyDown(int32_t key) {
  const float before = _thumbPos;
  if (!StepByKey(key)) return false;
  // A key at an end of the range fires nothing.
  if (_thumbPos != before) NotifyPosChanged(this);
  return true;
}

void CSlider::OnLButtonDown(float x, float y) {
  const Geometry g = GetGeometry();
  const Rect &at = GetPosition();
  const bool horizontal = IsHorizontal();
  const float p = horizontal ? x : y;
  const float d = p - (horizontal ? at.x : at.y);
  const float length = (horizontal ? at.w : at.h) * GetScale();
  // The arrows are tested before the thumb, so the page steps and the grab apply only between
  // them.
  if (d < g.arrow) {
    SetThumbPos(_thumbPos - _lineStep);
  } else if (d > length - g.arrow) {
    SetThumbPos(_thumbPos + _lineStep);
  } else {
    const float centre = g.start + g.travel * Fraction();
    const float half = horizontal ? g.thumb * 0.5f : 0.01f;
    if (p < centre - half) {
      SetThumbPos(_thumbPos - _pageStep);
    } else if (p > centre + half) {
      SetThumbPos(_thumbPos + _pageStep);
    } else {
      _dragging = true;
      // Grabbing the thumb moves nothing and fires nothing. The distance from its centre is kept
      // so that the thumb does not jump to the pointer on the first move.
      _grabOffset = p - centre;
      return;
    }
  }
  // Also at an end of the range, with the unchanged position.
  NotifyPosChanged(this);
}

void CSlider::OnMouseMove(float x, float y, bool active) {
  IControl::OnMouseMove(x, y, active);
  if (!_dragging) return;
  const Geometry g = GetGeometry();
  // The point where the thumb's centre would now be. With start 0.1255, travel 0.449 and a range
  // of 0 to 10, q = 0.35 lies halfway and gives 5.
  const float q = (IsHorizontal() ? x : y) - _grabOffset;
  float position;
  // A travel of 0, or one that is not finite, has no inside: the minimum,
  // as with an empty range.
  if (g.travel == 0 || !std::isfinite(g.travel)) position = _minimum;
  else if (q < g.start) position = _minimum;
  else if (q > g.start + g.travel) position = _maximum;
  else position = _minimum + Range() * (q - g.start) / g.travel;
  SetThumbPos(position);
  // Fires for each mouse move during a drag, even when clamping or the grid leaves the position as
  // it was.
  NotifyPosChanged(this);
}

void CSlider::Draw(UIViewport *viewport, float alpha) {
  // Focus is read anew at each draw, so the companions follow it without a focus event. This
  // happens even when there is no viewport to draw on.
  SetCompanionColors(IsFocused());
  if (!viewport) return;
  const PackedColor line = _color.ModAlpha(alpha);
  // Only the arrows and the thumb take the active colour; the base line and its tick marks keep
  // the normal one.
  const PackedColor mark = IsFocused() ? _activeColor.ModAlpha(alpha) : line;
  const Geometry g = GetGeometry();
  if (IsHorizontal()) DrawHorizontal(viewport, g, line, mark);
  else DrawVertical(viewport, g, line, mark);
}

// The arrows and ticks fill the upper 60% of the height, with the base line at 0.6. The thumb is a
// triangle below it, its tip at 0.75 of the height and its base at the bottom edge.
void CSlider::DrawHorizontal(UIViewport *viewport, const Geometry &g, PackedColor line, PackedColor mark) {
  const float W = SldWidth2D(), H = SldHeight2D();
  const Rect &at = GetPosition();
  const float s = GetScale();
  const float h = at.h * s, right = at.x + at.w * s;
  const float L = at.y + 0.6f * h;
  auto px = [&](float x, float y) { return Point2DFloat(W * x, H * y); };
  SldTriangle(viewport, px(at.x, at.y + 0.3f * h), px(at.x + g.arrow, at.y), px(at.x + g.arrow, at.y + 0.6f * h), mark);
  SldTriangle(viewport, px(right, at.y + 0.3f * h), px(right - g.arrow, at.y), px(right - g.arrow, at.y + 0.6f * h),
              mark);
  // A travel that is not finite has no scale to draw.
  if (std::isfinite(g.travel)) {
    const float lineY = SldRound(H * L);
    viewport->DrawLine(Point2DFloat(SldRound(W * g.start), lineY),
                       Point2DFloat(SldRound(W * (g.start + g.travel)) + 1, lineY), line, line, 1);
    const SldTicks ticks = SldTickSpacing(g.travel, 0.015f);
    for (int i = 0; i <= ticks.count; ++i) {
      // Every other mark is half as long. The end marks have even indices once the count has
      // doubled, so they stay long; with a single interval the last mark has index 1, which is why
      // the count is tested too.
      const float length = ticks.count > 1 && i % 2 == 1 ? 0.3f * h : 0.6f * h;
      const float tx = SldRound(W * (g.start + float(i) * ticks.spacing));
      viewport->DrawLine(Point2DFloat(tx, SldRound(H * (L - length))), Point2DFloat(tx, lineY), line, line, 1);
    }
  }
  const float c = g.start + g.travel * Fraction();
  SldTriangle(viewport, px(c, L + 0.15f * h), px(c - g.thumb * 0.5f, at.y + h), px(c + g.thumb * 0.5f, at.y + h),
              mark);
}

// The horizontal layout turned on its side: ticks and arrows take the left 60% of the width and
// the thumb points at the base line from the right. The minimum is at the top.
void CSlider::DrawVertical(UIViewport *viewport, const Geometry &g, PackedColor line, PackedColor mark) {
  const float W = SldWidth2D(), H = SldHeight2D();
  const Rect &at = GetPosition();
  const float s = GetScale();
  const float B = at.w * s, I = 0.6f * B, bottom = at.y + at.h * s;
  const float L = at.x + I;
  auto px = [&](float x, float y) { return Point2DFloat(W * x, H * y); };
  SldTriangle(viewport, px(at.x + I * 0.5f, at.y), px(at.x, at.y + g.arrow), px(at.x + I, at.y + g.arrow), mark);
  SldTriangle(viewport, px(at.x + I * 0.5f, bottom), px(at.x, bottom - g.arrow), px(at.x + I, bottom - g.arrow),
              mark);
  if (std::isfinite(g.travel)) {
    const float lineX = SldRound(W * L);
    viewport->DrawLine(Point2DFloat(lineX, SldRound(H * g.start)),
                       Point2DFloat(lineX, SldRound(H * (g.start + g.travel)) + 1), line, line, 1);
    const SldTicks ticks = SldTickSpacing(g.travel, 0.02f);
    for (int i = 0; i <= ticks.count; ++i) {
      const float length = ticks.count > 1 && i % 2 == 1 ? 0.3f * B : 0.6f * B;
      const float ty = SldRound(H * (g.start + float(i) * ticks.spacing));
      viewport->DrawLine(Point2DFloat(SldRound(W * (L - length)), ty), Point2DFloat(lineX, ty), line, line, 1);
    }
  }
  const float c = g.start + g.travel * Fraction();
  SldTriangle(viewport, px(L, c), px(at.x + B, c - 0.01f), px(at.x + B, c + 0.01f), mark);
}

// ---- the console-style slider ----

CXSlider::CXSlider(ControlsContainer *parent, int32_t idc, const ParamEntry &cls)
    : Control(parent, CTSlider, cls), CSliderContainer(parent, cls) {
  _idc = idc;
  _arrowEmpty = UiLoadClassTexture(cls, "arrowEmpty");
  _arrowFull = UiLoadClassTexture(cls, "arrowFull");
  _border = UiLoadClassTexture(cls, "border");
  _thumb = UiLoadClassTexture(cls, "thumb");
}

CXSlider::~CXSlider() = default;

// The track is what remains between the arrows after a small gap at each side: x 0.1, w 0.5, h
// 0.04 and scale 1 give 0.135 to 0.565. On a control too narrow for its height the end comes
// before the start, so code that uses the track must cope with a negative length.
CXSlider::Geometry CXSlider::GetGeometry() const {
  const Rect &at = GetPosition();
  const float s = GetScale();
  Geometry g;
  g.arrow = 0.75f * at.h * s;
  const float gap = 0.005f * s;
  g.trackStart = at.x + g.arrow + gap;
  g.trackEnd = at.x + at.w * s - g.arrow - gap;
  return g;
}

bool CXSlider::OnKeyDown(int32_t key) {
  const float before = _thumbPos;
  if (!StepByKey(key)) return false;
  if (_thumbPos != before) NotifyPosChanged(this);
  // Set even when the position did not move, so the arrow shows as pressed at an end of the range.
  // StepByKey has already turned away other keys, so anything but left is right.
  if (IsLeftKey(key)) _leftPressed = true;
  else _rightPressed = true;
  return true;
}

// Only resets the arrow's pressed look; the position changed when the key went down.
bool CXSlider::OnKeyUp(int32_t key) {
  if (IsLeftKey(key)) _leftPressed = false;
  else if (IsRightKey(key)) _rightPressed = false;
  else return false;
  return true;
}

// With a track from 0.135 to 0.565 and a range of 0 to 10, p = 0.35 is halfway and gives 5.
// Results beyond the range are cut by SetThumbPos.
void CXSlider::SetFromTrack(float p, const Geometry &g) {
  const float track = g.trackEnd - g.trackStart;
  // A track of no length, or one that is not finite, gives the minimum.
  if (track == 0 || !std::isfinite(track)) SetThumbPos(_minimum);
  else SetThumbPos(_minimum + (p - g.trackStart) / track * (_maximum - _minimum));
}

void CXSlider::OnLButtonDown(float x, float y) {
  // A vertical control of this kind takes no clicks or drags and draws no pictures, but its keys
  // still work.
  if (!IsHorizontal()) return;
  const Geometry g = GetGeometry();
  const Rect &at = GetPosition();
  if (x < at.x + g.arrow) {
    SetThumbPos(_thumbPos - _lineStep);
    NotifyPosChanged(this);
    _leftPressed = true;
  } else if (x > at.x + at.w * GetScale() - g.arrow) {
    SetThumbPos(_thumbPos + _lineStep);
    NotifyPosChanged(this);
    _rightPressed = true;
  } else if (g.trackStart <= x && x <= g.trackEnd) {
    // A press on the track moves the position to the pointer at once and starts the drag, with no
    // page steps and no grab offset. A press in the gap beside an arrow does nothing.
    _dragging = true;
    SetFromTrack(x, g);
    NotifyPosChanged(this);
  }
}

// Ends the drag and both pressed looks together, since the button may be released away from the
// arrow where it went down.
void CXSlider::OnLButtonUp(float, float) { _dragging = _leftPressed = _rightPressed = false; }

void CXSlider::OnMouseMove(float x, float y, bool active) {
  IControl::OnMouseMove(x, y, active);
  if (!_dragging || !IsHorizontal()) return;
  const Geometry g = GetGeometry();
  // std::clamp is undefined when its lower bound exceeds the upper one, which a narrow control's
  // reversed track would cause, hence the ordered bounds. A pointer dragged past an end holds the
  // position there.
  SetFromTrack(std::clamp(x, std::min(g.trackStart, g.trackEnd), std::max(g.trackStart, g.trackEnd)), g);
  NotifyPosChanged(this);
}

void CXSlider::Draw(UIViewport *viewport, float alpha) {
  SetCompanionColors(IsFocused());
  if (!viewport || !IsHorizontal()) return;
  const Geometry g = GetGeometry();
  const float track = g.trackEnd - g.trackStart;
  // Pictures of a size that is not finite have no pixels.
  if (!std::isfinite(track) || !std::isfinite(g.arrow)) return;
  const float W = SldWidth2D(), H = SldHeight2D();
  const Rect &at = GetPosition();
  const float s = GetScale();
  // Being disabled takes precedence over having the focus.
  const PackedColor base = !IsEnabled() ? _disabledColor : IsFocused() ? _activeColor : _color;
  const PackedColor color = base.ModAlpha(alpha);
  const float top = SldRound(H * at.y), height = SldRound(H * at.h * s), arrow = SldRound(W * g.arrow);
  SldPicture(viewport, (_leftPressed ? _arrowFull : _arrowEmpty).GetRef(),
             Rect2D(SldRound(W * at.x), top, arrow, height), color, false);
  SldPicture(viewport, (_rightPressed ? _arrowFull : _arrowEmpty).GetRef(),
             Rect2D(SldRound(W * (at.x + at.w * s - g.arrow)), top, arrow, height), color, true);
  const float left = SldRound(W * g.trackStart);
  SldPicture(viewport, _border.GetRef(), Rect2D(left, top, SldRound(W * track), height), color, false);
  // The thumb is a bar that grows from the left end of the track, not a moving handle: a fraction
  // of 0.25 on a track of 0.43 at 800 pixels is 86 pixels wide. It is drawn after the border and
  // so lies over it.
  SldPicture(viewport, _thumb.GetRef(), Rect2D(left, top, SldRound(W * Fraction() * track), height), color, false);
}
