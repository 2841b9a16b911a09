// Landscape::InitGeography on a 2048 x 2048 terrain of 256 x 256 squares
// with 200,000 objects, in ms, beside one pass over the same heights plus a
// 3 x 3 pass over the objects of every square (the work the pass must do);
// and CreateMountLocations with RebuildLocationDistances on a noisy 4096 x
// 4096 terrain.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>

#include "El/Math/scalarHelpers.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "bench/benchSmoke.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/glob.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

// Eight terrain vertices lie along each side of a square (2048 / 256).
constexpr int GeoBenchTerrain = 2048, GeoBenchLand = 256, GeoBenchObjects = benchsmoke::Size(200000, 2000);
constexpr float GeoBenchSquare = 40.0f;
constexpr int MountBenchTerrain = 4096, MountBenchLand = 1024;

float GeoBenchHeight(int x, int z) { return 40.0f * std::sin(float(x) * 0.01f) * std::cos(float(z) * 0.013f) + 5.0f; }

// Bilinear noise over a lattice of 4 vertices: about one summit in 9
// lattice points.
float MountBenchHeight(int x, int z) {
  // The shift picks the lattice cell and the low two bits the place inside it, in quarters: x = 6
  // gives ix = 1 and fx = 0.5, halfway between lattice points 1 and 2. At a multiple of 4 the
  // fraction is 0, so the vertex takes the lattice value itself and neighbouring cells meet
  // without a step.
  const int ix = x >> 2, iz = z >> 2;
  const float fx = float(x & 3) * 0.25f, fz = float(z & 3) * 0.25f;
  const float v00 = Landscape::Random3(ix, iz, 3), v10 = Landscape::Random3(ix + 1, iz, 3);
  const float v01 = Landscape::Random3(ix, iz + 1, 3), v11 = Landscape::Random3(ix + 1, iz + 1, 3);
  const float top = v00 + (v10 - v00) * fx, bottom = v01 + (v11 - v01) * fx;
  return 100.0f * (top + (bottom - top) * fz) + 1.0f;
}

// Makes a model with one level of two points, enough to span a box of the given reach, and one
// convex component. The class word and map type are set directly on the model, so no model file is
// loaded.
Ref<LODShapeWithShadow> GeoBenchModel(const char *classWord, int mapType, float mass, float reach) {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  model->SetName(RString("data\\bench.p3d"));
  model->_className = RString(classWord);
  model->_mapType = mapType;
  model->_mass = mass;
  model->_minMax[0] = Vector3P(-reach, -1, -reach);
  model->_minMax[1] = Vector3P(reach, 1, reach);
  Ref<Shape> geometry = new Shape;
  if (!geometry->Resize(2)) abort();
  geometry->SetPos(0) = Vector3P(-reach, -1, -reach);
  geometry->SetPos(1) = Vector3P(reach, 3, reach);
  geometry->CalculateMinMax();
  // The level must be in the model before FindSpecialLevels runs, since that call can only find
  // levels already added.
  model->AddShape(geometry, 1e13f);
  model->FindSpecialLevels();
  model->_geomComponents = new ConvexComponents;
  model->_geomComponents->Add(Ref<ConvexComponent>(new ConvexComponent));
  return model;
}

struct GeoBenchData {
  // GFrameFunctions keeps pointing here after the constructor ends, so the object is a member and,
  // declared first, outlives the landscape and the models.
  QuietFrame frame;
  std::unique_ptr<Landscape> land;
  Ref<LODShapeWithShadow> models[6];

  GeoBenchData() {
    GFrameFunctions = &frame;
    GAppModeFlag = 0;
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}});
    const char *types = "class CfgLocationTypes { class Mount { drawStyle = \"Mount\"; importance = 0; }; };\n";
    ParamFile extra;
    if (extra.ParseText(types, std::strlen(types), "types.cpp") != LSOK) abort();
    // The Mount type is merged in after SetWorldConfig has set up the configuration and before the
    // landscape is made.
    Pars().Update(extra);
    land = std::make_unique<Landscape>(nullptr, nullptr, true);
    if (!land->SetDimensions(GeoBenchLand, GeoBenchLand, GeoBenchTerrain, GeoBenchTerrain, GeoBenchSquare)) abort();
    for (int z = 0; z < GeoBenchTerrain; ++z)
      for (int x = 0; x < GeoBenchTerrain; ++x) land->SetHeight(x, z, GeoBenchHeight(x, z));
    models[0] = GeoBenchModel("house", 3, 100, 6);
    models[1] = GeoBenchModel("treehard", 0, 20, 2);
    models[2] = GeoBenchModel("road", 22, 0, 10);
    models[3] = GeoBenchModel("forest", 7, 50, 25);
    models[4] = GeoBenchModel("bushsoft", 2, 1, 1);
    models[5] = GeoBenchModel("church", 8, 200, 12);
    uint32_t seed = 12345;
    // The map is 40 * 256 = 10240 m wide.
    const float side = GeoBenchSquare * GeoBenchLand;
    for (int i = 0; i < GeoBenchObjects; ++i) {
      // A linear congruential step that relies on unsigned wrap-around. Dropping the low 8 bits
      // leaves 24, which a float holds exactly, so the scaled value is at least 0 and below 1 and
      // the position stays below the map's side. The fixed seed gives the same objects in every
      // run.
      seed = seed * 1103515245u + 12345u;
      const float x = float(seed >> 8) * (1.0f / 16777216.0f) * side;
      seed = seed * 1103515245u + 12345u;
      const float z = float(seed >> 8) * (1.0f / 16777216.0f) * side;
      int sx, sz;
      // The square comes first because the object's id is made from it.
      land->PositionToSquare(x, z, sx, sz);
      const ObjectId id = land->NewObjectId(i, sx, sz);
      // The model repeats every 6 objects and the destruct type every 4, so their pairing repeats
      // every 12: object 7 gets models[1], the hard tree, and destruct type 3.
      Ref<Object> object = new ObjectPlain(models[i % 6], CreateObjectId{i, id});
      object->SetObjectType(Object::Primary);
      object->SetDestructType(uint8_t(i % 4));
      object->SetPosition(Vector3P(x, 0, z));
      land->AddObject(object, nullptr, nullptr, true);
    }
    // Bounds are recalculated once, after the last object is in place, instead of after each
    // insertion.
    land->RecalculateAllBounds();
  }
};

