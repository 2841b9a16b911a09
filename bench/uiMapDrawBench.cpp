// One draw of the map's layers at 50 pixels per land square (every layer
// on) over a terrain of 1024 x 1024 cells with 20,000 map objects, in
// frames per second, beside a plain loop that adds the same number of
// lines and quads to an array. Aim: within 3 times the plain loop; the map
// is drawn every frame while it is open.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/mapObject.hpp"
#include "lib/Ui/staticMap.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"

namespace {

struct MapDrawBenchScope {
  MapDrawBenchScope() : previousEngine(GEngine), previousLand(GLandscape) {
    engine.width = 800, engine.height = 600;
    GEngine = &engine;
    land = std::make_unique<Landscape>(GEngine, nullptr, true);
    (void)land->SetDimensions(256, 256, 1024, 1024, 50);
    GLandscape = land.get();
    for (int z = 0; z <= 1024; ++z)
      for (int x = 0; x <= 1024; ++x) land->SetHeight(x, z, 40 * std::sin(float(x) * 0.02f) * std::cos(float(z) * 0.03f));
    for (int i = 0; i < 20000; ++i) {
      const int x = (i * 37) % 256, z = (i * 91) % 256;
      if (!land->GetMapObjectList(x, z)) land->SetMapObjectList(x, z, new MapObjectListFull());
      const float px = float(x) * 50 + 10, pz = float(z) * 50 + 10;
      if (i % 3 == 0) {
        land->GetMapObjectList(x, z)->Add(std::make_unique<MapObjectWithPos>(MapTree, px, pz));
      } else {
        MapRectCorners c{px, pz, px + 8, pz, px, pz + 8, px + 8, pz + 8};
        land->GetMapObjectList(x, z)->Add(
            std::make_unique<MapObjectWithRectColored>(i % 3 == 1 ? MapHouse : MapRoad, c, PackedColor(0xFF806040u)));
      }
    }
    // 50 pixels per land square: the world 16 screens wide.
    map = new CStaticMap(CTMap, 51, 0.001f, 1.0f, 1.0f / 16);
    map->SetPos(0, 0, 1, 1);
    map->SetScale(1.0f / 16);
    map->CenterOn(Vector3P(6400, 0, 6400), false);
    map->UpdateMetrics();
  }
  ~MapDrawBenchScope() {
    map = nullptr;
    GLandscape = previousLand;
    land.reset();
    GEngine = previousEngine;
  }
  enginetest::RecordingEngine engine;
  Engine *previousEngine;
  Landscape *previousLand;
  std::unique_ptr<Landscape> land;
  Ref<CStaticMap> map;
};

void BM_MapDrawLayers(benchmark::State &state) {
  MapDrawBenchScope scope;
  size_t lines = 0, polys = 0;
  for (auto _ : state) {
    scope.engine.lines.clear();
    scope.engine.ClearRecord();
    scope.map->DrawLayers(1);
    lines = scope.engine.lines.size();
    polys = scope.engine.CallsOf("DrawPoly").size();
    benchmark::ClobberMemory();
  }
  state.counters["lines"] = double(lines);
  state.counters["quads"] = double(polys);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MapDrawLayers)->Unit(benchmark::kMillisecond);

// The same number of lines and quads as the draw above makes, added to
// arrays.
void BM_MapPlainLinesAndQuads(benchmark::State &state) {
  MapDrawBenchScope scope;
  scope.map->DrawLayers(1);
  const size_t lines = scope.engine.lines.size(), quads = scope.engine.CallsOf("DrawPoly").size();
  std::vector<Line2DItem> lineArray;
  std::vector<Vertex2DPixel> quadArray;
  for (auto _ : state) {
    lineArray.clear();
    quadArray.clear();
    for (size_t i = 0; i < lines; ++i) lineArray.push_back({float(i), 0, float(i) + 1, 1, PackedColor(), PackedColor()});
    for (size_t i = 0; i < quads * 4; ++i) quadArray.push_back(Vertex2DPixel{float(i), 0, 0, 1, 0, 0, PackedColor()});
    benchmark::DoNotOptimize(lineArray.data());
    benchmark::DoNotOptimize(quadArray.data());
    benchmark::ClobberMemory();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MapPlainLinesAndQuads)->Unit(benchmark::kMillisecond);

} // namespace
