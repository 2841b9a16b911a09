#pragma once
// The progress display of long operations on the main thread (loading a
// world, building displays, preloading, mission start). A Progress counts
// work done against a total and, at a bounded rate, draws a title with a bar
// and a moving block (or drives a progress display screen, or lets the
// loading screen draw); between drawings a refresh only signals the
// keep-alive interface, so loaders may call ProgressRefresh as often as they
// like.
//
// Progress objects nest: the current one is the innermost started, and its
// destruction makes the one before it current again. The active one is the
// one ProgressRefresh steps: the first started while none was active. Both
// are weak links, so they read null once their progress is gone.
#include <cstdint>

#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "Es/Types/refCount.hpp"

class Font;
class ProgressDisplay;

// The freeze watchdog limit (ms) that long operations set.
constexpr int32_t ProgressWatchdogLimitMs = 900000;

// Source position of the check that a progress owning the frame finds the
// engine still inside it when it dies.
namespace ProgressSource {
constexpr const char *File = "lib/progress";
constexpr int LineFrameOpen = 0;
} // namespace ProgressSource

class Progress : public RemoveLLinks {
public:
  // previous: the progress current when this one starts; ownsFrame: this one
  // closes the engine's frame when it dies.
  Progress(Progress *previous, bool ownsFrame);
  ~Progress() override;

  virtual void AddTotal(float amount) { _total += amount; }
  virtual void Add(float amount) { _pos += amount; }
  // One drawing step: nothing until the delay has passed, then the opening
  // frames, then one frame per call.
  virtual void Draw();
  // The rate-limited refresh: draws when the interval has passed, else gives
  // the keep-alive interface a sign of life.
  virtual void Refresh();
  virtual void Reset();
  // Paints once the opening frames are drawn, without beginning or ending
  // engine frames.
  virtual void DrawFrame();
  // Keeps refreshing until the minimum duration has passed, closes a frame
  // it owns, and releases title, subtitle and display.
  virtual void Finish();
  virtual void SetPos(float pos) { _pos = pos; }
  virtual void SetRest(float rest) { _pos = _total - rest; }
  virtual bool IsVisible() const;
  // Frames are drawn over the last picture instead of a cleared screen.
  virtual void DrawOverLast() { _clearFrames = false; }
  virtual bool IsSceneReady() const;

  // Starts the progress with a display (may be null): no drawing before
  // delayMs, Finish not before minimumMs.
  void Start(ProgressDisplay *display, int32_t delayMs, int32_t minimumMs);
  // Starts it with a title drawn in the middle of the screen. A null font
  // takes "font" of CfgInGameUI >> "ProgressFont", a size below 0 its "size".
  void StartText(const RString &title, const RString &subtitle, Font *font, float size, int32_t delayMs,
                 int32_t minimumMs);
  void StartText(const RString &title, int32_t delayMs, int32_t minimumMs);

  float GetTotal() const { return _total; }
  float GetPos() const { return _pos; }
  float GetShown() const { return _shown; }
  const RString &GetTitle() const { return _title; }
  const RString &GetSubtitle() const { return _subtitle; }
  Font *GetFont() const { return _font.GetRef(); }
  float GetFontSize() const { return _fontSize; }
  ProgressDisplay *GetDisplay() const;
  bool ClearsFrames() const { return _clearFrames; }
  bool IsDrawn() const { return _drawn; }
  bool OwnsFrame() const { return _ownsFrame; }
  Progress *GetPrevious() const { return _previous.GetLink(); }

private:
  void Paint();
  void FrameStep();
  void OpeningStep();
  // Closes an open frame: paints the progress on it, finishes and presents it.
  void PaintAndPresent();
  void SetDisplay(ProgressDisplay *display);

  float _total = 0;
  float _pos = 0;
  float _shown = 0;
  LLink<Progress> _previous;
  int32_t _drawStart = 0;
  int32_t _finishNotBefore = 0;
  RString _title;
  RString _subtitle;
  Ref<Font> _font;
  float _fontSize = 0;
  Ref<ProgressDisplay> _display;
  int32_t _lastDraw = 0;
  int32_t _started = 0;
  bool _clearFrames = true;
  bool _drawn = false;
  bool _ownsFrame = false;
};

// A counted, weakly linkable handle with no operations of its own.
class ProgressHandle : public RemoveLLinks {};

// A new progress made current (and active when none is), or null when
// there is no engine. drawOverLast: frames are drawn over the last picture.
// The forms: a new progress display from "RscDisplayNotFreeze" with the
// title, a given display, or none.
Ref<Progress> StartProgress(bool drawOverLast, const RString &title, int32_t delayMs = 0, int32_t minimumMs = 0);
Ref<Progress> StartProgress(bool drawOverLast, ProgressDisplay *display, int32_t delayMs = 0, int32_t minimumMs = 0);
Ref<Progress> StartProgress(bool drawOverLast, int32_t delayMs = 0, int32_t minimumMs = 0);

// The current and the active progress; null when there is none.
Progress *CurrentProgress();
Progress *ActiveProgress();

// Enables the warning of late refreshes ("ProgressRefresh not called for
// %d ms", written for every second refresh that comes 250 ms or more after
// the one before); off by default.
void EnableProgressRefreshWarning(bool enable);

// The sound system's keep-alive, called by every drawing step of a
// progress; none until the sound system installs one.
using ProgressSoundHook = void (*)();
ProgressSoundHook SetProgressSoundHook(ProgressSoundHook hook);

// ProgressRefresh and ProgressAdd are declared in lib/World/world.hpp, where
// the loaders reach them.
