// Load and free of a generated binary configuration file (16 MB by default;
// CT_BENCH_BIN_MB sets another size) from disk, in bytes of file per second,
// beside "cat" of the same file to /dev/null in the same run; and
// "ostmirel -bin" of the file (load + save) beside "md5sum" of it, also as a
// pair in one iteration with CPU times and the peak memory. Each case runs on
// two files of that size: "dense", as studio configurations are (the text of
// denseConfigText.hpp read and written in binary), and "wide", classes of
// a dozen values each.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "El/ParamFile/paramBin.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/PreprocC/preprocC.hpp"
#include "Es/Platform/debugOutput.hpp"
#include "Es/Platform/process.hpp"
#include "bench/benchSmoke.hpp"
#include "bench/denseConfigText.hpp"
#include "bench/quietChild.hpp"

namespace {

void Quiet(const char *) {}

// Groups of 100 classes with values of every kind, arrays, subclasses and
// bases (the previous sibling). Bases are looked up by a linear search of
// the parent, so the classes are grouped as large configurations are.
void Fill(ParamFile &file, int classes) {
  ParamClassPtr group;
  for (int c = 0; c < classes; ++c) {
    if (c % 100 == 0) group = file.AddClass(RStringB(("Group" + std::to_string(c / 100)).c_str()), true);
    std::string name = "Class" + std::to_string(c);
    ParamClassPtr cls = group->AddClass(RStringB(name.c_str()), true);
    if (c % 100 > 0) cls->SetBaseByName(("Class" + std::to_string(c - 1)).c_str());
    for (int v = 0; v < 12; ++v) {
      std::string key = "value" + std::to_string(v);
      if (v % 3 == 0) cls->Add(RStringB(key.c_str()), int32_t(c * v));
      else if (v % 3 == 1) cls->Add(RStringB(key.c_str()), float(c) * 0.25f);
      else cls->Add(RStringB(key.c_str()), RString("\\data\\model_") + RString(name.c_str()));
    }
    ParamEntryPtr array = cls->AddArray(RStringB("list"));
    for (int i = 0; i < 8; ++i) array->AddValue(int32_t(i));
    IParamArrayValue *nested = array->AddArrayValue();
    nested->AddValue(RString("nested"));
    nested->AddValue(1.5f);
    ParamClassPtr sub = cls->AddClass(RStringB("Sub"), true);
    sub->Add(RStringB("scope"), int32_t(2));
  }
}

enum class Shape { Dense, Wide };

// The tree of the dense shape, read from its text as the converter reads it.
void FillDense(ParamFile &file, int classes) {
  GParamPreprocessorFunctions = CPreprocessorHook();
  const std::string text = benchsupport::DenseConfigText(classes);
  const std::string source = (std::filesystem::temp_directory_path() / "parambin_bench_dense.cpp").string();
  std::ofstream(source, std::ios::binary) << text;
  if (file.Parse(source.c_str()) != LSOK) std::fprintf(stderr, "cannot read %s\n", source.c_str());
  std::filesystem::remove(source);
}

struct BinFile {
  std::string path, output;
  uint64_t size = 0;
  explicit BinFile(Shape shape) {
    Platform::SetDebugOutputCapture(Quiet);
    const char *tag = shape == Shape::Dense ? "dense" : "wide";
    auto folder = std::filesystem::temp_directory_path();
    path = (folder / (std::string("parambin_bench_") + tag + ".bin")).string();
    output = (folder / (std::string("parambin_bench_") + tag + "_out.bin")).string();
    const char *mb = std::getenv("CT_BENCH_BIN_MB");
    unsigned long target = mb ? std::strtoul(mb, nullptr, 10) : 0;
    const uint64_t bytes = (target ? target : 16) * (1u << 20);
    ParamFile file;
    // About 224 bytes of file per dense class, 340 per wide one.
    if (shape == Shape::Dense) FillDense(file, static_cast<int>(bytes / 224));
    else Fill(file, static_cast<int>(bytes / 340));
    if (!ParamFileSaveBin(file, path.c_str())) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    size = std::filesystem::file_size(path);
  }
  ~BinFile() {
    std::filesystem::remove(path);
    std::filesystem::remove(output);
  }
};

BinFile &File(Shape shape) {
  static BinFile dense(Shape::Dense), wide(Shape::Wide);
  return shape == Shape::Dense ? dense : wide;
}

// Load and free together; the share of the free is given as free_ms (the
// average time of the tree's destruction).
void BM_BinaryLoad(benchmark::State &state, Shape shape) {
  BinFile &bin = File(shape);
  double freeSeconds = 0;
  for (auto _ : state) {
    auto file = std::make_unique<ParamFile>();
    int code = ParamFileLoadBin(*file, bin.path.c_str());
    if (code != 0) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(file->GetEntryCount());
    auto start = std::chrono::steady_clock::now();
    file.reset();
    freeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bin.size));
  if (state.iterations() > 0) state.counters["free_ms"] = 1000 * freeSeconds / double(state.iterations());
}
BENCHMARK_CAPTURE(BM_BinaryLoad, dense, Shape::Dense)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_BinaryLoad, wide, Shape::Wide)->Unit(benchmark::kMillisecond)->UseRealTime();

