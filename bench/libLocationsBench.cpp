// The searches of the landscape's location tree: 20,000 static locations
// spread over a 20 km map, 1,000 query points, radius 500 m. FindLocations
// and FindNearestLocation stand beside linear scans of the same locations
// that give the same answers, and ForCell beside them is one cell lookup.
// BM_FindLocations_Floor is the least a tree search can cost.
// One operation is one query.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/benchWorldScope.hpp"
#include "lib/Mission/locations.hpp"
#include "tests/lib/Mission/locationTypesConfig.hpp"

namespace {

constexpr int LocationBenchCount = 20000;
constexpr int LocationBenchQueries = 1000;
constexpr float LocationBenchMap = 20000.0f;
constexpr float LocationBenchRadius = 500.0f;

struct LocationBenchScene {
  LocationBenchScene() {
    (void)Pars().ParseText(locationtest::LocationTypesConfig, std::strlen(locationtest::LocationTypesConfig),
                           "config.cpp");
    types.Add(Ref<LocationType>(GLocationTypes().New("Town")));
    other = GLocationTypes().New("Hill");
    uint32_t x = 2463534242u;
    auto next = [&x] {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      return float(x % 2000000u) * (LocationBenchMap / 2000000.0f);
    };
    for (int i = 0; i < LocationBenchCount; ++i) {
      const float px = next(), pz = next();
      Ref<Location> location = new Location(i % 3 ? types[0].GetRef() : other.GetRef(), Vector3P(px, 0, pz), 10, 10);
      GLandscape->GetLocations().AddLocation(location);
      all.push_back(location);
    }
    for (int i = 0; i < LocationBenchQueries; ++i) {
      const float px = next(), pz = next();
      queries.push_back(Vector3P(px, 0, pz));
    }
  }
  BenchWorldScope scope;
  RefArray<LocationType> types;
  Ref<LocationType> other;
  std::vector<Ref<Location>> all;
  std::vector<Vector3P> queries;
};

LocationBenchScene &Scene() {
  static LocationBenchScene *scene = new LocationBenchScene;
  return *scene;
}

float LocationBenchDistance2(const Location &location, const Vector3P &p) {
  const float dx = location._position.X() - p.X(), dz = location._position.Z() - p.Z();
  return dz * dz + dx * dx;
}

void BM_FindLocationsTree(benchmark::State &state) {
  LocationBenchScene &scene = Scene();
  size_t found = 0;
  for (auto _ : state)
    for (const Vector3P &p : scene.queries) found += size_t(FindLocations(p, scene.types, LocationBenchRadius, p).Size());
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations() * LocationBenchQueries);
}

void BM_FindLocationsScan(benchmark::State &state) {
  LocationBenchScene &scene = Scene();
  size_t found = 0;
  const float limit2 = LocationBenchRadius * LocationBenchRadius;
  std::vector<std::pair<float, const Location *>> near;
  for (auto _ : state)
    for (const Vector3P &p : scene.queries) {
      near.clear();
      for (const Ref<Location> &location : scene.all)
        if (location->_type == scene.types[0] && LocationBenchDistance2(*location, p) < limit2)
          near.push_back({LocationBenchDistance2(*location, p), location.GetRef()});
      std::sort(near.begin(), near.end());
      found += near.size();
    }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations() * LocationBenchQueries);
}

// The least work of one FindLocations query over the tree, the reference
// for BM_FindLocationsTree. It keeps the steps the search must take: the
// walk of the tree's slots in quadrant order through every square the loose
// box test admits (it admits the neighbouring squares as large as the
// square itself), the first location of each offered item tested for its
// type and its distance, and the found ones sorted nearest first. It leaves
// out what the search adds around them: the world's list (empty here), the
// counted references, and the arrays made for each query (its buffers are
// kept from query to query); the sort is the standard library's.
struct LocationFloorWalk {
  const AutoArray<int32_t> &slots;
  float x, z, radius;
  std::vector<const LocationsItem *> &offered;

