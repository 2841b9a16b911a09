#pragma once
// Two buttons whose caption is structured text:
//  - CShortcutButton (type 16): drawn from a set of state textures
//    stretched in three slices, with the picture of its shortcut key and
//    hit, text and picture areas inset from its rectangle. A button with a
//    usable shortcut key is activated by that key and the mouse only, not
//    by the activation keys.
//  - CXButton (type 41): a console-style text button whose background
//    blinks while it has the focus.
// Both click as the buttons do (ClickButtonControl): the click sound, the
// action, "ButtonClick", then the container's OnButtonClicked. Pulsing
// colours and animations count from construction.
#include <cstdint>

#include "El/Math/color.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Ui/staticControls.hpp"

class Texture;

class CShortcutButton : public CStructuredText, public IControlAction {
public:
  // Insets and places, in UI units.
  struct Insets {
    float left = 0, top = 0, right = 0, bottom = 0;
  };
  struct Place {
    float left = 0, top = 0, w = 0, h = 0;
  };
  // The state textures, in the order of their keys.
  enum State { Normal, Disabled, Over, Focused, Pressed, Default, NoShortcut, StateCount };

  // The structured-text keys, then the seven textures ("animTextureNormal",
  // "animTextureDisabled", "animTextureOver", "animTextureFocused",
  // "animTexturePressed", "animTextureDefault", "textureNoShortcut"),
  // "color", "color2", "colorDisabled", "colorBackground",
  // "colorBackground2", "period", "periodFocus" and "periodOver" (0.1 s
  // when absent; the speed is pi / period, 0 when not positive), the three
  // sounds, "action" and the classes "HitZone", "ShortcutPos" and
  // "TextPos"; then the shortcut picture is chosen.
  CShortcutButton(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);
  ~CShortcutButton() override;

  bool CanBeDefault() const override { return true; }
  const RString &GetAction() const override { return _action; }
  void SetAction(const RString &action) override { _action = action; }
  // Enabled, and no shortcut key can be used.
  bool IsEnabled() const override { return _enabled && _noUsableShortcut; }
  // Inside the hit zone: the rectangle with the zone's insets (scaled),
  // bounds included.
  bool IsInside(float x, float y) const override;
  // The caption is ready and each state texture is absent or has its top
  // level loaded (every frame of an animated one).
  bool IsReadyToDraw() const override;
  // Notes the key lock; the shortcut keys are usable when one is a keyboard
  // key or, with the key lock, a controller button; the picture is that of
  // the first such key, else textureNoShortcut.
  void RefreshShortcutImage() override;

  bool OnKeyDown(int32_t key) override;
  bool OnKeyUp(int32_t key) override;
  bool OnShortcutDown() override;
  bool OnShortcutUp() override;
  void OnLButtonDown(float x, float y) override;
  // Inside the hit zone a click, else "ButtonUp" and the escape sound; not
  // pressed after either.
  void OnLButtonUp(float x, float y) override;
  bool KillFocus() override;
  // The state's texture in three slices, the shortcut picture, the caption.
  void Draw(UIViewport *viewport, float alpha) override;

  bool IsPressed() const { return _pressed; }
  Texture *GetShortcutPicture() const { return _shortcutPicture.GetRef(); }
  Texture *GetStateTexture(State state) const { return _textures[state].GetRef(); }
  // The texture the state draws at the interface time: the frame of an
  // animated one; the texture itself when it has no frames.
  Texture *GetFrame(Texture *texture) const;

private:
  void Press();
  void Click();

  PackedColor _color{0xFFFFFFFFu}, _color2{0xFFFFFFFFu}, _colorDisabled{0xFFFFFFFFu};
  PackedColor _colorBackground{0xFFFFFFFFu}, _colorBackground2{0xFFFFFFFFu};
  bool _keyLock = false;
  Ref<Texture> _textures[StateCount];
  Ref<Texture> _shortcutPicture;
  Insets _hitZone, _textPos;
  Place _shortcutPos;
  SoundPars _soundPush, _soundClick, _soundEscape;
  RString _action;
  bool _pressed = false;
  bool _noUsableShortcut = true;
  int32_t _start = 0;
  float _animSpeed = 0, _focusSpeed = 0, _overSpeed = 0;
};

class CXButton : public CStructuredText, public IControlAction {
public:
  // The structured-text keys, then "color", "colorActive",
  // "colorActiveBackground", "colorDisabled", "colorActive2" and
  // "colorActiveBackground2" (each defaulting to its first colour),
  // "period" (2 s when absent; the speed is pi / period, 0 when not
  // positive), the three sounds and "action".
  CXButton(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);
  ~CXButton() override;

  bool CanBeDefault() const override { return true; }
  const RString &GetAction() const override { return _action; }
  void SetAction(const RString &action) override { _action = action; }
  bool OnKeyDown(int32_t key) override;
  bool OnKeyUp(int32_t key) override;
  bool OnShortcutDown() override;
  bool OnShortcutUp() override;
  void OnLButtonDown(float x, float y) override;
  void OnLButtonUp(float x, float y) override;
  // The caption colour by state, the blinking background while focused,
  // then the structured text.
  void Draw(UIViewport *viewport, float alpha) override;

private:
  void ButtonDown();
  void Click();

  PackedColor _color{0xFFFFFFFFu}, _colorActive{0xFFFFFFFFu}, _colorActive2{0xFFFFFFFFu};
  PackedColor _colorActiveBackground{0u}, _colorActiveBackground2{0u}, _colorDisabled{0xFFFFFFFFu};
  SoundPars _soundPush, _soundClick, _soundEscape;
  RString _action;
  int32_t _start = 0;
  float _blinkSpeed = 0;
};
