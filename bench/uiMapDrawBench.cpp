// One draw of the map's layers at 50 pixels per land square (every layer
// on) over a terrain of 1024 x 1024 cells with 20,000 map objects, in
// frames per second, beside a plain loop that adds the same number of
// lines and quads to an array. Aim: within 3 times the plain loop; the map
// is drawn every frame while it is open.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/mapObject.hpp"
#include "lib/Ui/controlDrawing.hpp"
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
  // The lines and quads one draw of the layers makes.
  std::pair<size_t, size_t> CountFrame() {
    map->DrawLayers(1);
    return {engine.lines.size(), engine.CallsOf("DrawPoly").size()};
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

// Lines from .. to and quads from .. to added to arrays.
void MapPlainAdd(std::vector<Line2DItem> &lineArray, std::vector<Vertex2DPixel> &quadArray, size_t lineFrom,
                 size_t lineTo, size_t quadFrom, size_t quadTo) {
  for (size_t i = lineFrom; i < lineTo; ++i) lineArray.push_back({float(i), 0, float(i) + 1, 1, PackedColor(), PackedColor()});
  for (size_t i = quadFrom * 4; i < quadTo * 4; ++i) quadArray.push_back(Vertex2DPixel{float(i), 0, 0, 1, 0, 0, PackedColor()});
}

// The same number of lines and quads as the draw above makes, added to
// arrays.
void BM_MapPlainLinesAndQuads(benchmark::State &state) {
  MapDrawBenchScope scope;
  const auto [lines, quads] = scope.CountFrame();
  std::vector<Line2DItem> lineArray;
  std::vector<Vertex2DPixel> quadArray;
  for (auto _ : state) {
    lineArray.clear();
    quadArray.clear();
    MapPlainAdd(lineArray, quadArray, 0, lines, 0, quads);
    benchmark::DoNotOptimize(lineArray.data());
    benchmark::DoNotOptimize(quadArray.data());
    benchmark::ClobberMemory();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MapPlainLinesAndQuads)->Unit(benchmark::kMillisecond);

// The work the contour and sea layers cannot avoid, with nothing else: the
// heights of every terrain cell corner (contours) and land square corner
// (sea) of the view, the contour crossings of each triangle over the same
// interval rule and diagonal, and the resulting lines and sea quads pushed
// into arrays. Each column's pixel x and each row's pixel y are converted
// once; there are no colours by kind, no batch flushes and no engine calls.
// The other layers' lines and quads are added as in the plain loop above.
struct MapLayerFloorCounts {
  size_t contourLines = 0, seaQuads = 0;
};

// The heights along row z of columns x0, x0 + step, ... (each clamped to
// range) of a terrain sampled every scale cells.
void MapFloorReadRow(std::vector<float> &row, int z, int x0, int step, int range, int scale) {
  for (size_t i = 0; i < row.size(); ++i)
    row[i] = GLandscape->GetHeightFast(std::min(z, range) * scale, std::min(x0 + int(i) * step, range) * scale);
}

MapLayerFloorCounts MapContourAndSeaFloor(const CStaticMap &map, std::vector<Line2DItem> &lines,
                                          std::vector<Vertex2DPixel> &quads) {
  MapLayerFloorCounts counts;
  const float W = ControlWidth2D(), H = ControlHeight2D();
  const int landRange = GLandscape->GetLandRange(), terrainRange = GLandscape->GetTerrainRange();
  const int ratio = terrainRange / landRange;
  const Control::Rect &at = map.GetPosition();
  const Vector3P topLeft = map.ScreenToWorld({at.x, at.y}), bottomRight = map.ScreenToWorld({at.x + at.w, at.y + at.h});
  const float landGrid = GLandscape->GetLandGrid(), cellGrid = GLandscape->GetTerrainGrid();
  // The land squares of the view with one more on each side.
  const int sx0 = std::max(int(std::floor(topLeft.X() / landGrid)) - 1, 0);
  const int sx1 = std::min(int(std::floor(bottomRight.X() / landGrid)) + 1, landRange);
  const int sz0 = std::max(int(std::floor(bottomRight.Z() / landGrid)) - 1, 0);
  const int sz1 = std::min(int(std::floor(topLeft.Z() / landGrid)) + 1, landRange);
  const auto stepOf = [](float threshold, float pixels) {
    return std::max(1, int(std::lround(threshold / pixels + 0.5f)));
  };
  const float pixelsPerSquare = map.GetWorldWidth() * 800 / float(landRange);
  // One pass over blocks of step corners from (x0, z0) to (x1, z1); the
  // block's corners (x, z), (x + step, z), (x + step, z + step), (x, z + step).
  const auto blocks = [&](int x0, int z0, int x1, int z1, int step, int range, int scale, float metres,
                          auto &&perBlock) {
    x0 -= x0 % step, z0 -= z0 % step;
    const int columns = (x1 - x0 + step - 1) / step;
    if (columns <= 0) return;
    std::vector<float> px(size_t(columns) + 1), below(px.size()), above(px.size());
    for (size_t i = 0; i < px.size(); ++i) px[i] = map.WorldToScreen(Vector3P(float(x0 + int(i) * step) * metres, 0, 0)).x * W;
    MapFloorReadRow(below, z0, x0, step, range, scale);
    float yBelow = map.WorldToScreen(Vector3P(0, 0, float(z0) * metres)).y * H;
    for (int z = z0; z < z1; z += step) {
      MapFloorReadRow(above, z + step, x0, step, range, scale);
      const float yAbove = map.WorldToScreen(Vector3P(0, 0, float(z + step) * metres)).y * H;
      for (int i = 0; i < columns; ++i) {
        const size_t a = size_t(i), b = a + 1;
        const Point2DFloat p[4] = {{px[a], yBelow}, {px[b], yBelow}, {px[b], yAbove}, {px[a], yAbove}};
        const float h[4] = {below[a], below[b], above[b], above[a]};
        perBlock(p, h);
      }
      std::swap(below, above);
      yBelow = yAbove;
    }
  };
  // The sea: a quad for every block not wholly above 5 m.
  blocks(sx0, sz0, sx1, sz1, stepOf(map.GetDensity(MapPtsSea), pixelsPerSquare), landRange, ratio, landGrid,
         [&](const Point2DFloat (&p)[4], const float (&h)[4]) {
           if (h[0] >= 5 && h[1] >= 5 && h[2] >= 5 && h[3] >= 5) return;
           for (int k = 0; k < 4; ++k) quads.push_back(Vertex2DPixel{p[k].x, p[k].y, 0, 1, 0, 0, PackedColor()});
           ++counts.seaQuads;
         });
  // The contours: the levels k * interval within each triangle's range.
  const float interval = CStaticMap::ContourInterval(map.GetScale());
  const float top = interval * std::round(10000 / interval);
  const float firstLevel = std::ceil(-top / interval), lastLevel = std::floor(top / interval);
  const PackedColor color = map.GetColor(MapColorCountlines);
  blocks(sx0 * ratio, sz0 * ratio, sx1 * ratio, sz1 * ratio,
         stepOf(map.GetDensity(MapPtsCLn), map.GetWorldWidth() * 800 / float(terrainRange)), terrainRange, 1, cellGrid,
         [&](const Point2DFloat (&p)[4], const float (&h)[4]) {
           static constexpr int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
           for (const auto &t : triangles) {
             const float th[3] = {h[t[0]], h[t[1]], h[t[2]]};
             const float first = std::max(std::ceil(std::min({th[0], th[1], th[2]}) / interval), firstLevel);
             const float last = std::min(std::floor(std::max({th[0], th[1], th[2]}) / interval), lastLevel);
             if (!(first <= last)) continue;
             const Point2DFloat corners[3] = {p[t[0]], p[t[1]], p[t[2]]};
             for (float k = first; k <= last; ++k) {
               Point2DFloat segments[3][2];
               const int n = CStaticMap::ContourSegments(corners, th, k * interval, segments);
               for (int j = 0; j < n; ++j)
                 lines.push_back({segments[j][0].x, segments[j][0].y, segments[j][1].x, segments[j][1].y, color, color});
               counts.contourLines += size_t(n);
             }
           }
         });
  return counts;
}

void BM_MapContourAndSeaFloor(benchmark::State &state) {
  MapDrawBenchScope scope;
  const auto [lines, quads] = scope.CountFrame();
  std::vector<Line2DItem> lineArray;
  std::vector<Vertex2DPixel> quadArray;
  // The contour and sea layers alone, to set their counts beside the
  // floor's.
  scope.engine.lines.clear();
  scope.engine.ClearRecord();
  scope.map->DrawContours();
  scope.map->DrawSea();
  const size_t drawnContourLines = scope.engine.lines.size(), drawnSeaQuads = scope.engine.CallsOf("DrawPoly").size();
  MapLayerFloorCounts counts;
  for (auto _ : state) {
    lineArray.clear();
    quadArray.clear();
    counts = MapContourAndSeaFloor(*scope.map, lineArray, quadArray);
    MapPlainAdd(lineArray, quadArray, counts.contourLines, lines, counts.seaQuads, quads);
    benchmark::DoNotOptimize(lineArray.data());
    benchmark::DoNotOptimize(quadArray.data());
    benchmark::ClobberMemory();
  }
  state.counters["contourLines"] = double(counts.contourLines);
  state.counters["drawnContourLines"] = double(drawnContourLines);
  state.counters["drawnSeaQuads"] = double(drawnSeaQuads);
  state.counters["seaQuads"] = double(counts.seaQuads);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MapContourAndSeaFloor)->Unit(benchmark::kMillisecond);

// The contour and sea layers alone, to set beside their part of the floor.
void BM_MapContourAndSeaLayers(benchmark::State &state) {
  MapDrawBenchScope scope;
  for (auto _ : state) {
    scope.engine.lines.clear();
    scope.engine.ClearRecord();
    scope.map->DrawContours();
    scope.map->DrawSea();
    benchmark::ClobberMemory();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MapContourAndSeaLayers)->Unit(benchmark::kMillisecond);

// The contour and sea part of the floor alone.
void BM_MapContourAndSeaFloorOnly(benchmark::State &state) {
  MapDrawBenchScope scope;
  std::vector<Line2DItem> lineArray;
  std::vector<Vertex2DPixel> quadArray;
  for (auto _ : state) {
    lineArray.clear();
    quadArray.clear();
    benchmark::DoNotOptimize(MapContourAndSeaFloor(*scope.map, lineArray, quadArray));
    benchmark::ClobberMemory();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MapContourAndSeaFloorOnly)->Unit(benchmark::kMillisecond);

} // namespace
