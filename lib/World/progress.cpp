/*
 * Keeps the screen alive during long work by drawing frames from inside it. ProgressRefresh goes
 * to the active progress, the one that found no other active when it started, while ProgressAdd
 * goes to the current one, normally the latest started. Refresh decides whether a drawing is due,
 * Draw steps the engine's frames, and Paint fills them with the loading screen or else the title,
 * bar and display. A step leaves its new frame open for the next step to paint, so the progress
 * that owns the frame has to close it in Finish.
 */
#include "lib/World/progress.hpp"

#include <cmath>
#include <cstdio>

#include "El/Math/color.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Framework/freezeWatchdog.hpp"
#include "Es/Framework/globalAlive.hpp"
#include "Es/Platform/crashSignals.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Ui/loadingScreen.hpp"
#include "lib/Ui/progressDisplay.hpp"
#include "lib/Ui/titleEffects.hpp"
#include "lib/World/world.hpp"

namespace {

// The current and the active progress, built on first use.
LLink<Progress> &CurrentLink() {
  static LLink<Progress> link;
  return link;
}
LLink<Progress> &ActiveLink() {
  static LLink<Progress> link;
  return link;
}

// The time of the last refresh, the late mark and whether late refreshes
// are reported.
constinit int32_t GLastRefresh = 0;
constinit bool GLateRefresh = false;
constinit bool GRefreshWarning = false;
// The time of the last painting.
constinit int32_t GLastPaint = 0;
// Work added to the loading progress (kept for the loaders that read it).
constinit int64_t GProgressPosition = 0;

constinit ProgressSoundHook GSoundHook = nullptr;

// Late refreshes: 250 ms or more after the last one flips the mark, and a
// flip to set is reported; a refresh in time clears it.
constexpr int32_t LateRefreshMs = 250;
// The drawing intervals: on track, lagging, and lagging with a refresh rate
// the engine cannot give.
constexpr int32_t DrawIntervalMs = 100;
constexpr int32_t LagIntervalMs = 50;
// Longest time a painting steps the loading screen and the effects by.
constexpr int32_t MaxPaintStepMs = 300;

void SetWatchdogLimit() {
  if (FreezeWatchdog *watchdog = GFreezeWatchdog.load(std::memory_order_acquire))
    watchdog->SetLimit(ProgressWatchdogLimitMs);
}

// Has to run before GLastRefresh is updated. With refreshes 300 ms apart, the first is reported,
// the second only flips the mark back and the third is reported again, so a steady delay reports
// every other time.
void CheckLateRefresh(int32_t now) {
  if (!GRefreshWarning) return;
  const int32_t since = now - GLastRefresh;
  if (since < LateRefreshMs) {
    GLateRefresh = false;
    return;
  }
  GLateRefresh = !GLateRefresh;
  if (!GLateRefresh) return;
  char text[64];
  std::snprintf(text, sizeof text, "ProgressRefresh not called for %d ms", int(since));
  FreezeWatchdog *watchdog = GFreezeWatchdog.load(std::memory_order_acquire);
  // With a running watchdog the text goes to the debug log only; without one it goes to the report
  // writer, if one is set.
  if (watchdog && watchdog->Running()) {
    LogDebugLine("%s", text);
  } else if (FrozenReportWriter writer = GetFrozenReportWriter()) {
    writer(text, Platform::CallerContext(), false);
  }
}

bool HasTextBank() { return GEngine && GEngine->TextBank(); }

// Fills a rectangle (screen pixels) with a colour over a plain white
// preloaded texture.
void FillRect(float x, float y, float w, float h, PackedColor color) {
  Draw2DPars pars;
  pars.Init();
  pars.SetColor(color);
  pars.mip.texture = GetDefaultTexture();
  GEngine->Draw2DPixel(pars, Rect2D(x, y, w, h), Rect2D(0, 0, float(GEngine->Width()), float(GEngine->Height())));
}

} // namespace

// ---- the progress --------------------------------------------------------------------

Progress::Progress(Progress *previous, bool ownsFrame) : _previous(previous), _ownsFrame(ownsFrame) {
  _started = _lastDraw = GetAppTimeMs();
}

Progress::~Progress() {
  // Finish normally closes the owned frame. If it is still open here, that is reported and the
  // frame is closed, so the engine isn't left inside it.
  if (_ownsFrame && GEngine && GEngine->IsInFrame()) {
    FailedCheck(ProgressSource::File, ProgressSource::LineFrameOpen, "Should not be reached");
    if (_drawn) DrawFrame();
    GEngine->FinishDraw(false, false, RString());
    GEngine->NextFrame(true);
  }
  LLink<Progress> &current = CurrentLink();
  // Only the current progress hands back to its predecessor; one destroyed out of order leaves the
  // later one current.
  if (current.GetLink() == this) current = _previous.GetLink();
  SetDisplay(nullptr);
}

