// The binary world file. Loading a world of 2048 x 2048 terrain vertices
// over 256 x 256 land squares (header, grids, heights, grass and primary
// maps, all LZO), in ms, beside lzo1x_decompress_safe alone of the same
// arrays; saving the same world beside lzo1x_999_compress alone of the
// arrays the save compresses; and saving 200,000 objects over 256 x 256
// squares (the object part of the file: model names, class records, the
// object block with its index, the persistence bytes and the empty road
// block), in records/s, beside a plain loop that writes the same 60-byte
// records into a memory stream.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <lzo/lzo1x.h>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/lzoCompress.hpp"
#include "El/QStream/qstream.hpp"
#include "El/QStream/serializeBin.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landSaveTransfer.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

// Each land square spans 2048 / 256 = 8 terrain steps a side in the terrain world; the object
// world uses 256 for both ranges.
constexpr int LandRange = 256, TerrainRange = 2048;
constexpr int ObjectCount = 200000, ModelCount = 40;
constexpr float Grid = 50.0f;

// The engine, configuration and landscape every benchmark shares.
struct WorldBenchSetup {
  QuietFrame quiet;
  EngineDummy engine;
  World world;
  // Declared last because it is built from pointers to engine and world, which must outlive it.
  std::unique_ptr<Landscape> land;
  WorldBenchSetup() {
    // The globals point into this object, so it must stay at one address for as long as they are
    // in use.
    GFrameFunctions = &quiet;
    GEngine = &engine;
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {{"clutterGrid", "0"}}}});
    land = std::make_unique<Landscape>(&engine, &world, true);
    GLandscape = land.get();
  }
};

WorldBenchSetup &Setup() {
  // Never deleted, so the global pointers set by the constructor stay valid until the process
  // ends.
  static WorldBenchSetup *setup = new WorldBenchSetup();
  return *setup;
}

// A rolling terrain with grass and primary layers, no objects.
std::string &TerrainWorldFile() {
  // Runs once, and besides returning the file it leaves the terrain in the shared landscape, which
  // TerrainArrays and the save benchmark read.
  static std::string file = [] {
    Landscape &land = *Setup().land;
    (void)land.SetDimensions(LandRange, LandRange, TerrainRange, TerrainRange, Grid);
    // Heights run from 0 to 99.91. At x = 100, z = 10 the sum is 830, which leaves 30 and gives
    // 7.5; 100 % 17 = 15 adds 0.15, so 7.65.
    for (int z = 0; z < TerrainRange; ++z)
      for (int x = 0; x < TerrainRange; ++x)
        land.SetHeight(x, z, float((x * 7 + z * 13) % 400) * 0.25f + float(x % 17) * 0.01f);
    for (int i = 0; i < TerrainRange * TerrainRange; ++i) {
      // Runs of equal bytes, 37 long with values 0 to 59 here and 101 long with values 0 to 5
      // below: i = 1000 gives grass 27 and layer 3.
      land.GrassMapStored()[i] = uint8_t((i / 37) % 60);
      LandscapeTestAccess::PrimaryLayers(land)[i] = uint8_t((i / 101) % 6);
    }
    QOStrStream out;
    land.SaveBinary(out);
    // Copied out because the stream and its buffer go when the lambda returns.
    return std::string(out.Data(), out.DataSize());
  }();
  return file;
}

// The arrays of the terrain world the writer compresses.
std::vector<std::vector<uint8_t>> TerrainArrays() {
  // Copies from the live landscape, so it must still hold the 2048 x 2048 terrain; the lengths
  // below come from the constants, not from the landscape.
  Landscape &land = *Setup().land;
  const size_t vertices = size_t(TerrainRange) * TerrainRange;
  std::vector<std::vector<uint8_t>> arrays;
  arrays.emplace_back(land.GrassMapStored().Data(), land.GrassMapStored().Data() + vertices);
  arrays.emplace_back(LandscapeTestAccess::PrimaryLayers(land).Data(),
                      LandscapeTestAccess::PrimaryLayers(land).Data() + vertices);
  // The floats are taken as raw bytes, 16,777,216 of them, by far the largest of the five arrays.
  const auto *heights = reinterpret_cast<const uint8_t *>(LandscapeTestAccess::Heights(land));
  arrays.emplace_back(heights, heights + vertices * sizeof(float));
  arrays.emplace_back(size_t(LandRange) * LandRange, uint8_t(0)); // persistence
  arrays.emplace_back(vertices, uint8_t(0));                        // reserved bytes
  return arrays;
}

