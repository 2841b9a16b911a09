// Shortcut buttons and console-style buttons: keys, input, readiness and
// drawing.
#include "lib/Ui/shortcutButtons.hpp"

#include <cmath>
#include <numbers>

#include "El/QStream/dataFileNames.hpp"
#include "lib/Engine/drawText.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Ui/buttons.hpp"
#include "lib/Ui/controlDrawing.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/keyNames.hpp"
#include "lib/World/glob.hpp"

namespace {

// Device kinds of input codes (bits 16-23).
constexpr int32_t ShortcutDeviceMask = 0xFF0000, ShortcutPadDevice = 0x50000;
// The priorities of the mipmap requests: a plain texture's readiness, and
// the frames of animated textures and every draw.
constexpr int ShortcutReadyPriority = 200, ShortcutDrawPriority = 100;
// The clip of the console-style button's background: none.
const Rect2D XButtonNoClip(-1000000, -1000000, 2000000, 2000000);

// No engine, no texture bank or an empty name gives a null texture, so a class without one of the
// texture keys simply leaves that state without a picture.
Ref<Texture> ShortcutLoadTexture(const RString &name) {
  AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr;
  if (!bank || name.GetLength() == 0) return Ref<Texture>();
  return bank->Load(NormalizeTextureName(name).Data());
}

// The speed of a blink or animation period: pi / period, 0 for a period
// that is not positive; 0.1 s when the key is absent.
float ShortcutSpeed(const ParamEntry &cls, const char *name, float fallback) {
  // A period of 2 s gives about 1.57 per second and 0.1 s about 31.4. The 0 for a period that is
  // not positive is what makes the pulse in CShortcutButton::Draw leave the colours steady.
  const float period = ControlReadFloat(cls, name, fallback);
  return period > 0 ? std::numbers::pi_v<float> / period : 0;
}

// A plain texture is loaded when it is ready and its top level is there; an
// animated one when every frame's top level is.
bool ShortcutTextureLoaded(Texture *texture) {
  // An absent texture counts as loaded; otherwise a button whose class lacks one of the seven
  // textures would never become ready to draw.
  if (!texture) return true;
  // An animated texture that reports no frames falls through to the check for plain textures, just
  // as GetFrame then draws the texture itself.
  if (texture->GetAnimation() && texture->AnimationLength() > 0) {
    for (int i = 0; i < texture->AnimationLength(); ++i)
      if (!texture->IsFrameReady(i, 0)) return false;
    return true;
  }
  return ControlTextureLoaded(texture, ShortcutReadyPriority);
}

// Without the class all four insets stay 0, so the area is the button's whole rectangle.
CShortcutButton::Insets ShortcutReadInsets(const ParamEntry &cls, const char *name) {
  CShortcutButton::Insets insets;
  if (ParamEntryPtr entry = ControlClassEntry(cls, name)) {
    insets.left = ControlReadFloat(*entry, "left");
    insets.top = ControlReadFloat(*entry, "top");
    insets.right = ControlReadFloat(*entry, "right");
    insets.bottom = ControlReadFloat(*entry, "bottom");
  }
  return insets;
}

} // namespace

// ---- CShortcutButton ----