// The steps a conversion cannot do without, in process: load the file and
// write it again in binary (to memory); the teardown of the tree is not
// timed. Beside md5sum's CPU time from the pair below, its CPU time is the
// least that "ostmirel -bin" of the file can cost.
void BM_BinaryLoadAndSave(benchmark::State &state, Shape shape) {
  BinFile &bin = File(shape);
  for (auto _ : state) {
    auto file = std::make_unique<ParamFile>();
    if (ParamFileLoadBin(*file, bin.path.c_str()) != 0) state.SkipWithError("load failed");
    QOStrStream out;
    if (!ParamFileSaveBin(*file, out)) state.SkipWithError("save failed");
    benchmark::DoNotOptimize(out.DataSize());
    state.PauseTiming();
    file.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bin.size));
}
BENCHMARK_CAPTURE(BM_BinaryLoadAndSave, dense, Shape::Dense)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BinaryLoadAndSave, wide, Shape::Wide)->Unit(benchmark::kMillisecond);

// Runs a program to its end; false when it could not start or failed.
bool Run(const std::string &program, const std::vector<std::string> &args) {
  Platform::Process process;
  if (!Platform::SpawnProcess(program, args, process)) return false;
  uint32_t exitCode = 1;
  Platform::WaitProcess(process, Platform::WaitInfinite, exitCode);
  return exitCode == 0;
}

// A shell command run on the file; the path travels as an argument, never
// inside the shell text.
void RunOnFile(benchmark::State &state, Shape shape, const char *command) {
  BinFile &bin = File(shape);
  for (auto _ : state) {
    if (!Run("sh", {"-c", command, bin.path})) {
      state.SkipWithError("peer command failed");
      break;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bin.size));
}

void BM_Cat(benchmark::State &state, Shape shape) { RunOnFile(state, shape, "cat \"$0\" > /dev/null"); }
BENCHMARK_CAPTURE(BM_Cat, dense, Shape::Dense)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef OSTMIREL_PATH
// The whole program: start, load the binary file, write it in binary again.
void BM_OstmirelBin(benchmark::State &state, Shape shape) {
  BinFile &bin = File(shape);
  for (auto _ : state) {
    if (!Run(OSTMIREL_PATH, {"-bin", "-dst", bin.output, bin.path})) {
      state.SkipWithError("ostmirel failed");
      break;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bin.size));
}
BENCHMARK_CAPTURE(BM_OstmirelBin, dense, Shape::Dense)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Md5sum(benchmark::State &state, Shape shape) { RunOnFile(state, shape, "md5sum \"$0\" > /dev/null"); }
BENCHMARK_CAPTURE(BM_Md5sum, dense, Shape::Dense)->Unit(benchmark::kMillisecond)->UseRealTime();

using benchsupport::CpuMs;
using benchsupport::Median;

// The pair in one iteration, ostmirel -bin then md5sum of the same file: the
// medians of each one's CPU time and of the pair-by-pair ratio, and
// ostmirel's peak resident size beside the file's size. Both run through
// the launcher that reports a program's own use: this process's peak, from
// making the file, is not ostmirel's.
void BM_OstmirelBinBesideMd5sum(benchmark::State &state, Shape shape) {
  BinFile &bin = File(shape);
  const std::string folder = std::filesystem::temp_directory_path().string();
  const std::string registry = folder + "/parambin_bench_registry.txt"; // none: an empty store
  std::vector<double> ours, md5, ratios;
  long peakKb = 0;
  for (auto _ : state) {
    rusage ostmirel{}, peer{};
    if (!benchsupport::RunQuietChildOwnUsage(CHILD_USAGE_PATH, {OSTMIREL_PATH, "-bin", "-dst", bin.output, bin.path},
                                             folder, registry, &ostmirel) ||
        !benchsupport::RunQuietChildOwnUsage(CHILD_USAGE_PATH, {"md5sum", bin.path}, folder, registry, &peer)) {
      state.SkipWithError("a program failed");
      return;
    }
    ours.push_back(CpuMs(ostmirel));
    md5.push_back(CpuMs(peer));
    ratios.push_back(md5.back() > 0 ? ours.back() / md5.back() : 0);
    peakKb = std::max(peakKb, long(ostmirel.ru_maxrss));
  }
  state.counters["ostmirel_cpu_ms"] = Median(ours);
  state.counters["md5sum_cpu_ms"] = Median(md5);
  state.counters["ratio"] = Median(ratios);
  state.counters["peak_MiB"] = double(peakKb) / 1024.0;
  state.counters["file_MiB"] = double(bin.size) / double(1 << 20);
  state.counters["peak_per_file"] = double(peakKb) * 1024.0 / double(bin.size);
}
BENCHMARK_CAPTURE(BM_OstmirelBinBesideMd5sum, dense, Shape::Dense)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchsmoke::Iterations(15));
BENCHMARK_CAPTURE(BM_OstmirelBinBesideMd5sum, wide, Shape::Wide)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchsmoke::Iterations(15));
#endif

} // namespace

BENCHMARK_MAIN();