void BM_LoadTerrainWorld(benchmark::State &state) {
  const std::string &file = TerrainWorldFile();
  Landscape &land = *Setup().land;
  for (auto _ : state) {
    // A new stream for each load, since reading has to start at the first byte.
    QIStrStream in(file.data(), uint32_t(file.size()));
    SerializeBinStream f(&in);
    // Loads over the world the shared landscape already holds, so replacing the earlier contents
    // is part of the time. The file is the same each time, and so is the terrain left behind.
    land.SerializeBin(f, nullptr);
    if (f.GetError() != LSOK) state.SkipWithError("load failed");
  }
}
BENCHMARK(BM_LoadTerrainWorld)->Unit(benchmark::kMillisecond);

void BM_LzoDecompressAloneOfTheTerrainArrays(benchmark::State &state) {
  (void)TerrainWorldFile();
  static_cast<void>(lzo_init());
  // Packed once before the loop, leaving only decompression in the timing.
  std::vector<std::vector<uint8_t>> arrays = TerrainArrays(), packed;
  for (const auto &array : arrays) {
    std::vector<uint8_t> out;
    LzoCompress(array.data(), array.size(), out);
    packed.push_back(std::move(out));
  }
  for (auto _ : state) {
    for (size_t i = 0; i < arrays.size(); ++i) {
      lzo_uint size = arrays[i].size();
      // Unpacks over the arrays the data came from, which have exactly the right size and receive
      // the same bytes again.
      lzo1x_decompress_safe(packed[i].data(), packed[i].size(), arrays[i].data(), &size, nullptr);
      benchmark::DoNotOptimize(size);
    }
  }
}
BENCHMARK(BM_LzoDecompressAloneOfTheTerrainArrays)->Unit(benchmark::kMillisecond);

void BM_SaveTerrainWorld(benchmark::State &state) {
  (void)TerrainWorldFile();
  Landscape &land = *Setup().land;
  for (auto _ : state) {
    // Starts empty each time, so the growth of the output buffer is measured too.
    QOStrStream out;
    land.SaveBinary(out);
    benchmark::DoNotOptimize(out.DataSize());
  }
}
BENCHMARK(BM_SaveTerrainWorld)->Unit(benchmark::kMillisecond);

void BM_Lzo999AloneOfTheTerrainArrays(benchmark::State &state) {
  (void)TerrainWorldFile();
  static_cast<void>(lzo_init());
  const std::vector<std::vector<uint8_t>> arrays = TerrainArrays();
  // LZO compressors do not check the output size, so the buffer must hold the worst case of the
  // largest array, the heights at 4 bytes per vertex. The smaller arrays reuse it.
  std::vector<uint8_t> work(LZO1X_999_MEM_COMPRESS), packed(LzoCompressBound(size_t(TerrainRange) * TerrainRange * 4));
  for (auto _ : state) {
    for (const auto &array : arrays) {
      lzo_uint size = packed.size();
      lzo1x_999_compress(array.data(), array.size(), packed.data(), &size, work.data());
      benchmark::DoNotOptimize(size);
    }
  }
}
BENCHMARK(BM_Lzo999AloneOfTheTerrainArrays)->Unit(benchmark::kMillisecond);