CShortcutButton::CShortcutButton(ControlsContainer *parent, int32_t idc, const ParamEntry &cls)
    : CStructuredText(parent, idc, cls, CTShortcutButton) {
  // The position of a key here is the index into _textures, so the order must match the State
  // enum. A state added before StateCount without its key in the same place would leave a null
  // name in the table.
  static const char *const TextureKeys[StateCount] = {"animTextureNormal",  "animTextureDisabled",
                                                      "animTextureOver",    "animTextureFocused",
                                                      "animTexturePressed", "animTextureDefault",
                                                      "textureNoShortcut"};
  for (int i = 0; i < StateCount; ++i) _textures[i] = ShortcutLoadTexture(ControlReadText(cls, TextureKeys[i]));
  ControlReadColor(cls, "color", _color);
  ControlReadColor(cls, "color2", _color2);
  ControlReadColor(cls, "colorDisabled", _colorDisabled);
  ControlReadColor(cls, "colorBackground", _colorBackground);
  ControlReadColor(cls, "colorBackground2", _colorBackground2);
  // _animSpeed steps the frames in GetFrame; the focus and mouse-over speeds drive only the colour
  // pulses in Draw.
  _animSpeed = ShortcutSpeed(cls, "period", 0.1f);
  _focusSpeed = ShortcutSpeed(cls, "periodFocus", 0.1f);
  _overSpeed = ShortcutSpeed(cls, "periodOver", 0.1f);
  ControlReadSound(cls, "soundPush", _soundPush);
  ControlReadSound(cls, "soundClick", _soundClick);
  ControlReadSound(cls, "soundEscape", _soundEscape);
  _action = ControlReadText(cls, "action");
  _hitZone = ShortcutReadInsets(cls, "HitZone");
  _textPos = ShortcutReadInsets(cls, "TextPos");
  if (ParamEntryPtr place = ControlClassEntry(cls, "ShortcutPos")) {
    _shortcutPos.left = ControlReadFloat(*place, "left");
    _shortcutPos.top = ControlReadFloat(*place, "top");
    _shortcutPos.w = ControlReadFloat(*place, "w");
    _shortcutPos.h = ControlReadFloat(*place, "h");
  }
  _pressed = false;
  _start = Glob().uiTime;
  // This comes after the textures are loaded, because a button without a usable key takes its
  // picture from _textures[NoShortcut].
  CShortcutButton::RefreshShortcutImage();
}

CShortcutButton::~CShortcutButton() = default;

// One pass over the keys settles both the picture and _noUsableShortcut, which IsEnabled reads.
// Draw runs it again when the key lock changes, so a button can move between the shortcut and the
// activation keys while it is shown.
void CShortcutButton::RefreshShortcutImage() {
  _keyLock = CheckDifficultyKeyLock();
  _noUsableShortcut = true;
  int32_t shown = -1;
  const AutoArray<int32_t> &keys = GetShortcuts();
  for (int i = 0; i < keys.Size(); ++i) {
    const int32_t device = keys[i] & ShortcutDeviceMask;
    // A code whose device bits are 0 is usable at any time; a controller code counts only under
    // the key lock. For example, 0x50003 masks to 0x50000 and is skipped while _keyLock is false.
    if (device != 0 && !(_keyLock && device == ShortcutPadDevice)) continue;
    _noUsableShortcut = false;
    if (shown < 0) shown = keys[i];
  }
  if (shown < 0) {
    _shortcutPicture = _textures[NoShortcut];
    return;
  }
  const ButtonImage image = FindButtonImage(shown);
  // A usable key that has no button image leaves the picture empty; textureNoShortcut is kept for
  // buttons without a usable key.
  _shortcutPicture = image.code >= 0 ? ShortcutLoadTexture(image.image) : Ref<Texture>();
}

bool CShortcutButton::IsInside(float x, float y) const {
  const Rect &at = GetPosition();
  const float s = GetScale();
  // The origin is taken as it is, while size and insets are scaled. With x 0.2, width 0.3, left
  // inset 0.02, right inset 0.03 and scale 1, the zone runs from 0.22 to 0.47. Insets that
  // together exceed the size leave no point inside.
  return x >= at.x + _hitZone.left * s && x <= at.x + (at.w - _hitZone.right) * s &&
         y >= at.y + _hitZone.top * s && y <= at.y + (at.h - _hitZone.bottom) * s;
}

bool CShortcutButton::IsReadyToDraw() const {
  if (!CStructuredText::IsReadyToDraw()) return false;
  // All seven textures are waited for, not just the one of the current state, since a key or the
  // mouse can switch the state at the next draw.
  for (const Ref<Texture> &texture : _textures)
    if (!ShortcutTextureLoaded(texture.GetRef())) return false;
  return true;
}

