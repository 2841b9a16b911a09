// One 1024x1024 photograph-like picture (generated: layered noise,
// hard-edged patches, grain) converted to a DXT1 texture with its mipmaps by
// the whole zolvatex program, beside ImageMagick's DDS writer ("convert",
// DXT1 with mipmaps) on the same picture in the same run. Both run as
// processes on one processor (the bench restricts itself to one before it
// starts them, and the children inherit that); zolvatex once more on every
// processor the bench had. The peer is skipped when "convert" is not found
// on the PATH. The time of an iteration is that of one conversion.
// The pair also runs in one iteration, zolvatex then convert on the same
// picture saved as PNG, zolvatex on one and on four processors and convert
// on one: the medians of their CPU times, of the pair-by-pair CPU ratio and
// of the wall-time ratio, so that a slip of either side against the other
// shows in one figure.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/benchSmoke.hpp"
#include "bench/quietChild.hpp"
#include "img/zolvatex/picture.hpp"
#include "img/zolvatex/pixelFormats.hpp"

extern char **environ;

namespace fs = std::filesystem;
using namespace zolvatex;

namespace {

constexpr int Side = benchsmoke::Size(1024, 64);

uint32_t Clamp8(double v) { return uint32_t(std::lround(std::fmin(std::fmax(v, 0.0), 255.0))); }

// Smooth value noise: bilinear interpolation of a random lattice.
struct ValueNoise {
  int cells;
  std::vector<double> lattice;
  ValueNoise(int c, uint32_t seed) : cells(c), lattice(size_t((c + 1) * (c + 1))) {
    std::mt19937 rng(seed);
    for (double &v : lattice) v = std::uniform_real_distribution<double>(0, 1)(rng);
  }
  double At(double x, double y) const {
    double fx = x * cells, fy = y * cells;
    int ix = std::min(int(fx), cells - 1), iy = std::min(int(fy), cells - 1);
    double tx = fx - ix, ty = fy - iy;
    tx = tx * tx * (3 - 2 * tx), ty = ty * ty * (3 - 2 * ty);
    auto l = [&](int a, int b) { return lattice[size_t(b * (cells + 1) + a)]; };
    return (l(ix, iy) * (1 - tx) + l(ix + 1, iy) * tx) * (1 - ty) +
           (l(ix, iy + 1) * (1 - tx) + l(ix + 1, iy + 1) * tx) * ty;
  }
};

struct Fixture {
  fs::path root;
  std::string registry;
  Fixture() {
    char tmpl[] = "/tmp/zolvatex-photo-bench-XXXXXX";
    root = mkdtemp(tmpl);
    std::string hints = (root / "hints.cfg").string();
    std::ofstream(hints) << "convertVersion = 8;\nclass textureHints {\n"
                            "  class a { name = \"*\"; format = \"DXT1\"; errorMetrics = \"Eye\"; };\n};\n";
    registry = (root / "registry.txt").string();
    std::ofstream(registry) << "[HKEY_LOCAL_MACHINE\\Software\\Kelmstor\\Glimvane]\nconfigPath=string:" << hints
                            << "\n";
    Picture picture(Side, Side);
    std::mt19937 rng(5);
    ValueNoise n1(8, 1), n2(32, 2), n3(128, 3);
    for (int y = 0; y < Side; ++y)
      for (int x = 0; x < Side; ++x) {
        double u = (x + 0.5) / Side, v = (y + 0.5) / Side;
        double base = 0.55 * n1.At(u, v) + 0.3 * n2.At(u, v) + 0.15 * n3.At(u, v);
        double grain = std::normal_distribution<double>(0, 4)(rng);
        double edge = n2.At(u, v) > 0.6 ? 40 : 0;
        picture.Pixel(x, y) = MakeArgb(255, Clamp8(255 * base * 1.1 + edge + grain),
                                       Clamp8(200 * base + 0.5 * edge + grain + 20),
                                       Clamp8(140 * base + 60 * n3.At(v, u) + grain));
      }
    for (const char *name : {"photo.tga", "photo.png"}) {
      std::string path = (root / name).string();
      if (!picture.Save(path.c_str(), nullptr).Ok()) std::abort();
    }
  }
  ~Fixture() { fs::remove_all(root); }
};

Fixture &TheFixture() {
  static Fixture fixture;
  return fixture;
}

// "convert" from the PATH, or empty.
std::string FindConvert() {
  const char *path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    fs::path candidate = fs::path(folder) / "convert";
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

// Runs the command in the fixture's folder with the registry set and one
// OpenMP thread; true when it exits 0. usage, when given, gets its resource
// use.
bool Run(const std::vector<std::string> &args, rusage *usage = nullptr) {
  const Fixture &f = TheFixture();
  std::vector<std::string> envStrings;
  for (char **e = environ; *e; ++e) envStrings.push_back(*e);
  envStrings.push_back("CT_REGISTRY=" + f.registry);
  envStrings.push_back("OMP_NUM_THREADS=1");
  std::vector<char *> envp, argv;
  for (auto &s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> copy = args;
  for (auto &s : copy) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, f.root.c_str());
  pid_t pid = 0;
  bool ok = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!ok) return false;
  int status = 0;
  rusage own{};
  wait4(pid, &status, 0, usage ? usage : &own);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

enum Runner { OursOneCore, ImageMagickOneCore, OursAllCores };
const char *const RunnerNames[] = {"zolvatex, one core", "convert DDS DXT1, one core", "zolvatex, all cores"};

void BM_PhotoToDxt1(benchmark::State &state) {
  const Runner runner = Runner(state.range(0));
  std::vector<std::string> args;
  if (runner == ImageMagickOneCore) {
    std::string convert = FindConvert();
    if (convert.empty()) {
      state.SkipWithError("convert not found");
      return;
    }
    args = {convert, "photo.tga", "-define", "dds:compression=dxt1", "-define", "dds:mipmaps=10", "photo.dds"};
  } else {
    args = {ZOLVATEX_PATH, "photo.tga", "photo.paa"};
  }
  TheFixture();
  cpu_set_t all, one;
  sched_getaffinity(0, sizeof all, &all);
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  if (runner != OursAllCores) sched_setaffinity(0, sizeof one, &one);
  bool ok = true;
  for (auto _ : state) ok = ok && Run(args);
  sched_setaffinity(0, sizeof all, &all);
  if (!ok) {
    state.SkipWithError("the conversion failed");
    return;
  }
  state.counters["cores"] = runner == OursAllCores ? double(CPU_COUNT(&all)) : 1.0;
  state.SetLabel(RunnerNames[runner]);
}
// Ours and the peer on one core, in the same run, then ours on every core.
BENCHMARK(BM_PhotoToDxt1)
    ->Arg(OursOneCore)
    ->Arg(ImageMagickOneCore)
    ->Arg(OursAllCores)
    ->ArgName("runner")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(benchsmoke::MinTime(2.0));

using benchsupport::CpuMs;
using benchsupport::Median;

// The first count processors of the set (fewer when it has fewer).
cpu_set_t FirstProcessors(const cpu_set_t &all, int count) {
  cpu_set_t some;
  CPU_ZERO(&some);
  for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&some) < count; ++cpu)
    if (CPU_ISSET(cpu, &all)) CPU_SET(cpu, &some);
  return some;
}

