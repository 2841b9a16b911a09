// Buttons and clickable texts: keys, input, the click and drawing.
#include "lib/Ui/buttons.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "El/Evaluator/gameState.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr int32_t ButtonKeyReturn = 28, ButtonKeySpace = 57, ButtonKeyPadEnter = 156;
constexpr int32_t ButtonPadA = 0x50000, ButtonPadStart = 0x50008;
// The caption's margin and the border strip's vertical inset (UI units).
constexpr float ButtonTextMargin = 0.008f;
// The shrink is twice the top inset, so the strip ends as far above the button's lower edge as it
// starts below the upper one.
constexpr float ButtonBorderTop = 0.0020833334f, ButtonBorderShrink = 0.004166667f;
// The time budget of the world's script step after an action (seconds).
constexpr float ButtonScriptBudget = 0.003f;

// Runs the statements in a variable space of their own in the world's
// namespace; then the world's scripts step once, so that scripts the
// statements started begin at once.
void ButtonRunAction(const RString &action) {
  GameState &state = GlobalGameState();
  {
    // The variable space must outlive the context that points to it: EndContext comes first, then
    // the block ends and the variables go, before any other script is stepped.
    GameVarSpace vars(nullptr, false);
    state.BeginContext(&vars);
    state.Execute(action.Data(), nullptr, GWorld ? GWorld->GetMissionNamespace() : nullptr);
    state.EndContext();
  }
  if (GWorld) GWorld->SimulateScripts(0, ButtonScriptBudget);
}

// The cast holds only because CButton::Click alone passes this function, with itself as the
// control.
void ButtonOnClicked(Control &control) { static_cast<CButton &>(control).OnClicked(); }

} // namespace

bool IsButtonActivationKey(int32_t key) {
  return key == ButtonKeyReturn || key == ButtonKeySpace || key == ButtonKeyPadEnter || key == ButtonPadA ||
         key == ButtonPadStart;
}

void ClickButtonControl(Control &control, const SoundPars &clickSound, const RString &action,
                        void (*onClicked)(Control &control)) {
  // The action may close the display or release the control: both are
  // reached only through what still holds them.
  Ref<Control> held(&control);
  // The order is fixed: sound, action, the class's own hook, the event handler, then the parent. A
  // handler that returns true ends the chain, and the parent never hears of the click.
  PlayUISound(clickSound);
  if (action.GetLength() > 0) ButtonRunAction(action);
  if (onClicked) onClicked(control);
  if (control.OnEventHandled(CEButtonClick)) return;
  // The parent is asked for only now, because the action or a handler may have changed it.
  if (ControlsContainer *parent = control.GetParent()) parent->OnButtonClicked(control.GetIDC());
}

// ---- what both share ----

CClickable::CClickable(ControlsContainer *parent, int32_t type, int32_t idc, const ParamEntry &cls, bool keepsPress)
    : CTextControl(parent, type, idc, cls), _keepsPress(keepsPress) {
  ControlReadSound(cls, "soundEnter", _soundEnter);
  ControlReadSound(cls, "soundPush", _soundPush);
  ControlReadSound(cls, "soundClick", _soundClick);
  ControlReadSound(cls, "soundEscape", _soundEscape);
}

CClickable::~CClickable() = default;

void CClickable::OnMouseEnter(float, float) { PlayUISound(_soundEnter); }

// CButton overrides this to add its hook; the release methods below call it virtually, so each
// class gets its own click.
void CClickable::Click() { ClickButtonControl(*this, _soundClick, GetAction()); }

// The two kinds of control differ here. One that keeps its press (CButton) records it and ignores
// repeats, so a held key gives one event and one sound. The other (CActiveText) records nothing
// and refuses the press while disabled. The result tells whether the key was used.
bool CClickable::TakePress() {
  if (_keepsPress) {
    // A second press while pressed changes nothing.
    if (_pressed) return true;
    _pressed = true;
  } else if (!IsEnabled()) {
    return false;
  }
  OnEvent(CEButtonDown);
  PlayUISound(_soundPush);
  return true;
}

