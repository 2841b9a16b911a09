// The converter's road for one world, on the library: an editable world of
// 256 x 256 squares of 40 m over 2048 x 2048 vertices with 200,000 objects
// (one region of 32 x 32 squares dense with trees) loaded with
// Landscape::LoadData, given its Mount peaks (held apart from the location
// tree, as the converter holds them) and geography, and saved
// with Landscape::SaveBinaryFile; each step timed apart (counters load_ms,
// geography_ms, save_ms). Beside it in the same run, lzo1x_999_compress of
// the arrays the world file holds (heights, grass and primary layer maps,
// texture indices and geography), the floor of the conversion (counter
// lzo_ms, and the ratio of the whole conversion to it; lzo_heights_ms for the
// largest array, the heights, alone). Run with the arrays
// compressed ahead on 1 and on 4 processors.
//
// The world's peak: a larger world (4096 x 4096 vertices over 512 x 512
// squares, 160,000 objects, an editable file of about 80 MB) through the
// same road, with the resident size of this process sampled every
// millisecond: its growth over the size before the load after each step and
// at its largest during the save (counters after_load_MiB,
// after_geography_MiB, peak_MiB), beside the sizes of the parts that can
// hold it (the terrain arrays, the source file).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/lzoCompress.hpp"
#include "El/QStream/serializeBin.hpp"
#include "Es/Framework/appFrame.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/knownFolders.hpp"
#include "bench/benchSmoke.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/World/glob.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/Landscape/editableWorldWriter.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

struct WorldBenchSize {
  int land, terrain, objects;
};
constexpr WorldBenchSize ConversionWorld = benchsmoke::Size(WorldBenchSize{256, 2048, 200000}, WorldBenchSize{128, 1024, 20000});
constexpr WorldBenchSize PeakWorld{512, 4096, 160000};
constexpr float WorldBenchGrid = 40.0f;
// The tree-dense region: squares [96, 128) on both axes.
constexpr int WorldBenchForestFrom = 96, WorldBenchForestTo = 128;

float WorldBenchHeight(int x, int z) {
  return 60.0f * std::sin(float(x) * 0.007f) * std::cos(float(z) * 0.011f) + 3.0f * std::sin(float(x * z) * 0.001f);
}

// A model: a visual quad and a geometry tetrahedron with the class word and
// map type given.
std::string WorldBenchModel(const std::string &classWord, const std::string &map) {
  p3dwriter::Level visual = p3dwriter::Grid(1, 1);
  visual.resolution = 1;
  p3dwriter::Level geometry;
  geometry.points = {{-1, 0, -1}, {1, 0, -1}, {0, 3, 0}, {0, 0, 1}};
  geometry.normals = {{0, 1, 0}};
  geometry.faces = p3dwriter::TetrahedronFaces();
  geometry.resolution = 1e13f;
  geometry.tags = {p3dwriter::Property("class", classWord), p3dwriter::Property("map", map),
                   p3dwriter::Mass({10, 10, 10, 10})};
  return p3dwriter::WriteFile("MLOD", {visual, geometry});
}

// The working folder with the models, the materials and the world file,
// written once and removed at exit.
struct WorldBenchTree {
  QuietFrame frame;
  EngineDummy engine;
  std::string folder;
  std::string previousFolder = Platform::CurrentFolder();

