// Landscape::GroundCollision of a 40-vertex land-contact level at 100,000
// random positions of a 1024 x 1024 terrain of 10 m cells without roadway
// objects, beside 40 Landscape::SurfaceYExt calls per position (aim: within
// 2 x: the squares without roadways cost only their count test); and
// Landscape::Visible with view lines over 100,000 pairs 300 m apart on the
// rolling terrain with 100,000 objects, beside
// Landscape::IntersectWithTerrain over the same segments (aim: within 3 x).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "lib/Landscape/groundContact.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace {

// A land square is 1024 / 256 = 4 cells wide, which is 40 m.
constexpr int ContactTerrain = 1024, ContactLand = 256, ContactCalls = 100000, ContactVertices = 40;
constexpr int SightPairs = 100000, SightObjects = 100000;
constexpr float ContactCell = 10.0f, SightPairLength = 300.0f;

// Takes vertex indices and turns them into metres first. The waves add at most 40 and 12 to the
// base of 60, so the ground stays between 8 and 112 m and never reaches zero.
float ContactHeight(int x, int z) {
  const float fx = float(x) * ContactCell, fz = float(z) * ContactCell;
  return 60.0f + 40.0f * std::sin(fx * 0.0021f) * std::cos(fz * 0.0017f) + 12.0f * std::sin(fx * 0.011f + fz * 0.007f);
}

// Advances the caller's seed, with unsigned wrap-around, and returns its upper 24 bits, 0 to
// 16777215.
uint32_t ContactNext(uint32_t &seed) {
  seed = seed * 1103515245u + 12345u;
  return seed >> 8;
}
// Maps the 24 bits to a value from 0 up to but not including 1, without rounding: 8388608 gives
// 0.5.
float ContactUnit(uint32_t &seed) { return float(ContactNext(seed)) * (1.0f / 16777216.0f); }

// Each object gets the same number 1 in its CreateObjectId; only the ObjectId tells them apart.
class ContactBenchObject : public Object {
public:
  ContactBenchObject(LODShapeWithShadow *shape, const ObjectId &id) : Object(shape, CreateObjectId{1, id}) {}
};

struct ContactBenchData {
  QuietFrame frame;
  // The terrain alone, and the same terrain with the objects.
  std::unique_ptr<Landscape> land, sight;
  Ref<LODShapeWithShadow> vehicleModel, objectModel;
  Ref<Object> vehicle;
  // Positions and view pairs are worked out in advance, so neither the random numbers nor the
  // surface lookups that place them are part of the timed loops.
  std::vector<Vector3P> positions;
  std::vector<std::pair<Vector3P, Vector3P>> pairs;

  // Called once for each landscape with the same height function, so a surface height read from
  // one is also right for the other.
  static std::unique_ptr<Landscape> MakeTerrain() {
    auto terrain = std::make_unique<Landscape>(nullptr, nullptr, true);
    if (!terrain->SetDimensions(ContactLand, ContactLand, ContactTerrain, ContactTerrain,
                                ContactCell * float(ContactTerrain / ContactLand)))
      abort();
    for (int z = 0; z < ContactTerrain; ++z)
      for (int x = 0; x < ContactTerrain; ++x) terrain->SetHeight(x, z, ContactHeight(x, z));
    return terrain;
  }

  ContactBenchData() {
    GFrameFunctions = &frame;
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}}, "sea_*");
    land = MakeTerrain();
    sight = MakeTerrain();
    GViewDistance = 900;

    // The vehicle: a geometry level and a land-contact ring of 40 vertices.
    vehicleModel = new LODShapeWithShadow();
    vehicleModel->SetName("vehicle");
    Ref<Shape> geometry = new Shape(), contact = new Shape();
    if (!geometry->Resize(1) || !contact->Resize(ContactVertices)) abort();
    geometry->SetPos(0) = Vector3P(0, 0, 0);
    for (int i = 0; i < ContactVertices; ++i) {
      // The vertices are 9 degrees apart on an ellipse of 2 m by 3 m half-axes, with heights from
      // -0.5 to -0.42. Vertex 10 is at 90 degrees: x about 0, y = -0.5, z = 3. The farthest vertex
      // is about 3.04 m from the origin, inside the 3.5 m bounding sphere.
      const float a = float(i) * (6.2831853f / ContactVertices);
      contact->SetPos(i) = Vector3P(2 * std::cos(a), -0.5f + 0.02f * float(i % 5), 3 * std::sin(a));
    }
    geometry->CalculateMinMax();
    contact->CalculateMinMax();
    // The resolutions of the geometry and the land-contact levels.
    vehicleModel->AddShape(geometry, 1e13f);
    vehicleModel->AddShape(contact, 2e15f);
    vehicleModel->_boundingSphere = 3.5f;
    // The vehicle is not added to either landscape; it is only handed to GroundCollision.
    vehicle = new ContactBenchObject(vehicleModel, ObjectId());

    uint32_t seed = 17;
    // The side ends at the last vertex, 1023 * 10 = 10230 m. Keeping 10 m from each edge leaves
    // room for the ring, which reaches 3 m from its centre.
    const float side = ContactCell * float(ContactTerrain - 1);
    for (int i = 0; i < ContactCalls; ++i) {
      const float x = 10 + ContactUnit(seed) * (side - 20), z = 10 + ContactUnit(seed) * (side - 20);
      // With the origin 0.2 m above the ground, the ring's vertices lie 0.22 to 0.3 m below it on
      // level ground, so the calls have contacts to find.
      positions.emplace_back(x, land->SurfaceY(x, z) + 0.2f, z);
    }

    // Objects without a view level: their own segment test finds nothing,
    // so the time is the walk's and the filters'.
    objectModel = new LODShapeWithShadow();
    objectModel->SetName(RString("data\\crate.p3d"));
    objectModel->_boundingSphere = 3;
    objectModel->_minMax[0] = Vector3P(-2, 0, -2);
    objectModel->_minMax[1] = Vector3P(2, 3, 2);
    for (int i = 0; i < SightObjects; ++i) {
      const float x = ContactUnit(seed) * side, z = ContactUnit(seed) * side;
      int sx, sz;
      sight->PositionToSquare(x, z, sx, sz);
      // The id joins the square with i % 1000, so two objects share an id only if they fall in the
      // same square and their indices differ by a multiple of 1000. With 100,000 objects on 65,536
      // squares, a square holds about 1.5 on average.
      Ref<Object> object = new ContactBenchObject(objectModel, ObjectId::Static(sx, sz, i % 1000));
      object->SetPosition(Vector3P(x, sight->SurfaceY(x, z), z));
      sight->AddObjectToSquare(object, sx, sz);
    }
    for (int i = 0; i < SightPairs; ++i) {
      // Starting points keep 400 m from the edges, more than the 300 m pair length, so the far end
      // stays on the terrain whatever the angle.
      const float x = 400 + ContactUnit(seed) * (side - 800), z = 400 + ContactUnit(seed) * (side - 800);
      const float a = ContactUnit(seed) * 6.2831853f;
      const float x2 = x + SightPairLength * std::cos(a), z2 = z + SightPairLength * std::sin(a);
      // Both ends are 1.8 m above the ground, but the ground between them may still rise into the
      // line.
      pairs.emplace_back(Vector3P(x, land->SurfaceY(x, z) + 1.8f, z), Vector3P(x2, land->SurfaceY(x2, z2) + 1.8f, z2));
    }
  }
};

