// Throughput of the configuration text reader on a generated file (20 MB by
// default; CT_BENCH_TEXT_MB sets another size) of classes with bases,
// arrays, strings with doubled quotes, floats, hexadecimal numbers and a
// macro call with arguments (stringizing one) about every four lines.
// Reported in MB/s of source: "ostmirel -bin" on the file beside "cpp -P"
// alone on the same file, in the same run; then the reader in process (read
// alone, and read + text write + teardown). The pair also runs in one
// iteration on that file ("nested") and on a file of the same size dense in
// entries and strings ("dense", denseConfigText.hpp), with the medians of
// the CPU times and of their pair-by-pair ratio and ostmirel's peak.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "El/PreprocC/preprocC.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Platform/debugOutput.hpp"
#include "bench/benchSmoke.hpp"
#include "bench/denseConfigText.hpp"
#include "bench/quietChild.hpp"

namespace {

void Quiet(const char *) {}

// In process as in the program: quiet, with the C preprocessor.
void SetUp() {
  Platform::SetDebugOutputCapture(Quiet);
  GParamPreprocessorFunctions = CPreprocessorHook();
}

size_t TargetSize() {
  const char *mb = std::getenv("CT_BENCH_TEXT_MB");
  size_t n = mb ? std::strtoul(mb, nullptr, 10) : 0;
  return (n ? n : 20) << 20;
}

void Generate(std::string &out, size_t target, int depth, int &counter) {
  int previous = -1; // a sibling read before is visible as a base
  for (int i = 0; i < 6 && out.size() < target; ++i) {
    int id = counter++;
    std::string ind(depth, '\t');
    out += ind + "class C" + std::to_string(id) + (previous >= 0 ? ": C" + std::to_string(previous) : "") + "\n";
    previous = id;
    out += ind + "{\n";
    std::string in(depth + 1, '\t');
    out += in + "TAG(Object" + std::to_string(id) + ", " + std::to_string(id % 7) + ")\n";
    out += in + "scope = " + std::to_string(id % 3) + ";\n";
    out += in + "displayName = \"Object number " + std::to_string(id) + " with \"\"quotes\"\"\";\n";
    out += in + "speed = " + std::to_string(id * 0.25) + ";\n";
    out += in + "pair[] = PAIR(" + std::to_string(id % 100) + ", 0x" + std::to_string(id % 9000 + 1000) + ");\n";
    out += in + "flags = 0x" + std::to_string(id % 8000 + 1000) + ";\n";
    out += in + "weights[] = {1, 2.5, 3, 4.75e-2, 5, 6, 7, 8};\n";
    out += in + "sounds[] = {\"sound\\a.wss\", 0.5, 1, {\"nested\", 2}};\n";
    if (depth < 5) Generate(out, target, depth + 1, counter);
    out += ind + "};\n";
  }
}

enum class Shape { Nested, Dense };

struct TextFile {
  std::string path, output;
  uint64_t size = 0;
  explicit TextFile(Shape shape) {
    size_t target = TargetSize();
    std::string text;
    if (shape == Shape::Dense) {
      // Scaled from the size of a sample of the same classes, then once more
      // from the size that gave (the numbers in the names grow longer).
      const double perClass = double(benchsupport::DenseConfigText(1000).size()) / 1000;
      const int guess = static_cast<int>(double(target) / perClass);
      const double scale = double(target) / double(benchsupport::DenseConfigText(guess).size());
      text = benchsupport::DenseConfigText(static_cast<int>(guess * scale));
    } else {
      text = "#define TAG(name, size) tagName = #name; tagSize = size;\n"
             "#define PAIR(a, b) {a, b}\n";
      int counter = 0;
      while (text.size() < target) {
        text += "class Root" + std::to_string(counter) + "\n{\n";
        Generate(text, target, 1, counter);
        text += "};\n";
      }
    }
    const char *tag = shape == Shape::Dense ? "dense" : "nested";
    auto folder = std::filesystem::temp_directory_path();
    path = (folder / (std::string("paramfile_bench_") + tag + ".cpp")).string();
    output = (folder / (std::string("paramfile_bench_") + tag + ".bin")).string();
    std::ofstream(path, std::ios::binary) << text;
    size = text.size();
  }
  ~TextFile() {
    std::filesystem::remove(path);
    std::filesystem::remove(output);
  }
};

const TextFile &Source(Shape shape = Shape::Nested) {
  static TextFile nested(Shape::Nested), dense(Shape::Dense);
  return shape == Shape::Dense ? dense : nested;
}

// Runs a program to its end (in the temporary folder, quiet); false when it
// could not start or failed. Adds the CPU time it and the children it waited
// for took (user + system) to cpu.
bool Run(const std::string &program, const std::vector<std::string> &args, double &cpu) {
  std::vector<std::string> command{program};
  command.insert(command.end(), args.begin(), args.end());
  rusage usage{};
  const auto folder = std::filesystem::temp_directory_path();
  bool ok = benchsupport::RunQuietChild(command, folder.string(), (folder / "paramfile_bench_registry.txt").string(),
                                        &usage);
  auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) * 1e-3; };
  cpu += ms(usage.ru_utime) + ms(usage.ru_stime);
  return ok;
}