ProgressDisplay *Progress::GetDisplay() const { return _display.GetRef(); }

void Progress::SetDisplay(ProgressDisplay *display) {
  // Detach and Attach stay paired: the old display is detached while still referenced, and the new
  // one attached once it is held.
  if (_display) _display->Detach();
  _display = display;
  if (_display) _display->Attach();
}

void Progress::Start(ProgressDisplay *display, int32_t delayMs, int32_t minimumMs) {
  SetWatchdogLimit();
  const int32_t now = GetAppTimeMs();
  _started = now;
  _drawStart = now + delayMs;
  // The delay holds back the first drawing, the minimum holds back the end of Finish; both count
  // from this start.
  _finishNotBefore = now + minimumMs;
  SetDisplay(display);
  // Only the position restarts; a total set earlier stays until Reset.
  _pos = 0;
  _title = RString();
  _subtitle = RString();
}

void Progress::StartText(const RString &title, const RString &subtitle, Font *font, float size, int32_t delayMs,
                         int32_t minimumMs) {
  // Start clears both texts, so they can be set only after it.
  Start(nullptr, delayMs, minimumMs);
  _title = title;
  _subtitle = subtitle;
  // A null font or a negative size means "take it from the configuration"; given values win. If
  // the class or entry is missing too, the null or negative value is stored as it is.
  if (!font || size < 0) {
    ParamEntryPtr ui = Pars().FindEntry("CfgInGameUI");
    ParamEntryPtr cls = ui && ui->IsClass() ? ui->FindEntry("ProgressFont") : ParamEntryPtr();
    if (cls && cls->IsClass()) {
      ParamEntryPtr name = cls->FindEntry("font");
      if (!font && name && GEngine) {
        FontID id = GetFontID(name->GetValue().Data());
        // Loaded into the member first, so that the font is already held while the plain pointer
        // is used.
        _font = GEngine->LoadFont(id.name, id.languageId);
        font = _font.GetRef();
      }
      ParamEntryPtr sizeEntry = cls->FindEntry("size");
      if (size < 0 && sizeEntry) size = sizeEntry->GetFloat();
    }
  }
  _font = font;
  _fontSize = size;
}

void Progress::StartText(const RString &title, int32_t delayMs, int32_t minimumMs) {
  StartText(title, RString(), nullptr, -1, delayMs, minimumMs);
}

void Progress::Reset() {
  _clearFrames = true;
  _drawn = false;
  _total = _pos = _shown = 0;
}

bool Progress::IsVisible() const {
  return HasTextBank() && (_title.GetLength() > 0 || _display);
}

// Unlike IsVisible, this also accepts a loading screen as something to show, and wants the text
// bank ready, not just present.
bool Progress::IsSceneReady() const {
  if (!GEngine) return false;
  if (_title.GetLength() == 0 && !_display && !GetLoadingScreen()) return false;
  AbstractTextBank *bank = GEngine->TextBank();
  return bank && bank->IsReady();
}

void Progress::Refresh() {
  const int32_t now = GetAppTimeMs();
  CheckLateRefresh(now);
  GLastRefresh = now;
  if (HasTextBank() && (_title.GetLength() > 0 || _display || GetLoadingScreen())) {
    int32_t interval = DrawIntervalMs;
    // True when the last painted share is off by more than 1% of the total. With a total of 200, a
    // position of 50 and 0.2 shown, the gap is 10 against a limit of 2, so drawing speeds up.
    if (_total > 0 && std::fabs(_total * _shown - _pos) > 0.01f * _total) {
      interval = LagIntervalMs;
      if (GEngine->IsRefreshLocked()) {
        // An engine locked to a refresh rate it cannot name keeps the lag
        // interval rather than dividing by zero.
        const int32_t rate = GEngine->RefreshRate();
        // At 60 Hz with one frame ahead this is 16 * 2 = 32 ms, in whole-number division.
        if (rate > 0) interval = 1000 / rate * (GEngine->GetFramesAhead() + 1);
      }
    }
    if (now >= _lastDraw + interval) {
      _lastDraw = now;
      Draw();
      // Read again so that the time spent drawing does not count towards a late refresh.
      GLastRefresh = GetAppTimeMs();
      return;
    }
  }
  // Reached only when no drawing was due.
  GlobalAlive();
}

