#pragma once
// The controls a user activates with the mouse, the activation keys, a
// controller or a shortcut: CButton (type 1), a coloured box with one line
// of text, and CActiveText (type 11), a text or a picture without a box
// that underlines itself when focused. A click plays the click sound, runs
// the action statements in the world's namespace, fires "ButtonClick" and,
// unless a handler took it, tells the owning container the idc.
#include <cstdint>

#include "El/Math/color.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/Engine/paramFileExt.hpp"

class Texture;

// The activation keys: Return, Space, numeric-pad Enter, controller A and
// Start.
bool IsButtonActivationKey(int32_t key);

// The click of a control that may run an action: its click sound, the
// action (in a variable space of its own, then the world's scripts step
// once), onClicked when given, "ButtonClick" and, unless a handler answered
// true, the owning container's OnButtonClicked while the container exists.
// The control is held for the whole click: the action may close its
// display.
void ClickButtonControl(Control &control, const SoundPars &clickSound, const RString &action,
                        void (*onClicked)(Control &control) = nullptr);

// What both kinds share: the text size, the four sounds (read from
// "soundEnter", "soundPush", "soundClick" and "soundEscape"), the default
// and drawing answers, and the input table. A button keeps a press state:
// a key or shortcut release clicks only after its press, a disabled button
// takes no shortcut, and a mouse release anywhere ends the press. A
// clickable text keeps none: while enabled, every press is a press and
// every key or shortcut release a click; disabled, it takes neither.
class CClickable : public CTextControl {
public:
  CClickable(ControlsContainer *parent, int32_t type, int32_t idc, const ParamEntry &cls, bool keepsPress);
  ~CClickable() override;
  bool CanBeDefault() const override { return true; }
  bool IsReadyToDraw() const override { return true; }
  void SetFontHeight(float height) override { _sizeEx = height; }
  bool OnKeyDown(int32_t key) override;
  bool OnKeyUp(int32_t key) override;
  bool OnShortcutDown() override;
  bool OnShortcutUp() override;
  // A press: "ButtonDown" and the push sound.
  void OnLButtonDown(float x, float y) override;
  // Inside: a click; outside: "ButtonUp" and the escape sound.
  void OnLButtonUp(float x, float y) override;
  void OnMouseEnter(float x, float y) override;
  bool IsPressed() const { return _pressed; }

protected:
  // The click sequence of ClickButtonControl with this control's sound and
  // action.
  virtual void Click();
  // Not pressed any more.
  void Unpress() { _pressed = false; }

  float _sizeEx = 0;
  SoundPars _soundEnter, _soundPush, _soundClick, _soundEscape;

private:
  bool TakePress();
  bool TakeRelease();

  bool _keepsPress;
  bool _pressed = false;
};

class CButton : public CClickable {
public:
  // The control keys, "text", "colorText", "colorDisabled", "font",
  // "sizeEx", the box colours ("colorFocused2" defaults to
  // "colorBackground"), the shadow and pressed offsets, "colorShadow",
  // "colorBorder", "borderSize", the four sounds, "action" and "period"
  // (default 0.5 s; the blink speed is pi / period, 0 when not positive).
  // The blink counts from the interface time of construction.
  CButton(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);
  ~CButton() override;

  // The shadow, the border strip, the box (blinking between colorFocused2
  // and colorFocused while focused) and the caption.
  void Draw(UIViewport *viewport, float alpha) override;
  // Not pressed any more, then the base.
  bool KillFocus() override;
  // Called on every click after the action, before "ButtonClick"; nothing
  // here, for derived buttons.
  virtual void OnClicked() {}

  float GetBlinkSpeed() const { return _blinkSpeed; }
  int32_t GetBlinkStart() const { return _blinkStart; }
  // The box colour of a focused button now: colorFocused2 at the blink
  // start, colorFocused half a period later.
  PackedColor GetBlinkColor() const;

protected:
  void Click() override;

private:
  PackedColor _colorDisabled{0xFFFFFFFFu};
  PackedColor _colorBackground{0u}, _colorBackgroundActive{0u}, _colorBackgroundDisabled{0u};
  PackedColor _colorFocused{0u}, _colorFocused2{0u};
  float _offsetX = 0, _offsetY = 0, _offsetPressedX = 0, _offsetPressedY = 0;
  PackedColor _colorShadow{0u}, _colorBorder{0u};
  float _borderSize = 0;
  int32_t _blinkStart = 0;
  float _blinkSpeed = 0;
};

class CActiveText : public CClickable {
public:
  // The control keys, "text", "font", "sizeEx", "color", "colorActive",
  // the four sounds and "action"; no picture yet.
  CActiveText(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);
  ~CActiveText() override;

  // Stores the text; in the picture form a changed text loads the picture
  // it names.
  bool SetText(const RString &text) override;
  // Inside the rectangle: everywhere with style type 0x40; in the picture
  // form while a picture is loaded; else over the text's box only.
  bool IsInside(float x, float y) const override;
  void Draw(UIViewport *viewport, float alpha) override;

  Texture *GetPicture() const { return _picture.GetRef(); }
  // The text colour while the mouse is over the control.
  PackedColor GetActiveColor() const { return _colorActive; }
  bool IsPictureForm() const { return (GetStyle() & 0xF0) == 0x30; }

private:
  struct TextPlace {
    float x, y, width, size;
    bool vertical;
  };
  TextPlace PlaceText(float width) const;
  // Shows the look of the display's default control.
  bool ShowsDefault() const;
  void DrawPictureForm(UIViewport *viewport, PackedColor color);

  // The normal colour is the text colour of the holder.
  PackedColor _colorActive{0xFFFFFFFFu};
  Ref<Texture> _picture;
};
