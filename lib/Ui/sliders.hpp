#pragma once
// The sliders: a number picked in a range with arrows, a track and a
// thumb. CSliderContainer is the value model both share (range, position,
// line and page steps, an optional step grid, and the title and value
// companions of the same display); CSlider (type 3) is drawn with lines,
// horizontal (style bit 0x400) or vertical; CXSlider (made for type 43,
// reporting type 3) is the console-style slider drawn with pictures,
// horizontal only.
//
// A change of the position by the user fires "SliderPosChanged" and tells
// the display (OnSliderPosChanged).
#include <cstdint>

#include "El/Math/color.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Ui/uiControls.hpp"

class ParamEntry;
class Texture;

// The style bit of a horizontal slider.
constexpr int32_t SliderStyleHorizontal = 0x400;

class CSliderContainer {
public:
  // Range 0 .. 10, position 0, steps 1 and 3, no grid, no companions.
  CSliderContainer() = default;
  // "color", "colorActive" and "colorDisabled" (both default "color"), the
  // classes "Title" and "Value" (each companion only when its "idc" is at
  // least 0, looked up among the parent's controls), then the defaults and
  // SetThumbPos(0), so that the value companion shows the position at once.
  CSliderContainer(ControlsContainer *parent, const ParamEntry &cls);
  CSliderContainer(const CSliderContainer &) = delete;
  CSliderContainer &operator=(const CSliderContainer &) = delete;

  // Keeps the position in the range and on the grid; a position that is
  // not a number becomes the minimum.
  void ClampPos();
  // Stores and clamps the position, then writes the value text.
  void SetThumbPos(float position);
  // Left-type keys step down by the line step, Right-type keys up; false
  // for other keys.
  bool StepByKey(int32_t key);
  // Ignored unless minimum <= maximum; the position is clamped and the
  // value text left as it is.
  void SetRange(float minimum, float maximum);
  // The script layer's speed: the steps as they come.
  void SetSpeed(float line, float page, float grid) { _lineStep = line, _pageStep = page, _stepGrid = grid; }

  float GetThumbPos() const { return _thumbPos; }
  float GetMinimum() const { return _minimum; }
  float GetMaximum() const { return _maximum; }
  float GetLineStep() const { return _lineStep; }
  float GetPageStep() const { return _pageStep; }
  float GetStepGrid() const { return _stepGrid; }
  bool IsDragging() const { return _dragging; }
  PackedColor GetColor() const { return _color; }
  PackedColor GetActiveColor() const { return _activeColor; }
  PackedColor GetDisabledColor() const { return _disabledColor; }
  Control *GetTitleControl() const { return _title.GetLink(); }
  Control *GetValueControl() const { return _value.GetLink(); }
  const RString &GetValueFormat() const { return _valueFormat; }
  int32_t GetValueType() const { return _valueType; }

  // Whether a Left-type or a Right-type key.
  static bool IsLeftKey(int32_t key);
  static bool IsRightKey(int32_t key);

protected:
  // The range when minimum < maximum, else 0.
  float Range() const { return _minimum < _maximum ? _maximum - _minimum : 0.0f; }
  // Where the position lies in the range, 0 .. 1 (0 for an empty range).
  float Fraction() const;
  // The companions' text colours for the focus.
  void SetCompanionColors(bool focused);
  // "SliderPosChanged" with the position, then the display's handler.
  void NotifyPosChanged(Control *self);
  void WriteValueText();

  float _minimum = 0, _maximum = 10, _thumbPos = 0;
  float _lineStep = 1, _pageStep = 3, _stepGrid = 0;
  float _grabOffset = 0;
  bool _dragging = false;
  PackedColor _color{0xFFFFFFFFu};
  PackedColor _activeColor{0xFFFFFFFFu};
  PackedColor _disabledColor{0xFFFFFFFFu};
  LLink<Control> _title;
  PackedColor _titleBase{0}, _titleActive{0};
  // The value companion and its text holder (used only while the link is
  // alive).
  LLink<Control> _value;
  ITextContainer *_valueText = nullptr;
  RString _valueFormat{"%g"};
  int32_t _valueType = 0;
  PackedColor _valueBase{0}, _valueActive{0};
};

// The line-drawn slider (type 3).
class CSlider : public Control, public CSliderContainer {
public:
  // A slider made in code, at (0, 0, 0, 0), without companions.
  explicit CSlider(int32_t idc) : Control(CTSlider, idc) {}
  // The resource form: the control keys, then the value model's.
  CSlider(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);

  void SetForegroundColor(PackedColor color) override { _color = color; }
  void SetActiveColor(PackedColor color) override { _activeColor = color; }
  // StepByKey; notifies when the position changed.
  bool OnKeyDown(int32_t key) override;
  // An arrow or the track beside the thumb steps (and notifies, also at an
  // end of the range); a press on the thumb starts a drag.
  void OnLButtonDown(float x, float y) override;
  void OnLButtonUp(float x, float y) override { _dragging = false; }
  // While dragging: the position under the pointer, notified on every move.
  void OnMouseMove(float x, float y, bool active = true) override;
  void Draw(UIViewport *viewport, float alpha) override;

  // The geometry along the slider's axis (UI units): the arrow length, the
  // thumb's size, the thumb centre's travel and its start.
  struct Geometry {
    float arrow = 0, thumb = 0, travel = 0, start = 0;
  };
  Geometry GetGeometry() const;
  bool IsHorizontal() const { return (GetStyle() & SliderStyleHorizontal) != 0; }

private:
  void DrawHorizontal(UIViewport *viewport, const Geometry &g, PackedColor line, PackedColor mark);
  void DrawVertical(UIViewport *viewport, const Geometry &g, PackedColor line, PackedColor mark);
};

// The console-style slider: made for type 43, reporting type 3.
class CXSlider : public Control, public CSliderContainer {
public:
  // The resource form: the control keys, the value model's and the
  // pictures "arrowEmpty", "arrowFull", "border" and "thumb".
  CXSlider(ControlsContainer *parent, int32_t idc, const ParamEntry &cls);
  ~CXSlider() override;

  void SetForegroundColor(PackedColor color) override { _color = color; }
  void SetActiveColor(PackedColor color) override { _activeColor = color; }
  // StepByKey (notified when the position changed), and the arrow of the
  // key's side shows pressed.
  bool OnKeyDown(int32_t key) override;
  // The arrow of the key's side is released; true for the six slider keys.
  bool OnKeyUp(int32_t key) override;
  // Horizontal only: an arrow steps, the track starts a drag.
  void OnLButtonDown(float x, float y) override;
  void OnLButtonUp(float x, float y) override;
  void OnMouseMove(float x, float y, bool active = true) override;
  void Draw(UIViewport *viewport, float alpha) override;

  // The arrow width and the track's ends (UI units).
  struct Geometry {
    float arrow = 0, trackStart = 0, trackEnd = 0;
  };
  Geometry GetGeometry() const;
  bool IsHorizontal() const { return (GetStyle() & SliderStyleHorizontal) != 0; }
  bool IsLeftPressed() const { return _leftPressed; }
  bool IsRightPressed() const { return _rightPressed; }

private:
  // The position for the pointer on the track.
  void SetFromTrack(float p, const Geometry &g);

  bool _leftPressed = false, _rightPressed = false;
  Ref<Texture> _arrowEmpty, _arrowFull, _border, _thumb;
};
