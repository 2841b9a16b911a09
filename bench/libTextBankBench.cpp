// The texture bank of the engine without rendering: 10,000 generated
// texture files loaded for their headers only (size and format), in
// headers/s, beside a bare open, 512-byte read and close of each file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "Es/Platform/files.hpp"
#include "bench/benchSmoke.hpp"
#include "img/zolvatex/picture.hpp"
#include "img/zolvatex/pixelFormats.hpp"
#include "img/zolvatex/textureFile.hpp"
#include "lib/Engine/engDummy.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// Times loading many small textures through the bank against bare reads of the same files. Both
// benchmarks use a corpus built on first use, which encodes one picture and writes the same bytes
// under each name. Building it also makes the temporary folder the current one, and the relative
// names in both loops depend on that.
constexpr int FileCount = benchsmoke::Size(10000, 100);

struct Corpus {
  testsupport::TempDir dir;
  std::vector<std::string> names; // data names, relative to the folder
  Corpus() {
    zolvatex::Picture picture(16, 16);
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x) picture.Pixel(x, y) = zolvatex::MakeArgb(255, uint32_t(x * 16), uint32_t(y * 16), 40);
    zolvatex::TextureHints hints;
    hints._enableDynRange = false;
    QOStrStream out;
    if (!zolvatex::WriteTextureARGB4444(picture, out, hints).Ok()) std::abort();
    const std::string folder = dir.Path().string() + "/data";
    (void)Platform::CreateFolders(folder + "/x");
    char name[64];
    for (int i = 0; i < FileCount; ++i) {
      // The bank's name uses a backslash and the host path below a slash; both must format the
      // number alike. File 7 is data\t00007.paa and /data/t00007.paa.
      std::snprintf(name, sizeof name, "data\\t%05d.paa", i);
      names.emplace_back(name);
      std::snprintf(name, sizeof name, "/data/t%05d.paa", i);
      if (!Platform::WriteFileAtomic(dir.Path().string() + name, out.Data(), out.DataSize())) std::abort();
    }
    (void)Platform::SetCurrentFolder(dir.Path().string());
  }
};

Corpus &TheCorpus() {
  static Corpus corpus;
  return corpus;
}

void BM_BankHeaders(benchmark::State &state) {
  Corpus &corpus = TheCorpus();
  EngineDummy engine;
  GEngine = &engine;
  int64_t checksum = 0;
  for (auto _ : state) {
    for (const std::string &name : corpus.names) {
      // The reference ends with each pass of the inner loop, so the textures are no longer held
      // here when the flush after it runs, and the next round can load them afresh.
      Ref<Texture> texture = engine.TextBank()->Load(name.c_str());
      checksum += texture->Width(0) + texture->GetFormat();
    }
    engine.TextBank()->FlushUnused();
  }
  benchmark::DoNotOptimize(checksum);
  // The engine is local, so the global must not outlive it.
  GEngine = nullptr;
  state.SetItemsProcessed(state.iterations() * FileCount);
}
BENCHMARK(BM_BankHeaders)->Unit(benchmark::kMillisecond);

void BM_BareReads(benchmark::State &state) {
  // Called for its effect: it writes the files and sets the current folder, so this benchmark also
  // works when run alone.
  Corpus &corpus = TheCorpus();
  // The names are formatted before the clock starts, leaving only file calls in the loop.
  std::vector<std::string> hostNames;
  for (int i = 0; i < FileCount; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "data/t%05d.paa", i);
    hostNames.emplace_back(name);
  }
  char buffer[512];
  int64_t total = 0;
  for (auto _ : state) {
    for (const std::string &name : hostNames) {
      Platform::FileHandle file = Platform::OpenRead(name);
      total += Platform::ReadFile(file, buffer, sizeof buffer);
      (void)Platform::CloseFile(file);
    }
  }
  benchmark::DoNotOptimize(total);
  (void)corpus;
  state.SetItemsProcessed(state.iterations() * FileCount);
}
BENCHMARK(BM_BareReads)->Unit(benchmark::kMillisecond);

} // namespace