// The "cpu_ms" counter is the CPU time of a run: on a shared machine the
// wall time mostly measures the other processes.
void BM_OstmirelBin(benchmark::State &state) {
  const TextFile &file = Source();
  double cpu = 0;
  for (auto _ : state) {
    if (!Run(OSTMIREL_PATH, {"-bin", "-dst", file.output, file.path}, cpu)) state.SkipWithError("ostmirel failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size));
  state.counters["cpu_ms"] = benchmark::Counter(cpu / double(state.iterations()));
}
BENCHMARK(BM_OstmirelBin)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(benchsmoke::Repetitions(3));

void BM_CppP(benchmark::State &state) {
  const TextFile &file = Source();
  double cpu = 0;
  for (auto _ : state) {
    // The path travels as an argument, never inside the shell text.
    if (!Run("sh", {"-c", "cpp -P \"$0\" > /dev/null", file.path}, cpu)) state.SkipWithError("cpp failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size));
  state.counters["cpu_ms"] = benchmark::Counter(cpu / double(state.iterations()));
}
BENCHMARK(BM_CppP)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(benchsmoke::Repetitions(3));

#ifdef CHILD_USAGE_PATH
using benchsupport::CpuMs;
using benchsupport::Median;

// "ostmirel -bin" then "cpp -P" of the same file in one iteration, each
// through the launcher that reports a program's own use (this process's
// peak, from making the file, is not ostmirel's).
void BM_OstmirelBinBesideCppP(benchmark::State &state, Shape shape) {
  const TextFile &file = Source(shape);
  const std::string folder = std::filesystem::temp_directory_path().string();
  const std::string registry = folder + "/paramfile_bench_registry.txt";
  std::vector<double> ours, cpp, ratios;
  long peakKb = 0;
  for (auto _ : state) {
    rusage ostmirel{}, peer{};
    if (!benchsupport::RunQuietChildOwnUsage(CHILD_USAGE_PATH, {OSTMIREL_PATH, "-bin", "-dst", file.output, file.path},
                                             folder, registry, &ostmirel) ||
        !benchsupport::RunQuietChildOwnUsage(CHILD_USAGE_PATH, {"cpp", "-P", file.path, "-o", "/dev/null"}, folder,
                                             registry, &peer)) {
      state.SkipWithError("a program failed");
      return;
    }
    ours.push_back(CpuMs(ostmirel));
    cpp.push_back(CpuMs(peer));
    ratios.push_back(ours.back() > 0 ? cpp.back() / ours.back() : 0);
    peakKb = std::max(peakKb, long(ostmirel.ru_maxrss));
  }
  state.counters["ostmirel_cpu_ms"] = Median(ours);
  state.counters["cpp_cpu_ms"] = Median(cpp);
  // How many times as fast as cpp -P ostmirel is.
  state.counters["speed_vs_cpp"] = Median(ratios);
  state.counters["peak_MiB"] = double(peakKb) / 1024.0;
  state.counters["file_MiB"] = double(file.size) / double(1 << 20);
}
BENCHMARK_CAPTURE(BM_OstmirelBinBesideCppP, nested, Shape::Nested)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchsmoke::Iterations(9));
BENCHMARK_CAPTURE(BM_OstmirelBinBesideCppP, dense, Shape::Dense)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchsmoke::Iterations(9));
#endif

// The read alone (preprocessor included); tearing the tree down is not timed.
void BM_Parse(benchmark::State &state) {
  SetUp();
  const TextFile &file = Source();
  for (auto _ : state) {
    auto *tree = new ParamFile;
    if (tree->Parse(file.path.c_str()) != 0) {
      state.SkipWithError("parse failed");
      break;
    }
    state.PauseTiming();
    delete tree;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size));
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ParseAndSave(benchmark::State &state) {
  SetUp();
  const TextFile &file = Source();
  for (auto _ : state) {
    ParamFile tree;
    if (tree.Parse(file.path.c_str()) != 0) state.SkipWithError("parse failed");
    QOStrStream out;
    tree.SaveStream(out);
    benchmark::DoNotOptimize(out.DataSize());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size));
}
BENCHMARK(BM_ParseAndSave)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
