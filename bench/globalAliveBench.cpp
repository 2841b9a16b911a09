// Signs of life per second through GlobalAlive, without a freeze watchdog and
// with one running (the alive event is then set and mostly already set, which
// must not cost a system call), and the XML reader's bytes per second both
// ways, since it gives a sign of life once per token.
#include <benchmark/benchmark.h>

#include <string>

#include "El/QStream/qstream.hpp"
#include "El/Xml/xml.hpp"
#include "Es/Framework/freezeWatchdog.hpp"
#include "Es/Framework/globalAlive.hpp"

namespace {

// Installs a running watchdog for the benchmark's run.
struct WatchdogScope {
  explicit WatchdogScope(bool running) {
    if (running) {
      _watchdog = new FreezeWatchdog("bench", false);
      GFreezeWatchdog.store(_watchdog);
    }
  }
  ~WatchdogScope() {
    GFreezeWatchdog.store(nullptr);
    delete _watchdog;
  }
  FreezeWatchdog *_watchdog = nullptr;
};

void GlobalAliveCalls(benchmark::State &state) {
  WatchdogScope scope(state.range(0) != 0);
  for (auto _ : state) GlobalAlive();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(GlobalAliveCalls)->Arg(0)->Arg(1)->ArgName("watchdog");

std::string XmlDocument() {
  std::string text = "<?xml version=\"1.0\"?>\n<root>\n";
  for (int i = 0; i < 20000; ++i)
    text += "  <item name=\"entry" + std::to_string(i) + "\" value=\"" + std::to_string(i * 7) + "\">text " +
            std::to_string(i) + "</item>\n";
  return text + "</root>\n";
}

void XmlReader(benchmark::State &state) {
  WatchdogScope scope(state.range(0) != 0);
  static const std::string text = XmlDocument();
  for (auto _ : state) {
    QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
    SAXParser parser;
    benchmark::DoNotOptimize(parser.Parse(in));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(XmlReader)->Arg(0)->Arg(1)->ArgName("watchdog");

} // namespace
