// The session browser's frame over 2000 found sessions on the counting
// engine: the rows refilled from the network manager, the details panel
// refilled and 20 visible rows drawn; beside copying the same 2000 records
// into a std::vector once per frame. Aim: within 3 times. And the sort of
// the 2000 sessions by each column, beside std::sort of the same index
// array with the same comparison. Aim: within 2 times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/sessionBrowser.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"

namespace {

// Twenty rows are what the list configured below can show: height 0.8 divided by rowHeight 0.04.
constexpr int SessionBenchCount = 2000, SessionBenchVisibleRows = 20;

class SessionBenchEngine : public enginetest::RecordingEngine {
public:
  SessionBenchEngine() { countOnly = true; }
  float GetTextWidth(const TextDrawAttr &, const char *text) override {
    return 0.01f * float(text ? std::char_traits<char>::length(text) : 0);
  }
};

class SessionBenchNetwork : public NetworkManager {
public:
  bool Init(const RString &, int32_t, bool) override { return true; }
  // Appends to the answer without emptying it first, so a caller that passes a filled array finds
  // the 2000 records behind its old ones.
  void UpdateSessions(AutoArray<SessionInfo> &answer) override {
    for (int i = 0; i < found.Size(); ++i) answer.Add(found[i]);
  }
  AutoArray<SessionInfo> found;
};

std::string SessionBenchConfig() {
  // The list must keep idc 102, by which SessionBenchScope looks it up. Its six column widths add
  // up to 0.95 of the list.
  std::string controls =
      "class List { idc = 102; type = 5; style = 0; x = 0.1; y = 0.1; w = 0.6; h = 0.8; font = \"f\"; sizeEx = 0.03;"
      " rowHeight = 0.04; colorText[] = {1, 1, 1, 1}; colorSelect[] = {1, 1, 0, 1}; autoScrollSpeed = -1;"
      " autoScrollDelay = 5; autoScrollRewind = 0; maxHistoryDelay = 1; columns[] = {0.3, 0.1, 0.2, 0.15, 0.1, 0.1};"
      " colorPingGood[] = {0, 1, 0, 1}; };";
  // Each number becomes a plain control whose class name is built from its idc, such as C105, so
  // the names stay unique inside "controls". They share one position, since the benchmark does not
  // depend on the layout.
  for (int idc : {105, 108, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 138, 139, 142, 144, 145, 146, 147,
                  148, 149, 152, 143, 150, 151, 154, 111, 140, 113, 115, 117, 119})
    controls += "class C" + std::to_string(idc) + " { type = 0; style = 0; idc = " + std::to_string(idc) +
                "; x = 0.7; y = 0.1; w = 0.2; h = 0.03; text = \"\"; };";
  return "class RscDisplayMultiplayer { idd = 8; class controls { " + controls +
         " }; };\n"
         "class CfgMPGameTypes { class CTF { name = \"Capture\"; shortcut = \"CTF\"; };"
         " class Unknown { name = \"Other\"; shortcut = \"?\"; }; };\n"
         "class CfgWorlds { class Isle { description = \"Green isle\"; }; };\n";
}

// Replaces the frame functions, the engine and the network manager by its own members, then fills
// the network with sessions and opens the browser on them. The three previous pointers are kept
// for the destructor, because the globals must not point at these members once they are gone.
struct SessionBenchScope {
  SessionBenchScope() : previousFrame(GFrameFunctions), previousEngine(GEngine) {
    GFrameFunctions = &frame;
    engine.width = 800, engine.height = 600;
    GEngine = &engine;
    previousNetwork = NetworkManager::SetInstance(&network);
    const std::string config = SessionBenchConfig();
    Pars().Clear();
    (void)Pars().ParseText(config.c_str(), config.size(), "config.cpp");
    const std::string strings = "LANGUAGE,English\nSTR_HOST_SESSION,Host\nSTR_SESSION_PLAY,Playing\n"
                                "STR_SESSION_VERSION,Version %.2f\nSTR_SESSION_REQUIRED,Requires %.2f\n"
                                "STR_TIME_LEFT,%d min\nSTR_DISP_PORT_BUTTON,Port %d\n";
    QIStrStream in(strings.data(), static_cast<uint32_t>(strings.size()));
    LoadIntoStringtable("Global", in, 0, true, false);
    const char *const types[] = {"CTF", "coop", ""};
    for (int i = 0; i < SessionBenchCount; ++i) {
      SessionInfo session;
      // 7919 and 2000 have no common factor, so key takes every value from 0 to 1999 once, in
      // scattered order: i = 1 gives 1919, i = 2 gives 1838. The data is thus unsorted but the
      // same in every run. The largest product, 1999 * 7919, is about 15.8 million and fits an
      // int.
      const int key = (i * 7919) % SessionBenchCount;
      // Splitting i into i / 256 and i % 256 keeps the addresses distinct: i = 300 gives 1 and 44
      // as the last two parts.
      session._address = RString(("10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256)).c_str());
      // The first letter changes case with i, so the names differ in case as well as in number.
      session._name = RString(((i % 2 ? "server " : "Server ") + std::to_string(key)).c_str());
      // Only 97 different missions occur, each in 20 or 21 sessions, so a comparison by mission
      // meets many ties.
      session._mission = RString(("mission " + std::to_string((key * 31) % 97)).c_str());
      session._gameType = RString(types[i % 3]);
      session._island = RString("Isle");
      // Runs from -1 (key 0) to 398, with each value occurring five times.
      session._ping = (key * 13) % 400 - 1;
      // Players stay between 0 and 31, below the maximum of 32, and the state between 1 and 9. Key
      // 1919 gives 31 players and state 3.
      session._numPlayers = key % 32, session._maxPlayers = 32, session._gameState = 1 + key % 9;
      session._badMod = i % 17 == 0, session._password = i % 5 == 0;
      session._lastTime = -1, session._actualVersion = 102, session._requiredVersion = 102;
      session._language = 0x10000 | 9, session._platform = RString("W"), session._timeLeft = 20;
      network.found.Add(session);
    }
    // The display is made last, when the config, strings, engine, frame functions and network it
    // may reach through the globals are in place.
    browser = new DisplayMultiplayer(nullptr);
    // The cast gives null when control 102 is missing or of another class, so the benchmarks that
    // use the list test it first.
    list = dynamic_cast<C2DSessions *>(browser->GetCtrl(102));
  }
  // The display goes first, while the globals still point at the bench objects. The list pointer
  // is cleared before it because the display owns the control.
  ~SessionBenchScope() {
    list = nullptr;
    browser = nullptr;
    ClearStringtables();
    Pars().Clear();
    NetworkManager::SetInstance(previousNetwork);
    GEngine = previousEngine;
    GFrameFunctions = previousFrame;
  }
  QuietFrame frame;
  SessionBenchEngine engine;
  SessionBenchNetwork network;
  AppFrameFunctions *previousFrame;
  Engine *previousEngine;
  NetworkManager *previousNetwork = nullptr;
  Ref<DisplayMultiplayer> browser;
  C2DSessions *list = nullptr;
};

void BM_SessionBrowserFrame(benchmark::State &state) {
  SessionBenchScope scope;
  if (!scope.list) {
    state.SkipWithError("no session list");
    // SkipWithError only marks the run as failed and does not leave the function. Without the
    // return, the lines below would use a null list.
    return;
  }
  UIViewport *viewport = GetUIViewport2D();
  const Control::Rect &at = scope.list->GetPosition();
  const float rowHeight = scope.list->GetRowHeight();
  for (auto _ : state) {
    // The order follows a frame: the list is refilled, then the details panel, and only then are
    // rows drawn from the new data.
    scope.browser->UpdateSessions();
    scope.browser->UpdateSessionInfo();
    // Row 0 is drawn as the selected one. With the configured list, row 19 starts at 0.1 + 19 *
    // 0.04 = 0.86 and ends at 0.9, the lower edge of the list.
    for (int row = 0; row < SessionBenchVisibleRows; ++row)
      scope.list->DrawItem(viewport, 1.0f, row, row == 0, at.y + float(row) * rowHeight, at);
  }
  benchmark::DoNotOptimize(scope.engine.counts["DrawTextClipped"]);
}
BENCHMARK(BM_SessionBrowserFrame);

void BM_SessionRecordsCopiedToVector(benchmark::State &state) {
  SessionBenchScope scope;
  std::vector<SessionInfo> copy;
  for (auto _ : state) {
    // assign keeps the vector's storage, so after the first iteration the time goes into copying
    // records and not into allocating the array.
    copy.assign(scope.network.found.Data(), scope.network.found.Data() + scope.network.found.Size());
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_SessionRecordsCopiedToVector);

void BM_SessionListSort(benchmark::State &state) {
  SessionBenchScope scope;
  if (!scope.list) {
    state.SkipWithError("no session list");
    return;
  }
  const int32_t column = int32_t(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    // Refills the list while the clock is stopped. Otherwise every sort after the first would get
    // the rows that the previous one had already put in order.
    scope.list->Refresh(scope.network);
    state.ResumeTiming();
    scope.list->Sort(column, true, true);
  }
}
// Runs the benchmark six times, with columns 0 to 5, both ends included.
BENCHMARK(BM_SessionListSort)->DenseRange(0, 5);

void BM_SessionIndexStdSort(benchmark::State &state) {
  SessionBenchScope scope;
  const int32_t column = int32_t(state.range(0));
  const AutoArray<SessionInfo> &sessions = scope.network.found;
  std::vector<int32_t> order(size_t(sessions.Size()));
  for (auto _ : state) {
    state.PauseTiming();
    // Puts the indices back to 0 to 1999 outside the timing, so each sort starts from the same
    // unsorted order.
    std::iota(order.begin(), order.end(), 0);
    state.ResumeTiming();
    // Sorts indices only; the sessions stay where they are. The test must be "< 0": equal sessions
    // then compare false both ways, as std::sort requires, while "<= 0" would break its ordering
    // rule and make the behaviour undefined.
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      return CompareSessions(sessions[a], sessions[b], column, true) < 0;
    });
    benchmark::DoNotOptimize(order.data());
  }
}
BENCHMARK(BM_SessionIndexStdSort)->DenseRange(0, 5);

} // namespace
