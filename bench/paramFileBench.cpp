// Throughput of the configuration text reader and writer on a generated
// 20 MB file (deep classes, arrays, strings, numbers), reported in MB/s as
// bytes processed: read + write + teardown, the read alone, and "cpp -P"
// over the same file in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Platform/debugOutput.hpp"

namespace {

void Quiet(const char *) {}

void Generate(std::string &out, int depth, int &counter) {
  int previous = -1; // a sibling read before is visible as a base
  for (int i = 0; i < 6 && out.size() < 20u * 1024 * 1024; ++i) {
    int id = counter++;
    out += std::string(depth, '\t') + "class C" + std::to_string(id) +
           (previous >= 0 ? ": C" + std::to_string(previous) : "") + "\n";
    previous = id;
    out += std::string(depth, '\t') + "{\n";
    std::string in(depth + 1, '\t');
    out += in + "scope = " + std::to_string(id % 3) + ";\n";
    out += in + "displayName = \"Object number " + std::to_string(id) + " with \"\"quotes\"\"\";\n";
    out += in + "speed = " + std::to_string(id * 0.25) + ";\n";
    out += in + "weights[] = {1, 2.5, 3, 4.75, 5, 6, 7, 8};\n";
    out += in + "sounds[] = {\"sound\\a.wss\", 0.5, 1, {\"nested\", 2}};\n";
    if (depth < 5) Generate(out, depth + 1, counter);
    out += std::string(depth, '\t') + "};\n";
  }
}

const std::string &SourcePath() {
  static std::string path = [] {
    std::string text;
    int counter = 0;
    while (text.size() < 20u * 1024 * 1024) {
      text += "class Root" + std::to_string(counter) + "\n{\n";
      Generate(text, 1, counter);
      text += "};\n";
    }
    std::string p = (std::filesystem::temp_directory_path() / "paramfile_bench.cpp").string();
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }();
  return path;
}

void BM_ParseAndSave(benchmark::State &state) {
  Platform::SetDebugOutputCapture(Quiet);
  const std::string &path = SourcePath();
  auto size = std::filesystem::file_size(path);
  for (auto _ : state) {
    ParamFile file;
    if (file.Parse(path.c_str()) != 0) state.SkipWithError("parse failed");
    QOStrStream out;
    file.SaveStream(out);
    benchmark::DoNotOptimize(out.DataSize());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_ParseAndSave)->Unit(benchmark::kMillisecond)->UseRealTime();

// The read alone (preprocessor included); tearing the tree down is not timed.
void BM_Parse(benchmark::State &state) {
  Platform::SetDebugOutputCapture(Quiet);
  const std::string &path = SourcePath();
  auto size = std::filesystem::file_size(path);
  for (auto _ : state) {
    auto *file = new ParamFile;
    if (file->Parse(path.c_str()) != 0) state.SkipWithError("parse failed");
    state.PauseTiming();
    delete file;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CppP(benchmark::State &state) {
  const std::string &path = SourcePath();
  auto size = std::filesystem::file_size(path);
  std::string command = "cpp -P '" + path + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("cpp failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_CppP)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