// zolvatex on state.range(0) processors, then convert on one, per iteration.
void BM_PhotoToDxt1BesideImageMagick(benchmark::State &state) {
  const std::string convert = FindConvert();
  if (convert.empty()) {
    state.SkipWithError("convert not found");
    return;
  }
  TheFixture();
  const std::vector<std::string> ours = {ZOLVATEX_PATH, "photo.png", "photo.paa"};
  const std::vector<std::string> peer = {convert, "photo.png", "-define", "dds:compression=dxt1",
                                         "-define", "dds:mipmaps=10", "photo.dds"};
  cpu_set_t all;
  sched_getaffinity(0, sizeof all, &all);
  const cpu_set_t oursSet = FirstProcessors(all, int(state.range(0))), peerSet = FirstProcessors(all, 1);
  std::vector<double> oursCpu, peerCpu, cpuRatios, wallRatios;
  bool ok = true;
  for (auto _ : state) {
    rusage a{}, b{};
    sched_setaffinity(0, sizeof oursSet, &oursSet);
    const auto start = std::chrono::steady_clock::now();
    ok = ok && Run(ours, &a);
    const auto middle = std::chrono::steady_clock::now();
    sched_setaffinity(0, sizeof peerSet, &peerSet);
    ok = ok && Run(peer, &b);
    const auto end = std::chrono::steady_clock::now();
    if (!ok) break;
    oursCpu.push_back(CpuMs(a));
    peerCpu.push_back(CpuMs(b));
    cpuRatios.push_back(peerCpu.back() > 0 ? oursCpu.back() / peerCpu.back() : 0);
    const double peerWall = std::chrono::duration<double>(end - middle).count();
    wallRatios.push_back(peerWall > 0 ? std::chrono::duration<double>(middle - start).count() / peerWall : 0);
  }
  sched_setaffinity(0, sizeof all, &all);
  if (!ok) {
    state.SkipWithError("a conversion failed");
    return;
  }
  state.counters["cores"] = double(CPU_COUNT(&oursSet));
  state.counters["zolvatex_cpu_ms"] = Median(oursCpu);
  state.counters["convert_cpu_ms"] = Median(peerCpu);
  state.counters["cpu_ratio"] = Median(cpuRatios);
  state.counters["wall_ratio"] = Median(wallRatios);
}
BENCHMARK(BM_PhotoToDxt1BesideImageMagick)
    ->Arg(1)
    ->Arg(4)
    ->ArgName("cores")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(benchsmoke::Iterations(15));

} // namespace
