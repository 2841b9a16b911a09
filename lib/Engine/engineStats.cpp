// The statistics overlay, the low-frame-rate warning box and the on-screen
// message list drawn over each frame.
#include <algorithm>
#include <cstdio>
#include <map>

#include "El/Common/perfLog.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/sysSync.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Engine/txtBank.hpp"

namespace {

FrameStatsHooks BaseFrameStatsHooks;
int32_t GLowFpsLevel = 0;
// The map is a function-local static, built on the first call, so it exists for callers that run
// during static initialisation.
std::map<int32_t, int32_t> &KeyPresses() {
  static std::map<int32_t, int32_t> presses;
  return presses;
}

const char *const LowFpsNames[] = {"None", "Minimal", "Relaxed", "Strict"};
// Entry i belongs to detection level i + 1, and a level also tests the entries below its own. The
// average thresholds of zero let through every positive average rate.
constexpr float MinimumRateThresholds[] = {14.0f, 18.0f, 19.5f};
constexpr float AverageRateThresholds[] = {0.0f, 0.0f, 0.0f};
constexpr uint32_t WarningBoxColors[] = {0x80ff0000, 0x60ff8000, 0x40ffff00};
constexpr float OverlayTextSize = 0.02f;

} // namespace

// DrawStats calls through this pointer unchecked, so a replacement must not be null and must
// outlive its use here.
FrameStatsHooks *GFrameStatsHooks = &BaseFrameStatsHooks;

int32_t LowFpsDetectionLevel() { return GLowFpsLevel; }
// The level is stored as given. DrawStats uses it as the bound of its walk over three-entry
// tables, so callers must pass 0 to 3.
void SetLowFpsDetectionLevel(int32_t level) { GLowFpsLevel = level; }
const char *LowFpsDetectionName(int32_t level) { return level >= 0 && level < 4 ? LowFpsNames[level] : ""; }

// Keys are scan codes 0..255; other codes have no presses here.
int8_t GetKeyPressCount(int32_t key, bool clear) {
  if (key < 0 || key > 255) return 0;
  auto found = KeyPresses().find(key);
  if (found == KeyPresses().end()) return 0;
  const int8_t count = int8_t(std::clamp(found->second, -128, 127));
  // Clearing removes the entry, so the presses are handed out once; without it the next call sees
  // the same count.
  if (clear) KeyPresses().erase(found);
  return count;
}

void AddKeyPresses(int32_t key, int32_t count) {
  if (key < 0 || key > 255) return;
  // Held saturated, so a long run of presses never wraps the count.
  int32_t &pending = KeyPresses()[key];
  // Clamping the count first keeps the sum from overflowing: 100 pending plus 1000 becomes 100 +
  // 127 = 227, held as 127.
  pending = std::clamp(pending + std::clamp(count, -128, 127), -128, 127);
}

// The bias is worked out from the base bias, not the current one, so repeated resets don't add up.
void Engine::ResetStats() {
  _statsStart = Platform::TickCount();
  if (AbstractTextBank *bank = TextBank()) bank->SetMipBias(1.3f * bank->GetBaseBias());
}

