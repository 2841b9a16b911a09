// Object lists of land squares, in objects/s:
// - Landscape::NewObjectId then ObjectListFull::Add for 2,000 objects of one
//   square (numbers i mod 1000, so half of them probe past a used index),
//   beside the same adds with ids from a plain 2048-bit set of used indices
//   that gives the same ids;
// - ObjectListFull::RecalculateBounds of a 2,000-object list (bounds, the
//   list's own sort and the groups), beside std::sort of the same objects
//   with the same CompareForDrawing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/lib/Engine/quietFrame.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Objects/objectVariants.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

constexpr int ObjectCount = 2000;
constexpr int SquareX = 3, SquareZ = 5;


// A 16 x 16 landscape with 2,000 objects of 20 models spread over one
// square, each without an id yet.
struct BenchWorld {
  QuietFrame quiet;
  AppFrameFunctions *previous = GFrameFunctions;
  EngineDummy engine;
  World world;
  std::unique_ptr<Landscape> land;
  std::vector<Ref<LODShapeWithShadow>> shapes;
  std::vector<Ref<Object>> objects;

  BenchWorld() {
    GFrameFunctions = &quiet;
    GEngine = &engine;
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}});
    land = std::make_unique<Landscape>(&engine, &world, true);
    GLandscape = land.get();
    for (int i = 0; i < 20; ++i) {
      Ref<LODShapeWithShadow> shape = new LODShapeWithShadow();
      const float h = 0.5f + float(i % 7);
      shape->_boundingSphere = h * 1.8f;
      shape->_minMax[0] = Vector3P(-h, 0, -h);
      shape->_minMax[1] = Vector3P(h, 2 * h, h);
      shapes.push_back(shape);
    }
    uint32_t seed = 12345;
    for (int i = 0; i < ObjectCount; ++i) {
      seed = seed * 1664525u + 1013904223u;
      Ref<Object> object = new ObjectPlain(shapes[seed % 20], CreateObjectId{i, ObjectId()});
      const float x = float((seed >> 8) % 5000) * 0.01f, z = float((seed >> 16) % 5000) * 0.01f;
      object->SetPosition(Vector3P(SquareX * 50 + x, 0, SquareZ * 50 + z));
      objects.push_back(object);
    }
  }
  ~BenchWorld() {
    objects.clear();
    land.reset();
    GLandscape = nullptr;
    GEngine = nullptr;
    Pars().Clear();
    GFrameFunctions = previous;
  }
};

BenchWorld &TheWorld() {
  static BenchWorld world;
  return world;
}

// The object's id number: every number twice.
int BenchNumber(int i) { return i % 1000; }

void BM_NewObjectIdAndAdd(benchmark::State &state) {
  BenchWorld &w = TheWorld();
  for (auto _ : state) {
    w.land->DeleteObjectList(SquareX, SquareZ);
    for (int i = 0; i < ObjectCount; ++i) {
      Object *object = w.objects[i];
      object->SetIds(CreateObjectId{i, w.land->NewObjectId(BenchNumber(i), SquareX, SquareZ)});
      w.land->AddObjectToSquare(object, SquareX, SquareZ);
    }
    benchmark::DoNotOptimize(w.land->GetObjectList(SquareX, SquareZ)->Size());
  }
  w.land->DeleteObjectList(SquareX, SquareZ);
  state.SetItemsProcessed(state.iterations() * ObjectCount);
}
BENCHMARK(BM_NewObjectIdAndAdd);

// The same adds with ids from a 2048-bit set of used indices.
void BM_BitSetIdAndAdd(benchmark::State &state) {
  BenchWorld &w = TheWorld();
  for (auto _ : state) {
    uint64_t used[32] = {};
    auto *list = new ObjectListFull(SquareX, SquareZ);
    for (int i = 0; i < ObjectCount; ++i) {
      int index = BenchNumber(i) & 2047;
      while ((used[index >> 6] >> (index & 63)) & 1) index = (index + 211) & 2047;
      used[index >> 6] |= uint64_t(1) << (index & 63);
      Object *object = w.objects[i];
      object->SetIds(CreateObjectId{i, ObjectId::Static(SquareX, SquareZ, index)});
      list->Add(object);
    }
    benchmark::DoNotOptimize(list->Size());
    delete list;
  }
  state.SetItemsProcessed(state.iterations() * ObjectCount);
}
BENCHMARK(BM_BitSetIdAndAdd);

// A list of the 2,000 objects with static ids, shuffled the same way before
// every round.
struct BenchSortInput {
  ObjectListFull list{SquareX, SquareZ};
  std::vector<Object *> order;
  BenchSortInput() {
    BenchWorld &w = TheWorld();
    uint32_t seed = 777;
    for (int i = 0; i < ObjectCount; ++i) {
      // Every fifth object is dynamic (a vehicle id) and comes last.
      const ObjectId id = i % 5 ? ObjectId::Static(SquareX, SquareZ, i) : ObjectId::Vehicle(i);
      w.objects[i]->SetIds(CreateObjectId{i, id});
      order.push_back(w.objects[i]);
    }
    for (int i = ObjectCount - 1; i > 0; --i) {
      seed = seed * 1664525u + 1013904223u;
      std::swap(order[i], order[(seed >> 8) % uint32_t(i + 1)]);
    }
  }
  void Refill() {
    list.Clear();
    for (Object *object : order) list.Add(object, true);
  }
};

void BM_RecalculateBounds(benchmark::State &state) {
  BenchSortInput input;
  for (auto _ : state) {
    state.PauseTiming();
    input.Refill();
    state.ResumeTiming();
    input.list.RecalculateBounds();
    benchmark::DoNotOptimize(input.list.NGroups());
  }
  state.SetItemsProcessed(state.iterations() * ObjectCount);
}
BENCHMARK(BM_RecalculateBounds);

void BM_StdSortForDrawing(benchmark::State &state) {
  BenchSortInput input;
  std::vector<Ref<Object>> objects;
  for (auto _ : state) {
    state.PauseTiming();
    objects.assign(input.order.begin(), input.order.end());
    state.ResumeTiming();
    std::sort(objects.begin(), objects.end(),
              [](const Ref<Object> &a, const Ref<Object> &b) { return CompareForDrawing(a, b) < 0; });
    benchmark::DoNotOptimize(objects.data());
  }
  state.SetItemsProcessed(state.iterations() * ObjectCount);
}
BENCHMARK(BM_StdSortForDrawing);

} // namespace

BENCHMARK_MAIN();