// 200,000 objects of 40 models spread over the squares of a flat world.
void MakeObjectWorld() {
  static bool made = [] {
    // Resizes the same landscape the terrain benchmarks use, and TerrainWorldFile does not rebuild
    // its world on later calls. The terrain benchmarks therefore have to run first, as their
    // registration order has it.
    Landscape &land = *Setup().land;
    (void)land.SetDimensions(LandRange, LandRange, LandRange, LandRange, Grid);
    // Holds a reference to each model until all objects are made; the names and the 2 must match
    // those given to NewObject below.
    std::vector<Ref<LODShapeWithShadow>> models;
    for (int m = 0; m < ModelCount; ++m)
      models.push_back(GShapes().New(("data\\bench" + std::to_string(m) + ".p3d").c_str(), 2));
    for (int i = 0; i < ObjectCount; ++i) {
      // The multiplier is odd and 65,536 is a power of two, so any 65,536 consecutive i reach each
      // square once. 200,000 objects thus put three in every square and a fourth in 3,392 of them.
      // i = 1 gives square 31,153, that is x = 177, z = 121, centred at (8875, 6075).
      const int square = int((uint32_t(i) * 2654435761u) % uint32_t(LandRange * LandRange));
      const int x = square % LandRange, z = square / LandRange;
      Matrix4P transform = MIdentity;
      transform.SetPosition(Vector3P((float(x) + 0.5f) * Grid, 0, (float(z) + 0.5f) * Grid));
      // The first argument repeats every 2,000 objects and the model every 40, so a given first
      // argument always comes with the same model: i = 45 and i = 2045 both give 46 and bench5.
      land.NewObject(1 + i % 2000, ("data\\bench" + std::to_string(i % ModelCount) + ".p3d").c_str(), 2, transform,
                     x, z, true);
    }
    land.RecalculateAllBounds();
    return true;
  }();
  (void)made;
}

void BM_SaveObjectWorld(benchmark::State &state) {
  MakeObjectWorld();
  Landscape &land = *Setup().land;
  for (auto _ : state) {
    QOStrStream out;
    // Built over an output stream, it saves; in the load benchmark the same class is built over an
    // input stream and loads.
    SerializeBinStream f(&out);
    // Set by hand, and before SaveObjects, because this benchmark makes its own stream rather than
    // going through SaveBinary.
    f.UseLZO(true);
    LandscapeBinaryTransfer::SaveObjects(land, f, LandscapeBinaryTransfer::CurrentVersion);
    benchmark::DoNotOptimize(out.DataSize());
  }
  state.counters["records/s"] = benchmark::Counter(double(state.iterations()) * ObjectCount, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SaveObjectWorld)->Unit(benchmark::kMillisecond);

void BM_PlainRecordLoop(benchmark::State &state) {
  MakeObjectWorld();
  std::vector<Object *> objects;
  // Collected once, so walking the landscape's lists is not timed. The pointers are borrowed and
  // hold only while no object is removed.
  Setup().land->ForEachListedObject([&objects](Object *object) { objects.push_back(object); });
  for (auto _ : state) {
    QOStrStream out;
    for (Object *object : objects) {
      // Fifteen 4-byte fields make the 60 bytes: the id, a zero, twelve floats at indices 2 to 13,
      // and a 2 at index 14.
      int32_t record[15];
      record[0] = object->GetId();
      record[1] = 0;
      const Matrix4P &m = object->Transform();
      float values[12] = {m.DirectionAside()[0], m.DirectionAside()[1], m.DirectionAside()[2],
                          m.DirectionUp()[0],    m.DirectionUp()[1],    m.DirectionUp()[2],
                          m.Direction()[0],      m.Direction()[1],      m.Direction()[2],
                          m.Position()[0],       m.Position()[1],       m.Position()[2]};
      // Copies the float bits unchanged; assigning them to the int32_t fields would convert and
      // truncate them.
      std::memcpy(record + 2, values, sizeof values);
      record[14] = 2;
      out.Write(record, sizeof record);
    }
    benchmark::DoNotOptimize(out.DataSize());
  }
  // Counts the objects actually listed and written, not ObjectCount.
  state.counters["records/s"] = benchmark::Counter(double(state.iterations()) * double(objects.size()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainRecordLoop)->Unit(benchmark::kMillisecond);

} // namespace