// Runs in a fixed order: the level key, then either the statistics or the low-rate warning, then
// the messages, which are drawn in both cases.
void Engine::DrawStats() {
  // The level key steps through the detection levels.
  if (const int8_t presses = GetKeyPressCount(LowFpsLevelKey, true)) {
    int32_t level = GLowFpsLevel + presses;
    // Leaving the range lands on the opposite end, whatever the distance: level 3 plus 2 presses
    // gives 0, and level 0 minus 1 gives 3.
    if (level < 0) level = 3;
    if (level >= 4) level = 0;
    GLowFpsLevel = level;
    ShowTimedMessage(500, "Low fps detection %s", LowFpsNames[level]);
  }
  // The shadow offset is a thousandth of the area but at least one pixel: a width of 1920 gives 2,
  // and 640 gives 1.
  const float shadowX = float(std::max(1, RoundToInt(float(Width2D()) * 0.001f)));
  const float shadowY = float(std::max(1, RoundToInt(float(Height2D()) * 0.001f)));
  const PackedColor textColor(Color(1.0f, 0.8f, 0.5f, 0.8f));
  const PackedColor warningColor(Color(1.0f, 0.7f, 0.2f, 0.8f));
  auto drawShadowed = [&](float x, float y, Font *font, float size, PackedColor color, const char *text) {
    TextDrawAttr attr;
    attr.font = font, attr.size = size;
    Point2DFloat p = Convert2DPoint(Point2DFloat{x, y});
    // The dark copy goes first so that the coloured text covers it.
    attr.color = PackedColor(0xff000000);
    DrawTextPixelsNoClip(p.x + shadowX, p.y + shadowY, attr, text);
    attr.color = color;
    DrawTextPixelsNoClip(p.x, p.y, attr, text);
  };
  auto fillArea = [&](const Rect2D &area, PackedColor color) {
    FillRectPixels(MipInfo{GetDefaultTexture(), 0}, color, Convert2DRect(area), Rect2DClipUnlimited);
  };
  char line[128];
  uint32_t sum16 = 0, max16 = 0;
  for (int k = 0; k < FrameHistory; ++k) sum16 += _frameDurations[k], max16 = std::max(max16, _frameDurations[k]);
  const float average16 = float(sum16) / FrameHistory;

  if (_showStats >= 1) {
    const float iFps = _lastFrameDuration ? 1000.0f / float(_lastFrameDuration) : 1000.0f;
    float aFps = 1000.0f / average16, mFps;
    if (IsVSync()) {
      // With vertical sync, rates come from refreshes per frame: 60 Hz at an average of 2
      // refreshes is 30 frames per second.
      aFps = float(RefreshRate()) / GetAvgFrameRefreshes();
      mFps = float(RefreshRate()) / float(GetMaxFrameRefreshes());
    } else {
      mFps = 1.0f / GetMaxFrameTime();
    }
    // Averages the per-frame rates rather than dividing total triangles by total time. A frame of
    // duration 0 counts as one millisecond.
    float tps = 0;
    for (int k = 0; k < FrameHistory; ++k)
      tps += _frameDurations[k] ? float(_frameTris[k]) * 1000.0f / float(_frameDurations[k]) : float(_frameTris[k]) * 1000.0f;
    tps /= FrameHistory;
    float y = 0.05f;
    auto next = [&](const char *text, PackedColor color) {
      if (*text) drawShadowed(0.05f, y, _overlayFont.GetRef(), OverlayTextSize, color, text);
      // The position advances for empty text too, which is how the blank line below is made.
      y += 0.02f;
    };
    std::snprintf(line, sizeof line, "iFPS %7.2f", double(iFps));
    next(line, textColor);
    std::snprintf(line, sizeof line, "aFPS %7.2f", double(aFps));
    next(line, textColor);
    std::snprintf(line, sizeof line, "mFPS %7.2f", double(mFps));
    next(line, mFps < 16 ? warningColor : textColor);
    next("", textColor);
    std::snprintf(line, sizeof line, "aTPS %7.0f", double(tps));
    next(line, textColor);
    // No scene sets a density here.
    std::snprintf(line, sizeof line, "Density %.4f", 0.0);
    next(line, textColor);
    std::snprintf(line, sizeof line, "wset %d", int(GetWorkingSetBytes() >> 20));
    next(line, textColor);
    std::snprintf(line, sizeof line, "MemPF %d", int(GetPagefileBytes() >> 20));
    next(line, textColor);
  } else if (GLowFpsLevel > 0 && GFrameStatsHooks->CheckLowFpsDetection()) {
    float minimumRate, averageRate;
    if (IsVSync()) {
      averageRate = float(RefreshRate()) / GetAvgFrameRefreshes();
      minimumRate = float(RefreshRate()) / float(GetMaxFrameRefreshes());
    } else {
      // A history of zero durations counts as 1000 frames per second, which avoids dividing by
      // zero.
      minimumRate = max16 ? 1000.0f / float(max16) : 1000.0f;
      averageRate = average16 > 0 ? 1000.0f / average16 : 1000.0f;
    }
    // Thresholds rise, so the first one missed is the most severe. At level 3, a minimum rate of
    // 17 passes 14, misses 18 and gets the second colour; the break then leaves one box and one
    // hook call per frame.
    for (int i = 0; i < GLowFpsLevel; ++i) {
      if (minimumRate > MinimumRateThresholds[i] && averageRate > AverageRateThresholds[i]) continue;
      fillArea(Rect2D{0.05f, 0.08f, 0.04f, 0.04f}, PackedColor(WarningBoxColors[i]));
      if (GLowFpsLevel <= 2) {
        std::snprintf(line, sizeof line, "aFPS %7.2f", double(averageRate));
        drawShadowed(0.05f, 0.05f, _overlayFont.GetRef(), OverlayTextSize, textColor, line);
        std::snprintf(line, sizeof line, "mFPS %7.2f", double(minimumRate));
        drawShadowed(0.05f, 0.07f, _overlayFont.GetRef(), OverlayTextSize, textColor, line);
      }
      GFrameStatsHooks->OnLowFps(minimumRate, averageRate);
      break;
    }
  }

  // Messages, oldest id first.
  std::sort(_messages.begin(), _messages.end(), [](const EngineMessage &a, const EngineMessage &b) {
    // The sort isn't stable, so messages that share both id and sub may appear in any order.
    return a.id != b.id ? a.id < b.id : a.sub < b.sub;
  });
  TextDrawAttr messageStyle;
  messageStyle.font = _debugFont.GetRef();
  messageStyle.size = _debugFontSize;
  float widest = 0;
  for (const EngineMessage &m : _messages) widest = std::max(widest, GetTextWidth(messageStyle, m.text.Data()));
  if (widest > 0) {
    const float w = float(Width2D()), h = float(Height2D());
    // Text widths are fractions of the 2D width, hence the factor w. The left edge, w / 32,
    // matches the x of 0.03125 used for the lines.
    Rect2D box{w / 32, h * 0.0025f, w * widest, h * float(_messages.size()) * _debugFontSize};
    FillRectPixels(MipInfo{GetDefaultTexture(), 0}, PackedColor(Color(0, 0, 0, 0.8f)), OffsetRect2D(box),
                   Rect2DClipUnlimited);
  }
  float y = 0.0025f;
  // Each message is drawn before its expiry is tested, so an expired one still shows in this
  // frame. After an erase the index stays, as the next message has moved into its place.
  for (size_t i = 0; i < _messages.size();) {
    drawShadowed(0.03125f, y, _debugFont.GetRef(), _debugFontSize, PackedColor(0xffffffff), _messages[i].text.Data());
    y += _debugFontSize;
    // The signed difference stays right when the tick counter wraps: expiry 0xFFFFFFF0 and frame
    // start 0x10 differ by 32, so the message has expired.
    if (int32_t(_frameStart - _messages[i].expiry) >= 0)
      _messages.erase(_messages.begin() + ptrdiff_t(i));
    else
      ++i;
  }
}
