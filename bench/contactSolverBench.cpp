// The contact solver on nine box-on-ground contacts (27 forces with
// friction), 10000 seeded problems: whole solves per second, beside
// LAPACK's sgetrf + sgetrs of the same 27 x 27 matrices (one factorization
// and solve per problem) and the kit's own LuFactor + LuSolve of them.
// Then the vehicle contact resolver: a box vehicle resting on a static
// object with 27 collision records per step, 10000 seeded steps of
// construct, AddContacts, Solve and destroy, beside the bare solve of the
// problems those steps build.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/GroundVehicles/carCollisionsContactResolver.hpp"
#include "lib/Vehicles/transport.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/GroundVehicles/boxContactProblems.hpp"
#include "lib/GroundVehicles/dantzigAlgorithm.hpp"
#include "lib/GroundVehicles/denseMatrix.hpp"

extern "C" {
void sgetrf_(const int *m, const int *n, float *a, const int *lda, int *ipiv, int *info);
void sgetrs_(const char *trans, const int *n, const int *nrhs, const float *a, const int *lda, const int *ipiv,
             float *b, const int *ldb, int *info);
}

namespace {

constexpr int ProblemCount = 10000;
constexpr int N = boxcontact::Forces;

const std::vector<boxcontact::Problem> &Problems() {
  static const std::vector<boxcontact::Problem> problems = boxcontact::MakeProblems(ProblemCount, 2718);
  return problems;
}

// Builds one stored problem as the contact resolver would and sums what it
// applies.
class BenchSolver : public DantzigAlgorithm {
public:
  BenchSolver() { _bodies = 2; }
  ~BenchSolver() = default;
  void Use(const boxcontact::Problem &problem) {
    _problem = &problem;
    for (auto &contact : _directions)
      for (int d = 0; d < 3; ++d) contact[d] = boxcontact::Directions()[d];
  }
  bool Prepare(bool &nothingToDo) override {
    _n = N;
    _store = std::make_unique<AutoArray<ContactForce>>();
    _store->Realloc(N);
    for (unsigned i = 0; i < unsigned(N); ++i) {
      ContactForce record;
      record.kind = i % 3 == 0 ? ContactForce::Normal : ContactForce::Friction;
      record.dir = int(i % 3);
      record.index = record.column = i;
      record.contact = i / 3;
      record.mu = 0.4f;
      _store->Add(record);
    }
    if (!_b.Init(N)) return false;
    nothingToDo = true;
    for (int k = 0; k < boxcontact::Contacts; ++k) {
      ContactForce *r = &(*_store)[3 * k];
      r[0].sibling1 = &r[1];
      r[0].sibling2 = &r[2];
      r[1].sibling1 = &r[0];
      r[1].sibling2 = &r[2];
      r[2].sibling1 = &r[0];
      r[2].sibling2 = &r[1];
      const float *b = &_problem->b[3 * k];
      _b[unsigned(3 * k)] = b[0];
      _b[unsigned(3 * k + 1)] = b[1];
      _b[unsigned(3 * k + 2)] = b[2];
      if (b[0] < 0) nothingToDo = false;
      const float slide2 = b[1] * b[1] + b[2] * b[2];
      if (slide2 > 0.000001f) {
        const float inv = 1 / std::sqrt(slide2);
        r[1].slideDir = r[2].slideDir = Vector3P(b[1] * inv, b[2] * inv, 0);
      }
    }
    if (nothingToDo) return true;
    if (!_A.Init(N)) return false;
    std::memcpy(_A.Data(), _problem->a, sizeof _problem->a);
    if (!_A0.Assign(_A) || !_forces.Init(N) || !_accel.Init(N)) return false;
    _mappingToColumnID.Clear();
    _mappingToColumnID.Realloc(N);
    for (int i = 0; i < N; ++i) _mappingToColumnID.Add(&(*_store)[i]);
    return true;
  }
  void ApplyForces(FloatVector &forces) override {
    ++applied;
    for (unsigned i = 0; i < forces.Count(); ++i) sum += forces[i];
  }
  bool IsEnabled() const override { return true; }
  void DumpExtra(Platform::FileHandle) override {}
  Vector3P &GetDirection(unsigned contact, int dir) override { return _directions[contact][dir]; }