bool CClickable::TakeRelease() {
  // A control without a recorded press clicks on any release while it is enabled; the other kind
  // needs a press that is still open.
  if (!_keepsPress) {
    if (!IsEnabled()) return false;
    Click();
    return true;
  }
  if (_pressed) {
    // Cleared before the click, whose action may close the display and release this control. For
    // the same reason no member is touched after Click returns.
    _pressed = false;
    Click();
  }
  return true;
}

// The key is tested first, so other keys return false with no event and no sound, and stay free
// for other handlers.
bool CClickable::OnKeyDown(int32_t key) { return IsButtonActivationKey(key) && TakePress(); }

bool CClickable::OnKeyUp(int32_t key) { return IsButtonActivationKey(key) && TakeRelease(); }

bool CClickable::OnShortcutDown() { return IsEnabled() && TakePress(); }

bool CClickable::OnShortcutUp() { return IsEnabled() && TakeRelease(); }

void CClickable::OnLButtonDown(float, float) {
  // Only the kind that keeps its press sets the flag; the event and the sound come for both.
  if (_keepsPress) _pressed = true;
  OnEvent(CEButtonDown);
  PlayUISound(_soundPush);
}

void CClickable::OnLButtonUp(float x, float y) {
  // The press ends wherever the mouse is let go. Inside, the release is a click; outside, it gives
  // the button-up event and the escape sound instead, so a player can back out by moving away.
  _pressed = false;
  if (IsInside(x, y)) {
    Click();
    return;
  }
  OnEvent(CEButtonUp);
  PlayUISound(_soundEscape);
}

// ---- CButton ----

CButton::CButton(ControlsContainer *parent, int32_t idc, const ParamEntry &cls)
    : CClickable(parent, CTButton, idc, cls, true) {
  PackedColor textColor = GetTextColor();
  ControlReadColor(cls, "colorText", textColor);
  SetTextColor(textColor);
  ControlReadColor(cls, "colorDisabled", _colorDisabled);
  if (Ref<Font> font = ControlLoadFont(cls, "font")) SetFont(font);
  _sizeEx = ControlReadFloat(cls, "sizeEx");
  ControlReadColor(cls, "colorBackground", _colorBackground);
  ControlReadColor(cls, "colorBackgroundActive", _colorBackgroundActive);
  ControlReadColor(cls, "colorBackgroundDisabled", _colorBackgroundDisabled);
  ControlReadColor(cls, "colorFocused", _colorFocused);
  // Set first as the fallback for the read that follows, so the background colour must have been
  // read by now.
  _colorFocused2 = _colorBackground;
  ControlReadColor(cls, "colorFocused2", _colorFocused2);
  _offsetX = ControlReadFloat(cls, "offsetX");
  _offsetY = ControlReadFloat(cls, "offsetY");
  _offsetPressedX = ControlReadFloat(cls, "offsetPressedX");
  _offsetPressedY = ControlReadFloat(cls, "offsetPressedY");
  ControlReadColor(cls, "colorShadow", _colorShadow);
  ControlReadColor(cls, "colorBorder", _colorBorder);
  _borderSize = ControlReadFloat(cls, "borderSize");
  const float period = ControlReadFloat(cls, "period", 0.5f);
  // The speed is half a turn per period: 0.5 seconds gives about 6.28 radians per second. A period
  // of zero or less gives speed 0 and avoids the division.
  _blinkSpeed = period > 0 ? std::numbers::pi_v<float> / period : 0;
  _blinkStart = Glob().uiTime;
}

CButton::~CButton() = default;

void CButton::Click() { ClickButtonControl(*this, _soundClick, GetAction(), ButtonOnClicked); }

bool CButton::KillFocus() {
  // The press is given up along with the focus, so a key let go later does not click a button the
  // player has left.
  Unpress();
  return CClickable::KillFocus();
}