  bool Admits(int x0, int z0, int side) const {
    const float fx = float(x0), fz = float(z0), fs = float(side);
    return x + radius >= fx - fs - 1 && x - radius <= fx + fs + 1 && z + radius >= fz - fs - 1 &&
           z - radius <= fz + fs + 1;
  }
  void Node(int32_t node, int x0, int z0, int side) {
    const int half = side >> 1;
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
      const int32_t child = slots[node + quadrant];
      const int cx = x0 + (quadrant & 2 ? half : 0), cz = z0 + (quadrant & 1 ? half : 0);
      if (child == -1 || !Admits(cx, cz, half)) continue;
      if (child < -1)
        offered.push_back(GLandscape->GetLocations().ItemOfSlot(child));
      else
        Node(child, cx, cz, half);
    }
  }
};

void BM_FindLocations_Floor(benchmark::State &state) {
  LocationBenchScene &scene = Scene();
  const LocationQuadTree &tree = GLandscape->GetLocations();
  const LocationType *type = scene.types[0];
  const float limit2 = LocationBenchRadius * LocationBenchRadius;
  std::vector<const LocationsItem *> offered;
  std::vector<std::pair<float, const Location *>> near;
  size_t found = 0;
  for (auto _ : state)
    for (const Vector3P &p : scene.queries) {
      offered.clear();
      near.clear();
      LocationFloorWalk walk{tree.Slots(), p.X(), p.Z(), LocationBenchRadius, offered};
      const int side = 1 << tree.Depth();
      const int32_t root = tree.Slots()[0];
      if (walk.Admits(0, 0, side)) {
        if (root < -1)
          offered.push_back(tree.ItemOfSlot(root));
        else if (root >= 0)
          walk.Node(root, 0, 0, side);
      }
      for (const LocationsItem *item : offered) __builtin_prefetch(item);
      for (const LocationsItem *item : offered)
        if (item->Size() > 0) __builtin_prefetch(&(*item)[0]->_type);
      for (const LocationsItem *item : offered) {
        if (item->Size() == 0) continue;
        const Location *location = (*item)[0];
        if (location->_type != type) continue;
        const float d = LocationBenchDistance2(*location, p);
        if (d < limit2) near.push_back({d, location});
      }
      std::sort(near.begin(), near.end());
      found += near.size();
    }
  benchmark::DoNotOptimize(found);
  state.SetItemsProcessed(state.iterations() * LocationBenchQueries);
}

void BM_FindNearestLocationTree(benchmark::State &state) {
  LocationBenchScene &scene = Scene();
  uintptr_t sum = 0;
  for (auto _ : state)
    for (const Vector3P &p : scene.queries) sum += uintptr_t(FindNearestLocation(p, scene.types[0]));
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * LocationBenchQueries);
}

void BM_FindNearestLocationScan(benchmark::State &state) {
  LocationBenchScene &scene = Scene();
  uintptr_t sum = 0;
  for (auto _ : state)
    for (const Vector3P &p : scene.queries) {
      float best = 1e30f;
      const Location *result = nullptr;
      for (const Ref<Location> &location : scene.all)
        if (location->_type == scene.types[0]) {
          const float d = LocationBenchDistance2(*location, p);
          if (d < best) {
            best = d;
            result = location.GetRef();
          }
        }
      sum += uintptr_t(result);
    }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * LocationBenchQueries);
}

void BM_ForCell(benchmark::State &state) {
  LocationBenchScene &scene = Scene();
  const LocationQuadTree &tree = GLandscape->GetLocations();
  size_t hits = 0;
  for (auto _ : state)
    for (size_t i = 0; i < scene.all.size(); i += 20) {
      int x, z;
      (void)LocationQuadTree::CellOf(scene.all[i]->_position, x, z);
      hits += tree.ForCell(x, z, [&](LocationsItem &item) { return item.X() == x && item.Z() == z; });
    }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * int64_t(scene.all.size() / 20));
}

BENCHMARK(BM_FindLocationsTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindLocationsScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindLocations_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNearestLocationTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNearestLocationScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForCell)->Unit(benchmark::kMicrosecond);

} // namespace