void CShortcutButton::Press() {
  OnEvent(CEButtonDown);
  PlayUISound(_soundPush);
  _pressed = true;
}

void CShortcutButton::Click() {
  // The action may close the display: the button lives until it is no
  // longer pressed.
  Ref<CShortcutButton> hold(this);
  ClickButtonControl(*this, _soundClick, _action);
  _pressed = false;
}

// IsEnabled is false while a usable shortcut exists, so the activation keys are then reported as
// not handled. A repeated key-down of a held key is still taken but does not press again, which
// keeps the event and the push sound to one per press.
bool CShortcutButton::OnKeyDown(int32_t key) {
  if (!IsEnabled() || !IsButtonActivationKey(key)) return false;
  if (!_pressed) Press();
  return true;
}

bool CShortcutButton::OnKeyUp(int32_t key) {
  if (!IsEnabled() || !IsButtonActivationKey(key)) return false;
  // A release counts only for a press this button still remembers. When the focus was lost in
  // between, KillFocus has cleared _pressed and the key is taken without a click.
  if (_pressed) Click();
  return true;
}

bool CShortcutButton::OnShortcutDown() {
  // The plain flag is tested because IsEnabled is false exactly when a usable shortcut exists;
  // testing that here would refuse the very key the button is meant for.
  if (!_enabled) return false;
  if (!_pressed) Press();
  return true;
}

bool CShortcutButton::OnShortcutUp() {
  if (!_enabled) return false;
  if (_pressed) Click();
  return true;
}

void CShortcutButton::OnLButtonDown(float, float) { Press(); }

void CShortcutButton::OnLButtonUp(float x, float y) {
  // The place of the release decides, so dragging out of the hit zone before letting go cancels
  // the click.
  if (IsInside(x, y)) {
    Click();
    return;
  }
  OnEvent(CEButtonUp);
  PlayUISound(_soundEscape);
  _pressed = false;
}

bool CShortcutButton::KillFocus() {
  // The press is dropped silently, with neither the "ButtonUp" event nor the escape sound.
  _pressed = false;
  return CStructuredText::KillFocus();
}

Texture *CShortcutButton::GetFrame(Texture *texture) const {
  if (!texture || !texture->GetAnimation()) return texture;
  const int count = texture->AnimationLength();
  if (count <= 0) return texture;
  // In double precision and reduced by the frame count before it becomes
  // an index: a fast animation must not overflow the integer.
  const uint32_t t = uint32_t(Glob().uiTime) - uint32_t(_start);
  // The elapsed milliseconds are an unsigned difference, so they stay right when the clock passes
  // the largest signed value. With a speed of 31.4, 500 ms give 15.7, rounded to 16; of 10 frames
  // that shows frame 6. A speed of 0 stays on frame 0.
  const double phase = std::nearbyint(0.001 * double(t) * double(_animSpeed));
  // The remainder is always below the frame count, so the index is in range. An infinite phase
  // would make fmod return NaN, which has no defined conversion to an integer.
  const double frame = std::isfinite(phase) ? std::fmod(phase, double(count)) : 0;
  Texture *shown = texture->GetAnimationFrame(int(frame));
  return shown ? shown : texture;
}