PackedColor CButton::GetBlinkColor() const {
  return ControlBlendColor(_colorFocused, _colorFocused2, ControlPulseFactor(Glob().uiTime, _blinkStart, _blinkSpeed));
}

void CButton::Draw(UIViewport *viewport, float alpha) {
  if (!viewport) return;
  const Rect &at = GetPosition();
  const float s = GetScale();
  const float w = at.w * s, h = at.h * s;
  const bool enabled = IsEnabled();
  float bx = at.x, by = at.y;
  // Only the box and the caption follow this shift. Shadow and border strip are placed from the
  // unshifted position, which makes the button seem to sink.
  if (enabled && IsPressed()) bx += _offsetPressedX, by += _offsetPressedY;
  PackedColor text, box;
  if (enabled) {
    text = GetTextColor();
    // The mouse wins over the focus: a focused button blinks only while the pointer is elsewhere.
    box = IsMouseOver() ? _colorBackgroundActive : IsFocused() ? GetBlinkColor() : _colorBackground;
  } else {
    text = _colorDisabled;
    box = _colorBackgroundDisabled;
  }
  text = text.ModAlpha(alpha);
  box = box.ModAlpha(alpha);
  // Drawn first so that the box covers all but the part the offset pushes out; a disabled button
  // has no shadow.
  if (enabled) ControlQuad(viewport, ControlPixelRect(at.x + _offsetX, at.y + _offsetY, w, h), _colorShadow.ModAlpha(alpha));
  float stripX = 0, stripW = 0;
  // The sign picks the side. At scale 1, -0.01 gives a strip 0.01 wide from the right edge. 0.01
  // with an x offset of 0.004 gives one from 0.01 left of the button to 0.004 inside it, where the
  // box drawn later covers it.
  if (_borderSize < 0) {
    stripX = at.x + w, stripW = -_borderSize * s;
  } else if (_borderSize > 0) {
    stripX = at.x - _borderSize * s, stripW = _borderSize * s + _offsetX;
  }
  // A zero size leaves the width 0, and a negative offset can take it below; neither is drawn.
  if (stripW > 0)
    ControlQuad(viewport, ControlPixelRect(stripX, at.y + ButtonBorderTop, stripW, h - ButtonBorderShrink),
                _colorBorder.ModAlpha(alpha));
  ControlQuad(viewport, ControlPixelRect(bx, by, w, h), box);

  const RString caption = GetText();
  if (caption.GetLength() == 0) return;
  TextDrawAttr attr;
  attr.font = GetFont();
  attr.size = _sizeEx * s;
  attr.color = text;
  const float width = viewport->GetTextWidth(attr, caption.Data());
  float tx;
  // The two lowest style bits align the caption: 1 right, 2 centred, 0 and 3 left.
  switch (GetStyle() & 3) {
  case 1: tx = bx + w - width - ButtonTextMargin * s; break;
  case 2: tx = bx + (w - width) * 0.5f; break;
  default: tx = bx + ButtonTextMargin * s; break;
  }
  // Centres the line in the button's height: a height of 0.05 and a text size of 0.03 at scale 1
  // leave 0.01 above it.
  const float ty = by + (at.h - _sizeEx) * s * 0.5f;
  viewport->DrawText(Point2DFloat(tx, ty), Rect2D(bx, by, w, h), attr, text, caption.Data());
}

// ---- CActiveText ----

CActiveText::CActiveText(ControlsContainer *parent, int32_t idc, const ParamEntry &cls)
    : CClickable(parent, CTActiveText, idc, cls, false) {
  if (Ref<Font> font = ControlLoadFont(cls, "font")) SetFont(font);
  _sizeEx = ControlReadFloat(cls, "sizeEx");
  PackedColor color = GetTextColor();
  ControlReadColor(cls, "color", color);
  SetTextColor(color);
  ControlReadColor(cls, "colorActive", _colorActive);
}

CActiveText::~CActiveText() = default;

