// The server's diagnostics on the host's screen and the countdown of a wait
// for players: the lag overlay of the players' desynchronisation samples,
// switched by debug key 7, and the seconds left of a wait, announced to the
// players when they change.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "El/Enum/enumNames.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/font.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Ui/input.hpp"

namespace {

// The overlay: the debug key, players below the threshold are left out,
// the bar is full at the full-scale value.
constexpr int32_t LagDiagnosticsKey = 7;
constexpr float LagThreshold = 1.0f;
constexpr float LagFullScale = 100.0f;
constexpr float LagLeft = 0.05f, LagTop = 0.08f, LagLineHeight = 0.02f, LagBarWidth = 0.8f;
constexpr uint32_t LagBarColor = 0x60404000;
constexpr uint32_t LagTextColor = 0xc0ffffff;

} // namespace

void NetworkServer::DrawLagDiagnostics() {
  if (GInput().GetDebugKeyToDo(LagDiagnosticsKey, true)) {
    _lagDiagnostics = !_lagDiagnostics;
    ShowTimedMessage(500, "Lag diags %s", _lagDiagnostics ? "On" : "Off");
  }
  if (!_lagDiagnostics || !GEngine) return;
  Engine &engine = *GEngine;
  const Rect2D screen(0, 0, float(engine.Width2D()), float(engine.Height2D()));
  float y = LagTop;
  for (const NetworkPlayerInfo &info : _players) {
    const NetworkStatistics &lag = info.desyncStats;
    const float largest = lag.HasSamples() ? lag.maximum : 0.0f;
    if (!(largest >= LagThreshold)) continue;
    Draw2DPars pars;
    pars.SetColor(PackedColor(LagBarColor));
    const float share = std::min(lag.last / LagFullScale, 1.0f);
    engine.Draw2D(pars, engine.Convert2DRect(Rect2D(LagLeft, y, LagBarWidth * share, LagLineHeight)), screen);
    char line[512];
    CrtFormat(line, sizeof line, "%s - %g, max %g, avg %g", info.name.Data() ? info.name.Data() : "", double(lag.last),
              double(largest), double(lag.Average()));
    TextDrawAttr attr;
    attr.size = LagLineHeight, attr.font = engine.GetDefaultFont(), attr.color = PackedColor(LagTextColor);
    engine.DrawText(LagLeft, y, attr, line);
    y += LagLineHeight;
  }
}

bool NetworkServer::WaitForPlayers(int32_t ready, int32_t total, int32_t minimumMs, int32_t maximumMs) {
  // Fewer than 8 players count as if there were 8.
  const float fraction = total >= 8 ? float(ready) / float(total) : float(ready) * 0.125f;
  // A minimum above the maximum leaves no span: the wait ends at the
  // minimum (the unsigned difference would wrap to weeks).
  const uint32_t span = maximumMs > minimumMs ? uint32_t(maximumMs) - uint32_t(minimumMs) : 0u;
  const int64_t rest = std::llround(double(float(span) * (1.0f - fraction)));
  const int32_t end = int32_t(uint32_t(_serverStateTime) + uint32_t(minimumMs) + uint32_t(int32_t(rest)));
  const int32_t now = GetAppTimeMs();
  // Application times wrap; the end is compared by its distance from now.
  const int32_t left = int32_t(uint32_t(end) - uint32_t(now));
  if (left <= 0) return true;
  const int32_t seconds = left / 1000 + 1;
  if (seconds != _lastWaitAnnounced) {
    ServerTimeoutMessage message;
    message.timeout = seconds;
    SendToStatePlayers(message, NMFGuaranteed, NCSConnected);
    _lastWaitAnnounced = seconds;
  }
  ShowTimedMessage(1000, "Time left: %d", seconds);
  return false;
}