void CShortcutButton::Draw(UIViewport *viewport, float alpha) {
  if (!viewport) return;
  // A change of the key lock is noticed here, so the picture and the answer of IsEnabled follow at
  // the next draw.
  if (CheckDifficultyKeyLock() != _keyLock) RefreshShortcutImage();
  PackedColor caption = _color, tint = _colorBackground;
  // Caption and background take the same factor and so swing together; a speed of 0 leaves both on
  // their first colours.
  auto pulse = [&](float speed) {
    if (speed <= 0) return;
    const float f = ControlPulseFactor(Glob().uiTime, _start, speed);
    caption = ControlBlendColor(_color, _color2, f);
    tint = ControlBlendColor(_colorBackground, _colorBackground2, f);
  };
  // The enabled flag itself, not IsEnabled: a button with a usable
  // shortcut still looks enabled.
  Texture *texture;
  // The order of the tests is the priority of the states: disabled, pressed, mouse over, focused,
  // then default or normal. A focused button under the mouse therefore shows the mouse-over
  // texture and pulses at that speed.
  if (!_enabled) {
    caption = _colorDisabled;
    texture = _textures[Disabled].GetRef();
  } else if (_pressed) {
    texture = _textures[Pressed].GetRef();
  } else if (IsMouseOver()) {
    texture = _textures[Over].GetRef();
    pulse(_overSpeed);
  } else if (IsFocused()) {
    texture = _textures[Focused].GetRef();
    pulse(_focusSpeed);
  } else {
    texture = _textures[GetDefault() == this ? Default : Normal].GetRef();
  }

  const Rect &at = GetPosition();
  const float s = GetScale();
  const float W = ControlWidth2D(), H = ControlHeight2D();
  // The shade tints both the state texture and the shortcut picture. Being disabled changes the
  // caption colour and the texture, not this tint.
  const PackedColor shade = tint.ModAlpha(alpha);
  if (texture) {
    // Position and size are rounded once and the slices are cut from the rounded numbers, so
    // neighbouring slices meet without a gap or an overlap.
    const float X = ControlRound(at.x * W), Y = ControlRound(at.y * H);
    const float Wp = ControlRound(at.w * s * W), Hp = ControlRound(at.h * s * H);
    const Rect2D clip(X, Y, Wp, Hp);
    Draw2DParsExt pars;
    pars.colorTL = pars.colorTR = pars.colorBL = pars.colorBR = shade;
    pars.mip.texture = GetFrame(texture);
    if (AbstractTextBank *bank = GEngine ? GEngine->TextBank() : nullptr)
      pars.mip.level = bank->UseMipmap(pars.mip.texture, 0, 0, ShortcutDrawPriority).levelInUse;
    // Slices of the texture's full height: its left quarter, middle half
    // and right quarter.
    auto slice = [&](float x, float w, float u0, float u1) {
      pars.uTL = pars.uBL = u0, pars.uTR = pars.uBR = u1;
      viewport->DrawPictureExt(pars, Rect2D(x, Y, w, Hp), clip);
    };
    // The ends are as wide as the button is high and only the middle stretches. At 200 by 40
    // pixels the slices are 40, 120 and 40 wide.
    if (2 * Hp < Wp) {
      slice(X, Hp, 0, 0.25f);
      slice(X + Hp, Wp - 2 * Hp, 0.25f, 0.75f);
      slice(X + Wp - Hp, Hp, 0.75f, 1);
    } else {
      // Too narrow for a middle part, the button gets its two ends side by side, and the clip
      // bounds them. At 60 by 40 they cover 0 to 40 and 40 to 80, with the clip ending at 60.
      slice(X, Hp, 0, 0.25f);
      slice(X + Hp, Hp, 0.75f, 1);
    }
  }
  if (_shortcutPicture) {
    const Rect2D place(ControlRound((at.x + _shortcutPos.left) * W), ControlRound((at.y + _shortcutPos.top) * H),
                       ControlRound(_shortcutPos.w * s * W), ControlRound(_shortcutPos.h * s * H));
    // The picture is drawn after the state texture to lie on top of it, and also when the state
    // has no texture.
    ControlQuad(viewport, place, shade, _shortcutPicture.GetRef());
  }
  INode *node = GetNode();
  if (!node) return;
  // The colour is written into the text on each draw, because it changes with the state and the
  // pulse.
  SetTextAttributeColor(node, caption);
  // The insets are taken off both sides: a width of 0.3 with 0.06 left and 0.02 right leaves 0.22
  // for the caption.
  const Rect2D text(at.x + _textPos.left * s, at.y + _textPos.top * s, (at.w - _textPos.left - _textPos.right) * s,
                    (at.h - _textPos.top - _textPos.bottom) * s);
  DrawStructuredText(*viewport, node, text, GetSize() * s, alpha, nullptr, false);
}

