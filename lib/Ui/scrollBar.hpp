#pragma once
// The scroll bar record of the controls that scroll (list boxes, the
// drop-down lists of combos, controls groups). It is no control of its
// own: the owner places it, hands it the range and its own position,
// forwards presses, moves and releases, asks it to draw and reads the
// position back. It also carries the automatic scroll of list boxes.
//
// Along its axis a bar is: the first arrow (length a), a gap (g), the
// track with the thumb, a gap and the second arrow. Positions and sizes
// are UI units; drawing rounds them to pixels of the 2D area.
#include <cstdint>

#include "El/Math/color.hpp"
#include "Es/Types/refCount.hpp"

class ParamEntry;
class Texture;
class UIViewport;

// The texture named by the key of the class, through the engine's texture
// bank; null for a missing or empty name.
Ref<Texture> UiLoadClassTexture(const ParamEntry &cls, const char *key);
// Seconds as whole milliseconds of the interface clock, rounded; beyond
// the clock's half range (or not a number) the longest wait it can tell.
int32_t UiDelayMs(float seconds);

// A one-pixel rectangle outline from (left, top) to (right, bottom), in
// pixels; unclipped draws with the viewport's lines that ignore its clip.
void UiDrawOutline(UIViewport *viewport, float left, float top, float right, float bottom, PackedColor color,
                   bool unclipped = false);

class ScrollBar {
public:
  // The parts of the bar along its axis, in UI units from its start.
  struct Geometry {
    float length = 0;     // L: the bar's length along the axis
    float arrow = 0;      // a
    float offset = 0;     // o = a + g: where the track starts
    float track = 0;      // tl = L - 2o
    float natural = 0;    // n: the thumb's length for the page
    float thumb = 0;      // len: the drawn thumb length
    float thumbStart = 0; // from the bar's start
  };

  ScrollBar();
  ~ScrollBar();
  ScrollBar(const ScrollBar &) = delete;
  ScrollBar &operator=(const ScrollBar &) = delete;

  // No textures, not dragging, not shown; a textured bar reads "thumb",
  // "arrowEmpty", "arrowFull" and "border" from its class (none: no
  // textures). The automatic scroll: speed -1 (off), delay 5 s, fade 1,
  // next step in 5 s, switched off, no rewind.
  void Init(bool textured, bool horizontal, const ParamEntry *cls);

  void SetRect(float x, float y, float w, float h) { _x = x, _y = y, _w = w, _h = h; }
  void SetColor(PackedColor color) { _color = color; }
  void SetSteps(float arrowStep, float pageStep) { _arrowStep = arrowStep, _pageStep = pageStep; }
  // Max is raised to at least min + page; then the position is clamped.
  void SetRange(float min, float max, float page);
  void SetRangeAndPos(float min, float max, float page, float pos);
  // Clamped to min .. max - page; min when at or below min.
  void SetPos(float pos);
  float GetPos() const { return _pos; }
  float GetMin() const { return _min; }
  float GetMax() const { return _max; }
  float GetPage() const { return _page; }
  float GetArrowStep() const { return _arrowStep; }
  float GetPageStep() const { return _pageStep; }
  // Left and top edges included.
  bool IsInside(float x, float y) const { return _x <= x && x < _x + _w && _y <= y && y < _y + _h; }
  float GetX() const { return _x; }
  float GetY() const { return _y; }
  float GetW() const { return _w; }
  float GetH() const { return _h; }
  bool IsHorizontal() const { return _horizontal; }
  bool IsTextured() const { return _textured; }
  // Lets the four textures of a textured bar go (the bar then draws without
  // them); the lists and groups that own bars call it when destroyed.
  void ReleaseTextures();

  // The bar's parts for the current rectangle, range and position.
  Geometry GetGeometry() const;

  void OnLButtonDown(float x, float y);
  void OnLButtonUp(float x, float y);
  void OnMouseMove(float x, float y);
  bool IsDragging() const { return _dragging; }
  bool IsPressedMin() const { return _pressedMin; }
  bool IsPressedMax() const { return _pressedMax; }
  // Whether the owner shows the bar.
  bool IsShown() const { return _shown; }
  void SetShown(bool shown) { _shown = shown; }

  // Stores them, switches the automatic scroll on and schedules it after
  // the delay. A delay that is not finite schedules nothing and leaves
  // the scroll off.
  void SetAutoScroll(float speed, float delay, bool rewind);
  // The next step after the delay from now.
  void RestartAutoScroll();
  // Switching on from off, or off, restarts the delay.
  void EnableAutoScroll(bool on);
  bool IsAutoScrollOn() const { return _autoScrollOn; }
  float GetAutoScrollAlpha() const { return _autoScrollAlpha; }
  float GetAutoScrollSpeed() const { return _autoScrollSpeed; }
  float GetAutoScrollDelay() const { return _autoScrollDelay; }
  bool GetAutoScrollRewind() const { return _autoScrollRewind; }
  int32_t GetAutoScrollNext() const { return _autoScrollNext; }
  void SetAutoScrollSpeed(float speed) { _autoScrollSpeed = speed; }
  void SetAutoScrollDelay(float delay) { _autoScrollDelay = delay; }
  void SetAutoScrollRewind(bool rewind) { _autoScrollRewind = rewind; }

  // Runs the automatic scroll (only while its speed is above 0 and it is
  // switched on).
  void UpdateAutoScroll();
  // Advances the automatic scroll, then draws the bar; overlay draws the
  // lines of the plain look unclipped by the viewport.
  void Draw(UIViewport *viewport, float alpha, bool overlay);

private:
  // The offset of the point from the bar's start along the axis.
  float AxisOffset(float x, float y) const;
  void DrawTextured(UIViewport *viewport, PackedColor color, const Geometry &g);
  void DrawPlain(UIViewport *viewport, PackedColor color, const Geometry &g, bool overlay);

  float _x = 0, _y = 0, _w = 0, _h = 0;
  float _min = 0, _max = 0, _pos = 0, _page = 0;
  float _arrowStep = 1, _pageStep = 1;
  float _grab = 0;
  bool _dragging = false, _shown = false;
  bool _horizontal = false, _textured = false;
  PackedColor _color{0xFFFFFFFFu};
  Ref<Texture> _thumbTexture, _arrowEmptyTexture, _arrowFullTexture, _borderTexture;
  bool _pressedMin = false, _pressedMax = false;
  float _autoScrollDelay = 5, _autoScrollSpeed = -1;
  int32_t _autoScrollNext = 0;
  bool _autoScrollOn = false, _autoScrollRewind = false;
  float _autoScrollAlpha = 1;
};