GeoBenchData &GeoData() {
  static GeoBenchData data;
  return data;
}

void BM_InitGeography(benchmark::State &state) {
  Landscape &land = *GeoData().land;
  for (auto _ : state) {
    state.PauseTiming();
    // The mount locations go while the clock is stopped, so each iteration starts without them and
    // their removal is not in the reported time.
    land.RemoveMountLocations();
    state.ResumeTiming();
    land.InitGeography();
    benchmark::DoNotOptimize(land.GetGeographyBits(1, 1));
  }
}
BENCHMARK(BM_InitGeography)->Unit(benchmark::kMillisecond);

// One read of every height and a 3 x 3 walk over the objects of every
// square, touching each object's model.
void BM_HeightsAndObjectsPass(benchmark::State &state) {
  Landscape &land = *GeoData().land;
  for (auto _ : state) {
    float lowest = FLT_MAX;
    for (int z = 0; z < GeoBenchTerrain; ++z)
      for (int x = 0; x < GeoBenchTerrain; ++x) lowest = std::min(lowest, land.GetHeightFast(z, x));
    double mass = 0;
    // The limits clamp the walk at the map's edge: a corner square visits 4 squares, an edge
    // square 6 and an inner one 9. An object is therefore added to the mass up to nine times; the
    // sum only keeps the reads alive. Squares without a list are skipped.
    for (int z = 0; z < GeoBenchLand; ++z)
      for (int x = 0; x < GeoBenchLand; ++x)
        for (int zz = std::max(z - 1, 0); zz <= std::min(z + 1, GeoBenchLand - 1); ++zz)
          for (int xx = std::max(x - 1, 0); xx <= std::min(x + 1, GeoBenchLand - 1); ++xx)
            if (const ObjectListFull *list = land.GetObjectList(xx, zz))
              for (int i = 0; i < list->Size(); ++i) mass += (*list)[i]->GetShape()->_mass;
    benchmark::DoNotOptimize(lowest);
    benchmark::DoNotOptimize(mass);
  }
}
BENCHMARK(BM_HeightsAndObjectsPass)->Unit(benchmark::kMillisecond);

struct MountBenchData {
  QuietFrame frame;
  std::unique_ptr<Landscape> land;
  MountBenchData() {
    // Called for its effects: it installs the configuration with the Mount type that this
    // landscape also runs under. It must come before the next line, because its constructor points
    // GFrameFunctions at its own frame.
    GeoData();
    GFrameFunctions = &frame;
    land = std::make_unique<Landscape>(nullptr, nullptr, true);
    if (!land->SetDimensions(MountBenchLand, MountBenchLand, MountBenchTerrain, MountBenchTerrain, 50.0f)) abort();
    for (int z = 0; z < MountBenchTerrain; ++z)
      for (int x = 0; x < MountBenchTerrain; ++x) land->SetHeight(x, z, MountBenchHeight(x, z));
  }
};

void BM_MountLocationsAndDistances(benchmark::State &state) {
  static MountBenchData data;
  Landscape &land = *data.land;
  int mounts = 0;
  for (auto _ : state) {
    state.PauseTiming();
    land.RemoveMountLocations();
    state.ResumeTiming();
    land.CreateMountLocations();
    state.PauseTiming();
    // Reset in each iteration, so the counter reports the summits of the last one and not a
    // running total. The counting itself runs with the clock stopped.
    mounts = 0;
    land.GetLocations().ForEachLocation([&mounts](Location &) {
      ++mounts;
      return false;
    });
    state.ResumeTiming();
  }
  state.counters["summits"] = mounts;
}
BENCHMARK(BM_MountLocationsAndDistances)->Unit(benchmark::kMillisecond)->Iterations(benchsmoke::Iterations(2));

} // namespace

BENCHMARK_MAIN();