// ---- CXButton ----

CXButton::CXButton(ControlsContainer *parent, int32_t idc, const ParamEntry &cls)
    : CStructuredText(parent, idc, cls, CTXButton) {
  ControlReadColor(cls, "color", _color);
  ControlReadColor(cls, "colorActive", _colorActive);
  ControlReadColor(cls, "colorActiveBackground", _colorActiveBackground);
  ControlReadColor(cls, "colorDisabled", _colorDisabled);
  // The copy comes before the read so that a class without the second colour blends a colour with
  // itself and shows no blink. The background pair below works the same way.
  _colorActive2 = _colorActive;
  ControlReadColor(cls, "colorActive2", _colorActive2);
  _colorActiveBackground2 = _colorActiveBackground;
  ControlReadColor(cls, "colorActiveBackground2", _colorActiveBackground2);
  _blinkSpeed = ShortcutSpeed(cls, "period", 2.0f);
  ControlReadSound(cls, "soundPush", _soundPush);
  ControlReadSound(cls, "soundClick", _soundClick);
  ControlReadSound(cls, "soundEscape", _soundEscape);
  _action = ControlReadText(cls, "action");
  _start = Glob().uiTime;
}

CXButton::~CXButton() = default;

// No pressed state is kept here, so each accepted key-down raises the event and plays the sound.
void CXButton::ButtonDown() {
  OnEvent(CEButtonDown);
  PlayUISound(_soundPush);
}

// Nothing of the button is touched after this call, so no reference is held as in
// CShortcutButton::Click.
void CXButton::Click() { ClickButtonControl(*this, _soundClick, _action); }

bool CXButton::OnKeyDown(int32_t key) {
  if (!IsButtonActivationKey(key)) return false;
  ButtonDown();
  return true;
}

bool CXButton::OnKeyUp(int32_t key) {
  if (!IsButtonActivationKey(key)) return false;
  Click();
  return true;
}

bool CXButton::OnShortcutDown() {
  if (!IsEnabled()) return false;
  ButtonDown();
  return true;
}

bool CXButton::OnShortcutUp() {
  if (!IsEnabled()) return false;
  Click();
  return true;
}

void CXButton::OnLButtonDown(float, float) { ButtonDown(); }

void CXButton::OnLButtonUp(float x, float y) {
  if (IsInside(x, y)) {
    Click();
    return;
  }
  OnEvent(CEButtonUp);
  PlayUISound(_soundEscape);
}

void CXButton::Draw(UIViewport *viewport, float alpha) {
  if (!viewport) return;
  PackedColor caption = _color;
  if (!IsEnabled()) {
    caption = _colorDisabled;
  } else if (IsFocused()) {
    // One factor serves caption and background, which keeps the two blinks in step.
    const float f = ControlPulseFactor(Glob().uiTime, _start, _blinkSpeed);
    caption = ControlBlendColor(_colorActive, _colorActive2, f);
    const PackedColor background = ControlBlendColor(_colorActiveBackground, _colorActiveBackground2, f).ModAlpha(alpha);
    // The engine draws it in pixels of the screen's 2D area, unclipped: on
    // a 3D control surface this is not the surface the button lies on.
    if (GEngine) {
      Draw2DColors pars;
      pars.colorTL = pars.colorTR = pars.colorBL = pars.colorBR = background;
      GEngine->Draw2DNoTexture(pars, ControlPixelRect(*this), XButtonNoClip);
    }
  }
  // The colour must be in the node before the base class draws, since the text is drawn from the
  // node. The base also applies the alpha to the caption, which is why only the background was
  // faded above.
  if (INode *node = GetNode()) SetTextAttributeColor(node, caption);
  CStructuredText::Draw(viewport, alpha);
}