  int applied = 0;
  float sum = 0;

private:
  const boxcontact::Problem *_problem = nullptr;
  Vector3P _directions[boxcontact::Contacts][3];
};

void BM_ContactSolve(benchmark::State &state) {
  const auto &problems = Problems();
  int applied = 0;
  const unsigned refactorsBefore = LuRefactorCount();
  for (auto _ : state) {
    for (const boxcontact::Problem &problem : problems) {
      BenchSolver solver;
      solver.Use(problem);
      solver.Solve();
      applied += solver.applied;
      benchmark::DoNotOptimize(solver.sum);
    }
  }
  const double solves = double(state.iterations()) * ProblemCount;
  state.counters["applied"] = double(applied) / solves;
  state.counters["factorizations"] = double(LuRefactorCount() - refactorsBefore) / solves;
  state.SetItemsProcessed(int64_t(solves));
}

void BM_LapackFactorSolve(benchmark::State &state) {
  const auto &problems = Problems();
  // The matrices in LAPACK's column-major order, made before timing.
  std::vector<float> columnMajor(problems.size() * N * N);
  for (size_t p = 0; p < problems.size(); ++p)
    for (int r = 0; r < N; ++r)
      for (int c = 0; c < N; ++c) columnMajor[(p * N + size_t(c)) * N + size_t(r)] = problems[p].a[r][c];
  float a[N * N];
  float b[N];
  int pivots[N];
  const int n = N, one = 1;
  const char trans = 'N';
  for (auto _ : state) {
    for (size_t p = 0; p < problems.size(); ++p) {
      std::memcpy(a, &columnMajor[p * N * N], sizeof a);
      std::memcpy(b, problems[p].b, sizeof b);
      int info = 0;
      sgetrf_(&n, &n, a, &n, pivots, &info);
      sgetrs_(&trans, &n, &one, a, &n, pivots, b, &n, &info);
      benchmark::DoNotOptimize(b);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * ProblemCount);
}

void BM_KitFactorSolve(benchmark::State &state) {
  const auto &problems = Problems();
  DenseMatrix a(N, N);
  PivotVector pivots(N);
  DenseVector b(N);
  for (auto _ : state) {
    for (const boxcontact::Problem &problem : problems) {
      std::memcpy(a.RowData(0), problem.a, sizeof problem.a);
      std::memcpy(b.Data(), problem.b, sizeof problem.b);
      LuFactor(a, pivots);
      LuSolve(a, pivots, b, b);
      benchmark::DoNotOptimize(b.Data());
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * ProblemCount);
}

// ---- the vehicle contact resolver ----

// The box of the problems above as a model: mass 1000, sides 3 x 1.5 x 5.
Ref<LODShapeWithShadow> BoxModel() {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->SetName("box");
  const float mass = 1000;
  model->_mass = mass;
  model->_invMass = 1 / mass;
  const float ix = mass / 12 * (1.5f * 1.5f + 5 * 5), iy = mass / 12 * (3 * 3 + 5 * 5),
              iz = mass / 12 * (3 * 3 + 1.5f * 1.5f);
  model->_inertia.SetScale(ix, iy, iz);
  model->_invInertia.SetScale(1 / ix, 1 / iy, 1 / iz);
  model->_boundingSphere = 3;
  return model;
}

class BenchVehicle : public Transport {
public:
  BenchVehicle() : Transport(BoxModel().GetRef(), nullptr, CreateObjectId{}) { _type = TypeVehicle; }
  // The state of one step: at rest on the ground, then given the step's
  // speeds.
  void Start(const Vector3P &speed, const Vector3P &angularMomentum) {
    SetPosition(Vector3P(0, 0.75f, 0));
    SetSpeed(speed);
    _angMomentum = angularMomentum;
    UpdateAngularInertia();
  }
};

// The resolver that keeps the problem it built, for the bare solve.
class RecordingResolver : public CarCollisionsContactResolver {
public:
  explicit RecordingResolver(boxcontact::Problem &out) : _out(out) {}
  bool Prepare(bool &nothingToDo) override {
    const bool ok = CarCollisionsContactResolver::Prepare(nothingToDo);
    if (ok && !nothingToDo && _n == unsigned(N)) {
      std::memcpy(_out.a, _A.Data(), sizeof _out.a);
      std::memcpy(_out.b, _b.Data(), sizeof _out.b);
      recorded = true;
    }
    return ok;
  }
  bool recorded = false;

private:
  boxcontact::Problem &_out;
};

struct ResolverScene {
  ResolverScene() {
    previousFrame = GFrameFunctions;
    GFrameFunctions = &quiet;
    vehicle = new BenchVehicle();
    ground = new Object(nullptr, CreateObjectId{});
    // 27 records: three rows of nine under the box, sampled to one row of
    // every third record (nine contacts at the box's 3 x 3 grid).
    for (int i = 0; i < 27; ++i) {
      const int k = i / 3;
      CollisionInfo &info = buffer.Append();
      info.object = ground;
      info.pos = boxcontact::ContactArm(k) + Vector3P(0, 0.75f, 0) + Vector3P(0.01f * float(i % 3), 0, 0);
      info.dirOut = Vector3P(0, 1, 0);
    }
    std::mt19937 random(31415);
    std::uniform_real_distribution<float> slide(-2, 2), fall(-3, -0.5f), turn(-0.5f, 0.5f);
    speeds.resize(ProblemCount);
    momenta.resize(ProblemCount);
    for (int i = 0; i < ProblemCount; ++i) {
      speeds[size_t(i)] = Vector3P(slide(random), fall(random), slide(random));
      momenta[size_t(i)] = Vector3P(turn(random), turn(random), turn(random)) * 500;
    }
  }
  ~ResolverScene() {
    vehicle = nullptr;
    ground = nullptr;
    GFrameFunctions = previousFrame;
  }
  QuietFrame quiet;
  AppFrameFunctions *previousFrame;
  modelcache::ModelCacheScope cache;
  entitytest::WorldScope world;
  Ref<BenchVehicle> vehicle;
  Ref<Object> ground;
  CollisionBuffer buffer;
  std::vector<Vector3P> speeds, momenta;
};

void BM_ResolverStep(benchmark::State &state) {
  ResolverScene scene;
  double total = 0;
  for (auto _ : state) {
    for (int i = 0; i < ProblemCount; ++i) {
      scene.vehicle->Start(scene.speeds[size_t(i)], scene.momenta[size_t(i)]);
      CarCollisionsContactResolver resolver;
      resolver.AddContacts(0.01f, *scene.vehicle, scene.buffer, 0, 27);
      resolver.Solve();
      total += resolver.GetTotalImpulse();
    }
  }
  benchmark::DoNotOptimize(total);
  state.counters["impulse"] = total / (double(state.iterations()) * ProblemCount);
  state.SetItemsProcessed(int64_t(state.iterations()) * ProblemCount);
}

// The floor of a step beyond the bare solve: the work the problem's
// definition asks for and nothing else, on the same scene: the speeds of
// the nine contact points and the 9 x 9 x 3 impulse responses of the body,
// each projected on the three directions of the contact.
void BM_RequiredResolverWork(benchmark::State &state) {
  ResolverScene scene;
  const Vector3P *dirs = boxcontact::Directions();
  Vector3P points[boxcontact::Contacts];
  for (int k = 0; k < boxcontact::Contacts; ++k) points[k] = scene.buffer[3 * k].pos;
  float a[N][N];
  float b[N];
  for (auto _ : state) {
    for (int i = 0; i < ProblemCount; ++i) {
      scene.vehicle->Start(scene.speeds[size_t(i)], scene.momenta[size_t(i)]);
      const Entity &body = *scene.vehicle;
      for (int k = 0; k < boxcontact::Contacts; ++k) {
        const Vector3P v = body.SpeedAtPoint(points[k]);
        for (int r = 0; r < 3; ++r) b[3 * k + r] = v.DotProduct(dirs[r]);
      }
      for (int u = 0; u < boxcontact::Contacts; ++u)
        for (int w = 0; w < boxcontact::Contacts; ++w)
          for (int k = 0; k < 3; ++k) {
            const Vector3P dv = body.ImpulseResponse(points[u], dirs[k], points[w]);
            for (int r = 0; r < 3; ++r) a[3 * u + r][3 * w + k] = 1000 * dv.DotProduct(dirs[r]);
          }
      benchmark::DoNotOptimize(a);
      benchmark::DoNotOptimize(b);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * ProblemCount);
}

// The problems the resolver steps build, solved by the bare solver.
void BM_BareSolveOfResolverProblems(benchmark::State &state) {
  std::vector<boxcontact::Problem> problems(static_cast<size_t>(ProblemCount));
  {
    ResolverScene scene;
    for (int i = 0; i < ProblemCount; ++i) {
      scene.vehicle->Start(scene.speeds[size_t(i)], scene.momenta[size_t(i)]);
      RecordingResolver resolver(problems[size_t(i)]);
      resolver.AddContacts(0.01f, *scene.vehicle, scene.buffer, 0, 27);
      resolver.Solve();
      if (!resolver.recorded) {
        state.SkipWithError("a step built no 27 x 27 problem");
        return;
      }
    }
  }
  int applied = 0;
  for (auto _ : state) {
    for (const boxcontact::Problem &problem : problems) {
      BenchSolver solver;
      solver.Use(problem);
      solver.Solve();
      applied += solver.applied;
      benchmark::DoNotOptimize(solver.sum);
    }
  }
  state.counters["applied"] = double(applied) / (double(state.iterations()) * ProblemCount);
  state.SetItemsProcessed(int64_t(state.iterations()) * ProblemCount);
}

} // namespace

BENCHMARK(BM_ResolverStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RequiredResolverWork)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSolveOfResolverProblems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContactSolve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LapackFactorSolve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KitFactorSolve)->Unit(benchmark::kMillisecond);