bool CActiveText::SetText(const RString &text) {
  if (!CTextControl::SetText(text)) return false;
  if (IsPictureForm()) {
    AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
    // An empty name, or no engine or texture bank, drops the old picture instead of keeping it.
    _picture = bank && text.GetLength() > 0 ? bank->Load(NormalizeTextureName(text).Data()) : Ref<Texture>();
  }
  return true;
}

// Both Draw and IsInside place the text through here, so the area that reacts to the mouse matches
// the text on screen. The width is measured along the text and the size across it, whichever way
// it runs.
CActiveText::TextPlace CActiveText::PlaceText(float width) const {
  const Rect &at = GetPosition();
  const float s = GetScale();
  const float w = at.w * s, h = at.h * s;
  TextPlace place{0, 0, width, _sizeEx * s, false};
  // Starts centred by the text size on both axes; each case below then replaces only the
  // coordinate that runs along the text.
  place.x = at.x + (w - place.size) * 0.5f;
  place.y = at.y + (h - place.size) * 0.5f;
  switch (GetStyle() & 0x0F) {
  case 1: place.x = at.x + w - width - ButtonTextMargin * s; break;
  case 2: place.x = at.x + (w - width) * 0.5f; break;
  // The vertical cases: with the control at y 0.2, a height of 0.4 and a text 0.1 long, 4 starts
  // at 0.5 (bottom), 8 at 0.2 (top) and 12 at 0.35 (centred). Mixed values such as 5 match no case
  // and fall to left-aligned horizontal text.
  case 4: place.y = at.y + h - width, place.vertical = true; break;
  case 8: place.y = at.y, place.vertical = true; break;
  case 12: place.y = at.y + (h - width) * 0.5f, place.vertical = true; break;
  default: place.x = at.x + ButtonTextMargin * s; break;
  }
  return place;
}

bool CActiveText::IsInside(float x, float y) const {
  if (!Control::IsInside(x, y)) return false;
  // This style accepts the control's whole rectangle, even with no text or picture to hit.
  if ((GetStyle() & 0xF0) == 0x40) return true;
  if (IsPictureForm()) return _picture.NotNull();
  if (_text.GetLength() == 0) return false;
  TextDrawAttr attr;
  attr.font = GetFont();
  attr.size = _sizeEx * GetScale();
  // Without an engine the text counts as having no width, which leaves just a line to hit.
  const float width = GEngine ? GEngine->GetTextWidth(attr, _text.Data()) : 0.0f;
  const TextPlace place = PlaceText(width);
  // For vertical text the two extents swap: the size spans x and the width spans y.
  if (place.vertical)
    return x >= place.x && x <= place.x + place.size && y >= place.y && y <= place.y + place.width;
  return x >= place.x && x <= place.x + place.width && y >= place.y && y <= place.y + place.size;
}

bool CActiveText::ShowsDefault() const {
  if (GetDefault() != this) return false;
  const ControlsContainer *parent = GetParent();
  const IControl *focused = parent ? parent->GetFocused() : nullptr;
  // A focused control that can be the default itself takes the mark away from this one.
  return !focused || !focused->CanBeDefault();
}

