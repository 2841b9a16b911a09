// Structured text layout: a generated 100 KB text (runs in several sections
// with colours and breaks) laid out into a 600 px wide area with the
// fixed-width engine, in lines per second and heap allocations per line,
// beside a plain greedy word wrap of the same bytes with the same widths.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "Es/Memory/memFunctions.hpp"
#include "tests/lib/Engine/textFakes.hpp"

namespace {

std::atomic<int64_t> GHeapAllocations{0};

// Counts the array storage requests of the system's containers.
class CountingMemFunctions : public MemFunctions {
public:
  void *New(size_t size) override {
    GHeapAllocations.fetch_add(1, std::memory_order_relaxed);
    return DefaultMemFunctions()->New(size);
  }
  void *New(size_t size, const char *, int) override { return New(size); }
  void Delete(void *mem) override { DefaultMemFunctions()->Delete(mem); }
  void Delete(void *mem, const char *, int) override { Delete(mem); }
};

// Words of 1 to 11 letters; a coloured section every 40 words, a break every 120.
std::string MakeMarkup(size_t bytes, std::string *plain) {
  std::string markup;
  uint32_t seed = 12345;
  int words = 0;
  while (markup.size() < bytes) {
    seed = seed * 1103515245u + 12345u;
    std::string word(1 + (seed >> 16) % 11, char('a' + (seed >> 8) % 26));
    ++words;
    if (words % 40 == 0) markup += "<t color=\"#ff20c040\">" + word + "</t> ";
    else markup += word + " ";
    *plain += word + " ";
    if (words % 120 == 0) {
      markup += "<br/>";
      *plain += "\n";
    }
  }
  return markup;
}

struct Setup {
  texttest::EngineScope scope;
  Ref<texttest::FakeFont> font = new texttest::FakeFont("plain", 9, 0.6f);
  Ref<NodeStructured> root;
  std::string plain;
  Setup() {
    texttest::EnsureTextTypes();
    root = CreateTextStructured(nullptr, RString(MakeMarkup(100 * 1024, &plain).c_str()));
    SetTextAttributeFont(root, font);
    const char *attrs[][2] = {{"size", "1"},          {"color", "#ffffffff"},  {"align", "left"},
                              {"valign", "top"},       {"shadow", "false"},     {"shadowOffset", "0.1"},
                              {"shadowColor", "#ff000000"}, {"underline", "false"}};
    for (auto &a : attrs) SetTextAttribute(root, a[0], a[1]);
  }
};

void BM_StructuredTextLayout(benchmark::State &state) {
  Setup setup;
  CountingMemFunctions counting;
  MemFunctions *previous = InstallMemFunctions(&counting);
  int64_t lines = 0, allocations = 0;
  for (auto _ : state) {
    int64_t before = GHeapAllocations.load();
    ProcessTextBuffer buffer;
    buffer.area = Rect2D(0, 0, 600, 1e6f);
    buffer.size = 10;
    buffer.callbackData = &lines;
    buffer.lineCallback = [](ProcessTextBuffer &, float, void *data) {
      ++*static_cast<int64_t *>(data);
      return false;
    };
    AttributeContext context(GTextDefaultAttributes);
    benchmark::DoNotOptimize(setup.root->Walk(context, &buffer));
    allocations += GHeapAllocations.load() - before;
  }
  InstallMemFunctions(previous);
  state.counters["lines/s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
  state.counters["array allocs/line"] = lines ? double(allocations) / double(lines) : 0.0;
}
BENCHMARK(BM_StructuredTextLayout)->Unit(benchmark::kMillisecond);

// The same bytes wrapped greedily at spaces with the engine's width of each word.
void BM_GreedyWordWrap(benchmark::State &state) {
  Setup setup;
  TextDrawAttr attr;
  attr.font = setup.font.GetRef();
  attr.size = 10.0f / 1000.0f;
  int64_t lines = 0;
  for (auto _ : state) {
    float x = 0, max = 598, space = GEngine->GetTextWidth(attr, " ") * 1000;
    const std::string &text = setup.plain;
    size_t pos = 0;
    std::string word;
    while (pos < text.size()) {
      size_t end = text.find_first_of(" \n", pos);
      if (end == std::string::npos) end = text.size();
      word.assign(text, pos, end - pos);
      float w = GEngine->GetTextWidth(attr, word.c_str()) * 1000;
      if (x > 0 && x + w > max) {
        ++lines;
        x = 0;
      }
      x += w + space;
      if (end < text.size() && text[end] == '\n') {
        ++lines;
        x = 0;
      }
      pos = end + 1;
    }
    benchmark::DoNotOptimize(x);
  }
  state.counters["lines/s"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GreedyWordWrap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