void Progress::Draw() {
  // Called on every Draw, even while the start delay still holds back the picture.
  if (GSoundHook) GSoundHook();
  if (_drawn) {
    FrameStep();
    return;
  }
  // Until the delay has passed nothing is drawn and _drawn stays false, so short work may finish
  // without ever showing.
  if (GetAppTimeMs() < _drawStart) return;
  if (_clearFrames) OpeningStep();
  else FrameStep();
  // The first step may find no open frame to present. Two more steps get the painted picture
  // presented before control returns to the work.
  FrameStep();
  FrameStep();
  _drawn = true;
}

void Progress::PaintAndPresent() {
  Paint();
  GEngine->FinishDraw(false, false, RString());
  GEngine->NextFrame(true);
}

void Progress::FrameStep() {
  if (!GEngine) return;
  // Paints and presents the frame left open by the step before; the frame opened below waits for
  // the next step.
  if (GEngine->IsInFrame()) PaintAndPresent();
  GEngine->BeforeDraw();
  if (GEngine->InitDraw(false) && _clearFrames) GEngine->Clear(Color(0, 0, 0, 1));
}

void Progress::OpeningStep() {
  if (!GEngine) return;
  // Differs from FrameStep when no frame is open: the engine is first set up for progress drawing.
  if (GEngine->IsInFrame()) PaintAndPresent();
  else GEngine->InitProgressDraw();
  if (GEngine->InitDraw(false) && _clearFrames) GEngine->Clear(Color(0, 0, 0, 1));
}

void Progress::DrawFrame() {
  if (_drawn) Paint();
}

void Progress::Paint() {
  Engine *engine = GEngine;
  if (!engine || !engine->CanDraw()) return;
  const int32_t now = GetAppTimeMs();
  int32_t elapsed = now - GLastPaint;
  // After a pause of 5 seconds, effects advance by 0.3 seconds instead of jumping to their end.
  if (elapsed > MaxPaintStepMs) elapsed = MaxPaintStepMs;
  GLastPaint = now;
  const bool textBank = engine->TextBank() != nullptr;

  // A loading screen replaces the title, bar and display, which are not painted while it exists;
  // the world's title and cut effects are drawn over it.
  if (LoadingScreen *screen = GetLoadingScreen()) {
    const float deltaT = float(elapsed) / 1000.0f;
    screen->Step(deltaT);
    if (World *world = GWorld) {
      if (TitleEffect *title = world->GetTitleEffect()) {
        title->Simulate(deltaT);
        title->Draw();
        if (title->IsTerminated()) world->SetTitleEffect(nullptr);
      }
      AutoArray<Ref<TitleEffect>> &layers = world->CutEffects();
      for (int i = 0; i < layers.Size(); ++i) {
        TitleEffect *effect = layers[i].GetRef();
        if (!effect) continue;
        effect->Simulate(deltaT);
        effect->Draw();
        // The slot is emptied, not removed, so the other layers keep their indices.
        if (effect->IsTerminated()) layers[i] = nullptr;
      }
    }
    // Records the share as of this painting; Refresh compares it with the position to see how far
    // the picture lags.
    if (textBank && _total > 0) _shown = _pos / _total;
    SetWatchdogLimit();
    return;
  }

  const bool title = textBank && _title.GetLength() > 0;
  if (_total > 0 && (title || _display)) _shown = _pos / _total;

  if (title) {
    // The 2D area of the interface, in pixels.
    const float areaX = float(engine->Left2D());
    const float areaY = float(engine->Top2D());
    const float screenW = float(engine->Width2D());
    const float screenH = float(engine->Height2D());
    const float w = 0.3f * screenW;
    const float h = 0.01f * screenH;
    const float left = areaX + 0.5f * (screenW - w);
    // t runs from 0 to 2 in 6 seconds, and p folds it into a sweep right and back. At 4500 ms, t =
    // 1.5 and p = 0.5: the block is in the middle, moving left.
    const float t = std::fmod(float(now - _started) / 3000.0f, 2.0f);
    if (t > 0.001f) {
      const float p = t <= 1.0f ? t : 2.0f - t;
      const float blockW = 0.05f * w;
      // p scales w - blockW, not w, so the block stays inside the bar's width at both ends.
      FillRect(left + p * (w - blockW), areaY + 0.6f * screenH - 0.5f * h, blockW, h, PackedColor(Color(0.1f, 0.1f, 0.05f, 1)));
    }
    SetWatchdogLimit();
    TextDrawAttr attr;
    attr.size = _fontSize;
    attr.font = _font.GetRef();
    attr.color = PackedColor(0xFFFFFFFF);
    // Half the measured width is taken from 0.5 to centre the title. Text is placed in fractions
    // here, unlike the rectangles, which are in pixels.
    const float textW = engine->GetTextWidth(attr, _title.Data());
    engine->DrawText(0.5f - 0.5f * textW, 0.5f, attr, _title.Data());
    if (_total > 0) {
      const float top = areaY + 0.57f * screenH - 0.5f * h;
      // The dark full-width bar goes first; the white part, scaled by _shown, covers it from the
      // left.
      FillRect(left, top, w, h, PackedColor(Color(0.1f, 0.1f, 0.1f, 1)));
      FillRect(left, top, _shown * w, h, PackedColor(0xFFFFFFFF));
    }
  }

  if (_display) {
    _display->Update(now - _started, int32_t(_pos), int32_t(_total));
    _display->SetFade(1.0f);
  }
}