void CActiveText::DrawPictureForm(UIViewport *viewport, PackedColor color) {
  if (!_picture) return;
  const Rect &at = GetPosition();
  const float s = GetScale();
  const float W = ControlWidth2D(), H = ControlHeight2D();
  float x = at.x, y = at.y, w = at.w * s, h = at.h * s;
  if (GetStyle() & 0x800) {
    // Shrunk uniformly to the picture's proportions, centred along the
    // shortened side.
    const float pw = float(_picture->Width(0)), ph = float(_picture->Height(0));
    // The box is measured in pixels, since a UI unit need not be the same length on both axes.
    const float rw = w * W, rh = h * H;
    if (pw > 0 && ph > 0 && rw > 0 && rh > 0) {
      // Compares the proportions without dividing. A 200 by 100 picture in a 100 by 100 box is the
      // wider one: the height is halved and y moves down by a quarter of the old height. A 100 by
      // 200 picture takes the other branch and loses half its width.
      if (pw * rh > ph * rw) {
        const float shrunk = h * (rw * ph / pw) / rh;
        y += (h - shrunk) * 0.5f, h = shrunk;
      } else {
        const float shrunk = w * (rh * pw / ph) / rw;
        x += (w - shrunk) * 0.5f, w = shrunk;
      }
    }
  }
  // The edges are rounded and the size is taken from them, so pictures that share an edge also
  // share its pixel.
  const float left = ControlRound(x * W), top = ControlRound(y * H);
  const float right = ControlRound((x + w) * W), bottom = ControlRound((y + h) * H);
  MipInfo mip;
  mip.texture = _picture.GetRef();
  if (AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr)
    mip.level = bank->UseMipmap(_picture.GetRef(), 0, 0, 100).levelInUse;
  const Rect2D rect(left, top, right - left, bottom - top);
  const uint32_t c = color.Value();
  viewport->DrawPicture(rect, rect, mip, Word4(c, c, c, c));
}

void CActiveText::Draw(UIViewport *viewport, float alpha) {
  if (!viewport) return;
  PackedColor color = (IsMouseOver() ? _colorActive : GetTextColor()).ModAlpha(alpha);
  if (IsPictureForm()) {
    DrawPictureForm(viewport, color);
    return;
  }
  const Rect &at = GetPosition();
  const float s = GetScale();
  const float W = ControlWidth2D(), H = ControlHeight2D();
  TextDrawAttr attr;
  attr.font = GetFont();
  attr.size = _sizeEx * s;
  const RString text = GetText();
  // PlaceText needs the width first, and a null text is measured as an empty one.
  const TextPlace place = PlaceText(viewport->GetTextWidth(attr, text.Data() ? text.Data() : ""));
  if (!IsEnabled()) color = color.ModAlpha(0.25f);
  const bool showsDefault = ShowsDefault();
  const float x1 = at.x + at.w * s, y1 = at.y + at.h * s;
  if (text.GetLength() == 0) {
    // With nothing to underline, the default control is marked by a frame around its rectangle.
    if (!showsDefault) return;
    // Left edge down, bottom edge right, right edge up, top edge left.
    ControlLine(viewport, at.x * W, at.y * H, at.x * W, y1 * H, color);
    ControlLine(viewport, at.x * W, y1 * H, x1 * W, y1 * H, color);
    ControlLine(viewport, x1 * W, y1 * H, x1 * W, at.y * H, color);
    ControlLine(viewport, x1 * W, at.y * H, at.x * W, at.y * H, color);
    return;
  }
  if (IsFocused() || showsDefault) {
    // The focus gives a line in full colour; being only the default gives one at half strength.
    const PackedColor line = IsFocused() ? color : color.ModAlpha(0.5f);
    if (place.vertical)
      ControlLine(viewport, at.x * W, place.y * H, at.x * W, (place.y + place.width) * H, line);
    else
      ControlLine(viewport, place.x * W, y1 * H, (place.x + place.width) * W, y1 * H, line);
  }
  // The text calls take UI units, unlike the lines above, which are multiplied up to pixels.
  const Rect2D clip(at.x, at.y, at.w * s, at.h * s);
  const auto draw = [&](float x, float y, PackedColor c) {
    // The attributes are shared by the shadow and the text, so the colour is set anew for each
    // call.
    attr.color = c;
    if (place.vertical)
      viewport->DrawTextVertical(Point2DFloat(x, y), clip, attr, c, text.Data());
    else
      viewport->DrawText(Point2DFloat(x, y), clip, attr, c, text.Data());
  };
  // The shadow goes first so that the text lies over it. Its shift grows with the text: a size of
  // 0.04 moves it 0.003 right and 0.004 down.
  if (GetStyle() & 0x100)
    draw(place.x + 0.075f * place.size, place.y + 0.1f * place.size, PackedColor(0xFF000000u).ModAlpha(alpha));
  draw(place.x, place.y, color);
}