  explicit WorldBenchTree(const WorldBenchSize &size, const char *tag) {
    GFrameFunctions = &frame;
    GEngine = &engine;
    GAppModeFlag = 0;
    std::string temp;
    if (!Platform::GetTemporaryFolder(temp)) temp = "/tmp";
    for (int i = 0;; ++i) {
      folder = temp + "/ct-world-" + tag + "-bench-" + std::to_string(i);
      if (Platform::CreateFolder(folder) || i > 10000) break;
    }
    if (!Platform::SetCurrentFolder(folder) || !Platform::CreateFolder("data")) abort();
    [[maybe_unused]] bool parsed =
        worldtest::SetWorldConfig({{"DefaultWorld", {{"LandGrid", "40"}, {"minTreesInForestSquare", "8"}}}});
    const char *types = "class CfgLocationTypes { class Mount { drawStyle = \"Mount\"; importance = 0; }; };\n";
    ParamFile extra;
    if (extra.ParseText(types, std::strlen(types), "types.cpp") != LSOK) abort();
    Pars().Update(extra);

    Write("data/house.p3d", WorldBenchModel("house", "house"));
    Write("data/tree.p3d", WorldBenchModel("treehard", "tree"));
    Write("data/bush.p3d", WorldBenchModel("bushsoft", "bush"));
    Write("data/rock.p3d", WorldBenchModel("", "rock"));
    const std::string material = "pixelShaderID=\"TerrainX\"; vertexShaderID=\"Terrain\";\n";
    Write("data/ground.qzmat", material);
    Write("data/grass.qzmat", material);

    editworld::World w;
    w.version = 8;
    w.landX = w.landZ = size.land;
    w.terrainX = w.terrainZ = size.terrain;
    w.grid = WorldBenchGrid;
    w.heights.reserve(size_t(size.terrain) * size.terrain);
    for (int z = 0; z < size.terrain; ++z)
      for (int x = 0; x < size.terrain; ++x) w.heights.push_back(WorldBenchHeight(x, z));
    for (int z = 0; z < size.land; ++z)
      for (int x = 0; x < size.land; ++x) w.texIndex.push_back(uint16_t((x / 16 + z / 16) % 2));
    w.textures = {{"data\\ground.qzmat"}, {"data\\grass.qzmat"}};
    const char *models[] = {"data\\house.p3d", "data\\bush.p3d", "data\\rock.p3d"};
    const float side = WorldBenchGrid * float(size.land);
    const float forestFrom = WorldBenchGrid * WorldBenchForestFrom, forestSide =
                                                                       WorldBenchGrid * (WorldBenchForestTo - WorldBenchForestFrom);
    uint32_t seed = 2024;
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return float(seed >> 8) * (1.0f / 16777216.0f);
    };
    w.records.reserve(size_t(size.objects));
    for (int i = 0; i < size.objects; ++i) {
      editworld::Record r;
      r.id = i + 1;
      // Half the objects are trees crowded into the forest region.
      if (i % 2 == 0) {
        r.name = "data\\tree.p3d";
        r.transform = editworld::At(forestFrom + next() * forestSide, 0, forestFrom + next() * forestSide);
      } else {
        r.name = models[(i / 2) % 3];
        r.transform = editworld::At(next() * side, 0, next() * side);
      }
      w.records.push_back(r);
    }
    Write("world.wrp", w.Bytes());
  }
  ~WorldBenchTree() {
    (void)Platform::SetCurrentFolder(previousFolder);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  static void Write(const std::string &name, const std::string &bytes) {
    if (!Platform::WriteFileAtomic(name, bytes.data(), bytes.size())) abort();
  }
};

WorldBenchTree &BenchTree() {
  static WorldBenchTree tree(ConversionWorld, "convert");
  return tree;
}

WorldBenchTree &PeakTree() {
  static WorldBenchTree tree(PeakWorld, "peak");
  return tree;
}

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// lzo1x_999_compress of one array; the compressed size.
size_t CompressArray(const void *data, size_t size) {
  std::vector<uint8_t> out;
  if (!LzoCompress(data, size, out, LzoLevelDefault)) abort();
  return out.size();
}

// The argument: how many processors compress the world's arrays ahead while
// it is saved (1: each array when it is written).
void BM_WorldConversion(benchmark::State &state) {
  WorldBenchTree &tree = BenchTree();
  if (!Platform::SetCurrentFolder(tree.folder)) abort();
  SerializeBinStream::SetCompressAheadProcessors(int(state.range(0)));
  double load = 0, geography = 0, save = 0, lzo = 0, heightsLzo = 0;
  size_t compressed = 0;
  for (auto _ : state) {
    ParamEntryPtr cls = Pars() >> "CfgWorlds" >> "DefaultWorld";
    auto land = std::make_unique<Landscape>(&tree.engine, nullptr, true);
    GLandscape = land.get();
    // As the converter: the geography pass below follows the load.
    land->SetGeographyAfterLoad(true);
    land->SetMountPeaksApart(true);
    auto start = std::chrono::steady_clock::now();
    if (land->LoadData("world.wrp", cls.GetPointer()) != 0) abort();
    load += MsSince(start);
    start = std::chrono::steady_clock::now();
    land->RemoveMountLocations();
    land->InitGeography();
    geography += MsSince(start);
    start = std::chrono::steady_clock::now();
    if (land->SaveBinaryFile("out.wrp") != 0) abort();
    save += MsSince(start);

    // The floor: the same arrays through the compressor the file uses.
    start = std::chrono::steady_clock::now();
    const size_t vertices = size_t(ConversionWorld.terrain) * ConversionWorld.terrain;
    compressed = CompressArray(LandscapeTestAccess::Heights(*land), vertices * sizeof(float));
    heightsLzo += MsSince(start);
    compressed += CompressArray(LandscapeTestAccess::Grass(*land).Data(), size_t(LandscapeTestAccess::Grass(*land).Size()));
    compressed += CompressArray(LandscapeTestAccess::PrimaryLayers(*land).Data(),
                                size_t(LandscapeTestAccess::PrimaryLayers(*land).Size()));
    std::vector<uint16_t> squares;
    squares.reserve(size_t(ConversionWorld.land) * ConversionWorld.land * 2);
    for (int z = 0; z < ConversionWorld.land; ++z)
      for (int x = 0; x < ConversionWorld.land; ++x) {
        squares.push_back(uint16_t(land->GetTexIndex(x, z)));
        squares.push_back(uint16_t(land->GetGeographyBits(x, z)));
      }
    compressed += CompressArray(squares.data(), squares.size() * sizeof(uint16_t));
    lzo += MsSince(start);

    land->ResetObjects();
    land.reset();
    GLandscape = nullptr;
    GShapes().ClearCache();
  }
  const double n = double(state.iterations());
  state.counters["load_ms"] = load / n;
  state.counters["geography_ms"] = geography / n;
  state.counters["save_ms"] = save / n;
  state.counters["lzo_ms"] = lzo / n;
  // The largest array alone: an array is one compressed stream, so a save
  // that compresses the arrays side by side takes at least this long.
  state.counters["lzo_heights_ms"] = heightsLzo / n;
  state.counters["conversion_per_lzo"] = (load + geography + save) / lzo;
  state.counters["lzo_bytes"] = double(compressed);
}
BENCHMARK(BM_WorldConversion)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(1))->Arg(1)->Arg(4)->UseRealTime();