void Progress::Finish() {
  CheckLateRefresh(GetAppTimeMs());
  // Waits out the minimum time in a loop that keeps refreshing the active progress, which may be
  // another one than this.
  while (GetAppTimeMs() < _finishNotBefore) {
    if (Progress *active = ActiveLink().GetLink()) active->Refresh();
  }
  // Only the owner closes the frame. A progress started inside an open frame, or while another was
  // current, leaves it to whoever opened it.
  if (_ownsFrame && GEngine && GEngine->IsInFrame()) {
    DrawFrame();
    GEngine->FinishDraw(false, false, RString());
    GEngine->NextFrame(true);
    GEngine->BeforeDraw();
  }
  // With no title and no display, later refreshes of this progress draw only if there is a loading
  // screen.
  _title = RString();
  _subtitle = RString();
  SetDisplay(nullptr);
  _clearFrames = true;
}

// ---- starting and the globals --------------------------------------------------------

namespace {
Ref<Progress> StartWith(bool drawOverLast, ProgressDisplay *display, int32_t delayMs, int32_t minimumMs) {
  if (!GEngine) return Ref<Progress>();
  Progress *previous = CurrentLink().GetLink();
  // Owns the frame only if no progress was current and no frame was open, so that an open frame
  // then comes from its own drawing.
  Ref<Progress> progress(new Progress(previous, !previous && !GEngine->IsInFrame()));
  // Must come before the first Draw below, which depends on whether frames are cleared.
  if (drawOverLast) progress->DrawOverLast();
  CurrentLink() = progress.GetRef();
  progress->Start(display, delayMs, minimumMs);
  // A nested progress becomes current but not active: it collects the added work while the outer
  // one keeps being drawn.
  if (!ActiveLink().GetLink()) {
    ActiveLink() = progress.GetRef();
    progress->Draw();
    GLastRefresh = GetAppTimeMs();
  }
  return progress;
}
} // namespace

Ref<Progress> StartProgress(bool drawOverLast, const RString &title, int32_t delayMs, int32_t minimumMs) {
  // Tested here as well, so that no display is created when StartWith would return null anyway.
  if (!GEngine) return Ref<Progress>();
  Ref<ProgressDisplay> display(new ProgressDisplay(RString(ProgressDisplayResource), title));
  return StartWith(drawOverLast, display.GetRef(), delayMs, minimumMs);
}

Ref<Progress> StartProgress(bool drawOverLast, ProgressDisplay *display, int32_t delayMs, int32_t minimumMs) {
  return StartWith(drawOverLast, display, delayMs, minimumMs);
}

Ref<Progress> StartProgress(bool drawOverLast, int32_t delayMs, int32_t minimumMs) {
  return StartWith(drawOverLast, nullptr, delayMs, minimumMs);
}

Progress *CurrentProgress() { return CurrentLink().GetLink(); }
Progress *ActiveProgress() { return ActiveLink().GetLink(); }

void EnableProgressRefreshWarning(bool enable) { GRefreshWarning = enable; }

// Returns the hook it replaces, so a caller can put it back afterwards.
ProgressSoundHook SetProgressSoundHook(ProgressSoundHook hook) {
  ProgressSoundHook previous = GSoundHook;
  GSoundHook = hook;
  return previous;
}

void ProgressRefresh() {
  if (Progress *active = ActiveLink().GetLink()) active->Refresh();
}

void ProgressAdd(int32_t amount) {
  // Counted even when no progress is current; the total is separate from any progress's own
  // position.
  GProgressPosition += amount;
  if (Progress *current = CurrentLink().GetLink()) current->Add(float(amount));
}
int64_t ProgressPosition() { return GProgressPosition; }
// Clears the loaders' counter only; the current progress keeps its position.
void ProgressReset() { GProgressPosition = 0; }