ContactBenchData &Data() {
  static ContactBenchData data;
  return data;
}

// The ground contacts of the vehicle at every bench position on one landscape.
void RunGroundCollisions(benchmark::State &state, Landscape &land) {
  ContactBenchData &data = Data();
  GroundContactArray contacts;
  int64_t records = 0;
  for (auto _ : state) {
    for (const Vector3P &position : data.positions) {
      // The array is reused across calls, so it must be emptied first; otherwise Size would count
      // the contacts of earlier positions again.
      contacts.Clear();
      land.GroundCollision(contacts, data.vehicle, Matrix4P(M3Identity, position), 0, 0, true, false);
      records += contacts.Size();
    }
  }
  benchmark::DoNotOptimize(records);
  // The library multiplies the value by the iteration count and divides by the time: 100,000 calls
  // in an iteration of 50 ms show as 2,000,000 calls/s.
  state.counters["calls/s"] = benchmark::Counter(double(ContactCalls), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_GroundCollision(benchmark::State &state) { RunGroundCollisions(state, *Data().land); }
BENCHMARK(BM_GroundCollision)->Unit(benchmark::kMillisecond);

// The same calls where the squares hold the 100,000 objects (none with a
// roadway): each square's count test reads its list.
void BM_GroundCollisionAmongObjects(benchmark::State &state) { RunGroundCollisions(state, *Data().sight); }
BENCHMARK(BM_GroundCollisionAmongObjects)->Unit(benchmark::kMillisecond);

void BM_FortySurfaceHeightsPerPosition(benchmark::State &state) {
  ContactBenchData &data = Data();
  const Landscape &land = *data.land;
  Shape *contact = data.vehicleModel->LevelShape(data.vehicleModel->_special[SLLandContact]);
  for (auto _ : state) {
    float sum = 0;
    for (const Vector3P &position : data.positions)
      for (int i = 0; i < ContactVertices; ++i) {
        // Adding the vertex without a rotation matches the identity orientation that
        // RunGroundCollisions passes, so both benchmarks look at the same points.
        const Vector3P p = position + contact->Pos(i);
        float dX, dZ;
        Texture *texture = nullptr;
        // The slopes and the texture are requested but not used; only the height enters the sum.
        sum += land.SurfaceYExt(p.X(), p.Z(), &dX, &dZ, &texture);
      }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["calls/s"] = benchmark::Counter(double(ContactCalls), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FortySurfaceHeightsPerPosition)->Unit(benchmark::kMillisecond);

void BM_VisibleView(benchmark::State &state) {
  ContactBenchData &data = Data();
  double seen = 0;
  for (auto _ : state)
    for (const auto &pair : data.pairs)
      seen += data.sight->Visible(pair.first, pair.second, 0.5f, nullptr, nullptr, IntersectView);
  benchmark::DoNotOptimize(seen);
  state.counters["pairs/s"] = benchmark::Counter(double(SightPairs), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_VisibleView)->Unit(benchmark::kMillisecond);

// Uses the landscape with the objects, as BM_VisibleView does, but passes no object and asks only
// about the terrain. The direction is the full difference of the two ends, with 0 and 1 as the
// range, so it covers the same segment.
void BM_IntersectWithTerrainSameSegments(benchmark::State &state) {
  ContactBenchData &data = Data();
  const Landscape &land = *data.sight;
  float sum = 0;
  for (auto _ : state)
    for (const auto &pair : data.pairs)
      sum += land.IntersectWithTerrain(nullptr, pair.first, pair.second - pair.first, 0, 1);
  benchmark::DoNotOptimize(sum);
  state.counters["pairs/s"] = benchmark::Counter(double(SightPairs), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_IntersectWithTerrainSameSegments)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