// The resident size of this process in bytes.
size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * size_t(sysconf(_SC_PAGESIZE));
}

// Samples the resident size every millisecond while it lives.
class ResidentSampler {
public:
  ResidentSampler() : _thread([this] {
    while (!_stop.load()) {
      const size_t now = ResidentBytes();
      if (now > _peak.load()) _peak.store(now);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }) {}
  ~ResidentSampler() {
    _stop.store(true);
    _thread.join();
  }
  size_t Peak() const { return std::max(_peak.load(), ResidentBytes()); }

private:
  std::atomic<bool> _stop{false};
  std::atomic<size_t> _peak{0};
  std::thread _thread;
};

double MiB(size_t bytes) { return double(bytes) / double(1 << 20); }

// The argument: the processors that compress the arrays ahead, as above.
void BM_WorldPeak(benchmark::State &state) {
  WorldBenchTree &tree = PeakTree();
  if (!Platform::SetCurrentFolder(tree.folder)) abort();
  SerializeBinStream::SetCompressAheadProcessors(int(state.range(0)));
  size_t afterLoad = 0, afterGeography = 0, peak = 0;
  for (auto _ : state) {
    ParamEntryPtr cls = Pars() >> "CfgWorlds" >> "DefaultWorld";
    // Memory freed before (the generated source among it) goes back first,
    // so that the growth below is the conversion's own.
    malloc_trim(0);
    const size_t base = ResidentBytes();
    ResidentSampler sampler;
    auto land = std::make_unique<Landscape>(&tree.engine, nullptr, true);
    GLandscape = land.get();
    land->SetGeographyAfterLoad(true);
    land->SetMountPeaksApart(true);
    if (land->LoadData("world.wrp", cls.GetPointer()) != 0) abort();
    afterLoad = ResidentBytes() - base;
    land->RemoveMountLocations();
    land->InitGeography();
    afterGeography = ResidentBytes() - base;
    if (land->SaveBinaryFile("out.wrp") != 0) abort();
    peak = sampler.Peak() - base;
    land->ResetObjects();
    land.reset();
    GLandscape = nullptr;
    GShapes().ClearCache();
  }
  const size_t vertices = size_t(PeakWorld.terrain) * PeakWorld.terrain;
  state.counters["source_MiB"] = MiB(std::filesystem::file_size(tree.folder + "/world.wrp"));
  state.counters["after_load_MiB"] = MiB(afterLoad);
  state.counters["after_geography_MiB"] = MiB(afterGeography);
  state.counters["peak_MiB"] = MiB(peak);
  // One copy of each terrain array: heights (float), grass and primary layer
  // maps (a byte each per vertex).
  state.counters["heights_MiB"] = MiB(vertices * sizeof(float));
  state.counters["layer_maps_MiB"] = MiB(2 * vertices);
}
BENCHMARK(BM_WorldPeak)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(1))->Arg(1)->Arg(4)->UseRealTime();

} // namespace
